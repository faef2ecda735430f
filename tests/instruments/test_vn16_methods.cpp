// The VN-16 and VN-17 method dialogs against the simulated instruments: the method
// list and its page hand-over, the editor's save and its name check, delete and
// factory reset, Show and the spectrum buttons, the ROI windows, and what each of
// the 88 buttons reaches.
#include "tests/app/modal_driver.h"
#include "tests/instruments/method_dialog_support.h"
#include "tests/instruments/vn16_methods_fixture.h"
#include "tests/support/temp_dir.h"

#include "instruments/common/methods/common.h"
#include "wizards/spec_widget.h"

#include <QComboBox>
#include <QMetaMethod>
#include <QSettings>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using orvsim::Bytes;
using testsupport::ModalDriver;
using namespace vn16test;

namespace {

// Clicks through the method dialogs and checks the requests sent, the record bytes written and the
// boxes shown. The host builds a fresh dialog for each page, 1 for the list and 2 for the editor,
// and the chosen method passes from one to the next through QSettings, so a test can also set the
// choice there and call host->open. Answers to boxes and handlers for inner dialogs are queued in
// the driver before the click, and mark() separates the requests of one step from those before it.
// Expected records are made by changing single bytes in a copy of the stored one, so an unwanted
// change elsewhere in the record fails the comparison too.
QString q(const std::string &s) { return QString::fromStdString(s); }

// Adds nothing to the shared fixture but a suite name of its own, which the instantiation at the
// end needs.
class Vn16Methods : public Vn16MethodsTest {};

// ---- Pages and the settings that carry the choice --------------------------------------

TEST_P(Vn16Methods, ListOpensTheEditorInAFreshDialogAndGoBackReturns)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    size_t from = mark();
    // A guarded pointer, because the list dialog is deleted in the course of the test and the
    // check below reads this pointer afterwards.
    QPointer<VN16MethodDialog> list = openList();
    ASSERT_NE(list, nullptr);
    // The list needs just the names table; no method is read until one is chosen.
    EXPECT_EQ(codesSince(from), std::vector<int>{8345});
    EXPECT_EQ(list->windowTitle(), "Calibration methods");
    EXPECT_EQ(list->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(page(list), "select_method");
    EXPECT_EQ(list->height(), 300);
    EXPECT_GE(list->width(), 210);
    QStringList texts;
    for (int n = 1; n <= 6; ++n) texts << button(QStringLiteral("btn_method_%1").arg(n))->text();
    EXPECT_EQ(texts, (QStringList{"Soil", "Concrete", "Ore", "Not Defined 4", "Not Defined 5", "Not Defined 6"}));
    for (const char *hidden : {"btn_save_to_file", "btn_load_from_file", "btn_go_back", "btn_save"})
        EXPECT_TRUE(button(hidden)->isHidden()) << hidden;
    EXPECT_FALSE(button("btn_factory_reset")->isHidden());
    EXPECT_FALSE(button("btn_cancel")->isHidden());

    from = mark();
    click(button("btn_method_2"));
    QPointer<VN16MethodDialog> editor = dialog();
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(editor, list);
    // The list cannot go while the click of its own button is still running, so pending events are
    // worked off before its end is checked.
    paneltest::drain();
    EXPECT_TRUE(list.isNull()); // deleted by its host
    EXPECT_EQ(editor->methodName(), "Concrete");
    EXPECT_EQ(editor->methodIndex(), 2);
    // The method request begins with the 16-byte name, so the record is asked for by name and not
    // by its number in the list.
    EXPECT_EQ(textAt(last(8346, from), 0, 16), "Concrete");
    EXPECT_EQ(page(editor), "edit_method");
    EXPECT_EQ(line("e_method_name")->text(), "Concrete");
    EXPECT_EQ(line("e_comp_name3")->text(), "Th");
    EXPECT_EQ(line("e_unit4")->text(), "Bq/kg");
    // In e_value3_3 the first number is the value, counted from 1, and the second the row: the
    // third value of row 3.
    EXPECT_EQ(line("e_value3_3")->text(), "2.5");
    EXPECT_EQ(line("e_value1_0")->text(), "0.01");
    EXPECT_EQ(line("e_corr_2")->text(), "1.10");
    EXPECT_EQ(line("e_det_limit4")->text(), "2.00");
    EXPECT_EQ(line("e_meas_time")->text(), "120");
    EXPECT_EQ(line("e_bg_time")->text(), "600");
    EXPECT_EQ(widget<QComboBox>("comboBox")->count(), 2);
    EXPECT_EQ(widget<QComboBox>("comboBox")->currentText(), "SPECTRUM 1024");
    for (const char *shown : {"btn_save_to_file", "btn_load_from_file", "btn_go_back", "btn_save"})
        EXPECT_FALSE(button(shown)->isHidden()) << shown;
    EXPECT_GE(editor->width(), methodtest::designedWidthOnScreen(editor, 1400));
    EXPECT_TRUE(methodtest::buttonInReach(editor, button("btn_save")));
    QSettings s;
    // The settings are the whole hand-over between the pages; the next step opens the editor from
    // them without a click in the list.
    EXPECT_EQ(s.value("VN16_methods/method_index").toInt(), 2);
    EXPECT_EQ(s.value("VN16_methods/method_name").toString(), "Concrete");

    // A new run of the program opens the same method from the settings alone.
    host->open(2);
    EXPECT_EQ(dialog()->methodName(), "Concrete");
    EXPECT_EQ(page(dialog()), "edit_method");

    click(button("btn_go_back"));
    EXPECT_EQ(page(dialog()), "select_method");
    // List, editor, the editor opened again, and the list after Go back: each page change built a
    // new dialog.
    EXPECT_EQ(host->built, 4);
    EXPECT_TRUE(driver.boxes.isEmpty()) << seen(driver).join("|").toStdString();
}

TEST_P(Vn16Methods, CancelHidesAndStoresTheChoiceWithoutAPageChange)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(3);
    const int built = host->built;
    // Puts a foreign number into the settings so that the check below proves Cancel writes the
    // dialog's own index 3 and does not just leave an old one.
    QSettings().setValue("VN16_methods/method_index", 5);
    click(button("btn_cancel"));
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_EQ(host->built, built);
    EXPECT_EQ(QSettings().value("VN16_methods/method_index").toInt(), 3);
}

