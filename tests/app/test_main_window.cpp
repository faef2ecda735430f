// The main window end to end: start-up, connecting simulated instruments from the
// connection dialog over TCP and a pty, reconnection at the next start and after
// a restart, and the tabs.
#include "app/configuration_widget.h"
#include "app/connect_dialog.h"
#include "app/main_window.h"
#include "app/orv_tab_widget.h"
#include "app/passphrase.h"
#include "app/upgrade_dialog.h"
#include "deviceui/p3base_device_ui.h"
#include "deviceui/unknown_device_ui.h"
#include "deviceui/unknown_model_dialog.h"
#include "spectrum/simple_spectrum_serializer.h"
#include "spectrum/spectrum_panel.h"
#include "tests/app/shell_fixture.h"
#include "tests/deviceui/modal.h"
#include "tests/link/fake_bt.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_p3.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QDropEvent>
#include <QTabBar>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

using shelltest::drain;
using ::testing::HasSubstr;

namespace {

// The simulator's line over a pty or TCP, as a connection string (empty when it
// could not be opened).
QString openLine(orvsim::Simulator &sim, bool pty)
{
    // Callers have to check for the empty string before connecting. The simulator serves the line,
    // so it has to live as long as the connection.
    if (pty) return sim.openPty().empty() ? QString() : QString::fromStdString(sim.ptyConnString());
    return sim.listenTcp() > 0 ? QString::fromStdString(sim.tcpConnString()) : QString();
}

// Has the signature of the link library's start function and reports failure, so that a test can
// see the MainWindow constructor throw.
int failingInit(PXX_wait_fn, comm_usb_change_fn, void *) { return -1; }

// Owns the window under test and reaches into it by object names, as a user would through the
// screen. Apart from start(), the helpers use the window without a check, so start() has to come
// first.
class MainWindowTest : public shelltest::ShellTest {
protected:
    void TearDown() override
    {
        // The window goes before the base class takes down its environment, also when a failed
        // ASSERT left the test early.
        window.reset();
        ShellTest::TearDown();
    }
    MainWindow &start()
    {
        // The new window is built before the old one is released by the assignment. A test that
        // starts twice therefore calls window.reset() first, so that two windows do not share lock
        // file and settings.
        window = std::make_unique<MainWindow>();
        return *window;
    }
    QString console() const
    {
        // Pending events are handled before the text is read, so lines still on their way to the
        // console are included.
        drain();
        return window->findChild<QTextEdit *>("console")->toPlainText();
    }
    bool waitConsole(const QString &text, int ms = 5000) const
    {
        // Looks for a substring while the event loop runs, so text in the middle of a longer line
        // is found too. On a timeout it returns false and leaves the failure to the caller.
        return QTest::qWaitFor([&] { return window->findChild<QTextEdit *>("console")->toPlainText().contains(text); }, ms);
    }
    // Gives the device panels in tab order. Spectrum tabs fail the cast and are skipped, so an
    // index in the result need not be a tab index.
    std::vector<DevicePanel *> panels() const
    {
        std::vector<DevicePanel *> out;
        OrvTabWidget *tabs = window->tabWidget();
        for (int i = 0; i < tabs->count(); ++i)
            if (auto *p = qobject_cast<DevicePanel *>(tabs->widget(i))) out.push_back(p);
        return out;
    }
    // Waits until `n` pages are connected device panels.
    bool waitConnected(size_t n, int ms = 8000) const
    {
        return QTest::qWaitFor(
            [&] {
                auto ps = panels();
                size_t c = 0;
                for (DevicePanel *p : ps) c += p->status() == DevicePanel::CONNECTED;
                // Both counts have to match: with two device tabs of which one is still
                // connecting, waiting for 1 goes on. Spectrum tabs do not matter.
                return c == n && ps.size() == n;
            },
            ms);
    }
    void connectTo(const QString &conn)
    {
        // Calls the slot by name, past the dialog. The window lives in the same thread, so the
        // call is direct and a new tab exists on return. A failing ASSERT here leaves the helper,
        // not the test.
        ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "onConnectRequest", Q_ARG(QString, conn), Q_ARG(int, 0)));
    }
    // Opens the connection dialog from the toolbar action and lets `fill` choose.
    void connectFromDialog(std::function<void(ConnectDialog *)> fill)
    {
        // The handler has to be in place before the action is triggered, because the modal dialog
        // keeps trigger() from returning until it is closed.
        testsupport::whenModal<ConnectDialog>(std::move(fill));
        window->findChild<QAction *>("action_connect")->trigger();
        drain();
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, StartsWithEmptySettings)
{
    MainWindow &w = start();
    EXPECT_EQ(w.windowTitle(), "Orvane v" + MainWindow::version());
    EXPECT_EQ(MainWindow::version().split('.').size(), 3);
    EXPECT_EQ(w.statusLabel()->text(), "No device connected");
    EXPECT_THAT(console().toStdString(),
                HasSubstr("--- Maltrove console, version: " + MainWindow::version().toStdString() + " ---"));
    EXPECT_EQ(w.tabWidget()->count(), 0);
    EXPECT_FALSE(w.findChild<QAction *>("action_disconnect")->isEnabled());
    EXPECT_TRUE(w.findChild<QAction *>("action_preferences")->isEnabled());
    // The picture in the style sheet belongs to the empty window; it goes with the first device
    // tab and returns when the last tab closes.
    EXPECT_THAT(w.tabWidget()->styleSheet().toStdString(), HasSubstr("radioactive.svg"));
    EXPECT_EQ(w.findChild<QSplitter *>("splitter")->orientation(), Qt::Vertical);
    EXPECT_TRUE(w.findChild<QTextEdit *>("console")->isReadOnly());
    EXPECT_TRUE(w.lastDevice().isEmpty());

    // The lock file the updater waits on is held while the program runs.
    const QString lock = MainWindow::lockFilePath();
    EXPECT_TRUE(lock.startsWith(QString::fromStdString(runtime->path())));
    ASSERT_TRUE(QFileInfo::exists(lock));
    // flock() locks belong to an open file description, so this second open() conflicts with the
    // window's lock even inside one process. LOCK_NB makes the attempt fail at once instead of
    // waiting.
    int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
    window.reset();
    // The file is removed with the window, not just unlocked.
    EXPECT_FALSE(QFileInfo::exists(lock));
}

