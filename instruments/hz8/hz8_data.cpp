/*
 * Shows and exports the records stored in the instrument, one tab for each kind. A read button
 * fills a record table, selecting a row fetches that record again and paints its graphs and detail
 * tables, and a save button fetches the listed records once more and writes them to files. The
 * fetches go through m_frame into one reusable buffer per record type, so the frame's busy state
 * is what keeps two operations from mixing their data. createLayout() has to finish before the
 * selection handlers act, and the firmware check made in it decides whether the extended record
 * kinds are fetched.
 */
#include "instruments/hz8/hz8_data.h"

#include "app/console.h"
#include "app/permissions.h"
#include "device/p3_protocol.h"
#include "instruments/common/exports/bng_converter.h"
#include "instruments/common/tabs/destructive_question.h"
#include "instruments/common/exports/kml_track.h"
#include "instruments/common/storeddata/cells.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/common/storeddata/page.h"
#include "instruments/hz8/hz8_device_ui.h"
#include "instruments/hz8/hz8_records.h"
#include "protocols/hh_protocol.h"
#include "protocols/p12_protocol.h"
#include "spectrum/four_graph.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "spectrum/whole_file.h"
#include "ui_hz8_data.h"

#include <QDir>
#include <QHeaderView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <cmath>
#include <cstring>

using exports::BngConverter;
using exports::KmlTrack;
using storeddata::ExportBody;
using storeddata::ReadPlan;
using storeddata::RecordStore;
using storeddata::StoredDataFrame;
using tabs::askDestructive;

namespace {

const int kIdentList = P12_LIST_IDENTIFY, kAssayList = P12_LIST_ASSAY, kCoreList = P12_LIST_CORE;

// The parentheses in new T() matter: they value-initialise a plain structure to zeros, where new T
// would leave its contents undefined.
template <class T>
std::unique_ptr<T> zeroed()
{
    return std::unique_ptr<T>(new T());
}

} // namespace

// The record buffers are made once and reused by the reads, views and exports. Without a p12 link
// the frame gets a default RecordStore and the page is still built. The frame has to exist before
// createLayout(), which hands it to the deletion buttons.
HZ8Data::HZ8Data(std::shared_ptr<P3Protocol> p3_, std::shared_ptr<P12Protocol> p12_, QWidget *parent)
    : QWidget(parent), ui(new Ui::HZ8Data), p3(std::move(p3_)), p12(std::move(p12_)),
      m_ident(zeroed<P12_identify_entry>()), m_ident_new(zeroed<P12_identify_entry_new>()),
      m_assay(zeroed<P12_assay_entry>()), m_assay_new(zeroed<P12_assay_entry_new>()),
      m_core(zeroed<P12_core_info_entry>()), m_alarm(zeroed<P12_alarm_entry>()),
      m_alarm_new(zeroed<P12_alarm_entry_new>()), m_survey(zeroed<P12_survey_entry>()),
      m_survey_precise(zeroed<P12_survey_precise_entry>()), m_onfly(zeroed<P12_onfly_assays>()),
      m_stab(zeroed<P12_stab_entry>()), m_expanded(zeroed<P12_expanded_spectrum_data>()),
      m_log(zeroed<P12_log_entry>()), m_calib(zeroed<P12_calib_log_entry>())
{
    ui->setupUi(this);
    RecordStore store;
    if (p12) store = RecordStore::of(p12);
    m_frame = new StoredDataFrame(this, store, ui->tab_data);
    createLayout();
}

// A page still in the tab widget is left to it, so that no page is deleted twice.
HZ8Data::~HZ8Data()
{
    // The pages taken out of the tab widget are no children of it.
    if (ui->tab_data->indexOf(m_ident_page) < 0) delete m_ident_page;
    if (ui->tab_data->indexOf(m_cores_page) < 0) delete m_cores_page;
}

// The order inside counts: panels and tables first, then the signal connections that need their
// models, then the page pointers and the firmware check, and the ready flag at the very end.
void HZ8Data::createLayout()
{
    auto pan = [this](int channels, QLayout *host) { return storeddata::addPanel(this, channels, host); };
    m_ident_pan = pan(1024, ui->layout_ident);
    m_assay_pan = pan(1024, ui->layout_assay);
    // Slot 0 holds the 1024-channel spectrum and slot 1 the 256-channel one. viewRecord() fills
    // the slots by these numbers, so the two places have to agree.
    for (SpecPan *p : {m_ident_pan, m_assay_pan}) {
        p->addNamedLayer(tr("1024 channel"), 0, -1, 0, false);
        p->addNamedLayer(tr("256 channel"), 1, -1, 0, false);
        p->switchToLayer(tr("1024 channel"));
    }
    // The 60 and 120 points here are the lengths that the survey and alarm views and their
    // clean-up pass for these panels as well.
    m_survey_pan = pan(60, ui->layout_survey);
    m_alarm_pan = pan(120, ui->layout_alarms);
    for (SpecPan *p : {m_survey_pan, m_alarm_pan}) {
        p->addNamedLayer(tr("NaI counts"), 0, 1024, 0, true);
        p->addNamedLayer(tr("GM counts"), 1, 1024, 0, true);
        p->graph->setXCaption(tr("time"), 0);
        p->graph->setXCaption(tr("time"), 1);
        p->switchToLayer(tr("NaI counts"));
    }
    // Three slots in the order 1024, 256 and 1500 channels. cleanDataStab() lists its lengths in
    // the same order.
    m_stab_pan = pan(1500, ui->layout_stab);
    m_stab_pan->addNamedLayer(tr("Linear spectrum"), 0, 1024, 0, false);
    m_stab_pan->addNamedLayer(tr("Compressed spectrum"), 1, 256, 0, false);
    m_stab_pan->addNamedLayer(tr("Linear expanded spectrum"), 2, 1500, 0, false);
    m_stab_pan->switchToLayer(tr("Linear spectrum"));

    // The log deletion buttons show from the MASTER level upwards. The level is looked at again in
    // tabSwitched(), so a change while the page exists takes effect there.
    const bool master = !(Permissions::current() < Permissions::MASTER);
    ui->btn_delete_logs->setVisible(master);
    ui->btn_delete_all_logs->setVisible(master);

    auto table = [this](QTableView *view, const QStringList &headers) {
        return storeddata::addTable(this, view, headers);
    };
    const QString param = tr("Parameter"), value = tr("Value"), id = tr("Id"), date = tr("Date"), time = tr("Time");
    m_ident_records = table(ui->table_ident_records, {id, date, time, tr("Note")});
    m_ident_gps = table(ui->table_ident_gps, {param, value});
    ui->table_ident_gps->verticalHeader()->hide();
    m_ident_info = table(ui->table_ident_info, {param, value});
    m_ident_nuclides = table(ui->table_ident_nuclides, {tr("Nuclide"), tr("Type")});
    m_ident_peaks = table(ui->table_ident_peaks, {tr("Channel"), tr("Energy"), tr("Fwhm"), tr("Area")});
    m_assay_records = table(ui->table_assay_records, {id, date, time, tr("Note")});
    m_assay_gps = table(ui->table_assay_gps, {param, value});
    ui->table_assay_gps->verticalHeader()->hide();
    m_assay_info = table(ui->table_assay_info, {param, value});
    m_assay_results = table(ui->table_assay_results, {tr("Component"), value});
    m_survey_records = table(ui->table_survey_records, {id, date, time});
    // Column 9, "Note", is where surveyDetailedView() places the play buttons; a column added
    // before it would move that index.
    m_survey_info =
        table(ui->table_info_survey, {tr("NaI"), tr("GM"), tr("Dose"), tr("Dose rate"), tr("Latitude"), tr("Longitude"),
                                      tr("Altitude"), tr("Satellites"), tr("Flags"), tr("Note")});
    m_alarm_records = table(ui->table_alarms_records, {id, date, time, tr("Note"), tr("Alarm")});
    m_alarm_gps = table(ui->table_alarms_gps, {param, value});
    ui->table_alarms_gps->verticalHeader()->hide();
    m_survey_onfly = table(ui->table_onfly_survey, {tr("Method")});
    m_log_records = table(ui->table_logs_records, {id, date, time, tr("Text")});
    m_stab_records =
        table(ui->table_stab_records, {id, date, time, tr("Result"), tr("Pattern"), tr("Selected peak"),
                                       tr("Found peak"), tr("HV old"), tr("HV new"), tr("Gain old"), tr("Gain new")});
    m_calib_records = table(ui->table_calib_records, {id, date, time, tr("Calibration")});
    m_core_records =
        table(ui->table_core_records, {id, date, time, tr("Company name"), tr("Well name"), tr("Engineer name"),
                                       tr("Core number"), tr("Bottom depth"), tr("Top depth"), tr("Interval")});
    m_core_info = table(ui->table_core_info, {tr("Depth"), tr("K"), tr("U"), tr("Th"), tr("cps"), tr("API")});
    for (QTableView *v : {ui->table_ident_records, ui->table_assay_records, ui->table_alarms_records,
                          ui->table_logs_records, ui->table_calib_records})
        v->horizontalHeader()->setStretchLastSection(true);
    for (QTableView *v : {ui->table_ident_gps, ui->table_ident_info, ui->table_ident_nuclides, ui->table_ident_peaks,
                          ui->table_assay_gps, ui->table_assay_info, ui->table_assay_results, ui->table_alarms_gps})
        v->horizontalHeader()->setStretchLastSection(true);

    // The detail tabs keep room for their values however narrow the page's share
    // leaves them; the core table leaves the five core plots theirs and scrolls.
    ui->tabWidget_3->setMinimumWidth(360);
    ui->tabWidget_2->setMinimumWidth(360);
    ui->tabWidget->setMinimumWidth(300);
    ui->tabWidget_4->setMinimumWidth(300);

    setSplitterSizes();

    // A Qt view gets its selection model when a model is set on it, so these connections must
    // follow the table() calls above. Setting another model on one of these views later would lose
    // its connection. The on-the-fly table, whose model is replaced for each survey, has no
    // handler here.
    connect(ui->table_ident_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HZ8Data::identChanged);
    connect(ui->table_assay_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HZ8Data::assayChanged);
    connect(ui->table_core_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HZ8Data::coreChanged);
    connect(ui->table_alarms_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HZ8Data::alarmsChanged);
    connect(ui->table_survey_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HZ8Data::surveyChanged);
    connect(ui->table_stab_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HZ8Data::stabChanged);

    // The callback takes the number of the list concerned and clears the detail pane that belongs
    // to it, so that no deleted record stays on view.
    storeddata::connectDeletions(m_frame, storeddata::listDeleteButtons(ui.get()),
                                 [this](int list) { cleanList(list); });

    // The two optional pages are remembered while the positions are still those of the form. Once
    // tabSwitched() has taken a page out, 0 and 7 could name other tabs.
    m_ident_page = ui->tab_data->widget(0);
    m_cores_page = ui->tab_data->widget(7);

    checkFirmware();
    // Set last, because the selection handlers look at it and do nothing while the page is still
    // being put together.
    m_layout_ready = true;
}