TEST_P(Vn16Methods, ListAndEditorTellWhatTheyCouldNotRead)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    sim->addFault({orvsim::FaultKind::Status, 1, 8345, 3});
    openList();
    EXPECT_EQ(seen(driver), QStringList{"Database error / Could not read from unit!"});
    // The dialog does not have to be hidden when openList returns, so the test waits up to two
    // seconds for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog()->isVisible(); }, 2000));

    // Nothing chosen yet: no method to open.
    driver.boxes.clear();
    // Removes the whole group, index and name. Without a name the editor tells the error and sends
    // no request at all.
    QSettings().remove("VN16_methods");
    const size_t from = mark();
    host->open(2);
    EXPECT_EQ(seen(driver), QStringList{"Database error / Could not read method!"});
    EXPECT_EQ(count(8346, from), 0u);

    driver.boxes.clear();
    QSettings().setValue("VN16_methods/method_index", 1);
    // A name is set this time, but the instrument has no such method, so it is the reading that
    // fails; the form stays empty.
    QSettings().setValue("VN16_methods/method_name", "Gone");
    host->open(2);
    EXPECT_EQ(seen(driver), QStringList{"Database error / Could not read method!"});
    EXPECT_EQ(line("e_method_name")->text(), ""); // the form as it was built
}

// ---- Saving ---------------------------------------------------------------------------

