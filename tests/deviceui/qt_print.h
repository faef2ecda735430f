#ifndef ORVANE_TESTS_DEVICEUI_QT_PRINT_H
#define ORVANE_TESTS_DEVICEUI_QT_PRINT_H

#include "tests/support/temp_dir.h"

#include <QString>

#include <ostream>
#include <string>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// Data files beside the tests, under the source tree (a compiler launcher may
// compile with relative paths, so this file's own path cannot tell).
inline std::string testDataFile(const char *name) { return testsupport::sourceDir() + "/tests/deviceui/data/" + name; }

#endif
