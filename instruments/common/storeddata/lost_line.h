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

#include <QString>

#include <functional>

class Protocol;
class QWidget;

namespace exports {
class ExportFile;
}

namespace storeddata {

enum class Lost {
    Read,   // "... were read."
    Export, // "... were read; the export ended there." (each list file's end is told beside it)
    Upload, // "... were uploaded."
};

// "The connection to the instrument was lost: <done> of <count> <what> were ..."
QString lineLostText(Lost run, int done, int count, const QString &what);
// The text on "DEVICES" and in a warning box titled `title` over `parent`.
void tellLineLost(QWidget *parent, const QString &title, Lost run, int done, int count, const QString &what);

// A list file of an export the line ended (dropped, or silent) replaces no
// earlier file of its name: that one is kept ("<path> was not written, and an
// earlier one of its name is kept."). Where none is, what arrived is written
// ("<path> holds the <held> <what> that arrived."). The line to tell, or the
// file's error when it could not be written (`failed` set then). A run on a live
// line writes its list whatever failed, and counts what did.
QString settleEnded(exports::ExportFile &file, int held, const QString &what, bool *failed = nullptr);
// The same for a file written at once: `write` writes it and gives its error
// ("" when it was written); it is called only where no file of the name is.
QString settleEnded(const QString &path, int held, const QString &what, const std::function<QString()> &write,
                    bool *failed = nullptr);

// A line that stays up but went silent (a serial adaptor whose cable was pulled,
// a radio link out of range), as the line itself says it: each call of a run
// tells whether the last command it sent went unanswered (a time-out) or was
// answered (a reply, a refusal, a status, a short reply). kCalls calls in a row
// unanswered are silence; an answered failure is a failed record however long it
// took. A run counts from its start: its silence ends with it.
//
//     storeddata::Silence silence(p10.get());
//     ... const bool ok = silence.call([&] { return p10->stabLogRead(n, position, entry); });
//     if (!ok && (!p10->online() || silence.silent())) { tellLineLost(...); break; }
class Silence {
public:
    static const int kCalls = 2;

    Silence() = default;
    explicit Silence(const Protocol *line) { begin(line); }
    // Counts the calls this thread makes over `line` from now on (none: nothing).
    void begin(const Protocol *line);
    // Counts no more; silent() is false until the next begin().
    void end();
    // What the line said since the last look: when commands went out, the last
    // one decides (unanswered: one more call in a row unanswered; answered: none).
    // True when it went unanswered.
    bool look();
    bool silent() const { return unanswered_ >= kCalls; }
    // The last call looked at went unanswered: the line may be going silent.
    bool doubtful() const { return unanswered_ > 0; }
    // Makes one call and looks (true when the call succeeded).
    template <class Call>
    bool call(Call &&c)
    {
        const bool ok = c();
        look();
        return ok;
    }

private:
    int conn_ = -1;
    unsigned seen_ = 0; // the commands sent on conn_ at the last look
    int unanswered_ = 0;
};

} // namespace storeddata

#endif
