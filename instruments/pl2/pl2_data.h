#ifndef ORVANE_INSTRUMENTS_PL2_PL2_DATA_H
#define ORVANE_INSTRUMENTS_PL2_PL2_DATA_H

#include "instruments/common/storeddata/frame.h"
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
class QItemSelection;
class QModelIndex;
class QAbstractItemModel;
class QTableView;
class SpecPan;
namespace exports {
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
        QString indexFailLine;  // on "DEVICES" in place of the frame's own when the id list fails
        QList<QWidget *> buttons;  // disabled while the tab is read
        QTableView *table = nullptr;
        QAbstractItemModel *model = nullptr;
        int centred = 0;       // leading columns whose cells are centred
        bool stretchLast = true;
        // The cells after "Id" of the row of a whole record.
        std::function<QStringList(int id, const char *record)> cells;
        // Then, with the row in the table: its widgets (Play buttons). May be empty.
        std::function<void(int row, int id, const char *record)> decorate;
        // How one record is downloaded into the zeroed buffer (empty: once, whole).
        std::function<bool(int id, char *record)> fetch;
        // Clears the buffer after each record and at the end (a record with a secret).
        std::function<void(char *record)> wipe;

        // Exports: <chosen>/pl2_<serial from serialFrom>[/<subfolder>]/<file>.
        QString subfolder;
        int serialFrom = 4;
        QString file;          // empty: no text file, `lines` writes the record's own files
        QString header;        // written first (empty: nothing)
        // What a whole record writes: its lines into `file`, its own files into
        // `folder` (with its final "/"). Returns StoredDataFrame::Next, or
        // frame()->stop(message) when a file could not be written.
        std::function<storeddata::StoredDataFrame::Step(int id, const char *record, exports::ExportFile &file,
                                                        const QString &folder)>
            lines;
    };

    // A tab with the table, model, buttons and list of its record list filled in
    // (list 1, 2, 3, 4, 6, 7, 8 or 10; P11_list).
    Tab tabFor(int list) const;

    // The common download procedure: the list table filled from the end of the
    // instrument's id list, one row per whole record, with progress and Cancel.
    storeddata::StoredDataFrame::Outcome readRecords(const Tab &tab);
    // The common export procedure: the folder, then the tab's file with a part
    // for every whole record; a cancelled export keeps what was written, a failed
    // one leaves no file.
    storeddata::StoredDataFrame::Outcome exportRecords(const Tab &tab);
    // The instrument's serial number as the running export read it.
    const QString &exportSerial() const { return m_export_serial; }

    // The tabs of the eight record lists.
    Tab identifyTab();
    Tab surveyTab();
    Tab alarmsTab();
    Tab stabTab();
    Tab logsTab();
    Tab calibTab();
    Tab usersTab();
    Tab firstRespondTab();

    // A Play button in a cell that plays the note once per click.
    void addPlayButton(QTableView *table, QAbstractItemModel *model, int row, int column, uint32_t noteId);
    // Downloads a note into a file, written whole; false (and a line on
    // "DEVICES") when the note did not arrive whole or could not be written.
    bool downloadNote(int noteId, const QString &fileName, QString *error = nullptr);

    // A spectrum block of an identification into two graph slots of a panel: the
    // 256 channels into `index_256`, then the 1024 into `index_1024`.
    void showSpectrum(SpecPan *panel, int index_1024, int index_256, const P11_identify_entry *entry_ident);

    // The user being edited (0: none), and what "Update user" does now.
    enum UserEdit { UserIdle, UserCreating, UserModifying };
    int editedUserId() const { return m_edit_user_id; }
    UserEdit userEdit() const { return m_user_edit; }

    // Record times: "MM/dd/yyyy" and "hh:mm:ss" in tables, one field
    // "MM/dd/yyyy hh:mm:ss" in exports, all in UTC.
    static QString dateCell(uint32_t seconds);
    static QString timeCell(uint32_t seconds);
    static QString dateTimeField(uint32_t seconds);

    storeddata::StoredDataFrame *frame() const { return m_frame; }
    Ui::PL2Data *form() const { return ui.get(); }
    SpecPan *identifyPanel() const { return m_ident_pan; }
    SpecPan *surveyPanel() const { return m_survey_pan; }
    SpecPan *alarmPanel() const { return m_alarm_pan; }
    SpecPan *firstRespondPanel() const { return m_ident_spect_pan; }
    // The model of any table of the form.
    static QAbstractItemModel *modelOf(QTableView *table);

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

    void on_btn_read_identify_clicked();
    void on_btn_save_identify_clicked();
    void on_table_identify_records_clicked(const QModelIndex &index);
    void identifyChanged(const QItemSelection &selected, const QItemSelection &deselected);

    void on_btn_read_ident_spect_clicked();
    void on_btn_save_ident_spect_clicked();
    void on_table_ident_spect_records_clicked(const QModelIndex &index);
    void identSpectChanged(const QItemSelection &selected, const QItemSelection &deselected);

    void on_btn_read_users_clicked();
    void on_btn_create_user_clicked();
    void on_btn_edit_user_clicked();
    void on_btn_update_user_clicked();
    // Back to the list without sending anything.
    void on_btn_cancel_user_clicked();

    void on_btn_read_survey_clicked();
    void on_btn_save_survey_clicked();
    void on_table_survey_records_clicked(const QModelIndex &index);
    void surveyChanged(const QItemSelection &selected, const QItemSelection &deselected);

    void on_btn_read_alarms_clicked();
    void on_btn_save_alarms_clicked();
    void on_table_alarms_records_clicked(const QModelIndex &index);
    void alarmsChanged(const QItemSelection &selected, const QItemSelection &deselected);

    void on_btn_read_stab_clicked();
    void on_btn_save_stab_clicked();

    void on_btn_read_logs_clicked();
    void on_btn_save_logs_clicked();
    void on_btn_read_calib_clicked();
    void on_btn_save_calib_clicked();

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
    // Detail views of a list row: one download each, the view unchanged when the
    // record did not arrive whole.
    void identifyDetail(int row);
    void identSpectDetail(int row);
    void surveyDetail(int row);
    void alarmDetail(int row);
    // The selection shows its row; a click shows the row again unless the
    // selection change of that same click just did.
    void selectionShows(QTableView *table, void (PL2Data::*detail)(int));
    void clickShows(QTableView *table, const QModelIndex &index, void (PL2Data::*detail)(int));
    // The record of a list row into `record` (of `size` bytes); false, told, when
    // it did not arrive whole.
    bool fetchRow(QTableView *table, int row, int kind, void *record, int size, const QString &what);
    // Rows of Parameter/Value tables: filled, fitted, the last column stretched.
    void fillTable(QTableView *table, const QList<QStringList> &rows);
    // Play buttons in the "Note" column (3) of a list for the note id at `noteOffset` of its records.
    std::function<void(int, int, const char *)> playColumn(QTableView *table, size_t noteOffset);
    // A stabilisation entry, tried up to three times with the event loop running between.
    bool fetchStab(int id, char *record, bool exporting);
    Tab logTab(bool calibration);
    void setUserEdit(UserEdit state);

    void createLayout();
    void setSplitterSizes();
    // The system log's delete buttons only from MASTER on, as the mode is now.
    void applyUserMode();

    std::unique_ptr<Ui::PL2Data> ui;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P11Protocol> p11;
    storeddata::StoredDataFrame *m_frame = nullptr;

    SpecPan *m_ident_pan = nullptr;
    SpecPan *m_survey_pan = nullptr;
    SpecPan *m_alarm_pan = nullptr;
    SpecPan *m_ident_spect_pan = nullptr;
    bool m_shown = false;

    // The id of the instrument user being edited.
    int32_t m_edit_user_id = 0;
    UserEdit m_user_edit = UserIdle;
    // The row a selection change showed last, until the click that made it.
    QTableView *m_selection_table = nullptr;
    int m_selection_row = -1;
    QString m_export_serial;
};

#endif
