// Network discovery end to end on loopback: the request goes to the simulator's
// responder, its answers come back to the receive thread and fill the answer table.

#include "tests/link/link_fixture.h"
#include "tests/sim/sim_discovery.h"

#include "link/net_broadcast.h"
#include "link/utils.h"

#include <gtest/gtest.h>

#include <net/if.h>

using namespace linktest;
using orvsim::Bytes;
using orvsim::DiscoveryResponder;

namespace {

// Counts the datagrams the receive thread has handed over and parsed.
struct Received {
    std::mutex m;
    std::condition_variable cv;
    int datagrams = 0;

    static void onDatagram(const void *d, int n, void *value)
    {
        PXX_broadcast_event_proc(d, n);
        auto *r = static_cast<Received *>(value);
        std::lock_guard<std::mutex> g(r->m);
        ++r->datagrams;
        r->cv.notify_all();
    }
    bool waitFor(int count, int ms = 10000)
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return datagrams >= count; });
    }
};

std::string field(const char *p, size_t n) { return std::string(p, strnlen(p, n)); }

class Discovery : public LinkTest {
protected:
    void SetUp() override
    {
        // Requests go to loopback only, and the receiver takes an ephemeral port.
        const char *lo[] = {"127.0.0.1"};
        ASSERT_EQ(net_broadcast_set_targets(lo, 1), 0);
        ASSERT_EQ(net_broadcast_set_listen("127.0.0.1", 0), 0);
        LinkTest::SetUp();
        ASSERT_GT(responder.port(), 0);
        ASSERT_EQ(PXX_net_broadcast_register(Received::onDatagram, &received), 0);
        ASSERT_GT(net_broadcast_listen_port(), 0);
        responder.setReplyPort(net_broadcast_listen_port());
    }
    void TearDown() override
    {
        PXX_net_broadcast_deregister();
        LinkTest::TearDown();
    }
    // One request; waits until the answers the responder sent have been parsed.
    void discover(int datagrams)
    {
        int before = responder.datagramsSent();
        int had = 0;
        {
            std::lock_guard<std::mutex> g(received.m);
            had = received.datagrams;
        }
        ASSERT_EQ(PXX_send_broadcast_net_message("255.255.255.255", responder.port()), 0);
        ASSERT_TRUE(received.waitFor(had + datagrams));
        EXPECT_EQ(responder.datagramsSent(), before + datagrams);
    }
    PXX_broadcast_table table()
    {
        PXX_broadcast_table t;
        PXX_broadcast_list(&t);
        return t;
    }

    DiscoveryResponder responder;
    Received received;
};

TEST_F(Discovery, RequestIsThirteenBytes)
{
    ASSERT_EQ(PXX_send_broadcast_net_message("255.255.255.255", responder.port()), 0);
    ASSERT_TRUE(responder.waitForRequests(1, 10000));
    Bytes r = responder.requests().at(0);
    ASSERT_EQ(r.size(), 13u);
    EXPECT_EQ(std::string(r.begin(), r.begin() + 4), "QVEL");
    EXPECT_EQ(utils_get_u16(&r[4]), 8601);
    EXPECT_EQ(utils_get_u16(&r[6]), 1);     // no payload: N counts only the check byte
    EXPECT_EQ(utils_get_u16(&r[8]), 3000);
    EXPECT_EQ(r[10], 0);
    EXPECT_EQ(r[11], utils_xor(r.data(), 11));
    EXPECT_EQ(r[12], 0);
}

TEST_F(Discovery, AnswersFillTheTableInOrder)
{
    responder.setAnswers({DiscoveryResponder::answer("VN16-0001", "127.0.0.1", "VN-16 survey"),
                          DiscoveryResponder::answer("HZ8-77", "", "HZ-8 without address")});
    discover(2);
    PXX_broadcast_table t = table();
    ASSERT_EQ(t.count, 2);
    EXPECT_EQ(field(t.entries[0].id, 10), "VN16-0001");
    EXPECT_EQ(field(t.entries[0].address, 16), "127.0.0.1");
    EXPECT_EQ(field(t.entries[0].text, 40), "VN-16 survey");
    EXPECT_EQ(field(t.entries[1].id, 10), "HZ8-77");
    EXPECT_EQ(field(t.entries[1].address, 16), "");
    EXPECT_EQ(field(t.entries[1].text, 40), "HZ-8 without address");
}

