// The BW-3x tab's calibration commands against the simulated instrument: the
// standby gate, a stabilisation, the linearisation sequence (its answers on
// the wire and one whole run: stabilisation, etalons, table, upload, second
// stabilisation, test), and the nuclide library upload with its faults.
#include "tests/instruments/bw3x_fixture.h"

#include "analysis/nuclib.h"
#include "instruments/bw3x/bw35_lin_wizard.h"
#include "instruments/bw3x/bw35_stab_dialog.h"
#include "instruments/common/params/p2_params_view.h"
#include "spectrum/specpan.h"
#include "tests/app/box_answerer.h"
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/calibration_fixture_run.h"
#include "tests/support/param_name.h"
#include "tests/support/temp_dir.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

using orvsim::Bw3xSetup;
using orvsim::Bytes;
using orvsim::Fault;
using orvsim::FaultKind;
using orvsim::get16;
using orvsim::Instrument;
using testing::Contains;
using testsupport::BoxSeen;
using testsupport::TempDir;

namespace {

// A slave board in standby on the simulated detector, its registers where the
// record says, no spectrum of its own at a start.
void onDetector(Instrument &in, double mismatch = 1.03, double zeroMv = 3)
{
    orvsim::P2Records &s = in.state<orvsim::P2Records>();
    // The registers are set from the record first, so that the board runs on the very settings its
    // record claims. The detector's reference voltage is then taken from offset 86 of that record,
    // where the voltage in use is kept.
    orvsim::p2RegistersFromActual(s);
    s.spectrum.clear();
    s.hv_reference = get16(s.replies[1012], 86);
    s.detector.mismatch = mismatch;
    s.zero_mv = zeroMv;
}

// Where the board puts a line now, on its 1024 channels.
double placed(const orvsim::P2Records &s, double energy)
{
    // The detector's own channel is scaled by the board's gain and by the mismatch, then shifted.
    // Tests compare the result with energy / 3, the nominal channel at 3 keV per channel.
    const orvsim::DetectorPlacement at = orvsim::p2Placement(s);
    return at.gain * s.detector.mismatch * orvsim::detectorChannel(s.detector, energy) + at.shift;
}

// Answers the modal windows of a calibration as an operator would, one step a
// tick: message boxes from a queue, each new stabilisation dialog and every
// state of a linearisation wizard through the handlers; and sends the live
// spectra of the simulated board, one second once the last has arrived.
class Operator {
public:
    // Both timers also fire inside the nested event loops of modal windows. A test can therefore
    // click a command that blocks until its whole sequence is over and still have every window
    // answered on the way.
    Operator(orvsim::Simulator &sim, P2Protocol &p2) : sim_(sim)
    {
        // poll_ is the context object of the connection, so the lambda is disconnected when the
        // Operator goes, even though the protocol lives on.
        QObject::connect(&p2, &P2Protocol::spectrumData, &poll_, [this](std::shared_ptr<Spectrum>) { ++delivered_; });
        QObject::connect(&poll_, &QTimer::timeout, [this] { poll(); });
        QObject::connect(&pump_, &QTimer::timeout, [this] {
            // The next second is sent only when all earlier spectra have arrived. Without this the
            // 1 ms timer would flood the connection and the simulated time would run ahead of the
            // dialogs.
            if (delivered_ >= sent_) sent_ += orvsim::stepP2(sim_);
        });
        poll_.start(5);
        pump_.start(1);
    }

    // One answer for each box, in the order the boxes appear. Ok is handed to answerBox as the
    // answer to fall back on, so tests need not list the closing "calibrated" boxes.
    std::deque<QMessageBox::StandardButton> answers;
    QList<BoxSeen> boxes;
    std::function<void(BW35StabDialog *)> onStab;
    std::function<void(BW35LinWizard *)> onWizard; // every tick while a wizard is the active window
    int stabDialogs = 0;
    int wizards = 0;

    QStringList texts() const { return testsupport::boxTexts(boxes); }

private:
    void poll()
    {
        // Only a modal window is seen here. The dialog opened by the "Stabilization" command is
        // not modal and has to be driven by the test itself, while the one inside the
        // linearisation sequence is modal and reaches onStab.
        QWidget *w = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            // A box may still be up at the next tick. Answering it twice would use up an answer
            // meant for a later box.
            if (box == lastBox_) return;
            lastBox_ = box;
            testsupport::answerBox(box, answers, QMessageBox::Ok, boxes);
        } else if (auto *stab = qobject_cast<BW35StabDialog *>(w)) {
            if (stab == lastStab_) return;
            lastStab_ = stab;
            ++stabDialogs;
            if (onStab) onStab(stab);
        } else if (auto *wizard = qobject_cast<BW35LinWizard *>(w)) {
            // A wizard is counted once but its handler runs at each tick, because the same window
            // passes through several pages. Handlers must therefore cope with being called again
            // in an unchanged state.
            if (wizard != lastWizard_) ++wizards;
            lastWizard_ = wizard;
            if (onWizard) onWizard(wizard);
        }
    }

    orvsim::Simulator &sim_;
    QTimer poll_, pump_;
    int delivered_ = 0, sent_ = 0;
    // QPointers become null when the window is deleted. With plain pointers a new window created
    // at the same address would be taken for the last one and never answered.
    QPointer<QMessageBox> lastBox_;
    QPointer<BW35StabDialog> lastStab_;
    QPointer<BW35LinWizard> lastWizard_;
};

