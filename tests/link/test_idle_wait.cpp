// A thread's idle wait (the GUI thread keeps its window alive with it): a command
// that waits long for its answer waits in slices and calls it between them. The
// wait ends as it would in one piece (the same result, the same reply), a give-up
// and the line's end end it at once, other threads wait in one piece, and a command
// sent from inside the idle wait, on any connection, is refused unwritten.

#include "link/comm.h"
#include "tests/link/link_fixture.h"
#include "tests/link/log_capture.h"
#include "tests/sim/sim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace linktest;

namespace {

typedef std::vector<uint8_t> Bytes;
const int kCmd = 8100; // answered with the request's payload

// What this thread's idle wait heard, and what it does on each slice.
struct Heard {
    int slices = 0;
    int dones = 0;
    std::vector<int> waited; // ms, per slice
    bool doneLast = true;    // the done came after every slice
    std::function<void()> onSlice;
};
Heard g_heard;

int idleWait(int, int waitedMs, int phase)
{
    if (phase == PXX_IDLE_SLICE) {
        ++g_heard.slices;
        g_heard.waited.push_back(waitedMs);
        g_heard.doneLast = false;
        if (g_heard.onSlice) g_heard.onSlice();
    } else if (phase == PXX_IDLE_DONE) {
        ++g_heard.dones;
        g_heard.doneLast = true;
    }
    return 0;
}

enum class Line { Tcp, Pty };

orvsim::Simulator *echoing(orvsim::Simulator *sim)
{
    sim->setHandler(kCmd, [](orvsim::Instrument &, const orvsim::Request &r) {
        orvsim::Reply rep = orvsim::Reply::ok(r.payload);
        rep.param = 0x1234;
        return rep;
    });
    return sim;
}

class IdleWait : public LinkTest, public ::testing::WithParamInterface<Line> {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        g_heard = Heard();
        sim_.reset(echoing(new orvsim::Simulator(orvsim::configForType(12))));
        id_ = open(*sim_, ev_);
        ASSERT_GT(id_, 0);
        PXX_set_thread_idle_wait(idleWait);
    }
    void TearDown() override
    {
        PXX_set_thread_idle_wait(nullptr);
        g_heard = Heard();
        if (id_ > 0) PXX_disconnect(id_);
        sim_.reset();
        LinkTest::TearDown();
    }
    int open(orvsim::Simulator &sim, Events &ev)
    {
        std::string conn;
        if (GetParam() == Line::Tcp) {
            if (sim.listenTcp() <= 0) return -1;
            conn = sim.tcpConnString();
        } else {
            if (sim.openPty().empty()) return -1;
            conn = sim.ptyConnString();
        }
        const int id = connectTo(conn, ev);
        return id > 0 && ev.waitConnected() ? id : -1;
    }

    // One numbered request and what came of it.
    struct Outcome {
        int result = 99;
        int len = -1;
        int value = -1;
        int status = -1;
        Bytes reply;
        bool operator==(const Outcome &o) const
        {
            return result == o.result && len == o.len && value == o.value && status == o.status && reply == o.reply;
        }
    };
    Outcome ask(int conn, uint8_t n, int timeout, int wait = PXX_WAIT)
    {
        Outcome o;
        o.reply.assign(32, 0);
        const uint8_t req[2] = {n, uint8_t(n + 1)};
        o.result = PXX_send_cmd(conn, kCmd, 0, req, 2, o.reply.data(), 32, &o.len, &o.value, &o.status, timeout, wait);
        return o;
    }
    // The same on a thread of its own, which sets no idle wait.
    Outcome askOnThread(int conn, uint8_t n, int timeout, int wait = PXX_WAIT)
    {
        Outcome o;
        std::thread t([&] { o = ask(conn, n, timeout, wait); });
        t.join();
        return o;
    }
    // Brings the line back in step after a row, whatever the row left.
    void settle()
    {
        sim_->clearFaults();
        sim_->setReplyDelay(0);
        EXPECT_EQ(ask(id_, 200, 3000).result, 0);
    }

    Events ev_;
    std::unique_ptr<orvsim::Simulator> sim_;
    int id_ = -1;
};

struct Row {
    const char *name;
    std::vector<orvsim::Fault> faults;
    int replyDelayMs;
    int timeout;
    int wait;
    int result;
};

