/*
 * Simulates an instrument that measures the drill holes of pallets, both its stored results and
 * its live data. Pallet structures are turned into fixed-size records and filed under lists that
 * lead from a pallet to its holes and from a hole to its surveys, assays and spectra. For live
 * data, addVn20aRun wraps the command handlers so that accepted commands change the run state, and
 * step reads that state to decide which events a second produces. Default records are put in place
 * on the first command or step unless installVn20a has done so.
 */
#include "tests/sim/sim_vn20a.h"

#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8.h"
#include "tests/sim/sim_hz8_methods.h"
#include "tests/sim/sim_p12_records.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace orvsim {

namespace {

const size_t kStatus = 364, kVersions = 415, kTotal = 42;
// An assay and a hole spectrum end with the same block: 9240 - 804 and 8456 - 20 are both 8436
// bytes, which is why putSpectrum serves both.
const size_t kPallet = 116, kHole = 92, kSurvey = 3436, kAssay = 9240, kHoleSpectrum = 8456, kLog = 280;
// The pallet and log lists stand on their own. The others are sublists, the holes under a pallet's
// number and the rest under a hole's key.
const int kPalletList = 12, kLogList = 3, kHoleList = 15, kSurveyList = 16, kAssayList = 17, kSpectrumList = 18;
const int kPalletKind = 15, kLogKind = 5, kHoleKind = 16, kSurveyKind = 3, kAssayKind = 11, kSpectrumKind = 17;
const int32_t kTickerSamples = 60;

// The spectrum block of an assay (at 804) or a hole spectrum (at 20).
void putSpectrum(Bytes &b, size_t at, const Vn20aSpectrum &s)
{
    putU16(b, at, s.fwhm);
    for (size_t i = 0; i < 3; ++i) putf(b, at + 26 + 4 * i, s.calibration[i]);
    put64(b, at + 102, uint64_t(s.clock));
    put64(b, at + 110, uint64_t(s.live));
    // At most 1024 counts are written, ending at 120 + 4096 = 4216 within the block. Channels not
    // given stay zero.
    const size_t n = std::min<size_t>(s.counts.size(), 1024);
    for (size_t i = 0; i < n; ++i) putU32(b, at + 120 + 4 * i, s.counts[i]);
}

// Writes twelve bytes. An assay spaces its elements 32 bytes apart, so the twenty bytes after each
// stay zero.
void putElement(Bytes &b, size_t at, const Vn20aElement &e)
{
    putf(b, at, e.value);
    putf(b, at + 4, e.uncertainty);
    putU32(b, at + 8, uint32_t(e.below_limit));
}

// `seconds` of ore in a pallet hole (K 2 %, U 20 ppm, Th 30 ppm) over the room's
// background, the lines where `scale` puts them.
std::vector<uint32_t> drawn(uint32_t channels, double seconds, uint32_t seed, const EnergyScale &scale = {0, 3, 0},
                            double ore = 1.0)
{
    EnergyScale at = scale;
    // Fewer channels cover the same energy range, so each gets wider: 3 keV at 1024 channels
    // becomes 12 keV at 256. The test for zero guards the division.
    if (channels != 1024 && channels > 0) at.a1 *= 1024.0 / channels;
    return detectorSpectrum(backgroundOnly(), at, int(channels), seconds, seed,
                            soilPeaks(2 * ore, 20 * ore, 30 * ore, seconds));
}

// Six methods by the names table: the HZ-8's method set in P14's identical layout,
// with the one local background of the instrument in place of one per method.
void installMethods(Instrument &in, const Bytes &table)
{
    HandheldState &h = handheldState(in);
    installHz8Methods(in, table);
    // Clears what installHz8Methods indexed and then drops its local backgrounds, since this
    // instrument has one background for the methods together. The erase returns the next entry, so
    // the loop must not advance again after it.
    h.indexed.clear();
    for (auto it = h.method_spectra.begin(); it != h.method_spectra.end();)
        it = std::get<1>(it->first) == kLocalBackgroundSlot ? h.method_spectra.erase(it) : std::next(it);
    // The same three numbers are given to `drawn` below, so the lines lie where the stored
    // calibration says. The live time matches too: 3590 s drawn, 3590000000 microseconds stored.
    const float calibration[3] = {0.25f, 3.01f, 2e-5f};
    // The hall without a pallet: its background and a trace of the ore in its floor.
    for (int type = 0; type < 2; ++type)
        h.method_spectra[MethodSpectrumKey(std::string(), kLocalBackgroundSlot, type)] =
            p12SpectrumBlock(drawn(type ? 256 : 1024, 3590, 11, {0.25, 3.01, 2e-5}, 0.02), 3590000000ull, 3600000000ull,
                             705, calibration);
    // Copied last, so that the factory set holds the new backgrounds and not the ones just
    // removed.
    h.factory.spectra = h.method_spectra;
}

// Does its work once for each instrument; later calls return at the flag. It is called before
// commands and steps, so a test need not install anything first.
void ensureVn20a(Instrument &in)
{
    Vn20aRun &run = vn20aRun(in);
    if (run.installed) return;
    run.installed = true;
    // Records a test placed before the first command stay.
    HandheldState &h = handheldState(in);
    const Vn20aSetup s;
    // emplace adds a record only where none is stored, unlike the assignments in installVn20a.
    h.records.emplace(8201, vn20aParams(s));
    h.records.emplace(8203, vn20aStatus(s.stabilised));
    h.records.emplace(8001, hz8Versions(s.version));
    h.records.emplace(8345, hz8MethodNames(s.methods));
    // Reads the names back from the store, so a table that a test placed there decides which
    // methods are made. Methods that already exist are left alone.
    if (h.methods.empty()) installMethods(in, h.records[8345]);
    h.store.list_kinds[kPalletList] = {kPalletKind};
    h.store.list_kinds[kLogList] = {kLogKind};
}

StepEvents step(Instrument &in)
{
    ensureVn20a(in);
    Vn20aRun &run = vn20aRun(in);
    std::vector<std::pair<uint16_t, Bytes>> out;
    // Also serves as the random seed of the single spectra, so successive ones differ while a
    // repeated run gives the same series.
    ++run.steps;
    // Single spectra (4) and totals (2) as the event filter asks.
    if (run.filter & 4) out.emplace_back(10002, vn20aSpectrumEvent(1, 1024, 0, 0, drawn(1024, 0.98, run.steps)));
    // Steps through the 41 values from -20 to 20 in a scattered order, since 37 and 41 have no
    // common factor. The first totals are 1817 and 1813, and they stay within 1780 to 1820.
    const int32_t wobble = int32_t((run.steps * 37u) % 41u) - 20;
    if (run.filter & 2) out.emplace_back(10005, vn20aTotalEvent(1800 + wobble));
    // An accumulation is drawn afresh for its whole time so far, not added to the last one: sample
    // 10 covers 9.8 s live of 10 s. After the last sample the events stop, and the counters stay
    // as they are until the next start or stop.
    if (run.samples > 0 && run.sample < run.samples) {
        ++run.sample;
        out.emplace_back(10002, vn20aSpectrumEvent(4, 1024, run.sample, run.samples,
                                                   drawn(1024, 0.98 * run.sample, 3 + uint32_t(run.sample)),
                                                   uint64_t(run.sample) * 980000u, uint64_t(run.sample) * 1000000u));
    }
    return out;
}

// A handler that runs the engine's answer first and then, when it was accepted, `then`.
Handler after(Handler prev, std::function<void(Instrument &, const Request &)> then)
{
    // A command without an earlier handler is answered with ok, and `then` runs for it too. A
    // refused command must not change the run state, hence the test of the reply.
    return [prev, then](Instrument &in, const Request &r) {
        Reply rep = prev ? prev(in, r) : Reply::ok();
        if (rep.kind == Reply::Answer && rep.status == 0) then(in, r);
        return rep;
    };
}

// orvane-sim: one step a second, an accumulation running from power-on until it is
// stopped; a stopped one stays stopped until the next start.
Ticker ticker({14}, 1000, [](Simulator &sim) {
    sim.withInstrument([](Instrument &in) {
        Vn20aRun &run = vn20aRun(in);
        if (run.powered) return;
        run.powered = true;
        // A start that came before the first tick has already set the number of samples and is
        // kept. The `powered` flag limits this to one time, so a stop is not undone by the next
        // tick.
        if (run.samples == 0) {
            run.sample = 0;
            run.samples = kTickerSamples;
        }
    });
    stepVn20a(sim);
});

SampleRecords samples({14}, [](Instrument &in) {
    HandheldStore &s = handheldState(in).store;
    addPallet(s, vn20aExamplePallet());
    // The second pallet is a shifted copy. Records are found by kind and id and sublists by hole
    // key, so without new numbers it would overwrite the first pallet's records and share its
    // sublists.
    Vn20aPallet second = vn20aExamplePallet();
    second.id = 9;
    second.number = 43;
    second.location = "Quarry B";
    second.name = "Pallet 2";
    second.time += 86400;
    for (Vn20aHole &h : second.holes) {
        h.id += 100;
        h.key += 100;
        // Survey 201 becomes 301, the id of an assay of the first pallet. The two do not clash
        // because their kinds differ.
        for (Vn20aSurvey &x : h.surveys) x.id += 100;
        for (Vn20aAssay &x : h.assays) {
            x.id += 100;
            // The assay repeats its hole's key and its pallet's number, so both must follow the
            // changes above.
            x.hole_key += 100;
            x.pallet = second.number;
        }
        for (Vn20aHoleSpectrum &x : h.spectra) x.id += 100;
    }
    addPallet(s, second);
    addLog(s, 1, 1700000000, "Unit started");
    addLog(s, 2, 1700000060, "Pallet 1 measured");
    addLog(s, 3, 1700086400, "Pallet 2 measured");
});

} // namespace

