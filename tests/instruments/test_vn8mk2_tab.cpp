// The VN-8 Mk2 device tab against a simulated VN-8 Mk2: its class and model names,
// the command column, the pages, the summary, the live layers and what the pushed
// data does, the commands, the live screen's keys and the user libraries.
#include "tests/instruments/handheld_tab_fixture.h"
#include "tests/instruments/vn8mk2_fixture.h"

#include "analysis/nuclib.h"
#include "app/device_panel.h"
#include "app/upg_firmware_wizard.h"
#include "deviceui/params_dialog.h"
#include "deviceui/summary_refresh.h"
#include "instruments/common/live/keypad.h"
#include "instruments/common/live/layers.h"
#include "instruments/vn8mk2/vn8mk2_data.h"
#include "instruments/vn8mk2/vn8mk2_live_screen.h"
#include "instruments/vn8mk2/vn8mk2_user_nuclib_widget.h"
#include "tests/app/modal_driver.h"
#include "tests/sim/sim_nuclib.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

using handheldtest::Cell;
using handheldtest::Stream;
using instrumenttest::Rows;
using orvsim::Bytes;
using orvsim::Hz8Spectrum;
using orvsim::Instrument;
using orvsim::Vn8Setup;
using testsupport::BoxSeen;
using testsupport::ModalDriver;

namespace {

// Adds nothing to its base; it only gives these tests a suite name. The helpers they use come from
// the shared fixture: a test configures the simulated instrument, opens the tab on it, acts, then
// compares widgets or recorded requests.
class Vn8Tab : public vn8tabtest::Vn8Test {};

// One opening of the tab: the model code the instrument reports, whether request 8201 is refused,
// and the device name expected afterwards, empty when no name can be derived.
struct ModelCase {
    uint32_t code;
    bool refuse;
    const char *model;
};

// Codes 1 to 5 have names; 0 and 6 test both edges of that range. The last case pairs the valid
// code 3 with a refused read, so its empty name can only come from the failure.
TEST_F(Vn8Tab, TabClassAndModelNameFollowTheModelCode)
{
    const ModelCase cases[] = {{1, false, "VN-5 Mk2"}, {2, false, "VN-6 Mk2"}, {3, false, "VN-8 Mk2"},
                               {4, false, "HZ-5 Mk2"}, {5, false, "HZ-6 Mk2"}, {0, false, ""},
                               {6, false, ""},         {3, true, ""}};
    for (const ModelCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.refuse ? " refused" : ""));
        Vn8Setup s;
        s.model = c.code;
        s.options = orvsim::kVn8Gm;
        // The fault list belongs to the fixture and outlives an iteration, so each case starts it
        // afresh. It is filled before openWith because the read under test happens while the tab
        // opens.
        faultsBefore.clear();
        if (c.refuse) faultsBefore.push_back({orvsim::FaultKind::Refuse, -1, 8201});
        ASSERT_TRUE(openWith(s));
        EXPECT_STREQ(tab->metaObject()->className(), "VN8MK2DeviceUI");
        EXPECT_EQ(tab->devClass(), QString::fromLatin1(c.model));
        // The blank stays before the option letters, with or without a name.
        EXPECT_EQ(summaryValue("Model"), c.refuse ? QString() : QString::fromLatin1(c.model) + " G");
        // Each case needs a new tab: one that already had a name would keep it on an unknown code,
        // and the empty names expected here would not appear.
        closeTab();
    }
}

// The counterpart of the test above: there a fresh tab has no name to fall back on, here an open
// one does. Both ways of learning nothing are tried, an unlisted code and a refused read.
TEST_F(Vn8Tab, AnUnknownCodeKeepsTheNameTheTabHad)
{
    ASSERT_TRUE(openWith(Vn8Setup()));
    ASSERT_EQ(tab->devClass(), "VN-8 Mk2");
    // Replaces the setup under the open tab, so the tab still holds the name from code 3 when it
    // asks again and gets 9.
    edit([](Instrument &in) {
        Vn8Setup s;
        s.model = 9;
        orvsim::installVn8(in, s);
    });
    // The method is invoked by name through the meta-object system, which returns false if no such
    // invokable method exists. The assertion therefore also catches a rename.
    ASSERT_TRUE(QMetaObject::invokeMethod(tab, "devName"));
    EXPECT_EQ(tab->devClass(), "VN-8 Mk2");
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8201});
    ASSERT_TRUE(QMetaObject::invokeMethod(tab, "devName"));
    EXPECT_EQ(tab->devClass(), "VN-8 Mk2");
}

