// An instrument whose line ends never takes the console down. For every device
// type with a tab of its own, every visible command is pressed from inside a
// running event loop, as an operator's click is; when the command opens a window
// the line is dropped while it is open (at once, a while later, or right after the
// operator went on with the window). The panel must then be gone once control is
// back in that loop, with one DISCONNECTED line, and the sanitizers silent.
#include "app/device_panel.h"
#include "app/fw_utils.h"
#include "app/upg_firmware_wizard.h"
#include "deviceui/device_ui.h"
#include "instruments/register_tabs.h"
#include "tests/app/modal_driver.h"
#include "tests/app/panel_fixture.h"
#include "tests/app/registered_types.h"
#include "tests/app/state_commands.h"
#include "tests/app/tab_commands.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8_records.h"
#include "tests/support/progress_wait.h"
#include "tests/support/temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWizard>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using paneltest::backOut;
using paneltest::connectPanel;
using paneltest::drain;
using paneltest::goOn;
using paneltest::Session;
using paneltest::visibleWindows;
using tabcommands::Command;
using tabcommands::commandName;
using tabcommands::commands;
using tabcommands::everyCommand;
using tabcommands::find;

namespace {

enum class Drop {
    OnShow,      // as soon as the first window shows
    AfterAWhile, // 300 ms later, the window still waiting
    AfterAnswer, // right after the operator went on with the window
};

const char *dropName(Drop d)
{
    switch (d) {
    case Drop::OnShow: return "when the window shows";
    case Drop::AfterAWhile: return "a while after it showed";
    case Drop::AfterAnswer: return "after it was answered";
    }
    return "";
}

QString describe(const QWidget *w)
{
    QString text = w->windowTitle();
    if (auto *box = qobject_cast<const QMessageBox *>(w); box && text.isEmpty()) text = box->text();
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), text);
}

// Tabs that open no window at all: nothing but the shell's own commands.
bool opensNoWindow(int type) { return type == 5 || type == 10; } // QX-03 V2

// How long nothing is answered after the drop.
constexpr int kQuietMs = 1500;

struct Pressed {
    QString window;    // the first window the command opened; empty: none
    bool gone = false; // the panel and that window, nothing answered after the drop
    bool stayed = false; // a window of the tab was still open after the moment
    QStringList open;  // which, then
    bool timedOut = false;
};

