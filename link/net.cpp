#include "link/net.h"

#include "link/log.h"
#include "link/poll_util.h"
#include "link/utils.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct net_ctx {
    std::atomic<int> fd{-1};
    int efd = -1;  // signalled by net_disconnect
    int id = 0;
    char host[256] = {0};
    int port = 0;
    int timeout_ms = 0;
    int wait_mask = 0;
    int wait_result = 0;
};

net_ctx *as_ctx(void *p) { return static_cast<net_ctx *>(p); }

// Only net_free closes the socket: a disconnect from another thread may use the
// descriptor up to then, and a closed number could be reused by another open.
void close_socket(net_ctx *c)
{
    int fd = c->fd.exchange(-1);
    if (fd >= 0) close(fd);
}

} // namespace

int net_init_stack() { return 0; }
void net_shut_stack() {}

int net_init(void **ctx)
{
    if (!ctx) return -1;
    net_ctx *c = new (std::nothrow) net_ctx();
    if (!c) return -1;
    c->efd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (c->efd < 0) {
        delete c;
        return -1;
    }
    *ctx = c;
    return 0;
}

int net_free(void **ctx)
{
    if (!ctx || !*ctx) return -1;
    net_ctx *c = as_ctx(*ctx);
    close_socket(c);
    if (c->efd >= 0) close(c->efd);
    delete c;
    *ctx = nullptr;
    return 0;
}

int net_set_params(void *ctx, int id, const char *address, int port, int timeout_ms)
{
    net_ctx *c = as_ctx(ctx);
    if (!c) return -1;
    c->id = id;
    utils_copy_text(c->host, sizeof c->host, address);
    c->port = port;
    c->timeout_ms = timeout_ms;
    return 0;
}

static int net_set_params_generic(void *ctx, int id, const comm_conn_params *p)
{
    if (!p) return -1;
    return net_set_params(ctx, id, p->address, p->port, p->timeout_ms);
}

int net_connect(void *ctx)
{
    net_ctx *c = as_ctx(ctx);
    if (!c) return -1;
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(c->port));
    if (inet_pton(AF_INET, c->host, &addr.sin_addr) != 1) {
        log_error("Net socket connection error '%s': %s\n", c->host, "not an IPv4 address");
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log_error("Net socket connection error '%s': %s\n", c->host, std::strerror(errno));
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    c->fd.store(fd);
    log_write("NET", "Net socket connection in progress to host '%s'...\n", c->host);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
        log_write("NET", "Net socket connected to host '%s'.\n", c->host);
        return 0;
    }
    if (errno != EINPROGRESS) {
        log_error("Net socket connection error '%s': %s\n", c->host, std::strerror(errno));
        return -1;
    }
    pollfd p[2] = {{fd, POLLOUT, 0}, {c->efd, POLLIN, 0}};
    int r = poll_restarting(p, 2, c->timeout_ms > 0 ? c->timeout_ms : 0);
    if (r > 0 && (p[1].revents & POLLIN)) {
        log_error("Net socket connection error '%s': %s\n", c->host, "stopped");
        return -1;
    }
    if (r <= 0) {
        log_error("Net socket connection timeout '%s'!", c->host);
        return -1;
    }
    // A refused or unreachable host is a failed connect, not an open line.
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) {
        log_error("Net socket connection error '%s': %s\n", c->host, std::strerror(err));
        return -1;
    }
    log_write("NET", "Net socket connected to host '%s'.\n", c->host);
    return 0;
}

int net_disconnect(void *ctx)
{
    net_ctx *c = as_ctx(ctx);
    if (!c) return -1;
    eventfd_signal(c->efd);
    int fd = c->fd.load();
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
    return 0;
}

int net_read(void *ctx, void *buffer, int *length)
{
    net_ctx *c = as_ctx(ctx);
    if (!c || !buffer || !length || *length <= 0) return -1;
    int fd = c->fd.load();
    if (fd < 0) return -1;
    for (;;) {
        ssize_t n = recv(fd, buffer, size_t(*length), MSG_DONTWAIT);
        if (n > 0) {
            *length = int(n);
            return 0;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            *length = 0;
            return 0;
        }
        return -1;  // closed by the peer, or failed
    }
}

int net_write(void *ctx, const void *bytes, int length, int *written, int timeout_ms)
{
    net_ctx *c = as_ctx(ctx);
    if (written) *written = 0;
    if (!c) return -1;
    int fd = c->fd.load();
    if (fd < 0) return -1;
    if (length == 0) return 0;
    if (!bytes || length < 0) return -1;
    pollfd p[2] = {{fd, POLLOUT, 0}, {c->efd, POLLIN, 0}};
    int r = poll_restarting(p, 2, timeout_ms > 0 ? timeout_ms : -1);
    if (r <= 0 || (p[1].revents & POLLIN) || !(p[0].revents & POLLOUT)) return -1;
    for (;;) {
        ssize_t n = send(fd, bytes, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            if (written) *written = int(n);
            return 0;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        return -1;
    }
}

int net_waitset(void *ctx, int mask)
{
    net_ctx *c = as_ctx(ctx);
    if (!c) return -1;
    c->wait_mask = mask;
    return 0;
}

int net_waitget(void *ctx, int mask, int *extra)
{
    net_ctx *c = as_ctx(ctx);
    if (extra) *extra = 0;
    if (!c) return 0;
    return c->wait_result & mask;
}

int net_waitfor(void **ctxs, int count, int timeout_ms)
{
    if (!ctxs || count <= 0 || count > 64) return -1;
    pollfd p[128];
    for (int i = 0; i < count; ++i) {
        net_ctx *c = as_ctx(ctxs[i]);
        if (!c || c->fd.load() < 0) return -1;
        short ev = 0;
        if (c->wait_mask & COMM_WAIT_READ) ev |= POLLIN;
        if (c->wait_mask & COMM_WAIT_WRITE) ev |= POLLOUT;
        p[2 * i] = {c->fd.load(), ev, 0};
        p[2 * i + 1] = {c->efd, POLLIN, 0};
    }
    int r = poll_restarting(p, nfds_t(2 * count), timeout_ms > 0 ? timeout_ms : -1);
    if (r < 0) return -1;
    for (int i = 0; i < count; ++i) {
        net_ctx *c = as_ctx(ctxs[i]);
        short re = p[2 * i].revents;
        int word = 0;
        if (p[2 * i + 1].revents & POLLIN) {
            word = COMM_WAIT_STOP;
        } else if (re & (POLLIN | POLLOUT)) {
            // Queued bytes are read first; the read then meets a close or an error.
            if (re & POLLIN) word |= COMM_WAIT_READ;
            if (re & POLLOUT) word |= COMM_WAIT_WRITE;
        } else if (re & (POLLERR | POLLHUP | POLLNVAL)) {
            word = COMM_WAIT_STOP;
        } else {
            word = COMM_WAIT_TIMEOUT;
        }
        c->wait_result = word;
    }
    return 0;
}

const comm_transport_ops net_transport = {
    "NET",       net_init,    net_free,     net_connect, net_disconnect, net_read, net_write,
    net_waitget, net_waitset, net_waitfor,  net_set_params_generic,
};
