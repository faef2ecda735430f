#include "link/pxx_comm.h"

#include "link/log.h"
#include "link/net_broadcast.h"
#include "link/pdb_comm.h"
#include "link/pxx_answers.h"
#include "link/utils.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

const uint8_t kMagic[4] = {'Q', 'V', 'E', 'L'};
const uint32_t kContextMark = 0x50585843;  // tells a frame-layer context from others
const int kReadBufferSize = 4096;
const int kIdleTimeoutMs = 200;
const int kIdentifyLimitMs = 5000;  // a line that never identifies is closed after this
const int kHookPlaces = 255;
const int kRefusalSlotSize = 1024;
const int kRetrySlotSize = 1024;

struct hook_place {
    uint16_t code;
    PXX_async_handler handler;
};

} // namespace

struct PXX_context {
    uint32_t mark = kContextMark;
    // Tells this connection from an earlier one that had its id.
    uint64_t serial = 0;
    std::atomic<int> identified{0};
    void *user = nullptr;
    PXX_parser parser{};
    int probe_counter = 0;
    std::atomic<int> num_try{1};
    int device_type = 0;
    PXX_probe_fn probe = nullptr;
    PXX_test_probe_fn test_probe = nullptr;
    PXX_connected_fn connected = nullptr;
    PXX_conn_error_fn conn_error = nullptr;
    PXX_disconnected_fn disconnected = nullptr;
    int64_t opened_ms = 0;
    char open_error[LOG_LAST_ERROR_MAX] = {};  // connection thread only
    // The line, for what its instrument still owes when it closes (not TCP).
    std::string kept_line;

    // Written by the hooking thread (under hook_lock), read by the connection thread: a
    // place is written before the count is raised.
    std::mutex hook_lock;
    std::atomic<int> hook_count{0};
    hook_place hooks[kHookPlaces]{};
    std::atomic<PXX_async_handler> catch_all{nullptr};

    // Frames a requester reading its own reply met and left to the connection
    // thread (events, frames before identification), in the order they came.
    std::mutex aside_lock;
    std::deque<std::vector<uint8_t>> aside;

    // The answers the instrument still owes, and the line's round trip.
    answers_state answers;
};

namespace {

PXX_wait_fn g_wait = nullptr;
std::atomic<PXX_discovery_fn> g_discovery{PXX_broadcast_collect};
std::mutex g_pin_lock;
char g_bt_pin[5] = "9305";

PXX_context *as_pxx(void *p)
{
    PXX_context *c = static_cast<PXX_context *>(p);
    return c && c->mark == kContextMark ? c : nullptr;
}

// The frame-layer context of a connection, kept alive while held.
std::shared_ptr<void> context_of(int id)
{
    std::shared_ptr<void> ctx = comm_get_context(id);
    if (!ctx || !as_pxx(ctx.get())) return {};
    return ctx;
}

// True when a hook of the frame's own code took it: an event, which answers no
// request (the catch-all sees frames no hook took, answers among them).
bool dispatch_hooks(int id, PXX_context *c, const PXX_frame *f)
{
    int n = c->hook_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        if (c->hooks[i].code == f->code) {
            c->hooks[i].handler(id, c, f, c->user);
            return true;
        }
    }
    PXX_async_handler all = c->catch_all.load(std::memory_order_acquire);
    if (all) all(id, c, f, c->user);
    return false;
}

// A code with a hook of its own: its frames are events.
bool hooked_code(const PXX_context *c, int code)
{
    int n = c->hook_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (c->hooks[i].code == code) return true;
    return false;
}

bool identify_too_long(PXX_context *c) { return utils_now_ms() - c->opened_ms >= kIdentifyLimitMs; }

// The reply a request on this thread waits for, while it waits: a requester that
// reads its own reply copies the payload straight into the caller's buffer.
struct awaited_reply {
    int conn;
    int code;
    uint8_t *buf;
    int size;
    int copied; // bytes copied into buf, -1 while none were
};
thread_local awaited_reply *t_awaited = nullptr;

bool hooked(const PXX_context *c, int code)
{
    return c->catch_all.load(std::memory_order_acquire) || hooked_code(c, code);
}

// One complete frame that a waiting requester read: a reply to it goes to its slot
// at once; anything for a hook, the discovery or the identification is put aside
// for the connection thread, where those always run.
void handle_caller_frame(int id, PXX_context *c, const PXX_frame *f, int size)
{
    if (f->code != PXX_CODE_DISCOVERY_ANSWER && c->identified.load() && !hooked(c, f->code)) {
        // This thread's request is the one waiting: its slots stay armed meanwhile.
        if (answers_route(&c->answers, id, f, size, false) != ANSWER_WAITING) return;
        awaited_reply *a = t_awaited;
        const int plen = size - PXX_HEADER_SIZE - 1;
        if (a && a->conn == id && a->code == f->code && f->status == 0 && plen > 0 && a->buf && a->size > 0) {
            // What PXX_send_cmd would copy from the slot: the reply's first bytes
            // as far as the buffer holds. The slot keeps the header.
            const int n = std::min(plen, a->size);
            if (comm_fill_rsp_part(id, f->code, f, PXX_HEADER_SIZE, size) == 0) {
                utils_copy(a->buf, reinterpret_cast<const uint8_t *>(f) + PXX_HEADER_SIZE, size_t(n));
                a->copied = n;
            }
            return;
        }
        comm_fill_rsp_buff(id, f->code, f, size);
        return;
    }
    {
        std::lock_guard<std::mutex> g(c->aside_lock);
        const uint8_t *b = reinterpret_cast<const uint8_t *>(f);
        c->aside.emplace_back(b, b + size);
    }
    comm_defer_notice(id, f->code);
}

