/*
 * Shows the logs the instrument keeps as tables with spectrum panels, and erases them on request.
 * A read asks count for the number of entries and the tag, then download lets the frame call a
 * per-entry function that fetches the record and queues a row in a RowBatch. The row's first cell
 * keeps the entry's index and Id, and a later click uses both to fetch the same record again and
 * to notice that the log has changed. The assay and ident logs share one table, one graph and one
 * set of buttons; isAssay, set once in createLayout, decides which log they serve. Reads, clears
 * and record clicks that talk to the instrument first ask frame->busy() and give up if it is.
 */
#include "instruments/bw3x/bw35_data.h"

#include "app/console.h"
#include "deviceui/device_ui.h"
#include "deviceui/scroll_contents.h"
#include "instruments/bw3x/bw35_busy.h"
#include "instruments/bw3x/bw35_log_text.h"
#include "instruments/common/tabs/destructive_question.h"
#include "instruments/common/params/model_revision.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/common/storeddata/page.h"
#include "spectrum/specpan.h"

#include "ui_bw35_data.h"

#include <QHeaderView>
#include <QMessageBox>

#include <climits>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

using params::ModelRevision;
using storeddata::RecordStore;
using storeddata::StoredDataFrame;
using tabs::askDestructive;

// Rows are given this colour by address, with a null pointer for no colour, so it has to be an
// object that outlives the read. The detail views use it too, for peaks that belong to a nuclide.
const QColor BW35Data::highlighted_color = QColor(240, 240, 160);

namespace {

// Per row, in its first cell: the entry index it was read from and the entry's Id.
const int kIndexRole = Qt::UserRole + 1;
// The Id is what proves that a row still matches its entry: after an erase and new measurements
// the same index can hold another record. The detail views read this role under a constant of
// their own, so the two values must stay equal.
const int kIdRole = Qt::UserRole + 2;

void say(const QString &text) { Console::log(DeviceUI::DEV_LOG, text); }

// The texts one log needs during a read. They are plain literals that go through tr() where they
// are used, except countError, which count() logs as it stands.
struct LogTexts {
    const char *what;        // in the frame's messages
    const char *countError;  // the entry count could not be read
    const char *firstLabel, *label, *cancelLine;
    const char *changed;     // a row whose entry moved
};

// Indexed directly by the Log enum, so the rows must stay in its order: Stab, Survey, Assay,
// Ident. A log added to the enum needs its row here at the same position.
const LogTexts kTexts[] = {
    {"stab log entries", "Stab log reading error!", "Retreving stab log ", "Retreving stab log ",
     "Retreving stab log canceled by user", "The stab log has changed since it was read; read it again."},
    {"profile log entries", "Profile log reading error!", "Retrieveing profile log ", "Retrieving profile log ",
     "Retreving profile log canceled by user", "The profile log has changed since it was read; read it again."},
    {"assay log entries", "Assay log reading error!\n", "Retrieving assay log ", "Retrieving assay log ",
     "Retreving assay log was canceled by user", "The assay log has changed since it was read; read it again."},
    {"ident log entries", "ERROR: reading identification log!\n", "Retrieving ident log ", "Retrieving ident log ",
     "Retreving ident log was canceled by user", "The ident log has changed since it was read; read it again."},
};

// Null both for a null table and for one that has not been given a model, so callers have a single
// case to test.
QAbstractItemModel *modelOf(QTableView *t) { return t ? t->model() : nullptr; }

// A new model with the log's columns on the table.
storeddata::RecordModel *newTable(QObject *owner, QTableView *table, const QStringList &columns)
{
    return storeddata::addTable(owner, table, columns);
}

// The entry's row after the others (put in when the read lets events run): cells
// centred, the index and Id kept.
void appendRow(storeddata::RowBatch &rows, const QStringList &cells, int index, uint32_t id, const QColor *background)
{
    // The Id is widened to qulonglong because the click handlers take it back with toULongLong.
    // Without a background the variant stays invalid and the row gets no colour of its own.
    rows.append(cells, INT_MAX, {{0, kIndexRole, index}, {0, kIdRole, qulonglong(id)}}, {},
                background ? QVariant(*background) : QVariant());
}

} // namespace