// Compares the whole grid, so a missing, extra or shifted button fails, not just a wrong label.
TEST_F(Vn8Tab, CommandColumnOffersTheLibraryOnlyWithTheIdentifyOption)
{
    const std::vector<Cell> head = {{0, 0, 2, "Parameters"},
                                    {1, 0, 2, "Restart"},
                                    {2, 0, 2, "Upgrade firmware"},
                                    {3, 0, 2, "line"},
                                    {4, 0, 2, "Search peaks"}};
    // The library button takes row 5 and pushes "Delete database" to row 6. Without the identify
    // option the delete button moves up to row 5, leaving no gap, even when other options are set.
    const struct {
        uint32_t options;
        std::vector<Cell> tail;
    } cases[] = {
        {orvsim::kVn8Identify, {{5, 0, 2, "User nuclide library"}, {6, 0, 2, "Delete database"}}},
        {orvsim::kVn8Assay | orvsim::kVn8Gm, {{5, 0, 2, "Delete database"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        Vn8Setup s;
        s.options = c.options;
        ASSERT_TRUE(openWith(s));
        // Copied for each case because the tail is appended to it; head has to stay unchanged for
        // the next one.
        std::vector<Cell> want = head;
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(handheldtest::commandGrid(tab->form()->commands_box), want);
        // No control opens the method calibration.
        for (QPushButton *b : tab->findChildren<QPushButton *>()) {
            if (b->text() == "Method calibration") {
                EXPECT_FALSE(b->isVisibleTo(tab));
            }
        }
        closeTab();
    }
}

TEST_F(Vn8Tab, PageHoldsTheSpectrumPanelAndBothPagesInTheirPlaces)
{
    ASSERT_TRUE(open());
    Ui_DevicePanel *f = tab->form();
    ASSERT_EQ(f->tab_widget->count(), 3);
    EXPECT_EQ(f->tab_widget->tabText(0), "Commands");
    EXPECT_EQ(f->tab_widget->tabText(1), "Stored data");
    EXPECT_EQ(f->tab_widget->tabText(2), "Live screen");
    EXPECT_EQ(f->tab_widget->widget(1), tab->storedData());
    EXPECT_EQ(f->tab_widget->widget(2), tab->liveScreen());
    EXPECT_EQ(f->summary_tab_widget->count(), 1);
    EXPECT_EQ(f->splitter->indexOf(tab->spectrumPanel()), 1);
    EXPECT_FALSE(f->meas_progress->isVisibleTo(tab));
    EXPECT_EQ(f->meas_progress->format(), "%p%");
    EXPECT_EQ(tab->spectrumPanel()->currentLayerId(), 0);
    // Ids start at 0, so a found layer is tested with "at least 0" rather than "not zero".
    for (const char *layer : {"Accumulated 1024 channel spectrum", "Accumulated 256 channel spectrum",
                              "Single 1024 channel spectrum", "Single 256 channel spectrum", "Counts"})
        EXPECT_GE(tab->spectrumPanel()->layerId(layer), 0) << layer;
    // The live tests choose the counts layer by this number, so a changed layer order breaks them
    // as well.
    EXPECT_EQ(tab->spectrumPanel()->layerId("Counts"), 4);
    EXPECT_EQ(tab->graph()->yCaption(4), "value");
    EXPECT_EQ(tab->graph()->yCaption(7), "value");
    EXPECT_EQ(tab->graph()->xCaption(4), "time");

    // The stored-data page follows the instrument's features when it is entered.
    f->tab_widget->setCurrentIndex(1);
    // The inner pages are looked up by object name, so renaming that widget fails the null check
    // below rather than the page texts.
    auto *pages = tab->storedData()->findChild<QTabWidget *>("tab_data");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->tabText(0), "Identify");
    EXPECT_EQ(pages->tabText(1), "Assay");
}

// ---- Summary ---------------------------------------------------------------------------

Rows summaryOf(const QString &model, const QString &detector, bool ident, bool assay)
{
    // Expected rows in display order, with the values of the default simulated setup. A test that
    // changes one of those values cannot compare against this list unaltered.
    Rows rows = {{"Model", model},
                 {"Detector", detector},
                 {"Serial no.", "5678"},
                 {"FW version", "1.02"},
                 {"Time", QDateTime(QDate(2024, 5, 17), QTime(13, 45, 30)).toString(Qt::TextDate)},
                 {"Stabilized", "Yes"},
                 {"High voltage", "742.5 V"},
                 {"Gain", "1.25"}};
    // The two optional rows stand between "Gain" and "Survey rec.". Their place matters because
    // the tests compare complete row lists, order included.
    if (ident) rows.push_back({"Identify rec.", "12/500"});
    if (assay) rows.push_back({"Assay rec.", "7/500"});
    const Rows tail = {
        {"Survey rec.", "340/10000"}, {"Stab rec.", "5/200"}, {"Log rec.", "120/2000"}, {"Alarm rec.", "3/500"}};
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

// The model row ends in a blank followed by G for the GM option and N for the neutron option, so
// model 1 with neither gives "VN-5 Mk2 " with the blank kept. With both NaI and BGO set, NaI is
// the visible detector and BGO goes to the hidden text.
TEST_F(Vn8Tab, SummaryRowsFollowTheOptionWord)
{
    using namespace orvsim;
    const struct {
        uint32_t model, options;
        Rows rows;
        const char *hidden; // the second detector, in the column the list does not show
    } cases[] = {
        {3, kVn8NaI | kVn8Gm | kVn8Neutrons | kVn8Identify | kVn8Assay,
         summaryOf("VN-8 Mk2 GN", "NaI (2x2)", true, true), ""},
        {1, kVn8Bgo | kVn8Identify, summaryOf("VN-5 Mk2 ", "BGO (2x2)", true, false), ""},
        {5, kVn8NaI | kVn8Bgo | kVn8Assay | kVn8Neutrons, summaryOf("HZ-6 Mk2 N", "NaI (2x2)", false, true),
         "BGO (2x2)"},
        {4, 0, summaryOf("HZ-5 Mk2 ", "", false, false), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows.front().second.toStdString());
        Vn8Setup s;
        s.model = c.model;
        s.options = c.options;
        ASSERT_TRUE(openWith(s));
        EXPECT_EQ(summary(), c.rows);
        // Row 1 is the detector. An item can hold text for column 2 while the list has only two
        // columns, which is how the second detector is stored without being displayed.
        QTreeWidgetItem *detector = tab->form()->device_summary->topLevelItem(1);
        ASSERT_NE(detector, nullptr);
        EXPECT_EQ(detector->text(2), c.hidden);
        EXPECT_EQ(tab->form()->device_summary->columnCount(), 2);
        closeTab();
    }
}

// Numbers carry at most six significant digits and no trailing zeros: 0.1234567 becomes 0.123457,
// and 400.0 becomes "400 V" instead of "400.0 V".
TEST_F(Vn8Tab, SummaryNumbersInTheGeneralFormatAndTheSerialsMiddle)
{
    Vn8Setup s;
    s.gain = 0.1234567f;
    s.hv = 400.0f;
    s.ident = {12, 500};
    ASSERT_TRUE(openWith(s));
    EXPECT_EQ(summaryValue("Gain"), "0.123457");
    EXPECT_EQ(summaryValue("High voltage"), "400 V");
    EXPECT_EQ(summaryValue("Serial no."), "5678");
    EXPECT_EQ(summaryValue("Identify rec."), "12/500");
}

// Each case refuses one of the six reads and refreshes. A failure must neither stop the later
// reads nor alter rows filled by the others.
TEST_F(Vn8Tab, RefreshReadsInOrderAndAFailedReadShowsNoValueAndIsNamed)
{
    ASSERT_TRUE(openWith(Vn8Setup()));
    const Rows all = summaryOf("VN-8 Mk2 G", "NaI (2x2)", true, true);
    // The rows of the failed read show no value (the model only what the
    // identification says), so nothing of the mark is left; the others read again;
    // without the parameters no list row goes or comes.
    const auto unread = [&](const QStringList &labels) {
        Rows rows;
        for (auto r : all) {
            if (labels.contains(r.first)) r.second = r.first == "Model" ? tab->devClass() : QString();
            rows.push_back(r);
        }
        return rows;
    };
    const struct {
        int code;
        QStringList labels;
    } cases[] = {
        {8201, {"Model", "Detector", "High voltage", "Gain"}},
        {8007, {"Serial no."}},
        {8001, {"FW version"}},
        {8002, {"Time"}},
        {8319, {"Identify rec.", "Assay rec.", "Survey rec.", "Stab rec.", "Log rec.", "Alarm rec."}},
        {8203, {"Stabilized"}},
    };
    // The same sequence is expected in each case, including the one where the very first read,
    // 8201, is refused.
    const std::vector<int> order = {8201, 8007, 8001, 8002, 8319, 8203};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Overwrites the displayed values first. Otherwise a row that was never refreshed would
        // look the same as one read again, since the instrument's data does not change.
        markSummary("shown");
        sim->addFault({orvsim::FaultKind::Refuse, 1, c.code});
        const size_t from = mark();
        const QString line = SummaryRefresh::rowsNotReadText(c.labels);
        // The console keeps its text across cases, so the line is counted before and after;
        // exactly one more must appear.
        const int told = consoleText().count(line);
        click(tab->form()->refresh_button);
        EXPECT_EQ(codesSince(from), order);
        EXPECT_EQ(summary(), unread(c.labels));
        EXPECT_EQ(consoleText().count(line), told + 1) << line.toStdString();
    }
    // With no fault left, a plain refresh must refill the rows the last case blanked.
    click(tab->form()->refresh_button);
    EXPECT_EQ(summary(), all);
}

// ---- Live data -------------------------------------------------------------------------

class Vn8Live : public handheldtest::LiveProbe<vn8tabtest::Vn8Test> {};

// Checks the exact stream of commands and arguments, so a superfluous stop fails just as a missing
// one does.
TEST_F(Vn8Live, LayerButtonsLayerAndPageChangesDriveTheInstrument)
{
    ASSERT_TRUE(open());
    size_t from = mark();
    click(layerButton("Start Accumulate"));
    EXPECT_EQ(tab->form()->meas_progress->maximum(), 300);
    click(layerButton("Stop Accumulate"));
    // The accumulation is started with 300, the same number the progress bar takes as its maximum,
    // and stopped by a command of its own rather than by 8016.
    EXPECT_EQ(streamSince(from), (Stream{{8307, 300}, {8308, 0}}));

    from = mark();
    // Going from layer 0 to 3 passes 1, 2 and 3, hence the three leading 8016 stops. Start then
    // sends 4, Stop sends 0, the move to layer 4 sends another 0, and Start there sends 2.
    chooseLayer(3);
    click(layerButton("Start"));
    click(layerButton("Stop"));
    chooseLayer(4);
    click(layerButton("Start"));
    // Each layer passed on the way stops the streams.
    EXPECT_EQ(streamSince(from), (Stream{{8016, 0}, {8016, 0}, {8016, 0}, {8016, 4}, {8016, 0}, {8016, 0}, {8016, 2}}));

    // Any page change of the device tab stops the streams, the stored data's too.
    from = mark();
    // The counts stream is still running here. The first page change stops it; the second sends
    // its stop although nothing runs any more.
    tab->form()->tab_widget->setCurrentIndex(2);
    tab->form()->tab_widget->setCurrentIndex(0);
    EXPECT_EQ(streamSince(from), (Stream{{8016, 0}, {8016, 0}}));
    edit([](Instrument &in) { EXPECT_EQ(orvsim::hz8Run(in).filter, 0u); });
}

// Lets the simulator drive the run, so that progress, the final stop and both spectrum slots are
// checked together.
TEST_F(Vn8Live, AnAccumulationRunsToItsLastSampleWithItsProgressAndIsStopped)
{
    ASSERT_TRUE(open());
    click(layerButton("Start Accumulate"));
    // Shortens the run after it has started, so the end comes at the third sample. The progress
    // maximum must then follow the pushed total, 3, and not the 300 that was requested.
    edit([](Instrument &in) { orvsim::hz8Run(in).samples = 3; });
    size_t from = mark();
    EXPECT_EQ(orvsim::stepHz8(*sim, 2), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->form()->meas_progress->value() == 2; }, 3000));
    EXPECT_EQ(tab->form()->meas_progress->maximum(), 3);
    // No stop may go out at 2 of 3.
    EXPECT_TRUE(streamSince(from).empty());
    orvsim::stepHz8(*sim, 1);
    // Two stops are awaited because the last sample arrives as both a 1024 and a 256 channel
    // spectrum, and each complete spectrum sends its own 8308.
    ASSERT_TRUE(waitRequests(from, 8308, 2));
    EXPECT_EQ(tab->form()->meas_progress->value(), 3);
    EXPECT_EQ(slot(0).channels, 1024);
    EXPECT_EQ(slot(1).channels, 256);
    EXPECT_EQ(slot(0).liveTime, 2940000);
}

