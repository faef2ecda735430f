// The spectrum graph's file reader (.spc and .dat forms) over arbitrary bytes.
#include "spectrum/spec_graph.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::unique_ptr<TGraphSpectrum> rec(new TGraphSpectrum());
    if (size < 1) return 0;
    // The first byte picks the form and the expected channel count.
    const bool dat = data[0] & 1;
    const int counts[] = {0, 1, 256, 512, 1024, 16001, 20000, -5};
    const int channels = counts[(data[0] >> 1) & 7];
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    spectrum_detail::countGraphFileLines(&buffer, 515);
    buffer.seek(0);
    std::memset(rec.get(), 0, sizeof(TGraphSpectrum));
    spectrum_detail::readGraphFile(&buffer, channels, dat, rec.get());
    return 0;
}
