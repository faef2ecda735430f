/*
 * Plays an instrument on a TCP port or a pty: a console's bytes are parsed into requests, a
 * handler answers them, and the replies go back as frames, with faults and delays mixed in on
 * demand. A TCP client's bytes are read by its own thread (serveClient), a pty's by the sim thread
 * (run); both pass them to arrive. serve_lock_ guards the clients' queues and parsers, lock_ the
 * settings, counters and line descriptors, instrument_lock_ the instrument. Where serve_lock_ is
 * held together with another lock, it is taken first. Bytes not yet due wait in queues per client,
 * which the sim thread times.
 */
#include "tests/sim/sim.h"

#include "link/pxx_comm.h"
#include "link/utils.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

namespace orvsim {

namespace {

// An empty types list makes the set a fallback for all device types; see findHandler.
struct CommandSet {
    std::vector<int> types;
    std::map<uint16_t, Handler> handlers;
};

// A function-local static exists as soon as the first Generation needs it, whatever order static
// objects in different source files are built in.
std::vector<CommandSet> &registry()
{
    static std::vector<CommandSet> sets;
    return sets;
}

const uint16_t kSerialCmd = 8007;
const uint16_t kP1Cmd = 1109;
const uint16_t kP2Cmd = 1001;
const uint16_t kChatterCode = 7000;
const int kChatterPeriodMs = 20;

// Due times are kept and compared on this steady clock, so setting the system time cannot release
// or hold back bytes.
int64_t now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

} // namespace

Reply Reply::ok(Bytes payload)
{
    Reply r;
    r.payload = std::move(payload);
    return r;
}

Reply Reply::ok(const void *data, size_t size)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    return ok(Bytes(p, p + size));
}

// Differs from ok() in the status alone, so handleRequest frames it as it would an ok reply.
Reply Reply::error(uint8_t status, Bytes payload)
{
    Reply r = ok(std::move(payload));
    r.status = status;
    return r;
}

Reply Reply::refuse()
{
    Reply r;
    r.kind = Refusal;
    return r;
}

Reply Reply::retry()
{
    Reply r;
    r.kind = Retry;
    return r;
}

Reply Reply::silence()
{
    Reply r;
    r.kind = Silence;
    return r;
}

// Takes no lock, so the caller must hold instrument_lock_, as handlers and withInstrument
// callbacks do. The event waits in events_ until handleRequest has answered a request, and goes
// out after that reply.
void Instrument::pushEvent(uint16_t code, Bytes payload, uint8_t status)
{
    events_.push_back({code, std::move(payload), status});
}

// The registry has no lock, so the sets must be in place before a simulator thread starts looking
// handlers up.
Generation::Generation(std::vector<int> device_types, const std::function<void(CommandTable &)> &fill)
{
    CommandTable t;
    fill(t);
    registry().push_back({std::move(device_types), std::move(t.handlers)});
}

// A set that names the device type wins over a fallback set, whichever was registered first; among
// sets of the same rank the first registered wins. With a code in a fallback set and in a set for
// {12}, type 12 gets the second handler and type 13 the first. Null means that no set has the code
// for this type.
const Handler *findHandler(int device_type, uint16_t code)
{
    const Handler *common = nullptr;
    for (const CommandSet &s : registry()) {
        auto it = s.handlers.find(code);
        if (it == s.handlers.end()) continue;
        if (s.types.empty()) {
            if (!common) common = &it->second;
        } else if (std::find(s.types.begin(), s.types.end(), device_type) != s.types.end()) {
            return &it->second;
        }
    }
    return common;
}

// Goes by the first character, in upper case: "C1234567" gives 12. An empty serial or a character
// outside the table gives 3. The full ORV-485C text is tested first, since its "O" is not in the
// table and would give 3 too.
int deviceTypeForSerial(const std::string &serial)
{
    if (serial.compare(0, 8, "ORV-485C") == 0 && serial.size() >= 8) return 72;
    static const struct {
        char letter;
        int type;
    } table[] = {{'G', 20}, {'J', 21}, {'L', 23}, {'K', 22}, {'I', 18}, {'H', 17}, {'M', 16},
                 {'F', 15}, {'E', 14}, {'D', 13}, {'C', 12}, {'B', 11}, {'8', 9},  {'7', 8},
                 {'6', 6},  {'A', 10}, {'5', 5},  {'2', 4}};
    if (serial.empty()) return 3;
    for (const auto &e : table)
        if (serial[0] == e.letter) return e.type;
    return 3;
}

// The reverse of deviceTypeForSerial: type 9 gets "80000009", whose "8" maps back to 9. A new row
// must keep the two tables in step. A type outside the table keeps Config's default serial.
Config configForType(int type)
{
    Config c;
    static const struct {
        int type;
        const char *serial;
    } table[] = {{3, "Z0000003"}, {4, "20000004"}, {5, "50000005"}, {6, "60000006"},
                 {8, "70000008"}, {9, "80000009"}, {10, "A0000010"}, {11, "B0000011"},
                 {12, "C0000012"}, {13, "D0000013"}, {14, "E0000014"}, {15, "F0000015"},
                 {16, "M0000016"}, {17, "H0000017"}, {18, "I0000018"}, {20, "G0000020"},
                 {21, "J0000021"}, {22, "K0000022"}, {23, "L0000023"}, {72, "ORV-485C"}};
    // No serial maps to types 1 and 2, so the Simulator constructor recognises them by the answer
    // field.
    if (type == 1) {
        c.serial = "P1000001";
        c.answer = Answer::P1HighVoltage;
        return c;
    }
    if (type == 2) {
        c.serial = "P2000002";
        c.answer = Answer::P2Version;
        return c;
    }
    for (const auto &e : table)
        if (e.type == type) c.serial = e.serial;
    return c;
}

