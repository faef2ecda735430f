// The connection dialog over a real seeker: USB instruments from the link
// library's fakes, serial devices by path, network answers on loopback.
#include "app/connect_dialog.h"
#include "device/pxx_seeker.h"
#include "tests/app/shell_fixture.h"
#include "tests/deviceui/modal.h"
#include "tests/sim/sim_discovery.h"
#include "tests/support/temp_dir.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sys/stat.h>

using shelltest::drain;

namespace {

class ConnectDialogTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        seeker = std::make_shared<PXXSeeker>();
    }
    void TearDown() override
    {
        dialog.reset();
        seeker.reset();
        ShellTest::TearDown();
    }
    ConnectDialog &make()
    {
        dialog = std::make_unique<ConnectDialog>(seeker, nullptr);
        return *dialog;
    }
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
    QString selectedRow(const char *list) const
    {
        auto *l = w<QListWidget>(list);
        return l->selectedItems().isEmpty() ? QString() : l->selectedItems().first()->text();
    }
    // Types like an operator: one character at a time.
    void type(QLineEdit *edit, const QString &text)
    {
        edit->clear();
        for (QChar c : text) edit->setText(edit->text() + c);
    }
    void useTypedAddress(const QString &address, const QString &port)
    {
        w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::NET_TAB);
        w<QCheckBox>("checkbox_net")->setChecked(true);
        w<QLineEdit>("edit_net")->setText(address);
        w<QCheckBox>("checkbox_port")->setChecked(port.isNull());
        if (!port.isNull()) w<QLineEdit>("edit_port")->setText(port);
    }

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
    dialog.reset();
    EXPECT_EQ(QSettings().value("ConnectDialog/tab").toString(), "COM");
    make();
    EXPECT_EQ(w<QTabWidget>("tabWidget")->currentIndex(), ConnectDialog::COM_TAB);
    QSettings().setValue("ConnectDialog/tab", "Net");
    make();
    EXPECT_EQ(w<QTabWidget>("tabWidget")->currentIndex(), ConnectDialog::NET_TAB);
}

TEST_F(ConnectDialogTest, UsbTabListsTheAttachedInstruments)
{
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
    seeker->emitDeviceUSBListChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows("listUSB").size() == 3; }, 3000));
    EXPECT_EQ(selectedRow("listUSB"), "40001234");

    QSignalSpy accepted(&d, &QDialog::accepted);
    w<QPushButton>("connectButton")->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(d.connectionString(), "USBS/40001234/38400/8/1/0/0");
}

TEST_F(ConnectDialogTest, ComTabListsTypedFoldersAndSelectsByPath)
{
    testsupport::TempDir dir;
    for (const char *f : {"ttyA", "ttyA1", "ttyB"}) std::ofstream(dir.file(f)).put('x');
    mkdir(dir.file("sub").c_str(), 0700);
    const QString base = QString::fromStdString(dir.path());
    ConnectDialog &d = make();
    w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::COM_TAB);
    // It starts on /dev/.
    EXPECT_EQ(w<QLineEdit>("custom_com")->text(), "/dev/");
    EXPECT_FALSE(rows("list_com").isEmpty());

    auto *edit = w<QLineEdit>("custom_com");
    edit->setText(base);
    QStringList want = {base + "/sub", base + "/ttyA", base + "/ttyA1", base + "/ttyB"};
    QStringList got = rows("list_com");
    got.sort();
    EXPECT_EQ(got, want);
    const QStringList strings = d.tabConnectionStrings(ConnectDialog::COM_TAB);
    const int rowB = rows("list_com").indexOf(base + "/ttyB");
    EXPECT_EQ(strings.value(rowB), "USRT/(" + base + "/ttyB)/115200/8/1/0/0");

    // Further typing keeps the rows and picks the path itself before a longer one.
    type(edit, base + "/ttyA");
    EXPECT_EQ(rows("list_com").size(), 4);
    EXPECT_EQ(selectedRow("list_com"), base + "/ttyA");
    edit->setText(base + "/ttyB");
    EXPECT_EQ(selectedRow("list_com"), base + "/ttyB");
    edit->setText(base + "/tty");
    EXPECT_TRUE(selectedRow("list_com").startsWith(base + "/tty"));
    edit->setText(base + "/zzz");
    EXPECT_EQ(selectedRow("list_com"), "");
    EXPECT_FALSE(w<QPushButton>("connectButton")->isEnabled());

    edit->setText(base + "/ttyB");
    QSignalSpy accepted(&d, &QDialog::accepted);
    w<QPushButton>("connectButton")->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(d.connectionString(), "USRT/(" + base + "/ttyB)/115200/8/1/0/0");
}

