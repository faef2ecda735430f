/*
 * Moves a spectrum between memory and its text and binary forms. Both text readers, from a stream
 * and from a picked file, feed lines to readSpcLines, which stores a spectrum only once it has met
 * the trailer. The binary reader instead stores field by field as the data arrives. Text goes out
 * through spcText, while the binary writer and reader must keep the same field order by hand,
 * since the stream carries no tags.
 */
#include "spectrum/simple_spectrum_serializer.h"

#include "spectrum/spc_file.h"

#include <QBuffer>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <utility>

namespace {

// The text form over a source of lines (`next` false: no more); only a complete
// text changes the spectrum. True when it did.
template <class Next>
bool readSpcLines(Spectrum *sp, Next next)
{
    QString line;
    if (!next(line)) return false;
    const unsigned long long live = SimpleSpectrumSerializer::parseTime(line);
    if (!next(line)) return false;
    const unsigned long long clock = SimpleSpectrumSerializer::parseTime(line);

    QVector<int> counts;
    // The number of pieces tells the lines apart: one is a count, four are the trailer. A blank
    // line, or one of two, three or more than four pieces, ends the read as a failure.
    while (next(line)) {
        const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pieces.size() == 1) {
            counts.append(SimpleSpectrumSerializer::parseCount(pieces.front()));
            continue;
        }
        if (pieces.size() == 4) {
            bool ok = false;
            float fwhm = pieces.front().toFloat(&ok);
            // An unreadable FWHM becomes 0 and the spectrum is still accepted. The three
            // coefficients after it are not looked at.
            if (!ok) fwhm = 0.0f;
            // The setters wait until here so that a text cut off before its trailer leaves the old
            // spectrum whole.
            sp->setLiveTime64(live);
            sp->setClockTime64(clock);
            sp->setData(counts);
            sp->setChannels(counts.size());
            sp->setFwhmCs137(fwhm);
            return true;
        }
        break;
    }
    return false;
}

} // namespace

// Files from older writers may hold counts above 2^31 as unsigned values; they
// wrap as they always did.
int SimpleSpectrumSerializer::parseCount(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok) return v;
    // The signed reading goes first, so negative counts keep their sign. 4294967295 fails it, is
    // read as unsigned and comes out as -1; 3000000000 gives -1294967296.
    const unsigned int u = text.toUInt(&ok);
    return ok ? static_cast<int>(u) : 0;
}

unsigned long long SimpleSpectrumSerializer::parseTime(const QString &line)
{
    bool ok = false;
    const unsigned long long v = line.trimmed().toULongLong(&ok);
    return ok ? v : 0;
}

SimpleSpectrumSerializer::SimpleSpectrumSerializer(std::shared_ptr<Spectrum> spectrum)
    : m_spectrum(std::move(spectrum))
{
}

float SimpleSpectrumSerializer::nominalA1(int channels)
{
    // 1024 channels give 3, 512 give 6.
    return 3072.0f / static_cast<float>(channels);
}

QTextStream &operator<<(QTextStream &out, const SimpleSpectrumSerializer &s)
{
    const Spectrum *sp = s.spectrum().get();
    if (!sp) return out;
    const QVector<int> &counts = sp->data();
    SpcSpectrum spc;
    spc.liveTime = sp->liveTime();
    spc.clockTime = sp->clockTime();
    // This points into the spectrum's own vector, so the spectrum must not change until spcText
    // has returned.
    spc.counts = counts.constData();
    spc.channels = counts.size();
    spc.fwhm = static_cast<double>(sp->fwhmCs137());
    spc.a[1] = static_cast<double>(SimpleSpectrumSerializer::nominalA1(counts.size()));
    SpcStyle style;
    style.fwhm = SpcStyle::AsIs;
    style.finalLineEnd = true;
    out << spcText(spc, style);
    return out;
}

QTextStream &operator>>(QTextStream &in, SimpleSpectrumSerializer &s)
{
    // Cleared before the check for a spectrum, so an unbound serializer reports a failed read.
    s.m_ok = false;
    Spectrum *sp = s.m_spectrum.get();
    if (!sp) return in;
    // Reading stops right after the trailer, so whatever follows it stays in the stream for the
    // next read.
    s.m_ok = readSpcLines(sp, [&in](QString &line) {
        if (in.atEnd()) return false;
        line = in.readLine();
        return true;
    });
    return in;
}

