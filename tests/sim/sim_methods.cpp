/*
 * Registers handlers on a command table that read, save, rename and reset calibration methods held
 * in HandheldState. Records are kept by method name, spectrum blocks by (method, slot, type), and
 * the names table ties slot numbers to names. Uploads and downloads each turn their request into
 * such a key; the two derivations have to agree, or a stored block is not found again. A request
 * of the wrong size is answered with status 2, and one whose key or entry cannot be found with
 * status 1.
 */
#include "tests/sim/sim_methods.h"

#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_p12_records.h"

#include <algorithm>
#include <cstring>

namespace orvsim {

namespace {

const uint8_t kMissing = 1, kBadSize = 2;
const size_t kNameWidth = 16, kRowName = 16, kNamesAt = 4, kNameEntries = 20;
const size_t kUpload = 4270, kBlockAt = 50, kBlock = 4220, kDownloadRequest = 22;

// Returns -1 for a code that is not listed, so `>= 0` below tests whether the generation has the
// command, while a listed size of 0 still counts as present.
int requestSize(const std::vector<HandheldCommand> &commands, uint16_t code)
{
    for (const HandheldCommand &c : commands)
        if (c.code == code) return c.request;
    return -1;
}

// The method now called `from` is called `to`: its record, its spectra and its
// entry in the names table.
void rename(HandheldState &h, uint16_t namesCode, const std::string &from, const std::string &to)
{
    // Only the old record is dropped here; the caller stores the new one under `to` once this
    // returns.
    h.methods.erase(from);
    // Re-keyed blocks are gathered apart so that the map does not gain entries while it is walked.
    // Merging them afterwards replaces a block `to` already had for the same slot and type and
    // leaves its other blocks alone.
    MethodSpectra moved;
    for (auto it = h.method_spectra.begin(); it != h.method_spectra.end();) {
        if (std::get<0>(it->first) == from) {
            moved[MethodSpectrumKey(to, std::get<1>(it->first), std::get<2>(it->first))] = it->second;
            it = h.method_spectra.erase(it);
        } else {
            ++it;
        }
    }
    for (auto &m : moved) h.method_spectra[m.first] = m.second;
    auto names = h.records.find(namesCode);
    if (names == h.records.end()) return;
    for (size_t i = 0; i < kNameEntries; ++i) {
        const size_t at = kNamesAt + kNameWidth * i;
        if (at + kNameWidth > names->second.size()) break;
        // Comparing through methodOfSlot lets a "-" entry match its implied name: with i = 2 it
        // reads as "Not Defined 3", so renaming that method fills the third entry.
        if (methodOfSlot(names->second, int(i) + 1) == from) putText(names->second, at, kNameWidth, to);
    }
}

Bytes namesOf(const HandheldState &h, uint16_t namesCode)
{
    auto it = h.records.find(namesCode);
    return it == h.records.end() ? Bytes() : it->second;
}

// Where an upload's spectrum is kept.
bool uploadKey(const HandheldState &h, const HandheldCodes &codes, const Request &r, MethodSpectrumKey &key)
{
    // Fixed offsets are read without a check here; the caller has already required the full 4270
    // bytes.
    const int slot = int(r.payload[0] | r.payload[1] << 8);
    const std::string name = getText(r.payload, 2, kNameWidth);
    const int type = int(getU32(r.payload, 18));
    if (slot < kLocalBackgroundSlot) {
        key = MethodSpectrumKey(name, slot, type);
        return !name.empty();
    }
    switch (codes.local_background) {
    case LocalBackground::BySlot:
        // The upload's slot carries the method number: 65003 - 64999 gives entry 4. The key still
        // uses 65000, the slot a download asks for. From 65020 on the number exceeds 20, the name
        // comes back empty and the upload is refused.
        key = MethodSpectrumKey(methodOfSlot(namesOf(h, codes.method_names), slot - (kLocalBackgroundSlot - 1)),
                                kLocalBackgroundSlot, type);
        return !std::get<0>(key).empty();
    case LocalBackground::ByName:
        key = MethodSpectrumKey(name, kLocalBackgroundSlot, type);
        return slot == kLocalBackgroundSlot && !name.empty();
    case LocalBackground::Shared:
        // The empty name makes one key per type for the whole instrument; downloadKey clears the
        // name to reach the same entry.
        key = MethodSpectrumKey(std::string(), kLocalBackgroundSlot, type);
        return slot == kLocalBackgroundSlot;
    }
    return false;
}

// Where a download's spectrum is looked up: u16 slot at 0, the name at 2, u16 method
// slot number at 18, u16 type at 20.
bool downloadKey(const HandheldState &h, const HandheldCodes &codes, const Request &r, MethodSpectrumKey &key)
{
    const int slot = int(r.payload[0] | r.payload[1] << 8);
    std::string name = getText(r.payload, 2, kNameWidth);
    const int method = int(r.payload[18] | r.payload[19] << 8);
    const int type = int(r.payload[20] | r.payload[21] << 8);
    // A name in the request wins; the method number is used only when the name is empty, and 0
    // means no number was given.
    if (name.empty() && method > 0) name = methodOfSlot(namesOf(h, codes.method_names), method);
    if (slot == kLocalBackgroundSlot && codes.local_background == LocalBackground::Shared)
        name.clear();
    else if (name.empty())
        return false;
    key = MethodSpectrumKey(name, slot, type);
    return true;
}

} // namespace

std::string methodOfSlot(const Bytes &namesTable, int slot)
{
    // The range check comes before the subtraction, which for slot 0 would wrap to a huge offset.
    // Slot 3 reads from 4 + 16 * 2 = 36.
    if (slot < 1 || size_t(slot) > kNameEntries) return std::string();
    const std::string entry = getText(namesTable, kNamesAt + kNameWidth * size_t(slot - 1), kNameWidth);
    return entry == "-" ? "Not Defined " + std::to_string(slot) : entry;
}

void addMethodCommands(CommandTable &table, const std::vector<HandheldCommand> &commands, const HandheldCodes &codes)
{
    if (codes.method_names && requestSize(commands, codes.method_names) >= 0) {
        table.on(codes.method_names, [codes](Instrument &in, const Request &r) {
            HandheldState &h = handheldState(in);
            if (!r.payload.empty()) return Reply::error(kBadSize);
            auto set = h.records.find(codes.method_names);
            if (set != h.records.end()) return Reply::ok(set->second);
            // Without a table of its own the instrument lists the methods it holds.
            Bytes t(kNamesAt + kNameWidth * kNameEntries, 0);
            // The map iterates in name order, so a 21st method in that order is left out. The
            // count goes in last, when n is known.
            size_t n = 0;
            for (const auto &m : h.methods) {
                if (n == kNameEntries) break;
                putText(t, kNamesAt + kNameWidth * n++, kNameWidth, m.first);
            }
            putU32(t, 0, uint32_t(n));
            return Reply::ok(t);
        });
    }
    if (codes.methods_get) {
        table.on(codes.methods_get, [](Instrument &in, const Request &r) {
            HandheldState &h = handheldState(in);
            if (r.payload.size() != kNameWidth) return Reply::error(kBadSize);
            // Noted before the lookup, so a request for an unknown method is recorded too.
            h.written[r.code] = r.payload;
            auto it = h.methods.find(getText(r.payload, 0, kNameWidth));
            return it == h.methods.end() ? Reply::error(kMissing) : Reply::ok(it->second);
        });
    }
    if (codes.methods_save) {
        const int size = requestSize(commands, codes.methods_save);
        table.on(codes.methods_save, [size, codes](Instrument &in, const Request &r) {
            HandheldState &h = handheldState(in);
            // The size is enforced only when the command list gives a positive one.
            if (size > 0 && r.payload.size() != size_t(size)) return Reply::error(kBadSize);
            h.written[r.code] = r.payload;
            const std::string key = getText(r.payload, 0, kNameWidth);
            std::string now = getText(r.payload, kRowName, kNameWidth);
            if (now.empty() || !codes.rename_on_save) now = key;
            // A copy is edited, so `written` keeps the payload as received while the stored record
            // gets the new name in its first field.
            Bytes record = r.payload;
            if (now != key) {
                // With key "Soil" and row name "Clay", the spectra and table entry move first,
                // then the record is stored as "Clay".
                rename(h, codes.method_names, key, now);
                putText(record, 0, kNameWidth, now);
            }
            h.methods[now] = record;
            return Reply::ok();
        });
    }
    // Uploads and the factory reset only where the generation has the command.
    if (codes.calib_upload && requestSize(commands, codes.calib_upload) >= 0) {
        table.on(codes.calib_upload, [codes](Instrument &in, const Request &r) {
            HandheldState &h = handheldState(in);
            if (r.payload.size() != kUpload) return Reply::error(kBadSize);
            h.written[r.code] = r.payload;
            MethodSpectrumKey key;
            if (!uploadKey(h, codes, r, key)) return Reply::error(kMissing);
            h.method_spectra[key] = Bytes(r.payload.begin() + kBlockAt, r.payload.end());
            return Reply::ok();
        });
    }
    if (codes.calib_download) {
        table.on(codes.calib_download, [codes](Instrument &in, const Request &r) {
            HandheldState &h = handheldState(in);
            if (r.payload.size() != kDownloadRequest) return Reply::error(kBadSize);
            h.written[r.code] = r.payload;
            // Looked up by the whole request before a key is derived, so a placed reply is given
            // even where no method could be resolved.
            auto placed = h.calib_spectra.find(r.payload);
            if (placed != h.calib_spectra.end()) return Reply::ok(placed->second);
            MethodSpectrumKey key;
            if (!downloadKey(h, codes, r, key)) return Reply::error(kMissing);
            auto it = h.method_spectra.find(key);
            if (it == h.method_spectra.end()) return Reply::error(kMissing);
            // Zero-filled to 50 + 4220 bytes: a shorter stored block leaves zeros at the end, a
            // longer one is cut.
            Bytes out(kUpload, 0);
            out[0] = r.payload[0];
            out[1] = r.payload[1];
            putText(out, 2, kNameWidth, std::get<0>(key));
            putU32(out, 18, uint32_t(std::get<2>(key)));
            std::memcpy(out.data() + kBlockAt, it->second.data(), std::min(kBlock, it->second.size()));
            // Must follow the copy, since it overwrites the first four bytes of the block; the
            // stored spectrum keeps its own count.
            if (h.calib_channels >= 0) putU32(out, kBlockAt, uint32_t(h.calib_channels));
            return Reply::ok(out);
        });
    }
    if (codes.init_methods && requestSize(commands, codes.init_methods) >= 0) {
        table.on(codes.init_methods, [codes](Instrument &in, const Request &r) {
            HandheldState &h = handheldState(in);
            if (!r.payload.empty()) return Reply::error(kBadSize);
            h.written[r.code] = r.payload;
            // Without a factory set the command succeeds and changes nothing but `written`. With
            // one, methods and spectra are replaced wholesale, while an empty factory names table
            // leaves the current one in place.
            if (h.factory.set()) {
                h.methods = h.factory.methods;
                if (!h.factory.names.empty()) h.records[codes.method_names] = h.factory.names;
                h.method_spectra = h.factory.spectra;
            }
            return Reply::ok();
        });
    }
}

} // namespace orvsim
