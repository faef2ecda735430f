// Text messages end to end: PHAProtocol through the link library and TCP to the
// simulator, which keeps what it is sent and sends it back as its own message.
#include "device/pha_protocol.h"
#include "tests/device/early_fixture.h"
#include "tests/sim/sim_pha.h"

#include <gtest/gtest.h>

using earlytest::Bytes;
using orvsim::PHARecords;
using orvsim::phaMessage;

namespace {

class PHATest : public earlytest::GenerationTest<PHAProtocol> {
protected:
    void SetUp() override
    {
        earlytest::GenerationTest<PHAProtocol>::SetUp();
        start(3);  // no device type builds it; any instrument can carry it
    }
    // Sends and waits until the instrument has the message.
    std::vector<Bytes> sentPayloads(size_t n)
    {
        EXPECT_TRUE(devicetest::waitFor([&] { return records<PHARecords>().received.size() >= n; }, 3000));
        return records<PHARecords>().received;
    }
};

std::string utf8(const QString &s) { return s.toUtf8().toStdString(); }

TEST_F(PHATest, MessagesGoOutAndComeBack)
{
    QSignalSpy spy(proto.get(), &PHAProtocol::message);
    const QString text = QString::fromUtf8("Dose alarm \xc3\xa9t\xc3\xa9 3 \xce\xbcSv/h");
    ASSERT_TRUE(proto->sendMessage(text));
    auto got = sentPayloads(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], phaMessage(uint32_t(utf8(text).size()), utf8(text)));
    EXPECT_EQ(sim->requests().back().param, 1000);
    ASSERT_TRUE(earlytest::waitSignals(spy, 1));
    EXPECT_EQ(spy.at(0).at(0).toString(), text);

    // Nothing to say: nothing is sent.
    EXPECT_FALSE(proto->sendMessage(QString()));
    QTest::qWait(50);
    EXPECT_EQ(sim->requestCount(48878), 1);

    // A text longer than a frame takes goes out as its first 4092 bytes.
    const QString longText = QString(4091, QLatin1Char('a')) + QString::fromUtf8("\xc3\xa9z");
    ASSERT_TRUE(proto->sendMessage(longText));
    got = sentPayloads(2);
    ASSERT_EQ(got.size(), 2u);
    ASSERT_EQ(got[1].size(), 4096u);
    EXPECT_EQ(orvsim::get32(got[1], 0), 4092u);
    EXPECT_EQ(got[1][4 + 4091], 0xC3);  // the cut splits the last character
    ASSERT_TRUE(earlytest::waitSignals(spy, 2));
    EXPECT_TRUE(spy.at(1).at(0).toString().startsWith(QString(4091, QLatin1Char('a'))));

    // Unbound, the message cannot be written.
    EXPECT_FALSE(PHAProtocol().sendMessage(QStringLiteral("x")));
}

TEST_F(PHATest, InstrumentMessagesAreCutToWhatTheyHold)
{
    earlytest::LogCapture log;
    QSignalSpy spy(proto.get(), &PHAProtocol::message);
    sim->pushEvent(48878, phaMessage(10000, std::string(5000, 'b')));  // more than a message holds
    sim->pushEvent(48878, phaMessage(100, "only ten b"));               // more than the payload holds
    sim->pushEvent(48878, {1, 0, 0});                                    // no length field: dropped
    sim->pushEvent(48878, phaMessage(3, "abcdef"));
    ASSERT_TRUE(earlytest::waitSignals(spy, 3));
    QTest::qWait(50);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), QString(4092, QLatin1Char('b')));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("only ten b"));
    EXPECT_EQ(spy.at(2).at(0).toString(), QStringLiteral("abc"));
    EXPECT_TRUE(log.contains("PHA", "dropped"));
}

} // namespace
