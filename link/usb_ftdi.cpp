/*
 * Runs FTDI converters as a link transport, lists the attached ones and reads or writes their
 * EEPROM, reaching the device through a replaceable table of library calls. A context takes its
 * backend at init and its settings from set_params, and connect then opens and configures the
 * device. The wait polls the device into a read-ahead buffer, which read empties before asking the
 * device again. Disconnect just raises a stop flag that connect and the wait test; the handle is
 * closed by free or by a failing connect. EEPROM calls on a connection id go through
 * comm_call_transport to the functions that work on a context.
 */
#include "link/usb_ftdi.h"

#include "link/comm.h"
#include "link/log.h"
#include "link/usb_utils.h"
#include "link/utils.h"
#include "link/wait_word.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

namespace {

// The backend for new contexts and listings. Each context copies the pointer at init, so a later
// change does not alter the backend of a context that already exists.
std::atomic<const usbftdi_backend *> g_backend{&usbftdi_libftdi_backend};

// State of one connection. Only dev and stop are atomic, because disconnect and write may run on
// other threads than the connection's own; the plain fields have no such protection.
struct ftdi_ctx {
    char serial[COMM_SERIAL_MAX + 1] = {0};
    int baud = 0, data_bits = 0, stop_bits = 0, parity = 0, flow = 0;
    int id = 0;
    const usbftdi_backend *lib = nullptr;
    std::atomic<void *> dev{nullptr};
    std::atomic<int> stop{0};
    int wait_mask = 0;
    int wait_result = 0;
    // Bytes read ahead by the wait, handed out by read (connection thread only).
    uint8_t rx[USBFTDI_RX_SIZE];
    int rx_len = 0, rx_pos = 0;
    // Once set it stays set, so a failed device is not read again through this context.
    bool rx_failed = false;
};

ftdi_ctx *as_ctx(void *p) { return static_cast<ftdi_ctx *>(p); }

int set_params_generic(void *ctx, int id, const comm_conn_params *p)
{
    if (!p) return -1;
    // Baud 0 is the mark that makes usbftdi_connect leave the converter's own line settings alone.
    if (!p->has_line_settings) return usbftdi_set_params(ctx, id, p->serial, 0, 0, 0, 0, 0);
    return usbftdi_set_params(ctx, id, p->serial, p->baud, p->data_bits, p->stop_bits, p->parity, p->flow);
}

void close_device(ftdi_ctx *c)
{
    // The exchange takes the handle out in one step, so two callers cannot both close it and a
    // second call does nothing.
    void *dev = c->dev.exchange(nullptr);
    if (dev && c->lib) c->lib->close(dev);
}

// Reads what the device has into the empty read-ahead buffer.
void fill(ftdi_ctx *c, void *dev)
{
    // Unread bytes must not be overwritten, so the device is asked only when the buffer has been
    // used up.
    if (c->rx_pos < c->rx_len || c->rx_failed) return;
    c->rx_pos = c->rx_len = 0;
    int n = c->lib->read(dev, c->rx, USBFTDI_RX_SIZE);
    if (n < 0) c->rx_failed = true;
    else c->rx_len = std::min(n, USBFTDI_RX_SIZE);
}

// A failure counts as pending too: it ends the wait as readable, and the read that follows reports
// it.
bool pending(const ftdi_ctx *c) { return c->rx_pos < c->rx_len || c->rx_failed; }

// Carries buffer and length through the single argument pointer that comm_call_transport hands to
// its callback.
struct eeprom_args {
    void *buffer;
    int length;
};

int read_eeprom_call(void *ctx, void *arg)
{
    eeprom_args *a = static_cast<eeprom_args *>(arg);
    return ftdi_read_eeprom(ctx, a->buffer, a->length);
}

int write_eeprom_call(void *ctx, void *arg)
{
    eeprom_args *a = static_cast<eeprom_args *>(arg);
    return ftdi_write_eeprom(ctx, a->buffer, a->length);
}

} // namespace

