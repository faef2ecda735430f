// The VN-12 / BW-3x spectrometer board end to end: P2Protocol through the link
// library and TCP to the simulator.
#include "device/p2_protocol.h"
#include "tests/device/early_fixture.h"
#include "tests/sim/sim_p2.h"

#include <gtest/gtest.h>

#include <cmath>

using earlytest::Bytes;
using earlytest::Marked;
using orvsim::P2Records;

namespace {

// Checks P2Protocol by what the simulator receives and what the caller gets back. Each fixture
// test gets a connection started with start(2), then calls proto and compares the requests
// recorded by the simulator, the converted readings, or the signals that follow events pushed from
// the simulator side. Faults are queued on the simulator before the call they should hit, and
// outputs are pre-marked so that a stray write shows. The last tests need no device: they call the
// static energyCalib through a small wrapper that holds its in-out values.
class P2Test : public earlytest::GenerationTest<P2Protocol> {
protected:
    // The base SetUp has to come first, because start(2) builds on it; the test bodies then use
    // proto and sim without any further setup.
    void SetUp() override
    {
        earlytest::GenerationTest<P2Protocol>::SetUp();
        start(2);
    }
};

TEST_F(P2Test, CommandsSendTheirBytes)
{
    unsigned short us = 0;
    int i = 0;
    float f1 = 0, f2 = 0, f3 = 0;
    P2_param_all all;
    unsigned char block[512];
    // The cast wraps the pattern at 256, so block[86] = 258 becomes 2. Neighbouring bytes differ,
    // which makes a shifted or truncated copy visible.
    for (int k = 0; k < 512; ++k) block[k] = uint8_t(k * 3);
    // The expected payload is the address, low byte first, then the 512 data bytes: 14848 is
    // 0x3A00, so it starts 0x00, 0x3A and is 514 bytes long.
    const Bytes lut = [&] {
        Bytes b{0x00, 0x3A};
        b.insert(b.end(), block, block + 512);
        return b;
    }();
    // A null block at address 0 still goes out at full length: two address bytes and 512 zeros.
    Bytes lut_end(514, 0);
    // Each row holds a name, a call that must return true, and the exact requests it may cause as
    // code, time-out and payload. Numbers travel low byte first: 700 is 0x02BC and goes as BC 02,
    // and 0x12345 loses its top digit and goes as 45 23. A row with two requests also fixes their
    // order, so the stop (1026) must precede the start (1019).
    earlytest::checkCommands(
        *this, {
                   {"version", [&] { return !proto->getFWVersion().isEmpty(); }, {{1001, 1000, {}}}},
                   {"offset", [&] { return proto->getOffsetADC0(2000, us, f1); }, {{1003, 1000, {}}}},
                   {"set offset", [&] { return proto->setOffsetADC0(0x0203); }, {{1004, 1000, {3, 2}}}},
                   {"gain", [&] { return proto->getGainADC0(4096, i, f1); }, {{1005, 1000, {}}}},
                   {"set gain, low 16 bits", [&] { return proto->setGainADC0(0x12345); }, {{1006, 1000, {0x45, 0x23}}}},
                   {"hv", [&] { return proto->getHighVoltage(us, f1); }, {{1010, 1000, {}}}},
                   {"set hv", [&] { return proto->setHighVoltage(700); }, {{1011, 1000, {0xBC, 0x02}}}},
                   {"params", [&] { return proto->getParams(all); }, {{1012, 1000, {}}}},
                   {"temperature", [&] { return proto->getTemperature(f1); }, {{1017, 1000, {}}}},
                   {"voltages", [&] { return proto->get3Voltage(f1, f2, f3); }, {{1018, 1000, {}}}},
                   {"start stops first", [&] { return proto->startMeas(120); },
                    {{1026, 1000, {}}, {1019, 1000, {120, 0}}}},
                   {"stop", [&] { return proto->stopMeas(); }, {{1026, 1000, {}}}},
                   {"linear table", [&] { return proto->linearLUT(); }, {{1023, 10000, {}}}},
                   {"table block", [&] { return proto->sendLUT(14848, block, us); }, {{1027, 10000, lut}}},
                   {"table end", [&] { return proto->sendLUT(0, nullptr, us); }, {{1027, 10000, lut_end}}},
                   {"scan", [&] { return proto->scan(5); }, {{1032, 1000, {5, 0}}}},
                   {"offset calibration", [&] { return proto->getOffsetCalibration(us); }, {{1055, 1000, {}}}},
                   {"gain calibration", [&] { return proto->getGainCalibration(us); }, {{1056, 1000, {}}}},
               });

    // The parameter record goes out whole, then its actual block with 64 zero bytes.
    std::memset(&all, 0, sizeof all);
    // The two blocks get different values so that swapping them, or sending one twice, fails the
    // checks below.
    all.defaults.PotHV = 0x0101;
    all.actual.PotHV = 0x0202;
    auto sent = this->sent([&] { EXPECT_TRUE(proto->setParams(all)); });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, 1021);
    // 128 bytes are two 64-byte blocks, defaults first. PotHV sits at byte 22 of its block, so the
    // actual one is at 64 + 22 = 86.
    ASSERT_EQ(sent[0].payload.size(), 128u);
    EXPECT_EQ(orvsim::get16(sent[0].payload, 22), 0x0101);
    EXPECT_EQ(orvsim::get16(sent[0].payload, 64 + 22), 0x0202);
    EXPECT_EQ(sent[1].code, 1022);
    ASSERT_EQ(sent[1].payload.size(), 128u);
    // In the second frame the actual block moves to the front, so its PotHV is now at byte 22
    // instead of 86.
    EXPECT_EQ(orvsim::get16(sent[1].payload, 22), 0x0202);
    EXPECT_EQ(Bytes(sent[1].payload.begin() + 64, sent[1].payload.end()), Bytes(64, 0));

