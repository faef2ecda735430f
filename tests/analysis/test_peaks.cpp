// Peak search, filters, fits and peak tests on synthetic spectra.

#include "analysis/XP_subr.h"
#include "tests/analysis/synth_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

const float kCal[3] = {0, 3, 0};

std::vector<XP_peak> search(const std::vector<int32_t> &c, unsigned flags, unsigned max = 200,
                            float fwhm = 8)
{
    std::vector<XP_peak> p(max + 1);
    int n = XP_search_peaks(c.data(), (int)c.size(), 220, fwhm, p.data(), max, kCal, 0, flags);
    EXPECT_GE(n, 0);
    p.resize(n < 0 ? 0 : n);
    return p;
}

const XP_peak *near(const std::vector<XP_peak> &p, double ch, double tol)
{
    for (const XP_peak &k : p)
        if (std::fabs(k.position - ch) <= tol) return &k;
    return nullptr;
}

synth::Spectrum background_with(std::initializer_list<std::pair<double, double>> lines)
{
    synth::Spectrum s;
    s.flat = 20;
    s.slope_amp = 400;
    s.slope_len = 120;
    for (auto &l : lines) s.lines.push_back(synth::line_at(l.first, l.second));
    return s;
}

// Two lines 0.8 FWHM apart around channel c, 20000 and 15000 counts, without noise.
synth::Spectrum large_doublet(double c, double fw)
{
    synth::Spectrum s = background_with({});
    s.noise = false;
    s.lines.push_back({c - 0.4 * fw, fw, 20000});
    s.lines.push_back({c + 0.4 * fw, fw, 15000});
    return s;
}

} // namespace

// --- filters -----------------------------------------------------------

TEST(PeakFilters, GaussKeepsEdgesAndUsesTheKernelOfEachRegion)
{
    float four[4] = {1, 50, 3, 4};
    XP_filter_gauss(four, 4);
    EXPECT_EQ(four[1], 50);

    // A unit spike in each region shows the centre weight of its kernel.
    struct Case { int at; float centre; } cases[] = {
        {10, 1.0f}, {20, 1.0f}, {21, 0.97826f}, {51, 0.97826f}, {52, 0.59826f},
        {85, 0.59826f}, {86, 0.39905f}, {128, 0.39905f}, {129, 0.29937f}, {1019, 0.29937f},
        {1020, 1.0f}, {1023, 1.0f}};
    for (const Case &c : cases) {
        std::vector<float> v(1024, 0.0f);
        v[c.at] = 1;
        XP_filter_gauss(v.data(), 1024);
        EXPECT_FLOAT_EQ(v[c.at], c.centre) << "spike at " << c.at;
    }
    // Neighbours of a K4 spike get the pair weights; no renormalisation.
    std::vector<float> v(1024, 0.0f);
    v[500] = 1;
    XP_filter_gauss(v.data(), 1024);
    EXPECT_FLOAT_EQ(v[499], 0.22598f);
    EXPECT_FLOAT_EQ(v[504], 0.00333f);
    EXPECT_FLOAT_EQ(v[505], 0.0f);
}

TEST(PeakFilters, MovingAverageWindowAndHistory)
{
    std::vector<float> v(1024);
    for (int i = 0; i < 1024; ++i) v[i] = (float)(i % 7);
    std::vector<float> in = v;
    XP_filter_avg(v.data(), 1024, 220, 8);
    EXPECT_EQ(v[0], in[0]);
    EXPECT_FLOAT_EQ(v[1], (in[0] + in[1] + in[2]) / 3);

    // Constant input stays constant.
    std::vector<float> flat(512, 7.5f);
    XP_filter_avg(flat.data(), 512, 220, 25);
    for (float f : flat) EXPECT_FLOAT_EQ(f, 7.5f);

    // At most 20 channels to the left take part, however wide the window.
    std::vector<float> w(1024, 0.0f);
    w[979] = 1000;
    XP_filter_avg(w.data(), 1024, 220, 25);
    EXPECT_EQ(w[1000], 0.0f);
    EXPECT_GT(w[999], 0.0f);

    XP_filter_avg(nullptr, 10, 220, 8);
    XP_filter_avg(v.data(), 0, 220, 8);
}

