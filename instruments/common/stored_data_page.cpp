#include "instruments/common/stored_data_page.h"

#include "instruments/common/bng_converter.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace storeddata {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("StoredData", text); }

std::unique_ptr<TGraphSpectrum> zeroedGraph() { return std::unique_ptr<TGraphSpectrum>(new TGraphSpectrum()); }

} // namespace

void setButtons(const QList<QWidget *> &buttons, bool enabled)
{
    for (QWidget *b : buttons) b->setEnabled(enabled);
}

QPushButton *addPlayButton(QTableView *table, QStandardItemModel *model, int row, int column,
                           const std::function<void()> &clicked)
{
    auto *play = new QPushButton(tr("Play"));
    table->setIndexWidget(model->index(row, column), play);
    QObject::connect(play, &QPushButton::clicked, play, clicked);
    return play;
}

void connectDeletions(StoredDataFrame *frame, const QList<DeleteButtons> &buttons,
                      const std::function<void(int)> &emptied)
{
    for (const DeleteButtons &b : buttons) {
        const int list = b.list;
        QTableView *table = b.table;
        auto cleanUp = [emptied, list] {
            if (emptied) emptied(list);
        };
        QObject::connect(b.one, &QAbstractButton::clicked, frame,
                         [frame, table, list, cleanUp] { frame->deleteSelected(table, list, cleanUp); });
        QObject::connect(b.all, &QAbstractButton::clicked, frame,
                         [frame, table, list, cleanUp] { frame->deleteAll(table, list, cleanUp); });
    }
}

// The item delegate of a record table, remembering the size a cell of plain text
// asks for: a long table's columns are fitted again and again (Qt measures up to
// a thousand rows of a column each time), and every cell would be laid out anew
// though most texts of a column repeat. What it gives is what the plain delegate
// gives, for the same text in the same view.
class SizeKeepingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.data(Qt::SizeHintRole).isValid() || index.data(Qt::FontRole).isValid() ||
            index.data(Qt::DecorationRole).isValid() || index.data(Qt::CheckStateRole).isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        if (option.font != font_ || option.features != features_ || option.decorationSize != decoration_ ||
            option.widget != widget_ || option.textElideMode != elide_) {
            sizes_.clear();
            font_ = option.font;
            features_ = option.features;
            decoration_ = option.decorationSize;
            widget_ = option.widget;
            elide_ = option.textElideMode;
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        auto it = sizes_.constFind(text);
        if (it != sizes_.constEnd()) return it.value();
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        // It serves every read into its table: it forgets before it grows large.
        if (sizes_.size() >= kKept) sizes_.clear();
        sizes_.insert(text, size);
        return size;
    }
    // The size sizeHint gave a plain cell of this text, when it did for the
    // options of its last call.
    bool known(const QString &text, QSize *size) const
    {
        auto it = sizes_.constFind(text);
        if (it == sizes_.constEnd()) return false;
        *size = it.value();
        return true;
    }

private:
    static const int kKept = 100000;
    mutable QHash<QString, QSize> sizes_;
    mutable QFont font_;
    mutable QStyleOptionViewItem::ViewItemFeatures features_;
    mutable QSize decoration_;
    mutable const QWidget *widget_ = nullptr;
    mutable Qt::TextElideMode elide_ = Qt::ElideRight;
};

namespace {

// The index widgets of a record table's rows, each made when its row comes near
// the rows in view: a view places and paints every index widget it has, in view
// or not, at every paint and every row put in, which for thousands of rows costs
// far more than the rows. The first row's widgets are made at once, so that its
// columns are fitted to them (the later rows' widgets are alike); a row's widgets
// fit their columns as they are made, as fitRow does.
class LazyWidgets : public QObject {
public:
    static LazyWidgets *of(QTableView *table)
    {
        // (No meta-object of its own for findChild to tell it by.)
        for (QObject *child : table->children())
            if (auto *lazy = dynamic_cast<LazyWidgets *>(child)) return lazy;
        return new LazyWidgets(table);
    }

    void add(int row, const std::function<void(int)> &make)
    {
        sync();
        if (!madeAny_) {
            madeAny_ = true;
            make(row);
            return;
        }
        pending_.push_back({QPersistentModelIndex(table_->model()->index(row, 0)), make});
    }

