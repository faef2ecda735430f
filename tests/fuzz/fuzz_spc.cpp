// The `.spc` text reader over arbitrary bytes.
#include "spectrum/simple_spectrum_serializer.h"

#include <QByteArray>
#include <QTextStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QTextStream in(&bytes, QIODevice::ReadOnly);
    auto s = std::make_shared<Spectrum>(4);
    SimpleSpectrumSerializer ser(s);
    in >> ser;
    if (ser.isOk()) {
        // What was read writes out again.
        QString text;
        QTextStream out(&text);
        out << ser;
    }
    return 0;
}