// Presses the button that starts the measurement. It also serves as the onStab handler when a
// stabilisation should simply run to its end.
void clickNext(BW35StabDialog *d) { d->findChild<QPushButton *>("next_button_1")->click(); }

// The etalon page of a wizard: measures the rows in turn, then moves on.
void measureEtalons(BW35LinWizard *w, int rows)
{
    // A visible progress bar means a row is still being measured, so this tick does nothing. The
    // function is called again at each tick and keeps no state of its own: the page tells it how
    // far it is.
    auto *page = dynamic_cast<MeasureEtalonPage *>(w->page(0));
    if (!page || page->findChild<QProgressBar *>("meas_progress")->isVisible()) return;
    auto *table = page->findChild<QTableWidget *>("table");
    for (int r = 0; r < rows; ++r) {
        // A row that already has its spectrum is skipped. The first one without is started by the
        // button in column 2, and the return leaves the remaining rows to later ticks.
        if (page->spectra()[r].first) continue;
        qobject_cast<QAbstractButton *>(table->cellWidget(r, 2))->click();
        return;
    }
    // Reached only when each of the rows has a spectrum, so Next is not pressed on an unfinished
    // page.
    w->button(QWizard::NextButton)->click();
}

QString cell(QTableWidget *t, int row, int column)
{
    // A cell that was never filled has no item, and reading its text would dereference null.
    return t->item(row, column) ? t->item(row, column)->text() : QString();
}

class Bw3xCalibration : public bw3xtest::Bw3xTest {
protected:
    bool openOnDetector(Bw3xSetup s = Bw3xSetup())
    {
        return open(s, [](Instrument &in) { onDetector(in); });
    }
    bool commandsEnabled()
    {
        // "Upload nuclib" is left out because the model decides on it: on some models it stays
        // disabled even when nothing is running. Tests that care about that button check it on its
        // own.
        for (QPushButton *b : tab->form()->commands_box->findChildren<QPushButton *>())
            if (!b->isEnabled() && b->text() != "Upload nuclib") return false;
        return true;
    }
    // Copies of the two simulated records, P2 for the board and P4 for the master. They are
    // snapshots: a value taken before a command does not follow later changes and has to be
    // fetched again.
    orvsim::P2Records board() { return orvsim::stateCopy<orvsim::P2Records>(*sim); }
    orvsim::P4Records master() { return orvsim::stateCopy<orvsim::P4Records>(*sim); }
};

// --- the standby gate

struct GateCase {
    const char *name;
    const char *command;
    // The state shown when the panel opened and the state at the moment of the press. Where they
    // differ, the second has to decide, which proves that the panel asks again and does not rely
    // on what it read at opening.
    bool standbyAtOpen, standbyAtPress;
    bool refused;
};

class Bw3xStandbyGate : public Bw3xCalibration, public ::testing::WithParamInterface<GateCase> {};

TEST_P(Bw3xStandbyGate, AskedAtThePress)
{
    const GateCase &c = GetParam();
    Bw3xSetup s;
    s.standby = c.standbyAtOpen;
    ASSERT_TRUE(openOnDetector(s));
    // Changes the instrument behind the panel's back. The word at offset 4 of reply 8006 is 0 in
    // standby and 0x1000 when the device is on.
    edit([&](Instrument &in) {
        orvsim::put32(in.state<orvsim::P4Records>().replies[8006], 4, c.standbyAtPress ? 0 : 0x1000);
    });
    testsupport::ModalDriver modal;
    // Used only when the linearisation passes the gate: No to the erase question ends it there, so
    // the case stays a test of the gate alone.
    modal.answers = {QMessageBox::No};
    const size_t from = mark();
    click(command(c.command));
    const QString what = QString(c.command) == "Stabilization" ? "Stabilization" : "Linearization";
    if (c.refused) {
        ASSERT_EQ(modal.boxes.size(), 1);
        EXPECT_EQ(modal.boxes[0].title, what + " failed");
        EXPECT_EQ(modal.boxes[0].text, what + " only available in standby mode, please TURN OFF the device.");
        EXPECT_EQ(modal.boxes[0].icon, QMessageBox::Critical);
        // The status read is the only command. A refused gate must not go on to read the board or
        // erase anything.
        EXPECT_EQ(codesSince(from), std::vector<int>{8006});
        EXPECT_EQ(tab->findChild<BW35StabDialog *>(), nullptr);
        return;
    }
    if (what == "Linearization") {
        ASSERT_EQ(modal.boxes.size(), 1);
        EXPECT_EQ(modal.boxes[0].text, "The device LUT will be erased. Do you want to continue?");
        return;
    }
    // The click returns with the dialog still open, since it is not modal, so it can be looked up
    // among the tab's children and closed by hand.
    auto *d = tab->findChild<BW35StabDialog *>();
    ASSERT_NE(d, nullptr);
    d->close();
}

INSTANTIATE_TEST_SUITE_P(Cases, Bw3xStandbyGate,
                         ::testing::Values(GateCase{"StabOn", "Stabilization", false, false, true},
                                           GateCase{"StabSwitchedOnSince", "Stabilization", true, false, true},
                                           GateCase{"StabSwitchedOffSince", "Stabilization", false, true, false},
                                           GateCase{"LinOn", "Linearization", false, false, true},
                                           GateCase{"LinSwitchedOnSince", "Linearization", true, false, true},
                                           GateCase{"LinSwitchedOffSince", "Linearization", false, true, false}),
                         testsupport::ByName());

