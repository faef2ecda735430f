#include "device/pxx_wait.h"

#include "link/pxx_comm.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <vector>

int PXXWait::m_nest_depth = 0;
int PXXWait::m_pump_depth = 0;
int PXXWait::m_waited_ms = -1;

namespace {

struct PendingCall {
    QPointer<QObject> receiver;
    const char *key;
    std::function<void()> call; // empty: invoke the member named `key`
};

QVector<PendingCall> &pendingCalls()
{
    static QVector<PendingCall> calls;
    return calls;
}

std::vector<PXXWait::Watch *> &watches()
{
    static std::vector<PXXWait::Watch *> all;
    return all;
}

bool onGuiThread() { return QCoreApplication::instance() && QThread::currentThread() == qApp->thread(); }

} // namespace

int PXXWait::wait(int, int waitedMs, int phase)
{
    if (!onGuiThread()) return 0;
    if (phase == PXX_IDLE_DONE) {
        m_waited_ms = -1;
        tellWatches(-1);
        handOn();
        return 0;
    }
    const bool slice = phase == PXX_IDLE_SLICE;
    if (slice) {
        m_waited_ms = waitedMs;
        tellWatches(waitedMs);
    }
    ++m_nest_depth;
    pump(100, QEventLoop::ExcludeUserInputEvents);
    --m_nest_depth;
    // A command's slices hold what was put off until the command is over.
    if (!slice) handOn();
    return 0;
}

void PXXWait::handOn()
{
    if (m_nest_depth != 0 || m_waited_ms >= 0 || pendingCalls().isEmpty()) return;
    QVector<PendingCall> calls;
    calls.swap(pendingCalls());
    for (const PendingCall &c : calls) {
        if (!c.receiver) continue;
        if (c.call)
            QMetaObject::invokeMethod(c.receiver, c.call, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(c.receiver, c.key, Qt::QueuedConnection);
    }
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
        if (c.receiver == receiver && !c.call && std::strcmp(c.key, member) == 0) return;
    pendingCalls().push_back({receiver, member, {}});
    handOn();
}

void PXXWait::callWhenDone(QObject *receiver, const char *key, std::function<void()> call)
{
    if (!receiver || !key || !call) return;
    for (const PendingCall &c : pendingCalls())
        if (c.receiver == receiver && c.call && std::strcmp(c.key, key) == 0) return;
    pendingCalls().push_back({receiver, key, std::move(call)});
    handOn();
}

PXXWait::Watch::Watch(std::function<void(int)> fn) : fn_(std::move(fn)) { watches().push_back(this); }

PXXWait::Watch::~Watch()
{
    auto &all = watches();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (*it == this) {
            all.erase(it);
            break;
        }
}

void PXXWait::tellWatches(int waitedMs)
{
    // A watch may end another (its run ending in a nested loop): the list is read anew.
    const std::vector<Watch *> now = watches();
    for (Watch *w : now)
        if (std::find(watches().begin(), watches().end(), w) != watches().end() && w->fn_) w->fn_(waitedMs);
}
