// The F77-A V2 parameter page on a simulated probe: an untouched OK writes back the
// bytes read, each row its own field, the serial number and the detector bit only
// when edited, the clock on request, and parameter files save and load.
#include "instruments/f77av2/f77av2_params.h"

#include "instruments/f77av2/f77av2_device_ui.h"
#include "tests/instruments/params_dialog_driver.h"
#include "tests/instruments/probes_fixture.h"
#include "tests/sim/sim_p17.h"
#include "tests/sim/sim_p3.h"

#include <QComboBox>
#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace paramstest;
using orvsim::Bytes;
using orvsim::Instrument;
using ::testing::HasSubstr;

// The offsets where two records differ.
std::vector<size_t> differences(const Bytes &a, const Bytes &b)
{
    // An offset past the end of either record counts as a difference, so a length mismatch shows
    // up too: an empty sent() against a full record yields all of the record's offsets. The bounds
    // tests stand before the byte comparison, so neither vector is read out of range.
    std::vector<size_t> out;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) out.push_back(i);
    return out;
}

// A record whose values no editor shows as they are: outside the ranges, off the
// lists, with more decimals than the editors; the unnamed bytes a pattern.
Bytes awkwardRecord()
{
    // Starts from the simulator's default values and spoils some of them, so the fields not set
    // here still hold ordinary numbers.
    orvsim::P17ParamValues p;
    p.gpp[0].hv = 250.123456f;
    p.gpp[0].gain = 1.23456789f;
    p.gpp[0].lld = 5;
    p.gpp[0].chred_m = 0;
    p.gpp[1].fwhm_cs137 = 30.5f;
    p.gpp[1].chred_n = 5000;
    p.BGStabExpire = 0;
    p.GPSTime_SysTimeSync = 7;
    p.GPSTime_TimeZone = 20;
    p.DRDoseUnits = 3;
    p.DRCalibA = 0.1234567891f;
    p.DROverloadDR = 150.0f;
    p.DispOrient = 9;
    return orvsim::p17Params(p);
}

// The simulated probe answers the parameter read 8201 with an awkward record, and run() opens a
// page on it. writes() and sent() look at the requests since pageFrom, so a test that calls run()
// several times relies on each run starting at a new mark.
class F77Params : public probetest::ProbeTest<F77AV2DeviceUI> {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function; the wrapper makes
        // this one stop as well.
        ASSERT_NO_FATAL_FAILURE(ProbeTest::SetUp());
        record = awkwardRecord();
        ASSERT_TRUE(open(17, [&](Instrument &in) {
            orvsim::p17State(in).replies[8201] = record;
            orvsim::p17State(in).live.clear();
            // The lowest bit, 0 here, is the detector choice and reads as BGO; the other bits are
            // set to a mixture, so a write that loses them is noticed.
            orvsim::p3State(in).model_rev = 0x0102031a;
        }));
        // Tests below read the serial number back after writing it: the AB12 of one run has to be
        // shown by the next.
        orvsim::useWrittenSerial(*sim);
    }
    // Runs the page in `mode`; `edit` sees the dialog before OK (or Cancel).
    bool run(Permissions::Mode mode, const std::function<void(ParamsDialog *)> &edit = {}, bool accept = true)
    {
        // A new page for each run, so nothing edited in one run reaches the next. The result is
        // false when the dialog is cancelled or the read at the start fails, but true after OK
        // even if the probe refuses the write.
        F77AV2Params page(tab->p3Protocol(), tab->p17Protocol(), Permissions(mode));
        return runPage(page, edit, accept);
    }
    std::vector<int> writes() const
    {
        // Keeps the write codes in the order they were sent and drops the reads: 8202 is the
        // parameter record, 8104 the serial number, 8105 the model word and 8003 the clock. An
        // exact comparison therefore also proves that no other of these writes took place.
        std::vector<int> out;
        for (int c : codesSince(pageFrom))
            if (c == 8202 || c == 8104 || c == 8105 || c == 8003) out.push_back(c);
        return out;
    }
    Bytes sent() const
    {
        // The last parameter write of the run, or empty bytes if there was none.
        const auto r = requestsSince(pageFrom, 8202);
        return r.empty() ? Bytes() : r.back().payload;
    }

    // The bytes the probe is given at the start; tests compare what was sent with this copy.
    Bytes record;
};

