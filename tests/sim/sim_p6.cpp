/*
 * Answers the commands of device type 10 out of one P6Sim per instrument, reached through p6State.
 * File commands share a 40-byte head: the name in the first 32 bytes, then two words whose meaning
 * depends on the command. What 8210 creates, extends or erases is what 8209 and 8211 then find.
 * Some fields of the state exist to bend the replies: params_extra lengthens the parameters,
 * short_read shortens file reads and undeletable refuses deletes.
 */
#include "tests/sim/sim_p6.h"

#include "tests/sim/sim_files.h"

#include <algorithm>
#include <cstdio>

namespace orvsim {

namespace {

// Stops at the first zero byte, after 32 bytes or at the end of the payload, whichever comes
// first, so a name of 32 characters needs no terminator.
std::string headName(const Bytes &p)
{
    size_t n = 0;
    while (n < 32 && n < p.size() && p[n]) ++n;
    return std::string(reinterpret_cast<const char *>(p.data()), n);
}

Generation p6({10}, [](CommandTable &t) {
    t.on(8201, [](Instrument &in, const Request &) {
        const P6Sim &s = p6State(in);
        Bytes b = s.params;
        // A negative params_extra counts as 0; without the clamp the cast to size_t would ask for
        // a huge insert.
        b.insert(b.end(), size_t(std::max(s.params_extra, 0)), 0xEE);
        return Reply::ok(b);
    });
    t.on(8202, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 319) return Reply::error(2);
        p6State(in).params = r.payload;
        return Reply::ok();
    });
    t.on(8203, [](Instrument &in, const Request &) { return Reply::ok(p6State(in).status); });
    t.on(8204, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        const P6Sim &s = p6State(in);
        uint32_t first = le::get32(r.payload, 0);
        // 32 slots of 5 bytes, a 4-byte order key and a flags byte. Slots missing from the list
        // stay zero, so the reply keeps its 160 bytes. With first = 10, slot 12 is i = 2: its key
        // starts at byte 10 and its flags are byte 14.
        Bytes b(160, 0);
        for (uint32_t i = 0; i < 32; ++i) {
            auto it = s.list.find(first + i);
            if (it == s.list.end()) continue;
            le::put32(b, i * 5, it->second.first);
            b[i * 5 + 4] = it->second.second;
        }
        return Reply::ok(b);
    });
    t.on(8206, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        p6State(in).clears.push_back(le::get32(r.payload, 0));
        return Reply::ok();
    });
    t.on(8016, [](Instrument &in, const Request &) {
        const P6Sim &s = p6State(in);
        Bytes b;
        le::put32(b, 0, s.memory_used);
        b.insert(b.end(), s.memory_text.begin(), s.memory_text.end());
        // The cap covers the number and the text together. The number stands in front, so only the
        // end of a long text is lost.
        if (b.size() > 2048) b.resize(2048);
        return Reply::ok(b);
    });
    t.on(8209, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 40) return Reply::error(2);
        const P6Sim &s = p6State(in);
        auto it = s.files.find(headName(r.payload));
        if (it == s.files.end()) return Reply::error(3);
        // Only the first word, the file size, is filled in; the other 36 bytes stay zero.
        Bytes b(40, 0);
        le::put32(b, 0, uint32_t(it->second.size()));
        return Reply::ok(b);
    });
    t.on(8210, [](Instrument &in, const Request &r) {
        if (r.payload.size() < 40) return Reply::error(2);
        P6Sim &s = p6State(in);
        const std::string name = headName(r.payload);
        const uint32_t op = le::get32(r.payload, 32), length = le::get32(r.payload, 36);
        // The check for at least 40 bytes above keeps this subtraction from wrapping. The length
        // word must match the data that follows exactly, for all four operations.
        if (r.payload.size() - 40 != length) return Reply::error(2);
        switch (op) {
        case 1: s.dirs.insert(name); return Reply::ok();
        case 2: s.files[name].clear(); return Reply::ok();
        case 3:
            // Asked with count because operator[] would create the file, and an append to an
            // unknown name has to fail with 3.
            if (!s.files.count(name)) return Reply::error(3);
            s.files[name].insert(s.files[name].end(), r.payload.begin() + 40, r.payload.end());
            return Reply::ok();
        case 4:
            // Tested before the lookup, so a listed name answers 5 even when no such file exists.
            if (s.undeletable.count(name)) return Reply::error(5);
            return s.files.erase(name) ? Reply::ok() : Reply::error(3);
        default: return Reply::error(2);
        }
    });
    t.on(8211, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 40) return Reply::error(2);
        const P6Sim &s = p6State(in);
        auto it = s.files.find(headName(r.payload));
        if (it == s.files.end()) return Reply::error(3);
        const uint32_t offset = le::get32(r.payload, 32);
        uint32_t n = le::get32(r.payload, 36);
        if (n > 3996) n = 3996;
        // A non-zero short_read lowers the count further, so a reader must go by the count in the
        // reply and ask again. For a 5000-byte file read at 3996 with length 3996 the reply holds
        // 1004 bytes, or 100 with short_read = 100.
        if (s.short_read && n > s.short_read) n = s.short_read;
        if (offset >= it->second.size()) n = 0;
        // The conditional keeps size() - offset from wrapping when the offset lies at or past the
        // end; the count is then 0.
        n = std::min<uint32_t>(n, offset < it->second.size() ? uint32_t(it->second.size() - offset) : 0);
        Bytes b;
        le::put32(b, 0, n);
        // Skipped for a count of 0, because begin() + offset could lie beyond the end of the file.
        if (n) b.insert(b.end(), it->second.begin() + offset, it->second.begin() + offset + n);
        return Reply::ok(b);
    });
    t.on(8212, [](Instrument &in, const Request &) {
        Bytes b;
        le::put32(b, 0, uint32_t(p6State(in).measure_value));
        return Reply::ok(b);
    });
    t.on(8022, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        p6State(in).events.push_back(le::get32(r.payload, 0));
        return Reply::ok();
    });
    t.on(8023, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        p6State(in).state = le::get32(r.payload, 0);
        return Reply::ok();
    });
    t.on(8024, [](Instrument &in, const Request &) {
        Bytes b;
        le::put32(b, 0, p6State(in).state);
        return Reply::ok(b);
    });
    t.on(8213, [](Instrument &in, const Request &) { return Reply::ok(p6State(in).screen); });
});

// The format must take exactly one int. Four digits are a minimum width: 7 gives 0007 and 12345
// keeps all five digits. A result longer than 63 characters would be cut by snprintf.
std::string numbered(const char *format, int n)
{
    char b[64];
    std::snprintf(b, sizeof b, format, n);
    return b;
}

} // namespace

P6Sim &p6State(Instrument &in) { return in.state<P6Sim>(); }

// These names serve as keys of P6Sim::files, and they fit the 32-byte name field of the file
// commands.
std::string p6MeasName(int n) { return numbered("meas/meas%04d.dat", n); }
std::string p6NoteName(int n) { return numbered("notes/rec%04d.wav", n); }
std::string p6AuxName(int n) { return numbered("aux/aux%04d.dat", n); }

} // namespace orvsim
