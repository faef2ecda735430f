// The Bluetooth transport and inquiry against a fake BlueZ: addresses, the result
// table's rules, the inquiry end to end through a scripted controller, cancelling,
// RFCOMM connections to the simulator with the PIN handed to the agent and never
// logged, and a machine without a Bluetooth stack or adapter.

#include "tests/link/fake_bt.h"
#include "tests/link/link_fixture.h"
#include "tests/link/log_capture.h"
#include "tests/sim/sim.h"

#include "link/bt.h"
#include "link/bt_ms.h"

#include <gtest/gtest.h>

using namespace linktest;
using fakebt::Fake;
using fakebt::Found;

namespace {

const char *kInstrument = "00:11:22:33:44:55";

class Bluetooth : public LinkTest {
protected:
    void SetUp() override
    {
        Fake::get().reset();
        bt_ms_set_backend(&Fake::backend);
        LinkTest::SetUp();
    }
    void TearDown() override
    {
        LinkTest::TearDown();
        bt_ms_set_backend(nullptr);
        Fake::get().reset();
        PXX_set_default_bt_pin("9305");
    }
    // Restarts the library, so that the stack is looked at again.
    void restart()
    {
        PXX_shut();
        ASSERT_EQ(PXX_init(nullptr, nullptr, nullptr), 0);
    }
};

// Every report of an inquiry, copied on the inquiry thread.
struct Reports {
    struct One {
        std::vector<comm_bt_inquiry_result_t> results;
        int done;
    };
    std::mutex m;
    std::condition_variable cv;
    std::vector<One> all;

    static void onResults(const comm_bt_inquiry_result_t *r, int count, int done, void *user)
    {
        auto *self = static_cast<Reports *>(user);
        std::lock_guard<std::mutex> g(self->m);
        self->all.push_back({std::vector<comm_bt_inquiry_result_t>(r, r + count), done});
        self->cv.notify_all();
    }
    bool waitDone(int ms = kStallMs)
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return !all.empty() && all.back().done; });
    }
    bool waitReports(size_t n, int ms = kStallMs)
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return all.size() >= n; });
    }
    std::vector<One> get()
    {
        std::lock_guard<std::mutex> g(m);
        return all;
    }
    int doneCount()
    {
        int n = 0;
        for (const One &o : get()) n += o.done ? 1 : 0;
        return n;
    }
};

