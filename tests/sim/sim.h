#ifndef ORVANE_TESTS_SIM_SIM_H
#define ORVANE_TESTS_SIM_SIM_H

// Instrument simulator: speaks the device frame protocol over loopback TCP or a pty,
// identifies as any device type by its serial number, answers each generation's
// commands from records held in memory, pushes events and injects faults.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

namespace orvsim {

typedef std::vector<uint8_t> Bytes;

struct Request {
    uint16_t code = 0;
    uint16_t param = 0;  // bus address or time-out
    uint8_t status = 0;
    Bytes payload;
};

struct Reply {
    enum Kind { Answer, Refusal, Retry, Silence };
    Kind kind = Answer;
    int code = -1;  // -1: request code + 1000
    uint16_t param = 0;
    uint8_t status = 0;
    Bytes payload;

    static Reply ok(Bytes payload = {});
    static Reply ok(const void *data, size_t size);
    static Reply error(uint8_t status, Bytes payload = {});
    static Reply refuse();
    static Reply retry();
    static Reply silence();
};

class Instrument;
typedef std::function<Reply(Instrument &, const Request &)> Handler;

// The in-memory instrument one simulator plays. Handlers run with its lock held.
class Instrument {
public:
    const std::string &serial() const { return serial_; }
    int deviceType() const { return type_; }
    // A generation's own records, created on first use.
    template <class T>
    T &state()
    {
        auto &slot = states_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T *>(slot.get());
    }
    // An event frame sent after the current reply.
    void pushEvent(uint16_t code, Bytes payload, uint8_t status = 0);

private:
    friend class Simulator;
    std::string serial_;
    int type_ = 0;
    std::map<std::type_index, std::shared_ptr<void>> states_;
    struct Event {
        uint16_t code;
        Bytes payload;
        uint8_t status;
    };
    std::vector<Event> events_;
};

// A generation's command handlers. A generation registers them from a file of its
// own, e.g. tests/sim/sim_p12.cpp:
//     static orvsim::Generation p12({12}, [](orvsim::CommandTable &t) {
//         t.on(8001, [](orvsim::Instrument &in, const orvsim::Request &r) { ... });
//     });
// An empty type list means every device type.
class CommandTable {
public:
    void on(uint16_t code, Handler handler) { handlers[code] = std::move(handler); }
    std::map<uint16_t, Handler> handlers;
};

class Generation {
public:
    Generation(std::vector<int> device_types, const std::function<void(CommandTable &)> &fill);
};

// Handler of (device type, code): a generation's own first, then one for every type.
const Handler *findHandler(int device_type, uint16_t code);

// The device type the link's identification gives for a serial number.
int deviceTypeForSerial(const std::string &serial);

enum class Answer {
    Serial,       // answers the serial-number request 8007
    P1HighVoltage,  // answers only 1109 (reply 2109), as P1 instruments
    P2Version,    // answers only 1001 (reply 2001), as P2 instruments
};

struct Config {
    std::string serial = "C1234567";
    Answer answer = Answer::Serial;
};

// A configuration that identifies as the device type (1 to 24, 72).
Config configForType(int device_type);

enum class FaultKind {
    Silence,         // no answer
    Refuse,          // a refusal frame (12290)
    Status,          // the reply with status = value
    Retry,           // a retry frame (12289)
    Short,           // the reply payload cut to value bytes
    Oversize,        // value bytes appended to the reply payload
    CorruptHeader,   // a wrong header check
    CorruptPayload,  // a wrong payload check
    Drop,            // the line is dropped instead of answering
    DropAfter,       // the answer, then the line dropped (an instrument that restarts)
    Split,           // the reply's first value bytes at once, the rest pause_ms later
    Delay,           // the whole reply pause_ms late
    Mute,            // no answer to this request, nor to any other after it (the line stays up)
    Busy,            // the instrument works on it pause_ms: its reply and those after it wait their
                     // turn, while its events go out meanwhile
};

struct Fault {
    FaultKind kind = FaultKind::Silence;
    int count = -1;  // how many requests it takes; -1 for all
    int code = -1;   // the request code it applies to; -1 for any
    int value = 0;
    int skip = 0;    // matching requests answered normally first: skip 4 faults the 5th
    int pause_ms = 0;  // Split and Delay; whatever follows on the line waits its turn
};

class Simulator {
public:
    explicit Simulator(Config config = Config());
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Listens on 127.0.0.1 (port 0: an ephemeral port); returns the port, -1 on failure.
    int listenTcp(int port = 0);
    // Creates a pty pair; returns the slave's path, empty on failure.
    std::string openPty();
    std::string tcpConnString(int connect_timeout_ms = 1000) const;
    std::string ptyConnString() const;
    int port() const;
    std::string ptyPath() const;
    void stop();

