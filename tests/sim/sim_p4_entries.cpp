#include "tests/sim/sim_p4_entries.h"

#include "tests/sim/sim_p2.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_p4.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvsim {

namespace {

void putHeader(Bytes &b, uint32_t id, const P4Date &d)
{
    put32(b, 0, id);
    put16(b, 4, d.year);
    b[6] = d.month;
    b[7] = d.day;
    b[8] = d.hour;
    b[9] = d.minute;
    b[10] = d.second;
}

void putPosition(Bytes &b, size_t at, const P4Position &p)
{
    put32(b, at, p.flags);
    put32(b, at + 4, p.latitude);
    put32(b, at + 8, p.longitude);
    put32(b, at + 12, p.altitude);
}

// 1024 counts from `at`: the given ones, then i % 97.
void putCounts(Bytes &b, size_t at, const std::vector<uint16_t> &counts)
{
    for (size_t i = 0; i < 1024; ++i) put16(b, at + 2 * i, i < counts.size() ? counts[i] : uint16_t(i % 97));
}

} // namespace

Bytes p4StabEntry(const P4StabFields &f)
{
    Bytes b(2144, f.fill);
    putHeader(b, f.id, f.date);
    put32(b, 12, uint32_t(f.temperature));
    put16(b, 16, f.high_voltage);
    put16(b, 18, f.gain);
    put16(b, 20, f.offset);
    putf(b, 24, f.found);
    putf(b, 28, f.selected);
    b[32] = f.result;
    put16(b, 34, f.pattern);
    put32(b, 44, uint32_t(f.has_spectrum));
    put32(b, 72, f.live_ms);
    put32(b, 76, f.clock_ms);
    putf(b, 80, f.a0);
    putf(b, 84, f.a1);
    putf(b, 88, f.a2);
    putf(b, 92, f.fwhm);
    putCounts(b, 96, f.counts);
    return b;
}

Bytes p4SurveyEntry(const P4SurveyFields &f)
{
    Bytes b(276, f.fill);
    putHeader(b, f.id, f.date);
    put32(b, 12, uint32_t(f.temperature));
    putPosition(b, 16, f.position);
    b[32] = f.num_samples;
    b[33] = f.scan_period;
    put16(b, 34, f.group_id);
    for (size_t i = 0; i < std::min<size_t>(f.samples.size(), 120); ++i) put16(b, 36 + 2 * i, f.samples[i]);
    return b;
}

Bytes p4AssayEntry(const P4AssayFields &f)
{
    Bytes b(2300, f.fill);
    putHeader(b, f.id, f.date);
    put32(b, 12, uint32_t(f.temperature));
    put16(b, 16, f.high_voltage);
    put16(b, 18, f.adc_gain);
    put16(b, 20, f.adc_offset);
    put32(b, 32, f.meas_time);
    put32(b, 36, f.live_ms);
    put32(b, 40, f.clock_ms);
    for (size_t i = 0; i < 4; ++i) {
        putf(b, 44 + 8 * i, f.conc[i]);
        putf(b, 48 + 8 * i, f.cpm[i]);
    }
    putPosition(b, 76, f.position);
    putf(b, 92, f.a0);
    putf(b, 96, f.a1);
    putf(b, 100, f.a2);
    putf(b, 104, f.fwhm);
    put32(b, 108, f.highlight);
    putf(b, 116, f.dose);
    b[120] = f.dose_unit;
    b[121] = f.stabilized;
    for (size_t i = 0; i < 15; ++i) putf(b, 180 + 4 * i, f.C[i]);
    for (size_t i = 0; i < 6; ++i) put16(b, 240 + 2 * i, f.roi[i]);
    putCounts(b, 252, f.counts);
    return b;
}

