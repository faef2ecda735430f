#ifndef ORVANE_PROTOCOLS_P22_RECORDS_H
#define ORVANE_PROTOCOLS_P22_RECORDS_H

// Records of the P22 generation (the VN-8 Mk2 family), as the instruments lay
// them out: packed, little-endian, every field at its fixed byte offset.
// Bytes named reserved_<offset> are carried as they came.

#include "protocols/p12_records.h"

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

// One spectrum block: the payload of the spectrum event after its kind word,
// and each of the three spectra inside a stored identification record; laid out as P12's.
struct P22_spectrum_data : P12_spectrum_data {};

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

// ---- Records of the protocol (P22Protocol) ------------------------------------------
// Where P22 lays a record out as P12 does, its type derives from P12's: the same
// fields at the same offsets under P22's own name.

#pragma pack(push, 1)

// 8201 reply, 8202 request; its fields are the VN-8 Mk2 pages'.
typedef struct P22_params {
    uint8_t data[2146];
} P22_params;

struct P22_status : P12_status {};              // 8203 reply, event 10007
struct P22_versions : P12_versions {};          // 8001 reply
struct P22_date_time : P12_date_time {};
struct P22_motion_sensor : P12_motion_sensor {};
struct P22_wifi_ipv4_list : P12_wifi_ipv4_list {};
struct P22_wifi_ipv6_list : P12_wifi_ipv6_list {};
struct P22_usb_gadget_list : P12_usb_gadget_list {};
struct P22_connect_code : P12_connect_code {};
struct P22_check_calib : P12_check_calib {};
struct P22_memory_usage : P12_memory_usage {};  // words k and 15 + k per table
struct P22_calibration_method_name : P12_calibration_method_name {};
struct P22_nuclib_entry : P12_nuclib_entry {};
struct P22_expanded_spectrum_data : P12_expanded_spectrum_data {};
struct P22_core_info_entry : P12_core_info_entry {};
struct P22_virtual_components : P12_virtual_components {};
struct P22_bt_inquiry_results : P12_bt_inquiry_results {};
struct P22_keyboard_data : P12_keyboard_data {};   // event 10003
struct P22_total_data : P12_total_data {};         // event 10005
struct P22_pulse_data : P12_pulse_data {};         // event 10006
struct P22_progress_indication : P12_progress_indication {};  // event 10012
struct P22_message_event : P12_message_event {};   // event 10016

// One row of a calibration method.
typedef struct P22_calibration_entry {
    char name[16];              // 0: the name the method is to carry
    char comp_name[8];          // 16
    char unit[8];               // 24
    uint8_t reserved_32[4];     // 32
    float values[6];            // 36
    uint32_t meas_time;         // 60: s
    uint32_t calib_time;        // 64: s
    uint32_t bg_time;           // 68: s
    uint8_t reserved_72[2];     // 72
    uint16_t flags[3];          // 74: flags[1] non-zero = a spectrum is stored
    float corr_factor;          // 80
    float roi_low[6];           // 84
    float roi_high[6];          // 108
    float det_limit;            // 132
    float alarm_limit;          // 136
    uint16_t spectrum_choice;   // 140: 0 1024 channels, 1 256 channels
} P22_calibration_entry;

// 8346 reply, 8349 request.
typedef struct P22_calibration_methods {
    char name[16];                      // 0: the name the instrument holds it under
    P22_calibration_entry entries[8];   // 16
    uint8_t reserved_1152[2];           // 1152
} P22_calibration_methods;

// 8353 reply (and the layout of the 8352 upload).
typedef struct P22_calib_spectrum {
    uint16_t slot;              // 0
    char method_name[16];       // 2
    int32_t spectrum_type;      // 18: 0 1024 channels, 1 256 channels
    uint8_t reserved_22[28];    // 22
    P22_spectrum_data spectrum; // 50
} P22_calib_spectrum;

// One component of an assay result.
typedef struct P22_assay_component {
    char name[8];               // 0
    char unit[8];               // 8
    float value;                // 16
    float uncertainty;          // 20: one standard deviation
    int32_t limit_flag;         // 24: 1 = the value is a limit
    uint8_t reserved_28[4];     // 28
} P22_assay_component;

#define P22_ASSAY_MAX_COMPONENTS 20

