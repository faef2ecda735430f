// The real USB and Bluetooth libraries on a machine that may have no such devices at
// all: listings come back empty or with what is there, opens fail as connection
// errors, and nothing hangs.

#include "tests/link/link_fixture.h"

#include "link/bt.h"
#include "link/usb_ftdi.h"
#include "link/usb_univ.h"

#include <gtest/gtest.h>

using namespace linktest;

namespace {

class NoHardware : public LinkTest {};

TEST_F(NoHardware, UsbListIsEmptyOrWellFormed)
{
    std::vector<char> out(255 * COMM_CONN_STRING_SIZE);
    int count = -1;
    int r = PXX_list_usb_devices(out.data(), 255, &count);
    EXPECT_TRUE(r == 0 || r == -1);
    ASSERT_GE(count, 0);
    ASSERT_LE(count, 255);
    for (int i = 0; i < count; ++i) {
        std::string s(out.data() + i * COMM_CONN_STRING_SIZE);
        EXPECT_TRUE(s.rfind("USBU/", 0) == 0 || s.rfind("USBF/", 0) == 0) << s;
        comm_conn_params p;
        EXPECT_EQ(comm_parse_conn_string(s.c_str(), &p), 0) << s;
    }
}

TEST_F(NoHardware, UsbOpensFailAsConnectionErrors)
{
    for (const char *conn : {"USBU/ORVANE-NO-SUCH-DEVICE/1209/0002", "USBF/ORVANE-NO-SUCH-DEVICE",
                             "USBS/ORVANE-NO-SUCH-DEVICE/38400/8/1/0/0"}) {
        Events ev;
        int id = connectTo(conn, ev, false);
        ASSERT_GT(id, 0) << conn;
        ASSERT_TRUE(ev.waitClosed(kStallMs)) << conn;
        EXPECT_EQ(ev.snapshot(&Events::errors), 1) << conn;
        EXPECT_EQ(ev.snapshot(&Events::disconnected), 0) << conn;
    }
}

TEST_F(NoHardware, UsbArrivalNotificationStartsAndStops)
{
    PXX_shut();
    int calls = 0;
    ASSERT_EQ(PXX_init(nullptr, [](void *u) { ++*static_cast<int *>(u); }, &calls), 0);
    PXX_shut();  // the monitor's thread waits for nothing but its events and the stop
    ASSERT_EQ(PXX_init(nullptr, nullptr, nullptr), 0);
}

struct Done {
    std::mutex m;
    std::condition_variable cv;
    int done = 0, count = -1;
    static void onResults(const comm_bt_inquiry_result_t *, int count, int done, void *user)
    {
        auto *d = static_cast<Done *>(user);
        std::lock_guard<std::mutex> g(d->m);
        d->done += done;
        d->count = count;
        d->cv.notify_all();
    }
};

TEST_F(NoHardware, BluetoothWithoutAnAdapter)
{
    int available = PXX_bt_is_available();  // asks the adapter, with no wait of its own
    if (available) GTEST_SKIP() << "a Bluetooth adapter is present; nothing here may use it";
    Done d;
    int r = PXX_comm_bt_discover(Done::onResults, &d);
    ASSERT_TRUE(r == 0 || r == -1);
    if (r == 0) {
        std::unique_lock<std::mutex> g(d.m);
        ASSERT_TRUE(d.cv.wait_for(g, std::chrono::milliseconds(kStallMs), [&] { return d.done > 0; }));
        EXPECT_EQ(d.done, 1);
        EXPECT_EQ(d.count, 0);
    }
    PXX_comm_bt_discover_cancel();

    // Without a stack the string is refused at once; with one but no adapter, the
    // connect fails (only where no system bus would see a pairing agent come and go).
    if (bt_stack() && access("/run/dbus/system_bus_socket", F_OK) == 0) return;
    Events ev;
    int id = connectTo("BLTH/00:11:22:33:44:55/1/9305/2000/16769104/VN", ev, false);
    if (!bt_stack()) {
        EXPECT_EQ(id, -1);
    } else {
        ASSERT_GT(id, 0);
        ASSERT_TRUE(ev.waitClosed(kStallMs));
        EXPECT_EQ(ev.snapshot(&Events::errors), 1);
    }
}

} // namespace
