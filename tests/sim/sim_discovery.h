#ifndef ORVANE_TESTS_SIM_SIM_DISCOVERY_H
#define ORVANE_TESTS_SIM_SIM_DISCOVERY_H

// Network discovery as instruments answer it: a UDP socket on loopback that answers
// each discovery request (8601) with the configured answer frames (8600), sent to
// 127.0.0.1 at the console's receive port. Nothing leaves loopback.

#include "tests/sim/sim.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvsim {

class DiscoveryResponder {
public:
    DiscoveryResponder();   // binds 127.0.0.1 at an ephemeral port and starts answering
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder &) = delete;
    DiscoveryResponder &operator=(const DiscoveryResponder &) = delete;

    int port() const { return port_; }   // where requests are to be sent; -1 on failure
    void setReplyPort(int port);          // the console's receive port
    // The payloads answered to each request, one 8600 frame each; per_datagram frames
    // go into one datagram (0: all of them in one).
    void setAnswers(std::vector<Bytes> payloads, int per_datagram = 1);
    // Raw bytes sent after the answers (a short or corrupt datagram).
    void setExtraDatagram(Bytes datagram);

    // A 66-byte answer payload: identifier (10), address (16), text (40), NUL-padded.
    static Bytes answer(const std::string &id, const std::string &address, const std::string &text);

    std::vector<Bytes> requests() const;  // every datagram received, whole
    bool waitForRequests(int count, int timeout_ms) const;
    int datagramsSent() const;

private:
    void run();

    int fd_ = -1;
    int wake_fd_ = -1;
    int port_ = -1;
    mutable std::mutex lock_;
    mutable std::condition_variable cond_;
    int reply_port_ = 0;
    std::vector<Bytes> answers_;
    int per_datagram_ = 1;
    Bytes extra_;
    std::vector<Bytes> requests_;
    int sent_ = 0;
    std::thread thread_;
};

} // namespace orvsim

#endif
