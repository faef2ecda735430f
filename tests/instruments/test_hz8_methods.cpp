// The HZ-8 method calibration dialog, driven from the tab's "Method calibration"
// button against the simulated instrument: the method list, the editor's save,
// delete and factory reset, the ROI windows, the standard spectra and the method
// text files.
#include "instruments/common/methods/common.h"
#include "instruments/hz8/hz8_method_calib_widget.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/hz8_fixture.h"
#include "tests/instruments/method_dialog_support.h"
#include "tests/instruments/method_store_test.h"
#include "tests/sim/sim_hz8_methods.h"
#include "tests/support/temp_dir.h"

#include "wizards/spec_widget.h"

#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QSettings>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using orvsim::Bytes;
using testsupport::BoxSeen;
using testsupport::ModalDriver;

namespace {

using namespace methodtest;

// Supplies the HZ-8 specifics that the shared method dialog fixture needs: how its list is opened,
// how the simulated instrument is put back to its default set and how its firmware version is
// changed. The tests work on the real dialog through its object names and judge it by the requests
// the simulator recorded since a mark() and by the boxes that ModalDriver answered.
class Hz8Methods : public methodtest::MethodDialogTest<hz8test::Hz8Test, MethodCalibrationWidget> {
protected:
    MethodCalibrationWidget *openList() override
    {
        // Each click replaces the current dialog with a new one, so dialog() has to be asked again
        // afterwards. A pointer kept from before the click may dangle.
        click(command("Method calibration"));
        return dialog();
    }

    // Opens method 1 and saves it to `file` in `dir`; the path.
    std::string savedMethod(testsupport::TempDir &dir, ModalDriver &driver, const std::string &file)
    {
        openEditor(1);
        // The path has to be queued before the click, because the file dialog opens and is
        // answered inside it. The call leaves method 1's editor open and the save's own box in
        // driver.boxes, so callers clear the boxes before they check their own.
        driver.files = {q(dir.file(file))};
        click(button("btn_save_to_file"));
        return dir.file(file);
    }

    void reinstall() override
    {
        edit([](orvsim::Instrument &in) { orvsim::installHz8(in); });
    }
    void setVersion(const std::string &text) override
    {
        // Replaces record 8001 in the simulator. The text goes in as given, so "0.5" and "0.50"
        // stay different inputs to the gate.
        edit([&](orvsim::Instrument &in) { orvsim::handheldState(in).records[8001] = orvsim::hz8Versions(text); });
    }
    void setNames(const std::vector<std::string> &names, int count = -1)
    {
        // Changes the names table alone and leaves the stored methods as they are, so a test can
        // make the table disagree with the methods behind it.
        edit([&](orvsim::Instrument &in) {
            Bytes t = orvsim::hz8MethodNames(names);
            // A count of zero or more overwrites the table's first four bytes while all the names
            // stay in place. With six names and a count of 2 or 30, the table claims fewer or more
            // entries than it holds. The default of -1 keeps the count that hz8MethodNames wrote.
            if (count >= 0) orvsim::putU32(t, 0, uint32_t(count));
            orvsim::handheldState(in).records[8345] = t;
        });
    }
};

// ---- The method list ------------------------------------------------------------------

TEST_F(Hz8Methods, ListShowsTheSixNamesAndEachPageIsAFreshDialog)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    // Marks the place in the recorded traffic before the click, so the comparison below covers all
    // that opening the list sends and nothing from the connection before it.
    const size_t from = mark();
    // A QPointer becomes null when its object is destroyed, which lets the test see that a
    // replaced dialog is gone without touching freed memory.
    QPointer<MethodCalibrationWidget> list = openList();
    ASSERT_NE(list, nullptr);
    // Opening the list costs two reads of the names table and nothing else. The whole sequence is
    // compared, so an extra request would fail here too.
    EXPECT_EQ(codesSince(from), (std::vector<int>{8345, 8345}));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->windowTitle(), "Calibration methods");
    EXPECT_EQ(page(list), "select_method");
    // 210 x 300, widened where the style needs it for the buttons below.
    EXPECT_EQ(list->height(), 300);
    EXPECT_GE(list->width(), 210);
    EXPECT_GE(button("btn_factory_reset")->width(), button("btn_factory_reset")->sizeHint().width());
    QStringList texts;
    // The table's "-" stays "-" on the button of slot 2. It turns into "Not Defined 2" when the
    // slot is opened, as the editor's checks below show.
    for (int n = 1; n <= 6; ++n) texts << button(QStringLiteral("btn_method_%1").arg(n))->text();
    EXPECT_EQ(texts, (QStringList{"Soil KUTh", "-", "Ore", "Not Defined 4", "Not Defined 5", "Not Defined 6"}));
    for (const char *hidden : {"btn_save_to_file", "btn_load_from_file", "btn_go_back", "btn_save"})
        EXPECT_TRUE(button(hidden)->isHidden()) << hidden;
    EXPECT_FALSE(button("btn_factory_reset")->isHidden());
    EXPECT_FALSE(button("btn_cancel")->isHidden());

    // "-" opens the slot's undefined method in a new dialog; the list goes.
    size_t at = mark();
    click(button("btn_method_2"));
    QPointer<MethodCalibrationWidget> editor = dialog();
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(editor, list);
    // The old dialog is required to be gone only after the drain, not as soon as the click
    // returns, since it may still be on the call stack of the button that replaced it.
    paneltest::drain();
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(editor->methodName(), "Not Defined 2");
    EXPECT_EQ(editor->methodIndex(), 2);
    EXPECT_EQ(line("e_method_name")->text(), "Not Defined 2");
    // The method is requested by the name it stands for, "Not Defined 2", not by the "-" of the
    // names table.
    EXPECT_EQ(textAt(last(8346, at), 0, 16), "Not Defined 2");
    // The virtual component is requested by an index counted from zero, so slot 2 sends 1, while
    // methodIndex() and the settings count from one.
    EXPECT_EQ(wordsSince(at, 8560), std::vector<uint32_t>{1});
    EXPECT_EQ(page(editor), "edit_method");
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(button("btn_save")->isHidden());
    // The slot and name go through QSettings from one dialog to the next, so both must be stored
    // by the time the editor is up. The tests further down set these keys by hand to steer the
    // editor.
    EXPECT_EQ(QSettings().value("HZ8_methods/method_index").toInt(), 2);
    EXPECT_EQ(QSettings().value("HZ8_methods/method_name").toString(), "Not Defined 2");

    // Go back: the list again, in a third dialog.
    click(button("btn_go_back"));
    QPointer<MethodCalibrationWidget> again = dialog();
    paneltest::drain();
    EXPECT_TRUE(editor.isNull());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(page(again), "select_method");
    EXPECT_TRUE(again->isVisible());

    // A table whose count is below six still labels every button.
    setNames({"A", "B", "C", "D", "E", "F"}, 2);
    openList();
    EXPECT_EQ(button("btn_method_6")->text(), "F");
    EXPECT_TRUE(driver.boxes.isEmpty()) << titles(driver.boxes).join("; ").toStdString();
}