// Clicks `button` from inside a running event loop and drops the line while the
// first window it opens is open; returns once the panel is gone (or the command
// opened no window).
Pressed pressAndDrop(Session &s, QAbstractButton *button, Drop drop, const QString &folder)
{
    Pressed out;
    const QString name = commandName(button); // the button goes with the panel
    const QSet<QWidget *> before = visibleWindows();
    QEventLoop loop;
    QPointer<QWidget> first;
    bool dropped = false, answered = false, returned = false;
    QSet<QWidget *> answering;
    QElapsedTimer since, clock, droppedAt;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clock.elapsed() > testsupport::kStallMs) {
            if (!out.timedOut) {
                // Says where it stood, then backs out of every window so that the
                // test fails instead of hanging.
                QStringList seen;
                for (QWidget *w : visibleWindows())
                    seen << describe(w) + (before.contains(w) ? " (before)" : "") +
                                (answering.contains(w) ? " (answered)" : "");
                qWarning() << "stuck:" << name << "window" << out.window << "dropped" << dropped << "returned"
                           << returned << "panel" << bool(s.panel) << "retired" << (s.panel && s.panel->retired())
                           << "windows" << seen;
            }
            out.timedOut = true;
            for (QWidget *w : visibleWindows())
                if (w != &s.host && w->windowModality() != Qt::NonModal) QTimer::singleShot(0, w, [w] { backOut(w); });
            loop.quit();
            return;
        }
        if (!dropped) {
            if (out.window.isEmpty()) {
                for (QWidget *w : visibleWindows()) {
                    if (!before.contains(w) && w != &s.host) {
                        first = w;
                        out.window = describe(w);
                        since.start();
                        break;
                    }
                }
            }
            if (out.window.isEmpty()) {
                // A command that opened nothing within a moment of returning.
                if (returned && since.isValid() && since.elapsed() > 250) loop.quit();
                return;
            }
            if (drop == Drop::AfterAWhile && since.elapsed() < 300) return;
            if (drop == Drop::AfterAnswer && !answered) {
                answered = true;
                // Queued: what the answer starts may open a window of its own, and
                // this poll must keep running meanwhile.
                if (first)
                    QTimer::singleShot(0, first, [w = first, folder] {
                        if (w) goOn(w, folder);
                    });
                return;
            }
            s.sim.dropLine();
            dropped = true;
            droppedAt.start();
            return;
        }
        if (!s.panel && (!first || !first->isVisible())) {
            out.gone = true;
            loop.quit();
            return;
        }
        // Nothing is answered for a moment: the shell closes the windows of a lost
        // instrument by itself, a firmware wizard's too.
        if (droppedAt.elapsed() < kQuietMs) return;
        if (!out.stayed) {
            out.stayed = true;
            for (QWidget *w : visibleWindows())
                if (!before.contains(w) && w != &s.host) out.open << describe(w);
        }
        // Then as an operator would, so that the run goes on. A box that follows
        // another from the same frame can have its address, and a dialog can show
        // again: each showing is answered.
        const QSet<QWidget *> shown = visibleWindows();
        answering.intersect(shown);
        for (QWidget *w : shown) {
            if (before.contains(w) || w == &s.host || answering.contains(w)) continue;
            answering.insert(w);
            QObject::connect(w, &QObject::destroyed, &poll, [&answering, w] { answering.remove(w); });
            QTimer::singleShot(0, w, [w] {
                if (w->windowModality() == Qt::NonModal && w->windowType() != Qt::Popup)
                    w->close();
                else
                    backOut(w);
            });
        }
    });
    poll.start(5);
    QTimer::singleShot(0, button, [&, button] {
        button->click();
        returned = true;
        if (out.window.isEmpty() && !since.isValid()) since.start();
    });
    loop.exec();
    poll.stop();
    if (qEnvironmentVariableIsSet("ORVANE_DROPS_VERBOSE"))
        qDebug() << name << "opened" << out.window << "gone" << out.gone << "stayed" << out.open << clock.elapsed()
                 << "ms";
    return out;
}

class PanelTabs : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        paneltest::PanelTest::SetUp();
        registerInstrumentTabs();
    }
    int ended() { return consoleText().count(QStringLiteral("DISCONNECTED.")); }
};

class PanelDrops : public PanelTabs, public ::testing::WithParamInterface<std::tuple<int, Drop>> {};

// Every timing for the commands box; the buttons of the tab's pages when their
// window shows. A command that opens nothing leaves its connection to the next.
TEST_P(PanelDrops, EveryWindowOfTheTabOutlivesItsInstrument)
{
    const int type = std::get<0>(GetParam());
    const Drop drop = std::get<1>(GetParam());
    testsupport::TempDir folder;
    QList<Command> all;
    std::unique_ptr<Session> s;
    auto fresh = [&] {
        s.reset();
        s = std::make_unique<Session>(type);
        if (!connectPanel(*s->panel, s->sim)) return false;
        QTest::qWait(200); // the tab's first reads
        return true;
    };
    ASSERT_TRUE(fresh());
    ASSERT_FALSE(commands(s->tab()).isEmpty()) << "no command on the tab of type " << type;
    all = everyCommand(s->tab());
    int windows = 0, stayed = 0;
    for (const Command &c : all) {
        if (drop != Drop::OnShow && c.tabs >= 0) continue;
        SCOPED_TRACE(QStringLiteral("type %1, command \"%2\" (page %3 of tab widget %4), line dropped %5")
                         .arg(type)
                         .arg(c.name())
                         .arg(c.page)
                         .arg(c.tabs)
                         .arg(QLatin1String(dropName(drop)))
                         .toStdString());
        if (!s->panel || s->panel->retired() || s->panel->status() != DevicePanel::CONNECTED) ASSERT_TRUE(fresh());
        // A command hidden by one pressed before (tests/app/state_commands.h): in
        // its state again, it is pressed as the others are.
        QAbstractButton *button = tabcommands::findOnALiveTab(
            type, [&] { return s->tab(); }, c,
            [](QAbstractButton *back) {
                QTimer::singleShot(0, back, [back] { back->click(); });
                QTest::qWait(150);
            },
            fresh);
        if (!button) {
            ADD_FAILURE() << "not found again on a fresh connection";
            continue;
        }
        const int endedBefore = ended();
        const Pressed p = pressAndDrop(*s, button, drop, QString::fromStdString(folder.path()));
        ASSERT_FALSE(p.timedOut) << "opened " << p.window.toStdString();
        if (p.window.isEmpty()) continue;
        ++windows;
        EXPECT_FALSE(p.stayed) << "opened " << p.window.toStdString() << "; still open "
                               << kQuietMs << " ms after the drop: " << p.open.join(", ").toStdString();
        EXPECT_TRUE(p.gone) << "opened " << p.window.toStdString();
        EXPECT_EQ(ended() - endedBefore, 1) << "opened " << p.window.toStdString();
        if (p.stayed) ++stayed;
    }
    if (drop == Drop::OnShow) {
        if (opensNoWindow(type))
            EXPECT_EQ(windows, 0) << "type " << type << " opens windows now: take it off the list";
        else
            EXPECT_GT(windows, 0) << "no command of type " << type << " opened a window";
    }
    RecordProperty("windows", windows);
    RecordProperty("stayed", stayed);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, Drop>> &i)
{
    const Drop d = std::get<1>(i.param);
    return "type" + std::to_string(std::get<0>(i.param)) +
           (d == Drop::OnShow        ? "_OnShow"
            : d == Drop::AfterAWhile ? "_AfterAWhile"
                                     : "_AfterAnswer");
}