    // Makes the widgets of the rows in view and of a page of rows on either side.
    void realize()
    {
        sync();
        if (pending_.isEmpty() || busy_) return;
        const int rows = table_->model()->rowCount();
        int top = table_->rowAt(0);
        if (top < 0) top = 0;
        int bottom = table_->rowAt(table_->viewport()->height() - 1);
        if (bottom < 0) bottom = rows - 1;
        const int margin = std::max(bottom - top + 1, kMinMargin);
        const int low = top - margin, high = bottom + margin;
        QVector<Pending> due, later;
        for (Pending &p : pending_) {
            if (!p.index.isValid()) continue;
            const int row = p.index.row();
            (row >= low && row <= high ? due : later).push_back(std::move(p));
        }
        pending_.swap(later);
        busy_ = true;
        for (const Pending &p : due) {
            if (!p.index.isValid()) continue;
            p.make(p.index.row());
            fitRow(table_, p.index.row());
        }
        busy_ = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) realize();
        return QObject::eventFilter(watched, event);
    }

private:
    struct Pending {
        QPersistentModelIndex index;
        std::function<void(int)> make;
    };
    static constexpr int kMinMargin = 50;

    explicit LazyWidgets(QTableView *table) : QObject(table), table_(table)
    {
        table->viewport()->installEventFilter(this);
        connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { realize(); });
    }
    // A new model (or none) drops what was waiting for the old one.
    void sync()
    {
        if (table_->model() == model_) return;
        if (model_) disconnect(model_.data(), nullptr, this, nullptr);
        model_ = table_->model();
        pending_.clear();
        madeAny_ = false;
        if (!model_) return;
        // Rows taken out move others into view; a table emptied starts anew.
        connect(model_.data(), &QAbstractItemModel::rowsRemoved, this, [this] {
            if (model_->rowCount() == 0) {
                pending_.clear();
                madeAny_ = false;
            }
            QTimer::singleShot(0, this, [this] { realize(); });
        });
        connect(model_.data(), &QAbstractItemModel::modelReset, this, [this] {
            pending_.clear();
            madeAny_ = false;
        });
    }

    QTableView *table_;
    QPointer<QAbstractItemModel> model_; // the one the rows wait in
    QVector<Pending> pending_;
    bool madeAny_ = false;
    bool busy_ = false;
};

} // namespace

RowBatch::RowBatch(QTableView *table, QStandardItemModel *model) : table_(table), model_(model)
{
    // Only a table that has the plain delegate gets the one that remembers, once:
    // it has no meta-object of its own, so it is told by its class.
    keeper_ = dynamic_cast<const SizeKeepingDelegate *>(table_->itemDelegate());
    if (!keeper_ && table_->itemDelegate() &&
        table_->itemDelegate()->metaObject() == &QStyledItemDelegate::staticMetaObject) {
        auto *keeper = new SizeKeepingDelegate(table_);
        table_->setItemDelegate(keeper);
        keeper_ = keeper;
    }
}

RowBatch::~RowBatch()
{
    for (Pending &p : rows_) qDeleteAll(p.items);
}

// The cells are copies of an item that carries the alignment and the background
// already: one copy and the text, where setting each role anew on every cell
// costs several allocations a role.
const RowBatch::Look &RowBatch::lookOf(const QVariant &background)
{
    for (const Look &look : looks_)
        if (look.background == background) return look;
    Look look;
    look.background = background;
    look.plain = std::make_shared<QStandardItem>();
    look.centred = std::make_shared<QStandardItem>();
    look.centred->setData(int(Qt::AlignCenter), Qt::TextAlignmentRole);
    if (background.isValid()) {
        look.plain->setData(background, Qt::BackgroundRole);
        look.centred->setData(background, Qt::BackgroundRole);
    }
    looks_.push_back(look);
    return looks_.back();
}

void RowBatch::append(const QStringList &cells, int centred,
                      const std::function<void(const QList<QStandardItem *> &)> &dress,
                      const std::function<void(int)> &after, const QVariant &background)
{
    const Look &look = lookOf(background);
    Pending p;
    const int columns = std::max(int(cells.size()), model_->columnCount());
    p.items.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        const bool centre = c < centred && c < model_->columnCount();
        QStandardItem *item = (centre ? look.centred : look.plain)->clone();
        if (c < cells.size()) item->setText(cells[c]);
        p.items << item;
    }
    if (dress) dress(p.items);
    p.after = after;
    rows_.push_back(std::move(p));
}

