// The controller generations end to end: the addressed controller network with its
// polling worker (P20), the addressed climate controller (P21) and the motor
// controller with its status event (P23), each identified by its own rule.
#include "device/p20_protocol.h"
#include "device/p21_protocol.h"
#include "device/p23_protocol.h"
#include "device/pxx_device.h"
#include "link/pdb_comm.h"
#include "tests/device/device_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_controllers.h"
#include "tests/sim/sim_files.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using devicetest::connectDevice;
using devicetest::waitFor;
using orvsim::Bytes;

namespace {

// Copies the simulator's whole request log and cuts off what came before `from`. With 5 requests
// logged and `from` 3, the last two remain. The clamp makes a `from` past the end give an empty
// list instead of an invalid iterator.
std::vector<orvsim::Request> since(const orvsim::Simulator &sim, size_t from)
{
    std::vector<orvsim::Request> rq = sim.requests();
    rq.erase(rq.begin(), rq.begin() + long(std::min(from, rq.size())));
    return rq;
}

// A call that sends one request: its code, the header's parameter word (a node's
// address or a time-out) and its payload.
struct OneRequest {
    const char *what;
    std::function<bool()> call;
    uint16_t code, param;
    Bytes payload;
};

// Notes the log's length before a call and compares what the call added to it. The size check is
// fatal, so `rq[0]` is never read from an empty list; it ends just this helper, which is why
// callers wrap it in ASSERT_NO_FATAL_FAILURE. The cases run in table order on one simulator, so a
// getter placed after its setter reads back what was set.
void expectOneRequestEach(const orvsim::Simulator &sim, const std::vector<OneRequest> &cases)
{
    for (const OneRequest &c : cases) {
        const size_t from = sim.requests().size();
        EXPECT_TRUE(c.call()) << c.what;
        auto rq = since(sim, from);
        ASSERT_EQ(rq.size(), 1u) << c.what;
        EXPECT_EQ(rq[0].code, c.code) << c.what;
        EXPECT_EQ(rq[0].param, c.param) << c.what;
        EXPECT_EQ(rq[0].payload, c.payload) << c.what;
    }
}

// The object's memory as it stands, padding included. Comparing the result with `Bytes(8, 0x41)`
// therefore checks the record's size as well as its content.
template <class T>
Bytes bytesOf(const T &r)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&r);
    return Bytes(p, p + sizeof r);
}

// The reverse of bytesOf, tolerant of size: a short input leaves the record's tail zero, a long
// one is cut at the record's end. Numbers come out in the host's byte order.
template <class T>
T recordOf(const Bytes &b)
{
    T r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, b.data(), std::min(b.size(), sizeof r));
    return r;
}

// A connection identified by one generation's own probe and test, without a device
// object (no device type builds these protocols).
class RawConnection {
public:
    // Listening comes first, so that the connection string names an open port. The callbacks get
    // `this` as their user pointer, so the object must stay at its address while the connection
    // lives. Nothing is waited for here: a connection that fails shows up as waitType() running
    // out of time.
    RawConnection(orvsim::Simulator &sim, PXX_probe_fn probe, PXX_test_probe_fn test)
    {
        sim.listenTcp();
        PXX_connect(sim.tcpConnString().c_str(), &id_, onConnected, onError, onClosed, probe, test, this);
    }
    // `id_` starts at -1, so a connection that never got a positive id is not disconnected.
    // Declare the simulator before this object, so that it is destroyed after it.
    ~RawConnection()
    {
        if (id_ > 0) PXX_disconnect(id_);
    }
    // Runs the event loop until onConnected has stored a type. Any value from 0 up counts as
    // identified, as -1 is the mark for "not yet".
    bool waitType(int ms = 5000) { return waitFor([&] { return type_.load() >= 0; }, ms); }
    int type() const { return type_.load(); }
    int id() const { return id_; }

private:
    // Static because the library takes plain function pointers; the object comes back through
    // `user`.
    static int onConnected(int, PXX_context *, int type, void *user)
    {
        static_cast<RawConnection *>(user)->type_.store(type);
        return 0;
    }
    static int onError(int, PXX_context *, void *) { return 0; }
    static int onClosed(int, PXX_context *, void *) { return 0; }

    int id_ = -1;
    // Atomic, so that the callback may store it on another thread while waitType() polls it.
    std::atomic<int> type_{-1};
};

