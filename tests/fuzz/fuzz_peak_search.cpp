// Spectra from instruments and files through the peak search and the
// identification of what it found.

#include "analysis/XP_subr.h"
#include "analysis/effi.h"
#include "analysis/ident.h"
#include "analysis/nuclib.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8) return 0;
    // Header: flags, FWHM percent (tenths), channel count; then 16-bit counts.
    unsigned flags = data[0] & 0x5F;
    float fwhm = 2.0f + data[1] / 10.0f;
    int channels = (data[2] | data[3] << 8) % 1100;
    std::vector<int32_t> counts(channels > 0 ? channels : 1, 0);
    size_t k = 8;
    for (int i = 0; i < channels && k + 1 < size; ++i, k += 2) counts[i] = data[k] | data[k + 1] << 8;
    float cal[3] = {0, 3, 0};
    std::vector<XP_peak> out(60);
    int n = XP_search_peaks(counts.data(), channels, 220, fwhm, out.data(), 60, cal, 0, flags);
    if (n > 0) {
        ident_result r;
        identify(out.data(), n, &def_nuclide_lib_u, NUCLIB_FIXED_SIZE, 0, &r, effi_nai3x3_steel, 1);
    }
    return 0;
}
