#ifndef ORVANE_DEVICE_P6_COMM_H
#define ORVANE_DEVICE_P6_COMM_H

#include "link/pdb_comm.h"
#include "link/pxx_comm.h"

#include <cstdint>

// The QX-03v2 generation (device types 10 and 5): parameters, status, the
// measurement list, memory usage, a small file system of its own (8209 to 8211),
// measurement, events and states, the display image. Connection id first, the wait
// flag last, 800 ms unless stated; results are the frame layer's, 1 for a fixed
// record that arrived short (the caller's record is then untouched), -2 for an
// argument out of range with nothing sent.

#define P6_CMD_GET_PARAMS 8201
#define P6_CMD_SET_PARAMS 8202
#define P6_CMD_GET_STATUS 8203
#define P6_CMD_GET_ENTRY_LIST 8204
#define P6_CMD_CLEAR_LOGS 8206
#define P6_CMD_FILE_INFO 8209
#define P6_CMD_WRITE_FILE 8210
#define P6_CMD_READ_FILE 8211
#define P6_CMD_MEASURE 8212
#define P6_CMD_GET_SCREEN 8213
#define P6_CMD_MEMORY_USAGE 8016
#define P6_CMD_SEND_EVENT 8022
#define P6_CMD_SET_STATE 8023
#define P6_CMD_GET_STATE 8024
#define P6_EVENT_LIVE_MEAS 9302

#define P6_PARAMS_REPLY 4319     // the buffer the parameter reply is read into
#define P6_ENTRIES_PER_LIST 32
#define P6_FILE_NAME_LEN 32      // longer names are cut to 32 bytes, without a terminator
#define P6_FILE_HEAD 40
#define P6_WRITE_MAX 4056        // data bytes of one 8210
#define P6_READ_REPLY_MAX 4000   // count word and data of one 8211 reply
#define P6_READ_MAX (P6_READ_REPLY_MAX - 4)
#define P6_MEMORY_REPLY_MAX 2048
#define P6_MEMORY_TEXT 2044      // bytes of memory-usage text
#define P6_SCREEN_SIZE 1060

// Operations of 8210.
#define P6_FILE_MKDIR 1
#define P6_FILE_CREATE 2
#define P6_FILE_APPEND 3
#define P6_FILE_DELETE 4

#pragma pack(push, 1)
// One calibration set of the measuring head (without and with the pin).
struct P6_calib {
    float nom_susc[2];
    float nom_cond[2];
    float fs;
    float fc;
    float us;
    float uc;
};

struct P6_calib2 {
    float a;
    float b;
    float c;
    float d;
    float exp_a;
    float exp_b;
    float exp_c;
    float exp_d;
    float cond_nom[8];
    float cond_meas[8];
};

// Parameters (commands 8201 / 8202), fields back to back; bytes not named are
// carried unchanged.
struct P6_params {
    uint8_t use_lp;            // 0
    uint8_t audio_vol;         // 1
    uint8_t demag_corr;        // 2
    uint8_t calib_mode;        // 3
    P6_calib calib;            // 4
    P6_calib calib_pin;        // 36
    uint8_t pc_auth;           // 68
    uint8_t gps_pin_enable;    // 69
    uint8_t gps_on;            // 70
    char gps_pin[8];           // 71
    uint8_t gps_paired;        // 79
    uint16_t gps_uuid;         // 80
    uint8_t gps_adress[6];     // 82
    uint8_t reserved1;         // 88
    uint16_t sd_timeout;       // 89
    uint8_t replay_note;       // 91
    uint8_t save_error_meas;   // 92
    uint8_t battery_type;      // 93: 0 non rechargeable, 1 rechargeable
    uint8_t reserved2[4];      // 94
    uint8_t use_conc_lut_cond; // 98
    uint8_t reserved3;         // 99
    uint8_t use_conc_lut_susc; // 100
    uint8_t diameter;          // 101: bits 0-6 the diameter, bit 7 split core
    uint8_t contrast;          // 102
    uint8_t meas_mode;         // 103
    uint8_t reserved4;         // 104
    uint32_t bt_baud_rate;     // 105
    uint32_t bh_units;         // 109
    uint32_t bh_mode;          // 113
    uint32_t cond_corr;        // 117
    uint32_t adv_mode;         // 121
    uint8_t susc_units;        // 125
    uint8_t cond_units;        // 126
    P6_calib2 calib2;          // 127
    P6_calib2 calib2_pin;      // 223
};

