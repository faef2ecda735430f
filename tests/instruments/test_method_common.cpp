// The assay-method dialogs' shared code: names check, settings hand-over, firmware
// gate, spectrum button names, the editor cells, the ROI dialog and the two files.
#include "instruments/common/methods/cells.h"
#include "instruments/common/methods/common.h"
#include "instruments/common/methods/file.h"
#include "instruments/common/methods/roi.h"
#include "instruments/common/methods/spectrum_file.h"
#include "instruments/common/methods/transfer.h"
#include "protocols/hh_protocol.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/method_dialog_support.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include <sys/stat.h>

using methods::EditorCells;

using testsupport::ModalDriver;

namespace {

// Exercises the shared method-dialog code from single helpers up to whole files: name checks,
// stored choices, the firmware gate, editor cells, the ROI dialog, and the spectrum and method
// text files. Editor cells follow a fixed cycle: a value is shown, startCollecting() opens a pass,
// then each cell is read and collected() tells whether the pass had errors. The file tests build a
// MethodFile from a layout, turn it into text, read it back through the same layout and compare
// the two. Refusal tests check as well that the caller's data stays as it was and that a reason is
// given.
QString q(const std::string &s) { return QString::fromStdString(s); }

// Comparing bits rather than values tells -0 from 0 and catches a change in the last digit. memcpy
// reads the representation without breaking the aliasing rules a pointer cast would.
uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// ---- Names, choice, gate, button names --------------------------------------------------

struct NameCase {
    const char *typed;
    const char *current;
    bool taken;
};

TEST(MethodNames, AnotherMethodsNameInAnyCaseAndACaseChangeOfTheOwnAreRefused)
{
    // The comparison with the list ignores case, but a name exactly equal to the current one
    // passes. So "soil kuth" is refused for the method "Soil KUTh": it matches the list entry and
    // is not identical to the current name.
    const QStringList listed = {"Soil KUTh", "Ore", "Not Defined 3"};
    const NameCase cases[] = {
        {"ORE", "Soil KUTh", true},
        {"ore", "Soil KUTh", true},
        {"Soil KUTh", "Soil KUTh", false},
        {"soil kuth", "Soil KUTh", true},
        {"Gold", "Soil KUTh", false},
        {"Not defined 3", "Not Defined 3", true},
        {"Not Defined 3", "Not Defined 3", false},
        {"", "Soil KUTh", false},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(methods::nameTaken(listed, c.typed, c.current), c.taken) << c.typed << " / " << c.current;
}

TEST(MethodNames, TheTableIsReadWithinItsTwentyEntriesAndTheCount)
{
    // The names lie in one flat block of 20 fields of 16 bytes, and the functions get only a
    // pointer to the first field. They have to keep to the field width and the entry limit
    // themselves.
    char table[20][16];
    std::memset(table, 0, sizeof table);
    std::memcpy(table[0], "Soil", 4);
    std::memcpy(table[1], "ABCDEFGHIJKLMNOP", 16); // fills its field: no terminator
    std::memcpy(table[19], "Gold", 4);
    // Six names come back, one per button. The second entry uses all 16 bytes, so reading must
    // stop at the field's width; otherwise it would run on into the third field.
    EXPECT_EQ(methods::buttonNames(table[0]), (QStringList{"Soil", "ABCDEFGHIJKLMNOP", "", "", "", ""}));
    // A count of 30 is cut to the 20 entries of the table; following it would read past the array.
    EXPECT_EQ(methods::listedNames(30, table[0]).size(), 20);
    EXPECT_EQ(methods::listedNames(30, table[0]).last(), "Gold");
    EXPECT_EQ(methods::listedNames(2, table[0]), (QStringList{"Soil", "ABCDEFGHIJKLMNOP"}));
    // An entry beyond the count does not refuse its name.
    EXPECT_FALSE(methods::nameTaken(methods::listedNames(2, table[0]), "gold", "Soil"));
    EXPECT_TRUE(methods::nameTaken(methods::listedNames(20, table[0]), "gold", "Soil"));
}

TEST(MethodChoice, TravelsThroughTheFamilysGroupAndADashIsTheSlotsUndefinedMethod)
{
    // The group is removed before and after the test, so the first reads see the defaults (index
    // 0, empty name) and nothing stays behind in the settings for later tests.
    QSettings().remove("Test_methods");
    EXPECT_EQ(methods::readChoice("Test_methods").index, 0);
    EXPECT_EQ(methods::readChoice("Test_methods").name, "");
    // A single dash is replaced by "Not Defined" and the slot number only under DashIsUndefined.
    // Under DashIsName it stays as it is, and "--" counts as an ordinary name in either case.
    const methods::MethodChoice c = methods::choiceForButton(2, "-", methods::DashIsUndefined);
    EXPECT_EQ(c.index, 2);
    EXPECT_EQ(c.name, "Not Defined 2");
    EXPECT_EQ(methods::choiceForButton(2, "-", methods::DashIsName).name, "-");
    EXPECT_EQ(methods::choiceForButton(5, "--", methods::DashIsUndefined).name, "--");
    methods::writeChoice("Test_methods", c);
    EXPECT_EQ(QSettings().value("Test_methods/method_index").toInt(), 2);
    EXPECT_EQ(methods::readChoice("Test_methods").name, "Not Defined 2");
    // Valid slots run from 1 to 6. Index 0, which readChoice() returns when nothing is stored, is
    // therefore never a valid slot.
    for (int i : {0, 7, -1}) EXPECT_FALSE(methods::validSlot(i));
    for (int i : {1, 6}) EXPECT_TRUE(methods::validSlot(i));
    QSettings().remove("Test_methods");
}

TEST(FirmwareGate, ThreeOrFourCharactersByHundredFiveByThousand)
{
    // The length of the text picks the factor: "0.49" has four characters and gives 49, "0.049"
    // has five and also gives 49, and both are refused. "0.5", "0.50" and "0.050" all give 50 and
    // pass. Text of another length is not scaled, so "12.345" stays 12.345 and falls below the
    // limit.
    const struct {
        const char *text;
        bool allowed;
    } cases[] = {{"0.49", false}, {"0.5", true},    {"0.50", true}, {"0.110", true}, {"1.0", true},
                 {"0.4", false},  {"1", false},     {"", false},    {"abc", false},  {"12.345", false},
                 {"10.00", true}, {"0.049", false}, {"0.050", true}};
    for (const auto &c : cases) EXPECT_EQ(methods::virtualComponentAllowed(c.text), c.allowed) << c.text;
    EXPECT_DOUBLE_EQ(methods::firmwareGateValue("0.110"), 110);
    EXPECT_DOUBLE_EQ(methods::firmwareGateValue("12.345"), 12.345);
}

TEST(SpectrumButtons, NamedAsTheFormsNameThem)
{
    using methods::spectrumButtonName;
    // These strings must equal the object names in the forms letter for letter, including the one
    // for upload button 3. The names follow no single pattern, so a tidier rule for building them
    // would miss some buttons.
    EXPECT_EQ(spectrumButtonName(methods::Upload, 3, 0), "btn_upoad3");
    EXPECT_EQ(spectrumButtonName(methods::Upload, 4, 0), "btn_upload4");
    EXPECT_EQ(spectrumButtonName(methods::Upload, 3, 1), "btn_upload256_3");
    EXPECT_EQ(spectrumButtonName(methods::Show, 0, 0), "btn_show0");
    EXPECT_EQ(spectrumButtonName(methods::Download, 6, 1), "btn_download256_6");
    EXPECT_EQ(spectrumButtonName(methods::Upload, -1, 0), "btn_upload_u_bg");
    EXPECT_EQ(spectrumButtonName(methods::Upload, -1, 1), "btn_upload_u_bg_256");
    EXPECT_EQ(spectrumButtonName(methods::Show, -1, 1), "btn_show_u_bg_256");
    EXPECT_EQ(spectrumButtonName(methods::Download, -1, 0), "btn_download_u_bg");
    // The 256-channel background download has no underscore before the number, unlike the upload
    // and show buttons above.
    EXPECT_EQ(spectrumButtonName(methods::Download, -1, 1), "btn_download_u_bg256");
}

TEST(MethodTexts, FieldsAreCutBeforeACharacterThatDoesNotFit)
{
    char field[8];
    hh::putText(field, 8, QString::fromUtf8("a\xC3\x84\xC3\x84\xC3\x84\xC3\x84")); // a + four A-umlauts: 9 bytes
    // One byte for the letter and three umlauts of two bytes make 7. The fourth umlaut needs two
    // bytes and only one is left, so it is dropped whole and the last byte is zero; cutting by
    // bytes would leave half a UTF-8 sequence.
    EXPECT_EQ(QByteArray(field, 8), QByteArray("a\xC3\x84\xC3\x84\xC3\x84\0", 8));
    hh::putText(field, 8, QString::fromUtf8("\xC3\x84\xC3\x84\xC3\x84\xC3\x84")); // exactly 8 bytes
    // A text of exactly the field's length fills it without a terminator, so whoever reads such a
    // field must pass its size along.
    EXPECT_EQ(QByteArray(field, 8), QByteArray("\xC3\x84\xC3\x84\xC3\x84\xC3\x84", 8));
    hh::putText(field, 8, "ABCDEFGHIJ");
    EXPECT_EQ(QByteArray(field, 8), QByteArray("ABCDEFGH", 8));
    // Control characters are removed, not replaced by blanks. A line break left in a name would
    // shift every later line of the method file.
    EXPECT_EQ(methods::oneLine(QString("Soil\nKU\tTh\r")), "SoilKUTh");
}

// ---- Editor cells -----------------------------------------------------------------------

TEST(EditorCells, UntouchedCellsWriteTheirStoredValuesEditedOnesAreParsed)
{
    QLineEdit value, corr, time, text, unshown;
    QComboBox combo;
    combo.addItems({"SPECTRUM 1024", "SPECTRUM 256"});
    EditorCells cells;
    // Neither value survives a short display: 0.123 cut to two decimals would read back as 0.12.
    // Fixed2 therefore shows more digits when two are not enough.
    const float odd = 0.123456789f, factor = 0.123f;
    cells.showNumber(&value, odd, EditorCells::General, "Value 1, component 1");
    cells.showNumber(&corr, factor, EditorCells::Fixed2, "Corr. factor, component 1");
    cells.showCount(&time, 4000000000u, "Measure time [s]");
    // The text shown ends at the first zero byte, but an untouched cell must return all eight
    // bytes, including the leftovers behind the terminator.
    const char field[8] = {'K', 0, 'x', 'y', 0, 0, 0, 7}; // bytes after the terminator
    cells.showText(&text, field, 8);
    // The combo box can only show "nothing selected" for index 7, so the stored index is kept
    // beside the widget and returned as long as the selection is not changed.
    cells.showIndex(&combo, 7); // no item of that index
    EXPECT_EQ(value.text(), "0.12345679"); // the shortest text that reads back
    EXPECT_EQ(corr.text(), "0.123");
    EXPECT_EQ(text.text(), "K");
    EXPECT_EQ(combo.currentIndex(), -1);

    cells.startCollecting();
    EXPECT_EQ(bitsOf(cells.number(&value)), bitsOf(odd));
    EXPECT_EQ(bitsOf(cells.number(&corr)), bitsOf(factor));
    EXPECT_EQ(cells.count(&time), 4000000000u);
    char out[8];
    // The buffer is filled with a pattern so that a byte text() fails to write would show up in
    // the comparison.
    std::memset(out, 0x55, sizeof out);
    cells.text(&text, out, 8);
    EXPECT_EQ(QByteArray(out, 8), QByteArray(field, 8));
    EXPECT_EQ(cells.index(&combo), 7);
    EXPECT_TRUE(cells.collected());

    value.setText("2.5");
    // Blanks around a number are ignored, and exponent notation is accepted.
    corr.setText(" 1e-3 ");
    // A count cell accepts decimals but drops the fraction: 300.7 becomes 300, not 301.
    time.setText("300.7");
    text.setText("Th");
    combo.setCurrentIndex(1);
    cells.startCollecting();
    EXPECT_EQ(cells.number(&value), 2.5f);
    EXPECT_EQ(cells.number(&corr), 0.001f);
    EXPECT_EQ(cells.count(&time), 300u);
    cells.text(&text, out, 8);
    // An edited text fills the rest of the field with zeros, so the old bytes behind the
    // terminator are gone; only an untouched cell brings them back.
    EXPECT_EQ(QByteArray(out, 8), QByteArray("Th\0\0\0\0\0\0", 8));
    EXPECT_EQ(cells.index(&combo), 1);
    EXPECT_TRUE(cells.collected());

    // Edited cells that hold no number, times that do not fit, a cell never shown.
    value.setText("abc");
    time.setText("-1");
    // 1e40 is a valid double but lies beyond FLT_MAX, about 3.4e38, so it is reported like text
    // that is no number instead of being stored as infinity.
    corr.setText("1e40");
    // label() gives a cell its name for messages without showing a value in it. With no stored
    // value to fall back on, its empty text is parsed and refused.
    cells.label(&unshown, "Constant 1");
    cells.startCollecting();
    cells.number(&value);
    cells.count(&time);
    cells.number(&corr);
    cells.number(&unshown);
    EXPECT_FALSE(cells.collected());
    // The messages come in the order in which the cells were read, not in which they were shown:
    // the time stands before the correction factor. One bad cell does not end the pass, so the
    // user gets every error at once.
    EXPECT_EQ(
        cells.errors(),
        (QStringList{"Value 1, component 1: \"abc\" is not a number.", "Measure time [s]: \"-1\" is not a number.",
                     "Corr. factor, component 1: \"1e40\" is not a number.", "Constant 1: \"\" is not a number."}));
    // Back to what it showed: untouched again.
    value.setText("0.12345679");
    // A cell counts as edited when its text differs from what was shown, not because somebody
    // typed in it. Restoring the text also restores the exact stored bits, here those of
    // 0.123456789f.
    EXPECT_FALSE(cells.edited(&value));
    cells.startCollecting();
    EXPECT_EQ(bitsOf(cells.number(&value)), bitsOf(odd));
}

// A number cell shows the shortest text that reads back as the stored value, in
// full, whether it came from the instrument or from a file; a file's text that is
// no number stays for the save to refuse.
TEST(EditorCells, NumbersShowAsTypedAndWhole)
{
    // Two decimals are used only if they read back as the same float: 1.0 becomes "1.00", but
    // 0.049999997 would turn into 0.05, a different float, and so keeps all its digits. The sign
    // of -0 is shown for the same reason.
    struct Case {
        float stored;
        bool twoDecimals;
        const char *shown;
    } const cases[] = {
        {0.05f, false, "0.05"},
        {0.049999997f, false, "0.049999997"},
        {0.123456789f, false, "0.12345679"},
        {1234567.0f, false, "1234567"},
        {1e-7f, false, "1e-07"},
        {-0.0f, false, "-0"},
        {FLT_MAX, false, "3.4028235e+38"},
        {1.0f, true, "1.00"},
        {0.05f, true, "0.05"},
        {0.123f, true, "0.123"},
        {1.15f, true, "1.15"},
        {0.049999997f, true, "0.049999997"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        QLineEdit cell;
        // The cell starts too narrow on purpose, so the width check below passes only if
        // showNumber() widens it to fit the text.
        cell.setMinimumWidth(20);
        EditorCells cells;
        cells.showNumber(&cell, c.stored, c.twoDecimals ? EditorCells::Fixed2 : EditorCells::General, "Value");
        EXPECT_EQ(cell.text(), c.shown);
        EXPECT_GT(cell.minimumWidth(), cell.fontMetrics().horizontalAdvance(cell.text()));
        float back = 0;
        ASSERT_TRUE(methods::parseFloat(cell.text(), &back));
        EXPECT_EQ(bitsOf(back), bitsOf(c.stored));
        // Untouched, it writes back what was stored.
        cells.startCollecting();
        EXPECT_EQ(bitsOf(cells.number(&cell)), bitsOf(c.stored));
    }

    // From a file: the value the text reads as, shown as typed and whole.
    QWidget form;
    // The cells are found by object name under the form, which as their parent also deletes them.
    // Only four cells exist here, though the layout knows more, so the two calls below must cope
    // with cells the form does not have.
    auto *value = new QLineEdit(&form);
    value->setObjectName("e_value1_1");
    auto *corr = new QLineEdit(&form);
    corr->setObjectName("e_corr_1");
    auto *limit = new QLineEdit(&form);
    limit->setObjectName("e_det_limit1");
    auto *time = new QLineEdit(&form);
    time->setObjectName("e_meas_time");
    methods::MethodFileLayout layout;
    layout.components = 1;
    methods::MethodFile file = methods::MethodFile::shaped(layout);
    // Both this text and 0.05 round to the same float, so the cell shows the short form. The
    // correction factor below likewise reads as 1.1f and appears as "1.10".
    file.values[1][0] = "0.0500000007"; // nine digits of 0.05 in single precision
    file.correction[0] = "1.1000000238";
    file.detection[0] = "ten";
    methods::fileNamesToEditor(&form, layout, file);
    methods::fileLimitsToEditor(&form, layout, file);
    EXPECT_EQ(value->text(), "0.05");
    EXPECT_EQ(corr->text(), "1.10");
    // Text that is no number reaches the cell unchanged, so the user sees what the file held.
    EXPECT_EQ(limit->text(), "ten");
    EXPECT_GT(limit->minimumWidth(), limit->fontMetrics().horizontalAdvance("ten"));
}

// ---- ROI dialog -------------------------------------------------------------------------

TEST(RoiDialog, TwelveRowsOnlyEditedRowsChangeAndInvertedEditsSwapWithOneWarning)
{
    methods::RoiWindows w;
    for (int i = 0; i < 6; ++i) {
        w.low[i] = 100.0f * float(i + 1);
        w.high[i] = 100.0f * float(i + 1) + 50.0f;
    }
    // This value and the next two would be altered if the dialog wrote back every row: one
    // rounded, one clamped to the range, one pair swapped. They show that untouched rows skip all
    // of this.
    w.low[0] = 661.657f;  // more decimals than the dialog shows
    w.high[5] = 12000.0f; // above its range
    w.low[4] = 900.0f;    // an inverted window nobody touches
    w.high[4] = 800.0f;
    const methods::RoiWindows before = w;

    ModalDriver driver;
    QStringList labels;
    QString title;
    // The answer has to be queued before the call, because editRoiWindows() does not return until
    // its dialog is closed.
    driver.handlers.push_back(methodtest::answerRows({{"Roi2_low", 500}, {"Roi2_high", 400}}, true, &title, &labels));
    ASSERT_TRUE(methods::editRoiWindows("Soil/KUTh", "U", w, methods::SwapAndWarn, nullptr));
    EXPECT_EQ(title, "Soil/KUTh - U - ROI");
    EXPECT_EQ(labels, (QStringList{"Roi1_low", "Roi1_high", "Roi2_low", "Roi2_high", "Roi3_low", "Roi3_high",
                                   "Roi4_low", "Roi4_high", "Roi5_low", "Roi5_high", "Roi6_low", "Roi6_high"}));
    // The user entered 500 as low and 400 as high; SwapAndWarn stores them in ascending order.
    EXPECT_EQ(w.low[1], 400.0f);
    EXPECT_EQ(w.high[1], 500.0f);
    // Bits are compared, not values, so even a rounding in the last digit of an untouched window
    // would fail.
    for (int i : {0, 2, 3, 4, 5}) {
        EXPECT_EQ(bitsOf(w.low[i]), bitsOf(before.low[i])) << i;
        EXPECT_EQ(bitsOf(w.high[i]), bitsOf(before.high[i])) << i;
    }
    // One box only: window 5 is inverted as well, but nobody edited it, so it is neither swapped
    // nor reported.
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_EQ(driver.boxes[0].title, "Roi error");
    EXPECT_EQ(driver.boxes[0].text, "Error in ROI 2!");
    EXPECT_EQ(driver.boxes[0].icon, QMessageBox::Warning);

    // Stored as entered, without a word.
    methods::RoiWindows asEntered = before;
    driver.handlers.push_back(methodtest::answerRows({{"Roi2_low", 500}, {"Roi2_high", 400}}, true));
    ASSERT_TRUE(methods::editRoiWindows("Soil", "U", asEntered, methods::AsEntered, nullptr));
    EXPECT_EQ(asEntered.low[1], 500.0f);
    EXPECT_EQ(asEntered.high[1], 400.0f);
    // Still the one box from the first dialog, so AsEntered stored the inverted pair without a
    // warning.
    EXPECT_EQ(driver.boxes.size(), 1);

    // Cancelled: nothing changes.
    methods::RoiWindows cancelled = before;
    driver.handlers.push_back(methodtest::answerRows({{"Roi1_low", 1}}, false));
    EXPECT_FALSE(methods::editRoiWindows("Soil", "U", cancelled, methods::SwapAndWarn, nullptr));
    // memcmp covers all twelve bounds at once, the untouched ones included.
    EXPECT_EQ(std::memcmp(&cancelled, &before, sizeof before), 0);
}

// ---- Spectrum text file -----------------------------------------------------------------

struct SpectrumCase {
    // One input text with its expected outcome. The message is checked for successful reads too,
    // where it must be empty.
    const char *name;
    QByteArray text;
    methods::SpectrumRead result;
    QVector<uint32_t> counts; // expected when read
    QString message;
};

// Puts a line end after every line, the last one included. Cases about other line ends spell out
// their bytes instead.
QByteArray lines(std::initializer_list<const char *> l)
{
    QByteArray out;
    for (const char *s : l) out += QByteArray(s) + '\n';
    return out;
}

TEST(SpectrumFile, LineThreePlusIHoldsChannelIAndTheLineCountRuleStays)
{
    using R = methods::SpectrumRead;
    const QString tooShort = "File must have 7 or 8 lines!"; // 4 channels
    const QVector<uint32_t> c = {10, 20, 30, 40};
    // With 4 channels, two time lines and four counts are enough, and whatever follows does not
    // spoil the read. An empty line ends the counts, so the seven-line case with a gap is too
    // short. In Lenient mode letters count as 0, and -5 wraps to 4294967296 - 5 = 4294967291.
    const SpectrumCase cases[] = {
        {"download form", lines({"5", "6", "10", "20", "30", "40"}), R::Ok, c, ""},
        {"with a trailer", lines({"5", "6", "10", "20", "30", "40", "712 0.5 3 0"}), R::Ok, c, ""},
        {"trailer and more", lines({"5", "6", "10", "20", "30", "40", "7 1 2 3", "x", "junk", "junk"}), R::Ok, c, ""},
        {"no final line end", "5\n6\n10\n20\n30\n40", R::Ok, c, ""},
        {"crlf", "5\r\n6\r\n10\r\n20\r\n30\r\n40\r\n", R::Ok, c, ""},
        {"one field after", lines({"5", "6", "10", "20", "30", "40", "99", "98"}), R::Ok, c, ""},
        {"two-field trailer", lines({"5", "6", "10", "20", "30", "40", "1 2"}), R::Ok, c, ""},
        {"one count short", lines({"5", "6", "10", "20", "30"}), R::TooShort, {}, tooShort},
        {"empty line among counts", lines({"5", "6", "10", "", "30", "40", "50"}), R::TooShort, {}, tooShort},
        {"empty file", "", R::TooShort, {}, tooShort},
        {"letters count 0", lines({"5", "6", "10", "abc", "30", "40"}), R::Ok, {10, 0, 30, 40}, ""},
        {"full range counts",
         lines({"5", "6", "4294967295", "-5", "0", "1"}),
         R::Ok,
         {4294967295u, 4294967291u, 0, 1},
         ""},
    };
    for (const SpectrumCase &t : cases) {
        methods::SpectrumText s;
        // The preset text proves that the reader sets the message on success as well, to an empty
        // string.
        QString message = "unset";
        EXPECT_EQ(methods::readSpectrum(t.text, 4, methods::Lenient, s, &message), t.result) << t.name;
        EXPECT_EQ(message, t.message) << t.name;
        if (t.result == R::Ok) {
            EXPECT_EQ(s.counts, t.counts) << t.name;
            EXPECT_EQ(s.liveTime, 5u) << t.name;
            EXPECT_EQ(s.clockTime, 6u) << t.name;
        }
    }
    methods::SpectrumText s;
    ASSERT_EQ(
        methods::readSpectrum(lines({"5", "6", "1", "2", "3", "4", "712 0.5 3 0"}), 4, methods::Lenient, s, nullptr),
        R::Ok);
    // The line after the last count is split at its blanks and handed over as text; the reader
    // does not interpret the fields.
    EXPECT_EQ(s.trailer, (QStringList{"712", "0.5", "3", "0"}));
    // The two numbers are the channel count plus 3 and plus 4.
    EXPECT_EQ(methods::lineCountMessage(1024), "File must have 1027 or 1028 lines!");
    EXPECT_EQ(methods::lineCountMessage(256), "File must have 259 or 260 lines!");
}

TEST(SpectrumFile, StrictReadersRefuseANonNumberWithTheLinesRule)
{
    const struct {
        QByteArray text;
        QString message;
    } cases[] = {
        {lines({"x", "6", "1", "2", "3", "4"}), "First line must be live time!"},
        {lines({"5", "-6", "1", "2", "3", "4"}), "Second line must be clock time!"},
        {lines({"5", "6", "1", "2", "3.5", "4"}), "Line between 2 and 5 must be spectrum data!"},
    };
    for (const auto &c : cases) {
        methods::SpectrumText s;
        QString message;
        EXPECT_EQ(methods::readSpectrum(c.text, 4, methods::Strict, s, &message), methods::SpectrumRead::NotANumber);
        EXPECT_EQ(message, c.message);
    }
}

TEST(SpectrumFile, DownloadWritesNPlusTwoLinesThatReadBackWhole)
{
    testsupport::TempDir dir;
    QVector<uint32_t> counts(1024);
    for (int i = 0; i < counts.size(); ++i) counts[i] = uint32_t(i * 7919u);
    // Above INT_MAX, so a count that went through a signed 32-bit integer on the way would not
    // come back.
    counts[1023] = 4000000000u;
    const QString path = q(dir.file("s.spc"));
    ASSERT_TRUE(methods::writeSpectrumFile(path, 1ull << 33, 600000000, counts.constData(), counts.size()));
    const std::string text = testsupport::readFile(dir.file("s.spc"));
    // Two time lines and 1024 counts, with a line end after each. No trailer is written.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1026);
    // The live time of 2^33 does not fit 32 bits. The two time lines take 11 and 10 characters,
    // and the 22nd is the first count, 0.
    EXPECT_EQ(text.substr(0, 22), "8589934592\n600000000\n0");
    methods::SpectrumText s;
    ASSERT_EQ(methods::readSpectrumFile(path, 1024, methods::Lenient, s, nullptr), methods::SpectrumRead::Ok);
    EXPECT_EQ(s.counts, counts);
    EXPECT_EQ(s.liveTime, 1ull << 33);
    // A 256-channel reader takes the first 256 counts of it.
    ASSERT_EQ(methods::readSpectrumFile(path, 256, methods::Lenient, s, nullptr), methods::SpectrumRead::Ok);
    EXPECT_EQ(s.counts, counts.mid(0, 256));
    // A file that does not exist gives CannotOpen, a different result from Refused, which stands
    // for a file of the wrong kind.
    EXPECT_EQ(methods::readSpectrumFile(q(dir.file("none.spc")), 256, methods::Lenient, s, nullptr),
              methods::SpectrumRead::CannotOpen);
    // The directory is not created; writing into a missing one simply fails.
    EXPECT_FALSE(methods::writeSpectrumFile(q(dir.file("no/such/dir/s.spc")), 1, 2, counts.constData(), 4));
}

// ---- Method text file -------------------------------------------------------------------

methods::MethodFile sampleFile(const methods::MethodFileLayout &layout)
{
    // shaped() sizes all lists for the layout; the indexed assignments below depend on it.
    methods::MethodFile f = methods::MethodFile::shaped(layout);
    f.name = "Soil KUTh";
    for (int k = 0; k < layout.components; ++k) {
        f.componentNames[k] = QString("C%1").arg(k + 1);
        f.units[k] = "ppm";
        // Corrections, limits and values are kept as text, while the ROI bounds are floats. Going
        // through number() gives the text the form the writer uses for floats.
        f.correction[k] = methods::number(1.0f + 0.05f * float(k));
        f.detection[k] = "0.5";
        f.alarm[k] = "1e+06";
        for (int i = 0; i < 6; ++i) {
            f.roiLow[k][i] = 661.657f + float(i);
            f.roiHigh[k][i] = 1.5e-5f * float(k + 1);
        }
    }
    // There is one row more than there are components, row 0 being extra. Each cell gets 0.5 x (r
    // + 1) + j, so row 1 starts at 1 and row 0 at 0.5, which lets the layout test tell which row
    // stands on which line.
    for (int r = 0; r <= layout.components; ++r)
        for (int j = 0; j < layout.values; ++j) f.values[r][j] = methods::number(0.5f * float(r + 1) + float(j));
    f.times[0] = 300;
    f.times[1] = 4000000000u;
    f.times[2] = 0;
    return f;
}

// Fills both blocks of one set, 1024 and 256 channels. The set number goes into the clock time and
// the counts, so spectra stored under the wrong set would be noticed, and the last count is the
// largest a uint32_t can hold.
void addSpectra(methods::MethodFile &f, int set)
{
    f.spectra[set].flag = 1;
    for (int t = 0; t < 2; ++t) {
        methods::MethodFileBlock &b = f.spectra[set].blocks[t];
        b.liveTime = 5990000000ull;
        b.clockTime = 6000000000ull + uint64_t(set);
        b.counts.resize(methods::kBlockChannels[t]);
        for (int i = 0; i < b.counts.size(); ++i) b.counts[i] = uint32_t(i * 31 + set);
        b.counts.last() = 4294967295u;
        b.fwhm100 = 71200;
        b.calibration[0] = 0.5f;
        b.calibration[1] = 2.98f;
        b.calibration[2] = 1.5e-5f;
    }
}

bool sameFile(const methods::MethodFile &a, const methods::MethodFile &b)
{
    if (a.name != b.name || a.componentNames != b.componentNames || a.units != b.units || a.values != b.values ||
        a.roiLow != b.roiLow || a.roiHigh != b.roiHigh || a.correction != b.correction || a.detection != b.detection ||
        a.alarm != b.alarm || std::memcmp(a.times, b.times, sizeof a.times) != 0 ||
        a.spectra.size() != b.spectra.size())
        return false;
    for (int s = 0; s < a.spectra.size(); ++s) {
        if (a.spectra[s].flag != b.spectra[s].flag) return false;
        // The file holds only a 0 for an unused set, so whatever its blocks contain cannot survive
        // a round trip and is not compared.
        if (!a.spectra[s].flag) continue;
        for (int t = 0; t < 2; ++t) {
            const auto &x = a.spectra[s].blocks[t], &y = b.spectra[s].blocks[t];
            // The calibration is compared as bytes, so a lost sign of zero or a changed last bit
            // counts as a difference.
            if (x.liveTime != y.liveTime || x.clockTime != y.clockTime || x.counts != y.counts ||
                x.fwhm100 != y.fwhm100 || std::memcmp(x.calibration, y.calibration, sizeof x.calibration) != 0)
                return false;
        }
    }
    return true;
}

// Reads from memory, without a file on disk. The byte array must outlive the buffer, which only
// refers to it.
bool readText(const QString &text, const methods::MethodFileLayout &layout, methods::MethodFile &out)
{
    QByteArray bytes = text.toUtf8();
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    return methods::readMethodFile(b, layout, out);
}

TEST(MethodFile, WritesTheLayoutsLinesAndReadsItBack)
{
    const methods::MethodFileLayout hz8;
    // For 6 components and 6 values: 1 name, 12 lines of component names and units, 7 x 6 values,
    // 6 x 12 ROI bounds, 3 x 6 correction, detection and alarm lines, and 3 times make 148. With
    // nine of each, 1 + 18 + 90 + 108 + 27 + 3 = 247.
    EXPECT_EQ(hz8.headerLines(), 148);
    methods::MethodFileLayout vn16;
    vn16.components = vn16.values = 9;
    vn16.standards = 10;
    EXPECT_EQ(vn16.headerLines(), 247);

    // No spectra in use: the header and eight flag lines of 0.
    methods::MethodFile plain = sampleFile(hz8);
    QString text = methods::methodFileText(hz8, plain);
    QStringList l = text.split('\n');
    // The text ends with a line end, so the split leaves one empty string behind the last line. It
    // is taken off before lines are counted.
    ASSERT_EQ(l.takeLast(), "");
    ASSERT_EQ(l.size(), 148 + 8);
    EXPECT_EQ(l[0], "Soil KUTh");
    EXPECT_EQ(l[1], "C1");
    EXPECT_EQ(l[2], "ppm");
    // The values start after 1 + 12 lines, at index 13. Rows 1 to 6 take 36 lines up to index 48,
    // then row 0 follows at 49, and the ROI bounds start at 55 with low and high in turn.
    EXPECT_EQ(l[13], "1");       // value 1 of row 1 (rows 1 to 6 first)
    EXPECT_EQ(l[14], "2");       // value 2 of row 1
    EXPECT_EQ(l[49], "0.5");     // value 1 of row 0
    EXPECT_EQ(l[55], "661.657"); // ROI 1 low of component 1
    EXPECT_EQ(l[56], "1.5e-05");
    EXPECT_EQ(l[139], "1e+06"); // alarm limit 1
    EXPECT_EQ(l.mid(145, 3), (QStringList{"300", "4000000000", "0"}));
    EXPECT_EQ(l.mid(148), (QStringList{"0", "0", "0", "0", "0", "0", "0", "0"}));
    methods::MethodFile back;
    ASSERT_TRUE(readText(text, hz8, back));
    EXPECT_TRUE(sameFile(back, plain));

    // Spectra of standards 0 and 3 and of the local background.
    methods::MethodFile full = sampleFile(hz8);
    for (int set : {0, 3, 7}) addSpectra(full, set);
    full.spectra[3].blocks[1].counts.resize(100); // a shorter stored spectrum is padded with zeros
    text = methods::methodFileText(hz8, full);
    l = text.split('\n');
    l.removeLast();
    // A used set adds, for each of its two blocks, two times and a trailer next to the counts: 2 x
    // 3 + 1024 + 256 = 1286 lines.
    EXPECT_EQ(l.size(), 148 + 8 + 3 * (2 * 3 + 1024 + 256));
    EXPECT_EQ(l[148], "1");
    EXPECT_EQ(l[149], "5990000000");
    // The flag is at index 148 and the two times at 149 and 150, so 1024 counts fill 151 to 1174
    // and the trailer is at 1175.
    EXPECT_EQ(l[149 + 2 + 1024], "71200 0.5 2.98 1.5e-05");
    ASSERT_TRUE(readText(text, hz8, back));
    // Growing the list again fills it with zeros, which is what the writer put in place of the
    // missing 156 counts.
    full.spectra[3].blocks[1].counts.resize(256);
    EXPECT_TRUE(sameFile(back, full));

    // Trailing empty lines and CR line ends are fine.
    QString crlf = text;
    crlf.replace("\n", "\r\n");
    EXPECT_TRUE(readText(crlf + "\n\n", hz8, back));

    // Names lose their control characters.
    methods::MethodFile odd = plain;
    odd.name = "Soil\nKUTh";
    odd.componentNames[0] = "K\r";
    ASSERT_TRUE(readText(methods::methodFileText(hz8, odd), hz8, back));
    EXPECT_EQ(back.name, "SoilKUTh");
    EXPECT_EQ(back.componentNames[0], "K");

    // The VN-16 form round-trips through its own layout.
    methods::MethodFile nine = sampleFile(vn16);
    addSpectra(nine, 10);
    const QString nineText = methods::methodFileText(vn16, nine);
    ASSERT_TRUE(readText(nineText, vn16, back));
    EXPECT_TRUE(sameFile(back, nine));
    // A longer header does not fit the smaller layout. The file does not state its layout, so the
    // reader depends on the caller passing the right one.
    EXPECT_FALSE(readText(nineText, hz8, back));
}

TEST(MethodFile, FloatsTakeTheDefaultFormWhenItReadsBackElseTheDigitsThatDo)
{
    const struct {
        float v;
        const char *text;
    } cases[] = {
        {0.5f, "0.5"},        {661.657f, "661.657"},     {1e6f, "1e+06"},           {0.1f, "0.1"},
        {1.5e-5f, "1.5e-05"}, {0.2469134f, "0.2469134"}, {16777216.0f, "16777216"}, {0.123456789f, "0.12345679"},
        {-0.0f, "-0"}};
    // The default form has six significant digits. 16777216 would become 1.67772e+07 and read back
    // as 16777200, so it is written with the digits it needs, while 661.657 and 1e+06 pass as they
    // are.
    for (const auto &c : cases) {
        EXPECT_EQ(methods::number(c.v), c.text);
        EXPECT_EQ(bitsOf(methods::number(c.v).toFloat()), bitsOf(c.v)) << c.text;
    }
}

TEST(MethodFile, SinglePrecisionExtremesReadBackAndValuesBeyondAreRefused)
{
    // The shortest text of FLT_MAX reads as a double a little above it.
    const methods::MethodFileLayout hz8;
    methods::MethodFile extremes = sampleFile(hz8);
    addSpectra(extremes, 0);
    // Both ends of the float range and the smallest denormal, which must not come back as zero.
    const float values[3] = {-FLT_MAX, FLT_MAX, std::numeric_limits<float>::denorm_min()};
    std::memcpy(extremes.spectra[0].blocks[0].calibration, values, sizeof values);
    extremes.roiHigh[0][0] = FLT_MAX;
    methods::MethodFile back;
    ASSERT_TRUE(readText(methods::methodFileText(hz8, extremes), hz8, back));
    EXPECT_TRUE(sameFile(back, extremes));

    // What decides is the float the text rounds to. 3.40282356e+38 is slightly above FLT_MAX but
    // still rounds to it; 3.4028236e+38 is past the halfway point to 2^128, rounds beyond the
    // range and is refused.
    const struct {
        const char *text;
        bool ok;
        float value;
    } cases[] = {{"3.4028235e+38", true, FLT_MAX},   {"-3.4028235e+38", true, -FLT_MAX},
                 {"3.40282356e+38", true, FLT_MAX}, {"3.4028236e+38", false, 0},
                 {"1e39", false, 0},                {"-1e300", false, 0},
                 {"nan", true, 0},                  {"0.5", true, 0.5f}};
    for (const auto &c : cases) {
        float v = 0;
        EXPECT_EQ(methods::parseFloat(c.text, &v), c.ok) << c.text;
        // A NaN is unequal even to itself, so for that text only the successful parse is checked.
        if (c.ok && !std::isnan(v)) EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(MethodFile, ShortOrForeignFilesAreRefusedWhole)
{
    const methods::MethodFileLayout hz8;
    methods::MethodFile full = sampleFile(hz8);
    addSpectra(full, 2);
    const QStringList good = methods::methodFileText(hz8, full).split('\n');
    auto joined = [](QStringList l) { return l.join('\n') + '\n'; };
    // The line number counts from 1, as an editor or the reader's messages do. The empty string
    // after the final line end is removed first, since joined() adds that line end again.
    auto replaced = [&](int line, const QString &with) {
        QStringList l = good;
        l.removeLast();
        l[line - 1] = with;
        return joined(l);
    };
    QStringList truncated = good;
    truncated.removeLast();
    // This keeps the header and the flags of sets 0 to 2. The last flag is 1, so the reader
    // expects a block and meets the end of the file.
    const QStringList noBlock = truncated.mid(0, 148 + 3);
    QStringList lessCounts = truncated;
    // Set 2's block starts at index 151 with two times, so this takes out its second count. The
    // trailer then stands where the last count should be.
    lessCounts.removeAt(148 + 3 + 3); // a 1024-channel block with 1023 counts
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"empty", ""},
        {"the last line cut", joined(truncated.mid(0, truncated.size() - 1))},
        {"flag lines missing", joined(truncated.mid(0, 150))},
        {"a flagged block missing", joined(noBlock)},
        {"a block one count short", joined(lessCounts)},
        {"a value that is text", replaced(14, "abc")},
        {"a ROI bound that is text", replaced(56, "low")},
        {"a time with decimals", replaced(146, "300.5")},
        {"a negative count", replaced(148 + 6, "-1")},
        {"a trailer of three fields", replaced(148 + 3 + 2 + 1024 + 1, "712 0.5 3")},
        {"more than the method holds", joined(truncated) + "1\n"},
    };
    for (const auto &c : cases) {
        methods::MethodFile out;
        // A marker that must survive: a refused file may not leave a half-filled method in the
        // caller's object.
        out.name = "untouched";
        QString why;
        QByteArray bytes = c.text.toUtf8();
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        EXPECT_FALSE(methods::readMethodFile(b, hz8, out, &why)) << c.name;
        EXPECT_EQ(out.name, "untouched") << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
    }
}

// A picked file may be anything: what is not a regular file, or larger than the
// layout's lines can be, is refused before it is read; a line past its bound as
// soon as it is met. Every standard with its spectra and long names stays inside.
TEST(MethodFile, APickedFileGoesThroughTheGateOfItsLayout)
{
    testsupport::TempDir dir;
    for (const bool vn16 : {false, true}) {
        SCOPED_TRACE(vn16 ? "VN-16" : "HZ-8");
        methods::MethodFileLayout layout;
        if (vn16) {
            layout.components = layout.values = 9;
            layout.standards = 10;
            layout.localBackground = false;
        }
        methods::MethodFile full = sampleFile(layout);
        for (int set = 0; set < full.spectra.size(); ++set) addSpectra(full, set);
        // The longest name line allowed, one byte per character, so the size check below runs with
        // a full method and a name at its bound.
        full.name = QString(int(methods::kMaxMethodTextLineBytes), QLatin1Char('n'));
        const QString path = q(dir.file("full.txt"));
        ASSERT_TRUE(methods::writeMethodFile(path, layout, full));
        EXPECT_LT(QFileInfo(path).size(), layout.maxFileBytes());
        methods::MethodFile back;
        QString why;
        ASSERT_TRUE(methods::readMethodFile(path, layout, back, &why)) << why.toStdString();
        EXPECT_TRUE(sameFile(back, full));
    }

    const methods::MethodFileLayout hz8;
    const std::string image = dir.file("disk.img"), pipe = dir.file("pipe.txt"), limit = dir.file("limit.txt");
    // A sparse file reports its full size of 1 GB without filling the disk. The second one is a
    // single byte over the limit and pins the exact boundary.
    ASSERT_TRUE(testsupport::writeSparseFile(image, 1LL << 30));
    ASSERT_TRUE(testsupport::writeSparseFile(limit, hz8.maxFileBytes() + 1));
    // Opening a named pipe for reading normally blocks until somebody writes to it. The kind of
    // file must be checked first, or the dialog would hang.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The limit is rounded up to whole kB, so the message never names a size below the one really
    // applied.
    const QString tooLarge =
        QString("This is not a method file: the file is larger than %1 kB.").arg((hz8.maxFileBytes() + 1023) / 1024);
    const struct {
        std::string path;
        QString why;
    } refused[] = {
        {image, tooLarge},
        {limit, tooLarge},
        {pipe, "This is not a method file: \"pipe.txt\" is a named pipe."},
        {"/dev/zero", "This is not a method file: \"zero\" is a device."},
    };
    for (const auto &c : refused) {
        methods::MethodFile out;
        out.name = "untouched";
        QString why;
        EXPECT_FALSE(methods::readMethodFile(q(c.path), hz8, out, &why)) << c.path;
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(out.name, "untouched");
    }

    // A name line of the bound reads; one longer refuses the file at its line.
    methods::MethodFile f = sampleFile(hz8);
    f.componentNames[0] = QString(int(methods::kMaxMethodTextLineBytes), QLatin1Char('c'));
    QString text = methods::methodFileText(hz8, f);
    methods::MethodFile out;
    EXPECT_TRUE(readText(text, hz8, out));
    text.replace(QString(int(methods::kMaxMethodTextLineBytes), QLatin1Char('c')),
                 QString(int(methods::kMaxMethodTextLineBytes) + 1, QLatin1Char('c')));
    QByteArray bytes = text.toUtf8();
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    QString why;
    EXPECT_FALSE(methods::readMethodFile(b, hz8, out, &why));
    EXPECT_EQ(why, "This is not a method file: line 2 is longer than 4096 bytes.");
    // A value is a number's line.
    text = methods::methodFileText(hz8, f);
    QStringList lines = text.split('\n');
    lines[13] = QString(129, QLatin1Char('1'));
    bytes = lines.join('\n').toUtf8();
    QBuffer c(&bytes);
    c.open(QIODevice::ReadOnly);
    EXPECT_FALSE(methods::readMethodFile(c, hz8, out, &why));
    EXPECT_EQ(why, "This is not a method file: line 14 is longer than 128 bytes.");
}

TEST(SpectrumFile, APickedFileIsReadNoFurtherThanItsChannelsLines)
{
    testsupport::TempDir dir;
    const std::string image = dir.file("disk.img"), pipe = dir.file("pipe.spc");
    ASSERT_TRUE(testsupport::writeSparseFile(image, 1LL << 30));
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        QString message;
    } refused[] = {
        {image, "This is not a spectrum file: line 1 is longer than 128 bytes."},
        {pipe, "This is not a spectrum file: \"pipe.spc\" is a named pipe."},
        {"/dev/zero", "This is not a spectrum file: \"zero\" is a device."},
    };
    for (const auto &c : refused) {
        methods::SpectrumText s;
        QString message;
        EXPECT_EQ(methods::readSpectrumFile(q(c.path), 1024, methods::Lenient, s, &message),
                  methods::SpectrumRead::Refused)
            << c.path;
        EXPECT_EQ(message, c.message);
        // The refusal leaves no counts behind, so a caller cannot mistake part of a foreign file
        // for a spectrum.
        EXPECT_TRUE(s.counts.isEmpty());
    }
    // A count line of the bound reads (blanks around the number); one past it refuses.
    const QByteArray bound = QByteArray(120, ' ') + "12345678";
    const auto withCount = [](const QByteArray &line) { return "5\n6\n1\n" + line + "\r\n3\n4\n"; };
    methods::SpectrumText s;
    EXPECT_EQ(methods::readSpectrum(withCount(bound), 4, methods::Strict, s, nullptr), methods::SpectrumRead::Ok);
    EXPECT_EQ(s.counts, (QVector<uint32_t>{1, 12345678, 3, 4}));
    QString message;
    // One more blank makes 129 bytes. Lenient mode forgives bad numbers, but not a line that is
    // too long.
    EXPECT_EQ(methods::readSpectrum(withCount(" " + bound), 4, methods::Lenient, s, &message),
              methods::SpectrumRead::Refused);
    EXPECT_EQ(message, "This is not a spectrum file: line 4 is longer than 128 bytes.");
}

TEST(MethodFile, WrittenWholeOrNotAtAll)
{
    testsupport::TempDir dir;
    const methods::MethodFileLayout hz8;
    const methods::MethodFile f = sampleFile(hz8);
    QString why;
    // The directory does not exist, so the write must fail with a reason the dialog can show.
    EXPECT_FALSE(methods::writeMethodFile(q(dir.file("missing/m.txt")), hz8, f, &why));
    EXPECT_FALSE(why.isEmpty());
    ASSERT_TRUE(methods::writeMethodFile(q(dir.file("m.txt")), hz8, f));
    methods::MethodFile back;
    ASSERT_TRUE(methods::readMethodFile(q(dir.file("m.txt")), hz8, back));
    EXPECT_TRUE(sameFile(back, f));
}

} // namespace
