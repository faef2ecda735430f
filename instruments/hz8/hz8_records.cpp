#include "instruments/hz8/hz8_records.h"

#include "analysis/nucname.h"
#include "instruments/common/kml_track.h"
#include "instruments/common/stored_data_cells.h"
#include "instruments/common/stored_data_files.h"
#include "protocols/hh_protocol.h"
#include "spectrum/dose_utils.h"

#include <QChar>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace hz8records {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("HZ8Data", text); }

QString fixed(double v, int width, int decimals) { return QStringLiteral("%1").arg(v, width, 'f', decimals); }
QString general(double v) { return QString::number(v, 'g', 6); }

QString microseconds(uint64_t v) { return QStringLiteral("%1 %2s").arg(QString::number(v), QString(QChar(0x00B5))); }

QString dateOf(uint32_t t, const QString &dateFormat)
{
    return storeddata::dateCell(storeddata::fromSeconds(t), dateFormat);
}

// The record's own position (single precision widened) or its extended kind's.
template <class Rec, class Ext>
Position plainPosition(const Rec &e, const Ext *ext)
{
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

Position positionOf(const P12_identify_entry &e, const P12_identify_entry_new *ext) { return plainPosition(e, ext); }

Position positionOf(const P12_assay_entry &e, const P12_assay_entry_new *ext)
{
    Position p = plainPosition(e, ext);
    p.status = ext ? ext->gps_status : e.gps_status;
    return p;
}

QList<QStringList> gpsRows(const Position &p, int format, bool withFlags)
{
    const bool noFix = p.satellites == 0;
    QList<QStringList> rows;
    rows << QStringList{tr("Latitude"), storeddata::gpsCell(p.latitude, true, format)};
    rows << QStringList{tr("Longitude"), storeddata::gpsCell(p.longitude, false, format)};
    rows << QStringList{tr("Altitude"), p.altitude == 0 ? QStringLiteral("-") : general(double(p.altitude))};
    rows << QStringList{tr("Satellites"), noFix ? QStringLiteral("-") : QString::number(p.satellites)};
    if (withFlags) rows << QStringList{tr("Flags"), noFix ? QStringLiteral("-") : storeddata::gpsStatusCell(p.status)};
    return rows;
}

void doseParts(float value, int unit, QString *number, QString *unitText)
{
    formatDose(value, unit, number, unitText, 1);
}

QString doseText(float value, int unit, bool perHour)
{
    QString n, u;
    doseParts(value, unit, &n, &u);
    return perHour ? QStringLiteral("%1 %2/hr").arg(n, u) : QStringLiteral("%1 %2").arg(n, u);
}

QList<QStringList> identifyInfoRows(const P12_identify_entry &e)
{
    return {{tr("Live time"), microseconds(e.spectrum_1024.live_time)},
            {tr("Clock time"), microseconds(e.spectrum_1024.clock_time)},
            {tr("Dose"), doseText(e.dose, e.dose_unit, false)},
            {tr("Dose rate"), doseText(e.dose_rate, e.dose_unit, true)}};
}

QList<QStringList> assayInfoRows(const P12_assay_entry &e)
{
    return {{tr("Live time"), microseconds(e.spectrum_1024.live_time)},
            {tr("Clock time"), microseconds(e.spectrum_1024.clock_time)},
            {tr("Dose rate"), doseText(e.dose_rate, e.dose_unit, true)},
            {tr("Dose"), doseText(e.dose, e.dose_unit, false)},
            {tr("Method name"), hh::readText(e.results.method_name, int(sizeof e.results.method_name))}};
}

QList<QStringList> nuclideRows(const P12_identify_results &r)
{
    QList<QStringList> rows;
    for (int k = 0; k < P12_identify_nuclide_count(r); ++k) {
        char name[NUCLIDE_NAME_SIZE + 4] = {0}, type[NUCLIDE_TYPE_SIZE + 4] = {0};
        get_nuclide_name(int(r.nuclides[k].code), name, int(sizeof name));
        get_nuclide_type(int(r.nuclides[k].code), type, int(sizeof type));
        rows << QStringList{QString::fromLatin1(name), QString::fromLatin1(type)};
    }
    return rows;
}

QList<QStringList> peakRows(const P12_identify_results &r)
{
    QList<QStringList> rows;
    for (int k = 0; k < P12_identify_peak_count(r); ++k) {
        const P12_identify_peak &p = r.peaks[k];
        rows << QStringList{fixed(double(p.channel), 5, 1), fixed(double(p.energy), 5, 1),
                            fixed(double(p.fwhm), 5, 2) + QLatin1Char('%'), fixed(double(p.area), 5, 0)};
    }
    return rows;
}

QList<QStringList> assayResultRows(const P12_assay_results &r)
{
    QList<QStringList> rows;
    for (int k = 0; k < P12_assay_component_count(r); ++k) {
        const P12_assay_component &c = r.components[k];
        const QString unit = hh::readText(c.unit, int(sizeof c.unit));
        if (unit.isEmpty() && c.value == 0) continue;
        QString value = c.limit_flag == 1 ? QStringLiteral("< ") : QString();
        value += fixed(double(c.value), 6, 3);
        if (c.limit_flag == 0) value += QStringLiteral(" +/- ") + fixed(double(c.std_dev), 6, 3);
        value += QLatin1Char(' ') + unit;
        rows << QStringList{hh::readText(c.name, int(sizeof c.name)), value};
    }
    return rows;
}

QString identifyBlock(int id, const P12_identify_entry &e, const Position &p, const QString &dateFormat)
{
    const QDateTime t = storeddata::fromSeconds(e.time);
    QString dn, du, rn, ru;
    doseParts(e.dose, e.dose_unit, &dn, &du);
    doseParts(e.dose_rate, e.dose_unit, &rn, &ru);
    QString s;
    s += QString::number(id) + QLatin1Char(' ') + storeddata::dateCell(t, dateFormat) + QLatin1Char(' ') +
         storeddata::timeCell(t);
    s += QStringLiteral(" identify_time:") + QString::number(e.identify_time);
    s += QStringLiteral(" flags:") + QString::number(e.flags);
    s += QStringLiteral(" dose:") + dn + QLatin1Char(' ') + du;
    s += QStringLiteral(" dose_rate:") + rn + QLatin1Char(' ') + ru + QStringLiteral("/hr");
    s += QStringLiteral(" note_id:") + QString::number(e.note_id);
    s += QStringLiteral(" lat:") + fixed(p.latitude, 11, 8);
    s += QStringLiteral(" lon:") + fixed(p.longitude, 11, 8);
    s += QStringLiteral(" alt:") + fixed(double(p.altitude), 5, 1) + QLatin1Char('m');
    s += QStringLiteral(" satelittes:") + QString::number(int32_t(p.satellites)) + QLatin1Char('\n');
    s += QStringLiteral("      Spectrum 1024: CT:%1 LT:%2 \n")
             .arg(e.spectrum_1024.clock_time)
             .arg(e.spectrum_1024.live_time);
    s += QStringLiteral("      Spectrum 255: CT:%1 LT:%2\n")
             .arg(e.spectrum_256.clock_time)
             .arg(e.spectrum_256.live_time);
    s += QStringLiteral("      Identify nuclides:\n");
    for (const QStringList &n : nuclideRows(e.results)) s += QStringLiteral("         %1 %2\n").arg(n[0], n[1]);
    s += QStringLiteral("      Found peaks:\n");
    for (int k = 0; k < P12_identify_peak_count(e.results); ++k) {
        const P12_identify_peak &pk = e.results.peaks[k];
        s += QStringLiteral("         Channel:") + fixed(double(pk.channel), 5, 1) + QStringLiteral(" Energy:") +
             fixed(double(pk.energy), 5, 1) + QStringLiteral(" Fwhm:") + fixed(double(pk.fwhm), 5, 2) +
             QStringLiteral("% Area:") + fixed(double(pk.area), 5, 0) + QStringLiteral(" \n");
    }
    s += QLatin1Char('\n');
    return s;
}

QString assayCsvHeader(const QString &delimiter)
{
    QStringList names{QStringLiteral("Id"),
                      QStringLiteral("Date"),
                      QStringLiteral("Assay time"),
                      QStringLiteral("Flags"),
                      QStringLiteral("Latitude"),
                      QStringLiteral("Longitude"),
                      QStringLiteral("Altitude"),
                      QStringLiteral("Satellites"),
                      QStringLiteral("Note ID"),
                      QStringLiteral("Dose"),
                      QStringLiteral("Dose unit"),
                      QStringLiteral("Dose rate"),
                      QStringLiteral("Dose rate units"),
                      QStringLiteral("Measure method")};
    for (int k = 1; k <= kAssayCsvComponents; ++k) {
        const QString c = QStringLiteral("Component_%1").arg(k);
        names << c << c + QStringLiteral(" value") << c + QStringLiteral(" SD[+/-]");
    }
    storeddata::CsvLine line(delimiter);
    for (const QString &n : names) line << n;
    return line.terminated() + QLatin1Char('\n');
}

QString assayCsvLine(int id, const P12_assay_entry &e, const Position &p, const QString &delimiter,
                     const QString &dateFormat)
{
    QString dn, du, rn, ru;
    doseParts(e.dose, e.dose_unit, &dn, &du);
    doseParts(e.dose_rate, e.dose_unit, &rn, &ru);
    storeddata::CsvLine line(delimiter);
    line << QString::number(id) << storeddata::dateTimeField(storeddata::fromSeconds(e.time), dateFormat)
         << QString::number(e.assay_time) << QString::number(e.flags) << fixed(p.latitude, 12, 9)
         << fixed(p.longitude, 12, 9) << fixed(double(p.altitude), 5, 1) << QString::number(p.satellites)
         << QString::number(e.note_id) << dn << du << rn << ru + QStringLiteral("/hr")
         << hh::readText(e.results.method_name, int(sizeof e.results.method_name));
    int groups = 0;
    const int n = std::min(P12_assay_component_count(e.results), int(kAssayCsvComponents));
    for (int k = 0; k < n; ++k) {
        const P12_assay_component &c = e.results.components[k];
        const QString unit = hh::readText(c.unit, int(sizeof c.unit));
        if (unit.isEmpty() && c.value == 0) continue;
        const QString name = QStringLiteral("%1").arg(hh::readText(c.name, int(sizeof c.name)), 6);
        line << QStringLiteral("%1 [%2]").arg(name, unit)
             << (c.limit_flag == 1 ? QStringLiteral("< ") : QString()) + fixed(double(c.value), 6, 5)
             << (c.limit_flag == 0 ? fixed(double(c.std_dev), 6, 5) : QString());
        ++groups;
    }
    for (; groups < kAssayCsvComponents; ++groups) line << QString() << QString() << QString();
    return line.terminated() + QLatin1Char('\n');
}

CoreMeasurement coreMeasurement(const P12_assay_entry &e)
{
    CoreMeasurement m;
    m.valid = P12_assay_component_count(e.results) > 2;
    if (!m.valid) return m;
    m.depth = double(e.depth);
    m.k = double(e.results.components[0].value);
    m.u = double(e.results.components[1].value);
    m.th = double(e.results.components[2].value);
    m.api = 15.0 * m.k + 8.0 * m.u + 4.0 * m.th;
    long long sum = 0;
    const int n = P12_spectrum_channels(e.spectrum_1024);
    for (int i = 0; i < n; ++i) sum += int32_t(e.spectrum_1024.counts[i]);
    // A measurement of no time has no rate.
    m.cps = e.assay_time ? static_cast<long long>(float(sum) / float(e.assay_time)) : 0;
    return m;
}

QString coreText(const char *field, int width) { return hh::readText(field, width); }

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
    const float bottom = c.start_depth + float(std::max(measurements - 1, 0)) * c.interval;
    auto line = [&](const QStringList &fields) {
        storeddata::CsvLine l(delimiter);
        for (const QString &f : fields) l << f;
        return l.joined() + QLatin1Char('\n');
    };
    QString s;
    s += line({QString(), tr("Record_id"), QString::number(c.id)});
    s += line({QString(), tr("Date"), coreText(c.date, int(sizeof c.date)), QString(), tr("Bottom depth") + unit,
               general(double(bottom))});
    s += line({QString(), tr("Company name"), coreText(c.company, int(sizeof c.company)), QString(),
               tr("Top depth") + unit, general(double(c.start_depth))});
    s += line({QString(), tr("Well name"), coreText(c.well, int(sizeof c.well)), QString(), tr("Interval") + unit,
               general(double(c.interval))});
    s += line({QString(), tr("Engineer name"), coreText(c.engineer, int(sizeof c.engineer))});
    s += line({QString(), tr("Core number"), coreText(c.core, int(sizeof c.core))});
    s += QLatin1Char('\n');
    s += line({QString(), tr("Depth") + unit, QStringLiteral("K[%]"), QStringLiteral("U[ppm]"),
               QStringLiteral("Th[ppm]"), QStringLiteral("cps"), QStringLiteral("API")});
    return s;
}

