#ifndef ORVANE_TESTS_LINK_FIXTURE_H
#define ORVANE_TESTS_LINK_FIXTURE_H

// Shared pieces of the link library tests: the library set up per test, callbacks
// recorded with waits, and a raw loopback peer for byte-exact checks.

#include "link/log.h"
#include "link/pdb_comm.h"
#include "link/pxx_comm.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace linktest {

using Clock = std::chrono::steady_clock;

// The time-out of a wait that something the product does ends at once: only a stall
// reaches it, so what ended the wait is told by its outcome, never by its length.
const int kStallMs = 30000;

inline int64_t msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// What the frame layer reported for one connection.
struct Events {
    std::mutex m;
    std::condition_variable cv;
    int connected = 0, errors = 0, disconnected = 0;
    int type = -1;

    static int onConnected(int, PXX_context *, int type, void *user)
    {
        auto *e = static_cast<Events *>(user);
        std::lock_guard<std::mutex> g(e->m);
        ++e->connected;
        e->type = type;
        e->cv.notify_all();
        return 0;
    }
    static int onError(int, PXX_context *, void *user)
    {
        auto *e = static_cast<Events *>(user);
        std::lock_guard<std::mutex> g(e->m);
        ++e->errors;
        e->cv.notify_all();
        return 0;
    }
    static int onDisconnected(int, PXX_context *, void *user)
    {
        auto *e = static_cast<Events *>(user);
        std::lock_guard<std::mutex> g(e->m);
        ++e->disconnected;
        e->cv.notify_all();
        return 0;
    }
    bool waitConnected(int ms = 5000)
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return connected > 0 || errors > 0 || disconnected > 0; }) &&
               connected > 0;
    }
    bool waitClosed(int ms = 8000)
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return errors > 0 || disconnected > 0; });
    }
    int snapshot(int Events::*field)
    {
        std::lock_guard<std::mutex> g(m);
        return this->*field;
    }
};

// Opens a connection with the identification chain and the recording callbacks.
inline int connectTo(const std::string &conn, Events &ev, bool identify = true)
{
    int id = 0;
    int r = PXX_connect(conn.c_str(), &id, Events::onConnected, Events::onError, Events::onDisconnected,
                        identify ? PDB_probe : nullptr, identify ? PDB_test_probe : nullptr, &ev);
    return r == 0 ? id : -1;
}

// Closes the connection when it goes out of scope (declare it after its Events).
struct Conn {
    int id = -1;
    explicit Conn(int i) : id(i) {}
    ~Conn()
    {
        if (id > 0) PXX_disconnect(id);
    }
    Conn(const Conn &) = delete;
    Conn &operator=(const Conn &) = delete;
};

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_reset_for_tests();
        log_seterror(0, 0, 0, "");  // keep expected errors off the test output
        ASSERT_EQ(PXX_init(nullptr, nullptr, nullptr), 0);
    }
    void TearDown() override
    {
        PXX_shut();
        log_reset_for_tests();
    }
};

// A loopback TCP peer that reads and writes raw bytes.
class RawPeer {
public:
    RawPeer()
    {
        lfd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(lfd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(lfd_, 4);
        getsockname(lfd_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~RawPeer()
    {
        if (fd_ >= 0) close(fd_);
        close(lfd_);
    }
    std::string connString() const { return "NETW/127.0.0.1/" + std::to_string(port_) + "/1000"; }
    bool accept(int ms = 3000)
    {
        pollfd p{lfd_, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return false;
        fd_ = ::accept(lfd_, nullptr, nullptr);
        return fd_ >= 0;
    }
    // Reads exactly n bytes within ms.
    std::vector<uint8_t> read(size_t n, int ms = 3000)
    {
        std::vector<uint8_t> out;
        auto start = Clock::now();
        while (out.size() < n && msSince(start) < ms) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) != 1) continue;
            uint8_t buf[4096];
            ssize_t r = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
            if (r <= 0) break;
            out.insert(out.end(), buf, buf + r);
        }
        return out;
    }
    void write(const std::vector<uint8_t> &bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void closeLine()
    {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // True when the peer's side saw the close within ms.
    bool waitClosed(int ms)
    {
        auto start = Clock::now();
        while (msSince(start) < ms) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) != 1) continue;
            uint8_t b;
            if (::recv(fd_, &b, 1, 0) <= 0) return true;
        }
        return false;
    }
    int port() const { return port_; }

private:
    int lfd_ = -1, fd_ = -1, port_ = 0;
};

inline std::vector<uint8_t> frame(int code, int param, int status, const std::vector<uint8_t> &payload)
{
    std::vector<uint8_t> f(PXX_HEADER_SIZE + payload.size() + 1);
    PXX_build_frame_status(f.data(), int(f.size()), code, param, status, payload.data(), int(payload.size()));
    return f;
}

// Waits for a condition, polling; for states the library exposes only by query.
template <class F>
bool eventually(F f, int ms = 3000)
{
    auto start = Clock::now();
    while (msSince(start) < ms) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return f();
}

// One numbered request and what came of it.
struct Asked {
    uint16_t asked;
    int result;
    int number; // whose reply came; -1: no reply bytes
};

// What a request got: its own reply (0), the refusal it was given (1), or nothing
// (255); never another request's reply or refusal.
inline ::testing::AssertionResult got(const Asked &a, int result)
{
    if (a.result == 0 && a.number != a.asked)
        return ::testing::AssertionFailure() << "request " << a.asked << " got request " << a.number << "'s reply";
    if (a.result != 0 && a.number != -1)
        return ::testing::AssertionFailure() << "request " << a.asked << " failed with bytes of " << a.number;
    if (a.result != result)
        return ::testing::AssertionFailure() << "request " << a.asked << ": " << a.result << ", not " << result;
    return ::testing::AssertionSuccess();
}
// Its own reply, or nothing.
inline ::testing::AssertionResult ownOrNothing(const Asked &a) { return got(a, a.result == 255 ? 255 : 0); }

// Request number n of `code`, whose instrument echoes it: its own reply begins with n.
inline Asked askNumbered(int conn, int code, uint16_t n, int timeout, int wait)
{
    const uint8_t req[2] = {uint8_t(n), uint8_t(n >> 8)};
    std::vector<uint8_t> reply(64, 0);
    int len = -1;
    const int r = PXX_send_cmd(conn, code, 0, req, 2, reply.data(), 64, &len, nullptr, nullptr, timeout, wait);
    return {n, r, len >= 2 ? reply[0] | reply[1] << 8 : -1};
}

} // namespace linktest

#endif
