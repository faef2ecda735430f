#ifndef ORVANE_PROTOCOLS_P14_RECORDS_H
#define ORVANE_PROTOCOLS_P14_RECORDS_H

// Records of the P14 generation (VN-20A), packed and little-endian. Where P14 lays a
// record out as P12 (or, for the spectrum block, as P15) does, its type derives from
// that one; the records passed whole carry their bytes for the VN-20A pages.

#include "protocols/p12_records.h"
#include "protocols/p15_records.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#pragma pack(push, 1)

typedef struct P14_params { uint8_t data[708]; } P14_params;    // 8201, 8202

// 8203 reply, event 10007.
typedef struct P14_status {
    uint8_t reserved_0[48];     // 0
    uint8_t stab_flags;         // 48: bit 0 set = stabilised
    uint8_t reserved_49[315];   // 49
} P14_status;

struct P14_versions : P12_versions {};
struct P14_date_time : P12_date_time {};
struct P14_memory_usage : P12_memory_usage {};
struct P14_motion_sensor : P12_motion_sensor {};
struct P14_check_calib : P12_check_calib {};
struct P14_usb_gadget_list : P12_usb_gadget_list {};
struct P14_wifi_ipv4_list : P12_wifi_ipv4_list {};
struct P14_wifi_ipv6_list : P12_wifi_ipv6_list {};
struct P14_calibration_method_name : P12_calibration_method_name {};
struct P14_nuclib_entry : P12_nuclib_entry {};
struct P14_keyboard_data : P12_keyboard_data {};
struct P14_pulse_data : P12_pulse_data {};
struct P14_progress_indication : P12_progress_indication {};
struct P14_assay_results : P12_assay_results {};   // no on-the-fly marker in P14
struct P14_identify_results : P12_identify_results {};
struct P14_message_event : P12_message_event {};

// 8346 reply, 8349 request: the name, seven rows of 142 bytes, the local-background flag.
typedef struct P14_calibration_methods {
    char name[16];              // 0
    uint8_t rows[7][142];       // 16
    int16_t local_background;   // 1010
} P14_calibration_methods;

// The spectrum block, with the dose at 12 and the dose-rate sum at 26 as in P15.
struct P14_spectrum_data : P15_spectrum_data {};

// 8352 request, 8353 reply.
typedef struct P14_calib_spectrum {
    uint16_t slot;              // 0
    char method_name[16];       // 2
    int32_t spectrum_type;      // 18
    uint8_t reserved_22[28];    // 22
    P14_spectrum_data spectrum; // 50
} P14_calib_spectrum;

// Event 10005.
typedef struct P14_total_data {
    uint8_t reserved_0[2];      // 0
    int32_t counter1;           // 2: the total count
    int32_t counter2;           // 6
    uint8_t reserved_10[4];     // 10
    int32_t counter3;           // 14
    uint8_t reserved_18[24];    // 18
} P14_total_data;

typedef struct P14_connman_data { uint8_t data[638]; } P14_connman_data;  // event 10013
typedef struct P14_hole_state { uint8_t data[1000]; } P14_hole_state;    // 8550 reply

// A pallet (8540 request, 8552 reply, record kind 15).
typedef struct P14_pallet_entry {
    int32_t number;             // 0: the key the pallet's holes are filed under
    uint32_t time;              // 4: seconds since 1970-01-01 UTC
    char location[32];          // 8
    char name[32];              // 40
    float value_72;             // 72
    uint32_t rows;              // 76
    uint32_t columns;           // 80
    uint8_t reserved_84[32];    // 84
} P14_pallet_entry;

// The hole request (8545 with the depth, 8554 without).
typedef struct P14_hole_request {
    int32_t row;                // 0
    int32_t column;             // 4
    float depth;                // 8
    uint32_t state;             // 12: 0 in a request; the hole's state in the 8554 reply
    uint8_t zero[24];           // 16
} P14_hole_request;

