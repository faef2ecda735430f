#include "instruments/common/stab_texts.h"

#include <QCoreApplication>

#include <cstdint>

namespace stabtexts {

QString resultText(int code, bool backupCode, const char *context)
{
    static const char *const results[11] = {"Ok",
                                            "HV changed",
                                            "Spurious peak found",
                                            "No pattern identified",
                                            "No peaks found",
                                            "Calib error",
                                            "Timeout",
                                            "Temperature recovery",
                                            "Device started",
                                            "External change",
                                            "Restored gamma gain from backup"};
    const int last = backupCode ? -10 : -9;
    if (code > 0 || code < last) return QString();
    return QCoreApplication::translate(context, results[-code]);
}

QString patternText(int pattern, const char *uranThorium, const char *separator)
{
    static const char *const names[11] = {nullptr,  "found Th", "found U", "found CS", "found K", "stab TH",
                                          "stab U", "stab CS",  "stab K",  "found FU", "stab FU"};
    QString text;
    for (int bit = 0; bit < 11; ++bit) {
        if (!(uint32_t(pattern) & (1u << bit))) continue;
        const char *name = bit == 0 ? uranThorium : names[bit];
        if (text.isEmpty()) {
            text = QLatin1String(name);
        } else {
            text += QLatin1String(separator);
            text += bit == 5 ? QStringLiteral("stab Th") : QString::fromLatin1(name);
        }
    }
    return text;
}

} // namespace stabtexts
