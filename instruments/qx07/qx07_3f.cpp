#include "instruments/qx07/qx07_3f.h"

#include "instruments/common/exports/files.h"
#include "spectrum/gps_coords.h"

#include <algorithm>
#include <cstddef>

namespace qx07 {

namespace {

const int kSequenceBlock = int(sizeof(QX07_block_header) + sizeof(QX07_3f_sequence));
const int kGpsBlock = int(sizeof(QX07_block_header) + sizeof(QX07_3f_gps_array));

} // namespace

ThreeFHeader threeFHeader(const View &bytes)
{
    ThreeFHeader h;
    int count = std::min<int>(bytes.u16(offsetof(QX07_3f_header, Count)), kMax3fSequences);
    while (count > 0 && !bytes.holds(offsetof(QX07_3f_header, Type) + 2 * (count - 1), 2)) --count;
    h.count = count;
    h.group = bytes.u16(offsetof(QX07_3f_header, GroupMeas));
    for (int k = 0; k < count; ++k) h.kinds << bytes.u16(offsetof(QX07_3f_header, Type) + 2 * k);
    return h;
}

Side sideOf(int kind)
{
    if (kind >= 32 && kind <= 34) return Side::Susceptibility;
    if (kind >= 35 && kind <= 37) return Side::Conductivity;
    return Side::None;
}

QString frequencyText(int kind)
{
    if (sideOf(kind) == Side::None) return QString();
    static const char *const kTexts[3] = {"1", "10", "100"};
    return QLatin1String(kTexts[(kind - 32) % 3]);
}

QStringList rowLabels(const ThreeFHeader &h)
{
    QStringList labels;
    if (h.group <= 0) return labels;
    const int rows = h.count / h.group;
    for (int k = 0; k < h.count && labels.size() < rows; k += h.group) {
        const QString f = frequencyText(h.kinds[k]);
        if (!f.isEmpty()) labels << f + QStringLiteral(" kHz");
    }
    return labels;
}

Sample3f positionAt(const View &gps, int i)
{
    Sample3f p;
    const qint64 at = qint64(sizeof(QX07_gps)) * i;
    p.gps = i >= 0 && gps.holds(at, 12);
    if (!p.gps) return p;
    p.latitude = gps.f32(at + offsetof(QX07_gps, latitude));
    p.longitude = gps.f32(at + offsetof(QX07_gps, longitude));
    p.altitude = gps.f32(at + offsetof(QX07_gps, altitude));
    return p;
}

Sequence3f sequence3f(int kind, const View &s, const View &gps)
{
    Sequence3f q;
    q.kind = kind;
    q.unitFlag = s.u16(offsetof(QX07_3f_sequence, unitFlag));
    q.base = s.i64(offsetof(QX07_3f_sequence, base));
    int n = int(std::min<uint32_t>(s.u32(offsetof(QX07_3f_sequence, count)), kMax3fSamples));
    // The difference of a sample lies after its state and value.
    while (n > 0 && !s.holds(offsetof(QX07_3f_sequence, diff) + 8 * (n - 1), 8)) --n;
    q.samples.resize(n);
    for (int i = 0; i < n; ++i) {
        Sample3f &p = q.samples[i];
        p = positionAt(gps, i);
        p.diff = s.i64(offsetof(QX07_3f_sequence, diff) + 8 * i);
        p.value = s.f32(offsetof(QX07_3f_sequence, value) + 4 * i);
        p.state = s.u16(offsetof(QX07_3f_sequence, state) + 2 * i);
    }
    return q;
}

Sequence3f sequenceFromPart(int kind, const View &part)
{
    const qint64 gpsAt = qint64(sizeof(QX07_3f_sequence));
    return sequence3f(kind, part.sub(0, gpsAt), part.sub(gpsAt, qint64(sizeof(QX07_3f_gps_array))));
}

QVector<FileBlock3f> sequenceFileBlocks(const View &file)
{
    QVector<FileBlock3f> blocks;
    const qint64 header = qint64(sizeof(QX07_block_header));
    qint64 pos = 0;
    while (pos < file.size() && file.holds(pos, header)) {
        const int type = file.i32(pos);
        if (sideOf(type) != Side::None) {
            blocks.append({type, file.sub(pos + header, qint64(sizeof(QX07_3f_sequence)))});
            pos += kSequenceBlock;
        } else if (type == k3fGpsKind) {
            blocks.append({type, file.sub(pos + header, qint64(sizeof(QX07_3f_gps_array)))});
            pos += kGpsBlock;
        } else {
            pos += header;
        }
    }
    return blocks;
}

QVector<Sequence3f> sequencesOfFile(const View &file)
{
    const QVector<FileBlock3f> blocks = sequenceFileBlocks(file);
    View gps;
    for (const FileBlock3f &b : blocks) {
        if (b.type == k3fGpsKind) {
            gps = b.payload;
            break;
        }
    }
    QVector<Sequence3f> out;
    for (const FileBlock3f &b : blocks)
        if (b.type != k3fGpsKind) out << sequence3f(b.type, b.payload, gps);
    return out;
}

QString stateText(uint16_t state, const QString &previous)
{
    switch (state) {
    case 0: return QStringLiteral("Measurement");
    case 1: return QStringLiteral("Zero start");
    case 2: return QStringLiteral("Zero end");
    case 3: return QStringLiteral("Invalid");
    default: return previous;
    }
}

QVector<int> stateMarks(const Sequence3f &s)
{
    QVector<int> marks;
    for (int i = 1; i < s.samples.size(); ++i) {
        const uint16_t before = s.samples[i - 1].state, now = s.samples[i].state;
        if ((before == 3 && now == 0) || (before == 0 && now == 3)) marks << i;
    }
    return marks;
}

QString unit3f(Side side, uint16_t unitFlag)
{
    if (side == Side::Conductivity) return QLatin1String(unitFlag ? "ohm.m" : "S/m");
    return QLatin1String(unitFlag ? "CGS" : "10-3SI");
}

QStringList gpsCells3f(const Sample3f &p)
{
    if (!p.gps || p.latitude == 0 || p.longitude == 0 || p.altitude == 0)
        return {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
    return {formatGpsCoords(p.latitude, 1), formatGpsCoords(p.longitude, 0),
            QStringLiteral("%1m").arg(double(p.altitude), 4, 'f', 0)};
}

QString rowFileText(uint32_t id, int row, const QString &frequency, const Sequence3f *susc, const Sequence3f *cond,
                    const QString &delimiter)
{
    using exports::CsvLine;
    QString out;
    const auto line = [&](const QString &a, const QString &b) {
        CsvLine l(delimiter);
        l << a << b;
        out += l.joined() + QLatin1Char('\n');
    };
    line(QStringLiteral("Record_ID"), QString::number(id));
    line(QStringLiteral("Row"), QString::number(row));
    line(QStringLiteral("Frequency"), frequency + QStringLiteral(" kHz"));
    out += QLatin1Char('\n');
    CsvLine titles(delimiter);
    for (const char *t : {"Index", "Susc - Freq base", "Susc - Freq diff", "Cond - Amp base", "Cond - Ampl diff",
                          "Susc", "Cond", "Trigger", "Latitude", "Longitude", "Altitude"})
        titles << QLatin1String(t);
    out += titles.joined() + QLatin1Char('\n');

    int m = 0;
    if (susc && cond)
        m = std::min(susc->samples.size(), cond->samples.size());
    else if (susc || cond)
        m = (susc ? susc : cond)->samples.size();
    const Sequence3f *located = susc ? susc : cond;
    for (int i = 0; i < m; ++i) {
        CsvLine l(delimiter);
        l << QString::number(i + 1);
        l << (susc ? QString::number(susc->base) : QString())
          << (susc ? QString::number(susc->samples[i].diff) : QString());
        l << (cond ? QString::number(cond->base) : QString())
          << (cond ? QString::number(cond->samples[i].diff) : QString());
        l << (susc ? QString::number(double(susc->samples[i].value), 'g', 6) : QString());
        l << (cond ? QStringLiteral("%1").arg(double(cond->samples[i].value), 10, 'f', 9) : QString());
        const Sample3f &p = located->samples[i];
        l << QString::number(p.state);
        if (p.gps) {
            l << QStringLiteral("%1").arg(double(p.latitude), 10, 'f', 8)
              << QStringLiteral("%1").arg(double(p.longitude), 10, 'f', 8)
              << QString::number(double(p.altitude), 'g', 6);
        } else {
            l << QString() << QString() << QString();
        }
        out += l.terminated() + QLatin1Char('\n');
    }
    return out;
}

} // namespace qx07
