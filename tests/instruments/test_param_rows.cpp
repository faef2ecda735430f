// The parameter row table: an untouched OK writes back the bytes read, an edited row
// writes its own field only, conditions leave sections and rows out, rows that show
// a value in another row's unit follow it, files carry what they should.

#include "instruments/common/params/rows.h"

#include "deviceui/params_tree.h"
#include "tests/support/shown_number.h"
#include "tests/support/temp_dir.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

using params::ParamRows;

namespace {

#pragma pack(push, 1)
// Checks a table of parameter rows by laying it over a packed binary record, changing editors and
// comparing the record's bytes with what they should be. seeded() fills the record, buildTable()
// declares rows that tie editors to fields through conversions, build() puts the editors into a
// dialog, and writeBack() stores the edited rows and returns their ids. The rows work on the
// record through a pointer, so it has to outlive them, and rows are declared before build() and
// edited after it. Comparing whole records catches a write that spills outside its field.
struct Rec {
    uint16_t count;         // 0
    int32_t offset;         // 2
    uint32_t word;          // 6: byte 6 a detector code, bit 8 an option
    float gain;             // 10
    uint32_t seconds;       // 14: shown in days
    char name[8];           // 18
    uint32_t zone;          // 26: UTC offset + 12
    uint32_t period;        // 30: one of the listed periods
    float nominal;          // 34: in base units, shown scaled with its unit
    uint16_t quantity;      // 38
    char password[8];       // 40
    uint32_t mask;          // 48
    uint8_t reserved[12];   // 52
    uint16_t hundredths;    // 64
    uint32_t big;           // 66
    uint16_t flags;         // 70: bit 0 and bit 1 are rows
};
#pragma pack(pop)
// Some tests address fields by raw offset, such as Field::bytes(56, 6) or a shift of 38, so a
// layout change has to fail here at compile time.
static_assert(sizeof(Rec) == 72, "test record");

using params::Field;
namespace conv = params::conv;

// The unit list is two groups of three with the same scale steps, so the remainder picks the
// factor: index 4 gives 4 % 3 = 1 and so 1000, index 5 gives 1e6.
double factorOf(int unitIndex) { return unitIndex % 3 == 1 ? 1000.0 : unitIndex % 3 == 2 ? 1e6 : 1.0; }

// Row ids as id() returned them. The edit cases name a row by pointer to member, so a row needs an
// entry here before a case can use it.
struct Ids {
    int count, offset, detector, option, gain, days, name, zone, period, nominal, units, password, mask, ratio,
        big, bit0, bit1, mac, note, hidden, readonlyRow, fileOnly;
};

// A page with every editor kind, field type and conversion.
Ids buildTable(ParamRows &rows, bool showBackup = false)
{
    // Rows appear in the order they are declared. section() opens a level and up() closes it, so a
    // missing up() would push the rows that follow one level too deep.
    Ids ids;
    const QStringList detectors{"NaI", "BGO", "CZT"};
    const QStringList units{"nGy/hr", "uGy/hr", "mGy/hr", "nSv/hr", "uSv/hr", "mSv/hr"};
    rows.section("Master", "Params", true);
    // Only the lowest byte of the word belongs to this row: 0xABCD0102 shows index 2, and storing
    // index 1 gives 0xABCD0101 with the upper three bytes kept.
    ids.detector = rows.combo("Detector", "detector", detectors).field(PARAM_FIELD(Rec, word).narrow(1)).id();
    // Shares the word with the detector row but owns bit 8 alone. DONT_SAVE stands in place of a
    // key and keeps the row out of saved files.
    ids.option = rows.check("Option", ParamsDialog::DONT_SAVE).field(PARAM_FIELD(Rec, word).bits(0x100)).id();
    rows.up();
    rows.section("General", "Params", true);
    ids.count = rows.spin("Count", "count", 1, 999).field(PARAM_FIELD(Rec, count)).id();
    ids.offset = rows.spin("Offset", "offset", -1000, 1000).field(PARAM_FIELD(Rec, offset)).id();
    ids.gain = rows.dspin("Gain", "gain", 0.5, 2.0, 2).field(PARAM_FIELD(Rec, gain)).id();
    // 100000 seconds are 1.157 days and show as 1, so storing an unedited row would lose 13600
    // seconds. An edit to 2 stores 172800.
    ids.days = rows.spin("Period [days]", "seconds", 0, 2000).field(PARAM_FIELD(Rec, seconds), conv::scaled(86400, true)).id();
    ids.name = rows.line("Name", "name").field(PARAM_FIELD(Rec, name)).id();
    // The shown index is the stored value minus 11: a stored 11 selects "-1" at index 0, and
    // choosing index 2 stores 13.
    ids.zone = rows.combo("Zone", "zone", {"-1", "0", "+1"}).field(PARAM_FIELD(Rec, zone), conv::offset(-11)).id();
    // The list gives the stored value for each index. The last argument is the index shown for a
    // value that is not listed, so a stored 123 shows as "1 minute".
    ids.period = rows.combo("Period", "period", {"Off", "1 minute", "5 minutes"})
                     .field(PARAM_FIELD(Rec, period), conv::choices({0, 60000, 300000}, 1))
                     .id();
    rows.section("Calibration", "", false);
    // Created before its field is attached, because the etalon's conversion below needs this row's
    // id.
    ids.units = rows.combo("Units", "quantity", units).id();
    params::Conversion nominal;
    // Picks the scale from the size of the stored number: 2500 shows as 2.5, 2500000 also as 2.5,
    // and 250 as it is.
    nominal.show = [](const QVariant &stored, const ParamRows &) -> QVariant {
        const double v = stored.toDouble();
        return v >= 1e6 ? v / 1e6 : v >= 1000 ? v / 1000 : v;
    };
    // The lambda keeps its own copy of the id, since it is called long after the local ids has
    // gone out of scope.
    const int unitsId = ids.units;
    // Reads the unit from the units row and not from the record, so a unit edited in the same
    // write already counts: 2.5 with index 5 stores 2500000.
    nominal.store = [unitsId](const QVariant &edited, const ParamRows &r) -> QVariant {
        return edited.toDouble() * factorOf(r.value(unitsId).toInt());
    };
    // follows() has this row rewritten when the units row is edited, even if nobody touched the
    // etalon itself.
    ids.nominal = rows.dspin("Etalon", "nominal", 0, 999, 2).field(PARAM_FIELD(Rec, nominal), nominal).follows(unitsId).id();
    params::Conversion quantity;
    // The unit index joins two fields: the stored quantity picks the group of three, the size of
    // nominal the place in it. Quantity 1 with nominal 2500 gives 1 * 3 + 1 = 4, "uSv/hr".
    quantity.show = [](const QVariant &stored, const ParamRows &r) -> QVariant {
        const double v = r.fieldValue(PARAM_FIELD(Rec, nominal)).toDouble();
        return int(stored.toLongLong() * 3 + (v >= 1e6 ? 2 : v >= 1000 ? 1 : 0));
    };
    // Integer division drops the scale step, so 3, 4 and 5 all store 1. The step itself lives on
    // in the size of nominal.
    quantity.store = [](const QVariant &edited, const ParamRows &) -> QVariant { return edited.toInt() / 3; };
    rows.row(ids.units).field(PARAM_FIELD(Rec, quantity), quantity);
    // Stored as a whole number of hundredths. The product needs rounding on the way back, as 0.29
    // * 100 falls just below 29 in floating point.
    ids.ratio = rows.dspin("Ratio", "hundredths", 0, 1000, 2).field(PARAM_FIELD(Rec, hundredths), conv::scaled(100)).id();
    rows.up();
    // The editor starts out empty although the field is filled, so the stored password is neither
    // displayed nor overwritten unless something is typed.
    ids.password = rows.line("Password", ParamsDialog::DONT_SAVE).field(PARAM_FIELD(Rec, password), conv::secret()).secret().id();
    ids.mask = rows.line("Mask", "mask", "HHHHHHHH").field(PARAM_FIELD(Rec, mask), conv::hex(8)).id();
    ids.big = rows.spin("Big", "big", 0, 99999).field(PARAM_FIELD(Rec, big)).id();
    ids.bit0 = rows.check("Bit 0", "bit0").field(PARAM_FIELD(Rec, flags).bits(1)).id();
    ids.bit1 = rows.check("Bit 1", "bit1").field(PARAM_FIELD(Rec, flags).bits(2)).id();
    // Covers reserved[4] to reserved[9], as reserved begins at offset 52. These are raw bytes, so
    // a zero among them does not end the value as it would in a text.
    ids.mac = rows.line("Address bytes", "mac", "HH:HH:HH:HH:HH:HH").field(Field::bytes(56, 6), conv::hexBytes(':')).id();
    rows.up();
    ids.note = rows.check("Set clock", "Params.set_clock").value(false).id();
    // The condition covers the section with its rows and the nested section. The two up() calls
    // below stay in place either way and must not close a level that was never opened.
    rows.section("Backup", "Params", false).when(showBackup);
    ids.hidden = rows.spin("Backup count", "backup", 0, 9).field(PARAM_FIELD(Rec, reserved[0])).id();
    rows.section("Deeper", "Params", false);
    rows.spin("Deeper count", "deeper", 0, 9).field(PARAM_FIELD(Rec, reserved[1]));
    rows.up();
    rows.up();
    ids.readonlyRow = rows.spin("Shown only", "shown", 0, 255).field(PARAM_FIELD(Rec, reserved[2])).readOnly().id();
    // Lies over the same bytes as the name row. writable(false) lets it be shown, edited and
    // loaded without its text ever reaching the record.
    ids.fileOnly = rows.line("Address", "address", "xxxx").field(PARAM_FIELD(Rec, name), conv::text(4)).writable(false).id();
    return ids;
}

Rec seeded()
{
    // The generator has a fixed seed, so two calls return identical records; the save and load
    // test relies on that for its second page.
    Rec r;
    std::mt19937 g(7);
    auto *b = reinterpret_cast<unsigned char *>(&r);
    // Filling each byte first leaves noise in the bytes that get no value below, so a stray write
    // to them shows up in a comparison.
    for (size_t i = 0; i < sizeof r; ++i) b[i] = static_cast<unsigned char>(g());
    r.count = 5000;                          // above its range
    r.offset = -7;
    r.word = 0xABCD0102;                     // detector 2, option set, high bits set
    r.gain = 1.23456f;                       // more decimals than shown
    r.seconds = 100000;                      // 1.157 days
    // Seven characters and the literal's closing zero make up the eight bytes. The "xy" behind the
    // inner zero is not displayed but has to survive an untouched write.
    std::memcpy(r.name, "Gr\xfc" "n\0xy", 8);  // a Latin-1 byte, bytes after the zero
    r.zone = 11;
    r.period = 123;                          // not listed
    r.nominal = 2500;
    r.quantity = 1;
    std::memcpy(r.password, "hunter22", 8);
    r.mask = 0x1f;
    r.hundredths = 53;
    // Does not fit a signed 32-bit int, while the spin box works in int. The row shows its maximum
    // of 99999 instead.
    r.big = 4000000000u;
    r.flags = 0xFFF2;                        // bit 1 set, bit 0 clear
    const unsigned char mac[6] = {0x00, 0x1a, 0x00, 0x33, 0x44, 0x55};
    std::memcpy(r.reserved + 4, mac, 6);     // zero bytes inside
    return r;
}

// Builds the full page over a seeded record for each test. The members are initialised in the
// order they are declared, so read copies rec only after rec has been filled, and rows gets a
// pointer to a finished record.
class ParamRowsTest : public ::testing::Test {
protected:
    ParamRowsTest() : rec(seeded()), read(rec), rows(&rec, sizeof rec), dialog("Test params", "", 3)
    {
        ids = buildTable(rows);
        rows.build(dialog);
    }
    // The cast gives null both for a row without an editor and for one of another widget class,
    // and the failure then names the row id.
    template <class T>
    T *editorOf(int id)
    {
        auto *e = qobject_cast<T *>(rows.editor(id));
        EXPECT_NE(e, nullptr) << "row " << id;
        return e;
    }
    // The record is packed and has no padding, so comparing it byte by byte is exact and also
    // covers the bytes no row describes.
    bool unchangedExcept(const Rec &expected) const { return std::memcmp(&expected, &rec, sizeof rec) == 0; }

