// The VN-8 Mk2 method calibration dialog, opened by the tab's methodCalibrations()
// against the simulated instrument: its form and wiring, the 1154-byte method
// record of eight rows (row 7 and the last word as read), the spectrum flags of
// rows 0 to 7, the firmware gate, delete, ROI windows, spectrum files and the
// method text file without a local-background entry.
#include "instruments/common/methods/common.h"
#include "instruments/vn8mk2/vn8mk2_method_calib_widget.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/method_dialog_support.h"
#include "tests/instruments/method_store_test.h"
#include "tests/instruments/vn8mk2_fixture.h"
#include "tests/sim/sim_hz8.h"
#include "tests/sim/sim_hz8_methods.h"
#include "tests/support/temp_dir.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPointer>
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

// Runs the VN-8 Mk2 method dialog against a simulated instrument and checks what goes over the
// line as well as what the form shows. A test stores a method record, opens the editor on it,
// clicks buttons found by object name, then reads back the requests sent since a mark. The modal
// driver is created before a click that may raise a box or file dialog, since such a click returns
// only once that dialog is answered. The three overrides give the shared base this instrument's
// way to open the list, reset the simulator and change the firmware version.
class Vn8Methods : public methodtest::MethodDialogTest<vn8tabtest::Vn8Test, VN8MK2MethodCalibrationWidget> {
protected:
    VN8MK2MethodCalibrationWidget *openList() override
    {
        tab->methodCalibrations();
        return dialog();
    }
    void reinstall() override
    {
        edit([](orvsim::Instrument &in) { orvsim::installVn8(in); });
    }
    void setVersion(const std::string &text) override
    {
        // Record 8001 holds the version text, so replacing it inside edit() changes the firmware
        // the simulator reports without touching the stored methods.
        edit([&](orvsim::Instrument &in) { orvsim::handheldState(in).records[8001] = orvsim::hz8Versions(text); });
    }
};

// A method whose fields the editor's forms would round or re-encode, with bytes
// the dialog never edits set apart.
Bytes awkwardMethod()
{
    // Starts from a fully defined method, so each change below is the one awkward thing about its
    // field. A save that rebuilt the record from the form's text would alter several of them.
    orvsim::SimMethod m = orvsim::hz8DefinedMethod("Soil KUTh");
    m.rows[1].component = "ABCDEFGH"; // fills its field
    // The editor shows this as 0.12345679, and an untouched cell has to go back with the bytes
    // that were read.
    m.rows[2].values[3] = 0.123456789f;
    m.rows[3].values[0] = 123456789.0f;
    m.rows[1].correction = 0.123f;
    m.rows[3].alarm = 1e10f;
    m.rows[3].roi_low[2] = 661.657f;
    m.rows[0].spectrum_choice = 7; // no item of the combo box
    // Rows 1 to 6 get a time that differs from row 0's 120. The single time cell shows 120, so a
    // save that spread it over the rows unasked would be noticed.
    for (int r = 1; r < 7; ++r) m.rows[r].measure_time = 111; // only row 0's times are shown
    m.rows[0].in_use_2 = 9;
    m.rows[4].in_use = 3; // no component name: written as 0
    Bytes b = orvsim::p22MethodRecord(m);
    // Marks the bytes outside the editable fields with values that depend on the row, and at 32 to
    // 35 on the position too. Clearing them, or copying them from another row, then shows up as a
    // byte difference. Row 7 is included because it must survive as well.
    for (int r = 0; r < 8; ++r) {
        for (size_t i = 0; i < 4; ++i) b[rowAt(r) + 32 + i] = uint8_t(0xA0 + r + i);
        b[rowAt(r) + 72] = uint8_t(0xB0 + r);
        // The name field is 16 bytes but the editor accepts 15 characters, so this last byte is
        // never part of typed text and has to be carried over.
        b[rowAt(r) + 15] = 0x7E; // the name's last byte
    }
    putF(b, rowAt(7) + 84, 42.5f); // row 7 is nobody's
    return b;
}

// ---- The form --------------------------------------------------------------------------

