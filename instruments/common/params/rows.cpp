#include "instruments/common/params/rows.h"

#include "deviceui/params_tree.h"

#include <QLineEdit>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace params {

Field Field::narrow(int bytes) const
{
    Field f = *this;
    if (!isInteger() || bytes >= width || (bytes != 1 && bytes != 2 && bytes != 4)) return f;
    f.width = bytes;
    f.type = bytes == 1 ? FieldType::U8 : bytes == 2 ? FieldType::U16 : FieldType::U32;
    return f;
}

namespace {

int shiftOf(uint64_t mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

qlonglong roundToInteger(double d)
{
    if (std::isnan(d)) return 0;
    if (d >= 9.2e18) return std::numeric_limits<qlonglong>::max();
    if (d <= -9.2e18) return std::numeric_limits<qlonglong>::min();
    return qlonglong(std::llround(d));
}

// A variant as a whole number: doubles rounded, texts parsed (0 when they are no number).
qlonglong integerOf(const QVariant &v)
{
    const int t = v.userType();
    if (t == QMetaType::Double || t == QMetaType::Float) return roundToInteger(v.toDouble());
    if (t == QMetaType::QString || t == QMetaType::QByteArray) return v.toString().trimmed().toLongLong();
    if (t == QMetaType::ULongLong) return qlonglong(v.toULongLong());
    return v.toLongLong();
}

} // namespace

namespace conv {

Conversion same() { return Conversion(); }

Conversion scaled(double factor, bool truncate)
{
    Conversion c;
    c.show = [factor, truncate](const QVariant &stored, const ParamRows &) -> QVariant {
        const double v = stored.toDouble() / factor;
        return truncate ? QVariant(std::trunc(v)) : QVariant(v);
    };
    c.store = [factor](const QVariant &edited, const ParamRows &) -> QVariant {
        return edited.toDouble() * factor;
    };
    return c;
}

Conversion offset(qlonglong delta)
{
    Conversion c;
    c.show = [delta](const QVariant &stored, const ParamRows &) -> QVariant { return stored.toLongLong() + delta; };
    c.store = [delta](const QVariant &edited, const ParamRows &) -> QVariant { return integerOf(edited) - delta; };
    return c;
}

Conversion choices(const QVector<qlonglong> &values, int unlisted)
{
    Conversion c;
    c.show = [values, unlisted](const QVariant &stored, const ParamRows &) -> QVariant {
        const int i = values.indexOf(stored.toLongLong());
        return i < 0 ? unlisted : i;
    };
    c.store = [values](const QVariant &edited, const ParamRows &) -> QVariant {
        const int i = edited.toInt();
        return i >= 0 && i < values.size() ? QVariant(values[i]) : QVariant();
    };
    return c;
}

Conversion text(int shownChars)
{
    Conversion c;
    c.show = [shownChars](const QVariant &stored, const ParamRows &) -> QVariant {
        const QString s = QString::fromLatin1(stored.toByteArray());
        return shownChars >= 0 ? s.left(shownChars) : s;
    };
    c.store = [](const QVariant &edited, const ParamRows &) -> QVariant { return edited.toString().toUtf8(); };
    return c;
}

Conversion secret()
{
    Conversion c;
    c.show = [](const QVariant &, const ParamRows &) -> QVariant { return QString(); };
    c.store = [](const QVariant &edited, const ParamRows &) -> QVariant { return edited.toString().toUtf8(); };
    return c;
}

Conversion utf8Secret()
{
    Conversion c;
    c.show = [](const QVariant &stored, const ParamRows &) -> QVariant {
        return QString::fromUtf8(stored.toByteArray());
    };
    c.store = [](const QVariant &edited, const ParamRows &) -> QVariant {
        const QString text = edited.toString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    };
    return c;
}

Conversion hex(int digits)
{
    Conversion c;
    c.show = [digits](const QVariant &stored, const ParamRows &) -> QVariant {
        return QString::number(quint64(stored.toLongLong()), 16).rightJustified(digits, QLatin1Char('0'));
    };
    c.store = [](const QVariant &edited, const ParamRows &) -> QVariant {
        bool ok = false;
        const qulonglong v = edited.toString().trimmed().toULongLong(&ok, 16);
        return ok ? qlonglong(v) : 0;
    };
    return c;
}

Conversion hexBytes(QChar separator)
{
    Conversion c;
    c.show = [separator](const QVariant &stored, const ParamRows &) -> QVariant {
        QStringList pairs;
        for (char b : stored.toByteArray())
            pairs << QString::number(uint8_t(b), 16).rightJustified(2, QLatin1Char('0')).toUpper();
        return pairs.join(separator);
    };
    c.store = [separator](const QVariant &edited, const ParamRows &) -> QVariant {
        QByteArray bytes;
        for (const QString &pair : edited.toString().split(separator)) {
            bool ok = false;
            const uint v = pair.trimmed().toUInt(&ok, 16);
            bytes.append(char(ok && v <= 0xFF ? v : 0));
        }
        return bytes;
    };
    return c;
}

} // namespace conv

QStringList withMicro(const QStringList &items)
{
    const QString micro(QChar(0x00B5));
    QStringList out;
    for (const QString &i : items) out << (i.contains(QLatin1String("%1")) ? i.arg(micro) : i);
    return out;
}

QByteArray utf8Prefix(const QString &text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (maxBytes < 0 || bytes.size() <= maxBytes) return bytes;
    int n = maxBytes;
    // Back to the first byte of the character the cut would split.
    while (n > 0 && (uint8_t(bytes[n]) & 0xC0) == 0x80) --n;
    bytes.truncate(n);
    return bytes;
}

// ---- Row modifiers ------------------------------------------------------------------

ParamRows::Row &ParamRows::Row::field(const Field &f, const Conversion &c)
{
    // A field outside the record is a page's mistake: the row then shows its
    // editor's default and writes nothing.
    if (!m_rows->fits(f)) qWarning("ParamRows: the field of \"%s\" lies outside the record", qPrintable(m_label));
    m_field = m_rows->fits(f) ? f : Field();
    m_conv = c;
    return *this;
}

ParamRows::Row &ParamRows::Row::value(const QVariant &v)
{
    m_free = v;
    return *this;
}

ParamRows::Row &ParamRows::Row::when(bool shown)
{
    m_when = shown;
    return *this;
}

ParamRows::Row &ParamRows::Row::readOnly()
{
    m_readOnly = true;
    return *this;
}

ParamRows::Row &ParamRows::Row::secret()
{
    m_secret = true;
    return *this;
}

ParamRows::Row &ParamRows::Row::group(int exclusiveGroup)
{
    m_group = exclusiveGroup;
    return *this;
}

ParamRows::Row &ParamRows::Row::validator(const QValidator *v)
{
    m_validator = v;
    return *this;
}

ParamRows::Row &ParamRows::Row::writable(bool w)
{
    m_writable = w;
    return *this;
}

ParamRows::Row &ParamRows::Row::asSection(bool expanded)
{
    m_asSection = true;
    m_expanded = expanded;
    return *this;
}

ParamRows::Row &ParamRows::Row::follows(int otherRow)
{
    if (otherRow >= 0 && otherRow != m_id) m_follows.append(otherRow);
    return *this;
}

// ---- The table ----------------------------------------------------------------------

ParamRows::ParamRows(void *record, int size)
    : m_record(static_cast<unsigned char *>(record)), m_size(record ? std::max(size, 0) : 0)
{
}

ParamRows::Row &ParamRows::add(Kind kind, const QString &label, const QString &key)
{
    m_table.emplace_back();
    Row &r = m_table.back();
    r.m_rows = this;
    r.m_id = int(m_table.size()) - 1;
    r.m_kind = kind;
    r.m_label = label;
    r.m_key = key;
    return r;
}

ParamRows::Row &ParamRows::section(const QString &label, const QString &key, bool expanded)
{
    Row &r = add(Kind::Section, label, key);
    r.m_expanded = expanded;
    return r;
}

void ParamRows::up() { add(Kind::Up, QString(), QString()); }

ParamRows::Row &ParamRows::check(const QString &label, const QString &key) { return add(Kind::Check, label, key); }

ParamRows::Row &ParamRows::combo(const QString &label, const QString &key, const QStringList &items)
{
    Row &r = add(Kind::Combo, label, key);
    r.m_items = items;
    return r;
}

ParamRows::Row &ParamRows::spin(const QString &label, const QString &key, int minimum, int maximum)
{
    Row &r = add(Kind::Spin, label, key);
    r.m_min = minimum;
    r.m_max = std::max(minimum, maximum);
    return r;
}

ParamRows::Row &ParamRows::dspin(const QString &label, const QString &key, double minimum, double maximum,
                                 int decimals)
{
    Row &r = add(Kind::DSpin, label, key);
    r.m_min = minimum;
    r.m_max = std::max(minimum, maximum);
    r.m_decimals = decimals;
    return r;
}

ParamRows::Row &ParamRows::line(const QString &label, const QString &key, const QString &inputMask)
{
    Row &r = add(Kind::Line, label, key);
    r.m_mask = inputMask;
    return r;
}

bool ParamRows::fits(const Field &f) const
{
    if (f.isNone()) return true;
    return f.offset >= 0 && f.width > 0 && f.offset <= m_size - f.width && (f.isText() || f.width <= 8);
}

QVariant ParamRows::fieldValue(const Field &f) const
{
    if (f.isNone() || !fits(f)) return QVariant();
    const unsigned char *p = m_record + f.offset;
    if (f.isText()) {
        const void *nul = f.type == FieldType::Text ? std::memchr(p, 0, size_t(f.width)) : nullptr;
        const int n = nul ? int(static_cast<const unsigned char *>(nul) - p) : f.width;
        return QByteArray(reinterpret_cast<const char *>(p), n);
    }
    if (f.type == FieldType::F32) {
        float v;
        std::memcpy(&v, p, 4);
        return double(v);
    }
    if (f.type == FieldType::F64) {
        double v;
        std::memcpy(&v, p, 8);
        return v;
    }
    uint64_t raw = 0;
    for (int i = f.width - 1; i >= 0; --i) raw = raw << 8 | p[i];
    if (f.mask) return qlonglong((raw & f.mask) >> params::shiftOf(f.mask));
    if (f.isSigned() && f.width < 8) {
        const uint64_t sign = uint64_t(1) << (8 * f.width - 1);
        if (raw & sign) raw |= ~((sign << 1) - 1);
    }
    return qlonglong(raw);
}

void ParamRows::setField(const Field &f, const QVariant &v)
{
    if (f.isNone() || !fits(f) || !v.isValid()) return;
    unsigned char *p = m_record + f.offset;
    if (f.isText()) {
        // A text never ends in the middle of one of its characters.
        const QByteArray bytes =
            v.userType() == QMetaType::QByteArray ? v.toByteArray() : params::utf8Prefix(v.toString(), f.width);
        const int n = std::min(f.width, int(bytes.size()));
        std::memset(p, 0, size_t(f.width));
        std::memcpy(p, bytes.constData(), size_t(n));
        return;
    }
    if (f.type == FieldType::F32) {
        const float x = float(v.toDouble());
        std::memcpy(p, &x, 4);
        return;
    }
    if (f.type == FieldType::F64) {
        const double x = v.toDouble();
        std::memcpy(p, &x, 8);
        return;
    }
    uint64_t value = uint64_t(params::integerOf(v));
    if (f.mask) {
        uint64_t raw = 0;
        for (int i = f.width - 1; i >= 0; --i) raw = raw << 8 | p[i];
        value = (raw & ~f.mask) | ((value << params::shiftOf(f.mask)) & f.mask);
    }
    for (int i = 0; i < f.width; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

QVariant ParamRows::shownValue(const Row &r) const
{
    if (r.m_field.isNone()) return r.m_free;
    const QVariant stored = fieldValue(r.m_field);
    if (r.m_conv.show) return r.m_conv.show(stored, *this);
    if (stored.userType() == QMetaType::QByteArray) return QString::fromLatin1(stored.toByteArray());
    return stored;
}

bool ParamRows::runDialog(const QString &title, const QString &fileName, int flags,
                          const std::function<void()> &closing, const QString &caption)
{
    ParamsDialog dialog(title, fileName, flags, nullptr);
    if (!caption.isEmpty()) dialog.setCaption(caption);
    build(dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) writeBack();
    if (closing) closing();
    return accepted;
}

void ParamRows::build(ParamsDialog &dialog)
{
    ParamsTree *tree = dialog.tree();
    // Per open section: whether it was added (rows inside a left-out one are too).
    std::vector<bool> open;
    auto visible = [&open] { return open.empty() || open.back(); };
    for (Row &r : m_table) {
        if (r.m_kind == Kind::Up) {
            if (open.empty()) continue;
            const bool added = open.back();
            open.pop_back();
            if (added) dialog.up();
            continue;
        }
        const bool show = visible() && r.m_when;
        if (r.m_kind == Kind::Section) {
            open.push_back(show);
            if (show) {
                dialog.addSection(r.m_label, r.m_key, r.m_expanded);
                r.m_built = true;
            }
            continue;
        }
        if (!show) {
            if (r.m_asSection) open.push_back(false);
            continue;
        }
        const QVariant v = shownValue(r);
        switch (r.m_kind) {
        case Kind::Check:
            dialog.addParam(r.m_label, r.m_key, params::integerOf(v) != 0, ParamsDialog::ExclusiveGroup(r.m_group));
            break;
        case Kind::Combo: {
            const qlonglong i = v.isValid() ? params::integerOf(v) : 0;
            // An index outside the items leaves the first one shown.
            const unsigned index = i >= 0 && i < r.m_items.size() ? unsigned(i) : unsigned(r.m_items.size());
            dialog.addParam(r.m_label, r.m_key, index, r.m_items);
            break;
        }
        case Kind::Spin: {
            const qlonglong i = std::clamp(params::integerOf(v), qlonglong(r.m_min), qlonglong(r.m_max));
            dialog.addParam(r.m_label, r.m_key, QVariant(int(i)), int(r.m_min), int(r.m_max), 0);
            break;
        }
        case Kind::DSpin: {
            double d = v.toDouble();
            if (std::isnan(d)) d = r.m_min;
            d = std::clamp(d, r.m_min, r.m_max);
            dialog.addParam(r.m_label, r.m_key, QVariant(d), r.m_min, r.m_max, r.m_decimals);
            break;
        }
        case Kind::Line:
            if (r.m_validator) {
                dialog.addParam(r.m_label, r.m_key, v.toString(), *r.m_validator);
                // A validator and a mask both: the mask first, then the text again through it.
                QTreeWidgetItem *at = tree->insertionPoint();
                QTreeWidgetItem *item = at && at->childCount() ? at->child(at->childCount() - 1) : nullptr;
                auto *edit = item ? qobject_cast<QLineEdit *>(tree->itemWidget(item, 1)) : nullptr;
                if (edit && !r.m_mask.isEmpty()) {
                    edit->setInputMask(r.m_mask);
                    edit->setText(v.toString());
                }
            } else {
                dialog.addParam(r.m_label, r.m_key, v.toString(), r.m_mask);
            }
            break;
        default:
            break;
        }
        if (r.m_readOnly) dialog.readOnly();
        if (r.m_secret) dialog.secret();
        QTreeWidgetItem *at = tree->insertionPoint();
        QTreeWidgetItem *item = at && at->childCount() ? at->child(at->childCount() - 1) : nullptr;
        r.m_editor = item ? tree->itemWidget(item, 1) : nullptr;
        r.m_initial = ParamsTree::itemToVariant(r.m_editor);
        r.m_built = true;
        if (r.m_asSection) {
            dialog.asSection(r.m_expanded);
            open.push_back(true);
        }
    }
}

QVariant ParamRows::currentOf(const Row &r) const
{
    if (r.m_editor) return ParamsTree::itemToVariant(r.m_editor);
    return r.m_done ? r.m_final : r.m_initial;
}

const ParamRows::Row *ParamRows::find(int id) const
{
    return id >= 0 && id < int(m_table.size()) ? &m_table[size_t(id)] : nullptr;
}

bool ParamRows::shown(int id) const
{
    const Row *r = find(id);
    return r && r->m_built;
}

bool ParamRows::changed(int id) const
{
    const Row *r = find(id);
    if (!r || !r->m_built || r->m_kind == Kind::Section) return false;
    return currentOf(*r) != r->m_initial;
}

bool ParamRows::anyChanged(std::initializer_list<int> ids) const
{
    return std::any_of(ids.begin(), ids.end(), [this](int id) { return changed(id); });
}

QVariant ParamRows::value(int id) const
{
    const Row *r = find(id);
    if (!r || r->m_kind == Kind::Section || r->m_kind == Kind::Up) return QVariant();
    if (r->m_built) return currentOf(*r);
    // What the editor would have shown, in its own type.
    const QVariant v = shownValue(*r);
    switch (r->m_kind) {
    case Kind::Check: return params::integerOf(v) != 0 ? 1u : 0u;
    case Kind::Combo: {
        const qlonglong i = v.isValid() ? params::integerOf(v) : 0;
        return int(i >= 0 && i < r->m_items.size() ? i : 0);
    }
    case Kind::Spin: return int(std::clamp(params::integerOf(v), qlonglong(r->m_min), qlonglong(r->m_max)));
    case Kind::DSpin: return v.toDouble();
    default: return v.toString();
    }
}

QVariant ParamRows::initial(int id) const
{
    const Row *r = find(id);
    if (!r) return QVariant();
    return r->m_built ? r->m_initial : value(id);
}

QWidget *ParamRows::editor(int id) const
{
    const Row *r = find(id);
    return r ? r->m_editor.data() : nullptr;
}

QVector<int> ParamRows::writeBack()
{
    QVector<int> edited;
    for (Row &r : m_table) {
        if (!r.m_built || r.m_kind == Kind::Section) continue;
        r.m_final = currentOf(r);
        r.m_done = true;
        if (r.m_final != r.m_initial) edited.append(r.m_id);
    }
    for (const Row &r : m_table) {
        if (!r.m_built || !r.m_writable || r.m_field.isNone() || r.m_readOnly) continue;
        const bool due = edited.contains(r.m_id) ||
                         std::any_of(r.m_follows.begin(), r.m_follows.end(),
                                     [&edited](int f) { return edited.contains(f); });
        if (!due) continue;
        const QVariant shown = currentOf(r);
        setField(r.m_field, r.m_conv.store ? r.m_conv.store(shown, *this) : shown);
    }
    return edited;
}

} // namespace params
