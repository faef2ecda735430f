#ifndef ORVANE_TESTS_SIM_SIM_P9_H
#define ORVANE_TESTS_SIM_SIM_P9_H

// The VN-3 (device type 8), its analyser spectrum (stepP9) and its data buffers: an 8402 request prepares the data of
// a read operation or applies what 8403 chunks brought for a write operation; 8404
// reads chunks of the prepared data. The reply header's value carries the byte
// counts, its status the operation's result.

#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_records.h"

#include <map>

namespace orvsim {

struct P9Records {
    P9Records();
    std::map<uint32_t, Bytes> buffers;  // read operation (1 status, 2 params, 4 MCA) -> its data
    Bytes memory;                       // operations 6 and 7
    uint16_t capacity = 2048;           // what operation 0 reports
    uint16_t chunk_limit = 15360;       // at most this much moves per chunk
    uint8_t op_status = 0;              // the status byte of every opening request
    Bytes prepared;                     // the data the last read operation prepared
    Bytes staged;                       // what the chunks wrote since operation 0
    std::vector<uint32_t> applied;      // write operations applied, in order
    // The analyser streams a second of its detector all the time (event 8601).
    Detector detector;
    uint32_t sequence = 0;              // seconds streamed
};

// One second of the analyser: a 512-channel spectrum event of the detector,
// whatever the console does. orvane-sim runs it once a second; tests call it.
int stepP9(Simulator &sim);

// A 1036-byte spectrum event: total, live and clock time, counts[i] = base + i.
Bytes p9SpectrumEvent(uint32_t total, uint32_t live_us, uint32_t clock_us, uint16_t base);

} // namespace orvsim

#endif
