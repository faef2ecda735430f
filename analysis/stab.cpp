// Natural-background stabilisation: which background line patterns the
// peaks show, which line gives the gain correction, and whether a peak is
// left that none of the confirmed nuclides explains.

#include "analysis/stab.h"
#include "analysis/peak_util.h"
#include "link/log.h"

#include <cmath>
#include <cstring>

// Recognises line patterns of natural background, cesium and fallout in a peak list and derives
// the gain correction from one reference line. find_natural_stab sorts the peaks by descending
// position, runs the checks in a fixed order where bits already found suppress later ones, chooses
// one expected/found pair, and then looks for a peak left unexplained. The checks rest mostly on
// ratios of positions, in which a pure gain shift cancels. A failing check returns 0 and leaves
// expected and found untouched. Several checks take the first singlet as the highest one, so
// calling them directly requires the same sort.
const float known_nuclides[48] = {
    596, 747, 0, 0, 0, 0, 0, 0, 0,                          // U/Th
    583, 609, 727, 935, 1595, 2104, 2615, 0, 0,             // Th
    609, 768, 1120, 1240, 1310, 1385, 1760, 2204, 2447,     // U
    32, 662, 0, 0, 0, 0, 0, 0, 0,                           // Cs
    1460, 0, 0, 0, 0, 0, 0, 0, 0,                           // K
    0, 0, 0,
};

namespace {

// Converts between energy and channel with a private copy of the calibration. The array holds the
// constant term first, while the conversion functions take the quadratic term first, hence the
// reversed arguments.
struct cal {
    float a0, a1, a2;
    explicit cal(const float *c) : a0(c[0]), a1(c[1]), a2(c[2]) {}
    float ch(float E) const { return ene2ch(E, a2, a1, a0); }
    float E(float ch) const { return ch2ene(ch, a2, a1, a0); }
};

// A zero divisor yields 0 instead of infinity, and 0 lies outside the gain windows used below.
inline float ratio(float a, float b) { return b != 0 ? a / b : 0.0f; }

void header(const char *tag, const char *name)
{
    log_write(tag, "%s ______________________________\n", name);
}

void confirmed(const char *tag, const char *what, const cal &c, float expected, float found)
{
    log_write(tag, "%s confirmed, selected %.1f(%.1fch) peak, found on %.1f(%.1fch)\n", what,
              c.E(expected), expected, c.E(found), found);
    // Expected channel 105 found at 100 is logged as a correction of 5.00%.
    log_write(tag, "cor gain=%.2f%%\n", (ratio(expected, found) - 1) * 100);
}

// A confirmed pattern: its line gives the gain correction.
int accept_line(const char *tag, const char *what, const cal &c, float e, float f, float *expected, float *found,
           int bits)
{
    *expected = e;
    *found = f;
    confirmed(tag, what, c, *expected, *found);
    return bits;
}

// Peak whose ratio x / position is closest to nominal within [lo, hi] x nominal.
bool ratio_peak(const char *tag, float x, const XP_peak *p, int n, float nominal, float lo,
                float hi, int singlets_only, int *index, float *r)
{
    log_write(tag, "Looking for peak with ratio %.2f\n", nominal);
    if (find_peak_with_closest_ratio(r, index, x, p, n, nominal, lo * nominal, hi * nominal,
                                     singlets_only) &&
        *index >= 0)
        return true;
    log_write(tag, "Not found.\n");
    return false;
}

// The first singlet, when its energy says Th 2615 keV.
bool thorium_candidate(const char *tag, const XP_peak *p, int n, const cal &c, float *P)
{
    // Must come first: find_singlet_index returns 0 both for a singlet at index 0 and for a list
    // without singlets.
    if (get_num_singlets(p, n) == 0) return false;
    int i = find_singlet_index(p, n, 0);
    // The window is wide because the gain is not corrected yet: it runs from about 0.76 to 1.15
    // times 2615 keV. In a sorted list only the highest singlet is tried, so one above 3000 keV
    // ends the search.
    if (!(p[i].energy >= 2000 && p[i].energy <= 3000)) return false;
    *P = p[i].position;
    log_write(tag, "Probably found Th 2615(unlin %.1f) peak, pp=%.1f\n", 3 * c.ch(2615), *P);
    return true;
}

// E serves only the log text. The match depends on nominal, which callers derive from the same
// energy, so the two must be kept in step.
bool found_line(const char *tag, const char *line, float E, float x, const XP_peak *p, int n,
                const cal &c, float nominal, float lo, float hi, int singlets_only)
{
    int idx;
    float r;
    if (!ratio_peak(tag, x, p, n, nominal, lo, hi, singlets_only, &idx, &r)) return false;
    log_write(tag, "Found %s(unlin %.1f) peak, ratio=%.2f(%.2fnom), pp=%.1f\n", line, 3 * c.ch(E), r,
              nominal, p[idx].position);
    return true;
}

} // namespace

