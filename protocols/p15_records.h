#ifndef ORVANE_PROTOCOLS_P15_RECORDS_H
#define ORVANE_PROTOCOLS_P15_RECORDS_H

// Records of the P15 generation (VN-16), packed and little-endian as the instrument
// lays them out. Records passed whole carry their bytes for the VN-16 pages, which
// read their fields; where P15 lays a record out as P12 does, its type derives from
// P12's. P24 (p24_records.h) has a record of its own for each of these.

#include "protocols/p12_records.h"

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

typedef struct P15_params { uint8_t data[522]; } P15_params;            // 8201, 8202
typedef struct P15_status_data { uint8_t data[200]; } P15_status_data;  // 8203, event 10007
typedef struct P15_versions { char text[383]; } P15_versions;           // 8001: version text first
struct P15_date_time : P12_date_time {};
struct P15_wifi_ipv4_list : P12_wifi_ipv4_list {};
struct P15_wifi_ipv6_list : P12_wifi_ipv6_list {};
struct P15_usb_gadget_list : P12_usb_gadget_list {};
typedef struct P15_ethernet_list { uint8_t data[2117]; } P15_ethernet_list;
struct P15_check_calib : P12_check_calib {};
typedef struct P15_memory_usage { uint8_t data[112]; } P15_memory_usage;
struct P15_calibration_method_name : P12_calibration_method_name {};
struct P15_nuclib_entry : P12_nuclib_entry {};
struct P15_expanded_spectrum_data : P12_expanded_spectrum_data {};
struct P15_pulse_data : P12_pulse_data {};                   // event 10006
struct P15_progress_indication : P12_progress_indication {}; // event 10012
struct P15_assay_results : P12_assay_results {};             // event 10014; no on-the-fly marker
typedef struct P15_total_data { uint8_t data[62]; } P15_total_data;      // event 10005
typedef struct P15_connman_data { uint8_t data[638]; } P15_connman_data; // event 10013

// The spectrum block; P15 has the dose at 12 and the dose-rate sum at 26.
typedef struct P15_spectrum_data {
    uint32_t channels;          // 0: at most 1024
    uint16_t fwhm_cs137;        // 4: hundredths of a percent
    uint16_t sequence_number;   // 6
    uint8_t reserved_8[4];      // 8
    float dose;                 // 12
    uint8_t reserved_16[2];     // 16
    int32_t geiger_total;       // 18
    int32_t neutrons_total;     // 22
    float dr_sum;               // 26: dose-rate sum
    float calibration[3];       // 30: energy calibration a0, a1, a2
    int32_t cs_calib_status;    // 42
    int32_t cs_calib_result;    // 46
    int32_t act_sample;         // 50
    int32_t total_sample;       // 54
    uint8_t reserved_58[44];    // 58
    int32_t finished;           // 102
    uint64_t clock_time;        // 106: microseconds
    uint64_t live_time;         // 114: microseconds
    uint16_t total_count;       // 122
    uint32_t counts[1024];      // 124
} P15_spectrum_data;

// 8353 reply and the layout of the 8352 upload.
typedef struct P15_calib_spectrum {
    uint16_t slot;              // 0: 0 to 9 standards, 65000 the local background
    char method_name[16];       // 2
    int32_t spectrum_type;      // 18: 0 1024 channels, 1 256 channels
    uint8_t reserved_22[28];    // 22
    P15_spectrum_data spectrum; // 50
} P15_calib_spectrum;

// One standard of a method: block r is standard r, block 0 the background.
typedef struct P15_calibration_standard {
    char std_method_name[16];   // 0
    char comp_name[8];          // 16
    char comp_unit[8];          // 24
    uint8_t reserved_32[4];     // 32
    float value[9];             // 36
    uint8_t reserved_72[4];     // 72
    uint32_t meas_time;         // 76: s
    uint32_t calib_time;        // 80: s
    uint32_t bg_time;           // 84: s
    uint8_t reserved_88[2];     // 88
    int16_t row_defined;        // 90
    int16_t spectrum_stored;    // 92
    int16_t comp_defined;       // 94
    float corr_factor;          // 96
    float roi_low[6];           // 100
    float roi_high[6];          // 124
    float det_limit;            // 148
    float alarm_limit;          // 152
    uint16_t spectrum_choice;   // 156
} P15_calibration_standard;

// 8346 reply, 8349 request.
typedef struct P15_calibration_methods {
    char method_name[16];                    // 0: selects the stored method a save replaces
    P15_calibration_standard standards[10];  // 16
    int16_t local_bg_stored;                 // 1596
} P15_calibration_methods;

#define P15_EFFI_POINTS 3000

// 8560 request: the count (the device tab sends 3000), then the efficiencies.
typedef struct P15_effi_lookup_table {
    uint32_t count;
    float values[P15_EFFI_POINTS];
} P15_effi_lookup_table;

// One peak and one nuclide of an identification.
typedef struct P15_identify_peak {
    float position;             // 0: channel
    float amplitude;            // 4
    float energy;               // 8: keV
    float area;                 // 12
    float fwhm;                 // 16: channels
    float fwhm_percent;         // 20
    uint16_t left;              // 24
    uint16_t right;             // 26
    float bg_a0;                // 28
    float bg_a1;                // 32
    uint8_t reserved_36;        // 36
} P15_identify_peak;

typedef struct P15_identify_nuclide {
    int32_t code;               // 0
    uint8_t reserved_4[8];      // 4
    float activity;             // 12: Bq
    uint8_t reserved_16[29];    // 16
} P15_identify_nuclide;

