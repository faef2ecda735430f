// RFCOMM connections of the system's Bluetooth stack, and its stack table.

#include "link/bt_ms.h"

#include "link/log.h"
#include "link/poll_util.h"
#include "link/sock_line.h"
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

// Starts with BlueZ, so the stack works without a call to bt_ms_set_backend.
std::atomic<const bt_ms_backend *> g_backend{&bt_ms_bluez_backend};

struct bt_ctx {
    sock_line line;
    int id = 0;
    char address[32] = {0};
    int channel = 0;
    int timeout_ms = 0;
    char pin[32] = {0};  // a secret: never logged
    // The backend taken at bt_ms_init; a later change of backend does not reach this connection,
    // so its socket and agent token stay with the one that made them.
    const bt_ms_backend *lib = nullptr;
};

bt_ctx *as_ctx(void *p) { return static_cast<bt_ctx *>(p); }

sock_line *line_of(void *p) { return &as_ctx(p)->line; }

void bt_ms_shut_stack() {}

} // namespace

const bt_ms_backend *bt_ms_backend_in_use() { return g_backend.load(); }

void bt_ms_set_backend(const bt_ms_backend *backend)
{
    g_backend.store(backend ? backend : &bt_ms_bluez_backend);
}

int bt_ms_init_stack()
{
    // Opening a socket is the whole test: it fails when the kernel has no RFCOMM support. No
    // adapter is needed for it; bt_ms_adapter_available asks about that.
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
    // Only stores the values, cut to the sizes of the fields; the address is not checked before
    // bt_ms_connect parses it. All three pointers must be non-null, so a connection without a PIN
    // passes an empty string.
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
    // *ctx is written only once everything has succeeded, so a failed init leaves the caller's
    // pointer as it was.
    if (sock_line_open(&c->line) != 0) {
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
    sock_line_close(&c->line);
    // A plain memset just before the delete could be optimised away; explicit_bzero is not, so the
    // PIN does not linger in freed memory.
    explicit_bzero(c->pin, sizeof c->pin);
    delete c;
    *ctx = nullptr;
    return 0;
}

int bt_ms_connect(void *ctx)
{
    bt_ctx *c = as_ctx(ctx);
    if (!c) return -1;
    // Parses the address, opens a socket, registers the PIN agent, then connects and waits. The
    // address changes form on the way: with a = 0xAABBCCDDEEFF the shifts run from 40 down to 0
    // and bdaddr[0] becomes 0xAA, the order rfcomm_connect takes.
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
    // From here on the line holds the socket: the wait below works through the line, and a failure
    // closes the socket there.
    c->line.fd.store(fd);
    char text[18];
    {
        // bt_hci_address_text expects the order on the air, so the bytes are turned round first.
        // The agent thus gets upper-case text with colons, however the address was written in the
        // parameters.
        uint8_t air[6];
        for (int i = 0; i < 6; ++i) air[i] = bdaddr[5 - i];
        bt_hci_address_text(air, text);
    }
    // BlueZ asks for the PIN while the connect pairs with the device.
    int token = c->lib->agent_register(text, c->pin);
    log_write(kModule, "NetBT socket connection in progress to Bluetooth device '%s'...\n", c->address);
    // Stays -1 through each failing branch, so all of them meet at the same clean-up below.
    int result = -1;
    if (c->lib->rfcomm_connect(fd, bdaddr, c->channel) == 0) {
        result = 0;
    } else if (errno != EINPROGRESS && errno != EAGAIN) {
        log_error("NetBT socket connection error '%s': %s\n", c->address, std::strerror(errno));
    } else {
        // A refused or failed pairing is a failed connect, not an open line.
        int err = 0;
        // Returns 0 once connected, 1 when stopped, 2 on time-out and 3 on an error with its errno
        // in err. A time-out of zero or less is passed on as -1.
        int r = sock_line_finish_connect(&c->line, c->timeout_ms > 0 ? c->timeout_ms : -1, &err);
        if (r == 1) log_error("NetBT socket connection error '%s': %s\n", c->address, "stopped");
        else if (r == 2) log_error("NetBT socket connection timeout '%s'!", c->address);
        else if (r == 3) log_error("NetBT socket connection error '%s': %s\n", c->address, std::strerror(err));
        else result = 0;
    }
    // The agent answers for this device only during the connect, so it is withdrawn on success and
    // failure alike. A token of 0 means none was registered.
    if (token > 0) c->lib->agent_unregister(token);
    if (result != 0) {
        sock_line_close_socket(&c->line);
        return -1;
    }
    log_write(kModule, "NetBT socket connected to Bluetooth device '%s'.\n", c->address);
    return 0;
}

int bt_ms_disconnect(void *ctx)
{
    bt_ctx *c = as_ctx(ctx);
    return c ? sock_line_disconnect(&c->line) : -1;
}

int bt_ms_read(void *ctx, void *buffer, int *length)
{
    bt_ctx *c = as_ctx(ctx);
    return c ? sock_line_read(&c->line, buffer, length) : -1;
}

int bt_ms_write(void *ctx, const void *bytes, int length, int *written, int timeout_ms)
{
    bt_ctx *c = as_ctx(ctx);
    if (!c) {
        // The count is cleared on this path too, so a caller that adds it up does not read an
        // unset value.
        if (written) *written = 0;
        return -1;
    }
    return sock_line_write(&c->line, bytes, length, written, timeout_ms);
}

int bt_ms_waitset(void *ctx, int mask)
{
    bt_ctx *c = as_ctx(ctx);
    return c ? sock_line_waitset(&c->line, mask) : -1;
}

int bt_ms_waitget(void *ctx, int mask, int *extra)
{
    bt_ctx *c = as_ctx(ctx);
    // Without a context there is no event to report: 0, with extra cleared.
    if (!c) {
        if (extra) *extra = 0;
        return 0;
    }
    return sock_line_waitget(&c->line, mask, extra);
}

// The wait works on sock_line only; line_of lets it find the line inside each context of the
// array.
int bt_ms_waitfor(void **ctxs, int count, int timeout_ms) { return sock_line_waitfor(ctxs, count, timeout_ms, line_of); }

const bt_stack_t bt_ms_stack = {
    bt_ms_set_params,    bt_ms_init,          bt_ms_free,          bt_ms_connect,
    bt_ms_disconnect,    bt_ms_read,          bt_ms_write,         bt_ms_waitget,
    bt_ms_waitset,       bt_ms_waitfor,       bt_ms_adapter_available, bt_ms_shut_stack,
    bt_ms_inquiry_init,  bt_ms_inquiry_start, bt_ms_inquiry_loop,  bt_ms_inquiry_cancel,
    bt_ms_inquiry_shut,
};
