/*
 * Table-driven checks of how packed GPS words become degrees, how degrees and doses become text,
 * and how long msSleep blocks. The cases compare exact strings, so digit counts, unit prefixes and
 * hemisphere letters are all pinned. One GPS test instead sweeps whole minutes and allows for
 * float error by parsing the text back into seconds.
 */
#include "spectrum/dose_utils.h"
#include "spectrum/gps_coords.h"
#include "spectrum/time_utils.h"
#include "tests/spectrum/qstring_print.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const QString kDeg = QString(QChar(0x00B0));
// This is the micro sign U+00B5. The Greek letter mu, U+03BC, looks alike but would fail the
// string comparisons.
const QString kMicro = QString(QChar(0x00B5));

// Packs degrees times 100 plus minutes into the low 17 bits, and ten-thousandths of a minute above
// them. So word(4912, 5760) is 49 degrees 12.5760 minutes, or 49.2096 degrees. The largest
// fraction, 9999, ends at bit 30 and leaves bit 31 clear.
uint32_t word(uint32_t ddmm, uint32_t fraction)
{
    return ddmm | fraction << 17;
}

TEST(GpsCoords, Unpacks)
{
    // Flag 0x80 makes the latitude positive and 0x100 the longitude; a clear flag negates the
    // value.
    struct Case {
        uint32_t flags, lat, lon;
        double latitude, longitude;
    } cases[] = {
        {0x80 | 0x100, word(4912, 5760), word(1634, 0), 49.2096, 16 + 34.0 / 60},
        {0x100, word(4912, 5760), word(1634, 0), -49.2096, 16 + 34.0 / 60},
        {0x80, word(0, 0), word(17959, 9999), 0.0, -(179 + 59.9999 / 60)},
        {0, word(9000, 0), word(18000, 0), -90.0, -180.0},
        // Bits above the fields (bit 31) and other flag bits change nothing.
        {0xFFFFFFFF, word(4912, 5760) | 0x80000000u, word(1, 1), 49.2096, (1 + 0.0001) / 60},
    };
    for (const Case &c : cases) {
        PXX_gps_coords g{c.flags, c.lat, c.lon};
        // Starting far out of range makes an output that is never written fail the comparison.
        double lat = 1e9, lon = 1e9;
        getGpxCoords(&g, &lat, &lon);
        EXPECT_NEAR(lat, c.latitude, 1e-12);
        EXPECT_NEAR(lon, c.longitude, 1e-12);
    }
    // A null output pointer is skipped, and null coordinates leave the earlier 1.0 in place.
    PXX_gps_coords g{0x80, word(100, 0), 0};
    double lat = 0;
    getGpxCoords(&g, &lat, nullptr);
    EXPECT_DOUBLE_EQ(lat, 1.0);
    getGpxCoords(nullptr, &lat, &lat);
    EXPECT_DOUBLE_EQ(lat, 1.0);
}

TEST(GpsCoords, Formats)
{
    // Kind 1 picks N or S, kind 0 picks E or W, and kind 2 prints no letter. For 49.2096, 0.2096
    // degrees is 12.576 minutes, and 0.576 minutes is 34.56 seconds.
    struct Case {
        double degrees;
        int kind;
        QString text;
    } cases[] = {
        {49.2096, 1, "49" + kDeg + "12'34.56N"},
        {-49.2096, 1, "49" + kDeg + "12'34.56S"},
        {-0.5, 0, "0" + kDeg + "30'0.00W"},
        {16.5, 0, "16" + kDeg + "30'0.00E"},
        {16.5, 2, "16" + kDeg + "30'0.00"},
        {0.0, 1, "0" + kDeg + "0'0.00N"},
        // Seconds that round to 60.00 carry into the minutes and the degrees.
        {10.0 + 59.0 / 60 + 59.999 / 3600, 1, "11" + kDeg + "0'0.00N"},
        {10.0 + 58.0 / 60 + 59.995 / 3600, 1, "10" + kDeg + "59'0.00N"},
        {10.0 + 58.0 / 60 + 59.994 / 3600, 1, "10" + kDeg + "58'59.99N"},
        {-(179.0 + 59.0 / 60 + 59.9999 / 3600), 0, "180" + kDeg + "0'0.00W"},
        {double(16.0f + 16.0f / 60), 1, "16" + kDeg + "16'0.00N"},
        {std::numeric_limits<double>::quiet_NaN(), 0, "0" + kDeg + "0'0.00E"},
    };
    for (const Case &c : cases) EXPECT_EQ(formatGpsCoords(c.degrees, c.kind), c.text) << c.degrees;
}

