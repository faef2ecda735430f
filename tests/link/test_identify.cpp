// Identification by probing, end to end through the TCP and serial (pty) transports
// to the simulator, and the rule table on its own.

#include "tests/link/link_fixture.h"
#include "tests/link/log_capture.h"
#include "tests/sim/sim.h"

#include "link/pvb_comm.h"

#include <gtest/gtest.h>

using namespace linktest;

namespace {

enum class Line { Tcp, Pty };

std::string openLine(orvsim::Simulator &sim, Line line)
{
    if (line == Line::Tcp) {
        EXPECT_GT(sim.listenTcp(), 0);
        return sim.tcpConnString();
    }
    EXPECT_FALSE(sim.openPty().empty());
    return sim.ptyConnString();
}

// A line that never identifies is closed after seven idle periods of 200 ms: the
// five probes go out, P20 twice (bus address 1), P3, P1 and P2, then two idle periods
// without one, and the line closes before the probes begin again. The probes the
// instrument saw tell it, whatever the machine's load did to the periods.
void expectClosedAfterTheProbes(Events &ev, const orvsim::Simulator &sim)
{
    ASSERT_TRUE(ev.waitClosed(kStallMs));
    EXPECT_EQ(ev.snapshot(&Events::connected), 0);
    EXPECT_EQ(ev.snapshot(&Events::disconnected), 1);
    EXPECT_EQ(ev.snapshot(&Events::errors), 0);
    ASSERT_TRUE(sim.waitForRequests(5, -1, kStallMs));
    const std::vector<orvsim::Request> probes = sim.requests();
    ASSERT_EQ(probes.size(), 5u) << "each probe once, and none after the close";
    const struct {
        uint16_t code, param;
    } expect[] = {{8007, 1}, {8007, 1}, {8007, 100}, {1109, 1000}, {1001, 1000}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(probes[i].code, expect[i].code) << i;
        EXPECT_EQ(probes[i].param, expect[i].param) << i;
        EXPECT_TRUE(probes[i].payload.empty()) << i;
    }
}

class Identify : public LinkTest, public ::testing::WithParamInterface<Line> {};

struct TypeCase {
    int type;
    int tries;
};

// Every device type a connection can be identified as, with the try count it keeps.
const TypeCase kTypes[] = {
    {1, 3},  {2, 3},  {3, 3},  {4, 3},  {5, 3},  {6, 3},  {8, 3},  {9, 6},  {10, 3}, {11, 3}, {12, 3},
    {13, 3}, {14, 3}, {15, 3}, {16, 3}, {17, 3}, {18, 3}, {20, 3}, {21, 3}, {22, 3}, {23, 3}, {72, 1},
};

TEST_P(Identify, EveryDeviceTypeWithItsTryCount)
{
    for (const TypeCase &c : kTypes) {
        orvsim::Config cfg = orvsim::configForType(c.type);
        orvsim::Simulator sim(cfg);
        std::string conn = openLine(sim, GetParam());
        Events ev;
        Conn link(connectTo(conn, ev));
        ASSERT_GT(link.id, 0);
        ASSERT_TRUE(ev.waitConnected()) << "type " << c.type << " serial " << cfg.serial;
        EXPECT_EQ(ev.snapshot(&Events::type), c.type) << cfg.serial;
        EXPECT_EQ(PXX_get_cmd_num_try(link.id), c.tries) << cfg.serial;
        EXPECT_EQ(PXX_wait_connected(link.id, kStallMs), 0);  // signalled right after the callback
    }
}

TEST_P(Identify, AnAnswerToTheSecondProbeIdentifies)
{
    orvsim::Simulator sim(orvsim::configForType(12));
    std::string conn = openLine(sim, GetParam());
    sim.addFault({orvsim::FaultKind::Silence, 1, 8007, 0});
    Events ev;
    Conn link(connectTo(conn, ev));
    ASSERT_TRUE(ev.waitConnected(kStallMs));
    EXPECT_EQ(ev.snapshot(&Events::type), 12);
    // The first probe went unanswered; the idle period after it sent the P20 probe again.
    const std::vector<orvsim::Request> probes = sim.requests();
    ASSERT_GE(probes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(probes[i].code, 8007) << i;
        EXPECT_EQ(probes[i].param, 1) << i;
    }
    // The unanswered probe makes no answer after it anybody else's.
    for (int i = 0; i < 3; ++i) {
        char serial[9] = {0};
        int len = 0;
        EXPECT_EQ(PXX_send_cmd(link.id, 8007, 0, nullptr, 0, serial, 8, &len, nullptr, nullptr, 1000, 1), 0) << i;
        EXPECT_EQ(std::string(serial), "C0000012");
    }
}

// Before identification a frame half received survives the idle periods: a probe
// answer interrupted by 500 ms of silence (two idle periods, each with a probe)
// still identifies the line.
TEST_P(Identify, AProbeAnswerInterruptedBySilenceStillIdentifies)
{
    orvsim::Simulator sim(orvsim::configForType(12));
    std::string conn = openLine(sim, GetParam());
    // Only the first answer comes, the later probes go unanswered.
    sim.addFault({orvsim::FaultKind::Split, 1, 8007, 9, 0, 500});
    sim.addFault({orvsim::FaultKind::Silence, -1, 8007, 0});
    Events ev;
    Conn link(connectTo(conn, ev));
    ASSERT_TRUE(ev.waitConnected(kStallMs));
    EXPECT_EQ(ev.snapshot(&Events::type), 12);
    EXPECT_GE(sim.requestCount(8007), 2) << "a probe went out in the silence";
}

TEST_P(Identify, SilentLineIsClosedAfterSevenIdlePeriods)
{
    orvsim::Simulator sim;
    std::string conn = openLine(sim, GetParam());
    sim.addFault({orvsim::FaultKind::Silence, -1, -1, 0});
    Events ev;
    Conn link(connectTo(conn, ev));
    expectClosedAfterTheProbes(ev, sim);
}

// Its bytes leave no idle period, so the probes never run out: only the deadline of
// identification closes it. A close by the idle periods would come after all five
// probes, P2's the last.
TEST_P(Identify, ChattyLineThatNeverIdentifiesIsClosedAfterFiveSeconds)
{
    orvsim::Simulator sim;
    std::string conn = openLine(sim, GetParam());
    sim.setChatter(true);
    LogCapture log;
    Events ev;
    Conn link(connectTo(conn, ev));
    ASSERT_TRUE(ev.waitClosed(kStallMs));
    EXPECT_EQ(ev.snapshot(&Events::connected), 0);
    EXPECT_EQ(ev.snapshot(&Events::disconnected), 1);
    EXPECT_EQ(ev.snapshot(&Events::errors), 0);
    EXPECT_TRUE(log.contains("COMM", "Comm device not identified, closing.")) << log.joined();
    EXPECT_GE(sim.requestCount(8007), 1) << "the probe on opening";
    EXPECT_EQ(sim.requestCount(1001), 0) << "closed before the probes ran out";
}

// Over a line of 150 and 300 ms each way every generation's probe answer is heard,
// the ones that answer only the last probes among them, and the connection works at
// once: a command given 100 ms is answered (or refused), never timed out, and no
// late probe answer is taken for it. A quick line that answers only refusals is
// still closed after its seven idle periods.
class SlowLine : public LinkTest {};

TEST_F(SlowLine, EveryGenerationIsIdentifiedAndAnswersAtOnce)
{
    const TypeCase types[] = {{12, 3}, {2, 3}, {1, 3}, {9, 6}, {72, 1}, {22, 3}};
    for (int each_way : {150, 300}) {
        for (const TypeCase &c : types) {
            SCOPED_TRACE("type " + std::to_string(c.type) + ", " + std::to_string(each_way) + " ms each way");
            orvsim::Config cfg = orvsim::configForType(c.type);
            orvsim::Simulator sim(cfg);
            sim.setLineDelay(each_way);
            std::string conn = openLine(sim, Line::Tcp);
            Events ev;
            Conn link(connectTo(conn, ev));
            ASSERT_GT(link.id, 0);
            ASSERT_TRUE(ev.waitConnected(kStallMs));
            EXPECT_EQ(ev.snapshot(&Events::type), c.type);
            EXPECT_EQ(PXX_get_cmd_num_try(link.id), c.tries);
            char serial[9] = {0};
            int len = 0;
            auto t0 = Clock::now();
            const int r = PXX_send_cmd(link.id, 8007, 0, nullptr, 0, serial, 8, &len, nullptr, nullptr, 100, 1);
            // A probe's late answer reads the same: only the line's delay tells them apart.
            EXPECT_GE(msSince(t0), 2 * each_way - 10) << "its own answer, not a probe's";
            if (cfg.answer == orvsim::Answer::Serial) {
                EXPECT_EQ(r, 0);
                EXPECT_EQ(std::string(serial), cfg.serial.substr(0, 8));
            } else {
                EXPECT_EQ(r, 1) << "refused, not timed out";
            }
        }
    }
}

TEST_F(SlowLine, AQuickLineThatOnlyRefusesIsClosedAfterSevenIdlePeriods)
{
    orvsim::Simulator sim(orvsim::configForType(2));
    sim.setHandler(1001, [](orvsim::Instrument &, const orvsim::Request &) { return orvsim::Reply::refuse(); });
    std::string conn = openLine(sim, Line::Tcp);
    Events ev;
    Conn link(connectTo(conn, ev));
    expectClosedAfterTheProbes(ev, sim);
}

INSTANTIATE_TEST_SUITE_P(Lines, Identify, ::testing::Values(Line::Tcp, Line::Pty),
                         [](const ::testing::TestParamInfo<Line> &i) { return i.param == Line::Tcp ? "Tcp" : "Pty"; });

// The rules on their own (connection id 0: no try count is stored).
std::vector<uint8_t> serialFrame(const std::string &serial)
{
    return frame(9007, 0, 0, std::vector<uint8_t>(serial.begin(), serial.end()));
}

int typeOf(const std::vector<uint8_t> &f)
{
    int type = -1;
    int r = PDB_test_probe(0, reinterpret_cast<const PXX_frame *>(f.data()), &type, 0);
    return r ? type : (type == 0 ? 0 : -1);
}

TEST(IdentifyRules, SerialLettersAndCodes)
{
    const struct {
        std::vector<uint8_t> frame;
        int type;
    } cases[] = {
        {serialFrame("K1234567"), 22},  // never 24
        {serialFrame("ORV-485C"), 72},
        {serialFrame("ORV-485D"), 3},
        {serialFrame("G0000001"), 20},
        {serialFrame("80000001"), 9},
        {serialFrame("Q0000001"), 3},
        {serialFrame(""), 3},           // a 9007 reply with no serial at all
        {frame(2001, 0, 0, {}), 2},
        {frame(2109, 0, 0, {1, 2}), 1},
        {frame(9008, 0, 0, {'C'}), 0},
        {frame(12290, 0, 0, {}), 0},
    };
    for (const auto &c : cases) EXPECT_EQ(typeOf(c.frame), c.type);
}

TEST(IdentifyRules, GenerationTestsWriteTheirTypeWhateverTheFrame)
{
    std::vector<uint8_t> other = frame(1234, 0, 0, {});
    const PXX_frame *f = reinterpret_cast<const PXX_frame *>(other.data());
    int type = -1;
    EXPECT_EQ(P11_test_probe(0, f, &type), 0);
    EXPECT_EQ(type, 11);
    EXPECT_EQ(P22_test_probe(0, f, &type), 0);
    EXPECT_EQ(type, 23);
    EXPECT_EQ(P24_test_probe(0, f, &type), 0);
    EXPECT_EQ(type, 21);
    EXPECT_EQ(P25_test_probe(0, f, &type), 0);
    EXPECT_EQ(type, 20);
    EXPECT_EQ(PDB_test_probe(0, f, &type, 0), 0);
    EXPECT_EQ(type, 0);
}

TEST(IdentifyRules, PvbPair)
{
    const uint8_t one[] = {1, 0, 0, 0}, two[] = {2, 0, 0, 0};
    std::vector<uint8_t> yes = frame(48788, 0, 0, std::vector<uint8_t>(one, one + 4));
    std::vector<uint8_t> no = frame(48788, 0, 0, std::vector<uint8_t>(two, two + 4));
    std::vector<uint8_t> longer = frame(48788, 0, 0, {1, 0, 0, 0, 0});
    int type = 0;
    EXPECT_EQ(PVB_test_probe(0, reinterpret_cast<const PXX_frame *>(yes.data()), &type), 1);
    EXPECT_EQ(type, 255);
    EXPECT_EQ(PVB_test_probe(0, reinterpret_cast<const PXX_frame *>(no.data()), &type), 0);
    EXPECT_EQ(PVB_test_probe(0, reinterpret_cast<const PXX_frame *>(longer.data()), &type), 0);
    EXPECT_EQ(typeOf(yes), 0) << "the dispatcher does not use the PVB rule";
}

} // namespace
