/*
 * Simulates how a handheld instrument hands out lists and records, with faults that a test can
 * place on a chosen step. A transfer asks for info, which gives a new token, then prepares a list
 * or record, then fetches chunks until an empty one ends it; HandheldStore carries the token,
 * option and expected offset from step to step. Replies pass through applyReplyFaults, and a Drop
 * is armed one step ahead. fillHandheld puts these handlers and the plain record commands into a
 * command table, whose handlers beforeEach and onAccepted can then wrap.
 */
#include "tests/sim/sim_handheld.h"

#include "tests/sim/sim_p3.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace orvsim {

namespace {

const uint8_t kBadSize = 2, kBadToken = 3, kBadOffset = 4, kNotPrepared = 5, kBadOption = 6;
const size_t kChunkHead = 8, kChunkReply = 8178;

// Maps a command that writes a record to the command that reads it back, so what is sent with 8202
// is what 8201 then answers.
const std::map<uint16_t, uint16_t> &setToGet()
{
    static const std::map<uint16_t, uint16_t> m = {
        {8202, 8201}, {8016, 8015}, {8018, 8017}, {8205, 8204}, {8301, 8302}};
    return m;
}

// Takes the first fault placed on this step (and chunk).
bool takeFault(HandheldStore &s, TxStep step, int chunk, TxFault kind, TxFaultAt *out)
{
    for (auto it = s.faults.begin(); it != s.faults.end(); ++it) {
        if (it->step != step || it->fault != kind) continue;
        if (step == TxStep::Chunk && it->chunk != chunk) continue;
        // With skip 2 the fault lets two matching requests pass and strikes on the third. The
        // search goes on after a skip, so a later fault in the list can still strike on this
        // request.
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        // Copied out first, because the erase destroys the entry.
        if (out) *out = *it;
        s.faults.erase(it);
        return true;
    }
    return false;
}

// The faults that change a reply.
Reply applyReplyFaults(HandheldStore &s, TxStep step, int chunk, Reply rep)
{
    TxFaultAt f;
    // Silence and Refuse end the step here, and other faults placed on it wait for the next try.
    // The rest add up in this order: Empty followed by Oversize 10 leaves just ten filler bytes.
    if (takeFault(s, step, chunk, TxFault::Silence, &f)) return Reply::silence();
    if (takeFault(s, step, chunk, TxFault::Refuse, &f)) return Reply::refuse();
    if (takeFault(s, step, chunk, TxFault::Status, &f)) rep.status = uint8_t(f.value);
    if (takeFault(s, step, chunk, TxFault::Empty, &f)) rep.payload.clear();
    if (takeFault(s, step, chunk, TxFault::Short, &f) && rep.payload.size() > size_t(std::max(f.value, 0)))
        rep.payload.resize(size_t(std::max(f.value, 0)));
    if (takeFault(s, step, chunk, TxFault::Oversize, &f))
        rep.payload.insert(rep.payload.end(), size_t(std::max(f.value, 0)), 0xA5);
    return rep;
}

// A Drop placed on the next request is armed now, so that the line goes before the
// instrument answers it.
void armDrop(HandheldState &h, TxStep step, int chunk, uint16_t code)
{
    // Without attachHandheld there is no simulator to drop the line, and the fault stays in the
    // store.
    if (!h.sim) return;
    if (takeFault(h.store, step, chunk, TxFault::Drop, nullptr)) h.sim->addFault({FaultKind::Drop, 1, code, 0});
}

Bytes idBytes(const std::vector<uint32_t> &ids) { return le32s(ids); }

Reply onInfo(HandheldState &h, const Request &r, const HandheldCodes &codes)
{
    HandheldStore &s = h.store;
    if (r.payload.size() != 4) return Reply::error(kBadSize);
    // A new token ends any transfer under way: chunks are turned down until the next prepare.
    s.prepared = false;
    s.token = s.next_token++;
    s.tokens_given.push_back(s.token);
    Bytes out(8, 0);
    putU32(out, 4, s.token);
    armDrop(h, TxStep::Prepare, 0, codes.prepare);
    return applyReplyFaults(s, TxStep::Info, 0, Reply::ok(out));
}

Reply onPrepare(Instrument &in, HandheldState &h, const Request &r, const HandheldCodes &codes)
{
    HandheldStore &s = h.store;
    if (r.payload.size() != 68) return Reply::error(kBadSize);
    // Only the first four words of the 68 bytes are read.
    uint32_t kind = getU32(r.payload, 0), option = getU32(r.payload, 4), id = getU32(r.payload, 8),
             count = getU32(r.payload, 12);
    uint32_t items = 0;
    s.data.clear();
    // Kind 1 asks for a list, with id as the list's number; any other kind asks for the record
    // with that id.
    if (kind == 1) {
        std::vector<uint32_t> ids;
        // A sublist stored for exactly this list and count wins. Otherwise count cuts the list to
        // its first ids, 3 of 10 for a count of 3, and a count of 0 gives them all.
        auto sub = s.sublists.find({int(id), int(count)});
        if (sub != s.sublists.end()) {
            ids = sub->second;
        } else {
            auto it = s.lists.find(int(id));
            if (it != s.lists.end()) ids = it->second;
            if (count > 0 && ids.size() > count) ids.resize(count);
        }
        items = uint32_t(ids.size());
        s.data = idBytes(ids);
        auto ev = s.index_events.find(int(id));
        if (ev != s.index_events.end())
            for (const auto &e : ev->second) in.pushEvent(e.first, e.second);
    } else {
        auto it = s.records.find({int(kind), id});
        if (it != s.records.end()) {
            // A record made of ids reports how many it holds, 12 bytes being 3 items, and any
            // other record reports 1. A missing record is no error: it prepares 0 items and 0
            // bytes, so the first chunk already ends the transfer.
            items = s.id_kinds.count(int(kind)) ? uint32_t(it->second.size() / 4) : 1;
            s.data = it->second;
        }
        // The data has been copied by now, so a callback that changes the stored records affects
        // later prepares, not this one. It is given the number of records prepared before, 0 at
        // the first.
        if (s.on_record) s.on_record(int(kind), id, s.records_prepared);
        ++s.records_prepared;
        if (s.record_delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.record_delay_ms));
    }
    s.prepared = true;
    s.option = option;
    s.expected_offset = 0;
    s.chunk_index = 0;
    TxFaultAt f;
    // This fault and the two below falsify only what the reply announces; the chunks still deliver
    // the real data.
    if (takeFault(s, TxStep::Prepare, 0, TxFault::ItemCount, &f)) items = uint32_t(f.value);
    Bytes out(68, 0);
    putU32(out, 4, items);
    putU32(out, 8, uint32_t(s.data.size()));
    if (takeFault(s, TxStep::Prepare, 0, TxFault::Counter2, &f)) putU32(out, 8, uint32_t(f.value));
    Reply rep = Reply::ok(out);
    if (takeFault(s, TxStep::Prepare, 0, TxFault::ResultField, &f)) rep.param = uint16_t(f.value);
    armDrop(h, TxStep::Chunk, 0, codes.chunk);
    return applyReplyFaults(s, TxStep::Prepare, 0, rep);
}

