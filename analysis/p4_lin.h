#ifndef ORVANE_ANALYSIS_P4_LIN_H
#define ORVANE_ANALYSIS_P4_LIN_H

#include "analysis/lin.h"

// Curve and channel look-up table of the P4 generation: n raw channels
// (32768 on the instruments), n/2 pairs of 12-bit codes 2c + 1 packed into
// 3 bytes each.

int p4_lin_generate_curve(assigned_peaks *list, lin_curve *curve, int need_x_ray, float max_diff);

// Writes stream bytes [start, end) to buf (buf[i - start] = byte i; room for
// end - start bytes); map (n entries) and histogram (1024) may be null.
// checksum: 16-bit sum of every stream byte. 0, or -1 for bad arguments
// (n below 2, start/end outside 0 .. 3 x (n / 2)).
int p4_lin_generate_lut(const lin_curve *curve, int n, uint8_t *buf, int start, int end, int32_t *map,
                        int32_t *histogram, int16_t *checksum);

#endif
