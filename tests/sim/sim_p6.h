#ifndef ORVANE_TESTS_SIM_SIM_P6_H
#define ORVANE_TESTS_SIM_SIM_P6_H

// The QX-03v2 (device type 10): parameters, status, the measurement list, memory
// usage, measurement, events and states, the display image, and its own small file
// system (8209 information, 8210 write operations 1 to 4, 8211 reads of at most
// 3996 bytes). Push event 9302 for live readings.

#include "tests/sim/sim.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvsim {

struct P6Sim {
    Bytes params = Bytes(319, 0);
    int params_extra = 0;          // bytes sent after the 319 of the parameter reply
    Bytes status = Bytes(20, 0);
    std::map<uint32_t, std::pair<uint32_t, uint8_t>> list;  // slot -> (order key, flags)
    uint32_t memory_used = 0;
    std::string memory_text;
    std::map<std::string, Bytes> files;
    std::set<std::string> dirs;
    std::set<std::string> undeletable;  // deletes of these are refused
    uint32_t short_read = 0;       // a read delivers at most this many bytes (0: as asked)
    int32_t measure_value = 0;
    uint32_t state = 0;
    std::vector<uint32_t> events;  // codes 8022 delivered
    Bytes screen = Bytes(1060, 0);
    std::vector<uint32_t> clears;  // values of 8206
};

P6Sim &p6State(Instrument &in);

// The device-file name of measurement n ("meas/meas%04d.dat"), its note and its
// auxiliary file.
std::string p6MeasName(int n);
std::string p6NoteName(int n);
std::string p6AuxName(int n);

} // namespace orvsim

#endif
