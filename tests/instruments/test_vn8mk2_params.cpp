// The VN-8 Mk2 parameter page against the simulator: what it shows in each mode, what
// an untouched and an edited OK write back, the conversions, the master serial number,
// the clock, parameter files, and the tab's Parameters command.
#include "instruments/vn8mk2/vn8mk2_params.h"

#include "deviceui/params_dialog.h"
#include "tests/app/log_capture.h"
#include "tests/instruments/params_dialog_driver.h"
#include "tests/instruments/vn8mk2_fixture.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_nuclib.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_records.h"
#include "tests/support/temp_dir.h"

#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

using orvsim::Bytes;
using orvsim::putU16;
using orvsim::putU32;
using orvsim::Vn8Setup;
using namespace paramstest;
using testsupport::ModalDriver;

// U+00B5 is the micro sign from Latin-1. The Greek letter mu, U+03BC, looks the same but is a
// different character, so unit names typed with it would not compare equal.
const QChar kMicro(0x00B5);

float f32At(const Bytes &b, size_t at) { return orvsim::le::getF32(b, at); }
// Puts the low byte first: bytes 0x02 0x01 at `at` give 0x0102. The caller must make sure that `at
// + 1` lies inside the record, since nothing is checked here.
uint16_t u16At(const Bytes &b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
void putF32(Bytes &b, size_t at, float v) { orvsim::le::putF32(b, at, v); }

// A test calls openWith() to place a record and connect the tab, then run() to show the page once,
// then looks at sent(), devices() and boxes. `record` keeps the bytes the instrument was given,
// and `from` marks where the requests of the latest run() begin, so the helpers report on that run
// and leave out the traffic of connecting.
class Vn8Params : public vn8tabtest::Vn8Test {
protected:
    void SetUp() override
    {
        Vn8Test::SetUp();
        log = std::make_unique<testsupport::LogCapture>();
    }
    void TearDown() override
    {
        // Ended in the reverse order of SetUp: the capture stops before the base fixture takes its
        // own parts down.
        log.reset();
        Vn8Test::TearDown();
    }
    // Opens the tab on an instrument holding `b` as its parameter record.
    bool openWith(const Bytes &b, const std::string &serial = "L2345678")
    {
        // Kept as the baseline that changedBytes() compares the written record with.
        record = b;
        return open(
            [b](orvsim::Instrument &in) {
                orvsim::installVn8(in);
                // Assigned after installVn8(), so that `b` is what record 8201 holds whatever the
                // installation put there.
                orvsim::handheldState(in).records[8201] = b;
            },
            serial);
    }
    // The default record with every byte the fields leave set.
    static Bytes patterned(uint32_t options = orvsim::kVn8NaI | orvsim::kVn8Identify | orvsim::kVn8Gm)
    {
        Vn8Setup s;
        s.pattern = 23;
        s.options = options;
        return orvsim::vn8Params(s);
    }
    // Runs the page in `mode`; `edit` sees the dialog before it is accepted (or
    // cancelled when `accept` is false).
    bool run(Permissions::Mode mode, const std::function<void(ParamsDialog *)> &edit = {}, bool accept = true)
    {
        VN8MK2Params page(tab->p3Protocol(), tab->p22Protocol(), Permissions(mode));
        ModalDriver a;
        dialogOpened = false;
        // ASSERT_NE leaves this lambda and not run() itself. A dialog of another type therefore
        // leaves dialogOpened false and records the failure, while run() goes on after show()
        // returns.
        a.handlers = {[&](QDialog *d) {
            auto *pd = qobject_cast<ParamsDialog *>(d);
            ASSERT_NE(pd, nullptr);
            dialogOpened = true;
            if (edit) edit(pd);
            finish(pd, accept);
        }};
        // Taken right before the page is shown, so the page's own reads and writes count, and the
        // requests sent while the tab was connecting do not.
        from = mark();
        const bool result = page.show("VN-8 Mk2");
        // Copied out before the driver goes out of scope, so a test can still check the message
        // boxes after run() has returned.
        boxes = a.texts();
        return result;
    }
    std::vector<orvsim::Request> sentSince(int code) const { return requestsSince(from, code); }
    Bytes sent() const
    {
        // The last 8202 request is taken as the written record, and an empty result means nothing
        // was written. Reading a field of an empty result would run past its end, so a test should
        // first know that a write took place.
        const auto w = sentSince(8202);
        return w.empty() ? Bytes() : w.back().payload;
    }
    QStringList devices() const { return log->lines("DEVICES"); }
    // The byte offsets where the written record differs from the one read.
    std::set<size_t> changedBytes() const
    {
        std::set<size_t> out;
        const Bytes s = sent();
        // Stops at the shorter of the two records, so a difference in length does not show up in
        // the set. A test that relies on it has to compare the sizes separately.
        for (size_t i = 0; i < s.size() && i < record.size(); ++i)
            if (s[i] != record[i]) out.insert(i);
        return out;
    }

    std::unique_ptr<testsupport::LogCapture> log;
    Bytes record;
    QStringList boxes;
    bool dialogOpened = false;
    size_t from = 0;
};

// ---- Untouched OK ------------------------------------------------------------------

class Vn8ParamsUntouched : public Vn8Params, public ::testing::WithParamInterface<Permissions::Mode> {};

TEST_P(Vn8ParamsUntouched, WritesBackTheBytesReadAndNoOtherCommand)
{
    // Values the editors cannot show as stored: every one must come back as it was.
    Bytes b = patterned();
    putU32(b, 14, 0);           // model 0: shown as the first
    putU32(b, 18, 0xF0030F03u); // both detectors and bits the page has no row for
    putU32(b, 22, 30);          // time zone past the list
    putU32(b, 26, 77);          // no such library
    putU32(b, 300, 120);        // on-fly buffer
    putU32(b, 304, 250);        // on-fly interval above it
    putU32(b, 308, 7);          // on-fly mode flag, not 1
    putU32(b, 1650, 9);         // cosmic flag, not 1
    putU32(b, 1342, 100000);    // 1.157 days
    putF32(b, 876, 500000);     // dose threshold shown beyond its spin range
    putU32(b, 880, 4);
    putF32(b, 1358, 2.5e9f);       // etalon value beyond its range
    putF32(b, 584, 300.0f);        // high voltage below its spin's 400
    putF32(b, 596, 0.5f);          // gain below 0.85
    putF32(b, 1346, 0.123456789f); // more decimals than shown
    orvsim::putText(b, 316, 196, "00:11:22:33:44:55-and-more");
    ASSERT_TRUE(openWith(b));
    // These rows prove that the editors really display something other than what is stored: time
    // zone 30 appears as the first entry, library 77 as Default, and 100000 s as 1 day. Writing
    // back what is displayed would give 86400 s, which the comparison of the whole record below
    // would catch.
    ASSERT_TRUE(run(GetParam(), [&](ParamsDialog *d) {
        EXPECT_EQ(shown(d, "Timezone"), "UTC -12");
        EXPECT_EQ(shown(d, "Calib. date check interval [days]"),
                  shownNumber(d, "Calib. date check interval [days]", "1"));
        EXPECT_EQ(shown(d, "User nuclide library"), "Default");
        // The Master rows do not exist in USER mode, so their displayed values can be checked in
        // MASTER mode alone.
        if (GetParam() == Permissions::MASTER) {
            EXPECT_EQ(shown(d, "Model"), "VN-5");
            EXPECT_EQ(shown(d, "Detector"), "BGO 2x2");
        }
    }));
    ASSERT_EQ(sentSince(8202).size(), 1u);
    // Compares the whole record, including the fields that an edit would tidy. The interval of 250
    // stays above the buffer of 120, and the flags stay 7 and 9, because nothing was edited.
    EXPECT_EQ(sent(), b);
    EXPECT_TRUE(sentSince(8104).empty()); // serial
    EXPECT_TRUE(sentSince(8003).empty()); // clock
    EXPECT_EQ(devices(), QStringList{"Parameters set: OK"});
    EXPECT_TRUE(boxes.isEmpty());
}

// USER mode shows fewer rows than MASTER, so the two runs prove that a value survives both when
// its row is shown and when it is hidden.
INSTANTIATE_TEST_SUITE_P(Modes, Vn8ParamsUntouched, ::testing::Values(Permissions::USER, Permissions::MASTER));

TEST_F(Vn8Params, CancelWritesNothingAndAnUnreadableRecordShowsNoDialog)
{
    ASSERT_TRUE(openWith(patterned()));
    // The clock box is ticked before cancelling, so the test proves that Cancel drops the clock
    // request as well as the record.
    EXPECT_FALSE(run(
        Permissions::MASTER, [](ParamsDialog *d) { set(d, "Set current time", 1); }, false));
    EXPECT_TRUE(dialogOpened);
    EXPECT_TRUE(sentSince(8202).empty());
    EXPECT_TRUE(sentSince(8003).empty());

    // Added after the tab has connected, so the single refusal falls on the page's own read of
    // 8201. run() clears dialogOpened first, which keeps the earlier dialog from counting.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8201});
    EXPECT_FALSE(run(Permissions::MASTER));
    EXPECT_FALSE(dialogOpened);
    EXPECT_TRUE(devices().contains("Params read error!"));
}

// ---- What the page shows -----------------------------------------------------------

TEST_F(Vn8Params, SectionsFollowTheModeAndTheIdentifyOption)
{
    // The first flag says whether to offer the option, the last two which sections must then
    // appear. The two sections depend on different things: Master on the mode, Identify on the
    // option bit. UBERGURU gets the Master rows as MASTER does.
    const struct {
        Permissions::Mode mode;
        bool ident;
        bool master, identify;
    } cases[] = {{Permissions::USER, true, false, true},
                 {Permissions::USER, false, false, false},
                 {Permissions::MASTER, false, true, false},
                 {Permissions::UBERGURU, true, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + (c.ident ? " ident" : ""));
        ASSERT_TRUE(openWith(patterned(c.ident ? uint32_t(orvsim::kVn8Identify) : 0u)));
        QStringList paths, buttons;
        QString title, file;
        ASSERT_TRUE(run(c.mode, [&](ParamsDialog *d) {
            paths = pathsUnder(d->tree()->invisibleRootItem());
            buttons = buttonsOf(d);
            title = d->name();
        }));
        EXPECT_EQ(paths.contains("Master"), c.master);
        EXPECT_EQ(paths.contains("Master/Serial number"), c.master);
        EXPECT_EQ(paths.contains("Stabilization/Bg stab period"), c.master);
        EXPECT_EQ(paths.contains("Identify/User nuclide library"), c.identify);
        EXPECT_TRUE(paths.contains("Alarms/Dose/Dose threshold"));
        EXPECT_TRUE(paths.contains("Gamma/Backup/Backup gain"));
        EXPECT_TRUE(paths.contains("Neut/Neut max neg tail3"));
        EXPECT_TRUE(paths.contains("Calibration/Dose rate GM/Etalon units gm"));
        EXPECT_EQ(title, "VN-8 Mk2 params");
        EXPECT_TRUE(buttons.contains("Save"));
        EXPECT_TRUE(buttons.contains("Load"));
        // The library list is asked for only with the identify option.
        int tables = 0;
        // The first word of an 8411 request names the table asked for. Other tables may be read by
        // the same command, so the requests are filtered by number 13 before they are counted.
        for (const auto &r : sentSince(8411))
            if (orvsim::getU32(r.payload, 0) == 13) ++tables;
        EXPECT_EQ(tables, c.ident ? 1 : 0);
        closeTab();
    }
}

TEST_F(Vn8Params, ItemListsAndTheLibrariesTheTableHolds)
{
    ASSERT_TRUE(openWith(patterned()));
    // The libraries are added once the tab is already open, so they can appear in the list only if
    // the page reads the table when it is shown.
    edit([](orvsim::Instrument &in) {
        auto &h = orvsim::handheldState(in);
        orvsim::addUserLibrary(h, "Medical", Bytes(100, 1), 4);
        orvsim::addUserLibrary(h, "Industrial", Bytes(100, 2), 9);
    });
    QStringList libraries, rateUnits, doseUnits, zones;
    ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
        // A label without a combo box gives an empty list, because the loop tests `c` before it
        // uses it. The size checks below then fail cleanly instead of the test crashing.
        const auto items = [&](const char *label) {
            QStringList out;
            auto *c = qobject_cast<QComboBox *>(editorOf(d, label));
            for (int i = 0; c && i < c->count(); ++i) out << c->itemText(i);
            return out;
        };
        libraries = items("User nuclide library");
        rateUnits = items("Dose rate alarm unit");
        doseUnits = items("Dose alarm unit");
        zones = items("Timezone");
    }));
    EXPECT_EQ(libraries, (QStringList{"Default", "Medical", "Industrial"}));
    // The size has to be asserted first, because the next lines index into the list and a short
    // one would be read past its end.
    ASSERT_EQ(rateUnits.size(), 12);
    EXPECT_EQ(rateUnits[1], QString(kMicro) + "Gy/hr");
    EXPECT_EQ(rateUnits[9], "nrem");
    EXPECT_EQ(rateUnits[11], "mrem/hr");
    ASSERT_EQ(doseUnits.size(), 12);
    EXPECT_EQ(doseUnits[6], QString(kMicro) + "R");
    // The 25 entries run from UTC -12 to UTC 12, so the index is the offset plus 12: index 12 is
    // UTC itself and index 24 is UTC 12.
    ASSERT_EQ(zones.size(), 25);
    EXPECT_EQ(zones[12], "UTC");
    EXPECT_EQ(zones[24], "UTC 12");
}