Reply onChunk(HandheldState &h, const Request &r, const HandheldCodes &codes)
{
    HandheldStore &s = h.store;
    if (r.payload.size() != 12) return Reply::error(kBadSize);
    if (!s.prepared) return Reply::error(kNotPrepared);
    // Kept from before the increment, so that faults on the reply are looked up under the chunk
    // that was asked for.
    const int index = s.chunk_index;
    TxFaultAt f;
    // Changes the instrument's side, so a correct request is turned down. The token stays changed
    // until the next info, and a shifted offset until the next prepare.
    if (takeFault(s, TxStep::Chunk, index, TxFault::WrongToken, &f)) s.token ^= 0x00FF00FFu;
    if (takeFault(s, TxStep::Chunk, index, TxFault::WrongOffset, &f)) s.expected_offset += uint32_t(f.value ? f.value : 1);
    uint32_t offset = getU32(r.payload, 0), token = getU32(r.payload, 4), option = getU32(r.payload, 8);
    if (token != s.token) return Reply::error(kBadToken);
    if (option != s.option) return Reply::error(kBadOption);
    // Chunks must come strictly in order, each starting where the last one ended.
    if (offset != s.expected_offset) return Reply::error(kBadOffset);
    size_t left = s.data.size() > offset ? s.data.size() - offset : 0;
    // With 2500 bytes and a chunk_size of 1000, offsets 0, 1000 and 2000 give 1000, 1000 and 500
    // bytes, and the request at 2500 gives 0, which ends the transfer.
    size_t n = std::min(left, size_t(std::max(s.chunk_size, 0)));
    if (takeFault(s, TxStep::Chunk, index, TxFault::EndEarly, &f)) n = 0;
    Bytes out(kChunkHead + n, 0);
    putU32(out, 0, uint32_t(n));
    if (n) std::memcpy(out.data() + kChunkHead, s.data.data() + offset, n);
    // Pads with zeros to a fixed reply size; the length word still holds n, so the reader must go
    // by that and not by the size of the reply.
    if (s.full_chunks && out.size() < kChunkReply) out.resize(kChunkReply, 0);
    if (takeFault(s, TxStep::Chunk, index, TxFault::LongLength, &f)) putU32(out, 0, uint32_t(f.value));
    // Moves on before the reply faults are applied. If a chunk with data is then silenced, asking
    // for the same offset again is answered with kBadOffset.
    s.expected_offset += uint32_t(n);
    ++s.chunk_index;
    // An empty chunk closes the transfer, whether the data ran out or EndEarly cut it, and a
    // further request gets kNotPrepared.
    if (n == 0) {
        s.prepared = false;
        ++s.completed;
    } else {
        armDrop(h, TxStep::Chunk, s.chunk_index, codes.chunk);
    }
    return applyReplyFaults(s, TxStep::Chunk, index, Reply::ok(out));
}

