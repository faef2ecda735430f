#include "device/pxx_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QVector>

#include <cstring>

int PXXWait::m_nest_depth = 0;
int PXXWait::m_pump_depth = 0;

namespace {

struct PendingCall {
    QPointer<QObject> receiver;
    const char *member;
};

QVector<PendingCall> &pendingCalls()
{
    static QVector<PendingCall> calls;
    return calls;
}

} // namespace

int PXXWait::wait(int, int, int)
{
    ++m_nest_depth;
    pump(100, QEventLoop::ExcludeUserInputEvents);
    --m_nest_depth;
    if (m_nest_depth == 0 && !pendingCalls().isEmpty()) {
        QVector<PendingCall> calls;
        calls.swap(pendingCalls());
        for (const PendingCall &c : calls)
            if (c.receiver) QMetaObject::invokeMethod(c.receiver, c.member, Qt::QueuedConnection);
    }
    return 0;
}

bool PXXWait::idleLoopActive() { return m_nest_depth != 0; }

void PXXWait::pump(int maxMs, int flags)
{
    ++m_pump_depth;
    QCoreApplication::processEvents(QEventLoop::ProcessEventsFlags(flags), maxMs);
    --m_pump_depth;
}

bool PXXWait::pumpActive() { return m_pump_depth != 0; }

void PXXWait::callWhenDone(QObject *receiver, const char *member)
{
    if (!receiver || !member) return;
    for (const PendingCall &c : pendingCalls())
        if (c.receiver == receiver && std::strcmp(c.member, member) == 0) return;
    pendingCalls().push_back({receiver, member});
}
