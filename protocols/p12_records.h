#ifndef ORVANE_PROTOCOLS_P12_RECORDS_H
#define ORVANE_PROTOCOLS_P12_RECORDS_H

// Records of the P12 generation (HZ-8, BW-73, BW-74), as the instruments lay them
// out: packed, little-endian, every field at its fixed byte offset, each record as
// long as the command or event that carries it. Bytes named reserved_<offset> mean
// nothing to the console and go back to the instrument as they came: a page that
// changes a record reads it whole, changes its own fields and writes it whole.
// Texts are byte fields read up to their first zero byte or their full width.

#include "protocols/hh_comm.h"
#include "protocols/hh_records.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#pragma pack(push, 1)

// ---- Parameters (8201 reply, 8202 request) -----------------------------------------

// The configuration record. Keys of the parameter page in the comments.
typedef struct P12_params {
    uint16_t ident_time;                    // 0: identification time, 1 to 999
    uint16_t dose_units;                    // 2: 0 Gy, 1 Sv, 2 R, 3 rem
    uint8_t reserved_4[2];                  // 4
    uint32_t branding;                      // 6: 0 HZ-8, else a partner branding (BW-73/BW-74 by detector)
    uint8_t reserved_10[4];                 // 10
    uint32_t model;                         // 14: byte 14 detector (0 NaI 3x3, 1 NaI S 2x2, 2 BGO S 2x2),
                                            //     bit 8 the identification option
    uint32_t timezone;                      // 18: index 0 to 24, UTC offset = index - 12 h
    uint32_t use_nuclib;                    // 22: active user nuclide library id, 0 = none
    uint32_t core_mode;                     // 26
    uint8_t reserved_30[4];                 // 30
    uint32_t cloud_mode;                    // 34
    char cloud_address[64];                 // 38
    uint32_t core_mode_auto_inc;            // 102
    uint32_t cloud_update_time;             // 106: ms
    uint32_t cloud_autodelete;              // 110
    uint8_t reserved_114[20];               // 114
    uint16_t contrast;                      // 134: 0 colour, 1 monochromatic, 2 automatic
    uint16_t usb_mode;                      // 136: 0 direct, 1 Ethernet, 2 serial
    uint16_t internal_gps;                  // 138: 0 off, 1 on (see external_gps)
    uint32_t lightint_thr1;                 // 140
    uint32_t lightint_thr2;                 // 144
    uint32_t onfly_buff_len;                // 148
    uint32_t onfly_interval;                // 152
    uint32_t onfly_mode;                    // 156
    uint32_t external_gps;                  // 160: non-zero = the external (Bluetooth) receiver
    char bt_gps_addr[32];                   // 164
    uint32_t cloud_scale_port;              // 196
    char cloud_scale_ip[32];                // 200
    uint8_t reserved_232[36];               // 232
    uint32_t bg_const;                      // 268: minutes
    uint16_t bg_acquire;                    // 272: seconds
    uint16_t bg_floating;                   // 274
    uint8_t reserved_276[20];               // 276
    float gamma_hv;                         // 296: volts
    float gamma_gain;                       // 300
    float fwhm_cs137;                       // 304: percent, the peak search's default
    uint8_t reserved_308[12];               // 308
    uint32_t gamma_lld;                     // 320
    float gamma_backup_hv;                  // 324
    float gamma_backup_gain;                // 328
    uint32_t gamma_lld_short;               // 332
    uint32_t gamma_control;                 // 336
    uint32_t gamma_shrt_delay;              // 340
    uint32_t gamma_shrt_scale;              // 344
    uint32_t gps_time_synchro;              // 348
    uint32_t show_survey_gps;               // 352
    uint8_t reserved_356[48];               // 356
    uint16_t gamma_alarm_status;            // 404
    uint32_t gamma_alarm_threshold_l1;      // 406: sigma
    uint32_t gamma_alarm_threshold_count;   // 410
    uint8_t reserved_414[128];              // 414
    uint16_t dose_alarm_status;             // 542
    float dose_alarm_threshold_l1;          // 544: base unit of dose_alarm_unit's quantity
    uint32_t dose_alarm_unit;               // 548: unit index 0 to 11
    uint16_t dose_rate_alarm_status;        // 552
    float dose_rate_alarm_threshold_l1;     // 554
    uint32_t dose_rate_alarm_threshold_count; // 558
    uint32_t dose_rate_alarm_unit;          // 562: unit index 0 to 11
    uint8_t reserved_566[266];              // 566
    uint16_t audio_volume;                  // 832
    uint16_t audio_mode;                    // 834: 0 silent, 1 sweep, 2 alarm
    uint16_t audio_sweep_threshold;         // 836
    uint32_t gps_no_fix_snd;                // 838
    uint8_t reserved_842[52];               // 842
    char first_response_dbname[24];         // 894
    char first_response_dbuser[16];         // 918
    char first_response_dbpasswd[16];       // 934: a secret: never logged or shown
    uint32_t calib_check;                   // 950
    uint32_t calib_period;                  // 954: seconds
    float nai2gm_dt_switch;                 // 958
    uint8_t reserved_962[4];                // 962
    float nai_dr_calib_k;                   // 966
    float nai_dr_nominal;                   // 970
    uint16_t nai_dr_units;                  // 974: 0 Gy/h, 1 Sv/h, 2 R/h, 3 rem/h
    uint8_t reserved_976[138];              // 976
    uint32_t bg_stab_period;                // 1114
    uint32_t bg_stab_timeout;               // 1118
    uint32_t stab_expire;                   // 1122
    uint32_t cs_calib_timeout;              // 1126
    uint32_t gps_enable_accu;               // 1130
    float gps_accu_alarm;                   // 1134: metres
    float gps_acci_fix[10];                 // 1138: metres per GGA fix quality 0 to 9
    uint8_t reserved_1178[68];              // 1178
    float nai_dr_calib_a;                   // 1246
    float nai_dr_calib_b;                   // 1250
    float nai_dr_calib_c;                   // 1254
    float nai_overload_dt;                  // 1258
    uint32_t cosmic_spect_en;               // 1262
    uint8_t reserved_1266[92];              // 1266
    uint32_t first_response;                // 1358
    uint8_t reserved_1362[32];              // 1362
    uint32_t active_meas_method;            // 1394: 0 none, n = entry n of the method names
} P12_params;