    // When the first frame is refused the second is not sent.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 1021, 0});
    // The refused 1021 is still counted as sent; a size of 1 therefore means that 1022 was held
    // back.
    sent = this->sent([&] { EXPECT_FALSE(proto->setParams(all)); });
    EXPECT_EQ(sent.size(), 1u);
    // A failed stop keeps the measurement from starting.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 1026, 0});
    // The one request seen is the refused stop; a second one would be the start, 1019.
    sent = this->sent([&] { EXPECT_FALSE(proto->startMeas(10)); });
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(P2Test, ReadingsAreConverted)
{
    EXPECT_EQ(proto->getFWVersion(), "2.10");
    unsigned short raw = 0;
    float v = 0;
    ASSERT_TRUE(proto->getOffsetADC0(2000, raw, v));
    EXPECT_EQ(raw, 2100);
    // The value is reference minus raw, scaled: (2000 - 2100) * 75.9375 / 8192 is about -0.927. A
    // raw reading above the reference gives a negative result.
    EXPECT_FLOAT_EQ(v, float(-100 * 75.9375 / 8192));
    // The gain is read into an int because the register can be negative; an unsigned 16-bit output
    // would turn -1234 into 64302.
    int graw = 0;
    ASSERT_TRUE(proto->getGainADC0(4096, graw, v));
    EXPECT_EQ(graw, -1234);
    // One step is 0.03125 / 4096 = 1/131072 of the gain factor, and the reference itself means
    // factor 1. Here -1234 is 5330 steps below 4096, which gives about 0.9593.
    EXPECT_FLOAT_EQ(v, float((-1234.0 - 4096.0) * 0.03125 / 4096 + 1));
    ASSERT_TRUE(proto->getHighVoltage(raw, v));
    EXPECT_EQ(raw, 700);
    // 700 * 0.9565 + 12.6 is 682.15, and the added 0.5 makes the reported value 682.65.
    EXPECT_FLOAT_EQ(v, float(700 * 0.9565 + 12.6 + 0.5));
    ASSERT_TRUE(proto->getTemperature(v));
    EXPECT_FLOAT_EQ(v, 31.2f);
    float hv = 0, plus3 = 0, minus3 = 0;
    ASSERT_TRUE(proto->get3Voltage(hv, plus3, minus3));
    // The raw counts are first scaled by 2430 / 1024. For the high voltage, 500 becomes 1186.5 and
    // is then divided by 1.21, about 980.6; the other two are divided by 1000 and doubled, about
    // 6.17 and 5.93.
    EXPECT_FLOAT_EQ(hv, float(500 * 2430.0 / 1024 / 1.21));
    EXPECT_FLOAT_EQ(plus3, float(1300 * 2430.0 / 1024 / 1000 * 2));
    EXPECT_FLOAT_EQ(minus3, float(1250 * 2430.0 / 1024 / 1000 * 2));
    unsigned short cal = 0;
    ASSERT_TRUE(proto->getOffsetCalibration(cal));
    EXPECT_EQ(cal, 2050);
    ASSERT_TRUE(proto->getGainCalibration(cal));
    EXPECT_EQ(cal, 4090);

    // A look-up-table upload: every block arrives, the instrument's answer comes back.
    unsigned char block[512];
    unsigned short reply = 0;
    for (int b = 0; b < 3; ++b) {
        // Each block is filled with its own number, so the reply and the stored bytes both tell
        // which block arrived.
        std::memset(block, b + 1, sizeof block);
        ASSERT_TRUE(proto->sendLUT(uint16_t(14848 + 512 * b), block, reply));
        EXPECT_EQ(reply, b + 1);
    }
    // The simulator stores blocks by address. The third one went to 14848 + 1024 = 15872 and must
    // hold 512 bytes of value 3.
    EXPECT_EQ(records<P2Records>().lut.at(14848 + 1024), Bytes(512, 3));
}

TEST_F(P2Test, ParameterEditKeepsReservedBytes)
{
    // This has to be a copy taken before the write, since setParams changes the stored record that
    // it is later compared with.
    const Bytes before = records<P2Records>().replies[1012];
    P2_param_all p;
    ASSERT_TRUE(proto->getParams(p));
    for (int blk = 0; blk < 2; ++blk) {
        // Block 0 is the defaults at offset 0 and block 1 the actual values at offset 64. The
        // field checks skip bytes 34, 35, 38, 39 and those from 44 on; the whole-record comparison
        // at the end covers them.
        const P2_param_block &b = blk ? p.actual : p.defaults;
        const size_t o = 64 * size_t(blk);
        EXPECT_EQ(std::memcmp(b.ident, &before[o], 18), 0);
        EXPECT_EQ(b.Flags, before[o + 18]);
        EXPECT_EQ(b.Oscillator, before[o + 19]);
        EXPECT_EQ(b.LLDiscr, orvsim::get16(before, o + 20));
        EXPECT_EQ(b.PotHV, orvsim::get16(before, o + 22));
        EXPECT_EQ(b.OffsetADC0, orvsim::get16(before, o + 24));
        EXPECT_EQ(b.GainADC0, orvsim::get16(before, o + 26));
        EXPECT_EQ(b.nch, orvsim::get16(before, o + 28));
        EXPECT_EQ(b.ppCs137, orvsim::get16(before, o + 30));
        EXPECT_EQ(b.fwhmCs137, orvsim::get16(before, o + 32));
        EXPECT_EQ(b.GainADC1, orvsim::get16(before, o + 36));
        EXPECT_EQ(b.calOffsetADC0, orvsim::get16(before, o + 40));
        EXPECT_EQ(b.calGainADC0, orvsim::get16(before, o + 42));
    }
    // One field changes in each block, so both halves are shown to be written back to their own
    // place.
    p.actual.PotHV = 0x0777;
    p.defaults.GainADC0 = 0x0888;
    ASSERT_TRUE(proto->setParams(p));
    Bytes want = before;
    orvsim::put16(want, 64 + 22, 0x0777);
    orvsim::put16(want, 26, 0x0888);
    // Equality of the whole record means that a read, edit and write back alters two words and
    // carries the bytes without a named field through unchanged.
    EXPECT_EQ(records<P2Records>().replies[1012], want);
}

TEST_F(P2Test, EventsReachTheirSignals)
{
    // A spy records only what is emitted after it is built, so both must exist before the first
    // event is pushed.
    QSignalSpy spectra(proto.get(), &P2Protocol::spectrumData);
    QSignalSpy totals(proto.get(), &P2Protocol::gmNeutData);
    // Channel i holds the start value plus i, here 1 to 1024. The width travels in hundredths, so
    // 650 must come out as 6.5.
    sim->pushEvent(2020, orvsim::p2SpectrumEvent(1000, 1100, 4242, 1024, 650, -2, 1));
    // 0x3039 is 12345 and 0x0007 is 7. The fifth byte is surplus and must not stop the event from
    // being taken.
    sim->pushEvent(2031, {0x39, 0x30, 0x07, 0x00, 0xEE});
    // n beyond what the payload holds: zeros for the rest.
    sim->pushEvent(2020, orvsim::p2SpectrumEvent(5, 6, 7, 300, 0, 9, 100, 10));
    // No channels: an empty spectrum that still has its times.
    sim->pushEvent(2020, orvsim::p2SpectrumEvent(8, 9, 10, -4, 0, 11, 0));
    ASSERT_TRUE(earlytest::waitSignals(spectra, 3));
    ASSERT_TRUE(earlytest::waitSignals(totals, 1));

    auto s = spectra.at(0).at(0).value<std::shared_ptr<Spectrum>>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->size(), 1024u);
    EXPECT_EQ(s->channels(), 1024);
    EXPECT_EQ(s->liveTime(), 1000u);
    EXPECT_EQ(s->clockTime(), 1100u);
    EXPECT_EQ(s->totalCount(), 4242u);
    EXPECT_FLOAT_EQ(s->fwhmCs137(), 6.5f);
    EXPECT_EQ(s->sequenceNumber(), 0xFFFFFFFEu);  // sign-extended to 32 bits
    EXPECT_EQ(s->data()[0], 1);
    EXPECT_EQ(s->data()[1023], 1024);