class ControllersTest : public devicetest::DeviceTest {
protected:
    // The device goes before the simulator it talks to, and both before the base class shuts the
    // link library. A test that never called start() holds null pointers here, on which reset()
    // does nothing.
    void TearDown() override
    {
        dev_.reset();
        sim_.reset();
        devicetest::DeviceTest::TearDown();
    }
    // The controller kind is set before the device connects, because identification already talks
    // to the instrument. Whatever the kind, the device must come out as type 22.
    void start(orvsim::Controller kind)
    {
        sim_ = std::make_unique<orvsim::Simulator>(orvsim::configForType(22));
        sim_->withInstrument([kind](orvsim::Instrument &in) { orvsim::controllerState(in).kind = kind; });
        dev_ = std::make_unique<PXXDevice>();
        ASSERT_TRUE(connectDevice(*dev_, *sim_));
        ASSERT_EQ(dev_->type(), 22);
    }
    void edit(const std::function<void(orvsim::ControllerState &)> &fn)
    {
        sim_->withInstrument([&](orvsim::Instrument &in) { fn(orvsim::controllerState(in)); });
    }

    std::unique_ptr<orvsim::Simulator> sim_;
    std::unique_ptr<PXXDevice> dev_;
};

// The simulators in the loop are configured alike, yet P21's pair of functions reports 24 and the
// other two 22: the type comes from the probe and test handed to the connection. The first
// request's header word tells the probes apart further, 1 for P20 and P21 against 100 for P23.
TEST_F(ControllersTest, EachGenerationIdentifiesByItsOwnRule)
{
    struct Case {
        const char *what;
        PXX_probe_fn probe;
        PXX_test_probe_fn test;
        int type;
        uint16_t probe_param;  // what the serial request's header carries
    };
    // The probe lambdas drop the second argument that PXX_probe_fn passes and the generation's own
    // probe does not take. They capture nothing, which lets them convert to function pointers.
    const Case cases[] = {
        {"P20", [](int c, int) { return P20_probe(c); }, [](int c, const PXX_frame *f, int *t, int a) {
             return P20_test_probe(c, f, t, a);
         }, 22, 1},
        {"P21", [](int c, int) { return P21_probe(c); }, [](int c, const PXX_frame *f, int *t, int a) {
             return P21_test_probe(c, f, t, a);
         }, 24, 1},
        {"P23", [](int c, int) { return P23_probe(c); }, [](int c, const PXX_frame *f, int *t, int a) {
             return P23_test_probe(c, f, t, a);
         }, 22, 100},
    };
    for (const Case &c : cases) {
        orvsim::Simulator sim(orvsim::configForType(22));
        RawConnection conn(sim, c.probe, c.test);
        ASSERT_TRUE(conn.waitType()) << c.what;
        EXPECT_EQ(conn.type(), c.type) << c.what;
        // Fatal, so that a request is known to exist before index 0 is read below.
        ASSERT_GE(sim.requestCount(8007), 1) << c.what;
        EXPECT_EQ(sim.requests()[0].param, c.probe_param) << c.what;
    }
    // Through the device object's chain the controllers are type 22.
    start(orvsim::Controller::P23);
}

