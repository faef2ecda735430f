// The shared command set through P3Protocol, end to end to the simulator over TCP.
#include "device/p3_comm.h"
#include "device/p3_protocol.h"
#include "device/pxx_device.h"
#include "tests/device/device_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_p3.h"

#include <QDateTime>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

using devicetest::connectDevice;

namespace {

class P3ProtocolTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        devicetest::DeviceTest::SetUp();
        sim_ = std::make_unique<orvsim::Simulator>(orvsim::configForType(15));
        dev_ = std::make_unique<PXXDevice>();
        ASSERT_TRUE(connectDevice(*dev_, *sim_));
        p3_ = std::make_shared<P3Protocol>();
        ASSERT_TRUE(dev_->registerProtocol(p3_));
    }
    void TearDown() override
    {
        dev_.reset();
        sim_.reset();
        devicetest::DeviceTest::TearDown();
    }
    orvsim::P3State state()
    {
        orvsim::P3State s;
        sim_->withInstrument([&](orvsim::Instrument &in) { s = orvsim::p3State(in); });
        return s;
    }
    void edit(const std::function<void(orvsim::P3State &)> &fn)
    {
        sim_->withInstrument([&](orvsim::Instrument &in) { fn(orvsim::p3State(in)); });
    }
    orvsim::Request last(int code)
    {
        orvsim::Request r;
        for (const auto &q : sim_->requests())
            if (q.code == code) r = q;
        return r;
    }

    std::unique_ptr<orvsim::Simulator> sim_;
    std::unique_ptr<PXXDevice> dev_;
    std::shared_ptr<P3Protocol> p3_;
};

TEST_F(P3ProtocolTest, SerialNumberReadsAndWrites)
{
    orvsim::useWrittenSerial(*sim_);
    EXPECT_EQ(p3_->getSerial(), "F0000015");
    EXPECT_EQ(last(8007).param, 1000); // the header carries the time-out

    EXPECT_TRUE(p3_->setSerial("F7654321"));
    EXPECT_EQ(p3_->getSerial(), "F7654321");
    EXPECT_EQ(last(8104).param, 1500);

    // Shorter texts go padded with zero bytes, longer ones cut to 8 bytes.
    EXPECT_TRUE(p3_->setSerial("AB"));
    EXPECT_EQ(last(8104).payload, (orvsim::Bytes{'A', 'B', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p3_->getSerial(), "AB");
    EXPECT_TRUE(p3_->setSerial("123456789ABC"));
    EXPECT_EQ(last(8104).payload, (orvsim::Bytes{'1', '2', '3', '4', '5', '6', '7', '8'}));
    EXPECT_EQ(p3_->getSerial(), "12345678");
}

// The summary's read and the one an export names its folder with wait as long as
// the other commands do: a serial number that answers 300 ms late (Bluetooth, a
// slow serial adaptor) is read by both.
TEST_F(P3ProtocolTest, TheSerialReadsWaitTheOrdinaryTimeOut)
{
    // A late answer to one of the identification's serial probes, on a slow
    // machine, would be taken as the first read's: a round trip lets it go by.
    ASSERT_FALSE(p3_->getFWVersion().isEmpty());
    sim_->addFault({orvsim::FaultKind::Delay, 1, 8007, 0, 0, 300});
    EXPECT_EQ(p3_->getSerial(), "F0000015");
    EXPECT_EQ(last(8007).param, 1000);
    sim_->addFault({orvsim::FaultKind::Delay, 1, 8007, 0, 0, 300});
    EXPECT_EQ(p3_->readSerial(), "F0000015");
    EXPECT_EQ(last(8007).param, 1000);
    // A lost reply is asked again once the line answers; lost twice, the read fails.
    const int asked = sim_->requestCount(8007);
    sim_->addFault({orvsim::FaultKind::Silence, 1, 8007, 0});
    EXPECT_EQ(p3_->readSerial(), "F0000015");
    EXPECT_EQ(sim_->requestCount(8007) - asked, 2);
    sim_->addFault({orvsim::FaultKind::Silence, 2, 8007, 0});
    EXPECT_TRUE(p3_->readSerial().isEmpty());
}

TEST_F(P3ProtocolTest, FirmwareVersionTextIsAtMostEightCharacters)
{
    EXPECT_EQ(p3_->getFWVersion(), "3.14");
    edit([](orvsim::P3State &s) { s.fw_version = "V1.2.345"; });  // no terminator
    EXPECT_EQ(p3_->getFWVersion(), "V1.2.345");
    // A longer reply than the text field gives its first 8 bytes and nothing more.
    sim_->addFault({orvsim::FaultKind::Oversize, 1, 8001, 16});
    EXPECT_EQ(p3_->getFWVersion(), "V1.2.345");
}

TEST_F(P3ProtocolTest, ClockReadsAndWrites)
{
    QDateTime t;
    ASSERT_TRUE(p3_->getTime(t));
    EXPECT_EQ(t, QDateTime(QDate(2024, 5, 17), QTime(13, 45, 30, 0)));

    const QDateTime set(QDate(2031, 12, 31), QTime(23, 59, 58, 765));
    EXPECT_TRUE(p3_->setTime(set));
    EXPECT_EQ(state().clock, (std::array<int32_t, 6>{{2031, 12, 31, 23, 59, 58}}));
    ASSERT_TRUE(p3_->getTime(t));
    EXPECT_EQ(t, QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58, 0)));
}

