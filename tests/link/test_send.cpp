// Commands end to end through the TCP and serial transports to the simulator: replies,
// refusals, statuses, retries, time-outs, a dropped line, disconnects, device events.

#include "link/comm.h"
#include "tests/link/link_fixture.h"
#include "tests/sim/sim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace linktest;

namespace {

typedef std::vector<uint8_t> Bytes;
const int kCmd = 8100;  // answered by the handler each test sets

Bytes pattern(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
    return b;
}

enum class Line { Tcp, Pty };

// An identified connection to a simulated HZ-8 (type 12, three tries) whose command
// 8100 answers with the request's payload followed by `extra` pattern bytes.
class Send : public LinkTest, public ::testing::WithParamInterface<Line> {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        sim_.reset(new orvsim::Simulator(orvsim::configForType(12)));
        sim_->setHandler(kCmd, [this](orvsim::Instrument &, const orvsim::Request &r) {
            if (r.payload.size() >= 2) {
                std::lock_guard<std::mutex> g(refused_lock_);
                if (refused_.count(uint16_t(r.payload[0] | r.payload[1] << 8))) return orvsim::Reply::refuse();
            }
            Bytes out = r.payload;
            Bytes more = pattern(size_t(extra_.load()));
            out.insert(out.end(), more.begin(), more.end());
            orvsim::Reply rep = orvsim::Reply::ok(out);
            rep.param = 0x4321;
            return rep;
        });
        std::string conn;
        if (GetParam() == Line::Tcp) {
            ASSERT_GT(sim_->listenTcp(), 0);
            conn = sim_->tcpConnString();
        } else {
            ASSERT_FALSE(sim_->openPty().empty());
            conn = sim_->ptyConnString();
        }
        id_ = connectTo(conn, ev_);
        ASSERT_GT(id_, 0);
        ASSERT_TRUE(ev_.waitConnected());
        ASSERT_EQ(PXX_get_cmd_num_try(id_), 3);
    }
    void TearDown() override
    {
        if (id_ > 0) PXX_disconnect(id_);
        sim_.reset();
        LinkTest::TearDown();
    }
    int send(const Bytes &payload, void *reply, int size, int *len, int *value, int *status, int timeout = 1000)
    {
        return PXX_send_cmd(id_, kCmd, 0, payload.data(), int(payload.size()), reply, size, len, value, status,
                            timeout, 1);
    }

    // An empty request with no reply wanted, sent on a thread of its own; its
    // result and how long it took are there once the thread is joined.
    struct Caller {
        std::atomic<int> result{99};
        std::atomic<int64_t> took{0};
        std::thread thread;
        void join() { thread.join(); }
        // A failed assertion leaves before the join; the thread still ends.
        ~Caller() { if (thread.joinable()) thread.join(); }
    };
    void sendOnThread(Caller &c, int timeout)
    {
        c.thread = std::thread([this, &c, timeout] {
            auto t0 = Clock::now();
            c.result = send({}, nullptr, 0, nullptr, nullptr, nullptr, timeout);
            c.took = msSince(t0);
        });
    }

    // A numbered request of kCmd; its own reply begins with its number.
    Asked ask(uint16_t n, int timeout, int wait = PXX_WAIT) { return askNumbered(id_, kCmd, n, timeout, wait); }
    // Requests numbered so are refused by the instrument.
    void refuse(uint16_t n)
    {
        std::lock_guard<std::mutex> g(refused_lock_);
        refused_.insert(n);
    }
    // How many times the instrument was asked request n.
    int asked(uint16_t n) const
    {
        int k = 0;
        for (const orvsim::Request &r : sim_->requests())
            if (r.code == kCmd && r.payload.size() >= 2 && (r.payload[0] | r.payload[1] << 8) == n) ++k;
        return k;
    }

    Events ev_;
    std::unique_ptr<orvsim::Simulator> sim_;
    std::atomic<int> extra_{16};
    std::mutex refused_lock_;
    std::set<uint16_t> refused_;
    int id_ = -1;
};

TEST_P(Send, ReplyIsCopiedWithItsResultAndStatus)
{
    Bytes reply(64, 0xEE);
    int len = -1, value = -1, status = -1;
    EXPECT_EQ(send({9, 8, 7}, reply.data(), 64, &len, &value, &status), 0);
    EXPECT_EQ(len, 19);
    Bytes expect = {9, 8, 7};
    Bytes more = pattern(16);
    expect.insert(expect.end(), more.begin(), more.end());
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 19), expect);
    EXPECT_EQ(reply[19], 0xEE);
    EXPECT_EQ(value, 0x4321);
    EXPECT_EQ(status, 0);
    // Every output is optional.
    EXPECT_EQ(send({}, nullptr, 0, nullptr, nullptr, nullptr), 0);
}

