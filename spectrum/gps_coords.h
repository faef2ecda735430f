#ifndef ORVANE_SPECTRUM_GPS_COORDS_H
#define ORVANE_SPECTRUM_GPS_COORDS_H

#include "device/pxx_gps_coords.h"

#include <QString>

// Unpacks a packed position into signed decimal degrees (south and west
// negative). Null pointers are ignored.
void getGpxCoords(const PXX_gps_coords *coords, double *latitude, double *longitude);

// Degrees, minutes and seconds with the hemisphere letter: kind 1 a latitude
// (N or S), kind 0 a longitude (E or W), any other kind no letter.
// 49.2096 as a latitude gives 49°12'34.56N. The value is rounded to hundredths
// of a second before it is split, so seconds never read 60.00.
QString formatGpsCoords(double degrees, int kind);

// Whether a record's position is a fix: both values finite numbers on the globe
// and not 0, 0, which is what a record without a fix holds.
bool hasPosition(double latitude, double longitude);

// An exported latitude or longitude: decimal degrees with 6 decimals (about
// 0.1 m), whatever the record's own precision.
QString degreesText(double degrees);

#endif
