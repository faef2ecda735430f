// The VN-20's own readers over arbitrary bytes: a simulation spectrum file, and a
// stabilisation-log entry as the instrument delivers it (its spectrum, its line).
#include "instruments/vn20/vn20_data.h"
#include "instruments/vn20/vn20_device_ui.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QBuffer buffer(&bytes);
    if (buffer.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QString problem;
        auto s = VN20DeviceUI::readSimulationFile(buffer, &problem);
        if (!s || s->size() > 512) __builtin_trap();
    }
    P10_stab_log_entry e;
    std::memset(&e, 0, sizeof e);
    std::memcpy(&e, data, std::min<size_t>(size, P10_STAB_LOG_ENTRY_READ));
    auto spectrum = VN20Data::entrySpectrum(e);
    if (!spectrum || spectrum->size() > 1026) __builtin_trap();
    (void)VN20Data::logLine(e);
    return 0;
}