INSTANTIATE_TEST_SUITE_P(Types, PanelDrops,
                         ::testing::Combine(::testing::ValuesIn(testsupport::registeredTabTypes()),
                                            ::testing::Values(Drop::OnShow, Drop::AfterAWhile, Drop::AfterAnswer)),
                         caseName);

// ---- The firmware upload of a tab held in its panel ----

class PanelFirmware : public PanelTabs {
protected:
    // A container for the HZ-8 of `pages` 64-byte pages.
    QString container(int pages)
    {
        const QString bin = QString::fromStdString(dir.file("fw.bin"));
        const QString mfw = QString::fromStdString(dir.file("fw.mfw"));
        QFile f(bin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(64 * pages, char(0x5A)));
        f.close();
        EXPECT_TRUE(createMFW(mfw, bin, 12, "HZ-8 test", 2, 7, true, -1));
        return mfw;
    }

    // Presses "Upgrade firmware" from a running loop, takes the container from a
    // file and starts the upload; `watch` runs every few milliseconds meanwhile and
    // returns true to end the wizard with Cancel. Returns once the panel is gone.
    void upload(Session &s, const QString &path, const std::function<void(UploadFirmwareWizard *)> &watch)
    {
        QAbstractButton *button = nullptr;
        for (QAbstractButton *b : commands(s.tab()))
            if (b->text() == QLatin1String("Upgrade firmware")) button = b;
        ASSERT_NE(button, nullptr);
        modal.files = {path};
        QEventLoop loop;
        QPointer<UploadFirmwareWizard> wizard;
        bool started = false;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!s.panel || clock.elapsed() > testsupport::kStallMs) {
                loop.quit();
                return;
            }
            if (!wizard) wizard = qobject_cast<UploadFirmwareWizard *>(QApplication::activeModalWidget());
            if (!wizard) return;
            if (!started) {
                started = true;
                // Queued, each step: the upload runs inside the last one.
                QTimer::singleShot(0, wizard, [wizard] {
                    wizard->findChild<QRadioButton *>(QStringLiteral("radio_file"))->click();
                    wizard->next();
                });
                QTimer::singleShot(
                    50, wizard, [wizard] { wizard->findChild<QPushButton *>(QStringLiteral("browse_btn"))->click(); });
                QTimer::singleShot(300, wizard, [wizard] { wizard->next(); });
                return;
            }
            watch(wizard);
        });
        poll.start(5);
        QTimer::singleShot(0, button, [button] { button->click(); });
        loop.exec();
        EXPECT_TRUE(s.panel.isNull()) << "the panel did not go";
    }

    testsupport::TempDir dir;
    testsupport::ModalDriver modal;
};

