// Peak search and identification of a 1024-channel spectrum.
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

#include <chrono>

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