TEST_F(Discovery, TwentyFiveAnswersKeepTheFirstTwenty)
{
    std::vector<Bytes> answers;
    for (int i = 0; i < 25; ++i)
        answers.push_back(DiscoveryResponder::answer("ID" + std::to_string(i), "10.0.0." + std::to_string(i), "x"));
    responder.setAnswers(answers, 0);  // all in one datagram
    discover(1);
    PXX_broadcast_table t = table();
    ASSERT_EQ(t.count, 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(field(t.entries[i].id, 10), "ID" + std::to_string(i));

    // A second round of the same answers adds nothing; after a reset they come back.
    discover(1);
    EXPECT_EQ(table().count, 20);
    PXX_net_broadcast_reset_list();
    EXPECT_EQ(table().count, 0);
    discover(1);
    EXPECT_EQ(table().count, 20);
}

TEST_F(Discovery, DuplicatesAreWholeAnswers)
{
    Bytes a = DiscoveryResponder::answer("SAME-ID", "192.168.1.5", "first");
    Bytes b = DiscoveryResponder::answer("SAME-ID", "192.168.1.6", "first");  // differs in the address
    Bytes c = a;
    c[65] = 'z';  // differs in the last byte of the text only
    responder.setAnswers({a, a, b, c, a});
    discover(5);
    PXX_broadcast_table t = table();
    ASSERT_EQ(t.count, 3);
    EXPECT_EQ(field(t.entries[1].address, 16), "192.168.1.6");
    EXPECT_EQ(t.entries[2].text[39], 'z');
}

TEST_F(Discovery, FullFieldsAreCopiedWithinTheirBounds)
{
    Bytes full(66);
    for (size_t i = 0; i < full.size(); ++i) full[i] = uint8_t('A' + i % 26);  // no terminators at all
    Bytes longer = full;
    longer.insert(longer.end(), 30, 'Q');  // a longer payload: the answer is its first 66 bytes
    longer[0] = 'B';
    responder.setAnswers({full, longer});
    discover(2);
    PXX_broadcast_table t = table();
    ASSERT_EQ(t.count, 2);
    EXPECT_EQ(std::memcmp(&t.entries[0], full.data(), 66), 0);
    EXPECT_EQ(std::memcmp(&t.entries[1], longer.data(), 66), 0);
    for (int i = 2; i < 20; ++i) EXPECT_EQ(t.entries[i].id[0], 0);
}

TEST_F(Discovery, ShortAndCorruptAnswersAreIgnored)
{
    Bytes good = DiscoveryResponder::answer("GOOD", "127.0.0.1", "ok");
    Bytes short_one(good.begin(), good.begin() + 65);
    responder.setAnswers({short_one, good});
    // A corrupt frame and a datagram shorter than a frame header.
    Bytes corrupt(PXX_HEADER_SIZE + 67);
    PXX_build_frame(corrupt.data(), int(corrupt.size()), PXX_CODE_DISCOVERY_ANSWER, 0, good.data(), 66);
    corrupt[20] ^= 1;
    responder.setExtraDatagram(corrupt);
    discover(3);
    PXX_broadcast_table t = table();
    ASSERT_EQ(t.count, 1);
    EXPECT_EQ(field(t.entries[0].id, 10), "GOOD");

    uint8_t tiny[5] = {'Q', 'V', 'E', 'L', 0};
    EXPECT_EQ(PXX_broadcast_event_proc(tiny, sizeof tiny), 0);
    EXPECT_EQ(table().count, 1);
}

TEST_F(Discovery, OtherFramesInADatagramAreNotAnswers)
{
    Bytes answer = DiscoveryResponder::answer("ONE", "127.0.0.1", "");
    Bytes d(PXX_HEADER_SIZE + 1 + PXX_HEADER_SIZE + 67);
    PXX_build_frame(d.data(), PXX_HEADER_SIZE + 1, 9007, 0, nullptr, 0);
    PXX_build_frame(d.data() + PXX_HEADER_SIZE + 1, PXX_HEADER_SIZE + 67, PXX_CODE_DISCOVERY_ANSWER, 0,
                    answer.data(), 66);
    EXPECT_EQ(PXX_broadcast_event_proc(d.data(), int(d.size())), 0);
    ASSERT_EQ(table().count, 1);
    EXPECT_EQ(field(table().entries[0].id, 10), "ONE");
}

TEST_F(Discovery, RegisteringAgainKeepsOneReceiver)
{
    int port = net_broadcast_listen_port();
    Received second;
    ASSERT_EQ(PXX_net_broadcast_register(Received::onDatagram, &second), 0);
    EXPECT_EQ(net_broadcast_listen_port(), port);
    responder.setAnswers({DiscoveryResponder::answer("A", "127.0.0.1", "")});
    ASSERT_EQ(PXX_send_broadcast_net_message("255.255.255.255", responder.port()), 0);
    ASSERT_TRUE(second.waitFor(1));
    EXPECT_EQ(table().count, 1);

    EXPECT_EQ(PXX_net_broadcast_deregister(), 0);
    EXPECT_EQ(net_broadcast_listen_port(), 0);
    EXPECT_EQ(PXX_net_broadcast_deregister(), 0);
}

TEST(DiscoveryTargets, BroadcastAddressesOfTheInterfaces)
{
    const unsigned up = IFF_UP | IFF_BROADCAST;
    const net_broadcast_ifaddr ifs[] = {
        {up, 0xC0A80101, 0xFFFFFF00, 0xC0A801FF},             // 192.168.1.1/24
        {up, 0xC0A80114, 0xFFFFFF00, 0xC0A801FF},             // 192.168.1.20/24: the same network
        {IFF_UP | IFF_LOOPBACK, 0x7F000001, 0xFF000000, 0},   // loopback
        {IFF_BROADCAST, 0x0A000001, 0xFF000000, 0x0AFFFFFF},  // down
        {IFF_UP, 0xAC100001, 0xFFFF0000, 0},                  // point to point
        {up, 0x0A010203, 0xFFFF0000, 0},                      // no broadcast given: from the mask
    };
    uint32_t out[8];
    ASSERT_EQ(net_broadcast_addresses(ifs, 6, out, 8), 2);
    EXPECT_EQ(out[0], 0xC0A801FFu);
    EXPECT_EQ(out[1], 0x0A01FFFFu);
    EXPECT_EQ(net_broadcast_addresses(ifs, 6, out, 1), 1);
}

TEST(DiscoveryTargets, BadSettingsAreRefused)
{
    const char *bad[] = {"127.0.0.1", "not-an-address"};
    EXPECT_EQ(net_broadcast_set_targets(bad, 2), -1);
    EXPECT_EQ(net_broadcast_set_listen("300.1.1.1", 0), -1);
    EXPECT_EQ(net_broadcast_set_listen("127.0.0.1", 70000), -1);
}

} // namespace
