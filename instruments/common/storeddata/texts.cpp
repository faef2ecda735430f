/*
 * Turns stored records into the words a user reads: label and value rows for tables, a plain text
 * block for an identification, and headers and lines for CSV files. The functions keep no state
 * between calls; each takes a record, with the date format or delimiter where needed, and returns
 * finished text. They share a few formatters, chiefly fixedText for padded numbers and doseParts
 * for doses. Each CSV header and its line function list their columns separately, so a column
 * added to one has to be added to the other at the same place.
 */
#include "instruments/common/storeddata/texts.h"

#include "analysis/nucname.h"
#include "instruments/common/storeddata/cells.h"
#include "instruments/common/exports/files.h"
#include "protocols/hh_protocol.h"
#include "spectrum/dose_utils.h"

#include <QChar>
#include <QCoreApplication>

#include <algorithm>

using exports::CsvLine;

namespace storeddata {

namespace {

// The row labels and the stabilisation results are translated through here; the CSV column names
// spelled out in this code are not, and stay the same in every language.
QString tr(const char *text) { return QCoreApplication::translate("StoredData", text); }

QString joinedLine(const QStringList &fields, const QString &delimiter)
{
    CsvLine line(delimiter);
    for (const QString &f : fields) line << f;
    return line.joined() + QLatin1Char('\n');
}

} // namespace

// The width is a minimum, filled with blanks on the left: 2.5 at width 5 with one decimal gives
// two blanks and "2.5". A longer number is not cut, so 12345.67 gives "12345.7" and pushes the
// rest of its line along.
QString fixedText(double value, int width, int decimals)
{
    return QStringLiteral("%1").arg(value, width, 'f', decimals);
}

// Six significant digits without trailing zeros: 12.50 gives "12.5", and 1234567 switches to
// "1.23457e+06".
QString generalText(double value) { return QString::number(value, 'g', 6); }

// The count is not scaled to seconds or milliseconds: 1500 stays 1500, followed by the micro sign
// and "s".
QString microsecondsCell(uint64_t value)
{
    return QStringLiteral("%1 %2s").arg(QString::number(value), QString(QChar(0x00B5)));
}

// Number and unit come back apart because the assay CSV gives each its own column; doseText and
// identifyBlock join them again.
void doseParts(float value, int unit, QString *number, QString *unitText)
{
    formatDose(value, unit, number, unitText, 1);
}

// perHour only adds "/hr" to the unit; the value is not converted, so a rate has to be passed in
// as a rate.
QString doseText(float value, int unit, bool perHour)
{
    QString n, u;
    doseParts(value, unit, &n, &u);
    return perHour ? QStringLiteral("%1 %2/hr").arg(n, u) : QStringLiteral("%1 %2").arg(n, u);
}

// A satellite count of 0 puts a dash for the count and the flags. The altitude has a rule of its
// own, a dash when it is exactly 0, and the coordinates go to gpsCell in either case.
QList<QStringList> gpsRows(const Position &p, int format, bool withFlags)
{
    const bool noFix = p.satellites == 0;
    QList<QStringList> rows;
    rows << QStringList{tr("Latitude"), gpsCell(p.latitude, true, format)};
    rows << QStringList{tr("Longitude"), gpsCell(p.longitude, false, format)};
    rows << QStringList{tr("Altitude"), p.altitude == 0 ? QStringLiteral("-") : generalText(double(p.altitude))};
    rows << QStringList{tr("Satellites"), noFix ? QStringLiteral("-") : QString::number(p.satellites)};
    if (withFlags) rows << QStringList{tr("Flags"), noFix ? QStringLiteral("-") : gpsStatusCell(p.status)};
    return rows;
}

QList<QStringList> identifyInfoRows(const P12_spectrum_data &s1024, const RecordHead &h)
{
    return {{tr("Live time"), microsecondsCell(s1024.live_time)},
            {tr("Clock time"), microsecondsCell(s1024.clock_time)},
            {tr("Dose"), doseText(h.dose, h.doseUnit, false)},
            {tr("Dose rate"), doseText(h.doseRate, h.doseUnit, true)}};
}

// Dose rate stands before dose here, the reverse of identifyInfoRows, and the method name closes
// the list.
QList<QStringList> assayInfoRows(const P12_spectrum_data &s1024, const RecordHead &h, const QString &method)
{
    return {{tr("Live time"), microsecondsCell(s1024.live_time)},
            {tr("Clock time"), microsecondsCell(s1024.clock_time)},
            {tr("Dose rate"), doseText(h.doseRate, h.doseUnit, true)},
            {tr("Dose"), doseText(h.dose, h.doseUnit, false)},
            {tr("Method name"), method}};
}

QString nuclideName(uint32_t code)
{
    // The buffer starts as zeros, so the name reads as empty if the call writes nothing into it.
    // The size passed on is that of the whole buffer, the four extra bytes included.
    char name[NUCLIDE_NAME_SIZE + 4] = {0};
    get_nuclide_name(int(code), name, int(sizeof name));
    return QString::fromLatin1(name);
}

QString nuclideType(uint32_t code)
{
    char type[NUCLIDE_TYPE_SIZE + 4] = {0};
    get_nuclide_type(int(code), type, int(sizeof type));
    return QString::fromLatin1(type);
}

// Channel, energy, width and area, in the order and with the padding that peakLine uses; a change
// of decimals in one has to be made in the other to keep them alike.
QStringList peakCells(const P12_identify_peak &p)
{
    return {fixedText(double(p.channel), 5, 1), fixedText(double(p.energy), 5, 1),
            fixedText(double(p.fwhm), 5, 2) + QLatin1Char('%'), fixedText(double(p.area), 5, 0)};
}

// The nine leading blanks match the indent of the nuclide lines in identifyBlock. The line brings
// its own line end, so several can simply be strung together.
QString peakLine(const P12_identify_peak &p)
{
    return QStringLiteral("         Channel:") + fixedText(double(p.channel), 5, 1) + QStringLiteral(" Energy:") +
           fixedText(double(p.energy), 5, 1) + QStringLiteral(" Fwhm:") + fixedText(double(p.fwhm), 5, 2) +
           QStringLiteral("% Area:") + fixedText(double(p.area), 5, 0) + QStringLiteral(" \n");
}

// One record as an indented block: a head line, both spectra's times, the nuclides, then the
// peaks. The two list headings are written even when nothing follows them.
QString identifyBlock(int id, const RecordHead &h, const QDateTime &time, const P12_spectrum_data &s1024,
                      const P12_spectrum_data &s256, const QStringList &nuclides, const QString &peakLines,
                      const QString &dateFormat)
{
    const Position &p = h.position;
    QString dn, du, rn, ru;
    doseParts(h.dose, h.doseUnit, &dn, &du);
    doseParts(h.doseRate, h.doseUnit, &rn, &ru);
    QString s;
    s += QString::number(id) + QLatin1Char(' ') + dateCell(time, dateFormat) + QLatin1Char(' ') + timeCell(time);
    s += QStringLiteral(" identify_time:") + QString::number(h.measureTime);
    s += QStringLiteral(" flags:") + QString::number(h.flags);
    s += QStringLiteral(" dose:") + dn + QLatin1Char(' ') + du;
    s += QStringLiteral(" dose_rate:") + rn + QLatin1Char(' ') + ru + QStringLiteral("/hr");
    s += QStringLiteral(" note_id:") + QString::number(h.noteId);
    s += QStringLiteral(" lat:") + fixedText(p.latitude, 11, 8);
    s += QStringLiteral(" lon:") + fixedText(p.longitude, 11, 8);
    s += QStringLiteral(" alt:") + fixedText(double(p.altitude), 5, 1) + QLatin1Char('m');
    // The cast makes the count print as a signed number, as the CSV lines do.
    s += QStringLiteral(" satelittes:") + QString::number(int32_t(p.satellites)) + QLatin1Char('\n');
    s += QStringLiteral("      Spectrum 1024: CT:%1 LT:%2 \n").arg(s1024.clock_time).arg(s1024.live_time);
    s += QStringLiteral("      Spectrum 255: CT:%1 LT:%2\n").arg(s256.clock_time).arg(s256.live_time);
    s += QStringLiteral("      Identify nuclides:\n");
    for (const QString &n : nuclides) s += QStringLiteral("         ") + n + QLatin1Char('\n');
    s += QStringLiteral("      Found peaks:\n");
    // Added as it comes: each line made by peakLine already ends with a line end. The one added
    // after it leaves a blank line between records.
    s += peakLines;
    s += QLatin1Char('\n');
    return s;
}

// Both conditions are needed: a value of 0 with a unit is a real result and stays, and so does a
// value without a unit. The name plays no part.
bool isEmptyComponent(const P12_assay_component &c)
{
    return hh::readText(c.unit, int(sizeof c.unit)).isEmpty() && c.value == 0;
}

QStringList componentRow(const P12_assay_component &c)
{
    // limit_flag picks one of three forms. For 2.5 with a deviation of 0.1, flag 0 gives the
    // value, "+/-" and the deviation; flag 1 gives "< " and the value alone; any other flag gives
    // the bare value.
    QString value = c.limit_flag == 1 ? QStringLiteral("< ") : QString();
    value += fixedText(double(c.value), 6, 3);
    if (c.limit_flag == 0) value += QStringLiteral(" +/- ") + fixedText(double(c.std_dev), 6, 3);
    value += QLatin1Char(' ') + hh::readText(c.unit, int(sizeof c.unit));
    return {hh::readText(c.name, int(sizeof c.name)), value};
}

QString onflyComponentText(const P12_assay_component &c)
{
    // Below 1 a number gets two decimals, otherwise one, without padding. Value and deviation
    // choose separately, so 12.34 and 0.456 read "12.3 +/- 0.46".
    auto number = [](float v) { return QString::number(double(v), 'f', v < 1.0f ? 2 : 1); };
    const QString unit = hh::readText(c.unit, int(sizeof c.unit));
    // Any flag other than 0 counts as a limit here, whereas componentRow puts the "<" for flag 1
    // only.
    if (c.limit_flag != 0) return QStringLiteral("< %1 %2").arg(number(c.value), unit);
    return QStringLiteral("%1 +/- %2 %3").arg(number(c.value), number(c.std_dev), unit);
}

QString assayCsvHeader(const QString &delimiter)
{
    // These 14 names match, one for one, the cells assayCsvLine writes before its components.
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
    // Each component takes three columns; the first are "Component_1", "Component_1 value" and
    // "Component_1 SD[+/-]". assayCsvLine fills or pads the same number of groups.
    for (int k = 1; k <= kAssayCsvComponents; ++k) {
        const QString c = QStringLiteral("Component_%1").arg(k);
        names << c << c + QStringLiteral(" value") << c + QStringLiteral(" SD[+/-]");
    }
    CsvLine line(delimiter);
    for (const QString &n : names) line << n;
    return line.terminated() + QLatin1Char('\n');
}

// Every line has the header's number of cells, however many components the record holds: blank
// ones are skipped, later ones move up, and empty cells fill the end.
QString assayCsvLine(int id, const RecordHead &h, const QDateTime &time, const QString &method,
                     const QVector<P12_assay_component> &components, const QString &delimiter,
                     const QString &dateFormat)
{
    const Position &p = h.position;
    QString dn, du, rn, ru;
    doseParts(h.dose, h.doseUnit, &dn, &du);
    doseParts(h.doseRate, h.doseUnit, &rn, &ru);
    CsvLine line(delimiter);
    line << QString::number(id) << dateTimeField(time, dateFormat) << QString::number(h.measureTime)
         << QString::number(h.flags) << fixedText(p.latitude, 12, 9) << fixedText(p.longitude, 12, 9)
         << fixedText(double(p.altitude), 5, 1) << QString::number(int32_t(p.satellites)) << QString::number(h.noteId)
         << dn << du << rn << ru + QStringLiteral("/hr");
    // The method goes in by text(), as the component names do below, since it is wording passed in
    // and not a number formatted here.
    line.text(method);
    int groups = 0;
    // Components past the columns the header has are left out, as they would have no heading.
    const int n = std::min(components.size(), int(kAssayCsvComponents));
    for (int k = 0; k < n; ++k) {
        const P12_assay_component &c = components[k];
        if (isEmptyComponent(c)) continue;
        // Guarded before the padding too: blanks before a formula may not stop every spreadsheet.
        const QString name = QStringLiteral("%1").arg(CsvLine::guarded(hh::readText(c.name, int(sizeof c.name))), 6);
        // Name and unit share one cell, the name padded to six characters, so one of two
        // characters gets four blanks before it. The deviation cell is written even when it is
        // empty, or the following groups would slide one column to the left.
        line.text(QStringLiteral("%1 [%2]").arg(name, hh::readText(c.unit, int(sizeof c.unit))))
            << (c.limit_flag == 1 ? QStringLiteral("< ") : QString()) + fixedText(double(c.value), 6, 5)
            << (c.limit_flag == 0 ? fixedText(double(c.std_dev), 6, 5) : QString());
        ++groups;
    }
    // With 5 groups in the header and 2 written, this adds 3 groups of three empty cells.
    for (; groups < kAssayCsvComponents; ++groups) line << QString() << QString() << QString();
    return line.terminated() + QLatin1Char('\n');
}

// ---- Surveys ----

QStringList surveyPointCells(const QStringList &counts, float dose, float doseRate, int doseUnit, const Position &pos,
                             int format)
{
    const QString dash = QStringLiteral("-");
    // The caller's count cells lead the row, so its length varies with them; eight cells follow,
    // the last left empty. An altitude of 7 reads " 7.0m", while 0 gives a dash, as a satellite
    // count of 0 does.
    return counts + QStringList{doseText(dose, doseUnit, false),
                                doseText(doseRate, doseUnit, true),
                                gpsCell(pos.latitude, true, format),
                                gpsCell(pos.longitude, false, format),
                                pos.altitude == 0 ? dash : fixedText(double(pos.altitude), 4, 1) + QLatin1Char('m'),
                                pos.satellites == 0 ? dash : QString::number(int32_t(pos.satellites)),
                                gpsFlagsCell(pos.status),
                                QString()};
}

// ---- Alarms ----

QString alarmText(uint32_t bits)
{
    static const char *const names[16] = {
        "GAMMA LEVEL 1",     "GAMMA LEVEL 2",     "GAMMA LEVEL 3",     "GAMMA LEVEL 4",
        "NEUTRON LEVEL 1",   "NEUTRON LEVEL 2",   "NEUTRON LEVEL 3",   "NEUTRON LEVEL 4",
        "DOSE RATE LEVEL 1", "DOSE RATE LEVEL 2", "DOSE RATE LEVEL 3", "DOSE RATE LEVEL 4",
        "DOSE LEVEL 1",      "DOSE LEVEL 2",      "DOSE LEVEL 3",      "DOSE LEVEL 4"};
    // The bits in the order they are told: dose (12 to 15) comes before dose rate (8 to 11), while
    // names is indexed by bit number. Bits 0, 8 and 12 together give "GAMMA LEVEL 1, DOSE LEVEL 1,
    // DOSE RATE LEVEL 1". Bits above 15 are ignored, and no bit set gives an empty text.
    static const int order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 8, 9, 10, 11};
    QStringList set;
    for (int bit : order)
        if (bits & (1u << bit)) set << QString::fromLatin1(names[bit]);
    return set.join(QStringLiteral(", "));
}

