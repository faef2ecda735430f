#ifndef ORVANE_INSTRUMENTS_VN16_VN17_DATA_H
#define ORVANE_INSTRUMENTS_VN16_VN17_DATA_H

#include <QItemSelection>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <memory>

class P3Protocol;
class P24Protocol;
class QShowEvent;
class QTableView;
class StoredDataFrame;
class Ui_VN17Data;

namespace instruments_detail {
template <class Ui, class P, class R>
class VNDataPage;
struct VN17Records;
} // namespace instruments_detail

// The VN-17 tab's "Stored data" page: the VN-16's page (vn16_data.h) over
// P24Protocol, exporting under "vn17_", with a seventh page for the one-second
// spectra and their energy records. Entering the page (tabSwitched(1)) reads the
// instrument's "Store 1s spectra": while it is saving, the one-second buttons are
// disabled.
//
// Every device call blocks the GUI thread; reads and exports show the page's
// window-modal progress dialog with Cancel and take no other input meanwhile.
class VN17Data : public QWidget {
    Q_OBJECT
public:
    VN17Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P24Protocol> p15);
    ~VN17Data() override;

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
    void cleanData1sSpect();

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

    void on_btn_read_1s_clicked();
    void on_btn_save_1s_clicked();
    void on_btn_delete_1s_clicked();
    void on_btn_delete_all_1s_clicked();
    void on_table_1s_spectra_clicked(QModelIndex index);
    void spectra1sChanged(const QItemSelection &selected, const QItemSelection &deselected);

private:
    friend class instruments_detail::VNDataPage<Ui_VN17Data, P24Protocol, instruments_detail::VN17Records>;
    std::unique_ptr<instruments_detail::VNDataPage<Ui_VN17Data, P24Protocol, instruments_detail::VN17Records>> d;
};

#endif
