// Whose a frame is, by the line's order alone (link/pxx_answers.h): the answers a
// connection is owed, the frames that come, and who takes each; the line's round
// trip from the exchanges that measure it.

#include "link/pxx_answers.h"
#include "tests/link/link_fixture.h"
#include "tests/sim/sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

const int A = 8100, B = 8101, C = 8102;

enum class Kind { Closed, Waiting, Unwaited };
struct Owed {
    int code;
    Kind kind;
};
struct Arrival {
    int frame_code; // a reply code, PXX_CODE_REFUSAL or PXX_CODE_RETRY
    int route;
};
struct Scene {
    const char *what;
    std::vector<Owed> owed; // in the order written
    std::vector<Arrival> frames;
    bool in_step_after; // once every request ended
};

PXX_frame header(int code)
{
    PXX_frame f{};
    f.code = uint16_t(code);
    f.length = 1;
    return f;
}

int route(answers_state &a, int code)
{
    PXX_frame f = header(code);
    return answers_route(&a, 0, &f, PXX_HEADER_SIZE + 1, false);
}

const int kWaiting = ANSWER_WAITING, kEarlier = ANSWER_EARLIER, kNotOwed = ANSWER_NOT_OWED;

TEST(AnswersByOrder, EachFrameIsTheOldestOwedRequestsItCanAnswer)
{
    const Scene scenes[] = {
        {"in step: the waiting request's reply", {{A, Kind::Waiting}}, {{A + 1000, kWaiting}}, true},
        {"a late reply of the same code before the waiting one's",
         {{A, Kind::Closed}, {A, Kind::Waiting}},
         {{A + 1000, kEarlier}, {A + 1000, kWaiting}},
         true},
        {"a late reply of another code",
         {{A, Kind::Closed}, {B, Kind::Waiting}},
         {{A + 1000, kEarlier}, {B + 1000, kWaiting}},
         true},
        {"a late refusal is the oldest owed request's",
         {{A, Kind::Closed}, {B, Kind::Waiting}},
         {{PXX_CODE_REFUSAL, kEarlier}, {PXX_CODE_REFUSAL, kWaiting}},
         true},
        {"a late retry frame too",
         {{A, Kind::Closed}, {B, Kind::Waiting}},
         {{PXX_CODE_RETRY, kEarlier}, {B + 1000, kWaiting}},
         true},
        {"the waiting request's reply is done with every request before it",
         {{A, Kind::Closed}, {B, Kind::Closed}, {C, Kind::Waiting}},
         {{C + 1000, kWaiting}, {A + 1000, kNotOwed}, {B + 1000, kNotOwed}},
         true},
        {"frames before it belong to the earlier ones in turn",
         {{A, Kind::Closed}, {A, Kind::Closed}, {A, Kind::Waiting}},
         {{A + 1000, kEarlier}, {A + 1000, kEarlier}, {A + 1000, kWaiting}},
         true},
        {"an answer to a request written without waiting",
         {{A, Kind::Unwaited}, {B, Kind::Waiting}},
         {{A + 1000, kEarlier}, {B + 1000, kWaiting}},
         true},
        {"a code nobody is owed", {{A, Kind::Waiting}}, {{C + 1000, kNotOwed}, {A + 1000, kWaiting}}, true},
        {"an answered request takes no second frame",
         {{A, Kind::Waiting}},
         {{A + 1000, kWaiting}, {A + 1000, kNotOwed}, {PXX_CODE_REFUSAL, kNotOwed}},
         true},
        {"an unanswered request stays owed", {{A, Kind::Waiting}}, {}, false},
        {"a frame for the earlier one leaves the waiting one owed",
         {{A, Kind::Closed}, {B, Kind::Waiting}},
         {{A + 1000, kEarlier}},
         false},
        {"nothing owed: nothing is anybody's", {}, {{A + 1000, kNotOwed}, {PXX_CODE_REFUSAL, kNotOwed}}, true},
    };
    for (const Scene &s : scenes) {
        SCOPED_TRACE(s.what);
        answers_state a;
        std::vector<uint64_t> waiting;
        for (const Owed &o : s.owed) {
            if (o.kind == Kind::Unwaited) {
                answers_unwaited(&a, o.code, 1000, false);
                continue;
            }
            const uint64_t id = answers_begin(&a, o.code, 1000, false);
            answers_sent(&a, id);
            if (o.kind == Kind::Closed) {
                EXPECT_EQ(answers_close(&a, id), ANSWER_NOT_OWED);
                answers_end(&a, id);
            } else {
                waiting.push_back(id);
            }
        }
        EXPECT_EQ(answers_in_step(&a), s.owed.empty());
        for (size_t i = 0; i < s.frames.size(); ++i)
            EXPECT_EQ(route(a, s.frames[i].frame_code), s.frames[i].route) << "frame " << i;
        for (uint64_t id : waiting) {
            answers_close(&a, id);
            answers_end(&a, id);
        }
        EXPECT_EQ(answers_in_step(&a), s.in_step_after);
    }
}

