// The ORV-485 bus adaptor: device files and the status-information record (the
// probe state is its state word; setProbeState reports a change by event 9405).
#include "tests/sim/sim_p19.h"

#include "tests/sim/sim_files.h"

namespace orvsim {

void setProbeState(Simulator &sim, uint32_t state)
{
    uint32_t value = 0;
    sim.withInstrument([&](Instrument &in) {
        DeviceFiles &f = deviceFiles(in);
        f.status_state = state;
        value = f.status_value;
    });
    sim.pushEvent(9405, statusInfo(state, value));
}

namespace {
FileSystemSetup p19({72}, [](Instrument &, DeviceFiles &) {});
}

} // namespace orvsim
