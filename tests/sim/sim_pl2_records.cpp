/*
 * Builds the PL-2's stored records at fixed byte offsets and files them in the handheld record
 * store. A record builder turns a plain struct into bytes, with a seeded non-zero pattern in the
 * places no field covers; the matching add function stores the result under its kind and id and,
 * for listed kinds, enters the id in a list. Records refer to one another by id, as an
 * identification does to its note and metadata. setupStore ties lists to kinds, addUserStore lets
 * a command change the users, and addSamples fills a store using the same builders.
 */
#include "tests/sim/sim_pl2_records.h"

#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_hz8_records.h"
#include "tests/sim/sim_notes.h"
#include "tests/sim/sim_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace orvsim {
namespace pl2 {

namespace {

// Lists and record kinds are numbered separately: surveys are list 1 but kind 3, users list 10 but
// kind 13. addTo takes both, list first, and swapping them would still compile.
enum {
    kListSurvey = 1, kListIdentify = 2, kListLog = 3, kListAlarm = 4, kListStab = 6, kListCalib = 7,
    kListFirstRespond = 8, kListUsers = 10
};
// Notes (6) and metadata (15) have no list here; they are reached through the id another record
// holds. Kind 8 is taken by the display picture.
enum {
    kKindIdentify = 2, kKindSurvey = 3, kKindAlarm = 4, kKindLog = 5, kKindNote = 6, kKindStab = 9,
    kKindCalib = 10, kKindUser = 13, kKindIdentSpect = 14, kKindMetadata = 15
};
const uint8_t kUnknownUser = 7;

// Fills [from, to) with a non-zero pattern of the seed.
void seed(Bytes &b, size_t from, size_t to, uint32_t s)
{
    // The standard fixes the output of mt19937, so a seed yields the same bytes on every platform.
    // Setting the low bit below keeps each of them non-zero.
    std::mt19937 g(s);
    for (size_t i = from; i < to && i < b.size(); ++i) b[i] = uint8_t(g() | 1);
}

// `seconds` of the nuclides named (their strongest line `rate` counts a second)
// over the room's background, at 3072 / channels keV a channel.
std::vector<uint32_t> drawn(size_t channels, double seconds, uint32_t seed, const std::vector<std::string> &nuclides,
                            double rate = 150)
{
    EnergyScale e;
    e.a1 = 3072.0 / double(std::max<size_t>(channels, 1));
    // The peak size is a number of counts, not a rate: 150 a second over 60 seconds makes 9000.
    return detectorSpectrum(backgroundOnly(), e, int(channels), seconds, seed, nuclidePeaks(nuclides, rate * seconds));
}

// A spectrum block: FWHM at `fwhm`, calibration at `cal`, times at `clock`, counts at `counts`.
void putBlock(Bytes &b, const Block &k, size_t fwhm, size_t cal, size_t clock, size_t counts, size_t channels)
{
    putU16(b, fwhm, k.fwhm);
    for (size_t i = 0; i < 3; ++i) putf(b, cal + 4 * i, k.a[i]);
    // The live time follows directly after the clock time, so the one offset places both.
    putU32(b, clock, k.clock);
    putU32(b, clock + 4, k.live);
    // Without counts of its own a block gets a Cs-137 spectrum for its live time, given in
    // microseconds, with the clock time as seed. A list that is too short is filled up with zeros
    // below.
    const std::vector<uint32_t> c = k.counts.empty() ? drawn(channels, k.live / 1e6, k.clock, {"Cs-137"}) : k.counts;
    for (size_t i = 0; i < channels; ++i) putU32(b, counts + 4 * i, i < c.size() ? c[i] : 0);
}

// Adding an id again replaces its record but keeps its one entry and its position in the list.
void addTo(HandheldStore &s, int list, int kind, uint32_t id, Bytes record)
{
    auto &ids = s.lists[list];
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    s.records[{kind, id}] = std::move(record);
}

} // namespace

const char *const kPasswordSentinel = "pW#sentinel-";

// The number at the end makes each user's default password different, so one found in some output
// can be traced to its user.
std::string passwordOf(uint32_t userId) { return kPasswordSentinel + std::to_string(userId); }

Bytes identifyRecord(uint32_t id, const Identify &r)
{
    Bytes b(kIdentifySize, 0);
    // The id enters the seed, so two records differ in their reserved bytes too.
    const uint32_t s = 0x1D000000u + id;
    // Half-open ranges, exactly the gaps between the fields written below: {36, 100} starts behind
    // the metadata id at 32 and ends at the satellites at 100. A field that is moved or added
    // needs its range changed as well, or the pattern disappears from a gap or shows up in a
    // field.
    const size_t reserved[][2] = {{36, 100},     {116, 132},   {134, 158},   {170, 238},  {246, 356},
                                  {4456, 5480}, {5482, 5506}, {5518, 5586}, {5594, 5704}, {6728, 10840}};
    for (const auto &range : reserved) seed(b, range[0], range[1], s + uint32_t(range[0]));
    // A non-zero ownId makes the record name another id than the one it is stored under.
    putU32(b, 0, r.ownId ? r.ownId : id);
    putU32(b, 4, r.time);
    putU32(b, 8, r.identTime);
    putU32(b, 12, r.noteId);
    putU32(b, 16, r.flags);
    putU32(b, 20, r.gm);
    putU32(b, 24, r.neutrons);
    putf(b, 28, r.dose);
    putU32(b, 32, r.metadataId);
    putU32(b, 100, r.satellites);
    putf(b, 104, r.latitude);
    putf(b, 108, r.longitude);
    putf(b, 112, r.altitude);
    // The 1024 counts start at 356 and end at 356 + 4096 = 4452, where the next word follows.
    putBlock(b, r.b1024, 132, 158, 238, 356, 1024);
    putU32(b, 4452, r.after1024);
    putBlock(b, r.b256, 5480, 5506, 5586, 5704, 256);
    // A negative nuclideCount means the real number of nuclides; any other value is written as it
    // is, even when it disagrees with the entries.
    putU32(b, 10840, uint32_t(r.nuclideCount < 0 ? int64_t(r.nuclides.size()) : r.nuclideCount));
    // The 32 slots of 96 bytes run from 10844 to 13916, where the gain follows. Unused slots still
    // get their reserved pattern, while their name, category and confidence stay zero. Nuclides
    // past the 32nd are not written.
    for (size_t i = 0; i < 32; ++i) {
        const size_t at = 10844 + 96 * i;
        seed(b, at, at + 4, s + 7 * uint32_t(i));
        seed(b, at + 40, at + 92, s + 11 * uint32_t(i));
        if (i >= r.nuclides.size()) continue;
        putText(b, at + 4, 32, r.nuclides[i].name);
        putU32(b, at + 36, r.nuclides[i].category);
        putf(b, at + 92, r.nuclides[i].confidence);
    }
    // Gain, high voltage, the analysis and template versions and three templates.
    putf(b, 13916, r.gain);
    putf(b, 13920, r.highVoltage);
    b[13924] = 2;
    b[13925] = 1;
    b[13928] = 5;
    b[13929] = 3;
    const char *const templates[] = {"Cs-137", "Co-60", "K-40"};
    putU32(b, 13932, 3);
    for (size_t i = 0; i < 3; ++i) {
        const size_t at = 13936 + 52 * i;
        putU32(b, at, 1);
        putText(b, at + 8, 36, templates[i]);
        // Gives 0.5, 0.75 and 1.0. The bytes are copied because offset 44 of a 52-byte entry is
        // not aligned for a double.
        const double threshold = 0.5 + 0.25 * double(i);
        std::memcpy(b.data() + at + 44, &threshold, 8);
    }
    return b;
}

Bytes surveyRecord(const Survey &sv)
{
    Bytes b(kSurveySize, 0);
    // Here the whole record is patterned first and the fields are laid over it, so a new field
    // needs no list of gaps, only a write after this line.
    seed(b, 0, b.size(), 0x5A000000u + sv.time);
    putU32(b, 4, sv.time);
    putU32(b, 8, uint32_t(int32_t(sv.count < 0 ? int64_t(sv.samples.size()) : sv.count)));
    for (size_t i = 0; i < 60; ++i) {
        // The record holds one array of 60 values per quantity, each 240 bytes behind the last
        // (76, 316, 556 and so on). Points past the end of the walk are written from a default
        // sample, otherwise the pattern would read as measured values.
        const SurveySample p = i < sv.samples.size() ? sv.samples[i] : SurveySample();
        putU32(b, 76 + 4 * i, p.noteId);
        putU32(b, 316 + 4 * i, p.flags);
        putU32(b, 556 + 4 * i, p.gamma);
        putU32(b, 796 + 4 * i, p.gm);
        putU32(b, 1036 + 4 * i, p.neutrons);
        putf(b, 1276 + 4 * i, p.dose);
        putf(b, 1516 + 4 * i, p.doseRate);
        // Position slots are 32 bytes apart, but only the first 16 are written; point 2 starts at
        // 1760 + 64 = 1824.
        const size_t slot = 1760 + 32 * i;
        putU32(b, slot, p.satellites);
        putf(b, slot + 4, p.latitude);
        putf(b, slot + 8, p.longitude);
        putf(b, slot + 12, p.altitude);
    }
    b.resize(kSurveySize);  // the last slot ends with the record
    return b;
}

Bytes alarmRecord(const Alarm &a)
{
    Bytes b(kAlarmSize, 0);
    seed(b, 0, b.size(), 0xA1000000u + a.time);
    putU32(b, 8, a.time);
    putU32(b, 12, a.bits);
    // A negative count stands for the length of the gamma history, whatever the lengths of the
    // other four.
    putU32(b, 16, uint32_t(a.count < 0 ? int64_t(a.gamma.size()) : a.count));
    putU32(b, 20, a.noteId);
    putU32(b, 92, a.satellites);
    putf(b, 96, a.latitude);
    putf(b, 100, a.longitude);
    putf(b, 104, a.altitude);
    // Five arrays of 240 values, 960 bytes apart. Each is checked against its own vector, so
    // histories may differ in length; missing values become zero in place of the pattern.
    for (size_t i = 0; i < 240; ++i) {
        putU32(b, 1080 + 4 * i, i < a.gamma.size() ? a.gamma[i] : 0);
        putU32(b, 2040 + 4 * i, i < a.gm.size() ? a.gm[i] : 0);
        putU32(b, 3000 + 4 * i, i < a.neutrons.size() ? a.neutrons[i] : 0);
        putf(b, 3960 + 4 * i, i < a.dose.size() ? a.dose[i] : 0.0f);
        putf(b, 4920 + 4 * i, i < a.doseRate.size() ? a.doseRate[i] : 0.0f);
    }
    return b;
}

namespace {

// A log line: the time at `timeAt`, the 256-byte text behind the head.
Bytes logLine(size_t size, size_t timeAt, uint32_t seedBase, uint32_t time, const std::string &text)
{
    Bytes b(size, 0);
    // The text takes the last 256 bytes whatever the record's size, which lets both kinds of log
    // share this function. Only the head before it is patterned.
    const size_t textAt = size - 256;
    seed(b, 0, textAt, seedBase + time);
    putU32(b, timeAt, time);
    putText(b, textAt, 256, text);
    return b;
}

} // namespace

Bytes logRecord(uint32_t time, const std::string &text) { return logLine(kLogSize, 4, 0x10600000u, time, text); }

Bytes calibLogRecord(uint32_t time, const std::string &text)
{
    // The time lies at offset 6 here, not at 4 as in the ordinary log.
    return logLine(kCalibLogSize, 6, 0xCA100000u, time, text);
}

Bytes stabRecord(uint32_t id, const Stab &st)
{
    Bytes b(kStabSize, 0);
    // Everything except the time, flags and state keeps the pattern.
    seed(b, 0, b.size(), 0x57AB0000u + id);
    putU32(b, 4, st.time);
    putU32(b, 24, st.flags);
    putU32(b, 2564, uint32_t(st.state));
    return b;
}

Bytes userRecord(uint32_t id, const User &u)
{
    Bytes b(kUserSize, 0);
    seed(b, 4, 8, 0x05E40000u + id);
    // The word at 104 is reserved in a record built here; in an 8460 request the same place holds
    // the operation.
    seed(b, 104, 108, 0x05E48000u + id);
    putU32(b, 0, id);
    putText(b, 8, 32, u.name);
    putText(b, 40, 32, u.phone);
    // An empty password is replaced by the one derived from the id, so a user built here cannot
    // have a blank one.
    putText(b, 72, 32, u.password.empty() ? passwordOf(id) : u.password);
    return b;
}

Bytes metadataRecord(uint32_t userId, const std::string &distance, const std::string &shielding)
{
    Bytes b(kMetadataSize, 0);
    seed(b, 0, 8, 0x3E7A0000u + userId);
    putU32(b, 8, userId);
    putText(b, 12, 32, distance);
    // The second text has 38 bytes, not 32, and ends at offset 82.
    putText(b, 44, 38, shielding);
    return b;
}

// The three numbers are ids of identification records, which hold the actual spectra.
Bytes identSpectRecord(uint32_t time, uint32_t sample, uint32_t background, uint32_t calibration)
{
    Bytes b(kIdentSpectSize, 0);
    seed(b, 0, 4, 0xF1000000u + time);
    seed(b, 20, 26, 0xF1800000u + time);
    putU32(b, 4, time);
    putU32(b, 8, sample);
    putU32(b, 12, background);
    putU32(b, 16, calibration);
    return b;
}

void setupStore(HandheldStore &s)
{
    s.list_kinds[kListSurvey] = {kKindSurvey};
    s.list_kinds[kListIdentify] = {kKindIdentify};
    s.list_kinds[kListLog] = {kKindLog};
    s.list_kinds[kListAlarm] = {kKindAlarm};
    s.list_kinds[kListStab] = {kKindStab};
    s.list_kinds[kListCalib] = {kKindCalib};
    s.list_kinds[kListFirstRespond] = {kKindIdentSpect};
    s.list_kinds[kListUsers] = {kKindUser};
}

// An unlisted record can be fetched by kind and id but does not appear among the identifications;
// spectra that belong to a first-responder entry are stored this way.
void addIdentify(HandheldStore &s, uint32_t id, const Identify &r, bool listed)
{
    if (listed)
        addTo(s, kListIdentify, kKindIdentify, id, identifyRecord(id, r));
    else
        s.records[{kKindIdentify, id}] = identifyRecord(id, r);
}

void addSurvey(HandheldStore &s, uint32_t id, const Survey &survey) { addTo(s, kListSurvey, kKindSurvey, id, surveyRecord(survey)); }

void addAlarm(HandheldStore &s, uint32_t id, const Alarm &a) { addTo(s, kListAlarm, kKindAlarm, id, alarmRecord(a)); }

void addLog(HandheldStore &s, uint32_t id, uint32_t time, const std::string &text)
{
    addTo(s, kListLog, kKindLog, id, logRecord(time, text));
}

void addCalibLog(HandheldStore &s, uint32_t id, uint32_t time, const std::string &text)
{
    addTo(s, kListCalib, kKindCalib, id, calibLogRecord(time, text));
}

void addStab(HandheldStore &s, uint32_t id, const Stab &st) { addTo(s, kListStab, kKindStab, id, stabRecord(id, st)); }

void addUser(HandheldStore &s, uint32_t id, const User &u) { addTo(s, kListUsers, kKindUser, id, userRecord(id, u)); }

void addMetadata(HandheldStore &s, uint32_t id, uint32_t userId, const std::string &distance,
                 const std::string &shielding)
{
    s.records[{kKindMetadata, id}] = metadataRecord(userId, distance, shielding);
}

void addFirstRespond(HandheldStore &s, uint32_t id, uint32_t time, uint32_t sample, uint32_t background,
                     uint32_t calibration)
{
    addTo(s, kListFirstRespond, kKindIdentSpect, id, identSpectRecord(time, sample, background, calibration));
}

void addNote(HandheldStore &s, uint32_t noteId, const Bytes &ogg) { s.records[{kKindNote, noteId}] = ogg; }

void addUserStore(CommandTable &table)
{
    table.on(8460, [](Instrument &in, const Request &r) {
        HandheldState &h = handheldState(in);
        // The exact size is required before anything is read, as the operation is taken from
        // offset 104.
        if (r.payload.size() != size_t(kUserSize)) return Reply::error(2);
        // Kept before the operation is looked at, so a request refused for an unknown user is
        // recorded as well.
        h.written[8460] = r.payload;
        auto &ids = h.store.lists[kListUsers];
        Bytes user = r.payload;
        const uint32_t operation = getU32(r.payload, 104), id = getU32(r.payload, 0);
        if (operation == 0) {
            // A new user gets the highest id plus one: 1, 2, 5 leads to 6, and an empty list to 1.
            // The id in the request is ignored and overwritten.
            uint32_t next = 1;
            for (uint32_t i : ids) next = std::max(next, i + 1);
            putU32(user, 0, next);
            ids.push_back(next);
            h.store.records[{kKindUser, next}] = user;
        } else if (operation == 1 && std::find(ids.begin(), ids.end(), id) != ids.end()) {
            h.store.records[{kKindUser, id}] = user;
        } else {
            // Reached for an update of an id that is not listed and for operations other than 0
            // and 1; the store stays unchanged.
            return Reply::error(kUnknownUser);
        }
        return Reply::ok();
    });
}

Bytes sampleNote()
{
    // Made once a process, so that every copy of it is the same bytes.
    static const Bytes note = oggNote(0.6, 440);
    return note;
}

// Ids go by tens: identifications from 10, surveys 20, alarms 30, stabilizations 40, logs 50,
// calibration logs 60, first-responder spectra 70. Note 5 is shared by one identification, one
// survey point and one alarm, so it must keep its id.
void addSamples(HandheldState &h)
{
    HandheldStore &s = h.store;
    setupStore(s);
    const uint32_t t0 = 1700000000;  // 11/14/2023 22:13:20 UTC

    addNote(s, 5, sampleNote());
    const struct {
        const char *name;
        uint32_t category;
        float confidence;
    } found[][3] = {{{"Cs-137", 3, 92.5f}, {"Co-60", 2, 71.0f}, {"K-40", 5, 44.0f}},
                    {{"I-131", 3, 88.0f}, {"", 0, 0}, {"", 0, 0}},
                    {{"U-235", 1, 63.5f}, {"Ra-226", 5, 55.0f}, {"", 0, 0}}};
    // Says how many entries of each row are real; the empty ones only fill the array.
    const int foundCount[] = {3, 1, 2};
    for (uint32_t i = 0; i < 3; ++i) {
        Identify r;
        r.time = t0 + i * 3700;
        r.identTime = 60 + 30 * i;
        r.noteId = i == 0 ? 5 : 0;
        r.gm = 140 + 11 * i;
        r.neutrons = 2 * i;
        r.dose = 0.35f + 0.1f * float(i);
        // The second identification has no satellites and a zero position, the case of a record
        // taken without a fix.
        r.satellites = i == 1 ? 0 : 8;
        r.latitude = i == 1 ? 0.0f : 48.8584f + 0.01f * float(i);
        r.longitude = i == 1 ? 0.0f : 2.2945f;
        r.altitude = i == 1 ? 0.0f : 35.5f;
        std::vector<std::string> names;
        for (int n = 0; n < foundCount[i]; ++n) {
            r.nuclides.push_back({found[i][n].name, found[i][n].category, found[i][n].confidence});
            names.push_back(found[i][n].name);
        }
        // The spectra of what was found, measured for the identification's time.
        r.b1024.live = r.b256.live = r.identTime * 1000000u;
        // Clock time is one percent longer than live time: 60.6 s against 60 s for the first
        // record.
        r.b1024.clock = r.b256.clock = r.identTime * 1010000u;
        r.b1024.counts = drawn(1024, r.identTime, r.time, names);
        // Another seed than the 1024-channel spectrum, so this is a separate draw and not that
        // spectrum added up in fours.
        r.b256.counts = drawn(256, r.identTime, r.time + 1, names);
        // Has to match the scale used for drawing, 3072 / 256 = 12 keV a channel, or the peaks
        // would be read at the wrong energies.
        r.b256.a[1] = 12.0f;
        addIdentify(s, 10 + i, r);
    }

    for (uint32_t w = 0; w < 2; ++w) {
        Survey sv;
        sv.time = t0 + 86400 + w * 5400;
        // The first walk has 40 points and leaves slots unused; the second has 60 and fills the
        // record.
        for (uint32_t p = 0; p < 40 + 20 * w; ++p) {
            SurveySample q;
            // Adding 60 to the sine keeps the term from going negative before it is made unsigned.
            // Point 0 gives 120 + 60 + 0 = 180, and its dose rate 0.09 + 180 / 2000 = 0.18.
            q.gamma = 120 + uint32_t(60.0 * std::sin(p / 6.0) + 60.0) + (p % 5) * 7;
            q.gm = 3 + p % 4;
            q.neutrons = p % 9 == 0 ? 1 : 0;
            q.dose = 0.01f * float(p);
            q.doseRate = 0.09f + float(q.gamma) / 2000.0f;
            q.noteId = w == 0 && p == 10 ? 5 : 0;
            q.satellites = 7 + p % 3;
            q.latitude = 51.5073f + 0.00004f * float(p);
            q.longitude = -0.1657f + 0.00011f * float(p);
            q.altitude = 32.0f + 0.4f * float(p);
            sv.samples.push_back(q);
        }
        addSurvey(s, 20 + w, sv);
    }

    for (uint32_t i = 0; i < 3; ++i) {
        Alarm a;
        a.time = t0 + 2 * 86400 + i * 777;
        a.bits = i == 0 ? 0x0001u : i == 1 ? 0x1101u : 0x0013u;
        a.noteId = i == 1 ? 5 : 0;
        a.satellites = 6 + i;
        a.latitude = 51.5007f + 0.001f * float(i);
        a.longitude = -0.1246f;
        a.altitude = 18.0f;
        const hz8::SampleHistory history = hz8::sampleHistory(int(i));
        a.gamma = history.gamma;
        a.gm = history.gm;
        a.neutrons = history.neutron;
        a.dose = history.dose;
        a.doseRate = history.doseRate;
        addAlarm(s, 30 + i, a);
    }

    const uint32_t flags[] = {0x0220u, 0x4020u, 0x2000u, 0x8820u};
    const int32_t states[] = {5, 1, 0, 5};
    for (uint32_t i = 0; i < 4; ++i) addStab(s, 40 + i, {t0 + 3 * 86400 + i * 3600, flags[i], states[i]});

    // The last line names identification 12, the third one added above; the two should change
    // together.
    const char *const lines[] = {"Device started", "GPS fix acquired (8 satellites)", "Battery low: 18 %",
                                 "Stabilization finished; gain 1.004", "Identification 12 stored"};
    for (uint32_t i = 0; i < 5; ++i) addLog(s, 50 + i, t0 + 4 * 86400 + i * 61, lines[i]);
    const char *const calib[] = {"Energy calibration: Cs-137 at channel 220.4", "Dose rate check passed"};
    for (uint32_t i = 0; i < 2; ++i) addCalibLog(s, 60 + i, t0 + 5 * 86400 + i * 900, calib[i]);

    // The empty last field makes userRecord fill in the derived password.
    addUser(s, 1, {"Field Officer", "+44 20 7946 0011", ""});
    addUser(s, 2, {"Duty Chemist", "", ""});

    // A first-responder entry: sample, background and calibration, its metadata with user 1.
    const uint32_t kinds[3] = {70, 71, 72};
    for (uint32_t k = 0; k < 3; ++k) {
        Identify r;
        r.time = t0 + 6 * 86400 + k * 120;
        // Live times are 120, 121 and 122 seconds, each with a clock time one second longer.
        r.b1024.live = r.b256.live = 120000000 + 1000000 * k;
        r.b1024.clock = r.b256.clock = 121000000 + 1000000 * k;
        // The sample holds Cs-137; the background (kind 71) nothing but the room.
        const std::vector<std::string> held = k == 1 ? std::vector<std::string>() : std::vector<std::string>{"Cs-137"};
        r.b1024.counts = drawn(1024, r.b1024.live / 1e6, r.time, held);
        r.b256.counts = drawn(256, r.b256.live / 1e6, r.time + 1, held);
        r.b256.a[1] = 12.0f;
        r.gm = 90 + k;
        r.dose = 0.2f;
        // Only the sample carries the metadata, position and nuclide; background and calibration
        // are plain spectra.
        if (k == 0) {
            r.metadataId = 80;
            r.satellites = 9;
            r.latitude = 52.2053f;
            r.longitude = 0.1218f;
            r.altitude = 14.0f;
            r.nuclides = {{"Cs-137", 3, 97.0f}};
        }
        // Unlisted, so these three are reached only through entry 90, which holds their ids.
        addIdentify(s, kinds[k], r, false);
    }
    addMetadata(s, 80, 1, "2 m", "Lead apron");
    addFirstRespond(s, 90, t0 + 6 * 86400, kinds[0], kinds[1], kinds[2]);
}

} // namespace pl2
} // namespace orvsim
