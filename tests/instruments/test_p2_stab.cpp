// The BW-3x and VN-12 stabilisation dialogs on the P2 board against the
// simulator: the gain and offset correction with its high-voltage fallback,
// what each completes into the board's record, the refusals, and the commands
// a measurement takes.
#include "device/p3_protocol.h"
#include "device/p4_protocol.h"
#include "instruments/bw3x/bw35_stab_dialog.h"
#include "instruments/vn12/vn12_stab_dialog.h"
#include "tests/app/box_answerer.h"
#include "tests/instruments/calibration_fixture.h"
#include "tests/sim/sim_p2.h"
#include "tests/sim/sim_p4.h"
#include "tests/sim/sim_p4_entries.h"
#include "tests/support/param_name.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using caltest::Probe;
using orvsim::Bytes;
using orvsim::Fault;
using orvsim::FaultKind;
using orvsim::get16;
using orvsim::Instrument;
using testing::Contains;

namespace {

// 662 / 3 = 220.667 and 59.7 / 3 = 19.9, which hold at 3 keV per channel.
const float kCs = 662.0f / 3.0f; // the nominal 662 keV channel at 1024 channels
const float kAm = 59.7f / 3.0f;

// The record's actual block: high voltage, offset and gain beside their calibration values.
struct Board {
    // By default the actual offset and gain equal their calibration values, so the correction
    // starts from a neutral board and the ratio of the lines alone decides the new gain.
    uint16_t hv = 800, offset = 2050, gain = 4090, nch = 1024;
    uint16_t calOffset = 2050, calGain = 4090;
};

// Word n of these fields lands at byte 20 + 2n of a 64-byte block. High voltage, offset, gain and
// FWHM are therefore found at bytes 22, 24, 26 and 32 in the checks below.
orvsim::P2BlockFields block(const Board &b, uint16_t marker)
{
    orvsim::P2BlockFields f;
    f.words[1] = b.hv;
    f.words[2] = b.offset;
    f.words[3] = b.gain;
    f.words[4] = b.nch;
    f.words[6] = marker; // the FWHM, told apart per block
    f.words[10] = b.calOffset;
    f.words[11] = b.calGain;
    return f;
}

void installBoard(Instrument &in, const Board &b)
{
    orvsim::P2Records &s = in.state<orvsim::P2Records>();
    // The defaults block comes first and the actual block second. They differ in their FWHM, 7.01
    // against 7.12, so a test can tell which one was read.
    s.replies[1012] = orvsim::cat({orvsim::p2ParamBlock(block(b, 701)), orvsim::p2ParamBlock(block(b, 712))});
    // Works on the same state, so it has to run after the reply has been stored.
    orvsim::p2RegistersFromActual(s);
    s.spectrum.clear();
}

// The board's correction as its documentation gives it, step by step, for one
// line or two: the registers it ends with and whether the high voltage moved.
struct Expected {
    int hv, offset, gain, changed;
    bool ok;
};

// Takes nominal and found channel of the first line, then of the second. With 0, 0 for the second
// the offset comes out as it was, and the ratio becomes x1 * l / x2. The two nominal channels must
// differ, since their difference is a divisor.
Expected correction(const Board &b, float x1, float x2, float x3, float x4)
{
    const float h = float(2430.0 / b.nch);
    // The first steps undo what the present gain and offset registers do to the found positions,
    // so that the new settings are worked out from the calibration values and not piled on the old
    // ones.
    const float l = 1 + float(b.gain - b.calGain) / 131072;
    const float m = float(b.calOffset - b.offset) * 0.00926971435546875f;
    const float F1 = x2 * h / l - m, F2 = x4 * h / l - m;
    const float T1 = x1 * h, T3 = x3 * h;
    const float off = (F1 * T3 - F2 * T1) / (T1 - T3);
    const float s = F1 + off;
    // A found channel of 0 on a neutral board gives s = 0, and the ratio below would divide by it.
    if (s == 0) return {b.hv, b.offset, b.gain, 0, false};
    const float r = T1 / s;
    const double G = b.calGain + std::trunc(double((r - 1) * 131071));
    // The gain register takes 0 to 8191. Within that range gain and offset carry the correction
    // and the high voltage stays.
    if (G >= 0 && G <= 8191)
        return {b.hv, int(b.calOffset - std::trunc(double(off / 0.00926971435546875f + 0.5f))), int(G), 0, true};
    // Outside the range the high voltage moves and the other two registers keep their values. Up
    // to 1024 steps above or 1023 below, the ratio is pushed another 0.02 away from 1, so that the
    // next gain does not land right at the edge.
    float rr = r;
    if (G >= -1023 && G <= -1) rr = r - 0.02f;
    if (G >= 8192 && G <= 9215) rr = r + 0.02f;
    const float scaled = float((b.hv * 0.9565 + 12.6) * std::pow(double(rr), 0.1276));
    return {int(std::trunc((scaled - 12.6) / 0.9565)), b.offset, b.gain, 1, true};
}

// Opens a stabilisation dialog on a simulated P2 board set up from a Board. The dialog reads the
// board's record when it is constructed, so the record must be installed while connecting and
// faults meant for that read must be added before.
class P2Stab : public caltest::CalibrationTest {
protected:
    template <class D>
    std::unique_ptr<Probe<D>> openBw35(const Board &b = Board(), int types = StabDialog::ALL_TYPES)
    {
        EXPECT_TRUE(connect(4, [&](Instrument &in) {
            orvsim::installBw3x(in);
            installBoard(in, b);
        }));
        p2 = protocol<P2Protocol>();
        p3 = protocol<P3Protocol>();
        p4 = protocol<P4Protocol>();
        return std::make_unique<Probe<D>>(nullptr, graph(), p2, p4, types);
    }
    std::unique_ptr<Probe<VN12StabDialog>> openVn12(const Board &b = Board(), int types = StabDialog::ALL_TYPES)
    {
        EXPECT_TRUE(connect(2, [&](Instrument &in) { installBoard(in, b); }));
        p2 = protocol<P2Protocol>();
        return std::make_unique<Probe<VN12StabDialog>>(nullptr, graph(), p2, types);
    }
    // A copy of the record as the simulator holds it now, so it can be kept and compared after a
    // correction.
    Bytes record() { return records<orvsim::P2Records>().replies[1012]; }

