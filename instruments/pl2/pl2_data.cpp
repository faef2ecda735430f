/*
 * Builds the PL-2 stored-data page and moves records from the device into its tables and export
 * files. A Tab describes one record list; readRecords and exportRecords run the same steps for
 * whichever Tab they get and leave what differs to its callbacks. m_frame holds the transfers, the
 * loop over the ids and the deletions, and calls back here for each record or clean-up. tabFor
 * supplies only widgets, folder and column settings, so record size, labels and callbacks have to
 * be added before a run. Reading and exporting both refuse while the frame is busy.
 */
#include "instruments/pl2/pl2_data.h"

#include "app/permissions.h"
#include "device/p3_protocol.h"
#include "instruments/common/storeddata/cells.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/page.h"
#include "instruments/pl2/pl2_records.h"
#include "protocols/p11_protocol.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "ui_pl2_data.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

#include <algorithm>
#include <vector>

using storeddata::RecordStore;
using storeddata::StoredDataFrame;

PL2Data::PL2Data(std::shared_ptr<P3Protocol> p3_, std::shared_ptr<P11Protocol> p11_)
    : QWidget(nullptr), ui(new Ui::PL2Data), p3(std::move(p3_)), p11(std::move(p11_))
{
    ui->setupUi(this);
    RecordStore store;
    // Without a P11 protocol the frame gets a default-constructed store, so the page can still be
    // built.
    if (p11) store = RecordStore::of(p11);
    m_frame = new StoredDataFrame(this, store, ui->tab_data);
    // The PL-2 announces no item count for a note: the transfer and its bytes say
    // whether it arrived.
    m_frame->setNoteAnnounced(false);
    createLayout();
}

PL2Data::~PL2Data() = default;

