// The VN-20A parameter page against a simulated VN-20A: what an untouched OK
// writes back, the rows an edit writes, the etalon value and unit, the Master
// serial number, the clock, and what it shows in each user mode.
#include "instruments/vn20a/vn20a_params.h"

#include "deviceui/params_dialog.h"
#include "deviceui/params_tree.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/vn20a_fixture.h"
#include "tests/sim/sim_hz8.h"
#include "tests/support/shown_number.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using orvsim::Bytes;
using orvsim::Vn20aSetup;
using testsupport::ModalDriver;
namespace off = orvsim::vn20a;

// The micro sign U+00B5, not the Greek letter mu U+03BC. The two look alike but compare as
// different, so the expected unit texts must use this one.
const QChar kMicro(0x00B5);

uint16_t u16At(const Bytes &b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
float f32At(const Bytes &b, size_t at)
{
    float f;
    std::memcpy(&f, b.data() + at, 4);
    return f;
}
void putF32(Bytes &b, size_t at, float v) { std::memcpy(b.data() + at, &v, 4); }

// Finds a row by the text in column 0 and returns the editor in column 1. Rows without an editor,
// such as headings, are passed over, and with equal labels the first row that has an editor wins.
// Null if there is none.
QWidget *editorOf(ParamsDialog *d, const QString &label)
{
    for (QTreeWidgetItemIterator it(d->tree()); *it; ++it)
        if ((*it)->text(0) == label && d->tree()->itemWidget(*it, 1)) return d->tree()->itemWidget(*it, 1);
    return nullptr;
}

void set(ParamsDialog *d, const QString &label, const QVariant &v)
{
    QWidget *e = editorOf(d, label);
    // ASSERT leaves only this helper; the calling test goes on and ends as failed.
    ASSERT_NE(e, nullptr) << label.toStdString();
    ParamsTree::setItemData(e, v);
}

// Gives the text a user would read, not the value behind it, because clamping and rounding are
// visible only there. A missing row gives "<missing>": qobject_cast passes null through, so both
// casts fail and the last line handles it.
QString shown(ParamsDialog *d, const QString &label)
{
    QWidget *e = editorOf(d, label);
    if (auto *c = qobject_cast<QComboBox *>(e)) return c->currentText();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(e)) return s->text();
    return e ? ParamsTree::itemToVariant(e).toString() : QStringLiteral("<missing>");
}

// What shown() gives for `number`, written in C: a spin box writes it in its own
// locale.
QString shownNumber(ParamsDialog *d, const QString &label, const QString &number)
{
    QWidget *e = editorOf(d, label);
    return qobject_cast<QAbstractSpinBox *>(e) ? testsupport::localNumber(e, number) : number;
}

// Hidden rows are left out, so the list shows what a user mode really offers.
QStringList labels(ParamsDialog *d)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(d->tree()); *it; ++it)
        if (!(*it)->isHidden()) out << (*it)->text(0);
    return out;
}

class Vn20aParams : public vn20atest::Vn20aTest {
protected:
    // Builds the expected record from the same setup that the simulator is installed with, so
    // `record` holds the bytes the page will read. A pattern of zero is replaced by 23 before
    // either of them sees it.
    bool start(const Vn20aSetup &s = Vn20aSetup(), const std::string &serial = "E0012345")
    {
        setup = s;
        if (!setup.pattern) setup.pattern = 23;
        record = orvsim::vn20aParams(setup);
        return open([&](orvsim::Instrument &in) { orvsim::installVn20a(in, setup); }, serial);
    }
    // Changes the expected record and the simulator's copy together; if only one were changed,
    // every later comparison with `record` would mislead.
    void setRecord(const Bytes &b)
    {
        record = b;
        handheld([&](orvsim::HandheldState &h) { h.records[8201] = b; });
    }
    // Runs the page in `mode`; `edit` sees the dialog before it is accepted (or
    // cancelled).
    bool run(Permissions::Mode mode, const std::function<void(ParamsDialog *)> &edit = {}, bool accept = true)
    {
        VN20AParams page(tab->p3Protocol(), tab->p14Protocol(), Permissions(mode));
        ModalDriver driver;
        // Cleared before each run and set only inside the handler, so it stays false when the page
        // gives up before it shows a dialog.
        opened = false;
        driver.handlers = {[&](QDialog *d) {
            auto *pd = qobject_cast<ParamsDialog *>(d);
            ASSERT_NE(pd, nullptr);
            opened = true;
            rows = labels(pd);
            // The labels and buttons are copied while the dialog is alive, since the tests look at
            // them after run() has returned.
            buttons.clear();
            for (QAbstractButton *b : pd->findChild<QDialogButtonBox *>()->buttons()) buttons << b->text();
            if (edit) edit(pd);
            auto *bb = pd->findChild<QDialogButtonBox *>();
            QTest::mouseClick(bb->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
        }};
        // Marked just before the page is shown, so sent() and codes() cover this run and not the
        // traffic of the opening or of an earlier run.
        from = mark();
        const bool result = page.show("VN-20A");
        boxes = driver.texts();
        return result;
    }
    Bytes sent() const { return last(8202, from); }
    // Keeps the three codes that write, in the order they were sent: 8104 for the serial number,
    // 8202 for the parameters and 8003 for the time. Reads are dropped, so an empty result means
    // that nothing was changed.
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (int c : codesSince(from))
            if (c == 8104 || c == 8202 || c == 8003) out.push_back(c);
        return out;
    }

