#ifndef ORVANE_DEVICE_P17_COMM_H
#define ORVANE_DEVICE_P17_COMM_H

#include "link/pdb_comm.h"  // P17_probe, P17_test_probe
#include "link/pxx_comm.h"

#include <cstdint>

// Command set of the F77-A V2 two-detector dose-rate and spectrum probe. Connection id
// first, wait flag last; bus address 0. Results as the frame layer's: 0 ok, 1 refused
// or an instrument-side error (also a reply too short for its fixed record), 255 no
// reply in time, -1 write failure; -2 for a missing buffer, with nothing sent.

#define P17_CMD_GET_SPECT_ID 8009
#define P17_CMD_GET_SPECT 8010
#define P17_CMD_START_MEAS 8011
#define P17_CMD_STOP_MEAS 8012
#define P17_CMD_GET_HV 8013
#define P17_CMD_SET_HV 8014
#define P17_CMD_GET_GAIN 8015
#define P17_CMD_SET_GAIN 8016
#define P17_CMD_BGSTAB_ENABLE 8017
#define P17_CMD_LOGGING_ENABLE 8018
#define P17_CMD_GET_LOG_INFO 8022
#define P17_CMD_GET_SPECT_LOG_ENTRY 8023
#define P17_CMD_GET_STAB_LOG_ENTRY 8024
#define P17_CMD_RESET_LOG 8025
#define P17_CMD_LOOPBACK 8026
#define P17_CMD_GET_LOG_GROUP_INFO 8027
#define P17_CMD_GET_PARAMS 8201
#define P17_CMD_SET_PARAMS 8202
#define P17_CMD_GET_STATUS 8203

#define P17_EVENT_SPECTRUM 9000

#define P17_LOG_SPECTRA 1  // P17_reset_log: the spectrum (measurement) log
#define P17_LOG_STAB 2     // the stabilisation logs of both detectors
#define P17_CHANNELS 1024

#pragma pack(push, 1)
// One detector's parameters ("GPP[0]", "GPP[1]").
struct P17_gpp {
    float hv;
    float gain;
    float fwhm_cs137;
    uint8_t reserved12[4];
    uint32_t lld;
    uint32_t chred_m;
    uint32_t chred_n;
};

// Names are the parameter page's keys; bytes not named go back as they were read.
struct P17_params {
    P17_gpp GPP[2];
    uint32_t BGStabExpire;
    uint32_t BgStabPeriod;
    uint32_t BgStabTimeout;
    uint8_t reserved68[4];
    uint32_t GPSTime_SysTimeSync;
    int32_t GPSTime_TimeZone;   // hours, -12 .. 12
    uint8_t reserved80[20];
    uint32_t DRDoseUnits;       // 0 "nGy/hr", 1 "nSv/hr"
    float DRCalibK;
    float DRCalibA;
    float DRCalibB;
    float DRCalibC;
    float DROverloadDR;
    uint32_t DispOrient;        // 0 "Reverse", 1 "Normal"
    uint8_t reserved128[4];
};

struct P17_status {
    uint32_t error;
    float battery_voltage;       // mV
    float battery_capacity;      // percent
    float back_battery_voltage;  // mV
    uint8_t reserved16[28];
    float pws1v05;               // mV
    float pws1v8;
    float pws2v5;
    float pws3v3;
    float pws6v0;
    uint32_t fpga1_cfg;          // 0: error
    uint32_t fpga2_cfg;
    uint32_t gpp1_status;
    uint32_t gpp2_status;
    float high_voltage1;         // V
    float high_voltage2;
    uint8_t reserved88[8];
    int32_t stab_det1_status;    // -1 disabled, 0 stabilising, 1 stabilised
    int32_t stab_det2_status;
    uint32_t logging;
    uint32_t logging_time;       // s
    uint8_t reserved112[152];
};

// One detector's spectrum (also the reply of P17_get_spect).
struct P17_det_block {
    uint16_t spectrum[P17_CHANNELS];
    uint8_t reserved2048[1704];
    uint32_t clock_time;  // s
    uint32_t live_time;   // s
    uint8_t reserved3760[20];
};

