#ifndef ORVANE_INSTRUMENTS_COMMON_METHODS_CELLS_H
#define ORVANE_INSTRUMENTS_COMMON_METHODS_CELLS_H

// The editor cells of the assay-method dialogs. A number cell shows its value as
// an operator would type it, the shortest text that reads back as the stored
// single-precision value (methods::cellText), and is widened to show it whole.
// Each cell remembers the text it showed and the stored value behind it, so that
// a cell nobody edited writes back that stored value bit for bit: the shown
// forms round nothing, a
// text keeps every byte of its field (also bytes after a terminator), a combo box
// showing a value outside its items keeps that value. A cell whose text differs
// from what it showed is parsed; a number that does not parse (C locale) is noted
// under the cell's label, and the caller refuses the save before it writes
// anything:
//
//     EditorCells cells;                                     // lives with the page
//     cells.showNumber(ui->e_value1_1, row.values[0], EditorCells::General, "Value 1, component 1");
//     cells.showNumber(ui->e_corr_1, row.correction_factor, EditorCells::Fixed2, "Corr. factor, component 1");
//     cells.showCount(ui->e_meas_time, row.measure_time, "Measure time [s]");
//     cells.showText(ui->e_comp_name1, row.component_name, 8);
//     cells.showIndex(ui->comboBox, row.spectrum_choice);
//     ...
//     cells.startCollecting();
//     row.values[0] = cells.number(ui->e_value1_1);
//     row.measure_time = cells.count(ui->e_meas_time);      // edited: cut toward zero
//     cells.text(ui->e_comp_name1, row.component_name, 8);  // edited: UTF-8, cut at 8 bytes
//     row.spectrum_choice = uint16_t(cells.index(ui->comboBox));
//     if (!cells.collected()) { warn with cells.errorText(); return; }
//
// A cell that was never shown (a line edit the page did not fill) is always
// parsed: an empty or foreign text there is an error too. number() gives floats
// (the editors' fields are single precision; a number beyond their range is an
// error), count() unsigned 32-bit whole
// numbers from a number text (300.7 gives 300; negative or too large is an
// error), index() the combo box's index, or its stored value while untouched.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QWidget;

namespace methods {

class EditorCells {
public:
    enum Form {
        General, // the shortest text that reads back, at least 6 digits where those do
        Fixed2,  // 2 decimals where those read back, else as General
    };

    void showNumber(QLineEdit *e, float stored, Form form, const QString &label);
    void showCount(QLineEdit *e, uint32_t stored, const QString &label);
    // The field's text up to its first zero byte (UTF-8); all `width` bytes are kept.
    void showText(QLineEdit *e, const void *field, int width);
    // Current index = the stored value (none when it is not an item's index).
    void showIndex(QComboBox *c, qlonglong stored);
    // A label for a cell shown some other way (its error messages name it).
    void label(QWidget *cell, const QString &label);

    // Whether the cell shows something else than it was given.
    bool edited(const QWidget *cell) const;
    // The text the cell was given.
    QString shown(const QWidget *cell) const;

    void startCollecting();
    float number(QLineEdit *e);
    uint32_t count(QLineEdit *e);
    // Untouched: the remembered bytes of the field (when the widths agree).
    // Edited: the UTF-8 text cut at `maxBytes` (a whole character), the rest zero.
    void text(QLineEdit *e, void *field, int width, int maxBytes = -1);
    qlonglong index(QComboBox *c);

    bool collected() const { return m_errors.isEmpty(); }
    // The labels and texts of the cells that did not parse, one per line.
    QStringList errors() const { return m_errors; }
    QString errorText() const;

private:
    struct Cell {
        QString shown;
        QVariant stored; // float, uint32_t, QByteArray (the whole field) or qlonglong
        QString label;
    };
    const Cell *find(const QWidget *w) const;
    void fail(const QWidget *w, const QString &text);

    QHash<const QWidget *, Cell> m_cells;
    QStringList m_errors;
};

} // namespace methods

#endif
