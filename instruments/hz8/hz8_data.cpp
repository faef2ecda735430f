#include "instruments/hz8/hz8_data.h"

#include "app/permissions.h"
#include "device/p3_protocol.h"
#include "instruments/common/stored_data_cells.h"
#include "instruments/common/stored_data_files.h"
#include "instruments/common/stored_data_frame.h"
#include "instruments/hz8/hz8_device_ui.h"
#include "instruments/hz8/hz8_records.h"
#include "protocols/hh_protocol.h"
#include "protocols/p12_protocol.h"
#include "spectrum/four_graph.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "ui_hz8_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryFile>

#include <cstring>

namespace {

const int kIdentList = P12_LIST_IDENTIFY, kAssayList = P12_LIST_ASSAY, kCoreList = P12_LIST_CORE;

template <class T>
std::unique_ptr<T> zeroed()
{
    return std::unique_ptr<T>(new T());
}

} // namespace

HZ8Data::HZ8Data(std::shared_ptr<P3Protocol> p3_, std::shared_ptr<P12Protocol> p12_, QWidget *parent)
    : QWidget(parent), ui(new Ui::HZ8Data), p3(std::move(p3_)), p12(std::move(p12_)),
      m_ident(zeroed<P12_identify_entry>()), m_ident_new(zeroed<P12_identify_entry_new>()),
      m_assay(zeroed<P12_assay_entry>()), m_assay_new(zeroed<P12_assay_entry_new>()),
      m_core(zeroed<P12_core_info_entry>())
{
    ui->setupUi(this);
    RecordStore store;
    if (p12) store = RecordStore::of(p12);
    m_frame = new StoredDataFrame(this, store, ui->tab_data);
    createLayout();
}

HZ8Data::~HZ8Data()
{
    // The pages taken out of the tab widget are no children of it.
    if (ui->tab_data->indexOf(m_ident_page) < 0) delete m_ident_page;
    if (ui->tab_data->indexOf(m_cores_page) < 0) delete m_cores_page;
}

void HZ8Data::createLayout()
{
    auto pan = [this](int channels, QLayout *layout) {
        auto *p = new SpecPan(this, 0, channels, QString(), false, 2, true);
        layout->addWidget(p);
        return p;
    };
    m_ident_pan = pan(1024, ui->layout_ident);
    m_assay_pan = pan(1024, ui->layout_assay);
    for (SpecPan *p : {m_ident_pan, m_assay_pan}) {
        p->addNamedLayer(tr("1024 channel"), 0, -1, 0, false);
        p->addNamedLayer(tr("256 channel"), 1, -1, 0, false);
        p->switchToLayer(tr("1024 channel"));
    }
    m_survey_pan = pan(60, ui->layout_survey);
    m_alarm_pan = pan(120, ui->layout_alarms);
    for (SpecPan *p : {m_survey_pan, m_alarm_pan}) {
        p->addNamedLayer(tr("NaI counts"), 0, 1024, 0, true);
        p->addNamedLayer(tr("GM counts"), 1, 1024, 0, true);
        p->graph->setXCaption(tr("time"), 0);
        p->graph->setXCaption(tr("time"), 1);
        p->switchToLayer(tr("NaI counts"));
    }
    m_stab_pan = pan(1500, ui->layout_stab);
    m_stab_pan->addNamedLayer(tr("Linear spectrum"), 0, 1024, 0, false);
    m_stab_pan->addNamedLayer(tr("Compressed spectrum"), 1, 256, 0, false);
    m_stab_pan->addNamedLayer(tr("Linear expanded spectrum"), 2, 1500, 0, false);
    m_stab_pan->switchToLayer(tr("Linear spectrum"));

    const bool master = !(Permissions::current() < Permissions::MASTER);
    ui->btn_delete_logs->setVisible(master);
    ui->btn_delete_all_logs->setVisible(master);

    auto table = [this](QTableView *view, const QStringList &headers) {
        auto *model = new QStandardItemModel(0, headers.size(), this);
        storeddata::prepareTable(view, model, headers);
        return model;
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
    m_survey_info =
        table(ui->table_info_survey, {tr("NaI"), tr("GM"), tr("Dose"), tr("Dose rate"), tr("Latitude"), tr("Longitude"),
                                      tr("Altitude"), tr("Satellites"), tr("Flags"), tr("Note")});
    m_alarm_records = table(ui->table_alarms_records, {id, date, time, tr("Note"), tr("Alarm")});
    m_alarm_gps = table(ui->table_alarms_gps, {param, value});
    ui->table_alarms_gps->verticalHeader()->hide();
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
                          ui->table_assay_gps, ui->table_assay_info, ui->table_assay_results})
        v->horizontalHeader()->setStretchLastSection(true);

    // The detail tabs keep room for their values however narrow the page's share
    // leaves them.
    ui->tabWidget_3->setMinimumWidth(360);
    ui->tabWidget_2->setMinimumWidth(360);
    ui->tabWidget->setMinimumWidth(300);
    ui->tabWidget_4->setMinimumWidth(440);

    setSplitterSizes();

    connect(ui->table_ident_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HZ8Data::identChanged);
    connect(ui->table_assay_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HZ8Data::assayChanged);
    connect(ui->table_core_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HZ8Data::coreChanged);

    m_ident_page = ui->tab_data->widget(0);
    m_cores_page = ui->tab_data->widget(7);

    checkFirmware();
    m_layout_ready = true;
}

