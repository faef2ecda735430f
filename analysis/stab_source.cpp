// Check-source stabilisation: the reference lines of Co-60, Cs-137 (with its
// 32 keV X-ray) and Cs-137 with Am-241.

#include "analysis/peak_util.h"
#include "analysis/stab.h"
#include "link/log.h"

namespace {

// Nominal scale: 3 keV per channel at 1024 channels.
struct nominal {
    // keV per channel: 3 at 1024 channels, 1.5 at 2048. The constructor divides by channels, so
    // the finders turn away zero and negative counts before they build one.
    float k;
    explicit nominal(int channels) : k((float)(3.0 * 1024 / channels)) {}
    // Offset and quadratic term are zero, so 662 keV falls near channel 220.7 at 1024 channels.
    float ch(float E) const { return ene2ch(E, 0, k, 0); }
};

void zero(float *p)
{
    if (p) *p = 0;
}

// Every output starts at zero (the pointers that may be null are skipped).
void clear(float *expected, float *found, float *expected2, float *found2, float *fwhm, int *pattern)
{
    // Runs before the finders check their arguments, so an early -3 leaves zeros and not the
    // caller's old values.
    zero(expected);
    zero(found);
    zero(expected2);
    zero(found2);
    zero(fwhm);
    if (pattern) *pattern = 0;
}

// The largest peak from `low` keV to 3500 keV as Cs-137's 662 keV line, when its area
// passes `min_area`; the log names it `name` under `module`.
bool cesium_662(const char *module, const char *name, XP_peak *peaks, int count, const nominal &n, float low,
                float min_area, float *expected, float *found, float *fwhm, int *pattern)
{
    int idx, cnt;
    if (!find_max_peak_in_range(&idx, &cnt, peaks, count, n.ch(low), n.ch(3500), 1)) return false;
    // An area equal to min_area fails. Written as a negated "greater than", the test also refuses
    // a NaN threshold.
    if (!((float)peaks[idx].area > min_area)) {
        log_write(module, "%s not found.\n", name);
        return false;
    }
    *expected = n.ch(662);
    *found = peaks[idx].position;
    if (fwhm) *fwhm = peaks[idx].relFwhm;
    if (pattern) *pattern = STAB_CS | STAB_REF_CS;
    log_write(module, "%s 662kev found, selected %.1fch peak, found on %.2fch\n", name, *expected, *found);
    return true;
}

} // namespace

int find_cobalt(XP_peak *peaks, int count, int channels, float *expected, float *found,
                float *expected2, float *found2, int *pattern, float min_area)
{
    clear(expected, found, expected2, found2, nullptr, pattern);
    if (channels <= 0 || !peaks || !expected || !found) return STAB_NO_PATTERN;
    nominal n(channels);
    // 1332 keV / 1173 keV, the two Co-60 lines. A gain drift multiplies both positions by the same
    // factor and cancels in the ratio, so the pair is recognised while the gain is still off.
    const float nom = 1.13555f;
    int up, low;
    if (find_peaks_with_ratio2(peaks, count, nom, n.ch(360), n.ch(2000), 0.99f, 1.01f, 1, &up, &low) == 0)
        return STAB_NO_PATTERN;
    // Only the upper line's area is tested, as it alone becomes the reference.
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
    clear(expected, found, expected2, found2, fwhm, pattern);
    if (channels <= 0 || !peaks || !expected || !found) return STAB_NO_PATTERN;
    nominal n(channels);
    // Once this succeeds, the 662 keV outputs and the pattern stay written even if the X-ray check
    // below returns -3.
    if (!cesium_662("ANAL", "Cs", peaks, count, n, 300, min_area, expected, found, fwhm, pattern))
        return STAB_NO_PATTERN;
    if (!with_x_ray) return STAB_OK;
    // The second pair of pointers may be null only when no X-ray is asked for.
    if (!expected2 || !found2) return STAB_NO_PATTERN;
    // Just the first list entry is tried, so the order of the caller's list matters. The success
    // of cesium_662() means the list is not empty.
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
    clear(expected, found, expected2, found2, fwhm, pattern);
    // Both lines are required here, so all four channel pointers must be set; fwhm and pattern may
    // still be null.
    if (channels <= 0 || !peaks || !expected || !found || !expected2 || !found2) return STAB_NO_PATTERN;
    nominal n(channels);
    if (!cesium_662("STAB", "Cs-137", peaks, count, n, 360, min_area, expected, found, fwhm, pattern))
        return STAB_NO_PATTERN;
    int idx, cnt;
    // Searches the list for the largest low peak, unlike find_cesium(), which looks at the first
    // entry. 120 keV is channel 40 at 1024 channels.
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
