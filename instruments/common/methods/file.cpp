/*
 * Converts a method to line-structured text and back, with one layout object fixing the number and
 * order of lines in both directions. Writing renders the whole text in memory and hands it to an
 * export file, which must commit before the write counts as done. Reading pulls lines through a
 * small cursor class that checks their form and keeps the line number for the error. The results
 * collect in a local method shaped to the layout, which reaches the caller's object only after the
 * last check. The two sides mirror each other, so a change of order in one needs the same change
 * in the other.
 */
#include "instruments/common/methods/file.h"

#include "instruments/common/exports/files.h"
#include "instruments/common/methods/common.h"
#include "instruments/common/methods/spectrum_file.h"
#include "spectrum/picked_file.h"

#include <QCoreApplication>
#include <QFile>

#include <cfloat>
#include <cmath>

namespace methods {

namespace {

// Lines::next() has a parameter of the same name that hides this function, which is why it calls
// methods::what().
QString what() { return QCoreApplication::translate("MethodCalibration", "a method file"); }

// Empty lines after the last flag line that a method file may still hold.
constexpr qint64 kTrailingBytes = 4096;

// Reads the lines of a method file in order and says where it went wrong.
class Lines {
public:
    explicit Lines(QIODevice &in) : in_(in) {}

    // Counts the line before reading it, so the first line is number 1 and an error at the end of
    // the input names the line that should have come next. An overlong line is reported with its
    // bound in a message of its own, not through fail().
    bool next(QString &line, const char *what, qint64 bound = kMaxNumberLineBytes)
    {
        ++number_;
        switch (readBoundedLine(in_, line, bound)) {
        case LineRead::Line: return true;
        case LineRead::End: return fail(what, "missing");
        case LineRead::Overlong: break;
        }
        error_ = pickedLineTooLong(methods::what(), number_, bound);
        return false;
    }
    bool text(QString &out, const char *what) { return next(out, what, kMaxMethodTextLineBytes); }
    bool numberText(QString &out, const char *what)
    {
        // The parsed value is dropped and the text kept as it stood, so the editor can show the
        // digits the file had.
        if (!next(out, what)) return false;
        if (!parseNumber(out, nullptr)) return fail(what, "not a number");
        return true;
    }
    bool real(float &out, const char *what)
    {
        QString line;
        if (!next(line, what)) return false;
        if (!parseFloat(line, &out)) return fail(what, "not a number");
        return true;
    }
    bool u32(uint32_t &out, const char *what)
    {
        QString line;
        if (!next(line, what)) return false;
        if (!parseU32(line, &out)) return fail(what, "not an unsigned 32-bit number");
        return true;
    }
    bool u64(uint64_t &out, const char *what)
    {
        QString line;
        if (!next(line, what)) return false;
        if (!parseU64(line, &out)) return fail(what, "not an unsigned 64-bit number");
        return true;
    }
    bool trailer(MethodFileBlock &b)
    {
        QString line;
        if (!next(line, "trailer")) return false;
        // Runs of blanks count as one separator, so the reader is more lenient than the writer.
        // "850 0 1.5 0.002" gives fwhm100 = 850 and the calibration values 0, 1.5 and 0.002.
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() != 4) return fail("trailer", "not four fields");
        bool ok = false;
        b.fwhm100 = f[0].toLongLong(&ok);
        if (!ok) return fail("trailer", "FWHM not an integer");
        for (int i = 0; i < 3; ++i)
            if (!parseFloat(f[i + 1], &b.calibration[i])) return fail("trailer", "calibration not a number");
        return true;
    }
    // Only empty lines may follow.
    bool end()
    {
        // Reads on to the end of the input instead of stopping at the first empty line, so text
        // after a gap is still found. Lines of nothing but whitespace pass as empty; an overlong
        // line fails whatever it holds.
        QString line;
        for (;;) {
            ++number_;
            switch (readBoundedLine(in_, line, kMaxNumberLineBytes)) {
            case LineRead::End: return true;
            case LineRead::Overlong: return fail("end", "more lines than the method holds");
            case LineRead::Line: break;
            }
            if (!line.trimmed().isEmpty()) return fail("end", "more lines than the method holds");
        }
    }
    const QString &error() const { return error_; }

private:
    // Returns false in every case, so a check can record its message and leave in one statement.
    // The number is that of the line last asked for, so call it before reading on.
    bool fail(const char *what, const char *why)
    {
        error_ = QStringLiteral("line %1 (%2): %3").arg(number_).arg(QLatin1String(what), QLatin1String(why));
        return false;
    }

