/*
 * Fills the record tables of a stored-data page, draws its spectra and writes its exports, around
 * a frame that runs the reads. readTable hands each record to a RowBatch, which puts rows into the
 * model in one go when the run is about to process events, then fits the columns. RecordModel
 * keeps each row packed in a single string with a hash laid over it for exceptional values, while
 * LazyWidgets holds back row buttons until their rows come near the view. Exports go from
 * beginExport through the run to finishExport, which commits or discards the file. Dialogs and
 * runs let events through, so the frame is watched by a QPointer and checked again before it is
 * used.
 */
#include "instruments/common/storeddata/page.h"

#include "instruments/common/exports/bng_converter.h"
#include "instruments/common/exports/kml_track.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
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

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

using exports::BngConverter;
using exports::ExportFile;
using exports::SpcSpectrum;
using exports::SpcStyle;

namespace storeddata {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("StoredData", text); }

// The empty parentheses ask for value-initialisation, so a plain struct starts with all its fields
// zero; showCounts leaves channels past its valid ones as they are here.
std::unique_ptr<TGraphSpectrum> zeroedGraph() { return std::unique_ptr<TGraphSpectrum>(new TGraphSpectrum()); }

} // namespace

void setButtons(const QList<QWidget *> &buttons, bool enabled)
{
    for (QWidget *b : buttons) b->setEnabled(enabled);
}

// The view takes ownership of the button. The button is also the context of the connection, so the
// callback goes when the button does. Nothing here passes the row on: a callback that needs its
// record must carry it, since rows move when others are deleted.
QPushButton *addPlayButton(QTableView *table, QAbstractItemModel *model, int row, int column,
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
        // Copied out of b, which lasts only for this turn of the loop while the lambdas live as
        // long as their connections. The frame is the context, so no click reaches a frame that is
        // gone.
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
        // The text alone decides the size only for a cell without a size, font, icon or check box
        // of its own. Others go to the plain delegate and leave the kept sizes untouched.
        if (index.data(Qt::SizeHintRole).isValid() || index.data(Qt::FontRole).isValid() ||
            index.data(Qt::DecorationRole).isValid() || index.data(Qt::CheckStateRole).isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        // The kept sizes hold for one set of options, as the key is nothing but the text. A change
        // of font, for instance, must empty them, or rows would be fitted to the old font.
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
    static const int kKept = 5000;
    // Mutable because sizeHint is const in Qt's interface yet has to remember; the same goes for
    // the options below, which say what these sizes were measured with.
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
    // Finds the table's helper among its children or makes one, so that successive batches share
    // one waiting list. The table is its parent and deletes it.
    static LazyWidgets *of(QTableView *table)
    {
        // (No meta-object of its own for findChild to tell it by.)
        for (QObject *child : table->children())
            if (auto *lazy = dynamic_cast<LazyWidgets *>(child)) return lazy;
        return new LazyWidgets(table);
    }

    // Takes a row that is already in the model, with the function that makes its widgets. After
    // the first row of a model the function only waits; realize has to be called for it to run.
    void add(int row, const std::function<void(int)> &make)
    {
        // Must come first: madeAny_ and the waiting list may still speak of a model the table no
        // longer shows.
        sync();
        if (!madeAny_) {
            madeAny_ = true;
            make(row);
            return;
        }
        // The persistent index follows its row when rows above are removed or the table is sorted,
        // and turns invalid when the row itself is removed.
        pending_.push_back({QPersistentModelIndex(table_->model()->index(row, 0)), make});
    }

    // Makes the widgets of the rows in view and of a page of rows on either side.
    void realize()
    {
        sync();
        // Making widgets and widening columns can scroll or resize the view, which calls realize
        // again; busy_ turns that inner call away.
        if (pending_.isEmpty() || busy_) return;
        const int rows = table_->model()->rowCount();
        // rowAt gives -1 where there is no row. At the top that is taken as row 0, at the bottom
        // (a table shorter than its viewport) as the last row.
        int top = table_->rowAt(0);
        if (top < 0) top = 0;
        int bottom = table_->rowAt(table_->viewport()->height() - 1);
        if (bottom < 0) bottom = rows - 1;
        // With rows 100 to 129 in view the margin is max(30, 50) = 50, so rows 50 to 179 get their
        // widgets; with 80 rows in view it is 80.
        const int margin = std::max(bottom - top + 1, kMinMargin);
        const int low = top - margin, high = bottom + margin;
        QVector<Pending> due, later;
        for (Pending &p : pending_) {
            // The row was removed while it waited, so its function is dropped unused.
            if (!p.index.isValid()) continue;
            const int row = p.index.row();
            (row >= low && row <= high ? due : later).push_back(std::move(p));
        }
        // The list is settled before any widget is made, so a row added meanwhile lands in
        // pending_ and does not disturb the loop over due.
        pending_.swap(later);
        busy_ = true;
        for (const Pending &p : due) {
            // Asked again because making an earlier row's widgets may have changed the model. The
            // row number is read only now, as it may differ from the one given to add.
            if (!p.index.isValid()) continue;
            p.make(p.index.row());
            fitRow(table_, p.index.row());
        }
        busy_ = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A taller viewport, or one shown at last, brings rows into view without any scrolling.
        // The event itself is passed on.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) realize();
        return QObject::eventFilter(watched, event);
    }

private:
    // One row waiting for its widgets: where it is now, and what to call with its row number.
    struct Pending {
        QPersistentModelIndex index;
        std::function<void(int)> make;
    };
    static constexpr int kMinMargin = 50;

    explicit LazyWidgets(QTableView *table) : QObject(table), table_(table)
    {
        // The looks after rows were taken out are queued on it.
        setObjectName(QStringLiteral("row_widgets"));
        table->viewport()->installEventFilter(this);
        connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { realize(); });
    }
    // A new model (or none) drops what was waiting for the old one.
    void sync()
    {
        if (table_->model() == model_) return;
        // Otherwise a former model that is still alive would go on clearing the list that now
        // belongs to the new one.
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
            // One look waits at a time, however many rows a purge took out.
            if (realizeQueued_) return;
            // The look runs from the event loop, when the removal is over, and not inside the
            // model's own signal.
            realizeQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Lowered before realize, so that rows removed during it can queue another
                    // look.
                    realizeQueued_ = false;
                    realize();
                },
                Qt::QueuedConnection);
        });
        // A reset invalidates every persistent index, so none of the waiting rows can be found
        // again.
        connect(model_.data(), &QAbstractItemModel::modelReset, this, [this] {
            pending_.clear();
            madeAny_ = false;
        });
    }

    QTableView *table_;
    QPointer<QAbstractItemModel> model_; // the one the rows wait in
    QVector<Pending> pending_;
    // Whether the present model's first row of widgets was made at once; lowered again when the
    // model changes, is reset or is emptied.
    bool madeAny_ = false;
    bool busy_ = false;
    bool realizeQueued_ = false;
};

} // namespace