// --- stabilisation

TEST_F(Bw3xCalibration, StabilizationDialogStaysOnTopWhileTheCommandsWait)
{
    ASSERT_TRUE(openOnDetector());
    // Another layer is chosen first, so that the check for layer 0 below proves that the command
    // switched back to the live spectrum's layer and did not merely find it there.
    tab->spectrumPanel()->switchToLayer(2);
    click(command("Stabilization"));
    // The dialog deletes itself on closing. A QPointer lets the test see that happen; a plain
    // pointer would be left dangling.
    QPointer<BW35StabDialog> d = tab->findChild<BW35StabDialog *>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(tab->spectrumPanel()->currentLayerId(), 0);
    EXPECT_FALSE(command("Parameters")->isEnabled());
    EXPECT_FALSE(command("Stabilization")->isEnabled());
    for (const char *type : {"cs137_stab", "cs137_2pt_stab", "cs137_am241_stab", "co60_stab", "natural_bg_stab"})
        EXPECT_TRUE(d->findChild<QRadioButton *>(type)->isEnabled()) << type;
    d->findChild<QPushButton *>("cancel_button_1")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 3000));
    EXPECT_TRUE(commandsEnabled());
}

// Closing the dialog gives every command back its own gate: the model's rule for
// "Upload nuclib" (a BW-35 has no user library to upload, a VN-8 has).
class Bw3xStabilizationGates : public Bw3xCalibration,
                               public ::testing::WithParamInterface<std::pair<uint32_t, bool>> {};

TEST_P(Bw3xStabilizationGates, ClosedStabilizationLeavesUploadNuclibToTheModel)
{
    Bw3xSetup s;
    // The revision decides the model. 0x00010101 is a BW-35 without the upload and 0x01000306 a
    // VN-8 with it.
    s.revision = GetParam().first;
    const bool offered = GetParam().second;
    ASSERT_TRUE(openOnDetector(s));
    ASSERT_EQ(command("Upload nuclib")->isEnabled(), offered);
    click(command("Stabilization"));
    QPointer<BW35StabDialog> d = tab->findChild<BW35StabDialog *>();
    ASSERT_NE(d, nullptr);
    // While the dialog is open the button is off on both models. The check after closing would
    // catch code that simply enables all the buttons again.
    EXPECT_FALSE(command("Upload nuclib")->isEnabled());
    d->findChild<QPushButton *>("cancel_button_1")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 3000));
    EXPECT_TRUE(commandsEnabled());
    EXPECT_EQ(command("Upload nuclib")->isEnabled(), offered);
}

INSTANTIATE_TEST_SUITE_P(Models, Bw3xStabilizationGates,
                         ::testing::Values(std::make_pair(0x00010101u, false), std::make_pair(0x01000306u, true)),
                         [](const ::testing::TestParamInfo<std::pair<uint32_t, bool>> &i) {
                             return std::string(i.param.second ? "Vn8" : "Bw35");
                         });

// The panel goes (a disconnection, a close) while the dialog measures: the dialog goes with the tab.
TEST_F(Bw3xCalibration, TabClosedDuringAStabilizationTakesItAlong)
{
    ASSERT_TRUE(openOnDetector());
    click(command("Stabilization"));
    QPointer<BW35StabDialog> d = tab->findChild<BW35StabDialog *>();
    ASSERT_NE(d, nullptr);
    clickNext(d);
    // Makes sure that a measurement is really running; otherwise the test would only show that an
    // idle dialog goes with the tab.
    ASSERT_TRUE(board().measuring);
    panel.reset();
    // No waiting here: the dialog is a child of the tab, so it is destroyed together with the
    // panel and not by a later event.
    EXPECT_TRUE(d.isNull());
}

TEST_F(Bw3xCalibration, UnreadBoardGivesOnlyTheBox)
{
    ASSERT_TRUE(openOnDetector());
    // Added after opening, since the panel needs the board's record to come up at all. The standby
    // question (8006) is still answered, and the refusal hits the dialog's own read of 1012.
    sim->addFault(Fault{FaultKind::Refuse, -1, 1012});
    testsupport::BoxAnswerer boxes;
    const size_t from = mark();
    click(command("Stabilization"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab->findChild<BW35StabDialog *>() == nullptr; }, 3000));
    EXPECT_EQ(boxes.texts(), QStringList{"Failed due to internal device error!"});
    EXPECT_EQ(codesSince(from), (std::vector<int>{8006, 1012}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return commandsEnabled(); }, 3000));
}

