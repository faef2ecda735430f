#include "link/net_broadcast.h"

#include "link/log.h"
#include "link/poll_util.h"
#include "link/utils.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ifaddrs.h>
#include <memory>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <new>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char *kModule = "NET_BROADCAST";

struct receiver {
    std::mutex lock;  // everything below
    std::condition_variable ready_cond;
    std::thread thread;
    bool running = false;
    bool ready = false;  // the socket is set up (or failed to be)
    int stop_fd = -1;
    int bound_port = 0;
    int listen_error = 0; // errno of the socket's failed set-up, 0 when bound
    net_broadcast_fn callback = nullptr;
    void *value = nullptr;
    std::string listen_address;
    int listen_port = NET_BROADCAST_PORT;
    std::vector<uint32_t> targets;  // host byte order
};

// Never destroyed: a receive thread still running at exit must not meet a destroyed
// std::thread.
receiver &rx()
{
    static receiver *r = new receiver();
    return *r;
}

std::mutex g_table_lock;
PXX_broadcast_table g_table{};

void receive_loop(int stop_fd)
{
    receiver &r = rx();
    int error = 0;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        log_error("error - socket - %d\n", -1);
    }
    int one = 1;
    if (fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0)
        log_error("Setsockopt - SOL_SOCKET - %s", std::strerror(errno));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    {
        std::lock_guard<std::mutex> g(r.lock);
        a.sin_port = htons(uint16_t(r.listen_port));
        if (r.listen_address.empty() || inet_pton(AF_INET, r.listen_address.c_str(), &a.sin_addr) != 1)
            a.sin_addr.s_addr = htonl(INADDR_ANY);
    }
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[NET_BROADCAST_DATAGRAM_MAX]);
    bool bound = false;
    if (fd >= 0 && !buf) error = ENOMEM;
    if (fd >= 0 && buf) {
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            error = errno;
            log_error("error bind - %s\n", std::strerror(errno));
        } else {
            socklen_t len = sizeof a;
            getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
            bound = true;
        }
    }
    {
        std::lock_guard<std::mutex> g(r.lock);
        r.bound_port = bound ? ntohs(a.sin_port) : 0;
        r.listen_error = bound ? 0 : (error ? error : EIO);
        r.ready = true;
    }
    r.ready_cond.notify_all();
    log_write(kModule, "Net broadcast thread is running.\n");

    for (;;) {
        // Without a bound socket the thread only waits for its stop.
        pollfd p[2] = {{stop_fd, POLLIN, 0}, {bound ? fd : -1, POLLIN, 0}};
        int n = poll_restarting(p, 2, -1);
        if (n < 0) {
            log_write(kModule, "NET BROADCAST select failed!\n");
            break;
        }
        if (p[0].revents & POLLIN) break;
        if (!(p[1].revents & POLLIN)) continue;
        ssize_t got = recv(fd, buf.get(), NET_BROADCAST_DATAGRAM_MAX, MSG_DONTWAIT);
        if (got < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) log_write(kModule, "recvfrom error\n");
            continue;
        }
        net_broadcast_fn cb;
        void *value;
        {
            std::lock_guard<std::mutex> g(r.lock);
            cb = r.callback;
            value = r.value;
        }
        if (cb) cb(buf.get(), int(got), value);
    }
    if (fd >= 0) close(fd);
    {
        std::lock_guard<std::mutex> g(r.lock);
        r.bound_port = 0;
        r.listen_error = 0;
    }
    log_write(kModule, "Net broadcast thread is going to shut down.\n");
}

int send_to(uint32_t address, int port, const void *bytes, int length)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log_error("Socket Error");
        return -1;
    }
    int one = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
        log_error("Setsockopt - SOL_SOCKET");
        close(fd);
        return -1;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(address);
    ssize_t n = sendto(fd, bytes, size_t(length), MSG_DONTROUTE | MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr *>(&a), sizeof a);
    int err = errno;
    close(fd);
    if (n != length) {
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        log_error("Net broadcast send to %s failed: %s\n", text, n < 0 ? std::strerror(err) : "cut");
        return -1;
    }
    return 0;
}

// The local broadcast addresses, from the interfaces.
int local_broadcast_addresses(uint32_t *out, int max)
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) {
        log_error("Net broadcast: no interface list: %s\n", std::strerror(errno));
        return 0;
    }
    std::vector<net_broadcast_ifaddr> ifs;
    for (ifaddrs *i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        net_broadcast_ifaddr e{};
        e.flags = i->ifa_flags;
        e.address = ntohl(reinterpret_cast<sockaddr_in *>(i->ifa_addr)->sin_addr.s_addr);
        if (i->ifa_netmask && i->ifa_netmask->sa_family == AF_INET)
            e.netmask = ntohl(reinterpret_cast<sockaddr_in *>(i->ifa_netmask)->sin_addr.s_addr);
        if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr && i->ifa_broadaddr->sa_family == AF_INET)
            e.broadcast = ntohl(reinterpret_cast<sockaddr_in *>(i->ifa_broadaddr)->sin_addr.s_addr);
        ifs.push_back(e);
    }
    freeifaddrs(list);
    return net_broadcast_addresses(ifs.data(), int(ifs.size()), out, max);
}

} // namespace

int net_broadcast_addresses(const net_broadcast_ifaddr *ifs, int count, uint32_t *out, int max)
{
    int n = 0;
    for (int i = 0; ifs && out && i < count && n < max; ++i) {
        const net_broadcast_ifaddr &e = ifs[i];
        if (!(e.flags & IFF_UP) || !(e.flags & IFF_BROADCAST) || (e.flags & IFF_LOOPBACK)) continue;
        uint32_t b = e.broadcast ? e.broadcast : (e.address | ~e.netmask);
        if (b == 0 || b == 0xFFFFFFFFu) continue;
        bool seen = false;
        for (int k = 0; k < n && !seen; ++k) seen = out[k] == b;
        if (!seen) out[n++] = b;
    }
    return n;
}

