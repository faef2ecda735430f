#ifndef ORVANE_TESTS_SIM_SIM_HZ8_METHODS_H
#define ORVANE_TESTS_SIM_SIM_HZ8_METHODS_H

// The assay methods of a simulated HZ-8 (P12 layouts, laid out at their byte
// offsets), kept by the method store of the handheld engine (sim_methods.h).
//
// installHz8() (sim_hz8.h) puts six methods in place, one per entry of its names
// table ("-" is the method "Not Defined n" of its slot), with standard spectra
// for the methods that use them, a virtual component for slot 1, and the same set
// as the factory methods that 8520 restores:
//
//     orvsim::SimMethod m = orvsim::hz8DefinedMethod("Soil KUTh");
//     m.rows[2].roi_low[0] = 1650;
//     h.methods["Soil KUTh"] = orvsim::p12MethodRecord(m);

#include "tests/sim/sim.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvsim {

struct SimMethodRow {
    std::string method_name;
    std::string component, unit;
    Bytes reserved_32 = Bytes(4, 0), reserved_72 = Bytes(2, 0);
    float values[6] = {0, 0, 0, 0, 0, 0};
    uint32_t measure_time = 300, calibration_time = 600, background_time = 300;
    int16_t in_use = 0, spectra_in_use = 0, in_use_2 = 0;
    float correction = 0;
    float roi_low[6] = {0, 0, 0, 0, 0, 0};
    float roi_high[6] = {0, 0, 0, 0, 0, 0};
    float detection = 0, alarm = 0;
    uint16_t spectrum_choice = 0;
};

struct SimMethod {
    std::string name;
    SimMethodRow rows[7];
    int16_t local_background = 0;
    uint16_t tail = 0; // the last word of a P22 record
};

// P12_calibration_methods, 1012 bytes.
Bytes p12MethodRecord(const SimMethod &m);
// P22_calibration_methods, 1154 bytes: rows 0 to 6 as above, then row 7, row 0
// again but for its flag word 1 (the local background's spectra are stored) and
// bytes 32 to 35 (17 29 3b 4d), then the tail word.
Bytes p22MethodRecord(const SimMethod &m);
// A deleted method: "Not Defined n" in every row, times 300, 600 and 300 s.
SimMethod hz8UndefinedMethod(int slot);
// A method of three components (K, U, Th) whose standards 0 to 3 and local
// background hold spectra.
SimMethod hz8DefinedMethod(const std::string &name);

// P12_virtual_components, 776 bytes.
Bytes p12VirtualComponent(int32_t enabled, const std::string &name, const std::string &units, float c1, float c2,
                          float c3);
// A 4220-byte spectrum block: n counts, the two times (live at 114, real at 106),
// the FWHM field and the calibration at 30.
Bytes p12SpectrumBlock(const std::vector<uint32_t> &counts, uint64_t live, uint64_t clock, uint16_t fwhm,
                       const float calibration[3] = nullptr);

// The six methods of a names table (8345, 324 bytes) with their spectra and
// virtual components, also as the factory set; the records made by `record`.
void installHz8Methods(Instrument &in, const Bytes &namesTable, Bytes (*record)(const SimMethod &) = p12MethodRecord);

} // namespace orvsim

#endif
