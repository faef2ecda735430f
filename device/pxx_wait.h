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

private:
    static int m_nest_depth;
};

#endif
