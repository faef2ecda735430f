// The WAV resampler over arbitrary input files and target rates.
#include "spectrum/wav_resample.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Counts what is written instead of keeping it.
class Sink : public QIODevice {
public:
    Sink() { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        written += len;
        return len;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    // The first two bytes choose the target rate (up to 96 kHz).
    const unsigned rate = (static_cast<unsigned>(data[0]) << 8 | data[1]) * 3 / 2;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data + 2), static_cast<int>(size - 2));
    QDataStream in(bytes);
    Sink sink;
    QDataStream out(&sink);
    if (WAV::resample(in, out, rate) &&
        static_cast<unsigned long long>(sink.written) > 44 + WAV::kMaxOutputBytes)
        __builtin_trap();
    return 0;
}
