#ifndef ORVANE_ANALYSIS_DOSE_H
#define ORVANE_ANALYSIS_DOSE_H

#include <cstdint>

// Dose rates from a gamma spectrum and from a Geiger-Mueller counter, and
// dose unit conversion. Values are in nanogray; a negative result means the
// input gave no dose rate.

#define DOSE_GRAY 0
#define DOSE_SIEVERT 1
#define DOSE_ROENTGEN 2
#define DOSE_REM 3

// (sum over groups of four channels of counts x effi_nai_2x2) x factor / time
// over the first min(channels, 1024) channels. -1 without counts, channels
// or a positive time.
float dose_calc(const int32_t *counts, int channels, float factor, float time);

// r = counts / time; r / (1 - dead_time x r) x factor. -1 for a time of 0 or
// less, or a counter beyond saturation (dead_time x r of 1 or more).
float dose_calc_gm(int counts, int time, float factor, float dead_time);

// A dose value in another unit; 0 for an unknown unit.
float dose_conv(float x, int type);

#endif
