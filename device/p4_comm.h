#ifndef ORVANE_DEVICE_P4_COMM_H
#define ORVANE_DEVICE_P4_COMM_H

#include "link/pdb_comm.h"  // P4_probe, P4_test_probe
#include "link/pxx_comm.h"
#include "device/pxx_gps_coords.h"

#include <cstdint>

// Command set of the BW-3x family: parameters, status, the stored logs entry by
// entry, the flash log layout, the display image, the remote button and the user
// nuclide library. Connection id first, wait flag last; bus address 0. Results as the
// frame layer's: 0 ok, 1 refused or an instrument-side error (also a reply too short
// for its fixed record), 255 no reply in time, -1 write failure (also a nuclide-library
// chunk above 64 bytes, not sent); -2 for a missing buffer, with nothing sent.

#define P4_CMD_GET_PARAMS 8004
#define P4_CMD_SET_PARAMS 8005
#define P4_CMD_GET_STATUS 8006
#define P4_CMD_GET_STAB_LOG_NUM_ENTRIES 8009
#define P4_CMD_GET_STAB_LOG_ENTRY 8010
#define P4_CMD_GET_ASSAY_LOG_NUM_ENTRIES 8011
#define P4_CMD_GET_ASSAY_LOG_ENTRY 8012
#define P4_CMD_CLEAR_LOGS 8013
#define P4_CMD_GET_SURVEY_LOG_NUM_ENTRIES 8014
#define P4_CMD_GET_SURVEY_LOG_ENTRY 8015
#define P4_CMD_GET_SPECT_LOG_NUM_ENTRIES 8017
#define P4_CMD_GET_SPECT_LOG_ENTRY 8018
#define P4_CMD_GET_LOG_LIST 8019
#define P4_CMD_SET_LOG_LIST 8020
#define P4_CMD_GET_GPS_COORDS 8022
#define P4_CMD_MEMORY_USAGE 8022  // the same code as the position request
#define P4_CMD_GET_IDENT_LOG_NUM_ENTRIES 8023
#define P4_CMD_GET_IDENT_LOG_ENTRY 8024
#define P4_CMD_SEND_EVENT 8025
#define P4_CMD_PMT_OFF 8026
#define P4_CMD_GET_SCREEN 8027
#define P4_CMD_CLEAR_NUC_LIB 8028
#define P4_CMD_WRITE_NUC_LIB 8029
#define P4_CMD_READ_NUC_LIB 8030
#define P4_CMD_TEST_NUC_LIB 8031
#define P4_CMD_GET_AIRSPECT_LOG_NUM_ENTRIES 8032
#define P4_CMD_GET_AIRSPECT_LOG_ENTRY 8033

#define P4_PARAMS_WRITE_LEN 488     // setParams sends this much of P4_params
#define P4_NUC_LIB_CHUNK_MAX 64
#define P4_MEMORY_REPLY_MAX 2048
#define P4_MEMORY_TEXT_MAX 2044     // bytes of text after the 4-byte usage word
#define P4_SCREEN_LEN 1024          // 128 x 64 pixels, 16 bytes a row, MSB first
#define P4_LOG_LIST_MAX 10          // descriptors a log list holds
#define P4_SURVEY_SAMPLES_MAX 120
#define P4_IDENT_PEAKS_MAX 25
#define P4_IDENT_NUCLIDES_MAX 10
#define P4_LOG_CHANNELS 1024

// Clear-log mask bits.
#define P4_LOG_STAB 0x01
#define P4_LOG_ASSAY 0x02
#define P4_LOG_SURVEY 0x04
#define P4_LOG_SPECT 0x08
#define P4_LOG_IDENT 0x10

