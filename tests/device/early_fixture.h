#ifndef ORVANE_TESTS_DEVICE_EARLY_FIXTURE_H
#define ORVANE_TESTS_DEVICE_EARLY_FIXTURE_H

// End-to-end fixture of the early generations: a simulated instrument of one device
// type over TCP, a PXXDevice identified as that type, and the generation's protocol
// registered on it.
//
//     class P1Test : public earlytest::GenerationTest<P1Protocol> {
//     protected:
//         void SetUp() override { start(1); }
//     };
//     TEST_F(P1Test, Commands) {
//         earlytest::checkCommands(*this, {{"stop", [&] { return proto->stopMeas(); }, {{1026, 1000, {}}}}});
//     }

#include "link/log.h"
#include "tests/device/device_fixture.h"
#include "tests/link/log_capture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_records.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace earlytest {

using orvsim::Bytes;

// What one request must look like.
struct Sent {
    uint16_t code;
    uint16_t param;  // the time-out the header carries
    Bytes payload;
};

// Lines the link library's logger wrote, from any thread.
using LogCapture = linktest::LogCapture;

template <class P>
class GenerationTest : public devicetest::DeviceTest {
protected:
    void start(int type)
    {
        sim = std::make_unique<orvsim::Simulator>(orvsim::configForType(type));
        dev = std::make_unique<PXXDevice>();
        ASSERT_TRUE(devicetest::connectDevice(*dev, *sim));
        ASSERT_EQ(dev->type(), type);
        proto = std::make_shared<P>();
        ASSERT_TRUE(dev->registerProtocol(proto));
    }
    void TearDown() override
    {
        proto.reset();
        dev.reset();
        sim.reset();
        devicetest::DeviceTest::TearDown();
    }

public:
    // The requests that reach the simulator while `call` runs.
    std::vector<orvsim::Request> sent(const std::function<void()> &call)
    {
        size_t from = sim->requests().size();
        call();
        std::vector<orvsim::Request> all = sim->requests();
        return std::vector<orvsim::Request>(all.begin() + long(std::min(from, all.size())), all.end());
    }

    template <class Store>
    Store records()
    {
        Store s;
        sim->withInstrument([&](orvsim::Instrument &in) { s = in.state<Store>(); });
        return s;
    }
    template <class Store>
    void edit(const std::function<void(Store &)> &fn)
    {
        sim->withInstrument([&](orvsim::Instrument &in) { fn(in.state<Store>()); });
    }

    std::unique_ptr<orvsim::Simulator> sim;
    std::unique_ptr<PXXDevice> dev;
    std::shared_ptr<P> proto;
};

// One command method and the requests it must send.
struct CommandCase {
    std::string name;
    std::function<bool()> call;  // true when the method reported success
    std::vector<Sent> expect;
};

template <class T>
void checkCommands(GenerationTest<T> &t, const std::vector<CommandCase> &cases)
{
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        auto got = t.sent([&] { ok = c.call(); });
        EXPECT_TRUE(ok);
        ASSERT_EQ(got.size(), c.expect.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].code, c.expect[i].code) << "request " << i;
            EXPECT_EQ(got[i].param, c.expect[i].param) << "request " << i;
            EXPECT_EQ(got[i].payload, c.expect[i].payload) << "request " << i;
        }
    }
}

// A caller's output filled with a marker before the call, to see it untouched after.
template <class T>
struct Marked {
    T v;
    Marked() { std::memset(static_cast<void *>(&v), 0xA5, sizeof v); }
    bool untouched() const
    {
        T m;
        std::memset(static_cast<void *>(&m), 0xA5, sizeof m);
        return std::memcmp(&m, &v, sizeof v) == 0;
    }
};

// A method that must fail when its request fails, leaving the caller's outputs.
struct FailCase {
    std::string name;
    uint16_t code;                       // the request the fault hits
    std::function<bool()> call;          // the method's result
    std::function<bool()> untouched;     // the outputs still hold what they held
};

// Every case under the fault (applied once to its code; silence twice, as a read
// whose reply was lost is asked again once the line answers), then once more with
// the instrument answering, to see the connection still good.
template <class T>
void checkFailures(GenerationTest<T> &t, orvsim::FaultKind kind, const std::vector<FailCase> &cases)
{
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int times = kind == orvsim::FaultKind::Silence ? 2 : 1;
        t.sim->addFault({kind, times, c.code, kind == orvsim::FaultKind::Status ? 3 : 0});
        EXPECT_FALSE(c.call());
        EXPECT_TRUE(c.untouched());
        t.sim->clearFaults();
    }
}

// Runs the event loop until the spy has n signals.
inline bool waitSignals(QSignalSpy &spy, int n, int ms = 5000)
{
    return devicetest::waitFor([&] { return spy.count() >= n; }, ms);
}

// The field holds exactly the bytes at `offset` of the instrument's image.
template <class T>
bool at(const Bytes &image, size_t offset, const T &field)
{
    return image.size() >= offset + sizeof(T) && std::memcmp(&field, &image[offset], sizeof(T)) == 0;
}

} // namespace earlytest

#endif
