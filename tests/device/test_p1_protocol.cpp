// The BW-21 generation end to end: P1Protocol through the link library and TCP to
// the simulator.
#include "device/p1_protocol.h"
#include "tests/device/early_fixture.h"
#include "tests/sim/sim_p1.h"

#include <gtest/gtest.h>

#include <cmath>

using earlytest::Bytes;
using earlytest::Marked;
using orvsim::le16;
using orvsim::P1Records;

namespace {

// Drives P1Protocol against a simulator started as generation 1. The tests compare the bytes of
// each command, the readings decoded from the replies, and the parameter record after an edit.
// Spectrum events are followed to the signal, including ones that are cut short. Failed commands
// must leave the caller's variables alone, and the calibration is checked as a pure calculation.
class P1Test : public earlytest::GenerationTest<P1Protocol> {
protected:
    void SetUp() override
    {
        earlytest::GenerationTest<P1Protocol>::SetUp();
        start(1);
    }
};

TEST_F(P1Test, CommandsSendTheirBytes)
{
    P1_param param;
    std::memset(&param, 0, sizeof param);
    param.potHV = 0x1234;
    Bytes param_bytes(44, 0);
    // Sets the same value in the expected bytes: potHV lies at offset 34 of the 44-byte record.
    orvsim::put16(param_bytes, 34, 0x1234);
    short s = 0;
    float f = 0;
    short v[4];
    // Multi-byte arguments go out low byte first: a time of 300 is 0x012C and becomes 2C 01, and a
    // voltage of 900 is 0x0384 and becomes 84 03. The backlight argument is a single byte, so -1
    // is sent as FF.
    earlytest::checkCommands(
        *this, {
                   {"version", [&] { return !proto->getFwVersion().isEmpty(); }, {{1001, 1000, {}}}},
                   {"params", [&] { return proto->getParams(param); }, {{1013, 1000, {}}}},
                   {"set params",
                    [&] {
                        // Rebuilt inside the call because the "params" row before it has filled
                        // `param` with the instrument's reply.
                        std::memset(&param, 0, sizeof param);
                        param.potHV = 0x1234;
                        return proto->setParams(param);
                    },
                    {{1022, 1000, param_bytes}}},
                   {"start", [&] { return proto->startMeas(300, true); }, {{1019, 1000, {0x2C, 0x01, 1, 0}}}},
                   {"start without flag", [&] { return proto->startMeas(0xABCD, false); },
                    {{1019, 1000, {0xCD, 0xAB, 0, 0}}}},
                   {"stop", [&] { return proto->stopMeas(); }, {{1026, 1000, {}}}},
                   {"buzzer", [&] { return proto->buzzerTest(); }, {{1101, 1000, {}}}},
                   {"discriminator", [&] { return proto->setLLDiscr(0x0102); }, {{1106, 1000, {2, 1}}}},
                   {"offset", [&] { return proto->setOffsetADC(77); }, {{1107, 1000, {77, 0}}}},
                   {"set hv", [&] { return proto->setHighVoltage(900); }, {{1108, 1000, {0x84, 0x03}}}},
                   {"get hv", [&] { return proto->getHighVoltage(s); }, {{1109, 1000, {}}}},
                   {"backlight", [&] { return proto->backlightTest(-1); }, {{1110, 1000, {0xFF}}}},
                   {"four voltages", [&] { return proto->get4Voltage(v[0], v[1], v[2], v[3]); }, {{1113, 1000, {}}}},
                   {"temperature", [&] { return proto->getTemperature(f); }, {{1115, 1000, {}}}},
                   {"voltage", [&] { return proto->getVoltage(s); }, {{1116, 1000, {}}}},
                   {"current", [&] { return proto->getCurrent(s); }, {{1117, 1000, {}}}},
                   {"charge", [&] { return proto->getAccumCurrent(s); }, {{1118, 1000, {}}}},
               });

    // The button test hands back what the instrument answered.
    const uint8_t out[3] = {1, 2, 3};
    uint8_t back[8] = {0};
    int n = 0;
    // Three bytes go out and `back` has room for eight. `n` tells how many of them the reply
    // filled.
    EXPECT_EQ(P1_Button_Test(proto->connId(), out, 3, back, sizeof back, &n, 1), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(back[2], 3);
}

TEST_F(P1Test, ReadingsComeBackAsTheInstrumentSentThem)
{
    EXPECT_EQ(proto->getFwVersion(), "BW21.4");
    short hv = 0, mv = 0, ma = 0, mah = 0;
    ASSERT_TRUE(proto->getHighVoltage(hv));
    EXPECT_EQ(hv, 1000);
    ASSERT_TRUE(proto->getVoltage(mv));
    EXPECT_EQ(mv, 3710);
    ASSERT_TRUE(proto->getCurrent(ma));
    // A negative reading shows that the 16-bit value keeps its sign.
    EXPECT_EQ(ma, -45);
    ASSERT_TRUE(proto->getAccumCurrent(mah));
    EXPECT_EQ(mah, 1800);
    short v[4] = {0};
    ASSERT_TRUE(proto->get4Voltage(v[0], v[1], v[2], v[3]));
    EXPECT_EQ(v[0], 3300);
    EXPECT_EQ(v[1], -3280);
    EXPECT_EQ(v[2], 4010);
    EXPECT_EQ(v[3], 12100);
    float t = 0;
    ASSERT_TRUE(proto->getTemperature(t));  // a reply with trailing bytes is fine
    EXPECT_FLOAT_EQ(t, 23.5f);
}

TEST_F(P1Test, ParameterEditKeepsReservedBytes)
{
    // Taken before the edit, since the simulator returns the stored record on the next 1013.
    const Bytes before = records<P1Records>().replies[1013];
    P1_param p;
    ASSERT_TRUE(proto->getParams(p));
    // The named fields sit where the parameter page expects them.
    EXPECT_EQ(p.flags, before[18]);
    EXPECT_EQ(p.gainADC, before[20]);
    EXPECT_EQ(p.offsetADC, before[23]);
    EXPECT_EQ(p.alarmGAMMA, before[24]);
    EXPECT_EQ(p.LLDiscr, before[25]);
    EXPECT_EQ(p.potHV, orvsim::get16(before, 34));
    EXPECT_EQ(p.ppCs, orvsim::get16(before, 40));
    EXPECT_EQ(p.fwhmCs, orvsim::get16(before, 42));

    p.potHV = 0xBEEF;
    // XOR flips the bit whatever its state was, so the edit is a real change. The same flip is
    // applied to byte 18 of the expected record.
    p.flags ^= P1_FLAG_BUZZER_ENABLED;
    ASSERT_TRUE(proto->setParams(p));
    Bytes want = before;
    orvsim::put16(want, 34, 0xBEEF);
    want[18] ^= P1_FLAG_BUZZER_ENABLED;
    // Compares all bytes, so those without a named member must have passed through P1_param
    // unchanged.
    EXPECT_EQ(records<P1Records>().replies[1013], want);
}

// Covers a full event, events of other kinds and a truncated one, all sent before the first wait.
// The signals must therefore match the two spectrum events in order.
TEST_F(P1Test, SpectrumEventsReachTheSignal)
{
    QSignalSpy spy(proto.get(), &P1Protocol::spectrumData);
    Bytes ev = orvsim::p1SpectrumEvent(77, 1500, 1600, 99999, 0);
    // The counts start at byte 40 with two bytes per channel, so this is channel 5 at byte 50.
    // Read as a signed 16-bit number, 0xFFFE would come out as -2.
    orvsim::put16(ev, 40 + 2 * 5, 0xFFFE);  // above 32767: stays positive
    sim->pushEvent(2020, ev);
    // Total-count and button events are taken and show nothing.
    sim->pushEvent(2030, Bytes(8, 1));
    sim->pushEvent(2105, Bytes(4, 2));
    // A payload that stops inside the counts gives zeros for the rest.
    sim->pushEvent(2020, Bytes(ev.begin(), ev.begin() + 40 + 2 * 10));
    ASSERT_TRUE(earlytest::waitSignals(spy, 2));

    auto s = spy.at(0).at(0).value<std::shared_ptr<Spectrum>>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->size(), 256u);
    EXPECT_EQ(s->channels(), 256);
    EXPECT_EQ(s->sequenceNumber(), 77u);
    EXPECT_EQ(s->liveTime(), 1500u);
    EXPECT_EQ(s->clockTime(), 1600u);
    EXPECT_EQ(s->totalCount(), 99999u);
    EXPECT_EQ(s->fwhmCs137(), 0.0f);
    // The simulated counts equal the channel number, apart from the one changed above.
    EXPECT_EQ(s->data()[4], 4);
    EXPECT_EQ(s->data()[5], 0xFFFE);
    EXPECT_EQ(s->data()[255], 255);

    auto cut = spy.at(1).at(0).value<std::shared_ptr<Spectrum>>();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 256u);
    EXPECT_EQ(cut->data()[9], 9);
    EXPECT_EQ(cut->data()[10], 0);
    EXPECT_EQ(cut->data()[255], 0);
}

