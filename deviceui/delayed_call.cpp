#include "deviceui/delayed_call.h"

#include <QTimer>

void callAfter(int ms, QObject *owner, std::function<void()> call)
{
    if (!owner || !call) return;
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, call = std::move(call)] {
        // Asked to go first: a call that deletes the owner takes the timer with it.
        timer->deleteLater();
        call();
    });
    timer->start(ms < 0 ? 0 : ms);
}
