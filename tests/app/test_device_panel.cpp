// The device panel over the real link library and the shared device-tab form.
#include "app/device_panel.h"
#include "app/orv_application.h"
#include "device/p10_protocol.h"
#include "device/pxx_device.h"
#include "device/pxx_wait.h"
#include "deviceui/delayed_call.h"
#include "deviceui/device_ui.h"
#include "tests/app/panel_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_vn20.h"
#include "tests/support/form_members.h"
#include "tests/support/progress_wait.h"

#include <QAbstractEventDispatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QEventLoop>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSplitter>
#include <QTimer>
#include <QTabWidget>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using paneltest::connectPanel;
using paneltest::drain;
using ::testing::HasSubstr;

namespace {

class Panel : public paneltest::PanelTest {};

// A minute on (a stall no machine gives), a box nobody but the panel answers is
// answered -2 and the loop ends, so a box the panel left open fails the row
// instead of hanging it.
void endAfter(QTimer &watchdog, QEventLoop &loop)
{
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&loop] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) box->done(-2);
        loop.quit();
    });
    watchdog.start(testsupport::kStallMs);
}

// A loopback port nobody listens on.
int closedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Runs `start` as code of `context` (a widget of the tab: the box it opens is the
// panel's) and events until `answered()` or the panel went, retiring the panel as
// soon as a box is open: what the line's end does to the box is the answer.
void retireAtTheBox(QPointer<DevicePanel> &alive, const std::function<bool()> &answered, QObject *context,
                    const std::function<void()> &start)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (answered() || !alive) {
            loop.quit();
            return;
        }
        if (qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) && !alive->retired()) alive->retire();
    });
    poll.start(5);
    QTimer watchdog;
    endAfter(watchdog, loop);
    QTimer::singleShot(0, context, start);
    loop.exec();
}

// A VN-20 on the simulator behind a panel, and its protocol, which re-emits
// what its status worker read.
struct Vn20Panel {
    Vn20Panel() : sim(orvsim::configForType(9))
    {
        sim.withInstrument([](orvsim::Instrument &in) { orvsim::installVn20(in); });
    }
    bool open()
    {
        if (!connectPanel(*panel, sim)) return false;
        tab = panel->deviceUI();
        for (const auto &p : panel->device()->protocols())
            if (auto found = std::dynamic_pointer_cast<P10Protocol>(p)) p10 = found;
        return tab && p10;
    }
    orvsim::Simulator sim;
    DevicePanel *panel = new DevicePanel();
    QPointer<DevicePanel> alive{panel};
    QPointer<DeviceUI> tab;
    std::shared_ptr<P10Protocol> p10;
};

TEST_F(Panel, RefusedStringReportsConnectingOnly)
{
    DevicePanel panel;
    QSignalSpy spy(&panel, &DevicePanel::statusChanged);
    EXPECT_EQ(panel.status(), DevicePanel::NOT_CONNECTED);
    EXPECT_EQ(panel.name(), "Unknown");
    EXPECT_FALSE(panel.init("XXXX/not a connection"));
    drain();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 0);
    EXPECT_EQ(panel.status(), DevicePanel::CONNECTING);
    EXPECT_THAT(consoleText().toStdString(), ::testing::Not(HasSubstr("Device '")));
}

TEST_F(Panel, FailedConnectionIsLoggedAndThePanelGoes)
{
    QPointer<DevicePanel> panel = new DevicePanel();
    QSignalSpy spy(panel.data(), &DevicePanel::statusChanged);
    const QString conn = QStringLiteral("NETW/127.0.0.1/%1/500").arg(closedPort());
    ASSERT_TRUE(panel->init(conn));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 2; }, 5000));
    EXPECT_EQ(spy[1][0].toInt(), 2);
    EXPECT_TRUE(waitConsole("Device '127.0.0.1': CONNECTION ERROR."));
    drain();
    EXPECT_TRUE(panel.isNull());
}

