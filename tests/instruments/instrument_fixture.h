#ifndef ORVANE_TESTS_INSTRUMENTS_INSTRUMENT_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_INSTRUMENT_FIXTURE_H

// Device panels on simulated instruments with the families' tabs registered:
//
//     class Hz8Tab : public instrumenttest::InstrumentTest {};
//     TEST_F(Hz8Tab, Opens) {
//         orvsim::Simulator sim(orvsim::configForType(12));
//         auto panel = std::make_unique<DevicePanel>();
//         ASSERT_TRUE(paneltest::connectPanel(*panel, sim));
//         auto *tab = qobject_cast<HZ8DeviceUI *>(panel->deviceUI());
//     }
//
// TabTest<Tab> holds one simulated instrument, the panel on it and its tab,
// with the requests the simulator received and the tab's commands and summary:
//
//     class Bw3xTab : public instrumenttest::TabTest<BW35DeviceUI> {};
//     TEST_F(Bw3xTab, Starts) {
//         ASSERT_TRUE(openTab(orvsim::configForType(4)));
//         const size_t from = mark();
//         click(command("Start measure"));
//         EXPECT_EQ(codesSince(from), (std::vector<int>{8004, 1032, 1026, 1019}));
//     }
//
// Link with orvane_instruments, orvane_app and orvane_sim, as a QT test.

#include "instruments/register_tabs.h"
#include "tests/app/panel_fixture.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_requests.h"

#include "app/device_panel.h"
#include "deviceui/p3base_device_ui.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace instrumenttest {

class InstrumentTest : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        paneltest::PanelTest::SetUp();
        registerInstrumentTabs();
    }
};

typedef std::vector<std::pair<QString, QString>> Rows;

template <class Tab>
class TabTest : public InstrumentTest {
protected:
    void TearDown() override
    {
        panel.reset();
        paneltest::drain();
        sim.reset();
        InstrumentTest::TearDown();
    }

    // Connects a panel to a simulated instrument: `attach` runs on the new
    // simulator, the faults of faultsBefore are placed, `setup` prepares the
    // instrument. True when the panel got a tab of the class.
    bool openTab(orvsim::Config config, const std::function<void(orvsim::Instrument &)> &setup = {},
                 const std::function<void(orvsim::Simulator &)> &attach = {})
    {
        sim = std::make_unique<orvsim::Simulator>(config);
        if (attach) attach(*sim);
        for (const orvsim::Fault &f : faultsBefore) sim->addFault(f);
        if (setup) sim->withInstrument(setup);
        panel = std::make_unique<DevicePanel>();
        if (!paneltest::connectPanel(*panel, *sim)) return false;
        tab = qobject_cast<Tab *>(panel->deviceUI());
        return tab != nullptr;
    }

    void edit(const std::function<void(orvsim::Instrument &)> &fn) { sim->withInstrument(fn); }
    // How often the instrument was asked to restart.
    int restarts()
    {
        int n = 0;
        edit([&](orvsim::Instrument &in) { n = orvsim::p3State(in).restart_count; });
        return n;
    }
    // Presses "Restart" and waits until the instrument was asked once more.
    bool restartedByButton()
    {
        const int before = restarts();
        QTest::mouseClick(command(QStringLiteral("Restart")), Qt::LeftButton);
        return QTest::qWaitFor([&] { return restarts() == before + 1; }, 3000);
    }

    size_t mark() const { return sim->requests().size(); }
    std::vector<orvsim::Request> requestsSince(size_t from, int code = -1) const
    {
        return orvsim::requestsSince(*sim, from, code);
    }
    std::vector<int> codesSince(size_t from) const { return orvsim::codesSince(*sim, from); }
    // The 32-bit words of the requests of a code since `from`.
    std::vector<uint32_t> wordsSince(size_t from, int code) const
    {
        std::vector<uint32_t> out;
        for (const auto &r : requestsSince(from, code)) out.push_back(orvsim::getU32(r.payload, 0));
        return out;
    }
    // Waits until `n` requests of `code` arrived since `from`.
    bool waitRequests(size_t from, int code, size_t n, int ms = 3000) const
    {
        return QTest::qWaitFor([&] { return requestsSince(from, code).size() >= n; }, ms);
    }

    // The command button with that text that the column shows.
    QPushButton *command(const QString &text) const
    {
        for (QPushButton *b : tab->form()->commands_box->template findChildren<QPushButton *>())
            if (b->text() == text && b->isVisibleTo(tab)) return b;
        return nullptr;
    }
    static void click(QAbstractButton *b)
    {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    static Rows rowsOf(QTreeWidget *list)
    {
        Rows rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows.emplace_back(list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1));
        return rows;
    }
    Rows summary() const { return rowsOf(tab->form()->device_summary); }
    // Every value the summary shows becomes `text`: what a refresh keeps is told
    // from what it read again.
    void markSummary(const QString &text) const
    {
        QTreeWidget *list = tab->form()->device_summary;
        for (int i = 0; i < list->topLevelItemCount(); ++i) list->topLevelItem(i)->setText(1, text);
    }
    QString summaryValue(const QString &label) const
    {
        for (const auto &r : summary())
            if (r.first == label) return r.second;
        return QStringLiteral("<missing>");
    }

    // Faults in place before the panel connects.
    std::vector<orvsim::Fault> faultsBefore;
    std::unique_ptr<orvsim::Simulator> sim;
    std::unique_ptr<DevicePanel> panel;
    Tab *tab = nullptr;
};

} // namespace instrumenttest

#endif
