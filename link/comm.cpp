#include "link/comm.h"

#include "link/log.h"
#include "link/net.h"
#include "link/poll_util.h"
#include "link/threads.h"
#include "link/utils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// How often the connection thread looks at a line that requesters left unwatched.
const int kUnwatchedMs = 10;
// How late a blocking read's time-out may end (a clock tick, at 100 Hz or faster).
const int kTickSlackMs = 10;

struct rsp_slot {
    uint8_t *buf = nullptr;
    int size = 0;
    int received = 0;
    int waiting = 0;
    int code = 0;
};

// One connection. The table holds it by a shared pointer, and so does anyone using it
// (its own thread, a writer, a waiting requester), so its locks and contexts outlive
// every user; the thread is joined before the table lets go of it.
//
// Who may touch the transport context and the line's descriptor: the connection
// thread, until it is joined; anyone else only under entry_lock, and only while
// tctx is set. del_connection clears line_fd and tctx under entry_lock before it
// frees the transport (which closes the descriptor), so a requester that reads its
// own reply, arms the line or writes either finishes before the close or finds both
// gone; a disconnect stops the line first, so a requester blocked in it wakes and
// leaves. No descriptor number is used after its close, whatever socket is given
// that number next.
//
// Lock order: life_lock before entry_lock (del_connection, comm_call_transport),
// entry_lock before reader and rsp_lock (a requester), reader before entry_lock
// only through its try_lock (the connection thread writing a probe while it reads);
// trans_lock is taken before all of them and held across a request. Nothing takes
// life_lock under entry_lock: a requester's read that ends the line only marks it
// stopped there and stops the line once it has let go (comm_wait_response).
struct comm_conn {
    int id = 0;
    int index = 0;
    std::atomic<int> state{COMM_STATE_CONNECTING};
    std::atomic<int> stop{0};
    std::atomic<int> finished{0};
    std::atomic<std::thread::id> tid{};

    std::mutex join_lock;  // guards the thread handle
    thread_t thread;

    mutex_t entry_lock;  // every write and every response wait
    mutex_t trans_lock;  // one waiting request at a time

    // The response slots; the same mutex serves the response condition, so a filled
    // slot and its wake-up are seen together.
    std::mutex rsp_lock;
    std::condition_variable rsp_cond;
    rsp_slot slots[3];

    std::mutex conn_lock;
    std::condition_variable conn_cond;
    int connected = 0;
    int ended = 0;

    void *context = nullptr;
    comm_event_fn callback = nullptr;
    bool owns_context = false;

    const comm_transport_ops *ops = nullptr;
    std::mutex life_lock;  // the transport context exists while held and non-null
    void *tctx = nullptr;
    bool released = false;

    std::vector<uint8_t> read_buf;
    int idle_ms = 200;

    // Reading the line and handing its bytes to the callback: the connection
    // thread, or a requester waiting alone for its reply (see comm_wait_response).
    std::mutex reader;
    std::vector<uint8_t> caller_buf; // a requester's reads (under reader)
    std::atomic<int64_t> last_bytes_ms{0};
    std::atomic<int> requesters{0}; // arming, armed or waiting to arm
    bool caller_fallback = false;   // under rsp_lock: the slot's frame was put aside
    bool given_up = false;          // under rsp_lock: the outstanding request waits no more
    unsigned armed_token = 0;       // under rsp_lock: the outstanding request's token (0: none)
    unsigned last_token = 0;        // under rsp_lock: the last token handed out
    std::atomic<int> resume{0};     // work put aside for the connection thread
    int wake_fd = -1;               // wakes the connection thread
    int stop_fd = -1;               // signalled once the connection ends or stops
    int epoll_fd = -1;              // what the connection thread waits on (line and wake_fd)
    int caller_epoll_fd = -1;       // what a requester reading its reply waits on (line and stop_fd)
    std::atomic<int> line_fd{-1};   // in epoll_fd once the line is open
    bool line_watched = true;       // under reader: epoll_fd reports the line's bytes

    ~comm_conn()
    {
        if (tctx && ops && ops->free) ops->free(&tctx);
        if (owns_context && callback) callback(id, COMM_EV_RELEASE, nullptr, 0, context);
        if (epoll_fd >= 0) close(epoll_fd);
        if (caller_epoll_fd >= 0) close(caller_epoll_fd);
        if (wake_fd >= 0) close(wake_fd);
        if (stop_fd >= 0) close(stop_fd);
    }
};

typedef std::shared_ptr<comm_conn> conn_ptr;

struct table_slot {
    std::mutex m;
    conn_ptr conn;
};

struct comm_table {
    table_slot slots[COMM_MAX_CONN];
    std::mutex conn_list_lock;
    int last_id = 1;
    bool shutting = false;
};

std::mutex g_init_lock;
std::atomic<comm_table *> g_table{nullptr};
std::atomic<int> initialized{0};
int max_conn = 0;
int net_initialized = 0;
int bt_initialized = 0;

