// Assay spectrum records from instruments: the assay and the pad calibration.

#include "analysis/assay.h"
#include "analysis/dose.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4 || size > 5 * 4 * ASSAY_RECORD_INTS) return 0;
    // The record is exactly as long as the input says, so reads past it are caught.
    int ints = (int)(size / 4);
    std::vector<int32_t> rec(ints);
    std::memcpy(rec.data(), data, (size_t)ints * 4);
    const float windows[6] = {1370, 1570, 1660, 1860, 2410, 2810};
    const float bg[3] = {1, 2, 3}, m[9] = {100, 2, 3, 4, 500, 6, 7, 8, 900}, dose[3] = {1, 2, 3};
    float res[7];
    assay_calc(rec.data(), ints, windows, bg, m, dose, res);
    // Four pads cut from the same input.
    int each = ints / 4;
    if (each > 0) {
        const float corr[4] = {1, 1, 1, 1};
        const float conc[4][3] = {{5, 1, 2}, {1, 50, 5}, {1, 3, 100}, {0.5f, 0.5f, 1}};
        std::vector<int32_t> pads[4];
        for (int p = 0; p < 4; ++p) pads[p].assign(rec.begin() + p * each, rec.begin() + (p + 1) * each);
        float out[9];
        assay_calib(pads[0].data(), pads[1].data(), pads[2].data(), pads[3].data(), each, windows, corr,
                    conc, out);
    }
    int channels = rec[0] % 1100;
    std::vector<int32_t> spectrum(rec.begin(), rec.end());
    dose_calc(spectrum.data(), channels < ints ? channels : ints, 2450, (float)(rec[0] & 0xFFFF));
    dose_calc_gm(rec[0], ints > 1 ? rec[1] : 1, 1, 0.0001f);
    return 0;
}
