// The serial transport's line settings and failures, on a pty pair of the test's own.

#include "tests/link/link_fixture.h"

#include "link/serial.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <thread>

using namespace linktest;

namespace {

// A pty whose slave the test also holds, to read the settings the link applied.
struct Pty {
    int master = -1, slave = -1;
    std::string path;
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master < 0 || grantpt(master) || unlockpt(master) || ptsname_r(master, name, sizeof name)) return;
        path = name;
        slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    ~Pty()
    {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
    termios settings() const
    {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
};

class Serial : public LinkTest {
protected:
    // Opens the line without identification and waits until the transport is open.
    bool open(const std::string &conn, Events &ev, int &id)
    {
        id = connectTo(conn, ev, false);
        if (id <= 0) return false;
        return eventually(
            [&] { return PXX_get_conn_state_id(id) == COMM_STATE_CONNECTED || ev.snapshot(&Events::errors); },
            kStallMs);
    }
};

const struct LineCase {
    int baud, data, stop, parity, flow;
    speed_t speed;
    tcflag_t size;
    bool cstopb, parenb, parodd, crtscts;
} kLines[] = {
    {9600, 7, 2, 2, 1, B9600, CS7, true, true, false, true},
    {115200, 8, 1, 0, 0, B115200, CS8, false, false, false, false},
    {57600, 6, 0, 1, 0, B57600, CS6, false, true, true, false},
    {19200, 5, 2, 0, 5, B19200, CS5, true, false, false, true},
};

TEST(SerialSettings, MadeFromTheConnectionString)
{
    termios old{};
    for (const LineCase &c : kLines) {
        termios t{};
        char notes[64];
        ASSERT_EQ(serial_make_termios(&old, c.baud, c.data, c.stop, c.parity, c.flow, &t, notes, sizeof notes), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.cstopb);
        EXPECT_EQ(bool(t.c_cflag & PARENB), c.parenb);
        EXPECT_EQ(bool(t.c_cflag & PARODD), c.parodd);
        EXPECT_EQ(bool(t.c_iflag & INPCK), c.parenb);
        EXPECT_EQ(bool(t.c_cflag & CRTSCTS), c.crtscts);
    }
    char notes[64];
    termios t{};
    serial_make_termios(&old, 9600, 7, 2, 2, 1, &t, notes, sizeof notes);
    EXPECT_STREQ(notes, "even parity,RTS/CTS flow control");

    // Parity 3 and stop bits 7 keep what the port had.
    termios had{};
    had.c_cflag = PARENB | PARODD | CSTOPB;
    had.c_iflag = INPCK;
    ASSERT_EQ(serial_make_termios(&had, 9600, 8, 7, 3, 0, &t, notes, sizeof notes), 0);
    EXPECT_TRUE(t.c_cflag & PARENB);
    EXPECT_TRUE(t.c_cflag & PARODD);
    EXPECT_TRUE(t.c_iflag & INPCK);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_STREQ(notes, "no flow control");

    EXPECT_EQ(serial_make_termios(&old, 12345, 8, 1, 0, 0, &t, notes, sizeof notes), -1) << "no such speed";
    EXPECT_EQ(serial_make_termios(&old, 9600, 9, 1, 0, 0, &t, notes, sizeof notes), -1);
}

// A pty keeps the speed, stop bits and handshake (it forces 8 data bits, no parity).
TEST_F(Serial, PortIsOpenedWithThoseSettings)
{
    for (const LineCase &c : kLines) {
        Pty pty;
        ASSERT_GE(pty.slave, 0);
        char conn[COMM_CONN_STRING_SIZE];
        ASSERT_EQ(comm_make_conn_string_serial_path(conn, pty.path.c_str(), c.baud, c.data, c.stop, c.parity, c.flow), 0);
        Events ev;
        int id;
        ASSERT_TRUE(open(conn, ev, id)) << conn;
        Conn link(id);
        ASSERT_EQ(ev.snapshot(&Events::errors), 0) << conn;
        termios t = pty.settings();
        EXPECT_EQ(cfgetospeed(&t), c.speed) << conn;
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.cstopb) << conn;
        EXPECT_EQ(bool(t.c_cflag & CRTSCTS), c.crtscts) << conn;
        EXPECT_FALSE(t.c_iflag & (IXON | IXOFF)) << conn;
        EXPECT_FALSE(t.c_lflag & (ICANON | ECHO)) << "raw: " << conn;
        EXPECT_FALSE(t.c_oflag & OPOST) << "raw: " << conn;
    }
}

TEST_F(Serial, StopBitsOutsideTheirValuesKeepTheSettingAsRead)
{
    Pty pty;
    termios before = pty.settings();
    before.c_cflag |= CSTOPB;
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &before), 0);
    Events ev;
    int id;
    ASSERT_TRUE(open("USRT/(" + pty.path + ")/9600/8/7/3/0", ev, id));
    Conn link(id);
    EXPECT_TRUE(pty.settings().c_cflag & CSTOPB);
}

