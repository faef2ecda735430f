#ifndef ORVANE_TESTS_APP_FAMILY_SESSION_H
#define ORVANE_TESTS_APP_FAMILY_SESSION_H

// One device type's tab in a panel on its simulated instrument, for the tables
// that go over every family: the places of the tab where commands stand (the
// commands box, its pages and their side tabs) and a command found by its text
// or object name, and a command pressed from inside a running event loop with its
// windows answered.
//
//     familytest::Session s(12, Permissions::MASTER);
//     ASSERT_TRUE(paneltest::connectPanel(*s.panel, s.sim));
//     QAbstractButton *b = familytest::commandNamed(s.tab(), "Parameters");

#include "app/device_panel.h"
#include "app/permissions.h"
#include "app/session_settings.h"
#include "deviceui/device_ui.h"
#include "tests/app/panel_fixture.h"
#include "tests/sim/sim.h"
#include "tests/support/progress_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace familytest {

// The main window around a panel (paneltest::Session) in a user mode of the
// test's choosing; `setup` prepares the instrument before the panel connects.
struct Session : paneltest::Session {
    Session(int type, Permissions::Mode mode, const std::function<void(orvsim::Instrument &)> &setup = {})
        : paneltest::Session(type)
    {
        SessionSettings::setValue(Permissions::SESSION_KEY, int(mode));
        if (setup) sim.withInstrument(setup);
    }
    ~Session() { SessionSettings::remove(Permissions::SESSION_KEY); }

    // Connects and lets the tab make its first reads.
    bool open()
    {
        if (!paneltest::connectPanel(*panel, sim)) return false;
        QTest::qWait(200);
        return tab() != nullptr;
    }
};

// A place on the tab where commands stand: the commands box, a page of the tab,
// or a page of a tab widget inside one.
struct Place {
    QTabWidget *outer = nullptr;
    int outerIndex = -1;
    QTabWidget *inner = nullptr;
    int innerIndex = -1;
    QWidget *root = nullptr;
};

// Makes the place current, as an operator's clicks on the tabs do.
inline void show(const Place &p)
{
    if (p.outer) p.outer->setCurrentIndex(p.outerIndex);
    if (p.inner) p.inner->setCurrentIndex(p.innerIndex);
    QTest::qWait(20);
}

inline std::vector<Place> placesOf(DeviceUI *tab)
{
    std::vector<Place> out;
    if (!tab) return out;
    Place box;
    box.root = tab->findChild<QGroupBox *>(QStringLiteral("commands_box"));
    if (box.root) out.push_back(box);
    auto *pages = tab->findChild<QTabWidget *>(QStringLiteral("tab_widget"));
    for (int i = 0; pages && i < pages->count(); ++i) {
        Place page;
        page.outer = pages;
        page.outerIndex = i;
        page.root = pages->widget(i);
        out.push_back(page);
        for (QTabWidget *inner : page.root->findChildren<QTabWidget *>()) {
            for (int j = 0; j < inner->count(); ++j) {
                Place side = page;
                side.inner = inner;
                side.innerIndex = j;
                side.root = inner->widget(j);
                out.push_back(side);
            }
        }
    }
    return out;
}

// The command of that text or object name, visible on some place of the tab
// (which is left current); null when there is none.
inline QAbstractButton *commandNamed(DeviceUI *tab, const QString &text)
{
    for (const Place &p : placesOf(tab)) {
        show(p);
        for (QAbstractButton *b : p.root->findChildren<QAbstractButton *>())
            if (b->isVisible() && (b->text() == text || b->objectName() == text)) return b;
    }
    return nullptr;
}

// Runs `command` from inside a running event loop, as an operator's click is.
// Every modal window that becomes active (progress dialogs aside, which end with
// their run) is handed once to `onWindow`, which answers it; returns once the
// command has returned and no modal window is open, false when that takes more
// than `limitMs`.
inline bool runInLoop(QObject *context, const std::function<void()> &command,
                      const std::function<void(QWidget *)> &onWindow, int limitMs = testsupport::kStallMs)
{
    QEventLoop loop;
    QElapsedTimer clock, quiet;
    clock.start();
    bool returned = false, inTime = true;
    QSet<QWidget *> handled;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clock.elapsed() > limitMs) {
            inTime = false;
            loop.quit();
            return;
        }
        QWidget *w = QApplication::activeModalWidget();
        if (w && !handled.contains(w) && !qobject_cast<QProgressDialog *>(w)) {
            handled.insert(w);
            quiet.invalidate();
            onWindow(w);
            return;
        }
        if (!returned || w) return;
        if (!quiet.isValid()) quiet.start();
        if (quiet.elapsed() > 300) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(0, context, [&] {
        command();
        returned = true;
    });
    loop.exec();
    return inTime;
}

// Clicks `button` as runInLoop runs a command.
inline bool pressInLoop(QAbstractButton *button, const std::function<void(QWidget *)> &onWindow, int limitMs = 20000)
{
    return runInLoop(
        button, [button] { button->click(); }, onWindow, limitMs);
}

} // namespace familytest

#endif
