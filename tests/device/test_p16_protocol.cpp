// The VN-14 probe end to end: P16Protocol through the link library and TCP to the
// simulator.
#include "device/p16_protocol.h"
#include "tests/device/early_fixture.h"
#include "tests/sim/sim_p16.h"

#include <gtest/gtest.h>

#include <cmath>

using earlytest::Bytes;
using earlytest::at;
using earlytest::Marked;
using orvsim::P16Records;
using orvsim::cat;
using orvsim::le32;
using orvsim::lef;

namespace {

// Runs P16Protocol against a simulated instrument that SetUp starts as generation 16. Commands are
// judged from both ends: by the messages the simulator received and by the values the caller gets
// back. The simulator's stored replies serve as the byte-exact reference for the records, and
// faults queued there make chosen commands fail. Spectra come the other way, as pushed events that
// turn into Qt signals. The energy calibration is plain arithmetic and is tested without a device.
class P16Test : public earlytest::GenerationTest<P16Protocol> {
protected:
    void SetUp() override
    {
        earlytest::GenerationTest<P16Protocol>::SetUp();
        start(16);
    }
};

TEST_F(P16Test, CommandsSendTheirBytes)
{
    P16_status st;
    P16_params params;
    // Fills the whole record, reserved bytes included, so the 328 expected bytes show that nothing
    // is skipped or cleared on the way out.
    std::memset(&params, 0x61, sizeof params);
    float f = 0;
    // The rows share `params`, so their order matters: the "params" row overwrites it with the
    // instrument's reply, and "set params" has to run before that while the 0x61 fill is still
    // there.
    earlytest::checkCommands(
        *this, {
                   {"status", [&] { return proto->getStatus(st); }, {{8203, 1000, {}}}},
                   {"set params: the whole record", [&] { return proto->setParams(params); },
                    {{8202, 2000, Bytes(328, 0x61)}}},
                   {"params", [&] { return proto->getParams(params); }, {{8201, 1000, {}}}},
                   {"hv", [&] { return proto->getHv(&f); }, {{8013, 1000, {}}}},
                   {"set hv", [&] { return proto->setHv(850.5f); }, {{8014, 1000, lef(850.5f)}}},
                   {"gain", [&] { return proto->getGain(&f); }, {{8015, 1000, {}}}},
                   {"set gain", [&] { return proto->setGain(1.25f); }, {{8016, 1000, lef(1.25f)}}},
                   {"start", [&] { return proto->measStart(240); }, {{8011, 1000, le32(240)}}},
                   {"stop", [&] { return proto->measStop(); }, {{8012, 1000, {}}}},
               });

    // The functions no page calls: FPGA flash and the coefficient table.
    const int c = proto->connId();
    P16_flash_info info;
    EXPECT_EQ(P16_FPGA_flash_info(c, &info, 1), 0);
    // The argument 3 travels as a 32-bit little-endian word, hence 3, 0, 0, 0.
    auto got = sent([&] { EXPECT_EQ(P16_FPGA_flash_erase(c, 3, 1), 0); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, (Bytes{3, 0, 0, 0}));
    uint8_t page[256], back[256];
    // Runs from 255 down to 0, so each byte of the page is different and a shifted or swapped byte
    // shows in the comparison.
    for (int i = 0; i < 256; ++i) page[i] = uint8_t(255 - i);
    EXPECT_EQ(P16_FPGA_flash_write(c, 0x100, 256, page, 1), 0);
    int n = 0;
    EXPECT_EQ(P16_FPGA_flash_read(c, 0x100, 256, back, &n, 1), 0);
    EXPECT_EQ(n, 256);
    EXPECT_EQ(std::memcmp(page, back, 256), 0);
    got = sent([&] {
        // 257 is one more than the 256 accepted above. Both calls return -2 before anything is
        // sent, which the empty list confirms.
        EXPECT_EQ(P16_FPGA_flash_read(c, 0, 257, back, &n, 1), -2);
        EXPECT_EQ(P16_FPGA_flash_write(c, 0, 257, page, 1), -2);
    });
    EXPECT_TRUE(got.empty());

    std::vector<uint8_t> table(P16_COEFFS_LEN), copy(P16_COEFFS_LEN, 0);
    // i * 7 repeats every 256 bytes, and i / 256 moves each block on by one: byte 0 is 0 and byte
    // 256 is 1793, which is 1 in eight bits. Data landing a block too early or too late is
    // therefore noticed.
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i * 7 + i / 256);
    got = sent([&] { EXPECT_EQ(P16_coeffs_write(c, table.data(), 1), 0); });
    ASSERT_EQ(got.size(), 42u);
    // The last of the 42 messages carries number 41, since they count from 0. Its first four bytes
    // are two little-endian 16-bit values, 41 and 240.
    EXPECT_EQ(Bytes(got[41].payload.begin(), got[41].payload.begin() + 4), (Bytes{41, 0, 240, 0}));
    EXPECT_EQ(got[41].param, 2000);
    EXPECT_EQ(P16_coeffs_commit(c, 1), 0);
    // Exactly one commit after the write and the explicit call, so writing the table does not
    // commit by itself.
    EXPECT_EQ(records<P16Records>().commits, 1);
    EXPECT_EQ(P16_coeffs_read(c, copy.data(), 1), 0);
    EXPECT_EQ(copy, table);
    // A chunk that fails stops the transfer there.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8111, 0});
    got = sent([&] { EXPECT_EQ(P16_coeffs_read(c, copy.data(), 1), -1); });
    EXPECT_EQ(got.size(), 1u);
    sim->addFault({orvsim::FaultKind::Short, 1, 8111, 100});
    EXPECT_EQ(P16_coeffs_read(c, copy.data(), 1), -1);
}

TEST_F(P16Test, ParameterEditKeepsReservedBytes)
{
    // Must be taken before setParams, because the simulator gives back the stored record as its
    // next 8201 reply.
    const Bytes before = records<P16Records>().replies[8201];
    P16_params p;
    ASSERT_TRUE(proto->getParams(p));
    // Each check ties a struct member to its byte offset in the raw reply. Moving or resizing a
    // member in P16_params breaks the offsets after it.
    EXPECT_TRUE(at(before, 0, p.type));
    EXPECT_TRUE(at(before, 1, p.ip));
    EXPECT_TRUE(at(before, 9, p.gateway));
    EXPECT_TRUE(at(before, 14, p.port));
    EXPECT_TRUE(at(before, 80, p.hv));
    EXPECT_TRUE(at(before, 92, p.hv_exp));
    EXPECT_TRUE(at(before, 112, p.chred_m));
    EXPECT_TRUE(at(before, 128, p.control));
    EXPECT_TRUE(at(before, 196, p.enabled));
    // What the stabilisation dialog stores after a run.
    p.hv = 870.25f;
    p.gain = 1.125f;
    p.fwhm_cs137 = 7.5f;
    ASSERT_TRUE(proto->setParams(p));
    // Just twelve bytes may differ, the three floats at 80, 84 and 88. Everything else, including
    // bytes without a named member, has to survive the trip through P16_params.
    Bytes want = before;
    orvsim::putf(want, 80, 870.25f);
    orvsim::putf(want, 84, 1.125f);
    orvsim::putf(want, 88, 7.5f);
    EXPECT_EQ(records<P16Records>().replies[8201], want);

    P16_status s;
    ASSERT_TRUE(proto->getStatus(s));
    const Bytes sb = records<P16Records>().replies[8203];
    EXPECT_TRUE(at(sb, 24, s.flash_state));
    EXPECT_TRUE(at(sb, 44, s.fpga_config));
    EXPECT_TRUE(at(sb, 52, s.gpp_signature));
    EXPECT_TRUE(at(sb, 76, s.lut1024));
    EXPECT_TRUE(at(sb, 84, s.voltages));
    EXPECT_TRUE(at(sb, 108, s.aux_voltage));
    float hv = 0, gain = 0;
    ASSERT_TRUE(proto->getHv(&hv));
    // Still 812.5 although 870.25 was just stored in the parameter record: command 8013 reads a
    // value separate from that record. Exact comparison works because 812.5 has an exact float
    // form.
    EXPECT_EQ(hv, 812.5f);
    ASSERT_TRUE(proto->setGain(0.75f));
    ASSERT_TRUE(proto->getGain(&gain));
    EXPECT_EQ(gain, 0.75f);
}

// Covers the split of a 9000 event into a 1024-channel and a 256-channel spectrum, along with the
// events that must produce neither.
TEST_F(P16Test, EachSpectrumEventGivesTwoSignals)
{
    earlytest::LogCapture log;
    QSignalSpy s1024(proto.get(), &P16Protocol::spectrumData);
    QSignalSpy s256(proto.get(), &P16Protocol::spectrumData256);
    // The two spies count separately and can't tell which signal came first, so these handlers
    // note the sequence in one list.
    std::vector<int> order;
    QObject::connect(proto.get(), &P16Protocol::spectrumData, [&] { order.push_back(1024); });
    QObject::connect(proto.get(), &P16Protocol::spectrumData256, [&] { order.push_back(256); });
    sim->pushEvent(9000, Bytes(3783, 1));  // short: dropped
    sim->pushEvent(9001, Bytes(20, 2));    // pulses: nothing
    ASSERT_TRUE(proto->measStart(300));    // the probe sends its spectrum
    sim->pushEvent(9000, orvsim::p16SpectrumEvent(6.5f, 10, 9, 77, 18, 1000));
    // The 256-channel signal is the second of each pair, so once two have arrived both
    // 1024-channel ones have too.
    ASSERT_TRUE(earlytest::waitSignals(s256, 2));
    // Gives a surplus signal time to turn up, otherwise the exact counts below could pass too
    // early.
    QTest::qWait(50);
    EXPECT_EQ(s1024.count(), 2);
    EXPECT_EQ(s256.count(), 2);
    EXPECT_EQ(order, (std::vector<int>{1024, 256, 1024, 256}));
    EXPECT_TRUE(log.contains("P16", "dropped"));

    auto a = s1024.at(0).at(0).value<std::shared_ptr<Spectrum>>();
    auto b = s256.at(0).at(0).value<std::shared_ptr<Spectrum>>();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 1024u);
    EXPECT_EQ(b->size(), 256u);
    for (const auto &s : {a, b}) {
        EXPECT_EQ(s->type(), 1u);
        EXPECT_EQ(s->liveTime(), 290u);
        EXPECT_EQ(s->clockTime(), 300u);
        EXPECT_EQ(s->totalCount(), 123456u);
        EXPECT_EQ(s->sequenceNumber(), 17u);
        EXPECT_FLOAT_EQ(s->fwhmCs137(), 7.25f);
    }
    // Channel i holds 5 + i up to channel 1022, which is 1027, and the top channel is 0.
    EXPECT_EQ(a->data()[0], 5);
    EXPECT_EQ(a->data()[1022], 5 + 1022);
    EXPECT_EQ(a->data()[1023], 0);
    // Here the counts rise by 2 per channel, so channel 254 holds 513. The top channel is 0 again.
    EXPECT_EQ(b->data()[254], 5 + 2 * 254);
    EXPECT_EQ(b->data()[255], 0);
    EXPECT_EQ(s1024.at(1).at(0).value<std::shared_ptr<Spectrum>>()->sequenceNumber(), 18u);

