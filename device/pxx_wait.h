#ifndef ORVANE_DEVICE_PXX_WAIT_H
#define ORVANE_DEVICE_PXX_WAIT_H

#include <functional>

class QObject;

// Spins the GUI event loop for a moment while device events are held back: a
// device that receives an event meanwhile only queues it.
//
// A command made on the GUI thread that waits longer than a moment for its answer
// keeps the window alive through wait(): the link waits in slices and calls it
// between them (PXX_set_thread_idle_wait, which every PXXDevice sets for the GUI
// thread). Between slices the window repaints and timers and queued calls run;
// user input waits, and so do the devices' events, which are delivered in order
// once the command has returned. The wait's end is the link's, exactly as without
// the slices.
//
// Nothing may send a command from inside a wait: it would be written between
// another command's write and its answer (the link refuses it: -1, a log line). So
// a timer, poll or queued call on the GUI thread that sends commands (a tab's
// poll, a delayed call, a worker's result that asks for more, a new tab's first
// reads) looks at idleLoopActive() first and, when a wait runs, puts itself off
// with callWhenDone(); that holds for a wait on any connection.
class PXXWait {
public:
    PXXWait() = delete;

    // The link's wait callback. (conn, ms waited, PXX_IDLE_SLICE) between the slices
    // of a command's wait: processes pending events (no user input, at most 100 ms);
    // (conn, ms, PXX_IDLE_DONE) once the command is over: hands on what was put
    // off. Any other call (0, 0, 0) is a wait of its own, which does both.
    static int wait(int conn, int waitedMs, int phase);
    // True while a wait() runs events.
    static bool idleLoopActive();
    // How long the command whose wait runs has waited so far; -1 outside a wait.
    static int waitedMs() { return m_waited_ms; }

    // Asks for `member` (a slot or Q_INVOKABLE without arguments) of `receiver` to
    // be invoked, queued, once the command whose wait runs is over (at once when
    // none runs); the device uses this to hand on what it held back. Several
    // requests for one receiver give one call. GUI thread only.
    static void callWhenDone(QObject *receiver, const char *member);
    // The same with a call of its own, made in `receiver`'s thread while it lives;
    // one call for several requests with one receiver and one key (a poll that
    // fires again meanwhile), in the order they were first asked.
    static void callWhenDone(QObject *receiver, const char *key, std::function<void()> call);

    // While a Watch lives, its function hears every slice of a command's wait on
    // the GUI thread, with the ms waited so far, before events run, and -1 once the
    // command is over (a progress dialog that says what it waits for).
    class Watch {
    public:
        explicit Watch(std::function<void(int waitedMs)> fn);
        ~Watch();
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;

    private:
        std::function<void(int)> fn_;
        friend class PXXWait;
    };

    // Every loop that runs events from inside a slot (a read or an upload that
    // keeps its window alive) goes through here, so that the shell can tell when
    // no such loop is on the stack. A retired device panel is deleted only from
    // the outermost event loop about to wait (or a zero-time timer at level 0),
    // with no pump() or wait() running and no modal window of the panel open: a
    // slot, even one called outside any loop, may retire its panel, pump, and use
    // `this` until it returns; events run any other way at level 0 may delete it.
    // Device events are delivered as usual. `flags` are QEventLoop's.
    static void pump(int maxMs, int flags = 0);
    // True while a pump() or a wait() runs.
    static bool pumpActive();
    // How many pump()s (and wait()s) are on the stack: with the event loop's level,
    // how deep the code running events now is nested.
    static int pumpDepth() { return m_pump_depth; }

private:
    static void handOn();
    static void tellWatches(int waitedMs);

    static int m_nest_depth;
    static int m_pump_depth;
    static int m_waited_ms;
};

#endif
