// The generic USB transport's logic against a fake library: the listing and the USB
// device list, opening, one bulk read handed out over many reads, identification end
// to end to the simulator, a device pulled out, and arrival and removal events.

#include "tests/link/fake_ftdi.h"
#include "tests/link/fake_usb.h"
#include "tests/link/link_fixture.h"
#include "tests/link/log_capture.h"
#include "tests/sim/sim.h"

#include "link/usb_ftdi.h"
#include "link/usb_univ.h"

#include <gtest/gtest.h>

using namespace linktest;
using fakeusb::Fake;
using fakeusb::Monitor;

namespace {

class UsbUniv : public LinkTest {
protected:
    void SetUp() override
    {
        Fake::get().reset();
        fakeftdi::Fake::get().reset();
        Monitor::get().reset();
        usbuniv_set_backend(&Fake::backend);
        usbftdi_set_backend(&fakeftdi::Fake::backend);
        usb_set_monitor_backend(&Monitor::backend);
        LinkTest::SetUp();
    }
    void TearDown() override
    {
        LinkTest::TearDown();
        usbuniv_set_backend(nullptr);
        usbftdi_set_backend(nullptr);
        usb_set_monitor_backend(nullptr);
    }
    std::vector<std::string> list(int max, int *result = nullptr)
    {
        std::vector<char> out(size_t(max) * COMM_CONN_STRING_SIZE, 'x');
        int count = -1;
        int r = PXX_list_usb_devices(out.data(), max, &count);
        if (result) *result = r;
        std::vector<std::string> v;
        for (int i = 0; i < count; ++i) v.push_back(out.data() + i * COMM_CONN_STRING_SIZE);
        return v;
    }
};

TEST_F(UsbUniv, ListingKeepsTheInstrumentsAndFormats)
{
    Fake::get().add(0x1209, 0x0002, "SN0002", "VN-20");
    Fake::get().add(0x1209, 0x0001, "FTDIPID", "Converter");  // the FTDI models' id: not a generic instrument
    Fake::get().add(0x1209, 0x000F, "SN000F", "VN-19");
    Fake::get().add(0x1209, 0x0010, "PASTRANGE", "VN-99");
    Fake::get().add(0x046d, 0x0005, "MOUSE", "Mouse");
    Fake::get().add(0x1209, 0x0003, "");          // no serial
    Fake::get().add(0x1209, 0x0003, "A/B");       // a serial the string cannot carry
    Fake::get().add(0x1209, 0x0004, std::string(65, 'S'));  // longer than a serial field
    fakeftdi::Fake::get().add("HZ-8 USB", "FT0001");
    fakeftdi::Fake::get().add("Other converter", "FT0002");

    int r = -9;
    EXPECT_EQ(list(16, &r), (std::vector<std::string>{"USBU/SN0002/1209/0002", "USBU/SN000F/1209/000f",
                                                      "USBF/FT0001/1209/0001", "USBF/FT0002/1209/0001"}));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(list(3), (std::vector<std::string>{"USBU/SN0002/1209/0002", "USBU/SN000F/1209/000f",
                                                 "USBF/FT0001/1209/0001"}));
    EXPECT_EQ(list(1), std::vector<std::string>{"USBU/SN0002/1209/0002"});

    // The generic listing with its own bounds and patterns.
    char out[8][COMM_CONN_STRING_SIZE];
    int count = 0;
    ASSERT_EQ(comm_list_devices_usb(&out[0][0], 8, &count, "", "", 0, 0, 0, 0), 0);
    EXPECT_EQ(count, 5);  // every device with a usable serial
    ASSERT_EQ(comm_list_devices_usb(&out[0][0], 8, &count, "SN00??", "VN-", 0x1209, 0x1209, 2, 0x10), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(out[1], "USBU/SN000F/1209/000f");
    ASSERT_EQ(comm_list_devices_usb(&out[0][0], 8, &count, "", "VN-19", 0, 0, 0, 0), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(out[0], "USBU/SN000F/1209/000f");
}

TEST_F(UsbUniv, ListingFailures)
{
    fakeftdi::Fake::get().add("HZ-8 USB", "FT0001");
    Fake::get().list_fails = true;
    int r = 0;
    // The generic listing's result; the converters are still listed.
    EXPECT_EQ(list(8, &r), std::vector<std::string>{"USBF/FT0001/1209/0001"});
    EXPECT_EQ(r, -1);
    Fake::get().list_fails = false;
    fakeftdi::Fake::get().list_fails = true;
    EXPECT_TRUE(list(8, &r).empty());
    EXPECT_EQ(r, 0);

    char out[COMM_CONN_STRING_SIZE];
    int count = 3;
    EXPECT_EQ(comm_list_devices_usbuniv(out, 1, &count), -1);
    EXPECT_EQ(usbuniv_list_devices_deprecated(out, 1, &count), -1);
    EXPECT_EQ(PXX_list_usb_devices(out, 0, &count), -1);
    PXX_shut();
    EXPECT_EQ(comm_list_devices_usb(out, 1, &count, "", "", 0, 0, 0, 0), -1);
    EXPECT_EQ(PXX_list_usb_devices(out, 1, &count), -1);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(PXX_init(nullptr, nullptr, nullptr), 0);
}

TEST_F(UsbUniv, AnInstrumentThatIsNotAttachedFailsToOpen)
{
    LogCapture log;
    Events ev;
    int id = connectTo("USBU/NOTHERE/1209/0002", ev, false);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(ev.waitClosed());
    EXPECT_EQ(ev.snapshot(&Events::errors), 1);
    EXPECT_EQ(ev.snapshot(&Events::disconnected), 0);
    EXPECT_TRUE(log.contains("USBUNIV opening device 'NOTHERE' at ''...")) << log.joined();
}

TEST_F(UsbUniv, OpenFailuresAreConnectionErrors)
{
    const struct {
        int result;
        const char *message;
    } cases[] = {
        {-1, "USBUNIV device opening error (/sys/devices/fake/1-2)!"},
        {-2, "USBUNIV could not initialize device!"},
        {-3, "USBUNIV could not set device!"},
    };
    for (const auto &c : cases) {
        Fake::get().reset();
        auto d = Fake::get().add(0x1209, 0x0002, "SN1");
        d->open_result = c.result;
        LogCapture log;
        Events ev;
        int id = connectTo("USBU/SN1/1209/0002", ev, false);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(ev.waitClosed());
        EXPECT_EQ(ev.snapshot(&Events::errors), 1) << c.message;
        EXPECT_TRUE(log.contains(c.message)) << log.joined();
        EXPECT_TRUE(log.contains("USBUNIV opening device 'SN1' at '/sys/devices/fake/1-2'...")) << log.joined();
    }
    // The first read that cannot start fails the open too.
    Fake::get().reset();
    auto d = Fake::get().add(0x1209, 0x0002, "SN1");
    d->fail_start_read = true;
    Events ev;
    int id = connectTo("USBU/SN1/1209/0002", ev, false);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(ev.waitClosed());
    EXPECT_EQ(ev.snapshot(&Events::errors), 1);
    EXPECT_EQ(d->opens.load(), 1);
    EXPECT_EQ(d->closes.load(), 1);  // closed at once, not when the entry is reused
}

// The transport's operations on their own, as the connection thread uses them.
class UsbUnivOps : public UsbUniv {
protected:
    void SetUp() override
    {
        UsbUniv::SetUp();
        dev = Fake::get().add(0x1209, 0x0002, "SN1");
        ASSERT_EQ(usbuniv_init(&ctx), 0);
        ASSERT_EQ(usbuniv_set_params(ctx, 1, 0x1209, 0x0002, "SN1"), 0);
        ASSERT_EQ(usbuniv_connect(ctx), 0);
        usbuniv_waitset(ctx, COMM_WAIT_READ);
    }
    void TearDown() override
    {
        if (ctx) usbuniv_free(&ctx);
        UsbUniv::TearDown();
    }
    int wait(int ms)
    {
        int extra = 0;
        if (usbuniv_waitfor(&ctx, 1, ms) != 0) return -1;
        return usbuniv_waitget(ctx, 0xFF, &extra);
    }
    void *ctx = nullptr;
    std::shared_ptr<fakeusb::Device> dev;
};

TEST_F(UsbUnivOps, OneBulkReadServesManyReads)
{
    EXPECT_EQ(dev->starts.load(), 1);  // the first read starts with the open
    EXPECT_EQ(wait(50), COMM_WAIT_TIMEOUT);
    std::vector<uint8_t> sent(10000);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = uint8_t(i * 31);
    ASSERT_EQ(send(dev->far_fd, sent.data(), sent.size(), 0), ssize_t(sent.size()));

    // One transfer of 10000 bytes, handed out in reads of at most 4096; the next
    // transfer starts once its last byte is out.
    const int want[] = {4096, 4096, 1808};
    const int starts[] = {1, 1, 2};
    std::vector<uint8_t> got;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(wait(kStallMs), COMM_WAIT_READ);
        uint8_t buf[4096];
        int len = sizeof buf;
        ASSERT_EQ(usbuniv_read(ctx, buf, &len), 0);
        EXPECT_EQ(len, want[i]);
        EXPECT_EQ(dev->starts.load(), starts[i]);
        got.insert(got.end(), buf, buf + len);
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(wait(30), COMM_WAIT_TIMEOUT);
    int len = 16;
    uint8_t b[16];
    ASSERT_EQ(usbuniv_read(ctx, b, &len), 0);  // nothing pending: nothing read
    EXPECT_EQ(len, 0);
    EXPECT_EQ(dev->starts.load(), 2);
}

TEST_F(UsbUnivOps, ShortTransfersAndAnEmptyOne)
{
    dev->max_read = 3;
    uint8_t sent[7] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(send(dev->far_fd, sent, sizeof sent, 0), 7);
    std::vector<uint8_t> got;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(wait(kStallMs), COMM_WAIT_READ);
        uint8_t buf[64];
        int len = sizeof buf;
        ASSERT_EQ(usbuniv_read(ctx, buf, &len), 0);
        got.insert(got.end(), buf, buf + len);
    }
    EXPECT_EQ(got, std::vector<uint8_t>(sent, sent + 7));
    EXPECT_EQ(dev->starts.load(), 4);

    // A transfer with no byte is not something to read; the next one starts at once.
    dev->empty_transfers = 1;
    EXPECT_EQ(wait(40), COMM_WAIT_TIMEOUT);
    EXPECT_EQ(dev->starts.load(), 5);

    int written = 0;
    dev->max_write = 2;
    ASSERT_EQ(usbuniv_write(ctx, sent, 7, &written, 100), 0);
    EXPECT_EQ(written, 2);
    uint8_t peer[8];
    EXPECT_EQ(recv(dev->far_fd, peer, sizeof peer, 0), 2);
}

TEST_F(UsbUnivOps, StopEndsTheWaitAndTheWrites)
{
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        usbuniv_disconnect(ctx);
    });
    EXPECT_EQ(wait(0), COMM_WAIT_STOP);  // no limit but the stop
    stopper.join();
    int written = 0;
    uint8_t b[1] = {0};
    EXPECT_EQ(usbuniv_write(ctx, b, 1, &written, 100), -1);
}

