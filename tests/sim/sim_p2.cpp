/*
 * Plays the spectrometer board of device types 2 and 4 around one shared P2Records. Its `replies`
 * map serves as the register file: commands and playP2Board write there, and p2Placement works out
 * from it where the detector's lines fall. Once 1019 has set the measuring flag, stepP2 turns that
 * placement into a spectrum event on each call until 1026 clears the flag. Look-up-table blocks
 * collect in `lut` and take effect only when the block at address 0 arrives.
 */
#include "tests/sim/sim_p2.h"

#include "tests/sim/sim_p4_entries.h"
#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"

#include <algorithm>
#include <cmath>

namespace orvsim {

// These fixed replies hold until a command or playP2Board changes them. `spectrum` starts out
// non-empty, so a start sends this canned event, whose counts climb from 0 to 1023.
P2Records::P2Records()
{
    replies[1001] = text("2.10", 8);
    replies[1003] = le16(2100);
    replies[1005] = le32(uint32_t(-1234));
    replies[1008] = le16(40);
    replies[1010] = le16(700);
    replies[1012] = pattern(128, 21);
    replies[1013] = le16(3000);
    replies[1017] = le16(312);
    replies[1018] = cat({le16(500), le16(1300), le16(1250)});
    replies[1028] = le16(0x6001);
    replies[1055] = le16(2050);
    replies[1056] = le16(4090);
    spectrum = p2SpectrumEvent(60000, 61000, 500000, 1024, 712, 3, 0);
}

Bytes p2SpectrumEvent(uint32_t live, uint32_t clock, uint32_t total, int16_t n, int16_t fwhm, int16_t sequence,
                      uint16_t base, int held)
{
    // `held` lets the header disagree with the payload: n = 1024 with held = 10 gives 42 bytes
    // that still announce 1024 channels. A negative n with held = -1 leaves just the 22-byte
    // header.
    const int count = held < 0 ? std::max<int>(0, n) : held;
    Bytes b = pattern(22 + 2 * size_t(count), 5);
    put32(b, 0, live);
    put32(b, 4, clock);
    put32(b, 8, total);
    put16(b, 12, uint16_t(n));
    put16(b, 14, uint16_t(fwhm));
    put16(b, 20, uint16_t(sequence));
    for (int i = 0; i < count; ++i) put16(b, 22 + 2 * size_t(i), uint16_t(base + i));
    return b;
}

void playP2Board(P2Records &s, const P2BlockFields &defaults, const P2BlockFields &actual)
{
    s.replies[1012] = cat({p2ParamBlock(defaults), p2ParamBlock(actual)});
    // Needs the 1012 record stored just above. Taking the reference from byte 86, the source of
    // register 1010 too, makes the high-voltage factor in p2Placement exactly 1 at first, so the
    // 1.02 mismatch is what remains to correct.
    p2RegistersFromActual(s);
    s.hv_reference = get16(s.replies[1012], 86);
    s.detector.mismatch = 1.02;
    s.spectrum.clear();
    // The readings as the board converts them: hv = raw x 2430 / 1024 / 1.21 V, the
    // supplies raw x 2430 / 1024 / 1000 x 2 V.
    const double volts = s.hv_reference * 0.9565 + 12.6;
    const double step = 2430.0 / 1024;
    // Inverts those conversions: a setting of 800 means 777.8 V and a raw reading of 397, while
    // 3.02 V and 2.98 V become 636 and 628.
    s.replies[1018] =
        cat({le16(uint16_t(std::lround(volts * 1.21 / step))), le16(uint16_t(std::lround(3.02 / step / 2 * 1000))),
             le16(uint16_t(std::lround(2.98 / step / 2 * 1000)))});
}

Bytes p2GmEvent(int16_t gm, int16_t neutrons) { return cat({le16(uint16_t(gm)), le16(uint16_t(neutrons))}); }

DetectorPlacement p2Placement(const P2Records &s)
{
    // The board's own arithmetic: millivolts per channel, the gain and offset
    // registers against their calibration values, the high-voltage law.
    const double h = 2430.0 / 1024;
    // Looks codes up with find because the state is const and indexing a map could insert an
    // entry.
    const auto reply = [&](uint16_t code) {
        auto it = s.replies.find(code);
        return it == s.replies.end() ? Bytes() : it->second;
    };
    const Bytes block = reply(1012);
    const double calOffset = get16(block, 104), calGain = get16(block, 106);
    const double volts = get16(reply(1010), 0) * 0.9565 + 12.6;
    const double nominal = s.hv_reference * 0.9565 + 12.6;
    // The exponent is about 7.84, so 1% more voltage raises the gain by roughly 8%. The test keeps
    // the division and the power to positive values.
    const double hv = volts > 0 && nominal > 0 ? std::pow(volts / nominal, 1 / 0.1276) : 0;
    // A gain register 1311 above its calibration value adds about 1%. On the next line, an offset
    // register 100 below calibration adds about 0.93 mV, or 0.39 channel at unit gain.
    const double l = 1 + (double(get16(reply(1005), 0)) - calGain) / 131072;
    const double m = (calOffset - get16(reply(1003), 0)) * 0.00926971435546875;
    DetectorPlacement at;
    at.gain = hv * l;
    at.shift = (m + s.zero_mv) * l / h;
    // Points into `s` and does not own the table, so the placement must not outlive the state or a
    // table reload; null stands for the linear table.
    at.table = s.table.empty() ? nullptr : &s.table;
    return at;
}

void p2RegistersFromActual(P2Records &s)
{
    const Bytes &block = s.replies[1012];
    s.replies[1010] = le16(get16(block, 86));
    s.replies[1003] = le16(get16(block, 88));
    // The record holds the gain in 16 bits while the 1005 reply is four bytes long, hence the
    // widening.
    s.replies[1005] = le32(get16(block, 90));
}

int stepP2(Simulator &sim)
{
    std::vector<std::pair<uint16_t, Bytes>> events;
    sim.withInstrument([&](Instrument &in) {
        P2Records &s = in.state<P2Records>();
        if (!s.measuring) return;
        // Numbers the spectrum and also seeds its counts, so the first one sent is 1; a new start
        // does not reset it.
        const uint16_t seq = ++s.sequence;
        const std::vector<uint32_t> counts = detectorSecond(s.detector, p2Placement(s), 1024, seq);
        Bytes b = p2SpectrumEvent(950000, 1000000, 0, 1024, int16_t(std::lround(s.detector.resolution * 100)),
                                  int16_t(seq), 0);
        // Replaces the ramp that p2SpectrumEvent wrote with the drawn counts, and puts the
        // returned value into the total field, passed as 0 above.
        put32(b, 8, putCounts16(b, 22, counts));
        events.emplace_back(2020, std::move(b));
        if (!s.gm.empty()) events.emplace_back(2031, s.gm);
    });
    for (auto &e : events) sim.pushEvent(e.first, std::move(e.second));
    return int(events.size());
}

namespace {

void setLutChecksum(P2Records &s, uint16_t sum)
{
    s.replies[1028] = le16(sum);
    Bytes &block = s.replies[1012];
    // The record holds the checksum in both 64-byte halves, at byte 38 of each; a record too short
    // for both is left unchanged.
    if (block.size() >= 128) {
        put16(block, 38, sum);
        put16(block, 102, sum);
    }
}

// The closing block: the board takes the 96 blocks it holds as its table (a
// block never sent reads as zeros).
void loadSentTable(P2Records &s)
{
    std::vector<uint8_t> packed;
    packed.reserve(96 * 512);
    for (uint32_t i = 0; i < 96; ++i) {
        // Block 95 has address 63488, which still fits 16 bits. Zero-filling a gap keeps later
        // blocks at their proper place in the 49152 bytes.
        auto it = s.lut.find(uint16_t(14848 + 512 * i));
        if (it == s.lut.end() || it->second.size() != 512)
            packed.insert(packed.end(), 512, 0);
        else
            packed.insert(packed.end(), it->second.begin(), it->second.end());
    }
    uint16_t sum = 0;
    // The sum wraps at 65536: 512 bytes of 255 add up to 130560 and leave 65024.
    for (uint8_t b : packed) sum = uint16_t(sum + b);
    s.table = unpackLut(packed);
    setLutChecksum(s, sum);
}

Ticker ticker({2, 4}, 1000, [](Simulator &sim) { stepP2(sim); });

// A VN-12 as orvane-sim plays one by hand: a record of working values.
SampleRecords vn12Samples({2}, [](Instrument &in) {
    P2BlockFields f;
    f.text = "VN12-PROBE-V1A0C3";
    playP2Board(in.state<P2Records>(), f, f);
});

Generation p2({2, 4}, [](CommandTable &t) {
    for (uint16_t code : {1001, 1003, 1005, 1008, 1010, 1012, 1013, 1017, 1018, 1028, 1055, 1056})
        serve<P2Records>(t, code, 0);
    store<P2Records>(t, 1004, 1003, 2);
    store<P2Records>(t, 1006, 1005, 2);
    store<P2Records>(t, 1009, 1008, 2);
    store<P2Records>(t, 1011, 1010, 2);
    store<P2Records>(t, 1021, 1012, 128);
    // The second frame carries the actual block and 64 zero bytes.
    t.on(1022, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 128) return Reply::error(2);
        for (size_t i = 64; i < 128; ++i)
            if (r.payload[i] != 0) return Reply::error(3);
        Bytes &img = in.state<P2Records>().replies[1012];
        // Reached only after both checks, so a refused frame changes nothing. The default half
        // stays, and the registers are not reloaded, but new calibration values count from the
        // next p2Placement.
        std::copy(r.payload.begin(), r.payload.begin() + 64, img.begin() + 64);
        return Reply::ok();
    });
    for (uint16_t code : {1016, 1025, 1057}) ack<P2Records>(t, code, 0);
    t.on(1023, [](Instrument &in, const Request &r) {
        if (!r.payload.empty()) return Reply::error(2);
        P2Records &s = in.state<P2Records>();
        s.lut.clear();
        s.table.clear();
        setLutChecksum(s, 0x6001);
        return Reply::ok();
    });
    t.on(1026, [](Instrument &in, const Request &r) {
        if (!r.payload.empty()) return Reply::error(2);
        in.state<P2Records>().measuring = false;
        return Reply::ok();
    });
    for (uint16_t code : {1032, 1050}) ack<P2Records>(t, code, 2);
    // The reply is the payload length in one byte, so 256 bytes would answer 0.
    t.on(1002, [](Instrument &, const Request &r) { return Reply::ok(Bytes{uint8_t(r.payload.size())}); });
    t.on(1019, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 2) return Reply::error(2);
        P2Records &s = in.state<P2Records>();
        s.measuring = true;
        if (!s.spectrum.empty()) in.pushEvent(2020, s.spectrum);
        if (!s.gm.empty()) in.pushEvent(2031, s.gm);
        return Reply::ok();
    });
    // A block of the look-up table; the answer is the number of blocks held.
    t.on(1027, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 514) return Reply::error(2);
        P2Records &s = in.state<P2Records>();
        const uint16_t address = get16(r.payload, 0);
        // Stored before the address test, so the closing block counts too: after all 96 blocks it
        // answers 97. Sending an address again replaces its block without raising the count.
        s.lut[address] = Bytes(r.payload.begin() + 2, r.payload.end());
        if (address == 0) loadSentTable(s);
        return Reply::ok(le16(uint16_t(s.lut.size())));
    });
});

} // namespace

} // namespace orvsim