TEST_F(Hz8Methods, RefusedNamesReadOnTheListShowsTheBoxAndHidesTheDialog)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(1);
    // The names read can fail by a refusal, by no reply or by an error status. All three must end
    // in the same single box and a hidden dialog.
    for (orvsim::FaultKind k : {orvsim::FaultKind::Refuse, orvsim::FaultKind::Silence, orvsim::FaultKind::Status}) {
        driver.boxes.clear();
        // A lost reply is asked again once the line answers: lost twice.
        sim->addFault({k, k == orvsim::FaultKind::Silence ? 2 : 1, 8345, 3});
        click(button("btn_go_back"));
        MethodCalibrationWidget *list = dialog();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(titles(driver.boxes), QStringList{"Database error / Could not read from unit!"});
        // Hiding is allowed to come after the box is answered, so the test polls for up to two
        // seconds instead of checking once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 2000));
        // The next editor comes from the settings the list kept.
        emit list->method_calib(2);
        // The signal stands in for a button, as the list is hidden by now. The editor it opens
        // also supplies the "Go back" button for the next round of the loop.
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->methodName(), "Soil KUTh");
    }
}

TEST_F(Hz8Methods, AnEditorWithoutAValidSlotReadsNothing)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    // Valid slots run from 1 to 6, so 0 and 7 are the nearest values outside on either side, and
    // -3 covers a negative setting. The stored name is a real one, which leaves the slot as the
    // sole reason to refuse.
    for (int slot : {0, 7, -3}) {
        QSettings().setValue("HZ8_methods/method_index", slot);
        QSettings().setValue("HZ8_methods/method_name", "Soil KUTh");
        openList();
        const size_t from = mark();
        driver.boxes.clear();
        // Asks for the editor directly, because clicking a method button would store a valid slot
        // over the one set above.
        emit dialog()->method_calib(2);
        EXPECT_EQ(count(8346, from), 0u) << slot;
        EXPECT_EQ(count(8560, from), 0u) << slot;
        EXPECT_EQ(titles(driver.boxes), QStringList{"Database error / Could not read method!"});
    }
}

// ---- Names check --------------------------------------------------------------------

TEST_F(Hz8Methods, SaveRefusesAnotherMethodsNameAndACaseChangeOfItsOwn)
{
    ASSERT_TRUE(open());
    const std::vector<std::string> names = {"Soil KUTh", "-", "Ore", "Not Defined 4", "Not Defined 5", "Gold"};
    // "Gold" sits in slot 6, so the count decides whether it is compared: "gold" is refused with a
    // count of 6 and accepted with 5, and with 30 the six real names are still checked and
    // "Silver" passes. Method 1 may keep its exact name but not a change of case. "Not Defined 2"
    // is free because the table holds "-" for that slot.
    const struct {
        const char *typed;
        int count; // of the names table
        bool refused;
    } cases[] = {
        {"ORE", 6, true},       {"ore", 6, true},       {"Soil KUTh", 6, false},
        {"SOIL KUTH", 6, true}, {"soil kuth", 6, true}, {"gold", 6, true},
        {"gold", 5, false},     {"GOLD", 30, true},     {"Not Defined 2", 6, false},
        {"Silver", 30, false},
    };
    for (const auto &c : cases) {
        // An accepted case renames method 1 in the simulator, so every case starts from a fresh
        // set. Without this, the cases after the first accepted rename would open a method with
        // another name.
        edit([&](orvsim::Instrument &in) {
            orvsim::Hz8Setup s;
            s.methods = names;
            orvsim::installHz8(in, s);
        });
        // Must follow the install, which would otherwise write its own names table over this one.
        setNames(names, c.count);
        ModalDriver driver;
        openEditor(1);
        line("e_method_name")->setText(c.typed);
        const size_t from = mark();
        click(button("btn_save"));
        if (c.refused) {
            // The refusal has to come before any write, and the dialog stays open so that the name
            // can be corrected.
            EXPECT_EQ(count(8349, from), 0u) << c.typed;
            EXPECT_EQ(titles(driver.boxes), QStringList{"Method error / Method name already exist!"}) << c.typed;
            EXPECT_TRUE(dialog()->isVisible()) << c.typed;
        } else {
            EXPECT_EQ(count(8349, from), 1u) << c.typed;
            // The write starts with the name the method is stored under and carries the new name
            // inside its rows. Sending the new name in both places would leave the instrument
            // unable to find the method to replace.
            EXPECT_EQ(textAt(last(8349, from), 0, 16), "Soil KUTh") << c.typed;
            EXPECT_EQ(textAt(last(8349, from), rowAt(0), 16), c.typed) << c.typed;
            EXPECT_EQ(titles(driver.boxes), QStringList{"Calibration / Calibration saved."}) << c.typed;
            EXPECT_FALSE(dialog()->isVisible()) << c.typed;
        }
    }
    // The instrument renamed the method: its list shows the new name.
    openList();
    // Relies on "Silver" being the last case and an accepted one, since nothing reinstalls the set
    // after the loop. Cases added to the table belong above it.
    EXPECT_EQ(button("btn_method_1")->text(), "Silver");
    EXPECT_FALSE(stored("Silver").empty());
    EXPECT_TRUE(stored("Soil KUTh").empty());
}

// ---- Save ---------------------------------------------------------------------------

// A method whose fields the editor's forms would round or re-encode.
Bytes awkwardMethod()
{
    orvsim::SimMethod m = orvsim::hz8DefinedMethod("Soil KUTh");
    m.rows[1].component = "ABCDEFGH"; // fills its field
    // A float needs up to nine significant digits to survive as text. This one shows as
    // 0.12345679, and fewer digits would read back as a neighbouring float and change the record.
    m.rows[2].values[3] = 0.123456789f;
    m.rows[3].values[0] = 123456789.0f;
    m.rows[0].values[5] = 1e-7f;
    m.rows[1].correction = 0.123f;
    m.rows[2].detection = 0.125f;
    m.rows[3].alarm = 1e10f;
    // ROI bounds are edited in a window of their own, so a save from the main editor must carry
    // them through unchanged, fractions and large values included.
    m.rows[3].roi_low[2] = 661.657f;
    m.rows[3].roi_high[5] = 12000.0f;
    m.rows[0].spectrum_choice = 7; // no item of the combo box
    for (int r = 1; r < 7; ++r) {
        m.rows[r].measure_time = 111; // only row 0's times are shown
        m.rows[r].spectrum_choice = 1;
    }
    // Values other than 0 and 1 show whether the save keeps these words as read or reduces them to
    // a flag.
    m.rows[0].spectra_in_use = 5;
    m.rows[0].in_use_2 = 9;
    m.rows[4].in_use = 3; // no component name: written as 0
    Bytes b = orvsim::p12MethodRecord(m);
    for (int r = 0; r < 7; ++r) {
        // Puts distinct marks into bytes that no cell of the editor shows. In row 2 the byte at
        // offset 33 becomes 0xA0 + 2 + 1 = 0xA3, so a save that zeroes such bytes or builds the
        // record anew from the cells is caught.
        for (size_t i = 0; i < 4; ++i) b[rowAt(r) + 32 + i] = uint8_t(0xA0 + r + i);
        b[rowAt(r) + 72] = uint8_t(0xB0 + r);
        b[rowAt(r) + 73] = uint8_t(0xC0 + r);
        b[rowAt(r) + 15] = 0x7E; // the name's last byte
    }
    b[rowAt(2) + 24 + 4] = 'z'; // a byte after the unit's terminator
    return b;
}

