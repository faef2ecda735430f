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

typedef instrumenttest::Rows Rows;

class Hz8Test : public instrumenttest::TabTest<HZ8DeviceUI> {
protected:
    // Connects a panel to a simulated HZ-8, which `setup` prepares first.
    bool open(const std::function<void(orvsim::Instrument &)> &setup = {},
              orvsim::Config config = orvsim::configForType(12))
    {
        return openTab(config, setup, [](orvsim::Simulator &s) { orvsim::attachHandheld(s); });
    }
};

} // namespace hz8test

#endif