    Rec rec;
    const Rec read;
    ParamRows rows;
    ParamsDialog dialog;
    Ids ids;
};

// Several rows here show a clamped, rounded or replaced value. Writing those back would change the
// record, so writeBack() has to go by what was edited and not by what differs from the field.
TEST_F(ParamRowsTest, UntouchedOkWritesBackTheBytesRead)
{
    // What the editors show is not what the record holds, yet nothing is re-encoded.
    EXPECT_EQ(editorOf<QSpinBox>(ids.count)->value(), 999);
    EXPECT_EQ(editorOf<QSpinBox>(ids.days)->value(), 1);
    EXPECT_EQ(editorOf<QDoubleSpinBox>(ids.gain)->text(),
              testsupport::localNumber(editorOf<QDoubleSpinBox>(ids.gain), "1.23"));
    EXPECT_EQ(editorOf<QComboBox>(ids.period)->currentIndex(), 1);
    // The byte 0xfc followed by "n" is not valid UTF-8, and the row still shows it as the Latin-1
    // letter. The text ends at the zero byte.
    EXPECT_EQ(editorOf<QLineEdit>(ids.name)->text(), QString::fromLatin1("Gr\xfcn"));
    EXPECT_EQ(editorOf<QLineEdit>(ids.password)->text(), "");
    EXPECT_EQ(editorOf<QLineEdit>(ids.mask)->text(), "0000001f");
    EXPECT_EQ(editorOf<QSpinBox>(ids.big)->value(), 99999);
    EXPECT_EQ(editorOf<QComboBox>(ids.detector)->currentIndex(), 2);
    EXPECT_TRUE(editorOf<QCheckBox>(ids.option)->isChecked());
    EXPECT_EQ(editorOf<QDoubleSpinBox>(ids.nominal)->value(), 2.5);
    EXPECT_EQ(editorOf<QComboBox>(ids.units)->currentIndex(), 4);
    EXPECT_EQ(editorOf<QDoubleSpinBox>(ids.ratio)->value(), 0.53);
    EXPECT_EQ(editorOf<QLineEdit>(ids.mac)->text(), "00:1A:00:33:44:55");

    EXPECT_TRUE(rows.writeBack().isEmpty());
    EXPECT_EQ(std::memcmp(&read, &rec, sizeof rec), 0);
}

// One edit and the record it should lead to. The row is a pointer to member because the cases are
// created before a fixture exists, when no row id is known yet.
struct EditCase {
    const char *name;
    int Ids::*row;
    std::function<void(QWidget *)> edit;
    std::function<void(Rec &)> expect;
};

// Adds the parameter to the existing fixture, so the same page serves both the plain tests and the
// edit cases.
class ParamRowsEdit : public ParamRowsTest, public ::testing::WithParamInterface<EditCase> {};

// Applies the expected change to a copy of the record as read and compares all 72 bytes. The
// returned list must hold this one id, so an edit may not mark a neighbour that shares its word.
TEST_P(ParamRowsEdit, WritesOnlyItsOwnField)
{
    const EditCase &c = GetParam();
    c.edit(rows.editor(ids.*c.row));
    Rec expected = read;
    c.expect(expected);
    const QVector<int> edited = rows.writeBack();
    EXPECT_EQ(edited, QVector<int>{ids.*c.row});
    EXPECT_TRUE(unchangedExcept(expected)) << c.name;
    // Asked after writeBack(), because a page still needs to know what changed once the values are
    // stored.
    EXPECT_TRUE(rows.changed(ids.*c.row));
}

// Returns an edit to be run later on the case's editor. The value is captured by copy, as the
// argument is gone by then; combo boxes take an index and check boxes 0 or 1.
template <class W, class V>
std::function<void(QWidget *)> set(V v)
{
    return [v](QWidget *w) { ParamsTree::setItemData(qobject_cast<W *>(w), QVariant(v)); };
}

// Sets the text in one go, which leaves blanks where an input mask is not filled: "AB:CD:EF:01"
// lacks two pairs, and those bytes are stored as 0.
std::function<void(QWidget *)> type(const QString &text)
{
    return [text](QWidget *w) { qobject_cast<QLineEdit *>(w)->setText(text); };
}

// An operator's keys into a spin box: its text selected, the number as the box's
// own locale writes it (other digits and decimal separators under the foreign
// locale), then Enter.
std::function<void(QWidget *)> typeNumber(const QString &number)
{
    return [number](QWidget *w) {
        auto *box = qobject_cast<QAbstractSpinBox *>(w);
        ASSERT_NE(box, nullptr);
        box->selectAll();
        for (const QChar ch : testsupport::localNumber(box, number)) {
            // The character travels as the event's text with key code 0, since a digit or
            // separator of another script may have no key code to send.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(box, &press);
            QApplication::sendEvent(box, &release);
        }
        // Enter makes the box turn the typed text into its value; until then the text may still
        // count as being edited.
        QTest::keyClick(box, Qt::Key_Return);
    };
}

// Test names may hold only letters, digits and underscores, so the cases run as "Case" plus their
// index and the readable name appears in the failure message. Inserting a case renumbers those
// after it. The name case shows the cut: "Grünewald" takes ten bytes in UTF-8, and the field keeps
// the first eight.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParamRowsEdit,
    ::testing::Values(
        EditCase{"spin", &Ids::count, set<QSpinBox>(12), [](Rec &r) { r.count = 12; }},
        EditCase{"signed", &Ids::offset, set<QSpinBox>(-1000), [](Rec &r) { r.offset = -1000; }},
        EditCase{"detector byte only", &Ids::detector, set<QComboBox>(1), [](Rec &r) { r.word = 0xABCD0101; }},
        EditCase{"one bit only", &Ids::option, set<QCheckBox>(0), [](Rec &r) { r.word = 0xABCD0002; }},
        EditCase{"float", &Ids::gain, set<QDoubleSpinBox>(1.5), [](Rec &r) { r.gain = 1.5f; }},
        EditCase{"float typed as its locale writes it", &Ids::gain, typeNumber("1.75"), [](Rec &r) { r.gain = 1.75f; }},
        EditCase{"whole days", &Ids::days, set<QSpinBox>(2), [](Rec &r) { r.seconds = 172800; }},
        EditCase{"text cut to its field", &Ids::name, type(QString::fromUtf8("Grünewald")),
                 [](Rec &r) { std::memcpy(r.name, "Gr\xc3\xbcnewa", 8); }},
        EditCase{"offset", &Ids::zone, set<QComboBox>(2), [](Rec &r) { r.zone = 13; }},
        EditCase{"listed value", &Ids::period, set<QComboBox>(2), [](Rec &r) { r.period = 300000; }},
        EditCase{"secret", &Ids::password, type("pw"), [](Rec &r) { std::memcpy(r.password, "pw\0\0\0\0\0\0", 8); }},
        EditCase{"hex", &Ids::mask, type("00C0FFEE"), [](Rec &r) { r.mask = 0xC0FFEE; }},
        EditCase{"rounded to the nearest", &Ids::ratio, set<QDoubleSpinBox>(0.29), [](Rec &r) { r.hundredths = 29; }},
        EditCase{"above int range keeps nothing else", &Ids::big, set<QSpinBox>(5), [](Rec &r) { r.big = 5; }},
        EditCase{"bit 0 set", &Ids::bit0, set<QCheckBox>(1), [](Rec &r) { r.flags = 0xFFF3; }},
        EditCase{"bit 1 cleared", &Ids::bit1, set<QCheckBox>(0), [](Rec &r) { r.flags = 0xFFF0; }},
        EditCase{"bytes, a missing pair 0", &Ids::mac, type("AB:CD:EF:01"),
                 [](Rec &r) { std::memcpy(r.reserved + 4, "\xab\xcd\xef\x01\0\0", 6); }}),
    [](const ::testing::TestParamInfo<EditCase> &i) { return "Case" + std::to_string(i.index); });