void usbftdi_set_backend(const usbftdi_backend *backend)
{
    g_backend.store(backend ? backend : &usbftdi_libftdi_backend);
}

// Values outside the known ones fall back without an error. For example, data 7, stop 3, parity 2,
// flow 1 gives 7, 2, 2, 1, while 9 in all four places gives 8, 0, 0, 0.
void usbftdi_line_settings(int data_bits, int stop_bits, int parity, int flow, usbftdi_line *out)
{
    if (!out) return;
    out->bits = data_bits == 5 || data_bits == 6 || data_bits == 7 ? data_bits : 8;
    out->stop = stop_bits == 2 ? 1 : stop_bits == 3 ? 2 : 0;
    out->parity = parity == 1 || parity == 2 ? parity : 0;
    out->rtscts = flow == 1 ? 1 : 0;
}

int usbftdi_set_params(void *ctx, int id, const char *serial, int baud, int data_bits, int stop_bits,
                       int parity, int flow)
{
    ftdi_ctx *c = as_ctx(ctx);
    if (!c || !serial) return -1;
    utils_copy_text(c->serial, sizeof c->serial, serial);
    c->id = id;
    c->baud = baud;
    c->data_bits = data_bits;
    c->stop_bits = stop_bits;
    c->parity = parity;
    c->flow = flow;
    return 0;
}

int usbftdi_init(void **ctx)
{
    if (!ctx) return -1;
    ftdi_ctx *c = new (std::nothrow) ftdi_ctx();
    if (!c) return -1;
    // Taken here because connect, read, write and close must all use the library that opened the
    // handle.
    c->lib = g_backend.load();
    *ctx = c;
    return 0;
}

int usbftdi_free(void **ctx)
{
    if (!ctx || !*ctx) return -1;
    ftdi_ctx *c = as_ctx(*ctx);
    // The handle is reachable only through the context, so it is closed before the context goes.
    // No other thread may still be using the context at this point.
    close_device(c);
    delete c;
    *ctx = nullptr;
    return 0;
}

int usbftdi_connect(void *ctx)
{
    ftdi_ctx *c = as_ctx(ctx);
    if (!c || !c->lib) return -1;
    void *dev = c->lib->open(c->serial);
    if (!dev) {
        log_error("Could not open device '%s'!", c->serial);
        return -1;
    }
    // Stored before the set-up steps so that close_device can find the handle when one of them
    // fails.
    c->dev.store(dev);
    const char *failed = nullptr;
    // Purging comes first, so bytes left in the queues from earlier use are not taken for this
    // connection's data.
    if (c->lib->purge(dev) < 0) {
        failed = "Could not purge buffers '%s'!";
    } else if (c->baud != 0) {
        usbftdi_line line;
        usbftdi_line_settings(c->data_bits, c->stop_bits, c->parity, c->flow, &line);
        if (c->lib->set_baud(dev, c->baud) < 0) failed = "Could not set baud rate '%s'!";
        else if (c->lib->set_line(dev, line.bits, line.stop, line.parity) < 0)
            failed = "Could not set data characteristics '%s'!";
        else if (c->lib->set_flow(dev, line.rtscts) < 0) failed = "Could not set flow control '%s'!";
    }
    // Tested last, so a stop raised during the open or any set-up step still turns the connect
    // into a failure.
    if (!failed && c->stop.load()) failed = "Could not open device '%s'!";
    if (failed) {
        // Each message holds exactly one %s, filled by the serial number; a new message must keep
        // to that.
        log_error(failed, c->serial);
        close_device(c);
        return -1;
    }
    return 0;
}

int usbftdi_disconnect(void *ctx)
{
    ftdi_ctx *c = as_ctx(ctx);
    if (!c) return -1;
    // Nothing here lowers the flag again, so a stop raised before connect makes that connect fail.
    // The handle stays open, as another thread may be inside a library call with it.
    c->stop.store(1);
    return 0;
}

