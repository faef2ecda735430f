#ifndef ORVANE_INSTRUMENTS_QX07_QX07_RECORD_H
#define ORVANE_INSTRUMENTS_QX07_QX07_RECORD_H

// QX-07 measurement records as the instrument stores them: a 28-byte header, then
// typed blocks, in one of two forms. The structs below fix the layouts; records
// are never cast to them but read field by field through a View, which keeps
// every read inside the bytes that arrived.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstddef>
#include <cstdint>

namespace qx07 {

#pragma pack(push, 1)
struct QX07_record_header {
    char magic[4];        // "QX07"
    uint32_t id;
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    int32_t headerLength; // always 28
    uint8_t reserved[4];
};

struct QX07_block_header {
    int32_t type;
    int32_t length;       // of the payload
    uint8_t reserved[20];
};

struct QX07_discrete_meas {
    uint8_t reserved0[12];
    int32_t count;        // readings; negative counts as 0, at most 20
    uint16_t unitFlag;
    uint8_t reserved1[2];
    int32_t diamCorr;     // bits 0-4 index DiamTable, bit 7 a split core
    uint16_t pin;
    uint8_t reserved2[10];
    int32_t percent;
    uint8_t reserved3[68];
    float readings[20];
};

struct QX07_scanner_meas {
    uint8_t reserved0[12];
    uint32_t count;       // samples, at most 480
    uint16_t unitFlag;
    uint8_t reserved1[2];
    int32_t diamCorr;
    uint16_t pin;
    uint8_t reserved2[14];
    int32_t percent;
    uint8_t reserved3[1984];
    float samples[480];
};

struct QX07_gps {
    float latitude;       // decimal degrees, negative south
    float longitude;      // negative west
    float altitude;       // metres
    uint8_t reserved[12];
};

// Voice note or picture of a circle-buffer record: the bytes lie in the part
// "multimedia <part>" from `offset` (its low 32 bits count).
struct QX07_multimedia_ref {
    uint32_t size;
    uint8_t reserved0[4];
    int32_t part;
    uint8_t reserved1[4];
    uint64_t offset;
};

// Borehole with its entries inside the record (type 30).
struct QX07_borehole {
    uint32_t count;       // at most 1000
    int32_t depthUnit;    // 0 metres, else feet
    char name[84];
    float depth[1000];
    int32_t type[1000];
    int32_t position[1000]; // of each entry's block header, from the record's start
};

// Borehole whose header and entries are stored apart (type 40).
struct QX07_borehole2 {
    uint16_t count;
    uint8_t reserved[2];
    int32_t depthUnit;
    char name[84];
    float depth[1000];
    int32_t type[1000];
};

// Type-40 payload of a circle-buffer record: the header is part
// "sequence -<sequence + 1>", entry k part "sequence <k>".
struct QX07_borehole2_ref {
    int32_t reserved0;
    int32_t sequence;
    uint8_t reserved1[56];
};

struct QX07_3f_header {
    uint16_t Count;       // sequences, at most 600
    uint16_t GroupMeas;   // sequences per row
    uint8_t reserved[64];
    uint16_t Type[600];   // kind of each sequence (32 to 38)
};

// Type-47 payload (circle buffer only).
struct QX07_3f_ref {
    int32_t reserved0;
    int32_t sequenceNumber;
    uint8_t reserved1[64];
};

struct QX07_3f_sequence {
    uint8_t reserved0[12];
    uint32_t count;       // samples, at most 510
    uint16_t unitFlag;
    uint8_t reserved1[134];
    int64_t base;
    uint16_t state[510];
    float value[510];
    uint8_t reserved2[4];
    int64_t diff[510];
};

struct QX07_3f_gps_array {
    QX07_gps entry[510];
};

struct QX07_ip_meas {
    uint8_t reserved0[12];
    float mIp;
    float mxFit;
    float mx;
    float mUser;
    float mxFitError;
    float mxError;
    float mUserError;
    uint8_t reserved1[4];
    float tau[3];
    float exponent[3];
    uint8_t reserved2[28];
    float sampleLength;
    float sampleDiameter;
    uint16_t halfCore;
    uint16_t inchUnits;
    uint32_t current;     // uA
    uint32_t voltage;     // mV
    float resistance;
    float resistivity;
    uint8_t reserved3[2];
    uint16_t measureTime;
    float deltaT;
    uint16_t proMode;
    uint8_t reserved4[2];
    uint32_t stacks;
    uint32_t userWindow1;
    uint32_t userWindow2;
    float t0;
    uint16_t windowCount; // at most 100
    uint8_t reserved5[2];
    uint32_t dataLength;  // raw samples, at most 16000
    int32_t fitCalculation;
    float totalTau;
    uint8_t reserved6[120];
    float windowTime[100];
    float windowValue[100];
    uint8_t reserved7[560];
    uint16_t raw[16000];
};
#pragma pack(pop)

static_assert(sizeof(QX07_record_header) == 28, "record header is 28 bytes");
static_assert(offsetof(QX07_record_header, headerLength) == 20, "header length at 20");
static_assert(sizeof(QX07_block_header) == 28, "block header is 28 bytes");
static_assert(sizeof(QX07_discrete_meas) == 188, "discrete measurement is 188 bytes");
static_assert(offsetof(QX07_discrete_meas, count) == 12 && offsetof(QX07_discrete_meas, unitFlag) == 16 &&
                  offsetof(QX07_discrete_meas, diamCorr) == 20 && offsetof(QX07_discrete_meas, pin) == 24 &&
                  offsetof(QX07_discrete_meas, percent) == 36 && offsetof(QX07_discrete_meas, readings) == 108,
              "discrete measurement fields");
static_assert(sizeof(QX07_scanner_meas) == 3948, "scanner measurement is 3948 bytes");
static_assert(offsetof(QX07_scanner_meas, count) == 12 && offsetof(QX07_scanner_meas, unitFlag) == 16 &&
                  offsetof(QX07_scanner_meas, diamCorr) == 20 && offsetof(QX07_scanner_meas, pin) == 24 &&
                  offsetof(QX07_scanner_meas, percent) == 40 && offsetof(QX07_scanner_meas, samples) == 2028,
              "scanner measurement fields");
static_assert(sizeof(QX07_gps) == 24, "GPS position is 24 bytes");
static_assert(sizeof(QX07_multimedia_ref) == 24 && offsetof(QX07_multimedia_ref, part) == 8 &&
                  offsetof(QX07_multimedia_ref, offset) == 16,
              "multimedia reference");
static_assert(sizeof(QX07_borehole) == 12092 && offsetof(QX07_borehole, name) == 8 &&
                  offsetof(QX07_borehole, depth) == 92 && offsetof(QX07_borehole, type) == 4092 &&
                  offsetof(QX07_borehole, position) == 8092,
              "borehole header");
static_assert(sizeof(QX07_borehole2) == 8092 && offsetof(QX07_borehole2, depthUnit) == 4 &&
                  offsetof(QX07_borehole2, name) == 8 && offsetof(QX07_borehole2, type) == 4092,
              "second borehole header");
static_assert(sizeof(QX07_borehole2_ref) == 64 && offsetof(QX07_borehole2_ref, sequence) == 4,
              "second borehole reference");
static_assert(sizeof(QX07_3f_header) == 1268 && offsetof(QX07_3f_header, Type) == 68, "three-frequency header");
static_assert(sizeof(QX07_3f_ref) == 72 && offsetof(QX07_3f_ref, sequenceNumber) == 4,
              "three-frequency reference");
static_assert(sizeof(QX07_3f_sequence) == 7304 && offsetof(QX07_3f_sequence, base) == 152 &&
                  offsetof(QX07_3f_sequence, state) == 160 && offsetof(QX07_3f_sequence, value) == 1180 &&
                  offsetof(QX07_3f_sequence, diff) == 3224,
              "three-frequency sequence");
static_assert(sizeof(QX07_3f_gps_array) == 12240, "three-frequency GPS array");
static_assert(sizeof(QX07_ip_meas) == 33648 && offsetof(QX07_ip_meas, sampleLength) == 96 &&
                  offsetof(QX07_ip_meas, current) == 108 && offsetof(QX07_ip_meas, measureTime) == 126 &&
                  offsetof(QX07_ip_meas, proMode) == 132 && offsetof(QX07_ip_meas, windowCount) == 152 &&
                  offsetof(QX07_ip_meas, dataLength) == 156 && offsetof(QX07_ip_meas, totalTau) == 164 &&
                  offsetof(QX07_ip_meas, windowTime) == 288 && offsetof(QX07_ip_meas, windowValue) == 688 &&
                  offsetof(QX07_ip_meas, raw) == 1648,
              "induced-polarisation measurement");

// Block types.
enum BlockType {
    kGps = 12,
    kVoiceNote = 13,
    kDensity = 14,
    kPicture = 15,
    kTextNote = 16,
    kBorehole = 30,
    kInducedPolarisation = 31,
    kThreeFrequency = 39,
    kBorehole2 = 40,
    kThreeFrequencyGroup = 47,
};

// Records, parts and references the console refuses to hold in memory.
const qint64 kMaxHeld = 64 * 1024 * 1024;
// Every read of an instrument file asks for at most this much.
const int kChunk = 196608;
// Ids from here on are never fetched.
const uint32_t kIdLimit = 1048575;

// A bounded, read-only view of bytes; every field past the end reads as 0.
class View {
public:
    View() = default;
    View(const char *data, qint64 size) : m_data(data), m_size(data && size > 0 ? size : 0) {}
    explicit View(const QByteArray &bytes) : View(bytes.constData(), bytes.size()) {}

