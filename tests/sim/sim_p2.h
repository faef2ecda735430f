#ifndef ORVANE_TESTS_SIM_SIM_P2_H
#define ORVANE_TESTS_SIM_SIM_P2_H

// The spectrometer board of the VN-12 and the BW-3x (device types 2 and 4): its
// registers and readings, the 128-byte parameter record, the look-up-table blocks it
// was sent, and the spectrum event (and, when set, the Geiger-Mueller event) that a
// measurement start pushes.

#include "tests/sim/sim_records.h"

#include <map>

namespace orvsim {

struct P2Records : RecordStore {
    P2Records();
    std::map<uint16_t, Bytes> lut;  // address -> 512 bytes, as written
    Bytes spectrum;                 // payload of the 2020 event sent after a start (1019)
    Bytes gm;                       // payload of the 2031 event sent after it; none when empty
    bool measuring = false;         // between a start (1019) and a stop (1026)
    uint16_t sequence = 0;          // of the spectra stepP2 sends
};

// The Geiger-Mueller and neutron totals of one interval (event 2031).
Bytes p2GmEvent(int16_t gm, int16_t neutrons);

// One second of a running measurement: while measuring, a 1024-channel spectrum
// (a Cs-137 peak over a falling background, varying from second to second) and,
// when `gm` is set, the Geiger-Mueller event. Returns the events sent.
// orvane-sim runs it once a second; tests call it themselves.
int stepP2(Simulator &sim);

// A spectrum event payload with n channels, counts[i] = base + i, and `held` of them
// in the payload (-1: all).
Bytes p2SpectrumEvent(uint32_t live, uint32_t clock, uint32_t total, int16_t n, int16_t fwhm, int16_t sequence,
                      uint16_t base, int held = -1);

} // namespace orvsim

#endif
