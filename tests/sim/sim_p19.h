#ifndef ORVANE_TESTS_SIM_SIM_P19_H
#define ORVANE_TESTS_SIM_SIM_P19_H

// The ORV-485 bus adaptor (device type 72): its device files and the
// status-information record, whose state word says whether a probe is plugged in.

#include "tests/sim/sim.h"

namespace orvsim {

// Plugs a probe in (a non-zero state word) or pulls it out (0): the
// status-information record takes the state and the adaptor reports it with event 9405.
void setProbeState(Simulator &sim, uint32_t state);

} // namespace orvsim

#endif