void handle_frame(int id, PXX_context *c, const PXX_frame *f, int size);

// The frames requesters put aside, on the connection thread.
void take_aside(int id, PXX_context *c)
{
    for (;;) {
        std::vector<uint8_t> frame;
        {
            std::lock_guard<std::mutex> g(c->aside_lock);
            if (c->aside.empty()) return;
            frame.swap(c->aside.front());
            c->aside.pop_front();
        }
        handle_frame(id, c, reinterpret_cast<const PXX_frame *>(frame.data()), int(frame.size()));
    }
}

// One complete frame, on the connection thread.
void handle_frame(int id, PXX_context *c, const PXX_frame *f, int size)
{
    if (f->code == PXX_CODE_DISCOVERY_ANSWER) {
        PXX_discovery_fn d = g_discovery.load();
        if (d) d(f);
        return;
    }
    if (!c->identified.load() && c->test_probe) {
        if (c->test_probe(id, f, &c->device_type, c->probe_counter)) {
            c->identified.store(1);
            if (c->connected) c->connected(id, c, c->device_type, c->user);
            comm_signal_connected(id);
        }
    }
    if (!dispatch_hooks(id, c, f)) answers_route(&c->answers, id, f, size, true);
}

// The size of the whole, sound frame the bytes begin with (what the parser, hunting,
// would take from them), or 0.
int whole_frame(const uint8_t *d, int len)
{
    if (len < PXX_HEADER_SIZE || std::memcmp(d, kMagic, 4) != 0 || utils_xor(d, 11) != d[11]) return 0;
    const int n = utils_get_u16(d + 6);
    if (n > PXX_MAX_LENGTH || len < PXX_HEADER_SIZE + n) return 0;
    if (n > 0 && utils_xor(d + PXX_HEADER_SIZE, size_t(n - 1)) != d[PXX_HEADER_SIZE + n - 1]) return 0;
    return PXX_HEADER_SIZE + n;
}

int feed(int id, PXX_context *c, const uint8_t *data, int len, bool caller = false)
{
    while (len > 0) {
        if (caller && c->parser.pos == 0) {
            // A requester's frame goes to a slot or aside as a copy: it is taken where
            // it lies.
            const int whole = whole_frame(data, len);
            if (whole > 0) {
                handle_caller_frame(id, c, reinterpret_cast<const PXX_frame *>(data), whole);
                data += whole;
                len -= whole;
                continue;
            }
        }
        int used = 0;
        int size = PXX_parser_push(&c->parser, data, len, &used);
        data += used;
        len -= used;
        if (size <= 0) continue;
        const PXX_frame *f = reinterpret_cast<const PXX_frame *>(c->parser.buf);
        if (caller)
            handle_caller_frame(id, c, f, size);
        else
            handle_frame(id, c, f, size);
    }
    return 0;
}

} // namespace

void PXX_parser_reset(PXX_parser *p)
{
    if (p) {
        p->pos = 0;
        p->length = 0;
    }
}

int PXX_parser_push(PXX_parser *p, const uint8_t *data, int len, int *used)
{
    int i = 0;
    int done = 0;
    while (i < len && !done) {
        if (p->pos < 4) {
            uint8_t b = data[i++];
            if (b == kMagic[p->pos]) {
                p->buf[p->pos++] = b;
            } else {
                // The mismatching byte may begin the next magic.
                p->pos = 0;
                if (b == kMagic[0]) p->buf[p->pos++] = b;
            }
            continue;
        }
        if (p->pos < PXX_HEADER_SIZE) {
            p->buf[p->pos++] = data[i++];
            if (p->pos < PXX_HEADER_SIZE) continue;
            if (utils_xor(p->buf, 11) != p->buf[11]) {
                p->pos = 0;
                continue;
            }
            p->length = utils_get_u16(p->buf + 6);
            // A length the buffer cannot hold is a bad header.
            if (p->length > PXX_MAX_LENGTH) {
                p->pos = 0;
                continue;
            }
            if (p->length == 0) done = PXX_HEADER_SIZE;
            continue;
        }
        int end = PXX_HEADER_SIZE + p->length;
        int n = std::min(len - i, end - p->pos);
        utils_copy(p->buf + p->pos, data + i, size_t(n));
        p->pos += n;
        i += n;
        if (p->pos == end) {
            const uint8_t *payload = p->buf + PXX_HEADER_SIZE;
            if (utils_xor(payload, size_t(p->length - 1)) == payload[p->length - 1]) done = end;
            else p->pos = 0;
        }
    }
    if (done) p->pos = 0;
    if (used) *used = i;
    return done;
}

