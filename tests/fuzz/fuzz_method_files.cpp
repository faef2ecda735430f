// The assay-method dialogs' two file readers: the calibration-spectrum text file
// and the method text file. Any bytes parse without fault; a method file that
// reads is written again to the same text, and that text reads back.
#include "instruments/common/methods/file.h"
#include "instruments/common/methods/spectrum_file.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

bool readMethod(const QByteArray &bytes, const methodcal::MethodFileLayout &layout, methodcal::MethodFile &out)
{
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return methodcal::readMethodFile(b, layout, out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));

    for (int channels : {4, 256, 1024}) {
        methodcal::SpectrumText s;
        QString message;
        for (methodcal::NumberRule rule : {methodcal::Lenient, methodcal::Strict}) {
            const methodcal::SpectrumRead r = methodcal::readSpectrum(bytes, channels, rule, s, &message);
            if (r == methodcal::SpectrumRead::Ok && s.counts.size() != channels) std::abort();
        }
    }

    methodcal::MethodFileLayout nine;
    nine.components = nine.values = 9;
    nine.standards = 10;
    for (const methodcal::MethodFileLayout &layout : {methodcal::MethodFileLayout(), nine}) {
        methodcal::MethodFile f;
        if (!readMethod(bytes, layout, f)) continue;
        const QString once = methodcal::methodFileText(layout, f);
        methodcal::MethodFile again;
        if (!readMethod(once.toUtf8(), layout, again)) std::abort();
        if (methodcal::methodFileText(layout, again) != once) std::abort();
    }
    return 0;
}
