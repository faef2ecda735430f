/*
 * Plays the Bluetooth backend of the link library with real file descriptors, so that the code
 * under test can wait on them and read them as usual. A test first scripts the shared Fake
 * (targets, devices to find, failures); the code under test then calls Lib through Fake::backend,
 * and the test reads back the noted connects, commands and agent calls. HCI replies are queued
 * into the socket pair before hci_send() returns, as no thread plays the controller. One
 * non-recursive mutex guards the containers, so code that holds it must not call Fake's own
 * locking methods.
 */
#ifndef ORVANE_TESTS_LINK_FAKE_BT_H
#define ORVANE_TESTS_LINK_FAKE_BT_H

// BlueZ's side played in memory: RFCOMM sockets that are loopback TCP sockets to a
// port chosen per device (or refused, or never answered), an adapter whose HCI socket
// is a packet socket pair with a scripted controller behind it, and a PIN agent that
// only notes what it was given.

#include "link/bt_ms.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace fakebt {

// Connect goes to the port stored with it, Refuse runs into a genuine refusal by the kernel, and
// Hang stays in progress. An address without a target counts as Refuse.
enum class Target { Connect, Refuse, Hang };

struct Found {
    std::string address;  // "AA:BB:CC:DD:EE:FF"
    uint32_t cod;
    std::string eir_name;     // carried in an extended result; empty: a plain result
    std::string remote_name;  // answered to a name request; empty: the request fails
    bool rssi = false;        // the RSSI form of the plain result
};

struct Command {
    uint16_t ogf, ocf;
    std::vector<uint8_t> param;
};

// HCI carries addresses with the last byte first: "AA:BB:CC:DD:EE:FF" becomes FF EE DD CC BB AA.
// Parts that do not parse stay 0.
inline void to_air(const std::string &text, uint8_t out[6])
{
    unsigned b[6] = {0};
    std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    for (int i = 0; i < 6; ++i) out[i] = uint8_t(b[5 - i]);
}

class Fake {
public:
    static Fake &get()
    {
        static Fake f;
        return f;
    }
    // Besides clearing the script, this closes the descriptors that the Fake owns: the
    // controller's end of the HCI pair and the pipe writers of hanging lines. Whoever still holds
    // the other ends sees a hang-up from then on.
    void reset()
    {
        std::lock_guard<std::mutex> g(m);
        stack_ok = true;
        adapter_id = 0;
        hci_open_fails = false;
        targets.clear();
        connects.clear();
        found.clear();
        commands.clear();
        agent_log.clear();
        hold_inquiry = false;
        inquiry_status = 0;
        if (controller >= 0) close(controller);
        controller = -1;
        next_token = 1;
        for (int w : hang_writers) close(w);
        hang_writers.clear();
    }
    // `port` counts only for Target::Connect. The address must be in upper case, because
    // rfcomm_connect() looks it up by the text it prints with %02X; "aa:bb:..." would not be found
    // and the connect would be refused.
    void target(const std::string &address, Target t, int port = 0)
    {
        std::lock_guard<std::mutex> g(m);
        targets[address] = {t, port};
    }
    // Returns a copy taken under the lock, so a test can look at it while another thread goes on
    // sending.
    std::vector<Command> sent()
    {
        std::lock_guard<std::mutex> g(m);
        return commands;
    }
    std::vector<std::string> agent()
    {
        std::lock_guard<std::mutex> g(m);
        return agent_log;
    }
    std::vector<std::string> connected()
    {
        std::lock_guard<std::mutex> g(m);
        return connects;
    }

    std::mutex m;
    std::atomic<bool> stack_ok{true};
    std::atomic<int> adapter_id{0};
    bool hci_open_fails = false;
    std::map<std::string, std::pair<Target, int>> targets;
    std::vector<std::string> connects;  // "address channel"
    std::vector<Found> found;           // what the inquiry finds, in order
    bool hold_inquiry = false;          // no inquiry complete until cancelled
    int inquiry_status = 0;             // the command status of the inquiry
    std::vector<Command> commands;
    std::vector<std::string> agent_log;  // "register address pin", "unregister token"
    // The controller's end of the HCI socket pair, owned here; the other end belongs to the caller
    // of hci_open(). -1 while none has been opened.
    int controller = -1;
    int next_token = 1;
    std::vector<int> hang_writers;

