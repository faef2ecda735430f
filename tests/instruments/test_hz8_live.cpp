// The HZ-8 tab's live data against a simulated, running HZ-8: the layer buttons and the
// event filter, where the pushed spectra land and when they stop the measurement, the
// count series and the pulse samples.
#include "tests/instruments/handheld_tab_fixture.h"
#include "tests/instruments/hz8_fixture.h"
#include "tests/sim/sim_ticker.h"

#include "device/spectrum.h"
#include "instruments/common/live/layers.h"
#include "spectrum/specpan.h"

#include <QComboBox>
#include <QTabWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

using live::LiveLayers;

using orvsim::Bytes;
using orvsim::Hz8Spectrum;
using orvsim::Instrument;

namespace {

// Button clicks and pushed instrument events go in, and the tests check what comes out at two
// ends: eight display slots and the requests sent back to the simulated HZ-8. Spectra land in
// slots 0 to 3 by their kind and channel count, the three count series in 4 to 6 and pulse samples
// in 7. Requests are read from a mark taken before the action, and events arrive asynchronously,
// so the tests wait or settle before they look at a slot. Two further tests call LiveLayers
// directly, without a tab or an instrument.
class Hz8Live : public handheldtest::LiveProbe<hz8test::Hz8Test> {};

using handheldtest::Stream;

TEST_F(Hz8Live, LayerButtonsLayerAndPageChangesDriveTheInstrument)
{
    ASSERT_TRUE(open());
    size_t from = mark();
    click(layerButton("Start Accumulate"));
    click(layerButton("Stop Accumulate"));
    // Starting asks for 300 samples, the number the simulated run holds in the next test; the stop
    // carries 0.
    EXPECT_EQ(streamSince(from), (Stream{{8307, 300}, {8308, 0}}));

    // Layer 1 starts the same accumulation; changing the layer stops the streams.
    from = mark();
    chooseLayer(1);
    click(layerButton("Start Accumulate"));
    // The leading 8016 with 0 comes from chooseLayer itself, before any button is clicked, so a
    // layer change always has to be counted in these lists.
    EXPECT_EQ(streamSince(from), (Stream{{8016, 0}, {8307, 300}}));

    from = mark();
    chooseLayer(2);
    click(layerButton("Start"));
    click(layerButton("Stop"));
    chooseLayer(3);
    click(layerButton("Start"));
    // Read in order: layer 2 chosen, started, stopped, layer 3 chosen, started. The two zeros in
    // the middle show that a layer change sends its stop even when the stream has already been
    // stopped. Layers 2 and 3 start with the same filter value 4.
    EXPECT_EQ(streamSince(from), (Stream{{8016, 0}, {8016, 4}, {8016, 0}, {8016, 0}, {8016, 4}}));

    from = mark();
    chooseLayer(4);
    click(layerButton("Start"));
    click(layerButton("Stop"));
    click(layerButton("Start"));
    // Layer 4 uses filter value 2. The stream is left running on purpose for the page change that
    // follows.
    EXPECT_EQ(streamSince(from), (Stream{{8016, 0}, {8016, 2}, {8016, 0}, {8016, 2}}));

    // Another page of the device tab stops them too, whichever page it is.
    from = mark();
    tab->form()->tab_widget->setCurrentIndex(1);
    tab->form()->tab_widget->setCurrentIndex(0);
    // Leaving the page and coming back each send a stop, hence two entries.
    EXPECT_EQ(streamSince(from), (Stream{{8016, 0}, {8016, 0}}));
    edit([](Instrument &in) { EXPECT_EQ(orvsim::hz8Run(in).filter, 0u); });
}

TEST_F(Hz8Live, AnAccumulationRunsToItsLastSampleAndIsStopped)
{
    ASSERT_TRUE(open());
    click(layerButton("Start Accumulate"));
    edit([](Instrument &in) {
        EXPECT_EQ(orvsim::hz8Run(in).samples, 300);
        // The run is shortened inside the simulator, because stepping through 300 samples would
        // add nothing: the end is recognised by the sample number reaching the total.
        orvsim::hz8Run(in).samples = 3;  // a short measurement
    });
    size_t from = mark();
    // Each sample is pushed as two spectra, 1024 and 256 channels, so two steps make four events.
    EXPECT_EQ(orvsim::stepHz8(*sim, 2), 4);
    // Channel 55 is where the peak near channel 220 falls in the coarser spectrum, as 220 / 4 =
    // 55.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot(1).channels == 256 && slot(1).data[55] > 0; }, 3000));
    EXPECT_EQ(slot(0).channels, 1024);
    // Two samples in: nothing stops yet.
    EXPECT_TRUE(streamSince(from).empty());
    const int second = slot(0).data[220];

    orvsim::stepHz8(*sim, 1);
    // Each of the two final spectra triggers a stop of its own. Waiting for just one would let the
    // checks below run before the other spectrum has been handled.
    ASSERT_TRUE(waitRequests(from, 8308, 2));
    EXPECT_GT(slot(0).data[220], second);  // the third sample holds more counts
    // The peak near channel 220 is the highest point of the 1024-channel spectrum.
    const int *d = slot(0).data;
    EXPECT_NEAR(std::max_element(d, d + 1024) - d, 220, 6);
    // Three samples add up to 3000000 on the clock, and the live time is 98 % of that.
    EXPECT_EQ(slot(0).liveTime, 2940000);
    EXPECT_EQ(slot(0).clockTime, 3000000);
    EXPECT_FLOAT_EQ(slot(0).fwhm, 7.2f);
    // Both spectra of the last sample are complete: each sends the stop.
    EXPECT_EQ(streamSince(from), (Stream{{8308, 0}, {8308, 0}}));
    // The instrument had ended by itself: no more samples.
    EXPECT_EQ(orvsim::stepHz8(*sim, 1), 0);
}

TEST_F(Hz8Live, OrvaneSimStepsARunningAccumulationOnceASecond)
{
    ASSERT_TRUE(open());
    click(layerButton("Start Accumulate"));
    // Times far from any other test's, on the steady clock orvane-sim reads.
    const long long t0 = 1000000000000LL;
    int sample = 0;
    // Tells whether the sample number has moved since the previous call and remembers the new one,
    // so each call covers just the ticker run before it.
    const auto stepped = [&] {
        int now = 0;
        edit([&](Instrument &in) { now = orvsim::hz8Run(in).sample; });
        const bool moved = now != sample;
        sample = now;
        return moved;
    };
    // The first tick steps at once, without waiting for a second to pass.
    orvsim::runTickers(*sim, 12, t0);
    EXPECT_TRUE(stepped());
    // The clock counts milliseconds: 400 after the last step is too early, 1000 is enough.
    orvsim::runTickers(*sim, 12, t0 + 400);
    EXPECT_FALSE(stepped());
    orvsim::runTickers(*sim, 12, t0 + 1000);
    EXPECT_TRUE(stepped());
    // Another device type's instrument is left alone.
    orvsim::runTickers(*sim, 23, t0 + 5000);
    EXPECT_FALSE(stepped());
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot(0).channels == 1024 && slot(1).channels == 256; }, 3000));
}

