/*
 * Shows an instrument's pallet and log records in two tables, deletes them there and exports them
 * to files. Record traffic goes through m_frame, and each record kind has one buffer that the next
 * fetch of that kind overwrites. A pallet export works downwards: exportPallets(), savePallet(),
 * savePalletHoles(), saveHoleData(), then surveys, assays and spectra. On the way back, false with
 * an empty error text means the line ended and what arrived is handed over, while false with a
 * text stops the run. Files below pallets.csv go to the frame, which settles them at the end.
 */
#include "instruments/vn20a/vn20a_data.h"

#include "app/permissions.h"
#include "device/p3_protocol.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/common/storeddata/page.h"
#include "instruments/vn20a/vn20a_records.h"
#include "protocols/p14_protocol.h"
#include "ui_vn20a_data.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>

using storeddata::RecordStore;
using storeddata::StoredDataFrame;

namespace {

// All seven pallet columns are centred, but only the first three of the four log columns, which
// leaves Text out.
const int kPalletColumns = 7, kLogCentred = 3;
// The bar runs from 0 to 1000 for each pallet: 10 once its record has been asked for, the other
// 990 spread over its holes.
const int kPalletScale = 1000;

template <class T>
std::unique_ptr<T> zeroed()
{
    // The parentheses matter: new T() zeroes a plain struct, while new T would leave its bytes
    // undefined.
    return std::unique_ptr<T>(new T());
}

} // namespace

// What one pallet export keeps while it runs.
struct VN20AData::PalletRun {
    bool single = false; // "Download pallet": Cancel is looked at between holes
    QString serial;
    QString folder; // the pallets folder, with its final "/"
    // Borrowed from exportPallets(), where the file is a local that outlives the run.
    exports::ExportFile *pallets = nullptr;
    int lines = 0; // of pallets.csv
};

VN20AData::VN20AData(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P14Protocol> p14)
    : QWidget(nullptr), ui(new Ui::VN20AData), p3Protocol(std::move(p3)), p14Protocol(std::move(p14)),
      m_pallet(zeroed<P14_pallet_entry>()), m_hole(zeroed<P14_hole_entry>()), m_survey(zeroed<P14_survey_entry>()),
      m_assay(zeroed<P14_assay_entry>()), m_spectrum(zeroed<P14_hole_spectrum_entry>()), m_log(zeroed<P14_log_entry>())
{
    ui->setupUi(this);
    RecordStore store;
    // Without p14 the frame is built on a default store, so m_frame exists either way and the
    // slots can use it.
    if (p14Protocol) store = RecordStore::of(p14Protocol);
    m_frame = new StoredDataFrame(this, store, ui->tab_data);
    createLayout();
}

VN20AData::~VN20AData() = default;

QString VN20AData::float2Str(float value, int decimals) const { return vn20arecords::float2Str(value, decimals); }

void VN20AData::createLayout()
{
    followUserMode();
    const QStringList pallets = {tr("RecordId"), tr("Date"), tr("Time"),   tr("Location"),
                                 tr("Name"),     tr("Rows"), tr("Columns")};
    m_pallets = storeddata::addTable(this, ui->table_pallets_records, pallets);
    const QStringList logs = {tr("RecordId"), tr("Date"), tr("Time"), tr("Text")};
    m_logs = storeddata::addTable(this, ui->table_logs_records, logs);
    ui->table_logs_records->horizontalHeader()->setStretchLastSection(true);
}

// Below MASTER both log delete buttons are hidden; the pallet ones are left alone.
void VN20AData::followUserMode()
{
    const bool master = !(Permissions::current() < Permissions::MASTER);
    ui->btn_delete_logs->setVisible(master);
    ui->btn_delete_all_logs->setVisible(master);
}

void VN20AData::showEvent(QShowEvent *event)
{
    // The user mode may have changed since the page was last shown.
    followUserMode();
    QWidget::showEvent(event);
}

void VN20AData::prepareTable(QTableView *table, QAbstractItemModel *model, const QStringList &columns)
{
    storeddata::prepareTable(table, model, columns);
}

void VN20AData::cleanDataPallets() { storeddata::clearRows(m_pallets); }

