/*
 * Lists the measurements stored on an instrument in a table and shows the clicked one as a set of
 * tab pages. The firmware version picks one of two storage forms: FatFs records are files named
 * from version and id, circle buffer records are numbered parts that refer to media kept
 * elsewhere. A click reads the record into m_RecordBuffer, a walk over its blocks chooses a page
 * for each, and the borehole page goes back to that buffer and to m_CurrentRecordId when its own
 * rows or buttons are clicked. Long reads keep the window alive by pumping events, so the
 * operations that talk to the instrument run under a Busy guard. Rows of a circle buffer listing
 * and m_RecordIndexList must stay in step, since the list says which part a row came from.
 */
#include "instruments/qx07/qx07_data.h"

#include "app/console.h"
#include "device/p13_protocol.h"
#include "device/p3_protocol.h"
#include "device/pxx_wait.h"
#include "deviceui/device_ui.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/common/storeddata/lost_line.h"
#include "instruments/common/storeddata/note_player.h"
#include "instruments/common/tabs/destructive_question.h"
#include "instruments/qx07/qx07_borehole.h"
#include "instruments/qx07/qx07_data_3f.h"
#include "instruments/qx07/qx07_ip.h"
#include "instruments/qx07/qx07_page_helpers.h"
#include "spectrum/picked_file.h"
#include "spectrum/program_settings.h"
#include "spectrum/specpan.h"
#include "ui_qx07_data.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalMapper>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <optional>

using storeddata::RecordStore;
using storeddata::StoredDataFrame;
using tabs::askDestructive;

using qx07::Block;
using qx07::Form;
using qx07::Storage;
using qx07::View;

namespace {

// Must equal the number of titles below and of the cells that addRow passes, in the same order.
const int kColumns = 10;
// Counted from 0 in kHeaders: Id is 0, Density 4, Voice note 5. Cells here hold a button instead
// of text, so code that drops rows also deletes the widget in this column.
const int kVoiceColumn = 5;
const char *const kHeaders[kColumns] = {"Id",          "Date",     "Time",      "Information", "Density",
                                        "Voice note", "Latitude", "Longitude", "Altitude",    "Description"};

// The larger records show their progress; the small ones come without a window.
const qint64 kListingDialogAbove = 100000;
const qint64 kDialogAbove = 10000;

// A picture larger than this (in pixels) is not decoded.
const qint64 kMaxPicturePixels = 64LL * 1024 * 1024;

// Clicks are handled during this pause too, which is how a cancel button works in the middle of a
// read and why operations need the Busy guard.
void pause() { instruments_detail::qx07Pause(); }

// For deletions: the dialog can paint itself, but clicks and keys wait until the instrument has
// been told what to delete.
void pauseWithoutInput() { PXXWait::pump(StoredDataFrame::kPumpMs, QEventLoop::ExcludeUserInputEvents); }

void log(const QString &text) { instruments_detail::qx07Log(text); }

std::unique_ptr<QProgressDialog> progressDialog(QWidget *parent, const QString &label, const QString &cancel,
                                                int maximum)
{
    return instruments_detail::qx07Progress(parent, label, cancel, maximum);
}

// Item data of a borehole row's depth cell: the entry number of its picture.
const int kPictureRole = Qt::UserRole + 1;

// Cut down to a whole number: 5000 of 20000 gives 25. A total of 0 gives 0 instead of a division
// by zero.
int percent(qint64 done, qint64 total) { return total > 0 ? int(float(done) / float(total) * 100.0f) : 0; }

// A table of text rows that takes no edits.
QTableView *textTable(QWidget *parent, const QStringList &headers, const QList<QStringList> &rows)
{
    auto *view = new QTableView(parent);
    // The model is a child of the view, so deleting the page that holds the view frees both.
    auto *model = new QStandardItemModel(0, headers.size(), view);
    for (const QStringList &r : rows) storeddata::insertRow(model, model->rowCount(), r);
    storeddata::prepareTable(view, model, headers);
    return view;
}

// Decodes an image from the instrument unless it claims more pixels than a
// picture of a core can hold.
QImage decodePicture(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Comes from the picture's header, before the pixels are decoded, so an oversized picture
    // costs no memory for its image.
    const QSize size = reader.size();
    // The product is taken in 64 bits because two large int sides could overflow. The limit is
    // 67108864 pixels: 8192 x 8192 still passes, 8193 x 8192 does not. A picture whose format does
    // not tell its size goes on to the decoder. Callers see a refusal as a null image, the same as
    // a failed decode.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels) return QImage();
    return reader.read();
}

// A table of rows of text, its headers hidden when there are none.
QTableView *plainTable(QWidget *parent, const QStringList &headers, const QList<QStringList> &rows)
{
    QTableView *view = textTable(parent, headers, rows);
    // Hides the row numbers. A table without column titles has its horizontal header hidden by the
    // caller, as addIpPage does for the windows.
    view->verticalHeader()->hide();
    return view;
}

// The width that shows every column of a table whole.
int wholeWidth(QTableView *view)
{
    // Room for the vertical scroll bar is counted even when there is none, so that its appearance
    // does not cover the last column.
    int w = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
    // isHidden() tells whether the header was hidden on purpose. isVisible() would not do, as it
    // is false for a view that is not on screen yet.
    if (!view->verticalHeader()->isHidden()) w += view->verticalHeader()->sizeHint().width();
    for (int c = 0; c < view->model()->columnCount(); ++c) w += view->columnWidth(c);
    return w;
}

} // namespace

namespace instruments_detail {

void qx07Pause() { StoredDataFrame::pump(); }

void qx07Log(const QString &text) { Console::log(DeviceUI::DEV_LOG, text); }

std::unique_ptr<QProgressDialog> qx07Progress(QWidget *parent, const QString &label, const QString &cancel, int maximum)
{
    auto d = std::make_unique<QProgressDialog>(label, cancel, 0, maximum, parent);
    d->setWindowModality(Qt::WindowModal);
    // Reaching the maximum would otherwise reset and hide the dialog; here the caller closes it
    // when its work is done.
    d->setAutoReset(false);
    d->setAutoClose(false);
    // Keeps setValue() from popping the dialog up by its own timer. It appears when the caller
    // calls show(), so a small read can carry a dialog that stays unseen.
    d->setMinimumDuration(INT_MAX);
    // The deletions pass an empty text, so their dialogs offer no way to stop halfway.
    if (cancel.isEmpty()) d->setCancelButton(nullptr);
    return d;
}

} // namespace instruments_detail