Vn20aRun &vn20aRun(Instrument &in) { return in.state<Vn20aRun>(); }

Bytes vn20aParams(const Vn20aSetup &s)
{
    Bytes b(vn20a::kParamsSize, 0);
    if (s.pattern) {
        // The generator is seeded with the pattern, so the same pattern gives the same bytes.
        // Setting the lowest bit keeps them from being zero, which makes a byte lost on the way
        // visible. The fields are written afterwards, over the pattern.
        std::mt19937 g(s.pattern);
        for (auto &c : b) c = uint8_t(g() | 1);
    }
    putU16(b, vn20a::kDoseUnits, s.dose_units);
    putU32(b, vn20a::kTimezone, s.timezone);
    putU16(b, vn20a::kContrast, s.contrast);
    putU16(b, vn20a::kUsbMode, s.usb_mode);
    putU16(b, vn20a::kGps, s.gps);
    putU32(b, vn20a::kLight1, s.light1);
    putU32(b, vn20a::kLight2, s.light2);
    putU16(b, vn20a::kVolume, s.volume);
    putf(b, vn20a::kCalib, s.calib);
    putf(b, vn20a::kEtalon, s.etalon);
    putU16(b, vn20a::kEtalonFamily, s.etalon_family);
    putU32(b, vn20a::kActiveMethod, s.active_method);
    return b;
}

