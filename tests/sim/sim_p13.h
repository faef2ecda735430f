#ifndef ORVANE_TESTS_SIM_SIM_P13_H
#define ORVANE_TESTS_SIM_SIM_P13_H

// The QX-07 (device type 13): parameters, status, the measuring head, record
// deletion, the GPS scanner, and its device files: the record table "log/info"
// (built from `records`), head calibrations and concentration tables by index,
// induced-polarisation templates by number, the memory-card image "log/sd_raw"
// (sized in sectors), measurement files read by offset (plain files), and the
// memory-card file system of writeFile (operations 1 to 4 on any other name).

#include "tests/sim/sim.h"
#include "tests/sim/sim_files.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvsim {

struct P13Sim {
    Bytes params = Bytes(252, 0);
    Bytes status = Bytes(56, 0);
    Bytes head_info = Bytes(18, 0);
    uint8_t head_status = 0;        // non-zero: no head (the reply's status byte)
    Bytes gps = Bytes(176, 0);
    // Record table: slot -> (number, present).
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> records;
    std::map<uint32_t, Bytes> head_calib;   // index -> 396 bytes
    std::map<uint32_t, Bytes> conc_lut;     // number -> 116 bytes
    std::map<uint32_t, Bytes> ip_windows;   // template number -> bytes
    Bytes sd_image;                         // whole sectors
    bool sd_info_fails = false;
    std::vector<uint32_t> deleted;          // record numbers 8206 asked for
    uint32_t first_id = 0;                  // the last 8545
    int recreated = 0;
    std::set<std::string> dirs;             // made with operation 1
};

P13Sim &p13State(Instrument &in);

} // namespace orvsim

#endif
