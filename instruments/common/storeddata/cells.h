#ifndef ORVANE_INSTRUMENTS_COMMON_STOREDDATA_CELLS_H
#define ORVANE_INSTRUMENTS_COMMON_STOREDDATA_CELLS_H

// Cell texts the stored-data pages share: record times and positions.
//
//   fromSeconds / fromMilliseconds   a record time as a QDateTime (UTC or local)
//   dateCell, timeCell               the "Date" and "Time" cells ("hh:mm:ss")
//   dateTimeField                    the one-field form of the exports: the date,
//                                    a blank and "hh:mm:ss"
//   gpsCell                          a latitude or longitude: format 0 degrees,
//                                    minutes and seconds with the hemisphere
//                                    letter, 1 decimal degrees; exactly 0 is "-",
//                                    any other format an empty cell
//   gpsFixText, gpsStatusCell        the GPS status word beside a position: fix
//                                    quality in bits 0-5, HDOP x 100 in bits 6-20,
//                                    shown "%1(%2) - %3" (text, code, HDOP)
//   gpsFlagsCell                     the same with the HDOP as " 1.23" (the survey
//                                    tables' form: 2 decimals in 4 characters)
//   zeroFilled                       a number as printf's "%0<width>.<decimals>f":
//                                    zeros after the sign (-1.5 -> -1.50000000)

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace storeddata {

QDateTime fromSeconds(uint32_t seconds, Qt::TimeSpec spec = Qt::UTC);
QDateTime fromMilliseconds(int64_t milliseconds, Qt::TimeSpec spec = Qt::UTC);

QString dateCell(const QDateTime &time, const QString &dateFormat);
QString timeCell(const QDateTime &time, const QString &timeFormat = QStringLiteral("hh:mm:ss"));
QString dateTimeField(const QDateTime &time, const QString &dateFormat);

enum GpsFormat { GpsDegreesMinutesSeconds = 0, GpsDecimalDegrees = 1 };
QString gpsCell(double degrees, bool latitude, int format, int width = 11, int decimals = 8);

QString gpsFixText(int code);
int gpsFixCode(int32_t word);
float gpsHdop(int32_t word);
QString gpsStatusCell(int32_t word);
QString gpsFlagsCell(int32_t word);

QString zeroFilled(double value, int width, int decimals);

} // namespace storeddata

#endif
