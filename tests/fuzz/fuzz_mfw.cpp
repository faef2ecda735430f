// The firmware container reader: any bytes load without fault, with the buffer
// sized as the upload wizard sizes it (the file less its header) and at a fixed
// image length. A container that loads holds its whole image at the buffer's
// start, 0xFF after it, and its stored checksum matches the buffer.
#include "app/fw_utils.h"
#include "link/log.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int quiet(const char *, int, const char *) { return 1; }

uint32_t storedXor(const QByteArray &b)
{
    uint32_t x = 0;
    for (int i = 0; i + 4 <= b.size(); i += 4) {
        uint32_t w;
        std::memcpy(&w, b.constData() + i, 4);
        x ^= w;
    }
    return x;
}

void loadInto(const QByteArray &file, int bufferSize)
{
    if (bufferSize < 0) bufferSize = 0;
    QBuffer dev;
    dev.setData(file);
    dev.open(QIODevice::ReadOnly);
    MFWHeader h;
    QByteArray buffer(bufferSize, 0);
    if (!loadMFW(dev, QStringLiteral("fuzz.mfw"), h, buffer)) return;
    if (buffer.size() != bufferSize) std::abort();
    if (qint64(h.len) > bufferSize || file.size() < qint64(sizeof h) + qint64(h.len)) std::abort();
    if (std::memcmp(buffer.constData(), file.constData() + sizeof h, h.len) != 0) std::abort();
    for (int i = int(h.len); i < bufferSize; ++i)
        if (uint8_t(buffer[i]) != 0xFF) std::abort();
    if (storedXor(buffer) != h.enc_checksum) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    log_redirect(&quiet);
    // The reader's diagnostics go to the standard output.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const QByteArray file(reinterpret_cast<const char *>(data), int(size));
    loadInto(file, int(size) - int(sizeof(MFWHeader)));
    loadInto(file, 256);
    return 0;
}