// ---- RecordModel ----

namespace {

// A row's texts in one string: the cell count, then each cell's end among the
// texts after them (the top bit marking a null text, which a view lays out
// unlike an empty one), then the texts.
const int kNullText = 0x8000;
// The fifteen bits below the null mark. Ends are kept in them, so a row whose count, ends and
// texts exceed 32767 characters is not packed.
const int kMaxPacked = 0x7FFF;

// Column in the upper half, role in the lower: column 2 with role 7 gives (2 << 32) | 7. cut and
// itemData get the column back by shifting right by 32, so the layout must change in all three
// places.
quint64 roleKey(int column, int role) { return (quint64(uint(column)) << 32) | uint(role); }

// What a QStandardItemModel's sort takes as smaller.
bool lessThan(const QVariant &l, const QVariant &r)
{
    // A missing value is never the smaller one, so empty cells go last in ascending order. Two
    // missing values are equal, which the sort needs for a consistent order.
    if (l.userType() == QMetaType::UnknownType) return false;
    if (r.userType() == QMetaType::UnknownType) return true;
    // The left value's type decides, and the right one is converted to it; a column sorts sensibly
    // when its keys are of one type.
    switch (l.userType()) {
    case QMetaType::Int: return l.toInt() < r.toInt();
    case QMetaType::UInt: return l.toUInt() < r.toUInt();
    case QMetaType::LongLong: return l.toLongLong() < r.toLongLong();
    case QMetaType::ULongLong: return l.toULongLong() < r.toULongLong();
    case QMetaType::Float: return l.toFloat() < r.toFloat();
    case QMetaType::Double: return l.toDouble() < r.toDouble();
    case QMetaType::QChar: return l.toChar() < r.toChar();
    case QMetaType::QDate: return l.toDate() < r.toDate();
    case QMetaType::QTime: return l.toTime() < r.toTime();
    case QMetaType::QDateTime: return l.toDateTime() < r.toDateTime();
    // Texts compare character by character, so "10" comes before "9". A column of numbers needs
    // numeric values under the sort role to sort by size.
    default: return l.toString().compare(r.toString()) < 0;
    }
}

} // namespace

// One row as the model holds it. The cells "ab", null and "c" are packed as the characters 3, 2, 2
// | 0x8000, 3 and then "abc". A row made by insertRows has no text, span 0 and look 0, so it
// answers with nothing until values are set.
struct RecordModel::Stored {
    QString text;
    // Index into looks_, not a pointer, so it stays right when that list grows.
    int look = 0;
    int span = 0; // the columns the row had when it went in: its look covers those
    std::unique_ptr<QHash<quint64, QVariant>> roles; // (column, role): few rows have any

    // False means that the row has no such packed cell, which is not the same as a null text: that
    // gives true and a null string. A false return leaves *out alone.
    bool cell(int column, QString *out) const
    {
        if (text.isEmpty()) return false;
        const int n = text.at(0).unicode();
        if (column < 0 || column >= n) return false;
        const int end = text.at(1 + column).unicode();
        if (end & kNullText) {
            *out = QString();
            return true;
        }
        // Cell c's end stands at position 1 + c, so the position numbered column holds the end of
        // the cell before. For the third cell of "ab", null, "c" that is 2 once the null mark is
        // masked off; the text is then read from 1 + 3 + 2, one character long.
        const int from = column > 0 ? text.at(column).unicode() & kMaxPacked : 0;
        *out = text.mid(1 + n + from, (end & kMaxPacked) - from);
        return true;
    }
};

RecordModel::RecordModel(int columns, QObject *parent)
    : QAbstractTableModel(parent), headers_(static_cast<size_t>(std::max(0, columns)))
{
    // Look 0, with nothing centred and no background, must exist from the start: rows from
    // insertRows refer to it without passing through pack.
    looks_.push_back({0, QVariant()});
}

