// The VN-16 and VN-17 device tabs on a simulated instrument: the command column,
// the summary and live status, the measurement state machine driven by clicks
// and pushed events, results, totals, deletion, the method dialog, the
// efficiency table and the Cs-137 stabilisation. Every test runs once per model.
#include "analysis/nuclib.h"
#include "instruments/common/tabs/user_nuclib_dialog.h"
#include "instruments/vn16/vn16_device_ui.h"
#include "instruments/vn16/vn16_method_dialog.h"
#include "instruments/vn16/vn16_stab_dialog.h"
#include "instruments/vn16/vn17_device_ui.h"
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8.h"
#include "tests/sim/sim_hz8_methods.h"
#include "tests/sim/sim_nuclib.h"
#include "tests/sim/sim_vn16_records.h"
#include "tests/support/temp_dir.h"

#include "app/device_panel.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "tests/sim/sim_records.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QWizard>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using tabs::UserNuclibDialog;

namespace {

using orvsim::Bytes;
using testsupport::ModalDriver;
namespace vn16 = orvsim::vn16;

// The atomic number sits in the low byte and the mass number from bit 8 up, so 55 and 137 make
// 0x8937, and bit 17 on top gives 0x28937. The identification test pushes this value and expects
// the row "Cs-137".
const int32_t kCs137 = 55 | (137 << 8) | (1 << 17);

// Base fixture for both models; the test parameter is the simulated instrument's type number,
// where 21 selects the VN-17 and the other value used, 15, the VN-16. A test shapes the instrument
// by changing params and status, then calling open(), which turns them into records.
class Vn16Tab : public instrumenttest::TabTest<VN16TabBase>, public ::testing::WithParamInterface<int> {
protected:
    bool vn17() const { return GetParam() == 21; }
    QString model() const { return vn17() ? "VN-17" : "VN-16"; }

    // Fills the simulator's record table by record number, then hands over to the caller's extra
    // step. That step runs last so it can replace a record written here, as the user library test
    // does with 8201. Changing params or status after this has no effect on the stored records
    // until the next open().
    bool open(const std::function<void(orvsim::Instrument &)> &extra = {})
    {
        return openTab(orvsim::configForType(GetParam()), [&](orvsim::Instrument &in) {
            auto &r = orvsim::handheldState(in).records;
            r[8201] = vn16::tabParams(params);
            r[8203] = vn16::status(status);
            r[8001] = vn16::versions("2.04.17");
            // The pairs are capacity and used count, and the summary prints them the other way
            // round: {500, 3} becomes "3/500" for Identify. In order they feed Identify, Survey,
            // Stabilization, a pair with no row, Logs and Assay.
            r[8319] = vn16::memoryUsage({{500, 3}, {400, 4}, {300, 5}, {0, 0}, {2000, 6}, {200, 7}});
            // Method numbers in the parameters count from 1 in this list: 1 is "Soil" and 3 is
            // "Concrete". Zero is not an entry and shows as "None".
            r[8345] = orvsim::hz8MethodNames({"Soil", "Ore", "Concrete"});
            if (extra) extra(in);
        });
    }
    // Does not wait, so the tab has not necessarily seen the event when this returns. A test must
    // wait for some visible effect before it checks anything, or use pushUntil().
    void push(uint16_t code, const Bytes &payload) { sim->pushEvent(code, payload); }
    // Pushes an event and lets the tab take it.
    template <class Pred>
    bool pushUntil(uint16_t code, const Bytes &payload, Pred done)
    {
        // The predicate should be false before the push. qWaitFor tests it first and returns at
        // once if it already holds, which would prove nothing about this event. After 3000 ms
        // without success the result is false, which the callers turn into a fatal failure.
        push(code, payload);
        return QTest::qWaitFor(done, 3000);
    }
    QPushButton *b(VN16TabBase::Button which) const { return tab->button(which); }
    // The enabled measurement buttons, as "Start Survey" ... texts.
    QStringList enabledMeasures() const
    {
        // Walks the enum from StartSurvey to StopEnergy, so those values must stay contiguous. The
        // texts come out in enum order, and the tests compare ordered lists. A button the model
        // lacks may be null and is skipped, which lets one loop serve both models.
        QStringList out;
        for (int i = VN16TabBase::StartSurvey; i <= VN16TabBase::StopEnergy; ++i)
            if (QPushButton *p = tab->button(VN16TabBase::Button(i)))
                if (p->isEnabled()) out << p->text();
        return out;
    }
    QStringList idle() const
    {
        return vn17() ? QStringList{"Start Survey", "Start Assay", "Start Energy"}
                      : QStringList{"Start Survey", "Start Assay", "Start Ident"};
    }
    // Builds a spectrum event body where act and total are the progress so far and the target: 5
    // and 300 put the progress bar at 5 of 300. When act reaches total, as in 10 of 10, the tab
    // treats the measurement as finished. The tests use kind 2 for stabilisation, 3 for assay, 4
    // for accumulation and 6 for identification.
    static orvsim::Hz8Spectrum spectrum(int kind, uint32_t channels, int act, int total)
    {
        orvsim::Hz8Spectrum s;
        s.kind = kind;
        s.channels = channels;
        s.act = act;
        s.total = total;
        s.live = 5000000;
        s.clock = 5100000;
        return s;
    }
    instrumenttest::Rows results() const { return rowsOf(tab->form()->spectrum_summary); }

    // Read while open() runs, so tests that loop over several settings must close the panel and
    // open it again for each.
    vn16::TabParams params;
    vn16::Status status;
};

// Test name suffixes may hold only letters, digits and underscores, so this cannot reuse model()
// with its hyphen.
std::string modelName(const ::testing::TestParamInfo<int> &info) { return info.param == 15 ? "VN16" : "VN17"; }

TEST_P(Vn16Tab, TheFactoryBuildsTheModelsTabWithItsStoredDataPage)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(tab->devClass(), model());
    // The Qt class name is compared rather than a cast, because a cast to a base class would also
    // accept the wrong model's tab.
    EXPECT_EQ(tab->metaObject()->className(), vn17() ? QString("VN17DeviceUI") : QString("VN16DeviceUI"));
    QTabWidget *pages = tab->form()->tab_widget;
    ASSERT_GE(pages->count(), 2);
    // The page is found through its widget, not a fixed index. If the page were not in the tab
    // widget, indexOf would give -1 and tabText an empty text, so the comparison would still fail.
    EXPECT_EQ(pages->tabText(pages->indexOf(tab->storedData())), "Stored data");
    EXPECT_STREQ(tab->storedData()->metaObject()->className(), vn17() ? "VN17Data" : "VN16Data");
    EXPECT_EQ(tab->form()->groupBox->title(), "Measurement tesults");
    EXPECT_EQ(tab->form()->summary_tab_widget->tabText(1), "Results");
    EXPECT_EQ(tab->form()->summary_tab_widget->currentIndex(), 0);
    EXPECT_EQ(tab->spectrumPanel()->graph, tab->graph());
}