int check_uranium_thorium(XP_peak *peaks, int count, const float calib[3], float *expected, float *found)
{
    cal c(calib);
    header("ANAL_UTH", "Uranium/Thorium");
    float P;
    if (thorium_candidate("ANAL_UTH", peaks, count, c, &P)) {
        float th = c.ch(2615);
        int idx;
        float r;
        // With channels proportional to energy this is 2615 / 596 = 4.388, and the 3% tolerance
        // accepts about 4.256 to 4.519. Doublets are admitted, since 596 keV stands for the merged
        // 583 and 609 keV lines.
        float nom = ratio(th, c.ch(596));
        if (ratio_peak("ANAL_UTH", P, peaks, count, nom, 0.97f, 1.03f, 0, &idx, &r)) {
            log_write("ANAL_UTH", "Found U/Th dublet 596(unlin %.1f) peak, ratio=%.2f(%.2fnom), pp=%.1f\n",
                      3 * c.ch(596), r, nom, peaks[idx].position);
            bool u1760 = found_line("ANAL_UTH", "U 1760", 1760, P, peaks, count, c,
                                    ratio(th, c.ch(1760)), 0.98f, 1.02f, 0);
            bool u1120 = found_line("ANAL_UTH", "U 1120", 1120, P, peaks, count, c,
                                    ratio(th, c.ch(1120)), 0.98f, 1.02f, 1);
            // One further uranium line is enough. The result carries both the Th and U bits, so
            // the separate thorium and uranium checks are skipped afterwards.
            if (u1760 || u1120)
                return accept_line("ANAL_UTH2", "Uranium/Thorium", c, th, P, expected, found,
                                   STAB_UTH | STAB_TH | STAB_U | STAB_REF_TH);
        }
    }
    log_write("ANAL_UTH3", "Uranium/Thorium not confirmed.\n");
    return 0;
}

int check_thorium(XP_peak *peaks, int count, const float calib[3], float *expected, float *found)
{
    cal c(calib);
    header("ANAL_UTH", "Thorium");
    float P;
    if (thorium_candidate("ANAL_TH", peaks, count, c, &P)) {
        float th = c.ch(2615);
        bool t583 = found_line("ANAL_TH", "Th 583", 583, P, peaks, count, c, ratio(th, c.ch(583)),
                               0.98f, 1.02f, 0);
        // The 1595 keV line is searched only when 583 keV failed; either one confirms the
        // candidate.
        bool t1595 = !t583 && found_line("ANAL_TH", "Th 1595", 1595, P, peaks, count, c,
                                         ratio(th, c.ch(1595)), 0.98f, 1.02f, 1);
        if (t583 || t1595)
            return accept_line("ANAL_TH2", "Thorium", c, th, P, expected, found, STAB_TH | STAB_REF_TH);
    }
    log_write("ANAL_TH3", "Thorium not confirmed.\n");
    return 0;
}

