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
// Link with orvane_instruments, orvane_app and orvane_sim, as a QT test.

#include "instruments/register_tabs.h"
#include "tests/app/panel_fixture.h"

namespace instrumenttest {

class InstrumentTest : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        paneltest::PanelTest::SetUp();
        registerInstrumentTabs();
    }
};

} // namespace instrumenttest

#endif
