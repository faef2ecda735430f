#include "spectrum/stabilization_log_serializer.h"

#include "spectrum/whole_file.h"

#include <cstring>

QDataStream &operator<<(QDataStream &out, const Tovin_pl2_stab_hdr &h)
{
    out << qint16(h.magic) << qint16(h.version) << qint16(h.channels) << qint16(h.record_size)
        << qint16(h.record_count);
    out.writeRawData(h.tag1, sizeof h.tag1);
    out.writeRawData(h.serial, sizeof h.serial);
    out.writeRawData(h.firmware, sizeof h.firmware);
    out.writeRawData(h.tag2, sizeof h.tag2);
    out.writeRawData(h.reserved, sizeof h.reserved);
    out << qint8(h.end);
    return out;
}

QDataStream &operator<<(QDataStream &out, const Tovin_pl2_stab_record &r)
{
    out << qint16(r.year) << qint16(r.month) << qint16(r.day_of_week) << qint16(r.day) << qint16(r.hour)
        << qint16(r.minute) << qint16(r.second) << qint16(r.millisecond);
    out.writeRawData(r.data, sizeof r.data);
    return out;
}

namespace {

void readRaw(QDataStream &in, char *field, int size)
{
    if (in.status() != QDataStream::Ok) return;
    if (in.readRawData(field, size) != size) in.setStatus(QDataStream::ReadPastEnd);
}

void read16(QDataStream &in, int16_t *field)
{
    qint16 v = 0;
    in >> v;
    *field = v;
}

} // namespace

QDataStream &operator>>(QDataStream &in, Tovin_pl2_stab_hdr &h)
{
    memset(&h, 0, sizeof h);
    read16(in, &h.magic);
    read16(in, &h.version);
    read16(in, &h.channels);
    read16(in, &h.record_size);
    read16(in, &h.record_count);
    readRaw(in, h.tag1, sizeof h.tag1);
    readRaw(in, h.serial, sizeof h.serial);
    readRaw(in, h.firmware, sizeof h.firmware);
    readRaw(in, h.tag2, sizeof h.tag2);
    readRaw(in, h.reserved, sizeof h.reserved);
    qint8 end = 0;
    in >> end;
    h.end = end;
    return in;
}

QDataStream &operator>>(QDataStream &in, Tovin_pl2_stab_record &r)
{
    memset(&r, 0, sizeof r);
    int16_t *fields[] = {&r.year, &r.month, &r.day_of_week, &r.day, &r.hour, &r.minute, &r.second, &r.millisecond};
    for (int16_t *f : fields) read16(in, f);
    readRaw(in, r.data, sizeof r.data);
    return in;
}

bool saveStabilizationFile(const QString &path, const Tovin_pl2_stab_hdr &header,
                           const QVector<Tovin_pl2_stab_record> &records)
{
    // An export's file (HACKING.md, whole files).
    WholeFile file(path);
    if (!file.open()) return false;
    QDataStream out(file.device());
    out.setByteOrder(QDataStream::LittleEndian);
    out << header;
    for (const Tovin_pl2_stab_record &r : records) out << r;
    if (out.status() != QDataStream::Ok) return false;
    return file.commit();
}

bool readStabilizationFile(QDataStream &in, Tovin_pl2_stab_hdr *header, QVector<Tovin_pl2_stab_record> *records)
{
    Tovin_pl2_stab_hdr h;
    in >> h;
    if (in.status() != QDataStream::Ok) return false;
    if (h.magic != TOVIN_PL2_STAB_MAGIC || h.version != TOVIN_PL2_STAB_VERSION ||
        h.record_size != TOVIN_PL2_STAB_RECORD_SIZE || h.record_count < 0)
        return false;
    QVector<Tovin_pl2_stab_record> list;
    for (int i = 0; i < h.record_count; ++i) {
        Tovin_pl2_stab_record r;
        in >> r;
        if (in.status() != QDataStream::Ok) return false;
        list.append(r);
    }
    if (header) *header = h;
    if (records) *records = list;
    return true;
}