TEST_F(Panel, ConnectionErrorShowsWhyOnTheConsole)
{
    struct Case {
        QString conn;
        QString line;
    };
    const Case cases[] = {
        {QStringLiteral("NETW/127.0.0.1/%1/500").arg(closedPort()),
         "Device '127.0.0.1': CONNECTION ERROR. Net socket connection error '127.0.0.1': Connection refused"},
        {"USRT/(/nonexistent/ttyUSB9)/115200/8/1/0/0",
         "Device '/nonexistent/ttyUSB9': CONNECTION ERROR. Could not open device '/nonexistent/ttyUSB9'!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.conn.toStdString());
        QPointer<DevicePanel> panel = new DevicePanel();
        ASSERT_TRUE(panel->init(c.conn));
        EXPECT_TRUE(waitConsole(c.line)) << consoleText().toStdString();
        drain();
        EXPECT_TRUE(panel.isNull());
    }
}

TEST_F(Panel, DeletingAConnectedPanelLogsTheEndOnce)
{
    orvsim::Simulator sim(orvsim::configForType(3));
    auto *panel = new DevicePanel();
    ASSERT_TRUE(connectPanel(*panel, sim));
    // As a closed tab does: disconnect, then delete before the report arrives.
    panel->disconnectDevice();
    panel->deleteLater();
    drain();
    QTest::qWait(100);
    EXPECT_EQ(consoleText().count("Device '127.0.0.1': DISCONNECTED."), 1) << consoleText().toStdString();

    // A panel whose string was refused started nothing and ends without a line.
    auto *refused = new DevicePanel();
    EXPECT_FALSE(refused->init("XXXX/refused"));
    delete refused;
    EXPECT_EQ(consoleText().count("DISCONNECTED."), 1);
}

TEST_F(Panel, TypeWithoutTabStaysAsAnEmptyPage)
{
    orvsim::Simulator sim(orvsim::configForType(18));
    QPointer<DevicePanel> panel = new DevicePanel();
    QSignalSpy spy(panel.data(), &DevicePanel::statusChanged);
    ASSERT_TRUE(connectPanel(*panel, sim));
    EXPECT_EQ(panel->deviceUI(), nullptr);
    EXPECT_TRUE(panel->findChildren<QWidget *>().isEmpty());
    const QString name = panel->name();
    EXPECT_EQ(name, "127.0.0.1");

    // Disconnecting while connecting or after the end never reaches the device.
    sim.dropLine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->status() == DevicePanel::NOT_CONNECTED; }, 5000));
    drain();
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(panel->name(), "");
    panel->disconnectDevice();
    const std::string text = consoleText().toStdString();
    EXPECT_THAT(text, HasSubstr("Device '127.0.0.1': CONNECTED."));
    EXPECT_THAT(text, HasSubstr("Device '127.0.0.1': DISCONNECTED."));
    QList<int> statuses;
    for (const auto &args : spy) statuses << args[0].toInt();
    EXPECT_EQ(statuses, QList<int>({0, 1, 2}));
    delete panel.data();
}

TEST_F(Panel, PanelWithATabGoesWhenItsConnectionEnds)
{
    orvsim::Simulator sim(orvsim::configForType(3));
    QPointer<DevicePanel> panel = new DevicePanel();
    ASSERT_TRUE(connectPanel(*panel, sim));
    QPointer<DeviceUI> tab = panel->deviceUI();
    ASSERT_FALSE(tab.isNull());
    panel->disconnectDevice();
    ASSERT_TRUE(waitConsole("Device '127.0.0.1': DISCONNECTED."));
    drain();
    EXPECT_TRUE(panel.isNull());
    EXPECT_TRUE(tab.isNull());
}

TEST_F(Panel, NoDeviceUIFlagConnectsWithoutTab)
{
    orvsim::Simulator sim(orvsim::configForType(3));
    ASSERT_GT(sim.listenTcp(), 0);
    DevicePanel panel;
    ASSERT_TRUE(panel.init(QString::fromStdString(sim.tcpConnString()), DevicePanel::NoDeviceUI));
    panel.disconnectDevice(); // still connecting: nothing happens
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.status() == DevicePanel::CONNECTED; }, 5000));
    EXPECT_EQ(panel.deviceUI(), nullptr);
    EXPECT_TRUE(panel.device()->protocols().empty());
}

