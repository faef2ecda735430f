#ifndef ORVANE_ANALYSIS_XP_SUBR_H
#define ORVANE_ANALYSIS_XP_SUBR_H

#include <cstdint>

// Peak search of one spectrum and its numerical helpers: smoothing filters,
// derivative, non-linear background, Gaussian fits, peak tests and the
// conversions of the quadratic energy calibration.

// One found peak.
struct XP_peak {
    float amplitude;   // height of the Gaussian above the background line
    float fwhm;        // channels
    float position;    // channels (fractional)
    float relFwhm;     // 100 * fwhm / position, percent
    float energy;      // keV, from the calibration
    float bg_a0;       // background line: counts at channel 0
    float bg_a1;       // background line: counts per channel
    float qfit;        // reduced chi-square of the fit
    int32_t left;      // first channel of the peak region
    int32_t right;     // last channel of the peak region
    int32_t roi;       // sum of the smoothed spectrum over left..right, >= 1
    int32_t bg;        // sum of the background line over left..right, >= 0
    int32_t area;      // net area, >= 1
    int32_t doublet;   // 0 singlet, 1 large doublet, 2 narrow doublet, 5 large doublet beside its components
};
static_assert(sizeof(XP_peak) == 56, "XP_peak is fourteen 4-byte fields");

#define XP_MAX_CHANNELS 1024
#define XP_MAX_CANDIDATES 80
#define XP_MAX_FIT_POINTS 150

// Flags of XP_search_peaks.
#define XP_FLAG_CONST_WIDTH 0x01
#define XP_FLAG_FWHM_CHECK 0x02
#define XP_FLAG_DECODE_DOUBLETS 0x04
#define XP_FLAG_SECOND_PASS 0x08
#define XP_FLAG_LIST_DOUBLET 0x10
#define XP_FLAG_BGO 0x40

#define XP_DOUBLET_NONE 0
#define XP_DOUBLET_LARGE 1
#define XP_DOUBLET_NARROW 2
#define XP_DOUBLET_LISTED 5

// Returns the number of peaks written to out (at most max_peaks), or -1 when
// channels is negative or above 1024, or counts (or out, with max_peaks > 0)
// is missing. calib holds a0, a1, a2 (energy = a0 + a1 ch + a2 ch^2); without
// one the nominal 3072 / channels keV per channel is used. reserved is unused.
int XP_search_peaks(const int32_t *counts, int channels, float smoothing, float fwhm_percent,
                    XP_peak *out, unsigned max_peaks, const float *calib, int reserved,
                    unsigned flags);

// Expected relative FWHM (percent) at channel x of a spectrum of `channels`
// channels for a detector of fwhm_percent at 662 keV; 0 for x < 1.
float XP_expected_rel_fwhm(float x, int channels, float fwhm_percent, unsigned flags);

// In-place filters over `channels` floats.
void XP_filter_avg(float *values, int channels, float smoothing, float width_percent);
void XP_filter_gauss(float *values, int channels);
void XP_deriv(float *values, int channels);
// Turns a smoothed spectrum into the non-linear background under the given
// peaks (regions clamped to the spectrum); flags is ignored.
void XP_bg_spectrum(float *values, int channels, const XP_peak *peaks, int count, unsigned flags);

// Single-peak Gaussian fit with a linear background over spectrum[left..right]
// (at most the first 150 points), starting from peak's amplitude, fwhm,
// position, bg_a0 and bg_a1. On success writes the fitted values and qfit to
// peak and returns 0; -1 on failure (logged), -2 for a singular system.
int XP_gauss1(const float *spectrum, int channels, int left, int right, XP_peak *peak);

// Two-peak fit with a common FWHM. flags, left, right, smoothing and
// fwhm_percent are not used. 0 success, -1 window/points/iteration/component
// tests failed or a trial outside the spectrum, -2 singular, -3 non-positive
// FWHM, zero spectrum value at p1 or a negative fitted amplitude.
int XP_gauss2(const float *spectrum, int channels, unsigned flags, float p1, float p2, float A,
              float w, float a0, float a1, int left, int right, float smoothing,
              float fwhm_percent, XP_peak *first, XP_peak *second, float *chi);

// 1 pass, 0 fail.
int test_fitted_peak(const float *spectrum, int channels, int left, int right, float p, float A,
                     float w, float a0, float a1);
// 0 pass, -1 fail.
int peak_check_params(const XP_peak *peak, int channels);

// Energy of a channel: a2 ch^2 + a1 ch + a0.
float ch2ene(double ch, double a2, double a1, double a0);
// Channel of an energy; NaN when there is none (beyond the parabola's vertex,
// or a calibration without slope).
float ene2ch(float E, float a2, float a1, float a0);

#endif
