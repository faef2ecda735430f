// The assay-method dialogs' two file readers: the calibration-spectrum text file
// and the method text file. Any bytes parse without fault; a method file that
// reads is written again to the same text, and that text reads back.
#include "instruments/common/methods/file.h"
#include "instruments/common/methods/spectrum_file.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

bool readMethod(const QByteArray &bytes, const methods::MethodFileLayout &layout, methods::MethodFile &out)
{
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return methods::readMethodFile(b, layout, out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));

    for (int channels : {4, 256, 1024}) {
        methods::SpectrumText s;
        QString message;
        for (methods::NumberRule rule : {methods::Lenient, methods::Strict}) {
            const methods::SpectrumRead r = methods::readSpectrum(bytes, channels, rule, s, &message);
            if (r == methods::SpectrumRead::Ok && s.counts.size() != channels) std::abort();
        }
    }

    methods::MethodFileLayout nine;
    nine.components = nine.values = 9;
    nine.standards = 10;
    for (const methods::MethodFileLayout &layout : {methods::MethodFileLayout(), nine}) {
        methods::MethodFile f;
        if (!readMethod(bytes, layout, f)) continue;
        const QString once = methods::methodFileText(layout, f);
        methods::MethodFile again;
        if (!readMethod(once.toUtf8(), layout, again)) std::abort();
        if (methods::methodFileText(layout, again) != once) std::abort();
    }
    return 0;
}