void VN20AData::cleanDataLogs() { storeddata::clearRows(m_logs); }

QString VN20AData::serial() const { return p3Protocol ? p3Protocol->readSerial() : QString(); }

// ---- Reading -----------------------------------------------------------------------------

void VN20AData::on_btn_read_pallets_clicked()
{
    if (m_frame->busy()) return;
    // The table is emptied before the list is asked for, so a failed or empty list leaves no old
    // rows on show.
    cleanDataPallets();
    storeddata::resetColumns(ui->table_pallets_records);
    QVector<int> ids;
    const QString unread = tr("Could not read the list of pallets from the instrument!");
    if (!palletIds(ids, unread, unread)) return;
    // Without pallets nothing is shown, not even the progress.
    if (ids.isEmpty()) return;
    StoredDataFrame::Run run;
    // The ids are already here, so the run is given them directly; on_btn_read_logs_clicked()
    // names a list instead.
    run.useIds = true;
    run.ids = ids;
    run.what = tr("pallet records");
    run.label = tr("Retrieving pallet records ");
    run.cancelLine = tr("Retrieving pallet records canceled by user");
    run.labelBase = 1;
    readTable(run, m_pallets, ui->table_pallets_records, kPalletColumns, [this](int id, QStringList *cells) {
        if (!m_frame->fetch(P14_KIND_PALLET, id, m_pallet.get())) return false;
        *cells = vn20arecords::palletCells(id, *m_pallet);
        return true;
    });
}

void VN20AData::on_btn_read_logs_clicked()
{
    if (m_frame->busy()) return;
    StoredDataFrame::Run run;
    run.list = P14_LIST_LOG;
    run.what = tr("system log records");
    run.label = tr("Retrieving system log record ");
    run.cancelLine = tr("Retrieving system log records canceled by user");
    run.labelBase = 1;
    readTable(run, m_logs, ui->table_logs_records, kLogCentred, [this](int id, QStringList *cells) {
        if (!m_frame->fetch(P14_KIND_LOG, id, m_log.get())) return false;
        *cells = vn20arecords::logCells(id, *m_log);
        return true;
    });
}

void VN20AData::readTable(const StoredDataFrame::Run &run, QAbstractItemModel *model, QTableView *table, int centred,
                          const std::function<bool(int id, QStringList *cells)> &cells)
{
    // The frame disables the whole page while the run lasts.
    storeddata::ReadPlan plan;
    plan.run = run;
    plan.records = model;
    plan.table = table;
    plan.centred = centred;
    // The callback's third argument is not used: these tables need only the cells.
    storeddata::readTable(
        m_frame, plan, [&cells](int id, QStringList *row, uint32_t *) { return cells(id, row); }, nullptr);
}

// ---- Deletion ----------------------------------------------------------------------------

std::function<void()> VN20AData::cleanUpOf(int type)
{
    // The type is captured by value because the function is called after cleanUpOf() has returned.
    return [this, type] {
        if (type == P14_LIST_LOG) cleanDataLogs();
        if (type == P14_LIST_PALLETS) cleanDataPallets();
    };
}

void VN20AData::deleteItem(QTableView *table, int type)
{
    // Logs go in with an empty question; only pallets have wording of their own.
    const QString question =
        type == P14_LIST_PALLETS ? tr("Do you really want to delete the selected pallet?") : QString();
    m_frame->deleteSelected(table, type, cleanUpOf(type), question);
}

void VN20AData::deleteAllItems(QTableView *table, int type)
{
    // A pallet holds its holes and their assays: the question says what goes.
    const QString question = type == P14_LIST_PALLETS ? tr("Do you really want to delete all pallets?") : QString();
    m_frame->deleteAll(table, type, cleanUpOf(type), question);
}

void VN20AData::on_btn_delete_pallet_clicked() { deleteItem(ui->table_pallets_records, P14_LIST_PALLETS); }
void VN20AData::on_btn_delete_all_pallets_clicked() { deleteAllItems(ui->table_pallets_records, P14_LIST_PALLETS); }
void VN20AData::on_btn_delete_logs_clicked() { deleteItem(ui->table_logs_records, P14_LIST_LOG); }
void VN20AData::on_btn_delete_all_logs_clicked() { deleteAllItems(ui->table_logs_records, P14_LIST_LOG); }