TEST_F(F77Params, AnUntouchedOkWritesBackTheBytesRead)
{
    // The master page has more rows, with the serial number and the model among them, and still
    // has to send the one record and nothing else.
    for (auto mode : {Permissions::USER, Permissions::MASTER}) {
        ASSERT_TRUE(run(mode));
        EXPECT_EQ(writes(), std::vector<int>{8202});
        // Values taken back from the editors could not pass: a gain of 1.23456789 would come back
        // rounded and a time zone of 20 has no list entry. The page has to keep the bytes it read
        // for each row left alone.
        EXPECT_EQ(sent(), record);
        EXPECT_EQ(lines(), QStringList{"Parameters set: OK"});
    }
}

TEST_F(F77Params, EachRowWritesItsOwnField)
{
    // `value` goes into the editor, which for a list is the index, and `at` is the byte offset of
    // the field in the record. The detector blocks are 28 bytes long, so a Detector 2 field lies
    // 28 after its Detector 1 twin: HV at 0 and 28, chred_n at 24 and 52. Common fields begin at
    // 56. The time zone is stored as index minus 12, so index 12 gives 0 and index 24 gives 12.
    struct Case {
        const char *label, *section;
        QVariant value;
        size_t at;
        Bytes want;  // the field's bytes after OK
    } cases[] = {
        {"Display orientation", "", 1, 124, orvsim::le32(1)},
        {"Dose rate units", "", 1, 100, orvsim::le32(1)},
        {"Bg stab. expire", "", 5000, 56, orvsim::le32(5000)},
        {"Bg stab. period", "", 70, 60, orvsim::le32(70)},
        {"Bt stab. timeout", "", 99999, 64, orvsim::le32(99999)},
        {"GPS synchro time", "", false, 72, orvsim::le32(0)},
        {"GPS timezone", "", 12, 76, orvsim::le32(0)},
        {"GPS timezone", "", 24, 76, orvsim::le32(12)},
        {"Calib K", "", 2.5, 104, orvsim::lef(2.5f)},
        {"Calib A", "", -0.125, 108, orvsim::lef(-0.125f)},
        {"Calib B", "", 3.0, 112, orvsim::lef(3.0f)},
        {"Calib C", "", -4.0, 116, orvsim::lef(-4.0f)},
        {"Dose rate overload dt", "", 12.5, 120, orvsim::lef(12.5f)},
        {"HV", "Detector 1", 1000.5, 0, orvsim::lef(1000.5f)},
        {"Gain", "Detector 1", 1.5, 4, orvsim::lef(1.5f)},
        {"Fwhm Cs137", "Detector 1", 6.25, 8, orvsim::lef(6.25f)},
        {"Low level discr.", "Detector 1", 2000, 16, orvsim::le32(2000)},
        {"chred_m", "Detector 1", 10, 20, orvsim::le32(10)},
        {"chred_n", "Detector 1", 11, 24, orvsim::le32(11)},
        {"HV", "Detector 2", 700.0, 28, orvsim::lef(700.0f)},
        {"Gain", "Detector 2", 0.75, 32, orvsim::lef(0.75f)},
        {"Fwhm Cs137", "Detector 2", 19.5, 36, orvsim::lef(19.5f)},
        {"Low level discr.", "Detector 2", 1001, 44, orvsim::le32(1001)},
        {"chred_m", "Detector 2", 1, 48, orvsim::le32(1)},
        {"chred_n", "Detector 2", 999, 52, orvsim::le32(999)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.section + " " + c.value.toString().toStdString());
        // Puts the starting bytes back, so that no case depends on what the write of an earlier
        // one left in the probe.
        edit([&](Instrument &in) { orvsim::p17State(in).replies[8201] = record; });
        ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) { set(d, c.label, c.value, c.section); }));
        // The expected bytes are the original with one field replaced: for Calib K, bytes 104 to
        // 107 become 2.5f. Comparing whole records proves that the field arrived and also that no
        // neighbour moved, including those holding values out of range.
        Bytes want = record;
        std::copy(c.want.begin(), c.want.end(), want.begin() + long(c.at));
        EXPECT_EQ(differences(sent(), want), std::vector<size_t>{});
    }
}

TEST_F(F77Params, ListsAndChecksStoreTheirNumbers)
{
    // Ordinary values this time, so that the lists have an entry to show for what was read.
    orvsim::P17ParamValues p;
    p.GPSTime_SysTimeSync = 0;
    p.DispOrient = 1;
    edit([&](Instrument &in) { orvsim::p17State(in).replies[8201] = orvsim::p17Params(p); });
    ASSERT_TRUE(run(Permissions::USER, [](ParamsDialog *d) {
        EXPECT_EQ(shown(d, "GPS timezone"), "UTC 1");
        EXPECT_EQ(shown(d, "Display orientation"), "Normal");
        set(d, "GPS synchro time", true);
        set(d, "GPS timezone", 0);
        set(d, "Display orientation", 0);
    }));
    EXPECT_EQ(orvsim::get32(sent(), 72), 1u);
    // Index 0 is the zone -12. get32 returns an unsigned word, so the expected value is the two's
    // complement 0xfffffff4.
    EXPECT_EQ(orvsim::get32(sent(), 76), uint32_t(-12));
    EXPECT_EQ(orvsim::get32(sent(), 124), 0u);
}