int PXX_build_header(uint8_t *out, int code, int param, int status, int payload_len)
{
    if (!out || payload_len < 0 || payload_len > PXX_MAX_PAYLOAD) return -1;
    std::memcpy(out, kMagic, 4);
    utils_put_u16(out + 4, uint16_t(code));
    utils_put_u16(out + 6, uint16_t(payload_len + 1));
    utils_put_u16(out + 8, uint16_t(param));
    out[10] = uint8_t(status);
    out[11] = utils_xor(out, 11);
    return 0;
}

int PXX_build_frame_status(uint8_t *out, int out_size, int code, int param, int status,
                           const void *payload, int payload_len)
{
    if (!out || payload_len < 0 || payload_len > PXX_MAX_PAYLOAD || (payload_len > 0 && !payload))
        return -1;
    int size = PXX_HEADER_SIZE + payload_len + 1;
    if (out_size < size) return -1;
    PXX_build_header(out, code, param, status, payload_len);
    if (payload_len > 0) utils_copy(out + PXX_HEADER_SIZE, payload, size_t(payload_len));
    out[size - 1] = utils_xor(out + PXX_HEADER_SIZE, size_t(payload_len));
    return size;
}

int PXX_build_frame(uint8_t *out, int out_size, int code, int param, const void *payload,
                    int payload_len)
{
    return PXX_build_frame_status(out, out_size, code, param, 0, payload, payload_len);
}

int PXX_init(PXX_wait_fn wait, comm_usb_change_fn usb_change, void *user)
{
    if (comm_init() != 0) return -1;
    g_wait = wait;
    if (comm_platform.usb_register) return comm_platform.usb_register(usb_change, user);
    return 0;
}

int PXX_shut()
{
    if (comm_platform.usb_deregister && comm_is_initialized()) comm_platform.usb_deregister();
    net_broadcast_deregister();
    comm_shut();
    g_wait = nullptr;
    return 0;
}

int PXX_connect(const char *conn_string, int *id, PXX_connected_fn connected,
                PXX_conn_error_fn conn_error, PXX_disconnected_fn disconnected, PXX_probe_fn probe,
                PXX_test_probe_fn test_probe, void *user)
{
    if (!conn_string || !*conn_string || !id) return -1;
    PXX_context *c = new (std::nothrow) PXX_context();
    if (!c) return -1;
    static std::atomic<uint64_t> serials{0};
    c->serial = ++serials;
    c->connected = connected;
    c->conn_error = conn_error;
    c->disconnected = disconnected;
    c->probe = probe;
    c->test_probe = test_probe;
    c->user = user;
    // A TCP connection is a new stream; any other line may still carry what the
    // instrument sent for the last session.
    if (std::strncmp(conn_string, "NETW", 4) != 0) {
        answers_set_fresh(&c->answers, true);
        c->kept_line = conn_string;
        answers_take_kept(&c->answers, conn_string);
    }
    if (comm_connect(id, conn_string, PXX_event_proc, kReadBufferSize, kIdleTimeoutMs, c) != 0) {
        delete c;
        return -1;
    }
    return 0;
}

int PXX_disconnect(int id) { return comm_disconnect(id); }
int PXX_get_conn_state_id(int id) { return comm_get_state(id); }
int PXX_wait_connected(int id, int timeout_ms) { return comm_wait_connected(id, timeout_ms); }
int PXX_idle_wait(int a, int b, int c) { return g_wait ? g_wait(a, b, c) : 0; }

int PXX_event_proc(int id, int kind, void *data, int length, void *context)
{
    PXX_context *c = as_pxx(context);
    if (!c) return -1;
    switch (kind & 0xFF) {
    case COMM_EV_OPENED:
        c->opened_ms = utils_now_ms();
        if (c->probe && c->probe(id, c->probe_counter) != 0) return -1;
        return 0;
    case COMM_EV_OPEN_FAILED:
        utils_copy_text(c->open_error, sizeof c->open_error,
                        data && length > 0 ? static_cast<const char *>(data) : "");
        if (c->conn_error) c->conn_error(id, c, c->user);
        return 0;
    case COMM_EV_CLOSED:
        answers_line_ended(&c->answers);
        if (!c->kept_line.empty()) answers_keep(&c->answers, c->kept_line.c_str());
        if (c->disconnected) c->disconnected(id, c, c->user);
        return 0;
    case COMM_EV_RELEASE:
        delete c;
        return 0;
    case COMM_EV_RESUME: take_aside(id, c); return 0;
    case COMM_EV_CALLER_DATA:
        if (data && length > 0) feed(id, c, static_cast<const uint8_t *>(data), length, true);
        return 0;
    case COMM_EV_IDLE:
        take_aside(id, c);
        if (c->identified.load()) {
            PXX_parser_reset(&c->parser);
            return 0;
        }
        if (c->probe_counter > 5 || identify_too_long(c)) {
            // A slow line that answers may still bring the answer that identifies it.
            if (!identify_too_long(c) && answers_expected(&c->answers)) return 0;
            log_write("COMM", "%d:Comm device not identified, closing.\n", id);
            return -1;
        }
        if (c->probe && c->probe(id, c->probe_counter) != 0) return -1;
        ++c->probe_counter;
        return 0;
    case COMM_EV_DATA:
        take_aside(id, c);
        if (!data || length <= 0) return 0;
        feed(id, c, static_cast<const uint8_t *>(data), length);
        if (!c->identified.load() && identify_too_long(c)) {
            log_write("COMM", "%d:Comm device not identified, closing.\n", id);
            return -1;
        }
        return 0;
    default:
        return 0;
    }
}

