#ifndef ORVANE_TESTS_SIM_SIM_PL2_H
#define ORVANE_TESTS_SIM_SIM_PL2_H

// A running PL-2 (device type 11) on top of the handheld engine (sim_handheld.h):
//
// - A default record set (parameters with the identify time, seeded reserved
//   bytes and an exit passphrase; the display picture, a PNG, as record kind 8),
//   installed before the first P11 command is answered where a test has
//   not placed a record of its own; installPl2() puts a set of a test's choosing
//   in place, with a versions record of its own.
// - 8307 with on = 1 starts an accumulation of the requested length: each step
//   pushes its 1024- and 256-channel accumulated spectra (event 10008) with the
//   sequence number counting up to the length; on = 0 stops it.
// - The event builders below push what the instrument streams (10002, 10005,
//   10006, 10003, 10012) when a test wants them; a step also pushes single
//   spectra and totals while the event filter (8016) asks for them.
// - The record store holds what sim_pl2_records.h builds (its deletion map set
//   up), 8460 keeps the users; orvane-sim's PL-2 has a few records of every kind.
// - The purge (8312 with list 0, all, purge) empties the record store; requests
//   such as 8041, 8306, 8307 and 8021 are in the simulator's request log.
//
// Steps are taken by the test (stepPl2), never by a clock; orvane-sim takes one a second.

#include "tests/sim/sim.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvsim {

struct Pl2Setup {
    uint16_t ident_time = 300;
    std::string version = "2.13";
    std::string passphrase = "exit-user-mode";
    // Non-zero: every byte no field of the parameter page covers holds a
    // pseudo-random non-zero pattern of this seed.
    uint32_t pattern = 0x5EED;
    int screen_width = 240, screen_height = 320;
};

struct Pl2Run {
    bool installed = false;
    bool accumulating = false;
    uint32_t length = 0;        // of the running accumulation
    uint32_t sequence = 0;
    uint32_t filter = 0;        // the event filter word of 8016
    uint32_t steps = 0;
    Bytes screen;               // the PNG the store serves
};

Pl2Run &pl2Run(Instrument &in);
void installPl2(Instrument &in, const Pl2Setup &setup = Pl2Setup());
// Takes `steps` steps of the running instrument; returns the events pushed.
int stepPl2(Simulator &sim, int steps = 1);

// Records, laid out at their byte offsets.
Bytes pl2Params(const Pl2Setup &setup);      // 8201, 1408 bytes
Bytes pl2Versions(const std::string &text);  // 8001, 447 bytes

struct Pl2Spectrum {
    uint32_t channels = 1024;
    uint16_t fwhm = 750;        // hundredths of a percent
    uint16_t sequence = 0;
    uint32_t live = 0, clock = 0;
    std::vector<uint32_t> counts;  // empty: a drawn spectrum with a peak near channel 220 of 1024
};
Bytes pl2SpectrumEvent(const Pl2Spectrum &s);             // events 10002 and 10008, 228 + 4 x channels bytes
Bytes pl2TotalEvent(int32_t gamma, int32_t gm, int32_t neutrons);  // 10005, 42 bytes
// 10006, 8220 bytes: the count word says `count` (the samples' number when -1).
Bytes pl2PulseEvent(const std::vector<int32_t> &samples, int count = -1);
Bytes pl2KeyEvent(uint32_t code);                         // 10003, 8 bytes
Bytes pl2ProgressEvent(uint32_t kind, uint32_t progress, uint32_t flag);  // 10012, 20 bytes

// A PNG image file, uncompressed: palette entries (r, g, b) and one index per
// pixel, rows top down.
Bytes pngImage(int width, int height, const std::vector<uint8_t> &palette, const std::vector<uint8_t> &indices);
// The screen as the instrument draws it.
Bytes pl2Screen(int width, int height, uint32_t steps);

// Adds the running PL-2 to the P11 command table (after the engine filled it).
void addPl2Run(CommandTable &table);

} // namespace orvsim

#endif