    // Another generation's spectra on the same device are not P16's to show.
    QVariant other = QVariant::fromValue(std::make_shared<Spectrum>(QVector<int>(1024, 1), 1, 1, 1, 1, 0.0f));
    // The record is accepted, as the true result says, yet no signal follows. Acceptance alone
    // does not mean that a spectrum is shown.
    EXPECT_TRUE(proto->receiveData(other));
    EXPECT_EQ(s1024.count(), 2);
}

TEST_F(P16Test, FailedCommandsLeaveOutputsUntouched)
{
    Marked<P16_status> st;
    Marked<P16_params> params;
    Marked<float> f;
    // Each row gives a name, the command that is made to fail, the call, and a check that its
    // output kept its marking. Calls without an output have a check that is simply true.
    std::vector<earlytest::FailCase> cases = {
        {"status", 8203, [&] { return proto->getStatus(st.v); }, [&] { return st.untouched(); }},
        {"params", 8201, [&] { return proto->getParams(params.v); }, [&] { return params.untouched(); }},
        {"hv", 8013, [&] { return proto->getHv(&f.v); }, [&] { return f.untouched(); }},
        {"gain", 8015, [&] { return proto->getGain(&f.v); }, [&] { return f.untouched(); }},
        {"set params", 8202, [&] { return proto->setParams(params.v); }, [] { return true; }},
        {"start", 8011, [&] { return proto->measStart(1); }, [] { return true; }},
    };
    earlytest::checkFailures(*this, orvsim::FaultKind::Refuse, cases);
    earlytest::checkFailures(*this, orvsim::FaultKind::Status, cases);
    // Picks rows by position, here "params" and "hv", so inserting a row above them changes what
    // is tested.
    earlytest::checkFailures(*this, orvsim::FaultKind::Silence, {cases[1], cases[2]});
    // One byte less than the 328-byte record: a partial reply must not be copied into the caller's
    // struct.
    sim->addFault({orvsim::FaultKind::Short, 1, 8201, 327});
    EXPECT_FALSE(proto->getParams(params.v));
    EXPECT_TRUE(params.untouched());
}