    std::shared_ptr<P2Protocol> p2;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P4Protocol> p4;
};

// Result 2 means the correction completed, 1 that the registers were set but another measurement
// is needed, and 3 that it failed.
struct GainCase {
    const char *name;
    Board board;
    float found;
    int result;
    int gain; // the gain the correction must give; -1: the high voltage moves; -2: the gain does
};

class Bw35Gain : public P2Stab, public ::testing::WithParamInterface<GainCase> {};

TEST_P(Bw35Gain, CorrectionOnTheWire)
{
    const GainCase &c = GetParam();
    auto d = openBw35<BW35StabDialog>(c.board);
    ASSERT_TRUE(d->paramsRead());
    // Taken once the dialog is open, since a correction that completes writes this record back.
    const Bytes before = record();
    const size_t from = mark();
    log->clear();
    EXPECT_EQ(d->calibrate(kCs, c.found, 0, 0, 7.37f), c.result);

    const Expected e = correction(c.board, kCs, c.found, 0, 0);
    // With nothing to scale by, not even the first register is sent and the user log gets the
    // error.
    if (!e.ok) {
        EXPECT_TRUE(codesSince(from).empty());
        EXPECT_THAT(mainLines(), Contains(QString("ENERGY CALIB ERROR")));
        return;
    }
    // A gain of 0 or more must match exactly. The negative codes check which register moves, and
    // the values on the wire are then compared with the model.
    if (c.gain >= 0) {
        EXPECT_EQ(e.gain, c.gain) << "the documented example";
    } else if (c.gain == -1) {
        EXPECT_EQ(e.changed, 1);
        EXPECT_NE(e.hv, c.board.hv);
    } else {
        EXPECT_EQ(e.changed, 0);
        EXPECT_EQ(e.hv, c.board.hv);
    }
    // All three go out, changed or not, in this order.
    const auto sent = requestsSince(from);
    // An ASSERT, since the three requests are indexed right below.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0].code, 1011);
    EXPECT_EQ(get16(sent[0].payload, 0), e.hv);
    EXPECT_EQ(sent[1].code, 1004);
    EXPECT_EQ(get16(sent[1].payload, 0), e.offset);
    EXPECT_EQ(sent[2].code, 1006);
    EXPECT_EQ(get16(sent[2].payload, 0), e.gain);
    // When the high voltage moved, the record is left alone: the settings are not final until a
    // further measurement confirms them.
    if (c.result == 1) {
        EXPECT_EQ(sent.size(), 3u);
        EXPECT_EQ(record(), before);
        return;
    }
    // Completed: the record goes back with the new settings as the defaults too.
    EXPECT_EQ(codesSince(from), (std::vector<int>{1011, 1004, 1006, 1021, 1022}));
    Bytes want = before;
    // Both halves take the new settings, the defaults at 0 and the actual block at 64. The FWHM of
    // 7.37 passed to calibrate() is stored in hundredths as 737.
    for (size_t half : {0, 64}) {
        orvsim::put16(want, half + 22, uint16_t(e.hv));
        orvsim::put16(want, half + 24, uint16_t(e.offset));
        orvsim::put16(want, half + 26, uint16_t(e.gain));
        orvsim::put16(want, half + 32, 737);
    }
    EXPECT_EQ(record(), want);
}

// On the default board the ratio is simply nominal over found, so a found channel of kCs / r sets
// r directly. For r = 1.05 the gain would be 4090 + 6553 = 10643, beyond the upper band.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bw35Gain,
    ::testing::Values(
        // 662 keV on 225.0 with the registers at their calibration values: r = 0.98074, G' = calGain - 2524.
        GainCase{"DocumentedExample", Board(), 225.0f, 2, 4090 - 2524},
        GainCase{"GainWithinRange", Board{800, 2000, 3000, 1024, 2050, 4090}, 221.5f, 2, -2},
        GainCase{"AboveRangeBandPlus", Board(), kCs / 1.033646f, 1, -1}, // G' about 8500: r + 0.02
        GainCase{"BelowRangeBandMinus", Board(), kCs / 0.96498f, 1, -1}, // G' about -500: r - 0.02
        GainCase{"FarAboveRange", Board(), kCs / 1.05f, 1, -1},          // G' about 10643: r as it is
        GainCase{"FarBelowRange", Board(), kCs / 0.95f, 1, -1},          // G' about -2463: r as it is
        GainCase{"NothingToScale", Board(), 0.0f, 3, 0}),                // s = 0
    testsupport::ByName());