int check_uranium(XP_peak *peaks, int count, const float calib[3], float *expected, float *found)
{
    cal c(calib);
    header("ANAL_UTH", "Uranium");
    int cand, n;
    float u = c.ch(1760);
    // The strongest singlet between 1400 and 2200 keV is taken as the 1760 keV line at first.
    if (find_max_peak_in_range(&cand, &n, peaks, count, c.ch(1400), c.ch(2200), 1)) {
        // A strong potassium peak at 1460 keV also lies in that window and can be picked by
        // mistake. The second attempt therefore takes the singlet nearest to the expected 1760 keV
        // channel, which may turn out to be the same peak again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt == 1) {
                int f;
                if (!find_closest_peak_in_range(&cand, &f, peaks, count, u, 1)) break;
            }
            float P = peaks[cand].position;
            log_write("ANAL_U", "Probably found U 1760(unlin %.1f) peak, pp=%.1f\n", 3 * u, P);
            bool u609 = found_line("ANAL_U", "U 609", 609, P, peaks, count, c, ratio(u, c.ch(609)),
                                   0.98f, 1.02f, 0);
            bool u1120 = u609 && found_line("ANAL_U", "U 1120", 1120, P, peaks, count, c,
                                            ratio(u, c.ch(1120)), 0.98f, 1.02f, 1);
            // Both partner lines are required here, whereas the thorium check is content with one.
            if (u609 && u1120)
                return accept_line("ANAL_U2", "Uranium", c, u, P, expected, found, STAB_U | STAB_REF_U);
        }
    } else {
        log_write("ANAL_U", "No peak in range.\n");
    }
    log_write("ANAL_U3", "Uranium not confirmed.\n");
    return 0;
}

