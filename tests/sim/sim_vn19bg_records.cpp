// The VN-19BG's stored records and live spectra, byte by byte at the instrument's offsets.
#include "tests/sim/sim_vn19bg_records.h"

#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvsim {
namespace vn19bg {

namespace {

// Bytes [from, to) of a record that nothing reads.
void seed(Bytes &b, size_t from, size_t to, uint8_t s)
{
    // The value follows the absolute index, so a page reading a byte at the wrong offset gets a
    // different number: with s 0x21, byte 16 is 33 + 208 = 241. Since 13 is odd, no value repeats
    // within 256 consecutive bytes. A range reaching past the end stops at the record's size.
    for (size_t i = from; i < to && i < b.size(); ++i) b[i] = uint8_t(s + 13 * i);
}

// The list keeps the order of adding while the record is found by kind and id. Adding the same id
// twice therefore leaves two list entries that share one record, the later one.
void addTo(HandheldStore &s, int list, int kind, uint32_t id, Bytes bytes)
{
    s.lists[list].push_back(id);
    s.records[{kind, id}] = std::move(bytes);
}

// `seconds` of a Cs-137 source over the room's background, the line at channel
// `at`, counts clamped to 16 bits.
std::vector<uint16_t> measured(int channels, double at, double seconds, double rate, double resolution, uint32_t seed)
{
    orvsim::Detector d = cesiumSource(rate);
    d.resolution = resolution;
    EnergyScale scale;
    // One linear term puts 661.7 keV on channel `at`: 220.6 gives about 3.0 keV a channel, 323.1
    // gives 2.048. `at` must not be zero.
    scale.a1 = 661.7 / at;
    std::vector<uint16_t> out;
    for (uint32_t c : detectorSpectrum(d, scale, channels, seconds, seed))
        out.push_back(uint16_t(std::min<uint32_t>(c, 0xffff)));
    return out;
}

} // namespace

// Writes a head of 40 bytes, 1024 counts of 16 bits (40 + 2048 = 2088) and a seeded tail up to
// 3792. Channels without a given count get a marker that repeats every 256 channels, so channel
// 300 reads 0xEE2C. A short spectrum thus shows up as large false counts instead of passing for
// zeros.
Bytes detectorBlock(const Detector &d, uint8_t s)
{
    Bytes b(kBlockSize, 0);
    seed(b, 0, 4, s);
    seed(b, 16, 32, s);
    seed(b, 2088, kBlockSize, s);
    putValue<float>(b, 4, d.fwhm);
    putValue<uint32_t>(b, 8, d.clock);
    putValue<uint32_t>(b, 12, d.live);
    putValue<float>(b, 32, d.doseRate);
    putValue<int32_t>(b, 36, d.unit);
    for (size_t i = 0; i < 1024; ++i)
        putValue<uint16_t>(b, 40 + 2 * i, i < d.counts.size() ? d.counts[i] : uint16_t(0xEE00 + (i & 0xFF)));
    return b;
}

// The five blocks start at 156 and end at 156 + 5 * 3792 = 19116, so the position fields at 19120
// depend on kBlockSize. If a field moves, the seeded ranges must move with it, or a byte is left
// zero or seeded twice.
Bytes surveyRecord(const Survey &r)
{
    Bytes b(kSurveySize, 0);
    seed(b, 0, 4, 0x21);
    seed(b, 16, 24, 0x21);
    seed(b, 28, 156, 0x21);
    seed(b, 19116, 19120, 0x21);
    seed(b, 19136, kSurveySize, 0x21);
    putValue<uint32_t>(b, 4, r.flags);
    putValue<int64_t>(b, 8, r.time);
    putValue<float>(b, 24, r.beta);
    // Each block has its own seed, 0x30 to 0x34, so the unread bytes also tell which detector's
    // block a page has strayed into.
    for (size_t k = 0; k < 5; ++k) putBytes(b, 156 + kBlockSize * k, detectorBlock(r.detectors[k], uint8_t(0x30 + k)));
    putValue<uint32_t>(b, 19120, r.satellites);
    putValue<float>(b, 19124, r.latitude);
    putValue<float>(b, 19128, r.longitude);
    putValue<float>(b, 19132, r.altitude);
    return b;
}

// The text field runs from 28 to the record's end, 28 + 256 = 284. The eight-byte time starts at
// offset 4, so it is not aligned to its own size.
Bytes logRecord(const Line &l)
{
    Bytes b(kLogSize, 0);
    seed(b, 0, 4, 0x51);
    seed(b, 12, 28, 0x51);
    putValue<int64_t>(b, 4, l.time);
    putText(b, 28, 256, l.text);
    return b;
}

// Two spectra follow a 92-byte head: 1500 counts end at 92 + 3000 = 3092 and 375 more at 3092 +
// 750 = 3842, which leaves two seeded bytes. Missing channels are marked in the same way as in
// detectorBlock.
Bytes stabRecord(const Stab &r)
{
    Bytes b(kStabSize, 0);
    seed(b, 0, 4, 0x63);
    seed(b, 16, 20, 0x63);
    seed(b, 52, 56, 0x63);
    seed(b, 68, 92, 0x63);
    seed(b, 3842, kStabSize, 0x63);
    putValue<int64_t>(b, 4, r.time);
    putValue<uint32_t>(b, 12, r.detector);
    putValue<int32_t>(b, 20, r.result);
    putValue<int32_t>(b, 24, r.pattern);
    putValue<float>(b, 28, r.selected);
    putValue<float>(b, 32, r.found);
    putValue<uint32_t>(b, 36, r.hvOld);
    putValue<uint32_t>(b, 40, r.hvNew);
    putValue<float>(b, 44, r.gainOld);
    putValue<float>(b, 48, r.gainNew);
    putValue<float>(b, 56, r.fwhm);
    putValue<uint32_t>(b, 60, r.clock);
    putValue<uint32_t>(b, 64, r.live);
    for (size_t i = 0; i < 1500; ++i)
        putValue<uint16_t>(b, 92 + 2 * i, i < r.linear.size() ? r.linear[i] : uint16_t(0xEE00 + (i & 0xFF)));
    for (size_t i = 0; i < 375; ++i)
        putValue<uint16_t>(b, 3092 + 2 * i, i < r.compressed.size() ? r.compressed[i] : uint16_t(0xEE00 + (i & 0xFF)));
    return b;
}

// Places the blocks back to back at multiples of 3792, without a header of their own. Seeds 0x70
// to 0x74 keep their unread bytes apart from those of a survey record.
Bytes spectraEvent(const std::array<Detector, 5> &detectors)
{
    Bytes b;
    for (size_t k = 0; k < 5; ++k) putBytes(b, kBlockSize * k, detectorBlock(detectors[k], uint8_t(0x70 + k)));
    return b;
}

// Every detector has its line on the same channel; the spectra differ in source rate (40 to 200),
// resolution (6.8 to 9.2) and random seed. A step below 1 counts as 1, so the live time is never
// zero.
std::array<Detector, 5> liveDetectors(int step)
{
    std::array<Detector, 5> d;
    const int n = std::max(step, 1);
    for (int k = 0; k < 5; ++k) {
        // Times are in milliseconds, with 98 % of the clock live: step 3 gives 3000 and 2940. The
        // counts below are drawn for the same 0.98 * n seconds, so rates computed from `live`
        // agree with the spectrum.
        d[size_t(k)].clock = uint32_t(1000 * n);
        d[size_t(k)].live = uint32_t(980 * n);
        // Five crystals of their own sizes and resolutions, Cs-137 at channel 220.6.
        d[size_t(k)].counts = measured(1024, 220.6, 0.98 * n, 40.0 * (k + 1), 6.8 + 0.6 * k, uint32_t(7 * n + k));
    }
    return d;
}

// Text beyond 224 bytes is cut, and a shorter one is followed by zeros. A text that fills the
// record has no terminator.
Bytes versions(const std::string &text)
{
    Bytes b(kVersionsSize, 0);
    std::memcpy(b.data(), text.data(), std::min(b.size(), text.size()));
    return b;
}

Bytes memoryUsage(const std::array<uint32_t, 13> &words)
{
    Bytes b(kMemorySize, 0);
    for (size_t i = 0; i < words.size(); ++i) putValue<uint32_t>(b, 4 * i, words[i]);
    return b;
}

// The whole record is seeded first and the fields are written over it, so the order matters. The
// fields end at byte 104, and the rest keeps the pattern. Coefficients lie grouped by letter, five
// detectors each, so k[1] is at 12 and a[1] at 32.
Bytes params(const Params &p, uint8_t s)
{
    Bytes b(kParamsSize, 0);
    seed(b, 0, kParamsSize, s);
    putValue<int32_t>(b, 0, p.recording);
    putValue<int32_t>(b, 4, p.doseUnits);
    for (size_t n = 0; n < 5; ++n) {
        putValue<float>(b, 8 + 4 * n, p.k[n]);
        putValue<float>(b, 28 + 4 * n, p.a[n]);
        putValue<float>(b, 48 + 4 * n, p.b[n]);
        putValue<float>(b, 68 + 4 * n, p.c[n]);
    }
    putValue<uint32_t>(b, 88, p.maxCps);
    putValue<int32_t>(b, 92, p.gpsSync);
    putValue<uint32_t>(b, 96, p.timezone);
    putValue<uint32_t>(b, 100, p.identTime);
    return b;
}

void setupStore(HandheldStore &s)
{
    s.list_kinds[1] = {2};
    s.list_kinds[2] = {4};
    s.list_kinds[3] = {3};
}

void addSurvey(HandheldStore &s, uint32_t id, const Survey &r) { addTo(s, 1, 2, id, surveyRecord(r)); }
void addLog(HandheldStore &s, uint32_t id, const Line &l) { addTo(s, 2, 4, id, logRecord(l)); }
void addStab(HandheldStore &s, uint32_t id, const Stab &r) { addTo(s, 3, 3, id, stabRecord(r)); }

void addSamples(HandheldState &h)
{
    setupStore(h.store);
    const int64_t t0 = 1710408413250; // 2024-03-14 09:26:53.250 UTC
    // Four surveys one second apart, with steps 3 to 6, so that later records hold longer spectra.
    for (uint32_t i = 0; i < 4; ++i) {
        Survey s;
        s.flags = i;
        s.time = t0 + 1000 * int64_t(i);
        s.beta = 0.125f * float(i + 1);
        // This replaces the whole array, so the widths, dose rates and units set in the loop below
        // must come after it.
        s.detectors = liveDetectors(int(i) + 3);
        for (size_t k = 0; k < 5; ++k) {
            s.detectors[k].fwhm = 750 + 10 * float(k);
            s.detectors[k].doseRate = 80.0f + 5.0f * float(k) + float(i);
            s.detectors[k].unit = 0;
        }
        s.satellites = 7;
        s.latitude = 49.19506073f + 0.0001f * float(i);
        s.longitude = 16.60683632f;
        s.altitude = 275.3f;
        addSurvey(h.store, 100 + i, s);
    }
    const char *lines[] = {"Device started", "Survey recording on", "Battery low", "Survey recording off"};
    for (uint32_t i = 0; i < 4; ++i) addLog(h.store, 200 + i, {t0 + 60000 * int64_t(i), lines[i]});
    // Three entries an hour apart, one for each of detectors 0 to 2, with results 0, -1 and -2.
    for (uint32_t i = 0; i < 3; ++i) {
        Stab st;
        st.time = t0 + 3600000 * int64_t(i);
        st.detector = i;
        st.result = -int32_t(i);
        // Each detector found Cs-137 and stabilised on it (the third beside a spurious peak).
        st.pattern = i == 2 ? 0x080 : 0x088;
        // Cs-137 at channel 323.1 of 1500 (2.048 keV a channel, as the page shows it).
        st.selected = 323.1f;
        st.found = 322.6f + float(i);
        st.hvOld = 812;
        st.hvNew = 815 + i;
        st.gainOld = 0.9987f;
        st.gainNew = 1.0012f;
        st.fwhm = 735;
        st.clock = 120000;
        st.live = 118000;
        // Cs-137 where the stabilisation found it.
        st.linear = measured(1500, st.found, st.live / 1000.0, 150, 7.1, 3 * i);
        // A quarter of the channels puts the line at a quarter of the position, 322.6 / 4 = 80.65.
        // It is drawn with its own seed, so it is not the linear spectrum summed by fours.
        st.compressed = measured(375, st.found / 4, st.live / 1000.0, 150, 7.1, 3 * i + 1);
        addStab(h.store, 300 + i, st);
    }
    h.records[8221] = versions("VN19BG 1.07");
    h.records[8222] = memoryUsage({4000, 500, 2000, 0, 0, 0, 0, 0, 0, 0, 4, 3, 4});
    // Unlike the two assignments above, this leaves a parameter record that is already stored in
    // place.
    h.records.emplace(8201, params(Params()));
}

void pushSpectra(Simulator &sim, int step) { sim.pushEvent(10005, spectraEvent(liveDetectors(step))); }

namespace {

// orvane-sim: the records are there from the start, and the five spectra grow
// every second.
SampleRecords samples({20}, [](Instrument &in) { addSamples(handheldState(in)); });

// The step is raised before the remainder is taken, so the first tick pushes step 2, the 59th step
// 60 and the 60th falls back to step 1. The counter is static and therefore shared by the
// simulators of one process.
Ticker ticker({20}, 1000, [](Simulator &sim) {
    static int step = 0;
    pushSpectra(sim, ++step % 60 + 1);
});

} // namespace

} // namespace vn19bg
} // namespace orvsim
