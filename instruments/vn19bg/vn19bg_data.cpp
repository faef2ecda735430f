/*
 * Shows, deletes and exports the survey, stabilisation and system logs of the VN-19BG. Each log is
 * described once as a StoredList, which both the read and the save button hand to shared routines
 * together with a function that formats one record. Selecting or clicking a row fetches that
 * record from the instrument again by its id and draws its spectra. The frame object carries the
 * device access, the busy state and the export settings, so the detail views check it before they
 * start.
 */
#include "instruments/vn19bg/vn19bg_data.h"

#include "app/console.h"
#include "app/permissions.h"
#include "device/p3_protocol.h"
#include "instruments/common/storeddata/record_store.h"
#include "instruments/common/storeddata/row_clicks.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/common/storeddata/lists.h"
#include "instruments/vn19bg/vn19bg_records.h"
#include "protocols/p25_protocol.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "ui_vn19bg_data.h"

#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

using storeddata::RecordStore;
using storeddata::StoredDataFrame;

namespace {

// The parentheses in new T() matter: they value-initialise, so a plain record starts as zeros
// rather than with leftover memory. The heap keeps large records off the stack.
template <class T>
std::unique_ptr<T> zeroed()
{
    return std::unique_ptr<T>(new T());
}

// A zeroed graph spectrum with `channels` channels, the first `used` of them
// from the 16-bit counts (which may lie unaligned inside a packed record).
void showCounts(SpecPan *pan, int slot, const uint16_t *counts, int used, int channels)
{
    auto g = zeroed<TGraphSpectrum>();
    // The channel count is clamped first and the copy bounded by the result, so counts beyond the
    // graph's capacity are dropped and channels beyond `used` stay zero.
    g->channels = clampGraphChannels(channels);
    const int n = std::min(used, int(g->channels));
    for (int i = 0; i < n; ++i) {
        uint16_t v;
        // Copied as bytes at offset 2 * i, because reading through a misaligned uint16_t pointer
        // is undefined behaviour.
        std::memcpy(&v, reinterpret_cast<const char *>(counts) + 2 * i, sizeof v);
        g->data[i] = v;
    }
    pan->graph->showSpectrum(slot, g.get(), nullptr);
}

} // namespace

VN19BGData::VN19BGData(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P25Protocol> p25protocol)
    : QWidget(nullptr), ui(new Ui_VN19BGData), p3(std::move(p3protocol)), p25(std::move(p25protocol))
{
    // The form comes first: the frame takes its tab widget, and createLayout() fills its layouts
    // and tables.
    ui->setupUi(this);
    // Without a protocol the frame gets an empty store instead of one built on a null pointer.
    m_frame = new StoredDataFrame(this, p25 ? RecordStore::of(p25) : RecordStore(), ui->tab_data);
    createLayout();
}

VN19BGData::~VN19BGData()
{
    // Deleting ui frees only the structure of pointers; the widgets are children of the page and
    // go later, in QWidget's destructor. The flag is lowered first so that the slots guarded by it
    // return before they touch ui.
    m_layout_ready = false;
    delete ui;
}

// ---- Layout -----------------------------------------------------------------------------

