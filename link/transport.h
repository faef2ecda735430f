#ifndef ORVANE_LINK_TRANSPORT_H
#define ORVANE_LINK_TRANSPORT_H

// The transport interface: what every transport (serial, TCP, FTDI, WinUSB,
// Bluetooth, and the fakes the tests use) provides to the connection table.

// Wait masks and result words.
#define COMM_WAIT_READ 1
#define COMM_WAIT_WRITE 2
#define COMM_WAIT_TXEMPTY 4
#define COMM_WAIT_TIMEOUT 16
#define COMM_WAIT_STOP 32

#define COMM_SERIAL_MAX 64      // serial number field of the USB forms
#define COMM_PATH_MAX 63        // device path in parentheses
#define COMM_NET_ADDR_MAX 46    // IPv4 address text
#define COMM_BT_ADDR_MAX 20
#define COMM_BT_PIN_MAX 16

// What a connection string names, parsed (see comm_parse_conn_string).
struct comm_conn_params {
    char prefix[5];                 // "USBU", "USBF", "USBS", "USRT", "BLTH", "NETW"
    char serial[COMM_SERIAL_MAX + 1];
    unsigned vendor_id, product_id; // USBU (USBF ignores them)
    int has_line_settings;          // USBS, USRT
    char path[256];                 // USRT: the device to open
    int baud, data_bits, stop_bits, parity, flow;
    char address[COMM_NET_ADDR_MAX + 1];  // NETW, BLTH
    int port;                       // NETW
    int channel;                    // BLTH RFCOMM channel
    char pin[COMM_BT_PIN_MAX + 1];  // BLTH; a secret: never logged
    int timeout_ms;                 // NETW, BLTH connect time-out
};

// The nine operations, plus set_params, which the table calls right after init with
// the new connection id and the parsed string. Contexts are opaque to the table.
//  init(&ctx)          allocates the context; 0 or -1.
//  free(&ctx)          closes what is open and releases the context; sets ctx to null.
//  connect(ctx)        opens the link: 0, or -1 after logging why. A stop request
//                      (disconnect) ends a connect in progress with -1.
//  disconnect(ctx)     asks a blocked connect, wait, read or write to end; may be called
//                      from any thread, before, during or after connect; frees nothing.
//  read(ctx, buf, &len)   on entry len is the buffer size; 0 with len = bytes read
//                      (0 when nothing is queued), -1 on failure or a closed peer.
//  write(ctx, bytes, len, &written, timeout_ms)   writes at most len bytes: 0 with
//                      written set (possibly 0), -1 on failure or stop; time-out 0 means
//                      no limit. Runs on the writer's thread.
//  waitset(ctx, mask)  what the next wait watches (COMM_WAIT_READ, COMM_WAIT_WRITE).
//  waitfor(ctxs, count, timeout_ms)   blocks until a watched condition, a stop request
//                      or the time-out; leaves a result word in each context; 0, or -1
//                      when the wait itself failed.
//  waitget(ctx, mask, &extra)   the result word ANDed with mask; extra set to 0.
//  poll_fd(ctx)        optional: the descriptor that turns readable when bytes arrive
//                      (or the line ends), so that a requester can read its own reply;
//                      -1, or no operation, for a line without one.
//  read_wait(ctx, buf, &len, timeout_ms)   optional, beside poll_fd: waits up to about
//                      timeout_ms (it may end a clock tick late) for bytes and reads
//                      them, as read does; len = 0 when none came. A disconnect ends it.
struct comm_transport_ops {
    const char *name;
    int (*init)(void **ctx);
    int (*free)(void **ctx);
    int (*connect)(void *ctx);
    int (*disconnect)(void *ctx);
    int (*read)(void *ctx, void *buffer, int *length);
    int (*write)(void *ctx, const void *bytes, int length, int *written, int timeout_ms);
    int (*waitget)(void *ctx, int mask, int *extra);
    int (*waitset)(void *ctx, int mask);
    int (*waitfor)(void **ctxs, int count, int timeout_ms);
    int (*set_params)(void *ctx, int id, const comm_conn_params *params);
    int (*poll_fd)(void *ctx);
    int (*read_wait)(void *ctx, void *buffer, int *length, int timeout_ms);
};

// One transport per connection-string prefix; the table is in link/transports.cpp.
struct comm_transport_entry {
    const char *prefix;
    const comm_transport_ops *ops;
};

// Platform services that some transports bring (Bluetooth stack, USB arrival
// notification). A null hook means "not available".
typedef void (*comm_usb_change_fn)(void *user);
struct comm_platform_hooks {
    int (*bt_init_stack)();   // 0 when the stack came up
    void (*bt_shut_stack)();
    int (*usb_register)(comm_usb_change_fn callback, void *user);
    int (*usb_deregister)();
};

extern const comm_transport_entry comm_transports[];
extern const int comm_transports_num;
extern const comm_platform_hooks comm_platform;

const comm_transport_ops *comm_find_transport(const char *prefix);

#endif
