// The device object, its event delivery and the protocol base, end to end through
// the link library to the simulator over TCP.
#include "device/p3_protocol.h"
#include "device/protocol.h"
#include "device/pxx_device.h"
#include "device/pxx_wait.h"
#include "link/pxx_comm.h"
#include "tests/device/device_fixture.h"
#include "tests/sim/sim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using devicetest::connectDevice;
using devicetest::EventCounter;
using devicetest::waitFor;

#pragma pack(push, 1)
// Runs PXXDevice and its protocols against simulators over TCP. An event pushed by a simulator
// enters through TestProtocol::onEvent, is posted to the device as a PXXDeviceEvent, offered to
// the protocols' receiveData in registration order, and comes out of the recordArrived signal into
// a Received. EventCounter sees what has reached the device and Received what has been handed on;
// the difference between the two shows that delivery is held back while a receiver, a wait or a
// command is still running. A device has to be identified before a protocol can be registered, and
// a receiver has to be attached before the events are pushed.
struct TestRecord {
    uint32_t seq;
    uint32_t tag;
};
#pragma pack(pop)
// The payload is a plain byte copy of the struct, so this size is also the shortest payload that
// yields a record.
static_assert(sizeof(TestRecord) == 8, "test record is 8 bytes");
// Lets the shared pointer travel in the QVariant that receiveData takes. The macro must stand
// outside any namespace, hence its place before the anonymous one opens.
Q_DECLARE_METATYPE(std::shared_ptr<TestRecord>)

namespace {

// Hooked in TestProtocol::bind and pushed by the tests; the two have to agree or no record
// arrives.
const int kEventCode = 9500;
const int kTestType = 200;

// A generation with one event, built the way the real ones are.
class TestProtocol : public Protocol {
    Q_OBJECT
public:
    TestProtocol() { registerRecordType<TestRecord>("std::shared_ptr<TestRecord>"); }
    int type() const override { return kTestType; }
    // The base class is bound first, since hookEvent is passed no connection id and depends on the
    // binding. The remaining lines only record what happened, so that a test can tell one bind
    // from two and reach the thread.
    void bind(int connId, QThread *thread) override
    {
        Protocol::bind(connId, thread);
        ++binds;
        bound_thread = thread;
        hooked = hookEvent(kEventCode, onEvent);
    }

    int binds = 0;
    bool hooked = false;
    QThread *bound_thread = nullptr;

public slots:
    // Counts the offer before looking at the type, so records of other kinds count too. Returning
    // true does not end the round: two TestProtocols on one device both get the same event.
    bool receiveData(QVariant &data) override
    {
        ++offered;
        if (auto r = recordOf<TestRecord>(data)) {
            emit recordArrived(r);
            return true;
        }
        return false;
    }

signals:
    void recordArrived(std::shared_ptr<TestRecord> record);

public:
    int offered = 0;

private:
    // A plain function without an object of its own: the target of the post comes in through user.
    // The record is built here from the frame and posted, so the signal is emitted later, from
    // receiveData, and not from this callback.
    static int onEvent(int conn, PXX_context *, const PXX_frame *f, void *user)
    {
        postRecord(user, kTestType, recordFromFrame<TestRecord>(conn, f, "TEST"));
        return 0;
    }
};

orvsim::Bytes eventPayload(uint32_t seq, uint32_t tag = 0)
{
    TestRecord r{seq, tag};
    orvsim::Bytes b(sizeof r);
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}

// What a protocol's typed signal delivered, and where.
struct Received {
    std::vector<uint32_t> seqs;
    // Holds the number given to attach, which tells the emitting protocol, and not the tag field
    // of the record.
    std::vector<uint32_t> tags;
    bool off_gui_thread = false;
    // Goes up when a record arrives while depth is above 0, which means the device delivered
    // inside a receiver that had not returned.
    int nested_deliveries = 0;
    int depth = 0;  // > 0 while a receiver runs a nested loop

