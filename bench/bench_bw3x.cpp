// Downloading and exporting a 1000-entry BW-3x stabilisation log from a simulated
// instrument over loopback TCP, through the real link library and the "Data"
// page; the rate is reported as entries per second.
//
//     build/bench/bench/bench_bw3x

#include "app/device_panel.h"
#include "instruments/bw3x/bw35_data.h"
#include "instruments/bw3x/bw35_device_ui.h"
#include "instruments/register_tabs.h"
#include "link/pxx_comm.h"
#include "tests/app/modal_driver.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_p4.h"
#include "tests/sim/sim_p4_entries.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

const int kEntries = 1000;

struct Bench {
    // The panel goes before the instrument it talks to.
    std::unique_ptr<orvsim::Simulator> sim;
    std::unique_ptr<DevicePanel> panel;
    ~Bench()
    {
        panel.reset();
        QCoreApplication::processEvents();
    }
    BW35DeviceUI *tab = nullptr;

    bool open()
    {
        sim = std::make_unique<orvsim::Simulator>(orvsim::configForType(4));
        sim->withInstrument([](orvsim::Instrument &in) {
            orvsim::installBw3x(in);
            std::vector<orvsim::Bytes> entries;
            for (int i = 0; i < kEntries; ++i) {
                orvsim::P4StabFields f;
                f.id = uint32_t(i + 1);
                f.has_spectrum = 1;
                entries.push_back(orvsim::p4StabEntry(f));
            }
            in.state<orvsim::P4Records>().logs["stab"].entries = entries;
        });
        if (sim->listenTcp() <= 0) return false;
        panel = std::make_unique<DevicePanel>();
        if (!panel->init(QString::fromStdString(sim->tcpConnString()))) return false;
        if (!QTest::qWaitFor([&] { return panel->status() != DevicePanel::CONNECTING; }, 5000)) return false;
        tab = qobject_cast<BW35DeviceUI *>(panel->deviceUI());
        return tab != nullptr;
    }
    void press(const char *name) { QTest::mouseClick(tab->dataPage()->findChild<QPushButton *>(name), Qt::LeftButton); }
};

void BM_StabLogDownload(benchmark::State &state)
{
    Bench b;
    if (!b.open()) {
        state.SkipWithError("no simulated BW-3x");
        return;
    }
    for (auto _ : state) b.press("stab_read_btn");
    state.counters["entries/s"] = benchmark::Counter(double(kEntries), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StabLogDownload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_StabLogExport(benchmark::State &state)
{
    Bench b;
    if (!b.open()) {
        state.SkipWithError("no simulated BW-3x");
        return;
    }
    QTemporaryDir out;
    for (auto _ : state) {
        testsupport::ModalDriver modal;
        modal.files.push_back(out.path());
        b.press("stab_save_btn");
    }
    if (!QFile::exists(out.path() + "/stab_20000004/stab.log")) state.SkipWithError("no stab.log written");
    state.counters["entries/s"] = benchmark::Counter(double(kEntries), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StabLogExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Settings go to a folder of the run's own, never a user's store.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    registerInstrumentTabs();
    if (PXX_init(nullptr, nullptr, nullptr) != 0) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PXX_shut();
    return 0;
}
