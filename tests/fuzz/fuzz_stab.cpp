// Peak lists (as the instruments' stabilisation tests pass them) through the
// natural-background and check-source stabilisation.

#include "analysis/stab.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Copies raw input bytes into a list of at most 64 peaks and runs the four stabilisation searches
// over it. Peak fields can hold any bit pattern, NaN and infinity included, and no result is
// compared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    unsigned flags = data[0] & 3;
    int channels = 256 << (data[1] & 3);
    size_t n = (size - 2) / sizeof(XP_peak);
    if (n > 64) n = 64;
    // Never empty, so data() is valid even when n is 0.
    std::vector<XP_peak> peaks(n ? n : 1);
    if (n) std::memcpy(peaks.data(), data + 2, n * sizeof(XP_peak));
    // The slope offsets the channel count: 12 at 256 channels, 1.5 at 2048, always spanning 3072.
    const float cal[3] = {0, 3.0f * 1024 / channels, 0};
    float e, f, e2, f2, fw;
    int pattern;
    find_cobalt(peaks.data(), (int)n, channels, &e, &f, &e2, &f2, &pattern, 10);
    find_cesium(peaks.data(), (int)n, channels, &e, &f, &e2, &f2, &fw, &pattern, 10, 10, 1);
    find_americium_cesium(peaks.data(), (int)n, channels, &e, &f, &e2, &f2, &fw, &pattern, 10, 10);
    find_natural_stab(peaks.data(), (int)n, cal, 8, &e, &f, &pattern, flags);
    return 0;
}