    // Held by reference: the device must outlive this object, and reading starts at its current
    // position.
    QIODevice &in_;
    int number_ = 0;
    QString error_;
};

bool readBlock(Lines &lines, int channels, MethodFileBlock &b)
{
    // Starts from defaults, so nothing of an earlier content survives. After a failure the block
    // is half filled; readMethodFile() then discards the whole method.
    b = MethodFileBlock();
    if (!lines.u64(b.liveTime, "live time") || !lines.u64(b.clockTime, "real time")) return false;
    b.counts.resize(channels);
    for (int i = 0; i < channels; ++i)
        if (!lines.u32(b.counts[i], "count")) return false;
    return lines.trailer(b);
}

// Writes exactly `channels` count lines whatever the vector holds: missing counts become 0 and
// surplus ones are left out. readBlock() depends on this, as the file does not state the number of
// counts.
void writeBlock(QString &out, const MethodFileBlock &b, int channels)
{
    out += QString::number(qulonglong(b.liveTime)) + QLatin1Char('\n');
    out += QString::number(qulonglong(b.clockTime)) + QLatin1Char('\n');
    for (int i = 0; i < channels; ++i)
        out += QString::number(i < b.counts.size() ? uint(b.counts[i]) : 0u) + QLatin1Char('\n');
    out += QString::number(qlonglong(b.fwhm100));
    for (float a : b.calibration) out += QLatin1Char(' ') + number(a);
    out += QLatin1Char('\n');
}

// An index outside the list gives an empty text, so a list that is too short still yields its full
// number of lines and the later ones keep their places.
QString at(const QStringList &l, int i) { return i >= 0 && i < l.size() ? l[i] : QString(); }

} // namespace

// For the default layout, 13 of the 148 header lines are texts and 135 numbers. Each of the 8 sets
// adds a flag line and blocks of 1027 and 259 lines, 1287 in all, which brings the number lines to
// 135 + 10296 = 10431. The two kinds are counted apart because their length bounds differ.
qint64 MethodFileLayout::maxFileBytes() const
{
    if (components <= 0 || values <= 0 || standards <= 0) return 0;
    const qint64 texts = 1 + 2 * qint64(components);
    qint64 numbers = headerLines() - texts;
    const qint64 sets = standards + (localBackground ? 1 : 0);
    qint64 blocks = 0;
    for (int channels : kBlockChannels) blocks += 2 + channels + 1;
    numbers += sets * (1 + blocks);
    // Each line with its "\r\n".
    return texts * (kMaxMethodTextLineBytes + 2) + numbers * (kMaxNumberLineBytes + 2) + kTrailingBytes;
}

// Gives every list its final size, which lets readMethodFile() index without bounds checks.
// `values` gets one row more than there are components, for row 0; the flags and times stay 0 from
// their initializers.
MethodFile MethodFile::shaped(const MethodFileLayout &layout)
{
    MethodFile f;
    const int c = layout.components;
    for (int i = 0; i < c; ++i) {
        f.componentNames << QString();
        f.units << QString();
        f.correction << QString();
        f.detection << QString();
        f.alarm << QString();
    }
    f.values.fill(QStringList(), c + 1);
    for (QStringList &row : f.values)
        for (int j = 0; j < layout.values; ++j) row << QString();
    f.roiLow.fill(QVector<float>(6, 0.0f), c);
    f.roiHigh.fill(QVector<float>(6, 0.0f), c);
    f.spectra.resize(layout.standards + (layout.localBackground ? 1 : 0));
    return f;
}

QString number(float v)
{
    // -0 and 0 compare equal, so the round-trip test below could not notice a lost sign.
    if (v == 0.0f && std::signbit(v)) return QStringLiteral("-0");
    QString text;
    // Takes the first precision that reads back as the same float. 0.1f passes at once as "0.1";
    // 16777216 becomes 16777200 with 6 digits and 16777220 with 7, and is exact only with 8. Nine
    // digits are enough for any finite float.
    for (int digits = 6; digits <= 9; ++digits) {
        text = QString::number(double(v), 'g', digits);
        bool ok = false;
        const double back = text.toDouble(&ok);
        // A value that is not finite leaves on the first pass, as NaN never equals itself and more
        // digits would not help.
        if (!std::isfinite(v) || (ok && float(back) == v)) break;
    }
    return text;
}

