#include "tests/sim/sim_p1.h"

#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"

#include <algorithm>
#include <cmath>

namespace orvsim {

P1Records::P1Records()
{
    replies[1001] = text("BW21.4", 8);
    replies[1013] = pattern(44, 11);
    replies[1109] = le16(1000);
    replies[1113] = cat({le16(3300), le16(uint16_t(-3280)), le16(4010), le16(12100)});
    replies[1115] = cat({le16(235), Bytes{9, 9}});  // the value and bytes the console ignores
    replies[1116] = le16(3710);
    replies[1117] = le16(uint16_t(-45));
    replies[1118] = le16(1800);
    spectrum = p1SpectrumEvent(1, 59000, 60000, 123456, 10);
}

Bytes p1SpectrumEvent(uint32_t sequence, uint32_t live, uint32_t clock, uint32_t total, uint16_t base)
{
    Bytes b = pattern(552, 3);
    put32(b, 4, sequence);
    put32(b, 16, live);
    put32(b, 20, clock);
    put32(b, 24, total);
    for (int i = 0; i < 256; ++i) put16(b, 40 + 2 * size_t(i), uint16_t(base + i));
    return b;
}

Bytes p1ParamBlock(const P1ParamFields &f)
{
    Bytes b = pattern(44, 11);
    b[18] = f.flags;
    b[20] = f.gain_adc;
    b[23] = f.offset_adc;
    b[24] = f.alarm_gamma;
    b[25] = f.lld;
    put16(b, 34, f.pot_hv);
    put16(b, 40, f.pp_cs);
    put16(b, 42, f.fwhm_cs);
    return b;
}

DetectorPlacement p1Placement(const P1Records &s)
{
    auto it = s.replies.find(1109);
    const double pot = it == s.replies.end() ? 0 : get16(it->second, 0);
    DetectorPlacement at;
    at.gain = s.hv_reference > 0 && pot > 0 ? std::pow(pot / s.hv_reference, 1 / 0.1237) : 0;
    return at;
}

int stepP1(Simulator &sim)
{
    Bytes b;
    sim.withInstrument([&](Instrument &in) {
        P1Records &s = in.state<P1Records>();
        if (!s.measuring) return;
        const uint32_t seq = ++s.sequence;
        const std::vector<uint32_t> counts = detectorSecond(s.detector, p1Placement(s), 256, seq);
        b = p1SpectrumEvent(seq, 990000, 1000000, 0, 0);
        put32(b, 24, putCounts16(b, 40, counts));
    });
    if (b.empty()) return 0;
    sim.pushEvent(2020, std::move(b));
    return 1;
}

namespace {

Ticker ticker({1}, 1000, [](Simulator &sim) { stepP1(sim); });

// A BW-21 as orvane-sim plays one by hand: its block at working values, the
// potentiometer where the block says, the detector a little off its nominal gain
// so that a stabilisation has work to do, and spectra only of the detector.
SampleRecords samples({1}, [](Instrument &in) {
    P1Records &s = in.state<P1Records>();
    const P1ParamFields f;
    s.replies[1013] = p1ParamBlock(f);
    s.replies[1109] = le16(f.pot_hv);
    s.hv_reference = f.pot_hv;
    s.detector.mismatch = 1.03;
    s.spectrum.clear();
});

Generation p1({1}, [](CommandTable &t) {
    for (uint16_t code : {1001, 1013, 1109, 1113, 1115, 1116, 1117, 1118}) serve<P1Records>(t, code, 0);
    store<P1Records>(t, 1022, 1013, 44);
    store<P1Records>(t, 1108, 1109, 2);
    for (uint16_t code : {1016, 1101}) ack<P1Records>(t, code, 0);
    t.on(1026, [](Instrument &in, const Request &r) {
        if (!r.payload.empty()) return Reply::error(2);
        in.state<P1Records>().measuring = false;
        return Reply::ok();
    });
    for (uint16_t code : {1050, 1106, 1107}) ack<P1Records>(t, code, 2);
    ack<P1Records>(t, 1110, 1);
    t.on(1019, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        P1Records &s = in.state<P1Records>();
        s.measuring = true;
        if (!s.spectrum.empty()) in.pushEvent(2020, s.spectrum);
        return Reply::ok();
    });
    // The button test answers with what it was sent.
    t.on(1104, [](Instrument &, const Request &r) { return Reply::ok(r.payload); });
});

} // namespace

} // namespace orvsim
