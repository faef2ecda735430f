/*
 * Turns stored records into table cells, CSV lines and .spc texts. The cell and line functions
 * share the small formatters at the top, and tables and exports differ mainly in padding and
 * decimals. SurveyLines is the one part with state: it remembers the dose rates of the record
 * before, so one object must serve one export and take the records in order. The spectrum
 * functions all end in spectrumText, which copies the counts out of the packed record first.
 */
#include "instruments/vn19bg/vn19bg_records.h"

#include "instruments/common/storeddata/cells.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/texts.h"
#include "protocols/hh_protocol.h"
#include "spectrum/dose_utils.h"
#include "spectrum/spec_graph.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vn19bgrecords {

namespace {

// Uses the page's translation context, so these texts are looked up together with those of
// VN19BGData.
QString tr(const char *text) { return QCoreApplication::translate("VN19BGData", text); }

QDateTime local(int64_t ms) { return storeddata::fromMilliseconds(ms, Qt::LocalTime); }

// The width is a minimum, filled with spaces on the left: fixed(12.34, 5, 1) gives " 12.3". The
// exports pass 0 to get no padding.
QString fixed(double v, int width, int decimals) { return QStringLiteral("%1").arg(v, width, 'f', decimals); }

// The three leading cells (id, date, time) of the survey, stabilisation and log tables.
QStringList timeCells(int id, int64_t ms, const QString &dateFormat, const QString &timeFormat)
{
    const QDateTime t = local(ms);
    return {idText(id), storeddata::dateCell(t, dateFormat), storeddata::timeCell(t, timeFormat)};
}

// "%1 %2/hr" of formatDose.
QString doseRate(float value, int unit)
{
    QString number, text;
    formatDose(value, unit, &number, &text, 1);
    return QStringLiteral("%1 %2/hr").arg(number, text);
}

QString stripZeros(QString s)
{
    // Without this test the zeros of a whole number would go too, and "100" would become "1". With
    // a point, "0.12500" gives "0.125" and "3.00000" gives "3".
    if (!s.contains(QLatin1Char('.'))) return s;
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

} // namespace

// The cast keeps ids above the signed range positive: -1 reads as 4294967295.
QString idText(int id) { return QString::number(uint32_t(id)); }

void stabResults(int result, int pattern, QString &results, QString &patternText)
{
    storeddata::stabResults(result, pattern, results, patternText);
}

QString detectorName(uint32_t detector)
{
    // The number comes from the record and can hold any value; 5 or more would name a letter past
    // "E".
    if (detector >= P25_DETECTORS) return QString();
    return tr("Spectrum %1").arg(QChar(QLatin1Char(char('A' + detector))));
}

QStringList surveyCells(int id, const P25_survey_entry &e, const QString &dateFormat)
{
    return timeCells(id, e.time, dateFormat, QStringLiteral("hh:mm:ss.zzz"));
}

QStringList surveyInfoCells(const P25_survey_entry &e, int gpsFormat)
{
    const P25_spectrum *d = e.detectors;
    // The three middle detectors are added as plain numbers and shown in detector B's unit, so the
    // sum is meaningful only while B, C and D share one unit.
    const float middle = d[1].dose_rate + d[2].dose_rate + d[3].dose_rate;
    return {QString::number(double(e.beta), 'g', 6),
            doseRate(d[0].dose_rate, d[0].dose_unit),
            doseRate(middle, d[1].dose_unit),
            doseRate(d[4].dose_rate, d[4].dose_unit),
            storeddata::gpsCell(double(e.latitude), true, gpsFormat, 0, 8),
            storeddata::gpsCell(double(e.longitude), false, gpsFormat, 0, 8),
            e.altitude == 0 ? QStringLiteral("-") : fixed(double(e.altitude), 4, 1) + QLatin1Char('m'),
            e.satellites == 0 ? QStringLiteral("-") : QString::number(e.satellites),
            QString::number(e.flags)};
}

QStringList stabCells(int id, const P25_stab_log_entry &e, const QString &dateFormat)
{
    QString result, pattern;
    stabResults(e.result, e.pattern, result, pattern);
    return timeCells(id, e.time, dateFormat, QStringLiteral("hh:mm:ss"))
           << detectorName(e.detector) << result << pattern << fixed(double(e.selected_peak), 5, 1)
           << fixed(double(e.found_peak), 5, 1) << QString::number(e.hv_old) << QString::number(e.hv_new)
           << fixed(double(e.gain_old), 4, 3) << fixed(double(e.gain_new), 4, 3);
}

QString logText(const P25_log_entry &e) { return hh::readText(e.text, P25_LOG_TEXT); }

// The fourth cell is the message; logText passes the size of the field, which bounds the read when
// the text fills it.
QStringList logCells(int id, const P25_log_entry &e, const QString &dateFormat)
{
    return timeCells(id, e.time, dateFormat, QStringLiteral("hh:mm:ss")) << logText(e);
}

QString logHeader(const QString &delimiter)
{
    return (exports::CsvLine(delimiter) << QStringLiteral("ID") << QStringLiteral("Time") << QStringLiteral("Text"))
               .joined() +
           QLatin1Char('\n');
}

QString logLine(int id, const P25_log_entry &e, const QString &delimiter, const QString &dateFormat)
{
    exports::CsvLine l(delimiter);
    l << idText(id) << storeddata::dateTimeField(local(e.time), dateFormat);
    l.text(logText(e));
    return l.joined() + QLatin1Char('\n');
}

// These ten titles must stay in the order in which stabLine adds its fields. Unlike the table row,
// the export has no detector column.
QString stabHeader(const QString &delimiter)
{
    exports::CsvLine l(delimiter);
    for (const char *h :
         {"ID", "Time", "Result", "Pattern", "Selected peak", "Found peak", "HV old", "HV new", "Gain old", "Gain new"})
        l << QLatin1String(h);
    return l.joined() + QLatin1Char('\n');
}

QString stabLine(int id, const P25_stab_log_entry &e, const QString &delimiter, const QString &dateFormat)
{
    QString result, pattern;
    stabResults(e.result, e.pattern, result, pattern);
    exports::CsvLine l(delimiter);
    // Gains are written with four decimals here, one more than in the table.
    l << idText(id) << storeddata::dateTimeField(local(e.time), dateFormat) << result << pattern
      << fixed(double(e.selected_peak), 0, 1) << fixed(double(e.found_peak), 0, 1) << QString::number(e.hv_old)
      << QString::number(e.hv_new) << fixed(double(e.gain_old), 0, 4) << fixed(double(e.gain_new), 0, 4);
    return l.joined() + QLatin1Char('\n');
}

QString betaText(double beta)
{
    if (beta == 0) return QStringLiteral("0");
    // Rounded to six significant digits first: the exponent is the rounded one's.
    const QString e = QString::asprintf("%.5e", beta);
    const int at = e.indexOf(QLatin1Char('e'));
    if (at < 0) return e; // not a finite number
    const int exponent = e.mid(at + 1).toInt();
    if (exponent < -4 || exponent > 6) {
        const QString exp = e.mid(at + 1);
        // The sign is split off and the digits padded to two: "1.23400e-05" becomes "1.234e-05".
        QString digits = exp.mid(1);
        while (digits.size() < 2) digits.prepend(QLatin1Char('0'));
        return stripZeros(e.left(at)) + QLatin1Char('e') + exp.left(1) + digits;
    }
    // QString reads numbers in the C locale: strtod would follow the machine's
    // (0.125 read as 0 under a decimal comma).
    const double rounded = e.toDouble();
    // Six significant digits leave 5 - exponent decimals: 0.125 prints as "0.125000" and is
    // stripped to "0.125". At exponent 6 the count would be -1, so it is held at 0 and 1234567
    // gives "1234570".
    return stripZeros(QString::asprintf("%.*f", std::max(0, 5 - exponent), rounded));
}

SurveyLines::SurveyLines(QString delimiter, QString dateFormat)
    : delimiter_(std::move(delimiter)), dateFormat_(std::move(dateFormat))
{
    // No dose rate of zero or more equals -1, so the first record is flagged as changed.
    for (float &v : last_) v = -1;
}

QString SurveyLines::next(int id, const P25_survey_entry &e)
{
    QString values[P25_DETECTORS], unit;
    bool same = true;
    for (int k = 0; k < P25_DETECTORS; ++k) {
        const P25_spectrum &d = e.detectors[k];
        formatDoseMain(d.dose_rate, d.dose_unit, &values[k], &unit);
        // Exact comparison: the smallest difference in one detector counts as a change. last_ is
        // updated for every detector, even after a difference has been found.
        same = same && d.dose_rate == last_[k];
        last_[k] = d.dose_rate;
    }
    QString out;
    if (first_) {
        first_ = false;
        exports::CsvLine h(delimiter_);
        for (const char *t : {"Record_ID", "Time", "Flags", "Beta", "Dose rate A", "Dose rate B", "Dose rate C",
                              "Dose rate D", "Dose rate E"})
            h << QLatin1String(t);
        // unit was overwritten on each pass of the loop above, so the header and the line both
        // carry the unit of the last detector, E.
        h << unit + QStringLiteral("/hr");
        for (const char *t : {"Latitude", "Longitude", "Altitude", "Satellites"}) h << QLatin1String(t);
        out = h.joined() + QLatin1Char('\n');
    }
    // A zero in either coordinate counts as no position; altitude and satellites are then written
    // as 0, whatever the record holds.
    const bool position = e.latitude != 0 && e.longitude != 0;
    exports::CsvLine l(delimiter_);
    // Date and time share one column here. The field after it, titled "Flags", is the comparison
    // made above and not the record's own flags.
    l << idText(id) << storeddata::timeCell(local(e.time), dateFormat_ + QStringLiteral(" hh:mm:ss.zzz"))
      << QLatin1String(same ? "0" : "1") << betaText(double(e.beta));
    for (const QString &v : values) l << v;
    l << unit << storeddata::zeroFilled(double(e.latitude), 11, 8) << storeddata::zeroFilled(double(e.longitude), 11, 8)
      << (position ? storeddata::zeroFilled(double(e.altitude), 5, 1) : QStringLiteral("0"))
      << (position ? QString::number(e.satellites) : QStringLiteral("0"));
    return out + l.terminated() + QLatin1Char('\n');
}

QString spectrumText(uint32_t live, uint32_t clock, const uint16_t *counts, int channels, float fwhm)
{
    // Null counts or a negative channel number give an empty spectrum, and larger numbers are cut
    // to GRAPH_MAX_CHANNELS.
    const int n = counts ? std::max(0, std::min(channels, GRAPH_MAX_CHANNELS)) : 0;
    // The extra element keeps the vector from being empty when n is 0, so c.data() still points at
    // storage. c must live until spcText returns, because s.counts points into it.
    std::vector<int32_t> c(size_t(n) + 1, 0);
    // The counts may lie unaligned inside the packed record.
    for (int i = 0; i < n; ++i) {
        uint16_t v;
        std::memcpy(&v, reinterpret_cast<const char *>(counts) + 2 * i, sizeof v);
        c[size_t(i)] = v;
    }
    exports::SpcSpectrum s;
    s.liveTime = live;
    s.clockTime = clock;
    s.counts = c.data();
    s.channels = n;
    s.fwhm = double(fwhm);
    // This is the 3 in "FWHM 0 3 0"; the coefficients left alone give the zeros.
    s.a[1] = 3;
    exports::SpcStyle style;
    // By this rule a stored 750 is written as 7.5, while 45 stays 45.
    style.fwhm = exports::SpcStyle::DivideFrom100;
    style.finalLineEnd = true;
    return exports::spcText(s, style);
}

QString surveySpc(const P25_spectrum &b) { return spectrumText(b.live_time, b.clock_time, b.counts, 1024, b.fwhm); }

// The linear and the compressed spectrum of one stabilisation share its times and FWHM; only the
// counts and their number differ.
QString stabLinearSpc(const P25_stab_log_entry &e)
{
    return spectrumText(e.live_time, e.clock_time, e.linear, P25_STAB_LINEAR, e.fwhm);
}

QString stabCompressedSpc(const P25_stab_log_entry &e)
{
    return spectrumText(e.live_time, e.clock_time, e.compressed, P25_STAB_COMPRESSED, e.fwhm);
}

// Expects 0 to 4 and does not check it: 3 gives "spectrumD.spc". The name carries no record id, so
// two records written to one folder would overwrite each other.
QString surveySpcName(int detector)
{
    return QStringLiteral("spectrum%1.spc").arg(QChar(QLatin1Char(char('A' + detector))));
}

// The id in the name lets the spectra of many stabilisations lie in one folder.
QString stabLinearName(int id) { return QStringLiteral("spectrum_1500_id_%1.spc").arg(idText(id)); }
QString stabCompressedName(int id) { return QStringLiteral("spectrum_350_id_%1.spc").arg(idText(id)); }

} // namespace vn19bgrecords
