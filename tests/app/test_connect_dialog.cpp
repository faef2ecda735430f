// The connection dialog over a real seeker: USB instruments from the link
// library's fakes, serial devices by path, network answers on loopback.
#include "app/connect_dialog.h"
#include "app/connect_dialog_p.h"
#include "device/pxx_seeker.h"
#include "link/net_broadcast.h"
#include "tests/app/log_capture.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/shown_whole.h"
#include "tests/deviceui/modal.h"
#include "tests/sim/sim_discovery.h"
#include "tests/support/temp_dir.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using shelltest::drain;

namespace {

// Each lookup goes through `dialog`, so a test has to call make() before it uses w(), rows() or a
// helper that presses a button.
class ConnectDialogTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        seeker = std::make_shared<PXXSeeker>();
    }
    void TearDown() override
    {
        // The dialog goes first, while the fixture still holds the seeker it was built with, and
        // both are let go before the base fixture tears down.
        dialog.reset();
        seeker.reset();
        ShellTest::TearDown();
    }
    // A second call builds the new dialog before the old one is deleted, because the assignment
    // happens last. References and widget pointers taken from the old dialog are dead after that.
    ConnectDialog &make()
    {
        dialog = std::make_unique<ConnectDialog>(seeker, nullptr);
        return *dialog;
    }
    // Searches the whole child tree by type and object name, and gives null when nothing matches.
    // Most callers use the result at once, so a renamed widget ends in a crash rather than a
    // failed check.
    template <class T>
    T *w(const char *name) const
    {
        return dialog->findChild<T *>(QLatin1String(name));
    }
    QStringList rows(const char *list) const
    {
        QStringList texts;
        auto *l = w<QListWidget>(list);
        for (int i = 0; i < l->count(); ++i) texts << l->item(i)->text();
        return texts;
    }
    // Gives a null string when nothing is selected, which compares equal to "" in the tests.
    QString selectedRow(const char *list) const
    {
        auto *l = w<QListWidget>(list);
        return l->selectedItems().isEmpty() ? QString() : l->selectedItems().first()->text();
    }
    // Types like an operator: one character at a time.
    void type(QLineEdit *edit, const QString &text)
    {
        // Clearing and then setting the text once per character makes the dialog react to each
        // prefix on the way, as it would under real typing. A single setText() would show it only
        // the finished path.
        edit->clear();
        for (QChar c : text) edit->setText(edit->text() + c);
    }
    struct BoxAnswer {
        QString title, text;
        int accepted = 0; // how often the dialog was accepted
    };
    // Presses Connect and answers the message box that follows with OK.
    BoxAnswer connectAnsweringBox()
    {
        BoxAnswer a;
        // The handler writes into `a` by reference, so it is set up before the click and must have
        // run before this function returns. If no box comes, title and text stay empty and the
        // caller's comparisons fail.
        testsupport::whenModal<QMessageBox>([&](QMessageBox *box) {
            a.title = box->windowTitle();
            a.text = box->text();
            box->accept();
        });
        // Spies on the dialog, not the box: the box's own accept() is not counted, so 0 means the
        // dialog stayed open after the message.
        QSignalSpy accepted(dialog.get(), &QDialog::accepted);
        w<QPushButton>("connectButton")->click();
        a.accepted = accepted.count();
        return a;
    }
    // A null `port` ticks the default-port box and leaves the field alone. An empty but non-null
    // string is different: it unticks the box and types nothing, which is how the empty port is
    // tried.
    void useTypedAddress(const QString &address, const QString &port)
    {
        w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::NET_TAB);
        w<QCheckBox>("checkbox_net")->setChecked(true);
        w<QLineEdit>("edit_net")->setText(address);
        w<QCheckBox>("checkbox_port")->setChecked(port.isNull());
        if (!port.isNull()) w<QLineEdit>("edit_port")->setText(port);
    }

    // Kept here as well as given to the dialog, so that tests can emit its signals and spy on
    // them.
    std::shared_ptr<PXXSeeker> seeker;
    std::unique_ptr<ConnectDialog> dialog;
};