// The parameters are moved from in the initialiser list, so the body has to use the members p3 and
// p4. The frame is made before createLayout because the slots connected there depend on it.
BW35Data::BW35Data(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P4Protocol> p4protocol)
    : QWidget(nullptr), ui(new Ui_BW35Data), p3(std::move(p3protocol)), p4(std::move(p4protocol))
{
    ui->setupUi(this);
    RecordStore store;
    store.online = RecordStore::onlineOf(p4);
    store.line = p4;
    frame = new StoredDataFrame(this, store, this);
    createLayout();
}

// Ui_BW35Data is only declared in the header; the destructor has to be defined here, where the
// full type is known. The widgets themselves are children of the page and go with it.
BW35Data::~BW35Data() { delete ui; }

void BW35Data::stabDecodeDetails(P4_stab_log_entry *e, QString *pattern, QString *nuclide, QString *result)
{
    bw35log::stabDecodeDetails(e, pattern, nuclide, result);
}

// Fits the page to the model: the revision picks the panes and button texts and sets isAssay, then
// the graphs are made and the buttons connected. The switch has to come before the panels, as the
// third panel's layer name depends on isAssay.
void BW35Data::createLayout()
{
    P3Protocol::Revision rev;
    // Without p3, or when the revision cannot be read, the model becomes -1 and the name stays
    // empty; the switch then takes its default branch.
    const bool revOk = p3 && p3->getModelRev(rev);
    const int model = revOk ? ModelRevision::decode(rev.value).model : -1;
    const QString name = revOk ? P4Protocol::getModelName(model) : QString();
    auto hide = [this](int pane) { ui->splitter->widget(pane)->hide(); };
    switch (model) {
    // In this case and the next isAssay keeps its initial value of true and the buttons keep the
    // texts of the form.
    case 0:
    case 8:
        hide(0);
        hide(1);
        hide(2);
        break;
    case 4:
    case 9:
        hide(0);
        hide(2);
        break;
    case 2:
    case 6:
    case 16:
        // The ident log reuses the assay widgets. Its peaks go into the table that holds the
        // calibration for an assay, which is why the tab at index 2 is renamed.
        ui->assay_ident_read_btn->setText(tr("Read ident log"));
        ui->assay_ident_save_btn->setText(tr("Save ident log"));
        ui->assay_ident_clear_btn->setText(tr("Clear ident log"));
        ui->tab_assay_ident->setTabText(2, tr("Peaks"));
        isAssay = false;
        break;
    default:
        // The assay models, and any other (unnamed models, an unread revision):
        // the assay log.
        ui->assay_ident_read_btn->setText(tr("Read assay log"));
        ui->assay_ident_save_btn->setText(tr("Save assay log"));
        ui->assay_ident_clear_btn->setText(tr("Clear assay log"));
        // removeTab takes the page out of the tab widget without deleting it, so
        // ui->nuclides_table remains a valid pointer.
        ui->tab_assay_ident->removeTab(ui->tab_assay_ident->indexOf(ui->tab_nuclides));
        isAssay = true;
        break;
    }

    // Builds one graph panel and returns its inner graph, the part the click handlers draw on. The
    // layout passed in must be a QBoxLayout, since the cast is not checked. The graph's parent is
    // later cast back to SpecPan to set the record's Id on it.
    auto panel = [this](int channels, const QString &label, bool graphFlag, const QString &layer, QLayout *into) {
        auto *p = new SpecPan(this, 0, channels, label, false, 0, graphFlag);
        // Room for a curve between the axes' captions; the page scrolls below that.
        p->graph->setMinimumHeight(kPlotHeight + 4 * p->graph->fontMetrics().height());
        p->addNamedLayer(layer, 0, -1, 0, false);
        p->switchToLayer(layer);
        static_cast<QBoxLayout *>(into)->addWidget(p, 1);
        return p->graph;
    };
    stabGraph = panel(1024, name, true, tr("Stabilization log"), ui->layout_stab);
    profileGraph = panel(31, QString(), false, tr("Profile log"), ui->layout_profile);
    assayIdentGraph = panel(1024, name, true, isAssay ? tr("Assay log") : tr("Ident log"), ui->layout_assay_graph);
    scrollContents(this);

    connect(ui->profile_read_btn, &QPushButton::clicked, this, &BW35Data::readProfile);
    connect(ui->profile_save_btn, &QPushButton::clicked, this, &BW35Data::saveProfile);
    connect(ui->profile_clear_btn, &QPushButton::clicked, this, &BW35Data::clearProfile);
    connect(ui->stab_read_btn, &QPushButton::clicked, this, &BW35Data::readStab);
    connect(ui->stab_save_btn, &QPushButton::clicked, this, &BW35Data::saveStab);
    connect(ui->stab_clear_btn, &QPushButton::clicked, this, &BW35Data::clearStab);
    connect(ui->assay_ident_read_btn, &QPushButton::clicked, this, &BW35Data::readAssayIdent);
    connect(ui->assay_ident_save_btn, &QPushButton::clicked, this, &BW35Data::saveAssayIdent);
    connect(ui->assay_ident_clear_btn, &QPushButton::clicked, this, &BW35Data::clearAssayIdent);
    connect(ui->profile_table_view, &QTableView::clicked, this, &BW35Data::onClickSurveyLogItem);
    connect(ui->stab_table_view, &QTableView::clicked, this, &BW35Data::onClickStabLogItem);
    connect(ui->assay_ident_table_view, &QTableView::clicked, this, &BW35Data::onClickAssayIdentLogItem);
}

