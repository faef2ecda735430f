// The binary drag form reader over arbitrary bytes.
#include "spectrum/simple_spectrum_serializer.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

// Reads the input as a drag form into a fresh spectrum and checks that the channel count is backed
// by input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QDataStream in(bytes);
    auto s = std::make_shared<Spectrum>();
    SimpleSpectrumSerializer ser(s);
    in >> ser;
    // At four bytes a channel, 40 input bytes allow ten channels at most.
    if (static_cast<size_t>(s->data().size()) * 4 > size) __builtin_trap();
    return 0;
}