// The bands decide the ratio the high voltage moves by.
TEST(P2Correction, BandsShiftTheRatioByTwoPercent)
{
    const Board b;
    const Expected plus = correction(b, kCs, kCs / 1.033646f, 0, 0);
    const Expected far = correction(b, kCs, kCs / 1.05f, 0, 0);
    const Expected minus = correction(b, kCs, kCs / 0.96498f, 0, 0);
    const Expected farBelow = correction(b, kCs, kCs / 0.95f, 0, 0);
    // Repeats the high voltage formula for the default 800. A ratio of 1.033646 would give 803,
    // and with the 0.02 added it gives 805; on the lower side 0.96498 would give 796 and the
    // shifted ratio 794.
    const auto hvFor = [&](double ratio) {
        return int(std::trunc((float((800 * 0.9565 + 12.6) * std::pow(ratio, 0.1276)) - 12.6) / 0.9565));
    };
    EXPECT_EQ(plus.hv, hvFor(double(1.033646f + 0.02f)));
    EXPECT_EQ(minus.hv, hvFor(double(0.96498f - 0.02f)));
    EXPECT_EQ(far.hv, hvFor(double(1.05f)));
    EXPECT_EQ(farBelow.hv, hvFor(double(0.95f)));
}

// The second line's found channel and the result it must lead to, for the americium line (type 4)
// or the X-ray line (type 2).
struct FitCase {
    const char *name;
    int type;
    float x4;
    int result;
};

