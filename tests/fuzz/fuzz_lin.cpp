// Etalon spectra through the linearisation: reference lines, curves and
// look-up tables.

#include "analysis/lin.h"
#include "analysis/p10_lin.h"
#include "analysis/p4_lin.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Builds up to two etalon spectra from the input, assigns their peaks, and feeds the one resulting
// list to both the p4 and the p10 curve and table generators.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4) return 0;
    // Header: etalon types of two spectra, BGO flag; then 16-bit counts, split in two.
    int t1 = data[0] % 17, t2 = data[1] % 17;
    int bgo = data[2] & 1;
    // Bytes for each spectrum: a 24-byte input gives 10, so five counts each, starting at offsets
    // 4 and 14.
    size_t body = (size - 4) / 2;
    std::vector<int32_t> s[2];
    for (int k = 0; k < 2; ++k) {
        size_t n = body / 2;
        // Keeps data() a real pointer even when the spectrum has no counts.
        s[k].resize(n ? n : 1);
        for (size_t i = 0; i < n; ++i) {
            size_t at = 4 + k * body + 2 * i;
            s[k][i] = data[at] | data[at + 1] << 8;
        }
    }
    lin_etalon rec[LIN_ETALONS];
    std::memset(rec, 0, sizeof rec);
    // Types at or beyond LIN_ETALONS leave their slot empty, and when both types are equal the
    // first spectrum stays.
    if (t1 < LIN_ETALONS) rec[t1] = {1, s[0].data(), (uint32_t)(body / 2)};
    if (t2 < LIN_ETALONS && t2 != t1) rec[t2] = {1, s[1].data(), (uint32_t)(body / 2)};
    assigned_peaks list;
    lin_assign_peaks(rec, 6 + data[3] % 8, &list, bgo);
    lin_curve c;
    // A table is generated only from a curve that succeeded.
    if (p4_lin_generate_curve(&list, &c, data[3] & 0x80, 20) == 0) {
        std::vector<uint8_t> buf(3 * 1024);
        int16_t sum;
        std::vector<int32_t> map(2048), hist(1024);
        p4_lin_generate_lut(&c, 2048, buf.data(), 0, (int)buf.size(), map.data(), hist.data(), &sum);
    }
    if (p10_lin_generate_curve(&list, &c, 0) == 0) {
        std::vector<int16_t> lut(2048);
        std::vector<int32_t> hist(1024);
        p10_lin_generate_lut(&c, 2048, lut.data(), hist.data());
    }
    return 0;
}
