#ifndef ORVANE_TESTS_SIM_SIM_PHA_H
#define ORVANE_TESTS_SIM_SIM_PHA_H

// Text messages (code 48878), for every device type: the instrument keeps what it
// was sent and sends each message back as its own.

#include "tests/sim/sim_records.h"

#include <vector>

namespace orvsim {

struct PHARecords {
    std::vector<Bytes> received;  // request payloads, as sent
    bool echo = true;
};

// A message payload: the length field, then the text.
Bytes phaMessage(uint32_t length_field, const std::string &text);

} // namespace orvsim

#endif
