#ifndef ORVANE_TESTS_SIM_SIM_QX07_H
#define ORVANE_TESTS_SIM_SIM_QX07_H

// QX-07 measurement records, laid out at their documented offsets (independent
// of the console's own structs), and the instrument's record store that serves
// them under both storage schemes at once:
//
//     orvsim::qx07::RecordBuilder r(42);
//     r.discrete(0, {{1, 2, 4}}).gps(49.2f, 16.6f, 230).voiceNote(wav);
//     sim.withInstrument([&](orvsim::Instrument &in) { orvsim::qx07::addRecord(in, 3, r); });
//
// Firmware below 1.14 reads the record file "0:/meas/meas0042.dat" (below 0.94)
// or "2:/meas/meas0042.dat"; newer firmware the part "record 3" (its table
// position), whose voice notes and pictures lie in the part "multimedia 103".
// A part is read with the chunk length as the open request's first value and
// the offset as its second.
//
// What lies outside a record is served beside it: a type-40 borehole's entries
// as files "0:/meas/b_42/<k>" and "2:/meas/b_42/<k>" and parts "sequence <k>",
// its header as part "sequence -<s + 1>"; a three-frequency measurement's
// sequences as files "0:/meas/f_42/<k>" (or "...<k>c") and "2:/..." and as parts
// "sequence <k>" opened with (19544, n), its header as part "sequence -<n + 1>".

#include "tests/sim/sim.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvsim {
namespace qx07 {

struct Stamp {
    uint16_t year = 2024, month = 5, day = 17, hour = 13, minute = 45, second = 30;
};

// A discrete (188 bytes) or scanner (3948 bytes) measurement payload.
struct Measurement {
    std::vector<float> values;
    std::optional<int64_t> count;  // the count field; unset: the number of values
    uint16_t unitFlag = 0;
    int32_t diamCorr = 0;
    uint16_t pin = 0;
    int32_t percent = 0;
};
Bytes discretePayload(const Measurement &m);
Bytes scannerPayload(const Measurement &m);
Bytes gpsPayload(float latitude, float longitude, float altitude);
Bytes densityPayload(float density);
// Four bytes, the text, a zero byte.
Bytes textPayload(const std::string &text);
// A 24-byte multimedia reference.
Bytes mediaRefPayload(uint32_t size, int32_t part, uint64_t offset);
// A borehole's text entry: 260 bytes, four bytes, the text, zeros.
Bytes boreholeTextPayload(const std::string &text);

// One item of a borehole log at one depth: a measurement, GPS or text payload,
// or the bytes of a voice note (13) or picture (15).
struct BoreholeEntry {
    float depth = 0;
    int32_t type = 0;
    Bytes payload;
};
struct Borehole {
    std::string name;
    int32_t depthUnit = 0; // 0 metres, else feet
    std::vector<BoreholeEntry> entries;
    std::optional<uint32_t> count; // the count field; unset: the entries
};
// The 8092-byte header of a type-40 borehole.
Bytes borehole2Header(const Borehole &b);

// One three-frequency sequence: samples with their trigger states, differences
// and positions (latitude, longitude, altitude).
struct Sequence3f {
    uint16_t kind = 32; // 32-34 susceptibility, 35-37 conductivity
    uint16_t unitFlag = 0;
    int64_t base = 0;
    std::vector<float> values;
    std::vector<uint16_t> states;        // 0 where unset
    std::vector<int64_t> diffs;          // 0 where unset
    std::vector<std::vector<float>> gps; // {latitude, longitude, altitude} a sample
    std::optional<uint32_t> count;       // unset: the values
    bool cName = false;                  // FatFs: kept as "<k>c" only
};
struct ThreeFrequency {
    uint16_t group = 2;
    std::optional<uint16_t> count; // unset: the sequences
    std::vector<uint16_t> kinds;   // the header's kinds; unset: those of the sequences
    std::vector<Sequence3f> sequences;
};
Bytes sequencePayload(const Sequence3f &s);          // 7304 bytes
Bytes sequenceGpsPayload(const Sequence3f &s);       // 12240 bytes
Bytes threeFrequencyHeader(const ThreeFrequency &t); // 1268 bytes

// An induced-polarisation payload: the fixed part of 1648 bytes, then the raw samples.
struct Ip {
    float mIp = 0, mxFit = 0, mx = 0, mUser = 0, mxFitError = 0, mxError = 0, mUserError = 0;
    float tau[3] = {0, 0, 0};
    float exponent[3] = {0, 0, 0};
    float sampleLength = 0, sampleDiameter = 0;
    uint16_t halfCore = 0, inchUnits = 0;
    uint32_t current = 0, voltage = 0;
    float resistance = 0, resistivity = 0;
    uint16_t measureTime = 0;
    float deltaT = 0;
    uint16_t proMode = 0;
    uint32_t stacks = 0, userWindow1 = 0, userWindow2 = 0;
    float t0 = 0;
    int32_t fitCalculation = 0;
    float totalTau = 0;
    std::vector<float> windowTime, windowValue;
    std::optional<uint16_t> windowCount; // unset: the windows
    std::vector<uint16_t> raw;
    std::optional<uint32_t> dataLength; // unset: the samples
};
Bytes ipPayload(const Ip &ip);

// The bytes between elements of the circle-buffer form, and the uninterpreted
// bytes of headers, hold this pattern, so that a reader that takes them for data
// is seen.
const uint8_t kFiller = 0xEE;

class RecordBuilder {
public:
    explicit RecordBuilder(uint32_t id, Stamp when = Stamp());

