#ifndef ORVANE_LINK_COMM_H
#define ORVANE_LINK_COMM_H

#include "link/transport.h"

#include <atomic>
#include <memory>

// Connection table: every open instrument connection, one thread each.

#define COMM_MAX_CONN 256
#define COMM_CONN_STRING_SIZE 128   // builders' buffers; the parser takes 127 characters

// Event kinds handed to a connection's callback (the low 8 bits of the kind).
#define COMM_EV_OPENED 1
#define COMM_EV_OPEN_FAILED 2   // data: the transport's reason (length bytes, terminated), may be ""
#define COMM_EV_CLOSED 3
#define COMM_EV_RELEASE 4   // the thread has been joined and nobody uses the entry:
                            // free the caller context (sent once, on any thread)
#define COMM_EV_DATA 5
#define COMM_EV_IDLE 6
// On the connection thread: work the caller context put aside for it
// (comm_defer_notice) may be done now.
#define COMM_EV_RESUME 7
// Bytes a waiting requester read on its own thread (see comm_wait_response); what
// the callback cannot take there it puts aside.
#define COMM_EV_CALLER_DATA 8

// Connection states.
#define COMM_STATE_CLOSED 0
#define COMM_STATE_CONNECTING 1
#define COMM_STATE_CONNECTED 2

// What the callback's result does, by kind: for COMM_EV_OPENED, COMM_EV_DATA,
// COMM_EV_IDLE and COMM_EV_RESUME a non-zero result ends the connection (its thread
// closes the line and reports COMM_EV_CLOSED); for COMM_EV_CALLER_DATA it ends the
// connection too, but only once the requester has left the line: the requester's
// wait returns with what its slots hold, then the line is stopped; for
// COMM_EV_OPEN_FAILED, COMM_EV_CLOSED and COMM_EV_RELEASE it is ignored.
typedef int (*comm_event_fn)(int id, int kind, void *data, int length, void *context);

int comm_init();
int comm_shut();
int comm_is_initialized();

// Parses the string and opens its transport on a new thread. The id is written before
// the thread starts. On success the table owns the context (released with
// COMM_EV_RELEASE); on -1 the caller keeps it.
int comm_connect(int *id, const char *conn_string, comm_event_fn callback, int read_size,
                 int idle_timeout_ms, void *context);
// The same with a transport given directly (tests, fakes, transports of other modules).
int comm_connect_with(int *id, const comm_transport_ops *ops, const comm_conn_params *params,
                      comm_event_fn callback, int read_size, int idle_timeout_ms, void *context);
int comm_connect_serial(int *id, const comm_conn_params *params, comm_event_fn callback,
                        int read_size, int idle_timeout_ms, void *context);
int comm_connect_net(int *id, const comm_conn_params *params, comm_event_fn callback,
                     int read_size, int idle_timeout_ms, void *context);

// Writes all bytes within one deadline (the time-out; 2500 ms for 0). 0 when all were
// written; -1 for a bad id, a connection that is not connected, a failed write or the
// deadline.
int comm_write(int id, const void *bytes, int length, int *written, int timeout_ms);
// A connection's transport context and line descriptor outlive every requester of it:
// the disconnect stops the line (waking a requester blocked in it), waits until no
// writer or requester is inside the transport, and only then closes the descriptor and
// frees the context, so no call on another thread ever meets a closed or reused one.
int comm_disconnect(int id);
void comm_disconnect_all();
int comm_get_state(int id);

// Response slots: one outstanding request per connection.
#define COMM_SLOT_REPLY 0
#define COMM_SLOT_REFUSAL 1
#define COMM_SLOT_RETRY 2
// Takes the transaction lock (held until comm_unhook_response) and arms the slots;
// only on a connected entry. 0 when armed, -1 otherwise (no lock taken).
int comm_hook_response(int id, int reply_code, void *reply_buf, int reply_size, int refusal_code,
                       void *refusal_buf, int refusal_size, int retry_code, void *retry_buf,
                       int retry_size);