struct P6_status {
    uint8_t data[20];
};

// One slot of the measurement list.
struct P6_entry_table_rec {
    uint32_t key;   // order key; 0: empty slot
    uint8_t flags;
};

// One stored measurement (its device file).
struct P6_meas_log_entry {
    uint8_t reserved1[12];
    uint16_t year;             // 12
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint32_t mode;             // 19: bits 0-1 and 24-25 choose plain, pin, scanner or borehole
    uint8_t reserved2[2];
    uint8_t diameter;          // 25: cm
    uint8_t reserved3[12];
    uint32_t depth;            // 38: m
    uint8_t reserved4;
    float susceptibility;      // 43: 10-3 SI
    float conductivity;        // 47: S/m
    uint8_t series[4012];      // 51: decoded by mode
};

// Event 9302.
struct P6_live_meas_data {
    uint32_t kind;      // 2: progress; 130: live readings
    uint32_t value;
    float reading[2];
};

// Concentration look-up table, as the instrument stores and sends it (device file
// "lut/lut<n>.dat"). The check word is the XOR of the 28 32-bit words after it.
struct P6_conc_lut {
    uint32_t checksum;      // 0
    char name[12];          // 4: text of at most 12 characters
    uint8_t table[100];     // 16
};
#pragma pack(pop)
static_assert(sizeof(P6_calib) == 32, "calibration set is 32 bytes");
static_assert(sizeof(P6_calib2) == 96, "second calibration set is 96 bytes");
static_assert(sizeof(P6_params) == 319, "P6_params is 319 bytes");
static_assert(sizeof(P6_status) == 20, "P6_status is 20 bytes");
static_assert(sizeof(P6_entry_table_rec) == 5, "list entry is 5 bytes");
static_assert(sizeof(P6_meas_log_entry) == 4063, "P6_meas_log_entry is 4063 bytes");
static_assert(sizeof(P6_live_meas_data) == 16, "P6_live_meas_data is 16 bytes");
static_assert(sizeof(P6_conc_lut) == 116, "P6_conc_lut is 116 bytes");

int P6_Get_Params(int conn, P6_params *params, int wait);
int P6_Set_Params(int conn, const P6_params *params, int wait);
int P6_Get_Status(int conn, P6_status *status, int wait);
// entries: P6_ENTRIES_PER_LIST slots from index `first`.
int P6_Get_Meas_Log_Entry_List(int conn, uint32_t first, P6_entry_table_rec *entries, int wait);
int P6_Clear_Logs(int conn, uint32_t what, int wait);
// used receives the first word; text (size bytes) the text after it, zero-padded,
// not terminated when it fills the buffer.
int P6_Memory_Usage(int conn, uint32_t *used, char *text, int size, int wait);
// size: the file's size.
int P6_File_Info(int conn, const char *name, uint32_t *size, int wait);
// operation P6_FILE_*; length at most P6_WRITE_MAX.
int P6_Write_File(int conn, const char *name, uint32_t operation, const void *data, int length, int wait);
// Up to `wanted` bytes (at most P6_READ_MAX) from `offset` into buffer; count the
// bytes delivered (0 at the end of the file).
int P6_Read_File(int conn, const char *name, void *buffer, uint32_t offset, uint32_t wanted, int *count, int wait);
int P6_Measure(int conn, int32_t *value, int wait);
int P6_Send_Event(int conn, uint32_t code, int wait);
int P6_Set_State(int conn, uint32_t state, int wait);
int P6_Get_State(int conn, uint32_t *state, int wait);
// image: P6_SCREEN_SIZE bytes.
int P6_Get_Screen(int conn, uint8_t *image, int wait);

// Decoding of an 8211 reply, shared with the fuzz targets: the data bytes that
// count (the reply's count, clamped to what arrived and to `wanted`) are copied to
// buffer and their number returned; -1 when the reply has no count word.
int P6_decode_read_reply(const void *reply, int length, void *buffer, uint32_t wanted);

#endif