TEST_F(Panel, NameFromOutsideIsEscapedInTheConsole)
{
    // The pty path is the name; a device path is outside input like any other.
    orvsim::Simulator sim(orvsim::configForType(18));
    const std::string path = sim.openPty();
    ASSERT_FALSE(path.empty());
    DevicePanel panel;
    ASSERT_TRUE(panel.init(QString::fromStdString(sim.ptyConnString())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.status() == DevicePanel::CONNECTED; }, 5000));
    EXPECT_EQ(panel.name().toStdString(), path);
    EXPECT_TRUE(waitConsole(QString::fromStdString("Device '" + path + "': CONNECTED.")));
}

// What keeps a retired panel alive: code of its tab that runs outside any event
// loop (a slot called directly) and retires it may pump and then use `this`;
// the panel goes once nothing of it runs.
TEST_F(Panel, ASlotOutsideAnyLoopMayUseItsRetiredPanelAfterAPump)
{
    auto *panel = new DevicePanel();
    QPointer<DevicePanel> alive(panel);
    auto slot = [panel] {
        panel->retire();
        PXXWait::pump(100);
        PXXWait::pump(100);
        panel->setObjectName(QStringLiteral("still here")); // `this` of the tab's panel
        return panel->objectName();
    };
    EXPECT_EQ(slot(), QStringLiteral("still here"));
    EXPECT_FALSE(alive.isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, testsupport::kStallMs)) << "the retired panel stayed";
}

// A box of QMessageBox's static functions, opened by a tab while its instrument
// is lost, with the tab as parent or none: the panel backs out of it with the
// button that says no.
struct StaticBox {
    const char *name;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton backsOutWith;
};

class StaticBoxes : public paneltest::PanelTest, public ::testing::WithParamInterface<StaticBox> {};

TEST_P(StaticBoxes, RetireBacksOutWithTheButtonThatSaysNo)
{
    const StaticBox &b = GetParam();
    for (bool parented : {true, false}) {
        SCOPED_TRACE(parented ? "parented to the tab" : "without a parent");
        auto *panel = new DevicePanel();
        QPointer<DevicePanel> alive(panel);
        auto *command = new QPushButton(QStringLiteral("Command"), panel);
        int answer = -1;
        QObject::connect(command, &QPushButton::clicked, [&, panel, parented] {
            QWidget *parent = parented ? panel : nullptr;
            switch (b.icon) {
            case QMessageBox::Question:
                answer = QMessageBox::question(parent, "Box", b.name, b.buttons, b.defaultButton);
                break;
            case QMessageBox::Warning:
                answer = QMessageBox::warning(parent, "Box", b.name, b.buttons, b.defaultButton);
                break;
            case QMessageBox::Critical:
                answer = QMessageBox::critical(parent, "Box", b.name, b.buttons, b.defaultButton);
                break;
            default: answer = QMessageBox::information(parent, "Box", b.name, b.buttons, b.defaultButton); break;
            }
        });
        retireAtTheBox(
            alive, [&] { return answer != -1; }, command, [command] { command->click(); });
        EXPECT_EQ(answer, int(b.backsOutWith));
        EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, testsupport::kStallMs))
            << "the retired panel stayed";
        delete alive.data();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, StaticBoxes,
    ::testing::Values(
        StaticBox{"Question", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                  QMessageBox::No},
        StaticBox{"WarningYesNo", QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                  QMessageBox::No},
        StaticBox{"OkCancel", QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                  QMessageBox::Cancel},
        StaticBox{"SaveDiscardCancel", QMessageBox::Question,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save,
                  QMessageBox::Cancel},
        StaticBox{"AbortRetryIgnore", QMessageBox::Critical,
                  QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry,
                  QMessageBox::Abort},
        StaticBox{"OkAlone", QMessageBox::Information, QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::Ok}),
    [](const ::testing::TestParamInfo<StaticBox> &i) { return std::string(i.param.name); });