void HZ8Data::setSplitterSizes()
{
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
        m_shown = true;
        setSplitterSizes();
    }
    QWidget::showEvent(event);
}

void HZ8Data::checkFirmware()
{
    P12_versions v;
    std::memset(&v, 0, sizeof v);
    bool fresh = false;
    if (p12 && p12->getVersions(v) &&
        hz8records::firmwareStoresExtendedKinds(hh::readText(v.text, int(sizeof v.text)), &fresh)) {
        m_download_new = fresh;
        return;
    }
    m_download_new = false;
    StoredDataFrame::say(QStringLiteral("Could not get fw version!\n"));
}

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
    if (tabs->indexOf(m_ident_page) >= 0) tabs->removeTab(tabs->indexOf(m_ident_page));
    if (tabs->indexOf(m_cores_page) >= 0) tabs->removeTab(tabs->indexOf(m_cores_page));
    if (P12_has_identification(params)) tabs->insertTab(0, m_ident_page, tr("Identify"));
    const bool cores = params.core_mode != 0;
    ui->btn_save_cores->setVisible(cores);
    if (cores) tabs->insertTab(tabs->count(), m_cores_page, tr("Cores"));
    if (tabs->indexOf(current) >= 0) tabs->setCurrentWidget(current);
}

QString HZ8Data::getModel()
{
    P12_params params;
    std::memset(&params, 0, sizeof params);
    if (!p12 || !p12->getParams(params)) return QStringLiteral("hz8");
    // The device tab's model name without its dash: "hz8", "bw73", "bw74".
    return HZ8DeviceUI::modelName(params).toLower().remove(QLatin1Char('-'));
}

void HZ8Data::loadSettings() { m_frame->loadSettings(); }

int HZ8Data::rowId(QStandardItemModel *model, int row, bool *ok) const
{
    *ok = false;
    if (row < 0 || row >= model->rowCount()) return 0;
    return model->index(row, 0).data().toString().toInt(ok, 10);
}

void HZ8Data::fillTable(QStandardItemModel *model, QTableView *table, const QList<QStringList> &rows)
{
    storeddata::clearRows(model);
    for (const QStringList &r : rows) storeddata::insertRow(model, model->rowCount(), r);
    table->resizeColumnsToContents();
}

void HZ8Data::addPlayButton(QTableView *table, QStandardItemModel *model, int row, int column, uint32_t noteId)
{
    auto *play = new QPushButton(tr("Play"));
    table->setIndexWidget(model->index(row, column), play);
    connect(play, &QPushButton::clicked, this, [this, noteId] { playButtonClicked(int(noteId)); });
}

void HZ8Data::playButtonClicked(int noteId) { m_frame->playNote(noteId); }