    // The connection has no context object, so the lambda runs directly on the emitting thread;
    // with one, Qt could queue the call and the thread check would prove nothing. The lambda keeps
    // a pointer to this Received, which must therefore outlive the emissions. One Received may be
    // attached to several protocols to see how their deliveries interleave.
    void attach(TestProtocol &p, uint32_t tag_of_protocol = 0)
    {
        QObject::connect(&p, &TestProtocol::recordArrived, [this, tag_of_protocol](std::shared_ptr<TestRecord> r) {
            if (QThread::currentThread() != qApp->thread()) off_gui_thread = true;
            if (depth > 0) ++nested_deliveries;
            seqs.push_back(r->seq);
            tags.push_back(tag_of_protocol);
        });
    }
};

// Half open: range(1, 4) gives 1, 2, 3, and from equal to or above to gives an empty vector.
std::vector<uint32_t> range(uint32_t from, uint32_t to)
{
    std::vector<uint32_t> v;
    for (uint32_t i = from; i < to; ++i) v.push_back(i);
    return v;
}

class DeviceCoreTest : public devicetest::DeviceTest {};

// One TestProtocol on a device connected to a type-12 simulator: `got` collects its
// records, `posted` counts the events that reach the device once it is connected.
struct Wired {
    // Members are destroyed in reverse order: the counter goes before the device it watches, and
    // the device before the simulator it is connected to.
    orvsim::Simulator sim{orvsim::configForType(12)};
    PXXDevice dev;
    std::shared_ptr<TestProtocol> p;
    Received got;
    std::unique_ptr<EventCounter> posted;

