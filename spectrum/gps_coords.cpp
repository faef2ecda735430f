#include "spectrum/gps_coords.h"

#include <QChar>

#include <cmath>

namespace {

double unpackCoordinate(uint32_t word)
{
    const uint32_t ddmm = word & 0x1FFFFu;
    const uint32_t fraction = (word >> 17) & 0x3FFFu;
    return static_cast<double>(ddmm / 100) +
           (static_cast<double>(ddmm % 100) + static_cast<double>(fraction) / 10000.0) / 60.0;
}

} // namespace

void getGpxCoords(const PXX_gps_coords *coords, double *latitude, double *longitude)
{
    if (!coords) return;
    const double lat = unpackCoordinate(coords->latitude);
    const double lon = unpackCoordinate(coords->longitude);
    if (latitude) *latitude = (coords->flags & 0x80u) ? lat : -lat;
    if (longitude) *longitude = (coords->flags & 0x100u) ? lon : -lon;
}

QString formatGpsCoords(double degrees, int kind)
{
    // A record without a fix may hold anything; never convert a non-number.
    const double a = std::isfinite(degrees) ? std::fabs(degrees) : 0.0;
    // Rounded once to hundredths of a second and then split, so that the seconds
    // stay below 60 and a position just under a whole minute carries into the
    // minutes and degrees (16.2666666 as a float is 16 16' 0.00", not 15' 60.00").
    double hundredths = std::round(a * 360000.0);
    if (!std::isfinite(hundredths)) hundredths = 0; // no angle at all
    const double inDegree = std::fmod(hundredths, 360000.0);
    const double whole = (hundredths - inDegree) / 360000.0;
    const double minutes = std::floor(inDegree / 6000.0);
    const double seconds = (inDegree - minutes * 6000.0) / 100.0;
    QString letter;
    if (kind == 1) letter = degrees < 0 ? QStringLiteral("S") : QStringLiteral("N");
    else if (kind == 0) letter = degrees < 0 ? QStringLiteral("W") : QStringLiteral("E");
    return QStringLiteral("%1%2%3'%4%5")
        .arg(QString::number(whole, 'f', 0), QString(QChar(0x00B0)), QString::number(minutes, 'f', 0),
             QString::number(seconds, 'f', 2), letter);
}

bool hasPosition(double latitude, double longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return false;
    if (std::fabs(latitude) > 90 || std::fabs(longitude) > 180) return false;
    return latitude != 0 || longitude != 0;
}

// Adding 0 turns a negative zero into 0.
QString degreesText(double degrees) { return QString::number(degrees + 0.0, 'f', 6); }