TEST_F(Serial, BytesCrossTheLineUnchanged)
{
    Pty pty;
    Events ev;
    int id;
    ASSERT_TRUE(open("USRT/(" + pty.path + ")/115200/8/1/0/0", ev, id));
    Conn link(id);
    // Bytes a terminal would translate (CR, LF, XON, XOFF, DEL) go out as they are.
    const uint8_t payload[] = {'\r', '\n', 17, 19, 127, 0, 3};
    ASSERT_EQ(PXX_send_cmd(id, 8100, 0, payload, 7, nullptr, 0, nullptr, nullptr, nullptr, 100, 0), 0);
    std::vector<uint8_t> got;
    ASSERT_TRUE(eventually([&] {
        uint8_t buf[64];
        ssize_t n = read(pty.master, buf, sizeof buf);
        if (n > 0) got.insert(got.end(), buf, buf + n);
        return got.size() >= 20;
    }, kStallMs));
    EXPECT_EQ(got, frame(8100, 100, 0, std::vector<uint8_t>(payload, payload + 7)));
}

TEST_F(Serial, DevicesThatCannotBeOpenedAreConnectionErrors)
{
    for (const char *path : {"/nonexistent/ttyX", "/etc/hostname", "/dev/null"}) {
        Events ev;
        Conn link(connectTo(std::string("USRT/(") + path + ")/9600/8/1/0/0", ev));
        ASSERT_GT(link.id, 0) << path;
        ASSERT_TRUE(ev.waitClosed(kStallMs)) << path;
        EXPECT_EQ(ev.snapshot(&Events::errors), 1) << path;
        EXPECT_EQ(ev.snapshot(&Events::disconnected), 0) << path;
    }
}

// A stop ends the transport's wait, not its time-out; the connection's idle wait is
// one of them, so a disconnect returns with the closed report given. The other end
// going away closes the line.
TEST_F(Serial, DisconnectEndsTheWaitAndHangUpClosesTheLine)
{
    {
        Pty pty;
        void *ctx = nullptr;
        ASSERT_EQ(serial_init(&ctx), 0);
        ASSERT_EQ(serial_set_params(ctx, 1, pty.path.c_str(), 115200, 8, 1, 0, 0), 0);
        ASSERT_EQ(serial_connect(ctx), 0);
        serial_waitset(ctx, COMM_WAIT_READ);
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it wait
            serial_disconnect(ctx);
        });
        auto t0 = Clock::now();
        EXPECT_EQ(serial_waitfor(&ctx, 1, 2 * kStallMs), 0);
        const int64_t took = msSince(t0);
        stopper.join();
        int extra = -1;
        EXPECT_EQ(serial_waitget(ctx, 0xFF, &extra), COMM_WAIT_STOP);
        // A wait that ran out with the stop asked reads the same: only a stall's length tells.
        EXPECT_LT(took, kStallMs);
        serial_free(&ctx);
    }
    {
        Pty pty;
        Events ev;
        int id;
        ASSERT_TRUE(open("USRT/(" + pty.path + ")/115200/8/1/0/0", ev, id));
        EXPECT_EQ(PXX_disconnect(id), 0);
        EXPECT_EQ(ev.snapshot(&Events::disconnected), 1);
    }
    Pty pty;
    Events ev;
    int id;
    ASSERT_TRUE(open("USRT/(" + pty.path + ")/115200/8/1/0/0", ev, id));
    Conn link(id);
    close(pty.master);  // the other end goes away
    pty.master = -1;
    ASSERT_TRUE(ev.waitClosed(kStallMs));
    EXPECT_EQ(ev.snapshot(&Events::disconnected), 1);
}

} // namespace
