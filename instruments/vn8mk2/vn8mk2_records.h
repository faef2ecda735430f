#ifndef ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_RECORDS_H
#define ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_RECORDS_H

// The texts the VN-8 Mk2 stored-data page makes of its records (identifications,
// assays, surveys with their on-the-fly assays, alarms, stabilisations and both
// logs): detail rows, table cells and export lines, on the shared texts of
// storeddata/texts.h. Every count and text is read within its record (peaks 25,
// nuclides 10, components 20, survey points 60, alarm history 240, channels
// 1024, 256 and 1500, texts within their fields). Table times are local, alarm
// times UTC.

#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/texts.h"
#include "protocols/p22_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace vn8mk2records {

// Record times: the tables' and most exports' local time, the alarms' UTC.
QDateTime localTime(uint32_t seconds);
QDateTime utcTime(uint32_t seconds);

// The export folder prefix of a model word ("VN-5", "VN-6", "VN-8", "HZ-5",
// "HZ-6"; empty for any other).
QString modelPrefix(uint32_t model);
// How the page writes `.spc` files: every line ended, counts unsigned, an FWHM
// of 100 or more in hundredths.
exports::SpcStyle spcStyle();

// ---- Identifications ----

storeddata::Position positionOf(const P22_identify_entry &e);
storeddata::RecordHead headOf(const P22_identify_entry &e);
// "Live time", "Clock time", "Dose", "Dose rate", "GM", "Neutron".
QList<QStringList> identifyInfoRows(const P22_identify_entry &e);
// "Nuclide", "Type", "Confidence indicator" of the stored nuclides.
QList<QStringList> nuclideRows(const P22_identify_results &r);
QList<QStringList> peakRows(const P22_identify_results &r);
// The block of one record in "identify.csv" (its time in UTC).
QString identifyBlock(int id, const P22_identify_entry &e, const QString &dateFormat);
// The graph's FWHM of an identification slot: the hundredths divided in whole numbers.
float identifyGraphFwhm(const P22_spectrum_data &s);

// ---- Assays ----

storeddata::RecordHead headOf(const P22_assay_entry &e);
QString methodName(const P22_assay_results &r);
QList<QStringList> assayInfoRows(const P22_assay_entry &e);
QList<QStringList> assayResultRows(const P22_assay_results &r);
// One line of "assay.csv" (local time), as wide as its header.
QString assayCsvLine(int id, const P22_assay_entry &e, const QString &delimiter, const QString &dateFormat);

// ---- Surveys ----

storeddata::Position surveyPosition(const P22_survey_entry &e, int point);
// The eleven cells of table_info_survey for a point ("Note" empty).
QStringList surveyPointCells(const P22_survey_entry &e, int point, int format);
// "survey.csv": the header (20 names), and a point's line. `grid` null for a point
// with a position the grid could not take (its three grid fields empty).
QString surveyCsvHeader(const QString &delimiter);
QString surveyCsvLine(int id, const P22_survey_entry &e, int point, const storeddata::Position &pos, const double *grid,
                      const QString &delimiter, const QString &dateFormat);
// The on-the-fly table: "Method" and record 0's component names; a point's row.
QStringList onflyHeader(const P22_onfly_assays &a);
QStringList onflyRow(const P22_assay_results &r);

// ---- Alarms ----

storeddata::Position positionOf(const P22_alarm_entry &e);
// The cells of table_alarms_records.
QStringList alarmRecordCells(int id, const P22_alarm_entry &e, const QString &dateFormat);
QString alarmCsvLines(int id, const P22_alarm_entry &e, const QString &delimiter, const QString &dateFormat);
// The alarm spectrum as its `.spc` file takes it: the block's own calibration (0 3 0
// when that is all zero), its channel count within the block.
exports::SpcSpectrum alarmSpectrum(const P22_alarm_entry &e);

// ---- Logs ----

// The system log's text (UTF-8) and the calibration log's (8-bit), each up to its
// first zero byte and never beyond its 256 bytes.
QString logText(const P22_log_entry &e);
QString calibText(const P22_calib_entry &e);

} // namespace vn8mk2records

#endif
