#ifndef ORVANE_PROTOCOLS_P11_RECORDS_H
#define ORVANE_PROTOCOLS_P11_RECORDS_H

// Records of the P11 generation (the PL-2), as the instrument lays them out:
// packed, little-endian, every field at its fixed byte offset. Texts are UTF-8
// in fixed fields, zero-filled when shorter and without a terminator when full.
// Bytes named reserved_<offset> are carried as they came.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#pragma pack(push, 1)

// Instrument user (record-store kind 13 of list 10; request of command 8460).
// The password is never shown, logged or exported.
typedef struct P11_users_entry {
    uint32_t id;                // 0: 0 in a record that creates a user
    uint32_t reserved_4;        // 4: 0 in records the console sends
    char name[32];              // 8
    char phone[32];             // 40
    char password[32];          // 72
    uint32_t operation;         // 104: 0 create, 1 modify (records the console sends)
} P11_users_entry;

// Identification metadata (record-store kind 15; request of command 8309).
typedef struct P11_ident_metadata_entry {
    uint8_t reserved_0[8];      // 0
    uint32_t user_id;           // 8: instrument user (kind 13), 0 = none
    char distance[32];          // 12
    char shielding[38];         // 44: to the end of the record
} P11_ident_metadata_entry;

// One nuclide of an identification.
typedef struct P11_ident_nuclide {
    uint8_t reserved_0[4];      // 0
    char name[32];              // 4
    uint32_t category;          // 36: 1 SNM, 2 industrial, 3 medical, 4 suspicious, 5 NORM, 6 fission product
    uint8_t reserved_40[52];    // 40
    float confidence;           // 92: percent
} P11_ident_nuclide;

// One identification template of the instrument's analysis.
typedef struct P11_ident_template {
    uint32_t used;              // 0
    uint8_t reserved_4[4];      // 4
    char name[36];              // 8
    double threshold;           // 44
} P11_ident_template;

#define P11_IDENTIFY_MAX_NUCLIDES 32
#define P11_IDENTIFY_MAX_TEMPLATES 64

// Stored identification record (record-store kind 2 of list 2). The counts of
// nuclides and templates may claim more than there is room for; readers clamp
// them to the arrays.
typedef struct P11_identify_entry {
    uint32_t id;                // 0: the record's own id
    uint32_t time;              // 4: seconds since 1970-01-01 00:00:00 UTC
    uint32_t ident_time;        // 8
    uint32_t note_id;           // 12: voice note, 0 = none
    uint32_t flags;             // 16
    uint32_t geiger_total;      // 20
    uint32_t neutrons_total;    // 24: neutron gross counts
    float dose;                 // 28
    uint32_t metadata_id;       // 32: metadata record (kind 15), 0 = none
    uint8_t reserved_36[64];    // 36
    uint32_t gps_satellites;    // 100
    float latitude;             // 104: degrees, negative = south
    float longitude;            // 108: degrees, negative = west
    float altitude;             // 112: metres
    uint8_t reserved_116[16];   // 116
    uint16_t fwhm_1024;         // 132: hundredths of a percent
    uint8_t reserved_134[24];   // 134
    float calibration_1024[3];  // 158: a0, a1, a2
    uint8_t reserved_170[68];   // 170
    uint32_t clock_time;        // 238: real time of the 1024-channel spectrum, microseconds
    uint32_t live_time;         // 242: live time of the 1024-channel spectrum, microseconds
    uint8_t reserved_246[110];  // 246
    uint32_t counts_1024[1024]; // 356
    uint32_t after_counts_1024; // 4452
    uint8_t reserved_4456[1024];// 4456
    uint16_t fwhm_256;          // 5480: hundredths of a percent
    uint8_t reserved_5482[24];  // 5482
    float calibration_256[3];   // 5506: a0, a1, a2
    uint8_t reserved_5518[68];  // 5518
    uint32_t clock_time_256;    // 5586
    uint32_t live_time_256;     // 5590
    uint8_t reserved_5594[110]; // 5594
    uint32_t counts_256[256];   // 5704
    uint8_t reserved_6728[4112];// 6728
    uint32_t nuclides_count;    // 10840
    P11_ident_nuclide nuclides[P11_IDENTIFY_MAX_NUCLIDES];   // 10844
    float gain;                 // 13916
    float high_voltage;         // 13920
    uint8_t analysis_version[4];   // 13924
    uint8_t templates_version[4];  // 13928
    uint32_t templates_count;   // 13932
    P11_ident_template templates[P11_IDENTIFY_MAX_TEMPLATES]; // 13936
} P11_identify_entry;

