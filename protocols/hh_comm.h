#ifndef ORVANE_PROTOCOLS_HH_COMM_H
#define ORVANE_PROTOCOLS_HH_COMM_H

// The command layer shared by the handheld generations (P11, P12, P14, P15, P22,
// P24, P25): one table row per instrument command (code, payload sizes, time-out),
// the send that every command wrapper makes, the three-step stored-record transfer
// and the decoders of the records that arrive as events. Plain C++, no Qt.
//
// Each generation lists its commands once, as an X-macro table in its own
// pN_comm.h (see p12_comm.h); the table gives the wrapper declarations, their
// one-line definitions and the command set its protocol class sends through.

#include "link/pdb_comm.h"  // the generations' probe and test functions
#include "link/pxx_comm.h"
#include "link/utils.h"

#include <stddef.h>
#include <stdint.h>

// Logical commands, common to all generations; a generation's table says which it
// has, under which code and with which sizes.
enum HH_cmd_id {
    HH_CMD_NONE = 0,
    HH_CMD_GET_VERSIONS,
    HH_CMD_GET_DATE_TIME,
    HH_CMD_SET_DATE_TIME,
    HH_CMD_GET_SERIAL_NUMBER,
    HH_CMD_SET_GUI_SERIAL,
    HH_CMD_GET_EVENT_FILTER,
    HH_CMD_SET_EVENT_FILTER,
    HH_CMD_GET_INHIBITION,
    HH_CMD_SET_INHIBITION,
    HH_CMD_RESTART,
    HH_CMD_SETUP_DISPLAY,
    HH_CMD_EMULATE_KEY,
    HH_CMD_GET_PARAMS,
    HH_CMD_SET_PARAMS,
    HH_CMD_GET_STATUS,
    HH_CMD_GET_GPS_POWER,
    HH_CMD_SET_GPS_POWER,
    HH_CMD_REACQUIRE_BACKGROUND,
    HH_CMD_SET_BG_STAB,
    HH_CMD_CONFIRM_ALARMS,
    HH_CMD_SET_DEFAULT_PARAMS,
    HH_CMD_LOAD_DEFAULT_PARAMS,
    HH_CMD_LOAD_GAMMA_BACKUP_PARAMS,
    HH_CMD_SET_LEDS,
    HH_CMD_GET_LEDS,
    HH_CMD_START_CS_STAB_ACC_SPECTRUM,
    HH_CMD_STOP_CS_STAB_ACC_SPECTRUM,
    HH_CMD_CLEAR_ACCUMULATED_SPECTRUM,
    HH_CMD_START_ACCUMULATED_SPECTRUM,
    HH_CMD_STOP_ACCUMULATED_SPECTRUM,
    HH_CMD_START_ASSAY_ACC_SPECTRUM,
    HH_CMD_STOP_ASSAY_ACC_SPECTRUM,
    HH_CMD_RECORD_SURVEY,
    HH_CMD_DELETE_RECORD_ID,
    HH_CMD_STORE_ASSAY,
    HH_CMD_STORE_IDENT,
    HH_CMD_ASSIGN_NOTE,
    HH_CMD_GET_MEMORY_USAGE,
    HH_CMD_SAVE_CALIB_LOG,
    HH_CMD_CHECK_CALIB_DATE,
    HH_CMD_START_IDENT_ACC_SPECTRUM,
    HH_CMD_STOP_IDENT_ACC_SPECTRUM,
    HH_CMD_START_RECORD_AUDIO,
    HH_CMD_STOP_RECORD_AUDIO,
    HH_CMD_PLAY_AUDIO,
    HH_CMD_STOP_AUDIO,
    HH_CMD_PREPARE_NOTE_DB,
    HH_CMD_GET_CALIBRATION_METHOD_NAMES,
    HH_CMD_GET_CALIBRATION_METHODS,
    HH_CMD_SAVE_CALIBRATION_METHODS,
    HH_CMD_SAVE_CALIBRATION_SPECT,
    HH_CMD_UPLOAD_CALIBRATION_SPECTRUM,
    HH_CMD_DOWNLOAD_CALIBRATION_SPECTRUM,
    HH_CMD_SET_LINEARIZATION_SPECT,
    HH_CMD_LINEARIZATE,
    HH_CMD_SET_HV,
    HH_CMD_POWER_OFF,
    HH_CMD_WELCOME,
    HH_CMD_TX_BUFF_INFO,
    HH_CMD_TX_BUFF_PREPARE,
    HH_CMD_TX_BUFF_GET,
    HH_CMD_SET_ADC_PARAM,
    HH_CMD_GET_MOTION_SENSOR_DATA,
    HH_CMD_GET_ETHERNET_LIST,
    HH_CMD_GET_USB_GADGET_LIST,
    HH_CMD_GET_WIFI_IPV4_LIST,
    HH_CMD_GET_WIFI_IPV6_LIST,
    HH_CMD_CONNECT_WIFI,
    HH_CMD_SET_WIFI,
    HH_CMD_SET_CONNECT_CODE,
    HH_CMD_WIFI_SCAN,
    HH_CMD_REMOVE_WIFI,
    HH_CMD_SET_IPV4,
    HH_CMD_SET_IPV6,
    HH_CMD_SET_NAMESERVERS,
    HH_CMD_SET_WIFI_AUTOCONNECT,
    HH_CMD_SEND_ASSAY_RESULTS,
    HH_CMD_ASSAY_CALCULATION,
    HH_CMD_IDENTIFY_CALCULATION,
    HH_CMD_SET_LOOKUP_TABLE,
    HH_CMD_SESSION_TO_MAINTAINER,
    HH_CMD_GET_NUCLIDE_LIBRARY,
    HH_CMD_SET_NUCLIDE_LIBRARY,
    HH_CMD_WRITE_LOG,
    HH_CMD_INIT_CALIB_METHODS,
    HH_CMD_GET_EXPANDED_STAB_SPECT,
    HH_CMD_GET_MEAS_STATE,
    HH_CMD_SET_REMOTE_CONTROL,
    HH_CMD_SET_CORE_INFO,
    HH_CMD_SET_ASSAY_CORE_DEPTH,
    HH_CMD_GET_VIRTUAL_COMPONENTS,
    HH_CMD_SET_VIRTUAL_COMPONENTS,
    HH_CMD_UPDATE_CLOUD_ASSAY_ID,
    HH_CMD_DOWNLOAD_JOBLIST_FROM_CLOUD,
    HH_CMD_DELETE_CLOUD_RECORDS,
    HH_CMD_BT_INQUIRY_START,
    HH_CMD_BT_INQUIRY_STOP,
    HH_CMD_BT_INQUIRY_GET_RESULTS,
    HH_CMD_BT_CONNECT,
    // P15, P24, P14, P11
    HH_CMD_SET_PASSPHRASE,
    HH_CMD_UPLOAD_EFFI_LOOKUP_TABLE,
    HH_CMD_STORE_1S_SPECT,
    // P11
    HH_CMD_STORE_MEASUREMENT,
    HH_CMD_GET_IDENTIFY_RESULTS,
    HH_CMD_GET_TIME,
    HH_CMD_SET_TIME,
    HH_CMD_GET_DATE,
    HH_CMD_SET_DATE,
    HH_CMD_START_CS_CALIBRATION,
    HH_CMD_STOP_CS_CALIBRATION,
    HH_CMD_SET_STABILIZATION,
    HH_CMD_EXPORT_DATA,
    HH_CMD_STORE_METADATA,
    HH_CMD_MODIFY_USER,
    HH_CMD_SET_LOGGED_USER,
    HH_CMD_GET_LOGGED_USER,
    HH_CMD_CHECK_MASS_STORAGE,
    HH_CMD_FORMAT_MASS_STORAGE,
    HH_CMD_LIST_FILE,
    HH_CMD_UPLOAD_PARAMS_FROM_FILE,
    HH_CMD_UPLOAD_NUCLIB_FROM_FILE,
    HH_CMD_REMOVE_DB,
    // P25
    HH_CMD_SHUTDOWN,
    // P14
    HH_CMD_SAVE_PALLET,
    HH_CMD_CURRENT_PALLET_ID,
    HH_CMD_SET_CURRENT_HOLE,
    HH_CMD_SET_ASSAY_DEPTH,
    HH_CMD_GET_HOLE_STATE,
    HH_CMD_GET_LAST_UNFINISHED_PALLET,
    HH_CMD_GET_CURRENT_PALLET_DEPTH,
    HH_CMD_RECREATE_DATABASE,
    HH_CMD_GET_CURRENT_PALLET_HOLE,
    HH_CMD_COUNT
};

