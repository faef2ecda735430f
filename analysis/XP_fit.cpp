// Smoothing filters, derivative, non-linear background, Gaussian fits and
// peak tests of the peak search; conversions of the energy calibration.

#include "analysis/XP_subr.h"
#include "analysis/an_common.h"
#include "link/log.h"

#include <cmath>
#include <cstring>

namespace {

const float kLn2x4 = 2.77259f;   // 4 ln 2 in single precision
const int kHistory = 20;         // left neighbours the one-pass filters remember

float nai_power(int j, int channels)
{
    double u = (1024.0 / channels) * j;
    return (float)std::pow(u, -0.3754);
}

// The powers of a 1024-channel spectrum, the usual case, computed once: the
// filter would otherwise spend a good part of its time in pow().
float nai_power_1024(int j)
{
    struct table {
        float v[1024];
        table()
        {
            for (int i = 0; i < 1024; ++i) v[i] = nai_power(i, 1024);
        }
    };
    static const table t;
    return t.v[j];
}

// Half-width of the moving average at channel j: 0.15 x the NaI-law FWHM.
double avg_half_width(int j, int channels, float width_percent)
{
    float pw = channels == 1024 && j >= 0 && j < 1024 ? nai_power_1024(j) : nai_power(j, channels);
    double g = (double)width_percent * width_percent * pw * 0.15 / 100.0;
    return j * g;
}

} // namespace

namespace an {

int gauss_jordan(double a[7][7], double b[7], int n)
{
    int ipiv[7] = {0};
    for (int i = 0; i < n; ++i) {
        double big = -1.0;
        int irow = -1, icol = -1;
        for (int j = 0; j < n; ++j) {
            if (ipiv[j] == 1) continue;
            for (int k = 0; k < n; ++k) {
                if (ipiv[k] != 0) continue;
                double m = std::fabs(a[j][k]);
                if (m > big) {
                    big = m;
                    irow = j;
                    icol = k;
                }
            }
        }
        if (icol < 0) return -1;
        if (++ipiv[icol] > 1) return -1;
        if (irow != icol) {
            for (int l = 0; l < n; ++l) {
                double t = a[irow][l];
                a[irow][l] = a[icol][l];
                a[icol][l] = t;
            }
            double t = b[irow];
            b[irow] = b[icol];
            b[icol] = t;
        }
        if (!(std::fabs(a[icol][icol]) >= 1e-30)) return -1;
        double pivinv = 1.0 / a[icol][icol];
        a[icol][icol] = 1.0;
        for (int l = 0; l < n; ++l) a[icol][l] *= pivinv;
        b[icol] *= pivinv;
        for (int ll = 0; ll < n; ++ll) {
            if (ll == icol) continue;
            double dum = a[ll][icol];
            a[ll][icol] = 0.0;
            for (int l = 0; l < n; ++l) a[ll][l] -= a[icol][l] * dum;
            b[ll] -= b[icol] * dum;
        }
    }
    return 0;
}

} // namespace an

namespace {

// The window of channel j >= 1: [floor(j - h), ceil(j + h)] within the spectrum, with
// at most kHistory channels left of j.
void avg_window(int j, int channels, float width_percent, int *lo, int *hi)
{
    double h = avg_half_width(j, channels, width_percent);
    double lo_d = std::floor(j - h), hi_d = std::ceil(j + h);
    *lo = lo_d < 0 ? 0 : an::to_int(lo_d);
    *hi = hi_d > channels - 1 ? channels - 1 : an::to_int(hi_d);
    if (!(h == h)) *lo = *hi = j;
    if (*lo < j - kHistory) *lo = j - kHistory;
    if (*hi < j) *hi = j;
}

} // namespace

