// RFCOMM connections of the system's Bluetooth stack, and its stack table.

#include "link/bt_ms.h"

#include "link/log.h"
#include "link/poll_util.h"
#include "link/utils.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

// The inquiry's side of the table (link/bt_inq_thread.cpp).
int bt_ms_inquiry_init(bt_inquiry_ctx *ctx);
int bt_ms_inquiry_start(bt_inquiry_ctx *ctx);
int bt_ms_inquiry_loop(bt_inquiry_ctx *ctx);
void bt_ms_inquiry_cancel(bt_inquiry_ctx *ctx);
void bt_ms_inquiry_shut(bt_inquiry_ctx *ctx);

namespace {

const char *kModule = "BT";

std::atomic<const bt_ms_backend *> g_backend{&bt_ms_bluez_backend};

struct bt_ctx {
    std::atomic<int> fd{-1};
    int efd = -1;  // signalled by bt_ms_disconnect
    int id = 0;
    char address[32] = {0};
    int channel = 0;
    int timeout_ms = 0;
    int wait_mask = 0;
    int wait_result = 0;
    char pin[32] = {0};  // a secret: never logged
    const bt_ms_backend *lib = nullptr;
};

bt_ctx *as_ctx(void *p) { return static_cast<bt_ctx *>(p); }

void close_socket(bt_ctx *c)
{
    int fd = c->fd.exchange(-1);
    if (fd >= 0) close(fd);
}

void wipe(char *p, size_t n)
{
    volatile char *v = p;
    for (size_t i = 0; i < n; ++i) v[i] = 0;
}

void bt_ms_shut_stack() {}

} // namespace

const bt_ms_backend *bt_ms_backend_in_use() { return g_backend.load(); }

void bt_ms_set_backend(const bt_ms_backend *backend)
{
    g_backend.store(backend ? backend : &bt_ms_bluez_backend);
}

int bt_ms_init_stack()
{
    int fd = g_backend.load()->rfcomm_socket();
    if (fd < 0) {
        log_write(kModule, "BT stack not available: %s\n", std::strerror(errno));
        return -1;
    }
    close(fd);
    return 0;
}

int bt_ms_adapter_available() { return g_backend.load()->adapter() >= 0 ? 1 : 0; }

int bt_ms_set_params(void *ctx, int id, const char *address, int channel, const char *pin, int timeout_ms)
{
    bt_ctx *c = as_ctx(ctx);
    if (!c || !address || !pin) return -1;
    c->id = id;
    utils_copy_text(c->address, sizeof c->address, address);
    c->channel = channel;
    utils_copy_text(c->pin, sizeof c->pin, pin);
    c->timeout_ms = timeout_ms;
    return 0;
}

int bt_ms_init(void **ctx)
{
    if (!ctx) return -1;
    bt_ctx *c = new (std::nothrow) bt_ctx();
    if (!c) return -1;
    c->efd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (c->efd < 0) {
        delete c;
        return -1;
    }
    c->lib = g_backend.load();
    *ctx = c;
    return 0;
}

int bt_ms_free(void **ctx)
{
    if (!ctx || !*ctx) return -1;
    bt_ctx *c = as_ctx(*ctx);
    close_socket(c);
    if (c->efd >= 0) close(c->efd);
    wipe(c->pin, sizeof c->pin);
    delete c;
    *ctx = nullptr;
    return 0;
}

