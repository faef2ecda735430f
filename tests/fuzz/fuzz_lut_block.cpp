// LUT files as the BW-3x and VN-12 wizards load them: any bytes, of any length.
// The input is taken as the start of a block, the rest zeros, so that the
// fuzzer reaches the checksum test as well as the length test.
#include "instruments/common/calibration/lut_block.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

using calibration::LutBlock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    // First byte: 0 the bytes as they are, 1 padded to a whole block.
    QByteArray file(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if (data[0] & 1) file.append(QByteArray(LutBlock::kSize - qMin(file.size(), LutBlock::kSize), '\0'));
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    LutBlock b;
    if (b.load(in)) {
        QByteArray out;
        QBuffer sink(&out);
        sink.open(QIODevice::WriteOnly);
        QDataStream s(&sink);
        if (!b.save(s) || out != b.bytes() || !b.consistent()) __builtin_trap();
    } else if (!b.empty()) {
        __builtin_trap();
    }
    return 0;
}
