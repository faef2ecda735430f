#include "tests/sim/sim_p7.h"

namespace orvsim {

Bytes p7SpectrumEvent(uint32_t total1, uint32_t total2, uint32_t adc, uint16_t base)
{
    Bytes b = pattern(1036, 111);
    put32(b, 0, total1);
    put32(b, 4, total2);
    put32(b, 8, adc);
    for (int i = 0; i < 511; ++i) put16(b, 12 + 2 * size_t(i), uint16_t(base + i));
    return b;
}

P7Records::P7Records()
{
    replies[8301] = pattern(100, 101);  // less than the console's 1088
    replies[8303] = pattern(1056, 102);
    replies[8304] = pattern(40, 103);
    replies[8311] = pattern(1053, 104);
    for (uint32_t i = 0; i < 3; ++i) {
        Bytes e = pattern(3236, uint8_t(105 + i));
        put32(e, 0, 500 + i);
        e[32] = 2;   // profiles
        e[33] = 5;   // points
        log.push_back(e);
    }
    spectrum = p7SpectrumEvent(1000, 2000, 1, 0);
}

namespace {

Generation p7({6}, [](CommandTable &t) {
    for (uint16_t code : {8301, 8303, 8304, 8311}) serve<P7Records>(t, code, 0);
    store<P7Records>(t, 8302, 8301, 62);
    store<P7Records>(t, 8305, 8304, 12);
    t.on(8306, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 1) return Reply::error(2);
        if (r.payload[0] == 1) in.pushEvent(8350, in.state<P7Records>().spectrum);
        return Reply::ok();
    });
    t.on(8308, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        P7Records &s = in.state<P7Records>();
        s.cleared = get32(r.payload, 0);
        s.log.clear();
        return Reply::ok();
    });
    t.on(8309, [](Instrument &in, const Request &r) {
        if (!r.payload.empty()) return Reply::error(2);
        const P7Records &s = in.state<P7Records>();
        return Reply::ok(cat({le32(uint32_t(s.log.size())), le32(s.base)}));
    });
    t.on(8310, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 8) return Reply::error(2);
        const P7Records &s = in.state<P7Records>();
        uint32_t index = get32(r.payload, 0);
        if (get32(r.payload, 4) != s.base) return Reply::error(4);
        if (index >= s.log.size()) return Reply::error(5);
        return Reply::ok(s.log[index]);
    });
    t.on(8313, [](Instrument &in, const Request &r) {
        return r.payload.empty() ? Reply::ok(le32(in.state<P7Records>().wp)) : Reply::error(2);
    });
    t.on(8314, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        in.state<P7Records>().wp = get32(r.payload, 0);
        return Reply::ok();
    });
    t.on(8312, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 8) return Reply::error(2);
        std::string n(r.payload.begin(), r.payload.end());
        in.state<P7Records>().records.push_back(n.substr(0, n.find('\0')));
        return Reply::ok();
    });
});

} // namespace

} // namespace orvsim
