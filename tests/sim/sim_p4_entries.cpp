/*
 * Builds BW-3x records byte by byte and fills an instrument's state with them. Each entry builder
 * starts from a buffer of the exact record length holding the fill byte and writes the known
 * fields over it. installBw3x sets the revision, the board blocks, the parameters and the standby
 * status. bw3xSamples runs it first, then replaces many parameters, most logs, the log layout and
 * the screen; its identified peaks and their spectra come from the same Detector, so that they
 * agree.
 */
#include "tests/sim/sim_p4_entries.h"

#include "tests/sim/sim_detector.h"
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

// Takes bytes 0 to 10 of an entry; byte 11 is left at the fill value, and the fields after it
// start at 12 or later.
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
    // Always writes 2048 bytes, so the buffer must reach at + 2048; counts beyond 1024 are
    // dropped. In a stabilisation entry 96 + 2048 is exactly the record's 2144 bytes.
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
    // 120 samples end at 36 + 240 = 276, the length of the record; more would run past the buffer.
    // The sample count at 32 is written as given and may disagree with this list.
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
    // These blocks touch without a gap: 15 floats fill 180 to 239, the windows 240 to 251, and the
    // counts 252 to the end at 2300.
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
    // A count of zero or more is written as it is, even if it contradicts the list: num_peaks = 40
    // with 3 peaks stores 40 and three peak records.
    put32(b, 88, uint32_t(f.num_peaks < 0 ? int32_t(f.peaks.size()) : f.num_peaks));
    put32(b, 92, uint32_t(f.num_nuclides < 0 ? int32_t(f.nuclides.size()) : f.num_nuclides));
    // The cap keeps peaks out of the nuclide table: 96 + 25 * 36 = 996. Ten nuclides of 48 bytes
    // then end at 1476, where the dose starts. Unused slots keep the fill value.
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
        // 255 marks an unused place in the list of indices into the peak table.
        for (size_t k = 0; k < 25; ++k) b[at + 20 + k] = k < n.peaks.size() ? n.peaks[k] : 255;
    }
    putf(b, 1476, f.dose);
    b[1480] = f.dose_unit;
    put16(b, 1482, f.neutrons);
    return b;
}

// Has no id or date, unlike the other entries: bytes 0 to 7 stay at the fill value.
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
    // A count of -1 gives the number of all descriptors, though only ten fit: 16 + 10 * 8 = 96.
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
    // Cleared first so that a short text ends in zeros and not in fill bytes. The default text has
    // 17 characters and leaves one zero; 18 characters leave none.
    std::memset(b.data(), 0, 18);
    std::memcpy(b.data(), f.text.data(), std::min<size_t>(18, f.text.size()));
    b[18] = f.flags;
    b[19] = f.oscillator;
    for (size_t i = 0; i < f.words.size(); ++i) put16(b, 20 + 2 * i, f.words[i]);
    return b;
}

} // namespace orvsim

