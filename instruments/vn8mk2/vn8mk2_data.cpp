/*
 * Shows, exports and clears the records stored in the instrument, one tab for each kind offered. A
 * read button fills a table through m_frame; selecting a row fetches that record again and fills
 * the panel and detail tables beside it; a save button walks the same list and writes CSV,
 * spectrum or KML files. Reading, viewing and exporting share one buffer per kind, so views do
 * nothing while the frame is busy and hold a lock during their own transfer. The layer slots and
 * column numbers set in createLayout() are repeated as plain numbers in the views and have to
 * change together.
 */
#include "instruments/vn8mk2/vn8mk2_data.h"

#include "app/console.h"
#include "app/permissions.h"
#include "device/p3_protocol.h"
#include "instruments/common/exports/bng_converter.h"
#include "instruments/common/exports/kml_track.h"
#include "instruments/common/storeddata/cells.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/common/storeddata/page.h"
#include "instruments/vn8mk2/vn8mk2_records.h"
#include "protocols/p22_protocol.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "spectrum/xml.h"
#include "ui_vn8mk2_data.h"

#include <QDir>
#include <QHeaderView>
#include <QInputDialog>

#include <algorithm>
#include <cstring>

using exports::BngConverter;
using exports::KmlTrack;
using storeddata::RecordStore;
using storeddata::StoredDataFrame;

namespace {

using exports::ExportFile;
namespace rec = vn8mk2records;

// The parentheses in new T() matter: they value-initialise the record, which zero-fills a plain
// struct, whereas new T would leave its fields undefined.
template <class T>
std::unique_ptr<T> zeroed()
{
    return std::unique_ptr<T>(new T());
}

// Brings an existing record back to zero bytes. T must be plain data, since memset would wipe a
// member that owns something, and the pointer must have the record's real type because the size is
// taken from it.
template <class T>
void clear(T *record)
{
    std::memset(static_cast<void *>(record), 0, sizeof *record);
}

} // namespace

// The order of the body is fixed: the form comes first because the frame takes its tab widget, and
// the frame comes before createLayout(), which connects the delete buttons to it. The record
// buffers live as long as the page and are overwritten by each fetch of their kind.
VN8MK2Data::VN8MK2Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P22Protocol> p22, QWidget *parent)
    : QWidget(parent), ui(new Ui::VN8MK2Data), p3Protocol(std::move(p3)), p22Protocol(std::move(p22)),
      m_ident(zeroed<P22_identify_entry>()), m_assay(zeroed<P22_assay_entry>()), m_survey(zeroed<P22_survey_entry>()),
      m_onfly(zeroed<P22_onfly_assays>()), m_alarm(zeroed<P22_alarm_entry>()), m_stab(zeroed<P22_stab_entry>()),
      m_expanded(zeroed<P22_expanded_spectrum_data>()), m_log(zeroed<P22_log_entry>()),
      m_calib(zeroed<P22_calib_entry>())
{
    // Handlers such as on_btn_read_ident_clicked follow Qt's naming rule for automatic connection,
    // by which setupUi() ties them to the widget named in the middle. Renaming a widget or a
    // handler alone leaves the control without effect and gives no compile error.
    ui->setupUi(this);
    RecordStore store;
    // Without a protocol the frame gets a default-made store, so the page can still be built.
    if (p22Protocol) store = RecordStore::of(p22Protocol);
    m_frame = new StoredDataFrame(this, store, ui->tab_data);
    createLayout();
}

// removeTab() takes a page out without deleting it, so a page its tab widget no longer lists is
// deleted here, while a listed one goes with the tab widget. The form still exists while this body
// runs, so the tab widgets can be asked.
VN8MK2Data::~VN8MK2Data()
{
    // The pages taken out of their tab widgets.
    if (ui->tab_data->indexOf(identPage) < 0) delete identPage;
    if (ui->tab_data->indexOf(assayPage) < 0) delete assayPage;
    if (ui->tab_data->indexOf(calibPage) < 0) delete calibPage;
    if (ui->tab_survey_info->indexOf(onflyPage) < 0) delete onflyPage;
}