// ---- Edits ---------------------------------------------------------------------------

struct Edit {
    const char *label;
    QVariant value;
    std::vector<std::pair<size_t, uint32_t>> words; // u32 words expected at their offsets
    std::vector<size_t> bytes;                      // every byte allowed to change
};

TEST_F(Vn8Params, AnEditChangesOnlyItsOwnBytesAndTheTidiedOnes)
{
    // Tidied with any edit: the on-fly interval down to the buffer (304), the two flags to 1 (308, 1650).
    const std::vector<size_t> tidy = {304, 308, 1650};
    // The values are what the editor takes, which can differ from what is stored. Model index 4 is
    // stored as 5, and 3 days as 259200 s. The options start at 0xF0030701: Detector turns the low
    // byte 01 into 02, Identify off turns 07 into 06, and Neutrons on turns 07 into 0F. GPS mode
    // may touch two fields, at 290 and 312. The -5 is expected as its two's complement word,
    // 0xFFFFFFFB.
    const Edit cases[] = {
        {"Timezone", 3, {{22, 3}}, {22, 23, 24, 25}},
        {"Model", 4, {{14, 5}}, {14, 15, 16, 17}},
        {"Detector", 1, {{18, 0xF0030702u}}, {18}}, // keeps every other bit
        {"Identify", 0, {{18, 0xF0030601u}}, {19}},
        {"Neutrons", 1, {{18, 0xF0030F01u}}, {19}},
        {"GPS mode", 2, {{312, 1}}, {290, 291, 312, 313, 314, 315}},
        {"Calib. date check interval [days]", 3, {{1342, 3 * 86400}}, {1342, 1343, 1344, 1345}},
        {"Bg stab period", 60, {{1502, 60}}, {1502, 1503, 1504, 1505}},
        {"Neut min neg ampl", -5, {{1782 + 8, uint32_t(-5)}}, {1790, 1791, 1792, 1793}},
    };
    for (const Edit &c : cases) {
        SCOPED_TRACE(c.label);
        Bytes b = patterned();
        putU32(b, 18, 0xF0030701u);
        putU16(b, 290, 1); // internal GPS
        putU32(b, 312, 0);
        putU32(b, 300, 120);
        putU32(b, 304, 250);
        putU32(b, 308, 7);
        putU32(b, 1650, 9);
        ASSERT_TRUE(openWith(b));
        ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) { set(d, c.label, c.value); }));
        const Bytes s = sent();
        // Asserted before any field is read: it guards against a write that never happened, and
        // against a length difference that changedBytes() would pass over.
        ASSERT_EQ(s.size(), b.size());
        for (const auto &w : c.words) EXPECT_EQ(orvsim::getU32(s, w.first), w.second) << w.first;
        // The interval of 250 is larger than the buffer of 120, so the edit brings it down to 120.
        // The flags 7 and 9 both become 1.
        EXPECT_EQ(orvsim::getU32(s, 304), 120u);
        EXPECT_EQ(orvsim::getU32(s, 308), 1u);
        EXPECT_EQ(orvsim::getU32(s, 1650), 1u);
        std::set<size_t> allowed(c.bytes.begin(), c.bytes.end());
        // `tidy` holds the first byte of each 32-bit word, so it is widened to four bytes: 304
        // allows 304 to 307.
        for (size_t t : tidy)
            for (size_t i = t; i < t + 4; ++i) allowed.insert(i);
        // Checks that nothing outside the allowed bytes changed. An allowed byte need not change:
        // storing 3 in a word may leave some of its bytes as they were. The expected values are
        // covered by the word checks above.
        for (size_t i : changedBytes()) EXPECT_TRUE(allowed.count(i)) << "byte " << i;
        closeTab();
    }
}