void XP_filter_avg(float *values, int channels, float smoothing, float width_percent)
{
    (void)smoothing;
    if (!values || channels <= 0) return;
    if (channels <= XP_MAX_CHANNELS) {
        // Every window reads the input, summed in channel order; with the input kept
        // apart, one channel's sum need not wait for the one before.
        float input[XP_MAX_CHANNELS];
        std::memcpy(input, values, sizeof(float) * size_t(channels));
        for (int j = 1; j < channels; ++j) {
            int lo, hi;
            avg_window(j, channels, width_percent, &lo, &hi);
            double sum = 0.0;
            for (int i = lo; i <= hi; ++i) sum += input[i];
            values[j] = (float)(sum / (hi - lo + 1));
        }
        return;
    }
    float hist[kHistory];   // input values of channels j-20 .. j-1 (ring)
    for (int j = 0; j < channels; ++j) {
        float in = values[j];
        float out = in;
        if (j >= 1) {
            int lo, hi;
            avg_window(j, channels, width_percent, &lo, &hi);
            // Left of j from the history, from j on the input itself, in channel order.
            double sum = 0.0;
            for (int i = lo, at = lo % kHistory; i < j; ++i) {
                sum += hist[at];
                if (++at == kHistory) at = 0;
            }
            for (int i = j; i <= hi; ++i) sum += values[i];
            out = (float)(sum / (hi - lo + 1));
        }
        hist[j % kHistory] = in;
        values[j] = out;
    }
}

void XP_filter_gauss(float *values, int channels)
{
    static const float K1[2] = {0.97826f, 0.01087f};
    static const float K2[3] = {0.59826f, 0.19423f, 0.00665f};
    static const float K3[4] = {0.39905f, 0.24204f, 0.05401f, 0.00443f};
    static const float K4[5] = {0.29937f, 0.22598f, 0.09719f, 0.02382f, 0.00333f};
    if (!values || channels <= 4) return;
    float hist[kHistory];   // input values of the channels left of j (ring)
    int early_end = channels / 8 < channels - 5 ? channels / 8 : channels - 5;
    for (int j = 0; j <= channels - 5; ++j) {
        const float *k = nullptr;
        int nk = 0;
        if (j <= early_end) {
            if (j > channels / 12) { k = K3; nk = 4; }
            else if (j > channels / 20) { k = K2; nk = 3; }
            else if (j > 20) { k = K1; nk = 2; }
        } else {
            k = K4;
            nk = 5;
        }
        float in = values[j];
        if (k) {
            double sum = k[0] * in;
            for (int d = 1; d < nk; ++d) {
                double pair = 0.0;
                if (j - d >= 0) pair += hist[(j - d) % kHistory];
                if (j + d < channels) pair += values[j + d];
                sum += k[d] * pair;
            }
            values[j] = (float)sum;
        }
        hist[j % kHistory] = in;
    }
}

void XP_deriv(float *values, int channels)
{
    if (!values || channels < 2) return;
    float M = values[0];
    for (int k = 1; k <= channels - 2; ++k)
        if (values[k] > M) M = values[k];
    float dmax = values[1] - values[0], dmin = dmax;
    for (int k = 0; k <= channels - 2; ++k) {
        float d = values[k + 1] - values[k];
        values[k] = d;
        if (d > dmax) dmax = d;
        if (d < dmin) dmin = d;
    }
    values[channels - 1] = values[channels - 2];
    float half = (dmax - dmin) / 2;
    float mid = (dmax + dmin) / 2;
    for (int k = 0; k < channels; ++k) {
        // Equal differences everywhere: the centred derivative is flat zero.
        values[k] = half > 0 ? (values[k] - mid) / half * M * 0.5f : 0.0f;
    }
}

void XP_bg_spectrum(float *values, int channels, const XP_peak *peaks, int count, unsigned flags)
{
    (void)flags;
    if (!values || channels <= 0) return;
    if (!peaks) count = 0;
    int applied = -1;
    for (int i = 0; i < channels; ++i) {
        int k = 0;
        while (k < count && !(peaks[k].left <= i && i <= peaks[k].right)) ++k;
        if (k >= count || k == applied) continue;   // lowering twice changes nothing
        applied = k;
        const XP_peak &p = peaks[k];
        int lo = p.left < 0 ? 0 : p.left;
        int hi = p.right - 1 > channels - 1 ? channels - 1 : p.right - 1;
        for (int j = lo; j <= hi; ++j) {
            float line = p.bg_a0 + p.bg_a1 * j;
            if (line < values[j]) values[j] = line;
        }
    }
    XP_filter_avg(values, channels, 220, 25);
    for (int i = 0; i < channels; ++i) values[i] *= 0.9f;
}