// ---- Exports -----------------------------------------------------------------------------

bool VN20AData::palletIds(QVector<int> &ids, const QString &logged, const QString &failure)
{
    bool listed;
    {
        // The lock covers the fetch alone and is released before the warning is shown. An
        // instrument without pallets gives true with an empty list, so both callers test for that.
        StoredDataFrame::Lock held(m_frame);
        listed = m_frame->fetchIds(P14_KIND_IDS, P14_LIST_PALLETS, &ids);
    }
    if (listed) return true;
    StoredDataFrame::say(logged);
    m_frame->warn(failure);
    return false;
}

QString VN20AData::choosePalletsFolder(bool askOrder, bool *descending)
{
    StoredDataFrame::ExportPlan plan;
    plan.prefix = QStringLiteral("vn20a");
    plan.title = tr("Select directory for export pallets");
    plan.serialFrom = 4;
    plan.serialCount = -1;
    plan.wholeSerialPart = true;
    plan.subfolder = QStringLiteral("pallets");
    plan.askOrder = askOrder;
    const StoredDataFrame::ExportTarget target = m_frame->beginExport(plan, [this] { return serial(); });
    if (descending) *descending = target.descending;
    // An empty folder tells the callers not to export. descending may be null when the order is
    // not asked.
    return target.ok ? target.folder : QString();
}

void VN20AData::setProgress(int value)
{
    QProgressDialog *d = m_frame->progressDialog();
    // The maximum is put back to 1000 whenever it differs, since value counts in thousandths of a
    // pallet.
    if (d->maximum() != kPalletScale) d->setMaximum(kPalletScale);
    d->setValue(value);
}

// Tells of one lost record in the log and in the report; the callers then go on with the next one.
void VN20AData::missing(const QString &what)
{
    const QString text = tr("%1 could not be read whole and was not exported.").arg(what);
    StoredDataFrame::say(text);
    m_frame->report(text);
}

bool VN20AData::subList(int list, int key, QVector<int> *ids)
{
    // True does not prove that the list arrived: a failure with the line still up is reported, and
    // the export goes on with what ids holds. Only an ended line gives false, and the callers then
    // hand over their files and stop.
    if (m_frame->fetchSubIds(list, key, ids)) return true;
    if (m_frame->lineEnded()) return false;
    StoredDataFrame::say(QStringLiteral("Download holes indices failed!"));
    m_frame->report(tr("Download holes indices failed! (list %1 of %2)").arg(list).arg(key));
    return true;
}

void VN20AData::exportPallets(const QVector<int> &ids, bool single, bool descending, const QString &folder)
{
    exports::ExportFile pallets;
    if (!pallets.open(folder + QStringLiteral("pallets.csv"))) {
        StoredDataFrame::say(pallets.error());
        m_frame->critical(tr("Export"), pallets.error());
        return;
    }
    PalletRun state;
    state.single = single;
    state.serial = serial();
    state.folder = folder;
    state.pallets = &pallets;
    StoredDataFrame::Run run;
    run.useIds = true;
    run.ids = ids;
    run.order = descending ? StoredDataFrame::FromEnd : StoredDataFrame::FromStart;
    run.what = tr("pallets");
    // "%1 %2/%3" with "Saving pallet log ": two blanks before the number.
    run.label = single ? tr("Saving pallet id %1").arg(ids.value(0)) : tr("Saving pallet log  ");
    run.cancelLine = single ? tr("Saving pallet id %1 canceled by user").arg(ids.value(0))
                            : tr("Saving pallet log canceled by user");
    // The body moves the bar itself, over 1000, and sets the label.
    run.busyIndicator = true;
    run.exporting = true;
    // The count is read through a function because state.lines grows while the run goes on; state
    // and pallets must therefore outlive run().
    run.lists.push_back({&pallets, [&state] { return state.lines; }, {}});
    const int n = ids.size();
    const StoredDataFrame::Outcome o = m_frame->run(run, [&](int position, int id) {
        QProgressDialog *d = m_frame->progressDialog();
        d->setMaximum(kPalletScale);
        if (single) d->setLabelText(run.label);
        const StoredDataFrame::Step step = savePallet(state, id);
        // Set after the pallet is saved, counting from one: position 0 of 3 reads "1/3".
        if (!single) d->setLabelText(run.label + QStringLiteral("%1/%2").arg(position + 1).arg(n));
        return step;
    });
    // A run the line ended settled pallets.csv.
    if (!o.commits()) {
        pallets.discard();
        return;
    }
    // pallets.csv is the one file committed here; the files of the single pallets were handed to
    // the frame.
    if (!pallets.commit()) {
        StoredDataFrame::say(pallets.error());
        m_frame->critical(tr("Export"), pallets.error());
    }
}