// While it lives the page is busy: a second operation started by a click in a
// pause of the first does nothing.
class QX07Data::Busy {
public:
    // The first guard takes the page and owns it. One made while m_Busy is set owns nothing and
    // tests false, and its maker is expected to return at once.
    explicit Busy(QX07Data *page) : m_page(page), m_own(!page->m_Busy)
    {
        if (!m_own) return;
        m_page->m_Busy = true;
        m_page->ui->frame_2->setEnabled(false);
        m_page->ui->table->setEnabled(false);
    }
    ~Busy()
    {
        // A guard that was refused must leave the state alone, or it would free the page while the
        // first operation is still running.
        if (!m_own) return;
        m_page->m_Busy = false;
        m_page->ui->frame_2->setEnabled(true);
        m_page->ui->table->setEnabled(true);
    }
    // A copy would release the page twice, the first time too early.
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;
    explicit operator bool() const { return m_own; }

private:
    // Not owned. The page and its ui must outlive the guard, as the destructor enables widgets
    // again.
    QX07Data *m_page;
    bool m_own;
};

// Members are initialised in the order of their declaration, not of this list. m_Storage moves the
// two parameters away, so it must stay declared after the two protocol members that copy them. The
// borehole headers start as zeros at the full size of their structures and keep that size
// afterwards.
QX07Data::QX07Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P13Protocol> p13, QWidget *parent,
                   const Permissions &)
    : QWidget(parent),
      ui(new Ui_QX07Data),
      m_NoteMapper(new QSignalMapper(this)),
      m_BoreholeNoteMapper(new QSignalMapper(this)),
      m_P3Protocol(p3),
      m_P13Protocol(p13),
      m_BoreholeHeader(int(sizeof(qx07::QX07_borehole)), '\0'),
      m_Borehole2Header(int(sizeof(qx07::QX07_borehole2)), '\0'),
      m_Storage(std::move(p3), std::move(p13))
{
    // The on_..._clicked slots have no connect() here: Qt wires them by name during setupUi, so
    // renaming a slot or its widget cuts the link.
    ui->setupUi(this);
    // The detail pane starts closed. A size of 0 is also what openDetailPane() takes as the sign
    // that it may set the sizes.
    ui->splitter->setSizes({500, 0});
    ui->btn_extract_data->hide();
    // The export root (folder chooser, serial number, folder) is the shared one.
    m_Frame = new StoredDataFrame(this, RecordStore());
    newModel();
}

QX07Data::~QX07Data()
{
    // A guard still held for the three frequencies view touches ui when it goes, so it must be
    // released before ui is deleted. Left to the normal destruction of members it would come too
    // late.
    m_ViewBusy.reset();
    delete m_Model;
    delete ui;
}

void QX07Data::loadSettings()
{
    ProgramSettings settings;
    settings.beginGroup(QStringLiteral("Application/Export"));
    // A missing or non-numeric setting reads as 0 and gives the semicolon; another number gives
    // the comma.
    m_Delimiter = settings.value(QStringLiteral("Delimiter"), 0).toInt() == 0 ? QStringLiteral(";") : QStringLiteral(",");
}

void QX07Data::setTableParams(QTableView *view)
{
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Fits the columns to the cells present now, so call this after the rows are filled in.
    view->resizeColumnsToContents();
}

void QX07Data::newModel()
{
    // The Play buttons belong to the view, not to the model, and are removed while the old indexes
    // still lead to them. Rows without a button yield null, which delete ignores.
    if (m_Model) {
        for (int r = 0; r < m_Model->rowCount(); ++r) delete ui->table->indexWidget(m_Model->index(r, kVoiceColumn));
    }
    QStringList headers;
    for (const char *h : kHeaders) headers << tr(h);
    // The old model is kept until the table has its new one, and deleted after that.
    QStandardItemModel *old = m_Model;
    m_Model = new QStandardItemModel(0, kColumns, this);
    storeddata::prepareTable(ui->table, m_Model, headers);
    delete old;
    // The part numbers belong to the rows just dropped. Left in place, they would lead new rows to
    // the wrong records.
    m_RecordIndexList.clear();
}

// The note number is what the Play button hands to its slot: the record id in the FatFs form, the
// part number in the circle buffer form. listRecords() connects the slot that reads it the same
// way.
void QX07Data::addRow(const qx07::Row &row, int note)
{
    const int r = m_Model->rowCount();
    storeddata::insertRow(m_Model, r,
                          {QString::number(row.id), row.date, row.time, row.information, row.density, QString(),
                           row.latitude, row.longitude, row.altitude, row.description});
    // The voice cell's text was left empty above; the button covers it. The view takes ownership
    // of the button.
    if (row.voiceNote) {
        auto *play = new QPushButton(tr("Play"));
        ui->table->setIndexWidget(m_Model->index(r, kVoiceColumn), play);
        connect(play, &QPushButton::clicked, m_NoteMapper, QOverload<>::of(&QSignalMapper::map));
        m_NoteMapper->setMapping(play, note);
    }
}

// Called at the end of a listing that ran over a working line; with no failures it stays quiet.
void QX07Data::reportFailed(int failed, int total)
{
    if (failed <= 0) return;
    const QString text = tr("%1 of %2 records could not be read.").arg(failed).arg(total);
    log(text);
    QMessageBox::warning(this, tr("Warning"), text);
}

void QX07Data::on_read_records_btn_clicked()
{
    Busy busy(this);
    if (!busy) return;
    // The table is emptied before the version is asked for, so a failure leaves no rows of an
    // earlier listing behind.
    newModel();
    QString text;
    double version = 0;
    // On failure the text tells the two cases apart: empty when no version was read, otherwise
    // what the instrument sent, which is escaped before it goes to the log.
    if (!m_Storage.versionNumber(&version, &text)) {
        log(text.isEmpty() ? tr("Cannot read the firmware version; no records are read.")
                           : tr("Firmware version '%1' is not a number; no records are read.")
                                 .arg(Console::escape(text)));
        return;
    }
    listRecords(qx07::schemeFor(version), version);
}

