// The HZ-8 parameter page against the simulator: what it shows in each mode, what an
// untouched and an edited OK write back, the serial number, clock and network commands,
// parameter files, and the failures it tells.

#include "instruments/hz8/hz8_params.h"

#include "deviceui/params_dialog.h"
#include "deviceui/params_tree.h"
#include "tests/app/log_capture.h"
#include "tests/instruments/hz8_pages_fixture.h"
#include "tests/instruments/params_dialog_driver.h"
#include "tests/sim/sim_nuclib.h"
#include "tests/sim/sim_p3.h"
#include "tests/support/temp_dir.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QSettings>
#include <QSpinBox>
#include <QTreeWidgetItem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using orvsim::Bytes;
using orvsim::getU32;
using orvsim::putU16;
using orvsim::putU32;
using namespace orvsim::p12;
using namespace hz8pages;
using namespace paramstest;
using testsupport::ModalDriver;
using ::testing::HasSubstr;

// U+00B5, the micro sign, given by code point so that the source file's encoding has no effect.
// Greek small mu, U+03BC, looks the same but would fail the unit comparisons below.
const QChar kMicro(0x00B5);

// Little-endian: the low byte comes first, so the bytes 0x3C 0x00 give 60. The sum binds tighter
// than the shift, and the shift tighter than the OR, so no further brackets are needed. There is
// no bounds check; the caller must leave two bytes after `at`.
uint16_t u16At(const Bytes &b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
float f32At(const Bytes &b, size_t at) { return orvsim::le::getF32(b, at); }
void putF32(Bytes &b, size_t at, float v) { orvsim::le::putF32(b, at, v); }

// Shared ground for the tests here. `record` holds the bytes the simulator was given, run() drives
// one complete visit to the page, and sent() returns what the page wrote. A test copies the
// record, changes the fields it expects to change and compares the whole, so a stray write to any
// other field also fails.
class Hz8Params : public Hz8PageTest {
protected:
    void SetUp() override
    {
        // Leaves SetUp at once if the base could not be prepared, because the lines below already
        // use hz8.
        ASSERT_NO_FATAL_FAILURE(Hz8PageTest::SetUp());
        log = std::make_unique<testsupport::LogCapture>();
        record = paramsRecord(5);
        hz8->setParams(record);
        hz8->edit([](orvsim::HandheldState &h) {
            // The "-" stands for an unused slot. The numbering still counts it, so "Ra-226" is
            // method 3 although it is the second name a user can pick.
            h.records[8345] = orvsim::hz8MethodNames({"K-40", "-", "Ra-226"});
            // The order is method, address, netmask, gateway, name server. The network tests
            // replace this entry with their own before opening the page.
            h.records[8423] = orvsim::p12EthernetList({"manual", "10.0.0.2", "255.0.0.0", "10.0.0.1", "10.0.0.53"});
        });
        // A version high enough to show the rows that depend on firmware; tests about versions set
        // another one.
        setFirmware("1.02");
    }
    void setFirmware(const std::string &v)
    {
        hz8->edit([&](orvsim::HandheldState &h) { h.records[8001] = orvsim::hz8Versions(v); });
    }
    // Changes the baseline and the simulator together. Calling setParams alone would leave
    // `record` stale, and comparisons made against it would then fail.
    void setRecord(const Bytes &b)
    {
        record = b;
        hz8->setParams(b);
    }
    // Runs the page in `mode`; `edit` sees the dialog before it is accepted (or
    // cancelled when `accept` is false).
    bool run(Permissions::Mode mode, const std::function<void(ParamsDialog *)> &edit = {}, bool accept = true)
    {
        // A new page for each call, so it reads the simulator's present state again. That lets one
        // test call run() several times and see the effect of its earlier writes.
        HZ8Params page(hz8->p3, hz8->protocol, Permissions(mode));
        // Must be set up before show(), which does not return until the dialog is closed. The
        // handler takes the parameter dialog, while message boxes end up in texts().
        ModalDriver a;
        bool opened = false;
        a.handlers = {[&](QDialog *d) {
            auto *pd = qobject_cast<ParamsDialog *>(d);
            // A failed ASSERT inside a lambda leaves just the lambda. `opened` then stays false
            // and the test body goes on, with the failure recorded.
            ASSERT_NE(pd, nullptr);
            opened = true;
            if (edit) edit(pd);
            finish(pd, accept);
        }};
        const bool result = page.show("HZ-8");
        boxes = a.texts();
        // Copied after each run, so a later run that shows no dialog resets the flag to false
        // instead of keeping the earlier true.
        dialogOpened = opened;
        return result;
    }
    // The payload of the latest parameter write. After several runs it belongs to the last one
    // that wrote, so tests that expect no write check the count of 8202 instead.
    Bytes sent() const { return hz8->last(8202).payload; }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the capture ends before the base class clears
        // up what it made.
        log.reset();
        Hz8PageTest::TearDown();
    }
    QStringList devices() const { return log->lines("DEVICES"); }

    std::unique_ptr<testsupport::LogCapture> log;
    Bytes record;
    QStringList boxes;
    bool dialogOpened = false;
};

