#ifndef ORVANE_TESTS_APP_REGISTERED_TYPES_H
#define ORVANE_TESTS_APP_REGISTERED_TYPES_H

// The device types whose family registers a tab of its own, as the registry has
// them: a table over every family takes its rows from here, so a new family
// cannot fall outside it. Safe before the application object exists.

#include "deviceui/device_ui.h"
#include "instruments/register_tabs.h"

#include <vector>

namespace testsupport {

inline std::vector<int> registeredTabTypes()
{
    registerInstrumentTabs();
    return DeviceUI::tabMakerTypes();
}

} // namespace testsupport

#endif
