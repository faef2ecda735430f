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
    const double whole = std::floor(a);
    const double m = (a - whole) * 60.0;
    const double minutes = std::floor(m);
    const float seconds = static_cast<float>((m - minutes) * 60.0);
    QString letter;
    if (kind == 1) letter = degrees < 0 ? QStringLiteral("S") : QStringLiteral("N");
    else if (kind == 0) letter = degrees < 0 ? QStringLiteral("W") : QStringLiteral("E");
    return QStringLiteral("%1%2%3'%4%5")
        .arg(QString::number(whole, 'f', 0), QString(QChar(0x00B0)), QString::number(minutes, 'f', 0),
             QString::number(static_cast<double>(seconds), 'f', 2), letter);
}
