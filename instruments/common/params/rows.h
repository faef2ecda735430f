#ifndef ORVANE_INSTRUMENTS_COMMON_PARAMS_ROWS_H
#define ORVANE_INSTRUMENTS_COMMON_PARAMS_ROWS_H

// The parameter row table of the instrument parameter pages.
//
// A page reads its instrument record whole, declares its rows once over the
// record's bytes (label, key, editor with its range, decimals or items, the
// field it shows and the conversion between field and editor), builds its
// ParamsDialog from them and, after OK, writes back only the rows whose editor
// no longer shows what it showed. Every other byte of the record stays exactly
// as read, so an untouched OK writes back the bytes read: no rounding, clamping
// or re-encoding of a value nobody edited (a float shown with fewer decimals, a
// spin value outside its range, an unlisted combo value, a text with bytes the
// editor cannot show).
//
//     P12_params p;                          // read from the instrument
//     ParamRows rows(&p, sizeof p);
//     rows.section("Master", "Params", true).when(master);
//     rows.combo("Model", "model", detectors).field(PARAM_FIELD(P12_params, model).narrow(1));
//     rows.check("NVI logo", ParamsDialog::DONT_SAVE).field(PARAM_FIELD(P12_params, branding));
//     const int serial = rows.line("Serial number", "serial_no", "NNNNN").value(serialTail).id();
//     rows.up();
//     const int unit = rows.combo("Dose alarm unit", "dose_alarm_unit", units)
//                          .field(PARAM_FIELD(P12_params, dose_alarm_unit)).id();
//     rows.spin("Dose threshold", "dose_alarm_threshold_l1", 0, 99)
//         .field(PARAM_FIELD(P12_params, dose_alarm_threshold_l1), thresholdConversion)
//         .follows(unit);                    // rewritten when the unit changes too
//     ParamsDialog d(title, file, flags);
//     rows.build(d);
//     if (d.exec() != QDialog::Accepted) return false;
//     rows.writeBack();                      // only the edited rows reach `p`
//     if (rows.changed(serial)) ...          // couplings and commands only when edited
//
// Building. Rows go in table order: section() opens a section (later rows go
// inside it), up() closes the innermost open section (at the top level it does
// nothing). when(false) on a section leaves it out with everything up to its
// up(); on a row, the row. Rows left out are never written: their fields keep
// the values read, and value(id) gives what they would have shown.
//
// Editors: check (a two-state box, checked for a non-zero value), combo (the
// item index; a value outside the items shows the first item), spin (integer,
// the value clamped into the range for display), dspin (floating, with its
// decimals), line (text, with an optional input mask, validator or both). Modifiers
// on the row just added: when(), readOnly(), secret() (masked echo, never
// saved to files), group() (exclusive check boxes), validator(), writable(false)
// (shown and saved to files, never written into the record), follows(other)
// (also rewritten when `other` changed: a value shown in the unit of another
// row), asSection() (the row holds the rows after it up to their up()).
//
// Fields: PARAM_FIELD(Record, member) takes the offset and the type from the
// record's struct (members may be array elements: gps_acci_fix[1]); Field::u8
// ... Field::f64 and Field::text(offset, width) give them by hand, shifted()
// moves one into a repeated block or an enclosing record. bits(mask)
// makes an integer field the masked bits only (the value is shifted down; a
// write keeps the other bits), narrow(bytes) the low bytes only. char arrays are
// texts, unsigned char arrays raw bytes (Field::bytes). Values travel as a
// QVariant: integers as qlonglong (signed types sign-extended), floats as
// double, texts as QByteArray (the bytes up to the first zero byte or the full
// width), raw bytes as all of them. Writing stores integers in the field's width (two's complement;
// a double is rounded to the nearest), floats in the field's precision, texts
// as their UTF-8 bytes (a QString, cut on a character boundary) or the bytes
// given, cut to the width and zero-padded.
//
// Conversions between the field's value and the editor's: conv::same() (the
// default: numbers as they are, check boxes 0 or 1, texts shown as Latin-1 and
// written as UTF-8), conv::scaled(factor, truncate) (shown = stored / factor,
// cut to a whole number when `truncate`; written = shown x factor),
// conv::offset(delta) (shown = stored + delta), conv::choices(values, unlisted)
// (a combo over listed values; an unlisted value shows position `unlisted`),
// conv::text(shownChars), conv::secret() (shown empty; the entered text is
// written), conv::hex(digits), conv::hexBytes(separator), or a Conversion of two
// functions of your own, which may read other fields (fieldValue) and other
// rows' editors (value).
//
// A page over two records (a master and a slave board) builds one table per
// record into the same dialog, one after the other.
//
// After OK: writeBack() writes every shown, writable row whose editor changed
// (or that follows a changed row) through its conversion, in table order, and
// returns the ids of all rows whose editor changed, with or without a field.
// changed(id), value(id) and initial(id) answer for any row, before and after
// the dialog is gone. Free rows (value() in place of field()) carry what a
// page writes with commands of its own (serial numbers, clocks, networks).

#include "deviceui/params_dialog.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <type_traits>
#include <utility>

class QValidator;

