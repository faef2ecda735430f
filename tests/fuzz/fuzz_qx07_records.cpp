// QX-07 records over arbitrary bytes: the list row, the block walk and the
// detail pages' contents. The first byte chooses the form; the rest is the record.
#include "instruments/qx07/qx07_record.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const qx07::Form form = data[0] & 1 ? qx07::Form::CircleBuffer : qx07::Form::FatFs;
    const qx07::View record(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    qx07::Row row;
    if (qx07::buildRow(record, form, &row) != qx07::accepted(record, form)) __builtin_trap();
    qx07::BlockWalk walk(record, form);
    qx07::Block b;
    qint64 last = -1;
    while (walk.next(b)) {
        if (b.at <= last || b.next <= b.at || !record.holds(b.payload, b.length)) __builtin_trap();
        if (b.entries < 0 || b.entries > 1000) __builtin_trap();
        last = b.at;
        qx07::Measurement m;
        const qx07::Page page = qx07::pageOf(b, form);
        const bool measured = qx07::measurement(b, record, form, &m);
        if (measured != (page == qx07::Page::Discrete || page == qx07::Page::Scanner)) __builtin_trap();
        if (measured && (m.values.size() > 480 || (page == qx07::Page::Discrete && m.values.size() > 20)))
            __builtin_trap();
        qx07::MediaRef ref;
        qx07::mediaRef(b.payloadView(record), &ref);
    }
    return 0;
}
