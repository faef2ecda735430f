#ifndef ORVANE_TESTS_SIM_SIM_P7_H
#define ORVANE_TESTS_SIM_SIM_P7_H

// The HZ-4 (device type 6): status, parameters and MCA parameters (sent shorter than
// the console's buffers, as the instrument does), the measurement log, the
// write-protection word, the display image and named records. Starting a
// measurement (8306 with 1) sends a spectrum event 8350.

#include "tests/sim/sim_records.h"

#include <string>
#include <vector>

namespace orvsim {

struct P7Records : RecordStore {
    P7Records();
    std::vector<Bytes> log;   // measurement entries, 3236 bytes each
    uint32_t base = 4321;     // handed out with the count, expected back
    uint32_t wp = 1;
    uint32_t cleared = 0;
    std::vector<std::string> records;  // names of created records
    Bytes spectrum;           // the 8350 payload sent when a measurement starts
};

// A 1036-byte spectrum event: the totals, the detector, counts[i] = base + i.
Bytes p7SpectrumEvent(uint32_t total1, uint32_t total2, uint32_t adc, uint16_t base);

} // namespace orvsim

#endif
