// The "Export data" walk of the QX-07 Data page in both storage schemes, and
// the extraction from record files copied off the memory card.
#include "instruments/qx07/qx07_data.h"
#include "spectrum/program_settings.h"

#include "app/console.h"
#include "device/p13_protocol.h"
#include "device/p3_protocol.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/common/storeddata/lost_line.h"
#include "instruments/common/storeddata/settling.h"
#include "instruments/qx07/qx07_export.h"
#include "instruments/qx07/qx07_page_helpers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStandardItemModel>

using storeddata::StoredDataFrame;

using qx07::Form;
using qx07::Storage;
using qx07::View;

namespace {

// A record file of more than 100000 bytes gets a progress dialog of its own; one of exactly that
// size does not.
const qint64 kRecordDialogAbove = 100000;
// Above this size a circle-buffer record gets a pause before its read starts, so that the new
// label is painted first.
const qint64 kPauseAbove = 10000;

QString lastDirKey() { return QStringLiteral("LastSaveLoadDir"); }

} // namespace

// The state of one export or extraction, filled by the walk and judged once by finishExport. The
// order of the last members matters: they are destroyed in reverse, so the record exporter goes
// before the source it was given, and the source before the dialog it was given.
struct QX07Data::ExportRun {
    QString folder; // with its final "/"
    exports::ExportFile kappa;
    std::vector<qx07::TableEntry> order;
    int total = 0;  // records in the table, or files
    int failed = 0; // records not exported, or files with errors
    int exported = 0;
    bool cancelled = false;
    bool dropped = false; // the instrument's line ended the walk
    QString stopped; // why the run ended early
    storeddata::RunFiles files; // the records' files, settled at the end
    std::unique_ptr<QProgressDialog> dialog;
    std::unique_ptr<qx07::Source> source;
    std::unique_ptr<qx07::RecordExport> out;
};

// Tells the failure both on the console and in a box. finishExport uses it too, for a run that was
// stopped or a summary that could not be written.
void QX07Data::exportFailed(const QString &text)
{
    StoredDataFrame::say(text);
    m_Frame->critical(tr("Export"), text);
}

// Everything the walk depends on is checked first: the target folder, the summary file, the record
// table and the firmware version. A failure in any of them returns before a record is fetched and
// without committing kappa.csv.
void QX07Data::exportRecords()
{
    loadSettings();
    StoredDataFrame::ExportPlan plan;
    plan.prefix = QStringLiteral("qx07");
    plan.serialFrom = 4;
    plan.serialCount = -1;
    const StoredDataFrame::ExportTarget target =
        m_Frame->beginExport(plan, [this] { return m_P3Protocol ? m_P3Protocol->readSerial() : QString(); });
    if (!target.ok) return;

    ExportRun run;
    run.folder = target.folder;
    if (!run.kappa.open(run.folder + QStringLiteral("kappa.csv"))) {
        exportFailed(run.kappa.error());
        return;
    }
    run.dialog = instruments_detail::qx07Progress(this, tr("Retreving log information"), tr("Cancel"), 100);
    run.dialog->show();
    instruments_detail::qx07Pause();
    // Every request of the export, the records' parts and sequences among them,
    // tells whether the line went silent.
    const Storage::Watch watch(m_Storage);
    std::unique_ptr<P13_record_table> table(new P13_record_table);
    if (!m_Storage.readTable(*table)) {
        run.dialog->close();
        exportFailed(tr("Cannot read the record table; nothing was exported."));
        return;
    }
    // The table is turned into the order of fetching, and the same call counts its records for the
    // progress texts and the final report.
    run.order = qx07::fetchOrder(*table, &run.total);
    if (run.total == 0) {
        // An instrument without records gives an empty summary.
        run.dialog->close();
        if (!run.kappa.commit()) exportFailed(run.kappa.error());
        return;
    }
    // The title is written only now, after the test for an empty table, so that an instrument
    // without records gives a file with no title line either.
    run.kappa << qx07::RecordExport::kappaTitle(m_Delimiter) + QLatin1Char('\n');
    double version = 0;
    QString text;
    // An empty text means that no version arrived; any other text is an answer that could not be
    // read as a number, and it is shown to the user.
    if (!m_Storage.versionNumber(&version, &text)) {
        run.dialog->close();
        exportFailed(text.isEmpty() ? tr("Cannot read the firmware version; nothing was exported.")
                                    : tr("Firmware version '%1' is not a number; nothing was exported.").arg(text));
        return;
    }
    // The source gets the dialog too, so Cancel also stops the reads of a record's parts and not
    // just those of the record itself.
    run.source = deviceSource(version, run.dialog.get());
    run.out = std::make_unique<qx07::RecordExport>(run.folder, m_Delimiter, *run.source, run.files);
    exportWalk(run, qx07::schemeFor(version), version);
    finishExport(run, false);
}

