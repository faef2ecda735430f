#ifndef ORVANE_TESTS_SIM_SIM_DETECTOR_H
#define ORVANE_TESTS_SIM_SIM_DETECTOR_H

// The scintillation detector behind the simulated spectrometer boards (P1, P2,
// P16): a check source whose lines (32.4, 59.6, 662, 1173, 1332 and 2615 keV)
// land where the board's high voltage, gain and offset put them, with the
// detector's own light-yield non-linearity, so that a stabilisation converges
// and a linearisation finds its reference lines. The board tells where a line
// goes; the detector draws one second of counts.
//
//     orvsim::DetectorPlacement at;   // channel = gain * nominal channel + shift
//     at.gain = 1.02;
//     std::vector<uint32_t> counts = orvsim::detectorSecond(det, at, 1024, seq);

#include "tests/sim/sim.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvsim {

struct DetectorLine {
    double energy; // keV
    double rate;   // counts per second in the full-energy peak
};

struct Detector {
    // Am-241, its Cs-137 partner with the 32 keV X-ray, Co-60 and the Th-228 2615 keV line.
    std::vector<DetectorLine> lines = {{32.4, 1500}, {59.6, 5000}, {662, 7000},
                                       {1173, 1500}, {1332, 1300}, {2615, 900}};
    double resolution = 7.12;    // FWHM at 662 keV, percent; widths grow as 1/sqrt(E)
    double background = 60;      // counts per channel a second near channel 0 ...
    double background_len = 120; // ... falling off over this many channels
    double floor = 3;            // and a flat part
    bool nonlinear = true;       // the light-yield non-linearity of a NaI crystal
    double mismatch = 1.0;       // the crystal's gain against its nominal
    bool noise = true;           // Poisson-like scatter, reproducible from the sequence number
    uint32_t seed = 0x5eed;
};

// Where the lines go on a board of `channels` channels: a line of energy E at
// gain * nominal(E) + shift, nominal(E) being E / (3 * 1024 / channels) times
// the non-linearity.
struct DetectorPlacement {
    double gain = 1;
    double shift = 0;
    // A look-up table that maps the raw position k / 32 channel to an output
    // channel (32 steps a channel, `channels` * 32 entries); empty: linear.
    const std::vector<uint16_t> *table = nullptr;
};

// The channel (on a 1024-channel, 3 keV scale) at which the detector puts
// energy E at unit gain: E / 3 times the non-linearity when it is on.
double detectorChannel(const Detector &d, double energy);

// One second of counts over `channels` channels.
std::vector<uint32_t> detectorSecond(const Detector &d, const DetectorPlacement &at, int channels, uint32_t sequence);

// The counts of a measurement of `seconds` seconds at nominal gain (a stored
// spectrum), each clamped to 65535; `sequence` seeds the noise.
std::vector<uint16_t> detectorMeasurement(const Detector &d, int channels, double seconds, uint32_t sequence);

// Puts the counts into an event payload as 16-bit values from byte `at` on (each
// clamped to 65535) and returns the sum of what was put.
uint32_t putCounts16(Bytes &payload, size_t at, const std::vector<uint32_t> &counts);

// ---- Stored and live spectra of a calibrated instrument --------------------------------

// An instrument's energy calibration: keV = a0 + a1 c + a2 c^2 at channel c.
struct EnergyScale {
    double a0 = 0, a1 = 3, a2 = 0;
};

// A measurement as an instrument stores or sends it: `seconds` of live time of the
// detector's background and lines over `channels` channels, each line where the
// calibration puts its energy, plus `peaks` (energy, counts in the full-energy peak
// over the whole live time). The background falls with the energy as the detector's
// does per 3 keV; the noise is seeded by `sequence`.
std::vector<uint32_t> detectorSpectrum(const Detector &d, const EnergyScale &scale, int channels, double seconds,
                                       uint32_t sequence, const std::vector<DetectorLine> &peaks = {});
// The same as signed counts (the handheld records' form).
std::vector<int32_t> detectorSpectrum32(const Detector &d, const EnergyScale &scale, int channels, double seconds,
                                        uint32_t sequence, const std::vector<DetectorLine> &peaks = {});

// A detector with no source of its own: the room's background only.
Detector backgroundOnly();

// The room's background and a Cs-137 source giving `rate` counts a second in its
// 662 keV line (and its 32 keV X-ray).
Detector cesiumSource(double rate);

// The gamma lines of a nuclide by name ("Cs-137", "Co-60", "Ra-226", ...): energy in
// keV and the share of decays; empty for a name it does not know.
std::vector<DetectorLine> nuclideLines(const std::string &name);
// The name of a handheld identification's nuclide code (Z | A << 8 | flags << 16),
// "" for an element it does not know.
std::string nuclideName(uint32_t code);
// The peaks of nuclides measured so that the strongest line of each holds `area`
// counts: every line of each, in proportion to its share.
std::vector<DetectorLine> nuclidePeaks(const std::vector<std::string> &names, double area);

// The peaks of ground of K %, U and Th ppm measured `seconds` long (K-40, the
// radium and thorium daughters' lines).
std::vector<DetectorLine> soilPeaks(double k, double u, double th, double seconds);

// A method's standard spectrum measured `seconds` long: standard 0 the background
// pad, 1 to 3 the K, U and Th pads, later ones their mixtures; `scale` is the
// calibration of 1024 channels (fewer channels each cover as many more keV).
std::vector<uint32_t> standardSpectrum(int channels, int standard, double seconds, uint32_t seed,
                                       const EnergyScale &scale);

// The 16-bit look-up table the P2 board builds from the 49152 bytes of a packed
// table: two 12-bit codes 2c + 1 in three bytes, high bits first.
std::vector<uint16_t> unpackLut(const std::vector<uint8_t> &packed);

} // namespace orvsim

#endif