// Events 10014 and 10017; the on-the-fly marker works as P12's.
typedef struct P22_assay_results {
    uint16_t count;             // 0: components, at most 20
    char method_name[46];       // 2
    P22_assay_component components[P22_ASSAY_MAX_COMPONENTS];  // 48
} P22_assay_results;

#pragma pack(pop)

// The P22 lists and kinds are P12's less the cores (list 12) and the supplement
// kinds (17, 18, 23 to 26); see P12_list and P12_kind.

inline int P22_assay_component_count(const P22_assay_results &a)
{
    return a.count > P22_ASSAY_MAX_COMPONENTS ? P22_ASSAY_MAX_COMPONENTS : int(a.count);
}

static_assert(sizeof(P22_params) == 2146, "P22_params is 2146 bytes");
static_assert(sizeof(P22_status) == 372, "P22_status is 372 bytes");
static_assert(offsetof(P22_status, stab_flags) == 56, "P22_status layout");
static_assert(sizeof(P22_versions) == 415, "P22_versions is 415 bytes");
static_assert(sizeof(P22_date_time) == 24, "P22_date_time is 24 bytes");
static_assert(sizeof(P22_motion_sensor) == 44, "P22_motion_sensor is 44 bytes");
static_assert(sizeof(P22_wifi_ipv4_list) == 1653, "P22_wifi_ipv4_list is 1653 bytes");
static_assert(sizeof(P22_wifi_ipv6_list) == 1837, "P22_wifi_ipv6_list is 1837 bytes");
static_assert(sizeof(P22_usb_gadget_list) == 2117, "P22_usb_gadget_list is 2117 bytes");
static_assert(sizeof(P22_connect_code) == 255, "P22_connect_code is 255 bytes");
static_assert(sizeof(P22_check_calib) == 10, "P22_check_calib is 10 bytes");
static_assert(sizeof(P22_memory_usage) == 92, "P22_memory_usage is 92 bytes");
static_assert(sizeof(P22_calibration_method_name) == 324, "P22_calibration_method_name is 324 bytes");
static_assert(sizeof(P22_nuclib_entry) == 14444, "P22_nuclib_entry is 14444 bytes");
static_assert(sizeof(P22_expanded_spectrum_data) == 6124, "P22_expanded_spectrum_data is 6124 bytes");
static_assert(sizeof(P22_core_info_entry) == 340, "P22_core_info_entry is 340 bytes");
static_assert(sizeof(P22_virtual_components) == 776, "P22_virtual_components is 776 bytes");
static_assert(sizeof(P22_bt_inquiry_results) == 2308, "P22_bt_inquiry_results is 2308 bytes");
static_assert(sizeof(P22_keyboard_data) == 8, "P22_keyboard_data is 8 bytes");
static_assert(sizeof(P22_total_data) == 50, "P22_total_data is 50 bytes");
static_assert(sizeof(P22_pulse_data) == 8220, "P22_pulse_data is 8220 bytes");
static_assert(sizeof(P22_progress_indication) == 20, "P22_progress_indication is 20 bytes");
static_assert(sizeof(P22_message_event) == 259, "P22_message_event is 259 bytes");
static_assert(sizeof(P22_calibration_entry) == 142, "P22_calibration_entry is 142 bytes");
static_assert(offsetof(P22_calibration_entry, flags) == 74, "P22_calibration_entry layout");
static_assert(offsetof(P22_calibration_entry, spectrum_choice) == 140, "P22_calibration_entry layout");
static_assert(sizeof(P22_calibration_methods) == 1154, "P22_calibration_methods is 1154 bytes");
static_assert(offsetof(P22_calibration_methods, reserved_1152) == 1152, "P22_calibration_methods layout");
static_assert(sizeof(P22_calib_spectrum) == 4270, "P22_calib_spectrum is 4270 bytes");
static_assert(offsetof(P22_calib_spectrum, spectrum.counts) == 174, "P22_calib_spectrum layout");
static_assert(sizeof(P22_assay_component) == 32, "P22_assay_component is 32 bytes");
static_assert(sizeof(P22_assay_results) == 688, "P22_assay_results is 688 bytes");
static_assert(offsetof(P22_assay_results, components) == 48, "P22_assay_results layout");

#endif
