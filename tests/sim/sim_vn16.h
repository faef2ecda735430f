#ifndef ORVANE_TESTS_SIM_SIM_VN16_H
#define ORVANE_TESTS_SIM_SIM_VN16_H

// A running VN-16 (P15, device type 15) or VN-17 (P24, type 21): they run as the
// HZ-8 does (tests/sim/sim_hz8.h: 8016 streams, 8307 accumulations, 8309 assays,
// 8325 identifications and 8304 Cs-137 stabilisations stepped by stepHz8) with their
// own status (8211 sets its background-stabilisation word at 102) and counter
// (10005, 62 bytes) records; a measurement that runs to its end reports its result:
// an assay its components (10014), an identification its nuclides and peaks (10009),
// a Cs-137 stabilisation success (10015 with 1). Nothing is installed for a test:
// the records the tab reads come from installVn16Tab (orvane-sim installs them).
//
//     sim.withInstrument([](orvsim::Instrument &in) { orvsim::installVn16Tab(in, false); });
//     ... the console sends 8309 ...
//     orvsim::stepHz8(sim, 120);     // the assay to its end and its results

#include "tests/sim/sim.h"
#include "tests/sim/sim_vn16_records.h"

namespace orvsim {

// What the records of installVn16Tab say.
struct Vn16TabSetup {
    bool vn17 = false;
    float hv = 812.5f, gain = 1.0625f, fwhm = 7.5f;
    int32_t method = 1; // 1-based into the method names
};

// The parameter record at working values inside every editor's range, a status in
// good order, the versions and the memory usage of the stored samples.
void installVn16Tab(Instrument &in, const Vn16TabSetup &setup);
Bytes vn16TabParams(const Vn16TabSetup &setup); // 8201, 522 bytes

// The results a measurement that ran to its end reports.
vn16::Assay vn16AssayResult();
vn16::Identify vn16IdentifyResult();

} // namespace orvsim

#endif
