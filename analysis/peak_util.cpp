// Searches over peak lists: by position range, by position ratio and by the
// energy pattern of known lines.

#include "analysis/peak_util.h"

#include <cmath>

namespace {

// Finds peaks by plain scans over the list: by position window, by the ratio of two or three
// positions, or by fitting a set of known lines. The small predicates here decide which peaks a
// search may take, and a peak at position 0 is kept out of every divisor. No state is kept between
// calls, and the list is not changed. Where candidates tie, the earlier one in the list stays, so
// the caller's sort order affects the results.
inline bool skip(const XP_peak &p, int singlets_only) { return singlets_only && p.doublet != 0; }

inline bool in_range(float v, float lo, float hi) { return lo <= v && v <= hi; }

// A peak a search over [lo, hi] may take.
inline bool usable(const XP_peak &p, int singlets_only, float lo, float hi)
{
    return !skip(p, singlets_only) && in_range(p.position, lo, hi);
}
// One that may also stand below a ratio.
inline bool usable_divisor(const XP_peak &p, int singlets_only, float lo, float hi)
{
    return usable(p, singlets_only, lo, hi) && p.position != 0;
}

} // namespace

// The window is relative to nominal: with factors 0.95 and 1.05 and nominal 200, a found value of
// 204 matches with difference 4, while 215 fails. A miss reports an infinite difference, so a
// caller looking for the smallest one cannot pick it.
int peaks_equal(float found, float nominal, float low_factor, float high_factor, float *difference)
{
    if (low_factor * nominal <= found && found <= high_factor * nominal) {
        if (difference) *difference = std::fabs(nominal - found);
        return 1;
    }
    if (difference) *difference = INFINITY;
    return 0;
}

int get_num_singlets(const XP_peak *peaks, int n)
{
    if (!peaks || n <= 0) return 0;
    int c = 0;
    for (int i = 0; i < n; ++i)
        if (peaks[i].doublet == 0) ++c;
    return c;
}

int find_singlet_index(const XP_peak *peaks, int n, int k)
{
    if (!peaks || n <= 0) return 0;
    int c = 0;
    for (int i = 0; i < n; ++i) {
        if (peaks[i].doublet != 0) continue;
        if (c == k) return i;
        ++c;
    }
    // This number can also be a valid list index, so a caller has to know from get_num_singlets
    // that the k-th singlet exists.
    return c;
}

int find_peak_with_closest_ratio(float *ratio, int *index, float x, const XP_peak *peaks, int n,
                                 float target, float low, float high, int singlets_only)
{
    *index = -1;
    *ratio = 0;
    if (!peaks || n <= 0) return 0;
    // When the window includes 0, a ratio of 0 is itself a candidate, at distance |target|.
    bool zero_ok = low <= 0 && 0 <= high;
    float best = INFINITY;
    int best_i = -1, first_examined = -1;
    float best_g = 0;
    for (int i = 0; i < n; ++i) {
        if (skip(peaks[i], singlets_only)) continue;
        if (first_examined < 0) first_examined = i;
        if (peaks[i].position == 0) continue;   // no ratio to a peak at channel 0
        float g = x / peaks[i].position;
        if (!in_range(g, low, high)) continue;
        float d = std::fabs(g - target);
        if (d < best) {
            best = d;
            best_i = i;
            best_g = g;
        }
    }
    // Ratio 0 wins unless a real ratio is strictly closer. For target 0.2 and a best real ratio of
    // 0.5, the distances are 0.2 and 0.3, so 0 is reported with the first eligible peak.
    if (zero_ok && first_examined >= 0 && !(best < std::fabs(target))) {
        *ratio = 0;
        *index = first_examined;
        return 1;
    }
    if (best_i < 0) return 0;
    *ratio = best_g;
    *index = best_i;
    return 1;
}

int find_peaks_in_range(int *count, const XP_peak *peaks, int n, float low, float high,
                        int singlets_only)
{
    int c = 0;
    if (peaks)
        for (int i = 0; i < n; ++i)
            if (usable(peaks[i], singlets_only, low, high)) ++c;
    if (count) *count = c;
    return c;
}

int find_max_peak_in_range(int *index, int *count, const XP_peak *peaks, int n, float low,
                           float high, int singlets_only)
{
    *index = -1;
    *count = 0;
    if (!peaks) return 0;
    int c = 0, best = -1;
    for (int i = 0; i < n; ++i) {
        if (!usable(peaks[i], singlets_only, low, high)) continue;
        ++c;
        // The strongest peak is chosen by area, while the count covers every eligible peak, so
        // callers can reject an ambiguous window.
        if (best < 0 || peaks[i].area > peaks[best].area) best = i;
    }
    if (best < 0) return 0;
    *index = best;
    *count = c;
    return 1;
}

// No window is applied: the nearest eligible peak is returned however far it lies from target, and
// the found flag only says that one existed.
int find_closest_peak_in_range(int *index, int *found, const XP_peak *peaks, int n, float target,
                               int singlets_only)
{
    *index = -1;
    *found = 0;
    if (!peaks) return 0;
    int best = -1;
    float bd = 0;
    for (int i = 0; i < n; ++i) {
        if (skip(peaks[i], singlets_only)) continue;
        float d = std::fabs(peaks[i].position - target);
        if (best < 0 || d < bd) {
            best = i;
            bd = d;
        }
    }
    if (best < 0) return 0;
    *index = best;
    *found = 1;
    return 1;
}

