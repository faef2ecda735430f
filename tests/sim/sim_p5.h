#ifndef ORVANE_TESTS_SIM_SIM_P5_H
#define ORVANE_TESTS_SIM_SIM_P5_H

// The first QX-03 firmware (device type 5): parameters, status, the measurement list
// and entries, voice notes, its small file system, memory usage, measurement and
// states. A measurement (8212) also sends a live-measurement event 9302.

#include "tests/sim/sim_records.h"

#include <map>
#include <string>
#include <vector>

namespace orvsim {

struct P5Records : RecordStore {
    P5Records();
    std::map<uint32_t, Bytes> notes;        // note number -> audio bytes
    std::map<std::string, Bytes> files;     // name -> contents
    std::vector<std::string> dirs;
    std::vector<uint32_t> deleted;          // entry numbers deleted
    std::vector<uint32_t> events;           // events sent by the console
    uint32_t state = 4;
    uint32_t cleared = 0;                   // the last clear-log value
    int32_t measured = -777;
    Bytes live;                             // the 9302 payload sent after a measurement
};

} // namespace orvsim

#endif
