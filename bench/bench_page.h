#ifndef ORVANE_BENCH_BENCH_PAGE_H
#define ORVANE_BENCH_BENCH_PAGE_H

// What the benchmarks of a device tab's page share: the device connected to a
// simulated instrument over loopback TCP with its protocols registered, the page
// as tab 1 of a tab widget wired to its tabSwitched (as the device tab holds it),
// and main() with an offscreen QApplication and settings of the run's own.

#include "device/protocol.h"
#include "device/pxx_device.h"
#include "link/pxx_comm.h"
#include "tests/sim/sim.h"
#include "tests/support/leak_check.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace benchpage {

// Starts the link library, lets the simulator listen and connects `dev` to it;
// true once it identified as `type` and took every protocol.
inline bool connectDevice(PXXDevice &dev, orvsim::Simulator &sim, int type,
                          const std::vector<std::shared_ptr<Protocol>> &protocols)
{
    if (PXX_init(nullptr, nullptr, nullptr) != 0 || sim.listenTcp() <= 0) return false;
    QEventLoop loop;
    QObject::connect(&dev, &PXXDevice::connected, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (!dev.connect(QString::fromStdString(sim.tcpConnString()))) return false;
    loop.exec();
    if (dev.type() != type) return false;
    for (const auto &p : protocols)
        if (!dev.registerProtocol(p)) return false;
    return true;
}

// The page as tab 1, shown and entered.
template <class Page>
void hostPage(QTabWidget &host, Page *page)
{
    host.addTab(new QWidget, QStringLiteral("Summary"));
    host.addTab(page, QStringLiteral("Stored data"));
    QObject::connect(&host, &QTabWidget::currentChanged, page, &Page::tabSwitched);
    host.resize(1400, 860);
    host.show();
    host.setCurrentIndex(1);
}

// main(): runs the benchmarks, then `done` (which closes the page and the device)
// and shuts the link library.
inline int runBenchmarks(int argc, char **argv, const std::function<void()> &done)
{
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The offscreen platform plugin never frees its screen objects.
    testsupport::pauseLeakCheck();
    QApplication app(argc, argv);
    testsupport::resumeLeakCheck();
    QApplication::setOrganizationName(QStringLiteral("Maltrove"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (done) done();
    PXX_shut();
    return 0;
}

} // namespace benchpage

#endif