// fd tells whether the client is open, while sock keeps the TCP descriptor until its thread has
// been joined. The parser and the queues are touched under serve_lock_.
struct Simulator::Client {
    int fd = -1;   // -1 once closed
    int sock = -1; // a TCP client's socket, closed once its reader thread has ended
    bool pty = false;
    // One per client, so a frame cut across two reads can be completed and two consoles' bytes do
    // not mix.
    std::unique_ptr<PXX_parser> parser{new PXX_parser()};
    Bytes out;
    // Bytes of out before this position are already sent.
    size_t out_pos = 0;
    std::deque<std::pair<int64_t, Bytes>> later;  // bytes held back, with the time they go
    std::deque<std::pair<int64_t, Bytes>> arriving; // requests on a slow line, with the time they arrive
    int64_t busy_until = 0; // a Busy fault holds the replies back until then, not the events
    std::thread reader;                           // a TCP client's (serveClient)
};

Simulator::Simulator(Config config) : config_(std::move(config))
{
    instrument_.serial_ = config_.serial;
    instrument_.type_ = config_.answer == Answer::P1HighVoltage ? 1
                        : config_.answer == Answer::P2Version ? 2
                                                              : deviceTypeForSerial(config_.serial);
    // The descriptor and running_ must be set before the thread starts: run polls the first and
    // leaves at once if the second is false.
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

Simulator::~Simulator() { stop(); }

// Ends the sim thread first, then the reader threads, then closes the descriptors they use. A
// second call returns early, so the destructor may follow an explicit stop.
void Simulator::stop()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!running_ && !thread_.joinable()) return;
        running_ = false;
    }
    // The sim thread may be in a poll without a timeout and would not see running_ change by
    // itself.
    wake();
    if (thread_.joinable()) thread_.join();
    // With the sim thread gone, nothing else changes clients_. serve_lock_ must not be held here,
    // because a reader takes it on its way out and the join would wait forever.
    for (auto &c : clients_) {
        if (c->pty) continue;
        shutdown(c->sock, SHUT_RDWR);
        if (c->reader.joinable()) c->reader.join();
        // Closed after the join, so the descriptor number cannot be given to something else while
        // the reader is still in recv.
        close(c->sock);
    }
    clients_.clear();
    std::lock_guard<std::mutex> g(lock_);
    if (listen_fd_ >= 0) close(listen_fd_);
    if (pty_watch_ >= 0) close(pty_watch_);
    if (pty_master_ >= 0) close(pty_master_);
    if (pty_slave_ >= 0) close(pty_slave_);
    // A reader thread's last act is wake(), so this descriptor has to outlive the joins above.
    if (wake_fd_ >= 0) close(wake_fd_);
    listen_fd_ = pty_master_ = pty_slave_ = wake_fd_ = pty_watch_ = -1;
    client_count_ = 0;
    pty_openers_ = 0;
    line_use_.consoles = 0;
    // Releases a dropLine still waiting, which accepts running_ being false as an end.
    cond_.notify_all();
}

// The eventfd is a counter, so wakes merge: three before the next poll make it 3, and a single
// read in run takes it back to 0.
void Simulator::wake()
{
    uint64_t one = 1;
    if (wake_fd_ >= 0) {
        ssize_t r = write(wake_fd_, &one, sizeof one);
        (void)r;
    }
}

// Returns the bound port, or -1 on failure. Port 0 lets the kernel choose, and getsockname below
// reads back its choice.
int Simulator::listenTcp(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    // Lets a new run bind the port while connections of an earlier one are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        close(fd);
        return -1;
    }
    // A client may give up between poll and accept4; on a blocking listener the sim thread would
    // then hang in accept4.
    set_nonblocking(fd);
    {
        std::lock_guard<std::mutex> g(lock_);
        if (listen_fd_ >= 0) close(listen_fd_);
        listen_fd_ = fd;
        port_ = ntohs(a.sin_port);
    }
    // The sim thread polls a copy of listen_fd_ taken at the start of its pass, so the new
    // listener counts from its next pass.
    wake();
    return port_;
}

