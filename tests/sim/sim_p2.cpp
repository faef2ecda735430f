#include "tests/sim/sim_p2.h"

#include "tests/sim/sim_ticker.h"

#include <cmath>

namespace orvsim {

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

Bytes p2GmEvent(int16_t gm, int16_t neutrons) { return cat({le16(uint16_t(gm)), le16(uint16_t(neutrons))}); }

int stepP2(Simulator &sim)
{
    std::vector<std::pair<uint16_t, Bytes>> events;
    sim.withInstrument([&](Instrument &in) {
        P2Records &s = in.state<P2Records>();
        if (!s.measuring) return;
        const uint16_t seq = ++s.sequence;
        Bytes b = p2SpectrumEvent(950000, 1000000, 0, 1024, 712, int16_t(seq), 0);
        uint32_t total = 0, noise = 2463534242u ^ seq;
        for (size_t i = 0; i < 1024; ++i) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const double bg = 40.0 * std::exp(-double(i) / 180.0);
            const double peak = 60.0 * std::exp(-std::pow((double(i) - 220.0) / 7.0, 2) / 2);
            const uint16_t c = uint16_t(bg + peak + double(noise % 5));
            put16(b, 22 + 2 * i, c);
            total += c;
        }
        put32(b, 8, total);
        events.emplace_back(2020, std::move(b));
        if (!s.gm.empty()) events.emplace_back(2031, s.gm);
    });
    for (auto &e : events) sim.pushEvent(e.first, std::move(e.second));
    return int(events.size());
}

namespace {

Ticker ticker({2, 4}, 1000, [](Simulator &sim) { stepP2(sim); });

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
        std::copy(r.payload.begin(), r.payload.begin() + 64, img.begin() + 64);
        return Reply::ok();
    });
    for (uint16_t code : {1016, 1023, 1025, 1057}) ack<P2Records>(t, code, 0);
    t.on(1026, [](Instrument &in, const Request &r) {
        if (!r.payload.empty()) return Reply::error(2);
        in.state<P2Records>().measuring = false;
        return Reply::ok();
    });
    for (uint16_t code : {1032, 1050}) ack<P2Records>(t, code, 2);
    t.on(1002, [](Instrument &, const Request &r) { return Reply::ok(Bytes{uint8_t(r.payload.size())}); });
    t.on(1019, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 2) return Reply::error(2);
        P2Records &s = in.state<P2Records>();
        s.measuring = true;
        in.pushEvent(2020, s.spectrum);
        if (!s.gm.empty()) in.pushEvent(2031, s.gm);
        return Reply::ok();
    });
    // A block of the look-up table; the answer is the number of blocks held.
    t.on(1027, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 514) return Reply::error(2);
        P2Records &s = in.state<P2Records>();
        s.lut[get16(r.payload, 0)] = Bytes(r.payload.begin() + 2, r.payload.end());
        return Reply::ok(le16(uint16_t(s.lut.size())));
    });
});

} // namespace

} // namespace orvsim