TEST_F(UsbUnivOps, ARemovedDeviceFailsTheWait)
{
    LogCapture log;
    dev->removed = true;
    EXPECT_EQ(usbuniv_waitfor(&ctx, 1, 100), -1);
    EXPECT_TRUE(log.contains("USBUNIV error reading data!"));
    int written = 0;
    uint8_t b[1] = {0};
    EXPECT_EQ(usbuniv_write(ctx, b, 1, &written, 100), -1);
    EXPECT_TRUE(log.contains("USBUNIV error writting data!"));
}

TEST_F(UsbUniv, IdentifiesThroughTheDevice)
{
    orvsim::Simulator sim(orvsim::configForType(21));
    ASSERT_GT(sim.listenTcp(), 0);
    // A reply larger than one bulk read and than the connection's read buffer.
    std::vector<uint8_t> big(20000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i);
    sim.setHandler(8300, [&](orvsim::Instrument &, const orvsim::Request &) { return orvsim::Reply::ok(big); });
    auto d = Fake::get().add(0x1209, 0x0002, "SN21", "VN-16", true);
    d->peer_port = sim.port();
    d->max_write = 5;
    Events ev;
    Conn link(connectTo("USBU/SN21/1209/0002", ev));
    ASSERT_TRUE(ev.waitConnected());
    EXPECT_EQ(ev.snapshot(&Events::type), 21);

    std::vector<uint8_t> reply(30000);
    int len = 0;
    ASSERT_EQ(PXX_send_cmd(link.id, 8300, 0, nullptr, 0, reply.data(), int(reply.size()), &len, nullptr, nullptr,
                           3000, 1),
              0);
    ASSERT_EQ(len, int(big.size()));
    reply.resize(size_t(len));
    EXPECT_EQ(reply, big);
}