TEST_F(Hz8Methods, AnUntouchedSaveWritesBackWhatWasReadButTheFieldsSaveSets)
{
    ASSERT_TRUE(open());
    const Bytes read = awkwardMethod();
    // Has to come before the editor opens, since the cells are filled from what is read at that
    // moment.
    store("Soil KUTh", read);
    ModalDriver driver;
    openEditor(1);
    EXPECT_EQ(line("e_value4_2")->text(), "0.12345679");
    EXPECT_EQ(line("e_corr_1")->text(), "0.123");
    EXPECT_EQ(line("e_comp_name1")->text(), "ABCDEFGH");
    EXPECT_EQ(line("e_meas_time")->text(), "120");
    // A spectrum choice of 7 has no item and leaves the combo box at -1. The save must not take
    // that -1 as the new choice.
    EXPECT_EQ(widget<QComboBox>("comboBox")->currentIndex(), -1);
    const size_t from = mark();
    click(button("btn_save"));
    ASSERT_EQ(count(8349, from), 1u);
    const Bytes written = last(8349, from);
    const Bytes expected = untouchedSave(read, "Soil KUTh", "Soil KUTh");
    // Guards the loop below, which indexes both buffers up to this size. The 1012 bytes fit a
    // 16-byte name, seven rows of 142 bytes and a 16-bit word at offset 1010.
    ASSERT_EQ(written.size(), 1012u);
    // Compares byte by byte, so a failure names the offset that changed.
    for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], expected[i]) << "byte " << i;
    EXPECT_EQ(titles(driver.boxes), QStringList{"Calibration / Calibration saved."});
    EXPECT_FALSE(dialog()->isVisible());
}

TEST_F(Hz8Methods, EditedCellsAreParsedAndANonNumberRefusesTheSave)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(1);
    // The cell name gives value 2 of component 3, which is the second float of row 3's values.
    // These begin at offset 36, so it lands at 36 + 4.
    line("e_value2_3")->setText("2.5e3");
    // The time is a whole number in the record, and 300.7 is cut to 300, not rounded to 301.
    line("e_meas_time")->setText("300.7");
    line("e_comp_name2")->setText("");
    line("e_method_name")->setText("Soil KUTh 2");
    widget<QComboBox>("comboBox")->setCurrentIndex(1);
    size_t from = mark();
    click(button("btn_save"));
    ASSERT_EQ(count(8349, from), 1u);
    const Bytes w = last(8349, from);
    EXPECT_EQ(getF(w, rowAt(3) + 36 + 4), 2500.0f);
    // Measuring time, spectrum choice and method name belong to the whole method but are stored in
    // each row, so one edited cell has to reach all seven.
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(orvsim::getU32(w, rowAt(r) + 60), 300u) << r;
        EXPECT_EQ(getU16(w, rowAt(r) + 140), 1u) << r;
        EXPECT_EQ(textAt(w, rowAt(r), 16), "Soil KUTh 2") << r;
    }
    for (size_t f : {74, 76, 78}) EXPECT_EQ(getU16(w, rowAt(2) + f), 0u); // no component name any more
    // Component 1 still has its name and keeps its flag, so the zeros above come from the emptied
    // name of component 2 and not from a save that clears every row.
    EXPECT_EQ(getU16(w, rowAt(1) + 76), 1u);
    EXPECT_EQ(textAt(w, 0, 16), "Soil KUTh"); // found under its old name

    // A changed cell that holds no number: told by name, nothing written.
    openEditor(3);
    line("e_corr_1")->setText("abc");
    // This change is valid by itself. It shows that one bad cell holds back the virtual
    // component's record as well as the method's.
    line("edit_virtComp_const1")->setText("1.5");
    driver.boxes.clear();
    from = mark();
    click(button("btn_save"));
    EXPECT_EQ(count(8349, from), 0u);
    EXPECT_EQ(count(8561, from), 0u);
    EXPECT_EQ(titles(driver.boxes), QStringList{"Method error / Corr. factor, component 1: \"abc\" is not a number."});
    EXPECT_TRUE(dialog()->isVisible());
    // The rejected text stays in its cell for correction and is not replaced by the last value
    // read.
    EXPECT_EQ(line("e_corr_1")->text(), "abc");
}

// ---- Virtual component and the firmware gate ------------------------------------------

TEST_F(Hz8Methods, TheFirmwareGateDecidesTheVirtualComponentOnSaveAndDeleteNeverOnAFile)
{
    ASSERT_TRUE(open());
    // These versions rule out the two simple comparisons. Read as decimals, 0.110 would fall below
    // 0.49, yet it passes. Read as whole numbers after the dot, 5 would fall below 49, yet 0.5
    // passes and 0.49 does not. A change to the comparison has to keep all five results.
    expectFirmwareGate({{"0.49", false}, {"0.5", true}, {"0.50", true}, {"0.110", true}, {"1.0", true}});
}

TEST_F(Hz8Methods, TheVirtualComponentGoesOnlyWhenItWasReadAndDisablingKeepsItsFields)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    // Unread when the editor opened: the zeroed record is shown and never written.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8560});
    openEditor(1);
    // A failed read looks the same as a disabled component, so the editor has to remember that it
    // was never read. Otherwise a save would write zeros over a record it has not seen.
    EXPECT_EQ(widget<QComboBox>("comboBox_VirtComp")->currentIndex(), 0);
    EXPECT_FALSE(line("edit_virtComp_name")->isEnabled());
    size_t from = mark();
    click(button("btn_save"));
    EXPECT_EQ(count(8349, from), 1u);
    EXPECT_EQ(count(8561, from), 0u);

    // Read, then disabled: enabled 0, everything else as read but bytes 80 to 91.
    openEditor(1);
    // The fault was good for one request, so this second opening does read the record and shows it
    // as enabled.
    EXPECT_EQ(widget<QComboBox>("comboBox_VirtComp")->currentIndex(), 1);
    EXPECT_TRUE(line("edit_virtComp_name")->isEnabled());
    EXPECT_EQ(line("edit_virtComp_const3")->text(), "0.0003");
    widget<QComboBox>("comboBox_VirtComp")->setCurrentIndex(0);
    EXPECT_FALSE(line("edit_virtComp_const1")->isEnabled());
    from = mark();
    click(button("btn_save"));
    // The name, the unit and the three constants still go out although their fields are disabled,
    // so the component can be enabled again later without typing them anew.
    Bytes expected = orvsim::p12VirtualComponent(0, "KUTh", "%", 1.5f, 0.25f, 3e-4f);
    std::memset(expected.data() + 80, 0, 12);
    EXPECT_EQ(last(8561, from), expected);
}