    Vn20aSetup setup;
    Bytes record;
    size_t from = 0;
    bool opened = false;
    QStringList rows, buttons, boxes;
};

TEST_F(Vn20aParams, AnUntouchedOkWritesBackTheBytesReadInEveryMode)
{
    // Nearly every value here lies outside what its editor can show, or has more digits. The
    // editors then show a substitute, 5000 for 7000 or "None" for method 9, and an untouched OK
    // must write the stored value and not the substitute.
    Vn20aSetup s;
    s.etalon = 1234; // shown as 1.23
    s.etalon_family = 0;
    s.light1 = 7000; // above the spin box
    s.light2 = 123456;
    s.volume = 250;      // above 100
    s.timezone = 40;     // beyond the list
    s.active_method = 9; // beyond the names
    s.contrast = 5;
    s.calib = 0.123456f; // more decimals than shown
    ASSERT_TRUE(start(s));
    for (Permissions::Mode mode : {Permissions::USER, Permissions::MASTER}) {
        SCOPED_TRACE(int(mode));
        ASSERT_TRUE(run(mode, [](ParamsDialog *d) {
            EXPECT_EQ(shown(d, "NaI etalon value"), shownNumber(d, "NaI etalon value", "1.23"));
            EXPECT_EQ(shown(d, "NaI etalon units"), QString(kMicro) + "Gy/hr");
            EXPECT_EQ(shown(d, "Light sensor threshold1"), shownNumber(d, "Light sensor threshold1", "5000"));
            EXPECT_EQ(shown(d, "Audio volume"), shownNumber(d, "Audio volume", "100"));
            EXPECT_EQ(shown(d, "Timezone"), "UTC -12");
            EXPECT_EQ(shown(d, "Measurement method"), "None");
        }));
        // Because the first mode wrote back identical bytes, the second mode starts from the same
        // record.
        EXPECT_EQ(sent(), record);
        EXPECT_EQ(codes(), std::vector<int>{8202}) << "no serial, no time";
        EXPECT_TRUE(devices().contains("Parameters set: OK"));
    }
}

TEST_F(Vn20aParams, RowsModesAndTheDialogItself)
{
    ASSERT_TRUE(start());
    // Cancelling makes show() return false, the same result as a failed read; `opened` tells the
    // two apart.
    ASSERT_TRUE(run(Permissions::USER, {}, false) == false);
    EXPECT_TRUE(opened);
    EXPECT_EQ(codes(), std::vector<int>{}) << "a cancelled page sends nothing";
    EXPECT_EQ(rows, (QStringList{"Set current time", "Timezone", "Connections", "USB mode", "GPS enable", "Measurement",
                                 "Measurement method", "Dose units", "Audio", "Audio volume", "Display", "Contrast",
                                 "Light sensor threshold1", "Light sensor threshold2", "Calibration", "Dose rate NaI",
                                 "NaI etalon value", "NaI etalon units", "NaI calib coefficient"}));
    EXPECT_EQ(buttons.filter("Save").size() + buttons.filter("Load").size(), 0);
    ASSERT_FALSE(run(Permissions::MASTER, {}, false));
    EXPECT_EQ(rows.mid(0, 2), (QStringList{"Master", "Serial number"}));
    EXPECT_EQ(buttons.filter("Save").size(), 1);
    EXPECT_EQ(buttons.filter("Load").size(), 1);

    // The method list: "None" and the names; an edit of each kind goes to its bytes.
    ASSERT_TRUE(run(Permissions::USER, [](ParamsDialog *d) {
        auto *methods = qobject_cast<QComboBox *>(editorOf(d, "Measurement method"));
        ASSERT_NE(methods, nullptr);
        // Six method names after "None", so the index in the box is the stored method number:
        // "Gravel" at index 3 is written as 3.
        EXPECT_EQ(methods->count(), 7);
        EXPECT_EQ(methods->itemText(0), "None");
        EXPECT_EQ(methods->itemText(3), "Gravel");
        set(d, "Measurement method", 3);
        set(d, "Timezone", 14);
        set(d, "GPS enable", false);
        set(d, "Audio volume", 35);
        set(d, "Dose units", 3);
        set(d, "Set current time", true);
    }));
    // Starts from the record that was read and changes only the edited fields, so the comparison
    // also proves that the rest of the record was left alone.
    Bytes expect = record;
    orvsim::putU32(expect, off::kActiveMethod, 3);
    orvsim::putU32(expect, off::kTimezone, 14);
    orvsim::putU16(expect, off::kGps, 0);
    orvsim::putU16(expect, off::kVolume, 35);
    orvsim::putU16(expect, off::kDoseUnits, 3);
    EXPECT_EQ(sent(), expect);
    // The parameters go first and the clock after them, and the clock is set only because its box
    // was ticked.
    EXPECT_EQ(codes(), (std::vector<int>{8202, 8003}));
    EXPECT_TRUE(devices().contains("Set time: OK"));
}

