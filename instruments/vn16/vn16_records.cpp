#include "instruments/vn16/vn16_records.h"

#include "analysis/nucname.h"
#include "app/string_utils.h"
#include "instruments/common/storeddata/cells.h"
#include "instruments/common/exports/files.h"
#include "spectrum/dose_utils.h"

#include <QChar>
#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vn16records {

namespace {

const QString kDate = QStringLiteral("MM/dd/yyyy");
const QChar kMicro(0x00B5);

QString tr(const char *text) { return QCoreApplication::translate("VN16Data", text); }

QString num(double v, int width, int decimals) { return QStringLiteral("%1").arg(v, width, 'f', decimals); }

int clampCount(uint32_t n, int most) { return n > uint32_t(most) ? most : int(n); }

QString micro(uint64_t value) { return QString::number(value) + QLatin1Char(' ') + kMicro + QLatin1Char('s'); }

QString nuclideName(int32_t code)
{
    char name[32];
    std::memset(name, 0, sizeof name);
    get_nuclide_name(code, name, int(sizeof name));
    name[sizeof name - 1] = 0;
    return QString::fromLatin1(name);
}

QString nuclideType(int32_t code)
{
    char type[8];
    std::memset(type, 0, sizeof type);
    get_nuclide_type(code, type, int(sizeof type));
    type[sizeof type - 1] = 0;
    return QString::fromLatin1(type);
}

// The "Live time" and "Clock time" rows of a record's 1024-channel spectrum.
Rows timeRows(const P15_spectrum_data &s1024)
{
    return {{tr("Live time"), micro(s1024.live_time)}, {tr("Clock time"), micro(s1024.clock_time)}};
}

// The export lines of both spectra's times, each with its own.
QString spectrumLines(const P15_spectrum_data &s1024, const P15_spectrum_data &s256)
{
    return QStringLiteral("      Spectrum 1024: CT:%1 LT:%2 \n").arg(s1024.clock_time).arg(s1024.live_time) +
           QStringLiteral("      Spectrum 255: CT:%1 LT:%2\n").arg(s256.clock_time).arg(s256.live_time);
}

QString gpsTime(uint32_t seconds)
{
    return storeddata::timeCell(storeddata::fromSeconds(seconds), QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}

// The four position cells of the one-second files: latitude, longitude, altitude,
// satellites; `join` stands between longitude and altitude, with a fix or without.
QString positionCells(uint32_t satellites, float lat, float lon, float alt, QChar join)
{
    if (!hasPosition(satellites, lat, lon)) return QStringLiteral("-;-") + join + QStringLiteral("-;-;");
    return num(lat, 10, 8) + QLatin1Char(';') + num(lon, 10, 8) + join + QString::number(double(alt), 'g', 6) +
           QLatin1Char(';') + QString::number(satellites) + QLatin1Char(';');
}

} // namespace

QString idText(int id) { return QString::number(uint32_t(id)); }

QString dateCell(uint32_t seconds) { return storeddata::dateCell(storeddata::fromSeconds(seconds), kDate); }

QString timeCell(uint32_t seconds) { return storeddata::timeCell(storeddata::fromSeconds(seconds)); }

QString utcText(uint32_t seconds) { return storeddata::dateTimeField(storeddata::fromSeconds(seconds), kDate); }

QString localText(uint32_t seconds)
{
    return storeddata::dateTimeField(storeddata::fromSeconds(seconds, Qt::LocalTime), kDate);
}

int blockChannels(const P15_spectrum_data &block, int layer)
{
    return clampCount(block.channels, std::min(1024, std::max(layer, 0)));
}

QString doseText(float value, int unit)
{
    QString n, u;
    formatDose(value, unit, &n, &u, 0);
    return n + QLatin1Char(' ') + u;
}

QString doseRateText(float value, int unit) { return doseText(value, unit) + QStringLiteral("/hr"); }

QString fieldText(const char *field, int width)
{
    const char *end = static_cast<const char *>(std::memchr(field, 0, size_t(width)));
    return QString::fromUtf8(field, end ? int(end - field) : width);
}

// ---- Survey ---------------------------------------------------------------------------

int surveySeconds(const P15_survey_entry &e) { return clampCount(e.count, P15_SURVEY_SECONDS); }

Rows surveyRows(const P15_survey_entry &e)
{
    Rows rows;
    for (int i = 0; i < surveySeconds(e); ++i)
        rows << QStringList{QString::number(e.nai[i]), QString::number(e.gm[i]), doseText(e.dose[i], e.unit),
                            doseRateText(e.dose_rate[i], e.unit), QString::number(e.flags[i])};
    return rows;
}

QString surveyHeader() { return QStringLiteral("ID;Time;Flags;Gamma Total;Dose;Dose rate\n"); }

QString surveyLines(int id, const P15_survey_entry &e)
{
    QString out;
    for (int i = 0; i < surveySeconds(e); ++i)
        out += idText(id) + QLatin1Char(';') + utcText(e.time + uint32_t(i)) + QLatin1Char(';') +
               QString::number(e.flags[i]) + QLatin1Char(';') + QString::number(e.nai[i]) + QLatin1Char(';') +
               doseText(e.dose[i], e.unit) + QLatin1Char(';') + doseRateText(e.dose_rate[i], e.unit) +
               QLatin1Char('\n');
    return out;
}

// ---- Identification ---------------------------------------------------------------------

int peakCount(const P15_identify_results &r) { return clampCount(r.peaks_count, P15_IDENTIFY_MAX_PEAKS); }

int nuclideCount(const P15_identify_results &r) { return clampCount(r.nuclides_count, P15_IDENTIFY_MAX_NUCLIDES); }

Rows identifyInfoRows(const P15_identify_entry &e)
{
    return timeRows(e.spectrum_1024) + Rows{{tr("Dose"), doseText(e.dose, e.unit)},
                                            {tr("Dose rate"), doseRateText(e.dose_rate, e.unit)}};
}

Rows nuclideRows(const P15_identify_results &r)
{
    Rows rows;
    for (int k = 0; k < nuclideCount(r); ++k)
        rows << QStringList{nuclideName(r.nuclides[k].code), nuclideType(r.nuclides[k].code)};
    return rows;
}

Rows peakRows(const P15_identify_results &r)
{
    Rows rows;
    for (int k = 0; k < peakCount(r); ++k) {
        const P15_identify_peak &p = r.peaks[k];
        rows << QStringList{num(p.position, 5, 1), num(p.energy, 5, 1), num(p.fwhm_percent, 5, 2) + QLatin1Char('%'),
                            num(p.area, 5, 0)};
    }
    return rows;
}

QString identifyBlock(int id, const P15_identify_entry &e)
{
    QString out = idText(id) + QLatin1Char(' ') + utcText(e.time) + QStringLiteral(" identify_time:") +
                  QString::number(e.identify_time) + QStringLiteral(" flags:") + QString::number(e.flags) +
                  QStringLiteral(" dose:") + doseText(e.dose, e.unit) + QStringLiteral(" dose_rate:") +
                  doseRateText(e.dose_rate, e.unit) + QLatin1Char('\n');
    out += spectrumLines(e.spectrum_1024, e.spectrum_256);
    out += QStringLiteral("      Identify nuclides:\n");
    for (const QStringList &n : nuclideRows(e.results))
        out += QStringLiteral("         ") + n[0] + QLatin1Char(' ') + n[1] + QLatin1Char('\n');
    out += QStringLiteral("      Found peaks:\n");
    for (const QStringList &p : peakRows(e.results))
        out += QStringLiteral("         Channel:") + p[0] + QStringLiteral(" Energy:") + p[1] +
               QStringLiteral(" Fwhm:") + p[2] + QStringLiteral(" Area:") + p[3] + QStringLiteral(" \n");
    out += QLatin1Char('\n');
    return out;
}

// ---- Assay ------------------------------------------------------------------------------

int resultCount(const P15_assay_results &r) { return clampCount(r.count, P12_ASSAY_MAX_COMPONENTS); }

Rows assayInfoRows(const P15_assay_log_entry &e)
{
    return timeRows(e.spectrum_1024) +
           Rows{{tr("Dose rate"), doseRateText(e.dose_rate, e.unit)},
                {tr("Dose"), doseText(e.dose, e.unit)},
                {tr("Method name"), fieldText(e.results.method_name, int(sizeof e.results.method_name))}};
}

Rows assayResultRows(const P15_assay_results &r)
{
    Rows rows;
    for (int k = 0; k < resultCount(r); ++k) {
        const P12_assay_component &c = r.components[k];
        const bool below = c.limit_flag != 0;
        const QString value = (below ? QStringLiteral("< ") : QString()) + num(c.value, 6, 3) +
                              (below ? QString() : QStringLiteral(" +/- ") + num(c.std_dev, 6, 3)) + QLatin1Char(' ') +
                              fieldText(c.unit, int(sizeof c.unit));
        rows << QStringList{fieldText(c.name, int(sizeof c.name)), value};
    }
    return rows;
}

QString assayBlock(int id, const P15_assay_log_entry &e)
{
    QString out = idText(id) + QLatin1Char(' ') + utcText(e.time) + QStringLiteral(" assay_time:") +
                  QString::number(e.assay_time) + QStringLiteral(" flags:") + QString::number(e.flags) +
                  QStringLiteral(" dose_rate:") + doseRateText(e.dose_rate, e.unit) + QStringLiteral(" dose:") +
                  doseText(e.dose, e.unit) + QLatin1Char('\n');
    out += spectrumLines(e.spectrum_1024, e.spectrum_256);
    out += QStringLiteral("      Method name: ") +
           fieldText(e.results.method_name, int(sizeof e.results.method_name)) + QLatin1Char('\n');
    out += QStringLiteral("      Assay results:\n");
    for (int k = 0; k < resultCount(e.results); ++k) {
        const P12_assay_component &c = e.results.components[k];
        const bool below = c.limit_flag != 0;
        out += QStringLiteral("         ") +
               QStringLiteral("%1").arg(fieldText(c.name, int(sizeof c.name)), 6) + QLatin1Char(' ') +
               (below ? QStringLiteral("< ") : QString()) + num(c.value, 6, 5) + QLatin1Char(' ') +
               (below ? QString() : QStringLiteral("+/- ") + num(c.std_dev, 6, 5)) + QLatin1Char(' ') +
               fieldText(c.unit, int(sizeof c.unit)) + QLatin1Char('\n');
    }
    out += QLatin1Char('\n');
    return out;
}

// ---- System and calibration logs --------------------------------------------------------

QStringList logCells(int id, const P15_system_log_entry &e)
{
    return {idText(id), dateCell(e.time), timeCell(e.time), fieldText(e.text, int(sizeof e.text))};
}

QString logHeader() { return QStringLiteral("ID;Time;Text\n"); }

QString logLine(int id, const P15_system_log_entry &e)
{
    const QString sep = QStringLiteral(";");
    return idText(id) + sep + localText(e.time) + sep +
           exports::CsvLine::quoted(exports::CsvLine::guarded(fieldText(e.text, int(sizeof e.text))), sep) +
           QLatin1Char('\n');
}

QStringList calibCells(int id, const P15_calibration_log_entry &e)
{
    const uint32_t t = P15_calibration_log_time(e);
    return {idText(id), dateCell(t), timeCell(t), fieldText(e.text, int(sizeof e.text))};
}

QString calibHeader() { return QStringLiteral("ID;Time;Calibration\n"); }

QString calibLine(int id, const P15_calibration_log_entry &e)
{
    const QString sep = QStringLiteral(";");
    return idText(id) + sep + localText(P15_calibration_log_time(e)) + sep +
           exports::CsvLine::quoted(exports::CsvLine::guarded(fieldText(e.text, int(sizeof e.text))), sep) +
           QLatin1Char('\n');
}

// ---- Stabilisation ------------------------------------------------------------------------

void stabResults(int result, int pattern, QString &results, QString &patternText)
{
    results.clear();
    patternText.clear();
    switch (result) {
    case 0: results = tr("Ok"); break;
    case -1: results = tr("HV changed"); break;
    case -2: results = tr("Spurious peak found"); break;
    case -3: results = tr("No pattern identified"); break;
    case -4: results = tr("No peaks found"); break;
    case -5: results = tr("Calib error"); break;
    case -6: results = tr("Timeout"); break;
    case -7: results = tr("Temperature recovery"); break;
    case -8: results = tr("Device started"); break;
    case -9: results = tr("External change"); break;
    default: break;
    }
    static const struct {
        uint32_t bit;
        const char *first;
        const char *later;
    } bits[] = {{0x1, "found U,Th", ", found U,Th"}, {0x2, "found Th", ", found Th"}, {0x4, "found U", ", found U"},
                {0x8, "found CS", ", found CS"},     {0x10, "found K", ", found K"},  {0x20, "stab TH", ", stab Th"},
                {0x40, "stab U", ", stab U"},        {0x80, "stab CS", ", stab CS"},  {0x100, "stab K", ", stab K"},
                {0x200, "found FU", ", found FU"},   {0x400, "stab FU", ", stab FU"}};
    for (const auto &b : bits)
        if (uint32_t(pattern) & b.bit) patternText += QLatin1String(patternText.isEmpty() ? b.first : b.later);
}

QStringList stabCells(int id, const P15_stab_log_entry &e)
{
    QString result, pattern;
    stabResults(e.result, int(e.pattern), result, pattern);
    return {idText(id),
            dateCell(e.time),
            timeCell(e.time),
            result,
            pattern,
            num(e.selected_peak, 5, 1),
            num(e.found_peak, 5, 1),
            QString::number(e.hv_old),
            QString::number(e.hv_new),
            num(e.gain_old, 4, 3),
            num(e.gain_new, 4, 3)};
}

QString stabHeader()
{
    return QStringLiteral("ID;Time;Result;Pattern;Selected peak;Found peak;HV old;HV new;Gain old;Gain new\n");
}

QString stabLine(int id, const P15_stab_log_entry &e)
{
    QString result, pattern;
    stabResults(e.result, int(e.pattern), result, pattern);
    return QStringList{idText(id),
                       utcText(e.time),
                       result,
                       pattern,
                       num(e.selected_peak, 3, 1),
                       num(e.found_peak, 3, 1),
                       QString::number(e.hv_old),
                       QString::number(e.hv_new),
                       num(e.gain_old, 3, 4),
                       num(e.gain_new, 3, 4)}
               .join(QLatin1Char(';')) +
           QLatin1Char('\n');
}

// ---- One-second spectra and energy records ------------------------------------------------

bool hasPosition(uint32_t satellites, float latitude, float longitude)
{
    return latitude != 0 && longitude != 0 && satellites != 0;
}

int energyCount(const P15_energy_entry &e) { return clampCount(e.count, P15_ENERGY_ENTRIES); }

QStringList oneSecondCells(int id, const P15_1s_spectrum_entry &e)
{
    QStringList cells{idText(id), dateCell(e.time), timeCell(e.time)};
    if (hasPosition(e.satellites, e.latitude, e.longitude))
        cells << num(e.latitude, 10, 8) << num(e.longitude, 10, 8)
              << QString::number(double(e.altitude), 'g', 6) + QStringLiteral(" m") << QString::number(e.satellites);
    else
        cells << QStringLiteral("-") << QStringLiteral("-") << QStringLiteral("-") << QStringLiteral("-");
    cells << dateCell(e.rtc_time) << timeCell(e.rtc_time);
    return cells;
}

QString oneSecondHeader() { return QStringLiteral("ID;Time;Latitude;Longitude,Altitude[m];satelittes;RTC Time;\n"); }

QString oneSecondLine(int id, const P15_1s_spectrum_entry &e)
{
    return idText(id) + QLatin1Char(';') + utcText(e.time) + QLatin1Char(';') +
           positionCells(e.satellites, e.latitude, e.longitude, e.altitude, QLatin1Char(',')) + utcText(e.rtc_time) +
           QStringLiteral(";\n");
}

QString oneSecondSpcName(int id, uint32_t seconds, bool linear)
{
    const QDateTime t = storeddata::fromSeconds(seconds);
    // The time's colons cannot be written to a memory stick's file system.
    return safeFileNamePart((linear ? QStringLiteral("spectrum1024_") : QStringLiteral("spectrum256_")) + idText(id) +
                            QLatin1Char('_') +
                            storeddata::timeCell(t, linear ? QStringLiteral("MM. dd.yyyy hh:mm:ss")
                                                           : QStringLiteral("MM.dd.yyyy hh:mm:ss")) +
                            QStringLiteral(".spc"));
}

QString oneSecondSpc(const P15_spectrum_data &block, int layer, int32_t *sum)
{
    const int n = blockChannels(block, layer);
    // Copied out: inside the packed record the counts are not aligned.
    std::vector<int32_t> counts(size_t(n) + 1, 0);
    std::memcpy(counts.data(), block.counts, sizeof(int32_t) * size_t(n));
    uint32_t total = 0;
    for (int i = 0; i < n; ++i) total += uint32_t(counts[size_t(i)]);
    if (sum) *sum = int32_t(total);
    exports::SpcSpectrum s;
    s.liveTime = block.live_time;
    s.clockTime = block.clock_time;
    s.counts = counts.data();
    s.channels = n;
    s.fwhm = double(block.fwhm_cs137);
    exports::SpcStyle style;
    style.fwhm = exports::SpcStyle::AlwaysDivide;
    style.finalLineEnd = true;
    style.unsignedCounts = true;
    style.calibration = QStringLiteral("0 3 0");
    return exports::spcText(s, style);
}

QString oneSecondDebugLine(int id, uint32_t seconds, int32_t sum)
{
    return idText(id) + QLatin1Char(' ') + QString::number(seconds) + QLatin1Char(' ') + QString::number(sum) +
           QLatin1Char('\n');
}

QString energyDebugLine(int id, const P15_energy_entry &e)
{
    return idText(id) + QLatin1Char(' ') + QString::number(e.time) + QLatin1Char(' ') + QString::number(energyCount(e)) +
           QLatin1Char('\n');
}

QString energyDetailLines(const P15_energy_entry &e)
{
    const QString time = gpsTime(e.time) + QLatin1Char(';');
    const QString tail =
        positionCells(e.satellites, e.latitude, e.longitude, e.altitude, QLatin1Char(';')) + gpsTime(e.rtc_time) +
        QStringLiteral(";\n");
    QString out;
    for (int k = energyCount(e) - 1; k >= 0; --k) {
        const P15_energy_value &v = e.entries[k];
        out += time + QStringLiteral("%1").arg(v.first, 6) + QLatin1Char(';') + num(v.second, 8, 3) +
               QLatin1Char(';') + QString::number(v.third) + QLatin1Char(';') + tail;
    }
    return out;
}

bool readEffiTable(QIODevice &file, P15_effi_lookup_table *table)
{
    std::memset(table, 0, sizeof *table);
    QTextStream in(&file);
    QString line;
    int count = 0;
    while (count < P15_EFFI_POINTS && in.readLineInto(&line)) {
        bool ok = false;
        const float v = line.trimmed().toFloat(&ok); // C locale: a decimal comma is no number
        // An efficiency is a finite share, never below zero.
        if (!ok || !std::isfinite(v) || v < 0.0f) return false;
        table->values[count++] = v;
    }
    table->count = uint32_t(count);
    return count == P15_EFFI_POINTS;
}

} // namespace vn16records