TEST_P(Send, LargeReplyAndReplyLongerThanTheBuffer)
{
    extra_ = 8170;
    Bytes reply(9000, 0);
    int len = -1;
    ASSERT_EQ(send({}, reply.data(), int(reply.size()), &len, nullptr, nullptr, 3000), 0);
    EXPECT_EQ(len, 8170);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8170), pattern(8170));

    // Longer than the buffer: the first bytes, the count says how many, result 0.
    Bytes small(100, 0);
    len = -1;
    EXPECT_EQ(send({}, small.data(), 100, &len, nullptr, nullptr, 3000), 0);
    EXPECT_EQ(len, 100);
    EXPECT_EQ(small, pattern(100));
}

TEST_P(Send, EmptyReplyLeavesTheBufferAndLengthUntouched)
{
    extra_ = 0;
    Bytes reply(8, 0xEE);
    int len = -7;
    EXPECT_EQ(send({}, reply.data(), 8, &len, nullptr, nullptr), 0);
    EXPECT_EQ(len, -7);
    EXPECT_EQ(reply, Bytes(8, 0xEE));
}

TEST_P(Send, ShortAndOversizeReplies)
{
    sim_->addFault({orvsim::FaultKind::Short, 1, kCmd, 5});
    Bytes reply(16, 0);
    int len = -1;
    EXPECT_EQ(send({}, reply.data(), 16, &len, nullptr, nullptr), 0);
    EXPECT_EQ(len, 5) << "the caller sees a short reply by its length";

    sim_->addFault({orvsim::FaultKind::Oversize, 1, kCmd, 300});
    Bytes exact(16, 0), after(4, 0xEE);
    len = -1;
    EXPECT_EQ(send({}, exact.data(), 16, &len, nullptr, nullptr), 0);
    EXPECT_EQ(len, 16);
    EXPECT_EQ(exact, pattern(16));
}

TEST_P(Send, NonZeroStatusAndRefusal)
{
    sim_->addFault({orvsim::FaultKind::Status, 1, kCmd, 7});
    Bytes reply(32, 0xEE);
    int len = -1, status = -1, value = -1;
    EXPECT_EQ(send({}, reply.data(), 32, &len, &value, &status), 1);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(value, 0x4321);
    EXPECT_EQ(len, -1) << "nothing is copied from a reply with an error status";
    EXPECT_EQ(reply, Bytes(32, 0xEE));

    // Refused, not timed out: the refusal ended a wait that had a minute to go.
    sim_->addFault({orvsim::FaultKind::Refuse, 1, kCmd, 0});
    status = -1;
    EXPECT_EQ(send({}, reply.data(), 32, &len, nullptr, &status, 60000), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(send({}, reply.data(), 32, &len, nullptr, nullptr), 0) << "the connection goes on";
}

TEST_P(Send, FaultOnTheNthRequestOfACode)
{
    // Skip 2: the first two requests of the code are answered, the third is refused.
    sim_->addFault({orvsim::FaultKind::Refuse, 1, kCmd, 0, 2});
    Bytes reply(32, 0);
    int len = -1;
    EXPECT_EQ(send({}, reply.data(), 32, &len, nullptr, nullptr), 0);
    EXPECT_EQ(send({}, reply.data(), 32, &len, nullptr, nullptr), 0);
    EXPECT_EQ(send({}, reply.data(), 32, &len, nullptr, nullptr), 1);
    EXPECT_EQ(send({}, reply.data(), 32, &len, nullptr, nullptr), 0) << "the fault took one request";
}

TEST_P(Send, RetriesUpToTheTryCount)
{
    sim_->addFault({orvsim::FaultKind::Retry, 2, kCmd, 0});
    Bytes reply(32, 0);
    int len = -1;
    EXPECT_EQ(send({1}, reply.data(), 32, &len, nullptr, nullptr), 0);
    EXPECT_EQ(len, 17);
    EXPECT_EQ(sim_->requestCount(kCmd), 3) << "two retries, then the reply: three writes";

    // Every try answered by a retry frame: refused, after exactly three writes.
    sim_->addFault({orvsim::FaultKind::Retry, -1, kCmd, 0});
    EXPECT_EQ(send({1}, reply.data(), 32, &len, nullptr, nullptr), 1);
    EXPECT_EQ(sim_->requestCount(kCmd), 6);
    sim_->clearFaults();

    // One try only: the first retry frame ends it.
    ASSERT_EQ(PXX_set_cmd_num_try(id_, 1), 0);
    sim_->addFault({orvsim::FaultKind::Retry, 1, kCmd, 0});
    EXPECT_EQ(send({1}, reply.data(), 32, &len, nullptr, nullptr), 1);
    EXPECT_EQ(sim_->requestCount(kCmd), 7);

    // No tries at all: nothing is sent.
    ASSERT_EQ(PXX_set_cmd_num_try(id_, 0), 0);
    EXPECT_EQ(send({1}, reply.data(), 32, &len, nullptr, nullptr), -1);
    EXPECT_EQ(PXX_send_cmd(id_, kCmd, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 100, 0), -1);
    EXPECT_FALSE(sim_->waitForRequests(8, kCmd, 200));
}

TEST_P(Send, NoReplyTimesOutAndCorruptRepliesAreDropped)
{
    for (orvsim::FaultKind kind :
         {orvsim::FaultKind::Silence, orvsim::FaultKind::CorruptHeader, orvsim::FaultKind::CorruptPayload}) {
        ASSERT_EQ(PXX_set_cmd_num_try(id_, 1), 0);
        sim_->addFault({kind, 1, kCmd, 0});
        Bytes reply(32, 0xEE);
        int len = -1;
        EXPECT_EQ(send({}, reply.data(), 32, &len, nullptr, nullptr, 300), 255);
        EXPECT_EQ(len, -1);
        EXPECT_EQ(send({}, reply.data(), 32, &len, nullptr, nullptr), 0) << "the next command works";
    }
}

// Once the line is identified, 200 ms without a byte ends a frame half received:
// a reply interrupted that long is lost (the request times out, the next works),
// one interrupted briefly is whole.
TEST_P(Send, AReplyInterruptedBySilenceIsDroppedOnceIdentified)
{
    ASSERT_EQ(PXX_set_cmd_num_try(id_, 1), 0);
    struct Case {
        int split_at, pause_ms, result;
    } cases[] = {
        {5, 300, 255},   // inside the magic and header
        {20, 300, 255},  // inside the payload
        {5, 40, 0},
        {20, 40, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("split after " + std::to_string(c.split_at) + " bytes, " + std::to_string(c.pause_ms) + " ms");
        sim_->addFault({orvsim::FaultKind::Split, 1, kCmd, c.split_at, 0, c.pause_ms});
        Bytes reply(64, 0xEE);
        int len = -1;
        EXPECT_EQ(send({4, 5, 6}, reply.data(), 64, &len, nullptr, nullptr, 800), c.result);
        if (c.result == 0) {
            EXPECT_EQ(len, 19);
            EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), (Bytes{4, 5, 6}));
        }
        len = -1;
        EXPECT_EQ(send({7}, reply.data(), 64, &len, nullptr, nullptr), 0) << "the next command works";
        EXPECT_EQ(len, 17);
        EXPECT_EQ(reply[0], 7);
    }
}

