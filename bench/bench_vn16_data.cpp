// Reading 2000 stored one-second spectra into the VN-17 "Stored data" page from the
// simulator over loopback TCP, through the real link library, protocol and page
// (offscreen). Reports the records per second of the whole read and of its first
// and last 500 records (the last must keep at least two thirds of the first's
// rate: a row costs the same however many stand above it), and the time per record
// spent outside the transfer (the same records read straight through the protocol
// give the transfer's share).
//
//     build/bench/bench/bench_vn16_data

#include "bench/bench_page.h"
#include "device/p3_protocol.h"
#include "instruments/vn16/vn17_data.h"
#include "protocols/p24_protocol.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_vn16_records.h"

#include <benchmark/benchmark.h>

#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

#include <chrono>
#include <memory>
#include <vector>

namespace {

const uint32_t kRecords = 2000;
typedef std::chrono::steady_clock Clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Page {
    std::unique_ptr<orvsim::Simulator> sim;
    std::unique_ptr<PXXDevice> dev;
    std::shared_ptr<P3Protocol> p3 = std::make_shared<P3Protocol>();
    std::shared_ptr<P24Protocol> p24 = std::make_shared<P24Protocol>();
    std::unique_ptr<QTabWidget> host;
    VN17Data *page = nullptr;

    bool open()
    {
        sim = std::make_unique<orvsim::Simulator>(orvsim::configForType(21));
        sim->withInstrument([](orvsim::Instrument &in) {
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
        dev = std::make_unique<PXXDevice>();
        if (!benchpage::connectDevice(*dev, *sim, 21, {p3, p24})) return false;
        host = std::make_unique<QTabWidget>();
        page = new VN17Data(p3, p24);
        benchpage::hostPage(*host, page);
        return true;
    }
    QStandardItemModel *rows() const
    {
        return qobject_cast<QStandardItemModel *>(
            page->findChild<QTableView *>(QStringLiteral("table_1s_spectra"))->model());
    }
};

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
    double total = 0, first = 0, last = 0, transfer = 0;
    int64_t records = 0;
    for (auto _ : state) {
        // The records straight through the protocol: the transfer alone.
        std::unique_ptr<P24_1s_spectrum_entry> rec(new P24_1s_spectrum_entry());
        const Clock::time_point t0 = Clock::now();
        for (uint32_t id = 1; id <= kRecords; ++id) {
            int items = 0, bytes = 0;
            p.p24->txBuffDownload(19, 0, int(id), 1, 0, 0, &items, nullptr, nullptr, reinterpret_cast<char *>(rec.get()),
                                  int(sizeof *rec), &bytes);
        }
        transfer += seconds(Clock::now() - t0);

        // The same records into the page, each row's time kept as it is inserted.
        std::vector<Clock::time_point> at;
        at.reserve(kRecords);
        QMetaObject::Connection c = QObject::connect(p.rows(), &QStandardItemModel::rowsInserted,
                                                     [&at] { at.push_back(Clock::now()); });
        const Clock::time_point start = Clock::now();
        p.page->findChild<QPushButton *>(QStringLiteral("btn_read_1s"))->click();
        const Clock::time_point end = Clock::now();
        QObject::disconnect(c);
        if (at.size() != kRecords) {
            state.SkipWithError("not every record became a row");
            return;
        }
        total += seconds(end - start);
        first += seconds(at[499] - start);
        last += seconds(at[kRecords - 1] - at[kRecords - 501]);
        records += kRecords;
    }
    const double n = double(state.iterations());
    state.counters["records_per_s"] = double(kRecords) * n / total;
    state.counters["first500_per_s"] = 500.0 * n / first;
    state.counters["last500_per_s"] = 500.0 * n / last;
    state.counters["last_to_first"] = first / last;
    state.counters["ms_outside_transfer_per_record"] = (total - transfer) * 1000.0 / double(records);
    state.counters["ms_transfer_per_record"] = transfer * 1000.0 / double(records);
    if (first / last < 2.0 / 3.0) state.SkipWithError("the last 500 records were read below 2/3 of the first 500's rate");
}
BENCHMARK(BM_Vn17ReadOneSecondSpectra)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchpage::runBenchmarks(argc, argv, [] {
        page().host.reset();
        page().dev.reset();
        page().sim.reset();
    });
}