TEST(Vn8MethodForm, KeepsEveryObjectNameAndConnectsEachButtonToItsSlot)
{
    QStringList warnings;
    // Qt takes a plain function pointer as message handler, so the lambda cannot capture. The
    // static pointer is how it reaches the local list.
    static QStringList *seen;
    seen = &warnings;
    const QtMessageHandler was = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        *seen << m;
    });
    VN8MK2MethodCalibrationWidget d(nullptr);
    // The old handler goes back as soon as the constructor is done, because the connections by
    // name are made there and the temporary handler writes to a list that dies with this test.
    qInstallMessageHandler(was);
    // connectSlotsByName found an object for every slot named after one.
    EXPECT_TRUE(warnings.filter("connectSlotsByName").isEmpty()) << warnings.join("\n").toStdString();

    EXPECT_EQ(d.objectName(), "VN8MK2MethodCalibrationWidget");
    EXPECT_EQ(d.windowTitle(), "Calibration methods");
    EXPECT_EQ(d.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(d.findChildren<QLineEdit *>().size(), 82);
    EXPECT_EQ(d.findChildren<QPushButton *>().size(), 67);
    EXPECT_EQ(d.findChildren<QLabel *>().size(), 42);
    EXPECT_EQ(d.findChildren<QComboBox *>().size(), 2);
    EXPECT_EQ(d.findChild<QStackedWidget *>("widgets")->currentWidget()->objectName(), "edit_method");

    // Every push button has the slot its name gives it; the odd names are kept.
    for (QPushButton *b : d.findChildren<QPushButton *>()) {
        // indexOfSlot wants the full signature and returns -1 when there is none. A button renamed
        // without its slot would otherwise just stop responding.
        const QByteArray slot = "on_" + b->objectName().toLatin1() + "_clicked()";
        EXPECT_GE(d.metaObject()->indexOfSlot(slot), 0) << slot.constData();
    }
    for (const char *name : {"btn_upoad3", "btn_roi_1", "btn_roi2", "btn_download_u_bg256", "btn_upload_u_bg_256",
                             "btn_show_u_bg_256"})
        EXPECT_NE(d.findChild<QPushButton *>(name), nullptr) << name;
    EXPECT_EQ(d.findChild<QPushButton *>("btn_upload3"), nullptr);
    EXPECT_GE(d.metaObject()->indexOfSlot("on_comboBox_VirtComp_currentIndexChanged(int)"), 0);

    auto *corr0 = d.findChild<QLineEdit *>("e_corr_0");
    ASSERT_NE(corr0, nullptr);
    EXPECT_FALSE(corr0->isEnabled());
    EXPECT_EQ(corr0->text(), "1");
    // A method name stops at 15 characters in its 16-byte field, while component names and units
    // may fill all 8 bytes and so can be stored without a terminating zero.
    const struct {
        const char *name;
        int most;
    } lengths[] = {{"e_method_name", 15}, {"e_comp_name1", 8},         {"e_unit6", 8},
                   {"edit_virtComp_name", 8}, {"edit_virtComp_units", 8}, {"edit_virtComp_const2", 14}};
    for (const auto &l : lengths) EXPECT_EQ(d.findChild<QLineEdit *>(l.name)->maxLength(), l.most) << l.name;
    auto *choice = d.findChild<QComboBox *>("comboBox");
    EXPECT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), "SPECTRUM 1024");
    EXPECT_EQ(choice->itemText(1), "SPECTRUM 256");
    auto *virt = d.findChild<QComboBox *>("comboBox_VirtComp");
    EXPECT_EQ(virt->itemText(1), "Enable virtual component");
    // Setting the index emits currentIndexChanged, so this exercises the slot looked up above: the
    // constants can be edited only while the virtual component is enabled.
    virt->setCurrentIndex(1);
    EXPECT_TRUE(d.findChild<QLineEdit *>("edit_virtComp_const3")->isEnabled());
    virt->setCurrentIndex(0);
    EXPECT_FALSE(d.findChild<QLineEdit *>("edit_virtComp_const3")->isEnabled());
}

// ---- The tab and the pages -------------------------------------------------------------

