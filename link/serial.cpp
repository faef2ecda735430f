/*
 * Runs a serial line through termios and poll, as transport operations that share one heap
 * context. Settings are stored first; connecting then opens the device, puts it in raw mode and
 * flushes it. Reads take just what is queued, while writes and waits block in poll on the port
 * together with a stop event. A disconnect only raises the stop flag and the event, which ends
 * those waits; the descriptor stays open until the context is freed. Freeing must therefore come
 * last, once no other call is using the context.
 */
#include "link/serial.h"

#include "link/log.h"
#include "link/poll_util.h"
#include "link/utils.h"
#include "link/wait_word.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// State of one port. The stop flag is never cleared in this code, so a disconnected context serves
// no second connection: its later writes fail and its later waits report a stop.
struct serial_ctx {
    std::atomic<int> fd{-1};
    int id = 0;
    int efd = -1;  // signalled by serial_disconnect
    std::atomic<int> stop{0};
    char path[255] = {0};
    int baud = 0, data_bits = 0, stop_bits = 0, parity = 0, flow = 0;
    int wait_mask = 0;
    int wait_result = 0;
};

serial_ctx *as_ctx(void *p) { return static_cast<serial_ctx *>(p); }

struct speed_entry {
    int baud;
    speed_t code;
};

const speed_entry kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// A rate that is not in the table, such as 14400, gives false and leaves *code unset, so the
// result must be tested first.
bool speed_code(int baud, speed_t *code)
{
    for (const speed_entry &e : kSpeeds) {
        if (e.baud == baud) {
            *code = e.code;
            return true;
        }
    }
    return false;
}

int speed_baud(speed_t code)
{
    for (const speed_entry &e : kSpeeds)
        if (e.code == code) return e.baud;
    return 0;
}

int byte_size(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

// The line settings that termios has, named as the port's settings are named elsewhere.
void log_state(const char *title, const termios &t)
{
    log_append("SERIAL", "%s", title);
    log_append("SERIAL", "    BaudRate:%d\n", speed_baud(cfgetospeed(&t)));
    log_append("SERIAL", "    fParity:%d\n", (t.c_iflag & INPCK) ? 1 : 0);
    log_append("SERIAL", "    fOutxCtsFlow:%d\n", (t.c_cflag & CRTSCTS) ? 1 : 0);
    log_append("SERIAL", "    fOutX:%d\n", (t.c_iflag & IXON) ? 1 : 0);
    log_append("SERIAL", "    fInX:%d\n", (t.c_iflag & IXOFF) ? 1 : 0);
    log_append("SERIAL", "    ByteSize:%d\n", byte_size(t.c_cflag));
    int parity = !(t.c_cflag & PARENB) ? 0 : (t.c_cflag & PARODD) ? 1 : 2;
    log_append("SERIAL", "    Parity:%d\n", parity);
    log_append("SERIAL", "    StopBits:%d\n", (t.c_cflag & CSTOPB) ? 2 : 0);
    log_append("SERIAL", "    XonChar:%d\n", int(t.c_cc[VSTART]));
    log_append("SERIAL", "    XoffChar:%d\n", int(t.c_cc[VSTOP]));
}

int queued_input(int fd)
{
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) != 0) return -1;
    return n;
}

} // namespace

int serial_init(void **ctx)
{
    if (!ctx) return -1;
    serial_ctx *c = new (std::nothrow) serial_ctx();
    if (!c) return -1;
    c->efd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (c->efd < 0) {
        delete c;
        return -1;
    }
    *ctx = c;
    return 0;
}

int serial_free(void **ctx)
{
    if (!ctx || !*ctx) return -1;
    serial_ctx *c = as_ctx(*ctx);
    // Taking the number out leaves -1 behind, so the port is closed once, also when a failed
    // serial_connect left it open.
    int fd = c->fd.exchange(-1);
    if (fd >= 0) close(fd);
    if (c->efd >= 0) close(c->efd);
    delete c;
    *ctx = nullptr;
    return 0;
}