int PXX_broadcast_event_proc(const void *datagram, int length)
{
    if (!datagram || length <= 0) return 0;
    std::unique_ptr<PXX_context> c(new (std::nothrow) PXX_context());
    if (!c) return -1;
    feed(0, c.get(), static_cast<const uint8_t *>(datagram), length);
    return 0;
}

void PXX_set_discovery_handler(PXX_discovery_fn handler) { g_discovery.store(handler); }

void *PXX_context_user(PXX_context *ctx) { return ctx ? ctx->user : nullptr; }

const char *PXX_context_open_error(PXX_context *ctx) { return ctx ? ctx->open_error : ""; }

namespace {

// What the line said to this thread's commands, per connection: the last few it used.
struct cmd_record {
    int conn;
    uint64_t serial; // the connection's, so that a later one with its id starts afresh
    unsigned sent;
    int unanswered;  // in a row
    // The last request (not an in-step exchange) got no answer of its own, whatever
    // the exchange after it said.
    bool request_unanswered;
    // The last request was refused, answered with a status or retried out by the
    // instrument itself.
    bool request_refused;
};
const int kCmdRecords = 8;
thread_local cmd_record t_cmds[kCmdRecords] = {};
thread_local int t_next_cmd = 0;

uint64_t serial_of(int conn)
{
    std::shared_ptr<void> ctx = context_of(conn);
    return ctx ? as_pxx(ctx.get())->serial : 0;
}

// The record of the connection that has the id now (0: one that is gone, whichever it was).
cmd_record *cmd_record_of(int conn, uint64_t serial)
{
    for (cmd_record &r : t_cmds) {
        if (r.conn != conn) continue;
        if (serial && r.serial != serial) r = cmd_record{conn, serial, 0, 0, false, false};
        return &r;
    }
    return nullptr;
}

bool unanswered(int result) { return result == PXX_RESULT_NO_REPLY || result == PXX_RESULT_WRITE_FAILED; }

// One command this thread wrote (or tried to), and what became of it.
void note_cmd(int conn, uint64_t serial, int result)
{
    cmd_record *rec = cmd_record_of(conn, serial);
    if (!rec) {
        rec = &t_cmds[t_next_cmd];
        t_next_cmd = (t_next_cmd + 1) % kCmdRecords;
        *rec = cmd_record{conn, serial, 0, 0, false, false};
    }
    ++rec->sent;
    if (unanswered(result))
        ++rec->unanswered;
    else
        rec->unanswered = 0;
}

// What became of a request the caller waited for, after every exchange of its call.
int note_request(int conn, uint64_t serial, int result)
{
    if (cmd_record *rec = cmd_record_of(conn, serial)) {
        rec->request_unanswered = unanswered(result);
        rec->request_refused = result == PXX_RESULT_REFUSED;
    }
    return result;
}

// As many owed requests as the answers keep.
const int kMostOwedCodes = 256;
// The time-out the in-step exchange's frame carries: the ordinary command's. Its wait
// is longer (answers_in_step_timeout): its answer comes after every owed one.
const int kInStepTimeoutMs = 1000;
// A request that finds the line out of step again after each exchange (requests
// written without waiting, unanswered, meanwhile) gives up after this many.
const int kInStepRounds = 3;
// Inside the frame layer only: the caller gave its request up (255 to the caller).
const int kGivenUp = -100;

// This thread's idle wait (PXX_set_thread_idle_wait) and the command it serves.
struct idle_wait {
    PXX_wait_fn fn = nullptr;
    int inside = 0;       // in fn now
    int64_t began_ms = 0; // the command's start
    bool sliced = false;  // fn ran for it
};
thread_local idle_wait t_idle;

// A command from inside the idle wait would be written between another's write
// and its answer.
bool refused_in_idle_wait(int conn, int code)
{
    if (t_idle.inside == 0) return false;
    if (code > 0)
        log_write("COMM", "%d:Command %d not sent: this thread is waiting for another command's answer\n", conn, code);
    else
        log_write("COMM", "%d:Line not asked: this thread is waiting for another command's answer\n", conn);
    return true;
}

// One command's span on this thread: its slices count from its start, and the idle
// wait hears once that it is over.
struct idle_scope {
    int conn;
    explicit idle_scope(int c) : conn(c)
    {
        t_idle.began_ms = utils_now_ms();
        t_idle.sliced = false;
    }
    ~idle_scope()
    {
        if (!t_idle.sliced || !t_idle.fn) return;
        t_idle.sliced = false;
        ++t_idle.inside;
        t_idle.fn(conn, int(utils_now_ms() - t_idle.began_ms), PXX_IDLE_DONE);
        --t_idle.inside;
    }
};

// comm_wait_response for the whole wait; with an idle wait on this thread, a long
// one in slices with it between them. Between slices only the transaction is held
// (the entry and reader locks are let go, the slots stay armed), so what the line
// brings meanwhile reaches the slots through the connection thread; the deadline,
// a give-up and the line's end end the wait as in one piece.
int wait_answer(int conn, int len[3], int wait_ms)
{
    if (!t_idle.fn || wait_ms <= PXX_IDLE_AFTER_MS) return comm_wait_response(conn, &len[0], &len[1], &len[2], wait_ms);
    const int64_t deadline = utils_now_ms() + wait_ms;
    // An answer within a moment runs no events at all.
    for (int64_t slice = PXX_IDLE_AFTER_MS;; slice = PXX_IDLE_SLICE_MS) {
        const int64_t left = std::max<int64_t>(0, deadline - utils_now_ms());
        const int w = comm_wait_response(conn, &len[0], &len[1], &len[2], int(std::min(left, slice)));
        if (w != -2 || left <= slice || comm_response_given_up(conn)) return w;
        t_idle.sliced = true;
        ++t_idle.inside;
        t_idle.fn(conn, int(utils_now_ms() - t_idle.began_ms), PXX_IDLE_SLICE);
        --t_idle.inside;
    }
}

// A frame of a request: its bytes, and where its answer goes.
struct request_frame {
    const uint8_t *bytes;
    int size;
    int code;
    int timeout_ms;
    void *reply;
    int reply_size;
    int *reply_len;
    int *result_value;
    int *status;
};

// The context of an identified connection, with its answers.
struct line_view {
    PXX_context *ctx = nullptr;
    answers_state *answers = nullptr;
    int tries = 1;
    uint64_t serial() const { return ctx ? ctx->serial : 0; }
};

// One exchange on an armed connection: writes the request (again for each retry
// frame, up to the try count) and takes its own answer. *written tells whether a
// write was made; *waited how long the last try waited.
int exchange(int conn, const line_view &line, const request_frame &rq, bool measures, bool *written, int *waited)
{
    answers_state *answers = line.answers;
    // Ends before the slots are given back, so no answer reaches them afterwards.
    struct request_guard {
        answers_state *answers;
        uint64_t id;
        ~request_guard() { answers_end(answers, id); }
    } request{answers, answers_begin(answers, rq.code, rq.timeout_ms, measures)};

    auto header = [&](int slot) {
        uint8_t h[PXX_HEADER_SIZE] = {0};
        comm_read_slot(conn, slot, 0, h, PXX_HEADER_SIZE);
        if (rq.result_value) *rq.result_value = utils_get_u16(h + 8);
        if (rq.status) *rq.status = h[10];
        return int(h[10]);
    };
    awaited_reply awaited{conn, rq.code + PXX_REPLY_OFFSET, static_cast<uint8_t *>(rq.reply), rq.reply_size, -1};
    struct awaiting {
        awaited_reply *was;
        explicit awaiting(awaited_reply *a) : was(t_awaited) { t_awaited = a; }
        ~awaiting() { t_awaited = was; }
    } awaiting_now(&awaited);
    for (int i = 1;; ++i) {
        // The time-out the caller gave stays in the frame; the wait follows the line.
        const int wait_ms = answers_wait_ms(answers, rq.timeout_ms);
        *waited = wait_ms;
        answers_sent(answers, request.id, wait_ms);
        *written = true;
        int r = comm_write(conn, rq.bytes, rq.size, nullptr, wait_ms);
        if (r < 0) return r;
        int len[3];
        awaited.copied = -1;
        int w = wait_answer(conn, len, wait_ms);
        // Its answer may have reached the slots as the wait ended.
        if (w == -2 && answers_close(answers, request.id) == ANSWER_WAITING)
            w = comm_wait_response(conn, &len[0], &len[1], &len[2], 0);
        if (w != 0) return comm_response_given_up(conn) ? kGivenUp : PXX_RESULT_NO_REPLY;
        if (len[COMM_SLOT_REPLY] > 0) {
            int st = header(COMM_SLOT_REPLY);
            if (st != 0) return PXX_RESULT_REFUSED;
            int plen = len[COMM_SLOT_REPLY] - PXX_HEADER_SIZE - 1;
            if (awaited.copied >= 0) {
                if (rq.reply_len) *rq.reply_len = awaited.copied;
            } else if (rq.reply && rq.reply_size > 0 && plen > 0) {
                // A reply longer than the buffer gives its first reply_size bytes.
                int n = comm_read_slot(conn, COMM_SLOT_REPLY, PXX_HEADER_SIZE, rq.reply,
                                       std::min(plen, rq.reply_size));
                if (rq.reply_len && n >= 0) *rq.reply_len = n;
            }
            return PXX_RESULT_OK;
        }
        if (len[COMM_SLOT_REFUSAL] > 0) {
            header(COMM_SLOT_REFUSAL);
            return PXX_RESULT_REFUSED;
        }
        if (len[COMM_SLOT_RETRY] > 0) {
            if (header(COMM_SLOT_RETRY) != 0) return PXX_RESULT_REFUSED;
            if (i < line.tries) continue;
            return PXX_RESULT_REFUSED;  // asked to retry more often than allowed
        }
        return PXX_RESULT_NO_REPLY;
    }
}

// Arms the slots for a reply of `code` (the transaction lock held until the guard goes).
struct armed_slots {
    int conn;
    bool on = false;
    std::unique_ptr<uint8_t[]> slots;
    uint8_t *rsp = nullptr, *ref = nullptr, *rty = nullptr;
    explicit armed_slots(int id) : conn(id) {}
    bool arm(int code)
    {
        // The reply slot holds any frame the parser can deliver, so nothing is cut.
        if (!slots) slots.reset(new (std::nothrow) uint8_t[PXX_FRAME_BUF + kRefusalSlotSize + kRetrySlotSize]);
        if (!slots) return false;
        rsp = slots.get();
        ref = rsp + PXX_FRAME_BUF;
        rty = ref + kRefusalSlotSize;
        on = comm_hook_response(conn, code + PXX_REPLY_OFFSET, rsp, PXX_FRAME_BUF, PXX_CODE_REFUSAL, ref,
                                kRefusalSlotSize, PXX_CODE_RETRY, rty, kRetrySlotSize) == 0;
        return on;
    }
    // The same transaction (its lock and token) waits for a reply of another code.
    void rearm(int code)
    {
        if (on) comm_rearm_response(conn, code + PXX_REPLY_OFFSET, rsp, PXX_FRAME_BUF);
    }
    void disarm()
    {
        if (on) comm_unhook_response(conn);
        on = false;
    }
    ~armed_slots() { disarm(); }
};

// Which of the generation's harmless reads to put the line in step with: one that no
// owed request can be taken for (and, if it can be helped, not the code of the
// request that waits to go next). When every one is owed (the line was silent through
// several exchanges), the one whose first owed request came last: an answer of its
// code is that request's, by order, and done with everything before it, so the next
// exchange finds more of them free. Nothing owed is ever let go unanswered.
PDB_read in_step_read(const line_view &line, int next_code)
{
    PDB_read reads[4];
    const int n = PDB_in_step_reads(line.ctx->device_type, reads, 4);
    int owed[kMostOwedCodes];
    const int k = answers_owed_codes(line.answers, owed, kMostOwedCodes);
    auto first_owed = [&](const PDB_read &r) {
        return int(std::find(owed, owed + k, r.code + PXX_REPLY_OFFSET) - owed);
    };
    // No event can pass for its answer, nor, on a fresh line, a late probe answer.
    PDB_read usable[4];
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (!hooked_code(line.ctx, reads[i].code + PXX_REPLY_OFFSET) && !answers_probe_code(line.answers, reads[i].code))
            usable[m++] = reads[i];
    if (m == 0) {
        std::copy(reads, reads + n, usable);
        m = n;
    }
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < m; ++i)
            if (first_owed(usable[i]) == k && (pass == 1 || usable[i].code != next_code)) return usable[i];
    int best = 0;
    for (int i = 1; i < m; ++i)
        if (first_owed(usable[i]) > first_owed(usable[best])) best = i;
    return usable[best];
}