// The page starts at index 4 with the etalon showing 2.5. Moving to index 5 keeps the 2.5 on
// screen, so the stored number must grow from 2500 to 2.5 * 1e6.
TEST_F(ParamRowsTest, ValueInAnotherRowsUnitFollowsIt)
{
    // Only the unit edited: the etalon is rewritten in the new unit, the quantity too.
    ParamsTree::setItemData(rows.editor(ids.units), 5);  // mSv/hr
    const QVector<int> edited = rows.writeBack();
    // The etalon's field changes too, but only the row that was edited is reported.
    EXPECT_EQ(edited, QVector<int>{ids.units});
    // The conversion hands the check a copy, as the field sits at an unaligned offset in the
    // packed record. The unary plus on other fields does the same.
    EXPECT_EQ(float(rec.nominal), 2500000.0f);
    EXPECT_EQ(+rec.quantity, 1);
}

// The unit row still stands at index 4, so 0.25 is multiplied by 1000 and stored as 250.
TEST_F(ParamRowsTest, ValueEditedInItsShownUnit)
{
    ParamsTree::setItemData(rows.editor(ids.nominal), 0.25);
    rows.writeBack();
    EXPECT_EQ(float(rec.nominal), 250.0f);
    EXPECT_EQ(+rec.quantity, 1);
}

