// Peak search: candidates at the local maxima of the smoothed spectrum, each
// examined in a window sized by the expected detector resolution.

#include "analysis/XP_subr.h"
#include "analysis/an_common.h"
#include "link/log.h"

#include <cmath>
#include <cstring>

// Finds peaks in a count spectrum and writes them to the caller's array. Each pass smooths a
// working copy, takes its local maxima as candidates and sends them in channel order through
// boundary finding, a first estimate, a Gaussian fit, and width and shape tests. Survivors go into
// a list shared through one context, where an earlier entry blocks a later one too close to it. An
// optional second pass subtracts a background built from the first pass's peaks and starts the
// list again. The expected resolution, a percentage of position, sizes the windows and sets the
// width limits.
float XP_expected_rel_fwhm(float x, int channels, float fwhm_percent, unsigned flags)
{
    // Also catches a position that is no number; at zero the negative power below would be
    // infinite.
    if (!(x >= 1) || channels <= 0) return 0.0f;
    float F = fwhm_percent;
    if (flags & XP_FLAG_CONST_WIDTH) return (float)(1.1 * F);
    float u = (float)((1024.0 / channels) * x);
    if (flags & XP_FLAG_BGO) {
        float pw = (float)std::pow((double)u, -0.5361);
        return (float)(1.69 * F * F * pw);
    }
    float pw = (float)std::pow((double)u, -0.3754);
    // F is squared, so the width equals F percent only where the power is 1/F: for F = 8 near
    // channel 254 of 1024.
    return F * F * pw;
}