// ---- Untouched OK ------------------------------------------------------------------

class Hz8ParamsUntouched : public Hz8Params, public ::testing::WithParamInterface<Permissions::Mode> {};

// The page has to write the original bytes for a row nobody touched, not a value converted back
// from its editor. Each field below holds something that such a round trip would damage, and the
// final comparison covers the complete record.
TEST_P(Hz8ParamsUntouched, WritesBackTheBytesReadAndNoOtherCommand)
{
    // Values the editors cannot show as stored: all must come back as they were.
    Bytes b = paramsRecord(17);
    // The low byte is the model and bit 0x100 the identification option; the upper half, 0xABCD,
    // belongs to neither row and must survive.
    putU32(b, kModel, 0xABCD0102);          // high bits set
    putU32(b, kCloudUpdateTime, 123456);    // not listed: shown as "1 minute"
    // The editor shows 1 day. Converting that back would write 86400 and lose the remaining 13600
    // seconds.
    putU32(b, kCalibPeriod, 100000);        // 1.157 days
    putU32(b, kOnflyBuffLen, 120);
    // An edited interval is cut to the buffer length, here 120. This one was not edited, so the
    // limit must not be applied to it. The GPS pair below tests the same rule for another
    // coupling.
    putU32(b, kOnflyInterval, 250);         // above the buffer length
    putU32(b, kGpsEnableAccu, 1);           // with no sound on a lost fix
    putU32(b, kGpsNoFixSnd, 0);
    // For 500 with unit 4 the editor shows 99, as the scaling table further down confirms, so
    // reading the editor back would destroy the value.
    putF32(b, kDoseThreshold, 500);         // shown beyond its spin range
    putU32(b, kDoseAlarmUnit, 4);
    putF32(b, kGammaGain, 1.123456789f);    // more decimals than shown
    putF32(b, kGammaHv, 1500.0f);           // above its range
    // The largest signed 32-bit value is 2147483647, so an int-based spin box cannot hold this
    // number.
    putU32(b, kGammaLld, 4000000000u);      // above an int
    putU32(b, kUseNuclib, 77);              // no such library
    // Slot 2 is the "-" entry and is missing from the list, so the row falls back to "None".
    // Writing that choice would turn the 2 into 0.
    putU32(b, kActiveMethod, 2);            // an empty slot
    putU16(b, kContrast, 9);                // outside the items
    // The field is 16 bits wide and sits in the low half, with value 5. The 7 above it belongs to
    // the following field, which a 32-bit write would overwrite.
    putU32(b, kInternalGps, 0x00070005);    // internal word 5, and the next field's bytes
    // A lone 0xE9 is not valid UTF-8. Decoding it to a QString gives the replacement character,
    // which would be encoded again as three other bytes.
    orvsim::putText(b, kCloudAddress, 64, "caf\xe9.example");  // a byte that is not UTF-8
    // With 24 characters in 24 bytes there is no room for a terminating zero, so code that insists
    // on one would cut off the last letter.
    orvsim::putText(b, kDbName, 24, "exactly-twenty-four-byte");  // fills its field
    setRecord(b);
    ASSERT_TRUE(run(GetParam(), [](ParamsDialog *d) {
        EXPECT_EQ(shown(d, "Cloud update time"), "1 minute");
        EXPECT_EQ(shown(d, "Calib. date check interval [days]"),
                  shownNumber(d, "Calib. date check interval [days]", "1"));
        EXPECT_EQ(shown(d, "Measurement method"), "None");
    }));
    // An ASSERT, because sent() on the next line needs a write to look at.
    ASSERT_EQ(hz8->count(8202), 1);
    EXPECT_EQ(sent(), b);
    EXPECT_EQ(hz8->count(8104), 0);  // serial
    EXPECT_EQ(hz8->count(8003), 0);  // clock
    EXPECT_EQ(hz8->count(8435), 0);  // network
    EXPECT_EQ(hz8->count(8437), 0);
    // Compares the complete list, so an additional line about the clock, the serial number or the
    // network would fail too.
    EXPECT_EQ(devices(), QStringList{"Parameters set: OK"});
    EXPECT_TRUE(boxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modes, Hz8ParamsUntouched, ::testing::Values(Permissions::USER, Permissions::MASTER));

TEST_F(Hz8Params, CancelWritesNothing)
{
    // The clock box is ticked first, so the test shows that cancelling also drops the separate
    // clock command and not just the record.
    EXPECT_FALSE(run(Permissions::MASTER, [](ParamsDialog *d) { set(d, "Set current time", 1); }, false));
    EXPECT_TRUE(dialogOpened);
    EXPECT_EQ(hz8->count(8202), 0);
    EXPECT_EQ(hz8->count(8003), 0);
}

// ---- What the page shows -----------------------------------------------------------

struct Visibility {
    // The first four fields other than the expectations are inputs: mode, identification option,
    // firmware version and cloud mode. The last three say which groups of rows must then be
    // present.
    Permissions::Mode mode;
    bool ident;
    const char *version;
    bool cloud;
    bool master, identify, above049;
};

class Hz8ParamsVisibility : public Hz8Params, public ::testing::WithParamInterface<Visibility> {};

TEST_P(Hz8ParamsVisibility, SectionsRowsAndButtons)
{
    const Visibility &v = GetParam();
    Bytes b = paramsRecord(8);
    // Both values have the same low byte, so the cases differ in bit 0x100 alone.
    putU32(b, kModel, v.ident ? 0x101 : 0x001);
    putU32(b, kCloudMode, v.cloud ? 1 : 0);
    setRecord(b);
    setFirmware(v.version);
    QStringList paths, buttons;
    ASSERT_TRUE(run(v.mode, [&](ParamsDialog *d) {
        // Collected while the dialog is open and compared after it has closed, since the tree
        // belongs to the dialog.
        paths = pathsUnder(d->tree()->invisibleRootItem());
        buttons = buttonsOf(d);
    }));
    EXPECT_EQ(paths.contains("Master"), v.master);
    EXPECT_EQ(paths.contains("Master/Serial number"), v.master);
    EXPECT_EQ(paths.contains("Master/Identify modul"), v.master);
    EXPECT_EQ(paths.contains("Stabilization/CS calib timeout"), v.master);
    EXPECT_EQ(paths.contains("First Response/Database name"), v.master);
    EXPECT_EQ(paths.contains("First Response/Database password"), v.master);
    EXPECT_TRUE(paths.contains("First Response/First response"));
    EXPECT_EQ(paths.contains("Identify/User nuclide library"), v.identify);
    EXPECT_EQ(paths.contains("Identify/Identify time"), v.identify);
    EXPECT_EQ(paths.contains("Dose rate/NaI overload dt"), v.above049);
    EXPECT_EQ(paths.contains("Gamma/Backup/Backup gain"), v.above049);
    // Expected in every case, including those with cloud mode off: that setting decides whether
    // network commands are sent, not whether the rows exist.
    EXPECT_TRUE(paths.contains("Measurement/Cloud/Cloud IP4/Nameserver"));
    EXPECT_TRUE(paths.contains("Alarms/Dose/Dose threshold"));
    EXPECT_TRUE(paths.contains("Calibration/Dose rate NaI/Etalon units"));
    EXPECT_TRUE(paths.contains("Show gps info in survey"));
    EXPECT_EQ(buttons.contains("Save"), v.master);
    EXPECT_EQ(buttons.contains("Load"), v.master);
    // No user library list without the option.
    EXPECT_EQ(hz8->count(8411) > 0, v.identify);
    // Rows left out for a mode, option or version must not cost their values: the record goes back
    // unchanged in every combination.
    EXPECT_EQ(sent(), b);
}

// The part after the dot counts as a whole number, not as a decimal fraction. "0.5" is therefore
// minor version 5, below 49, and lacks the newer rows, while "0.50" is minor version 50 and has
// them.
INSTANTIATE_TEST_SUITE_P(
    Table, Hz8ParamsVisibility,
    ::testing::Values(Visibility{Permissions::USER, true, "0.49", true, false, true, false},
                      Visibility{Permissions::USER, false, "0.5", false, false, false, false},
                      Visibility{Permissions::USER, true, "0.50", false, false, true, true},
                      Visibility{Permissions::USER, false, "1.0", true, false, false, true},
                      Visibility{Permissions::MASTER, false, "0.49", true, true, false, false},
                      Visibility{Permissions::MASTER, true, "0.5", true, true, true, false},
                      Visibility{Permissions::MASTER, true, "0.50", false, true, true, true},
                      Visibility{Permissions::UBERGURU, false, "1.0", false, true, false, true}));

TEST_F(Hz8Params, TitleFileNameAndItems)
{
    QString title, offered;
    QStringList units, zones;
    ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        title = d->name();
        auto *combo = qobject_cast<QComboBox *>(editorOf(d, "Dose rate alarm unit"));
        for (int i = 0; i < combo->count(); ++i) units << combo->itemText(i);
        auto *tz = qobject_cast<QComboBox *>(editorOf(d, "Timezone"));
        zones << tz->itemText(0) << tz->itemText(12) << tz->itemText(24);
        // A second driver inside the first one's handler, to answer the file dialog that Save
        // opens. The empty name means no file was chosen, yet the suggested name is still recorded
        // in `offered`.
        ModalDriver save;
        save.files = {QString()};
        pressButton(d, "Save");
        offered = save.offered.value(0);
    }));
    EXPECT_EQ(title, "HZ-8 params");
    EXPECT_EQ(offered, "hz-8_00012_params.txt");
    // value() gives an empty string for an index past the end, so a list that is too short fails
    // the comparison instead of reading out of range.
    EXPECT_EQ(units.value(1), QString(kMicro) + "Gy/hr");
    EXPECT_EQ(units.value(8), "R/hr");
    EXPECT_EQ(units.value(10), QString(kMicro) + "rem/hr");
    // The offset is the index minus 12: item 0 is -12, item 12 is plain UTC and item 24 is 12.
    EXPECT_EQ(zones, (QStringList{"UTC -12", "UTC", "UTC 12"}));
}