TEST_F(Hz8Live, StreamsOfTheEventFilterReachTheirSlots)
{
    ASSERT_TRUE(open());
    chooseLayer(2);
    click(layerButton("Start"));
    // With filter value 4 one step pushes two spectra, which go to slots 2 and 3 and not to the
    // accumulation's slots 0 and 1.
    EXPECT_EQ(orvsim::stepHz8(*sim, 1), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot(2).channels == 1024 && slot(3).channels == 256; }, 3000));
    chooseLayer(4);
    click(layerButton("Start"));
    EXPECT_EQ(orvsim::stepHz8(*sim, 3), 3);
    // The series starts with 1024 zeros, and three steps add one total each, which gives 1027.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot(4).channels == 1027; }, 3000));
    chooseLayer(0);
    // Going back to layer 0 clears the filter, so the next step has nothing to push.
    EXPECT_EQ(orvsim::stepHz8(*sim, 1), 0);
}

// One pushed spectrum with the slot and the stop request expected for it. Drawing and stopping are
// listed separately because neither follows from the other.
struct RouteCase {
    const char *name;
    int kind;
    uint32_t channels;
    int32_t act, total;
    int slot;      // -1: not drawn
    int stopCode;  // 0: nothing sent
};

TEST_F(Hz8Live, PushedSpectraLandByChannelsAndCompleteOnesStopTheirMeasurement)
{
    // Kind 1 goes to slots 2 and 3, kinds 3, 4 and 6 to slots 0 and 1, and kind 2 or an unknown
    // width to none. A complete 512-channel accumulation still sends its stop although it is not
    // drawn. Complete means act equals total and is above zero, so 0 of 0 stops nothing, and kind
    // 6 sends no stop even at 300 of 300.
    const RouteCase cases[] = {
        {"single 1024", 1, 1024, 0, 0, 2, 0},
        {"single 256", 1, 256, 0, 0, 3, 0},
        {"single 512", 1, 512, 0, 0, -1, 0},
        {"accumulated 1024", 4, 1024, 5, 300, 0, 0},
        {"accumulated 256", 4, 256, 5, 300, 1, 0},
        {"accumulated 512", 4, 512, 5, 300, -1, 0},
        {"accumulated complete", 4, 1024, 300, 300, 0, 8308},
        {"accumulated 512 complete", 4, 512, 300, 300, -1, 8308},
        {"accumulated 0 of 0", 4, 1024, 0, 0, 0, 0},
        {"assay 256", 3, 256, 7, 10, 1, 0},
        {"assay complete", 3, 256, 10, 10, 1, 8310},
        {"identification complete", 6, 1024, 300, 300, 0, 0},
        {"identification 0 of 0", 6, 256, 0, 0, 1, 0},
        {"Cs stabilisation", 2, 1024, 3, 3, -1, 0},
    };
    ASSERT_TRUE(open());
    uint32_t fill = 1;
    for (const RouteCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fill value for each case keeps a spectrum left in the slot by an earlier case from
        // passing as the new one.
        ++fill;
        Hz8Spectrum s;
        s.kind = c.kind;
        s.channels = c.channels;
        s.act = c.act;
        s.total = c.total;
        s.counts.assign(c.channels, fill);
        s.live = 3000000000ull;  // beyond the int range: clamped, not wrapped
        s.clock = 12345;
        // The width is sent in hundredths: 650 must show as 6.5.
        s.fwhm = 650;
        int before[8];
        for (int i = 0; i < 8; ++i) before[i] = slot(i).data[0];
        const size_t from = mark();
        // Several cases expect that nothing happens, which can be checked only once the event has
        // surely been handled; hence the settling before the comparison.
        ASSERT_TRUE(pushAndSettle({{10002, orvsim::hz8SpectrumEvent(s)}}));
        for (int i = 0; i < 8; ++i) {
            if (i == c.slot) {
                EXPECT_EQ(slot(i).data[0], int(fill));
                EXPECT_EQ(slot(i).channels, int(c.channels));
                EXPECT_EQ(slot(i).liveTime, INT_MAX);
                EXPECT_EQ(slot(i).clockTime, 12345);
                EXPECT_FLOAT_EQ(slot(i).fwhm, 6.5f);
            } else if (i != 7) {
                EXPECT_EQ(slot(i).data[0], before[i]) << "slot " << i;
            }
        }
        std::vector<int> stops;
        for (const auto &r : requestsSince(from))
            if (r.code == 8308 || r.code == 8310) stops.push_back(r.code);
        // The lists are compared whole, so a stop sent twice or with the other code fails as well
        // as a missing one.
        EXPECT_EQ(stops, c.stopCode ? std::vector<int>{c.stopCode} : std::vector<int>{});
    }
}

