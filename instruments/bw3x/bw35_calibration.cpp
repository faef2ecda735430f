#include "instruments/bw3x/bw35_device_ui.h"

// The commands that calibrate the instrument or change its nuclide library,
// and the preferences dialog. Their buttons are in place; what they run comes
// with the stabilisation and linearisation dialogs and the shared preferences.

void BW35DeviceUI::stabilization() {}

void BW35DeviceUI::linearization() {}

void BW35DeviceUI::testLinearization() {}

void BW35DeviceUI::uploadNuclib() {}

void BW35DeviceUI::preferences() {}