TEST_P(Vn16Tab, CommandColumnGrid)
{
    ASSERT_TRUE(open());
    auto *grid = qobject_cast<QGridLayout *>(tab->form()->commands_box->layout());
    ASSERT_NE(grid, nullptr);
    // (row, column, column span, text); "-" is the line.
    std::vector<std::tuple<int, int, int, QString>> seen;
    // Reads the layout back as it was really built. All four position values must be fetched, but
    // the row span is left out of the comparison. An item that is not a push button is recorded as
    // the line.
    for (int i = 0; i < grid->count(); ++i) {
        int r, c, rs, cs;
        grid->getItemPosition(i, &r, &c, &rs, &cs);
        QWidget *w = grid->itemAt(i)->widget();
        auto *button = qobject_cast<QPushButton *>(w);
        seen.emplace_back(r, c, cs, button ? button->text() : QString("-"));
    }
    // The layout lists its items in the order they were added. Sorting by row, then column, makes
    // the comparison depend on where a button stands and not on when it was created.
    std::sort(seen.begin(), seen.end());
    const std::vector<std::tuple<int, int, int, QString>> vn16 = {
        {1, 0, 2, "Parameters"},
        {2, 0, 1, "Start Survey"},
        {2, 1, 1, "Stop Survey"},
        {3, 0, 1, "Start Assay"},
        {3, 1, 1, "Stop Assay"},
        {4, 0, 1, "Start Ident"},
        {4, 1, 1, "Stop Ident"},
        {5, 0, 2, "Restart"},
        {6, 0, 2, "Upgrade firmware"},
        {7, 0, 2, "Method calibration"},
        {8, 0, 2, "User nuclide library"},
        {9, 0, 2, "Upload effi lookup table"},
        {10, 0, 2, "-"},
        {11, 0, 2, "Search peaks"},
        {12, 0, 1, "BG stab ON"},
        {12, 1, 1, "BG stab OFF"},
        {13, 0, 2, "CS stabilization"},
        {14, 0, 2, "Delete whole database"},
    };
    // The VN-17 has no Restart and no background stabilisation pair, and Energy takes the place of
    // Ident. The rows below close up: "CS stabilization" is on row 11 here and on row 13 for the
    // VN-16.
    const std::vector<std::tuple<int, int, int, QString>> vn17 = {
        {1, 0, 2, "Parameters"},
        {2, 0, 1, "Start Survey"},
        {2, 1, 1, "Stop Survey"},
        {3, 0, 1, "Start Assay"},
        {3, 1, 1, "Stop Assay"},
        {4, 0, 1, "Start Energy"},
        {4, 1, 1, "Stop Energy"},
        {5, 0, 2, "Upgrade firmware"},
        {6, 0, 2, "Method calibration"},
        {7, 0, 2, "User nuclide library"},
        {8, 0, 2, "Upload effi lookup table"},
        {9, 0, 2, "-"},
        {10, 0, 2, "Search peaks"},
        {11, 0, 2, "CS stabilization"},
        {12, 0, 2, "Delete whole database"},
    };
    // The local table named vn17 hides the fixture's method of the same name, so the method has to
    // be called through this.
    EXPECT_EQ(seen, this->vn17() ? vn17 : vn16);
}

TEST_P(Vn16Tab, OpeningAsksForEveryEventAndStartsIdle)
{
    ASSERT_TRUE(open());
    // Counting from request 0 takes in everything sent since the connection began. The exact list
    // means one such request with all sixteen bits set, so a second or narrower one would fail.
    EXPECT_EQ(wordsSince(0, 8016), std::vector<uint32_t>{0xffff});
    EXPECT_EQ(enabledMeasures(), idle());
    // The parameter page is offered from the start.
    EXPECT_TRUE(command("Parameters")->isEnabled());
    // The graph's layers: five, slot 0 current.
    EXPECT_EQ(tab->graph()->currentSpect, 0);
    // The totals test builds on this length: three pushed events must bring the series from 1024
    // points to 1027.
    EXPECT_EQ(tab->series(0).size(), 1024);
}

// What only the VN-17 has: its rows run on the VN-17 alone.
class Vn17Tab : public Vn16Tab {};

TEST_P(Vn17Tab, Vn17EnergyButtonsFollowTheStoringModeReadAtTheStart)
{
    ASSERT_TRUE(vn17());
    for (uint32_t mode : {0u, 1u, 2u}) {
        // The mode has to be set before open(), because the buttons are checked straight after
        // opening, with no status event pushed. Mode 2 means logging is on, so Stop is enabled; 0
        // and 1 both count as off.
        params.store1s = mode;
        ASSERT_TRUE(open());
        EXPECT_EQ(b(VN16TabBase::StartEnergy)->isEnabled(), mode != 2) << mode;
        EXPECT_EQ(b(VN16TabBase::StopEnergy)->isEnabled(), mode == 2) << mode;
        // The old panel must be gone, with its pending events run, before the next round opens
        // another one on the same fixture.
        panel.reset();
        paneltest::drain();
    }
}

