/*
 * Builds the stored records of a type 23 device from a Vn8Setup and files them in the handheld
 * engine's record table by command number. Two routes share put() and putMethods(): the defaults
 * hook, registered at static initialisation, fills gaps and leaves a test's own records alone,
 * while installVn8() overwrites. put() must run before putMethods(), which makes the method
 * records from the names table stored under 8345. A ticker advances the HZ-8 run logic for this
 * device type.
 */
#include "tests/sim/sim_vn8mk2.h"

#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8_methods.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_ticker.h"
#include "tests/sim/sim_vn8mk2_records.h"

#include <cstring>
#include <random>

namespace orvsim {

namespace {

Hz8Setup usageOf(const Vn8Setup &s)
{
    Hz8Setup h;
    h.ident = s.ident;
    h.survey = s.survey;
    h.stab = s.stab;
    h.alarm = s.alarm;
    h.log = s.log;
    h.assay = s.assay;
    return h;
}

// Without overwrite, emplace keeps a record already filed under the same number, so a test can
// place one record and still get defaults for the others.
void put(HandheldState &h, const Vn8Setup &s, bool overwrite)
{
    const std::pair<int, Bytes> records[] = {{8201, vn8Params(s)},
                                             {8203, hz8Status(s.stabilised, 0)},
                                             {8001, hz8Versions(s.version)},
                                             {8319, vn8MemoryUsage(s)},
                                             {8345, hz8MethodNames(s.methods)}};
    for (const auto &r : records) {
        if (overwrite)
            h.records[r.first] = r.second;
        else
            h.records.emplace(r.first, r.second);
    }
}

void putMethods(Instrument &in, bool overwrite)
{
    HandheldState &h = handheldState(in);
    // The names are read back from the store, not from the setup, so a names table that a test
    // placed also shapes the default methods.
    if (overwrite || h.methods.empty()) installHz8Methods(in, h.records[8345], p22MethodRecord);
}

// The defaults, where a test placed nothing of its own.
void defaults(Instrument &in)
{
    put(handheldState(in), Vn8Setup(), false);
    putMethods(in, false);
}

[[maybe_unused]] const bool registered = (setRunDefaults(23, defaults), true);

// orvane-sim: one step a second, of a VN-8 Mk2 only.
Ticker ticker({23}, 1000, [](Simulator &sim) {
    int type = 0;
    sim.withInstrument([&](Instrument &in) { type = in.deviceType(); });
    // The type is copied out first, so the step runs after withInstrument has returned.
    if (type == 23) stepHz8(sim);
});

} // namespace

void installVn8(Instrument &in, const Vn8Setup &s)
{
    hz8Run(in).installed = true;
    put(handheldState(in), s, true);
    putMethods(in, true);
}

Bytes vn8Params(const Vn8Setup &s)
{
    Bytes b = vn8mk2::params(0, s.model);
    if (s.pattern) {
        std::mt19937 g(s.pattern);
        // Setting the low bit rules out zero: a drawn 0x40 becomes 0x41. The fields below must be
        // written afterwards or the pattern would replace them.
        for (auto &c : b) c = uint8_t(g() | 1);
    }
    putU32(b, 14, s.model);
    putU32(b, 18, s.options);
    putU32(b, 26, s.library);
    putf(b, 584, s.hv);
    putf(b, 596, s.gain);
    putf(b, 600, s.fwhm);
    return b;
}

Bytes vn8WorkingParams(const Vn8Setup &s)
{
    // The tables are split by width because fields are packed without alignment: the u16 at 724
    // ends where the u32 at 726 begins, so an entry in the wrong table would spill into its
    // neighbour.
    Bytes b = vn8Params(s);
    const struct {
        size_t at;
        uint32_t value;
    } words[] = {{22, 13},  // UTC+1
                 {512, 10}, // background constant, min
                 {656, 1},  // GPS shown in surveys
                 {726, 4},     {730, 3},     {890, 3},
                 {894, 4}, // alarm thresholds, µSv/h
                 {880, 1},     {1338, 1},    {1342, 365u * 86400u},
                 {616, 3000},  {636, 800},   {644, 12},
                 {648, 64},    {640, 3},     {1502, 300},
                 {1506, 1200}, {1510, 3600}, {1514, 300}};
    for (const auto &w : words) putU32(b, w.at, w.value);
    const struct {
        size_t at;
        uint16_t value;
    } halves[] = {{0, 60},  {2, 1},   {288, 0},   {516, 30}, {518, 1},  {724, 1},  {1050, 1},
                  {884, 1}, {874, 1}, {1200, 60}, {1202, 1}, {1204, 3}, {1362, 1}, {1500, 1}};
    for (const auto &h : halves) putU16(b, h.at, h.value);
    const struct {
        size_t at;
        float value;
    } floats[] = {{1346, 0.05f}, {1646, 0.9f},   {1350, 0.00012f}, {1364, 250},   {1368, 1.0e8f}, {1052, 2.5f},
                  {886, 2.5f},   {876, 10000},   {1358, 1000},     {1354, 1.05f}, {1634, 0},      {1638, 1},
                  {1642, 0},     {1496, 1000},   {1492, 0.98f},    {1484, 550},   {1488, 0.25f},  {1774, 720},
                  {1778, 0.25f}, {588, 0.3125f}, {620, s.hv},      {632, s.gain}};
    for (const auto &f : floats) putf(b, f.at, f.value);
    // The neutron pulse-shape window: the least and the most of each feature.
    const int32_t limits[18] = {20,   150,   -4000, 2,  4,   -6, -900, -600, -300,
                                4000, 30000, -20,   40, 400, 60, 8000, 6000, 4000};
    // Negative limits keep their two's complement bits: -4000 is stored as 0xFFFFF060.
    for (size_t n = 0; n < 18; ++n) putU32(b, 1782 + 4 * n, uint32_t(limits[n]));
    return b;
}

Bytes vn8MemoryUsage(const Vn8Setup &s) { return hz8MemoryUsage(usageOf(s)); }

} // namespace orvsim
