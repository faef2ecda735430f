#include "link/net.h"

#include "link/log.h"
#include "link/sock_line.h"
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
    sock_line line;
    int id = 0;
    char host[256] = {0};
    int port = 0;
    int timeout_ms = 0;
};

net_ctx *as_ctx(void *p) { return static_cast<net_ctx *>(p); }

sock_line *line_of(void *p) { return &as_ctx(p)->line; }

} // namespace

int net_init_stack() { return 0; }
void net_shut_stack() {}

int net_init(void **ctx)
{
    if (!ctx) return -1;
    net_ctx *c = new (std::nothrow) net_ctx();
    if (!c) return -1;
    if (sock_line_open(&c->line) != 0) {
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
    sock_line_close(&c->line);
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
    c->line.fd.store(fd);
    log_write("NET", "Net socket connection in progress to host '%s'...\n", c->host);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
        log_write("NET", "Net socket connected to host '%s'.\n", c->host);
        return 0;
    }
    if (errno != EINPROGRESS) {
        log_error("Net socket connection error '%s': %s\n", c->host, std::strerror(errno));
        return -1;
    }
    int err = 0;
    switch (sock_line_finish_connect(&c->line, c->timeout_ms > 0 ? c->timeout_ms : 0, &err)) {
    case 0:
        break;
    case 1:
        log_error("Net socket connection error '%s': %s\n", c->host, "stopped");
        return -1;
    case 2:
        log_error("Net socket connection timeout '%s'!", c->host);
        return -1;
    default:
        log_error("Net socket connection error '%s': %s\n", c->host, std::strerror(err));
        return -1;
    }
    log_write("NET", "Net socket connected to host '%s'.\n", c->host);
    return 0;
}

int net_disconnect(void *ctx)
{
    net_ctx *c = as_ctx(ctx);
    return c ? sock_line_disconnect(&c->line) : -1;
}

int net_read(void *ctx, void *buffer, int *length)
{
    net_ctx *c = as_ctx(ctx);
    return c ? sock_line_read(&c->line, buffer, length) : -1;
}

int net_read_wait(void *ctx, void *buffer, int *length, int timeout_ms)
{
    net_ctx *c = as_ctx(ctx);
    return c ? sock_line_read_wait(&c->line, buffer, length, timeout_ms) : -1;
}

int net_write(void *ctx, const void *bytes, int length, int *written, int timeout_ms)
{
    net_ctx *c = as_ctx(ctx);
    if (!c) {
        if (written) *written = 0;
        return -1;
    }
    return sock_line_write(&c->line, bytes, length, written, timeout_ms);
}

int net_waitset(void *ctx, int mask)
{
    net_ctx *c = as_ctx(ctx);
    return c ? sock_line_waitset(&c->line, mask) : -1;
}

int net_waitget(void *ctx, int mask, int *extra)
{
    net_ctx *c = as_ctx(ctx);
    if (!c) {
        if (extra) *extra = 0;
        return 0;
    }
    return sock_line_waitget(&c->line, mask, extra);
}

int net_waitfor(void **ctxs, int count, int timeout_ms) { return sock_line_waitfor(ctxs, count, timeout_ms, line_of); }

int net_poll_fd(void *ctx)
{
    net_ctx *c = as_ctx(ctx);
    return c ? c->line.fd.load() : -1;
}

const comm_transport_ops net_transport = {
    "NET",         net_init,    net_free,    net_connect, net_disconnect,         net_read,
    net_write,     net_waitget, net_waitset, net_waitfor, net_set_params_generic, net_poll_fd,
    net_read_wait,
};