TEST_P(Vn16Tab, SummaryRows)
{
    // Detector 1 with identification yields the model ending "SNI". The next test shows the parts
    // varying: detector 2 without identification gives "S", detector 3 with it gives "I", and
    // detector 0 without it gives no ending.
    params.detector = 1;
    params.identification = true;
    params.hv = 0.0f;
    params.gain = 1.5f;
    params.method = 3;
    status.stabilised = true;
    status.battery = 64;
    status.gps = 1;
    status.gpsValid = 1;
    status.gpsTime = 1234;
    ASSERT_TRUE(open());
    const instrumenttest::Rows rows = summary();
    // The time cannot be known in advance, so it is only required to be non-empty and is then
    // copied into the expected rows. Its position in the list is still checked.
    const QString time = summaryValue("Time");
    EXPECT_FALSE(time.isEmpty());
    instrumenttest::Rows expected;
    if (!vn17()) {
        // Rows are compared as exact text in exact order. The labels "HV " and "Gain " end in a
        // space here, while the VN-17 uses "High voltage" and "Gain". A high voltage of zero reads
        // "n/a" on this model and "0 V" on the other.
        expected = {{"Model", "VN-16SNI"},
                    {"Detector", "NaI S (2x2)"},
                    {"Serial no.", "0015"},
                    {"FW version", "2.04.17"},
                    {"Time", time},
                    {"Stabilized", "Yes"},
                    {"HV ", "n/a"},
                    {"Gain ", "1.5"},
                    {"Method", "Concrete"},
                    {"Assay", "7/200"},
                    {"Identify", "3/500"},
                    {"Survey", "4/400"},
                    {"Stabilization", "5/300"},
                    {"Logs", "6/2000"}};
    } else {
        expected = {{"Model", "VN-17SNI"},       {"Detector", "NaI S (2x2)"},    {"Serial no.", "0021"},
                    {"FW version", "2.04.17"},   {"Logging energy", "No"},       {"GPS ts valid", "1"},
                    {"GPS timestamp", "1234"},   {"GPS status", "Acquiring..."}, {"Time", time},
                    {"Stabilized", "Yes"},       {"High voltage", "0 V"},        {"Gain", "1.5"},
                    {"Method", "Concrete"},      {"Battery gauge", "64%"},       {"Battery charging", "No"},
                    {"Battery dc plugin", "Yes"}};
    }
    EXPECT_EQ(rows, expected);
}

TEST_P(Vn16Tab, SummaryClampsWhatTheRecordsCannotName)
{
    struct Case {
        uint8_t detector;
        bool ident;
        int32_t method;
        const char *model, *detectorText, *methodText;
    };
    // An index that names nothing must give an empty text and not read outside its table. Detector
    // 7 loses its description but the model keeps the "I" from the identification flag. Method -4
    // is empty too: "None" belongs to 0 alone.
    const Case cases[] = {
        {0, false, 0, "", "NaI (3x3)", "None"},
        {2, false, 1, "S", "BGO S (2x2)", "Soil"},
        {3, true, 20, "I", "BGO (3x3)", ""}, // entry 20 is empty
        {7, true, 21, "I", "", ""},          // past the table
        {0, false, -4, "", "NaI (3x3)", ""},
    };
    for (const Case &c : cases) {
        params.detector = c.detector;
        params.identification = c.ident;
        params.method = c.method;
        ASSERT_TRUE(open());
        EXPECT_EQ(summaryValue("Model"), model() + c.model) << int(c.detector);
        EXPECT_EQ(summaryValue("Detector"), c.detectorText) << int(c.detector);
        EXPECT_EQ(summaryValue("Method"), c.methodText) << c.method;
        panel.reset();
        paneltest::drain();
    }
}

// One status event carries the same fields for both models, but it may only rewrite rows that
// already exist. The VN-16 summary has no battery or GPS rows, so those values must vanish there
// without adding any.
TEST_P(Vn16Tab, StatusEventUpdatesOnlyTheRowsTheSummaryHolds)
{
    ASSERT_TRUE(open());
    const instrumenttest::Rows before = summary();
    vn16::Status s;
    s.stabilised = false;
    s.battery = 12;
    s.charging = 1;
    s.dcPlugged = 0;
    s.gps = 7;
    s.hv = 650.5f;
    s.gain = 2.0f;
    s.energyLogging = 1;
    ASSERT_TRUE(pushUntil(10007, vn16::status(s), [&] { return summaryValue("Stabilized") == "No"; }));
    instrumenttest::Rows after = summary();
    ASSERT_EQ(after.size(), before.size()); // no row added
    // Starting from the rows before the event means that every row not named in the loop must be
    // unchanged, both in text and in position.
    instrumenttest::Rows expected = before;
    for (auto &r : expected) {
        if (r.first == "Stabilized") r.second = "No";
        // The clock may have moved on between the two readings, so the present value is accepted
        // for this row.
        if (r.first == "Time") r.second = summaryValue("Time");
        // Everything below concerns the VN-17. On the VN-16 even the gain stays as it was read at
        // the start, although the event carries 2.0.
        if (!vn17()) continue;
        if (r.first == "Battery gauge") r.second = "12%";
        if (r.first == "Battery charging") r.second = "Yes";
        if (r.first == "Battery dc plugin") r.second = "No";
        if (r.first == "GPS status") r.second = "";
        if (r.first == "High voltage") r.second = "650.5 V";
        if (r.first == "Gain") r.second = "2";
        // Word 1 reads "No", because logging counts as on at 2. The energy button tests follow the
        // same rule.
        if (r.first == "Logging energy") r.second = "No";
    }
    EXPECT_EQ(after, expected);
}

TEST_P(Vn16Tab, SurveyAndIdentificationButtons)
{
    ASSERT_TRUE(open());
    size_t from = mark();
    click(b(VN16TabBase::StartSurvey));
    EXPECT_EQ(codesSince(from), std::vector<int>{8311});
    // Survey uses one request code for both directions, with word 1 to start and 0 to stop.
    // Identification, further down, has separate codes: 8325 starts it and 8326 stops it.
    EXPECT_EQ(wordsSince(from, 8311), std::vector<uint32_t>{1});
    // A running survey blocks the other starts except Start Energy on the VN-17, which stays
    // available. The reverse does not hold: once energy logging runs, Stop Energy is the one
    // button left.
    EXPECT_EQ(enabledMeasures(), vn17() ? QStringList({"Stop Survey", "Start Energy"}) : QStringList{"Stop Survey"});
    from = mark();
    click(b(VN16TabBase::StopSurvey));
    EXPECT_EQ(wordsSince(from, 8311), std::vector<uint32_t>{0});
    EXPECT_EQ(enabledMeasures(), idle());
    if (vn17()) {
        from = mark();
        click(b(VN16TabBase::StartEnergy));
        EXPECT_EQ(codesSince(from), std::vector<int>{8570});
        // Energy logging is switched by writing its mode as a 16-bit value: 2 turns it on and 1
        // turns it off. Off is therefore not written as 0.
        EXPECT_EQ(orvsim::get16(requestsSince(from, 8570)[0].payload, 0), 2);
        EXPECT_EQ(enabledMeasures(), QStringList{"Stop Energy"});
        from = mark();
        click(b(VN16TabBase::StopEnergy));
        EXPECT_EQ(orvsim::get16(requestsSince(from, 8570)[0].payload, 0), 1);
        EXPECT_EQ(enabledMeasures(), idle());
        // The rest clicks the identification buttons, which the VN-17 column does not have.
        return;
    }
    from = mark();
    click(b(VN16TabBase::StartIdent));
    EXPECT_EQ(codesSince(from), std::vector<int>{8325});
    EXPECT_EQ(wordsSince(from, 8325), std::vector<uint32_t>{0});
    // Starting an identification must empty the result list and retitle its third column before
    // any result arrives.
    EXPECT_EQ(results(), instrumenttest::Rows{});
    EXPECT_EQ(tab->form()->spectrum_summary->headerItem()->text(2), "Activity");
    EXPECT_EQ(enabledMeasures(), QStringList{"Stop Ident"});
    from = mark();
    click(b(VN16TabBase::StopIdent));
    EXPECT_EQ(codesSince(from), std::vector<int>{8326});
    EXPECT_EQ(enabledMeasures(), idle());
}

