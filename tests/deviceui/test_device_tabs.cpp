// The device-tab factory, the tab base and the unknown-model tab, with simulated
// instruments connected through device panels over loopback TCP.
#include "app/device_panel.h"
#include "app/session_settings.h"
#include "device/p3_protocol.h"
#include "device/protocol.h"
#include "device/pxx_device.h"
#include "deviceui/device_ui.h"
#include "deviceui/p3base_device_ui.h"
#include "deviceui/unknown_device_ui.h"
#include "deviceui/tab_maker.h"
#include "deviceui/unknown_model_dialog.h"
#include "instruments/register_tabs.h"
#include "tests/app/panel_fixture.h"
#include "tests/deviceui/modal.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_p3.h"
#include "tests/support/qt_test_env.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using paneltest::connectPanel;
using paneltest::drain;
using paneltest::TestHost;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Base for the tests that connect a panel or build tabs. The instrument families are registered
// before the test body runs, because a panel already has its tab when connectPanel() returns.
class DeviceTabs : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        paneltest::PanelTest::SetUp();
        registerInstrumentTabs();
    }
};

// Keeps the order in which the device lists its protocols, so that a comparison with the table
// checks the order as well as the set.
std::vector<int> protocolTypes(const PXXDevice &device)
{
    std::vector<int> types;
    for (const auto &p : device.protocols()) types.push_back(p->type());
    return types;
}

// Searches all levels below w for an exact match of the text and returns null if there is none, so
// callers check the result before they click.
QPushButton *buttonWithText(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
        if (b->text() == text) return b;
    }
    return nullptr;
}

// One row of the table below. A null tab_class goes with an empty protocol list: such a device
// still connects, but its panel gets neither a tab nor a layout.
struct TabCase {
    int type;
    const char *tab_class; // null: no tab
    std::vector<int> protocols;
    // Compared only if the tab is a GenericDeviceUI, both with devClass() and with the first row
    // of the summary.
    const char *model = ""; // of the shared tab
};

// Every device type that the simulator can play, with the protocols registered
// (by type code, in order) and the tab built.
const TabCase kTabCases[] = {
    {1, "BW21DeviceUI", {1, 3}},
    {2, "VN12DeviceUI", {2, 3}},
    {3, "UnknownDeviceUI", {3}},
    {4, "BW35DeviceUI", {2, 3, 4}},
    {5, "QX03V2DeviceUI", {3, 10}},
    {6, "HZ4DeviceUI", {3, 6}},
    {8, "VN3DeviceUI", {3, 8}},
    {9, "VN20DeviceUI", {3, 9}},
    {10, "QX03V2DeviceUI", {3, 10}},
    {11, "PL2DeviceUI", {3, 11}},
    {12, "HZ8DeviceUI", {3, 12}},
    {13, "QX07DeviceUI", {3, 13}},
    {14, "VN20ADeviceUI", {3, 14}},
    {15, "VN16DeviceUI", {3, 15}, "VN-16"},
    {16, "VN14DeviceUI", {3, 16}},
    {17, "F77AV2DeviceUI", {3, 17}},
    {20, "VN19BGDeviceUI", {3, 20}},
    {21, "VN17DeviceUI", {3, 21}, "VN-17"},
    {23, "VN8MK2DeviceUI", {3, 23}},
    {72, "Orv485DeviceUI", {3, 72}},
    {18, nullptr, {}},
    {22, nullptr, {}},
};