// Puts the line back in step, or asks it whether it answers: one exchange, in the
// transaction the caller armed, with a harmless read whose answer cannot be
// mistaken; the slots then wait for `next_code` again (0: none). 0 answered, 255
// unanswered, -1 not written. Counts for this thread.
int put_in_step(int conn, const line_view &line, armed_slots &armed, int next_code)
{
    const PDB_read read = in_step_read(line, next_code);
    armed.rearm(read.code);
    uint8_t frame[PXX_HEADER_SIZE + 1];
    PXX_build_frame(frame, int(sizeof frame), read.code, read.address ? read.address : kInStepTimeoutMs, nullptr, 0);
    // A stall of a few seconds (a fade, a busy instrument or laptop) is no silence.
    const int timeout_ms = answers_in_step_timeout(line.answers);
    const request_frame rq{frame, int(sizeof frame), read.code, timeout_ms, nullptr, 0, nullptr, nullptr, nullptr};
    line_view once = line;
    once.tries = 1;
    bool written = false;
    int waited = 0;
    int r = exchange(conn, once, rq, true, &written, &waited);
    if (next_code) armed.rearm(next_code);
    // The caller gave up its request while this exchange waited for it: the line
    // said nothing, and the request ends unwritten.
    if (r == kGivenUp) return PXX_RESULT_NO_REPLY;
    // A refusal or a retry frame is as much an answer as a reply.
    if (r == PXX_RESULT_REFUSED) r = PXX_RESULT_OK;
    note_cmd(conn, line.serial(), r);
    const int dropped = answers_take_dropped(line.answers);
    if (r == PXX_RESULT_OK && dropped > 0)
        log_write("COMM", "%d:Line back in step, %d answer%s of earlier requests dropped\n", conn, dropped,
                  dropped == 1 ? "" : "s");
    return r;
}