// The width sizeHintForIndex gives a cell: measured once per text of a column for
// cells of plain text (no font, icon or check box of their own), and taken from
// the cell above where it has the same text. Where the table's delegate is the one
// that remembers, its sizes are taken straight, once a cell of this flush went
// through the view (which has it forget sizes of other options): asking the view
// costs more than the lookup, for every cell.
int RowBatch::widthOf(QStandardItem *item, int row, int column, Above *above)
{
    const bool plain = !item->data(Qt::SizeHintRole).isValid() && !item->data(Qt::FontRole).isValid() &&
                       !item->data(Qt::DecorationRole).isValid() && !item->data(Qt::CheckStateRole).isValid();
    // (A row of its own delegate is measured as it is, and measures no row below.)
    if (!plain || table_->itemDelegateForRow(row)) {
        above->width = -1;
        return table_->sizeHintForIndex(model_->index(row, column)).width();
    }
    const QString text = item->text();
    if (above->width >= 0 && text == above->text) return above->width;
    above->text = text;
    if (keeper_ && !table_->itemDelegateForColumn(column) && table_->itemDelegate() == keeper_) {
        QSize size;
        if (viewAsked_ && keeper_->known(text, &size)) return above->width = size.width();
        viewAsked_ = true;
        return above->width = table_->sizeHintForIndex(model_->index(row, column)).width();
    }
    if (widths_.size() <= column) widths_.resize(column + 1);
    QHash<QString, int> &known = widths_[column];
    auto it = known.constFind(text);
    if (it != known.constEnd()) return above->width = it.value();
    const int w = table_->sizeHintForIndex(model_->index(row, column)).width();
    known.insert(text, w);
    return above->width = w;
}

void RowBatch::flush()
{
    if (rows_.isEmpty()) return;
    QVector<Pending> rows;
    rows.swap(rows_);
    const bool updates = table_->updatesEnabled();
    table_->setUpdatesEnabled(false);
    const int first = model_->rowCount();
    // The rows go in together and their cells are told changed together: a view
    // does its work for inserted rows (placing every index widget it has, among
    // others) and for changed cells once, not once a row or a cell.
    model_->insertRows(first, rows.size());
    int last = 0;
    {
        const QSignalBlocker quiet(model_);
        for (int i = 0; i < rows.size(); ++i)
            for (int c = 0; c < rows[i].items.size(); ++c) model_->setItem(first + i, c, rows[i].items[c]);
        last = model_->columnCount() - 1;
    }
    if (last >= 0) emit model_->dataChanged(model_->index(first, 0), model_->index(first + rows.size() - 1, last));
    LazyWidgets *lazy = nullptr;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].after) {
            if (!lazy) lazy = LazyWidgets::of(table_);
            lazy->add(first + i, rows[i].after);
        }
    if (lazy) lazy->realize();
    // What fitRow gives row by row: each column as wide as the widest of them.
    QHeaderView *header = table_->horizontalHeader();
    const int grid = table_->showGrid() ? 1 : 0;
    const int columns = model_->columnCount();
    viewAsked_ = false;
    for (int c = 0; c < columns; ++c) {
        if (header->isSectionHidden(c)) continue;
        int widest = -1;
        Above above;
        for (int i = 0; i < rows.size(); ++i) {
            const int r = first + i;
            int w = c < rows[i].items.size() ? widthOf(rows[i].items[c], r, c, &above)
                                             : table_->sizeHintForIndex(model_->index(r, c)).width();
            // Only what a row put in after it went in can stand over a cell.
            if (rows[i].after)
                if (QWidget *widget = table_->indexWidget(model_->index(r, c)))
                    w = std::max(w, widget->sizeHint().width());
            widest = std::max(widest, w);
        }
        int w = widest + grid;
        if (!header->isHidden()) w = std::max(w, header->sectionSizeHint(c));
        if (w > header->sectionSize(c)) header->resizeSection(c, w);
    }
    table_->setUpdatesEnabled(updates);
}

StoredDataFrame::Outcome readTable(StoredDataFrame *frame, const ReadPlan &plan, const RowCells &cells,
                                   const std::function<void(int)> &play)
{
    if (frame->busy()) return StoredDataFrame::Outcome();
    // The page (and the frame with it) may go while events run.
    QPointer<StoredDataFrame> alive(frame);
    setButtons(plan.buttons, false);
    frame->loadSettings();
    clearRows(plan.records);
    resetColumns(plan.table);
    RowBatch batch(plan.table, plan.records);
    StoredDataFrame::Run run = plan.run;
    run.beforeEvents = [&batch] { batch.flush(); };
    const StoredDataFrame::Outcome o = frame->run(run, [&](int, int id) {
        QStringList row;
        uint32_t note = 0;
        if (!cells(id, &row, &note)) return StoredDataFrame::Failed;
        std::function<void(int)> after;
        // Made later (when its row comes into view): nothing of the read's own.
        if (note != 0 && plan.noteColumn >= 0 && play)
            after = [table = plan.table, records = plan.records, column = plan.noteColumn, play, note](int r) {
                addPlayButton(table, records, r, column, [play, note] { play(int(note)); });
            };
        batch.append(row, plan.centred, {}, after);
        return StoredDataFrame::Next;
    });
    if (!alive) return o;
    setButtons(plan.buttons, true);
    return o;
}