TEST_F(Hz8Params, UnreadableVersionOrRecordShowsNoDialog)
{
    // Text without a number, a zero and an empty answer all count as an unreadable version and
    // stop the page before it opens.
    for (const char *version : {"abc", "0", ""}) {
        setFirmware(version);
        log->clear();
        EXPECT_FALSE(run(Permissions::MASTER)) << version;
        EXPECT_FALSE(dialogOpened);
        EXPECT_EQ(devices(), QStringList{"Could not get fw version!"});
    }
    // A readable version again, so that the run gets past the version check and fails at the
    // record, command 8201.
    setFirmware("0.49");
    hz8->sim.addFault({orvsim::FaultKind::Refuse, 1, 8201});
    log->clear();
    EXPECT_FALSE(run(Permissions::MASTER));
    EXPECT_FALSE(dialogOpened);
    EXPECT_EQ(devices(), QStringList{"Params read error!"});
    EXPECT_EQ(hz8->count(8202), 0);
}

TEST_F(Hz8Params, MethodNamesNotReadShowsTheBoxAndNoDialog)
{
    // Unlike the version and the record above, a failure to read the method names is told to the
    // user in a box.
    hz8->sim.addFault({orvsim::FaultKind::Status, 1, 8345, 3});
    EXPECT_FALSE(run(Permissions::USER));
    EXPECT_FALSE(dialogOpened);
    EXPECT_EQ(boxes, QStringList{"Could not read from unit!"});
    EXPECT_EQ(hz8->count(8202), 0);
}

