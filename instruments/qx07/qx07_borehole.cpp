#include "instruments/qx07/qx07_borehole.h"

#include "spectrum/gps_coords.h"

#include <algorithm>
#include <cstddef>

namespace qx07 {

namespace {

const int kMaxEntries = 1000;

// Columns 1 to 12, left to right: the discrete type of each.
const int kColumnTypes[12] = {0, 3, 1, 4, 2, 5, 18, 21, 19, 22, 20, 23};

int discreteTwin(int type)
{
    if ((type >= 6 && type <= 11) || (type >= 24 && type <= 29)) return type - 6;
    return type;
}

} // namespace

EntryKind entryKind(int type)
{
    if ((type >= 0 && type <= 5) || (type >= 18 && type <= 23)) return EntryKind::Discrete;
    if ((type >= 6 && type <= 11) || (type >= 24 && type <= 29)) return EntryKind::Scanner;
    switch (type) {
    case kGps: return EntryKind::Gps;
    case kVoiceNote: return EntryKind::Voice;
    case kPicture: return EntryKind::Picture;
    case kTextNote: return EntryKind::Text;
    default: return EntryKind::Other;
    }
}

int entryPayloadSize(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Discrete: return int(sizeof(QX07_discrete_meas));
    case EntryKind::Scanner: return int(sizeof(QX07_scanner_meas));
    case EntryKind::Gps: return int(sizeof(QX07_gps));
    case EntryKind::Text: return 260;
    default: return 0;
    }
}

int boreholeColumn(int type)
{
    const EntryKind kind = entryKind(type);
    if (kind != EntryKind::Discrete && kind != EntryKind::Scanner) return -1;
    const int d = discreteTwin(type);
    for (int c = 0; c < 12; ++c)
        if (kColumnTypes[c] == d) return c + 1;
    return -1;
}

QString boreholeColumnHeader(int column)
{
    if (column < 1 || column > 12) return QString();
    const int type = kColumnTypes[column - 1];
    return QLatin1String(isSusceptibility(type) ? "Susceptibility " : "Conductivity ") +
           QString::number(frequencyOf(type)) + QLatin1String("kHz") + QLatin1String(type >= 18 ? " PIN" : "");
}

QString boreholeUnit(int type, uint16_t unitFlag)
{
    if (isSusceptibility(type)) return QLatin1String(unitFlag ? "CGI" : "10-3SI");
    return QLatin1String(unitFlag ? "Ohm.m" : "S/m");
}

QString boreholeScannerText(int type)
{
    if (entryKind(type) != EntryKind::Scanner) return QString();
    return QLatin1String(isSusceptibility(type) ? "Susc " : "Cond ") + QString::number(frequencyOf(type)) +
           QLatin1String(" khz") + QLatin1String(type >= 24 ? " Pin" : "");
}

QString depthUnitText(bool feet) { return QLatin1String(feet ? "ft" : "m"); }

QString depthCell(float depth) { return QStringLiteral("%1").arg(double(depth), 9, 'f', 2); }

QString shortDepth(float depth) { return QStringLiteral("%1").arg(double(depth), 1, 'f', 2); }

QString boreholeDiscreteCell(const View &payload, int type)
{
    const MeanDeviation md = meanDeviation(discreteReadings(payload));
    return QStringLiteral("%1 +/- %2 %3")
        .arg(QStringLiteral("%1").arg(md.mean, 6, 'f', 4), QStringLiteral("%1").arg(md.deviation, 6, 'f', 4),
             boreholeUnit(type, payload.u16(offsetof(QX07_discrete_meas, unitFlag))));
}

QString boreholeGpsCell(const View &payload)
{
    return QStringLiteral("LAT:%1 LON:%2 ALT:%3")
        .arg(formatGpsCoords(payload.f32(offsetof(QX07_gps, latitude)), 1),
             formatGpsCoords(payload.f32(offsetof(QX07_gps, longitude)), 0),
             QStringLiteral("%1m").arg(QString::number(double(payload.f32(offsetof(QX07_gps, altitude))))));
}