StoredDataFrame::Outcome exportCsv(StoredDataFrame *frame, const StoredDataFrame::ExportPlan &plan,
                                   const std::function<QString()> &serial, const QString &file,
                                   const std::function<QString()> &header, StoredDataFrame::Run run,
                                   const std::function<bool(const QString &)> &prepare, const ExportBody &body)
{
    StoredDataFrame::Outcome none;
    // The page (and the frame with it) may go during the dialogs and the run.
    QPointer<StoredDataFrame> alive(frame);
    const StoredDataFrame::ExportTarget target = frame->beginExport(plan, serial);
    if (!alive || !target.ok) return none;
    const QString folder = target.folder.left(target.folder.size() - 1);
    if (prepare && !prepare(folder)) return none;
    ExportFile csv;
    if (!openTold(frame, csv, target.folder + file)) return none;
    if (header) csv << header();
    if (plan.askOrder) run.order = target.descending ? StoredDataFrame::FromEnd : StoredDataFrame::FromStart;
    run.exporting = true;
    const StoredDataFrame::Outcome o = frame->run(run, [&](int, int id) {
        const StoredDataFrame::Step step = body(id, folder, csv);
        return alive ? step : StoredDataFrame::Stop;
    });
    if (!alive) return o;
    finishExport(frame, csv, o);
    return o;
}

void tellFile(StoredDataFrame *frame, const ExportFile &f)
{
    StoredDataFrame::say(f.error());
    frame->critical(tr("Export"), f.error());
}

bool openTold(StoredDataFrame *frame, ExportFile &f, const QString &path)
{
    if (f.open(path)) return true;
    tellFile(frame, f);
    return false;
}

void finishExport(StoredDataFrame *frame, ExportFile &f, const StoredDataFrame::Outcome &o)
{
    if (!o.commits() || (o.failed > 0 && storeddata::keepsEarlier(f.path()))) {
        f.discard();
        return;
    }
    if (!f.commit()) tellFile(frame, f);
}

void saveNoteOf(StoredDataFrame *frame, const QString &folder, uint32_t noteId)
{
    if (noteId == 0) return;
    QString error;
    if (!frame->saveNote(int(noteId), QDir(folder).filePath(QStringLiteral("note_%1.ogg").arg(noteId)), &error)) {
        StoredDataFrame::say(error);
        frame->report(error);
    }
}

bool writeBlock(const QString &path, const P12_spectrum_data &times, const P12_spectrum_data &counts,
                const P12_spectrum_data &calibration, int channels, const SpcStyle &style, QString *error)
{
    SpcSpectrum s;
    s.liveTime = times.live_time;
    s.clockTime = times.clock_time;
    s.fwhm = double(times.fwhm_cs137);
    s.counts = reinterpret_cast<const int32_t *>(counts.counts);
    s.channels = std::max(0, std::min(channels, 1024));
    for (int i = 0; i < 3; ++i) s.a[i] = double(calibration.calibration[i]);
    return writeSpc(path, s, style, error);
}

bool writeRecordSpectra(const QString &folder, int id, const P12_spectrum_data &s1024, const P12_spectrum_data &s256,
                        const SpcStyle &style, QString *error)
{
    return writeBlock(QStringLiteral("%1/spectrum_1024_id_%2.spc").arg(folder).arg(id), s1024, s1024, s1024, 1024,
                      style, error) &&
           writeBlock(QStringLiteral("%1/spectrum_256_id_%2.spc").arg(folder).arg(id), s1024, s256, s256, 256, style,
                      error);
}

bool makeKmlFolder(StoredDataFrame *frame, const QString &folder)
{
    const QString kml = folder + QStringLiteral("/kml");
    if (QDir().mkpath(kml)) return true;
    const QString text = tr("Could not create the folder %1; nothing was exported.").arg(QDir::toNativeSeparators(kml));
    StoredDataFrame::say(text);
    frame->critical(tr("Export"), text);
    return false;
}

SurveyGrid::SurveyGrid() = default;
SurveyGrid::~SurveyGrid() = default;

