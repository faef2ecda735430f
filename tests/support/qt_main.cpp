// main() for widget and Qt tests: an offscreen application object of the
// program's own class, the program's organisation and application names, and a
// settings store and runtime folder of the test's own, on a memory file system
// where there is one: a sync of a settings file then waits for no disk.
#include "app/orv_application.h"
#include "tests/support/foreign_locale.h"
#include "tests/support/leak_check.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {
std::unique_ptr<testsupport::TempDir> g_config, g_runtime;
}

namespace testsupport {

QString settingsDir() { return QString::fromStdString(g_config->path()); }

void clearSettings()
{
    QSettings s;
    s.clear();
    s.sync();
}

} // namespace testsupport

namespace {

// What an ordinary run sees of the locale is the C locale, whatever the machine
// is set to (a German desktop's decimal comma, its translated system messages):
// every category, for this process and the programs it starts. The runs under
// the foreign locale set theirs instead.
void pinCLocale()
{
    static const char *const categories[] = {
        "LC_ALL",   "LC_CTYPE", "LC_NUMERIC", "LC_TIME",      "LC_COLLATE",     "LC_MONETARY",       "LC_MESSAGES",
        "LC_PAPER", "LC_NAME",  "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION", "LANGUAGE"};
    for (const char *c : categories) unsetenv(c);
    // The system's own C.UTF-8 (C numbers and texts, UTF-8 file names), not one
    // of a private locale folder.
    unsetenv("LOCPATH");
    setenv("LANG", "C.UTF-8", 1);
}

// A modal answer armed by one test and never needed would otherwise fire in the
// next one, into that test's dead locals.
class EndModalAnswers : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        const auto timers = QCoreApplication::instance()->findChildren<QTimer *>(
            QStringLiteral("testsupport.whenModal"), Qt::FindDirectChildrenOnly);
        for (QTimer *t : timers) delete t;
    }
};

} // namespace

int main(int argc, char **argv)
{
    const bool foreign = testsupport::takeForeignLocaleFlag(&argc, argv);
    if (!foreign) pinCLocale();
    g_config = std::make_unique<testsupport::TempDir>(testsupport::memoryBase());
    g_runtime = std::make_unique<testsupport::TempDir>(testsupport::memoryBase());
    setenv("XDG_CONFIG_HOME", g_config->path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", g_runtime->path().c_str(), 1);
    setenv("XDG_DATA_HOME", g_config->file("data").c_str(), 1);
    setenv("XDG_CACHE_HOME", g_config->file("cache").c_str(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QStandardPaths::setTestModeEnabled(true);

    // The offscreen platform plugin never frees its screen objects.
    testsupport::pauseLeakCheck();
    auto app = std::make_unique<OrvApplication>(argc, argv);
    testsupport::resumeLeakCheck();
    if (!foreign) {
        // QApplication took the C library's locale from the environment; where
        // C.UTF-8 is missing it stays "C", and Qt follows the C locale either way.
        if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
        const char *point = std::localeconv()->decimal_point;
        if (!point || std::strcmp(point, ".") != 0 || QLocale().decimalPoint() != QLatin1Char('.')) {
            std::fprintf(stderr, "The ordinary run did not get the C locale.\n");
            return 1;
        }
    } else {
        std::string why = testsupport::foreignLocaleProblem();
        if (QLocale::system().toString(QDate(2001, 1, 1), QStringLiteral("yyyy")) == QLatin1String("2001"))
            why += "Qt's system locale writes its dates in Latin digits. ";
        if (!why.empty()) {
            std::fprintf(stderr, "The run under the foreign locale cannot be made: %s\n", why.c_str());
            return 1;
        }
    }
    QApplication::setOrganizationName("Maltrove");
    QApplication::setApplicationName("Orvane");
    QSettings::setDefaultFormat(QSettings::NativeFormat);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, testsupport::settingsDir());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, testsupport::settingsDir());

    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndModalAnswers);
    int rc = RUN_ALL_TESTS();
    // The program's settings reach their folder with the application object,
    // before the folder goes.
    app.reset();
    g_config.reset();
    g_runtime.reset();
    return rc;
}
