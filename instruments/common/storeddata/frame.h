#ifndef ORVANE_INSTRUMENTS_COMMON_STOREDDATA_FRAME_H
#define ORVANE_INSTRUMENTS_COMMON_STOREDDATA_FRAME_H

// What every stored-data page (the record browsers of the handheld families)
// does alike, on the page's RecordStore (storeddata/record_store.h). A page makes one frame
// with itself as the parent of the progress dialog and its boxes, and the widget
// that takes no input while an operation runs (its tab widget):
//
//     frame = new StoredDataFrame(this, RecordStore::of(p12), ui->tab_data);
//
// Records. fetch() zeroes the buffer and downloads one record of a kind; true
// only when the transfer ended normally with one item and exactly the record's
// size: anything else is a failed record, neither a row nor exported.
// fetchIds() downloads an id list (kind 1 of a list, or a kind that lists ids)
// and keeps min(items, bytes / 4, 10000) of them (or of the count asked).
// rowId() reads a row's id back from its first column, signed or unsigned.
//
// Runs. run() reads a list: the index (with the instrument's progress events
// when asked), then body(position, id) for every id, from the end of the index
// or from its start. The body downloads and shows or writes its record and
// returns Next, Failed (the record did not arrive whole) or Stop (after stop():
// a file could not be written). Around it the frame keeps the window-modal
// progress dialog with Cancel (the label, a slash, the count; the bar from 30 to
// 100 over the records, 0 to 30 for the index events), lets events run (for at
// most 90 ms) once kSliceMs have passed since they last did, less what the last
// Run::beforeEvents took (at most half of it), after a record (the bar, the label
// and Run::beforeEvents first), says "Waiting for the instrument: 12 s" (counting
// up) while one of its commands has waited more than a few seconds and its label
// again once that command is over, logs the cancel line, and at the
// end says on "DEVICES" and in a warning box how many records failed and whether
// the instrument did not answer while they were read or refused them (each one's
// line on "DEVICES" alone). A record fails only after the link asked its lost
// reads again (and a handheld transfer started again once); a live line that
// leaves kFailedInRow records in a row unanswered ends the run there and says
// so (a refusal ends no row: it comes at once). A failed index is told on
// "DEVICES" (in the page's own words and in the box too, when the run says
// so), a dropped line ends the run at its first failure and is told,
// and so does a silent one (the line up, but two commands in a row unanswered,
// storeddata::Silence: the frame's transfers and the body's own calls over the
// store's line alike). A record whose last command went unanswered asks the line
// once before the run goes on or ends, so the last record of a run decides as
// any other. An export names its list files (Run::lists), and its body hands
// the frame every other file it writes along the run (writeFile, settleAtEnd: a
// record's spectra, note and track, a pallet's holes, a core's measurements and
// picture), each waiting under its hidden name: when the line ended the run the
// frame settles them all before it tells the end (an earlier file of the name is
// kept, else what arrived is written: storeddata/settling.h); on a live line the
// export commits its lists itself, after failed records too, and the frame
// writes the files it was handed; a stopped run writes none. The end is said on
// "DEVICES" line by line and in a box of a few lines (the files counted, each
// one's line behind the box's details).
// report() adds a line of the body's own to that end (a part of a record that
// could not be saved), Run::closing lines counted over the whole run. A run may
// also go over ids the page has (Run::useIds: a log the instrument counts itself,
// its entry numbers; the bar then goes from 0), with a label that changes along
// the run (Run::labelAt) and a text after the count (Run::labelEnd).
// Only one operation runs at a time: the lock widget is disabled and further
// requests are refused while one runs (busy()).
//
// Deletion. deleteSelected() asks first whether the selected records go, then
// deletes the record of every selected row once (the id in the row's first
// column); deleteAll() asks the purge question first. Either question may name
// what the list holds in place of records. A refusal keeps its rows and is told in
// the box "Database error" / "Could not delete record!". When the table became
// empty the page's clean-up runs.
//
// Exports. beginExport() asks the folder (remembered as "LastSaveLoadDir"), the
// ID order when the plan says so, reads the serial number and makes the folder
// <chosen>/<prefix>_<serial characters>[/<subfolder>]/ with the line
// "Exporting all data to directory: ..." on "DEVICES". An unreadable (or, when
// the plan says so, too short) serial or a folder that cannot be made is told
// and ends the export. The files go through
// ExportFile, CsvLine and writeSpc (exports/files.h).
//
// Voice notes. fetchNote() downloads a note (kind 6 by default) into a buffer of
// 125000 bytes (whole: the transfer ended normally with bytes, and one item
// announced unless setNoteAnnounced(false)); saveNote() writes it whole (in a run, a file of the
// run, settled at its end); playNote() downloads,
// decodes and plays it through the note player; a note that did not arrive whole
// is told and is neither written nor played.
//
// The table helpers below (prepareTable, insertRow, fitRow ...) are what the
// pages' record tables share.