// Reads the record table, then for each entry asks the size, reads the bytes and turns them into a
// row. FatFs records each have a dialog of their own, and cancelling it skips that record alone.
// Circle buffer records share the main dialog, and cancelling that ends the listing; the rows made
// so far stay.
void QX07Data::listRecords(Form form, double version)
{
    const bool fat = form == Form::FatFs;
    auto main = progressDialog(this, fat ? tr("Retreving log information") : tr("Synchronizing with device"),
                               tr("Cancel"), 100);
    if (!fat) main->setWindowFlags(main->windowFlags() | Qt::FramelessWindowHint);
    main->show();
    pause();
    // Every request of the listing tells whether the line went silent.
    const Storage::Watch watch(m_Storage);
    std::unique_ptr<P13_record_table> table(new P13_record_table);
    if (!m_Storage.readTable(*table)) log(tr("Cannot read the record table."));
    int n = 0;
    // Also sets n, the total used by the labels, the progress range and the closing report.
    const std::vector<qx07::TableEntry> order = qx07::fetchOrder(*table, &n);
    main->setRange(0, n);
    if (fat) {
        main->setLabelText(tr("Retreving measurement 1/") + QString::number(n));
        pause();
    }
    int failed = 0;
    bool lost = false;
    for (const qx07::TableEntry &e : order) {
        // Counts rows made, not entries tried: after 4 rows and a failed record the next label
        // still says 5.
        const int k = m_Model->rowCount() + 1;
        const QByteArray name = fat ? qx07::recordFileName(version, e.id) : qx07::partName("record", e.index);
        const QString label = tr("Downloading record ") + QStringLiteral("%1/%2").arg(k).arg(n);
        qint64 size = 0;
        Storage::Result r = m_Storage.size(name, &size);
        QByteArray bytes;
        if (r == Storage::Whole) {
            if (fat) {
                r = readUnderDialog(name, form, 0, size, label, kListingDialogAbove, bytes);
            } else {
                // One dialog for the whole listing.
                main->setLabelText(label);
                // Gives the new label a chance to be painted before a longer read starts.
                if (size > kDialogAbove) pause();
                // The callback runs during the read; returning false is how a cancel reaches it.
                r = m_Storage.read(name, form, 0, size, bytes, [&](qint64, qint64) {
                    pause();
                    return !main->wasCanceled();
                });
            }
        }
        // The rest would only fail as well.
        if (r != Storage::Whole && r != Storage::Cancelled && m_Storage.lineEnded()) {
            // Ends the loop without counting a failure: the entry was not refused, the line
            // stopped answering, and the message at the end says so.
            lost = true;
            break;
        }
        qx07::Row row;
        if (r == Storage::Cancelled) {
            log(tr("Retrieving data log canceled by user"));
            if (!fat) break;
        } else if (r == Storage::Whole && qx07::buildRow(View(bytes), form, &row)) {
            // Appended right before the row is added, and just for records that become rows, so
            // entry r of the list always names the part behind row r.
            if (!fat) m_RecordIndexList.append(e.index);
            addRow(row, fat ? int(e.id) : e.index);
        } else {
            // Covers failed reads as well as records that arrived whole but could not be made into
            // a row.
            ++failed;
        }
        if (r != Storage::Whole && r != Storage::Cancelled) log(Storage::describe(r, name, size));
        main->setValue(m_Model->rowCount());
        main->setLabelText(tr("Retreving record ") + QString::number(m_Model->rowCount() + 1) + QStringLiteral("/") +
                           QString::number(n));
        pause();
        if (main->wasCanceled()) break;
    }
    // An earlier listing may have connected either slot. Without this, one click would play a note
    // twice or take a part number for a record id.
    disconnect(m_NoteMapper, nullptr, this, nullptr);
    if (fat)
        connect(m_NoteMapper, &QSignalMapper::mappedInt, this, &QX07Data::playButtonClicked);
    else
        connect(m_NoteMapper, &QSignalMapper::mappedInt, this, &QX07Data::playButtonClickedNew);
    setTableParams(ui->table);
    main->close();
    // After a lost line the rest was never asked for, so the user is told how many of n rows were
    // made instead of a count of failures.
    if (lost)
        storeddata::tellLineLost(this, tr("Warning"), storeddata::Lost::Read, m_Model->rowCount(), n, tr("records"));
    else
        reportFailed(failed, n);
}

QString QX07Data::cutRecordText(const QByteArray &name)
{
    return tr("The instrument did not answer: %1 could not be read whole; what arrived is shown.")
        .arg(QString::fromLatin1(name));
}

// Returns 0 when the part came whole and 1 for every other result, cancelling included. Length
// comes before position here, while Storage::read takes the offset first. The dialog may be null,
// and the read then cannot be cancelled.
int QX07Data::readPart(const QByteArray &name, Form form, QByteArray &dest, int length, int fromPos,
                       QProgressDialog *dialog)
{
    const Storage::Result r = m_Storage.read(name, form, fromPos, length, dest, [dialog](qint64, qint64) {
        pause();
        return !(dialog && dialog->wasCanceled());
    });
    return r == Storage::Whole ? 0 : 1;
}

int QX07Data::downloadPart(const QByteArray &name, QByteArray &dest, int length, int fromPos, QProgressDialog *dialog)
{
    return readPart(name, Form::FatFs, dest, length, fromPos, dialog);
}

int QX07Data::downloadPart2(const QByteArray &name, QByteArray &dest, int length, int fromPos, QProgressDialog *dialog)
{
    return readPart(name, Form::CircleBuffer, dest, length, fromPos, dialog);
}

// Succeeds with 0 just when exactly length bytes were read. A short file still leaves its bytes in
// dest: 100 bytes asked at offset 50 of a 120 byte file leave 70 there and return -1. An offset of
// 0 or less reads from the start.
int QX07Data::readFile(const QString &path, QByteArray &dest, int length, int offset)
{
    dest.clear();
    QFile f;
    // Checked before the file is opened, so a wild length never reaches the read and its
    // allocation.
    if (length < 0 || length > qx07::kMaxHeld) return -1;
    if (openPickedFile(path, -1, QStringLiteral("a record file"), f, nullptr) != PickedRead::Read) return -1;
    if (offset > 0 && !f.seek(offset)) return -1;
    dest = f.read(length);
    return dest.size() == length ? 0 : -1;
}

// Reads under a dialog that is shown just when the length exceeds the given threshold. With
// kDialogAbove, 10000 bytes come without a window and 10001 bring one up. The result is passed on
// unchanged, so the caller tells a cancel from a failure and does the reporting.
Storage::Result QX07Data::readUnderDialog(const QByteArray &name, Form form, qint64 offset, qint64 length,
                                          const QString &label, qint64 above, QByteArray &out)
{
    auto dialog = progressDialog(this, label, tr("Cancel"), 100);
    const bool shown = length > above;
    if (shown) {
        dialog->show();
        pause();
    }
    const Storage::Result r = m_Storage.read(name, form, offset, length, out, [&](qint64 done, qint64 total) {
        // Without a visible dialog there is nothing to repaint or to cancel, so small reads skip
        // the pause between chunks.
        if (shown) {
            dialog->setValue(percent(done, total));
            pause();
        }
        return !dialog->wasCanceled();
    });
    dialog->close();
    return r;
}