line_view view_of(const std::shared_ptr<void> &ctx)
{
    line_view v;
    if (PXX_context *c = ctx ? as_pxx(ctx.get()) : nullptr) {
        v.ctx = c;
        v.answers = &c->answers;
        v.tries = c->num_try.load();
    }
    return v;
}

} // namespace

static int send_cmd(int conn, int code, int address, const void *payload, int payload_len, void *reply,
                    int reply_size, int *reply_len, int *result_value, int *status, int timeout_ms,
                    int wait)
{
    if (conn <= 0 || payload_len < 0 || payload_len > PXX_MAX_PAYLOAD || (payload_len > 0 && !payload))
        return -1;
    if (refused_in_idle_wait(conn, code)) return -1;
    const idle_scope span(conn);
    // Held for the whole request: its answers are looked for in it.
    std::shared_ptr<void> ctx = context_of(conn);
    const line_view line = view_of(ctx);
    int frame_size = PXX_HEADER_SIZE + payload_len + 1;
    uint8_t small[256];
    std::unique_ptr<uint8_t[]> big;
    uint8_t *frame = small;
    if (frame_size > int(sizeof small)) {
        big.reset(new (std::nothrow) uint8_t[size_t(frame_size)]);
        if (!big) return -1;
        frame = big.get();
    }
    PXX_build_frame(frame, frame_size, code, address ? address : timeout_ms, payload, payload_len);
    if (!wait) {
        if (line.tries <= 0) return -1;
        // Nobody waits for its answer, but it may still come; a probe's tells the line.
        const bool probe = line.ctx && !line.ctx->identified.load();
        const uint64_t owed = answers_unwaited(line.answers, code, timeout_ms, probe);
        const int r = comm_write(conn, frame, frame_size, nullptr, timeout_ms);
        if (r != 0) answers_forget(line.answers, owed);
        return r;
    }
    // Every return from here on tells what became of the request.
    auto told = [&](int r) { return note_request(conn, line.serial(), r); };
    if (line.tries <= 0) {
        note_cmd(conn, line.serial(), PXX_RESULT_WRITE_FAILED);
        return told(-1);
    }
    const request_frame rq{frame, frame_size, code, timeout_ms, reply, reply_size, reply_len, result_value, status};
    const bool identified = line.ctx && line.ctx->identified.load();
    // One transaction for the whole call: no other requester's request comes between
    // the exchange that puts the line in step and this request.
    armed_slots armed(conn);
    if (!armed.arm(code)) {
        // Not connected: the write says so.
        const int r = comm_write(conn, frame, frame_size, nullptr, timeout_ms);
        const int result = r < 0 ? r : PXX_RESULT_NO_REPLY;
        note_cmd(conn, line.serial(), result);
        return told(result);
    }
    // No answer of another request can come in this one's place.
    for (int round = 0; identified && !answers_in_step(line.answers); ++round) {
        // Requests written without waiting keep it out of step.
        if (round == kInStepRounds) return told(PXX_RESULT_NO_REPLY);
        const int s = put_in_step(conn, line, armed, code);
        if (s != PXX_RESULT_OK) return told(s == PXX_RESULT_WRITE_FAILED ? s : PXX_RESULT_NO_REPLY);
    }
    bool written = false;
    int waited = 0;
    int result = exchange(conn, line, rq, false, &written, &waited);
    // A give-up ends its own request only: the exchange that asks the line comes
    // before the next request, and waits as any other.
    const bool given_up = result == kGivenUp;
    if (given_up) result = PXX_RESULT_NO_REPLY;
    note_cmd(conn, line.serial(), result);
    // A read whose answer was lost: once the line answers the exchange after it, on
    // any line, it is asked once more (with the wait the line now shows) before its
    // failure is told. A live line costs no read.
    if (result != PXX_RESULT_NO_REPLY || wait != PXX_WAIT_READ || !written || !identified || given_up)
        return told(result);
    if (put_in_step(conn, line, armed, code) != PXX_RESULT_OK) return told(result);
    result = exchange(conn, line, rq, false, &written, &waited);
    if (result == kGivenUp) result = PXX_RESULT_NO_REPLY;
    note_cmd(conn, line.serial(), result);
    return told(result);
}