TEST_F(Hz8Params, MethodsSkipEmptySlotsAndWriteTheirNumber)
{
    QStringList items;
    ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
        auto *combo = qobject_cast<QComboBox *>(editorOf(d, "Measurement method"));
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        EXPECT_EQ(combo->currentText(), "K-40");  // method 1
        // Index 2 in the list is "Ra-226", which lives in slot 3. The test expects 3 to be
        // written; writing the list index would select the empty slot.
        combo->setCurrentIndex(2);
    }));
    EXPECT_EQ(items, (QStringList{"None", "K-40", "Ra-226"}));
    Bytes expected = record;
    putU32(expected, kActiveMethod, 3);
    EXPECT_EQ(sent(), expected);
}

// ---- Scaled rows -------------------------------------------------------------------

struct Scaling {
    const char *name;
    float threshold;
    uint32_t unit;
    const char *shows;
    // Negative means the row is left alone. Zero cannot serve for that, because it is a valid unit
    // index and a valid threshold.
    int editThreshold;  // -1: untouched
    int editUnit;       // -1: untouched
    float written;
};

class Hz8ParamsDoseScaling : public Hz8Params, public ::testing::WithParamInterface<Scaling> {};

TEST_P(Hz8ParamsDoseScaling, ThresholdInItsUnit)
{
    const Scaling &c = GetParam();
    Bytes b = record;
    putF32(b, kDoseThreshold, c.threshold);
    putU32(b, kDoseAlarmUnit, c.unit);
    setRecord(b);
    ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
        EXPECT_EQ(shown(d, "Dose threshold"), shownNumber(d, "Dose threshold", c.shows));
        if (c.editThreshold >= 0) set(d, "Dose threshold", c.editThreshold);
        if (c.editUnit >= 0) set(d, "Dose alarm unit", c.editUnit);
    }));
    // The unit field changes just where the case edits it. The threshold is set in every case, and
    // for untouched ones `written` equals the value read.
    Bytes expected = b;
    putF32(expected, kDoseThreshold, c.written);
    if (c.editUnit >= 0) putU32(expected, kDoseAlarmUnit, uint32_t(c.editUnit));
    EXPECT_EQ(sent(), expected) << c.name;
}

// Stored values are in the base unit and the editor shows them divided by the unit's factor. With
// unit 1 the factor is 1000, so typing 3 writes 3000. Changing unit 1 to 2 keeps the displayed 1,
// which now means 1,000,000. Unit 3 has factor 1, so 7 stays 7. Test names use the index because
// GoogleTest does not accept spaces or punctuation in them.
INSTANTIATE_TEST_SUITE_P(
    Table, Hz8ParamsDoseScaling,
    ::testing::Values(Scaling{"1000 with unit 1", 1000, 1, "1", -1, -1, 1000},
                      Scaling{"5,000,000 with unit 5", 5e6f, 5, "5", -1, -1, 5e6f},
                      Scaling{"500 with unit 4", 500, 4, "99", -1, -1, 500},
                      Scaling{"edited value", 1000, 1, "1", 3, -1, 3000},
                      Scaling{"edited unit", 1000, 1, "1", -1, 2, 1e6f},
                      Scaling{"base unit", 40, 3, "40", 7, -1, 7}),
    [](const ::testing::TestParamInfo<Scaling> &i) { return "Case" + std::to_string(i.index); });

