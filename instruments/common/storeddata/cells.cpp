/*
 * Turns raw record values into the texts of table cells and export fields. Times become a
 * QDateTime first and are then formatted in the C locale, while a GPS status word is split into
 * fix code and HDOP before both are joined into one text. The functions keep no state, so they can
 * be called in any order.
 */
#include "instruments/common/storeddata/cells.h"

#include "spectrum/gps_coords.h"

#include <QLocale>

namespace storeddata {

QDateTime fromSeconds(uint32_t seconds, Qt::TimeSpec spec)
{
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), spec);
}

QDateTime fromMilliseconds(int64_t milliseconds, Qt::TimeSpec spec)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(milliseconds), spec);
}

// QDateTime::toString(format) follows the system locale (its digits, names and
// AM/PM texts); records and exports read the same on every machine.
QString dateCell(const QDateTime &time, const QString &dateFormat) { return QLocale::c().toString(time, dateFormat); }

QString timeCell(const QDateTime &time, const QString &timeFormat) { return QLocale::c().toString(time, timeFormat); }

QString dateTimeField(const QDateTime &time, const QString &dateFormat)
{
    return dateCell(time, dateFormat) + timeCell(time, QStringLiteral(" hh:mm:ss"));
}

QString gpsCell(double degrees, bool latitude, int format, int width, int decimals)
{
    // Tested before the zero case, so an unknown format gives an empty cell even for 0 degrees.
    if (format != GpsDegreesMinutesSeconds && format != GpsDecimalDegrees) return QString();
    if (degrees == 0) return QStringLiteral("-");
    if (format == GpsDegreesMinutesSeconds) return formatGpsCoords(degrees, latitude ? 1 : 0);
    // The width is a minimum, padded with blanks: by default 1.5 becomes " 1.50000000".
    return QStringLiteral("%1").arg(degrees, width, 'f', decimals);
}

QString gpsFixText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("GPS fix");
    case 2: return QStringLiteral("DGPS fix");
    case 3: return QStringLiteral("PPS fix");
    case 4: return QStringLiteral("RTK");
    case 5: return QStringLiteral("Float RTK");
    case 6: return QStringLiteral("Dead reckoning mode");
    case 7: return QStringLiteral("Manual input mode");
    case 8: return QStringLiteral("Simulation mode");
    case 9: return QStringLiteral("SBAS");
    default: return QStringLiteral("INVALID");
    }
}

int gpsFixCode(int32_t word) { return int(uint32_t(word) & 0x3Fu); }

// Unsigned, so the shift brings in no sign bits: word 7873 gives code 1 and 7873 >> 6 = 123, an
// HDOP of 1.23.
float gpsHdop(int32_t word) { return float((uint32_t(word) >> 6) & 0x7FFFu) / 100.0f; }

QString gpsStatusCell(int32_t word)
{
    const int code = gpsFixCode(word);
    // Six significant digits without trailing zeros: 1.20 reads "1.2", where gpsFlagsCell gives
    // "1.20".
    return QStringLiteral("%1(%2) - %3").arg(gpsFixText(code)).arg(code).arg(double(gpsHdop(word)), 0, 'g', 6);
}

QString gpsFlagsCell(int32_t word)
{
    const int code = gpsFixCode(word);
    return QStringLiteral("%1(%2) - %3").arg(gpsFixText(code)).arg(code).arg(double(gpsHdop(word)), 4, 'f', 2);
}

QString zeroFilled(double value, int width, int decimals)
{
    // The width counts sign and point: -1.5 with 12 and 8 gives "-01.50000000".
    return QString::asprintf("%0*.*f", width, decimals, value);
}

} // namespace storeddata