TEST_P(Vn16Methods, UntouchedSaveWritesTheReadBytesButTheirCouplings)
{
    ASSERT_TRUE(open([](orvsim::Instrument &in) {
        orvsim::Vn16SimMethod m = orvsim::vn16DefinedMethod("Soil");
        // Would be shown as 661.66. If the save parsed untouched cells again, the record would get
        // 661.66 in place of 661.657.
        m.rows[2].det_limit = 661.657f; // not shown whole with two decimals
        m.rows[3].values[4] = 1.2345678e-7f;
        m.rows[1].component = "Kalium12";             // 8 bytes, no terminator
        // No entry of the combo box fits a 7, so its index is -1, and the save has to keep the
        // stored 7 as long as nobody chooses.
        for (auto &r : m.rows) r.spectrum_choice = 7; // outside the combo box
        orvsim::handheldState(in).methods["Soil"] = orvsim::p15MethodRecord(m);
    }));
    ModalDriver driver;
    openEditor(1);
    EXPECT_EQ(line("e_comp_name1")->text(), "Kalium12");
    EXPECT_EQ(widget<QComboBox>("comboBox")->currentIndex(), -1);
    const Bytes read = stored("Soil");
    const size_t from = mark();
    click(button("btn_save"));
    // The order of a save: the method is read anew, then the names table for the name check, and
    // the write comes last, so a failure in either read leaves the record alone.
    EXPECT_EQ(codesSince(from), (std::vector<int>{8346, 8345, 8349}));
    EXPECT_EQ(seen(driver), QStringList{"Calibration / Calibration saved."});
    EXPECT_FALSE(dialog()->isVisible());

    // The couplings: rows without a component hold no spectra, and nothing else moves.
    Bytes want = read;
    // Byte 92 of a row is one of three flags tied to the component name. Rows 6 to 9 have no
    // component but were stored with this flag set, so the save clears it.
    for (int r = 6; r <= 9; ++r) want[rowAt(r) + 92] = 0;
    EXPECT_EQ(last(8349, from), want);
}

TEST_P(Vn16Methods, EditedFieldsAreParsedAndAFieldThatIsNoNumberStopsTheSave)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(1);
    // The time is stored as a whole number, and the fraction is cut off, not rounded: 300.7
    // becomes 300.
    line("e_meas_time")->setText("300.7");
    line("e_comp_name2")->clear();
    // Nine letters for a field of eight bytes: the record gets "Strontiu". Giving row 7 a name
    // also sets its three flags, just as clearing the name of row 2 drops them.
    line("e_comp_name7")->setText("Strontium");
    line("e_value4_0")->setText(" 1e+06 ");
    // Typed into row 0, yet the record below holds 1.0 there: the correction factor of row 0 is
    // fixed, whatever the cell says.
    line("e_corr_0")->setText("5");
    widget<QComboBox>("comboBox")->setCurrentIndex(1);
    line("e_method_name")->setText("Soil 2");
    size_t from = mark();
    click(button("btn_save"));
    const Bytes m = last(8349, from);
    // 16 bytes of name, ten rows of 158 bytes and two bytes at the end.
    ASSERT_EQ(m.size(), 1598u);
    // The head keeps the old name, by which the instrument finds the method, while the rows carry
    // the new one. Swapping them would address a method that does not exist yet.
    EXPECT_EQ(textAt(m, 0, 16), "Soil");
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(textAt(m, rowAt(r), 16), "Soil 2") << r;
        EXPECT_EQ(orvsim::getU32(m, rowAt(r) + 76), 300u) << r;
        EXPECT_EQ(getU16(m, rowAt(r) + 156), 1) << r;
    }
    // The nine values start at byte 36 of a row, four bytes each, so e_value4_0 is at 36 + 3 * 4 =
    // 48.
    EXPECT_EQ(getF(m, rowAt(0) + 36 + 12), 1e6f);
    EXPECT_EQ(getF(m, rowAt(0) + 96), 1.0f);
    for (size_t at : {90, 92, 94}) {
        EXPECT_EQ(getU16(m, rowAt(2) + at), 0) << at;
        EXPECT_EQ(getU16(m, rowAt(7) + at), 1) << at;
    }
    EXPECT_EQ(textAt(m, rowAt(7) + 16, 8), "Strontiu");
    EXPECT_TRUE(dialog()->isHidden());

    // A changed cell that is no number: the warning names it, nothing goes.
    QSettings().setValue("VN16_methods/method_name", "Soil 2"); // the name it took
    host->open(2);
    driver.boxes.clear();
    line("e_alarm_limit5")->setText("ten");
    from = mark();
    click(button("btn_save"));
    EXPECT_EQ(count(8349, from), 0u);
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_EQ(driver.boxes[0].title, "Method error");
    // The cell is named in words, so the user can find it among the many fields of the form; the
    // dialog stays open with the typing kept.
    EXPECT_TRUE(driver.boxes[0].text.contains("Alarm limit, component 5")) << driver.boxes[0].text.toStdString();
    EXPECT_TRUE(dialog()->isVisible());
}

// A name typed for the method "Soil", the number of valid entries in the names table, and whether
// the save has to be refused.
struct NameCase {
    const char *typed;
    int count; // of the names table; -1 all six
    bool refused;
};

