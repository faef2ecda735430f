#ifndef ORVANE_INSTRUMENTS_HZ8_HZ8_DATA_H
#define ORVANE_INSTRUMENTS_HZ8_HZ8_DATA_H

#include "instruments/common/storeddata/frame.h"
#include "instruments/common/storeddata/page.h"
#include "instruments/hz8/hz8_records.h"
#include "protocols/p12_records.h"

#include <QItemSelection>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class FourGraph;
class P3Protocol;
class P12Protocol;
class QAbstractItemModel;
class QTableView;
class SpecPan;
class WholeFile;
struct TGraphSpectrum;
namespace exports {
class ExportFile;
}
namespace Ui {
class HZ8Data;
}

// The HZ-8's stored-record browser, the tab's "Stored data" page (also for the
// BW-73 and BW-74): one tab per record list of the instrument, each with its
// table, read, delete, purge and export buttons and, for most, a detail pane.
// Everything it does with the record store goes through its StoredDataFrame:
// one operation at a time, with progress and Cancel, failed records counted.
class HZ8Data : public QWidget {
    Q_OBJECT
public:
    HZ8Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P12Protocol> p12, QWidget *parent = nullptr);
    ~HZ8Data() override;

    // The prefix of the export folders: "hz8", "bw73" or "bw74" ("hz8" when the
    // parameters cannot be read).
    QString getModel();
    // The instrument stores the extended record kinds (firmware later than 0.109).
    bool downloadNew() const { return m_download_new; }
    storeddata::StoredDataFrame *frame() const { return m_frame; }

    // One WGS84 position (degrees, altitude in whole metres) in the British National
    // Grid, as the survey export converts it; false when it cannot be converted.
    bool convertWGS84toBNG(double latitude, double longitude, int altitude, double *easting, double *northing,
                           double *elevation);
    // The "Result" and "Pattern" texts of a stabilisation record.
    static void stabResults(int result, int pattern, QString &resultText, QString &patternText);

public slots:
    // The device tab's page changed; on page 1 (this page) the Identify and Cores
    // tabs and the Logs delete buttons follow the instrument and the user mode.
    void tabSwitched(int page);

