/*
 * Builds the requests of the QX-03v2 commands and unpacks their replies. Replies of a fixed size
 * go through the local get_record, while parameters, memory usage and file reads can vary in
 * length, so those functions receive into a buffer of their own, check the length and only then
 * copy to the caller. The file commands share one 40-byte head made by make_head: the name, then
 * two words whose meaning depends on the command. A reply too short to use is logged and returned
 * as PXX_RESULT_REFUSED in the functions that check it themselves.
 */
#include "device/p6_comm.h"

#include "device/early_cmd.h"
#include "device/whole_reply.h"
#include "link/log.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Used by all commands here except P6_Clear_Logs, which allows 300000 ms, or five minutes.
const int kTimeout = 800;

int get_record(int conn, int code, const void *payload, int payload_len, void *record, int size, int wait)
{
    return whole_reply::request("P6", false, conn, 0, code, payload, payload_len, record, size, kTimeout, wait);
}

void make_head(uint8_t *head, const char *name, uint32_t w0, uint32_t w1)
{
    std::memset(head, 0, P6_FILE_HEAD);
    if (name) {
        // The index is tested before the character, so a 32-byte name without a terminator is not
        // read past its end. A shorter name keeps the zeros set above as padding, and a null name
        // leaves the field all zero.
        size_t n = 0;
        while (n < P6_FILE_NAME_LEN && name[n]) ++n;
        std::memcpy(head, name, n);
    }
    std::memcpy(head + 32, &w0, 4);
    std::memcpy(head + 36, &w1, 4);
}

} // namespace

int P6_Get_Params(int conn, P6_params *params, int wait)
{
    if (!params) return -2;
    // The reply buffer is 4319 bytes although the record is only 319, so a longer reply can be
    // received and its extra bytes left out. With nothrow, a failed allocation becomes result -1
    // and not an exception.
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[P6_PARAMS_REPLY]);
    if (!buf) return -1;
    int got = 0;
    int r = early_cmd::send(conn, P6_CMD_GET_PARAMS, nullptr, 0, buf.get(), P6_PARAMS_REPLY, &got, kTimeout,
                            read_wait(wait));
    if (r != PXX_RESULT_OK || !wait) return r;
    // params is written only after this check, so a short reply leaves the caller's record as it
    // was.
    if (got < int(sizeof *params)) {
        log_write("P6", "%d:Parameters arrived with %d bytes\n", conn, got);
        return PXX_RESULT_REFUSED;
    }
    std::memcpy(params, buf.get(), sizeof *params);
    return 0;
}

int P6_Set_Params(int conn, const P6_params *params, int wait)
{
    if (!params) return -2;
    return early_cmd::send(conn, P6_CMD_SET_PARAMS, params, int(sizeof *params), nullptr, 0, nullptr, kTimeout, wait);
}

int P6_Get_Status(int conn, P6_status *status, int wait)
{
    if (!status) return -2;
    return get_record(conn, P6_CMD_GET_STATUS, nullptr, 0, status, int(sizeof *status), read_wait(wait));
}

int P6_Get_Meas_Log_Entry_List(int conn, uint32_t first, P6_entry_table_rec *entries, int wait)
{
    if (!entries) return -2;
    uint8_t b[4];
    early_cmd::put32(b, first);
    return get_record(conn, P6_CMD_GET_ENTRY_LIST, b, 4, entries, int(sizeof(P6_entry_table_rec) * P6_ENTRIES_PER_LIST),
                      read_wait(wait));
}

int P6_Clear_Logs(int conn, uint32_t what, int wait)
{
    return early_cmd::send32(conn, P6_CMD_CLEAR_LOGS, what, 300000, wait);
}

int P6_Memory_Usage(int conn, uint32_t *used, char *text, int size, int wait)
{
    uint8_t buf[P6_MEMORY_REPLY_MAX];
    int got = 0;
    int r =
        early_cmd::send(conn, P6_CMD_MEMORY_USAGE, nullptr, 0, buf, int(sizeof buf), &got, kTimeout, read_wait(wait));
    if (r != PXX_RESULT_OK || !wait) return r;
    // This check also keeps got - 4 from going negative below, where it becomes the unsigned size
    // of a copy.
    if (got < 4) {
        log_write("P6", "%d:Memory usage arrived with %d bytes\n", conn, got);
        return PXX_RESULT_REFUSED;
    }
    if (used) *used = early_cmd::get32(buf);
    // used and text can each be left out. The whole of text is cleared first: a 24-byte reply with
    // size 100 gives 20 bytes of text and 80 zeros, and with size 16 it gives 16 bytes and no
    // terminator.
    if (text && size > 0) {
        std::memset(text, 0, size_t(size));
        std::memcpy(text, buf + 4, size_t(std::min(got - 4, size)));
    }
    return 0;
}

