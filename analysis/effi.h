#ifndef ORVANE_ANALYSIS_EFFI_H
#define ORVANE_ANALYSIS_EFFI_H

// Detector efficiency and dose weighting tables.

// Full-energy efficiency of a 3 x 3 inch NaI detector in a steel housing;
// 0 outside 51..2699 keV.
float effi_nai3x3_steel(int energy_keV);

#endif
