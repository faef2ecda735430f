// The VN-20A method calibration dialog, driven from the tab's "Method calibration"
// button against the simulated VN-20A: the method list, the editor's save and
// factory reset, the ROI windows, the standard spectra with the instrument's one
// local background, and the method text files.
#include "instruments/common/methods/common.h"
#include "instruments/vn20a/vn20a_method_calib_widget.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/method_dialog_support.h"
#include "tests/instruments/vn20a_fixture.h"
#include "tests/sim/sim_hz8_methods.h"
#include "tests/sim/sim_p12_records.h"
#include "tests/support/temp_dir.h"

#include "spectrum/spec_graph.h"
#include "wizards/spec_widget.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using orvsim::Bytes;
using testsupport::BoxSeen;
using testsupport::ModalDriver;
using testsupport::TempDir;

// Stride of one row in the method record: a 16-byte method name comes first, then the rows, which
// these tests index 0 to 6. Row 0 thus starts at byte 16, row 1 at 158 and row 2 at 300, and every
// offset added to rowAt() below counts from the start of its row.
const size_t kRow = 142;
size_t rowAt(int r) { return 16 + kRow * size_t(r); }

QString q(const std::string &s) { return QString::fromStdString(s); }

// Copies the four bytes instead of casting the pointer, because a row offset need not be aligned
// for a float. The bytes are taken in the host's order, and the caller must make sure that at + 4
// lies within the record.
float getF(const Bytes &b, size_t at)
{
    float f;
    std::memcpy(&f, b.data() + at, 4);
    return f;
}
void putF(Bytes &b, size_t at, float f) { std::memcpy(b.data() + at, &f, 4); }
// Low byte first: the bytes E8 FD give 65000, the slot that addresses the local background in the
// 8352 and 8353 requests.
uint16_t getU16(const Bytes &b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
// Flattens each box to "title / text", so that one comparison checks the number of boxes, their
// order and their wording, and a failure prints all of it.
QStringList titles(const QList<BoxSeen> &boxes)
{
    QStringList out;
    for (const BoxSeen &b : boxes) out << b.title + " / " + b.text;
    return out;
}

// Looks the dialog and its widgets up again on every call instead of caching them. Moving from the
// list to the editor and back replaces the dialog, so a pointer held across a page change would
// dangle; tests that want to watch the old dialog go hold it in a QPointer.
class Vn20aMethods : public vn20atest::Vn20aTest {
protected:
    VN20AMethodCalibrationWidget *dialog() const { return tab->methodDialog(); }
    // Gives an empty string when there is no dialog, no stack or no current page, so a comparison
    // with a page name fails cleanly instead of dereferencing null.
    static QString page(const VN20AMethodCalibrationWidget *d)
    {
        auto *w = d ? d->findChild<QStackedWidget *>("widgets") : nullptr;
        return w && w->currentWidget() ? w->currentWidget()->objectName() : QString();
    }
    // Null when no dialog is open or no button has exactly this object name; findChild does not
    // forgive a different spelling.
    QPushButton *button(const QString &name) const
    {
        return dialog() ? dialog()->findChild<QPushButton *>(name) : nullptr;
    }
    QLineEdit *line(const QString &name) const { return dialog() ? dialog()->findChild<QLineEdit *>(name) : nullptr; }
    VN20AMethodCalibrationWidget *openList()
    {
        click(command("Method calibration"));
        return dialog();
    }
    // Goes through the list as a user would. The returned dialog is the one that exists after the
    // click on the method, not the one openList() returned. Slots count from 1, as the button
    // names do.
    VN20AMethodCalibrationWidget *openEditor(int slot)
    {
        openList();
        click(button(QStringLiteral("btn_method_%1").arg(slot)));
        return dialog();
    }
    // Returns a copy of what the simulated instrument holds, not what was last sent, so a test can
    // tell a stored record from a refused one. An unknown name gives an empty result.
    Bytes stored(const std::string &name)
    {
        Bytes b;
        handheld([&](orvsim::HandheldState &h) {
            auto it = h.methods.find(name);
            if (it != h.methods.end()) b = it->second;
        });
        return b;
    }
    // Same idea as stored(), for one spectrum. In these tests type 0 is the block of 1024 channels
    // and type 1 the one of 256; a slot without a spectrum gives an empty result, so check the
    // size before reading offsets.
    Bytes spectrum(const std::string &method, int slot, int type)
    {
        Bytes b;
        handheld([&](orvsim::HandheldState &h) {
            auto it = h.method_spectra.find(orvsim::MethodSpectrumKey(method, slot, type));
            if (it != h.method_spectra.end()) b = it->second;
        });
        return b;
    }
    // Counts only requests made after the mark `from`, so the traffic of opening a page does not
    // disturb the count of a later click.
    size_t count(int code, size_t from) const { return requestsSince(from, code).size(); }
};

// ---- The list and the editor ----------------------------------------------------------

TEST_F(Vn20aMethods, TheListShowsSixNamesAndEachPageIsAFreshDialog)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    // QPointer turns null when the dialog is destroyed, which is how the check after the click
    // proves that the list page is gone and not merely hidden.
    QPointer<VN20AMethodCalibrationWidget> list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), "Calibration methods");
    EXPECT_EQ(page(list), "select_method");
    EXPECT_EQ(list->height(), 300);
    EXPECT_GE(list->width(), 210);
    QStringList texts;
    for (int n = 1; n <= 6; ++n) texts << button(QStringLiteral("btn_method_%1").arg(n))->text();
    EXPECT_EQ(texts,
              (QStringList{"KUTh pallet", "Concrete", "Gravel", "Not Defined 4", "Not Defined 5", "Not Defined 6"}));
    for (const char *hidden : {"btn_save_to_file", "btn_load_from_file", "btn_go_back", "btn_save"})
        EXPECT_TRUE(button(hidden)->isHidden()) << hidden;

    // The mark is set before the click because opening the editor is itself what sends the 8346
    // request whose name is checked below.
    size_t from = mark();
    click(button("btn_method_2"));
    QPointer<VN20AMethodCalibrationWidget> editor = dialog();
    // The old dialog may outlive the click that replaced it, so its end is checked only after the
    // pending events have been drained.
    paneltest::drain();
    EXPECT_TRUE(list.isNull());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->methodName(), "Concrete");
    EXPECT_EQ(editor->methodIndex(), 2);
    EXPECT_EQ(orvsim::getText(last(8346, from), 0, 16), "Concrete");
    EXPECT_EQ(page(editor), "edit_method");
    EXPECT_GE(editor->width(), methodtest::designedWidthOnScreen(editor, 1400));
    EXPECT_TRUE(methodtest::buttonInReach(editor, button("btn_save")));
    EXPECT_EQ(line("e_comp_name1")->text(), "K");
    EXPECT_EQ(line("e_value1_1")->text(), "2.5");
    // Row 0 shows a correction of 1 in a field the user cannot change, unlike the rows after it,
    // whose corrections other tests edit.
    EXPECT_EQ(line("e_corr_0")->text(), "1");
    EXPECT_FALSE(line("e_corr_0")->isEnabled());
    EXPECT_EQ(line("e_meas_time")->text(), "120");
    // Standards 0 to 3 and the local background hold spectra.
    for (int r = 0; r <= 6; ++r) EXPECT_EQ(button(QStringLiteral("btn_show%1").arg(r))->isEnabled(), r <= 3) << r;
    EXPECT_TRUE(button("btn_download_u_bg")->isEnabled());
    EXPECT_TRUE(button("btn_upoad3")->isEnabled());
    // The chosen method is also remembered in the application settings, by number and by name, and
    // the two must agree with the editor that was opened.
    EXPECT_EQ(QSettings().value("VN20_methods/method_index").toInt(), 2);
    EXPECT_EQ(QSettings().value("VN20_methods/method_name").toString(), "Concrete");

    click(button("btn_go_back"));
    paneltest::drain();
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(page(dialog()), "select_method");
    EXPECT_TRUE(driver.boxes.isEmpty()) << titles(driver.boxes).join("; ").toStdString();
}