int P6_File_Info(int conn, const char *name, uint32_t *size, int wait)
{
    uint8_t head[P6_FILE_HEAD];
    make_head(head, name, 0, 0);
    uint8_t rep[P6_FILE_HEAD];
    // The full 40-byte reply is required, although only its first word, the size, is used.
    int r = get_record(conn, P6_CMD_FILE_INFO, head, P6_FILE_HEAD, rep, P6_FILE_HEAD, read_wait(wait));
    if (r == 0 && wait && size) *size = early_cmd::get32(rep);
    return r;
}

int P6_Write_File(int conn, const char *name, uint32_t operation, const void *data, int length, int wait)
{
    // length is signed, so a negative one must be refused before it is used as a copy size. The
    // upper bound keeps head and data within the 4096 bytes of buf.
    if (length < 0 || length > P6_WRITE_MAX || (length > 0 && !data)) return -2;
    uint8_t buf[P6_FILE_HEAD + P6_WRITE_MAX];
    make_head(buf, name, operation, uint32_t(length));
    if (length > 0) std::memcpy(buf + P6_FILE_HEAD, data, size_t(length));
    return early_cmd::send(conn, P6_CMD_WRITE_FILE, buf, P6_FILE_HEAD + length, nullptr, 0, nullptr, kTimeout, wait);
}

int P6_decode_read_reply(const void *reply, int length, void *buffer, uint32_t wanted)
{
    if (!reply || length < 4) return -1;
    const uint8_t *p = static_cast<const uint8_t *>(reply);
    int32_t count = int32_t(early_cmd::get32(p));
    // The sign has to be tested before the cast below: -1 would become 4294967295, and the clamp
    // would then pass everything that arrived.
    if (count <= 0) return 0;
    // For a 104-byte reply with count 500 and wanted 60 this is min(500, 100, 60) = 60; with count
    // 30 it is 30, and the bytes after those are ignored.
    uint32_t n = std::min<uint32_t>({uint32_t(count), uint32_t(length - 4), wanted});
    if (!buffer) return 0;
    std::memcpy(buffer, p + 4, n);
    return int(n);
}

int P6_Read_File(int conn, const char *name, void *buffer, uint32_t offset, uint32_t wanted, int *count, int wait)
{
    // Cleared before any check, so count reads 0 after every failure and after a call that does
    // not wait.
    if (count) *count = 0;
    // The limit of 3996 leaves room for the count word in the 4000-byte reply buffer. A larger
    // request is refused, not shortened, so the caller must split it.
    if (wanted > P6_READ_MAX || (wanted > 0 && !buffer)) return -2;
    uint8_t head[P6_FILE_HEAD];
    make_head(head, name, offset, wanted);
    uint8_t rep[P6_READ_REPLY_MAX];
    int got = 0;
    int r = early_cmd::send(conn, P6_CMD_READ_FILE, head, P6_FILE_HEAD, rep, int(sizeof rep), &got, kTimeout,
                            read_wait(wait));
    if (r != PXX_RESULT_OK || !wait) return r;
    int n = P6_decode_read_reply(rep, got, buffer, wanted);
    if (n < 0) {
        log_write("P6", "%d:File read answered with %d bytes\n", conn, got);
        return PXX_RESULT_REFUSED;
    }
    if (count) *count = n;
    return 0;
}

int P6_Measure(int conn, int32_t *value, int wait)
{
    if (!value) return -2;
    // The four reply bytes go into *value as they are, without the get32 step used for memory
    // usage and file size.
    return get_record(conn, P6_CMD_MEASURE, nullptr, 0, value, 4, wait);
}

int P6_Send_Event(int conn, uint32_t code, int wait)
{
    return early_cmd::send32(conn, P6_CMD_SEND_EVENT, code, kTimeout, wait);
}

int P6_Set_State(int conn, uint32_t state, int wait)
{
    return early_cmd::send32(conn, P6_CMD_SET_STATE, state, kTimeout, wait);
}

int P6_Get_State(int conn, uint32_t *state, int wait)
{
    if (!state) return -2;
    return get_record(conn, P6_CMD_GET_STATE, nullptr, 0, state, 4, read_wait(wait));
}

int P6_Get_Screen(int conn, uint8_t *image, int wait)
{
    if (!image) return -2;
    return get_record(conn, P6_CMD_GET_SCREEN, nullptr, 0, image, P6_SCREEN_SIZE, read_wait(wait));
}