TEST_P(Send, ADelayedReplyIsTakenWithinTheTimeOut)
{
    ASSERT_EQ(PXX_set_cmd_num_try(id_, 1), 0);
    std::atomic<int> replies{0};
    static std::atomic<int> *seen = nullptr;
    seen = &replies;
    // The catch-all sees the frames no hook of their own took, replies among them.
    ASSERT_EQ(PXX_hook_async_event(id_, -1,
                                   [](int, PXX_context *, const PXX_frame *f, void *) {
                                       if (f->code == kCmd + 1000) ++*seen;
                                       return 0;
                                   }),
              0);

    // Late, but within the time-out: the wait spans idle periods without harm.
    sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 450});
    Bytes reply(64, 0xEE);
    int len = -1;
    auto t0 = Clock::now();
    EXPECT_EQ(send({1}, reply.data(), 64, &len, nullptr, nullptr, 2000), 0);
    EXPECT_GE(msSince(t0), 440);
    EXPECT_EQ(len, 17);
    EXPECT_EQ(replies.load(), 1);

    // Later than the time-out: nothing; the reply that comes after is no later request's.
    sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 600});
    EXPECT_EQ(send({2}, reply.data(), 64, &len, nullptr, nullptr, 300), 255);
    for (int i = 0; i < 300 && replies.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(replies.load(), 2) << "the late reply arrived whole";
    len = -1;
    EXPECT_EQ(send({3}, reply.data(), 64, &len, nullptr, nullptr), 0);
    EXPECT_EQ(reply[0], 3);
    seen = nullptr;
}

// A reply that comes after its request gave up, however soon after: no later
// request takes it, of its code or another; the next request gets its own.
TEST_P(Send, ALateReplyGoesToNoLaterRequest)
{
    ASSERT_EQ(PXX_set_cmd_num_try(id_, 1), 0);
    uint16_t n = 1;
    for (int late : {5, 30, 70, 100, 300}) {
        SCOPED_TRACE("the reply " + std::to_string(late) + " ms after its wait");
        sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 300 + late});
        // Its own reply where a busy machine made the line look slow and the wait longer.
        EXPECT_TRUE(ownOrNothing(ask(n++, 300)));
        EXPECT_TRUE(got(ask(n++, 2000), 0));
        EXPECT_TRUE(got(ask(n++, 2000), 0));
    }
    // Every reply 30 ms late, one of them 20 ms after its wait, then a run of the
    // same code: each its own.
    sim_->setReplyDelay(30);
    sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 290});
    EXPECT_TRUE(ownOrNothing(ask(n++, 300)));
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(got(ask(n++, 2000), 0));
    sim_->setReplyDelay(0);
}

