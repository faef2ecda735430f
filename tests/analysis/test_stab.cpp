// Stabilisation: natural-background patterns and check-source finders on
// synthetic spectra with known gain shifts, and hand-built peak lists.

#include "analysis/XP_subr.h"
#include "analysis/stab.h"
#include "tests/analysis/synth_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

const float kCal[3] = {0, 3, 0};

float ch(float E) { return E / 3; }

// Spectrum of lines (energy, counts) seen through a gain shifted by `gain`.
std::vector<XP_peak> shifted_peaks(std::initializer_list<std::pair<double, double>> lines,
                                   double gain, unsigned seed = 1)
{
    synth::Spectrum s;
    s.flat = 10;
    s.slope_amp = 300;
    s.slope_len = 100;
    s.seed = seed;
    for (auto &l : lines) {
        synth::Line ln = synth::line_at(l.first, l.second);
        ln.channel *= gain;
        ln.fwhm *= gain;
        s.lines.push_back(ln);
    }
    auto counts = synth::make(s);
    std::vector<XP_peak> p(50);
    int n = XP_search_peaks(counts.data(), 1024, 220, 8, p.data(), 50, kCal, 0, XP_FLAG_FWHM_CHECK);
    p.resize(n > 0 ? n : 0);
    return p;
}

XP_peak peak(float position, int area = 1000, int doublet = 0)
{
    XP_peak k;
    std::memset(&k, 0, sizeof k);
    k.position = position;
    k.energy = position * 3;
    k.area = area;
    k.doublet = doublet;
    k.relFwhm = 7;
    return k;
}

struct Stab {
    int result;
    float expected, found;
    int pattern;
};

Stab natural(std::vector<XP_peak> p, unsigned flags = 0)
{
    Stab s;
    s.result = find_natural_stab(p.data(), (int)p.size(), kCal, 8, &s.expected, &s.found, &s.pattern, flags);
    return s;
}

const std::initializer_list<std::pair<double, double>> kNatural = {
    {1460, 30000}, {2615, 12000}, {583, 9000}, {609, 9000}, {911, 6000},
    {239, 15000},  {352, 9000},   {1120, 4000}, {1760, 5000}};

} // namespace

TEST(NaturalStab, GainCorrectionUndoesAKnownShift)
{
    for (double gain : {0.97, 1.0, 1.025}) {
        Stab s = natural(shifted_peaks(kNatural, gain));
        ASSERT_EQ(s.result, STAB_OK) << gain;
        EXPECT_EQ(s.pattern & 0x027, 0x027) << std::hex << s.pattern;
        EXPECT_FLOAT_EQ(s.expected, ch(2615));
        EXPECT_NEAR(s.expected / s.found, 1 / gain, 0.004) << gain;
    }
}

TEST(NaturalStab, CesiumSpectrumUsesThe662Line)
{
    for (double gain : {0.96, 1.0, 1.04}) {
        Stab s = natural(shifted_peaks({{662, 40000}, {32, 8000}}, gain));
        ASSERT_EQ(s.result, STAB_OK) << gain;
        EXPECT_EQ(s.pattern, 0x088) << std::hex << s.pattern;
        EXPECT_FLOAT_EQ(s.expected, ch(662));
        EXPECT_NEAR(s.expected / s.found, 1 / gain, 0.004) << gain;
    }
}