// ---- Status and live records -------------------------------------------------------

// 8203 reply and event 10007.
typedef struct P12_status {
    uint8_t reserved_0[56];     // 0
    uint8_t stab_flags;         // 56: bit 0 set = stabilised
    uint8_t reserved_57[217];   // 57
    int32_t bg_stab;            // 274: background stabilisation, non-zero = on
    uint8_t reserved_278[94];   // 278
} P12_status;

// 8001 reply: the firmware version "major.minor" up to the first zero byte.
typedef struct P12_versions {
    char text[415];
} P12_versions;

// 8319 reply: per table a figure of the first block (bytes 0 to 31) and one of the
// second (60 to 91); the summary shows second / first.
typedef struct P12_memory_usage {
    uint32_t ident_1;           // 0
    uint32_t survey_1;          // 4
    uint32_t stab_1;            // 8
    uint32_t reserved_12;       // 12
    uint32_t alarm_1;           // 16
    uint32_t reserved_20;       // 20
    uint32_t log_1;             // 24
    uint32_t assay_1;           // 28
    uint32_t reserved_32[7];    // 32
    uint32_t ident_2;           // 60
    uint32_t survey_2;          // 64
    uint32_t stab_2;            // 68
    uint32_t reserved_72;       // 72
    uint32_t alarm_2;           // 76
    uint32_t reserved_80;       // 80
    uint32_t log_2;             // 84
    uint32_t assay_2;           // 88
} P12_memory_usage;

// Event 10003: a key pressed on the instrument (Linux input key codes).
typedef struct P12_keyboard_data {
    uint8_t reserved_0[4];      // 0
    uint32_t key;               // 4: 103 up, 108 down, 105 left, 106 right, 28 enter
} P12_keyboard_data;

// Event 10005.
typedef struct P12_total_data {
    uint8_t reserved_0[2];      // 0
    int32_t counter1;           // 2: the "Counts" layer (graph slot 4)
    int32_t counter2;           // 6: graph slot 5
    uint8_t reserved_10[4];     // 10
    int32_t counter3;           // 14: graph slot 6
    uint8_t reserved_18[32];    // 18
} P12_total_data;

#define P12_PULSE_MAX_SAMPLES 2048

// Event 10006: raw ADC pulse samples.
typedef struct P12_pulse_data {
    uint8_t reserved_0[2];      // 0
    uint16_t count;             // 2: valid samples, at most 2048 (see P12_pulse_count)
    uint8_t reserved_4[24];     // 4
    int32_t samples[P12_PULSE_MAX_SAMPLES];  // 28
} P12_pulse_data;

// Event 10012. Kind 1: the instrument is preparing record indices.
typedef struct P12_progress_indication {
    uint32_t kind;              // 0
    uint32_t progress;          // 4
    uint32_t flag;              // 8: 0 = show the progress dialog
    uint8_t reserved_12[8];     // 12
} P12_progress_indication;

// One component of an assay result.
typedef struct P12_assay_component {
    char name[8];               // 0
    char unit[8];               // 8
    float value;                // 16
    float std_dev;              // 20
    int32_t limit_flag;         // 24: 1 = below the detection limit, the value is the limit
    uint8_t reserved_28[4];     // 28
} P12_assay_component;

#define P12_ASSAY_MAX_COMPONENTS 20

// Events 10014 and 10017, and inside stored assay records. Between the on-the-fly
// event's handler and its signal `count` carries 1000 more; receivers see the value
// the instrument sent.
typedef struct P12_assay_results {
    uint16_t count;             // 0: component count 0 to 20 (the instrument's result kind, below 1000)
    char method_name[34];       // 2
    P12_assay_component components[P12_ASSAY_MAX_COMPONENTS];  // 36
} P12_assay_results;

// One peak of an identification.
typedef struct P12_identify_peak {
    float channel;              // 0
    uint8_t reserved_4[4];      // 4
    float energy;               // 8: keV
    float area;                 // 12
    uint8_t reserved_16[4];     // 16
    float fwhm;                 // 20: percent
    uint8_t reserved_24[13];    // 24
} P12_identify_peak;

// One identified nuclide: its code (analysis/nucname.h).
typedef struct P12_identify_nuclide {
    uint32_t code;              // 0
    uint8_t reserved_4[41];     // 4
} P12_identify_nuclide;

#define P12_IDENTIFY_MAX_PEAKS 25
#define P12_IDENTIFY_MAX_NUCLIDES 10

// Event 10009, and inside stored identification records.
typedef struct P12_identify_results {
    uint32_t peaks_count;       // 0: see P12_identify_peak_count
    uint32_t nuclides_count;    // 4: see P12_identify_nuclide_count
    P12_identify_peak peaks[P12_IDENTIFY_MAX_PEAKS];           // 8
    P12_identify_nuclide nuclides[P12_IDENTIFY_MAX_NUCLIDES];  // 933
} P12_identify_results;

// Event 10016; not read by the console.
typedef struct P12_message_event {
    uint8_t data[259];
} P12_message_event;

// ---- Spectra ----------------------------------------------------------------------

// The instrument's spectrum block: the spectrum event after its kind word, the spectrum
// of a calibration spectrum and of the stored records.
typedef struct P12_spectrum_data {
    uint32_t channels;          // 0: valid counts, at most 1024
    uint16_t fwhm_cs137;        // 4: FWHM at Cs-137, hundredths of a percent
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
    uint64_t clock_time;        // 106: microseconds
    uint64_t live_time;         // 114: microseconds
    uint16_t total_count;       // 122
    uint32_t counts[1024];      // 124: the first `channels` are valid
} P12_spectrum_data;