// One command of a generation. Requests are always `request` bytes; a reply must be
// exactly `reply` bytes, except the chunk reply of the transfer, which holds at
// least its 8-byte head and at most `reply` bytes.
struct HH_cmd {
    int id;           // HH_cmd_id
    uint16_t code;
    int request;      // payload bytes sent
    int reply;        // payload bytes expected
    int timeout_ms;   // waited for; the header carries its low 16 bits
    bool read;        // HH_is_read_command: the link asks it again when its answer was lost
};

// The commands the instrument may be asked for again: reads of a record, a status or
// a list that change nothing on it. Not the transfer's steps (the information step
// hands out a new token, the chunk step moves the instrument's offset), nor a
// command that starts, stores, checks, sends events or writes.
constexpr bool HH_is_read_command(int id)
{
    switch (id) {
    case HH_CMD_GET_VERSIONS:
    case HH_CMD_GET_DATE_TIME:
    case HH_CMD_GET_SERIAL_NUMBER:
    case HH_CMD_GET_EVENT_FILTER:
    case HH_CMD_GET_INHIBITION:
    case HH_CMD_GET_PARAMS:
    case HH_CMD_GET_STATUS:
    case HH_CMD_GET_GPS_POWER:
    case HH_CMD_GET_LEDS:
    case HH_CMD_GET_MEMORY_USAGE:
    case HH_CMD_GET_CALIBRATION_METHOD_NAMES:
    case HH_CMD_GET_CALIBRATION_METHODS:
    case HH_CMD_DOWNLOAD_CALIBRATION_SPECTRUM:
    case HH_CMD_GET_MOTION_SENSOR_DATA:
    case HH_CMD_GET_ETHERNET_LIST:
    case HH_CMD_GET_USB_GADGET_LIST:
    case HH_CMD_GET_WIFI_IPV4_LIST:
    case HH_CMD_GET_WIFI_IPV6_LIST:
    case HH_CMD_GET_NUCLIDE_LIBRARY:
    case HH_CMD_GET_EXPANDED_STAB_SPECT:
    case HH_CMD_GET_MEAS_STATE:
    case HH_CMD_GET_VIRTUAL_COMPONENTS:
    case HH_CMD_BT_INQUIRY_GET_RESULTS:
    case HH_CMD_GET_TIME:
    case HH_CMD_GET_DATE:
    case HH_CMD_GET_LOGGED_USER:
    case HH_CMD_LIST_FILE:
    case HH_CMD_CURRENT_PALLET_ID:
    case HH_CMD_GET_HOLE_STATE:
    case HH_CMD_GET_LAST_UNFINISHED_PALLET:
    case HH_CMD_GET_CURRENT_PALLET_DEPTH:
    case HH_CMD_GET_CURRENT_PALLET_HOLE: return true;
    default: return false;
    }
}