void VN19BGData::createLayout()
{
    m_survey_pan = storeddata::addPanel(this, 60, ui->layout_survey);
    // The layer ids 0 to 4, titled A to E, are the slot numbers under which surveyDetailedView()
    // draws the detectors, so the two numberings must stay in step.
    for (int k = 0; k < 5; ++k)
        m_survey_pan->addNamedLayer(tr("Spectrum %1").arg(QChar(QLatin1Char(char('A' + k)))), k, 1500, 0, true);
    m_survey_pan->switchToLayer(0);

    m_stab_pan = storeddata::addPanel(this, 1500, ui->layout_stab);
    // Id 0 is the linear and id 1 the compressed spectrum, as stabView() fills them.
    m_stab_pan->addNamedLayer(tr("Linear spectrum"), 0, 1500, 0, false);
    m_stab_pan->addNamedLayer(tr("Compressed spectrum"), 1, 375, 0, false);
    m_stab_pan->switchToLayer(0);

    followUserMode();

    auto table = [this](QTableView *view, const QStringList &headers) {
        return storeddata::addTable(this, view, headers);
    };
    const QString id = tr("Id"), date = tr("Date"), time = tr("Time");
    m_survey_records = table(ui->table_survey_records, {id, date, time});
    m_survey_info =
        table(ui->table_info_survey, {tr("Beta"), tr("Dose rate left"), tr("Dose rate middle"), tr("Dose rate right"),
                                      tr("Latitude"), tr("Longitude"), tr("Altitude"), tr("Satellites"), tr("Flags")});
    m_log_records = table(ui->table_logs_records, {id, date, time, tr("Text")});
    m_stab_records =
        table(ui->table_stab_records, {id, date, time, tr("Type"), tr("Result"), tr("Pattern"), tr("Selected peak"),
                                       tr("Found peak"), tr("HV old"), tr("HV new"), tr("Gain old"), tr("Gain new")});
    ui->table_logs_records->horizontalHeader()->setStretchLastSection(true);

    const int h = height(), w = width();
    // Dividing before multiplying rounds down to tens: a height of 605 gives 240 and 360.
    // QSplitter treats the sizes as proportions of the space it has, so the 4 to 6 split survives
    // later resizing of the page.
    ui->splitter_survey->setSizes({h / 10 * 4, h / 10 * 6});
    ui->splitter_survey2->setSizes({w / 10 * 5, w / 10 * 5});

    // A view gets a new selection model each time a model is set on it, so these connections have
    // to come after the tables have been given theirs.
    connect(ui->table_survey_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VN19BGData::surveyChanged);
    connect(ui->table_stab_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VN19BGData::stabChanged);
    m_survey_clicks = new storeddata::RowClicks(ui->table_survey_records);
    m_stab_clicks = new storeddata::RowClicks(ui->table_stab_records);
    // The mode may have changed since the page was built, so the delete buttons are checked again
    // at each change of tab.
    connect(ui->tab_data, &QTabWidget::currentChanged, this, [this] { followUserMode(); });
    // Raised last, so that selection and combo box signals sent during the setup are ignored.
    m_layout_ready = true;
}

void VN19BGData::showEvent(QShowEvent *event)
{
    // Runs before the page appears, so the buttons already match the current mode.
    followUserMode();
    QWidget::showEvent(event);
}

// The system log is deleted in MASTER mode and above, as the mode is now.
void VN19BGData::followUserMode()
{
    // Written with the less-than operator alone; MASTER itself passes, as do the modes above it.
    const bool master = !(Permissions::current() < Permissions::MASTER);
    ui->btn_delete_logs->setVisible(master);
    ui->btn_delete_all_logs->setVisible(master);
}

void VN19BGData::loadSettings() { m_frame->loadSettings(); }

void VN19BGData::stabResults(int entry_result, int entry_pattern, QString &results, QString &pattern)
{
    vn19bgrecords::stabResults(entry_result, entry_pattern, results, pattern);
}

// ---- The lists --------------------------------------------------------------------------

storeddata::StoredList VN19BGData::surveyLog() const
{
    // Describes the survey log for both reading and exporting, so a change here affects the two
    // alike.
    storeddata::StoredList l;
    l.labelBase = 1; // the records done so far
    // The two ids are not interchangeable: the list id names the log when records are deleted, the
    // kind id names the record type when one is fetched.
    l.list = P25_LIST_SURVEY;
    l.kind = P25_KIND_SURVEY;
    l.model = m_survey_records;
    l.table = ui->table_survey_records;
    // The order counts, as the buttons are told apart by position: read, delete, delete all, save.
    l.buttons = {ui->btn_read_survey, ui->btn_delete_survey, ui->btn_delete_all_survey, ui->btn_save_survey};
    l.what = tr("survey records");
    l.readLabel = tr("Retrieving survey log ");
    l.readCancel = tr("Retrieving survey log canceled by user");
    l.saveLabel = tr("Saving survey log ");
    l.saveCancel = tr("Saving survey log canceled by user");
    // A plain literal, unlike the texts above it, so this message is not translated.
    l.indexFailed = QStringLiteral("Download survey indices failed!");
    return l;
}

storeddata::StoredList VN19BGData::stabLog() const
{
    // Laid out as in surveyLog(), with the same button order.
    storeddata::StoredList l;
    l.labelBase = 1; // the records done so far
    l.list = P25_LIST_STAB;
    l.kind = P25_KIND_STAB;
    l.model = m_stab_records;
    l.table = ui->table_stab_records;
    l.buttons = {ui->btn_read_stab, ui->btn_delete_stab, ui->btn_delete_all_stab, ui->btn_save_stab};
    l.what = tr("stabilization records");
    l.readLabel = tr("Retrieving stabilization log record ");
    l.readCancel = tr("Retrieving stabilization log records canceled by user");
    l.saveLabel = tr("Saving stab log ");
    l.saveCancel = tr("Saving stab log canceled by user");
    l.indexFailed = QStringLiteral("Download stab indices failed!");
    l.centred = 11;
    return l;
}

