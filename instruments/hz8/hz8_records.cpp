/*
 * Turns stored HZ-8 records into table cells, info rows and export text. The functions work on the
 * values passed in and keep nothing between calls. For an export the caller first picks a position
 * with positionOf, alarmExportPosition or surveyPosition, which choose between the basic record
 * and its extended or precise one, and hands the result to the line builder. Identifications and
 * assays are reduced to a common RecordHead, from which the shared storeddata functions make the
 * text. A core export consists of a head, one line per CoreMeasurement and a tail.
 */
#include "instruments/hz8/hz8_records.h"

#include "analysis/nucname.h"
#include "instruments/common/exports/kml_track.h"
#include "instruments/common/storeddata/cells.h"
#include "instruments/common/exports/files.h"
#include "protocols/hh_protocol.h"
#include "spectrum/dose_utils.h"

#include <QChar>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>

using exports::KmlTrack;
using storeddata::alarmGpsRows;
using storeddata::alarmsCsvHeader;
using storeddata::alarmText;
using storeddata::assayCsvHeader;
using storeddata::doseParts;
using storeddata::doseText;
using storeddata::gpsRows;
using storeddata::kAssayCsvComponents;
using storeddata::logCsvHeader;
using storeddata::onflyComponentText;
using storeddata::Position;
using storeddata::stabCsvHeader;
using storeddata::stabResults;
using storeddata::wholeMetres;
using Grid = storeddata::SurveyGrid::Grid;

namespace hz8records {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("HZ8Data", text); }

QString fixed(double v, int width, int decimals) { return storeddata::fixedText(v, width, decimals); }
QString general(double v) { return storeddata::generalText(v); }

QString dateOf(uint32_t t, const QString &dateFormat)
{
    return storeddata::dateCell(storeddata::fromSeconds(t), dateFormat);
}

// The record's own position (single precision widened) or its extended kind's.
template <class Rec, class Ext>
Position plainPosition(const Rec &e, const Ext *ext)
{
    // With an extended record all four values come from it and none from e, so the two are never
    // mixed. Latitude and longitude are taken over as they are, while the altitude is narrowed to
    // float.
    Position p;
    if (ext) {
        p.satellites = uint32_t(ext->satellites);
        p.latitude = ext->latitude;
        p.longitude = ext->longitude;
        p.altitude = float(ext->altitude);
    } else {
        p.satellites = uint32_t(e.satellites);
        p.latitude = double(e.latitude);
        p.longitude = double(e.longitude);
        p.altitude = e.altitude;
    }
    return p;
}

} // namespace

// The status stays at its default here, since plainPosition fills only satellites, latitude,
// longitude and altitude; the assay overload adds it.
Position positionOf(const P12_identify_entry &e, const P12_identify_entry_new *ext) { return plainPosition(e, ext); }

Position positionOf(const P12_assay_entry &e, const P12_assay_entry_new *ext)
{
    Position p = plainPosition(e, ext);
    p.status = ext ? ext->gps_status : e.gps_status;
    return p;
}

namespace {

// The first four arguments share one type, so a swapped pair would still compile; keep the order
// time, measuring time, note, flags.
storeddata::RecordHead headOf(uint32_t time, uint32_t measureTime, uint32_t note, uint32_t flags, float dose,
                              float doseRate, int32_t unit, const Position &p)
{
    storeddata::RecordHead h;
    h.time = time;
    h.measureTime = measureTime;
    h.noteId = note;
    h.flags = flags;
    h.dose = dose;
    h.doseRate = doseRate;
    h.doseUnit = unit;
    h.position = p;
    return h;
}

storeddata::RecordHead headOf(const P12_identify_entry &e, const Position &p = Position())
{
    return headOf(e.time, e.identify_time, e.note_id, e.flags, e.dose, e.dose_rate, e.dose_unit, p);
}

storeddata::RecordHead headOf(const P12_assay_entry &e, const Position &p = Position())
{
    return headOf(e.time, e.assay_time, e.note_id, e.flags, e.dose, e.dose_rate, e.dose_unit, p);
}

QString methodOf(const P12_assay_results &r) { return hh::readText(r.method_name, int(sizeof r.method_name)); }

} // namespace

QList<QStringList> identifyInfoRows(const P12_identify_entry &e)
{
    return storeddata::identifyInfoRows(e.spectrum_1024, headOf(e));
}