TEST_F(Bw3xCalibration, AmericiumCesiumRunConvergesInTwoIterations)
{
    ASSERT_TRUE(openOnDetector());
    const double before = placed(board(), 662);
    // 662 / 3.0 is about channel 220.67. If the detector began within 2 % of it, the run could
    // pass without correcting anything.
    ASSERT_GT(std::fabs(before / (662 / 3.0) - 1), 0.02) << "the detector starts off its nominal gain";
    // Here the Operator only feeds spectra and closes the final box. The dialog is not modal, so
    // the radio button and the start are pressed by the test.
    Operator op(*sim, *tab->p2Protocol());
    const size_t from = mark();
    click(command("Stabilization"));
    QPointer<BW35StabDialog> d = tab->findChild<BW35StabDialog *>();
    ASSERT_NE(d, nullptr);
    d->findChild<QRadioButton *>("cs137_am241_stab")->setChecked(true);
    clickNext(d);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 30000));
    EXPECT_EQ(op.texts(), QStringList{"Device succesfully calibrated."});
    EXPECT_EQ(requestsSince(from, 1006).size(), 2u) << "two iterations, each with its correction";
    // The 1021 is sent once for the whole run, after the last iteration, and not with each
    // correction.
    EXPECT_EQ(requestsSince(from, 1021).size(), 1u);

    const orvsim::P2Records b = board();
    // Tolerances relative to the nominal channel: 0.5 % of 220.67 is about 1.1 channels, while 1 %
    // of 59.7 / 3.0 = 19.9 is only 0.2. The second check therefore watches the shift as well as
    // the gain.
    EXPECT_NEAR(placed(b, 662) / (662 / 3.0), 1, 0.005);
    EXPECT_NEAR(placed(b, 59.6) / (59.7 / 3.0), 1, 0.01);
    // The new settings are the defaults now, with the measured FWHM in both blocks.
    const Bytes &record = b.replies.at(1012);
    // The record holds the same settings twice, 64 bytes apart: the defaults from offset 22 and
    // the ones in use from offset 86. The run has to leave both alike.
    for (size_t at : {22, 24, 26, 32}) EXPECT_EQ(get16(record, at), get16(record, 64 + at)) << at;
    // The record must also agree with the separate replies the board gives for its settings, 1010
    // and 1005. Otherwise the record would describe a state the board is not in.
    EXPECT_EQ(get16(record, 86), get16(b.replies.at(1010), 0));
    EXPECT_EQ(get16(record, 90), get16(b.replies.at(1005), 0));
    EXPECT_FALSE(b.measuring);
    EXPECT_TRUE(commandsEnabled());
}

// --- the linearisation sequence

struct SequenceCase {
    const char *name;
    // One answer per box in order of appearance. A failed stabilisation shows its own error box
    // first, which takes an extra Ok; a cancelled one goes straight to the question whether to
    // continue.
    std::deque<QMessageBox::StandardButton> answers;
    int refused;       // a command the instrument refuses
    bool cancelStab;   // the operator cancels the stabilisation
    QStringList boxes; // what the boxes said
    // erased means that the erase command was sent, so it is true for EraseRefused as well. wizard
    // tells whether the sequence got as far as the linearisation wizard.
    bool erased, refreshed, wizard;
};

