/*
 * Saves the probe's logs to files on the computer and clears them on the probe. The save buttons
 * first take the log information from p17, then a folder, and hand both to an export. Each export
 * opens its log files before it asks for an entry, then describes the work in a Run and lets
 * m_frame->run call back once per entry. The callbacks write to locals of the export by reference,
 * so the run must be over before the export returns. The run's closing callback decides which log
 * files are kept, and m_frame->busy() keeps a second export or a deletion from starting meanwhile.
 */
#include "instruments/f77av2/f77av2_data.h"

#include "app/string_utils.h"
#include "device/p17_protocol.h"
#include "device/p3_protocol.h"
#include "instruments/common/storeddata/page.h"
#include "instruments/common/tabs/destructive_question.h"
#include "instruments/f77av2/f77av2_records.h"
#include "spectrum/program_settings.h"
#include "ui_f77av2_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMessageBox>

#include <algorithm>
#include <climits>
#include <cstring>

using storeddata::RecordStore;
using storeddata::StoredDataFrame;
using tabs::askDestructive;

namespace {

// The probe counts in 32 unsigned bits while the run counts in int: 4294967295 becomes 2147483647
// here, where a plain cast would give -1.
int clampCount(uint32_t n) { return int(std::min<uint32_t>(n, INT_MAX)); }

// Counts the files and folders an export could not write, keeping the first reason.
struct FileFailures {
    int count = 0;
    QString first;
    // Later reasons only raise the count, so the closing text stays one line however many files
    // fail.
    void add(const QString &why, int n = 1)
    {
        count += n;
        if (first.isEmpty()) first = why;
    }
    // Gives an empty list when nothing failed, so the closing callback can use it as it is.
    QStringList told() const
    {
        if (count == 0) return {};
        return {QCoreApplication::translate("F77AV2Data", "%1 files or folders could not be written (%2).")
                    .arg(count)
                    .arg(first)};
    }
};

QString cannotCreate(const QString &folder)
{
    return QCoreApplication::translate("F77AV2Data", "Could not create the folder %1").arg(QDir::toNativeSeparators(folder));
}

// Keeps the log when it was read to its end, else drops it; the texts to tell.
QStringList settle(exports::ExportFile &file, bool whole, bool *written)
{
    const QString name = QFileInfo(file.path()).fileName();
    // The temporary file goes away here, so a half-read log never replaces an earlier file of the
    // same name.
    if (!whole) {
        file.discard();
        return {QCoreApplication::translate("F77AV2Data", "%1 was not written, as its log was not read to its end.")
                    .arg(name)};
    }
    // *written changes only on success; the caller starts it as false and may pass null when it
    // does not need to know.
    if (file.commit()) {
        if (written) *written = true;
        return {};
    }
    return {file.error()};
}

} // namespace

F77AV2Data::F77AV2Data(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P17Protocol> p17protocol,
                       QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui_F77AV2Data>()), p3(std::move(p3protocol)), p17(std::move(p17protocol))
{
    // Must come before the frame is made, as ui->tab_data does not exist until then.
    ui->setupUi(this);
    // Its entries come through commands of its own: the store tells a dropped line
    // and how the line answered them.
    RecordStore store;
    store.online = RecordStore::onlineOf(p17);
    store.line = p17;
    m_frame = new StoredDataFrame(this, store, ui->tab_data);
}

F77AV2Data::~F77AV2Data() = default;

void F77AV2Data::loadSettings()
{
    // m_delimiter is a copy of the frame's setting. A change in the settings reaches the CSV rows
    // only after this has run again.
    m_frame->loadSettings();
    m_delimiter = m_frame->delimiter();
}

bool F77AV2Data::saveSpectrum(const QString &path, const exports::SpcSpectrum &spectrum, QString *error)
{
    return exports::writeSpc(path, spectrum, f77av2::exportSpcStyle(), error);
}