// One pushed spectrum and everything it may touch: the slot it is drawn in, the stop it triggers
// and the progress bar.
struct RouteCase {
    const char *name;
    int kind;
    uint32_t channels;
    int32_t act, total;
    int slot;      // -1: not drawn
    int stopCode;  // 0: nothing sent
    bool progress; // meas_progress takes act of total
};

// Kind 1 goes to slots 2 and 3, the other kinds to 0 and 1, by channel count. A 512 channel
// spectrum has no slot, yet still moves the progress and, if complete, stops its measurement.
// Complete means act has reached a total above zero, so 0 of 0 stops nothing. A complete
// identification sends no stop either.
TEST_F(Vn8Live, PushedSpectraLandByChannelsAndCompleteOnesStopTheirMeasurement)
{
    const RouteCase cases[] = {
        {"single 1024", 1, 1024, 4, 9, 2, 0, false},
        {"single 256", 1, 256, 4, 9, 3, 0, false},
        {"single 512", 1, 512, 4, 9, -1, 0, false},
        {"accumulated 1024", 4, 1024, 5, 300, 0, 0, true},
        {"accumulated 256", 4, 256, 6, 300, 1, 0, true},
        {"accumulated 512", 4, 512, 7, 300, -1, 0, true},
        {"accumulated complete", 4, 1024, 300, 300, 0, 8308, true},
        {"accumulated 512 complete", 4, 512, 300, 300, -1, 8308, true},
        {"accumulated 0 of 0", 4, 1024, 0, 0, 0, 0, true},
        {"assay 256", 3, 256, 7, 10, 1, 0, true},
        {"assay complete", 3, 256, 10, 10, 1, 8310, true},
        {"assay 0 of 0", 3, 1024, 0, 0, 0, 0, true},
        {"identification complete", 6, 1024, 300, 300, 0, 0, true},
        {"identification 512", 6, 512, 8, 20, -1, 0, true},
    };
    ASSERT_TRUE(open());
    QProgressBar *progress = tab->form()->meas_progress;
    uint32_t fill = 1;
    for (const RouteCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fill value per case makes a freshly written slot distinguishable from one still
        // holding an earlier case's data.
        ++fill;
        // Marks the bar with values no case uses, so an untouched bar can be recognised. The
        // maximum goes first because QProgressBar ignores a value outside its range, and the
        // previous case may have left a smaller one.
        progress->setMaximum(1000);
        progress->setValue(999);
        Hz8Spectrum s;
        s.kind = c.kind;
        s.channels = c.channels;
        s.act = c.act;
        s.total = c.total;
        s.counts.assign(c.channels, fill);
        s.live = 3000000000ull; // beyond the int range: clamped, not wrapped
        s.clock = 12345;
        s.fwhm = 650;
        // Snapshot of the first channel of each slot, to show below that a spectrum changes no
        // slot but its own.
        int before[8];
        for (int i = 0; i < 8; ++i) before[i] = slot(i).data[0];
        const size_t from = mark();
        ASSERT_TRUE(pushAndSettle({{10002, orvsim::hz8SpectrumEvent(s)}}));
        for (int i = 0; i < 8; ++i) {
            if (i == c.slot) {
                EXPECT_EQ(slot(i).data[0], int(fill));
                EXPECT_EQ(slot(i).channels, int(c.channels));
                EXPECT_EQ(slot(i).liveTime, INT_MAX);
                EXPECT_EQ(slot(i).clockTime, 12345);
                // The record carries the width in hundredths: 650 arrives as 6.5.
                EXPECT_FLOAT_EQ(slot(i).fwhm, 6.5f);
            } else if (i != 7) {
                EXPECT_EQ(slot(i).data[0], before[i]) << "slot " << i;
            }
        }
        if (c.progress) {
            EXPECT_EQ(progress->maximum(), c.total);
            // For 0 of 0 the bar must rest at its minimum.
            EXPECT_EQ(progress->value(), c.total > 0 ? c.act : progress->minimum());
        } else {
            EXPECT_EQ(progress->maximum(), 1000);
            EXPECT_EQ(progress->value(), 999);
        }
        // Only the two stop codes are collected, and comparing the whole list proves that the
        // right one was sent exactly once.
        std::vector<int> stops;
        for (const auto &r : requestsSince(from))
            if (r.code == 8308 || r.code == 8310) stops.push_back(r.code);
        EXPECT_EQ(stops, c.stopCode ? std::vector<int>{c.stopCode} : std::vector<int>{});
    }
}