TEST_F(MainWindowTest, BluetoothPinComesFromTheSettings)
{
    char pin[8];
    QSettings().setValue("Bluetooth/DefaultPin", "4711");
    start();
    // Reads the link library's default, which is shared by the process and set by the window as it
    // starts.
    PXX_get_default_bt_pin(pin, sizeof pin);
    EXPECT_STREQ(pin, "4711");
    window.reset();

    // Without the setting the instruments' own default holds.
    QSettings().remove("Bluetooth/DefaultPin");
    // The library still holds the PIN of the first window, so the second start has to put the
    // default back actively for the check below to hold.
    start();
    PXX_get_default_bt_pin(pin, sizeof pin);
    EXPECT_STREQ(pin, "9305");
}

TEST_F(MainWindowTest, LinkLibraryThatCannotStartStopsTheStart)
{
    try {
        // Built on the stack rather than through start(), as the constructor is expected to throw.
        // FAIL() after it covers the case that it returns.
        MainWindow w(failingInit);
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "PXX initialization failed!");
    }
}

TEST_F(MainWindowTest, ConnectsAnInstrumentFromTheNetTab)
{
    orvsim::Simulator sim(orvsim::configForType(3));
    ASSERT_GT(sim.listenTcp(), 0);
    MainWindow &w = start();
    // The choices are made while the dialog is open inside this call, so capturing the local
    // simulator by reference is sound.
    connectFromDialog([&](ConnectDialog *d) {
        d->findChild<QTabWidget *>("tabWidget")->setCurrentIndex(ConnectDialog::NET_TAB);
        d->findChild<QCheckBox *>("checkbox_net")->setChecked(true);
        d->findChild<QLineEdit *>("edit_net")->setText("127.0.0.1");
        d->findChild<QCheckBox *>("checkbox_port")->setChecked(false);
        d->findChild<QLineEdit *>("edit_port")->setText(QString::number(sim.port()));
        d->findChild<QPushButton *>("connectButton")->click();
    });
    ASSERT_TRUE(waitConnected(1));
    ASSERT_TRUE(waitConsole("Device '127.0.0.1': CONNECTED."));
    DevicePanel *panel = panels().front();
    EXPECT_EQ(w.tabWidget()->tabText(0), "127.0.0.1");
    EXPECT_STREQ(panel->deviceUI()->metaObject()->className(), "UnknownDeviceUI");
    EXPECT_EQ(w.statusLabel()->text(), "<b>1</b> device connected. ");
    // The string carries the port as typed, while the tab and the console name the instrument by
    // its host alone.
    EXPECT_EQ(w.lastDevice(), "NETW/127.0.0.1/" + QString::number(sim.port()) + "/1000");
    drain();
    EXPECT_TRUE(w.findChild<QAction *>("action_disconnect")->isEnabled());
    EXPECT_TRUE(w.tabWidget()->styleSheet().isEmpty());

    // Closing the tab disconnects and brings the background back.
    QPointer<DevicePanel> gone(panel);
    // Sends the signal that the tab's close button sends. The QPointer then tells a deleted panel
    // from one that was merely taken out of the tab widget.
    emit w.tabWidget()->tabCloseRequested(0);
    drain();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(w.tabWidget()->count(), 0);
    // This text ends with a full stop; the one shown at start-up, before a device was connected,
    // has none.
    EXPECT_EQ(w.statusLabel()->text(), "No device connected.");
    EXPECT_FALSE(w.findChild<QAction *>("action_disconnect")->isEnabled());
    EXPECT_THAT(w.tabWidget()->styleSheet().toStdString(), HasSubstr("radioactive.svg"));
}