TEST_F(UsbUniv, PulledOutWhileARequestWaits)
{
    orvsim::Simulator sim(orvsim::configForType(21));
    ASSERT_GT(sim.listenTcp(), 0);
    auto d = Fake::get().add(0x1209, 0x0002, "SN21");
    d->peer_port = sim.port();
    Events ev;
    Conn link(connectTo("USBU/SN21/1209/0002", ev));
    ASSERT_TRUE(ev.waitConnected());
    // Identification probes ask for the serial and a late answer to one could
    // meet a later serial request: the silent request is another one.
    sim.addFault({orvsim::FaultKind::Silence, -1, 8001, 0});
    bool seen = false;
    Clock::time_point pulled;
    std::thread pull([&] {
        seen = sim.waitForRequests(1, 8001, kStallMs);
        pulled = Clock::now();
        d->removed = true;
        fakeusb::Lib::interrupt(d.get());
    });
    EXPECT_EQ(PXX_send_cmd(link.id, 8001, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 2 * kStallMs, 1),
              PXX_RESULT_NO_REPLY);
    const Clock::time_point answered = Clock::now();
    pull.join();
    ASSERT_TRUE(seen);
    // The pull ends the wait, not its time-out: both give 255, only a stall's length tells.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(answered - pulled).count(), kStallMs);
    ASSERT_TRUE(ev.waitClosed(kStallMs));
    EXPECT_EQ(ev.snapshot(&Events::disconnected), 1);
    EXPECT_EQ(ev.snapshot(&Events::errors), 0);
}

