#ifndef ORVANE_TESTS_SIM_SIM_P17_H
#define ORVANE_TESTS_SIM_SIM_P17_H

// The F77-A V2 probe (device type 17): parameters, status, high voltage and gain per
// detector, the spectrum log and the two stabilisation logs, logging and background
// stabilisation switches. A measurement start (8011) sends a live record (event 9000).

#include "tests/sim/sim_records.h"

#include <vector>

namespace orvsim {

struct P17Records : RecordStore {
    P17Records();
    float hv[2] = {910.0f, 925.5f};
    float gain[2] = {1.0f, 0.96875f};
    uint32_t logging = 0;
    uint32_t bgstab = 0;
    uint32_t initialized = 1;
    std::vector<Bytes> spectra;    // spectrum-log entries, 7736 bytes
    std::vector<Bytes> stab[2];    // stabilisation-log entries per detector, 7584 bytes
    Bytes live;                    // the 9000 payload sent when a measurement starts
};

} // namespace orvsim

#endif