class Bw3xSequence : public Bw3xCalibration, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(Bw3xSequence, AnswersOnTheWire)
{
    const SequenceCase &c = GetParam();
    ASSERT_TRUE(openOnDetector());
    if (c.refused) sim->addFault(Fault{FaultKind::Refuse, -1, c.refused});
    Operator op(*sim, *tab->p2Protocol());
    op.answers = c.answers;
    op.onStab = [&](BW35StabDialog *d) {
        // A case that does not cancel has its dialog ended by the refused read of 1012, so no
        // handler has to start a measurement.
        if (c.cancelStab) d->findChild<QPushButton *>("cancel_button_1")->click();
    };
    // Only the opening of the wizard matters here, and rejecting it at once lets the sequence
    // finish.
    op.onWizard = [](BW35LinWizard *w) { w->reject(); };
    const size_t from = mark();
    click(command("Linearization"));
    // The click above comes back only when the whole sequence has ended, so boxes, codes and the
    // wizard count are complete at this point.
    EXPECT_EQ(op.texts(), c.boxes);
    const auto codes = codesSince(from);
    const auto has = [&](int code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    EXPECT_EQ(has(1023), c.erased);
    // The summary is read again (8007) whenever the table was really erased, even if the operator
    // then gives up, because the checksum shown before no longer holds. A refused erase leaves the
    // table alone and reads nothing.
    EXPECT_EQ(has(8007), c.refreshed) << "the summary is read again";
    EXPECT_EQ(op.wizards, c.wizard ? 1 : 0);
    if (c.refused == 1023) EXPECT_TRUE(consoleText().contains("Failed to erase LUT!"));
    // 1027 carries the new table. The wizard is rejected in these cases, so no part of a table may
    // reach the board.
    EXPECT_FALSE(has(1027));
}

const QString kErase = "The device LUT will be erased. Do you want to continue?";
const QString kStoppedErased = "Device LUT linearization stopped: the connection to the instrument was lost. The "
                               "instrument's LUT was erased: the linearization must be run again.";
const QString kContinue = "Stabilization was not succesfull. Continue with linearization?";
const QString kDeviceError = "Failed due to internal device error!";

INSTANTIATE_TEST_SUITE_P(
    Cases, Bw3xSequence,
    ::testing::Values(SequenceCase{"No", {QMessageBox::No}, 0, false, {kErase}, false, false, false},
                      SequenceCase{"EraseRefused", {QMessageBox::Yes}, 1023, false, {kErase}, true, false, false},
                      SequenceCase{"StabFailedThenNo",
                                   {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::No},
                                   1012,
                                   false,
                                   {kErase, kDeviceError, kContinue},
                                   true,
                                   true,
                                   false},
                      SequenceCase{"StabCancelledThenNo",
                                   {QMessageBox::Yes, QMessageBox::No},
                                   0,
                                   true,
                                   {kErase, kContinue},
                                   true,
                                   true,
                                   false},
                      SequenceCase{"StabFailedThenYes",
                                   {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Yes},
                                   1012,
                                   false,
                                   {kErase, kDeviceError, kContinue},
                                   true,
                                   true,
                                   true}),
    testsupport::ByName());

// The line goes while the first stabilisation runs: its window goes with the
// panel, and the sequence stops there, asking nothing more of the operator and
// opening no wizard on the gone instrument.
TEST_F(Bw3xCalibration, ALineLostDuringTheStabilizationStopsTheSequence)
{
    ASSERT_TRUE(openOnDetector());
    Operator op(*sim, *tab->p2Protocol());
    // More answers than the one box expected. Should the sequence wrongly ask whether to continue,
    // it gets a Yes, goes on to a wizard and fails the count below, and does not quietly stop for
    // another reason.
    op.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
    op.onStab = [&](BW35StabDialog *) { sim->dropLine(); };
    op.onWizard = [](BW35LinWizard *w) { w->reject(); };
    testsupport::LogCapture log;
    // Watches the panel, which goes away by itself after the line is lost. The fixture's pointer
    // cannot show that.
    QPointer<DevicePanel> alive(panel.get());
    click(command("Linearization"));
    EXPECT_EQ(op.stabDialogs, 1);
    EXPECT_EQ(op.wizards, 0) << "a wizard was opened on the gone instrument";
    EXPECT_EQ(op.texts(), QStringList{kErase});
    EXPECT_TRUE(log.lines("DEVICES").contains(kStoppedErased)) << log.all().toStdString();
    // Once the panel has deleted itself, the fixture still holds its old address. The release that
    // follows keeps the fixture from deleting it a second time, and must come after this wait has
    // succeeded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
    (void)panel.release();
}

// The line goes while the wizard measures an etalon: the panel closes the wizard,
// which is no cancel of the operator's: the sequence says it stopped there, with
// the board's table erased, and opens nothing more.
TEST_F(Bw3xCalibration, ALineLostWhileTheWizardMeasuresStopsTheSequence)
{
    ASSERT_TRUE(openOnDetector());
    Operator op(*sim, *tab->p2Protocol());
    op.answers = {QMessageBox::Yes};
    op.onStab = clickNext;
    // Set at the first tick that finds an etalon being measured. It makes the line drop just once,
    // and afterwards keeps the handler from starting another row while the wizard is being closed.
    bool measuring = false;
    op.onWizard = [&](BW35LinWizard *w) {
        auto *page = dynamic_cast<MeasureEtalonPage *>(w->page(0));
        if (!page) return;
        if (page->findChild<QProgressBar *>("meas_progress")->isVisible()) {
            if (!measuring) sim->dropLine();
            measuring = true;
            return;
        }
        // Starts the single row asked for. Later ticks arrive with the progress bar visible and
        // take the branch above.
        if (!measuring) measureEtalons(w, 1);
    };
    testsupport::LogCapture log;
    QPointer<DevicePanel> alive(panel.get());
    click(command("Linearization"));
    EXPECT_TRUE(measuring) << "the wizard never measured";
    EXPECT_EQ(op.stabDialogs, 1) << "a stabilisation after the wizard";
    EXPECT_EQ(op.wizards, 1);
    // The first stabilisation succeeds, and its box is the last one. No question about continuing
    // may follow the loss of the line.
    EXPECT_EQ(op.texts(), (QStringList{kErase, "Device succesfully calibrated."}));
    // The message is counted as well as looked for, because both the closing of the panel and the
    // end of the wizard could report the stop.
    EXPECT_EQ(log.lines("DEVICES").filter("stopped").size(), 1) << log.all().toStdString();
    EXPECT_TRUE(log.lines("DEVICES").contains(kStoppedErased)) << log.all().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
    (void)panel.release();
}

TEST_F(Bw3xCalibration, WholeLinearizationSequence)
{
    ASSERT_TRUE(openOnDetector());
    // The board starts with the linear table, so a different checksum at the end can only come
    // from the upload.
    ASSERT_EQ(summaryValue("Checksum LUT"), "0x6001 [Linear]");
    Operator op(*sim, *tab->p2Protocol());
    op.answers = {QMessageBox::Yes};
    op.onStab = clickNext;
    QString result;
    QStringList testDiffs;
    bool uploaded = false;
    op.onWizard = [&](BW35LinWizard *w) {
        // Both wizards are of the same class and go through this handler; only the title tells
        // them apart.
        const bool testMode = w->windowTitle() == "Test linearization";
        auto *table = w->findChild<QTableWidget *>("nuc_table");
        switch (w->currentId()) {
        // The linearisation needs two etalons, its test only one.
        case 0: measureEtalons(w, testMode ? 1 : 2); break;
        case 2:
            // The test wizard ends on this page: column 0 (the line) and column 6 (its deviation)
            // are collected as one string per row before Finish closes the window and takes the
            // table with it.
            if (testMode) {
                for (int r = 0; r < table->rowCount(); ++r) testDiffs << cell(table, r, 0) + " " + cell(table, r, 6);
                w->button(QWizard::FinishButton)->click();
                break;
            }
            result = w->findChild<QLabel *>("result_label")->text();
            // The wizard is rejected on a failed result, so that a bad run ends and is reported by
            // the check on the label and does not leave the test hanging in the wizard.
            if (result.contains("SUCCESS"))
                w->button(QWizard::CommitButton)->click();
            else
                w->reject();
            break;
        case 3:
            // Read before Finish, while the wizard still exists. The ticked box is what makes a
            // second wizard, the test, open after the second stabilisation.
            uploaded = w->needsStabilization();
            w->page(3)->findChild<QCheckBox *>("test_results")->setChecked(true);
            w->button(QWizard::FinishButton)->click();
            break;
        }
    };
    // The mark comes before the single click that runs everything, so the request counts below
    // cover the erase, both stabilisations, the upload and the test.
    const size_t from = mark();
    click(command("Linearization"));

    EXPECT_EQ(result, "Result: <b>SUCCESS<b/>");
    EXPECT_TRUE(uploaded);
    // The new table moves the lines, so the board is stabilised once more after the upload.
    EXPECT_EQ(op.stabDialogs, 2) << "before the etalons and after the upload";
    EXPECT_EQ(op.wizards, 2) << "the linearisation and its test";
    EXPECT_EQ(op.texts(), (QStringList{kErase, "Device succesfully calibrated.", "Device succesfully calibrated."}));
    EXPECT_EQ(requestsSince(from, 1023).size(), 1u);
    // The whole table of 32768 bytes, checked at the end of the test, travels in these 97
    // requests.
    EXPECT_EQ(requestsSince(from, 1027).size(), 97u);
    const auto calibration = requestsSince(from, 8005);
    ASSERT_EQ(calibration.size(), 1u);
    EXPECT_EQ(orvsim::getf(calibration[0].payload, 240), 3.0f);

    // The test run finds every reference line on its nominal channel.
    ASSERT_GE(testDiffs.size(), 5) << testDiffs.join(", ").toStdString();
    // Each string is "line deviation"; section(' ', 1) takes what follows the first space. A
    // deviation up to one channel either way is accepted. The size check above keeps an empty
    // table from passing this loop unnoticed.
    for (const QString &d : testDiffs) EXPECT_LE(std::fabs(d.section(' ', 1).toDouble()), 1.0) << d.toStdString();

    // The summary shows the table the board holds now.
    const orvsim::P2Records b = board();
    const uint16_t sum = get16(b.replies.at(1028), 0);
    // 0x6001 is the checksum the linear table had at the start, so a different sum shows that the
    // board now holds another table.
    EXPECT_NE(sum, 0x6001);
    EXPECT_EQ(summaryValue("Checksum LUT"), params::lutChecksumText(sum));
    EXPECT_EQ(b.table.size(), 32768u);
}

TEST_F(Bw3xCalibration, TestLinearizationNeedsNoStandbyAndReadsNoSummary)
{
    Bw3xSetup s;
    // The device is on, a state in which the linearisation itself is refused. The test only
    // measures and changes nothing on the board, so neither the standby question (8006) nor a new
    // summary (8007) is expected.
    s.standby = false;
    ASSERT_TRUE(openOnDetector(s));
    Operator op(*sim, *tab->p2Protocol());
    QString title;
    op.onWizard = [&](BW35LinWizard *w) {
        title = w->windowTitle();
        w->reject();
    };
    const size_t from = mark();
    click(command("Test linearization"));
    EXPECT_EQ(title, "Test linearization");
    const auto codes = codesSince(from);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 8006), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 8007), 0);
}

