/*
 * Describes the byte layouts exchanged with P15 instruments and the entries of their record store.
 * One spectrum block is reused inside the calibration, identification, assay, stabilisation and
 * one-second records, so a change to it moves the fields behind it in each of them. The numbers
 * beside the fields are byte offsets, and one-byte packing makes them hold without padding. The
 * static_asserts at the end stop the build when a checked size or offset moves. Multi-byte fields
 * are used in host byte order, so the host has to be little-endian too.
 */
#ifndef ORVANE_PROTOCOLS_P15_RECORDS_H
#define ORVANE_PROTOCOLS_P15_RECORDS_H

// Records of the P15 generation (VN-16), packed and little-endian as the instrument
// lays them out. Records passed whole carry their bytes for the VN-16 pages, which
// read their fields; where P15 lays a record out as P12 does, its type derives from
// P12's. P24 (p24_records.h) has a record of its own for each of these.

#include "protocols/p12_records.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#pragma pack(push, 1)

// Only the total length is checked for this record. Offsets inside the array are known to its
// readers alone, so a wrong one there still compiles.
typedef struct P15_params { uint8_t data[522]; } P15_params;            // 8201, 8202
typedef struct P15_status_data { uint8_t data[200]; } P15_status_data;  // 8203, event 10007
typedef struct P15_versions { char text[383]; } P15_versions;           // 8001: version text first
// An empty derived struct adds no bytes: this one keeps the 24 bytes of its base yet is a type of
// its own for templates and overloads. A member added here would lengthen the record, and a change
// to the P12 base changes the P15 record with it.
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
    // Bound loops by 1024 as well as by this value, since counts has no more entries. The block
    // always takes 124 + 1024 * 4 = 4220 bytes, however few channels are in use.
    uint32_t channels;          // 0: at most 1024
    // A stored 750 means 7.50 %, so divide by 100 for display.
    uint16_t fwhm_cs137;        // 4: hundredths of a percent
    uint16_t sequence_number;   // 6
    uint8_t reserved_8[4];      // 8
    float dose;                 // 12
    uint8_t reserved_16[2];     // 16
    // Offset 18 is not a multiple of 4, and many later fields are unaligned too. Access through
    // the struct is fine because the compiler knows it is packed; a plain int32_t pointer to the
    // field loses that knowledge.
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
    // One minute is 60000000. A 32-bit variable would wrap after about 4295 s, a little over 71
    // minutes, so keep 64 bits until the value has been divided down to seconds.
    uint64_t clock_time;        // 106: microseconds
    uint64_t live_time;         // 114: microseconds
    // Sixteen bits end at 65535, while a single entry of counts can be larger. Its two bytes also
    // bring counts to 122 + 2 = 124.
    uint16_t total_count;       // 122
    uint32_t counts[1024];      // 124
} P15_spectrum_data;

// 8353 reply and the layout of the 8352 upload.
typedef struct P15_calib_spectrum {
    // Has to stay unsigned: 65000 read as a signed 16-bit number would be -536 and would no longer
    // match the background slot.
    uint16_t slot;              // 0: 0 to 9 standards, 65000 the local background
    char method_name[16];       // 2
    // The larger spectrum has the smaller code. A 256-channel spectrum still travels in the full
    // block, so the record is 50 + 4220 = 4270 bytes for both types.
    int32_t spectrum_type;      // 18: 0 1024 channels, 1 256 channels
    uint8_t reserved_22[28];    // 22
    P15_spectrum_data spectrum; // 50
} P15_calib_spectrum;

// One standard of a method: block r is standard r, block 0 the background.
typedef struct P15_calibration_standard {
    // A name that fills all 16 bytes leaves no room for a terminating zero, so limit reads to the
    // field width. The same goes for the two 8-byte texts below.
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
    // Ends the block at 158 bytes, which is not a multiple of 4. In the array of standards, the
    // floats of every second block therefore fall on addresses that are not 4-byte aligned
    // relative to the record.
    uint16_t spectrum_choice;   // 156
} P15_calibration_standard;

