#ifndef ORVANE_TESTS_INSTRUMENTS_VN8MK2_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_VN8MK2_FIXTURE_H

// The VN-8 Mk2 tab in a device panel on a simulated, running VN-8 Mk2 (serial
// "L...", tests/sim/sim_vn8mk2.h):
//
//     class MyTest : public vn8tabtest::Vn8Test {};
//     TEST_F(MyTest, Works) {
//         orvsim::Vn8Setup s;
//         s.options |= orvsim::kVn8Bgo;
//         ASSERT_TRUE(openWith(s));
//         const size_t from = mark();
//         click(command("Search peaks"));
//     }

#include "instruments/vn8mk2/vn8mk2_device_ui.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_vn8mk2.h"

#include <functional>
#include <string>

namespace vn8tabtest {

class Vn8Test : public instrumenttest::TabTest<VN8MK2DeviceUI> {
protected:
    bool open(const std::function<void(orvsim::Instrument &)> &setup = {}, const std::string &serial = "L2345678")
    {
        orvsim::Config c = orvsim::configForType(23);
        c.serial = serial;
        return openTab(c, setup, [](orvsim::Simulator &s) { orvsim::attachHandheld(s); });
    }
    bool openWith(const orvsim::Vn8Setup &s)
    {
        return open([s](orvsim::Instrument &in) { orvsim::installVn8(in, s); });
    }
    // Closes the tab and its instrument, for the next case of a table.
    void closeTab()
    {
        panel.reset();
        paneltest::drain();
        sim.reset();
    }
};

} // namespace vn8tabtest

#endif
