#ifndef ORVANE_DEVICEUI_DELAYED_CALL_H
#define ORVANE_DEVICEUI_DELAYED_CALL_H

#include <functional>

class QObject;

// Calls `call` once, `ms` milliseconds from now, from a single-shot timer that is
// `owner`'s own child; nothing is called once `owner` is gone. Tabs, pages and
// wizards delay their calls only so: the timer event reaches a child of the tab,
// so a window the call opens belongs to the tab's panel. QTimer::singleShot with a
// delay fires on a timer of Qt's own that is nobody's child, and the panel would
// not know the window. A call whose time comes while a command on the GUI thread
// waits for its answer (PXXWait) is made once that wait is over.
void callAfter(int ms, QObject *owner, std::function<void()> call);

#endif
