#ifndef ORVANE_TESTS_SIM_SIM_HZ8_RECORDS_H
#define ORVANE_TESTS_SIM_SIM_HZ8_RECORDS_H

// Stored records of the HZ-8 (P12, device type 12) for the handheld engine's record
// store, laid out byte by byte at the instrument's offsets (independent of the
// console's structs):
//
//     auto &h = orvsim::handheldState(in);
//     orvsim::hz8::setupStore(h.store);                 // deletion map, id kinds, index events
//     orvsim::hz8::Identify id;  id.time = 1552550709;  id.noteId = 7;
//     orvsim::hz8::addIdentify(h.store, 10, id);        // list 2, kind 2 (and kind 23)
//
// Kinds: 2 identification (9947 bytes) and 23 its double-precision position
// (9959), 11 assay (9240) and 26 its position (9252), 17 core log header (340),
// 18 the assay ids of a core log, 6 voice notes. Lists: 2 identifications,
// 8 assays, 12 core logs.

#include "tests/sim/sim_handheld.h"

#include <string>
#include <vector>

namespace orvsim {
namespace hz8 {

enum { kIdentifySize = 9947, kIdentifyNewSize = 9959, kAssaySize = 9240, kAssayNewSize = 9252, kCoreInfoSize = 340 };

// A 4220-byte spectrum block.
struct SpectrumBlock {
    uint32_t channels = 1024;
    uint16_t fwhm = 750;              // hundredths of a percent
    float a[3] = {0.0f, 3.0f, 0.0f};
    uint64_t clockTime = 302000000;   // microseconds
    uint64_t liveTime = 300000000;
    std::vector<int32_t> counts;      // at most 1024 are written
};
Bytes spectrumBlock(const SpectrumBlock &s);

struct Position {
    int32_t status = 0;   // GPS status word (assays)
    uint32_t satellites = 0;
    double latitude = 0, longitude = 0, altitude = 0;
};

struct Peak {
    float channel = 0, energy = 0, area = 0, fwhm = 0;
};

struct Identify {
    uint32_t time = 0, identifyTime = 0, noteId = 0, flags = 0;
    float dose = 0, doseRate = 0;
    int32_t unit = 1;
    Position position;               // single precision in kind 2
    SpectrumBlock s1024, s256;
    std::vector<Peak> peaks;
    std::vector<uint32_t> nuclides;  // codes
    int64_t peakCount = -1, nuclideCount = -1;  // the counts written (-1: the vectors' sizes)
};
Bytes identifyRecord(uint32_t id, const Identify &r);
Bytes identifyPosition(uint32_t id, const Position &p);   // kind 23

struct Component {
    std::string name, unit;
    float value = 0, sd = 0;
    int32_t flag = 0;
};

struct Assay {
    uint32_t time = 0, assayTime = 0, noteId = 0, flags = 0;
    float dose = 0, doseRate = 0;
    int32_t unit = 1;
    float depth = 0;
    Position position;
    std::string method;
    std::vector<Component> components;
    int componentCount = -1;   // the count written (-1: the vector's size)
    SpectrumBlock s1024, s256;
};
Bytes assayRecord(uint32_t id, const Assay &r);
Bytes assayPosition(uint32_t id, const Position &p);      // kind 26

struct CoreInfo {
    uint32_t time = 0;
    std::string company, well, core, date, engineer;  // cut to their fields, unterminated when full
    float startDepth = 0, interval = 0;
    int32_t unit = 0;
};
Bytes coreInfoRecord(uint32_t id, const CoreInfo &c);

// The deletion map (list 2 -> kinds 2, 23; 8 -> 11, 26; 12 -> 17, 18), kind 18 as an
// id list, and progress events (10012: 0, 50 and 100 percent) while the index of
// list 2 or 8 is prepared.
void setupStore(HandheldStore &s);
// A 20-byte progress event.
Bytes progressEvent(uint32_t kind, uint32_t progress, uint32_t flag);

// Adds a record to its list and kinds; with `position`, also the extended kind.
void addIdentify(HandheldStore &s, uint32_t id, const Identify &r, const Position *position = nullptr);
void addAssay(HandheldStore &s, uint32_t id, const Assay &r, const Position *position = nullptr);
// A core log: its header and measurements (assay ids; the assays are added too).
void addCore(HandheldStore &s, uint32_t id, const CoreInfo &c, const std::vector<std::pair<uint32_t, Assay>> &assays);
void addNote(HandheldStore &s, uint32_t noteId, const Bytes &ogg);

// A few records of each kind, for orvane-sim.
void addSamples(HandheldStore &s);

} // namespace hz8
} // namespace orvsim

#endif