Bytes p4IdentEntry(const P4IdentFields &f)
{
    Bytes b(1484, f.fill);
    putHeader(b, f.id, f.date);
    putPosition(b, 44, f.position);
    b[84] = f.stabilized;
    put32(b, 88, uint32_t(f.num_peaks < 0 ? int32_t(f.peaks.size()) : f.num_peaks));
    put32(b, 92, uint32_t(f.num_nuclides < 0 ? int32_t(f.nuclides.size()) : f.num_nuclides));
    for (size_t i = 0; i < std::min<size_t>(f.peaks.size(), 25); ++i) {
        const P4IdentPeak &p = f.peaks[i];
        const size_t at = 96 + 36 * i;
        putf(b, at, p.channel);
        putf(b, at + 4, p.amplitude);
        putf(b, at + 8, p.energy);
        putf(b, at + 12, p.area);
        putf(b, at + 16, p.fwhm);
        put16(b, at + 20, p.left);
        put16(b, at + 22, p.right);
        putf(b, at + 24, p.bg_a0);
        putf(b, at + 28, p.bg_a1);
        b[at + 32] = uint8_t(p.flags);
    }
    for (size_t i = 0; i < std::min<size_t>(f.nuclides.size(), 10); ++i) {
        const P4IdentNuclide &n = f.nuclides[i];
        const size_t at = 996 + 48 * i;
        put32(b, at, uint32_t(n.code));
        putf(b, at + 4, n.area);
        putf(b, at + 8, n.amount);
        for (size_t k = 0; k < 25; ++k) b[at + 20 + k] = k < n.peaks.size() ? n.peaks[k] : 255;
    }
    putf(b, 1476, f.dose);
    b[1480] = f.dose_unit;
    put16(b, 1482, f.neutrons);
    return b;
}

Bytes p4SpectEntry(const P4SpectFields &f)
{
    Bytes b(2100, f.fill);
    put32(b, 8, uint32_t(f.temperature));
    put16(b, 12, f.high_voltage);
    put16(b, 14, f.adc_gain);
    put16(b, 16, f.adc_offset);
    put32(b, 24, f.meas_time);
    put32(b, 28, f.live_ms);
    put32(b, 32, f.clock_ms);
    putf(b, 36, f.a0);
    putf(b, 40, f.a1);
    putf(b, 44, f.a2);
    putf(b, 48, f.fwhm);
    putCounts(b, 52, f.counts);
    return b;
}

Bytes p4LogList(uint32_t sectors, uint32_t available, uint32_t sector_size,
                const std::vector<P4LogDescriptor> &descriptors, long long count)
{
    Bytes b(96, 0);
    put32(b, 0, sectors);
    put32(b, 4, available);
    put32(b, 8, sector_size);
    put32(b, 12, uint32_t(count < 0 ? descriptors.size() : size_t(count)));
    for (size_t i = 0; i < std::min<size_t>(descriptors.size(), 10); ++i) {
        const P4LogDescriptor &d = descriptors[i];
        put16(b, 16 + 8 * i, d.type);
        put16(b, 18 + 8 * i, d.record_size);
        put16(b, 20 + 8 * i, d.flags);
        put16(b, 22 + 8 * i, d.sectors);
    }
    return b;
}

Bytes p2ParamBlock(const P2BlockFields &f)
{
    Bytes b(64, f.fill);
    std::memset(b.data(), 0, 18);
    std::memcpy(b.data(), f.text.data(), std::min<size_t>(18, f.text.size()));
    b[18] = f.flags;
    b[19] = f.oscillator;
    for (size_t i = 0; i < f.words.size(); ++i) put16(b, 20 + 2 * i, f.words[i]);
    return b;
}

} // namespace orvsim