TEST_F(Vn8Live, TotalsGoInFrontOfTheirBoundedSeriesAndPulsesAreClamped)
{
    ASSERT_TRUE(open());
    chooseLayer(4);
    click(layerButton("Start"));
    EXPECT_EQ(orvsim::stepHz8(*sim, 3), 3);
    // The series already show 1024 samples before the first total, so three totals make 1027 and
    // the one pushed below makes 1028.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot(4).channels == 1027; }, 3000));
    EXPECT_TRUE(tab->graph()->isVisibleTo(tab));
    ASSERT_TRUE(pushAndSettle({{10005, orvsim::hz8TotalEvent(1500, 31, 6)}}));
    ASSERT_EQ(slot(4).channels, 1028);
    EXPECT_EQ(slot(4).data[0], 1500);
    EXPECT_EQ(slot(5).data[0], 31);
    EXPECT_EQ(slot(6).data[0], 6);
    // The newest sample is at index 0 and older ones move back, so the last index still holds a
    // zero from the initial fill.
    EXPECT_EQ(slot(4).data[1027], 0);
    EXPECT_EQ(slot(4).liveTime, 0);
    // The series hold at most what a slot shows, however long the tab lives.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tab->liveLayers()->series(i).capacity(), 16001);

    // A record claiming 5000 samples holds 2048.
    ASSERT_TRUE(pushAndSettle({{10006, orvsim::hz8PulseEvent(std::vector<int32_t>(2048, 9), 5000)}}, SpectrumMarker));
    EXPECT_EQ(slot(7).channels, 2048);
    EXPECT_EQ(slot(7).data[2047], 9);
    // A shorter record replaces the longer one completely, length included, and negative samples
    // keep their sign.
    ASSERT_TRUE(pushAndSettle({{10006, orvsim::hz8PulseEvent({5, -6, 7})}}, SpectrumMarker));
    EXPECT_EQ(slot(7).channels, 3);
    EXPECT_EQ(slot(7).data[1], -6);
}

