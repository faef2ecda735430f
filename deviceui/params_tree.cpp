/*
 * Shows parameters as tree rows, with the label in column 0 and an editor widget in column 1, and
 * moves their values as text to and from a serializer. Rows are added at an insertion point:
 * opening a section moves it down, up() moves it back, and modifiers act on the last row there, so
 * the order of calls shapes the tree. The keys of the enclosing rows form the path under which a
 * value is stored. Saving and loading build that path in the same way, which is why a saved file
 * finds its rows again.
 */
#include "deviceui/params_tree.h"

#include "deviceui/params_serializer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QValidator>

#include <cmath>
#include <functional>

namespace {

// The key is kept in column 0 beside the label, so a row can be stored under a name other than the
// one shown.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kSecretRole = Qt::UserRole + 1;
constexpr int kHeightRowRole = Qt::UserRole + 2;

QString keyOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kKeyRole).toString() : QString();
}

// Visits each row before its children, in display order. `item` itself is not passed to `fn`, so a
// walk from the invisible root yields only real rows.
void preOrder(QTreeWidgetItem *item, const std::function<void(QTreeWidgetItem *)> &fn)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *c = item->child(i);
        fn(c);
        preOrder(c, fn);
    }
}

} // namespace

ParamsTree::ParamsTree(QWidget *parent) : QTreeWidget(parent)
{
    // Set before any row is added, since newRow() appends to it. The height row has to come first,
    // as rowHeight() counts on it being at top-level index 0.
    m_insert = invisibleRootItem();
    addInvisibleHeightItem();
}

// The button groups are created without a parent, so the tree must delete them itself.
ParamsTree::~ParamsTree() { qDeleteAll(m_groups); }

void ParamsTree::addInvisibleHeightItem()
{
    // Row 0: hidden, as tall as a line edit, so every kind of editor fits a row.
    auto *item = new QTreeWidgetItem(invisibleRootItem());
    item->setData(0, kKeyRole, QString(QLatin1String("")));
    item->setData(0, kHeightRowRole, true);
    // The editor sits in column 0. Saving and loading look for editors in column 1 only, so they
    // pass this row by.
    setItemWidget(item, 0, new QLineEdit);
    item->setHidden(true);
    // With uniform heights the view takes the height of all rows from the first one, which is this
    // row.
    setUniformRowHeights(true);
}

void ParamsTree::clear()
{
    // Editors go at once, so a name lookup never finds one of a removed row.
    preOrder(invisibleRootItem(), [this](QTreeWidgetItem *item) {
        // Runs before QTreeWidget::clear(), which removes the items through which the widgets are
        // found. Deleting a null pointer does nothing, so a column without a widget needs no test.
        for (int col = 0; col < 2; ++col) delete itemWidget(item, col);
    });
    QTreeWidget::clear();
    qDeleteAll(m_groups);
    m_groups.clear();
    // The old insertion point may have been a section that is now deleted. The height row went
    // with the other rows and has to be added again.
    m_insert = invisibleRootItem();
    addInvisibleHeightItem();
}

QTreeWidgetItem *ParamsTree::newRow(const QString &label, const QString &key)
{
    // A label of two lines needs a row of its own height, or its second line is cut.
    if (label.contains(QLatin1Char('\n'))) setUniformRowHeights(false);
    auto *item = new QTreeWidgetItem(m_insert);
    item->setText(0, label);
    item->setData(0, kKeyRole, key);
    return item;
}

// Returns null while the insertion point has no row of the caller's, and asSection(), readOnly()
// and secret() then do nothing. That is also the case right after addSection(), as the new section
// is the insertion point and not a row inside it.
QTreeWidgetItem *ParamsTree::lastRow() const
{
    QTreeWidgetItem *item = m_insert->childCount() ? m_insert->child(m_insert->childCount() - 1) : nullptr;
    // The hidden height row is no row of the caller's: it never becomes a section.
    return item && item->data(0, kHeightRowRole).toBool() ? nullptr : item;
}

ParamsTree *ParamsTree::addSection(const QString &label, const QString &key, bool expanded)
{
    QTreeWidgetItem *item = newRow(label, key);
    m_insert = item;
    item->setExpanded(expanded);
    return this;
}

// The label doubles as the key, so changing the label also changes the path under which the
// section's rows are stored.
ParamsTree *ParamsTree::addSection(const QString &label, bool expanded) { return addSection(label, label, expanded); }

