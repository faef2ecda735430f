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
// 18 the assay ids of a core log, 6 voice notes, 4 alarm (13560) and 25 its
// position (16452), 3 survey (3436), 24 its positions (4156) and 19 its
// on-the-fly assays (40560), 9 stabilisation (8480) with its expanded spectrum
// answered by 8530 per id (6124), 5 system log line (280), 10 calibration log
// line (282). Lists: 1 surveys, 2 identifications, 3 system log, 4 alarms,
// 6 stabilisations, 7 calibration log, 8 assays, 12 core logs.

#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_handheld.h"

#include <string>
#include <vector>

namespace orvsim {
namespace hz8 {

enum {
    kIdentifySize = 9947,
    kIdentifyNewSize = 9959,
    kAssaySize = 9240,
    kAssayNewSize = 9252,
    kCoreInfoSize = 340,
    kAlarmSize = 13560,
    kAlarmNewSize = 16452,
    kSurveySize = 3436,
    kSurveyPreciseSize = 4156,
    kOnflySize = 40560,
    kStabSize = 8480,
    kExpandedSize = 6124,
    kLogSize = 280,
    kCalibLogSize = 282
};

// A 4220-byte spectrum block.
struct SpectrumBlock {
    uint32_t channels = 1024;
    uint16_t fwhm = 750; // hundredths of a percent
    float a[3] = {0.0f, 3.0f, 0.0f};
    uint64_t clockTime = 302000000; // microseconds
    uint64_t liveTime = 300000000;
    std::vector<int32_t> counts; // at most 1024 are written
};
Bytes spectrumBlock(const SpectrumBlock &s);

struct Position {
    int32_t status = 0; // GPS status word (assays)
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
    Position position; // single precision in kind 2
    SpectrumBlock s1024, s256;
    std::vector<Peak> peaks;
    std::vector<uint32_t> nuclides;            // codes
    int64_t peakCount = -1, nuclideCount = -1; // the counts written (-1: the vectors' sizes)
};
Bytes identifyRecord(uint32_t id, const Identify &r);
Bytes identifyPosition(uint32_t id, const Position &p); // kind 23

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
    int componentCount = -1; // the count written (-1: the vector's size)
    SpectrumBlock s1024, s256;
};
Bytes assayRecord(uint32_t id, const Assay &r);
Bytes assayPosition(uint32_t id, const Position &p); // kind 26

struct CoreInfo {
    uint32_t time = 0;
    std::string company, well, core, date, engineer; // cut to their fields, unterminated when full
    float startDepth = 0, interval = 0;
    int32_t unit = 0;
};
Bytes coreInfoRecord(uint32_t id, const CoreInfo &c);

struct Alarm {
    uint32_t time = 0, type = 0, noteId = 0;
    Position position;                        // single precision in kind 4
    std::vector<uint32_t> gamma, gm, neutron; // at most 240 are written
    std::vector<float> dose, doseRate;
    int64_t samples = -1; // the count written (-1: gamma's size)
};
Bytes alarmRecord(uint32_t id, const Alarm &a);
Bytes alarmPosition(uint32_t id, const Position &p); // kind 25

struct SurveyPoint {
    uint32_t noteId = 0, flags = 0, nai = 0, gm = 0;
    float dose = 0, doseRate = 0;
    Position position; // status: the GPS quality word
};
struct Survey {
    uint32_t number = 0, time = 0;
    int32_t unit = 1;
    std::vector<SurveyPoint> points; // at most 60 are written
    int64_t pointCount = -1;         // the count written (-1: the vector's size)
};
Bytes surveyRecord(const Survey &s);
Bytes surveyPositions(const Survey &s); // kind 24

struct OnflyEntry {
    std::string method;
    std::vector<Component> components; // at most 20 are written
    int componentCount = -1;
};
// Kind 19: 60 entries (the missing ones zero).
Bytes onflyRecord(const std::vector<OnflyEntry> &entries);

struct Stab {
    uint32_t time = 0;
    int32_t result = 0, pattern = 0;
    float selectedPeak = 0, foundPeak = 0;
    int32_t hvOld = 0, hvNew = 0;
    float gainOld = 0, gainNew = 0;
    SpectrumBlock s1024, s256;
};
Bytes stabRecord(const Stab &s);
// The 8530 answer: the block's head, then at most 1500 counts.
struct Expanded {
    uint32_t channels = 1500;
    uint16_t fwhm = 750;
    float a[3] = {0.0f, 2.048f, 0.0f};
    uint64_t clockTime = 302000000, liveTime = 300000000;
    std::vector<int32_t> counts;
};
Bytes expandedSpectrum(const Expanded &x);

// Log lines; the text cut to its 256 bytes (unterminated when it fills them).
Bytes logRecord(uint32_t time, const std::string &text);      // kind 5
Bytes calibLogRecord(uint32_t time, const std::string &text); // kind 10, time at 6

// The deletion map (list 1 -> kinds 3, 24, 19; 2 -> 2, 23; 3 -> 5; 4 -> 4, 25;
// 6 -> 9; 7 -> 10; 8 -> 11, 26; 12 -> 17, 18), kind 18 as an id list, and progress
// events (10012: 0, 50 and 100 percent) while the index of list 2 or 8 is prepared.
void setupStore(HandheldStore &s);
// A 20-byte progress event.
Bytes progressEvent(uint32_t kind, uint32_t progress, uint32_t flag);

// Adds a record to its list and kinds; with `position`, also the extended kind.
void addIdentify(HandheldStore &s, uint32_t id, const Identify &r, const Position *position = nullptr);
void addAssay(HandheldStore &s, uint32_t id, const Assay &r, const Position *position = nullptr);
// A core log: its header and measurements (assay ids; the assays are added too).
void addCore(HandheldStore &s, uint32_t id, const CoreInfo &c, const std::vector<std::pair<uint32_t, Assay>> &assays);
void addNote(HandheldStore &s, uint32_t noteId, const Bytes &ogg);
void addAlarm(HandheldStore &s, uint32_t id, const Alarm &a, const Position *position = nullptr);
// Kind 3; kind 24 with `precise`; kind 19 (zero entries when `onfly` is null) with `withOnfly`.
void addSurvey(HandheldStore &s, uint32_t id, const Survey &survey, bool precise = true,
               const std::vector<OnflyEntry> *onfly = nullptr, bool withOnfly = true);
// Kind 9; the expanded spectrum as the 8530 answer for this id when given.
void addStab(HandheldState &h, uint32_t id, const Stab &st, const Expanded *expanded = nullptr);
void addLog(HandheldStore &s, uint32_t id, uint32_t time, const std::string &text);
void addCalibLog(HandheldStore &s, uint32_t id, uint32_t time, const std::string &text);

// A few records of each kind, for orvane-sim.
void addSamples(HandheldState &h);

// A block the detector measured: `seconds` of live time over `channels` channels
// at `keV` a channel (0: 3072 / channels, Cs-137 at 220.6 of 1024), the peaks given
// (energy, counts in the peak over the whole time) over the room's background.
SpectrumBlock measuredBlock(uint32_t channels, double seconds, const std::vector<DetectorLine> &peaks, uint32_t seed,
                            double keV = 0);
// The stated peaks of a record (any family's, with an energy and an area) as the
// detector's lines.
template <class P>
std::vector<DetectorLine> peakLines(const std::vector<P> &peaks)
{
    std::vector<DetectorLine> out;
    for (const P &p : peaks) out.push_back({p.energy, p.area});
    return out;
}

// The samples' pieces, which the VN-8 Mk2's samples share: the points of walk 0 to 2 (Hyde Park, the Royal Mile,
// the Pennine Way, where the fix drops out at points 12 to 15) with the on-the-fly
// assays of as many points; alarm i's histories; four stabilisations (ids 90 to 93
// with expanded spectra), five system log lines (200 to 204, the last one given)
// and the calibration lines (from 300).
struct SampleFix {
    uint32_t nai = 0, gm = 0;
    float dose = 0, doseRate = 0;
    int32_t status = 0;
    uint32_t satellites = 0;
    double latitude = 0, longitude = 0, altitude = 0;
};
std::vector<SampleFix> sampleWalk(int w);
std::vector<OnflyEntry> sampleOnfly(int points);
struct SampleHistory {
    std::vector<uint32_t> gamma, gm, neutron;
    std::vector<float> dose, doseRate;
};
SampleHistory sampleHistory(int i);
void addSampleStabsAndLogs(HandheldState &h, uint32_t t0, const std::string &lastLine,
                           const std::vector<std::string> &calib);

} // namespace hz8
} // namespace orvsim

#endif