TEST_F(Hz8Params, EtalonShownInItsUnitAndWrittenInTheChosenOne)
{
    Bytes b = record;
    putF32(b, kNominal, 2500);
    putU16(b, kNominalUnits, 1);
    setRecord(b);
    ASSERT_TRUE(run(Permissions::USER, [](ParamsDialog *d) {
        EXPECT_EQ(shown(d, "Etalon value"), shownNumber(d, "Etalon value", "2.50"));
        EXPECT_EQ(shown(d, "Etalon units"), QString(kMicro) + "Sv/hr");
    }));
    // Opening and accepting leaves 2500 as it was, although the editor showed 2.50.
    EXPECT_EQ(sent(), b);
    ASSERT_TRUE(run(Permissions::USER, [](ParamsDialog *d) {
        set(d, "Etalon units", 5);  // mSv/hr
        set(d, "Etalon value", 0.25);
    }));
    Bytes expected = b;
    // 0.25 mSv/hr is 250 microsieverts, or 250,000 in the stored base unit.
    putF32(expected, kNominal, 250000);
    // The stored units word is 1 for both the microsievert and the millisievert choice, so the
    // scale is carried by the value alone.
    putU16(expected, kNominalUnits, 1);
    EXPECT_EQ(sent(), expected);
}

// ---- Couplings, applied only when one of their rows was edited ----------------------

struct Edit {
    const char *name;
    const char *label;
    QVariant value;
    // Changes a copy of the record as it was read. It has to list the coupled fields too, since
    // the result is compared byte for byte.
    std::function<void(Bytes &)> expect;  // on the record read
};

class Hz8ParamsEdit : public Hz8Params, public ::testing::WithParamInterface<Edit> {};

TEST_P(Hz8ParamsEdit, WritesItsFieldAndItsCouplings)
{
    const Edit &c = GetParam();
    // MASTER mode, and one edit per run, so a difference in the record can be traced to that row
    // and its couplings.
    ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) { set(d, c.label, c.value); }));
    Bytes expected = record;
    c.expect(expected);
    EXPECT_EQ(sent(), expected) << c.name;
}

// Most cases carry a conversion. An interval of 250 becomes 120, the buffer length; 2 days become
// 172,800 seconds; item 6 of the cloud times is 3,600,000 milliseconds, one hour. The SBAS row is
// element 9 of an array of four-byte floats, hence offset 36. The floats 1.25 and 7.5 are exact in
// binary, so comparing their bytes is sound.
INSTANTIATE_TEST_SUITE_P(
    Table, Hz8ParamsEdit,
    ::testing::Values(
        Edit{"external GPS sets both words", "GPS mode", 2,
             [](Bytes &b) {
                 putU32(b, kExternalGps, 1);
                 // Sixteen bits only, because the next two bytes belong to another field.
                 putU16(b, kInternalGps, 0);
             }},
        Edit{"GPS off", "GPS mode", 0, [](Bytes &b) { putU16(b, kInternalGps, 0); }},
        Edit{"interval limited to the buffer", "Onfly interval", 250, [](Bytes &b) { putU32(b, kOnflyInterval, 120); }},
        Edit{"accuracy alarm turns on the lost-fix sound", "Enable accuracy alarm", 1,
             [](Bytes &b) {
                 // Turning the alarm on also writes the sound setting, although that row was not
                 // edited.
                 putU32(b, kGpsEnableAccu, 1);
                 putU32(b, kGpsNoFixSnd, 1);
             }},
        Edit{"days", "Calib. date check interval [days]", 2, [](Bytes &b) { putU32(b, kCalibPeriod, 2 * 86400); }},
        Edit{"listed cloud time", "Cloud update time", 6, [](Bytes &b) { putU32(b, kCloudUpdateTime, 3600000); }},
        Edit{"text", "Cloud server address", QString::fromUtf8("h\u00f6st.example"),
             [](Bytes &b) { orvsim::putText(b, kCloudAddress, 64, "h\xc3\xb6st.example"); }},
        Edit{"float", "Gain", 1.25, [](Bytes &b) { putF32(b, kGammaGain, 1.25f); }},
        Edit{"array element", "Precision for SBAS(9) [m]", 7.5, [](Bytes &b) { putF32(b, kGpsAcciFix + 36, 7.5f); }},
        Edit{"stabilisation timing", "Stab expire", 42, [](Bytes &b) { putU32(b, kStabExpire, 42); }}),
    [](const ::testing::TestParamInfo<Edit> &i) { return "Case" + std::to_string(i.index); });

TEST_F(Hz8Params, ModelAndIdentificationChangeTheirOwnBits)
{
    Bytes b = record;
    putU32(b, kModel, 0xABCD0102);
    setRecord(b);
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) { set(d, "Model", 0); }));
    // Choosing model 0 clears the low byte from 02 to 00; bit 0x100 and the upper half stay.
    EXPECT_EQ(getU32(sent(), kModel), 0xABCD0100u);
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) {
        set(d, "Identify modul", 0);
        set(d, "NVI logo", 1);
    }));
    // The simulator kept the first write, so this run starts from 0xABCD0100. Clearing the
    // identification bit leaves 0xABCD0000; a start from the original record would have left 02 in
    // the low byte.
    EXPECT_EQ(getU32(sent(), kModel), 0xABCD0000u);
    EXPECT_EQ(getU32(sent(), kBranding), 1u);
}

