#ifndef ORVANE_SPECTRUM_DOSE_UTILS_H
#define ORVANE_SPECTRUM_DOSE_UTILS_H

#include <QString>

// Dose unit types: 0 gray, 1 sievert, 2 roentgen, 3 rem; values in nanogray.

// A dose or dose rate with a unit prefix chosen by magnitude: the number and
// the unit ("nGy", "µSv", "mrem", "µR", "R" ...) go to separate texts. in_sv
// non-zero: a sievert value is already in sievert (no 1.142 factor).
// Null text pointers are ignored.
void formatDose(float value, int type, QString *number, QString *unit, int in_sv);

// A value with the fixed nano unit of its type ("nGy", "nSv", "µR", "nrem"), no
// factor, no scaling; an unknown type leaves the unit text as it is.
void formatDoseMain(float value, int type, QString *number, QString *unit);

#endif