// A position on a whole minute prints that minute and 0.00 seconds; stored as a
// float (as most instruments store it) it reads within the float's own error
// of that minute (a step of the float and the rounding to hundredths), and never
// as 60.00 seconds of the minute before.
TEST(GpsCoords, WholeMinutesNeverShowSixtySeconds)
{
    // "49°5'59.99N" -> seconds from the whole minute given.
    const auto secondsFrom = [](const QString &text, int d, int m) {
        const QStringList parts = text.split(QRegularExpression("[" + kDeg + "'NSEW]"), Qt::SkipEmptyParts);
        // Text that does not split into degrees, minutes and seconds returns a value no tolerance
        // accepts.
        if (parts.size() != 3) return 1e9;
        return (parts[0].toInt() - d) * 3600.0 + (parts[1].toInt() - m) * 60.0 + parts[2].toDouble();
    };
    int floats = 0, onTheMinute = 0;
    for (int d : {0, 1, 16, 49, 89, 90, 120, 179}) {
        for (int m = 0; m < 60; ++m) {
            const QString want = QString::number(d) + kDeg + QString::number(m) + "'0.00";
            const double exact = d + m / 60.0;
            EXPECT_EQ(formatGpsCoords(exact, 1), want + "N") << exact;
            // Negating zero gives -0.0, which is not below zero and therefore reads E.
            EXPECT_EQ(formatGpsCoords(-exact, 0), want + (m == 0 && d == 0 ? "E" : "W")) << exact;
            // The first value is rounded to float once, the second at each arithmetic step, so the
            // two can differ slightly.
            for (double v : {double(float(exact)), double(float(d) + float(m) / 60.0f)}) {
                const QString text = formatGpsCoords(v, 1);
                EXPECT_FALSE(text.contains("60.00")) << text.toStdString();
                const float f = float(v);
                // The gap to the next float, in arc seconds: near 179 degrees it is 2^-16 degrees,
                // about 0.055 seconds. The 0.005 added below covers rounding to hundredths.
                const double step = (double(std::nextafter(f, 1e9f)) - double(f)) * 3600.0;
                EXPECT_NEAR(secondsFrom(text, d, m), 0.0, step + 0.005) << text.toStdString();
                EXPECT_EQ(formatGpsCoords(-v, 0).chopped(1), text.chopped(1));
                ++floats;
                onTheMinute += text == want + "N";
            }
        }
    }
    EXPECT_EQ(floats, 8 * 60 * 2);
    // Most of them still read as the whole minute.
    EXPECT_GT(onTheMinute, floats / 2);
}

TEST(Dose, Formats)
{
    // Values below 10 print five decimals and larger ones four, and 1000 itself keeps its prefix.
    // Types 2 and 3 count tenths of a micro-unit, so 57.3 reads 5.73. With inSv 0, type 1 is also
    // scaled by 1.142, turning 2.5 into 2.855; an unknown type falls back to nGy.
    struct Case {
        float value;
        int type;
        int inSv;
        QString number, unit;
    } cases[] = {
        {850.5f, 0, 0, "850.5000", "nGy"},
        {1234.0f, 0, 0, "1.23400", kMicro + "Gy"},
        {2500000.0f, 1, 0, "2.85500", "mSv"},
        {2500000.0f, 1, 1, "2.50000", "mSv"},
        {57.3f, 2, 0, "5.73000", kMicro + "R"},
        {20000.0f, 2, 0, "2.00000", "mR"},
        {2e7f, 2, 0, "2.00000", "R"},
        {5.0f, 3, 0, "500.0000", "nrem"},
        {50.0f, 3, 0, "5.00000", kMicro + "rem"},
        {1000.0f, 0, 0, "1000.0000", "nGy"},
        {-3.0f, 0, 0, "-3.00000", "nGy"},
        {3.0f, 9, 0, "3.00000", "nGy"},
    };
    for (const Case &c : cases) {
        QString number, unit;
        formatDose(c.value, c.type, &number, &unit, c.inSv);
        EXPECT_EQ(number, c.number) << c.value << " " << c.type;
        EXPECT_EQ(unit, c.unit) << c.value << " " << c.type;
    }
    formatDose(1.0f, 0, nullptr, nullptr, 0);
}

TEST(Dose, MainFormats)
{
    // Here the value keeps its base unit however large it is. An unknown type still writes the
    // number but leaves the unit string alone, which the "keep" preset reveals.
    struct Case {
        float value;
        int type;
        QString number, unit;
    } cases[] = {
        {10.0f, 0, "10.0000", "nGy"},
        {2.5f, 1, "2.50000", "nSv"},
        {123456.0f, 2, "123456.0000", kMicro + "R"},
        {0.0f, 3, "0.00000", "nrem"},
        {1.0f, 7, "1.00000", "keep"},
    };
    for (const Case &c : cases) {
        QString number, unit = "keep";
        formatDoseMain(c.value, c.type, &number, &unit);
        EXPECT_EQ(number, c.number) << c.value;
        EXPECT_EQ(unit, c.unit) << c.value;
    }
}

TEST(MsSleep, WaitsAtLeastTheTimeGiven)
{
    QElapsedTimer t;
    t.start();
    msSleep(30);
    EXPECT_GE(t.elapsed(), 30);
    // No time, or less, is no sleep: a negative must not turn into one of 49 days.
    // Only a stall fails here, never a busy machine.
    t.restart();
    msSleep(0);
    msSleep(-5);
    // One limit covers both calls. Read as an unsigned 32-bit count, -5 would be 4294967291 ms.
    EXPECT_LT(t.elapsed(), 60000);
}

} // namespace
