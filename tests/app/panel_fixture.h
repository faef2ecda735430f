#ifndef ORVANE_TESTS_APP_PANEL_FIXTURE_H
#define ORVANE_TESTS_APP_PANEL_FIXTURE_H

// Device panels connected to simulated instruments through the real link library,
// with the console shown in a pane the test reads:
//
//     class MyTest : public paneltest::PanelTest {};
//     TEST_F(MyTest, Connects) {
//         orvsim::Simulator sim(orvsim::configForType(3));
//         auto panel = std::make_unique<DevicePanel>();
//         ASSERT_TRUE(paneltest::connectPanel(*panel, sim));
//         EXPECT_THAT(consoleText(), HasSubstr("CONNECTED."));
//     }
//
// Link with orvane_app and orvane_sim, as a QT test.

#include "app/console.h"
#include "app/device_panel.h"
#include "tests/device/device_fixture.h"
#include "tests/sim/sim.h"
#include "tests/support/qt_events.h"

#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

namespace paneltest {

using testsupport::drain;

class PanelTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        devicetest::DeviceTest::SetUp();
        pane = std::make_unique<QTextEdit>();
        Console::create(pane.get());
        Console::addLevel(QStringLiteral("MAIN"), Console::RED, Console::BOLD);
        Console::addLevel(QStringLiteral("DEVICES"), Console::BLUE, Console::PLAIN);
    }
    void TearDown() override
    {
        drain();
        devicetest::DeviceTest::TearDown();
        drain();
        pane.reset();
    }
    QString consoleText()
    {
        drain();
        return pane->toPlainText();
    }
    // Waits until the console shows `text`.
    bool waitConsole(const QString &text, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return pane->toPlainText().contains(text); }, ms);
    }

    std::unique_ptr<QTextEdit> pane;
};

// Starts the panel on the simulator's TCP port (listening first when needed) and
// waits until its status leaves "connecting".
inline bool connectPanel(DevicePanel &panel, orvsim::Simulator &sim, int ms = 5000)
{
    if (sim.port() <= 0 && sim.listenTcp() <= 0) return false;
    if (!panel.init(QString::fromStdString(sim.tcpConnString()))) return false;
    return QTest::qWaitFor([&] { return panel.status() != DevicePanel::CONNECTING; }, ms) &&
           panel.status() == DevicePanel::CONNECTED;
}

// Stands in for the main window: records what the tabs ask of it.
class TestHost : public QWidget, public DeviceTabHost {
public:
    void closeDevicePanel(DevicePanel *panel) override { closed.push_back(panel); }
    void restartDevicePanel(const QString &conn, DevicePanel *panel) override
    {
        restarts.emplace_back(conn, panel);
    }

    std::vector<DevicePanel *> closed;
    std::vector<std::pair<QString, DevicePanel *>> restarts;
};

} // namespace paneltest

#endif
