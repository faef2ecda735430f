/*
 * Decodes one induced-polarisation payload into an IpMeasurement and turns that struct into the
 * texts and numbers for the tables, the curve and the export. ipMeasurement alone touches the
 * payload bytes and bounds the window and sample counts, so the functions after it index the
 * vectors without checks of their own. They take the struct by const reference, share no state and
 * can run in any order. Delays and taus are multiplied by 1000 where they are shown in ms, while
 * measureTime and the user windows are printed as stored.
 */
#include "instruments/qx07/qx07_ip.h"

#include "instruments/common/exports/files.h"

#include <algorithm>
#include <cstddef>

namespace qx07 {

namespace {

// Both limits match the array lengths in QX07_ip_meas. A larger window limit would make
// ipMeasurement read window values as window times, since the two arrays lie back to back.
const int kMaxWindows = 100;
const int kMaxSamples = 16000;

// Numbers in their shortest form (six significant digits); a negative zero is 0.
QString shortest(double v) { return QString::number(v + 0.0); }
// Adding 0.0 turns -0.0 into +0.0 and leaves other values as they are.
QString fixed(double v, int decimals) { return QString::number(v + 0.0, 'f', decimals); }
// A float as a text stream writes it.
QString streamed(float v) { return QString::number(double(v) + 0.0, 'g', 6); }
QString yesNo(bool v) { return QLatin1String(v ? "Yes" : "No"); }
QString sizeUnit(const IpMeasurement &ip) { return QLatin1String(ip.inch ? "inch" : "cm"); }
QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Ohms below 1000 as they are, then in k and M.
QString scaledOhms(float v, int width)
{
    // The unit is chosen before rounding, so 999.96 still prints as "1000.0", while 1500 gives
    // "1.5k" and 2500000 gives "2.5M". The width pads just the branch below 1000.
    if (v <= 0) return QStringLiteral("n/a");
    if (v < 1000) return QStringLiteral("%1").arg(double(v), width, 'f', 1);
    if (v < 1000000) return fixed(double(v) / 1000, 1) + QLatin1Char('k');
    return fixed(double(v) / 1000000, 1) + QLatin1Char('M');
}

QString plusMinus(float value, float error) { return fixed(value, 2) + QStringLiteral(" +/- ") + fixed(error, 3); }

} // namespace

IpMeasurement ipMeasurement(const View &whole)
{
    // Cutting the view to the struct's size keeps anything behind the raw array out of the size
    // sums below. A shorter payload is accepted, since a field that is not wholly there reads as
    // 0.
    const View p = whole.sub(0, kIpWorkArea);
    IpMeasurement ip;
    ip.mIp = p.f32(offsetof(QX07_ip_meas, mIp));
    ip.mxFit = p.f32(offsetof(QX07_ip_meas, mxFit));
    ip.mx = p.f32(offsetof(QX07_ip_meas, mx));
    ip.mUser = p.f32(offsetof(QX07_ip_meas, mUser));
    ip.mxFitError = p.f32(offsetof(QX07_ip_meas, mxFitError));
    ip.mxError = p.f32(offsetof(QX07_ip_meas, mxError));
    ip.mUserError = p.f32(offsetof(QX07_ip_meas, mUserError));
    for (int i = 0; i < 3; ++i) {
        ip.tau[i] = p.f32(offsetof(QX07_ip_meas, tau) + 4 * i);
        ip.exponent[i] = p.f32(offsetof(QX07_ip_meas, exponent) + 4 * i);
    }
    ip.sampleLength = p.f32(offsetof(QX07_ip_meas, sampleLength));
    ip.sampleDiameter = p.f32(offsetof(QX07_ip_meas, sampleDiameter));
    ip.halfCore = p.u16(offsetof(QX07_ip_meas, halfCore)) != 0;
    ip.inch = p.u16(offsetof(QX07_ip_meas, inchUnits)) != 0;
    ip.current = p.u32(offsetof(QX07_ip_meas, current));
    ip.voltage = p.u32(offsetof(QX07_ip_meas, voltage));
    ip.resistance = p.f32(offsetof(QX07_ip_meas, resistance));
    ip.resistivity = p.f32(offsetof(QX07_ip_meas, resistivity));
    ip.measureTime = p.u16(offsetof(QX07_ip_meas, measureTime));
    ip.deltaT = p.f32(offsetof(QX07_ip_meas, deltaT));
    ip.proMode = p.u16(offsetof(QX07_ip_meas, proMode)) != 0;
    ip.stacks = p.u32(offsetof(QX07_ip_meas, stacks));
    ip.userWindow1 = p.u32(offsetof(QX07_ip_meas, userWindow1));
    ip.userWindow2 = p.u32(offsetof(QX07_ip_meas, userWindow2));
    ip.t0 = p.f32(offsetof(QX07_ip_meas, t0));
    ip.fitCalculation = p.i32(offsetof(QX07_ip_meas, fitCalculation)) != 0;
    ip.totalTau = p.f32(offsetof(QX07_ip_meas, totalTau));

    // The stated count is capped at 100, then lowered until the last window value fits.
    // windowValue lies behind windowTime, so a value that fits has its time too. A 700-byte
    // payload that states 20 windows keeps 3: the values start at 688 and 12 bytes remain.
    int windows = std::min<int>(p.u16(offsetof(QX07_ip_meas, windowCount)), kMaxWindows);
    while (windows > 0 && !p.holds(offsetof(QX07_ip_meas, windowValue) + 4 * (windows - 1), 4)) --windows;
    // Times and values are appended in pairs, so both vectors have the same length. ipWindowRows
    // and ipWindowText rely on this when they index windowValue by the size of windowTime.
    for (int i = 0; i < windows; ++i) {
        ip.windowTime << p.f32(offsetof(QX07_ip_meas, windowTime) + 4 * i);
        ip.windowValue << p.f32(offsetof(QX07_ip_meas, windowValue) + 4 * i);
    }
    // The division drops an odd last byte: 1653 bytes leave 5 from offset 1648 on, so 2 samples.
    // The max keeps a payload that ends inside the fixed part from giving a negative count.
    const qint64 held = std::max<qint64>(0, p.size() - qint64(offsetof(QX07_ip_meas, raw))) / 2;
    // The 32-bit length is widened first, so a huge stated value cannot turn negative. The result
    // is at most 16000 and fits the int that resize takes.
    const qint64 samples = std::min<qint64>({qint64(p.u32(offsetof(QX07_ip_meas, dataLength))), kMaxSamples, held});
    ip.raw.resize(int(samples));
    for (int i = 0; i < ip.raw.size(); ++i) ip.raw[i] = p.u16(offsetof(QX07_ip_meas, raw) + 2 * i);
    return ip;
}

QList<QStringList> ipStandardRows(const IpMeasurement &ip)
{
    // 1000 itself stays in uA here and 1001 becomes "1.001 mA"; ipExportFields already changes at
    // 1000, which it writes as "1 mA". Dividing by 1000.0 keeps the fraction that an integer
    // division would lose.
    const QString current = ip.current <= 1000 ? QStringLiteral("%1 uA").arg(ip.current)
                                               : QStringLiteral("%1 mA").arg(shortest(ip.current / 1000.0));
    return {
        {QStringLiteral("M x"), QStringLiteral("%1 +/- %2 mV/V").arg(fixed(ip.mx, 2), shortest(ip.mxError))},
        {QStringLiteral("Mx Fit"),
         QStringLiteral("%1 +/- %2 mV/V ")
             .arg(shortest(ip.mxFit < 0.000001f ? 0.0 : double(ip.mxFit)), shortest(ip.mxFitError))},
        {QStringLiteral("Total Tau"), QStringLiteral("%1 ms").arg(fixed(double(ip.totalTau) * 1000, 2))},
        {QStringLiteral("Resistance"), QStringLiteral("%1 ohm").arg(fixed(ip.resistance, 1))},
        {QStringLiteral("Resistivity"), QStringLiteral("%1 ohm.m").arg(fixed(ip.resistivity, 2))},
        {QStringLiteral("Voltage"), QStringLiteral("%1 V").arg(fixed(ip.voltage / 1000.0, 1))},
        {QStringLiteral("Current"), current},
        {QStringLiteral("Delta T"), QStringLiteral("%1 us").arg(shortest(double(ip.deltaT) * 1000000))},
        {QStringLiteral("Measure Time"), QStringLiteral("%1 ms").arg(ip.measureTime)},
        {QStringLiteral("Stacks"), QString::number(ip.stacks)},
        {QStringLiteral("Sample Diameter"), QStringLiteral("%1 %2").arg(shortest(ip.sampleDiameter), sizeUnit(ip))},
        {QStringLiteral("Sample Lenght"), QStringLiteral("%1 %2").arg(shortest(ip.sampleLength), sizeUnit(ip))},
        {QStringLiteral("Half Core"), yesNo(ip.halfCore)},
    };
}

// Each row has three cells, so the two leading rows end in an empty string. Windows are numbered
// from 1.
QList<QStringList> ipWindowRows(const IpMeasurement &ip)
{
    QList<QStringList> rows{
        {QStringLiteral("Delay time"), QStringLiteral("%1 ms").arg(shortest(double(ip.t0) * 1000)), QString()},
        {QStringLiteral("Window count"), QString::number(ip.windowTime.size()), QString()},
    };
    for (int i = 0; i < ip.windowTime.size(); ++i)
        rows << QStringList{QStringLiteral("Windows %1").arg(i + 1),
                            QStringLiteral("%1 ms").arg(shortest(double(ip.windowTime[i]) * 1000)),
                            QStringLiteral("%1 mV/V").arg(shortest(ip.windowValue[i]))};
    return rows;
}

// The rows are built whatever proMode says; a caller that wants them for pro mode alone has to
// test the flag itself.
QList<QStringList> ipProModeRows(const IpMeasurement &ip)
{
    QList<QStringList> rows;
    for (int i = 0; i < 3; ++i)
        rows << QStringList{QStringLiteral("Tau %1").arg(i + 1),
                            QStringLiteral("%1 ms").arg(fixed(double(ip.tau[i]) * 1000, 1))};
    const char *const exponents[3] = {"Exponent A", "Exponent B", "Exponent C"};
    for (int i = 0; i < 3; ++i) rows << QStringList{QLatin1String(exponents[i]), shortest(ip.exponent[i])};
    rows << QStringList{QStringLiteral("M user"), QStringLiteral("%1 mV/V").arg(fixed(ip.mUser, 2))}
         << QStringList{QStringLiteral("User window 1"), QStringLiteral("%1 ms").arg(ip.userWindow1)}
         << QStringList{QStringLiteral("User Window 2"), QStringLiteral("%1 ms").arg(ip.userWindow2)};
    return rows;
}

// The mean of the samples between the first one and the drop counts as 100 %. For 1000, 990, 1010,
// 500, 250 the threshold is 950 and the drop is at index 3, so the level is (990 + 1010) / 2 =
// 1000 and the curve is 50, 25.
QVector<float> ipCurve(const IpMeasurement &ip)
{
    const QVector<uint16_t> &s = ip.raw;
    const int n = s.size();
    if (n == 0) return {};
    const double threshold = 0.95 * s[0];
    // The first sample sets the threshold but stays out of the sum, which starts at index 1; that
    // is why the mean divides by k - 1.
    double sum = 0;
    int k = -1;
    for (int i = 1; i < n; ++i) {
        if (s[i] < threshold) {
            k = i;
            break;
        }
        sum += s[i];
    }
    double reference = sum;
    int start = 0;
    if (k >= 0) {
        start = k;
        // With no sample before the drop the first one is the level.
        reference = k < 2 ? double(s[0]) : sum / (k - 1);
    }
    QVector<float> curve;
    curve.reserve(n - start);
    for (int j = start; j < n; ++j) {
        // A sample above the level becomes 0, not more than 100. The test for a positive reference
        // prevents a division by 0 when the samples are all 0 or there is just one, as the sum is
        // 0 then.
        const double v = reference > 0 && s[j] <= reference ? 100.0 * s[j] / reference : 0.0;
        curve << float(v);
    }
    return curve;
}

// Titles and the fields of ipExportFields are matched by position alone, so a title added, moved
// or removed here needs the same change there.
QStringList ipExportTitles()
{
    return {QStringLiteral("Record_Id"),
            QStringLiteral("Date"),
            QStringLiteral("Time"),
            QStringLiteral("M IP [mV/V]"),
            QStringLiteral("Mx [mV/V]"),
            QStringLiteral("Mx Fit [mV/V]"),
            QStringLiteral("M User [mV/V]"),
            QStringLiteral("Resistivity[ohm.m]"),
            QStringLiteral("Resistance[ohm]"),
            QStringLiteral("Voltage [V]"),
            QStringLiteral("Current"),
            QStringLiteral("Total Tau"),
            QStringLiteral("Tau 1 [ms]"),
            QStringLiteral("Tau 2 [ms]"),
            QStringLiteral("Tau 3 [ms]"),
            QStringLiteral("A"),
            QStringLiteral("B"),
            QStringLiteral("C"),
            QStringLiteral("Sample Lenght"),
            QStringLiteral("Sample Diameter"),
            QStringLiteral("Sample Half Core"),
            QStringLiteral("Measure Time"),
            QStringLiteral("Stacks"),
            QStringLiteral("Delta T"),
            QStringLiteral("Data Lenght"),
            QStringLiteral("Windows count"),
            QStringLiteral("Pro Mode"),
            QStringLiteral("Fit calculation")};
}

// A value that does not apply is still written as a text, so the line keeps its 28 fields: "n/a"
// for the pro-mode values without proMode, for the fit without fitCalculation and for an mx of 0.
QStringList ipExportFields(const IpMeasurement &ip, const Header &h)
{
    const QString na = QStringLiteral("n/a");
    QString current;
    if (ip.current == 0)
        current = QStringLiteral("0");
    else if (ip.current > 999)
        current = shortest(ip.current / 1000.0) + QStringLiteral(" mA");
    else
        current = QString::number(ip.current) + QStringLiteral(" uA");
    const auto size = [&](float v) {
        return v > 0 ? shortest(v) + QLatin1Char(' ') + sizeUnit(ip) : QStringLiteral("-");
    };
    QStringList f;
    // The second is not padded, unlike the hour and minute: 7 March 2019 at 09:05:07 gives
    // "07.03.2019" and "09:05:7".
    f << QString::number(h.id)
      << QStringLiteral("%1.%2.%3").arg(twoDigits(h.day), twoDigits(h.month), QString::number(h.year))
      << QStringLiteral("%1:%2:%3").arg(twoDigits(h.hour), twoDigits(h.minute), QString::number(h.second))
      << (ip.proMode ? fixed(ip.mIp, 2) : na) << (ip.mx != 0 ? plusMinus(ip.mx, ip.mxError) : na)
      << (ip.fitCalculation ? plusMinus(ip.mxFit, ip.mxFitError) : na)
      << (ip.proMode ? plusMinus(ip.mUser, ip.mUserError) : na) << scaledOhms(ip.resistivity, 3)
      << scaledOhms(ip.resistance, 0) << fixed(ip.voltage / 1000.0, 1) << current
      << streamed(ip.totalTau * 1000.0f) + QStringLiteral(" ms");
    // The titles of these columns already name ms, so the fields are bare whole numbers padded to
    // two characters: 0.005 gives " 5".
    for (int i = 0; i < 3; ++i)
        f << (ip.proMode ? QStringLiteral("%1").arg(double(ip.tau[i] * 1000.0f) + 0.0, 2, 'f', 0) : na);
    for (int i = 0; i < 3; ++i) f << (ip.proMode ? streamed(ip.exponent[i]) : na);
    // Delta T changes its unit at one millisecond: 0.0005 gives "500 us" and 0.002 gives "2 ms".
    // The data length and window count are the vector sizes, so they tell what was read and not
    // what the payload stated.
    f << size(ip.sampleLength) << size(ip.sampleDiameter) << yesNo(ip.halfCore) << QString::number(ip.measureTime)
      << QString::number(ip.stacks)
      << (ip.deltaT < 0.001f ? streamed(ip.deltaT * 1000000.0f) + QStringLiteral(" us")
                             : streamed(ip.deltaT * 1000.0f) + QStringLiteral(" ms"))
      << QString::number(ip.raw.size()) << QString::number(ip.windowTime.size()) << yesNo(ip.proMode)
      << yesNo(ip.fitCalculation);
    return f;
}

QString ipRawText(const IpMeasurement &ip)
{
    QString out;
    // Six characters are the most a line takes: five digits for 65535 and the line end.
    out.reserve(ip.raw.size() * 6);
    for (uint16_t s : ip.raw) out += QString::number(s) + QLatin1Char('\n');
    return out;
}

QString ipWindowText(const IpMeasurement &ip, const QString &delimiter)
{
    exports::CsvLine first(delimiter);
    first << QStringLiteral("T0 [ms]") << streamed(ip.t0 * 1000.0f);
    QString out = first.joined() + QLatin1Char('\n');
    // Window times are scaled to ms like T0, the values are not. Without windows the T0 line is
    // the whole text.
    for (int i = 0; i < ip.windowTime.size(); ++i) {
        exports::CsvLine line(delimiter);
        line << QString::number(i + 1) << streamed(ip.windowTime[i] * 1000.0f) << streamed(ip.windowValue[i]);
        out += line.joined() + QLatin1Char('\n');
    }
    return out;
}

} // namespace qx07
