// The instrument seeker: the link library's start and end, USB changes, and the
// network list refreshed from discovery answers (all on loopback).
#include "device/pxx_seeker.h"
#include "link/bt.h"
#include "link/bt_ms.h"
#include "link/comm.h"
#include "link/log.h"
#include "link/net_broadcast.h"
#include "link/pxx_comm.h"
#include "link/usb_ftdi.h"
#include "link/usb_univ.h"
#include "tests/link/fake_bt.h"
#include "tests/link/fake_env.h"
#include "tests/sim/sim_discovery.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Has the signature the seeker expects of a start function and fails at once, without touching the
// link library.
int failingInit(PXX_wait_fn, comm_usb_change_fn, void *) { return -1; }

// A plain function has nowhere of its own to keep what it is given, so the callback and its
// argument are left here for the test to call.
comm_usb_change_fn g_usb_change = nullptr;
void *g_usb_user = nullptr;
// Starts the real library but passes it no USB callback, so a change signal in the test can come
// only from the test's own call.
int recordingInit(PXX_wait_fn wait, comm_usb_change_fn usb_change, void *user)
{
    g_usb_change = usb_change;
    g_usb_user = user;
    return PXX_init(wait, nullptr, nullptr);
}

// Puts fakes under discovery, USB and Bluetooth before a test body creates a seeker. The seekers
// are locals of the bodies, so they are gone before TearDown takes the fakes away again.
class SeekerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_reset_for_tests();
        log_seterror(0, 0, 0, "");
        fakeenv::useLoopbackDiscovery();
        fakeenv::useFakeUsb();
        // Instruments and settings left in the shared fake by an earlier test are cleared before
        // the link library is pointed at it.
        fakebt::Fake::get().reset();
        bt_ms_set_backend(&fakebt::Fake::backend);
    }
    void TearDown() override
    {
        fakeenv::restoreUsb();
        bt_ms_set_backend(nullptr);
        fakebt::Fake::get().reset();
        fakeenv::restoreDiscovery();
        log_reset_for_tests();
    }

    static int tableCount()
    {
        PXX_broadcast_table t{};
        PXX_broadcast_list(&t);
        return t.count;
    }
    // Starts discovery and fills the answer table from a responder.
    static bool collect(PXXSeeker &seeker, orvsim::DiscoveryResponder &responder, std::vector<orvsim::Bytes> answers)
    {
        // Discovery has to be started first: the port the answers must go to is known only once
        // the listener is open, which the next line waits for.
        seeker.discoverNet();
        if (!QTest::qWaitFor([] { return net_broadcast_listen_port() > 0; }, 5000)) return false;
        responder.setReplyPort(net_broadcast_listen_port());
        // Taken before the vector is moved from on the next line; read afterwards, the size could
        // be 0 and the final wait would end at once.
        int want = int(answers.size());
        responder.setAnswers(std::move(answers));
        PXX_send_broadcast_net_message("255.255.255.255", responder.port());
        return QTest::qWaitFor([&] { return tableCount() >= want; }, 5000);
    }
    // Runs one refresh by slot name, without the timer, so tests can count ticks exactly. On the
    // same thread the call is direct: its signals have been emitted when it returns. A renamed
    // slot makes invokeMethod return false.
    static void tick(PXXSeeker &s) { ASSERT_TRUE(QMetaObject::invokeMethod(&s, "updateNetList")); }
};

// The message matters as well as the type, hence the try block in place of EXPECT_THROW. A null
// start function must fail with the same exception type.
TEST_F(SeekerTest, LinkLibraryThatCannotStartFailsWithItsMessage)
{
    try {
        PXXSeeker seeker(failingInit);
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()), "PXX initialization failed!");
    }
    EXPECT_THROW(PXXSeeker seeker(nullptr), std::runtime_error);
}

TEST_F(SeekerTest, OwnsTheLinkLibraryForItsLifetime)
{
    {
        // The inner block ends the seeker's life, so that the check after it sees the library shut
        // down by the destructor.
        PXXSeeker seeker;
        EXPECT_TRUE(comm_is_initialized());
        // The old entry shows that the list is replaced and not added to.
        QStringList usb{"stale"};
        seeker.listUSBDevices(usb);
        EXPECT_TRUE(usb.isEmpty());  // no USB instruments here
    }
    EXPECT_FALSE(comm_is_initialized());
}

