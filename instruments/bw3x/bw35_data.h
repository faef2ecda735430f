#ifndef ORVANE_INSTRUMENTS_BW3X_BW35_DATA_H
#define ORVANE_INSTRUMENTS_BW3X_BW35_DATA_H

#include "device/p3_protocol.h"
#include "device/p4_protocol.h"

#include <QColor>
#include <QModelIndex>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class QTableView;
class Ui_BW35Data;
class specGraphWidget;
namespace storeddata {
class StoredDataFrame;
class RowBatch;
}

// The "Data" page of the BW-3x tab: the logs the master board keeps in its
// flash, each downloaded into a table beside a spectrum panel: the
// stabilisation log, the profile (survey) log and, by model, the assay or the
// identification log. A click shows the record (read again from the
// instrument); the clear buttons erase a log, the save buttons export it.
class BW35Data : public QWidget {
    Q_OBJECT
public:
    // The least height of a record graph's plot.
    static constexpr int kPlotHeight = 120;

    BW35Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P4Protocol> p4);
    ~BW35Data() override;

    static const QColor highlighted_color;

    Ui_BW35Data *form() const { return ui; }
    bool assayPane() const { return isAssay; }
    const QVector<QVector<int>> &samples() const { return profileSamples; }
    specGraphWidget *stabilisationGraph() const { return stabGraph; }
    specGraphWidget *profileGraphWidget() const { return profileGraph; }
    specGraphWidget *assayIdentGraphWidget() const { return assayIdentGraph; }

    static void stabDecodeDetails(P4_stab_log_entry *e, QString *pattern, QString *nuclide, QString *result);

public slots:
    void readProfile();
    void saveProfile();
    void clearProfile();
    void readStab();
    void saveStab();
    void clearStab();
    void readAssayIdent();
    void readIdent();
    void readAssay();
    void saveAssayIdent();
    void clearAssayIdent();
    void onClickSurveyLogItem(QModelIndex index);
    void onClickStabLogItem(QModelIndex index);
    void onClickAssayIdentLogItem(QModelIndex index);
    void onClickAssayLogItem(QModelIndex index);
    void onClickIdentLogItem(QModelIndex index);
    void saveAssay();
    void saveIdent();
    void clearAssay();
    void clearIdent();

private:
    enum Log { Stab, Survey, Assay, Ident };
    void createLayout();
    // The log's entry count and its position word; false (and the log's error
    // line on "DEVICES") when they cannot be read.
    bool count(Log log, int *count, int *tag, bool quiet = false) const;
    // Reads a log into its table through the page's frame; `row` fills one
    // entry's row and returns false when the entry could not be read.
    // The rows go into `rows`, which is put in as the read goes; `rowsDue` first
    // makes rows of what `row` kept aside.
    void download(Log log, storeddata::RowBatch *rows, const std::function<bool(int index, int tag, int position)> &row,
                  int count, int tag, const std::function<void()> &rowsDue = {});
    // The entry a row shows now: its index as read, the log's position word;
    // false (and a line) when the log no longer holds it there.
    bool entryOf(Log log, QTableView *table, int row, int *index, int *tag) const;
    bool clearLog(const QString &question, const QString &progress, int mask);
    QString serial() const;

    // The stabilisation, assay and identification exports: a folder of the
    // log's prefix and the serial number, the log file and the spectra.
    void exportLog(Log log, const QString &title, const QString &prefix, const QString &fileName);

    Ui_BW35Data *ui;
    bool isAssay = true;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P4Protocol> p4;
    QVector<QVector<int>> profileSamples;
    specGraphWidget *profileGraph = nullptr;
    specGraphWidget *stabGraph = nullptr;
    specGraphWidget *assayIdentGraph = nullptr;
    storeddata::StoredDataFrame *frame = nullptr;
};

#endif