void HZ8Data::setSplitterSizes()
{
    // Whole tenths of the page's size, used as weights: a height of 600 gives 180 and 420 for the
    // 3 to 7 split. QSplitter fits the numbers to the space it really has, so they need not add up
    // to it.
    const int h = height() / 10, w = width() / 10;
    for (QSplitter *s : {ui->splitter_ident, ui->splitter_assay, ui->splitter_alarms, ui->splitter_core})
        s->setSizes({3 * h, 7 * h});
    ui->splitter_survey->setSizes({4 * h, 6 * h});
    for (QSplitter *s : {ui->splitter_ident2, ui->splitter_assay2, ui->splitter_alarms2, ui->splitter_core2})
        s->setSizes({8 * w, 2 * w});
    ui->splitter_survey2->setSizes({5 * w, 5 * w});
}

void HZ8Data::showEvent(QShowEvent *event)
{
    // The shares again at the size the page is first shown at, which the form's
    // size at construction is not.
    if (!m_shown) {
        // Done once. Later showings leave the splitters where the operator has dragged them.
        m_shown = true;
        setSplitterSizes();
    }
    QWidget::showEvent(event);
}

// Settles in m_download_new whether the extended records are fetched beside the plain ones. It is
// true when the version was read, its text was understood and the answer in fresh is yes; in the
// other cases the page works with the plain records alone.
void HZ8Data::checkFirmware()
{
    P12_versions v;
    std::memset(&v, 0, sizeof v);
    bool fresh = false;
    // The conditions run from left to right, so the version text is examined after a successful
    // read. The function's result says whether the text could be judged, and fresh carries the
    // judgement.
    if (p12 && p12->getVersions(v) &&
        hz8records::firmwareStoresExtendedKinds(hh::readText(v.text, int(sizeof v.text)), &fresh)) {
        m_download_new = fresh;
        return;
    }
    m_download_new = false;
    StoredDataFrame::say(QStringLiteral("Could not get fw version!\n"));
}

// Fits the optional tabs and the log deletion buttons to the instrument's present parameters. It
// acts for page 1 alone and not during a run, since it sends a request of its own and moves tabs
// about.
void HZ8Data::tabSwitched(int page)
{
    if (page != 1 || m_frame->busy()) return;
    const bool master = !(Permissions::current() < Permissions::MASTER);
    ui->btn_delete_logs->setVisible(master);
    ui->btn_delete_all_logs->setVisible(master);

    P12_params params;
    std::memset(&params, 0, sizeof params);
    if (!p12 || !p12->getParams(params)) return; // the tabs stay as they are
    QTabWidget *tabs = ui->tab_data;
    QWidget *current = tabs->currentWidget();
    // Both pages are taken out first and then put back as the parameters ask, so that a repeated
    // call does not insert a page twice. Identify returns to the front and Cores to the end.
    if (tabs->indexOf(m_ident_page) >= 0) tabs->removeTab(tabs->indexOf(m_ident_page));
    if (tabs->indexOf(m_cores_page) >= 0) tabs->removeTab(tabs->indexOf(m_cores_page));
    if (P12_has_identification(params)) tabs->insertTab(0, m_ident_page, tr("Identify"));
    const bool cores = params.core_mode != 0;
    ui->btn_save_cores->setVisible(cores);
    if (cores) tabs->insertTab(tabs->count(), m_cores_page, tr("Cores"));
    // Removing and inserting tabs can change the current one. The tab that was open is chosen
    // again unless it is one of those just left out.
    if (tabs->indexOf(current) >= 0) tabs->setCurrentWidget(current);
}

// Gives the prefix for the export names. The parameters are read on each call, and when that fails
// "hz8" stands in, so an export can still be named.
QString HZ8Data::getModel()
{
    P12_params params;
    std::memset(&params, 0, sizeof params);
    if (!p12 || !p12->getParams(params)) return QStringLiteral("hz8");
    // The device tab's model name without its dash: "hz8", "bw73", "bw74".
    return HZ8DeviceUI::modelName(params).toLower().remove(QLatin1Char('-'));
}

void HZ8Data::loadSettings() { m_frame->loadSettings(); }

int HZ8Data::rowId(QAbstractItemModel *model, int row, bool *ok) const { return storeddata::rowId(model, row, ok); }

void HZ8Data::fillTable(QAbstractItemModel *model, QTableView *table, const QList<QStringList> &rows)
{
    storeddata::fillTable(model, table, rows);
}

void HZ8Data::addPlayButton(QTableView *table, QAbstractItemModel *model, int row, int column, uint32_t noteId)
{
    // The note id is captured by value. The button keeps its own number even after the record
    // buffer it came from has been filled with another record.
    storeddata::addPlayButton(table, model, row, column, [this, noteId] { playButtonClicked(int(noteId)); });
}

void HZ8Data::playButtonClicked(int noteId) { m_frame->playNote(noteId); }

// The times, the counts and the calibration may come from three different blocks, which lets a
// spectrum be shown with the times of its companion. The FWHM goes with the times and is stored in
// hundredths: 750 is passed on as 7.5.
void HZ8Data::showBlock(SpecPan *pan, int slot, const P12_spectrum_data &times, const P12_spectrum_data &counts,
                        const P12_spectrum_data &calibration, int channels)
{
    storeddata::showBlock(pan, slot, times, counts, calibration, channels, float(times.fwhm_cs137) / 100.0f);
}

// ---- Identifications ---------------------------------------------------------------

// The Identify and Assay tabs: records with two spectra and a voice note, and
// their extended kind with the position in double precision.

HZ8Data::SpectrumTab HZ8Data::identTab() const
{
    // Gathers what the shared read, view and export code needs to know about the Identify tab. It
    // is put together on each call from the member pointers, so it is of use after createLayout()
    // has set them.
    SpectrumTab t;
    t.list = kIdentList;
    t.kind = P12_KIND_IDENTIFY;
    t.extKind = P12_KIND_IDENTIFY_SUPPLEMENT;
    t.records = m_ident_records;
    t.table = ui->table_ident_records;
    t.buttons = {ui->btn_read_ident, ui->btn_delete_ident, ui->btn_delete_all_ident, ui->btn_save_ident};
    t.pan = m_ident_pan;
    t.what = tr("identify records");
    t.readLabel = tr("Retrieving identify log ");
    t.readCancel = tr("Retrieving identify log canceled by user");
    t.saveLabel = tr("Saving identify log ");
    t.saveCancel = tr("Saving identify log canceled by user");
    t.folder = QStringLiteral("identify");
    t.file = QStringLiteral("identify.csv");
    t.viewFailed = tr("Could not read identify record %1!");
    return t;
}

