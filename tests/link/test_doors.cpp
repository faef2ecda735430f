// The doors through which a reply could become another request's: an instrument's
// events of an in-step read's reply code, a line reopened with the last session's
// answers still coming, a read given up by its token, and the rules that bring a
// line back after silence. Each request carries its number; its own reply echoes it.

#include "link/comm.h"
#include "tests/link/link_fixture.h"
#include "tests/sim/sim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace linktest;

namespace {

typedef std::vector<uint8_t> Bytes;
const int kCmd = 8100;

enum class Line { Tcp, Pty };

int eventHook(int, PXX_context *, const PXX_frame *, void *) { return 0; }

// A simulated instrument of a device type whose kCmd echoes its request, on a
// TCP line or a pty, and the link's connection to it.
class Doors : public LinkTest, public ::testing::WithParamInterface<Line> {
protected:
    void TearDown() override
    {
        stopEvents();
        if (id_ > 0) PXX_disconnect(id_);
        sim_.reset();
        LinkTest::TearDown();
    }
    void start(int type)
    {
        sim_.reset(new orvsim::Simulator(orvsim::configForType(type)));
        sim_->setHandler(kCmd, [](orvsim::Instrument &, const orvsim::Request &r) {
            return orvsim::Reply::ok(r.payload);
        });
        if (GetParam() == Line::Tcp)
            ASSERT_GT(sim_->listenTcp(), 0);
        else
            ASSERT_FALSE(sim_->openPty().empty());
        ASSERT_NO_FATAL_FAILURE(connect(type));
    }
    void connect(int type)
    {
        ev_.reset(new Events);
        id_ = connectTo(GetParam() == Line::Tcp ? sim_->tcpConnString() : sim_->ptyConnString(), *ev_);
        ASSERT_GT(id_, 0);
        ASSERT_TRUE(ev_->waitConnected(kStallMs));
        ASSERT_EQ(ev_->snapshot(&Events::type), type);
        ASSERT_EQ(PXX_set_cmd_num_try(id_, 1), 0);
    }
    Asked ask(uint16_t n, int timeout, int wait = PXX_WAIT) { return askNumbered(id_, kCmd, n, timeout, wait); }
    int asked(uint16_t n) const
    {
        int k = 0;
        for (const orvsim::Request &r : sim_->requests())
            if (r.code == kCmd && r.payload.size() >= 2 && (r.payload[0] | r.payload[1] << 8) == n) ++k;
        return k;
    }
    // The instrument sends events of these codes every 5 to 20 ms, hooked as its
    // protocol hooks them.
    void sendEvents(std::vector<uint16_t> codes)
    {
        for (uint16_t c : codes) ASSERT_EQ(PXX_hook_async_event(id_, c, eventHook), 0);
        pushing_ = true;
        pusher_ = std::thread([this, codes] {
            for (int i = 0; pushing_.load(); ++i) {
                sim_->pushEvent(codes[size_t(i) % codes.size()], {uint8_t(i), 0x55});
                std::this_thread::sleep_for(std::chrono::milliseconds(5 + (i * 7) % 16));
            }
        });
    }
    void stopEvents()
    {
        pushing_ = false;
        if (pusher_.joinable()) pusher_.join();
    }