// Returns the slave's path, which a console opens, or an empty string on failure.
std::string Simulator::openPty()
{
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0) return {};
    char name[128];
    if (grantpt(m) != 0 || unlockpt(m) != 0 || ptsname_r(m, name, sizeof name) != 0) {
        close(m);
        return {};
    }
    // The simulator keeps the slave open too, so the master never sees a hang-up while
    // no console is connected; the pty starts raw.
    int s = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (s < 0) {
        close(m);
        return {};
    }
    // Without raw mode the terminal layer would echo the simulator's bytes back to it, translate
    // some binary values and hold input until a newline.
    termios t;
    if (tcgetattr(s, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(s, TCSANOW, &t);
    }
    // The sim thread reads and writes the master under serve_lock_, so a console that stops
    // reading must not block it.
    set_nonblocking(m);
    // From here on, every open of the slave is a console's.
    int w = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The pty still works without a watch: readPtyWatch then returns at once, and consoles on the
    // pty are not counted.
    if (w >= 0 && inotify_add_watch(w, name, IN_OPEN | IN_CLOSE) < 0) {
        close(w);
        w = -1;
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        if (pty_watch_ >= 0) close(pty_watch_);
        pty_master_ = m;
        pty_slave_ = s;
        pty_watch_ = w;
        pty_openers_ = 0;
        pty_path_ = name;
    }
    wake();
    return name;
}

std::string Simulator::tcpConnString(int connect_timeout_ms) const
{
    return "NETW/127.0.0.1/" + std::to_string(port()) + "/" + std::to_string(connect_timeout_ms);
}

std::string Simulator::ptyConnString() const { return "USRT/(" + ptyPath() + ")/115200/8/1/0/0"; }

int Simulator::port() const
{
    std::lock_guard<std::mutex> g(lock_);
    return port_;
}

std::string Simulator::ptyPath() const
{
    std::lock_guard<std::mutex> g(lock_);
    return pty_path_;
}

// Faults are tried in the order they were added, and a request takes at most one.
void Simulator::addFault(const Fault &fault)
{
    std::lock_guard<std::mutex> g(lock_);
    faults_.push_back(fault);
}

void Simulator::setReplyDelay(int ms)
{
    std::lock_guard<std::mutex> g(lock_);
    reply_delay_ms_ = std::max(ms, 0);
}

// Mute outlives the fault that set it, so muted_ is cleared separately. Replies already held back
// still go out.
void Simulator::clearFaults()
{
    std::lock_guard<std::mutex> g(lock_);
    faults_.clear();
    muted_ = false;
}

void Simulator::setLineDelay(int each_way_ms) { line_delay_ms_.store(std::max(each_way_ms, 0)); }

// Has no effect while the line delay is 0; see lineDelayNow.
void Simulator::setLineJitter(int jitter_ms) { line_jitter_ms_.store(std::max(jitter_ms, 0)); }

// Gives a value from delay to delay + jitter, both included. With delay 20, jitter 5 and next >> 8
// equal to 17, 17 % 6 is 5 and the result is 25.
int Simulator::lineDelayNow()
{
    const int delay = line_delay_ms_.load();
    const int jitter = line_jitter_ms_.load();
    if (delay <= 0 || jitter <= 0) return delay;
    // A small generator of its own: repeatable, and no lock to share.
    unsigned x = jitter_seed_.load(), next;
    // Reader threads and the sim thread draw from the same seed. The one that loses the exchange
    // gets the new seed in x and computes again, so a step is not used twice.
    do {
        next = x * 1103515245u + 12345u;
    } while (!jitter_seed_.compare_exchange_weak(x, next));
    return delay + int((next >> 8) % unsigned(jitter + 1));
}

// The caller holds serve_lock_. Bytes are handled on the spot when the line has no delay and
// nothing is still on its way.
void Simulator::arrive(Client &c, const uint8_t *data, int len)
{
    const int delay = lineDelayNow();
    if (delay <= 0 && c.arriving.empty()) {
        takeBytes(c, data, len);
        return;
    }
    // If one read draws 30 ms and another, 5 ms later, draws 10, the second would be due at 15 and
    // is moved to 30.
    int64_t due = now_ms() + delay;
    // Bytes never overtake those on the line before them.
    if (!c.arriving.empty()) due = std::max(due, c.arriving.back().first);
    c.arriving.emplace_back(due, Bytes(data, data + len));
    wake(); // the sim thread hands them on when they are due
}

// The sim thread does the closing. It updates the client count in the same locked step that clears
// drop_, so the count is current on return; the wait gives up after 5 s.
void Simulator::dropLine()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        drop_ = true;
    }
    wake();
    // Returns once the line is gone.
    std::unique_lock<std::mutex> g(lock_);
    cond_.wait_for(g, std::chrono::seconds(5), [this] { return !drop_ || !running_; });
}

void Simulator::setChatter(bool on)
{
    {
        std::lock_guard<std::mutex> g(lock_);
        chatter_ = on;
    }
    wake();
}

// Goes to all open clients from the sim thread without waiting for a request. With no client
// connected the event is lost.
void Simulator::pushEvent(uint16_t code, Bytes payload, uint8_t status)
{
    {
        std::lock_guard<std::mutex> g(lock_);
        pending_events_.push_back({code, std::move(payload), status});
    }
    wake();
}

// Takes precedence over the built-in answers and the registered handlers. An empty handler gives
// the code back to them.
void Simulator::setHandler(uint16_t code, Handler handler)
{
    std::lock_guard<std::mutex> g(lock_);
    overrides_[code] = std::move(handler);
}

