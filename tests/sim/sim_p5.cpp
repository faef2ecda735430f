/*
 * Answers the commands of device type 5 out of a P5Records that lasts from one command to the
 * next. The constructor fills the records with fixed bytes; the handlers then read and change
 * them, so a file created, extended or erased through 8210 shows that change when 8211 reads it.
 * The handlers spelled out here check the payload size before they touch any state and answer
 * error 2 when it does not fit. Notes and files share dataReply for partial reads.
 */
#include "tests/sim/sim_p5.h"

#include <algorithm>

namespace orvsim {

P5Records::P5Records()
{
    replies[8201] = pattern(300, 91);
    replies[8203] = pattern(20, 92);
    replies[8016] = cat({le32(12345), text("sd: 12 MB free", 20)});
    Bytes note(9000);
    // The bytes repeat only every 256 places, so a chunk taken from a wrong offset usually shows:
    // note[20] is 261 cut to 5. At 9000 bytes the note needs three full-length reads, of 3996,
    // 3996 and 1008 bytes.
    for (size_t i = 0; i < note.size(); ++i) note[i] = uint8_t(i * 13 + 1);
    notes[3] = note;
    files["meas/meas0001.dat"] = pattern(5000, 93);
    live = pattern(16, 94);
}

namespace {

// Copies a fixed 32 bytes, so callers must have checked the payload size first. A name that fills
// the field has no zero byte; find then gives npos and substr keeps all 32.
std::string nameOf(const Request &r)
{
    std::string n(r.payload.begin(), r.payload.begin() + 32);
    return n.substr(0, n.find('\0'));
}

// A count and up to `length` bytes of `data` from `offset`, as much as one reply holds.
Reply dataReply(const Bytes &data, uint32_t offset, uint32_t length)
{
    // Clamped before the next line subtracts it, or data.size() - from would wrap. An offset past
    // the end therefore gets a successful reply with count 0, not an error.
    size_t from = std::min<size_t>(offset, data.size());
    size_t n = std::min<size_t>({length, data.size() - from, 3996});
    Bytes out = le32(uint32_t(n));
    out.insert(out.end(), data.begin() + long(from), data.begin() + long(from + n));
    return Reply::ok(out);
}

Generation p5({5}, [](CommandTable &t) {
    serve<P5Records>(t, 8201, 0);
    serve<P5Records>(t, 8203, 0);
    serve<P5Records>(t, 8016, 0);
    store<P5Records>(t, 8202, 8201, 96);
    t.on(8204, [](Instrument &, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        // The seed is the low byte of the requested number, so 1 and 257 get the same 640 bytes.
        return Reply::ok(pattern(640, uint8_t(get32(r.payload, 0))));
    });
    t.on(8205, [](Instrument &, const Request &r) {
        if (r.payload.size() != 8) return Reply::error(2);
        Bytes e = pattern(828, uint8_t(get32(r.payload, 0) + 100));
        // Both request words overwrite the start of the pattern, so the reply shows which entry it
        // answers.
        put32(e, 0, get32(r.payload, 0));
        put32(e, 4, get32(r.payload, 4));
        return Reply::ok(e);
    });
    t.on(8206, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        in.state<P5Records>().cleared = get32(r.payload, 0);
        return Reply::ok();
    });
    t.on(8207, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        auto &notes = in.state<P5Records>().notes;
        auto it = notes.find(get32(r.payload, 0));
        return it == notes.end() ? Reply::error(8) : Reply::ok(le32(uint32_t(it->second.size())));
    });
    t.on(8208, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 12) return Reply::error(2);
        auto &notes = in.state<P5Records>().notes;
        auto it = notes.find(get32(r.payload, 0));
        if (it == notes.end()) return Reply::error(8);
        return dataReply(it->second, get32(r.payload, 4), get32(r.payload, 8));
    });
    t.on(8209, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 8) return Reply::error(2);
        // The number is only noted for later inspection; 8205 still answers for it. The second
        // word is ignored.
        in.state<P5Records>().deleted.push_back(get32(r.payload, 0));
        return Reply::ok();
    });
    t.on(8210, [](Instrument &in, const Request &r) {
        // The length test must come first, since the second condition reads the word at 36. Three
        // data bytes need a 3 there and a payload of 43.
        if (r.payload.size() < 40 || r.payload.size() != 40 + size_t(get32(r.payload, 36))) return Reply::error(2);
        P5Records &s = in.state<P5Records>();
        const std::string name = nameOf(r);
        switch (get32(r.payload, 32)) {
        case 1: s.dirs.push_back(name); return Reply::ok();
        // Creates the file, or empties one that exists.
        case 2: s.files[name].clear(); return Reply::ok();
        case 3: {
            auto it = s.files.find(name);
            if (it == s.files.end()) return Reply::error(9);
            it->second.insert(it->second.end(), r.payload.begin() + 40, r.payload.end());
            return Reply::ok();
        }
        case 4: return s.files.erase(name) ? Reply::ok() : Reply::error(9);
        default: return Reply::error(10);
        }
    });
    t.on(8211, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 40) return Reply::error(2);
        auto &files = in.state<P5Records>().files;
        auto it = files.find(nameOf(r));
        if (it == files.end()) return Reply::error(9);
        return dataReply(it->second, get32(r.payload, 32), get32(r.payload, 36));
    });
    t.on(8212, [](Instrument &in, const Request &r) {
        if (!r.payload.empty()) return Reply::error(2);
        P5Records &s = in.state<P5Records>();
        in.pushEvent(9302, s.live);
        // Signed values travel as their 32-bit two's complement: -777 goes out as 4294966519.
        return Reply::ok(le32(uint32_t(s.measured)));
    });
    t.on(8022, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        in.state<P5Records>().events.push_back(get32(r.payload, 0));
        return Reply::ok();
    });
    t.on(8023, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        in.state<P5Records>().state = get32(r.payload, 0);
        return Reply::ok();
    });
    t.on(8024, [](Instrument &in, const Request &r) {
        return r.payload.empty() ? Reply::ok(le32(in.state<P5Records>().state)) : Reply::error(2);
    });
});

} // namespace

} // namespace orvsim