TEST_F(ConnectDialogTest, ComTabTakesAPastedDevicePath)
{
    testsupport::TempDir dir;
    std::ofstream(dir.file("ttyX")).put('x');
    const QString path = QString::fromStdString(dir.file("ttyX"));
    ConnectDialog &d = make();
    w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::COM_TAB);
    w<QLineEdit>("custom_com")->setText(path); // no listed row stands for it
    EXPECT_EQ(selectedRow("list_com"), "");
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
    ASSERT_TRUE(QTest::qWaitFor([] { return net_broadcast_listen_port() > 0; }, 5000));
    responder.setReplyPort(net_broadcast_listen_port());
    responder.setAnswers({orvsim::DiscoveryResponder::answer("VN16-0001", "127.0.0.1", "VN-16")});
    w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::NET_TAB);
    w<QPushButton>("discoverNetButton")->click();
    // The Discover button asks everyone; here the request goes to loopback.
    PXX_send_broadcast_net_message("127.0.0.1", responder.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows("list_net") == QStringList({"127.0.0.1"}); }, 5000));
    EXPECT_EQ(d.tabConnectionStrings(ConnectDialog::NET_TAB), QStringList({"NETW/127.0.0.1/4444/1000"}));
    EXPECT_FALSE(w<QWidget>("bluetoothTab")->isEnabled()); // no radio here
    d.close();
}

TEST_F(ConnectDialogTest, NetRefreshKeepsTheChosenRow)
{
    ConnectDialog &d = make();
    w<QTabWidget>("tabWidget")->setCurrentIndex(ConnectDialog::NET_TAB);
    d.updateNetTab({"10.0.0.5", "10.0.0.6"});
    w<QListWidget>("list_net")->setCurrentRow(1);
    d.updateNetTab({"10.0.0.4", "10.0.0.6", "10.0.0.5"});
    EXPECT_EQ(selectedRow("list_net"), "10.0.0.6");
    EXPECT_EQ(d.tabConnectionStrings(ConnectDialog::NET_TAB).value(1), "NETW/10.0.0.6/4444/1000");

    // Up and Down move within the list and stop at its ends.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &down);
    EXPECT_EQ(selectedRow("list_net"), "10.0.0.5");
    QCoreApplication::sendEvent(&d, &down);
    EXPECT_EQ(selectedRow("list_net"), "10.0.0.5");
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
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

    useTypedAddress("127.0.0.1", "5000");
    EXPECT_TRUE(w<QLineEdit>("edit_port")->isEnabled());
    w<QPushButton>("connectButton")->click();
    EXPECT_EQ(d.connectionString(), "NETW/127.0.0.1/5000/1000");
}

TEST_F(ConnectDialogTest, PortFieldRefusesWhatIsNoPortNumber)
{
    ConnectDialog &d = make();
    d.show();
    for (const char *bad : {"abc", "0", "65536", "-1", "70000", ""}) {
        SCOPED_TRACE(bad);
        useTypedAddress("127.0.0.1", QString::fromLatin1(bad));
        QString title, text;
        testsupport::whenModal<QMessageBox>([&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        });
        QSignalSpy accepted(&d, &QDialog::accepted);
        w<QPushButton>("connectButton")->click();
        EXPECT_EQ(title, "Wrong port");
        EXPECT_EQ(text, "You have entered wrong port number!");
        EXPECT_EQ(accepted.count(), 0);
        EXPECT_TRUE(d.isVisible());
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
    d.connectRequest();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(d.connectionString(), "NETW/127.0.0.1/4444/1000");
}

} // namespace