// --- the nuclide library

class Bw3xNuclib : public Bw3xCalibration {
protected:
    void SetUp() override
    {
        Bw3xCalibration::SetUp();
        Bw3xSetup s;
        s.revision = 0x00000006; // a VN-8: the model takes a user library
        ASSERT_TRUE(open(s));
        ASSERT_TRUE(command("Upload nuclib")->isEnabled());
        // The progress dialog is created and destroyed inside the upload, out of the test's reach.
        // A filter on the application sees the events of all its objects and so catches the dialog
        // when it is shown.
        qApp->installEventFilter(&progressWatch);
    }
    void TearDown() override
    {
        // The filter goes first, so that the windows closed by the base class no longer reach it.
        qApp->removeEventFilter(&progressWatch);
        Bw3xCalibration::TearDown();
    }
    static QByteArray library()
    {
        // The library built into the program serves as the file's content, byte for byte.
        return QByteArray(reinterpret_cast<const char *>(&def_nuclide_lib_u), int(sizeof def_nuclide_lib_u));
    }
    QString file(const QByteArray &bytes, const char *name = "nuclib.dat")
    {
        // The QFile is closed at the end of this function, so the content is on disk before the
        // upload opens the file.
        const QString path = QString::fromStdString(dir.file(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    void upload(const QString &path)
    {
        // The path is queued before the click, because the file dialog opens and is answered
        // within it. An empty path stands for a cancelled dialog.
        modal.files.push_back(path);
        click(command("Upload nuclib"));
    }

    // Keeps every value the upload's progress bar takes, with the chunks sent by then,
    // and presses Cancel once `cancelAfter` chunks have gone.
    struct ProgressWatch : QObject {
        Bw3xNuclib *test = nullptr;
        QList<QPair<int, int>> values;
        QPointer<QProgressDialog> dialog;
        int cancelAfter = -1;
        int cancelledAt = -1; // chunks sent when Cancel was pressed
        QString cancelText;   // what the dialog's cancel button said
        QTimer timer;
        ProgressWatch()
        {
            QObject::connect(&timer, &QTimer::timeout, [this] {
                // cancelAfter is reset before the click, so Cancel is pressed only once. Several
                // chunks may go between two ticks; cancelledAt therefore notes the true count,
                // which can be higher than the number asked for.
                if (dialog && cancelAfter >= 0 && test->sim->requestCount(8029) >= cancelAfter) {
                    cancelAfter = -1;
                    cancelledAt = test->sim->requestCount(8029);
                    QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
                }
            });
            timer.start(1);
        }
        bool eventFilter(QObject *o, QEvent *e) override
        {
            auto *d = qobject_cast<QProgressDialog *>(o);
            // Connects once to each dialog, even if it is shown again; a second connection would
            // record each value twice.
            if (d && e->type() == QEvent::Show && d != dialog) {
                dialog = d;
                if (auto *b = d->findChild<QPushButton *>()) cancelText = b->text();
                // valueChanged is emitted only when the value differs from the last, so repeated
                // percentages leave no entry in the list. Each value is stored with the number of
                // chunks sent at that moment, which shows whether the bar moves before or after
                // the chunk.
                QObject::connect(d->findChild<QProgressBar *>(), &QProgressBar::valueChanged,
                                 [this](int v) { values << qMakePair(v, test->sim->requestCount(8029)); });
            }
            // The filter only watches: returning true would keep the events from their receivers.
            return false;
        }
    } progressWatch;

    TempDir dir;
    testsupport::ModalDriver modal;

public:
    Bw3xNuclib() { progressWatch.test = this; }
};

TEST_F(Bw3xNuclib, WholeLibraryInChunksAndActivated)
{
    ASSERT_EQ(nuclib_check_library(library().constData(), library().size()), 1);
    ASSERT_EQ(library().size(), 14420);
    const QString path = file(library());
    const Bytes before = master().replies[8004];
    modal.answers = {QMessageBox::Yes};
    const size_t from = mark();
    upload(path);

    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].title, "Nuclide library activation.");
    EXPECT_EQ(modal.boxes[0].text, "Would you like to activate uploaded library?");
    EXPECT_EQ(modal.dialogs.value(0), "Select nuclide library file");
    EXPECT_EQ(modal.fileFilters, QStringList{"Nuclide library files (*.dat)"});
    const auto codes = codesSince(from);
    // 230 is one clearing (8028), 226 chunks (8029), the check (8031), and the read and write of
    // the settings (8004, 8005). 14420 bytes make 225 chunks of 64, which is 14400, and a last one
    // of 20.
    ASSERT_EQ(codes.size(), 230u);
    EXPECT_EQ(codes.front(), 8028);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 8029), 226);
    EXPECT_EQ(std::vector<int>(codes.end() - 3, codes.end()), (std::vector<int>{8031, 8004, 8005}));
    const auto chunks = requestsSince(from, 8029);
    for (size_t i = 0; i < chunks.size(); ++i) {
        // Each chunk starts with its offset and its length, both 16 bits wide, so the board could
        // place it even without counting.
        EXPECT_EQ(orvsim::get16(chunks[i].payload, 0), 64 * i);
        EXPECT_EQ(orvsim::get16(chunks[i].payload, 2), i + 1 < chunks.size() ? 64u : 20u);
    }
    const QByteArray lib = library();
    EXPECT_EQ(master().nuclib, Bytes(lib.begin(), lib.end()));
    Bytes activated = before;
    // The activation may change just this one setting. The rest of what 8004 returned has to go
    // back unchanged, and 8005 takes only the first 488 bytes of it.
    orvsim::put16(activated, 444, 1);
    EXPECT_EQ(requestsSince(from, 8005)[0].payload, Bytes(activated.begin(), activated.begin() + 488));
    EXPECT_TRUE(consoleText().contains("Nuclide library uploaded from file: " + path));
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), QString::fromStdString(dir.path()));

    // 10 after the clearing, then before each chunk (offset + 64) x 90 / 14420 + 10, 100 before the last.
    const auto &v = progressWatch.values;
    ASSERT_FALSE(v.isEmpty());
    EXPECT_EQ(v.first(), qMakePair(10, 0));
    QList<QPair<int, int>> want = {{10, 0}};
    // The first two chunks give 0 x + 10 after integer division, so the bar stays at 10. The
    // third, at offset 128, gives 192 x 90 / 14420 = 1 and so 11, recorded with 2 chunks sent. The
    // last one gives 14464 x 90 / 14420 = 90 and so 100, with 225 sent.
    for (int offset = 0; offset < 14420; offset += 64) {
        const int p = (offset + 64) * 90 / 14420 + 10;
        if (p != want.last().first) want << qMakePair(p, offset / 64);
    }
    EXPECT_EQ(v, want);
    EXPECT_EQ(want.last(), qMakePair(100, 225));
    EXPECT_FALSE(progressWatch.dialog && progressWatch.dialog->isVisible());
    EXPECT_EQ(progressWatch.cancelText, "Cancel");
}

