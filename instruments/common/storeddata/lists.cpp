/*
 * Turns a list's description into the settings of a frame run and downloads its records with
 * retries. readList and exportList start from runOf, fetch through fetchTold inside the run, and
 * call logIndexFailure once the run is over.
 */
#include "instruments/common/storeddata/lists.h"

#include "app/console.h"

#include <QCoreApplication>

namespace storeddata {

StoredDataFrame::Run runOf(const StoredList &l, bool exporting)
{
    StoredDataFrame::Run r;
    r.list = l.list;
    r.what = l.what;
    r.label = exporting ? l.saveLabel : l.readLabel;
    r.cancelLine = exporting ? l.saveCancel : l.readCancel;
    // An export needs both flags for progress events; a plain read looks at progressEvents alone.
    r.progressEvents = l.progressEvents && (!exporting || l.exportProgressEvents);
    r.exporting = exporting;
    r.maxIds = l.maxIds;
    r.labelBase = l.labelBase;
    r.indexFailLine = l.indexFailed;
    r.warnIndexFailure = true;
    return r;
}

void logIndexFailure(const StoredList &l, const StoredDataFrame::Outcome &o)
{
    // The instrument's own log name, which no console channel shows.
    if (o.indexFailed && !l.indexFailed.isEmpty()) Console::log("DEV_LOG", l.indexFailed);
}

bool fetchTold(StoredDataFrame *frame, const StoredList &l, int id, void *rec, int size)
{
    // With tries at 0 nothing is downloaded and the result is false.
    for (int t = 0; t < l.tries; ++t) {
        if (frame->fetch(l.kind, id, rec, size)) return true;
        // Another try could only fail as well; the run tells the lost line.
        if (frame->lineEnded()) return false;
    }
    // A list with a single try says nothing here and just returns false. The id is shown unsigned,
    // so -1 reads 4294967295.
    if (l.tries > 1)
        StoredDataFrame::say(QCoreApplication::translate("StoredDataFrame",
                                                         "Record %1 of the %2 did not arrive whole in %3 tries and "
                                                         "was skipped.")
                                 .arg(QString::number(uint32_t(id)), l.what)
                                 .arg(l.tries));
    return false;
}

} // namespace storeddata