HZ8Data::SpectrumTab HZ8Data::assayTab() const
{
    // The same description for assays. Unlike the Identify tab it sets askOrder, which the export
    // plan takes over.
    SpectrumTab t;
    t.list = kAssayList;
    t.kind = P12_KIND_ASSAY;
    t.extKind = P12_KIND_ASSAY_SPECTRA;
    t.records = m_assay_records;
    t.table = ui->table_assay_records;
    t.buttons = {ui->btn_read_assay, ui->btn_delete_assay, ui->btn_delete_all_assay, ui->btn_save_assay};
    t.pan = m_assay_pan;
    t.what = tr("assay records");
    t.readLabel = tr("Retrieving assay log ");
    t.readCancel = tr("Retrieving assay log canceled by user");
    t.saveLabel = tr("Saving assay log ");
    t.saveCancel = tr("Saving assay log canceled by user");
    t.folder = QStringLiteral("assay");
    t.file = QStringLiteral("assay.csv");
    t.askOrder = true;
    t.viewFailed = tr("Could not read assay record %1!");
    return t;
}

// The cells callback fetches one record and fills its table cells and, where there is one, its
// note id; false means that the record could not be read. Play buttons made during the read lead
// to playButtonClicked().
StoredDataFrame::Outcome HZ8Data::readTable(const ReadPlan &plan,
                                            const std::function<bool(int, QStringList *, uint32_t *)> &cells)
{
    return storeddata::readTable(m_frame, plan, cells, [this](int note) { playButtonClicked(note); });
}

// Fills the record table of an Identify or Assay tab. The records pass one after another through
// the buffer at rec, which is overwritten each time, so the table keeps the id and the texts while
// a later view has to fetch the record again.
template <class Rec>
void HZ8Data::readRecords(const SpectrumTab &t, Rec *rec)
{
    ReadPlan plan;
    plan.run.list = t.list;
    plan.run.what = t.what;
    plan.run.label = t.readLabel;
    plan.run.cancelLine = t.readCancel;
    plan.run.progressEvents = true;
    plan.records = t.records;
    plan.table = t.table;
    plan.buttons = t.buttons;
    // Column 3 is the "Note" column of both tables. The callback leaves its cell empty and hands
    // the note id over separately.
    plan.noteColumn = 3;
    plan.centred = 4;
    readTable(plan, [&](int id, QStringList *cells, uint32_t *note) {
        if (!m_frame->fetch(t.kind, id, rec)) return false;
        const QDateTime time = storeddata::fromSeconds(rec->time);
        *cells = QStringList{QString::number(id), storeddata::dateCell(time, m_frame->dateFormat()),
                             storeddata::timeCell(time), QString()};
        *note = rec->note_id;
        return true;
    });
}

// Reads a record together with its extended kind. With firmware that has the extended kind, both
// must arrive or the whole fetch counts as failed.
template <class Rec, class Ext>
bool HZ8Data::fetchWith(int kind, int extKind, int id, Rec *rec, Ext *ext)
{
    if (!m_frame->fetch(kind, id, rec)) return false;
    if (m_download_new) return m_frame->fetch(extKind, id, ext);
    // Older firmware has nothing to fetch here. Zeroing the buffer keeps the values of an earlier
    // record from passing as this one's.
    std::memset(static_cast<void *>(ext), 0, sizeof *ext);
    return true;
}

template <class Rec, class Ext>
bool HZ8Data::fetchRecord(const SpectrumTab &t, int id, Rec *rec, Ext *ext)
{
    return fetchWith(t.kind, t.extKind, id, rec, ext);
}

// Turns a table row into a record id and loads the record. A row without an id, such as the -1
// passed when nothing is selected, returns false quietly and leaves the remembered row as it was.
// The row is remembered before the fetch, so a change of the position format tries the same record
// again even after a failed download. A failed fetch is told to the operator with the id put into
// the given text.
template <class Rec, class Ext>
bool HZ8Data::fetchRow(QAbstractItemModel *records, int row, int *remembered, int kind, int extKind, Rec *rec, Ext *ext,
                       const QString &failed, int *id)
{
    bool ok = false;
    *id = rowId(records, row, &ok);
    if (!ok) return false;
    *remembered = row;
    if (fetchWith(kind, extKind, *id, rec, ext)) return true;
    StoredDataFrame::say(failed.arg(*id));
    return false;
}

// The common first half of the Identify and Assay detail views: loads the record and draws both
// spectra. It returns the filled buffer, or null when there is nothing to show, and the caller
// then leaves its detail tables alone.
template <class Rec, class Ext>
const Rec *HZ8Data::viewRecord(const SpectrumTab &t, int row, int *remembered, Rec *rec, Ext *ext)
{
    int id = 0;
    if (!fetchRow(t.records, row, remembered, t.kind, t.extKind, rec, ext, t.viewFailed, &id)) return nullptr;
    // The 256-channel slot takes the 1024 block's times and FWHM and its own calibration.
    const int layer = t.pan->currentLayerId();
    showBlock(t.pan, 1, rec->spectrum_1024, rec->spectrum_256, rec->spectrum_256, 255);
    showBlock(t.pan, 0, rec->spectrum_1024, rec->spectrum_1024, rec->spectrum_1024, 1024);
    // The layer seen before is chosen again, so that moving from record to record keeps the
    // operator on the same spectrum.
    t.pan->switchToLayer(layer);
    return rec;
}

StoredDataFrame::Outcome HZ8Data::exportCsv(const StoredDataFrame::ExportPlan &plan, const QString &file,
                                            const std::function<QString()> &header, StoredDataFrame::Run run,
                                            const std::function<bool(const QString &)> &prepare, const ExportBody &body)
{
    // The header is handed over as a function, so its delimiter is asked for when the export wants
    // the header and not when the button was pressed. Without a p3 link the serial number is an
    // empty text.
    return storeddata::exportCsv(
        m_frame, plan, [this] { return p3 ? p3->readSerial() : QString(); }, file, header, run, prepare, body);
}

// Exports an Identify or Assay list: one text per record in the shared CSV, and beside it the
// record's spectra and its voice note. The two tabs differ in the header and text functions they
// pass and in what their SpectrumTab says.
template <class Rec, class Ext>
void HZ8Data::exportRecords(const SpectrumTab &t, Rec *rec, Ext *ext, const std::function<QString()> &header,
                            const std::function<QString(int, const Rec &, const storeddata::Position &)> &text)
{
    StoredDataFrame::ExportPlan plan;
    plan.prefix = getModel();
    plan.subfolder = t.folder;
    plan.askOrder = t.askOrder;
    StoredDataFrame::Run run;
    run.list = t.list;
    run.what = t.what;
    run.label = t.saveLabel;
    run.cancelLine = t.saveCancel;
    run.progressEvents = true;
    exportCsv(plan, t.file, header, run, nullptr, [&](int id, const QString &folder, exports::ExportFile &csv) {
        // A record that cannot be read counts as failed, whereas a spectrum file that cannot be
        // written goes through stop() with the reason.
        if (!fetchRecord(t, id, rec, ext)) return StoredDataFrame::Failed;
        StoredDataFrame::pump();
        // With older firmware ext holds zeros, so null is passed in its place and the position is
        // made from the record alone.
        csv << text(id, *rec, hz8records::positionOf(*rec, m_download_new ? ext : nullptr));
        QString error;
        if (!writeRecordSpectra(folder, id, rec->spectrum_1024, rec->spectrum_256, &error)) return m_frame->stop(error);
        saveNoteOf(folder, rec->note_id);
        return StoredDataFrame::Next;
    });
}

void HZ8Data::saveNoteOf(const QString &folder, uint32_t noteId) { storeddata::saveNoteOf(m_frame, folder, noteId); }

bool HZ8Data::writeRecordSpectra(const QString &folder, int id, const P12_spectrum_data &s1024,
                                 const P12_spectrum_data &s256, QString *error)
{
    return storeddata::writeRecordSpectra(m_frame, folder, id, s1024, s256, exports::SpcStyle(), error);
}

// ---- Identifications ---------------------------------------------------------------

void HZ8Data::on_btn_read_ident_clicked() { readRecords(identTab(), m_ident.get()); }

// With several rows selected the first is shown; with none, value() supplies -1, which the view
// treats as nothing to do.
void HZ8Data::identChanged(const QItemSelection &, const QItemSelection &)
{
    if (m_layout_ready) identDetailedView(storeddata::selectedRows(ui->table_ident_records).value(0, -1));
}

// The format concerns the position table alone, but the view runs as a whole and fetches the
// remembered record anew.
void HZ8Data::on_comboBox_gps_ident_currentIndexChanged(int) { identDetailedView(m_ident_row); }

void HZ8Data::identDetailedView(int row)
{
    // The check comes before the lock, because a held lock would make the frame look busy to this
    // very call. The lock lasts to the end of the function and is let go on the early return too,
    // which keeps other operations off the shared buffers during the fetches.
    if (m_frame->busy()) return;
    StoredDataFrame::Lock held(m_frame);
    const P12_identify_entry *e = viewRecord(identTab(), row, &m_ident_row, m_ident.get(), m_ident_new.get());
    if (!e) return;
    const storeddata::Position p = hz8records::positionOf(*e, m_download_new ? m_ident_new.get() : nullptr);
    fillTable(m_ident_gps, ui->table_ident_gps, storeddata::gpsRows(p, ui->comboBox_gps_ident->currentIndex(), false));
    fillTable(m_ident_info, ui->table_ident_info, hz8records::identifyInfoRows(*e));
    fillTable(m_ident_nuclides, ui->table_ident_nuclides, hz8records::nuclideRows(e->results));
    fillTable(m_ident_peaks, ui->table_ident_peaks, hz8records::peakRows(e->results));
}

