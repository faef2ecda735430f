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

#include "tests/sim/sim_detector.h"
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
    Detector detector_a, detector_b; // what the two detectors see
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

// The parameter block as the instrument sends it (100 bytes, of which the console
// writes back 62) from field values at their offsets; the rest a pattern.
struct P7ParamFields {
    uint8_t use_lp = 1, batt_rechargable = 1;
    uint16_t batt_capacity = 2600;                           // mAh
    uint32_t meas_time = 60, test_time = 30, probe_time = 5; // seconds
    uint8_t contrast = 32, profile_num = 4, point_num = 25;
    float cal_bg = 1.12f;    // detector B's background over detector A's
    float cal_res = 0.0425f; // the result per count a second
    uint8_t user_login = 0;
    uint32_t test_a_min = 150, test_a_max = 260, test_b_min = 190, test_b_max = 320;
    uint8_t language_id = 0, units = 1;
};
Bytes p7Params(const P7ParamFields &f);

// The MCA record with the detectors' gains and discriminators set.
struct P7McaFields {
    uint8_t flags = 0, adc = 0, gain1 = 16, gain2 = 16;
    uint16_t lld1 = 30, lld2 = 30, uld1 = 4000, uld2 = 4000;
};
Bytes p7McaRecord(const P7McaFields &f);

// A 3236-byte measure-log entry; values the profiles do not give are 6666666.
Bytes p7MeasEntry(const P7Entry &e);

struct P7StatusValues {
    uint32_t msd_size = 2000000000u;
    uint32_t charger = 0;
    float temperature = 21.0f, voltage = 3950.2f, current = 120.5f, charge = 1850.0f, battery_gauge = 87.46f;
};
Bytes p7Status(const P7StatusValues &s);  // 1056 bytes

// Sends the spectra of `steps` seconds of a running measurement (none when the
// instrument does not measure), from the detector the MCA record selects; returns
// how many were sent.
int stepP7(Simulator &sim, int steps = 1);

// A 1036-byte spectrum event: the totals, the detector, counts[i] = base + i.
Bytes p7SpectrumEvent(uint32_t total1, uint32_t total2, uint32_t adc, uint16_t base);

} // namespace orvsim

#endif