// Requests armed by this thread, so that the transaction lock is released even when
// the connection has been closed or replaced meanwhile.
struct hooked_request {
    int id;
    conn_ptr conn;
    bool reading; // holds the connection's reader lock
};
thread_local std::vector<hooked_request> t_hooked;
// Where this thread's requests tell their tokens, for the thread that may give them up.
thread_local std::atomic<unsigned> *t_token_sink = nullptr;

conn_ptr lookup(int id)
{
    comm_table *t = g_table.load(std::memory_order_acquire);
    if (!t || id <= 0) return {};
    table_slot &s = t->slots[id % COMM_MAX_CONN];
    std::lock_guard<std::mutex> g(s.m);
    if (s.conn && s.conn->id == id) return s.conn;
    return {};
}

conn_ptr hooked_conn(int id)
{
    for (auto it = t_hooked.rbegin(); it != t_hooked.rend(); ++it)
        if (it->id == id) return it->conn;
    return {};
}

bool on_own_thread(const conn_ptr &c) { return c->tid.load() == std::this_thread::get_id(); }

void join_conn(const conn_ptr &c)
{
    if (on_own_thread(c)) return;
    std::lock_guard<std::mutex> g(c->join_lock);
    thread_join(&c->thread);
}

// Frees the transport and takes the connection out of the table; only after its
// thread has been joined (or never ran).
void del_connection(const conn_ptr &c)
{
    {
        std::lock_guard<std::mutex> life(c->life_lock);
        if (c->released) return;
        c->released = true;
        // Waits for the requester inside the transport, if any, to leave it.
        mutex_lock(&c->entry_lock);
        c->line_fd.store(-1);
        if (c->tctx && c->ops->free) c->ops->free(&c->tctx);
        c->tctx = nullptr;
        mutex_unlock(&c->entry_lock);
    }
    log_write("COMM", "%d:Comm connection closed(id=%d,ind=%d)\n", c->id, c->id, c->index);
    comm_table *t = g_table.load(std::memory_order_acquire);
    if (!t) return;
    table_slot &s = t->slots[c->index];
    std::lock_guard<std::mutex> g(s.m);
    if (s.conn == c) s.conn.reset();
}

void request_stop(const conn_ptr &c)
{
    c->stop.store(1);
    {
        std::lock_guard<std::mutex> life(c->life_lock);
        if (c->tctx && c->ops->disconnect) c->ops->disconnect(c->tctx);
    }
    eventfd_signal(c->wake_fd);
    eventfd_signal(c->stop_fd);
    // A requester waiting for a response gives up at once.
    { std::lock_guard<std::mutex> g(c->rsp_lock); }
    c->rsp_cond.notify_all();
}

// Wakes waiting requesters and connected-waiters at the end of a connection.
void wake_waiters(const conn_ptr &c)
{
    eventfd_signal(c->stop_fd);
    {
        // A slot filled just before the end keeps its frame: that reply is the answer.
        std::lock_guard<std::mutex> g(c->rsp_lock);
        for (rsp_slot &s : c->slots) s.waiting = 0;
    }
    c->rsp_cond.notify_all();
    {
        std::lock_guard<std::mutex> g(c->conn_lock);
        c->connected = 0;
        c->ended = 1;
    }
    c->conn_cond.notify_all();
}

// The connection thread's loop over the transport's own wait.
void wait_line(const conn_ptr &c)
{
    const int id = c->id;
    while (!c->stop.load()) {
        int extra = 0;
        c->ops->waitset(c->tctx, COMM_WAIT_READ);
        if (c->ops->waitfor(&c->tctx, 1, c->idle_ms) != 0) break;
        if (c->ops->waitget(c->tctx, COMM_WAIT_READ, &extra)) {
            int len = int(c->read_buf.size());
            if (c->ops->read(c->tctx, c->read_buf.data(), &len) != 0 || len <= 0) break;
            if (len > int(c->read_buf.size())) break;
            int kind = COMM_EV_DATA | ((extra & 0xFFFF) << 16);
            if (c->callback(id, kind, c->read_buf.data(), len, c->context) != 0) break;
        } else if (c->ops->waitget(c->tctx, COMM_WAIT_TIMEOUT, &extra)) {
            log_write("COMM", "%d:Thread timeout(id=%d,ind=%d).\n", id, id, c->index);
            if (c->callback(id, COMM_EV_IDLE, nullptr, 0, c->context) != 0) break;
        } else if (c->ops->waitget(c->tctx, COMM_WAIT_STOP, &extra)) {
            break;
        }
    }
}

void drain_eventfd(int fd)
{
    uint64_t v;
    ssize_t r = read(fd, &v, sizeof v);
    (void)r;
}

