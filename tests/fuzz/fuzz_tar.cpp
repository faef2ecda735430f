// Walks arbitrary bytes as a tar archive the way the consoles do.
#include "spectrum/tar_archive.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QDataStream in(bytes);
    TARArchive tar(in);
    int entries = 0;
    while (tar.next()) {
        if (++entries > 100000) __builtin_trap();  // every entry consumes a block
        TARArchive::Entry &e = tar.entry();
        // A name handed out never climbs out of the archive's folder.
        for (const QString &part : e.name().split('/'))
            if (part == QLatin1String("..") || part.isEmpty() != e.name().isEmpty()) __builtin_trap();
        if (e.type() == TARArchive::Entry::File && (entries & 1)) {
            unsigned char chunk[128];
            unsigned long long total = 0;
            int rounds = 0;
            while (total < e.size()) {
                const int got = e.read(chunk, sizeof chunk);
                if (got <= 0) break;
                total += static_cast<unsigned long long>(got);
                if (++rounds > static_cast<int>(size / 128 + 2)) __builtin_trap();  // reads end with the input
            }
        }
    }
    return 0;
}
