#ifndef ORVANE_LINK_PXX_COMM_H
#define ORVANE_LINK_PXX_COMM_H

#include "link/comm.h"

#include <cstdint>

// Device frame layer: request/reply frames, device events and identification on top
// of the connection table.

#pragma pack(push, 1)
// A frame as handed to event handlers and identification tests: this 12-byte
// little-endian header, then length - 1 payload bytes, then the payload XOR.
struct PXX_frame {
    uint8_t magic[4];  // "QVEL"
    uint16_t code;     // command code
    uint16_t length;   // N: payload length + 1 (0: the frame ends after the header)
    uint16_t param;    // requests: bus address, or the time-out in ms; replies: result value
    uint8_t status;    // replies: 0 success, else an instrument-side error
    uint8_t hdr_xor;   // XOR of bytes 0 to 10
};
#pragma pack(pop)
static_assert(sizeof(PXX_frame) == 12, "frame header is 12 bytes");

#define PXX_HEADER_SIZE 12
#define PXX_FRAME_BUF 65536                          // parser buffer, one frame from its magic
#define PXX_MAX_LENGTH (PXX_FRAME_BUF - PXX_HEADER_SIZE)  // largest N the parser takes
#define PXX_MAX_PAYLOAD 65534                        // largest request payload
#define PXX_REPLY_OFFSET 1000                        // reply code = request code + 1000
#define PXX_CODE_RETRY 12289
#define PXX_CODE_REFUSAL 12290
#define PXX_CODE_DISCOVERY_ANSWER 8600
#define PXX_CODE_DISCOVERY_REQUEST 8601

// Results of PXX_send_cmd.
#define PXX_RESULT_OK 0
#define PXX_RESULT_REFUSED 1    // refusal, a non-zero status, or every try asked for a retry
#define PXX_RESULT_NO_REPLY 255 // nothing in time, or the connection ended
#define PXX_RESULT_WRITE_FAILED -1

inline const uint8_t *PXX_frame_payload(const PXX_frame *f)
{
    return reinterpret_cast<const uint8_t *>(f) + PXX_HEADER_SIZE;
}
inline int PXX_frame_payload_len(const PXX_frame *f) { return f->length > 0 ? f->length - 1 : 0; }
inline int PXX_frame_size(const PXX_frame *f) { return PXX_HEADER_SIZE + f->length; }

struct PXX_context;  // one per connection, owned by the link library

typedef int (*PXX_connected_fn)(int conn, PXX_context *ctx, int device_type, void *user);
typedef int (*PXX_conn_error_fn)(int conn, PXX_context *ctx, void *user);
typedef int (*PXX_disconnected_fn)(int conn, PXX_context *ctx, void *user);
// Identification (see link/pdb_comm.h): a probe sends without waiting and returns 0, or
// non-zero when the write failed; a test writes a device type and returns non-zero when
// the frame identifies the instrument.
typedef int (*PXX_probe_fn)(int conn, int attempt);
typedef int (*PXX_test_probe_fn)(int conn, const PXX_frame *frame, int *device_type, int attempt);
// Device-initiated frames; runs on the connection thread, must not block or wait for a
// reply; the frame is valid only during the call. The result is ignored.
typedef int (*PXX_async_handler)(int conn, PXX_context *ctx, const PXX_frame *frame, void *user);
typedef int (*PXX_wait_fn)(int, int, int);
// Receives every complete discovery answer frame (code 8600).
typedef void (*PXX_discovery_fn)(const PXX_frame *frame);

int PXX_init(PXX_wait_fn wait, comm_usb_change_fn usb_change, void *user);
int PXX_shut();
int PXX_connect(const char *conn_string, int *id, PXX_connected_fn connected,
                PXX_conn_error_fn conn_error, PXX_disconnected_fn disconnected, PXX_probe_fn probe,
                PXX_test_probe_fn test_probe, void *user);
