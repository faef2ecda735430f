#ifndef ORVANE_TESTS_DEVICE_DEVICE_FIXTURE_H
#define ORVANE_TESTS_DEVICE_DEVICE_FIXTURE_H

// Drives a simulated instrument through the real link library and a PXXDevice:
//
//     class MyTest : public devicetest::DeviceTest {};
//     TEST_F(MyTest, Reads) {
//         orvsim::Simulator sim(orvsim::configForType(12));
//         PXXDevice dev;
//         ASSERT_TRUE(connectDevice(dev, sim));        // identified, type() == 12
//         auto p3 = std::make_shared<P3Protocol>();
//         ASSERT_TRUE(dev.registerProtocol(p3));
//         EXPECT_EQ(p3->getSerial(), "C0000012");
//     }
//
// Link with orvane_device and orvane_sim, as a QT test.

#include "device/pxx_device.h"
#include "link/log.h"
#include "link/pxx_comm.h"
#include "tests/sim/sim.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace devicetest {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_reset_for_tests();
        log_seterror(0, 0, 0, "");
        ASSERT_EQ(PXX_init(nullptr, nullptr, nullptr), 0);
    }
    void TearDown() override
    {
        PXX_shut();
        // Reports the connection threads posted before the end.
        QCoreApplication::processEvents();
        log_reset_for_tests();
    }
};

// Listens on loopback (when not yet listening), connects the device and waits until
// it reports connected().
// The identification's other probes are still answered after it: their answers
// go by before the test's first command, which could take a late one of its
// code (a slow machine) for its own. The line is settled once no request has
// come for a while.
inline bool connectDevice(PXXDevice &dev, orvsim::Simulator &sim, int ms = 5000)
{
    if (sim.port() <= 0 && sim.listenTcp() <= 0) return false;
    QSignalSpy spy(&dev, &PXXDevice::connected);
    if (!dev.connect(QString::fromStdString(sim.tcpConnString()))) return false;
    if (spy.count() == 0 && !spy.wait(ms)) return false;
    for (int seen = -1, quiet = 0; quiet < 4;) {
        const int now = sim.requestCount();
        quiet = now == seen ? quiet + 1 : 0;
        seen = now;
        QTest::qWait(50);
    }
    return true;
}

// A device connected to a simulated instrument of configuration `SimType`, with a
// protocol P registered on it; the device's type is checked when `DevType` is given.
// A fixture that adds to SetUp calls ASSERT_NO_FATAL_FAILURE(ProtocolTest::SetUp()).
template <class P, int SimType, int DevType = -1>
class ProtocolTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        sim_ = std::make_unique<orvsim::Simulator>(orvsim::configForType(SimType));
        dev_ = std::make_unique<PXXDevice>();
        ASSERT_TRUE(connectDevice(*dev_, *sim_));
        if (DevType >= 0) {
            ASSERT_EQ(dev_->type(), DevType);
        }
        proto_ = std::make_shared<P>();
        ASSERT_TRUE(dev_->registerProtocol(proto_));
    }
    void TearDown() override
    {
        dev_.reset();
        sim_.reset();
        DeviceTest::TearDown();
    }
    // The requests the simulator received from the `from`th on.
    std::vector<orvsim::Request> since(size_t from)
    {
        std::vector<orvsim::Request> rq = sim_->requests();
        rq.erase(rq.begin(), rq.begin() + long(std::min(from, rq.size())));
        return rq;
    }

    std::unique_ptr<orvsim::Simulator> sim_;
    std::unique_ptr<PXXDevice> dev_;
    std::shared_ptr<P> proto_;
};

// Counts the events posted to an object, by type, before the object sees them.
class EventCounter : public QObject {
public:
    explicit EventCounter(QObject *target) { target->installEventFilter(this); }
    int count(QEvent::Type t) const
    {
        auto it = counts_.find(t);
        return it == counts_.end() ? 0 : it->second;
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        ++counts_[e->type()];
        return false;
    }

private:
    std::map<QEvent::Type, int> counts_;
};

// Runs the event loop until pred() holds (or ms pass).
inline bool waitFor(const std::function<bool()> &pred, int ms = 5000) { return QTest::qWaitFor(pred, ms); }

} // namespace devicetest

#endif