struct Scaling {
    float stored;
    int unit; // the "Dose alarm unit" index read
    const char *shown;
    int newUnit; // the unit chosen
    float written;
};

TEST_F(Vn8Params, DoseThresholdShownByItsSizeAndWrittenInTheChosenUnit)
{
    // The number displayed is what gets written, scaled for the new unit: by 1 for unit 3, by 1000
    // for unit 4 and by 1000000 for unit 5. So 2500000 appears as 2 and, with unit 4 chosen, is
    // written as 2000; the lost half is not restored. 500000 would be 500 thousands, but the
    // editor stops at 99, so unit 5 writes 99000000.
    const Scaling cases[] = {{1000000, 5, "1", 3, 1},
                             {2500000, 5, "2", 4, 2000},
                             {500000, 4, "99", 5, 99000000},
                             {1000, 4, "1", 5, 1000000}};
    for (const Scaling &c : cases) {
        SCOPED_TRACE(c.stored);
        Bytes b = patterned();
        putF32(b, 876, c.stored);
        putU32(b, 880, uint32_t(c.unit));
        ASSERT_TRUE(openWith(b));
        QString before, expected;
        ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
            // Read before the unit is changed, so the text is the one the page opened with.
            before = shown(d, "Dose threshold");
            expected = shownNumber(d, "Dose threshold", c.shown);
            set(d, "Dose alarm unit", c.newUnit);
        }));
        // An empty text on both sides would pass the comparison below, so a missing row is ruled
        // out first.
        EXPECT_FALSE(before.isEmpty());
        EXPECT_EQ(before, expected);
        EXPECT_FLOAT_EQ(f32At(sent(), 876), c.written);
        EXPECT_EQ(orvsim::getU32(sent(), 880), uint32_t(c.newUnit));
        closeTab();
    }
}