// A hole of a pallet (record kind 16).
typedef struct P14_hole_entry {
    int32_t key;             // 0: the key the hole's surveys, assays and spectra are filed under
    uint8_t reserved_4[4];   // 4
    uint32_t time;           // 8: seconds since 1970-01-01 UTC
    uint32_t row;            // 12: from 0
    uint32_t column;         // 16: from 0
    int32_t status;          // 20: non-zero once measured
    float depth;             // 24: m
    uint8_t reserved_28[36]; // 28
    uint32_t satellites;     // 64
    float latitude;          // 68
    float longitude;         // 72
    float altitude;          // 76
    uint8_t reserved_80[12]; // 80
} P14_hole_entry;

#define P14_SURVEY_SAMPLES 720

// One-second gamma totals of a hole (record kind 3).
typedef struct P14_survey_entry {
    uint8_t reserved_0[4];               // 0
    uint32_t start_time;                 // 4: seconds since 1970-01-01 UTC
    int32_t samples;                     // 8: see P14_survey_samples
    uint8_t reserved_12[544];            // 12
    uint32_t totals[P14_SURVEY_SAMPLES]; // 556
} P14_survey_entry;

// K, U or Th of an assay.
typedef struct P14_assay_element {
    float value;             // 0
    float uncertainty;       // 4
    int32_t below_limit;     // 8: non-zero below the detection limit
    uint8_t reserved_12[20]; // 12
} P14_assay_element;

// The spectrum inside an assay and a hole-spectrum record.
typedef struct P14_hole_spectrum {
    uint16_t fwhm;           // 0: hundredths of a channel
    uint8_t reserved_2[24];  // 2
    float calibration[3];    // 26: a0, a1, a2
    uint8_t reserved_38[64]; // 38
    int64_t clock_time;      // 102
    int64_t live_time;       // 110
    uint8_t reserved_118[2]; // 118
    uint32_t counts[1024];   // 120
} P14_hole_spectrum;

// An assay of a hole (record kind 11): the main assay at depth 0, others at depths.
typedef struct P14_assay_entry {
    uint8_t reserved_0[4];       // 0
    uint32_t time;               // 4: seconds since 1970-01-01 UTC
    uint32_t measure_time;       // 8: s
    uint8_t reserved_12[20];     // 12
    int32_t hole_key;            // 32
    float depth;                 // 36: m, 0 for the hole's main assay
    int32_t pallet;              // 40
    uint8_t reserved_44[132];    // 44
    P14_assay_element k;         // 176: %
    P14_assay_element u;         // 208: ppm
    P14_assay_element th;        // 240: ppm
    uint8_t reserved_272[532];   // 272
    P14_hole_spectrum spectrum;  // 804
    uint8_t reserved_5020[4220]; // 5020
} P14_assay_entry;

// A spectrum of a hole (record kind 17).
typedef struct P14_hole_spectrum_entry {
    uint8_t reserved_0[8];       // 0
    uint32_t index;              // 8
    uint8_t reserved_12[8];      // 12
    P14_hole_spectrum spectrum;  // 20
    uint8_t reserved_4236[4220]; // 4236
} P14_hole_spectrum_entry;

// A system log entry (record kind 5).
typedef struct P14_log_entry {
    uint8_t reserved_0[4];  // 0
    uint32_t time;          // 4: seconds since 1970-01-01 UTC
    uint8_t reserved_8[16]; // 8
    char text[256];         // 24
} P14_log_entry;

// One row of P14_calibration_methods: row 0 the background standard, row k standard k
// with component k. The rows are copied in and out (P14_method_row, P14_set_method_row).
typedef struct P14_calibration_row {
    char method_name[16];      // 0: the editor's name, copied into every row
    char component_name[8];    // 16
    char unit[8];              // 24
    uint8_t reserved_32[4];    // 32
    float values[6];           // 36: content of components 1 to 6 in this standard
    uint32_t measure_time;     // 60: s
    uint32_t calibration_time; // 64: s
    uint32_t background_time;  // 68: s
    uint8_t reserved_72[2];    // 72
    int16_t in_use;            // 74: the component flag
    int16_t spectra_in_use;    // 76: the standard holds spectra
    int16_t in_use_2;          // 78: the second component flag
    float correction_factor;   // 80
    float roi_low[6];          // 84
    float roi_high[6];         // 108
    float detection_limit;     // 132
    float alarm_limit;         // 136
    int16_t spectrum_type;     // 140: 0 1024 channels
} P14_calibration_row;