void HZ8Data::showBlock(SpecPan *pan, int slot, const P12_spectrum_data &times, const P12_spectrum_data &counts,
                        const P12_spectrum_data &calibration, int channels)
{
    std::unique_ptr<TGraphSpectrum> g = zeroed<TGraphSpectrum>();
    g->liveTime = int64_t(times.live_time);
    g->clockTime = int64_t(times.clock_time);
    for (int i = 0; i < 3; ++i) g->a3[i] = calibration.calibration[i];
    g->fwhm = float(times.fwhm_cs137) / 100.0f;
    g->channels = channels;
    for (int i = 0; i < channels && i < 1024; ++i) g->data[i] = int32_t(counts.counts[i]);
    pan->graph->showSpectrum(slot, g.get(), nullptr);
}

void HZ8Data::emptySlot(SpecPan *pan, int slot, int channels)
{
    std::unique_ptr<TGraphSpectrum> g = zeroed<TGraphSpectrum>();
    g->channels = channels;
    pan->graph->showSpectrum(slot, g.get(), nullptr);
}

// ---- Identifications ---------------------------------------------------------------

// The Identify and Assay tabs: records with two spectra and a voice note, and
// their extended kind with the position in double precision.

HZ8Data::SpectrumTab HZ8Data::identTab() const
{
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

void HZ8Data::setButtons(const QList<QWidget *> &buttons, bool enabled)
{
    for (QWidget *b : buttons) b->setEnabled(enabled);
}

template <class Rec>
void HZ8Data::readRecords(const SpectrumTab &t, Rec *rec)
{
    if (m_frame->busy()) return;
    setButtons(t.buttons, false);
    loadSettings();
    storeddata::clearRows(t.records);
    storeddata::resetColumns(t.table);
    StoredDataFrame::Run run;
    run.list = t.list;
    run.what = t.what;
    run.label = t.readLabel;
    run.cancelLine = t.readCancel;
    run.progressEvents = true;
    m_frame->run(run, [&](int, int id) {
        if (!m_frame->fetch(t.kind, id, rec)) return StoredDataFrame::Failed;
        StoredDataFrame::pump();
        const QDateTime time = storeddata::fromSeconds(rec->time);
        const int row = t.records->rowCount();
        storeddata::insertRow(t.records, row,
                              {QString::number(id), storeddata::dateCell(time, m_frame->dateFormat()),
                               storeddata::timeCell(time), QString()});
        if (rec->note_id != 0) addPlayButton(t.table, t.records, row, 3, rec->note_id);
        storeddata::fitRow(t.table, row);
        storeddata::centreCells(t.records, row, 4);
        return StoredDataFrame::Next;
    });
    setButtons(t.buttons, true);
}

template <class Rec, class Ext>
bool HZ8Data::fetchRecord(const SpectrumTab &t, int id, Rec *rec, Ext *ext)
{
    return m_frame->fetch(t.kind, id, rec) && (!m_download_new || m_frame->fetch(t.extKind, id, ext));
}

template <class Rec, class Ext>
const Rec *HZ8Data::viewRecord(const SpectrumTab &t, int row, int *remembered, Rec *rec, Ext *ext)
{
    bool ok = false;
    const int id = rowId(t.records, row, &ok);
    if (!ok) return nullptr;
    *remembered = row;
    if (!fetchRecord(t, id, rec, ext)) {
        StoredDataFrame::say(t.viewFailed.arg(id));
        return nullptr;
    }
    // The 256-channel slot takes the 1024 block's times and FWHM and its own calibration.
    const int layer = t.pan->currentLayerId();
    showBlock(t.pan, 1, rec->spectrum_1024, rec->spectrum_256, rec->spectrum_256, 255);
    showBlock(t.pan, 0, rec->spectrum_1024, rec->spectrum_1024, rec->spectrum_1024, 1024);
    t.pan->switchToLayer(layer);
    return rec;
}

template <class Rec, class Ext>
void HZ8Data::exportRecords(const SpectrumTab &t, Rec *rec, Ext *ext, const QString &header,
                            const std::function<QString(int, const Rec &, const hz8records::Position &)> &text)
{
    StoredDataFrame::ExportPlan plan;
    plan.prefix = getModel();
    plan.subfolder = t.folder;
    plan.askOrder = t.askOrder;
    const StoredDataFrame::ExportTarget target =
        m_frame->beginExport(plan, [this] { return p3 ? p3->getSerial() : QString(); });
    if (!target.ok) return;
    const QString folder = target.folder.left(target.folder.size() - 1);
    storeddata::ExportFile csv;
    if (!csv.open(target.folder + t.file)) {
        StoredDataFrame::say(csv.error());
        m_frame->critical(tr("Export"), csv.error());
        return;
    }
    csv << header;
    StoredDataFrame::Run run;
    run.list = t.list;
    run.what = t.what;
    run.label = t.saveLabel;
    run.cancelLine = t.saveCancel;
    run.order = target.descending || !t.askOrder ? StoredDataFrame::FromEnd : StoredDataFrame::FromStart;
    run.progressEvents = true;
    run.exporting = true;
    const auto o = m_frame->run(run, [&](int, int id) {
        if (!fetchRecord(t, id, rec, ext)) return StoredDataFrame::Failed;
        StoredDataFrame::pump();
        csv << text(id, *rec, hz8records::positionOf(*rec, m_download_new ? ext : nullptr));
        QString error;
        if (!writeRecordSpectra(folder, id, rec->spectrum_1024, rec->spectrum_256, &error)) return m_frame->stop(error);
        if (rec->note_id != 0 &&
            !m_frame->saveNote(int(rec->note_id), QStringLiteral("%1/note_%2.ogg").arg(folder).arg(rec->note_id),
                               &error)) {
            StoredDataFrame::say(error);
            m_frame->report(error);
        }
        return StoredDataFrame::Next;
    });
    if (o.stopped) {
        csv.discard();
        return;
    }
    if (!csv.commit()) {
        StoredDataFrame::say(csv.error());
        m_frame->critical(tr("Export"), csv.error());
    }
}

bool HZ8Data::writeRecordSpectra(const QString &folder, int id, const P12_spectrum_data &s1024,
                                 const P12_spectrum_data &s256, QString *error)
{
    storeddata::SpcSpectrum s;
    s.liveTime = s1024.live_time;
    s.clockTime = s1024.clock_time;
    s.fwhm = double(s1024.fwhm_cs137);
    s.counts = reinterpret_cast<const int32_t *>(s1024.counts);
    s.channels = 1024;
    for (int i = 0; i < 3; ++i) s.a[i] = double(s1024.calibration[i]);
    if (!storeddata::writeSpc(QStringLiteral("%1/spectrum_1024_id_%2.spc").arg(folder).arg(id), s,
                              storeddata::SpcStyle(), error))
        return false;
    s.counts = reinterpret_cast<const int32_t *>(s256.counts);
    s.channels = 256;
    for (int i = 0; i < 3; ++i) s.a[i] = double(s256.calibration[i]);
    return storeddata::writeSpc(QStringLiteral("%1/spectrum_256_id_%2.spc").arg(folder).arg(id), s,
                                storeddata::SpcStyle(), error);
}

// ---- Identifications ---------------------------------------------------------------

void HZ8Data::on_btn_read_ident_clicked() { readRecords(identTab(), m_ident.get()); }

void HZ8Data::identChanged(const QItemSelection &, const QItemSelection &)
{
    if (m_layout_ready) identDetailedView(storeddata::selectedRows(ui->table_ident_records).value(0, -1));
}

void HZ8Data::on_comboBox_gps_ident_currentIndexChanged(int) { identDetailedView(m_ident_row); }

void HZ8Data::identDetailedView(int row)
{
    if (m_frame->busy()) return;
    StoredDataFrame::Lock held(m_frame);
    const P12_identify_entry *e = viewRecord(identTab(), row, &m_ident_row, m_ident.get(), m_ident_new.get());
    if (!e) return;
    const hz8records::Position p = hz8records::positionOf(*e, m_download_new ? m_ident_new.get() : nullptr);
    fillTable(m_ident_gps, ui->table_ident_gps, hz8records::gpsRows(p, ui->comboBox_gps_ident->currentIndex(), false));
    fillTable(m_ident_info, ui->table_ident_info, hz8records::identifyInfoRows(*e));
    fillTable(m_ident_nuclides, ui->table_ident_nuclides, hz8records::nuclideRows(e->results));
    fillTable(m_ident_peaks, ui->table_ident_peaks, hz8records::peakRows(e->results));
}

void HZ8Data::on_btn_save_ident_clicked()
{
    exportRecords<P12_identify_entry, P12_identify_entry_new>(
        identTab(), m_ident.get(), m_ident_new.get(), QString(),
        [this](int id, const P12_identify_entry &e, const hz8records::Position &p) {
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

void HZ8Data::assayDetailedView(int row)
{
    if (m_frame->busy()) return;
    StoredDataFrame::Lock held(m_frame);
    const P12_assay_entry *e = viewRecord(assayTab(), row, &m_assay_row, m_assay.get(), m_assay_new.get());
    if (!e) return;
    const hz8records::Position p = hz8records::positionOf(*e, m_download_new ? m_assay_new.get() : nullptr);
    fillTable(m_assay_gps, ui->table_assay_gps, hz8records::gpsRows(p, ui->comboBox_gps_assay->currentIndex(), true));
    fillTable(m_assay_info, ui->table_assay_info, hz8records::assayInfoRows(*e));
    fillTable(m_assay_results, ui->table_assay_results, hz8records::assayResultRows(e->results));
}

void HZ8Data::on_btn_save_assay_clicked()
{
    loadSettings();
    exportRecords<P12_assay_entry, P12_assay_entry_new>(
        assayTab(), m_assay.get(), m_assay_new.get(), hz8records::assayCsvHeader(m_frame->delimiter()),
        [this](int id, const P12_assay_entry &e, const hz8records::Position &p) {
            return hz8records::assayCsvLine(id, e, p, m_frame->delimiter(), m_frame->dateFormat());
        });
}

// ---- Core logs ---------------------------------------------------------------------

void HZ8Data::on_btn_read_cores_clicked()
{
    if (m_frame->busy()) return;
    loadSettings();
    const QList<QWidget *> cores = {ui->btn_read_cores, ui->btn_delete_cores, ui->btn_delete_all_cores,
                                    ui->btn_save_cores};
    setButtons(cores, false);
    storeddata::clearRows(m_core_records);
    storeddata::resetColumns(ui->table_core_records);
    StoredDataFrame::Run run;
    run.list = kCoreList;
    run.what = tr("core logs");
    run.label = tr("Retrieving cores log record ");
    run.cancelLine = tr("Retrieving cores log records canceled by user");
    m_frame->run(run, [this](int, int id) {
        if (!m_frame->fetch(P12_KIND_CORE, id, m_core.get())) return StoredDataFrame::Failed;
        StoredDataFrame::pump();
        QVector<int> ids;
        if (!m_frame->fetchIds(P12_KIND_CORE_ASSAYS, id, &ids)) return StoredDataFrame::Failed;
        StoredDataFrame::pump();
        const int row = m_core_records->rowCount();
        storeddata::insertRow(m_core_records, row,
                              hz8records::coreRecordCells(id, *m_core, ids.size(), m_frame->dateFormat()));
        storeddata::fitRow(ui->table_core_records, row);
        storeddata::centreCells(m_core_records, row, 10);
        return StoredDataFrame::Next;
    });
    setButtons(cores, true);
    if (m_core_records->rowCount() > 0) ui->table_core_records->setCurrentIndex(m_core_records->index(0, 1));
}

void HZ8Data::coreChanged(const QItemSelection &, const QItemSelection &)
{
    if (m_layout_ready) coreDetailedView(storeddata::selectedRows(ui->table_core_records).value(0, -1));
}

void HZ8Data::showCoreSeries(const QVector<double> &depth, const QVector<double> (&series)[5])
{
    ui->graph_core->clearInformation();
    ui->graph_core->setData(0, depth, series[0]);
    ui->graph_core->setData(1, depth, series[1]);
    ui->graph_core->setData(2, depth, series[2]);
    ui->graph_core->setData(4, depth, series[4]);
    ui->graph_core->setData(3, depth, series[3]);
}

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
    run.useIds = true;
    run.order = StoredDataFrame::FromStart;
    m_frame->run(run, [&](int, int mid) {
        if (!m_frame->fetch(P12_KIND_ASSAY, mid, m_assay.get())) return StoredDataFrame::Failed;
        StoredDataFrame::pump();
        const hz8records::CoreMeasurement m = hz8records::coreMeasurement(*m_assay);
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
    showCoreSeries(depth, series);
}

bool HZ8Data::saveCorePdf(const QString &path, const QString &title, QString *error)
{
    // Written under a name of its own first, so that a failure leaves no part of a plot.
    QTemporaryFile tmp(QFileInfo(path).absolutePath() + QStringLiteral("/.core_plot_XXXXXX.pdf"));
    if (!tmp.open()) {
        *error = tr("Could not write the file %1: %2").arg(QDir::toNativeSeparators(path), tmp.errorString());
        return false;
    }
    tmp.close();
    if (!ui->graph_core->saveToPdf(tmp.fileName(), title)) {
        *error = tr("Could not write the file %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QFile::remove(path);
    if (!QFile::rename(tmp.fileName(), path)) {
        *error = tr("Could not write the file %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    tmp.setAutoRemove(false);
    return true;
}

void HZ8Data::on_btn_save_cores_clicked()
{
    StoredDataFrame::ExportPlan plan;
    plan.prefix = getModel();
    plan.subfolder = QStringLiteral("cores");
    plan.lineFeed = true;
    const StoredDataFrame::ExportTarget target =
        m_frame->beginExport(plan, [this] { return p3 ? p3->getSerial() : QString(); });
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
    m_frame->run(run, [&](int, int id) {
        QVector<int> ids;
        if (!m_frame->fetchIds(P12_KIND_CORE_ASSAYS, id, &ids)) return StoredDataFrame::Failed;
        if (ids.isEmpty()) return StoredDataFrame::Next;
        if (!m_frame->fetch(P12_KIND_CORE, id, m_core.get())) return StoredDataFrame::Failed;
        const P12_core_info_entry header = *m_core;
        storeddata::ExportFile csv;
        const QString csvPath = target.folder + QStringLiteral("core_log_id_%1.csv").arg(header.id);
        if (!csv.open(csvPath)) return m_frame->stop(csv.error());
        csv << hz8records::coreCsvHead(header, ids.size(), m_frame->delimiter());
        QVector<double> depth, series[5];
        for (int mid : ids) {
            const bool whole = m_frame->fetch(P12_KIND_ASSAY, mid, m_assay.get());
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
            csv << hz8records::coreCsvLine(m, m_frame->delimiter());
            depth << m.depth;
            series[0] << m.k;
            series[1] << m.u;
            series[2] << m.th;
            series[3] << double(m.cps);
            series[4] << m.api;
            StoredDataFrame::pump();
            if (m_frame->progressDialog()->wasCanceled()) break;
        }
        csv << hz8records::coreCsvTail(m_frame->delimiter());
        showCoreSeries(depth, series);
        const QString date = storeddata::dateCell(storeddata::fromSeconds(header.time), m_frame->dateFormat());
        ui->graph_core->setInformation(hz8records::coreText(header.company, int(sizeof header.company)),
                                       hz8records::coreText(header.well, int(sizeof header.well)),
                                       hz8records::coreText(header.core, int(sizeof header.core)),
                                       hz8records::coreText(header.engineer, int(sizeof header.engineer)), date);
        QString error;
        if (!saveCorePdf(target.folder + QStringLiteral("picture_core_id_%1.pdf").arg(header.id),
                         hz8records::corePlotTitle(header, m_frame->dateFormat()), &error))
            return m_frame->stop(error);
        if (!csv.commit()) return m_frame->stop(csv.error());
        return StoredDataFrame::Next;
    });
    ui->graph_core->clearData();
    ui->graph_core->clearInformation();
    if (m_core_row >= 0 && m_core_row < m_core_records->rowCount()) {
        const int row = m_core_row;
        ui->table_core_records->setCurrentIndex(m_core_records->index(row, 0));
        coreDetailedView(row);
    }
}

void HZ8Data::on_btn_delete_cores_clicked()
{
    if (m_frame->busy()) return;
    if (QMessageBox::warning(this, tr("Warning"), tr("Do you really want to delete core log?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    deleteItem(ui->table_core_records, kCoreList);
}

void HZ8Data::on_btn_delete_all_cores_clicked()
{
    if (m_frame->busy()) return;
    if (QMessageBox::warning(this, tr("Warning"), tr("Do you really want to delete all core logs?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    deleteAllItems(ui->table_core_records, kCoreList);
}

// ---- Deletion and clean-up ---------------------------------------------------------

void HZ8Data::deleteItem(QTableView *table, int list)
{
    m_frame->deleteSelected(table, list, [this, list] { cleanList(list); });
}

void HZ8Data::deleteAllItems(QTableView *table, int list)
{
    m_frame->deleteAll(table, list, [this, list] { cleanList(list); });
}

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

void HZ8Data::on_btn_delete_ident_clicked() { deleteItem(ui->table_ident_records, P12_LIST_IDENTIFY); }
void HZ8Data::on_btn_delete_all_ident_clicked() { deleteAllItems(ui->table_ident_records, P12_LIST_IDENTIFY); }
void HZ8Data::on_btn_delete_assay_clicked() { deleteItem(ui->table_assay_records, P12_LIST_ASSAY); }
void HZ8Data::on_btn_delete_all_assay_clicked() { deleteAllItems(ui->table_assay_records, P12_LIST_ASSAY); }
void HZ8Data::on_btn_delete_survey_clicked() { deleteItem(ui->table_survey_records, P12_LIST_SURVEY); }
void HZ8Data::on_btn_delete_all_survey_clicked() { deleteAllItems(ui->table_survey_records, P12_LIST_SURVEY); }
void HZ8Data::on_btn_delete_stab_clicked() { deleteItem(ui->table_stab_records, P12_LIST_STAB); }
void HZ8Data::on_btn_delete_all_stab_clicked() { deleteAllItems(ui->table_stab_records, P12_LIST_STAB); }
void HZ8Data::on_btn_delete_calib_clicked() { deleteItem(ui->table_calib_records, P12_LIST_CALIB); }
void HZ8Data::on_btn_delete_all_calib_clicked() { deleteAllItems(ui->table_calib_records, P12_LIST_CALIB); }
void HZ8Data::on_btn_delete_logs_clicked() { deleteItem(ui->table_logs_records, P12_LIST_LOG); }
void HZ8Data::on_btn_delete_all_logs_clicked() { deleteAllItems(ui->table_logs_records, P12_LIST_LOG); }
void HZ8Data::on_btn_delete_alarms_clicked() { deleteItem(ui->table_alarms_records, P12_LIST_ALARM); }
void HZ8Data::on_btn_delete_all_alarms_clicked() { deleteAllItems(ui->table_alarms_records, P12_LIST_ALARM); }

void HZ8Data::cleanDataIdentify()
{
    m_ident_row = -1;
    storeddata::clearRows(m_ident_info);
    storeddata::clearRows(m_ident_gps);
    emptySlot(m_ident_pan, 0, 1024);
    emptySlot(m_ident_pan, 1, 256);
    m_ident_pan->switchToLayer(0);
}

void HZ8Data::cleanDataAssay()
{
    m_assay_row = -1;
    storeddata::clearRows(m_assay_info);
    storeddata::clearRows(m_assay_gps);
    emptySlot(m_assay_pan, 0, 1024);
    emptySlot(m_assay_pan, 1, 256);
    m_assay_pan->switchToLayer(0);
}

void HZ8Data::cleanDataSurvey()
{
    m_survey_row = -1;
    storeddata::clearRows(m_survey_info);
    for (int slot = 0; slot < 3; ++slot) emptySlot(m_survey_pan, slot, 60);
    m_survey_pan->switchToLayer(0);
}

void HZ8Data::cleanDataAlarms()
{
    m_alarm_row = -1;
    storeddata::clearRows(m_alarm_gps);
    emptySlot(m_alarm_pan, 0, 120);
    m_alarm_pan->switchToLayer(0);
}

void HZ8Data::cleanDataLogs() {}

void HZ8Data::cleanDataStab()
{
    emptySlot(m_stab_pan, 0, 1024);
    emptySlot(m_stab_pan, 1, 256);
    emptySlot(m_stab_pan, 2, 1500);
    m_stab_pan->switchToLayer(0);
}

void HZ8Data::cleanDataCore()
{
    m_core_row = -1;
    storeddata::clearRows(m_core_info);
    ui->graph_core->clearData();
    ui->graph_core->clearInformation();
}