// Tolerates a method smaller than the layout: missing texts come out empty, missing numbers as 0.
// The line count therefore follows from the layout and the flags alone.
QString methodFileText(const MethodFileLayout &layout, const MethodFile &file)
{
    const int c = layout.components, v = layout.values;
    QString out;
    auto line = [&out](const QString &t) { out += t + QLatin1Char('\n'); };
    line(oneLine(file.name));
    for (int k = 0; k < c; ++k) {
        line(oneLine(at(file.componentNames, k)));
        line(oneLine(at(file.units, k)));
    }
    auto valuesOf = [&](int row) {
        const QStringList r = row < file.values.size() ? file.values[row] : QStringList();
        for (int j = 0; j < v; ++j) line(oneLine(at(r, j)));
    };
    // Row 0 comes after the component rows, unlike its place in `values`.
    for (int k = 1; k <= c; ++k) valuesOf(k);
    valuesOf(0);
    for (int k = 0; k < c; ++k)
        for (int i = 0; i < 6; ++i) {
            line(number(k < file.roiLow.size() && i < file.roiLow[k].size() ? file.roiLow[k][i] : 0.0f));
            line(number(k < file.roiHigh.size() && i < file.roiHigh[k].size() ? file.roiHigh[k][i] : 0.0f));
        }
    for (const QStringList *l : {&file.correction, &file.detection, &file.alarm})
        for (int k = 0; k < c; ++k) line(oneLine(at(*l, k)));
    for (uint32_t t : file.times) line(QString::number(t));
    const int sets = layout.standards + (layout.localBackground ? 1 : 0);
    for (int s = 0; s < sets; ++s) {
        // A missing set is written as flag 0, so there is still one flag line per set and the
        // reader stays in step.
        const MethodFileSpectra sp = s < file.spectra.size() ? file.spectra[s] : MethodFileSpectra();
        line(QString::number(sp.flag));
        if (!sp.flag) continue;
        for (int t = 0; t < 2; ++t) writeBlock(out, sp.blocks[t], kBlockChannels[t]);
    }
    return out;
}

// True only after commit() has succeeded. `error` is set on failure and left untouched on success,
// whereas a successful read clears it.
bool writeMethodFile(const QString &path, const MethodFileLayout &layout, const MethodFile &file, QString *error)
{
    exports::ExportFile f;
    if (!f.open(path)) {
        if (error) *error = f.error();
        return false;
    }
    f << methodFileText(layout, file);
    if (!f.commit()) {
        if (error) *error = f.error();
        return false;
    }
    return true;
}

bool readMethodFile(QIODevice &in, const MethodFileLayout &layout, MethodFile &out, QString *error)
{
    const int c = layout.components, v = layout.values;
    // All parsing goes into this local, so a failure at any line leaves `out` as the caller passed
    // it.
    MethodFile f = MethodFile::shaped(layout);
    Lines lines(in);
    // The common exit of the parse: it either passes on the message of `lines` or publishes the
    // finished method.
    auto done = [&](bool ok) {
        if (!ok) {
            if (error) *error = lines.error();
            return false;
        }
        out = f;
        if (error) error->clear();
        return true;
    };
    if (c <= 0 || v <= 0 || layout.standards <= 0) return false;
    if (!lines.text(f.name, "method name")) return done(false);
    for (int k = 0; k < c; ++k)
        if (!lines.text(f.componentNames[k], "component name") || !lines.text(f.units[k], "unit")) return done(false);
    auto valuesOf = [&](int row) {
        for (int j = 0; j < v; ++j)
            if (!lines.numberText(f.values[row][j], "value")) return false;
        return true;
    };
    for (int k = 1; k <= c; ++k)
        if (!valuesOf(k)) return done(false);
    if (!valuesOf(0)) return done(false);
    for (int k = 0; k < c; ++k)
        for (int i = 0; i < 6; ++i)
            if (!lines.real(f.roiLow[k][i], "ROI low bound") || !lines.real(f.roiHigh[k][i], "ROI high bound"))
                return done(false);
    for (QStringList *l : {&f.correction, &f.detection, &f.alarm})
        for (int k = 0; k < c; ++k)
            if (!lines.numberText((*l)[k], "factor or limit")) return done(false);
    for (uint32_t &t : f.times)
        if (!lines.u32(t, "time")) return done(false);
    for (MethodFileSpectra &sp : f.spectra) {
        if (!lines.u32(sp.flag, "spectra flag")) return done(false);
        // A set with flag 0 keeps its default blocks, so its counts are empty, not 1024 or 256
        // zeros.
        if (!sp.flag) continue;
        for (int t = 0; t < 2; ++t)
            if (!readBlock(lines, kBlockChannels[t], sp.blocks[t])) return done(false);
    }
    return done(lines.end());
}

// Any outcome of the opening step other than Read ends here, before a line is parsed. The size
// limit comes from the layout, so the layout must be chosen for the right instrument beforehand.
bool readMethodFile(const QString &path, const MethodFileLayout &layout, MethodFile &out, QString *error)
{
    QFile file;
    if (openPickedText(path, layout.maxFileBytes(), what(), file, error) != PickedRead::Read) return false;
    return readMethodFile(file, layout, out, error);
}

} // namespace methods
