/*
 * Holds the pointer to the running Bluetooth stack, forwards connection operations to it, and runs
 * the single device inquiry. Connections go through bt_transport, whose operations look the stack
 * up on each call and return a fixed value while it is down. An inquiry is started on its own
 * thread, gathers devices through bt_add_result, and is joined by a cancel, a wait or the next
 * start. The wait functions read the result table after that join; the next inquiry clears it.
 */
#include "link/bt.h"

#include "link/bt_ms.h"
#include "link/log.h"
#include "link/poll_util.h"
#include "link/pxx_comm.h"
#include "link/utils.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

void bt_inquiry_thread_proc(bt_inquiry_ctx *ctx);  // link/bt_inq_thread.cpp

namespace {

const char *kModule = "BT";

std::mutex g_stack_lock;  // starting and stopping the stack
// Atomic because the connection operations read it without g_stack_lock.
std::atomic<const bt_stack_t *> g_stack{nullptr};

bt_inquiry_ctx &inquiry()
{
    // Never destroyed: an inquiry thread left at exit must meet a live context.
    static bt_inquiry_ctx *ctx = new bt_inquiry_ctx();
    return *ctx;
}

// The connection's operations, through whichever stack is up.
const bt_stack_t *up() { return g_stack.load(); }

int op_init(void **ctx) { return up() ? up()->bt_init(ctx) : -1; }
int op_free(void **ctx) { return up() ? up()->bt_free2(ctx) : -1; }
int op_connect(void *ctx) { return up() ? up()->bt_connect(ctx) : -1; }
int op_disconnect(void *ctx) { return up() ? up()->bt_disconnect(ctx) : -1; }
int op_read(void *ctx, void *buffer, int *length) { return up() ? up()->bt_read(ctx, buffer, length) : -1; }
int op_write(void *ctx, const void *bytes, int length, int *written, int timeout_ms)
{
    return up() ? up()->bt_write(ctx, bytes, length, written, timeout_ms) : -1;
}
int op_waitget(void *ctx, int mask, int *extra) { return up() ? up()->bt_waitget(ctx, mask, extra) : 0; }
int op_waitset(void *ctx, int mask) { return up() ? up()->bt_waitset(ctx, mask) : -1; }
int op_waitfor(void **ctxs, int count, int timeout_ms) { return up() ? up()->bt_waitfor(ctxs, count, timeout_ms) : -1; }
int op_set_params(void *ctx, int id, const comm_conn_params *p)
{
    if (!p || !up()) return -1;
    return up()->bt_set_params(ctx, id, p->address, p->channel, p->pin, p->timeout_ms);
}

// Moves the thread out under the lock but joins without it, so a callback still running can call
// comm_bt_discover_cancel, which takes the same lock. A second caller finds an empty thread and
// returns at once.
void join_inquiry(bt_inquiry_ctx &q)
{
    std::thread t;
    {
        std::lock_guard<std::mutex> g(q.lock);
        t = std::move(q.thread);
    }
    if (t.joinable()) {
        // A thread cannot join itself: std::thread::join would throw. Detached, it runs to its end
        // alone.
        if (t.get_id() == std::this_thread::get_id()) t.detach();  // from the callback itself
        else t.join();
    }
}

bool same_address(const char *a, const char *b) { return strncasecmp(a, b, COMM_BT_ADDRESS_SIZE) == 0; }

} // namespace

const comm_transport_ops bt_transport = {
    "BT",       op_init,    op_free,    op_connect,    op_disconnect, op_read, op_write,
    op_waitget, op_waitset, op_waitfor, op_set_params, nullptr,       nullptr,
};

int bt_init_stack()
{
    std::lock_guard<std::mutex> g(g_stack_lock);
    if (g_stack.load()) return 0;
    if (bt_ms_init_stack() != 0) return -1;
    // Published only after the start succeeded, so no operation reaches a stack that is not up.
    g_stack.store(&bt_ms_stack);
    return 0;
}