int check_cesium(XP_peak *peaks, int count, const float calib[3], float *expected, float *found)
{
    cal c(calib);
    header("ANAL_UTH", "Cesium");
    // The number of singlets in the whole list, not just near 662 keV, selects the case below.
    int S = get_num_singlets(peaks, count);
    int cand, n;
    float cs = c.ch(662);
    int bits = 0;
    float f = 0;
    if (!find_max_peak_in_range(&cand, &n, peaks, count, c.ch(550), c.ch(720), 1)) {
        log_write("ANAL_CS", "No peak in range.\n");
    } else if (n != 1) {
        log_write("ANAL_CS", "Too many strange peaks.\n");
    } else if (!(peaks[cand].area > 100)) {
        // The negated comparison also turns away an area that is NaN.
        log_write("ANAL_CS", "Peak too small.\n");
    } else if (S == 1) {
        float P = peaks[cand].position;
        float g = ratio(cs, P);
        log_write("ANAL_CS", "Found one peak, assuming Cs 662(unlin %.1f) peak, pp=%.1f\n", 3 * cs, P);
        // A lone peak has no partner to form a ratio with, so its absolute position must lie
        // within 5% of the expected channel.
        if (g >= 0.95f && g <= 1.05f) {
            log_write("ANAL_CS", "Gain shift in range.\n");
            f = P;
            bits = STAB_CS | STAB_REF_CS;
        } else {
            log_write("ANAL_CS", "Gain shift too high.\n");
        }
    } else if (S == 2) {
        // In the sorted list s1 is the singlet at the higher channel, so r is at least 1 for
        // positive positions.
        const XP_peak &s1 = peaks[find_singlet_index(peaks, count, 0)];
        const XP_peak &s2 = peaks[find_singlet_index(peaks, count, 1)];
        float r = ratio(s1.position, s2.position);
        if (cand == 1) {
            // The first singlet is K-40 above the 662 keV line.
            float nom = ratio(c.ch(1460), cs);
            if (r >= 0.98f * nom && r <= 1.02f * nom) {
                log_write("ANAL_CS", "Found K/Cs 1460(unlin %.1f) peak, ratio=%.4f(%.4fnom), pp=%.1f\n",
                          3 * c.ch(1460), r, nom, s2.position);
                f = s2.position;
                bits = STAB_CS | STAB_K | STAB_REF_CS;
            }
        } else if (r > 5) {
            // The second singlet is the 32 keV X-ray.
            float nom = ratio(cs, c.ch(32));
            log_write("ANAL_CS", "Found Cs/Cs 32(unlin %.1f) peak, ratio=%.4f(%.4fnom), pp=%.1f\n",
                      3 * c.ch(32), r, nom, s1.position);
            float g = ratio(cs, s1.position);
            // Either test is enough: the 662 to 32 keV ratio within 4%, or the 662 keV peak itself
            // within 4% of its expected channel.
            if ((r >= 0.96f * nom && r <= 1.04f * nom) || (g >= 0.96f && g <= 1.04f)) {
                f = s1.position;
                bits = STAB_CS | STAB_REF_CS;
            } else {
                log_write("ANAL_K", "Too inaccurate and gain shift too high.\n");
            }
        }
    } else if (S == 3) {
        const XP_peak &s1 = peaks[find_singlet_index(peaks, count, 0)];
        const XP_peak &s2 = peaks[find_singlet_index(peaks, count, 1)];
        const XP_peak &s3 = peaks[find_singlet_index(peaks, count, 2)];
        float kcs = ratio(s1.position, s2.position), nom = ratio(c.ch(1460), cs);
        log_write("ANAL_CS", "Three peaks: Cs/Cs 32 ratio=%.4f(%.4fnom), K/Cs ratio=%.4f(%.4fnom)\n",
                  ratio(s2.position, s3.position), ratio(cs, c.ch(32)), kcs, nom);
        // The third peak only has to lie below channel 100; its ratio to the cesium line is logged
        // but not tested. The decision rests on K/Cs, about 1460 / 662 = 2.205 for a proportional
        // calibration, within 2%.
        if (s3.position < 100 && kcs >= 0.98f * nom && kcs <= 1.02f * nom) {
            f = s2.position;
            bits = STAB_CS | STAB_K | STAB_REF_CS;
        }
    }
    // Two singlets that fit neither case, or more than three, get here with no bits set.
    if (bits)
        return accept_line("ANAL_CS2", "Cesium", c, cs, f, expected, found, bits);
    log_write("ANAL_CS3", "Cesium not confirmed.\n");
    return 0;
}

int check_potassium_uranium_thorium(XP_peak *peaks, int count, const float calib[3], float *expected,
                                    float *found)
{
    cal c(calib);
    header("ANAL_KUTH", "K/U/Th");
    // This is 2615 / 1460. It and the ratios in the table below are plain energy quotients applied
    // to channel positions, without the calibration.
    const float thk = 1.7910959f;
    struct Try { float uE; float ratio; float low; int singlets; } tries[] = {
        {1760, 1.4857955f, 1000, 0}, {1120, 2.3348215f, 1000, 1}, {596, 4.3875837f, 400, 0}};
    // The entries are tried in order and the first fit ends the search. The lower limit applies to
    // all three peaks of a triple, so it has to drop to 400 keV for the 596 keV entry.
    for (const Try &t : tries) {
        int th, k, u;
        log_write("ANAL_KUTH", "Looking for peak with ratio %.2f\n", t.ratio);
        if (!find_peaks_with_ratio3(peaks, count, thk, t.ratio, c.ch(t.low), c.ch(3000), 0.98f, 1.02f,
                                    t.singlets, &th, &k, &u)) {
            log_write("ANAL_KUTH", "Not found.\n");
            continue;
        }
        *expected = c.ch(2615);
        *found = peaks[th].position;
        log_write("ANAL_KUTH2", "K/U/Th confirmed:Ratio=%.1f(%.1fnom)/%.1f(%.1fnom)/%.1f(%.1fnom)\n",
                  c.E(peaks[k].position), 1460.0, c.E(peaks[u].position), (double)t.uE,
                  c.E(peaks[th].position), 2615.0);
        log_write("ANAL_KUTH2", "Selected thorium %.1f(%.1fch) peak, found on %.1f(%.1fch)\n",
                  c.E(*expected), *expected, c.E(*found), *found);
        // The K bit set here also keeps the later potassium checks from running.
        return STAB_TH | STAB_U | STAB_K | STAB_REF_TH;
    }
    log_write("ANAL_KUTH3", "K/U/Th not confirmed.\n");
    return 0;
}