// Builds the page in an order that later steps need: panels, then tables with their models, then
// the connections to the selection models, and last the removal of pages. The second argument of
// addNamedLayer() is the graph slot that the detail views draw into.
void VN8MK2Data::createLayout()
{
    auto pan = [this](int channels, QLayout *host) { return storeddata::addPanel(this, channels, host); };
    // Slot 0 is the 1024-channel spectrum, slot 1 the 256-channel one and slot 2 the background;
    // identDetailedView() fills them by these numbers.
    identPan = pan(1024, ui->layout_ident);
    identPan->addNamedLayer(tr("1024 channel"), 0, -1, 0, false);
    identPan->addNamedLayer(tr("256 channel"), 1, -1, 0, false);
    identPan->addNamedLayer(tr("Background spectrum"), 2, -1, 0, false);
    identPan->switchToLayer(tr("1024 channel"));
    assayPan = pan(1024, ui->layout_assay);
    assayPan->addNamedLayer(tr("1024 channel"), 0, -1, 0, false);
    assayPan->addNamedLayer(tr("256 channel"), 1, -1, 0, false);
    assayPan->switchToLayer(tr("1024 channel"));
    // The panel is 60 wide, the same length surveyDetailedView() gives to each of its three
    // series.
    surveyPan = pan(60, ui->layout_survey);
    surveyPan->addNamedLayer(tr("NaI counts"), 0, 1024, 0, true);
    surveyPan->addNamedLayer(tr("GM counts"), 1, 1024, 0, true);
    surveyPan->addNamedLayer(tr("Neut counts"), 2, 1024, 0, true);
    surveyPan->switchToLayer(tr("NaI counts"));
    surveyPan->graph->setXCaption(tr("time"), 0);
    surveyPan->graph->setXCaption(tr("time"), 1);
    alarmsPan = pan(1024, ui->layout_alarms);
    alarmsPan->addNamedLayer(tr("Spectrum"), 0, 1024, 0, true);
    alarmsPan->addNamedLayer(tr("NaI counts"), 1, 120, 0, true);
    alarmsPan->addNamedLayer(tr("GM counts"), 2, 120, 0, true);
    alarmsPan->switchToLayer(tr("Spectrum"));
    alarmsPan->graph->setXCaption(tr("ch"), 0);
    alarmsPan->graph->setXCaption(tr("time"), 1);
    alarmsPan->graph->setXCaption(tr("time"), 2);
    // As wide as its longest layer, the expanded spectrum of 1500 channels; the other two are
    // shorter.
    stabPan = pan(1500, ui->layout_stab);
    stabPan->addNamedLayer(tr("Linear spectrum"), 0, 1024, 0, false);
    stabPan->addNamedLayer(tr("Compressed spectrum"), 1, 256, 0, false);
    stabPan->addNamedLayer(tr("Linear expanded spectrum"), 2, 1500, 0, false);
    stabPan->switchToLayer(tr("Linear spectrum"));

    followUserMode();

    // Gives the view its model and returns it. The header list fixes the columns, so the cells
    // built in the read handlers have to follow the same order.
    auto table = [this](QTableView *view, const QStringList &headers) {
        return storeddata::addTable(this, view, headers);
    };
    const QString param = tr("Parameter"), value = tr("Value"), id = tr("Id"), date = tr("Date"), time = tr("Time");
    // Note is column 3 counted from 0, the number the read handler passes as noteColumn.
    m_ident_records = table(ui->table_ident_records, {id, date, time, tr("Note")});
    m_ident_gps = table(ui->table_ident_gps, {param, value});
    m_ident_info = table(ui->table_ident_info, {param, value});
    m_ident_nuclides = table(ui->table_ident_nuclides, {tr("Nuclide"), tr("Type"), tr("Confidence indicator")});
    m_ident_peaks = table(ui->table_ident_peaks, {tr("Channel"), tr("Energy"), tr("Fwhm"), tr("Area")});
    m_assay_records = table(ui->table_assay_records, {id, date, time, tr("Note")});
    m_assay_gps = table(ui->table_assay_gps, {param, value});
    m_assay_info = table(ui->table_assay_info, {param, value});
    m_assay_results = table(ui->table_assay_results, {tr("Component"), value});
    m_survey_records = table(ui->table_survey_records, {id, date, time});
    // Note is the last of the eleven headers, so its index is 10, where surveyDetailedView() puts
    // the play buttons.
    m_survey_info =
        table(ui->table_info_survey, {tr("NaI"), tr("GM"), tr("Neutron"), tr("Dose"), tr("Dose rate"), tr("Latitude"),
                                      tr("Longitude"), tr("Altitude"), tr("Satellites"), tr("Flags"), tr("Note")});
    m_alarm_records = table(ui->table_alarms_records, {id, date, time, tr("Note"), tr("Alarm")});
    m_alarm_gps = table(ui->table_alarms_gps, {param, value});
    m_log_records = table(ui->table_logs_records, {id, date, time, tr("Text")});
    m_stab_records =
        table(ui->table_stab_records, {id, date, time, tr("Result"), tr("Pattern"), tr("Selected peak"),
                                       tr("Found peak"), tr("HV old"), tr("HV new"), tr("Gain old"), tr("Gain new")});
    m_calib_records = table(ui->table_calib_records, {id, date, time, tr("Calibration")});
    for (QTableView *v : {ui->table_ident_gps, ui->table_assay_gps, ui->table_alarms_gps}) v->verticalHeader()->hide();
    for (QTableView *v : {ui->table_ident_records, ui->table_assay_records, ui->table_alarms_records,
                          ui->table_logs_records, ui->table_calib_records, ui->table_ident_gps, ui->table_ident_info,
                          ui->table_ident_nuclides, ui->table_ident_peaks, ui->table_assay_gps, ui->table_assay_info,
                          ui->table_assay_results, ui->table_alarms_gps})
        v->horizontalHeader()->setStretchLastSection(true);

    // The detail tabs keep room for their values however narrow the page's share
    // leaves them.
    ui->tabWidget_3->setMinimumWidth(380);
    ui->tabWidget_2->setMinimumWidth(360);
    ui->tabWidget->setMinimumWidth(300);
    ui->tab_survey_info->setMinimumWidth(440);

    setSplitterSizes();

    // The selection models exist only once the views have their models. Giving one of these views
    // another model later would also give it a new selection model, and the connection made here
    // would no longer serve it.
    connect(ui->table_ident_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VN8MK2Data::identChanged);
    connect(ui->table_assay_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VN8MK2Data::assayChanged);
    connect(ui->table_survey_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VN8MK2Data::surveyChanged);
    connect(ui->table_stab_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VN8MK2Data::stabChanged);
    connect(ui->table_alarms_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VN8MK2Data::alarmsChanged);

    // The list number that comes back with a deletion selects the pane to empty in cleanList().
    storeddata::connectDeletions(m_frame, storeddata::listDeleteButtons(ui.get()),
                                 [this](int list) { cleanList(list); });

    // Taken by position, so this has to happen while the tabs still stand as the form made them;
    // from here on the pointers are used, because tabSwitched() moves these two pages about.
    identPage = ui->tab_data->widget(0);
    assayPage = ui->tab_data->widget(1);
    // The calibration log and the on-the-fly assays are not offered.
    calibPage = ui->tab_calib;
    ui->tab_data->removeTab(ui->tab_data->indexOf(calibPage));
    onflyPage = ui->tab;
    ui->tab_survey_info->removeTab(ui->tab_survey_info->indexOf(onflyPage));
    // Set last: until then the selection handlers ignore their signals, so none of them touches a
    // half-built page.
    layoutReady = true;
}

// Splits in tenths of the page: at a height of 800, h is 80 and the upper and lower parts get 240
// and 560. QSplitter treats the figures as weights and fits them to the room it really has.
void VN8MK2Data::setSplitterSizes()
{
    const int h = height() / 10, w = width() / 10;
    for (QSplitter *s : {ui->splitter_ident, ui->splitter_assay, ui->splitter_alarms}) s->setSizes({3 * h, 7 * h});
    ui->splitter_survey->setSizes({4 * h, 6 * h});
    ui->splitter_ident2->setSizes({8 * w, 2 * w});
    ui->splitter_assay2->setSizes({8 * w, 2 * w});
    ui->splitter_survey2->setSizes({5 * w, 5 * w});
    ui->splitter_alarms2->setSizes({8 * h, 2 * h});
}

void VN8MK2Data::showEvent(QShowEvent *event)
{
    // The shares again at the size the page is first shown at, which the form's
    // size at construction is not.
    if (!m_shown) {
        // Done once only, so splitters the user has moved keep their place when the page is hidden
        // and shown again.
        m_shown = true;
        setSplitterSizes();
    }
    QWidget::showEvent(event);
}

// Only the two delete buttons of the system log depend on the user's level. It runs when the page
// is built and again in tabSwitched(), so a changed level shows at the next switch that passes the
// guard there.
void VN8MK2Data::followUserMode()
{
    const bool master = !(Permissions::current() < Permissions::MASTER);
    ui->btn_delete_logs->setVisible(master);
    ui->btn_delete_all_logs->setVisible(master);
}

