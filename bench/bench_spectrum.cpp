// Repaints of the spectrum graph: ten 4096-channel slots on the logarithmic
// scale, the full redraw and the read-out overlay alone.

#include "spectrum/spec_graph.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QVector>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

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

// A full redraw: the slots published again and the plot rebuilt.
void BM_FullRepaint(benchmark::State &st)
{
    const int channels = static_cast<int>(st.range(0));
    auto g = makeGraph(channels, st.range(1) != 0);
    for (auto _ : st) {
        g->displayGraph();
        g->repaint();
    }
    st.counters["slots"] = GRAPH_SLOTS;
    st.counters["plot_px"] = g->plotRect().width();
}
BENCHMARK(BM_FullRepaint)->Args({4096, 1})->Args({4096, 0})->Args({1024, 1})->Args({16001, 1})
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

// One live update of the current slot (what an instrument's spectrum event costs).
void BM_LiveUpdate(benchmark::State &st)
{
    auto g = makeGraph(4096, true);
    const QVector<int> counts = spectrum(4096, 3);
    for (auto _ : st) {
        g->liveData(1000, 1000, counts, 0);
        g->repaint();
    }
}
BENCHMARK(BM_LiveUpdate)->Unit(benchmark::kMillisecond);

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
