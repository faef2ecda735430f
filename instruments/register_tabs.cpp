#include "instruments/register_tabs.h"

#include "deviceui/tab_maker.h"

// One line per family: the device type, the tab and its protocols in the order
// they are registered with the device.
void registerInstrumentTabs()
{
}
