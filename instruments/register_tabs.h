#ifndef ORVANE_INSTRUMENTS_REGISTER_TABS_H
#define ORVANE_INSTRUMENTS_REGISTER_TABS_H

// Gives every instrument family's tab to the device-tab factory. Called once at
// start by the program (and by tests that want the families' tabs); calling it
// again changes nothing.
void registerInstrumentTabs();

#endif