namespace {

// State of one search, handed by reference to the helpers. The list belongs to the caller; count
// is both its length and the next free slot.
struct search_ctx {
    const int32_t *counts;
    int channels;
    float smoothing;
    float fwhm_percent;
    unsigned flags;
    XP_peak *out;
    unsigned max_peaks;
    unsigned count;
    // The smoothed spectrum being searched; in the second pass, with the background already taken
    // off.
    float s[XP_MAX_CHANNELS];
};

// Sums of step 9 over the peak's own region: roi, bg, area and relFwhm.
void fill_sums(const float *s, int channels, XP_peak *k)
{
    double S = 0, B = 0;
    int lo = k->left < 0 ? 0 : k->left;
    int hi = k->right > channels - 1 ? channels - 1 : k->right;
    for (int i = lo; i <= hi; ++i) {
        S += s[i];
        B += k->bg_a0 + (double)k->bg_a1 * i;
    }
    // The area comes from the unrounded sums, before the floors below, so it can differ from roi
    // minus bg. With the floors, area and roi are at least 1, and a background sum below 1 counts
    // as none.
    k->roi = an::to_int(S);
    k->bg = an::to_int(B);
    k->area = an::to_int(S - B);
    if (k->area < 1) k->area = 1;
    if (k->roi < 1) k->roi = 1;
    if (k->bg < 1) k->bg = 0;
    k->relFwhm = k->position != 0 ? 100.0f * k->fwhm / k->position : 0.0f;
}

// Duplicate rule, then append when there is room.
void append_peak(search_ctx &c, const XP_peak &k)
{
    // The tolerance comes from the listed peak, not the new one, so the result depends on the
    // order of the calls.
    for (unsigned i = 0; i < c.count; ++i) {
        const XP_peak &o = c.out[i];
        if (0.25 * o.position * o.fwhm / 100.0 > std::fabs((double)o.position - k.position)) {
            log_write("ANAL_PP2", "Rejected, already in list!\n");
            return;
        }
    }
    if (c.count >= c.max_peaks) {
        log_write("ANAL_PP2", "Rejected, list full!\n");
        return;
    }
    c.out[c.count++] = k;
}

bool width_valid(const search_ctx &c, const XP_peak &k)
{
    float R = XP_expected_rel_fwhm(k.position, c.channels, c.fwhm_percent, c.flags);
    // In the first 15 channels the upper limit is looser, as in the width classification of a
    // single peak.
    double hi = R * (k.position < 15 ? 2.4 : 1.6);
    return 0.6 * R <= k.relFwhm && k.relFwhm <= hi;
}

// Decodes a large doublet into two components; true when they were listed.
bool decode_doublet(search_ctx &c, XP_peak &big)
{
    log_write("ANAL_PP", "Trying to decode...\n");
    int first = an::to_int(big.left - (double)big.fwhm);
    int end = an::to_int(big.right + (double)big.fwhm);
    if (end <= first) return false;
    XP_peak best1, best2, c1, c2;
    std::memset(&best1, 0, sizeof best1);
    std::memset(&best2, 0, sizeof best2);
    double best_chi = INFINITY;
    bool have = false;
    // One component starts at the fitted centre while the other is tried at each channel, from one
    // FWHM left of the region to one FWHM right of it. Both positions remain free in the fit, so
    // the range is tested again on the results.
    for (int i = first; i < end; ++i) {
        log_write("ANAL_PP", "Testing second peak on %d...\n", i);
        std::memset(&c1, 0, sizeof c1);
        std::memset(&c2, 0, sizeof c2);
        float chi = 0;
        if (XP_gauss2(c.s, c.channels, c.flags, big.position, (float)i, big.amplitude, big.fwhm,
                      big.bg_a0, big.bg_a1, big.left, big.right, c.smoothing, c.fwhm_percent, &c1,
                      &c2, &chi) != 0)
            continue;
        fill_sums(c.s, c.channels, &c1);
        fill_sums(c.s, c.channels, &c2);
        bool valid = width_valid(c, c1) && width_valid(c, c2) && c1.position >= first &&
                     c1.position <= end && c2.position >= first && c2.position <= end &&
                     peak_check_params(&c1, c.channels) == 0 &&
                     peak_check_params(&c2, c.channels) == 0;
        // Strictly smaller, so of equally good trials the leftmost start is kept.
        if (valid && chi < best_chi) {
            best_chi = chi;
            best1 = c1;
            best2 = c2;
            have = true;
        }
    }
    if (!have) return false;
    // The fits are deterministic: the kept best trial is what a second fit gives.
    log_write("ANAL_PP3", "Dublet decoded:pp1=%.1f(fwhm=%.2f), pp2=%.1f(fwhm=%.2f), QFit:%f\n",
              best1.position, best1.fwhm, best2.position, best2.fwhm, best_chi);
    append_peak(c, best1);
    append_peak(c, best2);
    if (c.flags & XP_FLAG_LIST_DOUBLET) {
        big.doublet = XP_DOUBLET_LISTED;
        append_peak(c, big);
    }
    // True means a valid split was found; the duplicate rule or a full list may still have turned
    // its parts away.
    return true;
}

// Takes one candidate from window to list entry; a failed test returns early and leaves the list
// untouched.
void examine(search_ctx &c, int cand)
{
    const float *s = c.s;
    const int n = c.channels;
    log_write("ANAL_PP", "Testing possible peak on %f...\n", (double)cand);
    XP_peak k;
    std::memset(&k, 0, sizeof k);

    // 1. width estimate
    double W = cand * XP_expected_rel_fwhm((float)cand, n, c.fwhm_percent, c.flags) / 100.0;
    int idel;
    // Near the low end the expected width shrinks below what the boundary search can use, hence a
    // floor of two channels.
    if (W < 2) {
        W = 2;
        idel = 1;
    } else {
        // idel is how far from the top the boundary search starts, so that ripple on the summit
        // does not end it. For candidate 254 of 1024 at 8 %, W is about 20.3, idel 6 and the
        // window 230 to 278.
        idel = an::round_int(0.3 * W);
    }
    log_write("ANAL_PP", "width:%f idel:%d\n", W, idel);

    // 2. window
    double H = cand < 30 ? W * 2 : W * 1.2;
    int L0 = an::round_int(cand - H);
    if (L0 < 0) L0 = 0;
    int H0 = an::round_int(cand + H);
    if (H0 >= n) H0 = n - 1;
    int h = an::to_int(s[cand]);

    // 3. left boundary
    int left;
    if (L0 >= cand - idel) {
        left = L0;
    } else if (h > 10) {
        // Walks downhill until the spectrum stops falling, at the furthest to one channel inside
        // the window.
        int i = cand - idel;
        while (i > L0 + 1 && s[i - 1] < s[i]) --i;
        left = i;
    } else {
        left = L0 + 1;
    }
    // 4. right boundary
    int right;
    if (cand + idel + 1 > H0) {
        right = H0;
    } else if (h > 10) {
        // m ends on the first channel that no longer falls, so the boundary is the one before it.
        int m = cand + idel + 1;
        while (m < H0 && s[m] < s[m - 1]) ++m;
        right = m - 1;
    } else {
        right = H0 - 1;
    }
    // 5.
    if (left >= right) {
        // Besides rejecting the candidate, this keeps the slope's divisor below from being zero.
        log_write("ANAL_PP2", "Too narrow or too small,rejecting!\n");
        return;
    }

    // 6. initial estimate
    int yl = an::to_int(s[left]), yr = an::to_int(s[right]);
    // The baseline joins the two boundary points, and A is the height above it. With 40 at channel
    // 230 and 16 at 278, a1 is -0.5 and a0 is 155; the baseline at 254 is 28, so a value of 128
    // there gives A = 100.
    float a1 = (float)(yr - yl) / (float)(right - left);
    float a0 = yl - left * a1;
    float A = s[cand] - a0 - cand * a1;
    // The baseline raised by half the amplitude; where the spectrum crosses it marks the
    // half-height width.
    auto t = [&](int i) { return a0 + a1 * i + 0.5f * A; };
    int b = 1;
    float fl;
    {
        int i = cand - 1;
        while (i >= left && !(s[i] < t(i))) --i;
        if (i >= left) {
            // b is the last channel still at or above half height. The crossing is interpolated
            // towards b - 1, with a1 correcting for the tilt of the level: 4 above at b and 6
            // below at b - 1 give fl = 0.4.
            b = i + 1;
            float num = s[b] - t(b);
            float den = s[b] - s[b - 1] - a1;
            fl = den != 0 ? num / den : num;
        } else {
            b = 1;
            float num = 0 - t(b);
            float den = 0 - s[0] - a1;
            fl = den != 0 ? num / den : num;
        }
    }
    int g = 0;
    float fr;
    {
        int i = cand + 1;
        while (i <= right && !(s[i] < t(i))) ++i;
        if (i <= right) {
            g = i - 1;
            float num = s[g] - t(g);
            float den = s[g] - s[g + 1] + a1;
            fr = den != 0 ? num / den : num;
        } else {
            g = 0;
            float num = 0 - t(g);
            float den = 0 - s[1] + a1;
            fr = den != 0 ? num / den : num;
        }
    }
    k.amplitude = A;
    // Whole channels between the inner points plus both fractions: b = 245, g = 263, fl = 0.4 and
    // fr = 0.3 give 18.7.
    k.fwhm = (float)(g - b) + fl + fr;
    k.position = (float)cand;
    k.bg_a0 = a0;
    k.bg_a1 = a1;
    k.left = left;
    k.right = right;
    log_write("ANAL_PP", "center:%.1f ampl:%f left:%d right:%d\n", (double)cand, A, left, right);

    // 7. fit
    XP_peak fit = k;
    // The fit starts from the estimate in the copy and needs at least five points between the
    // boundaries.
    if (XP_gauss1(s, n, left, right, &fit) != 0) {
        log_write("ANAL_PP2", "Gaussian fitting failed!\n");
        return;
    }
    // 8. post-fit test
    if (!test_fitted_peak(s, n, left, right, fit.position, fit.amplitude, fit.fwhm, fit.bg_a0,
                          fit.bg_a1) ||
        !(fit.position >= 0 && fit.position < n)) {
        log_write("ANAL_PP2", "Gaussian fitting failed!\n");
        return;
    }
    // The fit leaves left and right alone, so the sums below still run over the boundaries found
    // above.
    k = fit;
    // The test above lets through positions between the last channel and n, such as 1023.5 of
    // 1024.
    if (k.position > n - 1) {
        log_write("ANAL_PP2", "Invalid peak position!\n");
        return;
    }
    log_write("ANAL_PP", "Peak pos:%.1f left:%d right:%d bg_a0:%f bg_a1:%f QFit:%f\n", k.position,
              k.left, k.right, k.bg_a0, k.bg_a1, k.qfit);

    // 9. sums
    fill_sums(s, n, &k);

    // 10. width limits
    double e = XP_expected_rel_fwhm(k.position, n, c.fwhm_percent, c.flags);
    // For an expected 8 % from channel 15 up, the limits are 3.2, 4.8, 12.8 and 17.6: a width of 4
    // % is narrow, 10 % ordinary, 15 % a large doublet, and 3 % or 18 % is rejected.
    double ln = 0.4 * e, lm = 0.6 * e, f1, f2;
    if (k.position < 15) {
        f1 = 2.4 * e;
        f2 = 3.3 * e;
    } else {
        f1 = 1.6 * e;
        f2 = 2.2 * e;
    }
    log_write("ANAL_PP", "Fwhm:%.1fch RelFwhm:%.2f%% [%d %d]\n", k.fwhm, k.relFwhm, k.left,
              k.right);

    // 11. width classification
    if (c.flags & XP_FLAG_FWHM_CHECK) {
        double r = k.relFwhm;
        if (lm < r && r < f1) {
            log_write("ANAL_PP", "RelFwhm %.2f%% in range (%.2f,%.2f).\n", r, lm, f1);
        } else if (lm < r && f1 <= r && r < f2) {
            k.doublet = XP_DOUBLET_LARGE;
            log_write("ANAL_PP", "RelFwhm %.2f%% in range (%.2f,%.2f,%.2f).\n", r, lm, f1, f2);
        } else if (ln < r && r <= lm) {
            k.doublet = XP_DOUBLET_NARROW;
            log_write("ANAL_PP", "RelFwhm %.2f%% in range (%.2f,%.2f,%.2f).\n", r, lm, f1, f2);
        } else {
            log_write("ANAL_PP2", "RelFwhm %.2f%% is not in range (%.2f,%.2f,%.2f)!\n", r, lm, f1,
                      f2);
            return;
        }
    }
    // 12. acceptance
    if (peak_check_params(&k, n) != 0) return;

    // 13. listing by kind
    if (k.doublet == XP_DOUBLET_NONE) {
        append_peak(c, k);
        log_write("ANAL_PP3", "Accepted as singlet.\n");
    } else if (k.doublet == XP_DOUBLET_NARROW) {
        log_write("ANAL_PP3", "Accepted as narrow dublet.\n");
        append_peak(c, k);
    } else {
        log_write("ANAL_PP3", "Accepted as large dublet.\n");
        // Without a successful split, or with decoding switched off, the wide peak is listed
        // whole.
        if ((c.flags & XP_FLAG_DECODE_DOUBLETS) && decode_doublet(c, k)) return;
        log_write("ANAL_PP3", "Decoding failed!\n");
        append_peak(c, k);
    }
}

} // namespace

