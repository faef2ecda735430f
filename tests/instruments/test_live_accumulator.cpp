// What a device tab keeps of its live spectra.
#include "instruments/common/live/accumulator.h"

#include "spectrum/spec_graph.h"

#include <gtest/gtest.h>

#include <memory>

using live::LiveAccumulator;

namespace {

// Feeds flat synthetic spectra to LiveAccumulator and checks what it keeps: a summed spectrum with
// its times, a distribution of totals, and a series of totals with the newest first. One add()
// updates all of them from a single spectrum, while addTotal(), addSeriesValue() and addSpectrum()
// are used where a test needs only part of that. reset() then clears the state, and show() copies
// it with the latest spectrum into the four layers of a graph.
Spectrum live(unsigned total, unsigned liveUs = 1000000, unsigned clockUs = 1000000, int channels = 1024,
              int perChannel = 1, float fwhm = 7.5f)
{
    return Spectrum(QVector<int>(channels, perChannel), liveUs, clockUs, total, 3, fwhm);
}

TEST(LiveAccumulator, CountsTotalsBelowTheDistributionsLengthAndPutsEveryTotalInTheSeries)
{
    // 1023 is the last index of a 1024-long distribution, so 1024 is the first total left out.
    // 4000000000 also exceeds INT_MAX, and the series stores it as 2147483647 instead of letting
    // it wrap negative.
    struct Case {
        unsigned total;
        bool counted;
    } cases[] = {{0, true}, {1023, true}, {1024, false}, {4000000000u, false}};
    for (const Case &c : cases) {
        LiveAccumulator acc(1024, 1024);
        acc.add(live(c.total));
        int counted = 0;
        for (int v : acc.distribution()) counted += v;
        EXPECT_EQ(counted, c.counted ? 1 : 0) << c.total;
        if (c.counted) {
            EXPECT_EQ(acc.distribution()[int(c.total)], 1);
        }
        EXPECT_EQ(acc.distribution().size(), 1024);
        ASSERT_EQ(acc.series().size(), 1025) << "the series starts as 1024 zeros";
        EXPECT_EQ(acc.series().at(0), c.total > unsigned(INT_MAX) ? INT_MAX : int(c.total));
        EXPECT_EQ(acc.series().at(1), 0);
    }
}

TEST(LiveAccumulator, ASeriesValueLeavesTheDistributionAndTheSumAlone)
{
    LiveAccumulator acc(512, 1024);
    acc.addSeriesValue(7);
    EXPECT_EQ(acc.series().size(), 1025);
    EXPECT_EQ(acc.series().newest(), 7);
    for (int v : acc.distribution()) EXPECT_EQ(v, 0);
    EXPECT_EQ(acc.samples(), 0u);
}

TEST(LiveAccumulator, SeriesStopsGrowingAtWhatTheGraphShowsAndKeepsTheNewest)
{
    LiveAccumulator acc(16, 1024);
    for (int i = 1; i <= 14978; ++i) acc.addTotal(i);
    // 1024 + 14978 = 16002 values against a cap of 16001, so one zero falls off the old end. The
    // first total, 1, now sits behind 14977 newer ones.
    EXPECT_EQ(acc.series().size(), 16001) << "1024 zeros and 14978 totals pass the cap by one";
    EXPECT_EQ(acc.series().at(14977), 1);
    EXPECT_EQ(acc.series().at(16000), 0) << "one of the starting zeros dropped";
    for (int i = 14979; i <= 20000; ++i) acc.addTotal(i);
    const QVector<int> shown = acc.seriesData();
    ASSERT_EQ(shown.size(), 16001);
    EXPECT_EQ(shown.first(), 20000);
    EXPECT_EQ(shown.last(), 20000 - 16000);
}

TEST(LiveAccumulator, SumsInSixtyFourBitsAndAveragesOverItsSamples)
{
    LiveAccumulator acc(1024, 8);
    // Three hours of spectra in microseconds pass 2^32, and so do their counts.
    const unsigned hour = 3600000000u;
    for (int i = 0; i < 3; ++i) acc.add(live(5, hour, hour + 1000, 1024, 1000000));
    // 3 x 3600000000 = 10800000000, which a 32-bit sum would wrap.
    EXPECT_EQ(acc.liveTime(), 3ull * hour);
    EXPECT_EQ(acc.clockTime(), 3ull * (hour + 1000));
    EXPECT_EQ(acc.totalCount(), 15u);
    EXPECT_EQ(acc.samples(), 3u);
    EXPECT_EQ(acc.averageTotal(), 5u);
    EXPECT_EQ(acc.channelSum(), 3ll * 1024 * 1000000);
    LiveAccumulator none(4, 8);
    EXPECT_EQ(none.averageTotal(), 0u) << "no division by zero before the first sample";
}

TEST(LiveAccumulator, ResetZeroesEverythingAndKeepsTheLengths)
{
    LiveAccumulator acc(1024, 1024);
    for (int i = 0; i < 5; ++i) acc.add(live(7));
    acc.reset();
    EXPECT_EQ(acc.accumulated().data().size(), 1024);
    EXPECT_EQ(acc.accumulated().sum(), 0);
    EXPECT_EQ(acc.liveTime(), 0u);
    EXPECT_EQ(acc.totalCount(), 0u);
    EXPECT_EQ(acc.samples(), 0u);
    EXPECT_EQ(acc.distribution()[7], 0);
    // 1024 starting zeros plus five added totals; reset() overwrites the values but does not
    // shorten the series.
    EXPECT_EQ(acc.series().size(), 1029) << "the series keeps its length";
    EXPECT_EQ(acc.series().at(0), 0);

    // A second resolution: the sum only.
    LiveAccumulator low(256, 0, 0);
    // addSpectrum() still counts a sample, but appends nothing to the series, which this
    // accumulator starts empty.
    low.addSpectrum(live(9, 1, 1, 256));
    EXPECT_EQ(low.series().size(), 0);
    EXPECT_EQ(low.samples(), 1u);
    EXPECT_EQ(low.accumulated().data().size(), 256);
    EXPECT_EQ(low.accumulated().channels(), 256);
}

TEST(LiveAccumulator, ShowsTheFourLayersWithTheirTimes)
{
    auto graph = std::make_unique<specGraphWidget>(nullptr, 1, 1024, false, false);
    LiveAccumulator acc(1024, 1024);
    acc.add(live(100, 1000, 2000, 1024, 2));
    const Spectrum latest = live(50, 300, 400, 1024, 1, 8.25f);
    acc.add(latest);
    acc.show(*graph, latest);
    // Layer 0 is the sum: 2 + 1 counts per channel and 1000 + 300 of live time. Layer 1 is the
    // latest spectrum alone.
    EXPECT_EQ(graph->spect[0].data[10], 3);
    EXPECT_EQ(graph->spect[0].liveTime, 1300);
    EXPECT_EQ(graph->spect[1].data[10], 1);
    EXPECT_EQ(graph->spect[1].clockTime, 400);
    EXPECT_EQ(graph->spect[2].data[100], 1);
    EXPECT_EQ(graph->spect[2].data[50], 1);
    EXPECT_EQ(graph->spect[2].clockTime, 2400);
    // The series holds its 1024 starting zeros plus two totals, 50 in front of 100 because the
    // newest comes first.
    EXPECT_EQ(graph->spect[3].channels, 1026);
    EXPECT_EQ(graph->spect[3].data[0], 50);
    EXPECT_EQ(graph->spect[3].data[1], 100);
    // The sum takes its width from the spectrum passed to show(), so 8.25 replaces the default 7.5
    // of the first one added.
    EXPECT_FLOAT_EQ(graph->spect[0].fwhm, 8.25f);
    EXPECT_FLOAT_EQ(graph->spect[1].fwhm, 8.25f);
    EXPECT_EQ(LiveAccumulator::graphTime(5000000000ull), INT_MAX);
}

} // namespace