// A box without a parent that a tab's slot opens, however the event that runs the
// slot reached it, is the panel's: the lost line backs out of it at once. One that
// somebody else's code opens while the slot runs events is not: it stays. The
// instrument is a VN-20, whose protocol re-emits what its status worker read. The
// table runs on glib's event dispatcher and, as a ctest entry of its own, on Qt's.
enum class Path {
    Click,               // the operator's click on a button of the tab
    QueuedCall,          // a call the tab queued for itself
    DelayedCall,         // a call the tab delayed by 50 ms
    ProtocolSignal,      // the protocol's signal of a status the worker read
    SignalAsLineCloses,  // the same signal, delivered once the device let go of its protocols
    AfterNestedEvents,   // after a progress dialog's setValue ran events of others
    OthersInsideTheSlot, // somebody else's, from a queued call a progress dialog's setValue runs
};

struct OpenedFrom {
    const char *name;
    Path path;
};

class BoxesWithoutParent : public paneltest::PanelTest, public ::testing::WithParamInterface<OpenedFrom> {};

TEST_P(BoxesWithoutParent, GoAsTheLineDrops)
{
    const OpenedFrom &row = GetParam();
    const bool glib = QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib");
    RecordProperty("dispatcher", glib ? "glib" : "Qt's own");
    ASSERT_NE(glib, qEnvironmentVariableIsSet("QT_NO_GLIB")) << "not the dispatcher this run is for";
    Vn20Panel v;
    ASSERT_TRUE(v.open());
    orvsim::Simulator &sim = v.sim;
    QPointer<DevicePanel> &alive = v.alive;
    QPointer<DeviceUI> &tab = v.tab;
    std::shared_ptr<P10Protocol> &p10 = v.p10;

    const QString text = QString::fromLatin1(row.name);
    int answer = -1;
    bool opened = false;
    bool protocolsReleased = false;
    // The tab's slot: a question with no parent at all.
    auto ask = [&] {
        if (opened) return;
        opened = true;
        protocolsReleased = alive && alive->device()->protocols().empty();
        answer = QMessageBox::question(nullptr, QStringLiteral("Box"), text, QMessageBox::Yes | QMessageBox::No,
                                       QMessageBox::Yes);
    };
    auto *command = new QPushButton(QStringLiteral("Command"), tab);
    QObject::connect(command, &QPushButton::clicked, tab, ask);
    QObject::connect(p10.get(), &P10Protocol::statusChanged, tab, ask);
    QObject outsider; // somebody else's object, no panel's
    // Somebody else's box; the test answers it once the panel retired.
    int othersAnswer = -1;
    const QString othersText = QStringLiteral("Somebody else's box");

    bool dropped = false;
    auto drop = [&] {
        if (dropped) return;
        dropped = true;
        sim.dropLine();
    };
    switch (row.path) {
    case Path::Click: QTimer::singleShot(0, command, [command] { command->click(); }); break;
    case Path::QueuedCall: QMetaObject::invokeMethod(tab, ask, Qt::QueuedConnection); break;
    case Path::DelayedCall: QTimer::singleShot(0, tab, [&, tab] { callAfter(50, tab, ask); }); break;
    case Path::ProtocolSignal: QTimer::singleShot(0, &outsider, [&] { orvsim::stepVn20(sim); }); break;
    case Path::SignalAsLineCloses: {
        // The worker's status queued while the device released its protocols:
        // delivered after they left its list, before the panel hears of the end.
        QObject::connect(p10.get(), &Protocol::bindStateChanged, &outsider, [p = p10.get()](bool bound) {
            if (!bound) QMetaObject::invokeMethod(p, [p] { emit p->statusChanged(P10_status{}); }, Qt::QueuedConnection);
        });
        QTimer::singleShot(0, &outsider, drop);
        break;
    }
    case Path::AfterNestedEvents:
    case Path::OthersInsideTheSlot:
        QObject::disconnect(command, &QPushButton::clicked, tab, nullptr);
        QObject::connect(command, &QPushButton::clicked, tab, [&, tab] {
            if (row.path == Path::OthersInsideTheSlot) {
                opened = true;
                QMetaObject::invokeMethod(
                    &outsider,
                    [&] {
                        othersAnswer = QMessageBox::question(nullptr, QStringLiteral("Box"), othersText,
                                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
                    },
                    Qt::QueuedConnection);
                QProgressDialog progress(QStringLiteral("Reading"), QStringLiteral("Cancel"), 0, 2, tab);
                progress.setWindowModality(Qt::WindowModal);
                progress.setMinimumDuration(0);
                progress.setValue(1); // runs the queued call, whose box waits for its answer
                progress.reset();
                return;
            }
            constexpr int kSteps = 5;
            QProgressDialog progress(QStringLiteral("Reading"), QStringLiteral("Cancel"), 0, kSteps + 1, tab);
            progress.setWindowModality(Qt::WindowModal);
            progress.setMinimumDuration(0);
            progress.setValue(1); // shows it
            // Each step runs events at the slot's own depth, among them somebody else's queued call.
            int othersRan = 0;
            for (int step = 2; step <= kSteps; ++step) {
                QMetaObject::invokeMethod(&outsider, [&othersRan] { ++othersRan; }, Qt::QueuedConnection);
                progress.setValue(step);
            }
            EXPECT_TRUE(progress.isVisible()) << "the progress never showed";
            EXPECT_EQ(othersRan, kSteps - 1) << "setValue ran no events";
            progress.reset();
            ask();
        });
        QTimer::singleShot(0, command, [command] { command->click(); });
        break;
    }

    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (row.path == Path::OthersInsideTheSlot) {
            if (othersAnswer != -1) {
                loop.quit();
            } else if (box && box->text() == othersText) {
                // Retiring closes the panel's windows at once: this one stays.
                if (!dropped) drop();
                if (alive && alive->retired()) box->button(QMessageBox::Yes)->click();
            }
            return;
        }
        if (answer != -1) {
            loop.quit();
            return;
        }
        if (box && box->text() == text) drop();
    });
    poll.start(5);
    // Nobody answers the box but the panel; after the drop it has a moment.
    QTimer watchdog;
    endAfter(watchdog, loop);
    loop.exec();
    EXPECT_TRUE(opened) << "the slot never ran";
    EXPECT_TRUE(dropped);
    EXPECT_EQ(protocolsReleased, row.path == Path::SignalAsLineCloses);
    if (row.path == Path::OthersInsideTheSlot)
        EXPECT_EQ(othersAnswer, int(QMessageBox::Yes)) << "the panel closed somebody else's box";
    else
        EXPECT_EQ(answer, int(QMessageBox::No)) << "the box stayed after the line dropped";
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, testsupport::kStallMs)) << "the retired panel stayed";
    delete alive.data();
}