// ---- Failures -----------------------------------------------------------------------

TEST_F(Hz8Methods, EveryFailureIsToldAndNothingIsWrittenAfterAFailedRead)
{
    ASSERT_TRUE(open());
    // Every case starts in the editor of method 1 and injects one fault. The table also fixes the
    // order of work: a save reads the names and the method before it sends 8349, and 8561 comes
    // last, so a failed read stops both writes and a failed 8349 stops 8561.
    const struct {
        const char *name;
        orvsim::Fault fault; // count 0: none
        const char *button;
        // One answer for each question the click raises, in order. The error box that follows has
        // no entry here.
        std::deque<QMessageBox::StandardButton> answers;
        QStringList boxes;
        // For a delete answered No this includes 8346, so the question must come before any
        // traffic.
        std::vector<int> none; // codes not sent
        bool visible;          // the dialog afterwards
    } cases[] = {
        {"silent save",
         {orvsim::FaultKind::Silence, 1, 8349},
         "btn_save",
         {},
         {"Database error / Could not save method!"},
         {8561},
         true},
        {"refused save",
         {orvsim::FaultKind::Status, 1, 8349, 3},
         "btn_save",
         {},
         {"Database error / Could not save method!"},
         {8561},
         true},
        {"unread method on save",
         {orvsim::FaultKind::Refuse, 1, 8346},
         "btn_save",
         {},
         {"Database error / Could not save method!"},
         {8349, 8561},
         true},
        {"unread names on save",
         {orvsim::FaultKind::Refuse, 1, 8345},
         "btn_save",
         {},
         {"Database error / Could not save method!"},
         {8349, 8561},
         true},
        {"unread method on delete",
         {orvsim::FaultKind::Refuse, 1, 8346},
         "btn_delete_method",
         {QMessageBox::Yes},
         {"Method / Do you really want to delete this measure method?\nThis action is not recoverable!!!\n",
          "Database error / Could not delete method!"},
         {8349, 8561},
         true},
        {"refused delete",
         {orvsim::FaultKind::Refuse, 1, 8349},
         "btn_delete_method",
         {QMessageBox::Yes},
         {"Method / Do you really want to delete this measure method?\nThis action is not recoverable!!!\n",
          "Database error / Could not delete method!"},
         {8561},
         true},
        {"delete answered No",
         {orvsim::FaultKind::Refuse, 0},
         "btn_delete_method",
         {QMessageBox::No},
         {"Method / Do you really want to delete this measure method?\nThis action is not recoverable!!!\n"},
         {8346, 8349, 8561},
         true},
        {"unread method on ROI",
         {orvsim::FaultKind::Refuse, 1, 8346},
         "btn_roi2",
         {},
         {"Database error / Could not update ROI(S)!"},
         {8349},
         true},
        {"refused ROI write",
         {orvsim::FaultKind::Refuse, 1, 8349},
         "btn_roi2",
         {},
         {"Database error / Could not save method!"},
         {},
         true},
        {"refused factory reset",
         {orvsim::FaultKind::Refuse, 1, 8520},
         "btn_factory_reset",
         {QMessageBox::Yes},
         {"Factory reset / Do you really want to restore measure methods to factory defaults?\nAll methods will be "
          "deleted!",
          "Database error / Could not restore factory methods!"},
         {},
         true},
    };
    for (const auto &c : cases) {
        ModalDriver driver;
        openEditor(1);
        // An unsaved edit that each failure must leave in place, checked at the end of the round.
        line("e_value1_1")->setText("42");
        driver.answers = c.answers;
        // Armed after the editor has opened, so its own reads succeed and the fault meets the
        // request made by the click.
        if (c.fault.count) sim->addFault(c.fault);
        const size_t from = mark();
        click(button(c.button));
        // Removes a fault that was not used up, so it cannot hit the reads of the next case.
        sim->clearFaults();
        EXPECT_EQ(titles(driver.boxes), c.boxes) << c.name;
        for (int code : c.none) EXPECT_EQ(count(code, from), 0u) << c.name << " sent " << code;
        EXPECT_EQ(dialog()->isVisible(), c.visible) << c.name;
        EXPECT_EQ(line("e_value1_1")->text(), "42") << c.name; // the edits stay
    }
}

TEST_F(Hz8Methods, DeleteWritesTheUndefinedMethodAndFactoryResetRestoresTheSet)
{
    ASSERT_TRUE(open());
    const Bytes read = awkwardMethod();
    store("Soil KUTh", read);
    ModalDriver driver;
    // One answer for the confirmation and one for the box that reports the deletion.
    driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
    openEditor(1);
    size_t from = mark();
    click(button("btn_delete_method"));
    ASSERT_EQ(count(8349, from), 1u);
    const Bytes w = last(8349, from);
    // Starts from the record as read, because a delete changes only part of it. The ROI bounds at
    // offsets 84 to 131 and the marked bytes at 32 to 35, 72 and 73 of each row must come back
    // untouched.
    Bytes expected = read;
    for (int r = 0; r < 7; ++r) {
        const size_t o = rowAt(r);
        putText(expected, o, 15, "Not Defined 1");
        std::memset(expected.data() + o + 16, 0, 16); // component and unit
        std::memset(expected.data() + o + 36, 0, 24); // values
        // An undefined method is given the times 300, 600 and 300, not zeros. The same three
        // values appear in the text file of method 4 further down.
        orvsim::putU32(expected, o + 60, 300);
        orvsim::putU32(expected, o + 64, 600);
        orvsim::putU32(expected, o + 68, 300);
        std::memset(expected.data() + o + 74, 0, 10);  // flags, correction factor
        std::memset(expected.data() + o + 132, 0, 10); // limits, spectrum choice
    }
    orvsim::putU16(expected, 1010, 0);
    EXPECT_EQ(w, expected);
    EXPECT_EQ(titles(driver.boxes).last(), "Calibration / Calibration deleted.");
    EXPECT_FALSE(dialog()->isVisible());
    // The instrument now knows slot 1 by its undefined name, so the method can be opened again
    // under that name.
    EXPECT_FALSE(stored("Not Defined 1").empty());

    // Factory reset: asked, sent, hidden; the instrument has its methods again.
    driver.boxes.clear();
    driver.answers = {QMessageBox::Yes};
    // Starts the reset from the editor of another method, which shows that it affects the whole
    // set and not just the method on screen.
    openEditor(3);
    from = mark();
    click(button("btn_factory_reset"));
    EXPECT_EQ(count(8520, from), 1u);
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_FALSE(stored("Soil KUTh").empty());
    EXPECT_TRUE(stored("Not Defined 1").empty());
    // Answered No: nothing is sent.
    driver.answers = {QMessageBox::No};
    openList();
    from = mark();
    click(button("btn_factory_reset"));
    EXPECT_EQ(count(8520, from), 0u);
    EXPECT_TRUE(dialog()->isVisible());
}

