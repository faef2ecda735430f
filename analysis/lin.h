#ifndef ORVANE_ANALYSIS_LIN_H
#define ORVANE_ANALYSIS_LIN_H

#include "analysis/XP_subr.h"

#include <cstdint>

// Energy linearisation: reference lines of measured etalons, the four-piece
// correction curve, and (p4_lin.h, p10_lin.h) the channel look-up tables.
// Nominal channels are those of 3 keV per channel over 1024 channels.

#define LIN_ETALONS 16
#define LIN_MAX_ASSIGNED 64
#define LIN_CHANNELS 1024

// One measured etalon spectrum, indexed by etalon type (1 Am+Cs+Co, 2 Ba,
// 3 Th, 4 Eu, 5 Ag, 6 Ra; other types add nothing).
struct lin_etalon {
    int32_t live_time;         // 0: not measured
    const int32_t *counts;
    uint32_t channels;         // 1 .. 1024; analysed as 1024 channels
};

struct assigned_peak {
    double nominal;            // channel at 3 keV per channel
    double found;              // position of the found peak
    double corrected;          // filled by the curve builders
    char name[4];              // not terminated when 4 long
    char reserved[4];
};
struct assigned_peaks {
    int32_t count;             // entries in use (at most 64)
    int32_t reserved;
    assigned_peak entry[LIN_MAX_ASSIGNED];
};
static_assert(sizeof(assigned_peak) == 32, "assigned_peak");
static_assert(sizeof(assigned_peaks) == 8 + 64 * 32, "assigned_peaks");

struct lin_curve {
    double gain, offset;       // linear correction (1, 0)
    double x1, x2, x3;         // upper ends of pieces 1 to 3
    double p1_a;               // piece 1: x + p1_a (x - x1)^2
    double p2_k, p2_q;         // piece 2: p2_k x + p2_q
    double p4_k, p4_q;         // piece 4: p4_k x + p4_q
    double p3_a3, p3_a2, p3_a1, p3_a0;   // piece 3: cubic
};
static_assert(sizeof(lin_curve) == 14 * 8, "lin_curve");

// Curve results.
#define LIN_OK 0
#define LIN_NO_AM -1
#define LIN_NO_CS -2
#define LIN_NO_XRAY -3
#define LIN_NO_CO -4
#define LIN_NO_TH -5
#define LIN_LINE_DIFF -6
#define LIN_RMS_DIFF -7

// Clears out, analyses every measured etalon (live time and counts given,
// 1 to 1024 channels; others are passed over with a log line) and sorts the
// entries by nominal channel.
void lin_assign_peaks(const lin_etalon records[LIN_ETALONS], double fwhm, assigned_peaks *out, int bgo);

// Peak search of one etalon spectrum (1 to 1024 channels, zero-padded to
// 1024) and the reference lines of its type. 0, or -1 for a refused spectrum.
int lin_analyze(int type, const int32_t *counts, int channels, double fwhm, assigned_peaks *out, int bgo);

// The largest-area peak (any, or singlets) with position in [lo/3, hi/3]
// keV appended as line E. 0 found, -1 not found (or the list is full).
int add_peak(const XP_peak *peaks, int count, assigned_peaks *out, const char *name, double E,
             double lo, double hi, int any);

// First entry within 0.5 channel of nominal: its found (or corrected)
// channel and its nominal channel. 0, or -1 when there is none.
int lin_find_values(const assigned_peaks *list, double nominal, double *value, double *nominal_out,
                    int corrected);

// The curve at raw channel x.
double lin_calc(const lin_curve *curve, double x);

// Shared curve builder of both generations (report format by generation).
int lin_generate_curve(assigned_peaks *list, lin_curve *curve, int need_x_ray, float max_diff,
                       int p10_format);

#endif