INSTANTIATE_TEST_SUITE_P(OpenedFrom, BoxesWithoutParent,
                         ::testing::Values(OpenedFrom{"Click", Path::Click}, OpenedFrom{"QueuedCall", Path::QueuedCall},
                                           OpenedFrom{"DelayedCall", Path::DelayedCall},
                                           OpenedFrom{"ProtocolSignal", Path::ProtocolSignal},
                                           OpenedFrom{"SignalAsLineCloses", Path::SignalAsLineCloses},
                                           OpenedFrom{"AfterNestedEvents", Path::AfterNestedEvents},
                                           OpenedFrom{"OthersInsideTheSlot", Path::OthersInsideTheSlot}),
                         [](const ::testing::TestParamInfo<OpenedFrom> &i) { return std::string(i.param.name); });

// A burst of device events costs what its records cost: the window ownership
// looks up no panel for any of them (only for a window that shows). 20,000
// statuses that the VN-20's protocol gets queued from a thread of its own, as
// from its status worker, are all handled by the tab, with the ownership's
// lookups a small fraction of them; and a box the tab opens without a parent
// right after the burst is still the panel's.
TEST_F(Panel, ABurstOfDeviceEventsCostsTheOwnershipNoLookupPerEvent)
{
    Vn20Panel v;
    ASSERT_TRUE(v.open());
    drain();

    constexpr int kBurst = 20000;
    int handled = 0;
    QObject::connect(v.p10.get(), &P10Protocol::statusChanged, v.tab, [&handled] { ++handled; });
    const quint64 lookupsBefore = DevicePanel::ownershipLookups();
    const quint64 deliveredBefore = OrvApplication::delivered();
    // As the protocol's worker hands them over: queued to the protocol, which
    // tells the tab's slots.
    std::thread worker([p = v.p10.get()] {
        P10_status status{};
        status.stab_flags = P10_STAB_ENABLED | P10_STAB_STABILISED;
        for (int i = 0; i < kBurst; ++i) {
            status.temperature = float(i % 50);
            QMetaObject::invokeMethod(
                p, [p, status] { emit p->statusChanged(status); }, Qt::QueuedConnection);
        }
    });
    worker.join();
    EXPECT_TRUE(testsupport::waitWhileMoving([&] { return handled; }, kBurst)) << handled << " handled";
    const quint64 lookups = DevicePanel::ownershipLookups() - lookupsBefore;
    const quint64 delivered = OrvApplication::delivered() - deliveredBefore;
    RecordProperty("lookups", int(lookups));
    RecordProperty("delivered", int(delivered));
    EXPECT_GE(delivered, quint64(kBurst)) << "the events passed by the application object";
    EXPECT_LE(lookups, quint64(kBurst / 1000)) << "the ownership looked for a panel per event";

    // The ownership still knows whose code runs.
    int answer = -1;
    retireAtTheBox(v.alive, [&] { return answer != -1; }, v.tab, [&answer] {
        answer = QMessageBox::question(nullptr, QStringLiteral("Box"), QStringLiteral("After the burst"),
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    });
    EXPECT_EQ(answer, int(QMessageBox::No)) << "the box was nobody's";
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.alive.isNull(); }, testsupport::kStallMs))
        << "the retired panel stayed";
    delete v.alive.data();
}