// 8530 reply: the spectrum block's head, then 1500 counts.
typedef struct P12_expanded_spectrum_data {
    uint32_t channels;          // 0
    uint16_t fwhm_cs137;        // 4
    uint16_t sequence_number;   // 6
    uint8_t reserved_8[22];     // 8
    float calibration[3];       // 30
    uint8_t reserved_42[64];    // 42
    uint64_t clock_time;        // 106
    uint64_t live_time;         // 114
    uint16_t total_count;       // 122
    uint32_t counts[1500];      // 124
} P12_expanded_spectrum_data;

// ---- Calibration methods ------------------------------------------------------------

#define P12_METHOD_NAMES 20

// 8345 reply: entries 0 to 5 are the instrument's six method slots.
typedef struct P12_calibration_method_name {
    uint32_t count;                         // 0: valid entries (see P12_method_name_count)
    char names[P12_METHOD_NAMES][16];       // 4
} P12_calibration_method_name;

// One row of a method: row 0 the background standard, row k standard k with component k.
typedef struct P12_calibration_standard {
    char method_name[16];       // 0: the name the method is to carry
    char component_name[8];     // 16
    char unit[8];               // 24
    uint8_t reserved_32[4];     // 32
    float values[6];            // 36
    uint32_t measure_time;      // 60: s
    uint32_t calibration_time;  // 64: s
    uint32_t background_time;   // 68: s
    uint8_t reserved_72[2];     // 72
    int16_t in_use;             // 74
    int16_t spectra_in_use;     // 76
    int16_t in_use_2;           // 78
    float correction_factor;    // 80
    float roi_low[6];           // 84
    float roi_high[6];          // 108
    float detection_limit;      // 132
    float alarm_limit;          // 136
    uint16_t spectrum_choice;   // 140: 0 1024 channels, 1 256 channels
} P12_calibration_standard;

// 8346 reply, 8349 request.
typedef struct P12_calibration_methods {
    char name[16];                          // 0: the name the instrument holds it under
    P12_calibration_standard standards[7];  // 16
    int16_t local_background_in_use;        // 1010
} P12_calibration_methods;

// 8352 request, 8353 reply.
typedef struct P12_calib_spectrum {
    uint16_t slot;              // 0: 0 background standard, 1 to 6 standards, 65000.. local background
    char method_name[16];       // 2
    int32_t spectrum_type;      // 18: 0 1024 channels, 1 256 channels
    uint8_t reserved_22[28];    // 22
    P12_spectrum_data spectrum; // 50
} P12_calib_spectrum;

// 8560 reply, 8561 request.
typedef struct P12_virtual_components {
    uint8_t reserved_0[32];     // 0
    int32_t enabled;            // 32
    uint8_t reserved_36[8];     // 36
    char name[16];              // 44
    char units[8];              // 60
    float constant1;            // 68
    float constant2;            // 72
    float constant3;            // 76
    uint8_t cleared_80[12];     // 80: written as zeros
    uint8_t reserved_92[684];   // 92
} P12_virtual_components;

// ---- User nuclide libraries ---------------------------------------------------------

// One item of the library table (record kind 13), and the head of a library.
typedef struct P12_nuclib_list_item {
    uint32_t id;                // 0: for kind 14 and deletion with list 11
    uint8_t reserved_4[4];      // 4
    char name[16];              // 8
} P12_nuclib_list_item;

#define P12_NUCLIB_LIST_MAX 10000

// Record kind 13: the count, then the items (see P12_nuclib_list_count).
typedef struct P12_nuclib_list {
    uint32_t count;
    P12_nuclib_list_item items[P12_NUCLIB_LIST_MAX];
} P12_nuclib_list;

// 8480 reply, 8481 request, record kind 14: one user library in its fixed form.
typedef struct P12_nuclib_entry {
    uint32_t id;                // 0: 0 in an upload
    uint8_t reserved_4[4];      // 4
    char name[16];              // 8
    uint32_t magic;             // 24: 0xBDDA
    uint32_t version;           // 28: 0x1001
    uint32_t length;            // 32: bytes of the entry area
    uint32_t checksum;          // 36: XOR of the entry bytes, 0 = not checked
    uint32_t count;             // 40: entries, at most 100
    uint8_t entries[100][144];  // 44: 144-byte slots
} P12_nuclib_entry;

// ---- Records passed whole ----------------------------------------------------------

typedef struct P12_date_time {
    int32_t year, month, day, hour, minute, second;
} P12_date_time;

typedef struct P12_motion_sensor { uint8_t data[44]; } P12_motion_sensor;
typedef struct P12_check_calib { uint8_t data[10]; } P12_check_calib;

// 8423 reply: the wired connection's texts.
typedef struct P12_ethernet_list {
    char method[16];            // 0
    char address[20];           // 16
    char netmask[20];           // 36
    char gateway[20];           // 56
    uint8_t reserved_76[988];   // 76
    char nameserver[1053];      // 1064: read up to its first zero byte
} P12_ethernet_list;

typedef struct P12_usb_gadget_list { uint8_t data[2117]; } P12_usb_gadget_list;
typedef struct P12_wifi_ipv4_list { uint8_t data[1653]; } P12_wifi_ipv4_list;
typedef struct P12_wifi_ipv6_list { uint8_t data[1837]; } P12_wifi_ipv6_list;
typedef struct P12_connect_code { uint8_t data[255]; } P12_connect_code;
typedef struct P12_bt_inquiry_results { uint8_t data[2308]; } P12_bt_inquiry_results;

// ---- Stored records (record-store kinds, P12_kind) ---------------------------------