// On true, info holds the counts both exports work from. They are a snapshot: entries logged after
// this call are not part of the export.
bool F77AV2Data::readyLogs(P17_log_info &info)
{
    // Zeroed first, so info reads as not initialized and with no entries when p17 is missing or
    // does not answer.
    std::memset(&info, 0, sizeof info);
    if (p17 && p17->getLogInfo(info) && info.initialized != 0) return true;
    QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Logs are not initalized.\nPlease wait!"),
                          QMessageBox::Ok);
    return false;
}

QString F77AV2Data::chooseFolder()
{
    ProgramSettings settings;
    const QString start = settings.value(QStringLiteral("LastSaveLoadDir"), QDir::currentPath()).toString();
    const QString chosen =
        QFileDialog::getExistingDirectory(this, tr("Select directory for export"), start, QFileDialog::ShowDirsOnly);
    // An empty string means the dialog was cancelled; the remembered folder is then left alone.
    if (!chosen.isEmpty()) settings.setValue(QStringLiteral("LastSaveLoadDir"), chosen);
    return chosen;
}

QString F77AV2Data::rootOf(const QString &chosen) const
{
    // A serial "ABCD0123" gives "f77a_v2_0123". Without p3 the serial is empty and nothing is left
    // to tell probes apart by.
    const QString serial = p3 ? p3->readSerial() : QString();
    return chosen + QStringLiteral("/f77a_v2_") + safeFileNamePart(serial.mid(4));
}

