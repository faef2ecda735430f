#ifndef ORVANE_ANALYSIS_PEAK_UTIL_H
#define ORVANE_ANALYSIS_PEAK_UTIL_H

#include "analysis/XP_subr.h"

// Searches over lists of found peaks. Every output is set before the search
// (index -1 or 0, count 0). Range bounds are inclusive; low, high and x are
// channel positions; indices are list indices. With singlets_only, peaks whose
// doublet field is not 0 are skipped.

int peaks_equal(float found, float nominal, float low_factor, float high_factor, float *difference);
int get_num_singlets(const XP_peak *peaks, int n);
// Index of the k-th singlet (k from 0); with fewer singlets, their number.
int find_singlet_index(const XP_peak *peaks, int n, int k);
int find_peak_with_closest_ratio(float *ratio, int *index, float x, const XP_peak *peaks, int n,
                                 float target, float low, float high, int singlets_only);
int find_peaks_in_range(int *count, const XP_peak *peaks, int n, float low, float high,
                        int singlets_only);
int find_max_peak_in_range(int *index, int *count, const XP_peak *peaks, int n, float low,
                           float high, int singlets_only);
int find_closest_peak_in_range(int *index, int *found, const XP_peak *peaks, int n, float target,
                               int singlets_only);
int find_peaks_with_ratio2(const XP_peak *peaks, int n, float ratio, float low, float high,
                           float rmin, float rmax, int singlets_only, int *first, int *second);
int find_peaks_with_ratio3(const XP_peak *peaks, int n, float ratio12, float ratio13, float low,
                           float high, float rmin, float rmax, int singlets_only, int *first,
                           int *second, int *third);

#define MATCH_MAX_PEAKS 8    // peaks of the list taken into the pattern match
#define MATCH_MAX_LINES 12   // nominal lines a pattern table may have

// Which nominal lines (energies highest first, `count` of them) the first
// eight peaks stand for, and which of the `rows` pattern rows (count flags
// each) they complete. line_index and peak_index need room for
// MATCH_MAX_PEAKS entries. Returns the number of matched lines, or 0 (also
// when count is above MATCH_MAX_LINES); *row is -1 then.
int match_peak_pattern(const float *nominal, const int *rows_table, int count, int rows,
                       const XP_peak *peaks, int n, int min_lines, float rmin, float rmax,
                       int *line_index, int *peak_index, const float calib[3], int *row);

#endif
