#include "tests/sim/sim_vn8mk2.h"

#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8_methods.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_ticker.h"
#include "tests/sim/sim_vn8mk2_records.h"

#include <cstring>
#include <random>

namespace orvsim {

namespace {

Hz8Setup usageOf(const Vn8Setup &s)
{
    Hz8Setup h;
    h.ident = s.ident;
    h.survey = s.survey;
    h.stab = s.stab;
    h.alarm = s.alarm;
    h.log = s.log;
    h.assay = s.assay;
    return h;
}

void put(HandheldState &h, const Vn8Setup &s, bool overwrite)
{
    const std::pair<int, Bytes> records[] = {{8201, vn8Params(s)},
                                             {8203, hz8Status(s.stabilised, 0)},
                                             {8001, hz8Versions(s.version)},
                                             {8319, vn8MemoryUsage(s)},
                                             {8345, hz8MethodNames(s.methods)}};
    for (const auto &r : records) {
        if (overwrite)
            h.records[r.first] = r.second;
        else
            h.records.emplace(r.first, r.second);
    }
}

void putMethods(Instrument &in, bool overwrite)
{
    HandheldState &h = handheldState(in);
    if (overwrite || h.methods.empty()) installHz8Methods(in, h.records[8345], p22MethodRecord);
}

// The defaults, where a test placed nothing of its own.
void defaults(Instrument &in)
{
    put(handheldState(in), Vn8Setup(), false);
    putMethods(in, false);
}

[[maybe_unused]] const bool registered = (setRunDefaults(23, defaults), true);

// orvane-sim: one step a second, of a VN-8 Mk2 only.
Ticker ticker({23}, 1000, [](Simulator &sim) {
    int type = 0;
    sim.withInstrument([&](Instrument &in) { type = in.deviceType(); });
    if (type == 23) stepHz8(sim);
});

} // namespace

void installVn8(Instrument &in, const Vn8Setup &s)
{
    hz8Run(in).installed = true;
    put(handheldState(in), s, true);
    putMethods(in, true);
}

Bytes vn8Params(const Vn8Setup &s)
{
    Bytes b = vn8mk2::params(0, s.model);
    if (s.pattern) {
        std::mt19937 g(s.pattern);
        for (auto &c : b) c = uint8_t(g() | 1);
    }
    putU32(b, 14, s.model);
    putU32(b, 18, s.options);
    putU32(b, 26, s.library);
    putf(b, 584, s.hv);
    putf(b, 596, s.gain);
    putf(b, 600, s.fwhm);
    return b;
}

Bytes vn8MemoryUsage(const Vn8Setup &s) { return hz8MemoryUsage(usageOf(s)); }

} // namespace orvsim