// First-responder identification (record-store kind 14 of list 8): the three
// identification records (kind 2) of one measurement.
typedef struct P11_ident_spect_entry {
    uint8_t reserved_0[4];      // 0
    uint32_t time;              // 4: seconds since 1970-01-01 00:00:00 UTC
    uint32_t sample_id;         // 8
    uint32_t background_id;     // 12
    uint32_t calibration_id;    // 16
    uint8_t reserved_20[6];     // 20
} P11_ident_spect_entry;

#define P11_SURVEY_MAX_SAMPLES 60
#define P11_SURVEY_GPS_SLOT 32

// The first 16 bytes of a survey sample's 32-byte GPS slot.
typedef struct P11_survey_fix {
    uint32_t satellites;        // 0
    float latitude;             // 4: degrees, negative = south
    float longitude;            // 8: degrees, negative = west
    float altitude;             // 12: metres
} P11_survey_fix;

// Survey (record-store kind 3 of list 1): one-second samples from the start time.
// The last GPS slot is cut to 28 bytes by the record's end; read the fixes with
// P11_survey_fix_at and the count with P11_survey_count.
typedef struct P11_survey_entry {
    uint8_t reserved_0[4];      // 0
    uint32_t time;              // 4: start, seconds since 1970 UTC; sample i at time + i
    int32_t count;              // 8: samples
    uint8_t reserved_12[64];    // 12
    uint32_t note_id[P11_SURVEY_MAX_SAMPLES];     // 76: 0 = no voice note
    uint32_t flags[P11_SURVEY_MAX_SAMPLES];       // 316
    uint32_t gamma[P11_SURVEY_MAX_SAMPLES];       // 556: NaI counts
    uint32_t geiger[P11_SURVEY_MAX_SAMPLES];      // 796
    uint32_t neutrons[P11_SURVEY_MAX_SAMPLES];    // 1036
    float dose[P11_SURVEY_MAX_SAMPLES];           // 1276
    float dose_rate[P11_SURVEY_MAX_SAMPLES];      // 1516
    uint8_t reserved_1756[4];   // 1756
    uint8_t gps[1916];          // 1760: P11_SURVEY_GPS_SLOT bytes per sample
} P11_survey_entry;

#define P11_ALARM_MAX_SAMPLES 240

// Alarm (record-store kind 4 of list 4). Bits 0-15 of `alarms` name the levels.
typedef struct P11_alarm_entry {
    uint8_t reserved_0[8];      // 0
    uint32_t time;              // 8: seconds since 1970 UTC
    uint32_t alarms;            // 12: bit word
    uint32_t count;             // 16: samples (see P11_alarm_count)
    uint32_t note_id;           // 20: 0 = no voice note
    uint8_t reserved_24[68];    // 24
    uint32_t gps_satellites;    // 92
    float latitude;             // 96
    float longitude;            // 100
    float altitude;             // 104
    uint8_t reserved_108[972];  // 108
    uint32_t gamma[P11_ALARM_MAX_SAMPLES];        // 1080
    uint32_t geiger[P11_ALARM_MAX_SAMPLES];       // 2040
    uint32_t neutrons[P11_ALARM_MAX_SAMPLES];     // 3000
    float dose[P11_ALARM_MAX_SAMPLES];            // 3960
    float dose_rate[P11_ALARM_MAX_SAMPLES];       // 4920
    uint8_t reserved_5880[7680];                  // 5880
} P11_alarm_entry;

#define P11_LOG_TEXT_SIZE 256

// System log line (record-store kind 5 of list 3).
typedef struct P11_system_log_entry {
    uint8_t reserved_0[4];      // 0
    uint32_t time;              // 4: seconds since 1970 UTC
    uint8_t reserved_8[16];     // 8
    char text[P11_LOG_TEXT_SIZE];  // 24: UTF-8, unterminated when full
} P11_system_log_entry;

