#ifndef ORVANE_TESTS_SIM_SIM_P1_H
#define ORVANE_TESTS_SIM_SIM_P1_H

// The BW-21 generation (device type 1): its readings, the 44-byte parameter block
// and a spectrum event that a measurement start pushes. Change them with
//     sim.withInstrument([](orvsim::Instrument &in) { in.state<orvsim::P1Records>().replies[1013][20] = 7; });

#include "tests/sim/sim_records.h"

namespace orvsim {

struct P1Records : RecordStore {
    P1Records();
    Bytes spectrum;  // payload of the 2020 event sent after a start (1019)
};

// A 552-byte spectrum event payload: counts[i] = base + i (16-bit).
Bytes p1SpectrumEvent(uint32_t sequence, uint32_t live, uint32_t clock, uint32_t total, uint16_t base);

} // namespace orvsim

#endif
