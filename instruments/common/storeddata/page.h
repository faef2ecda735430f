#ifndef ORVANE_INSTRUMENTS_COMMON_STOREDDATA_PAGE_H
#define ORVANE_INSTRUMENTS_COMMON_STOREDDATA_PAGE_H

// What the handheld families' stored-data pages build on their StoredDataFrame
// alike: a list read into its table, an export with one CSV file, voice notes,
// tracks and `.spc` files of spectrum blocks beside it (files of the run, settled
// at its end), and the graph slots and detail tables of the record views.
//
//     storeddata::ReadPlan plan;                  // the run, the table, the four buttons
//     storeddata::readTable(frame, plan, [&](int id, QStringList *cells, uint32_t *note) {
//         if (!frame->fetch(kind, id, rec)) return false;      // not whole: counted
//         *cells = {...};
//         return true;
//     }, [this](int note) { frame->playNote(note); });
//
//     storeddata::exportCsv(frame, plan, serial, "logs.csv", header, run, nullptr,
//                           [&](int id, const QString &folder, exports::ExportFile &csv) { ... });

#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"
#include "protocols/p12_records.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace exports {
class BngConverter;
class KmlTrack;
}
class QAbstractButton;
class QAbstractItemModel;
class QLayout;
class QObject;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QWidget;
class SpecPan;

namespace storeddata {

class SizeKeepingDelegate;

// ---- Reading a list ----

// A record table's model: a table of text rows (its columns and their headers
// its own), each row held once, compactly: its texts in one string, its centred
// cells and background shared with the rows alike, any other role it is given
// beside it. A list of hundreds of thousands of records costs a few hundred bytes
// a row where an item per cell costs kilobytes. To a view it is what a table of
// items with the same texts and roles is (the same data, flags and headers, and
// the same order after a sort); a table whose cells must be items (an item's own
// calls) is a QStandardItemModel instead.
class RecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordModel(int columns, QObject *parent = nullptr);
    ~RecordModel() override;

    // One role of one cell beyond the texts, alignment and background.
    struct Role {
        int column = 0;
        int role = 0;
        QVariant value;
    };
    // A row as it waits to go in: its texts, its first `centred` cells centred,
    // every cell on `background` (when valid), and further roles.
    struct Row {
        QStringList cells;
        int centred = 0;
        QVariant background;
        QVector<Role> roles;
    };
    // The rows after the others, in one insertion; the columns widen to the
    // widest row.
    void appendRows(const QVector<Row> &rows);
    // A row of texts at `row` (as storeddata::insertRow puts one in).
    void insertTexts(int row, const QStringList &cells);