// The header function gives an empty text: the records are written as blocks that identifyBlock()
// makes, not as lines under common column names.
void HZ8Data::on_btn_save_ident_clicked()
{
    exportRecords<P12_identify_entry, P12_identify_entry_new>(
        identTab(), m_ident.get(), m_ident_new.get(), [] { return QString(); },
        [this](int id, const P12_identify_entry &e, const storeddata::Position &p) {
            return hz8records::identifyBlock(id, e, p, m_frame->dateFormat());
        });
}

// ---- Assays ------------------------------------------------------------------------

void HZ8Data::on_btn_read_assay_clicked() { readRecords(assayTab(), m_assay.get()); }

void HZ8Data::assayChanged(const QItemSelection &, const QItemSelection &)
{
    if (m_layout_ready) assayDetailedView(storeddata::selectedRows(ui->table_assay_records).value(0, -1));
}

void HZ8Data::on_comboBox_gps_assay_currentIndexChanged(int) { assayDetailedView(m_assay_row); }

// Works like the Identify view with the assay buffers. The core views and exports load their
// measurements into m_assay as well, so the buffer cannot be taken to hold the row shown last, and
// the record is fetched on each call.
void HZ8Data::assayDetailedView(int row)
{
    if (m_frame->busy()) return;
    StoredDataFrame::Lock held(m_frame);
    const P12_assay_entry *e = viewRecord(assayTab(), row, &m_assay_row, m_assay.get(), m_assay_new.get());
    if (!e) return;
    const storeddata::Position p = hz8records::positionOf(*e, m_download_new ? m_assay_new.get() : nullptr);
    fillTable(m_assay_gps, ui->table_assay_gps, storeddata::gpsRows(p, ui->comboBox_gps_assay->currentIndex(), true));
    fillTable(m_assay_info, ui->table_assay_info, hz8records::assayInfoRows(*e));
    fillTable(m_assay_results, ui->table_assay_results, hz8records::assayResultRows(e->results));
}

// Assays are written as one CSV line per record under a header, both with the delimiter the frame
// supplies at that moment.
void HZ8Data::on_btn_save_assay_clicked()
{
    exportRecords<P12_assay_entry, P12_assay_entry_new>(
        assayTab(), m_assay.get(), m_assay_new.get(),
        [this] { return storeddata::assayCsvHeader(m_frame->delimiter()); },
        [this](int id, const P12_assay_entry &e, const storeddata::Position &p) {
            return hz8records::assayCsvLine(id, e, p, m_frame->delimiter(), m_frame->dateFormat());
        });
}

// ---- Graph slots of the count series and stabilisation spectra -------------------

void HZ8Data::showSeries(SpecPan *pan, int slot, const uint32_t *values, int n, int empty)
{
    storeddata::showSeries(pan, slot, values, n, empty);
}

void HZ8Data::showCounts(SpecPan *pan, int slot, const uint32_t *counts, int valid, int channels, float fwhm)
{
    storeddata::showCounts(pan, slot, counts, valid, channels, fwhm);
}

// ---- Alarms ------------------------------------------------------------------------

void HZ8Data::on_btn_read_alarms_clicked()
{
    // Builds the alarm table from the plain records alone; the supplement with the precise
    // position waits until a row is viewed or exported. The alarm text follows the note column and
    // is thus the fifth cell.
    ReadPlan plan;
    plan.run.list = P12_LIST_ALARM;
    plan.run.what = tr("alarm records");
    plan.run.label = tr("Retrieving alarm log ");
    plan.run.cancelLine = tr("Retrieving alarms log canceled by user");
    plan.records = m_alarm_records;
    plan.table = ui->table_alarms_records;
    plan.buttons = {ui->btn_read_alarms, ui->btn_delete_alarms, ui->btn_delete_all_alarms, ui->btn_save_alarms};
    plan.noteColumn = 3;
    plan.centred = 4;
    readTable(plan, [this](int id, QStringList *cells, uint32_t *note) {
        if (!m_frame->fetch(P12_KIND_ALARM, id, m_alarm.get())) return false;
        const QDateTime time = storeddata::fromSeconds(m_alarm->time);
        *cells = QStringList{QString::number(id), storeddata::dateCell(time, m_frame->dateFormat()),
                             storeddata::timeCell(time), QString(), storeddata::alarmText(m_alarm->alarm_type)};
        *note = m_alarm->note_id;
        return true;
    });
}

void HZ8Data::alarmsChanged(const QItemSelection &, const QItemSelection &)
{
    if (m_layout_ready) alarmDetailedView(storeddata::selectedRows(ui->table_alarms_records).value(0, -1));
}

// Shows the remembered alarm again in the newly chosen position format, which downloads it a
// second time.
void HZ8Data::on_comboBox_gps_alarms_currentIndexChanged(int) { alarmDetailedView(m_alarm_row); }

// Draws the count series around an alarm and lists its position. The plain record and, where the
// firmware has it, the supplement must both be read before anything is drawn, so a failed download
// leaves the earlier picture standing.
void HZ8Data::alarmDetailedView(int row)
{
    if (m_frame->busy()) return;
    StoredDataFrame::Lock held(m_frame);
    int id = 0;
    if (!fetchRow(m_alarm_records, row, &m_alarm_row, P12_KIND_ALARM, P12_KIND_ALARM_SUPPLEMENT, m_alarm.get(),
                  m_alarm_new.get(), tr("Could not read alarm record %1!"), &id))
        return;
    const P12_alarm_entry &e = *m_alarm;
    // The number of samples comes from the record, and the series are drawn with that many. The
    // 120 given beside it matches the length the panel was made with.
    const int n = P12_alarm_sample_count(e);
    const int layer = m_alarm_pan->currentLayerId();
    showSeries(m_alarm_pan, 0, e.gamma, n, 120);
    showSeries(m_alarm_pan, 1, e.gm, n, 120);
    showSeries(m_alarm_pan, 2, e.neutron, n, 120);
    m_alarm_pan->switchToLayer(layer);
    // The supplement is used when the firmware provides it; otherwise the position comes from the
    // plain alarm record.
    const storeddata::Position p = hz8records::positionOf(e, m_download_new ? m_alarm_new.get() : nullptr);
    fillTable(m_alarm_gps, ui->table_alarms_gps, storeddata::alarmGpsRows(p, ui->comboBox_gps_alarms->currentIndex()));
}

// Writes the alarms to one CSV, with their voice notes beside it. An alarm takes as many lines as
// alarmCsvLines() makes of it.
void HZ8Data::on_btn_save_alarms_clicked()
{
    StoredDataFrame::ExportPlan plan;
    plan.prefix = getModel();
    plan.subfolder = QStringLiteral("alarms");
    plan.askOrder = true;
    StoredDataFrame::Run run;
    run.list = P12_LIST_ALARM;
    run.what = tr("alarm records");
    run.label = tr("Saving alarm log ");
    run.cancelLine = tr("Saving alarms log canceled by user");
    exportCsv(
        plan, QStringLiteral("alarms.csv"), [this] { return storeddata::alarmsCsvHeader(m_frame->delimiter()); }, run,
        nullptr,
        [this](int id, const QString &folder, exports::ExportFile &csv) {
            if (!fetchWith(P12_KIND_ALARM, P12_KIND_ALARM_SUPPLEMENT, id, m_alarm.get(), m_alarm_new.get()))
                return StoredDataFrame::Failed;
            StoredDataFrame::pump();
            // Here the supplement is passed whatever the firmware. For older firmware fetchWith()
            // has just zeroed it, so it holds nothing of the alarm before.
            csv << hz8records::alarmCsvLines(id, *m_alarm, hz8records::alarmExportPosition(*m_alarm, *m_alarm_new),
                                             m_frame->delimiter(), m_frame->dateFormat());
            saveNoteOf(folder, m_alarm->note_id);
            return StoredDataFrame::Next;
        });
}

// ---- Surveys -----------------------------------------------------------------------

