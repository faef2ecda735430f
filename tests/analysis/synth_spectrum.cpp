/*
 * Builds repeatable synthetic spectra and collects log lines for the analysis tests. make adds a
 * background and Gaussian lines channel by channel, then rounds the sum or draws a Poisson count
 * from it; line_at and mixed prepare its input. The log capture keeps its lines in one global
 * store behind a mutex, so LogCapture objects share the store and the redirection, and destroying
 * one ends the capture for all.
 */
#include "tests/analysis/synth_spectrum.h"

#include "link/log.h"

#include <cmath>
#include <mutex>
#include <random>
#include <utility>

namespace synth {

std::vector<int32_t> make(const Spectrum &s)
{
    std::vector<int32_t> out(s.channels);
    std::mt19937 rng(s.seed);
    for (int i = 0; i < s.channels; ++i) {
        double v = s.flat + s.slope_amp * std::exp(-i / s.slope_len);
        for (const Line &l : s.lines) {
            // The divisor is 2 * sqrt(2 * ln 2), the ratio of a Gaussian's FWHM to its sigma. The
            // width must be above 0, because sigma divides below.
            double sigma = l.fwhm / 2.3548200450309493;
            // Counts falling into channel i: the integral over [i - 0.5, i + 0.5].
            double a = (i - 0.5 - l.channel) / (sigma * std::sqrt(2.0));
            double b = (i + 0.5 - l.channel) / (sigma * std::sqrt(2.0));
            v += l.counts * 0.5 * (std::erf(b) - std::erf(a));
        }
        if (s.noise) {
            std::poisson_distribution<int> pd(v > 0 ? v : 0);
            out[i] = v > 0 ? pd(rng) : 0;
        } else {
            out[i] = (int32_t)std::lround(v);
        }
    }
    return out;
}

double nai_fwhm(double channel, double fwhm_percent, int channels)
{
    // The law is written for 1024 channels, so channel 100 of 512 enters as 200. At channel 220.67
    // of 1024 (662 keV at 3 keV per channel), 8 percent gives about 18.6 channels.
    double u = 1024.0 / channels * channel;
    return channel * fwhm_percent * fwhm_percent * std::pow(u, -0.3754) / 100.0;
}

Line line_at(double E, double counts, double fwhm_percent, double a1, double a0, int channels)
{
    double ch = (E - a0) / a1;
    return Line{ch, nai_fwhm(ch, fwhm_percent, channels), counts};
}

Spectrum mixed()
{
    Spectrum s;
    s.flat = 15;
    s.slope_amp = 300;
    s.slope_len = 100;
    for (double e : {59.6, 239.0, 352.0, 583.0, 609.0, 662.0, 911.0, 1173.0, 1332.0, 1460.0, 1760.0, 2615.0})
        s.lines.push_back(line_at(e, 15000));
    return s;
}

namespace {
std::mutex g_lock;
std::vector<std::pair<std::string, std::string>> g_lines;
int capture(const char *module, int, const char *text)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_lines.emplace_back(module, text);
    return 1;
}
} // namespace

LogCapture::LogCapture()
{
    // Emptied before redirecting, so lines of an earlier capture are not counted.
    clear();
    log_redirect(capture);
}

LogCapture::~LogCapture() { log_redirect(nullptr); }

void LogCapture::clear()
{
    std::lock_guard<std::mutex> g(g_lock);
    g_lines.clear();
}

std::vector<std::string> LogCapture::lines(const char *module, const std::string &text) const
{
    std::lock_guard<std::mutex> g(g_lock);
    std::vector<std::string> r;
    for (auto &l : g_lines)
        if (l.first == module && l.second.find(text) != std::string::npos) r.push_back(l.second);
    return r;
}

int LogCapture::count(const char *module, const std::string &text) const
{
    return (int)lines(module, text).size();
}

} // namespace synth
