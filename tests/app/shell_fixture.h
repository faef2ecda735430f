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
#include "link/net_broadcast.h"
#include "link/pxx_comm.h"
#include "link/usb_ftdi.h"
#include "link/usb_univ.h"
#include "tests/link/fake_ftdi.h"
#include "tests/link/fake_usb.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace shelltest {

inline void drain()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        SessionSettings::remove(QString::fromLatin1(Permissions::SESSION_KEY));
        log_reset_for_tests();
        log_seterror(0, 0, 0, "");
        // Each test process has its own runtime folder (the lock file) and its
        // own current folder (scale_factor.ini).
        runtime = std::make_unique<testsupport::TempDir>();
        setenv("XDG_RUNTIME_DIR", runtime->path().c_str(), 1);
        cwd = std::make_unique<testsupport::TempDir>();
        old_cwd = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(cwd->path()));

        const char *lo[] = {"127.0.0.1"};
        net_broadcast_set_targets(lo, 1);
        net_broadcast_set_listen("127.0.0.1", 0);
        PXX_net_broadcast_reset_list();
        fakeusb::Fake::get().reset();
        fakeftdi::Fake::get().reset();
        fakeusb::Monitor::get().reset();
        usbuniv_set_backend(&fakeusb::Fake::backend);
        usbftdi_set_backend(&fakeftdi::Fake::backend);
        usb_set_monitor_backend(&fakeusb::Monitor::backend);
    }
    void TearDown() override
    {
        drain();
        usbuniv_set_backend(nullptr);
        usbftdi_set_backend(nullptr);
        usb_set_monitor_backend(nullptr);
        net_broadcast_set_targets(nullptr, 0);
        net_broadcast_set_listen(nullptr, NET_BROADCAST_PORT);
        QDir::setCurrent(old_cwd);
        SessionSettings::remove(QString::fromLatin1(Permissions::SESSION_KEY));
        log_reset_for_tests();
    }

    std::unique_ptr<testsupport::TempDir> runtime, cwd;
    QString old_cwd;
};

} // namespace shelltest

#endif
