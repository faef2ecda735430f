/*
 * Turns raw log records into text in two forms: cell lists for the tables and finished lines or
 * blocks for the exported files. Each table has a columns function and a row function whose cells
 * must keep the same number and order. Counts that come from the instrument are limited to the
 * array sizes before they index anything, and divisions go through one checked helper. Nothing
 * here keeps state or talks to the instrument, so the caller passes in complete records.
 */
#include "instruments/bw3x/bw35_log_text.h"

#include "analysis/nucname.h"
#include "spectrum/gps_coords.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace bw35log {

namespace {

// Free functions have no class context of their own, so the strings are looked up under
// "BW35Data"; another context name would lose their translations.
QString tr(const char *text) { return QCoreApplication::translate("BW35Data", text); }

// Pads but never cuts: 5 becomes "05" and 123 stays "123".
QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// The decimal digits of `v`, zero-padded to `width`. (Every row has a date and a
// time: formatting them through arg() costs more than the rest of a row.)
void putPadded(QString &out, unsigned v, int width)
{
    // Ten places hold the largest 32-bit value, 4294967295.
    char digits[10];
    int n = 0;
    // Digits come out lowest first and are written back in reverse. For v = 7 and width 2 the loop
    // stores one digit, one zero is added, and the result is "07". The do-while gives 0 its single
    // digit.
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    for (int k = n; k < width; ++k) out += QLatin1Char('0');
    while (n) out += QLatin1Char(digits[--n]);
}

// Three padded fields with a separator between them.
QString threeFields(unsigned a, int widthA, unsigned b, unsigned c, QLatin1Char separator)
{
    QString s;
    // Two separators and two two-digit fields make the 6: a date needs 4 + 6 = 10 characters, as
    // in "2024/03/09".
    s.reserve(widthA + 6);
    putPadded(s, a, widthA);
    s += separator;
    putPadded(s, b, 2);
    s += separator;
    putPadded(s, c, 2);
    return s;
}

QString dateText(const P4_log_header &h) { return threeFields(h.year, 4, h.month, h.day, QLatin1Char('/')); }

QString timeText(const P4_log_header &h) { return threeFields(h.hour, 2, h.minute, h.second, QLatin1Char(':')); }

// A positive width pads with spaces on the left: 2.5 with one decimal and width 5 gives "  2.5".
// Width 0 adds nothing.
QString fixed(double v, int decimals, int width = 0) { return QStringLiteral("%1").arg(v, width, 'f', decimals); }

// printf's %g with 6 significant digits.
QString general(double v) { return QString::asprintf("%g", v); }

// a / b, or nothing to show when b is 0.
bool ratio(double a, double b, double *out)
{
    // The second test also rejects NaN and infinite results. `out` is not touched then, so callers
    // may read it only after true.
    if (b == 0 || !std::isfinite(a / b)) return false;
    *out = a / b;
    return true;
}

// Temperature in tenths, one decimal, right-aligned in 3 characters.
QString tenths(int32_t t) { return fixed(double(t) / 10.0, 1, 3); }

// Both values start at zero, and the table cells below take an exact 0 as "no position".
void coordinates(const P4_gps_position &p, double *latitude, double *longitude)
{
    *latitude = 0;
    *longitude = 0;
    getGpxCoords(&p.coords, latitude, longitude);
}

// Longitude then latitude, with their hemisphere letters, as the exports write them.
QString exportPosition(const P4_gps_position &p)
{
    // Zeros are not blanked here as they are in positionCells: an export line always carries both
    // coordinates. The second argument of formatGpsCoords is 0 for longitude and 1 for latitude.
    double lat, lon;
    coordinates(p, &lat, &lon);
    return formatGpsCoords(lon, 0) + QLatin1Char(' ') + formatGpsCoords(lat, 1);
}

// Indexed by result code minus 249, so the order is fixed: 249 is "Temp. recovery", 252 is "No
// peaks found!" and 255 is "HV changed".
const char *const kResults[] = {"Temp. recovery", "Stab timeout!", "Calibration error!", "No peaks found!",
                                "No pattern identified!", "Spurious peaks found!", "HV changed"};

} // namespace

