#include "tests/sim/sim_pha.h"

namespace orvsim {

Bytes phaMessage(uint32_t length_field, const std::string &text)
{
    Bytes b = le32(length_field);
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

namespace {

Generation pha({}, [](CommandTable &t) {
    // Messages are not answered; the echo is a message of the instrument's own.
    t.on(48878, [](Instrument &in, const Request &r) {
        PHARecords &s = in.state<PHARecords>();
        s.received.push_back(r.payload);
        if (s.echo) in.pushEvent(48878, r.payload);
        return Reply::silence();
    });
});

} // namespace

} // namespace orvsim
