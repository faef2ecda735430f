/*
 * Sends table-described commands to an instrument, downloads stored records in chunks and decodes
 * spectrum payloads. HH_send holds a reply to the exact size in its row and builds on HH_send_var,
 * which hands the command to PXX_send_cmd. A transfer obtains a token, has a record prepared, then
 * fetches chunks with that token until an empty one comes, each tested by HH_check_chunk before it
 * is copied. HH_init_command_set must fill a set before commands are looked up in it. A decoded
 * spectrum points into the caller's payload, which must outlive it.
 */
#include "protocols/hh_comm.h"

#include "link/log.h"

#include <cstring>
#include <memory>
#include <new>
#include <string.h>

namespace {

const int kAddress = 0;  // the header then carries the time-out
// Largest reply room taken on the stack. With the extra byte HH_send adds, a 511-byte reply still
// fits here and a 512-byte one goes to the heap.
const int kSmallReply = 512;

// Gives the log a name even for a null set, so that a transfer refused for want of a set can still
// be logged.
const char *module_of(const HH_command_set *set) { return set && set->module ? set->module : "HH"; }

// Replies may hold secrets (a user record carries its password): the buffers they
// pass through are cleared before they go.
struct Wipe {
    void *p;
    size_t n;
    ~Wipe()
    {
        // The compiler may drop a plain memset of a buffer about to go, as a dead store;
        // explicit_bzero stays.
        if (p) explicit_bzero(p, n);
    }
};

} // namespace

void HH_init_command_set(HH_command_set *set, const char *module, int device_type, const HH_cmd *rows,
                         int count, int tx_flags, uint32_t id_list_kinds)
{
    // Clearing first leaves a null row for each command the generation lacks. The set keeps the
    // module and row pointers, not copies, so both must outlive it.
    std::memset(set, 0, sizeof *set);
    set->module = module;
    set->device_type = device_type;
    set->tx_flags = tx_flags;
    set->id_list_kinds = id_list_kinds;
    // Rows with an id outside the enum's range are skipped; of two rows with one id, the later
    // wins.
    for (int i = 0; i < count; ++i)
        if (rows[i].id > HH_CMD_NONE && rows[i].id < HH_CMD_COUNT) set->by_id[rows[i].id] = &rows[i];
}

const HH_cmd *HH_command(const HH_command_set *set, int id)
{
    if (!set || id <= HH_CMD_NONE || id >= HH_CMD_COUNT) return nullptr;
    return set->by_id[id];
}

int HH_send_var(int conn, const HH_cmd *cmd, const void *request, void *reply, int capacity, int *length,
                int min_reply, int *status, int *result, int wait)
{
    if (length) *length = 0;
    // A null row is an ordinary input: callers pass HH_command's result straight on, and a missing
    // command ends here with nothing sent.
    if (!cmd || cmd->code == 0) return PXX_RESULT_WRITE_FAILED;
    if (cmd->request > 0 && !request) return PXX_RESULT_WRITE_FAILED;
    int got = 0;
    // A read row turns a non-zero wait into PXX_WAIT_READ; wait 0 stays 0, so a send that only
    // writes remains one.
    if (wait && cmd->read) wait = PXX_WAIT_READ;
    int r = PXX_send_cmd(conn, cmd->code, kAddress, cmd->request > 0 ? request : nullptr, cmd->request,
                         reply, reply ? capacity : 0, &got, result, status, cmd->timeout_ms, wait);
    // After a failure or a plain write, *length keeps the 0 set above.
    if (r != PXX_RESULT_OK || !wait) return r;
    if (length) *length = got;
    if (reply && capacity > 0 && got < min_reply) {
        log_write("HH", "%d:Reply to %u has %d bytes, at least %d expected\n", conn, unsigned(cmd->code), got,
                  min_reply);
        return PXX_RESULT_REFUSED;
    }
    return r;
}

