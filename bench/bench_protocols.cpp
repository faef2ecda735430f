// Stored-record downloads through the P12 transfer (info, prepare, chunks) from the
// simulator over loopback TCP: 1000 records of 4 KB per iteration. Beside it the same
// exchanges (the same frame sizes, one after the other) over a bare socket, so that the
// share of the time spent outside the socket can be told:
//     outside_socket = 1 - bare time / transfer time.

#include "bench/bench_loopback.h"
#include "protocols/p12_comm.h"
#include "tests/sim/sim_handheld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

const int kRecords = 1000;
const int kRecordSize = 4096;

benchlink::SimLink g_link;
int g_conn = -1;
double g_bare_seconds_per_record = 0;

bool setUpLink()
{
    bool ok = g_link.open(12, [](orvsim::Simulator &sim) {
        sim.withInstrument([](orvsim::Instrument &in) {
            auto &h = orvsim::handheldState(in);
            for (uint32_t id = 1; id <= kRecords; ++id)
                h.store.records[{11, id}] = orvsim::Bytes(kRecordSize, uint8_t(id));
        });
    });
    g_conn = g_link.conn();
    return ok;
}

// A peer that answers the four requests of one record with frames of the sizes the
// instrument sends: info (8 bytes), prepare (68), the chunk and the empty chunk (8178 each).
struct BarePeer : benchlink::BareSocketPair {
    static constexpr int kRequests[4] = {4, 68, 12, 12}, kReplies[4] = {8, 68, 8178, 8178};
    static size_t frameSize(int payload) { return size_t(PXX_HEADER_SIZE + payload + 1); }

    bool start()
    {
        return BareSocketPair::start([](int fd) { serve(fd); });
    }
    static void serve(int server_fd)
    {
        std::vector<uint8_t> in(frameSize(68)), out(frameSize(8178), 0x3C);
        for (;;)
            for (int i = 0; i < 4; ++i) {
                if (!readAll(server_fd, in.data(), frameSize(kRequests[i]))) return;
                size_t n = frameSize(kReplies[i]);
                if (send(server_fd, out.data(), n, MSG_NOSIGNAL) != ssize_t(n)) return;
            }
    }
    bool record()
    {
        static std::vector<uint8_t> req(frameSize(68), 0), rep(frameSize(8178));
        for (int i = 0; i < 4; ++i) {
            size_t n = frameSize(kRequests[i]);
            if (send(client_fd, req.data(), n, MSG_NOSIGNAL) != ssize_t(n)) return false;
            if (!readAll(client_fd, rep.data(), frameSize(kReplies[i]))) return false;
        }
        return true;
    }
} g_bare;

void BM_BareSocket_1000Records4K(benchmark::State &state)
{
    auto start = std::chrono::steady_clock::now();
    int64_t records = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i)
            if (!g_bare.record()) {
                state.SkipWithError("socket failed");
                return;
            }
        records += kRecords;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_bare_seconds_per_record = records ? seconds / double(records) : 0;
    state.counters["records_per_s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
}

void BM_P12Transfer_1000Records4K(benchmark::State &state)
{
    std::vector<char> buf(kRecordSize);
    auto start = std::chrono::steady_clock::now();
    int64_t records = 0;
    for (auto _ : state) {
        for (int id = 1; id <= kRecords; ++id) {
            int items = 0, bytes = 0;
            if (HH_tx_buff_download(g_conn, &P12_command_set(), 11, 0, id, 1, 0, 0, &items, nullptr, nullptr,
                                    buf.data(), int(buf.size()), &bytes) != HH_TX_OK ||
                bytes != kRecordSize) {
                state.SkipWithError("transfer failed");
                return;
            }
        }
        records += kRecords;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["records_per_s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    if (records && g_bare_seconds_per_record > 0)
        state.counters["outside_socket"] = 1.0 - g_bare_seconds_per_record / (seconds / double(records));
    state.SetBytesProcessed(records * kRecordSize);
}

BENCHMARK(BM_BareSocket_1000Records4K)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_P12Transfer_1000Records4K)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchlink::runBenchmarks(
        argc, argv, "bench_protocols", [] { return setUpLink() && g_bare.start(); }, g_link, g_bare);
}