int PXX_send_cmd(int conn, int code, int address, const void *payload, int payload_len, void *reply,
                 int reply_size, int *reply_len, int *result_value, int *status, int timeout_ms,
                 int wait)
{
    return send_cmd(conn, code, address, payload, payload_len, reply, reply_size, reply_len, result_value, status,
                    timeout_ms, wait);
}


int PXX_unanswered_in_row(int conn, unsigned *sent)
{
    const cmd_record *rec = conn > 0 ? cmd_record_of(conn, serial_of(conn)) : nullptr;
    if (sent) *sent = rec ? rec->sent : 0;
    return rec ? rec->unanswered : 0;
}

int PXX_last_cmd_unanswered(int conn, unsigned *sent) { return PXX_unanswered_in_row(conn, sent) > 0 ? 1 : 0; }

int PXX_last_request_unanswered(int conn)
{
    const cmd_record *rec = conn > 0 ? cmd_record_of(conn, serial_of(conn)) : nullptr;
    return rec && rec->request_unanswered ? 1 : 0;
}

int PXX_last_request_refused(int conn)
{
    const cmd_record *rec = conn > 0 ? cmd_record_of(conn, serial_of(conn)) : nullptr;
    return rec && rec->request_refused ? 1 : 0;
}

int PXX_ask_line(int conn)
{
    if (conn <= 0) return -1;
    if (refused_in_idle_wait(conn, 0)) return -1;
    const idle_scope span(conn);
    std::shared_ptr<void> ctx = context_of(conn);
    const line_view line = view_of(ctx);
    if (!line.ctx || !line.ctx->identified.load()) return -1;
    armed_slots armed(conn);
    if (!armed.arm(0)) return -1;
    const int r = put_in_step(conn, line, armed, 0);
    return r == PXX_RESULT_OK ? 0 : r == PXX_RESULT_WRITE_FAILED ? -1 : PXX_RESULT_NO_REPLY;
}