TEST_F(ControllersTest, NetworkWorkerReadsTheSelectedSubNetworks)
{
    start(orvsim::Controller::P20);
    auto p20 = std::make_shared<P20Protocol>();
    EXPECT_FALSE(p20->readStatusHHE(0x100));  // no worker before binding
    ASSERT_TRUE(dev_->registerProtocol(p20));
    // Signals in order of arrival, each tagged with a letter for its kind, so that entry n can be
    // matched with request n of the simulator's log.
    std::vector<std::pair<char, Bytes>> got;
    QObject::connect(p20.get(), &P20Protocol::statusHmiData, [&](P20_hmi_status s) { got.push_back({'h', bytesOf(s)}); });
    QObject::connect(p20.get(), &P20Protocol::statusHeaterData,
                     [&](P20_heater_status s) { got.push_back({'t', bytesOf(s)}); });
    QObject::connect(p20.get(), &P20Protocol::statusEvapData, [&](P20_evap_status s) { got.push_back({'e', bytesOf(s)}); });
    QObject::connect(p20.get(), &P20Protocol::statusCondData, [&](P20_cond_status s) { got.push_back({'c', bytesOf(s)}); });

    struct Case {
        int subnet;
        std::vector<uint16_t> addresses;
    };
    // Bit 0x100 selects node 0x104 and bit 0x200 node 0x204; 0x304 follows once when either is
    // set. Thus 0x300 gives three nodes, not four, and 0 gives none.
    const Case cases[] = {{0x100, {0x104, 0x304}}, {0x200, {0x204, 0x304}}, {0x300, {0x104, 0x204, 0x304}}, {0, {}}};
    for (const Case &c : cases) {
        got.clear();
        const size_t from = sim_->requests().size();
        ASSERT_TRUE(p20->readStatusHHE(c.subnet));
        // Serves as an end mark: once its 'c' has arrived, the sub-networks' answers are in. For
        // subnet 0 it is the one request expected, which shows that nothing was read for the empty
        // selection.
        ASSERT_TRUE(p20->readStatusCond());  // answered after the sub-networks
        ASSERT_TRUE(waitFor([&] { return !got.empty() && got.back().first == 'c'; })) << c.subnet;
        std::vector<orvsim::Request> rq = since(*sim_, from);
        // Three reads for each node plus the closing cond read: 0x300 makes 3 * 3 + 1 = 10
        // requests, and as many signals.
        ASSERT_EQ(rq.size(), c.addresses.size() * 3 + 1) << c.subnet;
        ASSERT_EQ(got.size(), rq.size()) << c.subnet;
        for (size_t i = 0; i < c.addresses.size(); ++i) {
            const uint16_t codes[] = {8301, 8302, 8304};
            const char kinds[] = {'h', 't', 'e'};
            const size_t sizes[] = {54, 152, 140};
            for (int k = 0; k < 3; ++k) {
                // Requests are grouped by node, then by kind: the second node's evap read (i = 1,
                // k = 2) is entry 5. The expected bytes are built from address and code, so an
                // answer is tied to the node it was asked from.
                const orvsim::Request &r = rq[i * 3 + size_t(k)];
                EXPECT_EQ(r.code, codes[k]);
                EXPECT_EQ(r.param, c.addresses[i]);
                EXPECT_EQ(got[i * 3 + size_t(k)].first, kinds[k]);
                EXPECT_EQ(got[i * 3 + size_t(k)].second, orvsim::controllerPattern(c.addresses[i], codes[k], sizes[k]));
            }
        }
        EXPECT_EQ(rq.back().code, 8303);
        EXPECT_EQ(rq.back().param, 5);  // the cond unit's own address
    }

    // A node that does not answer is skipped; the next read follows.
    edit([](orvsim::ControllerState &s) { s.absent.insert(0x104); });
    got.clear();
    ASSERT_TRUE(p20->readStatusHHE(0x100));
    ASSERT_TRUE(p20->readStatusCond());
    ASSERT_TRUE(waitFor([&] { return !got.empty() && got.back().first == 'c'; }));
    // Three signals from 0x304 and one from the cond unit; the absent 0x104 adds none.
    EXPECT_EQ(got.size(), 4u);

    // The worker ends with the connection.
    QSignalSpy gone(dev_.get(), &PXXDevice::disconnected);
    dev_->disconnect();
    ASSERT_TRUE(gone.wait(5000));
    EXPECT_FALSE(p20->readStatusHmi(0x104));
}

