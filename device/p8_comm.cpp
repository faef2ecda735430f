/*
 * Moves named files to and from an instrument as a series of request and reply commands on one
 * connection. A write asks for the buffer information, stages the data in chunks and then commits
 * it under a name; a read opens the file and fetches chunks by offset. Both loops advance by the
 * count the reply reports, so a chunk that was only partly taken is continued from where it
 * stopped. The instrument keeps the staged data and the open file between commands and nothing
 * here takes a lock, so callers must keep transfers on one connection from interleaving.
 */
#include "device/p8_comm.h"

#include "device/read_wait.h"
#include "link/log.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Milliseconds for the stand-alone queries. A transfer uses its caller's timeout for each command
// instead, including its own buffer information request.
const int kInfoTimeout = 5500;
const int kBufferInfoTimeout = 250;
const int kStatusTimeout = 1000;

// Writes the low byte first whatever the host's byte order: 15360 (0x3C00) becomes 00 3C 00 00.
void put_u32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// One file operation; every one waits for its reply. A reply that is not a whole
// file reply did not succeed. A file's information and its opening for a read may be
// asked again (the same file opens again at its start, and the chunks ask by offset);
// the buffer information may not (it empties the buffer a write fills and closes the
// file open for reading), nor a commit.
int file_op(int conn, uint32_t op, const char *name, uint32_t a1, uint32_t a2, P8_file_reply *reply,
            int timeout)
{
    const bool read = op == P8_OP_FILE_INFO || op == P8_OP_OPEN_READ;
    P8_file_request req;
    P8_make_file_request(&req, op, name, a1, a2);
    uint8_t rep[sizeof(P8_file_reply)] = {0};
    int got = 0;
    int r = PXX_send_cmd(conn, P8_CMD_FILE_OP, 0, &req, int(sizeof req), rep, int(sizeof rep), &got, nullptr, nullptr,
                         timeout, read ? PXX_WAIT_READ : PXX_WAIT);
    // On any failure *reply is left unfilled, so callers test the result before they read a word
    // of it.
    if (r != PXX_RESULT_OK) return r;
    if (P8_decode_file_reply(rep, got, reply) != 0) {
        log_write("P8", "%d:File operation %u answered with %d bytes\n", conn, unsigned(op), got);
        return PXX_RESULT_REFUSED;
    }
    return PXX_RESULT_OK;
}

} // namespace

void P8_make_file_request(P8_file_request *request, uint32_t operation, const char *name, uint32_t arg1,
                          uint32_t arg2)
{
    // Clearing the whole record first supplies the name's padding, the reserved bytes and the
    // all-zero name used when name is null.
    std::memset(request, 0, sizeof *request);
    request->operation = operation;
    if (name) {
        // The bound is tested before the character, so at most 21 bytes of name are read. A
        // 25-character name stops at n = 21 and fills the field with no terminator.
        size_t n = 0;
        while (n < P8_NAME_LEN && name[n]) ++n;
        std::memcpy(request->name, name, n);
    }
    request->arg1 = arg1;
    request->arg2 = arg2;
}

int P8_decode_file_reply(const void *payload, int length, P8_file_reply *reply)
{
    // A longer payload is accepted and its extra bytes ignored; 27 bytes are refused, 28 or more
    // pass.
    if (!payload || !reply || length < int(sizeof(P8_file_reply))) return -1;
    std::memcpy(reply, payload, sizeof *reply);
    return 0;
}

int P8_decode_status_info(const void *payload, int length, P8_status_info *info)
{
    if (!payload || !info || length < int(sizeof(P8_status_info))) return -1;
    std::memcpy(info, payload, sizeof *info);
    return 0;
}

// Takes the smaller of the two counts: 1000 announced with 600 arrived gives 600, and 400
// announced with 600 arrived gives 400.
unsigned P8_chunk_delivered(unsigned header_count, int bytes_arrived)
{
    // Must come before the conversion below, where a negative count would turn into a huge
    // unsigned one.
    if (bytes_arrived <= 0) return 0;
    return std::min(header_count, unsigned(bytes_arrived));
}

