// The F77-A V2 measurement-log export from the simulator over loopback TCP: 1000
// entries per iteration, each read as one 7736-byte reply and written as a CSV row
// and three spectrum files, through the page's own export with its progress. The
// counter entries_per_second is the figure to report. Every file is written whole
// and synced to its disk, so the folder's file system sets much of the pace
// (TMPDIR=/dev/shm measures the rest); the reads alone are measured beside it.

#include "app/device_panel.h"
#include "app/orv_application.h"
#include "device/p17_comm.h"
#include "instruments/f77av2/f77av2_data.h"
#include "instruments/f77av2/f77av2_device_ui.h"
#include "instruments/register_tabs.h"
#include "link/pxx_comm.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_p17.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const int kEntries = 1000;

std::unique_ptr<orvsim::Simulator> g_sim;
std::unique_ptr<DevicePanel> g_panel;
F77AV2Data *g_page = nullptr;

bool setUp()
{
    if (PXX_init(nullptr, nullptr, nullptr) != 0) return false;
    registerInstrumentTabs();
    g_sim = std::make_unique<orvsim::Simulator>(orvsim::configForType(17));
    g_sim->withInstrument([](orvsim::Instrument &in) {
        orvsim::P17Records &s = orvsim::p17State(in);
        s.live.clear();
        s.spectra.clear();
        for (int i = 0; i < kEntries; ++i) {
            orvsim::P17Live l;
            l.id = uint32_t(i + 1);
            l.group_id = uint32_t(i / 100 + 1);
            for (auto &d : l.det) {
                d.counts.resize(1024);
                for (int c = 0; c < 1024; ++c) d.counts[size_t(c)] = uint16_t((c * 7 + i) % 500);
            }
            s.spectra.push_back(orvsim::p17LogEntry(l));
        }
    });
    if (g_sim->listenTcp() <= 0) return false;
    g_panel = std::make_unique<DevicePanel>();
    if (!g_panel->init(QString::fromStdString(g_sim->tcpConnString()))) return false;
    if (!QTest::qWaitFor([] { return g_panel->status() != DevicePanel::CONNECTING; }, 5000)) return false;
    auto *tab = qobject_cast<F77AV2DeviceUI *>(g_panel->deviceUI());
    g_page = tab ? tab->dataPage() : nullptr;
    return g_page != nullptr;
}

void BM_F77MeasurementExport_1000Entries(benchmark::State &state)
{
    P17_log_info info{};
    info.initialized = 1;
    info.spect_count = kEntries;
    int64_t entries = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const F77AV2Data::Export x = g_page->exportMeasurements(dir.path(), info);
        if (!x.logWritten || x.outcome.done != kEntries || x.failedFiles != 0) {
            state.SkipWithError("the export did not write every entry");
            break;
        }
        entries += x.outcome.done;
    }
    state.counters["entries_per_second"] = benchmark::Counter(double(entries), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_F77MeasurementExport_1000Entries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same entries read alone, without the files: what the link and the simulator
// take of the export's time.
void BM_F77EntryReads_1000Entries(benchmark::State &state)
{
    auto *tab = qobject_cast<F77AV2DeviceUI *>(g_panel->deviceUI());
    auto entry = std::make_unique<P17_log_spect_entry>();
    int64_t entries = 0;
    for (auto _ : state) {
        for (int i = 0; i < kEntries; ++i) {
            int length = 0;
            if (!tab->p17Protocol()->spectEntry(i, *entry, length)) {
                state.SkipWithError("an entry did not arrive");
                return;
            }
        }
        entries += kEntries;
    }
    state.counters["entries_per_second"] = benchmark::Counter(double(entries), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_F77EntryReads_1000Entries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The tab keeps its splitter in the settings: never a real user's store.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    OrvApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Maltrove"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!setUp()) {
        std::fprintf(stderr, "bench_probes: set-up failed\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_panel.reset();
    g_sim.reset();
    PXX_shut();
    return 0;
}