int PXX_disconnect(int id);
int PXX_get_conn_state_id(int id);
int PXX_wait_connected(int id, int timeout_ms);
int PXX_idle_wait(int a, int b, int c);
// This thread's idle wait (nullptr: none). A command this thread sends (or
// PXX_ask_line) whose wait for an answer is longer than PXX_IDLE_AFTER_MS waits that
// long first, then in slices of PXX_IDLE_SLICE_MS, calling fn(conn, ms since the
// command began, PXX_IDLE_SLICE) between them, and fn(conn, ms, PXX_IDLE_DONE) once
// as it returns. Only the waiting is cut: the answer, the deadline, a give-up and the
// line's end end it as they would in one piece. The GUI thread sets one to keep its
// window alive; other threads set none and wait as ever. A command sent from inside
// fn, on any connection, would be written between another's write and its answer:
// it is refused (nothing written, a log line, -1), and so is PXX_ask_line.
void PXX_set_thread_idle_wait(PXX_wait_fn fn);
#define PXX_IDLE_AFTER_MS 100
#define PXX_IDLE_SLICE_MS 50
#define PXX_IDLE_SLICE 1
#define PXX_IDLE_DONE 2

// One command. wait 0: writes the frame, returns 0 or -1. wait non-zero: 0 its own
// reply with status 0 (its payload copied when reply is given: at most reply_size
// bytes, the count in *reply_len), 1 the instrument refused this request, answered it
// with a non-zero status, or answered every try with a retry frame, 255 no answer of
// its own came (in time, or before the connection ended, or the line could not be put
// back in step first), -1 the write failed (also for a connection that is not
// connected or a try count below 1). result_value and status receive bytes 8-9 and 10
// of the frame that ended the wait. The frame carries timeout_ms; the wait is that,
// lengthened by what a line that has shown itself slow adds (see link/pxx_answers.h).
int PXX_send_cmd(int conn, int code, int address, const void *payload, int payload_len, void *reply,
                 int reply_size, int *reply_len, int *result_value, int *status, int timeout_ms,
                 int wait);
// The wait of PXX_send_cmd: 0 writes only; PXX_WAIT waits for the answer;
// PXX_WAIT_READ waits, for a read the instrument may be asked for again (a
// parameter, status, list or file read; never a write, erase, start or commit): when
// it goes unanswered and the exchange that puts the line back in step is answered,
// on any line, it is asked once more with the wait the line now shows before its
// failure is told.
#define PXX_NO_WAIT 0
#define PXX_WAIT 1
#define PXX_WAIT_READ 2
// How the line answered the commands (those with a wait) this thread sent on `conn`
// through PXX_send_cmd, and the in-step exchanges it made before them: *sent
// receives how many it sent so far (a caller tells a call that sent nothing from one
// that did by its change); the result is how many of the last ones in a row went
// unanswered (255: nothing of its own came, or -1: it could not be written), 0 when
// the last was answered (a reply, a refusal, a status) or none was sent. One
// unanswered command followed by an answered exchange is a failed command on a live
// line; PXX_SILENT_IN_ROW in a row (a request and the exchange after it) is a silent
// line. Each thread keeps its own record, of the last few connections it used.
#define PXX_SILENT_IN_ROW 2
int PXX_unanswered_in_row(int conn, unsigned *sent);
// 1 when the last of those went unanswered, else 0 (PXX_unanswered_in_row > 0).
int PXX_last_cmd_unanswered(int conn, unsigned *sent);
// 1 when the last request this thread waited for on `conn` got no answer of its own
// (255 or -1), whatever the exchange the link made after it said; else 0. After a read
// (PXX_WAIT_READ) the link asks the line in the same call, so an unanswered read on
// a live line leaves no unanswered command in a row, and only this tells of it.
int PXX_last_request_unanswered(int conn);
// 1 when that request was refused by the instrument (a refusal frame, a non-zero
// status, a retry frame for every try: result 1), else 0.
int PXX_last_request_refused(int conn);
// Asks the line once, with the exchange that puts it back in step (see
// link/pxx_answers.h), whether or not it is out of step: 0 answered (the line is in
// step afterwards), 255 unanswered, -1 for a connection that is not connected or
// not identified. It counts for this thread as a command.
int PXX_ask_line(int conn);
// How long a command given timeout_ms waits on `conn` now: the time-out, and what
// a line that has shown itself slow adds (-1 for an unknown connection).
int PXX_cmd_wait_ms(int conn, int timeout_ms);
// The commands this thread sends from now on tell their request tokens in *sink
// (nullptr: nowhere) while they wait (see comm_tell_tokens).
void PXX_tell_cmd_tokens(std::atomic<unsigned> *sink);
// From any thread: the command whose request has this token ends now with 255, as
// if its time had run out (see comm_give_up_response); no other command is touched.
// 0 when it was waiting, 1 when not, -1 for a bad connection.
int PXX_give_up_cmd(int conn, unsigned token);
// Code -1 sets the catch-all. 0, or -1 when the table is full or the arguments are bad.
int PXX_hook_async_event(int conn, int code, PXX_async_handler handler);
int PXX_set_cmd_num_try(int conn, int tries);
int PXX_get_cmd_num_try(int conn);  // -1 for an unknown connection
int PXX_event_proc(int id, int kind, void *data, int length, void *context);
int PXX_broadcast_event_proc(const void *datagram, int length);
// The discovery answer table (PXX_broadcast_collect, link/net_broadcast.h) unless set.
void PXX_set_discovery_handler(PXX_discovery_fn handler);
void *PXX_context_user(PXX_context *ctx);
// Why the transport did not open, as it logged it; valid during the conn_error
// callback ("" when it gave no reason).
const char *PXX_context_open_error(PXX_context *ctx);