TEST(NaturalStab, PatternPreferenceAndSlots)
{
    // A lone singlet at ch(1460): the K check's single-peak path.
    Stab s = natural({peak(ch(1460) * 1.1f)});
    EXPECT_EQ(s.result, STAB_OK);
    EXPECT_EQ(s.pattern, 0x110);
    EXPECT_FLOAT_EQ(s.expected, ch(1460));
    EXPECT_FLOAT_EQ(s.found, ch(1460) * 1.1f);

    // Th 2615 with the U/Th doublet and U 1760: U/Th, reference Th.
    std::vector<XP_peak> uth = {peak(ch(2615)), peak(ch(1760)), peak(ch(596), 1000, 1)};
    s = natural(uth);
    EXPECT_EQ(s.result, STAB_OK);
    EXPECT_EQ(s.pattern & 0x027, 0x027);
    EXPECT_FLOAT_EQ(s.expected, ch(2615));

    // Th and K confirmed: the Th 2615 line is the reference.
    std::vector<XP_peak> thk = {peak(ch(2615) * 1.01f), peak(ch(1460) * 1.01f), peak(ch(1760) * 1.01f),
                                peak(ch(596) * 1.01f, 1000, 1)};
    s = natural(thk);
    EXPECT_EQ(s.result, STAB_OK);
    EXPECT_TRUE(s.pattern & STAB_REF_TH);
    EXPECT_TRUE(s.pattern & STAB_K);
    EXPECT_FLOAT_EQ(s.found, ch(2615) * 1.01f);

    // Nothing known, and nothing at all.
    s = natural({peak(300), peak(700)});
    EXPECT_EQ(s.result, STAB_NO_PATTERN);
    EXPECT_EQ(s.expected, 0);
    EXPECT_EQ(s.found, 0);
    s = natural({});
    EXPECT_EQ(s.result, STAB_NO_PEAKS);
}

TEST(NaturalStab, KuthTripleOverwritesTheThoriumSlot)
{
    // U/Th confirms first; the K/U/Th triple that follows writes the shared
    // thorium slot with its own Th position.
    std::vector<XP_peak> p = {peak(ch(2615)), peak(ch(1760)), peak(ch(1460)), peak(ch(596), 1000, 1)};
    float e = 0, f = 0;
    EXPECT_EQ(check_potassium_uranium_thorium(p.data(), 4, kCal, &e, &f), 0x036);
    EXPECT_FLOAT_EQ(e, ch(2615));
    EXPECT_FLOAT_EQ(f, ch(2615));
    Stab s = natural(p);
    EXPECT_EQ(s.result, STAB_OK);
    EXPECT_EQ(s.pattern & 0x036, 0x036);
}

TEST(NaturalStab, SpuriousPeakTest)
{
    // K-40 found 10 % high: positions are corrected by 1 / 1.1. The extra
    // peaks stay outside the K check's range so that K still confirms.
    const float g = 1.1f;
    struct Case { const char *what; XP_peak extra; int result; } cases[] = {
        {"singlet at corrected 150", peak(150 * g), STAB_OK},
        {"singlet at corrected 176", peak(176 * g), STAB_SPURIOUS},
        {"doublet", peak(250, 1000, 1), STAB_OK},
        {"weak singlet", peak(250, 100), STAB_OK},   // below 20 % of the average area
        {"stray singlet", peak(250), STAB_SPURIOUS},
    };
    for (const Case &c : cases) {
        Stab s = natural({peak(ch(1460) * g), c.extra});
        EXPECT_EQ(s.result, c.result) << c.what;
        EXPECT_FLOAT_EQ(s.expected, ch(1460)) << c.what;
        EXPECT_FLOAT_EQ(s.found, ch(1460) * g) << c.what;
        EXPECT_EQ(s.pattern, c.result == STAB_OK ? 0x110 : 0) << c.what;
    }
}

TEST(NaturalStab, KpoFlagToleratesTheNinehundredKevRange)
{
    std::vector<XP_peak> uth = {peak(ch(2615)), peak(ch(1760)), peak(ch(596), 1000, 1)};
    auto with = [&](float at) {
        std::vector<XP_peak> p = uth;
        p.push_back(peak(at));
        return p;
    };
    EXPECT_EQ(natural(with(ch(990)), STAB_FLAG_KPO).result, STAB_OK);
    EXPECT_EQ(natural(with(ch(990)), 0).result, STAB_SPURIOUS);
    EXPECT_EQ(natural(with(ch(1050)), STAB_FLAG_KPO).result, STAB_SPURIOUS);
}

