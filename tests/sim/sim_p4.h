#ifndef ORVANE_TESTS_SIM_SIM_P4_H
#define ORVANE_TESTS_SIM_SIM_P4_H

// The BW-3x command set (device type 4, beside the P2 board): the parameter record,
// status, stored logs answered entry by entry, the flash log layout, the display
// image and the user nuclide library. Entries built from field values:
// tests/sim/sim_p4_entries.h.

#include "tests/sim/sim_records.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvsim {

struct P4Log {
    std::vector<Bytes> entries;  // by entry index
    uint32_t position = 0;       // handed out with the count, expected back with every entry request
};

struct P4Records : RecordStore {
    P4Records();
    // "stab", "assay", "survey", "spect0", "spect1", "ident" (identification
    // records), "ident_spect" (their spectrum parts), "airspect".
    std::map<std::string, P4Log> logs;
    Bytes nuclib;               // the user nuclide library as written
    std::vector<uint32_t> events;  // remote button presses received
    // Runs before an entry request is answered, with the instrument locked: the
    // log's name ("ident_spect" for a spectrum part) and the index asked for. A
    // log that grows meanwhile, a test that follows a download.
    std::function<void(P4Records &, const std::string &log, uint32_t index)> on_entry;
};

} // namespace orvsim

#endif
