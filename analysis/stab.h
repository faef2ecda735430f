#ifndef ORVANE_ANALYSIS_STAB_H
#define ORVANE_ANALYSIS_STAB_H

#include "analysis/XP_subr.h"

// Stabilisation analysis: the gain correction (nominal / found channel of a
// reference line) from the peaks of a natural-background spectrum or of a
// check source.

// Pattern word (also reported by the instruments' stabilisation logs).
#define STAB_UTH 0x001        // U/Th doublet at 596 keV confirmed
#define STAB_TH 0x002         // thorium series confirmed
#define STAB_U 0x004          // uranium series confirmed
#define STAB_CS 0x008         // Cs-137 confirmed
#define STAB_K 0x010          // K-40 confirmed
#define STAB_REF_TH 0x020     // reference line: Th 2615 keV
#define STAB_REF_U 0x040      // reference line: U 1760 keV
#define STAB_REF_CS 0x080     // reference line: Cs 662 keV
#define STAB_REF_K 0x100      // reference line: K 1460 keV
#define STAB_FU 0x200         // fallout pattern confirmed
#define STAB_REF_FU 0x400     // reference line: a fallout line
#define STAB_KPO 0x800        // K/Po pair confirmed

// Result codes (one list for the console and the instruments' logs).
#define STAB_OK 0
#define STAB_HV_CHANGED -1
#define STAB_SPURIOUS -2
#define STAB_NO_PATTERN -3
#define STAB_NO_PEAKS -4
#define STAB_CALIB_ERROR -5
#define STAB_TIMEOUT -6
#define STAB_TEMP_RECOVERY -7
#define STAB_DEVICE_STARTED -8
#define STAB_EXTERNAL_CHANGE -9

// flags of find_natural_stab
#define STAB_FLAG_FALLOUT 0x1
#define STAB_FLAG_KPO 0x2

#define STAB_MAX_PEAKS 20     // peaks of the sorted list that are examined

// Five rows of nine energies (keV) and three zeros; row r belongs to pattern bit 1 << r.
extern const float known_nuclides[48];

// Sorts the peaks in place by descending position, then runs the pattern
// checks. Returns a result code; on 0 and -2 expected / found are the
// nominal and found channel of the reference line; pattern is set on 0 only.
// Lists longer than 20 peaks: the 20 highest in channel are examined.
int find_natural_stab(XP_peak *peaks, int count, const float calib[3], float fwhm, float *expected,
                      float *found, int *pattern, unsigned flags);

// The checks: pattern bits when confirmed (expected / found then written), else 0.
int check_uranium_thorium(XP_peak *peaks, int count, const float calib[3], float *expected, float *found);
int check_thorium(XP_peak *peaks, int count, const float calib[3], float *expected, float *found);
int check_uranium(XP_peak *peaks, int count, const float calib[3], float *expected, float *found);
int check_cesium(XP_peak *peaks, int count, const float calib[3], float *expected, float *found);
int check_potassium_uranium_thorium(XP_peak *peaks, int count, const float calib[3], float *expected,
                                    float *found);
int check_potassium_uranium(XP_peak *peaks, int count, const float calib[3], float *expected, float *found);
int check_potassium(XP_peak *peaks, int count, const float calib[3], float *expected, float *found);
int check_potassium_polonium(XP_peak *peaks, int count, const float calib[3], float *expected, float *found);
int check_fuku(XP_peak *peaks, int count, const float calib[3], float *expected, float *found);

// Sets to 0 every position that a line of the known_nuclides rows selected
// by mask bits 0-4 explains (within 5 %).
void remove_nuclide_peaks(float positions[], int count, int mask, const float calib[3]);

// Check-source finders: 0 found, -3 not. The nominal scale is
// 3 x 1024 / channels keV per channel; channels of 0 or less give -3.
int find_cobalt(XP_peak *peaks, int count, int channels, float *expected, float *found,
                float *expected2, float *found2, int *pattern, float min_area);
int find_cesium(XP_peak *peaks, int count, int channels, float *expected, float *found,
                float *expected2, float *found2, float *fwhm, int *pattern, float min_area,
                float min_area2, int with_x_ray);
int find_americium_cesium(XP_peak *peaks, int count, int channels, float *expected, float *found,
                          float *expected2, float *found2, float *fwhm, int *pattern,
                          float min_area, float min_area2);

#endif
