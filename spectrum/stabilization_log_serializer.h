#ifndef ORVANE_SPECTRUM_STABILIZATION_LOG_SERIALIZER_H
#define ORVANE_SPECTRUM_STABILIZATION_LOG_SERIALIZER_H

// The PL-2 stabilisation file: one 139-byte header and as many 3856-byte
// records as the header counts, written through a QDataStream set to
// little-endian byte order on a file opened without text translation.

#include <QDataStream>
#include <QString>
#include <QVector>

#include <cstdint>

#pragma pack(push, 1)
struct Tovin_pl2_stab_hdr {
    int16_t magic;          // the bytes 'B', 'W' (little-endian: 'B' first)
    int16_t version;        // 1
    int16_t channels;       // 1024
    int16_t record_size;    // 3856
    int16_t record_count;   // records that follow the header
    char tag1[5];           // "-" and four zero bytes
    char serial[6];         // characters 5 to 8 of the serial number, zero-padded
    char firmware[5];       // the first five bytes of the firmware version text, zero-padded
    char tag2[5];           // "-" and four zero bytes
    char reserved[107];     // zero
    int8_t end;             // 0
};

struct Tovin_pl2_stab_record {
    int16_t year;
    int16_t month;          // 1 to 12
    int16_t day_of_week;    // 1 Monday to 7 Sunday
    int16_t day;
    int16_t hour;
    int16_t minute;
    int16_t second;
    int16_t millisecond;
    char data[3840];        // the log entry as the instrument sent it
};
#pragma pack(pop)

static_assert(sizeof(Tovin_pl2_stab_hdr) == 139, "Tovin_pl2_stab_hdr is 139 bytes");
static_assert(sizeof(Tovin_pl2_stab_record) == 3856, "Tovin_pl2_stab_record is 3856 bytes");

constexpr int16_t TOVIN_PL2_STAB_MAGIC = 'B' | ('W' << 8);
constexpr int16_t TOVIN_PL2_STAB_VERSION = 1;
constexpr int16_t TOVIN_PL2_STAB_RECORD_SIZE = 3856;

// Fields 1 to 5 as 16-bit integers in the stream's byte order, then the text
// fields raw, then the last byte.
QDataStream &operator<<(QDataStream &out, const Tovin_pl2_stab_hdr &h);
// The eight time fields in the stream's byte order, then the 3840 data bytes raw.
QDataStream &operator<<(QDataStream &out, const Tovin_pl2_stab_record &r);
QDataStream &operator>>(QDataStream &in, Tovin_pl2_stab_hdr &h);
QDataStream &operator>>(QDataStream &in, Tovin_pl2_stab_record &r);

// Writes a whole stabilisation file (little-endian, through a WholeFile: an
// export's file) so that a failure leaves no partial file; false when it could
// not be written.
bool saveStabilizationFile(const QString &path, const Tovin_pl2_stab_hdr &header,
                           const QVector<Tovin_pl2_stab_record> &records);

// Reads a stabilisation file: false unless the magic, version and record size
// are right and every record the header counts is there. At most the records
// present are ever held, whatever the header claims.
bool readStabilizationFile(QDataStream &in, Tovin_pl2_stab_hdr *header, QVector<Tovin_pl2_stab_record> *records);

#endif
