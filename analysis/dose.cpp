/*
 * Turns spectrum or counter readings into dose rates and converts dose values between units; the
 * functions share no state.
 */
#include "analysis/dose.h"
#include "analysis/effi.h"

float dose_calc(const int32_t *counts, int channels, float factor, float time)
{
    if (!counts || channels <= 0 || !(time > 0)) return -1.0f;
    int n = channels < 4 * EFFI_GROUPS ? channels : 4 * EFFI_GROUPS;
    float sum = 0;
    for (int g = 0; g < EFFI_GROUPS; ++g) {
        long long group = 0;
        for (int k = 0; k < 4; ++k)
            if (4 * g + k < n) group += counts[4 * g + k];
        sum += (float)group * effi_nai_2x2[g];
    }
    return sum * factor / time;
}

float dose_calc_gm(int counts, int time, float factor, float dead_time)
{
    if (time <= 0) return -1.0f;
    float r = (float)counts / time;
    // Fraction of the time the counter could respond: r = 1000 with a dead time of 0.0001 gives
    // 0.9, raising the rate to about 1111.
    float live = 1 - dead_time * r;
    if (!(live > 0)) return -1.0f;
    return r / live * factor;
}

float dose_conv(float x, int type)
{
    switch (type) {
    case DOSE_GRAY: return x;
    case DOSE_SIEVERT: return (float)(x * 1.142);
    case DOSE_ROENTGEN: return (float)(x * 0.1);
    case DOSE_REM: return x * 100;
    default: return 0.0f;
    }
}
