#ifndef ORVANE_INSTRUMENTS_COMMON_PARAMS_MASTER_SERIAL_H
#define ORVANE_INSTRUMENTS_COMMON_PARAMS_MASTER_SERIAL_H

// The Master serial number of the parameter pages (MASTER mode): the five
// characters entered replace characters 3 to 7 of the serial number read when the
// page opened, and characters 1 and 2 become "00". Only a serial read whole at
// opening (eight ASCII letters or digits) takes a new tail; an entry of another
// length, or such a serial, is refused with "Invalid Master serial number!" on
// "DEVICES". A tail the instrument already has sends nothing.

#include <QString>

class P3Protocol;

namespace params {

bool isMasterSerial(const QString &serial);
// Sends the new serial number when it differs and logs the result on "DEVICES".
void applyMasterSerial(const P3Protocol *p3, const QString &openedSerial, const QString &entered);

} // namespace params

#endif
