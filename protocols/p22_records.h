#ifndef ORVANE_PROTOCOLS_P22_RECORDS_H
#define ORVANE_PROTOCOLS_P22_RECORDS_H

// Records of the P22 generation (the VN-8 Mk2 family), as the instruments lay
// them out: packed, little-endian, every field at its fixed byte offset.
// Bytes named reserved_<offset> are carried as they came.

#include "protocols/p12_records.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#pragma pack(push, 1)

// One spectrum block: the payload of the spectrum event after its kind word,
// and each of the three spectra inside a stored identification record; laid out as P12's.
struct P22_spectrum_data : P12_spectrum_data {};

// A peak found by the instrument's identification: laid out as P12's.
struct P22_identify_peak : P12_identify_peak {};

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

// One component of an assay result: laid out as P12's (std_dev the uncertainty,
// one standard deviation; limit_flag 1 the value is a limit).
struct P22_assay_component : P12_assay_component {};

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

// ---- Stored records of the other lists ----------------------------------------------
// Kinds and lists as P12's (P12_list, P12_kind): assay 11 of list 8, survey 3 of
// list 1 with its on-the-fly assays 19, alarm 4 of list 4, system log 5 of list 3,
// stabilisation 9 of list 6, calibration log 10 of list 7.

#define P22_SURVEY_MAX_POINTS 60
#define P22_ALARM_MAX_HISTORY 240

#pragma pack(push, 1)

// Stored assay record (kind 11): the identification's 228-byte head, the results
// and two spectrum blocks.
typedef struct P22_assay_entry {
    uint8_t reserved_0[4];      // 0
    uint32_t time;              // 4: seconds since 1970-01-01 00:00:00 UTC
    uint32_t assay_time;        // 8
    uint32_t note_id;           // 12: 0 = no voice note
    uint32_t flags;             // 16
    float dose;                 // 20: nano-gray
    float dose_rate;            // 24: nano-gray per hour
    int32_t dose_unit;          // 28
    uint8_t reserved_32[136];   // 32
    int32_t gps_status;         // 168: fix quality bits 0-5, HDOP x 100 bits 6-20
    int32_t gps_satellites;     // 172: 0 = no fix
    double latitude;            // 176
    double longitude;           // 184
    double altitude;            // 192
    uint8_t reserved_200[28];   // 200
    P22_assay_results results;          // 228
    P22_spectrum_data spectrum_1024;    // 916
    P22_spectrum_data spectrum_256;     // 5136: only its first 256 counts are used
} P22_assay_entry;

// The fix of one survey point.
typedef struct P22_survey_gps {
    int32_t gps_status;         // 0: fix quality bits 0-5, HDOP x 100 bits 6-20
    int32_t satellites;         // 4
    double latitude;            // 8: degrees, north positive
    double longitude;           // 16: degrees, east positive
    double altitude;            // 24: metres
    uint8_t reserved_32[28];    // 32
} P22_survey_gps;

// Stored survey (kind 3): up to 60 points one second apart.
typedef struct P22_survey_entry {
    uint32_t number;                                   // 0: the record's own id
    uint32_t time;                                     // 4: point 0, seconds since 1970, UTC
    uint32_t points;                                   // 8: see P22_survey_point_count
    int32_t dose_unit;                                 // 12
    uint8_t reserved_16[60];                           // 16
    uint32_t note_id[P22_SURVEY_MAX_POINTS];           // 76: 0 = no voice note
    uint32_t flags[P22_SURVEY_MAX_POINTS];             // 316
    uint32_t nai[P22_SURVEY_MAX_POINTS];               // 556: gamma totals
    uint32_t gm[P22_SURVEY_MAX_POINTS];                // 796
    uint32_t neutron[P22_SURVEY_MAX_POINTS];           // 1036
    float dose[P22_SURVEY_MAX_POINTS];                 // 1276
    float dose_rate[P22_SURVEY_MAX_POINTS];            // 1516: per hour
    P22_survey_gps gps[P22_SURVEY_MAX_POINTS];         // 1756
} P22_survey_entry;