#pragma pack(push, 1)
// The parameter record; names are the keys of the BW-35 parameter page. Gaps are the
// instrument's and go back as they were read. 16-bit flags are 0 or non-zero.
struct P4_params {
    int32_t audio_vol;
    int32_t def_contrast;
    int32_t def_contrast_temp;
    int32_t contrast;
    int32_t battery;
    int32_t buz_threshold;
    int32_t backlight;
    int32_t battery_capacity;
    int32_t audio_filter_len;
    int32_t averaging;
    int32_t assay_time;
    float C[15];
    uint16_t rois[6];
    int32_t calib_mode;
    int32_t calib_time;
    int32_t calib_bg_time;
    int32_t p3[3];
    int32_t d3[3];
    float q[5][3];
    float cor[5];
    int32_t stab_timeout;
    float a3[3];
    int32_t stab_expire;
    int32_t stab_period;
    int32_t bt_auth;
    uint32_t error_mask;
    int32_t have_int_gps;
    int32_t gps_type;
    uint8_t bt_gps_addr[6];
    uint16_t bt_gps_uuid;
    uint8_t bt_hf_addr[6];
    uint16_t bt_hf_uuid;
    int32_t bt_hf_type;
    int32_t scan_period;
    int32_t setup_iwrap;
    uint16_t K_roi_from;
    uint16_t K_roi_to;
    uint16_t U_roi_from;
    uint16_t U_roi_to;
    uint16_t Th_roi_from;
    uint16_t Th_roi_to;
    int32_t log_stab_spectra;
    uint16_t dpdata0;
    uint16_t dpdata1;
    uint16_t record_type;
    uint16_t onfly_assay_window;
    uint16_t survey_log_len;
    uint16_t assay_log_len;
    uint16_t ident_log_len;
    uint16_t spect_log_len;
    float dose_calib;
    uint16_t tot_roi[2];
    uint16_t dose_units;
    uint16_t show_onfly_assay;
    uint16_t gps_auth;
    char gps_pin[12];  // zero-terminated digits
    uint16_t mute_buz_when_hf;
    uint16_t record_after_start;
    uint8_t reserved362[2];
    int32_t identify_time;
    uint16_t supress_stab;
    uint16_t survey_rec_len;
    uint16_t show_dose;
    uint16_t dose_filter_len;
    float dose_etalon;
    uint16_t onfly_assay_write_period;
    uint16_t stab_spect_log_len;
    uint16_t assay_cor_gain;
    uint8_t reserved386[2];
    float lin_params[5];
    uint16_t beep_when_stab;
    uint8_t reserved410[2];
    uint16_t always_show_unknown;
    uint8_t reserved414[2];
    float gm_dose_calib;
    float gm_dead_time;
    float gm_dose_etalon;
    uint16_t ne_alarm_th;
    uint16_t ne_filter_len;
    float overload_dose_rate;
    float dose_rate_alert;
    float total_dose_alert;
    uint16_t user_nuclib;
    uint16_t advanced_assay;
    uint8_t reserved448[2];
    uint16_t use_sdcard;
    uint16_t auto_save_ident;
    uint16_t language;
    uint16_t stab_opts;
    uint16_t tot_inst_dose;
    uint16_t display_flags;  // bit 0 "Display area instead amplitude", bit 1 "Display live time instead neutrons"
    uint16_t dose_summ_num;
    float dose_switch_lt;
    uint16_t correct_cps;
    uint8_t reserved470[2];
    float nai_dose_corr_a;
    float nai_dose_corr_b;
    float nai_dose_corr_c;
    uint8_t reacquire_only_cps;
    uint8_t reserved485[3];
    uint8_t remainder[4000];  // read only; never sent
};

struct P4_status {
    uint8_t reserved0[4];
    uint32_t state;  // bit 12 set while the instrument is not in standby
    uint8_t reserved8[80];
};

// The position record of the logs: the packed position and its altitude in metres.
struct P4_gps_position {
    PXX_gps_coords coords;
    int32_t altitude;
};

// The beginning of the stabilisation, survey, assay and identification entries.
struct P4_log_header {
    uint32_t id;
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t reserved11;
};

struct P4_stab_log_entry {
    P4_log_header header;
    int32_t temperature;  // tenths of a degree
    uint16_t high_voltage;
    uint16_t gain;
    uint16_t offset;
    uint8_t reserved22[2];
    float found_peak;
    float selected_peak;
    uint8_t result;       // 0 "OK", 249 .. 255 failures
    uint8_t reserved33;
    uint16_t pattern;     // found pattern and stabilisation nuclide bits
    uint8_t reserved36[8];
    int32_t has_spectrum;
    uint8_t reserved48[24];
    uint32_t live_time;   // ms
    uint32_t clock_time;  // ms
    float a0;
    float a1;
    float a2;
    float fwhm;           // hundredths
    uint16_t counts[P4_LOG_CHANNELS];
};

