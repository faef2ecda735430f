#ifndef ORVANE_TESTS_SPECTRUM_QSTRING_PRINT_H
#define ORVANE_TESTS_SPECTRUM_QSTRING_PRINT_H

#include <QString>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

#endif