TEST_F(Hz8Params, UserLibraryChoiceWrittenInMasterModeOnly)
{
    // The numbers 5 and 9 differ from the list positions 1 and 2, so the checks can tell a
    // library's number from its index.
    hz8->edit([](orvsim::HandheldState &h) {
        orvsim::addUserLibrary(h, "One", Bytes(100, 1), 5);
        orvsim::addUserLibrary(h, "Two", Bytes(100, 1), 9);
    });
    Bytes b = record;
    putU32(b, kUseNuclib, 9);
    setRecord(b);
    ASSERT_TRUE(run(Permissions::USER, [](ParamsDialog *d) {
        EXPECT_EQ(shown(d, "User nuclide library"), "Two");
        set(d, "User nuclide library", 1);
    }));
    // In USER mode the row is shown and can be changed, but the choice is dropped and the 9 stays.
    EXPECT_EQ(sent(), b);
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) { set(d, "User nuclide library", 1); }));
    EXPECT_EQ(getU32(sent(), kUseNuclib), 5u);
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) { set(d, "User nuclide library", 0); }));
    // Item 0 stands for no library and writes 0.
    EXPECT_EQ(getU32(sent(), kUseNuclib), 0u);
}

TEST_F(Hz8Params, PasswordNeverShownAnEntryReplacesIt)
{
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) {
        auto *edit = qobject_cast<QLineEdit *>(editorOf(d, "Database password"));
        ASSERT_NE(edit, nullptr);
        // The empty field means "keep the stored password", so the dialog does not reveal that one
        // exists.
        EXPECT_EQ(edit->text(), "");
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        edit->setText("n3w");
    }));
    EXPECT_EQ(orvsim::getText(sent(), kDbPassword, 16), "n3w");
    // Neither the stored password nor the new one may reach the log, whatever category a line has.
    EXPECT_THAT(log->all().toStdString(), ::testing::Not(HasSubstr("s3cret")));
    EXPECT_THAT(log->all().toStdString(), ::testing::Not(HasSubstr("n3w")));
}

// ---- Network -----------------------------------------------------------------------

struct NetCase {
    const char *name;
    // What the instrument reports when the page opens; `edit` then starts from these values.
    orvsim::P12Network read;
    bool cloud;
    std::function<void(ParamsDialog *)> edit;
    int ipv4;  // setIpv4 requests expected
    // The order is service, method, address, netmask, gateway. It is compared only if a request is
    // expected, so the other cases leave it empty.
    orvsim::P12Ipv4Request ipv4Sent;
    int nameservers;
    const char *nameserverSent;
    // Dereferenced by the test, so it must be a string and not null; an empty one skips the log
    // check.
    const char *logged;  // a DEVICES line, or ""
};

class Hz8ParamsNetwork : public Hz8Params, public ::testing::WithParamInterface<NetCase> {};

TEST_P(Hz8ParamsNetwork, Commands)
{
    const NetCase &c = GetParam();
    hz8->edit([&](orvsim::HandheldState &h) { h.records[8423] = orvsim::p12EthernetList(c.read); });
    Bytes b = record;
    putU32(b, kCloudMode, c.cloud ? 1 : 0);
    setRecord(b);
    ASSERT_TRUE(run(Permissions::USER, c.edit));
    // An ASSERT, so the test stops before last() if the expected request was not sent.
    ASSERT_EQ(hz8->count(8435), c.ipv4) << c.name;
    if (c.ipv4) {
        const auto r = orvsim::p12Ipv4Of(hz8->last(8435));
        EXPECT_EQ(r.service, c.ipv4Sent.service);
        EXPECT_EQ(r.method, c.ipv4Sent.method);
        EXPECT_EQ(r.address, c.ipv4Sent.address);
        EXPECT_EQ(r.netmask, c.ipv4Sent.netmask);
        EXPECT_EQ(r.gateway, c.ipv4Sent.gateway);
    }
    ASSERT_EQ(hz8->count(8437), c.nameservers) << c.name;
    if (c.nameservers) {
        const auto r = orvsim::p12NameServerOf(hz8->last(8437));
        EXPECT_EQ(r.nameserver, c.nameserverSent);
        EXPECT_EQ(r.service, "Wired");
    }
    if (*c.logged) EXPECT_THAT(devices().join("|").toStdString(), HasSubstr(c.logged));
    // The record is written once in every case, including those where the address is refused or
    // the network commands are held back.
    EXPECT_EQ(hz8->count(8202), 1);
}

// The same values as in SetUp, named here so that the cases can refer to them.
const orvsim::P12Network kManual{"manual", "10.0.0.2", "255.0.0.0", "10.0.0.1", "10.0.0.53"};
// No addresses at all, so switching to Manual without typing any leaves an invalid address, which
// the "bad address" case relies on.
const orvsim::P12Network kDhcp{"dhcp", "", "", "", ""};