TEST(PeakFilters, DerivativeSpansHalfTheMaximum)
{
    std::vector<float> spike(100, 0.0f);
    spike[50] = 80;
    XP_deriv(spike.data(), 100);
    EXPECT_FLOAT_EQ(spike[49], 40);
    EXPECT_FLOAT_EQ(spike[50], -40);
    EXPECT_FLOAT_EQ(spike[10], 0);

    // A straight ramp has equal differences: flat zero, never NaN.
    std::vector<float> ramp(64);
    for (int i = 0; i < 64; ++i) ramp[i] = 3.0f * i;
    XP_deriv(ramp.data(), 64);
    for (float f : ramp) EXPECT_EQ(f, 0.0f);

    float one[1] = {5};
    XP_deriv(one, 1);
    EXPECT_EQ(one[0], 5);
}

TEST(PeakFilters, BackgroundWithoutPeaksIsScaledAverage)
{
    std::vector<float> v(1024), ref;
    for (int i = 0; i < 1024; ++i) v[i] = 100 + 50 * std::sin(i / 30.0);
    ref = v;
    XP_filter_avg(ref.data(), 1024, 220, 25);
    XP_bg_spectrum(v.data(), 1024, nullptr, 0, 6);
    for (int i = 0; i < 1024; ++i) ASSERT_FLOAT_EQ(v[i], ref[i] * 0.9f) << i;
}

TEST(PeakFilters, BackgroundLowersOnlyTheFirstPeakCoveringAChannel)
{
    std::vector<float> v(200, 100.0f);
    XP_peak p[2];
    std::memset(p, 0, sizeof p);
    p[0].left = 50; p[0].right = 80; p[0].bg_a0 = 10;   // line at 10
    p[1].left = 60; p[1].right = 70; p[1].bg_a0 = 0;    // inside the first: never applied
    // Regions beyond the spectrum are clamped.
    XP_peak wide = p[0];
    wide.left = -30; wide.right = 5000;
    std::vector<float> w = v;
    XP_bg_spectrum(w.data(), 200, &wide, 1, 0);
    std::vector<float> a = v, b = v;
    XP_bg_spectrum(a.data(), 200, p, 2, 0);
    XP_bg_spectrum(b.data(), 200, p, 1, 0);
    for (int i = 0; i < 200; ++i) ASSERT_FLOAT_EQ(a[i], b[i]) << i;
    EXPECT_LT(a[65], 50.0f);
}

// --- calibration --------------------------------------------------------

TEST(Calibration, ChannelEnergyConversions)
{
    EXPECT_FLOAT_EQ(ene2ch(660, 0, 3, 30), 210);
    EXPECT_FLOAT_EQ(ch2ene(210, 0, 3, 30), 660);
    EXPECT_FLOAT_EQ(ch2ene(220.5, 0, 3, 0), 661.5f);
    // Quadratic: the non-negative root.
    float ch = ene2ch(1000, 0.001f, 2.5f, -5);
    EXPECT_GE(ch, 0);
    EXPECT_NEAR(ch2ene(ch, 0.001, 2.5, -5), 1000, 1e-2);
    // Beyond the vertex, and without a slope: no channel.
    EXPECT_TRUE(std::isnan(ene2ch(1000, -0.01f, 3, 0)));
    EXPECT_TRUE(std::isnan(ene2ch(100, 0, 0, 0)));
}

// --- peak tests ---------------------------------------------------------

namespace {
XP_peak good_peak(float position)
{
    XP_peak k;
    std::memset(&k, 0, sizeof k);
    k.position = position;
    k.fwhm = 10;
    k.left = (int)position - 10;
    k.right = (int)position + 10;
    k.amplitude = 50;
    k.area = 1000;
    k.roi = 1200;
    k.bg = 200;
    return k;
}
} // namespace