void HZ8Data::on_btn_read_survey_clicked()
{
    // No note column is named in this plan: a survey's notes belong to its points, so they appear
    // in the detail table and the callback leaves its third argument unused.
    ReadPlan plan;
    plan.run.list = P12_LIST_SURVEY;
    plan.run.what = tr("surveys");
    plan.run.label = tr("Retrieving survey log ");
    plan.run.cancelLine = tr("Retrieving survey log canceled by user");
    plan.records = m_survey_records;
    plan.table = ui->table_survey_records;
    plan.buttons = {ui->btn_read_survey, ui->btn_delete_survey, ui->btn_delete_all_survey, ui->btn_save_survey};
    plan.centred = 3;
    const StoredDataFrame::Outcome o = readTable(plan, [this](int id, QStringList *cells, uint32_t *) {
        if (!m_frame->fetch(P12_KIND_SURVEY, id, m_survey.get())) return false;
        const QDateTime time = storeddata::fromSeconds(m_survey->time);
        *cells = QStringList{QString::number(id), storeddata::dateCell(time, m_frame->dateFormat()),
                             storeddata::timeCell(time)};
        return true;
    });
    // A failure to read the list of ids has a log line of its own, apart from failures of single
    // surveys.
    if (o.indexFailed) Console::log("DEV_LOG", QStringLiteral("Download survey indices failed!"));
}

void HZ8Data::surveyChanged(const QItemSelection &, const QItemSelection &)
{
    if (m_layout_ready) surveyDetailedView(storeddata::selectedRows(ui->table_survey_records).value(0, -1));
}

void HZ8Data::on_comboBox_gps_survey_currentIndexChanged(int) { surveyDetailedView(m_survey_row); }

// Shows a survey in three steps: the two count series, one table row per measured point, and the
// on-the-fly assays, which are a separate record under the same id. The points stay on view even
// if that last record cannot be read.
void HZ8Data::surveyDetailedView(int row)
{
    if (m_frame->busy()) return;
    StoredDataFrame::Lock held(m_frame);
    int id = 0;
    if (!fetchRow(m_survey_records, row, &m_survey_row, P12_KIND_SURVEY, P12_KIND_SURVEY_SUPPLEMENT, m_survey.get(),
                  m_survey_precise.get(), tr("Could not read survey %1!"), &id))
        return;
    const P12_survey_entry &e = *m_survey;
    const int n = P12_survey_point_count(e);
    const int layer = m_survey_pan->currentLayerId();
    showSeries(m_survey_pan, 0, e.nai, n, 60);
    showSeries(m_survey_pan, 1, e.gm, n, 60);
    m_survey_pan->switchToLayer(layer);

    const int format = ui->comboBox_gps_survey->currentIndex();
    storeddata::clearRows(m_survey_info);
    for (int p = 0; p < n; ++p) {
        // The precise record is passed when the firmware has it; with null the position is taken
        // from the survey entry itself.
        const storeddata::Position pos =
            hz8records::surveyPosition(e, m_download_new ? m_survey_precise.get() : nullptr, p);
        storeddata::insertRow(m_survey_info, p, hz8records::surveyPointCells(e, p, pos, format));
        // A note id of 0 means that the point has no voice note, so the cell stays without a
        // button.
        if (e.note_id[p] != 0) addPlayButton(ui->table_info_survey, m_survey_info, p, 9, e.note_id[p]);
    }
    ui->table_info_survey->resizeColumnsToContents();

    if (m_frame->fetch(P12_KIND_ONFLY, id, m_onfly.get())) {
        showOnfly(n);
    } else {
        // Another survey's results must not stand beside this one's points.
        StoredDataFrame::say(tr("Could not read the on-the-fly assays of survey %1!").arg(id));
        // The buffer is cleared along with the table, so that a partly received record is not left
        // in it. Zero points then give a table with a header and no rows.
        std::memset(static_cast<void *>(m_onfly.get()), 0, sizeof *m_onfly);
        showOnfly(0);
    }
}

// Rebuilds the table of on-the-fly results from m_onfly, which the caller must have filled or
// zeroed. The number of columns depends on the record, so a new model is made on each call and the
// old one replaced.
void HZ8Data::showOnfly(int points)
{
    const P12_onfly_assays &a = *m_onfly;
    const QStringList header = hz8records::onflyHeader(a);
    auto *model = new storeddata::RecordModel(header.size(), this);
    storeddata::RecordModel *old = m_survey_onfly;
    storeddata::prepareTable(ui->table_onfly_survey, model, header);
    m_survey_onfly = model;
    // Deleted after the view has been given the new model, so that the view does not lose its
    // model while it is still showing it.
    delete old;
    // The first column is not a component: a header of six texts means five components in a row.
    const int components = header.size() - 1;
    // Two limits apply, the survey's own point count and the size of the entries array, and the
    // smaller one ends the loop.
    for (int r = 0; r < points && r < P12_SURVEY_MAX_POINTS; ++r)
        storeddata::insertRow(model, r, hz8records::onflyRow(a.entries[r], components));
    ui->table_onfly_survey->resizeColumnsToContents();
}

// Writes one CSV for all surveys and, for each survey, a KML track and a file of on-the-fly
// assays. The track style and the grid converter live here and are shared by the lambdas through
// references, which holds because the export finishes before this function returns.
void HZ8Data::on_btn_save_survey_clicked()
{
    StoredDataFrame::ExportPlan plan;
    plan.prefix = getModel();
    plan.subfolder = QStringLiteral("survey");
    plan.askOrder = true;
    StoredDataFrame::Run run;
    run.list = P12_LIST_SURVEY;
    run.what = tr("surveys");
    run.label = tr("Saving survey log ");
    run.cancelLine = tr("Saving survey log canceled by user");
    KmlTrack::Style style;
    storeddata::SurveyGrid grid;
    // One converter serves the whole export, so its closing lines can speak for all the surveys
    // together.
    run.closing = [&](const StoredDataFrame::Outcome &) { return grid.closing(); };
    auto prepare = [&](const QString &folder) {
        // The style is looked up once when the export folder is ready, so all tracks of one export
        // are drawn alike.
        style = KmlTrack::Style::stored();
        return storeddata::makeKmlFolder(m_frame, folder);
    };
    const StoredDataFrame::Outcome o = exportCsv(
        plan, QStringLiteral("survey.csv"), [this] { return hz8records::surveyCsvHeader(m_frame->delimiter()); }, run,
        prepare,
        [&](int id, const QString &folder, exports::ExportFile &csv) {
            if (!fetchWith(P12_KIND_SURVEY, P12_KIND_SURVEY_SUPPLEMENT, id, m_survey.get(), m_survey_precise.get()))
                return StoredDataFrame::Failed;
            StoredDataFrame::pump();
            const P12_survey_entry &e = *m_survey;
            const P12_survey_precise_entry *precise = m_download_new ? m_survey_precise.get() : nullptr;
            const QString name = QStringLiteral("gps_survey_id_%1.kml").arg(id);
            KmlTrack kml;
            // The kml folder was made by prepare. A track file that cannot be opened goes through
            // stop() with its reason.
            if (!kml.open(folder + QStringLiteral("/kml/") + name, name, style)) return m_frame->stop(kml.error());
            KmlTrack::Point previous;
            for (int p = 0; p < P12_survey_point_count(e); ++p) {
                const storeddata::Position pos = hz8records::surveyPosition(e, precise, p);
                const KmlTrack::Point point{pos.latitude, pos.longitude, int32_t(pos.satellites)};
                storeddata::SurveyGrid::Grid g;
                // A point without a position is not converted. It still gets its CSV line, with
                // null in place of the grid values.
                const bool converted = KmlTrack::hasPosition(pos.latitude, pos.longitude) &&
                                       grid.convert(pos.latitude, pos.longitude, pos.altitude, &g);
                // A segment runs from the point before to this one and takes the NaI count of the
                // earlier point. The first point has nothing before it, so five points give at
                // most four segments.
                if (p > 0 && KmlTrack::joins(previous, point))
                    kml.addSegment(p, e.number, e.nai[p - 1], previous, point);
                // Moved on even when no segment was drawn. A point that cannot be joined therefore
                // breaks the track, and the points on its two sides are not connected across it.
                previous = point;
                csv << hz8records::surveyCsvLine(id, e, p, pos, converted ? &g : nullptr, m_frame->delimiter(),
                                                 m_frame->dateFormat());
                saveNoteOf(folder, e.note_id[p]);
                // The on-the-fly file covers the whole survey, so it is written once, at the first
                // point; a survey without points gets none. A stop from it ends this survey's work
                // at once.
                if (p == 0) {
                    const StoredDataFrame::Step step = saveOnfly(folder, id, P12_survey_point_count(e));
                    if (step == StoredDataFrame::Stop) return step;
                }
            }
            storeddata::endTrack(m_frame, kml, folder + QStringLiteral("/kml/") + name);
            return StoredDataFrame::Next;
        });
    if (o.indexFailed) Console::log("DEV_LOG", QStringLiteral("Download survey indices failed!"));
}

// Writes the on-the-fly assays of one survey. If they cannot be read, the operator is told, the
// report gets the same line and the survey's export goes on; a file that cannot be written stops
// the export.
StoredDataFrame::Step HZ8Data::saveOnfly(const QString &folder, int id, int points)
{
    if (!m_frame->fetch(P12_KIND_ONFLY, id, m_onfly.get())) {
        const QString text =
            tr("The on-the-fly assays of survey %1 could not be read whole and were not exported.").arg(id);
        StoredDataFrame::say(text);
        m_frame->report(text);
        return StoredDataFrame::Next;
    }
    // Bare line feeds on every platform.
    const QString error = storeddata::writeText(m_frame, QStringLiteral("%1/onfly_assay_%2.csv").arg(folder).arg(id),
                                                hz8records::onflyFile(*m_onfly, points, m_frame->delimiter()), points,
                                                tr("on-the-fly assays"));
    return error.isEmpty() ? StoredDataFrame::Next : m_frame->stop(error);
}

