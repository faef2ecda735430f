// Reading 1,000, 10,000 and 100,000 stored one-second spectra into the VN-17
// "Stored data" page (its one-second table shown, as the operator's click
// implies) from the simulator over loopback TCP, through the real link library,
// protocol and page (offscreen). Reports the records per second of the whole read
// and of its first and last 500 records (the last must keep at least two thirds
// of the first's rate: a row costs the same however many stand above it), the
// time per record spent outside the transfer beside the transfer's own (the same
// records read straight through the protocol, before and after the page's read),
// the longest time events waited, and the memory the table took per row (at most
// 0.5 KB): what the console's process holds resident after the read beyond what it
// held with the table emptied before it, the allocator's free pages handed back
// both times, with the simulator in a process of its own so that its records and
// the requests it heard are not counted, and after a first read that is not
// measured. A figure that cannot be (a table grown by rows in no memory, or a row
// larger than the record it shows) fails the run.
//
//     build/bench/bench/bench_vn16_data

#include "bench/bench_page.h"
#include "bench/sim_process.h"
#include "device/p3_protocol.h"
#include "instruments/vn16/vn17_data.h"
#include "protocols/p24_protocol.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_vn16_records.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTableView>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const uint32_t kRecords = 100000;
const double kRowTargetBytes = 512;
using benchpage::Clock;
using benchpage::seconds;

benchpage::SimProcess g_sim;

// Every record in the simulator's store, its one-second list empty until asked.
void fillStore(orvsim::Simulator &sim)
{
    sim.withInstrument([](orvsim::Instrument &in) {
        auto &h = orvsim::handheldState(in);
        orvsim::vn16::setupStore(h.store);
        h.store.index_events.clear();
        h.records[8201] = orvsim::vn16::params(0);
        orvsim::vn16::OneSecond r;
        r.time = 1710408413;
        r.satellites = 7;
        r.latitude = 49.19506073f;
        r.longitude = 16.60683632f;
        r.altitude = 275.3f;
        r.linear.counts.assign(1024, 7);
        r.s256.channels = 256;
        r.s256.counts.assign(256, 3);
        for (uint32_t id = 1; id <= kRecords; ++id) {
            r.time = 1710408413 + id;
            orvsim::vn16::addOneSecond(h.store, id, r);
        }
    });
}

// The one-second list as the first n records.
void listFirst(orvsim::Simulator &sim, uint32_t n)
{
    sim.withInstrument([n](orvsim::Instrument &in) {
        auto &ids = orvsim::handheldState(in).store.lists[14];
        ids.clear();
        for (uint32_t id = 1; id <= n; ++id) ids.push_back(id);
    });
}

struct Page {
    std::unique_ptr<PXXDevice> dev;
    std::shared_ptr<P3Protocol> p3 = std::make_shared<P3Protocol>();
    std::shared_ptr<P24Protocol> p24 = std::make_shared<P24Protocol>();
    std::unique_ptr<QTabWidget> host;
    VN17Data *page = nullptr;

    bool open()
    {
        dev = std::make_unique<PXXDevice>();
        if (!benchpage::connectDevice(*dev, g_sim.connString(), 21, {p3, p24})) return false;
        host = std::make_unique<QTabWidget>();
        page = new VN17Data(p3, p24);
        benchpage::hostPage(*host, page);
        benchpage::settle();
        if (!table()->isVisible()) return false;
        // A first read fills what the first rows drawn fill once (glyphs, pixmaps,
        // the style's sizes), which is no row's memory.
        if (!list(1000)) return false;
        page->findChild<QPushButton *>(QStringLiteral("btn_read_1s"))->click();
        const bool read = rows()->rowCount() == 1000;
        rows()->removeRows(0, rows()->rowCount());
        return read;
    }
    QTableView *table() const { return page->findChild<QTableView *>(QStringLiteral("table_1s_spectra")); }
    bool list(uint32_t n) { return g_sim.ask(n); }
    // The records straight through the protocol: the transfer alone.
    double transfer(uint32_t n)
    {
        std::unique_ptr<P24_1s_spectrum_entry> rec(new P24_1s_spectrum_entry());
        const Clock::time_point t0 = Clock::now();
        for (uint32_t id = 1; id <= n; ++id) {
            int items = 0, bytes = 0;
            p24->txBuffDownload(19, 0, int(id), 1, 0, 0, &items, nullptr, nullptr, reinterpret_cast<char *>(rec.get()),
                                int(sizeof *rec), &bytes);
        }
        return seconds(Clock::now() - t0);
    }
    QAbstractItemModel *rows() const { return table()->model(); }
};