int check_potassium_uranium(XP_peak *peaks, int count, const float calib[3], float *expected, float *found)
{
    cal c(calib);
    header("ANAL_KU", "Potassium/Uranium");
    int ki, ui;
    float nom = ratio(c.ch(1460), c.ch(596));
    log_write("ANAL_KU", "Looking for peak with ratio %.2f\n", nom);
    // Exactly one pair must fit; two or more are treated like none, because it would be unclear
    // which peak is potassium.
    if (find_peaks_with_ratio2(peaks, count, nom, c.ch(420), c.ch(1830), 0.97f, 1.03f, 0, &ki, &ui) == 1) {
        float K = peaks[ki].position, U = peaks[ui].position;
        log_write("ANAL_KU", "Probably found U/K ratio=%.4f(%.4fnom)\n", ratio(K, U), nom);
        int idx;
        float r;
        // The lower peak U is the numerator in these searches, so the nominal ratios are below 1,
        // for example 609 / 1120 = 0.544.
        float n1120 = ratio(c.ch(609), c.ch(1120)), n1760 = ratio(c.ch(609), c.ch(1760));
        bool ok = false;
        if (ratio_peak("ANAL_KU", U, peaks, count, n1120, 0.97f, 1.03f, 0, &idx, &r)) {
            log_write("ANAL_KU", "K/U confirmed by 1120kev peak. Ratio=%.4f(%.4fnom)\n", r, n1120);
            ok = true;
        } else if (ratio_peak("ANAL_KU", U, peaks, count, n1760, 0.97f, 1.03f, 1, &idx, &r)) {
            log_write("ANAL_KU", "K/U confirmed by 1760kev peak. Ratio=%.4f(%.4fnom)\n", r, n1760);
            ok = true;
        } else {
            // Without a third line the unique pair still counts, provided the potassium peak lies
            // within 7% of its expected gain.
            float g = ratio(c.ch(1460), K);
            if (g >= 0.93f && g <= 1.07f) {
                log_write("ANAL_KU", "Peak within range,accepting as K/U.\n");
                ok = true;
            }
        }
        if (ok)
            return accept_line("ANAL_KU2", "Potassium", c, c.ch(1460), K, expected, found,
                               STAB_K | STAB_U | STAB_REF_K);
    } else {
        log_write("ANAL_KU", "Not found.\n");
    }
    log_write("ANAL_KU3", "Potassium not confirmed.\n");
    return 0;
}