    qint64 size() const { return m_size; }
    // Whether [offset, offset + length) lies wholly inside.
    bool holds(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= m_size && length <= m_size - offset;
    }
    // The part of [offset, offset + length) that lies inside.
    View sub(qint64 offset, qint64 length) const;

    uint8_t u8(qint64 at) const;
    uint16_t u16(qint64 at) const;
    uint32_t u32(qint64 at) const;
    int32_t i32(qint64 at) const { return int32_t(u32(at)); }
    uint64_t u64(qint64 at) const;
    int64_t i64(qint64 at) const { return int64_t(u64(at)); }
    float f32(qint64 at) const;
    QByteArray bytes() const { return QByteArray(m_data, int(m_size)); }
    // UTF-8 text from `at` up to a zero byte, at most maxBytes and never past the end.
    QString text(qint64 at, int maxBytes) const;

private:
    const char *m_data = nullptr;
    qint64 m_size = 0;
};

// The two forms a record reaches the console in.
enum class Form {
    FatFs,        // a record file: header at 0, blocks from 28, payload after its header
    CircleBuffer, // a "record" part: 8 bytes before every element
};

// Where the elements of a form lie.
struct Framing {
    int header;       // the record header
    int firstBlock;
    int payload;      // from a block header to its payload
    int gap;          // from a payload's end to the next block header
};
Framing framing(Form form);

// FatFs: magic and header length 28; circle buffer: magic at 8. The whole header
// must be there in both.
bool accepted(const View &record, Form form);

struct Header {
    uint32_t id = 0;
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
Header header(const View &record, Form form);
// "2019/03/07" and "09:05:07".
QString dateText(const Header &h);
QString timeText(const Header &h);

// One block of a walk, with the payload wholly inside the record.
struct Block {
    int32_t type = 0;
    int32_t length = 0;
    qint64 at = 0;        // the block header
    qint64 payload = 0;   // the payload's first byte
    // A type-30 borehole: its entry blocks, which follow the payload; `entries`
    // of them were whole, the first at `entriesAt`.
    int entries = 0;
    qint64 entriesAt = 0;
    qint64 next = 0;      // where the walk goes on