namespace orvsim {

// Replaces the whole replies to 1012 and 8004, so earlier changes to them are lost; in the 8006
// reply only the word at 4 changes. Call it before any finer edits.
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

// The lines of a source on the detector, at nominal gain.
Detector sourceOf(std::vector<DetectorLine> lines)
{
    Detector d;
    d.lines = std::move(lines);
    return d;
}

// A stored spectrum of `seconds` seconds of the source.
std::vector<uint16_t> stored(const Detector &d, double seconds, uint32_t seed)
{
    return detectorMeasurement(d, 1024, seconds, seed);
}

// A peak of the identification as the instrument's search reports it on 1024 channels.
P4IdentPeak identPeak(const Detector &d, double keV, float area)
{
    P4IdentPeak p;
    p.energy = float(keV);
    p.channel = float(detectorChannel(d, keV));
    // The resolution is a percentage of the channel at 662 keV, and the relative width falls with
    // the square root of the energy: 7 % at 662 keV becomes 3.5 % at 2648 keV.
    p.fwhm = float(d.resolution / 100.0 * std::sqrt(662.0 / keV) * p.channel);
    p.area = area;
    // Inverts the area of a Gaussian, 1.0645 * height * FWHM.
    p.amplitude = float(area / (1.0645 * p.fwhm));
    // The window spans 1.5 FWHM on either side. Near channel 0 its lower end would go negative,
    // which an unsigned value cannot hold, hence the clamp.
    p.left = uint16_t(std::max(0.0, std::floor(p.channel - 1.5 * p.fwhm)));
    p.right = uint16_t(std::ceil(p.channel + 1.5 * p.fwhm));
    // Multiplied by 60 to match the 60 seconds behind the areas and spectra of the sample
    // identifications. The slope below is that of the exponential at the peak, as if the floor
    // decayed with it.
    p.bg_a0 = float(d.background * std::exp(-p.channel / d.background_len) + d.floor) * 60.0f;
    p.bg_a1 = -p.bg_a0 / float(d.background_len);
    return p;
}

// What a BW-35 holds when orvane-sim plays one by hand: a slave board in
// standby with the linear look-up table, a master record at working values, the
// logs of the model (identifications with their spectra on the identification
// models), a flash layout and a framed screen.
SampleRecords bw3xSamples({4}, [](Instrument &in) {
    const Bw3xSetup setup;
    installBw3x(in, setup);
    P2Records &p2 = in.state<P2Records>();
    playP2Board(p2, setup.defaults, setup.actual);
    p2.gm = p2GmEvent(4, 0);
    p2.spectrum = p2SpectrumEvent(0, 0, 0, 1024, 712, 0, 0, 0); // the start itself brings no counts
    P4Records &p4 = in.state<P4Records>();
    // The master record as a unit leaves the factory: 32-bit, 16-bit and float settings.
    Bytes &params = p4.replies[8004];
    // Pairs of offset and value; the value type of each table decides how many bytes are written.
    // Offsets that neither the tables nor the clears below name keep the setup's fill byte, except
    // the dose calibrations at 332, 416 and 420, which installBw3x wrote and nothing here
    // overwrites.
    const struct {
        size_t at;
        uint32_t value;
    } settings[] = {{0, 2},     {4, 32},   {8, 20},    {12, 0},   {16, 1},    {20, 5},    {24, 0},    {28, 2600},
                    {32, 4},    {36, 3},   {40, 120},  {116, 1},  {120, 300}, {124, 600}, {232, 300}, {248, 3600},
                    {252, 600}, {256, 0},  {260, 0},   {264, 1},  {268, 1},   {288, 0},   {292, 2},   {296, 0},
                    {312, 1},   {364, 60}, {128, 120}, {132, 80}, {136, 40},  {140, 15},  {144, 10},  {148, 5}};
    for (const auto &v : settings) put32(params, v.at, v.value);
    // The channel and keV windows must be kept in step: K starts at channel 456, and 456 * 3 =
    // 1368 keV, stored as 1370 at 300.
    const struct {
        size_t at;
        uint16_t value;
    } words[] = { // K, U and Th windows in channels of 3 keV, the same in keV, the total window
        {104, 456},  {106, 523},  {108, 553},  {110, 620},  {112, 803}, {114, 937},  {300, 1370}, {302, 1570},
        {304, 1660}, {306, 1860}, {308, 2410}, {310, 2810}, {336, 30},  {338, 3000}, {316, 200},  {318, 400},
        {320, 1},    {322, 60},   {324, 1000}, {326, 500},  {328, 500}, {330, 200},  {340, 1},    {342, 0},
        {344, 0},    {358, 0},    {360, 0},    {368, 0},    {370, 10},  {372, 1},    {374, 3},    {380, 10},
        {382, 100},  {384, 0},    {408, 1},    {412, 0},    {428, 5},   {430, 3},    {444, 0},    {446, 0},
        {450, 1},    {452, 0},    {454, 0},    {456, 3},    {458, 0},   {460, 0},    {462, 10},   {468, 1}};
    for (const auto &w : words) put16(params, w.at, w.value);
    const struct {
        size_t at;
        float value;
    } floats[] = { // sensitivities of the K, U and Th windows to the three elements, the corrections
        {152, 6.12f}, {156, 0.41f}, {160, 0.23f},  {164, 1.05f},  {168, 3.27f},  {172, 0.36f},   {176, 1.93f},
        {180, 1.41f}, {184, 1.14f}, {188, 0.12f},  {192, 0.08f},  {196, 0.05f},  {200, 0.0f},    {204, 0.0f},
        {208, 0.0f},  {212, 1.0f},  {216, 1.0f},   {220, 1.0f},   {224, 1.0f},   {228, 1.0f},    {236, 0.5f},
        {240, 3.0f},  {244, 0.0f},  {376, 100.0f}, {424, 100.0f}, {432, 1.0e7f}, {436, 1000.0f}, {440, 1.0e5f},
        {464, 50.0f}, {388, 1.0f},  {392, 0.0f},   {396, 0.0f},   {400, 0.0f},   {404, 0.0f},    {472, 1.0f},
        {476, 0.0f},  {480, 0.0f}};
    for (const auto &f : floats) putf(params, f.at, f.value);
    for (size_t at = 44; at < 104; at += 4) putf(params, at, 0.0f);
    std::memset(params.data() + 346, 0, 12); // no GPS pin
    std::memset(params.data() + 272, 0, 16); // no Bluetooth GPS or hands-free set paired
    params[484] = 0;
    P4Position here;
    // North, east, seven satellites. Below, 5130 with 2500 reads as 51 degrees 30.2500 minutes,
    // and 13 with 4567 as 0 degrees 13.4567 minutes.
    here.flags = 0x80 | 0x100 | (7u << 11);
    here.latitude = 5130u | (2500u << 17);
    here.longitude = 13u | (4567u << 17);
    here.altitude = 120;
    const Detector check = sourceOf({{32.4, 1500}, {662, 7000}});
    const Detector soil = sourceOf({{609.3, 40}, {911.2, 25}, {1460.8, 90}, {1764.5, 20}, {2614.5, 30}});

    // Stabilisations on the check source's Cs-137; the third ran with the source away
    // and found no peak in the room's background.
    p4.logs["stab"].entries.clear();
    for (uint32_t i = 0; i < 5; ++i) {
        P4StabFields f;
        const bool noPeaks = i == 2;
        f.counts = stored(noPeaks ? sourceOf({}) : check, 120, 20 + i);
        f.id = 20 + i;
        f.date.day = uint8_t(13 + i);
        f.date.hour = uint8_t(8 + i);
        f.date.minute = uint8_t(10 + 7 * i);
        f.temperature = int32_t(215 + 6 * i);
        f.result = noPeaks ? 252 : 0;
        f.pattern = noPeaks ? 0 : 0x0008 | 0x0080; // found Cs, stabilised on Cs
        p4.logs["stab"].entries.push_back(p4StabEntry(f));
    }
    // Drops the entries the P4Records constructor made; without it the samples would follow them.
    // The log's position stays 79, so it needs no setting here.
    p4.logs["survey"].entries.clear();
    for (uint32_t i = 0; i < 6; ++i) {
        P4SurveyFields f;
        f.id = 40 + i;
        // Integer division makes two groups of three: entries 0 to 2 are group 1 on the 14th,
        // entries 3 to 5 group 2 on the 15th.
        f.group_id = uint16_t(1 + i / 3);
        f.date.day = uint8_t(14 + i / 3);
        f.date.minute = uint8_t(5 + 9 * i);
        f.position = here;
        f.position.latitude = (5130u | ((2500u + 40 * i) << 17));
        f.num_samples = 30;
        f.samples.clear();
        // The sine keeps values between 10 and 90, so the conversion to unsigned never sees a
        // negative; adding i shifts the wave by one sample per entry.
        for (int k = 0; k < 30; ++k) f.samples.push_back(uint16_t(50 + 40 * std::sin(double(k + i) / 4)));
        p4.logs["survey"].entries.push_back(p4SurveyEntry(f));
    }
    p4.logs["assay"].entries.clear();
    for (uint32_t i = 0; i < 4; ++i) {
        P4AssayFields f;
        f.counts = stored(soil, 120, 60 + i);
        f.id = 60 + i;
        f.date.day = uint8_t(15 + i);
        f.date.hour = uint8_t(9 + 2 * i);
        f.conc = {{float(10.5 + i), float(1.2 + 0.3 * i), float(2.3 + 0.4 * i), float(8.0 + 1.1 * i)}};
        f.dose = float(12.5 + 2.0 * i);
        f.highlight = i == 1;
        f.position = here;
        p4.logs["assay"].entries.push_back(p4AssayEntry(f));
    }
    // Identifications (read by the identification models), each with its spectrum part.
    const struct {
        Detector source;
        std::vector<std::pair<int32_t, std::vector<double>>> nuclides; // code and its lines
        float dose;
    } idents[] = {
        {sourceOf({{32.4, 300}, {662, 1400}}), {{0x28937, {662, 32.4}}}, 95.5f},
        {sourceOf({{1173, 500}, {1332, 450}, {1460.8, 60}}), {{0x23C1B, {1173, 1332}}, {0x2813, {1460.8}}}, 240.0f},
        {sourceOf({{59.6, 2500}}), {{0x2F15F, {59.6}}}, 61.2f}};
    p4.logs["ident"].entries.clear();
    p4.logs["ident_spect"].entries.clear();
    uint32_t id = 80;
    for (const auto &m : idents) {
        P4IdentFields f;
        f.id = id;
        f.date.day = uint8_t(id - 64);
        f.date.hour = uint8_t(10 + id % 5);
        f.position = here;
        f.dose = m.dose;
        f.neutrons = 0;
        for (const auto &n : m.nuclides) {
            P4IdentNuclide nuc;
            nuc.code = n.first;
            for (double keV : n.second) {
                double rate = 0;
                // The energy must be written identically in the source and in the nuclide's list.
                // If no line matches, the rate stays 0 and the peak gets no area.
                for (const DetectorLine &l : m.source.lines)
                    if (l.energy == keV) rate = l.rate;
                // Taken before the peak is appended, so the size is the index it will get: in the
                // second source 1173, 1332 and 1460.8 keV become 0, 1 and 2.
                nuc.peaks.push_back(uint8_t(f.peaks.size()));
                f.peaks.push_back(identPeak(m.source, keV, float(60 * rate)));
            }
            // The first line listed stands for the nuclide, so each nuclide needs at least one
            // line.
            nuc.area = f.peaks[nuc.peaks.front()].area;
            nuc.amount = float(f.nuclides.empty() ? 1.0 : 0.25);
            f.nuclides.push_back(nuc);
        }
        p4.logs["ident"].entries.push_back(p4IdentEntry(f));
        P4SpectFields sp;
        sp.temperature = 21;
        sp.counts = stored(m.source, 60, id);
        // Appended in the same pass as the identification, so one index finds both.
        p4.logs["ident_spect"].entries.push_back(p4SpectEntry(sp));
        ++id;
    }
    p4.logs["ident"].position = p4.logs["ident_spect"].position = 82;
    // Spectra stored by hand, in both spectrum logs.
    for (const char *log : {"spect0", "spect1"}) {
        p4.logs[log].entries.clear();
        for (uint32_t i = 0; i < 2; ++i) {
            P4SpectFields sp;
            sp.counts = stored(i ? soil : check, 60, 90 + i);
            p4.logs[log].entries.push_back(p4SpectEntry(sp));
        }
    }
    // The sectors of the six logs add up to the 1000 available. Each record size is 12 bytes below
    // the length of the entry served: 2132 for 2144, 264 for 276.
    p4.replies[8019] = p4LogList(1024, 1000, 4096,
                                 {{1, 2132, 0x2, 200}, {2, 264, 0x2, 100}, {3, 2288, 0x2, 300}, {4, 2088, 0x8, 200},
                                  {5, 2088, 0x0, 100}, {6, 1472, 0x2, 100}});
    // 64 rows of 16 bytes, one bit per pixel, so 128 pixels wide; byte x of row y is at y * 16 +
    // x, and row 63 starts at 1008.
    Bytes screen(1024, 0);
    for (int x = 0; x < 16; ++x) screen[size_t(x)] = screen[size_t(63 * 16 + x)] = 0xFF;
    for (int y = 0; y < 64; ++y) {
        // The high bit is the leftmost pixel. The OR keeps the top and bottom rows, already 0xFF,
        // intact at the corners.
        screen[size_t(y * 16)] |= 0x80;
        screen[size_t(y * 16 + 15)] |= 0x01;
    }
    for (int y = 20; y < 44; ++y)
        for (int x = 3; x < 13; ++x) screen[size_t(y * 16 + x)] = uint8_t(y % 4 ? 0x66 : 0x00);
    p4.replies[8027] = screen;
});

} // namespace

} // namespace orvsim
