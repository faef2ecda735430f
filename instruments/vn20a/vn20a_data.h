#ifndef ORVANE_INSTRUMENTS_VN20A_VN20A_DATA_H
#define ORVANE_INSTRUMENTS_VN20A_VN20A_DATA_H

#include "instruments/common/storeddata/frame.h"
#include "protocols/p14_records.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class P3Protocol;
class P14Protocol;
class QAbstractItemModel;
class QTableView;
class QTextStream;
namespace Ui {
class VN20AData;
}
namespace exports {
class ExportFile;
}

// The VN-20A's "Stored data" page: the pallets the instrument assayed and its
// system log, read into two tables, deleted one by one or as a whole, and
// exported: one pallet or every pallet with its holes, surveys, assays and
// spectra below "vn20a_<serial>/pallets", the log as "logs.dat". Everything it
// does with the record store goes through its StoredDataFrame: one operation at
// a time with the page's buttons disabled, progress and Cancel, and a record that
// did not arrive whole is neither shown nor written.
class VN20AData : public QWidget {
    Q_OBJECT
public:
    VN20AData(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P14Protocol> p14);
    ~VN20AData() override;

    // Fixed point in the Swedish (Sweden) number form.
    QString float2Str(float value, int decimals) const;
    storeddata::StoredDataFrame *frame() const { return m_frame; }

private slots:
    void on_btn_read_pallets_clicked();
    void on_btn_delete_pallet_clicked();
    void on_btn_delete_all_pallets_clicked();
    void on_btn_download_pallet_clicked();
    void on_btn_download_pallets_clicked();
    void on_btn_read_logs_clicked();
    void on_btn_delete_logs_clicked();
    void on_btn_delete_all_logs_clicked();
    void on_btn_save_logs_clicked();

    void prepareTable(QTableView *table, QAbstractItemModel *model, const QStringList &columns);
    void cleanDataPallets();
    void cleanDataLogs();
    void deleteItem(QTableView *table, int type);
    void deleteAllItems(QTableView *table, int type);
    // What the page empties once a list of that type is gone.
    std::function<void()> cleanUpOf(int type);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct PalletRun;
    void createLayout();
    void followUserMode();
    QString serial() const;
    // The rows of a run into a table; `cells` is false for a record not read whole.
    void readTable(const storeddata::StoredDataFrame::Run &run, QAbstractItemModel *model, QTableView *table,
                   int centred, const std::function<bool(int id, QStringList *cells)> &cells);
    // The pallets folder ("<chosen>/vn20a_<serial>/pallets/"), after the folder
    // and (for all pallets) the order questions; empty when the export ends there.
    QString choosePalletsFolder(bool askOrder, bool *descending);
    // The instrument's pallet ids; false, with `failure` on "DEVICES" (`logged`) and
    // in a warning, when the list does not read.
    bool palletIds(QVector<int> &ids, const QString &logged, const QString &failure);
    // pallets.csv and, for each pallet, its folder.
    void exportPallets(const QVector<int> &ids, bool single, bool descending, const QString &folder);
    // One pallet: its line in pallets.csv, its folder with holes.csv, assay.csv
    // and the folders of its measured holes.
    storeddata::StoredDataFrame::Step savePallet(PalletRun &run, int id);
    // These are false (with *error) when a file could not be written, and false
    // with *error empty when the line was lost or went silent. The files they
    // write (a pallet's holes.csv and assay.csv, a hole's survey.csv, assay.csv,
    // spectra and their sum) go to the frame with what arrived, to be settled
    // with the whole run (StoredDataFrame::settleAtEnd).
    bool savePalletHoles(PalletRun &run, const P14_pallet_entry &pallet, QString *error);
    bool saveHoleData(PalletRun &run, exports::ExportFile &palletAssay, const QString &palletFolder,
                      const P14_hole_entry &hole, const QString &location, const QString &name, int pallet,
                      QString *error);
    bool saveSurvey(const QString &holeFolder, int holeKey, QString *error);
    bool saveAssay(exports::ExportFile &palletAssay, const QString &holeFolder, const P14_hole_entry &hole,
                   const QString &location, const QString &name, int pallet, QString *error);
    // A spectrum of a hole's folder, handed to the frame as the hole's other files are.
    bool holdSpectrum(const QString &path, const P14_hole_spectrum &spectrum, QString *error);
    bool saveHoleSpect(PalletRun &run, const QString &holeFolder, int holeKey, QString *error);
    bool makeFolder(const QString &path, QString *error);
    static bool failed(exports::ExportFile &file, QString *error);
    // The ids of a sub-list (holes, surveys, assays or spectra) under a parent's
    // key; a list that cannot be read is told and gives none. False when the line
    // was lost.
    bool subList(int list, int key, QVector<int> *ids);
    // A record of a pallet that did not arrive whole: told with the export's end.
    void missing(const QString &what);
    void setProgress(int value);

    std::unique_ptr<Ui::VN20AData> ui;
    std::shared_ptr<P3Protocol> p3Protocol;
    std::shared_ptr<P14Protocol> p14Protocol;
    storeddata::StoredDataFrame *m_frame = nullptr;
    storeddata::RecordModel *m_pallets = nullptr;
    storeddata::RecordModel *m_logs = nullptr;
    int progressOffset = 0;
    int progressSpan = 0;
    int m_palletAssays = 0; // lines of the pallet's assay.csv so far

    // The record buffers of the running operation.
    std::unique_ptr<P14_pallet_entry> m_pallet;
    std::unique_ptr<P14_hole_entry> m_hole;
    std::unique_ptr<P14_survey_entry> m_survey;
    std::unique_ptr<P14_assay_entry> m_assay;
    std::unique_ptr<P14_hole_spectrum_entry> m_spectrum;
    std::unique_ptr<P14_log_entry> m_log;
};

#endif
