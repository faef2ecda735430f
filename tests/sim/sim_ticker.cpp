/*
 * Holds a process-wide list of periodic callbacks, picks those due for a device type and runs them
 * outside the list's lock. Independently of that list, pushSteps advances an instrument step by
 * step and sends the events each step yields.
 */
#include "tests/sim/sim_ticker.h"

#include <algorithm>
#include <mutex>

namespace orvsim {

namespace {

struct Entry {
    std::vector<int> types;
    int period_ms;
    std::function<void(Simulator &)> tick;
    long long last = -1;
};

std::vector<Entry> &tickers()
{
    static std::vector<Entry> list;
    return list;
}

std::mutex &tickerLock()
{
    static std::mutex m;
    return m;
}

} // namespace

Ticker::Ticker(std::vector<int> device_types, int period_ms, std::function<void(Simulator &)> tick)
{
    std::lock_guard<std::mutex> g(tickerLock());
    tickers().push_back({std::move(device_types), std::max(period_ms, 1), std::move(tick), -1});
}

int runTickers(Simulator &sim, int device_type, long long now_ms)
{
    std::vector<std::function<void(Simulator &)>> due;
    {
        std::lock_guard<std::mutex> g(tickerLock());
        for (Entry &e : tickers()) {
            if (!e.types.empty() && std::find(e.types.begin(), e.types.end(), device_type) == e.types.end()) continue;
            // A last of -1 makes the first call due at once. With period 1000 and a run at 5000, a
            // call at 5999 is skipped and one at 6200 runs, so the next is due from 7200.
            if (e.last >= 0 && now_ms - e.last < e.period_ms) continue;
            e.last = now_ms;
            due.push_back(e.tick);
        }
    }
    // The copies run after the lock is released, so a tick may itself register a Ticker without
    // deadlock.
    for (auto &t : due) t(sim);
    return int(due.size());
}

int pushSteps(Simulator &sim, int steps, const std::function<StepEvents(Instrument &)> &step)
{
    int pushed = 0;
    for (int i = 0; i < steps; ++i) {
        StepEvents events;
        sim.withInstrument([&](Instrument &in) { events = step(in); });
        for (auto &e : events) sim.pushEvent(e.first, std::move(e.second));
        pushed += int(events.size());
    }
    return pushed;
}

} // namespace orvsim
