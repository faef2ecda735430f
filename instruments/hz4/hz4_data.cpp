/*
 * Lists, shows, saves and clears the measure log that the instrument holds, using P7 commands.
 * Reading starts with the entry count, because the same call yields the tag that each entry read
 * needs. Listed rows hold texts and an entry index but not the record, so a click reads the entry
 * from the instrument again. The frame runs the loops over the entries and reports whether it is
 * busy; the four actions return at once while it is.
 */
#include "instruments/hz4/hz4_data.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "device/p3_protocol.h"
#include "device/p7_protocol.h"
#include "deviceui/device_ui.h"
#include "instruments/common/tabs/destructive_question.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/hz4/hz4_records.h"
#include "spectrum/program_settings.h"
#include "ui_hz4_data.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cstring>

using storeddata::RecordStore;
using storeddata::StoredDataFrame;
using tabs::askDestructive;

namespace {

void log(const QString &text) { Console::log(DeviceUI::DEV_LOG, text); }

// Puts a new model on the view and frees the one it had.
QStandardItemModel *replaceModel(QTableView *view, int columns)
{
    // Setting a new model makes the view create a new selection model but frees neither old
    // object. Both are fetched first and deleted only after the switch, so the view never refers
    // to a freed one. On a view without a model both are null, and deleting null does nothing.
    QAbstractItemModel *old = view->model();
    QItemSelectionModel *oldSelection = view->selectionModel();
    auto *model = new QStandardItemModel(0, columns, view);
    view->setModel(model);
    delete oldSelection;
    delete old;
    return model;
}

} // namespace

HZ4Data::HZ4Data(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P7Protocol> p7protocol, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui_HZ4Data>()), p3(std::move(p3protocol)), p7(std::move(p7protocol))
{
    // Must come first: the frame is built with left_pane, and createLayout works on the buttons
    // made here.
    ui->setupUi(this);
    // Its entries come through commands of its own: the store only tells a dropped line.
    RecordStore store;
    store.online = RecordStore::onlineOf(p7);
    store.line = p7;
    m_frame = new StoredDataFrame(this, store, ui->left_pane);
    createLayout();
}

// Defined here because the unique_ptr needs the complete Ui_HZ4Data type to delete it, and the
// header only declares that type.
HZ4Data::~HZ4Data() = default;

QTableView *HZ4Data::logTable() const { return ui->table_view; }
QTableView *HZ4Data::recordTable() const { return ui->record_view; }

void HZ4Data::createLayout()
{
    // At most 140 pixels, unless their texts need more.
    for (QPushButton *b : {ui->read_btn, ui->clear_btn, ui->save_btn})
        b->setMaximumWidth(std::max(140, b->sizeHint().width()));
    connect(ui->read_btn, &QPushButton::clicked, this, &HZ4Data::readLog);
    connect(ui->save_btn, &QPushButton::clicked, this, &HZ4Data::saveLog);
    connect(ui->clear_btn, &QPushButton::clicked, this, &HZ4Data::clearLog);
    connect(ui->table_view, &QTableView::clicked, this, &HZ4Data::onClickLogItem);
}

void HZ4Data::prepareRecordView(int columns)
{
    // With zero columns this leaves an empty table, which is how the view is cleared after a
    // failed read.
    QStandardItemModel *model = replaceModel(ui->record_view, columns);
    QStringList headers;
    for (int c = 0; c < columns; ++c) headers << tr("Profile ") + QString::number(c + 1);
    storeddata::prepareTable(ui->record_view, model, headers);
}

void HZ4Data::readLog()
{
    // The busy check has to precede replaceModel: a second listing would free the model that the
    // running one is still filling.
    if (m_frame->busy() || !p7) return;
    // The table is emptied before the count is read, so a failed count leaves no rows of an
    // earlier listing behind.
    QStandardItemModel *model = replaceModel(ui->table_view, 6);
    storeddata::prepareTable(ui->table_view, model,
                             {tr("Id"), tr("Date"), tr("Time"), tr("User Id"), tr("Measure Id"), tr("Units")});
    int n = 0, tag = 0;
    if (!p7->getMeasLogNumEntries(n, tag)) {
        log(QStringLiteral("Measure log reading error!"));
        return;
    }
    log(QStringLiteral("Measure log num entries  = %1\n").arg(n));

    // The newest entry (the highest number) first.
    StoredDataFrame::Run run;
    run.useIds = true;
    run.ids = StoredDataFrame::numbers(n);
    run.what = tr("measure log entries");
    run.label = tr("Retreving measure log ");
    run.cancelLine = tr("Reading measure log canceled by user");
    P7_meas_entry entry;
    m_frame->run(run, [&](int, int index) {
        std::memset(&entry, 0, sizeof entry);
        if (!p7->getMeasLogEntry(index, tag, entry)) return StoredDataFrame::Failed;
        // The row comes from the model, not from the pass number, because a failed entry adds no
        // row. If entry 3 fails, entry 4 stands in row 0 and entry 2 in row 1, with 2 stored as
        // its index.
        const int row = model->rowCount();
        storeddata::insertRow(model, row, hz4::entryCells(entry));
        model->setData(model->index(row, 0), index, kIndexRole);
        storeddata::fitRow(ui->table_view, row);
        storeddata::centreCells(model, row, 6);
        return StoredDataFrame::Next;
    });
    ui->table_view->resizeColumnsToContents();
}

bool HZ4Data::readEntry(int index, P7_meas_entry &entry)
{
    int n = 0, tag = 0;
    std::memset(&entry, 0, sizeof entry);
    if (!p7 || !p7->getMeasLogNumEntries(n, tag)) return false;
    // The index dates from the listing, so it is checked against the new count: with 3 entries
    // only 0 to 2 are asked for.
    if (index >= 0 && index < n && p7->getMeasLogEntry(index, tag, entry)) return true;
    // A failed read may have filled part of the entry. Zeroing it again lets callers rely on an
    // empty record whenever the result is false.
    std::memset(&entry, 0, sizeof entry);
    return false;
}

