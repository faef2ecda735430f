#ifndef ORVANE_TESTS_DEVICEUI_QT_PRINT_H
#define ORVANE_TESTS_DEVICEUI_QT_PRINT_H

#include <QString>

#include <ostream>
#include <string>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// Data files beside the tests, found from this file's own path so that the
// tests need no environment.
inline std::string testDataFile(const char *name)
{
    const std::string self = __FILE__;
    return self.substr(0, self.rfind('/')) + "/data/" + name;
}

#endif