// Fits the Identify and Assay tabs to the features the instrument reports. Page numbers other than
// 1 are ignored, and so is a switch during a transfer, since getParams() would be a second request
// in the middle of it.
void VN8MK2Data::tabSwitched(int page)
{
    if (page != 1 || m_frame->busy()) return;
    followUserMode();
    P22_params params;
    clear(&params);
    if (!p22Protocol || !p22Protocol->getParams(params)) return; // the tabs stay as they are
    QTabWidget *tabs = ui->tab_data;
    // Remembered as a pointer because the removals and insertions below change the indices.
    QWidget *current = tabs->currentWidget();
    // Both pages come out first, whatever the features, so that a second call cannot insert a page
    // twice.
    for (QWidget *p : {identPage, assayPage})
        if (tabs->indexOf(p) >= 0) tabs->removeTab(tabs->indexOf(p));
    const uint8_t features = P22_features(params);
    // Both insertions go to position 0, so Identify, inserted last, ends up left of Assay. With
    // only the assay feature, Assay is the first tab.
    if (features & P22_FEATURE_ASSAY) tabs->insertTab(0, assayPage, QStringLiteral("Assay"));
    if (features & P22_FEATURE_IDENTIFY) tabs->insertTab(0, identPage, QStringLiteral("Identify"));
    // If the page that was open has lost its feature, indexOf() gives -1 and the tab widget's own
    // choice stands.
    if (tabs->indexOf(current) >= 0) tabs->setCurrentWidget(current);
}

// Asks the instrument on each call and keeps nothing. Without a protocol or after a failed read
// the result is a null string, which exportPlan() takes as its prefix without a test.
QString VN8MK2Data::getModel()
{
    P22_params params;
    clear(&params);
    if (!p22Protocol || !p22Protocol->getParams(params)) return QString();
    return rec::modelPrefix(P22_model(params));
}

QString VN8MK2Data::exportSerial() const { return p3Protocol ? p3Protocol->readSerial() : QString(); }

// Not a plain setter: getModel() makes a request to the instrument, so building a plan costs a
// transfer. Identify and calibration exports pass false for askOrder, the other kinds true.
StoredDataFrame::ExportPlan VN8MK2Data::exportPlan(const QString &subfolder, bool askOrder)
{
    StoredDataFrame::ExportPlan plan;
    plan.prefix = getModel();
    plan.subfolder = subfolder;
    plan.askOrder = askOrder;
    // Without all of serial characters 5 to 8 two instruments would share one folder.
    plan.wholeSerialPart = true;
    return plan;
}

void VN8MK2Data::loadSettings() { m_frame->loadSettings(); }

bool VN8MK2Data::convertWGS84toBNG(double lat, double lon, int alt, double *easting, double *northing,
                                   double *elevation)
{
    BngConverter bng;
    return bng.convert(lat, lon, alt, easting, northing, elevation);
}

void VN8MK2Data::stabResults(int entry_result, int entry_pattern, QString &results, QString &pattern)
{
    storeddata::stabResults(entry_result, entry_pattern, results, pattern);
}

void VN8MK2Data::playButtonClicked(int note_id) { m_frame->playNote(note_id); }

// ---- Identifications ---------------------------------------------------------------

namespace {

// A read of a list into its table as every kind of the page runs it.
storeddata::ReadPlan readPlan(int list, const QString &what, const QString &label, const QString &cancel,
                              QAbstractItemModel *records, QTableView *table, const QList<QWidget *> &buttons,
                              int centred, int noteColumn = -1)
{
    storeddata::ReadPlan plan;
    plan.run.list = list;
    plan.run.what = what;
    plan.run.label = label;
    plan.run.cancelLine = cancel;
    plan.run.labelBase = 1;
    plan.records = records;
    plan.table = table;
    plan.buttons = buttons;
    plan.centred = centred;
    // The default of -1 stands for a table without notes. Identify, assay and alarm records pass
    // 3, the index of their Note header.
    plan.noteColumn = noteColumn;
    return plan;
}

// The counterpart of readPlan() for exports, with no table or buttons. A caller that needs more,
// such as progressEvents or a closing text, sets it on the returned value.
StoredDataFrame::Run exportRun(int list, const QString &what, const QString &label, const QString &cancel)
{
    StoredDataFrame::Run run;
    run.list = list;
    run.what = what;
    run.label = label;
    run.cancelLine = cancel;
    run.labelBase = 1;
    return run;
}

// Makes the first three cells, id, date and time, that most record tables begin with. Record 7
// gives "7" followed by its date and time; a caller with a fourth column appends that cell itself.
QStringList dateCells(int id, const QDateTime &time, const QString &dateFormat)
{
    return {QString::number(id), storeddata::dateCell(time, dateFormat), storeddata::timeCell(time)};
}

} // namespace

// The list constant chooses what is walked and the kind constant in the first lambda chooses what
// is fetched, so the two must name the same sort of record. The lambda runs for one id at a time
// and returns false when that record could not be read.
void VN8MK2Data::on_btn_read_ident_clicked()
{
    storeddata::ReadPlan plan =
        readPlan(P12_LIST_IDENTIFY, tr("identify records"), tr("Retrieving identify log "),
                 tr("Retrieving identify log canceled by user"), m_ident_records, ui->table_ident_records,
                 {ui->btn_read_ident, ui->btn_delete_ident, ui->btn_delete_all_ident, ui->btn_save_ident}, 4, 3);
    plan.run.progressEvents = true;
    storeddata::readTable(
        m_frame, plan,
        [this](int id, QStringList *cells, uint32_t *note) {
            // Overwrites the buffer the detail view uses, which is why identDetailedView() fetches
            // its record anew. The empty cell appended below holds the place of the Note column;
            // the note id goes back separately.
            if (!m_frame->fetch(P12_KIND_IDENTIFY, id, m_ident.get())) return false;
            *cells = dateCells(id, rec::localTime(m_ident->time), m_frame->dateFormat()) << QString();
            *note = m_ident->note_id;
            return true;
        },
        [this](int note) { playButtonClicked(note); });
}

void VN8MK2Data::on_table_ident_records_clicked(const QModelIndex &index)
{
    // A click that selected the row has shown it already.
    if (index.row() != identRow) identDetailedView(index.row());
}

// A cleared selection gives row -1, which the view ignores, so the details shown last stay in
// place.
void VN8MK2Data::identChanged(const QItemSelection &, const QItemSelection &)
{
    if (layoutReady) identDetailedView(storeddata::selectedRows(ui->table_ident_records).value(0, -1));
}

// The position format is applied while the tables are filled, so a change of format shows the row
// again, with a new transfer of its record.
void VN8MK2Data::on_comboBox_gps_ident_currentIndexChanged(int) { identDetailedView(identRow); }