// This query empties the instrument's write buffer and closes its open file, so it must not run
// between the steps of a transfer on the same connection.
int P8_data_buff_info(int conn, uint32_t *capacity, uint32_t *second)
{
    if (capacity) *capacity = 0;
    if (second) *second = 0;
    P8_file_reply rep;
    if (file_op(conn, P8_OP_BUFFER_INFO, nullptr, 0, 0, &rep, kBufferInfoTimeout) != 0) return -1;
    if (capacity) *capacity = rep.word[P8_REPLY_CAPACITY];
    if (second) *second = rep.word[P8_REPLY_SECOND];
    return 0;
}

int P8_file_info(int conn, const char *name, uint32_t *size)
{
    if (size) *size = 0;
    P8_file_reply rep;
    if (file_op(conn, P8_OP_FILE_INFO, name, 0, 0, &rep, kInfoTimeout) != 0) return -1;
    if (size) *size = rep.word[P8_REPLY_INFO_SIZE];
    return 0;
}

int P8_file_write(int conn, const char *name, const void *data, unsigned length, unsigned fileArg1,
                  unsigned fileArg2, unsigned maxChunk, uint32_t *result, int timeout, int wait)
{
    // An empty file may come with null data, since the chunk loop is then skipped.
    if (length > 0 && !data) return P8_RESULT_TOO_LARGE;
    P8_file_reply rep;
    if (file_op(conn, P8_OP_BUFFER_INFO, nullptr, 0, 0, &rep, timeout) != 0) return P8_RESULT_OP_FAILED;
    // Bytes beyond the buffer would be lost while the commit still reported the file
    // as stored, so such a write is refused before anything is sent.
    if (length > rep.word[P8_REPLY_CAPACITY]) {
        log_write("P8", "%d:Write of %u bytes refused: the instrument buffers %u\n", conn, length,
                  unsigned(rep.word[P8_REPLY_CAPACITY]));
        return P8_RESULT_TOO_LARGE;
    }
    // The smallest of three limits wins: an instrument limit of 4096 with maxChunk 1024 gives
    // chunks of 1024. If either of those is 0, a write that has data fails below.
    unsigned chunk = std::min<unsigned>({rep.word[P8_REPLY_WRITE_CHUNK], maxChunk, P8_WRITE_CHUNK_MAX});
    if (length > 0) {
        if (chunk == 0) return P8_RESULT_CHUNK_FAILED;
        // One buffer serves every piece, because no piece exceeds the chunk size or the whole
        // length.
        unsigned piece_max = std::min(chunk, length);
        // The non-throwing form lets an allocation failure come back as a result code like the
        // other errors.
        std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[piece_max + P8_CHUNK_HEAD]);
        if (!buf) return P8_RESULT_CHUNK_FAILED;
        const uint8_t *src = static_cast<const uint8_t *>(data);
        unsigned offset = 0;
        while (offset < length) {
            unsigned piece = std::min(chunk, length - offset);
            put_u32(buf.get(), offset);
            put_u32(buf.get() + 4, piece);
            std::memcpy(buf.get() + P8_CHUNK_HEAD, src + offset, piece);
            int value = 0;
            int r = PXX_send_cmd(conn, P8_CMD_WRITE_CHUNK, 0, buf.get(), int(piece + P8_CHUNK_HEAD), nullptr, 0,
                                 nullptr, &value, nullptr, timeout, wait);
            if (r != PXX_RESULT_OK) return P8_RESULT_CHUNK_FAILED;
            // With wait set, the low 16 bits of the reply's value say how much was taken. Without
            // it there is no count to go by, and the piece is taken as accepted whole. For 2500
            // bytes in chunks of 1000, an answer of 600 makes the next piece start at offset 600,
            // again with 1000 bytes.
            unsigned accepted = wait ? unsigned(value & 0xFFFF) : piece;
            // A count of 0 would leave offset where it is and repeat the same chunk forever.
            if (accepted == 0) return P8_RESULT_CHUNK_FAILED;
            // A count above what was sent would skip bytes nobody sent.
            offset += std::min(accepted, piece);
        }
    }
    // The name and the two arguments are first sent here, after all the data is staged. This
    // reuses rep, so the buffer information is gone afterwards.
    if (file_op(conn, P8_OP_COMMIT, name, fileArg1, fileArg2, &rep, timeout) != 0) return P8_RESULT_OP_FAILED;
    // Returning 0 means that the commit was answered; whether the instrument accepted the file is
    // in this word, which the caller has to check.
    if (result) *result = rep.word[P8_REPLY_COMMIT_RESULT];
    return 0;
}

