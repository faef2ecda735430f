// The linearisation wizard's etalon spectrum reader over arbitrary bytes.
#include "wizards/measure_helpers.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    wizards_detail::EtalonFile file;
    const bool ok = wizards_detail::readEtalonFile(in, &file);
    // What a row may take: 1 to 1024 counts, added into a row of 1024.
    if (ok && (file.counts.isEmpty() || file.counts.size() > wizards_detail::kMaxSpectrumChannels)) std::abort();
    QVector<int> row(wizards_detail::kMaxSpectrumChannels, 0);
    wizards_detail::addCounts(row, file.counts);
    return 0;
}
