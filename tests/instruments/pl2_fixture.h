#ifndef ORVANE_TESTS_INSTRUMENTS_PL2_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_PL2_FIXTURE_H

// The PL-2 tab in a device panel on a simulated, running PL-2 (tests/sim/sim_pl2.h),
// serial number "B0012345":
//
//     class MyTest : public pl2test::Pl2Test {};
//     TEST_F(MyTest, Works) {
//         ASSERT_TRUE(open());
//         const size_t from = mark();
//         click(command("Purge records"));
//     }

#include "instruments/pl2/pl2_device_ui.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_pl2.h"

namespace pl2test {

inline orvsim::Config pl2Config(const std::string &serial = "B0012345")
{
    orvsim::Config c = orvsim::configForType(11);
    c.serial = serial;
    return c;
}

class Pl2Test : public instrumenttest::TabTest<PL2DeviceUI> {
protected:
    // Connects a panel to a simulated PL-2, which `setup` prepares first.
    bool open(const std::function<void(orvsim::Instrument &)> &setup, orvsim::Config config)
    {
        return openTab(config, setup, [](orvsim::Simulator &s) { orvsim::attachHandheld(s); });
    }
    bool openPl2(const std::function<void(orvsim::Instrument &)> &setup = {}) { return open(setup, pl2Config()); }
};

} // namespace pl2test

#endif
