// Check-source stabilisation: the reference lines of Co-60, Cs-137 (with its
// 32 keV X-ray) and Cs-137 with Am-241.

#include "analysis/peak_util.h"
#include "analysis/stab.h"
#include "link/log.h"

namespace {

// Nominal scale: 3 keV per channel at 1024 channels.
struct nominal {
    float k;
    explicit nominal(int channels) : k((float)(3.0 * 1024 / channels)) {}
    float ch(float E) const { return ene2ch(E, 0, k, 0); }
};

void zero(float *p)
{
    if (p) *p = 0;
}

} // namespace

int find_cobalt(XP_peak *peaks, int count, int channels, float *expected, float *found,
                float *expected2, float *found2, int *pattern, float min_area)
{
    zero(expected);
    zero(found);
    zero(expected2);
    zero(found2);
    if (pattern) *pattern = 0;
    if (channels <= 0 || !peaks || !expected || !found) return STAB_NO_PATTERN;
    nominal n(channels);
    const float nom = 1.13555f;
    int up, low;
    if (find_peaks_with_ratio2(peaks, count, nom, n.ch(360), n.ch(2000), 0.99f, 1.01f, 1, &up, &low) == 0)
        return STAB_NO_PATTERN;
    if (!((float)peaks[up].area > min_area)) return STAB_NO_PATTERN;
    log_write("ANAL_CO", "Co confirmed. Ratio=%.4f(%.4fnom)\n", peaks[up].position / peaks[low].position,
              nom);
    *expected = n.ch(1332);
    *found = peaks[up].position;
    return STAB_OK;
}

int find_cesium(XP_peak *peaks, int count, int channels, float *expected, float *found,
                float *expected2, float *found2, float *fwhm, int *pattern, float min_area,
                float min_area2, int with_x_ray)
{
    zero(expected);
    zero(found);
    zero(expected2);
    zero(found2);
    zero(fwhm);
    if (pattern) *pattern = 0;
    if (channels <= 0 || !peaks || !expected || !found) return STAB_NO_PATTERN;
    nominal n(channels);
    int idx, cnt;
    if (!find_max_peak_in_range(&idx, &cnt, peaks, count, n.ch(300), n.ch(3500), 1)) return STAB_NO_PATTERN;
    if (!((float)peaks[idx].area > min_area)) {
        log_write("ANAL", "Cs not found.\n");
        return STAB_NO_PATTERN;
    }
    *expected = n.ch(662);
    *found = peaks[idx].position;
    if (fwhm) *fwhm = peaks[idx].relFwhm;
    if (pattern) *pattern = STAB_CS | STAB_REF_CS;
    log_write("ANAL", "Cs 662kev found, selected %.1fch peak, found on %.2fch\n", *expected, *found);
    if (!with_x_ray) return STAB_OK;
    if (!expected2 || !found2) return STAB_NO_PATTERN;
    const XP_peak &x = peaks[0];
    if (!(x.position < n.ch(120)) || !((float)x.area > min_area2) || x.position == *found)
        return STAB_NO_PATTERN;
    *expected2 = n.ch(32.4f);
    *found2 = x.position;
    log_write("ANAL", "Cs  32kev found, selected %.1fch peak, found on %.2fch\n", *expected2, *found2);
    return STAB_OK;
}

int find_americium_cesium(XP_peak *peaks, int count, int channels, float *expected, float *found,
                          float *expected2, float *found2, float *fwhm, int *pattern,
                          float min_area, float min_area2)
{
    zero(expected);
    zero(found);
    zero(expected2);
    zero(found2);
    zero(fwhm);
    if (pattern) *pattern = 0;
    if (channels <= 0 || !peaks || !expected || !found || !expected2 || !found2) return STAB_NO_PATTERN;
    nominal n(channels);
    int idx, cnt;
    if (!find_max_peak_in_range(&idx, &cnt, peaks, count, n.ch(360), n.ch(3500), 1)) return STAB_NO_PATTERN;
    if (!((float)peaks[idx].area > min_area)) {
        log_write("STAB", "Cs-137 not found.\n");
        return STAB_NO_PATTERN;
    }
    *expected = n.ch(662);
    *found = peaks[idx].position;
    if (fwhm) *fwhm = peaks[idx].relFwhm;
    if (pattern) *pattern = STAB_CS | STAB_REF_CS;
    log_write("STAB", "Cs-137 662kev found, selected %.1fch peak, found on %.2fch\n", *expected, *found);
    if (!find_max_peak_in_range(&idx, &cnt, peaks, count, 0, n.ch(120), 1)) return STAB_NO_PATTERN;
    if (!((float)peaks[idx].area > min_area2) || peaks[idx].position == *found) {
        log_write("STAB", "Am-241 not found.\n");
        return STAB_NO_PATTERN;
    }
    *expected2 = n.ch(59.7f);
    *found2 = peaks[idx].position;
    log_write("STAB", "Am-241 59kev found, selected %.1fch peak, found on %.2fch\n", *expected2, *found2);
    return STAB_OK;
}