TEST_F(Vn8Methods, TheTabHoldsTheDialogButOffersNoButtonForIt)
{
    ASSERT_TRUE(open());
    QPushButton *b = tab->methodButton();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), "Method calibration");
    EXPECT_FALSE(b->isVisible());
    QWidget *box = b->parentWidget();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->layout(), nullptr);
    // indexOf gives -1 for a widget the layout does not manage. The button keeps its parent and
    // its click connection but takes no place in the box.
    EXPECT_LT(box->layout()->indexOf(b), 0);
    EXPECT_EQ(command("Method calibration"), nullptr);
    EXPECT_EQ(dialog(), nullptr);

    // The command itself reads the names table and shows the list.
    ModalDriver driver;
    // mark() notes the present end of the request log. Later checks count from there, so traffic
    // from opening the tab does not interfere.
    size_t from = mark();
    b->click();
    // A QPointer turns null when the dialog is destroyed, which is how the test sees further down
    // that the list was replaced and not reused.
    QPointer<VN8MK2MethodCalibrationWidget> list = dialog();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(codesSince(from), (std::vector<int>{8345, 8345}));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(page(list), "select_method");
    QStringList texts;
    for (int n = 1; n <= 6; ++n) texts << button(QStringLiteral("btn_method_%1").arg(n))->text();
    EXPECT_EQ(texts, (QStringList{"Soil KUTh", "-", "Ore", "Not Defined 4", "Not Defined 5", "Not Defined 6"}));
    for (const char *hidden : {"btn_save_to_file", "btn_load_from_file", "btn_go_back", "btn_save"})
        EXPECT_TRUE(button(hidden)->isHidden()) << hidden;

    // "-" opens the slot's undefined method in a fresh dialog; the choice travels
    // through the family's own settings group.
    from = mark();
    click(button("btn_method_2"));
    QPointer<VN8MK2MethodCalibrationWidget> editor = dialog();
    // The click leaves the old list to be deleted later, so pending events have to run before the
    // pointer can be expected to be null.
    paneltest::drain();
    EXPECT_TRUE(list.isNull());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->methodName(), "Not Defined 2");
    EXPECT_EQ(textAt(last(8346, from), 0, 16), "Not Defined 2");
    EXPECT_EQ(wordsSince(from, 8560), std::vector<uint32_t>{1});
    EXPECT_EQ(page(editor), "edit_method");
    EXPECT_EQ(QSettings().value("VN8MK2_methods/method_index").toInt(), 2);
    EXPECT_EQ(QSettings().value("VN8MK2_methods/method_name").toString(), "Not Defined 2");
    // The HZ-8 dialog has a settings group of its own. Sharing one would let a choice made for one
    // instrument open the wrong method on the other.
    EXPECT_FALSE(QSettings().contains("HZ8_methods/method_index"));

    // A names table that does not read: told, and the new dialog stays hidden (a
    // read lost once is asked again once the line answers: lost twice).
    for (orvsim::FaultKind k : {orvsim::FaultKind::Refuse, orvsim::FaultKind::Silence, orvsim::FaultKind::Status}) {
        driver.boxes.clear();
        // Silence has to hit twice because a single lost read is repeated and would succeed. A
        // refusal or a bad status is an answer, so one is enough.
        sim->addFault({k, k == orvsim::FaultKind::Silence ? 2 : 1, 8345, 3});
        tab->methodCalibrations();
        ASSERT_NE(dialog(), nullptr);
        EXPECT_FALSE(dialog()->isVisible());
        EXPECT_EQ(titles(driver.boxes), QStringList{"Database error / Could not read from unit!\n Please wait..."});
    }
    EXPECT_TRUE(editor.isNull() || !editor->isVisible());
}

// ---- Save -------------------------------------------------------------------------------