// What counts is the value at the end compared with the one first shown, not whether the editor
// ever changed. Storing the 999 here would replace the 5000 in the record.
TEST_F(ParamRowsTest, EditedBackToWhatItShowedIsUntouched)
{
    auto *spin = editorOf<QSpinBox>(ids.count);
    spin->setValue(3);
    spin->setValue(999);
    EXPECT_TRUE(rows.writeBack().isEmpty());
    EXPECT_EQ(std::memcmp(&read, &rec, sizeof rec), 0);
}

// Both rows are changed from code, so it is the table that must hold back the write and not just
// the disabled editor.
TEST_F(ParamRowsTest, ReadOnlyAndFileOnlyRowsNeverWrite)
{
    editorOf<QLineEdit>(ids.fileOnly)->setText("abcd");
    ParamsTree::setItemData(rows.editor(ids.readonlyRow), 9);
    EXPECT_FALSE(rows.editor(ids.readonlyRow)->isEnabled());
    const QVector<int> edited = rows.writeBack();
    // An edit to a row that is not writable is still reported, which lets a page act on the value
    // itself.
    EXPECT_TRUE(edited.contains(ids.fileOnly));
    EXPECT_EQ(std::memcmp(&read, &rec, sizeof rec), 0);
}

// A row without a field has nowhere to store its value, so value() is the page's only way to get
// it.
TEST_F(ParamRowsTest, FreeRowsCarryTheirValueForThePage)
{
    EXPECT_EQ(rows.value(ids.note).toUInt(), 0u);
    ParamsTree::setItemData(rows.editor(ids.note), 1);
    const QVector<int> edited = rows.writeBack();
    EXPECT_EQ(edited, QVector<int>{ids.note});
    EXPECT_EQ(rows.value(ids.note).toUInt(), 1u);
    EXPECT_EQ(std::memcmp(&read, &rec, sizeof rec), 0);
}

