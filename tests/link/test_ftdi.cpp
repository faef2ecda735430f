// The FTDI transport's logic against a fake library: line settings, failing steps,
// identification end to end to the simulator, short transfers, a converter pulled
// out mid-transfer, the listing and the EEPROM.

#include "tests/link/fake_ftdi.h"
#include "tests/link/link_fixture.h"
#include "tests/link/log_capture.h"
#include "tests/sim/sim.h"

#include "link/usb_ftdi.h"
#include "link/utils.h"

#include <gtest/gtest.h>

using namespace linktest;
using fakeftdi::Fake;

namespace {

// Runs the link on the fake library. The fake is in place before LinkTest sets up and is removed
// only after LinkTest has torn down, so the link does not lose its backend while a connection may
// still be using it.
class Ftdi : public LinkTest {
protected:
    void SetUp() override
    {
        Fake::get().reset();
        usbftdi_set_backend(&Fake::backend);
        LinkTest::SetUp();
    }
    void TearDown() override
    {
        LinkTest::TearDown();
        // FtdiListing below runs without this fixture and expects no fake to be left behind.
        usbftdi_set_backend(nullptr);
        Fake::get().reset();
    }
    // Opens the line without identification; true when the transport opened.
    bool open(const std::string &conn, Events &ev, int &id)
    {
        // A positive id does not mean that the converter opened: the open's outcome comes later,
        // as a state or an error event.
        id = connectTo(conn, ev, false);
        if (id <= 0) return false;
        // An error ends the wait too, so a failed open does not cost the whole kStallMs. As either
        // outcome satisfies the wait, the state is read again for the result.
        eventually([&] { return PXX_get_conn_state_id(id) == COMM_STATE_CONNECTED || ev.snapshot(&Events::errors); },
                   kStallMs);
        return PXX_get_conn_state_id(id) == COMM_STATE_CONNECTED;
    }
    // The calls after the open.
    std::vector<std::string> setupCalls()
    {
        std::vector<std::string> c = Fake::get().calls();
        // Only a leading open entry is dropped, so the lists compared in the tests begin with the
        // purge.
        if (!c.empty() && c[0].rfind("open ", 0) == 0) c.erase(c.begin());
        return c;
    }
};

// Data bits other than 5 to 8 become 8. Stop settings 1, 2 and 3 become the converter's 0, 1 and
// 2, and other values become 0. Parity passes only as 1 or 2, and flow control only as 1.
TEST(FtdiSettings, SerialModeTable)
{
    const struct {
        int data, stop, parity, flow;
        usbftdi_line want;
    } cases[] = {
        {8, 1, 0, 0, {8, 0, 0, 0}},
        {9, 0, 0, 0, {8, 0, 0, 0}},   // no 9-bit words: 8
        {4, 0, 0, 0, {8, 0, 0, 0}},
        {5, 0, 0, 0, {5, 0, 0, 0}},
        {6, 0, 0, 0, {6, 0, 0, 0}},
        {7, 0, 0, 0, {7, 0, 0, 0}},
        {8, 2, 0, 0, {8, 1, 0, 0}},   // the converter's one and a half
        {8, 3, 0, 0, {8, 2, 0, 0}},   // the converter's two
        {8, 4, 0, 0, {8, 0, 0, 0}},
        {8, -1, 0, 0, {8, 0, 0, 0}},
        {8, 1, 1, 0, {8, 0, 1, 0}},
        {8, 1, 2, 0, {8, 0, 2, 0}},
        {8, 1, 3, 0, {8, 0, 0, 0}},   // mark parity is not passed on
        {8, 1, 0, 1, {8, 0, 0, 1}},
        {8, 1, 0, 2, {8, 0, 0, 0}},   // only 1 is RTS/CTS
    };
    for (const auto &c : cases) {
        // Starting from -1, a field the function leaves unset fails the comparison.
        usbftdi_line l{-1, -1, -1, -1};
        usbftdi_line_settings(c.data, c.stop, c.parity, c.flow, &l);
        EXPECT_EQ(l.bits, c.want.bits) << c.data;
        EXPECT_EQ(l.stop, c.want.stop) << c.stop;
        EXPECT_EQ(l.parity, c.want.parity) << c.parity;
        EXPECT_EQ(l.rtscts, c.want.rtscts) << c.flow;
    }
}

TEST_F(Ftdi, SerialModeSetsTheLineAndUsbModeLeavesItAlone)
{
    Fake::get().add("VN-16", "FT100");
    {
        Events ev;
        int id;
        ASSERT_TRUE(open("USBS/FT100/38400/9/3/2/1", ev, id));
        // The string asks for 9 data bits, stop setting 3, parity 2 and flow 1. By the table above
        // that becomes 8, 2, 2 and 1. The comparison covers the order of the calls too, with the
        // purge first.
        EXPECT_EQ(setupCalls(), (std::vector<std::string>{"purge", "baud 38400", "line 8 2 2", "flow 1"}));
        PXX_disconnect(id);
    }
    // setupCalls() returns everything recorded, so the record has to be emptied before the next
    // connection.
    Fake::get().reset();
    Fake::get().add("VN-16", "FT100");
    for (const char *conn : {"USBF/FT100", "USBF/FT100/1209/0001"}) {
        Events ev;
        int id;
        ASSERT_TRUE(open(conn, ev, id)) << conn;
        EXPECT_EQ(setupCalls(), std::vector<std::string>{"purge"}) << conn;
        PXX_disconnect(id);
        // The device is already closed when PXX_disconnect returns, so no wait is needed here.
        EXPECT_EQ(Fake::get().calls().back(), "close");
        Fake::get().reset();
        Fake::get().add("VN-16", "FT100");
    }
}

// The converter's fail flags are chosen through member pointers, one step at a time. The
// connection is a USBS one because USBF stops after the purge and would never reach the baud, line
// and flow steps.
TEST_F(Ftdi, EachFailingStepIsAConnectionError)
{
    const struct {
        bool fakeftdi::Device::*fail;
        const char *message;
    } steps[] = {
        {&fakeftdi::Device::fail_open, "Could not open device 'FT7'!"},
        {&fakeftdi::Device::fail_purge, "Could not purge buffers 'FT7'!"},
        {&fakeftdi::Device::fail_baud, "Could not set baud rate 'FT7'!"},
        {&fakeftdi::Device::fail_line, "Could not set data characteristics 'FT7'!"},
        {&fakeftdi::Device::fail_flow, "Could not set flow control 'FT7'!"},
    };
    for (const auto &s : steps) {
        Fake::get().reset();
        auto d = Fake::get().add("x", "FT7");
        (*d).*(s.fail) = true;
        // A new capture in each round keeps an earlier step's message from passing for this one's.
        LogCapture log;
        Events ev;
        int id = connectTo("USBS/FT7/9600/8/1/0/0", ev, false);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(ev.waitClosed()) << s.message;
        // A line that never came up reports an error and no disconnect;
        // PulledOutMidTransferClosesOnce shows the opposite for a line that was up.
        EXPECT_EQ(ev.snapshot(&Events::errors), 1) << s.message;
        EXPECT_EQ(ev.snapshot(&Events::disconnected), 0) << s.message;
        EXPECT_TRUE(log.contains(s.message)) << log.joined();
        EXPECT_EQ(d->opens.load(), d->closes.load()) << s.message;  // nothing left open
    }
    // A converter that is not attached at all.
    Events ev;
    int id = connectTo("USBF/NOTHERE", ev, false);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(ev.waitClosed());
    EXPECT_EQ(ev.snapshot(&Events::errors), 1);
}

// The fake carries the bytes between the link and a simulated instrument listening on TCP, so real
// frames pass through the transport. With three bytes per write, a 13-byte request takes five
// writes, and each reply has to be put together from single bytes.
TEST_F(Ftdi, IdentifiesThroughTheConverter)
{
    orvsim::Simulator sim(orvsim::configForType(12));
    ASSERT_GT(sim.listenTcp(), 0);
    auto d = Fake::get().add("HZ-8", "FTHZ8");
    d->peer_port = sim.port();
    d->max_read = 1;   // a byte per read
    d->max_write = 3;  // three bytes per write
    Events ev;
    Conn link(connectTo("USBF/FTHZ8/1209/0001", ev));
    ASSERT_GT(link.id, 0);
    ASSERT_TRUE(ev.waitConnected());
    EXPECT_EQ(ev.snapshot(&Events::type), 12);

    char serial[16] = {0};
    int len = 0;
    // The reply capacity given is 8, though the buffer is longer.
    EXPECT_EQ(PXX_send_cmd(link.id, 8007, 0, nullptr, 0, serial, 8, &len, nullptr, nullptr, 2000, 1), 0);
    EXPECT_EQ(len, 8);
}

TEST_F(Ftdi, PulledOutMidTransferClosesOnce)
{
    orvsim::Simulator sim(orvsim::configForType(12));
    ASSERT_GT(sim.listenTcp(), 0);
    auto d = Fake::get().add("HZ-8", "FTHZ8");
    d->peer_port = sim.port();
    Events ev;
    Conn link(connectTo("USBF/FTHZ8", ev));
    ASSERT_TRUE(ev.waitConnected());
    // Identification probes ask for the serial and a late answer to one could
    // meet a later serial request: the silent request is another one.
    sim.addFault({orvsim::FaultKind::Silence, -1, 8001, 0});
    bool seen = false;
    Clock::time_point pulled;
    // The command below blocks this thread, so another one pulls the converter, and only once the
    // simulator has the request. That places the removal inside the wait for the reply. seen and
    // pulled are plain variables, read only after the join.
    std::thread pull([&] {
        seen = sim.waitForRequests(1, 8001, kStallMs);
        pulled = Clock::now();
        d->removed = true;
    });
    // The time-out is twice the bound checked below, so a command that merely timed out fails that
    // check.
    int r = PXX_send_cmd(link.id, 8001, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 2 * kStallMs, 1);
    const Clock::time_point answered = Clock::now();
    pull.join();
    EXPECT_EQ(r, PXX_RESULT_NO_REPLY);
    ASSERT_TRUE(seen);
    // Woken by the close, not by the time-out: both give 255, only a stall's length tells.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(answered - pulled).count(), kStallMs);
    ASSERT_TRUE(ev.waitClosed(kStallMs));
    EXPECT_EQ(ev.snapshot(&Events::disconnected), 1);
    EXPECT_EQ(ev.snapshot(&Events::errors), 0);
    EXPECT_TRUE(eventually([&] { return PXX_get_conn_state_id(link.id) == 0; }, kStallMs));
    // With the connection gone the command is refused with -1; it does not end as a request
    // without a reply.
    EXPECT_EQ(PXX_send_cmd(link.id, 8007, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 500, 1), -1);
}

TEST_F(Ftdi, FailedWriteFailsTheCommand)
{
    auto d = Fake::get().add("x", "FTW");
    Events ev;
    int id;
    ASSERT_TRUE(open("USBF/FTW", ev, id));
    Conn link(id);
    LogCapture log;
    d->fail_write = true;
    uint8_t b[3] = {1, 2, 3};
    EXPECT_EQ(comm_write(id, b, 3, nullptr, 500), -1);
    EXPECT_TRUE(log.contains("Error writing data to ftdi usb port!"));
    // The failed write did not close the line: the same id writes again once the fault is gone.
    // The earlier call also shows that written may be null.
    d->fail_write = false;
    int written = 0;
    EXPECT_EQ(comm_write(id, b, 3, &written, 500), 0);
    EXPECT_EQ(written, 3);
}

// The converter has no arrival event, so its wait polls the device; a stop ends it
// as its result word says, not its time-out. The connection's idle wait is one of
// them: a disconnect returns with the closed report given.
TEST_F(Ftdi, DisconnectEndsAnIdleWaitPromptly)
{
    Fake::get().add("x", "FTI");
    // The first half drives the transport directly, without a connection's own thread, so the
    // result word of the wait can be read.
    void *ctx = nullptr;
    ASSERT_EQ(usbftdi_init(&ctx), 0);
    ASSERT_EQ(usbftdi_set_params(ctx, 1, "FTI", 0, 8, 1, 0, 0), 0);
    ASSERT_EQ(usbftdi_connect(ctx), 0);
    // The wait is armed for reading before waitfor, and no data comes, so only the stop or the
    // time-out can end it.
    usbftdi_waitset(ctx, COMM_WAIT_READ);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it wait
        usbftdi_disconnect(ctx);
    });
    EXPECT_EQ(usbftdi_waitfor(&ctx, 1, 2 * kStallMs), 0);
    // The stopper uses ctx, so it has to finish before the context is read and freed.
    stopper.join();
    int extra = -1;
    EXPECT_EQ(usbftdi_waitget(ctx, 0xFF, &extra), COMM_WAIT_STOP);
    usbftdi_free(&ctx);

    Events ev;
    int id;
    ASSERT_TRUE(open("USBF/FTI", ev, id));
    EXPECT_EQ(PXX_disconnect(id), 0);
    // Read without waiting: the report has to be delivered before PXX_disconnect returns.
    EXPECT_EQ(ev.snapshot(&Events::disconnected), 1);
}

