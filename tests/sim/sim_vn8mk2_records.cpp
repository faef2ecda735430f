// The VN-8 Mk2's stored records, byte by byte at the instrument's offsets.
#include "tests/sim/sim_vn8mk2_records.h"

#include "tests/sim/sim_notes.h"
#include "tests/sim/sim_p12_records.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_vn8mk2.h"

#include <cmath>
#include <cstring>

namespace orvsim {
namespace vn8mk2 {

namespace {

// Copies the whole block, so the caller must leave room for it; the identification and assay
// layouts step 4220 bytes from one block to the next.
void putBlock(Bytes &b, size_t at, const SpectrumBlock &s)
{
    const Bytes block = hz8::spectrumBlock(s);
    std::memcpy(b.data() + at, block.data(), block.size());
}

// A results block takes 688 bytes: a 48-byte head and 20 slots of 32. A negative count stores the
// real number of components; another value is stored as given, so a test can make the count
// disagree with the slots. Components past the twentieth are not written, though a derived count
// still includes them.
void putResults(Bytes &b, size_t at, const std::string &method, const std::vector<Component> &components, int count)
{
    put16(b, at, uint16_t(count >= 0 ? count : int(components.size())));
    putText(b, at + 2, 46, method);
    for (size_t k = 0; k < components.size() && k < 20; ++k) {
        const size_t c = at + 48 + 32 * k;
        putText(b, c, 8, components[k].name);
        putText(b, c + 8, 8, components[k].unit);
        putf(b, c + 16, components[k].value);
        putf(b, c + 20, components[k].sd);
        put32(b, c + 24, uint32_t(components[k].flag));
    }
}

// The head's fix: the quality word, satellites and the position in double precision.
void putFix(Bytes &b, size_t at, const Position &p)
{
    // Fills 32 bytes; the layouts reserve 60 for a fix (168 to 228 in identifications and assays),
    // and the rest stays zero.
    put32(b, at, uint32_t(p.status));
    put32(b, at + 4, uint32_t(p.satellites));
    putd(b, at + 8, p.latitude);
    putd(b, at + 16, p.longitude);
    putd(b, at + 24, p.altitude);
}

// The head shared by identifications and assays, bytes 4 to 31. Surveys and alarms order their
// first words differently and write their own.
void putDoses(Bytes &b, uint32_t time, uint32_t measureTime, uint32_t noteId, uint32_t flags, float dose,
              float doseRate, int32_t unit)
{
    put32(b, 4, time);
    put32(b, 8, measureTime);
    put32(b, 12, noteId);
    put32(b, 16, flags);
    putf(b, 20, dose);
    putf(b, 24, doseRate);
    put32(b, 28, uint32_t(unit));
}

} // namespace

// Everything but the model and the feature byte is zero. Byte 19 lies inside the option word at
// 18, so vn8Params, which starts from this record, replaces it when it writes the options.
Bytes params(uint8_t features, uint32_t model)
{
    Bytes b(kParamsSize, 0);
    put32(b, 14, model);
    b[19] = features;
    return b;
}

Bytes identifyRecord(const Identify &r)
{
    Bytes b(kIdentifySize, 0);
    putDoses(b, r.time, r.identifyTime, r.noteId, r.flags, r.dose, r.doseRate, r.unit);
    put32(b, 32, r.geiger);
    put32(b, 36, r.neutrons);
    putFix(b, 168, r.position);
    putBlock(b, 228, r.s1024);
    putBlock(b, 4448, r.s256);
    putBlock(b, 8668, r.background);
    // Both counts follow the rule of putResults: negative means the real size, anything else goes
    // in unchanged, even when it exceeds the 25 peak or 10 nuclide slots.
    put32(b, 12888, uint32_t(r.peakCount >= 0 ? r.peakCount : int64_t(r.peaks.size())));
    put32(b, 12892, uint32_t(r.nuclideCount >= 0 ? r.nuclideCount : int64_t(r.nuclides.size())));
    for (size_t k = 0; k < r.peaks.size() && k < 25; ++k) {
        // Peak slots are 37 bytes, so 25 of them end at 12896 + 925 = 13821, exactly where the
        // nuclide table starts; a 26th would run into it.
        const size_t at = 12896 + 37 * k;
        putf(b, at, r.peaks[k].channel);
        putf(b, at + 8, r.peaks[k].energy);
        putf(b, at + 12, r.peaks[k].area);
        putf(b, at + 20, r.peaks[k].fwhm);
    }
    for (size_t k = 0; k < r.nuclides.size() && k < 10; ++k) {
        const size_t at = 13821 + 53 * k;
        put32(b, at, r.nuclides[k].code);
        putf(b, at + 20, r.nuclides[k].confidence);
    }
    return b;
}

Bytes assayRecord(const Assay &a)
{
    Bytes b(kAssaySize, 0);
    putDoses(b, a.time, a.assayTime, a.noteId, a.flags, a.dose, a.doseRate, a.unit);
    putFix(b, 168, a.position);
    // The results block ends at 228 + 688 = 916, the start of the first spectrum.
    putResults(b, 228, a.method, a.components, a.componentCount);
    putBlock(b, 916, a.s1024);
    putBlock(b, 5136, a.s256);
    return b;
}

Bytes surveyRecord(const Survey &s)
{
    Bytes b(kSurveySize, 0);
    put32(b, 0, s.number);
    put32(b, 4, s.time);
    put32(b, 8, uint32_t(s.pointCount >= 0 ? s.pointCount : int64_t(s.points.size())));
    put32(b, 12, uint32_t(s.unit));
    // Points are stored by column, not as one structure per point: seven arrays of 60 four-byte
    // values, 240 bytes apart, then the fixes at 60 bytes each. Point 10 has its note at 116, its
    // dose at 1316 and its fix at 2356.
    for (size_t p = 0; p < s.points.size() && p < 60; ++p) {
        const SurveyPoint &q = s.points[p];
        put32(b, 76 + 4 * p, q.noteId);
        put32(b, 316 + 4 * p, q.flags);
        put32(b, 556 + 4 * p, q.nai);
        put32(b, 796 + 4 * p, q.gm);
        put32(b, 1036 + 4 * p, q.neutron);
        putf(b, 1276 + 4 * p, q.dose);
        putf(b, 1516 + 4 * p, q.doseRate);
        putFix(b, 1756 + 60 * p, q.position);
    }
    return b;
}

Bytes onflyRecord(const std::vector<OnflyEntry> &entries)
{
    Bytes b(kOnflySize, 0);
    // Rows are placed by index with the same limit of 60 as the survey's points; rows without an
    // entry stay zero.
    for (size_t r = 0; r < entries.size() && r < 60; ++r)
        putResults(b, 688 * r, entries[r].method, entries[r].components, entries[r].componentCount);
    return b;
}

// Unlike the other builders it takes the id, because the record repeats it at byte 4.
Bytes alarmRecord(uint32_t id, const Alarm &a)
{
    Bytes b(kAlarmSize, 0);
    put32(b, 4, id);
    put32(b, 8, a.time);
    put32(b, 12, a.flags);
    // The derived history length comes from the gamma series alone, so the other series should
    // have the same length.
    put32(b, 16, uint32_t(a.history >= 0 ? a.history : int64_t(a.gamma.size())));
    put32(b, 20, a.noteId);
    // The fields sit where putFix would place them from byte 88, but the status is not written and
    // bytes 88 to 91 stay zero.
    put32(b, 92, uint32_t(a.position.satellites));
    putd(b, 96, a.position.latitude);
    putd(b, 104, a.position.longitude);
    putd(b, 112, a.position.altitude);
    // Five arrays of 240 values, 960 bytes apart. Each series is tested against its own length, so
    // a shorter one leaves zeros at its end.
    for (size_t k = 0; k < 240; ++k) {
        if (k < a.gamma.size()) put32(b, 1108 + 4 * k, a.gamma[k]);
        if (k < a.gm.size()) put32(b, 2068 + 4 * k, a.gm[k]);
        if (k < a.neutron.size()) put32(b, 3028 + 4 * k, a.neutron[k]);
        if (k < a.dose.size()) putf(b, 3988 + 4 * k, a.dose[k]);
        if (k < a.doseRate.size()) putf(b, 4948 + 4 * k, a.doseRate[k]);
    }
    putBlock(b, 20308, a.spectrum);
    return b;
}

// Ties list numbers to the record kinds filed under them. The kinds must match the keys used by
// the add functions below: a survey in list 1 owns kind 3 and its on-the-fly results, kind 19.
void setupStore(HandheldState &h)
{
    HandheldStore &s = h.store;
    s.list_kinds[1] = {3, 19};
    s.list_kinds[2] = {2};
    s.list_kinds[3] = {5};
    s.list_kinds[4] = {4};
    s.list_kinds[6] = {9};
    s.list_kinds[7] = {10};
    s.list_kinds[8] = {11};
    for (int list : {2, 8}) {
        auto &events = s.index_events[list];
        // Clearing first keeps a second call from doubling the three progress events (0, 50 and
        // 100).
        events.clear();
        for (uint32_t p : {0u, 50u, 100u}) events.push_back({10012, hz8::progressEvent(1, p, 0)});
    }
}

// An id has to be in both the list and the record map. Use a fresh id per list: a repeated one
// would be listed twice while its record is replaced.
void addIdentify(HandheldStore &s, uint32_t id, const Identify &r)
{
    s.lists[2].push_back(id);
    s.records[{2, id}] = identifyRecord(r);
}

void addAssay(HandheldStore &s, uint32_t id, const Assay &a)
{
    s.lists[8].push_back(id);
    s.records[{11, id}] = assayRecord(a);
}

// With withOnfly set, a null onfly still files a kind 19 record, filled with zeros; with it clear,
// no such record exists. The id is the filing key and is independent of survey.number.
void addSurvey(HandheldStore &s, uint32_t id, const Survey &survey, const std::vector<OnflyEntry> *onfly,
               bool withOnfly)
{
    s.lists[1].push_back(id);
    s.records[{3, id}] = surveyRecord(survey);
    if (withOnfly) s.records[{19, id}] = vn8mk2::onflyRecord(onfly ? *onfly : std::vector<OnflyEntry>());
}

void addAlarm(HandheldStore &s, uint32_t id, const Alarm &a)
{
    s.lists[4].push_back(id);
    s.records[{4, id}] = alarmRecord(id, a);
}

void addSamples(HandheldState &h)
{
    using hz8::measuredBlock;
    HandheldStore &s = h.store;
    setupStore(h);
    Vn8Setup live;
    live.options |= kVn8Neutrons;
    h.records[8201] = vn8Params(live);
    const uint32_t t0 = 1552550709; // 2019-03-14 08:05:09 UTC
    // The atomic number is in the low byte and the mass number starts at bit 8: Cs-137 is 55 +
    // 35072 + 131072 = 166199, the last term being bit 17.
    const uint32_t kCs137 = 55 | (137 << 8) | (1 << 17), kAm241 = 95 | (241 << 8) | (1 << 17);
    // Voice notes of half a second and of a second, when sox and oggenc are there.
    const Bytes shortNote = oggNote(0.5, 440), longNote = oggNote(1.0, 660);
    // Both notes or neither: if one comes back empty, the note ids below stay 0 and no record
    // refers to a note that was not added.
    const bool notes = !shortNote.empty() && !longNote.empty();
    if (notes) {
        hz8::addNote(s, 501, shortNote);
        hz8::addNote(s, 502, longNote);
    }

    for (uint32_t i = 0; i < 3; ++i) {
        Identify r;
        r.time = t0 + i * 3600;
        r.identifyTime = 60;
        r.noteId = notes && i == 1 ? 501 : 0;
        r.dose = 12.5f + float(i);
        r.doseRate = 140.0f + 10.0f * float(i);
        r.geiger = 310 + i;
        r.neutrons = i;
        r.position = {0, 8, 48.5 + i * 0.01, 16.37, 182.0};
        r.peaks = {{220.4f, 661.7f, 15230.0f, 7.4f}, {19.6f, 59.5f, 2210.0f, 15.1f}};
        r.nuclides = {{kCs137, 0.97f}, {kAm241, 0.61f}};
        // The spectra are drawn from the peak table just filled, so the peaks must be set first
        // for the two to agree.
        r.s1024 = measuredBlock(1024, r.identifyTime, hz8::peakLines(r.peaks), r.time);
        r.s256 = measuredBlock(256, r.identifyTime, hz8::peakLines(r.peaks), r.time + 1);
        // The room's background with the K-40 of its walls.
        r.background = measuredBlock(1024, 600, {{1460.8, 1800}}, r.time + 2);
        addIdentify(s, 10 + i, r);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        Assay a;
        a.time = t0 + 7200 + i * 600;
        a.assayTime = 120;
        a.noteId = notes && i == 2 ? 502 : 0;
        a.dose = 0.4f;
        a.doseRate = 95.0f;
        a.method = "KUTh";
        a.components = {
            {"K", "%", 2.1f + float(i), 0.12f, 0}, {"U", "ppm", 3.4f, 0.5f, 1}, {"Th", "ppm", 12.0f, 0.9f, 0}};
        a.position = {1 | (123 << 6), 7, 51.5074, -0.1278, 35.0};
        // Takes the same concentrations as the component table, K rising from 2.1 to 4.1 over the
        // three assays; change both together.
        const std::vector<DetectorLine> soil = soilPeaks(2.1 + i, 3.4, 12.0, a.assayTime);
        a.s1024 = measuredBlock(1024, a.assayTime, soil, a.time);
        a.s256 = measuredBlock(256, a.assayTime, soil, a.time + 1);
        addAssay(s, 20 + i, a);
    }

    // The HZ-8's walks, with neutrons and a note.
    for (uint32_t w = 0; w < 3; ++w) {
        Survey sv;
        sv.number = 60 + w;
        sv.time = t0 + 3 * 86400 + w * 5400;
        uint32_t p = 0;
        for (const hz8::SampleFix &f : hz8::sampleWalk(int(w))) {
            SurveyPoint q;
            q.nai = f.nai;
            q.gm = f.gm;
            // A neutron count of 1 at points 0, 11, 22 and so on, zero in between.
            q.neutron = p % 11 == 0 ? 1 : 0;
            q.dose = f.dose;
            q.doseRate = f.doseRate;
            q.noteId = notes && w == 0 && p == 10 ? 501 : 0;
            q.position = {f.status, int32_t(f.satellites), f.latitude, f.longitude, f.altitude};
            sv.points.push_back(q);
            ++p;
        }
        // Asked for after the walk is complete, since the number of points is its argument.
        const std::vector<OnflyEntry> onfly = hz8::sampleOnfly(int(sv.points.size()));
        addSurvey(s, 60 + w, sv, &onfly);
    }

    // Alarms with their histories and spectra.
    for (uint32_t i = 0; i < 3; ++i) {
        Alarm a;
        a.time = t0 + 4 * 86400 + i * 777;
        a.flags = i == 0 ? 0x0001u : i == 1 ? 0x1101u : 0x0013u;
        a.noteId = notes && i == 0 ? 502 : 0;
        a.position = {0, int32_t(6 + i), 51.5007 + 0.001 * i, -0.1246, 18.0};
        const hz8::SampleHistory hist = hz8::sampleHistory(int(i));
        a.gamma = hist.gamma;
        a.gm = hist.gm;
        a.neutron = hist.neutron;
        a.dose = hist.dose;
        a.doseRate = hist.doseRate;
        // The source that set the alarm off: Cs-137, stronger each time.
        a.spectrum = measuredBlock(1024, 10, {{661.7, 8000.0 * (i + 1)}}, a.time);
        addAlarm(s, 80 + i, a);
    }

    // The log text names survey 60, the first walk stored above; keep the two in step.
    hz8::addSampleStabsAndLogs(h, t0, "Survey 60 stored",
                               {"Energy calibration: Cs-137 at channel 220.4", "Dose rate check passed"});
}

namespace {

SampleRecords samples({23}, [](Instrument &in) {
    addSamples(handheldState(in));
    // addSamples stores a parameter record of its own under 8201, so this assignment has to come
    // after it to be the one that remains.
    handheldState(in).records[8201] = vn8WorkingParams(Vn8Setup());
});

} // namespace

} // namespace vn8mk2
} // namespace orvsim
