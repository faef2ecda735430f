#ifndef ORVANE_TESTS_APP_SHELL_FIXTURE_H
#define ORVANE_TESTS_APP_SHELL_FIXTURE_H

// For tests of the main window and its dialogs: a clean settings store, a private
// runtime folder, network discovery kept on loopback, and USB instruments played by
// the link library's fakes. The test makes the seeker (or the main window) itself.
//
// Link with orvane_app and orvane_sim, as a QT test.

#include "app/session_settings.h"
#include "app/permissions.h"
#include "link/log.h"
#include "tests/link/fake_env.h"
#include "tests/support/qt_events.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace shelltest {

using testsupport::drain;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        SessionSettings::remove(QString::fromLatin1(Permissions::SESSION_KEY));
        log_reset_for_tests();
        log_seterror(0, 0, 0, "");
        // Each test process has its own runtime folder (the lock file) and its
        // own current folder (scale_factor.ini), in memory where it can.
        runtime = std::make_unique<testsupport::TempDir>(testsupport::memoryBase());
        setenv("XDG_RUNTIME_DIR", runtime->path().c_str(), 1);
        cwd = std::make_unique<testsupport::TempDir>(testsupport::memoryBase());
        old_cwd = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(cwd->path()));

        fakeenv::useLoopbackDiscovery();
        fakeenv::useFakeUsb();
    }
    void TearDown() override
    {
        drain();
        fakeenv::restoreUsb();
        fakeenv::restoreDiscovery();
        QDir::setCurrent(old_cwd);
        SessionSettings::remove(QString::fromLatin1(Permissions::SESSION_KEY));
        log_reset_for_tests();
    }

    std::unique_ptr<testsupport::TempDir> runtime, cwd;
    QString old_cwd;
};

} // namespace shelltest

#endif