TEST_F(ConnectDialogTest, FormAndStoredTab)
{
    ConnectDialog &d = make();
    auto *tabs = w<QTabWidget>("tabWidget");
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "USB");
    EXPECT_EQ(tabs->tabText(1), "Bluetooth");
    EXPECT_EQ(tabs->tabText(2), "COM");
    EXPECT_EQ(tabs->tabText(3), "Net");
    EXPECT_EQ(d.windowTitle(), "Connect to device");
    EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w<QPushButton>("connectButton")->isEnabled());
    EXPECT_EQ(w<QLineEdit>("edit_port")->text(), "4444");
    EXPECT_EQ(w<QLineEdit>("custom_com")->maxLength(), 100);
    // Nothing stored: the USB tab.
    EXPECT_EQ(tabs->currentIndex(), ConnectDialog::USB_TAB);

    tabs->setCurrentIndex(ConnectDialog::COM_TAB);
    // The tab is checked in the settings right after this, so destroying the dialog has to be
    // enough to store it. `d` refers to the destroyed dialog from here on and must not be used.
    dialog.reset();
    EXPECT_EQ(QSettings().value("ConnectDialog/tab").toString(), "COM");
    make();
    EXPECT_EQ(w<QTabWidget>("tabWidget")->currentIndex(), ConnectDialog::COM_TAB);
    // make() reads this value while the previous dialog, still on the COM tab, is alive. That one
    // is deleted only afterwards, so whatever it stores on its way out cannot change what the new
    // dialog opens with.
    QSettings().setValue("ConnectDialog/tab", "Net");
    make();
    EXPECT_EQ(w<QTabWidget>("tabWidget")->currentIndex(), ConnectDialog::NET_TAB);
}

TEST_F(ConnectDialogTest, UsbTabListsTheAttachedInstruments)
{
    // Both fakes are filled before make(), so the list is expected to be complete as soon as the
    // dialog exists, with no waiting.
    fakeusb::Fake::get().add(PXX_USB_VENDOR_ID, 0x0003, "C0000012");
    fakeftdi::Fake::get().add("USB Serial", "40001234");
    ConnectDialog &d = make();
    EXPECT_EQ(rows("listUSB"), QStringList({"C0000012", "40001234"}));
    // An instrument whose serial begins with 4 speaks through the serial mode.
    EXPECT_EQ(d.tabConnectionStrings(ConnectDialog::USB_TAB),
              QStringList({"USBU/C0000012/1209/0003", "USBS/40001234/38400/8/1/0/0"}));

    // A change re-lists and keeps the chosen row.
    w<QListWidget>("listUSB")->setCurrentRow(1);
    EXPECT_TRUE(w<QPushButton>("connectButton")->isEnabled());
    fakeusb::Fake::get().add(PXX_USB_VENDOR_ID, 0x0003, "F0000015");
    // The test announces the change itself. The new list may arrive through the event loop, hence
    // the wait for three rows.
    seeker->emitDeviceUSBListChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows("listUSB").size() == 3; }, 3000));
    // Compared by text and not by row number, since the added instrument may move the others: the
    // choice has to follow the instrument.
    EXPECT_EQ(selectedRow("listUSB"), "40001234");

    QSignalSpy accepted(&d, &QDialog::accepted);
    w<QPushButton>("connectButton")->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(d.connectionString(), "USBS/40001234/38400/8/1/0/0");
}