// Ends early only by setting cancelled, dropped or stopped in the run and returning; closing the
// dialog and settling the files is left to finishExport. A single record that cannot be read is
// counted and skipped as long as the line still answers.
void QX07Data::exportWalk(ExportRun &run, Form form, double version)
{
    const bool fat = form == Form::FatFs;
    QProgressDialog *main = run.dialog.get();
    main->setRange(0, run.total);
    if (fat) {
        main->setLabelText(tr("Retreving measurement 1/") + QString::number(run.total));
    } else {
        // One frameless dialog for the whole walk.
        main->setWindowFlags(main->windowFlags() | Qt::FramelessWindowHint);
        main->setLabelText(tr("Synchronizing with device"));
        main->show();
    }
    instruments_detail::qx07Pause();
    int done = 0;
    for (const qx07::TableEntry &e : run.order) {
        const QByteArray name = fat ? qx07::recordFileName(version, e.id) : qx07::partName("record", e.index);
        const QString label = tr("Downloading record ") + QStringLiteral("%1/%2").arg(done + 1).arg(run.total);
        qint64 size = 0;
        // If the size cannot be had, both reads below are skipped and the result falls through to
        // the same checks as a failed read.
        Storage::Result r = m_Storage.size(name, &size);
        QByteArray bytes;
        if (r == Storage::Whole && fat) {
            // A record file is read under a dialog of its own, while the circle-buffer read below
            // reports through the main dialog and takes its Cancel from there.
            r = readUnderDialog(name, form, 0, size, label, kRecordDialogAbove, bytes);
        } else if (r == Storage::Whole) {
            main->setLabelText(label);
            if (size > kPauseAbove) instruments_detail::qx07Pause();
            r = m_Storage.read(name, form, 0, size, bytes, [main](qint64, qint64) {
                // The pause comes before the test because a click on Cancel is only noticed once
                // pending events have run.
                instruments_detail::qx07Pause();
                return !main->wasCanceled();
            });
        }
        // The order of these three checks counts: a cancel is no failure, and a dead line has to
        // end the walk before the record is counted as failed, or every remaining record would be
        // tried and counted as well.
        if (r == Storage::Cancelled) {
            run.cancelled = true;
            return;
        }
        if (r != Storage::Whole && m_Storage.lineEnded()) {
            run.dropped = true;
            return;
        }
        if (r != Storage::Whole) {
            ++run.failed;
            instruments_detail::qx07Log(Storage::describe(r, name, size));
        } else {
            QString type;
            bool accepted = false;
            // When this returns false, saveDataToFile has already noted the reason in the run.
            if (!saveDataToFile(run, View(bytes), form, false, &type, &accepted)) return;
            // A part of the record that went unanswered last: the line decides.
            if (m_Storage.lineEnded()) {
                run.dropped = true;
                return;
            }
            // The list row of this record, wherever the circle-buffer listing put it.
            const int row = fat ? -1 : m_RecordIndexList.indexOf(e.index);
            if (accepted && row >= 0 && row < m_Model->rowCount()) m_Model->item(row, 3)->setText(type);
        }
        // Skipped records count as done as well: after 3 exported and 1 failed, the bar stands at
        // 4.
        ++done;
        main->setValue(done);
        main->setLabelText(tr("Retreving record ") + QString::number(done + 1) + QStringLiteral("/") +
                           QString::number(run.total));
        instruments_detail::qx07Pause();
        if (main->wasCanceled()) {
            run.cancelled = true;
            return;
        }
    }
}

