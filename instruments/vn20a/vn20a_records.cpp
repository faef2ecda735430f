/*
 * Turns raw pallet, hole, assay, survey, log and spectrum records into table cells,
 * semicolon-separated lines, file names and spectrum text. The small formatters at the top feed
 * the row builders, whose value order has to stay in step with the header strings. For an assay
 * file, the main row and the depth texts are built separately and then put together by assayLine.
 * The functions keep no state between calls; a running survey count and a spectrum sum are held by
 * the caller. Counts inside records are reached by byte offset and copied out, so no aligned
 * pointer into a record is needed.
 */
#include "instruments/vn20a/vn20a_records.h"

#include "app/string_utils.h"
#include "instruments/common/storeddata/cells.h"
#include "protocols/hh_protocol.h"
#include "spectrum/gps_coords.h"

#include <QLocale>
#include <QVector>

#include <cstring>

namespace vn20arecords {

namespace {

const QString kSemicolon = QStringLiteral(";");

QString joined(std::initializer_list<QString> values)
{
    exports::CsvLine line(kSemicolon);
    for (const QString &v : values) line << v;
    return line.joined();
}

// A pallet's location and name, a log's text: the instrument's texts in a CSV line.
QString text(const QString &t) { return exports::CsvLine::guarded(t); }

} // namespace

// Eleven columns, in the order holeLine() writes its values; change both together.
const char kHolesHeader[] =
    "RecordID;Time;Location name;pallet name;Row;Column;Status;Latitude;Longitude;Altitude;Satellites";
// Twelve columns, filled by mainRow(). The hole variant below differs only in calling the seventh
// column survey time.
const char kPalletAssayHeader[] = "RecordId;Location name;Pallet name;Hole;Time;Depth[m];Assay time[s];K[%];U[ppm];"
                                  "Th[ppm];A-Index;Effective Dose Rate[uSv/h]";
const char kHoleAssayHeader[] = "RecordId;Location name;Pallet name;Hole;Time;Depth[m];Survey time[s];K[%];U[ppm];"
                                "Th[ppm];A-Index;Effective Dose Rate[uSv/h]";
const char kSurveyHeader[] = "RecordID;Count;Time;Gamma total";
const char kLogsHeader[] = "RecordID;Time;Text";

// The locale is fixed, so the computer's own settings do not change the files. 1234.5 with two
// decimals gives "1 234,50" with a no-break space, and the decimal comma cannot clash with the ";"
// separator.
QString float2Str(float value, int decimals)
{
    return QLocale(QLocale::Swedish, QLocale::Sweden).toString(double(value), 'f', decimals);
}

// Six significant digits with a decimal point in any locale: 1234567 becomes "1.23457e+06". A line
// that also uses float2Str() therefore holds both points and commas.
QString gForm(float value) { return QString::asprintf("%g", double(value)); }

QString dateTime(qint64 seconds)
{
    return storeddata::timeCell(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), QStringLiteral("MM/dd/yyyy hh:mm:ss"));
}