// ---- ROI windows --------------------------------------------------------------------

TEST_F(Hz8Methods, RoiWindowsInvertedAreSwappedWithOneWarningAndUntouchedOkWritesThemAsRead)
{
    ASSERT_TRUE(open());
    store("Soil KUTh", awkwardMethod());
    ModalDriver driver;
    QString title;
    openEditor(1);
    line("e_comp_name2")->setText("Uran"); // the title takes the edit's text
    size_t from = mark();
    // Taken while the new component name is still unsaved, so the comparison below proves that the
    // ROI write does not carry the editor's edits along.
    const Bytes before = stored("Soil KUTh");
    // Enters a lower bound above the upper one and accepts. The handler has to be queued before
    // the click because the ROI window runs inside it.
    driver.handlers.push_back(methodtest::answerRows({{"Roi2_low", 500}, {"Roi2_high", 400}}, true, &title));
    click(button("btn_roi2"));
    EXPECT_EQ(title, "Soil KUTh - Uran - ROI");
    ASSERT_EQ(count(8349, from), 1u);
    Bytes expected = before;
    // ROI 2 is the second of six, hence the + 4. The six lower bounds start at 84 and the six
    // upper ones at 108, so the entered 500 and 400 are stored as 400 and 500.
    putF(expected, rowAt(2) + 84 + 4, 400.0f);
    putF(expected, rowAt(2) + 108 + 4, 500.0f);
    EXPECT_EQ(last(8349, from), expected);
    EXPECT_EQ(titles(driver.boxes), QStringList{"Roi error / Error in ROI 2!"});
    EXPECT_EQ(line("e_comp_name2")->text(), "Uran"); // the editor is not saved by this

    // Untouched OK: the bounds as read, 661.657 and 12000 included.
    driver.boxes.clear();
    from = mark();
    const Bytes now = stored("Soil KUTh");
    // No handler is queued, so the window is accepted as it stands.
    click(button("btn_roi3"));
    // Accepting without a change still reads the method afresh and writes it back, which is why
    // the bounds must survive without passing through rounded text.
    EXPECT_EQ(codesSince(from), (std::vector<int>{8346, 8349}));
    EXPECT_EQ(last(8349, from), now);
    EXPECT_TRUE(driver.boxes.isEmpty());

    // Cancelled: only the read.
    from = mark();
    driver.handlers.push_back(methodtest::answerRows({}, false));
    click(button("btn_roi_1"));
    EXPECT_EQ(codesSince(from), std::vector<int>{8346});
}

// ---- Standard spectra ---------------------------------------------------------------

TEST_F(Hz8Methods, DownloadWritesNPlusTwoLinesAndItsUploadKeepsEveryChannel)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    ModalDriver driver;
    openEditor(1);
    // Standards 0 to 3 and the local background hold spectra.
    for (int r = 0; r < 7; ++r) {
        // The buttons that need a stored spectrum follow what the instrument holds, while upload
        // stays possible for every standard.
        EXPECT_EQ(button(QStringLiteral("btn_show%1").arg(r))->isEnabled(), r <= 3) << r;
        EXPECT_EQ(button(QStringLiteral("btn_download256_%1").arg(r))->isEnabled(), r <= 3) << r;
        EXPECT_TRUE(button(methods::spectrumButtonName(methods::Upload, r, 0))->isEnabled()) << r;
    }
    EXPECT_TRUE(button("btn_show_u_bg_256")->isEnabled());

    for (int type = 0; type < 2; ++type) {
        // Type 0 is the spectrum of 1024 channels and type 1 the one of 256. The number is also
        // what the requests carry.
        const int n = type ? 256 : 1024;
        const std::string path = dir.file("std2_" + std::to_string(type) + ".spc");
        driver.files = {q(path)};
        size_t from = mark();
        click(button(methods::spectrumButtonName(methods::Download, 2, type)));
        const Bytes sent = last(8353, from);
        // The request is addressed by standard, slot number and type, in the words at 0, 18 and
        // 20.
        ASSERT_EQ(sent.size(), 22u);
        EXPECT_EQ(getU16(sent, 0), 2);
        EXPECT_EQ(getU16(sent, 18), 1); // the method's slot number
        EXPECT_EQ(getU16(sent, 20), type);
        const QStringList l = fileLines(path);
        // Two lines of times and one line for each channel make 1026 lines for type 0 and 258 for
        // type 1.
        ASSERT_EQ(l.size(), n + 2);
        const Bytes block = storedSpectrum("Soil KUTh", 2, type);
        EXPECT_EQ(l[0], QString::number(595000002ull)); // live time
        EXPECT_EQ(l[1], QString::number(600000002ull));
        // Line n + 1 holds channel n - 1. For type 0 that is offset 124 + 4 * 1023 = 4216, the
        // last word of the 4220-byte block, so a loop that ends one channel early or late shows up
        // here.
        EXPECT_EQ(l[n + 1], QString::number(orvsim::getU32(block, 124 + 4 * size_t(n - 1))));

        // Into standard 4, which held none: every channel and both times arrive.
        EXPECT_FALSE(button(methods::spectrumButtonName(methods::Show, 4, type))->isEnabled());
        driver.files = {q(path)};
        from = mark();
        click(button(methods::spectrumButtonName(methods::Upload, 4, type)));
        // An upload names its target by the method's name at offset 2 and has the type as a 32-bit
        // number at 18, unlike the read request above.
        const Bytes up = last(8352, from);
        ASSERT_EQ(up.size(), 4270u);
        EXPECT_EQ(getU16(up, 0), 4);
        EXPECT_EQ(textAt(up, 2, 16), "Soil KUTh");
        EXPECT_EQ(orvsim::getU32(up, 18), uint32_t(type));
        const Bytes got = storedSpectrum("Soil KUTh", 4, type);
        ASSERT_EQ(got.size(), 4220u);
        EXPECT_EQ(orvsim::getU32(got, 0), uint32_t(n));
        EXPECT_TRUE(std::equal(got.begin() + 106, got.begin() + 122, block.begin() + 106)); // both times
        // Compares as far as the type's own channels. A block of 256 channels has the same 4220
        // bytes as one of 1024, and what follows its channels is not checked.
        EXPECT_TRUE(std::equal(got.begin() + 124, got.begin() + 124 + 4 * n, block.begin() + 124));
        // The buttons must follow the upload at once, without the editor being opened again.
        EXPECT_TRUE(button(methods::spectrumButtonName(methods::Show, 4, type))->isEnabled());
        EXPECT_TRUE(button(methods::spectrumButtonName(methods::Download, 4, type))->isEnabled());
    }
    EXPECT_TRUE(driver.boxes.isEmpty()) << titles(driver.boxes).join("; ").toStdString();
    EXPECT_EQ(driver.dialogs, (QStringList{"Save a spectrum file", "Upload calib spectrum file", "Save a spectrum file",
                                           "Upload calib spectrum file"}));
}