    auto partial = spectra.at(1).at(0).value<std::shared_ptr<Spectrum>>();
    // The event announces 300 channels but carries 10 values, 100 to 109. The announced size is
    // kept, with channels 10 to 299 zero.
    EXPECT_EQ(partial->size(), 300u);
    EXPECT_EQ(partial->data()[9], 109);
    EXPECT_EQ(partial->data()[10], 0);
    EXPECT_EQ(partial->data()[299], 0);

    auto empty = spectra.at(2).at(0).value<std::shared_ptr<Spectrum>>();
    // The channel count of -4 must be treated as 0 rather than turned into a huge unsigned size.
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(empty->liveTime(), 8u);
    EXPECT_EQ(empty->totalCount(), 10u);

    auto t = totals.at(0).at(0).value<std::shared_ptr<P2_gm_neut_total>>();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->gm_total, 12345);
    EXPECT_EQ(t->neut_total, 7);

    // A measurement start makes the instrument send its spectrum.
    ASSERT_TRUE(proto->startMeas(0));
    // The spy still holds the three pushed spectra, so the one caused by the start is the fourth,
    // at index 3.
    ASSERT_TRUE(earlytest::waitSignals(spectra, 4));
    EXPECT_EQ(spectra.at(3).at(0).value<std::shared_ptr<Spectrum>>()->sequenceNumber(), 3u);
}