#pragma pack(pop)

// Lists and record kinds of the VN-20A record store. The sub-lists take the parent's
// key as the count of their id list.
enum P14_list { P14_LIST_LOG = 3, P14_LIST_PALLETS = 12, P14_LIST_HOLES = 15, P14_LIST_HOLE_SURVEYS = 16,
                P14_LIST_HOLE_ASSAYS = 17, P14_LIST_HOLE_SPECTRA = 18 };
enum P14_kind { P14_KIND_IDS = 1, P14_KIND_SURVEY = 3, P14_KIND_LOG = 5, P14_KIND_ASSAY = 11,
                P14_KIND_PALLET = 15, P14_KIND_HOLE = 16, P14_KIND_HOLE_SPECTRUM = 17 };

#define P14_METHOD_ROWS 7

inline int P14_survey_samples(const P14_survey_entry &s)
{
    return s.samples < 0 ? 0 : s.samples > P14_SURVEY_SAMPLES ? P14_SURVEY_SAMPLES : int(s.samples);
}
inline P14_calibration_row P14_method_row(const P14_calibration_methods &m, int r)
{
    P14_calibration_row row;
    memset(&row, 0, sizeof row);
    if (r >= 0 && r < P14_METHOD_ROWS) memcpy(&row, m.rows[r], sizeof row);
    return row;
}
inline void P14_set_method_row(P14_calibration_methods &m, int r, const P14_calibration_row &row)
{
    if (r >= 0 && r < P14_METHOD_ROWS) memcpy(m.rows[r], &row, sizeof row);
}
inline bool P14_is_stabilised(const P14_status &s) { return (s.stab_flags & 1) != 0; }

static_assert(sizeof(P14_params) == 708, "P14_params is 708 bytes");
static_assert(sizeof(P14_status) == 364, "P14_status is 364 bytes");
static_assert(sizeof(P14_versions) == 415, "P14_versions is 415 bytes");
static_assert(sizeof(P14_memory_usage) == 92, "P14_memory_usage is 92 bytes");
static_assert(sizeof(P14_calibration_method_name) == 324, "P14_calibration_method_name is 324 bytes");
static_assert(sizeof(P14_calibration_methods) == 1012, "P14_calibration_methods is 1012 bytes");
static_assert(offsetof(P14_calibration_methods, local_background) == 1010, "P14_calibration_methods layout");
static_assert(sizeof(P14_spectrum_data) == 4220, "P14_spectrum_data is 4220 bytes");
static_assert(sizeof(P14_calib_spectrum) == 4270, "P14_calib_spectrum is 4270 bytes");
static_assert(sizeof(P14_total_data) == 42, "P14_total_data is 42 bytes");
static_assert(sizeof(P14_connman_data) == 638, "P14_connman_data is 638 bytes");
static_assert(sizeof(P14_assay_results) == 676, "P14_assay_results is 676 bytes");
static_assert(sizeof(P14_identify_results) == 1383, "P14_identify_results is 1383 bytes");
static_assert(sizeof(P14_hole_state) == 1000, "P14_hole_state is 1000 bytes");
static_assert(sizeof(P14_pallet_entry) == 116, "P14_pallet_entry is 116 bytes");
static_assert(offsetof(P14_pallet_entry, columns) == 80, "P14_pallet_entry layout");
static_assert(sizeof(P14_hole_request) == 40, "P14_hole_request is 40 bytes");