TEST_F(ControllersTest, NetworkRequestBytes)
{
    start(orvsim::Controller::P20);
    P20Protocol p20;
    p20.bind(dev_->connId(), nullptr);
    P20_hmi_params hp;
    std::memset(&hp, 0x41, sizeof hp);
    P20_cond_params cp;
    std::memset(&cp, 0x42, sizeof cp);
    P20_cond_status cs;
    P20_cond_mode_manual cm;
    std::memset(&cm, 0x43, sizeof cm);
    P20_error_log log;
    int value = 0;
    unsigned char flash[64];
    // Numbers travel with the low byte first: 0x0102 is sent as 2, 1. In flashFW the flag takes
    // four bytes, 1, 0, 0, 0, ahead of the 32-bit value. The lambdas hold references to the
    // records above, so setParamsHmi must stay ahead of getParamsHmi, which reads into the same
    // `hp`.
    const std::vector<OneRequest> cases = {
        {"setParamsHmi", [&] { return p20.setParamsHmi(0x110, hp); }, 8202, 0x110, Bytes(8, 0x41)},
        {"getParamsHmi", [&] { return p20.getParamsHmi(0x110, hp); }, 8201, 0x110, {}},
        {"setParamsCond", [&] { return p20.setParamsCond(cp); }, 8202, 5, Bytes(120, 0x42)},
        {"getStatusCond", [&] { return p20.getStatusCond(cs); }, 8303, 5, {}},
        {"setCondModeManual", [&] { return p20.setCondModeManual(cm); }, 8413, 5, Bytes(20, 0x43)},
        {"getErrorLog", [&] { return p20.getErrorLog(0x204, log); }, 8415, 0x204, {}},
        {"resetErrorLog", [&] { return p20.resetErrorLog(0x204); }, 8416, 0x204, {}},
        {"eraseExtFlash", [&] { return p20.eraseExtFlash(0x21, value); }, 8100, 0x21, {}},
        {"readExtFlash", [&] { return p20.readExtFlash(0x21, 0x0102, flash); }, 8101, 0x21, {2, 1}},
        {"flashFW", [&] { return p20.flashFW(0x21, true, 0xAABBCCDD); }, 8103, 0x21, {1, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA}},
        {"restart", [&] { return p20.restart(0x21); }, 8021, 0x21, {}},
    };
    // The checks below use what these calls filled in, so the test must stop here if the helper
    // stopped early.
    ASSERT_NO_FATAL_FAILURE(expectOneRequestEach(*sim_, cases));
    // What was set is what is read back, and the flash value is its four bytes.
    EXPECT_EQ(bytesOf(hp), Bytes(8, 0x41));
    EXPECT_EQ(value, int(recordOf<uint32_t>(orvsim::controllerPattern(0x21, 8100, 4))));
    // The length 8 is given because the pattern's bytes need not end in a zero.
    EXPECT_EQ(p20.getFwVersion(9), QString::fromLatin1(reinterpret_cast<const char *>(
                                                        orvsim::controllerPattern(9, 8001, 8).data()), 8));
    // A parameter record of the wrong size for its node is no record.
    edit([](orvsim::ControllerState &s) { s.records[{0x111, 8201}] = Bytes(5, 1); });
    // Starts as a copy holding 0x41 throughout, so that any byte written by the failing getter
    // would show. The stored record has 5 bytes where 8 are expected.
    P20_hmi_params untouched = hp;
    EXPECT_FALSE(p20.getParamsHmi(0x111, untouched));
    EXPECT_EQ(bytesOf(untouched), Bytes(8, 0x41));
}