#include "instruments/common/storeddata/lost_line.h"
#include "instruments/common/storeddata/record_store.h"
#include "instruments/common/storeddata/settling.h"
#include "instruments/common/storeddata/silence.h"

#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QProgressDialog;
class WholeFile;
class QAbstractItemModel;
namespace exports {
class ExportFile;
}
class SpecPan;
class QTableView;
class QWidget;

namespace storeddata {

class RecordModel;

class StoredDataFrame : public QObject {
    Q_OBJECT
public:
    static const int kMaxIds = 10000;
    static const int kNoteCapacity = 125000;
    static const int kNoteKind = 6;
    static const int kPumpMs = 90;
    static const int kSliceMs = 50;
    // A live line that leaves this many records in a row unanswered (each after
    // its reads were asked again) ends the run there.
    static const int kFailedInRow = 3;
    // Two commands in a row unanswered during a run (storeddata::Silence) mean
    // a silent line: the frame is then offline until the run ends, and its
    // transfers fail at once. Outside a run every transfer asks the instrument.

    StoredDataFrame(QWidget *page, RecordStore store, QWidget *lockWidget = nullptr);
    ~StoredDataFrame() override;

    const RecordStore &store() const { return store_; }
    QWidget *page() const { return page_; }

    // The export settings of group "Application/Export": "Delimiter" 0 ";" else
    // ","; "Date format" 0 "MM/dd/yyyy" else "dd/MM/yyyy".
    void loadSettings();
    const QString &delimiter() const { return delimiter_; }
    const QString &dateFormat() const { return dateFormat_; }

    bool fetch(int kind, int id, void *record, int size);
    template <class T>
    bool fetch(int kind, int id, T *record)
    {
        return fetch(kind, id, static_cast<void *>(record), int(sizeof(T)));
    }
    bool fetchIds(int kind, int id, QVector<int> *ids, int maxIds = kMaxIds);
    // A sub-list (the holes of a VN-20A pallet, the surveys of a hole ...): the
    // request's count word is the parent's key, never the buffer's size, which
    // holds 10000 ids.
    bool fetchSubIds(int list, int parentKey, QVector<int> *ids);

