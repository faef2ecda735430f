// PIN pairing: while a connect runs, an agent on the system bus answers BlueZ's PIN
// request for that one device with the connection's PIN. Requests for other devices,
// and calls that do not come from BlueZ itself, are refused.

#include "link/bt_ms.h"

#include "link/log.h"
#include "link/poll_util.h"
#include "link/utils.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <thread>
#include <unistd.h>
#include <vector>

int bt_agent_register(const char *address, const char *pin);
void bt_agent_unregister(int token);

namespace {

const char *kModule = "BT";
const char *kAgentPath = "/org/orvane/bt_agent";
// Connects waiting at once; beyond this bt_agent_table_add returns 0.
const int kTableMax = 64;
// The longest a connect is held up by ensure_agent while the agent registers.
const int kRegisterWaitMs = 3000;

// One waiting connect. The address field takes 17 characters and the terminator, the PIN field 31
// and the terminator.
struct pending_pin {
    int token;
    char address[18];
    char pin[32];
};

// Guards g_table and g_next_token. It is never held together with agent::lock, so the two need no
// order between them.
std::mutex g_table_lock;
std::vector<pending_pin> g_table;
int g_next_token = 1;

// The agent on the bus: one thread, running while any connect waits for its PIN.
struct agent {
    std::mutex lock;
    std::condition_variable cond;
    std::thread thread;
    // Stays true after a failed registration, though the thread has returned, until stop_agent
    // joins it. Until then ensure_agent reports the failure without trying again.
    bool running = false;
    bool settled = false;  // registration finished, one way or the other
    bool registered = false;
    int stop_fd = -1;
    std::string bluez_owner;  // the unique bus name of BlueZ, the only caller answered
};

agent &the_agent()
{
    static agent *a = new agent();
    return *a;
}

bool from_bluez(sd_bus_message *m)
{
    const char *sender = sd_bus_message_get_sender(m);
    agent &a = the_agent();
    std::lock_guard<std::mutex> g(a.lock);
    // An empty owner matches nobody, so calls are refused until BlueZ's bus name is known.
    return sender && !a.bluez_owner.empty() && a.bluez_owner == sender;
}

int reject(sd_bus_message *m) { return sd_bus_reply_method_errorf(m, "org.bluez.Error.Rejected", "Refused"); }

int on_request_pin(sd_bus_message *m, void *, sd_bus_error *)
{
    const char *device = nullptr;
    if (!from_bluez(m) || sd_bus_message_read(m, "o", &device) < 0 || !device) return reject(m);
    char pin[32];
    if (bt_agent_answer_pin(device, pin, sizeof pin) != 0) return reject(m);
    int r = sd_bus_reply_method_return(m, "s", pin);
    explicit_bzero(pin, sizeof pin);
    return r;
}

int on_nothing(sd_bus_message *m, void *, sd_bus_error *) { return sd_bus_reply_method_return(m, ""); }
int on_refused(sd_bus_message *m, void *, sd_bus_error *) { return reject(m); }

// RequestPinCode is the one request that can be granted. Passkey, confirmation and authorisation
// requests are refused, while the notifications get an empty reply so that the caller's method
// call completes.
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Release", "", "", on_nothing, 0),
    SD_BUS_METHOD("RequestPinCode", "o", "s", on_request_pin, 0),
    SD_BUS_METHOD("DisplayPinCode", "os", "", on_nothing, 0),
    SD_BUS_METHOD("RequestPasskey", "o", "u", on_refused, 0),
    SD_BUS_METHOD("DisplayPasskey", "ouq", "", on_nothing, 0),
    SD_BUS_METHOD("RequestConfirmation", "ou", "", on_refused, 0),
    SD_BUS_METHOD("RequestAuthorization", "o", "", on_refused, 0),
    SD_BUS_METHOD("AuthorizeService", "os", "", on_refused, 0),
    SD_BUS_METHOD("Cancel", "", "", on_nothing, 0),
    SD_BUS_VTABLE_END,
};

