/*
 * Turns calibration spectra into line-based text and back. Writing builds the whole text in memory
 * and hands it to an export file that takes effect on commit. Reading comes down to one line loop
 * over a QIODevice; the byte-array and path forms only prepare a device for it. The loop fills the
 * output from the number parsers below, and the line at which it stops decides between success and
 * a file that is too short. A refused read leaves the output cleared.
 */
#include "instruments/common/methods/spectrum_file.h"

#include "instruments/common/exports/files.h"
#include "spectrum/picked_file.h"
#include "spectrum/spc_file.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace methods {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("MethodCalibration", text); }

QString what() { return tr("a spectrum file"); }

} // namespace

QString spectrumFileErrorTitle() { return tr("File open error"); }

// Values from 10 up are divided by 100, then the fraction is dropped: "350" gives 3.5 and returns
// 3, "9.7" stays and returns 9, "10" becomes 0.1 and returns 0. Negative numbers end at 0. The
// clamp comes before the cast because converting an out-of-range double to uint16_t is undefined.
uint16_t trailerFwhm(const QString &field)
{
    bool ok = false;
    double v = field.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return 0;
    if (v / 100 >= 0.1) v /= 100;
    return uint16_t(std::min(65535.0, std::max(0.0, std::trunc(v))));
}

QString lineCountMessage(int channels)
{
    return tr("File must have ") + QString::number(channels + 3) + tr(" or ") + QString::number(channels + 4) +
           QStringLiteral(" lines!");
}

QByteArray spectrumFileText(uint64_t liveTime, uint64_t clockTime, const uint32_t *counts, int n)
{
    SpcSpectrum s;
    s.liveTime = liveTime;
    s.clockTime = clockTime;
    // The cast changes only the pointer type; together with unsignedCounts a count of 0xFFFFFFFF
    // is meant to come out as 4294967295 and not as -1.
    s.counts = reinterpret_cast<const int32_t *>(counts);
    s.channels = n;
    SpcStyle style;
    style.unsignedCounts = true;
    style.trailer = SpcStyle::NoTrailer;
    return spcText(s, style).toLatin1();
}

bool writeSpectrumFile(const QString &path, uint64_t liveTime, uint64_t clockTime, const uint32_t *counts, int n,
                       QString *error)
{
    exports::ExportFile f;
    if (!f.open(path)) {
        if (error) *error = f.error();
        return false;
    }
    f << QString::fromLatin1(spectrumFileText(liveTime, clockTime, counts, n));
    if (!f.commit()) {
        if (error) *error = f.error();
        return false;
    }
    return true;
}

bool parseU64(const QString &text, uint64_t *out)
{
    const QString t = text.trimmed();
    // A sign is refused before the conversion, so both "+5" and "-5" fail here. On failure *out
    // keeps its old value, which the lenient reading relies on.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) return false;
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok, 10);
    if (ok && out) *out = uint64_t(v);
    return ok;
}

bool parseU32(const QString &text, uint32_t *out)
{
    uint64_t v = 0;
    // Parsed at 64 bits first so that 4294967296 is refused and not wrapped to 0.
    if (!parseU64(text, &v) || v > 0xFFFFFFFFull) return false;
    if (out) *out = uint32_t(v);
    return true;
}

bool parseCount(const QString &text, uint32_t *out)
{
    if (parseU32(text, out)) return true;
    bool ok = false;
    // Second try for counts written as signed numbers: "-1" fails as unsigned, parses as int and
    // is stored as 4294967295.
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok && out) *out = uint32_t(v);
    return ok;
}

SpectrumRead readSpectrum(QIODevice &in, int channels, NumberRule rule, SpectrumText &out, QString *message)
{
    out = SpectrumText();
    if (channels <= 0) channels = 0;
    out.counts.fill(0, channels);
    // Clears the output on refusal, so the caller can't pick up times or counts from the lines
    // read before the bad one.
    auto refuse = [&](SpectrumRead why, const QString &text) {
        if (message) *message = text;
        out = SpectrumText();
        return why;
    };
    int number = 0;
    QString line;
    for (;;) {
        ++number;
        if (number > channels + 4) break;      // lines after N + 4 are not read
        const LineRead read = readBoundedLine(in, line, kMaxNumberLineBytes); // past the end: an empty line
        if (read == LineRead::Overlong)
            return refuse(SpectrumRead::Refused, pickedLineTooLong(what(), number, kMaxNumberLineBytes));
        const bool empty = line.isEmpty();
        if (number <= channels + 2) {
            if (empty) break;
            bool ok = true;
            if (number == 1) {
                // With Lenient a failed parse is let through, and the time stays at the 0 set by
                // the reset above.
                ok = parseU64(line, &out.liveTime);
                if (!ok && rule == Strict) return refuse(SpectrumRead::NotANumber, tr("First line must be live time!"));
            } else if (number == 2) {
                ok = parseU64(line, &out.clockTime);
                if (!ok && rule == Strict)
                    return refuse(SpectrumRead::NotANumber, tr("Second line must be clock time!"));
            } else {
                uint32_t c = 0;
                ok = parseCount(line, &c);
                if (!ok && rule == Strict)
                    return refuse(SpectrumRead::NotANumber,
                                  tr("Line between 2 and %1 must be spectrum data!").arg(channels + 1));
                out.counts[number - 3] = ok ? c : 0;
            }
            continue;
        }
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() == 4) {
            // When both closing lines have four fields, the first is kept.
            if (out.trailer.isEmpty()) out.trailer = fields;
        } else if (fields.size() != 1) {
            break; // the empty line included
        }
    }
    if (number <= channels + 2) return refuse(SpectrumRead::TooShort, lineCountMessage(channels));
    if (message) message->clear();
    return SpectrumRead::Ok;
}

SpectrumRead readSpectrum(const QByteArray &text, int channels, NumberRule rule, SpectrumText &out, QString *message)
{
    // QBuffer needs a non-const array. Declared before the buffer, the copy also outlives it.
    QByteArray copy = text;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return readSpectrum(b, channels, rule, out, message);
}

SpectrumRead readSpectrumFile(const QString &path, int channels, NumberRule rule, SpectrumText &out, QString *message)
{
    // Any size: only the first N + 4 lines are read.
    QFile f;
    QString why;
    const PickedRead opened = openPickedFile(path, -1, what(), f, &why);
    if (opened != PickedRead::Read) {
        // The line loop isn't reached on this path, so the output has to be cleared here.
        out = SpectrumText();
        if (message) *message = opened == PickedRead::Unopened ? QString() : why;
        return opened == PickedRead::Unopened ? SpectrumRead::CannotOpen : SpectrumRead::Refused;
    }
    return readSpectrum(f, channels, rule, out, message);
}

} // namespace methods