int find_peaks_with_ratio2(const XP_peak *peaks, int n, float ratio, float low, float high,
                           float rmin, float rmax, int singlets_only, int *first, int *second)
{
    *first = 0;
    *second = 0;
    // A zero ratio is refused because the deviation below divides by it.
    if (!peaks || n <= 0 || ratio == 0) return 0;
    int pairs = 0;
    float best = INFINITY;
    for (int i = 0; i < n; ++i) {
        if (!usable(peaks[i], singlets_only, low, high)) continue;
        for (int j = 0; j < n; ++j) {
            if (!usable_divisor(peaks[j], singlets_only, low, high)) continue;
            // Ordered pairs are tried, with first as numerator and second as divisor. For ratio
            // 1.52, positions 300 and 200 give q = 1.5 and a deviation of about 0.013. The return
            // value counts all fitting pairs, but only the closest is reported.
            float q = peaks[i].position / peaks[j].position;
            if (!(rmin * ratio <= q && q <= rmax * ratio)) continue;
            ++pairs;
            float dev = std::fabs(1 - q / ratio);
            if (dev < best) {
                best = dev;
                *first = i;
                *second = j;
            }
        }
    }
    return pairs;
}

int find_peaks_with_ratio3(const XP_peak *peaks, int n, float ratio12, float ratio13, float low,
                           float high, float rmin, float rmax, int singlets_only, int *first,
                           int *second, int *third)
{
    *first = 0;
    *second = 0;
    *third = 0;
    if (!peaks || n <= 0) return 0;
    // Unlike the two-peak search, this stops at the first triple that fits, so list order decides
    // between several. Both ratios share peak i as numerator.
    for (int i = 0; i < n; ++i) {
        if (!usable(peaks[i], singlets_only, low, high)) continue;
        for (int j = 0; j < n; ++j) {
            if (!usable_divisor(peaks[j], singlets_only, low, high)) continue;
            float q = peaks[i].position / peaks[j].position;
            if (!(rmin * ratio12 <= q && q <= rmax * ratio12)) continue;
            for (int k = 0; k < n; ++k) {
                if (!usable_divisor(peaks[k], singlets_only, low, high)) continue;
                float s = peaks[i].position / peaks[k].position;
                if (rmin * ratio13 <= s && s <= rmax * ratio13) {
                    *first = i;
                    *second = j;
                    *third = k;
                    return 1;
                }
            }
        }
    }
    return 0;
}

int match_peak_pattern(const float *nominal, const int *rows_table, int count, int rows,
                       const XP_peak *peaks, int n, int min_lines, float rmin, float rmax,
                       int *line_index, int *peak_index, const float calib[3], int *row)
{
    *row = -1;
    if (count < 2 || n < 0 || count > MATCH_MAX_LINES || !nominal || !rows_table || !calib ||
        (n > 0 && !peaks))
        return 0;
    // Peaks beyond the eighth are ignored, so the caller's order decides which ones take part.
    int f = n < MATCH_MAX_PEAKS ? n : MATCH_MAX_PEAKS;
    // Peak slots by energy, highest first (stable).
    double E[MATCH_MAX_PEAKS];
    int idx[MATCH_MAX_PEAKS];
    for (int m = 0; m < f; ++m) {
        double p = peaks[m].position;
        double e = (double)calib[2] * p * p + (double)calib[1] * p + calib[0];
        int at = m;
        while (at > 0 && E[at - 1] < e) {
            E[at] = E[at - 1];
            idx[at] = idx[at - 1];
            --at;
        }
        E[at] = e;
        idx[at] = m;
    }
    int bits = count + f;
    // The low count bits of the mask select nominal lines and the next f bits select peak slots.
    // Counting down tries the full selection first, and a selection with the lowest-energy slot
    // comes before any without it, even one with more lines. At the limits, 12 lines and 8 peaks,
    // there are 2^20 masks.
    for (long mask = (1L << bits) - 1; mask >= 0; --mask) {
        int lines[MATCH_MAX_LINES], slots[MATCH_MAX_PEAKS];
        int nl = 0, ns = 0;
        for (int k = 0; k < count; ++k)
            if (mask & (1L << k)) lines[nl++] = k;
        for (int m = 0; m < f; ++m)
            if (mask & (1L << (count + m))) slots[ns++] = m;
        // Lines and slots are paired by rank, both from high to low energy, so their numbers must
        // agree.
        if (nl != ns || nl < min_lines || nl == 0) continue;
        bool ok = true;
        for (int k = 0; k + 1 < nl && ok; ++k) {
            // (nominal[k+1] / nominal[k]) / (E[k+1] / E[k]) without dividing by zero
            double num = (double)nominal[lines[k + 1]] * E[slots[k]];
            double den = (double)nominal[lines[k]] * E[slots[k + 1]];
            if (den == 0) {
                ok = false;
                break;
            }
            double r = num / den;
            if (!(rmin <= r && r <= rmax)) ok = false;
        }
        if (!ok) continue;
        for (int r = 0; r < rows; ++r) {
            const int *flags = rows_table + (long)r * count;
            bool any = false, all = true;
            for (int k = 0; k < count; ++k) {
                if (!flags[k]) continue;
                any = true;
                bool sel = false;
                for (int l = 0; l < nl; ++l)
                    if (lines[l] == k) sel = true;
                if (!sel) all = false;
            }
            // A row needs all its flagged lines selected; further selected lines do no harm. The
            // first complete row wins, and a row without flags never does.
            if (!any || !all) continue;
            *row = r;
            for (int l = 0; l < nl; ++l) {
                line_index[l] = lines[l];
                peak_index[l] = idx[slots[l]];
            }
            return nl;
        }
    }
    return 0;
}