void VN8MK2Data::identDetailedView(int row)
{
    // A second request during a running transfer would also overwrite m_ident under the code using
    // it, so a busy frame drops the call rather than delaying it.
    if (row < 0 || m_frame->busy()) return;
    // Set before the fetch, so a click on a row that has just failed does not start the transfer
    // and the message over again. A call dropped as busy never gets here, and a later click on
    // that row still works.
    identRow = row;
    bool ok = false;
    const int id = storeddata::rowId(m_ident_records, row, &ok);
    if (!ok) return;
    // Held until the method returns, by the failure path as well as the normal one.
    StoredDataFrame::Lock held(m_frame);
    if (!m_frame->fetch(P12_KIND_IDENTIFY, id, m_ident.get())) {
        StoredDataFrame::say(tr("Could not read identify record %1!").arg(id));
        return;
    }
    const P22_identify_entry &e = *m_ident;
    // The layer is noted before the slots are redrawn and put back afterwards, so the user can
    // step through records while staying on, say, the background.
    const int layer = identPan->currentLayerId();
    const float fwhm = rec::identifyGraphFwhm(e.spectrum_1024);
    storeddata::showBlock(identPan, 1, e.spectrum_1024, e.spectrum_256, e.spectrum_1024, 255, fwhm);
    storeddata::showBlock(identPan, 0, e.spectrum_1024, e.spectrum_1024, e.spectrum_1024, 1024, fwhm);
    // The background is drawn with a peak width computed from its own block, not with the one of
    // the measured spectrum.
    storeddata::showBlock(identPan, 2, e.background, e.background, e.background, 1024,
                          rec::identifyGraphFwhm(e.background));
    identPan->switchToLayer(layer);
    storeddata::fillTable(m_ident_gps, ui->table_ident_gps,
                          storeddata::gpsRows(rec::positionOf(e), ui->comboBox_gps_ident->currentIndex(), false));
    storeddata::fillTable(m_ident_info, ui->table_ident_info, rec::identifyInfoRows(e));
    storeddata::fillTable(m_ident_nuclides, ui->table_ident_nuclides, rec::nuclideRows(e.results));
    storeddata::fillTable(m_ident_peaks, ui->table_ident_peaks, rec::peakRows(e.results));
}

// Writes one CSV for the whole run and, beside it, the spectra of each record either as one N42
// file or as separate spectrum files. The file type is asked once, before the run, and holds for
// every record in it.
void VN8MK2Data::on_btn_save_ident_clicked()
{
    if (m_frame->busy()) return;
    loadSettings();
    const QString spc = tr("Spectrum file"), n42 = tr("XML file (Ansi N42)");
    bool accepted = false;
    const QString type = QInputDialog::getItem(this, tr("Select export spectra type"), tr("Select export spectra type"),
                                               {spc, n42}, 0, false, &accepted);
    const bool xml = accepted && type.contains(QStringLiteral("XML file"));

    const StoredDataFrame::ExportPlan plan = exportPlan(QStringLiteral("identify"), false);
    StoredDataFrame::Run run = exportRun(P12_LIST_IDENTIFY, tr("identify records"), tr("Saving identify log "),
                                         tr("Saving identify log canceled by user"));
    run.progressEvents = true;
    // Filled by the serial lambda and read by the record lambda, so the serial has to be asked for
    // before the first record is written. Both hold it by reference, which is sound because
    // exportCsv() returns the outcome of a finished run.
    QString serial;
    storeddata::exportCsv(
        m_frame, plan, [this, &serial] { return serial = exportSerial(); }, QStringLiteral("identify.csv"), nullptr,
        run, nullptr,
        [&](int id, const QString &folder, ExportFile &csv) {
            // The record lambda has three ways out: Failed for a record that could not be fetched,
            // stop(error) when a file could not be written, and Next to go on.
            if (!m_frame->fetch(P12_KIND_IDENTIFY, id, m_ident.get())) return StoredDataFrame::Failed;
            StoredDataFrame::pump();
            const P22_identify_entry &e = *m_ident;
            // Each record adds its own block of text, so no header callback is given for this CSV.
            csv << rec::identifyBlock(id, e, m_frame->dateFormat());
            QString error;
            if (xml) {
                const QString path = QStringLiteral("%1/spectrum_id_%2.N42").arg(folder).arg(id);
                // Takes characters 4 to 8 of the serial number: ABCD1234 gives D1234.
                const QString serialPart = serial.mid(3, 5);
                if (!m_frame->writeFile(
                        path, [&](QIODevice *d) { return spectrum_detail::writeSpectN42VN8Mk2(d, e, serialPart); },
                        &error, 1, tr("identification"), QIODevice::WriteOnly | QIODevice::Text))
                    return m_frame->stop(error);
            } else if (!storeddata::writeRecordSpectra(m_frame, folder, id, e.spectrum_1024, e.spectrum_256,
                                                       rec::spcStyle(), &error) ||
                       !storeddata::writeBlock(m_frame, QStringLiteral("%1/spectrum_bg_id_%2.spc").arg(folder).arg(id),
                                               e.background, e.background, e.background, 1024, rec::spcStyle(),
                                               &error)) {
                return m_frame->stop(error);
            }
            // Reached only when the spectrum files of this record were written; a failure above
            // leaves the run before the note is saved.
            storeddata::saveNoteOf(m_frame, folder, e.note_id);
            return StoredDataFrame::Next;
        });
}

// ---- Assays ------------------------------------------------------------------------

void VN8MK2Data::on_btn_read_assay_clicked()
{
    storeddata::ReadPlan plan =
        readPlan(P12_LIST_ASSAY, tr("assay records"), tr("Retrieving assay log "),
                 tr("Retrieving assay log canceled by user"), m_assay_records, ui->table_assay_records,
                 {ui->btn_read_assay, ui->btn_delete_assay, ui->btn_delete_all_assay, ui->btn_save_assay}, 4, 3);
    plan.run.progressEvents = true;
    storeddata::readTable(
        m_frame, plan,
        [this](int id, QStringList *cells, uint32_t *note) {
            // Fills four columns as the identify read does: three from dateCells() and an empty
            // one for the note.
            if (!m_frame->fetch(P12_KIND_ASSAY, id, m_assay.get())) return false;
            *cells = dateCells(id, rec::localTime(m_assay->time), m_frame->dateFormat()) << QString();
            *note = m_assay->note_id;
            return true;
        },
        [this](int note) { playButtonClicked(note); });
}

void VN8MK2Data::on_table_assay_records_clicked(const QModelIndex &index)
{
    // The row was set when the selection changed, so a click on the row already shown costs no
    // transfer.
    if (index.row() != assayRow) assayDetailedView(index.row());
}

