/*
 * Answers the commands of device type 8, which move data in two stages. For a download, 8402
 * copies a buffer or a stretch of memory into `prepared` and 8404 hands it out in chunks; for an
 * upload, 8402 with 0 empties `staged`, 8403 fills it and 8402 with 3, 5 or 7 writes it to its
 * target. The stages share the instrument's P9Records, so the calls must come in that order. Apart
 * from this, the ticker has stepP9 send a spectrum event on every tick.
 */
#include "tests/sim/sim_p9.h"

#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"

#include <algorithm>

namespace orvsim {

namespace {
const int kP9Channels = 512;
}

P9Records::P9Records()
{
    buffers[1] = pattern(64, 121);
    buffers[2] = pattern(16, 122);  // 8 bytes the console writes and 8 it only reads
    buffers[4] = pattern(12, 123);
    memory = pattern(40000, 124);
}

Bytes p9SpectrumEvent(uint32_t total, uint32_t live_us, uint32_t clock_us, uint16_t base)
{
    // 12 bytes of head and 512 counts of 2 bytes fill the 1036 exactly.
    Bytes b(1036);
    put32(b, 0, total);
    put32(b, 4, live_us);
    put32(b, 8, clock_us);
    for (int i = 0; i < 512; ++i) put16(b, 12 + 2 * size_t(i), uint16_t(base + i));
    return b;
}

// Unlike stepP7 it has no measuring flag to consult: each call sends one event and returns 1.
int stepP9(Simulator &sim)
{
    Bytes b;
    sim.withInstrument([&](Instrument &in) {
        P9Records &s = in.state<P9Records>();
        const uint32_t seq = ++s.sequence;
        b = p9SpectrumEvent(0, 985000, 1000000, 0);
        // putCounts16 runs first, as an argument, and its result replaces the total of 0 passed
        // above.
        put32(b, 0, putCounts16(b, 12, detectorSecond(s.detector, DetectorPlacement(), kP9Channels, seq)));
    });
    sim.pushEvent(8601, std::move(b));
    return 1;
}

namespace {

Ticker ticker({8}, 1000, [](Simulator &sim) { stepP9(sim); });

// A VN-3 as orvane-sim plays one by hand: its parameters and analyser settings at
// working values (the defaults the same), the reserved bytes as the default records.
SampleRecords samples({8}, [](Instrument &in) {
    P9Records &s = in.state<P9Records>();
    const uint16_t lld = 40, hv = 905;
    const int16_t offset = -3;
    // A reference into the records, so the writes below change what operation 2 later prepares.
    // They cover bytes 0 to 7; bytes 8 to 15 keep the constructor's pattern.
    Bytes &params = s.buffers[2];
    params[0] = 1; // low power
    params[1] = 0; // the first language
    put16(params, 2, lld);
    put16(params, 4, hv);
    put16(params, 6, uint16_t(offset));
    Bytes &mca = s.buffers[4];
    put16(mca, 0, hv);
    put16(mca, 2, lld);
    put16(mca, 4, uint16_t(offset));
});

// The count travels in the reply's param, not in its payload, and is cut to 16 bits: 65536 would
// read as 0.
Reply withCount(size_t n, Bytes payload = {})
{
    Reply r = Reply::ok(std::move(payload));
    r.param = uint16_t(n);
    return r;
}

Generation p9({8}, [](CommandTable &t) {
    t.on(8402, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 28) return Reply::error(2);
        P9Records &s = in.state<P9Records>();
        // A non-zero op_status makes every well-sized 8402 fail with that code before anything
        // changes.
        if (s.op_status) return Reply::error(s.op_status);
        const uint32_t op = get32(r.payload, 0), a1 = get32(r.payload, 4), a2 = get32(r.payload, 8);
        switch (op) {
        // Needed before each upload: 8403 only ever grows `staged`, so bytes of a longer earlier
        // upload would otherwise be applied again.
        case 0: s.staged.clear(); return withCount(s.capacity);
        case 1:
        case 2:
        case 4: s.prepared = s.buffers[op]; return withCount(s.prepared.size());
        case 6: {
            // Both values are clamped to the memory, `from` first because n depends on it. With
            // 40000 bytes, a start of 39990 and a length of 100 give 10.
            size_t from = std::min<size_t>(a1, s.memory.size()), n = std::min<size_t>(a2, s.memory.size() - from);
            s.prepared.assign(s.memory.begin() + long(from), s.memory.begin() + long(from + n));
            return withCount(n);
        }
        case 3:
        case 5: {
            // Operation 3 writes the buffer that 2 reads, and 5 the one that 4 reads.
            Bytes &target = s.buffers[op - 1];
            // Grows but never shrinks: 8 staged bytes written to the 16-byte buffer 2 leave its
            // last 8 as they were.
            if (target.size() < s.staged.size()) target.resize(s.staged.size());
            std::copy(s.staged.begin(), s.staged.end(), target.begin());
            s.applied.push_back(op);
            return withCount(0);
        }
        case 7: {
            // Memory keeps its size, so a write that would pass its end is refused whole: 11 bytes
            // at 39990 make 40001 and answer 11.
            if (a1 + s.staged.size() > s.memory.size()) return Reply::error(11);
            std::copy(s.staged.begin(), s.staged.end(), s.memory.begin() + long(a1));
            s.applied.push_back(op);
            return withCount(0);
        }
        default: return Reply::error(7);
        }
    });
    t.on(8404, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 8) return Reply::error(2);
        const P9Records &s = in.state<P9Records>();
        size_t off = std::min<size_t>(get32(r.payload, 0), s.prepared.size());
        // A chunk at or past the end has count 0, which tells the reader that it has everything.
        size_t n = std::min<size_t>({get32(r.payload, 4), s.prepared.size() - off, s.chunk_limit});
        return withCount(n, Bytes(s.prepared.begin() + long(off), s.prepared.begin() + long(off + n)));
    });
    t.on(8403, [](Instrument &in, const Request &r) {
        // The size test guards the read of the length word at 4.
        if (r.payload.size() < 8 || r.payload.size() != 8 + size_t(get32(r.payload, 4))) return Reply::error(2);
        P9Records &s = in.state<P9Records>();
        size_t off = get32(r.payload, 0);
        // Fewer bytes than were sent may be taken, so the sender must continue from the count in
        // the reply. A gap left before the offset is filled with zeros by the resize.
        size_t n = std::min<size_t>(get32(r.payload, 4), s.chunk_limit);
        if (s.staged.size() < off + n) s.staged.resize(off + n);
        std::copy(r.payload.begin() + 8, r.payload.begin() + 8 + long(n), s.staged.begin() + long(off));
        return withCount(n);
    });
    t.on(8401, [](Instrument &, const Request &r) { return r.payload.size() == 24 ? Reply::ok() : Reply::error(2); });
});

} // namespace

} // namespace orvsim
