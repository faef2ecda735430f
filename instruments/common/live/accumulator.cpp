/*
 * Sums live spectra and keeps the distribution and the trend of their totals for the graph. add()
 * splits into addSpectrum(), which feeds the sum and the sample count, and addTotal(), which feeds
 * the distribution and passes the total on to addSeriesValue(). The three partial resets follow
 * the same split, and show() only reads the state.
 */
#include "instruments/common/live/accumulator.h"

#include "spectrum/spec_graph.h"

#include <algorithm>
#include <climits>

namespace live {

LiveAccumulator::LiveAccumulator(int channels, int distributionSize, int seriesStart, int seriesCapacity)
    : m_acc(QVector<int>(std::max(channels, 0), 0), 0, 0, 0, 0, 0.0f),
      m_distribution(std::max(distributionSize, 0), 0),
      m_series(seriesCapacity)
{
    // CountSeries::reset() cuts the length to the capacity: 20000 zeros asked of a series of 16001
    // become 16001.
    m_series.reset(seriesStart < 0 ? m_distribution.size() : seriesStart, 0);
}

void LiveAccumulator::add(const Spectrum &s)
{
    addSpectrum(s);
    // Clamped while still unsigned; a larger total would turn negative in the cast and miss the
    // distribution.
    addTotal(static_cast<long long>(std::min<unsigned long long>(s.totalCount(), LLONG_MAX)));
}

void LiveAccumulator::addSpectrum(const Spectrum &s)
{
    m_acc += s;
    ++m_samples;
}

void LiveAccumulator::addTotal(long long total)
{
    // With a distribution of 1024, a total of 1023 lands in the last bin, while 1024 goes into the
    // series only.
    if (total >= 0 && total < m_distribution.size()) ++m_distribution[int(total)];
    addSeriesValue(total);
}

void LiveAccumulator::addSeriesValue(long long total)
{
    m_series.pushNewest(int(std::clamp<long long>(total, INT_MIN, INT_MAX)));
}

void LiveAccumulator::reset()
{
    resetSpectrum();
    resetDistribution();
    resetSeries();
}

void LiveAccumulator::resetSpectrum()
{
    m_acc.clear();
    m_samples = 0;
}

void LiveAccumulator::resetDistribution() { m_distribution.fill(0); }

void LiveAccumulator::resetSeries() { m_series.reset(m_series.size(), 0); }

long long LiveAccumulator::channelSum() const
{
    long long sum = 0;
    for (int v : m_acc.data()) sum += v;
    return sum;
}

// The limit is an upper bound: toVector() returns a shorter series whole, without padding.
QVector<int> LiveAccumulator::seriesData() const { return m_series.toVector(GRAPH_MAX_CHANNELS); }

int LiveAccumulator::graphTime(unsigned long long t) { return t > unsigned(INT_MAX) ? INT_MAX : int(t); }

void LiveAccumulator::show(specGraphWidget &graph, const Spectrum &latest, const Slots &where) const
{
    const int live = graphTime(where.latestTimes ? latest.liveTime() : m_acc.liveTime());
    const int clock = graphTime(where.latestTimes ? latest.clockTime() : m_acc.clockTime());
    if (where.accumulated >= 0) graph.liveData(live, clock, m_acc.data(), where.accumulated);
    if (where.single >= 0)
        graph.liveData(graphTime(latest.liveTime()), graphTime(latest.clockTime()), latest.data(), where.single);
    if (where.distribution >= 0) graph.liveData(live, clock, m_distribution, where.distribution);
    if (where.series >= 0) graph.liveData(live, clock, seriesData(), where.series);
    if (where.accumulated >= 0) graph.setFwhm(latest.fwhmCs137(), where.accumulated);
    if (where.single >= 0) graph.setFwhm(latest.fwhmCs137(), where.single);
}

} // namespace live