TEST_P(Vn16Methods, NameCheckTable)
{
    // The comparison ignores letter case, and the own name passes only when it is exactly
    // unchanged. Entries past the table's count do not matter: with a count of 2 just "Soil" and
    // "Concrete" are in use, so "Ore" is free although its text is still in the table.
    const NameCase cases[] = {
        {"Soil", -1, false},                       // the own name, unchanged
        {"soil", -1, true},                        // a change of letter case: the table still lists it
        {"CONCRETE", -1, true},                    // another method in any letter case
        {"Ore 2", -1, false},   {"Ore", 2, false}, // past the table's count
        {"Concrete", 2, true},
    };
    ASSERT_TRUE(open());
    ModalDriver driver;
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.typed);
        const Bytes table = orvsim::vn16MethodNames(
            {"Soil", "Concrete", "Ore", "Not Defined 4", "Not Defined 5", "Not Defined 6"}, c.count);
        // Replaces the reply to the names request, so the table can hold a count that does not
        // agree with the methods stored.
        edit([&](orvsim::Instrument &in) { orvsim::handheldState(in).records[8345] = table; });
        // An earlier case may have saved the method under another name, so each case puts "Soil"
        // back and points the settings to it again before the editor opens.
        store("Soil", orvsim::p15MethodRecord(orvsim::vn16DefinedMethod("Soil")));
        QSettings().setValue("VN16_methods/method_index", 1);
        QSettings().setValue("VN16_methods/method_name", "Soil");
        host->open(2);
        driver.boxes.clear();
        line("e_method_name")->setText(c.typed);
        const size_t from = mark();
        click(button("btn_save"));
        EXPECT_EQ(count(8349, from), c.refused ? 0u : 1u);
        EXPECT_EQ(seen(driver), QStringList{c.refused ? "Method error / Method name already exist!"
                                                      : "Calibration / Calibration saved."});
    }
    // No names table, no save.
    driver.boxes.clear();
    host->open(2);
    // Without the table the name cannot be checked, and the save gives up even though the name was
    // not changed.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8345});
    const size_t from = mark();
    click(button("btn_save"));
    EXPECT_EQ(count(8349, from), 0u);
    EXPECT_EQ(seen(driver), QStringList{"Database error / Could not save method!"});
}

TEST_P(Vn16Methods, AFailedReadOrWriteStopsTheSave)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(1);
    for (int code : {8346, 8349}) {
        SCOPED_TRACE(code);
        driver.boxes.clear();
        sim->addFault({orvsim::FaultKind::Status, 1, code, 5});
        const size_t from = mark();
        click(button("btn_save"));
        EXPECT_EQ(seen(driver), QStringList{"Database error / Could not save method!"});
        // A failed read ends the save before the write, count 0; a refused write was sent, so it
        // counts as 1. The user sees the same box for both.
        EXPECT_EQ(count(8349, from), code == 8349 ? 1u : 0u);
        EXPECT_TRUE(dialog()->isVisible());
    }
}

// ---- Delete and factory reset ---------------------------------------------------------------

