// The HZ-4 parameter page on a simulated instrument: an untouched OK writes back the
// bytes read, a protected flash nothing, the editors stop at their fields, the
// "Save as initial" bit and the serial number.
#include "instruments/hz4/hz4_params.h"

#include "instruments/hz4/hz4_device_ui.h"
#include "tests/instruments/params_dialog_driver.h"
#include "tests/instruments/probes_fixture.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_p7.h"

#include <QSpinBox>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace paramstest;
using orvsim::Bytes;
using orvsim::Instrument;
using orvsim::P7Records;
using ::testing::Contains;
using ::testing::HasSubstr;

// Opens the parameter page on a simulated unit and holds the bytes it writes against the bytes it
// was given to read. SetUp stores one record as the reply to 8301 and one as the reply to 8304;
// run shows the page, lets a callback edit rows, and ends it with OK or without. Afterwards writes
// and sent look only at requests recorded from pageFrom on, which marks the latest run. An
// expected payload is the record read with just the edited field replaced, so bytes without an
// edit must come back unchanged.
class Hz4Params : public probetest::ProbeTest<HZ4DeviceUI> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProbeTest::SetUp());
        params = orvsim::pattern(100, 101);
        mca = orvsim::p7McaRecord(0x66, 1);
        ASSERT_TRUE(open(6, [&](Instrument &in) {
            orvsim::p7State(in).replies[8301] = params;
            orvsim::p7State(in).replies[8304] = mca;
            // Zero means unprotected. With 1 here the page would write nothing, and the tests that
            // compare payloads would find none.
            orvsim::p7State(in).wp = 0;
            orvsim::p7State(in).spectrum.clear();
        }));
    }
    // The result is true once OK led to the writes, even if one of them was refused; it is false
    // after a cancel, a protected flash or a failed read.
    bool run(Permissions::Mode mode, const std::function<void(ParamsDialog *)> &editRows = {}, bool accept = true)
    {
        // The page lives for this call only, so a callback copies out what a test wants to check
        // later.
        HZ4Params page(tab->p3Protocol(), tab->p7Protocol(), Permissions(mode));
        return runPage(page, editRows, accept);
    }
    std::vector<int> writes() const
    {
        std::vector<int> out;
        // Keeps the three write commands in the order they were sent and drops the reads around
        // them.
        for (int c : codesSince(pageFrom))
            if (c == 8302 || c == 8305 || c == 8104) out.push_back(c);
        return out;
    }
    Bytes sent(int code) const
    {
        const auto r = requestsSince(pageFrom, code);
        // The last payload wins if a code was sent more than once. An empty result means it was
        // not sent, which then fails the comparison with a record.
        return r.empty() ? Bytes() : r.back().payload;
    }

    Bytes params, mca;
};

TEST_F(Hz4Params, AnUntouchedOkWritesBackTheBytesRead)
{
    ASSERT_TRUE(run(Permissions::USER));
    EXPECT_EQ(writes(), (std::vector<int>{8302, 8305}));
    // Only the first 62 bytes of the longer reply are written back, and below only the first 12 of
    // the MCA record.
    EXPECT_EQ(sent(8302), Bytes(params.begin(), params.begin() + 62));
    EXPECT_EQ(sent(8305), Bytes(mca.begin(), mca.begin() + 12));
    EXPECT_EQ(lines(), (QStringList{"HZ-4 params set correctly.", "HZ-4 MCA params set correctly."}));
    // The write-protection word is read after OK, before anything is written.
    const auto codes = codesSince(pageFrom);
    // If 8313 were missing, find would give end() and the comparison would fail; that 8302 is
    // present was settled by the check on writes.
    EXPECT_LT(std::find(codes.begin(), codes.end(), 8313), std::find(codes.begin(), codes.end(), 8302));
}

TEST_F(Hz4Params, EditedRowsWriteTheirFieldsAndTheEditorsStopAtTheirWidths)
{
    // A case names the row, the value entered, the command that carries it, the offset in its
    // payload and the bytes expected there. For example 4000 is 0x0FA0, so "ULD2" must put A0 0F
    // at offsets 10 and 11, the last two of the 12.
    struct Case {
        const char *label;
        QVariant value;
        int code;
        size_t at;
        Bytes want;
    } cases[] = {
        {"Battery type", 1, 8302, 1, {1}},
        {"Use low power", 1, 8302, 0, {1}},
        {"Battery capacity", 65535, 8302, 2, {0xFF, 0xFF}},
        {"Contrast", 255, 8302, 28, {0xFF}},
        {"Measure time", 3600, 8302, 16, orvsim::le32(3600)},
        {"Calibration res", -2.5, 8302, 36, orvsim::lef(-2.5f)},
        {"Units", 3, 8302, 61, {3}},
        {"Gain2", 200, 8305, 3, {200}},
        {"ULD2", 4000, 8305, 10, orvsim::le16(4000)},
        {"adc number", 0, 8305, 1, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Both replies are set afresh so that a case starts from the same records, whatever the
        // one before it wrote.
        edit([&](Instrument &in) {
            orvsim::p7State(in).replies[8301] = params;
            orvsim::p7State(in).replies[8304] = mca;
        });
        ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) { set(d, c.label, c.value); }));
        const Bytes &source = c.code == 8302 ? params : mca;
        Bytes want(source.begin(), source.begin() + (c.code == 8302 ? 62 : 12));
        // Only the field is patched, so an editor that spills into a neighbouring byte shows up as
        // a mismatch.
        std::copy(c.want.begin(), c.want.end(), want.begin() + long(c.at));
        EXPECT_EQ(sent(c.code), want);
    }
    QMap<QString, int> maxima;
    ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
        for (const char *l : {"Battery capacity", "Contrast", "Number of profiles", "Point numbers", "Language", "Units",
                              "adc number", "Gain1", "Gain2", "LLD1", "Measure time"})
            maxima[l] = qobject_cast<QSpinBox *>(editorOf(d, l))->maximum();
    }));
    EXPECT_EQ(maxima["Battery capacity"], 65535);
    for (const char *l : {"Contrast", "Number of profiles", "Point numbers", "Language", "Units", "adc number", "Gain1",
                          "Gain2"})
        EXPECT_EQ(maxima[l], 255) << l;
    EXPECT_EQ(maxima["LLD1"], 65535);
    // The field has four bytes, but a QSpinBox holds an int, so the limit is 2^31 - 1 and not 2^32
    // - 1.
    EXPECT_EQ(maxima["Measure time"], 2147483647);
}

