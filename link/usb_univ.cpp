/*
 * Carries a connection's bytes over USB bulk transfers, lists attached devices as connection
 * strings, and reports arrivals and removals from a thread. A context is made by usbuniv_init,
 * given its ids and serial, then connected, which starts the first bulk read. From then on
 * usbuniv_waitfor collects a completed read, usbuniv_read hands it out in pieces, and the piece
 * that empties the buffer starts the next read. Disconnecting only flags and wakes; usbuniv_free
 * closes the device. The USB library and the device monitor are both reached through replaceable
 * function tables.
 */
#include "link/usb_univ.h"

#include "link/log.h"
#include "link/poll_util.h"
#include "link/pxx_comm.h"
#include "link/usb_ftdi.h"
#include "link/utils.h"
#include "link/wait_word.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

const char *kModule = "USBUNIV";
// With several contexts each is waited on in turn for at most this long, so a round over 4 idle
// ones takes up to about 40 ms.
const int kMultiWaitSliceMs = 10;

std::atomic<const usbuniv_backend *> g_backend{&usbuniv_libusb_backend};
std::atomic<const usb_monitor_backend *> g_monitor{&usb_udev_monitor};

// One connection's state. The pending bulk read writes straight into buf, so the context must
// outlive it: the device is closed before the context is deleted.
struct univ_ctx {
    char serial[COMM_SERIAL_MAX + 1] = {0};
    int id = 0;
    int vendor_id = 0, product_id = 0;
    // Taken once in usbuniv_init, so a later change of backend leaves this context with the table
    // that opened its device.
    const usbuniv_backend *lib = nullptr;
    // Null until usbuniv_connect has opened the device; atomic because usbuniv_disconnect may look
    // at it from another thread.
    std::atomic<void *> dev{nullptr};
    // Set by usbuniv_disconnect and not cleared again, so a context serves one connection.
    std::atomic<int> stop{0};
    int wait_mask = 0;
    // COMM_WAIT_ bits left by the last usbuniv_waitfor; 0 means that nothing happened on this
    // context.
    int wait_result = 0;
    // The last completed bulk read and how much of it is still to be handed out
    // (connection thread only).
    int last_count = 0;
    int left = 0;
    uint8_t buf[USBUNIV_READ_SIZE];
};

univ_ctx *as_ctx(void *p) { return static_cast<univ_ctx *>(p); }

int set_params_generic(void *ctx, int id, const comm_conn_params *p)
{
    if (!p) return -1;
    return usbuniv_set_params(ctx, id, int(p->vendor_id), int(p->product_id), p->serial);
}

// Hands buf over to the library until the read completes. The counts are cleared first, so no old
// bytes can be handed out while the buffer is being overwritten.
int start_read(univ_ctx *c, void *dev)
{
    c->last_count = c->left = 0;
    if (c->lib->start_read(dev, c->buf, USBUNIV_READ_SIZE) < 0) {
        log_error("USBUNIV error reading data!\n");
        return -1;
    }
    return 0;
}

// The serial becomes one field of a "USBU/serial/vendor/product" string, so a slash inside it
// would shift the fields after it.
bool serial_usable(const char *serial)
{
    return serial[0] && std::strlen(serial) <= COMM_SERIAL_MAX && !std::strchr(serial, '/');
}

// Takes a completed read; 0, or -1 when the next read could not start.
int completed(univ_ctx *c, void *dev, int count)
{
    // Clamping the reported count keeps the offset last_count - left inside buf, whatever the
    // backend returns.
    c->last_count = std::max(0, std::min(count, USBUNIV_READ_SIZE));
    c->left = c->last_count;
    // An empty transfer hands out nothing: read again at once.
    if (c->left == 0) return start_read(c, dev);
    return 0;
}

} // namespace

void usbuniv_set_backend(const usbuniv_backend *backend)
{
    g_backend.store(backend ? backend : &usbuniv_libusb_backend);
}

int usbuniv_set_params(void *ctx, int id, int vendor_id, int product_id, const char *serial)
{
    univ_ctx *c = as_ctx(ctx);
    if (!c || !serial) return -1;
    c->id = id;
    c->vendor_id = vendor_id;
    c->product_id = product_id;
    utils_copy_text(c->serial, sizeof c->serial, serial);
    return 0;
}