// The coordinates come twice: first in the chosen format, then as plain numbers with eight
// decimals that do not depend on it.
QList<QStringList> alarmGpsRows(const Position &p, int format)
{
    const QString dash = QStringLiteral("-");
    return {{tr("Latitude"), gpsCell(p.latitude, true, format)},
            {tr("Longitude"), gpsCell(p.longitude, false, format)},
            {tr("Altitude"), p.altitude == 0 ? dash : generalText(double(p.altitude))},
            {tr("Satellites"), p.satellites == 0 ? dash : QString::number(int32_t(p.satellites))},
            {tr("WGS84 latitude"), fixedText(p.latitude, 11, 8)},
            {tr("WGS84 longitude"), fixedText(p.longitude, 11, 8)}};
}

QString alarmsCsvHeader(const QString &delimiter)
{
    QStringList names;
    for (const char *name : {"ID", "Time", "Type", "Note id", "Gamma Total", "GM total", "Neutron", "Dose", "Dose rate",
                             "Latitude", "Longitude", "Altitude", "Satelittes"})
        names << QString::fromLatin1(name);
    return joinedLine(names, delimiter);
}

// An alarm takes one line of its own and one for each sample, so a count of 3 gives four lines.
// Each has the header's 13 cells, with dashes where the other kind of line has its values. The
// type cell holds the flags as a number, not the words of alarmText.
QString alarmCsvLines(const AlarmLines &a, const QString &delimiter, const QString &dateFormat)
{
    const QString dash = QStringLiteral("-");
    const Position &p = a.position;
    QString out = joinedLine({QString::number(a.id), dateTimeField(a.time, dateFormat), QString::number(a.flags),
                              QString::number(a.noteId), dash, dash, dash, dash, dash, fixedText(p.latitude, 11, 8),
                              fixedText(p.longitude, 11, 8), fixedText(double(p.altitude), 5, 1),
                              QString::number(int32_t(p.satellites))},
                             delimiter);
    // All five sample arrays are read up to count, so count must not exceed the length of the
    // shortest.
    for (int k = 0; k < a.count; ++k)
        out += joinedLine({dash, dash, dash, dash, QString::number(a.gamma[k]), QString::number(a.gm[k]),
                           QString::number(a.neutron[k]), fixedText(double(a.dose[k]), 3, 2),
                           fixedText(double(a.doseRate[k]), 3, 2), dash, dash, dash, dash},
                          delimiter);
    return out;
}

