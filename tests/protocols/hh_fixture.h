/*
 * Connects a simulated instrument, the link library, a device and one protocol object for a test,
 * and supplies helpers that build and read request bytes. A test creates an Instrument, asserts
 * ready(), drives the protocol, then reads what the simulator recorded or edits what it will
 * answer. Setup and teardown follow a fixed order, since the device must be off the line before
 * the simulator goes away.
 */
#ifndef ORVANE_TESTS_PROTOCOLS_HH_FIXTURE_H
#define ORVANE_TESTS_PROTOCOLS_HH_FIXTURE_H

// A simulated handheld instrument behind the real link library over loopback TCP, a
// PXXDevice and one generation protocol bound to it.

#include "device/pxx_device.h"
#include "link/pxx_comm.h"
#include "tests/device/device_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_handheld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace hhtest {

using orvsim::Bytes;

// P is the protocol class under test; it must be default-constructible and accepted by
// registerProtocol. The object is useful only once ready() is true.
template <class P>
class Instrument {
public:
    explicit Instrument(int deviceType) : sim(orvsim::configForType(deviceType))
    {
        // The handheld behaviour has to be in place before connecting, because the device is
        // identified by the instrument's answers.
        orvsim::attachHandheld(sim);
        connected = devicetest::connectDevice(dev, sim);
        // Leaves protocol null, which is why tests assert ready() before they dereference it.
        if (!connected) return;
        protocol = std::make_shared<P>();
        bound = dev.registerProtocol(protocol);
    }
    ~Instrument()
    {
        dev.disconnect();
        // Runs the event loop until the connection is really gone, for at most 3 seconds, so it
        // closes while the simulator still exists.
        devicetest::waitFor([this] { return dev.connId() == -1; }, 3000);
    }
    bool ready() const { return connected && bound; }

    void edit(const std::function<void(orvsim::HandheldState &)> &fn)
    {
        sim.withInstrument([&](orvsim::Instrument &in) { fn(orvsim::handheldState(in)); });
    }
    orvsim::HandheldState state()
    {
        orvsim::HandheldState s;
        sim.withInstrument([&](orvsim::Instrument &in) {
            s = orvsim::handheldState(in);
            // The copy outlives the call, so its pointer back to the simulator is cleared.
            s.sim = nullptr;
        });
        return s;
    }
    std::vector<orvsim::Request> requests(int code) const
    {
        // A negative code selects the requests of every code, in the order recorded.
        std::vector<orvsim::Request> out;
        for (const auto &r : sim.requests())
            if (code < 0 || r.code == code) out.push_back(r);
        return out;
    }
    orvsim::Request last(int code) const
    {
        auto all = requests(code);
        // Without a match this is a default Request, not an error; a test that must prove
        // something was sent also compares request counts.
        return all.empty() ? orvsim::Request() : all.back();
    }
    // Sends an event frame and runs the event loop until `done` holds.
    bool event(uint16_t code, const Bytes &payload, const std::function<bool()> &done, int ms = 3000)
    {
        sim.pushEvent(code, payload);
        return devicetest::waitFor(done, ms);
    }

    // Declared before dev, so it is destroyed after it.
    orvsim::Simulator sim;
    PXXDevice dev;
    std::shared_ptr<P> protocol;
    bool connected = false;
    bool bound = false;
};

// The protocol types of the device events posted to a device, in order.
class PostedTypes : public QObject {
public:
    explicit PostedTypes(QObject *device) { device->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == PXXDeviceEvent::EventType) types.push_back(static_cast<PXXDeviceEvent *>(e)->protocolType());
        // False lets the event go on to the device; the filter only watches.
        return false;
    }
    std::vector<int> types;
};

inline Bytes pattern(size_t n, uint32_t seed)
{
    // The standard fixes mt19937's output, so a test can rebuild the same bytes from size and seed
    // instead of keeping a copy.
    std::mt19937 g(seed);
    Bytes b(n);
    for (auto &c : b) c = uint8_t(g());
    return b;
}

template <class T>
Bytes bytesOf(const T &v)
{
    Bytes b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

inline Bytes hex(const std::string &s)
{
    Bytes b;
    // Holds the first digit of a pair, or -1 when none is pending. "2C" gives 2, then 2 << 4 | 12
    // = 0x2C. Other characters are skipped, so spaces may group bytes, and an unpaired last digit
    // is dropped.
    int hi = -1;
    for (char c : s) {
        int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (v < 0) continue;
        if (hi < 0) {
            hi = v;
        } else {
            b.push_back(uint8_t(hi << 4 | v));
            hi = -1;
        }
    }
    return b;
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const auto &p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

inline Bytes zeros(size_t n) { return Bytes(n, 0); }

inline Bytes text(const std::string &s, size_t width)
{
    // Short text is padded with zeros; long text is cut at the width and then has no terminator,
    // so "C123456789" in 8 bytes is "C1234567".
    Bytes b(width, 0);
    std::memcpy(b.data(), s.data(), std::min(width, s.size()));
    return b;
}

} // namespace hhtest

#endif