TEST_P(Vn16Tab, AssayQuestionSelectsAutoStoreAndStopStores)
{
    ASSERT_TRUE(open());
    for (auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        // A new driver for each answer keeps the box count at one per round.
        ModalDriver driver;
        driver.answers = {answer};
        size_t from = mark();
        click(b(VN16TabBase::StartAssay));
        ASSERT_EQ(driver.boxes.size(), 1);
        EXPECT_EQ(driver.boxes[0].title, "Assay");
        EXPECT_EQ(driver.boxes[0].text, "Do you want to save the assay automatically after measurement ends (when "
                                        "Orvane is disconnected from " +
                                            model() + ")?");
        // The answer does not decide whether the assay starts, since both rounds send 8309. It
        // only sets the word: 1 to store automatically, 0 not to.
        EXPECT_EQ(wordsSince(from, 8309), std::vector<uint32_t>{answer == QMessageBox::Yes ? 1u : 0u});
        EXPECT_EQ(tab->form()->spectrum_summary->headerItem()->text(0), "Component");
        EXPECT_EQ(b(VN16TabBase::StopAssay)->isEnabled(), true);
        // Its own spectra never ask for results: Stop Assay is already enabled.
        push(10002, orvsim::hz8SpectrumEvent(spectrum(3, 1024, 5, 300)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->form()->meas_progress->value() == 5; }, 3000));
        EXPECT_EQ(tab->form()->meas_progress->maximum(), 300);
        from = mark();
        click(b(VN16TabBase::StopAssay));
        // The order matters: 8310 ends the measurement and 8313 stores it. Stopping by hand sends
        // both even when the automatic store was declined.
        EXPECT_EQ(codesSince(from), (std::vector<int>{8310, 8313}));
        EXPECT_EQ(enabledMeasures(), idle());
    }
}

TEST_P(Vn16Tab, AnAssayRunningOnTheInstrumentIsTakenOverAndEndsByItsLastSpectrum)
{
    ASSERT_TRUE(open());
    size_t from = mark();
    // Nobody clicked Start here, so Stop Assay is disabled when the first spectrum comes. That
    // makes the tab ask for results and switch to the running state; the second and third find
    // Stop Assay enabled and ask for nothing.
    for (int act : {1, 2, 3}) push(10002, orvsim::hz8SpectrumEvent(spectrum(3, 256, act, 10)));
    // Waiting for the third spectrum's progress is what makes the count of one meaningful, since
    // all three events have been handled by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->form()->meas_progress->value() == 3; }, 3000));
    // Results asked once, on the first spectrum.
    EXPECT_EQ(requestsSince(from, 8450).size(), 1u);
    EXPECT_EQ(enabledMeasures(), vn17() ? QStringList({"Stop Assay", "Start Energy"}) : QStringList{"Stop Assay"});
    from = mark();
    // 10 of 10 ends the assay without a click and sends the same pair as Stop Assay. The wait is
    // on 8313, the later of the two, so 8310 is already recorded when the codes are compared.
    ASSERT_TRUE(pushUntil(10002, orvsim::hz8SpectrumEvent(spectrum(3, 1024, 10, 10)),
                          [&] { return requestsSince(from, 8313).size() == 1; }));
    EXPECT_EQ(codesSince(from), (std::vector<int>{8310, 8313}));
    EXPECT_EQ(enabledMeasures(), idle());
}

TEST_P(Vn16Tab, IdentificationSpectraAndAccumulationEnds)
{
    ASSERT_TRUE(open());
    size_t from = mark();
    // 4 of 8 marks an identification in progress that was not started from the tab. Both models
    // lock their start buttons for it, but only the VN-16 has a Stop Ident to enable.
    ASSERT_TRUE(pushUntil(10002, orvsim::hz8SpectrumEvent(spectrum(6, 1024, 4, 8)),
                          [&] { return !b(VN16TabBase::StartSurvey)->isEnabled(); }));
    EXPECT_FALSE(b(VN16TabBase::StartAssay)->isEnabled());
    if (!vn17()) EXPECT_TRUE(b(VN16TabBase::StopIdent)->isEnabled());
    // 8 of 8 finishes it, and the tab sends the stop request 8326 by itself, on the VN-17 as well,
    // where no button could send it.
    ASSERT_TRUE(pushUntil(10002, orvsim::hz8SpectrumEvent(spectrum(6, 1024, 8, 8)),
                          [&] { return b(VN16TabBase::StartSurvey)->isEnabled(); }));
    EXPECT_EQ(requestsSince(from, 8326).size(), 1u);
    EXPECT_EQ(enabledMeasures(), idle());

    // An accumulated spectrum's end only stops the accumulation; a 512-channel one is not drawn.
    from = mark();
    ASSERT_TRUE(pushUntil(10002, orvsim::hz8SpectrumEvent(spectrum(4, 256, 3, 3)),
                          [&] { return requestsSince(from, 8308).size() == 1; }));
    EXPECT_EQ(tab->graph()->spect[1].channels, 256);
    // The 512-channel event goes first and the 256-channel one after it. Once layer 3 shows the
    // second, the first has already passed, so an unchanged layer 2 proves it was dropped and not
    // merely late.
    const int before = tab->graph()->spect[2].channels;
    push(10002, orvsim::hz8SpectrumEvent(spectrum(1, 512, 0, 0)));
    ASSERT_TRUE(pushUntil(10002, orvsim::hz8SpectrumEvent(spectrum(1, 256, 0, 0)),
                          [&] { return tab->graph()->spect[3].channels == 256; }));
    EXPECT_EQ(tab->graph()->spect[2].channels, before);
    EXPECT_EQ(enabledMeasures(), idle());
}