QString coreCsvLine(const CoreMeasurement &m, const QString &delimiter)
{
    storeddata::CsvLine l(delimiter);
    l << QString() << general(m.depth) << fixed(m.k, 8, 3) << fixed(m.u, 8, 3) << fixed(m.th, 8, 3)
      << fixed(double(m.cps), 8, 3) << fixed(m.api, 8, 3);
    return l.joined() + QLatin1Char('\n');
}

QString coreCsvTail(const QString &delimiter)
{
    return QStringLiteral("\n") + delimiter + tr("Formula used for API: (15 * K) + (8 * U) + (4 * Th)") +
           QLatin1Char('\n');
}

QString corePlotTitle(const P12_core_info_entry &c, const QString &dateFormat)
{
    return tr("Core profile - company name:%1  well name:%2  core number:%3  date:%4")
        .arg(coreText(c.company, int(sizeof c.company)), coreText(c.well, int(sizeof c.well)),
             coreText(c.core, int(sizeof c.core)), dateOf(c.time, dateFormat));
}

// ---- Alarms ----

QString alarmText(uint32_t bits)
{
    static const char *const names[16] = {
        "GAMMA LEVEL 1",     "GAMMA LEVEL 2",     "GAMMA LEVEL 3",     "GAMMA LEVEL 4",
        "NEUTRON LEVEL 1",   "NEUTRON LEVEL 2",   "NEUTRON LEVEL 3",   "NEUTRON LEVEL 4",
        "DOSE RATE LEVEL 1", "DOSE RATE LEVEL 2", "DOSE RATE LEVEL 3", "DOSE RATE LEVEL 4",
        "DOSE LEVEL 1",      "DOSE LEVEL 2",      "DOSE LEVEL 3",      "DOSE LEVEL 4"};
    static const int order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 8, 9, 10, 11};
    QStringList set;
    for (int bit : order)
        if (bits & (1u << bit)) set << QString::fromLatin1(names[bit]);
    return set.join(QStringLiteral(", "));
}

