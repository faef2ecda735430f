#ifndef ORVANE_TESTS_QT_TEST_ENV_H
#define ORVANE_TESTS_QT_TEST_ENV_H

#include <QString>

namespace testsupport {

// The private configuration folder the Qt test main points QSettings at.
QString settingsDir();

// Removes every setting of the program's store (between tests that need a clean one).
void clearSettings();

} // namespace testsupport

#endif