// Kind 2: an identification. Positions in single precision (see kind 23).
typedef struct P12_identify_entry {
    uint32_t id;                        // 0
    uint32_t time;                      // 4: seconds since 1970, UTC
    uint32_t identify_time;             // 8
    uint32_t note_id;                   // 12: 0 = no voice note
    uint32_t flags;                     // 16
    float dose;                         // 20: nano-units of the unit code
    float dose_rate;                    // 24: the same per hour
    int32_t dose_unit;                  // 28: 0 Gy, 1 Sv, 2 R, 3 rem
    uint8_t reserved_32[64];            // 32
    int32_t satellites;                 // 96: 0 = no position
    float latitude;                     // 100: degrees, north positive
    float longitude;                    // 104: degrees, east positive
    float altitude;                     // 108
    uint8_t reserved_112[12];           // 112
    P12_spectrum_data spectrum_1024;    // 124
    P12_spectrum_data spectrum_256;     // 4344: the first 256 counts are valid
    P12_identify_results results;       // 8564
} P12_identify_entry;

// Kind 23: the same identification with its position in double precision.
typedef struct P12_identify_entry_new {
    uint8_t reserved_0[96];             // 0
    int32_t satellites;                 // 96
    double latitude;                    // 100
    double longitude;                   // 108
    double altitude;                    // 116
    uint8_t reserved_124[9835];         // 124
} P12_identify_entry_new;

// Kind 11: an assay (also one measurement of a core log).
typedef struct P12_assay_entry {
    uint32_t id;                        // 0
    uint32_t time;                      // 4: seconds since 1970, UTC
    uint32_t assay_time;                // 8: seconds measured
    uint32_t note_id;                   // 12: 0 = no voice note
    uint32_t flags;                     // 16
    float dose;                         // 20
    float dose_rate;                    // 24
    int32_t dose_unit;                  // 28
    float depth;                        // 32: depth of a core-log measurement
    uint8_t reserved_36[56];            // 36
    int32_t gps_status;                 // 92: fix quality bits 0-5, HDOP x 100 bits 6-20
    uint32_t satellites;                // 96: 0 = no position
    float latitude;                     // 100
    float longitude;                    // 104
    float altitude;                     // 108
    uint8_t reserved_112[12];           // 112
    P12_assay_results results;          // 124
    P12_spectrum_data spectrum_1024;    // 800
    P12_spectrum_data spectrum_256;     // 5020: the first 256 counts are valid
} P12_assay_entry;

// Kind 26: the same assay with its position in double precision.
typedef struct P12_assay_entry_new {
    uint8_t reserved_0[92];             // 0
    int32_t gps_status;                 // 92
    uint32_t satellites;                // 96
    double latitude;                    // 100
    double longitude;                   // 108
    double altitude;                    // 116
    uint8_t reserved_124[9128];         // 124
} P12_assay_entry_new;

// Kind 17: the header of a core log; kind 18 of the same id lists its
// measurements (assay record ids, u32 each). Also the 8550 request.
typedef struct P12_core_info_entry {
    uint32_t id;                        // 0
    uint32_t time;                      // 4: seconds since 1970, UTC
    char company[64];                   // 8
    char well[64];                      // 72
    char core[32];                      // 136: core number
    char date[32];                      // 168: a date text as entered
    float start_depth;                  // 200
    float interval;                     // 204: depth between two measurements
    int32_t depth_unit;                 // 208: 0 metres, else feet
    char engineer[128];                 // 212
} P12_core_info_entry;

// Kind 4: an alarm with the series recorded with it. Positions in single
// precision (see kind 25).
#define P12_ALARM_MAX_SAMPLES 240

typedef struct P12_alarm_entry {
    uint8_t reserved_0[8];                   // 0
    uint32_t time;                           // 8: seconds since 1970, UTC
    uint32_t alarm_type;                     // 12: levels reached, bits 0-15 (see the page's texts)
    uint32_t samples;                        // 16: samples in each series (see P12_alarm_sample_count)
    uint32_t note_id;                        // 20: 0 = no voice note
    uint8_t reserved_24[68];                 // 24
    int32_t satellites;                      // 92: 0 = no position
    float latitude;                          // 96
    float longitude;                         // 100
    float altitude;                          // 104
    uint8_t reserved_108[972];               // 108
    uint32_t gamma[P12_ALARM_MAX_SAMPLES];   // 1080: NaI counts
    uint32_t gm[P12_ALARM_MAX_SAMPLES];      // 2040
    uint32_t neutron[P12_ALARM_MAX_SAMPLES]; // 3000
    float dose[P12_ALARM_MAX_SAMPLES];       // 3960
    float dose_rate[P12_ALARM_MAX_SAMPLES];  // 4920
    uint8_t reserved_5880[7680];             // 5880
} P12_alarm_entry;

// Kind 25: the same alarm with its position in double precision.
typedef struct P12_alarm_entry_new {
    uint8_t reserved_0[92];      // 0
    int32_t satellites;          // 92
    double latitude;             // 96
    double longitude;            // 104
    double altitude;             // 112
    uint8_t reserved_120[16332]; // 120
} P12_alarm_entry_new;

#define P12_SURVEY_MAX_POINTS 60

// The position of one survey point.
typedef struct P12_survey_position {
    int32_t gps_status;      // 0: fix quality bits 0-5, HDOP x 100 bits 6-20
    int32_t satellites;      // 4
    float latitude;          // 8
    float longitude;         // 12
    float altitude;          // 16: metres
    uint8_t reserved_20[12]; // 20
} P12_survey_position;

