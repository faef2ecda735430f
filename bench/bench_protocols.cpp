// Stored-record downloads through the P12 transfer (info, prepare, chunks) from the
// simulator over loopback TCP: 1000 records of 4 KB per iteration. Each record is
// paired with the same exchanges (the same frame sizes, one after the other) over a
// bare socket, the two alternating, so that both see the same machine at the same
// moment and the share of the time spent outside the socket can be told:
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

// The reported time is that of the transfers alone; the bare exchanges paired with
// them are timed apart.
void BM_P12Transfer_1000Records4K(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    std::vector<char> buf(kRecordSize);
    Clock::duration bare{}, real{};
    int64_t records = 0;
    for (auto _ : state) {
        Clock::duration iteration{};
        for (int id = 1; id <= kRecords; ++id) {
            auto t0 = Clock::now();
            if (!g_bare.record()) {
                state.SkipWithError("socket failed");
                return;
            }
            auto t1 = Clock::now();
            int items = 0, bytes = 0;
            if (HH_tx_buff_download(g_conn, &P12_command_set(), 11, 0, id, 1, 0, 0, &items, nullptr, nullptr,
                                    buf.data(), int(buf.size()), &bytes) != HH_TX_OK ||
                bytes != kRecordSize) {
                state.SkipWithError("transfer failed");
                return;
            }
            auto t2 = Clock::now();
            bare += t1 - t0;
            iteration += t2 - t1;
        }
        real += iteration;
        state.SetIterationTime(std::chrono::duration<double>(iteration).count());
        records += kRecords;
    }
    const double real_s = std::chrono::duration<double>(real).count();
    const double bare_s = std::chrono::duration<double>(bare).count();
    state.counters["records_per_s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    if (records && real_s > 0) {
        state.counters["bare_records_per_s"] = bare_s > 0 ? double(records) / bare_s : 0;
        state.counters["outside_socket"] = 1.0 - bare_s / real_s;
        // The transfer's rate as a share of the bare socket's (0.75 or more wanted).
        state.counters["rate_to_bare"] = bare_s / real_s;
        state.counters["rate_to_bare_target"] = 0.75;
    }
    state.SetBytesProcessed(records * kRecordSize);
}

BENCHMARK(BM_P12Transfer_1000Records4K)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchlink::runBenchmarks(
        argc, argv, "bench_protocols", [] { return setUpLink() && g_bare.start(); }, g_link, g_bare);
}
