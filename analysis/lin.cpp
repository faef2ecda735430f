// Energy linearisation: reference lines of the etalons and the four-piece
// correction curve built from five of them.

#include "analysis/lin.h"
#include "analysis/peak_util.h"
#include "link/log.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Turns measured etalon spectra into a curve from raw channel to nominal channel. lin_assign_peaks
// empties the list, then passes each usable spectrum to lin_analyze, which searches for peaks and
// has add_peak append the reference lines found in their windows. The sorted list goes to
// lin_generate_curve, which looks up its anchor lines by nominal channel, fills in corrected
// channels and curve coefficients, and tests the result with lin_calc. The assigned_peaks list is
// the shared state, so it must be filled before a curve is built.
struct line_def {
    const char *name;
    double E, lo, hi;
    int any;
};

struct etalon_def {
    const line_def *lines;
    int n;
};

// E, lo and hi are in keV; add_peak divides them by 3 to get channels, so the 59.6 line with
// window 0 to 120 is sought on channels 0 to 40.
const line_def kType1[] = {{"Am", 59.6, 0, 120, 1},
                           {"Cs", 31.6, 0, 50, 1},
                           {"Cs", 662, 600, 700, 0},
                           {"Co", 1173, 1000, 1200, 0},
                           {"Co", 1332, 1200, 1400, 0}};
// The 31.7 line lies at channel 10.57 and the Cs 31.6 line of type 1 at 10.53, so either can serve
// the X-ray lookup in lin_generate_curve; after sorting, Cs comes first.
const line_def kType2[] = {{"Ba", 31.7, 0, 60, 1}, {"Ba", 81, 60, 120, 0}, {" K", 1462, 1300, 1500, 0}};
const line_def kType3[] = {{"Ac", 239, 200, 300, 0},
                           {"Ac", 338, 300, 400, 0},
                           {"Tl", 583, 530, 630, 0},
                           {"Th", 1593, 1530, 1580, 0},
                           {"Th", 2615, 2330, 2700, 0}};
const line_def kType4[] = {{"Eu", 121.8, 110, 130, 0}, {"Eu", 244.7, 230, 260, 0},
                           {"Eu", 344.3, 330, 360, 0}, {"Eu", 778.9, 750, 790, 0},
                           {"Eu", 867.3, 840, 870, 0}, {"Eu", 964, 940, 960, 0},
                           {"Eu", 1408, 1350, 1450, 0}};
const line_def kType5[] = {{"Ag", 79.2, 70, 90, 0},
                           {"Ag", 433.9, 420, 440, 0},
                           {"Ag", 614.4, 600, 640, 0},
                           {"Ag", 723, 700, 740, 0}};
const line_def kType6[] = {{"Ra", 352, 330, 370, 0},
                           {"Ra", 609, 590, 620, 0},
                           {"Ra", 1760, 1700, 1780, 0},
                           {"Ra", 2204, 2140, 2220, 0}};

// Indexed directly by etalon type. The empty entry 0 keeps the numbering from 1, and lin_analyze
// returns before indexing for types outside 1 to 6.
const etalon_def kEtalons[7] = {{nullptr, 0},  {kType1, 5}, {kType2, 3}, {kType3, 5},
                                {kType4, 7},   {kType5, 4}, {kType6, 4}};

// Nominal channel of an energy on the 3 keV scale.
double nominal_ch(double E) { return ene2ch((float)E, 0, 3, 0); }

int clamp_count(const assigned_peaks *l)
{
    return l->count < 0 ? 0 : l->count > LIN_MAX_ASSIGNED ? LIN_MAX_ASSIGNED : l->count;
}

} // namespace

int add_peak(const XP_peak *peaks, int count, assigned_peaks *out, const char *name, double E,
             double lo, double hi, int any)
{
    log_write("LIN", "Looking for %s %6.1fkeV(%6.1fch) peak...", name, E, E / 3);
    int idx, n;
    if (!out || !find_max_peak_in_range(&idx, &n, peaks, count, (float)(lo / 3), (float)(hi / 3), !any)) {
        log_append("LIN", "Not found!\n");
        return -1;
    }
    log_append("LIN", "found on %6.1fch\n", peaks[idx].position);
    int c = clamp_count(out);
    if (c >= LIN_MAX_ASSIGNED) {
        log_write("LIN", "Reference list full, %s %.1fkeV dropped!\n", name, E);
        return -1;
    }
    assigned_peak &a = out->entry[c];
    // Divided in float, while lookups get their channel from ene2ch; the 0.5 channel tolerance in
    // lin_find_values absorbs rounding differences.
    a.nominal = (double)((float)E / 3.0f);
    a.found = peaks[idx].position;
    a.corrected = 0;
    std::memset(a.name, 0, sizeof a.name);
    std::memset(a.reserved, 0, sizeof a.reserved);
    for (int i = 0; i < 4 && name && name[i]; ++i) a.name[i] = name[i];
    out->count = c + 1;
    return 0;
}