int P8_file_read(int conn, const char *name, void *buffer, unsigned length, unsigned fileArg1,
                 unsigned fileArg2, unsigned maxChunk, unsigned *count, int timeout, int wait)
{
    if (count) *count = 0;
    if (length > 0 && !buffer) return P8_RESULT_TOO_LARGE;
    P8_file_reply rep;
    if (file_op(conn, P8_OP_OPEN_READ, name, fileArg1, fileArg2, &rep, timeout) != 0) return P8_RESULT_OP_FAILED;
    // Reading stops at the end of the file or of the caller's buffer, whichever comes first. An
    // empty file or a length of 0 is a success with a count of 0.
    unsigned n = std::min<unsigned>(length, rep.word[P8_REPLY_OPEN_SIZE]);
    if (n == 0) return 0;
    unsigned chunk = std::min<unsigned>({rep.word[P8_REPLY_READ_CHUNK], maxChunk, P8_READ_CHUNK_MAX});
    if (chunk == 0) return P8_RESULT_CHUNK_FAILED;
    uint8_t *dst = static_cast<uint8_t *>(buffer);
    unsigned offset = 0;
    while (offset < n) {
        unsigned piece = std::min(chunk, n - offset);
        uint8_t req[P8_CHUNK_HEAD];
        put_u32(req, offset);
        put_u32(req + 4, piece);
        int got = 0, value = 0;
        // The room offered is what remains of n, capped at one reply frame, and not just the piece
        // asked for. With n = 2500 and 2000 bytes read, it is 500, which keeps the reply inside
        // the caller's buffer.
        int room = int(std::min<unsigned>(n - offset, P8_READ_CHUNK_MAX));
        // The chunk is asked for by its offset: asking again reads the same bytes.
        int r = PXX_send_cmd(conn, P8_CMD_READ_CHUNK, 0, req, int(sizeof req), dst + offset, room, &got, &value,
                             nullptr, timeout, read_wait(wait));
        if (r != PXX_RESULT_OK) return P8_RESULT_CHUNK_FAILED;
        unsigned delivered = P8_chunk_delivered(unsigned(value & 0xFFFF), got);
        // As in the write, a chunk that brings nothing ends the transfer, since the loop could not
        // advance.
        if (delivered == 0) return P8_RESULT_CHUNK_FAILED;
        offset += delivered;
    }
    // Set only once everything has arrived. After a failed chunk the count stays 0 although
    // earlier chunks are already in the buffer.
    if (count) *count = offset;
    return 0;
}

int P8_get_status_info(int conn, P8_status_info *record, int wait)
{
    uint8_t rep[sizeof(P8_status_info)] = {0};
    int got = 0;
    int r = PXX_send_cmd(conn, P8_CMD_STATUS_INFO, 0, nullptr, 0, rep, int(sizeof rep), &got, nullptr, nullptr,
                         kStatusTimeout, read_wait(wait));
    // Without waiting there is no record to decode, so the send's result is returned and *record
    // is left alone.
    if (r != PXX_RESULT_OK || !wait) return r;
    // Decoded into a local, so a short reply leaves *record unchanged and a null record still gets
    // the length checked.
    P8_status_info info;
    if (P8_decode_status_info(rep, got, &info) != 0) {
        log_write("P8", "%d:Status information answered with %d bytes\n", conn, got);
        return PXX_RESULT_REFUSED;
    }
    if (record) *record = info;
    return 0;
}
