#ifndef ORVANE_TESTS_SIM_SIM_PL2_RECORDS_H
#define ORVANE_TESTS_SIM_SIM_PL2_RECORDS_H

// Stored records of the PL-2 (P11, device type 11) for the handheld engine's
// record store, laid out byte by byte at the instrument's offsets (independent of
// the console's structs). Bytes no field covers hold a seeded pattern, so that a
// reader that strays outside its fields shows it.
//
//     auto &h = orvsim::handheldState(in);
//     orvsim::pl2::setupStore(h.store);               // deletion map
//     orvsim::pl2::Identify id;  id.time = 1700000000;  id.noteId = 7;
//     orvsim::pl2::addIdentify(h.store, 10, id);      // list 2, kind 2
//
// Kinds: 2 identification (17264 bytes), 3 survey (3676), 4 alarm (13560), 5
// system log line (280), 6 voice notes, 9 stabilisation log entry (3864), 10
// calibration log line (282), 13 user (108), 14 first-responder index (26), 15
// identification metadata (82). Lists: 1 surveys, 2 identifications, 3 system
// log, 4 alarms, 6 stabilisation log, 7 calibration log, 8 first-responder
// identifications, 10 users.
//
// Users (command 8460, installed by the running PL-2 of sim_pl2.h): operation 0
// creates a user under a new id (list 10), operation 1 replaces the user of its
// id and is refused (status 7) for an id the instrument does not hold. Every user
// built here carries a password sentinel unless a test gives one.

#include "tests/sim/sim_handheld.h"

#include <string>
#include <vector>

namespace orvsim {
namespace pl2 {

enum {
    kIdentifySize = 17264,
    kSurveySize = 3676,
    kAlarmSize = 13560,
    kLogSize = 280,
    kStabSize = 3864,
    kCalibLogSize = 282,
    kUserSize = 108,
    kIdentSpectSize = 26,
    kMetadataSize = 82
};

// The part of every password the builders make ("<sentinel><id>"), for tests
// that look for it where it must not be.
extern const char *const kPasswordSentinel;
std::string passwordOf(uint32_t userId);

// One spectrum block of an identification.
struct Block {
    uint16_t fwhm = 745;              // hundredths
    float a[3] = {0.0f, 3.0f, 0.0f};
    uint32_t clock = 300000000, live = 298000000;
    std::vector<uint32_t> counts;     // empty: a drawn spectrum; at most the block's channels
};

struct Nuclide {
    std::string name;                 // cut to 32 bytes, unterminated when full
    uint32_t category = 0;
    float confidence = 0;
};

struct Identify {
    uint32_t ownId = 0;               // 0: the record id
    uint32_t time = 0, identTime = 0, noteId = 0, flags = 0, gm = 0, neutrons = 0;
    float dose = 0;
    uint32_t metadataId = 0;
    uint32_t satellites = 0;
    float latitude = 0, longitude = 0, altitude = 0;
    Block b1024, b256;
    uint32_t after1024 = 0;           // the word behind the 1024 counts
    std::vector<Nuclide> nuclides;    // at most 32 are written
    int64_t nuclideCount = -1;        // the count written (-1: the vector's size)
    float gain = 1.02f, highVoltage = 712.5f;
};
Bytes identifyRecord(uint32_t id, const Identify &r);

struct SurveySample {
    uint32_t noteId = 0, flags = 0, gamma = 0, gm = 0, neutrons = 0;
    float dose = 0, doseRate = 0;
    uint32_t satellites = 0;
    float latitude = 0, longitude = 0, altitude = 0;
};
struct Survey {
    uint32_t time = 0;
    std::vector<SurveySample> samples;  // at most 60 are written
    int64_t count = -1;                 // the i32 written (-1: the vector's size)
};
Bytes surveyRecord(const Survey &s);

struct Alarm {
    uint32_t time = 0, bits = 0, noteId = 0;
    uint32_t satellites = 0;
    float latitude = 0, longitude = 0, altitude = 0;
    std::vector<uint32_t> gamma, gm, neutrons;  // at most 240 are written
    std::vector<float> dose, doseRate;
    int64_t count = -1;                          // the count written (-1: gamma's size)
};
Bytes alarmRecord(const Alarm &a);

// Log lines; the text cut to its 256 bytes (unterminated when it fills them).
Bytes logRecord(uint32_t time, const std::string &text);       // kind 5
Bytes calibLogRecord(uint32_t time, const std::string &text);  // kind 10, time at 6

struct Stab {
    uint32_t time = 0, flags = 0;
    int32_t state = 5;
};
// The body (bytes 24 to 3863) beside the flags and the state is seeded with `id`.
Bytes stabRecord(uint32_t id, const Stab &s);

struct User {
    std::string name, phone;
    std::string password;   // empty: passwordOf(id)
};
Bytes userRecord(uint32_t id, const User &u);

Bytes metadataRecord(uint32_t userId, const std::string &distance, const std::string &shielding);
Bytes identSpectRecord(uint32_t time, uint32_t sample, uint32_t background, uint32_t calibration);

// The deletion map: each list deletes its own kind.
void setupStore(HandheldStore &s);

// Adds a record to its list (identifications of a first-responder entry stay out
// of list 2 with listed false) and kind.
void addIdentify(HandheldStore &s, uint32_t id, const Identify &r, bool listed = true);
void addSurvey(HandheldStore &s, uint32_t id, const Survey &survey);
void addAlarm(HandheldStore &s, uint32_t id, const Alarm &a);
void addLog(HandheldStore &s, uint32_t id, uint32_t time, const std::string &text);
void addCalibLog(HandheldStore &s, uint32_t id, uint32_t time, const std::string &text);
void addStab(HandheldStore &s, uint32_t id, const Stab &st);
void addUser(HandheldStore &s, uint32_t id, const User &u);
void addMetadata(HandheldStore &s, uint32_t id, uint32_t userId, const std::string &distance,
                 const std::string &shielding);
void addFirstRespond(HandheldStore &s, uint32_t id, uint32_t time, uint32_t sample, uint32_t background,
                     uint32_t calibration);
void addNote(HandheldStore &s, uint32_t noteId, const Bytes &ogg);

// A short Ogg Vorbis note (a tone) as the instruments record them, the same bytes
// each call (empty without sox and oggenc).
Bytes sampleNote();

// The user store of command 8460 in a P11 command table.
void addUserStore(CommandTable &table);

// A few records of every kind, a note and a first-responder entry with its
// metadata and user, for orvane-sim.
void addSamples(HandheldState &h);

} // namespace pl2
} // namespace orvsim

#endif