// Whether the connection thread wakes for the line's bytes (under the reader
// lock): not while requesters read them themselves, which would have to share
// every reply with it. Requesters turn it off; the connection thread turns it on
// again when it finds the reader lock free (no requester reading).
void watch_line(const conn_ptr &c, bool on)
{
    const int fd = c->line_fd.load();
    if (fd < 0 || c->line_watched == on) return;
    epoll_event e{};
    e.events = on ? EPOLLIN : 0;
    e.data.fd = fd;
    if (epoll_ctl(c->epoll_fd, EPOLL_CTL_MOD, fd, &e) == 0) c->line_watched = on;
}

// A requester alone on its connection, on a line with a descriptor, takes the
// reader lock (when the connection thread is not reading) and keeps the
// connection thread from waking for the line's bytes until it gives it back.
// Under entry_lock, which keeps the descriptor open meanwhile.
bool take_reader(const conn_ptr &c)
{
    if (!c->tctx || c->stop.load() || c->line_fd.load() < 0 || on_own_thread(c) || c->requesters.load() != 1)
        return false;
    if (!c->reader.try_lock()) return false;
    if (c->line_watched) {
        watch_line(c, false);
        // The connection thread may wait long for a line it no longer watches.
        eventfd_signal(c->wake_fd);
    }
    return true;
}

// The line stays unwatched: the next requester usually follows at once, and the
// connection thread watches it again within kUnwatchedMs otherwise.
void give_back_reader(hooked_request &h)
{
    if (!h.reading) return;
    h.reading = false;
    h.conn->reader.unlock();
}