TEST(NaturalStab, FalloutSkipsTheSpuriousTest)
{
    std::vector<XP_peak> p = {peak(ch(796)), peak(ch(662)), peak(ch(605)), peak(ch(1000) * 1.2f)};
    Stab s = natural(p, STAB_FLAG_FALLOUT);
    EXPECT_EQ(s.result, STAB_OK);
    EXPECT_TRUE(s.pattern & STAB_FU);
    float e = 0, f = 0;
    EXPECT_EQ(check_fuku(p.data(), 4, kCal, &e, &f), 0x600);
    EXPECT_FLOAT_EQ(e, ch(796));
    EXPECT_FLOAT_EQ(f, ch(796));
}

TEST(NaturalStab, CesiumTwoSingletPaths)
{
    float e, f;
    // 662 keV candidate first, 32 keV X-ray second: the Cs/Cs 32 path.
    std::vector<XP_peak> xray = {peak(ch(662) * 1.02f), peak(ch(32) * 1.02f)};
    EXPECT_EQ(check_cesium(xray.data(), 2, kCal, &e, &f), 0x088);
    EXPECT_FLOAT_EQ(f, ch(662) * 1.02f);
    // K-40 above the candidate: the K/Cs path.
    std::vector<XP_peak> kcs = {peak(ch(1460) * 1.02f), peak(ch(662) * 1.02f)};
    EXPECT_EQ(check_cesium(kcs.data(), 2, kCal, &e, &f), 0x098);
    EXPECT_FLOAT_EQ(f, ch(662) * 1.02f);
    // Too small a candidate.
    std::vector<XP_peak> small = {peak(ch(662), 100)};
    EXPECT_EQ(check_cesium(small.data(), 1, kCal, &e, &f), 0);
}

TEST(NaturalStab, RemoveNuclidePeaksWithinFivePercent)
{
    float pos[4] = {ch(1460) * 1.04f, ch(1460) * 1.06f, 0, ch(2615) * 0.96f};
    remove_nuclide_peaks(pos, 4, STAB_K, kCal);
    EXPECT_EQ(pos[0], 0);
    EXPECT_NE(pos[1], 0);
    EXPECT_NE(pos[3], 0);   // the Th row is not selected
    remove_nuclide_peaks(pos, 4, STAB_TH, kCal);
    EXPECT_EQ(pos[3], 0);
}

TEST(NaturalStab, LongListsExamineTheHighestTwenty)
{
    std::vector<XP_peak> p;
    for (int i = 0; i < 64; ++i) p.push_back(peak(20.0f + 3 * i, 50));
    p.push_back(peak(ch(1460) * 1.05f, 5000));
    float e, f;
    int pattern;
    EXPECT_EQ(find_natural_stab(p.data(), (int)p.size(), kCal, 8, &e, &f, &pattern, 0), STAB_OK);
    EXPECT_EQ(pattern, 0x110);
    // The caller's list comes back sorted, highest channel first.
    for (size_t i = 1; i < p.size(); ++i) ASSERT_GE(p[i - 1].position, p[i].position);
}

// --- check-source finders -----------------------------------------------------