bool HZ8Data::convertWGS84toBNG(double latitude, double longitude, int altitude, double *easting, double *northing,
                                double *elevation)
{
    BngConverter bng;
    return bng.convert(latitude, longitude, altitude, easting, northing, elevation);
}

// ---- Stabilisations ----------------------------------------------------------------

void HZ8Data::stabResults(int result, int pattern, QString &resultText, QString &patternText)
{
    storeddata::stabResults(result, pattern, resultText, patternText);
}

// Stabilisation records have no voice note, and stabRecordCells() makes the complete row. The
// expanded spectrum is a request of its own and is left until the record is viewed or exported.
void HZ8Data::on_btn_read_stab_clicked()
{
    ReadPlan plan;
    plan.run.list = P12_LIST_STAB;
    plan.run.what = tr("stabilization records");
    plan.run.label = tr("Retrieving stabilization log record ");
    plan.run.cancelLine = tr("Retrieving stabilization log records canceled by user");
    plan.records = m_stab_records;
    plan.table = ui->table_stab_records;
    plan.buttons = {ui->btn_read_stab, ui->btn_delete_stab, ui->btn_delete_all_stab, ui->btn_save_stab};
    plan.centred = 11;
    readTable(plan, [this](int id, QStringList *cells, uint32_t *) {
        if (!m_frame->fetch(P12_KIND_STAB, id, m_stab.get())) return false;
        *cells = hz8records::stabRecordCells(id, *m_stab, m_frame->dateFormat());
        return true;
    });
}

void HZ8Data::stabChanged(const QItemSelection &, const QItemSelection &)
{
    if (m_layout_ready) stabDetailedView(storeddata::selectedRows(ui->table_stab_records).value(0, -1));
}

// Loads the 1500-channel spectrum, which does not come through the frame's fetch but from the
// protocol directly. The buffer is zeroed before the request and again after a failure, so a reply
// that broke off leaves no partial spectrum behind. Without a p12 link the answer is false.
bool HZ8Data::fetchExpanded(int id)
{
    std::memset(static_cast<void *>(m_expanded.get()), 0, sizeof *m_expanded);
    if (p12 && p12->getExpandedStabSpect(id, m_expanded.get())) return true;
    std::memset(static_cast<void *>(m_expanded.get()), 0, sizeof *m_expanded);
    return false;
}

// Shows the spectra of a stabilisation. No row is remembered, since this tab has no position
// format that would ask for the same record again.
void HZ8Data::stabDetailedView(int row)
{
    if (m_frame->busy()) return;
    bool ok = false;
    const int id = rowId(m_stab_records, row, &ok);
    if (!ok) return;
    StoredDataFrame::Lock held(m_frame);
    if (!m_frame->fetch(P12_KIND_STAB, id, m_stab.get())) {
        StoredDataFrame::say(tr("Error downloading stab log: NOT DOWNLOADED!"));
        return;
    }
    const bool expanded = fetchExpanded(id);
    // Without the expanded spectrum null is passed, and the record's own spectra are still shown.
    storeddata::showStabilisation(m_stab_pan, *m_stab, expanded ? m_expanded.get() : nullptr);
}

void HZ8Data::on_btn_save_stab_clicked()
{
    StoredDataFrame::ExportPlan plan;
    plan.prefix = getModel();
    plan.subfolder = QStringLiteral("stab");
    plan.askOrder = true;
    StoredDataFrame::Run run;
    run.list = P12_LIST_STAB;
    run.what = tr("stabilization records");
    run.label = tr("Saving stab log ");
    run.cancelLine = tr("Saving stab log canceled by user");
    // Counted during the run and read by the closing function, which holds references to them;
    // both must therefore outlive exportCsv().
    int written = 0, noExpanded = 0;
    run.closing = [&](const StoredDataFrame::Outcome &) {
        QStringList lines;
        // When all expanded spectra were read the list stays empty. With 2 missing among 10
        // records the line says "2 of 10".
        if (noExpanded > 0)
            lines << tr("The expanded spectrum of %1 of %2 stabilization records could not be read; their 1500-channel "
                        "files were not written.")
                         .arg(noExpanded)
                         .arg(written);
        return lines;
    };
    const StoredDataFrame::Outcome o = exportCsv(
        plan, QStringLiteral("stab.csv"), [this] { return storeddata::stabCsvHeader(m_frame->delimiter()); }, run,
        nullptr,
        [&](int id, const QString &folder, exports::ExportFile &csv) {
            if (!m_frame->fetch(P12_KIND_STAB, id, m_stab.get())) return StoredDataFrame::Failed;
            const bool expanded = fetchExpanded(id);
            StoredDataFrame::pump();
            // Counted once the record itself has been read, so records that failed altogether are
            // not part of the total in the closing line.
            ++written;
            csv << hz8records::stabCsvLine(id, *m_stab, m_frame->delimiter(), m_frame->dateFormat());
            QString error;
            if (expanded) {
                if (!writeExpanded(folder, id, &error)) return m_frame->stop(error);
            } else {
                // A missing expanded spectrum does not fail the record: its CSV line and its two
                // other spectra are written all the same.
                ++noExpanded;
            }
            // The 256-channel file: spectrum A's times and FWHM, B's calibration.
            if (!writeRecordSpectra(folder, id, m_stab->spectrum_1024, m_stab->spectrum_256, &error))
                return m_frame->stop(error);
            return StoredDataFrame::Next;
        });
    if (o.indexFailed) Console::log("DEV_LOG", QStringLiteral("Download stab indices failed!"));
}

// Writes the spectrum now in m_expanded, so it must follow a fetchExpanded() that returned true
// for the same id.
bool HZ8Data::writeExpanded(const QString &folder, int id, QString *error)
{
    const P12_expanded_spectrum_data &x = *m_expanded;
    exports::SpcSpectrum s;
    s.liveTime = x.live_time;
    s.clockTime = x.clock_time;
    // Taken over unscaled, unlike the FWHM of the ordinary spectrum blocks, which showBlock()
    // divides by 100.
    s.fwhm = double(x.fwhm_cs137);
    // This points into the shared buffer and copies nothing. The buffer must stay unchanged until
    // writeSpc() has returned.
    s.counts = reinterpret_cast<const int32_t *>(x.counts);
    s.channels = 1500;
    for (int i = 0; i < 3; ++i) s.a[i] = double(x.calibration[i]);
    return storeddata::writeSpc(m_frame, QStringLiteral("%1/spectrum_1500_id_%2.spc").arg(folder).arg(id), s,
                                exports::SpcStyle(), error);
}

// ---- System and calibration logs ---------------------------------------------------

namespace {

// The two log types keep their time differently, one as a plain field and the other behind a
// helper. This pair of overloads lets readLog() and exportLog() be written once for both.
uint32_t timeOf(const P12_log_entry &e) { return e.time; }
uint32_t timeOf(const P12_calib_log_entry &e) { return P12_calib_log_time(e); }

} // namespace

// Reads a system or calibration log into its table. Rec may be any record type that has a text
// field and a timeOf() overload; kind must be the record kind that fits it, because the fetch
// fills rec by that number.
template <class Rec>
void HZ8Data::readLog(int list, int kind, Rec *rec, QAbstractItemModel *model, QTableView *table,
                      const QList<QWidget *> &buttons, const QString &what, const QString &label, const QString &cancel)
{
    ReadPlan plan;
    plan.run.list = list;
    plan.run.what = what;
    plan.run.label = label;
    plan.run.cancelLine = cancel;
    plan.records = model;
    plan.table = table;
    plan.buttons = buttons;
    plan.centred = 3;
    readTable(plan, [&](int id, QStringList *cells, uint32_t *) {
        if (!m_frame->fetch(kind, id, rec)) return false;
        const QDateTime time = storeddata::fromSeconds(timeOf(*rec));
        *cells = QStringList{QString::number(id), storeddata::dateCell(time, m_frame->dateFormat()),
                             storeddata::timeCell(time), hz8records::logText(rec->text)};
        return true;
    });
}

// The export counterpart of readLog(). No subfolder is named, and a record becomes a single CSV
// line without further files. The argument last is the heading of the text column, the one heading
// in which the two logs differ.
template <class Rec>
void HZ8Data::exportLog(int list, int kind, Rec *rec, const QString &file, const QString &last, bool askOrder,
                        const QString &what, const QString &label, const QString &cancel)
{
    StoredDataFrame::ExportPlan plan;
    plan.prefix = getModel();
    plan.askOrder = askOrder;
    StoredDataFrame::Run run;
    run.list = list;
    run.what = what;
    run.label = label;
    run.cancelLine = cancel;
    exportCsv(
        plan, file, [&] { return storeddata::logCsvHeader(m_frame->delimiter(), last); }, run, nullptr,
        [&](int id, const QString &, exports::ExportFile &csv) {
            if (!m_frame->fetch(kind, id, rec)) return StoredDataFrame::Failed;
            StoredDataFrame::pump();
            csv << hz8records::logCsvLine(id, timeOf(*rec), hz8records::logText(rec->text), m_frame->delimiter(),
                                          m_frame->dateFormat());
            return StoredDataFrame::Next;
        });
}