// Kept outside the test because a Qt message handler is a plain function pointer and cannot
// capture local state.
QStringList g_debug;
void keepDebug(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg) g_debug << text;
}

TEST_F(Vn8Live, TheTwentyHertzTotalIsADebugLineOnly)
{
    ASSERT_TRUE(open());
    g_debug.clear();
    // The handler is process-wide, so it is put back before the first assertion that follows: a
    // failing ASSERT returns from the test at once and would leave it installed.
    const QtMessageHandler previous = qInstallMessageHandler(keepDebug);
    Bytes v(4, 0);
    orvsim::putU32(v, 0, 77);
    const bool settled = pushAndSettle({{10004, v}});
    qInstallMessageHandler(previous);
    ASSERT_TRUE(settled);
    EXPECT_TRUE(g_debug.contains("total 20Hz: 77")) << g_debug.join("|").toStdString();
}

// ---- Commands -----------------------------------------------------------------------------

class Vn8Commands : public handheldtest::CommandProbe<vn8tabtest::Vn8Test> {};

TEST_F(Vn8Commands, DeleteDatabaseAsksAndTellsOnlyWhatTheInstrumentDid)
{
    ASSERT_TRUE(open());
    expectDeleteDatabase();
}

// The instrument is changed under one open tab, so the right offer can only come from a new read
// at each click. The BGO choice follows the option bit and not the model: a VN-5 with the bit gets
// it, a VN-8 without it does not.
TEST_F(Vn8Commands, SearchPeaksOffersBgoForTheBgoOptionAndTheInstrumentsFwhm)
{
    using namespace orvsim;
    const struct {
        uint32_t model, options;
        bool refuse, bgo;
        double fwhm;
    } cases[] = {
        {3, kVn8NaI, false, false, 7.5}, // a VN-8 without the BGO detector
        {1, kVn8Bgo, false, true, 7.5},  // a VN-5 with it
        {3, kVn8Bgo | kVn8NaI, false, true, 7.5},
        {3, kVn8Bgo, true, false, 8.0}, // the read failed
    };
    ASSERT_TRUE(open());
    tab->spectrumPanel()->switchToLayer(3);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + std::to_string(c.options) + (c.refuse ? " refused" : ""));
        Vn8Setup s;
        s.model = c.model;
        s.options = c.options;
        edit([&](Instrument &in) { orvsim::installVn8(in, s); });
        if (c.refuse) sim->addFault({orvsim::FaultKind::Refuse, 1, 8201});
        QVariant bgo, fwhm;
        handheldtest::DialogCloser closer([&](QDialog *d) {
            auto *p = qobject_cast<ParamsDialog *>(d);
            ASSERT_NE(p, nullptr);
            // The default "absent" separates a parameter the dialog does not have from one that is
            // there with whatever value. The values are copied out here because the dialog is gone
            // once the click returns.
            bgo = p->value("BGO", QString(), QString("absent"));
            fwhm = p->value("FWHM Cs-137", QString(), -1.0);
        });
        const size_t from = mark();
        click(command("Search peaks"));
        EXPECT_EQ(codesSince(from), (std::vector<int>{8201}));
        EXPECT_EQ(closer.seen, QStringList{"ParamsDialog"});
        EXPECT_EQ(bgo.toString() != "absent", c.bgo);
        EXPECT_NEAR(fwhm.toDouble(), c.fwhm, 1e-4);
    }
}

