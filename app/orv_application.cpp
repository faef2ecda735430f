/*
 * Keeps, per thread, the stack of events being delivered, and a count shared by all threads.
 * notify() pushes an entry, hands the event to Qt and pops the entry on return, so a delivery
 * started inside a handler lies above the one that caused it.
 */
#include "app/orv_application.h"

#include <QThread>

#include <atomic>

namespace {

thread_local std::vector<OrvApplication::Delivery> t_deliveries;
std::atomic<quint64> g_delivered{0};

// Pops its delivery however the handler leaves.
struct Serving {
    explicit Serving(QObject *receiver, QEvent::Type type) { t_deliveries.push_back({receiver, type}); }
    ~Serving() { t_deliveries.pop_back(); }
    Serving(const Serving &) = delete;
    Serving &operator=(const Serving &) = delete;
};

} // namespace

OrvApplication::OrvApplication(int &argc, char **argv) : QApplication(argc, argv) {}

OrvApplication::~OrvApplication() = default;

bool OrvApplication::notify(QObject *receiver, QEvent *event)
{
    if (!receiver || !event) return QApplication::notify(receiver, event);
    // Receivers living on another thread than the application object's are not counted. Relaxed
    // order is enough because the counter guards no other data.
    if (receiver->thread() == thread()) g_delivered.fetch_add(1, std::memory_order_relaxed);
    const Serving serving(receiver, event->type());
    return QApplication::notify(receiver, event);
}

const std::vector<OrvApplication::Delivery> &OrvApplication::deliveries() { return t_deliveries; }

quint64 OrvApplication::delivered() { return g_delivered.load(std::memory_order_relaxed); }
