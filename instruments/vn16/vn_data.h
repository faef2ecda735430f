#ifndef ORVANE_INSTRUMENTS_VN16_VN_DATA_H
#define ORVANE_INSTRUMENTS_VN16_VN_DATA_H

#include <QItemSelection>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <memory>

class QShowEvent;
class QTableView;
namespace storeddata {
class StoredDataFrame;
}

namespace instruments_detail {

// The logs of the VN-16 and VN-17 "Stored data" pages.
enum class VNLogKind { Identify, Assay, Survey, Stab, Calib, Logs, OneSecond };

// What a page does over its own form and records (vn16_data_page.h), as its
// widget's slots ask for it.
class VNDataOps {
public:
    virtual ~VNDataOps() = default;
    virtual storeddata::StoredDataFrame *dataFrame() const = 0;
    virtual void shown() = 0;
    virtual void tabSwitched(int page) = 0;
    virtual void read(VNLogKind log) = 0;
    virtual void save(VNLogKind log) = 0;
    virtual void clean(VNLogKind log) = 0;
    // The record of `row` in its detail panes (identifications, assays, surveys,
    // stabilisations, one-second spectra).
    virtual void view(VNLogKind log, int row) = 0;
    // False for the click that ends a selection change, which showed the row already.
    virtual bool clickWanted(VNLogKind log, int row) const = 0;
    virtual QTableView *table(VNLogKind log) const = 0;
    virtual int list(VNLogKind log) const = 0;
    virtual void deleteItem(QTableView *table, int list) = 0;
    virtual void deleteAllItems(QTableView *table, int list) = 0;
};

} // namespace instruments_detail

// The VN-16 and VN-17 "Stored data" page: the instrument's logs (identifications,
// assays, surveys, stabilisations, calibrations and the system log), each read into
// its table, shown in detail, deleted, purged and exported under the folder of the
// instrument's prefix and the serial number from its fifth character. The device tab
// adds it as its page 1 and connects its page widget's currentChanged(int) to
// tabSwitched(int).
//
// Every device call blocks the GUI thread; reads and exports show the page's
// window-modal progress dialog with Cancel and take no other input meanwhile.
class VNData : public QWidget {
    Q_OBJECT
public:
    ~VNData() override;

    // Writes a .spc spectrum whole, a file of the frame's run: live time, clock
    // time, `channels` counts and "FWHM a0 a1 a2" (fwhm in hundredths); false
    // when it could not be written.
    static bool saveSpectrum(storeddata::StoredDataFrame *frame, const QString &fileName, quint64 clockTime,
                             quint64 liveTime, const uint *spect, int channels, float fwhm, const float *a3,
                             QString *error = nullptr);
    // The texts of a stabilisation's result code and pattern bits.
    static void stabResults(int entryResult, int entryPattern, QString &results, QString &pattern);

    storeddata::StoredDataFrame *frame() const;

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
    VNData();
    void showEvent(QShowEvent *event) override;

    // Set by the subclass's constructor, which builds the form.
    std::unique_ptr<instruments_detail::VNDataOps> d;
    typedef instruments_detail::VNLogKind Log;
    void deleteOne(Log log);
    void deleteAll(Log log);
    void clicked(Log log, const QModelIndex &index);

private slots:
    void on_btn_read_ident_clicked();
    void on_btn_save_ident_clicked();
    void on_btn_delete_ident_clicked();
    void on_btn_delete_all_ident_clicked();
    void on_table_ident_records_clicked(QModelIndex index);

    void on_btn_read_assay_clicked();
    void on_btn_save_assay_clicked();
    void on_btn_delete_assay_clicked();
    void on_btn_delete_all_assay_clicked();
    void on_table_assay_records_clicked(QModelIndex index);

    void on_btn_read_survey_clicked();
    void on_btn_save_survey_clicked();
    void on_btn_delete_survey_clicked();
    void on_btn_delete_all_survey_clicked();
    void on_table_survey_records_clicked(QModelIndex index);

    void on_btn_read_stab_clicked();
    void on_btn_save_stab_clicked();
    void on_btn_delete_stab_clicked();
    void on_btn_delete_all_stab_clicked();
    void on_table_stab_records_clicked(QModelIndex index);

    void on_btn_read_calib_clicked();
    void on_btn_save_calib_clicked();
    void on_btn_delete_calib_clicked();
    void on_btn_delete_all_calib_clicked();

    void on_btn_read_logs_clicked();
    void on_btn_save_logs_clicked();
    void on_btn_delete_logs_clicked();
    void on_btn_delete_all_logs_clicked();
};

#endif