TEST_F(Hz8Methods, UploadRefusesAShortFileWithTheLineCountRule)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    ModalDriver driver;
    openEditor(1);
    std::string shortFile = "5\n6\n";
    // Two times and 255 channels give 257 lines, one fewer than the 258 of a downloaded file of
    // this type, which the test above uploads with success.
    for (int i = 0; i < 255; ++i) shortFile += "1\n"; // 257 lines for 256 channels
    ASSERT_TRUE(testsupport::writeFile(dir.file("short.spc"), shortFile));
    driver.files = {q(dir.file("short.spc"))};
    const size_t from = mark();
    click(button("btn_upload256_5"));
    // Calls the slot directly because the file does not exist. This box's text has nothing after
    // the title.
    dialog()->uploadSpectrum(5, 1, q(dir.file("missing.spc"))); // a file that cannot be opened
    EXPECT_EQ(count(8352, from), 0u);
    ASSERT_EQ(driver.boxes.size(), 2);
    EXPECT_EQ(titles(driver.boxes),
              (QStringList{"File open error / File must have 259 or 260 lines!", "File open error / "}));
    EXPECT_EQ(driver.boxes[0].icon, QMessageBox::Warning);
    EXPECT_FALSE(button("btn_show256_5")->isEnabled());
}

TEST_F(Hz8Methods, TheLocalBackgroundIsWrittenAtItsSlotAndReadAsSixtyFiveThousand)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    std::string file = "7\n8\n";
    // Each channel holds its own index, so a shifted or swapped channel would show in the
    // comparison at the end.
    for (int i = 0; i < 1024; ++i) file += std::to_string(i) + "\n";
    ASSERT_TRUE(testsupport::writeFile(dir.file("bg.spc"), file));
    ModalDriver driver;
    openEditor(4);
    EXPECT_FALSE(button("btn_show_u_bg")->isEnabled());
    // The two paths are used in order, the first by the upload and the second by the download.
    // Showing a spectrum in between takes none.
    driver.files = {q(dir.file("bg.spc")), q(dir.file("bg_down.spc"))};
    size_t from = mark();
    click(button("btn_upload_u_bg"));
    // A write addresses the background by slot as 65000 + slot - 1, which gives 65003 for slot 4.
    EXPECT_EQ(getU16(last(8352, from), 0), 65003);
    EXPECT_EQ(textAt(last(8352, from), 2, 16), "Not Defined 4");
    EXPECT_TRUE(button("btn_show_u_bg")->isEnabled());
    // The two types are tracked apart, so uploading 1024 channels does not enable the button for
    // 256.
    EXPECT_FALSE(button("btn_show_u_bg_256")->isEnabled());

    for (const char *b : {"btn_show_u_bg", "btn_download_u_bg"}) {
        from = mark();
        click(button(b));
        const Bytes r = last(8353, from);
        ASSERT_EQ(r.size(), 22u) << b;
        // A read uses the fixed number 65000 for every method and tells the methods apart by the
        // slot at offset 18. Using the write's number here would ask for something else.
        EXPECT_EQ(getU16(r, 0), 65000) << b;
        EXPECT_EQ(getU16(r, 18), 4) << b;
        EXPECT_EQ(getU16(r, 20), 0) << b;
    }
    // The round trip has to give the same text, line ends included.
    EXPECT_EQ(q(testsupport::readFile(dir.file("bg_down.spc"))), q(file));
    EXPECT_TRUE(driver.boxes.isEmpty()) << titles(driver.boxes).join("; ").toStdString();
}

TEST_F(Hz8Methods, ShowUsesOneSpectrumWindowWithAtMostTheTypesChannels)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    // A block that claims more channels than its type holds.
    edit([](orvsim::Instrument &in) {
        auto &h = orvsim::handheldState(in);
        // The key is method, standard and type, so this is the block behind btn_show256_1. Its
        // count of 5000 goes far beyond the 1024 channels the block has room for, and using it
        // unchecked would read past the end.
        Bytes &b = h.method_spectra[orvsim::MethodSpectrumKey("Soil KUTh", 1, 1)];
        orvsim::putU32(b, 0, 5000);
    });
    openEditor(1);
    EXPECT_EQ(dialog()->spectrumWindow(), nullptr);
    click(button("btn_show0"));
    QPointer<SpecWidget> window = dialog()->spectrumWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The window has no parent, so Qt does not delete it together with the dialog. The dialog has
    // to do that itself, as the end of this test requires.
    EXPECT_EQ(window->parent(), nullptr);
    click(button("btn_show256_1"));
    // A second spectrum goes into the window that is already open and does not add another.
    EXPECT_EQ(dialog()->spectrumWindow(), window);
    EXPECT_TRUE(driver.boxes.isEmpty());
    // The window goes with its dialog.
    openList();
    paneltest::drain();
    EXPECT_TRUE(window.isNull());
}

TEST_F(Hz8Methods, ASilentInstrumentOnEachSpectrumTransferIsToldAndChangesNoButton)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    std::string file = "7\n8\n";
    for (int i = 0; i < 256; ++i) file += "3\n";
    ASSERT_TRUE(testsupport::writeFile(dir.file("s.spc"), file));
    const struct {
        const char *button;
        int code;
        int lost; // a read is asked again once the line answers; a write is not
        const char *box;
    } cases[] = {
        {"btn_show2", 8353, 2, "Database error / Could not read spectrum!"},
        {"btn_download2", 8353, 2, "Database error / Could not save spectrum!"},
        {"btn_upload256_5", 8352, 1, "Database error / Could not upload spectrum!\n"},
    };
    for (const auto &c : cases) {
        ModalDriver driver;
        openEditor(1);
        // The upload needs a readable file to get as far as its request. The other two get a path
        // that must still not exist afterwards.
        driver.files = {c.code == 8352 ? q(dir.file("s.spc")) : q(dir.file("out.spc"))};
        sim->addFault({orvsim::FaultKind::Silence, c.lost, c.code});
        click(button(c.button));
        EXPECT_EQ(titles(driver.boxes), QStringList{c.box}) << c.button;
        // Standard 2 had a spectrum before the failure and standard 5 had none, so a failed
        // transfer must neither disable the one nor enable the other.
        EXPECT_TRUE(button("btn_show2")->isEnabled()) << c.button;
        EXPECT_FALSE(button("btn_show256_5")->isEnabled()) << c.button;
        EXPECT_FALSE(QFile::exists(q(dir.file("out.spc")))) << c.button;
        EXPECT_EQ(dialog()->spectrumWindow(), nullptr) << c.button;
    }
}

// ---- Method text files --------------------------------------------------------------