// ---- Stabilisations ----

void stabResults(int result, int pattern, QString &resultText, QString &patternText)
{
    // Cleared first because patternText is built by appending, and its being empty decides which
    // wording comes next.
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
    // Results are 0 or negative, and the negated code is the index: -6 gives "Timeout". A code
    // outside 0 to -10 leaves the text empty.
    if (result <= 0 && result >= -10) resultText = tr(results[-result]);
    static const char *const first[11] = {"found U Th", "found Th", "found U", "found CS", "found K", "stab TH",
                                          "stab U",     "stab CS",  "stab K",  "found FU", "stab FU"};
    // The same 11 bits as in `first`, worded to follow another; both tables must keep the same
    // order, as one bit number indexes either.
    static const char *const following[11] = {"- found U Th", "- found Th", "- found U", "- found CS",
                                              "- found K",    "- stab Th",  "- stab U",  "- stab CS",
                                              "- stab K",     "- found FU", "- stab FU"};
    for (int bit = 0; bit < 11; ++bit) {
        if (!(uint32_t(pattern) & (1u << bit))) continue;
        // The dash comes with the following text, with no blank before it: bits 1 and 6 give
        // "found Th- stab U".
        patternText += QString::fromLatin1(patternText.isEmpty() ? first[bit] : following[bit]);
    }
}