TEST_F(ConnectDialogTest, ComTabListsTheSerialDevicesSorted)
{
    testsupport::TempDir dev;
    // mkdir() makes one level at a time, so the parent comes first.
    mkdir(dev.file("serial").c_str(), 0700);
    mkdir(dev.file("serial/by-id").c_str(), 0700);
    // ttyS10 and ttyS2 are there to tell sorting by number from sorting by text, and the last four
    // names are entries the list must leave out.
    for (const char *f : {"ttyS10", "ttyS2", "ttyUSB0", "ttyACM0", "null", "stderr", "tty", "console"})
        std::ofstream(dev.file(f)).put('x');
    // The link's name alone is 32 + 40 + 11 = 83 characters, over the 63 bytes a connection takes
    // for a path, wherever the temporary folder lies.
    const std::string longName = "usb-Maltrove_Instrument_Adaptor_" + std::string(40, 'A') + "-if00-port0";
    ASSERT_EQ(symlink(dev.file("ttyUSB0").c_str(), dev.file("serial/by-id/" + longName).c_str()), 0);
    const QString root = QString::fromStdString(dev.path());
    // Set before make(), so that the dialog is built over the test's folder instead of the
    // machine's devices.
    app_detail::DirList::setDeviceRoot(root);
    ConnectDialog &d = make();
    w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::COM_TAB);
    auto *edit = w<QLineEdit>("custom_com");
    edit->setText(root + "/");
    const QString byId = root + "/serial/by-id/" + QString::fromStdString(longName);
    // ttyS2 stands before ttyS10, which plain text order would reverse. The device ttyUSB0 has two
    // rows, one under its link and one under its own name.
    EXPECT_EQ(rows("list_com"),
              QStringList({byId, root + "/ttyACM0", root + "/ttyS2", root + "/ttyS10", root + "/ttyUSB0"}));
    // The link's name is too long for a connection: its device is connected.
    EXPECT_EQ(d.tabConnectionStrings(ConnectDialog::COM_TAB).value(0), "USRT/(" + root + "/ttyUSB0)/115200/8/1/0/0");
    // A bare folder chooses nothing, and Connect waits for a choice.
    EXPECT_EQ(selectedRow("list_com"), "");
    EXPECT_FALSE(w<QPushButton>("connectButton")->isEnabled());
    // The link's row begins with this text, yet it must not be picked: a folder chooses nothing,
    // with or without the slash at its end.
    edit->setText(root + "/serial");
    EXPECT_EQ(selectedRow("list_com"), "");

    // Typing picks the path itself before a longer one, else the first it begins.
    type(edit, root + "/ttyS");
    // Both ttyS2 and ttyS10 begin with the typed text, and the first of them in list order wins.
    EXPECT_EQ(selectedRow("list_com"), root + "/ttyS2");
    edit->setText(root + "/ttyS10");
    EXPECT_EQ(selectedRow("list_com"), root + "/ttyS10");
    // The file stderr exists in the folder but has no row, so nothing matches. The earlier choice
    // of ttyS10 has to be dropped, not kept.
    edit->setText(root + "/std");
    EXPECT_EQ(selectedRow("list_com"), "");
    // The text is only the start of a path, while a row is selected. Connect must use the whole
    // path of the row, as the string below shows.
    edit->setText(root + "/ttyU");
    EXPECT_EQ(selectedRow("list_com"), root + "/ttyUSB0");
    QSignalSpy accepted(&d, &QDialog::accepted);
    w<QPushButton>("connectButton")->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(d.connectionString(), "USRT/(" + root + "/ttyUSB0)/115200/8/1/0/0");
    // The device root is static and outlives this test. The next one expects the dialog to start
    // in /dev/.
    app_detail::DirList::setDeviceRoot("/dev");
}

TEST_F(ConnectDialogTest, TheStartingFolderPreselectsNothing)
{
    // The machine's own /dev: its first entries (stderr and the like) are never chosen.
    make();
    w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::COM_TAB);
    EXPECT_EQ(w<QLineEdit>("custom_com")->text(), "/dev/");
    EXPECT_EQ(selectedRow("list_com"), "");
    // A machine without serial ports gives an empty list, and the loop then passes without
    // checking a row.
    for (const QString &row : rows("list_com"))
        EXPECT_TRUE(QRegularExpression("^/dev/(ttyS|ttyUSB|ttyACM|serial/by-id/)").match(row).hasMatch())
            << row.toStdString();
}

TEST_F(ConnectDialogTest, TypedPathsAConnectionCannotCarryAreRefused)
{
    testsupport::TempDir dir;
    // Seventy characters in the name alone exceed the limit of 63 bytes, however short the
    // folder's path is.
    const std::string longName = dir.file(std::string(70, 'p'));
    // A connection string puts the path between parentheses, so a ")" within the path could not be
    // told from the closing one.
    const std::string paren = dir.file("tty(1)");
    std::ofstream(longName).put('x');
    std::ofstream(paren).put('x');
    ConnectDialog &d = make();
    // Shown for real, because a refusal is judged partly by the dialog still being visible.
    d.show();
    // An instrument chosen before, which a refused path must not bring back.
    useTypedAddress("127.0.0.1", QString());
    w<QPushButton>("connectButton")->click();
    ASSERT_EQ(d.connectionString(), "NETW/127.0.0.1/4444/1000");
    // With the typed address switched off, the earlier instrument survives only as the stored
    // connection string. Connect has closed the dialog, so it is shown again for the cases below.
    w<QCheckBox>("checkbox_net")->setChecked(false);
    d.show();

    const struct {
        std::string path;
        const char *says;
    } cases[] = {{longName, "longer than 63 bytes"}, {paren, "holds a \")\""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::COM_TAB);
        w<QLineEdit>("custom_com")->setText(QString::fromStdString(c.path));
        ASSERT_TRUE(w<QPushButton>("connectButton")->isEnabled());
        const BoxAnswer box = connectAnsweringBox();
        EXPECT_EQ(box.title, "Wrong path");
        EXPECT_THAT(box.text.toStdString(), ::testing::HasSubstr(c.says));
        EXPECT_THAT(box.text.toStdString(), ::testing::HasSubstr(c.path));
        // A refusal has three parts: the dialog is not accepted, it stays on screen, and the
        // string from the earlier connection is left as it was.
        EXPECT_EQ(box.accepted, 0);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.connectionString(), "NETW/127.0.0.1/4444/1000");
    }
}