    RecordBuilder &discrete(int type, const Measurement &m);
    RecordBuilder &scanner(int type, const Measurement &m);
    RecordBuilder &gps(float latitude, float longitude, float altitude);
    RecordBuilder &density(float density);
    RecordBuilder &text(const std::string &text);
    // FatFs: the bytes themselves; circle buffer: a reference into a multimedia part.
    RecordBuilder &voiceNote(const Bytes &wav);
    RecordBuilder &picture(const Bytes &jpeg);
    // Any block, its length field the payload's size or `statedLength`.
    RecordBuilder &block(int32_t type, const Bytes &payload);
    RecordBuilder &block(int32_t type, const Bytes &payload, int32_t statedLength);
    // A type-30 borehole, its entries following it in the record (the position
    // table says where each lies in the FatFs form).
    RecordBuilder &borehole(const Borehole &b);
    // A type-40 borehole whose header and entries the instrument keeps apart;
    // `sequence` names its parts.
    RecordBuilder &borehole2(const Borehole &b, int32_t sequence);
    // A three-frequency measurement: a type-39 header (FatFs) or a type-47
    // reference with `sequence` (circle buffer), the sequences apart.
    RecordBuilder &threeFrequency(const ThreeFrequency &t, int32_t sequence);
    RecordBuilder &ip(const Ip &ip);
    RecordBuilder &headerLength(int32_t length);
    RecordBuilder &magic(const std::string &fourBytes);

    uint32_t id() const { return id_; }
    Bytes fatfs() const;
    // The circle-buffer form; the media go to the end of media[part].
    Bytes circle(std::map<int32_t, Bytes> &media, int32_t part) const;

    // Serves what lies outside the record: borehole entries and headers, the
    // three-frequency sequences; media of circle-buffer entries go to the end of
    // media[part].
    void serveOutside(Instrument &in, std::map<int32_t, Bytes> &media, int32_t part) const;

private:
    struct Element {
        int32_t type;
        std::optional<int32_t> stated;
        Bytes payload;
        bool media;
        std::optional<Bytes> circlePayload; // when the circle buffer holds another payload
        std::optional<Borehole> inlineBorehole;
    };
    Bytes header() const;
    void appendBorehole(Bytes &r, const Borehole &b, bool circle) const;

    struct Apart {
        std::optional<Borehole> borehole;
        std::optional<ThreeFrequency> threeFrequency;
        int32_t sequence;
    };
    uint32_t id_;
    Stamp when_;
    int32_t header_length_ = 28;
    std::string magic_ = "QX07";
    std::vector<Element> blocks_;
    std::vector<Apart> apart_;
};

// Record files and circle-buffer parts of the instrument.
struct Store {
    std::map<std::string, Bytes> parts;
    std::map<std::pair<int, uint32_t>, Bytes> sequences; // (k, second request value)
};

// Puts the record at table position `slot` (its id, present) and serves it to
// every firmware: "0:/meas/meas%04d.dat", "2:/meas/meas%04d.dat", "record <slot>"
// and its media in "multimedia <100 + slot>".
void addRecord(Instrument &in, uint32_t slot, const RecordBuilder &record);
// Serves a part with these bytes.
void setPart(Instrument &in, const std::string &name, const Bytes &content);
// Serves part "sequence <k>" opened with `second` as its second request value.
void setSequence(Instrument &in, int k, uint32_t second, const Bytes &content);
// The size the instrument reports for a file or part, whatever it holds.
void reportSize(Instrument &in, const std::string &name, uint32_t size);
// The record file name of an id on a drive ("2:").
std::string recordFile(const std::string &drive, uint32_t id);

// A short 8 kHz 16-bit mono WAV tone and a small JPEG picture, for the demo.
Bytes demoWav();
Bytes demoJpeg();

} // namespace qx07
} // namespace orvsim

#endif
