#ifndef ORVANE_DEVICE_P9_COMM_H
#define ORVANE_DEVICE_P9_COMM_H

#include "link/pdb_comm.h"  // P9_probe, P9_test_probe
#include "link/pxx_comm.h"

#include <cstdint>

// Command set of the VN-3: status, parameters, MCA parameters and memory move through
// numbered data buffers. An 8402 request opens an operation (its reply header's
// 16-bit field is a byte count, its status byte the operation's result), 8404 reads
// and 8403 writes chunks of at most 15360 bytes. Connection id first, wait flag last;
// bus address 0.
//
// Results: 0 ok; an operation's non-zero status byte; 1 refused; 255 no reply in time
// (a failure, also for the opening request); -1 write failure, a buffer smaller than
// the instrument's data, data larger than its buffer, or a chunk that failed or moved
// nothing; -2 for a bad argument, with nothing sent.

#define P9_CMD_TEST 8401
#define P9_CMD_BUFF_OP 8402
#define P9_CMD_BUFF_WRITE 8403
#define P9_CMD_BUFF_READ 8404

#define P9_EVENT_SPECTRUM 8601

#define P9_OP_TIMEOUT_MS 3000
#define P9_CHUNK_TIMEOUT_MS 1000
#define P9_CHUNK_MAX 15360
#define P9_NAME_LEN 15

// Operations.
#define P9_OP_CAPACITY 0
#define P9_OP_READ_STATUS 1
#define P9_OP_READ_PARAMS 2
#define P9_OP_WRITE_PARAMS 3
#define P9_OP_READ_MCA_PARAMS 4
#define P9_OP_WRITE_MCA_PARAMS 5
#define P9_OP_READ_MEM 6
#define P9_OP_WRITE_MEM 7

#define P9_PARAMS_WRITE_LEN 8
#define P9_MCA_PARAMS_WRITE_LEN 6
#define P9_SPECTRUM_CHANNELS 512

#pragma pack(push, 1)
// The opening request of every operation.
struct P9_buff_request {
    uint32_t operation;
    uint32_t arg1;
    uint32_t arg2;
    char name[P9_NAME_LEN];  // NUL-padded; always empty here
    uint8_t reserved;
};

// Read as the instrument's buffer (at most 1032 bytes); the first 8 are written back.
struct P9_params {
    uint8_t use_lp;       // "use_lp"
    uint8_t language_id;  // "language_id"
    uint16_t def_lld;     // the defaults "Save as defaults" stores
    uint16_t def_hv;
    int16_t def_offset;
    uint8_t reserved8[1024];
};

// Section "mca_params": read as at most 1030 bytes; the first 6 are written back.
struct P9_mca_params {
    uint16_t HV;
    uint16_t LLD;
    int16_t Offset;
    uint8_t reserved6[1024];
};

struct P9_status {
    uint8_t data[1032];
};

// Payload of the spectrum event 8601.
struct P9_mca_spect {
    uint32_t total_count;
    uint32_t live_time;   // us
    uint32_t clock_time;  // us
    uint16_t counts[P9_SPECTRUM_CHANNELS];
};
#pragma pack(pop)
static_assert(sizeof(P9_buff_request) == 28, "P9 buffer request is 28 bytes");
static_assert(sizeof(P9_params) == 1032, "P9 parameter buffer is 1032 bytes");
static_assert(sizeof(P9_mca_params) == 1030, "P9 MCA parameter buffer is 1030 bytes");
static_assert(sizeof(P9_status) == 1032, "P9 status buffer is 1032 bytes");
static_assert(sizeof(P9_mca_spect) == 1036, "P9 spectrum event is 1036 bytes");

// Reads the data an operation prepares into buffer (at most size bytes; a larger
// buffer of the instrument is refused with -1 before any chunk).
int P9_data_buff_read(int conn, int operation, uint32_t fileArg1, uint32_t fileArg2, const char *name,
                      void *buffer, int size, int wait);
// The same, with the number of bytes read in *got.
int P9_data_buff_read_count(int conn, int operation, uint32_t fileArg1, uint32_t fileArg2, const char *name,
                            void *buffer, int size, int *got, int wait);
// Sends length bytes into the instrument's buffer, then asks for the operation.
int P9_data_buff_write(int conn, int operation, uint32_t fileArg1, uint32_t fileArg2, const char *name,
                       const void *data, int length, int wait);
// Reads that bring fewer bytes than the part of the record written back fail.
int P9_read_status(int conn, P9_status *status, int wait);
int P9_read_params(int conn, P9_params *params, int wait);
int P9_read_mca_params(int conn, P9_mca_params *mca, int wait);
int P9_write_params(int conn, const P9_params *params, int wait);        // the first 8 bytes
int P9_write_mca_params(int conn, const P9_mca_params *mca, int wait);   // the first 6 bytes
int P9_read_mem(int conn, uint32_t address, int length, void *buffer, int wait);
int P9_write_mem(int conn, uint32_t address, int length, const void *data, int wait);
// A lone opening request: its status byte (or the send's failure), the header's byte
// count in *count.
int P9_data_buff_op(int conn, int operation, uint32_t fileArg1, uint32_t fileArg2, const char *name, int *count,
                    int wait);
// Command 8401: five words and four zero bytes.
int P9_test(int conn, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, int wait);

#endif