int usbftdi_read(void *ctx, void *buffer, int *length)
{
    ftdi_ctx *c = as_ctx(ctx);
    if (!c || !buffer || !length || *length <= 0) return -1;
    void *dev = c->dev.load();
    if (!dev) return -1;
    // Does nothing while bytes are left over. With 10 bytes buffered and room for 4, three calls
    // return 4, 4 and 2, and only the fourth reads the device.
    fill(c, dev);
    if (c->rx_pos == c->rx_len && c->rx_failed) {
        log_error("Error reading data from ftdi usb port!\n");
        return -1;
    }
    int n = std::min(*length, c->rx_len - c->rx_pos);
    std::memcpy(buffer, c->rx + c->rx_pos, size_t(n));
    c->rx_pos += n;
    *length = n;
    return 0;
}

int usbftdi_write(void *ctx, const void *bytes, int length, int *written, int timeout_ms)
{
    ftdi_ctx *c = as_ctx(ctx);
    if (written) *written = 0;
    if (!c || !bytes || length <= 0) return -1;
    void *dev = c->dev.load();
    if (!dev) return -1;
    // A negative time-out is passed as 0, which the backend takes as no limit.
    int n = c->lib->write(dev, static_cast<const uint8_t *>(bytes), length, timeout_ms > 0 ? timeout_ms : 0);
    // A count above length cannot be true and is treated like a library failure; 0 is a success
    // with nothing written.
    if (n < 0 || n > length) {
        log_error("Error writing data to ftdi usb port!\n");
        return -1;
    }
    if (written) *written = n;
    return 0;
}

int usbftdi_waitset(void *ctx, int mask) { return transport_waitset(as_ctx(ctx), mask); }

int usbftdi_waitget(void *ctx, int mask, int *extra) { return transport_waitget(as_ctx(ctx), mask, extra); }

int usbftdi_waitfor(void **ctxs, int count, int timeout_ms)
{
    if (!ctxs || count < 1 || count > 255) return -1;
    // All contexts are checked before any result word changes, so a -1 leaves the earlier results
    // in place.
    for (int i = 0; i < count; ++i)
        if (!ctxs[i] || !as_ctx(ctxs[i])->dev.load()) return -1;
    bool read_polled = false;
    for (int i = 0; i < count; ++i) read_polled = read_polled || (as_ctx(ctxs[i])->wait_mask & COMM_WAIT_READ);
    // The library has no arrival event: each device read returns within its latency
    // time, so polling them in turn also notices a stop request soon.
    int64_t deadline = utils_now_ms() + timeout_ms;
    // Each round visits every context even after one is ready, so several can carry a result when
    // the wait returns. With a time-out of 0 or less only a stop, bytes or a read failure end the
    // loop.
    for (;;) {
        int64_t round = utils_now_ms();
        bool any = false;
        for (int i = 0; i < count; ++i) {
            ftdi_ctx *c = as_ctx(ctxs[i]);
            c->wait_result = 0;
            // Stop is tested before the read and so wins over waiting bytes.
            if (c->stop.load()) {
                c->wait_result = COMM_WAIT_STOP;
            } else if (c->wait_mask & COMM_WAIT_READ) {
                fill(c, c->dev.load());
                if (pending(c)) c->wait_result = COMM_WAIT_READ;
            }
            any = any || c->wait_result != 0;
        }
        if (any) return 0;
        // Checked after the polling, so bytes that arrive in the last round win over the time-out.
        // A round of slow reads can end somewhat past the deadline.
        if (timeout_ms > 0 && utils_now_ms() >= deadline) {
            for (int i = 0; i < count; ++i) as_ctx(ctxs[i])->wait_result = COMM_WAIT_TIMEOUT;
            return 0;
        }
        // Nothing to poll, or a device that answers at once: only a stop, bytes or the
        // time-out end the wait, without spinning.
        if (!read_polled || utils_now_ms() - round < 1) {
            // 5 ms in nanoseconds, which also bounds how long a stop goes unnoticed during the
            // sleep.
            struct timespec ts = {0, 5 * 1000 * 1000};
            nanosleep(&ts, nullptr);
        }
    }
}