// Calibration log line (record-store kind 10 of list 7); its time is not aligned:
// read it with P11_calib_log_time.
typedef struct P11_calib_log_entry {
    uint8_t reserved_0[6];      // 0
    uint8_t time[4];            // 6: seconds since 1970 UTC, little-endian
    uint8_t reserved_10[16];    // 10
    char text[P11_LOG_TEXT_SIZE];  // 26
} P11_calib_log_entry;

#define P11_STAB_BODY_OFFSET 24
#define P11_STAB_BODY_SIZE 3840

// Stabilisation log entry (record-store kind 9 of list 6). Bytes 24 to 3863 (the
// body, flags and state included) go unchanged into the stabilisation file.
typedef struct P11_stab_log_entry {
    uint8_t reserved_0[4];      // 0
    uint32_t time;              // 4: seconds since 1970 UTC
    uint8_t reserved_8[16];     // 8
    uint32_t flags;             // 24: bit 5 enabled, bits 9-18 events
    uint8_t reserved_28[2536];  // 28
    int32_t state;              // 2564: 0 not stable ... 5 stable
    uint8_t reserved_2568[1296];// 2568
} P11_stab_log_entry;

#pragma pack(pop)

static_assert(sizeof(P11_users_entry) == 108, "P11_users_entry is 108 bytes");
static_assert(offsetof(P11_users_entry, name) == 8, "P11_users_entry layout");
static_assert(offsetof(P11_users_entry, phone) == 40, "P11_users_entry layout");
static_assert(offsetof(P11_users_entry, password) == 72, "P11_users_entry layout");
static_assert(offsetof(P11_users_entry, operation) == 104, "P11_users_entry layout");
static_assert(sizeof(P11_ident_metadata_entry) == 82, "P11_ident_metadata_entry is 82 bytes");
static_assert(offsetof(P11_ident_metadata_entry, user_id) == 8, "P11_ident_metadata_entry layout");
static_assert(offsetof(P11_ident_metadata_entry, distance) == 12, "P11_ident_metadata_entry layout");
static_assert(offsetof(P11_ident_metadata_entry, shielding) == 44, "P11_ident_metadata_entry layout");
static_assert(sizeof(P11_ident_nuclide) == 96, "P11_ident_nuclide is 96 bytes");
static_assert(sizeof(P11_ident_template) == 52, "P11_ident_template is 52 bytes");
static_assert(offsetof(P11_ident_template, threshold) == 44, "P11_ident_template layout");
static_assert(sizeof(P11_identify_entry) == 17264, "P11_identify_entry is 17264 bytes");
static_assert(offsetof(P11_identify_entry, neutrons_total) == 24, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, metadata_id) == 32, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, latitude) == 104, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, altitude) == 112, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, fwhm_1024) == 132, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, calibration_1024) == 158, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, clock_time) == 238, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, live_time) == 242, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, counts_1024) == 356, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, after_counts_1024) == 4452, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, fwhm_256) == 5480, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, calibration_256) == 5506, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, clock_time_256) == 5586, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, counts_256) == 5704, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, nuclides_count) == 10840, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, nuclides[0].name) == 10848, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, nuclides[0].category) == 10880, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, nuclides[0].confidence) == 10936, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, gain) == 13916, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, high_voltage) == 13920, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, analysis_version) == 13924, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, templates_version) == 13928, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, templates_count) == 13932, "P11_identify_entry layout");
static_assert(offsetof(P11_identify_entry, templates) == 13936, "P11_identify_entry layout");
static_assert(sizeof(P11_ident_spect_entry) == 26, "P11_ident_spect_entry is 26 bytes");
static_assert(offsetof(P11_ident_spect_entry, time) == 4, "P11_ident_spect_entry layout");
static_assert(offsetof(P11_ident_spect_entry, sample_id) == 8, "P11_ident_spect_entry layout");
static_assert(offsetof(P11_ident_spect_entry, background_id) == 12, "P11_ident_spect_entry layout");
static_assert(offsetof(P11_ident_spect_entry, calibration_id) == 16, "P11_ident_spect_entry layout");
static_assert(sizeof(P11_survey_fix) == 16, "P11_survey_fix is 16 bytes");
static_assert(sizeof(P11_survey_entry) == 3676, "P11_survey_entry is 3676 bytes");
static_assert(offsetof(P11_survey_entry, time) == 4, "P11_survey_entry layout");
static_assert(offsetof(P11_survey_entry, count) == 8, "P11_survey_entry layout");
static_assert(offsetof(P11_survey_entry, note_id) == 76, "P11_survey_entry layout");
static_assert(offsetof(P11_survey_entry, flags) == 316, "P11_survey_entry layout");
static_assert(offsetof(P11_survey_entry, gamma) == 556, "P11_survey_entry layout");
static_assert(offsetof(P11_survey_entry, geiger) == 796, "P11_survey_entry layout");
static_assert(offsetof(P11_survey_entry, neutrons) == 1036, "P11_survey_entry layout");
static_assert(offsetof(P11_survey_entry, dose) == 1276, "P11_survey_entry layout");
static_assert(offsetof(P11_survey_entry, dose_rate) == 1516, "P11_survey_entry layout");
static_assert(offsetof(P11_survey_entry, gps) == 1760, "P11_survey_entry layout");
static_assert(offsetof(P11_survey_entry, gps) + (P11_SURVEY_MAX_SAMPLES - 1) * P11_SURVEY_GPS_SLOT +
                      sizeof(P11_survey_fix) <= sizeof(P11_survey_entry),
              "every survey fix lies inside the record");