// writeBack() has to run before the editors go, since the answers afterwards come from what it
// collected.
TEST_F(ParamRowsTest, AnswersAfterTheDialogIsGone)
{
    ParamsTree::setItemData(rows.editor(ids.count), 7);
    rows.writeBack();
    dialog.tree()->clear();  // the editors go, as with the dialog
    EXPECT_TRUE(rows.changed(ids.count));
    EXPECT_EQ(rows.value(ids.count).toInt(), 7);
    EXPECT_FALSE(rows.changed(ids.gain));
}

// Collects the visible tree as paths by recursion: a child adds its own label and then puts it
// before each path found beneath it, as in "General/Calibration/Etalon". A hidden item drops out
// together with all it holds.
QStringList labelsUnder(QTreeWidgetItem *item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *c = item->child(i);
        if (c->isHidden()) continue;
        out << c->text(0);
        for (const QString &inner : labelsUnder(c)) out << c->text(0) + "/" + inner;
    }
    return out;
}

// Runs the same table with and without the Backup section. If the up() calls of a section left out
// still closed a level, the rows after it would land in the wrong place.
TEST(ParamRowsVisibility, LeftOutSectionsTakeTheirRowsAndTheirUps)
{
    for (bool backup : {false, true}) {
        Rec rec = seeded();
        const Rec read = rec;
        ParamRows rows(&rec, sizeof rec);
        const Ids ids = buildTable(rows, backup);
        ParamsDialog dialog("Visibility", "", 0);
        rows.build(dialog);
        const QStringList labels = labelsUnder(dialog.tree()->invisibleRootItem());
        EXPECT_EQ(labels.contains("Backup/Backup count"), backup);
        EXPECT_EQ(labels.contains("Backup/Deeper/Deeper count"), backup);
        // The rows after it are at the top level either way.
        EXPECT_TRUE(labels.contains("Shown only"));
        EXPECT_TRUE(labels.contains("General/Calibration/Etalon"));
        EXPECT_TRUE(labels.contains("Master/Option"));
        EXPECT_EQ(rows.shown(ids.hidden), backup);
        // A row left out reads as what it would have shown and writes nothing.
        EXPECT_EQ(rows.value(ids.hidden).toInt(), std::min(9, int(read.reserved[0])));
        EXPECT_FALSE(rows.changed(ids.hidden));
        rows.writeBack();
        EXPECT_EQ(std::memcmp(&read, &rec, sizeof rec), 0);
    }
}