    // Defined after Lib, since it points to Lib's functions.
    static const bt_ms_backend backend;
};

struct Lib {
    // Sends one HCI event packet: the packet type 0x04, the event code, the length and the
    // parameters. The length is a single byte, so `params` may hold at most 255 bytes.
    // MSG_NOSIGNAL keeps a closed far end from killing the test with SIGPIPE.
    static void event(int fd, uint8_t code, const std::vector<uint8_t> &params)
    {
        std::vector<uint8_t> p = {0x04, code, uint8_t(params.size())};
        p.insert(p.end(), params.begin(), params.end());
        ssize_t r = send(fd, p.data(), p.size(), MSG_NOSIGNAL);
        (void)r;
    }
    // Command status event. The opcode goes low byte first: ogf 1 with ocf 0x0019 makes 0x0419,
    // sent as 19 04.
    static void status(int fd, int st, uint16_t ogf, uint16_t ocf)
    {
        uint16_t op = uint16_t((ogf << 10) | ocf);
        event(fd, 0x0F, {uint8_t(st), 1, uint8_t(op), uint8_t(op >> 8)});
    }
    // One inquiry result in the form that `code` asks for. The plain form has a scan mode byte and
    // the others an RSSI byte instead, so both come to 15 bytes; the extended form adds 240 bytes
    // of EIR and reaches 255, the most that event() can carry.
    static std::vector<uint8_t> result(const Found &f, uint8_t code)
    {
        uint8_t a[6];
        to_air(f.address, a);
        std::vector<uint8_t> r = {1};
        r.insert(r.end(), a, a + 6);
        r.push_back(1);  // page scan repetition mode
        r.push_back(0);  // period mode
        if (code == 0x02) r.push_back(0);  // scan mode
        r.push_back(uint8_t(f.cod));
        r.push_back(uint8_t(f.cod >> 8));
        r.push_back(uint8_t(f.cod >> 16));
        r.push_back(0x34);  // clock offset
        r.push_back(0x12);
        if (code != 0x02) r.push_back(0xC4);  // RSSI
        if (code == 0x2F) {
            std::vector<uint8_t> eir(240, 0);
            eir[0] = 2;  // flags
            eir[1] = 0x01;
            eir[2] = 0x06;
            // The length byte counts the type byte too: a name of 5 characters gives 6. The cap of
            // 200 keeps the name inside the 240 bytes, as it starts at offset 5.
            size_t n = std::min<size_t>(f.eir_name.size(), 200);
            eir[3] = uint8_t(n + 1);
            eir[4] = 0x09;
            std::memcpy(eir.data() + 5, f.eir_name.data(), n);
            r.insert(r.end(), eir.begin(), eir.end());
        }
        return r;
    }