// Defined here because destroying the rows needs the full definition of Stored above.
RecordModel::~RecordModel() = default;

// Guards the direct indexing of rows_: an index from another model, or one kept after rows or
// columns went, is turned down.
bool RecordModel::valid(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.row() < int(rows_.size()) &&
           index.column() < columnCount();
}

// Turns a row as callers give it into its stored form, and may add to looks_. It reads
// columnCount, so the model must be widened before it is called.
RecordModel::Stored RecordModel::pack(const Row &row)
{
    Stored s;
    s.span = std::max(int(row.cells.size()), columnCount());
    const int centred = std::min(row.centred, s.span);
    // Rows alike in centring and background share one entry. The search is linear, which suits a
    // handful of looks, not a background of its own for each row. Entries are not removed, so the
    // numbers rows hold stay valid.
    auto look = std::find_if(looks_.begin(), looks_.end(), [&](const Look &l) {
        return l.centred == centred && l.background == row.background;
    });
    if (look == looks_.end()) look = looks_.insert(looks_.end(), Look{centred, row.background});
    s.look = int(look - looks_.begin());
    const int n = row.cells.size();
    int total = 0;
    for (const QString &c : row.cells) total += c.size();
    // Counts the whole string: three cells with ten characters between them take 1 + 3 + 10 = 14.
    if (n + 1 + total <= kMaxPacked) {
        s.text.reserve(1 + n + total);
        s.text.append(QChar(ushort(n)));
        int end = 0;
        for (const QString &c : row.cells) {
            end += c.size();
            s.text.append(QChar(ushort(end | (c.isNull() ? kNullText : 0))));
        }
        for (const QString &c : row.cells) s.text.append(c);
    } else {
        // (No record's row is this long; held as roles it is still whole.)
        s.roles.reset(new QHash<quint64, QVariant>());
        for (int c = 0; c < n; ++c) s.roles->insert(roleKey(c, Qt::DisplayRole), row.cells[c]);
    }
    // Done after the texts, so an explicit display value replaces a cell's text. Edit and display
    // share one key, as they do in data and setData.
    for (const Role &r : row.roles) {
        if (!s.roles) s.roles.reset(new QHash<quint64, QVariant>());
        s.roles->insert(roleKey(r.column, r.role == Qt::EditRole ? Qt::DisplayRole : r.role), r.value);
    }
    return s;
}

// Adds the whole batch under a single insertion, so views do their work for new rows once.
void RecordModel::appendRows(const QVector<Row> &rows)
{
    if (rows.isEmpty()) return;
    int widest = columnCount();
    for (const Row &r : rows) widest = std::max(widest, int(r.cells.size()));
    // Before beginInsertRows, because a change of columns is announced on its own and must not be
    // nested in one of rows.
    if (widest > columnCount()) setColumnCount(widest);
    const int first = int(rows_.size());
    beginInsertRows(QModelIndex(), first, first + rows.size() - 1);
    rows_.reserve(rows_.size() + size_t(rows.size()));
    for (const Row &r : rows) rows_.push_back(pack(r));
    endInsertRows();
}

void RecordModel::insertTexts(int row, const QStringList &cells)
{
    // Out-of-range places are pulled in: with 4 rows, 9 becomes 4 (append) and -1 becomes 0.
    row = std::max(0, std::min(row, int(rows_.size())));
    if (cells.size() > columnCount()) setColumnCount(cells.size());
    Row r;
    r.cells = cells;
    beginInsertRows(QModelIndex(), row, row);
    rows_.insert(rows_.begin() + row, pack(r));
    endInsertRows();
}

// The headers carry the column count. Widening leaves the rows as they are, and their span keeps
// new columns blank; narrowing also cuts what the rows held, so widening again does not bring old
// cells back.
void RecordModel::setColumnCount(int columns)
{
    columns = std::max(0, columns);
    const int now = columnCount();
    if (columns > now) {
        beginInsertColumns(QModelIndex(), now, columns - 1);
        headers_.resize(size_t(columns));
        endInsertColumns();
    } else if (columns < now) {
        beginRemoveColumns(QModelIndex(), columns, now - 1);
        headers_.resize(size_t(columns));
        // What the rows held there goes with the columns.
        for (Stored &r : rows_) cut(&r, columns);
        endRemoveColumns();
    }
}

// Expects headers_ to be narrowed already, since pack widens a row's span to columnCount.
void RecordModel::cut(Stored *row, int columns)
{
    row->span = std::min(row->span, columns);
    if (row->roles) {
        // erase returns the next iterator, so the loop must step forward only where nothing was
        // erased.
        for (auto it = row->roles->begin(); it != row->roles->end();)
            it = int(it.key() >> 32) >= columns ? row->roles->erase(it) : std::next(it);
    }
    if (row->text.isEmpty() || row->text.at(0).unicode() <= columns) return;
    // The ends stand in front of the texts, so a shorter row is packed anew from its remaining
    // cells. Its centring shrinks too: a row of five centred cells cut to three gets the look that
    // centres three. Only text and look are taken over; the roles and the span were cut above.
    Row kept;
    for (int c = 0; c < columns; ++c) {
        QString text;
        row->cell(c, &text);
        kept.cells << text;
    }
    kept.centred = looks_[size_t(row->look)].centred;
    kept.background = looks_[size_t(row->look)].background;
    Stored packed = pack(kept);
    row->text = std::move(packed.text);
    row->look = packed.look;
}

int RecordModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int RecordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(headers_.size());
}

