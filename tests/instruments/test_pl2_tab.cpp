// The PL-2 tab against a simulated PL-2: the factory's tab with its pages, the
// summary, the eight layers and their buttons, the accumulation commands, where the
// streamed records land, the count series and the purge.
#include "tests/instruments/pl2_fixture.h"

#include "app/device_panel.h"
#include "device/spectrum.h"
#include "instruments/common/live/layers.h"
#include "spectrum/specpan.h"
#include "tests/app/modal_driver.h"
#include "tests/sim/sim_p3.h"

#include <QComboBox>
#include <QProgressBar>
#include <QTabWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using orvsim::Bytes;
using orvsim::Instrument;
using testsupport::ModalDriver;

namespace {

// Drives the tab through the texts of its buttons and reads the results from the graph's spectrum
// slots, where the streamed records end up. Events cross from the simulator through the event
// loop, so a test either waits for a visible result or uses pushAndSettle() when there may be
// none. openPl2() comes first, since the accessors start at `tab`.
class Pl2Tab : public pl2test::Pl2Test {
protected:
    SpecPan *pan() const { return tab->spectrumPanel(); }
    // Slots run from 0 to 7 in the order of the panel's layers: 0 to 3 spectra, 4 to 6 count
    // series, 7 the raw pulse samples.
    const TGraphSpectrum &slot(int i) const { return tab->graph()->spect[i]; }
    QPushButton *layerButton(const QString &text) const
    {
        // isVisibleTo() asks whether the button would show if the panel did, so the result does
        // not depend on the panel being on the screen. A hidden button with the same text is
        // passed over.
        for (QPushButton *b : pan()->findChildren<QPushButton *>())
            if (b->text() == text && b->isVisibleTo(pan())) return b;
        return nullptr;
    }
    QStringList layerButtons() const
    {
        // The texts are compared whole, so "Start" does not match "Start Accumulate". Looking for
        // the short pair too makes an unexpected button appear in the list.
        QStringList out;
        for (const QString &t : {"Start Accumulate", "Stop Accumulate", "Start", "Stop"})
            if (layerButton(t)) out << t;
        return out;
    }
    QProgressBar *progress() const { return tab->form()->meas_progress; }
    // Pushes the events, then a one-sample pulse record, and waits until that was
    // drawn: every event before it was handled by then.
    bool pushAndSettle(const std::vector<std::pair<uint16_t, Bytes>> &events)
    {
        static int32_t marker = 7000;
        // Each call needs a new value: with a repeated one the wait below would end at once on the
        // previous pulse record. The first one used is 7001.
        ++marker;
        for (const auto &e : events) sim->pushEvent(e.first, e.second);
        sim->pushEvent(10006, orvsim::pl2PulseEvent({marker}));
        return QTest::qWaitFor([&] { return slot(7).channels == 1 && slot(7).data[0] == marker; }, 3000);
    }
};

TEST_F(Pl2Tab, TheFactoryBuildsThePl2TabWithItsPagesAndAsksForEveryEvent)
{
    ASSERT_TRUE(openPl2());
    EXPECT_EQ(tab->devClass(), "PL-2");
    QTabWidget *pages = tab->form()->tab_widget;
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->tabText(1), "Stored data");
    EXPECT_EQ(pages->tabText(2), "Live screen");
    EXPECT_EQ(pages->widget(1), reinterpret_cast<QWidget *>(tab->storedData()));
    EXPECT_EQ(pages->widget(2), reinterpret_cast<QWidget *>(tab->liveScreen()));
    EXPECT_EQ(tab->form()->summary_tab_widget->count(), 1);

    // Counting from 0 takes in everything since the first request, so the filter sent while the
    // tab was opening is found, and a second one would show.
    const auto filters = requestsSince(0, 8016);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].payload, (Bytes{0xFF, 0xFF, 0, 0}));

    // The firmware version and the time are compared with themselves, because here only the rows
    // and their order matter. The two checks after it make sure that they are not empty.
    EXPECT_EQ(summary(), (instrumenttest::Rows{{"Model", "PL-2"},
                                              {"Serial no.", "12345"},
                                              {"FW version", summaryValue("FW version")},
                                              {"Time", summaryValue("Time")}}));
    EXPECT_FALSE(summaryValue("FW version").isEmpty());
    EXPECT_FALSE(summaryValue("Time").isEmpty());
    // The identify time of the parameters is the accumulation's length.
    EXPECT_EQ(progress()->maximum(), 300);
    EXPECT_EQ(progress()->value(), 0);
    // "%p" is QProgressBar's percentage of the maximum: a value of 3 out of 300 shows as 1%.
    EXPECT_EQ(progress()->format(), "%p%");

    QStringList commands;
    for (QPushButton *b : tab->form()->commands_box->findChildren<QPushButton *>()) commands << b->text();
    EXPECT_EQ(commands, (QStringList{"Parameters", "Restart", "Purge records", "Upgrade firmware"}));
    // "Preferences" would do nothing on the PL-2: it is not offered.
    int preferences = 0;
    for (QPushButton *b : tab->findChildren<QPushButton *>()) {
        if (b->text() != QLatin1String("Preferences")) continue;
        ++preferences;
        EXPECT_FALSE(b->isVisibleTo(tab));
    }
    // Without the count, a missing or renamed button would pass the loop above unnoticed, as if it
    // were hidden.
    EXPECT_EQ(preferences, 1);
}

