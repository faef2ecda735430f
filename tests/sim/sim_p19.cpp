// The ORV-485 bus adaptor: device files and the status-information record (the
// probe state is its state word; push event 9405 with orvsim::statusInfo to report
// a change).
#include "tests/sim/sim_files.h"

namespace {
orvsim::FileSystemSetup p19({72}, [](orvsim::Instrument &, orvsim::DeviceFiles &) {});
}
