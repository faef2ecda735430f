// Peak search and identification of a 1024-channel spectrum; the peak search also
// over a set of 31 NaI-like spectra as a field instrument records them (each
// line's photopeak with its Compton continuum and backscatter peak over a falling
// background, sources and strengths varied), beside the synthetic one.
//
// The second argument 1 runs with a log redirect that hears every module, so that
// each trace line ("ANAL_PP", "IDENT1", "IDENT2") is formatted as it always was
// before the logger learnt to skip lines nobody receives; 0 is the program's case,
// where no console channel shows those modules. Both run side by side:
//     bench_analysis --benchmark_filter='PeakSearch/0|Identify'

#include "analysis/XP_subr.h"
#include "analysis/effi.h"
#include "analysis/ident.h"
#include "analysis/nuclib.h"
#include "link/log.h"
#include "tests/analysis/synth_spectrum.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<int32_t> mixed_spectrum() { return synth::make(synth::mixed()); }

const float kCal[3] = {0, 3, 0};

int swallow(const char *, int, const char *) { return 1; }

// Every trace line formatted (and dropped) while it lives, when asked for.
struct TraceFormatted {
    explicit TraceFormatted(bool on) : on_(on)
    {
        if (on_) log_redirect(swallow);
    }
    ~TraceFormatted()
    {
        if (on_) log_redirect(nullptr);
    }
    bool on_;
};