// What the packed row itself says of a cell, before any role laid over it; data looks at those
// first.
QVariant RecordModel::own(const Stored &row, int column, int role) const
{
    // (A column added after the row went in has nothing of the row's.)
    if (column >= row.span) return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        QString text;
        if (row.cell(column, &text)) return text;
        return QVariant();
    }
    case Qt::TextAlignmentRole:
        // Centring covers the leading columns: with centred at 3, columns 0 to 2 are centred and
        // column 3 has no alignment of its own.
        if (column < looks_[size_t(row.look)].centred) return int(Qt::AlignCenter);
        return QVariant();
    case Qt::BackgroundRole: return looks_[size_t(row.look)].background;
    default: return QVariant();
    }
}

QVariant RecordModel::data(const QModelIndex &index, int role) const
{
    if (!valid(index)) return QVariant();
    if (role == Qt::EditRole) role = Qt::DisplayRole;
    const Stored &row = rows_[size_t(index.row())];
    if (row.roles) {
        auto it = row.roles->constFind(roleKey(index.column(), role));
        // An invalid value found here is returned too: it hides what the packed row has.
        if (it != row.roles->constEnd()) return it.value();
    }
    return own(row, index.column(), role);
}

// Lays the value over the packed row instead of rewriting its text, so setting many cells this way
// costs a hash entry each; appendRows is the cheap way for whole rows.
bool RecordModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!valid(index)) return false;
    if (role == Qt::EditRole) role = Qt::DisplayRole;
    const QVariant before = data(index, role);
    // QVariant's comparison may convert between types, so the types are compared as well. An
    // unchanged cell is a success without a signal, which spares the views.
    if (before.userType() == value.userType() && before == value) return true;
    Stored &row = rows_[size_t(index.row())];
    if (!row.roles) row.roles.reset(new QHash<quint64, QVariant>());
    // An invalid value stands over what the row holds: the role is gone.
    row.roles->insert(roleKey(index.column(), role), value);
    // Both roles read the same stored value, so a view or proxy that watches either must hear of
    // it.
    QVector<int> roles{role};
    if (role == Qt::DisplayRole) roles << Qt::EditRole;
    emit dataChanged(index, index, roles);
    return true;
}

QMap<int, QVariant> RecordModel::itemData(const QModelIndex &index) const
{
    QMap<int, QVariant> out;
    if (!valid(index)) return out;
    // First the roles a packed row can answer, already with those laid over them, then whatever
    // else the row has for this column, such as user roles. A role set to an invalid value is left
    // out both times.
    for (int role : {int(Qt::DisplayRole), int(Qt::TextAlignmentRole), int(Qt::BackgroundRole)}) {
        const QVariant v = data(index, role);
        if (v.isValid()) out.insert(role, v);
    }
    const Stored &row = rows_[size_t(index.row())];
    if (row.roles)
        for (auto it = row.roles->constBegin(); it != row.roles->constEnd(); ++it)
            if (int(it.key() >> 32) == index.column() && it.value().isValid()) out.insert(int(uint(it.key())), it.value());
    return out;
}

bool RecordModel::setItemData(const QModelIndex &index, const QMap<int, QVariant> &roles)
{
    if (!valid(index)) return false;
    bool ok = true;
    // setData stands before "&& ok" so that the remaining roles are still set after one has
    // failed.
    for (auto it = roles.constBegin(); it != roles.constEnd(); ++it) ok = setData(index, it.value(), it.key()) && ok;
    return ok;
}

Qt::ItemFlags RecordModel::flags(const QModelIndex &index) const
{
    // What an item has of its own.
    const Qt::ItemFlags item = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable |
                               Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // The invalid index is the table's root: dropping there means dropping between rows.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return valid(index) ? item : Qt::ItemFlags();
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= columnCount()) return QVariant();
    const Header &h = headers_[size_t(section)];
    // A header nobody set falls back to the base class, which shows the section's number.
    if (!h.made) return QAbstractTableModel::headerData(section, orientation, role);
    return h.roles.value(role == Qt::EditRole ? int(Qt::DisplayRole) : role);
}

bool RecordModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation == Qt::Vertical || section < 0 || section >= columnCount()) return false;
    if (role == Qt::EditRole) role = Qt::DisplayRole;
    Header &h = headers_[size_t(section)];
    // From here on the section answers from its own roles and no longer with a number, even where
    // those roles are empty.
    h.made = true;
    auto it = h.roles.find(role);
    if (it != h.roles.end() && it.value().userType() == value.userType() && it.value() == value) return true;
    if (value.isValid())
        h.roles.insert(role, value);
    else if (it != h.roles.end())
        h.roles.erase(it);
    else
        return true;
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool RecordModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row > int(rows_.size())) return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    // Stored owns a unique_ptr and cannot be copied, so blank rows are built here and moved in.
    std::vector<Stored> empty(static_cast<size_t>(count));
    rows_.insert(rows_.begin() + row, std::make_move_iterator(empty.begin()), std::make_move_iterator(empty.end()));
    endInsertRows();
    return true;
}

bool RecordModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // The whole range has to exist; a range that runs past the end removes nothing rather than its
    // first part.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > int(rows_.size())) return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    endRemoveRows();
    return true;
}