void VN8MK2Data::assayChanged(const QItemSelection &, const QItemSelection &)
{
    if (layoutReady) assayDetailedView(storeddata::selectedRows(ui->table_assay_records).value(0, -1));
}

void VN8MK2Data::on_comboBox_gps_assay_currentIndexChanged(int) { assayDetailedView(assayRow); }

// Follows the same steps as identDetailedView(): guard, remember the row, lock, fetch, draw, fill
// the tables. Here there are two spectrum slots and no background.
void VN8MK2Data::assayDetailedView(int row)
{
    if (row < 0 || m_frame->busy()) return;
    assayRow = row;
    bool ok = false;
    const int id = storeddata::rowId(m_assay_records, row, &ok);
    if (!ok) return;
    StoredDataFrame::Lock held(m_frame);
    if (!m_frame->fetch(P12_KIND_ASSAY, id, m_assay.get())) {
        StoredDataFrame::say(tr("Could not read assay record %1!").arg(id));
        return;
    }
    const P22_assay_entry &e = *m_assay;
    const int layer = assayPan->currentLayerId();
    // The stored width counts hundredths, so a value of 720 gives 7.2.
    const float fwhm = float(e.spectrum_1024.fwhm_cs137) / 100.0f;
    storeddata::showBlock(assayPan, 1, e.spectrum_1024, e.spectrum_256, e.spectrum_1024, 255, fwhm);
    storeddata::showBlock(assayPan, 0, e.spectrum_1024, e.spectrum_1024, e.spectrum_1024, 1024, fwhm);
    assayPan->switchToLayer(layer);
    storeddata::fillTable(m_assay_gps, ui->table_assay_gps,
                          storeddata::gpsRows(rec::headOf(e).position, ui->comboBox_gps_assay->currentIndex(), true));
    storeddata::fillTable(m_assay_info, ui->table_assay_info, rec::assayInfoRows(e));
    storeddata::fillTable(m_assay_results, ui->table_assay_results, rec::assayResultRows(e.results));
}

// Unlike the identify export it asks for no file type, and its CSV is one line per record under a
// header made with the user's delimiter.
void VN8MK2Data::on_btn_save_assay_clicked()
{
    const StoredDataFrame::ExportPlan plan = exportPlan(QStringLiteral("assay"), true);
    StoredDataFrame::Run run = exportRun(P12_LIST_ASSAY, tr("assay records"), tr("Saving assay log "),
                                         tr("Saving assay log canceled by user"));
    run.progressEvents = true;
    storeddata::exportCsv(
        m_frame, plan, [this] { return exportSerial(); }, QStringLiteral("assay.csv"),
        [this] { return storeddata::assayCsvHeader(m_frame->delimiter()); }, run, nullptr,
        [this](int id, const QString &folder, ExportFile &csv) {
            if (!m_frame->fetch(P12_KIND_ASSAY, id, m_assay.get())) return StoredDataFrame::Failed;
            StoredDataFrame::pump();
            const P22_assay_entry &e = *m_assay;
            // Written before the spectra: if a spectrum file then fails, the run stops with this
            // record's line already handed to the CSV.
            csv << rec::assayCsvLine(id, e, m_frame->delimiter(), m_frame->dateFormat());
            QString error;
            if (!storeddata::writeRecordSpectra(m_frame, folder, id, e.spectrum_1024, e.spectrum_256, rec::spcStyle(),
                                                &error))
                return m_frame->stop(error);
            storeddata::saveNoteOf(m_frame, folder, e.note_id);
            return StoredDataFrame::Next;
        });
}

// ---- Surveys -----------------------------------------------------------------------

void VN8MK2Data::on_btn_read_survey_clicked()
{
    const storeddata::ReadPlan plan =
        readPlan(P12_LIST_SURVEY, tr("surveys"), tr("Retrieving survey log "),
                 tr("Retrieving survey log canceled by user"), m_survey_records, ui->table_survey_records,
                 {ui->btn_read_survey, ui->btn_delete_survey, ui->btn_delete_all_survey, ui->btn_save_survey}, 3);
    const StoredDataFrame::Outcome o = storeddata::readTable(
        m_frame, plan,
        [this](int id, QStringList *cells, uint32_t *) {
            // Survey notes belong to single points, not to the record, so the note parameter stays
            // unused and no play handler is passed.
            if (!m_frame->fetch(P12_KIND_SURVEY, id, m_survey.get())) return false;
            *cells = dateCells(id, rec::localTime(m_survey->time), m_frame->dateFormat());
            return true;
        },
        nullptr);
    if (o.indexFailed) Console::log("DEV_LOG", QStringLiteral("Download survey indices failed!"));
}

void VN8MK2Data::on_table_survey_records_clicked(const QModelIndex &index)
{
    if (index.row() != surveyRow) surveyDetailedView(index.row());
}

void VN8MK2Data::surveyChanged(const QItemSelection &, const QItemSelection &)
{
    if (layoutReady) surveyDetailedView(storeddata::selectedRows(ui->table_survey_records).value(0, -1));
}

void VN8MK2Data::on_comboBox_gps_survey_currentIndexChanged(int) { surveyDetailedView(surveyRow); }

// Draws the three count series, lists the points and then lists the on-the-fly assays fetched
// under the same id. One point count, n, bounds all of these loops and series.
void VN8MK2Data::surveyDetailedView(int row)
{
    // Also tests the upper end: the combo box hands in the remembered surveyRow, which may lie
    // past the end of a table that has become shorter since.
    if (row < 0 || row >= m_survey_records->rowCount() || m_frame->busy()) return;
    surveyRow = row;
    bool ok = false;
    const int id = storeddata::rowId(m_survey_records, row, &ok);
    if (!ok) return;
    StoredDataFrame::Lock held(m_frame);
    if (!m_frame->fetch(P12_KIND_SURVEY, id, m_survey.get())) {
        StoredDataFrame::say(tr("Could not read survey %1!").arg(id));
        return;
    }
    const P22_survey_entry &e = *m_survey;
    const int n = P22_survey_point_count(e);
    const int layer = surveyPan->currentLayerId();
    storeddata::showSeries(surveyPan, 0, e.nai, n, 60);
    storeddata::showSeries(surveyPan, 1, e.gm, n, 60);
    storeddata::showSeries(surveyPan, 2, e.neutron, n, 60);
    surveyPan->switchToLayer(layer);

    const int format = ui->comboBox_gps_survey->currentIndex();
    // The rows of the previous survey go first, otherwise a survey with fewer points would keep
    // the tail of a longer one.
    storeddata::clearRows(m_survey_info);
    for (int p = 0; p < n; ++p) {
        storeddata::insertRow(m_survey_info, p, rec::surveyPointCells(e, p, format));
        // Copied into a local and captured by value, because m_survey is overwritten by the next
        // fetch while the button is still there. A note id of 0 means the point has no note, and
        // it gets no button.
        const uint32_t note = e.note_id[p];
        if (note != 0)
            storeddata::addPlayButton(ui->table_info_survey, m_survey_info, p, 10,
                                      [this, note] { playButtonClicked(int(note)); });
    }
    ui->table_info_survey->resizeColumnsToContents();

    // The on-the-fly assays of the same survey; none stand beside another survey's points.
    const bool onfly = m_frame->fetch(P12_KIND_ONFLY, id, m_onfly.get());
    // The header is made from the fetched record and the model takes its column count when it is
    // created, so each survey gets a new model instead of new rows in the old one.
    const QStringList header = rec::onflyHeader(*m_onfly);
    auto *model = new storeddata::RecordModel(header.size(), this);
    storeddata::RecordModel *old = m_survey_onfly;
    storeddata::prepareTable(ui->table_onfly_survey, model, header);
    m_survey_onfly = model;
    // Deleted only now that the view has the new model and m_survey_onfly points to it, so neither
    // refers to a destroyed model.
    delete old;
    // After a failed fetch the condition is false from the start and the table keeps its header
    // without rows.
    for (int p = 0; onfly && p < n; ++p) storeddata::insertRow(model, p, rec::onflyRow(m_onfly->entries[p]));
    ui->table_onfly_survey->resizeColumnsToContents();
}