// Turns the exporter's outcome into the run's counters and flags. A record that is not accepted
// counts as failed but lets the run go on; a cancel, a dead line or a file that cannot be written
// returns false. `type` is set only for an exported record, while `accepted` is set in each case.
bool QX07Data::saveDataToFile(ExportRun &run, const View &record, Form form, bool skipMedia, QString *type,
                              bool *accepted)
{
    QString row, measType;
    if (accepted) *accepted = false;
    switch (run.out->record(record, form, skipMedia, &row, &measType)) {
    case qx07::RecordExport::Exported:
        // The row is added only once the exporter has reported the record as exported, so a
        // refused or interrupted record leaves none in the summary.
        run.kappa << row + QLatin1Char('\n');
        ++run.exported;
        if (type) *type = measType;
        if (accepted) *accepted = true;
        return true;
    case qx07::RecordExport::NotAccepted:
        ++run.failed;
        instruments_detail::qx07Log(tr("A record without a QX-07 record header was not exported."));
        return true;
    case qx07::RecordExport::Cancelled:
        // A source stops reading once the line is down or silent, as it does for a cancel.
        (m_Storage.lineEnded() ? run.dropped : run.cancelled) = true;
        return false;
    // finishExport recognises this ending by the text not being empty.
    case qx07::RecordExport::WriteFailed: run.stopped = run.out->error(); return false;
    }
    return false;
}

// Judges the endings in order of weight: stopped, dropped, cancelled, whole. Stopped discards the
// records' files and the summary; a dropped line settles both with what arrived; a cancel keeps
// the files but discards the summary; a whole run commits it. Each ending returns by itself, so
// the user gets one closing message.
void QX07Data::finishExport(ExportRun &run, bool extraction)
{
    run.dialog->close();
    if (!run.stopped.isEmpty()) {
        // A stopped export writes none of its files.
        run.files.discard();
        run.kappa.discard();
        exportFailed(run.stopped + QLatin1Char('\n') +
                     (extraction ? tr("The extraction was stopped.") : tr("The export was stopped.")));
        return;
    }
    if (run.dropped) {
        // kappa.csv holds a row for each record exported; the records' files settle with it.
        const QStringList head = {
            storeddata::lineLostText(storeddata::Lost::Export, run.exported, run.total, tr("records")),
            storeddata::settleEnded(run.kappa, run.exported, tr("records"))};
        // The true marks a run that the line ended; the settling after a cancel or a whole run
        // passes false.
        const storeddata::RunFiles::Settled files = run.files.settle(true);
        for (const QString &line : head + files.lines) instruments_detail::qx07Log(Console::escape(line));
        storeddata::showEndBox(this, false, tr("Export"), head + storeddata::endSummary(files, true, true),
                               files.lines);
        return;
    }
    // The records' files that arrived stay after a cancel too.
    const storeddata::RunFiles::Settled files = run.files.settle(false);
    for (const QString &line : files.lines) instruments_detail::qx07Log(Console::escape(line));
    if (run.cancelled) {
        run.kappa.discard();
        instruments_detail::qx07Log(extraction ? tr("Extract cancelled") : tr("Export cancelled"));
        if (files.failed > 0)
            storeddata::showEndBox(this, true, tr("Export"), storeddata::endSummary(files, false, false), files.lines);
        return;
    }
    // A record left without some of its parts did not arrive whole either; the
    // summary holds what did.
    const int parts = run.out ? run.out->partsFailed() : 0;
    // The records' files are already settled at this point, so a summary that cannot be written
    // does not take them back.
    if (!run.kappa.commit()) {
        exportFailed(run.kappa.error());
        return;
    }
    // Files that failed to settle are reported alone, in place of the counts below; the summary
    // has been committed by then.
    if (files.failed > 0) {
        storeddata::showEndBox(this, true, tr("Export"), storeddata::endSummary(files, false, false), files.lines);
        return;
    }
    // An extraction tells one number, since a file with missing parts is already counted among its
    // failed files. An export tells the two apart: 2 of 10 records unread and 3 parts left out
    // give two lines.
    QStringList told;
    if (extraction) {
        if (run.failed > 0) told << tr("Extract errors %1").arg(run.failed);
    } else {
        if (run.failed > 0)
            told << tr("%1 of %2 records could not be read and were not exported.").arg(run.failed).arg(run.total);
        if (parts > 0) told << tr("Parts of records that could not be read whole were left out: %1.").arg(parts);
    }
    if (told.isEmpty()) {
        instruments_detail::qx07Log(extraction ? tr("Extract successfully completed")
                                               : tr("Export successfully completed"));
        return;
    }
    for (const QString &t : told) instruments_detail::qx07Log(t);
    QMessageBox::warning(this, tr("Warning"), told.join(QLatin1Char('\n')));
}