TEST(BluetoothAddress, HexDigitsInOrder)
{
    uint64_t a = 0, b = 0;
    ASSERT_EQ(bt_parse_address("00:11:22:AA:bb:CC", &a), 0);
    ASSERT_EQ(bt_parse_address("001122aabbcc", &b), 0);
    EXPECT_EQ(a, 0x001122AABBCCull);
    EXPECT_EQ(a, b);
    ASSERT_EQ(bt_parse_address("(00-11-22-aa-bb-cc)", &b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(bt_parse_address("", &a), -1);
    EXPECT_EQ(bt_parse_address("::", &a), -1);
    EXPECT_EQ(bt_parse_address("00:11:22:33:44:55:66", &a), -1);  // more than 48 bits
}

TEST(BluetoothText, Utf8IsCutBetweenCharacters)
{
    char out[8];
    bt_copy_utf8(out, sizeof out, "abcde\xC3\xA4", 7);  // fits: 7 bytes and the terminator
    EXPECT_STREQ(out, "abcde\xC3\xA4");
    bt_copy_utf8(out, sizeof out, "abcdef\xC3\xA4", 8);  // the two-byte character does not fit
    EXPECT_STREQ(out, "abcdef");
    bt_copy_utf8(out, sizeof out, "abcd\xE2\x82\xAC" "x", 8);  // a three-byte one fits, x does not
    EXPECT_STREQ(out, "abcd\xE2\x82\xAC");
    bt_copy_utf8(out, sizeof out, "ab\0cd", 5);  // up to a NUL
    EXPECT_STREQ(out, "ab");
}

TEST(BluetoothResults, TableRules)
{
    std::unique_ptr<bt_inquiry_ctx> q(new bt_inquiry_ctx());
    q->cod_filter = PXX_BT_COD;
    EXPECT_EQ(bt_add_result(q.get(), "00:00:00:00:00:01", PXX_BT_COD, nullptr, 0), 0);
    EXPECT_EQ(bt_add_result(q.get(), "00:00:00:00:00:02", 0x5a020c, "Phone", 0), -1);  // another class
    EXPECT_EQ(bt_add_result(q.get(), "00:00:00:00:00:03", 0, "No class", 0), -1);
    // The same device again: one entry, its name filled in, its class kept for 0.
    EXPECT_EQ(bt_add_result(q.get(), "00:00:00:00:00:01", 0, "VN-16 1234", 0), 0);
    EXPECT_EQ(q->count, 1);
    EXPECT_STREQ(q->results[0].name, "VN-16 1234");
    EXPECT_EQ(q->results[0].cod, uint32_t(PXX_BT_COD));
    // Lower case is the same address.
    EXPECT_EQ(bt_add_result(q.get(), "00:00:00:00:00:01", 0, nullptr, 0), 0);
    EXPECT_STREQ(q->results[0].name, "VN-16 1234");

    // Texts are cut to their fields.
    std::string long_name(100, 'n');
    EXPECT_EQ(bt_add_result(q.get(), "AA:BB:CC:DD:EE:FF:00:11:22", PXX_BT_COD, long_name.c_str(), 0), 1);
    EXPECT_EQ(std::strlen(q->results[1].address), 19u);
    EXPECT_EQ(std::strlen(q->results[1].name), 63u);

    // A full table takes no new device, but still updates the ones it has.
    for (int i = q->count; i < COMM_BT_INQUIRY_MAX; ++i) {
        char a[20];
        std::snprintf(a, sizeof a, "10:00:00:00:%02X:%02X", i / 256, i % 256);
        ASSERT_EQ(bt_add_result(q.get(), a, PXX_BT_COD, nullptr, 0), i);
    }
    EXPECT_EQ(bt_add_result(q.get(), "20:00:00:00:00:00", PXX_BT_COD, nullptr, 0), -1);
    EXPECT_EQ(q->count, COMM_BT_INQUIRY_MAX);
    EXPECT_EQ(bt_add_result(q.get(), "00:00:00:00:00:01", 0, "Renamed", 0), 0);
    EXPECT_STREQ(q->results[0].name, "Renamed");
}

TEST_F(Bluetooth, InquiryFindsTheInstrumentsAndTheirNames)
{
    Fake::get().found = {
        {"00:11:22:33:44:55", PXX_BT_COD, "", "VN-16 0042", false},
        {"66:77:88:99:AA:BB", 0x5a020c, "", "A phone", true},          // not an instrument
        {"00:11:22:33:44:66", PXX_BT_COD, "HZ-8 \xC3\xA4", "", false},  // named in its extended result
        {"00:11:22:33:44:77", PXX_BT_COD, "", "", true},                // no name to be had
        {"00:11:22:33:44:55", PXX_BT_COD, "", "VN-16 0042", true},      // found twice
    };
    Reports reports;
    ASSERT_EQ(PXX_comm_bt_discover(Reports::onResults, &reports), 0);
    ASSERT_TRUE(reports.waitDone());
    std::vector<Reports::One> all = reports.get();
    EXPECT_EQ(reports.doneCount(), 1);
    EXPECT_EQ(all.back().done, 1);
    // One report per device found, one per name learnt, and the last one.
    ASSERT_EQ(all.size(), 5u + 1u + 1u);
    EXPECT_EQ(all[1].results.size(), 1u);  // the phone was not added, but reported
    for (size_t i = 0; i + 1 < all.size(); ++i) EXPECT_EQ(all[i].done, 0);

    const std::vector<comm_bt_inquiry_result_t> &r = all.back().results;
    ASSERT_EQ(r.size(), 3u);
    EXPECT_STREQ(r[0].address, "00:11:22:33:44:55");
    EXPECT_STREQ(r[0].name, "VN-16 0042");
    EXPECT_EQ(r[0].cod, uint32_t(PXX_BT_COD));
    EXPECT_STREQ(r[1].address, "00:11:22:33:44:66");
    EXPECT_STREQ(r[1].name, "HZ-8 \xC3\xA4");
    EXPECT_STREQ(r[2].address, "00:11:22:33:44:77");
    EXPECT_STREQ(r[2].name, "");

    // The inquiry asked: the general access code for 12.8 s, then the names of the
    // two instruments that came without one.
    std::vector<fakebt::Command> sent = Fake::get().sent();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0].ocf, 0x0001);
    EXPECT_EQ(sent[0].param, (std::vector<uint8_t>{0x33, 0x8B, 0x9E, 10, 0}));
    EXPECT_EQ(sent[1].ocf, 0x0019);
    EXPECT_EQ(sent[1].param[0], 0x55);  // least significant byte first
    EXPECT_EQ(sent[1].param[6], 1);     // its page scan repetition mode
    EXPECT_EQ(sent[1].param[8], 0x34);  // clock offset, marked valid
    EXPECT_EQ(sent[1].param[9], 0x92);
    EXPECT_EQ(sent[2].ocf, 0x0019);
    EXPECT_EQ(sent[2].param[0], 0x77);

    // The strings the results make, with the default PIN of the setting.
    PXX_set_default_bt_pin("4321");
    char out[4][COMM_CONN_STRING_SIZE];
    int count = 0;
    ASSERT_EQ(PXX_comm_bt_discover_wait(&out[0][0], 4, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(out[0], "BLTH/00:11:22:33:44:55/1/4321/60000/16769104/VN-16 0042");
    EXPECT_STREQ(out[2], "BLTH/00:11:22:33:44:77/1/4321/60000/16769104/Unknown");
    ASSERT_EQ(PXX_comm_bt_discover_wait(&out[0][0], 1, &count), 0);
    EXPECT_EQ(count, 1);
    comm_bt_inquiry_result_t recs[4];
    ASSERT_EQ(comm_bt_discover_wait_deprecated(recs, 4, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(recs[2].name, "Unknown");
}

TEST_F(Bluetooth, ASecondInquiryIsRefusedAndCancelEndsTheFirst)
{
    Fake::get().hold_inquiry = true;
    Fake::get().found = {{kInstrument, PXX_BT_COD, "VN-16", "", false}};
    Reports reports, second;
    ASSERT_EQ(PXX_comm_bt_discover(Reports::onResults, &reports), 0);
    ASSERT_TRUE(reports.waitReports(1));
    EXPECT_EQ(PXX_comm_bt_discover(Reports::onResults, &second), -2);
    // An inquiry that ran out ends the same way (the controller told to stop, one
    // report of its end): only a stall's length against its limit tells.
    auto start = Clock::now();
    PXX_comm_bt_discover_cancel();
    EXPECT_LT(msSince(start), BT_MS_INQUIRY_LIMIT_MS / 2);
    EXPECT_EQ(reports.doneCount(), 1);
    EXPECT_TRUE(second.get().empty());
    EXPECT_EQ(Fake::get().sent().back().ocf, 0x0002);  // the controller was told to stop

    // The next one runs again, with a table of its own.
    Fake::get().hold_inquiry = false;
    Fake::get().found.clear();
    ASSERT_EQ(PXX_comm_bt_discover(Reports::onResults, &second), 0);
    ASSERT_TRUE(second.waitDone());
    EXPECT_TRUE(second.get().back().results.empty());
    PXX_comm_bt_discover_cancel();  // nothing running: nothing to do
}

TEST_F(Bluetooth, AnInquiryThatCannotRunStillReportsItsEnd)
{
    const struct {
        int adapter;
        bool open_fails;
        int status;
    } cases[] = {{-1, false, 0}, {0, true, 0}, {0, false, 0x0C}};
    for (const auto &c : cases) {
        Fake::get().adapter_id = c.adapter;
        Fake::get().hci_open_fails = c.open_fails;
        Fake::get().inquiry_status = c.status;
        Fake::get().found = {{kInstrument, PXX_BT_COD, "VN-16", "", false}};
        Reports reports;
        ASSERT_EQ(PXX_comm_bt_discover(Reports::onResults, &reports), 0);
        ASSERT_TRUE(reports.waitDone()) << c.adapter << c.open_fails << c.status;
        ASSERT_EQ(reports.get().size(), 1u);
        EXPECT_TRUE(reports.get()[0].results.empty());
    }
    Fake::get().adapter_id = -1;
    EXPECT_EQ(PXX_bt_is_available(), 0);
    Fake::get().adapter_id = 0;
    EXPECT_EQ(PXX_bt_is_available(), 1);
}

TEST_F(Bluetooth, NoStackRefusesEverything)
{
    Fake::get().stack_ok = false;
    restart();
    EXPECT_EQ(PXX_bt_is_available(), 0);
    Reports reports;
    EXPECT_EQ(PXX_comm_bt_discover(Reports::onResults, &reports), -1);
    PXX_comm_bt_discover_cancel();
    Events ev;
    EXPECT_EQ(connectTo("BLTH/00:11:22:33:44:55/1/9305/1000/16769104/VN", ev, false), -1);
    EXPECT_TRUE(reports.get().empty());
}

TEST_F(Bluetooth, ConnectsToTheInstrumentWithItsPin)
{
    orvsim::Simulator sim(orvsim::configForType(23));
    ASSERT_GT(sim.listenTcp(), 0);
    Fake::get().target(kInstrument, fakebt::Target::Connect, sim.port());
    LogCapture log;
    Events ev;
    Conn link(connectTo("BLTH/001122334455/3/7291/2000/16769104/VN-8", ev));
    ASSERT_GT(link.id, 0);
    ASSERT_TRUE(ev.waitConnected());
    EXPECT_EQ(ev.snapshot(&Events::type), 23);
    EXPECT_EQ(Fake::get().connected(), std::vector<std::string>{"00:11:22:33:44:55 3"});
    EXPECT_EQ(Fake::get().agent(), (std::vector<std::string>{"register 00:11:22:33:44:55 7291", "unregister 1"}));
    EXPECT_TRUE(log.contains("NetBT socket connected to Bluetooth device '001122334455'."));

    char serial[8];
    int len = 0;
    EXPECT_EQ(PXX_send_cmd(link.id, 8007, 0, nullptr, 0, serial, 8, &len, nullptr, nullptr, 2000, 1), 0);
    sim.dropLine();
    ASSERT_TRUE(ev.waitClosed());
    EXPECT_EQ(ev.snapshot(&Events::disconnected), 1);
    EXPECT_FALSE(log.joined().find("7291") != std::string::npos) << log.joined();
}

TEST_F(Bluetooth, FailedConnectsAreConnectionErrors)
{
    Fake::get().target("00:11:22:33:44:01", fakebt::Target::Refuse);
    Fake::get().target("00:11:22:33:44:02", fakebt::Target::Hang);
    const struct {
        const char *conn;
        const char *message;
    } cases[] = {
        {"BLTH/00:11:22:33:44:01/1/7291/2000/16769104/X", "NetBT socket connection error '00:11:22:33:44:01'"},
        {"BLTH/00:11:22:33:44:02/1/7291/150/16769104/X", "NetBT socket connection timeout '00:11:22:33:44:02'!"},
        {"BLTH/zz-xx/1/7291/150/16769104/X", "NetBT socket connection error 'zz-xx': not a Bluetooth address"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        Events ev;
        int id = connectTo(c.conn, ev, false);
        ASSERT_GT(id, 0) << c.conn;
        ASSERT_TRUE(ev.waitClosed()) << c.conn;
        EXPECT_EQ(ev.snapshot(&Events::errors), 1) << c.conn;
        EXPECT_EQ(ev.snapshot(&Events::disconnected), 0) << c.conn;
        EXPECT_TRUE(log.contains(c.message)) << log.joined();
        EXPECT_EQ(log.joined().find("7291"), std::string::npos) << log.joined();
    }
    // Every agent registration was taken back.
    std::vector<std::string> a = Fake::get().agent();
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[1], "unregister 1");
    EXPECT_EQ(a[3], "unregister 2");

    // An unparsable string is logged with its PIN masked.
    LogCapture log;
    Events ev;
    EXPECT_EQ(connectTo("BLTH/00:11:22:33:44:01/one/7291/150/1/X", ev, false), -1);
    EXPECT_EQ(log.joined().find("7291"), std::string::npos) << log.joined();
}

TEST_F(Bluetooth, DisconnectEndsAConnectInProgress)
{
    Fake::get().target(kInstrument, fakebt::Target::Hang);
    Events ev;
    LogCapture log;
    int id = connectTo("BLTH/00:11:22:33:44:55/1/9305/60000/16769104/X", ev, false);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(eventually([&] { return Fake::get().connected().size() == 1; }, kStallMs));
    EXPECT_EQ(PXX_disconnect(id), 0);
    EXPECT_EQ(ev.snapshot(&Events::errors), 1);
    // Ended by the stop, not by its 60 s time-out.
    EXPECT_TRUE(log.contains("NetBT socket connection error '00:11:22:33:44:55': stopped")) << log.joined();
    EXPECT_FALSE(log.contains("NetBT socket connection timeout")) << log.joined();
}

TEST(BluetoothAgent, AnswersOnlyTheDeviceBeingConnected)
{
    int a = bt_agent_table_add("00:11:22:33:44:55", "7291");
    int b = bt_agent_table_add("66:77:88:99:AA:BB", "0000");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, a);
    char pin[16];
    EXPECT_EQ(bt_agent_answer_pin("/org/bluez/hci0/dev_00_11_22_33_44_55", pin, sizeof pin), 0);
    EXPECT_STREQ(pin, "7291");
    EXPECT_EQ(bt_agent_answer_pin("/org/bluez/hci1/dev_66_77_88_99_aa_bb", pin, sizeof pin), 0);
    EXPECT_STREQ(pin, "0000");
    for (const char *path : {"/org/bluez/hci0/dev_00_11_22_33_44_56", "/org/bluez/hci0/dev_00_11_22_33_44_55_",
                             "/org/bluez/hci0", "dev_", ""}) {
        EXPECT_EQ(bt_agent_answer_pin(path, pin, sizeof pin), -1) << path;
        EXPECT_STREQ(pin, "") << path;
    }
    bt_agent_table_remove(a);
    EXPECT_EQ(bt_agent_answer_pin("/org/bluez/hci0/dev_00_11_22_33_44_55", pin, sizeof pin), -1);
    bt_agent_table_remove(b);
}

TEST(BluetoothEvents, MalformedPacketsAreRefused)
{
    bt_hci_event ev;
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {0x04, 0x02},
        {0x02, 0x02, 0x00},                   // not an event packet
        {0x04, 0x02, 0x05, 1, 2, 3},          // shorter than its length
        {0x04, 0x02, 0x0F, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // two results in room for one
        {0x04, 0x2F, 0x05, 1, 0, 0, 0, 0},    // a short extended result
        {0x04, 0x07, 0x03, 0, 1, 2},          // a short name
        {0x04, 0x0F, 0x02, 0, 1},             // a short command status
    };
    for (const auto &p : bad) EXPECT_EQ(bt_hci_parse(p.data(), int(p.size()), &ev), -1) << p.size();

    // A name that fills its field without a terminator.
    std::vector<uint8_t> name = {0x04, 0x07, 255, 0, 1, 2, 3, 4, 5, 6};
    name.resize(3 + 255, 'N');
    ASSERT_EQ(bt_hci_parse(name.data(), int(name.size()), &ev), 0);
    EXPECT_EQ(std::strlen(ev.name), 248u);
    // Extended inquiry data whose field runs past the end.
    std::vector<uint8_t> eir = {0x04, 0x2F, 19, 1, 1, 2, 3, 4, 5, 6, 1, 0, 0x50, 0xE0, 0xFF, 0, 0, 0, 10, 0x09, 'a', 'b'};
    ASSERT_EQ(bt_hci_parse(eir.data(), int(eir.size()), &ev), 0);
    ASSERT_EQ(ev.count, 1);
    EXPECT_EQ(ev.found[0].cod, 0xFFE050u);
    EXPECT_STREQ(ev.found[0].name, "");
}

} // namespace