Position positionOf(const P12_alarm_entry &e, const P12_alarm_entry_new *ext) { return plainPosition(e, ext); }

Position alarmExportPosition(const P12_alarm_entry &e, const P12_alarm_entry_new &ext)
{
    const bool extended = ext.latitude != 0 && ext.longitude != 0 && ext.satellites != 0;
    return positionOf(e, extended ? &ext : nullptr);
}

QList<QStringList> alarmGpsRows(const Position &p, int format)
{
    const QString dash = QStringLiteral("-");
    return {{tr("Latitude"), storeddata::gpsCell(p.latitude, true, format)},
            {tr("Longitude"), storeddata::gpsCell(p.longitude, false, format)},
            {tr("Altitude"), p.altitude == 0 ? dash : general(double(p.altitude))},
            {tr("Satellites"), p.satellites == 0 ? dash : QString::number(int32_t(p.satellites))},
            {tr("WGS84 latitude"), fixed(p.latitude, 11, 8)},
            {tr("WGS84 longitude"), fixed(p.longitude, 11, 8)}};
}

QString alarmsCsvHeader(const QString &delimiter)
{
    storeddata::CsvLine line(delimiter);
    for (const char *name : {"ID", "Time", "Type", "Note id", "Gamma Total", "GM total", "Neutron", "Dose", "Dose rate",
                             "Latitude", "Longitude", "Altitude", "Satelittes"})
        line << QString::fromLatin1(name);
    return line.joined() + QLatin1Char('\n');
}