INSTANTIATE_TEST_SUITE_P(
    Table, Hz8ParamsNetwork,
    ::testing::Values(
        NetCase{"DHCP kept", kDhcp, true, [](ParamsDialog *d) { EXPECT_EQ(shown(d, "Method"), "DHCP"); }, 0, {}, 0,
                "", ""},
        NetCase{"Manual kept", kManual, true, [](ParamsDialog *d) { EXPECT_EQ(shown(d, "Method"), "Manual"); }, 0,
                {}, 0, "", ""},
        NetCase{"Manual to DHCP", kManual, true, [](ParamsDialog *d) { set(d, "Method", 0); }, 1,
                {"Wired", "dhcp", "", "", ""}, 0, "", ""},
        NetCase{"DHCP to Manual", kDhcp, true,
                [](ParamsDialog *d) {
                    set(d, "Method", 1);
                    set(d, "Ip address", "192.168.7.20");
                    set(d, "Netmask", "255.255.255.0");
                },
                1, {"Wired", "manual", "192.168.7.20", "255.255.255.0", ""}, 0, "", ""},
        NetCase{"new address", kManual, true, [](ParamsDialog *d) { set(d, "Ip address", "10.0.0.77"); }, 1,
                {"Wired", "manual", "10.0.0.77", "255.0.0.0", "10.0.0.1"}, 0, "", ""},
        NetCase{"new name server", kManual, true, [](ParamsDialog *d) { set(d, "Nameserver", "10.0.0.9"); }, 0, {},
                1, "10.0.0.9", ""},
        NetCase{"cloud off", kManual, false,
                [](ParamsDialog *d) {
                    set(d, "Method", 0);
                    set(d, "Nameserver", "10.0.0.9");
                },
                0, {}, 0, "", ""},
        NetCase{"bad address refused", kDhcp, true, [](ParamsDialog *d) { set(d, "Method", 1); }, 0, {}, 0, "",
                "Invalid IPv4 address or netmask"},
        NetCase{"address out of range refused", kManual, true,
                [](ParamsDialog *d) { set(d, "Ip address", "300.1.1.1"); }, 0, {}, 0, "",
                "Invalid IPv4 address or netmask"}),
    [](const ::testing::TestParamInfo<NetCase> &i) { return "Case" + std::to_string(i.index); });

// ---- Serial number and clock -------------------------------------------------------

TEST_F(Hz8Params, SerialNumberTable)
{
    // Four characters: told, nothing sent but the parameters.
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) { set(d, "Serial number", "ABCD"); }));
    EXPECT_EQ(hz8->count(8104), 0);
    // The rejected serial number does not hold back the parameters.
    EXPECT_EQ(hz8->count(8202), 1);
    EXPECT_TRUE(devices().contains("Invalid Master serial number!"));

    // Five new ones: "C", "00" and the five.
    orvsim::useWrittenSerial(hz8->sim);
    log->clear();
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) {
        // The row shows the last five characters of the serial number, and the same five are what
        // the user replaces.
        EXPECT_EQ(shown(d, "Serial number"), "00012");
        set(d, "Serial number", "98765");
    }));
    ASSERT_EQ(hz8->count(8104), 1);
    const Bytes serial = hz8->last(8104).payload;
    // Eight characters without a terminator: "C", "00" and "98765".
    EXPECT_EQ(std::string(serial.begin(), serial.end()), "C0098765");
    EXPECT_TRUE(devices().contains("Master serial number set: OK"));

    // USER mode never sends it.
    ASSERT_TRUE(run(Permissions::USER));
    // The count runs over the whole test, so 1 is still the write from the MASTER run.
    EXPECT_EQ(hz8->count(8104), 1);
}

TEST_F(Hz8Params, SerialNotOfTheFamilyIsNotWritten)
{
    // Eight characters, but starting with "X" instead of "C". The five digits entered below are
    // well formed, so the refusal can come only from the serial number that was read.
    hz8->sim.setHandler(8007, [](orvsim::Instrument &, const orvsim::Request &) {
        return orvsim::Reply::ok(Bytes{'X', '1', '2', '3', '4', '5', '6', '7'});
    });
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) { set(d, "Serial number", "98765"); }));
    EXPECT_EQ(hz8->count(8104), 0);
    EXPECT_TRUE(devices().contains("Invalid Master serial number!"));
}

TEST_F(Hz8Params, SetCurrentTimeSetsTheClock)
{
    ASSERT_TRUE(run(Permissions::USER, [](ParamsDialog *d) { set(d, "Set current time", 1); }));
    ASSERT_EQ(hz8->count(8003), 1);
    const QDate today = QDate::currentDate();
    // Checks just the first 32-bit word, the year, so the time that passes between the write and
    // this line does not matter.
    EXPECT_EQ(int(getU32(hz8->last(8003).payload, 0)), today.year());
    EXPECT_TRUE(devices().contains("Set time: OK"));
}