void HZ8Data::on_btn_read_logs_clicked()
{
    // The buffer, the kind and the table have to belong together; the template works out the
    // record type from the buffer.
    readLog(P12_LIST_LOG, P12_KIND_LOG, m_log.get(), m_log_records, ui->table_logs_records,
            {ui->btn_read_logs, ui->btn_delete_logs, ui->btn_delete_all_logs, ui->btn_save_logs},
            tr("system log records"), tr("Retrieving system log record "),
            tr("Retrieving system log records canceled by user"));
}

void HZ8Data::on_btn_save_logs_clicked()
{
    exportLog(P12_LIST_LOG, P12_KIND_LOG, m_log.get(), QStringLiteral("logs.csv"), QStringLiteral("Text"), true,
              tr("system log records"), tr("Retrieving system log record "),
              tr("Retrieving system log records canceled by user"));
}

void HZ8Data::on_btn_read_calib_clicked()
{
    // Same path as the system log, with the calibration buffer, whose type selects the other
    // timeOf().
    readLog(P12_LIST_CALIB, P12_KIND_CALIB, m_calib.get(), m_calib_records, ui->table_calib_records,
            {ui->btn_read_calib, ui->btn_delete_calib, ui->btn_delete_all_calib, ui->btn_save_calib},
            tr("calibration log records"), tr("Retrieving calibration log record "),
            tr("Retrieving calibration log records canceled by user"));
}

void HZ8Data::on_btn_save_calib_clicked()
{
    // Always the newest first, as the table shows it.
    exportLog(P12_LIST_CALIB, P12_KIND_CALIB, m_calib.get(), QStringLiteral("calib.csv"), QStringLiteral("Calibration"),
              false, tr("calibration log records"), tr("Retrieving calibration log record "),
              tr("Retrieving calibration log records canceled by user"));
}

// ---- Core logs ---------------------------------------------------------------------

void HZ8Data::on_btn_read_cores_clicked()
{
    if (m_frame->busy()) return;
    // Loaded before the table is filled, as the date cells below are written in the frame's date
    // format.
    loadSettings();
    storeddata::ReadPlan plan;
    plan.run.list = kCoreList;
    plan.run.what = tr("core logs");
    plan.run.label = tr("Retrieving cores log record ");
    plan.run.cancelLine = tr("Retrieving cores log records canceled by user");
    plan.records = m_core_records;
    plan.table = ui->table_core_records;
    plan.buttons = {ui->btn_read_cores, ui->btn_delete_cores, ui->btn_delete_all_cores, ui->btn_save_cores};
    plan.centred = 10;
    const StoredDataFrame::Outcome o = storeddata::readTable(
        m_frame, plan,
        [this](int id, QStringList *cells, uint32_t *) {
            if (!m_frame->fetch(P12_KIND_CORE, id, m_core.get())) return false;
            StoredDataFrame::pump();
            QVector<int> ids;
            // The measurement ids are fetched just for their number, from which coreRecordCells()
            // makes part of the row. The measurements themselves are downloaded when the core is
            // viewed, and a failure here fails the row.
            if (!m_frame->fetchIds(P12_KIND_CORE_ASSAYS, id, &ids)) return false;
            *cells = hz8records::coreRecordCells(id, *m_core, ids.size(), m_frame->dateFormat());
            return true;
        },
        nullptr);
    // The first core is shown, unless the line ended the read: it would only wait for the line again.
    if (!o.dropped && m_core_records->rowCount() > 0)
        ui->table_core_records->setCurrentIndex(m_core_records->index(0, 1));
}

// Also reached without a click: reading the list and ending an export choose a row in code, and
// the changed selection leads here.
void HZ8Data::coreChanged(const QItemSelection &, const QItemSelection &)
{
    if (m_layout_ready) coreDetailedView(storeddata::selectedRows(ui->table_core_records).value(0, -1));
}

// Hands the five curves to the plots by index: 0 K, 1 U, 2 Th, 3 cps and 4 API, the order in which
// the view and the export fill the array. The texts above the plots are cleared first, so a caller
// that wants them has to set them after this call. The reference to an array of five makes the
// compiler refuse any other number of curves.
void HZ8Data::showCoreSeries(const QVector<double> &depth, const QVector<double> (&series)[5])
{
    ui->graph_core->clearInformation();
    ui->graph_core->setData(0, depth, series[0]);
    ui->graph_core->setData(1, depth, series[1]);
    ui->graph_core->setData(2, depth, series[2]);
    ui->graph_core->setData(4, depth, series[4]);
    ui->graph_core->setData(3, depth, series[3]);
}

// Shows one core: reads the ids of its measurements and its header, then downloads the
// measurements one by one into the table and the curves. The table and the plots are emptied
// beforehand, so a core that is empty or cannot be read leaves them blank and does not show the
// one before.
void HZ8Data::coreDetailedView(int row)
{
    if (row < 0 || row >= m_core_records->rowCount() || m_frame->busy()) return;
    storeddata::clearRows(m_core_info);
    m_core_row = row;
    bool ok = false;
    const int id = rowId(m_core_records, row, &ok);
    if (!ok) {
        QMessageBox::critical(this, tr("Error"), tr("Could not get a core assay measurement!"));
        return;
    }
    ui->graph_core->clearData();
    QVector<int> ids;
    bool header = false;
    {
        // The lock covers these two fetches and ends with the block, so that it is no longer held
        // when run() starts below. The variable header carries the result out, and its message
        // follows after the release.
        StoredDataFrame::Lock held(m_frame);
        if (!m_frame->fetchIds(P12_KIND_CORE_ASSAYS, id, &ids)) {
            StoredDataFrame::say(tr("Could not read the measurements of core log %1!").arg(id));
            return;
        }
        if (ids.isEmpty()) return;
        header = m_frame->fetch(P12_KIND_CORE, id, m_core.get());
    }
    if (!header) {
        StoredDataFrame::say(tr("Could not read core log %1!").arg(id));
        return;
    }
    const QString unit = hz8records::depthUnit(*m_core);
    QVector<double> depth, series[5];
    StoredDataFrame::Run run;
    run.what = tr("core measurements");
    run.label = tr("Retrieving core measurements ");
    run.cancelLine = tr("Retrieving core measurements canceled by user");
    run.ids = ids;
    // The run goes through the ids just fetched and not through a list of the instrument; they are
    // the measurements of this core, taken from the first to the last.
    run.useIds = true;
    run.order = StoredDataFrame::FromStart;
    m_frame->run(run, [&](int, int mid) {
        // Uses the buffer of the Assay tab, as a core measurement is an ordinary assay record.
        if (!m_frame->fetch(P12_KIND_ASSAY, mid, m_assay.get())) return StoredDataFrame::Failed;
        StoredDataFrame::pump();
        const hz8records::CoreMeasurement m = hz8records::coreMeasurement(*m_assay);
        // An unusable measurement is left out of the table and of all curves alike, so that depth
        // and the five series keep equal lengths and the same index means the same measurement.
        if (!m.valid) return StoredDataFrame::Next;
        const int r = m_core_info->rowCount();
        storeddata::insertRow(m_core_info, r, hz8records::coreInfoCells(m, unit));
        depth << m.depth;
        series[0] << m.k;
        series[1] << m.u;
        series[2] << m.th;
        series[3] << double(m.cps);
        series[4] << m.api;
        storeddata::fitRow(ui->table_core_info, r);
        storeddata::centreCells(m_core_info, r, 6);
        return StoredDataFrame::Next;
    });
    // Drawn after the run whatever its outcome: a cancelled download shows the measurements that
    // had arrived.
    showCoreSeries(depth, series);
}