// A method whose fields the editor's forms would round.
Bytes awkward(const std::string &name)
{
    // Each value is picked to be lost if the record were rebuilt from the form: 0.123456789 has
    // more digits than a form would keep, 1e10 is far outside a usual alarm level, and the
    // component name has eight characters.
    orvsim::SimMethod m = orvsim::hz8DefinedMethod(name);
    m.rows[1].correction = 0.123f;
    m.rows[2].values[3] = 0.123456789f;
    m.rows[3].alarm = 1e10f;
    m.rows[1].component = "ABCDEFGH";
    Bytes b = orvsim::p12MethodRecord(m);
    // Fills row bytes that no field of SimMethod sets here with a pattern that differs by row. Row
    // 2, for example, gets A2 A3 A4 A5 at offsets 32 to 35, B2 at 72 and C2 at 73, so a save that
    // cleared them or mixed up rows would show.
    for (int r = 0; r < 7; ++r) {
        for (size_t i = 0; i < 4; ++i) b[rowAt(r) + 32 + i] = uint8_t(0xA0 + r + i);
        b[rowAt(r) + 72] = uint8_t(0xB0 + r);
        b[rowAt(r) + 73] = uint8_t(0xC0 + r);
    }
    return b;
}

// The awkward record is put into the instrument before the editor opens, since the editor reads it
// then. The form shows 0.123, yet the save must send the original bits: an untouched field is
// taken from the bytes read, not parsed back from its text.
TEST_F(Vn20aMethods, AnUnchangedSaveWritesBackTheBytesRead)
{
    ASSERT_TRUE(open());
    const Bytes read = awkward("KUTh pallet");
    handheld([&](orvsim::HandheldState &h) { h.methods["KUTh pallet"] = read; });
    ModalDriver driver;
    openEditor(1);
    EXPECT_EQ(line("e_corr_1")->text(), "0.123");
    EXPECT_EQ(line("e_comp_name1")->text(), "ABCDEFGH");
    const size_t from = mark();
    click(button("btn_save"));
    ASSERT_EQ(count(8349, from), 1u);
    const Bytes written = last(8349, from);
    ASSERT_EQ(written.size(), read.size());
    // ASSERT inside the loop stops at the first differing byte and names its offset, which can be
    // traced to a row and field through rowAt(). The sizes are compared first so that the indexing
    // stays in range.
    for (size_t i = 0; i < read.size(); ++i) ASSERT_EQ(written[i], read[i]) << "byte " << i;
    EXPECT_EQ(titles(driver.boxes), QStringList{"Calibration / Calibration saved."});
    // A successful save hides the dialog but leaves the object reachable through the tab, so
    // dialog() can still be dereferenced here.
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_EQ(stored("KUTh pallet"), read);
}

