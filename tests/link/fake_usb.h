/*
 * Implements the two backend tables, usbuniv_backend and usb_monitor_backend, with static
 * functions that work on one process-wide Fake and one Monitor. A test adds devices to Fake; open
 * finds one by bus and address and hands it out as an opaque pointer that the later calls cast
 * back to Device. Reading takes two steps: start_read notes the caller's buffer, and wait_read
 * fills it from the socket. Both singletons outlive a test, so their state carries over until
 * reset.
 */
#ifndef ORVANE_TESTS_LINK_FAKE_USB_H
#define ORVANE_TESTS_LINK_FAKE_USB_H

// The generic USB library's side played in memory: attached devices whose bulk pipes
// are a socket (to a loopback TCP port, or the test's end of a socket pair), failures,
// short transfers and removal on demand; and a device monitor fed through a pipe.

#include "link/usb_univ.h"
#include "tests/link/fake_line.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace fakeusb {

struct Device {
    usb_utils_device info{};
    int peer_port = 0;     // the pipes go to 127.0.0.1 at this port; 0: a socket pair
    int open_result = 0;   // what open answers: 0, -1, -2, -3
    std::atomic<bool> removed{false}, fail_write{false}, fail_start_read{false};
    std::atomic<int> max_read{0}, max_write{0};  // short transfers (0: no limit)
    std::atomic<int> empty_transfers{0};         // reads that complete with no byte

    int fd = -1, far_fd = -1, wake = -1;
    uint8_t *buf = nullptr;
    int size = 0;
    bool pending = false;
    std::atomic<bool> interrupted{false};
    std::atomic<int> opens{0}, closes{0}, starts{0};

    // The device owns far_fd too: a test that closes it must set it to -1, or it is closed twice.
    ~Device()
    {
        for (int f : {fd, far_fd, wake})
            if (f >= 0) close(f);
    }
};

class Fake {
public:
    static Fake &get()
    {
        static Fake f;
        return f;
    }
    std::shared_ptr<Device> add(uint16_t vid, uint16_t pid, const std::string &serial, const std::string &product = "",
                                bool interface2 = false)
    {
        auto d = std::make_shared<Device>();
        d->info.vendor_id = vid;
        d->info.product_id = pid;
        std::strncpy(d->info.serial, serial.c_str(), sizeof d->info.serial - 1);
        std::strncpy(d->info.product, product.c_str(), sizeof d->info.product - 1);
        d->info.has_interface2 = interface2;
        std::lock_guard<std::mutex> g(m_);
        d->info.bus = 1;
        // The first device gets address 2 and a path ending in 1-2, the second 3 and 1-3; open
        // looks a device up by this pair.
        d->info.address = int(devices_.size()) + 2;
        std::snprintf(d->info.syspath, sizeof d->info.syspath, "/sys/devices/fake/1-%d", d->info.address);
        devices_.push_back(d);
        return d;
    }
    // Drops only the list's share of each device. The pointer open gave out holds no share, so a
    // device still in use must be kept by the test.
    void reset()
    {
        std::lock_guard<std::mutex> g(m_);
        devices_.clear();
        list_fails = false;
    }
    std::atomic<bool> list_fails{false};
    static const usbuniv_backend backend;

private:
    friend struct Lib;
    std::mutex m_;
    std::vector<std::shared_ptr<Device>> devices_;
};

