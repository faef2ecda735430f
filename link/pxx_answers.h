#ifndef ORVANE_LINK_PXX_ANSWERS_H
#define ORVANE_LINK_PXX_ANSWERS_H

// The answers a connection's instrument still owes (inside the frame layer, one per
// connection context): every request written, waited for or not, until its answer
// came or it can no longer come. From them the frame layer learns the line's round
// trip, on which every wait is lengthened once the line has shown itself slow, and
// tells a reply that comes after its request gave up from the reply of the request
// that waits now.
//
// The link has no request numbers, so a reply is told apart by its code and by the
// order in which the instrument answers (one request after the other): a reply,
// refusal or retry frame belongs to the oldest request that may have caused it, and
// a request whose reply code answers is done with every request written before it.
// A frame that either a request that gave up or the one waiting now may own is the
// earlier one's when it came too soon after the waiting request's write to answer
// it, and the waiting request's when it came as that request's answers to its code
// come. Otherwise it cannot be told apart and is dropped, while the waiting request
// waits on: a second answer is its own; when none comes it fails (result 1, for the
// line did answer), and since its answer may have been the dropped frame, it is owed
// nothing afterwards.

#include "link/pxx_comm.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

struct answer_entry {
    uint64_t id;
    int reply_code;     // the request's code + 1000 (above 16 bits: nothing answers it)
    int timeout_ms;     // the caller's wait
    int64_t sent_ms;    // its last write
    int64_t overdue_ms; // 0: expected until its wait on this line has passed; else the end of its wait
    bool current;       // the request waiting now
    bool closed;        // its wait ended: nothing more is handed to it
    bool answered;
    bool claimed; // a frame dropped as the waiting request's may have been its answer
};

struct answers_state {
    // Taken after the connection's entry and reader locks (a requester reading its
    // reply, the connection thread), before its table slot and response locks.
    std::mutex lock;
    std::condition_variable cond;
    std::deque<answer_entry> pending; // in the order written
    uint64_t next_id = 1;
    int64_t rtt[5] = {};
    int rtt_count = 0, rtt_next = 0;
    std::atomic<int> rtt_ms{0};
    int64_t exact[5] = {}; // those of waiting requests
    int exact_count = 0, exact_next = 0;
    int rtt_least = 0;   // the quickest of those: on a slow line no answer comes in less than half of it
    bool untold = false; // a frame the waiting request may have owned was dropped
    struct answer_time {
        int reply_code, ms;
    } answer_times[16] = {}; // how long the last answer to each recent code took
    int answer_times_next = 0;
    bool ended = false;
};

#define ANSWER_NOBODYS 0 // no request may own the frame
#define ANSWER_DELIVER 1 // the waiting request's answer
#define ANSWER_DROPPED 2 // an earlier request's, or not told apart
#define ANSWER_UNTOLD 3

// The line's round trip in ms, from its last answers (0 before any).
int answers_line_rtt(answers_state *a);
// How long a request with the caller's time-out waits on this line: the time-out
// itself on a quick line, and a few round trips more once the line has shown itself slow.
int answers_wait_ms(answers_state *a, int timeout_ms);
// A request written without waiting for its answer; its id (0 when none is kept).
uint64_t answers_unwaited(answers_state *a, int code, int timeout_ms);
void answers_forget(answers_state *a, uint64_t id);
// Before a waiting request is armed: waits while an earlier request written without
// waiting may still be answered (its answers are expected, not late).
void answers_wait_turn(answers_state *a);
// The request that waits now (its slots armed); every write of it is told by answers_sent.
uint64_t answers_begin(answers_state *a, int code, int timeout_ms);
void answers_sent(answers_state *a, uint64_t id);
// The request's wait ended: nothing more goes to it. ANSWER_DELIVER: its answer
// reached its slots as the wait ended; ANSWER_UNTOLD: a frame that may have been its
// answer or an earlier request's came, and was dropped; ANSWER_NOBODYS: nothing came.
int answers_close(answers_state *a, uint64_t id);
// The request is over; unanswered, its answer may still come.
void answers_end(answers_state *a, uint64_t id);
// Whose a complete frame is. With fill set, the waiting request's answer goes into
// its slots (comm_fill_rsp_buff on conn) before anything else can end it.
int answers_route(answers_state *a, int conn, const PXX_frame *f, int size, bool fill);
// Identification on a slow line: probes written within their wait may still be answered.
bool answers_expected(answers_state *a);
// The connection ended: nothing waits for a turn any more.
void answers_line_ended(answers_state *a);

#endif