TEST_F(Vn20aParams, MethodNamesClampedAndTheirFailure)
{
    ASSERT_TRUE(start());
    handheld([](orvsim::HandheldState &h) {
        Bytes t = orvsim::hz8MethodNames({"A", "B"});
        // The count is taken from the instrument's reply and must not be believed as it stands:
        // 4000000000 is cut to 20 names, which with "None" makes the 21 entries expected below.
        orvsim::putU32(t, 0, 4000000000u); // far more than the table holds
        h.records[8345] = t;
    });
    ASSERT_FALSE(run(
        Permissions::USER,
        [](ParamsDialog *d) { EXPECT_EQ(qobject_cast<QComboBox *>(editorOf(d, "Measurement method"))->count(), 21); },
        false));
    // Either failed read keeps the dialog from opening. The lost method names are told in a
    // message box, the lost parameters are looked for in the device log.
    sim->addFault({orvsim::FaultKind::Status, 1, 8345, 4});
    EXPECT_FALSE(run(Permissions::USER));
    EXPECT_FALSE(opened);
    EXPECT_EQ(boxes, QStringList{"Could not read from unit!"});
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8201});
    EXPECT_FALSE(run(Permissions::USER));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(devices().contains("Params read error!"));
}

struct EtalonCase {
    const char *name;
    float stored;
    uint16_t family;
    const char *value; // shown
    const char *unit;  // shown ("%1": the micro sign)
    // Index in the unit box. In the cases here the units run in threes per family, each a thousand
    // times the one before: index 8 is family 2 with a factor of 1000000, so an entered 2 is
    // written as 2000000, while index 6 writes it as 2.
    int chooseUnit;    // -1: leave the unit
    // In the unit that is shown, not in the stored one: 1.24 in micro-units is written as 1240.
    double enter;      // < 0: leave the value
    float written;
    uint16_t writtenFamily;
};

// Together the rows separate showing from writing. An untouched 1234 is shown as 1.23 and stays
// 1234, and 2.0e9 is shown as 999.00 and stays 2.0e9. Changing only the unit keeps the shown
// number, so 3.00 goes from 3000 to 3000000.
const EtalonCase kEtalon[] = {
    {"2500000 Sv shown in mSv", 2500000, 1, "2.50", "mSv/hr", -1, -1, 2500000, 1},
    {"1234 Gy kept untouched", 1234, 0, "1.23", "%1Gy/hr", -1, -1, 1234, 0},
    {"1234 Gy edited", 1234, 0, "1.23", "%1Gy/hr", -1, 1.24, 1240, 0},
    {"R/hr and 2", 5, 0, "5.00", "nGy/hr", 8, 2, 2000000, 2},
    {"micro-roentgen and 2", 5, 0, "5.00", "nGy/hr", 6, 2, 2, 2},
    {"only the unit changed", 3000, 1, "3.00", "%1Sv/hr", 5, -1, 3000000, 1},
    {"above 999 millions", 2.0e9f, 3, "999.00", "mrem/hr", -1, -1, 2.0e9f, 3},
    {"rem's first entry as it is spelt", 12, 3, "12.00", "nrem", -1, -1, 12, 3},
};