// Runs the same exporter over a folder of record files instead of the instrument. Leaving either
// folder dialog empty, or choosing a folder without .dat files, ends it before anything is
// written.
void QX07Data::extractRecords()
{
    ProgramSettings settings;
    const QString start = settings.value(lastDirKey(), QDir::currentPath()).toString();
    const QString from = QFileDialog::getExistingDirectory(this, tr("Select directory with dat files"), start,
                                                           QFileDialog::ShowDirsOnly);
    if (from.isEmpty()) return;
    loadSettings();
    settings.setValue(lastDirKey(), from);
    QString to = QFileDialog::getExistingDirectory(this, tr("Select directory for exported files"), from,
                                                   QFileDialog::ShowDirsOnly);
    if (to.isEmpty()) return;
    // File names are appended directly to the folder, so it needs its final slash.
    to += QLatin1Char('/');
    // Both choices go under one key, so the next extraction starts in the folder exported to, not
    // the one read from.
    settings.setValue(lastDirKey(), to);
    // Sorting by size puts the largest first and Reversed turns that round, so the smallest files
    // are extracted first and the summary's rows follow that order, not the record ids.
    const QFileInfoList files = QDir(from).entryInfoList(
        {QStringLiteral("*.dat")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Size | QDir::Reversed);
    if (files.isEmpty()) return;

    ExportRun run;
    run.folder = to;
    run.total = files.size();
    if (!run.kappa.open(to + QStringLiteral("kappa.csv"))) {
        exportFailed(run.kappa.error());
        return;
    }
    run.kappa << qx07::RecordExport::kappaTitle(m_Delimiter) + QLatin1Char('\n');
    run.dialog = instruments_detail::qx07Progress(this, tr("Extracting record 1/") + QString::number(run.total),
                                                  tr("Cancel"), run.total);
    run.dialog->show();
    instruments_detail::qx07Pause();
    QProgressDialog *dialog = run.dialog.get();
    run.source = std::make_unique<qx07::FolderSource>(
        from, [](const QString &text) { instruments_detail::qx07Log(Console::escape(text)); });
    run.out = std::make_unique<qx07::RecordExport>(run.folder, m_Delimiter, *run.source, run.files);
    for (int k = 1; k <= run.total; ++k) {
        const QFileInfo &file = files[k - 1];
        dialog->setValue(k);
        dialog->setLabelText(tr("Extracting record ") + QString::number(k) + QStringLiteral("/") +
                             QString::number(run.total));
        instruments_detail::qx07Pause();
        // An empty file is passed over; it gives no row and counts as no error.
        if (file.size() > 0) {
            QByteArray bytes;
            const bool incomplete =
                readFile(file.filePath(), bytes, int(std::min<qint64>(file.size(), INT32_MAX)), 0) != 0;
            const View record(bytes);
            // A record cut short keeps the blocks it holds whole, not its media.
            const bool cut = incomplete || qx07::cutShort(record, Form::FatFs);
            if (incomplete)
                instruments_detail::qx07Log(tr("Cannot read %1 whole.").arg(Console::escape(file.filePath())));
            // The two counts are remembered so that what this one file adds can be told
            // afterwards.
            const int partsBefore = run.out->partsFailed();
            const int failedBefore = run.failed;
            if (!saveDataToFile(run, record, Form::FatFs, cut)) break;
            // One error a file, whatever went wrong with it.
            if (run.failed == failedBefore && (cut || run.out->partsFailed() > partsBefore)) ++run.failed;
        }
        instruments_detail::qx07Pause();
        // Tested after the pause, so a cancel made during this file ends the loop before the next
        // one starts.
        if (dialog->wasCanceled()) {
            run.cancelled = true;
            break;
        }
    }
    finishExport(run, true);
}
