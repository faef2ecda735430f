#ifndef ORVANE_TESTS_SIM_SIM_VN19BG_RECORDS_H
#define ORVANE_TESTS_SIM_SIM_VN19BG_RECORDS_H

// Stored records and live spectra of the VN-19BG (P25, device type 20) for the
// handheld engine, laid out byte by byte at the instrument's offsets (independent
// of the console's structs). The bytes no page reads are seeded with a pattern,
// so that a page reading them shows it.
//
//     auto &h = orvsim::handheldState(in);
//     orvsim::vn19bg::setupStore(h.store);              // deletion map
//     orvsim::vn19bg::Survey s;  s.time = 1710408413250;
//     orvsim::vn19bg::addSurvey(h.store, 42, s);         // list 1, kind 2
//
// Lists and kinds: 1 survey (kind 2, 19152 bytes), 2 system log (4, 284),
// 3 stabilisation (3, 3844). Event 10005 carries five 3792-byte detector blocks.

#include "tests/sim/sim_handheld.h"

#include <array>
#include <string>
#include <vector>

namespace orvsim {
namespace vn19bg {

enum {
    kBlockSize = 3792,
    kSurveySize = 19152,
    kLogSize = 284,
    kStabSize = 3844,
    kSpectraSize = 18960,
    kParamsSize = 1112,
    kVersionsSize = 224,
    kMemorySize = 52,
};

// One detector's block (a survey record's, or the spectra event's): counts past
// those given are 0xEE00 + channel.
struct Detector {
    float fwhm = 0;
    uint32_t clock = 0, live = 0;
    float doseRate = 0;
    int32_t unit = 0;
    std::vector<uint16_t> counts; // at most 1024 are written
};
Bytes detectorBlock(const Detector &d, uint8_t seed = 0x3D);

struct Survey {
    uint32_t flags = 0;
    int64_t time = 0; // milliseconds since 1970
    float beta = 0;
    std::array<Detector, 5> detectors;
    uint32_t satellites = 0;
    float latitude = 0, longitude = 0, altitude = 0;
};
Bytes surveyRecord(const Survey &s);

// A system log line: the text cut to its 256 bytes, without a terminator when it
// fills them.
struct Line {
    int64_t time = 0;
    std::string text;
};
Bytes logRecord(const Line &l);

struct Stab {
    int64_t time = 0;
    uint32_t detector = 0;
    int32_t result = 0, pattern = 0;
    float selected = 0, found = 0;
    uint32_t hvOld = 0, hvNew = 0;
    float gainOld = 0, gainNew = 0;
    float fwhm = 0;
    uint32_t clock = 0, live = 0;
    std::vector<uint16_t> linear;     // at most 1500 are written
    std::vector<uint16_t> compressed; // at most 375 are written
};
Bytes stabRecord(const Stab &s);

// The 18960-byte payload of event 10005.
Bytes spectraEvent(const std::array<Detector, 5> &detectors);
// Five distinct spectra (peaks at other channels, scaled by `step`).
std::array<Detector, 5> liveDetectors(int step);

// The 224-byte versions record and the 52-byte memory usage of thirteen words.
Bytes versions(const std::string &text);
Bytes memoryUsage(const std::array<uint32_t, 13> &words);
// A 1112-byte parameter record, every byte seeded, with the fields given.
struct Params {
    int32_t recording = 1, doseUnits = 0;
    float k[5] = {1, 1, 1, 1, 1}, a[5] = {0, 0, 0, 0, 0}, b[5] = {0, 0, 0, 0, 0}, c[5] = {0, 0, 0, 0, 0};
    uint32_t maxCps = 5000;
    int32_t gpsSync = 1;
    uint32_t timezone = 13, identTime = 60;
};
Bytes params(const Params &p, uint8_t seed = 0x5B);

// The deletion map: a deletion in list 1 removes kind 2, in 2 kind 4, in 3 kind 3.
void setupStore(HandheldStore &s);

// Each adds the record to its list (in the order added) and its kind.
void addSurvey(HandheldStore &s, uint32_t id, const Survey &r);
void addLog(HandheldStore &s, uint32_t id, const Line &l);
void addStab(HandheldStore &s, uint32_t id, const Stab &r);

// A few records in every list, the versions, memory usage and parameters, for
// orvane-sim.
void addSamples(HandheldState &h);

// Pushes one spectra event (10005) with liveDetectors(step).
void pushSpectra(Simulator &sim, int step);

} // namespace vn19bg
} // namespace orvsim

#endif
