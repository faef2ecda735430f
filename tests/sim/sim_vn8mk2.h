#ifndef ORVANE_TESTS_SIM_SIM_VN8MK2_H
#define ORVANE_TESTS_SIM_SIM_VN8MK2_H

// A running VN-8 Mk2 family instrument (device type 23) on the handheld engine. It
// runs as the HZ-8 does (tests/sim/sim_hz8.h: 8307 accumulations, 8016 streams,
// 8041 keys, the event builders hz8SpectrumEvent, hz8TotalEvent, hz8PulseEvent and
// hz8KeyEvent, whose layouts the P22 generation shares; steps by stepHz8) over its
// own default records, installed before the first command is answered where a
// test has not placed a record of its own:
//
//     orvsim::Simulator sim(orvsim::configForType(23));   // serial "L..."
//     sim.withInstrument([](orvsim::Instrument &in) {
//         orvsim::Vn8Setup s;
//         s.options &= ~orvsim::kVn8Identify;
//         orvsim::installVn8(in, s);
//     });

#include "tests/sim/sim.h"
#include "tests/sim/sim_hz8.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvsim {

// Bits of the option word (u32 at byte 18 of the parameter record).
enum Vn8Option : uint32_t {
    kVn8NaI = 1u << 0,
    kVn8Bgo = 1u << 1,
    kVn8Identify = 1u << 8,
    kVn8Assay = 1u << 9,
    kVn8Gm = 1u << 10,
    kVn8Neutrons = 1u << 11,
};

struct Vn8Setup {
    uint32_t model = 3; // 1 VN-5, 2 VN-6, 3 VN-8, 4 HZ-5, 5 HZ-6 Mk2
    uint32_t options = kVn8NaI | kVn8Identify | kVn8Assay | kVn8Gm;
    float hv = 742.5f;    // byte 584
    float gain = 1.25f;   // byte 596
    float fwhm = 7.5f;    // byte 600: the peak search's default, percent
    uint32_t library = 0; // byte 26: the user library in use
    std::string version = "1.02";
    bool stabilised = true;
    // Non-zero: every byte the fields above leave is pseudo-random (never zero), so
    // that one that comes back changed is seen.
    uint32_t pattern = 0;
    // The names table (8345) and its six methods (sim_hz8_methods.h, as P22 records).
    std::vector<std::string> methods = {"Soil KUTh", "-", "Ore", "Not Defined 4", "Not Defined 5", "Not Defined 6"};
    Hz8Usage ident{12, 500}, survey{340, 10000}, stab{5, 200}, alarm{3, 500}, log{120, 2000}, assay{7, 500};
};

// Writes the records of `setup` over whatever the instrument holds, its methods
// included.
void installVn8(Instrument &in, const Vn8Setup &setup = Vn8Setup());

Bytes vn8Params(const Vn8Setup &setup);      // 8201, 2146 bytes
// The same with every row of the parameter page at a working value (orvane-sim's).
Bytes vn8WorkingParams(const Vn8Setup &setup);
Bytes vn8MemoryUsage(const Vn8Setup &setup); // 8319, 92 bytes

} // namespace orvsim

#endif