// A refusal has no code to tell it by: one that comes late is no later request's,
// of whatever code, and a refusal the instrument gives a request is that one's.
TEST_P(Send, ALateRefusalIsNoLaterRequests)
{
    ASSERT_EQ(PXX_set_cmd_num_try(id_, 1), 0);
    const int kRefused = 8199;
    sim_->setHandler(kRefused, [](orvsim::Instrument &, const orvsim::Request &) { return orvsim::Reply::refuse(); });
    // Its own refusal, or none in its wait.
    auto refusedLate = [&] {
        sim_->addFault({orvsim::FaultKind::Delay, 1, kRefused, 0, 0, 340});
        const int r = PXX_send_cmd(id_, kRefused, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 300, 1);
        EXPECT_TRUE(r == 255 || r == 1) << r;
    };
    refusedLate();
    // Its own reply 40 ms after the late refusal.
    sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 80});
    EXPECT_TRUE(got(ask(1, 2000), 0));
    refuse(2);
    EXPECT_TRUE(got(ask(2, 2000), 1));
    EXPECT_TRUE(got(ask(3, 2000), 0));
    // Refused late, and the next request refused on time: its refusal is its own.
    refusedLate();
    refuse(4);
    EXPECT_TRUE(got(ask(4, 2000), 1));
    EXPECT_TRUE(got(ask(5, 2000), 0));

    // Sent without waiting and answered late: the waiting request after it (answered
    // later still) gets its own reply.
    sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 300});
    sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 600});
    const Bytes unawaited = {6, 0};
    EXPECT_EQ(PXX_send_cmd(id_, kCmd, 0, unawaited.data(), 2, nullptr, 0, nullptr, nullptr, nullptr, 1000, 0), 0);
    EXPECT_TRUE(got(ask(7, 3000), 0));
}

// Commands the instrument works on (flash writes, long chunks) say nothing of the
// line: after them, one unanswered request leaves every quick answer its own.
TEST_P(Send, AnUnansweredRequestAfterSlowCommandsLeavesQuickAnswersTheirOwn)
{
    ASSERT_EQ(PXX_set_cmd_num_try(id_, 1), 0);
    uint16_t n = 1;
    for (int i = 0; i < 5; ++i) {
        sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 250});
        EXPECT_TRUE(got(ask(n++, 2000), 0));
    }
    sim_->addFault({orvsim::FaultKind::Silence, 1, kCmd, 0});
    EXPECT_TRUE(got(ask(n++, 300), 255));
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(got(ask(n++, 2000), 0));
}

// A line whose delay jumps (a radio link that fades, a routed line that reroutes):
// each request gets its own reply or nothing, a read is asked again once the line
// showed itself slower, and after the first unanswered request the line's answers
// are every request's own again.
TEST_P(Send, ALineWhoseDelayJumpsKeepsEveryAnswerItsOwn)
{
    ASSERT_EQ(PXX_set_cmd_num_try(id_, 1), 0);
    uint16_t n = 1;
    auto run = [&](const char *phase, int requests) {
        SCOPED_TRACE(phase);
        for (int i = 0; i < requests; ++i) {
            const bool read = i % 2 == 1;
            const Asked a = ask(n, 500, read ? PXX_WAIT_READ : PXX_WAIT);
            // The first may meet the jump unanswered; every later one is answered.
            EXPECT_TRUE(i == 0 ? ownOrNothing(a) : got(a, 0));
            ++n;
        }
    };
    run("a direct line", 4);
    sim_->setLineDelay(300);
    run("300 ms each way", 6);
    sim_->setLineDelay(0);
    run("direct again", 4);
    sim_->setLineDelay(300);
    // A read that meets the jump is asked again with the wait the line now shows.
    const uint16_t read = n++;
    EXPECT_TRUE(got(ask(read, 500, PXX_WAIT_READ), 0));
    EXPECT_EQ(asked(read), 2);
    sim_->setLineDelay(0);
    EXPECT_TRUE(got(ask(n++, 2000), 0));
}

// One reply lost on a live line costs no read: a read whose reply is lost is asked
// again once the exchange after it is answered, on a quick line and on slow ones;
// a write is never sent twice; a read lost twice fails with nothing of its own.
TEST_P(Send, AReadWhoseReplyIsLostIsAskedAgainOnAnyLiveLine)
{
    ASSERT_EQ(PXX_set_cmd_num_try(id_, 1), 0);
    uint16_t n = 1;
    for (int each_way : {0, 25, 150}) {
        SCOPED_TRACE(std::to_string(each_way) + " ms each way");
        sim_->setLineDelay(each_way);
        // The line's round trip is known before the loss.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(got(ask(n++, 1000), 0));
        unsigned before = 0, after = 0;
        PXX_unanswered_in_row(id_, &before);

        sim_->addFault({orvsim::FaultKind::Silence, 1, kCmd, 0});
        const uint16_t read = n++;
        EXPECT_TRUE(got(ask(read, 1000, PXX_WAIT_READ), 0));
        EXPECT_EQ(asked(read), 2) << "asked again after the exchange";
        EXPECT_EQ(PXX_unanswered_in_row(id_, &after), 0);
        EXPECT_EQ(after - before, 3u) << "the read, the exchange, the read again";
        EXPECT_EQ(PXX_last_request_unanswered(id_), 0);

        sim_->addFault({orvsim::FaultKind::Silence, 1, kCmd, 0});
        const uint16_t write = n++;
        EXPECT_TRUE(got(ask(write, 1000, PXX_WAIT), 255));
        EXPECT_EQ(PXX_last_request_unanswered(id_), 1);
        EXPECT_TRUE(got(ask(n++, 1000), 0)) << "the line answers";
        EXPECT_EQ(asked(write), 1) << "a write is sent once";

        sim_->addFault({orvsim::FaultKind::Silence, 2, kCmd, 0});
        const uint16_t twice = n++;
        EXPECT_TRUE(got(ask(twice, 1000, PXX_WAIT_READ), 255));
        EXPECT_EQ(asked(twice), 2);
        EXPECT_EQ(PXX_last_request_unanswered(id_), 1);
        EXPECT_EQ(PXX_unanswered_in_row(id_, nullptr), 1) << "a failed read on a live line, not silence";
        EXPECT_EQ(PXX_ask_line(id_), 0);
        EXPECT_TRUE(got(ask(n++, 1000), 0));
    }
    sim_->setLineDelay(0);
}