struct Calib {
    float hv, gain;
    int changed;
    bool ok;
};

Calib calib(float selected, float found, float exponent, float hv, float gain)
{
    // `changed` starts at -1, a value the tests never expect back, so a result of 0 proves that
    // energyCalib wrote it.
    Calib c{hv, gain, -1, false};
    c.ok = P16Protocol::energyCalib(selected, found, exponent, &c.hv, &c.gain, &c.changed);
    return c;
}

// The gain is scaled by selected / found. While the new gain lies within 0.5 to 2.0 it is used and
// the voltage stays; otherwise the voltage moves and the gain stays.
TEST(P16EnergyCalib, GainOrHighVoltage)
{
    // 110 / 100 gives a gain of 1.1, which is in range, so the voltage remains 800.
    Calib c = calib(110, 100, 0.7f, 800, 1.0f);
    ASSERT_TRUE(c.ok);
    EXPECT_FLOAT_EQ(c.gain, 1.1f);
    EXPECT_EQ(c.hv, 800.0f);
    EXPECT_EQ(c.changed, 0);

    c = calib(200, 100, 0.7f, 800, 1.0f);  // exactly 2.0: still the gain
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.gain, 2.0f);
    EXPECT_EQ(c.hv, 800.0f);
    EXPECT_EQ(c.changed, 0);

    c = calib(201, 100, 0.7f, 800, 1.0f);  // above 2.0: the high voltage moves
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.changed, 1);
    EXPECT_EQ(c.gain, 1.0f);
    // The product is formed in float and widened afterwards, as the exact comparison below needs
    // the same rounding. 2.01 to the power 1 / 0.7 is about 2.71, which takes 800 to roughly 2169.
    const float g = (201.0f / 100.0f) * 1.0f;
    EXPECT_EQ(c.hv, float(800.0 * std::pow(double(g) * 1.0, 1.0 / double(0.7f))));

    // The starting gain counts as well: 1.2 * 40 / 100 is 0.48, just under the limit, so the
    // voltage has to drop.
    c = calib(40, 100, 0.7f, 800, 1.2f);  // below 0.5
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.changed, 1);
    EXPECT_LT(c.hv, 800.0f);
}

TEST(P16EnergyCalib, ZeroDivisorsFail)
{
    // The third case has a ratio of 3, which forces the voltage branch, where the exponent is a
    // divisor.
    for (const Calib &c : {calib(110, 0, 0.7f, 800, 1.0f), calib(0, 100, 0.7f, 800, 1.0f),
                           calib(300, 100, 0.0f, 800, 1.0f)}) {
        EXPECT_FALSE(c.ok);
        EXPECT_EQ(c.hv, 800.0f);
        EXPECT_EQ(c.gain, 1.0f);
        // Failure still writes 0 over the initial -1, so callers can read `changed` after either
        // result.
        EXPECT_EQ(c.changed, 0);
    }
    // An exponent of 0 does not matter while the gain stays in range.
    EXPECT_TRUE(calib(110, 100, 0.0f, 800, 1.0f).ok);
}

} // namespace