TEST_P(Vn17Tab, Vn17EnergyWordDrivesOnlyTheEnergyPair)
{
    ASSERT_TRUE(vn17());
    ASSERT_TRUE(open());
    vn16::Status s;
    int pushed = 0;
    // The battery value counts up with each call, so the first event waits for "1%" and the second
    // for "2%". Without it there would be nothing to wait for when the word changes no button. A
    // failed ASSERT in here leaves the lambda but not the test.
    const auto word = [&](uint32_t w) {
        s.energyLogging = w;
        s.battery = uint32_t(++pushed); // each event is seen by its battery row
        ASSERT_TRUE(pushUntil(10007, vn16::status(s),
                              [&] { return summaryValue("Battery gauge") == QString("%1%").arg(pushed); }));
    };
    word(2);
    EXPECT_EQ(enabledMeasures(), QStringList{"Stop Energy"});
    word(1);
    EXPECT_EQ(enabledMeasures(), idle());
    // A running survey keeps its Stop whatever the word says.
    click(b(VN16TabBase::StartSurvey));
    // On the VN-17 this is Stop Survey and Start Energy. Word 2 would normally turn Start Energy
    // into Stop Energy, but while a survey runs the pair must stay as it is.
    const QStringList survey = enabledMeasures();
    word(2);
    EXPECT_EQ(enabledMeasures(), survey);
    word(0);
    EXPECT_EQ(enabledMeasures(), survey);
    click(b(VN16TabBase::StopSurvey));
    EXPECT_EQ(enabledMeasures(), idle());
}

TEST_P(Vn16Tab, AssayAndIdentificationResults)
{
    ASSERT_TRUE(open());
    vn16::Assay a;
    // The last number of each component picks the format. With 0 the row is value, error and unit;
    // 1 makes it an upper limit, "< 1.25000"; 4 shows the value alone. The last two leave out the
    // error and so have two spaces before the unit.
    a.components = {{"K", "%", 1.25f, 0.125f, 0}, {"U", "ppm", 1.25f, 0.5f, 1}, {"Th", "ppm", 3.0f, 0.5f, 4}};
    ASSERT_TRUE(pushUntil(10014, vn16::assayResults(a), [&] { return results().size() == 3; }));
    EXPECT_EQ(results(),
              (instrumenttest::Rows{{"K", "1.25000 +/- 0.12500 %"}, {"U", "< 1.25000  ppm"}, {"Th", "3.00000  ppm"}}));
    // A count beyond the record's 20 entries shows 20.
    a.count = 300;
    ASSERT_TRUE(pushUntil(10014, vn16::assayResults(a), [&] { return results().size() == 20; }));
    a.count = 0;
    ASSERT_TRUE(pushUntil(10014, vn16::assayResults(a), [&] { return results().empty(); }));
    EXPECT_EQ(tab->form()->spectrum_summary->columnCount(), 2);

    vn16::Identify r;
    r.nuclides = {kCs137};
    r.activities = {1234.5f};
    // Only numbers other than zero are used, so a field read from the wrong place shows up. The
    // area 5000.9 must arrive as 5000, cut and not rounded, and qfit must stay 0 because no number
    // of the entry belongs there.
    r.peaks = {{220.5f, 90, 661.7f, 5000.9f, 12, 7.5f, 210, 230, 3, -0.5f}};
    ASSERT_TRUE(pushUntil(10009, vn16::identifyResults(r), [&] { return tab->peakCount() == 1; }));
    ASSERT_EQ(results().size(), 1u);
    EXPECT_EQ(results()[0].first, "Cs-137");
    EXPECT_EQ(tab->form()->spectrum_summary->topLevelItem(0)->text(2), "1234.5 Bq");
    const XP_peak &p = tab->peaks()[0];
    EXPECT_FLOAT_EQ(p.position, 220.5f);
    EXPECT_FLOAT_EQ(p.energy, 661.7f);
    EXPECT_EQ(p.area, 5000);
    EXPECT_EQ(p.left, 210);
    EXPECT_FLOAT_EQ(p.bg_a1, -0.5f);
    EXPECT_EQ(p.qfit, 0.0f);
    // Peak counts past 25 are clamped; no nuclides leaves the peaks as they were.
    r.peakCount = 1000;
    ASSERT_TRUE(pushUntil(10009, vn16::identifyResults(r), [&] { return tab->peakCount() == 25; }));
    // With no nuclides the result rows go, but the 25 peaks from the event before remain although
    // this one announces a peak count of 0. A change that copied the peaks regardless would fail
    // here.
    r.nuclides.clear();
    r.peakCount = 0;
    r.nuclideCount = 0;
    ASSERT_TRUE(pushUntil(10009, vn16::identifyResults(r), [&] { return results().empty(); }));
    EXPECT_EQ(tab->peakCount(), 25);
    // Starting a survey empties the peak list.
    click(b(VN16TabBase::StartSurvey));
    EXPECT_EQ(tab->peakCount(), 0);
}

TEST_P(Vn16Tab, TotalsGrowBothSeriesNewestFirst)
{
    ASSERT_TRUE(open());
    // Each event goes to the front of both series, so 11 ends up third behind 33 and 22, followed
    // by a 0 from the original points. The events are handled in order, so waiting for the length
    // 1027 after the third covers all three.
    push(10005, vn16::totalEvent(11, -1));
    push(10005, vn16::totalEvent(22, -2));
    ASSERT_TRUE(pushUntil(10005, vn16::totalEvent(33, -3), [&] { return tab->series(0).size() == 1027; }));
    const QVector<int> first = tab->series(0).toVector(4), second = tab->series(1).toVector(4);
    EXPECT_EQ(first, (QVector<int>{33, 22, 11, 0}));
    EXPECT_EQ(second, (QVector<int>{-3, -2, -1, 0}));
    // Graph layers 4 and 5 draw the two series and must take on the new length each time they
    // grow.
    EXPECT_EQ(tab->graph()->spect[4].channels, 1027);
    EXPECT_EQ(tab->graph()->spect[5].channels, 1027);
}

TEST_P(Vn16Tab, DeleteTellsTheRestartOnlyAfterASuccess)
{
    struct Case {
        const char *name;
        QMessageBox::StandardButton answer;
        std::vector<orvsim::Fault> faults;
        QStringList texts;
    };
    // The VN-16 message says "VN-16T", which differs from model(), so both texts are written out.
    const QString restart = vn17() ? "VN-17 restart/shutdown is required!" : "VN-16T restart/shutdown is required!";
    // The driver answers the question first and then the message that follows with Ok. Each fault
    // is set for one request to 8312, which the same case uses up, so it does not reach the next
    // one. A bad status and a refusal give the same message.
    const std::vector<Case> cases = {
        {"no", QMessageBox::No, {}, {"Do you really want to delete records?"}},
        {"done", QMessageBox::Yes, {}, {"Do you really want to delete records?", restart}},
        {"status 3",
         QMessageBox::Yes,
         {{orvsim::FaultKind::Status, 1, 8312, 3}},
         {"Do you really want to delete records?", "Could not delete records!"}},
        {"refused",
         QMessageBox::Yes,
         {{orvsim::FaultKind::Refuse, 1, 8312}},
         {"Do you really want to delete records?", "Could not delete records!"}},
    };
    ASSERT_TRUE(open());
    for (const Case &c : cases) {
        ModalDriver driver;
        driver.answers = {c.answer, QMessageBox::Ok};
        for (const orvsim::Fault &f : c.faults) sim->addFault(f);
        const size_t from = mark();
        click(command("Delete whole database"));
        EXPECT_EQ(driver.texts(), c.texts) << c.name << ": " << driver.texts().join(" / ").toStdString();
        EXPECT_EQ(requestsSince(from, 8312).size(), c.answer == QMessageBox::Yes ? 1u : 0u) << c.name;
    }
}

