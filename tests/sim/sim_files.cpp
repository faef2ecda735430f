/*
 * Moves named files in and out of a simulated instrument through one receive buffer and one opened
 * copy, both held in its DeviceFiles. A write is operation 1 to clear the buffer, 8403 chunks to
 * fill it and operation 4 to commit it; a read is operation 3 to take the copy and 8404 chunks to
 * fetch it. FileSystemSetup registers the handlers and a setup function for its device types, and
 * deviceFiles() runs the matching setups when an instrument's files are first used.
 */
#include "tests/sim/sim_files.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace orvsim {

namespace le {

void put16(Bytes &b, size_t at, uint16_t v)
{
    // Bytes between the old end and the new value become 0, so the fields of a record may be put
    // in any order.
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void put32(Bytes &b, size_t at, uint32_t v)
{
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void putF32(Bytes &b, size_t at, float v)
{
    uint32_t w;
    std::memcpy(&w, &v, 4);
    put32(b, at, w);
}

uint16_t get16(const Bytes &b, size_t at) { return b.size() < at + 2 ? 0 : uint16_t(b[at] | b[at + 1] << 8); }

uint32_t get32(const Bytes &b, size_t at)
{
    if (b.size() < at + 4) return 0;
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

float getF32(const Bytes &b, size_t at)
{
    uint32_t w = get32(b, at);
    float v;
    std::memcpy(&v, &w, 4);
    return v;
}

} // namespace le

namespace {

const uint8_t kBadRequest = 2;
const uint8_t kNoFile = 3;
const uint8_t kNoRoom = 4;
const uint8_t kChunkTooLarge = 5;

struct Setup {
    std::vector<int> types;
    std::function<void(Instrument &, DeviceFiles &)> fn;
};

std::vector<Setup> &setups()
{
    // Built on the first call, so a static FileSystemSetup in another source file can register
    // whatever the order in which the files' statics are initialised.
    static std::vector<Setup> s;
    return s;
}

Reply fileReply(std::initializer_list<std::pair<int, uint32_t>> words)
{
    // Seven 32-bit words, given as pairs of word index and value; the words not named stay 0. The
    // pair {5, n} fills bytes 20 to 23.
    Bytes b(28, 0);
    for (const auto &w : words) le::put32(b, size_t(w.first) * 4, w.second);
    return Reply::ok(b);
}

bool fileSize(Instrument &in, DeviceFiles &fs, const std::string &name, uint32_t &size)
{
    auto info = fs.infos.find(name);
    // An infos entry decides alone, even when it says there is no such file. After it come the
    // plain files, then a reader, which is really run with both arguments 0 to measure its
    // content.
    if (info != fs.infos.end()) return info->second(in, size);
    auto f = fs.files.find(name);
    if (f != fs.files.end()) {
        size = uint32_t(f->second.size());
        return true;
    }
    auto r = fs.readers.find(name);
    Bytes content;
    if (r != fs.readers.end() && r->second(in, 0, 0, content)) {
        size = uint32_t(content.size());
        return true;
    }
    return false;
}

Reply fileOp(Instrument &in, const Request &r)
{
    DeviceFiles &fs = deviceFiles(in);
    if (r.payload.size() != 44) return Reply::error(kBadRequest);
    const uint32_t op = le::get32(r.payload, 0);
    // The name starts at byte 4 and ends at the first NUL or after 21 characters; the two
    // arguments follow at bytes 28 and 32.
    size_t n = 0;
    while (n < 21 && r.payload[4 + n]) ++n;
    const std::string name(reinterpret_cast<const char *>(&r.payload[4]), n);
    const uint32_t a = le::get32(r.payload, 28), b = le::get32(r.payload, 32);
    fs.chunks = 0;
    switch (op) {
    case 1:
        fs.buffer.clear();
        fs.opened = false;
        return fileReply({{3, fs.write_chunk}, {5, fs.capacity}, {6, fs.second}});
    case 2: {
        uint32_t size = 0;
        if (!fileSize(in, fs, name, size)) return Reply::error(kNoFile);
        return fileReply({{0, size}});
    }
    case 3: {
        Bytes content;
        auto rd = fs.readers.find(name);
        if (rd != fs.readers.end()) {
            if (!rd->second(in, a, b, content)) return Reply::error(kNoFile);
        } else {
            auto f = fs.files.find(name);
            if (f == fs.files.end()) return Reply::error(kNoFile);
            // An offset at or past the end opens an empty file and is no error. The second
            // argument matters only to readers.
            if (a < f->second.size()) content.assign(f->second.begin() + a, f->second.end());
        }
        // Chunks are served from this copy, so a commit to the same name during a read does not
        // change what the reader gets. A failed open returns earlier and leaves the previous copy
        // in place.
        fs.open = std::move(content);
        fs.opened = true;
        return fileReply({{1, uint32_t(fs.open.size())}, {4, fs.read_chunk}});
    }
    case 4: {
        if (fs.fail_commit_at >= 0 && name == fs.fail_commit_name) {
            // Earlier commits of this name, refused ones included: with fail_commit_at 1 the first
            // passes and the second fails. Clearing the setting below lets a repeat go through,
            // but its chunks must be sent again because the buffer is emptied.
            const int seen = int(std::count_if(fs.commits.begin(), fs.commits.end(),
                                               [&](const DeviceFiles::Commit &c) { return c.name == name; }));
            if (seen == fs.fail_commit_at) {
                fs.fail_commit_at = -1;
                // Kept, marked, so that the test sees where it happened.
                fs.commits.push_back({name, a, b, fs.buffer, true});
                fs.buffer.clear();
                return fs.fail_commit_status ? Reply::error(fs.fail_commit_status) : Reply::refuse();
            }
        }
        // Logged before the writer runs, so a commit that the writer turns down is in the list
        // too, with refused still false.
        fs.commits.push_back({name, a, b, fs.buffer});
        uint32_t result = fs.commit_result;
        auto w = fs.writers.find(name);
        if (w != fs.writers.end()) {
            int v = w->second(in, a, b, fs.buffer);
            // A writer's -3 is answered as status 3, while 3 would be a success with 3 in the
            // result word.
            if (v < 0) return Reply::error(uint8_t(-v));
            result = uint32_t(v);
        } else if (fs.any_writer) {
            int v = fs.any_writer(in, name, a, b, fs.buffer);
            if (v < 0) return Reply::error(uint8_t(-v));
            result = uint32_t(v);
        } else {
            fs.files[name] = fs.buffer;
        }
        fs.buffer.clear();
        return fileReply({{2, result}});
    }
    default: return Reply::error(kBadRequest);
    }
}

// A chunk command that the test asked to fail.
bool failing(DeviceFiles &fs)
{
    // Reads and writes share this count. It never goes below 0, so a fail_chunk_at of -1 matches
    // no chunk.
    if (fs.chunks++ != fs.fail_chunk_at) return false;
    fs.fail_chunk_at = -1;
    return true;
}

Reply writeChunk(Instrument &in, const Request &r)
{
    DeviceFiles &fs = deviceFiles(in);
    if (r.payload.size() < 8) return Reply::error(kBadRequest);
    const uint32_t offset = le::get32(r.payload, 0), length = le::get32(r.payload, 4);
    if (r.payload.size() - 8 != length) return Reply::error(kBadRequest);
    if (failing(fs)) return Reply::refuse();
    if (length > fs.write_chunk) return Reply::error(kChunkTooLarge);
    // Added in 64 bits, since an offset near the top of 32 bits would wrap round to a small sum
    // and pass.
    if (uint64_t(offset) + length > fs.capacity) return Reply::error(kNoRoom);
    uint32_t taken = length;
    if (fs.short_write && taken > fs.short_write) taken = fs.short_write;
    if (fs.buffer.size() < offset + taken) fs.buffer.resize(offset + taken);
    std::copy(r.payload.begin() + 8, r.payload.begin() + 8 + taken, fs.buffer.begin() + offset);
    Reply rep = Reply::ok();
    // Tells the sender how much was taken: with short_write 100, a 512-byte chunk at offset 0
    // stores 100 bytes and reports 100, so the next chunk belongs at offset 100.
    rep.param = uint16_t(taken);
    return rep;
}

Reply readChunk(Instrument &in, const Request &r)
{
    DeviceFiles &fs = deviceFiles(in);
    if (r.payload.size() != 8 || !fs.opened) return Reply::error(kBadRequest);
    const uint32_t offset = le::get32(r.payload, 0), length = le::get32(r.payload, 4);
    if (failing(fs)) return Reply::refuse();
    if (length > fs.read_chunk) return Reply::error(kChunkTooLarge);
    // With 5000 bytes open, a request for 4096 at offset 4096 delivers the 904 that are left.
    uint32_t n = offset < fs.open.size() ? std::min<uint32_t>(length, uint32_t(fs.open.size() - offset)) : 0;
    if (fs.short_read && n > fs.short_read) n = fs.short_read;
    Reply rep = Reply::ok(Bytes(fs.open.begin() + offset, fs.open.begin() + offset + n));
    rep.param = uint16_t(n);
    return rep;
}

Reply statusInfoReply(Instrument &in, const Request &)
{
    DeviceFiles &fs = deviceFiles(in);
    return Reply::ok(statusInfo(fs.status_state, fs.status_value));
}

} // namespace

DeviceFiles &deviceFiles(Instrument &in)
{
    DeviceFiles &fs = in.state<DeviceFiles>();
    if (!fs.initialised) {
        // Set before the setups run, so that a setup which calls deviceFiles() itself gets the
        // state and does not start the setups again.
        fs.initialised = true;
        for (const Setup &s : setups())
            if (std::find(s.types.begin(), s.types.end(), in.deviceType()) != s.types.end()) s.fn(in, fs);
    }
    return fs;
}

FileSystemSetup::FileSystemSetup(std::vector<int> device_types, std::function<void(Instrument &, DeviceFiles &)> setup)
{
    setups().push_back({device_types, std::move(setup)});
    // Kept until the program ends; held by pointer, each object stays at its address when the
    // vector grows.
    static std::vector<std::unique_ptr<Generation>> generations;
    generations.emplace_back(new Generation(device_types, [](CommandTable &t) {
        t.on(8402, fileOp);
        t.on(8403, writeChunk);
        t.on(8404, readChunk);
        t.on(8405, statusInfoReply);
    }));
}

Bytes statusInfo(uint32_t state, uint32_t value)
{
    Bytes b;
    // The value goes first and the state second, the reverse of the parameters.
    le::put32(b, 0, value);
    le::put32(b, 4, state);
    return b;
}

} // namespace orvsim