TEST_F(ControllersTest, ClimateController)
{
    orvsim::Simulator sim(orvsim::configForType(22));
    sim.withInstrument([](orvsim::Instrument &in) { orvsim::controllerState(in).kind = orvsim::Controller::P21; });
    RawConnection conn(sim, [](int c, int) { return P21_probe(c); },
                       [](int c, const PXX_frame *f, int *t, int a) { return P21_test_probe(c, f, t, a); });
    ASSERT_TRUE(conn.waitType());
    ASSERT_EQ(conn.type(), 24);
    P21Protocol p21;
    p21.bind(conn.id(), nullptr);
    EXPECT_EQ(p21.type(), 24);

    EXPECT_EQ(p21.getSerial(3), "K0000022");
    // A single refusal, spent on the next getSerial(), which reports failure as an empty string.
    sim.addFault({orvsim::FaultKind::Refuse, 1, 8007, 0});
    EXPECT_EQ(p21.getSerial(3), "");
    EXPECT_EQ(p21.getFwVersion(3).size(), 8);

    P21_ctrl_status_t st;
    ASSERT_TRUE(p21.getStatusCtrl(0x30, st));
    EXPECT_EQ(bytesOf(st), orvsim::controllerPattern(0x30, 8301, 648));
    // A status that times out leaves the record all zero.
    sim.withInstrument([](orvsim::Instrument &in) { orvsim::controllerState(in).absent.insert(0x31); });
    P21_hmi_fvz_status_t fvz;
    // A non-zero fill, so that a record cleared by the call can be told from one it never wrote.
    // The same trick with 0x66 below shows the opposite behaviour.
    std::memset(&fvz, 0x55, sizeof fvz);
    EXPECT_FALSE(p21.getStatusHMI_FVZ2(0x31, fvz));
    EXPECT_EQ(bytesOf(fvz), Bytes(192, 0));
    // Parameter getters do not clear.
    P21_ctrl_params_fvz_t pf;
    std::memset(&pf, 0x66, sizeof pf);
    EXPECT_FALSE(p21.getParamsFVZ(0x31, pf));
    EXPECT_EQ(bytesOf(pf), Bytes(38, 0x66));

    struct Case {
        const char *what;
        std::function<bool()> call;
        uint16_t code, address;
        size_t payload;
    };
    P21_ctrl_params_cond_t pc;
    std::memset(&pc, 0x12, sizeof pc);
    P21_hmi_ac_status_t ac;
    P21_ctrl_mode_override_t ov;
    std::memset(&ov, 0x13, sizeof ov);
    // The reads that went unanswered left the line out of step: asking it puts it back
    // (the serial number of the node at bus address 1), and each call below is then one
    // request.
    const size_t before = sim.requests().size();
    ASSERT_EQ(PXX_ask_line(p21.connId()), 0);
    const auto asked = since(sim, before);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].code, 8007);
    EXPECT_EQ(asked[0].param, 1);
    const std::vector<Case> cases = {
        {"setParamsCond", [&] { return p21.setParamsCond(0x40, pc); }, 8216, 0x40, 144},
        {"getParamsCond", [&] { return p21.getParamsCond(0x40, pc); }, 8206, 0x40, 0},
        {"getStatusHMI_AC2", [&] { return p21.getStatusHMI_AC2(0x41, ac); }, 8309, 0x41, 0},
        {"getStatusHMI_FVZ", [&] { P21_hmi_fvz_status_t f; return p21.getStatusHMI_FVZ(0x41, f); }, 8308, 0x41, 0},
        {"setOverride", [&] { return p21.setOverride(0x42, ov); }, 8413, 0x42, 88},
        {"restart", [&] { return p21.restart(0x43); }, 8021, 0x43, 0},
    };
    for (const Case &c : cases) {
        const size_t from = sim.requests().size();
        EXPECT_TRUE(c.call()) << c.what;
        // `from` is the length of the whole log, so this waits for one more request of any code.
        // It is needed for a call that may return before its request has been logged.
        ASSERT_TRUE(sim.waitForRequests(int(from) + 1, -1, 2000)) << c.what;
        auto rq = since(sim, from);
        ASSERT_EQ(rq.size(), 1u) << c.what;
        EXPECT_EQ(rq[0].code, c.code) << c.what;
        EXPECT_EQ(rq[0].param, c.address) << c.what;
        EXPECT_EQ(rq[0].payload.size(), c.payload) << c.what;
    }
    EXPECT_EQ(bytesOf(pc), Bytes(144, 0x12));  // read back what was set
    // Polled, since the simulator may count the restart after the call has returned.
    EXPECT_TRUE(waitFor([&] {
        int n = 0;
        sim.withInstrument([&](orvsim::Instrument &in) { n = orvsim::controllerState(in).restarts; });
        return n == 1;
    }));
}

