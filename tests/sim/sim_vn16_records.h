#ifndef ORVANE_TESTS_SIM_SIM_VN16_RECORDS_H
#define ORVANE_TESTS_SIM_SIM_VN16_RECORDS_H

// Stored records of the VN-16 (P15, device type 15) and the VN-17 (P24, type 21) for
// the handheld engine's record store, laid out byte by byte at the instrument's
// offsets (independent of the console's structs). The bytes no page reads are
// seeded with a pattern, so that a page reading them shows it.
//
//     auto &h = orvsim::handheldState(in);
//     orvsim::vn16::setupStore(h.store);               // deletion map, index events
//     orvsim::vn16::Survey s;  s.time = 1600000000;  s.seconds = {{...}};
//     orvsim::vn16::addSurvey(h.store, 42, s);         // list 1, kind 3
//
// Lists and kinds: 1 survey (kind 3, 1276 bytes), 2 identification (2, 9911),
// 3 system log (5, 284), 6 stabilisation (9, 8480; its expanded spectrum is the
// 8530 answer for its id), 7 calibration log (10, 282), 8 assay (11, 9204); the
// VN-17 also 14 one-second spectra (19, 10388) and 15 energy records (20, 49200).

#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8_records.h"

#include <string>
#include <utility>
#include <vector>

