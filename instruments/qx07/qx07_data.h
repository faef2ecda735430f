#ifndef ORVANE_INSTRUMENTS_QX07_QX07_DATA_H
#define ORVANE_INSTRUMENTS_QX07_QX07_DATA_H

#include "app/permissions.h"
#include "instruments/qx07/qx07_record.h"
#include "instruments/qx07/qx07_source.h"
#include "instruments/qx07/qx07_storage.h"

#include <QByteArray>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <memory>

class P3Protocol;
class P13Protocol;
class QLabel;
class QProgressDialog;
class QSignalMapper;
class QStandardItemModel;
class QTableView;
namespace storeddata {
class StoredDataFrame;
}
class Ui_QX07Data;

namespace qx07 {
class RecordExport;
}

namespace exports {
class ExportFile;
}

// The QX-07 tab's "Data" page: the records stored in the instrument, under
// either storage scheme, listed, shown block by block (boreholes,
// induced-polarisation and three-frequency measurements in views of their own),
// their voice notes played, deleted and exported; and the same export from
// record files copied off the instrument's memory card.
//
// Every operation runs on the GUI thread and blocks it between short pauses in
// which pending events run (progress dialogs repaint, Cancel works); while one
// runs, the page takes no other input.
class QX07Data : public QWidget {
    Q_OBJECT
public:
    // The permissions are accepted for every user mode.
    QX07Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P13Protocol> p13, QWidget *parent,
             const Permissions &permissions);
    ~QX07Data() override;

private slots:
    void on_delete_all_records_btn_clicked();
    void on_delete_record_btn_clicked();
    void on_table_clicked(QModelIndex index);
    void on_read_records_btn_clicked();
    void on_export_data_btn_clicked();
    // Play buttons of the list: a FatFs record by its id, a circle-buffer record
    // by its table position.
    void playButtonClicked(int index);
    // A type-30 borehole entry's note, by the position of its block in the record
    // on show; a type-40 entry's note, by its entry number.
    void playButtonClickedBorehole(int index);
    void playButtonClickedBorehole2(int index);
    void playButtonClickedNew(int index);
    void playNoteFinished();
    void table_borehole_clicked(QModelIndex index);
    void on_btn_extract_data_clicked();

