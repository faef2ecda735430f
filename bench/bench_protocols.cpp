// Stored-record downloads through the P12 transfer (info, prepare, chunks) from the
// simulator over loopback TCP: 1000 records of 4 KB per iteration. Beside it the same
// exchanges (the same frame sizes, one after the other) over a bare socket, so that the
// share of the time spent outside the socket can be told:
//     outside_socket = 1 - bare time / transfer time.

#include "link/pdb_comm.h"
#include "link/pxx_comm.h"
#include "protocols/p12_comm.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_handheld.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const int kRecords = 1000;
const int kRecordSize = 4096;

std::unique_ptr<orvsim::Simulator> g_sim;
int g_conn = -1;
std::mutex g_lock;
std::condition_variable g_cv;
bool g_identified = false;
double g_bare_seconds_per_record = 0;

int onConnected(int, PXX_context *, int, void *)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_identified = true;
    g_cv.notify_all();
    return 0;
}

bool setUpLink()
{
    if (PXX_init(nullptr, nullptr, nullptr) != 0) return false;
    g_sim.reset(new orvsim::Simulator(orvsim::configForType(12)));
    g_sim->withInstrument([](orvsim::Instrument &in) {
        auto &h = orvsim::handheldState(in);
        for (uint32_t id = 1; id <= kRecords; ++id) h.store.records[{11, id}] = orvsim::Bytes(kRecordSize, uint8_t(id));
    });
    if (g_sim->listenTcp() <= 0) return false;
    if (PXX_connect(g_sim->tcpConnString().c_str(), &g_conn, onConnected, nullptr, nullptr, PDB_probe,
                    PDB_test_probe, nullptr) != 0)
        return false;
    std::unique_lock<std::mutex> g(g_lock);
    return g_cv.wait_for(g, std::chrono::seconds(5), [] { return g_identified; });
}

// A peer that answers the four requests of one record with frames of the sizes the
// instrument sends: info (8 bytes), prepare (68), the chunk and the empty chunk (8178 each).
struct BarePeer {
    int listen_fd = -1, server_fd = -1, client_fd = -1;
    std::thread thread;

    static bool readAll(int fd, uint8_t *buf, size_t n)
    {
        for (size_t got = 0; got < n;) {
            ssize_t r = recv(fd, buf + got, n - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }
    static size_t frameSize(int payload) { return size_t(PXX_HEADER_SIZE + payload + 1); }

    bool start()
    {
        listen_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listen_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) || listen(listen_fd, 1) ||
            getsockname(listen_fd, reinterpret_cast<sockaddr *>(&a), &len))
            return false;
        client_fd = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(client_fd, reinterpret_cast<sockaddr *>(&a), sizeof a)) return false;
        server_fd = accept(listen_fd, nullptr, nullptr);
        int one = 1;
        setsockopt(client_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(server_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        thread = std::thread([this] { serve(); });
        return true;
    }
    void serve()
    {
        const int requests[4] = {4, 68, 12, 12}, replies[4] = {8, 68, 8178, 8178};
        std::vector<uint8_t> in(frameSize(68)), out(frameSize(8178), 0x3C);
        for (;;)
            for (int i = 0; i < 4; ++i) {
                if (!readAll(server_fd, in.data(), frameSize(requests[i]))) return;
                size_t n = frameSize(replies[i]);
                if (send(server_fd, out.data(), n, MSG_NOSIGNAL) != ssize_t(n)) return;
            }
    }
    bool record()
    {
        const int requests[4] = {4, 68, 12, 12}, replies[4] = {8, 68, 8178, 8178};
        static std::vector<uint8_t> req(frameSize(68), 0), rep(frameSize(8178));
        for (int i = 0; i < 4; ++i) {
            size_t n = frameSize(requests[i]);
            if (send(client_fd, req.data(), n, MSG_NOSIGNAL) != ssize_t(n)) return false;
            if (!readAll(client_fd, rep.data(), frameSize(replies[i]))) return false;
        }
        return true;
    }
    void stop()
    {
        if (client_fd >= 0) shutdown(client_fd, SHUT_RDWR);
        if (thread.joinable()) thread.join();
        for (int fd : {client_fd, server_fd, listen_fd})
            if (fd >= 0) close(fd);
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
    benchmark::Initialize(&argc, argv);
    if (!setUpLink() || !g_bare.start()) {
        std::fprintf(stderr, "bench_protocols: set-up failed\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bare.stop();
    PXX_disconnect(g_conn);
    g_sim.reset();
    PXX_shut();
    return 0;
}
