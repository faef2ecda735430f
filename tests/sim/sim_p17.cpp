#include "tests/sim/sim_p17.h"

namespace orvsim {

P17Records::P17Records()
{
    replies[8201] = pattern(132, 141);
    replies[8203] = pattern(264, 142);
    replies[8009] = le32(4711);
    replies[8027] = pattern(384, 143);
    for (uint32_t i = 0; i < 2; ++i) {
        Bytes e = pattern(7736, uint8_t(144 + i));
        put32(e, 8, 900 + i);
        spectra.push_back(e);
    }
    for (int d = 0; d < 2; ++d)
        for (uint32_t i = 0; i < uint32_t(d + 1); ++i) {
            Bytes e = pattern(7584, uint8_t(150 + 10 * d + i));
            put32(e, 8, 700 + 10 * uint32_t(d) + i);
            stab[d].push_back(e);
        }
    live = pattern(7728, 160);
}

namespace {

Generation p17({17}, [](CommandTable &t) {
    for (uint16_t code : {8201, 8203, 8009}) serve<P17Records>(t, code, 0);
    store<P17Records>(t, 8202, 8201, 132);
    ack<P17Records>(t, 8012, 0);
    t.on(8010, [](Instrument &, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        return Reply::ok(pattern(3780, uint8_t(get32(r.payload, 0))));
    });
    t.on(8027, [](Instrument &in, const Request &r) {
        return r.payload.size() == 4 ? Reply::ok(in.state<P17Records>().replies[8027]) : Reply::error(2);
    });
    // High voltage and gain per detector.
    for (uint16_t code : {8013, 8015})
        t.on(code, [code](Instrument &in, const Request &r) {
            if (r.payload.size() != 4 || get32(r.payload, 0) > 1) return Reply::error(2);
            P17Records &s = in.state<P17Records>();
            return Reply::ok(lef((code == 8013 ? s.hv : s.gain)[get32(r.payload, 0)]));
        });
    for (uint16_t code : {8014, 8016})
        t.on(code, [code](Instrument &in, const Request &r) {
            if (r.payload.size() != 8 || get32(r.payload, 0) > 1) return Reply::error(2);
            P17Records &s = in.state<P17Records>();
            (code == 8014 ? s.hv : s.gain)[get32(r.payload, 0)] = getf(r.payload, 4);
            return Reply::ok();
        });
    t.on(8017, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        in.state<P17Records>().bgstab = get32(r.payload, 0);
        return Reply::ok();
    });
    t.on(8018, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        in.state<P17Records>().logging = get32(r.payload, 0);
        return Reply::ok();
    });
    t.on(8011, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        in.pushEvent(9000, in.state<P17Records>().live);
        return Reply::ok();
    });
    t.on(8022, [](Instrument &in, const Request &r) {
        if (!r.payload.empty()) return Reply::error(2);
        const P17Records &s = in.state<P17Records>();
        return Reply::ok(cat({le32(s.initialized), le32(uint32_t(s.spectra.size())), le32(0),
                              le32(uint32_t(s.stab[0].size())), le32(uint32_t(s.stab[1].size()))}));
    });
    t.on(8023, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 8 || get32(r.payload, 0) != 0) return Reply::error(2);
        const P17Records &s = in.state<P17Records>();
        uint32_t i = get32(r.payload, 4);
        return i < s.spectra.size() ? Reply::ok(s.spectra[i]) : Reply::error(5);
    });
    t.on(8024, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 8 || get32(r.payload, 0) > 1) return Reply::error(2);
        const auto &log = in.state<P17Records>().stab[get32(r.payload, 0)];
        uint32_t i = get32(r.payload, 4);
        return i < log.size() ? Reply::ok(log[i]) : Reply::error(5);
    });
    t.on(8025, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 8) return Reply::error(2);
        P17Records &s = in.state<P17Records>();
        if (get32(r.payload, 0) == 1) s.spectra.clear();
        if (get32(r.payload, 0) == 2) s.stab[0].clear(), s.stab[1].clear();
        return Reply::ok();
    });
    t.on(8026, [](Instrument &, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        return Reply::ok(pattern(std::min<uint32_t>(get32(r.payload, 0), 4096), 161));
    });
});

} // namespace

} // namespace orvsim