TEST_F(Hz8Live, TotalsGoInFrontOfTheirSeries)
{
    ASSERT_TRUE(open());
    // The series starts filled with 1024 zeros, so the first total makes 1025 values and not one.
    EXPECT_EQ(tab->liveLayers()->series(0).size(), 1024);
    ASSERT_TRUE(pushAndSettle({{10005, orvsim::hz8TotalEvent(1500, 31, 6)}}));
    ASSERT_EQ(slot(4).channels, 1025);
    EXPECT_EQ(slot(4).data[0], 1500);
    EXPECT_EQ(slot(4).data[1], 0);
    EXPECT_EQ(slot(4).data[1024], 0);
    EXPECT_EQ(slot(5).channels, 1025);
    EXPECT_EQ(slot(5).data[0], 31);
    EXPECT_EQ(slot(6).data[0], 6);
    // A series has no measuring time of its own, so its slot shows 0.
    EXPECT_EQ(slot(4).liveTime, 0);
    ASSERT_TRUE(pushAndSettle({{10005, orvsim::hz8TotalEvent(-7, 32, 7)}}));
    EXPECT_EQ(slot(4).channels, 1026);
    EXPECT_EQ(slot(4).data[0], -7);
    // The earlier total has moved back by one place; the negative value in front is kept as it is.
    EXPECT_EQ(slot(4).data[1], 1500);
    EXPECT_EQ(slot(6).data[1], 6);
}

