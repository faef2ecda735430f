// QX-07 records over arbitrary bytes: the list row, the block walk, the detail
// pages' contents, and the borehole, induced-polarisation and three-frequency
// readers over the blocks' payloads. The first byte chooses the form; the rest
// is the record.
#include "instruments/qx07/qx07_3f.h"
#include "instruments/qx07/qx07_borehole.h"
#include "instruments/qx07/qx07_ip.h"
#include "instruments/qx07/qx07_record.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Builds a record's list row, then walks its blocks and tests each one's position, measurement and
// media reference before handing it to specialBlock. That function runs the reader matching the
// block's type, and the sequence readers on every payload, whatever the type. Results that leave
// their limits trap; the texts and cells whose values are dropped are only exercised for faults.
void specialBlock(const qx07::View &record, const qx07::Block &b, qx07::Form form)
{
    const qx07::View p = b.payloadView(record);
    if (b.type == qx07::kBorehole && form == qx07::Form::FatFs) {
        const qx07::Borehole bh = qx07::Borehole::inRecord(record, b);
        if (bh.count() < 0 || bh.count() > 1000) __builtin_trap();
        // Runs one past the last index on purpose of the test below: entry must refuse k equal to
        // the count, and a borehole with no entries is still asked for entry 0.
        for (int k = 0; k <= bh.count(); ++k) {
            qx07::BoreholeEntry e;
            if (!bh.entry(k, &e, true)) continue;
            // An entry that was read must start inside the record, as its position is relative to
            // the record and not to the block's payload.
            if (k == bh.count() || e.at < 0 || e.at >= record.size()) __builtin_trap();
            const qx07::View v(e.bytes);
            qx07::depthCell(e.depth);
            if (e.kind == qx07::EntryKind::Discrete) qx07::boreholeDiscreteCell(v, e.type);
            if (e.kind == qx07::EntryKind::Gps) qx07::boreholeGpsCell(v);
        }
    }
    if (b.type == qx07::kInducedPolarisation) {
        const qx07::IpMeasurement ip = qx07::ipMeasurement(p);
        if (ip.raw.size() > 16000 || ip.windowTime.size() > 100) __builtin_trap();
        for (float v : qx07::ipCurve(ip))
            if (!std::isfinite(v) || v < 0 || v > 100) __builtin_trap();
        qx07::ipStandardRows(ip);
        qx07::ipWindowRows(ip);
        qx07::ipExportFields(ip, qx07::header(record, form));
        qx07::ipWindowText(ip, QStringLiteral(";"));
    }
    if (b.type == qx07::kThreeFrequency) {
        const qx07::ThreeFHeader h = qx07::threeFHeader(p);
        if (h.count > 600 || h.kinds.size() != h.count) __builtin_trap();
        // The group test also guards the division. With a count of 10 and a group of 3, at most 3
        // labels may come back, as the incomplete last group gets none.
        if (h.group > 0 && qx07::rowLabels(h).size() > h.count / h.group) __builtin_trap();
    }
    // Any payload as a sequence part and as a sequence file.
    const qx07::Sequence3f s = qx07::sequenceFromPart(32, p);
    if (s.samples.size() > 510) __builtin_trap();
    qx07::stateMarks(s);
    for (const qx07::Sequence3f &f : qx07::sequencesOfFile(p))
        if (f.samples.size() > 510) __builtin_trap();
    qx07::rowFileText(1, 1, QStringLiteral("1"), &s, &s, QStringLiteral(","));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const qx07::Form form = data[0] & 1 ? qx07::Form::CircleBuffer : qx07::Form::FatFs;
    const qx07::View record(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    qx07::Row row;
    // The row builder and the separate acceptance test must give the same verdict, for refused
    // records as well.
    if (qx07::buildRow(record, form, &row) != qx07::accepted(record, form)) __builtin_trap();
    qx07::BlockWalk walk(record, form);
    qx07::Block b;
    // Starts below zero so that a first block at offset 0 passes the strictly rising test.
    qint64 last = -1;
    while (walk.next(b)) {
        // Each block must start after the one before and end after its own start, which keeps the
        // walk moving forward and so finite. Its payload must also lie wholly inside the record,
        // since the readers below use it.
        if (b.at <= last || b.next <= b.at || !record.holds(b.payload, b.length)) __builtin_trap();
        if (b.entries < 0 || b.entries > 1000) __builtin_trap();
        last = b.at;
        qx07::Measurement m;
        const qx07::Page page = qx07::pageOf(b, form);
        const bool measured = qx07::measurement(b, record, form, &m);
        // A measurement must be delivered for discrete and scanner pages and for no others, so a
        // page kind that gains one has to be added here.
        if (measured != (page == qx07::Page::Discrete || page == qx07::Page::Scanner)) __builtin_trap();
        if (measured && (m.values.size() > 480 || (page == qx07::Page::Discrete && m.values.size() > 20)))
            __builtin_trap();
        qx07::MediaRef ref;
        qx07::mediaRef(b.payloadView(record), &ref);
        specialBlock(record, b, form);
    }
    // Only meaningful once next has returned false: the walk's own account of a cut record must
    // then agree with cutShort.
    if (walk.broken() != qx07::cutShort(record, form)) __builtin_trap();
    return 0;
}
