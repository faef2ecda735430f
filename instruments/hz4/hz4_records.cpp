/*
 * Turns the instrument's status, running totals and measure-log entries into label and value rows,
 * table cells and file lines. The functions work from their arguments alone, keep no state and ask
 * nothing of the instrument, so they can be called in any order. The file text of an entry is
 * built on its table cells, which in turn take the fixed-width text fields through entryText().
 * Counts stored in an entry are limited to the size of its value array before they steer a loop.
 */
#include "instruments/hz4/hz4_records.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace hz4 {

namespace {

// Pads with zeros to two digits: 7 becomes "07", while 123 stays "123".
QString two(unsigned v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

// The counts come from the record itself. Cutting them to the array's dimensions keeps the loops
// of entryFileText() inside e.values.
int profiles(const P7_meas_entry &e) { return std::min<int>(e.profile_num, P7_PROFILES_MAX); }
int points(const P7_meas_entry &e) { return std::min<int>(e.point_num, P7_POINTS_MAX); }

} // namespace

QString chargerText(uint32_t charger)
{
    if (charger == 0) return QStringLiteral("OFF ");
    QString text;
    const struct {
        uint32_t bit;
        const char *token;
    } order[] = {{P7_CHARGER_DC, "DC "}, {P7_CHARGER_CE, "CE "}, {P7_CHARGER_CR, "CR "},
                 {P7_CHARGER_CH, "CH "}, {P7_CHARGER_CF, "CF "}};
    // There is no break, so a later match replaces an earlier one: a word with both the DC and the
    // CR bit gives "CR ".
    for (const auto &o : order)
        if (charger & o.bit) text = QString::fromLatin1(o.token);
    return text;
}

Rows deviceRows(const QString &model, const QString &serial, const QString &version, const P7_status *s,
                const QString &flash)
{
    // The text passed in is worked out even when there is no status, which is why v must refer to
    // a zeroed structure then and not to a null pointer. The labels stay in place and the values
    // are empty.
    const auto read = [s](const QString &text) { return s ? text : QString(); };
    const P7_status none{};
    const P7_status &v = s ? *s : none;
    Rows rows;
    rows << qMakePair(QStringLiteral("Model"), model);
    rows << qMakePair(QStringLiteral("Serial number"), serial.mid(4));
    rows << qMakePair(QStringLiteral("Version"), version);
    // Whole millions, cut and not rounded: 15931539 shows as "15 MB".
    rows << qMakePair(QStringLiteral("MSD memory size"),
                      read(QString::number(v.msd_size / 1000000u) + QStringLiteral(" MB")));
    rows << qMakePair(QStringLiteral("Charger state"), read(chargerText(v.charger)));
    rows << qMakePair(QStringLiteral("Temperature"), read(QStringLiteral("%1 oC ").arg(fixed(v.temperature, 1))));
    rows << qMakePair(QStringLiteral("Voltage"), read(QStringLiteral("%1 mV").arg(fixed(v.voltage, 1))));
    rows << qMakePair(QStringLiteral("Current"), read(QStringLiteral("%1 mA").arg(fixed(v.current, 1))));
    rows << qMakePair(QStringLiteral("Charge"), read(QStringLiteral("%1 mAHr").arg(fixed(v.charge, 1))));
    rows << qMakePair(QStringLiteral("Battery gauge"), read(QStringLiteral("%1%").arg(fixed(v.battery_gauge, 1))));
    rows << qMakePair(QStringLiteral("Flash status"), flash);
    return rows;
}

Rows spectrumRows(const Totals &t)
{
    // Dividing by at least 1 keeps a count of 0 from stopping the program. Both averages are
    // whole-number divisions: a sum of 10 over 4 spectra gives 2.
    const uint64_t n = std::max<uint64_t>(t.count, 1);
    const uint64_t avg1 = t.sum1 / n, avg2 = t.sum2 / n;
    // Single-precision products of the whole numbers, the averages already cut.
    const float rb = t.r * t.b;
    const auto f = [](float v) { return QString::number(double(v), 'f', 2); };
    // Six significant digits, so a large average changes to exponent form: 1234567 shows as
    // "1.23457e+06".
    const auto g = [](uint64_t v) { return QString::number(double(v), 'g', 6); };
    Rows rows;
    rows << qMakePair(QStringLiteral("Sec. Total 1"), QString::number(t.total1));
    rows << qMakePair(QStringLiteral("Sec. Total 2"), QString::number(t.total2));
    rows << qMakePair(QStringLiteral("Total 1"), QString::number(t.sum1));
    rows << qMakePair(QStringLiteral("Total 2"), QString::number(t.sum2));
    rows << qMakePair(QStringLiteral("Avg. Total 1"), g(avg1));
    rows << qMakePair(QStringLiteral("Avg. Total 2"), g(avg2));
    rows << qMakePair(QStringLiteral("Cal. Sec. Total 1"), f(float(t.total1) * (t.b * t.r)));
    rows << qMakePair(QStringLiteral("Cal. Sec. Total 2"), f(float(t.total2) * t.r));
    rows << qMakePair(QStringLiteral("Cal. Total 1"), f(rb * float(t.sum1)));
    rows << qMakePair(QStringLiteral("Cal. Total 2"), f(float(t.sum2) * t.r));
    rows << qMakePair(QStringLiteral("Cal. Avg. Total 1"), f(float(avg1) * rb));
    rows << qMakePair(QStringLiteral("Cal. Avg. Total 2"), f(float(avg2) * t.r));
    // Detector 1 is scaled by r and b, detector 2 by r alone. With r 2, b 0.5 and averages of 10
    // and 30 the result is 60 - 10, shown as "50.00".
    rows << qMakePair(QStringLiteral("Result"), f(float(avg2) * t.r - float(avg1) * rb));
    rows << qMakePair(QStringLiteral("Detector "), t.adc == 0 ? QStringLiteral("A") : QStringLiteral("B"));
    rows << qMakePair(QStringLiteral("Number of channels"), QString::number(t.channels));
    return rows;
}

QString entryText(const char *field, int width)
{
    // A field filled to its last byte has no terminating zero; the search stops at the width and
    // the whole field is taken.
    const void *nul = std::memchr(field, 0, size_t(width));
    return QString::fromLatin1(field, nul ? int(static_cast<const char *>(nul) - field) : width);
}

QStringList entryCells(const P7_meas_entry &e)
{
    return {QString::number(e.id),
            QStringLiteral("%1/%2/%3").arg(e.year, 4, 10, QLatin1Char('0')).arg(two(e.month), two(e.day)),
            QStringLiteral("%1:%2:%3").arg(two(e.hour), two(e.minute), two(e.second)),
            entryText(e.user_id, int(sizeof e.user_id)),
            entryText(e.meas_id, int(sizeof e.meas_id)),
            QString::number(e.units)};
}

QString pointCell(const P7_meas_entry &e, int profile, int point)
{
    // The limits are those of the array, not the entry's own counts. An index outside them gives
    // an empty cell.
    if (profile < 0 || profile >= P7_PROFILES_MAX || point < 0 || point >= P7_POINTS_MAX) return QString();
    const int32_t v = e.values[profile][point];
    return v == P7_NO_READING ? QStringLiteral("-") : QString::number(v);
}

QString entryFileText(const P7_meas_entry &e)
{
    const QStringList c = entryCells(e);
    // All six texts go in with one arg() call. Chained calls would take a "%2" inside a user or
    // measure id for a placeholder.
    QString out = QStringLiteral("%1 %2 %3 %4 %5 %6\n").arg(c[0], c[1], c[2], c[3], c[4], c[5]);
    for (int p = 0; p < profiles(e); ++p) {
        out += QStringLiteral("        ");
        for (int k = 0; k < points(e); ++k) {
            const int32_t v = e.values[p][k];
            // Both forms are seven characters wide, so the columns line up: 42 is written as four
            // blanks, "42" and one blank. A value longer than six characters widens its line.
            out += v == P7_NO_READING ? QStringLiteral("     - ") : QStringLiteral("%1 ").arg(v, 6);
        }
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace hz4
