#ifndef ORVANE_TESTS_SIM_SIM_CONTROLLERS_H
#define ORVANE_TESTS_SIM_SIM_CONTROLLERS_H

// The controllers whose serial numbers begin with "K" (device type 22): the motor
// controller (P23, the default), the addressed controller network (P20) and the
// addressed climate controller (P21). They share command codes, so one instrument
// plays one of them:
//     sim.withInstrument([](orvsim::Instrument &in) { orvsim::controllerState(in).kind = orvsim::Controller::P20; });
// Records are kept by (bus address, command code); P23 requests carry no address
// and use address 0. A get answers the record held, or a patterned record of the
// command's size; a set stores its payload as the record its get answers.

#include "tests/sim/sim.h"

#include <map>
#include <set>
#include <utility>

namespace orvsim {

enum class Controller { P23, P20, P21 };

struct ControllerState {
    Controller kind = Controller::P23;
    std::map<std::pair<uint16_t, uint16_t>, Bytes> records;  // (address, get code) -> reply
    std::set<uint16_t> absent;   // bus addresses where no node answers
    Bytes capture;               // P23 capture data
    int restarts = 0;
};

ControllerState &controllerState(Instrument &in);

// The record a get answers when none was set: byte i is (address + code + i) & 0xFF.
Bytes controllerPattern(uint16_t address, uint16_t code, size_t size);

} // namespace orvsim

#endif