int usbuniv_init(void **ctx)
{
    if (!ctx) return -1;
    univ_ctx *c = new (std::nothrow) univ_ctx();
    if (!c) return -1;
    c->lib = g_backend.load();
    *ctx = c;
    return 0;
}

int usbuniv_free(void **ctx)
{
    if (!ctx || !*ctx) return -1;
    univ_ctx *c = as_ctx(*ctx);
    void *dev = c->dev.exchange(nullptr);
    // Closing ends the pending read, which still points into the context's buf, so it has to come
    // before the delete.
    if (dev) c->lib->close(dev);
    delete c;
    *ctx = nullptr;
    return 0;
}

int usbuniv_connect(void *ctx)
{
    univ_ctx *c = as_ctx(ctx);
    if (!c || !c->lib) return -1;
    std::unique_ptr<usb_utils_device[]> all(new (std::nothrow) usb_utils_device[USB_UTILS_MAX_DEVICES]);
    if (!all) return -1;
    // A failed listing gives -1; the loop then does not run and the result is the same as for a
    // device that is not attached.
    int n = c->lib->list(all.get(), USB_UTILS_MAX_DEVICES);
    const usb_utils_device *found = nullptr;
    for (int i = 0; i < n && !found; ++i) {
        // Terminated here so that the comparison and the log stay inside the arrays even if a
        // backend filled them to the last byte.
        all[i].serial[sizeof all[i].serial - 1] = 0;
        all[i].syspath[sizeof all[i].syspath - 1] = 0;
        if (all[i].vendor_id == c->vendor_id && all[i].product_id == c->product_id &&
            std::strcmp(all[i].serial, c->serial) == 0)
            found = &all[i];
    }
    log_write(kModule, "USBUNIV opening device '%s' at '%s'...\n", c->serial, found ? found->syspath : "");
    if (!found) {
        log_error("USBUNIV device opening error (%s)!\n", "not attached");
        return -1;
    }
    void *dev = nullptr;
    int r = c->lib->open(found, &dev);
    // Success needs both a zero result and a device; zero with a null device falls to the last
    // message.
    if (r != 0 || !dev) {
        if (r == -2) log_error("USBUNIV could not initialize device!\n");
        else if (r == -3) log_error("USBUNIV could not set device!\n");
        else log_error("USBUNIV device opening error (%s)!\n", found->syspath);
        return -1;
    }
    c->dev.store(dev);
    log_write(kModule, "USBUNIV device opened.\n");
    // A disconnect that came while opening meets the interrupt now.
    if (c->stop.load()) c->lib->interrupt(dev);
    if (start_read(c, dev) != 0) {
        // Withdrawn before the close, so that a disconnect arriving later finds no device to
        // interrupt.
        c->dev.store(nullptr);
        c->lib->close(dev);
        return -1;
    }
    return 0;
}

int usbuniv_disconnect(void *ctx)
{
    univ_ctx *c = as_ctx(ctx);
    if (!c) return -1;
    // The flag is set before dev is read, while usbuniv_connect stores dev before it reads the
    // flag. Whichever order the two threads run in, at least one of them sees the other's store
    // and interrupts the device.
    c->stop.store(1);
    void *dev = c->dev.load();
    if (dev) c->lib->interrupt(dev);
    return 0;
}

// Never waits: it hands out what the last completed read left, and gives a length of 0 when there
// is nothing.
int usbuniv_read(void *ctx, void *buffer, int *length)
{
    univ_ctx *c = as_ctx(ctx);
    void *dev = c ? c->dev.load() : nullptr;
    if (!dev || !buffer || !length || *length <= 0) return -1;
    int n = std::min(*length, c->left);
    // After a read of 500 bytes of which 200 were handed out, left is 300 and copying goes on at
    // offset 500 - 300 = 200.
    std::memcpy(buffer, c->buf + (c->last_count - c->left), size_t(n));
    c->left -= n;
    *length = n;
    // Only the call that empties the buffer starts the next read. With n at 0 a read is already
    // pending, and starting another would reuse its buffer.
    if (n > 0 && c->left == 0 && start_read(c, dev) != 0) return -1;
    return 0;
}