TEST_F(P3ProtocolTest, ModelRevisionWord)
{
    P3Protocol::Revision rev;
    ASSERT_TRUE(p3_->getModelRev(rev));
    EXPECT_EQ(rev.value, 0x01020304u);
    EXPECT_EQ(rev.byte(0), 0x04);
    EXPECT_EQ(rev.byte(3), 0x01);
    rev.value = 0xA1B2C3D4u;
    EXPECT_TRUE(p3_->setModelRev(rev));
    EXPECT_EQ(last(8105).payload, (orvsim::Bytes{0xD4, 0xC3, 0xB2, 0xA1}));
    P3Protocol::Revision back;
    ASSERT_TRUE(p3_->getModelRev(back));
    EXPECT_EQ(back.value, 0xA1B2C3D4u);
}

TEST_F(P3ProtocolTest, FirmwareUploadOrder)
{
    edit([](orvsim::P3State &s) { s.flash_page_size = 512; });
    int page_size = -1;
    ASSERT_TRUE(p3_->eraseExtFlash(page_size));
    EXPECT_EQ(page_size, 512);
    EXPECT_EQ(last(8100).param, uint16_t(180000 & 0xFFFF));

    unsigned char image[3][512];
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 512; ++i) image[p][i] = static_cast<unsigned char>(p * 31 + i);
    for (short p = 0; p < 3; ++p) ASSERT_TRUE(p3_->writeExtFlash(p, image[p], 512));
    EXPECT_EQ(last(8102).payload.size(), 514u);
    EXPECT_EQ(last(8102).payload[0], 2);

    unsigned char back[64];
    ASSERT_TRUE(p3_->readExtFlash(1, back));
    EXPECT_EQ(std::memcmp(back, image[1], 64), 0);

    ASSERT_TRUE(p3_->flashFW(true, 0xDEADBEEFu));
    orvsim::P3State s = state();
    EXPECT_EQ(s.flash.size(), 3u);
    EXPECT_EQ(s.flash_fw_count, 1);
    EXPECT_EQ(s.flash_fw_scrambled, 1u);
    EXPECT_EQ(s.flash_fw_checksum, 0xDEADBEEFu);

    // A page too long for one frame is refused without sending anything.
    std::vector<unsigned char> big(P3_EXT_FLASH_WRITE_MAX + 1, 0x5A);
    int before = sim_->requestCount(8102);
    EXPECT_FALSE(p3_->writeExtFlash(0, big.data(), unsigned(big.size())));
    EXPECT_EQ(sim_->requestCount(8102), before);
    EXPECT_TRUE(p3_->writeExtFlash(3, big.data(), 8192));
    EXPECT_EQ(last(8102).payload.size(), 8194u);
}

TEST_F(P3ProtocolTest, RestartIsTrueOnceWrittenThoughNoReplyComes)
{
    EXPECT_TRUE(p3_->restart());
    // The request is seen before the instrument has handled it.
    EXPECT_TRUE(devicetest::waitFor([&] { return state().restart_count == 1; }, 3000));
    EXPECT_EQ(sim_->requestCount(8021), 1);
}