QList<QStringList> assayInfoRows(const P12_assay_entry &e)
{
    return storeddata::assayInfoRows(e.spectrum_1024, headOf(e), methodOf(e.results));
}

QList<QStringList> nuclideRows(const P12_identify_results &r)
{
    QList<QStringList> rows;
    // Bounded by the count that the result reports. Each row has exactly two cells, name and type,
    // and identifyBlock relies on that when it joins them.
    for (int k = 0; k < P12_identify_nuclide_count(r); ++k)
        rows << QStringList{storeddata::nuclideName(r.nuclides[k].code), storeddata::nuclideType(r.nuclides[k].code)};
    return rows;
}

QList<QStringList> peakRows(const P12_identify_results &r)
{
    return storeddata::peakRows(r.peaks, P12_identify_peak_count(r));
}

QList<QStringList> assayResultRows(const P12_assay_results &r)
{
    return storeddata::assayResultRows(r.components, P12_assay_component_count(r));
}

QString identifyBlock(int id, const P12_identify_entry &e, const Position &p, const QString &dateFormat)
{
    QStringList nuclides;
    for (const QStringList &n : nuclideRows(e.results)) nuclides << QStringLiteral("%1 %2").arg(n[0], n[1]);
    return storeddata::identifyBlock(
        id, headOf(e, p), storeddata::fromSeconds(e.time), e.spectrum_1024, e.spectrum_256, nuclides,
        storeddata::peakLines(e.results.peaks, P12_identify_peak_count(e.results)), dateFormat);
}

QString assayCsvLine(int id, const P12_assay_entry &e, const Position &p, const QString &delimiter,
                     const QString &dateFormat)
{
    // A result may hold more components than the line takes; those beyond kAssayCsvComponents are
    // left out, and a shorter result passes its own count.
    const int n = std::min(P12_assay_component_count(e.results), int(kAssayCsvComponents));
    return storeddata::assayCsvLine(id, headOf(e, p), storeddata::fromSeconds(e.time), methodOf(e.results),
                                    storeddata::componentList(e.results.components, n), delimiter, dateFormat);
}

CoreMeasurement coreMeasurement(const P12_assay_entry &e)
{
    CoreMeasurement m;
    // Needs at least three components, read by position as K, U and Th without looking at their
    // names. With fewer, the result comes back marked invalid before the other values are set, so
    // check valid first.
    m.valid = P12_assay_component_count(e.results) > 2;
    if (!m.valid) return m;
    m.depth = double(e.depth);
    m.k = double(e.results.components[0].value);
    m.u = double(e.results.components[1].value);
    m.th = double(e.results.components[2].value);
    // K of 2, U of 3 and Th of 10 give 30 + 24 + 40 = 94. coreCsvTail prints this formula, so a
    // change here needs one there.
    m.api = 15.0 * m.k + 8.0 * m.u + 4.0 * m.th;
    // The 64-bit sum has room for all channels of a spectrum. The rate drops its fraction: 1000
    // counts in 300 seconds give 3.
    long long sum = 0;
    const int n = P12_spectrum_channels(e.spectrum_1024);
    for (int i = 0; i < n; ++i) sum += int32_t(e.spectrum_1024.counts[i]);
    // A measurement of no time has no rate.
    m.cps = e.assay_time ? static_cast<long long>(float(sum) / float(e.assay_time)) : 0;
    return m;
}

QString coreText(const char *field, int width) { return hh::readText(field, width); }

// Every value other than 0 counts as feet.
QString depthUnit(const P12_core_info_entry &c)
{
    return c.depth_unit == 0 ? QStringLiteral("m") : QStringLiteral("ft");
}

QStringList coreRecordCells(int id, const P12_core_info_entry &c, int measurements, const QString &dateFormat)
{
    const QString unit = depthUnit(c);
    const QDateTime t = storeddata::fromSeconds(c.time);
    const float m = measurements > 1 ? float(measurements - 1) : measurements == 1 ? 1.0f : 0.0f;
    const float top = c.start_depth + m * c.interval;
    return {QString::number(id),
            storeddata::dateCell(t, dateFormat),
            storeddata::timeCell(t),
            coreText(c.company, int(sizeof c.company)),
            coreText(c.well, int(sizeof c.well)),
            coreText(c.engineer, int(sizeof c.engineer)),
            coreText(c.core, int(sizeof c.core)),
            QStringLiteral("%1 %2").arg(general(double(c.start_depth)), unit),
            QStringLiteral("%1 %2").arg(general(double(top)), unit),
            QStringLiteral("%1 %2").arg(general(double(c.interval)), unit)};
}