TEST_F(Vn8Commands, TheWizardAndTheLibraryDialogOpenWithTheTabsProtocols)
{
    ASSERT_TRUE(open());
    // One closer serves both dialogs and picks its checks by type. The list of seen class names
    // afterwards proves that both opened, in this order.
    handheldtest::DialogCloser closer([&](QDialog *d) {
        if (auto *w = qobject_cast<UploadFirmwareWizard *>(d)) {
            EXPECT_EQ(w->parent(), tab);
            EXPECT_EQ(w->pageSize(), 64);
        }
        if (qobject_cast<VN8MK2UserNuclibWidget *>(d)) {
            EXPECT_EQ(d->parent(), nullptr);
            EXPECT_EQ(d->windowTitle(), "User defined nuclide library");
        }
    });
    click(command("Upgrade firmware"));
    click(command("User nuclide library"));
    EXPECT_EQ(closer.seen, (QStringList{"UploadFirmwareWizard", "VN8MK2UserNuclibWidget"}));
    // Pending deletions have to run first; a closed wizard still waiting for its own would be
    // found among the tab's children.
    paneltest::drain();
    EXPECT_TRUE(tab->findChildren<UploadFirmwareWizard *>().isEmpty());
    EXPECT_TRUE(restartedByButton());
}

// The parameters name library 6 as the one in use. Deleting it must write them back once with that
// reference cleared; deleting library 5 must write nothing.
TEST_F(Vn8Commands, DeletingTheLibraryInUseClearsOnlyItsWordOfTheParameters)
{
    Vn8Setup s;
    s.library = 6;
    s.pattern = 41;
    ASSERT_TRUE(openWith(s));
    // Both libraries get the fixed-size start of the built-in one as content; the test tells them
    // apart by name and id only.
    std::vector<char> fixed(NUCLIB_FIXED_SIZE);
    std::memcpy(fixed.data(), &def_nuclide_lib_u, fixed.size());
    edit([&](Instrument &in) {
        auto &h = orvsim::handheldState(in);
        orvsim::addUserLibrary(h, "One", Bytes(fixed.begin(), fixed.end()), 5);
        orvsim::addUserLibrary(h, "Two", Bytes(fixed.begin(), fixed.end()), 6);
    });
    VN8MK2UserNuclibWidget dialog(nullptr, tab->p22Protocol(), Permissions());
    ASSERT_TRUE(QMetaObject::invokeMethod(&dialog, "fillTable"));
    auto *list = dialog.findChild<QListWidget *>("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "Two");
    const size_t from = mark();
    list->setCurrentRow(1);
    click(dialog.findChild<QPushButton *>("btn_delete"));
    const auto writes = requestsSince(from, 8202);
    ASSERT_EQ(writes.size(), 1u);
    // Rebuilds the whole parameter block from the setup and zeroes just the 32-bit word at offset
    // 26. The byte-for-byte comparison thus also shows that other settings, such as the pattern
    // 41, are written back unchanged.
    Bytes expected = orvsim::vn8Params(s);
    orvsim::putU32(expected, 26, 0);
    EXPECT_EQ(writes[0].payload, expected);
    // The list has to have shrunk before the next step, which selects row 0 and relies on "One"
    // being the only entry left.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 1; }, 3000));
    // Another library's deletion leaves the parameters alone.
    const size_t second = mark();
    list->setCurrentRow(0);
    click(dialog.findChild<QPushButton *>("btn_delete"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 0; }, 3000));
    EXPECT_TRUE(requestsSince(second, 8202).empty());
}