// The order must follow the members of comm_transport_ops, with waitget ahead of waitset. The two
// nulls are the optional poll_fd and read_wait.
const comm_transport_ops usbftdi_transport = {
    "FTDI",        usbftdi_init,    usbftdi_free,    usbftdi_connect, usbftdi_disconnect, usbftdi_read,
    usbftdi_write, usbftdi_waitget, usbftdi_waitset, usbftdi_waitfor, set_params_generic, nullptr,
    nullptr,
};

int comm_connect_ftdi(int *id, const comm_conn_params *params, comm_event_fn callback, int read_size,
                      int idle_timeout_ms, void *context)
{
    if (!params) return -1;
    // Works on a copy, so the caller's parameters keep their has_line_settings value.
    comm_conn_params p = *params;
    p.has_line_settings = 0;
    return comm_connect_with(id, &usbftdi_transport, &p, callback, read_size, idle_timeout_ms, context);
}

int comm_connect_ftdi_serial(int *id, const comm_conn_params *params, comm_event_fn callback, int read_size,
                             int idle_timeout_ms, void *context)
{
    if (!params || !params->has_line_settings) return -1;
    return comm_connect_with(id, &usbftdi_transport, params, callback, read_size, idle_timeout_ms, context);
}

int usbftdi_list_devices(char *descriptions, char *strings, int max, int *count, const char *desc_pattern,
                         const char *serial_pattern, int vendor_id, int product_id)
{
    // Zeroed before the other checks, so a failing call also leaves the caller with an empty list.
    if (count) *count = 0;
    if (!count || max < 0) return -1;
    const usbftdi_backend *lib = g_backend.load();
    const int cap = 512;
    // 512 entries of 130 bytes are 66560 bytes, too much to put on a thread's stack lightly, hence
    // the heap.
    usbftdi_device_info *found = new (std::nothrow) usbftdi_device_info[cap];
    if (!found) return -1;
    int n = lib->list(found, std::min(max, cap));
    if (n < 0) {
        delete[] found;
        return -1;
    }
    // Limits the backend's count to the entries it was offered, so the loop stays inside the
    // array.
    n = std::min(n, std::min(max, cap));
    int out = 0;
    for (int i = 0; i < n; ++i) {
        usbftdi_device_info &d = found[i];
        // Terminators are forced because a backend may have filled a field to its last byte.
        d.description[sizeof d.description - 1] = 0;
        d.serial[sizeof d.serial - 1] = 0;
        if (!d.description[0]) continue;
        if (!usb_pattern_match(desc_pattern, d.description) || !usb_pattern_match(serial_pattern, d.serial))
            continue;
        if (strings) {
            // A serial that would not survive the connection string is not listed.
            if (comm_make_conn_string_usb(strings + out * COMM_CONN_STRING_SIZE, "USBF", d.serial, vendor_id,
                                          product_id) != 0) {
                log_write("FTDI", "FTDI device with an unusable serial number skipped\n");
                // Since out has not moved, the next device reuses this place and both output lists
                // stay in step.
                continue;
            }
        }
        if (descriptions)
            utils_copy_text(descriptions + out * USBFTDI_DESC_SIZE, USBFTDI_DESC_SIZE, d.description);
        ++out;
    }
    delete[] found;
    *count = out;
    return 0;
}

int comm_list_devices_ftdi(char *descriptions, char *strings, int max, int *count, const char *desc_pattern,
                           const char *serial_pattern, int vendor_id, int product_id)
{
    if (count) *count = 0;
    if (!comm_is_initialized()) return -1;
    return usbftdi_list_devices(descriptions, strings, max, count, desc_pattern, serial_pattern, vendor_id,
                                product_id);
}

