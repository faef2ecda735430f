// K/U/Th assay: pad calibration and assay of spectra built from known
// concentrations through a known sensitivity table.

#include "analysis/assay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

const float kWindows[6] = {1370, 1570, 1660, 1860, 2410, 2810};

// Counts per minute in each window (K, U, Th) per unit of K (%), U and Th (ppm).
const double kSens[3][3] = {{120, 6, 4}, {0, 9, 3}, {0, 0.5, 5}};
// The instrument's own background rates in the windows.
const double kBackground[3] = {40, 20, 10};

// A record whose window sums give the rates of the concentrations over 10
// minutes of live time; counts go to a channel inside each window that both
// window rules count.
std::vector<int32_t> record(const double conc[3], int n = 1024, double minutes = 10)
{
    std::vector<int32_t> r(ASSAY_RECORD_INTS, 0);
    r[2] = (int32_t)(minutes * 60e6);
    r[4] = n;
    double w = (1024 / n) * 3;
    for (int k = 0; k < 3; ++k) {
        double rate = kBackground[k];
        for (int e = 0; e < 3; ++e) rate += kSens[e][k] * conc[e];
        int ch = (int)((kWindows[2 * k] + kWindows[2 * k + 1]) / 2 / w);
        r[5 + ch] = (int32_t)std::lround(rate * minutes);
    }
    return r;
}

struct Pads {
    double conc[4][3] = {{5, 1, 2}, {1, 50, 5}, {1, 3, 100}, {0.5, 0.5, 1}};
    std::vector<int32_t> rec[4];
    Pads()
    {
        for (int p = 0; p < 4; ++p) rec[p] = record(conc[p]);
    }
    float fconc[4][3];
    int calibrate(float m[9], const float corrections[4] = nullptr)
    {
        static const float ones[4] = {1, 1, 1, 1};
        for (int p = 0; p < 4; ++p)
            for (int e = 0; e < 3; ++e) fconc[p][e] = (float)conc[p][e];
        return assay_calib(rec[0].data(), rec[1].data(), rec[2].data(), rec[3].data(), ASSAY_RECORD_INTS,
                           kWindows, corrections ? corrections : ones, fconc, m);
    }
};

} // namespace

TEST(Assay, CalibrationGivesTheMixBack)
{
    Pads pads;
    float m[9];
    ASSERT_EQ(pads.calibrate(m), 0);
    const float bg[3] = {(float)kBackground[0], (float)kBackground[1], (float)kBackground[2]};
    const float dose[3] = {13.08f, 5.67f, 2.49f};
    const double mixes[][3] = {{2, 3, 10}, {0.5, 12, 4}, {4, 0.2, 30}};
    for (const auto &mix : mixes) {
        auto r = record(mix);
        float res[7];
        ASSERT_EQ(assay_calc(r.data(), ASSAY_RECORD_INTS, kWindows, bg, m, dose, res), 0);
        EXPECT_NEAR(res[0], mix[0], 0.01 * mix[0] + 0.01);
        EXPECT_NEAR(res[2], mix[1], 0.01 * mix[1] + 0.02);
        EXPECT_NEAR(res[4], mix[2], 0.01 * mix[2] + 0.02);
        EXPECT_NEAR(res[1], kSens[0][0] * mix[0] + kSens[1][0] * mix[1] + kSens[2][0] * mix[2], 0.1);
        EXPECT_FLOAT_EQ(res[6], res[0] * dose[0] + res[2] * dose[1] + res[4] * dose[2]);
    }
    // The matrix is 100000 x the inverse of the sensitivities, row by element.
    double sens_check = 0;
    for (int j = 0; j < 3; ++j) sens_check += m[j] / 100000.0 * kSens[0][j];
    EXPECT_NEAR(sens_check, 1, 1e-4);
}

TEST(Assay, PadCorrectionsScaleTheConcentrations)
{
    // Corrections of 2 on every pad halve the sensitivities; the assay of the
    // same spectrum then reads twice the concentrations.
    Pads pads;
    float m1[9], m2[9];
    ASSERT_EQ(pads.calibrate(m1), 0);
    const float two[4] = {2, 2, 2, 2};
    ASSERT_EQ(pads.calibrate(m2, two), 0);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m2[i], 2 * m1[i], 1e-3 * std::fabs(m1[i]) + 1e-3);
}