// The hand-written form takes its members from the generated one (the macro in
// device_panel.cpp): each is the form's object of its own name, and
// retranslateUi gives the generated form back the same objects.
TEST(DevicePanelForm, EveryMemberIsTheFormsObjectOfItsName)
{
    QWidget form;
    Ui_DevicePanel ui;
    ui.setupUi(&form);
    const std::pair<const char *, QObject *> members[] = {
        {"verticalLayout", ui.verticalLayout},
        {"tab_widget", ui.tab_widget},
        {"base_tab", ui.base_tab},
        {"horizontalLayout", ui.horizontalLayout},
        {"splitter", ui.splitter},
        {"commands_panel", ui.commands_panel},
        {"gridLayout", ui.gridLayout},
        {"commands_box", ui.commands_box},
        {"summary_tab_widget", ui.summary_tab_widget},
        {"dev_summary_tab", ui.dev_summary_tab},
        {"verticalLayout_4", ui.verticalLayout_4},
        {"summary_box", ui.summary_box},
        {"verticalLayout_2", ui.verticalLayout_2},
        {"device_summary", ui.device_summary},
        {"refresh_button", ui.refresh_button},
        {"spect_summary_tab", ui.spect_summary_tab},
        {"verticalLayout_6", ui.verticalLayout_6},
        {"groupBox", ui.groupBox},
        {"verticalLayout_5", ui.verticalLayout_5},
        {"spectrum_summary", ui.spectrum_summary},
        {"meas_progress", ui.meas_progress},
    };
    ASSERT_NO_FATAL_FAILURE(testsupport::expectNamedMembers(&form, members));
    ui.refresh_button->setText(QStringLiteral("x"));
    ui.summary_tab_widget->setTabText(1, QStringLiteral("y"));
    ui.retranslateUi(&form);
    EXPECT_EQ(ui.refresh_button->text(), "Refresh");
    EXPECT_EQ(ui.summary_tab_widget->tabText(1), "Spectrum");
}

