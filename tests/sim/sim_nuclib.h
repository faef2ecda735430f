#ifndef ORVANE_TESTS_SIM_SIM_NUCLIB_H
#define ORVANE_TESTS_SIM_SIM_NUCLIB_H

// User nuclide libraries of the handheld generations in the simulator. A library is
// a 14444-byte entry: id at 0, 4 reserved bytes, the name (16 bytes) at 8, the
// fixed-form library from 24. The instrument keeps each as record kind 14 under its
// id, answers kind 13 with the table (u32 count, then per library its id, 4 zero
// bytes and its name), stores an upload (8481 on P12) under a new id and removes a
// library on a deletion in list 11.
//
//     orvsim::addUserLibrary(hh.state-of-instrument, "Medical", fixedImage);
//     auto libs = orvsim::userLibraries(state);     // id -> entry, in id order

#include "tests/sim/sim_handheld.h"

#include <map>
#include <string>

namespace orvsim {

constexpr int kNuclibEntrySize = 14444;
constexpr int kNuclibList = 11;
constexpr int kNuclibTableKind = 13;
constexpr int kNuclibKind = 14;

// Makes a generation's table keep user libraries: its upload code stores them, its
// deletion code removes them from list 11 (then does what it did before).
void serveUserLibraries(CommandTable &table, uint16_t uploadCode, uint16_t deleteCode);

// Stores a library as the instrument would after an upload of `fixed` (the fixed
// form, cut or zero-padded to 14420 bytes) named `name`; returns its id (`id`, or
// the next free one when 0).
uint32_t addUserLibrary(HandheldState &h, const std::string &name, const Bytes &fixed, uint32_t id = 0);
// The stored libraries by id.
std::map<uint32_t, Bytes> userLibraries(const HandheldState &h);
// Rebuilds the kind-13 table from the stored libraries.
void rebuildLibraryTable(HandheldState &h);

} // namespace orvsim

#endif