// The bytes this process holds resident in anonymous memory (the heap's arenas,
// the blocks the allocator maps on their own, thread stacks) once the allocator
// has given back the pages it holds free; -1 when it cannot be read.
double residentBytes()
{
    malloc_trim(0);
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    double kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "RssAnon:", 8) == 0) {
            kb = std::strtod(line + 8, nullptr);
            break;
        }
    std::fclose(f);
    return kb < 0 ? -1 : kb * 1024.0;
}

Page &page()
{
    static Page p;
    static bool ok = p.open();
    if (!ok) std::abort();
    return p;
}

void BM_Vn17ReadOneSecondSpectra(benchmark::State &state)
{
    Page &p = page();
    const uint32_t n = uint32_t(state.range(0));
    if (!p.list(n)) {
        state.SkipWithError("the simulator did not take the list");
        return;
    }
    double total = 0, first = 0, last = 0, transfer = 0, gap = 0, perRow = 0;
    for (auto _ : state) {
        transfer += p.transfer(n) / 2;
        // The rows of an earlier read out first, so that the growth is this read's table.
        if (p.rows()->rowCount() > 0) p.rows()->removeRows(0, p.rows()->rowCount());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double before = residentBytes();

        // The same records into the page, each row's time kept as it is inserted.
        std::vector<Clock::time_point> at;
        at.reserve(n);
        QMetaObject::Connection c =
            QObject::connect(p.rows(), &QAbstractItemModel::rowsInserted, [&at](const QModelIndex &, int from, int to) {
                const Clock::time_point now = Clock::now();
                for (int i = from; i <= to; ++i) at.push_back(now);
            });
        const Clock::time_point start = Clock::now();
        benchpage::EventGaps gaps;
        p.page->findChild<QPushButton *>(QStringLiteral("btn_read_1s"))->click();
        const Clock::time_point end = Clock::now();
        gap = std::max(gap, gaps.longestMs());
        QObject::disconnect(c);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double after = residentBytes();
        if (before < 0 || after < 0) {
            state.SkipWithError("/proc/self/status gave no RssAnon");
            return;
        }
        const double bytes = (after - before) / double(n);
        if (bytes <= 0 || bytes > double(sizeof(P24_1s_spectrum_entry))) {
            const std::string why = "a memory per row that cannot be: " + std::to_string(bytes) + " B";
            state.SkipWithError(why.c_str());
            return;
        }
        perRow += bytes;
        transfer += p.transfer(n) / 2;
        if (at.size() != n || p.rows()->rowCount() != int(n)) {
            state.SkipWithError("not every record became a row");
            return;
        }
        total += seconds(end - start);
        first += seconds(at[499] - start);
        last += seconds(at[n - 1] - at[n - 501]);
    }
    const double it = double(state.iterations());
    benchpage::reportRead(state, int(n), transfer / it, total / it, gap);
    state.counters["first500_per_s"] = 500.0 * it / first;
    state.counters["last500_per_s"] = 500.0 * it / last;
    state.counters["last_to_first"] = first / last;
    state.counters["bytes_per_row"] = perRow / it;
    state.counters["bytes_per_row_target"] = kRowTargetBytes;
    if (first / last < 2.0 / 3.0) state.SkipWithError("the last 500 records were read below 2/3 of the first 500's rate");
}
BENCHMARK(BM_Vn17ReadOneSecondSpectra)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Before the QApplication and the link library start threads.
    if (!g_sim.start(21, fillStore, listFirst)) {
        std::fprintf(stderr, "bench_vn16_data: the simulator's process did not start\n");
        return 1;
    }
    const int rc = benchpage::runBenchmarks(argc, argv, [] {
        page().host.reset();
        page().dev.reset();
    });
    g_sim.stop();
    return rc;
}
