#ifndef ORVANE_INSTRUMENTS_PL2_PL2_DATA_H
#define ORVANE_INSTRUMENTS_PL2_PL2_DATA_H

#include "instruments/common/stored_data_frame.h"
#include "protocols/p11_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class P3Protocol;
class P11Protocol;
class QStandardItemModel;
class QTableView;
class SpecPan;
namespace storeddata {
class ExportFile;
}
namespace Ui {
class PL2Data;
}

// The PL-2's stored-record browser, the tab's "Stored data" page: eight record
// tabs (identifications, surveys, alarms, stabilisation, calibration and system
// logs, users, first-responder identifications), each with its table and its
// read, delete, purge and export buttons. Everything it does with the record
// store goes through its StoredDataFrame: one operation at a time, with progress
// and Cancel, failed records counted, never shown or exported.
//
// A record tab plugs into the common procedures with a Tab: its list and record
// kind, the size of a whole record, its texts, buttons and table, what a row
// shows and what an export writes of one record.
//
//     PL2Data::Tab t = page->tabFor(P11_LIST_LOG);
//     t.kind = P11_KIND_LOG;
//     t.recordSize = sizeof(P11_system_log_entry);
//     t.readLabel = tr("Retrieving system log record ");
//     t.readCancel = tr("Retrieving system log records canceled by user");
//     t.cells = [](int, const char *r) { ... return QStringList{date, time, text}; };
//     page->readRecords(t);
class PL2Data : public QWidget {
    Q_OBJECT
public:
    PL2Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P11Protocol> p11);
    ~PL2Data() override;

    struct Tab {
        int list = 0;          // the record list: its ids and its deletions
        int kind = 0;          // the record kind of one of its records
        int recordSize = 0;    // the bytes of a whole record
        QString what;          // the records in messages: "system log records"
        QString readLabel;     // progress label of a read, followed by "<i>/<n>"
        QString readCancel;    // logged on "DEVICES" when a read is cancelled
        QString saveLabel;     // the same for an export
        QString saveCancel;
        QList<QWidget *> buttons;  // disabled while the tab is read
        QTableView *table = nullptr;
        QStandardItemModel *model = nullptr;
        int centred = 0;       // leading columns whose cells are centred
        bool stretchLast = true;
        // The cells after "Id" of the row of a whole record.
        std::function<QStringList(int id, const char *record)> cells;
        // Then, with the row in the table: its widgets (Play buttons). May be empty.
        std::function<void(int row, int id, const char *record)> decorate;

        // Exports: <chosen>/pl2_<serial from serialFrom>[/<subfolder>]/<file>.
        QString subfolder;
        int serialFrom = 4;
        QString file;
        QString header;        // written first (empty: nothing)
        // What a whole record writes: its lines into `file`, its own files into
        // `folder` (with its final "/"). Returns StoredDataFrame::Next, or
        // frame()->stop(message) when a file could not be written.
        std::function<StoredDataFrame::Step(int id, const char *record, storeddata::ExportFile &file,
                                            const QString &folder)>
            lines;
    };

    // A tab with the table, model, buttons and list of its record list filled in
    // (list 1, 2, 3, 4, 6, 7, 8 or 10; P11_list).
    Tab tabFor(int list) const;

    // The common download procedure: the list table filled from the end of the
    // instrument's id list, one row per whole record, with progress and Cancel.
    StoredDataFrame::Outcome readRecords(const Tab &tab);
    // The common export procedure: the folder, then the tab's file with a part
    // for every whole record; a cancelled export keeps what was written, a failed
    // one leaves no file.
    StoredDataFrame::Outcome exportRecords(const Tab &tab);

    // A Play button in a cell that plays the note once per click.
    void addPlayButton(QTableView *table, QStandardItemModel *model, int row, int column, uint32_t noteId);
    // Downloads a note into a file, written whole; false (and a line on
    // "DEVICES") when the note did not arrive whole or could not be written.
    bool downloadNote(int noteId, const QString &fileName, QString *error = nullptr);

    // Record times: "MM/dd/yyyy" and "hh:mm:ss" in tables, one field
    // "MM/dd/yyyy hh:mm:ss" in exports, all in UTC.
    static QString dateCell(uint32_t seconds);
    static QString timeCell(uint32_t seconds);
    static QString dateTimeField(uint32_t seconds);

    StoredDataFrame *frame() const { return m_frame; }
    Ui::PL2Data *form() const { return ui.get(); }
    SpecPan *identifyPanel() const { return m_ident_pan; }
    SpecPan *surveyPanel() const { return m_survey_pan; }
    SpecPan *alarmPanel() const { return m_alarm_pan; }
    SpecPan *firstRespondPanel() const { return m_ident_spect_pan; }
    // The model of any table of the form.
    static QStandardItemModel *modelOf(QTableView *table);

public slots:
    void playButtonClicked(int note_id);

    void deleteItem(QTableView *table, int type);
    void deleteAllItems(QTableView *table, int type);
    // What a list that became empty clears.
    void cleanList(int list);
    void cleanDataIdentify();
    void cleanDataSurvey();
    void cleanDataAlarms();
    void cleanDataLogs();
    void cleanDataStab();

private slots:
    void on_btn_delete_identify_clicked();
    void on_btn_delete_all_identify_clicked();
    void on_btn_delete_survey_clicked();
    void on_btn_delete_all_survey_clicked();
    void on_btn_delete_alarms_clicked();
    void on_btn_delete_all_alarms_clicked();
    void on_btn_delete_logs_clicked();
    void on_btn_delete_all_logs_clicked();
    void on_btn_delete_stab_clicked();
    void on_btn_delete_all_stab_clicked();
    void on_btn_delete_calib_clicked();
    void on_btn_delete_all_calib_clicked();
    void on_btn_delete_user_clicked();
    void on_btn_delete_all_users_clicked();
    void on_btn_delete_ident_spect_clicked();
    void on_btn_delete_all_ident_spect_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createLayout();
    void setSplitterSizes();
    // The system log's delete buttons only from MASTER on, as the mode is now.
    void applyUserMode();

    std::unique_ptr<Ui::PL2Data> ui;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P11Protocol> p11;
    StoredDataFrame *m_frame = nullptr;

    SpecPan *m_ident_pan = nullptr;
    SpecPan *m_survey_pan = nullptr;
    SpecPan *m_alarm_pan = nullptr;
    SpecPan *m_ident_spect_pan = nullptr;
    bool m_shown = false;
};

#endif
