#ifndef ORVANE_INSTRUMENTS_F77AV2_F77AV2_RECORDS_H
#define ORVANE_INSTRUMENTS_F77AV2_F77AV2_RECORDS_H

// The texts the F77-A V2 pages make of the probe's records: the summary rows of a
// status read and of a live record, the lines of the measurement-log CSV and of the
// stabilisation logs, and the spectrum files of the exports.

#include "device/p17_comm.h"
#include "instruments/common/exports/files.h"

#include <QDateTime>
#include <QPair>
#include <QString>
#include <QVector>

#include <cstdint>

namespace f77av2 {

typedef QVector<QPair<QString, QString>> Rows;

// What one Refresh read. A read that failed leaves its rows without values.
struct StatusReading {
    QString model;
    bool haveRevision = false;
    uint32_t revision = 0;
    bool haveStatus = false;
    P17_status status{};
    QString serial;
    QString version;
    bool haveTime = false;
    QDateTime time;
};

// The 24 rows of the status summary.
Rows statusRows(const StatusReading &r);
// The 26 rows of a live record; `serial` is the whole serial number.
Rows liveRows(const P17_spect16d &l, const QString &model, const QString &serial);

// The dose-rate unit of a record's unit word.
QString doseUnit(uint32_t unitWord);
// The header and one row of "meas_log.csv", without the line end.
QString measLogHeader(const QString &delimiter, uint32_t unitWord);
QString measLogRow(const P17_log_spect_entry &e, const QString &delimiter);
// One line of a stabilisation log, without the line end.
QString stabLogLine(const P17_log_stab_entry &e);

// The exports' spectrum files: live time, clock time, the counts, then "%1 0 3 0"
// with the FWHM (in hundredths from 100 on) to one decimal in three characters.
const exports::SpcStyle &exportSpcStyle();
// The three files of a measurement entry: both detectors summed (0), detector 1
// (1) and detector 2 (2).
exports::SpcSpectrum entrySpectrum(const P17_log_spect_entry &e, int which, QVector<int32_t> &counts);
exports::SpcSpectrum stabSpectrum(const P17_log_stab_entry &e, QVector<int32_t> &counts);

} // namespace f77av2

#endif