PickedRead SimpleSpectrumSerializer::readPicked(const QString &path, int maxChannels, QString *error)
{
    m_ok = false;
    const QString what = QStringLiteral("a spectrum file");
    QByteArray text;
    // The two time lines and the trailer account for three of the four extra lines. A negative
    // maxChannels counts as 0.
    const PickedRead read = readPickedFile(path, numberFileLimit(std::max(maxChannels, 0) + 4), what, &text, error);
    if (read != PickedRead::Read) return read;
    // From here on an error text can mean just one thing, an overlong line. Any other bad format
    // shows in isOk() alone.
    if (error) error->clear();
    if (!m_spectrum) return read;
    QBuffer in(&text);
    in.open(QIODevice::ReadOnly);
    int number = 0;
    bool overlong = false;
    m_ok = readSpcLines(m_spectrum.get(), [&](QString &line) {
        ++number;
        const LineRead r = readBoundedLine(in, line, kMaxNumberLineBytes);
        // The line reader hears only that there are no more lines, so the reason is kept outside
        // it for the message below.
        overlong = r == LineRead::Overlong;
        return r == LineRead::Line;
    });
    if (overlong && error) *error = pickedLineTooLong(what, number, kMaxNumberLineBytes);
    return read;
}

QDataStream &operator<<(QDataStream &out, const SimpleSpectrumSerializer &s)
{
    const Spectrum *sp = s.spectrum().get();
    if (!sp) return out;
    const QVector<int> &counts = sp->data();
    // The casts fix the width of each field on the stream; the reader must extract the same types.
    out << static_cast<quint64>(sp->liveTime()) << static_cast<quint64>(sp->clockTime());
    out << 0.0 << static_cast<double>(SimpleSpectrumSerializer::nominalA1(counts.size())) << 0.0;
    out << static_cast<double>(sp->fwhmCs137());
    out << static_cast<qint32>(sp->property("neutrons").toInt());
    out << sp->property("label").toString();
    out << static_cast<qint32>(sp->property("negative_values").toInt() != 0 ? 1 : 0);
    // No channel count is written. The reader takes values up to the end, so nothing may follow
    // the counts in the same stream.
    for (int c : counts) out << static_cast<qint32>(c);
    return out;
}

QDataStream &operator>>(QDataStream &in, SimpleSpectrumSerializer &s)
{
    Spectrum *sp = s.spectrum().get();
    if (!sp) return in;

    // A stream that ends early leaves what was read so far.
    quint64 live = 0, clock = 0;
    in >> live >> clock;
    // Each group is stored only after its status check, so a short stream never puts a half-read
    // value into the spectrum. isOk() is not touched by this reader.
    if (in.status() != QDataStream::Ok) return in;
    sp->setLiveTime64(live);
    sp->setClockTime64(clock);

    // The coefficients are read to step over them; of these four values the FWHM alone is kept.
    double a0 = 0, a1 = 0, a2 = 0, fwhm = 0;
    in >> a0 >> a1 >> a2 >> fwhm;
    if (in.status() != QDataStream::Ok) return in;
    sp->setFwhmCs137(static_cast<float>(fwhm));

    qint32 neutrons = 0;
    in >> neutrons;
    if (in.status() != QDataStream::Ok) return in;
    sp->setProperty("neutrons", static_cast<int>(neutrons));
    QString label;
    in >> label;
    if (in.status() != QDataStream::Ok) return in;
    sp->setProperty("label", label);
    qint32 negative = 0;
    in >> negative;
    if (in.status() != QDataStream::Ok) return in;
    sp->setProperty("negative_values", static_cast<int>(negative));

    QVector<int> counts;
    while (!in.atEnd()) {
        qint32 c = 0;
        in >> c;
        // A stream with 10 bytes left yields two counts, and the 2 bytes over are dropped.
        if (in.status() != QDataStream::Ok) break;  // a torn last value
        counts.append(c);
    }
    sp->setData(counts);
    sp->setChannels(counts.size());
    return in;
}