// Draws the current contents of the core plots into a PDF, so showCoreSeries() and
// setInformation() must have run for that core. The file is not put in its final place here; on
// success the caller passes it on to the frame, which settles it with the rest.
bool HZ8Data::saveCorePdf(WholeFile &pdf, const QString &path, const QString &title, QString *error)
{
    // Written under a hidden name of its own first, so that a failure leaves no
    // part of a plot; made by WholeFile, it gets the mode of the CSVs beside it.
    if (!pdf.open()) {
        *error = tr("Could not write the file %1: %2").arg(QDir::toNativeSeparators(path), pdf.errorString());
        return false;
    }
    // Opening served to create the file under its temporary name. It is closed again before the
    // plot writes to that name by itself.
    pdf.close();
    if (!ui->graph_core->saveToPdf(pdf.fileName(), title)) {
        pdf.cancel();
        *error = tr("Could not write the file %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

// Writes a CSV and a PDF of its own for each core, which is why it drives the run itself and does
// not use exportCsv(), where all records share one file. The plots on the page serve as the
// drawing surface, so what they showed is lost during the export and brought back at the end.
void HZ8Data::on_btn_save_cores_clicked()
{
    StoredDataFrame::ExportPlan plan;
    plan.prefix = getModel();
    plan.subfolder = QStringLiteral("cores");
    plan.lineFeed = true;
    const StoredDataFrame::ExportTarget target =
        m_frame->beginExport(plan, [this] { return p3 ? p3->readSerial() : QString(); });
    if (!target.ok) return;
    ui->graph_core->clearData();
    StoredDataFrame::Run run;
    run.list = kCoreList;
    run.what = tr("core logs");
    run.label = tr("Saving assay core log ");
    run.cancelLine = tr("Saving assay core log canceled by user");
    run.order = StoredDataFrame::FromStart;
    run.busyIndicator = true;
    run.progressEvents = true;
    run.exporting = true;
    const StoredDataFrame::Outcome o = m_frame->run(run, [&](int, int id) {
        QVector<int> ids;
        if (!m_frame->fetchIds(P12_KIND_CORE_ASSAYS, id, &ids)) return StoredDataFrame::Failed;
        // A core without measurements is passed over and gets no files.
        if (ids.isEmpty()) return StoredDataFrame::Next;
        if (!m_frame->fetch(P12_KIND_CORE, id, m_core.get())) return StoredDataFrame::Failed;
        // A copy, so that the names and texts of this core's files do not depend on the shared
        // buffer while events are handled between the measurements.
        const P12_core_info_entry header = *m_core;
        auto csv = std::make_unique<exports::ExportFile>();
        const QString csvPath = target.folder + QStringLiteral("core_log_id_%1.csv").arg(header.id);
        if (!csv->open(csvPath)) return m_frame->stop(csv->error());
        *csv << hz8records::coreCsvHead(header, ids.size(), m_frame->delimiter());
        QVector<double> depth, series[5];
        // A lost or silent line ends the run at this core: its files hold what
        // arrived, and settle with the run's others.
        bool cut = false;
        for (int mid : ids) {
            const bool whole = m_frame->fetch(P12_KIND_ASSAY, mid, m_assay.get());
            // Tells two failures apart: when the line has ended, no further measurement would
            // arrive and the loop stops; otherwise the one measurement is reported and left out,
            // and the next is tried.
            if (!whole && m_frame->lineEnded()) {
                cut = true;
                break;
            }
            StoredDataFrame::pump();
            if (!whole) {
                const QString text = tr("Measurement %1 of core log %2 could not be read whole and was not exported.")
                                         .arg(mid)
                                         .arg(header.id);
                StoredDataFrame::say(text);
                m_frame->report(text);
                continue;
            }
            const hz8records::CoreMeasurement m = hz8records::coreMeasurement(*m_assay);
            if (!m.valid) continue;
            *csv << hz8records::coreCsvLine(m, m_frame->delimiter());
            depth << m.depth;
            series[0] << m.k;
            series[1] << m.u;
            series[2] << m.th;
            series[3] << double(m.cps);
            series[4] << m.api;
            StoredDataFrame::pump();
            // A cancel ends the loop but not the work on this core: its CSV still gets the tail
            // and its PDF is still drawn, both with the measurements read so far.
            if (m_frame->progressDialog()->wasCanceled()) break;
        }
        *csv << hz8records::coreCsvTail(m_frame->delimiter());
        // The PDF is taken from the plot widget, so the curves have to be in it by now. The texts
        // are set after them because showCoreSeries() clears them.
        showCoreSeries(depth, series);
        const QString date = storeddata::dateCell(storeddata::fromSeconds(header.time), m_frame->dateFormat());
        ui->graph_core->setInformation(hz8records::coreText(header.company, int(sizeof header.company)),
                                       hz8records::coreText(header.well, int(sizeof header.well)),
                                       hz8records::coreText(header.core, int(sizeof header.core)),
                                       hz8records::coreText(header.engineer, int(sizeof header.engineer)), date);
        QString error;
        const QString pdfPath = target.folder + QStringLiteral("picture_core_id_%1.pdf").arg(header.id);
        auto pdf = std::make_unique<WholeFile>(pdfPath);
        if (!saveCorePdf(*pdf, pdfPath, hz8records::corePlotTitle(header, m_frame->dateFormat()), &error))
            return m_frame->stop(error);
        // Ownership of both files moves to the frame, which settles them at the end of the run,
        // together with the number of measurements they hold. A core with 40 usable measurements
        // is handed over with 40 for each file.
        m_frame->settleAtEnd(std::move(csv), depth.size(), tr("core measurements"));
        m_frame->settleAtEnd(std::move(pdf), pdfPath, depth.size(), tr("core measurements"));
        // Returned after the files are handed over, so a core cut short keeps its partial files
        // and still counts as failed.
        return cut ? StoredDataFrame::Failed : StoredDataFrame::Next;
    });
    ui->graph_core->clearData();
    ui->graph_core->clearInformation();
    // The core shown before comes back, unless the line ended the export: it
    // would only wait for the line again.
    if (!o.dropped && m_core_row >= 0 && m_core_row < m_core_records->rowCount()) {
        const int row = m_core_row;
        // If this row is already the current one, no selection change is signalled, so the view is
        // called explicitly in the next step.
        ui->table_core_records->setCurrentIndex(m_core_records->index(row, 0));
        coreDetailedView(row);
    }
}

void HZ8Data::on_btn_delete_cores_clicked()
{
    // Checked before the question, so that the operator is not asked about a deletion that could
    // not start during a run.
    if (m_frame->busy()) return;
    if (!askDestructive(this, QMessageBox::Warning, tr("Warning"), tr("Do you really want to delete core log?")))
        return;
    deleteItem(ui->table_core_records, kCoreList);
}

void HZ8Data::on_btn_delete_all_cores_clicked()
{
    // As for a single core, a run in progress ends the click before any question appears.
    if (m_frame->busy()) return;
    if (!askDestructive(this, QMessageBox::Warning, tr("Warning"), tr("Do you really want to delete all core logs?")))
        return;
    deleteAllItems(ui->table_core_records, kCoreList);
}

// ---- Deletion and clean-up ---------------------------------------------------------

void HZ8Data::deleteItem(QTableView *table, int list)
{
    // The clean-up goes along as a callback and the list number is captured by value, so the pane
    // cleared is the one of the list deleted from.
    m_frame->deleteSelected(table, list, [this, list] { cleanList(list); });
}

void HZ8Data::deleteAllItems(QTableView *table, int list)
{
    m_frame->deleteAll(table, list, [this, list] { cleanList(list); });
}

// Picks the clean-up that fits a list number. The calibration log has no detail pane and falls
// under the default, where nothing is done.
void HZ8Data::cleanList(int list)
{
    switch (list) {
    case P12_LIST_SURVEY: cleanDataSurvey(); break;
    case P12_LIST_IDENTIFY: cleanDataIdentify(); break;
    case P12_LIST_LOG: cleanDataLogs(); break;
    case P12_LIST_ALARM: cleanDataAlarms(); break;
    case P12_LIST_STAB: cleanDataStab(); break;
    case P12_LIST_ASSAY: cleanDataAssay(); break;
    case P12_LIST_CORE: cleanDataCore(); break;
    default: break;
    }
}

void HZ8Data::cleanDataIdentify()
{
    // The remembered row is handed over with the tables and the panel, so that a later change of
    // the position format does not ask for a record that is gone. The lengths are in slot order,
    // 1024 before 256.
    storeddata::clearPane(&m_ident_row, {m_ident_info, m_ident_gps}, m_ident_pan, {1024, 256});
}

void HZ8Data::cleanDataAssay()
{
    storeddata::clearPane(&m_assay_row, {m_assay_info, m_assay_gps}, m_assay_pan, {1024, 256});
}

void HZ8Data::cleanDataSurvey() { storeddata::clearPane(&m_survey_row, {m_survey_info}, m_survey_pan, {60, 60, 60}); }

void HZ8Data::cleanDataAlarms() { storeddata::clearPane(&m_alarm_row, {m_alarm_gps}, m_alarm_pan, {120}); }

// The log tab shows its whole text in the record table and has no detail pane to clear.
void HZ8Data::cleanDataLogs() {}

// Null in place of a row, since this view remembers none, and no tables, since its details are the
// three spectra alone.
void HZ8Data::cleanDataStab() { storeddata::clearPane(nullptr, {}, m_stab_pan, {1024, 256, 1500}); }

void HZ8Data::cleanDataCore()
{
    // With -1 the end of an export has no core to bring back, so a deleted one is not asked for
    // again. The core plots are a widget of another type than the spectrum panels, so they are
    // cleared here directly and not through clearPane().
    m_core_row = -1;
    storeddata::clearRows(m_core_info);
    ui->graph_core->clearData();
    ui->graph_core->clearInformation();
}