void RecordModel::sort(int column, Qt::SortOrder order)
{
    // A view passes -1 for no sort column; the rows then stay in the order they have.
    if (column < 0 || column >= columnCount()) return;
    const int n = int(rows_.size());
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<QVariant> keys(static_cast<size_t>(n));
    // Each key is read once, up front. Building it means cutting text out of the packed row, and
    // the sort would do that for every comparison.
    for (int r = 0; r < n; ++r) keys[size_t(r)] = data(index(r, column), sortRole_);
    std::vector<int> sorted(static_cast<size_t>(n));
    std::iota(sorted.begin(), sorted.end(), 0);
    // Rows with equal keys keep their order in both directions, because descending swaps the
    // arguments instead of reversing the result.
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        return order == Qt::AscendingOrder ? lessThan(keys[size_t(a)], keys[size_t(b)])
                                           : lessThan(keys[size_t(b)], keys[size_t(a)]);
    });
    std::vector<Stored> rows;
    rows.reserve(static_cast<size_t>(n));
    // The inverse of sorted, from old row to new. Keys 30, 10, 20 give sorted = {1, 2, 0} and to =
    // {2, 0, 1}: old row 0 ends up as row 2.
    std::vector<int> to(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        rows.push_back(std::move(rows_[size_t(sorted[size_t(i)])]));
        to[size_t(sorted[size_t(i)])] = i;
    }
    rows_.swap(rows);
    // Selections, index widgets and the rows waiting in LazyWidgets hang on persistent indexes, so
    // each is moved along with its row.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before) after << index(to[size_t(i.row())], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- RowBatch ----

RowBatch::RowBatch(QTableView *table, QAbstractItemModel *model)
    : table_(table), model_(model), records_(qobject_cast<RecordModel *>(model)),
      items_(qobject_cast<QStandardItemModel *>(model))
{
    // Only a table that has the plain delegate gets the one that remembers, once:
    // it has no meta-object of its own, so it is told by its class.
    keeper_ = dynamic_cast<const SizeKeepingDelegate *>(table_->itemDelegate());
    if (!keeper_ && table_->itemDelegate() &&
        table_->itemDelegate()->metaObject() == &QStyledItemDelegate::staticMetaObject) {
        // Setting a delegate does not hand it to the view, so the table is made its parent. It
        // outlives this batch, and the next batch on the table finds it with its sizes.
        auto *keeper = new SizeKeepingDelegate(table_);
        table_->setItemDelegate(keeper);
        keeper_ = keeper;
    }
}

RowBatch::~RowBatch() = default;

// Only collects; the model sees nothing before flush. The function given as after is called with
// the row's number in the model, possibly much later, so it must not refer to anything that ends
// with the read.
void RowBatch::append(const QStringList &cells, int centred, const QVector<RecordModel::Role> &roles,
                      const std::function<void(int)> &after, const QVariant &background)
{
    RecordModel::Row row;
    row.cells = cells;
    row.centred = std::min(centred, model_->columnCount());
    row.background = background;
    row.roles = roles;
    // Taken before the row is pushed, so the size is this row's place in the batch. The list
    // thereby stays in row order, which flush relies on.
    if (after) afters_.push_back({rows_.size(), after});
    rows_.push_back(std::move(row));
}

// Into a model of items: each cell an item of the row's texts and roles.
void RowBatch::insertItems(int first)
{
    // The rows go in together and their cells are told changed together: a view
    // does its work for inserted rows (placing every index widget it has, among
    // others) and for changed cells once, not once a row or a cell.
    items_->insertRows(first, rows_.size());
    {
        // Without this each setItem and setData would send a signal of its own; the one
        // dataChanged below stands for them all.
        const QSignalBlocker quiet(items_);
        for (int i = 0; i < rows_.size(); ++i) {
            const RecordModel::Row &row = rows_[i];
            const int columns = std::max(int(row.cells.size()), items_->columnCount());
            for (int c = 0; c < columns; ++c) {
                auto *item = new QStandardItem();
                if (c < row.centred) item->setData(int(Qt::AlignCenter), Qt::TextAlignmentRole);
                if (row.background.isValid()) item->setData(row.background, Qt::BackgroundRole);
                if (c < row.cells.size()) item->setText(row.cells[c]);
                items_->setItem(first + i, c, item);
            }
            // After all cells of the row, as a role may name any column; one for a column without
            // an item is passed over.
            for (const RecordModel::Role &r : row.roles)
                if (QStandardItem *item = items_->item(first + i, r.column)) item->setData(r.value, r.role);
        }
    }
    const int last = items_->columnCount() - 1;
    if (last >= 0) emit items_->dataChanged(items_->index(first, 0), items_->index(first + rows_.size() - 1, last));
}

// Into any other model: rows inserted, then their cells set one by one.
void RowBatch::insertCells(int first)
{
    // Any model that is neither of the two known kinds has only the general interface, so it is
    // widened to the longest row before rows go in.
    int widest = model_->columnCount();
    for (const RecordModel::Row &row : rows_) widest = std::max(widest, int(row.cells.size()));
    if (widest > model_->columnCount()) model_->insertColumns(model_->columnCount(), widest - model_->columnCount());
    if (!model_->insertRows(first, rows_.size())) return;
    const int columns = model_->columnCount();
    for (int i = 0; i < rows_.size(); ++i) {
        const RecordModel::Row &row = rows_[i];
        for (int c = 0; c < columns; ++c) {
            const QModelIndex cell = model_->index(first + i, c);
            if (c < row.centred) model_->setData(cell, int(Qt::AlignCenter), Qt::TextAlignmentRole);
            if (row.background.isValid()) model_->setData(cell, row.background, Qt::BackgroundRole);
            if (c < row.cells.size()) model_->setData(cell, row.cells[c], Qt::DisplayRole);
        }
        // Last, so that a role given for a cell wins over its text, alignment or background.
        for (const RecordModel::Role &r : row.roles) model_->setData(model_->index(first + i, r.column), r.value, r.role);
    }
}