int HH_send(int conn, const HH_cmd *cmd, const void *request, void *reply, int *status, int *result,
            int wait)
{
    if (!cmd || cmd->code == 0) return PXX_RESULT_WRITE_FAILED;
    // With no reply buffer, no expected payload or no wait there is nothing to compare, so the
    // size check below is left out.
    if (!reply || cmd->reply <= 0 || !wait)
        return HH_send_var(conn, cmd, request, nullptr, 0, nullptr, 0, status, result, wait);
    // One byte more than the record, so that a longer reply shows itself.
    const int room = cmd->reply + 1;
    uint8_t small[kSmallReply];
    std::unique_ptr<uint8_t[]> big;
    uint8_t *tmp = small;
    if (room > kSmallReply) {
        big.reset(new (std::nothrow) uint8_t[size_t(room)]);
        if (!big) return PXX_RESULT_WRITE_FAILED;
        tmp = big.get();
    }
    // Declared after big and so destroyed before it: the bytes are cleared while the heap block
    // still exists, on the early returns too.
    Wipe wipe{tmp, size_t(room)};
    int got = 0;
    // min_reply is 0 because the size is judged below. The reply lands in tmp first, so a refused
    // one leaves the caller's buffer untouched.
    int r = HH_send_var(conn, cmd, request, tmp, room, &got, 0, status, result, wait);
    if (r != PXX_RESULT_OK) return r;
    // A chunk reply holds its head and up to the command's size.
    if (cmd->id == HH_CMD_TX_BUFF_GET && got >= HH_TX_CHUNK_HEAD && got <= cmd->reply) {
        std::memcpy(reply, tmp, size_t(got));
        return PXX_RESULT_OK;
    }
    // For a 68-byte record the room is 69 bytes: 67 received bytes are refused as short, 69 as too
    // long.
    if (got != cmd->reply) {
        log_write("HH", "%d:Reply to %u has %s%d bytes, %d expected\n", conn, unsigned(cmd->code),
                  got > cmd->reply ? "more than " : "", got > cmd->reply ? cmd->reply : got, cmd->reply);
        return PXX_RESULT_REFUSED;
    }
    std::memcpy(reply, tmp, size_t(cmd->reply));
    return PXX_RESULT_OK;
}

int HH_check_chunk(const uint8_t *reply, int length, long long offset, long long capacity, int *data_len)
{
    if (data_len) *data_len = 0;
    if (!reply || length < HH_TX_CHUNK_HEAD) return HH_TX_CHUNK_SHORT;
    if (length > HH_TX_CHUNK_REPLY) return HH_TX_CHUNK_OVERSIZE;
    uint32_t n = HH_get_u32(reply);
    if (n == 0) return HH_TX_OK;
    // The length word comes from the instrument, so it is bounded while unsigned; as an int,
    // 0xFFFFFFFF would be -1 and pass as small.
    if (n > uint32_t(HH_TX_CHUNK_DATA)) return HH_TX_CHUNK_OVERSIZE;
    // A 108-byte reply has 100 data bytes: n = 101 is short, while n = 60 passes and the last 40
    // bytes are ignored.
    if (int(n) > length - HH_TX_CHUNK_HEAD) return HH_TX_CHUNK_SHORT;
    // The sum is made in 64 bits, before anything is copied. With offset 8170, n 8170 and capacity
    // 16000, the end would be 16340: refused.
    if (offset < 0 || offset + (long long)n > capacity) return HH_TX_OVERFLOW;
    if (data_len) *data_len = int(n);
    return HH_TX_OK;
}

const char *HH_tx_result_text(int result)
{
    switch (result) {
    case HH_TX_OK: return "complete";
    case HH_TX_BAD_ARGS: return "bad arguments";
    case HH_TX_INFO_FAILED: return "buffer information failed";
    case HH_TX_PREPARE_FAILED: return "preparation failed";
    case HH_TX_CHUNK_FAILED: return "chunk failed";
    case HH_TX_CHUNK_SHORT: return "short chunk";
    case HH_TX_CHUNK_OVERSIZE: return "oversize chunk";
    case HH_TX_OVERFLOW: return "data beyond the buffer";
    case HH_TX_ITEMS_MISSING: return "fewer ids than announced";
    case HH_TX_NO_MEMORY: return "out of memory";
    case HH_TX_NO_COMMAND: return "no transfer commands";
    default: return "unknown";
    }
}

