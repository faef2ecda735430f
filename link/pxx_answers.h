#ifndef ORVANE_LINK_PXX_ANSWERS_H
#define ORVANE_LINK_PXX_ANSWERS_H

// The answers a connection's instrument still owes (inside the frame layer, one per
// connection context), and the line's round trip.
//
// A reply is its request's by the line's order, never by when it came. The
// instrument answers one request after the other, and the frames carry no request
// number (a chunk reply carries only its count), so a reply, refusal or retry frame
// belongs to the oldest request owed that it can answer (a reply by its code, a
// refusal or retry any), and every request written before that one is done with.
//
// While every request written has been answered, refused or retried, the line is in
// step: nothing is owed but the request that waits now, and each frame is its. A
// request whose wait ends unanswered (its time-out, or a give-up), or one written
// without waiting, leaves the line out of step: its answer may still come, at any
// later moment. Before the next request is written, the frame layer puts the line
// back in step with one exchange whose answer cannot be mistaken: a harmless read of
// the identified generation (its identification read is one) of a code that no owed
// request has, whose reply code is no event the generation sends and no code hooked
// on the connection (a frame a hook of its own code takes is an event, and answers
// no request). Every frame that comes before that answer is an earlier request's and
// is dropped; its answer puts the line in step and every owed request is done with.
// When it goes unanswered, the request is not written and fails with 255. Traffic on
// a line in step makes no such exchange. A give-up ends its own request only: no
// exchange is made in its call, and the next request's waits as any other.
//
// A new connection on a line that can still carry what the instrument sent for the
// last session (serial, USB serial, Bluetooth, a pty: anything but TCP) starts out
// of step: a stale answer may have identified it and taken the place of a probe
// whose own answer is still coming. Before its first request the line is put in
// step with an exchange of a code no probe used, so that every frame before that
// answer, the probes' answers among them, is dropped. A line this program closed a
// moment ago hands what its instrument still owed to the next connection on the same
// line (answers_keep, answers_take_kept): the last session's answers then have their
// places in the order, and none passes for the new session's exchange.
//
// The line's round trip is learned from the exchanges that measure the line (the
// identification probes and the in-step exchanges) and lowered by any answer that
// came quicker, never raised by a command the instrument works on. An in-step
// exchange measures only when it was answered within its own wait with no earlier
// request's answer before it: one that came late, or behind a late answer, says a
// fade or a busy instrument was there, not how long the line takes. One measure
// raises the round trip at most to twice what it was (or by a second), so no single
// stall makes every later wait long. On a quick line every command waits what its
// command set gives; on one that has shown itself slow, that and what the line adds.
//
// The exchange that asks the line comes, by the line's order, after every answer
// still owed: it waits at least ANSWERS_IN_STEP_LEAST_MS beyond what the line adds (the
// longest wait owed, up to ANSWERS_IN_STEP_MOST_MS), so a stall of a few seconds (a radio
// fade, a Bluetooth retransmission, a busy laptop) is no silence.

#include "link/pxx_comm.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

struct answer_entry {
    uint64_t id;
    int reply_code;  // the request's code + 1000 (above 16 bits: nothing answers it)
    int timeout_ms;  // the caller's wait
    int64_t sent_ms; // its last write
    int wait_ms;     // how long its last write was waited for (0: nobody waits)
    bool waiting;    // its requester waits for it now
    bool answered;   // its answer reached its slots
    bool measures;   // its answer measures the line: a probe or an in-step exchange
};

struct answers_state {
    // Taken after the connection's entry and reader locks (a requester reading its
    // reply, the connection thread), before its table slot and response locks.
    std::mutex lock;
    std::deque<answer_entry> owed; // in the order written
    uint64_t next_id = 1;
    std::atomic<int> rtt_ms{0};
    // A line that may still carry the last session's frames (anything but TCP) is
    // out of step from its start until an in-step exchange of a code no probe used
    // was answered: a stale answer may have identified it and taken a probe's place.
    bool fresh = false;
    int probe_codes[4] = {}; // the codes the probes used
    int dropped = 0; // frames of earlier requests dropped since the line was last in step
    int64_t earlier_ms = 0; // when the last of them came
    bool ended = false;
};

#define ANSWER_NOT_OWED 0 // no request owed can have caused the frame
#define ANSWER_WAITING 1 // the waiting request's answer
#define ANSWER_EARLIER 2 // an earlier request's

// The line's round trip in ms (0 until a measuring exchange was answered).
int answers_line_rtt(answers_state *a);
// How long a request with the caller's time-out waits on this line: the time-out on
// a quick line, and that with what the line adds once it has shown itself slow.
int answers_wait_ms(answers_state *a, int timeout_ms);
// True when the line's round trip makes waits longer.
bool answers_line_slow(answers_state *a);
// Nothing is owed (and the line is not fresh): the next request's answer is the
// first frame that can answer it.
bool answers_in_step(answers_state *a);
// The line may still carry an earlier session's frames (see answers_state::fresh).
void answers_set_fresh(answers_state *a, bool fresh);
// While the line is fresh: whether a probe used this request code.
bool answers_probe_code(answers_state *a, int code);
// A request written without waiting for its answer (a probe measures the line); its
// id (0 when none is kept).
uint64_t answers_unwaited(answers_state *a, int code, int timeout_ms, bool measures);
// The exchange that puts the line in step waits at least this long, and the
// longest wait owed up to the most, beyond what the line adds.
#define ANSWERS_IN_STEP_LEAST_MS 3000
#define ANSWERS_IN_STEP_MOST_MS 8000
// The caller's time-out of the in-step exchange written now: the longest time-out
// owed, within those bounds.
int answers_in_step_timeout(answers_state *a);
// Its write failed: nothing is owed for it.
void answers_forget(answers_state *a, uint64_t id);
// The request that waits now (its slots armed); every write of it is told by
// answers_sent, with the wait it is given. An in-step exchange measures the line.
uint64_t answers_begin(answers_state *a, int code, int timeout_ms, bool measures);
void answers_sent(answers_state *a, uint64_t id, int wait_ms = 0);
// The request's wait ended: nothing more goes to it. ANSWER_WAITING when its answer
// reached its slots as the wait ended, else ANSWER_NOT_OWED (it stays owed).
int answers_close(answers_state *a, uint64_t id);
// The request is over; unanswered, it stays owed: its answer may still come.
void answers_end(answers_state *a, uint64_t id);
// The reply codes (code + 1000) of every request owed, for choosing an in-step
// exchange none of them can be mistaken for; at most `most`, their count returned.
int answers_owed_codes(answers_state *a, int *reply_codes, int most);
// How many frames of earlier requests were dropped since the last call.
int answers_take_dropped(answers_state *a);
// Whose a complete frame is. With fill set, the waiting request's answer goes into
// its slots (comm_fill_rsp_buff on conn) before anything else can end it.
int answers_route(answers_state *a, int conn, const PXX_frame *f, int size, bool fill);
// Identification on a slow line: probes written within their wait may still be answered.
bool answers_expected(answers_state *a);
// The connection ended.
void answers_line_ended(answers_state *a);
// What a closing line's instrument still owes, kept for the next connection on the
// same line (`line`: its connection string) for a while; taken by that connection
// before it writes anything.
void answers_keep(answers_state *a, const char *line);
void answers_take_kept(answers_state *a, const char *line);

#endif