// Transfer variants.
#define HH_TX_CHUNK_STATUS 0x1        // the chunk wrapper takes a status pointer
#define HH_TX_PREPARE_RESULT 0x2      // the prepare reply's header field must be 0
#define HH_TX_BYTES_AFTER_PREPARE 0x4 // *bytes is cleared only once the prepare step succeeded

// A generation's command set: its rows by logical id and how its transfer runs.
struct HH_command_set {
    const char *module;     // log module name, e.g. "P12"
    int device_type;
    const HH_cmd *by_id[HH_CMD_COUNT];  // null: the generation has no such command
    int tx_flags;
    uint32_t id_list_kinds; // bit k: record kind k delivers an array of u32 record ids
};

// Fills a set from a generation's table rows.
void HH_init_command_set(HH_command_set *set, const char *module, int device_type, const HH_cmd *rows,
                         int count, int tx_flags, uint32_t id_list_kinds);
// The row of a command, or null.
const HH_cmd *HH_command(const HH_command_set *set, int id);

// Sends one command of the table and waits (wait 1; a row marked read waits as
// PXX_WAIT_READ) or only writes (wait 0). Results
// as PXX_send_cmd: 0 a reply with status 0 and of the command's size, copied to
// `reply`; 1 refused, a non-zero status, or a reply of the wrong size (logged; the
// reply buffer stays untouched); 255 no reply in time; -1 write failed, no such
// command, or a request missing. `status` and `result` receive the answer frame's
// status byte and 16-bit header field when an answer came.
int HH_send(int conn, const HH_cmd *cmd, const void *request, void *reply, int *status, int *result,
            int wait);