void bt_shut()
{
    // The inquiry works through the stack, so it is ended before the stack goes down.
    comm_bt_discover_cancel();
    std::lock_guard<std::mutex> g(g_stack_lock);
    // Cleared before the shutdown, so later calls already see no stack; a repeated bt_shut finds
    // null and does nothing.
    const bt_stack_t *s = g_stack.exchange(nullptr);
    if (s) s->bt_shut_stack();
}

const bt_stack_t *bt_stack() { return g_stack.load(); }

int comm_connect_bt(int *id, const comm_conn_params *params, comm_event_fn callback, int read_size,
                    int idle_timeout_ms, void *context)
{
    if (!comm_is_initialized() || !bt_stack()) return -1;
    return comm_connect_with(id, &bt_transport, params, callback, read_size, idle_timeout_ms, context);
}

int comm_bt_is_available()
{
    if (!bt_stack() && bt_init_stack() != 0) return 0;
    const bt_stack_t *s = bt_stack();
    return s && s->bt_adapter_available() ? 1 : 0;
}

int PXX_bt_is_available() { return comm_bt_is_available(); }

int bt_parse_address(const char *text, uint64_t *address)
{
    if (!text || !address) return -1;
    uint64_t v = 0;
    int digits = 0;
    for (const char *p = text; *p; ++p) {
        if (!std::isxdigit(static_cast<unsigned char>(*p))) continue;
        // Twelve digits fill 48 bits. Fewer are accepted: "1A:2B" gives 0x1A2B.
        if (++digits > 12) return -1;
        char c = char(std::tolower(static_cast<unsigned char>(*p)));
        v = (v << 4) | uint64_t(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (digits == 0) return -1;
    *address = v;
    return 0;
}

void bt_copy_utf8(char *dst, int size, const char *src, int src_len)
{
    if (!dst || size <= 0) return;
    int n = 0;
    if (src) {
        while (n < src_len && src[n]) ++n;
        // One byte is kept for the terminator. With size 4 and the bytes 61 62 C3 A9, n becomes 3,
        // src[3] is a continuation byte, so n drops to 2 and only "ab" is copied.
        if (n > size - 1) {
            n = size - 1;
            // Back off continuation bytes so that no character is cut in two.
            while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
        }
        std::memcpy(dst, src, size_t(n));
    }
    // n is at most size - 1, so at least one zero is written and the text ends within its field.
    std::memset(dst + n, 0, size_t(size - n));
}

int bt_add_result(bt_inquiry_ctx *ctx, const char *address, uint32_t cod, const char *name, uint32_t value)
{
    if (!ctx || !address) return -1;
    char addr[COMM_BT_ADDRESS_SIZE];
    // Cut to the field size first, so that it compares equal to an address stored with the same
    // cut.
    bt_copy_utf8(addr, sizeof addr, address, int(std::strlen(address)));
    for (int i = ctx->count - 1; i >= 0; --i) {
        comm_bt_inquiry_result_t &r = ctx->results[i];
        if (!same_address(r.address, addr)) continue;
        // A known device keeps its class when the report has none, and its name when name is null,
        // so partial reports add to an entry without erasing it.
        if (cod) r.cod = cod;
        if (name) bt_copy_utf8(r.name, sizeof r.name, name, int(std::strlen(name)));
        r.value = value;
        return i;
    }
    // From here the device is new. Without a class it is refused even when no filter is set.
    if (cod == 0) return -1;
    if (ctx->cod_filter && cod != ctx->cod_filter) return -1;
    if (ctx->count >= COMM_BT_INQUIRY_MAX) {
        log_write(kModule, "BT inquiry: result table full, device %s dropped\n", addr);
        return -1;
    }
    comm_bt_inquiry_result_t &r = ctx->results[ctx->count];
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.address, addr, sizeof r.address);
    if (name) bt_copy_utf8(r.name, sizeof r.name, name, int(std::strlen(name)));
    r.cod = cod;
    r.value = value;
    // The count grows only after the entry is filled; the value returned is the old count, which
    // is the new entry's index.
    return ctx->count++;
}

int comm_bt_discover(comm_bt_result_fn callback, uint32_t cod_filter, void *user)
{
    if (!bt_stack() && bt_init_stack() != 0) return -1;
    bt_inquiry_ctx &q = inquiry();
    // Checked before the join, which would otherwise wait for the running inquiry instead of
    // refusing this one.
    if (q.running.load()) {
        log_write(kModule, "BT inquiry already running\n");
        return -2;
    }
    join_inquiry(q);  // a finished one
    std::lock_guard<std::mutex> g(q.lock);
    // Checked again under the lock, as another caller may have started an inquiry since the first
    // check.
    if (q.running.load()) return -2;
    if (q.cancel_fd < 0) q.cancel_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (q.cancel_fd < 0) return -1;
    uint64_t drain;
    // A signal left from an earlier cancel would end the new inquiry's waits at once. The
    // descriptor is non-blocking, so the read fails and the loop ends once it is empty.
    while (read(q.cancel_fd, &drain, sizeof drain) > 0) {
    }
    q.cancel.store(0);
    q.lookup = nullptr;
    q.cod_filter = cod_filter;
    q.callback = callback;
    q.add_result = bt_add_result;
    q.count = 0;
    std::memset(q.results, 0, sizeof q.results);
    q.stack = bt_stack();
    q.user = user;
    q.running.store(true);
    try {
        q.thread = std::thread(bt_inquiry_thread_proc, &q);
    } catch (...) {
        // std::thread throws when no thread can be created. Left true, running would make every
        // later start return -2.
        q.running.store(false);
        return -1;
    }
    return 0;
}

int PXX_comm_bt_discover(comm_bt_result_fn callback, void *user)
{
    return comm_bt_discover(callback, PXX_BT_COD, user);
}

void comm_bt_discover_cancel()
{
    bt_inquiry_ctx &q = inquiry();
    const bt_stack_t *s;
    {
        std::lock_guard<std::mutex> g(q.lock);
        if (!q.thread.joinable()) return;
        s = q.stack;
        // Set before the signal, so a loop woken by the descriptor finds the flag already set.
        q.cancel.store(1);
        if (q.cancel_fd >= 0) eventfd_signal(q.cancel_fd);
    }
    if (s) s->bt_inquiry_cancel(&q);
    join_inquiry(q);
}

void PXX_comm_bt_discover_cancel()
{
    if (!bt_stack() && bt_init_stack() != 0) return;
    comm_bt_discover_cancel();
}

int comm_bt_discover_wait(char *output, int max, int *count)
{
    if (count) *count = 0;
    if (!output || !count || max < 0) return -1;
    bt_inquiry_ctx &q = inquiry();
    join_inquiry(q);
    char pin[8];
    PXX_get_default_bt_pin(pin, sizeof pin);
    int n = 0;
    for (int i = 0; i < q.count && n < max; ++i) {
        const comm_bt_inquiry_result_t &r = q.results[i];
        // n advances only when a string was made, so a failed result leaves no gap: if the second
        // of three fails, places 0 and 1 hold the first and third.
        if (comm_make_conn_string_bt(output + n * COMM_CONN_STRING_SIZE, r.address, r.name, int(r.cod),
                                     PXX_BT_CHANNEL, pin, PXX_BT_TIMEOUT_MS) == 0)
            ++n;
    }
    explicit_bzero(pin, sizeof pin);
    *count = n;
    return 0;
}

int PXX_comm_bt_discover_wait(char *output, int max, int *count) { return comm_bt_discover_wait(output, max, count); }

int comm_bt_discover_wait_deprecated(comm_bt_inquiry_result_t *output, int max, int *count)
{
    if (count) *count = 0;
    if (!output || !count || max < 0) return -1;
    bt_inquiry_ctx &q = inquiry();
    join_inquiry(q);
    int n = std::min(q.count, max);
    for (int i = 0; i < n; ++i) {
        output[i] = q.results[i];
        // Only the caller's copy gets the substitute name; the table keeps its empty one.
        if (!output[i].name[0]) bt_copy_utf8(output[i].name, sizeof output[i].name, "Unknown", 7);
    }
    *count = n;
    return 0;
}