TEST_F(DeviceTabs, EachDeviceTypeGetsItsProtocolsAndTab)
{
    for (const TabCase &c : kTabCases) {
        SCOPED_TRACE("device type " + std::to_string(c.type));
        // Every type gets a fresh simulator and panel, so nothing carries over from one row to the
        // next. An ASSERT that fails ends the whole loop, and the trace names the type that caused
        // it.
        orvsim::Simulator sim(orvsim::configForType(c.type));
        auto panel = std::make_unique<DevicePanel>();
        ASSERT_TRUE(connectPanel(*panel, sim));
        ASSERT_EQ(panel->device()->type(), c.type);
        EXPECT_EQ(protocolTypes(*panel->device()), c.protocols);
        for (const auto &p : panel->device()->protocols()) EXPECT_TRUE(p->isBound());
        EXPECT_THAT(consoleText().toStdString(),
                    HasSubstr("Device '" + panel->name().toStdString() + "': CONNECTED."));
        if (!c.tab_class) {
            EXPECT_EQ(panel->deviceUI(), nullptr);
            EXPECT_EQ(panel->layout(), nullptr);
            continue;
        }
        DeviceUI *tab = panel->deviceUI();
        ASSERT_NE(tab, nullptr);
        EXPECT_STREQ(tab->metaObject()->className(), c.tab_class);
        EXPECT_EQ(tab->parent(), panel.get());
        ASSERT_NE(panel->layout(), nullptr);
        EXPECT_EQ(panel->layout()->indexOf(tab), 0);
        EXPECT_EQ(panel->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
        // The tab shares its protocol objects with the device.
        if (auto *base = qobject_cast<P3BaseDeviceUI *>(tab)) {
            // Compares the shared pointers themselves: a second protocol object of the same type
            // would not be bound to this device.
            const auto &list = panel->device()->protocols();
            EXPECT_NE(std::find(list.begin(), list.end(), base->p3Protocol()), list.end());
        }
        if (auto *generic = qobject_cast<GenericDeviceUI *>(tab)) {
            EXPECT_EQ(generic->devClass(), QString::fromLatin1(c.model));
            const auto &list = panel->device()->protocols();
            // The generic tab keeps its P3 protocol apart from the others, hence the one extra.
            // For type 15 the device lists 3 and 15, and the tab's own list holds just one entry.
            ASSERT_EQ(generic->protocols().size() + 1, list.size());
            for (const auto &p : generic->protocols())
                EXPECT_NE(std::find(list.begin(), list.end(), p), list.end());
            EXPECT_EQ(generic->form()->summary_tab_widget->count(), 1);
            ASSERT_GE(generic->form()->device_summary->topLevelItemCount(), 1);
            EXPECT_EQ(generic->form()->device_summary->topLevelItem(0)->text(1), QString::fromLatin1(c.model));
        }
        // The panel is destroyed by hand, not at the end of the scope, so that drain() runs after
        // it is gone but while its simulator still exists.
        panel.reset();
        drain();
    }
}

TEST_F(DeviceTabs, ARegisteredMakerBuildsTheTabOfItsTypeUntilItIsCleared)
{
    // Type 22 has no tab of its own, so the test cannot disturb a family's maker.
    const int type = 22;
    int made = 0;
    // The maker counts its calls through a reference to a local variable, so it must not stay
    // registered after this test.
    DeviceUI::registerTabMaker(type, [&](PXXDevice &device, DeviceUI::MatchStatus *status) {
        ++made;
        return buildTab<UnknownDeviceUI, P3Protocol>(device, status);
    });
    {
        orvsim::Simulator sim(orvsim::configForType(type));
        auto panel = std::make_unique<DevicePanel>();
        ASSERT_TRUE(connectPanel(*panel, sim));
        ASSERT_NE(panel->deviceUI(), nullptr);
        EXPECT_STREQ(panel->deviceUI()->metaObject()->className(), "UnknownDeviceUI");
        EXPECT_EQ(protocolTypes(*panel->device()), std::vector<int>{3});
        EXPECT_EQ(made, 1);
        panel.reset();
        drain();
    }
    // An empty maker removes the registration. The second connection then gets no tab, and the
    // count that stays at 1 shows that the old maker was not called again.
    DeviceUI::registerTabMaker(type, DeviceUI::TabMaker());
    orvsim::Simulator sim(orvsim::configForType(type));
    auto panel = std::make_unique<DevicePanel>();
    ASSERT_TRUE(connectPanel(*panel, sim));
    EXPECT_EQ(panel->deviceUI(), nullptr);
    EXPECT_EQ(made, 1);
}

TEST_F(DeviceTabs, FailedRegistrationUnbindsTheEarlierProtocols)
{
    PXXDevice device;
    auto first = std::make_shared<P3Protocol>();
    auto second = std::make_shared<P3Protocol>();
    auto third = std::make_shared<P3Protocol>();
    std::vector<std::shared_ptr<Protocol>> offered;
    // Stands in for the registration by the device. It refuses the second protocol and binds the
    // others without a connection, which is enough because only isBound() is read afterwards.
    auto registerFn = [&](PXXDevice &, const std::shared_ptr<Protocol> &p) {
        offered.push_back(p);
        if (p == second) return false;
        p->bind(7, nullptr);
        return true;
    };
    // The first protocol is bound, the second is refused and the third is never offered. The first
    // must then be unbound again, so that a failed set leaves nothing half registered.
    EXPECT_FALSE(deviceui_detail::registerProtocols(device, {first, second, third}, registerFn));
    EXPECT_FALSE(first->isBound());
    EXPECT_FALSE(third->isBound());
    EXPECT_EQ(offered.size(), 2u); // nothing after the refusal

    offered.clear();
    // The first protocol is used again on purpose: being unbound after a failure must not keep it
    // from being bound later.
    EXPECT_TRUE(deviceui_detail::registerProtocols(device, {first, third}, registerFn));
    EXPECT_TRUE(first->isBound());
    EXPECT_TRUE(third->isBound());
}

TEST_F(DeviceTabs, MatchOnADeviceWithoutTypeBuildsNothing)
{
    PXXDevice device;
    // Starts with the opposite of the expected value, so the check fails if match() returns
    // without writing a status.
    DeviceUI::MatchStatus status = DeviceUI::TabBuilt;
    EXPECT_EQ(DeviceUI::match(device, &status), nullptr);
    EXPECT_EQ(status, DeviceUI::NoTab);
    EXPECT_TRUE(device.protocols().empty());
}

TEST_F(DeviceTabs, TabKeepsTheUserModeOfItsCreation)
{
    // With the key absent, a tab falls back to the USER mode.
    SessionSettings::remove(QString::fromLatin1(Permissions::SESSION_KEY));
    UnknownDeviceUI before(std::make_shared<P3Protocol>());
    SessionSettings::setValue(QString::fromLatin1(Permissions::SESSION_KEY), 2);
    UnknownDeviceUI after(std::make_shared<P3Protocol>());
    // Removed before the checks, so a tab that read the session again instead of keeping its own
    // value would report USER for both. It also leaves the session as the next test expects it.
    SessionSettings::remove(QString::fromLatin1(Permissions::SESSION_KEY));

    EXPECT_EQ(before.perm(), Permissions::USER);
    EXPECT_EQ(after.perm(), Permissions::MASTER);
    // A plain child widget has no mode of its own, so my() has to find the one of the tab above
    // it. The page is declared after the tab and is therefore destroyed before its parent.
    QWidget page(&after);
    EXPECT_EQ(Permissions::my(&page), Permissions::MASTER);
    EXPECT_EQ(before.property("perm").value<Permissions>(), Permissions::USER);
}

// Only the two USB forms take the pending serial number, which replaces the second field and
// leaves the rest: USBU/C0000012/4617/2 becomes USBU/C0000099/4617/2. With no pending serial the
// string comes back unchanged.
TEST(ReconnectString, KeepsEveryReachableStringAndPlacesThePendingSerial)
{
    struct Case {
        const char *conn;
        const char *pending;
        const char *want;
    } cases[] = {
        {"USBF/XXXXXXXX", "80001234", "USBF/80001234"},
        {"USBF/C0000012", "", "USBF/C0000012"},
        {"USBU/C0000012/4617/2", "C0000099", "USBU/C0000099/4617/2"},
        // A network string names the address, which a serial number does not change.
        {"NETW/10.0.0.7/4444/1000", "80001234", "NETW/10.0.0.7/4444/1000"},
        {"NETW/10.0.0.7/4444/1000", "", "NETW/10.0.0.7/4444/1000"},
        // A serial path and a Bluetooth address stay valid across a restart.
        {"USRT/(/dev/ttyUSB0)/115200/8/1/0/0", "80001234", "USRT/(/dev/ttyUSB0)/115200/8/1/0/0"},
        {"USRT/COM3/115200/8/1/0/0", "", "USRT/COM3/115200/8/1/0/0"},
        {"BLTH/00:11:22:33:44:55/1/9305/60000/16769104/VN-16", "",
         "BLTH/00:11:22:33:44:55/1/9305/60000/16769104/VN-16"},
        {"", "80001234", ""},
        {"XXXX/something", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.conn);
        EXPECT_EQ(P3BaseDeviceUI::reconnectString(QString::fromLatin1(c.conn), QString::fromLatin1(c.pending)),
                  QString::fromLatin1(c.want));
    }
}

TEST_F(DeviceTabs, RestartThatCannotReconnectSaysSo)
{
    TestHost host;
    auto *tab = new UnknownDeviceUI(std::make_shared<P3Protocol>());
    // The host becomes the owner of the tab and deletes it at the end of the test.
    tab->setParent(&host); // no panel, so no connection string to reconnect
    tab->restart();
    const std::string text = consoleText().toStdString();
    EXPECT_THAT(text, HasSubstr("Restart device: FAILED"));
    EXPECT_THAT(text, HasSubstr("Restart device: this connection cannot be reconnected"));
    // The host is still asked once, with an empty connection string, so it has to cope with a
    // restart that names no connection.
    ASSERT_EQ(host.restarts.size(), 1u);
    EXPECT_TRUE(host.restarts[0].first.isEmpty());
}

// A panel with the unknown-model tab of a simulated type-3 instrument, inside a
// host that stands in for the main window.
class UnknownTab : public DeviceTabs {
protected:
    void SetUp() override
    {
        DeviceTabs::SetUp();
        orvsim::useWrittenSerial(sim);
        // The host owns the panel through the QObject tree, and the QPointer turns null if the
        // panel is deleted from elsewhere.
        panel = new DevicePanel();
        panel->setParent(&host);
        ASSERT_TRUE(connectPanel(*panel, sim));
        // The tab belongs to the panel, so this plain pointer is valid only as long as the panel
        // lives.
        tab = qobject_cast<UnknownDeviceUI *>(panel->deviceUI());
        ASSERT_NE(tab, nullptr);
    }
    void TearDown() override
    {
        // The panel must go while the simulator and the host still exist and before the base
        // fixture is torn down. If it has already been deleted, the pointer is null and the delete
        // does nothing.
        delete panel.data();
        DeviceTabs::TearDown();
    }
    // Reads the instrument's own counter, which moves when the restart is carried out.
    // sim.requestCount() already moves when the request arrives, so the two can differ for a
    // moment.
    int restarts()
    {
        int n = 0;
        sim.withInstrument([&](orvsim::Instrument &in) { n = orvsim::p3State(in).restart_count; });
        return n;
    }
    // Opens the dialog with the tab's button and lets `answer` fill it in.
    void runDialog(std::function<void(UnknownModelDialog *)> answer)
    {
        // Has to be armed before the click, because click() does not return until the dialog is
        // closed, and it is this answer that closes it.
        testsupport::whenModal<UnknownModelDialog>(std::move(answer));
        QPushButton *b = buttonWithText(tab, QStringLiteral("Set model and serial number of Unit"));
        ASSERT_NE(b, nullptr);
        b->click();
    }

    // Declared first and so destroyed last, after the host and whatever it still owns.
    orvsim::Simulator sim{orvsim::configForType(3)};
    TestHost host;
    QPointer<DevicePanel> panel;
    UnknownDeviceUI *tab = nullptr;
};

TEST_F(UnknownTab, ShowsTheUnitNumberAndOneCommand)
{
    Ui_DevicePanel *ui = tab->form();
    ASSERT_TRUE(tab->isFormBuilt());
    EXPECT_EQ(ui->summary_tab_widget->count(), 1);
    ASSERT_EQ(ui->device_summary->topLevelItemCount(), 2);
    EXPECT_EQ(ui->device_summary->topLevelItem(0)->text(0), "Model");
    EXPECT_EQ(ui->device_summary->topLevelItem(0)->text(1), "Unknown");
    EXPECT_EQ(ui->device_summary->topLevelItem(1)->text(0), "Serial number");
    // The row shows the four-character unit number, not the whole serial number with its model
    // prefix.
    EXPECT_EQ(ui->device_summary->topLevelItem(1)->text(1), "0003");
    ASSERT_NE(ui->commands_box->layout(), nullptr);
    EXPECT_EQ(ui->commands_box->findChildren<QPushButton *>().size(), 1);
    EXPECT_EQ(tab->devClass(), "Unknown");
}

TEST_F(UnknownTab, FailedSerialReadLeavesTheRowEmpty)
{
    // The simulator leaves request 8007 unanswered. The refreshed summary must then blank the
    // serial number and not go on showing the earlier 0003.
    sim.addFault({orvsim::FaultKind::Silence, -1, 8007, 0});
    // Called by name through the meta-object system; the result is false if no such method can be
    // invoked. Tab and test share a thread, so the call is direct and the rows can be checked
    // right after it.
    ASSERT_TRUE(QMetaObject::invokeMethod(tab, "refreshSummary"));
    ASSERT_EQ(tab->form()->device_summary->topLevelItemCount(), 2);
    EXPECT_EQ(tab->form()->device_summary->topLevelItem(0)->text(1), "Unknown");
    EXPECT_EQ(tab->form()->device_summary->topLevelItem(1)->text(1), "");
}

TEST_F(UnknownTab, WriteSetsTheSerialRestartsAndReconnects)
{
    // Filled in by the answer while the dialog is open and checked after it has closed.
    QString shownUnit;
    bool writeEnabled = false;
    runDialog([&](UnknownModelDialog *d) {
        auto *edit = d->findChild<QLineEdit *>("edit_serial_number");
        shownUnit = edit->text();
        writeEnabled = d->findChild<QPushButton *>("write_btn")->isEnabled();
        // The model decides the first four characters of the serial number: VN-20 stands for 8000,
        // and with unit 1234 the instrument receives 80001234.
        d->findChild<QComboBox *>("combo_box_models")->setCurrentText("VN-20");
        edit->setText("1234");
        d->findChild<QPushButton *>("write_btn")->click();
    });
    // The dialog starts from the instrument's own serial number on a network line.
    EXPECT_EQ(shownUnit, "0003");
    EXPECT_TRUE(writeEnabled);

    std::string written;
    sim.withInstrument([&](orvsim::Instrument &in) { written = orvsim::p3State(in).serial; });
    EXPECT_EQ(written, "80001234");
    // The request is counted before its handler has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return restarts() == 1; }, 2000));
    ASSERT_EQ(host.restarts.size(), 1u);
    // The serial number has changed but the connection string has not, because a network string
    // names an address.
    EXPECT_EQ(host.restarts[0].first, QString::fromStdString(sim.tcpConnString()));
    EXPECT_EQ(host.restarts[0].second, panel.data());
    const std::string text = consoleText().toStdString();
    EXPECT_THAT(text, HasSubstr("Unknown set serial to 80001234"));
    EXPECT_THAT(text, HasSubstr("Restart device: OK"));
    EXPECT_THAT(text, HasSubstr("Restart device: " + sim.tcpConnString()));
}

TEST_F(UnknownTab, CancelChangesNothingOnTheInstrument)
{
    runDialog([](UnknownModelDialog *d) { d->findChild<QPushButton *>("cancel_btn")->click(); });
    drain();
    // 8104 is the request that writes the serial number and 8021 the one that restarts the
    // instrument. Neither may be sent after Cancel.
    EXPECT_EQ(sim.requestCount(8104), 0);
    EXPECT_EQ(sim.requestCount(8021), 0);
    EXPECT_TRUE(host.restarts.empty());
}

TEST_F(UnknownTab, FailedWriteDoesNotReconnectUnderTheNewSerial)
{
    // The instrument answers the serial write with an error status instead of staying silent, so
    // the failure is known at once and not after a timeout.
    sim.addFault({orvsim::FaultKind::Status, 1, 8104, 3});
    runDialog([](UnknownModelDialog *d) {
        d->findChild<QComboBox *>("combo_box_models")->setCurrentText("HZ-4");
        d->findChild<QLineEdit *>("edit_serial_number")->setText("0042");
        d->findChild<QPushButton *>("write_btn")->click();
    });
    EXPECT_EQ(sim.requestCount(8104), 1);
    // A refused write must stop the sequence before the restart, since the instrument still has
    // its old serial number.
    EXPECT_EQ(sim.requestCount(8021), 0);
    EXPECT_TRUE(host.restarts.empty());
    const std::string text = consoleText().toStdString();
    EXPECT_THAT(text, HasSubstr("Failed to set serial number for Unknown"));
    // The success line must not appear next to the failure, or the console would report a serial
    // number that was never stored.
    EXPECT_THAT(text, Not(HasSubstr("set serial to")));
}

TEST_F(UnknownTab, RestartAndNewAddressGoToTheHostForThisPanel)
{
    tab->restart();
    ASSERT_TRUE(sim.waitForRequests(1, 8021, 2000));
    ASSERT_EQ(host.restarts.size(), 1u);
    EXPECT_EQ(host.restarts[0].first, QString::fromStdString(sim.tcpConnString()));
    EXPECT_EQ(host.restarts[0].second, panel.data());

    // Only the address field is replaced; 4444 and 1000 are kept from the current connection
    // string.
    tab->updateEthernetIp("10.1.2.3");
    ASSERT_EQ(host.restarts.size(), 2u);
    EXPECT_EQ(host.restarts[1].first, "NETW/10.1.2.3/4444/1000");
    EXPECT_EQ(host.restarts[1].second, panel.data());

    // An address the string cannot hold asks for nothing.
    tab->updateEthernetIp(QString(60, QLatin1Char('1')));
    EXPECT_EQ(host.restarts.size(), 2u);
    EXPECT_EQ(sim.requestCount(8021), 1); // nothing is sent for an address change

    // The tab does not close the panel itself but asks the host to, and the host here merely
    // records the request. The panel therefore still exists for the comparison.
    tab->disconnectDevice();
    ASSERT_EQ(host.closed.size(), 1u);
    EXPECT_EQ(host.closed[0], panel.data());
}

// The extra button joins after the tab was built, so the tab must look up its buttons at the time
// of the call and not rely on a list made earlier.
TEST_F(UnknownTab, DisableAllActionsSwitchesOnlyTheButtons)
{
    QLayout *layout = tab->form()->commands_box->layout();
    auto *label = new QLabel("note", tab->form()->commands_box);
    auto *extra = new QPushButton("extra", tab->form()->commands_box);
    layout->addWidget(label);
    layout->addWidget(extra);
    tab->disableAllActions();
    for (QPushButton *b : tab->form()->commands_box->findChildren<QPushButton *>()) EXPECT_FALSE(b->isEnabled());
    // A widget counts as disabled when its parent is, so this also shows that the buttons are
    // switched one by one and not through the box around them.
    EXPECT_TRUE(label->isEnabled());
    tab->enableAllActions();
    for (QPushButton *b : tab->form()->commands_box->findChildren<QPushButton *>()) EXPECT_TRUE(b->isEnabled());
}

TEST(UnknownModelDialogForm, WriteFollowsTheUnitNumberLength)
{
    UnknownModelDialog d(QStringLiteral("XXXXXXXX"), nullptr);
    auto *edit = d.findChild<QLineEdit *>("edit_serial_number");
    auto *write = d.findChild<QPushButton *>("write_btn");
    EXPECT_EQ(d.windowTitle(), "Set model and serial number");
    EXPECT_EQ(edit->text(), "XXXX");
    EXPECT_TRUE(write->isEnabled());
    // Three characters are too few. Four are enough and may be letters of either case as well as
    // digits, as ab1Z shows.
    edit->setText("123");
    EXPECT_FALSE(write->isEnabled());
    edit->setText("ab1Z");
    EXPECT_TRUE(write->isEnabled());
    EXPECT_EQ(edit->maxLength(), 4);
    // Typing alone does not change the result: serialNumber() still returns what the dialog was
    // opened with, as Write has not been clicked.
    EXPECT_EQ(d.serialNumber(), "XXXXXXXX");
    EXPECT_EQ(d.size(), QSize(234, 210));

    UnknownModelDialog shortSerial(QStringLiteral("1234"), nullptr);
    // A serial number of only four characters does not yield a complete unit number, so Write
    // starts disabled.
    EXPECT_FALSE(shortSerial.findChild<QPushButton *>("write_btn")->isEnabled());
}

TEST(UnknownModelDialogForm, ModelsAndTheirPrefixes)
{
    UnknownModelDialog d(QStringLiteral("XXXXXXXX"), nullptr);
    auto *combo = d.findChild<QComboBox *>("combo_box_models");
    const QStringList want = {"HZ-4", "QX-03", "BW-21", "BW-30x series", "VN-3", "VN-12", "VN-20"};
    // Matched to the models by position, so an entry added to one list needs its partner at the
    // same index in the other.
    const QStringList prefixes = {"6000", "5000", "4000", "2000", "7000", "1000", "8000"};
    ASSERT_EQ(combo->count(), want.size());
    EXPECT_EQ(combo->currentIndex(), 0);
    for (int i = 0; i < want.size(); ++i) {
        EXPECT_EQ(combo->itemText(i), want[i]);
        EXPECT_EQ(UnknownModelDialog::prefixOf(want[i]), prefixes[i]);
    }
    // The lookup is case-sensitive, and a name it does not know gives the placeholder XXXX, not an
    // empty string.
    EXPECT_EQ(UnknownModelDialog::prefixOf("vn-20"), "XXXX");

    combo->setCurrentIndex(1);
    d.findChild<QLineEdit *>("edit_serial_number")->setText("0815");
    d.findChild<QPushButton *>("write_btn")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Index 1 is QX-03 with the prefix 5000, which is joined to the unit number 0815 with its
    // leading zero kept. The click accepts the dialog even though exec() was never called.
    EXPECT_EQ(d.serialNumber(), "50000815");
}

// The splitter of the shared form, on a tab without an instrument.
class TabSplitter : public ::testing::Test {
protected:
    // Splitter states are stored through QSettings and would otherwise reach the next test, where
    // the default split is expected.
    void SetUp() override { testsupport::clearSettings(); }
    // Builds the form without connecting an instrument. The form's splitter already has one pane,
    // so extraPanes = 1 gives two. The panel lives only during this call, so the returned tab must
    // not depend on it. The explicit resize gives the splitter a known width to divide, as the tab
    // is never shown.
    std::unique_ptr<GenericDeviceUI> makeTab(const QString &model, int extraPanes, int width)
    {
        auto tab = std::make_unique<GenericDeviceUI>(model, std::make_shared<P3Protocol>(),
                                                     std::vector<std::shared_ptr<Protocol>>{});
        DevicePanel panel;
        tab->createUI(panel);
        for (int i = 0; i < extraPanes; ++i) tab->form()->splitter->addWidget(new QWidget());
        tab->form()->splitter->resize(width, 300);
        return tab;
    }
};

// The first pane gets a quarter of the width and the others share the rest equally, in whole
// pixels. For 801 and three panes that is 200, then 601 / 2 = 300 twice, with one pixel left over.
// A single pane still gets only its quarter, and no panes give an empty list.
TEST_F(TabSplitter, DefaultSplitGivesTheFirstPaneAQuarter)
{
    struct Case {
        int width, panes;
        QList<int> want;
    } cases[] = {{800, 2, {200, 600}}, {800, 3, {200, 300, 300}}, {801, 3, {200, 300, 300}},
                 {800, 1, {200}}, {800, 0, {}}};
    for (const Case &c : cases)
        EXPECT_EQ(P3BaseDeviceUI::defaultSplit(c.width, c.panes), c.want) << c.width << " " << c.panes;

    // The splitter keeps its panes' minimum sizes; the first pane still ends up
    // the narrow one.
    auto tab = makeTab("Model A", 1, 1600);
    // Nothing is stored for this model yet, so the default split applies, aiming at 400 and 1200.
    tab->readSettings();
    const QList<int> sizes = tab->form()->splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // Asks for a factor of two where the split aims at three, which leaves room for the minimum
    // sizes.
    EXPECT_LT(sizes[0] * 2, sizes[1]);
}

TEST_F(TabSplitter, StateIsSharedPerModel)
{
    QList<int> stored;
    {
        auto tab = makeTab("Model A", 1, 800);
        tab->form()->splitter->setSizes({500, 300});
        // Read back instead of assuming 500 and 300, because a splitter may adjust the requested
        // sizes to the limits of its panes.
        stored = tab->form()->splitter->sizes();
        tab->writeSettings();
    }
    EXPECT_TRUE(QSettings().contains("Model A panel/splitter"));
    auto same = makeTab("Model A", 1, 800);
    same->readSettings();
    EXPECT_EQ(same->form()->splitter->sizes(), stored);
    auto other = makeTab("Model B", 1, 800);
    other->readSettings();
    EXPECT_NE(other->form()->splitter->sizes(), stored);
    // Reading the settings of a model without a stored state must not create one.
    EXPECT_FALSE(QSettings().contains("Model B panel/splitter"));
}

TEST_F(TabSplitter, TabWithoutFormStoresNothing)
{
    {
        // Without createUI() there is no form and no splitter, so the calls below must do nothing
        // instead of reaching for them.
        GenericDeviceUI tab("Model C", std::make_shared<P3Protocol>(), {});
        EXPECT_FALSE(tab.isFormBuilt());
        tab.readSettings();
        tab.writeSettings();
        tab.disableAllActions();
    }
    // Checked after the tab is gone, so the destructor must not have stored anything either.
    EXPECT_FALSE(QSettings().contains("Model C panel/splitter"));
}

} // namespace
