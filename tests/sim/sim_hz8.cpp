/*
 * Simulates an instrument that keeps running between commands: handlers hooked onto the engine's
 * table change the Hz8Run state, and step() turns that state into spectrum and total-count events.
 * Default records go in once, ahead of the first command or step, and come either from here or
 * from the RunProfile registered for the device type. Profiles sit in one process-wide map and are
 * looked up when a command or step runs, so a profile must be registered before the instrument's
 * first command. The builders further down depend only on their arguments and lay out records and
 * events at fixed byte offsets, for the handlers and for tests alike.
 */
#include "tests/sim/sim_hz8.h"

#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8_methods.h"
#include "tests/sim/sim_p12_records.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_ticker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <utility>

namespace orvsim {

namespace {

const size_t kParams = 1398, kStatus = 372, kVersions = 415, kNames = 324, kMemory = 92;
// kSpectrum leaves out the 2-byte kind word that comes first in the event, so a whole spectrum
// event has 4222 bytes.
const size_t kSpectrum = 4220, kTotal = 50, kPulse = 8220, kKey = 8;
// Fills the pulse event exactly: 28 + 4 * 2048 = 8220 = kPulse.
const int kPulseMax = 2048;
const int32_t kDefaultSamples = 300;
const uint32_t kScreenKind = 8, kPrepareCode = 8411;

// The counts of `scale` seconds of a Cs-137 source (220.6 of 1024 channels) over the
// room's background.
std::vector<uint32_t> drawnCounts(uint32_t channels, uint32_t scale, uint32_t seed)
{
    // The energy range stays at 3072 keV whatever the channel count, so the peak keeps its energy:
    // 1024 channels give 3 keV each and put 661.7 keV at 220.6, while 256 give 12 keV each and put
    // it near 55. The lower bound of 1 avoids a division by zero.
    EnergyScale e;
    e.a1 = 3072.0 / std::max<uint32_t>(channels, 1);
    return detectorSpectrum(cesiumSource(300), e, int(channels), 0.98 * scale, seed);
}

// A function-local static is built on first use, so static initialisers in other source files can
// register a profile whatever order they run in.
std::map<int, RunProfile> &profiles()
{
    static std::map<int, RunProfile> p;
    return p;
}

// A type without a profile gets a default-constructed one, whose null hooks select the HZ-8
// behaviour at each place of use.
const RunProfile &profileOf(const Instrument &in)
{
    static const RunProfile hz8;
    const auto it = profiles().find(in.deviceType());
    return it == profiles().end() ? hz8 : it->second;
}

// Runs ahead of commands and steps and does its work once per instrument. The flag is set before
// anything is installed, so a nested call returns at once.
void ensureHz8(Instrument &in)
{
    Hz8Run &run = hz8Run(in);
    if (run.installed) return;
    run.installed = true;
    const auto own = profiles().find(in.deviceType());
    // A registered profile replaces the HZ-8 defaults completely: with a null install hook the
    // instrument starts with no default records at all.
    if (own != profiles().end()) {
        if (own->second.install) own->second.install(in);
        return;
    }
    // Records a test placed before the first command stay.
    HandheldState &h = handheldState(in);
    const Hz8Setup s;
    h.records.emplace(8201, hz8Params(s));
    h.records.emplace(8203, hz8Status(s.stabilised, s.bg_stab));
    h.records.emplace(8001, hz8Versions(s.version));
    h.records.emplace(8345, hz8MethodNames(s.methods));
    h.records.emplace(8319, hz8MemoryUsage(s));
    // The methods are built from the name record now in place, which may be one a test put there,
    // so that names and methods agree. Methods already present are left alone.
    if (h.methods.empty()) installHz8Methods(in, h.records[8345]);
}

// The events of one step.
StepEvents step(Instrument &in)
{
    ensureHz8(in);
    Hz8Run &run = hz8Run(in);
    std::vector<std::pair<uint16_t, Bytes>> out;
    ++run.steps;
    if (run.accumulation && run.sample < run.samples) {
        ++run.sample;
        // Both sizes describe the same sample. Sample 5 carries clock 5000000 and live 4900000,
        // the same 98 % that drawnCounts applies to its counts.
        for (uint32_t channels : {1024u, 256u}) {
            Hz8Spectrum s;
            s.kind = run.accumulation;
            s.channels = channels;
            s.act = run.sample;
            s.total = run.samples;
            s.clock = uint64_t(run.sample) * 1000000u;
            s.live = uint64_t(run.sample) * 980000u;
            s.scale = uint32_t(run.sample);
            out.emplace_back(10002, hz8SpectrumEvent(s));
        }
        // The spectra of the last sample are already queued, so the closing events follow them.
        // The kind is cleared only after the hook has run, and from the next step on no more
        // spectra of this measurement are sent. Kind 4 has no closing events.
        if (run.sample >= run.samples) {
            const RunProfile &p = profileOf(in);
            if (p.finished && run.accumulation != 4)
                for (auto &e : p.finished(in, run.accumulation)) out.push_back(std::move(e));
            run.accumulation = 0;
        }
    }
    // The live stream does not depend on an accumulation, so one step can send both. Using the
    // step number as seed gives each step its own draw, and the total left at 0 keeps the finished
    // flag in the event clear.
    if (run.filter & 4) {
        for (uint32_t channels : {1024u, 256u}) {
            Hz8Spectrum s;
            s.kind = 1;
            s.channels = channels;
            s.clock = 1000000u;
            s.live = 980000u;
            s.counts = drawnCounts(channels, 1, run.steps);
            out.emplace_back(10002, hz8SpectrumEvent(s));
        }
    }
    if (run.filter & 2) {
        // Gives a repeatable variation from -20 to 20 without a random generator. Step 1: 37 % 41
        // - 20 = 17, so the event carries 1517, 34 and 6.
        const int32_t wobble = int32_t((run.steps * 37u) % 41u) - 20;
        const RunProfile &p = profileOf(in);
        out.emplace_back(10005, (p.total ? p.total : hz8TotalEvent)(1500 + wobble, 30 + wobble / 4, 5 + (wobble & 3)));
    }
    return out;
}

// Changes the stored record as well as sending it, so a later read of 8203 agrees with the event.
void setStatusWord(Instrument &in, int32_t bgStab)
{
    HandheldState &h = handheldState(in);
    Bytes &status = h.records[8203];
    const RunProfile &p = profileOf(in);
    if (p.status) {
        status = p.status(in, bgStab);
    } else {
        // A record of the right size keeps its other bytes, including those a test placed; a
        // missing one or one of another size is rebuilt first, so that offset 274 lies inside it.
        if (status.size() != kStatus) status = hz8Status(true, 0);
        putU32(status, 274, uint32_t(bgStab));
    }
    in.pushEvent(10007, status);
}

// A screen record a test placed in the store itself stays as it is.
void redrawScreen(Instrument &in)
{
    Hz8Run &run = hz8Run(in);
    auto &records = handheldState(in).store.records;
    const auto key = std::make_pair(int(kScreenKind), 0u);
    auto it = records.find(key);
    // A stored screen equal to the last one drawn here is our own and may be replaced. One that
    // differs was placed by a test.
    if (it != records.end() && it->second != run.drawn_screen) return;
    run.drawn_screen = hz8Screen(run);
    records[key] = run.drawn_screen;
}

// orvane-sim: one step a second.
Ticker ticker({12}, 1000, [](Simulator &sim) { stepHz8(sim); });

} // namespace

Hz8Run &hz8Run(Instrument &in) { return in.state<Hz8Run>(); }

void setRunProfile(int deviceType, const RunProfile &profile) { profiles()[deviceType] = profile; }

void setRunDefaults(int deviceType, void (*install)(Instrument &))
{
    // Starts from an empty profile, so this call also drops hooks and sample counts registered
    // earlier for the type.
    RunProfile p;
    p.install = install;
    setRunProfile(deviceType, p);
}

void installHz8(Instrument &in, const Hz8Setup &s)
{
    // Marking the defaults as installed keeps ensureHz8 from running its own installation later.
    // Unlike there, the records below are assigned and not emplaced, so they replace what is held.
    hz8Run(in).installed = true;
    HandheldState &h = handheldState(in);
    h.records[8201] = hz8Params(s);
    h.records[8203] = hz8Status(s.stabilised, s.bg_stab);
    h.records[8001] = hz8Versions(s.version);
    h.records[8345] = hz8MethodNames(s.methods);
    h.records[8319] = hz8MemoryUsage(s);
    installHz8Methods(in, h.records[8345]);
}

int stepHz8(Simulator &sim, int steps) { return pushSteps(sim, steps, step); }

void pushHz8Key(Simulator &sim, uint32_t code) { sim.pushEvent(10003, hz8KeyEvent(code)); }

Bytes hz8Params(const Hz8Setup &s)
{
    Bytes b(kParams, 0);
    // The pattern goes in first and the fields are written over it, so it survives only in bytes
    // that no field covers. Setting the low bit is what rules out zero bytes.
    if (s.pattern) {
        std::mt19937 g(s.pattern);
        for (auto &c : b) c = uint8_t(g() | 1);
    }
    // Fields left off or cleared.
    for (size_t at : {22, 26, 102, 110, 156, 160, 838, 1130, 1246, 1254, 1262, 1358}) putU32(b, at, 0);
    putU16(b, 136, 0);
    putText(b, 164, 32, "");
    putText(b, 894, 24, "");
    putText(b, 918, 16, "");
    putText(b, 934, 16, "");
    putU16(b, 0, 60); // identification time
    putU16(b, 2, 1);  // Sv
    putU32(b, 6, s.branding);
    // The detector sits in the low byte and the identification option in bit 8: detector 1 with
    // identification gives 0x101.
    putU32(b, 14, uint32_t(s.detector) | (s.identification ? 0x100u : 0u));
    putU32(b, 18, 13); // UTC+1
    putU32(b, 34, s.cloud ? 1 : 0);
    putText(b, 38, 64, s.cloud ? "cloud.example.org" : "");
    putU32(b, 106, 300000);
    putU16(b, 134, 2);
    putU16(b, 138, 1); // internal GPS on
    putU32(b, 140, 800);
    putU32(b, 144, 2500);
    putU32(b, 148, 120);
    putU32(b, 152, 10);
    putU32(b, 196, 8080);
    putText(b, 200, 32, "192.168.1.20");
    putU32(b, 268, 10);
    putU16(b, 272, 30);
    putU16(b, 274, 1);
    putf(b, 296, s.hv);
    putf(b, 300, s.gain);
    putf(b, 304, s.fwhm);
    putU32(b, 320, 4000);
    putf(b, 324, 1080.0f);
    putf(b, 328, 1.0f);
    putU32(b, 332, 2000);
    putU32(b, 336, 8);
    putU32(b, 340, 100);
    putU32(b, 344, 200);
    putU32(b, 348, 1);
    putU32(b, 352, 1);
    putU16(b, 404, 1);
    putU32(b, 406, 4);
    putU32(b, 410, 3);
    putU16(b, 542, 1);
    putf(b, 544, 5000.0f); // 5 µSv
    putU32(b, 548, 4);
    putU16(b, 552, 1);
    putf(b, 554, 10.0f); // 10 µSv/h
    putU32(b, 558, 3);
    putU32(b, 562, 4);
    putU16(b, 832, 60);
    putU16(b, 834, 2);
    putU16(b, 836, 3);
    putU32(b, 950, 1);
    putU32(b, 954, 365u * 86400u);
    putf(b, 958, 0.5f);
    putf(b, 966, 1.0f);
    putf(b, 970, 1000.0f);
    putU16(b, 974, 1);
    putU32(b, 1114, 60);
    putU32(b, 1118, 600);
    putU32(b, 1122, 3600);
    putU32(b, 1126, 300);
    putf(b, 1134, 10.0f);
    const float fix[10] = {0, 5, 2, 1, 0.05f, 0.5f, 0, 0, 0, 3};
    // Ten consecutive floats, at bytes 1138 to 1174.
    for (int i = 0; i < 10; ++i) putf(b, 1138 + 4 * size_t(i), fix[i]);
    putf(b, 1250, 1.0f);
    putf(b, 1258, 0.8f);
    // The last word of the record: 1394 + 4 = 1398 = kParams.
    putU32(b, 1394, s.active_method);
    return b;
}

Bytes hz8Status(bool stabilised, int32_t bgStab)
{
    Bytes b(kStatus, 0);
    b[56] = stabilised ? 1 : 0;
    // The same offset that setStatusWord rewrites in place; the two must stay in step.
    putU32(b, 274, uint32_t(bgStab));
    return b;
}

Bytes hz8Versions(const std::string &text)
{
    Bytes b(kVersions, 0);
    putText(b, 0, std::min(text.size(), kVersions), text);
    return b;
}

Bytes hz8MethodNames(const std::vector<std::string> &names)
{
    Bytes b(kNames, 0);
    // Twenty 16-byte slots after the count fill the record: 4 + 16 * 20 = 324. Further names are
    // dropped, and the count covers only those kept.
    const size_t n = std::min<size_t>(names.size(), 20);
    putU32(b, 0, uint32_t(n));
    for (size_t i = 0; i < n; ++i) putText(b, 4 + 16 * i, 16, names[i]);
    return b;
}

Bytes hz8MemoryUsage(const Hz8Setup &s)
{
    Bytes b(kMemory, 0);
    // The offsets are named after the two sides of the slash in the display: the capacity goes
    // into the first block and the used figure 60 bytes later. The default survey puts 10000 at
    // byte 4 and 340 at byte 64.
    const struct {
        size_t after, before;
        const Hz8Usage &u;
    } tables[] = {{0, 60, s.ident},  {4, 64, s.survey}, {8, 68, s.stab},
                  {16, 76, s.alarm}, {24, 84, s.log},   {28, 88, s.assay}};
    for (const auto &t : tables) {
        putU32(b, t.after, t.u.capacity);
        putU32(b, t.before, t.u.used);
    }
    return b;
}

Bytes hz8SpectrumEvent(const Hz8Spectrum &s)
{
    Bytes b(2 + kSpectrum, 0);
    putU16(b, 0, uint16_t(s.kind));
    const size_t o = 2;
    // Limits the counts to the room there is, 124 + 4 * 1024 = 4220 bytes, while the channel word
    // below keeps the number asked for.
    const uint32_t n = std::min<uint32_t>(s.channels, 1024);
    putU32(b, o + 0, s.channels);
    putU16(b, o + 4, s.fwhm);
    putU32(b, o + 50, uint32_t(s.act));
    putU32(b, o + 54, uint32_t(s.total));
    // Set on the last sample only, such as 3 of 3. A total of 0, as in live spectra, never sets
    // it.
    putU32(b, o + 102, s.total > 0 && s.act >= s.total ? 1 : 0);
    put64(b, o + 106, s.clock);
    put64(b, o + 114, s.live);
    // Counts given by the caller are used as they are, and channels beyond their end stay zero.
    // Otherwise they are drawn with a fixed seed, and a scale of 0 is taken as 1.
    const std::vector<uint32_t> counts =
        s.counts.empty() ? drawnCounts(n, std::max<uint32_t>(s.scale, 1), 7) : s.counts;
    uint32_t total = 0;
    for (uint32_t i = 0; i < n && i < counts.size(); ++i) {
        putU32(b, o + 124 + 4 * size_t(i), counts[i]);
        total += counts[i];
    }
    // The sum has only 16 bits here, so it stops at 65535 instead of wrapping round.
    putU16(b, o + 122, uint16_t(std::min<uint32_t>(total, 65535)));
    return b;
}

Bytes hz8TotalEvent(int32_t first, int32_t second, int32_t third)
{
    Bytes b(kTotal, 0);
    putU32(b, 2, uint32_t(first));
    putU32(b, 6, uint32_t(second));
    putU32(b, 14, uint32_t(third));
    return b;
}

Bytes hz8PulseEvent(const std::vector<int32_t> &samples, int count)
{
    Bytes b(kPulse, 0);
    // A count of 0 or more is announced as given, whatever the number of samples, so a test can
    // make the two disagree.
    putU16(b, 2, uint16_t(count < 0 ? samples.size() : size_t(count)));
    for (size_t i = 0; i < samples.size() && i < size_t(kPulseMax); ++i) putU32(b, 28 + 4 * i, uint32_t(samples[i]));
    return b;
}

Bytes hz8KeyEvent(uint32_t code)
{
    Bytes b(kKey, 0);
    putU32(b, 4, code);
    return b;
}

Bytes hz8Bmp(int width, int height, int bits, const std::vector<uint8_t> &pixels)
{
    // Rows bottom-up, each padded to 4 bytes; 16-colour images carry a palette.
    const int w = std::max(width, 1), h = std::max(height, 1);
    const bool paletted = bits == 4;
    // Rounds a row up to a multiple of 4 bytes: 5 pixels take 3 bytes at 4 bits, padded to 4, and
    // 15 bytes at 24 bits, padded to 16.
    const size_t row = paletted ? ((size_t(w) + 1) / 2 + 3) / 4 * 4 : (size_t(w) * 3 + 3) / 4 * 4;
    const size_t head = 14 + 40 + (paletted ? 16 * 4 : 0);
    Bytes b(head + row * size_t(h), 0);
    b[0] = 'B';
    b[1] = 'M';
    putU32(b, 2, uint32_t(b.size()));
    putU32(b, 10, uint32_t(head));
    putU32(b, 14, 40);
    putU32(b, 18, uint32_t(w));
    putU32(b, 22, uint32_t(h));
    putU16(b, 26, 1);
    putU16(b, 28, uint16_t(paletted ? 4 : 24));
    putU32(b, 34, uint32_t(row * size_t(h)));
    putU32(b, 38, 2835);
    putU32(b, 42, 2835);
    static const uint32_t palette[16] = {0x000000, 0x102040, 0x2060A0, 0xE0E0E0, 0x40C040, 0xF0C020,
                                         0xC03030, 0x808080, 0xFFFFFF, 0x304860, 0x60A0E0, 0x205020,
                                         0xA0A0A0, 0x503010, 0x8040C0, 0x00A0A0};
    if (paletted) {
        putU32(b, 46, 16);
        // Written little-endian, a 0xRRGGBB value lands as blue, green, red and a zero byte, the
        // order BMP palettes use.
        for (int i = 0; i < 16; ++i) putU32(b, 54 + 4 * size_t(i), palette[i]);
    }
    for (int y = 0; y < h; ++y) {
        // The input has its top row first, so row 0 goes to the end of the file.
        uint8_t *out = b.data() + head + row * size_t(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const size_t at = size_t(y) * size_t(w) + size_t(x);
            // Missing pixels take colour 0, and the mask keeps the index inside the 16-entry
            // palette.
            const uint8_t c = at < pixels.size() ? uint8_t(pixels[at] & 15) : 0;
            if (paletted) {
                // Two pixels share a byte, the left one in the high half. Or-ing them in relies on
                // the buffer having been zeroed.
                out[x / 2] |= (x % 2 == 0) ? uint8_t(c << 4) : c;
            } else {
                out[3 * x] = uint8_t(palette[c]);
                out[3 * x + 1] = uint8_t(palette[c] >> 8);
                out[3 * x + 2] = uint8_t(palette[c] >> 16);
            }
        }
    }
    return b;
}

Bytes hz8Screen(const Hz8Run &run)
{
    if (!run.screen_image.empty()) return run.screen_image;
    // The minimum of 8 keeps the divisions by 8 below from giving a bar of no height.
    const int w = run.screen_oversize ? 320 : std::max(run.screen_width, 8);
    const int h = run.screen_oversize ? 240 : std::max(run.screen_height, 8);
    // A title bar, a 3 x 3 menu whose highlighted tile follows the keys, and a bar
    // along the bottom that grows with every key.
    std::vector<uint8_t> px(size_t(w) * size_t(h), 1);
    const int bar = h / 8;
    for (int y = 0; y < bar; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = 2;
    // At 320 x 240 the menu runs from row 42 to row 210, which makes tiles of 96 x 56 with a
    // 2-pixel gap inside each edge.
    const int top = bar + h / 20, bottom = h - h / 8;
    const int tileW = (w - w / 10) / 3, tileH = (bottom - top) / 3;
    for (int t = 0; t < 9; ++t) {
        const int x0 = w / 20 + (t % 3) * tileW, y0 = top + (t / 3) * tileH;
        const uint8_t colour = t == run.cursor ? 5 : 9;
        for (int y = y0 + 2; y < y0 + tileH - 2 && y < h; ++y)
            for (int x = x0 + 2; x < x0 + tileW - 2 && x < w; ++x) px[size_t(y) * w + x] = colour;
    }
    // The bar has 16 lengths and then starts again: at width 320, no keys give 20 pixels, 15 keys
    // give 320 and 16 keys give 20.
    const int filled = int((run.keys % 16 + 1) * uint32_t(w) / 16);
    for (int y = bottom + 2; y < h - 2; ++y)
        for (int x = 0; x < filled && x < w; ++x) px[size_t(y) * w + x] = 4;
    return hz8Bmp(w, h, run.screen_oversize ? 24 : 4, px);
}

void addHz8Run(CommandTable &t)
{
    // The default records are in place before any command is answered.
    beforeEach(t, ensureHz8);
    auto wrap = [&t](uint16_t code, std::function<void(Instrument &, const Request &)> then) {
        onAccepted(t, code, std::move(then));
    };
    // Starting replaces any measurement still running. Only kind 4 takes its sample count from the
    // request; a count of 0, or one that is negative as a signed number, becomes 300.
    const auto startAccumulation = [](int kind) {
        return [kind](Instrument &in, const Request &r) {
            Hz8Run &run = hz8Run(in);
            const RunProfile &p = profileOf(in);
            const int32_t n = kind == 4   ? int32_t(getU32(r.payload, 0))
                              : kind == 3 ? p.assay_samples
                              : kind == 6 ? p.identify_samples
                                          : p.stab_samples;
            run.accumulation = kind;
            run.sample = 0;
            run.samples = n > 0 ? n : kDefaultSamples;
        };
    };
    const auto stopAccumulation = [](int kind) {
        return [kind](Instrument &in, const Request &) {
            Hz8Run &run = hz8Run(in);
            // A stop ends only its own kind: 8308 during an assay leaves the assay running. A
            // measurement stopped this way sends no closing events.
            if (run.accumulation == kind) run.accumulation = 0;
        };
    };
    wrap(8307, startAccumulation(4));
    wrap(8308, stopAccumulation(4));
    wrap(8309, startAccumulation(3));
    wrap(8310, stopAccumulation(3));
    // Generations without an identification or a Cs-137 stabilisation do not learn them here.
    const struct {
        uint16_t start, stop;
        int kind;
    } more[] = {{8325, 8326, 6}, {8304, 8305, 2}};
    for (const auto &m : more)
        if (t.handlers.count(m.start) && t.handlers.count(m.stop)) {
            wrap(m.start, startAccumulation(m.kind));
            wrap(m.stop, stopAccumulation(m.kind));
        }
    // The whole word is kept and step() tests its bits one by one, so 6 turns on both live spectra
    // and total counts.
    wrap(8016, [](Instrument &in, const Request &r) { hz8Run(in).filter = getU32(r.payload, 0); });
    // Generations without the background-stabilisation switch do not learn it here.
    if (t.handlers.count(8211))
        wrap(8211, [](Instrument &in, const Request &r) { setStatusWord(in, int32_t(getU32(r.payload, 0))); });
    wrap(8041, [](Instrument &in, const Request &r) {
        Hz8Run &run = hz8Run(in);
        const uint32_t key = getU32(r.payload, 0);
        ++run.keys;
        run.last_key = key;
        // Adding 2 modulo 3 steps back by one with wrap-around. From tile 4, key 103 goes to tile
        // 1 and, pressed again, to tile 7. Other keys are counted but do not move the cursor.
        const int row = run.cursor / 3, col = run.cursor % 3;
        if (key == 103) run.cursor = ((row + 2) % 3) * 3 + col;
        if (key == 108) run.cursor = ((row + 1) % 3) * 3 + col;
        if (key == 105) run.cursor = row * 3 + (col + 2) % 3;
        if (key == 106) run.cursor = row * 3 + (col + 1) % 3;
    });
    // The screen is drawn when it is asked for, so that it shows the latest keys.
    auto prepare = t.handlers.find(kPrepareCode);
    if (prepare != t.handlers.end()) {
        // The old handler is copied before its table entry is overwritten, since the new one has
        // to call it.
        Handler inner = prepare->second;
        prepare->second = [inner](Instrument &in, const Request &r) {
            // This runs before the inner handler has checked the request, so the size is tested
            // here before the kind is read. Short requests pass through for the inner handler to
            // answer.
            if (r.payload.size() >= 4 && getU32(r.payload, 0) == kScreenKind) redrawScreen(in);
            return inner(in, r);
        };
    }
}

} // namespace orvsim