// ---- Live screen ------------------------------------------------------------------------

class Vn8Screen : public handheldtest::ScreenProbe<vn8tabtest::Vn8Test> {};

// The screen mirror's controls exist but are disabled and hidden, and its timer is idle, while the
// five keys work.
TEST_F(Vn8Screen, TheMirrorStaysOffAndEachKeyGoesToTheInstrumentWithItsCode)
{
    ASSERT_TRUE(open());
    tab->form()->tab_widget->setCurrentIndex(2);
    const Form f = form();
    ASSERT_NE(f.comboBox, nullptr);
    EXPECT_FALSE(f.button_refresh->isEnabled());
    EXPECT_FALSE(f.comboBox->isEnabled());
    EXPECT_FALSE(f.label->isEnabled());
    // Only the keys, which act, are shown.
    EXPECT_FALSE(f.button_refresh->isVisibleTo(tab->liveScreen()));
    EXPECT_FALSE(f.comboBox->isVisibleTo(tab->liveScreen()));
    EXPECT_FALSE(f.label->isVisibleTo(tab->liveScreen()));
    EXPECT_TRUE(f.button_enter->isVisibleTo(tab->liveScreen()));
    ASSERT_EQ(f.comboBox->count(), 2);
    EXPECT_EQ(f.comboBox->currentText(), "No automatic refresh");
    EXPECT_EQ(f.comboBox->itemText(1), "Refresh every 1000ms");
    EXPECT_FALSE(tab->liveScreen()->refreshTimer()->isActive());

    // The cross: Up above Enter, Down below it, Left and Right beside it.
    auto *cross = tab->liveScreen()->findChild<QGridLayout *>("gridLayout");
    ASSERT_NE(cross, nullptr);
    const auto cell = [&](QPushButton *b) {
        // The -1 start values survive if the button is not in this layout, since getItemPosition
        // leaves its outputs alone for an invalid index. Such a button fails as (-1, -1).
        int row = -1, column = -1, rows = 0, columns = 0;
        cross->getItemPosition(cross->indexOf(b), &row, &column, &rows, &columns);
        return std::make_pair(row, column);
    };
    EXPECT_EQ(cell(f.button_up), std::make_pair(0, 1));
    EXPECT_EQ(cell(f.button_left), std::make_pair(1, 0));
    EXPECT_EQ(cell(f.button_enter), std::make_pair(1, 1));
    EXPECT_EQ(cell(f.button_right), std::make_pair(1, 2));
    EXPECT_EQ(cell(f.button_down), std::make_pair(2, 1));
    for (QPushButton *b : keys()) {
        EXPECT_TRUE(b->isEnabled());
        EXPECT_GE(b->minimumWidth(), 100);
    }

    const size_t from = mark();
    for (QPushButton *b : keys()) click(b);
    // One word per click, in the order keys() returns the buttons; changing that order means
    // changing this list.
    EXPECT_EQ(wordsSince(from, 8041), (std::vector<uint32_t>{103, 108, 105, 106, 28}));
    // A click alone lights no button.
    EXPECT_TRUE(lit().isEmpty());
    // Nothing ever asks for the screen.
    EXPECT_TRUE(requestsSince(from, 8410).empty());
    EXPECT_TRUE(requestsSince(from, 8411).empty());
}

TEST_F(Vn8Screen, KeysPressedOnTheInstrumentLightTheirButtonFor200Ms)
{
    ASSERT_TRUE(open());
    expectKeyEchoes();
}

} // namespace
