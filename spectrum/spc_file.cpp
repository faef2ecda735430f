/*
 * Builds the whole text of a spectrum in memory, times first, then counts, then the trailer, with
 * the style deciding which parts appear and how numbers look. writeSpc passes that text on as
 * UTF-8 in one piece.
 */
#include "spectrum/spc_file.h"

#include "spectrum/whole_file.h"

#include <algorithm>

QString spcText(const SpcSpectrum &s, const SpcStyle &style)
{
    // Null counts or a negative channel number mean no count lines; the times and the trailer are
    // still written.
    const int n = s.counts ? std::max(s.channels, 0) : 0;
    QString out;
    // A size hint to spare reallocations; longer text simply grows the string.
    out.reserve(24 + n * 8);
    if (style.times) {
        if (style.signedTimes) {
            out += QString::number(qint64(s.liveTime)) + QLatin1Char('\n');
            out += QString::number(qint64(s.clockTime)) + QLatin1Char('\n');
        } else {
            out += QString::number(s.liveTime) + QLatin1Char('\n');
            out += QString::number(s.clockTime) + QLatin1Char('\n');
        }
    }
    for (int i = 0; i < n; ++i) {
        // As unsigned, a count of -1 is written as 4294967295.
        if (style.unsignedCounts)
            out += QString::number(uint32_t(s.counts[i]));
        else
            out += QString::number(s.counts[i]);
        out += QLatin1Char('\n');
    }
    // The last count already ended its line, so finalLineEnd has no effect here.
    if (style.trailer == SpcStyle::NoTrailer) return out;
    if (style.trailer == SpcStyle::FixedLine) {
        out += style.calibration;
    } else {
        double fwhm = s.fwhm;
        if (style.fwhm == SpcStyle::AlwaysDivide || (style.fwhm == SpcStyle::DivideFrom100 && fwhm >= 100)) fwhm /= 100;
        // Adding 0 turns a negative zero into 0.00.
        const QString fwhmText = QStringLiteral("%1").arg(fwhm + 0.0, style.fwhmWidth, 'f', style.fwhmDecimals);
        if (!style.calibration.isEmpty())
            out += fwhmText + QLatin1Char(' ') + style.calibration;
        else
            out += QStringLiteral("%1 %2 %3 %4")
                       .arg(fwhmText, QString::number(s.a[0] + 0.0, 'f', 6), QString::number(s.a[1] + 0.0, 'f', 6),
                            QString::number(s.a[2] + 0.0, 'f', 6));
    }
    if (style.finalLineEnd) out += QLatin1Char('\n');
    return out;
}

bool writeSpc(const QString &path, const SpcSpectrum &s, const SpcStyle &style, QString *error)
{
    return writeWholeFile(path, spcText(s, style).toUtf8(), error);
}