TEST_F(Vn20aMethods, EditsGoIntoTheirFieldsAndARefusedSaveKeepsTheEditor)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(1);
    line("e_value2_1")->setText("7.5");
    // The measuring time is stored as a whole number and the fraction is cut, not rounded: 12.9
    // must arrive as 12 in all seven rows.
    line("e_meas_time")->setText("12.9");
    // Naming the component of row 4 must also set the three 16-bit fields at row offsets 74, 76
    // and 78 to 1, as checked after the save.
    line("e_comp_name4")->setText("Ra");
    line("e_method_name")->setText("Renamed");
    // One refusal only, so the first save fails and the second, with nothing retyped, must go
    // through. That the second one carries the edits proves the editor kept them.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8349});
    size_t from = mark();
    click(button("btn_save"));
    EXPECT_EQ(titles(driver.boxes), QStringList{"Database error / Could not save method!"});
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_EQ(line("e_value2_1")->text(), "7.5");

    driver.boxes.clear();
    from = mark();
    click(button("btn_save"));
    ASSERT_EQ(count(8349, from), 1u);
    const Bytes w = last(8349, from);
    EXPECT_EQ(orvsim::getText(w, 0, 16), "KUTh pallet") << "the method keeps its name";
    // The field e_value2_1 is the second value of row 1. The values start at offset 36 of the row
    // and take four bytes each, which gives 158 + 36 + 4 = byte 198.
    EXPECT_EQ(getF(w, rowAt(1) + 36 + 4), 7.5f);
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(orvsim::getU32(w, rowAt(r) + 60), 12u) << r;
        EXPECT_EQ(orvsim::getText(w, rowAt(r), 16), "Renamed") << r;
        EXPECT_EQ(getU16(w, rowAt(r) + 140), 0u) << r;
    }
    for (size_t f : {74, 76, 78}) EXPECT_EQ(getU16(w, rowAt(4) + f), 1u) << f;
    EXPECT_EQ(titles(driver.boxes), QStringList{"Calibration / Calibration saved."});
    // The new name went into the text of the rows, while the record is still filed under the name
    // it was opened with. No second method may appear under the typed name.
    EXPECT_FALSE(stored("KUTh pallet").empty());
    EXPECT_TRUE(stored("Renamed").empty());

    // A changed cell that holds no number is told and nothing is written.
    openEditor(1);
    // The text is checked only because the cell was changed. Validation has to come before the
    // request, so the count of 8349 stays at zero and the editor remains open for a correction.
    line("e_corr_2")->setText("abc");
    driver.boxes.clear();
    from = mark();
    click(button("btn_save"));
    EXPECT_EQ(count(8349, from), 0u);
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_EQ(driver.boxes[0].title, "Method error");
    EXPECT_TRUE(dialog()->isVisible());
}