ParamsTree *ParamsTree::up()
{
    // parent() is null for a top-level item, so the root has to be put in explicitly. At the root
    // the call does nothing.
    if (m_insert != invisibleRootItem()) m_insert = m_insert->parent() ? m_insert->parent() : invisibleRootItem();
    return this;
}

// Makes the row just added the insertion point, so that later rows go beneath it. The row keeps
// its own editor, whose value is still saved along with those of its children.
ParamsTree *ParamsTree::asSection(bool expanded)
{
    if (QTreeWidgetItem *item = lastRow()) {
        m_insert = item;
        item->setExpanded(expanded);
    }
    return this;
}

ParamsTree *ParamsTree::readOnly()
{
    // Saving and loading both test whether the editor is enabled, so a read-only row is neither
    // written to a file nor changed by one.
    if (QTreeWidgetItem *item = lastRow())
        if (QWidget *editor = itemWidget(item, 1)) editor->setEnabled(false);
    return this;
}

ParamsTree *ParamsTree::secret()
{
    if (QTreeWidgetItem *item = lastRow()) {
        // The mark keeps the row's value out of saveValues() whatever its editor is; hiding the
        // text on screen works only for a line edit.
        item->setData(0, kSecretRole, true);
        if (auto *edit = qobject_cast<QLineEdit *>(itemWidget(item, 1))) edit->setEchoMode(QLineEdit::Password);
    }
    return this;
}

ParamsTree *ParamsTree::addEditor(const QString &label, const QString &key, QWidget *editor)
{
    QTreeWidgetItem *item = newRow(label, key);
    setItemWidget(item, 1, editor);
    return this;
}

// Builds the object name that changeValue() looks up and valueChanged() reports. At top level the
// walk starts at the invisible root, which has no key and adds an empty part: the key "mtu"
// becomes ".mtu" there, but "net.mtu" in a section with the key "net".
QString ParamsTree::generateItemName(QTreeWidgetItem *insertionPoint, const QString &key)
{
    QStringList parts;
    for (QTreeWidgetItem *p = insertionPoint; p; p = p->parent()) parts.prepend(keyOf(p));
    parts.append(key);
    return parts.join(QLatin1Char('.'));
}

ParamsTree *ParamsTree::addParam(const QString &label, const QString &key, unsigned int index,
                                 const QStringList &items)
{
    auto *combo = new QComboBox;
    combo->addItems(items);
    // An index past the end of the list is ignored, which leaves the combo box on its first item.
    if (index < static_cast<unsigned int>(items.size())) combo->setCurrentIndex(static_cast<int>(index));
    combo->setObjectName(generateItemName(m_insert, key));
    return addEditor(label, key, combo);
}

ParamsTree *ParamsTree::addParam(const QString &label, unsigned int index, const QStringList &items)
{
    return addParam(label, label, index, items);
}

ParamsTree *ParamsTree::addParam(const QString &label, const QString &key, const QString &value,
                                 const QString &inputMask)
{
    auto *edit = new QLineEdit;
    // Set before the text, so the text is fitted to the mask as it goes in.
    if (!inputMask.isEmpty()) edit->setInputMask(inputMask);
    edit->setText(value);
    // A mask pads the text with blanks up to its length and leaves the cursor
    // behind them, which would scroll a long mask's text out of view.
    edit->setCursorPosition(0);
    edit->setObjectName(generateItemName(m_insert, key));
    return addEditor(label, key, edit);
}

ParamsTree *ParamsTree::addParam(const QString &label, const QString &value, const QString &inputMask)
{
    return addParam(label, label, value, inputMask);
}

ParamsTree *ParamsTree::addParam(const QString &label, const QString &value, const char *inputMask)
{
    return addParam(label, label, value, QString::fromLatin1(inputMask ? inputMask : ""));
}

ParamsTree *ParamsTree::addParam(const QString &label, const QString &key, const QString &value,
                                 const QValidator &validator)
{
    auto *edit = new QLineEdit;
    // The line edit stores only the pointer and takes no ownership, so the caller's validator must
    // outlive the editor.
    edit->setValidator(&validator);
    edit->setText(value);
    edit->setObjectName(generateItemName(m_insert, key));
    return addEditor(label, key, edit);
}

ParamsTree *ParamsTree::addParam(const QString &label, const QString &value, const QValidator &validator)
{
    return addParam(label, label, value, validator);
}

