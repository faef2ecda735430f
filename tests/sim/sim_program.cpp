#include "tests/sim/sim_program.h"

#include "tests/sim/sim_p19.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_p4.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"
#include "tests/sim/sim_vn20.h"

namespace orvsim {

namespace {

// How long after the console's first request the ORV-485 reports a plugged probe.
const long long kProbeDelayMs = 2000;

} // namespace

const std::vector<ProgramType> &programTypes()
{
    static const std::vector<ProgramType> types = {
        {1, "BW-21", ""},
        {2, "VN-12", ""},
        {3, "unknown model", "Z"},
        {4, "BW-35", "2"},
        {5, "QX-03v2", "5"},
        {6, "HZ-4", "6"},
        {8, "VN-3", "7"},
        {9, "VN-20", "8"},
        {10, "QX-03v2", "A"},
        {11, "PL-2", "B"},
        {12, "HZ-8", "C"},
        {13, "QX-07", "D"},
        {14, "VN-20A", "E"},
        {15, "VN-16", "F"},
        {16, "VN-14", "M"},
        {17, "F77-A V2", "H"},
        {18, "air-frame module", "I"},
        {20, "VN-19BG", "G"},
        {21, "VN-17", "J"},
        {22, "motor controller", "K"},
        {23, "VN-8 Mk2", "L"},
        {72, "ORV-485", "ORV-485C"},
    };
    return types;
}

Program::Program(const ProgramOptions &options) : m_options(options)
{
    if (options.type >= 0) {
        m_config = configForType(options.type);
        m_type = options.type;
    } else {
        m_type = deviceTypeForSerial(m_config.serial);
    }
    if (!options.serial.empty()) {
        m_config.serial = options.serial;
        if (options.type < 0) m_type = deviceTypeForSerial(options.serial);
    }
}

bool Program::valid(std::string *why) const
{
    bool offered = false;
    for (const ProgramType &t : programTypes()) offered = offered || t.type == m_type;
    if (!offered) {
        if (why) *why = "device type " + std::to_string(m_type) + " is not one orvane-sim plays";
        return false;
    }
    // Types 1 and 2 identify by their answers, every other type by its serial number.
    if (m_config.answer == Answer::Serial && deviceTypeForSerial(m_config.serial) != m_type) {
        if (why)
            *why = "serial " + m_config.serial + " identifies as device type " +
                   std::to_string(deviceTypeForSerial(m_config.serial)) + ", not " + std::to_string(m_type);
        return false;
    }
    return true;
}

void Program::prepare(Simulator &sim)
{
    fillSamples(sim, m_type);
    const ProgramOptions &o = m_options;
    sim.withInstrument([&](Instrument &in) {
        if (o.revision >= 0) p3State(in).model_rev = uint32_t(o.revision);
        // Bit 12 of the status word is set while the instrument is not in standby.
        if (o.standby >= 0 && m_type == 4) put32(in.state<P4Records>().replies[8006], 4, o.standby ? 0 : 0x1000);
        if (!o.fw.empty()) p3State(in).fw_version = o.fw;
        if (m_type == 9) {
            Vn20State &s = vn20State(in);
            s.pads_follow_rows = o.pads == Vn20Pads::Rows;
            s.pad = o.pads == Vn20Pads::Rows ? -1 : int(o.pads);
        }
    });
    m_probe_in = m_type == 72 && o.probe;
}

void Program::run(Simulator &sim, long long now_ms)
{
    runTickers(sim, m_type, now_ms);
    if (m_type != 72) return;
    // A console is there once it asks something (a pty is there before any console
    // opens it): each one that comes is told of the probe in its turn.
    const Simulator::LineUse line = sim.lineUse();
    if (line.session != m_session || line.consoles == 0) {
        m_session = line.session;
        m_first_request_at = -1;
        m_reported = false;
    }
    if (line.consoles == 0) return;
    if (line.requests > 0 && m_first_request_at < 0) m_first_request_at = now_ms;
    if (m_probe_in && !m_reported && m_first_request_at >= 0 && now_ms - m_first_request_at >= kProbeDelayMs) {
        setProbeState(sim, 1);
        m_reported = true;
    }
}

void Program::toggleProbe(Simulator &sim)
{
    if (m_type != 72) return;
    m_probe_in = !m_probe_in;
    setProbeState(sim, m_probe_in ? 1 : 0);
    m_reported = true;
}

} // namespace orvsim