TEST(Hz8LiveLayers, SeriesHoldAtMostWhatASlotShowsNewestFirstOrLast)
{
    LiveLayers newest(nullptr, {}, LiveLayers::NewestFirst);
    LiveLayers oldest(nullptr, {}, LiveLayers::OldestFirst);
    for (int i = 1; i <= 15000; ++i) {
        // Three different values per call show up a mix-up between the series.
        newest.addTotals(i, -i, 2 * i);
        oldest.addTotals(i, -i, 2 * i);
    }
    // 1024 zeros and 15000 totals would be 16024 values; the limit of 16001 drops 23 of the zeros.
    ASSERT_EQ(newest.series(0).size(), 16001);
    QVector<int> n = newest.seriesData(0);
    ASSERT_EQ(n.size(), 16001);
    EXPECT_EQ(n[0], 15000);
    EXPECT_EQ(n[14999], 1);
    EXPECT_EQ(n[15000], 0);  // 1001 of the 1024 starting zeros are left
    EXPECT_EQ(newest.seriesData(1)[0], -15000);
    for (int i = 15001; i <= 17000; ++i) {
        newest.addTotals(i, 0, 0);
        oldest.addTotals(i, 0, 2 * i);
    }
    n = newest.seriesData(0);
    ASSERT_EQ(n.size(), 16001);
    EXPECT_EQ(n[0], 17000);
    // Index 16000 holds 17000 - 16000 = 1000, so totals 1 to 999 and the zeros are gone.
    EXPECT_EQ(n[16000], 1000);  // the oldest values dropped off
    const QVector<int> o = oldest.seriesData(2);
    ASSERT_EQ(o.size(), 16001);
    EXPECT_EQ(o.last(), 34000);
    // The other order keeps the same totals, 1000 to 17000, but drops from the front; series 2
    // holds doubled values, so it runs from 2000 to 34000.
    EXPECT_EQ(o.first(), 2000);
}

TEST(Hz8LiveLayers, CompleteNeedsSamplesAndTimesAreClamped)
{
    const auto spectrum = [](int act, int total) {
        Spectrum s(QVector<int>(4, 1), 0, 0, 0, 0, 0);
        s.setActSample(act);
        s.setTotalSample(total);
        return s;
    };
    EXPECT_TRUE(LiveLayers::isComplete(spectrum(300, 300)));
    EXPECT_TRUE(LiveLayers::isComplete(spectrum(1, 1)));
    EXPECT_FALSE(LiveLayers::isComplete(spectrum(0, 0)));
    EXPECT_FALSE(LiveLayers::isComplete(spectrum(299, 300)));
    // Equal numbers are not enough; both must be positive.
    EXPECT_FALSE(LiveLayers::isComplete(spectrum(-1, -1)));
    EXPECT_EQ(LiveLayers::clampTime(0), 0);
    EXPECT_EQ(LiveLayers::clampTime(2147483647ull), INT_MAX);
    // A plain conversion of this value to a 32-bit int would give -1.
    EXPECT_EQ(LiveLayers::clampTime(4294967295ull), INT_MAX);
    EXPECT_EQ(LiveLayers::slotFor(LiveLayers::Single, 1024), 2);
    EXPECT_EQ(LiveLayers::slotFor(LiveLayers::Accumulated, 256), 1);
    // 16001 is the longest a series can get but not a width of a spectrum, so it has no slot.
    EXPECT_EQ(LiveLayers::slotFor(LiveLayers::Accumulated, 16001), -1);
}

TEST_F(Hz8Live, PulseSamplesAreClampedToTheirRecord)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(pushAndSettle({{10006, orvsim::hz8PulseEvent({5, -6, 7})}}, SpectrumMarker));
    ASSERT_EQ(slot(7).channels, 3);
    EXPECT_EQ(slot(7).data[1], -6);
    // The event claims 60000 samples but carries 2048, and the number carried decides; trusting
    // the claim would read past the record.
    ASSERT_TRUE(pushAndSettle({{10006, orvsim::hz8PulseEvent(std::vector<int32_t>(2048, 9), 60000)}}, SpectrumMarker));
    EXPECT_EQ(slot(7).channels, 2048);
    // An empty record must clear the slot and not leave the 2048 samples before it on show.
    ASSERT_TRUE(pushAndSettle({{10006, orvsim::hz8PulseEvent({}, 0)}}, SpectrumMarker));
    EXPECT_EQ(slot(7).channels, 0);
}

TEST_F(Hz8Live, TheTwentyHertzTotalGoesToStandardOutputOnly)
{
    ASSERT_TRUE(open());
    testing::internal::CaptureStdout();
    Bytes v(4, 0);
    orvsim::putU32(v, 0, 77);
    // The result is kept in a variable and asserted after the capture has ended, because a failing
    // ASSERT leaves the test at once and standard output would stay captured.
    const bool settled = pushAndSettle({{10004, v}});
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(settled);
    EXPECT_THAT(out, testing::HasSubstr("total 20Hz:77\n"));
}

} // namespace
