// Repeated open and close beside live traffic: run under ThreadSanitizer as well, for
// races, and AddressSanitizer, for leaks and use after free.

#include "tests/link/link_fixture.h"
#include "tests/sim/sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

using namespace linktest;

namespace {

class Stress : public LinkTest {};

int countHook(int, PXX_context *, const PXX_frame *, void *user)
{
    static_cast<std::atomic<int> *>(user)->fetch_add(0);
    return 0;
}

TEST_F(Stress, RepeatedOpenCloseBesideTraffic)
{
    orvsim::Simulator sim(orvsim::configForType(15));
    sim.setHandler(8100, [](orvsim::Instrument &, const orvsim::Request &r) { return orvsim::Reply::ok(r.payload); });
    ASSERT_GT(sim.listenTcp(), 0);

    Events steady_ev;
    Conn steady(connectTo(sim.tcpConnString(), steady_ev));
    ASSERT_TRUE(steady_ev.waitConnected());
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, done{0};
    std::thread traffic([&] {
        while (!stop.load()) {
            uint8_t req[4] = {1, 2, 3, uint8_t(done.load())}, rep[4] = {0};
            int len = 0;
            if (PXX_send_cmd(steady.id, 8100, 0, req, 4, rep, 4, &len, nullptr, nullptr, 2000, 1) != 0 || len != 4 ||
                std::memcmp(req, rep, 4) != 0)
                ++bad;
            ++done;
        }
    });
    std::thread events([&] {
        for (int i = 0; i < 200 && !stop.load(); ++i) {
            sim.pushEvent(9000, {uint8_t(i)});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    std::atomic<int> hook_user{0};
    for (int round = 0; round < 25; ++round) {
        Events ev;
        int id = connectTo(sim.tcpConnString(), ev);
        ASSERT_GT(id, 0);
        if (round % 5 == 4) {
            // Closed in the middle of identification.
            EXPECT_EQ(PXX_disconnect(id), 0);
            continue;
        }
        ASSERT_TRUE(ev.waitConnected()) << round;
        PXX_hook_async_event(id, 9000, countHook);
        uint8_t rep[4];
        int len = 0;
        EXPECT_EQ(PXX_send_cmd(id, 8100, 0, "abcd", 4, rep, 4, &len, nullptr, nullptr, 2000, 1), 0);
        // Another thread closes while this one may be sending.
        std::thread closer([id] { PXX_disconnect(id); });
        PXX_send_cmd(id, 8100, 0, "abcd", 4, rep, 4, &len, nullptr, nullptr, 500, 1);
        closer.join();
        EXPECT_EQ(PXX_get_conn_state_id(id), 0);
    }
    stop = true;
    traffic.join();
    events.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(done.load(), 10);
}

// Requests on several threads while other threads close and reopen their lines and
// open sockets of their own, so that the descriptor number a closed line had is
// soon another line's: a requester that used a number after its close would read
// another instrument's reply, or race the close.
TEST_F(Stress, EveryReplyComesFromItsOwnLine)
{
    const int kLines = 3, kRounds = 40;
    std::vector<std::unique_ptr<orvsim::Simulator>> sims;
    for (int k = 0; k < kLines; ++k) {
        sims.emplace_back(new orvsim::Simulator(orvsim::configForType(15)));
        const uint8_t tag = uint8_t(0xA0 + k);
        sims.back()->setHandler(8100, [tag](orvsim::Instrument &, const orvsim::Request &r) {
            orvsim::Bytes b{tag};
            b.insert(b.end(), r.payload.begin(), r.payload.end());
            return orvsim::Reply::ok(b);
        });
        ASSERT_GT(sims.back()->listenTcp(), 0);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0}, good{0}, opened{0};
    std::thread churn([&] {
        while (!stop.load()) {
            int fds[4];
            for (int &fd : fds) fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            for (int fd : fds)
                if (fd >= 0) close(fd);
        }
    });
    auto line = [&](int k) {
        const uint8_t tag = uint8_t(0xA0 + k);
        auto request = [&](int id, uint8_t r, uint8_t n, int timeout) {
            const uint8_t req[3] = {uint8_t(k), r, n};
            uint8_t rep[8] = {0};
            int len = 0;
            if (PXX_send_cmd(id, 8100, 0, req, 3, rep, sizeof rep, &len, nullptr, nullptr, timeout, 1) != 0) return;
            if (len == 4 && rep[0] == tag && std::memcmp(rep + 1, req, 3) == 0)
                ++good;
            else
                ++wrong;
        };
        for (int round = 0; round < kRounds; ++round) {
            Events ev;
            const int id = connectTo(sims[k]->tcpConnString(), ev);
            if (id <= 0 || !ev.waitConnected()) {
                if (id > 0) PXX_disconnect(id);
                continue;
            }
            ++opened;
            // Answered on any machine: each opened line counts one good reply.
            request(id, 9, 0, 30000);
            // Long enough for the connection thread to watch the line again, so the
            // next requester alone takes it over just as the close comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(12));
            std::atomic<int> ready{0};
            std::atomic<bool> go{false}, closed{false};
            // One requester alone reads its own replies; two share the connection thread's.
            const int requesters = 1 + round % 2;
            std::vector<std::thread> threads;
            for (int r = 0; r < requesters; ++r) {
                threads.emplace_back([&, r] {
                    ++ready;
                    while (!go.load()) {
                    }
                    // The close takes its time to come: each round starts the
                    // request at another moment of it.
                    const auto start = Clock::now() + std::chrono::microseconds((round * 37 + k * 13) % 400);
                    while (Clock::now() < start) {
                    }
                    for (uint8_t n = 1; !closed.load(); ++n) request(id, uint8_t(r), n, 500);
                });
            }
            threads.emplace_back([&] {
                ++ready;
                while (!go.load()) {
                }
                PXX_disconnect(id);
                closed = true;
            });
            while (ready.load() < requesters + 1) {
            }
            go = true;
            for (auto &t : threads) t.join();
        }
    };
    std::vector<std::thread> lines;
    for (int k = 0; k < kLines; ++k) lines.emplace_back(line, k);
    for (auto &t : lines) t.join();
    stop = true;
    churn.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(opened.load(), kLines * kRounds / 2);
    EXPECT_GE(good.load(), opened.load());
}

// A caller giving up on requests from another thread, over and over, beside the
// replies and the close: a given-up request ends as a time-out, an answered one
// carries its line's bytes whole, and nothing waits on past the close.
TEST_F(Stress, GivingUpBesideRepliesAndTheCloseEndsOnlyTheWait)
{
    orvsim::Simulator sim(orvsim::configForType(15));
    sim.setHandler(8100, [](orvsim::Instrument &, const orvsim::Request &r) { return orvsim::Reply::ok(r.payload); });
    ASSERT_GT(sim.listenTcp(), 0);
    sim.setHandler(8101, [](orvsim::Instrument &, const orvsim::Request &r) { return orvsim::Reply::ok(r.payload); });
    std::atomic<int> wrong{0}, good{0}, givenUp{0}, odd{0}, otherGood{0}, otherGivenUp{0}, otherWrong{0};
    // At least 30 rounds, and on until a give-up met a waiting request and both
    // requesters were answered: a busy machine takes more; only the rounds are bounded.
    const int kRounds = 30, kMostRounds = 600;
    for (int round = 0;
         round < kRounds || (round < kMostRounds && (givenUp.load() == 0 || good.load() == 0 || otherGood.load() == 0));
         ++round) {
        Events ev;
        const int id = connectTo(sim.tcpConnString(), ev);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(ev.waitConnected());
        std::atomic<bool> closed{false}, closing{false};
        std::atomic<unsigned> token{0};
        std::thread requester([&] {
            PXX_tell_cmd_tokens(&token);
            for (uint16_t n = 1; !closed.load() && n < 60000; ++n) {
                const uint8_t req[3] = {uint8_t(round), uint8_t(n), uint8_t(n >> 8)};
                uint8_t rep[4] = {0};
                int len = 0;
                const int r = PXX_send_cmd(id, 8100, 0, req, 3, rep, sizeof rep, &len, nullptr, nullptr, 2000, 1);
                // A reply to a request given up on may come late and be taken by
                // the next one, as after any time-out: it is still one of this
                // line's requests, whole.
                const int m = rep[1] | rep[2] << 8;
                if (r == 0)
                    (len == 3 && rep[0] == uint8_t(round) && m != 0 && m <= n ? good : wrong)++;
                else if (r == 255)
                    ++givenUp;
                else if (r != -1)
                    ++odd;
            }
            PXX_tell_cmd_tokens(nullptr);
        });
        // A second requester on the line whose requests nobody gives up.
        std::thread other([&] {
            for (uint16_t n = 1; !closed.load() && n < 60000; ++n) {
                const uint8_t req[3] = {uint8_t(0x80 | round), uint8_t(n), uint8_t(n >> 8)};
                uint8_t rep[4] = {0};
                int len = 0;
                const int r = PXX_send_cmd(id, 8101, 0, req, 3, rep, sizeof rep, &len, nullptr, nullptr, 5000, 1);
                const bool beforeTheClose = !closing.load();
                if (r == 0)
                    (len == 3 && std::equal(req, req + 3, rep) ? otherGood : otherWrong)++;
                else if (r == 255 && beforeTheClose)
                    ++otherGivenUp;
            }
        });
        std::thread giver([&] {
            while (!closed.load()) {
                PXX_give_up_cmd(id, token.load());
                std::this_thread::sleep_for(std::chrono::microseconds(50 + (round * 31) % 300));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + round % 7));
        closing = true;
        PXX_disconnect(id);
        closed = true;
        requester.join();
        other.join();
        giver.join();
    }
    EXPECT_EQ(wrong.load(), 0) << "a reply that was not its request's";
    EXPECT_EQ(odd.load(), 0);
    EXPECT_GT(good.load(), 0);
    EXPECT_GT(givenUp.load(), 0);
    EXPECT_EQ(otherGivenUp.load(), 0) << "a give-up ended a request it did not name";
    EXPECT_EQ(otherWrong.load(), 0);
    EXPECT_GT(otherGood.load(), 0);
}

// A callback that ends the line from a requester's own read (the refusal of a
// caller's bytes) while another thread disconnects: the requester holds the entry
// lock there, the disconnect takes the life lock first. Neither may wait for the
// other, and the requester's wait still ends.
struct RefusingLine {
    std::atomic<int> callerReads{0};
    std::atomic<int> refused{0};
    static int callback(int id, int kind, void *data, int length, void *context)
    {
        auto *self = static_cast<RefusingLine *>(context);
        const int k = kind & 0xFF;
        if ((k == COMM_EV_DATA || k == COMM_EV_CALLER_DATA) && data && length > 0)
            comm_fill_rsp_buff(id, 1, data, length);
        if (k == COMM_EV_CALLER_DATA && self->callerReads.fetch_add(1) % 5 == 4) {
            ++self->refused;
            return -1;
        }
        return 0;
    }
};

TEST_F(Stress, ACallbackEndingTheLineFromARequestersReadBesideADisconnect)
{
    RawPeer peer;
    RefusingLine line;
    std::atomic<int> hung{0}, answered{0};
    // Until the interleaving came often enough: the refusal of a caller's read beside
    // the disconnect. A busy machine takes more rounds for it; only the attempts are
    // bounded.
    const int kRounds = 40, kWanted = 3, kMostRounds = 2000;
    int round = 0;
    for (; round < kRounds || (round < kMostRounds && (line.refused.load() < kWanted || answered.load() == 0));
         ++round) {
        int id = 0;
        const std::string conn = peer.connString();
        ASSERT_EQ(comm_connect(&id, conn.c_str(), RefusingLine::callback, 256, 200, &line), 0);
        ASSERT_TRUE(peer.accept()) << round;
        ASSERT_TRUE(eventually([&] { return comm_get_state(id) == COMM_STATE_CONNECTED; })) << round;
        std::atomic<bool> over{false};
        std::thread echo([&] {
            while (!over.load()) {
                std::vector<uint8_t> b = peer.read(4, 100);
                if (!b.empty()) peer.write(b);
            }
        });
        std::thread requester([&] {
            for (int n = 0; n < 200; ++n) {
                uint8_t a[16], b[16], c[16];
                if (comm_hook_response(id, 1, a, 16, 2, b, 16, 3, c, 16) != 0) break;
                const uint8_t ping[4] = {uint8_t(round), uint8_t(n), 0, 1};
                int la = 0, lb = 0, lc = 0, r = -1;
                // A wait that outlived the line's end ends by its own minute.
                if (comm_write(id, ping, 4, nullptr, 1000) == 0) r = comm_wait_response(id, &la, &lb, &lc, 60000);
                if (r == -2) ++hung;
                comm_unhook_response(id);
                if (r == 0 && la > 0) ++answered;
                if (r != 0) break;
            }
        });
        std::this_thread::sleep_for(std::chrono::microseconds(300 + (round * 397) % 3000));
        EXPECT_EQ(comm_disconnect(id), 0);
        requester.join();
        over = true;
        echo.join();
        peer.closeLine();
    }
    EXPECT_EQ(hung.load(), 0) << "a wait outlived the line's end";
    EXPECT_GE(line.refused.load(), kWanted) << "no caller read was refused in " << round << " rounds";
    EXPECT_GT(answered.load(), 0);
}

// Several lines, TCP and pty, each with requesters on threads (one of them given
// up on by token at any moment), delays that change between quick, busy, slow and
// near the time-out, instruments that send events of every code their generation
// has (the VN-14's pulse frames and the air-frame module's frames among them, of
// the replies' codes of reads), and lines closed and opened again (a pty with the
// last session's answers still coming): every request gets its own reply, the
// refusal the instrument gave it, or nothing; never another's. Each request
// carries its line, thread and number; the instrument refuses every seventh.
// ORVANE_ADVERSARIAL_SECONDS runs it longer (the suite's run takes a few seconds).
TEST_F(Stress, EveryRequestGetsItsOwnAnswerWhateverTheLineDoes)
{
    const char *env = std::getenv("ORVANE_ADVERSARIAL_SECONDS");
    const int seconds = env && std::atoi(env) > 0 ? std::atoi(env) : 3;
    const int lines = env && std::atoi(env) > 0 ? 8 : 4;
    const int kCodes[2] = {8100, 8101};
    // A generation's type and the event codes its instruments send.
    const struct {
        int type;
        std::vector<uint16_t> events;
    } kinds[] = {{15, {10002, 10003, 10004, 10005, 10007}}, {16, {9000, 9001}}, {12, {10002, 10004, 10007}},
                 {18, {9001, 9002}}};
    auto refused = [](const uint8_t *req) { return (req[2] | req[3] << 8) % 7 == 0; };
    std::vector<std::unique_ptr<orvsim::Simulator>> sims;
    for (int k = 0; k < lines; ++k) {
        sims.emplace_back(new orvsim::Simulator(orvsim::configForType(kinds[k % 4].type)));
        for (int code : kCodes)
            sims.back()->setHandler(uint16_t(code), [refused, code](orvsim::Instrument &, const orvsim::Request &r) {
                if (r.payload.size() == 4 && refused(r.payload.data())) return orvsim::Reply::refuse();
                orvsim::Bytes b = r.payload;
                b.push_back(uint8_t(code & 0xFF));
                return orvsim::Reply::ok(b);
            });
        // Every other line is a pty.
        if (k % 2)
            ASSERT_FALSE(sims.back()->openPty().empty());
        else
            ASSERT_GT(sims.back()->listenTcp(), 0);
    }
    struct Tally {
        std::atomic<long> asked{0}, own{0}, refusals{0}, nothing{0}, wrongReply{0}, wrongRefusal{0}, lost{0};
    } tally;
    std::atomic<bool> stop{false};
    auto one = [&](int k) {
        orvsim::Simulator &sim = *sims[size_t(k)];
        std::atomic<int> id{-1};
        std::atomic<unsigned> token{0};
        auto requester = [&](int t) {
            if (t == 0) PXX_tell_cmd_tokens(&token);
            for (uint16_t n = 1; !stop.load(); ++n) {
                const int line = id.load();
                if (line <= 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                const int code = kCodes[n % 2];
                const uint8_t req[4] = {uint8_t(k), uint8_t(t), uint8_t(n), uint8_t(n >> 8)};
                uint8_t rep[16] = {0};
                int len = -1;
                const int r = PXX_send_cmd(line, code, 0, req, 4, rep, sizeof rep, &len, nullptr, nullptr, 300,
                                           n % 3 ? PXX_WAIT : PXX_WAIT_READ);
                ++tally.asked;
                if (r == 0) {
                    const bool mine = len == 5 && std::equal(req, req + 4, rep) && rep[4] == uint8_t(code & 0xFF) &&
                                      !refused(req);
                    ++(mine ? tally.own : tally.wrongReply);
                    if (!mine)
                        std::fprintf(stderr, "line %d thread %d request %d (%d) took %d bytes of %d/%d/%d\n", k, t, n, code, len,
                                    rep[0], rep[1], rep[2] | rep[3] << 8);
                } else if (r == 1) {
                    ++(refused(req) ? tally.refusals : tally.wrongRefusal);
                    if (!refused(req))
                        std::fprintf(stderr, "line %d thread %d request %d (%d, %s) took a refusal\n", k, t, n, code,
                                    n % 3 ? "wait" : "read");
                } else if (r == 255) {
                    ++tally.nothing;
                } else {
                    ++tally.lost; // the line was closed
                }
            }
            if (t == 0) PXX_tell_cmd_tokens(nullptr);
        };
        std::thread a(requester, 0), b(requester, 1);
        std::thread giver([&] {
            for (int i = 0; !stop.load(); ++i) {
                if (id.load() > 0) PXX_give_up_cmd(id.load(), token.load());
                std::this_thread::sleep_for(std::chrono::milliseconds(20 + (i * 37 + k * 11) % 200));
            }
        });
        // The instrument's events, every 5 to 20 ms.
        const std::vector<uint16_t> events = kinds[k % 4].events;
        std::thread sender([&] {
            for (int i = 0; !stop.load(); ++i) {
                sim.pushEvent(events[size_t(i) % events.size()], {uint8_t(i), uint8_t(k)});
                std::this_thread::sleep_for(std::chrono::milliseconds(5 + (i * 7 + k) % 16));
            }
        });
        // The weather: quick, busy, slow and near the time-out, and a line that drops.
        for (int turn = 0; !stop.load(); ++turn) {
            Events ev;
            const int opened = connectTo(k % 2 ? sim.ptyConnString() : sim.tcpConnString(), ev);
            if (opened <= 0 || !ev.waitConnected(10000)) {
                if (opened > 0) PXX_disconnect(opened);
                continue;
            }
            // Hooked as the generation's protocol hooks them.
            for (uint16_t e : events) PXX_hook_async_event(opened, e, [](int, PXX_context *, const PXX_frame *, void *) { return 0; });
            id = opened;
            for (int w = 0; w < 6 && !stop.load(); ++w) {
                const int kind = (turn * 5 + w * 3 + k) % 5;
                sim.setReplyDelay(kind == 1 ? 40 : kind == 3 ? 290 + (w * 7) % 25 : 0);
                sim.setLineDelay(kind == 2 ? 150 : 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(env ? 2500 : 300));
            }
            id = -1;
            PXX_disconnect(opened);
        }
        a.join();
        b.join();
        giver.join();
        sender.join();
    };
    std::vector<std::thread> all;
    for (int k = 0; k < lines; ++k) all.emplace_back(one, k);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto &t : all) t.join();
    std::printf("%d lines, %d s: %ld requests: %ld own replies, %ld refusals given, %ld unanswered, %ld on a closed "
                "line; %ld another's reply, %ld another's refusal\n",
                lines, seconds, tally.asked.load(), tally.own.load(), tally.refusals.load(), tally.nothing.load(),
                tally.lost.load(), tally.wrongReply.load(), tally.wrongRefusal.load());
    EXPECT_EQ(tally.wrongReply.load(), 0) << "a request took another request's reply";
    EXPECT_EQ(tally.wrongRefusal.load(), 0) << "a request took another request's refusal";
    EXPECT_GT(tally.own.load(), 0);
}

TEST_F(Stress, RepeatedOpenCloseOnAPty)
{
    orvsim::Simulator sim(orvsim::configForType(23));
    ASSERT_FALSE(sim.openPty().empty());
    for (int round = 0; round < 10; ++round) {
        Events ev;
        Conn link(connectTo(sim.ptyConnString(), ev));
        ASSERT_TRUE(ev.waitConnected()) << round;
        EXPECT_EQ(ev.snapshot(&Events::type), 23);
    }
}

TEST_F(Stress, ShutWithConnectionsOpen)
{
    orvsim::Simulator sim;
    ASSERT_GT(sim.listenTcp(), 0);
    std::vector<std::unique_ptr<Events>> evs;
    for (int i = 0; i < 8; ++i) {
        evs.emplace_back(new Events);
        ASSERT_GT(connectTo(sim.tcpConnString(), *evs.back()), 0);
    }
    for (auto &e : evs) ASSERT_TRUE(e->waitConnected());
    PXX_shut();
    for (auto &e : evs) EXPECT_EQ(e->snapshot(&Events::disconnected), 1);
    ASSERT_EQ(PXX_init(nullptr, nullptr, nullptr), 0);
}

} // namespace