void VN20AData::on_btn_download_pallet_clicked()
{
    if (m_frame->busy()) return;
    progressOffset = 0;
    progressSpan = 0;
    const QList<int> rows = storeddata::selectedRows(ui->table_pallets_records);
    bool ok = false;
    // With several rows selected the last one counts, and column 0 holds its RecordId. Without a
    // selection, or with text that is no number, ok stays false and the warning appears.
    const int id = rows.isEmpty() ? 0 : m_pallets->index(rows.last(), 0).data().toString().toInt(&ok, 10);
    if (!ok) {
        QMessageBox::warning(this, tr("Export"), tr("No pallet selected!"), QMessageBox::Ok);
        return;
    }
    const QString folder = choosePalletsFolder(false, nullptr);
    if (!folder.isEmpty()) exportPallets({id}, true, false, folder);
}

void VN20AData::on_btn_download_pallets_clicked()
{
    if (m_frame->busy()) return;
    progressOffset = 0;
    progressSpan = 0;
    QVector<int> ids;
    if (!palletIds(ids, QStringLiteral("Download pallet indices failed!"), tr("Download pallet indices failed!")))
        return;
    // Without pallets the export ends before any question.
    if (ids.isEmpty()) return;
    bool descending = false;
    const QString folder = choosePalletsFolder(true, &descending);
    if (!folder.isEmpty()) exportPallets(ids, false, descending, folder);
}

StoredDataFrame::Step VN20AData::savePallet(PalletRun &run, int id)
{
    const bool whole = m_frame->fetch(P14_KIND_PALLET, id, m_pallet.get());
    // The bar moves to 10 even when the record could not be read.
    setProgress(10);
    StoredDataFrame::pump();
    if (!whole) return StoredDataFrame::Failed;
    const P14_pallet_entry pallet = *m_pallet;
    *run.pallets << vn20arecords::palletLine(id, pallet) + QLatin1Char('\n');
    // The pallet's line is written and counted before its holes are read, so it does not depend on
    // them.
    ++run.lines;
    QString error;
    // A text comes from a folder or file that could not be made.
    if (!savePalletHoles(run, pallet, &error)) return error.isEmpty() ? StoredDataFrame::Failed : m_frame->stop(error);
    StoredDataFrame::pump();
    return StoredDataFrame::Next;
}

bool VN20AData::makeFolder(const QString &path, QString *error)
{
    // mkpath() also succeeds on an existing folder, so a repeated export into the same place
    // works.
    if (QDir().mkpath(path) && QFileInfo(path).isDir()) return true;
    *error = tr("Could not create the folder %1.").arg(QDir::toNativeSeparators(path));
    return false;
}