TEST_F(ControllersTest, MotorController)
{
    start(orvsim::Controller::P23);
    auto p23 = std::make_shared<P23Protocol>();
    ASSERT_TRUE(dev_->registerProtocol(p23));

    P23_status_t s;
    ASSERT_TRUE(p23->getStatus(s, 0));
    EXPECT_EQ(bytesOf(s), orvsim::controllerPattern(0, 8200, 248));
    const size_t from = sim_->requests().size();
    const int status_requests = sim_->requestCount(8200);
    // The second argument, 50, goes out as a four-byte payload, and the call returns without the
    // answer. The fill of 0x77 shows that the record is still cleared to zero.
    std::memset(&s, 0x77, sizeof s);
    ASSERT_TRUE(p23->getStatus(s, 50));  // only the request goes out
    EXPECT_EQ(bytesOf(s), Bytes(248, 0));
    ASSERT_TRUE(sim_->waitForRequests(status_requests + 1, 8200, 2000));
    auto rq = since(*sim_, from);
    EXPECT_EQ(rq[0].payload, (Bytes{50, 0, 0, 0}));
    EXPECT_EQ(rq[0].param, 1000);

    // Direct control: both forms and what they put where.
    P23_direct_ctrl_rsp_t rsp;
    // This form sends 0 in the first word and its floats from offset 4 on, leaving offset 16 zero.
    // The first argument is cut to 16 bits at offset 24: 0x12345 arrives as 0x2345. The shorter
    // form below sends 1 in the first word, puts its first float at offset 20 and its second at
    // 16, and leaves offset 4 zero.
    ASSERT_TRUE(p23->directCtrl(0x12345, 1.0f, 2.0f, 3.0f, &rsp));
    Bytes req = bytesOf(rsp);
    req.resize(28);  // the simulator echoes the request
    EXPECT_EQ(orvsim::le::get16(req, 0), 0);
    EXPECT_EQ(orvsim::le::getF32(req, 4), 1.0f);
    EXPECT_EQ(orvsim::le::getF32(req, 12), 3.0f);
    EXPECT_EQ(orvsim::le::getF32(req, 16), 0.0f);
    EXPECT_EQ(orvsim::le::get16(req, 24), 0x2345);
    ASSERT_TRUE(p23->directCtrl(7, 4.0f, 5.0f, &rsp));
    req = bytesOf(rsp);
    req.resize(28);
    EXPECT_EQ(orvsim::le::get16(req, 0), 1);
    EXPECT_EQ(orvsim::le::getF32(req, 4), 0.0f);
    EXPECT_EQ(orvsim::le::getF32(req, 20), 4.0f);
    EXPECT_EQ(orvsim::le::getF32(req, 16), 5.0f);
    // A direct control that times out leaves the response as it was.
    const P23_direct_ctrl_rsp_t before = rsp;
    // Silent twice, once for each form of the call.
    sim_->addFault({orvsim::FaultKind::Silence, 2, 8311, 0});
    EXPECT_FALSE(p23->directCtrl(1, 1, 1, 1, &rsp));
    EXPECT_FALSE(p23->directCtrl(1, 1, 1, &rsp));
    EXPECT_EQ(bytesOf(rsp), bytesOf(before));

    // Captures.
    edit([](orvsim::ControllerState &c) { c.capture = orvsim::controllerPattern(1, 2, 500); });
    unsigned char part[100];
    int received = 0;
    // The capture holds 500 bytes, so a read of 100 from offset 450 yields the last 50, and
    // `received` tells how many bytes of the buffer count.
    ASSERT_TRUE(p23->downloadCapture(450, 100, part, &received));
    EXPECT_EQ(received, 50);
    EXPECT_EQ(part[0], orvsim::controllerPattern(1, 2, 500)[450]);
    const int downloads = sim_->requestCount(8323);
    ASSERT_TRUE(p23->downloadCapture(0, 10, nullptr, nullptr));  // only sent
    ASSERT_TRUE(sim_->waitForRequests(downloads + 1, 8323, 2000));

    // The status the controller sends by itself; a short one is dropped.
    std::vector<Bytes> events;
    QObject::connect(p23.get(), &P23Protocol::statusChanged,
                     [&](std::shared_ptr<P23_status_t> st) { events.push_back(bytesOf(*st)); });
    // One byte short of the 248-byte record. It is pushed before the good event, so once that one
    // has arrived, a count of 1 shows that this one was dropped.
    sim_->pushEvent(P23_EVENT_STATUS, Bytes(247, 1));
    // Longer than the record: the first 248 bytes are taken and the rest ignored.
    sim_->pushEvent(P23_EVENT_STATUS, Bytes(300, 2));
    ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], Bytes(248, 2));

    P23_params_t params;
    std::memset(&params, 0x21, sizeof params);
    const float v = 2.5f;
    const Bytes vb = bytesOf(v);
    // setParams comes first and getParams last, both on `params`, so the final check compares the
    // record read back with the one sent.
    const std::vector<OneRequest> cases = {
        {"setParams", [&] { return p23->setParams(params); }, 8202, 100, Bytes(300, 0x21)},
        {"writeParams", [&] { return p23->writeParams(); }, 8203, 2000, {}},
        {"setExtCtrlMode", [&] { return p23->setExtCtrlMode(3); }, 8301, 100, {3, 0, 0, 0}},
        {"setVelocity", [&] { return p23->setVelocity(v); }, 8304, 100, vb},
        {"setPress", [&] { return p23->setPress(v); }, 8305, 100, vb},
        {"setVelRegMode", [&] { return p23->setVelRegMode(1); }, 8306, 100, {1, 0, 0, 0}},
        {"startMotor", [&] { return p23->startMotor(); }, 8307, 1000, {}},
        {"stopMotor", [&] { return p23->stopMotor(); }, 8308, 100, {}},
        {"resetFault", [&] { return p23->resetFault(); }, 8309, 100, {}},
        {"startCapture", [&] { return p23->startCapture(9); }, 8320, 100, {9, 0, 0, 0}},
        {"stopCapture", [&] { return p23->stopCapture(); }, 8321, 100, {}},
        {"getParams", [&] { return p23->getParams(params); }, 8201, 100, {}},
    };
    ASSERT_NO_FATAL_FAILURE(expectOneRequestEach(*sim_, cases));
    EXPECT_EQ(bytesOf(params), Bytes(300, 0x21));
}

} // namespace