// Both outputs are zeroed first, so they hold defined values even when there is no p4 or the call
// fails. A true result also tells the caller that p4 is set, which is why the code after a
// successful count uses it without a test. Quiet mode is for clicks, where entryOf asks for the
// count again.
bool BW35Data::count(Log log, int *n, int *tag, bool quiet) const
{
    *n = 0;
    *tag = 0;
    bool ok = false;
    if (p4) {
        switch (log) {
        case Stab: ok = p4->getStabLogNumEntries(*n, *tag); break;
        case Survey: ok = p4->getSurveyLogNumEntries(*n, *tag); break;
        case Assay: ok = p4->getAssayLogNumEntries(*n, *tag); break;
        case Ident: ok = p4->getIdentLogNumEntries(*n, *tag); break;
        }
    }
    if (!ok && !quiet) say(QString::fromLatin1(kTexts[log].countError));
    return ok;
}

// Fills in the frame's Run from the log's texts and passes each entry on to the row function with
// its index, the tag from count and its position in the run. The position is the order of reading
// and need not equal the index.
void BW35Data::download(Log log, storeddata::RowBatch *rows, const std::function<bool(int, int, int)> &row, int n,
                        int tag, const std::function<void()> &rowsDue)
{
    const LogTexts &t = kTexts[log];
    StoredDataFrame::Run run;
    run.what = tr(t.what);
    run.firstLabel = tr(t.firstLabel);
    run.label = tr(t.label);
    run.cancelLine = tr(t.cancelLine);
    run.order = StoredDataFrame::FromEnd;
    // A log is read entry by entry: its ids are the entry indices.
    run.useIds = true;
    // A negative count is taken as zero entries. With n = 4 the list becomes 0, 1, 2, 3.
    run.ids.resize(std::max(n, 0));
    std::iota(run.ids.begin(), run.ids.end(), 0);
    // Entries still kept aside must become rows before the flush, or they would miss this batch
    // and the table would lag behind what has been read.
    run.beforeEvents = [rows, rowsDue] {
        if (rowsDue) rowsDue();
        rows->flush();
    };
    // A row function that returns false is reported to the frame as Failed. The callback refers to
    // this call's parameters, so it may run only while frame->run is executing.
    frame->run(run, [&](int position, int index) {
        return row(index, tag, position) ? StoredDataFrame::Next : StoredDataFrame::Failed;
    });
}