// Date and time take a cell each here, which makes 11 cells against the 10 columns of the CSV.
QStringList stabRecordCells(int id, const P12_stab_entry &e, const QDateTime &time, const QString &dateFormat)
{
    QString result, pattern;
    stabResults(e.result, e.pattern, result, pattern);
    return {QString::number(id),
            dateCell(time, dateFormat),
            timeCell(time),
            result,
            pattern,
            fixedText(double(e.selected_peak), 5, 1),
            fixedText(double(e.found_peak), 5, 1),
            QString::number(e.hv_old),
            QString::number(e.hv_new),
            fixedText(double(e.gain_old), 4, 3),
            fixedText(double(e.gain_new), 4, 3)};
}

QString stabCsvHeader(const QString &delimiter)
{
    QStringList names;
    for (const char *name :
         {"ID", "Time", "Result", "Pattern", "Selected peak", "Found peak", "HV old", "HV new", "Gain old", "Gain new"})
        names << QString::fromLatin1(name);
    return joinedLine(names, delimiter);
}

QString stabCsvLine(int id, const P12_stab_entry &e, const QDateTime &time, const QString &delimiter,
                    const QString &dateFormat)
{
    QString result, pattern;
    stabResults(e.result, e.pattern, result, pattern);
    // Gains have four decimals here and three in stabRecordCells: 1.23456 gives "1.2346" in the
    // file and "1.235" in the table. The result text is the translated one, although the column
    // names are not.
    return joinedLine({QString::number(id), dateTimeField(time, dateFormat), result, pattern,
                       fixedText(double(e.selected_peak), 3, 1), fixedText(double(e.found_peak), 3, 1),
                       QString::number(e.hv_old), QString::number(e.hv_new), fixedText(double(e.gain_old), 3, 4),
                       fixedText(double(e.gain_new), 3, 4)},
                      delimiter);
}

// ---- System and calibration logs ----

QString logCsvHeader(const QString &delimiter, const QString &last)
{
    // The caller names the third column, so logs that differ only in what that column holds can
    // share this layout.
    return joinedLine({QStringLiteral("ID"), QStringLiteral("Time"), last}, delimiter);
}

QString logCsvLine(int id, const QDateTime &time, const QString &text, const QString &delimiter,
                   const QString &dateFormat)
{
    // The text is guarded here because joinedLine adds its fields as they are given; the id and
    // the time are formatted on the spot and go in without it.
    return joinedLine({QString::number(id), dateTimeField(time, dateFormat), CsvLine::guarded(text)}, delimiter);
}

} // namespace storeddata