TEST_P(Vn16Methods, DeleteWritesTheGoldenRecordAndHides)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(2);
    // Starts from the stored record, so the bytes not named below are expected to survive the
    // delete, among them the ROI bounds at 100 to 147 of each row.
    Bytes want = stored("Concrete");
    for (int r = 0; r < 10; ++r) {
        const size_t o = rowAt(r);
        // The name is cleared and written over 15 bytes only; the 16th keeps what was read.
        const uint8_t keep = want[o + 15];
        std::memset(want.data() + o, 0, 15);
        // Thirteen characters, padded with zeros. The 2 is the method's place in the list, so the
        // deleted method shows there as an unused one.
        std::memcpy(want.data() + o, "Not Defined 2", 13);
        want[o + 15] = keep;
        std::memset(want.data() + o + 16, 0, 16); // component name and unit
        std::memset(want.data() + o + 36, 0, 36); // the nine values
        orvsim::putU32(want, o + 76, 300);
        orvsim::putU32(want, o + 80, 600);
        orvsim::putU32(want, o + 84, 300);
        // Three two-byte flags at 90, 92 and 94 and the four-byte factor at 96, together bytes 90
        // to 99.
        std::memset(want.data() + o + 90, 0, 10);  // three flags and the correction factor
        std::memset(want.data() + o + 148, 0, 10); // limits and the spectrum choice
    }
    want[1596] = want[1597] = 0;

    driver.answers = {QMessageBox::No};
    size_t from = mark();
    click(button("btn_delete_method"));
    // After No, not even the reading has begun: the question comes before any request.
    EXPECT_EQ(codesSince(from), std::vector<int>{});
    driver.answers = {QMessageBox::Yes};
    from = mark();
    click(button("btn_delete_method"));
    EXPECT_EQ(codesSince(from), (std::vector<int>{8346, 8349}));
    EXPECT_EQ(last(8349, from), want);
    // The question answered with No, the question answered with Yes, and the confirmation.
    ASSERT_EQ(driver.boxes.size(), 3);
    EXPECT_EQ(driver.boxes[0].title + " / " + driver.boxes[0].text,
              "Method / Do you really want to delete this measure method?\nThis action is not recoverable!!!\n");
    EXPECT_EQ(driver.boxes[2].title + " / " + driver.boxes[2].text, "Calibration / Calibration deleted.");
    EXPECT_FALSE(dialog()->isVisible());

    // Refused: told, and the dialog stays.
    host->open(1);
    click(button("btn_method_1"));
    driver.boxes.clear();
    driver.answers = {QMessageBox::Yes};
    sim->addFault({orvsim::FaultKind::Status, 1, 8349, 4});
    click(button("btn_delete_method"));
    EXPECT_EQ(seen(driver).value(1), "Database error / Could not delete method!");
    EXPECT_TRUE(dialog()->isVisible());

    // A failed read stops before the write.
    driver.boxes.clear();
    driver.answers = {QMessageBox::Yes};
    // The read gets no answer this time, unlike the write refused above. The user is told the
    // same, and nothing is written from a record that was not received.
    sim->addFault({orvsim::FaultKind::Silence, 1, 8346});
    from = mark();
    click(button("btn_delete_method"));
    EXPECT_EQ(count(8349, from), 0u);
    EXPECT_EQ(seen(driver).value(1), "Database error / Could not delete method!");
}

TEST_P(Vn16Methods, FactoryResetRestoresTheMethodsOrSaysItCouldNot)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openList();
    // Makes the stored method differ from the factory one first; otherwise the last comparison
    // would pass even if the reset did nothing.
    store("Soil", orvsim::p15MethodRecord(orvsim::vn16UndefinedMethod(1)));
    driver.answers = {QMessageBox::No};
    size_t from = mark();
    click(button("btn_factory_reset"));
    EXPECT_EQ(count(8520, from), 0u);
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_EQ(driver.boxes[0].title, "Factory reset");
    EXPECT_EQ(driver.boxes[0].text,
              "Do you really to restore measure methods to factory defaults?\nAll methods will be deleted!");

    driver.boxes.clear();
    driver.answers = {QMessageBox::Yes};
    // Used up by this click, so the dialog stays open and the next Yes can succeed from the same
    // list.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8520});
    click(button("btn_factory_reset"));
    EXPECT_EQ(seen(driver).value(1), "Database error / Could not restore factory methods!");
    EXPECT_TRUE(dialog()->isVisible());

    driver.answers = {QMessageBox::Yes};
    from = mark();
    click(button("btn_factory_reset"));
    EXPECT_EQ(count(8520, from), 1u);
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_EQ(stored("Soil"), orvsim::p15MethodRecord(orvsim::vn16DefinedMethod("Soil")));
}

// ---- Show and the spectrum buttons ----------------------------------------------------

