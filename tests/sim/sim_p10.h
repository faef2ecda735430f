#ifndef ORVANE_TESTS_SIM_SIM_P10_H
#define ORVANE_TESTS_SIM_SIM_P10_H

// The VN-20 (device type 9) on its device files: "run/status" (88 bytes),
// "etc/params" (192), "etc/mca_params" (18), "run/stab" (4), the spectrum files
// "run/spec/sec512", "run/spec/sec1024" and "run/spec/stab512", and the
// stabilisation log behind "log/stab/info", "log/stab/rec" and "log/stab/clear".
// Plain files live in orvsim::deviceFiles(in).files; the log lives here.

#include "tests/sim/sim.h"
#include "tests/sim/sim_files.h"

#include <map>
#include <vector>

namespace orvsim {

struct P10Log {
    uint32_t count = 0;   // entries the log holds (its ring has count + 1 slots)
    uint32_t head = 0;    // slot of the newest entry
    uint32_t busy = 0;
    uint32_t oldest = 0;  // id of the oldest entry
    std::map<uint32_t, Bytes> ring;  // ring slot -> the 2136 bytes of its entry
    int clears = 0;
    std::vector<std::pair<uint32_t, uint32_t>> reads;  // (index, base) of every entry read
};

P10Log &p10Log(Instrument &in);

// Sets the three counters of "run/status" (offsets 0, 20 and 24).
void p10SetCounters(Instrument &in, uint32_t status, uint32_t spectra, uint32_t log);

// A spectrum file: the 32-byte head, then the counts in `width` bytes each (2 or 4).
Bytes p10SpectrumFile(uint32_t total, uint32_t pileup, uint32_t live, uint32_t real, uint32_t sequence,
                      uint16_t width, uint16_t fwhm, const std::vector<uint32_t> &counts);

// A log entry of 2136 bytes with its id, temperature and result.
Bytes p10LogEntry(uint32_t id, float temperature, int16_t result);

} // namespace orvsim

#endif