    View payloadView(const View &record) const { return record.sub(payload, length); }
};

// The block walk every reader shares: each block is stepped over by its stated
// length (a type-30 borehole with its entries as well). A negative length, or a
// header or payload past the end, ends the walk, so it always advances and never
// leaves the record.
class BlockWalk {
public:
    BlockWalk(const View &record, Form form);
    // The next block; false at the end.
    bool next(Block &block);
    // After the end: whether the walk stopped short of the record's end (a block
    // or borehole entry cut short, a negative length, bytes too few for a header).
    bool broken() const { return m_broken; }

private:
    void stop(bool broken);

    View m_record;
    Framing m_framing;
    qint64 m_pos;
    bool m_done = false;
    bool m_broken = false;
};

// Whether a record's block walk stops short of its end.
bool cutShort(const View &record, Form form);

// Measurement types: discrete 0-5, 18-23, 41-46; scanner 6-11, 24-29.
bool isDiscrete(int type);
bool isScanner(int type);
// 0-2 susceptibility at 1, 10, 100 kHz, 3-5 conductivity at those; -1 for others.
int channel(int type);
bool isSusceptibility(int type);
// The measurement's unit: "10-3SI" or "CGS", "S/m" or "Ohm.m" by the unit flag.
QString physicalUnit(int type, uint16_t unitFlag);

// The 22 diameter texts, indexed by the low five bits of a diameter-correction code.
extern const char *const DiamTable[22];
// The DiamTable text of a code; empty for indices 22 to 31.
QString diameterText(int32_t code);
bool splitCore(int32_t code);

// Mean and standard deviation of readings, in double precision over two passes;
// the variance is never below 0. No values give 0 and 0, one value a deviation of 0.
struct MeanDeviation {
    double mean = 0;
    double deviation = 0;
};
MeanDeviation meanDeviation(const QVector<float> &values);

// A measurement payload's values, their count clamped to the array and the payload.
QVector<float> discreteReadings(const View &payload);
QVector<float> scannerSamples(const View &payload);

// What the record list shows of a record.
struct Row {
    uint32_t id = 0;
    QString date, time;
    QString information;
    QString density;
    QString latitude, longitude, altitude;
    QString description;
    bool voiceNote = false;
};
// False when the record is not accepted.
bool buildRow(const View &record, Form form, Row *row);

// What the detail view makes of a block.
enum class Page {
    None,
    Discrete,
    Scanner,
    Picture,
    Borehole,
    InducedPolarisation,
    ThreeFrequency,
};
Page pageOf(const Block &block, Form form);
// "Susc 1kHz", "Cond 100kHz PIN" ...; empty for types without a measurement page.
QString pageTitle(int type);
// The measurement's name in kappa.csv, in its first form ("MEAS COND  1kHz") or
// the form that follows another ("', MEAS COND 1kHz"); empty for other types.
QString exportName(int type, bool first);
// The part of its export file name: "meas_susc_1khz", "scanner_cond_10khz_pin" ...
QString fileNamePart(int type);
// 1, 10 or 100; 0 for types that are not measurements.
int frequencyOf(int type);

// The contents of a discrete or scanner page.
struct Measurement {
    QString title;
    QString unit;          // of the tables: "%" when the percent flag is set
    QString physicalUnit;  // of the graph
    QString diameter;      // "2.54 Split"
    QString pin;           // discrete: the number; scanner: "Yes" or "No"
    QStringList values;    // "1 10-3SI"
    QString average;       // discrete only: "2.3333 +/- 1.5275 10-3SI"
    QVector<float> curve;  // scanner only
};
// False for a block that is not a discrete or scanner page.
bool measurement(const Block &block, const View &record, Form form, Measurement *out);

// A voice note or picture reference of a circle-buffer record; false when the
// payload is too short to hold one.
struct MediaRef {
    uint32_t size = 0;
    int32_t part = 0;
    uint32_t offset = 0;
};
bool mediaRef(const View &payload, MediaRef *ref);

// The firmware version number: the text as a C-locale number, times 100 for 4
// characters and 1000 for 5, in double precision ("1.14" gives 113.99999999999999).
bool firmwareNumber(const QString &versionText, double *number);
// Below 114 the FatFs scheme, from 114 the circle buffer.
Form schemeFor(double number);
// "0:" below 94, else "2:".
const char *driveFor(double number);
// "2:/meas/meas0042.dat" on the drive the number gives.
QByteArray recordFileName(double number, uint32_t id);
// Entry k of the type-40 borehole of record `id`: "2:/meas/b_42/3".
QByteArray entryFileName(double number, uint32_t id, int k);
// Three-frequency sequence k of record `id`: "2:/meas/f_42/3", or "2:/meas/f_42/3c".
QByteArray sequenceFileName(double number, uint32_t id, int k, bool c);
// "record 3", "multimedia 7".
QByteArray partName(const char *kind, qint64 number);
// Whether the device file layer takes the name whole (it cuts at 21 bytes).
bool nameFits(const QByteArray &name);

} // namespace qx07

#endif