namespace params {
class ParamRows;

enum class FieldType { None, U8, U16, U32, U64, S8, S16, S32, S64, F32, F64, Text, Bytes };

// Where a row's value lives in the record.
struct Field {
    FieldType type = FieldType::None;
    int offset = 0;
    int width = 0;       // bytes
    uint64_t mask = 0;   // integer fields: the bits of the value (0: all)

    static Field none() { return Field(); }
    static Field u8(int offset) { return make(FieldType::U8, offset, 1); }
    static Field u16(int offset) { return make(FieldType::U16, offset, 2); }
    static Field u32(int offset) { return make(FieldType::U32, offset, 4); }
    static Field u64(int offset) { return make(FieldType::U64, offset, 8); }
    static Field s8(int offset) { return make(FieldType::S8, offset, 1); }
    static Field s16(int offset) { return make(FieldType::S16, offset, 2); }
    static Field s32(int offset) { return make(FieldType::S32, offset, 4); }
    static Field s64(int offset) { return make(FieldType::S64, offset, 8); }
    static Field f32(int offset) { return make(FieldType::F32, offset, 4); }
    static Field f64(int offset) { return make(FieldType::F64, offset, 8); }
    static Field text(int offset, int width) { return make(FieldType::Text, offset, width); }
    // Raw bytes: all `width` of them, zero bytes included.
    static Field bytes(int offset, int width) { return make(FieldType::Bytes, offset, width); }

    // Only the masked bits of an integer field.
    Field bits(uint64_t m) const
    {
        Field f = *this;
        f.mask = m;
        return f;
    }
    // Only the low 1, 2 or 4 bytes of a wider integer field, unsigned.
    Field narrow(int bytes) const;
    // The same field `bytes` further on: one of a record's repeated blocks, or a
    // record placed inside a larger one.
    Field shifted(int bytes) const
    {
        Field f = *this;
        f.offset += bytes;
        return f;
    }

    bool isNone() const { return type == FieldType::None; }
    // Texts and raw bytes: values travel as QByteArray.
    bool isText() const { return type == FieldType::Text || type == FieldType::Bytes; }
    bool isFloat() const { return type == FieldType::F32 || type == FieldType::F64; }
    bool isInteger() const { return !isNone() && !isText() && !isFloat(); }
    bool isSigned() const
    {
        return type == FieldType::S8 || type == FieldType::S16 || type == FieldType::S32 || type == FieldType::S64;
    }

private:
    static Field make(FieldType t, int offset, int width)
    {
        Field f;
        f.type = t;
        f.offset = offset;
        f.width = width;
        return f;
    }
};

// The field of a struct member, typed after the member.
template <class T>
Field fieldOf(int offset)
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_array_v<U>) {
        using E = std::remove_cv_t<std::remove_extent_t<U>>;
        static_assert(sizeof(E) == 1, "array fields are texts or bytes");
        // char arrays hold texts, unsigned char arrays raw bytes.
        if constexpr (std::is_same_v<E, char>) return Field::text(offset, int(sizeof(U)));
        else return Field::bytes(offset, int(sizeof(U)));
    } else if constexpr (std::is_same_v<U, float>) {
        return Field::f32(offset);
    } else if constexpr (std::is_same_v<U, double>) {
        return Field::f64(offset);
    } else {
        static_assert(std::is_integral_v<U> && sizeof(U) <= 8, "numeric field");
        constexpr bool s = std::is_signed_v<U>;
        switch (sizeof(U)) {
        case 1: return s ? Field::s8(offset) : Field::u8(offset);
        case 2: return s ? Field::s16(offset) : Field::u16(offset);
        case 4: return s ? Field::s32(offset) : Field::u32(offset);
        default: return s ? Field::s64(offset) : Field::u64(offset);
        }
    }
}

// Between a field's value and its editor's. `show` gives the editor's value
// for the field's (qlonglong, double or QByteArray); `store` the field's for
// the editor's (check box 0u/1u, combo index, spin int, dspin double, line
// QString). Either may consult the table: other fields, other rows' editors.
struct Conversion {
    std::function<QVariant(const QVariant &stored, const ParamRows &rows)> show;
    std::function<QVariant(const QVariant &edited, const ParamRows &rows)> store;
    bool isSet() const { return bool(show) || bool(store); }
};

namespace conv {

Conversion same();
// shown = stored / factor (cut toward zero to a whole number when `truncate`),
// written = shown x factor.
Conversion scaled(double factor, bool truncate = false);
// shown = stored + delta, written = shown - delta.
Conversion offset(qlonglong delta);
// A combo over listed values: shown = the position of the stored value (the
// first match; `unlisted` when none), written = the value at the chosen
// position (nothing is written for a position outside the list).
Conversion choices(const QVector<qlonglong> &values, int unlisted = 0);
// Text shown as Latin-1 (at most `shownChars` characters, all when negative),
// written as UTF-8.
Conversion text(int shownChars = -1);
// Shown empty whatever the field holds; the entered text is written (an
// untouched, still empty entry writes nothing).
Conversion secret();
// A secret text the field holds as UTF-8, shown (masked, with secret()) as it
// is; an edited entry is written, cut on a character boundary, an emptied one
// writes nothing.
Conversion utf8Secret();
// An integer shown as `digits` lower-case hexadecimal digits, written from the
// hexadecimal text (0 when it is none).
Conversion hex(int digits);
// A byte field shown as two-digit upper-case hexadecimal pairs joined by
// `separator` ("00:1A:..."), all its bytes; written from the pairs, a missing or
// unreadable pair giving 0.
Conversion hexBytes(QChar separator);

} // namespace conv

