#ifndef ORVANE_TESTS_SIM_SIM_VN8MK2_RECORDS_H
#define ORVANE_TESTS_SIM_SIM_VN8MK2_RECORDS_H

// Stored records of the VN-8 Mk2 family (P22, device type 23) for the handheld
// engine's record store, laid out byte by byte at the instrument's offsets
// (independent of the console's structs):
//
//     auto &h = orvsim::handheldState(in);
//     orvsim::vn8mk2::setupStore(h);                       // deletion map, index events
//     h.records[8201] = orvsim::vn8mk2::params(0x03, 3);   // Identify and Assay, a VN-8
//     orvsim::vn8mk2::Identify r;  r.time = 1552550709;  r.noteId = 7;
//     orvsim::vn8mk2::addIdentify(h.store, 10, r);         // list 2, kind 2
//
// Kinds: 2 identification (14351 bytes), 11 assay (9356), 3 survey (5356) and 19
// its on-the-fly assays (41280), 4 alarm (28748), 6 voice notes. The kinds laid out
// as the HZ-8's come from sim_hz8_records.h: 9 stabilisation (8480) with its 8530
// expanded spectrum (hz8::addStab), 5 system log line and 10 calibration log line
// (hz8::addLog, hz8::addCalibLog), notes (hz8::addNote), spectrum blocks
// (hz8::SpectrumBlock) and assay components (hz8::Component). Lists: 1 surveys,
// 2 identifications, 3 system log, 4 alarms, 6 stabilisations, 7 calibration log,
// 8 assays.

#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8_records.h"

#include <string>
#include <vector>

namespace orvsim {
namespace vn8mk2 {

enum {
    kParamsSize = 2146,
    kIdentifySize = 14351,
    kAssaySize = 9356,
    kSurveySize = 5356,
    kOnflySize = 41280,
    kAlarmSize = 28748
};

using hz8::Component;
using hz8::OnflyEntry;
using hz8::SpectrumBlock;

// The parameter record: the model word at 14 (1 VN-5, 2 VN-6, 3 VN-8, 4 HZ-5,
// 5 HZ-6) and the feature byte 19 (bit 0 Identify, bit 1 Assay, bit 2 GM, bit 3
// neutrons).
Bytes params(uint8_t features, uint32_t model = 3);

struct Position {
    int32_t status = 0; // the GPS quality word (assays, survey points)
    int32_t satellites = 0;
    double latitude = 0, longitude = 0, altitude = 0;
};

struct Peak {
    float channel = 0, energy = 0, area = 0, fwhm = 0;
};
struct Nuclide {
    uint32_t code = 0;
    float confidence = 0;
};

struct Identify {
    uint32_t time = 0, identifyTime = 0, noteId = 0, flags = 0;
    float dose = 0, doseRate = 0;
    int32_t unit = 1;
    uint32_t geiger = 0, neutrons = 0;
    Position position;
    SpectrumBlock s1024, s256, background;
    std::vector<Peak> peaks;                   // at most 25 are written
    std::vector<Nuclide> nuclides;             // at most 10 are written
    int64_t peakCount = -1, nuclideCount = -1; // the counts written (-1: the vectors' sizes)
};
Bytes identifyRecord(const Identify &r);

struct Assay {
    uint32_t time = 0, assayTime = 0, noteId = 0, flags = 0;
    float dose = 0, doseRate = 0;
    int32_t unit = 1;
    Position position;
    std::string method;                // cut to its 46 bytes
    std::vector<Component> components; // at most 20 are written
    int componentCount = -1;           // the count written (-1: the vector's size)
    SpectrumBlock s1024, s256;
};
Bytes assayRecord(const Assay &a);

struct SurveyPoint {
    uint32_t noteId = 0, flags = 0, nai = 0, gm = 0, neutron = 0;
    float dose = 0, doseRate = 0;
    Position position;
};
struct Survey {
    uint32_t number = 0, time = 0;
    int32_t unit = 1;
    std::vector<SurveyPoint> points; // at most 60 are written
    int64_t pointCount = -1;         // the count written (-1: the vector's size)
};
Bytes surveyRecord(const Survey &s);
// Kind 19: 60 results of 688 bytes (the missing ones zero).
Bytes onflyRecord(const std::vector<OnflyEntry> &entries);

struct Alarm {
    uint32_t time = 0, flags = 0, noteId = 0;
    Position position;
    std::vector<uint32_t> gamma, gm, neutron; // at most 240 are written
    std::vector<float> dose, doseRate;
    int64_t history = -1; // the count written (-1: gamma's size)
    SpectrumBlock spectrum;
};
Bytes alarmRecord(uint32_t id, const Alarm &a);

// The deletion map (list 1 -> kinds 3, 19; 2 -> 2; 3 -> 5; 4 -> 4; 6 -> 9; 7 -> 10;
// 8 -> 11) and the progress events 10012 (0, 50 and 100 percent) while the index of
// list 2 or 8 is prepared.
void setupStore(HandheldState &h);

void addIdentify(HandheldStore &s, uint32_t id, const Identify &r);
void addAssay(HandheldStore &s, uint32_t id, const Assay &a);
// Kind 3, and kind 19 with `onfly` (zero entries when it is null) unless `withOnfly` is false.
void addSurvey(HandheldStore &s, uint32_t id, const Survey &survey, const std::vector<OnflyEntry> *onfly = nullptr,
               bool withOnfly = true);
void addAlarm(HandheldStore &s, uint32_t id, const Alarm &a);

// A few records of each kind with voice notes, for orvane-sim.
void addSamples(HandheldState &h);

} // namespace vn8mk2
} // namespace orvsim

#endif
