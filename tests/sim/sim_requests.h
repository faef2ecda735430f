#ifndef ORVANE_TESTS_SIM_SIM_REQUESTS_H
#define ORVANE_TESTS_SIM_SIM_REQUESTS_H

// What a test reads back from a simulator: the requests it received from a
// mark on, and a copy of one of its instrument's records.
//
//     const size_t from = sim.requests().size();
//     ...
//     EXPECT_EQ(orvsim::codesSince(sim, from), (std::vector<int>{1011, 1004, 1006}));
//     const auto board = orvsim::stateCopy<orvsim::P2Records>(sim);

#include "tests/sim/sim.h"

#include <vector>

namespace orvsim {

// The requests from the `from`th on, of one code (-1: all).
inline std::vector<Request> requestsSince(const Simulator &sim, size_t from, int code = -1)
{
    std::vector<Request> out;
    const auto all = sim.requests();
    for (size_t i = from; i < all.size(); ++i)
        if (code < 0 || all[i].code == code) out.push_back(all[i]);
    return out;
}

inline std::vector<int> codesSince(const Simulator &sim, size_t from)
{
    std::vector<int> out;
    for (const auto &r : requestsSince(sim, from)) out.push_back(r.code);
    return out;
}

// A copy of the instrument's record of type R, taken under its lock.
template <class R>
R stateCopy(Simulator &sim)
{
    R copy;
    sim.withInstrument([&](Instrument &in) { copy = in.state<R>(); });
    return copy;
}

} // namespace orvsim

#endif