ParamsTree *ParamsTree::addParam(const QString &label, const QString &key, bool checked, ExclusiveGroup group)
{
    auto *box = new QCheckBox;
    box->setTristate(false);
    if (group != NO_GROUP) {
        // Boxes added with the same group value share one button group, created on first use. The
        // reference into the map stores the new group right away.
        QButtonGroup *&g = m_groups[group];
        if (!g) {
            g = new QButtonGroup;
            g->setExclusive(true);
        }
        g->addButton(box);
    }
    // The box has already joined its group, so if two boxes of a group are added as checked, the
    // later one wins.
    box->setChecked(checked);
    box->setObjectName(generateItemName(m_insert, key));
    return addEditor(label, key, box);
}

ParamsTree *ParamsTree::addParam(const QString &label, bool checked, ExclusiveGroup group)
{
    return addParam(label, label, checked, group);
}

ParamsTree *ParamsTree::addParam(const QString &label, const QString &key, const QVariant &value,
                                 const QVariant &minimum, const QVariant &maximum, int decimals)
{
    const int type = value.userType();
    QWidget *editor;
    // The type of `value` picks the editor: 5.0 gets a box with decimals, 5 an integer box.
    // `decimals` has no effect on the latter.
    if (type == QMetaType::Double || type == QMetaType::Float) {
        auto *spin = new QDoubleSpinBox;
        connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &ParamsTree::doubleSpinBoxValueChanged);
        // Range and decimals come before the value. Otherwise the box would apply its defaults of
        // 0 to 99.99 with two decimals, and 150.125 would become 99.99.
        spin->setRange(minimum.toDouble(), maximum.toDouble());
        spin->setDecimals(decimals);
        spin->setValue(value.toDouble());
        editor = spin;
    } else {
        auto *spin = new QSpinBox;
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &ParamsTree::spinBoxValueChanged);
        spin->setRange(minimum.toInt(), maximum.toInt());
        spin->setValue(value.toInt());
        editor = spin;
    }
    editor->setObjectName(generateItemName(m_insert, key));
    return addEditor(label, key, editor);
}

ParamsTree *ParamsTree::addParam(const QString &label, const QVariant &value, const QVariant &minimum,
                                 const QVariant &maximum, int decimals)
{
    return addParam(label, label, value, minimum, maximum, decimals);
}

// Compares the whole label at every depth and keeps display order, so first() is the topmost
// match.
QList<QTreeWidgetItem *> ParamsTree::rowsLabelled(const QString &label) const
{
    QList<QTreeWidgetItem *> found;
    preOrder(invisibleRootItem(), [&](QTreeWidgetItem *item) {
        if (item->text(0) == label) found.append(item);
    });
    return found;
}

// Without a section the first row with the label decides, even if it has no editor and so yields
// an invalid value. With a section, any ancestor may carry its label, not just the direct parent;
// a matching row without an editor is passed over for the next one.
QVariant ParamsTree::getValue(const QString &label, const QString &sectionLabel) const
{
    const QList<QTreeWidgetItem *> rows = rowsLabelled(label);
    if (rows.isEmpty()) return QVariant();
    if (sectionLabel.isEmpty()) return itemToVariant(itemWidget(rows.first(), 1));
    for (QTreeWidgetItem *row : rows) {
        for (QTreeWidgetItem *p = row->parent(); p; p = p->parent()) {
            if (p->text(0) != sectionLabel) continue;
            if (QWidget *editor = itemWidget(row, 1)) return itemToVariant(editor);
            break;
        }
    }
    return QVariant();
}

QVariant ParamsTree::value(const QString &label, const QString &sectionLabel, const QVariant &defaultValue) const
{
    const QVariant v = getValue(label, sectionLabel);
    // A missing row and a row without an editor both come back invalid from getValue() and give
    // the default.
    return v.isValid() && !v.isNull() ? v : defaultValue;
}

// A combo box yields its index, not its text, and a check box 1 or 0, so these are what a file
// holds. A null editor fails every cast and ends in the invalid variant.
QVariant ParamsTree::itemToVariant(QWidget *editor)
{
    if (auto *s = qobject_cast<QSpinBox *>(editor)) return s->value();
    if (auto *d = qobject_cast<QDoubleSpinBox *>(editor)) return d->value();
    if (auto *c = qobject_cast<QCheckBox *>(editor)) return c->isChecked() ? 1u : 0u;
    if (auto *c = qobject_cast<QComboBox *>(editor)) return c->currentIndex();
    if (auto *e = qobject_cast<QLineEdit *>(editor)) return e->text();
    return QVariant();
}