Bytes vn20aStatus(bool stabilised)
{
    Bytes b(kStatus, 0);
    b[48] = stabilised ? 1 : 0;
    return b;
}

// Replaces the records whatever is stored, while ensureVn20a only fills gaps. The flag is set so
// that a later command or step does not run the defaults as well.
void installVn20a(Instrument &in, const Vn20aSetup &s)
{
    vn20aRun(in).installed = true;
    HandheldState &h = handheldState(in);
    h.records[8201] = vn20aParams(s);
    h.records[8203] = vn20aStatus(s.stabilised);
    h.records[8001] = hz8Versions(s.version);
    h.records[8345] = hz8MethodNames(s.methods);
    installMethods(in, h.records[8345]);
    h.store.list_kinds[kPalletList] = {kPalletKind};
    h.store.list_kinds[kLogList] = {kLogKind};
}

// ---- Stored records -------------------------------------------------------------------

Bytes vn20aPalletRecord(const Vn20aPallet &p)
{
    // Starts from zeros, so the bytes from 84 to the end, which no field covers, stay zero.
    Bytes b(kPallet, 0);
    putU32(b, 0, uint32_t(p.number));
    putU32(b, 4, p.time);
    putText(b, 8, 32, p.location);
    putText(b, 40, 32, p.name);
    putf(b, 72, p.value_72);
    putU32(b, 76, p.rows);
    putU32(b, 80, p.columns);
    return b;
}