// A survey's on-the-fly assays (kind 19 of the survey's id), entry k of point k.
typedef struct P22_onfly_assays {
    P22_assay_results entries[P22_SURVEY_MAX_POINTS];
} P22_onfly_assays;

// Stored alarm (kind 4) with the histories around it.
typedef struct P22_alarm_entry {
    uint8_t reserved_0[4];                        // 0
    uint32_t id;                                  // 4
    uint32_t time;                                // 8: seconds since 1970, UTC
    uint32_t flags;                               // 12: levels crossed, bits 0-15
    uint32_t history;                             // 16: see P22_alarm_history_count
    uint32_t note_id;                             // 20: 0 = no voice note
    uint8_t reserved_24[68];                      // 24
    int32_t satellites;                           // 92
    double latitude;                              // 96: WGS84 degrees
    double longitude;                             // 104
    double altitude;                              // 112: metres
    uint8_t reserved_120[988];                    // 120
    uint32_t gamma[P22_ALARM_MAX_HISTORY];        // 1108: NaI counts
    uint32_t gm[P22_ALARM_MAX_HISTORY];           // 2068
    uint32_t neutron[P22_ALARM_MAX_HISTORY];      // 3028
    float dose[P22_ALARM_MAX_HISTORY];            // 3988
    float dose_rate[P22_ALARM_MAX_HISTORY];       // 4948
    uint8_t reserved_5908[14400];                 // 5908
    P22_spectrum_data spectrum;                   // 20308
    P22_spectrum_data second_spectrum;            // 24528: not read
} P22_alarm_entry;

#pragma pack(pop)

// Laid out as P12's: the stabilisation (kind 9, its second block the compressed
// 256-channel spectrum), the system log line (kind 5) and the calibration log
// line (kind 10; its time unaligned, read it with P12_calib_log_time).
struct P22_stab_entry : P12_stab_entry {};
struct P22_log_entry : P12_log_entry {};
struct P22_calib_entry : P12_calib_log_entry {};

// Counts from the instrument, clamped to their record.
inline int P22_identify_peak_count(const P22_identify_results &r)
{
    return r.peaks_count > P22_IDENTIFY_MAX_PEAKS ? P22_IDENTIFY_MAX_PEAKS : int(r.peaks_count);
}
inline int P22_identify_nuclide_count(const P22_identify_results &r)
{
    return r.nuclides_count > P22_IDENTIFY_MAX_NUCLIDES ? P22_IDENTIFY_MAX_NUCLIDES : int(r.nuclides_count);
}
inline int P22_survey_point_count(const P22_survey_entry &s)
{
    return s.points > P22_SURVEY_MAX_POINTS ? P22_SURVEY_MAX_POINTS : int(s.points);
}
inline int P22_alarm_history_count(const P22_alarm_entry &a)
{
    return a.history > P22_ALARM_MAX_HISTORY ? P22_ALARM_MAX_HISTORY : int(a.history);
}

// The parameter record's model word (u32 at 14: 1 VN-5, 2 VN-6, 3 VN-8, 4 HZ-5,
// 5 HZ-6) and feature byte (byte 19).
enum P22_feature {
    P22_FEATURE_IDENTIFY = 0x01, P22_FEATURE_ASSAY = 0x02, P22_FEATURE_GM = 0x04, P22_FEATURE_NEUTRONS = 0x08
};
inline uint32_t P22_model(const P22_params &p) { return HH_get_u32(p.data + 14); }
inline uint8_t P22_features(const P22_params &p) { return p.data[19]; }