// Writes one CSV line per survey point and one KML track per survey. The style, the grid converter
// and the header flag live outside the record lambda because they serve the whole run.
void VN8MK2Data::on_btn_save_survey_clicked()
{
    const StoredDataFrame::ExportPlan plan = exportPlan(QStringLiteral("survey"), true);
    StoredDataFrame::Run run =
        exportRun(P12_LIST_SURVEY, tr("surveys"), tr("Saving survey log "), tr("Saving survey log canceled by user"));
    KmlTrack::Style style;
    storeddata::SurveyGrid grid;
    // Called with the run's outcome, so the grid converter's closing text can take account of the
    // conversions made for the points.
    run.closing = [&](const StoredDataFrame::Outcome &) { return grid.closing(); };
    // The header line is written with the first point rather than through the header callback,
    // which is null here. The flag spans all surveys: the header appears once, and a run without
    // points has none.
    bool headed = false;
    // The style is loaded and the kml folder made before any record, because the record lambda
    // opens its tracks in that folder.
    auto prepare = [&](const QString &folder) {
        style = KmlTrack::Style::stored();
        return storeddata::makeKmlFolder(m_frame, folder);
    };
    const StoredDataFrame::Outcome o = storeddata::exportCsv(
        m_frame, plan, [this] { return exportSerial(); }, QStringLiteral("survey.csv"), nullptr, run, prepare,
        [&](int id, const QString &folder, ExportFile &csv) {
            if (!m_frame->fetch(P12_KIND_SURVEY, id, m_survey.get())) return StoredDataFrame::Failed;
            StoredDataFrame::pump();
            const P22_survey_entry &e = *m_survey;
            const QString name = QStringLiteral("gps_survey_id_%1.kml").arg(id);
            KmlTrack kml;
            // A track that cannot be opened stops the run at once, before any line of this survey
            // reaches the CSV.
            if (!kml.open(folder + QStringLiteral("/kml/") + name, name, style)) return m_frame->stop(kml.error());
            KmlTrack::Point previous;
            for (int p = 0; p < P22_survey_point_count(e); ++p) {
                const storeddata::Position pos = rec::surveyPosition(e, p);
                const KmlTrack::Point point{pos.latitude, pos.longitude, int32_t(pos.satellites)};
                storeddata::SurveyGrid::Grid g;
                // The position test comes first, so the converter is never asked about a point
                // without one. Such a point, or one whose conversion fails, gets a null pointer
                // instead of grid cells below; the values in g are passed on only after a success.
                const bool converted = KmlTrack::hasPosition(pos.latitude, pos.longitude) &&
                                       grid.convert(pos.latitude, pos.longitude, pos.altitude, &g);
                // A segment needs two points, so point 0 draws none. It carries the NaI count of
                // the point it starts from: at p = 2 it runs from point 1 to point 2 with nai[1].
                if (p > 0 && KmlTrack::joins(previous, point))
                    kml.addSegment(p, e.number, e.nai[p - 1], previous, point);
                // Moves on even when no segment was drawn, so the next segment starts at the
                // direct neighbour and does not bridge a gap.
                previous = point;
                if (!headed) {
                    csv << rec::surveyCsvHeader(m_frame->delimiter());
                    headed = true;
                }
                const double cells[3] = {g.easting, g.northing, g.elevation};
                csv << rec::surveyCsvLine(id, e, p, pos, converted ? cells : nullptr, m_frame->delimiter(),
                                          m_frame->dateFormat());
                // Saved per point here, whereas the other kinds with notes have one note for the
                // whole record.
                storeddata::saveNoteOf(m_frame, folder, e.note_id[p]);
            }
            storeddata::endTrack(m_frame, kml, folder + QStringLiteral("/kml/") + name);
            return StoredDataFrame::Next;
        });
    if (o.indexFailed) Console::log("DEV_LOG", QStringLiteral("Download survey indices failed!"));
}

// ---- System log --------------------------------------------------------------------

void VN8MK2Data::on_btn_read_logs_clicked()
{
    // The log has no detail pane: its text goes straight into the fourth column, and no note or
    // play handler is involved.
    storeddata::readTable(
        m_frame,
        readPlan(P12_LIST_LOG, tr("system log records"), tr("Retrieving system log record "),
                 tr("Retrieving system log records canceled by user"), m_log_records, ui->table_logs_records,
                 {ui->btn_read_logs, ui->btn_delete_logs, ui->btn_delete_all_logs, ui->btn_save_logs}, 3),
        [this](int id, QStringList *cells, uint32_t *) {
            if (!m_frame->fetch(P12_KIND_LOG, id, m_log.get())) return false;
            *cells = dateCells(id, rec::localTime(m_log->time), m_frame->dateFormat()) << rec::logText(*m_log);
            return true;
        },
        nullptr);
}