hooked_request *hooked_entry(int id)
{
    for (auto it = t_hooked.rbegin(); it != t_hooked.rend(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}

// The connection thread's loop on a line with a descriptor: a requester waiting
// alone may read the line meanwhile (the reader lock decides who does), so a
// readiness may find the bytes gone, and the idle time runs from the last byte
// anyone read.
void read_line(const conn_ptr &c, int line_fd)
{
    const int id = c->id;
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = line_fd;
    if (epoll_ctl(c->epoll_fd, EPOLL_CTL_ADD, line_fd, &e) != 0 ||
        epoll_ctl(c->caller_epoll_fd, EPOLL_CTL_ADD, line_fd, &e) != 0) {
        wait_line(c);
        return;
    }
    c->line_fd.store(line_fd);
    int64_t quiet_from = utils_now_ms();
    c->last_bytes_ms.store(quiet_from);
    while (!c->stop.load()) {
        bool watched = false;
        {
            // Requesters leave the line unwatched: it is watched again once none
            // reads, and looked at every kUnwatchedMs meanwhile.
            std::unique_lock<std::mutex> role(c->reader, std::try_to_lock);
            if (role.owns_lock()) {
                watch_line(c, true);
                watched = c->line_watched;
            }
        }
        const int64_t since = std::max(quiet_from, c->last_bytes_ms.load());
        const int64_t left = since + c->idle_ms - utils_now_ms();
        epoll_event ev[2];
        int n = 0;
        if (left > 0) {
            n = epoll_wait(c->epoll_fd, ev, 2, int(watched ? left : std::min<int64_t>(left, kUnwatchedMs)));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
        }
        if (c->stop.load()) break;
        bool readable = false, ended = false;
        for (int i = 0; i < n; ++i) {
            if (ev[i].data.fd == c->wake_fd) {
                drain_eventfd(c->wake_fd);
            } else {
                readable = true;
                ended = (ev[i].events & (EPOLLHUP | EPOLLERR)) != 0;
            }
        }
        // What a requester put aside is handed on first, in the order it came.
        if (c->resume.exchange(0) && c->callback(id, COMM_EV_RESUME, nullptr, 0, c->context) != 0) break;
        if (n == 0 && !watched && utils_now_ms() - since < c->idle_ms) continue;
        if (readable) {
            std::lock_guard<std::mutex> role(c->reader);
            if (c->stop.load()) break;
            if (c->resume.exchange(0) && c->callback(id, COMM_EV_RESUME, nullptr, 0, c->context) != 0) break;
            int len = int(c->read_buf.size());
            if (c->ops->read(c->tctx, c->read_buf.data(), &len) != 0 || len > int(c->read_buf.size())) break;
            if (len <= 0) {
                // Read by a requester meanwhile; an ended line has nothing more.
                if (ended) break;
                continue;
            }
            c->last_bytes_ms.store(utils_now_ms());
            if (c->callback(id, COMM_EV_DATA, c->read_buf.data(), len, c->context) != 0) break;
        } else if (n == 0 && utils_now_ms() - std::max(quiet_from, c->last_bytes_ms.load()) >= c->idle_ms) {
            std::lock_guard<std::mutex> role(c->reader);
            if (c->stop.load()) break;
            if (utils_now_ms() - c->last_bytes_ms.load() < c->idle_ms) continue;
            quiet_from = utils_now_ms();
            log_write("COMM", "%d:Thread timeout(id=%d,ind=%d).\n", id, id, c->index);
            if (c->callback(id, COMM_EV_IDLE, nullptr, 0, c->context) != 0) break;
        }
    }
    c->line_fd.store(-1);
}

void *comm_thread_proc(void *arg)
{
    conn_ptr *holder = static_cast<conn_ptr *>(arg);
    conn_ptr c = *holder;
    delete holder;
    c->tid.store(std::this_thread::get_id());
    const int id = c->id;
    log_write("COMM", "%d:Comm thread started (id=%d,ind=%d).\n", id, id, c->index);

    log_clear_last_error();
    if (c->ops->connect(c->tctx) != 0) {
        c->state.store(COMM_STATE_CLOSED);
        wake_waiters(c);
        // The transport logged why; the callback gets that text as the event's data.
        char why[LOG_LAST_ERROR_MAX];
        std::snprintf(why, sizeof why, "%s", log_last_error());
        c->callback(id, COMM_EV_OPEN_FAILED, why, int(std::strlen(why)), c->context);
    } else {
        c->state.store(COMM_STATE_CONNECTED);
        if (c->callback(id, COMM_EV_OPENED, nullptr, 0, c->context) == 0) {
            const int line_fd = c->ops->poll_fd ? c->ops->poll_fd(c->tctx) : -1;
            if (line_fd >= 0)
                read_line(c, line_fd);
            else
                wait_line(c);
        }
        c->state.store(COMM_STATE_CLOSED);
        // Let the peer see the close now; the transport itself is freed after the join.
        if (c->ops->disconnect) c->ops->disconnect(c->tctx);
        wake_waiters(c);
        c->callback(id, COMM_EV_CLOSED, nullptr, 0, c->context);
    }
    log_write("COMM", "%d:Comm thread is going to finish(id=%d,ind=%d).\n", id, id, c->index);
    c->finished.store(1);
    return nullptr;
}

// Joins and frees every connection whose thread has ended by itself.
void reap_finished(comm_table *t)
{
    for (int i = 0; i < COMM_MAX_CONN; ++i) {
        conn_ptr c;
        {
            std::lock_guard<std::mutex> g(t->slots[i].m);
            c = t->slots[i].conn;
        }
        if (!c || c->state.load() != COMM_STATE_CLOSED || !c->finished.load() || on_own_thread(c))
            continue;
        join_conn(c);
        del_connection(c);
    }
}

conn_ptr add_connection(const comm_transport_ops *ops, comm_event_fn callback, int read_size,
                        int idle_ms, void *context)
{
    comm_table *t = g_table.load(std::memory_order_acquire);
    if (!t) return {};
    std::lock_guard<std::mutex> g(t->conn_list_lock);
    if (t->shutting) return {};
    reap_finished(t);
    if (t->last_id > INT_MAX - COMM_MAX_CONN) t->last_id = 1;
    int index = -1, id = 0;
    for (int k = t->last_id; k < t->last_id + COMM_MAX_CONN; ++k) {
        int i = k % COMM_MAX_CONN;
        std::lock_guard<std::mutex> sg(t->slots[i].m);
        if (!t->slots[i].conn) {
            index = i;
            id = k;
            break;
        }
    }
    if (index < 0) return {};

    conn_ptr c;
    try {
        c = std::make_shared<comm_conn>();
        c->read_buf.assign(size_t(read_size), 0);
    } catch (const std::bad_alloc &) {
        return {};
    }
    c->id = id;
    c->index = index;
    c->context = context;
    c->callback = callback;
    c->idle_ms = idle_ms;
    c->ops = ops;
    mutex_init(&c->entry_lock);
    mutex_init(&c->trans_lock);
    c->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    c->stop_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    c->epoll_fd = epoll_create1(EPOLL_CLOEXEC);
    c->caller_epoll_fd = epoll_create1(EPOLL_CLOEXEC);
    if (c->wake_fd < 0 || c->stop_fd < 0 || c->epoll_fd < 0 || c->caller_epoll_fd < 0) return {};
    {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = c->wake_fd;
        if (epoll_ctl(c->epoll_fd, EPOLL_CTL_ADD, c->wake_fd, &e) != 0) return {};
        e.data.fd = c->stop_fd;
        if (epoll_ctl(c->caller_epoll_fd, EPOLL_CTL_ADD, c->stop_fd, &e) != 0) return {};
    }
    if (ops->init(&c->tctx) != 0) {
        c->tctx = nullptr;
        return {};
    }
    t->last_id = id + 1;
    log_write("COMM", "%d:Comm new connection added(id=%d,ind=%d)\n", id, id, index);
    std::lock_guard<std::mutex> sg(t->slots[index].m);
    t->slots[index].conn = c;
    return c;
}

} // namespace

int comm_is_initialized() { return initialized.load(); }

int comm_init()
{
    std::lock_guard<std::mutex> g(g_init_lock);
    if (initialized.load()) return 0;
    comm_table *t = new (std::nothrow) comm_table();
    if (!t) return -1;
    max_conn = COMM_MAX_CONN;
    g_table.store(t, std::memory_order_release);
    net_initialized = net_init_stack() == 0;
    bt_initialized = comm_platform.bt_init_stack ? comm_platform.bt_init_stack() == 0 : 0;
    initialized.store(1);
    return 0;
}

void comm_disconnect_all()
{
    comm_table *t = g_table.load(std::memory_order_acquire);
    if (!t) return;
    std::vector<conn_ptr> all;
    for (table_slot &s : t->slots) {
        std::lock_guard<std::mutex> g(s.m);
        if (s.conn && s.conn->id > 0) all.push_back(s.conn);
    }
    // Ask every connection to stop first, so that they close side by side.
    for (const conn_ptr &c : all)
        if (c->state.load() != COMM_STATE_CLOSED || !c->finished.load()) request_stop(c);
    for (const conn_ptr &c : all) {
        join_conn(c);
        if (!on_own_thread(c)) del_connection(c);
    }
}

int comm_shut()
{
    std::lock_guard<std::mutex> g(g_init_lock);
    if (!initialized.load()) return 0;
    comm_table *t = g_table.load(std::memory_order_acquire);
    {
        std::lock_guard<std::mutex> lg(t->conn_list_lock);
        t->shutting = true;
    }
    comm_disconnect_all();
    initialized.store(0);
    g_table.store(nullptr, std::memory_order_release);
    delete t;
    max_conn = 0;
    if (net_initialized) net_shut_stack();
    if (bt_initialized && comm_platform.bt_shut_stack) comm_platform.bt_shut_stack();
    net_initialized = bt_initialized = 0;
    return 0;
}

int comm_connect_with(int *id, const comm_transport_ops *ops, const comm_conn_params *params,
                      comm_event_fn callback, int read_size, int idle_timeout_ms, void *context)
{
    if (!initialized.load() || !id || !ops || !callback || read_size <= 0 || idle_timeout_ms <= 0)
        return -1;
    conn_ptr c = add_connection(ops, callback, read_size, idle_timeout_ms, context);
    if (!c) return -1;
    if (ops->set_params && ops->set_params(c->tctx, c->id, params) != 0) {
        del_connection(c);
        return -1;
    }
    *id = c->id;
    c->owns_context = true;
    int r;
    {
        std::lock_guard<std::mutex> g(c->join_lock);
        bool gone;
        {
            // A disconnect or shut-down may have taken the entry before its thread ran.
            std::lock_guard<std::mutex> life(c->life_lock);
            gone = c->released || c->stop.load();
        }
        auto *holder = gone ? nullptr : new (std::nothrow) conn_ptr(c);
        r = holder ? thread_create(&c->thread, comm_thread_proc, holder) : -1;
        if (r != 0) delete holder;
    }
    if (r != 0) {
        c->owns_context = false;
        c->state.store(COMM_STATE_CLOSED);
        del_connection(c);
        return -1;
    }
    return 0;
}

int comm_connect_serial(int *id, const comm_conn_params *params, comm_event_fn callback,
                        int read_size, int idle_timeout_ms, void *context)
{
    const comm_transport_ops *ops = comm_find_transport("USRT");
    if (!ops) return -1;
    return comm_connect_with(id, ops, params, callback, read_size, idle_timeout_ms, context);
}

int comm_connect_net(int *id, const comm_conn_params *params, comm_event_fn callback, int read_size,
                     int idle_timeout_ms, void *context)
{
    const comm_transport_ops *ops = comm_find_transport("NETW");
    if (!ops) return -1;
    return comm_connect_with(id, ops, params, callback, read_size, idle_timeout_ms, context);
}

int comm_connect(int *id, const char *conn_string, comm_event_fn callback, int read_size,
                 int idle_timeout_ms, void *context)
{
    if (!initialized.load()) return -1;
    comm_conn_params p;
    int r = comm_parse_conn_string(conn_string, &p);
    if (r == -1) {
        char masked[COMM_CONN_STRING_SIZE * 2];
        log_write("COMM", "Comm unknown device: %s\n",
                  comm_mask_conn_string(conn_string, masked, sizeof masked));
    }
    if (r == -1 || r == -3) log_write("COMM", "Comm connect failed\n");
    if (r != 0) return -1;
    const comm_transport_ops *ops = comm_find_transport(p.prefix);
    if (!ops || (std::strcmp(p.prefix, "BLTH") == 0 && !bt_initialized)) {
        log_write("COMM", "Comm connect failed\n");
        return -1;
    }
    return comm_connect_with(id, ops, &p, callback, read_size, idle_timeout_ms, context);
}

int comm_write(int id, const void *bytes, int length, int *written, int timeout_ms)
{
    if (written) *written = 0;
    if (!initialized.load() || id <= 0 || length < 0 || (length > 0 && !bytes)) return -1;
    conn_ptr c = lookup(id);
    if (!c) return -1;
    mutex_lock(&c->entry_lock);
    if (c->state.load() != COMM_STATE_CONNECTED || !c->tctx) {
        mutex_unlock(&c->entry_lock);
        return -1;
    }
    int64_t deadline = utils_now_ms() + (timeout_ms > 0 ? timeout_ms : 2500);
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    int done = 0, r = 0;
    while (done < length) {
        int64_t left = deadline - utils_now_ms();
        if (left <= 0 || c->stop.load()) {
            r = -1;
            break;
        }
        int w = 0;
        r = c->ops->write(c->tctx, p + done, length - done, &w, int(left));
        if (r < 0) break;
        if (w < 0 || w > length - done) {
            r = -1;
            break;
        }
        done += w;
        if (written) *written += w;
    }
    mutex_unlock(&c->entry_lock);
    return r < 0 ? r : 0;
}

int comm_disconnect(int id)
{
    if (!initialized.load()) return -1;
    if (id <= 0) return 0;
    conn_ptr c = lookup(id);
    if (!c) return 0;
    if (c->state.load() != COMM_STATE_CLOSED || !c->finished.load()) request_stop(c);
    // From the connection's own callbacks the thread ends by itself and is reaped later.
    if (on_own_thread(c)) return 0;
    join_conn(c);
    del_connection(c);
    return 0;
}

int comm_get_state(int id)
{
    if (!initialized.load()) return -1;
    conn_ptr c = lookup(id);
    return c ? c->state.load() : 0;
}

int comm_hook_response(int id, int reply_code, void *reply_buf, int reply_size, int refusal_code,
                       void *refusal_buf, int refusal_size, int retry_code, void *retry_buf,
                       int retry_size)
{
    if (!initialized.load()) return -1;
    conn_ptr c = lookup(id);
    if (!c || c->state.load() != COMM_STATE_CONNECTED) return -1;
    c->requesters.fetch_add(1);
    mutex_lock(&c->trans_lock);
    unsigned token;
    {
        std::lock_guard<std::mutex> g(c->rsp_lock);
        c->caller_fallback = false;
        c->given_up = false;
        token = ++c->last_token;
        if (token == 0) token = ++c->last_token;
        c->armed_token = token;
        rsp_slot *s = c->slots;
        s[0] = {static_cast<uint8_t *>(reply_buf), std::max(reply_size, 0), 0, 1, reply_code};
        s[1] = {static_cast<uint8_t *>(refusal_buf), std::max(refusal_size, 0), 0, 1, refusal_code};
        s[2] = {static_cast<uint8_t *>(retry_buf), std::max(retry_size, 0), 0, 1, retry_code};
    }
    if (t_token_sink) t_token_sink->store(token);
    t_hooked.push_back({id, c, false});
    mutex_lock(&c->entry_lock);
    t_hooked.back().reading = take_reader(c);
    mutex_unlock(&c->entry_lock);
    return 0;
}

int comm_rearm_response(int id, int reply_code, void *reply_buf, int reply_size)
{
    hooked_request *h = hooked_entry(id);
    if (!h) return -1;
    const conn_ptr c = h->conn;
    {
        std::lock_guard<std::mutex> g(c->rsp_lock);
        c->caller_fallback = false;
        c->slots[0] = {static_cast<uint8_t *>(reply_buf), std::max(reply_size, 0), 0, 1, reply_code};
        for (int i = 1; i < 3; ++i) {
            c->slots[i].received = 0;
            c->slots[i].waiting = 1;
        }
    }
    return 0;
}

void comm_unhook_response(int id)
{
    for (auto it = t_hooked.rbegin(); it != t_hooked.rend(); ++it) {
        if (it->id != id) continue;
        give_back_reader(*it);
        conn_ptr c = it->conn;
        t_hooked.erase(std::next(it).base());
        {
            std::lock_guard<std::mutex> g(c->rsp_lock);
            for (rsp_slot &s : c->slots) s = rsp_slot();
            c->armed_token = 0;
        }
        mutex_unlock(&c->trans_lock);
        c->requesters.fetch_sub(1);
        return;
    }
}

int comm_fill_rsp_buff(int id, int code, const void *frame, int length)
{
    return comm_fill_rsp_part(id, code, frame, length, length);
}

int comm_fill_rsp_part(int id, int code, const void *frame, int stored, int length)
{
    if (length < 0 || stored < 0 || stored > length || (length > 0 && !frame)) return -1;
    conn_ptr c = hooked_conn(id);
    if (!c) c = lookup(id);
    if (!c) return -1;
    {
        std::lock_guard<std::mutex> g(c->rsp_lock);
        rsp_slot *hit = nullptr;
        for (rsp_slot &s : c->slots) {
            if (s.buf && s.size > 0 && s.code == code) {
                hit = &s;
                break;
            }
        }
        if (!hit) return -1;
        utils_copy(hit->buf, frame, size_t(std::min(hit->size, stored)));
        hit->received = length;
        hit->waiting = 0;
    }
    c->rsp_cond.notify_all();
    return 0;
}

namespace {

// The requester reads the line itself until a slot is filled, one of its frames
// was put aside for the connection thread, the line fails or the connection ends
// (false), or the deadline passes (true); then it gives the reader lock back.
bool read_own_reply(int id, std::chrono::steady_clock::time_point deadline, bool *refused)
{
    hooked_request *h = hooked_entry(id);
    if (!h) return false;
    if (!h->reading) h->reading = take_reader(h->conn);
    if (!h->reading) return false;
    const conn_ptr c = h->conn;
    struct give_back {
        int id;
        ~give_back()
        {
            if (hooked_request *e = hooked_entry(id)) give_back_reader(*e);
        }
    } done{id};
    if (c->caller_buf.empty()) c->caller_buf.assign(16384, 0);
    const int64_t started = utils_now_ms();
    for (;;) {
        {
            std::lock_guard<std::mutex> g(c->rsp_lock);
            const bool armed = c->slots[0].waiting && c->slots[1].waiting && c->slots[2].waiting;
            if (!armed || c->caller_fallback || c->given_up) return false;
        }
        if (c->stop.load() || c->state.load() != COMM_STATE_CONNECTED || !c->tctx) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        // A silent line is the connection thread's again once it has been silent
        // for the idle time: that thread drops a frame left half received then.
        const int64_t quiet = c->idle_ms - (utils_now_ms() - std::max(started, c->last_bytes_ms.load()));
        if (quiet <= 0) return false;
        // A deadline within the millisecond still waits for it.
        const int64_t wait_ms = std::max<int64_t>(1, std::min<int64_t>(left.count(), quiet));
        int len = int(c->caller_buf.size());
        if (c->ops->read_wait && wait_ms > kTickSlackMs) {
            // Blocking in the read itself saves a wake-up and a call per reply; it may
            // end a clock tick late, so the last stretch is waited for below. A stop
            // shuts the line, which ends the read.
            if (c->ops->read_wait(c->tctx, c->caller_buf.data(), &len, int(wait_ms - kTickSlackMs)) != 0 ||
                len > int(c->caller_buf.size()))
                return false;
            if (len <= 0) continue;
        } else {
            epoll_event ev[2];
            const int n = epoll_wait(c->caller_epoll_fd, ev, 2, int(wait_ms));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            bool readable = false, ended = false;
            for (int i = 0; i < n; ++i) {
                if (ev[i].data.fd == c->stop_fd) return false;
                readable = true;
                ended = (ev[i].events & (EPOLLHUP | EPOLLERR)) != 0;
            }
            if (!readable) continue;
            // A failing line is the connection thread's to close.
            if (c->ops->read(c->tctx, c->caller_buf.data(), &len) != 0 || len > int(c->caller_buf.size())) return false;
            if (len <= 0) {
                if (ended) return false;
                continue;
            }
        }
        c->last_bytes_ms.store(utils_now_ms());
        if (c->callback(c->id, COMM_EV_CALLER_DATA, c->caller_buf.data(), len, c->context) != 0) {
            // Only marked here, under the entry lock; the caller stops the line once
            // it has let go of it.
            c->stop.store(1);
            eventfd_signal(c->wake_fd);
            *refused = true;
            return false;
        }
    }
}

} // namespace

int comm_wait_response(int id, int *reply_len, int *refusal_len, int *retry_len, int timeout_ms)
{
    int *out[3] = {reply_len, refusal_len, retry_len};
    for (int *o : out)
        if (o) *o = 0;
    if (!initialized.load()) return -1;
    conn_ptr c = lookup(id);
    if (!c) c = hooked_conn(id);
    if (!c || id <= 0) return -1;
    mutex_lock(&c->entry_lock);
    // The connection thread may have taken the reply and then the line's end before
    // this requester came to wait (descheduled after its write): a filled slot is
    // still the answer, so only the wait itself depends on the line being up.
    const bool connected = c->state.load() == COMM_STATE_CONNECTED;
    int lens[3];
    bool timed_out = false;
    bool refused = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0);
    if (connected && read_own_reply(id, deadline, &refused)) timed_out = true;
    {
        std::unique_lock<std::mutex> g(c->rsp_lock);
        auto armed = [&] { return c->slots[0].waiting && c->slots[1].waiting && c->slots[2].waiting; };
        auto done = [&] {
            return !armed() || c->given_up || c->state.load() != COMM_STATE_CONNECTED || c->stop.load();
        };
        if (connected && !timed_out && !done()) timed_out = !c->rsp_cond.wait_until(g, deadline, done);
        if (timed_out && done()) timed_out = false;
        // Given up on: as if its time had run out.
        if (c->given_up && armed()) timed_out = true;
        for (int i = 0; i < 3; ++i) {
            lens[i] = c->slots[i].received;
            c->slots[i].received = 0;
            c->slots[i].waiting = 1;
        }
    }
    mutex_unlock(&c->entry_lock);
    // Outside the entry lock: the life lock is never taken inside it.
    if (refused) request_stop(c);
    // A reply that arrived before the line closed is the answer (an instrument
    // that restarts right after answering); without one, the close is the result.
    if (lens[0] == 0 && lens[1] == 0 && lens[2] == 0) {
        if (!connected) return -1;
        return timed_out && c->state.load() != COMM_STATE_CLOSED ? -2 : -3;
    }
    for (int i = 0; i < 3; ++i)
        if (out[i]) *out[i] = lens[i];
    return 0;
}