// Builds graphs, then tables, then connections. The order matters at the end: a Qt view has no
// selection model until it has a model, so the selectionChanged connections must follow the table
// set-up.
void PL2Data::createLayout()
{
    auto pan = [this](int channels, QLayout *host) { return storeddata::addPanel(this, channels, host); };
    m_ident_pan = pan(1024, ui->layout_identify);
    m_ident_pan->addNamedLayer(tr("1024 channel"), 0, -1, 0, false);
    m_ident_pan->addNamedLayer(tr("256 channel"), 1, -1, 0, false);
    // The layer is chosen by its caption, so this text has to stay the same as the one given to
    // addNamedLayer, translation included.
    m_ident_pan->switchToLayer(tr("1024 channel"));

    m_survey_pan = pan(60, ui->layout_survey);
    m_alarm_pan = pan(120, ui->layout_alarms);
    // Both panels share one slot order: 0 gamma, 1 GM, 2 neutron. Their lengths, 60 and 120, come
    // back in cleanDataSurvey and cleanDataAlarms and have to be changed together with them.
    for (SpecPan *p : {m_survey_pan, m_alarm_pan}) {
        p->addNamedLayer(tr("Gamma counts"), 0, 1024, 0, true);
        p->addNamedLayer(tr("GM counts"), 1, 1024, 0, true);
        p->addNamedLayer(tr("Neutron counts"), 2, 1024, 0, true);
        for (int slot = 0; slot < 3; ++slot) p->graph->setXCaption(tr("time"), size_t(slot));
        p->switchToLayer(tr("Gamma counts"));
    }

    m_ident_spect_pan = pan(120, ui->layout_ident_spect);
    const struct {
        const char *name;
        int channels;
    } responder[] = {{"Sample 1024 channels", 1024},      {"Sample 256 channels", 256},
                     {"Backgorund 1024 channels", 1024},  {"Backgorund 256 channels", 256},
                     {"Calibration 1024 channels", 1024}, {"Calibration 256 channels", 256}};
    // The table's index is the slot: each kind of spectrum takes two slots, the even one with 1024
    // channels and the odd one with 256. Slot 3, for instance, is the second kind at 256 channels.
    for (int slot = 0; slot < 6; ++slot)
        m_ident_spect_pan->addNamedLayer(tr(responder[slot].name), slot, responder[slot].channels, 0, true);
    m_ident_spect_pan->switchToLayer(tr("Sample 1024 channels"));

    applyUserMode();

    auto table = [this](QTableView *view, const QStringList &headers) {
        return storeddata::addTable(this, view, headers);
    };
    const QString id = tr("Id"), date = tr("Date"), time = tr("Time"), param = tr("Parameter"), value = tr("Value");
    const QStringList nuclides = {tr("Name"), tr("Category"), tr("Confidence")};
    // In the record tables the id must stay the first column: readRecords writes it itself and
    // appends the texts of the Tab's cells callback, which therefore have to follow the order of
    // the remaining headers.
    table(ui->table_identify_records, {id, date, time, tr("Note"), tr("Nuclides")});
    table(ui->table_identify_gps, {param, value});
    table(ui->table_identify_nuclides, nuclides);
    table(ui->table_identify_info, {param, value});
    table(ui->table_survey_records, {id, date, time});
    table(ui->table_info_survey,
          {time, tr("NaI-cps"), tr("GM"), tr("Neutron"), tr("Dose"), tr("Dose rate"), tr("Latitude"), tr("Longitude"),
           tr("Altitude"), tr("Satellites"), tr("Flags"), tr("Note")});
    table(ui->table_alarms_records, {id, date, time, tr("Note"), tr("Alarm")});
    table(ui->table_alarms_gps, {param, value});
    table(ui->table_logs_records, {id, date, time, tr("Text")});
    table(ui->table_stab_records, {id, date, time, tr("Stabilization"), tr("Stab. state"), tr("Result")});
    table(ui->table_calib_records, {id, date, time, tr("Calibration")});
    table(ui->table_users, {id, tr("Name"), tr("Phone")});
    table(ui->table_ident_spect_records, {id, date, time});
    table(ui->table_ident_spect_gps, {param, value});
    table(ui->table_ident_spect_nuclides, nuclides);
    table(ui->table_ident_spect_meta_data, {param, value});
    table(ui->table_ident_spect_info, {param, value});
    for (QTableView *v : {ui->table_identify_gps, ui->table_alarms_gps, ui->table_ident_spect_gps})
        v->verticalHeader()->hide();

    ui->frame_update_users->setEnabled(false);
    // The captions of the record tabs whole, and room for the detail values however
    // narrow the page's share leaves the detail tabs.
    ui->tab_data->setElideMode(Qt::ElideNone);
    // On a low window the record tabs scroll rather than hold the window up.
    ui->tab_data->setUsesScrollButtons(true);
    // Every caption of a detail tab bar in view, without scroll buttons.
    for (QTabWidget *t : {ui->tabWidget_identify, ui->tabWidget_alarms, ui->tabWidget_ident_spect})
        t->setMinimumWidth(std::max(t == ui->tabWidget_alarms ? 300 : 360, t->tabBar()->sizeHint().width() + 12));
    setSplitterSizes();

    // The permission level can change while the page is open, so it is read again at each change
    // of tab as well as at each show.
    connect(ui->tab_data, &QTabWidget::currentChanged, this, [this] { applyUserMode(); });
    connect(ui->table_identify_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PL2Data::identifyChanged);
    connect(ui->table_survey_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PL2Data::surveyChanged);
    connect(ui->table_alarms_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PL2Data::alarmsChanged);
    connect(ui->table_ident_spect_records->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PL2Data::identSpectChanged);
}

void PL2Data::setSplitterSizes()
{
    // Whole tenths are enough, since QSplitter spreads the space it has in proportion to the sizes
    // given. At a height of 605, h is 60 and the first group gets 180 and 420, a 3 to 7 split.
    const int h = height() / 10, w = width() / 10;
    for (QSplitter *s : {ui->splitter_identify, ui->splitter_alarms, ui->splitter_ident_spect})
        s->setSizes({3 * h, 7 * h});
    ui->splitter_survey->setSizes({4 * h, 6 * h});
    for (QSplitter *s : {ui->splitter_identify2, ui->splitter_alarms2, ui->splitter_ident_spect2})
        s->setSizes({8 * w, 2 * w});
    ui->splitter_survey2->setSizes({5 * w, 5 * w});
}

void PL2Data::showEvent(QShowEvent *event)
{
    // The shares again at the size the page is first shown at, which the form's
    // size at construction is not.
    if (!m_shown) {
        // Set once and not reset here, so that hiding and showing the page again keeps the
        // splitter positions the user has dragged.
        m_shown = true;
        setSplitterSizes();
    }
    applyUserMode();
    QWidget::showEvent(event);
}