TEST_F(Vn8Methods, AnUntouchedSaveWritesBackWhatWasReadRowSevenAndTheLastWordIncluded)
{
    ASSERT_TRUE(open());
    const Bytes read = awkwardMethod();
    store("Soil KUTh", read);
    ModalDriver driver;
    openEditor(1);
    EXPECT_EQ(line("e_value4_2")->text(), "0.12345679");
    EXPECT_EQ(line("e_corr_1")->text(), "0.123");
    EXPECT_EQ(line("e_comp_name1")->text(), "ABCDEFGH");
    EXPECT_EQ(line("e_meas_time")->text(), "120");
    // Choice 7 has no item, so the box shows no selection. A save has to take -1 as unchanged and
    // keep the 7, not write an index.
    EXPECT_EQ(widget<QComboBox>("comboBox")->currentIndex(), -1);
    // The dialog grows past its 1400 pixels where its cells need it: a full name, a
    // value and every button's text are shown whole.
    QLineEdit *name = line("e_comp_name1");
    // True once no button is narrower than its size hint and both sample cells are wider than
    // their text. Strict comparison leaves some room for the cell's frame.
    const auto whole = [&] {
        for (QPushButton *b : widget("edit_method")->findChildren<QPushButton *>())
            if (b->width() < b->sizeHint().width()) return false;
        return name->width() > name->fontMetrics().horizontalAdvance("ABCDEFGH") &&
               line("e_value4_2")->width() > name->fontMetrics().horizontalAdvance("0.12345679");
    };
    // The layout settles over several passes of the event loop, so the condition is polled for up
    // to two seconds instead of being tested once.
    EXPECT_TRUE(QTest::qWaitFor(whole, 2000));
    EXPECT_GE(dialog()->width(), methodtest::designedWidthOnScreen(dialog(), 1400));
    EXPECT_TRUE(methodtest::buttonInReach(dialog(), button("btn_save")));
    const size_t from = mark();
    click(button("btn_save"));
    ASSERT_EQ(count(8349, from), 1u);
    const Bytes written = last(8349, from);
    // The helper applies the few changes a save makes even without edits to a copy of what was
    // read, such as row 4's in-use 3 becoming 0 because that row has no component name.
    const Bytes expected = untouchedSave(read, "Soil KUTh", "Soil KUTh");
    ASSERT_EQ(written.size(), 1154u);
    // Compared byte by byte so that a failure names the offset, which leads straight to the row
    // and field.
    for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], expected[i]) << "byte " << i;
    // The eight rows take 1152 bytes, so the closing word starts at 1152. It is returned as it was
    // read.
    EXPECT_EQ(getU16(written, 1152), 0xa55a);
    EXPECT_EQ(titles(driver.boxes), QStringList{"Calibration / Calibration saved."});
    EXPECT_FALSE(dialog()->isVisible());
}

TEST_F(Vn8Methods, EditsReachOnlyTheirFieldsAndAnotherMethodsNameIsRefused)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(1);
    const Bytes before = stored("Soil KUTh");
    // The first digit picks the value and the second the row: value 2 of row 3 is the float at
    // offset 36 + 4 of that row.
    line("e_value2_3")->setText("2.5e3");
    // Times are whole numbers in the record, and the fraction is dropped, not rounded: 12.9 is
    // stored as 12.
    line("e_meas_time")->setText("12.9");
    line("e_det_limit2")->setText("0.75");
    line("e_comp_name2")->setText("");
    widget<QComboBox>("comboBox")->setCurrentIndex(1);
    size_t from = mark();
    click(button("btn_save"));
    ASSERT_EQ(count(8349, from), 1u);
    Bytes expected = untouchedSave(before, "Soil KUTh", "Soil KUTh");
    putF(expected, rowAt(3) + 36 + 4, 2500.0f);
    putF(expected, rowAt(2) + 132, 0.75f);
    std::memset(expected.data() + rowAt(2) + 16, 0, 8);
    // An empty component name also clears the row's three flags, two bytes apart from offset 74.
    // The row's values and ROI windows stay.
    for (size_t f : {74, 76, 78}) expected[rowAt(2) + f] = 0;
    // The measuring time and the spectrum choice have one cell each on the form, but a change goes
    // to rows 0 to 6. Row 7 is left out.
    for (int r = 0; r < 7; ++r) {
        orvsim::putU32(expected, rowAt(r) + 60, 12);
        orvsim::putU16(expected, rowAt(r) + 140, 1);
    }
    EXPECT_EQ(last(8349, from), expected);

    // Names of other methods, in any case, and a case change of its own are refused.
    for (const char *typed : {"ORE", "ore", "SOIL KUTH"}) {
        driver.boxes.clear();
        openEditor(1);
        line("e_method_name")->setText(typed);
        from = mark();
        click(button("btn_save"));
        EXPECT_EQ(count(8349, from), 0u) << typed;
        EXPECT_EQ(titles(driver.boxes), QStringList{"Method error / Method name already exist!"}) << typed;
        EXPECT_TRUE(dialog()->isVisible()) << typed;
    }
    // A changed number cell that holds none: told by name, nothing written.
    driver.boxes.clear();
    // The loop left the refused name in the cell. It has to be put right first, or the name error
    // would come up instead of the number error.
    line("e_method_name")->setText("Soil KUTh");
    line("e_alarm_limit3")->setText("ten");
    from = mark();
    click(button("btn_save"));
    EXPECT_EQ(count(8349, from), 0u);
    EXPECT_EQ(titles(driver.boxes), QStringList{"Method error / Alarm limit, component 3: \"ten\" is not a number."});
    EXPECT_TRUE(dialog()->isVisible());
}

