// The connection table: ids and entries, the thread's reports, response slots, write
// deadlines and lifetimes, with a fake transport and through real TCP.

#include "tests/link/link_fixture.h"

#include "link/comm.h"

#include <atomic>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <thread>

using namespace linktest;

namespace {

// A transport that connects (or fails, or blocks until stopped) and then only idles.
struct FakeCtx {
    int efd = -1;
    int mask = 0, result = 0;
};
std::atomic<int> g_connect_result{0};
std::atomic<int> g_connect_blocks{0};
std::atomic<int> g_write_stalls{0};

// The time-outs a stalled line was given, one per write the table asked of it.
std::mutex g_stall_lock;
std::vector<int> g_stall_timeouts;
std::vector<int> stallTimeouts()
{
    std::lock_guard<std::mutex> g(g_stall_lock);
    return g_stall_timeouts;
}

int fake_init(void **ctx)
{
    auto *c = new FakeCtx();
    c->efd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    *ctx = c;
    return 0;
}
int fake_free(void **ctx)
{
    auto *c = static_cast<FakeCtx *>(*ctx);
    close(c->efd);
    delete c;
    *ctx = nullptr;
    return 0;
}
bool stopped(FakeCtx *c, int ms)
{
    pollfd p{c->efd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}
int fake_connect(void *ctx)
{
    if (g_connect_blocks.load()) {
        while (!stopped(static_cast<FakeCtx *>(ctx), 1000)) {
        }
        return -1;
    }
    return g_connect_result.load();
}
int fake_disconnect(void *ctx)
{
    uint64_t one = 1;
    ssize_t r = write(static_cast<FakeCtx *>(ctx)->efd, &one, sizeof one);
    (void)r;
    return 0;
}
int fake_read(void *, void *, int *len)
{
    *len = 0;
    return -1;
}
int fake_write(void *ctx, const void *, int len, int *written, int timeout)
{
    if (g_write_stalls.load()) {
        {
            std::lock_guard<std::mutex> g(g_stall_lock);
            g_stall_timeouts.push_back(timeout);
        }
        // Nothing goes out; a write of 0 bytes asks the caller to try again.
        if (stopped(static_cast<FakeCtx *>(ctx), timeout > 0 ? std::min(timeout, 20) : 20)) return -1;
        *written = 0;
        return 0;
    }
    *written = len;
    return 0;
}
int fake_waitset(void *ctx, int mask)
{
    static_cast<FakeCtx *>(ctx)->mask = mask;
    return 0;
}
int fake_waitget(void *ctx, int mask, int *extra)
{
    *extra = 0;
    return static_cast<FakeCtx *>(ctx)->result & mask;
}
// Signalled, the line drops on its own (not through a disconnect).
int g_drop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

int fake_waitfor(void **ctxs, int, int timeout)
{
    auto *c = static_cast<FakeCtx *>(ctxs[0]);
    pollfd p[2] = {{c->efd, POLLIN, 0}, {g_drop_fd, POLLIN, 0}};
    c->result = poll(p, 2, timeout) > 0 ? COMM_WAIT_STOP : COMM_WAIT_TIMEOUT;
    return 0;
}
const comm_transport_ops kFake = {"FAKE", fake_init, fake_free, fake_connect, fake_disconnect, fake_read,
                                  fake_write, fake_waitget, fake_waitset, fake_waitfor, nullptr};

// Every report of every connection, in order.
struct Recorder {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<int, int>> seen;  // (id, kind)
    std::atomic<int> close_from_callback{0};

    static int callback(int id, int kind, void *, int, void *ctx)
    {
        auto *r = static_cast<Recorder *>(ctx);
        {
            std::lock_guard<std::mutex> g(r->m);
            r->seen.push_back({id, kind & 0xFF});
        }
        r->cv.notify_all();
        if ((kind & 0xFF) == COMM_EV_OPENED && r->close_from_callback.load()) {
            // Closing from the connection's own thread must not wait for itself.
            comm_disconnect(id);
        }
        return 0;
    }
    std::vector<int> kinds(int id)
    {
        std::lock_guard<std::mutex> g(m);
        std::vector<int> k;
        for (auto &s : seen)
            if (s.first == id) k.push_back(s.second);
        return k;
    }
    bool waitKind(int id, int kind, int ms = kStallMs)
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [&] {
            for (auto &s : seen)
                if (s.first == id && s.second == kind) return true;
            return false;
        });
    }
};