// The new table is set before the count is asked for, so a failed count leaves the profile table
// empty. Each entry adds one row and one item to profileSamples; the two must grow together,
// because a click finds its samples by row number.
void BW35Data::readProfile()
{
    if (frame->busy()) return;
    storeddata::RecordModel *model = newTable(this, ui->profile_table_view, bw35log::profileColumns());
    int n, tag;
    if (!count(Survey, &n, &tag)) return;
    say(QStringLiteral("Survey log num entries  = %1\n").arg(n));
    profileSamples.clear();
    bool white = true;
    // No group has been seen yet, so the first row cannot flip the colour.
    int lastGroup = -1;
    storeddata::RowBatch rows(ui->profile_table_view, model);
    download(
        Survey, &rows,
        [&](int index, int tag, int) {
            P4_survey_log_entry e;
            std::memset(&e, 0, sizeof e);
            if (!p4->getSurveyLogEntry(index, tag, e)) {
                say(QStringLiteral("eror reading entry"));
                return false;
            }
            // Rows of one group share a colour; the colour changes with the group.
            if (lastGroup >= 0 && e.group_id != lastGroup) white = !white;
            lastGroup = e.group_id;
            const QColor background = white ? QColor(Qt::white) : highlighted_color;
            appendRow(rows, bw35log::profileRow(e), index, e.header.id, &background);
            profileSamples.append(bw35log::surveySamples(e));
            return true;
        },
        n, tag);
}

// Works in two stages: the row function only fetches entries into a buffer, and makeRows turns the
// buffer into rows. As with the profile log, the table is replaced before the count is known.
void BW35Data::readStab()
{
    if (frame->busy()) return;
    storeddata::RecordModel *model = newTable(this, ui->stab_table_view, bw35log::stabColumns());
    int n, tag;
    if (!count(Stab, &n, &tag)) return;
    say(QStringLiteral("Stab log num entries  = %1\n").arg(n));
    storeddata::RowBatch rows(ui->stab_table_view, model);
    // The entries are fetched back to back, a few dozen at a time, before they
    // become rows: the instrument's replies then follow each other as closely as
    // the link allows, which work between them would hold up.
    struct Fetched {
        int index;
        P4_stab_log_entry entry;
    };
    const size_t kFetchedAtOnce = 64;
    std::vector<Fetched> fetched;
    // The buffer never holds more than this many entries, so emplace_back does not have to move
    // the records already fetched.
    fetched.reserve(kFetchedAtOnce);
    // Runs when the buffer is full and, as rowsDue, before each flush of the batch. Clearing the
    // buffer here keeps an entry from being added twice.
    const auto makeRows = [&] {
        for (const Fetched &f : fetched)
            appendRow(rows, bw35log::stabRow(f.entry), f.index, f.entry.header.id,
                      bw35log::stabHasDetails(f.entry) ? &highlighted_color : nullptr);
        fetched.clear();
    };
    download(
        Stab, &rows,
        [&](int index, int tag, int) {
            // The 65th entry finds 64 in the buffer: those become rows first, and the new one then
            // takes the first place.
            if (fetched.size() >= kFetchedAtOnce) makeRows();
            fetched.emplace_back();
            Fetched &f = fetched.back();
            f.index = index;
            // Fields the read does not fill stay zero instead of holding leftover memory.
            std::memset(&f.entry, 0, sizeof f.entry);
            if (p4->getStabLogEntry(index, tag, 1, f.entry)) return true;
            // The slot was added before the read, so a failed read has to take it back or makeRows
            // would show an empty record.
            fetched.pop_back();
            return false;
        },
        n, tag, makeRows);
    // The batches fitted the columns to every row; Qt measures only so many rows
    // of a longer log, which may leave a column narrower.
    const int measured = ui->stab_table_view->horizontalHeader()->resizeContentsPrecision();
    // A negative precision means that Qt measures all rows, so nothing is left to do. With a
    // precision of 1000, a log of 1200 rows is fitted once more and one of 800 is not.
    if (measured >= 0 && model->rowCount() > measured) ui->stab_table_view->resizeColumnsToContents();
    say(QStringLiteral("OK"));
}

void BW35Data::readAssayIdent()
{
    if (isAssay)
        readAssay();
    else
        readIdent();
}