TEST(PeakTests, AcceptanceThresholdsByTest)
{
    struct Case {
        const char *what;
        float position;
        void (*edit)(XP_peak &);
        int result;
    } cases[] = {
        {"base", 100, [](XP_peak &) {}, 0},
        {"amplitude 9.99 at r<0.33", 100, [](XP_peak &k) { k.amplitude = 9.99f; }, -1},
        {"amplitude 10 at r<0.33", 100, [](XP_peak &k) { k.amplitude = 10; }, 0},
        {"amplitude 4.9 at r<0.66", 500, [](XP_peak &k) { k.amplitude = 4.9f; }, -1},
        {"amplitude 5 at r<0.66", 500, [](XP_peak &k) { k.amplitude = 5; }, 0},
        {"amplitude 2.9 at r<0.83", 700, [](XP_peak &k) { k.amplitude = 2.9f; }, -1},
        {"amplitude 1.59 at 900", 900, [](XP_peak &k) { k.amplitude = 1.59f; }, -1},
        {"amplitude 1.6 at 900", 900, [](XP_peak &k) { k.amplitude = 1.6f; }, 0},
        {"qfit 20.1 at 81", 81, [](XP_peak &k) { k.qfit = 20.1f; }, -1},
        {"qfit 20.1 at 80", 80, [](XP_peak &k) { k.qfit = 20.1f; }, 0},
        {"qfit 20 at 300", 300, [](XP_peak &k) { k.qfit = 20; }, 0},
        {"left flank", 300, [](XP_peak &k) { k.left = 296; }, -1},
        {"right flank", 300, [](XP_peak &k) { k.right = 304; }, -1},
        {"right flank ignored from 800", 850, [](XP_peak &k) { k.right = 854; }, 0},
        {"significance below 1", 300, [](XP_peak &k) { k.area = 140; k.roi = 700; k.bg = 200; }, -1},
        {"position ratio 0.05", 300, [](XP_peak &k) { k.left = 299; k.right = 320; k.position = 300; }, -1},
        {"zero width", 300, [](XP_peak &k) { k.fwhm = 0; }, -1},
        {"empty region", 300, [](XP_peak &k) { k.left = k.right = 300; }, -1},
    };
    for (const Case &c : cases) {
        XP_peak k = good_peak(c.position);
        c.edit(k);
        EXPECT_EQ(peak_check_params(&k, 1024), c.result) << c.what;
    }
    XP_peak k = good_peak(100);
    EXPECT_EQ(peak_check_params(&k, 0), -1);
    EXPECT_EQ(peak_check_params(nullptr, 1024), -1);
}

TEST(PeakTests, FittedPeakAgainstItsChord)
{
    std::vector<float> s(200, 10.0f);
    for (int i = 0; i < 200; ++i) s[i] += 100 * std::exp(-2.77259 * std::pow((i - 100) / 8.0, 2));
    EXPECT_EQ(test_fitted_peak(s.data(), 200, 85, 115, 100, 100, 8, 10, 0), 1);
    // A Gaussian that stays below the chord fails.
    EXPECT_EQ(test_fitted_peak(s.data(), 200, 85, 115, 100, 100, 8, -90, 0), 0);

    synth::LogCapture log;
    EXPECT_EQ(test_fitted_peak(s.data(), 200, 90, 90, 100, 100, 8, 10, 0), 0);
    EXPECT_EQ(log.count("ANAL_PP", "Sum1:0.0 Sum2:0.0 (ratio=0.000)"), 1);
    // Regions beyond the spectrum are refused, not read.
    EXPECT_EQ(test_fitted_peak(s.data(), 200, -5, 40, 10, 100, 8, 10, 0), 0);
    EXPECT_EQ(test_fitted_peak(s.data(), 200, 150, 200, 180, 100, 8, 10, 0), 0);
}

