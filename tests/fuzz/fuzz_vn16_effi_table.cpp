// The VN-16 and VN-17 efficiency look-up table file over arbitrary text: a table
// taken whole has 3000 finite values none below zero, whatever the file says.
#include "instruments/vn16/vn16_records.h"

#include <QBuffer>
#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer file(&bytes);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    P15_effi_lookup_table table;
    if (!vn16records::readEffiTable(file, &table)) return 0;
    if (table.count != P15_EFFI_POINTS) abort();
    for (float v : table.values)
        if (!std::isfinite(v) || v < 0.0f) abort();
    return 0;
}
