/*
 * Computes detector efficiency as a quadratic in energy, within limits.
 */
#include "analysis/effi.h"

float effi_nai3x3_steel(int energy_keV)
{
    int E = energy_keV;
    if (E < 51 || E > 2699) return 0.0f;
    int E2 = E * E;
    return (float)((6e-8 * E2 - 1.57957e-4 * E + 0.126544) / 0.96);
}