int wholeMetres(float altitude)
{
    if (!std::isfinite(altitude)) return 0;
    return int(std::max(-2.0e9f, std::min(2.0e9f, std::trunc(altitude))));
}

bool SurveyGrid::convert(double latitude, double longitude, float altitude, Grid *grid)
{
    if (!bng_) bng_ = std::make_unique<BngConverter>();
    // A height that is no number would give an elevation nobody measured.
    if (!std::isfinite(altitude)) {
        why_ = tr("an altitude is not a number");
    } else if (bng_->convert(latitude, longitude, wholeMetres(altitude), &grid->easting, &grid->northing,
                             &grid->elevation)) {
        return true;
    } else {
        why_ = bng_->error();
    }
    ++unconverted_;
    return false;
}

QStringList SurveyGrid::closing() const
{
    QStringList lines;
    if (unconverted_ > 0)
        lines << tr("%1 survey points could not be converted to the British National Grid (%2); their grid "
                    "fields are empty.")
                     .arg(unconverted_)
                     .arg(why_);
    return lines;
}

SpecPan *addPanel(QWidget *page, int channels, QLayout *host)
{
    auto *p = new SpecPan(page, 0, channels, QString(), false, 2, true);
    host->addWidget(p);
    return p;
}

QStandardItemModel *addTable(QObject *owner, QTableView *view, const QStringList &headers)
{
    auto *model = new QStandardItemModel(0, headers.size(), owner);
    prepareTable(view, model, headers);
    return model;
}

void showCounts(SpecPan *pan, int slot, const uint32_t *counts, int valid, int channels, float fwhm)
{
    std::unique_ptr<TGraphSpectrum> g = zeroedGraph();
    g->channels = std::max(0, std::min(channels, GRAPH_MAX_CHANNELS));
    g->fwhm = fwhm;
    for (int i = 0; i < valid && i < g->channels; ++i) g->data[i] = int32_t(counts[i]);
    pan->graph->showSpectrum(slot, g.get(), nullptr);
}

void showSeries(SpecPan *pan, int slot, const uint32_t *values, int n, int empty)
{
    if (n <= 0) {
        emptySlot(pan, slot, empty);
        return;
    }
    showCounts(pan, slot, values, n, n, 0);
}

void showBlock(SpecPan *pan, int slot, const P12_spectrum_data &times, const P12_spectrum_data &counts,
               const P12_spectrum_data &calibration, int channels, float fwhm)
{
    std::unique_ptr<TGraphSpectrum> g = zeroedGraph();
    g->liveTime = int64_t(times.live_time);
    g->clockTime = int64_t(times.clock_time);
    for (int i = 0; i < 3; ++i) g->a3[i] = calibration.calibration[i];
    g->fwhm = fwhm;
    g->channels = std::max(0, std::min(channels, 1024));
    for (int i = 0; i < g->channels; ++i) g->data[i] = int32_t(counts.counts[i]);
    pan->graph->showSpectrum(slot, g.get(), nullptr);
}

void clearPane(int *row, const QList<QStandardItemModel *> &tables, SpecPan *pan, const QList<int> &slotChannels)
{
    if (row) *row = -1;
    for (QStandardItemModel *m : tables) clearRows(m);
    if (!pan) return;
    for (int slot = 0; slot < slotChannels.size(); ++slot) emptySlot(pan, slot, slotChannels[slot]);
    pan->switchToLayer(0);
}

void showStabilisation(SpecPan *pan, const P12_stab_entry &e, const P12_expanded_spectrum_data *expanded)
{
    const P12_spectrum_data &linear = e.spectrum_1024, &compressed = e.spectrum_256;
    const float fwhm = float(linear.fwhm_cs137) / 100.0f;
    const int layer = pan->currentLayerId();
    const int n = P12_spectrum_channels(linear);
    if (n > 0)
        showCounts(pan, 0, linear.counts, n, n, fwhm);
    else
        emptySlot(pan, 0, 1024);
    showCounts(pan, 1, compressed.counts, std::min(P12_spectrum_channels(compressed), 256), 256, fwhm);
    if (expanded)
        showCounts(pan, 2, expanded->counts, P12_expanded_channels(*expanded), 1500,
                   float(expanded->fwhm_cs137) / 100.0f);
    else
        emptySlot(pan, 2, 1500);
    pan->switchToLayer(layer);
}

void fillTable(QStandardItemModel *model, QTableView *table, const QList<QStringList> &rows)
{
    clearRows(model);
    for (const QStringList &r : rows) insertRow(model, model->rowCount(), r);
    table->resizeColumnsToContents();
}

} // namespace storeddata
