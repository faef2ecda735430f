#ifndef ORVANE_INSTRUMENTS_COMMON_STORED_ROWS_H
#define ORVANE_INSTRUMENTS_COMMON_STORED_ROWS_H

// Reading one list of a stored-data page into its table, as every page's read
// button does: the list's buttons off, the rows and columns cleared, then a run of
// the frame in which each record that arrives whole becomes a row (fitted, its
// first `centred` cells centred), and the buttons back on.
//
//     StoredDataFrame::Outcome o;
//     if (!storeddata::readRows<P25_log_entry>(this, frame, run, model, table, buttons, 3,
//             [&](int id, P25_log_entry *r) { return frame->fetch(4, id, r); },
//             [&](int id, const P25_log_entry &r) { return cells(id, r); }, &o))
//         return;  // the page went away meanwhile

#include "instruments/common/stored_data_frame.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>

namespace storeddata {

// False when the frame was busy (nothing done) or the page went away during the
// run; *outcome is the run's.
template <class Rec>
bool readRows(QWidget *page, StoredDataFrame *frame, const StoredDataFrame::Run &run, QStandardItemModel *model,
              QTableView *table, const QList<QPushButton *> &buttons, int centred,
              const std::function<bool(int id, Rec *record)> &fetch,
              const std::function<QStringList(int id, const Rec &record)> &cells, StoredDataFrame::Outcome *outcome)
{
    if (frame->busy()) return false;
    QPointer<QWidget> alive(page);
    for (QPushButton *b : buttons) b->setEnabled(false);
    clearRows(model);
    resetColumns(table);
    std::unique_ptr<Rec> rec(new Rec());
    const StoredDataFrame::Outcome o = frame->run(run, [&](int, int id) {
        if (!fetch(id, rec.get())) return StoredDataFrame::Failed;
        StoredDataFrame::pump();
        if (!alive) return StoredDataFrame::Stop;
        // The row is drawn once, whole, by the frame's pass of events after it.
        const int row = model->rowCount();
        insertRow(model, row, cells(id, *rec));
        fitRow(table, row);
        centreCells(model, row, centred);
        return StoredDataFrame::Next;
    });
    if (!alive) return false;
    for (QPushButton *b : buttons) b->setEnabled(true);
    if (outcome) *outcome = o;
    return true;
}

} // namespace storeddata

#endif