struct Lib {
    static Device *dev(void *d) { return static_cast<Device *>(d); }
    static int list(usb_utils_device *out, int max)
    {
        Fake &f = Fake::get();
        if (f.list_fails) return -1;
        std::lock_guard<std::mutex> g(f.m_);
        int n = 0;
        for (auto &d : f.devices_)
            if (n < max && !d->removed) out[n++] = d->info;
        return n;
    }
    static int open(const usb_utils_device *info, void **out)
    {
        Fake &f = Fake::get();
        std::shared_ptr<Device> d;
        {
            std::lock_guard<std::mutex> g(f.m_);
            for (auto &x : f.devices_)
                if (x->info.bus == info->bus && x->info.address == info->address && !x->removed) d = x;
        }
        if (!d) return -1;
        if (d->open_result != 0) return d->open_result;
        // Nothing reads the eventfd, so an earlier interrupt would still be signalled in it and
        // end every wait at once; each open starts with a new one.
        if (d->wake >= 0) close(d->wake);
        d->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        d->interrupted = false;
        if (!fakeline::open(d->peer_port, d->fd, d->far_fd)) return -1;
        ++d->opens;
        *out = d.get();
        return 0;
    }
    // Only counts: the sockets stay open until the next open or the destructor, so the far end
    // sees no hang-up here.
    static void close_dev(void *p) { ++dev(p)->closes; }
    static int start_read(void *p, uint8_t *buffer, int size)
    {
        Device *d = dev(p);
        if (d->removed || d->fail_start_read) return -1;
        d->buf = buffer;
        d->size = size;
        d->pending = true;
        ++d->starts;
        return 0;
    }
    // Returns 1 when the transfer completed, 0 when it is still pending (time-out or interrupt)
    // and can be waited for again, and -1 on failure. After a 1, start_read must come before the
    // next wait.
    static int wait_read(void *p, int timeout_ms, int *count)
    {
        Device *d = dev(p);
        if (d->removed || !d->pending) return -1;
        if (d->interrupted) return 0;
        if (d->empty_transfers > 0) {
            --d->empty_transfers;
            d->pending = false;
            *count = 0;
            return 1;
        }
        pollfd pf[2] = {{d->fd, POLLIN, 0}, {d->wake, POLLIN, 0}};
        int r = poll(pf, 2, timeout_ms);
        // Setting removed does not wake the poll, so a removal during the wait is noticed here
        // once the poll returns.
        if (d->removed) return -1;
        if (r <= 0 || (pf[1].revents & POLLIN)) return 0;
        // With size 512, max_read 64 and 200 bytes queued, this transfer gets 64 and the other 136
        // stay in the socket for the next ones.
        int want = fakeline::capped(d->size, d->max_read);
        ssize_t n = recv(d->fd, d->buf, size_t(want), MSG_DONTWAIT);
        if (n < 0 && errno == EAGAIN) return 0;
        if (n <= 0) return -1;  // the pipe is gone, as a device pulled out
        d->pending = false;
        *count = int(n);
        return 1;
    }
    static void interrupt(void *p)
    {
        Device *d = dev(p);
        // The flag stops waits that start later, the eventfd write one already in poll; both last
        // until the next open.
        d->interrupted = true;
        uint64_t one = 1;
        ssize_t r = ::write(d->wake, &one, sizeof one);
        (void)r;
    }
    // A short write still returns 0: with max_write 10 and length 25, written is 10 and the rest
    // is left to the caller.
    static int write(void *p, const uint8_t *bytes, int length, int, int *written)
    {
        Device *d = dev(p);
        *written = 0;
        if (d->removed || d->fail_write) return -1;
        int want = fakeline::capped(length, d->max_write);
        // MSG_NOSIGNAL turns a closed far end into a -1 here instead of a SIGPIPE that would end
        // the test process.
        ssize_t n = send(d->fd, bytes, size_t(want), MSG_NOSIGNAL);
        if (n < 0) return -1;
        *written = int(n);
        return 0;
    }
};

// Filled by position, so the order must follow the fields of usbuniv_backend.
inline const usbuniv_backend Fake::backend = {
    Lib::list, Lib::open, Lib::close_dev, Lib::start_read, Lib::wait_read, Lib::interrupt, Lib::write,
};

// The device monitor: the test writes 'a' (arrived), 'r' (removed) or anything else
// (another event) into the pipe; open can be made to fail.
class Monitor {
public:
    static Monitor &get()
    {
        static Monitor m;
        return m;
    }
    void reset()
    {
        std::lock_guard<std::mutex> g(m_);
        // Closing the write end leaves the reader at end of file, which receive reports as 0.
        if (w_ >= 0) close(w_);
        w_ = -1;
        fail_open = false;
        opens = closes = 0;
    }
    void send(const std::string &events)
    {
        std::lock_guard<std::mutex> g(m_);
        ssize_t r = ::write(w_, events.data(), events.size());
        (void)r;
    }
    std::atomic<bool> fail_open{false};
    std::atomic<int> opens{0}, closes{0};
    static const usb_monitor_backend backend;

private:
    struct Handle {
        int r;
    };
    static void *open(int *fd)
    {
        Monitor &m = get();
        if (m.fail_open) return nullptr;
        int p[2];
        if (pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
        {
            std::lock_guard<std::mutex> g(m.m_);
            // Only the newest open gets what send writes; the read end belongs to the Handle and
            // is closed in close_mon.
            if (m.w_ >= 0) close(m.w_);
            m.w_ = p[1];
        }
        ++m.opens;
        *fd = p[0];
        return new Handle{p[0]};
    }
    // Takes one byte a call: after send("axr") three calls give 1, 0, 1. The pipe is non-blocking,
    // so an empty one gives 0 too.
    static int receive(void *h)
    {
        char c;
        if (read(static_cast<Handle *>(h)->r, &c, 1) != 1) return 0;
        return c == 'a' || c == 'r' ? 1 : 0;
    }
    static void close_mon(void *h)
    {
        close(static_cast<Handle *>(h)->r);
        delete static_cast<Handle *>(h);
        ++get().closes;
    }
    std::mutex m_;
    int w_ = -1;
};

inline const usb_monitor_backend Monitor::backend = {Monitor::open, Monitor::receive, Monitor::close_mon};

} // namespace fakeusb

#endif
