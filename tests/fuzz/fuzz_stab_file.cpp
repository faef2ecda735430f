// The stabilisation file reader over arbitrary bytes.
#include "spectrum/stabilization_log_serializer.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

// Reads the input as a stabilisation file and, if that succeeds, writes header and records out
// again to compare them with the input's start. Bytes after the last record are tolerated.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    Tovin_pl2_stab_hdr h;
    QVector<Tovin_pl2_stab_record> records;
    if (readStabilizationFile(in, &h, &records)) {
        // Two records need at least 139 + 2 * 3856 = 7851 input bytes.
        if (139 + static_cast<size_t>(records.size()) * 3856 > size) __builtin_trap();
        QByteArray again;
        QDataStream out(&again, QIODevice::WriteOnly);
        // Must match the reader's byte order, or the comparison below fails.
        out.setByteOrder(QDataStream::LittleEndian);
        out << h;
        for (const auto &r : records) out << r;
        if (again != bytes.left(again.size())) __builtin_trap();  // writes back what it read
    }
    return 0;
}