// Arrival and removal.
struct Changes {
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
    static void onChange(void *user)
    {
        auto *c = static_cast<Changes *>(user);
        std::lock_guard<std::mutex> g(c->m);
        ++c->count;
        c->cv.notify_all();
    }
    bool waitFor(int n, int ms = kStallMs)
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return count >= n; });
    }
    int get()
    {
        std::lock_guard<std::mutex> g(m);
        return count;
    }
};

TEST_F(UsbUniv, ArrivalAndRemovalCallOncePerDevice)
{
    PXX_shut();
    Changes changes;
    ASSERT_EQ(PXX_init(nullptr, Changes::onChange, &changes), 0);
    EXPECT_EQ(Monitor::get().opens.load(), 1);
    Monitor::get().send("a");
    ASSERT_TRUE(changes.waitFor(1));
    Monitor::get().send("xrby");  // one removal among other events
    Monitor::get().send("a");
    ASSERT_TRUE(changes.waitFor(3));
    // The last one is an arrival, so every other event has been taken by then.
    EXPECT_EQ(changes.get(), 3);

    // Registering again replaces the callback on the same thread.
    Changes second;
    EXPECT_EQ(comm_usb_register(Changes::onChange, &second), 0);
    EXPECT_EQ(Monitor::get().opens.load(), 1);
    Monitor::get().send("r");
    ASSERT_TRUE(second.waitFor(1));
    EXPECT_EQ(changes.get(), 3);

    PXX_shut();  // the monitor's thread waits for nothing but its events and the stop
    EXPECT_EQ(Monitor::get().closes.load(), 1);
    EXPECT_EQ(comm_usb_register(Changes::onChange, &second), -1);  // not initialised
    ASSERT_EQ(PXX_init(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Monitor::get().opens.load(), 1);  // no callback: no thread
}

TEST_F(UsbUniv, NoDeviceMonitorStillStarts)
{
    PXX_shut();
    Monitor::get().fail_open = true;
    Changes changes;
    LogCapture log;
    ASSERT_EQ(PXX_init(nullptr, Changes::onChange, &changes), 0);
    EXPECT_TRUE(log.contains("USB arrival notification is not available"));
    EXPECT_EQ(comm_usb_deregister(), 0);
}

} // namespace