TEST_F(Hz8Params, RefusedWritesAreLoggedAndToldInOneBox)
{
    // Faults are then set for all three writes, one refused or unanswered reply each. A failure
    // must not stop the remaining steps: each has its own log line, and the single box names all
    // three.
    orvsim::useWrittenSerial(hz8->sim);
    hz8->sim.addFault({orvsim::FaultKind::Refuse, 1, 8202});
    hz8->sim.addFault({orvsim::FaultKind::Silence, 1, 8003});
    hz8->sim.addFault({orvsim::FaultKind::Refuse, 1, 8104});
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) {
        set(d, "Set current time", 1);
        set(d, "Serial number", "55555");
    }));
    EXPECT_TRUE(devices().contains("Parameters set: FAILED"));
    EXPECT_TRUE(devices().contains("Set time: FAILED"));
    EXPECT_TRUE(devices().contains("Master serial number set: FAILED"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].toStdString(), HasSubstr("the master serial number"));
    EXPECT_THAT(boxes[0].toStdString(), HasSubstr("the parameters"));
    EXPECT_THAT(boxes[0].toStdString(), HasSubstr("the time"));
}

// ---- Parameter files ---------------------------------------------------------------

// Every saved row's editor value by label path.
QMap<QString, QString> savedRows(ParamsDialog *d)
{
    QMap<QString, QString> out;
    // A std::function and not `auto`, because the lambda calls itself and a lambda cannot name its
    // own variable while its type is being deduced.
    std::function<void(QTreeWidgetItem *, const QString &)> walk = [&](QTreeWidgetItem *at, const QString &prefix) {
        for (int i = 0; i < at->childCount(); ++i) {
            QTreeWidgetItem *c = at->child(i);
            const QString path = prefix + c->text(0);
            // The key sits in the user data of column 0. Rows without one, such as headings, give
            // a null string here.
            const QString key = c->data(0, Qt::UserRole).toString();
            QWidget *e = d->tree()->itemWidget(c, 1);
            // These rows are left out because a file does not carry them: they would keep the
            // second instrument's values after loading and spoil the comparison.
            const bool never = key.isNull() || key == "serial_no" || key == "model" || key.endsWith("set_current_time");
            if (e && !never && !c->isHidden()) out[path] = ParamsTree::itemToVariant(e).toString();
            // Descends even below rows that were skipped, since a heading has no editor of its own
            // but its children do.
            walk(c, path + "/");
        }
    };
    walk(d->tree()->invisibleRootItem(), QString());
    return out;
}

TEST_F(Hz8Params, SaveThenLoadRestoresEverySavedRowWithoutThePassword)
{
    testsupport::TempDir dir;
    const QString file = QString::fromStdString(dir.file("hz8.txt"));
    QMap<QString, QString> before, after;
    // Cancelled on purpose: Save writes the file from the editors without OK, and the instrument
    // keeps its record.
    EXPECT_FALSE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        set(d, "Database password", "typed-secret");
        // Taken after the password was typed, so it holds that text, which the file must not
        // contain.
        before = savedRows(d);
        ModalDriver save;
        save.files = {file};
        pressButton(d, "Save");
    }, false));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string saved = f.readAll().toStdString();
    EXPECT_THAT(saved, ::testing::Not(HasSubstr("typed-secret")));
    EXPECT_THAT(saved, ::testing::Not(HasSubstr("s3cret")));
    EXPECT_THAT(saved, HasSubstr("Params.gamma_hv = 1085.5"));
    EXPECT_THAT(saved, HasSubstr("Params.cosmic_spect_en = 1"));

    // Another instrument's record, every saved field different.
    Bytes other = paramsRecord(99);
    // Values that differ from the first record, so a row that Load missed shows up in the checks
    // below. The identify time, for instance, is 900 here and must return to 60.
    putU16(other, kIdentTime, 900);
    putU32(other, kTimezone, 2);
    putF32(other, kGammaHv, 1000);
    putU32(other, kCosmic, 0);
    putU32(other, kShowSurveyGps, 0);
    putU32(other, kCloudUpdateTime, 3600000);
    orvsim::putText(other, kCloudAddress, 64, "other.example");
    putF32(other, kGpsAcciFix + 4 * 9, 50);
    setRecord(other);
    ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
        ModalDriver load;
        load.files = {file};
        pressButton(d, "Load");
        // Read after Load and before OK, so it shows that the file reached the editors. The checks
        // on `written` then show that OK sent them on.
        after = savedRows(d);
        EXPECT_TRUE(load.boxes.isEmpty()) << load.texts().join("\n").toStdString();
    }));
    // Removed from both sides: `before` holds the typed text, while after loading the field is
    // empty.
    before.remove("First Response/Database password");
    after.remove("First Response/Database password");
    EXPECT_EQ(after, before);
    const Bytes written = sent();
    EXPECT_EQ(u16At(written, kIdentTime), 60);
    EXPECT_EQ(getU32(written, kTimezone), 13u);
    EXPECT_EQ(f32At(written, kGammaHv), 1085.5f);
    EXPECT_EQ(getU32(written, kCosmic), 1u);
    EXPECT_EQ(getU32(written, kShowSurveyGps), 1u);
    EXPECT_EQ(getU32(written, kCloudUpdateTime), 300000u);
    EXPECT_EQ(orvsim::getText(written, kCloudAddress, 64), "cloud.example.org");
    // The file has no password and the field was left empty, so the second instrument keeps its
    // own.
    EXPECT_EQ(orvsim::getText(written, kDbPassword, 16), orvsim::getText(other, kDbPassword, 16));
}

} // namespace