int net_broadcast_set_targets(const char *const *addresses, int count)
{
    if (count < 0 || count > NET_BROADCAST_TARGETS_MAX || (count > 0 && !addresses)) return -1;
    std::vector<uint32_t> t;
    for (int i = 0; i < count; ++i) {
        in_addr a;
        if (!addresses[i] || inet_pton(AF_INET, addresses[i], &a) != 1) return -1;
        t.push_back(ntohl(a.s_addr));
    }
    std::lock_guard<std::mutex> g(rx().lock);
    rx().targets = t;
    return 0;
}

int net_broadcast_set_listen(const char *address, int port)
{
    in_addr a;
    if (port < 0 || port > 65535 || (address && *address && inet_pton(AF_INET, address, &a) != 1)) return -1;
    std::lock_guard<std::mutex> g(rx().lock);
    rx().listen_address = address ? address : "";
    rx().listen_port = port;
    return 0;
}

int net_broadcast_listen_port()
{
    std::lock_guard<std::mutex> g(rx().lock);
    return rx().bound_port;
}

int net_broadcast_listen_error()
{
    std::lock_guard<std::mutex> g(rx().lock);
    return rx().listen_error;
}

int net_broadcast_send(const void *bytes, int length, const char *, int port)
{
    if (!bytes || length <= 0 || port <= 0 || port > 65535) return -1;
    uint32_t addrs[NET_BROADCAST_TARGETS_MAX];
    int n = 0;
    {
        std::lock_guard<std::mutex> g(rx().lock);
        for (uint32_t t : rx().targets) addrs[n++] = t;
    }
    if (n == 0) n = local_broadcast_addresses(addrs, NET_BROADCAST_TARGETS_MAX);
    int sent = 0;
    for (int i = 0; i < n; ++i)
        if (send_to(addrs[i], port, bytes, length) == 0) ++sent;
    return sent > 0 ? 0 : -1;
}

int net_broadcast_register(net_broadcast_fn callback, void *value)
{
    receiver &r = rx();
    std::unique_lock<std::mutex> g(r.lock);
    r.callback = callback;
    r.value = value;
    if (r.running) return 0;
    int efd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (efd < 0) return -1;
    r.ready = false;
    try {
        r.thread = std::thread(receive_loop, efd);
    } catch (...) {
        close(efd);
        return -1;
    }
    r.stop_fd = efd;
    r.running = true;
    // Answers to a request sent right after this call must find the socket bound.
    r.ready_cond.wait_until(g, std::chrono::steady_clock::now() + std::chrono::seconds(2),
                            [&] { return r.ready; });
    return 0;
}

int net_broadcast_deregister()
{
    receiver &r = rx();
    std::thread t;
    int efd;
    {
        std::lock_guard<std::mutex> g(r.lock);
        if (!r.running) return 0;
        r.running = false;
        t = std::move(r.thread);
        efd = r.stop_fd;
        r.stop_fd = -1;
        r.callback = nullptr;
        r.value = nullptr;
    }
    eventfd_signal(efd);
    if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
    else if (t.joinable()) t.detach();
    close(efd);
    return 0;
}

int comm_net_broadcast_send(const void *frame, int length, const char *address, int port)
{
    return net_broadcast_send(frame, length, address, port);
}
int comm_net_broadcast_register(net_broadcast_fn callback, void *value)
{
    return net_broadcast_register(callback, value);
}
int comm_net_broadcast_deregister() { return net_broadcast_deregister(); }

int PXX_send_broadcast_net_message(const char *address, int port)
{
    uint8_t frame[PXX_HEADER_SIZE + 1];
    int n = PXX_build_frame(frame, sizeof frame, PXX_CODE_DISCOVERY_REQUEST, NET_BROADCAST_REQUEST_PARAM,
                            nullptr, 0);
    if (n != int(sizeof frame)) return -1;
    return comm_net_broadcast_send(frame, n, address, port);
}

int PXX_net_broadcast_register(net_broadcast_fn callback, void *value)
{
    PXX_net_broadcast_reset_list();
    return comm_net_broadcast_register(callback, value);
}

int PXX_net_broadcast_deregister() { return comm_net_broadcast_deregister(); }

int PXX_net_broadcast_reset_list()
{
    std::lock_guard<std::mutex> g(g_table_lock);
    std::memset(&g_table, 0, sizeof g_table);
    return 0;
}

int PXX_broadcast_list(PXX_broadcast_table *output)
{
    if (!output) return -1;
    std::lock_guard<std::mutex> g(g_table_lock);
    std::memcpy(output, &g_table, sizeof g_table);
    return 0;
}

void PXX_broadcast_collect(const PXX_frame *frame)
{
    if (!frame) return;
    int plen = PXX_frame_payload_len(frame);
    if (plen < int(sizeof(PXX_broadcast_entry))) {
        log_write(kModule, "Net broadcast answer of %d bytes dropped: shorter than an answer\n", plen);
        return;
    }
    PXX_broadcast_entry e;
    std::memcpy(&e, PXX_frame_payload(frame), sizeof e);
    std::lock_guard<std::mutex> g(g_table_lock);
    int n = g_table.count;
    for (int i = 0; i < n; ++i)
        if (std::memcmp(&g_table.entries[i], &e, sizeof e) == 0) return;
    if (n >= PXX_BROADCAST_LIST_MAX) {
        log_write(kModule, "Net broadcast answer dropped: the table holds %d answers\n", n);
        return;
    }
    g_table.entries[n] = e;
    g_table.count = n + 1;
}