Reply onDelete(HandheldState &h, const Request &r)
{
    HandheldStore &s = h.store;
    if (r.payload.size() != 12) return Reply::error(kBadSize);
    HandheldDeletion d;
    d.list = getU32(r.payload, 0);
    d.id = getU32(r.payload, 4);
    d.all = uint16_t(r.payload[8] | r.payload[9] << 8);
    d.purge = uint16_t(r.payload[10] | r.payload[11] << 8);
    // Every well-formed request is logged, even one that matches nothing; purge is recorded here
    // and changes nothing below.
    s.deletions.push_back(d);
    auto dropRecords = [&](int list, uint32_t id) {
        auto k = s.list_kinds.find(list);
        // A list with no entry in list_kinds loses its ids but keeps its records.
        if (k == s.list_kinds.end()) return;
        for (int kind : k->second) s.records.erase({kind, id});
    };
    if (d.all && d.list == 0) {
        s.lists.clear();
        s.sublists.clear();
        s.records.clear();
    } else if (d.all) {
        // The records go first, since their ids are read from the list that is cleared next.
        for (uint32_t id : s.lists[int(d.list)]) dropRecords(int(d.list), id);
        s.lists[int(d.list)].clear();
    } else {
        auto &ids = s.lists[int(d.list)];
        // Removes every copy of the id. An id that is not in the list is no error, and its records
        // are dropped all the same.
        ids.erase(std::remove(ids.begin(), ids.end(), d.id), ids.end());
        dropRecords(int(d.list), d.id);
    }
    return Reply::ok();
}

} // namespace

HandheldState &handheldState(Instrument &in) { return in.state<HandheldState>(); }

// Stores a plain pointer, so the simulator must outlive any transfer that may arm a Drop.
void attachHandheld(Simulator &sim)
{
    sim.withInstrument([&](Instrument &in) { handheldState(in).sim = &sim; });
}