class Bw35Fit : public P2Stab, public ::testing::WithParamInterface<FitCase> {};

TEST_P(Bw35Fit, BothLinesWithinHalfAPercent)
{
    const FitCase &c = GetParam();
    auto d = openBw35<BW35StabDialog>();
    d->choose(c.type);
    const float x3 = c.type == StabDialog::CS137_AM241 ? kAm : 32.4f / 3.0f;
    // The first line is 0.2 percent off in each case, so the second one decides. Off by 1.5 or 2
    // percent it asks for another measurement, off by 0.2 or 0.3 percent it completes. A
    // correction on one line alone completes even at 2 percent, as DocumentedExample shows.
    EXPECT_EQ(d->calibrate(kCs, kCs * 1.002f, x3, c.x4, 7.0f), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, Bw35Fit,
                         ::testing::Values(FitCase{"AmOff", 4, kAm * 1.015f, 1},
                                           FitCase{"AmWithin", 4, kAm * 1.002f, 2},
                                           FitCase{"XrayOff", 2, 10.8f * 0.98f, 1},
                                           FitCase{"XrayWithin", 2, 10.8f * 1.003f, 2}),
                         testsupport::ByName());

// The refused code and the requests expected up to and including it.
struct RefusalCase {
    const char *name;
    int refused;
    std::vector<int> codes;
};

class Bw35Refusal : public P2Stab, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Bw35Refusal, FirstFailureEndsTheCorrection)
{
    const RefusalCase &c = GetParam();
    auto d = openBw35<BW35StabDialog>();
    // Added after the dialog has read its parameters, so the refusal meets the correction and not
    // the construction.
    sim->addFault(Fault{FaultKind::Refuse, -1, c.refused});
    const size_t from = mark();
    log->clear();
    // 221.0 against a nominal 220.667 needs a gain of about 3893, well within range. Were the high
    // voltage to move instead, the correction would end after 1006 and the two write cases would
    // never be reached.
    EXPECT_EQ(d->calibrate(kCs, 221.0f), 3);
    EXPECT_EQ(codesSince(from), c.codes);
    EXPECT_THAT(mainLines(), Contains(QString("DEVICE PARAMS ERROR")));
    // Nothing more goes out: the base restarts the measurement after a correction.
    const size_t after = mark();
    d->startMeasure();
    d->stopMeasure();
    EXPECT_TRUE(codesSince(after).empty());
}

// The order is high voltage, offset, gain, the record, then the actual block. Each list stops at
// its refused code, so a refused record write also keeps the actual block from being sent.
INSTANTIATE_TEST_SUITE_P(Cases, Bw35Refusal,
                         ::testing::Values(RefusalCase{"HighVoltage", 1011, {1011}},
                                           RefusalCase{"Offset", 1004, {1011, 1004}},
                                           RefusalCase{"Gain", 1006, {1011, 1004, 1006}},
                                           RefusalCase{"RecordWrite", 1021, {1011, 1004, 1006, 1021}},
                                           RefusalCase{"ActualBlockWrite", 1022, {1011, 1004, 1006, 1021, 1022}}),
                         testsupport::ByName());

