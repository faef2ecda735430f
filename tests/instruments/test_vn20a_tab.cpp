// The VN-20A tab against a simulated VN-20A: what the factory builds, the summary,
// where the live spectra and totals go, what the layer buttons start and stop and
// when the accumulation is stopped, the
// method dialog's replacement, the wizard and the restart.
#include "tests/app/modal_driver.h"
#include "tests/instruments/handheld_tab_fixture.h"
#include "tests/instruments/vn20a_fixture.h"

#include "app/upg_firmware_wizard.h"
#include "device/spectrum.h"
#include "deviceui/summary_refresh.h"
#include "instruments/vn20a/vn20a_data.h"
#include "instruments/vn20a/vn20a_method_calib_widget.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using orvsim::Bytes;
using testsupport::ModalDriver;

// Graph slots are used by layer: 0 accumulated, 1 single, 2 counts. Simulated events arrive
// asynchronously, so a test first waits for something visible that comes after the events of
// interest, and only then asserts.
class Vn20aTab : public vn20atest::Vn20aTest {
protected:
    const TGraphSpectrum &slot(int i) const { return tab->graph()->spect[i]; }
    // Names what stands in a row of the commands box: a button's text, another widget's class
    // name, or <empty> where the layout has no widget there.
    QString textAt(int row) const
    {
        auto *grid = qobject_cast<QGridLayout *>(tab->form()->commands_box->layout());
        QLayoutItem *item = grid ? grid->itemAtPosition(row, 0) : nullptr;
        if (!item || !item->widget()) return QStringLiteral("<empty>");
        if (auto *b = qobject_cast<QPushButton *>(item->widget())) return b->text();
        return QString::fromLatin1(item->widget()->metaObject()->className());
    }
    // Pushes the events, then a single spectrum whose counts are all `marker`, and
    // waits until it was drawn: every event before it was handled by then.
    bool pushAndSettle(const std::vector<std::pair<uint16_t, Bytes>> &events)
    {
        // The value is static and raised on each call, so it differs from what an earlier call
        // drew and the wait cannot be met by an old spectrum. The first call sends 5001.
        static uint32_t marker = 5000;
        ++marker;
        for (const auto &e : events) sim->pushEvent(e.first, e.second);
        // The closing spectrum has 1024 channels because a shorter single spectrum would not be
        // drawn and the wait would run out. It relies on events being handled in the order they
        // were pushed.
        sim->pushEvent(10002, orvsim::vn20aSpectrumEvent(1, 1024, 0, 0, std::vector<uint32_t>(1024, marker)));
        return QTest::qWaitFor([&] { return slot(1).channels == 1024 && slot(1).data[0] == int(marker); }, 3000);
    }
    // Builds an event of kind 4, sample act of total, with each channel set to value. The default
    // 7 lets a test tell a drawn accumulation from one sent with another value.
    static std::pair<uint16_t, Bytes> accumulated(uint32_t channels, int32_t act, int32_t total, uint32_t value = 7)
    {
        return {10002, orvsim::vn20aSpectrumEvent(4, channels, act, total, std::vector<uint32_t>(channels, value))};
    }
};

TEST_F(Vn20aTab, FactoryBuildsTheTabWithItsCommandsSummaryLayersAndStoredData)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(tab->devClass(), "VN-20A");
    EXPECT_EQ(textAt(0), "<empty>");
    EXPECT_EQ(textAt(1), "Parameters");
    EXPECT_EQ(textAt(2), "Restart");
    EXPECT_EQ(textAt(3), "<empty>");
    EXPECT_EQ(textAt(4), "Upgrade firmware");
    EXPECT_EQ(textAt(5), "Method calibration");
    EXPECT_EQ(textAt(6), "QFrame");

    QTabWidget *pages = tab->form()->tab_widget;
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(1), "Stored data");
    EXPECT_NE(qobject_cast<VN20AData *>(pages->widget(1)), nullptr);
    EXPECT_EQ(tab->form()->summary_tab_widget->count(), 1);

    const instrumenttest::Rows rows = summary();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::pair<QString, QString>("Model", "VN-20A")));
    EXPECT_EQ(rows[1], (std::pair<QString, QString>("Serial no.", "2345")));
    EXPECT_EQ(rows[2], (std::pair<QString, QString>("FW version", "1.07")));
    EXPECT_EQ(rows[3].first, "Time");
    EXPECT_FALSE(rows[3].second.isEmpty());
    EXPECT_EQ(rows[4], (std::pair<QString, QString>("Stabilized", "Yes")));

    auto *layers = tab->spectrumPanel()->findChild<QComboBox *>();
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->count(), 3);
    EXPECT_EQ(layers->itemText(0), "Accumulated spectrum");
    EXPECT_EQ(layers->itemText(1), "Single spectrum");
    EXPECT_EQ(layers->itemText(2), "Counts");
    EXPECT_EQ(tab->spectrumPanel()->currentLayerId(), 0);
}

