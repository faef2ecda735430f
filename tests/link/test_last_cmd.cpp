// What the frame layer keeps of how the line answered a thread's commands
// (PXX_unanswered_in_row): a time-out and a line that is gone are unanswered; a
// reply, a refusal, a non-zero status and a short reply are answers, whatever they
// took; the exchange that puts the line back in step after an unanswered command
// counts as a command. Each thread keeps its own record per connection.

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
        // A probe answered after the one that identified the line (a busy machine
        // sends the next) is still owed: the line is put in step before the cases.
        if (id > 0 && PXX_ask_line(id) != 0) id = -1;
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
    // How many commands in a row went unanswered, and the commands this thread
    // sent since `from` (an id the library gave out before goes on counting).
    std::pair<int, unsigned> last(unsigned from = 0) const
    {
        unsigned sent = 0;
        const int unanswered = PXX_unanswered_in_row(id, &sent);
        unsigned also = 0;
        EXPECT_EQ(PXX_last_cmd_unanswered(id, &also), unanswered > 0 ? 1 : 0);
        EXPECT_EQ(also, sent);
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
    // After an unanswered command the next one is preceded by the exchange that puts
    // the line back in step, which is answered here: two commands sent.
    const struct {
        const char *what;
        orvsim::FaultKind kind;
        int value;
        int result;
        int in_row;
        unsigned sent;
    } cases[] = {
        {"a reply", orvsim::FaultKind::Oversize, 0, PXX_RESULT_OK, 0, 1},
        {"a time-out", orvsim::FaultKind::Silence, 0, PXX_RESULT_NO_REPLY, 1, 1},
        {"a refusal", orvsim::FaultKind::Refuse, 0, PXX_RESULT_REFUSED, 0, 2},
        {"a time-out again", orvsim::FaultKind::Silence, 0, PXX_RESULT_NO_REPLY, 1, 1},
        {"a non-zero status", orvsim::FaultKind::Status, 3, PXX_RESULT_REFUSED, 0, 2},
        {"a reply late but in time", orvsim::FaultKind::Delay, 0, PXX_RESULT_OK, 0, 1},
        {"a short reply", orvsim::FaultKind::Short, 0, PXX_RESULT_OK, 0, 1},
        {"every try a retry", orvsim::FaultKind::Retry, 0, PXX_RESULT_REFUSED, 0, 1},
    };
    unsigned sent = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        orvsim::Fault f{c.kind, 1, kCmd, c.value};
        f.pause_ms = 150;
        line.sim.addFault(f);
        // A silence waits its 300 ms; anything answered has all the time it needs.
        EXPECT_EQ(line.send(1, c.in_row ? 300 : 30000), c.result);
        sent += c.sent;
        EXPECT_EQ(line.last(from), std::make_pair(c.in_row, sent));
    }
    // A command that waits for nothing says nothing of the line.
    line.sim.addFault({orvsim::FaultKind::Silence, 1, kCmd});
    EXPECT_EQ(line.send(1), PXX_RESULT_NO_REPLY);
    EXPECT_EQ(line.send(0), 0);
    EXPECT_EQ(line.last(from), std::make_pair(1, sent + 1));
    // Nor does a connection id that was never one.
    unsigned none = 7;
    EXPECT_EQ(PXX_unanswered_in_row(0, &none), 0);
    EXPECT_EQ(none, 0u);
}

// Two in a row: a command unanswered, then the exchange after it. The command that
// found the line silent is not sent; an answered exchange ends the row, and so
// does asking the line once it answers again.
TEST_F(LastCommand, SilenceIsTwoUnansweredInARowTheExchangeIncluded)
{
    Line line;
    ASSERT_GT(line.id, 0);
    const unsigned from = line.sentSoFar();
    line.sim.addFault({orvsim::FaultKind::Silence, 3, -1});
    EXPECT_EQ(line.send(), PXX_RESULT_NO_REPLY);
    EXPECT_EQ(line.last(from), std::make_pair(1, 1u));
    const int asked = line.sim.requestCount(kCmd);
    EXPECT_EQ(line.send(), PXX_RESULT_NO_REPLY);
    EXPECT_EQ(line.last(from), std::make_pair(2, 2u)) << "the exchange went unanswered";
    EXPECT_EQ(PXX_ask_line(line.id), PXX_RESULT_NO_REPLY);
    EXPECT_EQ(line.last(from), std::make_pair(3, 3u));
    EXPECT_EQ(line.sim.requestCount(kCmd), asked) << "a command on a silent line is not sent";
    // The line answers again.
    EXPECT_EQ(PXX_ask_line(line.id), 0);
    EXPECT_EQ(line.last(from), std::make_pair(0, 4u));
    EXPECT_EQ(line.send(), PXX_RESULT_OK);
    EXPECT_EQ(line.last(from), std::make_pair(0, 5u)) << "the line was in step: nothing before it";
    // One unanswered, then an answered exchange: a live line.
    line.sim.addFault({orvsim::FaultKind::Silence, 1, kCmd});
    EXPECT_EQ(line.send(), PXX_RESULT_NO_REPLY);
    EXPECT_EQ(line.last(from), std::make_pair(1, 6u));
    EXPECT_EQ(PXX_ask_line(line.id), 0);
    EXPECT_EQ(line.last(from), std::make_pair(0, 7u));
    EXPECT_EQ(PXX_ask_line(-1), -1);
}