    // The order matters: registerProtocol refuses a device that is not identified, and the counter
    // comes last so that queued calls from connecting are not counted. After a false return posted
    // may still be null, so callers assert on the result.
    bool connect()
    {
        if (!connectDevice(dev, sim)) return false;
        p = std::make_shared<TestProtocol>();
        if (!dev.registerProtocol(p)) return false;
        got.attach(*p);
        posted = std::make_unique<EventCounter>(&dev);
        return true;
    }
};

TEST_F(DeviceCoreTest, ConnectsIdentifiesAndReportsConnectedOnTheGuiThread)
{
    orvsim::Simulator sim(orvsim::configForType(12));
    ASSERT_GT(sim.listenTcp(), 0);
    PXXDevice dev;
    EXPECT_EQ(dev.name(), "Unknown");
    EXPECT_EQ(dev.connId(), -1);
    EXPECT_FALSE(dev.registerProtocol(std::make_shared<P3Protocol>()));  // before identification

    bool on_gui = false;
    int type_at_signal = -1;
    QObject::connect(&dev, &PXXDevice::connected, [&] {
        on_gui = QThread::currentThread() == qApp->thread();
        // Read inside the receiver to show that the type is already set when connected is emitted,
        // so a receiver can register protocols at once.
        type_at_signal = dev.type();
    });
    QSignalSpy spy(&dev, &PXXDevice::connected);
    ASSERT_TRUE(dev.connect(QString::fromStdString(sim.tcpConnString())));
    EXPECT_GT(dev.connId(), 0);
    // connect hands out the id at once, but the type stays 0 until the identification has been
    // reported through the event loop, which the spy's wait runs.
    EXPECT_EQ(dev.type(), 0);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(on_gui);
    EXPECT_EQ(type_at_signal, 12);
    EXPECT_EQ(dev.type(), 12);
    EXPECT_EQ(dev.connString(), QString::fromStdString(sim.tcpConnString()));
    EXPECT_EQ(dev.name(), "127.0.0.1");
    EXPECT_TRUE(dev.deviceThread()->isRunning());

    auto p3 = std::make_shared<P3Protocol>();
    ASSERT_TRUE(dev.registerProtocol(p3));
    EXPECT_TRUE(p3->isBound());
    EXPECT_EQ(p3->connId(), dev.connId());
    EXPECT_EQ(p3->getSerial(), "C0000012");
}

TEST_F(DeviceCoreTest, RefusedConnectionStringsChangeNothing)
{
    PXXDevice dev;
    // An empty string, an unknown transport and a network address without a host are each turned
    // down by connect itself, without a signal to wait for.
    for (const char *s : {"", "NOPE/1/2", "NETW//4444/1000"}) {
        EXPECT_FALSE(dev.connect(QString::fromLatin1(s))) << s;
        // Null and not just empty: a device that was connected and lost its line has an empty
        // string that is not null.
        EXPECT_TRUE(dev.connString().isNull()) << s;
        EXPECT_EQ(dev.name(), "Unknown");
        EXPECT_EQ(dev.connId(), -1);
    }
    dev.disconnect();  // never connected: nothing to do
    EXPECT_EQ(dev.connId(), -1);
}

TEST_F(DeviceCoreTest, ASecondConnectWhileConnectedIsRefused)
{
    orvsim::Simulator sim(orvsim::configForType(3));
    PXXDevice dev;
    ASSERT_TRUE(connectDevice(dev, sim));
    int id = dev.connId();
    EXPECT_FALSE(dev.connect(QString::fromStdString(sim.tcpConnString())));
    EXPECT_EQ(dev.connId(), id);
    // The refusal comes without a second connection to the simulator, and the first one stays as
    // it was.
    EXPECT_EQ(sim.clientCount(), 1);
}

TEST_F(DeviceCoreTest, TransportFailureReportsConnectionErrorOnly)
{
    int port;
    {
        // Listening and then destroying the simulator yields a port number on which nothing
        // answers any more.
        orvsim::Simulator gone;
        port = gone.listenTcp();
        ASSERT_GT(port, 0);
    }
    PXXDevice dev;
    QSignalSpy err(&dev, &PXXDevice::connectionError);
    QSignalSpy conn(&dev, &PXXDevice::connected);
    QSignalSpy disc(&dev, &PXXDevice::disconnected);
    // The string is well formed, so connect returns true; that nobody listens only shows later,
    // through connectionError.
    ASSERT_TRUE(dev.connect(QString("NETW/127.0.0.1/%1/500").arg(port)));
    ASSERT_TRUE(err.wait(5000));
    // Gives a connected or disconnected signal that is still queued the chance to show up before
    // the counts are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(conn.count(), 0);
    EXPECT_EQ(disc.count(), 0);
    EXPECT_EQ(dev.type(), 0);
    EXPECT_FALSE(dev.registerProtocol(std::make_shared<P3Protocol>()));
}

TEST_F(DeviceCoreTest, EventsReachTheTypedSignalOnTheGuiThreadInOrder)
{
    orvsim::Simulator sim(orvsim::configForType(12));
    PXXDevice dev;
    ASSERT_TRUE(connectDevice(dev, sim));
    auto a = std::make_shared<TestProtocol>();
    auto plain = std::make_shared<P3Protocol>();  // no events of its own
    auto b = std::make_shared<TestProtocol>();
    ASSERT_TRUE(dev.registerProtocol(a));
    ASSERT_TRUE(dev.registerProtocol(plain));
    ASSERT_TRUE(dev.registerProtocol(b));
    EXPECT_TRUE(a->hooked);
    EXPECT_EQ(a->bound_thread, dev.deviceThread());
    Received got;
    // Both protocols feed the same Received, so its vectors show the order across protocols and
    // not just within one.
    got.attach(*a, 1);
    got.attach(*b, 2);

    const uint32_t n = 50;
    for (uint32_t i = 0; i < n; ++i) sim.pushEvent(kEventCode, eventPayload(i));
    ASSERT_TRUE(waitFor([&] { return got.seqs.size() >= 2 * n; }));
    EXPECT_FALSE(got.off_gui_thread);
    // Each event goes to every protocol in registration order before the next one.
    std::vector<uint32_t> want_seqs, want_tags;
    // With n = 50 the sequence numbers wanted are 0, 0, 1, 1 up to 49, 49 and the tags 1, 2, 1, 2:
    // a hundred entries. All events for a followed by all for b would fail here.
    for (uint32_t i = 0; i < n; ++i) {
        want_seqs.insert(want_seqs.end(), {i, i});
        want_tags.insert(want_tags.end(), {1, 2});
    }
    EXPECT_EQ(got.seqs, want_seqs);
    EXPECT_EQ(got.tags, want_tags);

    // A payload shorter than the record is dropped, the next one still arrives.
    sim.pushEvent(kEventCode, orvsim::Bytes{1, 2});
    sim.pushEvent(kEventCode, eventPayload(777));
    // Only the event 777 adds entries, one from each TestProtocol, which makes 102.
    ASSERT_TRUE(waitFor([&] { return got.seqs.size() >= 2 * n + 2; }));
    EXPECT_EQ(got.seqs.back(), 777u);
    // 50 events and the 777 make 51 offers: the two-byte payload was dropped before receiveData.
    EXPECT_EQ(a->offered, int(n) + 1);
}

TEST_F(DeviceCoreTest, EventsDuringANestedLoopWaitForTheReceiverToReturn)
{
    Wired w;
    ASSERT_TRUE(w.connect());

    // The first event opens a nested loop (as a modal dialog would) and stays in it
    // until the next four events have reached the device.
    bool nested_done = false;
    // Connected after the Received, so the record 0 has been noted, at depth 0, before this lambda
    // starts its nested loop.
    QObject::connect(w.p.get(), &TestProtocol::recordArrived, [&](std::shared_ptr<TestRecord> r) {
        if (r->seq != 0) return;
        for (uint32_t i = 1; i <= 4; ++i) w.sim.pushEvent(kEventCode, eventPayload(i));
        ++w.got.depth;
        // Five are the event being delivered and the four just pushed. The counter sees them on
        // arrival, although their delivery is put off.
        nested_done = waitFor([&] { return w.posted->count(PXXDeviceEvent::EventType) >= 5; });
        --w.got.depth;
    });
    w.sim.pushEvent(kEventCode, eventPayload(0));
    ASSERT_TRUE(waitFor([&] { return w.got.seqs.size() >= 5; }));
    EXPECT_TRUE(nested_done);
    // Had the device delivered from within the nested loop, depth would have been 1 and this count
    // above 0.
    EXPECT_EQ(w.got.nested_deliveries, 0);
    EXPECT_EQ(w.got.seqs, range(0, 5));
}

TEST_F(DeviceCoreTest, EventsHeldDuringAWaitAreDeliveredWhenItEnds)
{
    Wired w;
    ASSERT_TRUE(w.connect());

    w.sim.pushEvent(kEventCode, eventPayload(5));
    w.sim.pushEvent(kEventCode, eventPayload(6));
    // However long the events take on a busy machine, only a stall ends the wait.
    int posted = 0;
    QDeadlineTimer stall(10000);
    while (w.posted->count(PXXDeviceEvent::EventType) < 2 && !stall.hasExpired()) {
        EXPECT_FALSE(PXXWait::idleLoopActive());
        // The only event processing in this loop, so the events can reach the device only inside a
        // wait. The check that follows shows that none was handed on there.
        PXXWait::wait(0, 0, 0);
        EXPECT_TRUE(w.got.seqs.empty());
        if (w.posted->count(PXXDeviceEvent::EventType) != posted) {
            posted = w.posted->count(PXXDeviceEvent::EventType);
            // Progress restarts the deadline: ten seconds without a new event end the loop, not
            // ten seconds in all.
            stall.setRemainingTime(10000);
        }
    }
    // Tells the two ways out of the loop apart: after a stall the count is below 2 and the test
    // stops here.
    ASSERT_EQ(w.posted->count(PXXDeviceEvent::EventType), 2);
    EXPECT_TRUE(w.got.seqs.empty());
    // No further event is needed to hand them on.
    ASSERT_TRUE(waitFor([&] { return w.got.seqs.size() == 2; }));
    EXPECT_EQ(w.got.seqs, (std::vector<uint32_t>{5, 6}));
}

TEST_F(DeviceCoreTest, AProtocolRegisteredTwiceIsBoundOnceAndOfferedEachEventOnce)
{
    orvsim::Simulator sim(orvsim::configForType(12));
    PXXDevice dev;
    ASSERT_TRUE(connectDevice(dev, sim));
    auto p = std::make_shared<TestProtocol>();
    QSignalSpy bound(p.get(), &Protocol::bindStateChanged);
    EXPECT_TRUE(dev.registerProtocol(p));
    // The refusal must leave the first binding alone: no second bind, no further bindStateChanged
    // and still one entry in the list.
    EXPECT_FALSE(dev.registerProtocol(p));
    EXPECT_EQ(p->binds, 1);
    ASSERT_EQ(bound.count(), 1);
    EXPECT_EQ(bound.at(0).at(0).toBool(), true);
    EXPECT_EQ(dev.protocols().size(), 1u);
    EXPECT_FALSE(dev.registerProtocol(nullptr));

    Received got;
    got.attach(*p);
    sim.pushEvent(kEventCode, eventPayload(1));
    sim.pushEvent(kEventCode, eventPayload(2));
    ASSERT_TRUE(waitFor([&] { return got.seqs.size() >= 2; }));
    // A second delivery of the same event would come right behind the first; this lets it in
    // before the vectors are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(got.seqs, (std::vector<uint32_t>{1, 2}));
}

TEST_F(DeviceCoreTest, LineDroppedDuringACommandEndsItAndResetsTheDevice)
{
    orvsim::Simulator sim(orvsim::configForType(12));
    PXXDevice dev;
    ASSERT_TRUE(connectDevice(dev, sim));
    auto p3 = std::make_shared<P3Protocol>();
    auto ev = std::make_shared<TestProtocol>();
    ASSERT_TRUE(dev.registerProtocol(p3));
    ASSERT_TRUE(dev.registerProtocol(ev));
    // Kept so that the same thread can be checked once the device has been reset.
    QThread *thread = dev.deviceThread();
    QSignalSpy disc(&dev, &PXXDevice::disconnected);
    bool unbound_on_gui = false;
    // Only the change to unbound matters here; it has to be announced on the GUI thread although
    // the line ended elsewhere.
    QObject::connect(p3.get(), &Protocol::bindStateChanged, [&](bool b) {
        if (!b) unbound_on_gui = QThread::currentThread() == qApp->thread();
    });

    // The erase waits up to 180 s for its answer: woken by the end of the line, it
    // returns long before that, however busy the machine.
    sim.addFault({orvsim::FaultKind::Drop, 1, 8100, 0});
    // An arbitrary start value: a failed erase must leave the caller's variable as it was.
    int pageSize = 77;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(p3->eraseExtFlash(pageSize));
    EXPECT_LT(clock.elapsed(), 90000) << "woken by the time-out, not by the end of the line";
    EXPECT_EQ(pageSize, 77);

    // The signal may have come before this line, and QSignalSpy::wait only returns true for a new
    // one, so the count is looked at first.
    ASSERT_TRUE(disc.count() > 0 || disc.wait(5000));
    EXPECT_EQ(disc.count(), 1);
    EXPECT_EQ(dev.type(), 0);
    EXPECT_EQ(dev.connId(), -1);
    EXPECT_TRUE(dev.connString().isEmpty());
    // Distinguishes a reset device from one that was never connected, whose string is null.
    EXPECT_FALSE(dev.connString().isNull());
    EXPECT_TRUE(dev.name().isEmpty());
    EXPECT_TRUE(dev.protocols().empty());
    EXPECT_FALSE(p3->isBound());
    EXPECT_FALSE(ev->isBound());
    EXPECT_TRUE(unbound_on_gui);
    EXPECT_FALSE(thread->isRunning());
    // The type is back to 0, so registration is refused as it was before identification.
    EXPECT_FALSE(dev.registerProtocol(p3));
    EXPECT_TRUE(p3->getSerial().isEmpty());
    EXPECT_FALSE(p3->disconnectDevice());
}

TEST_F(DeviceCoreTest, DisconnectionWaitsForTheRunningDeliveryAndItsEvents)
{
    Wired w;
    ASSERT_TRUE(w.connect());
    QSignalSpy disc(&w.dev, &PXXDevice::disconnected);

    bool bound_inside = false;
    // Starts at -1 so that the 0 expected below also proves that the receiver ran to its end.
    int disconnected_inside = -1;
    QObject::connect(w.p.get(), &TestProtocol::recordArrived, [&](std::shared_ptr<TestRecord> r) {
        if (r->seq != 0) return;
        for (uint32_t i = 1; i <= 3; ++i) w.sim.pushEvent(kEventCode, eventPayload(i));
        // The events reach the device before the line goes.
        waitFor([&] { return w.posted->count(PXXDeviceEvent::EventType) >= 4; });
        w.sim.dropLine();
        // The end of the line reaches the device as a queued call. Waiting for it makes sure the
        // device has been told while this receiver is still running; without it the two checks
        // below could pass too early.
        waitFor([&] { return w.posted->count(QEvent::MetaCall) >= 1; });
        bound_inside = w.p->isBound();
        disconnected_inside = disc.count();
    });
    w.sim.pushEvent(kEventCode, eventPayload(0));
    ASSERT_TRUE(disc.count() > 0 || disc.wait(5000));
    EXPECT_TRUE(bound_inside);
    EXPECT_EQ(disconnected_inside, 0);
    // The three events that arrived before the line went are delivered before the protocol is
    // unbound, so nothing received is lost.
    EXPECT_EQ(w.got.seqs, range(0, 4));
    EXPECT_FALSE(w.p->isBound());
}

TEST_F(DeviceCoreTest, DisconnectAndDestructionCloseTheConnection)
{
    orvsim::Simulator sim(orvsim::configForType(12));
    // Declared outside the block so that it outlives the device and can be asked afterwards
    // whether it was released.
    auto p3 = std::make_shared<P3Protocol>();
    {
        PXXDevice dev;
        ASSERT_TRUE(connectDevice(dev, sim));
        ASSERT_TRUE(dev.registerProtocol(p3));
        // The simulator must have seen the client first, or the wait for 0 clients below could
        // succeed before the connection was ever counted.
        ASSERT_TRUE(sim.waitForClients(1, 3000));
    }
    // The destructor closed the line and released the protocol.
    EXPECT_TRUE(sim.waitForClients(0, 3000));
    EXPECT_FALSE(p3->isBound());

    PXXDevice dev;
    ASSERT_TRUE(connectDevice(dev, sim));
    auto p = std::make_shared<P3Protocol>();
    ASSERT_TRUE(dev.registerProtocol(p));
    QSignalSpy disc(&dev, &PXXDevice::disconnected);
    EXPECT_TRUE(p->disconnectDevice());
    ASSERT_TRUE(disc.count() > 0 || disc.wait(5000));
    EXPECT_EQ(dev.connId(), -1);
    EXPECT_FALSE(p->isBound());
    dev.disconnect();  // nothing left to close
}

TEST_F(DeviceCoreTest, AnInstrumentThatNeverIdentifiesEndsWithoutConnected)
{
    orvsim::Simulator sim(orvsim::configForType(12));
    sim.addFault({orvsim::FaultKind::Silence, -1, -1, 0});
    ASSERT_GT(sim.listenTcp(), 0);
    PXXDevice dev;
    QSignalSpy conn(&dev, &PXXDevice::connected);
    QSignalSpy disc(&dev, &PXXDevice::disconnected);
    ASSERT_TRUE(dev.connect(QString::fromStdString(sim.tcpConnString())));
    // The TCP connection itself succeeds, so the failed identification ends in disconnected; a
    // transport failure reports connectionError instead.
    ASSERT_TRUE(disc.wait(5000));
    EXPECT_EQ(conn.count(), 0);
    EXPECT_EQ(dev.type(), 0);
    EXPECT_EQ(dev.connId(), -1);
}

TEST_F(DeviceCoreTest, WorkersRunOnTheIdleThreadAndEndWithTheDevice)
{
    orvsim::Simulator sim(orvsim::configForType(9));
    // Becomes null when the object is deleted, which shows the worker's end without touching freed
    // memory.
    QPointer<QObject> worker;
    bool ran_on_device_thread = false;
    {
        PXXDevice dev;
        ASSERT_TRUE(connectDevice(dev, sim));
        auto p = std::make_shared<TestProtocol>();
        ASSERT_TRUE(dev.registerProtocol(p));
        ASSERT_NE(p->bound_thread, nullptr);
        // What a protocol with a background worker does in bind.
        QThread *thread = p->bound_thread;
        auto *w = new QObject();
        // Qt refuses to move an object that has a parent, so the move comes before setParent. As a
        // child of the thread object, the worker is deleted together with it.
        w->moveToThread(thread);
        w->setParent(thread);
        worker = w;
        QMetaObject::invokeMethod(w, [&, thread] { ran_on_device_thread = QThread::currentThread() == thread; },
                                  Qt::QueuedConnection);
        EXPECT_TRUE(waitFor([&] { return ran_on_device_thread; }, 3000));
    }
    EXPECT_TRUE(worker.isNull());
}

TEST_F(DeviceCoreTest, UnboundProtocolSendsNothing)
{
    orvsim::Simulator sim(orvsim::configForType(12));
    PXXDevice dev;
    ASSERT_TRUE(connectDevice(dev, sim));
    int before = sim.requestCount();
    // Never registered, so it has no connection although an identified device exists beside it.
    P3Protocol p3;
    EXPECT_FALSE(p3.isBound());
    EXPECT_FALSE(p3.disconnectDevice());
    EXPECT_TRUE(p3.getSerial().isEmpty());
    EXPECT_TRUE(p3.getFWVersion().isEmpty());
    QDateTime t;
    EXPECT_FALSE(p3.getTime(t));
    EXPECT_FALSE(p3.setSerial("X"));
    EXPECT_FALSE(p3.restart());
    // The calls fail before a request goes out; a command that was sent and refused would have
    // raised the count.
    EXPECT_EQ(sim.requestCount(), before);
    EXPECT_EQ(dev.type(), 12);  // and the connection is untouched
}

// A command on the GUI thread whose answer the instrument holds 5 s (busy with it,
// while its events go out): the window's loop runs meanwhile (a timer of 20 ms
// keeps beating), the events reach the device but wait, and they are delivered in
// their order once the command has returned.
TEST_F(DeviceCoreTest, ACommandThatWaitsLongKeepsTheLoopRunningAndHoldsTheEvents)
{
    Wired w;
    ASSERT_TRUE(w.connect());
    const int kVersions = 8001;
    w.sim.addFault({orvsim::FaultKind::Busy, 1, kVersions, 0, 0, 5000});
    bool returned = false;
    int beats = 0, deliveredInTheWait = 0;
    QObject::connect(w.p.get(), &TestProtocol::recordArrived, [&] {
        if (!returned) ++deliveredInTheWait;
    });
    QTimer beat;
    beat.setInterval(20);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        // The events go out once the instrument is busy with the command.
        if (++beats == 10)
            for (uint32_t i = 1; i <= 3; ++i) w.sim.pushEvent(kEventCode, eventPayload(i));
    });
    beat.start();
    std::vector<uint8_t> reply(415, 0);
    int len = 0;
    // Sent straight through the link library, on the GUI thread. The time-out of 10000 ms lies
    // well above the 5000 ms the answer is held, so the command ends by its answer.
    const int r = PXX_send_cmd(w.dev.connId(), kVersions, 0, nullptr, 0, reply.data(), int(reply.size()), &len, nullptr,
                               nullptr, 10000, PXX_WAIT);
    returned = true;
    // Both counts are taken before waitFor runs the loop again, where further beats would add to
    // what happened during the command.
    const int beatsInTheWait = beats;
    const int postedInTheWait = w.posted->count(PXXDeviceEvent::EventType);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(len, 415);
    // The tenth beat, about 200 ms into the wait, is also the one that pushes the events; without
    // it the next check could not hold.
    EXPECT_GE(beatsInTheWait, 10) << "the loop ran while the command waited";
    EXPECT_EQ(postedInTheWait, 3) << "the events reached the device during the wait";
    EXPECT_EQ(deliveredInTheWait, 0);
    EXPECT_TRUE(w.got.seqs.empty());
    ASSERT_TRUE(waitFor([&] { return w.got.seqs.size() == 3; }));
    EXPECT_EQ(w.got.seqs, range(1, 4));
}