void QX07Data::on_delete_record_btn_clicked()
{
    Busy busy(this);
    if (!busy) return;
    const QModelIndex current = ui->table->currentIndex();
    if (!current.isValid()) return;
    if (!askDestructive(this, QMessageBox::Warning, tr("Warning"), tr("Do you really want to delete this record?"),
                        QMessageBox::Ok | QMessageBox::Cancel))
        return;
    auto dialog = progressDialog(this, tr("clearing log(s)\n please wait, it can take a while.... "), QString(), 1);
    dialog->show();
    // Lets the dialog appear before the deletion, which may hold up the window for a while.
    pauseWithoutInput();
    const int row = current.row();
    const QString idText = m_Model->index(row, 0).data().toString();
    bool ok = false;
    // toUInt() gives 0 for text that is no number, and 0 would delete everything on the
    // instrument. That is why both ok and a non-zero id are required below.
    const uint id = idText.toUInt(&ok);
    // The instrument takes 0 for every record.
    if (ok && id != 0 && m_P13Protocol->deleteRecord(int(id))) {
        dialog->setValue(1);
        // Done first, while the index of the row still leads to its button.
        delete ui->table->indexWidget(m_Model->index(row, kVoiceColumn));
        m_Model->removeRow(row);
        // Keeps the part numbers lined up with the rows. After a FatFs listing the list is empty,
        // and the size check skips this.
        if (row < m_RecordIndexList.size()) m_RecordIndexList.removeAt(row);
        // When the current row goes, the view moves on to a neighbour, and its record replaces the
        // deleted one. showRecord() is called directly because on_table_clicked() would be refused
        // while this guard is held.
        const QModelIndex next = ui->table->currentIndex();
        if (next.isValid()) showRecord(next);
    } else {
        log(tr("Cannot delete record: ") + Console::escape(idText));
    }
    dialog->close();
}

void QX07Data::on_delete_all_records_btn_clicked()
{
    Busy busy(this);
    if (!busy) return;
    if (!askDestructive(this, QMessageBox::Warning, tr("Warning"), tr("Do you really want to delete all records?"),
                        QMessageBox::Ok | QMessageBox::Cancel))
        return;
    auto dialog = progressDialog(this, tr("Deleting logs from units..."), QString(), 1);
    dialog->show();
    pauseWithoutInput();
    pauseWithoutInput();
    // Id 0 stands for all records. The table is emptied after the instrument has confirmed, so a
    // failure leaves the rows as they were.
    if (m_P13Protocol->deleteRecord(0)) {
        pauseWithoutInput();
        for (int r = 0; r < m_Model->rowCount(); ++r) delete ui->table->indexWidget(m_Model->index(r, kVoiceColumn));
        m_Model->removeRows(0, m_Model->rowCount());
        m_RecordIndexList.clear();
        // No record is left to show, so the detail pane is closed again.
        ui->splitter->setSizes({height(), 0});
    } else {
        log(tr("Error  - could not delete logs."));
    }
    dialog->close();
}

void QX07Data::on_table_clicked(QModelIndex index)
{
    Busy busy(this);
    if (!busy) return;
    showRecord(index);
}

// Fetches a row's record and fills the detail pane with its pages. The caller must hold the Busy
// guard, since reading pumps events and a second click could otherwise replace m_RecordBuffer
// halfway.
void QX07Data::showRecord(const QModelIndex &index)
{
    if (!index.isValid()) return;
    const uint id = index.model()->index(index.row(), 0).data().toString().toUInt();
    // Set before the pages are built: the borehole and three frequencies pages use it, as do
    // clicks on borehole notes and pictures later on.
    m_CurrentRecordId = int(id);
    double version = 0;
    if (!m_Storage.versionNumber(&version)) return;
    if (qx07::schemeFor(version) == Form::CircleBuffer) {
        // The listing that made the row says which part holds its record.
        if (index.row() >= m_RecordIndexList.size()) return;
        recordDetailCircleBuffer(m_RecordIndexList.at(index.row()));
    } else {
        const QByteArray name = qx07::recordFileName(version, id);
        // Checked before the old pages are cleared, so a name that does not fit leaves the present
        // pages standing.
        if (!qx07::nameFits(name)) {
            log(Storage::describe(Storage::BadName, name, 0));
            return;
        }
        clearPages();
        if (fetchShown(name, Form::FatFs)) showBlocks(Form::FatFs);
    }
    openDetailPane();
}

// Takes the part number from m_RecordIndexList, not the row or the id.
void QX07Data::recordDetailCircleBuffer(int index)
{
    clearPages();
    if (fetchShown(qx07::partName("record", index), Form::CircleBuffer)) showBlocks(Form::CircleBuffer);
}

// Fills m_RecordBuffer and tells whether there is something to show, which is not the same as
// success: a corrupted or cut record also returns true, so that its readable blocks get their
// pages.
bool QX07Data::fetchShown(const QByteArray &name, Form form)
{
    m_RecordBuffer.clear();
    const Storage::Watch watch(m_Storage);
    // A read whose reply was lost is asked once more while the line answers.
    const auto askAgain = [this](Storage::Result r) { return r == Storage::Unanswered && !m_Storage.lineEnded(); };
    qint64 size = 0;
    Storage::Result r = m_Storage.size(name, &size);
    // The size is asked at most twice. If it stays unanswered, the code goes on to the switch
    // below, which logs and reports it.
    if (askAgain(r)) r = m_Storage.size(name, &size);
    if (r != Storage::Whole && r != Storage::Unanswered) return false;
    const QString label = tr("Downloading record...");
    if (r == Storage::Whole) r = readUnderDialog(name, form, 0, size, label, kDialogAbove, m_RecordBuffer);
    // A failed FatFs read is tried again in any case, an unanswered one in either form while the
    // line still answers. Requiring size > 0 limits the latter to records whose size is known.
    if ((r == Storage::Failed && form == Form::FatFs) || (size > 0 && askAgain(r))) {
        // One more try from where the failed chunk began.
        QByteArray rest;
        // With 3000 of 5000 bytes here, the second try asks for 2000 from offset 3000. They are
        // collected apart and appended, so the first part is kept.
        const qint64 arrived = m_RecordBuffer.size();
        r = readUnderDialog(name, form, arrived, size - arrived, label, kDialogAbove, rest);
        m_RecordBuffer += rest;
    }
    switch (r) {
    case Storage::Whole: return true;
    // The user is warned, but what is in the buffer is still shown.
    case Storage::Failed:
        QMessageBox::warning(this, tr("Error"), tr("Record is corrupted!"));
        return true;
    case Storage::Unanswered: {
        // Not corrupted: the rest did not come. What came is shown, and said to be cut.
        log(Storage::describe(r, name, size));
        const QString text = m_RecordBuffer.isEmpty() ? Storage::describe(r, name, size) : cutRecordText(name);
        // The message waits in the event queue, so the caller can go on to build the pages instead
        // of being held here by a modal box. The text is captured by value because this call has
        // ended by then.
        QMetaObject::invokeMethod(
            this, [this, text] { QMessageBox::warning(this, tr("Error"), text); }, Qt::QueuedConnection);
        return !m_RecordBuffer.isEmpty();
    }
    // A cancelled record is dropped whole; its first part is not shown.
    case Storage::Cancelled: m_RecordBuffer.clear(); return false;
    default: log(Storage::describe(r, name, size)); return false;
    }
}

