#ifndef ORVANE_TESTS_QT_EVENTS_H
#define ORVANE_TESTS_QT_EVENTS_H

#include <QCoreApplication>
#include <QEvent>

namespace testsupport {

// Runs posted events, deferred deletions among them.
inline void drain()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace testsupport

#endif
