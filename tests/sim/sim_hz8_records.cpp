// The HZ-8's stored records, byte by byte at the instrument's offsets.
#include "tests/sim/sim_hz8_records.h"

#include "tests/sim/sim_records.h"
#include "tests/sim/sim_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvsim {
namespace hz8 {

namespace {

void putResults(Bytes &b, size_t res, const std::string &method, const std::vector<Component> &components, int count)
{
    putValue<uint16_t>(b, res, uint16_t(count >= 0 ? count : int(components.size())));
    putText(b, res + 2, 34, method);
    for (size_t k = 0; k < components.size() && k < 20; ++k) {
        const size_t at = res + 36 + 32 * k;
        putText(b, at, 8, components[k].name);
        putText(b, at + 8, 8, components[k].unit);
        putValue<float>(b, at + 16, components[k].value);
        putValue<float>(b, at + 20, components[k].sd);
        putValue<int32_t>(b, at + 24, components[k].flag);
    }
}

Bytes positionRecord(size_t size, uint32_t id, const Position &p, bool status)
{
    Bytes b(size, 0);
    putValue<uint32_t>(b, 0, id);
    if (status) putValue<int32_t>(b, 92, p.status);
    putValue<uint32_t>(b, 96, p.satellites);
    putValue<double>(b, 100, p.latitude);
    putValue<double>(b, 108, p.longitude);
    putValue<double>(b, 116, p.altitude);
    return b;
}

} // namespace

// The spectrum block's head and `room` counts after it.
template <class S>
Bytes spectrumBytes(const S &s, size_t room)
{
    Bytes b(124 + 4 * room, 0);
    putValue<uint32_t>(b, 0, s.channels);
    putValue<uint16_t>(b, 4, s.fwhm);
    for (int i = 0; i < 3; ++i) putValue<float>(b, 30 + 4 * size_t(i), s.a[i]);
    putValue<uint64_t>(b, 106, s.clockTime);
    putValue<uint64_t>(b, 114, s.liveTime);
    for (size_t i = 0; i < s.counts.size() && i < room; ++i) putValue<int32_t>(b, 124 + 4 * i, s.counts[i]);
    return b;
}

Bytes spectrumBlock(const SpectrumBlock &s) { return spectrumBytes(s, 1024); }

Bytes identifyRecord(uint32_t id, const Identify &r)
{
    Bytes b(kIdentifySize, 0);
    putValue<uint32_t>(b, 0, id);
    putValue<uint32_t>(b, 4, r.time);
    putValue<uint32_t>(b, 8, r.identifyTime);
    putValue<uint32_t>(b, 12, r.noteId);
    putValue<uint32_t>(b, 16, r.flags);
    putValue<float>(b, 20, r.dose);
    putValue<float>(b, 24, r.doseRate);
    putValue<int32_t>(b, 28, r.unit);
    putValue<int32_t>(b, 96, int32_t(r.position.satellites));
    putValue<float>(b, 100, float(r.position.latitude));
    putValue<float>(b, 104, float(r.position.longitude));
    putValue<float>(b, 108, float(r.position.altitude));
    putBytes(b, 124, spectrumBlock(r.s1024));
    putBytes(b, 4344, spectrumBlock(r.s256));
    const size_t res = 8564;
    putValue<uint32_t>(b, res + 0, uint32_t(r.peakCount >= 0 ? r.peakCount : int64_t(r.peaks.size())));
    putValue<uint32_t>(b, res + 4, uint32_t(r.nuclideCount >= 0 ? r.nuclideCount : int64_t(r.nuclides.size())));
    for (size_t k = 0; k < r.peaks.size() && k < 25; ++k) {
        const size_t at = res + 8 + 37 * k;
        putValue<float>(b, at + 0, r.peaks[k].channel);
        putValue<float>(b, at + 8, r.peaks[k].energy);
        putValue<float>(b, at + 12, r.peaks[k].area);
        putValue<float>(b, at + 20, r.peaks[k].fwhm);
    }
    for (size_t k = 0; k < r.nuclides.size() && k < 10; ++k) putValue<uint32_t>(b, res + 933 + 45 * k, r.nuclides[k]);
    return b;
}

Bytes identifyPosition(uint32_t id, const Position &p) { return positionRecord(kIdentifyNewSize, id, p, false); }

Bytes assayRecord(uint32_t id, const Assay &r)
{
    Bytes b(kAssaySize, 0);
    putValue<uint32_t>(b, 0, id);
    putValue<uint32_t>(b, 4, r.time);
    putValue<uint32_t>(b, 8, r.assayTime);
    putValue<uint32_t>(b, 12, r.noteId);
    putValue<uint32_t>(b, 16, r.flags);
    putValue<float>(b, 20, r.dose);
    putValue<float>(b, 24, r.doseRate);
    putValue<int32_t>(b, 28, r.unit);
    putValue<float>(b, 32, r.depth);
    putValue<int32_t>(b, 92, r.position.status);
    putValue<uint32_t>(b, 96, r.position.satellites);
    putValue<float>(b, 100, float(r.position.latitude));
    putValue<float>(b, 104, float(r.position.longitude));
    putValue<float>(b, 108, float(r.position.altitude));
    putResults(b, 124, r.method, r.components, r.componentCount);
    putBytes(b, 800, spectrumBlock(r.s1024));
    putBytes(b, 5020, spectrumBlock(r.s256));
    return b;
}

Bytes assayPosition(uint32_t id, const Position &p) { return positionRecord(kAssayNewSize, id, p, true); }

Bytes coreInfoRecord(uint32_t id, const CoreInfo &c)
{
    Bytes b(kCoreInfoSize, 0);
    putValue<uint32_t>(b, 0, id);
    putValue<uint32_t>(b, 4, c.time);
    putText(b, 8, 64, c.company);
    putText(b, 72, 64, c.well);
    putText(b, 136, 32, c.core);
    putText(b, 168, 32, c.date);
    putValue<float>(b, 200, c.startDepth);
    putValue<float>(b, 204, c.interval);
    putValue<int32_t>(b, 208, c.unit);
    putText(b, 212, 128, c.engineer);
    return b;
}

Bytes alarmRecord(uint32_t id, const Alarm &a)
{
    Bytes b(kAlarmSize, 0);
    putValue<uint32_t>(b, 0, id);
    putValue<uint32_t>(b, 8, a.time);
    putValue<uint32_t>(b, 12, a.type);
    putValue<uint32_t>(b, 16, uint32_t(a.samples >= 0 ? a.samples : int64_t(a.gamma.size())));
    putValue<uint32_t>(b, 20, a.noteId);
    putValue<int32_t>(b, 92, int32_t(a.position.satellites));
    putValue<float>(b, 96, float(a.position.latitude));
    putValue<float>(b, 100, float(a.position.longitude));
    putValue<float>(b, 104, float(a.position.altitude));
    for (size_t k = 0; k < 240; ++k) {
        if (k < a.gamma.size()) putValue<uint32_t>(b, 1080 + 4 * k, a.gamma[k]);
        if (k < a.gm.size()) putValue<uint32_t>(b, 2040 + 4 * k, a.gm[k]);
        if (k < a.neutron.size()) putValue<uint32_t>(b, 3000 + 4 * k, a.neutron[k]);
        if (k < a.dose.size()) putValue<float>(b, 3960 + 4 * k, a.dose[k]);
        if (k < a.doseRate.size()) putValue<float>(b, 4920 + 4 * k, a.doseRate[k]);
    }
    return b;
}

Bytes alarmPosition(uint32_t id, const Position &p)
{
    Bytes b(kAlarmNewSize, 0);
    putValue<uint32_t>(b, 0, id);
    putValue<int32_t>(b, 92, int32_t(p.satellites));
    putValue<double>(b, 96, p.latitude);
    putValue<double>(b, 104, p.longitude);
    putValue<double>(b, 112, p.altitude);
    return b;
}

Bytes surveyRecord(const Survey &s)
{
    Bytes b(kSurveySize, 0);
    putValue<uint32_t>(b, 0, s.number);
    putValue<uint32_t>(b, 4, s.time);
    putValue<uint32_t>(b, 8, uint32_t(s.pointCount >= 0 ? s.pointCount : int64_t(s.points.size())));
    putValue<int32_t>(b, 12, s.unit);
    for (size_t p = 0; p < s.points.size() && p < 60; ++p) {
        const SurveyPoint &q = s.points[p];
        putValue<uint32_t>(b, 76 + 4 * p, q.noteId);
        putValue<uint32_t>(b, 316 + 4 * p, q.flags);
        putValue<uint32_t>(b, 556 + 4 * p, q.nai);
        putValue<uint32_t>(b, 796 + 4 * p, q.gm);
        putValue<float>(b, 1036 + 4 * p, q.dose);
        putValue<float>(b, 1276 + 4 * p, q.doseRate);
        const size_t at = 1516 + 32 * p;
        putValue<int32_t>(b, at, q.position.status);
        putValue<int32_t>(b, at + 4, int32_t(q.position.satellites));
        putValue<float>(b, at + 8, float(q.position.latitude));
        putValue<float>(b, at + 12, float(q.position.longitude));
        putValue<float>(b, at + 16, float(q.position.altitude));
    }
    return b;
}

Bytes surveyPositions(const Survey &s)
{
    Bytes b(kSurveyPreciseSize, 0);
    for (size_t p = 0; p < s.points.size() && p < 60; ++p) {
        const Position &q = s.points[p].position;
        const size_t at = 1516 + 44 * p;
        putValue<int32_t>(b, at, q.status);
        putValue<int32_t>(b, at + 4, int32_t(q.satellites));
        putValue<double>(b, at + 8, q.latitude);
        putValue<double>(b, at + 16, q.longitude);
        putValue<double>(b, at + 24, q.altitude);
    }
    return b;
}

Bytes onflyRecord(const std::vector<OnflyEntry> &entries)
{
    Bytes b(kOnflySize, 0);
    for (size_t r = 0; r < entries.size() && r < 60; ++r)
        putResults(b, 676 * r, entries[r].method, entries[r].components, entries[r].componentCount);
    return b;
}

Bytes stabRecord(const Stab &s)
{
    Bytes b(kStabSize, 0);
    putValue<uint32_t>(b, 4, s.time);
    putValue<int32_t>(b, 8, s.result);
    putValue<int32_t>(b, 12, s.pattern);
    putValue<float>(b, 16, s.selectedPeak);
    putValue<float>(b, 20, s.foundPeak);
    putValue<int32_t>(b, 24, s.hvOld);
    putValue<int32_t>(b, 28, s.hvNew);
    putValue<float>(b, 32, s.gainOld);
    putValue<float>(b, 36, s.gainNew);
    putBytes(b, 40, spectrumBlock(s.s1024));
    putBytes(b, 4260, spectrumBlock(s.s256));
    return b;
}

Bytes expandedSpectrum(const Expanded &x) { return spectrumBytes(x, 1500); }

Bytes logRecord(uint32_t time, const std::string &text)
{
    Bytes b(kLogSize, 0);
    putValue<uint32_t>(b, 4, time);
    putText(b, 24, 256, text);
    return b;
}

Bytes calibLogRecord(uint32_t time, const std::string &text)
{
    Bytes b(kCalibLogSize, 0);
    putValue<uint32_t>(b, 6, time);
    putText(b, 26, 256, text);
    return b;
}

Bytes progressEvent(uint32_t kind, uint32_t progress, uint32_t flag)
{
    Bytes b(20, 0);
    putValue<uint32_t>(b, 0, kind);
    putValue<uint32_t>(b, 4, progress);
    putValue<uint32_t>(b, 8, flag);
    return b;
}

void setupStore(HandheldStore &s)
{
    s.list_kinds[1] = {3, 24, 19};
    s.list_kinds[2] = {2, 23};
    s.list_kinds[3] = {5};
    s.list_kinds[4] = {4, 25};
    s.list_kinds[6] = {9};
    s.list_kinds[7] = {10};
    s.list_kinds[8] = {11, 26};
    s.list_kinds[12] = {17, 18};
    s.id_kinds.insert(18);
    for (int list : {2, 8}) {
        auto &events = s.index_events[list];
        events.clear();
        for (uint32_t p : {0u, 50u, 100u}) events.push_back({10012, progressEvent(1, p, 0)});
    }
}

void addIdentify(HandheldStore &s, uint32_t id, const Identify &r, const Position *position)
{
    s.lists[2].push_back(id);
    s.records[{2, id}] = identifyRecord(id, r);
    if (position) s.records[{23, id}] = identifyPosition(id, *position);
}

void addAssay(HandheldStore &s, uint32_t id, const Assay &r, const Position *position)
{
    s.lists[8].push_back(id);
    s.records[{11, id}] = assayRecord(id, r);
    if (position) s.records[{26, id}] = assayPosition(id, *position);
}

void addCore(HandheldStore &s, uint32_t id, const CoreInfo &c, const std::vector<std::pair<uint32_t, Assay>> &assays)
{
    s.lists[12].push_back(id);
    s.records[{17, id}] = coreInfoRecord(id, c);
    std::vector<uint32_t> ids;
    for (const auto &a : assays) {
        ids.push_back(a.first);
        s.records[{11, a.first}] = assayRecord(a.first, a.second);
    }
    s.records[{18, id}] = le32s(ids);
}

void addNote(HandheldStore &s, uint32_t noteId, const Bytes &ogg) { s.records[{6, noteId}] = ogg; }

void addAlarm(HandheldStore &s, uint32_t id, const Alarm &a, const Position *position)
{
    s.lists[4].push_back(id);
    s.records[{4, id}] = alarmRecord(id, a);
    if (position) s.records[{25, id}] = alarmPosition(id, *position);
}

void addSurvey(HandheldStore &s, uint32_t id, const Survey &survey, bool precise, const std::vector<OnflyEntry> *onfly,
               bool withOnfly)
{
    s.lists[1].push_back(id);
    s.records[{3, id}] = surveyRecord(survey);
    if (precise) s.records[{24, id}] = surveyPositions(survey);
    if (withOnfly) s.records[{19, id}] = onflyRecord(onfly ? *onfly : std::vector<OnflyEntry>());
}

void addStab(HandheldState &h, uint32_t id, const Stab &st, const Expanded *expanded)
{
    h.store.lists[6].push_back(id);
    h.store.records[{9, id}] = stabRecord(st);
    if (expanded) h.indexed[{8530, id}] = expandedSpectrum(*expanded);
}

void addLog(HandheldStore &s, uint32_t id, uint32_t time, const std::string &text)
{
    s.lists[3].push_back(id);
    s.records[{5, id}] = logRecord(time, text);
}

void addCalibLog(HandheldStore &s, uint32_t id, uint32_t time, const std::string &text)
{
    s.lists[7].push_back(id);
    s.records[{10, id}] = calibLogRecord(time, text);
}

SpectrumBlock measuredBlock(uint32_t channels, double seconds, const std::vector<DetectorLine> &peaks, uint32_t seed,
                            double keV)
{
    SpectrumBlock b;
    b.channels = channels;
    EnergyScale scale;
    scale.a1 = keV > 0 ? keV : 3072.0 / std::max<uint32_t>(channels, 1);
    b.a[0] = 0;
    b.a[1] = float(scale.a1);
    b.a[2] = 0;
    b.liveTime = uint64_t(seconds * 1e6);
    b.clockTime = uint64_t(seconds * 1.006e6);
    b.counts = detectorSpectrum32(backgroundOnly(), scale, int(channels), seconds, seed, peaks);
    return b;
}

namespace {

Assay sampleAssay(uint32_t time, float depth, float k, float u, float th)
{
    Assay a;
    a.time = time;
    a.assayTime = 120;
    a.dose = 0.4f;
    a.doseRate = 95.0f;
    a.depth = depth;
    a.method = "KUTh";
    a.components = {{"K", "%", k, 0.12f, 0}, {"U", "ppm", u, 0.5f, 0}, {"Th", "ppm", th, 0.9f, 0}};
    a.position = {1 | (123 << 6), 7, 51.5074, -0.1278, 35.0};
    const std::vector<DetectorLine> soil = soilPeaks(k, u, th, a.assayTime);
    a.s1024 = measuredBlock(1024, a.assayTime, soil, time);
    a.s256 = measuredBlock(256, a.assayTime, soil, time + 1);
    return a;
}

} // namespace

std::vector<SampleFix> sampleWalk(int w)
{
    // Hyde Park, the Royal Mile, a stretch of the Pennine Way where the fix drops
    // out for a while.
    static const struct {
        double lat, lon, dLat, dLon, alt;
        uint32_t points, gamma;
    } walks[] = {{51.5073, -0.1657, 0.00004, 0.00011, 32.0, 60, 90},
                 {55.9486, -3.1999, -0.00002, 0.00016, 95.0, 45, 140},
                 {53.3680, -1.8730, 0.00009, 0.00003, 480.0, 30, 210}};
    std::vector<SampleFix> out;
    if (w < 0 || w > 2) return out;
    for (uint32_t p = 0; p < walks[w].points; ++p) {
        SampleFix q;
        q.nai = walks[w].gamma + uint32_t(60.0 * std::sin(p / 5.0) + 60.0) + (p % 7) * 9;
        q.gm = 3 + p % 4;
        q.dose = 0.02f * float(p);
        q.doseRate = 80.0f + float(q.nai) / 4.0f;
        const bool lost = w == 2 && p >= 12 && p < 16;
        q.status = lost ? 0 : int32_t(1 | ((90 + int(p % 5) * 7) << 6));
        q.satellites = lost ? 0 : 7 + p % 3;
        q.latitude = lost ? 0 : walks[w].lat + walks[w].dLat * p;
        q.longitude = lost ? 0 : walks[w].lon + walks[w].dLon * p + 0.00002 * std::sin(p / 3.0);
        q.altitude = lost ? 0 : walks[w].alt + 0.4 * p;
        out.push_back(q);
    }
    return out;
}

std::vector<OnflyEntry> sampleOnfly(int points)
{
    std::vector<OnflyEntry> onfly;
    for (int p = 0; p < points; ++p) {
        OnflyEntry e;
        e.method = "KUTh";
        e.components = {{"K", "%", 1.2f + 0.01f * float(p), 0.3f, 0},
                        {"U", "ppm", 2.0f, 0.8f, p % 5 == 0 ? 1 : 0},
                        {"Th", "ppm", 7.5f + 0.1f * float(p), 1.1f, 0}};
        onfly.push_back(e);
    }
    return onfly;
}

SampleHistory sampleHistory(int i)
{
    SampleHistory h;
    for (uint32_t k = 0; k < 120; ++k) {
        const double peak = std::exp(-((double(k) - 60.0) * (double(k) - 60.0)) / 200.0);
        h.gamma.push_back(uint32_t(300 + 2500 * peak * (i + 1)));
        h.gm.push_back(uint32_t(4 + 40 * peak));
        h.neutron.push_back(i == 2 ? uint32_t(1 + 9 * peak) : 0);
        h.dose.push_back(0.01f * float(k));
        h.doseRate.push_back(float(95.0 + 900.0 * peak));
    }
    return h;
}

void addSampleStabsAndLogs(HandheldState &h, uint32_t t0, const std::string &lastLine,
                           const std::vector<std::string> &calib)
{
    // Stabilisations: their 1024-, 256- and 1500-channel spectra. The instrument
    // stabilises on the K-40 line of the ground (channel 487 of 1024): found K, stab K;
    // the second run, over too little of the ground, found no peak and changed nothing.
    const int32_t results[] = {0, -4, 0, -8};
    const int32_t patterns[] = {0x110, 0x000, 0x110, 0x000};
    for (uint32_t i = 0; i < 4; ++i) {
        Stab st;
        const bool noPeaks = results[i] == -4;
        st.time = t0 + 5 * 86400 + i * 3600;
        st.result = results[i];
        st.pattern = patterns[i];
        st.selectedPeak = 487.0f;
        st.foundPeak = noPeaks ? 0.0f : 487.0f + 1.5f * float(i);
        st.hvOld = 712 + int32_t(i);
        st.hvNew = 712 + int32_t(i) + (i % 2 ? 0 : 2);
        st.gainOld = 1.0f + 0.01f * float(i);
        st.gainNew = noPeaks ? st.gainOld : 1.004f + 0.01f * float(i);
        const std::vector<DetectorLine> k40 =
            noPeaks ? std::vector<DetectorLine>() : std::vector<DetectorLine>{{1460.8, 9000}};
        st.s1024 = measuredBlock(1024, 300, k40, st.time);
        st.s256 = measuredBlock(256, 300, k40, st.time + 1);
        Expanded x;
        x.counts = measuredBlock(1500, 300, k40, st.time + 2, x.a[1]).counts;
        addStab(h, 90 + i, st, &x);
    }
    // System and calibration log lines.
    const std::string lines[] = {"Device started", "GPS fix acquired (7 satellites)", "Battery low: 18 %",
                                 "Stabilization finished: Ok", lastLine};
    for (uint32_t i = 0; i < 5; ++i) addLog(h.store, 200 + i, t0 + 6 * 86400 + i * 61, lines[i]);
    for (uint32_t i = 0; i < calib.size(); ++i) addCalibLog(h.store, 300 + i, t0 + 7 * 86400 + i * 900, calib[i]);
}

void addSamples(HandheldState &h)
{
    HandheldStore &s = h.store;
    setupStore(s);
    const uint32_t t0 = 1552550709; // 2019-03-14 08:05:09 UTC
    for (uint32_t i = 0; i < 3; ++i) {
        Identify r;
        r.time = t0 + i * 3600;
        r.identifyTime = 60;
        r.dose = 12.5f + float(i);
        r.doseRate = 140.0f + 10.0f * float(i);
        r.position = {0, 8, 48.5 + i * 0.01, 16.37, 182.0};
        r.peaks = {{220.4f, 661.7f, 15230.0f, 7.4f}, {40.6f, 121.8f, 2210.0f, 12.1f}};
        r.nuclides = {55 | (137 << 8) | (1 << 17), 63 | (152 << 8) | (1 << 17)};
        r.s1024 = measuredBlock(1024, r.identifyTime, peakLines(r.peaks), r.time);
        r.s256 = measuredBlock(256, r.identifyTime, peakLines(r.peaks), r.time + 1);
        Position p = r.position;
        addIdentify(s, 10 + i, r, &p);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        Assay a = sampleAssay(t0 + 7200 + i * 600, 0, 2.1f + i, 3.4f, 12.0f);
        Position p = a.position;
        addAssay(s, 20 + i, a, &p);
    }
    for (uint32_t c = 0; c < 2; ++c) {
        CoreInfo info;
        info.time = t0 + 86400 * (c + 1);
        info.company = "Northfield Drilling";
        info.well = "NF-" + std::to_string(7 + c);
        info.core = std::to_string(c + 1);
        info.date = "03/15/2019";
        info.engineer = "J. Arden";
        info.startDepth = 100.0f;
        info.interval = 0.5f;
        std::vector<std::pair<uint32_t, Assay>> steps;
        for (uint32_t k = 0; k < 6; ++k)
            steps.push_back({100 + 10 * c + k, sampleAssay(info.time + k * 130, 100.0f + 0.5f * k, 1.0f + 0.3f * k,
                                                           2.0f + 0.2f * k, 8.0f + k)});
        addCore(s, 40 + c, info, steps);
    }

    for (uint32_t w = 0; w < 3; ++w) {
        Survey sv;
        sv.number = 70 + w;
        sv.time = t0 + 3 * 86400 + w * 5400;
        for (const SampleFix &f : sampleWalk(int(w))) {
            SurveyPoint q;
            q.nai = f.nai;
            q.gm = f.gm;
            q.dose = f.dose;
            q.doseRate = f.doseRate;
            q.position = {f.status, f.satellites, f.latitude, f.longitude, f.altitude};
            sv.points.push_back(q);
        }
        const std::vector<OnflyEntry> onfly = sampleOnfly(int(sv.points.size()));
        addSurvey(s, 60 + w, sv, true, &onfly);
    }

    // Alarms with their histories.
    for (uint32_t i = 0; i < 3; ++i) {
        Alarm a;
        a.time = t0 + 4 * 86400 + i * 777;
        a.type = i == 0 ? 0x0001u : i == 1 ? 0x1101u : 0x0013u;
        a.position = {0, 6 + i, 51.5007 + 0.001 * i, -0.1246, 18.0};
        const SampleHistory hist = sampleHistory(int(i));
        a.gamma = hist.gamma;
        a.gm = hist.gm;
        a.neutron = hist.neutron;
        a.dose = hist.dose;
        a.doseRate = hist.doseRate;
        Position p = a.position;
        addAlarm(s, 80 + i, a, &p);
    }

    const char *const calib[] = {"Energy calibration: Cs-137 at channel 220.4", "Dose rate check passed",
                                 "Stabilization gain 1.004"};
    addSampleStabsAndLogs(h, t0, "Survey 70 stored", {calib, calib + 3});
}

namespace {

SampleRecords samples({12}, [](Instrument &in) { addSamples(handheldState(in)); });

} // namespace

} // namespace hz8
} // namespace orvsim