QStringList profileColumns()
{
    // Ten headings for the six cells of profileRow and the four of positionCells.
    return {tr("Id / GroupId"), tr("Date"),     tr("Time"),     tr("Temperature"), tr("Num. of samples"),
            tr("Scan period"),  tr("Latitude"), tr("Longitude"), tr("Altitude"),   tr("Num. of satellites")};
}

QStringList stabColumns()
{
    // Twelve headings; stabRow fills the last four with empty cells when an entry has no details.
    return {tr("Id"),     tr("Date"),   tr("Time"),     tr("Temperature"), tr("High voltage"),  tr("Gain"),
            tr("Offset"), tr("Stab"),   tr("Found pp"), tr("Selected pp"), tr("Found pattern"), tr("Stab. nuclide")};
}

QStringList assayColumns()
{
    return {tr("Id"), tr("Date"), tr("Time"), tr("Total"),    tr("K"),         tr("U"),
            tr("Th"), tr("Dose"), tr("Latitude"), tr("Longitude"), tr("Altitude"), tr("Num. of satellites")};
}

QStringList identColumns()
{
    return {tr("Id"),          tr("Date"),     tr("Time"),      tr("Dose"),     tr("Neutrons"),
            tr("Stabilizied"), tr("Latitude"), tr("Longitude"), tr("Altitude"), tr("Num. of satellites")};
}

QString doseUnit(int code)
{
    switch (code) {
    case 0: return QStringLiteral("nGy/h");
    case 1: return QStringLiteral("nSv/h");
    case 2: return QStringLiteral("uR/h");
    // An unknown code gives no unit, so the number then stands alone in the cell.
    default: return QString();
    }
}

QStringList positionCells(const P4_gps_position &p)
{
    double lat, lon;
    coordinates(p, &lat, &lon);
    // The satellite count sits in bits 11 to 15 of the flags: 0x4800 shifted right by 11 gives 9.
    const int satellites = int((p.coords.flags >> 11) & 0x1F);
    // Each cell is blank when its own value is exactly 0, except the satellite count, which is
    // blank when the longitude is 0. Four cells are returned in any case, so the columns stay
    // aligned.
    return {lat == 0 ? QString() : formatGpsCoords(lat, 1), lon == 0 ? QString() : formatGpsCoords(lon, 0),
            p.altitude == 0 ? QString() : QStringLiteral("%1m").arg(p.altitude),
            lon == 0 ? QString() : QString::number(satellites)};
}

QVector<int> surveySamples(const P4_survey_log_entry &e)
{
    // The count comes from the record, so it is limited to the size of the sample array before the
    // loop reads from it.
    const int n = std::min<int>(e.num_samples, P4_SURVEY_SAMPLES_MAX);
    QVector<int> out(n);
    for (int i = 0; i < n; ++i) out[i] = e.samples[i];
    return out;
}

QStringList profileRow(const P4_survey_log_entry &e)
{
    // The sample count is shown as the record states it, even where surveySamples returns fewer.
    QStringList row = {QStringLiteral("%1/%2").arg(e.header.id).arg(e.group_id), dateText(e.header), timeText(e.header),
                       tenths(e.temperature), QString::number(e.num_samples), QString::number(e.scan_period)};
    return row + positionCells(e.gps);
}

