#ifndef ORVANE_INSTRUMENTS_COMMON_STOREDDATA_LOST_LINE_H
#define ORVANE_INSTRUMENTS_COMMON_STOREDDATA_LOST_LINE_H

// What a record-by-record run (a read, an export, an upload) tells when the
// instrument's line ended it: how far it came. StoredDataFrame::run says it for
// its runs; a loop of a page's own stops at its first failed call once the line
// is down (Protocol::online() false) or silent (storeddata::Silence) and says it
// through here:
//
//     if (!p10->stabLogRead(n, position, entry)) {
//         if (!p10->online() || silence.decide()) {
//             storeddata::tellLineLost(this, tr("Stored data"), storeddata::Lost::Read, done, count, what);
//             break;
//         }
//         ...
//     }

#include <QString>

class QWidget;

namespace storeddata {

enum class Lost {
    Read,   // "... were read."
    Export, // "... were read; the export ended there." (each file's end is told beside it)
    Upload, // "... were uploaded."
};

// "The connection to the instrument was lost: <done> of <count> <what> were ..."
QString lineLostText(Lost run, int done, int count, const QString &what);
// The text on "DEVICES" and in a warning box titled `title` over `parent`.
void tellLineLost(QWidget *parent, const QString &title, Lost run, int done, int count, const QString &what);

} // namespace storeddata

#endif
