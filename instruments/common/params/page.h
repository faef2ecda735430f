#ifndef ORVANE_INSTRUMENTS_COMMON_PARAMS_PAGE_H
#define ORVANE_INSTRUMENTS_COMMON_PARAMS_PAGE_H

// The fixed parts of the parameter pages of the BW-21, VN-3, VN-12 and VN-14:
// the dialog's title and proposed file, and the console lines of a failed read
// and of the parameter write.

#include <QString>

class ParamsDialog;

namespace params {

class ParamRows;

// dev_class + " params".
QString pageTitle(const QString &devClass);
// dev_class, "_", the serial number made safe for a file name, "_params.txt",
// in lower case; without a serial part when `withSerial` is false.
QString defaultFile(const QString &devClass, const QString &serial, bool withSerial = true);
// "params read error!" on "DEVICES".
void readError();
// dev_class + " params set correctly.\n" or "Error in setting params for " +
// dev_class + ".\n" on "DEVICES"; returns ok.
bool reportWrite(bool ok, const QString &devClass);
// The page's dialog over `rows` (pageTitle(), the file name `file`, Save and Load
// for every user) run modally; on OK the rows are written into their record.
// True when it was accepted.
bool runPage(ParamRows &rows, const QString &devClass, const QString &file);

} // namespace params

#endif