int serial_set_params(void *ctx, int id, const char *path, int baud, int data_bits, int stop_bits,
                      int parity, int flow)
{
    serial_ctx *c = as_ctx(ctx);
    if (!c) return -1;
    c->id = id;
    utils_copy_text(c->path, sizeof c->path, path);
    c->baud = baud;
    c->data_bits = data_bits;
    c->stop_bits = stop_bits;
    c->parity = parity;
    c->flow = flow;
    return 0;
}

static int serial_set_params_generic(void *ctx, int id, const comm_conn_params *p)
{
    if (!p) return -1;
    return serial_set_params(ctx, id, p->path, p->baud, p->data_bits, p->stop_bits, p->parity, p->flow);
}

// Starts from the port's current settings, so what is not changed here survives. *out and the
// notes are filled even when the result is -1, which lets serial_connect log the settings before
// it gives up.
int serial_make_termios(const termios *old, int baud, int data_bits, int stop_bits, int parity, int flow,
                        termios *out, char *notes, size_t notes_size)
{
    std::string text;
    termios t = *old;
    // Raw mode clears PARENB and the character size, so it must come before the parity and
    // data-bit steps; after them it would undo even parity.
    cfmakeraw(&t);
    speed_t speed;
    bool ok = speed_code(baud, &speed);
    if (ok) ok = cfsetispeed(&t, speed) == 0 && cfsetospeed(&t, speed) == 0;
    switch (parity) {
    case 1:
        t.c_cflag |= PARENB | PARODD;
        t.c_iflag |= INPCK;
        text += "odd parity,";
        break;
    case 2:
        t.c_cflag |= PARENB;
        t.c_cflag &= ~tcflag_t(PARODD);
        t.c_iflag |= INPCK;
        text += "even parity,";
        break;
    case 0:
        t.c_cflag &= ~tcflag_t(PARENB | PARODD);
        t.c_iflag &= ~tcflag_t(INPCK);
        text += "none parity,";
        break;
    default:  // any other value keeps the parity as read
        // The old bits come from *old and not from t, where cfmakeraw has already cleared PARENB.
        // Parity 7 on an even-parity port thus stays even, and the notes hold just the flow
        // control text.
        t.c_cflag = (t.c_cflag & ~tcflag_t(PARENB | PARODD)) | (old->c_cflag & (PARENB | PARODD));
        t.c_iflag = (t.c_iflag & ~tcflag_t(INPCK)) | (old->c_iflag & INPCK);
        break;
    }
    if (flow) {
        t.c_cflag |= CRTSCTS;
        text += "RTS/CTS flow control";
    } else {
        t.c_cflag &= ~tcflag_t(CRTSCTS);
        text += "no flow control";
    }
    if (stop_bits == 0 || stop_bits == 1)
        t.c_cflag &= ~tcflag_t(CSTOPB);
    else if (stop_bits == 2)
        t.c_cflag |= CSTOPB;
    else
        t.c_cflag = (t.c_cflag & ~tcflag_t(CSTOPB)) | (old->c_cflag & CSTOPB);
    tcflag_t size = CS8;
    switch (data_bits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: ok = false; break;
    }
    t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE)) | size | CLOCAL | CREAD;
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    t.c_cc[VSTART] = 17;
    t.c_cc[VSTOP] = 19;
    // With VMIN and VTIME both 0 a read returns at once with what is there, possibly 0 bytes;
    // serial_read checks the queue first for that reason.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    *out = t;
    if (notes && notes_size) utils_copy_text(notes, notes_size, text.c_str());
    return ok ? 0 : -1;
}

