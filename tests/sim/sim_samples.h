#ifndef ORVANE_TESTS_SIM_SIM_SAMPLES_H
#define ORVANE_TESTS_SIM_SIM_SAMPLES_H

// Records a family's instrument holds when orvane-sim runs by hand, so that its
// stored-data pages have something to show. A family registers them once, at
// static initialisation, for its device types:
//
//     orvsim::SampleRecords samples({12}, [](orvsim::Instrument &in) { ... });

#include "tests/sim/sim.h"

#include <functional>
#include <vector>

namespace orvsim {

class SampleRecords {
public:
    SampleRecords(std::vector<int> deviceTypes, std::function<void(Instrument &)> fill);
};

// Fills the simulator's instrument with the samples of its device type, if any.
void fillSamples(Simulator &sim, int deviceType);

} // namespace orvsim

#endif