TEST_F(Vn8Methods, TheFirmwareGateDecidesTheVirtualComponentOnSaveAndDeleteNeverOnAFile)
{
    ASSERT_TRUE(open());
    // Each pair is a version text and whether the virtual component is expected to be sent. The
    // limit is inclusive: 0.50 passes and 0.49 does not.
    expectFirmwareGate({{"0.50", true}, {"0.49", false}, {"1.0", true}, {"10.00", true}});
}

TEST_F(Vn8Methods, DeleteWritesTheUndefinedMethodAndKeepsRowSevenAndTheRois)
{
    ASSERT_TRUE(open());
    const Bytes read = awkwardMethod();
    store("Soil KUTh", read);
    ModalDriver driver;
    // Answers are used in the order the boxes appear: No for the first click, then Yes for the
    // second and Ok for its report.
    driver.answers = {QMessageBox::No, QMessageBox::Yes, QMessageBox::Ok};
    openEditor(1);
    // One mark covers both clicks, so the later count of one also proves that the declined delete
    // wrote nothing.
    size_t from = mark();
    click(button("btn_delete_method")); // No
    EXPECT_EQ(count(8349, from), 0u);
    EXPECT_TRUE(dialog()->isVisible());
    click(button("btn_delete_method"));
    ASSERT_EQ(count(8349, from), 1u);
    Bytes expected = read;
    for (int r = 0; r < 7; ++r) {
        const size_t o = rowAt(r);
        // Fifteen bytes are written, not sixteen, so the 0x7E at the end of the name field stays
        // as read. The number in the name is the slot's.
        putText(expected, o, 15, "Not Defined 1");
        std::memset(expected.data() + o + 16, 0, 16); // component and unit
        std::memset(expected.data() + o + 36, 0, 24); // values
        orvsim::putU32(expected, o + 60, 300);
        orvsim::putU32(expected, o + 64, 600);
        orvsim::putU32(expected, o + 68, 300);
        // Ten bytes from 74 are three 16-bit flags and one float. Together with the ranges around
        // it this leaves bytes 32 to 35, byte 72 and the ROI windows at 84 to 131 untouched.
        std::memset(expected.data() + o + 74, 0, 10);  // flags, correction factor
        std::memset(expected.data() + o + 132, 0, 10); // limits, spectrum choice
    }
    EXPECT_EQ(last(8349, from), expected);
    EXPECT_EQ(titles(driver.boxes).last(), "Calibration / Calibration deleted.");
    EXPECT_FALSE(dialog()->isVisible());

    // Factory reset: asked, sent, its refusal told.
    driver.boxes.clear();
    driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
    openList();
    // The simulator refuses the reset but still logs the request, so the count is one although the
    // command fails.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8520});
    from = mark();
    click(button("btn_factory_reset"));
    EXPECT_EQ(count(8520, from), 1u);
    EXPECT_EQ(titles(driver.boxes).last(), "Database error / Could not restore factory methods!");
}

TEST_F(Vn8Methods, AnInvertedRoiPairIsStoredSwappedAfterItsWarning)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    QString title;
    openEditor(1);
    const Bytes before = stored("Soil KUTh");
    const size_t from = mark();
    // The handler must be queued before the click, because the ROI dialog is modal and the click
    // does not return until it is closed.
    driver.handlers.push_back(methodtest::answerRows({{"Roi3_low", 200}, {"Roi3_high", 100}}, true, &title));
    click(button("btn_roi2"));
    EXPECT_EQ(title, "Soil KUTh - U - ROI");
    Bytes expected = before;
    // ROI 3 is index 2, hence 8 bytes into each array of floats. Lows start at 84 and highs six
    // floats later at 108; 200 and 100 come out as low 100 and high 200.
    putF(expected, rowAt(2) + 84 + 8, 100.0f);
    putF(expected, rowAt(2) + 108 + 8, 200.0f);
    EXPECT_EQ(last(8349, from), expected);
    EXPECT_EQ(titles(driver.boxes), QStringList{"Roi error / Error in ROI 3!"});
}

// ---- Standard spectra --------------------------------------------------------------------