void comm_tell_tokens(std::atomic<unsigned> *sink) { t_token_sink = sink; }

int comm_give_up_response(int id, unsigned token)
{
    if (!initialized.load()) return -1;
    conn_ptr c = lookup(id);
    if (!c) return -1;
    {
        std::lock_guard<std::mutex> g(c->rsp_lock);
        const bool armed = c->slots[0].waiting && c->slots[1].waiting && c->slots[2].waiting;
        if (token == 0 || c->armed_token != token || !armed) return 1;
        c->given_up = true;
    }
    c->rsp_cond.notify_all();
    return 0;
}

int comm_response_given_up(int id)
{
    conn_ptr c = hooked_conn(id);
    if (!c) return 0;
    std::lock_guard<std::mutex> g(c->rsp_lock);
    return c->given_up ? 1 : 0;
}

void comm_defer_notice(int id, int code)
{
    conn_ptr c = hooked_conn(id);
    if (!c) c = lookup(id);
    if (!c) return;
    {
        std::lock_guard<std::mutex> g(c->rsp_lock);
        for (const rsp_slot &s : c->slots)
            if (s.buf && s.size > 0 && s.code == code) c->caller_fallback = true;
    }
    c->resume.store(1);
    eventfd_signal(c->wake_fd);
}

int comm_read_slot(int id, int slot, int offset, void *dst, int length)
{
    if (slot < 0 || slot > 2 || offset < 0 || length < 0 || (length > 0 && !dst)) return -1;
    conn_ptr c = hooked_conn(id);
    if (!c) return -1;
    std::lock_guard<std::mutex> g(c->rsp_lock);
    const rsp_slot &s = c->slots[slot];
    if (!s.buf || offset >= s.size) return 0;
    int n = std::min(length, s.size - offset);
    utils_copy(dst, s.buf + offset, size_t(n));
    return n;
}