TEST(PeakFits, SinglePeakFitNeedsFivePoints)
{
    std::vector<float> s(100, 5.0f);
    for (int i = 0; i < 100; ++i) s[i] += 200 * std::exp(-2.77259 * std::pow((i - 50) / 3.0, 2));
    XP_peak k;
    std::memset(&k, 0, sizeof k);
    k.amplitude = 180;
    k.fwhm = 3.5f;
    k.position = 50.3f;
    k.bg_a0 = 5;
    synth::LogCapture log;
    XP_peak four = k;
    EXPECT_NE(XP_gauss1(s.data(), 100, 48, 51, &four), 0);
    EXPECT_EQ(log.count("ANAL_PP2", "Peak too narrow for gaussian fitting!"), 1);
    XP_peak five = k;
    log.clear();
    XP_gauss1(s.data(), 100, 48, 52, &five);
    EXPECT_EQ(log.count("ANAL_PP2", "Peak too narrow"), 0);

    XP_peak wide = k;
    ASSERT_EQ(XP_gauss1(s.data(), 100, 38, 62, &wide), 0);
    EXPECT_NEAR(wide.position, 50, 0.01);
    EXPECT_NEAR(wide.fwhm, 3, 0.01);
    EXPECT_NEAR(wide.amplitude, 200, 0.5);
    EXPECT_NEAR(wide.bg_a0, 5, 0.1);
    // Out-of-range regions are refused.
    EXPECT_NE(XP_gauss1(s.data(), 100, -1, 20, &wide), 0);
    EXPECT_NE(XP_gauss1(s.data(), 100, 90, 100, &wide), 0);
}

TEST(PeakFits, TwoPeakFitRecoversBothComponents)
{
    std::vector<float> s(400, 20.0f);
    for (int i = 0; i < 400; ++i)
        s[i] += 300 * std::exp(-2.77259 * std::pow((i - 190) / 12.0, 2)) +
                200 * std::exp(-2.77259 * std::pow((i - 212) / 12.0, 2));
    XP_peak a, b;
    std::memset(&a, 0, sizeof a);
    std::memset(&b, 0, sizeof b);
    float chi = -1;
    ASSERT_EQ(XP_gauss2(s.data(), 400, 0, 192, 210, 480, 13, 20, 0, 0, 0, 220, 8, &a, &b, &chi), 0);
    EXPECT_NEAR(a.position, 190, 0.2);
    EXPECT_NEAR(b.position, 212, 0.2);
    EXPECT_NEAR(a.fwhm, 12, 0.2);
    EXPECT_NEAR(a.amplitude, 300, 5);
    EXPECT_NEAR(b.amplitude, 200, 5);
    EXPECT_EQ(a.left, (int)(a.position - a.fwhm));
    EXPECT_EQ(b.right, (int)(b.position + b.fwhm));
    EXPECT_GE(chi, 0);

    XP_peak c = a, d = b;
    EXPECT_EQ(XP_gauss2(s.data(), 400, 0, 192, 210, 480, 0, 20, 0, 0, 0, 220, 8, &c, &d, &chi), -3);
    std::vector<float> zero(400, 0.0f);
    EXPECT_EQ(XP_gauss2(zero.data(), 400, 0, 192, 210, 480, 13, 0, 0, 0, 0, 220, 8, &c, &d, &chi), -3);
    // Trials outside the spectrum fail instead of reading past it.
    EXPECT_EQ(XP_gauss2(s.data(), 400, 0, 192, -4, 480, 13, 20, 0, 0, 0, 220, 8, &c, &d, &chi), -1);
    EXPECT_EQ(XP_gauss2(s.data(), 400, 0, 192, 400, 480, 13, 20, 0, 0, 0, 220, 8, &c, &d, &chi), -1);
    // A component near the edge: the window is cut at the spectrum.
    XP_gauss2(s.data(), 400, 0, 5, 392, 480, 13, 20, 0, 0, 0, 220, 8, &c, &d, &chi);
}

TEST(PeakFits, ExpectedRelativeWidthLaws)
{
    EXPECT_EQ(XP_expected_rel_fwhm(0.5f, 1024, 8, 0), 0);
    EXPECT_FLOAT_EQ(XP_expected_rel_fwhm(220, 1024, 8, 0), 64 * (float)std::pow(220.0, -0.3754));
    EXPECT_FLOAT_EQ(XP_expected_rel_fwhm(110, 512, 8, 0), 64 * (float)std::pow(220.0, -0.3754));
    EXPECT_FLOAT_EQ(XP_expected_rel_fwhm(220, 1024, 8, XP_FLAG_BGO),
                    (float)(1.69 * 64 * (float)std::pow(220.0, -0.5361)));
    EXPECT_FLOAT_EQ(XP_expected_rel_fwhm(700, 1024, 8, XP_FLAG_CONST_WIDTH | XP_FLAG_BGO), 8.8f);
}

