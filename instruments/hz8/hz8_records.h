#ifndef ORVANE_INSTRUMENTS_HZ8_HZ8_RECORDS_H
#define ORVANE_INSTRUMENTS_HZ8_HZ8_RECORDS_H

// The texts the HZ-8 stored-data page makes of its records (identifications,
// assays, core logs, alarms, surveys with their on-the-fly assays,
// stabilisations, the system and calibration logs): detail rows, table cells and
// export lines. Every count and text is read within its record (peaks 25,
// nuclides 10, components 20, channels 1024, alarm samples 240, survey points 60,
// texts within their fields).

#include "instruments/common/storeddata/page.h"
#include "instruments/common/storeddata/texts.h"
#include "protocols/p12_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace hz8records {

// A position as the views and exports take it: from the extended record when
// there is one, else the record's own (single precision widened).
storeddata::Position positionOf(const P12_identify_entry &e, const P12_identify_entry_new *ext);
storeddata::Position positionOf(const P12_assay_entry &e, const P12_assay_entry_new *ext);

// "Live time", "Clock time", "Dose", "Dose rate".
QList<QStringList> identifyInfoRows(const P12_identify_entry &e);
// "Live time", "Clock time", "Dose rate", "Dose", "Method name".
QList<QStringList> assayInfoRows(const P12_assay_entry &e);
QList<QStringList> nuclideRows(const P12_identify_results &r);
QList<QStringList> peakRows(const P12_identify_results &r);
// One row per component shown: a component without unit and with the value 0 is left out.
QList<QStringList> assayResultRows(const P12_assay_results &r);

// The block of one identification in "identify.csv".
QString identifyBlock(int id, const P12_identify_entry &e, const storeddata::Position &p, const QString &dateFormat);

// One line of "assay.csv", the header's width (7 component groups).
QString assayCsvLine(int id, const P12_assay_entry &e, const storeddata::Position &p, const QString &delimiter,
                     const QString &dateFormat);

// One measurement of a core log; `valid` false for one of two components or fewer.
struct CoreMeasurement {
    bool valid = false;
    double depth = 0;
    double k = 0, u = 0, th = 0;
    double api = 0;
    long long cps = 0;
};
CoreMeasurement coreMeasurement(const P12_assay_entry &e);
QString depthUnit(const P12_core_info_entry &c);
QString coreText(const char *field, int width);
// The cells of table_core_records for a log with `measurements` ids.
QStringList coreRecordCells(int id, const P12_core_info_entry &c, int measurements, const QString &dateFormat);
// The cells of table_core_info.
QStringList coreInfoCells(const CoreMeasurement &m, const QString &unit);
// "core_log_id_<id>.csv": the head (8 lines) and one line per measurement, the tail.
QString coreCsvHead(const P12_core_info_entry &c, int measurements, const QString &delimiter);
QString coreCsvLine(const CoreMeasurement &m, const QString &delimiter);
QString coreCsvTail(const QString &delimiter);
QString corePlotTitle(const P12_core_info_entry &c, const QString &dateFormat);

// ---- Alarms ----

// The view's position: the extended record's when there is one.
storeddata::Position positionOf(const P12_alarm_entry &e, const P12_alarm_entry_new *ext);
// The export's: the extended record's when it has a latitude, a longitude and
// satellites, else the record's own.
storeddata::Position alarmExportPosition(const P12_alarm_entry &e, const P12_alarm_entry_new &ext);
// An alarm's line of "alarms.csv" with one line per sample (13 fields each).
QString alarmCsvLines(int id, const P12_alarm_entry &e, const storeddata::Position &p, const QString &delimiter,
                      const QString &dateFormat);

// ---- Surveys ----

// Point p's position: from the precise record when there is one.
storeddata::Position surveyPosition(const P12_survey_entry &e, const P12_survey_precise_entry *precise, int p);
// The cells of table_info_survey for point p ("Note" empty).
QStringList surveyPointCells(const P12_survey_entry &e, int p, const storeddata::Position &pos, int format);
// The on-the-fly table: "Method" and entry 0's component names; a point's row of
// at most `components` components.
QStringList onflyHeader(const P12_onfly_assays &a);
QStringList onflyRow(const P12_assay_results &r, int components);
// "onfly_assay_<id>.csv" of the first `points` entries, each with its own components.
QString onflyFile(const P12_onfly_assays &a, int points, const QString &delimiter);
// "survey.csv": 19 fields a line. `grid` null: the point has a position the grid
// could not take (its grid fields empty).
QString surveyCsvHeader(const QString &delimiter);
QString surveyCsvLine(int id, const P12_survey_entry &e, int p, const storeddata::Position &pos, const storeddata::SurveyGrid::Grid *grid,
                      const QString &delimiter, const QString &dateFormat);

// ---- Stabilisations ----

// The eleven cells of table_stab_records, and a line of "stab.csv".
QStringList stabRecordCells(int id, const P12_stab_entry &e, const QString &dateFormat);
QString stabCsvLine(int id, const P12_stab_entry &e, const QString &delimiter, const QString &dateFormat);

// ---- System and calibration logs ----

QString logText(const char (&text)[P12_LOG_TEXT_SIZE]);
// A line of "logs.csv" and "calib.csv".
QString logCsvLine(int id, uint32_t time, const QString &text, const QString &delimiter, const QString &dateFormat);

// The firmware check of the page: true (and *isNew) when the version text could be
// read; new is "later than 0.109": 0.110 and later 0.x, every version from 1 on.
bool firmwareStoresExtendedKinds(const QString &version, bool *isNew);

} // namespace hz8records

#endif