static_assert(sizeof(P11_alarm_entry) == 13560, "P11_alarm_entry is 13560 bytes");
static_assert(offsetof(P11_alarm_entry, time) == 8, "P11_alarm_entry layout");
static_assert(offsetof(P11_alarm_entry, alarms) == 12, "P11_alarm_entry layout");
static_assert(offsetof(P11_alarm_entry, count) == 16, "P11_alarm_entry layout");
static_assert(offsetof(P11_alarm_entry, note_id) == 20, "P11_alarm_entry layout");
static_assert(offsetof(P11_alarm_entry, gps_satellites) == 92, "P11_alarm_entry layout");
static_assert(offsetof(P11_alarm_entry, altitude) == 104, "P11_alarm_entry layout");
static_assert(offsetof(P11_alarm_entry, gamma) == 1080, "P11_alarm_entry layout");
static_assert(offsetof(P11_alarm_entry, geiger) == 2040, "P11_alarm_entry layout");
static_assert(offsetof(P11_alarm_entry, neutrons) == 3000, "P11_alarm_entry layout");
static_assert(offsetof(P11_alarm_entry, dose) == 3960, "P11_alarm_entry layout");
static_assert(offsetof(P11_alarm_entry, dose_rate) == 4920, "P11_alarm_entry layout");
static_assert(sizeof(P11_system_log_entry) == 280, "P11_system_log_entry is 280 bytes");
static_assert(offsetof(P11_system_log_entry, time) == 4, "P11_system_log_entry layout");
static_assert(offsetof(P11_system_log_entry, text) == 24, "P11_system_log_entry layout");
static_assert(sizeof(P11_calib_log_entry) == 282, "P11_calib_log_entry is 282 bytes");
static_assert(offsetof(P11_calib_log_entry, time) == 6, "P11_calib_log_entry layout");
static_assert(offsetof(P11_calib_log_entry, text) == 26, "P11_calib_log_entry layout");
static_assert(sizeof(P11_stab_log_entry) == 3864, "P11_stab_log_entry is 3864 bytes");
static_assert(offsetof(P11_stab_log_entry, time) == 4, "P11_stab_log_entry layout");
static_assert(offsetof(P11_stab_log_entry, flags) == P11_STAB_BODY_OFFSET, "P11_stab_log_entry layout");
static_assert(offsetof(P11_stab_log_entry, state) == 2564, "P11_stab_log_entry layout");
static_assert(P11_STAB_BODY_OFFSET + P11_STAB_BODY_SIZE == sizeof(P11_stab_log_entry), "the body ends the entry");

// ---- Records of the protocol (P11Protocol) ------------------------------------------

#pragma pack(push, 1)

// 8201 reply, 8202 request; the other fields are the PL-2 parameter page's.
typedef struct P11_params {
    uint16_t ident_time;        // 0: identify time, also the length of an accumulation
    uint8_t data[1406];         // 2
} P11_params;