std::vector<std::string> g_log;
std::mutex g_log_lock;
int capture_log(const char *module, int conn, const char *text)
{
    std::lock_guard<std::mutex> g(g_log_lock);
    g_log.push_back(std::string(module) + "|" + std::to_string(conn) + "|" + text);
    return 1;
}

class CommTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_reset_for_tests();
        {
            std::lock_guard<std::mutex> g(g_log_lock);
            g_log.clear();
        }
        log_redirect(capture_log);
        g_connect_result = 0;
        g_connect_blocks = 0;
        g_write_stalls = 0;
        ASSERT_EQ(comm_init(), 0);
    }
    void TearDown() override
    {
        comm_shut();
        log_reset_for_tests();
    }
    int open(Recorder &rec)
    {
        int id = 0;
        EXPECT_EQ(comm_connect_with(&id, &kFake, nullptr, Recorder::callback, 64, 200, &rec), 0);
        return id;
    }
    bool logged(const std::string &needle)
    {
        std::lock_guard<std::mutex> g(g_log_lock);
        for (auto &l : g_log)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
};

TEST_F(CommTable, IdsGrowPast256AndEntriesAreReused)
{
    Recorder rec;
    int kept = open(rec);  // stays open: its entry must never be handed out again
    ASSERT_EQ(kept, 1);
    ASSERT_TRUE(rec.waitKind(kept, COMM_EV_OPENED));
    int last = kept;
    for (int i = 2; i <= 300; ++i) {
        int id = open(rec);
        int expect = last + 1;
        if (expect % COMM_MAX_CONN == kept % COMM_MAX_CONN) ++expect;  // 257 would land on entry 1
        ASSERT_EQ(id, expect);
        last = id;
        EXPECT_EQ(comm_disconnect(id), 0);
        EXPECT_EQ(comm_get_state(id), 0);
    }
    EXPECT_TRUE(logged("COMM|256|Comm new connection added(id=256,ind=0)"));
    EXPECT_TRUE(logged("COMM|258|Comm new connection added(id=258,ind=2)"));
    EXPECT_EQ(comm_get_state(kept), COMM_STATE_CONNECTED);
    comm_disconnect(kept);

    // With the table free again, the next id lands in its own entry.
    int next = open(rec);
    EXPECT_EQ(next, 302);
    EXPECT_TRUE(logged("Comm new connection added(id=302,ind=46)"));
    comm_disconnect(next);
}

TEST_F(CommTable, FullTableRefusesWithoutLogging)
{
    Recorder rec;
    std::vector<int> ids;
    for (int i = 0; i < COMM_MAX_CONN; ++i) ids.push_back(open(rec));
    int id = 0;
    EXPECT_EQ(comm_connect_with(&id, &kFake, nullptr, Recorder::callback, 64, 200, &rec), -1);
    comm_disconnect_all();
    for (int i : ids) EXPECT_EQ(comm_get_state(i), 0);
    EXPECT_EQ(comm_connect_with(&id, &kFake, nullptr, Recorder::callback, 64, 200, &rec), 0);
    comm_disconnect(id);
}

TEST_F(CommTable, FailedOpenReportsOnlyTheConnectionError)
{
    g_connect_result = -1;
    Recorder rec;
    int id = open(rec);
    ASSERT_TRUE(rec.waitKind(id, COMM_EV_OPEN_FAILED));
    EXPECT_EQ(comm_disconnect(id), 0);
    EXPECT_EQ(rec.kinds(id), (std::vector<int>{COMM_EV_OPEN_FAILED, COMM_EV_RELEASE}));
    EXPECT_EQ(comm_get_state(id), 0);
    g_connect_result = 0;
    int again = open(rec);
    EXPECT_GT(again, id);
    comm_disconnect(again);
}

TEST_F(CommTable, DisconnectReturnsAfterTheClosedReportAndReleasesAfterIt)
{
    Recorder rec;
    int id = open(rec);
    ASSERT_TRUE(rec.waitKind(id, COMM_EV_OPENED));
    EXPECT_EQ(comm_get_state(id), COMM_STATE_CONNECTED);
    EXPECT_EQ(comm_disconnect(id), 0);
    // Both already happened when disconnect returned, the release last.
    EXPECT_EQ(rec.kinds(id), (std::vector<int>{COMM_EV_OPENED, COMM_EV_CLOSED, COMM_EV_RELEASE}));
    EXPECT_EQ(comm_disconnect(id), 0) << "a second disconnect of a stale id does nothing";
}