// Decodes the bit field and the result code of one stabilisation. Any output pointer may be null.
// The outputs are not cleared first: pattern is appended to, and nuclide and result stay as they
// were when nothing matches, so callers pass empty strings.
void stabDecodeDetails(const P4_stab_log_entry *e, QString *pattern, QString *nuclide, QString *result)
{
    if (!e) return;
    const uint16_t f = e->pattern;
    auto append = [pattern](const char *t) {
        if (!pattern) return;
        if (!pattern->isEmpty()) *pattern += QLatin1Char(',');
        *pattern += QLatin1String(t);
    };
    // Bit 0 stands for the pair and hides the single bits: 0x0007 gives "U/Th", while 0x000E gives
    // "U,Th,Cs".
    if (f & 0x0001) {
        append("U/Th");
    } else {
        if (f & 0x0004) append("U");
        if (f & 0x0002) append("Th");
    }
    if (f & 0x0008) append("Cs");
    if (f & 0x0010) append("K");
    if (f & 0x0200) append("Fu");
    if (f & 0x0800) append("K/Po");
    // The nuclide has bits of its own, apart from the pattern's. There is no break, so the last
    // match in table order wins: 0x0120 has both K and Th set and gives "Th".
    if (nuclide) {
        const struct {
            uint16_t bit;
            const char *name;
        } nuclides[] = {{0x0100, "K"}, {0x0080, "Cs"}, {0x0040, "U"}, {0x0020, "Th"}, {0x0400, "Fu"}};
        for (const auto &n : nuclides)
            if (f & n.bit) *nuclide = QLatin1String(n.name);
    }
    if (result) {
        // Codes 1 to 248 have no text and leave the result as it was.
        if (e->result == 0)
            *result = QStringLiteral("OK");
        else if (e->result >= 249)
            *result = QLatin1String(kResults[e->result - 249]);
    }
}

// Used for the table. Code 255, "HV changed", shows its peaks there, whereas stabLine writes them
// for code 0 alone.
bool stabHasDetails(const P4_stab_log_entry &e) { return e.result == 0 || e.result == 255; }

QStringList stabRow(const P4_stab_log_entry &e)
{
    QString pattern, nuclide, result;
    stabDecodeDetails(&e, &pattern, &nuclide, &result);
    QStringList row = {QString::number(e.header.id), dateText(e.header),       timeText(e.header),
                       tenths(e.temperature),        QString::number(e.high_voltage), QString::number(e.gain),
                       QString::number(e.offset),    result};
    // Both branches add four cells, so each row has the twelve that stabColumns announces.
    if (stabHasDetails(e))
        row << fixed(e.found_peak, 2) << fixed(e.selected_peak, 2) << pattern << nuclide;
    else
        row << QString() << QString() << QString() << QString();
    return row;
}

QStringList assayRow(const P4_assay_log_entry &e)
{
    // Concentration and count rate share a cell: 2.5 and 15.5 give "2.5ppm/15.5cpm".
    auto pair = [](float c, float r) { return QStringLiteral("%1ppm/%2cpm").arg(fixed(c, 1), fixed(r, 1)); };
    QStringList row = {QString::number(e.header.id),
                       dateText(e.header),
                       timeText(e.header),
                       pair(e.total_conc, e.total_cpm),
                       pair(e.k_conc, e.k_cpm),
                       pair(e.u_conc, e.u_cpm),
                       pair(e.th_conc, e.th_cpm),
                       fixed(e.dose_rate, 3) + doseUnit(e.dose_unit)};
    return row + positionCells(e.gps);
}

QStringList identRow(const P4_ident_log_entry &e)
{
    QStringList row = {QString::number(e.header.id),     dateText(e.header),
                       timeText(e.header),               fixed(e.dose_rate, 1) + doseUnit(e.dose_unit),
                       QString::number(e.neutrons),      e.stabilized ? tr("Yes") : tr("No")};
    return row + positionCells(e.gps);
}

QStringList assayInformationColumns()
{
    return {tr("Stabilized"),  tr("Measure time"), tr("Live time"),  tr("Clock time"), tr("Temperature"),
            tr("high voltage"), tr("ADC gain"),    tr("ADC offset"), tr("Rel. fwhm")};
}

