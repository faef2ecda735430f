#ifndef ORVANE_TESTS_SIM_SIM_PROGRAM_H
#define ORVANE_TESTS_SIM_SIM_PROGRAM_H

// What orvane-sim plays: a device type chosen by --type N or by the serial number,
// with the records its instrument holds (sim_samples.h) installed whichever way it was
// chosen, the options that set it up, and the instrument's own work as time passes.
// A test that looks at a tab as an operator would starts the simulator the same way:
//
//     orvsim::ProgramOptions o;
//     o.type = 9;
//     orvsim::Program program(o);
//     orvsim::Simulator sim(program.config());
//     program.prepare(sim);
//     ... every 100 ms: program.run(sim, steady-clock milliseconds);

#include "tests/sim/sim.h"

#include <string>
#include <vector>

namespace orvsim {

// The VN-20's pads (--pad): the check source, one pad all along, or the pad of each
// measurement in the pad calibration's row order.
enum class Vn20Pads { Rows = -2, Source = -1, K = 0, U = 1, Th = 2, Background = 3 };

struct ProgramOptions {
    int type = -1;           // -1: the serial number's (the default serial's when none)
    std::string serial;      // empty: the type's own (configForType)
    std::string fw;          // the firmware version text; empty: the simulator's
    long long revision = -1; // the model revision word (8008); -1: the type's own
    int standby = -1;        // BW-3x: 1 in standby, 0 not; -1 as installed
    Vn20Pads pads = Vn20Pads::Rows;
    bool probe = false; // ORV-485: a probe is plugged once the console is there
};

// A device type orvane-sim offers: its model and how its serial number begins ("" when
// only --type gives it: the answers identify it). What each plays: README.md.
struct ProgramType {
    int type;
    const char *model;
    const char *serial;
};
const std::vector<ProgramType> &programTypes();

class Program {
public:
    explicit Program(const ProgramOptions &options);

    // False (with the reason) for a type it does not offer or a serial number of another type.
    bool valid(std::string *why = nullptr) const;
    int type() const { return m_type; }
    Config config() const { return m_config; }
    // The type's records, then what the options ask for.
    void prepare(Simulator &sim);
    // The instrument's own work up to now_ms (a steady clock): its tickers, and a probe
    // plugged into the ORV-485 reported 2 s after each console's first request on the
    // line, over TCP and a pty alike.
    void run(Simulator &sim, long long now_ms);
    // Pulls the ORV-485's probe out, or plugs it in.
    void toggleProbe(Simulator &sim);

private:
    ProgramOptions m_options;
    Config m_config;
    int m_type = 3;
    bool m_probe_in = false; // what the adaptor holds
    int m_session = 0;       // the console on the line at the last run
    long long m_first_request_at = -1; // when the run saw its first request
    bool m_reported = false;           // the probe reported to the present console
};

} // namespace orvsim

#endif