// Walks three outcomes of the same button: declined, which sends nothing; accepted, which closes
// the editor; and accepted but refused by the instrument, which reports the error and leaves the
// editor open.
TEST_F(Vn20aMethods, FactoryResetAsksAndTellsARefusal)
{
    ASSERT_TRUE(open());
    openEditor(1);
    ModalDriver driver;
    driver.answers = {QMessageBox::No};
    size_t from = mark();
    click(button("btn_factory_reset"));
    EXPECT_EQ(count(8520, from), 0u);
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_EQ(driver.boxes[0].text,
              "Do you really to restore measure methods to factory defaults?\nAll methods will be deleted!");
    // 8520 restores the set the instrument came with.
    handheld([](orvsim::HandheldState &h) { h.methods.erase("Concrete"); });
    driver.answers = {QMessageBox::Yes};
    click(button("btn_factory_reset"));
    EXPECT_EQ(count(8520, from), 1u);
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_FALSE(stored("Concrete").empty());

    // The successful reset closed the editor, so it has to be opened again before the refusal can
    // be tried.
    openEditor(1);
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8520});
    driver.boxes.clear();
    driver.answers = {QMessageBox::Yes};
    click(button("btn_factory_reset"));
    // Box 0 is the question and box 1 the error. QStringList::value() gives an empty string when
    // there is no second box, so a missing error fails the comparison instead of indexing out of
    // range.
    EXPECT_EQ(titles(driver.boxes).value(1), "Database error / Could not restore factory methods!");
    EXPECT_TRUE(dialog()->isVisible());
}

TEST_F(Vn20aMethods, RoiWindowsAreStoredAsEnteredAndUntouchedOnesKeepTheirBits)
{
    ASSERT_TRUE(open());
    Bytes read = awkward("KUTh pallet");
    // A fractional bound in the third low window of row 2, at byte 300 + 84 + 8 = 392. It is not
    // touched in the dialog, so it must come back bit for bit even if the dialog shows fewer
    // decimals.
    putF(read, rowAt(2) + 84 + 8, 661.657f);
    handheld([&](orvsim::HandheldState &h) { h.methods["KUTh pallet"] = read; });
    openEditor(1);
    ModalDriver driver;
    QString title;
    driver.handlers.push_back(methodtest::answerRows({{"Roi1_low", 3000}}, true, &title));
    size_t from = mark();
    // The ROI dialog writes the method record as soon as it is accepted, without a click on Save
    // in the editor; the 8349 request counted below comes from this click alone.
    click(button("btn_roi2"));
    EXPECT_EQ(title, "KUTh pallet - U - ROI");
    ASSERT_EQ(count(8349, from), 1u);
    const Bytes w = last(8349, from);
    // The lows start at row offset 84 and the highs at 108, six floats each. A low of 3000 over a
    // high of 1860 is neither swapped nor clamped.
    EXPECT_EQ(getF(w, rowAt(2) + 84), 3000.0f) << "above its high bound, stored as entered";
    EXPECT_EQ(getF(w, rowAt(2) + 108), 1860.0f);
    // Comparing the whole record with the one read, changed in a single float, shows that no other
    // window, row or reserved byte moved.
    Bytes expected = read;
    putF(expected, rowAt(2) + 84, 3000.0f);
    EXPECT_EQ(w, expected);
    EXPECT_TRUE(driver.boxes.isEmpty());

    // The false argument cancels the dialog after a value was typed, and the typed value must then
    // cause no write at all.
    driver.handlers.push_back(methodtest::answerRows({{"Roi2_low", 5}}, false));
    from = mark();
    click(button("btn_roi_1"));
    EXPECT_EQ(count(8349, from), 0u);
}