TEST_F(Vn20aParams, EtalonValueAndUnitTable)
{
    ASSERT_TRUE(start());
    for (const EtalonCase &c : kEtalon) {
        SCOPED_TRACE(c.name);
        // A copy of the current record with just the etalon value and family replaced. setRecord()
        // makes it the new `record`, which does no harm because the next case overwrites the same
        // two fields.
        Bytes b = record;
        putF32(b, off::kEtalon, c.stored);
        orvsim::putU16(b, off::kEtalonFamily, c.family);
        setRecord(b);
        ASSERT_TRUE(run(Permissions::USER, [&](ParamsDialog *d) {
            EXPECT_EQ(shown(d, "NaI etalon value"), shownNumber(d, "NaI etalon value", c.value));
            EXPECT_EQ(shown(d, "NaI etalon units"), QString::fromLatin1(c.unit).replace("%1", kMicro));
            // The unit is chosen before the value, so the number entered afterwards is meant in
            // the new unit.
            if (c.chooseUnit >= 0) set(d, "NaI etalon units", c.chooseUnit);
            if (c.enter >= 0) set(d, "NaI etalon value", c.enter);
        }));
        const Bytes out = sent();
        // Checked first, because the reads and the memset below rely on the offsets being inside
        // the answer.
        ASSERT_EQ(out.size(), record.size());
        EXPECT_EQ(f32At(out, off::kEtalon), c.written);
        EXPECT_EQ(u16At(out, off::kEtalonFamily), c.writtenFamily);
        // Nothing else moved.
        Bytes rest = out, before = b;
        // Six bytes cover the four of the float and the two of the family behind it. With these
        // zeroed on both sides, a difference left over is a field the edit should not have
        // reached.
        std::memset(rest.data() + off::kEtalon, 0, 6);
        std::memset(before.data() + off::kEtalon, 0, 6);
        EXPECT_EQ(rest, before);
    }
}

struct SerialCase {
    const char *name;
    const char *serial;  // read at opening
    // Only the last five characters can be entered; the first three come from the serial read at
    // opening, so "E0012345" with "ABCDE" becomes "E00ABCDE".
    const char *entered; // null: left as shown
    const char *sent;    // null: no 8104
    const char *logged;
};

// The last two rows enter five good characters and are still turned down, because the serial read
// from the instrument is unfit as a base: one has a hyphen, the other has six characters instead
// of eight.
const SerialCase kSerial[] = {
    {"unchanged", "E0012345", nullptr, nullptr, ""},
    {"five new characters", "E0012345", "ABCDE", "E00ABCDE", "Master serial number set: OK"},
    {"fewer than five", "E0012345", "AB1", nullptr, "Invalid Master serial number!"},
    {"read serial not plain", "E0-12345", "ABCDE", nullptr, "Invalid Master serial number!"},
    {"read serial short", "E01234", "ABCDE", nullptr, "Invalid Master serial number!"},
};

TEST_F(Vn20aParams, MasterSerialNumberTable)
{
    for (const SerialCase &c : kSerial) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(start(Vn20aSetup(), c.serial));
        // The old capture is destroyed before the new one is created, and the new one starts
        // empty, so a message from opening the panel or from an earlier case cannot satisfy the
        // check.
        log.reset();
        log = std::make_unique<testsupport::LogCapture>();
        ASSERT_TRUE(run(Permissions::MASTER, [&](ParamsDialog *d) {
            if (c.entered) set(d, "Serial number", QString::fromLatin1(c.entered));
        }));
        const auto serials = requestsSince(from, 8104);
        if (!c.sent) {
            EXPECT_TRUE(serials.empty());
        } else {
            ASSERT_EQ(serials.size(), 1u);
            EXPECT_EQ(std::string(serials[0].payload.begin(), serials[0].payload.end()), c.sent);
        }
        if (*c.logged) {
            EXPECT_TRUE(devices().contains(c.logged)) << devices().join("|").toStdString();
        }
        // The parameters go whatever the serial number did, after it.
        const std::vector<int> sequence = codes();
        ASSERT_FALSE(sequence.empty());
        // A refused serial number does not hold back the parameters, and where both are sent 8202
        // comes last.
        EXPECT_EQ(sequence.back(), 8202);
        // The panel is taken down before the simulator it talks to, with pending events drained in
        // between. The next case then opens from nothing and reads its own serial number.
        panel.reset();
        paneltest::drain();
        sim.reset();
        log.reset();
    }
}

TEST_F(Vn20aParams, AcceptedPageRefreshesTheSummaryOnceASecondLater)
{
    ASSERT_TRUE(start());
    ModalDriver driver;
    driver.handlers = {[](QDialog *d) { d->reject(); }};
    size_t before = mark();
    click(command("Parameters"));
    // Longer than the one-second delay of a refresh, so one wrongly started by the cancelled page
    // would have arrived by now.
    QTest::qWait(1300);
    EXPECT_TRUE(requestsSince(before, 8203).empty()) << "a cancelled page refreshes nothing";
    driver.handlers = {[](QDialog *d) {
        QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }};
    before = mark();
    click(command("Parameters"));
    // Checked straight after the click: the refresh must be delayed, not sent from within it.
    EXPECT_TRUE(requestsSince(before, 8203).empty());
    EXPECT_TRUE(waitRequests(before, 8203, 1, 3000));
    // Waits a little beyond the first refresh, so that a second one following closely would be
    // counted.
    QTest::qWait(300);
    EXPECT_EQ(requestsSince(before, 8203).size(), 1u);
}

} // namespace
