#ifndef ORVANE_TESTS_SIM_SIM_VN16_METHODS_H
#define ORVANE_TESTS_SIM_SIM_VN16_METHODS_H

// The assay methods of a simulated VN-16 or VN-17 (one P15 layout, laid out at its
// byte offsets: a 16-byte name, ten rows of 158 bytes, the local-background word at
// 1596), kept by the method store of the handheld engine (sim_methods.h).
//
// installVn16Methods() puts six methods in place, one per entry of its names
// table, with the 1024- and 256-channel spectra of every standard and of the local
// background of the defined ones, and the same set as the factory methods that
// 8520 restores. orvane-sim holds them for the serials F... and J...
//
//     orvsim::Vn16SimMethod m = orvsim::vn16DefinedMethod("Soil");
//     m.rows[2].roi_low[0] = 1650;
//     h.methods["Soil"] = orvsim::p15MethodRecord(m);

#include "tests/sim/sim.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvsim {

struct Vn16SimMethodRow {
    std::string method_name;
    std::string component, unit;
    Bytes reserved_32 = Bytes(4, 0), reserved_72 = Bytes(4, 0), reserved_88 = Bytes(2, 0);
    float values[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t meas_time = 300, calib_time = 600, bg_time = 300;
    int16_t row_defined = 0, spectrum_stored = 0, comp_defined = 0;
    float corr = 0;
    float roi_low[6] = {0, 0, 0, 0, 0, 0};
    float roi_high[6] = {0, 0, 0, 0, 0, 0};
    float det_limit = 0, alarm_limit = 0;
    uint16_t spectrum_choice = 0;
};

struct Vn16SimMethod {
    std::string name;
    Vn16SimMethodRow rows[10];
    int16_t local_bg = 0;
};

// P15_calibration_methods, 1598 bytes.
Bytes p15MethodRecord(const Vn16SimMethod &m);
// A deleted method: "Not Defined n" in every row, times 300, 600 and 300 s.
Vn16SimMethod vn16UndefinedMethod(int slot);
// A method of five components whose ten standards and local background all hold
// spectra.
Vn16SimMethod vn16DefinedMethod(const std::string &name);
// The names table (8345, 324 bytes).
Bytes vn16MethodNames(const std::vector<std::string> &names, int count = -1);
// The six methods "Soil", "Concrete", "Ore" and "Not Defined 4" to "6" with their
// spectra, also as the factory set.
void installVn16Methods(Instrument &in);

} // namespace orvsim

#endif