// Wakes ensure_agent. Both flags change under the lock, so the waiter never sees settled without
// the matching result.
void settle(agent &a, bool registered)
{
    std::lock_guard<std::mutex> g(a.lock);
    a.settled = true;
    a.registered = registered;
    a.cond.notify_all();
}

void agent_thread(int stop_fd)
{
    agent &a = the_agent();
    sd_bus *bus = nullptr;
    sd_bus_slot *slot = nullptr;
    sd_bus_error err = SD_BUS_ERROR_NULL;
    int r = sd_bus_open_system(&bus);
    if (r < 0) {
        log_write(kModule, "BT pairing agent: no system bus (%s)\n", std::strerror(-r));
        settle(a, false);
        return;
    }
    const char *owner = nullptr;
    sd_bus_message *reply = nullptr;
    r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                           &err, &reply, "s", "org.bluez");
    if (r >= 0 && sd_bus_message_read(reply, "s", &owner) >= 0 && owner) {
        // The name points into the reply, so it is copied before the reply is released. It is also
        // stored before the agent registers, since from_bluez needs it for the first request.
        std::lock_guard<std::mutex> g(a.lock);
        a.bluez_owner = owner;
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&err);
    // The object is exported before RegisterAgent, so that BlueZ finds its methods as soon as it
    // knows the path.
    if (r >= 0) r = sd_bus_add_object_vtable(bus, &slot, kAgentPath, "org.bluez.Agent1", kVtable, nullptr);
    if (r >= 0)
        r = sd_bus_call_method(bus, "org.bluez", "/org/bluez", "org.bluez.AgentManager1", "RegisterAgent", &err,
                               nullptr, "os", kAgentPath, "KeyboardDisplay");
    if (r < 0) {
        log_write(kModule, "BT pairing agent not registered (%s)\n", err.message ? err.message : std::strerror(-r));
        sd_bus_error_free(&err);
        sd_bus_slot_unref(slot);
        sd_bus_flush_close_unref(bus);
        settle(a, false);
        return;
    }
    // BlueZ asks the default agent when a connect starts the pairing.
    if (sd_bus_call_method(bus, "org.bluez", "/org/bluez", "org.bluez.AgentManager1", "RequestDefaultAgent", &err,
                           nullptr, "o", kAgentPath) < 0)
        log_write(kModule, "BT pairing agent is not the default (%s)\n", err.message ? err.message : "");
    sd_bus_error_free(&err);
    // Reported as registered even when the default request failed; that failure is only logged.
    settle(a, true);

    for (;;) {
        r = sd_bus_process(bus, nullptr);
        if (r < 0) break;
        // A positive result means work was done and more may be queued inside the bus. Polling now
        // could sleep on a message already read from the socket.
        if (r > 0) continue;
        uint64_t usec = 0;
        int timeout = -1;
        // The bus gives an absolute monotonic time in microseconds, poll wants milliseconds from
        // now. Rounding up avoids waking too early: 1500 microseconds left gives 2 ms. Without a
        // deadline the timeout stays -1 and poll waits for a descriptor.
        if (sd_bus_get_timeout(bus, &usec) >= 0 && usec != UINT64_MAX) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            uint64_t n = uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
            timeout = usec > n ? int((usec - n + 999) / 1000) : 0;
        }
        pollfd p[2] = {{sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0}, {stop_fd, POLLIN, 0}};
        if (poll_restarting(p, 2, timeout) < 0 || (p[1].revents & POLLIN)) break;
    }
    sd_bus_call_method(bus, "org.bluez", "/org/bluez", "org.bluez.AgentManager1", "UnregisterAgent", &err, nullptr,
                       "o", kAgentPath);
    sd_bus_error_free(&err);
    sd_bus_slot_unref(slot);
    sd_bus_flush_close_unref(bus);
}

