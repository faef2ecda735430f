#ifndef ORVANE_INSTRUMENTS_COMMON_STOREDDATA_LISTS_H
#define ORVANE_INSTRUMENTS_COMMON_STOREDDATA_LISTS_H

// One numbered list of an instrument's record store as a stored-data page shows
// it (its ids and record kind, its table and buttons, its progress and cancel
// texts), read into its table (storeddata::readTable) and exported record by
// record (storeddata::exportCsv) through the page's StoredDataFrame.
//
//     storeddata::StoredList l;
//     l.list = 2; l.kind = 4; l.model = logs; l.table = ui->table_logs; ...
//     storeddata::readList<Rec>(frame, l, [](int id, const Rec &r) { return cells(id, r); });
//     storeddata::exportList<Rec>(frame, l, {QString(), "logs.csv", header, true}, plan, serial,
//         [](const QString &folder, int id, const Rec &r, exports::ExportFile &f) {
//             f << line(id, r);
//             return QString();
//         });
//
// A record that did not arrive whole (in the list's tries) is neither a row nor
// exported; a failed id list is told on "DEVICES" and in a box, and also under
// the list's own line on "DEV_LOG".

#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/common/storeddata/page.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QAbstractItemModel>
#include <QString>
#include <QTableView>

#include <functional>
#include <memory>

namespace storeddata {

struct StoredList {
    int list = 0, kind = 0;
    QAbstractItemModel *model = nullptr;
    QTableView *table = nullptr;
    QList<QPushButton *> buttons; // disabled while the list is read
    QString what;                 // "survey records"
    QString readLabel, readCancel, saveLabel, saveCancel;
    QString indexFailed;              // the line for an id list that cannot be read
    bool progressEvents = false;      // the frame's progress signals while reading
    bool exportProgressEvents = true; // ... and while exporting, when progressEvents
    int maxIds = StoredDataFrame::kMaxIds;
    int tries = 1;     // downloads of a record before it counts as failed
    int centred = 3;   // the cells centred in a row
    int labelBase = 0; // after the record at position i the label counts i + labelBase
};

// The list file of an export, below the export folder and its subfolder.
struct ListExport {
    QString subfolder, file, header;
    bool askOrder = false; // else the list is written from its end
};

StoredDataFrame::Run runOf(const StoredList &l, bool exporting);

// The list's own line for a failed id list.
void logIndexFailure(const StoredList &l, const StoredDataFrame::Outcome &o);

// Downloads a record, up to the list's tries; a record that never arrives whole
// is told when the list tries more than once.
bool fetchTold(StoredDataFrame *frame, const StoredList &l, int id, void *rec, int size);
template <class Rec>
bool fetchRecord(StoredDataFrame *frame, const StoredList &l, int id, Rec *rec)
{
    return fetchTold(frame, l, id, rec, int(sizeof(Rec)));
}

// Reads the list into its table.
template <class Rec, class Cells>
void readList(StoredDataFrame *frame, const StoredList &l, Cells cells)
{
    ReadPlan plan;
    plan.run = runOf(l, false);
    plan.records = l.model;
    plan.table = l.table;
    for (QPushButton *b : l.buttons) plan.buttons << b;
    plan.centred = l.centred;
    std::unique_ptr<Rec> rec(new Rec());
    const StoredDataFrame::Outcome o = readTable(frame, plan,
                                                 [&](int id, QStringList *row, uint32_t *) {
                                                     if (!fetchRecord(frame, l, id, rec.get())) return false;
                                                     *row = QStringList(cells(id, *rec));
                                                     return true;
                                                 },
                                                 {});
    logIndexFailure(l, o);
}

// Exports the list: the folder of `plan` (with e.subfolder) and the list file
// are made before any download, then every record is downloaded and handed to
// `write(folder, id, record, file)` (the folder with its final "/"), which adds
// its lines and files and returns an error text when a file could not be written
// (that ends the export).
template <class Rec, class Write>
void exportList(StoredDataFrame *frame, const StoredList &l, const ListExport &e, StoredDataFrame::ExportPlan plan,
                const std::function<QString()> &serial, Write write)
{
    if (frame->busy()) return;
    plan.subfolder = e.subfolder;
    plan.askOrder = e.askOrder;
    StoredDataFrame::Run run = runOf(l, true);
    run.order = StoredDataFrame::FromEnd; // without the operator's order
    std::unique_ptr<Rec> rec(new Rec());
    QPointer<StoredDataFrame> alive(frame);
    const QString header = e.header;
    const StoredDataFrame::Outcome o = exportCsv(
        frame, plan, serial, e.file, [header] { return header; }, run, nullptr,
        [&](int id, const QString &folder, exports::ExportFile &file) {
            if (!fetchRecord(frame, l, id, rec.get())) return StoredDataFrame::Failed;
            StoredDataFrame::pump();
            if (!alive) return StoredDataFrame::Stop;
            const QString error = write(folder + QLatin1Char('/'), id, *rec, file);
            if (!error.isEmpty()) return frame->stop(error);
            return StoredDataFrame::Next;
        });
    logIndexFailure(l, o);
}

} // namespace storeddata

#endif