// --- search -------------------------------------------------------------

TEST(PeakSearch, ChannelLimitsAndEmptySpectra)
{
    std::vector<int32_t> c(1025, 5);
    XP_peak out[4];
    std::memset(out, 0x5A, sizeof out);
    EXPECT_EQ(XP_search_peaks(c.data(), 1025, 220, 8, out, 4, kCal, 0, 0), -1);
    EXPECT_EQ(XP_search_peaks(c.data(), -1, 220, 8, out, 4, kCal, 0, 0), -1);
    EXPECT_EQ(out[0].left, 0x5A5A5A5A);
    EXPECT_EQ(XP_search_peaks(nullptr, 100, 220, 8, out, 4, kCal, 0, 0), -1);
    EXPECT_EQ(XP_search_peaks(c.data(), 1024, 220, 8, out, 4, kCal, 0, 0), 0);
    EXPECT_EQ(XP_search_peaks(c.data(), 0, 220, 8, out, 4, kCal, 0, 0), 0);
    EXPECT_EQ(XP_search_peaks(c.data(), 2, 220, 8, out, 4, kCal, 0, 0), 0);
    std::vector<int32_t> ramp(1024);
    for (int i = 0; i < 1024; ++i) ramp[i] = 5000 - 4 * i;
    EXPECT_EQ(XP_search_peaks(ramp.data(), 1024, 220, 8, out, 4, kCal, 0, 0), 0);
}

TEST(PeakSearch, RecoversLinesOfKnownMixes)
{
    const double E[] = {59.6, 662, 1173, 1332, 1460, 2615};
    struct Mode { unsigned flags; } modes[] = {{0}, {XP_FLAG_FWHM_CHECK}};
    for (unsigned seed = 1; seed <= 3; ++seed) {
        for (const Mode &m : modes) {
            synth::Spectrum s = background_with({});
            s.seed = seed;
            for (double e : E) s.lines.push_back(synth::line_at(e, 20000));
            auto peaks = search(synth::make(s), m.flags);
            EXPECT_EQ(peaks.size(), 6u) << "seed " << seed << " flags " << m.flags;
            for (const synth::Line &l : s.lines) {
                const XP_peak *k = near(peaks, l.channel, 3);
                ASSERT_NE(k, nullptr) << "line at " << l.channel << " seed " << seed;
                // Centre within 0.5 % (the overlapping Co/K lines pull each other).
                EXPECT_NEAR(k->position, l.channel, 0.005 * l.channel + 0.3);
                EXPECT_NEAR(k->fwhm, l.fwhm, 0.15 * l.fwhm + 0.6) << l.channel;
                EXPECT_NEAR(k->energy, ch2ene(k->position, 0, 3, 0), 1e-3);
                EXPECT_EQ(k->doublet, 0);
                EXPECT_FLOAT_EQ(k->relFwhm, 100 * k->fwhm / k->position);
            }
            // Isolated lines keep most of their counts inside the region.
            for (double e : {59.6, 662.0, 2615.0}) {
                const XP_peak *k = near(peaks, e / 3, 3);
                ASSERT_NE(k, nullptr);
                EXPECT_GT(k->area, 0.85 * 20000) << e;
                EXPECT_LT(k->area, 1.1 * 20000) << e;
                EXPECT_GE(k->roi, k->area);
            }
        }
    }
}

TEST(PeakSearch, ListLimitKeepsTheFirstPeak)
{
    synth::Spectrum s = background_with({{662, 20000}, {1460, 20000}, {2615, 20000}});
    synth::LogCapture log;
    auto peaks = search(synth::make(s), 0, 1);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_NEAR(peaks[0].position, 220.67, 1);
    EXPECT_EQ(log.count("ANAL_PP2", "Rejected, list full!"), 2);
}