// Kind 3: a survey of up to 60 points, one second apart.
typedef struct P12_survey_entry {
    uint32_t number;                                      // 0: the survey's own number
    uint32_t time;                                        // 4: seconds since 1970, UTC, of point 0
    uint32_t points;                                      // 8: see P12_survey_point_count
    int32_t dose_unit;                                    // 12: 0 Gy, 1 Sv, 2 R, 3 rem
    uint8_t reserved_16[60];                              // 16
    uint32_t note_id[P12_SURVEY_MAX_POINTS];              // 76: 0 = no voice note
    uint32_t flags[P12_SURVEY_MAX_POINTS];                // 316
    uint32_t nai[P12_SURVEY_MAX_POINTS];                  // 556: NaI total counts
    uint32_t gm[P12_SURVEY_MAX_POINTS];                   // 796
    float dose[P12_SURVEY_MAX_POINTS];                    // 1036
    float dose_rate[P12_SURVEY_MAX_POINTS];               // 1276: per hour
    P12_survey_position positions[P12_SURVEY_MAX_POINTS]; // 1516
} P12_survey_entry;

typedef struct P12_survey_precise_position {
    int32_t gps_status;      // 0
    int32_t satellites;      // 4
    double latitude;         // 8
    double longitude;        // 16
    double altitude;         // 24
    uint8_t reserved_32[12]; // 32
} P12_survey_precise_position;

// Kind 24: the same survey's positions in double precision.
typedef struct P12_survey_precise_entry {
    uint8_t reserved_0[1516];                                     // 0
    P12_survey_precise_position positions[P12_SURVEY_MAX_POINTS]; // 1516
} P12_survey_precise_entry;

// Kind 19: the on-the-fly assays of a survey, entry r belonging to point r.
typedef struct P12_onfly_assays {
    P12_assay_results entries[P12_SURVEY_MAX_POINTS];
} P12_onfly_assays;

// Kind 9: a stabilisation of the detector with the spectra it stored.
typedef struct P12_stab_entry {
    uint8_t reserved_0[4];           // 0
    uint32_t time;                   // 4: seconds since 1970, UTC
    int32_t result;                  // 8: 0 Ok, -1 to -10 the reasons it did not
    int32_t pattern;                 // 12: peaks found (bits 0x001-0x400)
    float selected_peak;             // 16
    float found_peak;                // 20
    int32_t hv_old;                  // 24
    int32_t hv_new;                  // 28
    float gain_old;                  // 32
    float gain_new;                  // 36
    P12_spectrum_data spectrum_1024; // 40
    P12_spectrum_data spectrum_256;  // 4260: the first 256 counts are valid
} P12_stab_entry;

#define P12_LOG_TEXT_SIZE 256

// Kind 5: a line of the system log.
typedef struct P12_log_entry {
    uint8_t reserved_0[4];        // 0
    uint32_t time;                // 4: seconds since 1970, UTC
    uint8_t reserved_8[16];       // 8
    char text[P12_LOG_TEXT_SIZE]; // 24: UTF-8, up to a zero byte or the field's end
} P12_log_entry;

// Kind 10: a line of the calibration log. Its time is not aligned: read it with
// P12_calib_log_time.
typedef struct P12_calib_log_entry {
    uint8_t reserved_0[6];        // 0
    uint32_t time;                // 6: seconds since 1970, UTC
    uint8_t reserved_10[16];      // 10
    char text[P12_LOG_TEXT_SIZE]; // 26
} P12_calib_log_entry;

#pragma pack(pop)

// Requests built by P12Protocol.
typedef HH_leds_request P12_leds_request;
typedef HH_event_filter P12_event_filter;
typedef HH_inhibition P12_inhibition;
typedef HH_wifi_connect_request P12_wifi_connect_request;
typedef HH_autoconnect_request P12_autoconnect_request;
typedef HH_ipv4_request P12_ipv4_request;
typedef HH_ipv6_request P12_ipv6_request;
typedef HH_nameservers_request P12_nameservers_request;
typedef HH_calib_log_request P12_calib_log_request;
typedef HH_core_depth_request P12_core_depth_request;
typedef HH_cloud_assay_id_request P12_cloud_assay_id_request;
typedef HH_bt_connect_request P12_bt_connect_request;
typedef HH_calib_spect_request P12_calib_spect_request;
typedef HH_delete_request P12_delete_request;

// Record lists of the P12 record store (the id of a kind-1 transfer, the list of a
// deletion) and record kinds (the kind of a transfer).
enum P12_list {
    P12_LIST_SURVEY = 1, P12_LIST_IDENTIFY = 2, P12_LIST_LOG = 3, P12_LIST_ALARM = 4,
    P12_LIST_STAB = 6, P12_LIST_CALIB = 7, P12_LIST_ASSAY = 8, P12_LIST_NUCLIB = 11, P12_LIST_CORE = 12
};
enum P12_kind {
    P12_KIND_IDS = 1, P12_KIND_IDENTIFY = 2, P12_KIND_SURVEY = 3, P12_KIND_ALARM = 4, P12_KIND_LOG = 5,
    P12_KIND_NOTE = 6, P12_KIND_SCREEN = 8, P12_KIND_STAB = 9, P12_KIND_CALIB = 10, P12_KIND_ASSAY = 11,
    P12_KIND_NUCLIB_LIST = 13, P12_KIND_NUCLIB = 14, P12_KIND_CORE = 17, P12_KIND_CORE_ASSAYS = 18,
    P12_KIND_ONFLY = 19, P12_KIND_IDENTIFY_SUPPLEMENT = 23, P12_KIND_SURVEY_SUPPLEMENT = 24,
    P12_KIND_ALARM_SUPPLEMENT = 25, P12_KIND_ASSAY_SPECTRA = 26
};