void Borehole::setHeader(const QByteArray &bytes, bool second)
{
    const int size = int(second ? sizeof(QX07_borehole2) : sizeof(QX07_borehole));
    m_headerBytes = QByteArray(size, '\0');
    std::copy(bytes.constBegin(), bytes.constBegin() + std::min(size, bytes.size()), m_headerBytes.begin());
    const View h(m_headerBytes);
    BoreholeHeader b;
    const uint32_t count = second ? h.u16(offsetof(QX07_borehole2, count)) : h.u32(offsetof(QX07_borehole, count));
    b.count = int(std::min<uint32_t>(count, kMaxEntries));
    b.feet = h.i32(offsetof(QX07_borehole, depthUnit)) != 0;
    b.name = h.text(offsetof(QX07_borehole, name), 84);
    b.depth.resize(b.count);
    b.type.resize(b.count);
    for (int k = 0; k < b.count; ++k) {
        b.depth[k] = h.f32(offsetof(QX07_borehole, depth) + 4 * k);
        b.type[k] = h.i32(offsetof(QX07_borehole, type) + 4 * k);
    }
    m_header = b;
}

Borehole Borehole::inRecord(const View &record, const Block &block)
{
    Borehole b;
    b.m_type = kBorehole;
    b.m_form = Form::FatFs;
    b.m_record = record;
    b.setHeader(block.payloadView(record).bytes(), false);
    qint64 at = block.entriesAt;
    for (int k = 0; k < block.entries; ++k) {
        Block e;
        e.at = at;
        e.type = record.i32(at);
        e.length = record.i32(at + 4);
        e.payload = at + int(sizeof(QX07_block_header));
        e.next = e.payload + e.length;
        b.m_entries.append(e);
        at = e.next;
    }
    return b;
}

Borehole Borehole::fatFs(const View &payload, uint32_t id, Source *source)
{
    Borehole b;
    b.m_type = kBorehole2;
    b.m_form = Form::FatFs;
    b.m_id = id;
    b.m_source = source;
    b.setHeader(payload.bytes(), true);
    return b;
}

Borehole Borehole::circle(const QByteArray &header, Source *source)
{
    Borehole b;
    b.m_type = kBorehole2;
    b.m_form = Form::CircleBuffer;
    b.m_source = source;
    b.setHeader(header, true);
    return b;
}

bool Borehole::circleHeader(const View &refPayload, Source &source, QByteArray *header)
{
    header->clear();
    if (!refPayload.holds(offsetof(QX07_borehole2_ref, sequence), 4)) return false;
    const int64_t s = refPayload.i32(offsetof(QX07_borehole2_ref, sequence));
    const int size = int(sizeof(QX07_borehole2));
    return source.part(partName("sequence", -(s + 1)), size, 0, size, *header) && header->size() == size;
}

bool Borehole::entry(int k, BoreholeEntry *e, bool media) const
{
    if (k < 0 || k >= m_header.count) return false;
    BoreholeEntry out;
    out.k = k;
    out.depth = m_header.depth[k];
    if (m_type == kBorehole) {
        // What the record holds of its entries.
        if (k >= m_entries.size()) return false;
        const Block &b = m_entries[k];
        out.type = b.type;
        out.kind = entryKind(b.type);
        out.at = b.at;
        out.bytes = b.payloadView(m_record).bytes();
        *e = out;
        return true;
    }
    out.type = m_header.type[k];
    out.kind = entryKind(out.type);
    if (out.kind == EntryKind::Other || !m_source) {
        *e = out;
        return out.kind == EntryKind::Other;
    }
    if (out.kind == EntryKind::Voice || out.kind == EntryKind::Picture) {
        if (media && !entryMedia(*m_source, m_form, m_id, k, out.bytes)) return false;
        *e = out;
        return true;
    }
    const int size = entryPayloadSize(out.kind);
    if (m_form == Form::FatFs) {
        // A block header, then the payload.
        QByteArray file;
        const int at = int(sizeof(QX07_block_header));
        if (!m_source->entryFile(m_id, k, file) || !View(file).holds(at, size)) return false;
        out.bytes = file.mid(at, size);
    } else {
        if (!m_source->part(partName("sequence", k), size, 0, size, out.bytes) || out.bytes.size() != size)
            return false;
    }
    *e = out;
    return true;
}

} // namespace qx07