TEST_F(Pl2Tab, AFailedParameterReadLeavesTheProgressMaximumAtOne)
{
    // The fault has to be in place before openPl2(), because the parameters are read while the tab
    // opens.
    faultsBefore.push_back({orvsim::FaultKind::Refuse, -1, 8201, 0});
    ASSERT_TRUE(openPl2());
    // A QProgressBar whose minimum and maximum are both 0 shows a busy animation. A maximum of 1
    // keeps it an ordinary empty bar.
    EXPECT_EQ(progress()->maximum(), 1);
    // The refused parameters do not keep the rest of the summary from being filled.
    EXPECT_EQ(summaryValue("Serial no."), "12345");
}

TEST_F(Pl2Tab, EightLayersWithTheAccumulationButtonsOnTheFirstTwoOnly)
{
    ASSERT_TRUE(openPl2());
    auto *combo = pan()->findChild<QComboBox *>();
    ASSERT_NE(combo, nullptr);
    QStringList names;
    for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
    EXPECT_EQ(names, (QStringList{"Accumulated 1024 channel spectrum", "Accumulated 256 channel spectrum",
                                  "Single 1024 channel spectrum", "Single 256 channel spectrum", "Gamma counts",
                                  "GM counts", "Neutron counts", "ADC neutron raw data"}));
    EXPECT_EQ(pan()->currentLayerId(), 0);
    const QStringList accumulate = {"Start Accumulate", "Stop Accumulate"};
    // Layers 0 and 1 are the accumulated spectra and carry the two buttons. The other six have to
    // show neither the long nor the short pair.
    for (int layer = 0; layer < 8; ++layer) {
        SCOPED_TRACE(layer);
        pan()->switchToLayer(layer);
        EXPECT_EQ(layerButtons(), layer < 2 ? accumulate : QStringList());
    }
    // Before any pulse record the slot already has room for the longest one. A test that waits for
    // 2048 samples therefore cannot go by the channel count.
    EXPECT_EQ(slot(7).channels, 2048);
    // Pulse samples go below zero, unlike counts, so this slot has to allow negative values.
    EXPECT_NE(slot(7).negative_values, 0);
    for (int s = 4; s < 8; ++s) EXPECT_NE(slot(s).info_labels, 0) << s;
}

TEST_F(Pl2Tab, StartClearsAndStartsWithTheIdentifyTimeAndStopSendsZeros)
{
    ASSERT_TRUE(openPl2());
    size_t from = mark();
    click(layerButton("Start Accumulate"));
    // The order matters: clearing with 8306 has to come before the start with 8307, or the new run
    // would be cleared. The parameters are read with 8201 ahead of each.
    EXPECT_EQ(codesSince(from), (std::vector<int>{8201, 8306, 8201, 8307}));
    auto start = requestsSince(from, 8307);
    ASSERT_EQ(start.size(), 1u);
    // The first two bytes are 0x012C with the low byte first, which is 300, the same identify time
    // that sets the bar's maximum. The last word is 1 here and 0 in the stop request.
    EXPECT_EQ(start[0].payload, (Bytes{0x2C, 0x01, 0, 0, 1, 0}));

    // The accumulated spectra count up; the bar shows the sequence number. Each
    // step also streams the single spectra and a total (filter 0xFFFF).
    EXPECT_EQ(orvsim::stepPl2(*sim, 3), 3 * 5);
    // The step only queues the events, so the bar has to be waited for. The third accumulated
    // spectrum carries sequence number 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress()->value() == 3; }, 3000));
    EXPECT_EQ(slot(0).channels, 1024);
    EXPECT_EQ(slot(1).channels, 256);
    // The simulated spectrum is higher at channel 220 than at 600, so this looks at the content
    // and not just at the channel count.
    EXPECT_GT(slot(0).data[220], slot(0).data[600]);

    // The run was started from layer 0 and is stopped from layer 1: both layers' buttons command
    // the same accumulation.
    pan()->switchToLayer(1);
    from = mark();
    click(layerButton("Stop Accumulate"));
    EXPECT_EQ(progress()->value(), 0);
    start = requestsSince(from, 8307);
    // Stopping is a single request; the parameters are not read again for it.
    ASSERT_EQ(codesSince(from), (std::vector<int>{8307}));
    EXPECT_EQ(start[0].payload, Bytes(6, 0));
    // Two single spectra and one total are left of the five records per step.
    EXPECT_EQ(orvsim::stepPl2(*sim, 1), 3);  // no accumulated spectra any more
}