// A stall of a few seconds beside the line (a radio fade, a busy instrument or
// laptop) is no silence: every reply held 2.5 s once, on a quick and a slow line,
// and the read is answered, the write told unanswered on a live line.
TEST_P(Send, AStallOfAFewSecondsIsNoSilence)
{
    ASSERT_EQ(PXX_set_cmd_num_try(id_, 1), 0);
    uint16_t n = 1;
    for (int each_way : {0, 150}) {
        SCOPED_TRACE(std::to_string(each_way) + " ms each way");
        sim_->setLineDelay(each_way);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(got(ask(n++, 1000), 0));

        sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 2500});
        const uint16_t read = n++;
        EXPECT_TRUE(got(ask(read, 1000, PXX_WAIT_READ), 0));
        EXPECT_EQ(PXX_unanswered_in_row(id_, nullptr), 0);

        sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 2500});
        EXPECT_TRUE(got(ask(n++, 1000, PXX_WAIT), 255));
        EXPECT_EQ(PXX_ask_line(id_), 0) << "the line answers the exchange after the stall";
        EXPECT_EQ(PXX_unanswered_in_row(id_, nullptr), 0);
        EXPECT_TRUE(got(ask(n++, 1000), 0));
    }
    sim_->setLineDelay(0);
}

// A line that holds everything for 10 s and then lets it through at once (a radio
// link buffering through a fade) says nothing of its round trip: afterwards a
// request that goes unanswered waits its time-out and what the true line adds,
// not what the fade took.
TEST_P(Send, AFadeThatBuffersTheLineDoesNotLengthenLaterWaits)
{
    ASSERT_EQ(PXX_set_cmd_num_try(id_, 1), 0);
    sim_->setLineDelay(150);
    uint16_t n = 1;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(got(ask(n++, 1000), 0));
    ASSERT_EQ(PXX_ask_line(id_), 0) << "an exchange that measures the line";
    const int slow = PXX_cmd_wait_ms(id_, 1000);
    EXPECT_GE(slow, 1000 + 2 * 300) << "the line is known slow";

    // Every reply from here on waits behind one held 10 s; the line is asked until
    // it answers, the answer coming in one burst with the held ones.
    sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 10000});
    EXPECT_TRUE(got(ask(n++, 1000), 255));
    int asks = 0;
    while (PXX_ask_line(id_) != 0 && ++asks < 6) {}
    ASSERT_LT(asks, 6);
    // Taken for the line's, the fade would add seconds to every wait.
    EXPECT_LT(PXX_cmd_wait_ms(id_, 1000), 1000 + 2 * 1200);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(got(ask(n++, 1000), 0));
    sim_->addFault({orvsim::FaultKind::Silence, 2, kCmd, 0});
    EXPECT_TRUE(got(ask(n++, 1000, PXX_WAIT_READ), 255));
    EXPECT_EQ(PXX_ask_line(id_), 0);
    EXPECT_TRUE(got(ask(n++, 1000), 0));
    sim_->setLineDelay(0);
}

// Waits follow the line: a quick line's commands wait what they are given, however
// long the instrument worked on earlier ones; once an exchange showed the line slow
// (150 ms each way), a command given 100 ms is answered; quick again, it waits 100.
TEST_P(Send, WaitsFollowTheLine)
{
    ASSERT_EQ(PXX_set_cmd_num_try(id_, 1), 0);
    uint16_t n = 1;
    // Far later than a quick line's wait, even on a busy machine.
    auto lateBy1000 = [&](int timeout) {
        sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 1000});
        return ask(n++, timeout);
    };
    EXPECT_TRUE(got(lateBy1000(100), 255));
    EXPECT_TRUE(got(ask(n++, 2000), 0));
    for (int i = 0; i < 5; ++i) {
        sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 250});
        EXPECT_TRUE(got(ask(n++, 2000), 0));
    }
    EXPECT_TRUE(got(lateBy1000(100), 255)) << "work on earlier commands is not the line's";
    EXPECT_TRUE(got(ask(n++, 2000), 0));

    sim_->setLineDelay(150);
    EXPECT_TRUE(ownOrNothing(ask(n++, 100))) << "the line is not known slow yet";
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(got(ask(n++, 100), 0)) << "the in-step exchange learned the line";

    sim_->setLineDelay(0);
    EXPECT_TRUE(got(ask(n++, 2000), 0));
    EXPECT_TRUE(got(lateBy1000(100), 255)) << "quick again";
    EXPECT_TRUE(got(ask(n++, 2000), 0));
}

