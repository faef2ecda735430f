#ifndef ORVANE_TESTS_SUPPORT_QUEUED_CALLS_H
#define ORVANE_TESTS_SUPPORT_QUEUED_CALLS_H

#include <QEvent>
#include <QHash>
#include <QObject>

namespace testsupport {

// Counts the queued calls (QEvent::MetaCall) each watched object receives: the GUI
// work a view coalesces runs on an object of its own (a list's "summary_fit", the
// console's "console_scroll", a record table's "row_widgets").
class QueuedCalls : public QObject {
public:
    void watch(QObject *o)
    {
        o->installEventFilter(this);
        counts[o] = 0;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall && counts.contains(watched)) ++counts[watched];
        return QObject::eventFilter(watched, event);
    }
    void reset()
    {
        for (auto it = counts.begin(); it != counts.end(); ++it) it.value() = 0;
    }
    QHash<QObject *, int> counts;
};

} // namespace testsupport

#endif