// Unit list items with "%1" standing for the micro sign (U+00B5): "%1Sv/hr".
QStringList withMicro(const QStringList &items);

// The UTF-8 bytes of `text`, at most maxBytes of them, cut before a character
// that would not fit whole.
QByteArray utf8Prefix(const QString &text, int maxBytes);

// The field of a member of a record struct: PARAM_FIELD(P12_params, gps_acci_fix[1]).
#define PARAM_FIELD(Record, member)                                                                                    \
    ::params::fieldOf<std::remove_reference_t<decltype(std::declval<Record &>().member)>>(int(offsetof(Record, member)))

class ParamRows {
public:
    enum class Kind { Section, Up, Check, Combo, Spin, DSpin, Line };
    using Field = params::Field;
    using Conversion = params::Conversion;

    class Row {
    public:
        // The record field the row shows and writes, and how.
        Row &field(const Field &f, const Conversion &c = Conversion());
        // A free row: what the editor shows; the page reads it back itself.
        Row &value(const QVariant &v);
        Row &when(bool shown);
        Row &readOnly();
        Row &secret();
        Row &group(int exclusiveGroup);
        // The caller keeps the validator alive as long as the dialog.
        Row &validator(const QValidator *v);
        Row &writable(bool w);
        Row &follows(int otherRow);
        // The rows after it, up to the matching up(), are shown inside it (a
        // check box that holds its own options); left out with it.
        Row &asSection(bool expanded);
        int id() const { return m_id; }

    private:
        friend class ParamRows;
        ParamRows *m_rows = nullptr;
        int m_id = -1;
        Kind m_kind = Kind::Check;
        QString m_label;
        QString m_key;
        bool m_expanded = false;
        QStringList m_items;
        double m_min = 0, m_max = 0;
        int m_decimals = 0;
        QString m_mask;
        const QValidator *m_validator = nullptr;
        int m_group = -1;
        bool m_when = true, m_readOnly = false, m_secret = false, m_writable = true, m_asSection = false;
        Field m_field;
        Conversion m_conv;
        QVariant m_free;
        QVector<int> m_follows;
        // Set by build() and writeBack().
        bool m_built = false;
        QPointer<QWidget> m_editor;
        QVariant m_initial;
        QVariant m_final;
        bool m_done = false;
    };

    // The table works on the caller's record, which outlives it.
    ParamRows(void *record, int size);
    ParamRows(const ParamRows &) = delete;
    ParamRows &operator=(const ParamRows &) = delete;

    Row &section(const QString &label, const QString &key, bool expanded);
    void up();
    Row &check(const QString &label, const QString &key);
    Row &combo(const QString &label, const QString &key, const QStringList &items);
    Row &spin(const QString &label, const QString &key, int minimum, int maximum);
    Row &dspin(const QString &label, const QString &key, double minimum, double maximum, int decimals);
    Row &line(const QString &label, const QString &key, const QString &inputMask = QString());

    // A row declared earlier, e.g. to give it a conversion that needs a later row's id.
    Row &row(int id) { return m_table.at(size_t(id)); }

    // Adds the shown sections and rows to the dialog, at its insertion point.
    void build(ParamsDialog &dialog);
    // See the top of this file. Call once, after the dialog was accepted.
    QVector<int> writeBack();
    // Runs a parameter dialog (title, default file, Save/Load flags, no parent)
    // modally over the rows and writes them back when it is accepted; `closing`
    // runs before the dialog goes, accepted or not; a `caption` is shown above
    // the tree. True when accepted.
    bool runDialog(const QString &title, const QString &fileName, int flags,
                   const std::function<void()> &closing = {}, const QString &caption = QString());

    bool shown(int id) const;
    // Whether the row's editor shows something else than it showed at first.
    bool changed(int id) const;
    bool anyChanged(std::initializer_list<int> ids) const;
    // The editor's value (its kind's type, see Conversion); a row not shown
    // gives what it would have shown.
    QVariant value(int id) const;
    QVariant initial(int id) const;
    QWidget *editor(int id) const;

    // The record's fields, bounds-checked (a field outside the record reads
    // as an invalid QVariant and is never written).
    QVariant fieldValue(const Field &f) const;
    void setField(const Field &f, const QVariant &v);
    bool fits(const Field &f) const;

    const void *record() const { return m_record; }
    int size() const { return m_size; }

private:
    Row &add(Kind kind, const QString &label, const QString &key);
    const Row *find(int id) const;
    QVariant shownValue(const Row &r) const;
    QVariant currentOf(const Row &r) const;

    unsigned char *m_record;
    int m_size;
    std::deque<Row> m_table;
};

} // namespace params

#endif
