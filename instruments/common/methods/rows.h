#ifndef ORVANE_INSTRUMENTS_COMMON_METHODS_ROWS_H
#define ORVANE_INSTRUMENTS_COMMON_METHODS_ROWS_H

// The method rows of the HZ-8 and VN-20A assay-method dialogs, whose instruments
// lay a method out alike: seven rows of 142 bytes (row 0 the background
// standard, row k standard k with component k), six values a row. Row is any
// struct with the fields of that row (P12_calibration_standard,
// P14_calibration_row): method_name, component_name, unit, values, measure_time,
// calibration_time, background_time, in_use, spectra_in_use, in_use_2,
// correction_factor, roi_low, roi_high, detection_limit, alarm_limit.
//
// The editor's widgets are found by their object names under `form`: e_value<j>_<r>,
// e_comp_name<k>, e_unit<k>, e_corr_<k>, e_det_limit<k>, e_alarm_limit<k>,
// e_meas_time, e_calib_time, e_bg_time, e_method_name.
//
//     EditorCells cells;
//     methods::showRows(cells, this, rows);                       // the editor from the record
//     ...
//     cells.startCollecting();
//     methods::collectRows(cells, this, rows, ui->e_method_name->text());
//     if (!cells.collected()) refuse;
//     methods::fileFromRows(file, this, rows);                     // a method file's values
//     methods::fileNamesToEditor(this, layout, file);              // and back into the editor
//     methods::fileLimitsToEditor(this, layout, file);             // (methods/transfer.h)
//     methods::roiFromFile(rows, file);
//
// Spectrum blocks (P12_spectrum_data, P14_spectrum_data: channels at 0, the FWHM
// at 4, the calibration at 30, the clock and live times at 106 and 114, counts at
// 124) go to and from method-file blocks and count vectors without pointing into
// the packed records.

#include "instruments/common/methods/cells.h"
#include "instruments/common/methods/file.h"
#include "instruments/common/methods/roi.h"
#include "protocols/hh_protocol.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QVector>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace methods {

constexpr int kStandardRows = 7;  // row 0 the background standard
constexpr int kRowComponents = 6; // rows 1 to 6
constexpr int kRowValues = 6;
constexpr int kRowNameBytes = 15; // of a row's 16-byte method name; byte 15 stays as read

inline QLineEdit *rowEdit(QWidget *form, const QString &name) { return form->findChild<QLineEdit *>(name); }
inline QLineEdit *valueEdit(QWidget *form, int value, int row)
{
    return rowEdit(form, QStringLiteral("e_value%1_%2").arg(value).arg(row));
}

inline QString rowTr(const char *text) { return QCoreApplication::translate("MethodRows", text); }

inline QString valueLabel(int value, int row)
{
    return row == 0 ? rowTr("Value %1, Calib BG").arg(value) : rowTr("Value %1, component %2").arg(value).arg(row);
}

// The editor from the rows: the three times of row 0, the values of every row,
// the component texts, factors and limits of rows 1 to 6.
template <class Row>
void showRows(EditorCells &cells, QWidget *form, const Row *rows)
{
    const Row &row0 = rows[0];
    cells.showCount(rowEdit(form, QStringLiteral("e_meas_time")), row0.measure_time, rowTr("Measure time [s]"));
    cells.showCount(rowEdit(form, QStringLiteral("e_calib_time")), row0.calibration_time,
                    rowTr("Calibration time [s]"));
    cells.showCount(rowEdit(form, QStringLiteral("e_bg_time")), row0.background_time,
                    rowTr("Local BG calibration time [s]"));
    for (int r = 0; r < kStandardRows; ++r) {
        const Row &row = rows[r];
        for (int j = 1; j <= kRowValues; ++j)
            cells.showNumber(valueEdit(form, j, r), row.values[j - 1], EditorCells::General, valueLabel(j, r));
        if (r == 0) continue;
        cells.showText(rowEdit(form, QStringLiteral("e_comp_name%1").arg(r)), row.component_name,
                       int(sizeof row.component_name));
        cells.showText(rowEdit(form, QStringLiteral("e_unit%1").arg(r)), row.unit, int(sizeof row.unit));
        cells.showNumber(rowEdit(form, QStringLiteral("e_corr_%1").arg(r)), row.correction_factor, EditorCells::Fixed2,
                         rowTr("Corr. factor, component %1").arg(r));
        cells.showNumber(rowEdit(form, QStringLiteral("e_det_limit%1").arg(r)), row.detection_limit,
                         EditorCells::Fixed2, rowTr("Detection limit, component %1").arg(r));
        cells.showNumber(rowEdit(form, QStringLiteral("e_alarm_limit%1").arg(r)), row.alarm_limit, EditorCells::Fixed2,
                         rowTr("Alarm limit, component %1").arg(r));
    }
}