TEST_F(Vn8Params, EtalonValuesShownInTheirUnitsAndWrittenInTheChosenOnes)
{
    // The record holds a value and a unit group, and the page picks the step from the size of the
    // value. 2500 in group 0 appears as 2.50 in micro-gray per hour, 3000000 in group 1 as 3.00 in
    // milli-sievert per hour. The chosen index 6 is 2 * 3 + 0, so the GM value goes back as 3 * 1
    // with group 2.
    Bytes b = patterned();
    putF32(b, 1358, 2500); // NaI: 2.50 micro-gray per hour
    putU16(b, 1362, 0);
    putF32(b, 1496, 3000000); // GM: 3 milli-sievert per hour
    putU16(b, 1500, 1);
    ASSERT_TRUE(openWith(b));
    QString nai, naiUnit, gm, gmUnit, naiExpected, gmExpected;
    ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
        nai = shown(d, "Etalon value");
        naiExpected = shownNumber(d, "Etalon value", "2.50");
        naiUnit = shown(d, "Etalon units");
        gm = shown(d, "Etalon value gm");
        gmExpected = shownNumber(d, "Etalon value gm", "3.00");
        gmUnit = shown(d, "Etalon units gm");
        set(d, "Etalon units gm", 6); // micro-roentgen per hour: group 2, step 0
    }));
    EXPECT_FALSE(nai.isEmpty());
    EXPECT_EQ(nai, naiExpected);
    EXPECT_EQ(naiUnit, QString(kMicro) + "Gy/hr");
    EXPECT_FALSE(gm.isEmpty());
    EXPECT_EQ(gm, gmExpected);
    EXPECT_EQ(gmUnit, "mSv/hr");
    const Bytes s = sent();
    // The NaI pair proves that changing the units of one etalon leaves the other as it was.
    EXPECT_FLOAT_EQ(f32At(s, 1358), 2500); // untouched
    EXPECT_EQ(u16At(s, 1362), 0);
    EXPECT_FLOAT_EQ(f32At(s, 1496), 3); // the value shown, in the new unit
    EXPECT_EQ(u16At(s, 1500), 2);
}

