// A stored-data read and export of 300 HZ-8 system log records over a line of
// 300 ms each way that loses the reply to every hundredth chunk request, on the
// "Stored data" page (offscreen), beside the same read and export over a direct
// line: the longest time the event loop stood still during each (a command that
// waits for a lost reply waits its time-out and the exchange after it, 5 to 10 s,
// with the window alive), and whether the table and the export file are those of
// the direct line, byte for byte. One run takes about twenty minutes.
//
//     build/bench/bench/bench_held_waits

#include "bench/hz8_page.h"
#include "tests/app/modal_driver.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

const uint32_t kRecords = 300;
const int kLineDelayMs = 300;
const int kLostEvery = 100;
const int kChunk = 8412;

struct Page : benchhz8::Page {
    bool open()
    {
        return benchhz8::Page::open("tab_logs", [](orvsim::HandheldStore &s) {
            for (uint32_t id = 1; id <= kRecords; ++id)
                orvsim::hz8::addLog(s, id, 1552550709 + 60 * id, "entry " + std::to_string(id));
        });
    }
    QStringList read()
    {
        page->findChild<QPushButton *>(QStringLiteral("btn_read_logs"))->click();
        QStringList cells;
        const QAbstractItemModel *m = page->findChild<QTableView *>(QStringLiteral("table_logs_records"))->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
        return cells;
    }
    QByteArray exportInto(const QString &folder)
    {
        testsupport::ModalDriver driver;
        driver.files = {folder};
        driver.inputs = {QStringLiteral("Ascending order")};
        page->findChild<QPushButton *>(QStringLiteral("btn_save_logs"))->click();
        QDirIterator it(folder, {QStringLiteral("logs.csv")}, QDir::Files, QDirIterator::Subdirectories);
        QFile f(it.hasNext() ? it.next() : QString());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A line of kLineDelayMs each way that loses every kLostEvery-th chunk's reply.
    void slowAndLossy(bool on)
    {
        sim->clearFaults();
        sim->setLineDelay(on ? kLineDelayMs : 0);
        if (!on) return;
        // Each fault counts the chunks from now: the k-th loses about the (100 k)-th.
        for (int k = 1; k <= 2 * int(kRecords) / kLostEvery + 2; ++k)
            sim->addFault({orvsim::FaultKind::Silence, 1, kChunk, 0, k * kLostEvery - 1});
    }
};

void BM_Hz8LogsOverALossySlowLine(benchmark::State &state)
{
    Page p;
    if (!p.open()) {
        state.SkipWithError("the page did not open");
        return;
    }
    QTemporaryDir cable, lossy;
    const QStringList direct = p.read();
    const QByteArray directFile = p.exportInto(cable.path());
    for (auto _ : state) {
        p.slowAndLossy(true);
        int chunks = p.sim->requestCount(kChunk);
        const benchpage::Clock::time_point t0 = benchpage::Clock::now();
        double readGap = 0, exportGap = 0;
        QStringList cells;
        {
            benchpage::EventGaps gaps;
            cells = p.read();
            readGap = gaps.longestMs();
        }
        const double readS = benchpage::seconds(benchpage::Clock::now() - t0);
        const int readChunks = p.sim->requestCount(kChunk) - chunks;
        p.slowAndLossy(true);
        chunks = p.sim->requestCount(kChunk);
        QByteArray file;
        {
            benchpage::EventGaps gaps;
            file = p.exportInto(lossy.path());
            exportGap = gaps.longestMs();
        }
        const int exportChunks = p.sim->requestCount(kChunk) - chunks;
        p.slowAndLossy(false);
        state.counters["rows"] = cells.size() / 4;
        state.counters["read_s"] = readS;
        state.counters["chunks_read"] = readChunks;
        state.counters["chunks_export"] = exportChunks;
        state.counters["ms_longest_without_events_read"] = readGap;
        state.counters["ms_longest_without_events_export"] = exportGap;
        state.counters["read_as_on_a_cable"] = cells == direct && !direct.isEmpty() ? 1 : 0;
        state.counters["export_as_on_a_cable"] = file == directFile && !directFile.isEmpty() ? 1 : 0;
    }
    p.close();
}
BENCHMARK(BM_Hz8LogsOverALossySlowLine)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv) { return benchpage::runBenchmarks(argc, argv, {}); }