    static int rfcomm_socket()
    {
        if (!Fake::get().stack_ok) {
            errno = EAFNOSUPPORT;
            return -1;
        }
        return socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    }
    // Takes the address in display order, unlike the HCI events, and notes the attempt before its
    // outcome is decided, so refused and hanging connects show in connected() as well.
    static int rfcomm_connect(int fd, const uint8_t address[6], int channel)
    {
        char text[18];
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1], address[2], address[3],
                      address[4], address[5]);
        Fake &f = Fake::get();
        std::pair<Target, int> t{Target::Refuse, 0};
        {
            std::lock_guard<std::mutex> g(f.m);
            f.connects.push_back(std::string(text) + " " + std::to_string(channel));
            auto it = f.targets.find(text);
            if (it != f.targets.end()) t = it->second;
        }
        if (t.first == Target::Hang) {
            // A line that never becomes writable: a pipe's reading end in its place.
            int p[2];
            if (pipe2(p, O_CLOEXEC) != 0) return -1;
            // The pipe end takes over the caller's descriptor number, so the caller goes on
            // waiting on the fd it already has.
            dup2(p[0], fd);
            close(p[0]);
            {
                std::lock_guard<std::mutex> g(f.m);
                f.hang_writers.push_back(p[1]);  // kept open, so that no hang-up shows
            }
            errno = EINPROGRESS;
            return -1;
        }
        int port = t.first == Target::Connect ? t.second : refused_port();
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
    // A loopback port that nobody listens on.
    static int refused_port()
    {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // With port 0 the kernel picks a free port, which getsockname() reads back. Closing the
        // socket leaves that port without a listener.
        bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
        close(s);
        return ntohs(a.sin_port);
    }
    static int adapter() { return Fake::get().adapter_id; }
    static int hci_open(int)
    {
        Fake &f = Fake::get();
        std::lock_guard<std::mutex> g(f.m);
        if (f.hci_open_fails) return -1;
        int sv[2];
        // SOCK_SEQPACKET keeps packet boundaries: each event() arrives as one read, as from an HCI
        // socket.
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return -1;
        // Only the latest HCI socket has a controller behind it; opening another one hangs up the
        // earlier.
        if (f.controller >= 0) close(f.controller);
        f.controller = sv[1];
        return sv[0];
    }
    // Notes the command, then queues the scripted answer. The command is told by `ocf` alone, and
    // one that is not handled below is noted but gets no reply. The return value is 0 even when
    // the reply reports a failure.
    static int hci_send(int, uint16_t ogf, uint16_t ocf, const void *param, int length)
    {
        Fake &f = Fake::get();
        std::lock_guard<std::mutex> g(f.m);
        const uint8_t *p = static_cast<const uint8_t *>(param);
        f.commands.push_back({ogf, ocf, std::vector<uint8_t>(p, p + length)});
        int c = f.controller;
        if (ocf == 0x0001) {  // inquiry
            status(c, f.inquiry_status, ogf, ocf);
            if (f.inquiry_status != 0) return 0;
            for (const Found &x : f.found) {
                // An EIR name decides first, so `rssi` has no effect on a device that has one.
                uint8_t code = !x.eir_name.empty() ? 0x2F : x.rssi ? 0x22 : 0x02;
                event(c, code, result(x, code));
            }
            if (!f.hold_inquiry) event(c, 0x01, {0});
        } else if (ocf == 0x0002) {  // inquiry cancel
            uint16_t op = uint16_t((ogf << 10) | ocf);
            // A cancel is answered by a command complete event with status 0; no inquiry complete
            // follows it.
            event(c, 0x0E, {1, uint8_t(op), uint8_t(op >> 8), 0});
        } else if (ocf == 0x0019 && length >= 6) {  // remote name
            status(c, 0, ogf, ocf);
            std::string name;
            for (const Found &x : f.found) {
                uint8_t a[6];
                to_air(x.address, a);
                // The loop does not stop at a match, so of two entries with the same address the
                // later one gives the name.
                if (std::memcmp(a, p, 6) == 0) name = x.remote_name;
            }
            // An unknown address and an empty remote name both fail with status 0x04. The event is
            // 1 + 6 + 248 = 255 bytes long, with the name padded by zeros or cut at 248.
            std::vector<uint8_t> r = {uint8_t(name.empty() ? 0x04 : 0)};
            r.insert(r.end(), p, p + 6);
            std::vector<uint8_t> n(248, 0);
            std::memcpy(n.data(), name.data(), std::min<size_t>(name.size(), 248));
            r.insert(r.end(), n.begin(), n.end());
            event(c, 0x07, r);
        }
        return 0;
    }
    static void hci_close(int fd) { close(fd); }
    static int agent_register(const char *address, const char *pin)
    {
        Fake &f = Fake::get();
        std::lock_guard<std::mutex> g(f.m);
        f.agent_log.push_back(std::string("register ") + address + " " + pin);
        // Tokens count up from 1 after each reset(), so a test can predict the number in
        // "unregister 1".
        return f.next_token++;
    }
    static void agent_unregister(int token)
    {
        Fake &f = Fake::get();
        std::lock_guard<std::mutex> g(f.m);
        f.agent_log.push_back("unregister " + std::to_string(token));
    }
};

// Filled by position: the order must follow the fields of bt_ms_backend.
inline const bt_ms_backend Fake::backend = {
    Lib::rfcomm_socket, Lib::rfcomm_connect, Lib::adapter,        Lib::hci_open,
    Lib::hci_send,      Lib::hci_close,      Lib::agent_register, Lib::agent_unregister,
};

} // namespace fakebt

#endif