TEST_F(CommTable, DisconnectDuringConnectAndFromTheOwnThread)
{
    g_connect_blocks = 1;
    Recorder rec;
    int id = open(rec);
    EXPECT_EQ(comm_get_state(id), COMM_STATE_CONNECTING);
    EXPECT_EQ(comm_write(id, "x", 1, nullptr, 100), -1) << "not connected yet";
    EXPECT_EQ(comm_disconnect(id), 0);
    EXPECT_EQ(rec.kinds(id), (std::vector<int>{COMM_EV_OPEN_FAILED, COMM_EV_RELEASE}));

    g_connect_blocks = 0;
    rec.close_from_callback = 1;
    int own = open(rec);
    ASSERT_TRUE(rec.waitKind(own, COMM_EV_CLOSED));
    rec.close_from_callback = 0;
    // Its ended thread is reaped when a later connection takes an entry.
    EXPECT_TRUE(eventually([&] {
        int next = open(rec);
        comm_disconnect(next);
        return rec.waitKind(own, COMM_EV_RELEASE, 0);
    }, kStallMs));
}

TEST_F(CommTable, IdsOfZeroAndBelowAreRefused)
{
    for (int id : {0, -1, -256}) {
        int a, b, c;
        EXPECT_EQ(comm_write(id, "x", 1, nullptr, 10), -1);
        EXPECT_EQ(comm_wait_response(id, &a, &b, &c, 10), -1);
        EXPECT_EQ(comm_hook_response(id, 1, &a, 4, 2, &b, 4, 3, &c, 4), -1);
        EXPECT_EQ(comm_get_state(id), 0);
        EXPECT_EQ(comm_disconnect(id), 0);
        EXPECT_EQ(comm_wait_connected(id, 10), -1);
        EXPECT_EQ(comm_fill_rsp_buff(id, 1, "x", 1), -1);
        EXPECT_FALSE(comm_get_context(id));
        EXPECT_EQ(PXX_send_cmd(id, 8007, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 10, 1), -1);
        EXPECT_EQ(PXX_send_cmd(id, 8007, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 10, 0), -1);
        EXPECT_EQ(PXX_hook_async_event(id, 9000, [](int, PXX_context *, const PXX_frame *, void *) { return 0; }), -1);
        EXPECT_EQ(PXX_set_cmd_num_try(id, 3), -1);
        EXPECT_EQ(PXX_get_cmd_num_try(id), -1);
    }
}

TEST_F(CommTable, UninitialisedLibraryRefuses)
{
    comm_shut();
    int id = 0, a;
    Recorder rec;
    EXPECT_EQ(comm_connect_with(&id, &kFake, nullptr, Recorder::callback, 64, 200, &rec), -1);
    EXPECT_EQ(comm_connect(&id, "NETW/127.0.0.1/4444/1000", Recorder::callback, 64, 200, &rec), -1);
    EXPECT_EQ(comm_write(1, "x", 1, nullptr, 10), -1);
    EXPECT_EQ(comm_get_state(1), -1);
    EXPECT_EQ(comm_disconnect(1), -1);
    EXPECT_EQ(comm_wait_response(1, &a, &a, &a, 10), -1);
    EXPECT_EQ(comm_listen_net(), -1);
    ASSERT_EQ(comm_init(), 0);
    EXPECT_EQ(comm_init(), 0) << "a second init is harmless";
    EXPECT_EQ(comm_listen_net(), 0);
}

// The wait hands out the reply slot's frame `f` (and nothing in the other slots),
// which reads back whole.
void expectTheReplyIs(int id, const std::vector<uint8_t> &f, int timeout_ms)
{
    int lr = -1, lf = -1, lt = -1;
    EXPECT_EQ(comm_wait_response(id, &lr, &lf, &lt, timeout_ms), 0);
    EXPECT_EQ(lr, int(f.size()));
    EXPECT_EQ(lf, 0);
    EXPECT_EQ(lt, 0);
    uint8_t copy[32] = {0};
    EXPECT_EQ(comm_read_slot(id, COMM_SLOT_REPLY, 0, copy, int(f.size())), int(f.size()));
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + f.size()), f);
}