// 8346 reply, 8349 request.
typedef struct P15_calibration_methods {
    char method_name[16];                    // 0: selects the stored method a save replaces
    // Block r starts at 16 + 158 * r. Block 3 starts at 490, so its corr_factor is at 490 + 96 =
    // 586; block 9 ends at 1596, where local_bg_stored begins. Index 0 is the background, so a
    // loop over the standards proper runs from 1 to 9.
    P15_calibration_standard standards[10];  // 16
    int16_t local_bg_stored;                 // 1596
} P15_calibration_methods;

#define P15_EFFI_POINTS 3000

// 8560 request: the count (the device tab sends 3000), then the efficiencies.
typedef struct P15_effi_lookup_table {
    // The array has its full length whatever the count says, which gives 4 + 3000 * 4 = 12004
    // bytes. A count above 3000 would point past the end of values.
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
    // This single byte makes the stride 37. Peak 1 of a result starts at 8 + 37 = 45 and its
    // energy is at 53, so most peaks have their floats at unaligned offsets.
    uint8_t reserved_36;        // 36
} P15_identify_peak;

// The stride is 45 bytes. In a result, nuclide 2 starts at 933 + 2 * 45 = 1023 and its activity is
// at 1035.
typedef struct P15_identify_nuclide {
    int32_t code;               // 0
    uint8_t reserved_4[8];      // 4
    float activity;             // 12: Bq
    uint8_t reserved_16[29];    // 16
} P15_identify_nuclide;

// These limits are part of the wire layout, not tunable settings: raising the peak limit by one
// would move the nuclides by 37 bytes.
#define P15_IDENTIFY_MAX_PEAKS 25
#define P15_IDENTIFY_MAX_NUCLIDES 10

// Event 10009, and inside stored identification records.
typedef struct P15_identify_results {
    // The clamp matters because the arrays adjoin: peaks end at 8 + 25 * 37 = 933, so a 26th peak
    // would be read out of the nuclide bytes. Both counts are unsigned, so checking the upper
    // limit is enough. Entries beyond a count are present in the record but not part of the
    // result.
    uint32_t peaks_count;       // 0: clamp to 25
    uint32_t nuclides_count;    // 4: clamp to 10
    P15_identify_peak peaks[P15_IDENTIFY_MAX_PEAKS];           // 8
    P15_identify_nuclide nuclides[P15_IDENTIFY_MAX_NUCLIDES];  // 933
} P15_identify_results;

// ---- Stored records (kinds of the record store) -------------------------------------

#define P15_SURVEY_SECONDS 60

// Kind 3 (list 1): up to 60 seconds of a survey.
typedef struct P15_survey_entry {
    uint32_t id;                            // 0
    uint32_t time;                          // 4: start, s since 1970 UTC; second i at time + i
    // Bounds the five parallel arrays below, which share one index. Index 5 is the second at time
    // + 5, with its NaI counts at 316 + 5 * 4 = 336 and its dose at 796 + 20 = 816. The record
    // stays 1276 bytes long even when fewer seconds are filled.
    uint32_t count;                         // 8: seconds, clamp to 60
    int32_t unit;                           // 12: dose unit of formatDose
    uint8_t reserved_16[60];                // 16
    uint32_t flags[P15_SURVEY_SECONDS];     // 76
    uint32_t nai[P15_SURVEY_SECONDS];       // 316: NaI counts
    uint32_t gm[P15_SURVEY_SECONDS];        // 556: GM counts
    float dose[P15_SURVEY_SECONDS];         // 796
    float dose_rate[P15_SURVEY_SECONDS];    // 1036: per hour
} P15_survey_entry;