TEST_F(ConnectDialogTest, ALinkToADeviceIsResolvedWhenItsNameIsTooLong)
{
    testsupport::TempDir dir;
    const std::string device = dir.file("ttyX");
    std::ofstream(device).put('x');
    const std::string shortLink = dir.file("l");
    const std::string longLink = dir.file(std::string(70, 'l'));
    ASSERT_EQ(symlink(device.c_str(), shortLink.c_str()), 0);
    ASSERT_EQ(symlink(device.c_str(), longLink.c_str()), 0);
    ConnectDialog &d = make();
    w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::COM_TAB);
    // Both links lead to the same file. The short one is passed on as typed, and only the one over
    // the limit is replaced by its target, so "ttyX" is expected in the second case alone.
    const struct {
        std::string typed, opened;
    } cases[] = {{shortLink, shortLink}, {longLink, device}};
    for (const auto &c : cases) {
        w<QLineEdit>("custom_com")->setText(QString::fromStdString(c.typed));
        w<QPushButton>("connectButton")->click();
        EXPECT_EQ(d.connectionString().toStdString(), "USRT/(" + c.opened + ")/115200/8/1/0/0");
    }
}

TEST_F(ConnectDialogTest, DiscoveryStopsHoweverTheDialogIsLeft)
{
    // Declared before the dialog is shown, so that its port is known when the request is sent to
    // it.
    orvsim::DiscoveryResponder responder;
    ASSERT_GT(responder.port(), 0);
    const struct {
        const char *name;
        std::function<void(ConnectDialog &)> leave;
    } cases[] = {
        {"Close", [this](ConnectDialog &) { w<QPushButton>("closeButton")->click(); }},
        {"Connect",
         [this](ConnectDialog &) {
             w<QListWidget>("list_net")->setCurrentRow(0);
             w<QPushButton>("connectButton")->click();
         }},
        {"Escape",
         [](ConnectDialog &dlg) {
             // sendEvent() delivers the key before it returns, so the dialog can be checked at
             // once, with no event loop in between.
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&dlg, &esc);
         }},
        {"window close", [](ConnectDialog &dlg) { dlg.close(); }},
    };
    // One dialog serves all four cases, so each round after the first also proves that discovery
    // starts again after it was stopped.
    ConnectDialog &d = make();
    QSignalSpy lists(seeker.get(), &PXXSeeker::discoveredNetDevices);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        d.show();
        ASSERT_TRUE(QTest::qWaitFor([] { return net_broadcast_listen_port() > 0; }, 5000));
        // The listening port is known only once the receiver runs, so the responder learns it
        // after the wait above and again in each round.
        responder.setReplyPort(net_broadcast_listen_port());
        responder.setAnswers({orvsim::DiscoveryResponder::answer("VN16-0001", "127.0.0.1", "VN-16")});
        w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::NET_TAB);
        PXX_send_broadcast_net_message("127.0.0.1", responder.port());
        // The row must be there before the dialog is left: the "Connect" case selects row 0.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows("list_net") == QStringList({"127.0.0.1"}); }, 5000));

        c.leave(d);
        EXPECT_FALSE(d.isVisible());
        // Checked without any wait, so the receiver has to be closed by the time the leaving call
        // returns.
        EXPECT_EQ(net_broadcast_listen_port(), 0);
        // Throws away the lists that came while the dialog was open, so the count below holds only
        // what arrives after it was left.
        lists.clear();
        QTest::qWait(1200); // more than two ticks of the discovery timer
        EXPECT_EQ(lists.count(), 0);
    }
}