// clang-format off
const Row kRows[] = {
    {"a reply held a while", {{orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 1200}}, 0, 3000, PXX_WAIT, 0},
    {"a reply that never comes", {{orvsim::FaultKind::Silence, 1, kCmd, 0}}, 0, 700, PXX_WAIT, 255},
    {"a slow refusal", {{orvsim::FaultKind::Refuse, 1, kCmd, 0}}, 600, 3000, PXX_WAIT, 1},
    {"a slow retry frame, then the reply", {{orvsim::FaultKind::Retry, 1, kCmd, 0}}, 400, 3000, PXX_WAIT, 0},
    {"a lost read, asked again", {{orvsim::FaultKind::Silence, 1, kCmd, 0}}, 0, 700, PXX_WAIT_READ, 0},
    {"an instrument busy with it", {{orvsim::FaultKind::Busy, 1, kCmd, 0, 0, 1000}}, 0, 3000, PXX_WAIT, 0},
};
// clang-format on

TEST_P(IdleWait, ASlicedWaitEndsAsAWaitInOnePiece)
{
    uint8_t n = 1;
    for (const Row &row : kRows) {
        SCOPED_TRACE(row.name);
        for (const orvsim::Fault &f : row.faults) sim_->addFault(f);
        sim_->setReplyDelay(row.replyDelayMs);
        g_heard = Heard();
        const Outcome sliced = ask(id_, n, row.timeout, row.wait);
        const Heard heard = g_heard;
        settle();

        for (const orvsim::Fault &f : row.faults) sim_->addFault(f);
        sim_->setReplyDelay(row.replyDelayMs);
        g_heard = Heard();
        const Outcome whole = askOnThread(id_, n, row.timeout, row.wait);
        EXPECT_EQ(g_heard.slices + g_heard.dones, 0) << "another thread waited in slices";
        settle();

        EXPECT_EQ(sliced.result, row.result);
        EXPECT_TRUE(sliced == whole) << "sliced " << sliced.result << " len " << sliced.len << ", in one piece "
                                     << whole.result << " len " << whole.len;
        if (row.result == 0) {
            EXPECT_EQ(sliced.len, 2);
            EXPECT_EQ(sliced.reply[0], n) << "its own reply";
            EXPECT_EQ(sliced.value, 0x1234);
        }
        // Each of these waits far longer than a slice.
        EXPECT_GT(heard.slices, 0);
        EXPECT_EQ(heard.dones, 1) << "once, as the command returned";
        EXPECT_TRUE(heard.doneLast);
        EXPECT_TRUE(std::is_sorted(heard.waited.begin(), heard.waited.end())) << "counted from the command's start";
        n = uint8_t(n + 2);
    }
}

TEST_P(IdleWait, ACommandFromInsideTheWaitIsRefusedUnwritten)
{
    orvsim::Simulator other(orvsim::configForType(12));
    echoing(&other);
    Events otherEv;
    const int otherId = open(other, otherEv);
    ASSERT_GT(otherId, 0);
    Conn otherConn(otherId);
    LogCapture log;

    sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 1000});
    const int mineBefore = sim_->requestCount(kCmd), otherBefore = other.requestCount(kCmd);
    std::vector<int> nested;
    int mineMeanwhile = -1, otherMeanwhile = -1;
    g_heard.onSlice = [&] {
        if (!nested.empty()) return;
        nested.push_back(ask(id_, 50, 1000).result);
        nested.push_back(ask(id_, 51, 1000, PXX_NO_WAIT).result);
        nested.push_back(ask(id_, 52, 1000, PXX_WAIT_READ).result);
        nested.push_back(ask(otherId, 53, 1000).result);
        nested.push_back(ask(otherId, 54, 1000, PXX_NO_WAIT).result);
        nested.push_back(PXX_ask_line(id_));
        nested.push_back(PXX_ask_line(otherId));
        sim_->waitForRequests(mineBefore + 1, kCmd, kStallMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        mineMeanwhile = sim_->requestCount(kCmd);
        otherMeanwhile = other.requestCount(kCmd);
    };
    const Outcome outer = ask(id_, 7, 5000);
    g_heard.onSlice = nullptr;

    // Whatever had been written would have reached the instruments by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sim_->requestCount(kCmd), mineBefore + 1);
    EXPECT_EQ(other.requestCount(kCmd), otherBefore);
    ASSERT_EQ(nested.size(), 7u);
    for (int r : nested) EXPECT_EQ(r, -1);
    EXPECT_EQ(mineMeanwhile, mineBefore + 1) << "only the waiting request reached the instrument";
    EXPECT_EQ(otherMeanwhile, otherBefore) << "nothing reached the other instrument";
    EXPECT_EQ(outer.result, 0);
    EXPECT_EQ(outer.reply[0], 7) << "its own reply";
    EXPECT_TRUE(log.contains("COMM", "Command 8100 not sent: this thread is waiting for another command's answer"))
        << log.joined();
    EXPECT_TRUE(log.contains("COMM", "Line not asked: this thread is waiting")) << log.joined();

    // Outside the wait the same commands go, each answered by its own reply.
    const Outcome mine = ask(id_, 60, 3000), theirs = ask(otherId, 61, 3000);
    EXPECT_EQ(mine.result, 0);
    EXPECT_EQ(mine.reply[0], 60);
    EXPECT_EQ(theirs.result, 0);
    EXPECT_EQ(theirs.reply[0], 61);
    EXPECT_EQ(PXX_ask_line(id_), 0);
}