int usbuniv_write(void *ctx, const void *bytes, int length, int *written, int timeout_ms)
{
    univ_ctx *c = as_ctx(ctx);
    if (written) *written = 0;
    void *dev = c ? c->dev.load() : nullptr;
    if (!dev || !bytes || length <= 0) return -1;
    if (c->stop.load()) return -1;
    int w = 0;
    // A time-out is not a failure here: the call returns 0 and *written may be less than length,
    // so the caller has to look at it.
    if (c->lib->write(dev, static_cast<const uint8_t *>(bytes), length, timeout_ms > 0 ? timeout_ms : 0, &w) < 0 ||
        w < 0 || w > length) {
        log_error("USBUNIV error writting data!\n");
        return -1;
    }
    if (written) *written = w;
    return 0;
}

int usbuniv_waitset(void *ctx, int mask) { return transport_waitset(as_ctx(ctx), mask); }

int usbuniv_waitget(void *ctx, int mask, int *extra) { return transport_waitget(as_ctx(ctx), mask, extra); }

// Returns 0 for a time-out as well as for an event; what happened to each context is in its
// wait_result. A failure on one context ends the call with -1 for the whole set.
int usbuniv_waitfor(void **ctxs, int count, int timeout_ms)
{
    if (!ctxs || count < 1 || count > 256) return -1;
    for (int i = 0; i < count; ++i)
        if (!ctxs[i] || !as_ctx(ctxs[i])->dev.load()) return -1;
    // Bytes still to be handed out need no wait.
    bool ready = false;
    // This check must come before any wait: while bytes are left no new read has been started, so
    // the backend would have nothing to wait for.
    for (int i = 0; i < count; ++i) {
        univ_ctx *c = as_ctx(ctxs[i]);
        c->wait_result = c->left > 0 ? COMM_WAIT_READ : 0;
        ready = ready || c->left > 0;
    }
    if (ready) return 0;

    int64_t deadline = utils_now_ms() + timeout_ms;
    for (;;) {
        bool any = false;
        for (int i = 0; i < count; ++i) {
            univ_ctx *c = as_ctx(ctxs[i]);
            void *dev = c->dev.load();
            int slice = -1;
            // One context can sleep for all the time that remains, or without limit when
            // timeout_ms is 0 or less. Several must share the time in slices, since each wait
            // watches only one device.
            if (count > 1) slice = kMultiWaitSliceMs;
            else if (timeout_ms > 0) slice = int(std::max<int64_t>(0, deadline - utils_now_ms()));
            int got = 0;
            int r = c->lib->wait_read(dev, slice, &got);
            if (r < 0) {
                log_error("USBUNIV error reading data!\n");
                return -1;
            }
            c->wait_result = 0;
            // The flag is looked at after the wait because an interrupted wait returns 0, just
            // like one that timed out. Stop and read can both be reported in one result.
            if (c->stop.load()) c->wait_result = COMM_WAIT_STOP;
            if (r == 1) {
                // An empty transfer restarts the read and leaves left at 0, so it does not end the
                // wait.
                if (completed(c, dev, got) != 0) return -1;
                if (c->left > 0) c->wait_result |= COMM_WAIT_READ;
            }
            any = any || c->wait_result != 0;
        }
        // Checked only after the full round, so each context has a fresh result and several can be
        // ready at once.
        if (any) return 0;
        // With several contexts the deadline is checked once a round, so the call may overrun it
        // by up to one round of slices.
        if (timeout_ms > 0 && utils_now_ms() >= deadline) {
            for (int i = 0; i < count; ++i) as_ctx(ctxs[i])->wait_result = COMM_WAIT_TIMEOUT;
            return 0;
        }
    }
}

const comm_transport_ops usbuniv_transport = {
    "USBUNIV",          usbuniv_init,  usbuniv_free,    usbuniv_connect, usbuniv_disconnect,
    usbuniv_read,       usbuniv_write, usbuniv_waitget, usbuniv_waitset, usbuniv_waitfor,
    set_params_generic, nullptr,       nullptr,
};

int comm_connect_usbuniv(int *id, const comm_conn_params *params, comm_event_fn callback, int read_size,
                         int idle_timeout_ms, void *context)
{
    if (!params || params->vendor_id == 0 || params->product_id == 0) return -1;
    return comm_connect_with(id, &usbuniv_transport, params, callback, read_size, idle_timeout_ms, context);
}

