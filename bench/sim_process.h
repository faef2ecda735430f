#ifndef ORVANE_BENCH_SIM_PROCESS_H
#define ORVANE_BENCH_SIM_PROCESS_H

// A simulated instrument in a process of its own, so that what a benchmark
// measures of its own process (memory above all) is the console's alone: the
// simulator keeps its records and every request it heard, which would otherwise
// count as the console's. Start it before anything makes a thread (before the
// QApplication and the link library), since it forks.

#include "tests/sim/sim.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchpage {

class SimProcess {
public:
    typedef std::function<void(orvsim::Simulator &)> Prepare;
    typedef std::function<void(orvsim::Simulator &, uint32_t)> Command;

    // Forks the simulator of `deviceType`: `prepare` fills it before it listens,
    // `command` runs in it for each ask(). False when it did not come up.
    bool start(int deviceType, const Prepare &prepare, const Command &command)
    {
        int down[2], up[2];
        if (pipe(down) != 0) return false;
        if (pipe(up) != 0) {
            ::close(down[0]);
            ::close(down[1]);
            return false;
        }
        pid_ = fork();
        if (pid_ < 0) {
            for (int fd : {down[0], down[1], up[0], up[1]}) ::close(fd);
            return false;
        }
        if (pid_ == 0) {
            ::close(down[1]);
            ::close(up[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            _exit(serve(deviceType, prepare, command, down[0], up[1]));
        }
        ::close(down[0]);
        ::close(up[1]);
        to_ = down[1];
        from_ = up[0];
        uint32_t len = 0;
        if (!readAll(from_, &len, sizeof len, kStartMs) || len == 0 || len > 4096) return false;
        conn_.resize(len);
        return readAll(from_, &conn_[0], len, kAnswerMs);
    }

    // The connection string to reach it.
    const std::string &connString() const { return conn_; }

    // Runs the command with `arg` in the simulator's process; true once it has.
    bool ask(uint32_t arg)
    {
        char done = 0;
        return to_ >= 0 && writeAll(to_, &arg, sizeof arg) && readAll(from_, &done, 1, kAnswerMs) && done == 1;
    }

    // Ends the process (its end of the pipe closes) and waits for it.
    void stop()
    {
        if (pid_ <= 0) return;
        ::close(to_);
        ::close(from_);
        to_ = from_ = -1;
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
    }
    ~SimProcess() { stop(); }

private:
    // Filling 100,000 records takes a while; a command a moment.
    static const int kStartMs = 120000;
    static const int kAnswerMs = 60000;

    static int serve(int deviceType, const Prepare &prepare, const Command &command, int in, int out)
    {
        orvsim::Simulator sim(orvsim::configForType(deviceType));
        if (prepare) prepare(sim);
        const std::string conn = sim.listenTcp() > 0 ? sim.tcpConnString() : std::string();
        const uint32_t len = uint32_t(conn.size());
        if (!writeAll(out, &len, sizeof len) || (len && !writeAll(out, conn.data(), len))) return 1;
        if (!len) return 1;
        uint32_t arg = 0;
        while (readAll(in, &arg, sizeof arg, -1)) {
            if (command) command(sim, arg);
            const char done = 1;
            if (!writeAll(out, &done, 1)) break;
        }
        sim.stop();
        return 0;
    }

    static bool writeAll(int fd, const void *data, size_t n)
    {
        const char *p = static_cast<const char *>(data);
        while (n > 0) {
            const ssize_t w = ::write(fd, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            p += w;
            n -= size_t(w);
        }
        return true;
    }

    // timeout_ms < 0: as long as it takes (the child waiting for its next command).
    static bool readAll(int fd, void *data, size_t n, int timeout_ms)
    {
        char *p = static_cast<char *>(data);
        while (n > 0) {
            pollfd pfd{fd, POLLIN, 0};
            const int r = poll(&pfd, 1, timeout_ms);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            const ssize_t got = ::read(fd, p, n);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            p += got;
            n -= size_t(got);
        }
        return true;
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string conn_;
};

} // namespace benchpage

#endif
