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

// exp(-4 ln2 ((x - p) / w)^2) at the n channels x0, x0 + 1 ... Only every 16th
// value, counted outward from the channel nearest p, is an exponential of its
// own; the values between follow from their neighbour nearer p by the ratio of
// the two, exp(-a (2u + 1)) for u = x - p and a = 4 ln2 / w^2, and each ratio from
// the one before by exp(-2a). The products lose a few units in the last place at
// most, far below what the fits' convergence test can tell.
void gaussians(double x0, int n, double p, double w, double *g)
{
    const double invw = 1.0 / w;
    const double a = kLn2x4 * invw * invw;
    const double q = std::exp(-2 * a);
    // The channel nearest p (the first one for a position that is no number).
    const double c = p - x0;
    const int m = c >= n - 1 ? n - 1 : c > 0 ? int(c + 0.5) : 0;
    const int kBlock = 16;
    for (int b = m; b < n; b += kBlock) {
        const double u = x0 + b - p, v = u * invw;
        double gj = std::exp(-kLn2x4 * v * v);
        double r = std::exp(-a * (2 * u + 1));
        g[b] = gj;
        for (int j = b + 1; j < n && j < b + kBlock; ++j) {
            gj *= r;
            r *= q;
            g[j] = gj;
        }
    }
    for (int b = m - 1; b >= 0; b -= kBlock) {
        const double u = x0 + b - p, v = u * invw;
        double gj = std::exp(-kLn2x4 * v * v);
        double s = std::exp(a * (2 * u - 1));
        g[b] = gj;
        for (int j = b - 1; j >= 0 && j > b - kBlock; --j) {
            gj *= s;
            s *= q;
            g[j] = gj;
        }
    }
}

} // namespace