private slots:
    void on_btn_read_ident_clicked();
    void on_btn_save_ident_clicked();
    void on_comboBox_gps_ident_currentIndexChanged(int);
    void identChanged(const QItemSelection &, const QItemSelection &);
    void identDetailedView(int row);

    void on_btn_read_assay_clicked();
    void on_btn_save_assay_clicked();
    void on_comboBox_gps_assay_currentIndexChanged(int);
    void assayChanged(const QItemSelection &, const QItemSelection &);
    void assayDetailedView(int row);

    void on_btn_read_alarms_clicked();
    void on_btn_save_alarms_clicked();
    void on_comboBox_gps_alarms_currentIndexChanged(int);
    void alarmsChanged(const QItemSelection &, const QItemSelection &);
    void alarmDetailedView(int row);

    void on_btn_read_survey_clicked();
    void on_btn_save_survey_clicked();
    void on_comboBox_gps_survey_currentIndexChanged(int);
    void surveyChanged(const QItemSelection &, const QItemSelection &);
    void surveyDetailedView(int row);

    void on_btn_read_stab_clicked();
    void on_btn_save_stab_clicked();
    void stabChanged(const QItemSelection &, const QItemSelection &);
    void stabDetailedView(int row);

    void on_btn_read_logs_clicked();
    void on_btn_save_logs_clicked();
    void on_btn_read_calib_clicked();
    void on_btn_save_calib_clicked();

    void on_btn_read_cores_clicked();
    void on_btn_save_cores_clicked();
    void on_btn_delete_cores_clicked();
    void on_btn_delete_all_cores_clicked();
    void coreChanged(const QItemSelection &, const QItemSelection &);
    void coreDetailedView(int row);

    void playButtonClicked(int noteId);

    void cleanDataIdentify();
    void cleanDataAssay();
    void cleanDataSurvey();
    void cleanDataAlarms();
    void cleanDataLogs();
    void cleanDataStab();
    void cleanDataCore();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createLayout();
    void setSplitterSizes();
    void checkFirmware();
    void loadSettings();
    // The clean-up of a list that became empty.
    void cleanList(int list);
    void deleteItem(QTableView *table, int list);
    void deleteAllItems(QTableView *table, int list);
    // A tab of records with two spectra and a voice note (Identify, Assay).
    struct SpectrumTab {
        int list = 0, kind = 0, extKind = 0;
        QAbstractItemModel *records = nullptr;
        QTableView *table = nullptr;
        QList<QWidget *> buttons; // read, delete, purge, save
        SpecPan *pan = nullptr;
        QString what, readLabel, readCancel, saveLabel, saveCancel, folder, file, viewFailed;
        bool askOrder = false;
    };
    SpectrumTab identTab() const;
    SpectrumTab assayTab() const;
    // A record table's read: `cells` downloads one record and gives its row (and
    // the note id of its "Play" button in the plan's column); false: it did not arrive whole.
    storeddata::StoredDataFrame::Outcome
    readTable(const storeddata::ReadPlan &plan, const std::function<bool(int id, QStringList *cells, uint32_t *noteId)> &cells);
    template <class Rec>
    void readRecords(const SpectrumTab &t, Rec *rec);
    // The record and, on firmware that stores it, its extended kind (else zeroed).
    template <class Rec, class Ext>
    bool fetchWith(int kind, int extKind, int id, Rec *rec, Ext *ext);
    template <class Rec, class Ext>
    bool fetchRecord(const SpectrumTab &t, int id, Rec *rec, Ext *ext);
    // An export with one CSV file in its folder (storeddata::exportCsv).
    storeddata::StoredDataFrame::Outcome exportCsv(const storeddata::StoredDataFrame::ExportPlan &plan,
                                                   const QString &file, const std::function<QString()> &header,
                                                   storeddata::StoredDataFrame::Run run,
                                                   const std::function<bool(const QString &folder)> &prepare,
                                                   const storeddata::ExportBody &body);
    // A log (system or calibration): its table and its CSV export.
    template <class Rec>
    void readLog(int list, int kind, Rec *rec, QAbstractItemModel *model, QTableView *table,
                 const QList<QWidget *> &buttons, const QString &what, const QString &label, const QString &cancel);
    template <class Rec>
    void exportLog(int list, int kind, Rec *rec, const QString &file, const QString &last, bool askOrder,
                   const QString &what, const QString &label, const QString &cancel);
    // A count series in a graph slot: `n` values, or an empty slot of `empty` channels.
    void showSeries(SpecPan *pan, int slot, const uint32_t *values, int n, int empty);
    // A graph slot of `channels` channels with the first `valid` counts and a FWHM.
    void showCounts(SpecPan *pan, int slot, const uint32_t *counts, int valid, int channels, float fwhm);
    // The expanded spectrum of a stabilisation record (zeroed when it did not arrive).
    bool fetchExpanded(int id);
    bool writeExpanded(const QString &folder, int id, QString *error);
    // A survey's on-the-fly assays into "onfly_assay_<id>.csv".
    storeddata::StoredDataFrame::Step saveOnfly(const QString &folder, int id, int points);
    // The record of a table row (and its extended kind) for a detail view: remembers
    // the row; false, told on the console with `failed`, when it did not arrive whole.
    template <class Rec, class Ext>
    bool fetchRow(QAbstractItemModel *records, int row, int *remembered, int kind, int extKind, Rec *rec, Ext *ext,
                  const QString &failed, int *id);
    // Downloads the record of a row and shows its spectra; null when it did not arrive whole.
    template <class Rec, class Ext>
    const Rec *viewRecord(const SpectrumTab &t, int row, int *remembered, Rec *rec, Ext *ext);
    template <class Rec, class Ext>
    void exportRecords(const SpectrumTab &t, Rec *rec, Ext *ext, const std::function<QString()> &header,
                       const std::function<QString(int, const Rec &, const storeddata::Position &)> &text);
    // A graph slot from a spectrum block: its times and FWHM, `calibration`'s
    // coefficients, `channels` of its counts.
    void showBlock(SpecPan *pan, int slot, const P12_spectrum_data &times, const P12_spectrum_data &counts,
                   const P12_spectrum_data &calibration, int channels);
    void fillTable(QAbstractItemModel *model, QTableView *table, const QList<QStringList> &rows);
    void addPlayButton(QTableView *table, QAbstractItemModel *model, int row, int column, uint32_t noteId);
    // The five series of a core log (K, U, Th, cps, API) against depth.
    void showCoreSeries(const QVector<double> &depth, const QVector<double> (&series)[5]);
    void showOnfly(int points);
    // A record's voice note into "note_<id>.ogg" of the folder; a failure is told at the run's end.
    void saveNoteOf(const QString &folder, uint32_t noteId);
    bool writeRecordSpectra(const QString &folder, int id, const P12_spectrum_data &s1024,
                            const P12_spectrum_data &s256, QString *error);
    // The core graph as a PDF under `pdf`'s hidden name, for the run to settle.
    bool saveCorePdf(WholeFile &pdf, const QString &path, const QString &title, QString *error);
    int rowId(QAbstractItemModel *model, int row, bool *ok) const;

    std::unique_ptr<Ui::HZ8Data> ui;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P12Protocol> p12;
    storeddata::StoredDataFrame *m_frame = nullptr;

    SpecPan *m_ident_pan = nullptr;
    SpecPan *m_assay_pan = nullptr;
    SpecPan *m_survey_pan = nullptr;
    SpecPan *m_alarm_pan = nullptr;
    SpecPan *m_stab_pan = nullptr;

    QWidget *m_ident_page = nullptr;
    QWidget *m_cores_page = nullptr;

    // Rows shown in detail (-1: none).
    int m_ident_row = -1;
    int m_assay_row = -1;
    int m_survey_row = -1;
    int m_alarm_row = -1;
    int m_core_row = -1;
    bool m_layout_ready = false;
    bool m_download_new = false;
    bool m_shown = false;

    storeddata::RecordModel *m_ident_records = nullptr, *m_ident_gps = nullptr, *m_ident_info = nullptr,
                       *m_ident_nuclides = nullptr, *m_ident_peaks = nullptr;
    storeddata::RecordModel *m_assay_records = nullptr, *m_assay_gps = nullptr, *m_assay_info = nullptr,
                       *m_assay_results = nullptr;
    storeddata::RecordModel *m_survey_records = nullptr, *m_survey_info = nullptr, *m_survey_onfly = nullptr;
    storeddata::RecordModel *m_alarm_records = nullptr, *m_alarm_gps = nullptr;
    storeddata::RecordModel *m_log_records = nullptr, *m_stab_records = nullptr, *m_calib_records = nullptr;
    storeddata::RecordModel *m_core_records = nullptr, *m_core_info = nullptr;

    // The record buffers of the running operation.
    std::unique_ptr<P12_identify_entry> m_ident;
    std::unique_ptr<P12_identify_entry_new> m_ident_new;
    std::unique_ptr<P12_assay_entry> m_assay;
    std::unique_ptr<P12_assay_entry_new> m_assay_new;
    std::unique_ptr<P12_core_info_entry> m_core;
    std::unique_ptr<P12_alarm_entry> m_alarm;
    std::unique_ptr<P12_alarm_entry_new> m_alarm_new;
    std::unique_ptr<P12_survey_entry> m_survey;
    std::unique_ptr<P12_survey_precise_entry> m_survey_precise;
    std::unique_ptr<P12_onfly_assays> m_onfly;
    std::unique_ptr<P12_stab_entry> m_stab;
    std::unique_ptr<P12_expanded_spectrum_data> m_expanded;
    std::unique_ptr<P12_log_entry> m_log;
    std::unique_ptr<P12_calib_log_entry> m_calib;
};

#endif
