#ifndef ORVANE_TESTS_SIM_SIM_P16_H
#define ORVANE_TESTS_SIM_SIM_P16_H

// The VN-14 probe (device type 16): status, the 328-byte parameters, high voltage and
// gain, FPGA flash and the coefficient table. A measurement start (8011) sends a
// spectrum event 9000, a pulse-acquisition start (8017) a pulse event 9001.

#include "tests/sim/sim_records.h"

namespace orvsim {

struct P16Records : RecordStore {
    P16Records();
    Bytes flash;           // the FPGA flash
    Bytes coeffs;          // the coefficient table as written
    int commits = 0;
    Bytes spectrum;        // the 9000 payload sent when a measurement starts
};

// A 3784-byte spectrum event: counts1024[i] = base + i, counts256[i] = base + 2 i.
Bytes p16SpectrumEvent(float fwhm, uint32_t clock, uint32_t live, uint32_t total, uint32_t sequence, uint16_t base);

} // namespace orvsim

#endif