TEST_F(Bw3xNuclib, DecliningTheActivationStillLogs)
{
    modal.answers = {QMessageBox::No};
    const QString path = file(library());
    const size_t from = mark();
    upload(path);
    const auto codes = codesSince(from);
    // Two commands fewer than with the activation: the settings are neither read nor written.
    ASSERT_EQ(codes.size(), 228u);
    EXPECT_EQ(codes.back(), 8031) << "the instrument keeps its user_nuclib setting";
    EXPECT_TRUE(consoleText().contains("Nuclide library uploaded from file: " + path));
}

struct NuclibFault {
    const char *name;
    int kind; // 0 an invalid image, 1 an unknown entry, 2 an empty file, 3 a refused command, 4 Cancel
    // code is the command to refuse and skip the number of them let through first: 99 makes the
    // hundredth chunk the refused one.
    int code, skip;
    const char *box;   // the box's text; empty for none
    // A refused chunk counts as sent. With Cancel this is only the least number, since the press
    // may come a little later.
    int chunks;        // 8029 requests sent
    bool clearedAgain; // a second 8028 after the chunks
};

class Bw3xNuclibFault : public Bw3xNuclib, public ::testing::WithParamInterface<NuclibFault> {};

TEST_P(Bw3xNuclibFault, EndsAsTold)
{
    const NuclibFault &c = GetParam();
    QByteArray image = library();
    // One changed byte at the start is enough for the checker to return 0.
    if (c.kind == 0) image[0] = char(image[0] ^ 0x11);
    if (c.kind == 1) {
        // The first entry's tag.
        image[20] = 0x34;
        image[21] = 0x12;
    }
    if (c.kind == 2) image.clear();
    // Makes sure that each damaged image fails for its own reason: 0 for an invalid image, -1 for
    // an entry the program does not know. The operator sees the same box for both.
    if (c.kind < 2) ASSERT_EQ(nuclib_check_library(image.constData(), image.size()), c.kind == 0 ? 0 : -1);
    if (c.kind == 3) sim->addFault(Fault{FaultKind::Refuse, 1, c.code, 0, c.skip});
    if (c.kind == 4) progressWatch.cancelAfter = 30;
    const size_t from = mark();
    upload(file(image));

    if (*c.box) {
        ASSERT_EQ(modal.boxes.size(), 1);
        EXPECT_EQ(modal.boxes[0].title,
                  c.code == 8004 || c.code == 8005 ? "Communication error!" : "Nuclide library read error.");
        EXPECT_EQ(modal.boxes[0].text, QString(c.box));
        EXPECT_EQ(modal.boxes[0].icon, QMessageBox::Critical);
    } else {
        EXPECT_TRUE(modal.boxes.isEmpty());
    }
    const auto codes = codesSince(from);
    // For Cancel the count must equal the one noted at the press, so not a single chunk may follow
    // it.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 8029), c.kind == 4 ? progressWatch.cancelledAt : c.chunks);
    if (c.kind < 3) EXPECT_TRUE(codes.empty()) << "refused before any command";
    if (c.kind == 4) {
        EXPECT_GE(progressWatch.cancelledAt, c.chunks);
        ASSERT_GE(codes.size(), 2u);
        // A partly written library must not stay on the device: the clearing command is sent again
        // as the very last one, and the simulated store is empty afterwards.
        EXPECT_EQ(codes.back(), 8028) << "cleared again";
        EXPECT_TRUE(master().nuclib.empty());
        EXPECT_TRUE(consoleText().contains("Nuclide library upload cancelled"));
        EXPECT_FALSE(consoleText().contains("Nuclide library uploaded from file"));
    }
    EXPECT_FALSE(progressWatch.dialog && progressWatch.dialog->isVisible());
}