// The wait ends as the reply is routed: whichever comes first decides, and a reply
// that reached the slots first is the request's.
TEST(AnswersByOrder, AReplyRoutedAsTheWaitEndsIsTheRequestsOrLate)
{
    answers_state a;
    uint64_t id = answers_begin(&a, A, 300, false);
    answers_sent(&a, id);
    EXPECT_EQ(route(a, A + 1000), kWaiting);
    EXPECT_EQ(answers_close(&a, id), ANSWER_WAITING) << "it reached the slots before the wait ended";
    answers_end(&a, id);
    EXPECT_TRUE(answers_in_step(&a));

    id = answers_begin(&a, A, 300, false);
    answers_sent(&a, id);
    EXPECT_EQ(answers_close(&a, id), ANSWER_NOT_OWED);
    EXPECT_EQ(route(a, A + 1000), kEarlier) << "after the wait ended it is late";
    answers_end(&a, id);
    EXPECT_TRUE(answers_in_step(&a)) << "the late reply came: nothing is owed";
}

// A retry frame answers the request it asks to be sent again; the request is owed
// again once it is.
TEST(AnswersByOrder, ARetryFrameAndTheRequestSentAgain)
{
    answers_state a;
    const uint64_t id = answers_begin(&a, A, 300, false);
    answers_sent(&a, id);
    EXPECT_EQ(route(a, PXX_CODE_RETRY), kWaiting);
    EXPECT_EQ(route(a, A + 1000), kNotOwed) << "nothing is owed until it is sent again";
    answers_sent(&a, id);
    EXPECT_EQ(route(a, A + 1000), kWaiting);
    answers_end(&a, id);
    EXPECT_TRUE(answers_in_step(&a));
}

// An exchange of a code still owed (the line was silent through an exchange of each)
// is answered only once every earlier request of its code is done with: whether the
// earlier answers were late or lost, no frame goes to it before its own can.
TEST(AnswersByOrder, AnExchangeOfAnOwedCodeIsAnsweredOnlyAfterTheEarlierOnes)
{
    auto owe = [](answers_state &a, int code) {
        const uint64_t id = answers_begin(&a, code, 300, false);
        answers_sent(&a, id);
        answers_close(&a, id);
        answers_end(&a, id);
    };
    {
        SCOPED_TRACE("the earlier answers late");
        answers_state a;
        owe(a, A);
        owe(a, B);
        owe(a, C);
        int codes[8] = {0};
        ASSERT_EQ(answers_owed_codes(&a, codes, 8), 3);
        EXPECT_EQ(codes[0], A + 1000);
        EXPECT_EQ(codes[2], C + 1000);
        const uint64_t s = answers_begin(&a, C, 1000, true);
        answers_sent(&a, s);
        EXPECT_EQ(route(a, A + 1000), kEarlier);
        EXPECT_EQ(route(a, B + 1000), kEarlier);
        EXPECT_EQ(route(a, C + 1000), kEarlier) << "the earlier one's";
        EXPECT_EQ(route(a, C + 1000), kWaiting);
        answers_end(&a, s);
        EXPECT_TRUE(answers_in_step(&a));
    }
    {
        SCOPED_TRACE("the earlier answer of its code lost");
        answers_state a;
        owe(a, A);
        owe(a, C);
        const uint64_t s = answers_begin(&a, C, 1000, true);
        answers_sent(&a, s);
        EXPECT_EQ(route(a, A + 1000), kEarlier);
        EXPECT_EQ(route(a, C + 1000), kEarlier) << "taken for the earlier one";
        EXPECT_EQ(answers_close(&a, s), ANSWER_NOT_OWED) << "it goes unanswered rather than take a frame not its own";
        answers_end(&a, s);
        EXPECT_FALSE(answers_in_step(&a));
        // An exchange of another code is done with it.
        const uint64_t t = answers_begin(&a, B, 1000, true);
        answers_sent(&a, t);
        EXPECT_EQ(route(a, B + 1000), kWaiting);
        answers_end(&a, t);
        EXPECT_TRUE(answers_in_step(&a));
    }
    {
        SCOPED_TRACE("another code's answer before it: its earlier one was lost");
        answers_state a;
        owe(a, C);
        owe(a, A);
        const uint64_t s = answers_begin(&a, C, 1000, true);
        answers_sent(&a, s);
        EXPECT_EQ(route(a, A + 1000), kEarlier) << "the C before it is done with";
        EXPECT_EQ(route(a, C + 1000), kWaiting);
        answers_end(&a, s);
        EXPECT_TRUE(answers_in_step(&a));
    }
}

