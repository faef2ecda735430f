// The VN-16's and VN-17's stored records, byte by byte at the instrument's offsets.
#include "tests/sim/sim_vn16_records.h"

#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_samples.h"

#include <algorithm>
#include <cstring>

namespace orvsim {
namespace vn16 {

namespace {

// Bytes [from, to) of a record that nothing reads.
void seed(Bytes &b, size_t from, size_t to, uint8_t s)
{
    // The value depends on the absolute offset, so with s = 0x31 byte 4 is 0x65 wherever the range
    // begins. A range that runs past the end is clipped.
    for (size_t i = from; i < to && i < b.size(); ++i) b[i] = uint8_t(s + 13 * i);
}

// A record of `size` bytes, its first word the id and all else seeded.
Bytes record(size_t size, uint32_t id, uint8_t s)
{
    Bytes b(size, 0);
    // Seeding comes before any field is written, here and in the callers; done later, it would
    // wipe out the fields.
    seed(b, 4, size, s);
    putValue<uint32_t>(b, 0, id);
    return b;
}

// The id goes to the end of the list, while the bytes are keyed by kind and id. A repeated id
// would thus be listed twice with only the later record behind it.
void addTo(HandheldStore &s, int list, int kind, uint32_t id, Bytes bytes)
{
    s.lists[list].push_back(id);
    s.records[{kind, id}] = std::move(bytes);
}

// Shared by the stored record (res = 8528) and the streamed answer (res = 0). It writes only the
// fields below, so the other bytes of each 37-byte peak and 45-byte nuclide keep what the caller
// put there: pattern in the record, zeros in the answer.
void putIdentifyResults(Bytes &b, size_t res, const Identify &r)
{
    // An explicit count is written unchecked against the vector, so a record can announce more or
    // fewer peaks than it carries.
    putValue<uint32_t>(b, res, uint32_t(r.peakCount >= 0 ? r.peakCount : int64_t(r.peaks.size())));
    putValue<uint32_t>(b, res + 4, uint32_t(r.nuclideCount >= 0 ? r.nuclideCount : int64_t(r.nuclides.size())));
    for (size_t k = 0; k < r.peaks.size() && k < 25; ++k) {
        const size_t at = res + 8 + 37 * k;
        const Peak &p = r.peaks[k];
        putValue<float>(b, at + 0, p.position);
        putValue<float>(b, at + 4, p.amplitude);
        putValue<float>(b, at + 8, p.energy);
        putValue<float>(b, at + 12, p.area);
        putValue<float>(b, at + 16, p.fwhm);
        putValue<float>(b, at + 20, p.fwhmPercent);
        putValue<uint16_t>(b, at + 24, p.left);
        putValue<uint16_t>(b, at + 26, p.right);
    }
    for (size_t k = 0; k < r.nuclides.size() && k < 10; ++k) {
        // The nuclides follow 25 peak slots, 8 + 37 * 25 = 933, however many peaks are filled.
        putValue<int32_t>(b, res + 933 + 45 * k, r.nuclides[k]);
    }
}

// As with the identification, `res` is 88 in the stored record and 0 in the streamed answer. The
// block takes 36 + 32 * 20 = 676 bytes, so in the record it ends at 764, where the first spectrum
// begins.
void putAssayResults(Bytes &b, size_t res, const Assay &a)
{
    putValue<uint16_t>(b, res, uint16_t(a.count >= 0 ? a.count : int64_t(a.components.size())));
    putText(b, res + 2, 34, a.method);
    for (size_t k = 0; k < a.components.size() && k < 20; ++k) {
        const size_t at = res + 36 + 32 * k;
        const Component &c = a.components[k];
        putText(b, at, 8, c.name);
        putText(b, at + 8, 8, c.unit);
        putValue<float>(b, at + 16, c.value);
        putValue<float>(b, at + 20, c.sd);
        putValue<int32_t>(b, at + 24, c.flag);
    }
}

} // namespace

Bytes block(const Block &b, uint8_t s)
{
    Bytes out = hz8::spectrumBlock(b);
    // These three ranges step around the header fields at 0 to 5, 30 to 41 and 106 to 121, the
    // places expandedSpectrum() also fills. They must run after spectrumBlock(), whose output they
    // overwrite.
    seed(out, 6, 30, s);
    seed(out, 42, 106, s);
    seed(out, 122, 124, s);
    // Slots without a count get a huge number that carries its own index. A 256-channel block has
    // 0xEE000100 in slot 256, so a reader that goes on to 1024 channels shows it at once.
    for (size_t i = std::min<size_t>(b.counts.size(), 1024); i < 1024; ++i) putValue<uint32_t>(out, 124 + 4 * i, 0xEE000000u + uint32_t(i));
    return out;
}

// Seconds are stored as five parallel arrays of 60 words, not one after another: second 3 has its
// flags at 88, nai at 328, gm at 568, dose at 808 and doseRate at 1048.
Bytes surveyRecord(uint32_t id, const Survey &s)
{
    Bytes b = record(kSurveySize, id, 0x31);
    putValue<uint32_t>(b, 4, s.time);
    putValue<uint32_t>(b, 8, uint32_t(s.count >= 0 ? s.count : int64_t(s.seconds.size())));
    putValue<int32_t>(b, 12, s.unit);
    for (size_t i = 0; i < 60; ++i) {
        // Slots past the given seconds hold conspicuous values, negative doses among them, so a
        // page that ignores the count displays them.
        const Second v = i < s.seconds.size() ? s.seconds[i] : Second{0xBAD00000u + uint32_t(i), 0xBAD1u, 0xBAD2u, -1.0f, -2.0f};
        putValue<uint32_t>(b, 76 + 4 * i, v.flags);
        putValue<uint32_t>(b, 316 + 4 * i, v.nai);
        putValue<uint32_t>(b, 556 + 4 * i, v.gm);
        putValue<float>(b, 796 + 4 * i, v.dose);
        putValue<float>(b, 1036 + 4 * i, v.doseRate);
    }
    return b;
}

Bytes identifyRecord(uint32_t id, const Identify &r)
{
    Bytes b = record(kIdentifySize, id, 0x42);
    putValue<uint32_t>(b, 4, r.time);
    putValue<uint32_t>(b, 8, r.identifyTime);
    putValue<uint32_t>(b, 12, r.flags);
    putValue<float>(b, 16, r.dose);
    putValue<float>(b, 20, r.doseRate);
    putValue<int32_t>(b, 24, r.unit);
    // The blocks are 4220 bytes each, so 88, 4308 and 8528 follow on from one another, and the
    // 1383 bytes of results end the record at 9911. Each block has its own seed, which tells their
    // filler bytes apart.
    putBytes(b, 88, block(r.s1024, 0x43));
    putBytes(b, 4308, block(r.s256, 0x44));
    putIdentifyResults(b, 8528, r);
    return b;
}

Bytes logRecord(uint32_t id, const Line &l)
{
    Bytes b = record(kLogSize, id, 0x51);
    putValue<uint32_t>(b, 4, l.time);
    putText(b, 28, 256, l.text);
    return b;
}

Bytes calibRecord(uint32_t id, const Line &l)
{
    Bytes b(kCalibSize, 0);
    // Unlike the other records, this one doesn't begin with its id: bytes 0 to 25 are pattern
    // except for the time at 6. The id lives only in the list and in the store's key.
    seed(b, 0, 26, 0x61);
    putValue<uint32_t>(b, 6, l.time);
    putText(b, 26, 256, l.text);
    return b;
}

Bytes assayRecord(uint32_t id, const Assay &a)
{
    Bytes b = record(kAssaySize, id, 0x71);
    putValue<uint32_t>(b, 4, a.time);
    putValue<uint32_t>(b, 8, a.assayTime);
    putValue<uint32_t>(b, 12, a.flags);
    putValue<float>(b, 16, a.dose);
    putValue<float>(b, 20, a.doseRate);
    putValue<int32_t>(b, 24, a.unit);
    putAssayResults(b, 88, a);
    putBytes(b, 764, block(a.s1024, 0x72));
    putBytes(b, 4984, block(a.s256, 0x73));
    return b;
}

Bytes stabRecord(uint32_t id, const Stab &s)
{
    Bytes b = record(kStabSize, id, 0x81);
    putValue<uint32_t>(b, 4, s.time);
    putValue<int32_t>(b, 8, s.result);
    putValue<uint32_t>(b, 12, s.pattern);
    putValue<float>(b, 16, s.selected);
    putValue<float>(b, 20, s.found);
    putValue<uint32_t>(b, 24, s.hvOld);
    putValue<uint32_t>(b, 28, s.hvNew);
    putValue<float>(b, 32, s.gainOld);
    putValue<float>(b, 36, s.gainNew);
    putBytes(b, 40, block(s.linear, 0x82));
    putBytes(b, 4260, block(s.compressed, 0x83));
    return b;
}

Bytes expandedSpectrum(const Expanded &e)
{
    Bytes b(kExpandedSize, 0);
    // Covers the whole header after the first six bytes, so the coefficients and the two times
    // have to be written afterwards.
    seed(b, 6, 124, 0x91);
    putValue<uint32_t>(b, 0, e.channels);
    putValue<uint16_t>(b, 4, e.fwhm);
    for (int i = 0; i < 3; ++i) putValue<float>(b, 30 + 4 * size_t(i), e.a[i]);
    putValue<uint64_t>(b, 106, e.clockTime);
    putValue<uint64_t>(b, 114, e.liveTime);
    for (size_t i = 0; i < 1500; ++i) putValue<uint32_t>(b, 124 + 4 * i, i < e.counts.size() ? e.counts[i] : 0xEF000000u + uint32_t(i));
    return b;
}

Bytes oneSecondRecord(uint32_t id, const OneSecond &r)
{
    Bytes b = record(kOneSecondSize, id, 0xA1);
    putValue<uint32_t>(b, 4, r.time);
    putValue<uint32_t>(b, 8, r.rtc);
    putValue<uint32_t>(b, 16, r.satellites);
    putValue<float>(b, 20, r.latitude);
    putValue<float>(b, 24, r.longitude);
    putValue<float>(b, 28, r.altitude);
    putBytes(b, 44, block(r.linear, 0xA2));
    putBytes(b, 4264, block(r.s256, 0xA3));
    // Missing high channels are written as 0, not as a marker value, so a short vector reads as
    // empty channels. The 476 slots fill the record exactly: 8484 + 4 * 476 = 10388.
    for (size_t i = 0; i < 476; ++i) putValue<uint32_t>(b, 8484 + 4 * i, i < r.high.size() ? r.high[i] : 0);
    return b;
}

Bytes energyRecord(uint32_t id, const Energy &e)
{
    Bytes b = record(kEnergySize, id, 0xB1);
    putValue<uint32_t>(b, 4, e.time);
    putValue<uint32_t>(b, 8, e.rtc);
    putValue<uint32_t>(b, 12, uint32_t(e.count >= 0 ? e.count : int64_t(e.entries.size())));
    putValue<uint32_t>(b, 20, e.satellites);
    putValue<float>(b, 24, e.latitude);
    putValue<float>(b, 28, e.longitude);
    putValue<float>(b, 32, e.altitude);
    for (size_t k = 0; k < e.entries.size() && k < 4096; ++k) {
        const size_t at = 48 + 12 * k;
        putValue<int32_t>(b, at, e.entries[k].first);
        putValue<float>(b, at + 4, e.entries[k].second);
        // Only one byte of the entry's last word is set; the three after it stay seeded, so
        // reading the field as 32 bits gives a wrong number.
        b[at + 8] = e.entries[k].third;
    }
    return b;
}

Bytes params(uint32_t store1s)
{
    Bytes b(kParamsSize, 0);
    seed(b, 0, kParamsSize, 0xC1);
    putValue<uint32_t>(b, 24, store1s);
    return b;
}

void setupStore(HandheldStore &s)
{
    // The pairs must agree with the list and kind numbers that the add functions below pass to
    // addTo(). Lists and records already in the store are left alone.
    s.list_kinds = {{1, {3}}, {2, {2}}, {3, {5}}, {6, {9}}, {7, {10}}, {8, {11}}, {14, {19}}, {15, {20}}};
    for (int list : {2, 8, 14})
        s.index_events[list] = {{10012, hz8::progressEvent(1, 0, 0)},
                                {10012, hz8::progressEvent(1, 50, 0)},
                                {10012, hz8::progressEvent(1, 100, 0)}};
}

void addSurvey(HandheldStore &s, uint32_t id, const Survey &r) { addTo(s, 1, 3, id, surveyRecord(id, r)); }
void addIdentify(HandheldStore &s, uint32_t id, const Identify &r) { addTo(s, 2, 2, id, identifyRecord(id, r)); }
void addLog(HandheldStore &s, uint32_t id, const Line &l) { addTo(s, 3, 5, id, logRecord(id, l)); }
void addCalib(HandheldStore &s, uint32_t id, const Line &l) { addTo(s, 7, 10, id, calibRecord(id, l)); }
void addAssay(HandheldStore &s, uint32_t id, const Assay &r) { addTo(s, 8, 11, id, assayRecord(id, r)); }

// Takes the whole state, not just the store, because the expanded spectrum is kept outside the
// stored record, in h.indexed under 8530 and the same id.
void addStab(HandheldState &h, uint32_t id, const Stab &r, const Expanded *expanded)
{
    addTo(h.store, 6, 9, id, stabRecord(id, r));
    if (expanded) h.indexed[{8530, id}] = expandedSpectrum(*expanded);
}

void addOneSecond(HandheldStore &s, uint32_t id, const OneSecond &r) { addTo(s, 14, 19, id, oneSecondRecord(id, r)); }
void addEnergy(HandheldStore &s, uint32_t id, const Energy &e) { addTo(s, 15, 20, id, energyRecord(id, e)); }

// Fills three records per common log, then five seconds of the lists 14 and 15 for a VN-17. Values
// that describe the same measurement are kept consistent, so a page's numbers can be checked
// against its spectrum.
void addSamples(HandheldState &h, bool vn17)
{
    HandheldStore &s = h.store;
    setupStore(s);
    const uint32_t t0 = 1710408413;  // 03/14/2024 09:26:53 UTC
    using hz8::measuredBlock;
    for (uint32_t k = 0; k < 3; ++k) {
        Survey sv;
        sv.time = t0 + 600 * k;
        for (int i = 0; i < 20; ++i)
            sv.seconds.push_back({uint32_t(i % 3), uint32_t(120 + 7 * i + 5 * k), uint32_t(2 + i % 4), 0.5f + 0.1f * i,
                                  95.0f + 3.0f * float(i)});
        addSurvey(s, 10 + k, sv);

        Identify id;
        id.time = t0 + 60 * k;
        id.identifyTime = 30;
        id.flags = k;
        id.dose = 12.5f;
        id.doseRate = 140.0f + 10 * k;
        // At about 3 keV a channel, position 220.4 lies near 661.7 keV, and a width of 16.3
        // channels is about 49 keV, the 7.4 percent given.
        id.peaks = {{220.4f, 880.0f, 661.7f, 15230.0f, 16.3f, 7.4f, 200, 240}};
        // Caesium's atomic number 55 sits in the low byte and the mass number 137 in the next;
        // with bit 17 set the code is 0x28937.
        id.nuclides = {55 | (137 << 8) | (1 << 17)};
        const std::vector<DetectorLine> cs = {{661.7, 15230}};
        id.s1024 = measuredBlock(1024, id.identifyTime, cs, id.time);
        id.s256 = measuredBlock(256, id.identifyTime, cs, id.time + 1);
        addIdentify(s, 20 + k, id);

        Assay a;
        a.time = t0 + 120 * k;
        a.assayTime = 300;
        a.method = "Soil";
        a.components = {{"K", "%", 1.5f, 0.25f, 0}, {"U", "ppm", 2.1f, 0.0f, 1}, {"Th", "ppm", 8.4f, 0.9f, 0}};
        // Uses the same 1.5, 2.1 and 8.4 as the components above, so that spectrum and results
        // tell the same story.
        const std::vector<DetectorLine> soil = soilPeaks(1.5, 2.1, 8.4, a.assayTime);
        a.s1024 = measuredBlock(1024, a.assayTime, soil, a.time);
        a.s256 = measuredBlock(256, a.assayTime, soil, a.time + 1);
        addAssay(s, 30 + k, a);

        // Cs-137 stabilised at channel 220.6 of the linear spectrum (3 keV a channel, as
        // the page shows it); the second run had its source away, found no peak in the
        // room's background and changed nothing.
        Stab st;
        const bool noPeaks = k == 1;
        st.time = t0 + 3600 * k;
        st.result = noPeaks ? -4 : 0;
        st.pattern = noPeaks ? 0 : 0x88; // found CS, stab CS
        st.selected = 220.6f;
        st.found = noPeaks ? 0.0f : 220.1f;
        // The runs form a chain, each starting from the values the one before left: high voltage
        // 812 to 815, then 815 unchanged, then 815 to 814, with the gain moving alongside.
        st.hvOld = k == 0 ? 812 : 815;
        st.hvNew = k == 2 ? 814 : 815;
        st.gainOld = k == 0 ? 0.9987f : 1.0012f;
        st.gainNew = k == 2 ? 1.0004f : 1.0012f;
        const std::vector<DetectorLine> stabCs =
            noPeaks ? std::vector<DetectorLine>() : std::vector<DetectorLine>{{661.7, 40000}};
        const double linearKeV = 3.0;
        st.linear = measuredBlock(1024, 120, stabCs, st.time, linearKeV);
        // A quarter of the channels at four times the width keeps the span: 256 * 12 = 1024 * 3 =
        // 3072 keV.
        st.compressed = measuredBlock(256, 120, stabCs, st.time + 1, 4 * linearKeV);
        Expanded e;
        e.fwhm = 760;
        // The 1500 channels cover the same 3072 keV, so each is 3 * 1024 / 1500 = 2.048 keV wide
        // and the 661.7 keV line falls near channel 323.
        e.a[1] = float(linearKeV * 1024 / 1500);
        e.liveTime = st.linear.liveTime;
        e.clockTime = st.linear.clockTime;
        for (int32_t c : measuredBlock(1500, 120, stabCs, st.time + 2, e.a[1]).counts) e.counts.push_back(uint32_t(c));
        addStab(h, 40 + k, st, &e);

        addLog(s, 50 + k, {t0 + 5 * k, k == 0 ? "Device started" : "Stabilization done; HV 815"});
        addCalib(s, 60 + k, {t0 + 7 * k, "Energy calibration: Cs-137 at 661.7 keV"});
    }
    // For a VN-16 the lists 14 and 15 stay without records, although setupStore() has mapped them.
    if (!vn17) return;
    for (uint32_t k = 0; k < 5; ++k) {
        OneSecond o;
        o.time = t0 + k;
        o.rtc = t0 + k + 1;
        // The third second reports no satellites but keeps its coordinates, a case in which the
        // position alone doesn't tell whether there was a fix.
        o.satellites = k == 2 ? 0 : 7;
        o.latitude = 49.19506073f;
        o.longitude = 16.60683632f;
        o.altitude = 275.3f;
        // One second of a Cs-137 source: 1500 channels at 3 keV (as the exports state), the
        // first 1024 of them in the linear block, the rest behind it; 256 channels at 12 keV.
        const std::vector<uint32_t> whole = detectorSpectrum(cesiumSource(400), EnergyScale(), 1500, 1.0, o.time);
        o.linear.channels = 1024;
        o.linear.a[1] = 3.0f;
        o.linear.liveTime = 1000000;
        o.linear.clockTime = 1000000;
        o.linear.counts.assign(whole.begin(), whole.begin() + 1024);
        // The 476 channels left over are exactly what the record holds behind its two blocks.
        o.high.assign(whole.begin() + 1024, whole.end());
        // Called without lines for the block's other fields; its counts are replaced on the next
        // line by the caesium source at 12 keV a channel.
        o.s256 = measuredBlock(256, 1.0, {}, o.time + 1);
        o.s256.counts = detectorSpectrum32(cesiumSource(400), EnergyScale{0, 12, 0}, 256, 1.0, o.time + 1);
        addOneSecond(s, 70 + k, o);
        Energy en;
        en.time = o.time;
        en.rtc = o.rtc;
        en.satellites = o.satellites;
        en.latitude = o.latitude;
        en.longitude = o.longitude;
        en.altitude = o.altitude;
        en.entries = {{123, 661.657f, 0}, {-4, 32.5f, 2}};
        // Ids 70 to 74 are used for the one-second records too. They don't collide, because the
        // kinds differ (19 and 20).
        addEnergy(s, 70 + k, en);
    }
}

namespace {
SampleRecords vn16Samples({15}, [](Instrument &in) { addSamples(handheldState(in), false); });
SampleRecords vn17Samples({21}, [](Instrument &in) { addSamples(handheldState(in), true); });
} // namespace

// ---- What the tab reads live --------------------------------------------------------------

Bytes tabParams(const TabParams &t)
{
    Bytes b = params(t.store1s);
    b[12] = t.detector;
    // Changes bit 0 only and leaves the seven seeded bits: the byte is 0x6A without identification
    // and 0x6B with it, so a test of the whole byte against 0 or 1 fails.
    b[13] = uint8_t((b[13] & ~1u) | (t.identification ? 1u : 0u));
    putValue<float>(b, 162, t.hv);
    putValue<float>(b, 166, t.gain);
    putValue<float>(b, 170, t.fwhm);
    putValue<int32_t>(b, 486, t.method);
    return b;
}

Bytes status(const Status &s)
{
    Bytes b(kStatusSize, 0);
    seed(b, 0, kStatusSize, 0xD1);
    putValue<uint32_t>(b, 12, s.battery);
    putValue<uint32_t>(b, 16, s.charging);
    putValue<uint32_t>(b, 20, s.dcPlugged);
    putValue<uint32_t>(b, 24, s.gps);
    putValue<float>(b, 28, s.hv);
    putValue<float>(b, 32, s.gain);
    putValue<uint32_t>(b, 36, s.energyLogging);
    // Here too just bit 0 carries meaning: the byte is 0x41 when stabilised and 0x40 when not,
    // nonzero both ways.
    b[48] = uint8_t((b[48] & ~1u) | (s.stabilised ? 1u : 0u));
    putValue<uint32_t>(b, 102, s.bgStab);
    putValue<uint32_t>(b, 158, s.gpsValid);
    putValue<uint32_t>(b, 162, s.gpsTime);
    return b;
}

Bytes versions(const std::string &text)
{
    Bytes b(kVersionsSize, 0);
    putText(b, 0, kVersionsSize, text);
    return b;
}

// All the room values come first and all the stored counts after them, so kind 3 has its pair at
// 12 and 68. Kinds beyond the vector stay 0, and pairs past the fourteenth are dropped.
Bytes memoryUsage(const std::vector<std::pair<uint32_t, uint32_t>> &roomAndStored)
{
    Bytes b(kMemorySize, 0);
    for (size_t k = 0; k < roomAndStored.size() && k < 14; ++k) {
        putValue<uint32_t>(b, 4 * k, roomAndStored[k].first);
        putValue<uint32_t>(b, 56 + 4 * k, roomAndStored[k].second);
    }
    return b;
}

Bytes totalEvent(int32_t first, int32_t second)
{
    Bytes b(kTotalSize, 0);
    seed(b, 0, kTotalSize, 0xE1);
    // The two values start at offsets 2 and 6, off the 4-byte boundaries, with pattern on both
    // sides, so a reader that is two bytes out gets filler.
    putValue<int32_t>(b, 2, first);
    putValue<int32_t>(b, 6, second);
    return b;
}

Bytes identifyResults(const Identify &r)
{
    // Starts from zeros, so unused slots are 0 here, whereas identifyRecord() leaves pattern in
    // them.
    Bytes b(kIdentifyResultsSize, 0);
    putIdentifyResults(b, 0, r);
    for (size_t k = 0; k < r.peaks.size() && k < 25; ++k) {
        // Added only in this answer; in the stored record the same bytes stay seeded. For the
        // second peak they are at 8 + 37 + 28 = 73 and at 77.
        putValue<float>(b, 8 + 37 * k + 28, r.peaks[k].bgA0);
        putValue<float>(b, 8 + 37 * k + 32, r.peaks[k].bgA1);
    }
    // An activity needs a nuclide at the same index. Surplus activities are dropped, and a nuclide
    // without one keeps 0.
    for (size_t k = 0; k < r.nuclides.size() && k < 10 && k < r.activities.size(); ++k)
        putValue<float>(b, 933 + 45 * k + 12, r.activities[k]);
    return b;
}

Bytes assayResults(const Assay &a)
{
    Bytes b(kAssayResultsSize, 0);
    putAssayResults(b, 0, a);
    return b;
}

} // namespace vn16
} // namespace orvsim