TEST_F(Ftdi, ListingFiltersAndFormats)
{
    Fake::get().add("VN-16 USB", "FTA001");
    Fake::get().add("", "FTNODESC");         // no description: not listed
    Fake::get().add("HZ-8 USB", "FTB002");
    Fake::get().add("VN-16 USB", "FT/BAD");  // would break the connection string
    Fake::get().add("VN-17 USB", "FTA003");

    // Both tables are passed as flat pointers, so each row must have exactly the library's text
    // size for entry i to land in row i.
    char desc[8][USBFTDI_DESC_SIZE];
    char strings[8][COMM_CONN_STRING_SIZE];
    int count = -1;
    ASSERT_EQ(comm_list_devices_ftdi(&desc[0][0], &strings[0][0], 8, &count, "", "", 0x1209, 1), 0);
    ASSERT_EQ(count, 3);
    // The vendor and product numbers passed in are written as four hex digits, so 1 becomes 0001.
    EXPECT_STREQ(strings[0], "USBF/FTA001/1209/0001");
    EXPECT_STREQ(desc[0], "VN-16 USB");
    EXPECT_STREQ(strings[1], "USBF/FTB002/1209/0001");
    EXPECT_STREQ(strings[2], "USBF/FTA003/1209/0001");

    // The question mark stands for any one character, and the pattern needs to match only the
    // start of the description: VN-1? U takes VN-16 USB and VN-17 USB. FTA likewise matches the
    // start of the serial. A null output table is skipped.
    ASSERT_EQ(comm_list_devices_ftdi(&desc[0][0], nullptr, 8, &count, "VN-1? U", "FTA", 0, 0), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(desc[1], "VN-17 USB");
    // Three converters qualify, but count tells how many entries were written, here the one there
    // was room for. Null filters are accepted.
    ASSERT_EQ(comm_list_devices_ftdi(nullptr, &strings[0][0], 1, &count, nullptr, nullptr, 0x403, 0x6001), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(strings[0], "USBF/FTA001/0403/6001");

    Fake::get().list_fails = true;
    EXPECT_EQ(comm_list_devices_ftdi(nullptr, &strings[0][0], 8, &count, "", "", 0, 0), -1);
    // A failed listing sets count to 0, so the 1 from the call before does not survive.
    EXPECT_EQ(count, 0);
}

TEST(FtdiListing, NeedsTheLibrary)
{
    // Starting at 5 shows that count is written on failure too.
    int count = 5;
    char s[COMM_CONN_STRING_SIZE];
    EXPECT_EQ(comm_list_devices_ftdi(nullptr, s, 1, &count, "", "", 0, 0), -1);
    EXPECT_EQ(count, 0);
}

// A 128-byte image with its checksum in place.
void fillImage(uint16_t *words)
{
    // The words run 0x1000, 0x1007, 0x100E and so on, all different, so a misplaced one shows.
    // Word 63 is kept for the checksum.
    for (int i = 0; i < 63; ++i) words[i] = uint16_t(0x1000 + i * 7);
    uint8_t image[128];
    for (int i = 0; i < 64; ++i) utils_put_u16(image + 2 * i, words[i]);
    words[63] = ftdi_eeprom_checksum(image);
}

TEST_F(Ftdi, EepromReadChecksAWholeImage)
{
    auto d = Fake::get().add("x", "FTE");
    fillImage(d->eeprom);
    Events ev;
    int id;
    ASSERT_TRUE(open("USBF/FTE", ev, id));
    Conn link(id);

    uint8_t buf[128];
    LogCapture log;
    // Reading all 128 bytes brings the checksum comparison with it, and both values are logged
    // even when they agree.
    ASSERT_EQ(comm_ftdi_read_eeprom(id, buf, 128), 0);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(utils_get_u16(buf + 2 * i), d->eeprom[i]);
    char want[80];
    std::snprintf(want, sizeof want, "Calc chsum = 0x%.4x, eeprom checksum = 0x%.4x", d->eeprom[63], d->eeprom[63]);
    EXPECT_TRUE(log.contains(want)) << log.joined();

    uint16_t good = d->eeprom[63];
    // Only the stored checksum changes, so the calculated value stays the same and the two differ
    // by one bit.
    d->eeprom[63] = uint16_t(good ^ 1);
    EXPECT_EQ(comm_ftdi_read_eeprom(id, buf, 128), -1);
    std::snprintf(want, sizeof want, "Calc chsum = 0x%.4x, eeprom checksum = 0x%.4x", good, good ^ 1);
    EXPECT_TRUE(log.contains(want)) << log.joined();
    EXPECT_TRUE(log.contains("FTDI EEPROM checksum error!"));

    // Part of the image: no checksum, and nothing past the words asked for.
    std::memset(buf, 0xEE, sizeof buf);
    // Eleven bytes hold five whole words. Word 4 fills bytes 8 and 9, and byte 10 keeps its
    // filling. The call succeeds although the stored checksum is still wrong.
    EXPECT_EQ(comm_ftdi_read_eeprom(id, buf, 11), 0);
    EXPECT_EQ(utils_get_u16(buf + 8), d->eeprom[4]);
    EXPECT_EQ(buf[10], 0xEE);

    d->fail_eeprom_read_at = 3;
    // A word that cannot be read gives -7, which a caller can tell from the -1 of a wrong
    // checksum.
    EXPECT_EQ(comm_ftdi_read_eeprom(id, buf, 128), -7);
    EXPECT_TRUE(log.contains("FTDI could not read EEPROM data!"));
}

TEST_F(Ftdi, EepromWriteErasesThenWritesInOrder)
{
    auto d = Fake::get().add("x", "FTE");
    Events ev;
    int id;
    ASSERT_TRUE(open("USBF/FTE", ev, id));
    Conn link(id);
    uint16_t words[64];
    fillImage(words);
    uint8_t image[128];
    for (int i = 0; i < 64; ++i) utils_put_u16(image + 2 * i, words[i]);
    // The image has only 128 bytes, so the cap also keeps the call from reading past its end.
    ASSERT_EQ(comm_ftdi_write_eeprom(id, image, 200), 0);  // at most 128 bytes
    std::vector<std::string> c = setupCalls();
    ASSERT_EQ(c.size(), 66u);  // purge, erase, 64 words
    EXPECT_EQ(c[1], "erase");
    // The words start at entry 2, behind the purge and the erase.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(c[2 + i], "eeprom " + std::to_string(i));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(d->eeprom[i], words[i]);
    uint8_t back[128];
    // A result of 0 for the whole image means that the checksum word arrived intact as well.
    EXPECT_EQ(comm_ftdi_read_eeprom(id, back, 128), 0);

    LogCapture log;
    d->fail_eeprom_write_at = 5;
    EXPECT_EQ(comm_ftdi_write_eeprom(id, image, 128), -9);
    EXPECT_TRUE(log.contains("FTDI could not write EEPROM data!"));
}

TEST_F(Ftdi, EepromNeedsAnOpenConverterConnection)
{
    uint8_t buf[128];
    // Ids that belong to no connection, whether zero, unused or negative, are refused.
    EXPECT_EQ(comm_ftdi_read_eeprom(0, buf, 128), -1);
    EXPECT_EQ(comm_ftdi_read_eeprom(12345, buf, 128), -1);
    EXPECT_EQ(comm_ftdi_write_eeprom(-3, buf, 128), -1);

    // A connection over another transport is not a converter.
    RawPeer peer;
    Events ev;
    Conn link(connectTo(peer.connString(), ev, false));
    ASSERT_TRUE(peer.accept());
    // Once the line is connected, the refusal can only be due to its transport.
    ASSERT_TRUE(eventually([&] { return PXX_get_conn_state_id(link.id) == COMM_STATE_CONNECTED; }, kStallMs));
    EXPECT_EQ(comm_ftdi_read_eeprom(link.id, buf, 128), -1);

    PXX_shut();
    EXPECT_EQ(comm_ftdi_read_eeprom(1, buf, 128), -1);
    // Started again because link and the fixture's tear-down still have to run after this line.
    ASSERT_EQ(PXX_init(nullptr, nullptr, nullptr), 0);
}

} // namespace