// Only an exchange that measures the line (a probe, an in-step exchange) sets its
// round trip; an answer the instrument worked on never raises it, a quicker one
// lowers it.
TEST(AnswersByOrder, TheRoundTripComesFromExchangesThatMeasureTheLine)
{
    answers_state a;
    EXPECT_EQ(answers_line_rtt(&a), 0);
    auto answered = [&](bool measures, int after_ms) {
        const uint64_t id = answers_begin(&a, A, 5000, measures);
        answers_sent(&a, id);
        std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
        EXPECT_EQ(route(a, A + 1000), kWaiting);
        answers_end(&a, id);
    };
    answered(false, 60);
    EXPECT_EQ(answers_line_rtt(&a), 0) << "a command the instrument worked on";
    EXPECT_FALSE(answers_line_slow(&a));
    EXPECT_EQ(answers_wait_ms(&a, 100), 100);

    answered(true, 60);
    const int measured = answers_line_rtt(&a);
    EXPECT_GE(measured, 60);
    EXPECT_TRUE(answers_line_slow(&a));
    EXPECT_EQ(answers_wait_ms(&a, 100), 100 + 2 * measured) << "the wait and what the line adds";

    answered(false, measured + 100);
    EXPECT_EQ(answers_line_rtt(&a), measured) << "a slower command says nothing of the line";
    answered(false, 0);
    EXPECT_LT(answers_line_rtt(&a), measured) << "a quicker answer shows the line is quicker";

    // A probe's answer measures too, though nobody waited for it.
    answers_unwaited(&a, B, 100, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(route(a, B + 1000), kEarlier);
    EXPECT_GE(answers_line_rtt(&a), 40);
}

// A late answer says a fade was there, not how long the line takes: a measuring
// exchange answered after its own wait, or in one burst right behind an earlier
// request's late answer, leaves the round trip; one measure raises it at most to
// twice what it was, or by a second.
TEST(AnswersByOrder, OnlyAnAnswerInItsOwnWaitMeasuresTheLine)
{
    answers_state a;
    auto measure = [&](int wait_ms, int after_ms) {
        const uint64_t id = answers_begin(&a, A, 1000, true);
        answers_sent(&a, id, wait_ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
        EXPECT_EQ(route(a, A + 1000), kWaiting);
        answers_end(&a, id);
    };
    measure(5000, 50);
    const int rtt = answers_line_rtt(&a);
    ASSERT_GE(rtt, 50);

    measure(100, 300);
    EXPECT_EQ(answers_line_rtt(&a), rtt) << "answered after its wait";

    // An earlier request's answer comes late, and the exchange's right behind it.
    answers_unwaited(&a, B, 100, false);
    const uint64_t id = answers_begin(&a, A, 1000, true);
    answers_sent(&a, id, 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(route(a, B + 1000), kEarlier);
    EXPECT_EQ(route(a, A + 1000), kWaiting);
    answers_end(&a, id);
    EXPECT_EQ(answers_line_rtt(&a), rtt) << "held up with the late answer";

    measure(10000, 1300);
    EXPECT_EQ(answers_line_rtt(&a), rtt + 1000) << "one measure raises it by a second at most";
    measure(10000, 1300);
    EXPECT_GE(answers_line_rtt(&a), 1300) << "a second measure that agrees";
}

// A line closed with answers still owed (a pty, a serial adaptor) hands them to the
// next connection on the same line: the last session's answers, coming on the new
// connection, keep their places in the order, and the new session's exchange of the
// same code gets its own answer, not a stale one. Another line takes nothing.
TEST(AnswersByOrder, AClosedLinesOwedAnswersKeepTheirPlacesOnTheNextConnection)
{
    const char *line = "USRT//dev/pts/99/115200/8/1/0/0";
    {
        answers_state last;
        answers_unwaited(&last, A, 1000, false);
        const uint64_t exchange = answers_begin(&last, B, 3000, true);
        answers_sent(&last, exchange, 3000);
        answers_end(&last, exchange);
        answers_keep(&last, line);
    }
    answers_state other;
    answers_take_kept(&other, "USRT//dev/pts/98/115200/8/1/0/0");
    EXPECT_TRUE(answers_in_step(&other));

    answers_state next;
    answers_take_kept(&next, line);
    EXPECT_FALSE(answers_in_step(&next));
    const uint64_t own = answers_begin(&next, B, 3000, true);
    answers_sent(&next, own, 3000);
    EXPECT_EQ(route(next, A + 1000), kEarlier) << "the last session's reply";
    EXPECT_EQ(route(next, B + 1000), kEarlier) << "the last session's exchange";
    EXPECT_EQ(route(next, B + 1000), kWaiting);
    answers_end(&next, own);
    EXPECT_TRUE(answers_in_step(&next));

    answers_state again;
    answers_take_kept(&again, line);
    EXPECT_TRUE(answers_in_step(&again)) << "taken once";
}

// End to end, for every device type: after a request that goes unanswered, the line
// is put back in step by a read of the instrument's own generation, which the
// instrument answers; the next request is then written and gets its own reply.
class InStep : public linktest::LinkTest {};

TEST_F(InStep, EveryGenerationsLineIsPutBackInStepByAReadItAnswers)
{
    const int kCmd = 8190;
    const struct {
        int type;
        int read, address;
    } types[] = {
        {1, 1109, 0},  {2, 1001, 0},  {3, 8007, 0},  {4, 8007, 0},  {5, 8007, 0},  {6, 8007, 0},
        {8, 8007, 0},  {9, 8007, 0},  {10, 8007, 0}, {11, 8007, 0}, {12, 8007, 0}, {13, 8007, 0},
        {14, 8007, 0}, {15, 8007, 0}, {16, 8007, 0}, {17, 8007, 0}, {18, 8007, 0}, {20, 8007, 0},
        {21, 8007, 0}, {22, 8007, 1}, {23, 8007, 0}, {72, 8007, 0},
    };
    for (const auto &t : types) {
        SCOPED_TRACE("type " + std::to_string(t.type));
        orvsim::Simulator sim(orvsim::configForType(t.type));
        sim.setHandler(kCmd, [](orvsim::Instrument &, const orvsim::Request &r) { return orvsim::Reply::ok(r.payload); });
        ASSERT_GT(sim.listenTcp(), 0);
        linktest::Events ev;
        linktest::Conn link(linktest::connectTo(sim.tcpConnString(), ev));
        ASSERT_TRUE(ev.waitConnected());
        ASSERT_EQ(ev.snapshot(&linktest::Events::type), t.type);
        PXX_set_cmd_num_try(link.id, 1);
        uint8_t one = 1, two = 2, got = 0;
        int len = 0;
        // Whatever the identification left owed is done with first.
        ASSERT_EQ(PXX_ask_line(link.id), 0);
        sim.addFault({orvsim::FaultKind::Silence, 1, kCmd});
        EXPECT_EQ(PXX_send_cmd(link.id, kCmd, 0, &one, 1, &got, 1, &len, nullptr, nullptr, 300, PXX_WAIT), 255);
        const size_t before = sim.requests().size();
        EXPECT_EQ(PXX_send_cmd(link.id, kCmd, 0, &two, 1, &got, 1, &len, nullptr, nullptr, 2000, PXX_WAIT), 0);
        EXPECT_EQ(got, 2);
        const std::vector<orvsim::Request> seen = sim.requests();
        ASSERT_EQ(seen.size(), before + 2);
        EXPECT_EQ(seen[before].code, t.read) << "the generation's read";
        EXPECT_EQ(seen[before].param, t.address ? t.address : 1000);
        EXPECT_EQ(seen[before + 1].code, kCmd);
        unsigned sent = 0;
        EXPECT_EQ(PXX_unanswered_in_row(link.id, &sent), 0);
    }
}

} // namespace