static_assert(sizeof(P14_hole_entry) == 92, "P14_hole_entry is 92 bytes");
static_assert(offsetof(P14_hole_entry, time) == 8, "P14_hole_entry layout");
static_assert(offsetof(P14_hole_entry, depth) == 24, "P14_hole_entry layout");
static_assert(offsetof(P14_hole_entry, satellites) == 64, "P14_hole_entry layout");
static_assert(offsetof(P14_hole_entry, altitude) == 76, "P14_hole_entry layout");
static_assert(sizeof(P14_survey_entry) == 3436, "P14_survey_entry is 3436 bytes");
static_assert(offsetof(P14_survey_entry, samples) == 8, "P14_survey_entry layout");
static_assert(offsetof(P14_survey_entry, totals) == 556, "P14_survey_entry layout");
static_assert(sizeof(P14_assay_element) == 32, "P14_assay_element is 32 bytes");
static_assert(sizeof(P14_hole_spectrum) == 4216, "P14_hole_spectrum is 4216 bytes");
static_assert(offsetof(P14_hole_spectrum, calibration) == 26, "P14_hole_spectrum layout");
static_assert(offsetof(P14_hole_spectrum, clock_time) == 102, "P14_hole_spectrum layout");
static_assert(offsetof(P14_hole_spectrum, counts) == 120, "P14_hole_spectrum layout");
static_assert(sizeof(P14_assay_entry) == 9240, "P14_assay_entry is 9240 bytes");
static_assert(offsetof(P14_assay_entry, hole_key) == 32, "P14_assay_entry layout");
static_assert(offsetof(P14_assay_entry, pallet) == 40, "P14_assay_entry layout");
static_assert(offsetof(P14_assay_entry, k) == 176, "P14_assay_entry layout");
static_assert(offsetof(P14_assay_entry, u) == 208, "P14_assay_entry layout");
static_assert(offsetof(P14_assay_entry, th) == 240, "P14_assay_entry layout");
static_assert(offsetof(P14_assay_entry, th.below_limit) == 248, "P14_assay_entry layout");
static_assert(offsetof(P14_assay_entry, spectrum.fwhm) == 804, "P14_assay_entry layout");
static_assert(offsetof(P14_assay_entry, spectrum.calibration) == 830, "P14_assay_entry layout");
static_assert(offsetof(P14_assay_entry, spectrum.clock_time) == 906, "P14_assay_entry layout");
static_assert(offsetof(P14_assay_entry, spectrum.live_time) == 914, "P14_assay_entry layout");
static_assert(offsetof(P14_assay_entry, spectrum.counts) == 924, "P14_assay_entry layout");
static_assert(sizeof(P14_hole_spectrum_entry) == 8456, "P14_hole_spectrum_entry is 8456 bytes");
static_assert(offsetof(P14_hole_spectrum_entry, index) == 8, "P14_hole_spectrum_entry layout");
static_assert(offsetof(P14_hole_spectrum_entry, spectrum.calibration) == 46, "P14_hole_spectrum_entry layout");
static_assert(offsetof(P14_hole_spectrum_entry, spectrum.clock_time) == 122, "P14_hole_spectrum_entry layout");
static_assert(offsetof(P14_hole_spectrum_entry, spectrum.live_time) == 130, "P14_hole_spectrum_entry layout");
static_assert(offsetof(P14_hole_spectrum_entry, spectrum.counts) == 140, "P14_hole_spectrum_entry layout");
static_assert(sizeof(P14_log_entry) == 280, "P14_log_entry is 280 bytes");
static_assert(offsetof(P14_log_entry, text) == 24, "P14_log_entry layout");
static_assert(sizeof(P14_calibration_row) == 142, "P14_calibration_row is 142 bytes");
static_assert(offsetof(P14_calibration_row, values) == 36, "P14_calibration_row layout");
static_assert(offsetof(P14_calibration_row, in_use) == 74, "P14_calibration_row layout");
static_assert(offsetof(P14_calibration_row, correction_factor) == 80, "P14_calibration_row layout");
static_assert(offsetof(P14_calibration_row, roi_high) == 108, "P14_calibration_row layout");
static_assert(offsetof(P14_calibration_row, spectrum_type) == 140, "P14_calibration_row layout");
static_assert(sizeof(P14_calibration_row) * P14_METHOD_ROWS + 18 == sizeof(P14_calibration_methods),
              "P14_calibration_methods holds seven rows");

#endif