TEST_F(Hz4Params, SaveAsInitialSetsBitZeroAndKeepsTheOthers)
{
    edit([](Instrument &in) { orvsim::p7State(in).replies[8304] = orvsim::p7McaRecord(0x67, 1); });
    ASSERT_TRUE(run(Permissions::USER));
    // The record was read with bit 0 set (0x67), yet an OK without the tick clears it: 0x67
    // becomes 0x66. The tick sets it again, and the bits of 0x66 stay in both cases.
    EXPECT_EQ(sent(8305).at(0), 0x66);
    ASSERT_TRUE(run(Permissions::USER, [](ParamsDialog *d) { set(d, "Save as initial", true); }));
    EXPECT_EQ(sent(8305).at(0), 0x67);
    EXPECT_EQ(lines().first(), "Save as initial");
}

TEST_F(Hz4Params, AProtectedFlashWritesNothing)
{
    edit([](Instrument &in) { orvsim::p7State(in).wp = 1; });
    // Master mode is used so that the serial number is edited too; that write has to be held back
    // like the other two.
    EXPECT_FALSE(run(Permissions::MASTER, [](ParamsDialog *d) {
        set(d, "Serial number", "ZZ99");
        set(d, "Contrast", 7);
    }));
    EXPECT_TRUE(writes().empty());
    EXPECT_THAT(modal.texts(), Contains(QString("Flash is write-protected.\nParameters will not be saved.")));

    // An unreadable protection word counts as unprotected.
    edit([](Instrument &in) { orvsim::p7State(in).wp = 0; });
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8313});
    EXPECT_TRUE(run(Permissions::USER));
    EXPECT_EQ(lines().first(), "Cannot read flash status!");
    EXPECT_EQ(writes(), (std::vector<int>{8302, 8305}));
}

TEST_F(Hz4Params, TheSerialNumberOnlyFromMasterOnAndOnlyWhenEdited)
{
    QStringList userRows;
    ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
        userRows = pathsUnder(d->tree()->invisibleRootItem());
        EXPECT_EQ(d->name(), "HZ-4 params");
    }));
    EXPECT_FALSE(userRows.contains("Serial number"));
    EXPECT_TRUE(userRows.contains("MCA/Save as initial"));

    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) { EXPECT_EQ(shown(d, "Serial number"), "0006"); }));
    // Seeing the serial number row is not enough: left untouched, it sends no 8104.
    EXPECT_EQ(writes(), (std::vector<int>{8302, 8305}));

    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) { set(d, "Serial number", "A1B2"); }));
    EXPECT_EQ(writes(), (std::vector<int>{8104, 8302, 8305}));
    // The row shows and edits only the last four characters. "A1B2" goes out behind the leading
    // "6000" as all eight, ahead of the two parameter records.
    EXPECT_EQ(sent(8104), orvsim::text("6000A1B2", 8));
    EXPECT_EQ(lines().first(), "HZ-4 serial number set correctly.");
}

TEST_F(Hz4Params, FailuresAreLoggedAndTheLaterWritesStillGo)
{
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8302});
    EXPECT_TRUE(run(Permissions::USER));
    EXPECT_EQ(lines(), (QStringList{"Error in setting params for HZ-4.", "HZ-4 MCA params set correctly."}));

    EXPECT_FALSE(run(Permissions::USER, {}, false));
    EXPECT_TRUE(writes().empty());

    // Either read failing is enough to keep the page from opening. Comparing the whole list also
    // shows that the console lines are those of the latest run alone.
    for (int code : {8301, 8304}) {
        sim->addFault({orvsim::FaultKind::Refuse, 1, code});
        EXPECT_FALSE(run(Permissions::USER));
        EXPECT_FALSE(pageOpened);
        EXPECT_EQ(lines(), QStringList{"params read error!"});
    }
}

TEST_F(Hz4Params, ParameterFilesKeepTheMcaRowsUnderTheirSection)
{
    const QString file = path("hz4.txt");
    QString offered;
    ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
        offered = saveTo(d, file);
    }));
    EXPECT_EQ(offered, "hz-4_60000006_params.txt");
    const std::string text = probetest::readText(file).toStdString();
    // The part before the dot tells the two records apart in the file, so the MCA keys cannot be
    // mistaken for those of the main record.
    for (const char *key : {"params.use_lp = ", "params.cal_res = ", "params_mca.LLD1 = ", "params_mca.gain2 = "})
        EXPECT_THAT(text, HasSubstr(key));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("Serial number")));
}

} // namespace