int usbuniv_list_devices(char *output, int max, int *count, const char *serial_pattern,
                         const char *product_pattern, int min_vendor_id, int max_vendor_id,
                         int min_product_id, int max_product_id)
{
    if (count) *count = 0;
    if (!output || !count || max < 0) return -1;
    std::unique_ptr<usb_utils_device[]> all(new (std::nothrow) usb_utils_device[USB_UTILS_MAX_DEVICES]);
    if (!all) return -1;
    int n = g_backend.load()->list(all.get(), USB_UTILS_MAX_DEVICES);
    if (n < 0) {
        log_error("USBUNIV could not get class info!\n");
        return -1;
    }
    n = std::min(n, USB_UTILS_MAX_DEVICES);
    int out = 0;
    for (int i = 0; i < n && out < max; ++i) {
        usb_utils_device &d = all[i];
        d.serial[sizeof d.serial - 1] = 0;
        d.product[sizeof d.product - 1] = 0;
        // Bounds are inclusive, and only a pair of zeros turns the check off: 0 to 5 still refuses
        // an id of 6.
        if ((min_vendor_id || max_vendor_id) && (d.vendor_id < min_vendor_id || d.vendor_id > max_vendor_id))
            continue;
        if ((min_product_id || max_product_id) && (d.product_id < min_product_id || d.product_id > max_product_id))
            continue;
        if (!usb_pattern_match(serial_pattern, d.serial) || !usb_pattern_match(product_pattern, d.product))
            continue;
        if (!serial_usable(d.serial)) {
            log_write(kModule, "Device has no device ID with the correct format.\n");
            continue;
        }
        // Places are filled without gaps: when no string can be made, out stays put and the next
        // device uses the same place.
        if (comm_make_conn_string_usb(output + out * COMM_CONN_STRING_SIZE, "USBU", d.serial, d.vendor_id,
                                      d.product_id) != 0)
            continue;
        ++out;
    }
    *count = out;
    return 0;
}

int comm_list_devices_usb(char *output, int max, int *count, const char *serial_pattern,
                          const char *product_pattern, int min_vendor_id, int max_vendor_id,
                          int min_product_id, int max_product_id)
{
    if (count) *count = 0;
    if (!comm_is_initialized()) return -1;
    return usbuniv_list_devices(output, max, count, serial_pattern, product_pattern, min_vendor_id,
                                max_vendor_id, min_product_id, max_product_id);
}

int comm_list_devices_usbuniv(char *, int, int *count)
{
    if (count) *count = 0;
    return -1;
}

int usbuniv_list_devices_deprecated(char *, int, int *count)
{
    if (count) *count = 0;
    return -1;
}

int PXX_list_usb_devices(char *output, int max, int *count)
{
    if (count) *count = 0;
    if (!output || !count || max <= 0) return -1;
    int generic = 0;
    int r = comm_list_devices_usb(output, max, &generic, "", "", PXX_USB_VENDOR_ID, PXX_USB_VENDOR_ID,
                                  PXX_USB_PRODUCT_ID_WINUSB_MIN, PXX_USB_PRODUCT_ID_WINUSB_MAX);
    generic = std::max(0, std::min(generic, max));
    int ftdi = 0;
    // The FTDI listing gets only the places left over: with max 8 and 3 generic devices it writes
    // from place 3 on, at most 5 strings. Its failure counts as no devices and does not change the
    // result.
    if (generic < max &&
        comm_list_devices_ftdi(nullptr, output + generic * COMM_CONN_STRING_SIZE, max - generic, &ftdi, "", "",
                               PXX_USB_VENDOR_ID, PXX_USB_PRODUCT_ID_FTDI) != 0)
        ftdi = 0;
    *count = generic + std::max(0, std::min(ftdi, max - generic));
    return r;
}

// Arrival and removal.

struct usb_event_reg_rec {
    // Guards the fields below against the notification thread and concurrent callers.
    std::mutex lock;
    std::thread thread;
    bool running = false;
    // An eventfd that the thread polls beside the monitor; signalling it is what ends the thread's
    // endless wait.
    int stop_fd = -1;
    void *monitor = nullptr;
    // The table that opened the monitor, kept so that the same one closes it even if another
    // backend has been set since.
    const usb_monitor_backend *mon = nullptr;
    comm_usb_change_fn callback = nullptr;
    void *user = nullptr;
};

