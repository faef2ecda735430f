#ifndef ORVANE_DEVICE_P7_COMM_H
#define ORVANE_DEVICE_P7_COMM_H

#include "link/pdb_comm.h"  // P7_probe, P7_test_probe
#include "link/pxx_comm.h"

#include <cstdint>

// Command set of the HZ-4 two-detector survey instrument. Connection id first, wait
// flag last; bus address 0; 1000 ms unless noted. Results as the frame layer's: 0 ok,
// 1 refused or an instrument-side error (also a reply too short for the part of a
// record the console writes back), 255 no reply in time, -1 write failure; -2 for a
// bad argument, with nothing sent. Records the instrument sends "up to" a size may
// arrive shorter.

#define P7_CMD_GET_PARAMS 8301
#define P7_CMD_SET_PARAMS 8302
#define P7_CMD_GET_STATUS 8303
#define P7_CMD_GET_MCA_PARAMS 8304
#define P7_CMD_SET_MCA_PARAMS 8305
#define P7_CMD_SET_MEASURE_FLAGS 8306
#define P7_CMD_CLEAR_LOGS 8308
#define P7_CMD_GET_MEAS_LOG_NUM_ENTRIES 8309
#define P7_CMD_GET_MEAS_LOG_ENTRY 8310
#define P7_CMD_GET_SCREEN 8311
#define P7_CMD_CREATE_RECORD 8312
#define P7_CMD_GET_WP 8313
#define P7_CMD_SET_WP 8314

#define P7_EVENT_SPECTRUM 8350

#define P7_TIMEOUT_MS 1000
#define P7_PARAMS_WRITE_LEN 62
#define P7_MCA_PARAMS_WRITE_LEN 12
#define P7_PROFILES_MAX 8
#define P7_POINTS_MAX 100
#define P7_NO_READING 6666666       // a point without a reading, shown as "-"
#define P7_SPECTRUM_COUNTS 511      // channels 0..510 of the event; channel 511 stays 0
#define P7_SPECTRUM_CHANNELS 512
#define P7_RECORD_NAME_MAX 7

// Charger bits of P7_status::charger (0: "OFF").
#define P7_CHARGER_CR 0x01
#define P7_CHARGER_CH 0x02
#define P7_CHARGER_CF 0x04
#define P7_CHARGER_DC 0x08
#define P7_CHARGER_CE 0x10

#pragma pack(push, 1)
struct P7_status {
    uint8_t reserved0[4];
    uint32_t msd_size;       // bytes
    uint32_t charger;        // P7_CHARGER_*
    float temperature;
    float voltage;           // mV
    float current;           // mA
    float charge;            // mAh
    float battery_gauge;     // percent
    uint8_t reserved32[1024];
};

// Names are the keys of the HZ-4 parameter file ("params.<name>"); bytes not named
// go back as they were read. setParams writes the first 62 bytes.
struct P7_params {
    uint8_t use_lp;
    uint8_t batt_rechargable;
    uint16_t batt_capacity;
    uint8_t reserved4[12];
    uint32_t meas_time;
    uint32_t test_time;
    uint32_t probe_time;
    uint8_t contrast;
    uint8_t profile_num;
    uint8_t point_num;
    uint8_t reserved31;
    float cal_bg;
    float cal_res;
    uint8_t user_login;
    uint8_t reserved41[3];
    uint32_t test_a_min;
    uint32_t test_a_max;
    uint32_t test_b_min;
    uint32_t test_b_max;
    uint8_t language_id;
    uint8_t units;
    uint8_t reserved62[1026];
};

// Section "params_mca"; setParamsMca writes the first 12 bytes.
struct P7_params_mca {
    uint8_t flags;   // bit 0: keep the written values as the initial ones
    uint8_t adc_num; // the detector in use: 0 A, 1 B
    uint8_t gain1;
    uint8_t gain2;
    uint16_t LLD1;
    uint16_t LLD2;
    uint16_t ULD1;
    uint16_t ULD2;
    uint8_t reserved12[1024];
};

// One entry of the measurement log.
struct P7_meas_entry {
    uint32_t id;
    char user_id[8];  // up to 8 characters, to the first zero byte
    char meas_id[8];
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t reserved27[3];
    uint8_t units;
    uint8_t reserved31;
    uint8_t profile_num;  // at most P7_PROFILES_MAX
    uint8_t point_num;    // at most P7_POINTS_MAX
    uint8_t reserved34[2];
    int32_t values[P7_PROFILES_MAX][P7_POINTS_MAX];  // P7_NO_READING: none
};

// Payload of the spectrum event 8350.
struct P7_mca_spect {
    uint32_t total1;
    uint32_t total2;
    uint32_t adc_num;  // the detector that measured
    uint16_t counts[P7_SPECTRUM_COUNTS];
    uint8_t reserved1034[2];
};

struct P7_screen {
    uint8_t data[1053];
};
#pragma pack(pop)
static_assert(sizeof(P7_status) == 1056, "P7 status is 1056 bytes");
static_assert(sizeof(P7_params) == 1088, "P7 parameters are 1088 bytes");
static_assert(sizeof(P7_params_mca) == 1036, "P7 MCA parameters are 1036 bytes");
static_assert(sizeof(P7_meas_entry) == 3236, "P7 measurement entry is 3236 bytes");
static_assert(sizeof(P7_mca_spect) == 1036, "P7 spectrum event is 1036 bytes");
static_assert(sizeof(P7_screen) == 1053, "P7 display image is 1053 bytes");

// Up to 1056 bytes into the record as it is (not cleared).
int P7_get_status(int conn, P7_status *status, int wait);
// Up to 1088 bytes, the record zeroed first.
int P7_get_params(int conn, P7_params *params, int wait);
int P7_set_params(int conn, const P7_params *params, int wait);
// Up to 1036 bytes into the record as it is.
int P7_get_mca_params(int conn, P7_params_mca *mca, int wait);
int P7_set_mca_params(int conn, const P7_params_mca *mca, int wait);
int P7_set_measure_flags(int conn, uint8_t flags, int wait);  // 1 starts, 0 stops
int P7_clear_logs(int conn, uint32_t which, int wait);        // 30 s
// *count and *base (handed back with every entry request); both 0 when it fails.
int P7_get_meas_log_num_entries(int conn, int *count, int *base, int wait);
// Up to 3236 bytes into the record as it is.
int P7_get_meas_log_entry(int conn, int index, int base, P7_meas_entry *entry, int wait);
int P7_get_wp(int conn, uint32_t *word, int wait);
int P7_set_wp(int conn, uint32_t word, int wait);
int P7_get_screen(int conn, P7_screen *image, int wait);
// name: at most 7 characters, sent NUL-padded in 8 bytes.
int P7_create_record(int conn, const char *name, int wait);

#endif
