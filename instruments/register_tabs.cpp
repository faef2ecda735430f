#include "instruments/register_tabs.h"

#include "device/p3_protocol.h"
#include "deviceui/tab_maker.h"
#include "instruments/hz8/hz8_device_ui.h"
#include "protocols/p12_protocol.h"

// One line per family: the device type, the tab and its protocols in the order
// they are registered with the device.
void registerInstrumentTabs()
{
    DeviceUI::registerTabMaker(12, tabMaker<HZ8DeviceUI, P3Protocol, P12Protocol>());
}
