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

// One detector's spectrum (event 10002; and each block of P25_spectra).
typedef struct P25_spectrum {
    uint8_t reserved_0[8];      // 0
    uint32_t clock_time;        // 8
    uint32_t live_time;         // 12
    uint8_t reserved_16[24];    // 16
    uint16_t counts[1024];      // 40
    uint8_t reserved_2088[1704];  // 2088
} P25_spectrum;

#define P25_DETECTORS 5

// Event 10005: the spectra of detectors A to E.
typedef struct P25_spectra {
    P25_spectrum detectors[P25_DETECTORS];
} P25_spectra;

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
static_assert(sizeof(P25_spectra) == 18960, "P25_spectra is 18960 bytes");

#endif
