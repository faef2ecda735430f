// The air-frame module end to end: P18Protocol through the link library and TCP to
// the simulator.
#include "device/p18_protocol.h"
#include "tests/device/early_fixture.h"
#include "tests/sim/sim_p18.h"

#include <gtest/gtest.h>

using earlytest::Bytes;
using orvsim::P18Records;

namespace {

// Checks P18Protocol in both directions against a simulator started as generation 18. A transmit
// command goes out and is answered by a status event, while further status and frame events are
// pushed from the simulator. Both signals write into one list, which shows that they come out in
// arrival order and that short events leave no trace.
class P18Test : public earlytest::GenerationTest<P18Protocol> {
protected:
    void SetUp() override
    {
        earlytest::GenerationTest<P18Protocol>::SetUp();
        start(18);
    }
};

TEST_F(P18Test, TransmitsAndReportsInArrivalOrder)
{
    earlytest::LogCapture log;
    QSignalSpy status(proto.get(), &P18Protocol::statusData);
    QSignalSpy frames(proto.get(), &P18Protocol::frameData);
    std::vector<char> order;
    QObject::connect(proto.get(), &P18Protocol::statusData, [&] { order.push_back('s'); });
    QObject::connect(proto.get(), &P18Protocol::frameData, [&] { order.push_back('f'); });

    // The word is sent low byte first, so 0x01020304 becomes 4, 3, 2, 1.
    earlytest::checkCommands(*this, {{"transmit", [&] { return proto->transmitAirframe(0x01020304); },
                                      {{8018, 1000, {4, 3, 2, 1}}}}});
    EXPECT_EQ(records<P18Records>().transmitted, (std::vector<uint32_t>{0x01020304}));
    // Waiting here puts the answer's status ahead of the pushed events, which makes the expected
    // order certain.
    ASSERT_TRUE(earlytest::waitSignals(status, 1));  // the module answers with its status

    Bytes frame = orvsim::pattern(2224, 9);
    sim->pushEvent(9002, Bytes(2223, 1));  // short: dropped
    sim->pushEvent(9001, Bytes(5, 1));     // short: dropped
    sim->pushEvent(9002, frame);
    // Seven bytes are accepted, and the check below compares the first six of them with the
    // signalled status.
    sim->pushEvent(9001, {1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(earlytest::waitSignals(status, 2));
    ASSERT_TRUE(earlytest::waitSignals(frames, 1));
    QTest::qWait(50);
    EXPECT_EQ(order, (std::vector<char>{'s', 'f', 's'}));
    EXPECT_TRUE(log.contains("P18", "dropped"));
    auto f = frames.at(0).at(0).value<std::shared_ptr<P18_frame>>();
    ASSERT_TRUE(f);
    EXPECT_EQ(Bytes(f->data, f->data + 2224), frame);
    // Index 1, because index 0 is the status that answered the transmission.
    auto s = status.at(1).at(0).value<std::shared_ptr<P18_status>>();
    EXPECT_EQ(Bytes(s->data, s->data + 6), (Bytes{1, 2, 3, 4, 5, 6}));

    // Other records are not P18's.
    QVariant other = QVariant::fromValue(42);
    EXPECT_FALSE(proto->receiveData(other));
}

TEST_F(P18Test, FailedTransmissionIsFalse)
{
    // One fault is queued per round and used up by it, so the last call, with none left, must
    // succeed even after a missing reply.
    for (auto kind : {orvsim::FaultKind::Refuse, orvsim::FaultKind::Status, orvsim::FaultKind::Silence}) {
        sim->addFault({kind, 1, 8018, 3});
        EXPECT_FALSE(proto->transmitAirframe(1));
    }
    EXPECT_TRUE(proto->transmitAirframe(2));
}

} // namespace