// A read's own request may go unanswered on a live line: the link asks the line in
// the same call and then the read once more, so a read lost once is answered, and
// one lost twice leaves only its second try unanswered in a row, its record telling
// of it. A refusal is an answer of its own; a silent line leaves both.
TEST_F(LastCommand, ARequestUnansweredIsToldWhateverTheExchangeAfterItSaid)
{
    struct Case {
        const char *name;
        int wait;
        orvsim::FaultKind fault;
        int code;   // the fault's code (-1: every code)
        int count;  // requests it takes
        int result; // of the request
        int inRow;  // unanswered in a row afterwards
        int requestUnanswered;
    };
    const Case cases[] = {
        {"answered", PXX_WAIT, orvsim::FaultKind::Silence, kCmd, 0, PXX_RESULT_OK, 0, 0},
        {"refused", PXX_WAIT, orvsim::FaultKind::Refuse, kCmd, 1, PXX_RESULT_REFUSED, 0, 0},
        {"a command lost", PXX_WAIT, orvsim::FaultKind::Silence, kCmd, 1, PXX_RESULT_NO_REPLY, 1, 1},
        {"a read lost once on a live line", PXX_WAIT_READ, orvsim::FaultKind::Silence, kCmd, 1, PXX_RESULT_OK, 0, 0},
        {"a read lost twice on a live line", PXX_WAIT_READ, orvsim::FaultKind::Silence, kCmd, 2, PXX_RESULT_NO_REPLY, 1,
         1},
        {"a read on a silent line", PXX_WAIT_READ, orvsim::FaultKind::Silence, -1, 2, PXX_RESULT_NO_REPLY, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Line line;
        ASSERT_GT(line.id, 0);
        if (c.count) line.sim.addFault({c.fault, c.count, c.code});
        EXPECT_EQ(line.send(c.wait), c.result);
        EXPECT_EQ(PXX_unanswered_in_row(line.id, nullptr), c.inRow);
        EXPECT_EQ(PXX_last_request_unanswered(line.id), c.requestUnanswered);
        line.sim.clearFaults();
        // The exchanges of a later call leave the request's record alone; its own
        // answer ends it.
        EXPECT_EQ(PXX_ask_line(line.id), 0);
        EXPECT_EQ(PXX_last_request_unanswered(line.id), c.requestUnanswered);
        EXPECT_EQ(line.send(), PXX_RESULT_OK);
        EXPECT_EQ(PXX_last_request_unanswered(line.id), 0);
    }
    EXPECT_EQ(PXX_last_request_unanswered(-1), 0);
}

TEST_F(LastCommand, ALineThatEndedLeavesItsCommandUnanswered)
{
    Line line;
    ASSERT_GT(line.id, 0);
    const unsigned from = line.sentSoFar();
    ASSERT_EQ(line.send(), PXX_RESULT_OK);
    EXPECT_EQ(line.last(from), std::make_pair(0, 1u));
    line.sim.addFault({orvsim::FaultKind::Drop, 1, kCmd});
    EXPECT_NE(line.send(), PXX_RESULT_OK);
    EXPECT_EQ(line.last(from), std::make_pair(1, 2u));
    // Written to a line that is gone.
    ASSERT_TRUE(line.ev.waitClosed());
    EXPECT_EQ(line.send(), PXX_RESULT_WRITE_FAILED);
    EXPECT_EQ(line.last(from), std::make_pair(2, 3u));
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
    EXPECT_EQ(a.last(fromA), std::make_pair(0, 1u));
    EXPECT_EQ(b.last(fromB), std::make_pair(1, 1u));
    // Another thread's time-out on the same connection is its own.
    a.sim.addFault({orvsim::FaultKind::Silence, 1, kCmd});
    std::pair<int, unsigned> there;
    std::thread other([&] {
        a.send();
        there = a.last();
    });
    other.join();
    EXPECT_EQ(there, std::make_pair(1, 1u)) << "a thread of its own starts from nothing";
    EXPECT_EQ(a.last(fromA), std::make_pair(0, 1u));
}

} // namespace
