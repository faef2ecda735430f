/*
 * Plays a PL-2 on top of the shared handheld state: it supplies default records, lays out the
 * streamed events byte by byte and draws the screen as a PNG. The handlers added by addPl2Run only
 * change the Pl2Run state; step() reads that state and returns the events to push, so an 8307 or
 * 8016 shows its effect at the next step. ensurePl2 runs before commands, steps and sample filling
 * and adds just what is absent, while installPl2 overwrites.
 */
#include "tests/sim/sim_pl2.h"

#include "tests/sim/sim_detector.h"

#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8.h"
#include "tests/sim/sim_pl2_records.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>

namespace orvsim {

namespace {

// Sizes in bytes. kSpectrumHead is also the offset of the first count, so a 256-channel event
// takes 228 + 4 x 256 = 1252 bytes.
const size_t kParams = 1408, kVersions = 447, kSpectrumHead = 228, kTotal = 42, kProgress = 20;
const size_t kMaxChannels = 1024;
const uint32_t kScreenKind = 8;

// PNG wants the most significant byte first: 0x0102 is appended as 00 00 01 02.
void putBE32(Bytes &b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

uint32_t crc32(const uint8_t *p, size_t n, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length counts the data alone, but the checksum covers the type as well, which is why the two
// are joined in `body` first.
void chunk(Bytes &png, const char type[4], const Bytes &data)
{
    putBE32(png, uint32_t(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    putBE32(png, crc32(body.data(), body.size()));
}

// `seconds` of a Cs-137 source (channel 220.6 of 1024) over the room's background.
std::vector<uint32_t> drawn(uint32_t channels, double seconds, uint32_t seed)
{
    EnergyScale e;
    // Both spectrum sizes span the same 3072 keV: 3 keV a channel at 1024 channels, 12 at 256. The
    // lower bound of 1 avoids a division by zero.
    e.a1 = 3072.0 / std::max<uint32_t>(channels, 1);
    return detectorSpectrum(cesiumSource(300), e, int(channels), seconds, seed);
}

// The installed flag makes repeated calls return at once and also protects a set that installPl2
// placed earlier. emplace leaves a key that is already there untouched.
void ensurePl2(Instrument &in)
{
    Pl2Run &run = pl2Run(in);
    if (run.installed) return;
    run.installed = true;
    // Records a test placed before the first command stay.
    HandheldState &h = handheldState(in);
    const Pl2Setup s;
    // The versions record stays the engine's, which carries the shared firmware version.
    h.records.emplace(8201, pl2Params(s));
    run.screen = pl2Screen(s.screen_width, s.screen_height, 0);
    h.store.records.emplace(std::make_pair(int(kScreenKind), 0u), run.screen);
    if (h.store.list_kinds.empty()) pl2::setupStore(h.store);
}

StepEvents step(Instrument &in)
{
    ensurePl2(in);
    Pl2Run &run = pl2Run(in);
    std::vector<std::pair<uint16_t, Bytes>> out;
    ++run.steps;
    // The sequence runs from 1 to the length: with length 3, three steps push spectra and the
    // third one ends the accumulation.
    if (run.accumulating && run.sequence < run.length) {
        ++run.sequence;
        for (uint32_t channels : {1024u, 256u}) {
            Pl2Spectrum s;
            s.channels = channels;
            s.sequence = uint16_t(run.sequence);
            s.clock = run.sequence * 1000u;
            s.live = run.sequence * 980u;
            // Drawn afresh for the whole live time so far (2.94 s at sequence 3), not added to the
            // previous step's counts. The sequence is the seed.
            s.counts = drawn(channels, 0.98 * run.sequence, run.sequence);
            out.emplace_back(10008, pl2SpectrumEvent(s));
        }
        if (run.sequence >= run.length) run.accumulating = false;
    }
    // The PL-2 streams its single spectra and totals once the filter asks for them.
    if (run.filter & 0x0004u) {
        for (uint32_t channels : {1024u, 256u}) {
            Pl2Spectrum s;
            s.channels = channels;
            s.clock = 1000;
            s.live = 980;
            // A single spectrum covers one step only; the step number as seed changes from one
            // step to the next.
            s.counts = drawn(channels, 0.98, run.steps);
            out.emplace_back(10002, pl2SpectrumEvent(s));
        }
    }
    if (run.filter & 0x0002u) {
        // Stays within -20 to 20 and takes each of the 41 values once before repeating, as 37 and
        // 41 share no factor. Step 1 gives 37 - 20 = 17, hence totals of 1517, 34 and 6.
        const int32_t wobble = int32_t((run.steps * 37u) % 41u) - 20;
        out.emplace_back(10005, pl2TotalEvent(1500 + wobble, 30 + wobble / 4, 5 + (wobble & 3)));
    }
    return out;
}

// orvane-sim: one step a second.
Ticker ticker({11}, 1000, [](Simulator &sim) { stepPl2(sim); });

// orvane-sim: the picture and a few records of every kind are there from the start.
SampleRecords samples({11}, [](Instrument &in) {
    // Must come first: without the default parameters, records[8201] below would create an empty
    // record instead of finding the full one.
    ensurePl2(in);
    pl2::addSamples(handheldState(in));
    // Inside the page's editors: the tests' edge values (a GM etalon of 999.5 nSv/h,
    // reference spectra kept 1.5 h) are not what a unit holds.
    Bytes &params = handheldState(in).records[8201];
    putf(params, 1108, 500.0f);
    putU32(params, 1400, 7200);
});

} // namespace

Pl2Run &pl2Run(Instrument &in) { return in.state<Pl2Run>(); }

// Replaces the parameters, versions and picture even where a test has placed its own. Setting the
// flag keeps a later ensurePl2 from doing anything; a running accumulation and the event filter
// are left as they are.
void installPl2(Instrument &in, const Pl2Setup &s)
{
    Pl2Run &run = pl2Run(in);
    run.installed = true;
    HandheldState &h = handheldState(in);
    h.records[8201] = pl2Params(s);
    h.records[8001] = pl2Versions(s.version);
    run.screen = pl2Screen(s.screen_width, s.screen_height, 0);
    h.store.records[{int(kScreenKind), 0u}] = run.screen;
    if (h.store.list_kinds.empty()) pl2::setupStore(h.store);
}

int stepPl2(Simulator &sim, int steps) { return pushSteps(sim, steps, step); }

Bytes pl2Params(const Pl2Setup &s)
{
    Bytes b(kParams, 0);
    // The pattern goes in before the fields, which then overwrite their own bytes; what stays
    // visible is the space between them. Setting the low bit keeps each pattern byte non-zero, and
    // seed 0 leaves the gaps zero.
    if (s.pattern) {
        std::mt19937 g(s.pattern);
        for (auto &c : b) c = uint8_t(g() | 1);
    }
    putU16(b, 0, s.ident_time);
    putU16(b, 2, 1);                       // Sv
    putU32(b, 6, 0);
    putU32(b, 10, 1);
    putU16(b, 134, 2);
    putU16(b, 136, 0);
    putU16(b, 138, 1);
    putU32(b, 140, 800);
    putU32(b, 144, 2500);
    putU32(b, 268, 10);
    putU16(b, 272, 30);
    putU16(b, 274, 1);
    putU32(b, 396, 2);
    putU32(b, 400, 4);
    putU16(b, 404, 1);
    const uint32_t gamma[4] = {50, 100, 200, 400};
    putU32(b, 406, gamma[0]);
    putU32(b, 410, 3);
    // The first level sits at 406, apart from the others: the word at 410 lies between it and
    // those at 414, 418 and 422.
    for (int i = 1; i < 4; ++i) putU32(b, 414 + 4 * size_t(i - 1), gamma[i]);
    putU16(b, 542, 1);
    putf(b, 544, 5000.0f); // 5 µSv
    putU32(b, 548, 4);
    putU16(b, 552, 1);
    putf(b, 554, 2500.0f); // 2.5 µSv/h
    putU32(b, 558, 3);
    putU32(b, 562, 4);
    for (int i = 0; i < 3; ++i) putf(b, 566 + 4 * size_t(i), 10000.0f * float(i + 2));
    for (int i = 0; i < 3; ++i) putf(b, 578 + 4 * size_t(i), 5000.0f * float(i + 2));
    putU16(b, 694, 1);
    putU32(b, 696, 5);
    putU32(b, 700, 10);
    for (int i = 0; i < 3; ++i) putU32(b, 704 + 4 * size_t(i), uint32_t(10 * (i + 2)));
    putU16(b, 832, 60);
    putU16(b, 834, 3);
    putU16(b, 836, 4);
    putU32(b, 950, 1);
    putU32(b, 954, 365);
    putf(b, 958, 0.5f);
    putf(b, 962, 2.7f); // GM dead time with a fraction
    putf(b, 966, 1.25f);
    putf(b, 970, 2500000.0f); // NaI etalon 2.5 mGy/h
    putU16(b, 974, 0);
    putf(b, 976, 0.25f);
    putU32(b, 984, 500);
    putf(b, 1104, 0.98f);
    putf(b, 1108, 999.5f); // GM etalon 999.5 nSv/h
    putU16(b, 1112, 1);
    putU32(b, 1114, 60);
    putU32(b, 1118, 600);
    putU32(b, 1122, 1);
    putU32(b, 1126, 0);
    putU32(b, 1244, 1);
    // Mixes signs on purpose of range: entry 1 is -10, entry 2 is 50, entry 16 is 400. Negative
    // values are stored as two's complement.
    for (int n = 0; n < 17; ++n) putU32(b, 1280 + 4 * size_t(n), uint32_t(int32_t(n % 2 ? -10 * n : 25 * n)));
    // Writes the full 32 bytes, so no pattern remains behind a short passphrase. A longer one is
    // cut, and one of 32 characters or more has no closing zero.
    for (size_t i = 0; i < 32; ++i) b[1364 + i] = i < s.passphrase.size() ? uint8_t(s.passphrase[i]) : 0;
    putU32(b, 1396, 1);
    putU32(b, 1400, 5400);                 // 1.5 hours
    putU16(b, 1404, 0);
    putU16(b, 1406, 1);
    return b;
}

Bytes pl2Versions(const std::string &text)
{
    Bytes b(kVersions, 0);
    // A text of 447 bytes or more fills the record and leaves no closing zero.
    std::memcpy(b.data(), text.data(), std::min(text.size(), kVersions));
    return b;
}

Bytes pl2SpectrumEvent(const Pl2Spectrum &s)
{
    // Limits the counts written, not the channel field, which still carries the number asked for.
    const uint32_t n = std::min<uint32_t>(s.channels, kMaxChannels);
    Bytes b(kSpectrumHead + 4 * size_t(n), 0);
    putU32(b, 0, s.channels);
    putU16(b, 4, s.fwhm);
    putU16(b, 6, s.sequence);
    putU32(b, 110, s.clock);
    putU32(b, 114, s.live);
    const std::vector<uint32_t> counts = s.counts.empty() ? drawn(n, 0.98, s.sequence) : s.counts;
    uint32_t total = 0;
    // A short count list leaves the remaining channels zero, and the total at 164 sums just the
    // counts written here.
    for (uint32_t i = 0; i < n && i < counts.size(); ++i) {
        putU32(b, kSpectrumHead + 4 * size_t(i), counts[i]);
        total += counts[i];
    }
    putU32(b, 164, total);
    return b;
}

// The total, pulse and key records lie as the HZ-8's; the total record is shorter.
Bytes pl2TotalEvent(int32_t gamma, int32_t gm, int32_t neutrons)
{
    Bytes b = hz8TotalEvent(gamma, gm, neutrons);
    b.resize(kTotal);
    return b;
}

Bytes pl2PulseEvent(const std::vector<int32_t> &samples, int count) { return hz8PulseEvent(samples, count); }

Bytes pl2KeyEvent(uint32_t code) { return hz8KeyEvent(code); }

Bytes pl2ProgressEvent(uint32_t kind, uint32_t progress, uint32_t flag)
{
    Bytes b(kProgress, 0);
    putU32(b, 0, kind);
    putU32(b, 4, progress);
    putU32(b, 8, flag);
    return b;
}

Bytes pngImage(int width, int height, const std::vector<uint8_t> &palette, const std::vector<uint8_t> &indices)
{
    const int w = std::max(width, 1), h = std::max(height, 1);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    putBE32(ihdr, uint32_t(w));
    putBE32(ihdr, uint32_t(h));
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});  // 8-bit palette indices, no interlace
    chunk(png, "IHDR", ihdr);
    // Keeps whole (r, g, b) entries and at most 256 of them: 10 bytes become 9. An indexed image
    // needs at least one entry, so an empty palette becomes black.
    Bytes plte(palette.begin(), palette.begin() + long(std::min<size_t>(palette.size() / 3 * 3, 768)));
    if (plte.empty()) plte = {0, 0, 0};
    chunk(png, "PLTE", plte);
    // Every row behind its filter byte 0, in stored (uncompressed) deflate blocks.
    Bytes raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            raw.push_back(i < indices.size() ? indices[i] : 0);
        }
    }
    Bytes z = {0x78, 0x01};
    // A stored block's length field has 16 bits, hence the limit of 65535. A 240 x 320 picture has
    // 320 x 241 = 77120 raw bytes and takes two blocks, of 65535 and 11585.
    for (size_t at = 0;; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        // The format repeats the length as its complement, low byte first like the length itself.
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        if (last) break;
    }
    // Adler-32 over the uncompressed rows, filter bytes included; it closes the zlib stream with
    // its high byte first.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBE32(z, b << 16 | a);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return png;
}

Bytes pl2Screen(int width, int height, uint32_t steps)
{
    const int w = std::max(width, 8), h = std::max(height, 8);
    // White frame, a blue title bar, a green dose-rate bar that grows with the steps, grey ground.
    const std::vector<uint8_t> palette = {255, 255, 255, 20, 60, 140, 40, 180, 60, 230, 230, 225};
    std::vector<uint8_t> px(size_t(w) * size_t(h), 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t &p = px[size_t(y) * size_t(w) + size_t(x)];
            // The bar grows by a tenth of the width a step and starts over after eight. At width
            // 240 it covers x 25 to 47 for step 0 and 25 to 215 for step 7.
            const bool bar = y > h / 2 && y < h / 2 + h / 10 && x > w / 10 && x < w / 10 + int((steps % 8 + 1) * w / 10);
            // The frame is tested first so that it also runs along the title bar's edges.
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) p = 0;
            else if (y < h / 8) p = 1;
            else if (bar) p = 2;
        }
    }
    return pngImage(w, h, palette, px);
}

void addPl2Run(CommandTable &t)
{
    pl2::addUserStore(t);
    // The default records are in place before any command is answered.
    beforeEach(t, ensurePl2);
    onAccepted(t, 8307, [](Instrument &in, const Request &r) {
        Pl2Run &run = pl2Run(in);
        const uint32_t length = getU32(r.payload, 0);
        // The size check guards the reads of bytes 4 and 5; a shorter payload counts as off.
        const bool on = r.payload.size() >= 6 && (r.payload[4] | r.payload[5] << 8) != 0;
        run.accumulating = on && length > 0;
        run.length = length;
        // Only a start resets the sequence; a stop leaves it where it was.
        if (on) run.sequence = 0;
    });
    // A reset during an accumulation does not end it: the count begins again at 1 and runs the
    // full length.
    onAccepted(t, 8306, [](Instrument &in, const Request &) { pl2Run(in).sequence = 0; });
    onAccepted(t, 8016, [](Instrument &in, const Request &r) { pl2Run(in).filter = getU32(r.payload, 0); });
}

} // namespace orvsim