int lin_analyze(int type, const int32_t *counts, int channels, double fwhm, assigned_peaks *out, int bgo)
{
    if (!counts || !out || channels <= 0 || channels > LIN_CHANNELS) return -1;
    int32_t spectrum[LIN_CHANNELS];
    std::memset(spectrum, 0, sizeof spectrum);
    std::memcpy(spectrum, counts, sizeof(int32_t) * channels);
    XP_peak peaks[20];
    const float cal[3] = {0, 3, 0};
    int n = XP_search_peaks(spectrum, LIN_CHANNELS, 220, (float)fwhm, peaks, 20, cal, 0,
                            bgo ? XP_FLAG_FWHM_CHECK | XP_FLAG_BGO : XP_FLAG_FWHM_CHECK);
    if (n < 0) n = 0;
    if (type < 1 || type > 6) return 0;
    const etalon_def &e = kEtalons[type];
    // A line that is not found just stays out of the list; lin_generate_curve returns an error
    // later if it needs that line.
    for (int i = 0; i < e.n; ++i)
        add_peak(peaks, n, out, e.lines[i].name, e.lines[i].E, e.lines[i].lo, e.lines[i].hi, e.lines[i].any);
    return 0;
}

void lin_assign_peaks(const lin_etalon records[LIN_ETALONS], double fwhm, assigned_peaks *out, int bgo)
{
    if (!out) return;
    std::memset(out, 0, sizeof *out);
    if (!records) return;
    for (int t = 0; t < LIN_ETALONS; ++t) {
        const lin_etalon &r = records[t];
        if (r.live_time == 0 || !r.counts) continue;
        if (r.channels == 0 || r.channels > LIN_CHANNELS) {
            log_write("LIN", "Etalon %d refused: %u channels\n", t, r.channels);
            continue;
        }
        lin_analyze(t, r.counts, (int)r.channels, fwhm, out, bgo);
    }
    // Exchange sort by nominal channel; equal channels keep their order.
    int n = clamp_count(out);
    // The order also decides which entry lin_find_values returns when two lie within its
    // tolerance: the lower nominal channel.
    for (int i = 1; i < n; ++i) {
        assigned_peak t = out->entry[i];
        int j = i;
        while (j > 0 && out->entry[j - 1].nominal > t.nominal) {
            out->entry[j] = out->entry[j - 1];
            --j;
        }
        out->entry[j] = t;
    }
}

int lin_find_values(const assigned_peaks *list, double nominal, double *value, double *nominal_out,
                    int corrected)
{
    if (!list) return -1;
    int n = clamp_count(list);
    for (int i = 0; i < n; ++i) {
        const assigned_peak &a = list->entry[i];
        // For 59.6 keV, channel 19.87, entries from 19.37 to 20.37 match.
        if (std::fabs(a.nominal - nominal) <= 0.5) {
            if (value) *value = corrected ? a.corrected : a.found;
            if (nominal_out) *nominal_out = a.nominal;
            return 0;
        }
    }
    return -1;
}

// A boundary value belongs to the upper piece. With x1 left at 0, as when no X-ray line was used,
// piece 1 applies only to negative x and piece 2 starts at channel 0.
double lin_calc(const lin_curve *c, double x)
{
    if (x < c->x1) return x + c->p1_a * (x - c->x1) * (x - c->x1);
    if (x < c->x2) return c->p2_k * x + c->p2_q;
    if (x < c->x3) return ((c->p3_a3 * x + c->p3_a2) * x + c->p3_a1) * x + c->p3_a0;
    return c->p4_k * x + c->p4_q;
}