// More of the parameter record: the option word (u32 at 18, whose byte 19 is the
// feature byte above), the user library in use (u32 at 26, 0: none), the high
// voltage (float at 584), the gain (float at 596) and the peak search's default
// FWHM in percent (float at 600).
enum P22_option {
    P22_OPTION_NAI = 1u << 0, P22_OPTION_BGO = 1u << 1, P22_OPTION_IDENTIFY = 1u << 8, P22_OPTION_ASSAY = 1u << 9,
    P22_OPTION_GM = 1u << 10, P22_OPTION_NEUTRONS = 1u << 11
};
#define P22_PARAMS_USE_NUCLIB 26
inline uint32_t P22_options(const P22_params &p) { return HH_get_u32(p.data + 18); }
inline float P22_params_float(const P22_params &p, int offset)
{
    float f;
    memcpy(&f, p.data + offset, sizeof f);
    return f;
}
inline float P22_high_voltage(const P22_params &p) { return P22_params_float(p, 584); }
inline float P22_gain(const P22_params &p) { return P22_params_float(p, 596); }
inline float P22_search_fwhm(const P22_params &p) { return P22_params_float(p, 600); }

static_assert(sizeof(P22_assay_entry) == 9356, "P22_assay_entry is 9356 bytes");
static_assert(offsetof(P22_assay_entry, time) == 4, "P22_assay_entry layout");
static_assert(offsetof(P22_assay_entry, dose_unit) == 28, "P22_assay_entry layout");
static_assert(offsetof(P22_assay_entry, gps_status) == 168, "P22_assay_entry layout");
static_assert(offsetof(P22_assay_entry, gps_satellites) == 172, "P22_assay_entry layout");
static_assert(offsetof(P22_assay_entry, latitude) == 176, "P22_assay_entry layout");
static_assert(offsetof(P22_assay_entry, longitude) == 184, "P22_assay_entry layout");
static_assert(offsetof(P22_assay_entry, altitude) == 192, "P22_assay_entry layout");
static_assert(offsetof(P22_assay_entry, results) == 228, "P22_assay_entry layout");
static_assert(offsetof(P22_assay_entry, results.method_name) == 230, "P22_assay_entry layout");
static_assert(offsetof(P22_assay_entry, results.components) == 276, "P22_assay_entry layout");
static_assert(offsetof(P22_assay_entry, spectrum_1024) == 916, "P22_assay_entry layout");
static_assert(offsetof(P22_assay_entry, spectrum_256) == 5136, "P22_assay_entry layout");
static_assert(sizeof(P22_survey_gps) == 60, "P22_survey_gps is 60 bytes");
static_assert(offsetof(P22_survey_gps, latitude) == 8, "P22_survey_gps layout");
static_assert(offsetof(P22_survey_gps, longitude) == 16, "P22_survey_gps layout");
static_assert(offsetof(P22_survey_gps, altitude) == 24, "P22_survey_gps layout");
static_assert(sizeof(P22_survey_entry) == 5356, "P22_survey_entry is 5356 bytes");
static_assert(offsetof(P22_survey_entry, points) == 8, "P22_survey_entry layout");
static_assert(offsetof(P22_survey_entry, dose_unit) == 12, "P22_survey_entry layout");
static_assert(offsetof(P22_survey_entry, note_id) == 76, "P22_survey_entry layout");
static_assert(offsetof(P22_survey_entry, flags) == 316, "P22_survey_entry layout");
static_assert(offsetof(P22_survey_entry, nai) == 556, "P22_survey_entry layout");
static_assert(offsetof(P22_survey_entry, gm) == 796, "P22_survey_entry layout");
static_assert(offsetof(P22_survey_entry, neutron) == 1036, "P22_survey_entry layout");
static_assert(offsetof(P22_survey_entry, dose) == 1276, "P22_survey_entry layout");
static_assert(offsetof(P22_survey_entry, dose_rate) == 1516, "P22_survey_entry layout");
static_assert(offsetof(P22_survey_entry, gps) == 1756, "P22_survey_entry layout");
static_assert(sizeof(P22_onfly_assays) == 41280, "P22_onfly_assays is 41280 bytes");
static_assert(sizeof(P22_alarm_entry) == 28748, "P22_alarm_entry is 28748 bytes");
static_assert(offsetof(P22_alarm_entry, id) == 4, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, time) == 8, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, flags) == 12, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, history) == 16, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, note_id) == 20, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, satellites) == 92, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, latitude) == 96, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, longitude) == 104, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, altitude) == 112, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, gamma) == 1108, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, gm) == 2068, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, neutron) == 3028, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, dose) == 3988, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, dose_rate) == 4948, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, spectrum) == 20308, "P22_alarm_entry layout");
static_assert(offsetof(P22_alarm_entry, second_spectrum) == 24528, "P22_alarm_entry layout");
static_assert(sizeof(P22_stab_entry) == 8480, "P22_stab_entry is 8480 bytes");
static_assert(offsetof(P22_stab_entry, time) == 4 && offsetof(P22_stab_entry, result) == 8 &&
                  offsetof(P22_stab_entry, pattern) == 12 && offsetof(P22_stab_entry, selected_peak) == 16 &&
                  offsetof(P22_stab_entry, found_peak) == 20 && offsetof(P22_stab_entry, hv_old) == 24 &&
                  offsetof(P22_stab_entry, hv_new) == 28 && offsetof(P22_stab_entry, gain_old) == 32 &&
                  offsetof(P22_stab_entry, gain_new) == 36,
              "P22_stab_entry layout");