// Table cells are rounded more coarsely than the export: depth to two decimals, API to one. The
// count rate is padded to five characters, so 42 gets three spaces in front.
QStringList coreInfoCells(const CoreMeasurement &m, const QString &unit)
{
    return {QStringLiteral("%1 %2").arg(QString::number(m.depth, 'f', 2), unit),
            fixed(m.k, 8, 3),
            fixed(m.u, 8, 3),
            fixed(m.th, 8, 3),
            QStringLiteral("%1").arg(m.cps, 5),
            fixed(m.api, 8, 1)};
}

QString coreCsvHead(const P12_core_info_entry &c, int measurements, const QString &delimiter)
{
    const QString unit = QLatin1Char('[') + depthUnit(c) + QLatin1Char(']');
    // The first measurement lies at the start depth, so five of them from 10 at an interval of 0.5
    // end at 10 + 4 * 0.5 = 12. The max keeps a core without measurements at its start depth
    // instead of one interval before it.
    const float bottom = c.start_depth + float(std::max(measurements - 1, 0)) * c.interval;
    auto line = [&](const QStringList &fields) {
        exports::CsvLine l(delimiter);
        for (const QString &f : fields) l << f;
        return l.joined() + QLatin1Char('\n');
    };
    // The record's texts, as the operator typed them on the instrument.
    const auto text = [](const char *field, int width) { return exports::CsvLine::guarded(coreText(field, width)); };
    QString s;
    s += line({QString(), tr("Record_id"), QString::number(c.id)});
    s += line({QString(), tr("Date"), text(c.date, int(sizeof c.date)), QString(), tr("Bottom depth") + unit,
               general(double(bottom))});
    s += line({QString(), tr("Company name"), text(c.company, int(sizeof c.company)), QString(), tr("Top depth") + unit,
               general(double(c.start_depth))});
    s += line({QString(), tr("Well name"), text(c.well, int(sizeof c.well)), QString(), tr("Interval") + unit,
               general(double(c.interval))});
    s += line({QString(), tr("Engineer name"), text(c.engineer, int(sizeof c.engineer))});
    s += line({QString(), tr("Core number"), text(c.core, int(sizeof c.core))});
    s += QLatin1Char('\n');
    // The titles follow the field order of coreCsvLine, blank first column included; change the
    // two together.
    s += line({QString(), tr("Depth") + unit, QStringLiteral("K[%]"), QStringLiteral("U[ppm]"),
               QStringLiteral("Th[ppm]"), QStringLiteral("cps"), QStringLiteral("API")});
    return s;
}

QString coreCsvLine(const CoreMeasurement &m, const QString &delimiter)
{
    exports::CsvLine l(delimiter);
    l << QString() << general(m.depth) << fixed(m.k, 8, 3) << fixed(m.u, 8, 3) << fixed(m.th, 8, 3)
      << fixed(double(m.cps), 8, 3) << fixed(m.api, 8, 3);
    return l.joined() + QLatin1Char('\n');
}

QString coreCsvTail(const QString &delimiter)
{
    // The blank line sets the formula apart from the data, and the bare delimiter puts it in the
    // second column.
    return QStringLiteral("\n") + delimiter + tr("Formula used for API: (15 * K) + (8 * U) + (4 * Th)") +
           QLatin1Char('\n');
}

QString corePlotTitle(const P12_core_info_entry &c, const QString &dateFormat)
{
    // All four texts go into one arg call, which replaces the markers in a single pass. With
    // chained calls, a company name containing "%2" would be taken for a marker.
    return tr("Core profile - company name:%1  well name:%2  core number:%3  date:%4")
        .arg(coreText(c.company, int(sizeof c.company)), coreText(c.well, int(sizeof c.well)),
             coreText(c.core, int(sizeof c.core)), dateOf(c.time, dateFormat));
}

// ---- Alarms ----

Position positionOf(const P12_alarm_entry &e, const P12_alarm_entry_new *ext) { return plainPosition(e, ext); }