// Two ways to end up without usable parameters: the read is refused, or it answers with 0
// channels, by which the correction would have to divide.
struct UnreadCase {
    const char *name;
    bool refuse;
    uint16_t nch;
};

class Bw35Unread : public P2Stab, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(Bw35Unread, NoDialogAndNoFrame)
{
    const UnreadCase &c = GetParam();
    Board b;
    b.nch = c.nch;
    // Connected here and not through openBw35(), which builds the dialog at once; the refusal has
    // to be in place before the constructor reads the record.
    ASSERT_TRUE(connect(4, [&](Instrument &in) {
        orvsim::installBw3x(in);
        installBoard(in, b);
    }));
    p2 = protocol<P2Protocol>();
    p4 = protocol<P4Protocol>();
    if (c.refuse) sim->addFault(Fault{FaultKind::Refuse, -1, 1012});
    const size_t from = mark();
    // Must exist before exec(), because the message box would otherwise wait for a user.
    testsupport::BoxAnswerer boxes;
    Probe<BW35StabDialog> d(nullptr, graph(), p2, p4, StabDialog::ALL_TYPES);
    EXPECT_FALSE(d.paramsRead());
    EXPECT_EQ(d.exec(), 3);
    EXPECT_EQ(boxes.texts(), QStringList{"Failed due to internal device error!"});
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.calibrate(kCs, 225.0f), 3);
    // One read for the constructor, exec() and calibrate() together: the failed read is not
    // repeated, and no register is written from a block that was never filled.
    EXPECT_EQ(codesSince(from), std::vector<int>{1012}) << "no frame with a zero block";
}

INSTANTIATE_TEST_SUITE_P(Cases, Bw35Unread,
                         ::testing::Values(UnreadCase{"Refused", true, 1024}, UnreadCase{"NoChannels", false, 0}),
                         testsupport::ByName());

TEST_F(P2Stab, Bw35SpectrumParametersAndMeasurementCommands)
{
    auto d = openBw35<BW35StabDialog>();
    int channels = 0, flags = 0;
    float position = 0, fwhm = 0;
    d->getDeviceSpectrumParams(channels, position, fwhm, flags);
    EXPECT_EQ(channels, 1024);
    EXPECT_FLOAT_EQ(position, 220.5f);
    // 7.12 is the FWHM of the actual block; the defaults block would have given 7.01.
    EXPECT_FLOAT_EQ(fwhm, 7.12f);
    // 0x12 has bits 1 and 4 set, and bit 1 alone is handed on, with its value of 2.
    EXPECT_EQ(flags, 2) << "bit 1 of the actual flags (0x12)";
    const size_t from = mark();
    d->startMeasure();
    EXPECT_EQ(codesSince(from), (std::vector<int>{1032, 1026, 1019}));
    EXPECT_EQ(orvsim::get16(requestsSince(from, 1032)[0].payload, 0), 0);
    const size_t stop = mark();
    d->stopMeasure();
    // The second stop finds no running measurement and sends nothing.
    d->stopMeasure();
    EXPECT_EQ(codesSince(stop), std::vector<int>{1026}) << "one stop for one measurement";
}

TEST_F(P2Stab, Vn12MeasuresWithoutTheScan)
{
    auto d = openVn12();
    const size_t from = mark();
    d->startMeasure();
    d->stopMeasure();
    // The BW-3x start puts a 1032 in front of these; the VN-12 has the same start and stop without
    // it.
    EXPECT_EQ(codesSince(from), (std::vector<int>{1026, 1019, 1026}));
}

// Which dialog corrects on which lines, and how much of the record it may change. The actual block
// takes the new settings in each case.
struct CompletionCase {
    const char *name;
    bool vn12;
    int type;
    bool defaults; // the defaults half takes the new settings and the FWHM
};

