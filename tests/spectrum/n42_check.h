#ifndef ORVANE_TESTS_SPECTRUM_N42_CHECK_H
#define ORVANE_TESTS_SPECTRUM_N42_CHECK_H

// Reading N42 documents back with xmllint and an independent decoder of the
// counted-zeroes channel lists.

#include "tests/spectrum/qstring_print.h"

#include <QString>
#include <QVector>

#include <string>

namespace n42check {

// True when xmllint finds the file well-formed; `error` gets its complaint.
bool wellFormed(const QString &path, QString *error = nullptr);

// Evaluates an XPath expression with xmllint and returns its string value.
QString xpath(const QString &path, const QString &expression);

// An XPath location made of element names, each in the N42 namespace unless
// written "nvin42o:Name": "Measurement/DetectorData/StartTime" becomes a path
// from the root element N42InstrumentData.
QString n42(const QString &steps);

// Expands "5 0 2 7 ..." into counts; `ok` false when the text is not a valid list.
QVector<int> decodeCountedZeroes(const QString &text, bool *ok);

} // namespace n42check

#endif