QStringList assayInformation(const P4_assay_log_entry &e)
{
    // Same order as assayInformationColumns. The temperature is printed as stored, not divided by
    // ten as in the profile and stab rows. The width is in hundredths of a percent: 745 becomes
    // "7.45%".
    return {e.stabilized ? tr("Yes") : tr("No"),
            QStringLiteral("%1s").arg(e.meas_time),
            QStringLiteral("%1ms").arg(e.live_time),
            QStringLiteral("%1ms").arg(e.clock_time),
            QStringLiteral("%1%2").arg(e.temperature).arg(QStringLiteral("\u00B0C")),
            QStringLiteral("%1V").arg(e.high_voltage),
            QStringLiteral("%1div").arg(e.adc_gain),
            QStringLiteral("%1div").arg(e.adc_offset),
            QStringLiteral("%1%").arg(fixed(double(e.fwhm) / 100.0, 2))};
}

QVector<QStringList> assayCalibration(const P4_assay_log_entry &e)
{
    // Gives 21 rows of three cells: 3 regions, 3 energy coefficients and 15 C values. The third
    // cell is filled for the regions only.
    QVector<QStringList> rows;
    const struct {
        const char *name;
        const uint16_t *roi;
    } rois[] = {{"ROI[K]", e.K_roi}, {"ROI[U]", e.U_roi}, {"ROI[Th]", e.Th_roi}};
    // The energies assume 3 keV per channel, the scale the linearisation writes, and not the
    // entry's own a0 to a2: channels 453 to 507 read as 1359 to 1521 keV.
    for (const auto &r : rois)
        rows.append({QLatin1String(r.name), QStringLiteral("%1 -%2ch").arg(r.roi[0]).arg(r.roi[1]),
                     QStringLiteral("%1 -%2keV").arg(r.roi[0] * 3).arg(r.roi[1] * 3)});
    const float a[3] = {e.a0, e.a1, e.a2};
    for (int i = 0; i < 3; ++i) rows.append({QStringLiteral("a[%1]").arg(i), fixed(a[i], 4), QString()});
    for (int i = 0; i < 15; ++i) rows.append({QStringLiteral("C[%1]").arg(i), fixed(e.C[i], 4), QString()});
    return rows;
}

QStringList identInformationColumns()
{
    return {tr("Measure time"), tr("Live time"), tr("Clock time"), tr("Temperature"),
            tr("high voltage"), tr("ADC gain"),  tr("ADC offset")};
}

QStringList identInformation(const P4_spect_log_entry &s)
{
    // These values come from the spectrum record of an identification, which is fetched separately
    // from the entry with its peaks and nuclides.
    return {QStringLiteral("%1s").arg(s.meas_time),
            QStringLiteral("%1ms").arg(s.live_time),
            QStringLiteral("%1ms").arg(s.clock_time),
            QStringLiteral("%1%2").arg(s.temperature).arg(QStringLiteral("\u00B0C")),
            QStringLiteral("%1V").arg(s.high_voltage),
            QStringLiteral("%1div").arg(s.adc_gain),
            QStringLiteral("%1div").arg(s.adc_offset)};
}

QStringList identPeakColumns()
{
    return {tr("Channel"), tr("Energy"), tr("Amplitude"), tr("Nuclide"), tr("Area"),
            tr("Rel. Fwhm"), tr("Left"), tr("Right"),     tr("BG a0"),   tr("BG a1")};
}

// A negative count becomes 0 and one that is too large stops at the array size, so loops up to
// this value stay inside e.peaks.
int peakCount(const P4_ident_log_entry &e) { return std::clamp<int32_t>(e.num_peaks, 0, P4_IDENT_PEAKS_MAX); }

int nuclideCount(const P4_ident_log_entry &e) { return std::clamp<int32_t>(e.num_nuclides, 0, P4_IDENT_NUCLIDES_MAX); }