bool VN20AData::savePalletHoles(PalletRun &run, const P14_pallet_entry &pallet, QString *error)
{
    const QString location = vn20arecords::palletLocation(pallet), name = vn20arecords::palletName(pallet);
    const QString folder = run.folder + vn20arecords::palletFolder(pallet);
    if (!makeFolder(folder, error)) return false;
    // On the heap because the frame takes ownership in handOver(). Leaving with an error text
    // destroys both files without handing them over.
    auto holes = std::make_unique<exports::ExportFile>(), assay = std::make_unique<exports::ExportFile>();
    if (!holes->open(folder + QStringLiteral("/holes.csv"))) return failed(*holes, error);
    if (!assay->open(folder + QStringLiteral("/assay.csv"))) return failed(*assay, error);
    *holes << QLatin1String(vn20arecords::kHolesHeader) + QLatin1Char('\n');
    *assay << vn20arecords::serialLine(run.serial) + QLatin1Char('\n');
    *assay << QLatin1String(vn20arecords::kPalletAssayHeader) + QLatin1Char('\n');

    // Counted up in saveAssay(), one for each line it adds to this pallet's assay.csv.
    m_palletAssays = 0;
    int holeLines = 0;
    // The pallet's files hold what arrived, and settle with the run's others.
    const auto handOver = [&] {
        // Empties both pointers, so it may run only once and must be the last use of the files on
        // its path.
        m_frame->settleAtEnd(std::move(holes), holeLines, tr("holes"));
        m_frame->settleAtEnd(std::move(assay), m_palletAssays, tr("hole assays"));
    };
    const auto lineEnded = [&] {
        handOver();
        return false;
    };
    QVector<int> ids;
    if (!subList(P14_LIST_HOLES, pallet.number, &ids)) return lineEnded();
    const int n = ids.size();
    progressOffset = 0;
    progressSpan = n;
    QProgressDialog *d = m_frame->progressDialog();
    for (int i = 0; i < n; ++i) {
        // Only "Download pallet" stops here on Cancel; the holes saved so far are still handed
        // over and the function returns true.
        if (run.single && d->wasCanceled()) break;
        // Starts hole i at its share of the bar: with 4 holes, i = 2 gives 10 + 990 * 2 / 4 = 505.
        // saveHoleSpect() moves on from this value.
        progressOffset = int(10.0f + 990.0f * float(i) / float(n));
        setProgress(progressOffset);
        StoredDataFrame::pump();
        const bool arrived = m_frame->fetch(P14_KIND_HOLE, ids[i], m_hole.get());
        StoredDataFrame::pump();
        if (!arrived) {
            // A lost hole is reported and skipped; only an ended line finishes the pallet early.
            if (m_frame->lineEnded()) return lineEnded();
            missing(tr("Hole %1 of pallet %2").arg(ids[i]).arg(pallet.number));
            continue;
        }
        // Copied, so the steps below do not depend on what happens to the shared buffer m_hole.
        const P14_hole_entry hole = *m_hole;
        StoredDataFrame::pump();
        *holes << vn20arecords::holeLine(ids[i], hole, location, name) + QLatin1Char('\n');
        ++holeLines;
        StoredDataFrame::pump();
        // Each hole that arrived has its line in holes.csv by now, but only a measured one gets a
        // folder of its own.
        if (vn20arecords::holeMeasured(hole) &&
            !saveHoleData(run, *assay, folder, hole, location, name, pallet.number, error))
            return error->isEmpty() ? lineEnded() : false;
        StoredDataFrame::pump();
    }
    handOver();
    return true;
}

// The result is false in every case, so a caller can fail in a single return.
bool VN20AData::failed(exports::ExportFile &file, QString *error)
{
    *error = file.error();
    file.discard();
    return false;
}

bool VN20AData::saveHoleData(PalletRun &run, exports::ExportFile &palletAssay, const QString &palletFolder,
                             const P14_hole_entry &hole, const QString &location, const QString &name, int pallet,
                             QString *error)
{
    const QString folder = palletFolder + QLatin1Char('/') + vn20arecords::holeFolder(hole);
    // The folder comes first because the other three write into it. The chain ends at the first
    // false, so error keeps the text of the step that failed.
    return makeFolder(folder, error) && saveSurvey(folder, hole.key, error) &&
           saveAssay(palletAssay, folder, hole, location, name, pallet, error) &&
           saveHoleSpect(run, folder, hole.key, error);
}