F77AV2Data::Export F77AV2Data::exportMeasurements(const QString &chosen, const P17_log_info &info)
{
    Export x;
    // Leaves x.started false and the disk untouched. The serial is read from the probe only after
    // this test, so a running export is not disturbed.
    if (m_frame->busy() || !p17) return x;
    x.root = rootOf(chosen);
    const QString folder = x.root + QStringLiteral("/meas");
    exports::ExportFile log;
    // The log is not opened when the folder fails, so an empty log.error() means the folder was at
    // fault, and the text is chosen by that. mkpath also succeeds for a folder that already
    // exists, so exporting twice to one place works.
    if (!QDir().mkpath(folder) || !log.open(folder + QStringLiteral("/meas_log.csv"))) {
        const QString why = log.error().isEmpty() ? cannotCreate(folder) : log.error();
        StoredDataFrame::say(why + tr("; nothing was exported."));
        m_frame->critical(tr("Export"), why + tr("; nothing was exported."));
        return x;
    }
    StoredDataFrame::say(QStringLiteral("Exporting all data to directory: ") + folder + QLatin1Char('/'));
    x.started = true;

    FileFailures files;
    // The header names the dose unit, which is known only from an entry, so it waits for the first
    // one that can be read. If none can, the file has no header.
    bool header = false;
    int handled = 0;  // entries the export came to, read or not
    StoredDataFrame::Run run;
    run.useIds = true;
    run.ids = StoredDataFrame::numbers(clampCount(info.spect_count));
    run.order = StoredDataFrame::FromStart;
    run.what = tr("measurement log entries");
    run.label = QStringLiteral("Saving meas log ");
    run.cancelLine = QStringLiteral("Saving meas log canceled by user");
    run.labelBase = 1;
    run.exporting = true;
    run.lists.push_back({&log, {}, {}});
    // Captures run itself by reference for its number of entries. With 10 entries, a cancel after
    // the fourth leaves handled at 4 and the log is dropped; at 10 it is kept.
    run.closing = [&](const StoredDataFrame::Outcome &) {
        QStringList told = files.told();
        // A run the line ended settled the log already.
        if (log.isOpen()) told << settle(log, handled >= run.ids.size(), &x.logWritten);
        x.failedFiles = files.count;
        return told;
    };
    // One buffer on the heap serves all entries.
    auto entry = std::make_unique<P17_log_spect_entry>();
    QVector<int32_t> counts;
    x.outcome = m_frame->run(run, [&](int, int index) {
        // Counted before the read, so an unreadable entry still counts as passed: 10 entries with
        // one failure end at 10, and the log is kept without that row.
        ++handled;
        // Clears the entry before, so none of its values can show up in this one.
        std::memset(entry.get(), 0, sizeof *entry);
        int length = 0;
        if (!p17->spectEntry(index, *entry, length)) return StoredDataFrame::Failed;
        if (!header) {
            log << f77av2::measLogHeader(m_delimiter, entry->dose_unit) + QLatin1Char('\n');
            header = true;
        }
        log << f77av2::measLogRow(*entry, m_delimiter) + QLatin1Char('\n');

        // Group 7 and entry 42 give "meas/group00007/spect_000042.spc", with files of the same
        // name in det1 and det2 below the group.
        const QString group = QStringLiteral("%1/group%2").arg(folder).arg(entry->group_id, 5, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("spect_%1.spc").arg(entry->id, 6, 10, QLatin1Char('0'));
        const QString paths[3] = {group + QLatin1Char('/') + name, group + QStringLiteral("/det1/") + name,
                                  group + QStringLiteral("/det2/") + name};
        // The index into paths is also what entrySpectrum takes to pick the spectrum, so the order
        // of the two must stay in step.
        for (int which = 0; which < 3; ++which) {
            const QString dir = QFileInfo(paths[which]).path();
            if (!QDir().mkpath(dir)) {
                files.add(cannotCreate(dir));
                // Only this file is skipped; the other spectra of the entry are still tried.
                continue;
            }
            QString error;
            if (!storeddata::writeSpc(m_frame, paths[which], f77av2::entrySpectrum(*entry, which, counts),
                                      f77av2::exportSpcStyle(), &error))
                files.add(error);
        }
        // Files that failed do not fail the entry, as its row is already in the log. They are told
        // through files.
        return StoredDataFrame::Next;
    });
    return x;
}

F77AV2Data::Export F77AV2Data::exportStabilization(const QString &chosen, const P17_log_info &info)
{
    Export x;
    if (m_frame->busy() || !p17) return x;
    x.root = rootOf(chosen);
    const QString folders[2] = {x.root + QStringLiteral("/stab1"), x.root + QStringLiteral("/stab2")};
    exports::ExportFile logs[2];
    // Both logs must be open before the first entry is read. If either fails, nothing is exported.
    for (int d = 0; d < 2; ++d) {
        exports::ExportFile &log = logs[d];
        if (QDir().mkpath(folders[d]) && log.open(folders[d] + QStringLiteral("/stab%1_log.csv").arg(d + 1))) continue;
        const QString why = log.error().isEmpty() ? cannotCreate(folders[d]) : log.error();
        StoredDataFrame::say(why + tr("; nothing was exported."));
        m_frame->critical(tr("Export"), why + tr("; nothing was exported."));
        return x;
    }
    StoredDataFrame::say(QStringLiteral("Exporting all data to directory: ") + folders[0] + QStringLiteral("/ and ") +
                         folders[1] + QLatin1Char('/'));
    x.started = true;

    const int first = clampCount(info.stab_count[0]);
    const int second = clampCount(info.stab_count[1]);
    FileFailures files;
    int handled = 0;
    StoredDataFrame::Run run;
    run.useIds = true;
    // Both logs run as one sequence, detector 1 first. The sum is made in 64 bits, as two clamped
    // counts can exceed an int.
    run.ids = StoredDataFrame::numbers(int(std::min<qint64>(qint64(first) + second, INT_MAX)));
    run.order = StoredDataFrame::FromStart;
    run.what = tr("stabilization log entries");
    run.labelAt = [first](int position) {
        return position < first ? QStringLiteral("Saving stab from detector1 ")
                                : QStringLiteral("Saving stab from detector2 ");
    };
    run.cancelLine = QStringLiteral("Saving stab log canceled by user");
    run.labelBase = 1;
    run.exporting = true;
    // Rows written to each log. The shared position cannot serve for this, as it runs over both
    // logs and also counts failed entries.
    int lines[2] = {0, 0};
    run.lists.push_back({&logs[0], [&] { return lines[0]; }, {}});
    run.lists.push_back({&logs[1], [&] { return lines[1]; }, {}});
    run.closing = [&](const StoredDataFrame::Outcome &) {
        QStringList told = files.told();
        bool written[2] = {false, false};
        // A run the line ended settled the logs already.
        if (logs[0].isOpen()) told << settle(logs[0], handled >= first, &written[0]);
        // The second log is whole only at the end of the sequence. With 3 and 5 entries, a cancel
        // after the fourth keeps the first log (4 >= 3) and drops the second (4 < 8).
        if (logs[1].isOpen()) told << settle(logs[1], handled >= run.ids.size(), &written[1]);
        x.logWritten = written[0] && written[1];
        x.failedFiles = files.count;
        return told;
    };
    auto entry = std::make_unique<P17_log_stab_entry>();
    QVector<int32_t> counts;
    x.outcome = m_frame->run(run, [&](int position, int) {
        ++handled;
        const int d = position < first ? 0 : 1;
        // Back to an index within the detector's own log: with first = 3, position 3 is entry 0 of
        // detector 2.
        const int index = d == 0 ? position : position - first;
        std::memset(entry.get(), 0, sizeof *entry);
        if (!p17->stabEntry(d, index, *entry)) return StoredDataFrame::Failed;
        logs[d] << f77av2::stabLogLine(*entry) + QLatin1Char('\n');
        ++lines[d];
        // Entries without a spectrum have only their log line. The others add a file named by id,
        // so 42 gives "000042.spc".
        if (entry->has_spectrum != 0) {
            const QString path = QStringLiteral("%1/%2.spc").arg(folders[d]).arg(entry->id, 6, 10, QLatin1Char('0'));
            QString error;
            if (!storeddata::writeSpc(m_frame, path, f77av2::stabSpectrum(*entry, counts), f77av2::exportSpcStyle(),
                                      &error))
                files.add(error);
        }
        return StoredDataFrame::Next;
    });
    return x;
}

// The progress dialog comes with the export's run, after the folder is chosen:
// made before it, it would cover the folder dialog.
void F77AV2Data::on_btn_save_meas_clicked()
{
    P17_log_info info;
    if (!readyLogs(info)) return;
    // Read again at each export, so the rows use the delimiter now set.
    loadSettings();
    const QString chosen = chooseFolder();
    if (chosen.isEmpty()) return;
    exportMeasurements(chosen, info);
}

void F77AV2Data::on_btn_save_stab_clicked()
{
    P17_log_info info;
    if (!readyLogs(info)) return;
    // No settings are loaded here, as the stabilization lines do not take m_delimiter.
    const QString chosen = chooseFolder();
    if (chosen.isEmpty()) return;
    exportStabilization(chosen, info);
}

void F77AV2Data::resetLog(int log, const QString &question)
{
    // Deleting during an export would take away entries the run has still to read.
    if (m_frame->busy()) return;
    // Closing the box counts as No.
    if (!askDestructive(nullptr, QMessageBox::Warning, QStringLiteral("Warning"), question)) return;
    // Only a failure is told. A missing p17 counts as one.
    if (!p17 || !p17->resetLog(log, 1))
        StoredDataFrame::say(log == P17_LOG_SPECTRA ? tr("Delete all measurements: FAILED")
                                                    : tr("Delete all stabilization logs: FAILED"));
}

void F77AV2Data::on_btn_delete_all_meas_clicked()
{
    resetLog(P17_LOG_SPECTRA, QStringLiteral("Do you really want to delete all measurements?"));
}

void F77AV2Data::on_btn_delete_all_stab_clicked()
{
    resetLog(P17_LOG_STAB, QStringLiteral("Do you really want to delete all stab logs?"));
}