    void addFault(const Fault &fault);
    void clearFaults();
    // A line that takes each_way_ms to carry bytes either way (a radio or routed link),
    // from the next byte on: requests reach the instrument that late and everything
    // it sends arrives that late, in order. 0 for a direct line.
    void setLineDelay(int each_way_ms);
    // Each piece of bytes the line carries takes up to jitter_ms more than the
    // delay, at random (a radio link), still in order.
    void setLineJitter(int jitter_ms);
    // A slow line (a radio link, a routed line): every reply, refusal and retry
    // frame `ms` late, beside any fault (a Delay's or Split's pause gets it added).
    void setReplyDelay(int ms);
    void dropLine();             // closes every client (TCP) or the pty now
    void setChatter(bool on);    // a stream of frames that never identify, and no answers
    void pushEvent(uint16_t code, Bytes payload, uint8_t status = 0);
    void setHandler(uint16_t code, Handler handler);  // this simulator only, before the tables
    void withInstrument(const std::function<void(Instrument &)> &fn);

    int requestCount(int code = -1) const;
    std::vector<Request> requests() const;
    // Waits until at least count requests with the code (-1 any) have arrived.
    bool waitForRequests(int count, int code, int timeout_ms) const;
    int clientCount() const;
    bool waitForClients(int count, int timeout_ms) const;

    // Who uses the line: the consoles on it now (TCP clients, and the pty while a
    // console holds its other side open), the number of the latest console to come
    // (from 1 on; 0 before any), and the requests that console sent so far.
    struct LineUse {
        int consoles = 0;
        int session = 0;
        int requests = 0;
    };
    LineUse lineUse() const;

private:
    struct Client;
    void run();
    // A TCP client's own thread: reads its requests as they come and answers them.
    void serveClient(Client &c);
    void takeBytes(Client &c, const uint8_t *data, int len);
    // The line's bytes reach the instrument now, or once the line delay has passed.
    void arrive(Client &c, const uint8_t *data, int len);
    void wake();
    void handleRequest(Client &c, const Request &r);
    // split_at >= 0 cuts the frame in two: split_at bytes at once, the rest
    // pause_ms later (split_at 0: all of it later).
    void sendFrame(Client &c, int code, uint16_t param, uint8_t status, const Bytes &payload,
                   int corrupt, int split_at = -1, int pause_ms = 0, bool event = false);
    // A whole frame onto a line with nothing queued: one call, no copy.
    void writeParts(Client &c, const uint8_t *head, const Bytes &payload, uint8_t check);
    void queueOut(Client &c, const uint8_t *data, size_t n, int64_t due_ms);
    // Moves what is due onto the line; returns ms until the next part is, -1 for none.
    int releaseDue();
    void flush(Client &c);
    void closeClient(Client &c);
    // Takes the pty's opens and closes that are waiting.
    void readPtyWatch();
    void newSession();  // lock_ held
    int unreadOnPty();  // bytes written to the pty that its other side has not read
    Reply answer(const Request &r);

    Config config_;
    mutable std::mutex lock_;
    mutable std::condition_variable cond_;
    Instrument instrument_;
    std::mutex instrument_lock_;
    std::vector<Fault> faults_;
    int reply_delay_ms_ = 0;
    std::map<uint16_t, Handler> overrides_;
    std::vector<Request> seen_;
    bool chatter_ = false;
    bool muted_ = false; // a Mute fault came: nothing is answered until clearFaults()
    bool drop_ = false;
    std::atomic<int> line_delay_ms_{0};
    std::atomic<int> line_jitter_ms_{0};
    std::atomic<unsigned> jitter_seed_{12345};
    // The delay of the next piece the line carries, jitter included.
    int lineDelayNow();
    std::vector<Instrument::Event> pending_events_;
    bool running_ = false;

    int wake_fd_ = -1;
    int listen_fd_ = -1;
    int port_ = 0;
    int pty_master_ = -1;
    int pty_slave_ = -1;
    // Opens and closes of the pty's other side: a console coming and going (the
    // simulator's own hold on it does not count).
    int pty_watch_ = -1;
    int pty_openers_ = 0;
    std::string pty_path_;
    LineUse line_use_;
    // Every client's line, its bytes out and held back, and the answering of its
    // requests; taken before lock_ and instrument_lock_.
    std::mutex serve_lock_;
    std::vector<std::unique_ptr<Client>> clients_; // the list: sim thread only
    int client_count_ = 0;
    std::thread thread_;
};

} // namespace orvsim

#endif