namespace orvsim {
namespace vn16 {

enum {
    kSurveySize = 1276,
    kIdentifySize = 9911,
    kLogSize = 284,
    kAssaySize = 9204,
    kCalibSize = 282,
    kStabSize = 8480,
    kExpandedSize = 6124,
    kOneSecondSize = 10388,
    kEnergySize = 49200,
    kParamsSize = 522,
    kStatusSize = 200,
    kVersionsSize = 383,
    kMemorySize = 112,
    kTotalSize = 62,
    kIdentifyResultsSize = 1383,
    kAssayResultsSize = 676,
};

// A 4220-byte spectrum block (the same block as the HZ-8's): count slots past the
// counts given and the header bytes no page reads carry the seed's pattern.
typedef hz8::SpectrumBlock Block;
Bytes block(const Block &b, uint8_t seed = 0x5C);

struct Second {
    uint32_t flags = 0, nai = 0, gm = 0;
    float dose = 0, doseRate = 0;
};
struct Survey {
    uint32_t time = 0;
    int32_t unit = 1;
    std::vector<Second> seconds;  // at most 60 are written
    int64_t count = -1;           // the count written (-1: the seconds')
};
Bytes surveyRecord(uint32_t id, const Survey &s);

struct Peak {
    float position = 0, amplitude = 0, energy = 0, area = 0, fwhm = 0, fwhmPercent = 0;
    uint16_t left = 0, right = 0;
    float bgA0 = 0, bgA1 = 0;  // written by identifyResults only
};
struct Identify {
    uint32_t time = 0, identifyTime = 0, flags = 0;
    float dose = 0, doseRate = 0;
    int32_t unit = 1;
    Block s1024, s256;
    std::vector<Peak> peaks;          // at most 25 are written
    std::vector<int32_t> nuclides;    // codes, at most 10 are written
    std::vector<float> activities;    // Bq, beside the codes (identifyResults only)
    int64_t peakCount = -1, nuclideCount = -1;  // the counts written (-1: the vectors')
};
Bytes identifyRecord(uint32_t id, const Identify &r);

// A line of the system log (kind 5) or the calibration log (kind 10): the text is
// cut to its 256 bytes, without a terminator when it fills them.
struct Line {
    uint32_t time = 0;
    std::string text;
};
Bytes logRecord(uint32_t id, const Line &l);
Bytes calibRecord(uint32_t id, const Line &l);

struct Component {
    std::string name, unit;  // cut to 8 bytes
    float value = 0, sd = 0;
    int32_t flag = 0;
};
struct Assay {
    uint32_t time = 0, assayTime = 0, flags = 0;
    float dose = 0, doseRate = 0;
    int32_t unit = 1;
    std::string method;      // cut to 34 bytes
    std::vector<Component> components;  // at most 20 are written
    int64_t count = -1;      // the count written (-1: the components')
    Block s1024, s256;
};
Bytes assayRecord(uint32_t id, const Assay &a);

struct Stab {
    uint32_t time = 0;
    int32_t result = 0;
    uint32_t pattern = 0;
    float selected = 0, found = 0;
    uint32_t hvOld = 0, hvNew = 0;
    float gainOld = 0, gainNew = 0;
    Block linear, compressed;
};
Bytes stabRecord(uint32_t id, const Stab &s);

// The 6124-byte answer to 8530: a block's header and 1500 counts.
struct Expanded {
    uint32_t channels = 1500;
    uint16_t fwhm = 0;
    float a[3] = {0, 0, 0};
    uint64_t clockTime = 0, liveTime = 0;
    std::vector<uint32_t> counts;  // at most 1500 are written
};
Bytes expandedSpectrum(const Expanded &e);

struct OneSecond {
    uint32_t time = 0, rtc = 0, satellites = 0;
    float latitude = 0, longitude = 0, altitude = 0;
    Block linear, s256;
    std::vector<uint32_t> high;  // channels 1024 to 1499, at most 476 are written
};
Bytes oneSecondRecord(uint32_t id, const OneSecond &r);

struct EnergyValue {
    int32_t first = 0;
    float second = 0;
    uint8_t third = 0;
};
struct Energy {
    uint32_t time = 0, rtc = 0, satellites = 0;
    float latitude = 0, longitude = 0, altitude = 0;
    std::vector<EnergyValue> entries;  // at most 4096 are written
    int64_t count = -1;                // the count written (-1: the entries')
};
Bytes energyRecord(uint32_t id, const Energy &e);

// The 522-byte parameter record with "Store 1s spectra" (the word at 24).
Bytes params(uint32_t store1s);

// ---- What the tabs read and the instrument streams ----------------------------------
//
//     sim->pushEvent(10002, orvsim::hz8SpectrumEvent(spectrum));  // the same block layout
//     sim->pushEvent(10005, vn16::totalEvent(120, 7));
//     sim->pushEvent(10007, vn16::status(s));
//     sim->pushEvent(10009, vn16::identifyResults(r));  10014: assayResults(a)
//     sim->pushEvent(10015, hh 32-bit result)
struct TabParams {
    uint8_t detector = 0;       // byte 12: 0 NaI (3x3), 1 NaI S, 2 BGO S, 3 BGO
    bool identification = false; // bit 0 of byte 13
    uint32_t store1s = 0;       // 24
    float hv = 700.5f, gain = 1.25f, fwhm = 7.5f;  // 162, 166, 170
    int32_t method = 0;         // 486: 1-based into the method names
};
Bytes tabParams(const TabParams &t);  // 8201, 522 bytes, the rest seeded

struct Status {
    uint32_t battery = 80, charging = 0, dcPlugged = 1, gps = 2;
    float hv = 701.25f, gain = 1.5f;
    uint32_t energyLogging = 0;  // 36: 2 running
    bool stabilised = true;      // bit 0 of 48
    uint32_t bgStab = 0;         // 102
    uint32_t gpsValid = 1, gpsTime = 1600000000;  // 158, 162
};
Bytes status(const Status &s);  // 8203 and event 10007, 200 bytes
Bytes versions(const std::string &text);  // 8001, 383 bytes
// 8319: per record kind (0 to 13) its room and the records stored.
Bytes memoryUsage(const std::vector<std::pair<uint32_t, uint32_t>> &roomAndStored);
Bytes totalEvent(int32_t first, int32_t second);  // 10005, 62 bytes
Bytes identifyResults(const Identify &r);          // 10009, 1383 bytes
Bytes assayResults(const Assay &a);                // 10014, 676 bytes

// The deletion map (1 -> 3, 2 -> 2, 3 -> 5, 6 -> 9, 7 -> 10, 8 -> 11, 14 -> 19,
// 15 -> 20) and progress events (10012: 0, 50 and 100 percent) while the index of
// list 2, 8 or 14 is prepared.
void setupStore(HandheldStore &s);

// Each adds the record to its list (in the order added) and its kind.
void addSurvey(HandheldStore &s, uint32_t id, const Survey &r);
void addIdentify(HandheldStore &s, uint32_t id, const Identify &r);
void addLog(HandheldStore &s, uint32_t id, const Line &l);
void addCalib(HandheldStore &s, uint32_t id, const Line &l);
void addAssay(HandheldStore &s, uint32_t id, const Assay &r);
// With an expanded spectrum, 8530 answers it for the id.
void addStab(HandheldState &h, uint32_t id, const Stab &r, const Expanded *expanded = nullptr);
void addOneSecond(HandheldStore &s, uint32_t id, const OneSecond &r);
void addEnergy(HandheldStore &s, uint32_t id, const Energy &e);

// A few records in every log, for orvane-sim; the one-second lists with `vn17`.
void addSamples(HandheldState &h, bool vn17);

} // namespace vn16
} // namespace orvsim

#endif
