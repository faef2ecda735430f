#ifndef ORVANE_INSTRUMENTS_VN16_VN16_DATA_H
#define ORVANE_INSTRUMENTS_VN16_VN16_DATA_H

#include <QItemSelection>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <memory>

class P3Protocol;
class P15Protocol;
class QShowEvent;
class QTableView;
class StoredDataFrame;
class Ui_VN16Data;

namespace instruments_detail {
template <class Ui, class P, class R>
class VNDataPage;
struct VN16Records;
} // namespace instruments_detail

// The VN-16 tab's "Stored data" page: the instrument's six logs (identifications,
// assays, surveys, stabilisations, calibrations and the system log), each read into
// its table, shown in detail, deleted, purged and exported under the folder
// "vn16_" and the serial number from its fifth character. The device tab adds it
// as its page 1 and connects its page widget's currentChanged(int) to
// tabSwitched(int).
//
// Every device call blocks the GUI thread; reads and exports show the page's
// window-modal progress dialog with Cancel and take no other input meanwhile.
class VN16Data : public QWidget {
    Q_OBJECT
public:
    VN16Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P15Protocol> p15);
    ~VN16Data() override;

    // Writes a .spc spectrum whole: live time, clock time, `channels` counts and
    // "FWHM a0 a1 a2" (fwhm in hundredths); false when it could not be written.
    bool saveSpectrum(const QString &fileName, quint64 clockTime, quint64 liveTime, const uint *spect, int channels,
                      float fwhm, const float *a3, QString *error = nullptr);
    // The texts of a stabilisation's result code and pattern bits.
    static void stabResults(int entryResult, int entryPattern, QString &results, QString &pattern);

    StoredDataFrame *frame() const;

public slots:
    void tabSwitched(int page);

    void identDetailedView(int row);
    void assayDetailedView(int row);
    void surveyDetailedView(int row);

    void cleanDataIdentify();
    void cleanDataAssay();
    void cleanDataSurvey();
    void cleanDataLogs();
    void cleanDataStab();

    void deleteItem(QTableView *table, int type);
    void deleteAllItems(QTableView *table, int type);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_btn_read_ident_clicked();
    void on_btn_save_ident_clicked();
    void on_btn_delete_ident_clicked();
    void on_btn_delete_all_ident_clicked();
    void on_table_ident_records_clicked(QModelIndex index);
    void identChanged(const QItemSelection &selected, const QItemSelection &deselected);

    void on_btn_read_assay_clicked();
    void on_btn_save_assay_clicked();
    void on_btn_delete_assay_clicked();
    void on_btn_delete_all_assay_clicked();
    void on_table_assay_records_clicked(QModelIndex index);
    void assayChanged(const QItemSelection &selected, const QItemSelection &deselected);

    void on_btn_read_survey_clicked();
    void on_btn_save_survey_clicked();
    void on_btn_delete_survey_clicked();
    void on_btn_delete_all_survey_clicked();
    void on_table_survey_records_clicked(QModelIndex index);
    void surveyChanged(const QItemSelection &selected, const QItemSelection &deselected);

    void on_btn_read_stab_clicked();
    void on_btn_save_stab_clicked();
    void on_btn_delete_stab_clicked();
    void on_btn_delete_all_stab_clicked();
    void on_table_stab_records_clicked(QModelIndex index);
    void stabChanged(const QItemSelection &selected, const QItemSelection &deselected);

    void on_btn_read_calib_clicked();
    void on_btn_save_calib_clicked();
    void on_btn_delete_calib_clicked();
    void on_btn_delete_all_calib_clicked();

    void on_btn_read_logs_clicked();
    void on_btn_save_logs_clicked();
    void on_btn_delete_logs_clicked();
    void on_btn_delete_all_logs_clicked();

private:
    friend class instruments_detail::VNDataPage<Ui_VN16Data, P15Protocol, instruments_detail::VN16Records>;
    std::unique_ptr<instruments_detail::VNDataPage<Ui_VN16Data, P15Protocol, instruments_detail::VN16Records>> d;
};

#endif
