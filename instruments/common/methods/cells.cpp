/*
 * Moves values between the fields of a method and the editor's widgets. The show functions record
 * text and stored value in one hash keyed by widget; edited() compares the widget with that
 * record, and the collecting functions either return the stored value or parse the new text. Parse
 * failures gather in m_errors, so a save calls startCollecting() first, reads its cells, then
 * checks collected().
 */
#include "instruments/common/methods/cells.h"

#include "instruments/common/methods/common.h"
#include "protocols/hh_protocol.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace methods {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("EditorCells", text); }

// The index as text lets edited() compare combo boxes as it does line edits; no selection gives
// "-1".
QString shownIndex(const QComboBox *c) { return QString::number(c->currentIndex()); }

} // namespace

void EditorCells::showNumber(QLineEdit *e, float stored, Form form, const QString &label)
{
    if (!e) return;
    e->setText(methods::cellText(stored, form == Fixed2));
    methods::fitCellToText(e);
    // The text is read back from the widget, so a change the line edit itself makes, such as a cut
    // at its maximum length, does not count as an edit.
    m_cells.insert(e, Cell{e->text(), QVariant::fromValue(stored), label});
}

void EditorCells::showCount(QLineEdit *e, uint32_t stored, const QString &label)
{
    if (!e) return;
    e->setText(QString::number(stored));
    m_cells.insert(e, Cell{e->text(), QVariant::fromValue(stored), label});
}

void EditorCells::showText(QLineEdit *e, const void *field, int width)
{
    if (!e || !field || width <= 0) return;
    e->setText(hh::readText(field, width));
    const QByteArray bytes(static_cast<const char *>(field), width);
    // insert() replaces the whole entry, so a label set earlier through label() has to be carried
    // over.
    const QString keepLabel = m_cells.value(e).label;
    m_cells.insert(e, Cell{e->text(), QVariant(bytes), keepLabel});
}

void EditorCells::showIndex(QComboBox *c, qlonglong stored)
{
    if (!c) return;
    // A stored 7 in a box of 3 items selects nothing; while that stays so, index() still returns
    // 7.
    c->setCurrentIndex(stored >= 0 && stored < c->count() ? int(stored) : -1);
    const QString keepLabel = m_cells.value(c).label;
    m_cells.insert(c, Cell{shownIndex(c), QVariant(stored), keepLabel});
}

void EditorCells::label(QWidget *cell, const QString &label)
{
    if (!cell) return;
    m_cells[cell].label = label;
}

// An entry made by label() alone has no valid stored value and is treated as not shown, so its
// text gets parsed.
const EditorCells::Cell *EditorCells::find(const QWidget *w) const
{
    auto it = m_cells.constFind(w);
    return (it == m_cells.constEnd() || !it->stored.isValid()) ? nullptr : &*it;
}

// An unknown cell counts as edited. That is why the collecting functions may dereference find()
// once this returns false.
bool EditorCells::edited(const QWidget *cell) const
{
    const Cell *c = find(cell);
    if (!c) return true;
    if (auto *combo = qobject_cast<const QComboBox *>(cell)) return shownIndex(combo) != c->shown;
    if (auto *line = qobject_cast<const QLineEdit *>(cell)) return line->text() != c->shown;
    return false;
}

QString EditorCells::shown(const QWidget *cell) const
{
    const Cell *c = find(cell);
    return c ? c->shown : QString();
}

void EditorCells::startCollecting() { m_errors.clear(); }

void EditorCells::fail(const QWidget *w, const QString &text)
{
    QString label = m_cells.value(w).label;
    if (label.isEmpty() && w) label = w->objectName();
    m_errors << tr("%1: \"%2\" is not a number.").arg(label, text);
}

float EditorCells::number(QLineEdit *e)
{
    if (!e) return 0;
    if (!edited(e)) return find(e)->stored.value<float>();
    float v = 0;
    // Beyond the single-precision range there is no value to store.
    if (!methods::parseFloat(e->text(), &v)) {
        fail(e, e->text());
        // The 0 only fills the gap: the noted error makes collected() false.
        return 0;
    }
    return v;
}

uint32_t EditorCells::count(QLineEdit *e)
{
    if (!e) return 0;
    if (!edited(e)) return find(e)->stored.value<uint32_t>();
    double v = 0;
    if (!methods::parseNumber(e->text(), &v) || !std::isfinite(v)) {
        fail(e, e->text());
        return 0;
    }
    // Cutting comes before the range check, so -0.5 becomes 0 and passes, while -1 is refused.
    v = std::trunc(v);
    if (v < 0 || v > 4294967295.0) {
        fail(e, e->text());
        return 0;
    }
    return uint32_t(v);
}

void EditorCells::text(QLineEdit *e, void *field, int width, int maxBytes)
{
    if (!e || !field || width <= 0) return;
    const Cell *c = find(e);
    // The remembered bytes are copied only if they match the field's width, which keeps memcpy()
    // within both buffers; otherwise the text is encoded anew.
    if (!edited(e) && c && c->stored.type() == QVariant::ByteArray && c->stored.toByteArray().size() == width) {
        std::memcpy(field, c->stored.toByteArray().constData(), size_t(width));
        return;
    }
    hh::putText(field, width, e->text(), maxBytes);
}

qlonglong EditorCells::index(QComboBox *c)
{
    if (!c) return -1;
    if (!edited(c)) return find(c)->stored.toLongLong();
    return c->currentIndex();
}

QString EditorCells::errorText() const { return m_errors.join(QLatin1Char('\n')); }

} // namespace methods