QVector<QStringList> identPeaks(const P4_ident_log_entry &e)
{
    QVector<QStringList> rows;
    for (int i = 0; i < peakCount(e); ++i) {
        const P4_ident_peak &p = e.peaks[i];
        double rel;
        // Width relative to position: a fwhm of 15 at position 200 gives "7.5%". At position 0 the
        // cell is empty.
        const QString relText = ratio(100.0 * double(p.fwhm), double(p.position), &rel) ? general(rel) + QLatin1Char('%') : QString();
        // The nuclide cell stays empty; it only holds the place for its heading.
        rows.append({fixed(p.position, 1), fixed(p.energy, 1), general(p.amplitude), QString(), general(p.area), relText,
                     QString::number(p.left), QString::number(p.right), fixed(p.bg_a0, 3), general(p.bg_a1)});
    }
    return rows;
}

QString nuclideLabel(const P4_ident_nuclide &n)
{
    // Zero-filled, so a lookup that writes nothing still leaves a valid empty string.
    char name[NUCLIDE_NAME_SIZE] = {0};
    char type[NUCLIDE_TYPE_SIZE] = {0};
    get_nuclide_name(n.nuclide_id, name, sizeof name);
    get_nuclide_type(n.nuclide_id, type, sizeof type);
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(name), QString::fromLatin1(type));
}

QStringList identNuclide(const P4_ident_log_entry &e, int k)
{
    // An index outside the entry's nuclides gives an empty list. Passing this test also means
    // nuclide 0, needed below, is there.
    if (k < 0 || k >= nuclideCount(e)) return {};
    const P4_ident_nuclide &n = e.nuclides[k];
    double amount;
    // Amounts are percentages of the first nuclide's: 10 against 40 shows 25. If the first amount
    // is 0, the cell is empty.
    return {nuclideLabel(n), general(n.area),
            ratio(100.0 * double(n.amount), double(e.nuclides[0].amount), &amount) ? general(amount) : QString()};
}

QString profileLine(const P4_survey_log_entry &e)
{
    const P4_log_header &h = e.header;
    // Each arg() call fills the lowest numbers still open, so the order of the calls must follow
    // the format. Id 12, temperature 215, 30 samples and period 2 give "12: 2024/03/09 08:05:07
    // 21.5 30 02".
    QString line = QStringLiteral("%1: %2/%3/%4 %5:%6:%7 %8 %9 %10")
                       .arg(h.id)
                       .arg(h.year, 4, 10, QLatin1Char('0'))
                       .arg(two(h.month), two(h.day), two(h.hour), two(h.minute), two(h.second))
                       .arg(fixed(double(e.temperature) / 10.0, 1, 5), two(e.num_samples), two(e.scan_period));
    line += QStringLiteral("%1  ").arg(exportPosition(e.gps));
    QStringList samples;
    // Samples are padded to three characters, so 7, 12 and 130 are written as "  7, 12,130".
    for (int v : surveySamples(e)) samples << QStringLiteral("%1").arg(v, 3);
    return line + samples.join(QLatin1Char(',')) + QLatin1Char('\n');
}

QString stabLine(const P4_stab_log_entry &e)
{
    QString pattern, nuclide, result;
    stabDecodeDetails(&e, &pattern, &nuclide, &result);
    QString line = QStringLiteral("%1: %2 %3 %4 %5 %6 %7 %8 ")
                       .arg(e.header.id)
                       .arg(dateText(e.header), timeText(e.header), fixed(double(e.temperature) / 10.0, 1))
                       .arg(e.high_voltage)
                       .arg(e.gain)
                       .arg(e.offset)
                       .arg(result);
    // Other codes end the line after the result text, so lines differ in their number of fields.
    if (e.result == 0)
        line += QStringLiteral("%1 %2 %3 %4").arg(fixed(e.found_peak, 2), fixed(e.selected_peak, 2), pattern, nuclide);
    return line + QLatin1Char('\n');
}