namespace {

// One transfer from its first step; *lost tells that a step failed because its
// answer did not come (no refusal, no bad reply).
int tx_once(int conn, const HH_command_set *set, int kind, unsigned option, int id, int count, int aux1, int aux2,
            int *itemCount, int *counter2, int *counter3, char *buf, int capacity, int *bytes, bool *lost)
{
    *lost = false;
    const int flags = set ? set->tx_flags : 0;
    const char *module = module_of(set);
    auto clear_counters = [&] {
        if (itemCount) *itemCount = 0;
        if (counter2) *counter2 = 0;
        if (counter3) *counter3 = 0;
    };
    auto fail = [&](int code) {
        log_write(module, "%d:Transfer of kind %d, id %d failed: %s\n", conn, kind, id, HH_tx_result_text(code));
        return code;
    };
    // Each step overwrites *lost, so a reply or a refusal sets it back to false and it describes
    // the last step asked.
    auto unanswered = [&](int r) {
        *lost = r == PXX_RESULT_NO_REPLY;
        return r;
    };
    // With the flag set, a failure in step 1 or 2 leaves *bytes as the caller had it.
    if (bytes && !(flags & HH_TX_BYTES_AFTER_PREPARE)) *bytes = 0;

    const HH_cmd *info = HH_command(set, HH_CMD_TX_BUFF_INFO);
    const HH_cmd *prepare = HH_command(set, HH_CMD_TX_BUFF_PREPARE);
    const HH_cmd *chunk = HH_command(set, HH_CMD_TX_BUFF_GET);
    if (!info || !prepare || !chunk) {
        clear_counters();
        return fail(HH_TX_NO_COMMAND);
    }
    // A null buf is accepted with capacity 0; such a transfer succeeds only when its first chunk
    // is empty, so buf is not written.
    if (capacity < 0 || (capacity > 0 && !buf)) {
        clear_counters();
        return fail(HH_TX_BAD_ARGS);
    }

    // Step 1: the token of this transfer.
    uint8_t info_req[4] = {0, 0, 0, 0};
    HH_tx_info_reply info_rep{};
    if (unanswered(HH_send(conn, info, info_req, &info_rep, nullptr, nullptr, 1)) != PXX_RESULT_OK) {
        clear_counters();
        return fail(HH_TX_INFO_FAILED);
    }

    // Step 2: what to send.
    HH_tx_prepare_request prep{};
    prep.kind = uint32_t(kind);
    prep.option = option;
    prep.id = uint32_t(id);
    prep.count = uint32_t(count);
    prep.aux1 = uint32_t(aux1);
    prep.aux2 = uint32_t(aux2);
    HH_tx_prepare_reply prep_rep{};
    int field = 0;
    int r = unanswered(HH_send(conn, prepare, &prep, &prep_rep, nullptr, &field, 1));
    // The answer's result field decides only for sets with the flag; for the others its value is
    // ignored.
    if (r != PXX_RESULT_OK || ((flags & HH_TX_PREPARE_RESULT) && field != 0)) {
        clear_counters();
        return fail(HH_TX_PREPARE_FAILED);
    }
    // Set before the chunks, so the counters stay filled when a later chunk fails: they are no
    // sign that buf is whole.
    if (itemCount) *itemCount = int(prep_rep.items);
    if (counter2) *counter2 = int(prep_rep.counter2);
    if (counter3) *counter3 = int(prep_rep.counter3);
    if (bytes && (flags & HH_TX_BYTES_AFTER_PREPARE)) *bytes = 0;

    // Step 3: the chunks, each appended where the last one ended.
    std::unique_ptr<uint8_t[]> rep(new (std::nothrow) uint8_t[HH_TX_CHUNK_REPLY + 1]);
    if (!rep) return fail(HH_TX_NO_MEMORY);
    Wipe wipe{rep.get(), size_t(HH_TX_CHUNK_REPLY + 1)};
    long long offset = 0;
    // Each round adds at least one byte and HH_check_chunk keeps offset within capacity, so the
    // loop ends. In full chunks, 10000 bytes come as 8170 at offset 0 and 1830 at 8170; the empty
    // chunk is then asked for at 10000, even if buf is full.
    for (;;) {
        HH_tx_chunk_request req{};
        req.offset = uint32_t(offset);
        req.token = info_rep.token;
        req.option = option;
        int status = 0, got = 0;
        // The byte of room beyond the largest chunk lets HH_check_chunk notice an oversize reply.
        // Without the status flag, status stays 0 and the test below rests on r alone.
        r = unanswered(HH_send_var(conn, chunk, &req, rep.get(), HH_TX_CHUNK_REPLY + 1, &got, 0,
                                   (flags & HH_TX_CHUNK_STATUS) ? &status : nullptr, nullptr, 1));
        if (r != PXX_RESULT_OK || status != 0) return fail(HH_TX_CHUNK_FAILED);
        int n = 0;
        int c = HH_check_chunk(rep.get(), got, offset, capacity, &n);
        if (c != HH_TX_OK) return fail(c);
        if (n == 0) break;
        std::memcpy(buf + offset, rep.get() + HH_TX_CHUNK_HEAD, size_t(n));
        offset += n;
    }

    // What the second counter means is the instrument's affair, but where it is set
    // it has so far always been the size of the data: a transfer that ended short
    // of it is told, and readers of fixed records check the size they got.
    if (prep_rep.counter2 != 0 && (long long)prep_rep.counter2 != offset)
        log_write(module, "%d:Transfer of kind %d, id %d ended after %lld bytes, %u announced\n", conn, kind, id,
                  offset, prep_rep.counter2);

    // An id list must hold every id the instrument announced.
    if (kind > 0 && kind < 32 && (set->id_list_kinds & (1u << kind))) {
        // Ids take 4 bytes: with 3 announced, 12 bytes pass, 8 hold only two ids and fail, and 10
        // fail as no whole number of ids.
        if (offset % 4 != 0 || (long long)prep_rep.items > offset / 4) return fail(HH_TX_ITEMS_MISSING);
    }
    if (bytes) *bytes = int(offset);
    return HH_TX_OK;
}

} // namespace