struct P4_survey_log_entry {
    P4_log_header header;
    int32_t temperature;  // tenths of a degree
    P4_gps_position gps;
    uint8_t num_samples;  // at most P4_SURVEY_SAMPLES_MAX
    uint8_t scan_period;
    uint16_t group_id;
    uint16_t samples[P4_SURVEY_SAMPLES_MAX];
};

struct P4_assay_log_entry {
    P4_log_header header;
    int32_t temperature;
    uint16_t high_voltage;
    uint16_t adc_gain;
    uint16_t adc_offset;
    uint8_t reserved22[10];
    uint32_t meas_time;
    uint32_t live_time;   // ms
    uint32_t clock_time;  // ms
    float total_conc;
    float total_cpm;
    float k_conc;
    float k_cpm;
    float u_conc;
    float u_cpm;
    float th_conc;
    float th_cpm;
    P4_gps_position gps;
    float a0;
    float a1;
    float a2;
    float fwhm;           // hundredths
    uint32_t highlight;   // non-zero marks the row
    uint8_t reserved112[4];
    float dose_rate;
    uint8_t dose_unit;    // 0 "nGy/h", 1 "nSv/h", 2 "uR/h"
    uint8_t stabilized;
    uint8_t reserved122[58];
    float C[15];
    uint16_t K_roi[2];
    uint16_t U_roi[2];
    uint16_t Th_roi[2];
    uint16_t counts[P4_LOG_CHANNELS];
};

struct P4_ident_peak {
    float position;
    float amplitude;
    float energy;
    float area;
    float fwhm;
    uint16_t left;
    uint16_t right;
    float bg_a0;
    float bg_a1;
    int8_t flags;
    uint8_t reserved33[3];
};

struct P4_ident_nuclide {
    int32_t nuclide_id;
    float area;
    float amount;  // shown as a percentage of the first nuclide's
    uint8_t reserved12[8];
    uint8_t peaks[25];  // peak indices, 255 unused
    uint8_t reserved45[3];
};

struct P4_ident_log_entry {
    P4_log_header header;
    uint8_t reserved12[32];
    P4_gps_position gps;
    uint8_t reserved60[24];
    uint8_t stabilized;
    uint8_t reserved85[3];
    int32_t num_peaks;     // at most P4_IDENT_PEAKS_MAX
    int32_t num_nuclides;  // at most P4_IDENT_NUCLIDES_MAX
    P4_ident_peak peaks[P4_IDENT_PEAKS_MAX];
    P4_ident_nuclide nuclides[P4_IDENT_NUCLIDES_MAX];
    float dose_rate;
    uint8_t dose_unit;
    uint8_t reserved1481;
    uint16_t neutrons;
};

// A spectrum-log entry, also the spectrum part of an identification entry.
struct P4_spect_log_entry {
    uint8_t reserved0[8];
    int32_t temperature;
    uint16_t high_voltage;
    uint16_t adc_gain;
    uint16_t adc_offset;
    uint8_t reserved18[6];
    uint32_t meas_time;
    uint32_t live_time;   // ms
    uint32_t clock_time;  // ms
    float a0;
    float a1;
    float a2;
    float fwhm;           // hundredths
    uint16_t counts[P4_LOG_CHANNELS];
};

struct P4_airspect_log_entry {
    uint8_t data[1104];
};

struct P4_log_descriptor {
    uint16_t type;       // 1 stabilisation, 2 survey, 3 assay, 4 and 5 spectra, 6 identification
    uint16_t data_size;  // an entry takes this plus 12 bytes
    uint16_t value;
    uint16_t blocks;
};

// The log layout of the instrument's flash.
struct P4_log_list {
    uint32_t blocks;
    uint32_t second_count;
    uint32_t block_size;
    uint32_t num_logs;  // descriptors in use; use P4_log_list_count
    P4_log_descriptor logs[P4_LOG_LIST_MAX];
};
#pragma pack(pop)
static_assert(sizeof(P4_params) == 4488, "P4 parameter record is 4488 bytes");
static_assert(sizeof(P4_status) == 88, "P4 status is 88 bytes");
static_assert(sizeof(P4_gps_position) == 16, "P4 position is 16 bytes");
static_assert(sizeof(P4_log_header) == 12, "P4 log entry header is 12 bytes");
static_assert(sizeof(P4_stab_log_entry) == 2144, "P4 stabilisation entry is 2144 bytes");
static_assert(sizeof(P4_survey_log_entry) == 276, "P4 survey entry is 276 bytes");
static_assert(sizeof(P4_assay_log_entry) == 2300, "P4 assay entry is 2300 bytes");
static_assert(sizeof(P4_ident_peak) == 36, "P4 peak record is 36 bytes");
static_assert(sizeof(P4_ident_nuclide) == 48, "P4 nuclide record is 48 bytes");
static_assert(sizeof(P4_ident_log_entry) == 1484, "P4 identification entry is 1484 bytes");
static_assert(sizeof(P4_spect_log_entry) == 2100, "P4 spectrum entry is 2100 bytes");
static_assert(sizeof(P4_airspect_log_entry) == 1104, "P4 air-spectrum entry is 1104 bytes");
static_assert(sizeof(P4_log_list) == 96, "P4 log list is 96 bytes");