TEST_F(P2Test, ShortEventsAreDropped)
{
    earlytest::LogCapture log;
    QSignalSpy spectra(proto.get(), &P2Protocol::spectrumData);
    QSignalSpy totals(proto.get(), &P2Protocol::gmNeutData);
    // The malformed events go first and good ones last. Once the good ones have arrived, the bad
    // ones ahead of them have had their turn.
    sim->pushEvent(2020, Bytes(21, 4));
    sim->pushEvent(2031, Bytes(3, 4));
    // Four bytes are just enough for the two totals, one more than the dropped event before it.
    sim->pushEvent(2031, {1, 0, 2, 0});
    sim->pushEvent(2020, orvsim::p2SpectrumEvent(1, 2, 3, 4, 5, 6, 7));
    ASSERT_TRUE(earlytest::waitSignals(spectra, 1));
    ASSERT_TRUE(earlytest::waitSignals(totals, 1));
    // The waits above can end as soon as one signal is in; the pause gives a wrongly accepted
    // event time to show up in the counts.
    QTest::qWait(50);
    EXPECT_EQ(spectra.count(), 1);
    EXPECT_EQ(totals.count(), 1);
    // A total of 1 identifies the good event; the dropped one was filled with 4s and would have
    // read 0x0404 = 1028.
    EXPECT_EQ(totals.at(0).at(0).value<std::shared_ptr<P2_gm_neut_total>>()->gm_total, 1);
    EXPECT_TRUE(log.contains("P2", "dropped"));
}