    enum Order { FromEnd, FromStart };
    enum Step { Next, Failed, Stop };
    struct Outcome;
    struct Run {
        int list = 0;
        QString what;          // the records in messages: "identify records"
        QString label;         // the progress label, then "<n>/<count>"
        QString firstLabel;    // the label before the first record (empty: `label`)
        QString cancelLine;    // logged on "DEVICES" when cancelled
        Order order = FromEnd;
        int labelBase = 0;     // after the record at position i the label shows i + labelBase
        bool progressEvents = false;
        bool busyIndicator = false;  // a busy bar and the label alone throughout
        bool exporting = false;      // failed records "were not exported"
        bool useIds = false;         // run over `ids` instead of the list's index
        QVector<int> ids;
        // When set, the label before the count at a position (else `label`).
        std::function<QString(int position)> labelAt;
        QString labelEnd;      // after the count
        // Lines of the body's own told with the run's end, made when it has ended
        // (counts over the whole run), after the run settled its lists.
        std::function<QStringList(const Outcome &)> closing;
        int maxIds = kMaxIds;        // the id-list count asked for
        QString indexFailLine;       // said in place of the generic line when the index fails
        bool warnIndexFailure = false;  // and shown in the box at the end
        // Called before events run during the run, and once when it ends (not when
        // the page went): what the body read so far goes into the page then.
        std::function<void()> beforeEvents;
        // The list files of an export. When the line ends the run the frame
        // settles each (storeddata::settleEnded) and tells it with the end; the
        // export leaves them then (Outcome::commits() is false).
        struct ListFile {
            exports::ExportFile *file = nullptr;
            std::function<int()> held; // the records it holds; empty: those that arrived whole
            QString what;              // of those records; empty: the run's `what`
        };
        QVector<ListFile> lists;
        // A phase of a longer run (the one-second spectra before the energy
        // records): the files its body handed over wait for the next run, which
        // is `continued`, and settle with it; a phase the line ended or that
        // stopped settles them itself, as the whole run's end. The next phase
        // names the earlier phases' lists among its own.
        bool continues = false;
        bool continued = false;
    };
    struct Outcome {
        int count = 0;   // ids in the index
        int done = 0;    // records that arrived whole
        int failed = 0;
        int unanswered = 0;        // of the failed: the instrument did not answer while they were read
        int refusedRecords = 0;    // of the failed: the instrument refused them (the others came cut short)
        bool failedInRow = false;  // ended after kFailedInRow records in a row went unanswered on a live line
        bool refused = false;      // another operation was running
        bool indexFailed = false;
        bool cancelled = false;
        bool dropped = false;      // the line dropped, or went silent
        bool stopped = false;
        bool listFailed = false; // a list file the run settled could not be written
        // Whether an export commits its list files itself: after records that
        // failed too, and after a cancel (what was written). Not after an index
        // that could not be read, a file that failed or a refusal (nothing is
        // written over an earlier file), nor after a dropped or silent line (the
        // run settled its Run::lists then).
        bool commits() const { return !refused && !indexFailed && !dropped && !stopped; }
    };
    Outcome run(const Run &run, const std::function<Step(int position, int id)> &body);
    // The end's line of a run whose records failed on a live line: how many, and
    // whether the instrument did not answer or refused them.
    static QString failedText(const Outcome &o, const QString &what, bool exporting);
    // 0 .. count - 1: the entry numbers of a log the instrument counts, for Run::ids.
    static QVector<int> numbers(int count);
    // From a body: ends the run; the message is told when it has ended.
    Step stop(const QString &message);
    // From a body: a line told with the run's end (a voice note that failed ...).
    void report(const QString &line);
    bool busy() const { return locks_ > 0; }
    // The store's line is up (always, for a store that cannot tell) and has not
    // gone silent in the run that runs.
    bool online() const { return !silent() && (!store_.online || store_.online()); }
    bool silent() const { return silence_.silent(); }
    // From a body, after a call that failed: whether the line ended the run
    // there (dropped, or silent). A last command unanswered asks the line once
    // first; answered, the failure is the record's own on a live line.
    bool lineEnded();
    // From a body: a file of the run beside its lists (written, not committed),
    // holding `held` `what`; the run settles it at its end with the others, by
    // its outcome (storeddata::RunFiles). A stopped run writes none of them.
    void settleAtEnd(std::unique_ptr<exports::ExportFile> file, int held, const QString &what);
    void settleAtEnd(std::unique_ptr<WholeFile> file, const QString &path, int held, const QString &what);
    // From a body: writes a file of the run (a record's spectrum, its note, its
    // track), holding `held` `what`, under its hidden name beside `path`, to
    // be settled with the run's others at its end; outside a run it is written
    // at once. False (and *error, "Could not write the file ...") when it
    // cannot be written.
    bool writeFile(const QString &path, const QByteArray &bytes, QString *error, int held, const QString &what);
    bool writeFile(const QString &path, const std::function<bool(QIODevice *)> &fill, QString *error, int held,
                   const QString &what, QIODevice::OpenMode mode = QIODevice::WriteOnly);
    // From a body: a file the run makes of nothing is no file; `line` tells it
    // at the run's end ("no hole spectrum arrived; <path> was not written").
    void unmade(const QString &line);
    // From a body: an earlier file of the name that this run leaves no file
    // under goes at the end of a run on a live line (RunFiles::remove).
    void removeAtEnd(const QString &path);
    // Whether a run is going on (its body's files wait for its end).
    bool running() const { return running_; }

    // Keeps the page locked while it lives (a detail view, a note, a deletion).
    class Lock {
    public:
        explicit Lock(StoredDataFrame *frame);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        QPointer<StoredDataFrame> frame_;
    };

    // Processes pending events for at most 90 ms.
    static void pump();
    // The page's one progress dialog, made on first use.
    QProgressDialog *progressDialog();