// Slots armed for code 9007 on a line that is open, and its reply put in them as
// the connection thread would: the reply's frame.
struct ArmedSlots {
    uint8_t reply[32], refusal[16], retry[16];
};
std::vector<uint8_t> armAndFill(int id, ArmedSlots &slots)
{
    EXPECT_EQ(comm_hook_response(id, 9007, slots.reply, sizeof slots.reply, 12290, slots.refusal,
                                 sizeof slots.refusal, 12289, slots.retry, sizeof slots.retry),
              0);
    std::vector<uint8_t> f = frame(9007, 0, 0, {'C', '1'});
    EXPECT_EQ(comm_fill_rsp_buff(id, 9007, f.data(), int(f.size())), 0);
    return f;
}

TEST_F(CommTable, SlotFilledBeforeTheWaitReturnsAtOnce)
{
    Recorder rec;
    int id = open(rec);
    ASSERT_TRUE(rec.waitKind(id, COMM_EV_OPENED));
    ArmedSlots slots;
    std::vector<uint8_t> f = armAndFill(id, slots);
    EXPECT_EQ(comm_fill_rsp_buff(id, 4242, f.data(), int(f.size())), -1) << "no slot for that code";
    int lr, lf, lt;
    // A wait would hand out the same frame at its end: only a stall's length tells.
    auto t0 = Clock::now();
    expectTheReplyIs(id, f, 2 * kStallMs);
    EXPECT_LT(msSince(t0), kStallMs);

    // Re-armed: the next wait times out.
    EXPECT_EQ(comm_wait_response(id, &lr, &lf, &lt, 50), -2);
    comm_unhook_response(id);
    comm_disconnect(id);
}

// The connection thread may take the reply and then the end of the line before
// the requester, written and descheduled, comes to wait: the reply is still its
// answer, whether the entry is only closed or already gone from the table.
TEST_F(CommTable, AReplyFilledBeforeTheLineEndedIsTakenByALateWait)
{
    for (bool released : {false, true}) {
        SCOPED_TRACE(released ? "entry released" : "entry closed");
        Recorder rec;
        int id = open(rec);
        ASSERT_TRUE(rec.waitKind(id, COMM_EV_OPENED));
        ArmedSlots slots;
        std::vector<uint8_t> f = armAndFill(id, slots);
        if (::testing::Test::HasFailure()) return;
        uint64_t one = 1;
        ASSERT_EQ(write(g_drop_fd, &one, sizeof one), ssize_t(sizeof one));
        ASSERT_TRUE(rec.waitKind(id, COMM_EV_CLOSED));
        ASSERT_EQ(read(g_drop_fd, &one, sizeof one), ssize_t(sizeof one));
        ASSERT_EQ(comm_get_state(id), COMM_STATE_CLOSED);
        if (released) {
            EXPECT_EQ(comm_disconnect(id), 0);
            EXPECT_EQ(comm_get_state(id), 0) << "the entry is free again";
        }
        expectTheReplyIs(id, f, 1000);
        int lr = -1, lf = -1, lt = -1;
        // Taken once: a wait on a line that has ended finds nothing more.
        EXPECT_EQ(comm_wait_response(id, &lr, &lf, &lt, 1000), -1);
        comm_unhook_response(id);
        comm_disconnect(id);
    }
}