// The same for a reply of variable size: the payload goes into `reply` (room for
// `capacity` bytes) and its length into *length, which is `capacity` + 1 or more
// when the instrument sent more than the command's reply size (then nothing is
// taken as valid). A reply shorter than `min_reply` gives 1.
int HH_send_var(int conn, const HH_cmd *cmd, const void *request, void *reply, int capacity, int *length,
                int min_reply, int *status, int *result, int wait);

// Little-endian helpers for payload building; the 16-bit and read ones are the link
// library's.
inline void HH_put_u32(void *p, uint32_t v)
{
    uint8_t *b = static_cast<uint8_t *>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}
inline void HH_put_u16(void *p, uint16_t v) { utils_put_u16(static_cast<uint8_t *>(p), v); }
inline uint32_t HH_get_u32(const void *p) { return utils_get_u32(static_cast<const uint8_t *>(p)); }
inline uint16_t HH_get_u16(const void *p) { return utils_get_u16(static_cast<const uint8_t *>(p)); }

// ---- Stored-record transfer ------------------------------------------------------

#pragma pack(push, 1)
struct HH_tx_info_reply {
    uint32_t reserved;  // 0: not used
    uint32_t token;     // 4: the transfer token of the chunk requests
};
struct HH_tx_prepare_request {
    uint32_t kind;      // 0
    uint32_t option;    // 4
    uint32_t id;        // 8
    uint32_t count;     // 12
    uint32_t aux1;      // 16
    uint32_t aux2;      // 20
    uint8_t zero[44];   // 24
};
struct HH_tx_prepare_reply {
    uint32_t reserved;  // 0: not used
    uint32_t items;     // 4: item count
    uint32_t counter2;  // 8
    uint32_t counter3;  // 12
    uint8_t unused[52]; // 16
};
struct HH_tx_chunk_request {
    uint32_t offset;    // 0: bytes already received
    uint32_t token;     // 4
    uint32_t option;    // 8
};
struct HH_delete_request {
    uint32_t list;      // 0
    uint32_t id;        // 4
    uint16_t all;       // 8: all records of the list
    uint16_t purge;     // 10
};
#pragma pack(pop)
static_assert(sizeof(HH_tx_info_reply) == 8, "info reply is 8 bytes");
static_assert(sizeof(HH_tx_prepare_request) == 68, "prepare request is 68 bytes");
static_assert(sizeof(HH_tx_prepare_reply) == 68, "prepare reply is 68 bytes");
static_assert(sizeof(HH_tx_chunk_request) == 12, "chunk request is 12 bytes");
static_assert(sizeof(HH_delete_request) == 12, "deletion request is 12 bytes");

#define HH_TX_CHUNK_HEAD 8        // u32 length, u32 not used
#define HH_TX_CHUNK_DATA 8170     // most data bytes in one chunk
#define HH_TX_CHUNK_REPLY (HH_TX_CHUNK_HEAD + HH_TX_CHUNK_DATA)

// Results of HH_tx_buff_download.
#define HH_TX_OK 0
#define HH_TX_BAD_ARGS -10         // no buffer for a positive capacity, a negative capacity
#define HH_TX_INFO_FAILED -11      // step 1 not answered, refused or answered with the wrong size
#define HH_TX_PREPARE_FAILED -12   // step 2 likewise, or (P11) a non-zero result field
#define HH_TX_CHUNK_FAILED -13     // a chunk not answered, refused or with a non-zero status
#define HH_TX_CHUNK_SHORT -14      // a chunk reply without its head or shorter than its length says
#define HH_TX_CHUNK_OVERSIZE -15   // a chunk reply above 8178 bytes or a length above 8170
#define HH_TX_OVERFLOW -16         // the data would not fit the caller's capacity
#define HH_TX_ITEMS_MISSING -17    // an id list with fewer ids than the item count announced
#define HH_TX_NO_MEMORY -18
#define HH_TX_NO_COMMAND -19       // the generation has no transfer

