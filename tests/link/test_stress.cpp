// Repeated open and close beside live traffic: run under ThreadSanitizer as well, for
// races, and AddressSanitizer, for leaks and use after free.

#include "tests/link/link_fixture.h"
#include "tests/sim/sim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