TEST_F(Vn20aTab, SummaryFollowsTheStatusAndAFailedReadShowsNoValue)
{
    ASSERT_TRUE(open());
    handheld([](orvsim::HandheldState &h) { h.records[8203] = orvsim::vn20aStatus(false); });
    click(tab->form()->refresh_button);
    EXPECT_EQ(summaryValue("Stabilized"), "No");
    const QString version = summaryValue("FW version");
    EXPECT_FALSE(version.isEmpty());

    // A refusal and one read unanswered (asked again, and lost again) on a line
    // that answers the exchanges: failed reads, whose rows show no value and are
    // named once, not a silent line.
    handheld([](orvsim::HandheldState &h) { h.records[8203] = orvsim::vn20aStatus(true); });
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8203});
    // Two silences are needed: the first request is asked again when unanswered, and a single lost
    // reply would be made good by the repeat.
    sim->addFault({orvsim::FaultKind::Silence, 2, 8001});
    click(tab->form()->refresh_button);
    EXPECT_EQ(summaryValue("Stabilized"), "");
    EXPECT_EQ(summaryValue("FW version"), "");
    EXPECT_EQ(summaryValue("Serial no."), "2345");
    const QStringList lines = log->lines("DEVICES");
    EXPECT_EQ(lines.count("These summary rows were not refreshed (their reads failed): FW version, Stabilized."), 1);
    EXPECT_FALSE(lines.contains(SummaryRefresh::notRefreshedText()));
    // Both faults have run out by now, so the same button brings the values back without reopening
    // the tab.
    click(tab->form()->refresh_button);
    EXPECT_EQ(summaryValue("Stabilized"), "Yes");
}

TEST_F(Vn20aTab, AnAccumulationIsStoppedOnceWhenItCompletes)
{
    ASSERT_TRUE(open());
    const size_t from = mark();
    // Sample 1 of 3 is drawn and sets the progress bar but must not stop anything: act is still
    // below total.
    ASSERT_TRUE(pushAndSettle({accumulated(1024, 1, 3, 11)}));
    EXPECT_EQ(slot(0).channels, 1024);
    EXPECT_EQ(slot(0).data[0], 11);
    EXPECT_EQ(tab->form()->meas_progress->maximum(), 3);
    EXPECT_EQ(tab->form()->meas_progress->value(), 1);
    EXPECT_TRUE(requestsSince(from, 8308).empty());

    // The instrument repeats its last sample until it is stopped: one stop.
    ASSERT_TRUE(pushAndSettle({accumulated(1024, 3, 3), accumulated(1024, 3, 3), accumulated(1024, 3, 3)}));
    EXPECT_TRUE(waitRequests(from, 8308, 1));
    // Act equals total here as well, but 0 of 0 is no finished accumulation; the count must stay
    // at the one stop sent before.
    ASSERT_TRUE(pushAndSettle({accumulated(1024, 0, 0)}));
    EXPECT_EQ(requestsSince(from, 8308).size(), 1u);

    // A 256-channel accumulation is not drawn, moves the progress and is stopped too.
    ASSERT_TRUE(pushAndSettle({accumulated(256, 2, 5, 99)}));
    EXPECT_EQ(slot(0).channels, 1024);
    EXPECT_EQ(slot(0).data[0], 7);
    EXPECT_EQ(tab->form()->meas_progress->maximum(), 5);
    EXPECT_EQ(tab->form()->meas_progress->value(), 2);
    ASSERT_TRUE(pushAndSettle({accumulated(256, 5, 5, 99), accumulated(256, 5, 5, 99)}));
    // The second stop shows that the once-only rule holds per accumulation: the samples after the
    // first stop that were not complete make a new stop possible.
    EXPECT_TRUE(waitRequests(from, 8308, 2));
    // With no events of its own this only waits for one more drawn spectrum, giving a surplus stop
    // time to show before the requests are counted.
    ASSERT_TRUE(pushAndSettle({}));
    EXPECT_EQ(requestsSince(from, 8308).size(), 2u);
}