TEST(PeakSearch, SmallCandidateTakesItsBoundariesFromTheWindow)
{
    // Heights of 10 counts or less: left = L0 + 1 and right = H0 - 1.
    struct Case { int centre; double mult; } cases[] = {{300, 1.2}, {25, 2.0}};
    for (const Case &c : cases) {
        synth::Spectrum s;
        s.noise = false;
        double w = synth::nai_fwhm(c.centre, 8);
        s.lines.push_back({(double)c.centre, w, 8.0 * w * 1.0645});   // about 8 counts high
        synth::LogCapture log;
        search(synth::make(s), 0);
        double W = c.centre * XP_expected_rel_fwhm((float)c.centre, 1024, 8, 0) / 100;
        double H = W * c.mult;
        int L0 = (int)std::lround(c.centre - H), H0 = (int)std::lround(c.centre + H);
        char want[64];
        std::snprintf(want, sizeof want, "left:%d right:%d", L0 + 1, H0 - 1);
        auto lines = log.lines("ANAL_PP", "center:");
        ASSERT_FALSE(lines.empty()) << c.centre;
        EXPECT_NE(lines[0].find(want), std::string::npos) << lines[0] << " wants " << want;
    }
}

TEST(PeakSearch, WidthClassificationWithTheFwhmCheck)
{
    // One line (relative FWHM about 7.5 % at channel 333) searched with
    // different expected resolutions moves through the width classes.
    synth::Spectrum s = background_with({{1000, 40000}});
    s.noise = false;
    auto counts = synth::make(s);
    struct Case { float fwhm; int kind; } cases[] = {
        {5.5f, -1},                   // above 2.2 x expected: rejected
        {6, XP_DOUBLET_LARGE},        // between 1.6 and 2.2 x expected
        {8, XP_DOUBLET_NONE},
        {11, XP_DOUBLET_NARROW},      // between 0.4 and 0.6 x expected
    };
    for (const Case &c : cases) {
        auto plain = search(counts, 0, 20, c.fwhm);
        const XP_peak *k = near(plain, 333.33, 1);
        ASSERT_NE(k, nullptr) << c.fwhm;
        EXPECT_EQ(k->doublet, 0) << "without the check every peak is a singlet";
        synth::LogCapture log;
        auto checked = search(counts, XP_FLAG_FWHM_CHECK, 20, c.fwhm);
        k = near(checked, 333.33, 1);
        if (c.kind < 0) {
            EXPECT_EQ(k, nullptr);
            EXPECT_EQ(log.count("ANAL_PP2", "is not in range"), 1);
        } else {
            ASSERT_NE(k, nullptr) << c.fwhm;
            EXPECT_EQ(k->doublet, c.kind) << c.fwhm;
        }
    }
}

TEST(PeakSearch, LargeDoubletDecodedIntoComponents)
{
    // Two lines 0.8 FWHM apart read as one broad peak.
    double c = 200, fw = synth::nai_fwhm(c, 8);
    synth::Spectrum s = large_doublet(c, fw);
    auto counts = synth::make(s);

    synth::LogCapture log;
    auto listed = search(counts, XP_FLAG_FWHM_CHECK);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].doublet, XP_DOUBLET_LARGE);
    EXPECT_EQ(log.count("ANAL_PP3", "Decoding failed!"), 1);

    log.clear();
    auto decoded = search(counts, XP_FLAG_FWHM_CHECK | XP_FLAG_DECODE_DOUBLETS);
    EXPECT_EQ(log.count("ANAL_PP3", "Dublet decoded:"), 1);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_NEAR(decoded[0].position, c - 0.4 * fw, 0.5);   // first component first
    EXPECT_NEAR(decoded[1].position, c + 0.4 * fw, 0.5);
    EXPECT_EQ(decoded[0].doublet, 0);
    EXPECT_EQ(decoded[1].doublet, 0);
    EXPECT_FLOAT_EQ(decoded[0].fwhm, decoded[1].fwhm);
    EXPECT_NEAR(decoded[0].fwhm, fw, 0.1 * fw);
    EXPECT_EQ(decoded[0].qfit, 0);
    EXPECT_GT(decoded[0].area, decoded[1].area);

    // Listed beside its components, the doublet itself lies within the
    // duplicate window of its first component here and is dropped.
    log.clear();
    auto both = search(counts, XP_FLAG_FWHM_CHECK | XP_FLAG_DECODE_DOUBLETS | XP_FLAG_LIST_DOUBLET);
    EXPECT_EQ(both.size(), 2u);
    EXPECT_EQ(log.count("ANAL_PP2", "Rejected, already in list!"), 1);
}