void HZ4Data::onClickLogItem(QModelIndex index)
{
    if (m_frame->busy() || !index.isValid() || !index.model()) return;
    // Only the first cell of a row carries the index, so a click in any column looks there.
    const QVariant stored = index.model()->index(index.row(), 0).data(kIndexRole);
    if (!stored.isValid()) return;
    // Held until the function returns, so it covers both the read and the filling of the table.
    StoredDataFrame::Lock held(m_frame);
    P7_meas_entry entry;
    // A failure does not return here. The entry is then all zeros, so both counts below are 0 and
    // the table is emptied instead of still showing the previously clicked entry.
    if (!readEntry(stored.toInt(), entry))
        StoredDataFrame::say(tr("Measure log entry %1 could not be read.").arg(stored.toInt()));
    // Both counts come from the instrument, so they are capped at the P7 limits before they serve
    // as loop bounds for profiles and points.
    const int profiles = std::min<int>(entry.profile_num, P7_PROFILES_MAX);
    const int points = std::min<int>(entry.point_num, P7_POINTS_MAX);
    prepareRecordView(profiles);
    // The cast holds because prepareRecordView has just installed a model of this type.
    auto *model = static_cast<QStandardItemModel *>(ui->record_view->model());
    for (int i = 0; i < points; ++i) {
        QStringList cells;
        for (int j = 0; j < profiles; ++j) cells << hz4::pointCell(entry, j, i);
        storeddata::insertRow(model, i, cells);
        storeddata::centreCells(model, i, profiles);
    }
    ui->record_view->resizeColumnsToContents();
}

void HZ4Data::saveLog()
{
    if (m_frame->busy() || !p7) return;
    int n = 0, tag = 0;
    if (!p7->getMeasLogNumEntries(n, tag)) {
        log(QStringLiteral("Measure log reading error!"));
        return;
    }
    // An empty log ends here, before a file name is asked for.
    if (n < 1) return;
    const QString serial = p3 ? p3->readSerial() : QString();
    ProgramSettings settings;
    const QString start = settings.value(QStringLiteral("LastSaveLoadDir"), QDir::currentPath()).toString();
    const QString path = QFileDialog::getSaveFileName(this, tr("Choose file to save measure log"),
                                                      start + QLatin1Char('/') + safeFileNamePart(serial) +
                                                          QStringLiteral("_meas.log"));
    if (path.isEmpty()) return;
    settings.setValue(QStringLiteral("LastSaveLoadDir"), QFileInfo(path).absolutePath());
    exports::ExportFile file;
    if (!file.open(path)) {
        StoredDataFrame::say(file.error());
        m_frame->critical(tr("Save measure log"), file.error());
        return;
    }

    int handled = 0;  // entries the save came to, read or not
    StoredDataFrame::Run run;
    run.useIds = true;
    run.ids = StoredDataFrame::numbers(n);
    run.what = tr("measure log entries");
    run.label = tr("Saving meas log ");
    run.labelEnd = tr(" to file");
    run.cancelLine = tr("Saving meas log canceled by user");
    run.exporting = true;
    run.lists.push_back({&file, {}, {}});
    // The closure captures `file`, `handled`, `n` and `path` by reference, so they must stay alive
    // until run() is done with it.
    run.closing = [&](const StoredDataFrame::Outcome &) -> QStringList {
        // A run the line ended settled the file already.
        if (!file.isOpen()) return {};
        // A run cancelled after 3 of 10 entries has handled 3 and the file is discarded. An entry
        // that failed to read still counts as handled, so a run that reaches the end is committed
        // without that entry.
        if (handled < n) {
            file.discard();
            return {tr("%1 was not written, as the log was not read to its end.")
                        .arg(QDir::toNativeSeparators(path))};
        }
        if (!file.commit()) return {file.error()};
        return {};
    };
    P7_meas_entry entry;
    m_frame->run(run, [&](int, int index) {
        // Counted before the read, so that a failure is included.
        ++handled;
        std::memset(&entry, 0, sizeof entry);
        if (!p7->getMeasLogEntry(index, tag, entry)) return StoredDataFrame::Failed;
        file << hz4::entryFileText(entry);
        return StoredDataFrame::Next;
    });
}

void HZ4Data::clearLog()
{
    if (m_frame->busy() || !p7) return;
    if (!askDestructive(nullptr, QMessageBox::Warning, tr("Warning"), tr("Do you really want to delete measure log?"),
                        QMessageBox::Ok | QMessageBox::Cancel))
        return;
    StoredDataFrame::Lock held(m_frame);
    // The null button text gives a dialog without a Cancel button, as the clearing is one command
    // that cannot be broken off here.
    QProgressDialog progress(tr("clearing measure log\n please wait, it can take a while.... "), QString(), 0, 1,
                             this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.show();
    // The clearing call below blocks this thread, so pending events are handled first to let the
    // dialog appear.
    StoredDataFrame::pump();
    const bool ok = p7->clearLogs(0);
    if (ok) {
        // The tables are emptied only after the instrument has confirmed. A view that was never
        // filled has no model of this type; the cast gives null and the view is skipped.
        for (QTableView *view : {ui->record_view, ui->table_view})
            if (auto *model = qobject_cast<QStandardItemModel *>(view->model())) storeddata::clearRows(model);
    }
    progress.setValue(1);
    log(ok ? QStringLiteral("Measure Log deleted.") : QStringLiteral("Measure log could not be deleted!"));
}
