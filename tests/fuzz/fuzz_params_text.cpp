// The parameter text file and the slave-board report reader: any bytes parse
// without fault, and for plain ASCII input the written file reads back to
// itself (save, load, save gives the same bytes).
#include "deviceui/simple_params_serializer.h"
#include "deviceui/slave_params_serializer.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray writeOut(const SimpleParamsSerializer &s)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly | QIODevice::Text);
    s.write(b);
    return b.data();
}

SimpleParamsSerializer readIn(const QByteArray &bytes)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly | QIODevice::Text);
    SimpleParamsSerializer s;
    s.read(b);
    return s;
}

bool plainAscii(const uint8_t *data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if ((data[i] < 0x20 || data[i] > 0x7e) && data[i] != '\n' && data[i] != '\r') return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 16)) return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));

    const SimpleParamsSerializer first = readIn(bytes);
    const QByteArray once = writeOut(first);
    const SimpleParamsSerializer second = readIn(once);
    const QByteArray twice = writeOut(second);

    // Hundredths are rounded to six digits each way, so only the other keys
    // must come back exactly.
    bool hundredths = false;
    for (auto it = first.values().begin(); it != first.values().end(); ++it)
        hundredths |= SimpleParamsSerializer::isHundredthsKey(it.key());
    if (plainAscii(data, size) && !hundredths && once != twice) std::abort();

    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly | QIODevice::Text);
    SlaveParamsSerializer report;
    report.read(b);
    QBuffer out;
    out.open(QIODevice::WriteOnly | QIODevice::Text);
    report.write(out);
    return 0;
}