void fillHandheld(CommandTable &table, const std::vector<HandheldCommand> &commands, const HandheldCodes &codes)
{
    std::map<uint16_t, int> replySize;
    // Collected before any handler is made, because a writing command may stand ahead of its
    // reading one in the list, and each handler keeps its own copy.
    for (const HandheldCommand &c : commands) replySize[c.code] = c.reply;
    for (const HandheldCommand &c : commands) {
        table.on(c.code, [c, replySize](Instrument &in, const Request &r) {
            HandheldState &h = handheldState(in);
            // A negative request size accepts a payload of any length.
            if (c.request >= 0 && r.payload.size() != size_t(c.request)) return Reply::error(kBadSize);
            h.written[c.code] = r.payload;
            auto pair = setToGet().find(c.code);
            if (pair != setToGet().end()) {
                auto size = replySize.find(pair->second);
                if (size != replySize.end()) {
                    Bytes b = r.payload;
                    // Fits the written bytes to the reading command's reply: 10 bytes for a reply
                    // of 16 gain six zeros, and a longer payload is cut.
                    b.resize(size_t(size->second), 0);
                    h.records[pair->second] = b;
                }
            }
            if (c.reply <= 0) return Reply::ok();
            // A 4-byte request is first tried as an index. Failing that, the stored record
            // answers, and failing that, zeros of the declared size.
            if (r.payload.size() == 4) {
                auto it = h.indexed.find({c.code, getU32(r.payload, 0)});
                if (it != h.indexed.end()) return Reply::ok(it->second);
            }
            auto it = h.records.find(c.code);
            if (it != h.records.end()) return Reply::ok(it->second);
            Bytes out(size_t(c.reply), 0);
            // The versions record begins with the firmware version the shared command reads.
            if (c.code == 8001) {
                const std::string &v = p3State(in).fw_version;
                std::memcpy(out.data(), v.data(), std::min(out.size(), v.size()));
            }
            return Reply::ok(out);
        });
    }
    // A code of 0 leaves the step out of the table.
    if (codes.info) table.on(codes.info, [codes](Instrument &in, const Request &r) { return onInfo(handheldState(in), r, codes); });
    if (codes.prepare)
        table.on(codes.prepare, [codes](Instrument &in, const Request &r) { return onPrepare(in, handheldState(in), r, codes); });
    if (codes.chunk) table.on(codes.chunk, [codes](Instrument &in, const Request &r) { return onChunk(handheldState(in), r, codes); });
    if (codes.del) table.on(codes.del, [](Instrument &in, const Request &r) { return onDelete(handheldState(in), r); });
    addMethodCommands(table, commands, codes);
}

void beforeEach(CommandTable &table, std::function<void(Instrument &)> first)
{
    // Wraps only the handlers present now, so commands added later run without the hook. After two
    // calls, the hook given last runs first.
    for (auto &entry : table.handlers) {
        Handler inner = entry.second;
        entry.second = [inner, first](Instrument &in, const Request &r) {
            first(in);
            return inner(in, r);
        };
    }
}

void onAccepted(CommandTable &table, uint16_t code, std::function<void(Instrument &, const Request &)> then)
{
    auto it = table.handlers.find(code);
    // Taken before the table entry is replaced, so calls for the same code form a chain, the
    // earliest running first. A code with no handler yet is answered with a plain ok.
    Handler prev = it == table.handlers.end() ? Handler() : it->second;
    table.on(code, [prev, then](Instrument &in, const Request &r) {
        Reply rep = prev ? prev(in, r) : Reply::ok();
        // Runs only for an answer with status 0, and after that reply has been made, so it can
        // change the instrument but not this answer.
        if (rep.kind == Reply::Answer && rep.status == 0) then(in, r);
        return rep;
    });
}

Bytes le32s(const std::vector<uint32_t> &v)
{
    Bytes b(v.size() * 4);
    for (size_t i = 0; i < v.size(); ++i) putU32(b, 4 * i, v[i]);
    return b;
}

void putU32(Bytes &b, size_t at, uint32_t v)
{
    if (b.size() < at + 4) b.resize(at + 4, 0);
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
    b[at + 2] = uint8_t(v >> 16);
    b[at + 3] = uint8_t(v >> 24);
}

void putU16(Bytes &b, size_t at, uint16_t v)
{
    if (b.size() < at + 2) b.resize(at + 2, 0);
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

uint32_t getU32(const Bytes &b, size_t at)
{
    if (b.size() < at + 4) return 0;
    // Each byte is widened before its shift, since a plain int shifted by 24 could run into the
    // sign bit. Bytes 78 56 34 12 read as 0x12345678.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

} // namespace orvsim
