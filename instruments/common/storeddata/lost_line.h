#ifndef ORVANE_INSTRUMENTS_COMMON_STOREDDATA_LOST_LINE_H
#define ORVANE_INSTRUMENTS_COMMON_STOREDDATA_LOST_LINE_H

// What a record-by-record run (a read, an export, an upload) tells when the
// instrument's line ended it: how far it came. StoredDataFrame::run says it for
// its runs; a loop of a page's own stops at its first failed call once the line
// is down (Protocol::online() false) and says it through here:
//
//     if (!p10->stabLogRead(n, position, entry)) {
//         if (!p10->online()) {
//             storeddata::tellLineLost(this, tr("Stored data"), storeddata::Lost::Read, done, count, what);
//             break;
//         }
//         ...
//     }

#include <QElapsedTimer>
#include <QString>

class Protocol;
class QWidget;

namespace storeddata {

enum class Lost {
    Read,   // "... were read."
    Export, // "... were exported; the list file was not written, and an earlier one of its name is kept."
    Upload, // "... were uploaded."
};

// "The connection to the instrument was lost: <done> of <count> <what> were ..."
QString lineLostText(Lost run, int done, int count, const QString &what);
// The text on "DEVICES" and in a warning box titled `title` over `parent`.
void tellLineLost(QWidget *parent, const QString &title, Lost run, int done, int count, const QString &what);

// A list file of a run whose records failed replaces no earlier file of its
// name: true when one is at `path` (told on "DEVICES": "<path> was not written,
// and an earlier one of its name is kept."); the caller then drops what it wrote.
bool keepsEarlier(const QString &path);

// Whether a sequence of windows (a linearisation after its stabilisation, a pad
// calibration, a transfer) may go on to its next step: once `protocol`'s line is
// gone it stops there, with one line on "DEVICES":
// "<what> stopped: the connection to the instrument was lost."
bool sequenceGoesOn(const Protocol *protocol, const QString &what);

// A line that stays up but went silent (a serial adaptor whose cable was pulled,
// a radio link out of range): kCalls calls in a row that failed only after the
// command time-out, with nothing answered between. A loop of a page's own calls
// ends there as for a lost line:
//
//     storeddata::Silence silence;
//     ... const bool ok = silence.call([&] { return p10->stabLogRead(n, position, entry); });
//     if (!ok && (!p10->online() || silence.silent())) { tellLineLost(...); break; }
class Silence {
public:
    static const int kTimeOutMs = 1000;
    static const int kCalls = 2;

    bool silent() const { return unanswered_ >= kCalls; }
    void answered() { unanswered_ = 0; }
    // A call that failed after `ms`: unanswered, or answered with something else.
    void failedAfter(qint64 ms)
    {
        if (ms >= kTimeOutMs)
            ++unanswered_;
        else
            answered();
    }
    // Runs and times one call (true when it succeeded).
    template <class Call>
    bool call(Call &&c)
    {
        QElapsedTimer took;
        took.start();
        const bool ok = c();
        if (ok)
            answered();
        else
            failedAfter(took.elapsed());
        return ok;
    }

private:
    int unanswered_ = 0;
};

} // namespace storeddata

#endif
