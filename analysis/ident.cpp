// Nuclide identification: library lines matched against peak energies in a
// window that widens with energy; a first pass finds the candidate entries, a
// second gives each peak to the first candidate that claims it.

#include "analysis/ident.h"
#include "analysis/an_common.h"
#include "analysis/nuclib.h"
#include "analysis/nucname.h"
#include "link/log.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int kMaxMatches = 64;   // matched peaks kept per entry

// State shared by both passes. do_identify resets used, nnuc and naccepted at its start, so
// whatever a pass produced must be taken out before the next one runs.
struct ident_ctx {
    const XP_peak *peaks;
    int n;
    const void *lib;
    int size;
    float dose;
    ident_efficiency_fn eff;
    int options;
    // Peaks that later lines and entries of the current pass must skip.
    bool used[IDENT_MAX_INPUT_PEAKS];
    bool trace1, trace2;                         // whether "IDENT1" and "IDENT2" lines go anywhere
    char energy_text[IDENT_MAX_INPUT_PEAKS][16];   // "%.1f" of each peak's energy, for "IDENT2"
    // The extra slot guarantees room for the unidentified remainder even when every entry yields a
    // nuclide.
    ident_nuclide nuc[IDENT_MAX_ENTRIES + 1];   // pass-1 nuclides and the remainder
    int nnuc;
    int accepted[IDENT_MAX_ENTRIES];            // pass-0 entries
    int naccepted;
};

// The per-peak lines of one library line, collected and handed to the
// logger in few calls: formatting each of them on its own would cost far
// more than the matching itself.
struct peak_trace {
    char buf[4096];
    size_t len = 0;
    void add(const char *a, const char *b, const char *c)
    {
        size_t la = std::strlen(a), lb = std::strlen(b), lc = std::strlen(c);
        // The extra byte is for the terminator that flush() writes at buf[len]. The three strings
        // together must fit an empty buffer, as nothing is tested again after the flush.
        if (len + la + lb + lc + 1 > sizeof buf) flush();
        std::memcpy(buf + len, a, la);
        std::memcpy(buf + len + la, b, lb);
        std::memcpy(buf + len + la + lb, c, lc);
        len += la + lb + lc;
    }
    void flush()
    {
        if (!len) return;
        buf[len] = 0;
        log_write("IDENT2", "%s", buf);
        len = 0;
    }
};

void clear_nuclide(ident_nuclide *r)
{
    std::memset(r, 0, sizeof *r);
    // Unused index slots hold IDENT_NO_PEAK, since 0 is a valid peak index.
    std::memset(r->peaks, IDENT_NO_PEAK, sizeof r->peaks);
}

// Adds a peak index to a nuclide's list; false when the list is full.
bool add_index(ident_nuclide *r, int k)
{
    if (r->npeaks >= IDENT_MAX_NUCLIDE_PEAKS) return false;
    // The cast loses nothing: indices stay below IDENT_MAX_INPUT_PEAKS, which identify asserts to
    // be no larger than IDENT_NO_PEAK.
    r->peaks[r->npeaks++] = (uint8_t)k;
    return true;
}

float window_half_width(float E)
{
    float sq = (float)std::sqrt(E);
    float t = (float)(1.672 * sq);
    return (float)(0.25 * t + 0.02 * E);
}