TEST_P(Vn16Tab, MethodDialogOpensOnlyWhenTheNamesCanBeRead)
{
    ASSERT_TRUE(open());
    {
        // A refusal and silence both keep the dialog hidden (a read lost once is
        // asked again once the line answers: lost twice).
        for (orvsim::FaultKind kind : {orvsim::FaultKind::Status, orvsim::FaultKind::Silence}) {
            sim->addFault({kind, kind == orvsim::FaultKind::Silence ? 2 : 1, 8345, 3});
            ModalDriver driver;
            click(command("Method calibration"));
            EXPECT_EQ(driver.texts(), QStringList{"Could not read from unit!\n Please wait..."});
            // The dialog object is created before the names are read, so after a failure it exists
            // but stays hidden. Code that tests the pointer alone cannot tell whether the dialog
            // is open.
            ASSERT_NE(tab->methodDialog(), nullptr);
            EXPECT_FALSE(tab->methodDialog()->isVisible());
        }
    }
    click(command("Method calibration"));
    // A QPointer turns null when its dialog is deleted, which is how the test sees the old one go
    // without touching freed memory.
    QPointer<VN16MethodDialog> first = tab->methodDialog();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_STREQ(first->metaObject()->className(),
                 vn17() ? "VN17MethodCalibrationWidget" : "VN16MethodCalibrationWidget");
    // A second press replaces it; the first goes once control is back in the loop.
    click(command("Method calibration"));
    EXPECT_NE(tab->methodDialog(), first.data());
    paneltest::drain();
    EXPECT_TRUE(first.isNull());
    // Its page change comes back as a fresh dialog.
    QPointer<VN16MethodDialog> list = tab->methodDialog();
    // The dialog asks for its own replacement from inside its signal. Deleting it there would
    // destroy the sender while it is still emitting, so it has to survive until the event loop
    // runs again.
    emit list->method_calib(1);
    paneltest::drain();
    EXPECT_TRUE(list.isNull());
    ASSERT_NE(tab->methodDialog(), nullptr);
    EXPECT_TRUE(tab->methodDialog()->isVisible());
}

TEST_P(Vn16Tab, EfficiencyTableFiles)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    // Writes n lines with the values 0.5, 1.5, 2.5 and so on. No two lines are alike, so a shifted
    // or shortened upload is seen in its first and last values.
    const auto numbers = [](int n, const char *extra = "") {
        QByteArray b;
        for (int i = 0; i < n; ++i) b += QByteArray::number(0.5 + i) + "\n";
        return b + extra;
    };
    struct Case {
        const char *name;
        QByteArray text;
        bool sent;
    };
    // Apart from "2999", each refused text has exactly 3000 lines, for example 1500 + 1 + 1499 for
    // "negative". The refusal can then come only from the one bad line and not from the count. A
    // file with 5000 lines is accepted and cut to its first 3000.
    const std::vector<Case> cases = {
        {"3000", numbers(3000), true},
        {"5000", numbers(5000), true},
        {"crlf and blanks", numbers(2999) + "  2.5 \r\n", true},
        {"2999", numbers(2999), false},
        {"empty line", numbers(2999) + "\n", false},
        {"decimal comma", numbers(10) + "1,5\n" + numbers(2989), false},
        {"text", numbers(2998) + "abc\n1\n", false},
        // No efficiency is infinite, undefined or below zero.
        {"nan", numbers(100) + "nan\n" + numbers(2899), false},
        {"inf", numbers(2999) + "inf\n", false},
        {"minus inf", "-inf\n" + numbers(2999), false},
        {"negative", numbers(1500) + "-0.25\n" + numbers(1499), false},
        {"zero", "0\n" + numbers(2999), true},
    };
    for (const Case &c : cases) {
        const QString path = QString::fromStdString(dir.file("effi.dat"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        testsupport::LogCapture log;
        ModalDriver driver;
        driver.files = {path};
        const size_t from = mark();
        click(command("Upload effi lookup table"));
        const auto sent = requestsSince(from, 8560);
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u) << c.name;
        if (c.sent) {
            const Bytes &p = sent[0].payload;
            // Four bytes for the count and 3000 floats of four bytes make 12004.
            ASSERT_EQ(p.size(), 12004u);
            EXPECT_EQ(orvsim::getU32(p, 0), 3000u);
            float first, last;
            std::memcpy(&first, p.data() + 4, 4);
            std::memcpy(&last, p.data() + 4 + 4 * 2999, 4);
            const QList<QByteArray> lines = c.text.split('\n');
            EXPECT_FLOAT_EQ(first, lines[0].trimmed().toFloat()) << c.name;
            EXPECT_FLOAT_EQ(last, lines[2999].trimmed().toFloat()) << c.name;
        } else {
            EXPECT_EQ(log.lines("DEVICES"), QStringList{"Corrupted effi lookup table!"}) << c.name;
        }
        // The folder is remembered as soon as a file is picked, even when its contents are then
        // refused.
        EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), QString::fromStdString(dir.path())) << c.name;
    }
    // A wrong file picked (a disk image without a line end) is refused before it is read.
    {
        const std::string image = dir.file("disk.img");
        // The file has a length of 1 GiB but is sparse, so it hardly uses disk space. The size
        // check must come before reading: with no line end in it, reading a single line would pull
        // in the whole file.
        ASSERT_TRUE(testsupport::writeSparseFile(image, 1LL << 30));
        testsupport::LogCapture log;
        ModalDriver driver;
        driver.files = {QString::fromStdString(image)};
        const size_t from = mark();
        click(command("Upload effi lookup table"));
        EXPECT_TRUE(requestsSince(from, 8560).empty());
        EXPECT_EQ(log.lines("DEVICES"),
                  QStringList({"This is not an effi lookup table: the file is larger than 375 kB.",
                               "Corrupted effi lookup table!"}));
    }
    // A cancelled dialog leaves the folder setting alone and sends nothing.
    testsupport::TempDir other;
    const QString elsewhere = QString::fromStdString(other.path());
    // The earlier cases left the setting at the first folder. Moving it elsewhere makes an
    // unwanted write by the cancelled dialog visible, and shows that the dialog starts from the
    // stored folder.
    QSettings().setValue("LastSaveLoadDir", elsewhere);
    ModalDriver driver;
    driver.files = {""};
    const size_t from = mark();
    click(command("Upload effi lookup table"));
    EXPECT_TRUE(requestsSince(from, 8560).empty());
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), elsewhere);
    EXPECT_EQ(driver.fileStarts.value(0), elsewhere + "/effi.dat");
}