TEST_F(Pl2Tab, StreamedSpectraLandByTheirChannelCount)
{
    const struct {
        const char *name;
        uint16_t event;
        uint32_t channels;
        int slot;  // -1: not drawn
    } cases[] = {
        {"accumulated 1024", 10008, 1024, 0}, {"accumulated 256", 10008, 256, 1}, {"accumulated 512", 10008, 512, -1},
        {"single 1024", 10002, 1024, 2},      {"single 256", 10002, 256, 3},      {"single 512", 10002, 512, -1},
    };
    ASSERT_TRUE(openPl2());
    uint32_t fill = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own value, 11 to 16, so a spectrum that lands in the wrong slot is
        // recognised by its counts.
        ++fill;
        orvsim::Pl2Spectrum s;
        s.channels = c.channels;
        s.counts.assign(c.channels, fill);
        // The sequence number equals the fill value, so one number tells what both the slot and
        // the bar should show.
        s.sequence = uint16_t(fill);
        s.fwhm = 812;
        s.live = 4000;
        s.clock = 5000;
        int before[4];
        for (int i = 0; i < 4; ++i) before[i] = slot(i).data[0];
        // Single spectra leave the bar alone. The third case, accumulated with 512 channels, moves
        // it to 13, and it has to stay there through the last three.
        const int progressBefore = progress()->value();
        // A spectrum of 512 channels is not drawn, so there is nothing of its own to wait for. The
        // pulse record sent behind it tells when it has been handled.
        ASSERT_TRUE(pushAndSettle({{c.event, orvsim::pl2SpectrumEvent(s)}}));
        for (int i = 0; i < 4; ++i) {
            if (i == c.slot) {
                EXPECT_EQ(slot(i).data[0], int(fill));
                EXPECT_EQ(slot(i).channels, int(c.channels));
                EXPECT_EQ(slot(i).liveTime, 4000);
                EXPECT_EQ(slot(i).clockTime, 5000);
                // The width travels in hundredths: 812 in the record becomes 8.12 in the slot.
                EXPECT_FLOAT_EQ(slot(i).fwhm, 8.12f);
            } else {
                EXPECT_EQ(slot(i).data[0], before[i]) << "slot " << i;
            }
        }
        // Every accumulated spectrum moves the bar, one of 512 channels too; a single one never.
        EXPECT_EQ(progress()->value(), c.event == 10008 ? int(fill) : progressBefore);
    }
}

TEST_F(Pl2Tab, TotalsGoInFrontOfThreeSeriesOfAtMost16001)
{
    ASSERT_TRUE(openPl2());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tab->liveLayers()->series(i).size(), 1024);
    ASSERT_TRUE(pushAndSettle({{10005, orvsim::pl2TotalEvent(1500, 31, 6)}, {10005, orvsim::pl2TotalEvent(1600, 32, 7)}}));
    // Newest first: the total pushed last stands at index 0 and the one before it at index 1.
    const int want[3][2] = {{1600, 1500}, {32, 31}, {7, 6}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each series starts with 1024 entries, and two totals in front make 1026. The last index,
        // 1025, still holds one of the zeros from the start.
        ASSERT_EQ(slot(4 + i).channels, 1026);
        EXPECT_EQ(slot(4 + i).data[0], want[i][0]);
        EXPECT_EQ(slot(4 + i).data[1], want[i][1]);
        EXPECT_EQ(slot(4 + i).data[1025], 0);
        EXPECT_EQ(slot(4 + i).liveTime, 0);
    }

    // 20000 more, straight from the protocol's signal: the newest 16001 stay.
    for (int n = 0; n < 20000; ++n) {
        // Emitting the signal here skips the simulator, so the slots run within the loop and no
        // wait is needed afterwards.
        auto t = std::make_shared<P11_total_data>();
        std::memset(t.get(), 0, sizeof *t);
        t->gamma = n;
        // The three counts differ in sign or factor, so mixed-up series would show in the checks
        // below.
        t->geiger = -n;
        t->neutrons = 2 * n;
        emit tab->p11Protocol()->totalData(t);
    }
    // 1026 entries plus 20000 would be 21026. The series are cut to 16001, and the oldest entries
    // at the back go.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tab->liveLayers()->series(i).size(), 16001);
    EXPECT_EQ(slot(4).channels, 16001);
    EXPECT_EQ(slot(4).data[0], 19999);
    // Index 0 holds n = 19999, so index 16000 holds n = 3999.
    EXPECT_EQ(slot(4).data[16000], 19999 - 16000);
    EXPECT_EQ(slot(5).data[0], -19999);
    EXPECT_EQ(slot(6).data[1], 2 * 19998);
}