// Runs one pass over the library indices in list. Pass 0 fills c.accepted and leaves the matched
// peaks open to other entries; pass 1 fills c.nuc and reserves them, so the order of list decides
// which entry gets a contested peak.
void do_identify(ident_ctx &c, int pass, const int *list, int nlist)
{
    std::memset(c.used, 0, sizeof c.used);
    c.nnuc = 0;
    c.naccepted = 0;
    log_write("IDENT1", "\nPass:%d\n", pass);
    for (int li = 0; li < nlist; ++li) {
        int index = list[li];
        const nuclide_entry *e = get_nuclide(c.lib, c.size, index);
        if (!e || e->tag != NUCLIB_ENTRY_TAG) continue;
        // An entry that needs no line would be accepted without a peak.
        if (e->required <= 0) continue;
        if (c.trace1) {
            char name[NUCLIDE_NAME_SIZE], type[NUCLIDE_TYPE_SIZE];
            get_nuclide_name(e->code, name);
            get_nuclide_type(e->code, type);
            log_write("IDENT1", "%s %s  %d\n", name, type, index);
        }

        peak_trace trace;
        int mpeak[kMaxMatches], mline[kMaxMatches];
        int nm = 0, lost = 0, counted = 0, u = 1;
        for (int j = 0; j < e->lines; ++j) {
            nuclide_line line = nuclide_get_line(e, j);
            if (line.energy == 0) continue;
            // The sign of a stored energy is a flag: negative marks a mandatory line, and the
            // magnitude is the energy.
            float E = std::fabs(line.energy);
            bool mandatory = line.energy < 0;
            if (mandatory) u = 0;
            float w = window_half_width(E);
            log_write("IDENT1", "\nget_lohi:%f %f", E, w);
            char window[64] = "";
            if (c.trace2) log_format(window, sizeof window, "lo=%.1f hi=%.1f,energy=", E - w, E + w);
            bool first = true;
            for (int k = 0; k < c.n; ++k) {
                if (c.used[k]) continue;
                float pe = c.peaks[k].energy;
                bool in = E - w <= pe && pe <= E + w;
                if (c.trace2) trace.add(window, c.energy_text[k], in ? "  In range.\n" : "\n");
                if (in) {
                    // The first peak in input order stands for the line and is only recorded,
                    // because the entry may still be rejected. Further peaks in the same window
                    // are marked used at once.
                    if (first) {
                        first = false;
                        if (nm < kMaxMatches) {
                            mpeak[nm] = k;
                            mline[nm] = j;
                            ++nm;
                        } else {
                            ++lost;
                        }
                        // Only the first e->counted lines help to reach e->required; a match on a
                        // later line still adds its area.
                        if (j < e->counted) ++counted;
                    } else {
                        c.used[k] = true;
                    }
                    if (mandatory) u = 1;
                }
            }
            trace.flush();
        }
        if (lost) log_write("IDENT1", "%d matched peaks dropped!\n", lost);
        if (!(counted >= e->required && u == 1)) continue;
        log_write("IDENT1", "Nuclide match[%d/%d]\n", counted, e->required);

        // Each peak is weighted by the intensity of the line it matched; a
        // line without intensity adds its area but no weighted share.
        double area_sum = 0, W = 0, S = 0, SI = 0;
        for (int m = 0; m < nm; ++m) {
            const XP_peak &p = c.peaks[mpeak[m]];
            double A = (float)p.area;
            double I = nuclide_get_line(e, mline[m]).intensity;
            area_sum += A;
            if (I == 0) continue;
            W += A / I;
            if (c.eff) {
                double H = c.eff(an::to_int(p.energy));
                if (H != 0) {
                    S += A / H;
                    SI += I;
                    log_write("IDENT1", "Peak_activity %8.0f\n", A / I / H);
                }
            }
        }
        // Dividing the sums weights each line's activity by its intensity: A / H of 100 at
        // intensity 10 and 300 at intensity 20 give 400 / 30 = 13.3, where a plain mean of 10 and
        // 15 would be 12.5. SI stays 0 without an efficiency function.
        double activity = SI != 0 ? S / SI : 0.0;
        log_write("IDENT1", "Peak_activity_AVG %8.0f\n", activity);

        if (pass == 0) {
            if (c.naccepted < IDENT_MAX_ENTRIES) c.accepted[c.naccepted++] = index;
            continue;
        }
        ident_nuclide rec;
        clear_nuclide(&rec);
        rec.code = e->code;
        rec.area_sum = (float)area_sum;
        rec.weighted = (float)(W * e->factor);
        rec.activity = (float)activity;
        int dropped = 0;
        for (int m = 0; m < nm; ++m) {
            // Reserving the peaks here keeps them from every later entry in the list and out of
            // the unknown area below.
            c.used[mpeak[m]] = true;
            if (!add_index(&rec, mpeak[m])) ++dropped;
        }
        int into = -1;
        // Several library entries may carry the same code; their areas and peak lists are joined
        // into one result.
        for (int i = 0; i < c.nnuc; ++i)
            if (c.nuc[i].code == rec.code) into = i;
        if (into >= 0) {
            ident_nuclide &o = c.nuc[into];
            o.area_sum += rec.area_sum;
            o.weighted += rec.weighted;
            for (int m = 0; m < rec.npeaks; ++m)
                if (!add_index(&o, rec.peaks[m])) ++dropped;
        } else if (c.nnuc < IDENT_MAX_ENTRIES) {
            c.nuc[c.nnuc++] = rec;
        }
        if (dropped) log_write("IDENT1", "%d peak indices dropped!\n", dropped);
    }

    if (pass == 1) {
        double total = 0, unknown = 0;
        for (int k = 0; k < c.n; ++k) {
            total += c.peaks[k].area;
            // The neutron pseudo-peak is no gamma line, so it never counts as unknown area.
            if (!c.used[k] && c.peaks[k].energy != NUCLIB_NEUTRON_ENERGY) unknown += c.peaks[k].area;
        }
        log_write("IDENT2", "Spectrum dose:%.3f\n", c.dose);
        if (unknown > 0) {
            double ratio = total > 0 ? unknown / total : 1.0;
            log_write("IDENT2", "Unknown/total area ratio:%.3f\n", ratio);
            bool suppress = false;
            if (c.options & 1) {
                log_write("IDENT2", "Trying to suppress unknown nuclide\n");
                // An unknown area of 50 in a total of 1000 is a ratio of 0.05 and is suppressed. A
                // dose between 0 and 150 suppresses any ratio, while a dose of exactly 0 does not.
                if (ratio < 0.1 || (0 < c.dose && c.dose < 150)) suppress = true;
            }
            if (!suppress) {
                ident_nuclide &r = c.nuc[c.nnuc++];
                clear_nuclide(&r);
                r.code = NUCLIDE_CODE_UNIDENTIFIED;
                // No line was matched, so there is no intensity to weight by and both sums are the
                // plain area.
                r.area_sum = r.weighted = (float)unknown;
                int dropped = 0;
                for (int k = 0; k < c.n; ++k)
                    if (!c.used[k] && !add_index(&r, k)) ++dropped;
                if (dropped) log_write("IDENT2", "%d peak indices dropped!\n", dropped);
            }
        }
    }
    log_write("IDENT1", "Nuclides found:%d\n", pass == 0 ? c.naccepted : c.nnuc);
}

} // namespace