TEST_F(Vn20aTab, OnlyThousandChannelSingleSpectraAreDrawn)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(pushAndSettle({}));
    const int before = slot(1).data[0];
    sim->pushEvent(10002, orvsim::vn20aSpectrumEvent(1, 256, 0, 0, std::vector<uint32_t>(256, 3)));
    // The total serves as a fence: once 77 is in the history, the 256-channel spectrum pushed
    // before it has been handled, and slot 1 can be checked for not having changed.
    sim->pushEvent(10005, orvsim::vn20aTotalEvent(77));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->history().newest() == 77; }, 3000));
    EXPECT_EQ(slot(1).channels, 1024);
    EXPECT_EQ(slot(1).data[0], before);
}

// The layer buttons start and stop the accumulation, and each its own layer's stream
// of single spectra (4) or counts (2) in the filter word; a change of layer or page
// sends nothing, so the instrument goes on streaming both.
class Vn20aLive : public handheldtest::LiveProbe<vn20atest::Vn20aTest> {};

TEST_F(Vn20aLive, LayerButtonsDriveTheirOwnStreamAndLayerOrPageChangesSendNothing)
{
    using handheldtest::Stream;
    ASSERT_TRUE(open());
    size_t from = mark();
    click(layerButton("Start Accumulate"));
    click(layerButton("Stop Accumulate"));
    EXPECT_EQ(streamSince(from), (Stream{{8307, 300}, {8308, 0}}));

    from = mark();
    chooseLayer(1);
    click(layerButton("Stop"));
    click(layerButton("Start"));
    chooseLayer(2);
    click(layerButton("Stop"));
    click(layerButton("Start"));
    // The word starts as 6, both streams on. Stop on layer 1 clears 4 and leaves 2, Start restores
    // 6; on layer 2 Stop clears 2 and leaves 4, and Start restores 6. Each button must keep the
    // other layer's bit.
    EXPECT_EQ(streamSince(from), (Stream{{8016, 2}, {8016, 6}, {8016, 4}, {8016, 6}}));

    from = mark();
    tab->form()->tab_widget->setCurrentIndex(1);
    tab->form()->tab_widget->setCurrentIndex(0);
    chooseLayer(0);
    chooseLayer(1);
    EXPECT_EQ(streamSince(from), Stream());

    // An accumulation the tab started is stopped once when it completes.
    chooseLayer(0);
    from = mark();
    click(layerButton("Start Accumulate"));
    // Sample 300 of 300 completes the run that Start asked for, so the stop comes from the tab
    // with no click.
    sim->pushEvent(10002, orvsim::vn20aSpectrumEvent(4, 1024, 300, 300, std::vector<uint32_t>(1024, 9)));
    EXPECT_TRUE(waitRequests(from, 8308, 1));
    EXPECT_EQ(streamSince(from), (Stream{{8307, 300}, {8308, 0}}));
}

TEST_F(Vn20aLive, EveryLayerKeepsStreamingAfterALayerOrPageChangeOnAnInstrumentThatObeysItsFilter)
{
    ASSERT_TRUE(open());
    int singles = 0;
    // Counts at the protocol, ahead of any layer or page choice, so it measures what the
    // instrument sends and not what is drawn. The tab as context object ends the connection with
    // the tab.
    QObject::connect(tab->p14Protocol().get(), &P14Protocol::spectrumData, tab, [&](std::shared_ptr<Spectrum> s) {
        // The instrument's own second, not the fixture's marker.
        if (s && s->channels() == 1024 && s->liveTime() > 0) ++singles;
    });
    // One second of the instrument: what reached the tab, as (single spectra, totals).
    const auto second = [&] {
        const int singlesBefore = singles;
        // Growth of the history stands for a total received; this works while it is far from its
        // limit of 16001, where the size stops growing.
        const size_t totalsBefore = tab->history().size();
        orvsim::stepVn20a(*sim);
        // Then a marker spectrum of no live time: once it is drawn, the second's events were handled.
        static uint32_t marker = 9000;
        ++marker;
        // The marker is pushed directly, so it arrives even after Stop has taken single spectra
        // out of the filter; without that the last checks could not settle.
        sim->pushEvent(10002, orvsim::vn20aSpectrumEvent(1, 1024, 0, 0, std::vector<uint32_t>(1024, marker), 0, 0));
        EXPECT_TRUE(QTest::qWaitFor([&] { return slot(1).data[0] == int(marker); }, 3000));
        return std::make_pair(singles > singlesBefore, tab->history().size() > totalsBefore);
    };
    EXPECT_EQ(second(), std::make_pair(true, true)) << "the instrument streams from the start";
    chooseLayer(1);
    chooseLayer(2);
    EXPECT_EQ(second(), std::make_pair(true, true)) << "after a layer change";
    tab->form()->tab_widget->setCurrentIndex(1);
    EXPECT_EQ(second(), std::make_pair(true, true)) << "on the stored-data page";
    tab->form()->tab_widget->setCurrentIndex(0);
    EXPECT_EQ(second(), std::make_pair(true, true)) << "back on the commands page";

    // Stop on the single-spectrum layer stops only the single spectra.
    chooseLayer(1);
    click(layerButton("Stop"));
    chooseLayer(2);
    EXPECT_EQ(second(), std::make_pair(false, true));
    click(layerButton("Stop"));
    EXPECT_EQ(second(), std::make_pair(false, false));
    click(layerButton("Start"));
    chooseLayer(0);
    EXPECT_EQ(second(), std::make_pair(false, true));
}

