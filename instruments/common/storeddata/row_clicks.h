#ifndef ORVANE_INSTRUMENTS_COMMON_STOREDDATA_ROW_CLICKS_H
#define ORVANE_INSTRUMENTS_COMMON_STOREDDATA_ROW_CLICKS_H

// A record table whose rows are shown both when the selection changes and when a
// row is clicked: a click shows its row unless the press before it selected the
// row, for the selection has shown it then, and a row is read once per showing.
//
//     clicks = new storeddata::RowClicks(ui->table_survey_records);
//     void on_table_survey_records_clicked(QModelIndex i) { if (clicks->wanted(i.row())) view(i.row()); }

#include "instruments/common/storeddata/frame.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QObject>
#include <QTableView>

namespace storeddata {

class RowClicks : public QObject {
public:
    explicit RowClicks(QTableView *table) : QObject(table), table_(table)
    {
        table->viewport()->installEventFilter(this);
    }
    bool wanted(int row)
    {
        const int before = pressedOn_;
        pressedOn_ = kNone;
        return before == kNone || before == row;
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            pressedOn_ = storeddata::selectedRows(table_).value(0, -1);
        return false;
    }

private:
    static const int kNone = -2;
    QTableView *table_;
    int pressedOn_ = kNone;
};

} // namespace storeddata

#endif