// Validates the input, runs both passes, sorts the nuclides and copies them with the peaks into
// out. Returns the number of nuclides kept, -1 for unusable input, or 0 when the library has more
// than IDENT_MAX_ENTRIES entries.
int identify(const XP_peak *peaks, int npeaks, const void *library, int library_size, float dose,
             ident_result *out, ident_efficiency_fn efficiency, int options)
{
    if (!out) return -1;
    // Cleared before the other checks, so a refused call leaves an empty result.
    std::memset(out, 0, sizeof *out);
    if (npeaks <= 0 || !peaks) return -1;
    // The library must pass this check before its count is read below.
    if (nuclib_check_library(library, library_size) != 1) {
        log_write("IDENT1", "Wrong nuclide table!\n");
        return -1;
    }
    int count = static_cast<const nuclide_library *>(library)->count;
    // The index arrays all, candidates and c.accepted hold IDENT_MAX_ENTRIES each.
    if (count > IDENT_MAX_ENTRIES) return 0;

    static_assert(IDENT_MAX_INPUT_PEAKS <= IDENT_NO_PEAK, "peak indices must fit a byte");
    // The limit also bounds c.used and c.energy_text, which are indexed by peak.
    if (npeaks > IDENT_MAX_INPUT_PEAKS) {
        log_write("IDENT2", "%d peaks dropped!\n", npeaks - IDENT_MAX_INPUT_PEAKS);
        npeaks = IDENT_MAX_INPUT_PEAKS;
    }
    ident_ctx c;
    c.peaks = peaks;
    c.n = npeaks;
    c.lib = library;
    c.size = library_size;
    c.dose = dose;
    c.eff = efficiency;
    c.options = options;
    c.trace1 = log_wanted("IDENT1") != 0;
    c.trace2 = log_wanted("IDENT2") != 0;
    // Formatted once here because the trace repeats each energy for many lines; the text is read
    // only under the same trace2 flag.
    if (c.trace2) {
        for (int k = 0; k < npeaks; ++k) log_format(c.energy_text[k], sizeof c.energy_text[k], "%.1f", peaks[k].energy);
    }

    int all[IDENT_MAX_ENTRIES];
    for (int i = 0; i < count; ++i) all[i] = i;
    do_identify(c, 0, all, count);
    int candidates[IDENT_MAX_ENTRIES];
    // Saved now, because the second pass resets naccepted.
    int ncand = c.naccepted;
    std::memcpy(candidates, c.accepted, sizeof(int) * ncand);
    do_identify(c, 1, candidates, ncand);

    // Largest area first; equal sums keep their order.
    for (int i = 1; i < c.nnuc; ++i) {
        // The unidentified remainder is sorted along with the nuclides, so it may come first.
        ident_nuclide t = c.nuc[i];
        int j = i;
        while (j > 0 && c.nuc[j - 1].area_sum < t.area_sum) {
            c.nuc[j] = c.nuc[j - 1];
            --j;
        }
        c.nuc[j] = t;
    }
    // Cutting after the sort drops the smallest areas.
    int keep = c.nnuc < IDENT_MAX_NUCLIDES ? c.nnuc : IDENT_MAX_NUCLIDES;
    if (c.nnuc > keep) log_write("IDENT1", "%d nuclides dropped!\n", c.nnuc - keep);
    for (int i = 0; i < keep; ++i) out->nuclide[i] = c.nuc[i];
    out->nnuclides = keep;

    // Peaks keep their input order, so index k in a nuclide's list refers to out->peak[k]; an
    // index of out->npeaks or more has no copy there.
    int np = npeaks < IDENT_MAX_PEAKS ? npeaks : IDENT_MAX_PEAKS;
    for (int k = 0; k < np; ++k) {
        const XP_peak &p = peaks[k];
        ident_peak &d = out->peak[k];
        d.position = p.position;
        d.amplitude = p.amplitude;
        d.energy = p.energy;
        d.area = (float)p.area;
        d.fwhm = p.fwhm;
        // Clamped before narrowing: 40000 becomes 32767 instead of wrapping to a negative channel.
        d.left = (int16_t)(p.left < -32768 ? -32768 : p.left > 32767 ? 32767 : p.left);
        d.right = (int16_t)(p.right < -32768 ? -32768 : p.right > 32767 ? 32767 : p.right);
        d.bg_a0 = p.bg_a0;
        d.bg_a1 = p.bg_a1;
        d.doublet = (int8_t)(p.doublet < -128 ? -128 : p.doublet > 127 ? 127 : p.doublet);
    }
    out->npeaks = np;
    return keep;
}

// Appends a pseudo-peak that carries a neutron count through the peak list. Nothing changes when
// the list is full or an argument is missing.
void identify_add_neutrons(XP_peak *peaks, int *count, int max, int counts, int time)
{
    if (!peaks || !count || *count < 0 || *count >= max) return;
    XP_peak &p = peaks[*count];
    std::memset(&p, 0, sizeof p);
    p.energy = NUCLIB_NEUTRON_ENERGY;
    // roi and bg are reused for the raw count and its time; area stays 0, so the entry adds
    // nothing to area sums.
    p.roi = counts;
    p.bg = time;
    // The division is in integers, so 7 counts over a time of 2 give 3. Widening to long long
    // keeps INT_MIN / -1 from overflowing.
    p.amplitude = time != 0 ? (float)((long long)counts / time) : 0.0f;
    ++*count;
}