// Starts the agent when it is not running; true when it is registered with BlueZ.
bool ensure_agent()
{
    agent &a = the_agent();
    std::unique_lock<std::mutex> g(a.lock);
    if (!a.running) {
        a.stop_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (a.stop_fd < 0) return false;
        // Clears the outcome of an earlier run, which would otherwise satisfy the wait below at
        // once.
        a.settled = a.registered = false;
        try {
            a.thread = std::thread(agent_thread, a.stop_fd);
        } catch (...) {
            close(a.stop_fd);
            a.stop_fd = -1;
            return false;
        }
        a.running = true;
    }
    // The wait releases the lock, which the new thread needs in settle. On a timeout registered is
    // still false and the caller gets a failure.
    a.cond.wait_for(g, std::chrono::milliseconds(kRegisterWaitMs), [&] { return a.settled; });
    return a.registered;
}

void stop_agent()
{
    agent &a = the_agent();
    std::thread t;
    int fd;
    {
        std::lock_guard<std::mutex> g(a.lock);
        if (!a.running) return;
        a.running = false;
        // Thread and descriptor are taken over under the lock, but the join happens outside it:
        // the agent thread takes the same lock in settle and from_bluez, and would otherwise never
        // finish.
        t = std::move(a.thread);
        fd = a.stop_fd;
        a.stop_fd = -1;
    }
    eventfd_signal(fd);
    if (t.joinable()) t.join();
    // Closed only after the join, as the thread polls this descriptor until it ends.
    close(fd);
}

} // namespace

int bt_agent_table_add(const char *address, const char *pin)
{
    if (!address || !pin) return 0;
    std::lock_guard<std::mutex> g(g_table_lock);
    if (int(g_table.size()) >= kTableMax) return 0;
    pending_pin p{};
    p.token = g_next_token++;
    if (g_next_token <= 0) g_next_token = 1;
    utils_copy_text(p.address, sizeof p.address, address);
    utils_copy_text(p.pin, sizeof p.pin, pin);
    g_table.push_back(p);
    // Wipes the local copy; the table's copy stays until bt_agent_table_remove.
    explicit_bzero(p.pin, sizeof p.pin);
    return g_table.back().token;
}

void bt_agent_table_remove(int token)
{
    std::lock_guard<std::mutex> g(g_table_lock);
    for (auto it = g_table.begin(); it != g_table.end(); ++it) {
        // A token that is not in the table, such as 0, changes nothing.
        if (it->token != token) continue;
        explicit_bzero(it->pin, sizeof it->pin);
        g_table.erase(it);
        return;
    }
}

int bt_agent_answer_pin(const char *device_path, char *pin, int size)
{
    if (!device_path || !pin || size <= 0) return -1;
    pin[0] = 0;
    // ".../dev_AA_BB_CC_DD_EE_FF"
    const char *last = std::strrchr(device_path, '/');
    last = last ? last + 1 : device_path;
    // Exactly 21 characters are required, so the loop below stays within the text.
    // "dev_AA_BB_CC_DD_EE_FF" becomes "AA:BB:CC:DD:EE:FF".
    if (std::strncmp(last, "dev_", 4) != 0 || std::strlen(last) != 4 + 17) return -1;
    char address[18];
    for (int i = 0; i < 17; ++i) address[i] = last[4 + i] == '_' ? ':' : last[4 + i];
    address[17] = 0;
    std::lock_guard<std::mutex> g(g_table_lock);
    // Searched from the newest entry, so when two connects wait for one address the later PIN is
    // given.
    for (auto it = g_table.rbegin(); it != g_table.rend(); ++it) {
        if (strcasecmp(it->address, address) != 0) continue;
        utils_copy_text(pin, size_t(size), it->pin);
        return 0;
    }
    return -1;
}

int bt_agent_register(const char *address, const char *pin)
{
    // The PIN is in the table before the agent starts, so even an immediate request finds it.
    int token = bt_agent_table_add(address, pin);
    if (token <= 0) return 0;
    if (!ensure_agent()) {
        // Takes the entry back and, when no other connect waits, also stops the agent, which lets
        // a later connect start it afresh.
        bt_agent_unregister(token);
        return 0;
    }
    return token;
}

void bt_agent_unregister(int token)
{
    bt_agent_table_remove(token);
    bool empty;
    {
        std::lock_guard<std::mutex> g(g_table_lock);
        empty = g_table.empty();
    }
    // The agent serves all waiting connects, so only the removal that leaves the table empty stops
    // it.
    if (empty) stop_agent();
}
