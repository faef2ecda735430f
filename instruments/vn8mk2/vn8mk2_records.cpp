/*
 * Turns stored instrument records into table rows, text blocks, CSV lines and spectra for export.
 * Identifications and assays are first mapped by headOf() to a common record head, and positions
 * to a common Position; the shared storeddata functions then do most of the formatting. The
 * functions keep no state and only read the entries passed in. Survey and on-the-fly output comes
 * in header and row pairs whose column order must agree.
 */
#include "instruments/vn8mk2/vn8mk2_records.h"

#include "instruments/common/exports/kml_track.h"
#include "instruments/common/storeddata/cells.h"
#include "protocols/hh_protocol.h"

#include <QCoreApplication>

#include <algorithm>

using exports::KmlTrack;

using storeddata::Position;
using storeddata::RecordHead;

namespace vn8mk2records {

namespace {

// These are free functions, so the translation context is named by hand; another name would miss
// translations filed under "VN8MK2Data".
QString tr(const char *text) { return QCoreApplication::translate("VN8MK2Data", text); }

// The comparison is made unsigned, before narrowing: a channel count of 0xFFFFFFFF gives room and
// not -1.
int clampedChannels(uint32_t channels, int room) { return channels > uint32_t(room) ? room : int(channels); }

} // namespace

// Used for the times in assay and survey CSV lines; identification blocks and alarms use
// utcTime(), so the two must not be swapped.
QDateTime localTime(uint32_t seconds) { return storeddata::fromSeconds(seconds, Qt::LocalTime); }

QDateTime utcTime(uint32_t seconds) { return storeddata::fromSeconds(seconds, Qt::UTC); }

// Codes run from 1 to 5, so code 3 picks names[2], "VN-8". Code 0 and codes above 5 give an empty
// string.
QString modelPrefix(uint32_t model)
{
    static const char *const names[] = {"VN-5", "VN-6", "VN-8", "HZ-5", "HZ-6"};
    return model >= 1 && model <= 5 ? QString::fromLatin1(names[model - 1]) : QString();
}

exports::SpcStyle spcStyle()
{
    exports::SpcStyle s;
    s.fwhm = exports::SpcStyle::DivideFrom100;
    s.finalLineEnd = true;
    s.unsignedCounts = true;
    return s;
}

// ---- Identifications ----

Position positionOf(const P22_identify_entry &e)
{
    // The fix status is not set here and keeps its default, unlike in the assay version of
    // headOf().
    Position p;
    p.satellites = uint32_t(e.gps_satellites);
    p.latitude = e.latitude;
    p.longitude = e.longitude;
    p.altitude = float(e.altitude);
    return p;
}

RecordHead headOf(const P22_identify_entry &e)
{
    RecordHead h;
    h.time = e.time;
    h.measureTime = e.ident_time;
    h.noteId = e.note_id;
    h.flags = e.flags;
    h.dose = e.dose;
    h.doseRate = e.dose_rate;
    h.doseUnit = e.dose_unit;
    h.position = positionOf(e);
    return h;
}

QList<QStringList> identifyInfoRows(const P22_identify_entry &e)
{
    // The GM and neutron totals are appended behind the shared rows, so those keep their
    // positions.
    QList<QStringList> rows = storeddata::identifyInfoRows(e.spectrum_1024, headOf(e));
    rows << QStringList{tr("GM"), QString::number(e.geiger_total)};
    rows << QStringList{tr("Neutron"), QString::number(e.neutrons_total)};
    return rows;
}

QList<QStringList> nuclideRows(const P22_identify_results &r)
{
    QList<QStringList> rows;
    for (int k = 0; k < P22_identify_nuclide_count(r); ++k) {
        const P22_identify_nuclide &n = r.nuclides[k];
        // The cell order of name, type and confidence is also relied on by identifyBlock(), which
        // picks them by index.
        rows << QStringList{storeddata::nuclideName(n.code), storeddata::nuclideType(n.code),
                            QString::number(double(n.confidence), 'f', 2)};
    }
    return rows;
}

QList<QStringList> peakRows(const P22_identify_results &r)
{
    return storeddata::peakRows(r.peaks, P22_identify_peak_count(r));
}

QString identifyBlock(int id, const P22_identify_entry &e, const QString &dateFormat)
{
    QStringList nuclides;
    for (const QStringList &n : nuclideRows(e.results))
        nuclides << QStringLiteral("%1 %2 confidence indicator:%3 ").arg(n[0], n[1], n[2]);
    return storeddata::identifyBlock(id, headOf(e), utcTime(e.time), e.spectrum_1024, e.spectrum_256, nuclides,
                                     storeddata::peakLines(e.results.peaks, P22_identify_peak_count(e.results)),
                                     dateFormat);
}

// The stored width is divided by 100, so 700 becomes 7. alarmSpectrum() passes the stored number
// on undivided.
float identifyGraphFwhm(const P22_spectrum_data &s) { return float(s.fwhm_cs137 / 100); }

// ---- Assays ----

RecordHead headOf(const P22_assay_entry &e)
{
    RecordHead h;
    h.time = e.time;
    h.measureTime = e.assay_time;
    h.noteId = e.note_id;
    h.flags = e.flags;
    h.dose = e.dose;
    h.doseRate = e.dose_rate;
    h.doseUnit = e.dose_unit;
    h.position.status = e.gps_status;
    h.position.satellites = uint32_t(e.gps_satellites);
    h.position.latitude = e.latitude;
    h.position.longitude = e.longitude;
    h.position.altitude = float(e.altitude);
    return h;
}

QString methodName(const P22_assay_results &r) { return hh::readText(r.method_name, int(sizeof r.method_name)); }

QList<QStringList> assayInfoRows(const P22_assay_entry &e)
{
    return storeddata::assayInfoRows(e.spectrum_1024, headOf(e), methodName(e.results));
}

QList<QStringList> assayResultRows(const P22_assay_results &r)
{
    return storeddata::assayResultRows(r.components, P22_assay_component_count(r));
}

QString assayCsvLine(int id, const P22_assay_entry &e, const QString &delimiter, const QString &dateFormat)
{
    // The component list is cut at the number the CSV line provides for; further components of the
    // assay are left out.
    return storeddata::assayCsvLine(
        id, headOf(e), localTime(e.time), methodName(e.results),
        storeddata::componentList(e.results.components,
                                  std::min(P22_assay_component_count(e.results), int(storeddata::kAssayCsvComponents))),
        delimiter, dateFormat);
}

// ---- Surveys ----

Position surveyPosition(const P22_survey_entry &e, int point)
{
    Position p;
    // A point outside the GPS array gives a default position and reads nothing from the entry.
    if (point < 0 || point >= P22_SURVEY_MAX_POINTS) return p;
    const P22_survey_gps &g = e.gps[point];
    p.status = g.gps_status;
    p.satellites = uint32_t(g.satellites);
    p.latitude = g.latitude;
    p.longitude = g.longitude;
    p.altitude = float(g.altitude);
    return p;
}

QStringList surveyPointCells(const P22_survey_entry &e, int point, int format)
{
    // Unlike surveyPosition(), these arrays are indexed unchecked, so the caller must pass a valid
    // point.
    return storeddata::surveyPointCells(
        {QString::number(e.nai[point]), QString::number(e.gm[point]), QString::number(e.neutron[point])}, e.dose[point],
        e.dose_rate[point], e.dose_unit, surveyPosition(e, point), format);
}

QString surveyCsvHeader(const QString &delimiter)
{
    // Twenty columns, in the order in which surveyCsvLine() writes its cells; a change to one
    // needs the same change in the other.
    exports::CsvLine line(delimiter);
    for (const char *name :
         {"Record_ID",  "Time",        "Flags",        "Note id",        "Gamma Total", "GM total",  "Neutron",
          "Dose",       "Dose unit",   "Dose rate ",   "Dose rate unit", "Latitude",    "Longitude", "Altitude",
          "Satellites", "BNG Easting", "BNG Northing", "BNG elevation",  "GPS Quality", "GPS HDOP"})
        line << QString::fromLatin1(name);
    return line.joined() + QLatin1Char('\n');
}

QString surveyCsvLine(int id, const P22_survey_entry &e, int point, const storeddata::Position &pos, const double *grid,
                      const QString &delimiter, const QString &dateFormat)
{
    QString dn, du, rn, ru;
    storeddata::doseParts(e.dose[point], e.dose_unit, &dn, &du);
    storeddata::doseParts(e.dose_rate[point], e.dose_unit, &rn, &ru);
    const QString zero = QStringLiteral("0");
    exports::CsvLine line(delimiter);
    // Points are one second apart: with a start time of 1000, point 5 is stamped 1005. The
    // position comes from the caller and is not read from the entry here.
    line << QString::number(id) << storeddata::dateTimeField(localTime(uint32_t(e.time + uint32_t(point))), dateFormat)
         << QString::number(e.flags[point]) << QString::number(e.note_id[point]) << QString::number(e.nai[point])
         << QString::number(e.gm[point]) << QString::number(e.neutron[point]) << dn << du << rn
         << ru + QStringLiteral("/hr") << storeddata::zeroFilled(pos.latitude, 11, 8)
         << storeddata::zeroFilled(pos.longitude, 11, 8);
    // Each branch must add five cells to keep the last two columns in place: altitude, satellites
    // and three grid values. A null grid leaves its three cells empty, while a missing position
    // writes five zeros.
    if (KmlTrack::hasPosition(pos.latitude, pos.longitude)) {
        line << storeddata::zeroFilled(double(pos.altitude), 5, 1) << QString::number(int32_t(pos.satellites));
        if (grid)
            line << storeddata::zeroFilled(grid[0], 11, 8) << storeddata::zeroFilled(grid[1], 11, 8)
                 << storeddata::zeroFilled(grid[2], 6, 2);
        else
            line << QString() << QString() << QString();
    } else {
        line << zero << zero << zero << zero << zero;
    }
    line << QString::number(storeddata::gpsFixCode(pos.status))
         << QString::number(double(storeddata::gpsHdop(pos.status)), 'g', 6);
    return line.joined() + QLatin1Char('\n');
}

QStringList onflyHeader(const P22_onfly_assays &a)
{
    QStringList h{tr("Method")};
    // Only the first entry names the columns, so they fit rows whose components come in the same
    // order.
    const P22_assay_results &first = a.entries[0];
    for (int k = 0; k < P22_assay_component_count(first); ++k)
        h << hh::readText(first.components[k].name, int(sizeof first.components[k].name));
    return h;
}

QStringList onflyRow(const P22_assay_results &r)
{
    QStringList row{methodName(r)};
    // Components are placed by position, not matched by name against onflyHeader().
    for (int k = 0; k < P22_assay_component_count(r); ++k) row << storeddata::onflyComponentText(r.components[k]);
    return row;
}

// ---- Alarms ----

Position positionOf(const P22_alarm_entry &e)
{
    Position p;
    p.satellites = uint32_t(e.satellites);
    p.latitude = e.latitude;
    p.longitude = e.longitude;
    p.altitude = float(e.altitude);
    return p;
}

QStringList alarmRecordCells(int id, const P22_alarm_entry &e, const QString &dateFormat)
{
    const QDateTime t = utcTime(e.time);
    // The empty fourth cell keeps the alarm text in the fifth column.
    return {QString::number(id), storeddata::dateCell(t, dateFormat), storeddata::timeCell(t), QString(),
            storeddata::alarmText(e.flags)};
}

QString alarmCsvLines(int id, const P22_alarm_entry &e, const QString &delimiter, const QString &dateFormat)
{
    storeddata::AlarmLines a;
    a.id = id;
    a.time = utcTime(e.time);
    a.flags = e.flags;
    a.noteId = e.note_id;
    a.position = positionOf(e);
    a.gamma = e.gamma;
    a.gm = e.gm;
    a.neutron = e.neutron;
    a.dose = e.dose;
    a.doseRate = e.dose_rate;
    a.count = P22_alarm_history_count(e);
    return storeddata::alarmCsvLines(a, delimiter, dateFormat);
}

exports::SpcSpectrum alarmSpectrum(const P22_alarm_entry &e)
{
    const P22_spectrum_data &b = e.spectrum;
    exports::SpcSpectrum s;
    s.liveTime = b.live_time;
    s.clockTime = b.clock_time;
    // The counts are not copied: the result points at the entry's own data and must not be used
    // after the entry is gone.
    s.counts = reinterpret_cast<const int32_t *>(b.counts);
    // Limits the channel count taken from the record to 1024, so a larger stored number cannot
    // stretch the spectrum.
    s.channels = clampedChannels(b.channels, 1024);
    s.fwhm = double(b.fwhm_cs137);
    // Only three zero coefficients count as uncalibrated and are replaced by 0, 3, 0. If at least
    // one is nonzero, all three are passed on as stored.
    const bool calibrated = b.calibration[0] != 0 || b.calibration[1] != 0 || b.calibration[2] != 0;
    for (int i = 0; i < 3; ++i) s.a[i] = calibrated ? double(b.calibration[i]) : (i == 1 ? 3.0 : 0.0);
    return s;
}

// ---- Logs ----

QString logText(const P22_log_entry &e) { return hh::readText(e.text, int(sizeof e.text)); }

QString calibText(const P22_calib_entry &e)
{
    // The length is limited to the size of the field, and the bytes are read as Latin-1, one
    // character per byte.
    return QString::fromLatin1(e.text, HH_text_len(e.text, int(sizeof e.text)));
}

} // namespace vn8mk2records