// ---- Standard spectra --------------------------------------------------------------------

struct AddressCase {
    const char *name;
    const char *button;
    const char *file; // what the file dialog gets
    int code;
    // Goes out at offset 0 of both requests. Small numbers address a standard, 65000 the local
    // background.
    uint16_t slot;
    // For the local background the number depends on the action: showing it sends the number of
    // the open method, downloading it sends 0.
    int method;         // 8353: the method number at 18; -1 for 8352
    const char *upName; // 8352: the name at 2
};

TEST_F(Vn20aMethods, StandardsAndTheLocalBackgroundAreAddressedAsTheInstrumentWants)
{
    ASSERT_TRUE(open());
    TempDir dir;
    openEditor(2);
    // The order matters: each upload reads the file that the download before it wrote into the
    // temporary directory.
    const AddressCase cases[] = {
        {"show a standard", "btn_show2", "", 8353, 2, 2, nullptr},
        {"download a standard", "btn_download2", "standard.spc", 8353, 2, 2, nullptr},
        {"upload a standard", "btn_upload2", "standard.spc", 8352, 2, -1, "Concrete"},
        {"show the local background", "btn_show_u_bg", "", 8353, 65000, 2, nullptr},
        {"download the local background", "btn_download_u_bg", "background.spc", 8353, 65000, 0, nullptr},
        {"upload the local background", "btn_upload_u_bg", "background.spc", 8352, 65000, -1, ""},
    };
    for (const AddressCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new driver for each case, so boxes and file answers cannot leak from one case into the
        // next.
        ModalDriver driver;
        driver.files = {q(dir.file(c.file))};
        const size_t from = mark();
        click(button(c.button));
        ASSERT_EQ(count(c.code, from), 1u);
        const Bytes r = last(c.code, from);
        EXPECT_EQ(getU16(r, 0), c.slot);
        if (c.code == 8353) {
            EXPECT_EQ(r.size(), 22u);
            EXPECT_EQ(getU16(r, 18), uint16_t(c.method));
            EXPECT_EQ(getU16(r, 20), 0u);
            // The 16 bytes kept for a name stay zero in a download, because the method is
            // addressed by its number at offset 18. An upload does the opposite and carries the
            // name at offset 2.
            EXPECT_EQ(Bytes(r.begin() + 2, r.begin() + 18), Bytes(16, 0));
        } else {
            // A header of 50 bytes and a spectrum block of 4220, which is 124 bytes ahead of 1024
            // counts of four bytes. The value 1024 at offset 50 is therefore the first field of
            // the block.
            EXPECT_EQ(r.size(), 4270u);
            EXPECT_EQ(orvsim::getText(r, 2, 16), c.upName);
            EXPECT_EQ(orvsim::getU32(r, 18), 0u);
            EXPECT_EQ(orvsim::getU32(r, 50), 1024u);
        }
        EXPECT_TRUE(driver.boxes.isEmpty()) << titles(driver.boxes).join("; ").toStdString();
    }
    // Show put the standard in the spectrum window.
    ASSERT_NE(dialog()->spectrumWindow(), nullptr);
    EXPECT_TRUE(dialog()->spectrumWindow()->isVisible());
    EXPECT_EQ(dialog()->spectrumWindow()->graph()->spect[0].channels, 1024);
}

