// Repaints of the spectrum graph: ten slots of 4096 (or 1024, 16001) channels on
// the logarithmic scale, a full redraw with new spectra in every slot (in the
// same scale, and with the scale changing every time), one live update of a
// slot, and the read-out overlay alone. Every spectrum drawn differs from the
// one drawn before it, so nothing of the previous picture stands.

#include "spectrum/spec_graph.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QVector>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

typedef std::chrono::steady_clock Clock;

// The time a repaint took on average beside the most it may take.
void reportTarget(benchmark::State &st, Clock::duration spent, double target_ms)
{
    const double ms = std::chrono::duration<double, std::milli>(spent).count() / double(st.iterations());
    st.counters["ms_per_repaint"] = ms;
    st.counters["target_ms"] = target_ms;
    st.counters["to_target"] = ms / target_ms;
}

QVector<int> spectrum(int channels, int seed)
{
    std::mt19937 rng(static_cast<unsigned>(seed));
    QVector<int> v(channels);
    for (int i = 0; i < channels; ++i) {
        const double ch = i * 1024.0 / channels;
        double y = 5000 * std::exp(-ch / 70.0) + 400 * std::exp(-ch / 350.0) + 5;
        for (double line : {186.0, 220.0, 443.0, 487.0, 870.0}) {
            const double z = (ch - line) / (0.07 * line + 4);
            y += 2000.0 / (1 + seed) * std::exp(-2.77 * z * z);
        }
        std::poisson_distribution<int> p(y);
        v[i] = p(rng);
    }
    return v;
}

std::unique_ptr<specGraphWidget> makeGraph(int channels, bool log)
{
    auto g = std::make_unique<specGraphWidget>(nullptr, 1, channels, false, true);
    g->resize(1200, 500);
    g->show();
    // repaint() draws nothing until the window is exposed.
    for (int i = 0; i < 1000 && !(g->windowHandle() && g->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int s = 0; s < GRAPH_SLOTS; ++s) {
        g->liveData(1000, 1000, spectrum(channels, s), s);
        g->spectEnable(s, 1);
    }
    if (log) g->scaleLog();
    g->displayGraph();
    g->repaint();
    return g;
}

// Two sets of ten spectra; with `rescaled` the second set is ten times higher,
// so the y axis changes with every redraw.
struct SlotSets {
    QVector<int> set[2][GRAPH_SLOTS];
    SlotSets(int channels, bool rescaled)
    {
        for (int s = 0; s < GRAPH_SLOTS; ++s) {
            set[0][s] = spectrum(channels, s);
            set[1][s] = spectrum(channels, s + GRAPH_SLOTS);
            if (rescaled)
                for (int &v : set[1][s]) v *= 10;
        }
    }
    void publish(specGraphWidget *g, int which) const
    {
        for (int s = 0; s < GRAPH_SLOTS; ++s) g->liveData(1000, 1000, set[which][s], s);
        g->displayGraph();
    }
};

// A full redraw: new spectra in all ten slots, published and drawn.
void BM_FullRepaint(benchmark::State &st)
{
    const int channels = static_cast<int>(st.range(0));
    auto g = makeGraph(channels, st.range(1) != 0);
    const SlotSets sets(channels, st.range(2) != 0);
    int which = 0;
    const Clock::time_point t0 = Clock::now();
    for (auto _ : st) {
        which ^= 1;
        sets.publish(g.get(), which);
        g->repaint();
    }
    const Clock::duration spent = Clock::now() - t0;
    st.counters["slots"] = GRAPH_SLOTS;
    st.counters["plot_px"] = g->plotRect().width();
    // 4096 channels in at most 2 ms, 1024 in at most 1.5 ms.
    if (channels == 4096 || channels == 1024) reportTarget(st, spent, channels == 4096 ? 2.0 : 1.5);
}
BENCHMARK(BM_FullRepaint)
    ->ArgNames({"channels", "log", "rescaled"})
    ->Args({4096, 1, 0})
    ->Args({4096, 1, 1})
    ->Args({4096, 0, 0})
    ->Args({1024, 1, 0})
    ->Args({1024, 1, 1})
    ->Args({16001, 1, 0})
    ->Unit(benchmark::kMillisecond);

// A pointer move: the read-out changes and only the overlay is drawn again.
void BM_ReadoutRepaint(benchmark::State &st)
{
    auto g = makeGraph(4096, true);
    int x = 100;
    for (auto _ : st) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 250), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(g.get(), &move);
        g->repaint();
        x = x >= 1100 ? 100 : x + 7;
    }
}
BENCHMARK(BM_ReadoutRepaint)->Unit(benchmark::kMillisecond);

// One live update of the current slot (what an instrument's spectrum event
// costs): slot 0 takes a new spectrum each time, the other nine stay.
void BM_LiveUpdate(benchmark::State &st)
{
    const int channels = static_cast<int>(st.range(0));
    auto g = makeGraph(channels, true);
    const QVector<int> counts[2] = {spectrum(channels, 3), spectrum(channels, 3 + GRAPH_SLOTS)};
    int which = 0;
    const Clock::time_point t0 = Clock::now();
    for (auto _ : st) {
        which ^= 1;
        g->liveData(1000, 1000, counts[which], 0);
        g->repaint();
    }
    reportTarget(st, Clock::now() - t0, 1.0);
}
BENCHMARK(BM_LiveUpdate)->ArgName("channels")->Arg(4096)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