void comm_unhook_response(int id);
// The request this thread armed on `id` waits for another reply code now (the
// refusal and retry slots emptied too), under the same transaction lock and token: a
// give-up of that token still ends it. 0, or -1 when this thread armed none there.
int comm_rearm_response(int id, int reply_code, void *reply_buf, int reply_size);
int comm_fill_rsp_buff(int id, int code, const void *frame, int length);
// The same, storing only the first `stored` bytes of the frame (its received length
// is still `length`): for a caller that took the rest of it itself.
int comm_fill_rsp_part(int id, int code, const void *frame, int stored, int length);
// 0 (lengths handed out), -1 (not connected, bad id), -2 (time-out), -3 (connection gone).
// A requester that is the only one on its connection, on a line with a descriptor
// to wait on, reads the line itself while it waits (its bytes reach the callback as
// COMM_EV_CALLER_DATA on its thread), instead of being woken by the connection
// thread; otherwise the connection thread reads and fills the slots.
int comm_wait_response(int id, int *reply_len, int *refusal_len, int *retry_len, int timeout_ms);
// Every request armed by comm_hook_response has a token, unique on its connection.
// From now on, each request this thread arms writes its token into *sink (nullptr:
// nowhere), for a thread that may give that request up.
void comm_tell_tokens(std::atomic<unsigned> *sink);
// From any thread: the request with this token, while outstanding, waits no more, and
// its comm_wait_response returns -2 (time-out) within the idle time (a caller that
// ends a long wait on a clock of its own). 0 when that request was waiting, 1 when
// it was not (ended, not armed yet, or another request is outstanding: no other
// request is touched), -1 for an unknown connection.
int comm_give_up_response(int id, unsigned token);
// 1 when the request this thread armed on `id` was given up (comm_give_up_response),
// else 0. A give-up ends that request alone: its transaction's further exchanges
// are not made.
int comm_response_given_up(int id);
// From the callback of COMM_EV_CALLER_DATA: something (a frame with the given code)
// was put aside for the connection thread, which gets COMM_EV_RESUME for it. A code
// that a slot waits for ends the requester's own reading: it then waits for the
// connection thread to fill the slot.
void comm_defer_notice(int id, int code);
// Copies from an armed slot buffer while no frame can overwrite it: the caller of
// comm_hook_response reads its slots through this.
int comm_read_slot(int id, int slot, int offset, void *dst, int length);

void comm_signal_connected(int id);
int comm_wait_connected(int id, int timeout_ms);

// Walk of the table in index order (id 0 for a free entry).
struct comm_cursor {
    int index;
};
void comm_data_cntr_init(comm_cursor *cursor);
int comm_get_data(comm_cursor *cursor, int *id, void **context);
// The caller context of a connection, kept alive while the result is held; null for
// a bad or stale id.
std::shared_ptr<void> comm_get_context(int id);

// True on the connection thread of this id.
int comm_is_conn_thread(int id);

int comm_listen_net();

// Runs fn on the transport context of a connection opened with the transport ops,
// under the entry lock (so no write runs meanwhile) while the context exists. fn's
// result, or -1 for an uninitialised library, a bad or stale id, or another transport.
int comm_call_transport(int id, const comm_transport_ops *ops, int (*fn)(void *tctx, void *arg), void *arg);

// Connection strings.
int comm_parse_conn_string(const char *conn_string, comm_conn_params *params);
int comm_make_conn_string_usb(char *buffer, const char *prefix, const char *serial, int vendor_id,
                              int product_id);
int comm_make_conn_string_ftdi_serial(char *buffer, const char *serial, int baud, int data_bits,
                                      int stop_bits, int parity, int flow);
int comm_make_conn_string_serial(char *buffer, int port, int baud, int data_bits, int stop_bits,
                                 int parity, int flow);
int comm_make_conn_string_serial_path(char *buffer, const char *path, int baud, int data_bits,
                                      int stop_bits, int parity, int flow);
int comm_make_conn_string_net(char *buffer, const char *address, int port, int timeout_ms);
int comm_make_conn_string_bt(char *buffer, const char *address, const char *name, int cod,
                             int channel, const char *pin, int timeout_ms);
int comm_set_conn_string_bt(char *conn_string, int channel, const char *pin, int timeout_ms);
int comm_get_devid_string(const char *conn_string, char *output);
// The string with a Bluetooth PIN replaced by "****", for logs and prints. Returns
// output (of size bytes).
const char *comm_mask_conn_string(const char *conn_string, char *output, int size);

#endif
