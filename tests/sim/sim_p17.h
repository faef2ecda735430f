#ifndef ORVANE_TESTS_SIM_SIM_P17_H
#define ORVANE_TESTS_SIM_SIM_P17_H

// The F77-A V2 probe (device type 17): parameters, status, high voltage and gain per
// detector, the spectrum log and the two stabilisation logs, logging and background
// stabilisation switches. A measurement start (8011) sends `live` as a first live
// record (event 9000) when it is not empty and keeps the probe measuring until 8012;
// while it measures, each stepP17() sends one more live record built from `run`
// (orvane-sim takes a step a second; tests step themselves or push their own records).
//
// The builders lay the records out from field values at the probe's offsets; every
// byte they do not name holds a recognisable pattern:
//
//     orvsim::P17Live l;
//     l.dose_rate = 95.44f;
//     l.det[0].counts.assign(1024, 65535);
//     sim.pushEvent(9000, orvsim::p17LiveRecord(l));
//     sim.withInstrument([&](orvsim::Instrument &in) {
//         orvsim::p17State(in).spectra = {orvsim::p17LogEntry(l)};
//     });

#include "tests/sim/sim_records.h"

#include <vector>

namespace orvsim {

struct P17Detector {
    std::vector<uint16_t> counts;  // channel 0 first, at most 1024; the rest 0
    uint32_t clock = 300;
    uint32_t live = 290;
};

// The header of a live record (and of a spectrum-log entry) and its two detectors.
struct P17Live {
    uint32_t id = 1;
    uint32_t group_id = 1;
    float battery_voltage = 4200.0f;
    float battery_capacity = 87.5f;
    uint8_t dc_in = 0, battery_charging = 0, usb_connected = 1, stabilized = 1;
    float meas_hv[2] = {910.0f, 925.5f};
    uint8_t hour = 13, minute = 45, second = 2;
    uint16_t year = 2016;
    uint8_t month = 7, day = 5;
    uint8_t gps_status = 3;
    double latitude = 49.123456789;
    double longitude = 16.987654321;
    float altitude = 412.5f;
    float dose_rate = 95.44f;
    uint32_t dose_unit = 0;
    uint8_t rf_online = 1;
    int8_t rf_rssi = -67;
    uint8_t rf_lqi = 200;
    float temperature = 21.5f, pressure = 1013.2f, bar_altitude = 305.2f;
    float fwhm[2] = {7.5f, 8.0f};
    uint8_t logging = 0;
    uint32_t logging_time = 0;
    P17Detector det[2];
};

struct P17Stab {
    uint32_t id = 1;
    uint16_t hour = 13, minute = 45, second = 2, day = 5, month = 7, year = 2016;
    float fwhm = 7.5f;
    int32_t result = 0;
    int32_t pattern = 0;
    float sel_pp = 9.5f, found_pp = 10.1f, hv = 812.4f, gain = 1.0234f;
    uint16_t has_spectrum = 0;
    std::vector<uint32_t> counts;  // at most 1024
    uint32_t clock = 600, live = 590;
};

struct P17StatusValues {
    uint32_t error = 0;
    float battery_voltage = 4180.5f, battery_capacity = 76.25f, back_battery_voltage = 3012.0f;
    float pws[5] = {1050.0f, 1800.0f, 2500.0f, 3300.0f, 6000.0f};
    int32_t fpga_cfg[2] = {1, 1};
    int32_t gpp_status[2] = {1, 1};
    float high_voltage[2] = {905.2f, 921.8f};
    int32_t stab_status[2] = {1, 0};
    int32_t logging = 0;
    uint32_t logging_time = 0;
};

struct P17GppValues {
    float hv = 910.0f, gain = 1.0f, fwhm_cs137 = 7.5f;
    uint32_t lld = 1200, chred_m = 2, chred_n = 3;
};
struct P17ParamValues {
    P17GppValues gpp[2];
    uint32_t BGStabExpire = 3600, BgStabPeriod = 60, BgStabTimeout = 600;
    uint32_t GPSTime_SysTimeSync = 1;
    int32_t GPSTime_TimeZone = 1;
    uint32_t DRDoseUnits = 0;
    float DRCalibK = 1.25f, DRCalibA = 0.5f, DRCalibB = -0.25f, DRCalibC = 0.125f;
    float DROverloadDR = 50.0f;
    uint32_t DispOrient = 1;
};

Bytes p17LiveRecord(const P17Live &l);   // 7728 bytes
Bytes p17LogEntry(const P17Live &l);     // 7736 bytes: an 8-byte prefix, then the same layout
Bytes p17StabEntry(const P17Stab &s);    // 7584 bytes
Bytes p17Status(const P17StatusValues &s);  // 264 bytes
Bytes p17Params(const P17ParamValues &p);   // 132 bytes

struct P17Records : RecordStore {
    P17Records();
    float hv[2] = {910.0f, 925.5f};
    float gain[2] = {1.0f, 0.96875f};
    uint32_t logging = 0;
    uint32_t bgstab = 0;
    uint32_t initialized = 1;
    std::vector<Bytes> spectra;    // spectrum-log entries, 7736 bytes
    std::vector<Bytes> stab[2];    // stabilisation-log entries per detector, 7584 bytes
    Bytes live;                    // the 9000 payload sent when a measurement starts
    bool measuring = false;
    P17Live run;                   // the next streamed record; its id counts up
    std::vector<std::vector<uint32_t>> resets;  // the two words of every 8025
};

P17Records &p17State(Instrument &in);

// Sends the live records of `steps` seconds of a running measurement (none when the
// probe does not measure); returns how many were sent.
int stepP17(Simulator &sim, int steps = 1);

} // namespace orvsim

#endif