// The 168-byte header of a live record and of a spectrum-log entry.
#define P17_SPECT_HEADER_FIELDS                                                                             \
    uint32_t id;                                                                                            \
    uint32_t group_id;                                                                                      \
    float battery_voltage; /* mV */                                                                         \
    float battery_capacity; /* percent */                                                                   \
    uint8_t reserved_h16[4];                                                                                \
    uint8_t dc_in;                                                                                          \
    uint8_t battery_charging;                                                                               \
    uint8_t usb_connected;                                                                                  \
    uint8_t stabilized;                                                                                     \
    uint8_t reserved_h24[20];                                                                               \
    float meas_hv[2]; /* V, detector 1 first */                                                             \
    uint8_t reserved_h52[8];                                                                                \
    uint8_t hour;                                                                                           \
    uint8_t minute;                                                                                         \
    uint8_t second;                                                                                         \
    uint8_t reserved_h63;                                                                                   \
    uint16_t year;                                                                                          \
    uint8_t month;                                                                                          \
    uint8_t day;                                                                                            \
    uint8_t gps_status; /* 3: a position fix */                                                             \
    uint8_t reserved_h69[11];                                                                               \
    double latitude;                                                                                        \
    double longitude;                                                                                       \
    float altitude;                                                                                         \
    uint8_t reserved_h100[20];                                                                              \
    float dose_rate;                                                                                        \
    uint32_t dose_unit; /* 0 nGy/h, else nSv/h */                                                           \
    uint8_t rf_online;                                                                                      \
    int8_t rf_rssi;                                                                                         \
    uint8_t rf_lqi;                                                                                         \
    uint8_t reserved_h131[5];                                                                               \
    float temperature;                                                                                      \
    float pressure;                                                                                         \
    float bar_altitude;                                                                                     \
    float fwhm[2]; /* percent, detector 1 first */                                                          \
    uint8_t reserved_h156[2];                                                                               \
    uint8_t logging;                                                                                        \
    uint8_t reserved_h159;                                                                                  \
    uint32_t logging_time; /* s */                                                                          \
    uint8_t reserved_h164[4];

// The live record of event 9000.
struct P17_spect16d {
    P17_SPECT_HEADER_FIELDS
    P17_det_block det[2];
};

struct P17_log_info {
    uint32_t initialized;   // 0 while the logs are not ready
    uint32_t spect_count;
    uint8_t reserved8[4];
    uint32_t stab_count[2]; // per detector
};

struct P17_log_spect_entry {
    uint8_t prefix[8];
    P17_SPECT_HEADER_FIELDS
    P17_det_block det[2];
};

struct P17_log_stab_entry {
    uint8_t reserved0[8];
    uint32_t id;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t day;    // the date's three words, printed in this order
    uint16_t month;
    uint16_t year;
    float fwhm;
    int32_t result;
    int32_t pattern;
    float sel_pp;
    float found_pp;
    float hv;
    float gain;
    uint16_t has_spectrum;
    uint8_t reserved54[2];
    uint32_t spectrum[1875];  // the first P17_CHANNELS are used
    uint32_t clock_time;
    uint32_t live_time;
    uint8_t reserved7564[20];
};

struct P17_log_group_info {
    uint8_t data[384];
};

// Named by two signals; nothing fills them.
struct P17_aircomm_status {
    uint8_t data[1];
};
struct P17_aircomm_packet {
    uint8_t data[1];
};
#pragma pack(pop)
static_assert(sizeof(P17_gpp) == 28, "P17 detector parameters are 28 bytes");
static_assert(sizeof(P17_params) == 132, "P17 parameters are 132 bytes");
static_assert(sizeof(P17_status) == 264, "P17 status is 264 bytes");
static_assert(sizeof(P17_det_block) == 3780, "P17 detector block is 3780 bytes");
static_assert(sizeof(P17_spect16d) == 7728, "P17 live record is 7728 bytes");
static_assert(sizeof(P17_log_info) == 20, "P17 log information is 20 bytes");
static_assert(sizeof(P17_log_spect_entry) == 7736, "P17 spectrum-log entry is 7736 bytes");
static_assert(sizeof(P17_log_stab_entry) == 7584, "P17 stabilisation-log entry is 7584 bytes");
static_assert(sizeof(P17_log_group_info) == 384, "P17 log group information is 384 bytes");

int P17_get_spect_id(int conn, uint32_t *number, int wait);
int P17_get_spect(int conn, uint32_t number, P17_det_block *block, int wait);
int P17_get_params(int conn, P17_params *params, int wait);
int P17_set_params(int conn, const P17_params *params, int wait);
int P17_get_status(int conn, P17_status *status, int wait);
int P17_get_hv(int conn, uint32_t detector, float *hv, int wait);
int P17_set_hv(int conn, uint32_t detector, float hv, int wait);
int P17_get_gain(int conn, uint32_t detector, float *gain, int wait);
int P17_set_gain(int conn, uint32_t detector, float gain, int wait);
int P17_bgstab_enable(int conn, uint32_t on, int wait);
int P17_logging_enable(int conn, uint32_t on, int wait);
int P17_start_meas(int conn, uint32_t seconds, int wait);
int P17_stop_meas(int conn, int wait);
int P17_get_log_info(int conn, P17_log_info *info, int wait);
// Up to the whole entry; *got receives how many bytes arrived.
int P17_get_spect_log_entry(int conn, uint32_t index, P17_log_spect_entry *entry, int *got, int wait);
int P17_get_stab_log_entry(int conn, uint32_t detector, uint32_t index, P17_log_stab_entry *entry, int wait);
int P17_reset_log(int conn, uint32_t log, uint32_t mode, int wait);
// n bytes asked back into buffer (at least n bytes); *got how many arrived.
int P17_loopback(int conn, uint32_t n, uint8_t *buffer, int *got, int wait);
int P17_get_log_group_info(int conn, uint32_t group, P17_log_group_info *info, int wait);

#endif