TEST_F(MainWindowTest, ConnectsAnInstrumentFromTheComTab)
{
    orvsim::Simulator sim(orvsim::configForType(3));
    const QString path = QString::fromStdString(sim.openPty());
    ASSERT_FALSE(path.isEmpty());
    start();
    connectFromDialog([&](ConnectDialog *d) {
        d->findChild<QTabWidget *>("tabWidget")->setCurrentIndex(ConnectDialog::COM_TAB);
        auto *edit = d->findChild<QLineEdit *>("custom_com");
        // The field first holds the folder with its slash and then the whole path, as it would
        // while someone types.
        edit->setText(QFileInfo(path).absolutePath() + "/");
        edit->setText(path);
        d->findChild<QPushButton *>("connectButton")->click();
    });
    ASSERT_TRUE(waitConnected(1));
    DevicePanel *panel = panels().front();
    EXPECT_EQ(panel->name(), path);
    // The path stands in parentheses because it contains slashes, which also separate the fields
    // of the string.
    EXPECT_EQ(panel->connString(), "USRT/(" + path + ")/115200/8/1/0/0");
    EXPECT_STREQ(panel->deviceUI()->metaObject()->className(), "UnknownDeviceUI");
    EXPECT_TRUE(waitConsole("Device '" + path + "': CONNECTED."));
}

TEST_F(MainWindowTest, ConnectsAPtyThroughALinkWhoseNameIsTooLong)
{
    orvsim::Simulator sim(orvsim::configForType(3));
    const QString path = QString::fromStdString(sim.openPty());
    ASSERT_FALSE(path.isEmpty());
    testsupport::TempDir dir;
    const QString link = QString::fromStdString(dir.file("usb-Maltrove_Adaptor_" + std::string(30, 'A') + "-port0"));
    // The link points at the pty, so the window can connect by the short path behind it.
    ASSERT_TRUE(QFile::link(path, link));
    // Too long for a connection string, short enough for the path field.
    ASSERT_GT(link.toUtf8().size(), 63);
    // The file name alone has 57 characters, so the folder part must bring 7 to 43 more for both
    // limits to hold. These checks stop the test when the temporary folder does not suit it.
    ASSERT_LE(link.size(), 100);
    start();
    connectFromDialog([&](ConnectDialog *d) {
        d->findChild<QTabWidget *>("tabWidget")->setCurrentIndex(ConnectDialog::COM_TAB);
        d->findChild<QLineEdit *>("custom_com")->setText(link);
        d->findChild<QPushButton *>("connectButton")->click();
    });
    ASSERT_TRUE(waitConnected(1));
    // String and name use the target of the link, not the long name that was typed.
    EXPECT_EQ(panels().front()->connString(), "USRT/(" + path + ")/115200/8/1/0/0");
    EXPECT_TRUE(waitConsole("Device '" + path + "': CONNECTED."));
}

TEST_F(MainWindowTest, LastInstrumentReconnectsAtTheNextStart)
{
    orvsim::Simulator sim(orvsim::configForType(3));
    ASSERT_GT(sim.listenTcp(), 0);
    const QString conn = QString::fromStdString(sim.tcpConnString());
    start();
    connectTo(conn);
    ASSERT_TRUE(waitConnected(1));
    // close() is what stores the last instrument; destroying the window comes after it.
    window->close();
    window.reset();
    EXPECT_EQ(QSettings().value("MainWindow/last usb device").toString(), conn);

    start();
    // Cleared until the instrument is back.
    EXPECT_TRUE(window->lastDevice().isEmpty());
    ASSERT_TRUE(waitConnected(1));
    EXPECT_EQ(panels().front()->connString(), conn);
    EXPECT_EQ(window->lastDevice(), conn);

    // An instrument that is gone is tried once and then forgotten.
    window->close();
    window.reset();
    // Stopped after the window is gone, so the stored string stays and the next start meets an
    // address where no instrument answers.
    sim.stop();
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->tabWidget()->count() == 0; }, 8000));
    window->close();
    // The failed attempt left the last device empty, and closing stores that, so the start after
    // this one has nothing to try.
    EXPECT_EQ(QSettings().value("MainWindow/last usb device").toString(), "");
}