// Here the count comes before the new table, so when it fails the rows of the previous read stay
// on view. readIdent does the same.
void BW35Data::readAssay()
{
    if (frame->busy()) return;
    int n, tag;
    if (!count(Assay, &n, &tag)) return;
    storeddata::RecordModel *model = newTable(this, ui->assay_ident_table_view, bw35log::assayColumns());
    storeddata::RowBatch rows(ui->assay_ident_table_view, model);
    download(
        Assay, &rows,
        [&](int index, int tag, int) {
            P4_assay_log_entry e;
            std::memset(&e, 0, sizeof e);
            if (!p4->getAssayLogEntry(index, tag, 0, e)) return false;
            appendRow(rows, bw35log::assayRow(e), index, e.header.id, e.highlight ? &highlighted_color : nullptr);
            return true;
        },
        n, tag);
}

void BW35Data::readIdent()
{
    if (frame->busy()) return;
    int n, tag;
    if (!count(Ident, &n, &tag)) return;
    storeddata::RecordModel *model = newTable(this, ui->assay_ident_table_view, bw35log::identColumns());
    storeddata::RowBatch rows(ui->assay_ident_table_view, model);
    download(
        Ident, &rows,
        [&](int index, int tag, int pass) {
            P4_ident_log_entry e;
            std::memset(&e, 0, sizeof e);
            if (!p4->getIdentLogEntry(index, tag, 0, &e, nullptr)) {
                say(QStringLiteral("ERROR: retrieving identification log no. %1!").arg(pass));
                return false;
            }
            // Shading follows the position in the run, not the entry: positions 0 and 2 are plain,
            // 1 and 3 highlighted.
            appendRow(rows, bw35log::identRow(e), index, e.header.id, pass % 2 ? &highlighted_color : nullptr);
            return true;
        },
        n, tag);
}

// Checks the stored index against the count the log has now: a row read as index 9 is refused once
// the log holds only 4 entries. An index still in range may belong to a newer record, so callers
// must also compare the Id of what they read. A missing model or a row outside it fails without a
// message.
bool BW35Data::entryOf(Log log, QTableView *table, int row, int *index, int *tag) const
{
    QAbstractItemModel *model = modelOf(table);
    if (!model || row < 0 || row >= model->rowCount()) return false;
    int n;
    if (!count(log, &n, tag, true)) return false;
    bool ok = false;
    *index = model->index(row, 0).data(kIndexRole).toInt(&ok);
    if (!ok || *index < 0 || *index >= n) {
        say(tr(kTexts[log].changed));
        return false;
    }
    return true;
}

// Draws from the samples kept by readProfile and does not ask the instrument, so it works during a
// download as well.
void BW35Data::onClickSurveyLogItem(QModelIndex index)
{
    if (index.row() < 0 || index.row() >= profileSamples.size()) return;
    // The leading zero moves the samples up by one place: samples 5, 8 are shown as 0, 5, 8.
    QVector<int> shown{0};
    shown += profileSamples[index.row()];
    profileGraph->liveData(0, 0, shown, 0);
}

// Reads the record again with its counts, as the table keeps only texts, and shows it only if its
// Id is still the row's.
void BW35Data::onClickStabLogItem(QModelIndex index)
{
    if (frame->busy()) return;
    int entry, tag;
    if (!entryOf(Stab, ui->stab_table_view, index.row(), &entry, &tag)) return;
    auto e = std::make_unique<P4_stab_log_entry>();
    std::memset(e.get(), 0, sizeof *e);
    const uint64_t id = modelOf(ui->stab_table_view)->index(index.row(), 0).data(kIdRole).toULongLong();
    if (!p4->getStabLogEntry(entry, tag, 0, *e) || e->header.id != id) {
        say(tr(kTexts[Stab].changed));
        return;
    }
    auto s = std::make_unique<TGraphSpectrum>();
    std::memset(s.get(), 0, sizeof *s);
    s->liveTime = e->live_time;
    s->clockTime = e->clock_time;
    s->channels = P4_LOG_CHANNELS;
    for (int i = 0; i < P4_LOG_CHANNELS; ++i) s->data[i] = e->counts[i];
    s->a3[0] = e->a0;
    s->a3[1] = e->a1;
    s->a3[2] = e->a2;
    // The log stores the width in hundredths: 750 becomes 7.5. The float divisor keeps the
    // fraction.
    s->fwhm = e->fwhm / 100.0f;
    if (auto *pan = qobject_cast<SpecPan *>(stabGraph->parent()))
        pan->setProperty("ID item", QStringLiteral(" - ID: ") + index.sibling(index.row(), 0).data().toString());
    // The spectrum is freed when this method returns; the graph is only lent the pointer for the
    // call.
    stabGraph->showSpectrum(0, s.get(), nullptr);
}