void QX07Data::clearPages()
{
    // removeTab() takes a page out without deleting it, so each is deleted by hand. The tabs move
    // up after a removal, hence always index 0.
    while (ui->tabWidget->count() > 0) {
        QWidget *page = ui->tabWidget->widget(0);
        ui->tabWidget->removeTab(0);
        delete page;
    }
}

// Adds the pages in the order of the blocks in the record. A record that is not accepted yields
// none, and blocks of other kinds are passed over.
void QX07Data::showBlocks(Form form)
{
    const View record(m_RecordBuffer);
    if (!qx07::accepted(record, form)) return;
    qx07::BlockWalk walk(record, form);
    Block b;
    while (walk.next(b)) {
        switch (qx07::pageOf(b, form)) {
        case qx07::Page::Discrete:
        case qx07::Page::Scanner: {
            qx07::Measurement m;
            // A block whose measurement cannot be made out is skipped without ending the walk.
            if (qx07::measurement(b, record, form, &m)) addMeasurementPage(m, qx07::isScanner(b.type));
            break;
        }
        case qx07::Page::Picture: addPicturePage(b, form); break;
        case qx07::Page::Borehole: addBoreholePage(b, form); break;
        case qx07::Page::InducedPolarisation: addIpPage(b); break;
        case qx07::Page::ThreeFrequency: addThreeFrequencyPage(b, form); break;
        default: break;
        }
    }
}

// A scanner measurement gets its curve beside the tables; a discrete one has the tables alone.
void QX07Data::addMeasurementPage(const qx07::Measurement &m, bool scanner)
{
    auto *page = new QWidget();
    auto *inner = new QTabWidget();
    QList<QStringList> values;
    for (const QString &v : m.values) values << QStringList{v};
    // The average takes a row of its own under the values, with the first cell left empty: two
    // values make three rows.
    if (!scanner) values << QStringList{QString(), m.average};
    const QStringList valueHeaders =
        scanner ? QStringList{tr("Value")} : QStringList{tr("Value"), tr("Average")};
    inner->addTab(textTable(inner, valueHeaders, values), tr("Values"));
    inner->addTab(textTable(inner, {tr("Param"), tr("Value")},
                            {{tr("Diameter corr."), m.diameter}, {tr("Pin"), m.pin}}),
                  tr("Info"));
    if (scanner) {
        auto *layout = new QHBoxLayout(page);
        auto *splitter = new QSplitter(Qt::Horizontal);
        layout->addWidget(splitter, 1);
        auto *pan = new SpecPan(page, 1, 480, QStringLiteral("QX-07"), true, 2, false);
        pan->addNamedLayer(QStringLiteral("Layer1"), 0, 0, 0, false);
        pan->switchToLayer(QStringLiteral("Layer1"));
        pan->graph->setInfoPanel(tr("Sample"), QString(), tr("Kappa"), 0);
        pan->graph->setXCaption(tr("Sample"), 0);
        pan->graph->setYCaption(m.physicalUnit, 0);
        splitter->addWidget(pan);
        splitter->addWidget(inner);
        pan->graph->liveData(0, 0, m.curve, 0);
    } else {
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(inner);
    }
    ui->tabWidget->addTab(page, m.title);
}

void QX07Data::addPicturePage(const Block &block, Form form)
{
    QByteArray bytes;
    const View payload = block.payloadView(View(m_RecordBuffer));
    // A FatFs block carries the picture itself. A circle buffer block holds a reference to a
    // multimedia part, which means another read from the instrument.
    if (form == Form::FatFs) {
        bytes = payload.bytes();
    } else {
        qx07::MediaRef ref;
        if (qx07::mediaRef(payload, &ref)) fetchMedia(ref, bytes);
    }
    auto *page = new QWidget();
    auto *layout = new QHBoxLayout(page);
    auto *label = new QLabel(page);
    const QImage image = decodePicture(bytes);
    // The width follows the proportions: 1200 x 900 becomes 400 x 300. A picture that cannot be
    // decoded leaves the label empty, but the page is still added.
    if (!image.isNull()) label->setPixmap(QPixmap::fromImage(image.scaledToHeight(300, Qt::FastTransformation)));
    layout->addWidget(label);
    ui->tabWidget->addTab(page, tr("Picture"));
}

void QX07Data::openDetailPane()
{
    // Sizes are set just when the pane is closed, so a position the user has dragged the splitter
    // to survives the next click.
    if (ui->splitter->sizes().value(1) != 0) return;
    const int h = height();
    // A height of 500 is split into 200 for the table and 300 for the details.
    ui->splitter->setSizes({int(0.4 * h), int(0.6 * h)});
}

// Reads one stretch of a multimedia part. The callback keeps the window alive but always returns
// true, so there is no cancelling. A failure is logged here and callers need not log it again.
bool QX07Data::fetchMedia(const qx07::MediaRef &ref, QByteArray &out)
{
    const QByteArray name = qx07::partName("multimedia", ref.part);
    const Storage::Result r =
        m_Storage.read(name, Form::CircleBuffer, ref.offset, ref.size, out, [](qint64, qint64) {
            pause();
            return true;
        });
    if (r == Storage::Whole) return true;
    log(Storage::describe(r, name, ref.size));
    return false;
}