TEST(PeakSearch, LargeDoubletListedBesideItsComponents)
{
    double c = 120, fw = synth::nai_fwhm(c, 8);
    synth::Spectrum s = large_doublet(c, fw);
    auto counts = synth::make(s);
    auto listed = search(counts, XP_FLAG_FWHM_CHECK);
    ASSERT_EQ(listed.size(), 1u);
    auto both = search(counts, XP_FLAG_FWHM_CHECK | XP_FLAG_DECODE_DOUBLETS | XP_FLAG_LIST_DOUBLET);
    ASSERT_EQ(both.size(), 3u);
    EXPECT_EQ(both[0].doublet, 0);
    EXPECT_EQ(both[1].doublet, 0);
    EXPECT_LT(both[0].position, both[1].position);
    EXPECT_EQ(both[2].doublet, XP_DOUBLET_LISTED);
    EXPECT_FLOAT_EQ(both[2].position, listed[0].position);
}

TEST(PeakSearch, DuplicateRuleUsesTheListedWidthInChannels)
{
    // At channel 500 a decoded doublet's second component lies within
    // 0.25 x position x fwhm / 100 (about 39 channels) of the first and is
    // dropped as already listed.
    double c = 500, fw = synth::nai_fwhm(c, 8);
    synth::Spectrum s = large_doublet(c, fw);
    synth::LogCapture log;
    auto peaks = search(synth::make(s), XP_FLAG_FWHM_CHECK | XP_FLAG_DECODE_DOUBLETS);
    EXPECT_EQ(log.count("ANAL_PP3", "Dublet decoded:"), 1);
    EXPECT_EQ(log.count("ANAL_PP2", "Rejected, already in list!"), 1);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_LT(std::fabs(peaks[0].position - (c + 0.4 * fw)),
              0.25 * peaks[0].position * peaks[0].fwhm / 100);
}

TEST(PeakSearch, SecondPassSearchesTheResidue)
{
    synth::Spectrum s = background_with({{662, 30000}, {1460, 20000}});
    auto counts = synth::make(s);
    auto two = search(counts, XP_FLAG_SECOND_PASS);
    EXPECT_NE(near(two, 220.67, 2), nullptr);
    EXPECT_NE(near(two, 486.67, 3), nullptr);
    // A spectrum whose first pass finds nothing still gets its second pass.
    std::vector<int32_t> flat(1024, 50);
    synth::LogCapture log;
    EXPECT_GE(XP_search_peaks(flat.data(), 1024, 220, 8, nullptr, 0, kCal, 0, XP_FLAG_SECOND_PASS), 0);
}

TEST(PeakSearch, ManyCandidatesAreCappedAndLogged)
{
    // A comb of narrow spikes gives more than 80 local maxima.
    std::vector<int32_t> comb(1024, 0);
    for (int i = 5; i < 1020; i += 6) comb[i] = 5000;
    synth::LogCapture log;
    XP_peak out[200];
    int n = XP_search_peaks(comb.data(), 1024, 220, 8, out, 200, kCal, 0, XP_FLAG_FWHM_CHECK | XP_FLAG_DECODE_DOUBLETS);
    EXPECT_GE(n, 0);
    EXPECT_EQ(log.count("ANAL_PP", "Testing possible peak on"), 80);
    EXPECT_EQ(log.count("ANAL_PP2", "dropped"), 1);
}
