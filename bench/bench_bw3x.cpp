// The BW-3x "Data" page and a simulated instrument over loopback TCP, through the
// real link library and protocols (offscreen), the page shown as the operator's
// click implies:
// - reading stabilisation logs of 1,000 and 10,000 entries into the page's table:
//   entries per second, and the time per entry spent outside the transfer beside
//   the transfer's own (the same entries read straight through the protocol,
//   before and after the page's read);
// - exporting the 1,000-entry log: entries per second.
//
//     build/bench/bench/bench_bw3x

#include "bench/bench_page.h"
#include "device/p2_protocol.h"
#include "device/p3_protocol.h"
#include "device/p4_protocol.h"
#include "instruments/bw3x/bw35_data.h"
#include "tests/app/modal_driver.h"
#include "tests/sim/sim_p4.h"
#include "tests/sim/sim_p4_entries.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

// One simulator, device and page, shared by the benchmarks below because connecting and building
// the page is set-up they must not time.
struct Page {
    std::unique_ptr<orvsim::Simulator> sim;
    std::unique_ptr<PXXDevice> dev;
    std::shared_ptr<P3Protocol> p3 = std::make_shared<P3Protocol>();
    std::shared_ptr<P2Protocol> p2 = std::make_shared<P2Protocol>();
    std::shared_ptr<P4Protocol> p4 = std::make_shared<P4Protocol>();
    std::unique_ptr<QTabWidget> host;
    BW35Data *page = nullptr;

    // The simulator gets its instrument and a first log before the device connects. A hidden table
    // counts as failure, since reading into it would leave out the cost of showing rows.
    bool open()
    {
        sim = std::make_unique<orvsim::Simulator>(orvsim::configForType(4));
        sim->withInstrument([](orvsim::Instrument &in) { orvsim::installBw3x(in); });
        entries(1000);
        dev = std::make_unique<PXXDevice>();
        if (!benchpage::connectDevice(*dev, *sim, 4, {p3, p2, p4})) return false;
        host = std::make_unique<QTabWidget>();
        page = new BW35Data(p3, p4);
        benchpage::hostWidget(*host, page, QStringLiteral("Data"));
        benchpage::settle();
        return table()->isVisible();
    }
    QTableView *table() const { return page->findChild<QTableView *>(QStringLiteral("stab_table_view")); }
    void entries(int n)
    {
        sim->withInstrument([n](orvsim::Instrument &in) {
            std::vector<orvsim::Bytes> entries;
            entries.reserve(size_t(n));
            for (int i = 0; i < n; ++i) {
                orvsim::P4StabFields f;
                f.id = uint32_t(i + 1);
                f.has_spectrum = 1;
                entries.push_back(orvsim::p4StabEntry(f));
            }
            // Replaces the whole log, so nothing of an earlier, longer one remains.
            in.state<orvsim::P4Records>().logs["stab"].entries = entries;
        });
    }
    // The entries straight through the protocol: the transfer alone.
    double transfer()
    {
        // The tag that comes with the count is handed back with each entry request. The clock
        // starts after this call, so the count is not part of the transfer time.
        int n = 0, tag = 0;
        if (!p4->getStabLogNumEntries(n, tag)) return 0;
        std::unique_ptr<P4_stab_log_entry> e(new P4_stab_log_entry());
        const benchpage::Clock::time_point t0 = benchpage::Clock::now();
        for (int index = n - 1; index >= 0; --index) {
            // The one buffer serves all entries; clearing it keeps fields of the previous entry
            // out of the next.
            std::memset(e.get(), 0, sizeof *e);
            p4->getStabLogEntry(index, tag, 1, *e);
        }
        return benchpage::seconds(benchpage::Clock::now() - t0);
    }
    // click() runs directly connected slots before it returns, so a caller can time the page's
    // work around it. The name must exist on the page, as the result is not checked.
    void press(const char *name) { page->findChild<QPushButton *>(QLatin1String(name))->click(); }
};

Page &page()
{
    // Function statics, so the set-up runs once, on the first call, and later calls get the same
    // page.
    static Page p;
    static bool ok = p.open();
    if (!ok) std::abort();
    return p;
}

void BM_StabLogDownload(benchmark::State &state)
{
    Page &p = page();
    const int n = int(state.range(0));
    p.entries(n);
    double transfer = 0, read = 0, gap = 0;
    for (auto _ : state) {
        // Half of the transfer before the read and half of the one after give their mean, evening
        // out drift in the machine's speed: 2.0 s and 2.4 s count as 2.2 s.
        transfer += p.transfer() / 2;
        const benchpage::Clock::time_point t0 = benchpage::Clock::now();
        benchpage::EventGaps gaps;
        p.press("stab_read_btn");
        read += benchpage::seconds(benchpage::Clock::now() - t0);
        gap = std::max(gap, gaps.longestMs());
        transfer += p.transfer() / 2;
        // An exact match also catches rows kept from an earlier read: 1,000 left over would make
        // 11,000 of 10,000.
        if (p.table()->model()->rowCount() != n) state.SkipWithError("not every entry became a row");
    }
    // Transfer and read are averaged over the iterations, while gap stays the longest of them all.
    const double it = double(state.iterations());
    benchpage::reportRead(state, n, transfer / it, read / it, gap);
}
BENCHMARK(BM_StabLogDownload)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_StabLogExport(benchmark::State &state)
{
    Page &p = page();
    const int n = 1000;
    // The download benchmark may have left 10,000 entries in the simulator.
    p.entries(n);
    QTemporaryDir out;
    for (auto _ : state) {
        // The driver has to exist, with its folder queued, before the press, because the dialogs
        // come up inside that call.
        testsupport::ModalDriver modal;
        modal.files.push_back(out.path());
        p.press("stab_save_btn");
    }
    if (QDir(out.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        state.SkipWithError("nothing exported");
    // The library multiplies this by the iterations and divides by the time: three exports of
    // 1,000 entries in 6 s give 500 per second.
    state.counters["entries/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StabLogExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The page is a static, so its widgets would otherwise live until after main returns. The
    // widgets go first, then the device, and the simulator it talks to last.
    return benchpage::runBenchmarks(argc, argv, [] {
        page().host.reset();
        page().dev.reset();
        page().sim.reset();
    });
}