private:
    class Busy;
    friend class Busy;

    void loadSettings();
    void setTableParams(QTableView *view);
    void newModel();

    // Fills the list in ascending id order from the record files (FatFs) or the
    // "record" parts (circle buffer).
    void listRecords(qx07::Form form, double version);
    // Adds the row of an accepted record; its Play button maps to `note`.
    void addRow(const qx07::Row &row, int note);
    void reportFailed(int failed, int total);
    // The warning over a record shown cut where its read went unanswered.
    static QString cutRecordText(const QByteArray &name);

    // Reads `length` bytes of a FatFs file or a circle-buffer part from
    // `fromPos` into dest (which holds what arrived): 0 when all arrived, 1 when
    // a chunk brought nothing or the dialog was cancelled. Events run after
    // every chunk.
    int downloadPart(const QByteArray &name, QByteArray &dest, int length, int fromPos,
                     QProgressDialog *dialog = nullptr);
    int readPart(const QByteArray &name, qx07::Form form, QByteArray &dest, int length, int fromPos,
                 QProgressDialog *dialog);
    int downloadPart2(const QByteArray &name, QByteArray &dest, int length, int fromPos,
                      QProgressDialog *dialog = nullptr);
    // Reads [offset, offset + length) of a file or part under a window-modal
    // progress dialog, shown only for more than `above` bytes; its Cancel stops
    // the read.
    qx07::Storage::Result readUnderDialog(const QByteArray &name, qx07::Form form, qint64 offset, qint64 length,
                                          const QString &label, qint64 above, QByteArray &out);
    // A local copy of a record file: 0 when exactly `length` bytes were read
    // from `offset`, else -1.
    static int readFile(const QString &path, QByteArray &dest, int length, int offset);

    // Plays the first voice note of FatFs record `id`, or with a positive
    // startPos the note whose block starts there.
    void download_note(int id, int startPos);
    // Plays every voice note of the circle-buffer record at table position `index`.
    void download_note_new(int index);
    bool playNote(const QByteArray &wav);

    // The record on show: fetched whole into m_RecordBuffer (a progress dialog
    // for larger ones). A read that brought nothing is asked once more (a lost
    // reply while the line answers, a refused FatFs chunk); then a box says why
    // the record is cut, or that nothing came. False when nothing can be shown.
    bool fetchShown(const QByteArray &name, qx07::Form form);
    // The detail view of a list row (the click, and the row that follows a
    // deleted one).
    void showRecord(const QModelIndex &index);
    void recordDetailCircleBuffer(int index);
    void clearPages();
    void showBlocks(qx07::Form form);
    void addMeasurementPage(const qx07::Measurement &m, bool scanner);
    void addPicturePage(const qx07::Block &block, qx07::Form form);
    void openDetailPane();

    // The voice note or picture a circle-buffer reference names; false (told on
    // the console) when it cannot be read whole.
    bool fetchMedia(const qx07::MediaRef &ref, QByteArray &out);

    // The instrument's files and parts outside the records, read with events
    // running between chunks; `dialog` (may be null) cancels.
    std::unique_ptr<qx07::DeviceSource> deviceSource(double version, QProgressDialog *dialog = nullptr);

    // The special views.
    void addBoreholePage(const qx07::Block &block, qx07::Form form);
    void addIpPage(const qx07::Block &block);
    void addThreeFrequencyPage(const qx07::Block &block, qx07::Form form);
    // Plays the voice note of entry `entry` of record recordId's type-40 borehole.
    void download_note2(int recordId, int entry);

    // The exports: the records in fetch order, each record's files and its
    // kappa.csv row, which is written only when the run ends whole.
    struct ExportRun;
    void exportRecords();
    void extractRecords();
    // Records in ascending ids: the record files (FatFs) or the "record" parts
    // (circle buffer), each exported as it arrives.
    void exportWalk(ExportRun &run, qx07::Form form, double version);
    // Exports one record; false when that ends the run (cancelled, a file not
    // written). `accepted` (may be null) says whether it was a record at all.
    bool saveDataToFile(ExportRun &run, const qx07::View &record, qx07::Form form, bool skipMedia,
                        QString *type = nullptr, bool *accepted = nullptr);
    // Says how the run ended; kappa.csv appears only when it ended whole.
    void finishExport(ExportRun &run, bool extraction);
    // A failure that ends an export before it wrote anything.
    void exportFailed(const QString &text);

    Ui_QX07Data *ui;
    QStandardItemModel *m_Model = nullptr;
    QSignalMapper *m_NoteMapper = nullptr;
    QSignalMapper *m_BoreholeNoteMapper = nullptr;
    std::shared_ptr<P3Protocol> m_P3Protocol;
    std::shared_ptr<P13Protocol> m_P13Protocol;
    QByteArray m_BoreholeHeader;
    QByteArray m_Borehole2Header;
    QTableView *m_BoreholeTable = nullptr;
    QLabel *m_BoreholePicture = nullptr;
    QTableView *m_BoreholeValues = nullptr;
    QList<int> m_BoreholeRowList;
    // The borehole on show: its block in m_RecordBuffer and its form.
    qx07::Block m_BoreholeBlock;
    qx07::Form m_BoreholeForm = qx07::Form::FatFs;
    // The record on show, as it arrived (no more than its reported size).
    QByteArray m_RecordBuffer;
    int m_CurrentRecordId = 0;
    QString m_Delimiter;
    QList<int> m_RecordIndexList;

    qx07::Storage m_Storage;
    storeddata::StoredDataFrame *m_Frame = nullptr;
    bool m_Busy = false;
    // Held while a view on a page reads from the instrument.
    std::unique_ptr<Busy> m_ViewBusy;
};

#endif
