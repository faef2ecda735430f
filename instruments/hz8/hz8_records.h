#ifndef ORVANE_INSTRUMENTS_HZ8_HZ8_RECORDS_H
#define ORVANE_INSTRUMENTS_HZ8_HZ8_RECORDS_H

// The texts the HZ-8 stored-data page makes of its identification, assay and
// core-log records: detail rows, table cells and export lines. Every count and
// text is read within its record (peaks 25, nuclides 10, components 20,
// channels 1024, texts within their fields).

#include "protocols/p12_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace hz8records {

// A position as the views and exports take it: from the extended record when
// there is one, else the record's own (single precision widened).
struct Position {
    int32_t status = 0;
    uint32_t satellites = 0;
    double latitude = 0, longitude = 0;
    float altitude = 0; // always single precision
};
Position positionOf(const P12_identify_entry &e, const P12_identify_entry_new *ext);
Position positionOf(const P12_assay_entry &e, const P12_assay_entry_new *ext);

// "Parameter"/"Value" rows of the GPS tables; the assay's adds "Flags".
QList<QStringList> gpsRows(const Position &p, int format, bool withFlags);
// "Live time", "Clock time", "Dose", "Dose rate".
QList<QStringList> identifyInfoRows(const P12_identify_entry &e);
// "Live time", "Clock time", "Dose rate", "Dose", "Method name".
QList<QStringList> assayInfoRows(const P12_assay_entry &e);
QList<QStringList> nuclideRows(const P12_identify_results &r);
QList<QStringList> peakRows(const P12_identify_results &r);
// One row per component shown: a component without unit and with the value 0 is left out.
QList<QStringList> assayResultRows(const P12_assay_results &r);

QString doseText(float value, int unit, bool perHour);
// "<value> <unit>" as the exports split them.
void doseParts(float value, int unit, QString *number, QString *unitText);

// The block of one identification in "identify.csv".
QString identifyBlock(int id, const P12_identify_entry &e, const Position &p, const QString &dateFormat);

// "assay.csv": the header, and one line of the header's width (7 component groups).
QString assayCsvHeader(const QString &delimiter);
QString assayCsvLine(int id, const P12_assay_entry &e, const Position &p, const QString &delimiter,
                     const QString &dateFormat);
enum { kAssayCsvComponents = 7 };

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

// The firmware check of the page: true (and *isNew) when the version text could be
// read; new is "later than 0.109": 0.110 and later 0.x, every version from 1 on.
bool firmwareStoresExtendedKinds(const QString &version, bool *isNew);

} // namespace hz8records

#endif