QString assayLine(const P4_assay_log_entry &e)
{
    const P4_log_header &h = e.header;
    // The count rates shown in the table are not written. The dose rate is right-aligned in eight
    // characters with its unit directly behind: 0.125 becomes "   0.125nGy/h".
    return QStringLiteral("%1: %2/%3/%4 %5:%6:%7 %8%9 ")
               .arg(h.id)
               .arg(h.year, 4, 10, QLatin1Char('0'))
               .arg(two(h.month), two(h.day), two(h.hour), two(h.minute), two(h.second), fixed(e.dose_rate, 3, 8),
                    doseUnit(e.dose_unit)) +
           QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(fixed(e.total_conc, 1), fixed(e.k_conc, 1), fixed(e.u_conc, 1), fixed(e.th_conc, 1),
                    exportPosition(e.gps));
}

// Builds several lines for one entry: a head line, two lines per peak and one per nuclide.
QString identBlock(const P4_ident_log_entry &e)
{
    QString out = QStringLiteral("%1 %2 %3 %4%5%6 %7 ")
                      .arg(e.header.id)
                      .arg(dateText(e.header), timeText(e.header), fixed(e.dose_rate, 1, 5), doseUnit(e.dose_unit))
                      .arg(e.neutrons)
                      .arg(exportPosition(e.gps));
    // The head line has no line break yet, so the peak count ends that same line.
    out += QStringLiteral("       Peaks:%1\n").arg(peakCount(e));
    for (int i = 0; i < peakCount(e); ++i) {
        const P4_ident_peak &p = e.peaks[i];
        double rel;
        const QString relText = ratio(100.0 * double(p.fwhm), double(p.position), &rel) ? fixed(rel, 1) : QString();
        // The percent sign belongs to the format, so it is written even when the ratio is empty.
        // The number in brackets is the peak's index, counted from 0.
        out += QStringLiteral("          [%1]: %2ch %3 %4 a%5 %6%\n")
                   .arg(i)
                   .arg(fixed(p.position, 1), fixed(p.energy, 1), fixed(p.amplitude, 1), fixed(p.area, 1), relText);
        out += QStringLiteral("                %1ch %2ch %3 %4 flags=%5\n")
                   .arg(p.left)
                   .arg(p.right)
                   .arg(fixed(p.bg_a0, 3), fixed(p.bg_a1, 3))
                   .arg(int(p.flags));
    }
    out += QStringLiteral("       Nuclides:%1\n").arg(nuclideCount(e));
    for (int k = 0; k < nuclideCount(e); ++k) {
        const P4_ident_nuclide &n = e.nuclides[k];
        char name[NUCLIDE_NAME_SIZE] = {0};
        char type[NUCLIDE_TYPE_SIZE] = {0};
        get_nuclide_name(n.nuclide_id, name, sizeof name);
        get_nuclide_type(n.nuclide_id, type, sizeof type);
        double amount;
        // Rounded to whole percent here, while the table shows up to six significant digits.
        const QString share = ratio(100.0 * double(n.amount), double(e.nuclides[0].amount), &amount) ? fixed(amount, 0) : QString();
        out += QStringLiteral("                %1 %2 %3% %4 %5")
                   .arg(QString::fromLatin1(name), QString::fromLatin1(type), share, fixed(n.area, 0), fixed(n.amount, 0));
        out += QStringLiteral("   [");
        // 255 marks an unused place in the list: 0, 2 and 255 are written as " 0  2 ".
        for (uint8_t index : n.peaks)
            if (index != 255) out += QStringLiteral(" %1 ").arg(index);
        out += QStringLiteral(" ]\n");
    }
    return out;
}

// Id 42 gives "00000042.spc". Longer ids are not cut, so different ids never share a name.
QString spectrumFileName(uint32_t id) { return QStringLiteral("%1.spc").arg(id, 8, 10, QLatin1Char('0')); }

} // namespace bw35log