// False means nothing was played: either there were no bytes or the player refused them, and then
// its error is in the log.
bool QX07Data::playNote(const QByteArray &wav)
{
    if (wav.isEmpty()) return false;
    QString error, path;
    if (!storeddata::playWavNote(wav, &error, &path)) {
        log(error);
        return false;
    }
    log(QStringLiteral("playing ") + Console::escape(path));
    return true;
}

// Reads the whole FatFs record again and plays one note from it. A startPos of 0 or less takes the
// first voice note block in the record; a positive one is the place of a block header, as the
// borehole table passes it.
void QX07Data::download_note(int id, int startPos)
{
    double version = 0;
    if (!m_Storage.versionNumber(&version)) return;
    const QByteArray name = qx07::recordFileName(version, uint32_t(id));
    qint64 size = 0;
    Storage::Result r = m_Storage.size(name, &size);
    if (r != Storage::Whole) {
        if (r == Storage::BadName) log(Storage::describe(r, name, size));
        return;
    }
    QByteArray bytes;
    r = readUnderDialog(name, Form::FatFs, 0, size, tr("Downloading voice note..."), kDialogAbove, bytes);
    if (r == Storage::Failed) {
        QMessageBox::warning(this, tr("Error"), tr("Voice note is corrupted"));
        return;
    }
    if (r != Storage::Whole) {
        if (r != Storage::Cancelled) log(Storage::describe(r, name, size));
        return;
    }
    const View record(bytes);
    if (!qx07::accepted(record, Form::FatFs) || record.size() <= 28) return;
    Block note;
    bool found = false;
    if (startPos <= 0) {
        qx07::BlockWalk walk(record, Form::FatFs);
        Block b;
        // Stops at the first voice note; later ones in the record are not played.
        while (!found && walk.next(b)) {
            if (b.type == qx07::kVoiceNote) {
                note = b;
                found = true;
            }
        }
    } else if (record.holds(startPos, sizeof(qx07::QX07_block_header))) {
        // The header is read by hand: type at startPos, length 4 bytes on, and the payload right
        // after the header.
        note.type = record.i32(startPos);
        note.length = record.i32(startPos + 4);
        note.payload = startPos + qint64(sizeof(qx07::QX07_block_header));
        // The position was noted during an earlier read, so the type and the bounds are checked
        // against the bytes that came now.
        found = note.type == qx07::kVoiceNote && record.holds(note.payload, note.length);
    }
    if (found) playNote(note.payloadView(record).bytes());
}

// The circle buffer counterpart of download_note(): it goes through all voice note blocks of the
// record and fetches each note from its multimedia part, where the FatFs version plays just the
// first.
void QX07Data::download_note_new(int index)
{
    const QByteArray name = qx07::partName("record", index);
    QByteArray bytes;
    qint64 size = 0;
    const Storage::Result r = m_Storage.readWhole(name, Form::CircleBuffer, bytes,
                                                  [](qint64, qint64) {
                                                      pause();
                                                      return true;
                                                  },
                                                  &size);
    if (r == Storage::NoSize) return;
    // What arrived whole may still hold the notes.
    if (r != Storage::Whole) log(Storage::describe(r, name, size));
    const View record(bytes);
    if (!qx07::accepted(record, Form::CircleBuffer) || record.size() <= 44) return;
    qx07::BlockWalk walk(record, Form::CircleBuffer);
    Block b;
    while (walk.next(b)) {
        qx07::MediaRef ref;
        // Passes over blocks of other types and notes whose reference cannot be read.
        if (b.type != qx07::kVoiceNote || !qx07::mediaRef(b.payloadView(record), &ref)) continue;
        QByteArray wav;
        // One note that fails brings a warning, and the walk goes on with the next.
        if (fetchMedia(ref, wav))
            playNote(wav);
        else
            QMessageBox::warning(this, tr("Error"), tr("Voice note is corrupted"));
    }
}

void QX07Data::playButtonClicked(int index)
{
    Busy busy(this);
    // The index is a record id, and -1 asks for the first note in that record.
    if (busy) download_note(index, -1);
}

void QX07Data::playButtonClickedNew(int index)
{
    Busy busy(this);
    if (busy) download_note_new(index);
}

void QX07Data::playButtonClickedBorehole(int index)
{
    Busy busy(this);
    // The index is where the note's block starts inside the record now shown.
    if (busy) download_note(m_CurrentRecordId, index);
}

void QX07Data::playButtonClickedBorehole2(int index)
{
    Busy busy(this);
    // The index is the number of the borehole entry, not a position in the record.
    if (busy) download_note2(m_CurrentRecordId, index);
}

void QX07Data::on_export_data_btn_clicked()
{
    Busy busy(this);
    if (busy) exportRecords();
}

void QX07Data::on_btn_extract_data_clicked()
{
    Busy busy(this);
    if (busy) extractRecords();
}

void QX07Data::playNoteFinished()
{
    log(QStringLiteral(" done"));
    // sender() is null when this was not called through a signal. deleteLater() waits, as the
    // object is still in the middle of emitting that signal.
    if (QObject *s = sender()) s->deleteLater();
}

// The callback keeps the plain dialog pointer, so a dialog passed here must outlive the source.
// With null the source runs on without a way to cancel.
std::unique_ptr<qx07::DeviceSource> QX07Data::deviceSource(double version, QProgressDialog *dialog)
{
    return std::make_unique<qx07::DeviceSource>(
        m_Storage, version, [](const QString &text) { log(Console::escape(text)); },
        [dialog] {
            pause();
            return !(dialog && dialog->wasCanceled());
        });
}