void comm_signal_connected(int id)
{
    conn_ptr c = lookup(id);
    if (!c) return;
    {
        std::lock_guard<std::mutex> g(c->conn_lock);
        c->connected = 1;
    }
    c->conn_cond.notify_all();
}

int comm_wait_connected(int id, int timeout_ms)
{
    if (!initialized.load()) return -1;
    conn_ptr c = lookup(id);
    if (!c) return -1;
    std::unique_lock<std::mutex> g(c->conn_lock);
    if (c->connected) return 0;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0);
    if (!c->conn_cond.wait_until(g, deadline, [&] { return c->connected || c->ended; })) return 6;
    return c->connected ? 0 : -3;
}

void comm_data_cntr_init(comm_cursor *cursor)
{
    if (cursor) cursor->index = 0;
}

int comm_get_data(comm_cursor *cursor, int *id, void **context)
{
    comm_table *t = g_table.load(std::memory_order_acquire);
    if (!cursor || !t || cursor->index < 0 || cursor->index >= COMM_MAX_CONN) return 0;
    table_slot &s = t->slots[cursor->index++];
    std::lock_guard<std::mutex> g(s.m);
    if (id) *id = s.conn ? s.conn->id : 0;
    if (context) *context = s.conn ? s.conn->context : nullptr;
    return 1;
}

std::shared_ptr<void> comm_get_context(int id)
{
    conn_ptr c = lookup(id);
    if (!c || !c->context) return {};
    return std::shared_ptr<void>(c, c->context);
}

int comm_is_conn_thread(int id)
{
    conn_ptr c = lookup(id);
    return c && on_own_thread(c) ? 1 : 0;
}

int comm_listen_net() { return initialized.load() ? 0 : -1; }

int comm_call_transport(int id, const comm_transport_ops *ops, int (*fn)(void *tctx, void *arg), void *arg)
{
    if (!initialized.load() || id <= 0 || !ops || !fn) return -1;
    conn_ptr c = lookup(id);
    if (!c || c->ops != ops) return -1;
    std::lock_guard<std::mutex> life(c->life_lock);
    if (c->released || !c->tctx) return -1;
    mutex_lock(&c->entry_lock);
    int r = fn(c->tctx, arg);
    mutex_unlock(&c->entry_lock);
    return r;
}
