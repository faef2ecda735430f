#ifndef ORVANE_TESTS_INSTRUMENTS_HZ8_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_HZ8_FIXTURE_H

// The HZ-8 tab in a device panel on a simulated, running HZ-8 (tests/sim/sim_hz8.h):
//
//     class MyTest : public hz8test::Hz8Test {};
//     TEST_F(MyTest, Works) {
//         ASSERT_TRUE(open([](orvsim::Instrument &in) { orvsim::installHz8(in); }));
//         const size_t from = mark();
//         click(command("Search peaks"));
//         EXPECT_EQ(codesSince(from), (std::vector<int>{8201, 8201}));
//     }

#include "instruments/hz8/hz8_device_ui.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8.h"

#include "app/device_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace hz8test {

typedef std::vector<std::pair<QString, QString>> Rows;

class Hz8Test : public instrumenttest::InstrumentTest {
protected:
    void TearDown() override
    {
        panel.reset();
        paneltest::drain();
        sim.reset();
        instrumenttest::InstrumentTest::TearDown();
    }

    // Connects a panel to a simulated HZ-8, which `setup` prepares first.
    bool open(const std::function<void(orvsim::Instrument &)> &setup = {},
              orvsim::Config config = orvsim::configForType(12))
    {
        sim = std::make_unique<orvsim::Simulator>(config);
        orvsim::attachHandheld(*sim);
        for (const orvsim::Fault &f : faultsBefore) sim->addFault(f);
        if (setup) sim->withInstrument(setup);
        panel = std::make_unique<DevicePanel>();
        if (!paneltest::connectPanel(*panel, *sim)) return false;
        tab = qobject_cast<HZ8DeviceUI *>(panel->deviceUI());
        return tab != nullptr;
    }

    void edit(const std::function<void(orvsim::Instrument &)> &fn) { sim->withInstrument(fn); }

    size_t mark() const { return sim->requests().size(); }
    std::vector<orvsim::Request> requestsSince(size_t from, int code = -1) const
    {
        std::vector<orvsim::Request> out;
        const auto all = sim->requests();
        for (size_t i = from; i < all.size(); ++i)
            if (code < 0 || all[i].code == code) out.push_back(all[i]);
        return out;
    }
    std::vector<int> codesSince(size_t from) const
    {
        std::vector<int> out;
        for (const auto &r : requestsSince(from)) out.push_back(r.code);
        return out;
    }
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
        for (QPushButton *b : tab->form()->commands_box->findChildren<QPushButton *>())
            if (b->text() == text && b->isVisibleTo(tab)) return b;
        return nullptr;
    }
    static void click(QAbstractButton *b)
    {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    Rows summary() const
    {
        Rows rows;
        QTreeWidget *list = tab->form()->device_summary;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows.emplace_back(list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1));
        return rows;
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
    HZ8DeviceUI *tab = nullptr;
};

} // namespace hz8test

#endif