TEST_P(IdleWait, AGiveUpAndTheLineEndEndTheSlicedWaitAtOnce)
{
    // Each comes once the wait is in its slices.
    std::atomic<bool> sliced{false};
    g_heard.onSlice = [&] { sliced = true; };
    const auto slicing = [&] {
        while (!sliced.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };

    // A give-up from another thread, by the request's token.
    sim_->addFault({orvsim::FaultKind::Silence, 1, kCmd, 0});
    std::atomic<unsigned> token{0};
    std::atomic<bool> over{false};
    PXX_tell_cmd_tokens(&token);
    std::thread giver([&] {
        slicing();
        while (!over.load() && PXX_give_up_cmd(id_, token.load()) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    auto t0 = Clock::now();
    const Outcome given = ask(id_, 9, 60000);
    const int64_t took = msSince(t0);
    over = true;
    giver.join();
    PXX_tell_cmd_tokens(nullptr);
    EXPECT_EQ(given.result, 255);
    EXPECT_LT(took, kStallMs) << "a stall: the wait had a minute";
    EXPECT_EQ(g_heard.dones, 1);
    EXPECT_EQ(sim_->requestCount(kCmd), 1) << "a given-up request is not sent again";
    EXPECT_EQ(ask(id_, 10, 3000).result, 0) << "the line goes on";

    // The line's end.
    g_heard = Heard();
    sliced = false;
    g_heard.onSlice = [&] { sliced = true; };
    sim_->addFault({orvsim::FaultKind::Silence, 1, kCmd, 0});
    std::thread dropper([&] {
        slicing();
        sim_->dropLine();
    });
    t0 = Clock::now();
    const Outcome dropped = ask(id_, 11, 60000);
    EXPECT_LT(msSince(t0), kStallMs) << "a stall: the wait had a minute";
    dropper.join();
    EXPECT_EQ(dropped.result, 255);
    EXPECT_EQ(g_heard.dones, 1);
    ASSERT_TRUE(ev_.waitClosed());
}

// A tab closed while its own command waits (a restart's reconnect, a window's
// close): the connection is ended from inside the idle wait, on the waiting
// thread. The wait ends with the line, and nothing waits for itself.
TEST_P(IdleWait, ADisconnectFromInsideTheWaitEndsIt)
{
    sim_->addFault({orvsim::FaultKind::Silence, 1, kCmd, 0});
    int disconnected = 1;
    g_heard.onSlice = [&] {
        if (disconnected == 1) disconnected = PXX_disconnect(id_);
    };
    const auto t0 = Clock::now();
    const Outcome o = ask(id_, 12, 60000);
    EXPECT_LT(msSince(t0), kStallMs) << "a stall: the wait had a minute";
    EXPECT_EQ(disconnected, 0);
    EXPECT_EQ(o.result, 255);
    EXPECT_EQ(g_heard.dones, 1);
    id_ = -1;
    EXPECT_EQ(ask(-1, 13, 1000).result, -1);
}

INSTANTIATE_TEST_SUITE_P(Lines, IdleWait, ::testing::Values(Line::Tcp, Line::Pty),
                         [](const ::testing::TestParamInfo<Line> &i) {
                             return std::string(i.param == Line::Tcp ? "Tcp" : "Pty");
                         });

} // namespace