TEST_F(ConnectDialogTest, ComTabTakesAPastedDevicePath)
{
    testsupport::TempDir dir;
    // An ordinary file is enough, because the test looks only at the string and opens no
    // connection.
    std::ofstream(dir.file("ttyX")).put('x');
    const QString path = QString::fromStdString(dir.file("ttyX"));
    ConnectDialog &d = make();
    w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::COM_TAB);
    w<QLineEdit>("custom_com")->setText(path); // no listed row stands for it
    EXPECT_EQ(selectedRow("list_com"), "");
    // Connect is enabled by the typed path alone, although no row is selected.
    ASSERT_TRUE(w<QPushButton>("connectButton")->isEnabled());
    w<QPushButton>("connectButton")->click();
    EXPECT_EQ(d.connectionString(), "USRT/(" + path + ")/115200/8/1/0/0");
}

TEST_F(ConnectDialogTest, NetTabListsDiscoveredInstruments)
{
    orvsim::DiscoveryResponder responder;
    ASSERT_GT(responder.port(), 0);
    ConnectDialog &d = make();
    d.show(); // starts the receiver and the seeker's timer
    // A port of 0 means that the receiver is not listening yet, and the responder would have
    // nowhere to send its answer.
    ASSERT_TRUE(QTest::qWaitFor([] { return net_broadcast_listen_port() > 0; }, 5000));
    responder.setReplyPort(net_broadcast_listen_port());
    responder.setAnswers({orvsim::DiscoveryResponder::answer("VN16-0001", "127.0.0.1", "VN-16")});
    w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::NET_TAB);
    w<QPushButton>("discoverNetButton")->click();
    // The Discover button asks everyone; here the request goes to loopback.
    PXX_send_broadcast_net_message("127.0.0.1", responder.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows("list_net") == QStringList({"127.0.0.1"}); }, 5000));
    // The instrument's address comes from its answer. The port 4444 is the default that the form
    // shows.
    EXPECT_EQ(d.tabConnectionStrings(ConnectDialog::NET_TAB), QStringList({"NETW/127.0.0.1/4444/1000"}));
    EXPECT_FALSE(w<QWidget>("bluetoothTab")->isEnabled()); // no radio here
    d.close();
}

// A second console holds the discovery port: the Net tab and "MAIN" say that
// discovery is unavailable and why, instead of an empty list.
TEST_F(ConnectDialogTest, NetTabSaysWhenDiscoveryCannotListen)
{
    // This socket plays the other program. It must stay open until the dialog has been shown and
    // checked.
    const int taken = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in `a` is still 0 here, so the system picks a free one, and getsockname() then
    // tells which. A fixed number could clash with something already running.
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr *>(&a), &len), 0);
    // Points the receiver at the port just taken, so its own bind has to fail when the dialog is
    // shown.
    ASSERT_EQ(net_broadcast_set_listen("127.0.0.1", ntohs(a.sin_port)), 0);

    // Capturing starts before the dialog is shown, since the line for "MAIN" is written during the
    // showing.
    testsupport::LogCapture log;
    ConnectDialog &d = make();
    d.show();
    w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::NET_TAB);
    auto *label = w<QLabel>("label_net_discovery");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    // The message names 4455 even though the test holds another port, so the expected text is the
    // same on each run.
    const QString says = "Network discovery is unavailable: the UDP port 4455 is held by another program (is a "
                         "second console running on this computer?). Instruments can still be connected by their "
                         "address.";
    EXPECT_EQ(label->text(), says);
    EXPECT_FALSE(w<QPushButton>("discoverNetButton")->isEnabled());
    EXPECT_TRUE(log.lines("MAIN").contains(says)) << log.all().toStdString();
    testsupport::expectShownWhole(w<QWidget>("net_tab"));
    d.close();

    // With the port free again, the next showing listens and says nothing.
    close(taken);
    // The same dialog is shown again, which proves that listening is tried at each showing and
    // that an earlier failure does not stick.
    d.show();
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(w<QPushButton>("discoverNetButton")->isEnabled());
    d.close();
    // The listening address is kept outside the dialog, so it is put back for the tests that
    // follow.
    net_broadcast_set_listen(nullptr, NET_BROADCAST_PORT);
}