TEST_F(Vn20aMethods, ADownloadedSpectrumGoesBackWithItsLastChannel)
{
    ASSERT_TRUE(open());
    TempDir dir;
    const std::string file = dir.file("standard1.spc");
    openEditor(1);
    ModalDriver driver;
    driver.files = {q(file)};
    click(button("btn_download1"));
    const QStringList lines = q(testsupport::readFile(file)).split('\n', Qt::SkipEmptyParts);
    // Empty pieces are skipped in the split, so a final newline would not be counted: 2 + 1024 =
    // 1026 lines with content.
    ASSERT_EQ(lines.size(), 1026) << "two times and 1024 counts, no last line";
    const Bytes original = spectrum("KUTh pallet", 1, 0);
    ASSERT_EQ(lines[0].toULongLong(), orvsim::getU32(original, 114));
    // The last channel, at byte 124 + 4 * 1023 = 4216, must not be zero, or a round trip that
    // dropped it would go unnoticed.
    ASSERT_NE(orvsim::getU32(original, 124 + 4 * 1023), 0u);

    driver.files = {q(file)};
    // The file goes into slot 5, not back into slot 1, so the comparison cannot succeed merely
    // because the old spectrum was still there. The buttons of slot 5 must then become usable.
    click(button("btn_upload5"));
    const Bytes uploaded = spectrum("KUTh pallet", 5, 0);
    ASSERT_EQ(uploaded.size(), 4220u);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(orvsim::getU32(uploaded, 124 + 4 * size_t(i)), orvsim::getU32(original, 124 + 4 * size_t(i))) << i;
    // Both times have to survive the trip through text as well as the counts: the live time at
    // 114, which is the first line of the file, and the other one at 106.
    EXPECT_EQ(orvsim::getU32(uploaded, 114), orvsim::getU32(original, 114));
    EXPECT_EQ(orvsim::getU32(uploaded, 106), orvsim::getU32(original, 106));
    EXPECT_TRUE(button("btn_show5")->isEnabled());
    EXPECT_TRUE(button("btn_download5")->isEnabled());
    EXPECT_TRUE(driver.boxes.isEmpty()) << titles(driver.boxes).join("; ").toStdString();
}

TEST_F(Vn20aMethods, AnUploadFileThatIsNoSpectrumIsRefusedWithItsRule)
{
    ASSERT_TRUE(open());
    TempDir dir;
    std::string counts;
    // Count 3 is replaced by a letter while the number of lines stays that of a good file. With
    // the two times in front, the bad entry is the sixth line. The second case reuses these
    // counts, so its message also shows that the live time is checked before them.
    for (int i = 0; i < 1024; ++i) counts += (i == 3 ? "x" : std::to_string(i)) + "\n";
    const struct {
        const char *name;
        std::string text;
        const char *message;
    } cases[] = {
        {"a count that is no number", "10\n20\n" + counts, "Line between 2 and 1025 must be spectrum data!"},
        {"a live time that is no number", "ten\n20\n" + counts, "First line must be live time!"},
        {"short", "10\n20\n1\n2\n", "File must have 1027 or 1028 lines!"},
    };
    openEditor(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("bad.spc");
        ASSERT_TRUE(testsupport::writeFile(path, c.text));
        ModalDriver driver;
        driver.files = {q(path)};
        const size_t from = mark();
        click(button("btn_upload1"));
        // The file is judged before anything is sent, so a bad one leaves the spectrum in the
        // instrument untouched.
        EXPECT_EQ(count(8352, from), 0u);
        EXPECT_EQ(titles(driver.boxes), QStringList{QStringLiteral("File open error / ") + c.message});
    }
}

// ---- Method text files ---------------------------------------------------------------------