// Each failing answer leaves the caller's outputs as they were.
struct FailureCase {
    const char *name;
    orvsim::FaultKind kind;
    int value;
};

class P3FailureTest : public P3ProtocolTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(P3FailureTest, OutputsStayUntouched)
{
    const FailureCase &c = GetParam();
    // Each fault takes every request of its code until the next one is set: a probe or
    // a resent request still on its way under load must not use it up.
    auto fault = [&](int code) {
        sim_->clearFaults();
        sim_->addFault({c.kind, -1, code, c.value});
    };

    // A probe that timed out under load leaves its late answer on the line, to be taken
    // by the next request of its code: let every answer arrive before the faults start.
    ASSERT_FALSE(p3_->getSerial().isEmpty());
    for (int seen = -1; seen != sim_->requestCount(-1);) {
        seen = sim_->requestCount(-1);
        QTest::qWait(200);
    }

    fault(8007);
    EXPECT_TRUE(p3_->getSerial().isEmpty());
    fault(8001);
    EXPECT_TRUE(p3_->getFWVersion().isEmpty());

    const QDateTime before(QDate(1999, 1, 2), QTime(3, 4, 5));
    QDateTime t = before;
    fault(8002);
    EXPECT_FALSE(p3_->getTime(t));
    EXPECT_EQ(t, before);

    P3Protocol::Revision rev;
    rev.value = 77;
    fault(8008);
    EXPECT_FALSE(p3_->getModelRev(rev));
    EXPECT_EQ(rev.value, 77u);

    int page_size = -5;
    fault(8100);
    EXPECT_FALSE(p3_->eraseExtFlash(page_size));
    EXPECT_EQ(page_size, -5);

    unsigned char buf[64];
    std::memset(buf, 0xEE, sizeof buf);
    fault(8101);
    EXPECT_FALSE(p3_->readExtFlash(0, buf));
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_EQ(buf[63], 0xEE);

    fault(8104);
    EXPECT_FALSE(p3_->setSerial("F1111111"));
    fault(8003);
    EXPECT_FALSE(p3_->setTime(before));
    fault(8103);
    EXPECT_FALSE(p3_->flashFW(false, 1));

    // The connection is still good afterwards.
    sim_->clearFaults();
    EXPECT_EQ(p3_->getSerial(), "F0000015");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, P3FailureTest,
    ::testing::Values(FailureCase{"Refused", orvsim::FaultKind::Refuse, 0},
                      FailureCase{"ErrorStatus", orvsim::FaultKind::Status, 3},
                      FailureCase{"RetryEveryTry", orvsim::FaultKind::Retry, 0}),
    [](const ::testing::TestParamInfo<FailureCase> &i) { return std::string(i.param.name); });

TEST_F(P3ProtocolTest, SilenceTimesOutAndShortRecordsFail)
{
    // No answer, though asked again: false after the command's own time-out, the
    // clock untouched.
    sim_->addFault({orvsim::FaultKind::Silence, 2, 8002, 0});
    const QDateTime before(QDate(2000, 6, 7), QTime(8, 9, 10));
    QDateTime t = before;
    EXPECT_FALSE(p3_->getTime(t));
    EXPECT_EQ(t, before);

    // A clock record, model word or flash page cut short is not taken.
    sim_->addFault({orvsim::FaultKind::Short, 1, 8002, 20});
    EXPECT_FALSE(p3_->getTime(t));
    EXPECT_EQ(t, before);
    P3Protocol::Revision rev;
    rev.value = 9;
    sim_->addFault({orvsim::FaultKind::Short, 1, 8008, 2});
    EXPECT_FALSE(p3_->getModelRev(rev));
    EXPECT_EQ(rev.value, 9u);
    unsigned char buf[64] = {0};
    sim_->addFault({orvsim::FaultKind::Short, 1, 8101, 63});
    EXPECT_FALSE(p3_->readExtFlash(0, buf));
    // An empty serial reply is an empty serial, not an error.
    sim_->addFault({orvsim::FaultKind::Short, 1, 8007, 0});
    EXPECT_TRUE(p3_->getSerial().isEmpty());
    EXPECT_EQ(p3_->getSerial(), "F0000015");
}

} // namespace
