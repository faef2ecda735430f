#ifndef ORVANE_PROTOCOLS_P25_RECORDS_H
#define ORVANE_PROTOCOLS_P25_RECORDS_H

// Records of the P25 generation (VN-19BG), packed and little-endian; the protocol
// reads none of their fields.

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

typedef struct P25_params { uint8_t data[1112]; } P25_params;          // 8201, 8202
typedef struct P25_status { uint8_t data[1132]; } P25_status;          // 8203, event 10001
typedef struct P25_versions { char text[224]; } P25_versions;          // 8221: version text first
typedef struct P25_memory_usage { uint32_t words[13]; } P25_memory_usage;  // 8222
typedef struct P25_identify_results { uint8_t data[1383]; } P25_identify_results;  // event 10009

// One detector's spectrum (event 10002; each block of P25_spectra and of a survey
// record). The stored blocks also carry the FWHM and the dose rate with its unit.
typedef struct P25_spectrum {
    uint8_t reserved_0[4];      // 0
    float fwhm;                 // 4: in hundredths when 100 or more
    uint32_t clock_time;        // 8
    uint32_t live_time;         // 12
    uint8_t reserved_16[16];    // 16
    float dose_rate;            // 32: nano-units
    int32_t dose_unit;          // 36: 0 Gy, 1 Sv, 2 R, 3 rem
    uint16_t counts[1024];      // 40
    uint8_t reserved_2088[1704];  // 2088
} P25_spectrum;

#define P25_DETECTORS 5

// Event 10005: the spectra of detectors A to E.
typedef struct P25_spectra {
    P25_spectrum detectors[P25_DETECTORS];
} P25_spectra;

// Stored records; times are milliseconds since 1970-01-01 00:00 UTC.

// Survey list 1, kind 2.
typedef struct P25_survey_entry {
    uint8_t reserved_0[4];      // 0
    uint32_t flags;             // 4
    int64_t time;               // 8
    uint8_t reserved_16[8];     // 16
    float beta;                 // 24
    uint8_t reserved_28[128];   // 28
    P25_spectrum detectors[P25_DETECTORS];  // 156 + 3792 k
    uint8_t reserved_19116[4];  // 19116
    uint32_t satellites;        // 19120
    float latitude;             // 19124: degrees
    float longitude;            // 19128: degrees
    float altitude;             // 19132: metres
    uint8_t reserved_19136[16]; // 19136
} P25_survey_entry;

// System log list 2, kind 4.
#define P25_LOG_TEXT 256
typedef struct P25_log_entry {
    uint8_t reserved_0[4];      // 0
    int64_t time;               // 4
    uint8_t reserved_12[16];    // 12
    char text[P25_LOG_TEXT];    // 28: UTF-8, zero-terminated when shorter
} P25_log_entry;

// Stabilisation log list 3, kind 3.
#define P25_STAB_LINEAR 1500
#define P25_STAB_COMPRESSED 375
typedef struct P25_stab_log_entry {
    uint8_t reserved_0[4];      // 0
    int64_t time;               // 4
    uint32_t detector;          // 12: 0 to 4, A to E
    uint8_t reserved_16[4];     // 16
    int32_t result;             // 20
    int32_t pattern;            // 24: bits 0x001 to 0x400
    float selected_peak;        // 28
    float found_peak;           // 32
    uint32_t hv_old;            // 36
    uint32_t hv_new;            // 40
    float gain_old;             // 44
    float gain_new;             // 48
    uint8_t reserved_52[4];     // 52
    float fwhm;                 // 56: in hundredths when 100 or more
    uint32_t clock_time;        // 60
    uint32_t live_time;         // 64
    uint8_t reserved_68[24];    // 68
    uint16_t linear[P25_STAB_LINEAR];          // 92
    uint16_t compressed[P25_STAB_COMPRESSED];  // 3092
    uint8_t reserved_3842[2];   // 3842
} P25_stab_log_entry;

#pragma pack(pop)

// Lists and record kinds of the VN-19BG record store.
enum P25_list { P25_LIST_SURVEY = 1, P25_LIST_LOG = 2, P25_LIST_STAB = 3 };
enum P25_kind { P25_KIND_IDS = 1, P25_KIND_SURVEY = 2, P25_KIND_STAB = 3, P25_KIND_LOG = 4 };

static_assert(sizeof(P25_params) == 1112, "P25_params is 1112 bytes");
static_assert(sizeof(P25_status) == 1132, "P25_status is 1132 bytes");
static_assert(sizeof(P25_versions) == 224, "P25_versions is 224 bytes");
static_assert(sizeof(P25_memory_usage) == 52, "P25_memory_usage is 52 bytes");
static_assert(sizeof(P25_identify_results) == 1383, "P25_identify_results is 1383 bytes");
static_assert(sizeof(P25_spectrum) == 3792, "P25_spectrum is 3792 bytes");
static_assert(offsetof(P25_spectrum, counts) == 40, "P25_spectrum layout");
static_assert(offsetof(P25_spectrum, fwhm) == 4 && offsetof(P25_spectrum, clock_time) == 8 &&
                  offsetof(P25_spectrum, live_time) == 12 && offsetof(P25_spectrum, dose_rate) == 32 &&
                  offsetof(P25_spectrum, dose_unit) == 36,
              "P25_spectrum layout");
static_assert(sizeof(P25_spectra) == 18960, "P25_spectra is 18960 bytes");
static_assert(sizeof(P25_survey_entry) == 19152, "P25_survey_entry is 19152 bytes");
static_assert(offsetof(P25_survey_entry, flags) == 4 && offsetof(P25_survey_entry, time) == 8 &&
                  offsetof(P25_survey_entry, beta) == 24 && offsetof(P25_survey_entry, detectors) == 156,
              "P25_survey_entry layout");
static_assert(offsetof(P25_survey_entry, satellites) == 19120 && offsetof(P25_survey_entry, latitude) == 19124 &&
                  offsetof(P25_survey_entry, longitude) == 19128 && offsetof(P25_survey_entry, altitude) == 19132,
              "P25_survey_entry position");
static_assert(sizeof(P25_log_entry) == 284, "P25_log_entry is 284 bytes");
static_assert(offsetof(P25_log_entry, time) == 4 && offsetof(P25_log_entry, text) == 28, "P25_log_entry layout");
static_assert(sizeof(P25_stab_log_entry) == 3844, "P25_stab_log_entry is 3844 bytes");
static_assert(offsetof(P25_stab_log_entry, time) == 4 && offsetof(P25_stab_log_entry, detector) == 12 &&
                  offsetof(P25_stab_log_entry, result) == 20 && offsetof(P25_stab_log_entry, pattern) == 24 &&
                  offsetof(P25_stab_log_entry, selected_peak) == 28 && offsetof(P25_stab_log_entry, found_peak) == 32 &&
                  offsetof(P25_stab_log_entry, hv_old) == 36 && offsetof(P25_stab_log_entry, hv_new) == 40 &&
                  offsetof(P25_stab_log_entry, gain_old) == 44 && offsetof(P25_stab_log_entry, gain_new) == 48,
              "P25_stab_log_entry layout");
static_assert(offsetof(P25_stab_log_entry, fwhm) == 56 && offsetof(P25_stab_log_entry, clock_time) == 60 &&
                  offsetof(P25_stab_log_entry, live_time) == 64 && offsetof(P25_stab_log_entry, linear) == 92 &&
                  offsetof(P25_stab_log_entry, compressed) == 3092,
              "P25_stab_log_entry spectra");

#endif