TEST_F(Hz8Methods, SavedMethodLoadsIntoAnotherWithItsRoisAndSpectraWhole)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    store("Soil KUTh", awkwardMethod());
    ModalDriver driver;
    openEditor(1);
    line("e_method_name")->setText("Soil/New"); // proposed as the file name, line 1 keeps the old name
    const std::string path = dir.file("soil.txt");
    driver.files = {q(path)};
    size_t from = mark();
    click(button("btn_save_to_file"));
    // The slash would be read as a directory, so it is replaced by an underscore in the proposed
    // name.
    EXPECT_EQ(driver.offered, QStringList{"Soil_New.txt"});
    EXPECT_EQ(count(8349, from), 0u);
    EXPECT_EQ(count(8353, from), 2u * 5); // standards 0 to 3 and the local background, both types
    EXPECT_EQ(titles(driver.boxes), QStringList{"Calibration / Calibration saved."});
    EXPECT_TRUE(dialog()->isVisible());
    const QStringList l = fileLines(path);
    // 148 header lines and 8 flags, then five blocks of two types with three lines of their own
    // each plus 1024 and 256 channels: 156 + 5 * 1286 = 6586.
    EXPECT_EQ(l.size(), 148 + 8 + 5 * (2 * 3 + 1024 + 256));
    EXPECT_EQ(l[0], "Soil KUTh");
    EXPECT_EQ(l[1], "ABCDEFGH");

    // Into "Ore": its ROI windows and spectra at once, the rest into the editor.
    const Bytes soil = stored("Soil KUTh"), oreBefore = stored("Ore");
    openEditor(3);
    driver.boxes.clear();
    driver.files = {q(path)};
    from = mark();
    click(button("btn_load_from_file"));
    EXPECT_TRUE(driver.boxes.isEmpty()) << titles(driver.boxes).join("; ").toStdString();
    ASSERT_EQ(count(8349, from), 1u);
    Bytes expected = oreBefore;
    // Copies the six lower and six upper bounds, 48 bytes, of rows 1 to 6. Row 0 and all other
    // fields keep what "Ore" had, because the rest of the file waits in the editor for Save.
    for (int r = 1; r < 7; ++r) std::memcpy(expected.data() + rowAt(r) + 84, soil.data() + rowAt(r) + 84, 48);
    EXPECT_EQ(last(8349, from), expected);
    EXPECT_EQ(count(8352, from), 10u);
    // The simulator files each method's background under 65000, although the write was addressed
    // by slot.
    for (int slot : {0, 1, 2, 3, 65000})
        for (int type = 0; type < 2; ++type) {
            const Bytes a = storedSpectrum("Soil KUTh", slot, type), b = storedSpectrum("Ore", slot, type);
            ASSERT_EQ(b.size(), 4220u) << slot;
            const size_t n = 4 * (type ? 256 : 1024);
            // The channel count, both times and the channels must match. Other bytes of the block
            // are not compared.
            EXPECT_TRUE(std::equal(a.begin(), a.begin() + 4, b.begin())) << slot; // channel count
            EXPECT_TRUE(std::equal(a.begin() + 106, a.begin() + 122, b.begin() + 106)) << slot;
            EXPECT_TRUE(std::equal(a.begin() + 124, a.begin() + 124 + long(n), b.begin() + 124)) << slot;
        }
    EXPECT_EQ(getU16(requestsSince(from, 8352).back().payload, 0), 65002); // the local background of slot 3
    EXPECT_EQ(line("e_method_name")->text(), "Soil KUTh");
    EXPECT_EQ(line("e_comp_name1")->text(), "ABCDEFGH");
    EXPECT_EQ(line("e_value4_2")->text(), "0.12345679");
    EXPECT_EQ(line("e_corr_1")->text(), "0.123");
    EXPECT_EQ(line("e_meas_time")->text(), "120");
    // The cell shows the loaded name, but the dialog still stands for "Ore". A later save depends
    // on that to find the method it replaces.
    EXPECT_EQ(dialog()->methodName(), "Ore");
    EXPECT_TRUE(button("btn_show1")->isEnabled());
    // The names stay until Save.
    openList();
    EXPECT_EQ(button("btn_method_3")->text(), "Ore");
}

TEST_F(Hz8Methods, AMethodWithoutSpectraGivesTheHeaderAndEightFlags)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    ModalDriver driver;
    openEditor(4);
    driver.files = {q(dir.file("plain.txt"))};
    const size_t from = mark();
    click(button("btn_save_to_file"));
    // A method without stored spectra is saved without asking the instrument for any.
    EXPECT_EQ(count(8353, from), 0u);
    const QStringList l = fileLines(dir.file("plain.txt"));
    ASSERT_EQ(l.size(), 148 + 8);
    EXPECT_EQ(l[0], "Not Defined 4");
    EXPECT_EQ(l.mid(145, 3), (QStringList{"300", "600", "300"}));

    // A cancelled file dialog: no file, no word.
    driver.boxes.clear();
    // An empty path is what a cancelled file dialog returns.
    driver.files = {QString()};
    click(button("btn_save_to_file"));
    EXPECT_TRUE(driver.boxes.isEmpty());
}

TEST_F(Hz8Methods, ATruncatedOrForeignFileSendsNothing)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    ModalDriver driver;
    savedMethod(dir, driver, "full.txt");
    const std::string full = testsupport::readFile(dir.file("full.txt"));
    ASSERT_FALSE(full.empty());
    // Half of the file breaks off inside the spectra or the header, so the start alone looks like
    // a proper method. Line counts have to be checked before anything is used.
    ASSERT_TRUE(testsupport::writeFile(dir.file("cut.txt"), full.substr(0, full.size() / 2)));
    ASSERT_TRUE(testsupport::writeFile(dir.file("foreign.txt"), "[General]\nkey=value\n"));
    QStringList l = fileLines(dir.file("full.txt"));
    l[20] = "twelve"; // a value line
    ASSERT_TRUE(testsupport::writeFile(dir.file("word.txt"), (l.join('\n') + '\n').toStdString()));

    openEditor(3);
    const QString before = line("e_value1_1")->text();
    for (const char *name : {"cut.txt", "foreign.txt", "word.txt"}) {
        driver.boxes.clear();
        driver.files = {q(dir.file(name))};
        const size_t from = mark();
        click(button("btn_load_from_file"));
        // Not even a read goes out, so the file has to be checked in full before the first
        // request. Sending as it is parsed would leave the target half changed.
        EXPECT_TRUE(codesSince(from).empty()) << name;
        EXPECT_EQ(titles(driver.boxes), QStringList{"Database error / Could not load method!"}) << name;
        EXPECT_EQ(line("e_value1_1")->text(), before) << name;
        EXPECT_EQ(line("e_method_name")->text(), "Ore") << name;
    }
}

