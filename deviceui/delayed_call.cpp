#include "deviceui/delayed_call.h"

#include "device/pxx_wait.h"

#include <QTimer>

void callAfter(int ms, QObject *owner, std::function<void()> call)
{
    if (!owner || !call) return;
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, call = std::move(call)] {
        // Its commands would go into another command's wait: it fires again, from
        // its own timer, once that is over.
        if (PXXWait::idleLoopActive()) {
            PXXWait::callWhenDone(timer, "callAfter", [timer] { timer->start(0); });
            return;
        }
        // Asked to go first: a call that deletes the owner takes the timer with it.
        timer->deleteLater();
        call();
    });
    timer->start(ms < 0 ? 0 : ms);
}