TEST_F(P2Test, FailedCommandsLeaveOutputsUntouched)
{
    // Pairing the raw and converted outputs lets one marker watch both, so a call that writes just
    // one of them before failing is caught.
    struct Raw {
        unsigned short raw;
        float value;
    };
    Marked<Raw> off, hv;
    Marked<int> graw;
    Marked<float> gfac, t;
    Marked<P2_param_all> params;
    Marked<unsigned short> us;
    // Each case names the request code to disturb, the call that must then return false, and a
    // check on its outputs. Calls without outputs use a check that is simply true.
    std::vector<earlytest::FailCase> cases = {
        {"version", 1001, [&] { return !proto->getFWVersion().isEmpty(); }, [] { return true; }},
        {"offset", 1003, [&] { return proto->getOffsetADC0(1, off.v.raw, off.v.value); }, [&] { return off.untouched(); }},
        {"gain", 1005, [&] { return proto->getGainADC0(1, graw.v, gfac.v); },
         [&] { return graw.untouched() && gfac.untouched(); }},
        {"hv", 1010, [&] { return proto->getHighVoltage(hv.v.raw, hv.v.value); }, [&] { return hv.untouched(); }},
        {"params", 1012, [&] { return proto->getParams(params.v); }, [&] { return params.untouched(); }},
        {"temperature", 1017, [&] { return proto->getTemperature(t.v); }, [&] { return t.untouched(); }},
        {"table block", 1027, [&] { return proto->sendLUT(0, nullptr, us.v); }, [&] { return us.untouched(); }},
        {"offset calibration", 1055, [&] { return proto->getOffsetCalibration(us.v); }, [&] { return us.untouched(); }},
        {"gain calibration", 1056, [&] { return proto->getGainCalibration(us.v); }, [&] { return us.untouched(); }},
        {"set params", 1021, [&] { return proto->setParams(P2_param_all{}); }, [] { return true; }},
        {"scan", 1032, [&] { return proto->scan(1); }, [] { return true; }},
    };
    earlytest::checkFailures(*this, orvsim::FaultKind::Refuse, cases);
    earlytest::checkFailures(*this, orvsim::FaultKind::Status, cases);
    // Silence must be waited out until the time-out, so it runs on three cases: gain, params and
    // temperature.
    earlytest::checkFailures(*this, orvsim::FaultKind::Silence, {cases[2], cases[4], cases[5]});

    // The three voltages read 0 after a failure, as the pages show them.
    float a = 1, b = 2, c = 3;
    sim->addFault({orvsim::FaultKind::Refuse, 1, 1018, 0});
    // The variables start at 1, 2 and 3, so zeros afterwards prove that the failing call wrote
    // them, unlike the other commands here.
    EXPECT_FALSE(proto->get3Voltage(a, b, c));
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 0.0f);
    // A record cut short is no record.
    sim->addFault({orvsim::FaultKind::Short, 1, 1012, 127});
    // 127 bytes is one less than the full 128-byte record, the closest length that must be
    // rejected.
    EXPECT_FALSE(proto->getParams(params.v));
    EXPECT_TRUE(params.untouched());
}

// The board's gain/offset correction with its high-voltage fallback.
struct Calib {
    // These are passed by reference and may be rewritten. The wrapper starts changed at -1, so a
    // -1 afterwards means the call never set it.
    int hv, offset, gain, changed;
    bool ok;
};

// tA and tB are the target peak positions, mA and mB the measured ones. The current registers are
// copied into the result first, so the caller sees either new values or its own ones back.
Calib calib(float tA, float tB, float mA, float mB, int nch, int offRef, int gainRef, int hv, int offset, int gain)
{
    Calib c{hv, offset, gain, -1, false};
    c.ok = P2Protocol::energyCalib(tA, tB, mA, mB, nch, offRef, gainRef, c.hv, c.offset, c.gain, c.changed);
    return c;
}