// ---- Serial number and clock -------------------------------------------------------

TEST_F(Vn8Params, MasterSerialNumberTable)
{
    // The row holds the last five digits of the serial number. Entering 45678 for L2345678 is no
    // change, so nothing is sent. 99001 is filled up with zeros to seven digits behind the letter,
    // giving L0099001. 123 is too short, and X2345678 does not begin with the expected letter, so
    // both are refused with the same line.
    const struct {
        const char *serial, *entered;
        const char *written; // nullptr: nothing sent
        const char *line;    // the console line about it, nullptr: none
    } cases[] = {
        {"L2345678", "45678", nullptr, nullptr},
        {"L2345678", "99001", "L0099001", "Master serial number set: OK"},
        {"L2345678", "123", nullptr, "Invalid Master serial number!"},
        {"X2345678", "99001", nullptr, "Invalid Master serial number!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.serial) + " " + c.entered);
        // Lines left from the previous case would otherwise satisfy the contains() checks of this
        // one.
        log->clear();
        ASSERT_TRUE(openWith(patterned()));
        // The number the instrument reports from now on.
        edit([&](orvsim::Instrument &in) {
            orvsim::p3State(in).serial = c.serial;
            orvsim::p3State(in).serial_set = true;
        });
        orvsim::useWrittenSerial(*sim);
        ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) { set(d, "Serial number", QString(c.entered)); }));
        const auto writes = sentSince(8104);
        if (c.written) {
            ASSERT_EQ(writes.size(), 1u);
            // The text compared is the first eight characters of the payload; what follows them is
            // not checked.
            EXPECT_EQ(std::string(writes[0].payload.begin(), writes[0].payload.begin() + 8), c.written);
        } else {
            EXPECT_TRUE(writes.empty());
        }
        // When no line is expected, the check turns into the absence of the "Invalid" line.
        EXPECT_EQ(devices().contains(c.line ? c.line : "Invalid Master serial number!"), c.line != nullptr);
        // A refused serial number does not hold back the parameter record, which is written in all
        // four cases.
        EXPECT_TRUE(devices().contains("Parameters set: OK"));
        closeTab();
    }
}

