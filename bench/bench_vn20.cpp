// The VN-20 look-up-table upload, as the linearisation wizard sends it: 64 erase
// writes of "etc/lut_erase" and 512 writes of 256 bytes of "etc/lut", each a whole
// device-file transfer (buffer information, a chunk, the commit), to the simulator
// over loopback TCP through the link library and the P10 protocol. The time of one
// iteration is the time of one upload; "seconds" repeats it.
//
//   cmake --build build/bench --target bench_vn20 && build/bench/bench/bench_vn20

#include "app/orv_application.h"
#include "device/p10_protocol.h"
#include "device/pxx_device.h"
#include "instruments/vn20/vn20_lin_wizard.h"
#include "link/pxx_comm.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_vn20.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<orvsim::Simulator> g_sim;
std::unique_ptr<PXXDevice> g_device;
std::shared_ptr<P10Protocol> g_p10;
std::unique_ptr<VN20LinWizard> g_wizard;

bool setUp()
{
    if (PXX_init(nullptr, nullptr, nullptr) != 0) return false;
    g_sim = std::make_unique<orvsim::Simulator>(orvsim::configForType(9));
    g_sim->withInstrument([](orvsim::Instrument &in) { orvsim::installVn20(in); });
    if (g_sim->listenTcp() <= 0) return false;
    g_device = std::make_unique<PXXDevice>();
    bool connected = false;
    QObject::connect(g_device.get(), &PXXDevice::connected, [&] { connected = true; });
    if (!g_device->connect(QString::fromStdString(g_sim->tcpConnString()))) return false;
    QElapsedTimer t;
    t.start();
    while (!connected && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!connected) return false;
    g_p10 = std::make_shared<P10Protocol>();
    if (!g_device->registerProtocol(g_p10)) return false;
    g_wizard = std::make_unique<VN20LinWizard>(nullptr, g_p10, false);
    QByteArray table(VN20LinWizard::kFileBytes, 0);
    for (int i = 0; i + 1 < table.size(); i += 2) table[i] = char((i / 256) & 0xFF);
    QDataStream in(table);
    return g_wizard->loadLUTFromStream(in);
}

void BM_Vn20LutUpload(benchmark::State &state)
{
    for (auto _ : state) {
        if (!g_wizard->uploadLUT()) {
            state.SkipWithError("the upload failed");
            break;
        }
    }
    state.counters["writes"] = 576;
}
BENCHMARK(BM_Vn20LutUpload)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    OrvApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!setUp()) {
        std::fprintf(stderr, "bench_vn20: no simulated VN-20\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    g_wizard.reset();
    g_device.reset();
    g_p10.reset();
    g_sim.reset();
    PXX_shut();
    return 0;
}