#define P15_IDENTIFY_MAX_PEAKS 25
#define P15_IDENTIFY_MAX_NUCLIDES 10

// Event 10009, and inside stored identification records.
typedef struct P15_identify_results {
    uint32_t peaks_count;       // 0: clamp to 25
    uint32_t nuclides_count;    // 4: clamp to 10
    P15_identify_peak peaks[P15_IDENTIFY_MAX_PEAKS];           // 8
    P15_identify_nuclide nuclides[P15_IDENTIFY_MAX_NUCLIDES];  // 933
} P15_identify_results;

// Requests that P15 lays out differently from P12.
typedef struct P15_calib_log_request {
    uint32_t zero;              // 0
    int32_t minus_one;          // 4: always -1
    int32_t value;              // 8
    uint8_t zero_12[16];        // 12
    char text[256];             // 28
} P15_calib_log_request;

typedef struct P15_store_1s_request {
    uint16_t mode;              // 0: 2 start storing, 1 stop
    uint8_t zero[64];           // 2
} P15_store_1s_request;

#pragma pack(pop)

// Lists and record kinds of the P15 record store.
enum P15_list { P15_LIST_SURVEY = 1, P15_LIST_IDENTIFY = 2, P15_LIST_LOG = 3, P15_LIST_STAB = 6,
                P15_LIST_CALIB = 7, P15_LIST_ASSAY = 8, P15_LIST_NUCLIB = 11 };
enum P15_kind { P15_KIND_IDS = 1, P15_KIND_IDENTIFY = 2, P15_KIND_SURVEY = 3, P15_KIND_LOG = 5,
                P15_KIND_STAB = 9, P15_KIND_CALIB = 10, P15_KIND_ASSAY = 11, P15_KIND_NUCLIB_LIST = 13,
                P15_KIND_NUCLIB = 14 };

static_assert(sizeof(P15_params) == 522, "P15_params is 522 bytes");
static_assert(sizeof(P15_status_data) == 200, "P15_status_data is 200 bytes");
static_assert(sizeof(P15_versions) == 383, "P15_versions is 383 bytes");
static_assert(sizeof(P15_date_time) == 24, "P15_date_time is 24 bytes");
static_assert(sizeof(P15_ethernet_list) == 2117, "P15_ethernet_list is 2117 bytes");
static_assert(sizeof(P15_memory_usage) == 112, "P15_memory_usage is 112 bytes");
static_assert(sizeof(P15_calibration_method_name) == 324, "P15_calibration_method_name is 324 bytes");
static_assert(sizeof(P15_nuclib_entry) == 14444, "P15_nuclib_entry is 14444 bytes");
static_assert(sizeof(P15_expanded_spectrum_data) == 6124, "P15_expanded_spectrum_data is 6124 bytes");
static_assert(sizeof(P15_pulse_data) == 8220, "P15_pulse_data is 8220 bytes");
static_assert(sizeof(P15_progress_indication) == 20, "P15_progress_indication is 20 bytes");
static_assert(sizeof(P15_assay_results) == 676, "P15_assay_results is 676 bytes");
static_assert(sizeof(P15_total_data) == 62, "P15_total_data is 62 bytes");
static_assert(sizeof(P15_connman_data) == 638, "P15_connman_data is 638 bytes");
static_assert(sizeof(P15_spectrum_data) == 4220, "P15_spectrum_data is 4220 bytes");
static_assert(offsetof(P15_spectrum_data, dose) == 12, "P15_spectrum_data layout");
static_assert(offsetof(P15_spectrum_data, dr_sum) == 26, "P15_spectrum_data layout");
static_assert(offsetof(P15_spectrum_data, clock_time) == 106, "P15_spectrum_data layout");
static_assert(offsetof(P15_spectrum_data, counts) == 124, "P15_spectrum_data layout");
static_assert(sizeof(P15_calib_spectrum) == 4270, "P15_calib_spectrum is 4270 bytes");
static_assert(sizeof(P15_calibration_standard) == 158, "P15_calibration_standard is 158 bytes");
static_assert(offsetof(P15_calibration_standard, row_defined) == 90, "P15_calibration_standard layout");
static_assert(offsetof(P15_calibration_standard, spectrum_choice) == 156, "P15_calibration_standard layout");
static_assert(sizeof(P15_calibration_methods) == 1598, "P15_calibration_methods is 1598 bytes");
static_assert(offsetof(P15_calibration_methods, local_bg_stored) == 1596, "P15_calibration_methods layout");
static_assert(sizeof(P15_effi_lookup_table) == 12004, "P15_effi_lookup_table is 12004 bytes");
static_assert(sizeof(P15_identify_peak) == 37, "P15_identify_peak is 37 bytes");
static_assert(sizeof(P15_identify_nuclide) == 45, "P15_identify_nuclide is 45 bytes");
static_assert(sizeof(P15_identify_results) == 1383, "P15_identify_results is 1383 bytes");
static_assert(offsetof(P15_identify_results, nuclides) == 933, "P15_identify_results layout");
static_assert(sizeof(P15_calib_log_request) == 284, "P15_calib_log_request is 284 bytes");
static_assert(offsetof(P15_calib_log_request, text) == 28, "P15_calib_log_request layout");
static_assert(sizeof(P15_store_1s_request) == 66, "P15_store_1s_request is 66 bytes");

#endif