// The width sizeHintForIndex gives a cell: measured once per text of a column for
// cells of plain text (no font, icon or check box of their own), and taken from
// the cell above where it has the same text. Where the table's delegate is the one
// that remembers, its sizes are taken straight, once a cell of this flush went
// through the view (which has it forget sizes of other options): asking the view
// costs more than the lookup, for every cell.
int RowBatch::widthOf(const QString &text, bool plain, int row, int column, Above *above)
{
    // (A row of its own delegate is measured as it is, and measures no row below.)
    if (!plain || table_->itemDelegateForRow(row)) {
        // A negative width says that the cell above cannot lend its size.
        above->width = -1;
        return table_->sizeHintForIndex(model_->index(row, column)).width();
    }
    if (above->width >= 0 && text == above->text) return above->width;
    above->text = text;
    if (keeper_ && !table_->itemDelegateForColumn(column) && table_->itemDelegate() == keeper_) {
        QSize size;
        // The sizes may belong to options of an earlier flush, for instance before a change of
        // font. One cell measured through the view makes the delegate compare the options, and
        // after that its answers can be trusted for this flush.
        if (viewAsked_ && keeper_->known(text, &size)) return above->width = size.width();
        viewAsked_ = true;
        return above->width = table_->sizeHintForIndex(model_->index(row, column)).width();
    }
    // For tables or columns with another delegate: these widths are kept per column for as long as
    // the batch lives.
    if (widths_.size() <= column) widths_.resize(column + 1);
    QHash<QString, int> &known = widths_[column];
    auto it = known.constFind(text);
    if (it != known.constEnd()) return above->width = it.value();
    const int w = table_->sizeHintForIndex(model_->index(row, column)).width();
    known.insert(text, w);
    return above->width = w;
}

// Puts the collected rows in, then their widgets, then fits the columns; the order matters, as
// widgets need their rows and the widths take in the widgets. An empty batch returns at once, so
// it may be called at any time.
void RowBatch::flush()
{
    if (rows_.isEmpty()) return;
    // The former state is put back at the end, not simply true, in case the caller had switched
    // updates off.
    const bool updates = table_->updatesEnabled();
    table_->setUpdatesEnabled(false);
    const int first = model_->rowCount();
    if (records_)
        records_->appendRows(rows_);
    else if (items_)
        insertItems(first);
    else
        insertCells(first);
    LazyWidgets *lazy = nullptr;
    for (const auto &a : afters_) {
        if (!lazy) lazy = LazyWidgets::of(table_);
        // Place in the batch to row in the model: with 40 rows there before, the batch's row 2 is
        // row 42.
        lazy->add(first + a.first, a.second);
    }
    if (lazy) lazy->realize();
    // What fitRow gives row by row: each column as wide as the widest of them.
    QHeaderView *header = table_->horizontalHeader();
    const int grid = table_->showGrid() ? 1 : 0;
    const int columns = model_->columnCount();
    const QString none;
    viewAsked_ = false;
    for (int c = 0; c < columns; ++c) {
        // Hidden columns are not measured, so a hidden one keeps the width it had.
        if (header->isSectionHidden(c)) continue;
        int widest = -1;
        Above above;
        // Walks along with i through afters_, which is in the same order, so no row's widget has
        // to be searched for.
        auto after = afters_.constBegin();
        for (int i = 0; i < rows_.size(); ++i) {
            const int r = first + i;
            const RecordModel::Row &row = rows_[i];
            // Must name the same roles that SizeKeepingDelegate::sizeHint sends to the plain
            // delegate; a cell wrongly taken as plain would get the width of its text alone.
            bool plain = true;
            for (const RecordModel::Role &role : row.roles)
                if (role.column == c && (role.role == Qt::SizeHintRole || role.role == Qt::FontRole ||
                                         role.role == Qt::DecorationRole || role.role == Qt::CheckStateRole))
                    plain = false;
            int w = widthOf(c < row.cells.size() ? row.cells[c] : none, plain, r, c, &above);
            // Only what a row put in after it went in can stand over a cell.
            while (after != afters_.constEnd() && after->first < i) ++after;
            if (after != afters_.constEnd() && after->first == i)
                if (QWidget *widget = table_->indexWidget(model_->index(r, c)))
                    w = std::max(w, widget->sizeHint().width());
            widest = std::max(widest, w);
        }
        // A widest cell of 80 with a grid line makes 81; a header asking for 95 raises it to 95; a
        // column already at 100 stays there. Columns only grow, so they do not jump back and forth
        // between flushes.
        int w = widest + grid;
        if (!header->isHidden()) w = std::max(w, header->sectionSizeHint(c));
        if (w > header->sectionSize(c)) header->resizeSection(c, w);
    }
    rows_.clear();
    afters_.clear();
    table_->setUpdatesEnabled(updates);
}