typedef struct P11_status { uint8_t data[356]; } P11_status;      // 8203 reply, event 10007
// 8001 reply: the firmware version text first; from byte 128 a text of which the
// stabilisation file takes at most 5 bytes.
typedef struct P11_versions { char text[447]; } P11_versions;
// 8002 and 8012 replies, 8003 and 8013 requests: one record for the time and the date.
typedef struct P11_date_time { uint8_t data[24]; } P11_date_time;
typedef struct P11_motion_sensor { uint8_t data[44]; } P11_motion_sensor;
typedef struct P11_wifi_ipv4_list { uint8_t data[1653]; } P11_wifi_ipv4_list;
typedef struct P11_wifi_ipv6_list { uint8_t data[1837]; } P11_wifi_ipv6_list;
typedef struct P11_usb_gadget_list { uint8_t data[2117]; } P11_usb_gadget_list;
typedef struct P11_check_calib { uint8_t data[10]; } P11_check_calib;
typedef struct P11_memory_usage { uint8_t data[88]; } P11_memory_usage;
typedef struct P11_list_files { uint8_t data[1348]; } P11_list_files;   // 8480 reply

// Event 10003: a key pressed on the instrument (Linux input key codes).
typedef struct P11_keyboard_data {
    uint8_t reserved_0[4];      // 0
    uint32_t key;               // 4
} P11_keyboard_data;

// Event 10005.
typedef struct P11_total_data {
    uint8_t reserved_0[2];      // 0
    int32_t gamma;              // 2
    int32_t geiger;             // 6
    uint8_t reserved_10[4];     // 10
    int32_t neutrons;           // 14
    uint8_t reserved_18[24];    // 18
} P11_total_data;

#define P11_PULSE_MAX_SAMPLES 2048

// Event 10006: neutron ADC samples.
typedef struct P11_pulse_data {
    uint8_t reserved_0[2];      // 0
    uint16_t count;             // 2: at most 2048 (see P11_pulse_count)
    uint8_t reserved_4[24];     // 4
    int32_t samples[P11_PULSE_MAX_SAMPLES];  // 28
} P11_pulse_data;

// Event 10012; kind 1: the instrument is retrieving indices.
typedef struct P11_progress_indication {
    uint32_t kind;              // 0
    uint32_t progress;          // 4: percent
    uint32_t flag;              // 8: 0 = show the progress
    uint8_t reserved_12[8];     // 12
} P11_progress_indication;

typedef struct P11_connman_data { uint8_t data[638]; } P11_connman_data;   // event 10013
typedef struct P11_cs_calib_data { uint8_t data[12]; } P11_cs_calib_data; // event 10015

// The spectrum of events 10002 and 10008 (no kind word); decoded into a Spectrum.
typedef struct P11_spectrum_data {
    uint32_t channels;          // 0: at most 1024
    uint16_t fwhm_cs137;        // 4: hundredths
    uint16_t sequence_number;   // 6
    uint32_t acc_total;         // 8: accumulated total count (10008)
    float dose;                 // 12
    uint8_t reserved_16[2];     // 16
    int32_t geiger_total;       // 18
    int32_t neutrons_total;     // 22
    float dr_sum;               // 26: summed dose rate
    uint8_t reserved_30[12];    // 30
    int32_t cs_calib_status;    // 42
    int32_t cs_calib_result;    // 46
    uint8_t reserved_50[60];    // 50
    uint32_t clock_time;        // 110
    uint32_t live_time;         // 114
    uint8_t reserved_118[46];   // 118
    uint32_t total_count;       // 164
    uint8_t reserved_168[60];   // 168
    uint32_t counts[1024];      // 228
} P11_spectrum_data;

#pragma pack(pop)

// Lists and record kinds of the PL-2 record store.
enum P11_list { P11_LIST_SURVEY = 1, P11_LIST_IDENTIFY = 2, P11_LIST_LOG = 3, P11_LIST_ALARM = 4,
                P11_LIST_STAB = 6, P11_LIST_CALIB = 7, P11_LIST_IDENT_SPECTRA = 8, P11_LIST_USERS = 10 };