void PL2Data::applyUserMode()
{
    // Every level not below MASTER counts as master. The buttons are hidden rather than disabled,
    // because readRecords enables all buttons of its Tab after a run, which leaves visibility as
    // it is.
    const bool master = !(Permissions::current() < Permissions::MASTER);
    ui->btn_delete_logs->setVisible(master);
    ui->btn_delete_all_logs->setVisible(master);
}

// ---- Cells and tables ------------------------------------------------------------------

QString PL2Data::dateCell(uint32_t seconds) { return pl2records::dateCell(seconds); }

QString PL2Data::timeCell(uint32_t seconds) { return pl2records::timeCell(seconds); }

QString PL2Data::dateTimeField(uint32_t seconds) { return pl2records::dateTimeField(seconds); }

QAbstractItemModel *PL2Data::modelOf(QTableView *table)
{
    // Null comes back both for a null table and for a view without a model; readRecords refuses a
    // Tab with either.
    return table ? table->model() : nullptr;
}

PL2Data::Tab PL2Data::tabFor(int list) const
{
    // Describes a list by its P11 code. An unknown code leaves the table and the buttons at their
    // defaults. The buttons named here are the ones readRecords switches off during a run, so a
    // new button that acts on a list belongs in its set.
    Tab t;
    t.list = list;
    switch (list) {
    case P11_LIST_IDENTIFY:
        t.table = ui->table_identify_records;
        t.buttons = {ui->btn_read_identify, ui->btn_delete_identify, ui->btn_delete_all_identify,
                     ui->btn_save_identify};
        t.centred = 4;
        t.subfolder = QStringLiteral("ident");
        t.serialFrom = 3;
        break;
    case P11_LIST_SURVEY:
        t.table = ui->table_survey_records;
        t.buttons = {ui->btn_read_survey, ui->btn_delete_survey, ui->btn_delete_all_survey, ui->btn_save_survey};
        t.centred = 3;
        t.subfolder = QStringLiteral("survey");
        break;
    case P11_LIST_ALARM:
        t.table = ui->table_alarms_records;
        t.buttons = {ui->btn_read_alarms, ui->btn_delete_alarms, ui->btn_delete_all_alarms, ui->btn_save_alarms};
        t.centred = 4;
        t.subfolder = QStringLiteral("alarms");
        break;
    case P11_LIST_LOG:
        t.table = ui->table_logs_records;
        t.buttons = {ui->btn_read_logs, ui->btn_delete_logs, ui->btn_delete_all_logs, ui->btn_save_logs};
        t.centred = 3;
        break;
    case P11_LIST_STAB:
        t.table = ui->table_stab_records;
        t.buttons = {ui->btn_read_stab, ui->btn_delete_stab, ui->btn_delete_all_stab, ui->btn_save_stab};
        t.centred = 3;
        break;
    case P11_LIST_CALIB:
        t.table = ui->table_calib_records;
        t.buttons = {ui->btn_read_calib, ui->btn_delete_calib, ui->btn_delete_all_calib, ui->btn_save_calib};
        t.centred = 3;
        break;
    case P11_LIST_USERS:
        t.table = ui->table_users;
        t.buttons = {ui->btn_read_users, ui->btn_create_user, ui->btn_edit_user, ui->btn_delete_user,
                     ui->btn_delete_all_users};
        t.centred = 3;
        break;
    case P11_LIST_IDENT_SPECTRA:
        t.table = ui->table_ident_spect_records;
        // The export button keeps its state while the list is read.
        t.buttons = {ui->btn_read_ident_spect, ui->btn_delete_ident_spect, ui->btn_delete_all_ident_spect};
        t.centred = 3;
        t.subfolder = QStringLiteral("first_respond");
        t.serialFrom = 3;
        break;
    default: break;
    }
    // Taken from the chosen table in one place, so that model and table cannot disagree.
    t.model = modelOf(t.table);
    return t;
}

// ---- The common download and export procedures ------------------------------------------