QString alarmCsvLines(int id, const P12_alarm_entry &e, const Position &p, const QString &delimiter,
                      const QString &dateFormat)
{
    const QString dash = QStringLiteral("-");
    storeddata::CsvLine head(delimiter);
    head << QString::number(id) << storeddata::dateTimeField(storeddata::fromSeconds(e.time), dateFormat)
         << QString::number(e.alarm_type) << QString::number(e.note_id) << dash << dash << dash << dash << dash
         << fixed(p.latitude, 11, 8) << fixed(p.longitude, 11, 8) << fixed(double(p.altitude), 5, 1)
         << QString::number(int32_t(p.satellites));
    QString out = head.joined() + QLatin1Char('\n');
    for (int k = 0; k < P12_alarm_sample_count(e); ++k) {
        storeddata::CsvLine sample(delimiter);
        sample << dash << dash << dash << dash << QString::number(e.gamma[k]) << QString::number(e.gm[k])
               << QString::number(e.neutron[k]) << fixed(double(e.dose[k]), 3, 2) << fixed(double(e.dose_rate[k]), 3, 2)
               << dash << dash << dash << dash;
        out += sample.joined() + QLatin1Char('\n');
    }
    return out;
}

// ---- Surveys ----

Position surveyPosition(const P12_survey_entry &e, const P12_survey_precise_entry *precise, int p)
{
    Position pos;
    if (p < 0 || p >= P12_SURVEY_MAX_POINTS) return pos;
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
    const QString dash = QStringLiteral("-");
    return {QString::number(e.nai[p]),
            QString::number(e.gm[p]),
            doseText(e.dose[p], e.dose_unit, false),
            doseText(e.dose_rate[p], e.dose_unit, true),
            storeddata::gpsCell(pos.latitude, true, format),
            storeddata::gpsCell(pos.longitude, false, format),
            pos.altitude == 0 ? dash : fixed(double(pos.altitude), 4, 1) + QLatin1Char('m'),
            pos.satellites == 0 ? dash : QString::number(int32_t(pos.satellites)),
            storeddata::gpsFlagsCell(pos.status),
            QString()};
}