TEST(SourceStab, FindersOnShiftedSpectra)
{
    for (double gain : {0.95, 1.0, 1.05}) {
        auto co = shifted_peaks({{1173, 30000}, {1332, 27000}}, gain);
        float e, f, e2 = -1, f2 = -1;
        int pattern = -1;
        ASSERT_EQ(find_cobalt(co.data(), (int)co.size(), 1024, &e, &f, &e2, &f2, &pattern, 100), 0) << gain;
        EXPECT_FLOAT_EQ(e, 444);
        EXPECT_NEAR(e / f, 1 / gain, 0.004);
        EXPECT_EQ(e2, 0);
        EXPECT_EQ(pattern, 0);

        auto cs = shifted_peaks({{662, 40000}, {32, 8000}}, gain);
        float fw = 0;
        ASSERT_EQ(find_cesium(cs.data(), (int)cs.size(), 1024, &e, &f, &e2, &f2, &fw, &pattern, 100, 100, 1), 0);
        EXPECT_NEAR(e, 220.67, 0.01);
        EXPECT_NEAR(e / f, 1 / gain, 0.004);
        EXPECT_FLOAT_EQ(e2, 10.8f);
        EXPECT_NEAR(e2 / f2, 1 / gain, 0.03);
        EXPECT_EQ(pattern, 0x088);
        EXPECT_GT(fw, 5);

        auto am = shifted_peaks({{662, 40000}, {59.6, 30000}}, gain);
        ASSERT_EQ(find_americium_cesium(am.data(), (int)am.size(), 1024, &e, &f, &e2, &f2, &fw, &pattern, 100, 100), 0);
        EXPECT_NEAR(e / f, 1 / gain, 0.004);
        EXPECT_NEAR(e2, 19.9, 0.001);
        EXPECT_NEAR(e2 / f2, 59.7 / 59.6 / gain, 0.02);
    }
}

TEST(SourceStab, ThresholdsAndScale)
{
    float e, f, e2, f2, fw;
    int pattern;
    // Nominal channels at 512 channels halve.
    std::vector<XP_peak> co = {peak(1332 / 6.0f, 500), peak(1173 / 6.0f, 900)};
    ASSERT_EQ(find_cobalt(co.data(), 2, 512, &e, &f, nullptr, nullptr, &pattern, 100), 0);
    EXPECT_FLOAT_EQ(e, 222);
    // The upper peak's area equal to the threshold is not enough.
    EXPECT_EQ(find_cobalt(co.data(), 2, 512, &e, &f, nullptr, nullptr, &pattern, 500), STAB_NO_PATTERN);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(find_cobalt(co.data(), 2, 0, &e, &f, nullptr, nullptr, &pattern, 1), STAB_NO_PATTERN);

    // X-ray asked for while the first peak is the 662 keV peak itself.
    std::vector<XP_peak> cs = {peak(ch(662), 5000)};
    EXPECT_EQ(find_cesium(cs.data(), 1, 1024, &e, &f, &e2, &f2, &fw, &pattern, 100, 1, 1), STAB_NO_PATTERN);
    EXPECT_NEAR(e, 220.67, 0.01);
    EXPECT_EQ(pattern, 0x088);
    EXPECT_EQ(find_cesium(cs.data(), 1, 1024, &e, &f, nullptr, nullptr, &fw, &pattern, 100, 1, 0), 0);

    // The 662 keV line outside [ch(300), ch(3500)].
    std::vector<XP_peak> low = {peak(ch(290), 5000)};
    EXPECT_EQ(find_cesium(low.data(), 1, 1024, &e, &f, &e2, &f2, &fw, &pattern, 100, 1, 0), STAB_NO_PATTERN);

    // Am-241 finder without a singlet below ch(120): no "not found" line.
    synth::LogCapture log;
    std::vector<XP_peak> noam = {peak(ch(662), 5000), peak(ch(59.7f), 5000, 1)};
    EXPECT_EQ(find_americium_cesium(noam.data(), 2, 1024, &e, &f, &e2, &f2, &fw, &pattern, 100, 1), STAB_NO_PATTERN);
    EXPECT_EQ(log.count("STAB", "Am-241 not found."), 0);
    EXPECT_EQ(log.count("STAB", "Cs-137 662kev found"), 1);
    // The 662 keV window of this finder starts at ch(360).
    std::vector<XP_peak> at340 = {peak(ch(340), 5000), peak(ch(59.7f), 5000)};
    EXPECT_EQ(find_americium_cesium(at340.data(), 2, 1024, &e, &f, &e2, &f2, &fw, &pattern, 100, 1), STAB_NO_PATTERN);
    EXPECT_EQ(find_cesium(at340.data(), 2, 1024, &e, &f, &e2, &f2, &fw, &pattern, 100, 1, 0), 0);
}