TEST_F(MainWindowTest, RestartReopensOnlyTheRestartedInstrumentsTab)
{
    orvsim::Simulator net(orvsim::configForType(3));
    ASSERT_GT(net.listenTcp(), 0);
    orvsim::Simulator serial(orvsim::configForType(3));
    ASSERT_FALSE(serial.openPty().empty());
    MainWindow &w = start();
    connectTo(QString::fromStdString(net.tcpConnString()));
    ASSERT_TRUE(waitConnected(1));
    connectTo(QString::fromStdString(serial.ptyConnString()));
    ASSERT_TRUE(waitConnected(2));
    EXPECT_EQ(w.statusLabel()->text(), "<b>2</b> devices connected. ");

    QPointer<DevicePanel> restarted = panels()[0];
    QPointer<DevicePanel> other = panels()[1];
    // The other tab is in front during the restart, so a reopened tab that pushed itself forward
    // would be noticed below.
    w.tabWidget()->setCurrentWidget(other);
    auto *tab = qobject_cast<P3BaseDeviceUI *>(restarted->deviceUI());
    ASSERT_NE(tab, nullptr);
    tab->restart();
    // 8021 is the request that restart() makes the instrument receive. The same number is counted
    // on the serial simulator at the end to show that it was left alone.
    ASSERT_TRUE(net.waitForRequests(1, 8021, 2000));

    // After the network delay the restarted instrument's tab is reopened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return restarted.isNull(); }, 5000));
    // The delay for a NETW string is 2000 ms; after it the panel is replaced, not reused, so the
    // old pointer becomes null before a new panel connects.
    ASSERT_TRUE(waitConnected(2));
    EXPECT_FALSE(other.isNull());
    EXPECT_EQ(w.tabWidget()->currentWidget(), other.data());
    auto ps = panels();
    // The reopened tab goes to the end, so the untouched one moves from index 1 to 0.
    EXPECT_EQ(ps[0], other.data());
    EXPECT_EQ(ps[1]->connString(), QString::fromStdString(net.tcpConnString()));
    EXPECT_EQ(serial.requestCount(8021), 0);
}

// How many times `text` appears in the console.
int occurrences(const QString &console, const QString &text) { return console.count(text); }

TEST_F(MainWindowTest, EveryDisconnectionIsLoggedOnce)
{
    struct Case {
        const char *name;
        bool pty;
        // Ends the connection in one of the ways open to the user; the rest of the loop is the
        // same for each.
        std::function<void(MainWindow &, DevicePanel *)> end;
    };
    const Case cases[] = {
        {"Disconnect action", false,
         [](MainWindow &w, DevicePanel *p) {
             // The action works on the current tab, so the panel is brought to the front first.
             w.tabWidget()->setCurrentWidget(p);
             w.findChild<QAction *>("action_disconnect")->trigger();
         }},
        {"close button", true,
         [](MainWindow &w, DevicePanel *p) { emit w.tabWidget()->tabCloseRequested(w.tabWidget()->indexOf(p)); }},
        {"tab's Disconnect", false,
         [](MainWindow &, DevicePanel *p) { qobject_cast<P3BaseDeviceUI *>(p->deviceUI())->disconnectDevice(); }},
        {"restart", true,
         [](MainWindow &, DevicePanel *p) { qobject_cast<P3BaseDeviceUI *>(p->deviceUI())->restart(); }},
    };
    // Each case has its own simulator and window. The console starts empty with the window, which
    // is what makes a count of exactly one possible.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        orvsim::Simulator sim(orvsim::configForType(3));
        const QString conn = openLine(sim, c.pty);
        ASSERT_FALSE(conn.isEmpty());
        start();
        connectTo(conn);
        ASSERT_TRUE(waitConnected(1));
        // Name and pointer are taken while the panel exists; after the disconnection it can no
        // longer be asked.
        const QString name = panels().front()->name();
        QPointer<DevicePanel> panel = panels().front();
        c.end(*window, panel);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 8000));
        const QString line = "Device '" + name + "': DISCONNECTED.";
        ASSERT_TRUE(waitConsole(line));
        // A restart brings the tab back. Waiting for it makes sure that the reopening adds no
        // second line either.
        if (QByteArray(c.name) == "restart") ASSERT_TRUE(waitConnected(1));
        // Gives a late duplicate time to arrive; without the pause the count could be taken too
        // early to see it.
        QTest::qWait(100);
        EXPECT_EQ(occurrences(console(), line), 1) << console().toStdString();
        // The window is a member and would outlive the simulator of this round, so it is released
        // before the simulator goes out of scope.
        window.reset();
    }
}

// A line that ends before the instrument identifies itself (closed at its first
// request, over TCP or a pty, or a line of bytes that never identify it) takes its
// tab with it and says why, once.
TEST_F(MainWindowTest, ALineThatEndsBeforeIdentificationClosesItsTab)
{
    const struct {
        const char *name;
        bool pty, chatter;
    } cases[] = {
        {"closed over TCP", false, false}, {"closed over a pty", true, false}, {"never identified", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        orvsim::Simulator sim(orvsim::configForType(3));
        // Chatter feeds bytes that identify nothing, while the fault drops the line at the first
        // request. Both have to be set before the line is opened.
        if (c.chatter)
            sim.setChatter(true);
        else
            sim.addFault({orvsim::FaultKind::Drop, 1});
        const QString conn = openLine(sim, c.pty);
        ASSERT_FALSE(conn.isEmpty());
        MainWindow &w = start();
        connectTo(conn);
        // The tab is there as soon as the request returns, before the instrument has answered, so
        // its panel can be watched from the beginning.
        ASSERT_EQ(panels().size(), 1u);
        QPointer<DevicePanel> panel = panels().front();
        const QString line = "Device '" + panel->name() + "': DISCONNECTED. The instrument did not identify itself.";
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 8000)) << console().toStdString();
        EXPECT_EQ(w.tabWidget()->count(), 0);
        EXPECT_EQ(w.statusLabel()->text(), "No device connected.");
        EXPECT_EQ(occurrences(console(), line), 1) << console().toStdString();
        // The shorter text would also find a second line without the reason, which the count above
        // does not see.
        EXPECT_EQ(occurrences(console(), "DISCONNECTED."), 1) << console().toStdString();
        // Quote and colon belong to the search, since "CONNECTED." alone is also part of
        // "DISCONNECTED.".
        EXPECT_EQ(occurrences(console(), "': CONNECTED."), 0) << console().toStdString();
        window.reset();
    }
}

