// The generic USB transport's library side over libusb-1.0: one library context per
// open device, an asynchronous bulk read that stays pending across waits, and
// synchronous bulk writes from the writer's thread.

#include "link/usb_univ.h"

#include "link/log.h"
#include "link/utils.h"

#include <atomic>
#include <libusb.h>
#include <new>

namespace {

const char *kModule = "USBUNIV";
const int kEventSliceMs = 100;  // the longest a wait goes without looking at its flags

// One opened device. A single transfer object is allocated at opening and refilled for each read,
// so at most one read is pending at a time.
struct lu_dev {
    libusb_context *ctx = nullptr;
    libusb_device_handle *handle = nullptr;
    int interface = 0;
    uint8_t in_ep = 0, out_ep = 0;
    libusb_transfer *rx = nullptr;
    // True from a successful submit until lu_wait_read has collected the result; release() uses it
    // to decide whether the transfer must be cancelled.
    bool rx_pending = false;
    // Set by the transfer's callback, which runs inside the event handling of whichever
    // thread handles events (a writer's too).
    int rx_completed = 0;
    std::atomic<int> rx_status{0};
    std::atomic<int> rx_count{0};
    // Stays set once set, which is how later waits also end at once.
    std::atomic<int> interrupted{0};
};

void LIBUSB_CALL on_read(libusb_transfer *t)
{
    lu_dev *d = static_cast<lu_dev *>(t->user_data);
    d->rx_status.store(t->status);
    d->rx_count.store(t->actual_length);
    // Stored last and with release order, so that a thread that sees it through done() also sees
    // the status and the count. It is a plain int because libusb's event call takes a pointer to
    // one.
    __atomic_store_n(&d->rx_completed, 1, __ATOMIC_RELEASE);
}

bool done(lu_dev *d) { return __atomic_load_n(&d->rx_completed, __ATOMIC_ACQUIRE) != 0; }

// Finds bulk endpoints of the interface's first setting.
bool find_endpoints(libusb_device *dev, int interface, uint8_t *in_ep, uint8_t *out_ep)
{
    libusb_config_descriptor *cfg = nullptr;
    if (libusb_get_active_config_descriptor(dev, &cfg) != 0 || !cfg) return false;
    *in_ep = *out_ep = 0;
    for (int i = 0; i < cfg->bNumInterfaces; ++i) {
        const libusb_interface &itf = cfg->interface[i];
        if (itf.num_altsetting < 1 || itf.altsetting[0].bInterfaceNumber != interface) continue;
        const libusb_interface_descriptor &alt = itf.altsetting[0];
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor &ep = alt.endpoint[e];
            // The low two bits of the attributes hold the transfer type, and the top bit of the
            // address holds the direction: 0x81 is an input endpoint, 0x02 an output one.
            if ((ep.bmAttributes & 0x03) != LIBUSB_TRANSFER_TYPE_BULK) continue;
            if (ep.bEndpointAddress & 0x80) {
                if (!*in_ep) *in_ep = ep.bEndpointAddress;
            } else if (!*out_ep) {
                *out_ep = ep.bEndpointAddress;
            }
        }
    }
    libusb_free_config_descriptor(cfg);
    // Zero can stand for "not found", since endpoint 0 is the control endpoint and never a bulk
    // one.
    return *in_ep && *out_ep;
}

// Also clears up after a partly failed opening, so each member is checked first. The order
// matters: transfer, interface, handle, then the context they belong to.
void release(lu_dev *d)
{
    if (d->rx) {
        if (d->rx_pending && !done(d)) {
            libusb_cancel_transfer(d->rx);
            // The cancelled transfer must have come back before it is freed.
            for (int i = 0; i < 50 && !done(d); ++i) {
                // Cancelling only asks; the callback arrives through event handling. 50 rounds of
                // 20 ms give it about one second.
                timeval tv = {0, 20000};
                libusb_handle_events_timeout_completed(d->ctx, &tv, &d->rx_completed);
            }
        }
        // A transfer that has not come back still belongs to libusb, so it is left allocated
        // instead of freed.
        if (!d->rx_pending || done(d)) libusb_free_transfer(d->rx);
        d->rx = nullptr;
    }
    if (d->handle) {
        libusb_release_interface(d->handle, d->interface);
        libusb_close(d->handle);
    }
    if (d->ctx) libusb_exit(d->ctx);
    delete d;
}

int lu_list(usb_utils_device *out, int max) { return usb_utils_enumerate(out, max); }