// Counts from the instrument, clamped to what their record holds.
inline int P12_pulse_count(const P12_pulse_data &p)
{
    return p.count > P12_PULSE_MAX_SAMPLES ? P12_PULSE_MAX_SAMPLES : int(p.count);
}
inline int P12_method_name_count(const P12_calibration_method_name &n)
{
    return n.count > P12_METHOD_NAMES ? P12_METHOD_NAMES : int(n.count);
}
inline int P12_assay_component_count(const P12_assay_results &a)
{
    return a.count > P12_ASSAY_MAX_COMPONENTS ? P12_ASSAY_MAX_COMPONENTS : int(a.count);
}
// Items of a library table of `bytes` downloaded bytes: the count, cut to the items
// that arrived whole.
inline int P12_nuclib_list_count(const void *table, int bytes)
{
    if (!table || bytes < 4) return 0;
    long long n = HH_get_u32(table);
    long long room = (bytes - 4) / (long long)sizeof(P12_nuclib_list_item);
    if (n > room) n = room;
    if (n > P12_NUCLIB_LIST_MAX) n = P12_NUCLIB_LIST_MAX;
    return int(n);
}
// The stabilised flag, the background stabilisation switch.
inline bool P12_is_stabilised(const P12_status &s) { return (s.stab_flags & 1) != 0; }
inline bool P12_bg_stab_on(const P12_status &s) { return s.bg_stab != 0; }
// The detector byte and the identification option of the model word.
inline int P12_detector(const P12_params &p) { return int(p.model & 0xFF); }
inline bool P12_has_identification(const P12_params &p) { return (p.model & 0x100) != 0; }
// Peaks and nuclides of an identification, clamped to the block.
inline int P12_identify_peak_count(const P12_identify_results &r)
{
    return r.peaks_count > P12_IDENTIFY_MAX_PEAKS ? P12_IDENTIFY_MAX_PEAKS : int(r.peaks_count);
}
inline int P12_identify_nuclide_count(const P12_identify_results &r)
{
    return r.nuclides_count > P12_IDENTIFY_MAX_NUCLIDES ? P12_IDENTIFY_MAX_NUCLIDES : int(r.nuclides_count);
}
// The valid counts of a spectrum block, at most its 1024.
inline int P12_spectrum_channels(const P12_spectrum_data &s)
{
    return s.channels > 1024u ? 1024 : int(s.channels);
}
inline int P12_expanded_channels(const P12_expanded_spectrum_data &s)
{
    return s.channels > 1500u ? 1500 : int(s.channels);
}
// Samples of an alarm and points of a survey, clamped to the record.
inline int P12_alarm_sample_count(const P12_alarm_entry &a)
{
    return a.samples > P12_ALARM_MAX_SAMPLES ? P12_ALARM_MAX_SAMPLES : int(a.samples);
}
inline int P12_survey_point_count(const P12_survey_entry &s)
{
    return s.points > P12_SURVEY_MAX_POINTS ? P12_SURVEY_MAX_POINTS : int(s.points);
}
inline uint32_t P12_calib_log_time(const P12_calib_log_entry &e)
{
    uint32_t t;
    memcpy(&t, reinterpret_cast<const char *>(&e) + offsetof(P12_calib_log_entry, time), sizeof t);
    return t;
}