int HH_tx_buff_download(int conn, const HH_command_set *set, int kind, unsigned option, int id, int count,
                        int aux1, int aux2, int *itemCount, int *counter2, int *counter3, char *buf,
                        int capacity, int *bytes)
{
    bool lost = false;
    int r = tx_once(conn, set, kind, option, id, count, aux1, aux2, itemCount, counter2, counter3, buf, capacity,
                    bytes, &lost);
    // A step's answer lost on a line that still answers costs no record: the
    // transfer starts again once, from its first step (a new token, the record
    // prepared anew), as the instrument's state moved with the lost step.
    if (r == HH_TX_OK || !lost || PXX_ask_line(conn) != 0) return r;
    log_write(module_of(set), "%d:Transfer of kind %d, id %d started again after an unanswered step\n", conn, kind,
              id);
    // The second attempt writes buf again from offset 0. Its result is final, even if a step is
    // lost again.
    return tx_once(conn, set, kind, option, id, count, aux1, aux2, itemCount, counter2, counter3, buf, capacity,
                   bytes, &lost);
}

int HH_delete_record(int conn, const HH_command_set *set, int list, int id, int all, int purge)
{
    return HH_delete_record_status(conn, set, list, id, all, purge, nullptr);
}

int HH_delete_record_status(int conn, const HH_command_set *set, int list, int id, int all, int purge, int *status)
{
    HH_delete_request req{};
    req.list = uint32_t(list);
    req.id = uint32_t(id);
    req.all = uint16_t(all);
    req.purge = uint16_t(purge);
    // A set without this command yields a null row, which HH_send turns into
    // PXX_RESULT_WRITE_FAILED. No reply buffer is given, so no payload size is checked.
    return HH_send(conn, HH_command(set, HH_CMD_DELETE_RECORD_ID), &req, nullptr, status, nullptr, 1);
}

// ---- Spectrum events ------------------------------------------------------------

namespace {

float get_f32(const uint8_t *p)
{
    uint32_t v = HH_get_u32(p);
    float f;
    // Copying the bits keeps to the aliasing rules, and the bytewise read before it allows fields
    // at unaligned offsets such as 26. 0x3F800000 gives 1.0.
    std::memcpy(&f, &v, sizeof f);
    return f;
}

int32_t get_i32(const uint8_t *p) { return int32_t(HH_get_u32(p)); }

} // namespace

