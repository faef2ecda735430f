#ifndef ORVANE_INSTRUMENTS_VN19BG_VN19BG_DATA_H
#define ORVANE_INSTRUMENTS_VN19BG_VN19BG_DATA_H

#include <QItemSelection>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <memory>

class P3Protocol;
class P25Protocol;
class QShowEvent;
class QTableView;
class SpecPan;
namespace storeddata {
class RecordModel;
class StoredDataFrame;
}
class Ui_VN19BGData;

namespace storeddata {
class RowClicks;
struct StoredList;
}

// The VN-19BG tab's "Stored data" page: the survey records (five detector spectra,
// beta, dose rates and a position each), the stabilisation log and the system log,
// each read into its table, shown in detail, deleted, purged and exported under
// the folder "vn19bg_" and the serial number from its fifth character.
//
// Every device call blocks the GUI thread; reads and exports show the page's
// window-modal progress dialog with Cancel and take no other input meanwhile. A
// record that did not arrive whole is neither a row, nor shown, nor exported.
class VN19BGData : public QWidget {
    Q_OBJECT
public:
    VN19BGData(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P25Protocol> p25);
    ~VN19BGData() override;

    // The export settings of "Application/Export" into the page.
    void loadSettings();
    // The texts of a stabilisation's result code and pattern bits.
    static void stabResults(int entry_result, int entry_pattern, QString &results, QString &pattern);
    // Writes one .spc spectrum whole: live time, clock time, the counts and
    // "FWHM 0 3 0"; false (and *error) when it could not be written.
    bool saveSpectrum(const QString &path, int clockTime, int liveTime, const unsigned short *counts, int channels,
                      float fwhm, QString *error = nullptr);

    storeddata::StoredDataFrame *frame() const { return m_frame; }
    SpecPan *surveyPanel() const { return m_survey_pan; }
    SpecPan *stabPanel() const { return m_stab_pan; }

public slots:
    void surveyDetailedView(int row);
    void cleanDataSurvey();
    void cleanDataLogs();
    void cleanDataStab();
    void deleteItem(QTableView *table, int type);
    void deleteAllItems(QTableView *table, int type);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_btn_read_survey_clicked();
    void on_btn_read_stab_clicked();
    void on_btn_read_logs_clicked();
    void on_btn_delete_survey_clicked();
    void on_btn_delete_stab_clicked();
    void on_btn_delete_logs_clicked();
    void on_btn_delete_all_survey_clicked();
    void on_btn_delete_all_stab_clicked();
    void on_btn_delete_all_logs_clicked();
    void on_table_survey_records_clicked(QModelIndex index);
    void on_table_stab_records_clicked(QModelIndex index);
    void on_comboBox_gps_survey_currentIndexChanged(int index);
    void on_btn_save_survey_clicked();
    void on_btn_save_stab_clicked();
    void on_btn_save_logs_clicked();
    void surveyChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void stabChanged(const QItemSelection &selected, const QItemSelection &deselected);

private:
    void createLayout();
    void followUserMode();
    storeddata::StoredList surveyLog() const;
    storeddata::StoredList stabLog() const;
    storeddata::StoredList systemLog() const;
    // `write(folder, id, record, file)` adds the record's lines and files; it
    // returns an error text when a file could not be written, which ends the export.
    template <class Rec, class Write>
    void exportLog(const storeddata::StoredList &l, const QString &subfolder, const QString &file,
                   const QString &header, Write write);
    void stabView(int row);

    Ui_VN19BGData *ui;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P25Protocol> p25;
    storeddata::StoredDataFrame *m_frame = nullptr;
    SpecPan *m_survey_pan = nullptr;
    SpecPan *m_stab_pan = nullptr;
    storeddata::RecordModel *m_survey_records = nullptr;
    storeddata::RecordModel *m_survey_info = nullptr;
    storeddata::RecordModel *m_stab_records = nullptr;
    storeddata::RecordModel *m_log_records = nullptr;
    storeddata::RowClicks *m_survey_clicks = nullptr;
    storeddata::RowClicks *m_stab_clicks = nullptr;
    int m_current_survey_row = -1;
    bool m_layout_ready = false;
};

#endif