// The descriptors of a log list that the record holds (num_logs clamped to 0..10).
inline int P4_log_list_count(const P4_log_list &list)
{
    return list.num_logs > P4_LOG_LIST_MAX ? P4_LOG_LIST_MAX : int(list.num_logs);
}

// Reads up to 4488 bytes, the record zeroed first; a reply shorter than the part
// that P4_Set_Params writes back is not taken.
int P4_Get_Params(int conn, P4_params *params, int wait);
int P4_Set_Params(int conn, const P4_params *params, int wait);  // the first 488 bytes
int P4_Get_Status(int conn, P4_status *status, int wait);
// The number-of-entries requests: *count and *position (handed back as the entry
// requests' position) are written only on success.
int P4_Get_Stab_Log_Num_Entries(int conn, int *count, int *position, int wait);
int P4_Get_Stab_Log_Entry(int conn, int index, int position, int part, P4_stab_log_entry *entry, int wait);
int P4_Get_Assay_Log_Num_Entries(int conn, int *count, int *position, int wait);
int P4_Get_Assay_Log_Entry(int conn, int index, int position, int part, P4_assay_log_entry *entry, int wait);
int P4_Clear_Logs(int conn, int mask, int wait);  // P4_LOG_* bits
int P4_Get_Survey_Log_Num_Entries(int conn, int *count, int *position, int wait);
int P4_Get_Survey_Log_Entry(int conn, int index, int position, P4_survey_log_entry *entry, int wait);
int P4_Get_Spect_Log_Num_Entries(int conn, int selector, int *count, int *position, int wait);
int P4_Get_Spect_Log_Entry(int conn, int index, int position, int part, P4_spect_log_entry *entry, int wait);
int P4_Get_Log_List(int conn, P4_log_list *list, int wait);
int P4_Set_Log_List(int conn, const P4_log_list *list, int wait);
int P4_Get_GPS_Coords(int conn, P4_gps_position *position, int wait);
int P4_Get_Ident_Log_Num_Entries(int conn, int *count, int *position, int wait);
// part 0: the identification record into ident; otherwise the spectrum record into
// spect. The record for the part must be given.
int P4_Get_Ident_Log_Entry(int conn, int index, int position, int part, P4_ident_log_entry *ident,
                           P4_spect_log_entry *spect, int wait);
int P4_Send_Event(int conn, int event, int wait);  // 1 short, 2 long button press
int P4_PMT_Off(int conn, int flag, int wait);
int P4_Get_Screen(int conn, uint8_t screen[P4_SCREEN_LEN], int wait);
int P4_Clear_Nuc_Lib(int conn, int wait);
// length at most P4_NUC_LIB_CHUNK_MAX, else -1 with nothing sent.
int P4_Write_Nuc_Lib(int conn, uint16_t offset, uint16_t length, const uint8_t *data, int wait);
// Reply into buffer, at most size bytes; the count in *got.
int P4_Read_Nuc_Lib(int conn, uint16_t offset, uint16_t length, uint8_t *buffer, int size, int *got, int wait);
int P4_Test_Nuc_Lib(int conn, int wait);
int P4_Get_AirSpect_Log_Num_Entries(int conn, int *count, int *position, int wait);
int P4_Get_AirSpect_Log_Entry(int conn, int index, int position, P4_airspect_log_entry *entry, int wait);
// *used: the reply's first byte, sign-extended; text: up to size (at most 2044) bytes
// from reply offset 4, the rest of them zeroed.
int P4_Memory_Usage(int conn, int *used, uint8_t *text, int size, int wait);

#endif
