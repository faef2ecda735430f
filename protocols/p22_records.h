#ifndef ORVANE_PROTOCOLS_P22_RECORDS_H
#define ORVANE_PROTOCOLS_P22_RECORDS_H

// Records of the P22 generation (the VN-8 Mk2 family), as the instruments lay
// them out: packed, little-endian, every field at its fixed byte offset.
// Bytes named reserved_<offset> are carried as they came.

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

// One spectrum block: the payload of the spectrum event after its kind word,
// and each of the three spectra inside a stored identification record.
typedef struct P22_spectrum_data {
    uint32_t channels;          // 0: number of valid counts, at most 1024
    uint16_t fwhm_cs137;        // 4: FWHM at the Cs-137 line, hundredths of a percent
    uint16_t sequence_number;   // 6
    uint8_t reserved_8[4];      // 8
    float dr_sum;               // 12: dose-rate sum
    uint8_t reserved_16[2];     // 16
    int32_t geiger_total;       // 18
    int32_t neutrons_total;     // 22
    float dose;                 // 26
    float calibration[3];       // 30: energy calibration a0, a1, a2
    int32_t cs_calib_status;    // 42
    int32_t cs_calib_result;    // 46
    int32_t act_sample;         // 50: progress, current sample
    int32_t total_sample;       // 54: progress, number of samples
    uint8_t reserved_58[44];    // 58
    int32_t finished;           // 102: non-zero when the measurement is complete
    uint64_t clock_time;        // 106: real time, microseconds
    uint64_t live_time;         // 114: live time, microseconds
    uint16_t total_count;       // 122
    uint32_t counts[1024];      // 124: the first `channels` are valid
} P22_spectrum_data;

// A peak found by the instrument's identification.
typedef struct P22_identify_peak {
    float channel;              // 0
    uint8_t reserved_4[4];      // 4
    float energy;               // 8: keV
    float area;                 // 12
    uint8_t reserved_16[4];     // 16
    float fwhm;                 // 20: percent
    uint8_t reserved_24[13];    // 24
} P22_identify_peak;

// A nuclide named by the instrument's identification.
typedef struct P22_identify_nuclide {
    uint32_t code;              // 0: nuclide code (name and category, see analysis/nucname.h)
    uint8_t reserved_4[16];     // 4
    float confidence;           // 20: confidence indicator
    uint8_t reserved_24[29];    // 24
} P22_identify_nuclide;

#define P22_IDENTIFY_MAX_PEAKS 25
#define P22_IDENTIFY_MAX_NUCLIDES 10

// Identification results: the payload of event 10009 and the tail of a stored
// identification record. The counts may claim more entries than there is room
// for; readers clamp them to the arrays.
typedef struct P22_identify_results {
    uint32_t peaks_count;                                   // 0
    uint32_t nuclides_count;                                // 4
    P22_identify_peak peaks[P22_IDENTIFY_MAX_PEAKS];        // 8
    P22_identify_nuclide nuclides[P22_IDENTIFY_MAX_NUCLIDES]; // 933
} P22_identify_results;

// Stored identification record (record-store kind 2 of list 2).
typedef struct P22_identify_entry {
    uint8_t reserved_0[4];      // 0
    uint32_t time;              // 4: seconds since 1970-01-01 00:00:00 UTC
    uint32_t ident_time;        // 8
    uint32_t note_id;           // 12: voice note recorded with the record, 0 = none
    uint32_t flags;             // 16
    float dose;                 // 20: nano-gray
    float dose_rate;            // 24: nano-gray per hour
    int32_t dose_unit;          // 28
    uint32_t geiger_total;      // 32
    uint32_t neutrons_total;    // 36
    uint8_t reserved_40[132];   // 40
    int32_t gps_satellites;     // 172: 0 = no fix
    double latitude;            // 176: degrees, negative = south
    double longitude;           // 184: degrees, negative = west
    double altitude;            // 192: metres
    uint8_t reserved_200[28];   // 200
    P22_spectrum_data spectrum_1024;   // 228
    P22_spectrum_data spectrum_256;    // 4448: only its first 256 counts are used
    P22_spectrum_data background;      // 8668: 1024 channels
    P22_identify_results results;      // 12888
} P22_identify_entry;

#pragma pack(pop)

static_assert(sizeof(P22_spectrum_data) == 4220, "P22_spectrum_data is 4220 bytes");
static_assert(offsetof(P22_spectrum_data, calibration) == 30, "P22_spectrum_data layout");
static_assert(offsetof(P22_spectrum_data, finished) == 102, "P22_spectrum_data layout");
static_assert(offsetof(P22_spectrum_data, clock_time) == 106, "P22_spectrum_data layout");
static_assert(offsetof(P22_spectrum_data, live_time) == 114, "P22_spectrum_data layout");
static_assert(offsetof(P22_spectrum_data, counts) == 124, "P22_spectrum_data layout");
static_assert(sizeof(P22_identify_peak) == 37, "P22_identify_peak is 37 bytes");
static_assert(sizeof(P22_identify_nuclide) == 53, "P22_identify_nuclide is 53 bytes");
static_assert(sizeof(P22_identify_results) == 1463, "P22_identify_results is 1463 bytes");
static_assert(offsetof(P22_identify_results, nuclides) == 933, "P22_identify_results layout");
static_assert(sizeof(P22_identify_entry) == 14351, "P22_identify_entry is 14351 bytes");
static_assert(offsetof(P22_identify_entry, time) == 4, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, gps_satellites) == 172, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, latitude) == 176, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, altitude) == 192, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, spectrum_1024) == 228, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, spectrum_1024.clock_time) == 334, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, spectrum_1024.live_time) == 342, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, spectrum_1024.counts) == 352, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, spectrum_256.counts) == 4572, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, background.clock_time) == 8774, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, background.live_time) == 8782, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, background.counts) == 8792, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, results.peaks_count) == 12888, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, results.nuclides_count) == 12892, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, results.peaks) == 12896, "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, results.nuclides) == 13821, "P22_identify_entry layout");

#endif