QStringList onflyHeader(const P12_onfly_assays &a)
{
    QStringList h{tr("Method")};
    const P12_assay_results &first = a.entries[0];
    for (int k = 0; k < P12_assay_component_count(first); ++k)
        h << hh::readText(first.components[k].name, int(sizeof first.components[k].name));
    return h;
}

QString onflyComponentText(const P12_assay_component &c)
{
    auto number = [](float v) { return QString::number(double(v), 'f', v < 1.0f ? 2 : 1); };
    const QString unit = hh::readText(c.unit, int(sizeof c.unit));
    if (c.limit_flag != 0) return QStringLiteral("< %1 %2").arg(number(c.value), unit);
    return QStringLiteral("%1 +/- %2 %3").arg(number(c.value), number(c.std_dev), unit);
}

QStringList onflyRow(const P12_assay_results &r, int components)
{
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
        storeddata::CsvLine l(delimiter);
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
        line({index, hh::readText(e.method_name, int(sizeof e.method_name))});
        for (int k = 0; k < n; ++k)
            line({index, hh::readText(e.components[k].name, int(sizeof e.components[k].name)),
                  onflyComponentText(e.components[k])});
    }
    return out;
}

QString surveyCsvHeader(const QString &delimiter)
{
    storeddata::CsvLine line(delimiter);
    for (const char *name : {"Record_ID", "Time", "Gamma_Total", "GM_Total", "Dose", "Dose_Units", "Dose_Rate",
                             "Dose_Rate_Units", "Latitude", "Longitude", "Altitude", "Satellites", "BNG_Easting",
                             "BNG_Northing", "BNG_elevation", "GPS_Quality", "GPS_HDOP", "Flags", "Note_ID"})
        line << QString::fromLatin1(name);
    return line.joined() + QLatin1Char('\n');
}

int wholeMetres(float altitude)
{
    if (!std::isfinite(altitude)) return 0;
    return int(std::max(-2.0e9f, std::min(2.0e9f, std::trunc(altitude))));
}