// Starts from 0xAAAA, then XORs in each word and rotates left by one bit. A first word of 0x0000
// gives 0x5555; a second of 0x0001 gives 0x5554, rotated to 0xAAA8. The last word is left out
// because it holds the stored checksum.
uint16_t ftdi_eeprom_checksum(const uint8_t *image)
{
    uint16_t sum = 0xAAAA;
    for (int i = 0; i < USBFTDI_EEPROM_SIZE / 2 - 1; ++i) {
        sum ^= utils_get_u16(image + 2 * i);
        sum = uint16_t((sum << 1) | (sum >> 15));
    }
    return sum;
}

int ftdi_read_eeprom(void *ctx, void *buffer, int length)
{
    ftdi_ctx *c = as_ctx(ctx);
    void *dev = c ? c->dev.load() : nullptr;
    if (!dev || !buffer || length < 0) return -1;
    uint8_t *out = static_cast<uint8_t *>(buffer);
    // An odd last byte is left untouched: length 7 gives 3 words. Lengths above 128 stop at 64
    // words.
    int words = std::min(length, USBFTDI_EEPROM_SIZE) / 2;
    for (int i = 0; i < words; ++i) {
        uint16_t w = 0;
        int r = c->lib->eeprom_read(dev, i, &w);
        if (r < 0) {
            log_error("FTDI could not read EEPROM data!\n");
            return r;
        }
        utils_put_u16(out + 2 * i, w);
    }
    // A partial image lacks the stored checksum, so it is returned unchecked.
    if (length < USBFTDI_EEPROM_SIZE) return 0;
    uint16_t calc = ftdi_eeprom_checksum(out);
    uint16_t stored = utils_get_u16(out + USBFTDI_EEPROM_SIZE - 2);
    log_write("FTDI", "Calc chsum = 0x%.4x, eeprom checksum = 0x%.4x\n", calc, stored);
    if (calc != stored) {
        log_error("FTDI EEPROM checksum error!\n");
        // The buffer still holds all the words read, so a caller can look at the image despite the
        // -1.
        return -1;
    }
    return 0;
}

int ftdi_write_eeprom(void *ctx, const void *buffer, int length)
{
    ftdi_ctx *c = as_ctx(ctx);
    void *dev = c ? c->dev.load() : nullptr;
    if (!dev || !buffer || length < 0) return -1;
    // Some converters keep their EEPROM inside the chip and cannot erase it; the
    // words are written all the same.
    if (c->lib->eeprom_erase(dev) < 0) log_write("FTDI", "FTDI could not erase EEPROM\n");
    const uint8_t *in = static_cast<const uint8_t *>(buffer);
    int words = std::min(length, USBFTDI_EEPROM_SIZE) / 2;
    for (int i = 0; i < words; ++i) {
        // Words go out exactly as given and no checksum is added. A full image needs
        // ftdi_eeprom_checksum of itself in its last two bytes, or ftdi_read_eeprom will answer
        // -1. After a failure the words already written stay written.
        int r = c->lib->eeprom_write(dev, i, utils_get_u16(in + 2 * i));
        if (r < 0) {
            log_error("FTDI could not write EEPROM data!\n");
            return r;
        }
    }
    return 0;
}

int comm_ftdi_read_eeprom(int id, void *buffer, int length)
{
    eeprom_args a = {buffer, length};
    // Naming the transport matters, because the callback casts the context to ftdi_ctx without a
    // check of its own.
    return comm_call_transport(id, &usbftdi_transport, read_eeprom_call, &a);
}

int comm_ftdi_write_eeprom(int id, const void *buffer, int length)
{
    // The cast only fits the shared argument struct; write_eeprom_call passes the buffer on as
    // const again.
    eeprom_args a = {const_cast<void *>(buffer), length};
    return comm_call_transport(id, &usbftdi_transport, write_eeprom_call, &a);
}
