#ifndef ORVANE_INSTRUMENTS_HZ4_HZ4_RECORDS_H
#define ORVANE_INSTRUMENTS_HZ4_HZ4_RECORDS_H

// The texts the HZ-4 pages make of the instrument's records: the device summary,
// the spectrum summary of the running totals, and a measure-log entry as a table
// row, as profile cells and as the lines of the measure-log file.

#include "device/p7_comm.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

namespace hz4 {

typedef QVector<QPair<QString, QString>> Rows;

// The charger state word: "OFF " for 0, else the token of the last set bit of
// 8, 16, 1, 2, 4 ("DC ", "CE ", "CR ", "CH ", "CF "), empty for none of them.
QString chargerText(uint32_t charger);
// The 11 summary rows; `serial` is the whole serial number. Without a status
// (its read failed) the rows from it stay empty.
Rows deviceRows(const QString &model, const QString &serial, const QString &version, const P7_status *s,
                const QString &flash);

// The running totals since the last start.
struct Totals {
    uint32_t total1 = 0, total2 = 0;  // of the latest spectrum
    uint64_t sum1 = 0, sum2 = 0;
    uint64_t count = 0;               // spectra summed, at least 1
    float r = 0, b = 0;               // the calibration factors
    uint32_t adc = 0;                 // 0 detector A, else B
    int channels = 0;
};
// The 15 rows of the spectrum summary.
Rows spectrumRows(const Totals &t);

// An entry's text field (up to the first zero byte, at most the field), Latin-1.
QString entryText(const char *field, int width);
// "Id", "Date", "Time", "User Id", "Measure Id", "Units".
QStringList entryCells(const P7_meas_entry &e);
// Point k of profile p: "-" for a point without value, else the signed value.
QString pointCell(const P7_meas_entry &e, int profile, int point);
// The entry in the measure-log file: its line and one line per profile, each
// ended by "\n".
QString entryFileText(const P7_meas_entry &e);

} // namespace hz4

#endif
