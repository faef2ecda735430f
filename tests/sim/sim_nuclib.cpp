/*
 * Keeps user nuclide libraries as records in the handheld store, together with a summary table
 * derived from them. Uploads and direct additions both pass through one storing step that writes
 * the record, lists its id and rebuilds the table. Deletion is left to the handler registered
 * earlier, after which the table is rebuilt.
 */
#include "tests/sim/sim_nuclib.h"

#include <algorithm>
#include <cstring>

namespace orvsim {

namespace {

const size_t kNameAt = 8, kNameWidth = 16, kItemSize = 24, kImageAt = 24;

// One above the highest id in use, so gaps are not filled: ids 1 and 5 give 6, and an empty store
// gives 1.
uint32_t nextId(const HandheldState &h)
{
    uint32_t id = 0;
    for (const auto &r : h.store.records)
        if (r.first.first == kNuclibKind) id = std::max(id, r.first.second);
    return id + 1;
}

void keep(HandheldState &h, uint32_t id, Bytes entry)
{
    entry.resize(kNuclibEntrySize, 0);
    putU32(entry, 0, id);
    h.store.records[{kNuclibKind, id}] = entry;
    auto &ids = h.store.lists[kNuclibList];
    // Storing under an existing id replaces the record without listing the id twice.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    h.store.list_kinds[kNuclibList] = {kNuclibKind};
    rebuildLibraryTable(h);
}

} // namespace

void rebuildLibraryTable(HandheldState &h)
{
    const auto libs = userLibraries(h);
    // Two libraries make 4 + 24 * 2 = 52 bytes, the second item starting at 28 with its name at
    // 36; with none, a count of zero remains.
    Bytes table(4 + kItemSize * libs.size(), 0);
    putU32(table, 0, uint32_t(libs.size()));
    size_t at = 4;
    for (const auto &l : libs) {
        putU32(table, at, l.first);
        std::memcpy(table.data() + at + kNameAt, l.second.data() + kNameAt, kNameWidth);
        at += kItemSize;
    }
    h.store.records[{kNuclibTableKind, 0}] = table;
}

std::map<uint32_t, Bytes> userLibraries(const HandheldState &h)
{
    std::map<uint32_t, Bytes> out;
    for (const auto &r : h.store.records)
        if (r.first.first == kNuclibKind) out[r.first.second] = r.second;
    return out;
}

uint32_t addUserLibrary(HandheldState &h, const std::string &name, const Bytes &fixed, uint32_t id)
{
    Bytes entry(kNuclibEntrySize, 0);
    std::memcpy(entry.data() + kNameAt, name.data(), std::min(name.size(), kNameWidth));
    std::memcpy(entry.data() + kImageAt, fixed.data(), std::min(fixed.size(), entry.size() - kImageAt));
    if (id == 0) id = nextId(h);
    keep(h, id, entry);
    return id;
}

void serveUserLibraries(CommandTable &table, uint16_t uploadCode, uint16_t deleteCode)
{
    table.on(uploadCode, [](Instrument &in, const Request &r) {
        HandheldState &h = handheldState(in);
        if (r.payload.size() != size_t(kNuclibEntrySize)) return Reply::error(2);
        h.written[r.code] = r.payload;
        keep(h, nextId(h), r.payload);
        return Reply::ok();
    });
    // Fetched before the new handler takes its place, so the deletion command has to be registered
    // before this call.
    auto found = table.handlers.find(deleteCode);
    const Handler before = found == table.handlers.end() ? Handler() : found->second;
    table.on(deleteCode, [before](Instrument &in, const Request &r) {
        HandheldState &h = handheldState(in);
        h.store.list_kinds[kNuclibList] = {kNuclibKind};
        Reply rep = before ? before(in, r) : Reply::ok();
        if (r.payload.size() == 12) {
            // The rebuild has to follow the earlier handler, or the table would still name removed
            // libraries. It runs for list 11, or for list 0 with byte 8 or 9 set.
            const uint32_t list = getU32(r.payload, 0);
            const bool all = r.payload[8] || r.payload[9];
            if (list == uint32_t(kNuclibList) || (list == 0 && all)) rebuildLibraryTable(h);
        }
        return rep;
    });
}

} // namespace orvsim