TEST_P(Vn16Methods, ShowAsksTheWireSlotAndReusesItsWindow)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(1);
    // Each button with the slot, type and channel count it stands for. The local background
    // travels as slot 65000, since 0 to 9 are taken by the standards.
    const struct {
        const char *button;
        int slot, type, channels;
    } cases[] = {
        {"btn_show0", 0, 0, 1024},    {"btn_show9", 9, 0, 1024},         {"btn_show256_0", 0, 1, 256},
        {"btn_show256_7", 7, 1, 256}, {"btn_show_u_bg", 65000, 0, 1024}, {"btn_show_u_bg_256", 65000, 1, 256},
    };
    SpecWidget *window = nullptr;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        const size_t from = mark();
        click(button(c.button));
        const Bytes r = last(8353, from);
        // Slot in bytes 0 and 1, method name in 2 to 17, type in 20 and 21: 22 bytes in all.
        ASSERT_EQ(r.size(), 22u);
        EXPECT_EQ(getU16(r, 0), c.slot);
        EXPECT_EQ(textAt(r, 2, 16), "Soil");
        EXPECT_EQ(getU16(r, 20), c.type);
        ASSERT_NE(dialog()->spectrumWindow(), nullptr);
        // The first round has no window to compare with yet; from then on the pointer has to stay
        // the same, so a second Show does not open a second window.
        if (window) {
            EXPECT_EQ(dialog()->spectrumWindow(), window);
        }
        window = dialog()->spectrumWindow();
        EXPECT_TRUE(window->isVisible());
    }
    // A reply that claims more channels than the record holds shows 1024.
    edit([](orvsim::Instrument &in) { orvsim::handheldState(in).calib_channels = 5000; });
    click(button("btn_show3"));
    EXPECT_TRUE(driver.boxes.isEmpty());
    edit([](orvsim::Instrument &in) { orvsim::handheldState(in).calib_channels = -1; });
    // Set up just before the click, so the box checked below comes from the failed read and not
    // from the channel count.
    sim->addFault({orvsim::FaultKind::Status, 1, 8353, 1});
    click(button("btn_show2"));
    EXPECT_EQ(seen(driver), QStringList{"Database error / Could not read spectrum!"});
}

TEST_P(Vn16Methods, SpectrumButtonsFollowTheStoredFlagsAndUpdateButtonsOnlyEnables)
{
    ASSERT_TRUE(open([](orvsim::Instrument &in) {
        orvsim::Vn16SimMethod m = orvsim::vn16DefinedMethod("Soil");
        // Standard 4 and the local background are marked as not stored, which gives the loop below
        // disabled buttons to find next to the enabled ones.
        m.rows[4].spectrum_stored = 0;
        m.local_bg = 0;
        orvsim::handheldState(in).methods["Soil"] = orvsim::p15MethodRecord(m);
    }));
    ModalDriver driver;
    openEditor(1);
    auto enabled = [&](methods::SpectrumButton kind, int standard, int type) {
        return button(methods::spectrumButtonName(kind, standard, type))->isEnabled();
    };
    // -1 stands for the local background in the dialog's own numbering; 65000 is used only in the
    // requests.
    for (int standard = -1; standard <= 9; ++standard)
        for (int type = 0; type < 2; ++type) {
            const bool stored = standard != 4 && standard != -1;
            EXPECT_EQ(enabled(methods::Show, standard, type), stored) << standard << " " << type;
            EXPECT_EQ(enabled(methods::Download, standard, type), stored) << standard << " " << type;
            // Upload stays enabled even without a stored spectrum, since it is the way to get one
            // there.
            EXPECT_TRUE(enabled(methods::Upload, standard, type));
        }
    // Standards run from -1 to 9 and types from 0 to 1. Both calls lie just outside, and must
    // neither enable the buttons of standard 4 nor reach past the range.
    dialog()->updateButtons(10, 0);
    dialog()->updateButtons(4, 2);
    EXPECT_FALSE(enabled(methods::Show, 4, 0));
    EXPECT_FALSE(enabled(methods::Show, 4, 1));
    dialog()->updateButtons(-1, 1);
    EXPECT_TRUE(button("btn_show_u_bg_256")->isEnabled());
    EXPECT_TRUE(button("btn_download_u_bg256")->isEnabled());
    EXPECT_FALSE(button("btn_show_u_bg")->isEnabled());
    dialog()->updateButtons(0, 0); // never disables
    EXPECT_TRUE(button("btn_show0")->isEnabled());
    // This button is disabled at this point, so the colour marks the channel count, lime for 1024
    // and yellow for 256, and not whether a spectrum is stored.
    EXPECT_EQ(button("btn_show4")->styleSheet(), "background-color:lime");
    EXPECT_EQ(button("btn_show256_4")->styleSheet(), "background-color:yellow");
}

// ---- ROI windows ----------------------------------------------------------------------

