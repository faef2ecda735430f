#ifndef ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_DATA_H
#define ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_DATA_H

#include "instruments/common/storeddata/frame.h"
#include "protocols/p22_records.h"

#include <QItemSelection>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <memory>

class P3Protocol;
class P22Protocol;
class QAbstractItemModel;
class QTableView;
class SpecPan;
namespace Ui {
class VN8MK2Data;
}

// The "Stored data" page of the VN-8 Mk2 family's device tab (VN-5, VN-6, VN-8,
// HZ-5 and HZ-6 Mk2): identifications, assays, surveys, stabilisations, the system
// log and alarms, each read into its table, shown in detail, deleted and exported
// into "<chosen folder>/<model>_<serial characters 5 to 8>". The device tab adds it
// as its tab 1 and connects its tab widget's currentChanged(int) to tabSwitched.
// Everything it does with the record store goes through its StoredDataFrame: one
// operation at a time with the page locked, progress and Cancel, failed records
// counted and told.
class VN8MK2Data : public QWidget {
    Q_OBJECT
public:
    VN8MK2Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P22Protocol> p22, QWidget *parent = nullptr);
    ~VN8MK2Data() override;

    // The model's folder prefix ("VN-8" ...); empty for another model word or when
    // the parameters cannot be read.
    QString getModel();
    storeddata::StoredDataFrame *frame() const { return m_frame; }

    // One WGS84 position (degrees, altitude in whole metres) in the British National
    // Grid, as the survey export converts it; false when it cannot be converted.
    bool convertWGS84toBNG(double lat, double lon, int alt, double *easting, double *northing, double *elevation);
    static void stabResults(int entry_result, int entry_pattern, QString &results, QString &pattern);

public slots:
    // The device tab's page changed; on page 1 (this page) the Identify and Assay
    // tabs follow the instrument's features and the log delete buttons the user mode.
    void tabSwitched(int page);

private slots:
    void on_btn_read_ident_clicked();
    void on_btn_save_ident_clicked();
    void on_table_ident_records_clicked(const QModelIndex &index);
    void on_comboBox_gps_ident_currentIndexChanged(int index);
    void identChanged(const QItemSelection &, const QItemSelection &);
    void identDetailedView(int row);

    void on_btn_read_assay_clicked();
    void on_btn_save_assay_clicked();
    void on_table_assay_records_clicked(const QModelIndex &index);
    void on_comboBox_gps_assay_currentIndexChanged(int index);
    void assayChanged(const QItemSelection &, const QItemSelection &);
    void assayDetailedView(int row);

    void on_btn_read_survey_clicked();
    void on_btn_save_survey_clicked();
    void on_table_survey_records_clicked(const QModelIndex &index);
    void on_comboBox_gps_survey_currentIndexChanged(int index);
    void surveyChanged(const QItemSelection &, const QItemSelection &);
    void surveyDetailedView(int row);

    void on_btn_read_logs_clicked();
    void on_btn_save_logs_clicked();

    void on_btn_read_alarms_clicked();
    void on_btn_save_alarms_clicked();
    void on_table_alarms_records_clicked(const QModelIndex &index);
    void on_comboBox_gps_alarms_currentIndexChanged(int index);
    void alarmsChanged(const QItemSelection &, const QItemSelection &);
    void alarmDetailedView(int row);

    void on_btn_read_stab_clicked();
    void on_btn_save_stab_clicked();
    void on_table_stab_records_clicked(const QModelIndex &index);
    void stabChanged(const QItemSelection &, const QItemSelection &);
    void on_btn_read_calib_clicked();
    void on_btn_save_calib_clicked();

    void playButtonClicked(int note_id);

    void cleanDataIdentify();
    void cleanDataAssay();
    void cleanDataSurvey();
    void cleanDataAlarms();
    void cleanDataLogs();
    void cleanDataStab();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createLayout();
    void setSplitterSizes();
    void loadSettings();
    void followUserMode();
    // The clean-up of a list whose table became empty.
    void cleanList(int list);
    void stabDetailedView(int row);
    QString exportSerial() const;
    // The export root of every kind: "<model>_<serial characters 5 to 8>".
    storeddata::StoredDataFrame::ExportPlan exportPlan(const QString &subfolder, bool askOrder);

    std::unique_ptr<Ui::VN8MK2Data> ui;
    std::shared_ptr<P3Protocol> p3Protocol;
    std::shared_ptr<P22Protocol> p22Protocol;
    storeddata::StoredDataFrame *m_frame = nullptr;

    SpecPan *identPan = nullptr;
    SpecPan *assayPan = nullptr;
    SpecPan *surveyPan = nullptr;
    SpecPan *alarmsPan = nullptr;
    SpecPan *stabPan = nullptr;

    QWidget *identPage = nullptr;
    QWidget *assayPage = nullptr;
    QWidget *calibPage = nullptr;
    QWidget *onflyPage = nullptr;

    // Rows shown in detail (-1: none).
    int identRow = -1;
    int assayRow = -1;
    int surveyRow = -1;
    int alarmsRow = -1;
    int stabRow = -1;
    bool layoutReady = false;
    bool m_shown = false;

    storeddata::RecordModel *m_ident_records = nullptr, *m_ident_gps = nullptr, *m_ident_info = nullptr,
                       *m_ident_nuclides = nullptr, *m_ident_peaks = nullptr;
    storeddata::RecordModel *m_assay_records = nullptr, *m_assay_gps = nullptr, *m_assay_info = nullptr,
                       *m_assay_results = nullptr;
    storeddata::RecordModel *m_survey_records = nullptr, *m_survey_info = nullptr, *m_survey_onfly = nullptr;
    storeddata::RecordModel *m_alarm_records = nullptr, *m_alarm_gps = nullptr;
    storeddata::RecordModel *m_log_records = nullptr, *m_stab_records = nullptr, *m_calib_records = nullptr;

    // The record buffers of the running operation, each exactly its record's size.
    std::unique_ptr<P22_identify_entry> m_ident;
    std::unique_ptr<P22_assay_entry> m_assay;
    std::unique_ptr<P22_survey_entry> m_survey;
    std::unique_ptr<P22_onfly_assays> m_onfly;
    std::unique_ptr<P22_alarm_entry> m_alarm;
    std::unique_ptr<P22_stab_entry> m_stab;
    std::unique_ptr<P22_expanded_spectrum_data> m_expanded;
    std::unique_ptr<P22_log_entry> m_log;
    std::unique_ptr<P22_calib_entry> m_calib;
};

#endif