int check_potassium(XP_peak *peaks, int count, const float calib[3], float *expected, float *found)
{
    cal c(calib);
    header("ANAL_UTH", "Potassium");
    int cand, n;
    float k = c.ch(1460);
    int bits = 0;
    if (!find_max_peak_in_range(&cand, &n, peaks, count, c.ch(900), c.ch(2400), 1)) {
        log_write("ANAL_K", "No peak in range.\n");
    } else if (n != 1) {
        log_write("ANAL_K", "Too many strange peaks.\n");
    } else {
        float P = peaks[cand].position;
        // The highest singlet of the list is tried as Th 2615, which may lie above the window that
        // produced the candidate.
        float P0 = peaks[find_singlet_index(peaks, count, 0)].position;
        float nom = ratio(c.ch(2615), k);
        int idx;
        float r;
        if (ratio_peak("ANAL_K", P0, peaks, count, nom, 0.98f, 1.03f, 1, &idx, &r)) {
            log_write("ANAL_K", "Th/K ratio=%.4f(%.4fnom)\n", r, nom);
            bits = STAB_TH | STAB_K | STAB_REF_K;
        } else {
            // This count includes doublets, so an unresolved peak in the window blocks the
            // single-peak assumption even though only one singlet was found.
            int all = find_peaks_in_range(nullptr, peaks, count, c.ch(900), c.ch(2400), 0);
            if (all != 1) {
                log_write("ANAL_K", "Too many strange peaks.\n");
            } else {
                log_write("ANAL_K", "Found one peak, assuming K 1460(unlin %.1f) peak, pp=%.1f\n", 3 * k, P);
                float g = ratio(k, P);
                // The gain window is wide: P may lie from about 0.67 to 1.37 times the expected
                // channel.
                if (g >= 0.73f && g <= 1.5f) {
                    log_write("ANAL_K", "Gain shift in range.\n");
                    bits = STAB_K | STAB_REF_K;
                } else {
                    log_write("ANAL_K", "Gain shift too high(%.3f).\n", g);
                }
            }
        }
        if (bits)
            return accept_line("ANAL_K2", "Potassium", c, k, P, expected, found, bits);
    }
    log_write("ANAL_K3", "Potassium not confirmed.\n");
    return 0;
}

int check_potassium_polonium(XP_peak *peaks, int count, const float calib[3], float *expected, float *found)
{
    cal c(calib);
    header("ANAL_KPO", "Potassium/Polonium");
    int a, b;
    log_write("ANAL_KPO", "Looking for peak with ratio %.2f\n", 1.52);
    // The nominal ratio is above 1, so a is the higher peak of the pair and serves as the
    // potassium reference.
    if (find_peaks_with_ratio2(peaks, count, 1.52f, c.ch(600), c.ch(2000), 0.95f, 1.05f, 0, &a, &b) > 0) {
        log_write("ANAL_KPO", "Found K/Po ratio=%.4f(%.4fnom)\n",
                  ratio(peaks[a].position, peaks[b].position), 1.52);
        // The window must hold these two peaks and no other, doublets included, or the pair is not
        // trusted.
        if (find_peaks_in_range(nullptr, peaks, count, c.ch(600), c.ch(2000), 0) == 2)
            return accept_line("ANAL_K2", "Potassium", c, c.ch(1460), peaks[a].position, expected, found,
                               STAB_KPO | STAB_REF_K);
        log_write("ANAL_KPO", "Too many strange peaks.\n");
    } else {
        log_write("ANAL_KPO", "Not found.\n");
    }
    log_write("ANAL_KPO3", "Potassium/Polonium not confirmed.\n");
    return 0;
}

int check_fuku(XP_peak *peaks, int count, const float calib[3], float *expected, float *found)
{
    cal c(calib);
    header("ANAL_F", "Fukushima");
    static const float nominal[6] = {796, 662, 605, 364, 230, 80};
    // Columns follow nominal. The rows ask for 796 with 662 keV, 796 with 605 keV, or 364 keV
    // alone.
    static const int rows[3][6] = {{1, 1, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0}};
    int lines[MATCH_MAX_PEAKS], idx[MATCH_MAX_PEAKS], row;
    // At least three lines must match although a row flags only one or two, so further lines have
    // to fit the neighbour ratios as well.
    int n = match_peak_pattern(nominal, &rows[0][0], 6, 3, peaks, count, 3, 0.97f, 1.03f, lines, idx,
                               calib, &row);
    if (n > 0) {
        log_write("ANAL_F2", "Fukushima confirmed, matched pattern:\n");
        for (int l = 0; l < n; ++l)
            log_write("ANAL_F2", "nominal %.1fkev found as %.1fkev\n", nominal[lines[l]],
                      c.E(peaks[idx[l]].position));
        // The wanted line is flagged in the matched row, so the loop below finds it. A change to
        // the rows must keep that true.
        int want = row == 2 ? 3 : 0;   // I-131 364 keV, else Cs-134 796 keV
        for (int l = 0; l < n; ++l) {
            if (lines[l] != want) continue;
            *expected = c.ch(nominal[want]);
            *found = peaks[idx[l]].position;
            log_write("ANAL_F2",
                      want == 3 ? "Selected iodine %.1f(%.1fch) peak, found on %.1f(%.1fch)\n"
                                : "Selected Cs-134  %.1f(%.1fch) peak, found on %.1f(%.1fch)\n",
                      c.E(*expected), *expected, c.E(*found), *found);
            return STAB_FU | STAB_REF_FU;
        }
    }
    log_write("ANAL_F3", "Fukushima not confirmed.\n");
    return 0;
}