TEST_P(Vn16Methods, RoiEditWritesOnlyTheChangedBoundsAsEntered)
{
    ASSERT_TRUE(open([](orvsim::Instrument &in) {
        orvsim::Vn16SimMethod m = orvsim::vn16DefinedMethod("Soil");
        // Neither this bound nor the 12000 can pass through the ROI dialog unchanged, so they
        // survive only if bounds left alone are not taken back from it.
        m.rows[2].roi_low[0] = 661.657f; // more than the dialog's two decimals
        m.rows[2].roi_high[5] = 12000;   // above its range
        orvsim::handheldState(in).methods["Soil"] = orvsim::p15MethodRecord(m);
    }));
    ModalDriver driver;
    openEditor(1);
    line("e_comp_name2")->setText("Uranium");
    line("e_value1_1")->setText("9"); // an edit of the grid: not written by the ROI dialog
    const Bytes read = stored("Soil");

    QString title;
    QStringList labels;
    // The low bound is set above the high one on purpose: the pair is written as entered, neither
    // refused nor swapped.
    driver.handlers.push_back(methodtest::answerRows({{"Roi3_low", 500}, {"Roi3_high", 400}}, true, &title, &labels));
    size_t from = mark();
    click(button("btn_roi2"));
    // The record is read afresh and written back. There is no names request, because this path
    // does not change the method's name.
    EXPECT_EQ(codesSince(from), (std::vector<int>{8346, 8349}));
    EXPECT_EQ(title, "Soil - Uranium - ROI");
    EXPECT_EQ(labels, (QStringList{"Roi1_low", "Roi1_high", "Roi2_low", "Roi2_high", "Roi3_low", "Roi3_high",
                                   "Roi4_low", "Roi4_high", "Roi5_low", "Roi5_high", "Roi6_low", "Roi6_high"}));
    Bytes want = read;
    // ROI 3 has index 2, so its low bound is at 100 + 2 * 4 = 108 of the row and its high bound at
    // 124 + 8 = 132.
    putF(want, rowAt(2) + 100 + 8, 500);
    putF(want, rowAt(2) + 124 + 8, 400);
    EXPECT_EQ(last(8349, from), want);
    EXPECT_EQ(line("e_value1_1")->text(), "9");

    // Untouched OK writes the bytes read; Cancel writes nothing.
    driver.handlers.push_back(methodtest::answerRows({}, true));
    from = mark();
    click(button("btn_roi2"));
    // The record of the first edit comes out again byte for byte, so opening the dialog and
    // accepting it changes nothing.
    EXPECT_EQ(last(8349, from), want);
    driver.handlers.push_back(methodtest::answerRows({}, false, &title));
    from = mark();
    click(button("btn_roi_1"));
    EXPECT_EQ(codesSince(from), std::vector<int>{8346});
    EXPECT_EQ(title, "Soil - K - ROI");

    // A failed read opens no dialog; a refused write is told.
    sim->addFault({orvsim::FaultKind::Status, 1, 8346, 1});
    // No handler is queued here, as no ROI dialog should appear when the read fails.
    click(button("btn_roi9"));
    EXPECT_EQ(seen(driver), QStringList{"Database error / Could not update ROI(S)!"});
    driver.boxes.clear();
    sim->addFault({orvsim::FaultKind::Status, 1, 8349, 1});
    driver.handlers.push_back(methodtest::answerRows({}, true, &title));
    click(button("btn_roi9"));
    // Row 9 has no component, so its place in the title stays empty between the two dashes.
    EXPECT_EQ(title, "Soil -  - ROI");
    EXPECT_EQ(seen(driver), QStringList{"Database error / Could not save method!"});
}

// ---- Every button reaches its own slot --------------------------------------------------

