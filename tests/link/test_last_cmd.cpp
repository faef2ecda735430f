// What the frame layer keeps of how the line answered a thread's commands
// (PXX_last_cmd_unanswered): a time-out and a line that is gone are unanswered;
// a reply, a refusal, a non-zero status and a short reply are answers, whatever
// they took. Each thread keeps its own record per connection.

#include "tests/link/link_fixture.h"
#include "tests/sim/sim.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace linktest;

namespace {

const int kCmd = 8100;

// An identified connection to a simulated HZ-8 whose command 8100 answers.
struct Line {
    explicit Line()
    {
        sim.setHandler(kCmd, [](orvsim::Instrument &, const orvsim::Request &) { return orvsim::Reply::ok({1, 2}); });
        if (sim.listenTcp() <= 0) return;
        id = connectTo(sim.tcpConnString(), ev);
        if (id > 0 && !ev.waitConnected()) id = -1;
        if (id > 0) PXX_set_cmd_num_try(id, 1);
    }
    ~Line()
    {
        if (id > 0) PXX_disconnect(id);
    }
    int send(int wait = 1, int timeout = 300)
    {
        uint8_t reply[8];
        int len = 0;
        return PXX_send_cmd(id, kCmd, 0, nullptr, 0, reply, sizeof reply, &len, nullptr, nullptr, timeout, wait);
    }
    // Whether the last command went unanswered, and the commands this thread
    // sent since `from` (an id the library gave out before goes on counting).
    std::pair<bool, unsigned> last(unsigned from = 0) const
    {
        unsigned sent = 0;
        const bool unanswered = PXX_last_cmd_unanswered(id, &sent) != 0;
        return {unanswered, sent - from};
    }
    unsigned sentSoFar() const { return last().second; }

    orvsim::Simulator sim{orvsim::configForType(12)};
    Events ev;
    int id = -1;
};

class LastCommand : public LinkTest {};

TEST_F(LastCommand, EachAnswerAndEachTimeOutIsWhatTheLineSaid)
{
    Line line;
    ASSERT_GT(line.id, 0);
    const unsigned from = line.sentSoFar();
    const struct {
        const char *what;
        orvsim::FaultKind kind;
        int value;
        int result;
        bool unanswered;
    } cases[] = {
        {"a reply", orvsim::FaultKind::Oversize, 0, PXX_RESULT_OK, false},
        {"a time-out", orvsim::FaultKind::Silence, 0, PXX_RESULT_NO_REPLY, true},
        {"a refusal", orvsim::FaultKind::Refuse, 0, PXX_RESULT_REFUSED, false},
        {"a time-out again", orvsim::FaultKind::Silence, 0, PXX_RESULT_NO_REPLY, true},
        {"a non-zero status", orvsim::FaultKind::Status, 3, PXX_RESULT_REFUSED, false},
        {"a reply late but in time", orvsim::FaultKind::Delay, 0, PXX_RESULT_OK, false},
        {"a short reply", orvsim::FaultKind::Short, 0, PXX_RESULT_OK, false},
        {"every try a retry", orvsim::FaultKind::Retry, 0, PXX_RESULT_REFUSED, false},
    };
    unsigned sent = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        orvsim::Fault f{c.kind, 1, kCmd, c.value};
        f.pause_ms = 150;
        line.sim.addFault(f);
        EXPECT_EQ(line.send(), c.result);
        EXPECT_EQ(line.last(from), std::make_pair(c.unanswered, ++sent));
    }
    // A command that waits for nothing says nothing of the line.
    line.sim.addFault({orvsim::FaultKind::Silence, 1, kCmd});
    EXPECT_EQ(line.send(1), PXX_RESULT_NO_REPLY);
    EXPECT_EQ(line.send(0), 0);
    EXPECT_EQ(line.last(from), std::make_pair(true, sent + 1));
    // Nor does a connection id that was never one.
    unsigned none = 7;
    EXPECT_EQ(PXX_last_cmd_unanswered(0, &none), 0);
    EXPECT_EQ(none, 0u);
}

TEST_F(LastCommand, ALineThatEndedLeavesItsCommandUnanswered)
{
    Line line;
    ASSERT_GT(line.id, 0);
    const unsigned from = line.sentSoFar();
    ASSERT_EQ(line.send(), PXX_RESULT_OK);
    EXPECT_EQ(line.last(from), std::make_pair(false, 1u));
    line.sim.addFault({orvsim::FaultKind::Drop, 1, kCmd});
    EXPECT_NE(line.send(), PXX_RESULT_OK);
    EXPECT_EQ(line.last(from), std::make_pair(true, 2u));
    // Written to a line that is gone.
    ASSERT_TRUE(line.ev.waitClosed());
    EXPECT_EQ(line.send(), PXX_RESULT_WRITE_FAILED);
    EXPECT_EQ(line.last(from), std::make_pair(true, 3u));
}

TEST_F(LastCommand, EachThreadAndEachConnectionKeepsItsOwn)
{
    Line a, b;
    ASSERT_GT(a.id, 0);
    ASSERT_GT(b.id, 0);
    ASSERT_NE(a.id, b.id);
    const unsigned fromA = a.sentSoFar(), fromB = b.sentSoFar();
    ASSERT_EQ(a.send(), PXX_RESULT_OK);
    b.sim.addFault({orvsim::FaultKind::Silence, 1, kCmd});
    ASSERT_EQ(b.send(), PXX_RESULT_NO_REPLY);
    EXPECT_EQ(a.last(fromA), std::make_pair(false, 1u));
    EXPECT_EQ(b.last(fromB), std::make_pair(true, 1u));
    // Another thread's time-out on the same connection is its own.
    a.sim.addFault({orvsim::FaultKind::Silence, 1, kCmd});
    std::pair<bool, unsigned> there;
    std::thread other([&] {
        a.send();
        there = a.last();
    });
    other.join();
    EXPECT_EQ(there, std::make_pair(true, 1u)) << "a thread of its own starts from nothing";
    EXPECT_EQ(a.last(fromA), std::make_pair(false, 1u));
}

} // namespace
