/*
 * Carries out the instrument's commands one request at a time: arguments are packed as 32-bit
 * words into a byte buffer and sent under the command's number, then the reply is checked and
 * copied out. Replies of one fixed size go through get_fixed, while those that may end early go
 * through get_record with the least length they must have. An argument check that fails returns -2
 * before anything is sent. With wait 0 no word, count or text is handed back, so those outputs
 * mean something only after a waited call that returned 0.
 */
#include "device/p5_comm.h"

#include "device/early_cmd.h"

#include <algorithm>
#include <cstring>

using namespace early_cmd;

namespace {

const char kModule[] = "P5";
const int kTimeout = P5_TIMEOUT_MS;

// The reply lands in a local word first, so *value changes only after a waited call that
// succeeded; on an error, or with wait 0, the caller's old value stays.
int get_u32(int conn, int code, uint32_t *value, const void *payload, int payload_len, int wait)
{
    if (!value) return -2;
    uint8_t b[4] = {0};
    int r = get_fixed(kModule, conn, code, payload, payload_len, b, 4, kTimeout, wait);
    if (r == PXX_RESULT_OK && wait) *value = get32(b);
    return r;
}

// A reply of an int32 count and then data: at most `length` bytes of the data it
// carries go to buffer, their number to *count.
int data_reply(int conn, int code, const void *payload, int payload_len, void *buffer, uint32_t length, int *count,
               int wait)
{
    // A null buffer is accepted for length 0, since nothing is copied then.
    if (!buffer && length > 0) return -2;
    uint8_t b[P5_DATA_REPLY_MAX];
    int got = 0;
    int r = get_record(kModule, conn, code, payload, payload_len, b, int(sizeof b), 4, kTimeout, wait, &got);
    if (r != PXX_RESULT_OK || !wait) return r;
    const int32_t claimed = int32_t(get32(b));
    // The smallest of three limits wins: the instrument's count, the bytes that arrived after the
    // count word, and the caller's length. A claimed 100 in a 54-byte reply with length 80 gives
    // min(100, 50, 80) = 50, and a negative count gives 0. The 64-bit type keeps a large unsigned
    // length from turning negative.
    const int n = int(std::max(0LL, std::min<long long>({claimed, got - 4LL, (long long)length})));
    if (n > 0) std::memcpy(buffer, b + 4, size_t(n));
    if (count) *count = n;
    return r;
}

// The 40-byte head of the file commands: the name in 32 bytes, then two words.
void file_head(uint8_t *head, const char *name, uint32_t a, uint32_t b)
{
    // Zeroing first pads a short name: "a.txt" is followed by 27 zero bytes. A name of 32 bytes or
    // more fills the field and has no terminator.
    std::memset(head, 0, 40);
    if (name) std::memcpy(head, name, strnlen(name, P5_FILE_NAME_LEN));
    put32(put32(head + P5_FILE_NAME_LEN, a), b);
}

} // namespace

int P5_Get_Params(int conn, P5_params *params, int wait)
{
    if (!params) return -2;
    // A reply may be shorter than the record, and zeroing makes the part it does not fill read as
    // 0. The caller's old contents are lost even when the command then fails.
    std::memset(params, 0, sizeof *params);
    return get_record(kModule, conn, P5_CMD_GET_PARAMS, nullptr, 0, params, int(sizeof *params), P5_PARAMS_WRITE_LEN,
                      kTimeout, read_wait(wait));
}

int P5_Set_Params(int conn, const P5_params *params, int wait)
{
    if (!params) return -2;
    return send(conn, P5_CMD_SET_PARAMS, params, P5_PARAMS_WRITE_LEN, nullptr, 0, nullptr, kTimeout, wait);
}

int P5_Get_Status(int conn, P5_status *status, int wait)
{
    if (!status) return -2;
    return get_fixed(kModule, conn, P5_CMD_GET_STATUS, nullptr, 0, status, int(sizeof *status), kTimeout,
                     read_wait(wait));
}

int P5_Get_Meas_Log_Entry_List(int conn, uint32_t first, P5_entry_table_rec *list, int wait)
{
    if (!list) return -2;
    uint8_t b[4];
    put32(b, first);
    return get_fixed(kModule, conn, P5_CMD_GET_MEAS_LOG_ENTRY_LIST, b, 4, list, int(sizeof *list), P5_LOG_TIMEOUT_MS,
                     read_wait(wait));
}