// Sets to 0 each position that lies near a known line of a selected nuclide group; what stays
// nonzero is unexplained. Positions must be gain-corrected already, because they are compared with
// the channels the calibration expects.
void remove_nuclide_peaks(float positions[], int count, int mask, const float calib[3])
{
    if (!positions) return;
    cal c(calib);
    for (int i = 0; i < count; ++i) {
        float p = positions[i];
        if (p == 0) continue;
        float best = INFINITY, best_ch = 0, best_E = 0;
        for (int r = 0; r < 5; ++r) {
            // Bit r of the mask selects row r of the table, nine energies per row, so the row
            // order must match the pattern bits.
            if (!(mask & (1 << r))) continue;
            for (int k = 0; k < 9; ++k) {
                float E = known_nuclides[r * 9 + k];
                // Zeros only fill up a row and are not lines.
                if (E == 0) continue;
                float ch = c.ch(E), d;
                // The tolerance is 5% of the expected channel: a line at channel 500 explains a
                // peak at 510. Any match removes the peak; the closest one is kept for the log.
                if (peaks_equal(p, ch, 0.95f, 1.05f, &d) && d < best) {
                    best = d;
                    best_ch = ch;
                    best_E = E;
                }
            }
        }
        if (best < INFINITY) {
            log_write("ANAL_PP", "Peak %.1f identified as %.1f(%.1fkeV),error=%.2f%%\n", p, best_ch,
                      best_E, (ratio(p, best_ch) - 1) * 100);
            positions[i] = 0;
        }
    }
}