// A requester on a thread of its own arms the slots and waits for a reply while end()
// ends the line; returned() runs as its wait returns. Its wait is longer than anything
// in the test waits for it, so one woken only by its time-out comes too late.
struct EndedWait {
    int result = -1;
    int64_t took = 0;
};
template <class End, class Returned>
EndedWait waitWhileTheLineEnds(int id, End end, Returned returned)
{
    EndedWait w;
    std::atomic<bool> armed{false};
    std::thread requester([&] {
        uint8_t a[16], b[16], c[16];
        if (comm_hook_response(id, 9007, a, 16, 12290, b, 16, 12289, c, 16) != 0) {
            w.result = 99;
            armed = true;
            return;
        }
        armed = true;
        int la, lb, lc;
        auto t0 = Clock::now();
        w.result = comm_wait_response(id, &la, &lb, &lc, 2 * kStallMs);
        w.took = msSince(t0);
        returned();
        comm_unhook_response(id);
    });
    EXPECT_TRUE(eventually([&] { return armed.load(); }, kStallMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it block in the wait
    end();
    requester.join();
    return w;
}

// A requester that comes to wait only after the end (descheduled between arming and
// waiting) finds the line gone (-1): the attempt is made again until one was waiting.
const int kWaitAttempts = 20;

TEST_F(CommTable, CloseWakesAWaitingRequesterAtOnce)
{
    EndedWait w;
    for (int attempt = 0; attempt < kWaitAttempts && w.result == -1; ++attempt) {
        Recorder rec;
        int id = open(rec);
        ASSERT_TRUE(rec.waitKind(id, COMM_EV_OPENED));
        w = waitWhileTheLineEnds(id, [&] { EXPECT_EQ(comm_disconnect(id), 0); }, [] {});
    }
    EXPECT_EQ(w.result, -3);
    // A wait that ran out on a line closed meanwhile gives -3 as well: only its length tells.
    EXPECT_LT(w.took, kStallMs);
}

// The requester must be awake before the closed report runs: that report may wait for
// things the requester holds (the device object's protocols, a GUI thread).
struct WakeOrder {
    std::mutex m;
    std::condition_variable cv;
    bool returned = false;
    bool seen_before_closed = false;
    static int callback(int, int kind, void *, int, void *ctx)
    {
        auto *w = static_cast<WakeOrder *>(ctx);
        if ((kind & 0xFF) == COMM_EV_CLOSED) {
            std::unique_lock<std::mutex> g(w->m);
            w->seen_before_closed =
                w->cv.wait_for(g, std::chrono::milliseconds(kStallMs), [w] { return w->returned; });
        }
        return 0;
    }
};

TEST_F(CommTable, WaitingRequesterIsWokenBeforeTheClosedReport)
{
    EndedWait w;
    for (int attempt = 0; attempt < kWaitAttempts && w.result == -1; ++attempt) {
        WakeOrder order;
        int id = 0;
        ASSERT_EQ(comm_connect_with(&id, &kFake, nullptr, WakeOrder::callback, 64, 200, &order), 0);
        ASSERT_TRUE(eventually([&] { return comm_get_state(id) == COMM_STATE_CONNECTED; }, kStallMs));
        uint64_t one = 1;
        w = waitWhileTheLineEnds(
            id, [&] { EXPECT_EQ(write(g_drop_fd, &one, sizeof one), ssize_t(sizeof one)); },
            [&] {
                {
                    std::lock_guard<std::mutex> g(order.m);
                    order.returned = true;
                }
                order.cv.notify_all();
            });
        comm_disconnect(id);  // the closed report has run when this returns
        ASSERT_EQ(read(g_drop_fd, &one, sizeof one), ssize_t(sizeof one));
        if (w.result == -3) {
            EXPECT_TRUE(order.seen_before_closed);
        }
    }
    EXPECT_EQ(w.result, -3) << "a requester was waiting when the line ended";
}

// The line is given what is left of one deadline, write after write, until nothing
// is left: the caller's time-out, or 2500 ms when it gives none.
TEST_F(CommTable, WriteHasOneOverallDeadline)
{
    Recorder rec;
    int id = open(rec);
    ASSERT_TRUE(rec.waitKind(id, COMM_EV_OPENED));
    EXPECT_EQ(comm_write(id, "abc", 3, nullptr, 100), 0);
    int written = -1;
    EXPECT_EQ(comm_write(id, "abc", 0, &written, 100), 0);
    EXPECT_EQ(written, 0);

    g_write_stalls = 1;
    // The first write is given at most the deadline, and (unless the machine stalled a
    // second between taking the deadline and writing) more than `above`; a stalled
    // write takes 20 ms, so a deadline of seconds sees the line tried again.
    const struct {
        int timeout, deadline, above;
        size_t writes;
    } cases[] = {{150, 150, 0, 1}, {0, 2500, 1500, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE("time-out " + std::to_string(c.timeout));
        {
            std::lock_guard<std::mutex> g(g_stall_lock);
            g_stall_timeouts.clear();
        }
        EXPECT_EQ(comm_write(id, "abc", 3, &written, c.timeout), -1);
        EXPECT_EQ(written, 0);
        const std::vector<int> given = stallTimeouts();
        ASSERT_GE(given.size(), c.writes);
        EXPECT_LE(given.front(), c.deadline);
        EXPECT_GT(given.front(), c.above);
        for (size_t i = 1; i < given.size(); ++i) {
            EXPECT_LT(given[i], given[i - 1]) << "write " << i << " is given what is left";
            EXPECT_GT(given[i], 0) << "write " << i;
        }
    }
    g_write_stalls = 0;
    comm_disconnect(id);
}

TEST_F(CommTable, TableWalkFindsContexts)
{
    Recorder rec;
    int a = open(rec), b = open(rec);
    comm_cursor cur;
    comm_data_cntr_init(&cur);
    int id;
    void *ctx;
    int entries = 0, found = 0;
    while (comm_get_data(&cur, &id, &ctx)) {
        ++entries;
        if (id == a || id == b) {
            EXPECT_EQ(ctx, &rec);
            ++found;
        }
    }
    EXPECT_EQ(entries, COMM_MAX_CONN);
    EXPECT_EQ(found, 2);
    comm_disconnect(a);
    comm_disconnect(b);
}

TEST_F(CommTable, WaitConnected)
{
    Recorder rec;
    int id = open(rec);
    ASSERT_TRUE(rec.waitKind(id, COMM_EV_OPENED));
    EXPECT_EQ(comm_wait_connected(id, 20), 6);
    comm_signal_connected(id);
    EXPECT_EQ(comm_wait_connected(id, 20), 0);

    // Ended by a disconnect while it waits; a wait that begins after it finds no
    // connection (-1), and the attempt is made again.
    int result = -1;
    int64_t took = 0;
    for (int attempt = 0; attempt < kWaitAttempts && result == -1; ++attempt) {
        int other = open(rec);
        std::thread closer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            comm_disconnect(other);
        });
        auto t0 = Clock::now();
        result = comm_wait_connected(other, 2 * kStallMs);
        took = msSince(t0);
        closer.join();
    }
    EXPECT_EQ(result, -3);
    // A wait that ran out after the end gives -3 as well: only its length tells.
    EXPECT_LT(took, kStallMs);
    comm_disconnect(id);
}

// Through a real socket: a refused TCP connect is a connection error, not an open line.
class CommTcp : public LinkTest {};

TEST_F(CommTcp, RefusedConnectIsOnlyAConnectionError)
{
    int port;
    {
        RawPeer closed;  // take a free port and close it again
        port = closed.port();
    }
    Events ev;
    Conn conn(connectTo("NETW/127.0.0.1/" + std::to_string(port) + "/1000", ev));
    ASSERT_GT(conn.id, 0);
    ASSERT_TRUE(ev.waitClosed(kStallMs));
    EXPECT_EQ(ev.snapshot(&Events::errors), 1);
    EXPECT_EQ(ev.snapshot(&Events::disconnected), 0);
    EXPECT_EQ(ev.snapshot(&Events::connected), 0);
}

std::vector<std::string> g_errors;
std::mutex g_errors_lock;
int captureErrors(const char *module, int, const char *text)
{
    std::lock_guard<std::mutex> g(g_errors_lock);
    if (std::string(module) == "ERROR") g_errors.push_back(text);
    return 1;
}

TEST_F(CommTcp, ConnectTimeOutIsAConnectionError)
{
    // A listener whose backlog is full: the kernel drops further connection requests.
    int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(lfd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(listen(lfd, 0), 0);
    getsockname(lfd, reinterpret_cast<sockaddr *>(&a), &len);
    int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    {
        std::lock_guard<std::mutex> g(g_errors_lock);
        g_errors.clear();
    }
    log_redirect(captureErrors);
    Events ev;
    Conn conn(connectTo("NETW/127.0.0.1/" + std::to_string(ntohs(a.sin_port)) + "/300", ev));
    ASSERT_TRUE(ev.waitClosed(kStallMs));
    // Its own time-out ended it, as the error says; a refusal or a stop says otherwise.
    EXPECT_EQ(ev.snapshot(&Events::errors), 1);
    EXPECT_EQ(ev.snapshot(&Events::disconnected), 0);
    {
        std::lock_guard<std::mutex> g(g_errors_lock);
        ASSERT_EQ(g_errors.size(), 1u);
        EXPECT_EQ(g_errors[0], "Net socket connection timeout '127.0.0.1'!");
    }
    log_redirect(nullptr);
    close(filler);
    close(lfd);
}

TEST_F(CommTcp, PeerClosingEndsTheConnection)
{
    RawPeer peer;
    Events ev;
    Conn conn(connectTo(peer.connString(), ev, false));
    ASSERT_TRUE(peer.accept(kStallMs));
    ASSERT_TRUE(eventually([&] { return PXX_get_conn_state_id(conn.id) == COMM_STATE_CONNECTED; }, kStallMs));
    peer.closeLine();
    ASSERT_TRUE(ev.waitClosed(kStallMs));
    EXPECT_EQ(ev.snapshot(&Events::disconnected), 1);
    EXPECT_EQ(ev.snapshot(&Events::errors), 0);
    EXPECT_EQ(PXX_send_cmd(conn.id, 8007, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 100, 1), -1)
        << "a write on a closed connection fails";
}

} // namespace
