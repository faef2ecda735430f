#ifndef ORVANE_TESTS_SIM_SIM_HZ8_H
#define ORVANE_TESTS_SIM_SIM_HZ8_H

// A running HZ-8 (device type 12) on top of the handheld engine (sim_handheld.h):
//
// - A coherent default record set (parameters, status, versions "0.50", method names
//   with a "-" slot and their methods (sim_hz8_methods.h), memory usage), installed
//   before the first P12 command is answered, where a test has not placed a record
//   of its own; installHz8() puts a whole set of a test's choosing in place.
// - 8307 starts an accumulation (8309 an assay, 8325 an identification, 8304 a
//   Cs-137 stabilisation, where the generation has them) of the requested number of
//   samples (the run's default for the other three); each step pushes its 1024- and
//   256-channel spectra (payload kind 4, 3, 6 or 2) with the sample counting up,
//   until 8308 (8310, 8326, 8305) or the last sample, and then what the generation
//   reports at the end (RunProfile::finished).
// - 8016 sets the live stream: with 4 each step pushes a pair of single spectra
//   (kind 1), with 2 a total-count record, with 0 nothing.
// - 8211 sets the status record's background-stabilisation word and pushes a status
//   event.
// - The screen (record kind 8) is a small BMP drawn at each download from the state
//   below; each 8041 moves its cursor, so it changes with every key.
//
// Steps are taken by the test (stepHz8), never by a clock; orvane-sim takes one a second.
//
//     orvsim::Simulator sim(orvsim::configForType(12));
//     sim.withInstrument([](orvsim::Instrument &in) {
//         orvsim::Hz8Setup s;
//         s.detector = 2;
//         orvsim::installHz8(in, s);
//     });
//     ... the console sends 8307 ...
//     orvsim::stepHz8(sim, 3);      // samples 1 to 3 of the accumulation

#include "tests/sim/sim.h"
#include "tests/sim/sim_ticker.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvsim {

struct Hz8Usage {
    uint32_t used = 0;      // the figure before the slash
    uint32_t capacity = 0;  // the figure after it
};

// What the default records say.
struct Hz8Setup {
    uint32_t branding = 0;      // 0 HZ-8, else BW-73 (detector 0) or BW-74
    uint8_t detector = 1;       // 0 NaI 3x3, 1 NaI S 2x2, 2 BGO S 2x2
    bool identification = true;
    bool cloud = true;
    float hv = 1085.5f;
    float gain = 1.0f;
    float fwhm = 7.2f;          // percent, at byte 304
    uint32_t active_method = 1; // 0 none, n the n-th name
    std::vector<std::string> methods = {"Soil KUTh", "-", "Ore", "Not Defined 4", "Not Defined 5", "Not Defined 6"};
    std::string version = "0.50";
    bool stabilised = true;
    int32_t bg_stab = 0;
    Hz8Usage ident{12, 500}, survey{340, 10000}, stab{5, 200}, alarm{3, 500}, log{120, 2000}, assay{7, 500};
    // Non-zero: the parameter record's reserved bytes hold a pseudo-random pattern of
    // this seed (never a zero byte), so that one that comes back changed is seen.
    uint32_t pattern = 0;
};

// The instrument's own state between commands.
struct Hz8Run {
    bool installed = false;
    int accumulation = 0; // payload kind of the running measurement: 4, 3 (assay), 6
                          // (identification), 2 (Cs-137 stabilisation), 0 none
    int32_t sample = 0;
    int32_t samples = 0;
    uint32_t filter = 0;         // the event filter word of 8016
    uint32_t steps = 0;          // steps taken, for values that vary
    // The screen: drawn w x h in 16 colours, or a 24-bit image of 320 x 240
    // (230454 bytes, more than the console takes) when oversize; `image` when set
    // is sent as it is instead.
    int screen_width = 320;
    int screen_height = 240;
    bool screen_oversize = false;
    Bytes screen_image;
    Bytes drawn_screen;          // the last screen drawn into the store
    uint32_t keys = 0;           // 8041 requests seen
    uint32_t last_key = 0;
    int cursor = 4;              // 0 to 8: the highlighted tile of the 3 x 3 menu
};

Hz8Run &hz8Run(Instrument &in);
// Writes the records of `setup` over whatever the instrument holds.
void installHz8(Instrument &in, const Hz8Setup &setup = Hz8Setup());
// Takes `steps` steps of the running instrument; returns the events pushed.
int stepHz8(Simulator &sim, int steps = 1);
// Pushes a key pressed on the instrument (event 10003).
void pushHz8Key(Simulator &sim, uint32_t code);

// Records, laid out at their byte offsets.
Bytes hz8Params(const Hz8Setup &setup);                        // 8201, 1398 bytes, every field set
Bytes hz8Status(bool stabilised, int32_t bgStab);              // 8203 and event 10007, 372 bytes
Bytes hz8Versions(const std::string &text);                    // 8001, 415 bytes
Bytes hz8MethodNames(const std::vector<std::string> &names);   // 8345, 324 bytes; count = names
Bytes hz8MemoryUsage(const Hz8Setup &setup);                   // 8319, 92 bytes

struct Hz8Spectrum {
    int kind = 4;               // 1 single, 3 assay, 4 accumulated, 6 identification ...
    uint32_t channels = 1024;
    int32_t act = 0, total = 0; // current sample, number of samples
    uint64_t live = 0, clock = 0;
    uint16_t fwhm = 720;        // hundredths of a percent
    uint32_t scale = 1;         // the drawn counts grow with it
    std::vector<uint32_t> counts;  // empty: a drawn spectrum with a peak near channel 220 of 1024
};
Bytes hz8SpectrumEvent(const Hz8Spectrum &s);                  // event 10002
Bytes hz8TotalEvent(int32_t first, int32_t second, int32_t third);  // event 10005, 50 bytes
Bytes hz8PulseEvent(const std::vector<int32_t> &samples, int count = -1);  // event 10006, 8220 bytes
Bytes hz8KeyEvent(uint32_t code);                              // event 10003, 8 bytes
// A BMP image file: 16 colours (4 bits), or 24 bits.
Bytes hz8Bmp(int width, int height, int bits, const std::vector<uint8_t> &pixels);
// The screen as the instrument draws it now.
Bytes hz8Screen(const Hz8Run &run);

// Adds the running HZ-8 to the P12 command table (after the engine filled it). A
// generation that runs alike (the P22 of the VN-8 Mk2, the P15 and P24 of the VN-16
// and VN-17) adds it to its own table and tells how it differs with a RunProfile:
// its default records (installed, where a test placed none, before the first command
// is answered or the first step is taken), its status and total records, and what
// it reports when a measurement has run to its end.
void addHz8Run(CommandTable &table);
struct RunProfile {
    void (*install)(Instrument &) = nullptr;
    // The status record with the background-stabilisation word set (event 10007 after
    // 8211); null: the HZ-8's.
    Bytes (*status)(Instrument &, int32_t bgStab) = nullptr;
    // The counter event of a step (10005); null: the HZ-8's.
    Bytes (*total)(int32_t first, int32_t second, int32_t third) = nullptr;
    // The events after the last sample of a measurement of payload kind 3, 6 or 2; null: none.
    StepEvents (*finished)(Instrument &, int kind) = nullptr;
    int32_t assay_samples = 300, identify_samples = 300, stab_samples = 300;
};
void setRunProfile(int deviceType, const RunProfile &profile);
void setRunDefaults(int deviceType, void (*install)(Instrument &));

} // namespace orvsim

#endif
