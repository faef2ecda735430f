/*
 * Plays the FTDI library for the code under test, with each converter's serial line carried by a
 * socket. A test adds Devices to the shared Fake and sets their failures; the link code lists
 * them, opens one by serial number and gets a plain Device pointer as its handle for the later
 * calls. Opening, closing, setting up, EEPROM writes and erases leave an entry in calls(), while
 * listing, reading, writing and EEPROM reads leave none. The mutex guards the device list and the
 * call log, not the fields of a Device.
 */
#ifndef ORVANE_TESTS_LINK_FAKE_FTDI_H
#define ORVANE_TESTS_LINK_FAKE_FTDI_H

// The FTDI library's side played in memory: attached converters whose line is a
// socket, either to a loopback TCP port (the simulator) or to the test's own end of
// a socket pair; failures, short transfers and removal on demand; every call noted.

#include "link/usb_ftdi.h"
#include "tests/link/fake_line.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace fakeftdi {

// One converter, shared by the Fake and the test that added it. It owns both sockets and closes
// them when the last shared pointer goes.
struct Device {
    std::string description, serial;
    int peer_port = 0;  // the line goes to 127.0.0.1 at this port; 0: the socket pair
    // failures
    bool fail_open = false, fail_purge = false, fail_baud = false, fail_line = false, fail_flow = false;
    std::atomic<bool> fail_write{false};
    // Can be set while another thread is reading: read() looks at it again after its wait. A
    // removed converter is also left out of list() and cannot be opened.
    std::atomic<bool> removed{false};
    // The EEPROM word at which an access fails; -1 matches no valid word.
    int fail_eeprom_read_at = -1, fail_eeprom_write_at = -1;
    bool fail_erase = false;
    std::atomic<int> max_read{0}, max_write{0};  // short transfers (0: no limit)
    uint16_t eeprom[64] = {0};

    // state
    int fd = -1;       // the converter's side of the line
    int far_fd = -1;   // the test's side (socket pair only)
    std::atomic<int> opens{0}, closes{0};

    ~Device()
    {
        if (fd >= 0) close(fd);
        if (far_fd >= 0) close(far_fd);
    }
};

class Fake {
public:
    static Fake &get()
    {
        static Fake f;
        return f;
    }
    // The returned pointer lets the test change failures later and reach far_fd and the counters.
    std::shared_ptr<Device> add(const std::string &description, const std::string &serial)
    {
        auto d = std::make_shared<Device>();
        d->description = description;
        d->serial = serial;
        std::lock_guard<std::mutex> g(m_);
        devices_.push_back(d);
        return d;
    }
    // Drops the Fake's hold on the devices. A handle from open() is a raw pointer, so it stays
    // valid after this only if the test still keeps the shared pointer.
    void reset()
    {
        std::lock_guard<std::mutex> g(m_);
        devices_.clear();
        calls_.clear();
        list_fails = false;
    }
    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> g(m_);
        return calls_;
    }
    void note(const std::string &c)
    {
        std::lock_guard<std::mutex> g(m_);
        calls_.push_back(c);
    }
    std::atomic<bool> list_fails{false};

    static const usbftdi_backend backend;

private:
    friend struct Lib;
    std::mutex m_;
    std::vector<std::shared_ptr<Device>> devices_;
    std::vector<std::string> calls_;
};