enum P11_kind { P11_KIND_IDS = 1, P11_KIND_IDENTIFY = 2, P11_KIND_SURVEY = 3, P11_KIND_ALARM = 4,
                P11_KIND_LOG = 5, P11_KIND_NOTE = 6, P11_KIND_SCREEN = 8, P11_KIND_STAB = 9, P11_KIND_CALIB = 10,
                P11_KIND_USER = 13, P11_KIND_IDENT_SPECTRUM = 14, P11_KIND_METADATA = 15 };

inline int P11_pulse_count(const P11_pulse_data &p)
{
    return p.count > P11_PULSE_MAX_SAMPLES ? P11_PULSE_MAX_SAMPLES : int(p.count);
}

inline int P11_survey_count(const P11_survey_entry &s)
{
    return s.count < 0 ? 0 : s.count > P11_SURVEY_MAX_SAMPLES ? P11_SURVEY_MAX_SAMPLES : int(s.count);
}
// The fix of sample i (0 to 59).
inline P11_survey_fix P11_survey_fix_at(const P11_survey_entry &s, int i)
{
    P11_survey_fix f;
    memset(&f, 0, sizeof f);
    if (i >= 0 && i < P11_SURVEY_MAX_SAMPLES) memcpy(&f, s.gps + size_t(i) * P11_SURVEY_GPS_SLOT, sizeof f);
    return f;
}
inline int P11_alarm_count(const P11_alarm_entry &a)
{
    return a.count > P11_ALARM_MAX_SAMPLES ? P11_ALARM_MAX_SAMPLES : int(a.count);
}
inline int P11_nuclide_count(const P11_identify_entry &e)
{
    return e.nuclides_count > P11_IDENTIFY_MAX_NUCLIDES ? P11_IDENTIFY_MAX_NUCLIDES : int(e.nuclides_count);
}
inline uint32_t P11_calib_log_time(const P11_calib_log_entry &e)
{
    uint32_t t;
    memcpy(&t, e.time, sizeof t);
    return t;
}

// Clears a user record once a page no longer needs it, so that its password does
// not stay in memory.
void P11_wipe_user(P11_users_entry *user);

static_assert(sizeof(P11_params) == 1408, "P11_params is 1408 bytes");
static_assert(sizeof(P11_status) == 356, "P11_status is 356 bytes");
static_assert(sizeof(P11_versions) == 447, "P11_versions is 447 bytes");
static_assert(sizeof(P11_date_time) == 24, "P11_date_time is 24 bytes");
static_assert(sizeof(P11_motion_sensor) == 44, "P11_motion_sensor is 44 bytes");
static_assert(sizeof(P11_wifi_ipv4_list) == 1653, "P11_wifi_ipv4_list is 1653 bytes");
static_assert(sizeof(P11_wifi_ipv6_list) == 1837, "P11_wifi_ipv6_list is 1837 bytes");
static_assert(sizeof(P11_usb_gadget_list) == 2117, "P11_usb_gadget_list is 2117 bytes");
static_assert(sizeof(P11_check_calib) == 10, "P11_check_calib is 10 bytes");
static_assert(sizeof(P11_memory_usage) == 88, "P11_memory_usage is 88 bytes");
static_assert(sizeof(P11_list_files) == 1348, "P11_list_files is 1348 bytes");
static_assert(sizeof(P11_keyboard_data) == 8, "P11_keyboard_data is 8 bytes");
static_assert(sizeof(P11_total_data) == 42, "P11_total_data is 42 bytes");
static_assert(offsetof(P11_total_data, neutrons) == 14, "P11_total_data layout");
static_assert(sizeof(P11_pulse_data) == 8220, "P11_pulse_data is 8220 bytes");
static_assert(sizeof(P11_progress_indication) == 20, "P11_progress_indication is 20 bytes");
static_assert(sizeof(P11_connman_data) == 638, "P11_connman_data is 638 bytes");
static_assert(sizeof(P11_cs_calib_data) == 12, "P11_cs_calib_data is 12 bytes");
static_assert(offsetof(P11_spectrum_data, clock_time) == 110, "P11_spectrum_data layout");
static_assert(offsetof(P11_spectrum_data, total_count) == 164, "P11_spectrum_data layout");
static_assert(offsetof(P11_spectrum_data, counts) == 228, "P11_spectrum_data layout");

#endif