// The key at offset 0 ties the hole to its sublists; the id under which the record is filed is not
// part of the record.
Bytes vn20aHoleRecord(const Vn20aHole &h)
{
    Bytes b(kHole, 0);
    putU32(b, 0, uint32_t(h.key));
    putU32(b, 8, h.time);
    putU32(b, 12, h.row);
    putU32(b, 16, h.column);
    putU32(b, 20, uint32_t(h.status));
    putf(b, 24, h.depth);
    putU32(b, 64, h.satellites);
    putf(b, 68, h.latitude);
    putf(b, 72, h.longitude);
    putf(b, 76, h.altitude);
    return b;
}

Bytes vn20aSurveyRecord(const Vn20aSurvey &s)
{
    Bytes b(kSurvey, 0);
    putU32(b, 4, s.start);
    putU32(b, 8, uint32_t(s.samples));
    // The 720 totals of four bytes fill 556 to 3436, exactly the record's end. More are cut, while
    // `samples` is written as given and need not match.
    const size_t n = std::min<size_t>(s.totals.size(), 720);
    for (size_t i = 0; i < n; ++i) putU32(b, 556 + 4 * i, s.totals[i]);
    return b;
}

// The hole is named by its key and the pallet by its number, not by their record ids, so these
// fields must agree with the structures the assay is filed under.
Bytes vn20aAssayRecord(const Vn20aAssay &a)
{
    Bytes b(kAssay, 0);
    putU32(b, 4, a.time);
    putU32(b, 8, a.measure_time);
    putU32(b, 32, uint32_t(a.hole_key));
    putf(b, 36, a.depth);
    putU32(b, 40, uint32_t(a.pallet));
    putElement(b, 176, a.k);
    putElement(b, 208, a.u);
    putElement(b, 240, a.th);
    putSpectrum(b, 804, a.spectrum);
    return b;
}

Bytes vn20aHoleSpectrumRecord(const Vn20aHoleSpectrum &s)
{
    Bytes b(kHoleSpectrum, 0);
    putU32(b, 8, s.index);
    putSpectrum(b, 20, s.spectrum);
    return b;
}

Bytes vn20aLogRecord(uint32_t time, const std::string &text)
{
    Bytes b(kLog, 0);
    putU32(b, 4, time);
    putText(b, 24, 256, text);
    return b;
}

// Files a pallet from the top down. With the example, the pallet list gets 7, the hole sublist of
// number 42 gets 101, 102 and 103, and the survey sublist of key 501 gets 201 and 202. Adding the
// same pallet again repeats the ids in the lists but leaves one record each.
void addPallet(HandheldStore &s, const Vn20aPallet &p)
{
    s.lists[kPalletList].push_back(p.id);
    s.list_kinds[kPalletList] = {kPalletKind};
    s.records[{kPalletKind, p.id}] = vn20aPalletRecord(p);
    std::vector<uint32_t> &holes = s.sublists[{kHoleList, p.number}];
    for (const Vn20aHole &h : p.holes) {
        holes.push_back(h.id);
        s.records[{kHoleKind, h.id}] = vn20aHoleRecord(h);
        // Looked up even for a hole without surveys, so that such a hole has an empty sublist. The
        // assays and spectra below work the same way.
        std::vector<uint32_t> &surveys = s.sublists[{kSurveyList, h.key}];
        for (const Vn20aSurvey &x : h.surveys) {
            surveys.push_back(x.id);
            s.records[{kSurveyKind, x.id}] = vn20aSurveyRecord(x);
        }
        std::vector<uint32_t> &assays = s.sublists[{kAssayList, h.key}];
        for (const Vn20aAssay &x : h.assays) {
            assays.push_back(x.id);
            s.records[{kAssayKind, x.id}] = vn20aAssayRecord(x);
        }
        std::vector<uint32_t> &spectra = s.sublists[{kSpectrumList, h.key}];
        for (const Vn20aHoleSpectrum &x : h.spectra) {
            spectra.push_back(x.id);
            s.records[{kSpectrumKind, x.id}] = vn20aHoleSpectrumRecord(x);
        }
    }
}