TEST_F(SeekerTest, ListsAtMost255UsbInstrumentsInOrder)
{
    PXXSeeker seeker;
    fakeusb::Fake::get().add(PXX_USB_VENDOR_ID, 0x0003, "GEN0001");
    fakeusb::Fake::get().add(0x1234, 0x0003, "OTHER");  // not an instrument
    fakeftdi::Fake::get().add("USB Serial", "FT12AB");
    QStringList usb;
    seeker.listUSBDevices(usb);
    // Entries read kind, serial, vendor and product, and the USBU ones come before the USBF one
    // although all were added to separate fakes.
    EXPECT_EQ(usb, (QStringList{"USBU/GEN0001/1209/0003", "USBF/FT12AB/1209/0001"}));

    // With GEN0001 in front, S000 to S253 fill places 1 to 254. S254 to S299 and the USBF
    // instrument fall beyond the limit of 255.
    for (int i = 0; i < 300; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "S%03d", i);
        fakeusb::Fake::get().add(PXX_USB_VENDOR_ID, 0x0002, serial);
    }
    seeker.listUSBDevices(usb);
    ASSERT_EQ(usb.size(), 255);
    EXPECT_EQ(usb.at(0), "USBU/GEN0001/1209/0003");
    EXPECT_EQ(usb.at(1), "USBU/S000/1209/0002");
    EXPECT_EQ(usb.at(254), "USBU/S253/1209/0002");

    // A failed listing must empty the list, not leave the 255 entries of the previous call in it.
    fakeusb::Fake::get().list_fails = true;
    seeker.listUSBDevices(usb);
    EXPECT_TRUE(usb.isEmpty());
}

TEST_F(SeekerTest, UsbArrivalAndRemovalReachTheDialogQueued)
{
    PXXSeeker seeker;
    int on_gui = 0, off_gui = 0;
    QObject receiver;
    QObject::connect(&seeker, &PXXSeeker::deviceUSBListChanged, &receiver,
                     [&] { (QThread::currentThread() == qApp->thread() ? on_gui : off_gui)++; },
                     Qt::QueuedConnection);
    // The monitor opens in its own time; events are sent only once it is there to take them.
    ASSERT_TRUE(QTest::qWaitFor([] { return fakeusb::Monitor::get().opens.load() == 1; }, 3000));
    // Three events, two signals: the middle one must be ignored. The short wait below gives a
    // wrong third signal time to show up.
    fakeusb::Monitor::get().send("axr");  // arrived, something else, removed
    EXPECT_TRUE(QTest::qWaitFor([&] { return on_gui == 2; }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(on_gui, 2);
    EXPECT_EQ(off_gui, 0);
}

TEST_F(SeekerTest, UsbChangesAreSignalledFromTheNotificationThread)
{
    PXXSeeker seeker(recordingInit);
    ASSERT_NE(g_usb_change, nullptr);
    EXPECT_EQ(g_usb_user, &seeker);
    int on_gui = 0;
    QObject receiver;
    QObject::connect(&seeker, &PXXSeeker::deviceUSBListChanged, &receiver,
                     [&] { on_gui += QThread::currentThread() == qApp->thread(); }, Qt::QueuedConnection);
    // The callback runs on a thread that is not the GUI's, and the queued connection must still
    // deliver to the receiver's thread. Joining first means that the signal has been emitted
    // before the wait begins.
    std::thread notifier([] { g_usb_change(g_usb_user); });
    notifier.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return on_gui == 1; }, 3000));
}

// Every Bluetooth report, as the dialog receives it (queued, on the GUI thread).
struct BtReports {
    std::vector<std::pair<BTDeviceList, bool>> all;
    bool off_gui = false;
    QObject receiver;
    explicit BtReports(PXXSeeker &s)
    {
        // The receiver is the context object: it decides the thread the lambda runs on, and its
        // destruction ends the connection, so the captured this cannot be used afterwards.
        QObject::connect(&s, &PXXSeeker::discoveredBTDevices, &receiver,
                         [this](BTDeviceList list, bool done) {
                             off_gui |= QThread::currentThread() != qApp->thread();
                             all.emplace_back(list, done);
                         },
                         Qt::QueuedConnection);
    }
    int doneCount() const
    {
        int n = 0;
        for (const auto &r : all) n += r.second;
        return n;
    }
};

TEST_F(SeekerTest, BluetoothInquiryReportsNamesAndAddressesUntilDone)
{
    // The first instrument has its name in the fourth field and the third has it in the third
    // field; both names must reach the final list. The phone is left out because of its device
    // class.
    fakebt::Fake::get().found = {
        {"00:11:22:33:44:55", PXX_BT_COD, "", "VN-16 0042", false},
        {"66:77:88:99:AA:BB", 0x5a020c, "", "A phone", true},  // not an instrument
        {"00:11:22:33:44:66", PXX_BT_COD, "HZ-8 \xC3\xA4", "", false},
    };
    PXXSeeker seeker;
    EXPECT_TRUE(seeker.isBTAvailable());
    BtReports reports(seeker);
    seeker.discoverBT();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.doneCount() == 1; }, 10000));
    QTest::qWait(20);
    EXPECT_EQ(reports.doneCount(), 1);
    EXPECT_TRUE(reports.all.back().second);
    EXPECT_FALSE(reports.off_gui);
    // Writing i + 1 < size avoids the unsigned wrap that size - 1 would give on an empty list.
    for (size_t i = 0; i + 1 < reports.all.size(); ++i) EXPECT_FALSE(reports.all[i].second);
    const BTDeviceList want = {qMakePair(QString("VN-16 0042"), QString("00:11:22:33:44:55")),
                               qMakePair(QString::fromUtf8("HZ-8 \xC3\xA4"), QString("00:11:22:33:44:66"))};
    EXPECT_EQ(reports.all.back().first, want);
}

