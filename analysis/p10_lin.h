#ifndef ORVANE_ANALYSIS_P10_LIN_H
#define ORVANE_ANALYSIS_P10_LIN_H

#include "analysis/lin.h"

// Curve and channel look-up table of the P10 generation: one output channel
// 0..511 per raw channel (65536 on the instruments).

// As p4_lin_generate_curve with a limit of 3.5 channels.
int p10_lin_generate_curve(assigned_peaks *list, lin_curve *curve, int need_x_ray);

// lut (n entries) and histogram (1024) may be null. 0, or -1 when n is below
// 1024 (the raw channels per output channel would be 0).
int p10_lin_generate_lut(const lin_curve *curve, int n, int16_t *lut, int32_t *histogram);

#endif