TEST_F(Vn8Methods, RowKsFlagsTellStandardKAndRowSevensTheLocalBackground)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    // The defined method has spectra in rows 0 to 3. Switching row 0 off and row 5 on shows that
    // each row's buttons follow that row's own flag and not a count or a first gap.
    orvsim::SimMethod m = orvsim::hz8DefinedMethod("Soil KUTh");
    m.rows[0].spectra_in_use = 0;
    m.rows[5].spectra_in_use = 1;
    m.local_background = 0;
    store("Soil KUTh", orvsim::p22MethodRecord(m));
    openEditor(1);
    for (int r = 0; r < 7; ++r)
        for (int type = 0; type < 2; ++type) {
            // Show and Download need a stored spectrum and follow the flag. Upload stays enabled
            // for every row, since it is the way to get a first one.
            const bool on = r == 1 || r == 2 || r == 3 || r == 5;
            EXPECT_EQ(button(methods::spectrumButtonName(methods::Show, r, type))->isEnabled(), on) << r;
            EXPECT_EQ(button(methods::spectrumButtonName(methods::Download, r, type))->isEnabled(), on) << r;
            EXPECT_TRUE(button(methods::spectrumButtonName(methods::Upload, r, type))->isEnabled()) << r;
        }
    EXPECT_FALSE(button("btn_show_u_bg")->isEnabled());
    EXPECT_FALSE(button("btn_download_u_bg256")->isEnabled());

    m.local_background = 1;
    // The buttons take their state from the record read when the editor opens, so the changed flag
    // needs a new store and a new editor.
    store("Soil KUTh", orvsim::p22MethodRecord(m));
    openEditor(1);
    EXPECT_TRUE(button("btn_show_u_bg")->isEnabled());
    EXPECT_TRUE(button("btn_download_u_bg256")->isEnabled());
    EXPECT_FALSE(button("btn_show0")->isEnabled());
}

// Each spectrum button asks for its own slot and channel type.
TEST_F(Vn8Methods, EachSpectrumButtonReachesItsSlotAndType)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    // Two leading lines come before the counts, so the files have 1026 and 258 lines. The counts
    // repeat with different periods, which keeps the two types from being mistaken for each other.
    std::string spc1024 = "7\n8\n", spc256 = "7\n8\n";
    for (int i = 0; i < 1024; ++i) spc1024 += std::to_string(i % 50) + "\n";
    for (int i = 0; i < 256; ++i) spc256 += std::to_string(i % 30) + "\n";
    ASSERT_TRUE(testsupport::writeFile(dir.file("a.spc"), spc1024));
    ASSERT_TRUE(testsupport::writeFile(dir.file("b.spc"), spc256));
    ModalDriver driver;
    openEditor(3);
    // Standard -1 stands for the local background, 0 to 6 for the rows' standards.
    for (int standard = -1; standard < 7; ++standard)
        for (int type = 0; type < 2; ++type) {
            const std::string at = std::to_string(standard) + "/" + std::to_string(type);
            driver.files = {q(dir.file(type ? "b.spc" : "a.spc"))};
            size_t from = mark();
            click(button(methods::spectrumButtonName(methods::Upload, standard, type)));
            const Bytes up = last(8352, from);
            ASSERT_EQ(up.size(), 4270u) << at;
            // An upload puts the method into the slot number for the background: 64999 + 3 =
            // 65002. The read below instead asks for a fixed 65000 and names the method in a field
            // of its own.
            EXPECT_EQ(getU16(up, 0), standard < 0 ? 65002 : standard) << at; // 64999 + method 3
            EXPECT_EQ(textAt(up, 2, 16), "Ore") << at;
            EXPECT_EQ(orvsim::getU32(up, 18), uint32_t(type)) << at;
            EXPECT_TRUE(button(methods::spectrumButtonName(methods::Show, standard, type))->isEnabled()) << at;

            // The + 1 turns -1 into 0, so every slot and type gets its own file and no comparison
            // can pass on an earlier one.
            const std::string down = dir.file("down" + std::to_string(standard + 1) + std::to_string(type) + ".spc");
            for (methods::SpectrumButton kind : {methods::Show, methods::Download}) {
                driver.files = {q(down)};
                from = mark();
                click(button(methods::spectrumButtonName(kind, standard, type)));
                const Bytes r = last(8353, from);
                ASSERT_EQ(r.size(), 22u) << at;
                EXPECT_EQ(getU16(r, 0), standard < 0 ? 65000 : standard) << at;
                EXPECT_EQ(getU16(r, 18), 3) << at; // the method's slot number
                EXPECT_EQ(getU16(r, 20), type) << at;
            }
            // What Download wrote is what was uploaded (N + 2 lines, no calibration line).
            EXPECT_EQ(testsupport::readFile(down), type ? spc256 : spc1024) << at;
        }
    EXPECT_TRUE(driver.boxes.isEmpty()) << titles(driver.boxes).join("; ").toStdString();
}