StoredDataFrame::Outcome PL2Data::readRecords(const Tab &t)
{
    // Replaces the table's rows with the records on the device. The checks come before any change,
    // so a refused call leaves the old rows standing; once past them the old rows are gone, even
    // if the run then fails or is cancelled.
    StoredDataFrame::Outcome o;
    if (m_frame->busy() || !t.model || !t.table || t.recordSize <= 0) {
        o.refused = true;
        return o;
    }
    // Off for the whole run, so that no click starts another action on a list that is being
    // refilled.
    for (QWidget *b : t.buttons) b->setEnabled(false);
    storeddata::clearRows(t.model);
    storeddata::resetColumns(t.table);
    t.table->horizontalHeader()->setStretchLastSection(false);
    // One buffer serves all records of the run and is overwritten by the next fetch, so the
    // callbacks must not keep the pointer they are given.
    std::vector<char> record(size_t(t.recordSize), 0);
    StoredDataFrame::Run run;
    run.list = t.list;
    run.what = t.what;
    run.label = t.readLabel;
    run.cancelLine = t.readCancel;
    run.indexFailLine = t.indexFailLine;
    run.progressEvents = true;
    o = m_frame->run(run, [&](int, int id) {
        // A Tab with its own fetch replaces the frame's transfer by kind. A failed record returns
        // before the row is inserted and so leaves no trace in the table.
        const bool whole = t.fetch ? t.fetch(id, record.data()) : m_frame->fetch(t.kind, id, record.data(), t.recordSize);
        // The frame tells each failed record and why.
        if (!whole) return StoredDataFrame::Failed;
        StoredDataFrame::pump();
        // The row is the table's current length, not the record's place in the index, so failures
        // leave no gaps: with ids 4, 5 and 6 where 5 fails, 4 is in row 0 and 6 in row 1.
        const int row = t.model->rowCount();
        QStringList cells{QString::number(id)};
        if (t.cells) cells << t.cells(id, record.data());
        storeddata::insertRow(t.model, row, cells);
        // The row has to exist by now, since a widget such as the Play button is attached to one
        // of its cells, and the record must not be wiped yet, since decorate still reads it.
        if (t.decorate) t.decorate(row, id, record.data());
        if (t.wipe) t.wipe(record.data());
        storeddata::fitRow(t.table, row);
        // Switched off before the run, the stretch returns only when a row has arrived; a list
        // that stays empty keeps it off.
        if (t.stretchLast) t.table->horizontalHeader()->setStretchLastSection(true);
        storeddata::centreCells(t.model, row, t.centred);
        return StoredDataFrame::Next;
    });
    // A fetch that fails leaves the lambda before its own wipe, so whatever part of a record it
    // wrote is cleared here.
    if (t.wipe) t.wipe(record.data());
    // Reached after every outcome of the run, cancelled or failed ones included.
    for (QWidget *b : t.buttons) b->setEnabled(true);
    return o;
}

