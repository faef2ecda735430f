#ifndef ORVANE_DEVICEUI_SUMMARY_REFRESH_H
#define ORVANE_DEVICEUI_SUMMARY_REFRESH_H

// How every device tab's summary is refreshed over the instrument's line: one
// read after the other, then the list filled.
//
//     SummaryRefresh refresh(p3.get());
//     QDateTime time;
//     const bool haveTime = refresh.read([&] { return p3->getTime(time); });
//     ...
//     SummaryRows rows;
//     rows.add(tr("Time"), haveTime, time.toString(Qt::TextDate));
//     refresh.show(ui->device_summary, rows);
//
// Once the line went silent (two commands in a row unanswered, as the link
// counts them: LineSilence) no further read goes out, and show() leaves the list
// as it was and says on "DEVICES": "The instrument did not answer; the summary
// was not refreshed." On a live line a row whose read failed shows no value, so
// that nothing an earlier refresh read poses as the instrument's now, and the
// console names those rows in one line.

#include "device/line_silence.h"

#include <QString>
#include <QStringList>
#include <QVector>

class Protocol;
class QTreeWidget;

// The rows one refresh shows, in order.
class SummaryRows {
public:
    // Whether a row is shown: as its read says, or, when the read that decides it
    // failed, as the list shows it now.
    enum class Shown { No, Yes, AsBefore };
    static Shown shownIf(bool known, bool shown) { return !known ? Shown::AsBefore : shown ? Shown::Yes : Shown::No; }

    // A row whose read gave `value` (and `hidden`, a text in a column the list does
    // not show); when `read` is false it shows `fallback` (a value known without
    // the read, such as the identified model; empty by default).
    void add(const QString &label, bool read, const QString &value, const QString &hidden = QString(),
             const QString &fallback = QString(), Shown shown = Shown::Yes);
    // A row only some instruments show (Shown::AsBefore: the read that decides
    // failed).
    void addIf(Shown shown, const QString &label, bool read, const QString &value)
    {
        add(label, read, value, QString(), QString(), shown);
    }
    // Fills `list` with the rows (its columns fitted to them); returns the labels
    // of the rows it shows whose read failed.
    QStringList fill(QTreeWidget *list) const;

private:
    struct Row {
        QString label;
        bool read;
        QStringList texts; // the value, then the hidden text
        QString fallback;
        Shown shown;
    };
    QVector<Row> rows_;
};

// One refresh of a summary over the line of `line` (the reads of every protocol
// on the connection count alike). Its silence ends with it.
class SummaryRefresh {
public:
    explicit SummaryRefresh(const Protocol *line) : silence_(line) {}
    // One read, unless the line went silent during this refresh (then false
    // without asking): whether it succeeded. A read is one command, so that
    // nothing goes out after the two unanswered ones.
    template <class Read>
    bool read(Read &&r)
    {
        if (silence_.silent()) return false;
        return r();
    }
    // Fills `list` with `rows` and names on the console the rows whose read
    // failed, unless the line went silent: then the list stays as it was and the
    // console says so. A refresh whose last command went unanswered asks the line
    // once to tell a silent line from a failed read; a line already silent is not
    // asked. True when the list was filled.
    bool show(QTreeWidget *list, const SummaryRows &rows);
    bool silent() const { return silence_.silent(); }

    static QString notRefreshedText();
    // The console line for the rows of a live line whose read failed.
    static QString rowsNotReadText(const QStringList &labels);

private:
    LineSilence silence_;
};

#endif