void ParamsTree::setItemData(QWidget *editor, const QVariant &value)
{
    if (auto *s = qobject_cast<QSpinBox *>(editor)) {
        s->setValue(value.toInt());
    } else if (auto *d = qobject_cast<QDoubleSpinBox *>(editor)) {
        d->setValue(value.toDouble());
    } else if (auto *c = qobject_cast<QCheckBox *>(editor)) {
        // Any nonzero number checks the box, so "2" has the same effect as "1".
        c->setChecked(value.toUInt() != 0);
    } else if (auto *c = qobject_cast<QComboBox *>(editor)) {
        const int i = value.toInt();
        if (i >= 0 && i < c->count()) c->setCurrentIndex(i);
    } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        e->setText(value.toString());
    }
}

// Tells whether the editor would take the text unchanged. It has to be asked before setItemData(),
// because the widgets clamp, round or cut a value without reporting it.
bool ParamsTree::fitsEditor(QWidget *editor, const QString &text)
{
    bool ok = false;
    if (auto *s = qobject_cast<QSpinBox *>(editor)) {
        const int v = text.toInt(&ok);
        return ok && v >= s->minimum() && v <= s->maximum();
    }
    if (auto *d = qobject_cast<QDoubleSpinBox *>(editor)) {
        const double v = text.toDouble(&ok);
        // NaN compares false with both limits, so the range test alone would let it through.
        if (!ok || std::isnan(v) || v < d->minimum() || v > d->maximum()) return false;
        // More decimals than the box shows would be rounded away.
        const double shown = QString::number(v, 'f', d->decimals()).toDouble();
        // The value is printed with the box's decimals, read back and compared. With two decimals
        // 1.25 stays 1.25 and fits, while 1.256 becomes 1.26 and is refused. The tolerance grows
        // with values above 1, so that binary rounding alone does not refuse a large number.
        return std::fabs(shown - v) <= 1e-9 * std::max(1.0, std::fabs(v));
    }
    if (qobject_cast<QCheckBox *>(editor)) {
        text.toUInt(&ok);
        return ok;
    }
    if (auto *c = qobject_cast<QComboBox *>(editor)) {
        const int i = text.toInt(&ok);
        return ok && i >= 0 && i < c->count();
    }
    if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        if (const QValidator *v = e->validator()) {
            QString copy = text;
            int pos = 0;
            // Only Invalid is refused; a text the validator calls Intermediate passes this step.
            if (v->validate(copy, pos) == QValidator::Invalid) return false;
        }
        // Tries the text in a separate line edit with the same limits, so the visible one stays
        // untouched. With a maximum length of 4, "12345" comes back as "1234", differs and is
        // refused.
        QLineEdit probe;
        probe.setMaxLength(e->maxLength());
        if (!e->inputMask().isEmpty()) probe.setInputMask(e->inputMask());
        probe.setText(text);
        return probe.text() == text;
    }
    return true;
}

void ParamsTree::saveRow(QTreeWidgetItem *item, const QStringList &path, ParamsSerializer &s)
{
    const QString key = keyOf(item);
    QWidget *editor = itemWidget(item, 1);
    const auto *edit = qobject_cast<QLineEdit *>(editor);
    // A line edit that does not show its text normally counts as secret even without the mark.
    const bool secretRow = item->data(0, kSecretRole).toBool() || (edit && edit->echoMode() != QLineEdit::Normal);
    // These conditions concern only the row's own value; its children are still saved when it is
    // skipped.
    if (editor && editor->isEnabled() && !key.isNull() && !secretRow) {
        const QString text = itemToVariant(editor).toString();
        if (path.isEmpty()) s.store(key, text);
        else s.store(path, key, text);
    }
    if (item->childCount()) {
        // A null or empty key is added as well. paramsKeyPath() and the settings serializer both
        // skip empty elements, so such a row adds no level to the stored path.
        const QStringList inner = QStringList(path) << key;
        for (int i = 0; i < item->childCount(); ++i) saveRow(item->child(i), inner, s);
    }
}

