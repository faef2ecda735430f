#ifndef ORVANE_DEVICE_PXX_WAIT_H
#define ORVANE_DEVICE_PXX_WAIT_H

class QObject;

// Spins the GUI event loop for a moment while device events are held back: a
// device that receives an event meanwhile only queues it.
class PXXWait {
public:
    PXXWait() = delete;

    // Processes pending events once (no user input, at most 100 ms). The three
    // arguments are ignored; the signature is the link library's wait callback.
    static int wait(int, int, int);
    // True while a wait() runs.
    static bool idleLoopActive();

    // Asks for `member` (a slot or Q_INVOKABLE without arguments) of `receiver` to
    // be invoked, queued, once the outermost wait() has returned; the device uses
    // this to hand on what it held back. Several requests for one receiver give
    // one call. GUI thread only.
    static void callWhenDone(QObject *receiver, const char *member);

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
    static int m_nest_depth;
    static int m_pump_depth;
};

#endif