    std::unique_ptr<orvsim::Simulator> sim_;
    std::unique_ptr<Events> ev_;
    int id_ = -1;
    std::atomic<bool> pushing_{false};
    std::thread pusher_;
};

// Events whose code is the reply of an in-step read (the VN-14's pulse frames 9001,
// the air-frame module's status 9001 and frames 9002) keep coming while a request
// and the exchange after it go unanswered: no event passes for the exchange's
// answer, so no late answer passes for a later request's.
TEST_P(Doors, EventsOfAnInStepReadsReplyCodeAnswerNoExchange)
{
    const struct {
        int type;
        std::vector<uint16_t> events;
    } cases[] = {{16, {9001}}, {18, {9001, 9002}}};
    for (const auto &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        ASSERT_NO_FATAL_FAILURE(start(c.type));
        ASSERT_NO_FATAL_FAILURE(sendEvents(c.events));
        uint16_t n = 1;
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(got(ask(n++, 1000), 0));
        // A busy instrument: its answers held past the request's wait and past the
        // exchange's after it, its events going on meanwhile; the next request it
        // gets keeps it busy a while longer, so its answer comes after others.
        for (int round = 0; round < 3; ++round) {
            sim_->addFault({orvsim::FaultKind::Busy, 1, kCmd, 0, 0, 4500});
            sim_->addFault({orvsim::FaultKind::Busy, 1, kCmd, 0, 0, 1500});
            EXPECT_TRUE(got(ask(n++, 300), 255));
            for (int i = 0; i < 5; ++i) EXPECT_TRUE(ownOrNothing(ask(n++, 1000)));
            for (int i = 0; i < 3; ++i) EXPECT_TRUE(got(ask(n++, 1000), 0)) << "in step again";
        }
        stopEvents();
        PXX_disconnect(id_);
        id_ = -1;
    }
}

// A pty reopened while the last session's answers are still coming (a held reply
// and the exchange that asked the line after it): one of them identifies the new
// connection, and its own probe's answer comes later still. The new session's
// requests each get their own reply, a late one of the last session's code never.
TEST_P(Doors, ALineReopenedWithTheLastSessionsAnswersComingGivesEachRequestItsOwn)
{
    if (GetParam() == Line::Tcp) {
        // A new TCP connection is a new stream: nothing of the last one comes on it.
        ASSERT_NO_FATAL_FAILURE(start(12));
        EXPECT_TRUE(got(ask(1, 1000), 0));
        return;
    }
    ASSERT_NO_FATAL_FAILURE(start(12));
    ASSERT_EQ(PXX_ask_line(id_), 0);
    // The last session: a reply held 1.2 s, and the exchange asking the line behind
    // it, written as the line closes.
    sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 1200});
    EXPECT_TRUE(got(ask(1, 300), 255));
    const int serials = sim_->requestCount(8007);
    ASSERT_EQ(PXX_send_cmd(id_, 8007, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1000, PXX_NO_WAIT), 0);
    ASSERT_TRUE(sim_->waitForRequests(serials + 1, 8007, kStallMs));
    // The new session's first probe answered 1.5 s after its write.
    sim_->addFault({orvsim::FaultKind::Delay, 1, 8007, 0, 0, 1500});
    PXX_disconnect(id_);
    id_ = -1;
    ASSERT_NO_FATAL_FAILURE(connect(12));
    // A request held 2.5 s, past the probe's answer, and those after it.
    sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 2500});
    EXPECT_TRUE(ownOrNothing(ask(2, 300)));
    for (uint16_t n = 3; n < 10; ++n) EXPECT_TRUE(ownOrNothing(ask(n, 1000)));
    for (uint16_t n = 10; n < 13; ++n) EXPECT_TRUE(got(ask(n, 1000), 0));
}

// A read given up by its token ends alone: one unanswered command in a row (no
// exchange is made in its call, so none is counted unanswered), and the next
// request, after the exchange that asks the line, gets its own bytes.
TEST_P(Doors, AReadGivenUpByItsTokenEndsAloneAndTheNextIsAnswered)
{
    ASSERT_NO_FATAL_FAILURE(start(12));
    std::atomic<unsigned> token{0};
    sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 2000});
    std::atomic<int> result{99};
    std::thread reader([&] {
        PXX_tell_cmd_tokens(&token);
        result = ask(1, 20000, PXX_WAIT_READ).result;
        PXX_tell_cmd_tokens(nullptr);
        unsigned sent = 0;
        EXPECT_EQ(PXX_unanswered_in_row(id_, &sent), 1) << "the read alone";
        EXPECT_TRUE(got(ask(2, 5000), 0));
        EXPECT_EQ(PXX_unanswered_in_row(id_, nullptr), 0);
    });
    while (token.load() == 0 || !sim_->waitForRequests(1, kCmd, 0)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(PXX_give_up_cmd(id_, token.load()), 0);
    reader.join();
    EXPECT_EQ(result.load(), 255);
    EXPECT_EQ(asked(1), 1) << "a given-up read is not asked again";
}

// A line silent through seven commands in a row (every in-step read of its
// generation owed at once), then answering again: the choice of the read whose
// first owed request came last brings it back, every request its own bytes by
// the third. And an in-step read the instrument refuses counts as an answer.
// (Either rule changed, the line fails every later request while it answers.)
TEST_P(Doors, ALineSilentThroughEveryInStepReadComesBack)
{
    ASSERT_NO_FATAL_FAILURE(start(12));
    EXPECT_TRUE(got(ask(1, 1000), 0));
    sim_->addFault({orvsim::FaultKind::Mute, 1, kCmd, 0});
    uint16_t n = 2;
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(got(ask(n++, 300), 255));
    EXPECT_EQ(PXX_unanswered_in_row(id_, nullptr), 7);
    sim_->clearFaults();
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(ownOrNothing(ask(n++, 1000)));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(got(ask(n++, 1000), 0)) << "the line came back";

    // Answered too late, then an exchange the instrument refuses (busy): the line
    // answered. (A refusal carries no code: by the line's order it is the oldest
    // owed request's, here the exchange's, the late answer having come first.)
    sim_->addFault({orvsim::FaultKind::Delay, 1, kCmd, 0, 0, 1000});
    EXPECT_TRUE(got(ask(n++, 300), 255));
    sim_->addFault({orvsim::FaultKind::Refuse, 1, 8007, 0});
    const uint16_t next = n++;
    EXPECT_TRUE(got(ask(next, 1000), 0));
    EXPECT_EQ(asked(next), 1) << "written after the refused exchange";
    EXPECT_EQ(PXX_unanswered_in_row(id_, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, Doors, ::testing::Values(Line::Tcp, Line::Pty),
                         [](const ::testing::TestParamInfo<Line> &i) { return i.param == Line::Tcp ? "Tcp" : "Pty"; });

} // namespace