namespace orvsim {

void installBw3x(Instrument &in, const Bw3xSetup &s)
{
    p3State(in).model_rev = s.revision;
    P2Records &p2 = in.state<P2Records>();
    p2.replies[1012] = cat({p2ParamBlock(s.defaults), p2ParamBlock(s.actual)});
    P4Records &p4 = in.state<P4Records>();
    Bytes params(4488, s.fill);
    putf(params, 332, s.dose_calib);
    putf(params, 416, s.gm_dose_calib);
    putf(params, 420, s.gm_dead_time);
    p4.replies[8004] = params;
    // Bit 12 is set while the instrument is not in standby.
    put32(p4.replies[8006], 4, s.standby ? 0 : 0x1000);
}

namespace {

// What a BW-35 holds when orvane-sim plays one by hand: a slave board in
// standby with the linear look-up table, the three logs of the model, a flash
// layout and a framed screen.
SampleRecords bw3xSamples({4}, [](Instrument &in) {
    const Bw3xSetup setup;
    installBw3x(in, setup);
    P2Records &p2 = in.state<P2Records>();
    playP2Board(p2, setup.defaults, setup.actual);
    p2.gm = p2GmEvent(4, 0);
    p2.spectrum = p2SpectrumEvent(0, 0, 0, 1024, 712, 0, 0, 0);  // the start itself brings no counts
    P4Records &p4 = in.state<P4Records>();
    // A few settings as a unit leaves the factory.
    Bytes &params = p4.replies[8004];
    const struct {
        size_t at;
        uint32_t value;
    } settings[] = {{0, 2}, {4, 32}, {8, 20}, {12, 0}, {16, 1}, {20, 5}, {24, 0}, {28, 2600}, {32, 4}, {36, 3},
                    {40, 120}, {116, 1}, {120, 300}, {124, 600}, {232, 300}, {248, 3600}, {252, 600}, {256, 0},
                    {260, 0}, {264, 1}, {268, 1}, {288, 0}, {292, 2}, {296, 0}, {312, 1}, {364, 60}};
    for (const auto &s : settings) put32(params, s.at, s.value);
    for (size_t at : {320, 322, 324, 326, 328, 330, 340, 342, 344, 358, 360, 368, 370, 372, 374, 380, 382, 384, 408,
                      412, 428, 430, 444, 446, 450, 452, 454, 456, 458, 460, 462, 468})
        put16(params, at, 0);
    put16(params, 370, 10);
    put16(params, 374, 3);
    put16(params, 430, 3);
    for (size_t at = 44; at < 104; at += 4) putf(params, at, 0.0f);
    std::memset(params.data() + 346, 0, 12);
    P4Position here;
    here.flags = 0x80 | 0x100 | (7u << 11);
    here.latitude = 5130u | (2500u << 17);
    here.longitude = 13u | (4567u << 17);
    here.altitude = 120;
    p4.logs["stab"].entries.clear();
    std::vector<uint16_t> shape(1024);
    for (size_t k = 0; k < 1024; ++k)
        shape[k] = uint16_t(400.0 * std::exp(-double(k) / 150.0) + 900.0 * std::exp(-std::pow((double(k) - 220.0) / 8.0, 2) / 2));
    for (uint32_t i = 0; i < 5; ++i) {
        P4StabFields f;
        f.counts = shape;
        f.id = 20 + i;
        f.date.minute = uint8_t(10 + i);
        f.result = i == 2 ? 252 : 0;
        f.pattern = i % 2 ? 0x0018 | 0x0080 : 0x0005 | 0x0100;
        p4.logs["stab"].entries.push_back(p4StabEntry(f));
    }
    p4.logs["survey"].entries.clear();
    for (uint32_t i = 0; i < 6; ++i) {
        P4SurveyFields f;
        f.id = 40 + i;
        f.group_id = uint16_t(1 + i / 3);
        f.position = here;
        f.num_samples = 30;
        f.samples.clear();
        for (int k = 0; k < 30; ++k) f.samples.push_back(uint16_t(50 + 40 * std::sin(double(k + i) / 4)));
        p4.logs["survey"].entries.push_back(p4SurveyEntry(f));
    }
    p4.logs["assay"].entries.clear();
    for (uint32_t i = 0; i < 4; ++i) {
        P4AssayFields f;
        f.counts = shape;
        f.id = 60 + i;
        f.highlight = i == 1;
        f.position = here;
        p4.logs["assay"].entries.push_back(p4AssayEntry(f));
    }
    p4.replies[8019] = p4LogList(1024, 1000, 4096,
                                 {{1, 2132, 0x2, 200}, {2, 264, 0x2, 100}, {3, 2288, 0x2, 300}, {4, 2088, 0x8, 200},
                                  {5, 2088, 0x0, 100}, {6, 1472, 0x2, 100}});
    Bytes screen(1024, 0);
    for (int x = 0; x < 16; ++x) screen[size_t(x)] = screen[size_t(63 * 16 + x)] = 0xFF;
    for (int y = 0; y < 64; ++y) {
        screen[size_t(y * 16)] |= 0x80;
        screen[size_t(y * 16 + 15)] |= 0x01;
    }
    for (int y = 20; y < 44; ++y)
        for (int x = 3; x < 13; ++x) screen[size_t(y * 16 + x)] = uint8_t(y % 4 ? 0x66 : 0x00);
    p4.replies[8027] = screen;
});

} // namespace

} // namespace orvsim