// The refused clearing stops the upload before the first chunk. The refused 8031 comes after all
// 226 chunks and gives the same message as a refused chunk.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bw3xNuclibFault,
    ::testing::Values(NuclibFault{"InvalidImage", 0, 0, 0, "Invalid nuclide library file!", 0, false},
                      NuclibFault{"UnknownEntry", 1, 0, 0, "Invalid nuclide library file!", 0, false},
                      NuclibFault{"EmptyFile", 2, 0, 0, "Invalid nuclide library file!", 0, false},
                      NuclibFault{"ClearRefused", 3, 8028, 0, "Error clearing nuclide library!", 0, false},
                      NuclibFault{"HundredthChunkRefused", 3, 8029, 99, "Error writing nuclide library to device!", 100,
                                  false},
                      NuclibFault{"TestRefused", 3, 8031, 0, "Error writing nuclide library to device!", 226, false},
                      NuclibFault{"Cancel", 4, 0, 0, "", 30, true}),
    testsupport::ByName());

TEST_F(Bw3xNuclib, ActivationThatFailsSaysSo)
{
    modal.answers = {QMessageBox::Yes};
    sim->addFault(Fault{FaultKind::Refuse, -1, 8005});
    upload(file(library()));
    // The first box is the question about activating, answered with Yes; the second reports that
    // the settings could not be written. Unlike a declined activation, a failed one leaves out the
    // "uploaded" line in the console.
    ASSERT_EQ(modal.boxes.size(), 2);
    EXPECT_EQ(modal.boxes[1].title, "Communication error!");
    EXPECT_EQ(modal.boxes[1].text, "Error communicating with device!");
    EXPECT_FALSE(consoleText().contains("Nuclide library uploaded from file"));
}

TEST_F(Bw3xNuclib, CancelledFileDialogSendsNothing)
{
    const size_t from = mark();
    // An empty path makes the file dialog end without a choice, which must neither send a command
    // nor show an error.
    upload(QString());
    EXPECT_TRUE(codesSince(from).empty());
    EXPECT_TRUE(modal.boxes.isEmpty());
}

} // namespace