TEST_F(P1Test, ShortSpectrumEventIsDropped)
{
    earlytest::LogCapture log;
    QSignalSpy spy(proto.get(), &P1Protocol::spectrumData);
    // One byte fewer than the 40 that precede the counts.
    sim->pushEvent(2020, Bytes(39, 1));  // not even the times and totals
    // A measurement start makes the instrument send its spectrum.
    ASSERT_TRUE(proto->startMeas(10, false));
    ASSERT_TRUE(earlytest::waitSignals(spy, 1));
    // Leaves time for a wrongly accepted short event to signal as well, so that the count of 1 can
    // be relied on.
    QTest::qWait(50);
    EXPECT_EQ(spy.count(), 1);
    // Sequence number 1 identifies the spectrum sent after the measurement start.
    EXPECT_EQ(spy.at(0).at(0).value<std::shared_ptr<Spectrum>>()->sequenceNumber(), 1u);
    EXPECT_TRUE(log.contains("P1", "dropped"));
}

TEST_F(P1Test, FailedCommandsLeaveOutputsUntouched)
{
    Marked<P1_param> param;
    Marked<short> s;
    // The array is marked as one piece, so a reply that filled just some of the four voltages
    // would be noticed.
    Marked<short[4]> v;
    Marked<float> f;
    // Four rows share `s`, since a failing call must not write to it. If one did, the checks in
    // later rows would fail along with its own.
    std::vector<earlytest::FailCase> cases = {
        {"version", 1001, [&] { return !proto->getFwVersion().isEmpty(); }, [] { return true; }},
        {"params", 1013, [&] { return proto->getParams(param.v); }, [&] { return param.untouched(); }},
        {"hv", 1109, [&] { return proto->getHighVoltage(s.v); }, [&] { return s.untouched(); }},
        {"four voltages", 1113, [&] { return proto->get4Voltage(v.v[0], v.v[1], v.v[2], v.v[3]); },
         [&] { return v.untouched(); }},
        {"temperature", 1115, [&] { return proto->getTemperature(f.v); }, [&] { return f.untouched(); }},
        {"voltage", 1116, [&] { return proto->getVoltage(s.v); }, [&] { return s.untouched(); }},
        {"current", 1117, [&] { return proto->getCurrent(s.v); }, [&] { return s.untouched(); }},
        {"charge", 1118, [&] { return proto->getAccumCurrent(s.v); }, [&] { return s.untouched(); }},
        {"set params", 1022, [&] { return proto->setParams(P1_param{}); }, [] { return true; }},
        {"stop", 1026, [&] { return proto->stopMeas(); }, [] { return true; }},
    };
    earlytest::checkFailures(*this, orvsim::FaultKind::Refuse, cases);
    earlytest::checkFailures(*this, orvsim::FaultKind::Status, cases);
    // No reply: a few of them, each waits out its second.
    earlytest::checkFailures(*this, orvsim::FaultKind::Silence, {cases[1], cases[3], cases[4]});
    // A record cut short is no record.
    sim->addFault({orvsim::FaultKind::Short, 1, 1013, 43});
    EXPECT_FALSE(proto->getParams(param.v));
    EXPECT_TRUE(param.untouched());
    short hv = 0;
    // A normal command still works after all the failures, so no fault is left over and the
    // connection is usable.
    EXPECT_TRUE(proto->getHighVoltage(hv));
}