int HH_decode_spectrum(int layout, const uint8_t *payload, int length, HH_spectrum_fields *out)
{
    if (!out) return -3;
    // Cleared before the checks, so a refused payload leaves all fields 0 and counts null, and
    // fields a layout lacks read as 0.
    std::memset(out, 0, sizeof *out);
    if (!payload || length < 0) return -1;
    if (layout == HH_SPECTRUM_P11) {
        const int head = 228;
        if (length < head) return -1;
        const uint8_t *p = payload;
        uint32_t n = HH_get_u32(p);
        if (n > HH_SPECTRUM_MAX_CHANNELS) return -2;
        // n is bounded before it sizes anything. 1024 channels need 228 + 4096 = 4324 bytes; a
        // longer payload is accepted.
        if ((long long)length < head + 4LL * n) return -1;
        out->channels = n;
        out->fwhm = HH_get_u16(p + 4);
        out->sequence = HH_get_u16(p + 6);
        out->acc_total = HH_get_u32(p + 8);
        out->dose = get_f32(p + 12);
        out->geiger_total = get_i32(p + 18);
        out->neutrons_total = get_i32(p + 22);
        out->dr_sum = get_f32(p + 26);
        out->cs_calib_status = get_i32(p + 42);
        out->cs_calib_result = get_i32(p + 46);
        out->clock_time = HH_get_u32(p + 110);
        out->live_time = HH_get_u32(p + 114);
        out->total_count = HH_get_u32(p + 164);
        out->counts = p + head;
        return 0;
    }
    if (layout != HH_SPECTRUM_P12 && layout != HH_SPECTRUM_P15 && layout != HH_SPECTRUM_P14) return -3;
    const int head = 2 + 124;
    if (length < head) return -1;
    // Offsets from p count from after the kind word, while head counts from the payload's start:
    // 1024 channels need 126 + 4096 = 4222 bytes.
    const uint8_t *p = payload + 2;  // the block after the kind word
    uint32_t n = HH_get_u32(p);
    if (n > HH_SPECTRUM_MAX_CHANNELS) return -2;
    if ((long long)length < head + 4LL * n) return -1;
    out->kind = HH_get_u16(payload);
    out->channels = n;
    out->fwhm = HH_get_u16(p + 4);
    out->sequence = HH_get_u16(p + 6);
    if (layout == HH_SPECTRUM_P12) {
        out->dr_sum = get_f32(p + 12);
        out->dose = get_f32(p + 26);
    } else {
        out->dose = get_f32(p + 12);
        out->dr_sum = get_f32(p + 26);
    }
    out->geiger_total = get_i32(p + 18);
    out->neutrons_total = get_i32(p + 22);
    out->cs_calib_status = get_i32(p + 42);
    out->cs_calib_result = get_i32(p + 46);
    out->act_sample = get_i32(p + 50);
    out->total_sample = get_i32(p + 54);
    out->finished = get_i32(p + 102);
    out->clock_time = HH_get_u32(p + 106);
    out->live_time = HH_get_u32(p + 114);
    // Two bytes only, as the counts begin at 124; a four-byte read would take in half of the first
    // channel.
    out->total_count = HH_get_u16(p + 122);
    out->counts = p + 124;
    return 0;
}

uint32_t HH_spectrum_count(int layout, const HH_spectrum_fields *f, uint32_t i)
{
    // The index check comes first, so a caller may run past the last channel and read 0. A refused
    // spectrum has null counts and gives 0 as well.
    if (!f || !f->counts || i >= f->channels) return 0;
    if (layout == HH_SPECTRUM_P14 && i + 1 == f->channels) return 0;
    return HH_get_u32(f->counts + 4 * i);
}

int HH_spectrum_type_of_kind(int kind)
{
    // Kinds 2 and 4 trade places and the other known ones keep their number. A P11 spectrum has
    // kind 0 and so gets type 0.
    switch (kind) {
    case 1: return 1;
    case 2: return 4;
    case 3: return 3;
    case 4: return 2;
    case 5: return 5;
    case 6: return 6;
    default: return 0;
    }
}

int HH_text_len(const void *field, int width)
{
    if (!field || width <= 0) return 0;
    // The search stays within width, so the field needs no terminator: eight non-zero bytes in a
    // field of 8 give 8, "ab" and a zero give 2.
    const void *z = std::memchr(field, 0, size_t(width));
    return z ? int(static_cast<const char *>(z) - static_cast<const char *>(field)) : width;
}