TEST(P2EnergyCalib, PeaksInPlaceKeepTheReferences)
{
    Calib c = calib(662, 1460, 662, 1460, 1024, 2048, 4096, 700, 2048, 4096);
    ASSERT_TRUE(c.ok);
    // Measured equals target, so the scale is 1 and the shift 0, and the result is exactly the
    // reference registers.
    EXPECT_EQ(c.gain, 4096);
    EXPECT_EQ(c.offset, 2048);
    EXPECT_EQ(c.hv, 700);
    EXPECT_EQ(c.changed, 0);
}

TEST(P2EnergyCalib, GainInRangeMovesGainAndOffset)
{
    // Both peaks 1 % low: the gain rises by about 0.01 * 131071 steps.
    Calib c = calib(662, 1460, 662 / 1.01f, 1460 / 1.01f, 1024, 2048, 4096, 700, 2048, 4096);
    ASSERT_TRUE(c.ok);
    // The new gain of about 5406 lies inside 0..8191, so the high voltage can stay at 700.
    EXPECT_NEAR(c.gain, 4096 + 1310, 2);
    // Both peaks are low by the same ratio, which is pure scaling with no shift; the tolerance of
    // 1 allows for float rounding.
    EXPECT_NEAR(c.offset, 2048, 1);
    EXPECT_EQ(c.hv, 700);
    EXPECT_EQ(c.changed, 0);
}

TEST(P2EnergyCalib, GainOutOfRangeChangesTheHighVoltage)
{
    // The first peak scale (from below) whose gain register leaves 0..8191 puts it
    // at 8192, the edge of the band where the base is raised by 0.02.
    float k = 1.03f;
    // The zeroed changed lets the loop start. At 1.03 the gain is about 4096 + 3932 = 8028, and
    // 8192 is reached near 1.03125, far within the 20000 steps. k is stepped once more after the
    // last call, a difference too small to matter below.
    Calib c{};
    for (int i = 0; i < 20000 && c.changed != 1; ++i, k += 0.000001f)
        c = calib(662, 1460, 662 / k, 1460 / k, 1024, 2048, 4096, 700, 2048, 4096);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.changed, 1);
    EXPECT_EQ(c.gain, 4096);    // the registers stay
    EXPECT_EQ(c.offset, 2048);
    // The base is g + 0.02 with g about k.
    const double want = ((700 * 0.9565 + 12.6) * std::pow(double(k) + 0.02, 0.1276) - 12.6) / 0.9565;
    // With k near 1.03125 the base is about 1.05125, which moves 700 to about 704.6.
    EXPECT_NEAR(c.hv, want, 1.5);
    const double without = ((700 * 0.9565 + 12.6) * std::pow(double(k), 0.1276) - 12.6) / 0.9565;
    // Without the extra 0.02 the formula gives about 702.8, so the result must be above 703. This
    // separates the raised base from the plain one.
    EXPECT_GT(c.hv, int(without) + 1);
}

TEST(P2EnergyCalib, ZeroDivisorsFailAndChangeNothing)
{
    // In the third case the gain lies 131072 steps below its reference, and (4096 - 135168) /
    // 131072 + 1 is 0.
    const Calib cases[] = {
        calib(662, 1460, 662, 1460, 0, 2048, 4096, 700, 2048, 4096),        // no channels
        calib(662, 662, 600, 700, 1024, 2048, 4096, 700, 2048, 4096),       // equal targets
        calib(662, 1460, 662, 1460, 1024, 2048, 4096 + 131072, 700, 2048, 4096),  // gain factor 0
        calib(662, 1460, 0, 0, 1024, 2048, 4096, 700, 2048, 4096),          // a + d = 0
    };
    for (const Calib &c : cases) {
        EXPECT_FALSE(c.ok);
        EXPECT_EQ(c.hv, 700);
        EXPECT_EQ(c.offset, 2048);
        EXPECT_EQ(c.gain, 4096);
        // Still -1: the failure is reported by the return value alone, before any output is
        // written.
        EXPECT_EQ(c.changed, -1);
    }
}

} // namespace