TEST_F(SeekerTest, CancelledInquiryStillEndsAndNoAdapterIsReported)
{
    // Holds the inquiry open, so that it is still running when it is cancelled, and again when the
    // block ends with the second one under way.
    fakebt::Fake::get().hold_inquiry = true;
    fakebt::Fake::get().found = {{"00:11:22:33:44:55", PXX_BT_COD, "VN-16", "", false}};
    {
        PXXSeeker seeker;
        BtReports reports(seeker);
        seeker.discoverBT();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.all.empty(); }, 5000));
        seeker.cancelDiscoverBT();
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports.doneCount() == 1; }, 5000));
        // A seeker that goes while an inquiry runs ends it first.
        seeker.discoverBT();
    }
    fakebt::Fake::get().adapter_id = -1;
    PXXSeeker seeker;
    EXPECT_FALSE(seeker.isBTAvailable());
}

TEST_F(SeekerTest, NetworkListTakesAddressesOrElseTheText)
{
    PXXSeeker seeker;
    orvsim::DiscoveryResponder responder;
    ASSERT_GT(responder.port(), 0);
    using R = orvsim::DiscoveryResponder;
    // Three answers fill the table but two reach the list: the first by its address, the second by
    // its text for want of an address, and the third has neither and is skipped.
    ASSERT_TRUE(collect(seeker, responder,
                        {R::answer("VN16-0001", "127.0.0.1", "VN-16"), R::answer("QX07-1", "", "QX-07 on the bench"),
                         R::answer("NOTHING", "", "")}));
    QSignalSpy spy(&seeker, &PXXSeeker::discoveredNetDevices);
    tick(seeker);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toStringList(), (QStringList{"127.0.0.1", "QX-07 on the bench"}));
    seeker.cancelDiscoverNet();
    EXPECT_EQ(net_broadcast_listen_port(), 0);
}

TEST_F(SeekerTest, EverySixteenthTickEmitsAlsoEmptyListsAndStartsAnew)
{
    PXXSeeker seeker;
    QSignalSpy spy(&seeker, &PXXSeeker::discoveredNetDevices);
    for (int i = 0; i < 15; ++i) tick(seeker);
    EXPECT_EQ(spy.count(), 0);  // no answers: nothing until the 16th tick
    tick(seeker);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toStringList().isEmpty());

    // With answers every tick emits, the 16th twice, then the table is emptied.
    orvsim::DiscoveryResponder responder;
    ASSERT_TRUE(collect(seeker, responder, {orvsim::DiscoveryResponder::answer("A1", "127.0.0.1", "A")}));
    spy.clear();
    // Fifteen ticks emit once and the sixteenth twice, which makes 17. The last signal still
    // carries the address, so the table is emptied after it.
    for (int i = 0; i < 16; ++i) tick(seeker);
    EXPECT_EQ(spy.count(), 17);
    EXPECT_EQ(spy.last().at(0).toStringList(), QStringList{"127.0.0.1"});
    EXPECT_EQ(tableCount(), 0);
}

TEST_F(SeekerTest, PreparingDiscoveryAgainKeepsOneRefreshPerTick)
{
    PXXSeeker seeker;
    seeker.discoverNet();
    seeker.discoverNet();
    orvsim::DiscoveryResponder responder;
    // collect calls discoverNet a third time. If each call connected the timer anew, one timeout
    // would emit three times and the count below would not be 1.
    ASSERT_TRUE(collect(seeker, responder, {orvsim::DiscoveryResponder::answer("A1", "127.0.0.1", "A")}));
    QSignalSpy spy(&seeker, &PXXSeeker::discoveredNetDevices);
    seeker.setEnabledNetTimer(true);
    ASSERT_TRUE(spy.wait(3000));
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
    seeker.setEnabledNetTimer(false);
    // Delivers what was already queued before the spy is cleared, so a late refresh is not taken
    // for a timer still running.
    QCoreApplication::processEvents();
    spy.clear();
    EXPECT_FALSE(spy.wait(700));  // stopped
}

} // namespace
