#ifndef ORVANE_TESTS_ANALYSIS_SYNTH_SPECTRUM_H
#define ORVANE_TESTS_ANALYSIS_SYNTH_SPECTRUM_H

// Synthetic gamma spectra for the analysis tests: Gaussian lines at known
// channels and widths over a smooth background, with seeded Poisson noise.

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

struct Line {
    double channel;   // centre
    double fwhm;      // channels
    double counts;    // total counts of the line
};

struct Spectrum {
    int channels = 1024;
    // Background per channel: flat + slope_amp * exp(-ch / slope_len).
    double flat = 0;
    double slope_amp = 0;
    double slope_len = 150;
    std::vector<Line> lines;
    bool noise = true;
    unsigned seed = 1;
};

// Counts per channel (the expected value, or a Poisson draw of it).
std::vector<int32_t> make(const Spectrum &s);

// FWHM in channels of a NaI detector of `fwhm_percent` (at 662 keV) at a
// channel, by the detector law the peak search expects.
double nai_fwhm(double channel, double fwhm_percent, int channels = 1024);

// A line of `counts` counts at energy E (keV) of a linear calibration
// a0 + a1 ch, with the NaI width.
Line line_at(double E, double counts, double fwhm_percent = 8, double a1 = 3, double a0 = 0,
             int channels = 1024);

// The mixed spectrum the peak-search benchmark searches: twelve lines of 15000
// counts (59.6 to 2615 keV at 3 keV per channel) over a falling background.
Spectrum mixed();

// Log lines delivered to the module logger while an object lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    // Number of captured lines of a module that contain `text`.
    int count(const char *module, const std::string &text) const;
    // Captured lines of a module that contain `text`.
    std::vector<std::string> lines(const char *module, const std::string &text) const;
    void clear();
};

} // namespace synth

#endif
