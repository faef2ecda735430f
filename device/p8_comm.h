#ifndef ORVANE_DEVICE_P8_COMM_H
#define ORVANE_DEVICE_P8_COMM_H

#include "link/pdb_comm.h"
#include "link/pxx_comm.h"

#include <cstdint>

// Device files: named files inside an instrument ("etc/params", "run/status",
// "log/info" ...) read and written through the file operations of command 8402 and
// the chunk commands 8403 (write) and 8404 (read). Results are the frame layer's for
// single commands; a whole transfer gives 0, P8_RESULT_OP_FAILED when an operation
// request (8402) failed, P8_RESULT_CHUNK_FAILED when a chunk failed or was answered
// with a count of 0, and P8_RESULT_TOO_LARGE for a write that does not fit the
// instrument's receive buffer (nothing is written then).

#define P8_CMD_FILE_OP 8402
#define P8_CMD_WRITE_CHUNK 8403
#define P8_CMD_READ_CHUNK 8404
#define P8_CMD_STATUS_INFO 8405
#define P8_EVENT_STATUS_INFO 9405

#define P8_OP_BUFFER_INFO 1
#define P8_OP_FILE_INFO 2
#define P8_OP_OPEN_READ 3
#define P8_OP_COMMIT 4

#define P8_NAME_LEN 21   // longer names are cut to 21 bytes, without a terminator
#define P8_CHUNK_HEAD 8  // offset and length before a chunk's data
// A write chunk fills at most one request frame.
#define P8_WRITE_CHUNK_MAX (PXX_MAX_PAYLOAD - P8_CHUNK_HEAD)
// A read chunk is at most what one reply frame can carry.
#define P8_READ_CHUNK_MAX (PXX_MAX_LENGTH - 1)

#define P8_RESULT_OP_FAILED -128
#define P8_RESULT_CHUNK_FAILED -1
#define P8_RESULT_TOO_LARGE -2

// States of the status-information record.
#define P8_STATE_GONE 0          // the instrument is going away
#define P8_STATE_NEW_STATUS 88   // a new status is ready

#pragma pack(push, 1)
// Payload of command 8402.
struct P8_file_request {
    uint32_t operation;          // P8_OP_*
    char name[P8_NAME_LEN];      // NUL-padded; all zero for the buffer information
    uint8_t reserved1[3];
    uint32_t arg1;               // meaning set by the file (0 where it has none)
    uint32_t arg2;
    uint8_t reserved2[8];
};

// Reply to command 8402: seven words, read by operation.
struct P8_file_reply {
    uint32_t word[7];
};

// Reply to command 8405 and payload of event 9405.
struct P8_status_info {
    uint32_t value;  // read by nobody
    uint32_t state;  // P8_STATE_*; the bus adaptor: non-zero while a probe is connected
};
#pragma pack(pop)
static_assert(sizeof(P8_file_request) == 44, "file request is 44 bytes");
static_assert(sizeof(P8_file_reply) == 28, "file reply is 28 bytes");
static_assert(sizeof(P8_status_info) == 8, "status information is 8 bytes");

// Words of the file reply by operation.
#define P8_REPLY_WRITE_CHUNK 3   // buffer information: largest chunk one 8403 takes
#define P8_REPLY_CAPACITY 5      // buffer information: receive buffer in bytes
#define P8_REPLY_SECOND 6        // buffer information: second buffer figure
#define P8_REPLY_INFO_SIZE 0     // file information: size in bytes
#define P8_REPLY_OPEN_SIZE 1     // open: size in bytes
#define P8_REPLY_READ_CHUNK 4    // open: largest chunk one 8404 delivers
#define P8_REPLY_COMMIT_RESULT 2 // commit: the instrument's result word

// capacity and second: reply words 5 and 6 (0 on failure). 0, or -1 on any failure.
int P8_data_buff_info(int conn, uint32_t *capacity, uint32_t *second);
// size: reply word 0 (0 on failure). 0, or -1 on any failure.
int P8_file_info(int conn, const char *name, uint32_t *size);
// Writes `length` bytes under `name`: buffer information, chunks of at most the
// smaller of the instrument's chunk limit and maxChunk, then the commit with the
// file's two arguments. result (may be null) receives the commit's result word.
// A length above the instrument's buffer capacity is refused with
// P8_RESULT_TOO_LARGE after the buffer information, and nothing is written.
int P8_file_write(int conn, const char *name, const void *data, unsigned length, unsigned fileArg1,
                  unsigned fileArg2, unsigned maxChunk, uint32_t *result, int timeout, int wait);
// Reads at most `length` bytes of `name` into buffer; count (may be null) receives
// the number read (the smaller of length and the file size), 0 on failure.
int P8_file_read(int conn, const char *name, void *buffer, unsigned length, unsigned fileArg1,
                 unsigned fileArg2, unsigned maxChunk, unsigned *count, int timeout, int wait);
// Command 8405; record receives the 8-byte reply.
int P8_get_status_info(int conn, P8_status_info *record, int wait);

// Decoding, shared with the protocols and the fuzz targets. Each returns 0 when the
// payload holds the whole record (and fills it), else -1 and leaves it untouched.
int P8_decode_file_reply(const void *payload, int length, P8_file_reply *reply);
int P8_decode_status_info(const void *payload, int length, P8_status_info *info);
// Fills a request; the name is copied up to P8_NAME_LEN bytes (null: all zero).
void P8_make_file_request(P8_file_request *request, uint32_t operation, const char *name,
                          uint32_t arg1, uint32_t arg2);
// Bytes of a read chunk that count: the reply's count, but never more than arrived.
unsigned P8_chunk_delivered(unsigned header_count, int bytes_arrived);

#endif
