// Nuclide library images from files and instruments: check, conversions,
// entry look-up and identification against them.

#include "analysis/ident.h"
#include "analysis/nuclib.h"
#include "analysis/nucname.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Takes the input as a raw library image and drives it through the library check, unpacking and
// packing, entry look-up and identification. The check's result is not used, so the later calls
// also get images it turned down. No result is compared here; a fault shows only as a crash or a
// sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 70000) return 0;
    // An exact-size copy, so reads past the image are caught.
    std::vector<uint8_t> img(data, data + size);
    int n = (int)size;
    nuclib_check_library(img.data(), n);

    std::vector<uint8_t> fixed(NUCLIB_FIXED_SIZE);
    if (nuclib_uncompress(img.data(), n, fixed.data(), (int)fixed.size()) == 0) {
        std::vector<uint8_t> packed(NUCLIB_FIXED_SIZE);
        int len = 0;
        nuclib_compress(fixed.data(), (int)fixed.size(), packed.data(), (int)packed.size(), &len);
    }
    // The raw image is packed too, whatever its size; the 64 extra bytes keep the buffer non-empty
    // even for an empty input.
    std::vector<uint8_t> packed(size + 64);
    int len = 0;
    nuclib_compress(img.data(), n, packed.data(), (int)packed.size(), &len);

    for (int i = 0; i < 130; ++i) {
        const nuclide_entry *e = get_nuclide(img.data(), n, i);
        if (!e) break;
        char name[NUCLIDE_NAME_SIZE], type[NUCLIDE_TYPE_SIZE];
        get_nuclide_name(e->code, name);
        get_nuclide_type(e->code, type);
        // The line count comes from the image, so the cap of 64 bounds the loop whatever an entry
        // claims.
        if (e->tag == NUCLIB_ENTRY_TAG)
            for (int j = 0; j < e->lines && j < 64; ++j) nuclide_get_line(e, j);
    }

    XP_peak peaks[4];
    std::memset(peaks, 0, sizeof peaks);
    const float energies[4] = {661.5f, 1460, 59.5f, 6666};
    for (int i = 0; i < 4; ++i) {
        peaks[i].energy = energies[i];
        peaks[i].area = 100 + i;
    }
    ident_result r;
    identify(peaks, 4, img.data(), n, 0, &r, nullptr, 1);
    return 0;
}