int serial_connect(void *ctx)
{
    serial_ctx *c = as_ctx(ctx);
    if (!c) return -1;
    // Only character devices: a connection string must not open some other file.
    struct stat st;
    if (stat(c->path, &st) != 0 || !S_ISCHR(st.st_mode)) {
        log_error("Could not open device '%s'!\n", c->path);
        return -1;
    }
    // O_NONBLOCK keeps the open from waiting for a carrier and stays set, so later reads and
    // writes do not block.
    int fd = open(c->path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        log_error("Could not open device '%s'!\n", c->path);
        return -1;
    }
    // Exclusive, as the port is on other systems (root may still open it).
    ioctl(fd, TIOCEXCL);
    // Stored before the settings are made, so that on each failure below serial_free still finds
    // the port and closes it.
    c->fd.store(fd);

    log_write("SERIAL", "Serial port %s opened.", c->path);
    log_append("SERIAL", "Params: baud rate=%d,data bits=%d,stop bits=%d,", c->baud, c->data_bits,
               c->stop_bits);
    termios old;
    if (tcgetattr(fd, &old) != 0) {
        log_error("Error getting comm state for device '%s'!\n", c->path);
        return -1;
    }
    log_state("Current comm state:\n", old);

    termios t;
    char notes[64];
    bool ok = serial_make_termios(&old, c->baud, c->data_bits, c->stop_bits, c->parity, c->flow, &t, notes,
                                  sizeof notes) == 0;
    log_append("SERIAL", "%s", notes);
    log_state("New comm state:\n", t);
    if (!ok || tcsetattr(fd, TCSANOW, &t) != 0) {
        log_error("Error setting comm state for device '%s'!\n", c->path);
        return -1;
    }
    log_append("SERIAL", "\n");
    int dtr = TIOCM_DTR;
    ioctl(fd, TIOCMBIS, &dtr);  // a pty has no modem lines
    // Discards bytes queued before the new settings took effect, which may have been received at
    // another speed.
    if (tcflush(fd, TCIOFLUSH) != 0) {
        log_error("Could not open device '%s'!\n", c->path);
        return -1;
    }
    log_write("SERIAL", "Comm port connected.\n");
    return 0;
}

int serial_disconnect(void *ctx)
{
    serial_ctx *c = as_ctx(ctx);
    if (!c) return -1;
    // The flag goes up before the event, so a thread woken by the event already sees it. The port
    // is not closed here, as that thread may still be using the descriptor.
    c->stop.store(1);
    eventfd_signal(c->efd);
    return 0;
}

// Does not wait: 0 with *length 0 means nothing is queued now, and -1 means the line or the
// arguments are bad. On entry *length is the room in buffer and must be above 0.
int serial_read(void *ctx, void *buffer, int *length)
{
    serial_ctx *c = as_ctx(ctx);
    if (!c || !buffer || !length) return -1;
    int fd = c->fd.load();
    if (fd < 0 || *length <= 0) return -1;
    int queued = queued_input(fd);
    if (queued < 0) return -1;
    if (queued == 0) {
        *length = 0;
        return 0;
    }
    // With 300 bytes queued and room for 64, 64 are read and 236 stay for the next call.
    int want = queued < *length ? queued : *length;
    for (;;) {
        ssize_t n = read(fd, buffer, size_t(want));
        if (n > 0) {
            *length = int(n);
            return 0;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            *length = 0;
            return 0;
        }
        log_error("Error reading data from serial port!\n");
        return -1;
    }
}