namespace an {

// With the size known the loops unroll; the arithmetic is the same either way.
template <int N>
int gauss_jordan_n(double a[7][7], double b[7])
{
    const int n = N;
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

int gauss_jordan(double a[7][7], double b[7], int n)
{
    switch (n) {
    case 1: return gauss_jordan_n<1>(a, b);
    case 2: return gauss_jordan_n<2>(a, b);
    case 3: return gauss_jordan_n<3>(a, b);
    case 4: return gauss_jordan_n<4>(a, b);
    case 5: return gauss_jordan_n<5>(a, b);
    case 6: return gauss_jordan_n<6>(a, b);
    case 7: return gauss_jordan_n<7>(a, b);
    default: return n <= 0 ? 0 : -1;
    }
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

namespace {

struct avg_windows {
    int lo[XP_MAX_CHANNELS], hi[XP_MAX_CHANNELS];
};

void fill_windows(avg_windows *w, int channels, float width_percent)
{
    for (int j = 1; j < channels; ++j) avg_window(j, channels, width_percent, &w->lo[j], &w->hi[j]);
}

// The windows of the peak search's own smoothing (1024 channels, 8 %), worked out once.
const avg_windows &search_windows()
{
    struct table : avg_windows {
        table() { fill_windows(this, XP_MAX_CHANNELS, 8.0f); }
    };
    static const table t;
    return t;
}

// Whole numbers whose sums a double holds exactly, in any order.
bool whole_counts(const float *v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(v[i]) <= 2147483648.0f) || v[i] != std::trunc(v[i])) return false;
    return true;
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
        avg_windows own;
        const avg_windows *w = &own;
        if (channels == XP_MAX_CHANNELS && width_percent == 8.0f)
            w = &search_windows();
        else
            fill_windows(&own, channels, width_percent);
        if (whole_counts(input, channels)) {
            // Counts: every partial sum is exact, so a running total gives each
            // window's sum as the sum in channel order does.
            double total[XP_MAX_CHANNELS + 1];
            total[0] = 0;
            for (int i = 0; i < channels; ++i) total[i + 1] = total[i] + input[i];
            for (int j = 1; j < channels; ++j) {
                const int lo = w->lo[j], hi = w->hi[j];
                values[j] = (float)((total[hi + 1] - total[lo]) / (hi - lo + 1));
            }
            return;
        }
        for (int j = 1; j < channels; ++j) {
            const int lo = w->lo[j], hi = w->hi[j];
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

namespace {

// The kernel of channel j (null for the first channels, which stay), its length in nk.
const float *gauss_kernel(int j, int channels, int *nk)
{
    static const float K1[2] = {0.97826f, 0.01087f};
    static const float K2[3] = {0.59826f, 0.19423f, 0.00665f};
    static const float K3[4] = {0.39905f, 0.24204f, 0.05401f, 0.00443f};
    static const float K4[5] = {0.29937f, 0.22598f, 0.09719f, 0.02382f, 0.00333f};
    const int early_end = channels / 8 < channels - 5 ? channels / 8 : channels - 5;
    *nk = 0;
    if (j > early_end) {
        *nk = 5;
        return K4;
    }
    if (j > channels / 12) {
        *nk = 4;
        return K3;
    }
    if (j > channels / 20) {
        *nk = 3;
        return K2;
    }
    if (j > 20) {
        *nk = 2;
        return K1;
    }
    return nullptr;
}

} // namespace

void XP_filter_gauss(float *values, int channels)
{
    if (!values || channels <= 4) return;
    if (channels <= XP_MAX_CHANNELS) {
        // The same sums over a copy of the input.
        float input[XP_MAX_CHANNELS];
        std::memcpy(input, values, sizeof(float) * size_t(channels));
        for (int j = 0; j <= channels - 5; ++j) {
            int nk;
            const float *k = gauss_kernel(j, channels, &nk);
            if (!k) continue;
            double sum = k[0] * input[j];
            for (int d = 1; d < nk; ++d) {
                double pair = 0.0;
                if (j - d >= 0) pair += input[j - d];
                if (j + d < channels) pair += input[j + d];
                sum += k[d] * pair;
            }
            values[j] = (float)sum;
        }
        return;
    }
    float hist[kHistory];   // input values of the channels left of j (ring)
    for (int j = 0; j <= channels - 5; ++j) {
        int nk;
        const float *k = gauss_kernel(j, channels, &nk);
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
        const int n = right - left;
        double shape[XP_MAX_CHANNELS];
        if (w != 0) gaussians(left, n, p, w, shape);
        for (int i = left; i < right; ++i) {
            double g = w != 0 ? A * shape[i - left] : 0;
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
    double iy[XP_MAX_FIT_POINTS];   // 1 / y: the weights
    double sw, swx, swxx;            // sums of the weights times 1, x and x^2
    int n;
};

// Sum of a[i] b[i] over n points, in four running sums.
double dot(const double *a, const double *b, int n)
{
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i) s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

double sum(const double *a, int n)
{
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i];
        s1 += a[i + 1];
        s2 += a[i + 2];
        s3 += a[i + 3];
    }
    for (; i < n; ++i) s0 += a[i];
    return (s0 + s1) + (s2 + s3);
}

// Points lo..hi of the spectrum (at most 150), y <= 0 replaced by 1.
void take_points(const float *s, int lo, int hi, fit_points *pts)
{
    pts->n = 0;
    for (int i = lo; i <= hi && pts->n < XP_MAX_FIT_POINTS; ++i) {
        double y = s[i];
        pts->x[pts->n] = i;
        pts->y[pts->n] = y <= 0 ? 1.0 : y;
        pts->iy[pts->n] = 1.0 / pts->y[pts->n];
        ++pts->n;
    }
    pts->sw = sum(pts->iy, pts->n);
    pts->swx = dot(pts->iy, pts->x, pts->n);
    double wx[XP_MAX_FIT_POINTS];
    for (int i = 0; i < pts->n; ++i) wx[i] = pts->iy[i] * pts->x[i];
    pts->swxx = dot(wx, pts->x, pts->n);
}

// One linearised step of a fit with one or two Gaussians sharing the FWHM.
// Parameter order [A1, w, p1, a0, a1, A2, p2]. Returns chi-square per point
// (before the step), or -1 for a singular system or a degenerate width.
// The derivatives by a0 and a1 are 1 and x, so their own sums are the fit's
// constants; every other sum is one product of two columns over the points.
template <int NPAR>
double fit_step(const fit_points &pts, const double *par, double *delta)
{
    const double w = par[1];
    if (w == 0 || !an::finite(w)) return -1;
    const int n = pts.n;
    const double invw = 1.0 / w;
    // Columns: the derivatives by A1, w, p1, A2, p2 (the ones that change), each
    // also weighted by 1 / y, and the residuals.
    const int kCols = NPAR == 7 ? 5 : 3;
    const int kPar[5] = {0, 1, 2, 5, 6};
    double der[5][XP_MAX_FIT_POINTS], wder[5][XP_MAX_FIT_POINTS];
    double res[XP_MAX_FIT_POINTS], wres[XP_MAX_FIT_POINTS];
    double g1[XP_MAX_FIT_POINTS], g2[XP_MAX_FIT_POINTS];
    gaussians(pts.x[0], n, par[2], w, g1);
    if (NPAR == 7) gaussians(pts.x[0], n, par[6], w, g2);
    // d/dp of A g is A g 2 k v / w, d/dw that times v.
    const double k1 = par[0] * 2 * kLn2x4 * invw;
    const double k2 = NPAR == 7 ? par[5] * 2 * kLn2x4 * invw : 0;
    for (int i = 0; i < n; ++i) {
        const double x = pts.x[i], iy = pts.iy[i];
        const double v1 = (x - par[2]) * invw;
        double F = par[0] * g1[i] + par[3] + par[4] * x;
        der[0][i] = g1[i];
        der[2][i] = k1 * g1[i] * v1;
        der[1][i] = der[2][i] * v1;
        if (NPAR == 7) {
            const double v2 = (x - par[6]) * invw;
            F += par[5] * g2[i];
            der[3][i] = g2[i];
            der[4][i] = k2 * g2[i] * v2;
            der[1][i] += der[4][i] * v2;
        }
        res[i] = F - pts.y[i];
        wres[i] = res[i] * iy;
        for (int k = 0; k < kCols; ++k) wder[k][i] = der[k][i] * iy;
    }
    double alpha[7][7];
    double beta[7];
    // The matrix is symmetric: each sum stands on both sides of the diagonal.
    auto put = [&alpha](int k, int l, double v) { alpha[k][l] = alpha[l][k] = v; };
    for (int a = 0; a < kCols; ++a) {
        const int k = kPar[a];
        for (int b = a; b < kCols; ++b) put(k, kPar[b], dot(wder[a], der[b], n));
        put(k, 3, sum(wder[a], n));
        put(k, 4, dot(wder[a], pts.x, n));
        beta[k] = -dot(wder[a], res, n);
    }
    put(3, 3, pts.sw);
    put(3, 4, pts.swx);
    put(4, 4, pts.swxx);
    beta[3] = -sum(wres, n);
    beta[4] = -dot(wres, pts.x, n);
    const double chi = dot(wres, res, n) / n;
    if (an::gauss_jordan_n<NPAR>(alpha, beta) != 0) return -1;
    for (int k = 0; k < NPAR; ++k) delta[k] = beta[k];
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
        double chi = fit_step<5>(pts, par, delta);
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
        double c = fit_step<7>(pts, par, delta);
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
