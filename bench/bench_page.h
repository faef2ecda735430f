#ifndef ORVANE_BENCH_BENCH_PAGE_H
#define ORVANE_BENCH_BENCH_PAGE_H

// What the benchmarks of a device tab's page share: the device connected to a
// simulated instrument over loopback TCP with its protocols registered, the page
// as tab 1 of a tab widget wired to its tabSwitched (as the device tab holds it),
// and main() with an offscreen QApplication and settings of the run's own.

#include "app/orv_application.h"
#include "device/protocol.h"
#include "device/pxx_device.h"
#include "link/pxx_comm.h"
#include "tests/sim/sim.h"
#include "tests/support/leak_check.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace benchpage {

// Starts the link library and connects `dev` to the instrument at `conn`; true
// once it identified as `type` and took every protocol.
inline bool connectDevice(PXXDevice &dev, const std::string &conn, int type,
                          const std::vector<std::shared_ptr<Protocol>> &protocols)
{
    if (PXX_init(nullptr, nullptr, nullptr) != 0) return false;
    QEventLoop loop;
    QObject::connect(&dev, &PXXDevice::connected, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (!dev.connect(QString::fromStdString(conn))) return false;
    loop.exec();
    if (dev.type() != type) return false;
    for (const auto &p : protocols)
        if (!dev.registerProtocol(p)) return false;
    return true;
}

// The same with the simulator in this process, which it lets listen.
inline bool connectDevice(PXXDevice &dev, orvsim::Simulator &sim, int type,
                          const std::vector<std::shared_ptr<Protocol>> &protocols)
{
    return sim.listenTcp() > 0 && connectDevice(dev, sim.tcpConnString(), type, protocols);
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

// The same for a page without a tab-switch slot.
inline void hostWidget(QTabWidget &host, QWidget *page, const QString &title)
{
    host.addTab(new QWidget, QStringLiteral("Summary"));
    host.addTab(page, title);
    host.resize(1400, 860);
    host.show();
    host.setCurrentIndex(1);
}

typedef std::chrono::steady_clock Clock;
inline double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Lets the window system show what was made visible, so that the read paints as
// an operator's would.
inline void settle()
{
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The longest time the event loop went without running while it lived: how long
// a click on Cancel, or the bar's next step, could wait. A timer a few
// milliseconds apart, whose every firing is an event run.
class EventGaps {
public:
    EventGaps()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { mark(); });
        last_ = Clock::now();
        timer_.start(5);
    }
    // Up to now, the end of the read included.
    double longestMs()
    {
        mark();
        return longest_ * 1000.0;
    }

private:
    void mark()
    {
        const Clock::time_point now = Clock::now();
        longest_ = std::max(longest_, seconds(now - last_));
        last_ = now;
    }
    QTimer timer_;
    Clock::time_point last_;
    double longest_ = 0;
};

// The longest an operator may wait for the bar or Cancel during a read.
const double kResponseTargetMs = 100.0;

// A read of `records` records into a page's table, timed beside the same records
// straight through the protocol (once before and once after it, taken together):
// the transfer's time per record, what the page adds to it per record, and their
// ratio (at most 1 is the page keeping up with the link); the longest time events
// waited during the read beside the most they may.
inline void reportRead(benchmark::State &state, int records, double transfer_s, double page_s, double longest_gap_ms)
{
    state.counters["records"] = records;
    state.counters["records_per_s"] = records / page_s;
    state.counters["ms_transfer_per_record"] = transfer_s * 1000.0 / records;
    state.counters["ms_outside_transfer_per_record"] = (page_s - transfer_s) * 1000.0 / records;
    state.counters["outside_to_transfer"] = (page_s - transfer_s) / transfer_s;
    state.counters["ms_longest_without_events"] = longest_gap_ms;
    state.counters["ms_events_target"] = kResponseTargetMs;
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
    OrvApplication app(argc, argv);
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