TEST_F(F77Params, MasterRowsOnlyFromMasterOn)
{
    QStringList userRows, masterRows, userButtons, masterButtons;
    ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
        userRows = pathsUnder(d->tree()->invisibleRootItem());
        userButtons = buttonsOf(d);
    }));
    ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        masterRows = pathsUnder(d->tree()->invisibleRootItem());
        masterButtons = buttonsOf(d);
        // The row shows the last four characters of the serial number H0000017, not the whole of
        // it.
        EXPECT_EQ(shown(d, "Serial number"), "0017");
        EXPECT_EQ(shown(d, "Model"), "BGO");
        EXPECT_EQ(d->name(), "F77-A V2 params");
    }));
    EXPECT_FALSE(userRows.contains("Master"));
    EXPECT_TRUE(masterRows.contains("Master/Serial number"));
    EXPECT_TRUE(masterRows.contains("Master/Model"));
    EXPECT_TRUE(userRows.contains("Detector 2/chred_n"));
    EXPECT_TRUE(userRows.contains("DR Calib/Calib C"));
    // The three extra paths are the Master group itself and its two rows, Serial number and Model.
    // Another row that depends on the mode would break this count.
    EXPECT_EQ(userRows.size() + 3, masterRows.size());
    EXPECT_THAT(userButtons, ::testing::Not(::testing::Contains(QString("Save"))));
    EXPECT_THAT(masterButtons, ::testing::IsSupersetOf({QString("Save"), QString("Load")}));
}

TEST_F(F77Params, TheSerialNumberIsWrittenOnlyWhenEdited)
{
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) { set(d, "Serial number", "AB12"); }));
    const auto serial = requestsSince(pageFrom, 8104);
    ASSERT_EQ(serial.size(), 1u);
    // The four characters typed replace the end of the serial number and the first four, H000, are
    // kept from what the probe reported.
    EXPECT_EQ(serial[0].payload, orvsim::text("H000AB12", 8));
    EXPECT_THAT(lines(), ::testing::Contains(QString("Master serial number set: OK")));

    // Left as it shows, or edited to what the probe has by then: nothing is sent.
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) { EXPECT_EQ(shown(d, "Serial number"), "AB12"); }));
    EXPECT_EQ(writes(), std::vector<int>{8202});
    // The serial number changes in the probe while the dialog is open, so CD34 differs from the
    // AB12 on the screen but equals what the probe now holds. The page has to compare with a
    // serial number read at OK, not with the one read on opening.
    ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        edit([](Instrument &in) { orvsim::p3State(in).serial = "H000CD34"; });
        set(d, "Serial number", "CD34");
    }));
    EXPECT_EQ(writes(), std::vector<int>{8202});

    // Three characters are too few. The serial number is refused before anything is sent for it,
    // and the parameter record is still written afterwards, as the order of the two lines shows.
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) { set(d, "Serial number", "AB1"); }));
    EXPECT_EQ(writes(), std::vector<int>{8202});
    EXPECT_EQ(lines(), (QStringList{"Invalid Master serial number!", "Parameters set: OK"}));
}

TEST_F(F77Params, AShortSerialIsNeverRewritten)
{
    // ZZ99 is a valid entry by itself; the refusal comes from the serial number read back, which
    // is too short to have a first half to keep and four characters to replace.
    sim->setHandler(8007, [](Instrument &, const orvsim::Request &) { return orvsim::Reply::ok(orvsim::text("H017", 8)); });
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) { set(d, "Serial number", "ZZ99"); }));
    EXPECT_EQ(writes(), std::vector<int>{8202});
    EXPECT_THAT(lines(), ::testing::Contains(QString("Invalid Master serial number!")));
}