TEST_F(ConnectDialogTest, NetRefreshKeepsTheChosenRow)
{
    ConnectDialog &d = make();
    w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::NET_TAB);
    // Fed directly to the dialog, so the test needs no socket and controls the order of the
    // addresses.
    d.updateNetTab({"10.0.0.5", "10.0.0.6"});
    w<QListWidget>("list_net")->setCurrentRow(1);
    d.updateNetTab({"10.0.0.4", "10.0.0.6", "10.0.0.5"});
    EXPECT_EQ(selectedRow("list_net"), "10.0.0.6");
    EXPECT_EQ(d.tabConnectionStrings(ConnectDialog::NET_TAB).value(1), "NETW/10.0.0.6/4444/1000");

    // Up and Down move within the list and stop at its ends.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // The keys go to the dialog and not to the list, so the dialog has to pass them on. The first
    // Down moves from row 1 to row 2, the last, and the second changes nothing.
    QCoreApplication::sendEvent(&d, &down);
    EXPECT_EQ(selectedRow("list_net"), "10.0.0.5");
    QCoreApplication::sendEvent(&d, &down);
    EXPECT_EQ(selectedRow("list_net"), "10.0.0.5");
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // Three presses from row 2: to row 1, to row 0, and one more that must stay at row 0.
    QCoreApplication::sendEvent(&d, &up);
    QCoreApplication::sendEvent(&d, &up);
    QCoreApplication::sendEvent(&d, &up);
    EXPECT_EQ(selectedRow("list_net"), "10.0.0.4");
}

TEST_F(ConnectDialogTest, TypedAddressWithDefaultOrOwnPort)
{
    ConnectDialog &d = make();
    useTypedAddress("127.0.0.1", QString());
    ASSERT_TRUE(w<QPushButton>("connectButton")->isEnabled());
    w<QPushButton>("connectButton")->click();
    EXPECT_EQ(d.connectionString(), "NETW/127.0.0.1/4444/1000");

    // Unticking the default port opens the field, and the typed 5000 then takes the place of 4444
    // in the string.
    useTypedAddress("127.0.0.1", "5000");
    EXPECT_TRUE(w<QLineEdit>("edit_port")->isEnabled());
    w<QPushButton>("connectButton")->click();
    EXPECT_EQ(d.connectionString(), "NETW/127.0.0.1/5000/1000");
}

TEST_F(ConnectDialogTest, PortFieldRefusesWhatIsNoPortNumber)
{
    ConnectDialog &d = make();
    d.show();
    // 0 and 65536 lie just outside the accepted range, and 65535, tried after the loop, is its
    // upper end. The empty string is a field left blank, not the default port.
    for (const char *bad : {"abc", "0", "65536", "-1", "70000", ""}) {
        SCOPED_TRACE(bad);
        useTypedAddress("127.0.0.1", QString::fromLatin1(bad));
        const BoxAnswer box = connectAnsweringBox();
        EXPECT_EQ(box.title, "Wrong port");
        EXPECT_EQ(box.text, "You have entered wrong port number!");
        EXPECT_EQ(box.accepted, 0);
        EXPECT_TRUE(d.isVisible());
        // No connection was accepted in this dialog yet, so the string must still be null, which
        // is stricter than empty.
        EXPECT_TRUE(d.connectionString().isNull());
    }
    useTypedAddress("127.0.0.1", "65535");
    w<QPushButton>("connectButton")->click();
    EXPECT_EQ(d.connectionString(), "NETW/127.0.0.1/65535/1000");
}

TEST_F(ConnectDialogTest, ConnectWithoutRowKeepsThePreviousString)
{
    ConnectDialog &d = make();
    useTypedAddress("127.0.0.1", QString());
    w<QPushButton>("connectButton")->click();
    w<QCheckBox>("checkbox_net")->setChecked(false);
    EXPECT_FALSE(w<QPushButton>("connectButton")->isEnabled());
    QSignalSpy accepted(&d, &QDialog::accepted);
    // Called directly because a click on a disabled button does nothing. With nothing chosen the
    // request is still accepted, and the string of the last connection stands.
    d.connectRequest();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(d.connectionString(), "NETW/127.0.0.1/4444/1000");
}

} // namespace