bool VN20AData::saveSurvey(const QString &holeFolder, int holeKey, QString *error)
{
    auto survey = std::make_unique<exports::ExportFile>();
    if (!survey->open(holeFolder + QStringLiteral("/survey.csv"))) return failed(*survey, error);
    *survey << QLatin1String(vn20arecords::kSurveyHeader) + QLatin1Char('\n');
    QVector<int> ids;
    int arrived = 0;
    const auto handOver = [&] { m_frame->settleAtEnd(std::move(survey), arrived, tr("surveys")); };
    const auto lineEnded = [&] {
        handOver();
        return false;
    };
    if (!subList(P14_LIST_HOLE_SURVEYS, holeKey, &ids)) return lineEnded();
    // count and start live outside the loop so that the lines of a hole's surveys form one series.
    int count = 0;
    bool haveStart = false;
    qint64 start = 0;
    for (int id : ids) {
        if (!m_frame->fetch(P14_KIND_SURVEY, id, m_survey.get())) {
            if (m_frame->lineEnded()) return lineEnded();
            missing(tr("Survey %1 of hole %2").arg(id).arg(holeKey));
            continue;
        }
        ++arrived;
        // The times count on from the start of the first survey of the hole.
        if (!haveStart) {
            // Surveys starting at 1000 and 1600 are both given 1000. If the first one was lost,
            // the first that arrived sets the start.
            start = qint64(m_survey->start_time);
            haveStart = true;
        }
        for (const QString &line : vn20arecords::surveyLines(id, *m_survey, start, &count))
            *survey << line + QLatin1Char('\n');
    }
    handOver();
    return true;
}

bool VN20AData::saveAssay(exports::ExportFile &palletAssay, const QString &holeFolder, const P14_hole_entry &hole,
                          const QString &location, const QString &name, int pallet, QString *error)
{
    auto assay = std::make_unique<exports::ExportFile>();
    if (!assay->open(holeFolder + QStringLiteral("/assay.csv"))) return failed(*assay, error);
    QVector<int> ids;
    *assay << QLatin1String(vn20arecords::kHoleAssayHeader) + QLatin1Char('\n');
    QString mainRow, depths;
    int arrived = 0;
    // The hole's line holds the assays that arrived.
    const auto lineEnded = [&] {
        // Only the hole's own file gets this partial line; the pallet's assay.csv and
        // m_palletAssays are left without it.
        if (arrived > 0) *assay << vn20arecords::assayLine(mainRow, depths) + QLatin1Char('\n');
        m_frame->settleAtEnd(std::move(assay), arrived, tr("assays"));
        return false;
    };
    if (!subList(P14_LIST_HOLE_ASSAYS, hole.key, &ids)) return lineEnded();
    const QString cell = vn20arecords::holeCell(hole);
    for (int id : ids) {
        if (!m_frame->fetch(P14_KIND_ASSAY, id, m_assay.get())) {
            if (m_frame->lineEnded()) return lineEnded();
            missing(tr("Assay %1 of hole %2").arg(id).arg(hole.key));
            continue;
        }
        ++arrived;
        const P14_assay_entry &a = *m_assay;
        // An assay is either the hole's main row or one depth, and only a depth adds to depths and
        // brings a spectrum file.
        if (vn20arecords::isMainAssay(a, hole.key, pallet)) {
            // The last main assay of the list wins.
            mainRow = vn20arecords::mainRow(id, a, location, name, cell, hole.depth);
            continue;
        }
        depths += vn20arecords::depthText(a);
        if (!holdSpectrum(holeFolder + QLatin1Char('/') + vn20arecords::depthSpectrumFile(a), a.spectrum, error))
            return false;
    }
    // Written even when no assay arrived, with both parts empty, and the same line goes into the
    // hole's file and the pallet's.
    const QString line = vn20arecords::assayLine(mainRow, depths) + QLatin1Char('\n');
    *assay << line;
    palletAssay << line;
    ++m_palletAssays;
    m_frame->settleAtEnd(std::move(assay), arrived, tr("assays"));
    return true;
}

bool VN20AData::holdSpectrum(const QString &path, const P14_hole_spectrum &spectrum, QString *error)
{
    // Opened now, so that a bad path stops the export at once, but settled with the rest of the
    // run.
    auto file = std::make_unique<exports::ExportFile>();
    if (!file->open(path)) return failed(*file, error);
    *file << vn20arecords::spectrumText(spectrum);
    m_frame->settleAtEnd(std::move(file), 1, tr("spectrum"));
    return true;
}

