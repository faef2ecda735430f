#ifndef ORVANE_TESTS_SIM_SIM_P18_H
#define ORVANE_TESTS_SIM_SIM_P18_H

// The air-frame module (device type 18): it takes air frames to transmit and answers
// each with a status event 9001; received frames (event 9002) are pushed by the test.

#include "tests/sim/sim_records.h"

#include <vector>

namespace orvsim {

struct P18Records {
    std::vector<uint32_t> transmitted;  // the values sent with 8018
    Bytes status = pattern(6, 171);     // the 9001 payload sent after each transmission
};

} // namespace orvsim

#endif