TEST_F(Vn20aMethods, AMethodFileLoadsIntoAnotherMethodWithItsSpectra)
{
    ASSERT_TRUE(open());
    TempDir dir;
    const std::string file = dir.file("method.txt");
    openEditor(1);
    // The edited name only suggests the file name, Copy.txt. The first line of the file still
    // holds the name the method was opened under.
    line("e_method_name")->setText("Copy");
    ModalDriver driver;
    driver.files = {q(file)};
    click(button("btn_save_to_file"));
    EXPECT_EQ(driver.offered, QStringList{"Copy.txt"});
    EXPECT_EQ(titles(driver.boxes), QStringList{"Calibration / Calibration saved."});
    const QStringList text = q(testsupport::readFile(file)).split('\n');
    ASSERT_GT(text.size(), 148);
    EXPECT_EQ(text[0], "KUTh pallet") << "the name the method was opened under";

    // Another method takes the file: the editor its texts, the instrument its ROI
    // windows at once and its spectra.
    const Bytes source = stored("KUTh pallet");
    openEditor(2);
    driver.boxes.clear();
    driver.files = {q(file)};
    size_t from = mark();
    click(button("btn_load_from_file"));
    EXPECT_TRUE(driver.boxes.isEmpty()) << titles(driver.boxes).join("; ").toStdString();
    EXPECT_EQ(line("e_method_name")->text(), "KUTh pallet");
    ASSERT_EQ(count(8349, from), 1u);
    const Bytes roi = last(8349, from);
    EXPECT_EQ(orvsim::getText(roi, 0, 16), "Concrete");
    // Offsets 84 to 132 of a row are twelve floats, the six lows and the six highs. Row 0 is left
    // out of the comparison.
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(Bytes(roi.begin() + long(rowAt(k) + 84), roi.begin() + long(rowAt(k) + 132)),
                  Bytes(source.begin() + long(rowAt(k) + 84), source.begin() + long(rowAt(k) + 132)))
            << k;
    // Standards 0 to 3 (both blocks) and the local background.
    EXPECT_EQ(count(8352, from), 10u);
    for (int r = 0; r <= 3; ++r)
        for (int type = 0; type < 2; ++type) {
            const Bytes a = spectrum("KUTh pallet", r, type), b = spectrum("Concrete", r, type);
            const size_t n = type ? 256 : 1024;
            EXPECT_EQ(Bytes(b.begin() + 124, b.begin() + long(124 + 4 * n)),
                      Bytes(a.begin() + 124, a.begin() + long(124 + 4 * n)))
                << r << " " << type;
            EXPECT_EQ(orvsim::getU32(b, 114), orvsim::getU32(a, 114));
        }
    EXPECT_EQ(orvsim::getText(last(8352, from), 2, 16), "") << "the local background goes without a name";

    // Save keeps the loaded values: the method takes the file's editor texts.
    from = mark();
    click(button("btn_save"));
    const Bytes saved = last(8349, from);
    EXPECT_EQ(orvsim::getText(saved, 0, 16), "Concrete");
    EXPECT_EQ(orvsim::getText(saved, rowAt(0), 16), "KUTh pallet");
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(Bytes(saved.begin() + long(rowAt(r) + 36), saved.begin() + long(rowAt(r) + 60)),
                  Bytes(source.begin() + long(rowAt(r) + 36), source.begin() + long(rowAt(r) + 60)))
            << r;
}

TEST_F(Vn20aMethods, ASpectrumThatCannotBeReadLeavesNoFileAndATruncatedFileSendsNothing)
{
    ASSERT_TRUE(open());
    TempDir dir;
    openEditor(1);
    ModalDriver driver;
    // The refused read happens while the file is being put together. A method file without one of
    // its spectra would be incomplete, so none may remain on disk.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8353, 0, 3});
    driver.files = {q(dir.file("refused.txt"))};
    click(button("btn_save_to_file"));
    EXPECT_EQ(titles(driver.boxes), QStringList{"Database error / Could not read spectrum!"});
    EXPECT_FALSE(QFile::exists(q(dir.file("refused.txt"))));

    driver.boxes.clear();
    driver.files = {q(dir.file("whole.txt"))};
    click(button("btn_save_to_file"));
    ASSERT_TRUE(QFile::exists(q(dir.file("whole.txt"))));
    const std::string whole = testsupport::readFile(dir.file("whole.txt"));
    // Cutting the text in half keeps a plausible beginning. The load has to find the end missing
    // before its first request, or the instrument would be left with part of the method.
    ASSERT_TRUE(testsupport::writeFile(dir.file("cut.txt"), whole.substr(0, whole.size() / 2)));
    driver.boxes.clear();
    driver.files = {q(dir.file("cut.txt"))};
    const QString before = line("e_value1_1")->text();
    const size_t from = mark();
    click(button("btn_load_from_file"));
    EXPECT_EQ(titles(driver.boxes), QStringList{"Database error / Could not load method!"});
    EXPECT_EQ(count(8349, from), 0u);
    EXPECT_EQ(count(8352, from), 0u);
    EXPECT_EQ(line("e_value1_1")->text(), before);
}

} // namespace
