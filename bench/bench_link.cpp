// Round trip of a command through PXX_send_cmd over loopback TCP to the simulator,
// beside a bare socket ping-pong of the same sizes in the same run.

#include "link/pdb_comm.h"
#include "link/pxx_comm.h"
#include "tests/sim/sim.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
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

const int kEmptyCmd = 8101;
const int kLargeCmd = 8102;
const int kLargeReply = 8170;

std::unique_ptr<orvsim::Simulator> g_sim;
int g_conn = -1;
std::mutex g_lock;
std::condition_variable g_cv;
bool g_identified = false;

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
    g_sim->setHandler(kEmptyCmd, [](orvsim::Instrument &, const orvsim::Request &) { return orvsim::Reply::ok(); });
    g_sim->setHandler(kLargeCmd, [](orvsim::Instrument &, const orvsim::Request &) {
        return orvsim::Reply::ok(orvsim::Bytes(kLargeReply, 0x3C));
    });
    if (g_sim->listenTcp() <= 0) return false;
    if (PXX_connect(g_sim->tcpConnString().c_str(), &g_conn, onConnected, nullptr, nullptr, PDB_probe,
                    PDB_test_probe, nullptr) != 0)
        return false;
    std::unique_lock<std::mutex> g(g_lock);
    return g_cv.wait_for(g, std::chrono::seconds(5), [] { return g_identified; });
}

// The bare peer: reads one 13-byte request, answers with a reply frame's worth of bytes.
struct BarePeer {
    int listen_fd = -1, server_fd = -1, client_fd = -1;
    std::thread thread;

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
    static bool readAll(int fd, uint8_t *buf, size_t n)
    {
        for (size_t got = 0; got < n;) {
            ssize_t r = recv(fd, buf + got, n - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }
    void serve()
    {
        std::vector<uint8_t> reply(PXX_HEADER_SIZE + kLargeReply + 1, 0x3C);
        uint8_t req[13];
        while (readAll(server_fd, req, sizeof req)) {
            size_t n = (req[4] | (req[5] << 8)) == kLargeCmd ? reply.size() : 13;
            if (send(server_fd, reply.data(), n, MSG_NOSIGNAL) != ssize_t(n)) break;
        }
    }
    bool roundTrip(int code, size_t reply_size)
    {
        static std::vector<uint8_t> buf(PXX_HEADER_SIZE + kLargeReply + 1);
        uint8_t req[13];
        PXX_build_frame(req, sizeof req, code, 1000, nullptr, 0);
        if (send(client_fd, req, sizeof req, MSG_NOSIGNAL) != 13) return false;
        return readAll(client_fd, buf.data(), reply_size);
    }
    void stop()
    {
        if (client_fd >= 0) shutdown(client_fd, SHUT_RDWR);
        if (thread.joinable()) thread.join();
        for (int fd : {client_fd, server_fd, listen_fd})
            if (fd >= 0) close(fd);
    }
} g_bare;

void BM_PxxSendCmd_EmptyReply(benchmark::State &state)
{
    for (auto _ : state) {
        if (PXX_send_cmd(g_conn, kEmptyCmd, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1000, 1) != 0)
            state.SkipWithError("command failed");
    }
}

void BM_PxxSendCmd_8170ByteReply(benchmark::State &state)
{
    static std::vector<uint8_t> reply(kLargeReply);
    int len = 0;
    for (auto _ : state) {
        if (PXX_send_cmd(g_conn, kLargeCmd, 0, nullptr, 0, reply.data(), kLargeReply, &len, nullptr, nullptr,
                         1000, 1) != 0 ||
            len != kLargeReply)
            state.SkipWithError("command failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLargeReply);
}

void BM_BareSocket_EmptyReply(benchmark::State &state)
{
    for (auto _ : state)
        if (!g_bare.roundTrip(kEmptyCmd, 13)) state.SkipWithError("socket failed");
}

void BM_BareSocket_8170ByteReply(benchmark::State &state)
{
    for (auto _ : state)
        if (!g_bare.roundTrip(kLargeCmd, PXX_HEADER_SIZE + kLargeReply + 1)) state.SkipWithError("socket failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * kLargeReply);
}

BENCHMARK(BM_BareSocket_EmptyReply)->UseRealTime();
BENCHMARK(BM_PxxSendCmd_EmptyReply)->UseRealTime();
BENCHMARK(BM_BareSocket_8170ByteReply)->UseRealTime();
BENCHMARK(BM_PxxSendCmd_8170ByteReply)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (!setUpLink() || !g_bare.start()) {
        std::fprintf(stderr, "bench_link: set-up failed\n");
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