static_assert(offsetof(P22_stab_entry, spectrum_1024) == 40, "P22_stab_entry layout");
static_assert(offsetof(P22_stab_entry, spectrum_256) == 4260, "P22_stab_entry layout");
static_assert(sizeof(P22_log_entry) == 280, "P22_log_entry is 280 bytes");
static_assert(offsetof(P22_log_entry, time) == 4 && offsetof(P22_log_entry, text) == 24, "P22_log_entry layout");
static_assert(sizeof(P22_calib_entry) == 282, "P22_calib_entry is 282 bytes");
static_assert(offsetof(P22_calib_entry, time) == 6 && offsetof(P22_calib_entry, text) == 26, "P22_calib_entry layout");
static_assert(offsetof(P22_expanded_spectrum_data, fwhm_cs137) == 4 && offsetof(P22_expanded_spectrum_data, counts) == 124,
              "P22_expanded_spectrum_data layout");
static_assert(offsetof(P22_spectrum_data, fwhm_cs137) == 4, "P22_spectrum_data layout");
static_assert(sizeof(P22_identify_peak) == 37 && offsetof(P22_identify_peak, energy) == 8 &&
                  offsetof(P22_identify_peak, area) == 12 && offsetof(P22_identify_peak, fwhm) == 20,
              "P22_identify_peak layout");
static_assert(offsetof(P22_identify_nuclide, confidence) == 20, "P22_identify_nuclide layout");
static_assert(offsetof(P22_identify_entry, ident_time) == 8 && offsetof(P22_identify_entry, note_id) == 12 &&
                  offsetof(P22_identify_entry, flags) == 16 && offsetof(P22_identify_entry, dose) == 20 &&
                  offsetof(P22_identify_entry, dose_rate) == 24 && offsetof(P22_identify_entry, dose_unit) == 28 &&
                  offsetof(P22_identify_entry, geiger_total) == 32 && offsetof(P22_identify_entry, neutrons_total) == 36,
              "P22_identify_entry layout");
static_assert(offsetof(P22_identify_entry, spectrum_256) == 4448 && offsetof(P22_identify_entry, background) == 8668,
              "P22_identify_entry layout");
static_assert(offsetof(P22_assay_component, unit) == 8 && offsetof(P22_assay_component, value) == 16 &&
                  offsetof(P22_assay_component, std_dev) == 20 && offsetof(P22_assay_component, limit_flag) == 24,
              "P22_assay_component layout");
static_assert(offsetof(P22_progress_indication, flag) == 8, "P22_progress_indication layout");

#endif