// Frame building and parsing, shared with the simulator and the fuzz targets.
// Builds a request (status 0) into out; returns the frame size or -1.
int PXX_build_frame(uint8_t *out, int out_size, int code, int param, const void *payload,
                    int payload_len);
// The same with a status byte, as an instrument sends replies.
int PXX_build_frame_status(uint8_t *out, int out_size, int code, int param, int status,
                           const void *payload, int payload_len);
// The 12-byte header of such a frame, for one written from its parts (the payload
// and its check byte, the payload's XOR, follow); 0 or -1.
int PXX_build_header(uint8_t *out, int code, int param, int status, int payload_len);

struct PXX_parser {
    int pos;     // bytes of the current frame so far (0: hunting for the magic)
    int length;  // N of the current frame
    uint8_t buf[PXX_FRAME_BUF];
};
void PXX_parser_reset(PXX_parser *p);
// Feeds bytes until a frame completes: returns its size (the frame is in p->buf until
// the next call) with *used bytes taken, or 0 with all len bytes taken.
int PXX_parser_push(PXX_parser *p, const uint8_t *data, int len, int *used);

// Connection strings with the library's defaults.
#define PXX_USB_VENDOR_ID 0x1209
#define PXX_USB_PRODUCT_ID_FTDI 0x0001
#define PXX_USB_PRODUCT_ID_WINUSB 0x0002
int PXX_make_serial_conn_string(char *buffer, int port);
int PXX_make_serial_path_conn_string(char *buffer, const char *path);
int PXX_make_net_conn_string(char *buffer, const char *address, int port);
int PXX_make_bt_conn_string(char *buffer, const char *address, const char *name);
int PXX_make_usb_conn_string(char *buffer, const char *prefix, const char *serial);
// The pairing PIN that PXX_make_bt_conn_string writes ("9305" unless set; the
// application keeps it in its settings). At most 4 characters are used.
void PXX_set_default_bt_pin(const char *pin);
// Copies the default PIN into out (size bytes, terminated). A secret: never logged.
void PXX_get_default_bt_pin(char *out, int size);

#endif