// Makes one write and may place only part of the bytes: the caller must look at *written and send
// the rest. A return of 0 with *written 0 means there was no room in time. A time-out of 0 or less
// waits without limit.
int serial_write(void *ctx, const void *bytes, int length, int *written, int timeout_ms)
{
    serial_ctx *c = as_ctx(ctx);
    if (written) *written = 0;
    if (!c || !bytes || length <= 0) return -1;
    int fd = c->fd.load();
    if (fd < 0) return -1;
    pollfd p[2] = {{fd, POLLOUT, 0}, {c->efd, POLLIN, 0}};
    int r = poll_restarting(p, 2, timeout_ms > 0 ? timeout_ms : -1);
    // A stop wins over room on the port, so nothing is written once a disconnect has been seen.
    if (r < 0 || (p[1].revents & POLLIN) || c->stop.load()) return -1;
    if (r == 0) return 0;  // nothing went out in time; the caller's deadline decides
    if (!(p[0].revents & POLLOUT)) {
        log_error("Error writing data to serial port!\n");
        return -1;
    }
    for (;;) {
        ssize_t n = write(fd, bytes, size_t(length));
        if (n >= 0) {
            if (written) *written = int(n);
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        log_error("Error writing data to serial port!\n");
        return -1;
    }
}

int serial_waitset(void *ctx, int mask) { return transport_waitset(as_ctx(ctx), mask); }

int serial_waitget(void *ctx, int mask, int *extra) { return transport_waitget(as_ctx(ctx), mask, extra); }

// Waits until a port has something to report, then leaves a word in the wait_result of each.
// Contexts are polled in pairs, the port at 2 * i and its stop event at 2 * i + 1, which is why
// 255 contexts need 510 slots.
int serial_waitfor(void **ctxs, int count, int timeout_ms)
{
    if (!ctxs || count < 1 || count > 255) return -1;
    pollfd p[510];
    // Fixed once, so rounds repeated after an empty readiness do not stretch the time-out.
    int64_t deadline = utils_now_ms() + (timeout_ms > 0 ? timeout_ms : 0);
    for (;;) {
        for (int i = 0; i < count; ++i) {
            serial_ctx *c = as_ctx(ctxs[i]);
            if (!c || c->fd.load() < 0) return -1;
            p[2 * i] = {c->fd.load(), short((c->wait_mask & COMM_WAIT_READ) ? POLLIN : 0), 0};
            p[2 * i + 1] = {c->efd, POLLIN, 0};
        }
        int left = -1;
        if (timeout_ms > 0) {
            int64_t l = deadline - utils_now_ms();
            left = l > 0 ? int(l) : 0;
        }
        int r = poll_restarting(p, nfds_t(2 * count), left);
        if (r < 0) {
            log_error("Error reading status from serial port!\n");
            return -1;
        }
        // Stays true only if poll woke and every word came out 0. After a time-out it starts
        // false, so the loop ends there.
        bool all_spurious = r > 0;
        for (int i = 0; i < count; ++i) {
            serial_ctx *c = as_ctx(ctxs[i]);
            short re = p[2 * i].revents;
            int word = 0;
            int queued = queued_input(c->fd.load());
            if (c->stop.load() || (p[2 * i + 1].revents & POLLIN)) {
                word = COMM_WAIT_STOP;
            } else if ((re & POLLIN) && queued > 0) {
                // Queued bytes come before a hang-up, so the last data can still be read before
                // the line is reported as dropped.
                word = COMM_WAIT_READ;
            } else if (re & (POLLERR | POLLHUP | POLLNVAL)) {
                word = COMM_WAIT_STOP;  // the line was dropped
            } else if (re & POLLIN) {
                word = 0;  // a readiness with nothing queued: wait again
            } else {
                word = COMM_WAIT_TIMEOUT;
            }
            // An empty output queue does not wake the poll; it is looked at once poll has
            // returned. It replaces a time-out word but is added to a read word, giving
            // COMM_WAIT_READ | COMM_WAIT_TXEMPTY.
            if ((c->wait_mask & COMM_WAIT_TXEMPTY) && word != COMM_WAIT_STOP) {
                int out = 0;
                if (ioctl(c->fd.load(), TIOCOUTQ, &out) == 0 && out == 0)
                    word = (word == COMM_WAIT_TIMEOUT ? 0 : word) | COMM_WAIT_TXEMPTY;
            }
            c->wait_result = word;
            if (word != 0) all_spurious = false;
        }
        if (!all_spurious) return 0;
    }
}

int serial_poll_fd(void *ctx)
{
    serial_ctx *c = as_ctx(ctx);
    return c ? c->fd.load() : -1;
}

const comm_transport_ops serial_transport = {
    "SERIAL",     serial_init,    serial_free,    serial_connect, serial_disconnect,         serial_read,
    serial_write, serial_waitget, serial_waitset, serial_waitfor, serial_set_params_generic, serial_poll_fd,
    nullptr,
};