StoredDataFrame::Outcome PL2Data::exportRecords(const Tab &t)
{
    // Writes the records of one list to the export folder. The frame settles the target first,
    // then the shared list file is opened, and the run hands each record to t.lines, which may
    // write to that file, to the folder or to both.
    StoredDataFrame::Outcome o;
    if (m_frame->busy() || t.recordSize <= 0) {
        o.refused = true;
        return o;
    }
    StoredDataFrame::ExportPlan plan;
    plan.prefix = QStringLiteral("pl2");
    plan.serialFrom = t.serialFrom;
    plan.serialCount = -1;
    plan.subfolder = t.subfolder;
    plan.wholeSerialPart = true;
    // Emptied first, so that the serial number of an earlier export cannot survive if the frame
    // does not ask for a new one.
    m_export_serial.clear();
    const StoredDataFrame::ExportTarget target = m_frame->beginExport(plan, [this] {
        // Without P3 the serial number is empty. It is kept in the member as well as returned, so
        // it stays at hand after beginExport.
        m_export_serial = p3 ? p3->readSerial() : QString();
        return m_export_serial;
    });
    if (!target.ok) {
        o.refused = true;
        return o;
    }
    exports::ExportFile file;
    // A Tab without a file name has no shared list: nothing is opened, committed or given to the
    // run, and t.lines gets the unopened file along with the folder.
    const bool text = !t.file.isEmpty();
    // The two parts are joined as they are, so the folder must already end in a separator.
    if (text && !file.open(target.folder + t.file)) {
        StoredDataFrame::say(file.error());
        m_frame->critical(tr("Export"), file.error());
        // Marked as stopped rather than refused: the target was settled, and the user has been
        // shown the error.
        o.stopped = true;
        return o;
    }
    if (text && !t.header.isEmpty()) file << t.header;
    std::vector<char> record(size_t(t.recordSize), 0);
    StoredDataFrame::Run run;
    run.list = t.list;
    run.what = t.what;
    run.label = t.saveLabel;
    run.cancelLine = t.saveCancel;
    run.indexFailLine = t.indexFailLine;
    run.progressEvents = true;
    run.exporting = true;
    // The run gets a pointer to the local file, which is declared before it and outlives it.
    if (text) run.lists.push_back({&file, {}, {}});
    o = m_frame->run(run, [&](int, int id) {
        const bool whole = t.fetch ? t.fetch(id, record.data()) : m_frame->fetch(t.kind, id, record.data(), t.recordSize);
        // The frame tells each failed record and why.
        if (!whole) return StoredDataFrame::Failed;
        StoredDataFrame::pump();
        // The step is held until the record is wiped, so the wipe happens even when t.lines ends
        // the run. A Tab without t.lines just moves on to the next record.
        const StoredDataFrame::Step step =
            t.lines ? t.lines(id, record.data(), file, target.folder) : StoredDataFrame::Next;
        if (t.wipe) t.wipe(record.data());
        return step;
    });
    if (t.wipe) t.wipe(record.data());
    // An unread index keeps an earlier list of the name; a run the line ended
    // settled it already.
    if (!o.commits()) {
        file.discard();
        return o;
    }
    // Writing can still fail at this last step, so a run that went through is turned into a
    // stopped one and the error is shown.
    if (text && !file.commit()) {
        StoredDataFrame::say(file.error());
        m_frame->critical(tr("Export"), file.error());
        o.stopped = true;
    }
    return o;
}

// ---- Voice notes -------------------------------------------------------------------------

void PL2Data::addPlayButton(QTableView *table, QAbstractItemModel *model, int row, int column, uint32_t noteId)
{
    // A note id of 0 means that the record has no note, and its cell stays without a button.
    if (!table || !model || noteId == 0) return;
    auto *play = new QPushButton(tr("Play"));
    // The view takes ownership of the button, so nothing here deletes it.
    table->setIndexWidget(model->index(row, column), play);
    // One connection per button: a click plays its note once, however often the
    // list was read.
    connect(play, &QPushButton::clicked, this, [this, noteId] { playButtonClicked(int(noteId)); });
}

void PL2Data::playButtonClicked(int note_id) { m_frame->playNote(note_id); }

bool PL2Data::downloadNote(int noteId, const QString &fileName, QString *error)
{
    // The reason for a failure is always logged; it is also copied to the caller when error is not
    // null.
    QString why;
    if (m_frame->saveNote(noteId, fileName, &why)) return true;
    StoredDataFrame::say(why);
    if (error) *error = why;
    return false;
}

// ---- Deletion and clean-up -------------------------------------------------------------

void PL2Data::deleteItem(QTableView *table, int type)
{
    // The users' list holds no records: its questions say what goes.
    const QString question = type == P11_LIST_USERS ? tr("Do you really want to delete the selected user?") : QString();
    // The clean-up is passed as a callback that remembers the list, so the frame decides if and
    // when it runs.
    m_frame->deleteSelected(
        table, type, [this, type] { cleanList(type); }, question);
}

void PL2Data::deleteAllItems(QTableView *table, int type)
{
    const QString question = type == P11_LIST_USERS ? tr("Do you really want to delete all users?") : QString();
    m_frame->deleteAll(
        table, type, [this, type] { cleanList(type); }, question);
}

void PL2Data::cleanList(int list)
{
    switch (list) {
    case P11_LIST_SURVEY: cleanDataSurvey(); break;
    case P11_LIST_IDENTIFY: cleanDataIdentify(); break;
    case P11_LIST_LOG: cleanDataLogs(); break;
    case P11_LIST_ALARM: cleanDataAlarms(); break;
    case P11_LIST_STAB: cleanDataStab(); break;
    default: break;
    }
}

