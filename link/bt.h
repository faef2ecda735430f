#ifndef ORVANE_LINK_BT_H
#define ORVANE_LINK_BT_H

#include "link/comm.h"
#include "link/transport.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// Bluetooth: RFCOMM connections ("BLTH" strings) and the device inquiry, behind a
// small stack table so that the library can run on another Bluetooth stack. The
// system's stack is BlueZ (link/bt_ms.h).

#define COMM_BT_INQUIRY_MAX 255
#define COMM_BT_ADDRESS_SIZE 20
#define COMM_BT_NAME_SIZE 64
#define PXX_BT_COD 0xffe050  // the instruments' class of device
#define PXX_BT_CHANNEL 1
#define PXX_BT_TIMEOUT_MS 60000

#pragma pack(push, 1)
// One device an inquiry found. Texts are cut to their fields and always terminated.
struct comm_bt_inquiry_result_t {
    char address[COMM_BT_ADDRESS_SIZE];  // "AA:BB:CC:DD:EE:FF"
    char name[COMM_BT_NAME_SIZE];        // UTF-8, cut at a character boundary
    uint32_t cod;                        // class of device
    uint32_t value;                      // always 0
};
#pragma pack(pop)
static_assert(sizeof(comm_bt_inquiry_result_t) == 92, "inquiry result is 92 bytes");

// Called on the inquiry thread with the whole result table: done 0 after each device
// found, then exactly once done 1 when the inquiry has ended, whether it ran, was
// cancelled or could not start.
typedef void (*comm_bt_result_fn)(const comm_bt_inquiry_result_t *results, int count, int done, void *user);

struct bt_inquiry_ctx;
typedef int (*bt_add_result_fn)(bt_inquiry_ctx *ctx, const char *address, uint32_t cod, const char *name,
                                uint32_t value);

// The stack's side of an inquiry and of a connection.
struct bt_stack_t {
    int (*bt_set_params)(void *ctx, int id, const char *address, int channel, const char *pin, int timeout_ms);
    int (*bt_init)(void **ctx);
    int (*bt_free2)(void **ctx);
    int (*bt_connect)(void *ctx);
    int (*bt_disconnect)(void *ctx);
    int (*bt_read)(void *ctx, void *buffer, int *length);
    int (*bt_write)(void *ctx, const void *bytes, int length, int *written, int timeout_ms);
    int (*bt_waitget)(void *ctx, int mask, int *extra);
    int (*bt_waitset)(void *ctx, int mask);
    int (*bt_waitfor)(void **ctxs, int count, int timeout_ms);
    int (*bt_adapter_available)();
    void (*bt_shut_stack)();
    int (*bt_inquiry_init)(bt_inquiry_ctx *ctx);
    int (*bt_inquiry_start)(bt_inquiry_ctx *ctx);
    // Delivers results through ctx->add_result, calling ctx->callback after each.
    int (*bt_inquiry_loop)(bt_inquiry_ctx *ctx);
    // Ends a running loop soon; from any thread.
    void (*bt_inquiry_cancel)(bt_inquiry_ctx *ctx);
    void (*bt_inquiry_shut)(bt_inquiry_ctx *ctx);
};

// The one inquiry. Results are written by the inquiry thread only.
struct bt_inquiry_ctx {
    std::mutex lock;  // thread, running
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<int> cancel{0};
    int cancel_fd = -1;  // signalled to end waits of the stack's loop
    void *lookup = nullptr;  // the stack's own
    uint32_t cod_filter = 0;
    comm_bt_result_fn callback = nullptr;
    bt_add_result_fn add_result = nullptr;
    int count = 0;
    comm_bt_inquiry_result_t results[COMM_BT_INQUIRY_MAX];
    const bt_stack_t *stack = nullptr;
    void *user = nullptr;
};

// Starts the system's stack and fills the table; 0, or -1 when it is not usable.
int bt_init_stack();
// Stops it (when it came up).
void bt_shut();
// The stack in use; null while it is down.
const bt_stack_t *bt_stack();

// The connection's transport: the stack's first ten operations.
extern const comm_transport_ops bt_transport;
int comm_connect_bt(int *id, const comm_conn_params *params, comm_event_fn callback, int read_size,
                    int idle_timeout_ms, void *context);

// 1 when a Bluetooth adapter is present; starts the stack first when it is down.
int comm_bt_is_available();
int PXX_bt_is_available();

// Starts an inquiry on its own thread: 0; -1 when the stack cannot be started; -2
// when an inquiry is already running (it goes on, this one is refused).
int comm_bt_discover(comm_bt_result_fn callback, uint32_t cod_filter, void *user);
int PXX_comm_bt_discover(comm_bt_result_fn callback, void *user);  // the instruments' class
// Ends a running inquiry and waits for its thread.
void comm_bt_discover_cancel();
void PXX_comm_bt_discover_cancel();
// Waits for the inquiry's thread, then writes one "BLTH" connection string per result
// into 128-byte places (with the default PIN), or the results themselves; at most
// max. 0.
int comm_bt_discover_wait(char *output, int max, int *count);
int PXX_comm_bt_discover_wait(char *output, int max, int *count);
int comm_bt_discover_wait_deprecated(comm_bt_inquiry_result_t *output, int max, int *count);

// The table's rule for a device reported by the inquiry (the last entry with that
// address is updated; a class of device of 0 or another than the filter is refused;
// a full table refuses new devices): its place, or -1.
int bt_add_result(bt_inquiry_ctx *ctx, const char *address, uint32_t cod, const char *name, uint32_t value);

// The 48-bit address from the hexadecimal digits of the text, in order (every other
// character ignored): 0, or -1 without digits or with more than 12.
int bt_parse_address(const char *text, uint64_t *address);

// Copies UTF-8 text into size bytes, cut before a character that does not fit whole.
void bt_copy_utf8(char *dst, int size, const char *src, int src_len);

#endif