Position alarmExportPosition(const P12_alarm_entry &e, const P12_alarm_entry_new &ext)
{
    // The extended record counts only when latitude, longitude and satellites are all non-zero.
    // One with coordinates but 0 satellites is passed over, and the alarm's basic position is
    // exported.
    const bool extended = ext.latitude != 0 && ext.longitude != 0 && ext.satellites != 0;
    return positionOf(e, extended ? &ext : nullptr);
}

QString alarmCsvLines(int id, const P12_alarm_entry &e, const Position &p, const QString &delimiter,
                      const QString &dateFormat)
{
    storeddata::AlarmLines a;
    a.id = id;
    a.time = storeddata::fromSeconds(e.time);
    a.flags = e.alarm_type;
    a.noteId = e.note_id;
    a.position = p;
    a.gamma = e.gamma;
    a.gm = e.gm;
    a.neutron = e.neutron;
    a.dose = e.dose;
    a.doseRate = e.dose_rate;
    a.count = P12_alarm_sample_count(e);
    return storeddata::alarmCsvLines(a, delimiter, dateFormat);
}

// ---- Surveys ----

Position surveyPosition(const P12_survey_entry &e, const P12_survey_precise_entry *precise, int p)
{
    Position pos;
    // The range is checked before either array is touched; an index outside it gives a default
    // position and no error.
    if (p < 0 || p >= P12_SURVEY_MAX_POINTS) return pos;
    // The precise record is read at the same point number, so it must belong to the same survey as
    // e. Without one, the basic coordinates are widened to double, which adds no precision.
    if (precise) {
        const P12_survey_precise_position &q = precise->positions[p];
        pos.status = q.gps_status;
        pos.satellites = uint32_t(q.satellites);
        pos.latitude = q.latitude;
        pos.longitude = q.longitude;
        pos.altitude = float(q.altitude);
    } else {
        const P12_survey_position &q = e.positions[p];
        pos.status = q.gps_status;
        pos.satellites = uint32_t(q.satellites);
        pos.latitude = double(q.latitude);
        pos.longitude = double(q.longitude);
        pos.altitude = q.altitude;
    }
    return pos;
}

QStringList surveyPointCells(const P12_survey_entry &e, int p, const Position &pos, int format)
{
    // p goes straight into the point arrays, so it must be a valid point number before the call.
    return storeddata::surveyPointCells({QString::number(e.nai[p]), QString::number(e.gm[p])}, e.dose[p],
                                        e.dose_rate[p], e.dose_unit, pos, format);
}

QStringList onflyHeader(const P12_onfly_assays &a)
{
    QStringList h{tr("Method")};
    // The first entry names the columns for the whole table, so a survey whose first point has no
    // components gets only the method column.
    const P12_assay_results &first = a.entries[0];
    for (int k = 0; k < P12_assay_component_count(first); ++k)
        h << hh::readText(first.components[k].name, int(sizeof first.components[k].name));
    return h;
}

QStringList onflyRow(const P12_assay_results &r, int components)
{
    // The row stops at the lower of its own count and the one asked for: two components where four
    // are asked for give the method and two cells. Without components the row is a single cell
    // with the message.
    const int n = P12_assay_component_count(r);
    if (n == 0) return {tr("No assay method selected!")};
    QStringList row{hh::readText(r.method_name, int(sizeof r.method_name))};
    for (int k = 0; k < n && k < components; ++k) row << onflyComponentText(r.components[k]);
    return row;
}

QString onflyFile(const P12_onfly_assays &a, int points, const QString &delimiter)
{
    QString out;
    auto line = [&](const QStringList &fields) {
        exports::CsvLine l(delimiter);
        for (const QString &f : fields) l << f;
        out += l.joined() + QLatin1Char('\n');
    };
    for (int r = 0; r < points && r < P12_SURVEY_MAX_POINTS; ++r) {
        const P12_assay_results &e = a.entries[r];
        const int n = P12_assay_component_count(e);
        const QString index = QString::number(r);
        if (n == 0) {
            line({index, tr("No assay method selected!")});
            continue;
        }
        using exports::CsvLine;
        // A point with components takes one line for the method and one for each component, so
        // three components make four lines; a point without them takes one.
        line({index, CsvLine::guarded(hh::readText(e.method_name, int(sizeof e.method_name)))});
        for (int k = 0; k < n; ++k)
            line({index, CsvLine::guarded(hh::readText(e.components[k].name, int(sizeof e.components[k].name))),
                  onflyComponentText(e.components[k])});
    }
    return out;
}