// Empties the table and fills it anew from the instrument's records, with the page's buttons off
// meanwhile.
StoredDataFrame::Outcome readTable(StoredDataFrame *frame, const ReadPlan &plan, const RowCells &cells,
                                   const std::function<void(int)> &play)
{
    // Before anything is touched: a run under way may be filling this very table.
    if (frame->busy()) return StoredDataFrame::Outcome();
    // The page (and the frame with it) may go while events run.
    QPointer<StoredDataFrame> alive(frame);
    setButtons(plan.buttons, false);
    frame->loadSettings();
    clearRows(plan.records);
    resetColumns(plan.table);
    RowBatch batch(plan.table, plan.records);
    StoredDataFrame::Run run = plan.run;
    // The only place in this function where collected rows reach the model. The batch is held by
    // reference, which holds good because it is declared before run and outlives it.
    run.beforeEvents = [&batch] { batch.flush(); };
    const StoredDataFrame::Outcome o = frame->run(run, [&](int, int id) {
        QStringList row;
        // Stays 0 for a record without a voice note, which then gets no button.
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
    // With the frame gone the plan's buttons and table may be gone as well. The batch is merely
    // destroyed, which does not flush it.
    if (!alive) return o;
    setButtons(plan.buttons, true);
    return o;
}

// Carries one CSV export from the questions to the finished file. Each way out before the run
// returns a default outcome, and body is called once the file is open and its header written.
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
    // The target folder ends with a separator, which the path below relies on; callbacks get it
    // without: "/a/b/" becomes "/a/b".
    const QString folder = target.folder.left(target.folder.size() - 1);
    // Runs before the file is opened, so a refusal leaves no file begun. Nothing is told here;
    // prepare has to do that itself, as makeKmlFolder does.
    if (prepare && !prepare(folder)) return none;
    ExportFile csv;
    if (!openTold(frame, csv, target.folder + file)) return none;
    if (header) csv << header();
    // Replaces the order the caller gave only where the user was asked for one.
    if (plan.askOrder) run.order = target.descending ? StoredDataFrame::FromEnd : StoredDataFrame::FromStart;
    run.exporting = true;
    run.lists.push_back({&csv, {}, {}});
    const StoredDataFrame::Outcome o = frame->run(run, [&](int, int id) {
        const StoredDataFrame::Step step = body(id, folder, csv);
        // The body may let events run. If the frame went meanwhile, its own answer no longer
        // counts and the run is stopped.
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

// The outcome decides: a run that does not commit has its file discarded, and a commit that fails
// is told to the user.
void finishExport(StoredDataFrame *frame, ExportFile &f, const StoredDataFrame::Outcome &o)
{
    if (!o.commits()) {
        f.discard();
        return;
    }
    if (!f.commit()) tellFile(frame, f);
}

// Id 0 stands for no note. A failure is reported but not returned, so a missing note does not stop
// the export; id 7 goes to note_7.ogg.
void saveNoteOf(StoredDataFrame *frame, const QString &folder, uint32_t noteId)
{
    if (noteId == 0) return;
    QString error;
    if (!frame->saveNote(int(noteId), QDir(folder).filePath(QStringLiteral("note_%1.ogg").arg(noteId)), &error)) {
        StoredDataFrame::say(error);
        frame->report(error);
    }
}

bool writeSpc(StoredDataFrame *frame, const QString &path, const SpcSpectrum &s, const SpcStyle &style, QString *error)
{
    return frame->writeFile(path, exports::spcText(s, style).toUtf8(), error, 1, tr("spectrum"));
}

// Returns the error text and drops the success flag, so the text is all a caller has to tell a
// failure by.
QString writeText(StoredDataFrame *frame, const QString &path, const QString &text, int held, const QString &what)
{
    QString error;
    frame->writeFile(path, text.toUtf8(), &error, held, what);
    return error;
}

// Times, counts and calibration come as separate blocks because one spectrum may borrow them from
// another, as writeRecordSpectra does.
bool writeBlock(StoredDataFrame *frame, const QString &path, const P12_spectrum_data &times,
                const P12_spectrum_data &counts, const P12_spectrum_data &calibration, int channels,
                const SpcStyle &style, QString *error)
{
    SpcSpectrum s;
    s.liveTime = times.live_time;
    s.clockTime = times.clock_time;
    s.fwhm = double(times.fwhm_cs137);
    // Looks at the same memory as signed numbers without copying, so counts must live until the
    // text has been written.
    s.counts = reinterpret_cast<const int32_t *>(counts.counts);
    s.channels = std::max(0, std::min(channels, 1024));
    for (int i = 0; i < 3; ++i) s.a[i] = double(calibration.calibration[i]);
    return writeSpc(frame, path, s, style, error);
}

bool writeRecordSpectra(StoredDataFrame *frame, const QString &folder, int id, const P12_spectrum_data &s1024,
                        const P12_spectrum_data &s256, const SpcStyle &style, QString *error)
{
    // Record 12 gives spectrum_1024_id_12.spc and spectrum_256_id_12.spc. The second takes its
    // times from the first block but its counts and calibration from its own, and it is not tried
    // when the first fails.
    return writeBlock(frame, QStringLiteral("%1/spectrum_1024_id_%2.spc").arg(folder).arg(id), s1024, s1024, s1024,
                      1024, style, error) &&
           writeBlock(frame, QStringLiteral("%1/spectrum_256_id_%2.spc").arg(folder).arg(id), s1024, s256, s256, 256,
                      style, error);
}

void endTrack(StoredDataFrame *frame, exports::KmlTrack &kml, const QString &path)
{
    // Read before finish, which hands the file over and ends the track.
    const int segments = kml.segments();
    // No file from finish means there is no track to keep, so the path is marked for removal at
    // the end instead.
    if (std::unique_ptr<ExportFile> file = kml.finish())
        frame->settleAtEnd(std::move(file), segments, tr("track segments"));
    else
        frame->removeAtEnd(path);
}

bool makeKmlFolder(StoredDataFrame *frame, const QString &folder)
{
    const QString kml = folder + QStringLiteral("/kml");
    // mkpath also succeeds when the folder is already there, so repeated exports into one place
    // work.
    if (QDir().mkpath(kml)) return true;
    const QString text = tr("Could not create the folder %1; nothing was exported.").arg(QDir::toNativeSeparators(kml));
    StoredDataFrame::say(text);
    frame->critical(tr("Export"), text);
    return false;
}

SurveyGrid::SurveyGrid() = default;
// Defined where BngConverter is a complete type, which deleting it through its smart pointer
// needs.
SurveyGrid::~SurveyGrid() = default;

// Cuts towards zero: 12.9 gives 12 and -3.7 gives -3. The bounds keep the cast to int within
// range, which would otherwise be undefined for huge values; a value that is not finite gives 0.
int wholeMetres(float altitude)
{
    if (!std::isfinite(altitude)) return 0;
    return int(std::max(-2.0e9f, std::min(2.0e9f, std::trunc(altitude))));
}

// On failure the point is counted and the reason kept for closing, and the caller gets false. The
// altitude is checked first, because wholeMetres would turn a bad one into a plausible 0.
bool SurveyGrid::convert(double latitude, double longitude, float altitude, Grid *grid)
{
    // Made with the first point, so an export without any survey points does without it.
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

// Sums up the failures in one line, with the reason of the latest one only; no failures give an
// empty list.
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

// The model belongs to owner, not to the view, so owner should live at least as long as the view
// shows it.
RecordModel *addTable(QObject *owner, QTableView *view, const QStringList &headers)
{
    auto *model = new RecordModel(headers.size(), owner);
    prepareTable(view, model, headers);
    return model;
}

// valid is how many counts may be read, channels how many the graph shows. With 200 valid of 256,
// channels 200 to 255 keep what zeroedGraph gave them.
void showCounts(SpecPan *pan, int slot, const uint32_t *counts, int valid, int channels, float fwhm)
{
    std::unique_ptr<TGraphSpectrum> g = zeroedGraph();
    g->channels = std::max(0, std::min(channels, GRAPH_MAX_CHANNELS));
    g->fwhm = fwhm;
    for (int i = 0; i < valid && i < g->channels; ++i) g->data[i] = int32_t(counts[i]);
    // g is deleted when this function returns.
    pan->graph->showSpectrum(slot, g.get(), nullptr);
}

void showSeries(SpecPan *pan, int slot, const uint32_t *values, int n, int empty)
{
    // Without values the slot is cleared to the given number of channels, so the pane does not go
    // on showing the former record.
    if (n <= 0) {
        emptySlot(pan, slot, empty);
        return;
    }
    showCounts(pan, slot, values, n, n, 0);
}

// Reads as many counts as channels says, up to 1024, without asking how many the block holds; the
// caller must give a count that fits it.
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

// Brings a pane back to no record chosen. Both row and pan may be null, and the position of a
// number in slotChannels is the slot it applies to.
void clearPane(int *row, const QList<QAbstractItemModel *> &tables, SpecPan *pan, const QList<int> &slotChannels)
{
    if (row) *row = -1;
    for (QAbstractItemModel *m : tables) clearRows(m);
    if (!pan) return;
    for (int slot = 0; slot < slotChannels.size(); ++slot) emptySlot(pan, slot, slotChannels[slot]);
    pan->switchToLayer(0);
}

void showStabilisation(SpecPan *pan, const P12_stab_entry &e, const P12_expanded_spectrum_data *expanded)
{
    const P12_spectrum_data &linear = e.spectrum_1024, &compressed = e.spectrum_256;
    // The stored width is in hundredths: 312 becomes 3.12. It serves the compressed spectrum as
    // well, while the expanded one brings its own.
    const float fwhm = float(linear.fwhm_cs137) / 100.0f;
    // Remembered so that the user stays on the same layer while stepping through entries; it is
    // put back once all three slots are filled.
    const int layer = pan->currentLayerId();
    const int n = P12_spectrum_channels(linear);
    if (n > 0)
        showCounts(pan, 0, linear.counts, n, n, fwhm);
    else
        emptySlot(pan, 0, 1024);
    // The count is held to 256, the slot's size, whatever the entry claims.
    showCounts(pan, 1, compressed.counts, std::min(P12_spectrum_channels(compressed), 256), 256, fwhm);
    // An entry without expanded data must clear the slot, or the one shown before would remain.
    if (expanded)
        showCounts(pan, 2, expanded->counts, P12_expanded_channels(*expanded), 1500,
                   float(expanded->fwhm_cs137) / 100.0f);
    else
        emptySlot(pan, 2, 1500);
    pan->switchToLayer(layer);
}

void fillTable(QAbstractItemModel *model, QTableView *table, const QList<QStringList> &rows)
{
    clearRows(model);
    for (const QStringList &r : rows) insertRow(model, model->rowCount(), r);
    // Once, after all rows are in, as fitting measures the cells of every column.
    table->resizeColumnsToContents();
}

} // namespace storeddata