// "Disconnect all" closes every device tab as its own Disconnect does (a tab that
// waits in a window of its own included) and leaves the spectrum tabs; it is
// offered only while there is a device tab.
TEST_F(MainWindowTest, DisconnectAllClosesEveryDeviceTabAndLeavesTheSpectrumTabs)
{
    // One is reached over a pty and one over TCP, so their names differ; two on the same host
    // would count as the same name.
    orvsim::Simulator first(orvsim::configForType(3)), second(orvsim::configForType(3));
    ASSERT_FALSE(first.openPty().empty());
    ASSERT_GT(second.listenTcp(), 0);
    MainWindow &w = start();
    QAction *all = w.findChild<QAction *>("action_disconnect_all");
    ASSERT_NE(all, nullptr);
    EXPECT_FALSE(all->isEnabled());
    // A spectrum tab alone must not enable the entry, which depends on device tabs.
    w.findChild<QAction *>("action_spectrum")->trigger();
    EXPECT_FALSE(all->isEnabled());
    connectTo(QString::fromStdString(first.ptyConnString()));
    connectTo(QString::fromStdString(second.tcpConnString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panels().size() == 2 && panels()[0]->status() == DevicePanel::CONNECTED &&
                                             panels()[1]->status() == DevicePanel::CONNECTED; },
                                8000));
    EXPECT_TRUE(all->isEnabled());
    QPointer<DevicePanel> a = panels()[0], b = panels()[1];
    const QString lineA = "Device '" + a->name() + "': DISCONNECTED.", lineB = "Device '" + b->name() + "': DISCONNECTED.";

    // The second tab waits in a question of its own when the operator chooses the entry.
    bool answered = false;
    // The first timer opens the question from the event loop, and the second fires while the
    // question is waiting in its own nested loop. The panel as context keeps the outer timer from
    // firing on a tab that is gone.
    QTimer::singleShot(0, b->deviceUI(), [&, tab = b->deviceUI()] {
        QTimer::singleShot(50, all, &QAction::trigger);
        QMessageBox::question(tab, "Question", "Go on?");
        answered = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.isNull() && b.isNull(); }, 8000));
    // Nobody clicks in the box, so reaching the line after it shows that closing the tab also
    // ended the question and let its caller return.
    EXPECT_TRUE(answered);
    ASSERT_TRUE(waitConsole(lineA));
    ASSERT_TRUE(waitConsole(lineB));
    QTest::qWait(100);
    EXPECT_EQ(occurrences(console(), lineA), 1);
    EXPECT_EQ(occurrences(console(), lineB), 1);
    ASSERT_EQ(w.tabWidget()->count(), 1);
    EXPECT_EQ(w.tabWidget()->tabText(0), "Spectrum_1");
    EXPECT_EQ(w.statusLabel()->text(), "No device connected.");
    EXPECT_FALSE(all->isEnabled());
}

TEST_F(MainWindowTest, RestartReopensAPtyInstrumentsTab)
{
    orvsim::Simulator sim(orvsim::configForType(3));
    const std::string path = sim.openPty();
    ASSERT_FALSE(path.empty());
    const QString conn = QString::fromStdString(sim.ptyConnString());
    start();
    connectTo(conn);
    ASSERT_TRUE(waitConnected(1));
    QPointer<DevicePanel> before = panels().front();
    qobject_cast<P3BaseDeviceUI *>(before->deviceUI())->restart();
    // The line names the whole connection string, which is what the window uses to open the tab
    // again.
    EXPECT_TRUE(waitConsole("Restart device: " + conn));
    ASSERT_TRUE(QTest::qWaitFor([&] { return before.isNull(); }, 5000));
    ASSERT_TRUE(waitConnected(1));
    EXPECT_EQ(panels().front()->connString(), conn);
    EXPECT_NE(panels().front()->deviceUI(), nullptr);
    // Reopening the tab must not send the restart a second time.
    EXPECT_EQ(sim.requestCount(8021), 1);
    // The window lives through the restart, so its console holds both connections: the first one
    // and the one after it.
    EXPECT_EQ(occurrences(console(), "Device '" + QString::fromStdString(path) + "': CONNECTED."), 2);
}