// A busy machine delays a quick line's answers by tens of ms for a while; the first
// quick answer after a request that went unanswered is the waiting request's own.
TEST_P(Send, AQuickAnswerAfterAnUnansweredRequestOnABusyMachineIsTheWaitingOnes)
{
    Bytes reply(64, 0xEE);
    int len = -1;
    sim_->setReplyDelay(50);
    for (uint8_t tag = 1; tag < 7; ++tag) {
        ASSERT_EQ(send({tag}, reply.data(), 64, &len, nullptr, nullptr, 1000), 0) << int(tag);
        ASSERT_EQ(reply[0], tag);
    }
    sim_->setReplyDelay(0);
    sim_->addFault({orvsim::FaultKind::Silence, 1, kCmd, 0});
    EXPECT_EQ(send({7}, reply.data(), 64, &len, nullptr, nullptr, 200), 255);
    for (uint8_t tag = 8; tag < 11; ++tag) {
        reply.assign(64, 0xEE);
        EXPECT_EQ(send({tag}, reply.data(), 64, &len, nullptr, nullptr, 1000), 0) << int(tag);
        EXPECT_EQ(reply[0], tag);
    }
}

TEST_P(Send, LineDroppedDuringALongWaitEndsItAtOnce)
{
    sim_->addFault({orvsim::FaultKind::Drop, 1, kCmd, 0});
    // A stall, not a total: the wait had a minute.
    auto t0 = Clock::now();
    EXPECT_EQ(send({}, nullptr, 0, nullptr, nullptr, nullptr, 60000), 255);
    EXPECT_LT(msSince(t0), 30000);
    ASSERT_TRUE(ev_.waitClosed(3000));
    EXPECT_EQ(ev_.snapshot(&Events::disconnected), 1);
    EXPECT_EQ(send({}, nullptr, 0, nullptr, nullptr, nullptr), -1) << "nothing to write to";
}

// An instrument that answers and then restarts (the end of a firmware upload):
// the answer that came before the close is the result.
TEST_P(Send, AReplyFollowedAtOnceByTheCloseIsTaken)
{
    sim_->addFault({orvsim::FaultKind::DropAfter, 1, kCmd, 0});
    Bytes reply(64, 0);
    int len = -1;
    EXPECT_EQ(send({9}, reply.data(), 64, &len, nullptr, nullptr, 3000), 0);
    EXPECT_EQ(len, 17);
    EXPECT_EQ(reply[0], 9);
    ASSERT_TRUE(ev_.waitClosed(3000));
    EXPECT_EQ(ev_.snapshot(&Events::disconnected), 1);
}

TEST_P(Send, DisconnectDuringAWaitEndsItAtOnce)
{
    sim_->addFault({orvsim::FaultKind::Silence, -1, kCmd, 0});
    Caller caller;
    sendOnThread(caller, 60000);
    ASSERT_TRUE(sim_->waitForRequests(1, kCmd, 3000));
    EXPECT_EQ(PXX_disconnect(id_), 0);
    EXPECT_EQ(ev_.snapshot(&Events::disconnected), 1) << "the callback ran before disconnect returned";
    caller.join();
    EXPECT_EQ(caller.result.load(), 255);
    EXPECT_LT(caller.took.load(), 30000) << "a stall: the wait had a minute";
    id_ = -1;
}

