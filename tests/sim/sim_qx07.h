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
    RecordBuilder &headerLength(int32_t length);
    RecordBuilder &magic(const std::string &fourBytes);

    uint32_t id() const { return id_; }
    Bytes fatfs() const;
    // The circle-buffer form; the media go to the end of media[part].
    Bytes circle(std::map<int32_t, Bytes> &media, int32_t part) const;

private:
    struct Element {
        int32_t type;
        std::optional<int32_t> stated;
        Bytes payload;
        bool media;
    };
    Bytes header() const;

    uint32_t id_;
    Stamp when_;
    int32_t header_length_ = 28;
    std::string magic_ = "QX07";
    std::vector<Element> blocks_;
};

// Record files and circle-buffer parts of the instrument.
struct Store {
    std::map<std::string, Bytes> parts;
};

// Puts the record at table position `slot` (its id, present) and serves it to
// every firmware: "0:/meas/meas%04d.dat", "2:/meas/meas%04d.dat", "record <slot>"
// and its media in "multimedia <100 + slot>".
void addRecord(Instrument &in, uint32_t slot, const RecordBuilder &record);
// Serves a part with these bytes.
void setPart(Instrument &in, const std::string &name, const Bytes &content);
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