void PXX_set_thread_idle_wait(PXX_wait_fn fn) { t_idle.fn = fn; }

int PXX_cmd_wait_ms(int conn, int timeout_ms)
{
    std::shared_ptr<void> ctx = conn > 0 ? context_of(conn) : nullptr;
    return ctx ? answers_wait_ms(&as_pxx(ctx.get())->answers, timeout_ms) : -1;
}

int PXX_hook_async_event(int conn, int code, PXX_async_handler handler)
{
    if (conn <= 0 || !handler) return -1;
    if (code != -1 && (code < 0 || code > 0xFFFF)) return -1;
    std::shared_ptr<void> ctx = context_of(conn);
    if (!ctx) return 0;
    PXX_context *c = as_pxx(ctx.get());
    std::lock_guard<std::mutex> g(c->hook_lock);
    int n = c->hook_count.load();
    if (code == -1 || code == 0xFFFF) {
        if (n >= kHookPlaces) return -1;
        c->catch_all.store(handler, std::memory_order_release);
        return 0;
    }
    for (int i = 0; i < n; ++i)
        if (c->hooks[i].code == code && c->hooks[i].handler == handler) return 0;
    if (n < kHookPlaces - 1 || (n == kHookPlaces - 1 && !c->catch_all.load())) {
        c->hooks[n].code = uint16_t(code);
        c->hooks[n].handler = handler;
        c->hook_count.store(n + 1, std::memory_order_release);
        return 0;
    }
    return -1;
}

void PXX_tell_cmd_tokens(std::atomic<unsigned> *sink) { comm_tell_tokens(sink); }

int PXX_give_up_cmd(int conn, unsigned token) { return conn > 0 ? comm_give_up_response(conn, token) : -1; }

int PXX_set_cmd_num_try(int conn, int tries)
{
    if (conn <= 0) return -1;
    std::shared_ptr<void> ctx = context_of(conn);
    if (!ctx) return -1;
    as_pxx(ctx.get())->num_try.store(tries);
    return 0;
}

int PXX_get_cmd_num_try(int conn)
{
    std::shared_ptr<void> ctx = conn > 0 ? context_of(conn) : nullptr;
    return ctx ? as_pxx(ctx.get())->num_try.load() : -1;
}

int PXX_make_serial_conn_string(char *buffer, int port)
{
    return comm_make_conn_string_serial(buffer, port, 115200, 8, 1, 0, 0);
}

int PXX_make_serial_path_conn_string(char *buffer, const char *path)
{
    return comm_make_conn_string_serial_path(buffer, path, 115200, 8, 1, 0, 0);
}

int PXX_make_net_conn_string(char *buffer, const char *address, int port)
{
    return comm_make_conn_string_net(buffer, address, port, 1000);
}

void PXX_set_default_bt_pin(const char *pin)
{
    std::lock_guard<std::mutex> g(g_pin_lock);
    utils_copy_text(g_bt_pin, sizeof g_bt_pin, pin ? pin : "");
}

void PXX_get_default_bt_pin(char *out, int size)
{
    if (!out || size <= 0) return;
    std::lock_guard<std::mutex> g(g_pin_lock);
    utils_copy_text(out, size_t(size), g_bt_pin);
}

int PXX_make_bt_conn_string(char *buffer, const char *address, const char *name)
{
    char pin[5];
    {
        std::lock_guard<std::mutex> g(g_pin_lock);
        std::memcpy(pin, g_bt_pin, sizeof pin);
    }
    return comm_make_conn_string_bt(buffer, address, name, 16769104, 1, pin, 60000);
}

int PXX_make_usb_conn_string(char *buffer, const char *prefix, const char *serial)
{
    if (!prefix) return -1;
    if (std::strcmp(prefix, "USBF") == 0)
        return comm_make_conn_string_usb(buffer, prefix, serial, PXX_USB_VENDOR_ID, PXX_USB_PRODUCT_ID_FTDI);
    if (std::strcmp(prefix, "USBU") == 0)
        return comm_make_conn_string_usb(buffer, prefix, serial, PXX_USB_VENDOR_ID, PXX_USB_PRODUCT_ID_WINUSB);
    return -1;
}