static_assert(sizeof(P12_params) == 1398, "P12_params is 1398 bytes");
static_assert(offsetof(P12_params, branding) == 6, "P12_params layout");
static_assert(offsetof(P12_params, model) == 14, "P12_params layout");
static_assert(offsetof(P12_params, cloud_address) == 38, "P12_params layout");
static_assert(offsetof(P12_params, contrast) == 134, "P12_params layout");
static_assert(offsetof(P12_params, bt_gps_addr) == 164, "P12_params layout");
static_assert(offsetof(P12_params, bg_const) == 268, "P12_params layout");
static_assert(offsetof(P12_params, gamma_hv) == 296, "P12_params layout");
static_assert(offsetof(P12_params, fwhm_cs137) == 304, "P12_params layout");
static_assert(offsetof(P12_params, gamma_lld) == 320, "P12_params layout");
static_assert(offsetof(P12_params, show_survey_gps) == 352, "P12_params layout");
static_assert(offsetof(P12_params, gamma_alarm_status) == 404, "P12_params layout");
static_assert(offsetof(P12_params, dose_alarm_status) == 542, "P12_params layout");
static_assert(offsetof(P12_params, dose_rate_alarm_unit) == 562, "P12_params layout");
static_assert(offsetof(P12_params, audio_volume) == 832, "P12_params layout");
static_assert(offsetof(P12_params, gps_no_fix_snd) == 838, "P12_params layout");
static_assert(offsetof(P12_params, first_response_dbname) == 894, "P12_params layout");
static_assert(offsetof(P12_params, first_response_dbpasswd) == 934, "P12_params layout");
static_assert(offsetof(P12_params, calib_check) == 950, "P12_params layout");
static_assert(offsetof(P12_params, nai_dr_calib_k) == 966, "P12_params layout");
static_assert(offsetof(P12_params, nai_dr_units) == 974, "P12_params layout");
static_assert(offsetof(P12_params, bg_stab_period) == 1114, "P12_params layout");
static_assert(offsetof(P12_params, gps_acci_fix) == 1138, "P12_params layout");
static_assert(offsetof(P12_params, nai_dr_calib_a) == 1246, "P12_params layout");
static_assert(offsetof(P12_params, cosmic_spect_en) == 1262, "P12_params layout");
static_assert(offsetof(P12_params, first_response) == 1358, "P12_params layout");
static_assert(offsetof(P12_params, active_meas_method) == 1394, "P12_params layout");
static_assert(sizeof(P12_status) == 372, "P12_status is 372 bytes");
static_assert(offsetof(P12_status, stab_flags) == 56, "P12_status layout");
static_assert(offsetof(P12_status, bg_stab) == 274, "P12_status layout");
static_assert(sizeof(P12_versions) == 415, "P12_versions is 415 bytes");
static_assert(sizeof(P12_memory_usage) == 92, "P12_memory_usage is 92 bytes");
static_assert(offsetof(P12_memory_usage, ident_2) == 60, "P12_memory_usage layout");
static_assert(offsetof(P12_memory_usage, assay_2) == 88, "P12_memory_usage layout");
static_assert(sizeof(P12_keyboard_data) == 8, "P12_keyboard_data is 8 bytes");
static_assert(sizeof(P12_total_data) == 50, "P12_total_data is 50 bytes");
static_assert(offsetof(P12_total_data, counter3) == 14, "P12_total_data layout");
static_assert(sizeof(P12_pulse_data) == 8220, "P12_pulse_data is 8220 bytes");
static_assert(offsetof(P12_pulse_data, samples) == 28, "P12_pulse_data layout");
static_assert(sizeof(P12_progress_indication) == 20, "P12_progress_indication is 20 bytes");
static_assert(sizeof(P12_assay_component) == 32, "P12_assay_component is 32 bytes");
static_assert(sizeof(P12_assay_results) == 676, "P12_assay_results is 676 bytes");
static_assert(offsetof(P12_assay_results, components) == 36, "P12_assay_results layout");
static_assert(sizeof(P12_identify_results) == 1383, "P12_identify_results is 1383 bytes");
static_assert(sizeof(P12_message_event) == 259, "P12_message_event is 259 bytes");
static_assert(sizeof(P12_spectrum_data) == 4220, "P12_spectrum_data is 4220 bytes");
static_assert(offsetof(P12_spectrum_data, dose) == 26, "P12_spectrum_data layout");
static_assert(offsetof(P12_spectrum_data, finished) == 102, "P12_spectrum_data layout");
static_assert(offsetof(P12_spectrum_data, clock_time) == 106, "P12_spectrum_data layout");
static_assert(offsetof(P12_spectrum_data, counts) == 124, "P12_spectrum_data layout");
static_assert(sizeof(P12_expanded_spectrum_data) == 6124, "P12_expanded_spectrum_data is 6124 bytes");
static_assert(offsetof(P12_expanded_spectrum_data, calibration) == 30, "P12_expanded_spectrum_data layout");
static_assert(offsetof(P12_expanded_spectrum_data, clock_time) == 106, "P12_expanded_spectrum_data layout");
static_assert(offsetof(P12_expanded_spectrum_data, counts) == 124, "P12_expanded_spectrum_data layout");
static_assert(sizeof(P12_calibration_method_name) == 324, "P12_calibration_method_name is 324 bytes");
static_assert(sizeof(P12_calibration_standard) == 142, "P12_calibration_standard is 142 bytes");
static_assert(offsetof(P12_calibration_standard, values) == 36, "P12_calibration_standard layout");
static_assert(offsetof(P12_calibration_standard, in_use) == 74, "P12_calibration_standard layout");
static_assert(offsetof(P12_calibration_standard, correction_factor) == 80, "P12_calibration_standard layout");
static_assert(offsetof(P12_calibration_standard, spectrum_choice) == 140, "P12_calibration_standard layout");
static_assert(sizeof(P12_calibration_methods) == 1012, "P12_calibration_methods is 1012 bytes");
static_assert(offsetof(P12_calibration_methods, local_background_in_use) == 1010, "P12_calibration_methods layout");
static_assert(sizeof(P12_calib_spectrum) == 4270, "P12_calib_spectrum is 4270 bytes");
static_assert(offsetof(P12_calib_spectrum, spectrum) == 50, "P12_calib_spectrum layout");
static_assert(offsetof(P12_calib_spectrum, spectrum.clock_time) == 156, "P12_calib_spectrum layout");
static_assert(offsetof(P12_calib_spectrum, spectrum.counts) == 174, "P12_calib_spectrum layout");
static_assert(sizeof(P12_virtual_components) == 776, "P12_virtual_components is 776 bytes");
static_assert(offsetof(P12_virtual_components, name) == 44, "P12_virtual_components layout");
static_assert(offsetof(P12_virtual_components, cleared_80) == 80, "P12_virtual_components layout");
static_assert(sizeof(P12_nuclib_list_item) == 24, "P12_nuclib_list_item is 24 bytes");
static_assert(sizeof(P12_nuclib_list) == 4 + 24 * P12_NUCLIB_LIST_MAX, "P12_nuclib_list layout");
static_assert(sizeof(P12_nuclib_entry) == 14444, "P12_nuclib_entry is 14444 bytes");
static_assert(offsetof(P12_nuclib_entry, magic) == 24, "P12_nuclib_entry layout");
static_assert(offsetof(P12_nuclib_entry, entries) == 44, "P12_nuclib_entry layout");
static_assert(sizeof(P12_date_time) == 24, "P12_date_time is 24 bytes");
static_assert(sizeof(P12_motion_sensor) == 44, "P12_motion_sensor is 44 bytes");
static_assert(sizeof(P12_check_calib) == 10, "P12_check_calib is 10 bytes");
static_assert(sizeof(P12_ethernet_list) == 2117, "P12_ethernet_list is 2117 bytes");
static_assert(offsetof(P12_ethernet_list, nameserver) == 1064, "P12_ethernet_list layout");
static_assert(sizeof(P12_usb_gadget_list) == 2117, "P12_usb_gadget_list is 2117 bytes");
static_assert(sizeof(P12_wifi_ipv4_list) == 1653, "P12_wifi_ipv4_list is 1653 bytes");
static_assert(sizeof(P12_wifi_ipv6_list) == 1837, "P12_wifi_ipv6_list is 1837 bytes");
static_assert(sizeof(P12_connect_code) == 255, "P12_connect_code is 255 bytes");
static_assert(sizeof(P12_bt_inquiry_results) == 2308, "P12_bt_inquiry_results is 2308 bytes");
static_assert(sizeof(P12_identify_peak) == 37, "P12_identify_peak is 37 bytes");
static_assert(sizeof(P12_identify_nuclide) == 45, "P12_identify_nuclide is 45 bytes");
static_assert(offsetof(P12_identify_results, nuclides) == 933, "P12_identify_results layout");
static_assert(sizeof(P12_identify_entry) == 9947, "P12_identify_entry is 9947 bytes");
static_assert(offsetof(P12_identify_entry, satellites) == 96, "P12_identify_entry layout");
static_assert(offsetof(P12_identify_entry, spectrum_1024) == 124, "P12_identify_entry layout");
static_assert(offsetof(P12_identify_entry, spectrum_256) == 4344, "P12_identify_entry layout");
static_assert(offsetof(P12_identify_entry, results) == 8564, "P12_identify_entry layout");
static_assert(sizeof(P12_identify_entry_new) == 9959, "P12_identify_entry_new is 9959 bytes");
static_assert(offsetof(P12_identify_entry_new, altitude) == 116, "P12_identify_entry_new layout");
static_assert(sizeof(P12_assay_entry) == 9240, "P12_assay_entry is 9240 bytes");
static_assert(offsetof(P12_assay_entry, gps_status) == 92, "P12_assay_entry layout");
static_assert(offsetof(P12_assay_entry, results) == 124, "P12_assay_entry layout");
static_assert(offsetof(P12_assay_entry, spectrum_1024) == 800, "P12_assay_entry layout");
static_assert(offsetof(P12_assay_entry, spectrum_256) == 5020, "P12_assay_entry layout");
static_assert(sizeof(P12_assay_entry_new) == 9252, "P12_assay_entry_new is 9252 bytes");
static_assert(offsetof(P12_assay_entry_new, altitude) == 116, "P12_assay_entry_new layout");
static_assert(sizeof(P12_core_info_entry) == 340, "P12_core_info_entry is 340 bytes");
static_assert(offsetof(P12_core_info_entry, date) == 168, "P12_core_info_entry layout");
static_assert(offsetof(P12_core_info_entry, depth_unit) == 208, "P12_core_info_entry layout");
static_assert(offsetof(P12_core_info_entry, engineer) == 212, "P12_core_info_entry layout");