// Two rows share one field and differ only in their condition. The one left out gets no editor and
// no tree item, yet its id stays valid for shown().
TEST(ParamRowsVisibility, RowConditions)
{
    Rec rec = seeded();
    ParamRows rows(&rec, sizeof rec);
    const int a = rows.spin("Shown", "a", 0, 10).field(PARAM_FIELD(Rec, count)).id();
    const int b = rows.spin("Left out", "b", 0, 10).field(PARAM_FIELD(Rec, count)).when(false).id();
    ParamsDialog dialog("Conditions", "", 0);
    rows.build(dialog);
    EXPECT_TRUE(rows.shown(a));
    EXPECT_FALSE(rows.shown(b));
    EXPECT_EQ(rows.editor(b), nullptr);
    EXPECT_EQ(labelsUnder(dialog.tree()->invisibleRootItem()), QStringList{"Shown"});
}

// A row can carry its own editor and also hold other rows. Leaving it out has to take the rows
// inside along, while its siblings and the rows after the section stay where they were.
TEST(ParamRowsVisibility, ARowThatHoldsItsOptions)
{
    for (bool shown : {true, false}) {
        Rec rec = seeded();
        ParamRows rows(&rec, sizeof rec);
        rows.section("Model", "model", true);
        // asSection(true) opens a level below this row, so the next row goes inside it until the
        // first up().
        const int model = rows.check("Model B", "b").value(1u).asSection(true).when(shown).id();
        const int option = rows.check("Has GM", "has_gm").field(PARAM_FIELD(Rec, flags).bits(1)).id();
        rows.up();
        rows.check("Model C", "c").value(0u);
        // Closes the Model section; the up() before it closed only the level of the row "Model B".
        rows.up();
        rows.check("After", "after").value(0u);
        ParamsDialog dialog("Nested", "", 0);
        rows.build(dialog);
        const QStringList labels = labelsUnder(dialog.tree()->invisibleRootItem());
        EXPECT_EQ(labels.contains("Model/Model B/Has GM"), shown);
        EXPECT_EQ(labels.contains("Model/Model B"), shown);
        EXPECT_TRUE(labels.contains("Model/Model C")) << "its up() closes only the row's own rows";
        EXPECT_TRUE(labels.contains("After"));
        EXPECT_EQ(rows.shown(option), shown) << "left out with the row that holds it";
        if (shown) {
            EXPECT_NE(qobject_cast<QCheckBox *>(rows.editor(model)), nullptr);
            EXPECT_NE(qobject_cast<QCheckBox *>(rows.editor(option)), nullptr);
        }
    }
}

