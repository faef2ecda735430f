// K/U/Th assay: window count rates, background, matrix; and the pad
// calibration that gives the matrix.

#include "analysis/assay.h"
#include "link/log.h"

#include <cmath>
#include <cstring>

namespace {

// Channel count of a record, or 0 when the record cannot be used.
int record_channels(const int32_t *s, int record_ints)
{
    // The length test comes first because s[2] and s[4] are read right after it.
    if (!s || record_ints < ASSAY_HEADER_INTS) return 0;
    int n = s[4];
    // Callers index counts up to n - 1 on the strength of this test: a record of 517 integers has
    // room for 512 channels, so a larger n is refused. The upper limit also keeps 1024 / n at 1 or
    // more, so channel_width never gives 0 for an accepted record.
    if (n <= 0 || n > ASSAY_MAX_CHANNELS || n > record_ints - ASSAY_HEADER_INTS) return 0;
    // minutes() would return 0 here and the rates would be divided by it.
    if ((uint32_t)s[2] == 0) return 0;
    return n;
}

// The unsigned cast keeps live times above 2^31 us, about 35.8 minutes, from turning negative.
float minutes(const int32_t *s) { return (float)((uint32_t)s[2] / 60000000.0); }

// 1024 channels give 3 keV per channel, 512 give 6 and 256 give 12.
int channel_width(int n) { return (1024 / n) * 3; }

bool finite_all(const double *v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Inverse in double; false when singular. The determinant is compared with
// the product of the row lengths, so the test does not depend on units.
bool inverse3(const double m[9], double out[9])
{
    double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                 m[2] * (m[3] * m[7] - m[4] * m[6]);
    double scale = 1;
    for (int r = 0; r < 3; ++r)
        scale *= std::sqrt(m[3 * r] * m[3 * r] + m[3 * r + 1] * m[3 * r + 1] + m[3 * r + 2] * m[3 * r + 2]);
    // The product of the row lengths is the largest value |det| can reach, so the ratio runs from
    // 0 for dependent rows to 1 for perpendicular ones. Writing the comparison negated also
    // rejects NaN.
    if (!std::isfinite(det) || !(std::fabs(det) > 1e-6 * scale) || scale == 0) return false;
    // Cofactors are stored transposed. out must not overlap m, since m[0] is read again for out[4]
    // after out[0] is written.
    out[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    out[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    out[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    out[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    out[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    out[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    out[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    out[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    out[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    return finite_all(out, 9);
}

} // namespace

int matinv(const float m[9], float out[9])
{
    double a[9], b[9];
    for (int i = 0; i < 9; ++i) a[i] = m[i];
    // The work is done in double and rounded to float only at the end, which keeps the cancelling
    // products of the determinant accurate.
    if (!inverse3(a, b)) {
        for (int i = 0; i < 9; ++i) out[i] = 0;
        return -1;
    }
    for (int i = 0; i < 9; ++i) out[i] = (float)b[i];
    return 0;
}

int assay_calc(const int32_t *spectrum, int record_ints, const float windows[6],
               const float background[3], const float matrix[9], const float dose_coef[3],
               float result[7])
{
    for (int i = 0; i < 7; ++i) result[i] = 0;
    int n = record_channels(spectrum, record_ints);
    if (!n) {
        log_write("ANAL", "Assay spectrum refused\n");
        return -1;
    }
    float w = (float)channel_width(n);
    double sum[3] = {0, 0, 0};
    const int32_t *counts = spectrum + ASSAY_HEADER_INTS;
    // Window edges are compared as fractional channels, both inclusive: 1370..1570 keV at 3 keV
    // per channel is 456.67..523.33, so channels 457 to 523 are summed. A channel inside two
    // windows counts in both.
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            if (windows[2 * k] / w <= i && i <= windows[2 * k + 1] / w) sum[k] += counts[i];
    float t = minutes(spectrum);
    float net[3];
    for (int k = 0; k < 3; ++k) {
        net[k] = (float)(sum[k] / t) - background[k];
        // Clamped before the matrix is applied, so a window below its background cannot enter the
        // other elements' sums as a negative rate.
        if (net[k] < 0) net[k] = 0;
        result[2 * k + 1] = net[k];
    }
    float conc[3];
    for (int e = 0; e < 3; ++e) {
        // The division undoes the factor of 100000 that assay_calib puts into the matrix.
        conc[e] = (matrix[3 * e] * net[0] + matrix[3 * e + 1] * net[1] + matrix[3 * e + 2] * net[2]) / 100000;
        if (conc[e] < 0) conc[e] = 0;
        result[2 * e] = conc[e];
    }
    result[6] = conc[0] * dose_coef[0] + conc[1] * dose_coef[1] + conc[2] * dose_coef[2];
    return 0;
}

int assay_calib(const int32_t *k_pad, const int32_t *u_pad, const int32_t *th_pad,
                const int32_t *bg_pad, int record_ints, const float windows[6],
                const float corrections[4], const float conc[4][3], float matrix_out[9])
{
    // Cleared first, so each early return below leaves an all-zero matrix.
    for (int i = 0; i < 9; ++i) matrix_out[i] = 0;
    const int32_t *pads[4] = {k_pad, u_pad, th_pad, bg_pad};
    int ns[4];
    for (int p = 0; p < 4; ++p) {
        ns[p] = record_channels(pads[p], record_ints);
        if (!ns[p]) {
            log_write("ANAL", "Calibration pad %d refused\n", p);
            return -1;
        }
    }
    float w = (float)channel_width(ns[0]);
    // Window rates of each pad; the calibration's windows start at the
    // channel that holds the low edge.
    double R[4][3];
    for (int p = 0; p < 4; ++p) {
        const int32_t *counts = pads[p] + ASSAY_HEADER_INTS;
        for (int k = 0; k < 3; ++k) {
            // Truncation makes a low edge of 1370 keV at 3 keV per channel start at channel 456,
            // one lower than in assay_calc.
            double lo_d = std::trunc(windows[2 * k] / w), hi_d = std::trunc(windows[2 * k + 1] / w);
            double s = 0;
            // The loop runs in double so that a huge or NaN window edge is never converted to int;
            // the cast happens only once i is known to lie within the spectrum.
            for (double i = lo_d < 0 ? 0 : lo_d; i <= hi_d && i < ns[p]; i += 1) s += counts[(int)i];
            R[p][k] = s / minutes(pads[p]);
        }
    }
    // Corrected element content of each pad in excess of the background pad: rows are pads,
    // columns elements.
    double D[3][3];
    for (int p = 0; p < 3; ++p)
        for (int e = 0; e < 3; ++e)
            D[p][e] = (double)corrections[p] * conc[p][e] - (double)corrections[3] * conc[3][e];

    double S[9];   // S[e][window]: rate in a window per unit of an element
    for (int k = 0; k < 3; ++k) {
        double r[3], W[3];
        for (int p = 0; p < 3; ++p) {
            r[p] = R[p][k] - R[3][k];
            double sw = R[p][k] + R[3][k];
            // The weight falls as the summed rate, and with it the counting noise of the
            // difference, grows: rates of 300 and 100 give r = 200 and a weight of 1/400. Two
            // empty windows get 1 instead of a division by 0.
            W[p] = sw != 0 ? 1 / sw : 1;
        }
        // Normal equations of the weighted least-squares fit D s = r, with A = D'WD and b = D'Wr.
        // Three pads for three elements make the system square, so the weights cancel in exact
        // arithmetic and affect only rounding and the singularity test.
        double A[9], b[3], Ai[9];
        for (int i = 0; i < 3; ++i) {
            b[i] = 0;
            for (int p = 0; p < 3; ++p) b[i] += D[p][i] * W[p] * r[p];
            for (int j = 0; j < 3; ++j) {
                A[3 * i + j] = 0;
                for (int p = 0; p < 3; ++p) A[3 * i + j] += D[p][i] * W[p] * D[p][j];
            }
        }
        if (!inverse3(A, Ai)) {
            log_write("ANAL", "Pad design singular\n");
            return -1;
        }
        for (int e = 0; e < 3; ++e) S[3 * e + k] = Ai[3 * e] * b[0] + Ai[3 * e + 1] * b[1] + Ai[3 * e + 2] * b[2];
    }
    double Si[9];
    if (!inverse3(S, Si)) {
        log_write("ANAL", "Sensitivity table singular\n");
        return -1;
    }
    // S gives rate[k] as the sum over e of conc[e] x S[e][k], so concentrations follow from the
    // transposed inverse; hence Si[3 * j + i], which puts elements in rows and windows in columns
    // as assay_calc reads them.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) matrix_out[3 * i + j] = (float)(100000 * Si[3 * j + i]);
    return 0;
}
