/*
 * Handles command 8018 for device type 18: records the four-byte value sent, then pushes the
 * stored status as event 9001.
 */
#include "tests/sim/sim_p18.h"

namespace orvsim {

namespace {

Generation p18({18}, [](CommandTable &t) {
    t.on(8018, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        P18Records &s = in.state<P18Records>();
        s.transmitted.push_back(get32(r.payload, 0));
        in.pushEvent(9001, s.status);
        return Reply::ok();
    });
});

} // namespace

} // namespace orvsim