float ch2ene(double ch, double a2, double a1, double a0)
{
    return (float)(a2 * ch * ch + a1 * ch + a0);
}

float ene2ch(float E, float a2, float a1, float a0)
{
    if (a2 == 0) {
        if (a1 == 0) return NAN;
        return (E - a0) / a1;
    }
    double D = (double)a1 * a1 - 4.0 * a2 * ((double)a0 - E);
    if (D < 0) return NAN;
    double r = std::sqrt(D);
    double ch = (-a1 + r) / (2.0 * a2);
    if (ch >= 0) return (float)ch;
    return (float)((-a1 - r) / (2.0 * a2));
}

int test_fitted_peak(const float *spectrum, int channels, int left, int right, float p, float A,
                     float w, float a0, float a1)
{
    double sum1 = 0, sum2 = 0;
    if (spectrum && left >= 0 && right < channels && right > left) {
        double y0 = spectrum[left], y1 = spectrum[right];
        double slope = (y1 - y0) / (right - left);
        for (int i = left; i < right; ++i) {
            double g = 0;
            if (w != 0) {
                double v = (i - (double)p) / w;
                g = A * std::exp(-kLn2x4 * v * v);
            }
            double c = y0 + slope * (i - left);
            double above = a0 + a1 * i + g - c;
            if (above > 0) sum1 += above;
            sum2 += g;
        }
    }
    double ratio = sum2 > 0 ? sum1 / sum2 : 0.0;
    log_write("ANAL_PP", "Sum1:%.1f Sum2:%.1f (ratio=%.3f)\n", sum1, sum2, ratio);
    if (sum2 > 0 && ratio >= 0.1) return 1;
    log_write("ANAL_PP2", "Sum1/Sum2 ratio out of limit!\n");
    return 0;
}

int peak_check_params(const XP_peak *peak, int channels)
{
    if (!peak || channels <= 0) return -1;
    const XP_peak &k = *peak;
    double sig = (double)k.bg + (double)k.roi;
    double z = sig > 0 ? k.area / (5.0 * std::sqrt(sig)) : 0.0;
    double Lr = 1.0, Rr = 1.0;   // a zero width is no peak shape: both flanks fail
    if (k.fwhm != 0) {
        double vl = (k.left - (double)k.position) / k.fwhm;
        double vr = (k.right - (double)k.position) / k.fwhm;
        Lr = std::exp(-kLn2x4 * vl * vl);
        Rr = std::exp(-kLn2x4 * vr * vr);
    }
    double q = k.right != k.left ? (k.position - (double)k.left) / ((double)k.right - k.left) : 0.0;
    log_write("ANAL_PP",
              "Peak amplitude:%.2f Peak area:%d, Peak bg:%d, Peak roi:%d, Area/bg ratio:%.3f "
              "pp_ratio:%.3f\n",
              k.amplitude, k.area, k.bg, k.roi, z, q);
    log_write("ANAL_PP", "Peak left/max ratio:%.3f Peak right/max ratio:%.3f\n", Lr, Rr);

    double r = k.position / (double)channels;
    double min_amp = r < 0.33 ? 10.0 : r < 0.66 ? 5.0 : r < 0.83 ? 3.0 : r < 1 ? 1.6 : 1.0;
    if (!(k.amplitude >= min_amp)) {
        log_write("ANAL_PP2", "Peak amplitude too small (%.2f vs. %.2f)!\n", k.amplitude, min_amp);
        return -1;
    }
    if (k.qfit > 20 && k.position > 80) {
        log_write("ANAL_PP2", "Quality of fit too bad(%.2f>20)!\n", k.qfit);
        return -1;
    }
    if (!(Lr <= 0.55)) {
        log_write("ANAL_PP2", "Peak left/max ration not in range!\n");
        return -1;
    }
    if (k.position < 800 && !(Rr <= 0.55)) {
        log_write("ANAL_PP2", "Peak right/max ration not in range!\n");
        return -1;
    }
    if (!(z >= 1)) {
        log_write("ANAL_PP2", "Peak area too small (area_bg_ratio=%.3f)!\n", z);
        return -1;
    }
    if (!(q >= 0.1 && q <= 1.9)) {
        log_write("ANAL_PP2", "Peak pos ratio not in range(pp_ratio=%.3f)!\n", q);
        return -1;
    }
    return 0;
}

