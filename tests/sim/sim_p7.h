#ifndef ORVANE_TESTS_SIM_SIM_P7_H
#define ORVANE_TESTS_SIM_SIM_P7_H

// The HZ-4 (device type 6): status, parameters and MCA parameters (sent shorter than
// the console's buffers, as the instrument does), the measurement log, the
// write-protection word, the display image and named records. Starting a
// measurement (8306 with 1) sends `spectrum` as a first spectrum event 8350 and keeps
// the instrument measuring until 8306 with 0; while it measures, each stepP7() sends
// one more spectrum (orvane-sim takes a step a second).
//
// Measure-log entries are built from their profiles and points:
//
//     orvsim::P7Entry e;
//     e.profiles = {{42, -1, 6666666}, {1, 2, 3}};   // 2 profiles of 3 points
//     sim.withInstrument([&](orvsim::Instrument &in) {
//         in.state<orvsim::P7Records>().log = {orvsim::p7MeasEntry(e)};
//     });

#include "tests/sim/sim_records.h"

#include <string>
#include <vector>

namespace orvsim {

struct P7Records : RecordStore {
    P7Records();
    std::vector<Bytes> log;   // measurement entries, 3236 bytes each
    uint32_t base = 4321;     // handed out with the count, expected back
    uint32_t wp = 1;
    uint32_t cleared = 0;
    std::vector<std::string> records;  // names of created records
    Bytes spectrum;           // the 8350 payload sent when a measurement starts
    bool measuring = false;
    uint32_t steps = 0;       // spectra streamed
    std::vector<uint32_t> clears;  // the argument of every 8308
};

struct P7Entry {
    uint32_t id = 1;
    std::string user = "USER1";  // the first 8 bytes; shorter ones end in a zero byte
    std::string meas = "MEAS1";
    uint16_t year = 2021;
    uint8_t month = 3, day = 5, hour = 7, minute = 4, second = 9;
    uint8_t units = 1;
    // profiles[p][k] is point k of profile p; profile_num is the number of profiles and
    // point_num the length of the first, unless set below (-1: from the profiles).
    std::vector<std::vector<int32_t>> profiles;
    int profile_num = -1;
    int point_num = -1;
};

P7Records &p7State(Instrument &in);

// The MCA record as the instrument sends it (40 bytes): the flags byte, the
// detector in use, the rest a pattern.
Bytes p7McaRecord(uint8_t flags, uint8_t adc);

// A 3236-byte measure-log entry; values the profiles do not give are 6666666.
Bytes p7MeasEntry(const P7Entry &e);

struct P7StatusValues {
    uint32_t msd_size = 2000000000u;
    uint32_t charger = 0;
    float temperature = 21.0f, voltage = 3950.2f, current = 120.5f, charge = 1850.0f, battery_gauge = 87.46f;
};
Bytes p7Status(const P7StatusValues &s);  // 1056 bytes

// Sends the spectra of `steps` seconds of a running measurement (none when the
// instrument does not measure); returns how many were sent.
int stepP7(Simulator &sim, int steps = 1);

// A 1036-byte spectrum event: the totals, the detector, counts[i] = base + i.
Bytes p7SpectrumEvent(uint32_t total1, uint32_t total2, uint32_t adc, uint16_t base);

} // namespace orvsim

#endif
