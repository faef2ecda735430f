// The concentration table reader and its check over arbitrary bytes.
#include "spectrum/concentration_serializer.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const bool ok = concLutCheck(data, size);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QDataStream in(bytes);
    P6_conc_lut lut;
    // Clearing first gives lut defined bytes even when the stream ends early.
    memset(&lut, 0, sizeof lut);
    in >> lut;
    if (in.status() == QDataStream::Ok) {
        // For an input of exactly 116 bytes, the raw-byte check and the check of the decoded table
        // must agree.
        if (size == 116 && ok != concLutCheck(lut)) __builtin_trap();
        QByteArray again;
        QDataStream out(&again, QIODevice::WriteOnly);
        out << lut;
        // Writing the table back must reproduce the 116 bytes it was read from; longer input is
        // ignored.
        if (again != bytes.left(116)) __builtin_trap();
    }
    return 0;
}