// Reorders the caller's peaks in place, so indices taken before the call no longer apply. The
// pattern is stored only when the result is STAB_OK; with STAB_SPURIOUS it stays 0, although
// expected and found are already set.
int find_natural_stab(XP_peak *peaks, int count, const float calib[3], float fwhm, float *expected,
                      float *found, int *pattern, unsigned flags)
{
    (void)fwhm;
    *expected = 0;
    *found = 0;
    *pattern = 0;
    if (count <= 0 || !peaks || !calib) return STAB_NO_PEAKS;

    // Exchange sort by descending position; equal positions keep their order.
    for (int i = 1; i < count; ++i) {
        XP_peak t = peaks[i];
        int j = i;
        while (j > 0 && peaks[j - 1].position < t.position) {
            peaks[j] = peaks[j - 1];
            --j;
        }
        peaks[j] = t;
    }
    // After the sort the cut drops the lowest channels, and it keeps the count within the
    // corrected array below.
    if (count > STAB_MAX_PEAKS) {
        log_write("ANAL_PP2", "%d peaks of the lowest channels not examined\n", count - STAB_MAX_PEAKS);
        count = STAB_MAX_PEAKS;
    }
    for (int i = 0; i < count; ++i) log_write("ANAL_PP2", "sorted %.1f\n", peaks[i].position);

    // Each group has its own expected/found pair, so a later check cannot overwrite the reference
    // of another group.
    struct slot { float e = 0, f = 0; } th, u, cs, k, fu;
    int pat = 0;
    pat |= check_uranium_thorium(peaks, count, calib, &th.e, &th.f);
    if (!(pat & STAB_TH)) pat |= check_thorium(peaks, count, calib, &th.e, &th.f);
    if (!(pat & STAB_U)) pat |= check_uranium(peaks, count, calib, &u.e, &u.f);
    if (!(pat & STAB_CS)) pat |= check_cesium(peaks, count, calib, &cs.e, &cs.f);
    // Runs whatever was found before; on success it replaces the thorium pair.
    pat |= check_potassium_uranium_thorium(peaks, count, calib, &th.e, &th.f);
    if (!(pat & STAB_K)) {
        pat |= check_potassium_uranium(peaks, count, calib, &k.e, &k.f);
        if (!(pat & STAB_K)) {
            if (flags & STAB_FLAG_KPO) pat |= check_potassium_polonium(peaks, count, calib, &k.e, &k.f);
            else pat |= check_potassium(peaks, count, calib, &k.e, &k.f);
        }
    }
    if (flags & STAB_FLAG_FALLOUT) pat |= check_fuku(peaks, count, calib, &fu.e, &fu.f);
    if (pat == 0) return STAB_NO_PATTERN;

    // Several reference bits can be set at once. The order of these tests is the priority:
    // thorium, uranium, cesium, potassium, then fallout.
    const slot *ref = (pat & STAB_REF_TH) ? &th : (pat & STAB_REF_U) ? &u : (pat & STAB_REF_CS) ? &cs
                    : (pat & STAB_REF_K) ? &k : (pat & STAB_REF_FU) ? &fu : nullptr;
    if (ref) {
        *expected = ref->e;
        *found = ref->f;
    }
    // A reference at channel 0 would give no ratio; leave the positions as found.
    float gain = *found != 0 ? *expected / *found : 1.0f;
    // Expected 800 and found 784 give a ratio of 1.020, which multiplies every position below.
    log_write("ANAL_PP2", "Gain correction ratio = %.3f\n", gain);
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += peaks[i].area;
    float avg = (float)(sum / count);
    log_write("ANAL_PP2", "Average peak areas:%.1f\n", avg);
    // A fallout pattern is accepted at once, without the search for unexplained peaks.
    if (pat & STAB_FU) {
        *pattern = pat;
        return STAB_OK;
    }

    cal c(calib);
    float corrected[STAB_MAX_PEAKS];
    for (int i = 0; i < count; ++i) {
        corrected[i] = peaks[i].position * gain;
        // Zero marks a peak as not to be reported, here because it lies below channel 175 after
        // correction.
        if (corrected[i] < 175.0f) corrected[i] = 0;
    }
    // Potassium lines are removed even when no check confirmed potassium, so a 1460 keV peak alone
    // does not count as unexplained.
    remove_nuclide_peaks(corrected, count, pat | STAB_K, calib);
    // Weak peaks are ignored: areas of 1000, 900 and 50 average 650, so the limit is 130 and the
    // last one is dropped.
    for (int i = 0; i < count; ++i)
        if (peaks[i].area < 0.2f * avg) corrected[i] = 0;
    for (int i = 0; i < count; ++i) {
        if (peaks[i].doublet != 0 || !(corrected[i] > 1)) continue;
        // In this mode a peak between 900 and 1000 keV is expected, but the table of known lines
        // has no polonium row to remove it.
        if ((flags & STAB_FLAG_KPO) && corrected[i] >= c.ch(900) && corrected[i] <= c.ch(1000)) continue;
        log_write("ANAL_PP2", "Unidentified peak pp=%.1f (corrected=%.1f)\n", peaks[i].position,
                  corrected[i]);
        return STAB_SPURIOUS;
    }
    *pattern = pat;
    return STAB_OK;
}
