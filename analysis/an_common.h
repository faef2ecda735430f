#ifndef ORVANE_ANALYSIS_AN_COMMON_H
#define ORVANE_ANALYSIS_AN_COMMON_H

// Small helpers shared by the analysis sources (not part of the public API).

#include <cmath>
#include <cstdint>
#include <climits>

namespace an {

// Float to int as a C cast would give for values in range; NaN gives 0 and
// values beyond the int range saturate, so no conversion is undefined.
inline int to_int(double v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return (int)v;
}

// Nearest integer, halves away from zero, saturating like to_int.
inline int round_int(double v)
{
    if (!(v == v)) return 0;
    return to_int(v < 0 ? v - 0.5 : v + 0.5);
}

inline bool finite(double v) { return std::isfinite(v); }

// Gauss-Jordan elimination with full pivoting on an n x n system (n <= 7).
// Solves a x = b in place (b receives x). Returns 0, or -1 when singular: a
// column chosen twice or a pivot below 1e-30.
int gauss_jordan(double a[7][7], double b[7], int n);

} // namespace an

#endif