// Shows a borehole as a table with one row per depth. A kBorehole block has its entries inside the
// record, while the other kinds bring theirs from the instrument through a DeviceSource. The
// block, its form and the picture list are kept in members, because clicks on the table come long
// after this call.
void QX07Data::addBoreholePage(const Block &block, Form form)
{
    // A record's second borehole adds nothing.
    for (int i = 0; i < ui->tabWidget->count(); ++i)
        if (ui->tabWidget->tabText(i).compare(QLatin1String("Borehole"), Qt::CaseInsensitive) == 0) return;
    const View record(m_RecordBuffer);
    const View payload = block.payloadView(record);
    // The borehole's entries end at a silent line.
    const Storage::Watch watch(m_Storage);
    // Declared before the borehole, which is given a plain pointer to it: locals are destroyed in
    // reverse order, so the source goes last.
    std::unique_ptr<qx07::DeviceSource> source;
    std::optional<qx07::Borehole> borehole;
    const auto keep = [](QByteArray &member, const QByteArray &header) {
        // Zeros first, then as much of the header as fits. The member keeps its size, and a short
        // header leaves zeros behind it, not the bytes of the previous borehole.
        member.fill('\0');
        std::copy(header.constBegin(), header.constBegin() + std::min(header.size(), member.size()), member.begin());
    };
    if (block.type == qx07::kBorehole) {
        borehole = qx07::Borehole::inRecord(record, block);
        keep(m_BoreholeHeader, borehole->headerBytes());
    } else {
        double version = 0;
        if (!m_Storage.versionNumber(&version)) return;
        source = deviceSource(version);
        if (form == Form::FatFs) {
            borehole = qx07::Borehole::fatFs(payload, uint32_t(m_CurrentRecordId), source.get());
            keep(m_BoreholeHeader, borehole->headerBytes());
        } else {
            // A header that cannot be read shows an empty table.
            QByteArray header;
            qx07::Borehole::circleHeader(payload, *source, &header);
            // Must come before the next line, which builds the borehole from the member just
            // filled.
            keep(m_Borehole2Header, header);
            borehole = qx07::Borehole::circle(m_Borehole2Header, source.get());
        }
    }
    m_BoreholeBlock = block;
    m_BoreholeForm = form;
    m_BoreholeRowList.clear();

    auto *page = new QWidget();
    auto *layout = new QHBoxLayout(page);
    m_BoreholeTable = new QTableView(page);
    m_BoreholePicture = new QLabel(page);
    m_BoreholePicture->hide();
    m_BoreholeValues = new QTableView(page);
    m_BoreholeValues->hide();
    layout->addWidget(m_BoreholeTable, 1);
    layout->addWidget(m_BoreholePicture);
    layout->addWidget(m_BoreholeValues);
    const qx07::BoreholeHeader &h = borehole->header();
    QStringList headers{QStringLiteral("%1 [%2]").arg(tr("Depth"), qx07::depthUnitText(h.feet))};
    for (int c = 1; c <= 12; ++c) headers << tr(qPrintable(qx07::boreholeColumnHeader(c)));
    // With depth at 0 and the twelve before these, Scanner is column 13, Text note 14, Picture 15,
    // Gps 16 and Voice note 17. The loop below uses these numbers directly.
    headers << tr("Scanner") << tr("Text note") << tr("Picture") << tr("Gps") << tr("Voice note");
    auto *model = new QStandardItemModel(0, qx07::kBoreholeColumns, m_BoreholeTable);
    model->setHorizontalHeaderLabels(headers);
    m_BoreholeTable->setModel(model);
    m_BoreholeTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_BoreholeTable, &QTableView::clicked, this, &QX07Data::table_borehole_clicked);
    ui->tabWidget->addTab(page, tr("Borehole"));

    int unreadable = 0;
    for (int k = 0; k < borehole->count(); ++k) {
        qx07::BoreholeEntry e;
        if (!borehole->entry(k, &e, false)) {
            ++unreadable;
            // The rest would fail as well.
            if (source && !source->carryOn()) {
                // Counts the entries that are not tried: with 10 entries and a stop at k = 3, the
                // failed one and the 6 after it make 7.
                unreadable += borehole->count() - k - 1;
                break;
            }
            continue;
        }
        if (e.kind == qx07::EntryKind::Other) continue;
        // An entry goes into the row that already shows its depth, or into a new one at the end. A
        // sample and a note taken at the same depth thus share a line.
        int row = model->rowCount();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->item(r, 0)->text().toFloat() == e.depth) row = r;
        if (row == model->rowCount()) {
            QList<QStandardItem *> items;
            // Every column gets an item, even if it stays empty, so that the item() calls here and
            // in the loops below never return null.
            for (int c = 0; c < qx07::kBoreholeColumns; ++c) items << new QStandardItem();
            model->appendRow(items);
        }
        model->item(row, 0)->setText(qx07::depthCell(e.depth));
        const View p(e.bytes);
        switch (e.kind) {
        case qx07::EntryKind::Discrete:
            model->item(row, qx07::boreholeColumn(e.type))->setText(qx07::boreholeDiscreteCell(p, e.type));
            break;
        case qx07::EntryKind::Scanner: {
            QStandardItem *cell = model->item(row, 13);
            const QString text = qx07::boreholeScannerText(e.type);
            // Several scanner entries at one depth are joined with commas, where the other cells
            // keep the last text written.
            cell->setText(cell->text().isEmpty() ? text : cell->text() + QStringLiteral(", ") + text);
            break;
        }
        case qx07::EntryKind::Gps: model->item(row, 16)->setText(qx07::boreholeGpsCell(p)); break;
        case qx07::EntryKind::Text: model->item(row, 14)->setText(p.text(4, 255)); break;
        case qx07::EntryKind::Picture:
            model->item(row, 15)->setText(QStringLiteral("Yes"));
            // Stored in the item and not by row number, because the sort below moves the rows.
            model->item(row, 0)->setData(k, kPictureRole);
            break;
        case qx07::EntryKind::Voice: {
            auto *play = new QPushButton(tr("Play"));
            m_BoreholeTable->setIndexWidget(model->index(row, 17), play);
            connect(play, &QPushButton::clicked, m_BoreholeNoteMapper, QOverload<>::of(&QSignalMapper::map));
            // The two slots read this number differently: entries inside the record pass the
            // position of their block, the others their entry number. The connection made at the
            // end must match this choice.
            m_BoreholeNoteMapper->setMapping(play, block.type == qx07::kBorehole ? int(e.at) : k);
            break;
        }
        default: break;
        }
    }
    model->sort(0);
    for (int r = 0; r < model->rowCount(); ++r) {
        const QVariant picture = model->item(r, 0)->data(kPictureRole);
        // Built after the sort, so that entry r belongs to the row seen at r. A value of -1 marks
        // a depth without a picture.
        m_BoreholeRowList << (picture.isValid() ? picture.toInt() : -1);
    }
    setTableParams(m_BoreholeTable);
    // Columns 1 to 13 without any text shrink to nothing. This has to follow setTableParams(),
    // which would size them to their contents again.
    for (int c = 1; c <= 13; ++c) {
        bool empty = true;
        for (int r = 0; r < model->rowCount() && empty; ++r) empty = model->item(r, c)->text().isEmpty();
        if (empty) m_BoreholeTable->setColumnWidth(c, 0);
    }
    // The mapper outlives the page, so the connection of an earlier borehole goes first; otherwise
    // a click could reach both slots.
    disconnect(m_BoreholeNoteMapper, nullptr, this, nullptr);
    if (block.type == qx07::kBorehole)
        connect(m_BoreholeNoteMapper, &QSignalMapper::mappedInt, this, &QX07Data::playButtonClickedBorehole);
    else
        connect(m_BoreholeNoteMapper, &QSignalMapper::mappedInt, this, &QX07Data::playButtonClickedBorehole2);
    if (unreadable > 0)
        log(tr("%1 of %2 entries of the borehole %3 could not be read and are not shown.")
                .arg(unreadable)
                .arg(borehole->count())
                .arg(Console::escape(h.name)));
}