// Kind 2 (list 2): an identification with its two spectra and its result.
typedef struct P15_identify_entry {
    uint32_t id;                            // 0
    uint32_t time;                          // 4: s since 1970 UTC
    uint32_t identify_time;                 // 8
    uint32_t flags;                         // 12
    float dose;                             // 16: nGy
    float dose_rate;                        // 20: nGy/h
    int32_t unit;                           // 24
    uint8_t reserved_28[60];                // 28
    // Offsets inside an embedded spectrum are the start of the block plus the offset in
    // P15_spectrum_data: the calibration is at 88 + 30 = 118.
    P15_spectrum_data spectrum_1024;        // 88: FWHM at 92, calibration at 118, times at 194 and 202
    // Uses the same 4220-byte block as the larger spectrum, so the result starts at 4308 + 4220 =
    // 8528. Reading the block as if it were cut to 256 channels would misplace the result.
    P15_spectrum_data spectrum_256;         // 4308: times at 4414 and 4422, the first 256 counts used
    P15_identify_results results;           // 8528
} P15_identify_entry;

// Kind 5 (list 3): one line of the system log.
typedef struct P15_system_log_entry {
    uint32_t id;                            // 0
    uint32_t time;                          // 4
    uint8_t reserved_8[20];                 // 8
    // Copy at most 256 bytes and stop at a zero if there is one; plain string functions can run
    // past the record when the text is full.
    char text[256];                         // 28: unterminated when full
} P15_system_log_entry;

// Kind 11 (list 8): an assay with its result and two spectra.
typedef struct P15_assay_log_entry {
    uint32_t id;                            // 0
    uint32_t time;                          // 4
    uint32_t assay_time;                    // 8
    uint32_t flags;                         // 12
    float dose;                             // 16
    float dose_rate;                        // 20
    int32_t unit;                           // 24
    uint8_t reserved_28[60];                // 28
    // The result comes before the spectra here, whereas an identification record has it after
    // them. Its 676 bytes put the first spectrum at 88 + 676 = 764.
    P15_assay_results results;              // 88
    P15_spectrum_data spectrum_1024;        // 764
    P15_spectrum_data spectrum_256;         // 4984: the first 256 counts used
} P15_assay_log_entry;

// Kind 10 (list 7): one line of the calibration log. The time is unaligned: read it
// with P15_calibration_log_time.
typedef struct P15_calibration_log_entry {
    uint8_t reserved_0[6];                  // 0
    // Held as bytes so that no caller can take it for an ordinary aligned integer. Unlike the
    // other stored records in this header, this one does not have its time at offset 4.
    uint8_t time[4];                        // 6: u32, s since 1970 UTC
    uint8_t reserved_10[16];                // 10
    char text[256];                         // 26: unterminated when full
} P15_calibration_log_entry;

// Kind 9 (list 6): a stabilisation run. Its expanded spectrum comes with 8530.
typedef struct P15_stab_log_entry {
    uint32_t id;                            // 0
    uint32_t time;                          // 4
    int32_t result;                         // 8
    uint32_t pattern;                       // 12
    float selected_peak;                    // 16
    float found_peak;                       // 20
    uint32_t hv_old;                        // 24
    uint32_t hv_new;                        // 28
    float gain_old;                         // 32
    float gain_new;                         // 36
    // Both spectra take a full block, although the second has only 256 channels: 40 + 4220 = 4260,
    // and 4260 + 4220 = 8480 for the whole record.
    P15_spectrum_data linear;               // 40: 1024 channels
    P15_spectrum_data compressed;           // 4260: 256 channels
} P15_stab_log_entry;

// The part of a 1500-channel spectrum that does not fit into the 1024 counts of a spectrum block:
// 1500 - 1024 = 476.
#define P15_1S_HIGH_CHANNELS 476

// Kind 19 (list 14, kept by P24 instruments only): one second of spectra with its
// position.
typedef struct P15_1s_spectrum_entry {
    uint32_t id;                            // 0
    uint32_t time;                          // 4
    uint32_t rtc_time;                      // 8: the instrument's clock
    uint8_t reserved_12[4];                 // 12
    uint32_t satellites;                    // 16
    float latitude;                         // 20
    float longitude;                        // 24
    float altitude;                         // 28: m
    uint8_t reserved_32[12];                // 32
    P15_spectrum_data linear;               // 44: channels 0 to 1023 of 1500
    P15_spectrum_data spectrum_256;         // 4264
    // Continues linear.counts after the 256-channel block, so the two parts are not adjacent in
    // memory and must be joined by index. Channel c from 1024 up is linear_high[c - 1024]: channel
    // 1100 is entry 76, at 8484 + 76 * 4 = 8788.
    uint32_t linear_high[P15_1S_HIGH_CHANNELS];  // 8484: channels 1024 to 1499
} P15_1s_spectrum_entry;

