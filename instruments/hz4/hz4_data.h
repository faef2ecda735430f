#ifndef ORVANE_INSTRUMENTS_HZ4_HZ4_DATA_H
#define ORVANE_INSTRUMENTS_HZ4_HZ4_DATA_H

#include <QModelIndex>
#include <QWidget>

#include <memory>

class P3Protocol;
class P7Protocol;
class QTableView;
namespace storeddata {
class StoredDataFrame;
}
class Ui_HZ4Data;
struct P7_meas_entry;

// The "Data" page of the HZ-4 tab: lists the instrument's measure log (newest
// entry first), shows the profiles of the entry clicked (one column per profile,
// one row per point), saves the whole log to a text file and clears it.
//
// Each row keeps the index of its entry, so that a click reads that entry even
// when an entry before it could not be listed. The listing and the file run with
// a window-modal progress and Cancel; entries that could not be read are counted
// and told; the file appears only whole, in UTF-8.
class HZ4Data : public QWidget {
    Q_OBJECT
public:
    // The entry index a row of the log table carries (on its first cell).
    static constexpr int kIndexRole = Qt::UserRole + 1;

    HZ4Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P7Protocol> p7, QWidget *parent = nullptr);
    ~HZ4Data() override;

    QTableView *logTable() const;
    QTableView *recordTable() const;

public slots:
    void readLog();
    void saveLog();
    void clearLog();
    void onClickLogItem(QModelIndex index);

private:
    void createLayout();
    void prepareRecordView(int columns);
    // The entry of that index with the log tag of a fresh count; false when either failed.
    bool readEntry(int index, P7_meas_entry &entry);

    std::unique_ptr<Ui_HZ4Data> ui;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P7Protocol> p7;
    storeddata::StoredDataFrame *m_frame = nullptr;
};

#endif
