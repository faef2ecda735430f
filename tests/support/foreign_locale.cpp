/*
 * Moves a test process to a decimal-comma locale and a distant time zone through its environment,
 * then checks that the C library followed. The flag parser notes the foreign run in g_foreign, and
 * the check returns an empty text unless that is set. Between the two the program has to set its
 * locale from the environment, since the parser itself calls no setlocale. CommaNumbers works
 * without the flag and switches LC_NUMERIC directly.
 */
#include "tests/support/foreign_locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

#ifndef ORVANE_TEST_LOCALE_DIR
#error "ORVANE_TEST_LOCALE_DIR names the folder the build makes the test locales in"
#endif

namespace testsupport {

const char *const kForeignLocaleFlag = "--orvane-foreign-locale";

namespace {

const char *const kLocale = "ar_EG.UTF-8";
// POSIX counts the offset westwards, so the minus sign puts the zone east: 12:00 UTC reads 17:45
// here.
const char *const kZone = "NPT-5:45";

bool g_foreign = false;

} // namespace

bool takeForeignLocaleFlag(int *argc, char **argv)
{
    // Compacts argv in place; out never passes i, so no argument is overwritten before it is read.
    int out = 1;
    bool found = false;
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], kForeignLocaleFlag) == 0)
            found = true;
        else
            argv[out++] = argv[i];
    }
    *argc = out;
    argv[out] = nullptr;
    if (!found) return false;
    g_foreign = true;
    setenv("LOCPATH", ORVANE_TEST_LOCALE_DIR, 1);
    // Every category follows LANG.
    static const char *const categories[] = {
        "LC_ALL",   "LC_CTYPE", "LC_NUMERIC", "LC_TIME",      "LC_COLLATE",     "LC_MONETARY",       "LC_MESSAGES",
        "LC_PAPER", "LC_NAME",  "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION", "LANGUAGE"};
    // LC_ALL and the single LC_ variables outrank LANG, so one left over would override the locale
    // set below.
    for (const char *c : categories) unsetenv(c);
    setenv("LANG", kLocale, 1);
    setenv("TZ", kZone, 1);
    tzset();
    return true;
}

std::string foreignLocaleProblem()
{
    if (!g_foreign) return std::string();
    std::string why;
    const char *point = std::localeconv()->decimal_point;
    if (!point || std::strcmp(point, ",") != 0)
        why += std::string("the C library has no decimal comma (") + kLocale +
               " is not in " ORVANE_TEST_LOCALE_DIR
               "; the build makes it with localedef from Debian's \"locales\", which scripts/deps.sh installs). ";
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", 0.5);
    if (std::strcmp(number, "0,5") != 0) why += std::string("printf writes ") + number + ". ";
    std::tm t{};
    t.tm_year = 100;
    t.tm_mday = 1;
    t.tm_hour = 12;
    // timegm ignores TZ while localtime_r applies it, so an hour still at 12 means the zone was
    // not taken.
    const std::time_t noon = timegm(&t);
    std::tm local{};
    localtime_r(&noon, &local);
    if (local.tm_hour == 12) why += std::string("the zone ") + kZone + " did not take. ";
    return why;
}

CommaNumbers::CommaNumbers()
{
    setenv("LOCPATH", ORVANE_TEST_LOCALE_DIR, 1);
    ok_ = std::setlocale(LC_NUMERIC, kLocale) != nullptr;
}

CommaNumbers::~CommaNumbers() { std::setlocale(LC_NUMERIC, "C"); }

} // namespace testsupport