void PL2Data::cleanDataSurvey()
{
    storeddata::clearRows(modelOf(ui->table_info_survey));
    // The length has to match the 60 the survey panel was created with. Going back to layer 0
    // shows the gamma counts, as when the page was built.
    for (int slot = 0; slot < 3; ++slot) storeddata::emptySlot(m_survey_pan, slot, 60);
    m_survey_pan->switchToLayer(0);
}

void PL2Data::cleanDataIdentify()
{
    for (QTableView *v : {ui->table_identify_info, ui->table_identify_nuclides, ui->table_identify_gps})
        storeddata::clearRows(modelOf(v));
    // Each slot is emptied at its own length: slot 0 holds the 1024-channel spectrum and slot 1
    // the 256-channel one.
    storeddata::emptySlot(m_ident_pan, 0, 1024);
    storeddata::emptySlot(m_ident_pan, 1, 256);
    m_ident_pan->switchToLayer(0);
}

void PL2Data::cleanDataLogs() { storeddata::clearRows(modelOf(ui->table_logs_records)); }

void PL2Data::cleanDataAlarms()
{
    storeddata::clearRows(modelOf(ui->table_alarms_records));
    // The GPS fix and every series of the alarm shown go with it.
    storeddata::clearRows(modelOf(ui->table_alarms_gps));
    for (int slot = 0; slot < 3; ++slot) storeddata::emptySlot(m_alarm_pan, slot, 120);
    m_alarm_pan->switchToLayer(0);
}

void PL2Data::cleanDataStab() { storeddata::clearRows(modelOf(ui->table_stab_records)); }

// These handlers have no connect call here: Qt ties them to the buttons by name during setupUi, so
// renaming a button in the form or a method here breaks the link without a compile error. Each has
// to pair a table with its own list code, because the selection comes from the one and the kind of
// record to delete from the other.
void PL2Data::on_btn_delete_identify_clicked() { deleteItem(ui->table_identify_records, P11_LIST_IDENTIFY); }
void PL2Data::on_btn_delete_all_identify_clicked() { deleteAllItems(ui->table_identify_records, P11_LIST_IDENTIFY); }
void PL2Data::on_btn_delete_survey_clicked() { deleteItem(ui->table_survey_records, P11_LIST_SURVEY); }
void PL2Data::on_btn_delete_all_survey_clicked() { deleteAllItems(ui->table_survey_records, P11_LIST_SURVEY); }
void PL2Data::on_btn_delete_alarms_clicked() { deleteItem(ui->table_alarms_records, P11_LIST_ALARM); }
void PL2Data::on_btn_delete_all_alarms_clicked() { deleteAllItems(ui->table_alarms_records, P11_LIST_ALARM); }
void PL2Data::on_btn_delete_logs_clicked() { deleteItem(ui->table_logs_records, P11_LIST_LOG); }
void PL2Data::on_btn_delete_all_logs_clicked() { deleteAllItems(ui->table_logs_records, P11_LIST_LOG); }
void PL2Data::on_btn_delete_stab_clicked() { deleteItem(ui->table_stab_records, P11_LIST_STAB); }
void PL2Data::on_btn_delete_all_stab_clicked() { deleteAllItems(ui->table_stab_records, P11_LIST_STAB); }
void PL2Data::on_btn_delete_calib_clicked() { deleteItem(ui->table_calib_records, P11_LIST_CALIB); }
void PL2Data::on_btn_delete_all_calib_clicked() { deleteAllItems(ui->table_calib_records, P11_LIST_CALIB); }
// The users' code also selects the special question in deleteItem and deleteAllItems.
void PL2Data::on_btn_delete_user_clicked() { deleteItem(ui->table_users, P11_LIST_USERS); }
void PL2Data::on_btn_delete_all_users_clicked() { deleteAllItems(ui->table_users, P11_LIST_USERS); }
void PL2Data::on_btn_delete_ident_spect_clicked() { deleteItem(ui->table_ident_spect_records, P11_LIST_IDENT_SPECTRA); }
void PL2Data::on_btn_delete_all_ident_spect_clicked()
{
    deleteAllItems(ui->table_ident_spect_records, P11_LIST_IDENT_SPECTRA);
}