void ParamsTree::saveValues(ParamsSerializer &serializer)
{
    for (int i = 0; i < topLevelItemCount(); ++i) saveRow(topLevelItem(i), QStringList(), serializer);
}

void ParamsTree::loadRow(QTreeWidgetItem *item, const QStringList &path, ParamsSerializer &s, QStringList &misfits,
                         int &found)
{
    // No value of a file is this: a line end and a zero within it.
    static const QString absent = QString(QChar(0)) + QStringLiteral("\nabsent");
    const QString key = keyOf(item);
    // A read-only row shows what the instrument holds; a file does not change it.
    QWidget *editor = itemWidget(item, 1);
    if (editor && editor->isEnabled()) {
        const QString current = itemToVariant(editor).toString();
        // Passing `absent` as the default, rather than the current value, lets a key missing from
        // the store be told from one that holds the same value as the editor.
        const QString text = path.isEmpty() ? s.load(key, absent) : s.load(path, key, absent);
        if (text != absent) {
            ++found;
            // An equal value counts as found but is neither checked nor set, so what the editor
            // already shows is never reported as a misfit.
            if (text != current) {
                if (fitsEditor(editor, text))
                    setItemData(editor, text);
                else
                    misfits << paramsKeyPath(path, key);
            }
        }
    }
    if (item->childCount()) {
        const QStringList inner = QStringList(path) << key;
        for (int i = 0; i < item->childCount(); ++i) loadRow(item->child(i), inner, s, misfits, found);
    }
}

// A misfit neither stops the walk nor undoes values already set. Misfits are returned as key paths
// such as "net.mtu", in display order, and `found` may be null.
QStringList ParamsTree::loadValues(ParamsSerializer &serializer, int *found)
{
    QStringList misfits;
    int held = 0;
    for (int i = 0; i < topLevelItemCount(); ++i) loadRow(topLevelItem(i), QStringList(), serializer, misfits, held);
    if (found) *found = held;
    return misfits;
}

// Records only rows with children, by label and with 1 for expanded or 0 for collapsed.
void ParamsTree::writeNodes(QList<nodes> &list) const
{
    list.clear();
    preOrder(invisibleRootItem(), [&](QTreeWidgetItem *item) {
        if (item->childCount()) list.append(nodes{item->text(0), item->isExpanded() ? 1 : 0});
    });
}

void ParamsTree::readNodes(const QList<nodes> &list)
{
    for (const nodes &n : list) {
        const QList<QTreeWidgetItem *> rows = rowsLabelled(n.name);
        // A stored name that no longer matches a row is ignored.
        if (!rows.isEmpty()) rows.first()->setExpanded(n.expand != 0);
    }
}

int ParamsTree::rowHeight() const
{
    // Index 0 is the hidden height row, so 1 is the first row of the caller's. The 0 returned for
    // an empty tree means that the dialog adds no height for rows.
    QTreeWidgetItem *first = topLevelItem(1);
    if (!first) return 0;
    return QTreeWidget::rowHeight(indexFromItem(first));
}

// Does the layout at once instead of waiting for the event loop, so the scroll bar's range is
// right when the dialog restores its position.
void ParamsTree::layoutNow()
{
    doItemsLayout();
    updateGeometries();
}

// `what` is the full object name, such as "net.mtu". An unknown name and an editor other than a
// spin box are ignored, since both casts then give null.
void ParamsTree::changeValue(const QString &what, const QVariant &value)
{
    QWidget *w = findChild<QWidget *>(what);
    if (auto *s = qobject_cast<QSpinBox *>(w)) s->setValue(value.toInt());
    else if (auto *d = qobject_cast<QDoubleSpinBox *>(w)) d->setValue(value.toDouble());
}

void ParamsTree::showEvent(QShowEvent *event)
{
    QTreeWidget::showEvent(event);
    // Fitted at each show, after the rows have been added; the dialog reads these widths to work
    // out its preferred size.
    resizeColumnToContents(0);
    resizeColumnToContents(1);
}

void ParamsTree::spinBoxValueChanged(int value)
{
    // sender() is the spin box whose signal invoked this slot, and its object name tells the
    // receiver which value changed. In a direct call it is null and the name is left null as well.
    emit valueChanged(sender() ? sender()->objectName() : QString(), value);
}

void ParamsTree::doubleSpinBoxValueChanged(double value)
{
    emit valueChanged(sender() ? sender()->objectName() : QString(), value);
}
