// The HZ-8's stored records, byte by byte at the instrument's offsets.
#include "tests/sim/sim_hz8_records.h"

#include "tests/sim/sim_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvsim {
namespace hz8 {

namespace {

template <class T>
void put(Bytes &b, size_t at, T v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

void putText(Bytes &b, size_t at, size_t width, const std::string &text)
{
    std::memcpy(b.data() + at, text.data(), std::min(width, text.size()));
}

void putBytes(Bytes &b, size_t at, const Bytes &part) { std::memcpy(b.data() + at, part.data(), part.size()); }

Bytes positionRecord(size_t size, uint32_t id, const Position &p, bool status)
{
    Bytes b(size, 0);
    put<uint32_t>(b, 0, id);
    if (status) put<int32_t>(b, 92, p.status);
    put<uint32_t>(b, 96, p.satellites);
    put<double>(b, 100, p.latitude);
    put<double>(b, 108, p.longitude);
    put<double>(b, 116, p.altitude);
    return b;
}

} // namespace

Bytes spectrumBlock(const SpectrumBlock &s)
{
    Bytes b(4220, 0);
    put<uint32_t>(b, 0, s.channels);
    put<uint16_t>(b, 4, s.fwhm);
    for (int i = 0; i < 3; ++i) put<float>(b, 30 + 4 * size_t(i), s.a[i]);
    put<uint64_t>(b, 106, s.clockTime);
    put<uint64_t>(b, 114, s.liveTime);
    for (size_t i = 0; i < s.counts.size() && i < 1024; ++i) put<int32_t>(b, 124 + 4 * i, s.counts[i]);
    return b;
}

Bytes identifyRecord(uint32_t id, const Identify &r)
{
    Bytes b(kIdentifySize, 0);
    put<uint32_t>(b, 0, id);
    put<uint32_t>(b, 4, r.time);
    put<uint32_t>(b, 8, r.identifyTime);
    put<uint32_t>(b, 12, r.noteId);
    put<uint32_t>(b, 16, r.flags);
    put<float>(b, 20, r.dose);
    put<float>(b, 24, r.doseRate);
    put<int32_t>(b, 28, r.unit);
    put<int32_t>(b, 96, int32_t(r.position.satellites));
    put<float>(b, 100, float(r.position.latitude));
    put<float>(b, 104, float(r.position.longitude));
    put<float>(b, 108, float(r.position.altitude));
    putBytes(b, 124, spectrumBlock(r.s1024));
    putBytes(b, 4344, spectrumBlock(r.s256));
    const size_t res = 8564;
    put<uint32_t>(b, res + 0, uint32_t(r.peakCount >= 0 ? r.peakCount : int64_t(r.peaks.size())));
    put<uint32_t>(b, res + 4, uint32_t(r.nuclideCount >= 0 ? r.nuclideCount : int64_t(r.nuclides.size())));
    for (size_t k = 0; k < r.peaks.size() && k < 25; ++k) {
        const size_t at = res + 8 + 37 * k;
        put<float>(b, at + 0, r.peaks[k].channel);
        put<float>(b, at + 8, r.peaks[k].energy);
        put<float>(b, at + 12, r.peaks[k].area);
        put<float>(b, at + 20, r.peaks[k].fwhm);
    }
    for (size_t k = 0; k < r.nuclides.size() && k < 10; ++k) put<uint32_t>(b, res + 933 + 45 * k, r.nuclides[k]);
    return b;
}

Bytes identifyPosition(uint32_t id, const Position &p) { return positionRecord(kIdentifyNewSize, id, p, false); }

Bytes assayRecord(uint32_t id, const Assay &r)
{
    Bytes b(kAssaySize, 0);
    put<uint32_t>(b, 0, id);
    put<uint32_t>(b, 4, r.time);
    put<uint32_t>(b, 8, r.assayTime);
    put<uint32_t>(b, 12, r.noteId);
    put<uint32_t>(b, 16, r.flags);
    put<float>(b, 20, r.dose);
    put<float>(b, 24, r.doseRate);
    put<int32_t>(b, 28, r.unit);
    put<float>(b, 32, r.depth);
    put<int32_t>(b, 92, r.position.status);
    put<uint32_t>(b, 96, r.position.satellites);
    put<float>(b, 100, float(r.position.latitude));
    put<float>(b, 104, float(r.position.longitude));
    put<float>(b, 108, float(r.position.altitude));
    const size_t res = 124;
    put<uint16_t>(b, res, uint16_t(r.componentCount >= 0 ? r.componentCount : int(r.components.size())));
    putText(b, res + 2, 34, r.method);
    for (size_t k = 0; k < r.components.size() && k < 20; ++k) {
        const size_t at = res + 36 + 32 * k;
        putText(b, at, 8, r.components[k].name);
        putText(b, at + 8, 8, r.components[k].unit);
        put<float>(b, at + 16, r.components[k].value);
        put<float>(b, at + 20, r.components[k].sd);
        put<int32_t>(b, at + 24, r.components[k].flag);
    }
    putBytes(b, 800, spectrumBlock(r.s1024));
    putBytes(b, 5020, spectrumBlock(r.s256));
    return b;
}

Bytes assayPosition(uint32_t id, const Position &p) { return positionRecord(kAssayNewSize, id, p, true); }

Bytes coreInfoRecord(uint32_t id, const CoreInfo &c)
{
    Bytes b(kCoreInfoSize, 0);
    put<uint32_t>(b, 0, id);
    put<uint32_t>(b, 4, c.time);
    putText(b, 8, 64, c.company);
    putText(b, 72, 64, c.well);
    putText(b, 136, 32, c.core);
    putText(b, 168, 32, c.date);
    put<float>(b, 200, c.startDepth);
    put<float>(b, 204, c.interval);
    put<int32_t>(b, 208, c.unit);
    putText(b, 212, 128, c.engineer);
    return b;
}

Bytes progressEvent(uint32_t kind, uint32_t progress, uint32_t flag)
{
    Bytes b(20, 0);
    put<uint32_t>(b, 0, kind);
    put<uint32_t>(b, 4, progress);
    put<uint32_t>(b, 8, flag);
    return b;
}

void setupStore(HandheldStore &s)
{
    s.list_kinds[2] = {2, 23};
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

namespace {

std::vector<int32_t> peakSpectrum(int channels, int peak, int height)
{
    std::vector<int32_t> c(size_t(channels), 0);
    for (int i = 0; i < channels; ++i) {
        const double bg = 400.0 * std::exp(-i / double(channels / 5 + 1));
        const double d = (i - peak) / (channels / 100.0 + 1.0);
        c[size_t(i)] = int32_t(bg + height * std::exp(-d * d / 2));
    }
    return c;
}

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
    a.s1024.counts = peakSpectrum(1024, 487, 900);
    a.s256.counts = peakSpectrum(256, 121, 3600);
    return a;
}

} // namespace

void addSamples(HandheldStore &s)
{
    setupStore(s);
    const uint32_t t0 = 1552550709;  // 2019-03-14 08:05:09 UTC
    for (uint32_t i = 0; i < 3; ++i) {
        Identify r;
        r.time = t0 + i * 3600;
        r.identifyTime = 60;
        r.dose = 12.5f + float(i);
        r.doseRate = 140.0f + 10.0f * float(i);
        r.position = {0, 8, 48.5 + i * 0.01, 16.37, 182.0};
        r.s1024.counts = peakSpectrum(1024, 220, 1500);
        r.s256.counts = peakSpectrum(256, 55, 6000);
        r.peaks = {{220.4f, 661.7f, 15230.0f, 7.4f}, {39.8f, 121.8f, 2210.0f, 12.1f}};
        r.nuclides = {55 | (137 << 8) | (1 << 17), 63 | (152 << 8) | (1 << 17)};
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
}

namespace {

SampleRecords samples({12}, [](Instrument &in) { addSamples(handheldState(in).store); });

} // namespace

} // namespace hz8
} // namespace orvsim