QString surveyCsvLine(int id, const P12_survey_entry &e, int p, const Position &pos, const Grid *grid,
                      const QString &delimiter, const QString &dateFormat)
{
    QString dn, du, rn, ru;
    formatDoseMain(e.dose[p], e.dose_unit, &dn, &du);
    formatDoseMain(e.dose_rate[p], e.dose_unit, &rn, &ru);
    const bool located = KmlTrack::hasPosition(pos.latitude, pos.longitude);
    const QString zero = QStringLiteral("0");
    storeddata::CsvLine line(delimiter);
    line << QString::number(id)
         << storeddata::dateTimeField(storeddata::fromSeconds(uint32_t(e.time + uint32_t(p))), dateFormat)
         << QString::number(e.nai[p]) << QString::number(e.gm[p]) << dn << du << rn << ru
         << storeddata::zeroFilled(pos.latitude, 11, 8) << storeddata::zeroFilled(pos.longitude, 11, 8);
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

void stabResults(int result, int pattern, QString &resultText, QString &patternText)
{
    resultText.clear();
    patternText.clear();
    static const char *const results[11] = {"Ok",
                                            "HV changed",
                                            "Spurious peak found",
                                            "No pattern identified",
                                            "No peaks found",
                                            "Calib error",
                                            "Timeout",
                                            "Temperature recovery",
                                            "Device started",
                                            "External change",
                                            "Restored gamma gain from backup"};
    if (result <= 0 && result >= -10) resultText = tr(results[-result]);
    static const char *const first[11] = {"found U Th", "found Th", "found U", "found CS", "found K", "stab TH",
                                          "stab U",     "stab CS",  "stab K",  "found FU", "stab FU"};
    static const char *const following[11] = {"- found U Th", "- found Th", "- found U", "- found CS",
                                              "- found K",    "- stab Th",  "- stab U",  "- stab CS",
                                              "- stab K",     "- found FU", "- stab FU"};
    for (int bit = 0; bit < 11; ++bit) {
        if (!(uint32_t(pattern) & (1u << bit))) continue;
        patternText += QString::fromLatin1(patternText.isEmpty() ? first[bit] : following[bit]);
    }
}

QStringList stabRecordCells(int id, const P12_stab_entry &e, const QString &dateFormat)
{
    QString result, pattern;
    stabResults(e.result, e.pattern, result, pattern);
    const QDateTime t = storeddata::fromSeconds(e.time);
    return {QString::number(id),
            storeddata::dateCell(t, dateFormat),
            storeddata::timeCell(t),
            result,
            pattern,
            fixed(double(e.selected_peak), 5, 1),
            fixed(double(e.found_peak), 5, 1),
            QString::number(e.hv_old),
            QString::number(e.hv_new),
            fixed(double(e.gain_old), 4, 3),
            fixed(double(e.gain_new), 4, 3)};
}

QString stabCsvHeader(const QString &delimiter)
{
    storeddata::CsvLine line(delimiter);
    for (const char *name :
         {"ID", "Time", "Result", "Pattern", "Selected peak", "Found peak", "HV old", "HV new", "Gain old", "Gain new"})
        line << QString::fromLatin1(name);
    return line.joined() + QLatin1Char('\n');
}

QString stabCsvLine(int id, const P12_stab_entry &e, const QString &delimiter, const QString &dateFormat)
{
    QString result, pattern;
    stabResults(e.result, e.pattern, result, pattern);
    storeddata::CsvLine line(delimiter);
    line << QString::number(id) << storeddata::dateTimeField(storeddata::fromSeconds(e.time), dateFormat) << result
         << pattern << fixed(double(e.selected_peak), 3, 1) << fixed(double(e.found_peak), 3, 1)
         << QString::number(e.hv_old) << QString::number(e.hv_new) << fixed(double(e.gain_old), 3, 4)
         << fixed(double(e.gain_new), 3, 4);
    return line.joined() + QLatin1Char('\n');
}

// ---- System and calibration logs ----

QString logText(const char (&text)[P12_LOG_TEXT_SIZE]) { return hh::readText(text, P12_LOG_TEXT_SIZE); }

QString logCsvHeader(const QString &delimiter, const QString &last)
{
    storeddata::CsvLine line(delimiter);
    line << QStringLiteral("ID") << QStringLiteral("Time") << last;
    return line.joined() + QLatin1Char('\n');
}

QString logCsvLine(int id, uint32_t time, const QString &text, const QString &delimiter, const QString &dateFormat)
{
    storeddata::CsvLine line(delimiter);
    line << QString::number(id) << storeddata::dateTimeField(storeddata::fromSeconds(time), dateFormat) << text;
    return line.joined() + QLatin1Char('\n');
}

bool firmwareStoresExtendedKinds(const QString &version, bool *isNew)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    bool ok = false;
    const int major = parts.value(0).toInt(&ok);
    if (!ok) return false;
    bool fresh;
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