void addLog(HandheldStore &s, uint32_t id, uint32_t time, const std::string &text)
{
    s.lists[kLogList].push_back(id);
    // Set here as well as during installation, so that logs can be added to a store that has not
    // been set up.
    s.list_kinds[kLogList] = {kLogKind};
    s.records[{kLogKind, id}] = vn20aLogRecord(time, text);
}

// Builds a two by two pallet with three holes: one with surveys, assays and spectra, one not
// measured, and one marked measured without any data. Position (1, 1) has no hole, so a page must
// cope with a gap in the grid.
Vn20aPallet vn20aExamplePallet()
{
    const uint32_t noon = 1700481600; // 2023-11-20 12:00:00 UTC
    Vn20aPallet p;
    p.id = 7;
    p.number = 42;
    p.time = noon - 3600;
    p.location = "Quarry A";
    p.name = "Pallet 1";
    p.value_72 = 0.75f;
    p.rows = 2;
    p.columns = 2;

    Vn20aHole measured;
    measured.id = 101;
    measured.key = 501;
    measured.time = noon - 60;
    measured.row = 0;
    measured.column = 0;
    measured.status = 1;
    measured.depth = 1.5f;
    measured.satellites = 9;
    measured.latitude = 49.1234567f;
    measured.longitude = 16.5f;
    measured.altitude = 251.25f;
    Vn20aSurvey first;
    first.id = 201;
    first.start = noon;
    first.samples = 3;
    // As many totals as `samples` says; the record does not check this.
    first.totals = {1500, 1510, 1490};
    Vn20aSurvey second;
    second.id = 202;
    second.start = noon + 100; // the times count on from the first entry's start
    second.samples = 2;
    second.totals = {1600, 1620};
    measured.surveys = {first, second};

    Vn20aAssay main;
    main.id = 301;
    main.time = noon + 300;
    main.measure_time = 120;
    main.hole_key = measured.key;
    main.depth = 0;
    main.pallet = p.number;
    main.k = {1.0f, 0.125f, 0};
    main.u = {2.0f, 0.25f, 0};
    main.th = {3.0f, 0.5f, 0};
    main.spectrum.fwhm = 712;
    // No calibration of its own: the nominal 3 keV a channel, at which it is drawn.
    main.spectrum.clock = 121000000;
    main.spectrum.live = 120000000;
    main.spectrum.counts = drawn(1024, 120, 5, {0, 3, 0}, 0.4);
    // A copy, so the time, measuring time, hole key and pallet number are those of the first
    // assay. What differs is set below, and a field added to `main` later is inherited too.
    Vn20aAssay depth = main;
    depth.id = 302;
    depth.depth = 0.5f;
    // The last number is the below-limit mark, set here for K alone. Th below has a negative value
    // without the mark, so the two cases can be told apart.
    depth.k = {0.05f, 0.01f, 1};
    depth.u = {1.5f, 0.2f, 0};
    depth.th = {-0.5f, 0.125f, 0};
    depth.spectrum.fwhm = 705;
    depth.spectrum.clock = 120000000;
    depth.spectrum.live = 118000000;
    depth.spectrum.counts = drawn(1024, 118, 6, {0, 3, 0}, 0.25);
    measured.assays = {main, depth};

    // The two spectra differ in index, seed and by one microsecond in their times, which is enough
    // to tell them apart. Their counts are drawn with the calibration they store, so the lines
    // fall at the right energies.
    for (uint32_t j = 0; j < 2; ++j) {
        Vn20aHoleSpectrum s;
        s.id = 401 + j;
        s.index = j + 1;
        s.spectrum.fwhm = 712;
        s.spectrum.calibration[0] = 0.5f;
        s.spectrum.calibration[1] = 2.9875f;
        s.spectrum.calibration[2] = 1.5e-5f;
        s.spectrum.clock = 60000000 + j;
        s.spectrum.live = 59000000 + j;
        s.spectrum.counts = drawn(1024, 59, 9 + j, {0.5, 2.9875, 1.5e-5});
        measured.spectra.push_back(s);
    }

    // Status and depth keep their defaults, and there are no results.
    Vn20aHole unmeasured;
    unmeasured.id = 102;
    unmeasured.key = 502;
    unmeasured.time = noon - 30;
    unmeasured.row = 0;
    unmeasured.column = 1;

    Vn20aHole bare;
    bare.id = 103;
    bare.key = 503;
    bare.time = noon + 600;
    bare.row = 1;
    bare.column = 0;
    bare.status = 1;
    bare.depth = 2.0f;

    p.holes = {measured, unmeasured, bare};
    return p;
}