bool VN20AData::saveHoleSpect(PalletRun &, const QString &holeFolder, int holeKey, QString *error)
{
    vn20arecords::SpectrumSum sum;
    int arrived = 0;
    int listed = -1; // the hole's spectra on the instrument, once known
    // The hole's sum holds the spectra that arrived, and settles with the run's other files.
    const auto handOver = [&]() -> bool {
        const QString path = holeFolder + QStringLiteral("/assay_spectrum.spc");
        // A sum of nothing is no spectrum; an earlier one would pose as this hole's.
        // A hole the instrument holds no spectrum of lost nothing, and is not told.
        if (arrived == 0) {
            // -1 means the list never came, and a positive number that each listed spectrum was
            // lost; both are told as unmade.
            if (listed != 0)
                m_frame->unmade(
                    tr("no hole spectrum arrived; %1 was not written").arg(QDir::toNativeSeparators(path)));
            m_frame->removeAtEnd(path);
            return true;
        }
        // Opened only once something has arrived, so a hole without spectra leaves no empty file.
        auto total = std::make_unique<exports::ExportFile>();
        if (!total->open(path)) return failed(*total, error);
        *total << vn20arecords::spectrumText(sum.sum);
        m_frame->settleAtEnd(std::move(total), arrived, tr("hole spectra"));
        return true;
    };
    QVector<int> ids;
    if (!subList(P14_LIST_HOLE_SPECTRA, holeKey, &ids)) {
        // The result is not needed: the function returns false either way, and if the sum could
        // not be opened, error carries the text upwards.
        handOver();
        return false;
    }
    const int m = ids.size();
    listed = m;
    for (int j = 0; j < m; ++j) {
        // Inside the loop m is at least 1, so nothing is divided by zero.
        setProgress(int(float(progressOffset) + float(progressSpan) * float(j) / float(m)));
        StoredDataFrame::pump();
        const bool whole = m_frame->fetch(P14_KIND_HOLE_SPECTRUM, ids[j], m_spectrum.get());
        StoredDataFrame::pump();
        if (!whole) {
            if (m_frame->lineEnded()) {
                handOver();
                return false;
            }
            missing(tr("Spectrum %1 of hole %2").arg(ids[j]).arg(holeKey));
            continue;
        }
        ++arrived;
        // Added right after arrival, because the next fetch overwrites m_spectrum.
        sum.add(m_spectrum->spectrum);
        // Named by the index in the record, not by the place j in the list, so a lost spectrum
        // does not shift the names of the others.
        const QString file = QStringLiteral("%1/total_spectrum_index_%2.spc").arg(holeFolder).arg(m_spectrum->index);
        if (!holdSpectrum(file, m_spectrum->spectrum, error)) return false;
        StoredDataFrame::pump();
    }
    return handOver();
}

void VN20AData::on_btn_save_logs_clicked()
{
    if (m_frame->busy()) return;
    StoredDataFrame::ExportPlan plan;
    plan.prefix = QStringLiteral("vn20a");
    plan.serialFrom = 4;
    plan.serialCount = -1;
    plan.wholeSerialPart = true;
    plan.askOrder = true;
    StoredDataFrame::Run run;
    run.list = P14_LIST_LOG;
    run.what = tr("system log records");
    run.label = tr("Retrieving system log record ");
    run.cancelLine = tr("Retrieving system log records canceled by user");
    run.labelBase = 1;
    // Logs use the common CSV export instead of a run of their own, with functions for the serial
    // number, the header line and the single record. The last one returns Failed before writing
    // anything when the fetch fails, so logs.dat gets no line made from a stale buffer.
    storeddata::exportCsv(
        m_frame, plan, [this] { return serial(); }, QStringLiteral("logs.dat"),
        [] { return QLatin1String(vn20arecords::kLogsHeader) + QLatin1Char('\n'); }, run, nullptr,
        [this](int id, const QString &, exports::ExportFile &logs) {
            if (!m_frame->fetch(P14_KIND_LOG, id, m_log.get())) return StoredDataFrame::Failed;
            StoredDataFrame::pump();
            logs << vn20arecords::logLine(id, *m_log) + QLatin1Char('\n');
            return StoredDataFrame::Next;
        });
}