storeddata::StoredList VN19BGData::systemLog() const
{
    storeddata::StoredList l;
    l.labelBase = 1; // the records done so far
    l.list = P25_LIST_LOG;
    l.kind = P25_KIND_LOG;
    l.model = m_log_records;
    l.table = ui->table_logs_records;
    l.buttons = {ui->btn_read_logs, ui->btn_delete_logs, ui->btn_delete_all_logs, ui->btn_save_logs};
    l.what = tr("system log records");
    // Reading and exporting share one progress text here, and the cancel text below is shared in
    // the same way.
    l.readLabel = l.saveLabel = tr("Retrieving system log record ");
    l.readCancel = l.saveCancel = tr("Retrieving system log records canceled by user");
    return l;
}

void VN19BGData::on_btn_read_survey_clicked()
{
    // The template argument must be the record type that belongs to the list's kind, since the
    // fetched bytes are read as that type. The function turns one record into the cells of its
    // row, with the date format asked for each time.
    storeddata::readList<P25_survey_entry>(m_frame, surveyLog(), [this](int id, const P25_survey_entry &e) {
        return vn19bgrecords::surveyCells(id, e, m_frame->dateFormat());
    });
}

void VN19BGData::on_btn_read_stab_clicked()
{
    storeddata::readList<P25_stab_log_entry>(m_frame, stabLog(), [this](int id, const P25_stab_log_entry &e) {
        return vn19bgrecords::stabCells(id, e, m_frame->dateFormat());
    });
}

void VN19BGData::on_btn_read_logs_clicked()
{
    storeddata::readList<P25_log_entry>(m_frame, systemLog(), [this](int id, const P25_log_entry &e) {
        return vn19bgrecords::logCells(id, e, m_frame->dateFormat());
    });
}

// ---- Detail views -----------------------------------------------------------------------

void VN19BGData::surveyDetailedView(int row)
{
    // Refuses rows outside the table, which covers the -1 of an invalid index, and does nothing
    // while the frame is busy with another device job.
    if (row < 0 || row >= m_survey_records->rowCount() || m_frame->busy()) return;
    // Remembered before the fetch, so a change of the GPS format tries this row again even if the
    // fetch fails.
    m_current_survey_row = row;
    // Held until the function returns, by whichever path.
    StoredDataFrame::Lock held(m_frame);
    bool ok = false;
    const int id = storeddata::rowId(m_survey_records, row, &ok);
    auto e = zeroed<P25_survey_entry>();
    // If the id cell could not be read, the && skips the fetch and the row is reported as a
    // failure.
    const bool whole = ok && m_frame->fetch(P25_KIND_SURVEY, id, e.get());
    // The layer in view is noted before the slots are redrawn and chosen again afterwards, so the
    // user stays on the same detector while stepping through records.
    const int layer = m_survey_pan->currentLayerId();
    // On failure the spectra and the info table keep what they showed before, as nothing has been
    // drawn yet.
    if (!whole) {
        StoredDataFrame::say(tr("Could not read survey record %1!").arg(vn19bgrecords::idText(id)));
        return;
    }
    for (int k = 0; k < P25_DETECTORS; ++k) showCounts(m_survey_pan, k, e->detectors[k].counts, 1024, 1024);
    m_survey_pan->switchToLayer(layer);
    storeddata::clearRows(m_survey_info);
    // The info table holds a single row, for the record on show. The combo box index decides how
    // the position is written, which is why changing it runs this view again.
    storeddata::insertRow(m_survey_info, 0,
                          vn19bgrecords::surveyInfoCells(*e, ui->comboBox_gps_survey->currentIndex()));
    ui->table_info_survey->resizeColumnsToContents();
}

void VN19BGData::stabView(int row)
{
    // The same guards as in surveyDetailedView(): the row must exist and the frame must be idle.
    if (row < 0 || row >= m_stab_records->rowCount() || m_frame->busy()) return;
    StoredDataFrame::Lock held(m_frame);
    bool ok = false;
    const int id = storeddata::rowId(m_stab_records, row, &ok);
    auto e = zeroed<P25_stab_log_entry>();
    const bool whole = ok && m_frame->fetch(P25_KIND_STAB, id, e.get());
    const int layer = m_stab_pan->currentLayerId();
    if (!whole) {
        StoredDataFrame::say(tr("Error downloading stab log: NOT DOWNLOADED!"));
        return;
    }
    // Each spectrum fills its graph completely, since the number of counts used and the number of
    // channels are the same constant.
    showCounts(m_stab_pan, 0, e->linear, P25_STAB_LINEAR, P25_STAB_LINEAR);
    showCounts(m_stab_pan, 1, e->compressed, P25_STAB_COMPRESSED, P25_STAB_COMPRESSED);
    m_stab_pan->switchToLayer(layer);
}

