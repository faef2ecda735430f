#ifndef ORVANE_DEVICE_P5_COMM_H
#define ORVANE_DEVICE_P5_COMM_H

#include "link/pdb_comm.h"  // P5_probe, P5_test_probe
#include "link/pxx_comm.h"

#include <cstdint>

// Command set of the first QX-03 susceptibility-meter firmware. Connection id first,
// wait flag last; bus address 0; 2000 ms unless noted. Results as the frame layer's:
// 0 ok, 1 refused or an instrument-side error (also a reply too short for its fixed
// record), 255 no reply in time, -1 write failure; -2 for a bad argument (a missing
// buffer, data too long for one frame), with nothing sent. Replies of variable length
// are copied only as far as they carry data, and never past the caller's buffer.

#define P5_CMD_GET_PARAMS 8201
#define P5_CMD_SET_PARAMS 8202
#define P5_CMD_GET_STATUS 8203
#define P5_CMD_GET_MEAS_LOG_ENTRY_LIST 8204
#define P5_CMD_GET_MEAS_LOG_ENTRY 8205
#define P5_CMD_CLEAR_LOGS 8206
#define P5_CMD_GET_NOTE_INFO 8207
#define P5_CMD_GET_NOTE 8208
#define P5_CMD_DELETE_ENTRY 8209
#define P5_CMD_WRITE_FILE 8210
#define P5_CMD_READ_FILE 8211
#define P5_CMD_MEASURE 8212
#define P5_CMD_MEMORY_USAGE 8016
#define P5_CMD_SEND_EVENT 8022
#define P5_CMD_SET_STATE 8023
#define P5_CMD_GET_STATE 8024
#define P5_CMD_GET_MODEL_REV 8008
#define P5_CMD_SET_MODEL_REV 8105

#define P5_EVENT_LIVE_MEAS 9302

#define P5_TIMEOUT_MS 2000
#define P5_LOG_TIMEOUT_MS 5000        // the measurement list and entries
#define P5_PARAMS_WRITE_LEN 96        // what P5_Set_Params sends of P5_params
#define P5_FILE_NAME_LEN 32
#define P5_FILE_WRITE_MAX 4056        // data bytes after the 40-byte head
#define P5_DATA_REPLY_MAX 4000        // a note or file reply: int32 count, then data
#define P5_MEMORY_REPLY_MAX 2048
#define P5_MEMORY_TEXT_MAX 2044

// The file-write operations.
#define P5_FILE_MKDIR 1
#define P5_FILE_CREATE 2
#define P5_FILE_APPEND 3
#define P5_FILE_DELETE 4

#pragma pack(push, 1)
// The records' layouts are the instrument's; the console moves them whole.
struct P5_params {
    uint8_t data[4096];  // the first P5_PARAMS_WRITE_LEN bytes are written back
};
struct P5_status {
    uint8_t data[20];
};
struct P5_entry_table_rec {
    uint8_t data[640];
};
struct P5_meas_log_entry {
    uint8_t data[828];
};
struct P5_live_meas_data {
    uint8_t data[16];
};
#pragma pack(pop)
static_assert(sizeof(P5_params) == 4096, "P5 parameter buffer is 4096 bytes");
static_assert(sizeof(P5_status) == 20, "P5 status is 20 bytes");
static_assert(sizeof(P5_entry_table_rec) == 640, "P5 measurement list is 640 bytes");
static_assert(sizeof(P5_meas_log_entry) == 828, "P5 measurement entry is 828 bytes");
static_assert(sizeof(P5_live_meas_data) == 16, "P5 live measurement is 16 bytes");

// Up to 4096 bytes, the record zeroed first; a reply shorter than the part P5_Set_Params writes back is not taken.
int P5_Get_Params(int conn, P5_params *params, int wait);
int P5_Set_Params(int conn, const P5_params *params, int wait);
int P5_Get_Status(int conn, P5_status *status, int wait);
int P5_Get_Meas_Log_Entry_List(int conn, uint32_t first, P5_entry_table_rec *list, int wait);
int P5_Get_Meas_Log_Entry(int conn, uint32_t number, uint32_t part, P5_meas_log_entry *entry, int wait);
int P5_Clear_Logs(int conn, uint32_t what, int wait);
int P5_Get_Note_Info(int conn, uint32_t note, uint32_t *info, int wait);
// Up to length bytes of a note from offset into buffer; *count the bytes copied.
int P5_Get_Note(int conn, uint32_t note, void *buffer, uint32_t offset, uint32_t length, int *count, int wait);
int P5_Delete_Entry(int conn, uint32_t number, uint32_t what, int wait);
// name: at most 32 bytes are sent (NUL-padded); length at most P5_FILE_WRITE_MAX.
int P5_Write_File(int conn, const char *name, uint32_t operation, const void *data, uint32_t length, int wait);
// Up to length bytes of the file from offset into buffer; *count the bytes copied.
int P5_Read_File(int conn, const char *name, void *buffer, uint32_t offset, uint32_t length, int *count, int wait);
// *used: the reply's first word; text: up to size (at most 2044) bytes after it, the
// rest of them zeroed.
int P5_Memory_Usage(int conn, uint32_t *used, uint8_t *text, int size, int wait);
int P5_Measure(int conn, int32_t *value, int wait);
int P5_Send_Event(int conn, uint32_t code, int wait);
int P5_Set_State(int conn, uint32_t state, int wait);
int P5_Get_State(int conn, uint32_t *state, int wait);
int P5_set_model_rev(int conn, uint32_t word, int wait);
int P5_get_model_rev(int conn, uint32_t *word, int wait);

#endif
