#ifndef ORVANE_INSTRUMENTS_QX07_QX07_BOREHOLE_H
#define ORVANE_INSTRUMENTS_QX07_QX07_BOREHOLE_H

// QX-07 borehole logs: a named header with up to 1000 entries, each one item
// taken at one depth. A type-30 block carries its entries in the record after
// it; a type-40 block names them: files "b_<id>/<k>" (FatFs) or parts
// "sequence <k>" (circle buffer, the header in part "sequence -<s + 1>").
// The detail view and the export read them alike through a Borehole.

#include "instruments/qx07/qx07_record.h"
#include "instruments/qx07/qx07_source.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace qx07 {

enum class EntryKind { Other, Discrete, Scanner, Gps, Voice, Picture, Text };
// Discrete 0-5 and 18-23, scanner 6-11 and 24-29, GPS 12, voice 13, picture 15,
// text 16; anything else Other.
EntryKind entryKind(int type);
// The payload an entry of the kind holds: 188, 3948, 24 or 260 bytes; 0 for
// voice notes and pictures, which are read whole.
int entryPayloadSize(EntryKind kind);

// The table of a borehole: depth, the twelve channels, then "Scanner", "Text
// note", "Picture", "Gps" and "Voice note".
const int kBoreholeColumns = 18;
// The channel column (1 to 12) of a discrete or scanner entry type; -1 for others.
int boreholeColumn(int type);
// "Susceptibility 1kHz" ... "Conductivity 100kHz PIN" for columns 1 to 12.
QString boreholeColumnHeader(int column);
// "10-3SI" or "CGI", "S/m" or "Ohm.m" by the entry's unit flag.
QString boreholeUnit(int type, uint16_t unitFlag);
// "Susc 1 khz", "Cond 100 khz Pin" ...
QString boreholeScannerText(int type);

// "m" or "ft".
QString depthUnitText(bool feet);
// "     1.50": right-aligned in nine characters.
QString depthCell(float depth);
// "1.50".
QString shortDepth(float depth);
// "0.3750 +/- 0.1768 10-3SI" of a discrete entry's payload.
QString boreholeDiscreteCell(const View &payload, int type);
// "LAT:49°12'34.56N LON:16°36'0.00E ALT:230m".
QString boreholeGpsCell(const View &payload);

struct BoreholeHeader {
    int count = 0; // clamped to 1000
    bool feet = false;
    QString name;
    QVector<float> depth;  // of each entry
    QVector<int32_t> type; // of each entry (type 40)
};

struct BoreholeEntry {
    int k = 0;
    int type = 0;
    EntryKind kind = EntryKind::Other;
    float depth = 0;
    // The payload of a measurement, GPS or text entry, or the bytes of a note or picture.
    QByteArray bytes;
    // Type 30: where the entry's block lies in the record.
    qint64 at = -1;
};

class Borehole {
public:
    // A type-30 block: the header is its payload, the entries the blocks after it.
    static Borehole inRecord(const View &record, const Block &block);
    // A type-40 block of a FatFs record: the header is its payload, entry k the
    // file of record `id`.
    static Borehole fatFs(const View &payload, uint32_t id, Source *source);
    // A type-40 block of a circle-buffer record: the header read from its part.
    static Borehole circle(const QByteArray &header, Source *source);
    // The header part of a circle-buffer type-40 reference ("sequence -<s + 1>",
    // 8092 bytes from 0); false when it does not arrive whole.
    static bool circleHeader(const View &refPayload, Source &source, QByteArray *header);

    int blockType() const { return m_type; }
    Form form() const { return m_form; }
    const BoreholeHeader &header() const { return m_header; }
    const QByteArray &headerBytes() const { return m_headerBytes; }
    int count() const { return m_header.count; }
    // Entry k; false when it cannot be read whole. Notes and pictures are read
    // only when `media` is set; without it their bytes stay empty.
    bool entry(int k, BoreholeEntry *e, bool media) const;

private:
    Borehole() = default;
    void setHeader(const QByteArray &bytes, bool second);

    int m_type = kBorehole;
    Form m_form = Form::FatFs;
    QByteArray m_headerBytes;
    BoreholeHeader m_header;
    // Type 30.
    View m_record;
    QVector<Block> m_entries;
    // Type 40.
    uint32_t m_id = 0;
    Source *m_source = nullptr;
};

} // namespace qx07

#endif