    // `question`: the question asked; empty for the one about the selected records
    // (deleteSelected) or the purge question (deleteAll).
    void deleteSelected(QTableView *table, int list, const std::function<void()> &emptied,
                        const QString &question = QString());
    void deleteAll(QTableView *table, int list, const std::function<void()> &emptied,
                   const QString &question = QString());

    struct ExportPlan {
        QString prefix;         // "hz8"
        QString title;          // of the folder dialog; empty: "Select directory for export"
        int serialFrom = 4;     // the serial characters taken, from position 4
        int serialCount = 4;    // -1: to the end
        QString subfolder;      // empty: the root itself
        bool askOrder = false;
        bool lineFeed = false;  // the console line ends in a line feed
        // A serial number without every character taken (at least one when
        // serialCount is -1) refuses the export.
        bool wholeSerialPart = false;
    };
    struct ExportTarget {
        bool ok = false;
        QString folder;         // with its final "/"
        QString root;           // <chosen>/<prefix>_<serial characters>/
        bool descending = false;
    };
    ExportTarget beginExport(const ExportPlan &plan, const std::function<QString()> &serial);
    // The root folder name: prefix, "_" and the serial characters, made safe.
    static QString rootName(const ExportPlan &plan, const QString &serial);

    // Whether a note must also be announced as one item (the default); instruments
    // that announce nothing for a note set false: the transfer and its bytes decide.
    void setNoteAnnounced(bool announced) { noteAnnounced_ = announced; }
    bool fetchNote(int noteId, QByteArray *ogg, QString *error, int kind = kNoteKind);
    bool saveNote(int noteId, const QString &path, QString *error, int kind = kNoteKind);
    void playNote(int noteId, int kind = kNoteKind);

    // A line on "DEVICES" (escaped), and a box over the page.
    static void say(const QString &text);
    void warn(const QString &text);
    void critical(const QString &title, const QString &text);

private:
    bool idsInto(int kind, int id, int countWord, int maxIds, QVector<int> *ids);
    // store_.download, minding how the line answers.
    bool download(int kind, int id, int count, int *items, char *buf, int capacity, int *bytes);
    void progressEvent(quint32 kind, quint32 progress, quint32 flag);
    // The run's files at its end, by its outcome (a phase that goes on keeps them).
    RunFiles::Settled settleRunFiles(const Outcome &o, bool continues);
    // Says the end's lines on "DEVICES" and shows them in a few lines in a box.
    void tellEnd(const Outcome &o, const QStringList &told, int listLines, const RunFiles::Settled &files,
                 const QStringList &closing);
    void lock();
    void unlock();

    QWidget *page_;
    RecordStore store_;
    QPointer<QWidget> lockWidget_;
    QPointer<QProgressDialog> progress_;
    QString delimiter_;
    QString dateFormat_;
    QString stopMessage_;
    QStringList reports_;
    int locks_ = 0;
    storeddata::Silence silence_;
    storeddata::RunFiles runFiles_;
    bool lockWasEnabled_ = true;
    bool noteAnnounced_ = true;
    bool running_ = false;
};

// Headers, the model on the table, single selection of whole rows, columns fitted,
// no editing.
void prepareTable(QTableView *table, QAbstractItemModel *model, const QStringList &columns);
// The record id in the first column of a row: a decimal text of a signed or
// unsigned 32-bit value, carried as its 32 bits.
int rowId(const QAbstractItemModel *model, int row, bool *ok);
// One row of text cells at `row`.
void insertRow(QAbstractItemModel *model, int row, const QStringList &values);
// The first `count` cells of a row centred both ways.
void centreCells(QAbstractItemModel *model, int row, int count);
void clearRows(QAbstractItemModel *model);
// Columns back to their header texts.
void resetColumns(QTableView *table);
// Widens the columns to fit the cells (and index widgets) of one row: after
// resetColumns and rows added one by one this is what fitting every column to
// its contents gives, at the cost of that row alone.
void fitRow(QTableView *table, int row);
// The rows with a selected cell, each once, in ascending order.
QList<int> selectedRows(QTableView *table);
// Empties a graph slot of a detail panel: `channels` zero counts, times 0.
void emptySlot(SpecPan *pan, int slot, int channels);

} // namespace storeddata

#endif
