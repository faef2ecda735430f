// The network host's device list answer over arbitrary bytes.
#include "device/pxx_net_seeker.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    VirtualDeviceList list = PXXNetSeeker::parseDeviceList(bytes);
    // Every entry takes at least one character and a separator; no key holds a space.
    if (static_cast<size_t>(list.size()) * 2 > size + 1) __builtin_trap();
    for (auto it = list.constBegin(); it != list.constEnd(); ++it)
        if (it.key().contains(QLatin1Char(' '))) __builtin_trap();
    return 0;
}