// fn runs under instrument_lock_, which is not recursive, so neither fn nor a handler may call
// withInstrument again.
void Simulator::withInstrument(const std::function<void(Instrument &)> &fn)
{
    std::lock_guard<std::mutex> g(instrument_lock_);
    fn(instrument_);
}

// A negative code counts all requests, including those left unanswered through a fault, Mute or
// chatter.
int Simulator::requestCount(int code) const
{
    std::lock_guard<std::mutex> g(lock_);
    return int(std::count_if(seen_.begin(), seen_.end(),
                             [code](const Request &r) { return code < 0 || r.code == code; }));
}

std::vector<Request> Simulator::requests() const
{
    std::lock_guard<std::mutex> g(lock_);
    return seen_;
}

// count is a total that includes requests from before the call: to wait for one more, pass the
// present count plus 1. Returns false on a timeout.
bool Simulator::waitForRequests(int count, int code, int timeout_ms) const
{
    std::unique_lock<std::mutex> g(lock_);
    return cond_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] {
        return std::count_if(seen_.begin(), seen_.end(),
                             [code](const Request &r) { return code < 0 || r.code == code; }) >= count;
    });
}

int Simulator::clientCount() const
{
    std::lock_guard<std::mutex> g(lock_);
    return client_count_;
}

Simulator::LineUse Simulator::lineUse() const
{
    std::lock_guard<std::mutex> g(lock_);
    return line_use_;
}

// The caller holds lock_. The session number climbs while requests starts again from 0, so the
// count belongs to the latest connection.
void Simulator::newSession()
{
    ++line_use_.session;
    line_use_.requests = 0;
}

// Empties the watch's queue; the descriptor does not block, so the read fails once nothing is
// left.
void Simulator::readPtyWatch()
{
    std::lock_guard<std::mutex> g(lock_);
    if (pty_watch_ < 0) return;
    // The events are read in place through a cast, so the buffer needs their alignment.
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = read(pty_watch_, buf, sizeof buf);
        if (n <= 0) return;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buf + at);
            if (e->mask & IN_OPEN) {
                ++pty_openers_;
                newSession();
            }
            // Stops at 0, so a close without a counted open cannot make the number negative.
            if (e->mask & IN_CLOSE) pty_openers_ = std::max(0, pty_openers_ - 1);
            // Records vary in length: a 16-byte header and e->len bytes of name. A read of 32
            // bytes without names holds two events.
            at += ssize_t(sizeof(inotify_event)) + ssize_t(e->len);
        }
    }
}

// Waits for exactly this number, so it serves for connects and for drops. An open pty counts as
// one client even with no console on it.
bool Simulator::waitForClients(int count, int timeout_ms) const
{
    std::unique_lock<std::mutex> g(lock_);
    return cond_.wait_for(g, std::chrono::milliseconds(timeout_ms),
                          [&] { return client_count_ == count; });
}