int P5_Get_Meas_Log_Entry(int conn, uint32_t number, uint32_t part, P5_meas_log_entry *entry, int wait)
{
    if (!entry) return -2;
    uint8_t b[8];
    // The inner call runs first and yields the position after its word, so number goes to bytes 0
    // to 3 and part to bytes 4 to 7.
    put32(put32(b, number), part);
    return get_fixed(kModule, conn, P5_CMD_GET_MEAS_LOG_ENTRY, b, 8, entry, int(sizeof *entry), P5_LOG_TIMEOUT_MS,
                     read_wait(wait));
}

int P5_Clear_Logs(int conn, uint32_t what, int wait) { return send32(conn, P5_CMD_CLEAR_LOGS, what, kTimeout, wait); }

int P5_Get_Note_Info(int conn, uint32_t note, uint32_t *info, int wait)
{
    uint8_t b[4];
    put32(b, note);
    return get_u32(conn, P5_CMD_GET_NOTE_INFO, info, b, 4, read_wait(wait));
}

int P5_Get_Note(int conn, uint32_t note, void *buffer, uint32_t offset, uint32_t length, int *count, int wait)
{
    uint8_t b[12];
    put32(put32(put32(b, note), offset), length);
    return data_reply(conn, P5_CMD_GET_NOTE, b, 12, buffer, length, count, read_wait(wait));
}

int P5_Delete_Entry(int conn, uint32_t number, uint32_t what, int wait)
{
    uint8_t b[8];
    put32(put32(b, number), what);
    return send(conn, P5_CMD_DELETE_ENTRY, b, 8, nullptr, 0, nullptr, kTimeout, wait);
}

int P5_Write_File(int conn, const char *name, uint32_t operation, const void *data, uint32_t length, int wait)
{
    // The length check must come before the copy below, because b holds exactly 40 + 4056 bytes.
    // Null data is fine with length 0, so an operation that carries no data can be sent.
    if (!name || length > P5_FILE_WRITE_MAX || (length > 0 && !data)) return -2;
    uint8_t b[40 + P5_FILE_WRITE_MAX];
    file_head(b, name, operation, length);
    if (length > 0) std::memcpy(b + 40, data, length);
    return send(conn, P5_CMD_WRITE_FILE, b, int(40 + length), nullptr, 0, nullptr, kTimeout, wait);
}

int P5_Read_File(int conn, const char *name, void *buffer, uint32_t offset, uint32_t length, int *count, int wait)
{
    if (!name) return -2;
    uint8_t head[40];
    file_head(head, name, offset, length);
    return data_reply(conn, P5_CMD_READ_FILE, head, 40, buffer, length, count, read_wait(wait));
}

int P5_Memory_Usage(int conn, uint32_t *used, uint8_t *text, int size, int wait)
{
    if (!used || !text || size < 0) return -2;
    uint8_t b[P5_MEMORY_REPLY_MAX];
    int got = 0;
    int r = get_record(kModule, conn, P5_CMD_MEMORY_USAGE, nullptr, 0, b, int(sizeof b), 4, kTimeout, read_wait(wait),
                       &got);
    if (r != PXX_RESULT_OK || !wait) return r;
    *used = get32(b);
    // Bytes of text past the first 2044 are not touched, however large size is. For a 104-byte
    // reply, size 300 gives 100 bytes of text and 200 zeros, while size 50 gives 50 bytes and no
    // terminating zero.
    const int room = std::min(size, P5_MEMORY_TEXT_MAX);
    const int n = std::max(0, std::min(room, got - 4));
    std::memset(text, 0, size_t(room));
    if (n > 0) std::memcpy(text, b + 4, size_t(n));
    return r;
}

int P5_Measure(int conn, int32_t *value, int wait)
{
    if (!value) return -2;
    // The shared helper works on unsigned words; the cast at the end brings the sign back, so
    // 0xFFFFFFFF becomes -1.
    uint32_t v = 0;
    int r = get_u32(conn, P5_CMD_MEASURE, &v, nullptr, 0, wait);
    if (r == PXX_RESULT_OK && wait) *value = int32_t(v);
    return r;
}

int P5_Send_Event(int conn, uint32_t code, int wait) { return send32(conn, P5_CMD_SEND_EVENT, code, kTimeout, wait); }
int P5_Set_State(int conn, uint32_t state, int wait) { return send32(conn, P5_CMD_SET_STATE, state, kTimeout, wait); }
int P5_Get_State(int conn, uint32_t *state, int wait)
{
    return get_u32(conn, P5_CMD_GET_STATE, state, nullptr, 0, read_wait(wait));
}
int P5_set_model_rev(int conn, uint32_t word, int wait) { return send32(conn, P5_CMD_SET_MODEL_REV, word, kTimeout, wait); }
int P5_get_model_rev(int conn, uint32_t *word, int wait)
{
    return get_u32(conn, P5_CMD_GET_MODEL_REV, word, nullptr, 0, read_wait(wait));
}