QString surveyCsvHeader(const QString &delimiter)
{
    // These 19 names are in the order in which surveyCsvLine writes its fields, so both must
    // change together. They are not translated, unlike the core titles.
    exports::CsvLine line(delimiter);
    for (const char *name : {"Record_ID", "Time", "Gamma_Total", "GM_Total", "Dose", "Dose_Units", "Dose_Rate",
                             "Dose_Rate_Units", "Latitude", "Longitude", "Altitude", "Satellites", "BNG_Easting",
                             "BNG_Northing", "BNG_elevation", "GPS_Quality", "GPS_HDOP", "Flags", "Note_ID"})
        line << QString::fromLatin1(name);
    return line.joined() + QLatin1Char('\n');
}

QString surveyCsvLine(int id, const P12_survey_entry &e, int p, const Position &pos, const Grid *grid,
                      const QString &delimiter, const QString &dateFormat)
{
    QString dn, du, rn, ru;
    formatDoseMain(e.dose[p], e.dose_unit, &dn, &du);
    formatDoseMain(e.dose_rate[p], e.dose_unit, &rn, &ru);
    const bool located = KmlTrack::hasPosition(pos.latitude, pos.longitude);
    const QString zero = QStringLiteral("0");
    exports::CsvLine line(delimiter);
    // The point number is added to the start time as seconds: with a start of 1000, point 5 is
    // stamped 1005.
    line << QString::number(id)
         << storeddata::dateTimeField(storeddata::fromSeconds(uint32_t(e.time + uint32_t(p))), dateFormat)
         << QString::number(e.nai[p]) << QString::number(e.gm[p]) << dn << du << rn << ru
         << storeddata::zeroFilled(pos.latitude, 11, 8) << storeddata::zeroFilled(pos.longitude, 11, 8);
    // Each path writes five fields, so the later columns stay in place. A located point without a
    // grid gets blanks for the three grid fields; a point without a position gets zeros in all
    // five.
    if (located) {
        line << storeddata::zeroFilled(double(pos.altitude), 5, 1) << QString::number(int32_t(pos.satellites));
        if (grid)
            line << storeddata::zeroFilled(grid->easting, 11, 8) << storeddata::zeroFilled(grid->northing, 11, 8)
                 << storeddata::zeroFilled(grid->elevation, 6, 2);
        else
            line << QString() << QString() << QString();
    } else {
        line << zero << zero << zero << zero << zero;
    }
    line << QString::number(storeddata::gpsFixCode(pos.status))
         << QString::number(double(storeddata::gpsHdop(pos.status)), 'g', 6) << QString::number(e.flags[p])
         << QString::number(e.note_id[p]);
    return line.joined() + QLatin1Char('\n');
}

// ---- Stabilisations ----

QStringList stabRecordCells(int id, const P12_stab_entry &e, const QString &dateFormat)
{
    return storeddata::stabRecordCells(id, e, storeddata::fromSeconds(e.time), dateFormat);
}

QString stabCsvLine(int id, const P12_stab_entry &e, const QString &delimiter, const QString &dateFormat)
{
    return storeddata::stabCsvLine(id, e, storeddata::fromSeconds(e.time), delimiter, dateFormat);
}

// ---- System and calibration logs ----

QString logText(const char (&text)[P12_LOG_TEXT_SIZE]) { return hh::readText(text, P12_LOG_TEXT_SIZE); }

QString logCsvLine(int id, uint32_t time, const QString &text, const QString &delimiter, const QString &dateFormat)
{
    return storeddata::logCsvLine(id, storeddata::fromSeconds(time), text, delimiter, dateFormat);
}

// The return value says whether the version could be read, not whether it is new. That answer goes
// to isNew, which may be null and is left untouched on failure.
bool firmwareStoresExtendedKinds(const QString &version, bool *isNew)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    bool ok = false;
    const int major = parts.value(0).toInt(&ok);
    if (!ok) return false;
    bool fresh;
    // From 1 on the second part is not looked at, so "1" alone passes. Below that it is required
    // and compared as an integer: "0.109" is not new, "0.110" is, and "0.2" counts as 2.
    if (major >= 1) {
        fresh = true;
    } else {
        if (parts.size() < 2) return false;
        const int minor = parts[1].toInt(&ok);
        if (!ok) return false;
        fresh = minor > 109;
    }
    if (isNew) *isNew = fresh;
    return true;
}

} // namespace hz8records