TEST_F(Pl2Tab, PulseSamplesAreDrawnAsTheyComeUpTo2048)
{
    ASSERT_TRUE(openPl2());
    std::vector<int32_t> samples(2048);
    // The samples repeat from -3 to 3, which covers negative values and zero. The last one is 2047
    // % 7 - 3 = 0.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int32_t(i % 7) - 3;
    sim->pushEvent(10006, orvsim::pl2PulseEvent(samples, 5000));
    // The slot has 2048 channels from the start, so the first sample is what shows that the record
    // came.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot(7).data[0] == -3; }, 3000));
    EXPECT_EQ(slot(7).channels, 2048);
    EXPECT_EQ(slot(7).data[2047], int(2047 % 7) - 3);
    // A record without samples is not ignored: it empties the layer.
    sim->pushEvent(10006, orvsim::pl2PulseEvent({}, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return slot(7).channels == 0; }, 3000));
}

TEST_F(Pl2Tab, PurgeRestartsOnlyAfterTheInstrumentPurged)
{
    const struct {
        const char *name;
        QMessageBox::StandardButton answer;
        bool refused;
        std::vector<int> codes;
        QStringList boxes;
    } cases[] = {
        {"no", QMessageBox::No, false, {}, {"Do you really want to purge records?"}},
        {"yes", QMessageBox::Yes, false, {8312, 8021}, {"Do you really want to purge records?", "Unit restart is required!"}},
        {"refused", QMessageBox::Yes, true, {8312}, {"Do you really want to purge records?", "Could not purge records!"}},
    };
    // Each pass opens a fresh tab with records to purge. "No" sends nothing, a refused purge stops
    // before the restart, and an accepted one goes on to 8021.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openPl2([](Instrument &in) {
            auto &s = orvsim::handheldState(in).store;
            // The store must not be empty at the start, or the check that the purge emptied it
            // would prove nothing.
            s.lists[2] = {4, 5};
            s.records[{2, 4}] = Bytes(16, 1);
        }));
        if (c.refused) sim->addFault({orvsim::FaultKind::Refuse, 1, 8312, 0});
        ModalDriver driver;
        // The first answer goes to the question and the second closes the box that follows. After
        // "No" there is no second box.
        driver.answers = {c.answer, QMessageBox::Ok};
        const size_t from = mark();
        click(command("Purge records"));
        // Other requests are dropped, so the comparison covers just the purge, the restart and
        // their order.
        std::vector<int> codes;
        for (int code : codesSince(from))
            if (code == 8312 || code == 8021) codes.push_back(code);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(driver.texts(), c.boxes);
        if (c.codes.empty()) continue;
        const auto sent = requestsSince(from, 8312);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].payload, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0}));
        edit([&](Instrument &in) {
            const auto &s = orvsim::handheldState(in).store;
            // A refused purge leaves the lists as they were, while an accepted one empties them.
            // The restart is counted only for the accepted one.
            EXPECT_EQ(s.lists.empty(), !c.refused);
            if (!c.refused) EXPECT_EQ(orvsim::p3State(in).restart_count, 1);
        });
        // The panel is taken down here so that the next pass starts with a new one.
        panel.reset();
        paneltest::drain();
    }
}

TEST_F(Pl2Tab, ParametersCancelledLeaveTheSummaryAndTheWizardOffersThePl2Container)
{
    ASSERT_TRUE(openPl2());
    const auto before = summary();
    ModalDriver driver;
    driver.handlers.push_back([](QDialog *d) { d->reject(); });
    size_t from = mark();
    click(command("Parameters"));
    // The exact list shows that after the two requests nothing is written when the dialog is
    // cancelled.
    EXPECT_EQ(codesSince(from), (std::vector<int>{8201, 8007}));
    EXPECT_EQ(summary(), before);
    EXPECT_EQ(driver.dialogs.size(), 1);

    // Each dialog uses up one handler, so the wizard needs another that closes it. Without one it
    // would stay open.
    driver.handlers.push_back([](QDialog *d) { d->reject(); });
    from = mark();
    click(command("Upgrade firmware"));
    // The driver counts from the start of the test: the parameter dialog and then the wizard.
    ASSERT_EQ(driver.dialogs.size(), 2);
}

} // namespace