    // Columns added at the end (empty) or taken from it, with what the rows
    // held there.
    void setColumnCount(int columns);
    // The role sort() orders by (the display text unless set).
    int sortRole() const { return sortRole_; }
    void setSortRole(int role) { sortRole_ = role; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QMap<int, QVariant> itemData(const QModelIndex &index) const override;
    bool setItemData(const QModelIndex &index, const QMap<int, QVariant> &roles) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Rows are numbered, as items without a header of their own are; the columns'
    // headers are set.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // A stable sort by sortRole(), as a table of items sorts.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Stored;
    struct Header {
        bool made = false; // set once: an empty header then shows no number
        QMap<int, QVariant> roles;
    };
    Stored pack(const Row &row);
    QVariant own(const Stored &row, int column, int role) const;
    bool valid(const QModelIndex &index) const;
    void cut(Stored *row, int columns);
    std::vector<Stored> rows_;
    std::vector<Header> headers_; // one a column
    struct Look {
        int centred;
        QVariant background;
    };
    std::vector<Look> looks_; // a few at most
    int sortRole_ = Qt::DisplayRole;
};

// Rows read into a table, put in as one batch when events are let run during the
// read and when it ends (StoredDataFrame::Run::beforeEvents): the table's updates
// held, the rows inserted, the columns widened to the widest of what the batch's
// texts measured (each text of a column measured once), which gives the widths
// fitting each row as it came would (fitRow). Into a RecordModel the rows go as
// they are held; into a QStandardItemModel as items; into another model through
// its insertRows and setData. A table with the plain item
// delegate gets one that remembers the sizes of the texts it measured. A row's
// index widgets are made when the row comes near the rows in view.
class RowBatch {
public:
    RowBatch(QTableView *table, QAbstractItemModel *model);
    ~RowBatch();
    RowBatch(const RowBatch &) = delete;
    RowBatch &operator=(const RowBatch &) = delete;
    // A row of text cells (empty ones up to the model's columns) after the rows
    // before it, its first `centred` cells centred both ways, every cell on
    // `background` when it is valid, with further `roles` of its cells; `after`
    // puts in the row's index widgets once it is in and near the rows in view (at
    // once for the table's first such row), and may run after the batch is gone.
    void append(const QStringList &cells, int centred = 0, const QVector<RecordModel::Role> &roles = {},
                const std::function<void(int row)> &after = {}, const QVariant &background = QVariant());
    // The rows so far into the model.
    void flush();

private:
    struct Above {
        QString text;
        int width = -1;  // -1: no plain cell above
    };
    int widthOf(const QString &text, bool plain, int row, int column, Above *above);
    void insertItems(int first);
    void insertCells(int first);
    QTableView *table_;
    QAbstractItemModel *model_;
    RecordModel *records_;                 // the model, when it is one
    QStandardItemModel *items_;            // ... or when it is this
    QVector<RecordModel::Row> rows_;
    QVector<QPair<int, std::function<void(int)>>> afters_;  // by position in rows_
    QVector<QHash<QString, int>> widths_;  // per column: what a text measured
    const SizeKeepingDelegate *keeper_ = nullptr;
    bool viewAsked_ = false;               // a cell of this flush was measured by the view
};

struct ReadPlan {
    StoredDataFrame::Run run;
    QAbstractItemModel *records = nullptr;
    QTableView *table = nullptr;
    QList<QWidget *> buttons; // read, delete, purge, save: disabled while it runs
    int noteColumn = -1;      // the column of the "Play" buttons
    int centred = 0;          // the first cells of a row centred
};
// One record's row: false when it did not arrive whole (the run counts it); a
// note id other than 0 gets a "Play" button in the plan's column.
typedef std::function<bool(int id, QStringList *cells, uint32_t *noteId)> RowCells;
// Empties the table and fills it from the run; `play` receives a button's note id.
StoredDataFrame::Outcome readTable(StoredDataFrame *frame, const ReadPlan &plan, const RowCells &cells,
                                   const std::function<void(int)> &play);
void setButtons(const QList<QWidget *> &buttons, bool enabled);
// A "Play" push button as the index widget of a cell.
QPushButton *addPlayButton(QTableView *table, QAbstractItemModel *model, int row, int column,
                           const std::function<void()> &clicked);

// The delete and purge buttons of a list's table, each wired to the frame's
// deletion; `emptied` (the page's clean-up) receives the list whose table became empty.
struct DeleteButtons {
    QAbstractButton *one = nullptr, *all = nullptr;
    QTableView *table = nullptr;
    int list = 0;
};
void connectDeletions(StoredDataFrame *frame, const QList<DeleteButtons> &buttons,
                      const std::function<void(int list)> &emptied);
// The buttons of the seven lists of a handheld form that names them alike
// (btn_delete_<stem>, btn_delete_all_<stem>, table_<stem>_records).
template <class Form>
QList<DeleteButtons> listDeleteButtons(Form *ui)
{
    return {{ui->btn_delete_ident, ui->btn_delete_all_ident, ui->table_ident_records, P12_LIST_IDENTIFY},
            {ui->btn_delete_assay, ui->btn_delete_all_assay, ui->table_assay_records, P12_LIST_ASSAY},
            {ui->btn_delete_survey, ui->btn_delete_all_survey, ui->table_survey_records, P12_LIST_SURVEY},
            {ui->btn_delete_stab, ui->btn_delete_all_stab, ui->table_stab_records, P12_LIST_STAB},
            {ui->btn_delete_calib, ui->btn_delete_all_calib, ui->table_calib_records, P12_LIST_CALIB},
            {ui->btn_delete_logs, ui->btn_delete_all_logs, ui->table_logs_records, P12_LIST_LOG},
            {ui->btn_delete_alarms, ui->btn_delete_all_alarms, ui->table_alarms_records, P12_LIST_ALARM}};
}

// ---- Exports ----

// A record's part written into the export: Next, Failed (it did not arrive whole)
// or frame->stop(message).
typedef std::function<StoredDataFrame::Step(int id, const QString &folder, exports::ExportFile &csv)> ExportBody;
// The export root, then one CSV file in its folder: `header` first (may give
// nothing), `prepare` (may be null) once the folder is made, `body` per record. The
// CSV is committed at the end, after failed records and a cancel too, and
// discarded when the run stopped on an error or could not read its index
// (finishExport); a run the line ended settled it (Run::lists).
// With plan.askOrder the operator's order decides run.order.
StoredDataFrame::Outcome exportCsv(StoredDataFrame *frame, const StoredDataFrame::ExportPlan &plan,
                                   const std::function<QString()> &serial, const QString &file,
                                   const std::function<QString()> &header, StoredDataFrame::Run run,
                                   const std::function<bool(const QString &folder)> &prepare, const ExportBody &body);
// Tells a file's error on "DEVICES" and in a box titled "Export".
void tellFile(StoredDataFrame *frame, const exports::ExportFile &f);
// Opens an export file; a failure is told.
bool openTold(StoredDataFrame *frame, exports::ExportFile &f, const QString &path);
// Ends an export's file: unless the outcome commits() (a stopped or refused
// export, an unread index) it stays unwritten and an earlier file of its name is
// kept, as the run already settled it after a lost or silent line; any other is
// committed (with what arrived, and a cancelled one with the records written so
// far); a failed commit is told.
void finishExport(StoredDataFrame *frame, exports::ExportFile &f, const StoredDataFrame::Outcome &o);
// A record's voice note into "<folder>/note_<id>.ogg" (the folder with or without
// its final "/"; nothing for id 0), a file of the run; a note that did not arrive
// whole, or a file that could not be written, is said and told at the run's end.
void saveNoteOf(StoredDataFrame *frame, const QString &folder, uint32_t noteId);

// A `.spc` file of a record, a file of the frame's run (StoredDataFrame::writeFile).
bool writeSpc(StoredDataFrame *frame, const QString &path, const exports::SpcSpectrum &s,
              const exports::SpcStyle &style, QString *error);
// A text file of a record holding `held` `what`, the same way: its error, ""
// when it waits for the run's end.
QString writeText(StoredDataFrame *frame, const QString &path, const QString &text, int held, const QString &what);
// A `.spc` file of a spectrum block: `times`' live and clock times and FWHM,
// `calibration`'s coefficients, the first `channels` counts of `counts`.
bool writeBlock(StoredDataFrame *frame, const QString &path, const P12_spectrum_data &times,
                const P12_spectrum_data &counts, const P12_spectrum_data &calibration, int channels,
                const exports::SpcStyle &style, QString *error);
// "spectrum_1024_id_<id>.spc" (the 1024 block) and "spectrum_256_id_<id>.spc" (256
// counts of the second block with the first's times and FWHM and its own calibration).
bool writeRecordSpectra(StoredDataFrame *frame, const QString &folder, int id, const P12_spectrum_data &s1024,
                        const P12_spectrum_data &s256, const exports::SpcStyle &style, QString *error);

// Ends a survey's track at `path` as a file of the run (KmlTrack::finish):
// held with its segments, or, without one, an older track of its name goes
// at the end of a run on a live line.
void endTrack(StoredDataFrame *frame, exports::KmlTrack &kml, const QString &path);

// The "kml" folder of a survey export in its folder; false (told) when it cannot be made.
bool makeKmlFolder(StoredDataFrame *frame, const QString &folder);

// The British National Grid positions of one survey export: the converter is made
// at the first point with a position; points it cannot take are counted, and
// closing() tells how many (the line of Run::closing).
class SurveyGrid {
public:
    struct Grid {
        double easting = 0, northing = 0, elevation = 0;
    };
    SurveyGrid();
    ~SurveyGrid();
    SurveyGrid(const SurveyGrid &) = delete;
    SurveyGrid &operator=(const SurveyGrid &) = delete;
    // False (and counted) when the point could not be converted; the altitude
    // goes in whole metres toward zero, and one that is no number is refused.
    bool convert(double latitude, double longitude, float altitude, Grid *grid);
    int unconverted() const { return unconverted_; }
    QStringList closing() const;

private:
    std::unique_ptr<exports::BngConverter> bng_;
    int unconverted_ = 0;
    QString why_;
};
// The altitude as the grid takes it: whole metres toward zero (0 when it is no number).
int wholeMetres(float altitude);

// ---- Record views ----

// A detail panel of the page in its host layout: stored-data mode, `channels`
// channels, counts on the y axis, the button column and the graph shown.
SpecPan *addPanel(QWidget *page, int channels, QLayout *host);
// A record or detail table's model (a RecordModel owned by `owner`) with these headers.
RecordModel *addTable(QObject *owner, QTableView *view, const QStringList &headers);

// A graph slot of `channels` channels from the first `valid` counts.
void showCounts(SpecPan *pan, int slot, const uint32_t *counts, int valid, int channels, float fwhm);
// A count series of `n` values, or an empty slot of `empty` channels without any.
void showSeries(SpecPan *pan, int slot, const uint32_t *values, int n, int empty);
// A slot from spectrum blocks: `times`' live and clock times, `fwhm`,
// `calibration`'s coefficients and `channels` counts of `counts`.
void showBlock(SpecPan *pan, int slot, const P12_spectrum_data &times, const P12_spectrum_data &counts,
               const P12_spectrum_data &calibration, int channels, float fwhm);
// Empties a kind's detail pane: forgets the row shown (-1), removes the rows of its
// detail tables and empties graph slots 0, 1 ... of `slotChannels` channels each,
// back on layer 0.
void clearPane(int *row, const QList<QAbstractItemModel *> &tables, SpecPan *pan, const QList<int> &slotChannels);
// A stabilisation in its panel: slot 0 the linear spectrum (1024 channels), slot 1
// the compressed one (256), slot 2 the expanded spectrum (1500; empty without
// one), each with its FWHM; the panel stays on its layer.
void showStabilisation(SpecPan *pan, const P12_stab_entry &e, const P12_expanded_spectrum_data *expanded);
// A detail table with these rows, its columns fitted.
void fillTable(QAbstractItemModel *model, QTableView *table, const QList<QStringList> &rows);

} // namespace storeddata

#endif