int XP_search_peaks(const int32_t *counts, int channels, float smoothing, float fwhm_percent,
                    XP_peak *out, unsigned max_peaks, const float *calib, int reserved,
                    unsigned flags)
{
    (void)reserved;
    // The cast turns a negative count into a huge one, so a single comparison covers both ends.
    if ((unsigned)channels > XP_MAX_CHANNELS) return -1;
    if (channels > 0 && !counts) return -1;
    if (max_peaks > 0 && !out) return -1;
    search_ctx c;
    c.counts = counts;
    c.channels = channels;
    c.smoothing = smoothing;
    c.fwhm_percent = fwhm_percent;
    c.flags = flags;
    c.out = out;
    c.max_peaks = max_peaks;
    c.count = 0;
    // Without a calibration the full spectrum spans 3072 energy units, 3 per channel at 1024
    // channels.
    float a0 = 0, a1 = channels > 0 ? 3072.0f / channels : 3.0f, a2 = 0;
    if (calib) {
        a0 = calib[0];
        a1 = calib[1];
        a2 = calib[2];
    }

    int passes = (flags & XP_FLAG_SECOND_PASS) ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        if (pass == 0) {
            for (int i = 0; i < channels; ++i) c.s[i] = (float)counts[i];
        } else {
            // Here c.s still holds the first pass's smoothed spectrum and out its peaks, so this
            // must come before the count is reset. The spectrum is lowered to the baselines under
            // those peaks, then subtracted from the raw counts.
            XP_bg_spectrum(c.s, channels, out, (int)c.count, 0);
            for (int i = 0; i < channels; ++i) c.s[i] = (float)counts[i] - c.s[i];
        }
        XP_filter_avg(c.s, channels, smoothing, 8);
        XP_filter_gauss(c.s, channels);
        // The second pass overwrites the first one's entries; only its own peaks are returned.
        c.count = 0;

        int cand[XP_MAX_CANDIDATES];
        int ncand = 0, dropped = 0;
        for (int k = 1; k <= channels - 2; ++k) {
            // A rise followed by no rise: 5, 7, 7, 6 gives one candidate, the first 7. The end
            // channels cannot qualify.
            if (c.s[k] - c.s[k - 1] > 0 && c.s[k + 1] - c.s[k] <= 0) {
                if (ncand < XP_MAX_CANDIDATES) cand[ncand++] = k;
                else ++dropped;
            }
        }
        if (dropped)
            log_write("ANAL_PP2", "Too many possible peaks, %d dropped!\n", dropped);
        for (int i = 0; i < ncand; ++i) {
            examine(c, cand[i]);
            log_write("ANAL_PP", "\n");
        }
        // Energies are filled in only now, from the fitted positions; until then the entries carry
        // zero.
        if (ncand > 0) {
            for (unsigned i = 0; i < c.count; ++i)
                out[i].energy = ch2ene(out[i].position, a2, a1, a0);
        }
    }
    return (int)c.count;
}