void QX07Data::table_borehole_clicked(QModelIndex index)
{
    if (!m_BoreholePicture) return;
    // Hidden before anything else, so a row without a picture, or one that fails to load, does not
    // keep showing the previous one.
    m_BoreholePicture->hide();
    const int k = index.isValid() ? m_BoreholeRowList.value(index.row(), -1) : -1;
    if (k < 0) return;
    QByteArray bytes;
    // These pictures are taken from m_RecordBuffer, which still holds the record on show. The
    // instrument is not asked, so no guard is needed.
    if (m_BoreholeBlock.type == qx07::kBorehole) {
        qx07::BoreholeEntry e;
        const qx07::Borehole b = qx07::Borehole::inRecord(View(m_RecordBuffer), m_BoreholeBlock);
        if (!b.entry(k, &e, true)) return;
        bytes = e.bytes;
    } else {
        // This way reads from the instrument. The guard lasts until the end of the branch, and the
        // picture is decoded after the page is free again.
        Busy busy(this);
        double version = 0;
        if (!busy || !m_Storage.versionNumber(&version)) return;
        if (!qx07::entryMedia(*deviceSource(version), m_BoreholeForm, uint32_t(m_CurrentRecordId), k, bytes)) return;
    }
    const QImage image = decodePicture(bytes);
    if (image.isNull()) return;
    m_BoreholePicture->setPixmap(QPixmap::fromImage(image.scaledToHeight(300, Qt::FastTransformation)));
    m_BoreholePicture->show();
}

// Plays the note of a borehole entry whose media is fetched from the instrument. The temporary
// source lives until entryMedia() returns, which is long enough.
void QX07Data::download_note2(int recordId, int entry)
{
    double version = 0;
    if (!m_Storage.versionNumber(&version)) return;
    QByteArray wav;
    if (qx07::entryMedia(*deviceSource(version), qx07::schemeFor(version), uint32_t(recordId), entry, wav))
        playNote(wav);
}

void QX07Data::addIpPage(const Block &block)
{
    const qx07::IpMeasurement ip = qx07::ipMeasurement(block.payloadView(View(m_RecordBuffer)));
    auto *page = new QWidget();
    auto *layout = new QHBoxLayout(page);
    auto *splitter = new QSplitter(Qt::Horizontal, page);
    layout->addWidget(splitter, 1);
    auto *tables = new QTabWidget(splitter);
    // Works on its own copy of the rows and translates the first cell, the label; the values stay
    // as they are. A row must have at least one cell.
    const auto translated = [this](QList<QStringList> rows) {
        for (QStringList &r : rows) r[0] = tr(qPrintable(r[0]));
        return rows;
    };
    tables->addTab(plainTable(tables, {tr("Param"), tr("Value")}, translated(qx07::ipStandardRows(ip))),
                   tr("Standard"));
    QTableView *windows = plainTable(tables, {QString(), QString(), QString()}, qx07::ipWindowRows(ip));
    windows->horizontalHeader()->hide();
    tables->addTab(windows, tr("Windows"));
    if (ip.proMode)
        tables->addTab(plainTable(tables, {tr("Param"), tr("Value")}, translated(qx07::ipProModeRows(ip))),
                       tr("Pro Mode"));
    auto *pan = new SpecPan(splitter, 1, 16000, QStringLiteral("QX-07"), true, 2, false);
    pan->addNamedLayer(QStringLiteral("Layer1"), 0, 0, 0, false);
    pan->switchToLayer(QStringLiteral("Layer1"));
    pan->graph->setInfoPanel(tr("Sample(s)"), QString(), tr("Value[%]"), 0);
    pan->graph->setXCaption(tr("Samples"), 0);
    pan->graph->setYCaption(tr("%"), 0);
    const QVector<float> curve = qx07::ipCurve(ip);
    pan->graph->liveData(0, 0, curve, 0);
    // The curve fills the graph's width.
    if (!curve.isEmpty()) pan->graph->setNumChannels(curve.size());
    // Adding the tables first and the graph second fixes their places, left and right, which the
    // sizes set below rely on.
    splitter->addWidget(tables);
    splitter->addWidget(pan);
    // At least 300 for the tables, and room for their columns whole.
    int left = std::max(300, tables->tabBar()->sizeHint().width() + 8);
    // Each tab must hold a table directly. Another kind of widget would make the cast null, and
    // wholeWidth() would use it unchecked.
    for (int i = 0; i < tables->count(); ++i)
        left = std::max(left, wholeWidth(qobject_cast<QTableView *>(tables->widget(i))) + 8);
    // The graph gets what is left: with a page 1000 wide and 420 for the tables, 580. On a page
    // narrower than the tables it gets 0, never a negative size.
    splitter->setSizes({left, std::max(0, width() - left)});
    ui->tabWidget->addTab(page, tr("IP"));
}

void QX07Data::addThreeFrequencyPage(const Block &block, Form form)
{
    auto *page = new QWidget();
    auto *layout = new QHBoxLayout(page);
    auto *view = new QX07Data3f();
    layout->addWidget(view, 1);
    view->setProtocols(m_P3Protocol, m_P13Protocol);
    // A row of the view reads from the instrument: nothing else starts meanwhile.
    connect(view, &QX07Data3f::reading, this, [this](bool on) {
        // The reading goes on after this call returns, so its guard sits in a member until the
        // view reports the end. If the page is already busy no second guard is made, and the
        // running operation keeps its own.
        if (!on)
            m_ViewBusy.reset();
        else if (!m_Busy)
            m_ViewBusy = std::make_unique<Busy>(this);
    });
    // A FatFs record is known to the view by its id, a circle buffer one by the sequence number in
    // the block. The signal is connected before this, so a reading started here is noticed too.
    if (form == Form::FatFs)
        view->setId(m_CurrentRecordId);
    else
        view->setIdNew(block.payloadView(View(m_RecordBuffer)).i32(offsetof(qx07::QX07_3f_ref, sequenceNumber)));
    ui->tabWidget->addTab(page, tr("3 Frequencies Scanner"));
}
