#ifndef ORVANE_TESTS_SIM_SIM_NOTES_H
#define ORVANE_TESTS_SIM_SIM_NOTES_H

// Voice notes as the instruments record them: an Ogg Vorbis stream, made here with
// `sox` (a sine tone) and `oggenc` in files of their own.
//
//     orvsim::Bytes ogg = orvsim::oggNote(0.5, 440);   // empty without the tools

#include "tests/sim/sim.h"

namespace orvsim {

Bytes oggNote(double seconds, int frequency = 440);

} // namespace orvsim

#endif
