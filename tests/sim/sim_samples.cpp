/*
 * Collects instrument fillers by device type as registrars are constructed and later runs those of
 * one type on a simulator's instrument.
 */
#include "tests/sim/sim_samples.h"

#include <map>

namespace orvsim {

namespace {

std::multimap<int, std::function<void(Instrument &)>> &registry()
{
    // Created on first use, so static registrars in other source files may run in whichever order.
    static std::multimap<int, std::function<void(Instrument &)>> r;
    return r;
}

} // namespace

SampleRecords::SampleRecords(std::vector<int> deviceTypes, std::function<void(Instrument &)> fill)
{
    for (int t : deviceTypes) registry().insert({t, fill});
}

void fillSamples(Simulator &sim, int deviceType)
{
    auto range = registry().equal_range(deviceType);
    for (auto it = range.first; it != range.second; ++it) sim.withInstrument([&](Instrument &in) { it->second(in); });
}

} // namespace orvsim