TEST(ParamRowsFields, OutsideTheRecordNeitherReadNorWritten)
{
    unsigned char rec[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ParamRows rows(rec, sizeof rec);
    // Four bytes from offset 6 would end at 10, past the record's 8. The next two checks cover a
    // negative offset and a field that ends exactly at 8.
    EXPECT_FALSE(rows.fits(Field::u32(6)));
    EXPECT_FALSE(rows.fits(Field::text(-1, 4)));
    EXPECT_TRUE(rows.fits(Field::u32(4)));
    EXPECT_FALSE(rows.fieldValue(Field::u16(7)).isValid());
    rows.setField(Field::u32(6), 0);
    // The first four of these eight bytes would still fit, but a field that does not fit as a
    // whole must not be written in part.
    rows.setField(Field::text(4, 8), "xxxxxxxx");
    // The row gets an editor even though its field does not fit, so editing it must be harmless to
    // the record.
    const int id = rows.spin("Beyond", "beyond", 0, 10).field(Field::u32(7)).id();
    ParamsDialog dialog("Fields", "", 0);
    rows.build(dialog);
    ParamsTree::setItemData(rows.editor(id), 3);
    rows.writeBack();
    const unsigned char expected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(rec, expected, 8), 0);
}

TEST(ParamRowsFields, ShiftedIntoARepeatedBlock)
{
    // Two blocks of one layout: the second block's field is the first one's, shifted.
    Rec rec = seeded();
    const Rec read = rec;
    ParamRows rows(&rec, sizeof rec);
    const Field first = Field::u16(0);
    const int b = rows.spin("Second", "second", 0, 65535).field(first.shifted(38)).id();
    ParamsDialog dialog("Blocks", "", 0);
    rows.build(dialog);
    EXPECT_EQ(rows.value(b).toInt(), read.quantity);
    qobject_cast<QSpinBox *>(rows.editor(b))->setValue(4242);
    rows.writeBack();
    EXPECT_EQ(rec.quantity, 4242);
    // The unshifted field keeps its value, which shows that shifted() returned a new field and the
    // write went to offset 38 alone.
    EXPECT_EQ(rec.count, read.count);
}