int lu_open(const usb_utils_device *info, void **out)
{
    lu_dev *d = new (std::nothrow) lu_dev();
    if (!d || !info || !out) {
        delete d;
        return -1;
    }
    int r = libusb_init(&d->ctx);
    if (r != 0) {
        log_write(kModule, "USBUNIV: %s\n", libusb_error_name(r));
        d->ctx = nullptr;
        release(d);
        return -1;
    }
    libusb_device **list = nullptr;
    ssize_t n = libusb_get_device_list(d->ctx, &list);
    libusb_device *dev = nullptr;
    // Bus number and device address tie the listed record to libusb's own view of the same device.
    for (ssize_t i = 0; i < n && !dev; ++i)
        if (libusb_get_bus_number(list[i]) == info->bus && libusb_get_device_address(list[i]) == info->address)
            dev = list[i];
    r = dev ? libusb_open(dev, &d->handle) : LIBUSB_ERROR_NO_DEVICE;
    int result = 0;
    if (r != 0) {
        log_write(kModule, "USBUNIV: %s\n", libusb_error_name(r));
        d->handle = nullptr;
        result = -1;
    } else {
        // Lets libusb detach a kernel driver when the interface is claimed and attach it again on
        // release.
        libusb_set_auto_detach_kernel_driver(d->handle, 1);
        d->interface = info->has_interface2 ? 2 : 0;
        r = libusb_claim_interface(d->handle, d->interface);
        if (r != 0) {
            log_write(kModule, "USBUNIV: %s\n", libusb_error_name(r));
            // Closed here so that release() does not give back an interface that was never
            // claimed.
            libusb_close(d->handle);
            d->handle = nullptr;
            result = -2;
        } else if (!find_endpoints(dev, d->interface, &d->in_ep, &d->out_ep)) {
            result = -3;
        }
    }
    // Drops the list's references; the open handle keeps its own. The endpoints had to be looked
    // up before this, while dev was surely valid.
    if (list) libusb_free_device_list(list, 1);
    if (result == 0) d->rx = libusb_alloc_transfer(0);
    if (result == 0 && !d->rx) result = -1;
    if (result != 0) {
        release(d);
        return result;
    }
    *out = d;
    return 0;
}

void lu_close(void *dev) { release(static_cast<lu_dev *>(dev)); }

int lu_start_read(void *dev, uint8_t *buffer, int size)
{
    lu_dev *d = static_cast<lu_dev *>(dev);
    // The transfer itself has no time-out (the last 0), so it stays pending across waits. The
    // buffer must remain valid until it completes or the device is closed.
    libusb_fill_bulk_transfer(d->rx, d->handle, d->in_ep, buffer, size, on_read, d, 0);
    // Cleared before the submit, because the callback may run on a writer's thread as soon as the
    // transfer is submitted.
    __atomic_store_n(&d->rx_completed, 0, __ATOMIC_RELEASE);
    int r = libusb_submit_transfer(d->rx);
    d->rx_pending = r == 0;
    return r == 0 ? 0 : -1;
}

int lu_wait_read(void *dev, int timeout_ms, int *count)
{
    lu_dev *d = static_cast<lu_dev *>(dev);
    if (!d->rx_pending) return -1;
    int64_t deadline = utils_now_ms() + (timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        // Looked at before the interrupt flag, so a read that has completed is still delivered
        // after an interrupt.
        if (done(d)) {
            d->rx_pending = false;
            if (d->rx_status.load() != LIBUSB_TRANSFER_COMPLETED) return -1;
            *count = d->rx_count.load();
            return 1;
        }
        if (d->interrupted.load()) return 0;
        int64_t left = timeout_ms < 0 ? kEventSliceMs : deadline - utils_now_ms();
        if (left <= 0) return 0;
        // A wait of 250 ms runs as slices of about 100, 100 and 50, which also keeps the
        // microseconds below one second.
        if (left > kEventSliceMs) left = kEventSliceMs;
        timeval tv = {0, suseconds_t(left * 1000)};
        int r = libusb_handle_events_timeout_completed(d->ctx, &tv, &d->rx_completed);
        // An interrupted or timed-out round is normal; the loop then checks the flags and the
        // deadline again.
        if (r != 0 && r != LIBUSB_ERROR_INTERRUPTED && r != LIBUSB_ERROR_TIMEOUT) return -1;
    }
}

void lu_interrupt(void *dev)
{
    lu_dev *d = static_cast<lu_dev *>(dev);
    // Set before the wake-up, so that the woken wait finds the flag.
    d->interrupted.store(1);
    libusb_interrupt_event_handler(d->ctx);
}

int lu_write(void *dev, const uint8_t *bytes, int length, int timeout_ms, int *written)
{
    lu_dev *d = static_cast<lu_dev *>(dev);
    int done = 0;
    // Handles libusb events while it waits, so on_read may run on this thread. A time-out of 0
    // means no limit to libusb.
    int r = libusb_bulk_transfer(d->handle, d->out_ep, const_cast<uint8_t *>(bytes), length, &done,
                                 unsigned(timeout_ms > 0 ? timeout_ms : 0));
    *written = done;
    if (r == 0 || r == LIBUSB_ERROR_TIMEOUT) return 0;
    log_write(kModule, "USBUNIV: %s\n", libusb_error_name(r));
    return -1;
}

} // namespace

const usbuniv_backend usbuniv_libusb_backend = {
    lu_list, lu_open, lu_close, lu_start_read, lu_wait_read, lu_interrupt, lu_write,
};