TEST_F(Vn20aTab, TheCountsHistoryPutsTheNewestFirstAndKeeps16001)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(slot(2).channels, 1024) << "the layer's channels before any total";
    for (int32_t v : {10, 20, 30}) sim->pushEvent(10005, orvsim::vn20aTotalEvent(v));
    // The history begins with 1024 zeros, so three totals make 1027 entries, and entry 3 is the
    // first of those zeros.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->history().size() == 1027; }, 3000));
    EXPECT_EQ(slot(2).channels, 1027);
    EXPECT_EQ(slot(2).data[0], 30);
    EXPECT_EQ(slot(2).data[1], 20);
    EXPECT_EQ(slot(2).data[2], 10);
    EXPECT_EQ(slot(2).data[3], 0);

    // 20000 more: the oldest drop, the graph shows 16001.
    P14Protocol *p = tab->p14Protocol().get();
    for (int32_t v = 1; v <= 20000; ++v) {
        auto t = std::make_shared<P14_total_data>();
        std::memset(t.get(), 0, sizeof *t);
        t->counter1 = v;
        // Emitting from the protocol object skips the simulator and its queue: the slots run
        // inside the loop, so the results can be checked below without a wait.
        emit p->totalData(t);
    }
    EXPECT_EQ(tab->history().size(), 16001);
    EXPECT_EQ(tab->history().newest(), 20000);
    // Of 1027 + 20000 entries the newest 16001 remain. Index 0 holds 20000, so index 16000 holds
    // 20000 - 16000 = 4000.
    EXPECT_EQ(tab->history().at(16000), 4000);
    EXPECT_EQ(slot(2).channels, 16001);
    EXPECT_EQ(slot(2).data[0], 20000);
    EXPECT_EQ(slot(2).data[16000], 4000);
}

TEST_F(Vn20aTab, MethodCalibrationTwiceLeavesOneLiveDialog)
{
    ASSERT_TRUE(open());
    click(command("Method calibration"));
    // QPointer turns null when the dialog is destroyed, which a plain pointer would not show.
    QPointer<VN20AMethodCalibrationWidget> first = tab->methodDialog();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parent(), tab);
    click(command("Method calibration"));
    // Pending events are run first, as a deferred deletion of the first dialog would not have
    // happened yet.
    paneltest::drain();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(tab->methodDialog(), nullptr);
    EXPECT_TRUE(tab->methodDialog()->isVisible());
    EXPECT_EQ(tab->findChildren<VN20AMethodCalibrationWidget *>().size(), 1);
}

TEST_F(Vn20aTab, UnreadMethodNamesShowTheBoxAndNoDialog)
{
    ASSERT_TRUE(open());
    sim->addFault({orvsim::FaultKind::Status, 1, 8345, 3});
    // The driver has to exist before the click, which does not return until the message box is
    // closed.
    ModalDriver driver;
    click(command("Method calibration"));
    EXPECT_EQ(driver.texts(), QStringList{"Could not read from unit!\n Please wait..."});
    ASSERT_NE(tab->methodDialog(), nullptr);
    EXPECT_FALSE(tab->methodDialog()->isVisible());
}

TEST_F(Vn20aTab, FirmwareWizardAndRestart)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    int pageSize = 0;
    QObject *parent = nullptr;
    driver.handlers.push_back([&](QDialog *d) {
        auto *w = qobject_cast<UploadFirmwareWizard *>(d);
        ASSERT_NE(w, nullptr);
        pageSize = w->pageSize();
        parent = w->parent();
        d->reject();
    });
    click(command("Upgrade firmware"));
    EXPECT_EQ(pageSize, 64);
    EXPECT_EQ(parent, tab);
    paneltest::drain();
    EXPECT_TRUE(tab->findChildren<UploadFirmwareWizard *>().isEmpty());
    EXPECT_TRUE(restartedByButton());
}

} // namespace