#define P15_ENERGY_ENTRIES 4096

typedef struct P15_energy_value {
    int32_t first;                          // 0
    float second;                           // 4
    uint8_t third;                          // 8
    // Under one-byte packing the three bytes have to be spelled out to reach the stride of 12.
    // Without them, each entry after the first would be read from the wrong place.
    uint8_t reserved_9[3];                  // 9
} P15_energy_value;

// Kind 20 (list 15, kept by P24 instruments only): the energy entries of one second.
typedef struct P15_energy_entry {
    uint32_t id;                            // 0
    uint32_t time;                          // 4
    uint32_t rtc_time;                      // 8
    // The array is sized for the maximum, so the record takes 48 + 4096 * 12 = 49200 bytes, better
    // kept off small thread stacks. Entry 10 is at 48 + 120 = 168, and entries from count onwards
    // carry no data.
    uint32_t count;                         // 12: entries, clamp to 4096
    uint8_t reserved_16[4];                 // 16
    uint32_t satellites;                    // 20
    float latitude;                         // 24
    float longitude;                        // 28
    float altitude;                         // 32
    uint8_t reserved_36[12];                // 36
    P15_energy_value entries[P15_ENERGY_ENTRIES];  // 48
} P15_energy_entry;

// Requests that P15 lays out differently from P12.
typedef struct P15_calib_log_request {
    // Do not fill this through the stored calibration-log layout: the request is 284 bytes with
    // its text at 28, while the stored entry is 282 bytes with its text at 26.
    uint32_t zero;              // 0
    int32_t minus_one;          // 4: always -1
    int32_t value;              // 8
    uint8_t zero_12[16];        // 12
    char text[256];             // 28
} P15_calib_log_request;

