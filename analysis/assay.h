#ifndef ORVANE_ANALYSIS_ASSAY_H
#define ORVANE_ANALYSIS_ASSAY_H

#include <cstdint>

// K/U/Th assay with three energy windows and a 3 x 3 matrix.
//
// Spectrum record (32-bit integers): [0] total count, [1] pile-up, [2] live
// time (us, unsigned), [3] clock time (us), [4] channels n, counts from [5]
// on. Windows: keV, K low, K high, U low, U high, Th low, Th high; channel
// width (1024 / n) x 3 keV. Matrix: nine floats row-major, rows K, U, Th,
// columns the window rates, scaled by 100000.

#define ASSAY_HEADER_INTS 5
#define ASSAY_MAX_CHANNELS 1024
#define ASSAY_RECORD_INTS (ASSAY_HEADER_INTS + ASSAY_MAX_CHANNELS)   // 1029

// result: K, net K rate, U, net U rate, Th, net Th rate, dose.
// record_ints: the number of integers the record holds. 0, or -1 (result
// all 0) when the record's channel count is 0, above 1024 or beyond the
// record, or its live time is 0.
int assay_calc(const int32_t *spectrum, int record_ints, const float windows[6],
               const float background[3], const float matrix[9], const float dose_coef[3],
               float result[7]);

// Matrix from four pad spectra (K, U, Th, background pad; each record of
// record_ints integers), pad corrections (background last) and the pads'
// concentrations (rows K, U, Th, background pad; columns K, U, Th).
// 0, or -1 (matrix_out all 0) for a refused record, a live time of 0, or a
// singular pad design or sensitivity table.
int assay_calib(const int32_t *k_pad, const int32_t *u_pad, const int32_t *th_pad,
                const int32_t *bg_pad, int record_ints, const float windows[6],
                const float corrections[4], const float conc[4][3], float matrix_out[9]);

// Inverse of a row-major 3 x 3 matrix (adjugate over determinant). 0, or -1
// (out all 0) when the matrix is singular or too close to it.
int matinv(const float m[9], float out[9]);

#endif