TEST(Assay, WindowChannelsOfBothRules)
{
    // 1024 channels, K window 1370-1570 keV: the assay sums channels 457 to
    // 523, the calibration 456 to 523.
    std::vector<int32_t> r(ASSAY_RECORD_INTS, 0);
    r[2] = 60000000;
    r[4] = 1024;
    const float zero3[3] = {0, 0, 0}, m[9] = {100000, 0, 0, 0, 100000, 0, 0, 0, 100000};
    float res[7];
    r[5 + 456] = 1000;
    r[5 + 524] = 1000;
    ASSERT_EQ(assay_calc(r.data(), ASSAY_RECORD_INTS, kWindows, zero3, m, zero3, res), 0);
    EXPECT_EQ(res[1], 0);
    r[5 + 457] = 7;
    r[5 + 523] = 5;
    assay_calc(r.data(), ASSAY_RECORD_INTS, kWindows, zero3, m, zero3, res);
    EXPECT_FLOAT_EQ(res[1], 12);
    EXPECT_FLOAT_EQ(res[0], 12);

    // 512 channels: 6 keV per channel.
    std::vector<int32_t> h(ASSAY_RECORD_INTS, 0);
    h[2] = 60000000;
    h[4] = 512;
    h[5 + 229] = 3;   // 1374 keV: inside
    h[5 + 228] = 9;   // 1368 keV: outside
    assay_calc(h.data(), ASSAY_RECORD_INTS, kWindows, zero3, m, zero3, res);
    EXPECT_FLOAT_EQ(res[1], 3);

    // A net rate below the background is 0 before the matrix.
    const float bg[3] = {20, 0, 0};
    assay_calc(r.data(), ASSAY_RECORD_INTS, kWindows, bg, m, zero3, res);
    EXPECT_EQ(res[1], 0);
    EXPECT_EQ(res[0], 0);

    // The calibration counts channel 456: pads whose K counts sit there
    // still give a usable K sensitivity.
    Pads pads;
    for (auto &p : pads.rec) {
        int ch = (int)((1370 + 1570) / 2 / 3);
        p[5 + 456] = p[5 + ch];
        p[5 + ch] = 0;
    }
    float mm[9];
    EXPECT_EQ(pads.calibrate(mm), 0);
}

TEST(Assay, RecordsAndDegenerateCalibrationsAreRefused)
{
    const float zero3[3] = {0, 0, 0}, m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float res[7];
    struct Case { const char *what; int n; int live; int size; } cases[] = {
        {"no channels", 0, 1000, ASSAY_RECORD_INTS},
        {"negative channels", -4, 1000, ASSAY_RECORD_INTS},
        {"above 1024", 1025, 1000, ASSAY_RECORD_INTS},
        {"beyond the record", 1024, 1000, 600},
        {"no live time", 1024, 0, ASSAY_RECORD_INTS},
        {"shorter than its header", 1, 1000, 4},
    };
    for (const Case &c : cases) {
        std::vector<int32_t> r(c.size > 5 ? c.size : 5, 1);
        r[2] = c.live;
        r[4] = c.n;
        for (float &x : res) x = 99;
        EXPECT_EQ(assay_calc(r.data(), c.size, kWindows, zero3, m, zero3, res), -1) << c.what;
        for (float x : res) EXPECT_EQ(x, 0) << c.what;
    }

    // Pads whose thorium equals the background pad's: singular design.
    Pads pads;
    for (int p = 0; p < 3; ++p) pads.conc[p][2] = pads.conc[3][2];
    float mm[9];
    for (float &x : mm) x = 5;
    EXPECT_EQ(pads.calibrate(mm), -1);
    for (float x : mm) EXPECT_EQ(x, 0);

    // A pad without live time.
    Pads dead;
    dead.rec[1][2] = 0;
    EXPECT_EQ(dead.calibrate(mm), -1);
}

TEST(Assay, MatrixInverse)
{
    const float a[9] = {4, 7, 2, 3, 6, 1, 2, 5, 3};
    float inv[9];
    ASSERT_EQ(matinv(a, inv), 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += a[3 * i + k] * inv[3 * k + j];
            EXPECT_NEAR(s, i == j ? 1 : 0, 1e-5);
        }
    const float sing[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    EXPECT_EQ(matinv(sing, inv), -1);
    for (float x : inv) EXPECT_EQ(x, 0);
}