// Builds the pieces in the order 2, 1, 4, 3, because the cubic needs the slopes of both
// neighbours. A missing required line returns its own code and leaves later coefficients at zero;
// on LIN_LINE_DIFF and LIN_RMS_DIFF the curve is already complete.
int lin_generate_curve(assigned_peaks *list, lin_curve *curve, int need_x_ray, float max_diff,
                       int p10_format)
{
    if (!list || !curve) return LIN_NO_AM;
    std::memset(curve, 0, sizeof *curve);
    log_write("LIN", "\nLinearization curve calculation\n");
    double fA, nA, fC, nC;
    if (lin_find_values(list, nominal_ch(59.6), &fA, &nA, 0) != 0) return LIN_NO_AM;
    if (lin_find_values(list, nominal_ch(662), &fC, &nC, 0) != 0) return LIN_NO_CS;
    // Am and Cs on one channel give no slope.
    if (fC == fA) return LIN_NO_CS;

    curve->gain = 1.0;
    curve->offset = 0.0;
    log_write("LIN", "Gain/offset linear correction: y = %+f*x%+f\n", curve->gain, curve->offset);
    curve->x2 = fC;
    // Straight line through Am and Cs. Found at 20 and 220 against nominal 19.87 and 220.67, the
    // slope is 200.8 / 200 = 1.004 and the offset 19.87 - 20.08 = -0.21.
    curve->p2_k = (nC - nA) / (fC - fA);
    curve->p2_q = nA - curve->p2_k * fA;
    int n = clamp_count(list);
    for (int i = 0; i < n; ++i) list->entry[i].corrected = list->entry[i].found * curve->gain + curve->offset;

    double cX, nX;
    double x1 = nominal_ch(59.6);
    // Solves x + a (x - x1)^2 = nominal for the X-ray line: found at 9.87 with x1 at 19.87 and
    // nominal 10.53, a is 0.66 / 100 = 0.0066. A peak exactly on x1 would divide by zero and
    // counts as missing.
    if (lin_find_values(list, nominal_ch(31.7), &cX, &nX, 1) == 0 && cX != x1) {
        curve->x1 = x1;
        curve->p1_a = (nX - cX) / ((cX - x1) * (cX - x1));
    } else if (need_x_ray) {
        return LIN_NO_XRAY;
    }

    double cO, nO, cT, nT, cC, nCc;
    if (lin_find_values(list, nominal_ch(1173), &cO, &nO, 1) != 0) return LIN_NO_CO;
    if (lin_find_values(list, nominal_ch(2615), &cT, &nT, 1) != 0) return LIN_NO_TH;
    // Cannot fail, since the same nominal channel was already found above; only the corrected
    // value is new.
    lin_find_values(list, nominal_ch(662), &cC, &nCc, 1);
    if (cT == cO) return LIN_NO_TH;
    if (cC == cO) return LIN_NO_CO;
    curve->x3 = cO;
    curve->p4_k = (nT - nO) / (cT - cO);
    curve->p4_q = nO - curve->p4_k * cO;

    // Cubic Hermite piece on [x2, x3]: values and slopes of pieces 2 and 4 at its ends.
    {
        // The coefficients are first found for powers of (x - x0), with s the mean slope, then
        // expanded to powers of x for lin_calc. If m0, m1 and s agree, c2 and c3 are 0 and the
        // piece is straight.
        double x0 = cC, y0 = nC, y1 = nO, m0 = curve->p2_k, m1 = curve->p4_k;
        double D = cO - cC;
        double s = (y1 - y0) / D;
        double c2 = (3 * s - 2 * m0 - m1) / D;
        double c3 = (m0 + m1 - 2 * s) / (D * D);
        curve->p3_a3 = c3;
        curve->p3_a2 = c2 - 3 * c3 * x0;
        curve->p3_a1 = m0 - 2 * c2 * x0 + 3 * c3 * x0 * x0;
        curve->p3_a0 = y0 - m0 * x0 + c2 * x0 * x0 - c3 * x0 * x0 * x0;
    }

    const char *colon = p10_format ? ":" : "";
    log_append("LIN", "\nCurve function:\n");
    char fmt[96];
    std::snprintf(fmt, sizeof fmt, "1. part <%%4.0f-%%4.0f>%s y = x%%+f*(x%%+f)^2\n", colon);
    log_append("LIN", fmt, 0.0, curve->x1, curve->p1_a, -curve->x1);
    std::snprintf(fmt, sizeof fmt, "2. part <%%4.0f-%%4.0f>%s y = %%+f*x%%+f\n", colon);
    log_append("LIN", fmt, curve->x1, curve->x2, curve->p2_k, curve->p2_q);
    std::snprintf(fmt, sizeof fmt, "3. part <%%4.0f-%%4.0f>%s y = %%+f*x^3 %%+f*x^2 %%+f*x %%+f\n", colon);
    log_append("LIN", fmt, curve->x2, curve->x3, curve->p3_a3, curve->p3_a2, curve->p3_a1, curve->p3_a0);
    std::snprintf(fmt, sizeof fmt, "4. part <%%4.0f-%%4.0f>%s y = %%+f*x%%+f\n", colon);
    log_append("LIN", fmt, curve->x3, 1024.0, curve->p4_k, curve->p4_q);
    log_append("LIN", "\n");

    log_write("LIN", " #   Nuc     Nom.ene      Found     Corr  Nominal     Calc   Diff     Rel\n");
    double sum2 = 0;
    // Runs over the whole list, so lines that did not shape the curve, such as Eu or Ra, test it
    // too.
    for (int j = 0; j < n; ++j) {
        const assigned_peak &a = list->entry[j];
        char name[5] = {0};
        std::memcpy(name, a.name, 4);
        double calc = lin_calc(curve, a.corrected);
        double diff = calc - a.nominal;
        log_write("LIN", "%2d    %s   %6.1fkeV   %6.1fch %6.1fch %6.1fch %6.1fch %6.1f %6.1f%%\n", j + 1,
                  name, a.nominal * 3, a.found, a.corrected, a.nominal, calc, diff,
                  a.nominal != 0 ? diff * 100 / a.nominal : 0.0);
        if (diff > max_diff) {
            log_write("LIN", "Channel difference too big!\n");
            return LIN_LINE_DIFF;
        }
        sum2 += diff * diff;
    }
    // Two lines off by 0.3 and -0.4 channel give sqrt(0.25 / 2) = 0.35.
    float rms = n > 0 ? (float)std::sqrt(sum2 / n) : 0.0f;
    log_write("LIN", "avg err = %.2fch\n", rms);
    if (rms > max_diff) {
        log_write("LIN", "Average channel difference too big!\n");
        return LIN_RMS_DIFF;
    }
    return LIN_OK;
}