// Where the line drops in a firmware upload.
enum class FirmwareDrop {
    AtTheQuestion, // while "Do you really want to install the new firmware?" waits
    MidUpload,     // at the sixth page written
    AtItsEnd,      // when the programming command goes out
};

struct FirmwareDropCase {
    const char *name;
    FirmwareDrop drop;
};

class PanelFirmwareDrops : public PanelFirmware, public ::testing::WithParamInterface<FirmwareDropCase> {};

// The wizard goes with its instrument at every step of the upload, as every window
// of a lost instrument does: no box tells the failure over the dead tab, the
// console tells it once, and the end of the line once.
TEST_P(PanelFirmwareDrops, TheWizardGoesWithItsInstrumentAndTheFailureIsToldOnce)
{
    const FirmwareDrop drop = GetParam().drop;
    Session s(12);
    ASSERT_TRUE(connectPanel(*s.panel, s.sim));
    QTest::qWait(200);
    const QString path = container(40);
    const QString question = QStringLiteral("Do you really want to install the new firmware?");
    bool asked = false;
    switch (drop) {
    case FirmwareDrop::AtTheQuestion:
        modal.takeBox = [&](QMessageBox *box) {
            if (box->text() != question) return false;
            asked = true;
            s.sim.dropLine(); // the question is left to the panel
            return true;
        };
        break;
    case FirmwareDrop::MidUpload: s.sim.addFault({orvsim::FaultKind::Drop, 1, 8102, 0, 5}); break;
    case FirmwareDrop::AtItsEnd:
        modal.answers = {QMessageBox::Yes};
        s.sim.addFault({orvsim::FaultKind::Drop, 1, 8103});
        break;
    }
    const QSet<QWidget *> before = visibleWindows();
    QStringList left; // windows of the lost instrument still open once its panel went
    upload(s, path, [](UploadFirmwareWizard *) {});
    for (QWidget *w : visibleWindows())
        if (!before.contains(w) && w != &s.host) left << describe(w);
    EXPECT_TRUE(s.panel.isNull());
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
    const QString failure = QStringLiteral("Firmware install: FAILURE: the connection to the instrument was lost");
    EXPECT_FALSE(modal.texts().contains(failure)) << "a box told the failure over the lost tab";
    EXPECT_EQ(consoleText().count(failure), 1) << consoleText().toStdString();
    EXPECT_EQ(ended(), 1);
    EXPECT_EQ(s.sim.requestCount(8103), drop == FirmwareDrop::AtItsEnd ? 1 : 0) << "programmed";
    if (drop == FirmwareDrop::AtTheQuestion) EXPECT_TRUE(asked);
    if (drop == FirmwareDrop::MidUpload) EXPECT_EQ(s.sim.requestCount(8102), 6);
}

INSTANTIATE_TEST_SUITE_P(Steps, PanelFirmwareDrops,
                         ::testing::Values(FirmwareDropCase{"AtTheQuestion", FirmwareDrop::AtTheQuestion},
                                           FirmwareDropCase{"MidUpload", FirmwareDrop::MidUpload},
                                           FirmwareDropCase{"AtItsEnd", FirmwareDrop::AtItsEnd}),
                         [](const ::testing::TestParamInfo<FirmwareDropCase> &i) { return std::string(i.param.name); });

TEST_F(PanelFirmware, TheRestartAfterASuccessfulUploadClosesTheTab)
{
    Session s(12);
    ASSERT_TRUE(connectPanel(*s.panel, s.sim));
    QTest::qWait(200);
    const QString path = container(8);
    modal.answers = {QMessageBox::Yes}; // install it
    s.sim.addFault({orvsim::FaultKind::DropAfter, 1, 8103}); // and it starts its new firmware
    upload(s, path, [](UploadFirmwareWizard *) {});
    EXPECT_EQ(s.sim.requestCount(8103), 1);
    EXPECT_TRUE(s.panel.isNull());
    const std::string text = consoleText().toStdString();
    EXPECT_THAT(text, ::testing::HasSubstr("Firmware install: SUCCESS"));
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("FAILURE")));
    EXPECT_EQ(ended(), 1);
}

} // namespace