// The rows from the editor (after cells.startCollecting()): the times into every
// row, the edited name (15 bytes) into every row's copy, the values; row 0 with
// the correction factor 1 and its component flag set; rows 1 to 6 with their
// texts, factors and limits, and their three flags 1 when the component has a
// name, else 0. Untouched cells give back their stored bits.
template <class Row>
void collectRows(EditorCells &cells, QWidget *form, Row *rows, const QString &editedName)
{
    const uint32_t times[3] = {cells.count(rowEdit(form, QStringLiteral("e_meas_time"))),
                               cells.count(rowEdit(form, QStringLiteral("e_calib_time"))),
                               cells.count(rowEdit(form, QStringLiteral("e_bg_time")))};
    for (int r = 0; r < kStandardRows; ++r) {
        Row &row = rows[r];
        row.measure_time = times[0];
        row.calibration_time = times[1];
        row.background_time = times[2];
        hh::putText(row.method_name, kRowNameBytes, editedName);
        for (int j = 1; j <= kRowValues; ++j) row.values[j - 1] = cells.number(valueEdit(form, j, r));
        if (r == 0) {
            row.correction_factor = 1.0f;
            row.in_use = 1;
            continue;
        }
        QLineEdit *compName = rowEdit(form, QStringLiteral("e_comp_name%1").arg(r));
        cells.text(compName, row.component_name, int(sizeof row.component_name));
        cells.text(rowEdit(form, QStringLiteral("e_unit%1").arg(r)), row.unit, int(sizeof row.unit));
        const int16_t used = compName->text().isEmpty() ? 0 : 1;
        row.in_use = row.spectra_in_use = row.in_use_2 = used;
        row.correction_factor = cells.number(rowEdit(form, QStringLiteral("e_corr_%1").arg(r)));
        row.detection_limit = cells.number(rowEdit(form, QStringLiteral("e_det_limit%1").arg(r)));
        row.alarm_limit = cells.number(rowEdit(form, QStringLiteral("e_alarm_limit%1").arg(r)));
    }
}

// A method file's values from the rows (and the component texts from the editor).
template <class Row>
void fileFromRows(MethodFile &file, QWidget *form, const Row *rows)
{
    for (int k = 1; k <= kRowComponents; ++k) {
        const Row &row = rows[k];
        file.componentNames[k - 1] = rowEdit(form, QStringLiteral("e_comp_name%1").arg(k))->text();
        file.units[k - 1] = rowEdit(form, QStringLiteral("e_unit%1").arg(k))->text();
        for (int i = 0; i < kRoiWindows; ++i) {
            file.roiLow[k - 1][i] = row.roi_low[i];
            file.roiHigh[k - 1][i] = row.roi_high[i];
        }
        file.correction[k - 1] = number(row.correction_factor);
        file.detection[k - 1] = number(row.detection_limit);
        file.alarm[k - 1] = number(row.alarm_limit);
    }
    for (int r = 0; r < kStandardRows; ++r)
        for (int j = 0; j < kRowValues; ++j) file.values[r][j] = number(rows[r].values[j]);
    file.times[0] = rows[0].measure_time;
    file.times[1] = rows[0].calibration_time;
    file.times[2] = rows[0].background_time;
}

// A method file's ROI windows into rows 1 to 6.
template <class Row>
void roiFromFile(Row *rows, const MethodFile &file)
{
    for (int k = 1; k <= kRowComponents; ++k)
        for (int i = 0; i < kRoiWindows; ++i) {
            rows[k].roi_low[i] = file.roiLow.value(k - 1).value(i);
            rows[k].roi_high[i] = file.roiHigh.value(k - 1).value(i);
        }
}

// The first n counts of a spectrum block.
template <class Block>
QVector<uint32_t> blockCounts(const Block &s, int n)
{
    n = std::max(0, std::min(n, int(sizeof s.counts / 4)));
    QVector<uint32_t> out(n);
    if (n > 0) std::memcpy(out.data(), reinterpret_cast<const char *>(&s) + offsetof(Block, counts), 4 * size_t(n));
    return out;
}

template <class Block>
void setBlockCounts(Block &s, const QVector<uint32_t> &counts, int n)
{
    n = std::max(0, std::min({n, counts.size(), int(sizeof s.counts / 4)}));
    if (n > 0) std::memcpy(reinterpret_cast<char *>(&s) + offsetof(Block, counts), counts.constData(), 4 * size_t(n));
}

// The channels of a block's counts that are valid: its channel count, at most
// `most` (the type's channels, never more than the block holds).
template <class Block>
int blockChannels(const Block &s, int most)
{
    const uint32_t room = uint32_t(sizeof s.counts / 4);
    return int(std::min({s.channels, room, uint32_t(std::max(most, 0))}));
}

// A method-file block from a downloaded spectrum block of `channels` channels.
template <class Block>
MethodFileBlock fileBlock(const Block &s, int channels)
{
    MethodFileBlock b;
    b.liveTime = s.live_time;
    b.clockTime = s.clock_time;
    b.counts = blockCounts(s, blockChannels(s, channels));
    b.fwhm100 = int64_t(s.fwhm_cs137) * 100;
    for (int i = 0; i < 3; ++i) b.calibration[i] = s.calibration[i];
    return b;
}

// A spectrum block to upload from a method-file block: times and counts, the
// rest zero.
template <class Block>
Block uploadBlock(const MethodFileBlock &b, int channels)
{
    Block d;
    std::memset(&d, 0, sizeof d);
    d.live_time = b.liveTime;
    d.clock_time = b.clockTime;
    setBlockCounts(d, b.counts, channels);
    return d;
}

} // namespace methods

#endif