// The caller holds serve_lock_. A partial write moves out_pos alone: with 1000 bytes queued and
// 600 taken, out_pos is 600 and the next call goes on from there.
void Simulator::flush(Client &c)
{
    while (c.fd >= 0 && c.out_pos < c.out.size()) {
        const uint8_t *p = c.out.data() + c.out_pos;
        size_t left = c.out.size() - c.out_pos;
        // A client that went away must not raise SIGPIPE in the test process.
        ssize_t n = c.pty ? write(c.fd, p, left) : send(c.fd, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.out_pos += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // EAGAIN: the rest goes when the line is writable
    }
    if (c.out_pos == c.out.size()) {
        c.out.clear();
        // A reader thread may be the caller while the sim thread sleeps in a poll that does not
        // ask about this socket. A pty is flushed by the sim thread itself, which builds a new
        // poll set anyway.
        c.out_pos = 0;
    } else if (!c.pty) {
        wake(); // the sim thread waits for the line to take the rest
    }
}

void Simulator::queueOut(Client &c, const uint8_t *data, size_t n, int64_t due_ms)
{
    if (n == 0) return;
    // Bytes never overtake those held back before them.
    if (c.later.empty() && due_ms <= now_ms()) {
        c.out.insert(c.out.end(), data, data + n);
        flush(c);
        return;
    }
    // Keeps later sorted by time, which is why releaseDue need look no further than its front.
    if (!c.later.empty()) due_ms = std::max(due_ms, c.later.back().first);
    c.later.emplace_back(due_ms, Bytes(data, data + n));
    wake(); // the sim thread times what is held back
}

// The caller holds serve_lock_. Hands on what is due in both directions and returns the
// milliseconds until the next entry, 0 if that is already due, or -1 if nothing waits; run uses it
// as its poll timeout.
int Simulator::releaseDue()
{
    int64_t now = now_ms();
    int64_t next = -1;
    for (auto &c : clients_) {
        while (c->fd >= 0 && !c->arriving.empty() && c->arriving.front().first <= now) {
            // Moved out before the bytes are handled, because takeBytes can close the client, and
            // that clears arriving.
            Bytes b = std::move(c->arriving.front().second);
            c->arriving.pop_front();
            takeBytes(*c, b.data(), int(b.size()));
        }
        if (c->fd < 0) c->arriving.clear();
        if (!c->arriving.empty() && (next < 0 || c->arriving.front().first < next)) next = c->arriving.front().first;
    }
    // Handling requests takes time and may have queued replies, so the clock is read again before
    // those are checked.
    now = now_ms();
    for (auto &c : clients_) {
        bool moved = false;
        while (!c->later.empty() && c->later.front().first <= now) {
            const Bytes &b = c->later.front().second;
            c->out.insert(c->out.end(), b.begin(), b.end());
            c->later.pop_front();
            moved = true;
        }
        if (moved) flush(*c);
        if (!c->later.empty() && (next < 0 || c->later.front().first < next)) next = c->later.front().first;
    }
    return next < 0 ? -1 : int(std::max<int64_t>(next - now, 0));
}

// Sends header, payload and check byte in one call, so a small frame is not spread over three
// packets or reads. The caller makes sure that out is empty.
void Simulator::writeParts(Client &c, const uint8_t *head, const Bytes &payload, uint8_t check)
{
    iovec parts[3] = {{const_cast<uint8_t *>(head), PXX_HEADER_SIZE},
                      {const_cast<uint8_t *>(payload.data()), payload.size()},
                      {&check, 1}};
    const size_t total = PXX_HEADER_SIZE + payload.size() + 1;
    ssize_t n;
    do {
        if (c.pty) {
            n = writev(c.fd, parts, 3);
        } else {
            msghdr m{};
            m.msg_iov = parts;
            m.msg_iovlen = 3;
            n = sendmsg(c.fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    } while (n < 0 && errno == EINTR);
    // An error counts as nothing sent, and the whole frame goes to the queue.
    size_t sent = n > 0 ? size_t(n) : 0;
    if (sent == total) return;
    // What the line did not take waits in the queue, as any other bytes do.
    for (const iovec &p : parts) {
        // If the line took the header and 4 bytes of a 10-byte payload, the header is skipped
        // whole, then 4 payload bytes, and the other 6 and the check byte are queued.
        const size_t skip = std::min(sent, p.iov_len);
        sent -= skip;
        const uint8_t *b = static_cast<const uint8_t *>(p.iov_base);
        c.out.insert(c.out.end(), b + skip, b + p.iov_len);
    }
    flush(c);
}

// A split_at of -1 sends the frame whole. Otherwise that many bytes go first and the rest follow
// pause_ms later, so 0 holds back the entire frame. event marks a frame that may pass replies held
// by a Busy fault.
void Simulator::sendFrame(Client &c, int code, uint16_t param, uint8_t status, const Bytes &payload,
                          int corrupt, int split_at, int pause_ms, bool event)
{
    if (c.fd < 0) return;
    uint8_t head[PXX_HEADER_SIZE];
    if (PXX_build_header(head, code, param, status, int(payload.size())) != 0) return;
    uint8_t check = utils_xor(payload.data(), payload.size());
    // Done after the check byte is computed, so the receiver sees a mismatch. The payload bytes
    // themselves stay as they were.
    if (corrupt == 1) head[11] ^= 0x5A;
    if (corrupt == 2) check ^= 0x5A;
    const int delay = lineDelayNow();
    // A frame with nothing before it on the line goes from its parts in one call, as
    // an instrument answers.
    if (split_at < 0 && delay <= 0 && c.later.empty() && c.out.empty()) {
        writeParts(c, head, payload, check);
        return;
    }
    // A busy instrument's events pass the replies it holds back (whole frames, so
    // nothing is cut).
    if (event && split_at < 0 && delay <= 0 && c.out.empty() && now_ms() < c.busy_until) {
        writeParts(c, head, payload, check);
        return;
    }
    Bytes f(head, head + PXX_HEADER_SIZE);
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(check);
    // The pause comes on top of the line delay: with delay 20, split_at 4 and pause 100, four
    // bytes are due after 20 ms and the rest after 120.
    const int64_t now = now_ms() + delay;
    if (split_at < 0) {
        queueOut(c, f.data(), f.size(), now);
        return;
    }
    // A split beyond the frame's end sends it all in the first part; queueOut ignores the empty
    // second one.
    const size_t first = std::min(size_t(split_at), f.size());
    queueOut(c, f.data(), first, now);
    queueOut(c, f.data() + first, f.size() - first, now + std::max(pause_ms, 0));
}

// Asks the simulator's own slave descriptor how many bytes the console has still to read. An error
// gives 0, which ends the wait in handleRequest.
int Simulator::unreadOnPty()
{
    std::lock_guard<std::mutex> g(lock_);
    int n = 0;
    if (pty_slave_ < 0 || ioctl(pty_slave_, FIONREAD, &n) != 0) return 0;
    return n;
}

// The caller holds serve_lock_ but not lock_, which is taken here for a pty. A TCP client's own
// reader may be the caller and cannot join itself, so run or stop does that later.
void Simulator::closeClient(Client &c)
{
    if (c.fd < 0) return;
    if (c.pty) {
        std::lock_guard<std::mutex> g(lock_);
        // The watch first: the simulator's own close is no console's.
        if (pty_watch_ >= 0) close(pty_watch_);
        if (pty_master_ >= 0) close(pty_master_);
        if (pty_slave_ >= 0) close(pty_slave_);
        pty_master_ = pty_slave_ = pty_watch_ = -1;
        pty_openers_ = 0;
    } else {
        // Its reader thread ends on the shut line; the socket is closed after it.
        shutdown(c.sock, SHUT_RDWR);
    }
    c.fd = -1;
    // What was held back is lost with the line, and releaseDue finds nothing more for this client.
    c.later.clear();
    c.arriving.clear();
}

// Tries the override first, then the configured identity answer, then the registered handlers, and
// refuses if none has the code.
Reply Simulator::answer(const Request &r)
{
    Handler over;
    {
        std::lock_guard<std::mutex> g(lock_);
        auto it = overrides_.find(r.code);
        // Copied, so the handler runs without lock_ and may call pushEvent or setHandler itself.
        if (it != overrides_.end()) over = it->second;
    }
    std::lock_guard<std::mutex> g(instrument_lock_);
    if (over) return over(instrument_, r);
    if (config_.answer == Answer::Serial && r.code == kSerialCmd) {
        // Fixed at 8 bytes: a 4-character serial is followed by four zeros, and a longer one is
        // cut.
        Bytes serial(8, 0);
        std::memcpy(serial.data(), config_.serial.data(), std::min<size_t>(8, config_.serial.size()));
        return Reply::ok(serial);
    }
    if (config_.answer == Answer::P1HighVoltage && r.code == kP1Cmd) return Reply::ok(Bytes{0xE8, 0x03, 0, 0});
    if (config_.answer == Answer::P2Version && r.code == kP2Cmd) return Reply::ok(Bytes{'2', '.', '1', '0', 0, 0, 0, 0});
    const Handler *h = findHandler(instrument_.type_, r.code);
    if (h) return (*h)(instrument_, r);
    return Reply::refuse();
}

// Records the request, picks a fault, gets the answer, applies the fault to it, and sends the
// reply before the events it caused. The caller holds serve_lock_.
void Simulator::handleRequest(Client &c, const Request &r)
{
    Fault fault;
    bool faulty = false, chatter;
    int late = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Recorded before anything can swallow the request, so tests can wait for requests that
        // get no reply.
        seen_.push_back(r);
        ++line_use_.requests;
        cond_.notify_all();
        chatter = chatter_;
        late = reply_delay_ms_;
        // Returns ahead of the search, so requests during Mute use up no faults.
        if (muted_) return;
        for (auto it = faults_.begin(); it != faults_.end(); ++it) {
            // A count of 0 is inactive, a negative count never runs out, and a negative code
            // matches all requests.
            if (it->count == 0 || (it->code >= 0 && it->code != r.code)) continue;
            if (it->skip > 0) {
                // With skip 2 and count 1, two matching requests pass, the third is hit and the
                // entry is erased. A skipped request may still meet a later fault.
                --it->skip;
                continue;
            }
            fault = *it;
            faulty = true;
            if (fault.kind == FaultKind::Mute) muted_ = true;
            if (it->count > 0 && --it->count == 0) faults_.erase(it);
            break;
        }
    }
    if (chatter) return;
    if (faulty) {
        // These kinds take the place of the answer, so the handler does not run and the instrument
        // stays unchanged. The others alter a reply already made.
        switch (fault.kind) {
        case FaultKind::Silence: return;
        case FaultKind::Mute: return;
        case FaultKind::Drop: closeClient(c); return;
        case FaultKind::Refuse: sendFrame(c, PXX_CODE_REFUSAL, 0, 0, {}, 0, late > 0 ? 0 : -1, late); return;
        case FaultKind::Retry: sendFrame(c, PXX_CODE_RETRY, 0, 0, {}, 0, late > 0 ? 0 : -1, late); return;
        default: break;
        }
    }
    Reply rep = answer(r);
    std::vector<Instrument::Event> events;
    {
        std::lock_guard<std::mutex> g(instrument_lock_);
        // Taken out under the lock and sent after the reply, to this client alone.
        events.swap(instrument_.events_);
    }
    int corrupt = 0;
    int split_at = -1, pause_ms = 0;
    if (faulty) {
        switch (fault.kind) {
        case FaultKind::Split:
            split_at = std::max(fault.value, 0);
            pause_ms = fault.pause_ms;
            break;
        case FaultKind::Delay:
            split_at = 0;
            pause_ms = fault.pause_ms;
            break;
        case FaultKind::Busy:
            split_at = 0;
            pause_ms = fault.pause_ms;
            // Holds the reply as Delay does, but also lets sendFrame pass events ahead of it. The
            // later end wins when two Busy faults overlap.
            c.busy_until = std::max(c.busy_until, now_ms() + fault.pause_ms);
            break;
        case FaultKind::Status: rep.status = uint8_t(fault.value); break;
        case FaultKind::Short:
            // Value 3 leaves 3 bytes of an 8-byte payload, and a shorter payload stays as it is.
            // The frame is built afterwards, so its length and check byte fit the cut payload.
            if (rep.payload.size() > size_t(std::max(fault.value, 0))) rep.payload.resize(size_t(std::max(fault.value, 0)));
            break;
        case FaultKind::Oversize: rep.payload.insert(rep.payload.end(), size_t(std::max(fault.value, 0)), 0xA5); break;
        case FaultKind::CorruptHeader: corrupt = 1; break;
        case FaultKind::CorruptPayload: corrupt = 2; break;
        default: break;
        }
    }
    // Adds to a fault's own pause: a split at 4 with pause 100 and a reply delay of 50 sends 4
    // bytes at once and the rest after 150 ms.
    if (late > 0) {
        if (split_at < 0) split_at = 0;
        pause_ms += late;
    }
    switch (rep.kind) {
    case Reply::Silence: break;
    case Reply::Refusal: sendFrame(c, PXX_CODE_REFUSAL, rep.param, rep.status, rep.payload, corrupt, split_at, pause_ms); break;
    case Reply::Retry: sendFrame(c, PXX_CODE_RETRY, rep.param, rep.status, rep.payload, corrupt, split_at, pause_ms); break;
    case Reply::Answer:
        // A code set by the handler wins. Otherwise the reply code is the request's plus the
        // offset, wrapped to 16 bits.
        sendFrame(c, rep.code >= 0 ? rep.code : (r.code + PXX_REPLY_OFFSET) & 0xFFFF, rep.param, rep.status,
                  rep.payload, corrupt, split_at, pause_ms);
        break;
    }
    for (const auto &e : events) sendFrame(c, e.code, 0, e.status, e.payload, 0, -1, 0, true);
    if (faulty && fault.kind == FaultKind::DropAfter) {
        flush(c);
        // A pty's hang-up throws away what its other side has not read yet, and
        // what was written reaches that side a moment later.
        if (c.pty) {
            usleep(5000);
            // Waits about half a second at most for the console to read, with serve_lock_ held, so
            // other clients wait too.
            for (int i = 0; i < 500 && unreadOnPty() > 0; ++i) usleep(1000);
            usleep(5000);
        }
        closeClient(c);
    }
}

// One read may hold several frames or part of one. fd is tested again each time round, because
// handling a request can close the client and the remaining bytes must then be dropped.
void Simulator::takeBytes(Client &c, const uint8_t *p, int left)
{
    while (left > 0 && c.fd >= 0) {
        int used = 0;
        int size = PXX_parser_push(c.parser.get(), p, left, &used);
        p += used;
        left -= used;
        if (size <= 0) continue;
        const PXX_frame *f = reinterpret_cast<const PXX_frame *>(c.parser->buf);
        Request req;
        req.code = f->code;
        req.param = f->param;
        req.status = f->status;
        // Copied out, since f points into the parser's buffer, which the next push reuses.
        req.payload.assign(PXX_frame_payload(f), PXX_frame_payload(f) + PXX_frame_payload_len(f));
        handleRequest(c, req);
    }
}

void Simulator::serveClient(Client &c)
{
    // Blocking in the read answers a request as soon as it is there, as an instrument
    // does; the line's end or a close (a shut-down) ends the thread.
    uint8_t buf[16384];
    for (;;) {
        ssize_t n = recv(c.sock, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        // Taken after recv, so a client with nothing to say does not hold up the others.
        std::lock_guard<std::mutex> g(serve_lock_);
        if (n <= 0 || c.fd < 0) {
            closeClient(c);
            break;
        }
        arrive(c, buf, int(n));
        if (c.fd < 0) break;
    }
    wake(); // the sim thread lets the client go
}

// Each pass copies the shared state, tidies the client list, sends events and due bytes, then
// sleeps in poll until a descriptor or a timeout calls. No other thread changes clients_ while
// this one runs.
void Simulator::run()
{
    int64_t last_chatter = 0;
    for (;;) {
        bool chatter, drop;
        int listen_fd, master;
        std::vector<Instrument::Event> events;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (!running_) break;
            chatter = chatter_;
            drop = drop_;
            listen_fd = listen_fd_;
            master = pty_master_;
            events.swap(pending_events_);
        }
        if (drop) {
            std::lock_guard<std::mutex> g(serve_lock_);
            for (auto &c : clients_) closeClient(*c);
            // The copy names a descriptor just closed; kept, it would be made into a new pty
            // client below.
            master = -1;
        }
        // A closed TCP client goes once its reader thread has ended.
        for (auto &c : clients_) {
            if (c->pty || !c->reader.joinable()) continue;
            bool closed;
            {
                std::lock_guard<std::mutex> g(serve_lock_);
                closed = c->fd < 0;
            }
            if (!closed) continue;
            // Joined without serve_lock_, which the reader may still need to finish.
            c->reader.join();
            close(c->sock);
            c->sock = -1;
        }
        std::unique_lock<std::mutex> serving(serve_lock_);
        // The pty is one client for as long as it exists.
        bool have_pty = false;
        for (auto &c : clients_)
            if (c->pty && c->fd >= 0 && c->fd == master) have_pty = true;
        if (master >= 0 && !have_pty) {
            auto c = std::make_unique<Client>();
            c->fd = master;
            c->pty = true;
            clients_.push_back(std::move(c));
        }
        // A closed TCP client stays in the list until its thread is joined, because that thread
        // still uses the object.
        clients_.erase(
            std::remove_if(clients_.begin(), clients_.end(),
                           [](const std::unique_ptr<Client> &c) { return c->fd < 0 && !c->reader.joinable(); }),
            clients_.end());
        readPtyWatch();
        {
            std::lock_guard<std::mutex> g(lock_);
            client_count_ = int(std::count_if(clients_.begin(), clients_.end(),
                                              [](const std::unique_ptr<Client> &c) { return c->fd >= 0; }));
            // Counts consoles, not lines: two TCP clients and a pty nobody has opened give 3
            // clients but 2 consoles.
            line_use_.consoles =
                int(std::count_if(clients_.begin(), clients_.end(),
                                  [](const std::unique_ptr<Client> &c) { return c->fd >= 0 && !c->pty; })) +
                (pty_master_ >= 0 ? pty_openers_ : 0);
            // drop is the copy from the start of the pass, so if it was false, a dropLine made
            // since then keeps its flag for the next pass.
            if (drop) drop_ = false;
            cond_.notify_all();
        }
        for (auto &e : events)
            for (auto &c : clients_) sendFrame(*c, e.code, 0, e.status, e.payload, 0, -1, 0, true);
        if (chatter && now_ms() - last_chatter >= kChatterPeriodMs) {
            last_chatter = now_ms();
            static const Bytes noise = {0x00, 0x51, 0x56, 0x13, 0x7F, 0x45, 0x4C};
            for (auto &c : clients_) {
                // Placed in out without a flush, so sendFrame finds the queue occupied and puts
                // its frame behind the noise.
                c->out.insert(c->out.end(), noise.begin(), noise.end());
                sendFrame(*c, kChatterCode, 0, 0, Bytes{'n', 'o', 'i', 's', 'e'}, 0);
            }
        }

        // Comes before the poll set is built, because it can fill out, which asks for POLLOUT, and
        // can close clients.
        const int held = releaseDue();
        std::vector<pollfd> fds;
        fds.push_back({wake_fd_, POLLIN, 0});
        if (listen_fd >= 0) fds.push_back({listen_fd, POLLIN, 0});
        int watch;
        {
            std::lock_guard<std::mutex> g(lock_);
            watch = pty_watch_;
        }
        // A console's open or close wakes the loop, which takes it before its bytes.
        if (watch >= 0) fds.push_back({watch, POLLIN, 0});
        // The clients' entries follow in the order of clients_, so the loop after the poll can
        // match them by index.
        size_t first_client = fds.size();
        // A TCP client's bytes are its reader thread's; here only what waits for room.
        for (auto &c : clients_) {
            const short out = c->out.empty() ? 0 : POLLOUT;
            if (c->pty)
                fds.push_back({c->fd, short(POLLIN | out), 0});
            else
                fds.push_back({out && c->fd >= 0 ? c->fd : -1, out, 0});
        }
        // Reader threads need the lock to serve their clients while this thread sleeps.
        serving.unlock();
        // -1 sleeps until something happens. With chatter on it is 20 ms, and bytes due in 5 ms
        // shorten it to 5.
        int timeout = chatter ? kChatterPeriodMs : -1;
        if (held >= 0 && (timeout < 0 || held < timeout)) timeout = held;
        int r = poll(fds.data(), nfds_t(fds.size()), timeout);
        if (r < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            uint64_t v;
            // Resets the counter; left above 0, it would make the following polls return at once.
            ssize_t n = read(wake_fd_, &v, sizeof v);
            (void)n;
        }
        if (listen_fd >= 0 && (fds[1].revents & POLLIN)) {
            // On Linux the new socket does not inherit the listener's non-blocking mode, and
            // serveClient relies on a blocking recv.
            int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                int one = 1;
                // Small frames go out at once instead of waiting for the previous one to be
                // acknowledged.
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                auto c = std::make_unique<Client>();
                c->fd = c->sock = fd;
                {
                    std::lock_guard<std::mutex> g(lock_);
                    newSession();
                }
                // The object is on the heap, so the reference held by its reader stays good when
                // clients_ grows or shrinks.
                Client *client = c.get();
                c->reader = std::thread([this, client] { serveClient(*client); });
                clients_.push_back(std::move(c));
            }
        }
        // An open resets the request count, so it must be taken before the console's first bytes
        // are handled, or that request would drop out of the count.
        readPtyWatch();
        serving.lock();
        for (size_t i = 0; i + first_client < fds.size() && i < clients_.size(); ++i) {
            Client &c = *clients_[i];
            short re = fds[i + first_client].revents;
            // A reader may have closed its client during the poll, and sockets with nothing to
            // send were entered as -1; neither has an event to handle here.
            if (c.fd < 0 || c.fd != fds[i + first_client].fd) continue;
            if (re & POLLOUT) flush(c);
            if (!c.pty || !(re & (POLLIN | POLLHUP | POLLERR))) continue;
            uint8_t buf[16384];
            ssize_t n = read(c.fd, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) continue;
            if (n < 0) continue;
            arrive(c, buf, int(n));
        }
    }
}

} // namespace orvsim
