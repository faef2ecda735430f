#ifndef ORVANE_ANALYSIS_EFFI_H
#define ORVANE_ANALYSIS_EFFI_H

// Detector efficiency and dose weighting tables.

// Full-energy efficiency of a 3 x 3 inch NaI detector in a steel housing;
// 0 outside 51..2699 keV.
float effi_nai3x3_steel(int energy_keV);

#define EFFI_GROUPS 256   // groups of four channels of a 1024-channel spectrum

// Spectrum-to-dose weights of a 2 x 2 inch NaI detector, one per group of
// four channels (about 12 keV at 3 keV per channel).
extern const float effi_nai_2x2[EFFI_GROUPS];

#endif