typedef struct P15_store_1s_request {
    // Not a boolean: true converts to 1, which stops the storing instead of starting it.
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

// A size is the sum of its parts: P15_identify_results comes to 8 + 25 * 37 + 10 * 45 = 1383.
// Update a number here only when the instrument's layout differs, not to make an edited struct
// compile.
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
// A size check alone misses two fields of equal width that change places, so the offsets that
// readers depend on are pinned separately.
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
static_assert(sizeof(P15_survey_entry) == 1276, "P15_survey_entry is 1276 bytes");
static_assert(offsetof(P15_survey_entry, time) == 4 && offsetof(P15_survey_entry, count) == 8 &&
                  offsetof(P15_survey_entry, unit) == 12 && offsetof(P15_survey_entry, flags) == 76 &&
                  offsetof(P15_survey_entry, nai) == 316 && offsetof(P15_survey_entry, gm) == 556 &&
                  offsetof(P15_survey_entry, dose) == 796 && offsetof(P15_survey_entry, dose_rate) == 1036,
              "P15_survey_entry layout");
static_assert(sizeof(P15_identify_entry) == 9911, "P15_identify_entry is 9911 bytes");
static_assert(offsetof(P15_identify_entry, time) == 4 && offsetof(P15_identify_entry, identify_time) == 8 &&
                  offsetof(P15_identify_entry, flags) == 12 && offsetof(P15_identify_entry, dose) == 16 &&
                  offsetof(P15_identify_entry, dose_rate) == 20 && offsetof(P15_identify_entry, unit) == 24,
              "P15_identify_entry layout");
// Adds the block's start to the field's offset, which gives the absolute position in the record:
// 88 + 106 = 194 for the first clock time, and 4308 + 106 = 4414 for the second.
static_assert(offsetof(P15_identify_entry, spectrum_1024) + offsetof(P15_spectrum_data, fwhm_cs137) == 92 &&
                  offsetof(P15_identify_entry, spectrum_1024) + offsetof(P15_spectrum_data, calibration) == 118 &&
                  offsetof(P15_identify_entry, spectrum_1024) + offsetof(P15_spectrum_data, clock_time) == 194 &&
                  offsetof(P15_identify_entry, spectrum_1024) + offsetof(P15_spectrum_data, live_time) == 202 &&
                  offsetof(P15_identify_entry, spectrum_1024) + offsetof(P15_spectrum_data, counts) == 212 &&
                  offsetof(P15_identify_entry, spectrum_256) + offsetof(P15_spectrum_data, clock_time) == 4414 &&
                  offsetof(P15_identify_entry, spectrum_256) + offsetof(P15_spectrum_data, live_time) == 4422 &&
                  offsetof(P15_identify_entry, spectrum_256) + offsetof(P15_spectrum_data, counts) == 4432 &&
                  offsetof(P15_identify_entry, results) == 8528,
              "P15_identify_entry spectra and result");
static_assert(offsetof(P15_identify_results, peaks) == 8 && offsetof(P15_identify_peak, energy) == 8 &&
                  offsetof(P15_identify_peak, area) == 12 && offsetof(P15_identify_peak, fwhm_percent) == 20 &&
                  offsetof(P15_identify_nuclide, activity) == 12,
              "P15_identify_results entries");
static_assert(sizeof(P15_system_log_entry) == 284, "P15_system_log_entry is 284 bytes");
static_assert(offsetof(P15_system_log_entry, time) == 4 && offsetof(P15_system_log_entry, text) == 28,
              "P15_system_log_entry layout");
static_assert(sizeof(P15_assay_log_entry) == 9204, "P15_assay_log_entry is 9204 bytes");
static_assert(offsetof(P15_assay_log_entry, time) == 4 && offsetof(P15_assay_log_entry, assay_time) == 8 &&
                  offsetof(P15_assay_log_entry, flags) == 12 && offsetof(P15_assay_log_entry, dose) == 16 &&
                  offsetof(P15_assay_log_entry, dose_rate) == 20 && offsetof(P15_assay_log_entry, unit) == 24 &&
                  offsetof(P15_assay_log_entry, results) == 88,
              "P15_assay_log_entry layout");
// Names the P12 types because the fields are declared there and P15_assay_results only inherits
// them. The method name is at 2 within the result, hence 88 + 2 = 90 here.
static_assert(offsetof(P15_assay_log_entry, results) + offsetof(P12_assay_results, method_name) == 90 &&
                  offsetof(P15_assay_log_entry, results) + offsetof(P12_assay_results, components) == 124 &&
                  offsetof(P12_assay_component, value) == 16 && offsetof(P12_assay_component, std_dev) == 20 &&
                  offsetof(P12_assay_component, limit_flag) == 24,
              "P15_assay_log_entry result");
static_assert(offsetof(P15_assay_log_entry, spectrum_1024) + offsetof(P15_spectrum_data, fwhm_cs137) == 768 &&
                  offsetof(P15_assay_log_entry, spectrum_1024) + offsetof(P15_spectrum_data, calibration) == 794 &&
                  offsetof(P15_assay_log_entry, spectrum_1024) + offsetof(P15_spectrum_data, clock_time) == 870 &&
                  offsetof(P15_assay_log_entry, spectrum_1024) + offsetof(P15_spectrum_data, live_time) == 878 &&
                  offsetof(P15_assay_log_entry, spectrum_1024) + offsetof(P15_spectrum_data, counts) == 888 &&
                  offsetof(P15_assay_log_entry, spectrum_256) + offsetof(P15_spectrum_data, clock_time) == 5090 &&
                  offsetof(P15_assay_log_entry, spectrum_256) + offsetof(P15_spectrum_data, live_time) == 5098 &&
                  offsetof(P15_assay_log_entry, spectrum_256) + offsetof(P15_spectrum_data, counts) == 5108,
              "P15_assay_log_entry spectra");
static_assert(sizeof(P15_calibration_log_entry) == 282, "P15_calibration_log_entry is 282 bytes");
static_assert(offsetof(P15_calibration_log_entry, time) == 6 && offsetof(P15_calibration_log_entry, text) == 26,
              "P15_calibration_log_entry layout");
static_assert(sizeof(P15_stab_log_entry) == 8480, "P15_stab_log_entry is 8480 bytes");
static_assert(offsetof(P15_stab_log_entry, time) == 4 && offsetof(P15_stab_log_entry, result) == 8 &&
                  offsetof(P15_stab_log_entry, pattern) == 12 && offsetof(P15_stab_log_entry, selected_peak) == 16 &&
                  offsetof(P15_stab_log_entry, found_peak) == 20 && offsetof(P15_stab_log_entry, hv_old) == 24 &&
                  offsetof(P15_stab_log_entry, hv_new) == 28 && offsetof(P15_stab_log_entry, gain_old) == 32 &&
                  offsetof(P15_stab_log_entry, gain_new) == 36 && offsetof(P15_stab_log_entry, linear) == 40 &&
                  offsetof(P15_stab_log_entry, compressed) == 4260,
              "P15_stab_log_entry layout");
// These offsets equal those of P15_spectrum_data, so both kinds of spectrum share the position of
// these header fields. They differ in length: 6124 - 124 leaves 6000 bytes from counts onwards,
// against 4096.
static_assert(offsetof(P12_expanded_spectrum_data, fwhm_cs137) == 4 &&
                  offsetof(P12_expanded_spectrum_data, calibration) == 30 &&
                  offsetof(P12_expanded_spectrum_data, clock_time) == 106 &&
                  offsetof(P12_expanded_spectrum_data, live_time) == 114 &&
                  offsetof(P12_expanded_spectrum_data, counts) == 124,
              "P15_expanded_spectrum_data layout");
static_assert(sizeof(P15_1s_spectrum_entry) == 10388, "P15_1s_spectrum_entry is 10388 bytes");
static_assert(offsetof(P15_1s_spectrum_entry, time) == 4 && offsetof(P15_1s_spectrum_entry, rtc_time) == 8 &&
                  offsetof(P15_1s_spectrum_entry, satellites) == 16 && offsetof(P15_1s_spectrum_entry, latitude) == 20 &&
                  offsetof(P15_1s_spectrum_entry, longitude) == 24 && offsetof(P15_1s_spectrum_entry, altitude) == 28 &&
                  offsetof(P15_1s_spectrum_entry, linear) == 44 && offsetof(P15_1s_spectrum_entry, spectrum_256) == 4264 &&
                  offsetof(P15_1s_spectrum_entry, linear_high) == 8484,
              "P15_1s_spectrum_entry layout");
static_assert(sizeof(P15_energy_value) == 12 && offsetof(P15_energy_value, second) == 4 &&
                  offsetof(P15_energy_value, third) == 8,
              "P15_energy_value layout");
static_assert(sizeof(P15_energy_entry) == 49200, "P15_energy_entry is 49200 bytes");
static_assert(offsetof(P15_energy_entry, time) == 4 && offsetof(P15_energy_entry, rtc_time) == 8 &&
                  offsetof(P15_energy_entry, count) == 12 && offsetof(P15_energy_entry, satellites) == 20 &&
                  offsetof(P15_energy_entry, latitude) == 24 && offsetof(P15_energy_entry, longitude) == 28 &&
                  offsetof(P15_energy_entry, altitude) == 32 && offsetof(P15_energy_entry, entries) == 48,
              "P15_energy_entry layout");
static_assert(offsetof(P15_spectrum_data, fwhm_cs137) == 4 && offsetof(P15_spectrum_data, calibration) == 30 &&
                  offsetof(P15_spectrum_data, live_time) == 114,
              "P15_spectrum_data header");
static_assert(sizeof(P15_calib_log_request) == 284, "P15_calib_log_request is 284 bytes");
static_assert(offsetof(P15_calib_log_request, text) == 28, "P15_calib_log_request layout");
static_assert(sizeof(P15_store_1s_request) == 66, "P15_store_1s_request is 66 bytes");

// The calibration log's unaligned time word.
inline uint32_t P15_calibration_log_time(const P15_calibration_log_entry &e)
{
    uint32_t t;
    memcpy(&t, e.time, sizeof t);
    return t;
}

#endif