namespace {

struct fit_points {
    double x[XP_MAX_FIT_POINTS];
    double y[XP_MAX_FIT_POINTS];
    int n;
};

// Points lo..hi of the spectrum (at most 150), y <= 0 replaced by 1.
void take_points(const float *s, int lo, int hi, fit_points *pts)
{
    pts->n = 0;
    for (int i = lo; i <= hi && pts->n < XP_MAX_FIT_POINTS; ++i) {
        double y = s[i];
        pts->x[pts->n] = i;
        pts->y[pts->n] = y <= 0 ? 1.0 : y;
        ++pts->n;
    }
}

// One linearised step of a fit with one or two Gaussians sharing the FWHM.
// Parameter order [A1, w, p1, a0, a1, A2, p2]. Returns chi-square per point
// (before the step), or -1 for a singular system or a degenerate width.
double fit_step(const fit_points &pts, const double *par, int npar, double *delta)
{
    double alpha[7][7] = {{0}};
    double beta[7] = {0};
    double chi = 0;
    double w = par[1];
    if (w == 0 || !an::finite(w)) return -1;
    for (int i = 0; i < pts.n; ++i) {
        double x = pts.x[i], y = pts.y[i];
        double der[7];
        double v1 = (x - par[2]) / w;
        double g1 = std::exp(-kLn2x4 * v1 * v1);
        double F = par[0] * g1 + par[3] + par[4] * x;
        der[0] = g1;
        der[1] = par[0] * g1 * 2 * kLn2x4 * v1 * v1 / w;
        der[2] = par[0] * g1 * 2 * kLn2x4 * v1 / w;
        der[3] = 1.0;
        der[4] = x;
        if (npar == 7) {
            double v2 = (x - par[6]) / w;
            double g2 = std::exp(-kLn2x4 * v2 * v2);
            F += par[5] * g2;
            der[1] += par[5] * g2 * 2 * kLn2x4 * v2 * v2 / w;
            der[5] = g2;
            der[6] = par[5] * g2 * 2 * kLn2x4 * v2 / w;
        }
        double r = F - y;
        chi += r * r / y;
        // The matrix is symmetric (a product is the same either way round):
        // its lower half is copied after the sums.
        for (int k = 0; k < npar; ++k) {
            beta[k] -= der[k] * r / y;
            for (int l = k; l < npar; ++l) alpha[k][l] += der[k] * der[l] / y;
        }
    }
    for (int k = 1; k < npar; ++k)
        for (int l = 0; l < k; ++l) alpha[k][l] = alpha[l][k];
    chi /= pts.n;
    if (an::gauss_jordan(alpha, beta, npar) != 0) return -1;
    for (int k = 0; k < npar; ++k) delta[k] = beta[k];
    return chi;
}

} // namespace

int XP_gauss1(const float *spectrum, int channels, int left, int right, XP_peak *peak)
{
    if (!spectrum || !peak || left < 0 || right >= channels || right < left) return -1;
    fit_points pts;
    take_points(spectrum, left, right, &pts);
    if (pts.n <= 4) {
        log_write("ANAL_PP2", "Peak too narrow for gaussian fitting!\n");
        return -1;
    }
    double par[7] = {peak->amplitude, peak->fwhm, peak->position, peak->bg_a0, peak->bg_a1, 0, 0};
    double prev = INFINITY;
    int budget = 40, jumps = 0;
    for (;;) {
        double delta[7];
        double chi = fit_step(pts, par, 5, delta);
        if (chi < 0) return -2;
        for (int k = 0; k < 5; ++k) par[k] += delta[k];
        double d = prev - chi;
        prev = chi;
        if (d < 0.05) {
            peak->amplitude = (float)par[0];
            peak->fwhm = (float)par[1];
            peak->position = (float)par[2];
            peak->bg_a0 = (float)par[3];
            peak->bg_a1 = (float)par[4];
            peak->qfit = (float)chi;
            return 0;
        }
        if (std::fabs(d) > 10) {
            if (++jumps > 10) {
                log_write("ANAL_PP2", "Gaussian fitting diverging too much!\n");
                return -1;
            }
        } else if (--budget <= 0) {
            log_write("ANAL_PP2", "Did not converg(%f)!\n", d);
            return -1;
        }
    }
}