static_assert(sizeof(P12_alarm_entry) == 13560, "P12_alarm_entry is 13560 bytes");
static_assert(offsetof(P12_alarm_entry, time) == 8, "P12_alarm_entry layout");
static_assert(offsetof(P12_alarm_entry, note_id) == 20, "P12_alarm_entry layout");
static_assert(offsetof(P12_alarm_entry, satellites) == 92, "P12_alarm_entry layout");
static_assert(offsetof(P12_alarm_entry, altitude) == 104, "P12_alarm_entry layout");
static_assert(offsetof(P12_alarm_entry, gamma) == 1080, "P12_alarm_entry layout");
static_assert(offsetof(P12_alarm_entry, gm) == 2040, "P12_alarm_entry layout");
static_assert(offsetof(P12_alarm_entry, neutron) == 3000, "P12_alarm_entry layout");
static_assert(offsetof(P12_alarm_entry, dose) == 3960, "P12_alarm_entry layout");
static_assert(offsetof(P12_alarm_entry, dose_rate) == 4920, "P12_alarm_entry layout");
static_assert(sizeof(P12_alarm_entry_new) == 16452, "P12_alarm_entry_new is 16452 bytes");
static_assert(offsetof(P12_alarm_entry_new, latitude) == 96, "P12_alarm_entry_new layout");
static_assert(offsetof(P12_alarm_entry_new, altitude) == 112, "P12_alarm_entry_new layout");
static_assert(sizeof(P12_survey_position) == 32, "P12_survey_position is 32 bytes");
static_assert(offsetof(P12_survey_position, altitude) == 16, "P12_survey_position layout");
static_assert(sizeof(P12_survey_entry) == 3436, "P12_survey_entry is 3436 bytes");
static_assert(offsetof(P12_survey_entry, note_id) == 76, "P12_survey_entry layout");
static_assert(offsetof(P12_survey_entry, flags) == 316, "P12_survey_entry layout");
static_assert(offsetof(P12_survey_entry, nai) == 556, "P12_survey_entry layout");
static_assert(offsetof(P12_survey_entry, gm) == 796, "P12_survey_entry layout");
static_assert(offsetof(P12_survey_entry, dose) == 1036, "P12_survey_entry layout");
static_assert(offsetof(P12_survey_entry, dose_rate) == 1276, "P12_survey_entry layout");
static_assert(offsetof(P12_survey_entry, positions) == 1516, "P12_survey_entry layout");
static_assert(sizeof(P12_survey_precise_position) == 44, "P12_survey_precise_position is 44 bytes");
static_assert(offsetof(P12_survey_precise_position, altitude) == 24, "P12_survey_precise_position layout");
static_assert(sizeof(P12_survey_precise_entry) == 4156, "P12_survey_precise_entry is 4156 bytes");
static_assert(offsetof(P12_survey_precise_entry, positions) == 1516, "P12_survey_precise_entry layout");
static_assert(sizeof(P12_onfly_assays) == 40560, "P12_onfly_assays is 40560 bytes");
static_assert(sizeof(P12_stab_entry) == 8480, "P12_stab_entry is 8480 bytes");
static_assert(offsetof(P12_stab_entry, gain_new) == 36, "P12_stab_entry layout");
static_assert(offsetof(P12_stab_entry, spectrum_1024) == 40, "P12_stab_entry layout");
static_assert(offsetof(P12_stab_entry, spectrum_256) == 4260, "P12_stab_entry layout");
static_assert(sizeof(P12_log_entry) == 280, "P12_log_entry is 280 bytes");
static_assert(offsetof(P12_log_entry, time) == 4, "P12_log_entry layout");
static_assert(offsetof(P12_log_entry, text) == 24, "P12_log_entry layout");
static_assert(sizeof(P12_calib_log_entry) == 282, "P12_calib_log_entry is 282 bytes");
static_assert(offsetof(P12_calib_log_entry, time) == 6, "P12_calib_log_entry layout");
static_assert(offsetof(P12_calib_log_entry, text) == 26, "P12_calib_log_entry layout");

#endif
