#ifndef ORVANE_BENCH_BENCH_LOOPBACK_H
#define ORVANE_BENCH_BENCH_LOOPBACK_H

// What the link benchmarks share: a simulator reached over loopback TCP through the
// link library, and a bare socket pair of the same kind to measure it against.

#include "link/pdb_comm.h"
#include "link/pxx_comm.h"
#include "tests/sim/sim.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace benchlink {

// One simulated instrument and the link library's identified connection to it.
class SimLink {
public:
    // `prepare` sets the simulator up before it listens.
    bool open(int deviceType, const std::function<void(orvsim::Simulator &)> &prepare)
    {
        if (PXX_init(nullptr, nullptr, nullptr) != 0) return false;
        sim_.reset(new orvsim::Simulator(orvsim::configForType(deviceType)));
        prepare(*sim_);
        if (sim_->listenTcp() <= 0) return false;
        if (PXX_connect(sim_->tcpConnString().c_str(), &conn_, onConnected, nullptr, nullptr, PDB_probe,
                        PDB_test_probe, this) != 0)
            return false;
        std::unique_lock<std::mutex> g(lock_);
        return cv_.wait_for(g, std::chrono::seconds(5), [this] { return identified_; });
    }
    int conn() const { return conn_; }
    void close()
    {
        PXX_disconnect(conn_);
        sim_.reset();
        PXX_shut();
    }

private:
    static int onConnected(int, PXX_context *, int, void *user)
    {
        auto *self = static_cast<SimLink *>(user);
        std::lock_guard<std::mutex> g(self->lock_);
        self->identified_ = true;
        self->cv_.notify_all();
        return 0;
    }

    std::unique_ptr<orvsim::Simulator> sim_;
    int conn_ = -1;
    std::mutex lock_;
    std::condition_variable cv_;
    bool identified_ = false;
};

// A connected loopback TCP pair without Nagle's delay; the server end is served by
// `serve` on a thread of its own until the client end shuts down.
struct BareSocketPair {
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

    bool start(const std::function<void(int server_fd)> &serve)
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
        thread = std::thread([this, serve] { serve(server_fd); });
        return true;
    }
    void stop()
    {
        if (client_fd >= 0) shutdown(client_fd, SHUT_RDWR);
        if (thread.joinable()) thread.join();
        for (int fd : {client_fd, server_fd, listen_fd})
            if (fd >= 0) ::close(fd);
    }
};

// The main of a link benchmark: the benchmarks run once `setUp` has opened the link
// and started the bare pair; both end after them.
inline int runBenchmarks(int argc, char **argv, const char *name, const std::function<bool()> &setUp,
                         SimLink &link, BareSocketPair &bare)
{
    benchmark::Initialize(&argc, argv);
    if (!setUp()) {
        std::fprintf(stderr, "%s: set-up failed\n", name);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bare.stop();
    link.close();
    return 0;
}

} // namespace benchlink

#endif
