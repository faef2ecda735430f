// The BW-21 and VN-14 stabilisation dialogs on their protocols against the
// simulator: each correction on the wire, the refusals, and a whole run on the
// simulated detector.
#include "instruments/bw21/bw21_stab_dialog.h"
#include "instruments/vn14/vn14_stab_dialog.h"
#include "tests/app/box_answerer.h"
#include "tests/instruments/calibration_fixture.h"
#include "tests/instruments/calibration_fixture_run.h"
#include "tests/sim/sim_p1.h"
#include "tests/sim/sim_p16.h"
#include "tests/support/param_name.h"

#include <QLabel>
#include <QProgressBar>
#include <QSettings>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using caltest::Probe;
using orvsim::Fault;
using orvsim::FaultKind;
using orvsim::get16;
using orvsim::getf;
using orvsim::Instrument;
using testing::Contains;
using testing::HasSubstr;

namespace {

// --- BW-21

struct Bw21Block {
    // ppCs and fwhmCs are kept in tenths of a channel: 552 is read back as position 55.2 and 71 as
    // a width of 7.1. potHV is a whole number of potentiometer steps, so the dialog cannot hit a
    // position more finely than one step allows.
    uint16_t potHV = 500, ppCs = 552, fwhmCs = 71;
};

// The same high voltage is put in three places: offset 34 of the block (1013), the separate reply
// 1109 and the simulated detector's reference. They must agree at the start, or the detector would
// already be off its position for a reason no test asked for. The spectrum is emptied so that a
// run counts only what it measures itself.
void installBw21(Instrument &in, const Bw21Block &b = Bw21Block())
{
    orvsim::P1Records &s = in.state<orvsim::P1Records>();
    orvsim::put16(s.replies[1013], 34, b.potHV);
    orvsim::put16(s.replies[1013], 40, b.ppCs);
    orvsim::put16(s.replies[1013], 42, b.fwhmCs);
    s.replies[1109] = orvsim::le16(b.potHV);
    s.hv_reference = b.potHV;
    s.spectrum.clear();
}

// The BW-21's high-voltage law, as the instrument's manual states it.
int bw21Hv(int hv, float target, float found)
{
    // A peak found too high gives a ratio below 1 and so a lower voltage. With 500, target 55.2
    // and found 60 the ratio is 0.92, its power 0.1237 is about 0.9897, and 494.87 + 0.5 truncates
    // to 495. The caller must keep found above 0.
    const float ratio = target / found;
    return int(std::trunc(hv * std::pow(double(ratio), 0.1237) + 0.5));
}

struct Bw21Case {
    const char *name;
    int type;
    // x1 and x2 are the nominal and found channels of the first line, x3 and x4 those of the
    // second. A single-line type leaves the last two at 0.
    float x1, x2, x3, x4;
    int refused; // a command the instrument refuses; 0 none
    // What calibrate() returns: 1 when a correction was sent but the block was not written, so
    // another measurement is due; 2 when the block was written and the run is done; 3 when it
    // failed.
    int result;
    std::vector<int> codes;
    const char *main; // a line on "MAIN"
};

class Bw21Stab : public caltest::CalibrationTest, public ::testing::WithParamInterface<Bw21Case> {};

TEST_P(Bw21Stab, OneCorrection)
{
    const Bw21Case &c = GetParam();
    ASSERT_TRUE(connect(1, [](Instrument &in) { installBw21(in); }));
    auto p1 = protocol<P1Protocol>();
    Probe<BW21StabDialog> d(nullptr, graph(), p1, StabDialog::ALL_TYPES);
    ASSERT_TRUE(d.paramsRead());
    d.choose(c.type);
    // The fault is added only after the dialog has read its parameters, so it hits the correction
    // and not the construction.
    if (c.refused) sim->addFault(Fault{FaultKind::Refuse, -1, c.refused});
    // This copy is taken before calibrate() so that the written block can be compared byte for
    // byte: a change to an unrelated offset fails the test too.
    const orvsim::Bytes before = records<orvsim::P1Records>().replies[1013];
    const size_t from = mark();
    // Lines logged while connecting and opening the dialog are dropped, so the expected "MAIN"
    // line has to come from this correction.
    log->clear();

    EXPECT_EQ(d.calibrate(c.x1, c.x2, c.x3, c.x4, 7.46f), c.result);
    EXPECT_EQ(codesSince(from), c.codes);
    EXPECT_THAT(mainLines(), Contains(QString(c.main)));
    // The law is given 55.2, the position in the block, and not the 55.17 passed as x1. The guard
    // avoids a division by zero for NothingFound, where no 1108 goes out and the value is never
    // compared.
    const int hv = c.x2 > 0 ? bw21Hv(500, 55.2f, c.x2) : 500;
    for (const auto &r : requestsSince(from, 1108)) EXPECT_EQ(get16(r.payload, 0), hv);
    const auto writes = requestsSince(from, 1022);
    if (c.result == 2) {
        ASSERT_EQ(writes.size(), 1u);
        orvsim::Bytes want = before;
        orvsim::put16(want, 34, uint16_t(hv));
        // The FWHM 7.46 passed to calibrate() becomes 74 tenths: 74.6 is truncated, not rounded to
        // 75.
        if (c.type == StabDialog::CS137_AM241) orvsim::put16(want, 42, 74);
        EXPECT_EQ(writes[0].payload, want) << "only the high voltage (and for type 4 the FWHM) change";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Bw21Stab,
    ::testing::Values(
        // 662 keV found on 60 with ppCs 552: steered to 55.20, not to the nominal 55.17.
        Bw21Case{"XpHack", 1, 55.17f, 60.0f, 0, 0, 0, 1, {1108}, "XP HACK: Selected channel 55.17 overriden to 55.20!"},
        Bw21Case{"UnchangedWrites",
                 1,
                 55.17f,
                 55.2f,
                 0,
                 0,
                 0,
                 2,
                 {1108, 1022},
                 "XP HACK: Selected channel 55.17 overriden to 55.20!"},
        // Co-60's 1332 keV line sits on channel 111 of 256: refused before anything is sent.
        Bw21Case{"NotFiftyFive", 8, 111.0f, 110.0f, 0, 0, 0, 3, {}, "Error: selected peak position is not ~55ch!"},
        Bw21Case{"AmFitFails", 4, 55.17f, 55.2f, 4.975f, 5.2f, 0, 1, {1108}, "ratio2 = 0.0432692"},
        Bw21Case{"AmFitPasses", 4, 55.17f, 55.2f, 4.975f, 4.98f, 0, 2, {1108, 1022}, "ratio1 = 0"},
        Bw21Case{"NothingFound", 1, 55.17f, 0.0f, 0, 0, 0, 3, {}, "ENERGY CALIB ERROR"},
        Bw21Case{"HighVoltageRefused", 1, 55.17f, 60.0f, 0, 0, 1108, 3, {1108}, "DEVICE PARAMS ERROR"},
        Bw21Case{"FinalWriteRefused", 1, 55.17f, 55.2f, 0, 0, 1022, 3, {1108, 1022}, "DEVICE PARAMS ERROR"}),
    testsupport::ByName());

class Bw21Dialog : public caltest::CalibrationTest {};

TEST_F(Bw21Dialog, SpectrumParametersComeFromTheBlock)
{
    // All three values differ from the defaults of Bw21Block, so a dialog that used fixed numbers
    // in place of the block would fail here.
    ASSERT_TRUE(connect(1, [](Instrument &in) { installBw21(in, {480, 561, 83}); }));
    Probe<BW21StabDialog> d(nullptr, graph(), protocol<P1Protocol>(), StabDialog::ALL_TYPES);
    int channels = 0, flags = 0;
    float position = 0, fwhm = 0;
    d.getDeviceSpectrumParams(channels, position, fwhm, flags);
    EXPECT_EQ(channels, 256);
    EXPECT_FLOAT_EQ(position, 56.1f);
    EXPECT_FLOAT_EQ(fwhm, 8.3f);
    EXPECT_EQ(flags, 2);
    EXPECT_EQ(d.windowTitle(), "Stabilization");
}

TEST_F(Bw21Dialog, RefusedBlockReadGivesOnlyTheBoxAndSendsNothing)
{
    ASSERT_TRUE(connect(1, [](Instrument &in) { installBw21(in); }));
    auto p1 = protocol<P1Protocol>();
    // The connection has to succeed first, so the refusal of 1013 is set up only now. The mark
    // follows it, and the one 1013 counted below is the dialog's own.
    sim->addFault(Fault{FaultKind::Refuse, -1, 1013});
    const size_t from = mark();
    // The answerer must exist before exec(), which would otherwise wait for somebody to close the
    // box.
    testsupport::BoxAnswerer boxes;
    Probe<BW21StabDialog> d(nullptr, graph(), p1, StabDialog::ALL_TYPES);
    EXPECT_FALSE(d.paramsRead());
    EXPECT_EQ(d.exec(), 3);
    ASSERT_EQ(boxes.seen().size(), 1);
    EXPECT_EQ(boxes.seen()[0].title, "Energy calibration error");
    EXPECT_EQ(boxes.seen()[0].text, "Failed due to internal device error!");
    EXPECT_EQ(codesSince(from), std::vector<int>{1013});
    // Nothing a correction could send from a zero block either.
    EXPECT_EQ(d.calibrate(55.17f, 60.0f), 3);
    EXPECT_EQ(codesSince(from), std::vector<int>{1013});
}

TEST_F(Bw21Dialog, LiveRunSteersTheDetectorOntoItsCesiumPosition)
{
    ASSERT_TRUE(connect(1, [](Instrument &in) {
        installBw21(in);
        // The detector amplifies 4 % too much, so the line starts too high and the voltage has to
        // come down. That is why the potentiometer is expected below 500 afterwards.
        in.state<orvsim::P1Records>().detector.mismatch = 1.04;
    }));
    auto p1 = protocol<P1Protocol>();
    int delivered = 0;
    // Counts the spectra that have reached the protocol's listeners. runSeconds gets this count
    // beside the stepping function, and a check that ends the run once the dialog has closed.
    QObject::connect(p1.get(), &P1Protocol::spectrumData, [&](std::shared_ptr<Spectrum>) { ++delivered; });
    testsupport::BoxAnswerer boxes;
    Probe<BW21StabDialog> d(nullptr, graph(), p1, StabDialog::CS137_GAIN);
    d.show();
    d.next();
    caltest::runSeconds([&] { return orvsim::stepP1(*sim); }, [&] { return delivered; }, [&] { return d.isVisible(); },
                        60);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.texts(), QStringList{"Device succesfully calibrated."});
    EXPECT_EQ(d.findChild<QLabel *>("iteration_counter")->text(), "1") << "one correction, then within half a step";
    const auto p = records<orvsim::P1Records>();
    // Reply 1109 is the voltage set on the instrument and offset 34 of 1013 the one stored in the
    // block. They are changed by different commands, 1108 and 1022, so both are checked.
    const int pot = get16(p.replies.at(1109), 0);
    EXPECT_LT(pot, 500);
    EXPECT_EQ(get16(p.replies.at(1013), 34), pot) << "the block keeps the new high voltage";
    // The Cs-137 line now sits on the instrument's own position, within one potentiometer step.
    const double at = orvsim::p1Placement(p).gain * 1.04 * orvsim::detectorChannel(p.detector, 662) / 4;
    // By the law, position goes with the voltage to the power 1 / 0.1237, about 8.1. One step at
    // 500 is 0.2 %, hence 1.6 % or 0.9 channel at 55.2, and rounding to the nearest step leaves up
    // to about 0.45. The division by 4 above turns 1024 channels into the BW-21's 256.
    EXPECT_NEAR(at, 55.2, 0.5);
    EXPECT_FALSE(p.measuring);
}

// --- VN-14

struct Vn14Setup {
    float hv = 812.5f, gain = 1.0f, fwhm = 7.25f, exponent = 7.0f;
};

// As on the BW-21, voltage and gain are set both in the parameter block (8201) and in their own
// replies, 8013 and 8015. The exponent goes to the block the dialog reads and to the simulated
// detector, so that the detector answers a new voltage by the same power the dialog reckons with.
void installVn14(Instrument &in, const Vn14Setup &s = Vn14Setup())
{
    orvsim::P16Records &r = in.state<orvsim::P16Records>();
    orvsim::putf(r.replies[8201], 80, s.hv);
    orvsim::putf(r.replies[8201], 84, s.gain);
    orvsim::putf(r.replies[8201], 88, s.fwhm);
    orvsim::putf(r.replies[8201], 92, s.exponent);
    r.replies[8013] = orvsim::lef(s.hv);
    r.replies[8015] = orvsim::lef(s.gain);
    r.hv_reference = s.hv;
    r.hv_exponent = s.exponent;
    r.spectrum.clear();
}

class Vn14Stab : public caltest::CalibrationTest {
protected:
    // Connects, opens the dialog and checks the parameters it took from the block. A failed
    // connection is only an EXPECT, because gtest's ASSERT macros cannot be used in a function
    // that returns a value. The position is 220 whatever the setup says; only the FWHM follows it.
    std::unique_ptr<Probe<VN14StabDialog>> open(const Vn14Setup &s = Vn14Setup())
    {
        EXPECT_TRUE(connect(16, [&](Instrument &in) { installVn14(in, s); }));
        p16 = protocol<P16Protocol>();
        auto d = std::make_unique<Probe<VN14StabDialog>>(nullptr, graph(), p16, StabDialog::CS137_GAIN, false);
        int channels = 0, flags = 0;
        float position = 0, fwhm = 0;
        d->getDeviceSpectrumParams(channels, position, fwhm, flags);
        EXPECT_EQ(channels, 1024);
        EXPECT_FLOAT_EQ(position, 220.0f);
        EXPECT_FLOAT_EQ(fwhm, s.fwhm);
        EXPECT_EQ(flags, 0);
        return d;
    }
    // Held by the fixture so that the protocol outlives the dialog, which is a local of each test.
    std::shared_ptr<P16Protocol> p16;
};

struct Vn14Case {
    const char *name;
    float hv, found;
    int refused;
    int result;
    std::vector<int> codes;
    float newGain; // what goes out; the high voltage is computed from the law
    // True where the law asks for a new voltage, even if that voltage is then refused or never
    // sent.
    bool hvMoves;
};

class Vn14Correction : public Vn14Stab, public ::testing::WithParamInterface<Vn14Case> {};

// The correction goes to the gain as long as nominal / found x gain lies from 0.5 to 2, both ends
// included. Beyond that the voltage takes it over and the gain goes out as 1.0. A gain correction
// ends with the block written in the same call (2), a voltage correction asks for another
// measurement (1).
TEST_P(Vn14Correction, GainOrHighVoltage)
{
    const Vn14Case &c = GetParam();
    Vn14Setup s;
    s.hv = c.hv;
    auto d = open(s);
    if (c.refused) sim->addFault(Fault{FaultKind::Refuse, -1, c.refused});
    const orvsim::Bytes before = records<orvsim::P16Records>().replies[8201];
    const size_t from = mark();
    const float nominal = 220.67f;
    // 19.9 against 30.0 would be a gross misfit if the second line counted, yet the gain cases
    // still finish. The last argument, 6.5, is the measured FWHM that has to turn up at offset 88
    // of the written block.
    EXPECT_EQ(d->calibrate(nominal, c.found, 19.9f, 30.0f, 6.5f), c.result) << "the second line is ignored";
    EXPECT_EQ(codesSince(from), c.codes);

    // The law as the probe's manual gives it: the power's base is r times the gain.
    const float r = nominal / c.found * 1.0f;
    // For a line found on 100, r is 2.2067 and its seventh root about 1.1197, so 812.5 becomes
    // about 909.8. From 1250 the same factor gives about 1400, which is refused before any
    // command. NothingFound makes r infinite, but hvMoves is false there and r goes unused.
    const float hv = c.hvMoves ? float(c.hv * std::pow(double(r * 1.0f), 1.0 / 7.0)) : c.hv;
    for (const auto &q : requestsSince(from, 8014)) EXPECT_FLOAT_EQ(getf(q.payload, 0), hv);
    for (const auto &q : requestsSince(from, 8016)) EXPECT_FLOAT_EQ(getf(q.payload, 0), c.newGain);
    const auto writes = requestsSince(from, 8202);
    // A refused 8202 was still sent and is counted, so FinalWriteRefused has one write although
    // its result is 3.
    ASSERT_EQ(writes.size(), c.result == 2 ? 1u : (c.refused == 8202 ? 1u : 0u));
    if (c.result == 2) {
        orvsim::Bytes want = before;
        orvsim::putf(want, 80, hv);
        orvsim::putf(want, 84, c.newGain);
        orvsim::putf(want, 88, 6.5f);
        EXPECT_EQ(writes[0].payload, want);
    }
    if (c.result == 3) {
        // Nothing more once it failed: no restart of the measurement.
        const size_t after = mark();
        // The failed state has to hold: both calls are made directly, as a late timer or a button
        // could make them, and must put nothing on the wire.
        d->startMeasure();
        d->stopMeasure();
        EXPECT_TRUE(codesSince(after).empty());
    }
}

// The code lists fix the order voltage (8014), gain (8016), block (8202). A refusal ends the list
// at the refused command, so the block is never written after a setting that did not take.
INSTANTIATE_TEST_SUITE_P(
    Cases, Vn14Correction,
    ::testing::Values(Vn14Case{"GainOnly", 812.5f, 230.0f, 0, 2, {8014, 8016, 8202}, 220.67f / 230.0f, false},
                      Vn14Case{"HalfStillGain", 812.5f, 441.34f, 0, 2, {8014, 8016, 8202}, 0.5f, false},
                      Vn14Case{"TwiceStillGain", 812.5f, 110.335f, 0, 2, {8014, 8016, 8202}, 2.0f, false},
                      Vn14Case{"HighVoltageMoves", 812.5f, 100.0f, 0, 1, {8014, 8016}, 1.0f, true},
                      Vn14Case{"HighVoltageOutOfRange", 1250.0f, 100.0f, 0, 3, {}, 1.0f, true},
                      Vn14Case{"NothingFound", 812.5f, 0.0f, 0, 3, {}, 1.0f, false},
                      Vn14Case{"HighVoltageRefused", 812.5f, 100.0f, 8014, 3, {8014}, 1.0f, true},
                      Vn14Case{"GainRefused", 812.5f, 230.0f, 8016, 3, {8014, 8016}, 220.67f / 230.0f, false},
                      Vn14Case{
                          "FinalWriteRefused", 812.5f, 230.0f, 8202, 3, {8014, 8016, 8202}, 220.67f / 230.0f, false}),
    testsupport::ByName());

struct Vn14Start {
    const char *name;
    int refused;
    // The voltage law takes the root 1 / exponent. With 0 that has no value, and a negative
    // exponent would move the voltage the wrong way, so both must stop the run before it measures.
    float exponent;
};

class Vn14StartFails : public Vn14Stab, public ::testing::WithParamInterface<Vn14Start> {};

TEST_P(Vn14StartFails, EndsWithTheBoxAndNoMeasurement)
{
    const Vn14Start &c = GetParam();
    Vn14Setup s;
    s.exponent = c.exponent;
    // open() is not used here: it builds the dialog at once and checks its parameters, which
    // leaves no place to add the fault between connecting and constructing.
    ASSERT_TRUE(connect(16, [&](Instrument &in) { installVn14(in, s); }));
    p16 = protocol<P16Protocol>();
    if (c.refused) sim->addFault(Fault{FaultKind::Refuse, -1, c.refused});
    testsupport::BoxAnswerer boxes;
    Probe<VN14StabDialog> d(nullptr, graph(), p16, StabDialog::CS137_GAIN, false);
    const size_t from = mark();
    d.show();
    d.next();
    // The dialog closes from the event loop, not necessarily within next(), hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 3000));
    EXPECT_EQ(d.result(), 3);
    EXPECT_EQ(boxes.texts(), QStringList{"Failed due to internal device error!"});
    // Only the three reads may appear. A start of the measurement (8011) or any setting would fail
    // the loop.
    for (int code : codesSince(from)) EXPECT_TRUE(code == 8201 || code == 8013 || code == 8015) << code;
}

INSTANTIATE_TEST_SUITE_P(Cases, Vn14StartFails,
                         ::testing::Values(Vn14Start{"ParamsRefused", 8201, 7}, Vn14Start{"HvRefused", 8013, 7},
                                           Vn14Start{"GainRefused", 8015, 7}, Vn14Start{"NoExponent", 0, 0},
                                           Vn14Start{"NegativeExponent", 0, -2}),
                         testsupport::ByName());

TEST_F(Vn14Stab, RunsOnTheGroupNoPreferencesDialogWrites)
{
    // The two groups get different durations, so the progress bar's maximum tells which one the
    // dialog read: 7 means the VN-13 group, although the instrument is a VN-14. Both are set
    // before open(), so the values are there whenever the dialog reads them.
    QSettings().setValue("VN-13 preferences/Stabilization/Durations [s]/Cs-137 gain", 7);
    QSettings().setValue("VN-14 new preferences/Stabilization/Durations [s]/Cs-137 gain", 9);
    auto d = open();
    d->show();
    d->next();
    EXPECT_EQ(d->findChild<QProgressBar *>("progress_bar")->maximum(), 7);
    d->reject();
}

TEST_F(Vn14Stab, LiveRunCorrectsTheGainAndStoresIt)
{
    ASSERT_TRUE(connect(16, [](Instrument &in) {
        installVn14(in);
        in.state<orvsim::P16Records>().detector.mismatch = 1.03;
    }));
    p16 = protocol<P16Protocol>();
    int delivered = 0;
    QObject::connect(p16.get(), &P16Protocol::spectrumData, [&](std::shared_ptr<Spectrum>) { ++delivered; });
    testsupport::BoxAnswerer boxes;
    Probe<VN14StabDialog> d(nullptr, graph(), p16, StabDialog::CS137_GAIN, false);
    const size_t from = mark();
    d.show();
    d.next();
    caltest::runSeconds([&] { return orvsim::stepP16(*sim); }, [&] { return delivered; }, [&] { return d.isVisible(); },
                        60);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.texts(), QStringList{"Device succesfully calibrated."});
    const auto r = records<orvsim::P16Records>();
    const float gain = getf(r.replies.at(8015), 0);
    // The gain has to undo both the 1.03 mismatch and the detector's own deviation from the
    // nominal channel 220.667. If the detector had none, that would be 1 / 1.03, about 0.971.
    EXPECT_NEAR(gain, 1 / 1.03 / (orvsim::detectorChannel(r.detector, 662) / 220.667), 0.005);
    EXPECT_FLOAT_EQ(getf(r.replies.at(8201), 84), gain);
    // A correction of a few percent is well inside the range 0.5 to 2 handled by the gain, so the
    // voltage has to stay as it was.
    EXPECT_FLOAT_EQ(getf(r.replies.at(8201), 80), 812.5f);
    EXPECT_FALSE(r.measuring);
    const auto starts = requestsSince(from, 8011);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(orvsim::get32(starts[0].payload, 0), 300u);
}

} // namespace