// A caller that waits on a clock of its own (the firmware programming) gives up
// on its request from another thread, by the request's token: the wait ends as a
// time-out, the line stays up, and a give-up with nothing waiting leaves the next
// request alone.
TEST_P(Send, AGivenUpRequestEndsAsATimeOutAndTheNextOneIsAnswered)
{
    EXPECT_EQ(PXX_give_up_cmd(id_, 0), 1) << "nothing was waiting";
    std::atomic<unsigned> token{0};
    PXX_tell_cmd_tokens(&token);
    Bytes reply(64, 0);
    int len = -1;
    ASSERT_EQ(send({5}, reply.data(), 64, &len, nullptr, nullptr), 0);
    PXX_tell_cmd_tokens(nullptr);
    ASSERT_NE(token.load(), 0u) << "the request told its token";
    EXPECT_EQ(PXX_give_up_cmd(id_, token.load()), 1) << "a give-up of an answered request touches nothing";
    ASSERT_EQ(send({5}, reply.data(), 64, &len, nullptr, nullptr), 0) << "an earlier give-up ended a later request";

    sim_->addFault({orvsim::FaultKind::Silence, 1, kCmd, 0});
    token = 0;
    Caller caller;
    caller.thread = std::thread([this, &caller, &token] {
        PXX_tell_cmd_tokens(&token);
        auto t0 = Clock::now();
        caller.result = send({}, nullptr, 0, nullptr, nullptr, nullptr, 30000);
        caller.took = msSince(t0);
        PXX_tell_cmd_tokens(nullptr);
    });
    ASSERT_TRUE(sim_->waitForRequests(3, kCmd, 3000));
    // The request may be written before it waits: give up until it is seen waiting.
    for (int i = 0; i < 200 && PXX_give_up_cmd(id_, token.load()) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    caller.join();
    EXPECT_EQ(caller.result.load(), 255);
    EXPECT_LT(caller.took.load(), 10000) << "the request waited out its own time";
    EXPECT_EQ(sim_->requestCount(kCmd), 3) << "a given-up request is not sent again";
    len = -1;
    EXPECT_EQ(send({6}, reply.data(), 64, &len, nullptr, nullptr), 0) << "the line is still usable";
    EXPECT_EQ(reply[0], 6);
    EXPECT_EQ(ev_.snapshot(&Events::disconnected), 0);
    EXPECT_EQ(PXX_give_up_cmd(-3, 1), -1);
}

// A give-up names its request: asked again and again after that request ended (the
// firmware wizard asks on every turn of its loop), it never ends the request that
// another thread armed next on the same line.
TEST_P(Send, AGiveUpEndsOnlyItsOwnRequestNotTheNextOneOnTheLine)
{
    // The second requester asks for something else (as a status poll beside a
    // programming does); its reply takes a while, so the give-ups meet it waiting.
    const int kOther = kCmd + 1;
    sim_->setHandler(kOther, [](orvsim::Instrument &, const orvsim::Request &r) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return orvsim::Reply::ok(r.payload);
    });
    sim_->addFault({orvsim::FaultKind::Silence, 1, kCmd, 0});
    std::atomic<unsigned> token{0};
    std::atomic<bool> firstEnded{false};
    Caller first;
    first.thread = std::thread([this, &first, &token, &firstEnded] {
        PXX_tell_cmd_tokens(&token);
        first.result = send({1}, nullptr, 0, nullptr, nullptr, nullptr, 30000);
        PXX_tell_cmd_tokens(nullptr);
        firstEnded = true;
    });
    ASSERT_TRUE(eventually([&] { return token.load() != 0; }));
    std::atomic<int> second{99};
    std::atomic<int> secondLen{-1};
    std::atomic<int> secondByte{-1};
    std::atomic<bool> secondDone{false};
    std::thread secondThread([&] {
        Bytes reply(8, 0);
        int len = -1;
        const uint8_t seven = 7;
        second = PXX_send_cmd(id_, kOther, 0, &seven, 1, reply.data(), 8, &len, nullptr, nullptr, 10000, 1);
        secondLen = len;
        secondByte = reply[0];
        secondDone = true;
    });
    int afterItsEnd = 0, asked = 0;
    while (!secondDone.load()) {
        const bool ended = firstEnded.load();
        if (PXX_give_up_cmd(id_, token.load()) == 0 && ended) ++afterItsEnd;
        if (ended) ++asked;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    first.join();
    secondThread.join();
    EXPECT_EQ(first.result.load(), 255);
    EXPECT_GT(asked, 10) << "the give-ups met the second request";
    EXPECT_EQ(afterItsEnd, 0) << "a give-up touched a request once its own had ended";
    EXPECT_EQ(second.load(), 0) << "the second requester was given up with the first one's token";
    EXPECT_EQ(secondLen.load(), 1);
    EXPECT_EQ(secondByte.load(), 7);
}

TEST_P(Send, ConcurrentRequestersEachGetTheirOwnReply)
{
    extra_ = 0;
    std::atomic<int> failures{0};
    auto worker = [&](uint8_t tag) {
        for (int i = 0; i < 40; ++i) {
            Bytes req = {tag, uint8_t(i)};
            Bytes reply(8, 0);
            int len = 0;
            if (send(req, reply.data(), 8, &len, nullptr, nullptr, 2000) != 0 || len != 2 ||
                Bytes(reply.begin(), reply.begin() + 2) != req)
                ++failures;
        }
    };
    std::thread a(worker, 1), b(worker, 2), c(worker, 3);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(failures.load(), 0);
}

struct Seen {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<int, Bytes>> frames;  // (code, payload)
    std::atomic<int> reply_hook_calls{0};
};
Seen *g_seen = nullptr;

int eventHook(int, PXX_context *, const PXX_frame *f, void *)
{
    if (f->code == 9007) return 0;  // a late answer to a repeated identification probe
    std::lock_guard<std::mutex> g(g_seen->m);
    g_seen->frames.push_back({f->code, Bytes(PXX_frame_payload(f), PXX_frame_payload(f) + PXX_frame_payload_len(f))});
    g_seen->cv.notify_all();
    return 0;
}
int otherHook(int c, PXX_context *x, const PXX_frame *f, void *u) { return eventHook(c, x, f, u); }
int replyHook(int, PXX_context *, const PXX_frame *, void *)
{
    ++g_seen->reply_hook_calls;
    return 0;
}

TEST_P(Send, DeviceEventsReachTheirHooks)
{
    Seen seen;
    g_seen = &seen;
    ASSERT_EQ(PXX_hook_async_event(id_, 9000, eventHook), 0);
    ASSERT_EQ(PXX_hook_async_event(id_, 9000, eventHook), 0) << "the same pair again is not added";
    ASSERT_EQ(PXX_hook_async_event(id_, -1, otherHook), 0);
    ASSERT_EQ(PXX_hook_async_event(id_, kCmd + 1000, replyHook), 0);
    EXPECT_EQ(PXX_hook_async_event(999999, 9000, eventHook), 0) << "an unknown connection does nothing";

    sim_->pushEvent(9000, {1, 2, 3});
    sim_->pushEvent(9555, {4});
    {
        std::unique_lock<std::mutex> g(seen.m);
        ASSERT_TRUE(seen.cv.wait_for(g, std::chrono::seconds(3), [&] { return seen.frames.size() >= 2; }));
        EXPECT_EQ(seen.frames.size(), 2u) << "one handler per frame";
        EXPECT_EQ(seen.frames[0], std::make_pair(9000, Bytes{1, 2, 3}));
        EXPECT_EQ(seen.frames[1], std::make_pair(9555, Bytes{4})) << "unmatched codes go to the catch-all";
    }
    // A code with a hook of its own is an event's: its frame answers no request,
    // not even one of the code it would answer (an instrument whose events share a
    // reply's code cannot be told from its answers).
    EXPECT_EQ(send({}, nullptr, 0, nullptr, nullptr, nullptr, 300), 255);
    EXPECT_EQ(seen.reply_hook_calls.load(), 1);
    PXX_disconnect(id_);
    id_ = -1;
    g_seen = nullptr;
}

// A requester waiting alone reads the line itself; device events that come
// meanwhile still reach their hooks on the connection thread, in their order and
// while the request goes on, and the next request gets its own reply.
struct Heard {
    std::mutex m;
    std::vector<std::pair<Bytes, bool>> events; // payload, on the connection thread
};
std::atomic<Heard *> g_heard{nullptr};

int heardHook(int id, PXX_context *, const PXX_frame *f, void *)
{
    Heard *h = g_heard.load();
    if (!h) return 0;
    std::lock_guard<std::mutex> g(h->m);
    h->events.push_back(
        {Bytes(PXX_frame_payload(f), PXX_frame_payload(f) + PXX_frame_payload_len(f)), comm_is_conn_thread(id) != 0});
    return 0;
}

TEST_P(Send, EventsDuringAWaitReachTheirHooksOnTheConnectionThread)
{
    static Heard h; // outlives any late call of the hook
    {
        std::lock_guard<std::mutex> g(h.m);
        h.events.clear();
    }
    g_heard = &h;
    ASSERT_EQ(PXX_hook_async_event(id_, 9000, heardHook), 0);
    ASSERT_EQ(PXX_set_cmd_num_try(id_, 1), 0);
    sim_->addFault({orvsim::FaultKind::Silence, 1, kCmd, 0});
    std::atomic<int> result{99};
    std::thread caller([&] { result = send({5, 6}, nullptr, 0, nullptr, nullptr, nullptr, 2500); });
    ASSERT_TRUE(sim_->waitForRequests(1, kCmd, 3000));
    for (uint8_t i = 1; i <= 3; ++i) sim_->pushEvent(9000, {i});
    bool allHeard = false;
    for (int i = 0; i < 2000 && !allHeard; ++i) {
        {
            std::lock_guard<std::mutex> g(h.m);
            allHeard = h.events.size() == 3;
        }
        if (!allHeard) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int during = result.load();
    caller.join();
    g_heard = nullptr;
    EXPECT_TRUE(allHeard);
    EXPECT_EQ(during, 99) << "the events were handed on while the request waited";
    EXPECT_EQ(result.load(), 255);
    {
        std::lock_guard<std::mutex> g(h.m);
        ASSERT_EQ(h.events.size(), 3u);
        for (uint8_t i = 0; i < 3; ++i) {
            EXPECT_EQ(h.events[i].first, Bytes{uint8_t(i + 1)});
            EXPECT_TRUE(h.events[i].second) << "event " << int(i) << " ran on the connection thread";
        }
    }
    Bytes reply(64, 0xEE);
    int len = -1;
    EXPECT_EQ(send({7}, reply.data(), 64, &len, nullptr, nullptr), 0);
    EXPECT_EQ(len, 17);
    EXPECT_EQ(reply[0], 7);
}

TEST_P(Send, HookTableHoldsTwoHundredFiftyFiveEntries)
{
    for (int code = 0; code < 254; ++code) ASSERT_EQ(PXX_hook_async_event(id_, 20000 + code, eventHook), 0);
    EXPECT_EQ(PXX_hook_async_event(id_, -1, eventHook), 0);
    EXPECT_EQ(PXX_hook_async_event(id_, 30000, eventHook), -1) << "254 codes and a catch-all fill it";
    EXPECT_EQ(PXX_hook_async_event(id_, -1, otherHook), 0) << "the catch-all may be replaced";
    EXPECT_EQ(PXX_hook_async_event(id_, 70000, eventHook), -1) << "not a 16-bit code";
}

INSTANTIATE_TEST_SUITE_P(Lines, Send, ::testing::Values(Line::Tcp, Line::Pty),
                         [](const ::testing::TestParamInfo<Line> &i) { return i.param == Line::Tcp ? "Tcp" : "Pty"; });

} // namespace
