// Look-up table of the P10 generation: one output channel (0..511) per raw channel.

#include "analysis/p10_lin.h"

#include <cmath>
#include <cstring>

// Fits a curve to assigned peaks, then samples it once per raw channel and halves the result to
// fill a table of 512 output channels.
int p10_lin_generate_curve(assigned_peaks *list, lin_curve *curve, int need_x_ray)
{
    return lin_generate_curve(list, curve, need_x_ray, 3.5f, 1);
}

int p10_lin_generate_lut(const lin_curve *curve, int n, int16_t *lut, int32_t *histogram)
{
    if (!curve || n < 1024) return -1;
    int scale = n / 1024;
    if (lut) std::memset(lut, 0, sizeof(int16_t) * (size_t)n);
    if (histogram) std::memset(histogram, 0, sizeof(int32_t) * 1024);
    for (int j = 0; j < n; ++j) {
        float v = (float)(lin_calc(curve, j / (double)scale) * 0.5);
        float r = std::round(v);
        // The negated test sends NaN to 0 as well, before the cast to int.
        int c = !(r >= 0) ? 0 : r > 511 ? 511 : (int)r;
        if (lut) lut[j] = (int16_t)c;
        if (histogram) ++histogram[c];
    }
    // Channel 511 also collects everything clamped from above, so its count is dropped.
    if (histogram) histogram[511] = 0;
    return 0;
}