TEST_F(Vn8Params, TheClockOnRequestAndRefusalsToldInOneBox)
{
    ASSERT_TRUE(openWith(patterned()));
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8202});
    // The result is true even though the write is refused: it tells that the dialog was accepted,
    // not that the instrument took the parameters. The clock is still set after the refusal.
    EXPECT_TRUE(run(Permissions::USER, [](ParamsDialog *d) { set(d, "Set current time", 1); }));
    EXPECT_EQ(sentSince(8003).size(), 1u);
    EXPECT_TRUE(devices().contains("Parameters set: FAILED"));
    EXPECT_TRUE(devices().contains("Set time: OK"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "The instrument did not accept the parameters.");
}

// ---- Parameter files and the tab -----------------------------------------------------

TEST_F(Vn8Params, SaveThenLoadRestoresTheRowsAndTheFileNameCarriesTheSerial)
{
    testsupport::TempDir dir;
    QSettings().setValue("LastSaveLoadDir", QString::fromStdString(dir.path()));
    const QString file = QString::fromStdString(dir.file("vn8.txt"));
    Bytes b = patterned();
    putU32(b, 22, 14);
    putU32(b, 880, 5);
    ASSERT_TRUE(openWith(b));
    QString offered;
    ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) { offered = saveTo(d, file); }));
    // The offered name is built from the page's name in lower case and the last five digits of
    // L2345678.
    EXPECT_TRUE(offered.endsWith("vn-8 mk2_45678_params.txt")) << offered.toStdString();

    Bytes other = patterned();
    putU32(other, 22, 2);
    putU32(other, 880, 1);
    closeTab();
    ASSERT_TRUE(openWith(other));
    ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        // A second driver answers the file dialog that Load opens, while the handler of the outer
        // driver is still running inside the parameter dialog.
        ModalDriver load;
        load.files = {file};
        pressButton(d, "Load");
        EXPECT_EQ(shown(d, "Timezone"), "UTC 2");
    }));
    // The file was saved with 14 and 5 while the instrument now holds 2 and 1. Finding 14 and 5 in
    // the written record shows that the loaded rows count as edits and are sent on OK.
    EXPECT_EQ(orvsim::getU32(sent(), 22), 14u);
    EXPECT_EQ(orvsim::getU32(sent(), 880), 5u);
}

TEST_F(Vn8Params, AnAcceptedPageRereadsTheModelAndRefreshesTheSummary)
{
    ASSERT_TRUE(openWith(patterned()));
    ASSERT_EQ(tab->devClass(), "VN-8 Mk2");
    ModalDriver a;
    a.handlers = {[&](QDialog *d) {
        auto *pd = qobject_cast<ParamsDialog *>(d);
        ASSERT_NE(pd, nullptr);
        EXPECT_EQ(pd->name(), "VN-8 Mk2 params");
        finish(pd, true);
    }};
    from = mark();
    // The model is changed behind the tab's back, after it has read VN-8 Mk2 while connecting. The
    // page is accepted untouched, so the new class can come only from another read of the
    // instrument.
    edit([](orvsim::Instrument &in) { orvsim::putU32(orvsim::handheldState(in).records[8201], 14, 4); });
    click(command("Parameters"));
    EXPECT_EQ(tab->devClass(), "HZ-5 Mk2");
    // The summary follows a second later.
    ASSERT_TRUE(waitRequests(from, 8319, 1, 3000));
    // The request being sent does not mean its answer has been shown, so the table is polled as
    // well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return summaryValue("Model").startsWith("HZ-5 Mk2"); }, 3000));
}

} // namespace
