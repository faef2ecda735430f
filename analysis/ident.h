#ifndef ORVANE_ANALYSIS_IDENT_H
#define ORVANE_ANALYSIS_IDENT_H

#include "analysis/XP_subr.h"

#include <cstdint>

// Nuclide identification: which entries of a nuclide library explain the
// found peaks.

#define IDENT_MAX_PEAKS 25          // peaks copied into the result
#define IDENT_MAX_NUCLIDES 10       // nuclides in the result
#define IDENT_MAX_NUCLIDE_PEAKS 25  // peak indices per nuclide
#define IDENT_MAX_INPUT_PEAKS 255   // peaks taken into the matching (indices fit a byte)
#define IDENT_MAX_ENTRIES 128       // library entries examined
#define IDENT_NO_PEAK 0xFF

// In-memory result records (natural alignment; not a file or device layout).
struct ident_peak {
    float position;
    float amplitude;
    float energy;
    float area;
    float fwhm;
    int16_t left;
    int16_t right;
    float bg_a0;
    float bg_a1;
    int8_t doublet;
    int8_t reserved[3];
};
struct ident_nuclide {
    int32_t code;          // nuclide code; 128 for the unidentified remainder
    float area_sum;        // sum of the areas of its peaks
    float weighted;        // factor x sum of (area / intensity of the matched line)
    float activity;        // sum(area / efficiency) / sum(intensity); 0 without efficiency
    int32_t npeaks;        // entries used in peaks[]
    uint8_t peaks[IDENT_MAX_NUCLIDE_PEAKS];   // indices in the caller's list; unused 0xFF
    uint8_t reserved[3];
};
struct ident_result {
    int32_t npeaks;        // peaks copied into peak[] (at most 25)
    int32_t nnuclides;     // nuclides in nuclide[] (at most 10)
    ident_peak peak[IDENT_MAX_PEAKS];
    ident_nuclide nuclide[IDENT_MAX_NUCLIDES];
};
static_assert(sizeof(ident_peak) == 36, "ident_peak");
static_assert(sizeof(ident_nuclide) == 48, "ident_nuclide");
static_assert(sizeof(ident_result) == 8 + 25 * 36 + 10 * 48, "ident_result");

typedef float (*ident_efficiency_fn)(int energy_keV);

// Identifies the peaks against a nuclide library image of library_size bytes
// (fixed or packed form). Returns the number of result nuclides; -1 when there
// are no peaks or the library fails its check; 0 when it has more than 128
// entries. Peaks beyond the 255th, nuclides beyond the 10 with the largest
// areas and peak indices beyond 25 per nuclide are dropped with a log line.
// options bit 0: suppress a small unidentified remainder.
int identify(const XP_peak *peaks, int npeaks, const void *library, int library_size, float dose,
             ident_result *out, ident_efficiency_fn efficiency, int options);

// Appends the neutron marker peak (energy 6666 keV) while *count < max.
void identify_add_neutrons(XP_peak *peaks, int *count, int max, int counts, int time);

#endif