TEST_F(Vn8Methods, AnUploadCarriesTheFwhmOfItsFilesTrailer)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    ModalDriver driver;
    openEditor(1);
    // A first number of 10 or more is taken as hundredths, a smaller one as it stands, and the
    // fraction is dropped: 750 gives 7, 9.99 gives 9, 1234 gives 12 and 10 gives 0. A trailer
    // without four numbers, with text, or with a negative value gives 0 and the upload still goes
    // ahead.
    const struct {
        const char *trailer; // after the 256 counts; nullptr: none (a Download file)
        uint16_t fwhm;
    } cases[] = {
        {nullptr, 0},           {"750 0.5 2.98 1e-05", 7}, {"7.5 0 0 0", 7}, {"9.99 0 0 0", 9},
        {"10 0 0 0", 0},        {"1234 0 0 0", 12},        {"712 0 0", 0},    {"abc 0 0 0", 0},
        {"-500 0 0 0", 0},
    };
    int n = 0;
    for (const auto &c : cases) {
        std::string text = "7\n8\n";
        for (int i = 0; i < 256; ++i) text += std::to_string(i + 1) + "\n";
        if (c.trailer) text += std::string(c.trailer) + "\n";
        const std::string path = dir.file("t" + std::to_string(++n) + ".spc");
        ASSERT_TRUE(testsupport::writeFile(path, text));
        driver.files = {q(path)};
        const size_t from = mark();
        click(button("btn_upload256_4"));
        const Bytes up = last(8352, from);
        ASSERT_EQ(up.size(), 4270u) << (c.trailer ? c.trailer : "none");
        EXPECT_EQ(getU16(up, 54), c.fwhm) << (c.trailer ? c.trailer : "none");
        // The spectrum block begins at byte 50 of the request and its counts 124 bytes into it.
        // Channel 255 was written as 256, so a trailer read as a count or a shift by one line
        // would show here.
        EXPECT_EQ(orvsim::getU32(up, 50 + 124 + 4 * 255), 256u) << "the last channel";
    }
    EXPECT_TRUE(driver.boxes.isEmpty()) << titles(driver.boxes).join("; ").toStdString();
}

// ---- Method text files ------------------------------------------------------------------

