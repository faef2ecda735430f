/*
 * Exchanges data with the instrument through numbered buffer operations. For a read, the opening
 * request makes the instrument prepare the data and tell its size, and chunks then fetch it by
 * offset. A write runs the other way round: the capacity request, the chunks, and last the opening
 * request that applies what was staged. The record and memory functions are thin layers over these
 * two sequences. No lock is taken, so the steps of two exchanges on one connection must not mix.
 */
#include "device/p9_comm.h"

#include "device/early_cmd.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace early_cmd;

namespace {

const char kModule[] = "P9";

// The opening request: 0 with the header's byte count in *count, the operation's
// status byte, or the send's failure. No reply is a failure, not an empty buffer.
// One that prepares a buffer for reading may be asked again (it prepares the same);
// the capacity request empties what a write stages, and the others apply it.
int open_op(int conn, int operation, uint32_t a1, uint32_t a2, const char *name, int *count, bool read = false)
{
    P9_buff_request q;
    std::memset(&q, 0, sizeof q);
    q.operation = uint32_t(operation);
    q.arg1 = a1;
    q.arg2 = a2;
    // Copies at most 15 bytes; the cleared request supplies the padding, and a full-length name
    // has no terminator of its own.
    if (name) std::memcpy(q.name, name, strnlen(name, P9_NAME_LEN));
    int value = 0, status = 0;
    int r = send(conn, P9_CMD_BUFF_OP, &q, int(sizeof q), nullptr, 0, nullptr, P9_OP_TIMEOUT_MS,
                 read ? PXX_WAIT_READ : PXX_WAIT, &value, &status);
    // The instrument's own status byte says more than the general refusal, so it replaces it when
    // it is not 0.
    if (r == PXX_RESULT_REFUSED && status != 0) return status;
    if (r != PXX_RESULT_OK) return r;
    if (count) *count = value & 0xFFFF;
    return 0;
}

// A read that must bring at least `need` bytes.
int read_at_least(int conn, int operation, void *record, int size, int need, int wait)
{
    // Checked here because the chunk reader would otherwise be handed a null buffer with a
    // non-zero size.
    if (!record) return -2;
    int got = 0;
    int r = P9_data_buff_read_count(conn, operation, 0, 0, nullptr, record, size, &got, wait);
    // For the parameters need is 8 of 1032 bytes: a reply of 8 passes and leaves the rest of the
    // record as it was, while 7 is refused, although those 7 are already in the record.
    if (r == 0 && got < need) {
        log_write(kModule, "%d:Buffer %d has %d bytes, %d expected\n", conn, operation, got, need);
        return PXX_RESULT_REFUSED;
    }
    return r;
}

} // namespace

int P9_data_buff_read_count(int conn, int operation, uint32_t fileArg1, uint32_t fileArg2, const char *name,
                            void *buffer, int size, int *got, int wait)
{
    if (size < 0 || (size > 0 && !buffer)) return -2;
    if (got) *got = 0;
    int total = 0;
    int r = open_op(conn, operation, fileArg1, fileArg2, name, &total, true);
    if (r != 0) return r;
    // Data that does not fit is refused whole instead of being cut. A total of 0 passes, skips the
    // loop and succeeds with 0 bytes.
    if (total > size) {
        log_write(kModule, "%d:Buffer %d holds %d bytes, room for %d\n", conn, operation, total, size);
        return -1;
    }
    uint8_t *out = static_cast<uint8_t *>(buffer);
    int off = 0;
    while (off < total) {
        // 40000 bytes, for example, are asked for as 15360, 15360 and 9280 when every chunk is
        // delivered in full.
        const int piece = std::min(P9_CHUNK_MAX, total - off);
        uint8_t q[8];
        // put32 returns the position after the word it wrote, so the inner call places the offset
        // and the outer one the length.
        put32(put32(q, uint32_t(off)), uint32_t(piece));
        int value = 0, n = 0;
        // Asked for by its offset in what the opening prepared: asking again reads the same.
        r = send(conn, P9_CMD_BUFF_READ, q, 8, out + off, piece, &n, P9_CHUNK_TIMEOUT_MS, read_wait(wait), &value);
        // The instrument says how much it delivered; never more than arrived.
        const int moved = std::min({value & 0xFFFF, n, piece});
        // A chunk that moves nothing counts as a failure; otherwise the loop would repeat it
        // without end.
        if (r != PXX_RESULT_OK || moved <= 0) return -1;
        off += moved;
    }
    if (got) *got = off;
    return 0;
}

int P9_data_buff_read(int conn, int operation, uint32_t fileArg1, uint32_t fileArg2, const char *name,
                      void *buffer, int size, int wait)
{
    return P9_data_buff_read_count(conn, operation, fileArg1, fileArg2, name, buffer, size, nullptr, wait);
}