void VN19BGData::on_table_survey_records_clicked(QModelIndex index)
{
    // Skips the click that merely ends a selection change, since surveyChanged() has shown the row
    // by then.
    if (m_survey_clicks->wanted(index.row())) surveyDetailedView(index.row());
}

void VN19BGData::on_table_stab_records_clicked(QModelIndex index)
{
    if (m_stab_clicks->wanted(index.row())) stabView(index.row());
}

void VN19BGData::surveyChanged(const QItemSelection &, const QItemSelection &)
{
    if (!m_layout_ready) return;
    // Every selected row is fetched in turn, not only the newly selected ones. With rows 2 and 5
    // selected there are two device reads, and the last row handled stays on view.
    for (int row : storeddata::selectedRows(ui->table_survey_records)) surveyDetailedView(row);
}

void VN19BGData::stabChanged(const QItemSelection &, const QItemSelection &)
{
    if (!m_layout_ready) return;
    for (int row : storeddata::selectedRows(ui->table_stab_records)) stabView(row);
}

void VN19BGData::on_comboBox_gps_survey_currentIndexChanged(int)
{
    // Fetches the remembered record again in order to rewrite its position. If the table has been
    // emptied meanwhile, the range check in the view refuses the old row number.
    if (m_layout_ready) surveyDetailedView(m_current_survey_row);
}

// ---- Deleting ---------------------------------------------------------------------------

void VN19BGData::cleanDataSurvey()
{
    storeddata::clearRows(m_survey_records);
    // Empties each detector's slot at the 1024 channels used for drawing, so no spectrum of a
    // removed record stays on view.
    for (int k = 0; k < P25_DETECTORS; ++k) storeddata::emptySlot(m_survey_pan, k, 1024);
    m_survey_pan->switchToLayer(0);
}

void VN19BGData::cleanDataLogs() { storeddata::clearRows(m_log_records); }

void VN19BGData::cleanDataStab() { storeddata::clearRows(m_stab_records); }

namespace {

// Picks the function that empties the page's own view of a log once the instrument's list is
// deleted from. It captures the page as a plain pointer, so it must not outlive it. An unknown
// list id gives an empty function, which throws if called.
std::function<void()> cleanUpOf(VN19BGData *page, int type)
{
    switch (type) {
    case P25_LIST_SURVEY: return [page] { page->cleanDataSurvey(); };
    case P25_LIST_LOG: return [page] { page->cleanDataLogs(); };
    case P25_LIST_STAB: return [page] { page->cleanDataStab(); };
    default: return {};
    }
}

} // namespace

void VN19BGData::deleteItem(QTableView *table, int type)
{
    // The same id selects the instrument's list and the clean-up, so the two always concern the
    // same log.
    m_frame->deleteSelected(table, type, cleanUpOf(this, type));
}

void VN19BGData::deleteAllItems(QTableView *table, int type) { m_frame->deleteAll(table, type, cleanUpOf(this, type)); }

// Each button has to pair its table with the list id of the same log: the selection comes from the
// table, the deletion goes to the list.
void VN19BGData::on_btn_delete_survey_clicked() { deleteItem(ui->table_survey_records, P25_LIST_SURVEY); }
void VN19BGData::on_btn_delete_stab_clicked() { deleteItem(ui->table_stab_records, P25_LIST_STAB); }
void VN19BGData::on_btn_delete_logs_clicked() { deleteItem(ui->table_logs_records, P25_LIST_LOG); }
void VN19BGData::on_btn_delete_all_survey_clicked() { deleteAllItems(ui->table_survey_records, P25_LIST_SURVEY); }
void VN19BGData::on_btn_delete_all_stab_clicked() { deleteAllItems(ui->table_stab_records, P25_LIST_STAB); }
void VN19BGData::on_btn_delete_all_logs_clicked() { deleteAllItems(ui->table_logs_records, P25_LIST_LOG); }

// ---- Exports ----------------------------------------------------------------------------

