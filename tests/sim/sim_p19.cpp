// The ORV-485 bus adaptor: device files and the status-information record (the
// probe state is its state word; setProbeConnected reports a change by event 9405).
#include "tests/sim/sim_p19.h"

#include "tests/sim/sim_files.h"

namespace orvsim {

void setProbeConnected(Simulator &sim, bool connected)
{
    uint32_t value = 0;
    sim.withInstrument([&](Instrument &in) {
        DeviceFiles &f = deviceFiles(in);
        f.status_state = connected ? 1 : 0;
        value = f.status_value;
    });
    sim.pushEvent(9405, statusInfo(connected ? 1 : 0, value));
}

namespace {
FileSystemSetup p19({72}, [](Instrument &, DeviceFiles &) {});
}

} // namespace orvsim