TEST_F(Vn8Methods, TheMethodFileHasSevenFlagsAndLoadsIntoAnotherMethod)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    store("Soil KUTh", awkwardMethod());
    ModalDriver driver;
    openEditor(1);
    const std::string path = dir.file("soil.txt");
    driver.files = {q(path)};
    size_t from = mark();
    click(button("btn_save_to_file"));
    EXPECT_EQ(driver.offered, QStringList{"Soil KUTh.txt"});
    EXPECT_EQ(count(8349, from), 0u);
    EXPECT_EQ(count(8353, from), 2u * 4); // standards 0 to 3; no local background in the file
    EXPECT_EQ(titles(driver.boxes), QStringList{"Calibration / Calibration saved."});
    const QStringList l = fileLines(path);
    // The header takes 148 lines and the flags 7. Each of the four flagged standards adds both
    // spectra, each with two leading lines and one trailer: 155 + 4 * 1286 = 5299 lines.
    EXPECT_EQ(l.size(), 148 + 7 + 4 * (2 * 3 + 1024 + 256));
    EXPECT_EQ(l[0], "Soil KUTh");
    EXPECT_EQ(l[1], "ABCDEFGH");
    EXPECT_EQ(l.mid(145, 3), (QStringList{"120", "900", "600"}));

    // Both records are copied before the load, which rewrites the second one.
    const Bytes soil = stored("Soil KUTh"), oreBefore = stored("Ore");
    openEditor(3);
    driver.boxes.clear();
    driver.files = {q(path)};
    from = mark();
    click(button("btn_load_from_file"));
    EXPECT_TRUE(driver.boxes.isEmpty()) << titles(driver.boxes).join("; ").toStdString();
    ASSERT_EQ(count(8349, from), 1u);
    Bytes expected = oreBefore;
    // Loading writes only the ROI windows of rows 1 to 6 straight away, 48 bytes each. Names,
    // values and times go into the form's cells and reach the instrument only on a save.
    for (int r = 1; r < 7; ++r) std::memcpy(expected.data() + rowAt(r) + 84, soil.data() + rowAt(r) + 84, 48);
    EXPECT_EQ(last(8349, from), expected);
    EXPECT_EQ(count(8352, from), 8u);
    for (const auto &r : requestsSince(from, 8352)) EXPECT_LT(getU16(r.payload, 0), 7);
    for (int slot = 0; slot <= 3; ++slot)
        for (int type = 0; type < 2; ++type) {
            const Bytes a = storedSpectrum("Soil KUTh", slot, type), b = storedSpectrum("Ore", slot, type);
            ASSERT_EQ(b.size(), 4220u) << slot;
            // Only the channels in use are compared: 1024 or 256 counts of four bytes from offset
            // 124. The block has the same 4220 bytes for both types.
            const size_t n = 4 * (type ? 256 : 1024);
            EXPECT_TRUE(std::equal(a.begin() + 106, a.begin() + 122, b.begin() + 106)) << slot;
            EXPECT_TRUE(std::equal(a.begin() + 124, a.begin() + 124 + long(n), b.begin() + 124)) << slot;
        }
    // The FWHM of each block (stored 712, written 71200) goes up with it.
    for (const auto &r : requestsSince(from, 8352)) EXPECT_EQ(getU16(r.payload, 54), 712);
    EXPECT_EQ(line("e_comp_name1")->text(), "ABCDEFGH");
    EXPECT_EQ(line("e_value4_2")->text(), "0.12345679");
    EXPECT_EQ(line("e_meas_time")->text(), "120");

    // A method without spectra: the header and seven zero flags, nothing to upload.
    openEditor(4);
    driver.boxes.clear();
    driver.files = {q(dir.file("plain.txt"))};
    from = mark();
    click(button("btn_save_to_file"));
    EXPECT_EQ(count(8353, from), 0u);
    const QStringList plain = fileLines(dir.file("plain.txt"));
    ASSERT_EQ(plain.size(), 148 + 7);
    EXPECT_EQ(plain.mid(148), (QStringList{"0", "0", "0", "0", "0", "0", "0"}));
    driver.files = {q(dir.file("plain.txt"))};
    from = mark();
    click(button("btn_load_from_file"));
    EXPECT_EQ(count(8352, from), 0u);
    // The record is still written once, because the ROI windows are sent even when no spectrum
    // follows.
    EXPECT_EQ(count(8349, from), 1u);
}

TEST_F(Vn8Methods, ATruncatedFileOrOneWithALocalBackgroundEntrySendsNothing)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    ModalDriver driver;
    openEditor(1);
    driver.files = {q(dir.file("full.txt"))};
    click(button("btn_save_to_file"));
    const std::string full = testsupport::readFile(dir.file("full.txt"));
    ASSERT_FALSE(full.empty());
    // The missing 200 bytes take the last flags and part of the counts before them, so the file
    // begins well and fails only near its end.
    ASSERT_TRUE(testsupport::writeFile(dir.file("cut.txt"), full.substr(0, full.size() - 200)));
    // The HZ-8's file adds a flagged local background after the seven standards.
    std::string extra = full + "1\n1\n2\n";
    for (int i = 0; i < 1024; ++i) extra += "0\n";
    extra += "0 0 0 0\n1\n2\n";
    for (int i = 0; i < 256; ++i) extra += "0\n";
    extra += "0 0 0 0\n";
    ASSERT_TRUE(testsupport::writeFile(dir.file("extra.txt"), extra));

    openEditor(3);
    const QString before = line("e_value1_1")->text();
    for (const char *name : {"cut.txt", "extra.txt"}) {
        driver.boxes.clear();
        driver.files = {q(dir.file(name))};
        const size_t from = mark();
        click(button("btn_load_from_file"));
        // An error at the very end still leaves no request behind, which means the whole file is
        // checked before the first one is sent. Otherwise the method would be left half replaced.
        EXPECT_TRUE(codesSince(from).empty()) << name;
        EXPECT_EQ(titles(driver.boxes), QStringList{"Database error / Could not load method!"}) << name;
        EXPECT_EQ(line("e_value1_1")->text(), before) << name;
    }
}

} // namespace
