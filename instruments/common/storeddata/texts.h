#ifndef ORVANE_INSTRUMENTS_COMMON_STOREDDATA_TEXTS_H
#define ORVANE_INSTRUMENTS_COMMON_STOREDDATA_TEXTS_H

// Texts the handheld families' stored-data pages make alike of their records:
// detail rows, table cells and export lines of identifications, assays, alarms,
// stabilisations and logs. A family gives the values of its own record layout
// (a Position, a RecordHead, its peak and component arrays with their clamped
// counts) and its records' times as a QDateTime in the zone the family shows
// them in (UTC, or the instrument's local time).
//
//     storeddata::RecordHead h{e.time, e.assay_time, e.note_id, e.flags, e.dose, e.dose_rate, e.dose_unit, pos};
//     csv << storeddata::assayCsvLine(id, h, local(e.time), method, e.results.components, n, ";", dateFormat);
//
// Components and peaks are laid out alike in every generation (P12_assay_component,
// P12_identify_peak and the records derived from them), so the templates take
// either array.

#include "protocols/p12_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

namespace storeddata {

// A position as the views and exports take it (the altitude in single precision).
struct Position {
    int32_t status = 0; // GPS quality word: fix quality bits 0-5, HDOP x 100 bits 6-20
    uint32_t satellites = 0;
    double latitude = 0, longitude = 0;
    float altitude = 0;
};

// What the identification and assay texts read of a record's head.
struct RecordHead {
    uint32_t time = 0;
    uint32_t measureTime = 0; // identification or assay time
    uint32_t noteId = 0;
    uint32_t flags = 0;
    float dose = 0, doseRate = 0;
    int32_t doseUnit = 0;
    Position position;
};

// "%1 %2" of a number in fixed notation right-aligned in `width`.
QString fixedText(double value, int width, int decimals);
// A number with 6 significant digits, exponent notation only where printf's %g uses it.
QString generalText(double value);
// "<microseconds> µs".
QString microsecondsCell(uint64_t value);

// A dose (or dose rate, with "/hr") through formatDose with its unit code.
void doseParts(float value, int unit, QString *number, QString *unitText);
QString doseText(float value, int unit, bool perHour);

// "Parameter"/"Value" rows of the GPS tables: "Latitude", "Longitude", "Altitude",
// "Satellites", and "Flags" (fix text, code and HDOP) when asked.
QList<QStringList> gpsRows(const Position &p, int format, bool withFlags);
// "Live time", "Clock time" of a spectrum block, then "Dose" and "Dose rate".
QList<QStringList> identifyInfoRows(const P12_spectrum_data &s1024, const RecordHead &h);
// "Live time", "Clock time", "Dose rate", "Dose", "Method name".
QList<QStringList> assayInfoRows(const P12_spectrum_data &s1024, const RecordHead &h, const QString &method);

// The name and category of a nuclide code.
QString nuclideName(uint32_t code);
QString nuclideType(uint32_t code);

// Peaks: "Channel", "Energy", "Fwhm" (with "%"), "Area" cells, and the export block's lines.
QStringList peakCells(const P12_identify_peak &p);
QString peakLine(const P12_identify_peak &p);
template <class Peak>
QList<QStringList> peakRows(const Peak *peaks, int count)
{
    QList<QStringList> rows;
    for (int k = 0; k < count; ++k) rows << peakCells(peaks[k]);
    return rows;
}

// One identification's block of "identify.csv": the head line, the two spectra,
// the nuclide lines given (without their indent) and the peak lines.
QString identifyBlock(int id, const RecordHead &h, const QDateTime &time, const P12_spectrum_data &s1024,
                      const P12_spectrum_data &s256, const QStringList &nuclides, const QString &peakLines,
                      const QString &dateFormat);
template <class Peak>
QString peakLines(const Peak *peaks, int count)
{
    QString s;
    for (int k = 0; k < count; ++k) s += peakLine(peaks[k]);
    return s;
}

// Assay components. An empty slot (no unit, the value 0) is neither shown nor exported.
bool isEmptyComponent(const P12_assay_component &c);
QStringList componentRow(const P12_assay_component &c);
template <class Component>
QList<QStringList> assayResultRows(const Component *components, int count)
{
    QList<QStringList> rows;
    for (int k = 0; k < count; ++k)
        if (!isEmptyComponent(components[k])) rows << componentRow(components[k]);
    return rows;
}
// The on-the-fly text of a component: "%1 +/- %2 %3", or "< %1 %2" for a limit.
QString onflyComponentText(const P12_assay_component &c);

// "assay.csv": the header (every name followed by the delimiter) and one line of
// its width: the used components of the first seven, in stored order, three
// fields each, then three empty fields for each of the seven places left.
enum { kAssayCsvComponents = 7 };
QString assayCsvHeader(const QString &delimiter);
QString assayCsvLine(int id, const RecordHead &h, const QDateTime &time, const QString &method,
                     const QVector<P12_assay_component> &components, const QString &delimiter,
                     const QString &dateFormat);
// The first `count` components of an array, as the line takes them.
template <class Component>
QVector<P12_assay_component> componentList(const Component *components, int count)
{
    QVector<P12_assay_component> list;
    for (int k = 0; k < count; ++k) list << components[k];
    return list;
}

// ---- Surveys ----

// The cells of a survey point's table row: the counts given, "Dose", "Dose rate",
// "Latitude", "Longitude", "Altitude", "Satellites", "Flags" and an empty "Note".
QStringList surveyPointCells(const QStringList &counts, float dose, float doseRate, int doseUnit, const Position &pos,
                             int format);

// ---- Alarms ----

// The levels crossed: the texts of bits 0-7, 12-15 (dose), then 8-11 (dose rate),
// joined with ", ".
QString alarmText(uint32_t bits);
// "Latitude", "Longitude", "Altitude", "Satellites", "WGS84 latitude", "WGS84 longitude".
QList<QStringList> alarmGpsRows(const Position &p, int format);
// "alarms.csv": the header, and an alarm's line followed by one line per history
// point (13 fields each).
struct AlarmLines {
    int id = 0;
    QDateTime time;
    uint32_t flags = 0, noteId = 0;
    Position position;
    const uint32_t *gamma = nullptr, *gm = nullptr, *neutron = nullptr;
    const float *dose = nullptr, *doseRate = nullptr;
    int count = 0; // history points, clamped to the arrays
};
QString alarmsCsvHeader(const QString &delimiter);
QString alarmCsvLines(const AlarmLines &a, const QString &delimiter, const QString &dateFormat);

// ---- Stabilisations ----

void stabResults(int result, int pattern, QString &resultText, QString &patternText);
// The eleven cells of a stabilisation table row.
QStringList stabRecordCells(int id, const P12_stab_entry &e, const QDateTime &time, const QString &dateFormat);
QString stabCsvHeader(const QString &delimiter);
QString stabCsvLine(int id, const P12_stab_entry &e, const QDateTime &time, const QString &delimiter,
                    const QString &dateFormat);

// ---- System and calibration logs ----

// "logs.csv" ("Text") and "calib.csv" ("Calibration"): the header, and a line.
QString logCsvHeader(const QString &delimiter, const QString &last);
QString logCsvLine(int id, const QDateTime &time, const QString &text, const QString &delimiter,
                   const QString &dateFormat);

} // namespace storeddata

#endif