bool VN19BGData::saveSpectrum(const QString &path, int clockTime, int liveTime, const unsigned short *counts,
                              int channels, float fwhm, QString *error)
{
    // Note the order: spectrumText() takes the live time before the clock time, the reverse of
    // this function's own parameters. An empty string from the writer means success, and *error is
    // overwritten then too, which clears an older message.
    const QString e = exports::writeExportText(
        path, vn19bgrecords::spectrumText(uint32_t(liveTime), uint32_t(clockTime), counts, channels, fwhm));
    if (error) *error = e;
    return e.isEmpty();
}

// Common part of the three exports. Rec appears in no parameter, so callers must name it, while
// the type of the write function is deduced.
template <class Rec, class Write>
void VN19BGData::exportLog(const storeddata::StoredList &l, const QString &subfolder, const QString &fileName,
                           const QString &header, Write write)
{
    StoredDataFrame::ExportPlan plan;
    plan.prefix = QStringLiteral("vn19bg");
    plan.serialFrom = 4;
    plan.serialCount = -1;
    plan.wholeSerialPart = true;
    // The function below captures its own shared pointer, which keeps the protocol alive for as
    // long as the function exists. A null protocol gives an empty serial number.
    std::shared_ptr<P3Protocol> serial = p3;
    storeddata::exportList<Rec>(
        m_frame, l, {subfolder, fileName, header, true}, plan,
        [serial] { return serial ? serial->readSerial() : QString(); }, write);
}

void VN19BGData::on_btn_save_logs_clicked()
{
    // Settings are reloaded before the delimiter is taken, so the header and the lines below it
    // use the same, current one.
    loadSettings();
    const QString d = m_frame->delimiter();
    exportLog<P25_log_entry>(systemLog(), QString(), QStringLiteral("logs.csv"), vn19bgrecords::logHeader(d),
                             [this](const QString &, int id, const P25_log_entry &e, exports::ExportFile &f) {
                                 f << vn19bgrecords::logLine(id, e, m_frame->delimiter(), m_frame->dateFormat());
                                 // An empty string reports that the record was written without
                                 // error.
                                 return QString();
                             });
}

void VN19BGData::on_btn_save_stab_clicked()
{
    loadSettings();
    const QString d = m_frame->delimiter();
    exportLog<P25_stab_log_entry>(
        stabLog(), QStringLiteral("stab"), QStringLiteral("stab.csv"), vn19bgrecords::stabHeader(d),
        [this](const QString &folder, int id, const P25_stab_log_entry &e, exports::ExportFile &f) {
            f << vn19bgrecords::stabLine(id, e, m_frame->delimiter(), m_frame->dateFormat());
            // The record's line is in the table by now; its two spectra go to files of their own
            // beside it. The second is tried only if the first was written, so the error returned
            // is that of the first failure.
            QString error = storeddata::writeText(m_frame, folder + vn19bgrecords::stabLinearName(id),
                                                  vn19bgrecords::stabLinearSpc(e), 1, tr("spectrum"));
            if (error.isEmpty())
                error = storeddata::writeText(m_frame, folder + vn19bgrecords::stabCompressedName(id),
                                              vn19bgrecords::stabCompressedSpc(e), 1, tr("spectrum"));
            return error;
        });
}

void VN19BGData::on_btn_save_survey_clicked()
{
    loadSettings();
    // The header comes with the first record written, in its unit.
    std::unique_ptr<vn19bgrecords::SurveyLines> lines;
    // The header argument is empty because `lines` supplies it. That object is made at the first
    // record and kept for the whole export, so the header appears once. It is captured by
    // reference, so the write function must not be used after this method returns.
    exportLog<P25_survey_entry>(
        surveyLog(), QStringLiteral("survey"), QStringLiteral("survey.csv"), QString(),
        [this, &lines](const QString &folder, int id, const P25_survey_entry &e, exports::ExportFile &f) {
            if (!lines) lines.reset(new vn19bgrecords::SurveyLines(m_frame->delimiter(), m_frame->dateFormat()));
            f << lines->next(id, e);
            const QString records = folder + vn19bgrecords::idText(id) + QLatin1Char('/');
            // mkpath() also succeeds when the folder exists, so exporting again to the same place
            // is no error.
            if (!QDir().mkpath(records))
                return tr("Could not create the folder %1.").arg(QDir::toNativeSeparators(records));
            for (int k = 0; k < P25_DETECTORS; ++k) {
                const QString error =
                    storeddata::writeText(m_frame, records + vn19bgrecords::surveySpcName(k),
                                          vn19bgrecords::surveySpc(e.detectors[k]), 1, tr("spectrum"));
                // Stops at the first detector that fails; the survey line and the files of earlier
                // detectors are already written by then.
                if (!error.isEmpty()) return error;
            }
            return QString();
        });
}