// A text-only export: the record lambda ignores its folder argument and writes nothing but the CSV
// line.
void VN8MK2Data::on_btn_save_logs_clicked()
{
    const StoredDataFrame::ExportPlan plan = exportPlan(QString(), true);
    storeddata::exportCsv(
        m_frame, plan, [this] { return exportSerial(); }, QStringLiteral("logs.csv"),
        [this] { return storeddata::logCsvHeader(m_frame->delimiter(), QStringLiteral("Text")); },
        exportRun(P12_LIST_LOG, tr("system log records"), tr("Retrieving system log record "),
                  tr("Retrieving system log records canceled by user")),
        nullptr,
        [this](int id, const QString &, ExportFile &csv) {
            if (!m_frame->fetch(P12_KIND_LOG, id, m_log.get())) return StoredDataFrame::Failed;
            StoredDataFrame::pump();
            csv << storeddata::logCsvLine(id, rec::localTime(m_log->time), rec::logText(*m_log), m_frame->delimiter(),
                                          m_frame->dateFormat());
            return StoredDataFrame::Next;
        });
}

// ---- Alarms ------------------------------------------------------------------------

void VN8MK2Data::on_btn_read_alarms_clicked()
{
    storeddata::readTable(
        m_frame,
        readPlan(P12_LIST_ALARM, tr("alarm records"), tr("Retrieving alarm log "),
                 tr("Retrieving alarms log canceled by user"), m_alarm_records, ui->table_alarms_records,
                 {ui->btn_read_alarms, ui->btn_delete_alarms, ui->btn_delete_all_alarms, ui->btn_save_alarms}, 4, 3),
        [this](int id, QStringList *cells, uint32_t *note) {
            // The alarm table has a fifth column after Note, so alarmRecordCells() builds the
            // whole row instead of dateCells() with one cell added.
            if (!m_frame->fetch(P12_KIND_ALARM, id, m_alarm.get())) return false;
            *cells = rec::alarmRecordCells(id, *m_alarm, m_frame->dateFormat());
            *note = m_alarm->note_id;
            return true;
        },
        [this](int note) { playButtonClicked(note); });
}

// Compares with the remembered row, as the identify table does, to avoid a second transfer for the
// click that made the selection.
void VN8MK2Data::on_table_alarms_records_clicked(const QModelIndex &index)
{
    if (index.row() != alarmsRow) alarmDetailedView(index.row());
}

void VN8MK2Data::alarmsChanged(const QItemSelection &, const QItemSelection &)
{
    if (layoutReady) alarmDetailedView(storeddata::selectedRows(ui->table_alarms_records).value(0, -1));
}

void VN8MK2Data::on_comboBox_gps_alarms_currentIndexChanged(int) { alarmDetailedView(alarmsRow); }

// Draws the spectrum in slot 0 and the count histories in the slots after it, then fills the
// position table. Guard, row and lock work as in identDetailedView().
void VN8MK2Data::alarmDetailedView(int row)
{
    if (row < 0 || m_frame->busy()) return;
    alarmsRow = row;
    bool ok = false;
    const int id = storeddata::rowId(m_alarm_records, row, &ok);
    if (!ok) return;
    StoredDataFrame::Lock held(m_frame);
    if (!m_frame->fetch(P12_KIND_ALARM, id, m_alarm.get())) {
        StoredDataFrame::say(tr("Could not read alarm record %1!").arg(id));
        return;
    }
    const P22_alarm_entry &e = *m_alarm;
    const int n = P22_alarm_history_count(e);
    // The spectrum's length comes from the record, not from the width of the panel, and serves as
    // both the number of counts drawn and the length of the axis.
    const int channels = P12_spectrum_channels(e.spectrum);
    const int layer = alarmsPan->currentLayerId();
    storeddata::showCounts(alarmsPan, 0, e.spectrum.counts, channels, channels, 0);
    storeddata::showSeries(alarmsPan, 1, e.gamma, n, 120);
    storeddata::showSeries(alarmsPan, 2, e.gm, n, 120);
    storeddata::showSeries(alarmsPan, 3, e.neutron, n, 120);
    alarmsPan->switchToLayer(layer);
    storeddata::fillTable(m_alarm_gps, ui->table_alarms_gps,
                          storeddata::alarmGpsRows(rec::positionOf(e), ui->comboBox_gps_alarms->currentIndex()));
}

void VN8MK2Data::on_btn_save_alarms_clicked()
{
    const StoredDataFrame::ExportPlan plan = exportPlan(QStringLiteral("alarms"), true);
    storeddata::exportCsv(
        m_frame, plan, [this] { return exportSerial(); }, QStringLiteral("alarms.csv"),
        [this] { return storeddata::alarmsCsvHeader(m_frame->delimiter()); },
        exportRun(P12_LIST_ALARM, tr("alarm records"), tr("Saving alarm log "),
                  tr("Saving alarms log canceled by user")),
        nullptr,
        [this](int id, const QString &folder, ExportFile &csv) {
            if (!m_frame->fetch(P12_KIND_ALARM, id, m_alarm.get())) return StoredDataFrame::Failed;
            StoredDataFrame::pump();
            const P22_alarm_entry &e = *m_alarm;
            csv << rec::alarmCsvLines(id, e, m_frame->delimiter(), m_frame->dateFormat());
            // Saved before the spectrum file, so the note is already dealt with when a failed
            // spectrum write stops the run.
            storeddata::saveNoteOf(m_frame, folder, e.note_id);
            QString error;
            // Named after the id stored in the record itself, not the list id the run passes in: a
            // stored id of 12 gives spect_12.spc.
            if (!storeddata::writeSpc(m_frame, QStringLiteral("%1/spect_%2.spc").arg(folder).arg(e.id),
                                      rec::alarmSpectrum(e), rec::spcStyle(), &error))
                return m_frame->stop(error);
            return StoredDataFrame::Next;
        });
}

// ---- Stabilisations and the calibration log -----------------------------------------

void VN8MK2Data::on_btn_read_stab_clicked()
{
    // The eleven cells made by stabRecordCells() match the eleven headers from createLayout().
    // There is no Note column, so noteColumn keeps its default.
    storeddata::readTable(
        m_frame,
        readPlan(P12_LIST_STAB, tr("stabilization records"), tr("Retrieving stabilization log record "),
                 tr("Retrieving stabilization log records canceled by user"), m_stab_records, ui->table_stab_records,
                 {ui->btn_read_stab, ui->btn_delete_stab, ui->btn_delete_all_stab, ui->btn_save_stab}, 11),
        [this](int id, QStringList *cells, uint32_t *) {
            if (!m_frame->fetch(P12_KIND_STAB, id, m_stab.get())) return false;
            *cells = storeddata::stabRecordCells(id, *m_stab, rec::localTime(m_stab->time), m_frame->dateFormat());
            return true;
        },
        nullptr);
}

void VN8MK2Data::on_table_stab_records_clicked(const QModelIndex &index)
{
    if (index.row() != stabRow) stabDetailedView(index.row());
}

