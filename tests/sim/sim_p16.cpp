#include "tests/sim/sim_p16.h"

#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"

#include <algorithm>
#include <cmath>

namespace orvsim {

Bytes p16SpectrumEvent(float fwhm, uint32_t clock, uint32_t live, uint32_t total, uint32_t sequence, uint16_t base)
{
    Bytes b = pattern(3784, 131);
    for (int i = 0; i < 1024; ++i) put16(b, 2 * size_t(i), uint16_t(base + i));
    for (int i = 0; i < 256; ++i) put16(b, 3000 + 2 * size_t(i), uint16_t(base + 2 * i));
    putf(b, 3752, fwhm);
    put32(b, 3756, clock);
    put32(b, 3760, live);
    put32(b, 3776, total);
    put32(b, 3780, sequence);
    return b;
}

Bytes p16Status(const P16StatusFields &f)
{
    Bytes b = pattern(120, 133);
    put32(b, 24, f.flash_state);
    put32(b, 28, f.flash_size);
    put32(b, 44, f.fpga_config);
    put32(b, 48, f.gpp_state);
    put32(b, 52, f.gpp_signature);
    put32(b, 56, f.gpp_revision);
    put32(b, 60, f.gpp_info);
    put32(b, 64, f.power);
    put32(b, 76, f.lut1024);
    put32(b, 80, f.lut256);
    for (int i = 0; i < 5; ++i) putf(b, 84 + 4 * size_t(i), f.voltages[i]);
    putf(b, 104, f.high_voltage);
    putf(b, 108, f.aux_voltage);
    return b;
}

Bytes p16Params(const P16ParamFields &f)
{
    Bytes b = pattern(328, 132);
    b[0] = f.type;
    for (size_t i = 0; i < 4; ++i) {
        b[1 + i] = f.ip[i];
        b[5 + i] = f.netmask[i];
        b[9 + i] = f.gateway[i];
    }
    put16(b, 14, f.port);
    putf(b, 80, f.hv);
    putf(b, 84, f.gain);
    putf(b, 88, f.fwhm_cs137);
    putf(b, 92, f.hv_exp);
    const uint32_t words[9] = {f.shrt_del, f.shrt_scale,   f.lld_long,     f.lld_shrt, f.chred_m,
                               f.chred_n,  f.pileup_guard, f.cosmic_guard, f.control};
    for (size_t i = 0; i < 9; ++i) put32(b, 96 + 4 * i, words[i]);
    b[196] = f.enabled;
    return b;
}

P16Records::P16Records()
{
    replies[8201] = pattern(328, 132);
    replies[8203] = p16Status();
    replies[8013] = lef(812.5f);
    replies[8015] = lef(1.0625f);
    replies[8106] = pattern(12, 134);
    flash = pattern(65536, 135);
    coeffs.assign(10736, 0);
    spectrum = p16SpectrumEvent(7.25f, 300, 290, 123456, 17, 5);
}

DetectorPlacement p16Placement(const P16Records &s)
{
    auto reading = [&](uint16_t code) {
        auto it = s.replies.find(code);
        return it == s.replies.end() ? 0.0f : getf(it->second, 0);
    };
    const double hv = reading(8013), gain = reading(8015);
    DetectorPlacement at;
    at.gain = hv > 0 && s.hv_reference > 0 ? gain * std::pow(hv / s.hv_reference, s.hv_exponent) : 0;
    return at;
}

int stepP16(Simulator &sim)
{
    Bytes b;
    sim.withInstrument([&](Instrument &in) {
        P16Records &s = in.state<P16Records>();
        if (!s.measuring) return;
        const uint32_t seq = ++s.sequence;
        const std::vector<uint32_t> counts = detectorSecond(s.detector, p16Placement(s), 1024, seq);
        b = p16SpectrumEvent(float(s.detector.resolution), 1000, 990, 0, seq, 0);
        std::vector<uint32_t> coarse(256, 0);
        for (size_t i = 0; i < counts.size(); ++i) coarse[i / 4] += counts[i];
        const uint32_t total = putCounts16(b, 0, counts);
        putCounts16(b, 3000, coarse);
        put32(b, 3776, total);
    });
    if (b.empty()) return 0;
    sim.pushEvent(9000, std::move(b));
    return 1;
}

namespace {

Ticker ticker({16}, 1000, [](Simulator &sim) { stepP16(sim); });

// A VN-14 as orvane-sim plays one by hand: its parameters where its high voltage and
// gain stand, the detector a little off its nominal gain so that a stabilisation has
// work to do, and spectra only of the detector.
SampleRecords samples({16}, [](Instrument &in) {
    P16Records &s = in.state<P16Records>();
    const P16ParamFields f;
    s.replies[8201] = p16Params(f);
    s.replies[8013] = lef(f.hv);
    s.replies[8015] = lef(f.gain);
    s.hv_reference = f.hv;
    s.hv_exponent = f.hv_exp;
    s.detector.resolution = f.fwhm_cs137;
    s.detector.mismatch = 1.0 / f.gain * 1.02;
    s.spectrum.clear();
});

Generation p16({16}, [](CommandTable &t) {
    for (uint16_t code : {8201, 8203, 8013, 8015, 8106}) serve<P16Records>(t, code, 0);
    store<P16Records>(t, 8202, 8201, 328);
    store<P16Records>(t, 8014, 8013, 4);
    store<P16Records>(t, 8016, 8015, 4);
    for (uint16_t code : {8018, 8112}) ack<P16Records>(t, code, 0);
    t.on(8012, [](Instrument &in, const Request &r) {
        if (!r.payload.empty()) return Reply::error(2);
        in.state<P16Records>().measuring = false;
        return Reply::ok();
    });
    ack<P16Records>(t, 8107, 4);
    t.on(8011, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        P16Records &s = in.state<P16Records>();
        s.measuring = true;
        if (!s.spectrum.empty()) in.pushEvent(9000, s.spectrum);
        return Reply::ok();
    });
    t.on(8017, [](Instrument &in, const Request &r) {
        if (!r.payload.empty()) return Reply::error(2);
        in.pushEvent(9001, pattern(64, 136));
        return Reply::ok();
    });
    t.on(8109, [](Instrument &in, const Request &r) {
        if (r.payload.size() < 4 || r.payload.size() != 4 + size_t(get16(r.payload, 2))) return Reply::error(2);
        Bytes &f = in.state<P16Records>().flash;
        std::copy(r.payload.begin() + 4, r.payload.end(), f.begin() + get16(r.payload, 0));
        return Reply::ok();
    });
    t.on(8108, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        const Bytes &f = in.state<P16Records>().flash;
        size_t at = get16(r.payload, 0), n = std::min<size_t>(get16(r.payload, 2), f.size() - at);
        return Reply::ok(Bytes(f.begin() + long(at), f.begin() + long(at + n)));
    });
    t.on(8110, [](Instrument &in, const Request &r) {
        if (r.payload.size() < 4 || r.payload.size() != 4 + size_t(get16(r.payload, 2))) return Reply::error(2);
        Bytes &c = in.state<P16Records>().coeffs;
        size_t at = size_t(get16(r.payload, 0)) * 256;
        if (at + r.payload.size() - 4 > c.size()) return Reply::error(3);
        std::copy(r.payload.begin() + 4, r.payload.end(), c.begin() + long(at));
        return Reply::ok();
    });
    t.on(8111, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        const Bytes &c = in.state<P16Records>().coeffs;
        size_t at = size_t(get16(r.payload, 0)) * 256, n = get16(r.payload, 2);
        if (at + n > c.size()) return Reply::error(3);
        return Reply::ok(Bytes(c.begin() + long(at), c.begin() + long(at + n)));
    });
    t.on(8112, [](Instrument &in, const Request &r) {
        if (!r.payload.empty()) return Reply::error(2);
        ++in.state<P16Records>().commits;
        return Reply::ok();
    });
});

} // namespace

} // namespace orvsim