// A device that identifies, and another whose line ends, while a command of a
// third waits on the GUI thread: their reports (a new tab's first commands, the
// unbinding of protocols) come once that command has returned.
TEST_F(DeviceCoreTest, ConnectedAndDisconnectedOfOtherDevicesWaitForTheCommand)
{
    Wired w;
    ASSERT_TRUE(w.connect());
    orvsim::Simulator endingSim(orvsim::configForType(12));
    PXXDevice ending;
    ASSERT_TRUE(connectDevice(ending, endingSim));
    orvsim::Simulator newSim(orvsim::configForType(12));
    ASSERT_GT(newSim.listenTcp(), 0);
    // Left unconnected until the timer starts it, so that its identification falls within the
    // command of the other device.
    PXXDevice fresh;
    QSignalSpy connected(&fresh, &PXXDevice::connected);
    QSignalSpy disconnected(&ending, &PXXDevice::disconnected);

    const int kVersions = 8001;
    w.sim.addFault({orvsim::FaultKind::Busy, 1, kVersions, 0, 0, 5000});
    bool returned = false, reportedInTheWait = false;
    QTimer beat;
    beat.setInterval(20);
    int beats = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        // Acts on the fifth beat only, about 100 ms into a wait of 5000 ms, which leaves time for
        // both reports to reach their devices before the command returns.
        if (++beats != 5) return;
        fresh.connect(QString::fromStdString(newSim.tcpConnString()));
        endingSim.dropLine();
    });
    // Keeps a true once set, since both devices write to the same flag and a later report must not
    // hide an early one.
    QObject::connect(&fresh, &PXXDevice::connected, [&] { reportedInTheWait = reportedInTheWait || !returned; });
    QObject::connect(&ending, &PXXDevice::disconnected, [&] { reportedInTheWait = reportedInTheWait || !returned; });
    // The link's reports reach the devices as queued calls.
    EventCounter freshCalls(&fresh), endingCalls(&ending);
    beat.start();
    const int r =
        PXX_send_cmd(w.dev.connId(), kVersions, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 10000, PXX_WAIT);
    returned = true;
    EXPECT_EQ(r, 0);
    EXPECT_GE(beats, 5);
    EXPECT_GE(freshCalls.count(QEvent::MetaCall), 1) << "identified during the wait";
    EXPECT_GE(endingCalls.count(QEvent::MetaCall), 1) << "ended during the wait";
    EXPECT_FALSE(reportedInTheWait);
    // The command has returned but no event loop has run since, so both reports are still
    // outstanding; the waitFor below lets them through.
    EXPECT_EQ(connected.count(), 0);
    EXPECT_EQ(disconnected.count(), 0);
    ASSERT_TRUE(waitFor([&] { return connected.count() == 1 && disconnected.count() == 1; }));
    EXPECT_EQ(fresh.type(), 12);
    EXPECT_EQ(ending.type(), 0);
}

} // namespace

#include "test_device_core.moc"