TEST_P(Vn16Methods, EachOfThe88ButtonsReachesItsSlot)
{
    testsupport::TempDir dir;
    const std::string spc = dir.file("in.spc");
    std::string text = "5\n6\n";
    // One file serves both kinds of upload button: a 256-channel upload takes the first 256 counts
    // and passes over the rest.
    for (int i = 0; i < 1024; ++i) text += std::to_string(i) + "\n";
    ASSERT_TRUE(testsupport::writeFile(spc, text));
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(1);

    const QList<QPushButton *> all = dialog()->findChildren<QPushButton *>();
    int buttons = 0;
    for (QPushButton *b : all) {
        // Push buttons without a name of this form are not counted, as they are not among the
        // form's own.
        if (b->objectName().isEmpty() || !b->objectName().startsWith("btn_")) continue;
        ++buttons;
        // The signature must match the slot's declaration exactly, as indexOfSlot looks it up by
        // text. A renamed button or slot gives -1 and is reported by name.
        const QByteArray slot = "on_" + b->objectName().toLatin1() + "_clicked()";
        EXPECT_GE(dialog()->metaObject()->indexOfSlot(slot.constData()), 0) << slot.constData();
    }
    // 66 spectrum buttons (11 slots, two types, three kinds), nine for ROIs, six for methods, two
    // for files, and delete, reset, save, go back and cancel.
    EXPECT_EQ(buttons, 88);

    // The spectrum buttons: each reaches the instrument with its own slot and type.
    for (int standard = -1; standard <= 9; ++standard)
        for (int type = 0; type < 2; ++type) {
            const int wire = standard < 0 ? 65000 : standard;
            for (methods::SpectrumButton kind : {methods::Upload, methods::Show, methods::Download}) {
                const QString name = methods::spectrumButtonName(kind, standard, type);
                SCOPED_TRACE(name.toStdString());
                if (kind == methods::Upload) driver.files = {q(spc)};
                if (kind == methods::Download) driver.files = {q(dir.file(name.toStdString() + ".spc"))};
                const size_t from = mark();
                click(button(name));
                const int code = kind == methods::Upload ? 8352 : 8353;
                const Bytes r = last(code, from);
                ASSERT_FALSE(r.empty());
                EXPECT_EQ(getU16(r, 0), wire);
                // An upload carries its type as a 32-bit number at byte 18, a read request as a
                // 16-bit number at byte 20.
                EXPECT_EQ(kind == methods::Upload ? orvsim::getU32(r, 18) : getU16(r, 20), uint32_t(type));
                if (dialog()->spectrumWindow()) dialog()->spectrumWindow()->hide();
            }
        }
    // The ROI buttons, by the component name in their dialog's title.
    for (int k = 1; k <= 9; ++k) {
        // A different name for each row, so a button wired to the wrong row would show another
        // row's name in the title.
        line(QStringLiteral("e_comp_name%1").arg(k))->setText(QStringLiteral("C%1").arg(k));
        QString title;
        driver.handlers.push_back(methodtest::answerRows({}, false, &title));
        click(button(k == 1 ? "btn_roi_1" : QStringLiteral("btn_roi%1").arg(k)));
        EXPECT_EQ(title, QStringLiteral("Soil - C%1 - ROI").arg(k));
    }
    // The file buttons by their dialogs, delete and reset by their questions.
    driver.dialogs.clear();
    // Two cancelled file dialogs: their titles are enough to tell the buttons apart, and neither
    // transfer starts.
    driver.files = {QString(), QString()};
    click(button("btn_save_to_file"));
    click(button("btn_load_from_file"));
    EXPECT_EQ(driver.dialogs, (QStringList{"Save calibration to file", "Load calib from file"}));
    driver.boxes.clear();
    driver.answers = {QMessageBox::No, QMessageBox::No};
    click(button("btn_delete_method"));
    click(button("btn_factory_reset"));
    EXPECT_EQ(driver.boxes.value(0).title, "Method");
    EXPECT_EQ(driver.boxes.value(1).title, "Factory reset");
    size_t from = mark();
    click(button("btn_save"));
    EXPECT_EQ(count(8349, from), 1u);
    // The successful save has hidden the dialog, so the editor is opened again to reach its Go
    // back button.
    host->open(2);
    click(button("btn_go_back"));
    EXPECT_EQ(page(dialog()), "select_method");
    for (int n = 1; n <= 6; ++n) {
        // Choosing a method replaces the list with an editor, so the list is opened anew for each
        // of the six.
        host->open(1);
        click(button(QStringLiteral("btn_method_%1").arg(n)));
        EXPECT_EQ(dialog()->methodIndex(), n);
    }
    click(button("btn_cancel"));
    EXPECT_FALSE(dialog()->isVisible());
}

// Makes each test run once for each entry of kModels; the TEST_P bodies alone register nothing to
// run.
INSTANTIATE_TEST_SUITE_P(Models, Vn16Methods, kModels, modelName);

} // namespace