int XP_gauss2(const float *spectrum, int channels, unsigned flags, float p1, float p2, float A,
              float w, float a0, float a1, int left, int right, float smoothing,
              float fwhm_percent, XP_peak *first, XP_peak *second, float *chi)
{
    (void)flags; (void)left; (void)right; (void)smoothing; (void)fwhm_percent;
    if (!spectrum || !first || !second || channels <= 0) return -1;
    if (!(w > 0)) return -3;
    // Trial positions outside the spectrum are failed trials.
    if (!(p1 >= 0 && p1 < channels && p2 >= 0 && p2 < channels)) return -1;
    double h1 = spectrum[an::to_int(p1)];
    if (h1 == 0) return -3;
    double h2 = spectrum[an::to_int(p2)];
    if (h1 + h2 == 0) return -3;
    double A1 = A * h1 / (h1 + h2), A2 = A * h2 / (h1 + h2);

    int lo = an::to_int((p1 < p2 ? p1 : p2) - (double)w);
    int hi = an::to_int((p1 > p2 ? p1 : p2) + (double)w);
    if (hi < lo) return -1;
    if (lo < 0) lo = 0;
    if (hi > channels - 1) hi = channels - 1;
    fit_points pts;
    take_points(spectrum, lo, hi, &pts);
    if (pts.n <= 15) return -1;

    double par[7] = {A1, w, p1, a0, a1, A2, p2};
    double prev = INFINITY, last = 0;
    int budget = 40, jumps = 0;
    for (;;) {
        double delta[7];
        double c = fit_step(pts, par, 7, delta);
        if (c < 0) return -2;
        for (int k = 0; k < 7; ++k) par[k] += 0.5 * delta[k];
        double d = prev - c;
        prev = c;
        last = c;
        if (d < 0.05) break;
        if (std::fabs(d) > 10) {
            if (++jumps > 3) return -1;
        } else if (--budget <= 0) {
            log_write("ANAL_PP2", "Did not converg(%f)!\n", d);
            return -1;
        }
    }
    double fw = par[1];
    double pos[2] = {par[2], par[6]};
    double amp[2] = {par[0], par[5]};
    for (int c = 0; c < 2; ++c) {
        if (!(pos[c] >= 0 && pos[c] < channels)) return -1;
        // Each component is tested over the region its record will carry.
        int l = an::to_int(pos[c] - fw), r = an::to_int(pos[c] + fw);
        if (l < 0) l = 0;
        if (r > channels - 1) r = channels - 1;
        if (!test_fitted_peak(spectrum, channels, l, r, (float)pos[c], (float)amp[c], (float)fw,
                              (float)par[3], (float)par[4]))
            return -1;
    }
    XP_peak *rec[2] = {first, second};
    for (int c = 0; c < 2; ++c) {
        XP_peak &k = *rec[c];
        k.amplitude = (float)amp[c];
        k.fwhm = (float)fw;
        k.position = (float)pos[c];
        k.bg_a0 = (float)par[3];
        k.bg_a1 = (float)par[4];
        k.doublet = 0;
        int l = an::to_int(k.position - (double)k.fwhm), r = an::to_int(k.position + (double)k.fwhm);
        k.left = l < 0 ? 0 : l;
        k.right = r > channels - 1 ? channels - 1 : r;
    }
    if (amp[0] < 0 || amp[1] < 0) return -3;
    if (chi) *chi = (float)last;
    return 0;
}
