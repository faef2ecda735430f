#ifndef ORVANE_TESTS_SIM_SIM_TICKER_H
#define ORVANE_TESTS_SIM_SIM_TICKER_H

// Work an instrument does by itself as time passes (a running measurement, a stream
// of live records). A generation registers a ticker from its own file:
//     static orvsim::Ticker hz8({12}, 1000, [](orvsim::Simulator &sim) { orvsim::stepHz8(sim); });
// orvane-sim runs the tickers of its device type on a timer; tests never do: they call
// the generation's step function themselves, so nothing waits on a wall clock.

#include "tests/sim/sim.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace orvsim {

class Ticker {
public:
    // An empty type list means every device type.
    Ticker(std::vector<int> device_types, int period_ms, std::function<void(Simulator &)> tick);
};

// Runs each ticker of the device type whose period has passed since it last ran
// (now_ms on a steady clock); returns how many ran.
int runTickers(Simulator &sim, int device_type, long long now_ms);

// The events of one step of an instrument, in the order they go out.
using StepEvents = std::vector<std::pair<uint16_t, Bytes>>;
// `steps` steps: each runs with the instrument locked, its events are pushed once
// the lock is released. Returns how many events went out.
int pushSteps(Simulator &sim, int steps, const std::function<StepEvents(Instrument &)> &step);

} // namespace orvsim

#endif