// A refusal and a non-zero status are told as the instrument's no; a line that went
// silent is told as unanswered, never as a refusal that did not happen.
TEST_P(Vn16Tab, EfficiencyTableRefusedOrUnansweredIsToldAsWhatHappened)
{
    ASSERT_TRUE(open());
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("effi.dat"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A valid table of 3000 lines, so the outcome in each case depends on the instrument's reply
    // alone.
    for (int i = 0; i < 3000; ++i) f.write("1\n");
    f.close();
    const QString refused = "The effi lookup table was not accepted by the " + model() + "!";
    const QString silent =
        "The " + model() + " did not answer the effi lookup table upload; whether it took the table is not known.";
    const struct {
        const char *name;
        orvsim::FaultKind kind;
        int value;
        QString line; // empty: nothing told
    } cases[] = {
        {"status 3", orvsim::FaultKind::Status, 3, refused},
        {"refusal", orvsim::FaultKind::Refuse, 0, refused},
        {"silence", orvsim::FaultKind::Silence, 0, silent},
        {"accepted", orvsim::FaultKind::Delay, 0, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before may have left behind, so that each upload meets just its own
        // fault.
        sim->clearFaults();
        sim->addFault({c.kind, 1, 8560, c.value});
        testsupport::LogCapture log;
        ModalDriver driver;
        driver.files = {path};
        const size_t from = mark();
        click(command("Upload effi lookup table"));
        // Holds for silence as well: the upload is not sent a second time. Reading the method
        // names differs, since that request is repeated once after a lost reply.
        EXPECT_EQ(requestsSince(from, 8560).size(), 1u);
        EXPECT_EQ(log.lines("DEVICES"), c.line.isEmpty() ? QStringList() : QStringList{c.line});
    }
}

TEST_P(Vn16Tab, CsStabilisationDialog)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    size_t from = mark();
    struct Seen {
        QString label, sheet, button;
        bool quit;
        int value, maximum;
    };
    std::vector<Seen> seen;
    // The dialog is modal, so the click that opens it returns only after it has closed. All the
    // steps therefore run in this handler, and what they see is kept in a list for checking
    // afterwards.
    driver.handlers.push_back([&](QDialog *d) {
        auto *dialog = qobject_cast<VN16StabDialog *>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), vn17() ? "VN17StabDialog" : "VN16StabDialog");
        EXPECT_EQ(dialog->windowTitle(), "Stabilization Dialog");
        auto *start = dialog->findChild<QPushButton *>("btn_start_stop");
        auto *quit = dialog->findChild<QPushButton *>("btn_quit");
        auto *label = dialog->findChild<QLabel *>("label");
        auto *bar = dialog->findChild<QProgressBar *>("progressBar");
        const auto look = [&] {
            seen.push_back(
                {label->text(), label->styleSheet(), start->text(), quit->isEnabled(), bar->value(), bar->maximum()});
        };
        QTest::mouseClick(start, Qt::LeftButton);
        look();
        // Stabilisation spectra: 1024 channels move the bar, 256 do nothing.
        push(10002, orvsim::hz8SpectrumEvent(spectrum(2, 1024, 40, 120)));
        QTest::qWaitFor([&] { return bar->value() == 40; }, 3000);
        // 90 of 100 would move both the value and the maximum if the 256-channel spectrum were
        // taken by mistake.
        push(10002, orvsim::hz8SpectrumEvent(spectrum(2, 256, 90, 100)));
        push(10015, Bytes{3, 0, 0, 0}); // an unknown result: stopped, no text
        QTest::qWaitFor([&] { return start->text() == "Start"; }, 3000);
        look();
        QTest::mouseClick(start, Qt::LeftButton);
        push(10015, Bytes{1, 0, 0, 0});
        // The label was left empty by result 3, so any text in it comes from result 1.
        QTest::qWaitFor([&] { return !label->text().isEmpty(); }, 3000);
        look();
        // Escape while it runs stops it first.
        QTest::mouseClick(start, Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    click(command("CS stabilization"));
    // A fatal check failing inside the handler ends only the handler. The count is checked first
    // so that the lines below do not index entries that were never recorded.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].button, "Stop");
    EXPECT_FALSE(seen[0].quit);
    EXPECT_EQ(seen[1].button, "Start");
    EXPECT_TRUE(seen[1].quit);
    EXPECT_EQ(seen[1].label, "");
    // Stopping puts the bar back to 0 of 300, so neither the 40 nor the 120 from the first run
    // remains.
    EXPECT_EQ(seen[1].value, 0);
    EXPECT_EQ(seen[1].maximum, 300);
    EXPECT_EQ(seen[2].label, "CS stabilization succesfull");
    EXPECT_EQ(seen[2].sheet, "background-color:lime;");
    // start, stop (result 3), start, stop (result 1), start, stop (Escape)
    std::vector<int> stab;
    // Other requests may fall between these, so only the start code 8304 and the stop code 8305
    // are kept before the order is compared.
    for (int code : codesSince(from))
        if (code == 8304 || code == 8305) stab.push_back(code);
    EXPECT_EQ(stab, (std::vector<int>{8304, 8305, 8304, 8305, 8304, 8305}));
}

TEST_P(Vn16Tab, UserLibrariesThroughTheTab)
{
    std::vector<char> out(64000);
    int length = 0;
    // The built-in library is packed for the file on disk and then unpacked into the fixed-size
    // form that the simulated instrument stores. Both hold the same data, so a library uploaded
    // from the file and downloaded again can be compared byte for byte with packed.
    ASSERT_EQ(nuclib_compress(&def_nuclide_lib_u, NUCLIB_FIXED_SIZE, out.data(), int(out.size()), &length), 0);
    const QByteArray packed(out.data(), length);
    Bytes fixed(NUCLIB_FIXED_SIZE, 0);
    ASSERT_EQ(nuclib_uncompress(packed.constData(), int(packed.size()), fixed.data(), int(fixed.size())), 0);
    Bytes paramsRecord = vn16::tabParams(params);
    // The word at byte 20 names the active library by its id. With 6 it points to "Two", added
    // below with that id, while "One" has id 5 and is inactive.
    orvsim::putU32(paramsRecord, 20, 6);
    ASSERT_TRUE(open([&](orvsim::Instrument &in) {
        auto &h = orvsim::handheldState(in);
        // Replaces the record open() has just written, so that the tab reads the one with the
        // active library set.
        h.records[8201] = paramsRecord;
        orvsim::addUserLibrary(h, "One", fixed, 5);
        orvsim::addUserLibrary(h, "Two", fixed, 6);
    }));
    testsupport::TempDir dir;
    const QString file = QString::fromStdString(dir.file("lab.dat"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(packed);
    }
    QSettings().setValue("LastSaveLoadDir", QString::fromStdString(dir.path()));
    const size_t from = mark();
    ModalDriver driver;
    QStringList texts, rowsBefore, rowsAfter;
    Bytes written;
    // The steps run in the dialog's own event loop, where the driver answers the
    // file and name dialogs they open.
    std::function<void(QDialog *)> steps = [&](QDialog *d) {
        auto *dialog = qobject_cast<UserNuclibDialog *>(d);
        ASSERT_NE(dialog, nullptr);
        for (const char *name : {"btn_upload", "btn_delete", "btn_download"})
            texts << dialog->findChild<QPushButton *>(name)->text();
        auto *list = dialog->findChild<QListWidget *>("list");
        const auto rows = [&] {
            QStringList r;
            for (int i = 0; i < list->count(); ++i) r << list->item(i)->text();
            return r;
        };
        rowsBefore = rows();
        // Deleting a library that is not the active one leaves the parameters alone.
        list->setCurrentRow(0);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btn_delete"), Qt::LeftButton);
        QTest::qWaitFor([&] { return rows() == QStringList{"Two"}; }, 3000);
        EXPECT_TRUE(requestsSince(from, 8202).empty());
        // The active one: the record goes back with only its word at byte 20 cleared.
        list->setCurrentRow(0);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btn_delete"), Qt::LeftButton);
        // The 8202 request is looked up right after the click and its payload kept. If none was
        // sent, written stays empty and the comparison after the dialog fails.
        const auto sets = requestsSince(from, 8202);
        if (!sets.empty()) written = sets.back().payload;
        QTest::qWaitFor([&] { return list->count() == 0; }, 3000);
        // An upload names the library and lists it again.
        driver.files = {file};
        driver.inputs = {"Lab"};
        QTest::mouseClick(dialog->findChild<QPushButton *>("btn_upload"), Qt::LeftButton);
        QTest::qWaitFor([&] { return list->count() == 1; }, 3000);
        rowsAfter = rows();
        // And downloads back as the same packed file.
        driver.files = {QString::fromStdString(dir.file("back.dat"))};
        list->setCurrentRow(0);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btn_download"), Qt::LeftButton);
        // Closing must come last: the click on "User nuclide library" does not return until the
        // dialog has ended.
        QTest::mouseClick(dialog->findChild<QPushButton *>("btn_close"), Qt::LeftButton);
    };
    // The zero timer lets the handler return first, so the steps start from the dialog's own loop.
    // With the dialog as context, the timer is dropped if the dialog is destroyed before it fires.
    driver.handlers.push_back([&](QDialog *d) { QTimer::singleShot(0, d, [&, d] { steps(d); }); });
    click(command("User nuclide library"));
    EXPECT_EQ(texts, (QStringList{"Upload library to " + model(), "Delete library from " + model(),
                                  "Download library from " + model()}));
    EXPECT_EQ(rowsBefore, (QStringList{"One", "Two"}));
    // Built from the full original record with the one word cleared, so a parameter lost or
    // altered on the way back would show as a difference.
    Bytes expected = paramsRecord;
    orvsim::putU32(expected, 20, 0);
    EXPECT_EQ(written, expected);
    // Exactly one write for the whole session: deleting the inactive library, uploading and
    // downloading must all leave the parameters alone.
    EXPECT_EQ(requestsSince(from, 8202).size(), 1u);
    EXPECT_EQ(rowsAfter, QStringList{"Lab"});
    EXPECT_EQ(requestsSince(from, 8481).size(), 1u);
    QFile back(QString::fromStdString(dir.file("back.dat")));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), packed);
}

// Cancelled on its first page, the firmware wizard still ends the connection, as
// every closing of it does; the console says why.
TEST_P(Vn16Tab, CancellingTheFirmwareWizardDisconnectsAndSaysWhy)
{
    ASSERT_TRUE(open());
    testsupport::LogCapture log;
    ModalDriver driver;
    bool firstPage = false;
    driver.handlers = {[&](QDialog *d) {
        auto *wizard = qobject_cast<QWizard *>(d);
        ASSERT_NE(wizard, nullptr);
        // Starts as false, so it also proves that the handler ran, and it is read before Cancel
        // because the click ends the wizard.
        firstPage = wizard->currentId() == wizard->startId();
        wizard->button(QWizard::CancelButton)->click();
    }};
    QPointer<DevicePanel> watched(panel.get());
    click(command("Upgrade firmware"));
    EXPECT_TRUE(firstPage);
    // The panel goes with the line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 5000));
    // The panel has deleted itself by now while the fixture's owning pointer still holds its
    // address. Releasing it prevents a second delete at teardown, and tab is cleared because it
    // went with the panel.
    if (watched.isNull()) {
        (void)panel.release();
        tab = nullptr;
    }
    const QStringList main = log.lines("MAIN");
    ASSERT_FALSE(main.isEmpty());
    // The fragment begins at the quote that closes the device's name, so the test does not depend
    // on how the device is called.
    EXPECT_TRUE(main.join('\n').contains("': disconnected after the firmware wizard, as after every firmware upload; "
                                         "connect it again to go on."))
        << main.join('\n').toStdString();
}

// Both models run the shared tests. The derived suite needs its own line, because instantiating
// Vn16Tab does not cover tests declared on Vn17Tab, and it lists 21 alone since those tests assert
// the VN-17 at their start.
INSTANTIATE_TEST_SUITE_P(Models, Vn16Tab, ::testing::Values(15, 21), modelName);
INSTANTIATE_TEST_SUITE_P(Models, Vn17Tab, ::testing::Values(21), modelName);

} // namespace