TEST_F(MainWindowTest, UnknownModelWriteOverAPtyReopensTheTab)
{
    orvsim::Simulator sim(orvsim::configForType(3));
    orvsim::useWrittenSerial(sim);
    ASSERT_FALSE(sim.openPty().empty());
    const QString conn = QString::fromStdString(sim.ptyConnString());
    start();
    connectTo(conn);
    ASSERT_TRUE(waitConnected(1));
    QPointer<DevicePanel> before = panels().front();
    auto *tab = qobject_cast<UnknownDeviceUI *>(before->deviceUI());
    ASSERT_NE(tab, nullptr);
    QString unit;
    // The handler is registered before the button is clicked, since the click does not return
    // while the dialog is open.
    testsupport::whenModal<UnknownModelDialog>([&](UnknownModelDialog *d) {
        auto *edit = d->findChild<QLineEdit *>("edit_serial_number");
        // Read before setText() overwrites it, as this is the number the dialog itself proposed.
        unit = edit->text();
        d->findChild<QComboBox *>("combo_box_models")->setCurrentText("VN-20");
        edit->setText("1234");
        d->findChild<QPushButton *>("write_btn")->click();
    });
    QPushButton *button = nullptr;
    // The button is found by its caption, so a changed caption ends the test at the ASSERT below
    // and not with a null pointer.
    for (QPushButton *b : tab->findChildren<QPushButton *>())
        if (b->text() == "Set model and serial number of Unit") button = b;
    ASSERT_NE(button, nullptr);
    button->click();
    // The unit number comes from the instrument, not from the device path.
    EXPECT_EQ(unit, "0003");
    ASSERT_TRUE(QTest::qWaitFor([&] { return before.isNull(); }, 5000));
    ASSERT_TRUE(waitConnected(1));
    EXPECT_EQ(panels().front()->connString(), conn);
    std::string written;
    // The serial is copied out inside the callback, which is where the simulated instrument is
    // handed over.
    sim.withInstrument([&](orvsim::Instrument &in) { written = orvsim::p3State(in).serial; });
    // The typed 1234 forms the end of the eight-digit serial number.
    EXPECT_EQ(written, "80001234");
    EXPECT_TRUE(waitConsole("Restart device: " + conn));
}

TEST_F(MainWindowTest, BluetoothRestartPairsAgainWithTheInstallationsPin)
{
    fakebt::Fake::get().reset();
    // Bluetooth calls go to the fake from here on. Its target leads the address to the simulator's
    // TCP port, so the protocol above the link is the real one.
    bt_ms_set_backend(&fakebt::Fake::backend);
    orvsim::Simulator sim(orvsim::configForType(3));
    ASSERT_GT(sim.listenTcp(), 0);
    fakebt::Fake::get().target("00:11:22:33:44:55", fakebt::Target::Connect, sim.port());
    // Stored before start(), because the window hands the PIN to the link library as it starts.
    QSettings().setValue("Bluetooth/DefaultPin", "2468");
    start();
    // Connected before with another PIN; after the restart it pairs with ours.
    connectTo("BLTH/00:11:22:33:44:55/1/1357/2000/16769104/Probe");
    ASSERT_TRUE(waitConnected(1));
    QPointer<DevicePanel> before = panels().front();
    qobject_cast<P3BaseDeviceUI *>(before->deviceUI())->restart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return before.isNull(); }, 5000));
    ASSERT_TRUE(waitConnected(1));
    // The field after the PIN changes as well, from 2000 to 60000, so the reopened string is
    // rebuilt and not the old one with another PIN.
    EXPECT_EQ(panels().front()->connString(), "BLTH/00:11:22:33:44:55/1/2468/60000/16769104/Probe");
    const auto agent = fakebt::Fake::get().agent();
    // The check ensures that entry 2 exists. Entries 0 and 2 are the registrations before and
    // after the restart; what lies between them is not compared.
    ASSERT_GE(agent.size(), 3u);
    EXPECT_EQ(agent[0], "register 00:11:22:33:44:55 1357");
    EXPECT_EQ(agent[2], "register 00:11:22:33:44:55 2468");
    // The console shows the string from before the restart with its PIN masked, and the two checks
    // that follow look for either PIN anywhere in the text.
    EXPECT_THAT(console().toStdString(), HasSubstr("Restart device: BLTH/00:11:22:33:44:55/1/****/2000/16769104/Probe"));
    EXPECT_THAT(console().toStdString(), ::testing::Not(HasSubstr("1357")));
    EXPECT_THAT(console().toStdString(), ::testing::Not(HasSubstr("2468")));
    // The window is released while the fake backend is still in place, as its connection runs
    // through it.
    window.reset();
    bt_ms_set_backend(nullptr);
    fakebt::Fake::get().reset();
    // The default PIN belongs to the process, not to the window, so it is put back for the tests
    // that follow.
    PXX_set_default_bt_pin("9305");
}