class P2Completion : public P2Stab, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(P2Completion, WhatTheRecordKeeps)
{
    const CompletionCase &c = GetParam();
    // Offset and gain lie away from their calibration values, so new settings that were mixed up
    // with the old or the calibrated ones would show in the record.
    const Board b{800, 2000, 3000, 1024, 2050, 4090};
    // The two probes are different types, so the dialog is held by its base class and calibrate()
    // is reached through a function that knows the real type.
    std::unique_ptr<StabDialog> owner;
    std::function<int(float, float, float, float, float)> calibrate;
    if (c.vn12) {
        auto d = openVn12(b);
        d->choose(c.type);
        // Holds the plain pointer taken before the move. Moving the unique_ptr below leaves the
        // dialog where it is, so the pointer stays good for as long as owner lives.
        calibrate = [p = d.get()](float a, float f, float a2, float f2, float w) {
            return p->calibrate(a, f, a2, f2, w);
        };
        owner = std::move(d);
    } else {
        auto d = openBw35<BW35StabDialog>(b);
        d->choose(c.type);
        calibrate = [p = d.get()](float a, float f, float a2, float f2, float w) {
            return p->calibrate(a, f, a2, f2, w);
        };
        owner = std::move(d);
    }
    ASSERT_EQ(owner->stabType(), c.type);
    const Bytes before = record();
    // Without the americium line both its nominal and its found channel are 0, which is the
    // one-line form of the correction.
    const float x3 = c.type == StabDialog::CS137_AM241 ? kAm : 0;
    ASSERT_EQ(calibrate(kCs, kCs * 1.001f, x3, x3 * 1.001f, 6.915f), 2);
    const Expected e = correction(b, kCs, kCs * 1.001f, x3, x3 * 1.001f);
    Bytes want = before;
    // Bytes 86, 88 and 90 are 22, 24 and 26 of the actual block, which starts at 64.
    orvsim::put16(want, 86, uint16_t(e.hv));
    orvsim::put16(want, 88, uint16_t(e.offset));
    orvsim::put16(want, 90, uint16_t(e.gain));
    // Where the defaults are kept, the FWHM stays as it was in both halves, in the actual block
    // too. Otherwise both halves take the measured 6.915 as 691.
    if (c.defaults) {
        orvsim::put16(want, 22, uint16_t(e.hv));
        orvsim::put16(want, 24, uint16_t(e.offset));
        orvsim::put16(want, 26, uint16_t(e.gain));
        orvsim::put16(want, 32, 691);
        orvsim::put16(want, 96, 691);
    }
    EXPECT_EQ(record(), want);
}

// The BW-3x rewrites its defaults with either choice of lines. The VN-12 does so with the
// americium line but leaves them alone after a cesium correction.
INSTANTIATE_TEST_SUITE_P(Cases, P2Completion,
                         ::testing::Values(CompletionCase{"Bw35CesiumGain", false, 1, true},
                                           CompletionCase{"Bw35WithAmericium", false, 4, true},
                                           CompletionCase{"Vn12CesiumGain", true, 1, false},
                                           CompletionCase{"Vn12WithAmericium", true, 4, true}),
                         testsupport::ByName());

TEST_F(P2Stab, Vn12RefusedReadGivesNoDialog)
{
    ASSERT_TRUE(connect(2, [](Instrument &in) { installBoard(in, Board()); }));
    p2 = protocol<P2Protocol>();
    // Added before the dialog is built, since its constructor does the read that must fail.
    sim->addFault(Fault{FaultKind::Refuse, -1, 1012});
    const size_t from = mark();
    testsupport::BoxAnswerer boxes;
    Probe<VN12StabDialog> d(nullptr, graph(), p2, StabDialog::ALL_TYPES);
    EXPECT_EQ(d.exec(), 3);
    EXPECT_EQ(boxes.texts(), QStringList{"Failed due to internal device error!"});
    // The single read and nothing else: exec() reports the failure without asking the board again
    // or starting a measurement.
    EXPECT_EQ(codesSince(from), std::vector<int>{1012});
}

} // namespace