// A row takes its width and type from the struct member, so changing a member's type changes how
// its row reads and writes.
TEST(ParamRowsFields, TypesComeFromTheStruct)
{
    EXPECT_EQ(PARAM_FIELD(Rec, count).type, params::FieldType::U16);
    EXPECT_EQ(PARAM_FIELD(Rec, offset).type, params::FieldType::S32);
    EXPECT_EQ(PARAM_FIELD(Rec, offset).offset, 2);
    EXPECT_EQ(PARAM_FIELD(Rec, gain).type, params::FieldType::F32);
    EXPECT_EQ(PARAM_FIELD(Rec, name).type, params::FieldType::Text);
    EXPECT_EQ(PARAM_FIELD(Rec, name).width, 8);
    // An index in the macro moves the offset by that many elements, here 52 + 3, and gives one
    // byte instead of the whole array.
    EXPECT_EQ(PARAM_FIELD(Rec, reserved[3]).offset, 55);
    EXPECT_EQ(PARAM_FIELD(Rec, reserved[3]).type, params::FieldType::U8);
    EXPECT_EQ(PARAM_FIELD(Rec, word).narrow(1).type, params::FieldType::U8);
    EXPECT_EQ(PARAM_FIELD(Rec, reserved).type, params::FieldType::Bytes);
    EXPECT_EQ(PARAM_FIELD(Rec, reserved).width, 12);
}

TEST(ParamRowsFields, TextsFillingTheirFieldAndNegativeWords)
{
    Rec rec = seeded();
    std::memcpy(rec.name, "ABCDEFGH", 8);  // no terminator
    rec.offset = -5;
    ParamRows rows(&rec, sizeof rec);
    EXPECT_EQ(rows.fieldValue(PARAM_FIELD(Rec, name)).toByteArray(), QByteArray("ABCDEFGH"));
    EXPECT_EQ(rows.fieldValue(PARAM_FIELD(Rec, offset)).toLongLong(), -5);
    // The same four bytes read without a sign: -5 becomes 4294967296 - 5. Only the field's type
    // decides which of the two comes out.
    EXPECT_EQ(rows.fieldValue(Field::u32(2)).toLongLong(), 4294967291LL);
    rows.setField(PARAM_FIELD(Rec, offset), -2);
    EXPECT_EQ(+rec.offset, -2);
    rows.setField(Field::u16(0), 70000);  // two's complement cut to the width
    EXPECT_EQ(+rec.count, 70000 - 65536);
}

TEST_F(ParamRowsTest, SaveLeavesSecretAndDontSaveRowsOutAndLoadWritesWhatItLoaded)
{
    testsupport::TempDir dir;
    const QString file = QString::fromStdString(dir.file("rows.txt"));
    // Something has to be typed first, as the editor starts out empty and the check on the saved
    // text would otherwise prove nothing.
    editorOf<QLineEdit>(ids.password)->setText("secret!");
    ASSERT_TRUE(dialog.saveToFile(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(f.readAll());
    EXPECT_FALSE(saved.contains("secret!"));
    EXPECT_FALSE(saved.contains("Option"));
    EXPECT_TRUE(saved.contains("Params.detector = 2"));
    // The file carries what the editor shows, 999, and not the 5000 held in the record.
    EXPECT_TRUE(saved.contains("Params.count = 999"));
    f.close();

    // A second page over the same instrument loads it: the rows that differ are written.
    Rec other = seeded();
    other.count = 17;
    other.gain = 0.75f;
    const Rec otherRead = other;
    ParamRows rows2(&other, sizeof other);
    const Ids ids2 = buildTable(rows2);
    ParamsDialog dialog2("Test params", "", 3);
    rows2.build(dialog2);
    // Loading changes the editors only. The record stays as it was until writeBack(), which treats
    // the loaded values like edits by hand.
    ASSERT_TRUE(dialog2.loadFromFile(file));
    const QVector<int> edited = rows2.writeBack();
    EXPECT_TRUE(edited.contains(ids2.count));
    EXPECT_TRUE(edited.contains(ids2.gain));
    EXPECT_FALSE(edited.contains(ids2.password));
    EXPECT_EQ(+other.count, 999);  // what the first page showed (its field was out of range)
    EXPECT_FLOAT_EQ(float(other.gain), 1.23f);
    EXPECT_EQ(std::memcmp(other.password, otherRead.password, 8), 0);
    // The file holds 99999, which is also what this page shows for the large stored value. Loading
    // it therefore changes nothing, and the field keeps its 4000000000.
    EXPECT_EQ(+other.big, +otherRead.big);
}

} // namespace
