/*
 * Serves the stored logs, the events and the nuclide library of device type 4 out of the
 * instrument's P4Records, which the constructor fills with pattern data. A reader first asks for a
 * log's count and gets its position in the same reply; each entry request must then bring that
 * position back. The log commands order their words differently, so the handlers unpack them and
 * leave the checks on position and index to entryOf.
 */
#include "tests/sim/sim_p4.h"

namespace orvsim {

namespace {

// Seeds step by 17 and wrap at 256: makeLog(3, 2144, 1, 77) uses seeds 1, 18 and 35 and ids 100 to
// 102. The id overwrites the first four bytes, so size must be at least 4.
P4Log makeLog(size_t count, size_t size, uint8_t seed, uint32_t position)
{
    P4Log l;
    l.position = position;
    for (size_t i = 0; i < count; ++i) {
        Bytes e = pattern(size, uint8_t(seed + 17 * i));
        put32(e, 0, uint32_t(100 + i));  // the entry id
        l.entries.push_back(e);
    }
    return l;
}

Reply countOf(Instrument &in, const std::string &log)
{
    const P4Log &l = in.state<P4Records>().logs[log];
    return Reply::ok(cat({le32(uint32_t(l.entries.size())), le32(l.position)}));
}

// An entry request: the entry at `index` when the position matches.
Reply entryOf(Instrument &in, const std::string &log, uint32_t index, uint32_t position)
{
    P4Records &records = in.state<P4Records>();
    // The hook runs before the log is looked up, so what it adds or moves already counts for this
    // request.
    if (records.on_entry) records.on_entry(records, log, index);
    const P4Log &l = records.logs[log];
    // Tested before the index: a stale position gives 4 even when the index is out of range too.
    if (position != l.position) return Reply::error(4);
    if (index >= l.entries.size()) return Reply::error(5);
    return Reply::ok(l.entries[index]);
}

Generation p4({4}, [](CommandTable &t) {
    for (uint16_t code : {8004, 8006, 8019, 8022, 8027}) serve<P4Records>(t, code, 0);
    store<P4Records>(t, 8005, 8004, 488);
    store<P4Records>(t, 8020, 8019, 96);
    for (uint16_t code : {8026}) ack<P4Records>(t, code, 4);
    t.on(8025, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        in.state<P4Records>().events.push_back(get32(r.payload, 0));
        return Reply::ok();
    });

    const struct {
        uint16_t count, entry;
        const char *log;
        int words;  // 3: index, part, position; 2: index, position
    } logs[] = {{8009, 8010, "stab", 3}, {8011, 8012, "assay", 3}, {8014, 8015, "survey", 2},
                {8023, 8024, "ident", 3}, {8032, 8033, "airspect", 2}};
    for (const auto &lg : logs) {
        // Copied into the handlers, which run after this loop and its table are gone.
        std::string name = lg.log;
        int words = lg.words;
        t.on(lg.count, [name](Instrument &in, const Request &r) {
            return r.payload.empty() ? countOf(in, name) : Reply::error(2);
        });
        t.on(lg.entry, [name, words](Instrument &in, const Request &r) {
            if (r.payload.size() != size_t(4 * words)) return Reply::error(2);
            uint32_t index = get32(r.payload, 0);
            uint32_t position = get32(r.payload, words == 3 ? 8 : 4);
            // Only "ident" looks at the part word; the other three-word logs ignore it. A part is
            // fetched by its identification's index.
            if (name == "ident" && get32(r.payload, 4) != 0) return entryOf(in, "ident_spect", index, position);
            return entryOf(in, name, index, position);
        });
    }
    // The spectrum logs are chosen by a selector; their entries are asked for with
    // the position first.
    t.on(8017, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        return countOf(in, get32(r.payload, 0) ? "spect1" : "spect0");
    });
    t.on(8018, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 12) return Reply::error(2);
        return entryOf(in, get32(r.payload, 8) ? "spect1" : "spect0", get32(r.payload, 4), get32(r.payload, 0));
    });
    t.on(8013, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        // Mask 0x12, for example, empties assay, ident and ident_spect. Positions stay as they
        // were, so an entry asked for afterwards with the old position gets error 5, not 4. No bit
        // reaches airspect.
        uint32_t mask = get32(r.payload, 0);
        auto &logs = in.state<P4Records>().logs;
        if (mask & 0x01) logs["stab"].entries.clear();
        if (mask & 0x02) logs["assay"].entries.clear();
        if (mask & 0x04) logs["survey"].entries.clear();
        if (mask & 0x08) logs["spect0"].entries.clear(), logs["spect1"].entries.clear();
        if (mask & 0x10) logs["ident"].entries.clear(), logs["ident_spect"].entries.clear();
        return Reply::ok();
    });

    t.on(8028, [](Instrument &in, const Request &r) {
        if (!r.payload.empty()) return Reply::error(2);
        in.state<P4Records>().nuclib.clear();
        return Reply::ok();
    });
    t.on(8029, [](Instrument &in, const Request &r) {
        if (r.payload.size() < 4 || r.payload.size() != 4 + size_t(get16(r.payload, 2))) return Reply::error(2);
        Bytes &lib = in.state<P4Records>().nuclib;
        size_t at = get16(r.payload, 0);
        // The library only grows here, and a gap is filled with zeros: 50 bytes written at offset
        // 100 of an empty library make it 150 long.
        if (lib.size() < at + r.payload.size() - 4) lib.resize(at + r.payload.size() - 4);
        std::copy(r.payload.begin() + 4, r.payload.end(), lib.begin() + long(at));
        return Reply::ok();
    });
    t.on(8030, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        const Bytes &lib = in.state<P4Records>().nuclib;
        size_t at = get16(r.payload, 0), n = get16(r.payload, 2);
        // Reading past the end is a normal empty reply. A read across the end is cut: 64 bytes at
        // 100 of a 150-byte library return 50.
        if (at >= lib.size()) return Reply::ok();
        return Reply::ok(Bytes(lib.begin() + long(at), lib.begin() + long(std::min(lib.size(), at + n))));
    });
    // The library is accepted once something was written.
    t.on(8031, [](Instrument &in, const Request &) {
        return in.state<P4Records>().nuclib.empty() ? Reply::error(6) : Reply::ok();
    });
});

} // namespace

P4Records::P4Records()
{
    replies[8004] = pattern(4488, 31);
    replies[8006] = pattern(88, 41);
    put32(replies[8006], 4, 0x1000);
    replies[8019] = pattern(96, 51);
    put32(replies[8019], 12, 3);
    replies[8022] = pattern(16, 61);
    replies[8027] = pattern(1024, 71);
    logs["stab"] = makeLog(3, 2144, 1, 77);
    logs["assay"] = makeLog(2, 2300, 2, 78);
    logs["survey"] = makeLog(4, 276, 3, 79);
    logs["spect0"] = makeLog(2, 2100, 4, 80);
    logs["spect1"] = makeLog(1, 2100, 5, 81);
    logs["ident"] = makeLog(2, 1484, 6, 82);
    // The position must equal that of "ident": the count request 8023 reports only that one, while
    // entryOf checks a part against this one.
    logs["ident_spect"] = makeLog(2, 2100, 7, 82);
    logs["airspect"] = makeLog(1, 1104, 8, 83);
}

} // namespace orvsim
