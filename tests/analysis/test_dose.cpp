// Dose rates: the weight table, spectra against a hand computation, the
// Geiger-Mueller correction and the unit factors.

#include "analysis/dose.h"
#include "analysis/effi.h"
#include "tests/analysis/synth_spectrum.h"

#include <gtest/gtest.h>

#include <vector>

TEST(DoseTable, GivenWeightsAndShape)
{
    struct Given { int group; float value; } given[] = {
        {4, 0.0444246f}, {7, 0.0234062f}, {16, 0.0516305f}, {32, 0.191526f}, {64, 0.660858f},
        {96, 1.00685f}, {128, 1.30885f}, {160, 1.60867f}, {192, 1.7908f}, {224, 1.93966f},
        {254, 2.0801f}};
    for (const Given &g : given) EXPECT_EQ(effi_nai_2x2[g.group], g.value) << g.group;
    for (int g : {0, 1, 2, 3, 255}) EXPECT_EQ(effi_nai_2x2[g], 0) << g;
    for (int g = 4; g < 7; ++g) EXPECT_GT(effi_nai_2x2[g], effi_nai_2x2[g + 1]) << g;
    for (int g = 7; g < 254; ++g) EXPECT_LT(effi_nai_2x2[g], effi_nai_2x2[g + 1]) << g;
    float lowest = 1e9f, highest = 0;
    for (int g = 0; g < EFFI_GROUPS; ++g) {
        if (effi_nai_2x2[g] > 0 && effi_nai_2x2[g] < lowest) lowest = effi_nai_2x2[g];
        if (effi_nai_2x2[g] > highest) highest = effi_nai_2x2[g];
    }
    EXPECT_EQ(lowest, effi_nai_2x2[7]);
    EXPECT_EQ(highest, effi_nai_2x2[254]);
}

TEST(DoseRate, SpectrumAgainstAHandComputation)
{
    synth::Spectrum s;
    s.flat = 20;
    s.slope_amp = 500;
    s.lines.push_back(synth::line_at(662, 50000));
    s.lines.push_back(synth::line_at(1460, 20000));
    auto counts = synth::make(s);
    double hand = 0;
    for (int ch = 0; ch < 1024; ++ch) hand += counts[ch] * (double)effi_nai_2x2[ch / 4];
    hand = hand * 2450 / 300;
    EXPECT_NEAR(dose_calc(counts.data(), 1024, 2450, 300), hand, 1e-5 * hand);

    // Counts only where the weights are 0.
    std::vector<int32_t> edges(1024, 0);
    for (int i = 0; i < 16; ++i) edges[i] = 1000;
    for (int i = 1020; i < 1024; ++i) edges[i] = 1000;
    EXPECT_EQ(dose_calc(edges.data(), 1024, 2450, 300), 0);

    // One count everywhere with factor = time: 4 x the sum of the weights.
    std::vector<int32_t> flat(1024, 1);
    double sum = 0;
    for (int g = 0; g < EFFI_GROUPS; ++g) sum += effi_nai_2x2[g];
    EXPECT_NEAR(dose_calc(flat.data(), 1024, 77, 77), 4 * sum, 1e-4);

    // A 512-channel spectrum is read only as far as it goes.
    std::vector<int32_t> half(512, 1);
    half.shrink_to_fit();
    double half_sum = 0;
    for (int g = 0; g < 128; ++g) half_sum += effi_nai_2x2[g];
    EXPECT_NEAR(dose_calc(half.data(), 512, 1, 1), 4 * half_sum, 1e-4);

    // No time, no channels, no counts: no dose rate.
    EXPECT_EQ(dose_calc(flat.data(), 1024, 2450, 0), -1);
    EXPECT_EQ(dose_calc(flat.data(), 0, 2450, 10), -1);
    EXPECT_EQ(dose_calc(nullptr, 1024, 2450, 10), -1);
}

TEST(DoseRate, GeigerMuellerDeadTime)
{
    EXPECT_FLOAT_EQ(dose_calc_gm(1000, 10, 2, 0.001f), 100 / (1 - 0.1f) * 2);
    EXPECT_FLOAT_EQ(dose_calc_gm(0, 10, 2, 0.001f), 0);
    // A saturated counter and a zero time give no dose rate, not infinity.
    EXPECT_EQ(dose_calc_gm(1000, 1, 1, 0.001f), -1);
    EXPECT_EQ(dose_calc_gm(2000, 1, 1, 0.001f), -1);
    EXPECT_EQ(dose_calc_gm(10, 0, 1, 0.001f), -1);
}

TEST(DoseRate, UnitConversion)
{
    EXPECT_EQ(dose_conv(250, DOSE_GRAY), 250);
    EXPECT_EQ(dose_conv(250, DOSE_SIEVERT), (float)(250 * 1.142));
    EXPECT_EQ(dose_conv(250, DOSE_ROENTGEN), (float)(250 * 0.1));
    EXPECT_EQ(dose_conv(250, DOSE_REM), 25000);
    EXPECT_EQ(dose_conv(250, 4), 0);
    EXPECT_EQ(dose_conv(250, -1), 0);
}
