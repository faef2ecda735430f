// Look-up table of the P4 generation: pairs of 12-bit codes in 3 bytes.

#include "analysis/p4_lin.h"
#include "analysis/an_common.h"

#include <cmath>
#include <cstring>

// Fits the curve, samples it at every raw channel and encodes the results pairwise as a byte
// stream. A caller can fetch that stream in windows, while map, histogram and checksum cover all
// pairs on each call.
int p4_lin_generate_curve(assigned_peaks *list, lin_curve *curve, int need_x_ray, float max_diff)
{
    return lin_generate_curve(list, curve, need_x_ray, max_diff, 0);
}

namespace {

// Output channel of a raw position: nearest integer (halves away from zero)
// in single precision, clamped to 0..1023.
int out_channel(const lin_curve *curve, double x)
{
    float v = (float)lin_calc(curve, x);
    float r = std::round(v);
    if (!(r >= 0)) return 0;   // NaN too
    if (r > 1023) return 1023;
    return (int)r;
}

} // namespace

int p4_lin_generate_lut(const lin_curve *curve, int n, uint8_t *buf, int start, int end, int32_t *map,
                        int32_t *histogram, int16_t *checksum)
{
    if (checksum) *checksum = 0;
    if (!curve || n < 2) return -1;
    long long stream = 3LL * (n / 2);
    // An empty window needs no buffer, which allows a call just for the map, histogram or
    // checksum.
    if (start < 0 || end < start || end > stream || (end > start && !buf)) return -1;
    if (end > start) std::memset(buf, 0, (size_t)(end - start));
    if (map) std::memset(map, 0, sizeof(int32_t) * (size_t)n);
    if (histogram) std::memset(histogram, 0, sizeof(int32_t) * 1024);
    double scale = n / 1024.0;
    uint32_t sum = 0;
    for (int p = 0; p < n / 2; ++p) {
        // With n = 32768 the scale is 32, so raw channel 64 is looked up at 2.0.
        int c1 = out_channel(curve, 2 * p / scale);
        int c2 = out_channel(curve, (2 * p + 1) / scale);
        if (map) {
            map[2 * p] = c1;
            map[2 * p + 1] = c2;
        }
        if (histogram) {
            ++histogram[c1];
            ++histogram[c2];
        }
        unsigned A = 2 * c1 + 1, B = 2 * c2 + 1;
        // For c1 = 5 and c2 = 300, A = 0x00B and B = 0x259, giving the bytes 00 B2 59.
        uint8_t b[3] = {(uint8_t)(A >> 4), (uint8_t)(((A & 0xF) << 4) | (B >> 8)), (uint8_t)(B & 0xFF)};
        for (int k = 0; k < 3; ++k) {
            long long pos = 3LL * p + k;
            if (pos >= start && pos < end) buf[pos - start] = b[k];
            // Added outside the window test, so the checksum is the same whichever window is asked
            // for.
            sum += b[k];
        }
    }
    if (checksum) *checksum = (int16_t)(uint16_t)(sum & 0xFFFF);
    return 0;
}
