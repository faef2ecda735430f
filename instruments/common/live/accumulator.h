#ifndef ORVANE_INSTRUMENTS_COMMON_LIVE_ACCUMULATOR_H
#define ORVANE_INSTRUMENTS_COMMON_LIVE_ACCUMULATOR_H

// What a device tab keeps of the live spectra its instrument sends: their sum
// (counts, 64-bit live and clock times, totals), how many were summed, the
// distribution of their total counts and the newest-first series of those
// totals for the "Total count" layer.
//
//     LiveAccumulator acc(1024, 1024);      // 1024 channels, totals 0..1023, series of 1024 zeros
//     acc.add(*spectrum);                   // every live spectrum
//     acc.show(*graph, *spectrum);          // slots 0 to 3 of the shared layer scheme
//     acc.accumulated().deadTime(); acc.samples(); acc.averageTotal();
//     acc.reset();                          // "Start measure": zeros, lengths kept
//
// The series holds at most what a graph slot shows (16001 values): past that
// the oldest value drops, so a tab that runs for days keeps a bounded trend and
// adding a value never moves the others.
//
// Tabs with a second resolution keep a second accumulator without distribution
// (distributionSize 0, seriesStart 0) and feed it with addSpectrum(); tabs
// whose per-spectrum total is not the spectrum's own (one detector of two)
// call addSpectrum() and addTotal() themselves.

#include "instruments/common/live/count_series.h"

#include "device/spectrum.h"

#include <QVector>

#include <cstdint>

class specGraphWidget;

namespace live {

class LiveAccumulator {
public:
    // The graph slots show() fills; -1 leaves that layer alone.
    struct Slots {
        int accumulated = 0;
        int single = 1;
        int distribution = 2;
        int series = 3;
        // Every layer drawn with the latest spectrum's times (a tab whose
        // instrument reports each second on its own), not the summed ones.
        bool latestTimes = false;
    };

    // `channels` of the sum; totals 0 to distributionSize - 1 are counted; the
    // series starts as `seriesStart` zeros (-1: as many as the distribution).
    explicit LiveAccumulator(int channels, int distributionSize = 0, int seriesStart = -1,
                             int seriesCapacity = CountSeries<int>::kDefaultCapacity);

    // One live spectrum: into the sum, its total into the distribution and the
    // series, one more sample.
    void add(const Spectrum &s);
    // Only into the sum (counts, times, total) and the sample count.
    void addSpectrum(const Spectrum &s);
    // Only into the distribution (when 0 <= total < its size) and the series.
    void addTotal(long long total);
    // Only into the series (a trend that is no measurement: a survey).
    void addSeriesValue(long long total);

    // Everything back to zero: the sum (channel count kept), the distribution and
    // the series (their lengths kept), the sample count.
    void reset();
    void resetSpectrum();
    void resetDistribution();
    void resetSeries();

    const Spectrum &accumulated() const { return m_acc; }
    unsigned long long liveTime() const { return m_acc.liveTime(); }
    unsigned long long clockTime() const { return m_acc.clockTime(); }
    unsigned long long totalCount() const { return m_acc.totalCount(); }
    // The sum of the summed channel counts, without the 32-bit wrap of Spectrum::sum().
    long long channelSum() const;
    // Spectra summed since construction or the last reset.
    unsigned long long samples() const { return m_samples; }
    // totalCount() / samples(), 0 before the first sample.
    unsigned long long averageTotal() const { return m_samples ? m_acc.totalCount() / m_samples : 0; }

    const QVector<int> &distribution() const { return m_distribution; }
    const CountSeries<int> &series() const { return m_series; }
    // The newest values of the series, as many as a graph slot takes.
    QVector<int> seriesData() const;

    // Draws the sum, the latest spectrum, the distribution and the series into
    // their slots: the latest with its own times, the others with the summed
    // times (or the latest's, see Slots); slots 0 and 1 get the latest
    // spectrum's FWHM.
    void show(specGraphWidget &graph, const Spectrum &latest, const Slots &where) const;
    void show(specGraphWidget &graph, const Spectrum &latest) const { show(graph, latest, Slots()); }

    // A time as the graph takes it: clamped to the int range.
    static int graphTime(unsigned long long t);

private:
    Spectrum m_acc;
    QVector<int> m_distribution;
    CountSeries<int> m_series;
    unsigned long long m_samples = 0;
};

} // namespace live

#endif