void BW35Data::onClickAssayIdentLogItem(QModelIndex index)
{
    if (isAssay)
        onClickAssayLogItem(index);
    else
        onClickIdentLogItem(index);
}

// Returns true only when the instrument answered 0, and the callers empty their tables and graphs
// on nothing else. A cancelled question returns false without a message.
bool BW35Data::clearLog(const QString &question, const QString &progress, int mask)
{
    if (frame->busy()) return false;
    if (!askDestructive(this, QMessageBox::Warning, tr("Warning"), question, QMessageBox::Ok | QMessageBox::Cancel))
        return false;
    // This value survives when there is no p4, and so leads to the message that the command could
    // not be sent.
    int result = -1;
    {
        // The lock and the notice last only for this block. The notice goes first, then the lock,
        // and both are gone before the result is reported.
        StoredDataFrame::Lock held(frame);
        BusyNotice busy(progress, this);
        if (p4) p4->clearLogs(mask, &result);
    }
    // A log the instrument did not erase, or may not have, keeps its rows.
    if (result == 255)
        say(tr("The instrument did not answer; whether the log was erased is not known. Read it again.\n"));
    else if (result == -1)
        say(tr("The command to clear the log could not be sent; nothing was erased.\n"));
    else if (result != 0)
        say(tr("The instrument refused to clear the log; nothing was erased.\n"));
    return result == 0;
}

namespace {

void clearTable(QTableView *t)
{
    if (QAbstractItemModel *m = modelOf(t)) storeddata::clearRows(m);
}

// An all-zero spectrum, with zero channels too, replaces the record on the graph.
void blank(specGraphWidget *g)
{
    auto s = std::make_unique<TGraphSpectrum>();
    std::memset(s.get(), 0, sizeof *s);
    g->showSpectrum(0, s.get(), nullptr);
}

} // namespace

// The samples are dropped together with the rows, since a click pairs them by row number.
void BW35Data::clearProfile()
{
    if (!clearLog(tr("Do you really want to delete profile log?"),
                  tr("clearing log(s)\n please wait, it can take a while.... "), P4_LOG_SURVEY))
        return;
    clearTable(ui->profile_table_view);
    profileSamples.clear();
    blank(profileGraph);
}

void BW35Data::clearStab()
{
    if (!clearLog(tr("Do you really want to delete stab log?"),
                  tr("clearing stab log\n please wait, it can take a while.... "), P4_LOG_STAB))
        return;
    clearTable(ui->stab_table_view);
    blank(stabGraph);
}

void BW35Data::clearAssayIdent()
{
    if (isAssay)
        clearAssay();
    else
        clearIdent();
}

void BW35Data::clearAssay()
{
    if (!clearLog(tr("Do you really want to delete assay log?"),
                  tr("clearing assay log\n please wait, it can take a while.... "), P4_LOG_ASSAY))
        return;
    // The detail tables describe a record that no longer exists, so they are emptied along with
    // the log. clearTable passes over those that have no model because no row was clicked yet.
    for (QTableView *t : {ui->assay_ident_table_view, ui->assay_calibration_table, ui->assay_information_table})
        clearTable(t);
    blank(assayIdentGraph);
}

void BW35Data::clearIdent()
{
    if (!clearLog(tr("Do you really want to delete ident log?"),
                  tr("clearing ident log\n please wait, it can take a while.... "), P4_LOG_IDENT))
        return;
    // The same tables as for the assay log, plus the nuclides, which only the ident detail view
    // fills.
    for (QTableView *t : {ui->assay_ident_table_view, ui->assay_calibration_table, ui->assay_information_table,
                          ui->nuclides_table})
        clearTable(t);
    blank(assayIdentGraph);
}

QString BW35Data::serial() const { return p3 ? p3->readSerial() : QString(); }