TEST(P1EnergyCalib, CorrectsTheHighVoltage)
{
    int hv = 800, changed = -1;
    // Equal peaks give a ratio of 1, so the call succeeds, leaves the voltage alone and replaces
    // the initial -1 with 0.
    EXPECT_TRUE(P1Protocol::energyCalib(100.0f, 0, 100.0f, 0, 0, hv, changed));
    EXPECT_EQ(hv, 800);
    EXPECT_EQ(changed, 0);

    hv = 800;
    EXPECT_TRUE(P1Protocol::energyCalib(110.0f, 0, 100.0f, 0, 0, hv, changed));
    const float ratio = 110.0f / 100.0f;
    // 1.1 to the power 0.1237 is about 1.01186, which gives 809.49. Adding 0.5 and truncating
    // rounds this to 809.
    EXPECT_EQ(hv, int(std::trunc(800.0 * std::pow(double(ratio), 0.1237) + 0.5)));
    EXPECT_EQ(hv, 809);
    EXPECT_EQ(changed, 1);

    // A peak found at channel 0 has no ratio: nothing changes.
    hv = 800;
    // Neither 0 nor 1, so it shows that a failed P1 calibration does not write `changed`. P16's
    // version sets it to 0 instead.
    changed = 5;
    EXPECT_FALSE(P1Protocol::energyCalib(110.0f, 0, 0.0f, 0, 0, hv, changed));
    EXPECT_EQ(hv, 800);
    EXPECT_EQ(changed, 5);
    // A negative ratio has no real fractional power, so it is refused as well and the voltage
    // stays at 800.
    EXPECT_FALSE(P1Protocol::energyCalib(-110.0f, 0, 100.0f, 0, 0, hv, changed));
    EXPECT_EQ(hv, 800);
}

} // namespace
