/*
 * Formats dose values as separate number and unit texts, either with a prefix that follows the
 * magnitude or with a fixed small unit.
 */
#include "spectrum/dose_utils.h"

#include <QChar>

namespace {

const QChar kMicro(0x00B5);

QString numberText(float value)
{
    // Five decimals below 10 (negative values included), four from 10 on.
    const int decimals = value < 10.0f ? 5 : 4;
    return QStringLiteral("%1").arg(static_cast<double>(value), 2, 'f', decimals);
}

} // namespace

void formatDose(float value, int type, QString *number, QString *unit, int in_sv)
{
    // Converts from nanogray: 2500 as type 1 becomes 2855 and ends as "2.85500" and "µSv".
    // Roentgen values come out in micro-units, since 1 nGy counts as 0.1 µR.
    if (type == 1 && !in_sv) value *= 1.142f;
    else if (type == 2) value *= 0.1f;
    else if (type == 3) value *= 100.0f;

    QString prefix;
    QString base;
    // Starting at micro, roentgen steps through µ, m and no prefix, where the other types step
    // through n, µ and m.
    if (type == 2) {
        base = QStringLiteral("R");
        if (value > 1000000.0f) {
            value /= 1000000.0f;
        } else if (value > 1000.0f) {
            prefix = QStringLiteral("m");
            value /= 1000.0f;
        } else {
            prefix = kMicro;
        }
    } else {
        base = type == 1 ? QStringLiteral("Sv") : type == 3 ? QStringLiteral("rem") : QStringLiteral("Gy");
        // The limits are exclusive: exactly 1000 stays in nano-units. Negative values are never
        // scaled.
        if (value > 1000000.0f) {
            prefix = QStringLiteral("m");
            value /= 1000000.0f;
        } else if (value > 1000.0f) {
            prefix = kMicro;
            value /= 1000.0f;
        } else {
            prefix = QStringLiteral("n");
        }
    }
    // The number of decimals depends on the scaled value, not the input.
    if (number) *number = numberText(value);
    if (unit) *unit = QStringLiteral("%1%2").arg(prefix, base);
}

void formatDoseMain(float value, int type, QString *number, QString *unit)
{
    if (unit) {
        switch (type) {
        case 0: *unit = QStringLiteral("nGy"); break;
        case 1: *unit = QStringLiteral("nSv"); break;
        case 2: *unit = QString(kMicro) + QStringLiteral("R"); break;
        case 3: *unit = QStringLiteral("nrem"); break;
        default: break;
        }
    }
    if (number) *number = numberText(value);
}