void BM_PeakSearch(benchmark::State &st)
{
    auto counts = mixed_spectrum();
    XP_peak out[200];
    unsigned flags = (unsigned)st.range(0);
    TraceFormatted trace(st.range(1) != 0);
    int n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        n = XP_search_peaks(counts.data(), 1024, 220, 8, out, 200, kCal, 0, flags);
        benchmark::DoNotOptimize(out);
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                      double(st.iterations());
    st.counters["peaks"] = n;
    // 1024 channels in at most 0.1 ms.
    st.counters["us_per_search"] = us;
    st.counters["target_us"] = 100.0;
    st.counters["to_target"] = us / 100.0;
}
BENCHMARK(BM_PeakSearch)
    ->ArgNames({"flags", "trace_formatted"})
    ->ArgsProduct({{0, XP_FLAG_FWHM_CHECK, XP_FLAG_FWHM_CHECK | XP_FLAG_DECODE_DOUBLETS}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

// A NaI-like spectrum of these lines (keV) at 3 keV per channel: each photopeak
// with the Compton continuum of its line (rising toward the Compton edge, the edge
// smeared by the detector's resolution, more of it the higher the energy) and a
// backscatter peak, over a falling background, with Poisson noise.
std::vector<int32_t> naiSpectrum(const std::vector<double> &energies, double counts, double background,
                                 unsigned seed)
{
    const int n = 1024;
    const double keVPerChannel = kCal[1];
    synth::Spectrum s;
    s.flat = background * 0.05;
    s.slope_amp = background;
    s.slope_len = 120;
    s.noise = false;
    std::vector<double> expected(n, 0.0);
    for (double e : energies) {
        s.lines.push_back(synth::line_at(e, counts));
        const double backscatter = e / (1 + 2 * e / 511.0);
        synth::Line b = synth::line_at(backscatter, counts * 0.06);
        b.fwhm *= 1.6;
        s.lines.push_back(b);
        // The continuum: its counts from the photofraction of the line's energy.
        const double photofraction = std::min(0.9, 0.35 * std::pow(662.0 / e, 0.6));
        const double total = counts * (1 / photofraction - 1);
        const double edge = e - backscatter;
        const double edgeChannel = edge / keVPerChannel;
        const double sigma = synth::nai_fwhm(std::max(edgeChannel, 1.0), 8) / 2.3548200450309493;
        std::vector<double> shape(n, 0.0);
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            const double x = i / edgeChannel;
            // Flat at low energies, rising into the edge, then falling off as the
            // resolution smears it.
            const double rise = 1 + 1.5 * x * x;
            const double cut = 0.5 * std::erfc((i - edgeChannel) / (sigma * std::sqrt(2.0)));
            shape[size_t(i)] = rise * cut;
            sum += shape[size_t(i)];
        }
        for (int i = 0; i < n && sum > 0; ++i) expected[size_t(i)] += total * shape[size_t(i)] / sum;
    }
    const std::vector<int32_t> peaks = synth::make(s);
    std::vector<int32_t> out(n);
    std::mt19937 rng(seed);
    for (int i = 0; i < n; ++i) {
        const double v = expected[size_t(i)] + peaks[size_t(i)];
        std::poisson_distribution<int> pd(v > 0 ? v : 1e-9);
        out[size_t(i)] = v > 0 ? pd(rng) : 0;
    }
    return out;
}

// 31 spectra: eight sources (single lines, pairs, the thorium and uranium series,
// mixes), each at several strengths and seeds.
const std::vector<std::vector<int32_t>> &realisticSpectra()
{
    static const std::vector<std::vector<int32_t>> set = [] {
        const std::vector<std::vector<double>> sources = {
            {662},                                  // Cs-137
            {1173, 1332},                           // Co-60
            {1461},                                 // K-40
            {59.5},                                 // Am-241
            {81, 356},                              // Ba-133
            {238.6, 583, 911, 2614},                // Th-232 series
            {186, 352, 609, 1764},                  // Ra-226 series
            {364, 662, 1461},                       // I-131, Cs-137 and K-40
        };
        std::vector<std::vector<int32_t>> out;
        for (int k = 0; k < 31; ++k) {
            const double counts = 2000.0 * std::pow(3.0, k % 4);
            const double background = 40.0 * (1 + k % 3);
            out.push_back(naiSpectrum(sources[size_t(k) % sources.size()], counts, background, unsigned(k + 1)));
        }
        return out;
    }();
    return set;
}

void BM_PeakSearchRealistic(benchmark::State &st)
{
    const std::vector<std::vector<int32_t>> &set = realisticSpectra();
    XP_peak out[200];
    const unsigned flags = (unsigned)st.range(0);
    std::vector<double> each(set.size(), 0.0);
    int peaks = 0;
    for (auto _ : st) {
        peaks = 0;
        for (size_t i = 0; i < set.size(); ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            peaks += XP_search_peaks(set[i].data(), 1024, 220, 8, out, 200, kCal, 0, flags);
            benchmark::DoNotOptimize(out);
            each[i] += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        }
    }
    const double it = double(st.iterations());
    double sum = 0, slowest = 0, fastest = 1e300;
    for (double t : each) {
        sum += t / it;
        slowest = std::max(slowest, t / it);
        fastest = std::min(fastest, t / it);
    }
    st.counters["spectra"] = double(set.size());
    st.counters["peaks_per_spectrum"] = double(peaks) / double(set.size());
    st.counters["us_per_search"] = sum / double(set.size());
    st.counters["us_fastest"] = fastest;
    st.counters["us_slowest"] = slowest;
    st.counters["target_us"] = 100.0;
    st.counters["to_target"] = sum / double(set.size()) / 100.0;
}
BENCHMARK(BM_PeakSearchRealistic)
    ->ArgName("flags")
    ->Arg(0)
    ->Arg(XP_FLAG_FWHM_CHECK)
    ->Arg(XP_FLAG_FWHM_CHECK | XP_FLAG_DECODE_DOUBLETS)
    ->Unit(benchmark::kMicrosecond);

void BM_Identify(benchmark::State &st)
{
    auto counts = mixed_spectrum();
    XP_peak peaks[200];
    int n = XP_search_peaks(counts.data(), 1024, 220, 8, peaks, 200, kCal, 0, 0);
    ident_result r;
    TraceFormatted trace(st.range(0) != 0);
    for (auto _ : st) {
        identify(peaks, n, &def_nuclide_lib_u, NUCLIB_FIXED_SIZE, 0, &r, effi_nai3x3_steel, 1);
        benchmark::DoNotOptimize(r);
    }
    st.counters["peaks"] = n;
    st.counters["nuclides"] = r.nnuclides;
}
BENCHMARK(BM_Identify)->ArgName("trace_formatted")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
