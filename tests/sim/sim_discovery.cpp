/*
 * Runs a UDP responder on a thread of its own, so that a test can script what a console hears back
 * from discovery. The constructor binds the socket and starts run(), which parses each datagram,
 * records it, builds the answer frames and sends them. Settings, recorded requests and the send
 * count are shared under lock_, so a setter may be called at any time and holds from the next
 * datagram handled. An eventfd polled beside the socket lets the destructor end the thread.
 */
#include "tests/sim/sim_discovery.h"

#include "link/pxx_comm.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvsim {

DiscoveryResponder::DiscoveryResponder()
{
    // Non-blocking, so that a recv with nothing to read returns at once and the loop goes back to
    // poll, where the wake descriptor can still reach it.
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in the address is 0, so bind picks a free one and getsockname reads it back. On a
    // failure port_ stays -1 and no thread starts.
    if (fd_ < 0 || wake_fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread(&DiscoveryResponder::run, this);
}

DiscoveryResponder::~DiscoveryResponder()
{
    if (wake_fd_ >= 0) {
        uint64_t one = 1;
        ssize_t r = write(wake_fd_, &one, sizeof one);
        (void)r;
    }
    // The thread has to be gone before the descriptors it polls are closed. It is not joinable
    // when the constructor gave up early.
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    if (wake_fd_ >= 0) close(wake_fd_);
}

void DiscoveryResponder::setReplyPort(int port)
{
    std::lock_guard<std::mutex> g(lock_);
    reply_port_ = port;
}

void DiscoveryResponder::setAnswers(std::vector<Bytes> payloads, int per_datagram)
{
    std::lock_guard<std::mutex> g(lock_);
    answers_ = std::move(payloads);
    per_datagram_ = per_datagram;
}

void DiscoveryResponder::setExtraDatagram(Bytes datagram)
{
    std::lock_guard<std::mutex> g(lock_);
    extra_ = std::move(datagram);
}

Bytes DiscoveryResponder::answer(const std::string &id, const std::string &address, const std::string &text)
{
    // Fields start at bytes 0, 10 and 26. A longer string is cut, and one that fills its field has
    // no NUL after it: a 12-character identifier keeps its first 10.
    Bytes p(66, 0);
    std::memcpy(p.data(), id.data(), std::min<size_t>(id.size(), 10));
    std::memcpy(p.data() + 10, address.data(), std::min<size_t>(address.size(), 16));
    std::memcpy(p.data() + 26, text.data(), std::min<size_t>(text.size(), 40));
    return p;
}

std::vector<Bytes> DiscoveryResponder::requests() const
{
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
}

bool DiscoveryResponder::waitForRequests(int count, int timeout_ms) const
{
    std::unique_lock<std::mutex> g(lock_);
    // The count runs from construction, so requests that came before the call are included; false
    // means the time ran out.
    return cond_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return int(requests_.size()) >= count; });
}

int DiscoveryResponder::datagramsSent() const
{
    std::lock_guard<std::mutex> g(lock_);
    return sent_;
}

void DiscoveryResponder::run()
{
    std::vector<uint8_t> buf(65536);
    for (;;) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) continue;
        if (p[1].revents & POLLIN) return;
        if (!(p[0].revents & POLLIN)) continue;
        ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
        if (n <= 0) continue;
        Bytes got(buf.begin(), buf.begin() + n);

        // Only a well-formed discovery request is answered.
        bool is_request = false;
        {
            std::unique_ptr<PXX_parser> parser(new PXX_parser());
            PXX_parser_reset(parser.get());
            int used = 0;
            int size = PXX_parser_push(parser.get(), got.data(), int(got.size()), &used);
            is_request = size > 0 &&
                         reinterpret_cast<const PXX_frame *>(parser->buf)->code == PXX_CODE_DISCOVERY_REQUEST;
        }
        std::vector<Bytes> datagrams;
        int reply_port;
        {
            std::lock_guard<std::mutex> g(lock_);
            requests_.push_back(got);
            reply_port = reply_port_;
            if (is_request) {
                // With three answers, 2 a datagram gives one of two frames and one of the single
                // frame left over; 0 gives one of three.
                int per = per_datagram_ > 0 ? per_datagram_ : int(answers_.size());
                Bytes d;
                int in_d = 0;
                for (const Bytes &a : answers_) {
                    Bytes f(PXX_HEADER_SIZE + a.size() + 1);
                    PXX_build_frame_status(f.data(), int(f.size()), PXX_CODE_DISCOVERY_ANSWER, 0, 0, a.data(),
                                           int(a.size()));
                    d.insert(d.end(), f.begin(), f.end());
                    if (++in_d == per) {
                        datagrams.push_back(d);
                        d.clear();
                        in_d = 0;
                    }
                }
                if (!d.empty()) datagrams.push_back(d);
                if (!extra_.empty()) datagrams.push_back(extra_);
            }
        }
        cond_.notify_all();
        // Waiters are woken before anything is sent, so waitForRequests returning does not mean
        // that the answers are out. Without a reply port the request is only recorded.
        if (reply_port <= 0) continue;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(uint16_t(reply_port));
        for (const Bytes &d : datagrams) {
            // Counted before it goes, so that whoever has received it also sees it counted.
            {
                std::lock_guard<std::mutex> g(lock_);
                ++sent_;
            }
            if (sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) != ssize_t(d.size())) {
                std::lock_guard<std::mutex> g(lock_);
                --sent_;
            }
        }
    }
}

} // namespace orvsim