TEST_F(F77Params, TheDetectorBitIsWrittenOnlyWhenChosenAndKeepsTheOtherBits)
{
    // The low byte goes from 0x1a to 0x1b: bit 0 is set and the other 31 bits go back as read.
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) { set(d, "Model", 1); }));
    auto model = requestsSince(pageFrom, 8105);
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0].payload, orvsim::le32(0x0102031b));
    EXPECT_EQ(sent(), record);

    // Choosing what it is sends nothing.
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) {
        set(d, "Model", 0);
        set(d, "Model", 1);
    }));
    // The list was moved to 0 and back to 1, so it has been touched. What decides is whether the
    // final choice differs from the probe's bit.
    EXPECT_EQ(writes(), std::vector<int>{8202});

    // A word that could not be read is shown read-only and never written.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8008});
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) {
        auto *combo = qobject_cast<QComboBox *>(editorOf(d, "Model"));
        // ASSERT_NE in a lambda leaves the lambda alone; the run goes on to OK, and the outer
        // ASSERT_TRUE does not see this failure.
        ASSERT_NE(combo, nullptr);
        EXPECT_FALSE(combo->isEnabled());
        set(d, "Model", 0);
    }));
    // set() changes the choice even in a disabled list, so this also covers a value altered behind
    // the read-only editor: with no word read there are no other bits to keep.
    EXPECT_EQ(writes(), std::vector<int>{8202});
}

TEST_F(F77Params, CancelWritesNothingAndTheClockOnlyOnRequest)
{
    // Something is edited before Cancel, because an untouched page would leave the clock alone in
    // any case.
    EXPECT_FALSE(run(Permissions::MASTER, [](ParamsDialog *d) { set(d, "Set current time", true); }, false));
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(lines().isEmpty());

    ASSERT_TRUE(run(Permissions::USER, [](ParamsDialog *d) { set(d, "Set current time", true); }));
    // The clock is set after the parameters, and the log lines follow the same order.
    EXPECT_EQ(writes(), (std::vector<int>{8202, 8003}));
    EXPECT_EQ(lines(), (QStringList{"Parameters set: OK", "Time: OK"}));

    sim->addFault({orvsim::FaultKind::Refuse, 1, 8202});
    // A refused write is reported in the log but still counts as an accepted page, unlike the
    // refused read below, after which no dialog opens at all.
    EXPECT_TRUE(run(Permissions::USER));
    EXPECT_EQ(lines(), QStringList{"Parameters set: FAILED"});

    sim->addFault({orvsim::FaultKind::Refuse, 1, 8201});
    EXPECT_FALSE(run(Permissions::USER));
    EXPECT_FALSE(pageOpened);
    EXPECT_EQ(lines(), QStringList{"Params read error!"});
    EXPECT_TRUE(writes().empty());
}

TEST_F(F77Params, ParameterFilesSaveAndLoadUnderTheirKeys)
{
    const QString file = path("f77.txt");
    QString offered;
    ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        offered = saveTo(d, file);
    }));
    // The suggested name holds the device name and the full serial number, both in lower case.
    EXPECT_EQ(offered, "f77-a v2_h0000017_params.txt");
    const QString text = probetest::readText(file);
    for (const char *key : {"Params.BGStabExpire = ", "Params.GPP[0].lld = ", "Params.GPP[1].chred_n = ",
                            "Params.DispOrient = ", "Params.GPSTime_TimeZone = ", "Params.DRCalibK = "})
        EXPECT_THAT(text.toStdString(), HasSubstr(key));
    // The serial number, the model and the clock request belong to one probe or one moment, and a
    // file loaded into another probe must not carry them.
    for (const char *key : {"serial_no", "Params.model", "current"})
        EXPECT_THAT(text.toStdString(), ::testing::Not(HasSubstr(key)));

    // Loaded back after edits, the file's values return; a file with the bare keys
    // of older saves loads as well.
    QFile bare(path("bare.txt"));
    ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
    // The same names without the "Params." prefix, and three fields only, so that the effect of
    // keys absent from a file can be seen.
    bare.write("BGStabExpire = 4321\nGPP[1].lld = 3333\nDRDoseUnits = 1\n");
    bare.close();
    // The period goes from 42 to the saved 60 with the first file. The second sets the expiry to
    // 4321, the second detector's lld to 3333 and the units to 1, but has no key for the period,
    // which must stay at 60. OK then sends the result of both loads.
    ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        set(d, "Bg stab. period", 42);
        EXPECT_TRUE(d->loadFromFile(file));
        EXPECT_EQ(shown(d, "Bg stab. period"), shownNumber(d, "Bg stab. period", "60"));
        EXPECT_TRUE(d->loadFromFile(path("bare.txt")));
    }));
    EXPECT_EQ(orvsim::get32(sent(), 56), 4321u);
    EXPECT_EQ(orvsim::get32(sent(), 44), 3333u);
    EXPECT_EQ(orvsim::get32(sent(), 100), 1u);
    EXPECT_EQ(orvsim::get32(sent(), 60), 60u);
}

} // namespace