// ---- Live data ------------------------------------------------------------------------

Bytes vn20aSpectrumEvent(int kind, uint32_t channels, int32_t act, int32_t total, const std::vector<uint32_t> &counts,
                         uint64_t live, uint64_t clock, uint16_t fwhm)
{
    // P14's spectrum block is P12's for what the tab reads.
    Hz8Spectrum s;
    s.kind = kind;
    s.channels = channels;
    s.act = act;
    s.total = total;
    s.live = live;
    s.clock = clock;
    s.fwhm = fwhm;
    // Without counts a spectrum of 0.98 s is drawn with a fixed seed, so repeated calls give the
    // same one. The drawing stops at 1024 channels, while the channel number in the event stays as
    // asked.
    s.counts = counts.empty() ? drawn(std::min<uint32_t>(channels, 1024), 0.98, 1) : counts;
    return hz8SpectrumEvent(s);
}

// The total lies at offset 2, so it is not aligned; the rest of the 42 bytes stays zero.
Bytes vn20aTotalEvent(int32_t total)
{
    Bytes b(kTotal, 0);
    putU32(b, 2, uint32_t(total));
    return b;
}

int stepVn20a(Simulator &sim, int steps) { return pushSteps(sim, steps, step); }

void addVn20aRun(CommandTable &t)
{
    // The default records are in place before any command is answered.
    for (auto &entry : t.handlers) {
        // The old handler is copied before the entry is replaced; the wrapper would otherwise end
        // up calling itself.
        Handler inner = entry.second;
        entry.second = [inner](Instrument &in, const Request &r) {
            ensureVn20a(in);
            return inner(in, r);
        };
    }
    // Used after the loop above, so a wrapped command still gets its default records first. A code
    // that is not in the table yet is added with a plain ok as its answer.
    auto wrap = [&t](uint16_t code, std::function<void(Instrument &, const Request &)> then) {
        auto it = t.handlers.find(code);
        t.on(code, after(it == t.handlers.end() ? Handler() : it->second, std::move(then)));
    };
    wrap(8307, [](Instrument &in, const Request &r) {
        Vn20aRun &run = vn20aRun(in);
        const int32_t n = int32_t(getU32(r.payload, 0));
        run.sample = 0;
        // A count of zero or less starts the default run of 60 samples. A start during a run
        // begins again at the first sample.
        run.samples = n > 0 ? n : kTickerSamples;
    });
    // The bits are tested in step: 4 asks for single spectra and 2 for totals. The accumulation
    // does not depend on them.
    wrap(8016, [](Instrument &in, const Request &r) { vn20aRun(in).filter = getU32(r.payload, 0); });
    wrap(8308, [](Instrument &in, const Request &) {
        Vn20aRun &run = vn20aRun(in);
        // Zero samples makes step leave the accumulation out, while spectra and totals asked for
        // by the filter go on.
        run.samples = 0;
        run.sample = 0;
    });
}

} // namespace orvsim