QString assayDateTime(qint64 seconds)
{
    return storeddata::timeCell(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

QString palletLocation(const P14_pallet_entry &p) { return hh::readText(p.location, int(sizeof p.location)); }
QString palletName(const P14_pallet_entry &p) { return hh::readText(p.name, int(sizeof p.name)); }
QString logText(const P14_log_entry &e) { return hh::readText(e.text, int(sizeof e.text)); }

QStringList palletCells(int id, const P14_pallet_entry &p)
{
    const QDateTime t = storeddata::fromSeconds(p.time);
    return {QString::number(id),
            storeddata::dateCell(t, QStringLiteral("MM/dd/yyyy")),
            storeddata::timeCell(t),
            palletLocation(p),
            palletName(p),
            QString::number(p.rows),
            QString::number(p.columns)};
}

QStringList logCells(int id, const P14_log_entry &e)
{
    const QDateTime t = storeddata::fromSeconds(e.time);
    return {QString::number(id), storeddata::dateCell(t, QStringLiteral("MM/dd/yyyy")), storeddata::timeCell(t),
            logText(e)};
}

QString palletLine(int id, const P14_pallet_entry &p)
{
    return joined({QString::number(id), dateTime(p.time), text(palletLocation(p)), text(palletName(p)),
                   gForm(p.value_72), QString::number(p.rows), QString::number(p.columns)});
}

QString palletFolder(const P14_pallet_entry &p)
{
    // Location and name go in through one two-argument arg() call, so a "%3" inside the location
    // is kept as text and not replaced by the name.
    return safeFileNamePart(QStringLiteral("%1_%2_%3").arg(p.number).arg(palletLocation(p), palletName(p)));
}

// Rows and columns count from 0 in the record and from 1 in the file: row 0, column 4 is written
// as 1 and 5. They are widened to 64 bits before 1 is added.
QString holeLine(int id, const P14_hole_entry &h, const QString &location, const QString &name)
{
    return joined({QString::number(id), dateTime(h.time), text(location), text(name),
                   QString::number(quint64(h.row) + 1), QString::number(quint64(h.column) + 1),
                   holeMeasured(h) ? QStringLiteral("Measured") : QStringLiteral("None"),
                   degreesText(double(h.latitude)), degreesText(double(h.longitude)), gForm(h.altitude),
                   QString::number(h.satellites)});
}

bool holeMeasured(const P14_hole_entry &h) { return h.status != 0; }

QString holeFolder(const P14_hole_entry &h)
{
    return QStringLiteral("row-%1_col-%2").arg(quint64(h.row) + 1).arg(quint64(h.column) + 1);
}

QString holeCell(const P14_hole_entry &h)
{
    // The ="..." form makes a spreadsheet keep the cell as text; a bare 3-5 could be turned into a
    // date.
    return QStringLiteral("=\"%1-%2\"").arg(quint64(h.row) + 1).arg(quint64(h.column) + 1);
}

QString serialLine(const QString &serial) { return QStringLiteral("VN-20 - S/N:") + serial.mid(4, 4); }

// count carries the numbering from one entry to the next, so entries must be passed in time order
// with the same t0. With *count at 720, the first line here is sample 721 at t0 + 720 seconds. A
// null count starts at 0 and hands nothing back.
QStringList surveyLines(int id, const P14_survey_entry &s, qint64 t0, int *count)
{
    QStringList out;
    int c = count ? *count : 0;
    const int n = P14_survey_samples(s);
    for (int i = 0; i < n; ++i) {
        ++c;
        uint32_t total;
        std::memcpy(&total, reinterpret_cast<const char *>(&s) + offsetof(P14_survey_entry, totals) + 4 * size_t(i),
                    sizeof total);
        out << QStringLiteral("%1;%2;%3;%4").arg(id).arg(c).arg(dateTime(t0 + c - 1)).arg(total);
    }
    if (count) *count = c;
    return out;
}

bool isMainAssay(const P14_assay_entry &a, int holeKey, int pallet)
{
    // The comparison is exact, so an assay at 0.01 m already counts as a depth assay.
    return a.hole_key == holeKey && a.pallet == pallet && a.depth == 0.0f;
}

float aIndex(float k, float u, float th)
{
    // Single precision throughout, in this order.
    volatile float partial = 0.104333f * k + 0.041167f * u;
    // Storing the partial sum in a volatile float rounds it before the thorium term is added,
    // which keeps extra precision from changing the last digits. For k 2, u 3, th 10: 0.332167 +
    // 0.203 = 0.535167, shown as "0,54".
    volatile float sum = partial + 0.0203f * th;
    return sum;
}

float effectiveDoseRate(float k, float u, float th)
{
    // Unlike aIndex(), this works in double and rounds to float once at the end. For k 2, u 3, th
    // 10: 0.0302 + 0.0195 + 0.029 = 0.0787.
    return float(0.0151 * double(k) + 0.0065 * double(u) + 0.0029 * double(th));
}

// The depth column comes from holeDepth, not from a.depth, which is 0 for a main assay. holeCell
// goes in as given, without the guarding that location and name get.
QString mainRow(int id, const P14_assay_entry &a, const QString &location, const QString &name, const QString &holeCell,
                float holeDepth)
{
    const float k = a.k.value, u = a.u.value, th = a.th.value;
    return joined({QString::number(id), text(location), text(name), holeCell, assayDateTime(a.time), gForm(holeDepth),
                   QString::number(a.measure_time), float2Str(k, 2), float2Str(u, 2), float2Str(th, 2),
                   float2Str(aIndex(k, u, th), 2), float2Str(effectiveDoseRate(k, u, th), 2)});
}

// A value of 1.5 with uncertainty 0.25 gives "1,50 +/- 0,25000". Below the limit the uncertainty
// is dropped and 0.5 gives "< 0,50 ", with the space before the empty part kept.
QString elementText(const P14_assay_element &e)
{
    const bool below = e.below_limit != 0;
    return QStringLiteral("%1%2 %3").arg(below ? QStringLiteral("< ") : QString(), float2Str(e.value, 2),
                                         below ? QString() : QStringLiteral("+/- %1").arg(float2Str(e.uncertainty, 5)));
}

QString depthText(const P14_assay_entry &a)
{
    // The leading ";" lets the texts of several depths be strung together without a separator.
    return QStringLiteral(";depth:%1m K[%]:%2 U[ppm]:%3 Th[ppm]:%4")
        .arg(gForm(a.depth), elementText(a.k), elementText(a.u), elementText(a.th));
}

QString depthSpectrumFile(const P14_assay_entry &a)
{
    return safeFileNamePart(QStringLiteral("assay_spect_depth_%1m.spc").arg(gForm(a.depth)));
}

QString assayLine(const QString &mainRow, const QString &depthTexts)
{
    // With no depth texts the line ends in ";;". Otherwise their own leading ";" follows, leaving
    // two empty cells between the main row and the first depth.
    return QStringLiteral("%1;;%2").arg(mainRow, depthTexts);
}

QString logLine(int id, const P14_log_entry &e)
{
    return joined({QString::number(id), dateTime(e.time), text(logText(e))});
}

QString spectrumText(const P14_hole_spectrum &s)
{
    // spc.counts only points into this vector, so it has to live until spcText() has returned.
    QVector<int32_t> counts(1024);
    std::memcpy(counts.data(), reinterpret_cast<const char *>(&s) + offsetof(P14_hole_spectrum, counts),
                sizeof s.counts);
    exports::SpcSpectrum spc;
    // The casts keep the bits; signedTimes and unsignedCounts below tell the writer how to read
    // them, so a count above 2147483647 does not come out negative.
    spc.liveTime = uint64_t(s.live_time);
    spc.clockTime = uint64_t(s.clock_time);
    spc.counts = counts.constData();
    spc.channels = counts.size();
    spc.fwhm = double(s.fwhm);
    for (int i = 0; i < 3; ++i) spc.a[i] = double(s.calibration[i]);
    exports::SpcStyle style;
    style.fwhm = exports::SpcStyle::AlwaysDivide;
    style.finalLineEnd = true;
    style.unsignedCounts = true;
    style.signedTimes = true;
    return exports::spcText(spc, style);
}

// Everything must start at zero because add() accumulates in place.
SpectrumSum::SpectrumSum() { std::memset(&sum, 0, sizeof sum); }

void SpectrumSum::add(const P14_hole_spectrum &s)
{
    // Adding as unsigned makes an overflow wrap, where signed addition would be undefined
    // behaviour.
    sum.clock_time = int64_t(uint64_t(sum.clock_time) + uint64_t(s.clock_time));
    sum.live_time = int64_t(uint64_t(sum.live_time) + uint64_t(s.live_time));
    for (int i = 0; i < 1024; ++i) {
        uint32_t a, b;
        std::memcpy(&a, reinterpret_cast<const char *>(&sum) + offsetof(P14_hole_spectrum, counts) + 4 * size_t(i), 4);
        std::memcpy(&b, reinterpret_cast<const char *>(&s) + offsetof(P14_hole_spectrum, counts) + 4 * size_t(i), 4);
        // Wraps at 32 bits: 4294967295 + 2 leaves 1.
        a += b;
        std::memcpy(reinterpret_cast<char *>(&sum) + offsetof(P14_hole_spectrum, counts) + 4 * size_t(i), &a, 4);
    }
    // Width and calibration are replaced, not averaged, so the order of the add() calls decides
    // which spectrum's values the sum carries.
    sum.fwhm = s.fwhm;
    std::memcpy(reinterpret_cast<char *>(&sum) + offsetof(P14_hole_spectrum, calibration),
                reinterpret_cast<const char *>(&s) + offsetof(P14_hole_spectrum, calibration), sizeof s.calibration);
}

} // namespace vn20arecords