TEST(DevicePanelForm, SetupBuildsTheSharedForm)
{
    QWidget form;
    Ui_DevicePanel ui;
    EXPECT_EQ(ui.splitter, nullptr);
    ui.setupUi(&form);
    EXPECT_EQ(form.objectName(), "DevicePanel");
    EXPECT_EQ(form.size(), QSize(582, 474));
    EXPECT_EQ(form.windowTitle(), "Form");

    ASSERT_NE(ui.commands_box, nullptr);
    EXPECT_EQ(ui.commands_box->layout(), nullptr);
    EXPECT_EQ(ui.commands_box->title(), "Commands");
    EXPECT_EQ(ui.meas_progress->format(), "");
    EXPECT_EQ(ui.meas_progress->maximum(), 1);
    EXPECT_EQ(ui.meas_progress->value(), 0);

    ASSERT_EQ(ui.tab_widget->count(), 1);
    EXPECT_EQ(ui.tab_widget->currentWidget(), ui.base_tab);
    EXPECT_EQ(ui.tab_widget->tabText(0), "Commands");
    EXPECT_TRUE(ui.tab_widget->documentMode());
    EXPECT_EQ(ui.tab_widget->elideMode(), Qt::ElideMiddle);
    ASSERT_EQ(ui.summary_tab_widget->count(), 2);
    EXPECT_EQ(ui.summary_tab_widget->currentWidget(), ui.dev_summary_tab);
    EXPECT_EQ(ui.summary_tab_widget->tabText(0), "Summary");
    EXPECT_EQ(ui.summary_tab_widget->tabText(1), "Spectrum");

    EXPECT_EQ(ui.splitter->orientation(), Qt::Horizontal);
    ASSERT_EQ(ui.splitter->count(), 1);
    EXPECT_EQ(ui.splitter->widget(0), ui.commands_panel);
    EXPECT_EQ(ui.summary_box->title(), "Device summary");
    EXPECT_EQ(ui.groupBox->title(), "Spectrum summary");
    EXPECT_EQ(ui.device_summary->headerItem()->text(0), "Param");
    EXPECT_EQ(ui.device_summary->headerItem()->text(1), "Value");
    EXPECT_EQ(ui.device_summary->header()->defaultSectionSize(), 100);
    EXPECT_EQ(ui.spectrum_summary->header()->defaultSectionSize(), 80);
    EXPECT_EQ(ui.spectrum_summary->textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(ui.refresh_button->text(), "Refresh");
    EXPECT_EQ(ui.refresh_button->toolTip(), "Refresh");
    EXPECT_EQ(ui.refresh_button->iconSize(), QSize(30, 30));

    // The grid: summary at the top left with the progress under it, the commands
    // beside them in a scroll area of their own, so that the summary has the
    // column's whole height and the width the buttons leave.
    int row, col, rowSpan, colSpan;
    ui.gridLayout->getItemPosition(ui.gridLayout->indexOf(ui.summary_tab_widget), &row, &col, &rowSpan, &colSpan);
    EXPECT_EQ(QList<int>({row, col, rowSpan, colSpan}), QList<int>({0, 0, 1, 1}));
    ui.gridLayout->getItemPosition(ui.gridLayout->indexOf(ui.meas_progress), &row, &col, &rowSpan, &colSpan);
    EXPECT_EQ(QList<int>({row, col}), QList<int>({1, 0}));
    auto *scroll = form.findChild<QScrollArea *>(QStringLiteral("commands_scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->isAncestorOf(ui.commands_box));
    ui.gridLayout->getItemPosition(ui.gridLayout->indexOf(scroll), &row, &col, &rowSpan, &colSpan);
    EXPECT_EQ(QList<int>({row, col, rowSpan, colSpan}), QList<int>({0, 1, 2, 1}));
    EXPECT_GT(ui.gridLayout->rowStretch(0), 0);
    EXPECT_GT(ui.gridLayout->columnStretch(0), 0);
    EXPECT_EQ(ui.gridLayout->columnStretch(1), 0);

    ui.refresh_button->setText("changed");
    ui.retranslateUi(&form);
    EXPECT_EQ(ui.refresh_button->text(), "Refresh");
}

// A tab's on_<widget>_<signal> slots are connected by the form.
class SlotForm : public QWidget {
    Q_OBJECT
public:
    int clicks = 0;
public slots:
    void on_refresh_button_clicked() { ++clicks; }
};

TEST(DevicePanelForm, ConnectsSlotsByName)
{
    SlotForm form;
    Ui_DevicePanel ui;
    ui.setupUi(&form);
    ui.refresh_button->click();
    EXPECT_EQ(form.clicks, 1);
}

} // namespace

#include "test_device_panel.moc"