// Both simulators listen on the same host at different ports. The name leaves the port out, so the
// two collide although their strings differ.
TEST_F(MainWindowTest, SecondInstrumentAtTheSameAddressIsToldAndTheFirstStays)
{
    orvsim::Simulator first(orvsim::configForType(3));
    orvsim::Simulator second(orvsim::configForType(3));
    ASSERT_GT(first.listenTcp(), 0);
    ASSERT_GT(second.listenTcp(), 0);
    MainWindow &w = start();
    connectTo(QString::fromStdString(first.tcpConnString()));
    ASSERT_TRUE(waitConnected(1));
    QPointer<DevicePanel> kept = panels().front();
    const QString other = QString::fromStdString(second.tcpConnString());
    connectTo(other);
    EXPECT_TRUE(waitConsole("Device '127.0.0.1': a device of that name is already connected; " + other +
                            " is not connected."));
    // Leaves time for a wrongly opened tab or connection to appear before its absence is checked.
    QTest::qWait(300);
    ASSERT_EQ(w.tabWidget()->count(), 1);
    EXPECT_EQ(panels().front(), kept.data());
    EXPECT_EQ(kept->status(), DevicePanel::CONNECTED);
    // The refusal comes before any contact: the second simulator has no client.
    EXPECT_EQ(second.clientCount(), 0);
}

TEST_F(MainWindowTest, SecondTabForTheSameInstrumentIsRefused)
{
    orvsim::Simulator sim(orvsim::configForType(18));
    ASSERT_GT(sim.listenTcp(), 0);
    MainWindow &w = start();
    connectTo(QString::fromStdString(sim.tcpConnString()));
    // Sent without waiting for the first to connect, so the refusal has to rest on the tab that
    // exists and not on a finished connection.
    connectTo(QString::fromStdString(sim.tcpConnString()));
    ASSERT_TRUE(waitConnected(1));
    drain();
    EXPECT_EQ(w.tabWidget()->count(), 1);
    // A refused string adds nothing.
    connectTo("XXXX/nothing");
    EXPECT_EQ(w.tabWidget()->count(), 1);
}

TEST_F(MainWindowTest, SpectrumTabsAreNumberedOnceEach)
{
    MainWindow &w = start();
    QAction *spectrum = w.findChild<QAction *>("action_spectrum");
    spectrum->trigger();
    spectrum->trigger();
    ASSERT_EQ(w.tabWidget()->count(), 2);
    EXPECT_EQ(w.tabWidget()->tabText(0), "Spectrum_1");
    EXPECT_EQ(w.tabWidget()->tabText(1), "Spectrum_2");
    EXPECT_NE(qobject_cast<SpectrumPanel *>(w.tabWidget()->widget(0)), nullptr);
    w.tabWidget()->setCurrentIndex(1);
    drain();
    // Disconnect is for device tabs only.
    EXPECT_FALSE(w.findChild<QAction *>("action_disconnect")->isEnabled());
    // Closes Spectrum_2. Its number is not given out again, which is why the tab opened by the
    // drop below is Spectrum_3.
    emit w.tabWidget()->tabCloseRequested(1);
    drain();
    ASSERT_EQ(w.tabWidget()->count(), 1);

    // A spectrum dropped beside the tab opens the next one, showing it.
    auto source = std::make_shared<Spectrum>();
    source->setData({5, 6, 7});
    source->setProperty("label", "dropped");
    QByteArray bytes;
    {
        // The dropped data is a serialized spectrum under the application's own MIME type; the
        // inner scope ends the stream before the bytes are handed over.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << SimpleSpectrumSerializer(source);
    }
    QMimeData data;
    data.setData("application/x-orvane", bytes);
    w.show();
    drain();
    const QPoint corner(10, 10);
    // Enter, move and drop follow in the order in which Qt delivers a drag. sendEvent() handles
    // each before it returns, so the new tab can be counted right after the drop.
    QDragEnterEvent enter(corner, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.tabWidget(), &enter);
    QDragMoveEvent move(corner, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.tabWidget(), &move);
    QDropEvent drop(corner, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.tabWidget(), &drop);
    ASSERT_EQ(w.tabWidget()->count(), 2);
    EXPECT_EQ(w.tabWidget()->tabText(1), "Spectrum_3");
    EXPECT_EQ(w.tabWidget()->currentIndex(), 1);
    auto *page = qobject_cast<SpectrumPanel *>(w.tabWidget()->widget(1));
    ASSERT_NE(page, nullptr);
    // The label travels as a property of the spectrum and comes back as the name of the slot.
    EXPECT_EQ(page->slotName(0), "dropped");
}

