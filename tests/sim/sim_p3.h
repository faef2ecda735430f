#ifndef ORVANE_TESTS_SIM_SIM_P3_H
#define ORVANE_TESTS_SIM_SIM_P3_H

// The command set every instrument answers (firmware version, clock, serial number,
// model word, external flash, firmware programming, restart), served for every
// device type from this state. Read or change it with
//     sim.withInstrument([](orvsim::Instrument &in) { auto &p3 = orvsim::p3State(in); ... });

#include "tests/sim/sim.h"

#include <array>
#include <map>
#include <set>
#include <string>

namespace orvsim {

struct P3State {
    bool serial_set = false;   // a serial number was written (see useWrittenSerial)
    std::string serial;        // the last one written, 8 bytes
    std::string fw_version = "3.14";  // at most 8 characters; 8 gives no terminator
    std::array<int32_t, 6> clock = {{2024, 5, 17, 13, 45, 30}};  // y m d h m s
    uint32_t model_rev = 0x01020304;
    uint16_t flash_page_size = 256;      // the erase reply's value
    std::map<uint16_t, Bytes> flash;     // page number -> bytes written
    std::set<uint16_t> refused_pages;    // writes of these pages are refused
    std::map<uint16_t, int> page_writes; // page number -> write requests seen
    int erase_count = 0;
    int flash_fw_count = 0;
    uint32_t flash_fw_scrambled = 0;
    uint32_t flash_fw_checksum = 0;
    int restart_count = 0;
};

P3State &p3State(Instrument &in);

// Makes the simulator answer the serial-number request with the last serial number
// written (the configured one until then), as an instrument does after setting it.
void useWrittenSerial(Simulator &sim);

} // namespace orvsim

#endif