int P9_data_buff_write(int conn, int operation, uint32_t fileArg1, uint32_t fileArg2, const char *name,
                       const void *data, int length, int wait)
{
    if (length < 0 || (length > 0 && !data)) return -2;
    int capacity = 0;
    // Has to come before the first chunk, because this request discards whatever is staged.
    int r = open_op(conn, P9_OP_CAPACITY, 0, 0, nullptr, &capacity);
    if (r != 0) return r;
    // The capacity comes from a 16-bit field, so a length above 65535 is always refused here.
    if (capacity < length) {
        log_write(kModule, "%d:Buffer takes %d bytes, %d to write\n", conn, capacity, length);
        return -1;
    }
    const uint8_t *in = static_cast<const uint8_t *>(data);
    // Sized once for the largest piece and reused: 6 bytes of data need 14 with the offset and
    // length in front.
    std::vector<uint8_t> q(8 + size_t(std::min(P9_CHUNK_MAX, std::max(length, 0))));
    int off = 0;
    while (off < length) {
        const int piece = std::min(P9_CHUNK_MAX, length - off);
        put32(put32(q.data(), uint32_t(off)), uint32_t(piece));
        std::memcpy(q.data() + 8, in + off, size_t(piece));
        int value = 0;
        r = send(conn, P9_CMD_BUFF_WRITE, q.data(), 8 + piece, nullptr, 0, nullptr, P9_CHUNK_TIMEOUT_MS, wait,
                 &value);
        // Without waiting there is no count to read, so the piece is taken as moved whole.
        const int moved = wait ? std::min(value & 0xFFFF, piece) : piece;
        if (r != PXX_RESULT_OK || moved <= 0) return -1;
        off += moved;
    }
    // Nothing takes effect until this request, which waits for its reply even when wait is 0. With
    // a length of 0 it directly follows the capacity request.
    return open_op(conn, operation, fileArg1, fileArg2, name, nullptr);
}

int P9_read_status(int conn, P9_status *status, int wait)
{
    // A need of 0 accepts a status of any length, even an empty one.
    return read_at_least(conn, P9_OP_READ_STATUS, status, int(sizeof(P9_status)), 0, wait);
}

int P9_read_params(int conn, P9_params *params, int wait)
{
    return read_at_least(conn, P9_OP_READ_PARAMS, params, int(sizeof(P9_params)), P9_PARAMS_WRITE_LEN, wait);
}

int P9_read_mca_params(int conn, P9_mca_params *mca, int wait)
{
    return read_at_least(conn, P9_OP_READ_MCA_PARAMS, mca, int(sizeof(P9_mca_params)), P9_MCA_PARAMS_WRITE_LEN,
                         wait);
}

int P9_write_params(int conn, const P9_params *params, int wait)
{
    if (!params) return -2;
    // Only the leading 8 bytes are sent; changes in the rest of the record never reach the
    // instrument.
    return P9_data_buff_write(conn, P9_OP_WRITE_PARAMS, 0, 0, nullptr, params, P9_PARAMS_WRITE_LEN, wait);
}

int P9_write_mca_params(int conn, const P9_mca_params *mca, int wait)
{
    if (!mca) return -2;
    return P9_data_buff_write(conn, P9_OP_WRITE_MCA_PARAMS, 0, 0, nullptr, mca, P9_MCA_PARAMS_WRITE_LEN, wait);
}

int P9_read_mem(int conn, uint32_t address, int length, void *buffer, int wait)
{
    if (length < 0) return -2;
    // The length goes out as the second argument and also limits the buffer. Fewer bytes still
    // count as success, and the number is not reported; P9_data_buff_read_count gives it.
    return P9_data_buff_read(conn, P9_OP_READ_MEM, address, uint32_t(length), nullptr, buffer, length, wait);
}

int P9_write_mem(int conn, uint32_t address, int length, const void *data, int wait)
{
    if (length < 0) return -2;
    return P9_data_buff_write(conn, P9_OP_WRITE_MEM, address, uint32_t(length), nullptr, data, length, wait);
}

int P9_data_buff_op(int conn, int operation, uint32_t fileArg1, uint32_t fileArg2, const char *name, int *count,
                    int)
{
    int c = 0;
    // Opened without the read flag, so the request is not marked as one that may be repeated. The
    // unnamed wait argument has no effect, as the opening always waits.
    int r = open_op(conn, operation, fileArg1, fileArg2, name, &c);
    if (count) *count = r == 0 ? c : 0;
    return r;
}

int P9_test(int conn, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, int wait)
{
    uint8_t q[24] = {0};
    // Five words fill bytes 0 to 19; the last four keep the zeros of the initialiser.
    put32(put32(put32(put32(put32(q, a), b), c), d), e);
    return send(conn, P9_CMD_TEST, q, 24, nullptr, 0, nullptr, 1000, wait);
}