void VN8MK2Data::stabChanged(const QItemSelection &, const QItemSelection &)
{
    // One transfer for the row, however many of its cells the selection holds.
    if (layoutReady) stabDetailedView(storeddata::selectedRows(ui->table_stab_records).value(0, -1));
}

void VN8MK2Data::stabDetailedView(int row)
{
    if (row < 0 || m_frame->busy()) return;
    // Remembered before the transfer, so a click on the same row does not repeat a read that has
    // failed.
    stabRow = row;
    bool ok = false;
    const int id = storeddata::rowId(m_stab_records, row, &ok);
    if (!ok) return;
    StoredDataFrame::Lock held(m_frame);
    if (!m_frame->fetch(P12_KIND_STAB, id, m_stab.get())) {
        StoredDataFrame::say(tr("Error downloading stab log: NOT DOWNLOADED!"));
        return;
    }
    // Slot 2 shows nothing of another entry when the expanded spectrum does not come.
    clear(m_expanded.get());
    const bool expanded = p22Protocol->getExpandedStabSpect(id, m_expanded.get());
    // The second clearing drops whatever a failed transfer may have left in the buffer; the one
    // above drops the previous entry.
    if (!expanded) clear(m_expanded.get());
    // The null pointer tells the drawing code that there is no expanded spectrum; the rest is
    // drawn from m_stab either way.
    storeddata::showStabilisation(stabPan, *m_stab, expanded ? m_expanded.get() : nullptr);
}

// Exports the table's figures alone; no spectrum files are written for stabilisations.
void VN8MK2Data::on_btn_save_stab_clicked()
{
    const StoredDataFrame::ExportPlan plan = exportPlan(QStringLiteral("stab"), true);
    const StoredDataFrame::Outcome o = storeddata::exportCsv(
        m_frame, plan, [this] { return exportSerial(); }, QStringLiteral("stab.csv"),
        [this] { return storeddata::stabCsvHeader(m_frame->delimiter()); },
        exportRun(P12_LIST_STAB, tr("stabilization records"), tr("Saving stab log "),
                  tr("Saving stab log canceled by user")),
        nullptr,
        [this](int id, const QString &, ExportFile &csv) {
            if (!m_frame->fetch(P12_KIND_STAB, id, m_stab.get())) return StoredDataFrame::Failed;
            StoredDataFrame::pump();
            csv << storeddata::stabCsvLine(id, *m_stab, rec::localTime(m_stab->time), m_frame->delimiter(),
                                           m_frame->dateFormat());
            return StoredDataFrame::Next;
        });
    if (o.indexFailed) Console::log("DEV_LOG", QStringLiteral("Download stab indices failed!"));
}

void VN8MK2Data::on_btn_read_calib_clicked()
{
    storeddata::readTable(
        m_frame,
        readPlan(P12_LIST_CALIB, tr("calibration log records"), tr("Retrieving calibration log record "),
                 tr("Retrieving calibration log records canceled by user"), m_calib_records, ui->table_calib_records,
                 {ui->btn_read_calib, ui->btn_delete_calib, ui->btn_delete_all_calib, ui->btn_save_calib}, 3),
        [this](int id, QStringList *cells, uint32_t *) {
            // The time comes through P12_calib_log_time() and not from a time field of the record,
            // as it does for the other kinds; the export below has to use the same call to show
            // the same date.
            if (!m_frame->fetch(P12_KIND_CALIB, id, m_calib.get())) return false;
            *cells = dateCells(id, rec::localTime(P12_calib_log_time(*m_calib)), m_frame->dateFormat())
                     << rec::calibText(*m_calib);
            return true;
        },
        nullptr);
}

void VN8MK2Data::on_btn_save_calib_clicked()
{
    // Always the newest first, as the table shows it.
    const StoredDataFrame::ExportPlan plan = exportPlan(QString(), false);
    storeddata::exportCsv(
        m_frame, plan, [this] { return exportSerial(); }, QStringLiteral("calib.csv"),
        [this] { return storeddata::logCsvHeader(m_frame->delimiter(), QStringLiteral("Calibration")); },
        exportRun(P12_LIST_CALIB, tr("calibration log records"), tr("Retrieving calibration log record "),
                  tr("Retrieving calibration log records canceled by user")),
        nullptr,
        [this](int id, const QString &, ExportFile &csv) {
            if (!m_frame->fetch(P12_KIND_CALIB, id, m_calib.get())) return StoredDataFrame::Failed;
            StoredDataFrame::pump();
            csv << storeddata::logCsvLine(id, rec::localTime(P12_calib_log_time(*m_calib)), rec::calibText(*m_calib),
                                          m_frame->delimiter(), m_frame->dateFormat());
            return StoredDataFrame::Next;
        });
}

// ---- Deletion and clean-up ---------------------------------------------------------

void VN8MK2Data::cleanList(int list)
{
    // Each case empties the pane of the list that was deleted, so no details of a removed record
    // stay on view. A list number without a case changes nothing.
    switch (list) {
    case P12_LIST_SURVEY: cleanDataSurvey(); break;
    case P12_LIST_IDENTIFY: cleanDataIdentify(); break;
    case P12_LIST_LOG: cleanDataLogs(); break;
    case P12_LIST_ALARM: cleanDataAlarms(); break;
    case P12_LIST_STAB: cleanDataStab(); break;
    case P12_LIST_ASSAY: cleanDataAssay(); break;
    default: break;
    }
}

// clearPane() gets the address of identRow so that it can change the remembered row along with the
// display. The lengths go by slot: 1024 for slot 0 and 256 for slot 1.
void VN8MK2Data::cleanDataIdentify()
{
    storeddata::clearPane(&identRow, {m_ident_info, m_ident_gps}, identPan, {1024, 256});
}

void VN8MK2Data::cleanDataAssay()
{
    storeddata::clearPane(&assayRow, {m_assay_info, m_assay_gps}, assayPan, {1024, 256});
}

// Three lengths of 60, one for each of the NaI, GM and neutron series.
void VN8MK2Data::cleanDataSurvey() { storeddata::clearPane(&surveyRow, {m_survey_info}, surveyPan, {60, 60, 60}); }

void VN8MK2Data::cleanDataAlarms()
{
    // The position of an alarm that is gone goes with it.
    storeddata::clearPane(&alarmsRow, {m_alarm_records, m_alarm_gps}, alarmsPan, {120});
}

// The log has neither a remembered row nor a panel, so clearing its table is enough.
void VN8MK2Data::cleanDataLogs() { storeddata::clearRows(m_log_records); }

// Passes no panel and no lengths; the remembered row and the records table are what it hands over.
void VN8MK2Data::cleanDataStab() { storeddata::clearPane(&stabRow, {m_stab_records}, nullptr, {}); }
