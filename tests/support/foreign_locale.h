#ifndef ORVANE_TESTS_SUPPORT_FOREIGN_LOCALE_H
#define ORVANE_TESTS_SUPPORT_FOREIGN_LOCALE_H

// The settings of a machine far from the one the files were made on, which the
// export tests run under a second time (orvane_test(... FOREIGN_LOCALE filter)):
// the locale ar_EG.UTF-8, in which Qt's system locale writes dates in Arabic-Indic
// digits and Arabic names and the C library reads and writes numbers with a
// decimal comma (strtod("0.125") is 0, printf("%.1f", 0.5) is "0,5"), and a zone
// 5 h 45 min east of UTC. Files and records must come out byte for byte the same.
//
// The build (tests/CMakeLists.txt) makes that locale from tests/support/locale/
// and the C library's locale sources into the build tree, reached through
// LOCPATH: the machine's own locales stay as they are.

#include <string>

namespace testsupport {

// The command-line flag of the second run.
extern const char *const kForeignLocaleFlag;

// Takes the flag out of argv; when it was there, sets this process's
// environment for the run. Call before QApplication is made: it sets the C
// library's locale from the environment, and Qt reads its own from it.
bool takeForeignLocaleFlag(int *argc, char **argv);

// After QApplication: empty when the C library and Qt took the settings, else
// what is missing.
std::string foreignLocaleProblem();

// Switches the C library's number locale of this process to the decimal comma
// (for tests without Qt); false when that locale is not there. The destructor
// puts the C locale back.
class CommaNumbers {
public:
    CommaNumbers();
    ~CommaNumbers();
    CommaNumbers(const CommaNumbers &) = delete;
    CommaNumbers &operator=(const CommaNumbers &) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

} // namespace testsupport

#endif