// Downloads one buffer of the record store: info, prepare (kind, option, id, count,
// aux1, aux2), then chunks appended to buf until the empty chunk. Every reply is
// checked for its size; any failure ends the transfer at once, with no further
// request, but one: a step whose answer did not come, on a line that answers the
// exchange asking it (PXX_ask_line), starts the whole transfer again once. itemCount, counter2 and counter3 (each may be null) receive words 1 to 3
// of the prepare reply, and 0 when the info or prepare step fails. *bytes (may be
// null) is 0 unless the transfer succeeded, then the bytes stored in buf. Bytes of
// buf beyond *bytes are left as they were; after a failure buf may hold part of the
// data, which is never to be taken as a record. An instrument may end the data early
// with its empty chunk: the result is still HH_TX_OK (a warning is logged when the
// second counter is set and differs from *bytes), so a reader of a record of fixed
// size takes it only when *bytes is that size.
int HH_tx_buff_download(int conn, const HH_command_set *set, int kind, unsigned option, int id, int count,
                        int aux1, int aux2, int *itemCount, int *counter2, int *counter3, char *buf,
                        int capacity, int *bytes);
// One deletion request (list, id, all and purge cut to 16 bits).
int HH_delete_record(int conn, const HH_command_set *set, int list, int id, int all, int purge);
// The same, giving the reply's status word through *status (when not null).
int HH_delete_record_status(int conn, const HH_command_set *set, int list, int id, int all, int purge, int *status);
// Checks one chunk reply of `length` bytes for an offset and a capacity: 0 with
// *data_len for good data (0 = end of data), or one of the HH_TX_CHUNK_ and
// HH_TX_OVERFLOW codes.
int HH_check_chunk(const uint8_t *reply, int length, long long offset, long long capacity, int *data_len);
// A text for a transfer result.
const char *HH_tx_result_text(int result);

// ---- Decoders of event payloads ---------------------------------------------------

// The spectrum layouts of the generations' spectrum events.
enum HH_spectrum_layout {
    HH_SPECTRUM_P12 = 1,  // u16 kind, then the 4220-byte block: dose-rate sum at 12, dose at 26 (P12, P22)
    HH_SPECTRUM_P15 = 2,  // as P12 with dose at 12 and dose-rate sum at 26 (P15, P24)
    HH_SPECTRUM_P14 = 3,  // as P15, and the last channel taken is cleared
    HH_SPECTRUM_P11 = 4,  // no kind; clock at 110, live at 114, total at 164, channels from 228
};

#define HH_SPECTRUM_MAX_CHANNELS 1024

// What a spectrum event carries, decoded from its payload.
struct HH_spectrum_fields {
    int kind;             // the payload's kind word (P11: 0)
    uint32_t channels;    // n, at most HH_SPECTRUM_MAX_CHANNELS
    uint16_t fwhm;        // FWHM at Cs-137 times 100
    uint16_t sequence;
    uint32_t acc_total;   // P11 only (bytes 8 to 11)
    float dose;
    float dr_sum;
    int32_t geiger_total;
    int32_t neutrons_total;
    int32_t cs_calib_status;
    int32_t cs_calib_result;
    int32_t act_sample;
    int32_t total_sample;
    int32_t finished;
    uint32_t clock_time;  // low 32 bits
    uint32_t live_time;   // low 32 bits
    uint32_t total_count;
    const uint8_t *counts;  // n little-endian u32 counts inside the payload
};

// 0, or -1 for a payload shorter than its header and n channels, -2 for n above
// HH_SPECTRUM_MAX_CHANNELS, -3 for an unknown layout.
int HH_decode_spectrum(int layout, const uint8_t *payload, int length, HH_spectrum_fields *out);
// Channel i of a decoded spectrum (the P14 layout reads its last channel as 0).
uint32_t HH_spectrum_count(int layout, const HH_spectrum_fields *f, uint32_t i);
// The spectrum type of a payload kind: 1->1, 2->4, 3->3, 4->2, 5->5, 6->6, else 0.
int HH_spectrum_type_of_kind(int kind);

// Length of a text field: up to its first zero byte or its full width.
int HH_text_len(const void *field, int width);

#endif
