// Reading stored identifications into the HZ-8 "Stored data" page (its
// identification tab current, the table shown, as the operator's click implies)
// from the simulator over loopback TCP, through the real link library, protocols
// and page (offscreen): rows per second, and the time per row spent outside the
// transfer beside the transfer's own (the same records read straight through the
// protocol, before and after the page's read), for lists of 1,000 and 10,000
// records. Inserting rows and fitting the columns costs each row the same, so the
// time per row of the long list stays that of the short one.
//
//     build/bench/bench/bench_hz8_data

#include "bench/hz8_page.h"

#include <benchmark/benchmark.h>

#include <QPushButton>
#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTableView>

#include <memory>

namespace {

const uint32_t kRecords = 10000;

struct Page : benchhz8::Page {
    bool open()
    {
        return benchhz8::Page::open("tab_ident", [](orvsim::HandheldStore &s) {
            orvsim::hz8::Identify r;
            r.time = 1552550709;
            r.s1024.counts.assign(1024, 7);
            r.peaks = {{220.4f, 661.7f, 15230.0f, 7.4f}};
            for (uint32_t id = 1; id <= kRecords; ++id) {
                r.noteId = id % 3 == 0 ? id : 0;
                orvsim::hz8::addIdentify(s, id, r);
            }
        }) && table()->isVisible();
    }
    QTableView *table() const { return page->findChild<QTableView *>(QStringLiteral("table_ident_records")); }
    // The records straight through the protocol: the transfer alone.
    double transfer(uint32_t n)
    {
        std::unique_ptr<P12_identify_entry> rec(new P12_identify_entry());
        const benchpage::Clock::time_point t0 = benchpage::Clock::now();
        for (uint32_t id = 1; id <= n; ++id) {
            int items = 0, bytes = 0;
            p12->txBuffDownload(P12_KIND_IDENTIFY, 0, int(id), 1, 0, 0, &items, nullptr, nullptr,
                                reinterpret_cast<char *>(rec.get()), int(sizeof *rec), &bytes);
        }
        return benchpage::seconds(benchpage::Clock::now() - t0);
    }
    void list(uint32_t n)
    {
        sim->withInstrument([n](orvsim::Instrument &in) {
            auto &ids = orvsim::handheldState(in).store.lists[2];
            ids.clear();
            for (uint32_t id = 1; id <= n; ++id) ids.push_back(id);
        });
    }
    int read()
    {
        page->findChild<QPushButton *>(QStringLiteral("btn_read_ident"))->click();
        return table()->model()->rowCount();
    }
};

Page &page()
{
    static Page p;
    static bool ok = p.open();
    if (!ok) std::abort();
    return p;
}

void BM_Hz8ReadIdentifications(benchmark::State &state)
{
    Page &p = page();
    const uint32_t n = uint32_t(state.range(0));
    p.list(n);
    double transfer = 0, read = 0, gap = 0;
    for (auto _ : state) {
        transfer += p.transfer(n) / 2;
        const benchpage::Clock::time_point t0 = benchpage::Clock::now();
        benchpage::EventGaps gaps;
        const int got = p.read();
        read += benchpage::seconds(benchpage::Clock::now() - t0);
        gap = std::max(gap, gaps.longestMs());
        transfer += p.transfer(n) / 2;
        if (got != int(n)) state.SkipWithError("not every record became a row");
    }
    const double it = double(state.iterations());
    benchpage::reportRead(state, int(n), transfer / it, read / it, gap);
}
BENCHMARK(BM_Hz8ReadIdentifications)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchpage::runBenchmarks(argc, argv, [] { page().close(); });
}