TEST_F(MainWindowTest, ScaleFactorOutsideItsRangeGives100WithALine)
{
    const struct {
        const char *stored; // nullptr: no file
        int used;
        bool told;
    } cases[] = {{nullptr, 100, false}, {"150", 150, false}, {"100", 100, false},
                 {"300", 300, false},   {"5000", 100, true}, {"99", 100, true},
                 {"0", 100, true},      {"-150", 100, true}, {"abc", 100, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        // Removes what the round before stored; the first case depends on there being no file.
        QFile::remove(ConfigurationWidget::scaleFactorFile());
        if (c.stored) {
            // The QSettings object ends with this block and writes the file then, before
            // startScaleFactor() reads it.
            QSettings ini(ConfigurationWidget::scaleFactorFile(), QSettings::IniFormat);
            ini.setValue("ScaleFactor", c.stored);
        }
        EXPECT_EQ(ConfigurationWidget::startScaleFactor(), c.used);
        start();
        // Both values go into one arg() call, so a % sign in the first cannot be taken for the
        // place of the second.
        const QString line = QString("ScaleFactor '%1' in %2 is outside 100 to 300; 100 is used.")
                                 .arg(c.stored ? c.stored : "", ConfigurationWidget::scaleFactorFile());
        // The limits belong to the range: 100 and 300 pass in silence while 99 is reported. A text
        // that is not a number gets the same line as a number out of range.
        if (c.told)
            EXPECT_TRUE(waitConsole(line, 2000)) << console().toStdString();
        else
            EXPECT_THAT(console().toStdString(), ::testing::Not(HasSubstr("ScaleFactor")));
        window.reset();
    }
}

TEST_F(MainWindowTest, GeometryIsStoredAtTheClose)
{
    start();
    window->resize(640, 400);
    // Position, size and splitter are written here, at the close, so the settings can be read
    // while the window still exists.
    window->close();
    QSettings s;
    EXPECT_EQ(s.value("MainWindow/size").toSize(), QSize(640, 400));
    EXPECT_TRUE(s.contains("MainWindow/pos"));
    EXPECT_TRUE(s.contains("MainWindow/splitter"));
    window.reset();
    start();
    // The second window was never resized by the test, so the size can come only from the
    // settings.
    EXPECT_EQ(window->size(), QSize(640, 400));
}

TEST_F(MainWindowTest, StoredModeIsRestoredAtStart)
{
    SessionSettings::setValue(QString::fromLatin1(Permissions::SESSION_KEY), 2);
    ASSERT_TRUE(Passphrase::persistMode());
    // persistMode() has saved the mode by now. With the session value gone, the window can get it
    // back from the stored copy alone.
    SessionSettings::remove(QString::fromLatin1(Permissions::SESSION_KEY));
    start();
    EXPECT_EQ(Permissions::current(), Permissions::MASTER);
}

TEST_F(MainWindowTest, SilentUpdateCheckRunsWhenAsked)
{
    // Stored before start(), since the check is begun by the start itself.
    QSettings().setValue("Application/AutoUpdate", 1);
    // Nothing listens there: the check fails and says so, also when silent.
    QSettings().setValue("Application/WebSource", "http://127.0.0.1:9/data");
    QString text;
    // Registered before the window exists, so the message box is answered whenever it comes.
    // Accepting it ends its modal loop, and the text taken before that shows that it appeared.
    testsupport::whenModal<QMessageBox>([&](QMessageBox *box) {
        text = box->text();
        box->accept();
    });
    start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 8000));
}

// The delays are in milliseconds. For USBF the first letter of the serial number decides: C and B
// give 15000 and F gives 1700, which is also the value for an empty string.
TEST(MainWindowStrings, RestartDelays)
{
    EXPECT_EQ(MainWindow::restartDelay("NETW/10.0.0.7/4444/1000"), 2000);
    EXPECT_EQ(MainWindow::restartDelay("NETW/BC/4444/1000"), 2000);
    EXPECT_EQ(MainWindow::restartDelay("USBF/C0000012"), 15000);
    EXPECT_EQ(MainWindow::restartDelay("USBF/B0000011"), 15000);
    EXPECT_EQ(MainWindow::restartDelay("USBF/F0000015"), 1700);
    EXPECT_EQ(MainWindow::restartDelay(""), 1700);
}

// The two functions form a pair: storing replaces the PIN with ****, and connecting puts the
// library's current default in that place. The other fields, a name with a blank included, stay as
// they are.
TEST(MainWindowStrings, LastConnectionIsStoredWithoutPin)
{
    const QString bt = "BLTH/00:11:22:33:44:55/1/4321/60000/16769104/VN-16 Unit";
    const QString stored = MainWindow::storableConnString(bt);
    EXPECT_THAT(stored.toStdString(), ::testing::Not(HasSubstr("4321")));
    EXPECT_EQ(stored, "BLTH/00:11:22:33:44:55/1/****/60000/16769104/VN-16 Unit");
    // Connecting again takes the installation's pairing PIN.
    PXX_set_default_bt_pin("7777");
    EXPECT_EQ(MainWindow::connectableConnString(stored), "BLTH/00:11:22:33:44:55/1/7777/60000/16769104/VN-16 Unit");
    // Puts the default of the process back before the strings without a PIN are checked; those
    // have to come through both functions unchanged.
    PXX_set_default_bt_pin("9305");
    EXPECT_EQ(MainWindow::storableConnString("NETW/10.0.0.7/4444/1000"), "NETW/10.0.0.7/4444/1000");
    EXPECT_EQ(MainWindow::connectableConnString("USBF/C0000012"), "USBF/C0000012");
}

} // namespace