TEST_F(Hz8Methods, ASpectrumThatCannotBeFetchedStopsTheSaveWithoutAFile)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    ModalDriver driver;
    openEditor(1);
    // Lets five spectrum reads through and refuses the sixth, so the failure falls in the middle
    // of the ten.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8353, 0, 5});
    driver.files = {q(dir.file("m.txt"))};
    const size_t from = mark();
    click(button("btn_save_to_file"));
    EXPECT_EQ(count(8353, from), 6u);
    EXPECT_EQ(titles(driver.boxes), QStringList{"Database error / Could not read spectrum!"});
    // The file may be written only when all spectra are there, or a partial one would stay behind.
    EXPECT_FALSE(QFile::exists(q(dir.file("m.txt"))));
    EXPECT_EQ(count(8349, from), 0u);
}

TEST_F(Hz8Methods, ALoadWhoseRoiWriteIsRefusedSendsNoSpectrumAndARefusedSpectrumGoesOn)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    ModalDriver driver;
    savedMethod(dir, driver, "m.txt");
    openEditor(3);

    driver.boxes.clear();
    driver.files = {q(dir.file("m.txt"))};
    // The ROI write is the first request that changes the instrument during a load, so its refusal
    // must stop the spectra that would follow.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8349});
    size_t from = mark();
    click(button("btn_load_from_file"));
    EXPECT_EQ(titles(driver.boxes), QStringList{"Database error / Could not save method!"});
    EXPECT_EQ(count(8352, from), 0u);

    driver.boxes.clear();
    driver.files = {q(dir.file("m.txt"))};
    // Two uploads pass and the third is answered with an error status. The load reports it once
    // and still sends the remaining seven, ten in all.
    sim->addFault({orvsim::FaultKind::Status, 1, 8352, 4, 2});
    from = mark();
    click(button("btn_load_from_file"));
    EXPECT_EQ(titles(driver.boxes), QStringList{"Database error / Could not upload spectrum!\n"});
    EXPECT_EQ(count(8352, from), 10u);
}

// Numbers a file gives with more digits than their value needs show as typed and
// whole in their cells, and Save writes the values they read as.
TEST_F(Hz8Methods, LoadedNumbersShowAsTypedAndWholeAndSaveAsTheyRead)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    ModalDriver driver;
    savedMethod(dir, driver, "m.txt");
    QStringList l = fileLines(dir.file("m.txt"));
    // The float nearest to 0.0500000007 is the one that 0.05 gives, so the short form is shown.
    // The second number is the next float below it and needs all its digits.
    l[13] = "0.0500000007"; // values 1 and 2 of component 1
    l[14] = "0.049999997";
    ASSERT_TRUE(testsupport::writeFile(dir.file("long.txt"), (l.join('\n') + '\n').toStdString()));

    openEditor(3);
    driver.boxes.clear();
    driver.files = {q(dir.file("long.txt"))};
    click(button("btn_load_from_file"));
    EXPECT_TRUE(driver.boxes.isEmpty()) << titles(driver.boxes).join("; ").toStdString();
    // Gives the layout time to settle before the widths are measured.
    QTest::qWait(50);
    EXPECT_EQ(line("e_value1_1")->text(), "0.05");
    QLineEdit *longest = line("e_value2_1");
    EXPECT_EQ(longest->text(), "0.049999997");
    // The cell must have grown to fit its text, so that no digit is hidden.
    EXPECT_GT(longest->width(), longest->fontMetrics().horizontalAdvance(longest->text()));
    EXPECT_GE(dialog()->width(), dialog()->layout()->minimumSize().width());
    // Saves a picture of the dialog when the variable names a directory. The checks do not depend
    // on it.
    if (!qEnvironmentVariableIsEmpty("ORVANE_GRAB_DIR"))
        dialog()->grab().save(qEnvironmentVariable("ORVANE_GRAB_DIR") + "/hz8_method_loaded.png");

    line("e_method_name")->setText("Ore"); // the file's name is another method's
    driver.boxes.clear();
    const size_t from = mark();
    click(button("btn_save"));
    ASSERT_EQ(count(8349, from), 1u) << titles(driver.boxes).join("; ").toStdString();
    const Bytes w = last(8349, from);
    // Compares floats exactly. The two values are neighbours, so any rounding on the way would
    // make them equal or move one of them.
    EXPECT_EQ(getF(w, rowAt(1) + 36), 0.05f);
    EXPECT_EQ(getF(w, rowAt(1) + 40), 0.049999997f);
}


// Cancels the first progress dialog of the method dialog that shows.
class ProgressCanceller {
public:
    explicit ProgressCanceller(MethodCalibrationWidget *d)
    {
        // Polls because the progress dialog is created inside the click that the test is waiting
        // on, so there is nothing to connect to beforehand. The dialog passed in must outlive this
        // object.
        QObject::connect(&timer_, &QTimer::timeout, [this, d] {
            for (QProgressDialog *p : d->findChildren<QProgressDialog *>())
                if (p->isVisible() && !cancelled) {
                    // Set before cancel(), whose signals may run other code, so that a further
                    // timer tick does not cancel again.
                    cancelled = true;
                    p->cancel();
                }
        });
        timer_.start(5);
    }
    bool cancelled = false;

private:
    QTimer timer_;
};

TEST_F(Hz8Methods, ACancelledTransferLeavesNoFileAndSaysHowFarTheLoadCame)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    ModalDriver driver;
    // Made without a delay, so the later load has a complete file with all ten spectra to work
    // through.
    savedMethod(dir, driver, "whole.txt");
    ASSERT_TRUE(QFile::exists(q(dir.file("whole.txt"))));

    // Slow spectra: the progress shows, and Cancel stops between two of them.
    const auto cancelled = [&](const char *b, const std::string &file, uint16_t code) {
        driver.boxes.clear();
        // Delays every transfer of this kind until clearFaults(), which gives the 5 ms timer time
        // to find the progress dialog while transfers are still to come.
        sim->addFault({orvsim::FaultKind::Delay, -1, code, 0, 0, 150});
        // Has to exist before the click, which does not return until the transfer has ended.
        ProgressCanceller canceller(dialog());
        driver.files = {q(dir.file(file))};
        const size_t from = mark();
        click(button(b));
        sim->clearFaults();
        EXPECT_TRUE(canceller.cancelled) << b;
        // Fewer than ten requests prove that the cancel took effect and that the transfer did not
        // simply run to its end.
        EXPECT_LT(count(code, from), 10u) << b;
        return count(code, from);
    };
    cancelled("btn_save_to_file", "cancelled.txt", 8353);
    EXPECT_EQ(titles(driver.boxes), QStringList{"Save calibration / Saving was cancelled; no file was written."});
    EXPECT_FALSE(QFile::exists(q(dir.file("cancelled.txt"))));

    openEditor(3);
    const size_t sent = cancelled("btn_load_from_file", "whole.txt", 8352);
    ASSERT_EQ(driver.boxes.size(), 1);
    // The number in the message must match the uploads the simulator really received, since those
    // spectra stay in the instrument after the cancel.
    EXPECT_EQ(driver.boxes[0].text, QString("Loading was cancelled after %1 of 10 spectra.").arg(sent));
}

} // namespace