namespace {

// Runs until stop_fd is signalled, polling fails, or the monitor's descriptor reports an error.
void usb_reg_thread_proc(usb_event_reg_rec *rec, int mon_fd)
{
    for (;;) {
        pollfd p[2] = {{rec->stop_fd, POLLIN, 0}, {mon_fd, POLLIN, 0}};
        if (poll_restarting(p, 2, -1) < 0) break;
        if (p[0].revents & POLLIN) break;
        if (p[1].revents & (POLLERR | POLLNVAL)) {
            log_write(kModule, "USB arrival notification ended\n");
            break;
        }
        if (!(p[1].revents & POLLIN)) continue;
        if (rec->mon->receive(rec->monitor) != 1) continue;
        comm_usb_change_fn cb;
        void *user;
        {
            // The callback and its user data are copied as a pair, and the call is made with the
            // lock released, so the callback may itself register or deregister.
            std::lock_guard<std::mutex> g(rec->lock);
            cb = rec->callback;
            user = rec->user;
        }
        if (cb) cb(user);
    }
}

} // namespace

void usb_set_monitor_backend(const usb_monitor_backend *backend)
{
    g_monitor.store(backend ? backend : &usb_udev_monitor);
}

usb_event_reg_rec *usb_event_record()
{
    // Never destroyed, so that a thread left at exit meets no destroyed record.
    static usb_event_reg_rec *rec = new usb_event_reg_rec();
    return rec;
}

int usb_register(usb_event_reg_rec *rec, comm_usb_change_fn callback, void *user)
{
    if (!rec) return -1;
    std::lock_guard<std::mutex> g(rec->lock);
    rec->callback = callback;
    rec->user = user;
    // While the thread runs, storing the new pair above is all that is needed. A null callback
    // silences a running thread without stopping it, and starts none.
    if (rec->running || !callback) return 0;
    const usb_monitor_backend *mon = g_monitor.load();
    int fd = -1;
    void *m = mon->open(&fd);
    if (!m || fd < 0) {
        if (m) mon->close(m);
        log_write(kModule, "USB arrival notification is not available\n");
        return 0;
    }
    int efd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (efd < 0) {
        mon->close(m);
        return 0;
    }
    rec->stop_fd = efd;
    rec->monitor = m;
    rec->mon = mon;
    // std::thread throws when no thread can be started; the monitor and the eventfd are then given
    // back and the record stays as not running.
    try {
        // The lock is still held, so even an event at once cannot reach the callback before this
        // function returns.
        rec->thread = std::thread(usb_reg_thread_proc, rec, fd);
    } catch (...) {
        mon->close(m);
        close(efd);
        rec->stop_fd = -1;
        rec->monitor = nullptr;
        return 0;
    }
    rec->running = true;
    return 0;
}

int usb_deregister(usb_event_reg_rec *rec)
{
    if (!rec) return -1;
    // The thread is moved out so that it can be joined without the lock: it takes that lock to
    // fetch the callback, and joining while holding it could block for ever.
    std::thread t;
    {
        std::lock_guard<std::mutex> g(rec->lock);
        rec->callback = nullptr;
        rec->user = nullptr;
        if (!rec->running) return 0;
        rec->running = false;
        t = std::move(rec->thread);
    }
    eventfd_signal(rec->stop_fd);
    if (t.get_id() == std::this_thread::get_id()) {
        // From the callback itself: the thread ends after it; its monitor stays.
        t.detach();
        return 0;
    }
    if (t.joinable()) t.join();
    std::lock_guard<std::mutex> g(rec->lock);
    // Closed only after the join, because until then the thread may still be polling both
    // descriptors.
    rec->mon->close(rec->monitor);
    rec->monitor = nullptr;
    close(rec->stop_fd);
    rec->stop_fd = -1;
    return 0;
}

int comm_usb_register(comm_usb_change_fn callback, void *user)
{
    if (!comm_is_initialized()) return -1;
    return usb_register(usb_event_record(), callback, user);
}

int comm_usb_deregister()
{
    if (!comm_is_initialized()) return -1;
    return usb_deregister(usb_event_record());
}