struct Lib {
    static Device *dev(void *d) { return static_cast<Device *>(d); }
    // Fills at most `max` entries and returns how many were filled. Removed devices take no slot,
    // so the result has no gaps.
    static int list(usbftdi_device_info *out, int max)
    {
        Fake &f = Fake::get();
        if (f.list_fails) return -1;
        std::lock_guard<std::mutex> g(f.m_);
        int n = 0;
        for (auto &d : f.devices_) {
            if (n >= max) break;
            if (d->removed) continue;
            std::memset(&out[n], 0, sizeof out[n]);
            // The entry was zeroed and the last byte is left alone, so a text that is too long is
            // cut but still terminated.
            std::strncpy(out[n].description, d->description.c_str(), sizeof out[n].description - 1);
            std::strncpy(out[n].serial, d->serial.c_str(), sizeof out[n].serial - 1);
            ++n;
        }
        return n;
    }
    static void *open(const char *serial)
    {
        Fake &f = Fake::get();
        std::shared_ptr<Device> d;
        {
            std::lock_guard<std::mutex> g(f.m_);
            // The search runs to the end, so of two present devices with the same serial number
            // the later added one is opened.
            for (auto &x : f.devices_)
                if (x->serial == serial && !x->removed) d = x;
            // Written directly because note() would lock the mutex already held here. The attempt
            // is noted even if the open then fails.
            f.calls_.push_back(std::string("open ") + serial);
        }
        if (!d || d->fail_open) return nullptr;
        if (!fakeline::open(d->peer_port, d->fd, d->far_fd)) return nullptr;
        // Counts successful opens only, so a test can compare it with `closes`.
        ++d->opens;
        return d.get();
    }
    // Only notes and counts. The sockets stay with the Device, so the test can still use its end
    // afterwards.
    static void close_dev(void *p)
    {
        Fake::get().note("close");
        ++dev(p)->closes;
    }
    static int purge(void *p)
    {
        Fake::get().note("purge");
        return dev(p)->fail_purge ? -1 : 0;
    }
    // As in the other setup calls, the note comes before the failure, so a refused setting still
    // shows in calls().
    static int set_baud(void *p, int baud)
    {
        Fake::get().note("baud " + std::to_string(baud));
        return dev(p)->fail_baud ? -1 : 0;
    }
    static int set_line(void *p, int bits, int stop, int parity)
    {
        Fake::get().note("line " + std::to_string(bits) + " " + std::to_string(stop) + " " + std::to_string(parity));
        return dev(p)->fail_line ? -1 : 0;
    }
    static int set_flow(void *p, int rtscts)
    {
        Fake::get().note("flow " + std::to_string(rtscts));
        return dev(p)->fail_flow ? -1 : 0;
    }
    // Returns the number of bytes read, 0 if nothing came within the wait, and -1 for a removed or
    // broken line. `max_read` caps a single transfer, so a longer answer arrives in pieces.
    static int read(void *p, uint8_t *buf, int size)
    {
        Device *d = dev(p);
        if (d->removed) return -1;
        pollfd pf{d->fd, POLLIN, 0};
        // Waits at most 2 ms, so a caller polling an idle line does not spin. The second look at
        // `removed` catches a removal during the wait.
        if (poll(&pf, 1, 2) != 1) return d->removed ? -1 : 0;
        int want = fakeline::capped(size, d->max_read);
        ssize_t n = recv(d->fd, buf, size_t(want), MSG_DONTWAIT);
        if (n == 0) return -1;  // the line is gone, as an unplugged converter
        if (n < 0) return errno == EAGAIN ? 0 : -1;
        return int(n);
    }
    // May accept fewer bytes than asked when `max_write` is set; the caller has to send the rest.
    // The last argument is ignored.
    static int write(void *p, const uint8_t *bytes, int length, int)
    {
        Device *d = dev(p);
        if (d->removed || d->fail_write) return -1;
        int want = fakeline::capped(length, d->max_write);
        ssize_t n = send(d->fd, bytes, size_t(want), MSG_NOSIGNAL);
        return n < 0 ? -1 : int(n);
    }
    // Valid words are 0 to 63. A bad word and the scripted failure both give -7, where
    // eeprom_write() gives -9, so a test can tell which access failed.
    static int eeprom_read(void *p, int word, uint16_t *value)
    {
        Device *d = dev(p);
        if (word == d->fail_eeprom_read_at || word < 0 || word >= 64) return -7;
        *value = d->eeprom[word];
        return 0;
    }
    static int eeprom_write(void *p, int word, uint16_t value)
    {
        Device *d = dev(p);
        // Noted before the checks, so a failed write shows in calls() too.
        Fake::get().note("eeprom " + std::to_string(word));
        if (word == d->fail_eeprom_write_at || word < 0 || word >= 64) return -9;
        d->eeprom[word] = value;
        return 0;
    }
    static int eeprom_erase(void *p)
    {
        Device *d = dev(p);
        Fake::get().note("erase");
        if (d->fail_erase) return -1;
        // An erased EEPROM reads as all ones. A failed erase returns above and leaves the contents
        // as they were.
        for (uint16_t &w : d->eeprom) w = 0xFFFF;
        return 0;
    }
};

// Filled by position: the order must follow the fields of usbftdi_backend.
inline const usbftdi_backend Fake::backend = {
    Lib::list,  Lib::open,  Lib::close_dev,   Lib::purge,        Lib::set_baud,     Lib::set_line,
    Lib::set_flow, Lib::read, Lib::write,     Lib::eeprom_read,  Lib::eeprom_write, Lib::eeprom_erase,
};

} // namespace fakeftdi

#endif