int bt_ms_connect(void *ctx)
{
    bt_ctx *c = as_ctx(ctx);
    if (!c) return -1;
    uint64_t a = 0;
    if (bt_parse_address(c->address, &a) != 0) {
        log_error("NetBT socket connection error '%s': %s\n", c->address, "not a Bluetooth address");
        return -1;
    }
    uint8_t bdaddr[6];
    for (int i = 0; i < 6; ++i) bdaddr[i] = uint8_t(a >> (8 * (5 - i)));
    int fd = c->lib->rfcomm_socket();
    if (fd < 0) {
        log_error("NetBT socket connection error '%s': %s\n", c->address, std::strerror(errno));
        return -1;
    }
    c->fd.store(fd);
    char text[18];
    {
        uint8_t air[6];
        for (int i = 0; i < 6; ++i) air[i] = bdaddr[5 - i];
        bt_hci_address_text(air, text);
    }
    // BlueZ asks for the PIN while the connect pairs with the device.
    int token = c->lib->agent_register(text, c->pin);
    log_write(kModule, "NetBT socket connection in progress to Bluetooth device '%s'...\n", c->address);
    int result = -1;
    if (c->lib->rfcomm_connect(fd, bdaddr, c->channel) == 0) {
        result = 0;
    } else if (errno != EINPROGRESS && errno != EAGAIN) {
        log_error("NetBT socket connection error '%s': %s\n", c->address, std::strerror(errno));
    } else {
        pollfd p[2] = {{fd, POLLOUT, 0}, {c->efd, POLLIN, 0}};
        int r = poll_restarting(p, 2, c->timeout_ms > 0 ? c->timeout_ms : -1);
        if (r > 0 && (p[1].revents & POLLIN)) {
            log_error("NetBT socket connection error '%s': %s\n", c->address, "stopped");
        } else if (r <= 0) {
            log_error("NetBT socket connection timeout '%s'!", c->address);
        } else {
            // A refused or failed pairing is a failed connect, not an open line.
            int err = 0;
            socklen_t len = sizeof err;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
            if (err != 0) log_error("NetBT socket connection error '%s': %s\n", c->address, std::strerror(err));
            else result = 0;
        }
    }
    if (token > 0) c->lib->agent_unregister(token);
    if (result != 0) {
        close_socket(c);
        return -1;
    }
    log_write(kModule, "NetBT socket connected to Bluetooth device '%s'.\n", c->address);
    return 0;
}

int bt_ms_disconnect(void *ctx)
{
    bt_ctx *c = as_ctx(ctx);
    if (!c) return -1;
    eventfd_signal(c->efd);
    int fd = c->fd.load();
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
    return 0;
}

int bt_ms_read(void *ctx, void *buffer, int *length)
{
    bt_ctx *c = as_ctx(ctx);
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
        return -1;  // closed by the device, or failed
    }
}

int bt_ms_write(void *ctx, const void *bytes, int length, int *written, int timeout_ms)
{
    bt_ctx *c = as_ctx(ctx);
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

int bt_ms_waitset(void *ctx, int mask)
{
    bt_ctx *c = as_ctx(ctx);
    if (!c) return -1;
    c->wait_mask = mask;
    return 0;
}

int bt_ms_waitget(void *ctx, int mask, int *extra)
{
    bt_ctx *c = as_ctx(ctx);
    if (extra) *extra = 0;
    if (!c) return 0;
    return c->wait_result & mask;
}

int bt_ms_waitfor(void **ctxs, int count, int timeout_ms)
{
    if (!ctxs || count <= 0 || count > 64) return -1;
    pollfd p[128];
    for (int i = 0; i < count; ++i) {
        bt_ctx *c = as_ctx(ctxs[i]);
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
        bt_ctx *c = as_ctx(ctxs[i]);
        short re = p[2 * i].revents;
        int word = 0;
        if (p[2 * i + 1].revents & POLLIN) {
            word = COMM_WAIT_STOP;
        } else if (re & (POLLIN | POLLOUT)) {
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

const bt_stack_t bt_ms_stack = {
    bt_ms_set_params,    bt_ms_init,          bt_ms_free,          bt_ms_connect,
    bt_ms_disconnect,    bt_ms_read,          bt_ms_write,         bt_ms_waitget,
    bt_ms_waitset,       bt_ms_waitfor,       bt_ms_adapter_available, bt_ms_shut_stack,
    bt_ms_inquiry_init,  bt_ms_inquiry_start, bt_ms_inquiry_loop,  bt_ms_inquiry_cancel,
    bt_ms_inquiry_shut,
};
