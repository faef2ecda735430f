// Peak search, filters, fits and peak tests on synthetic spectra.

#include "analysis/XP_subr.h"
#include "tests/analysis/synth_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Quadratic, linear and constant term, so energy is 3 keV times the channel and 662 keV falls on
// channel 220.67. Tests that divide an energy by 3 depend on this.
const float kCal[3] = {0, 3, 0};

// Runs the peak search and returns just the entries it filled. A negative result marks the test as
// failed but still gives an empty list, so callers that index the result should check its size
// first.
std::vector<XP_peak> search(const std::vector<int32_t> &c, unsigned flags, unsigned max = 200,
                            float fwhm = 8)
{
    // The extra entry is never offered to the search, which is told max; it keeps the buffer
    // non-empty even for a limit of 0.
    std::vector<XP_peak> p(max + 1);
    int n = XP_search_peaks(c.data(), (int)c.size(), 220, fwhm, p.data(), max, kCal, 0, flags);
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_GE(n, 0);
    p.resize(n < 0 ? 0 : n);
    return p;
}

// Gives the first peak in list order within tol, which need not be the closest one. The pointer
// refers into the caller's vector, so that vector must outlive it and must not be resized
// meanwhile.
const XP_peak *near(const std::vector<XP_peak> &p, double ch, double tol)
{
    for (const XP_peak &k : p)
        if (std::fabs(k.position - ch) <= tol) return &k;
    return nullptr;
}

// Puts lines on a falling background. Each pair is an energy in keV and a number of counts;
// line_at turns it into a line with channel and width. Noise keeps its default, so tests that need
// an exact shape switch it off themselves.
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
    // Lines are given here directly as channel, width and counts, without going through an energy,
    // so the spacing is exactly 0.8 fw.
    s.lines.push_back({c - 0.4 * fw, fw, 20000});
    s.lines.push_back({c + 0.4 * fw, fw, 15000});
    return s;
}

} // namespace

// --- filters -----------------------------------------------------------

TEST(PeakFilters, GaussKeepsEdgesAndUsesTheKernelOfEachRegion)
{
    // With only 4 channels the spike of 50 comes back unsmoothed.
    float four[4] = {1, 50, 3, 4};
    XP_filter_gauss(four, 4);
    EXPECT_EQ(four[1], 50);

    // A unit spike in each region shows the centre weight of its kernel.
    struct Case { int at; float centre; } cases[] = {
        {10, 1.0f}, {20, 1.0f}, {21, 0.97826f}, {51, 0.97826f}, {52, 0.59826f},
        {85, 0.59826f}, {86, 0.39905f}, {128, 0.39905f}, {129, 0.29937f}, {1019, 0.29937f},
        {1020, 1.0f}, {1023, 1.0f}};
    // The channels sit on both sides of each change of kernel: 20/21, 51/52, 85/86, 128/129 and
    // 1019/1020. A centre weight of 1 means the channel is left as it was, as at the low end and
    // in the last four channels. Each spike gets a fresh array, so no other spike adds to its
    // centre.
    for (const Case &c : cases) {
        std::vector<float> v(1024, 0.0f);
        v[c.at] = 1;
        XP_filter_gauss(v.data(), 1024);
        EXPECT_FLOAT_EQ(v[c.at], c.centre) << "spike at " << c.at;
    }
    // Neighbours of a K4 spike get the pair weights; no renormalisation.
    std::vector<float> v(1024, 0.0f);
    // Channel 500 lies in the region with centre weight 0.29937. That kernel reaches four channels
    // to each side: 504 still gets a share, 505 gets none.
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
    // The filter overwrites its input, so the expected averages need a copy.
    std::vector<float> in = v;
    XP_filter_avg(v.data(), 1024, 220, 8);
    EXPECT_EQ(v[0], in[0]);
    // Channel 0 is kept, while channel 1 averages one neighbour on each side: (0 + 1 + 2) / 3 = 1.
    EXPECT_FLOAT_EQ(v[1], (in[0] + in[1] + in[2]) / 3);

    // Constant input stays constant.
    std::vector<float> flat(512, 7.5f);
    // This holds at the edges too only if each sum is divided by the number of channels that went
    // into it.
    XP_filter_avg(flat.data(), 512, 220, 25);
    for (float f : flat) EXPECT_FLOAT_EQ(f, 7.5f);

    // At most 20 channels to the left take part, however wide the window.
    std::vector<float> w(1024, 0.0f);
    // Channel 999 is 20 to the right of the spike and still sees it. Channel 1000 is 21 away and
    // stays exactly 0.
    w[979] = 1000;
    XP_filter_avg(w.data(), 1024, 220, 25);
    EXPECT_EQ(w[1000], 0.0f);
    EXPECT_GT(w[999], 0.0f);

    // Null data and a zero length must simply return; reaching the end of the test is the check.
    XP_filter_avg(nullptr, 10, 220, 8);
    XP_filter_avg(v.data(), 0, 220, 8);
}

TEST(PeakFilters, DerivativeSpansHalfTheMaximum)
{
    std::vector<float> spike(100, 0.0f);
    // The step from 49 to 50 is stored at 49 and the step from 50 to 51 at 50, so this is a
    // forward difference. The steps of +80 and -80 come out as +40 and -40, half the maximum of
    // 80.
    spike[50] = 80;
    XP_deriv(spike.data(), 100);
    EXPECT_FLOAT_EQ(spike[49], 40);
    EXPECT_FLOAT_EQ(spike[50], -40);
    EXPECT_FLOAT_EQ(spike[10], 0);

    // A straight ramp has equal differences: flat zero, never NaN.
    std::vector<float> ramp(64);
    // Each difference is 3, so their range is 0. Scaling by that range would divide zero by zero,
    // and the result has to be 0 instead.
    for (int i = 0; i < 64; ++i) ramp[i] = 3.0f * i;
    XP_deriv(ramp.data(), 64);
    for (float f : ramp) EXPECT_EQ(f, 0.0f);

    // One channel has no neighbour to subtract and keeps its value.
    float one[1] = {5};
    XP_deriv(one, 1);
    EXPECT_EQ(one[0], 5);
}

TEST(PeakFilters, BackgroundWithoutPeaksIsScaledAverage)
{
    std::vector<float> v(1024), ref;
    for (int i = 0; i < 1024; ++i) v[i] = 100 + 50 * std::sin(i / 30.0);
    ref = v;
    // The reference is the same input averaged with width 25. With no peaks to remove, the
    // background has to be that average times 0.9. This ties the test to XP_filter_avg: a change
    // there moves both sides together.
    XP_filter_avg(ref.data(), 1024, 220, 25);
    XP_bg_spectrum(v.data(), 1024, nullptr, 0, 6);
    for (int i = 0; i < 1024; ++i) ASSERT_FLOAT_EQ(v[i], ref[i] * 0.9f) << i;
}

TEST(PeakFilters, BackgroundLowersOnlyTheFirstPeakCoveringAChannel)
{
    std::vector<float> v(200, 100.0f);
    XP_peak p[2];
    std::memset(p, 0, sizeof p);
    // The second region lies wholly inside the first, so channels 60 to 70 are covered by both.
    // Its line at 0 would pull them lower than the first peak's line at 10.
    p[0].left = 50; p[0].right = 80; p[0].bg_a0 = 10;   // line at 10
    p[1].left = 60; p[1].right = 70; p[1].bg_a0 = 0;    // inside the first: never applied
    // Regions beyond the spectrum are clamped.
    XP_peak wide = p[0];
    // No values are compared for this peak. The call only has to finish while its region runs from
    // -30 to 5000 over 200 channels.
    wide.left = -30; wide.right = 5000;
    std::vector<float> w = v;
    XP_bg_spectrum(w.data(), 200, &wide, 1, 0);
    std::vector<float> a = v, b = v;
    // One run gets both peaks, the other just the first. Equal results in each channel show that
    // the second peak changed nothing.
    XP_bg_spectrum(a.data(), 200, p, 2, 0);
    XP_bg_spectrum(b.data(), 200, p, 1, 0);
    for (int i = 0; i < 200; ++i) ASSERT_FLOAT_EQ(a[i], b[i]) << i;
    // Without this check the loop above would also pass if no peak had been applied at all;
    // channel 65 has to drop from 100 to below 50.
    EXPECT_LT(a[65], 50.0f);
}

// --- calibration --------------------------------------------------------

TEST(Calibration, ChannelEnergyConversions)
{
    // 3 × 210 + 30 = 660, and the next line runs the same numbers backwards.
    EXPECT_FLOAT_EQ(ene2ch(660, 0, 3, 30), 210);
    EXPECT_FLOAT_EQ(ch2ene(210, 0, 3, 30), 660);
    EXPECT_FLOAT_EQ(ch2ene(220.5, 0, 3, 0), 661.5f);
    // Quadratic: the non-negative root.
    float ch = ene2ch(1000, 0.001f, 2.5f, -5);
    // 0.001 ch² + 2.5 ch - 5 = 1000 has roots near 352.3 and -2852. Only the first is a channel.
    EXPECT_GE(ch, 0);
    EXPECT_NEAR(ch2ene(ch, 0.001, 2.5, -5), 1000, 1e-2);
    // Beyond the vertex, and without a slope: no channel.
    EXPECT_TRUE(std::isnan(ene2ch(1000, -0.01f, 3, 0)));
    // The curve tested just above peaks at channel 150 with 225 keV, so 1000 keV has no real root.
    // Here there is neither a quadratic nor a linear term to solve for. NaN marks both cases,
    // because 0 would be a valid channel.
    EXPECT_TRUE(std::isnan(ene2ch(100, 0, 0, 0)));
}

// --- peak tests ---------------------------------------------------------

namespace {
// Makes a peak that passes the tests, so that a case can spoil one property at a time. The region
// reaches one FWHM to each side, area is roi minus bg (1200 - 200), and qfit stays 0 from the
// memset.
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
    // Each case edits a fresh good_peak, and a result of 0 means accepted, -1 rejected. The r in
    // the names is position over channels: 100 / 1024 is 0.10, 500 gives 0.49, 700 gives 0.68 and
    // 900 gives 0.88. Threshold cases come in pairs just below and on the limit, which shows that
    // the limit itself passes. The edits capture nothing, as the conversion to a plain function
    // pointer requires.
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
        // The edit alone decides the outcome, so the case's text is enough to find a broken
        // threshold.
        EXPECT_EQ(peak_check_params(&k, 1024), c.result) << c.what;
    }
    XP_peak k = good_peak(100);
    // Without channels the relative position cannot be formed, so even a good peak is rejected, as
    // is a null pointer.
    EXPECT_EQ(peak_check_params(&k, 0), -1);
    EXPECT_EQ(peak_check_params(nullptr, 1024), -1);
}

TEST(PeakTests, FittedPeakAgainstItsChord)
{
    std::vector<float> s(200, 10.0f);
    // 2.77259 is 4 ln 2, which makes the divisor the full width at half maximum: 4 channels from
    // the centre the exponent is -0.693 and the height is 50 of 100.
    for (int i = 0; i < 200; ++i) s[i] += 100 * std::exp(-2.77259 * std::pow((i - 100) / 8.0, 2));
    EXPECT_EQ(test_fitted_peak(s.data(), 200, 85, 115, 100, 100, 8, 10, 0), 1);
    // A Gaussian that stays below the chord fails.
    EXPECT_EQ(test_fitted_peak(s.data(), 200, 85, 115, 100, 100, 8, -90, 0), 0);

    synth::LogCapture log;
    // Left equals right, so both sums are 0. The logged ratio has to be 0.000 and not the NaN of 0
    // / 0.
    EXPECT_EQ(test_fitted_peak(s.data(), 200, 90, 90, 100, 100, 8, 10, 0), 0);
    EXPECT_EQ(log.count("ANAL_PP", "Sum1:0.0 Sum2:0.0 (ratio=0.000)"), 1);
    // Regions beyond the spectrum are refused, not read.
    EXPECT_EQ(test_fitted_peak(s.data(), 200, -5, 40, 10, 100, 8, 10, 0), 0);
    // The right bound is inclusive: 200 is already one past the last channel, 199.
    EXPECT_EQ(test_fitted_peak(s.data(), 200, 150, 200, 180, 100, 8, 10, 0), 0);
}

TEST(PeakFits, SinglePeakFitNeedsFivePoints)
{
    std::vector<float> s(100, 5.0f);
    for (int i = 0; i < 100; ++i) s[i] += 200 * std::exp(-2.77259 * std::pow((i - 50) / 3.0, 2));
    XP_peak k;
    std::memset(&k, 0, sizeof k);
    // The fit starts from the values in the peak and overwrites them with its result. The start is
    // set slightly off the true 200, 3 and 50, so agreement later means that the fit has moved.
    // Each call gets its own copy to keep this start intact.
    k.amplitude = 180;
    k.fwhm = 3.5f;
    k.position = 50.3f;
    k.bg_a0 = 5;
    synth::LogCapture log;
    XP_peak four = k;
    // Both bounds count, so 48 to 51 is four points and 48 to 52 is five.
    EXPECT_NE(XP_gauss1(s.data(), 100, 48, 51, &four), 0);
    EXPECT_EQ(log.count("ANAL_PP2", "Peak too narrow for gaussian fitting!"), 1);
    XP_peak five = k;
    // Emptied so that the next count covers the five-point call alone. Whether that fit converges
    // is left open; only the message must be absent.
    log.clear();
    XP_gauss1(s.data(), 100, 48, 52, &five);
    EXPECT_EQ(log.count("ANAL_PP2", "Peak too narrow"), 0);

    XP_peak wide = k;
    // ASSERT stops the test when the fit fails, because the lines below would otherwise compare
    // unfitted start values.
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
    // Starts at an impossible value, so the later check for at least 0 also proves that the fit
    // stored its result.
    float chi = -1;
    // The centres start at 192 and 210, each 2 channels off the true 190 and 212, and the width
    // starts at 13 instead of 12.
    ASSERT_EQ(XP_gauss2(s.data(), 400, 0, 192, 210, 480, 13, 20, 0, 0, 0, 220, 8, &a, &b, &chi), 0);
    EXPECT_NEAR(a.position, 190, 0.2);
    EXPECT_NEAR(b.position, 212, 0.2);
    EXPECT_NEAR(a.fwhm, 12, 0.2);
    EXPECT_NEAR(a.amplitude, 300, 5);
    EXPECT_NEAR(b.amplitude, 200, 5);
    // The region of a fitted component runs one FWHM to each side of its centre, cut to whole
    // channels: roughly 178 on the left of the first and 224 on the right of the second.
    EXPECT_EQ(a.left, (int)(a.position - a.fwhm));
    EXPECT_EQ(b.right, (int)(b.position + b.fwhm));
    EXPECT_GE(chi, 0);

    // Copies take the output of the calls below, which leaves the good result in a and b alone.
    XP_peak c = a, d = b;
    // A start width of 0 gives -3, and so does a spectrum of zeros below. The code for a position
    // outside the spectrum is -1.
    EXPECT_EQ(XP_gauss2(s.data(), 400, 0, 192, 210, 480, 0, 20, 0, 0, 0, 220, 8, &c, &d, &chi), -3);
    std::vector<float> zero(400, 0.0f);
    EXPECT_EQ(XP_gauss2(zero.data(), 400, 0, 192, 210, 480, 13, 0, 0, 0, 0, 220, 8, &c, &d, &chi), -3);
    // Trials outside the spectrum fail instead of reading past it.
    EXPECT_EQ(XP_gauss2(s.data(), 400, 0, 192, -4, 480, 13, 20, 0, 0, 0, 220, 8, &c, &d, &chi), -1);
    // Channel 400 is the first one outside, since the last valid index is 399.
    EXPECT_EQ(XP_gauss2(s.data(), 400, 0, 192, 400, 480, 13, 20, 0, 0, 0, 220, 8, &c, &d, &chi), -1);
    // A component near the edge: the window is cut at the spectrum.
    XP_gauss2(s.data(), 400, 0, 5, 392, 480, 13, 20, 0, 0, 0, 220, 8, &c, &d, &chi);
}

TEST(PeakFits, ExpectedRelativeWidthLaws)
{
    // A position below channel 1 gives 0 here, so callers that divide by the expected width have
    // to allow for that.
    EXPECT_EQ(XP_expected_rel_fwhm(0.5f, 1024, 8, 0), 0);
    EXPECT_FLOAT_EQ(XP_expected_rel_fwhm(220, 1024, 8, 0), 64 * (float)std::pow(220.0, -0.3754));
    // Channel 110 of 512 must give the same value as 220 of 1024: the law works on the position
    // scaled to 1024 channels.
    EXPECT_FLOAT_EQ(XP_expected_rel_fwhm(110, 512, 8, 0), 64 * (float)std::pow(220.0, -0.3754));
    EXPECT_FLOAT_EQ(XP_expected_rel_fwhm(220, 1024, 8, XP_FLAG_BGO),
                    (float)(1.69 * 64 * (float)std::pow(220.0, -0.5361)));
    // With both flags set, the constant width wins over the BGO law.
    EXPECT_FLOAT_EQ(XP_expected_rel_fwhm(700, 1024, 8, XP_FLAG_CONST_WIDTH | XP_FLAG_BGO), 8.8f);
}

// --- search -------------------------------------------------------------

TEST(PeakSearch, ChannelLimitsAndEmptySpectra)
{
    // One entry more than the search accepts, so the refused call with 1025 still describes real
    // memory.
    std::vector<int32_t> c(1025, 5);
    XP_peak out[4];
    // A byte pattern that makes any write visible: after the refused calls, left must still
    // consist of it.
    std::memset(out, 0x5A, sizeof out);
    EXPECT_EQ(XP_search_peaks(c.data(), 1025, 220, 8, out, 4, kCal, 0, 0), -1);
    EXPECT_EQ(XP_search_peaks(c.data(), -1, 220, 8, out, 4, kCal, 0, 0), -1);
    EXPECT_EQ(out[0].left, 0x5A5A5A5A);
    EXPECT_EQ(XP_search_peaks(nullptr, 100, 220, 8, out, 4, kCal, 0, 0), -1);
    // 1024 is the largest length accepted. A flat spectrum gives 0, meaning no peaks, where -1
    // means that the input was refused; lengths 0 and 2 also count as valid but empty.
    EXPECT_EQ(XP_search_peaks(c.data(), 1024, 220, 8, out, 4, kCal, 0, 0), 0);
    EXPECT_EQ(XP_search_peaks(c.data(), 0, 220, 8, out, 4, kCal, 0, 0), 0);
    EXPECT_EQ(XP_search_peaks(c.data(), 2, 220, 8, out, 4, kCal, 0, 0), 0);
    std::vector<int32_t> ramp(1024);
    // Falls steadily from 5000 to 908, so there is no local maximum to find.
    for (int i = 0; i < 1024; ++i) ramp[i] = 5000 - 4 * i;
    EXPECT_EQ(XP_search_peaks(ramp.data(), 1024, 220, 8, out, 4, kCal, 0, 0), 0);
}

TEST(PeakSearch, RecoversLinesOfKnownMixes)
{
    // At 3 keV per channel these lines lie near channels 19.9, 220.7, 391, 444, 486.7 and 871.7.
    // The three in the middle stand close together, which is why the area check further down uses
    // only the other three.
    const double E[] = {59.6, 662, 1173, 1332, 1460, 2615};
    // Clean single lines have to give the same list with and without the width check.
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
                // A missing line ends the test here, because k is dereferenced right below.
                ASSERT_NE(k, nullptr) << "line at " << l.channel << " seed " << seed;
                // Centre within 0.5 % (the overlapping Co/K lines pull each other).
                EXPECT_NEAR(k->position, l.channel, 0.005 * l.channel + 0.3);
                // The tolerance is 15 % of the width plus 0.6 channel. The fixed part matters for
                // narrow lines at low channels.
                EXPECT_NEAR(k->fwhm, l.fwhm, 0.15 * l.fwhm + 0.6) << l.channel;
                EXPECT_NEAR(k->energy, ch2ene(k->position, 0, 3, 0), 1e-3);
                EXPECT_EQ(k->doublet, 0);
                // The relative width is a percentage of the fitted position, not of the true
                // channel.
                EXPECT_FLOAT_EQ(k->relFwhm, 100 * k->fwhm / k->position);
            }
            // Isolated lines keep most of their counts inside the region.
            for (double e : {59.6, 662.0, 2615.0}) {
                const XP_peak *k = near(peaks, e / 3, 3);
                ASSERT_NE(k, nullptr);
                // The region does not reach the far tails, so the area may fall to 17000 of the
                // 20000 counts. The upper limit of 22000 catches background counted as peak.
                EXPECT_GT(k->area, 0.85 * 20000) << e;
                EXPECT_LT(k->area, 1.1 * 20000) << e;
                EXPECT_GE(k->roi, k->area);
            }
        }
    }
}

TEST(PeakSearch, ListLimitKeepsTheFirstPeak)
{
    // Three lines meet a list with room for one. The search does not stop when the list is full:
    // it goes on and logs a rejection for each of the other two. The survivor is the one at the
    // lowest channel, not the largest.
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
        // The area of a Gaussian is height × FWHM × 1.0645, so this number of counts gives a
        // height of 8 and stays under the limit of 10.
        s.lines.push_back({(double)c.centre, w, 8.0 * w * 1.0645});   // about 8 counts high
        synth::LogCapture log;
        search(synth::make(s), 0);
        // Turns the expected width from a percentage into channels. For centre 300 it is about
        // 22.6, and times 1.2 the half window is 27.1. That rounds to L0 = 273 and H0 = 327, and
        // the log has to read left:274 right:326. For centre 25 the factor 2 gives 16 and 34.
        double W = c.centre * XP_expected_rel_fwhm((float)c.centre, 1024, 8, 0) / 100;
        double H = W * c.mult;
        int L0 = (int)std::lround(c.centre - H), H0 = (int)std::lround(c.centre + H);
        char want[64];
        std::snprintf(want, sizeof want, "left:%d right:%d", L0 + 1, H0 - 1);
        auto lines = log.lines("ANAL_PP", "center:");
        // An empty result has to stop the test before lines[0] is read.
        ASSERT_FALSE(lines.empty()) << c.centre;
        EXPECT_NE(lines[0].find(want), std::string::npos) << lines[0] << " wants " << want;
    }
}

TEST(PeakSearch, WidthClassificationWithTheFwhmCheck)
{
    // One line (relative FWHM about 7.5 % at channel 333) searched with
    // different expected resolutions moves through the width classes.
    synth::Spectrum s = background_with({{1000, 40000}});
    // Without noise the measured width is the same in each run, so only the expected resolution
    // moves the peak from one class to the next.
    s.noise = false;
    auto counts = synth::make(s);
    struct Case { float fwhm; int kind; } cases[] = {
        {5.5f, -1},                   // above 2.2 x expected: rejected
        {6, XP_DOUBLET_LARGE},        // between 1.6 and 2.2 x expected
        {8, XP_DOUBLET_NONE},
        {11, XP_DOUBLET_NARROW},      // between 0.4 and 0.6 x expected
    };
    for (const Case &c : cases) {
        // The same search without the check comes first. It shows that the peak is found at each
        // resolution, so its absence in the first case below is due to the width check alone.
        auto plain = search(counts, 0, 20, c.fwhm);
        const XP_peak *k = near(plain, 333.33, 1);
        ASSERT_NE(k, nullptr) << c.fwhm;
        EXPECT_EQ(k->doublet, 0) << "without the check every peak is a singlet";
        // Created after the plain search, so the message count below belongs to the checked run.
        synth::LogCapture log;
        auto checked = search(counts, XP_FLAG_FWHM_CHECK, 20, c.fwhm);
        k = near(checked, 333.33, 1);
        if (c.kind < 0) {
            EXPECT_EQ(k, nullptr);
            // A peak that is too wide must be gone from the list and also leave one message saying
            // why.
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
    // Without the decode flag the doublet is still listed as large, and the log reports the
    // decoding as failed.
    EXPECT_EQ(log.count("ANAL_PP3", "Decoding failed!"), 1);

    log.clear();
    auto decoded = search(counts, XP_FLAG_FWHM_CHECK | XP_FLAG_DECODE_DOUBLETS);
    EXPECT_EQ(log.count("ANAL_PP3", "Dublet decoded:"), 1);
    ASSERT_EQ(decoded.size(), 2u);
    // The order is fixed because the later entries are checked against those already listed.
    EXPECT_NEAR(decoded[0].position, c - 0.4 * fw, 0.5);   // first component first
    EXPECT_NEAR(decoded[1].position, c + 0.4 * fw, 0.5);
    EXPECT_EQ(decoded[0].doublet, 0);
    EXPECT_EQ(decoded[1].doublet, 0);
    // Both components come out with one common width; just position and height differ between
    // them.
    EXPECT_FLOAT_EQ(decoded[0].fwhm, decoded[1].fwhm);
    EXPECT_NEAR(decoded[0].fwhm, fw, 0.1 * fw);
    EXPECT_EQ(decoded[0].qfit, 0);
    // The components were built with 20000 and 15000 counts, so the lower one must keep the larger
    // area.
    EXPECT_GT(decoded[0].area, decoded[1].area);

    // Listed beside its components, the doublet itself lies within the
    // duplicate window of its first component here and is dropped.
    log.clear();
    auto both = search(counts, XP_FLAG_FWHM_CHECK | XP_FLAG_DECODE_DOUBLETS | XP_FLAG_LIST_DOUBLET);
    EXPECT_EQ(both.size(), 2u);
    // The first component sits near 193.0 with width 18.4, so its window is 0.25 × 193.0 × 18.4 /
    // 100, about 8.9 channels. The doublet near 197.7 is 4.7 away and is dropped. The second
    // component near 206.9 is 13.9 away and stays.
    EXPECT_EQ(log.count("ANAL_PP2", "Rejected, already in list!"), 1);
}

// At channel 120 the duplicate window is much smaller than at 200: 0.25 × 109.5 × 8.27 / 100 is
// about 2.3 channels. The doublet near 118.0 is 8.5 away from the first component and survives as
// a third entry.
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
    // The doublet comes after its components, so the list is not sorted by position, and its own
    // kind tells it apart from an undecoded large doublet.
    EXPECT_EQ(both[2].doublet, XP_DOUBLET_LISTED);
    // Decoding must not shift the doublet itself: it keeps the position found without the decode
    // flag.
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
    // The decoding itself succeeds. The second component is lost only afterwards, when it is put
    // into the list.
    EXPECT_EQ(log.count("ANAL_PP3", "Dublet decoded:"), 1);
    EXPECT_EQ(log.count("ANAL_PP2", "Rejected, already in list!"), 1);
    ASSERT_EQ(peaks.size(), 1u);
    // Confirms the reason for the drop: the true position of the second component lies within the
    // window around the peak that was kept.
    EXPECT_LT(std::fabs(peaks[0].position - (c + 0.4 * fw)),
              0.25 * peaks[0].position * peaks[0].fwhm / 100);
}

TEST(PeakSearch, SecondPassSearchesTheResidue)
{
    synth::Spectrum s = background_with({{662, 30000}, {1460, 20000}});
    auto counts = synth::make(s);
    // Peaks of the first pass have to remain in the result when the second pass adds its own.
    auto two = search(counts, XP_FLAG_SECOND_PASS);
    EXPECT_NE(near(two, 220.67, 2), nullptr);
    EXPECT_NE(near(two, 486.67, 3), nullptr);
    // A spectrum whose first pass finds nothing still gets its second pass.
    std::vector<int32_t> flat(1024, 50);
    synth::LogCapture log;
    // A null output with a limit of 0 is allowed, since nothing can be stored.
    EXPECT_GE(XP_search_peaks(flat.data(), 1024, 220, 8, nullptr, 0, kCal, 0, XP_FLAG_SECOND_PASS), 0);
}

TEST(PeakSearch, ManyCandidatesAreCappedAndLogged)
{
    // A comb of narrow spikes gives more than 80 local maxima.
    std::vector<int32_t> comb(1024, 0);
    // Spikes at 5, 11, and so on up to 1019 make 170 maxima. 80 of them are tested, and a single
    // message covers the rest.
    for (int i = 5; i < 1020; i += 6) comb[i] = 5000;
    synth::LogCapture log;
    XP_peak out[200];
    int n = XP_search_peaks(comb.data(), 1024, 220, 8, out, 200, kCal, 0, XP_FLAG_FWHM_CHECK | XP_FLAG_DECODE_DOUBLETS);
    EXPECT_GE(n, 0);
    EXPECT_EQ(log.count("ANAL_PP", "Testing possible peak on"), 80);
    EXPECT_EQ(log.count("ANAL_PP2", "dropped"), 1);
}

// The peaks the search gave for the benchmark's spectrum and for the synthetic
// spectra above (noisy mixes, doublets, a second pass) before its fits were made
// faster. The fits now weight by multiplying with 1 / y and sum in a different
// order, and take most Gaussian values from their neighbours, so a converged
// position or FWHM may differ in its last bits: both are kept within 2e-5 of
// themselves; regions, sums, kinds and the number of peaks are kept exactly and
// areas within one count.
TEST(PeakSearch, ListsThePeaksItAlwaysFoundInReferenceSpectra)
{
    // Position and width are in channels. Area is mostly roi minus bg, at times one count off, as
    // in 18743 - 3290 = 15453 against 15452. It need not be: the undecoded doublet200 has an area
    // above its roi.
    struct Expected {
        float position, fwhm;
        int left, right, roi, bg, area, doublet;
    };
    // The peaks stand in the order the search returns them and are compared by index. In
    // doublet120 the entry at 118 therefore follows the one at 133. Each spectrum is rebuilt from
    // its name, so a change to background_with, large_doublet or the synth generator invalidates
    // these numbers even if the search is untouched.
    struct Case {
        const char *spectrum;
        unsigned flags;
        std::vector<Expected> peaks;
    } cases[] = {
        {"mixed", 0x00, {
            {19.8571129f, 4.66746712f, 13, 27, 18841, 3725, 15116, 0},
            {79.6984177f, 10.798358f, 69, 91, 18743, 3290, 15452, 0},
            {117.352707f, 13.1465044f, 103, 131, 17921, 3300, 14621, 0},
            {197.657715f, 19.7722988f, 179, 219, 38366, 18971, 19394, 0},
            {303.6474f, 23.639473f, 278, 330, 16332, 1659, 14673, 0},
            {390.519348f, 26.9009056f, 359, 417, 16434, 2718, 13715, 0},
            {443.382629f, 24.0466194f, 417, 466, 16345, 7875, 8470, 0},
            {487.836517f, 27.2461948f, 466, 521, 15722, 5924, 9798, 0},
            {586.665771f, 35.4231682f, 547, 627, 16170, 1242, 14928, 0},
            {871.757935f, 45.7960243f, 821, 925, 16829, 1608, 15220, 0},
        }},
        {"mixed", 0x06, {
            {19.8571129f, 4.66746712f, 13, 27, 18841, 3725, 15116, 0},
            {79.6984177f, 10.798358f, 69, 91, 18743, 3290, 15452, 0},
            {117.352707f, 13.1465044f, 103, 131, 17921, 3300, 14621, 0},
            {197.657715f, 19.7722988f, 179, 219, 38366, 18971, 19394, 0},
            {303.6474f, 23.639473f, 278, 330, 16332, 1659, 14673, 0},
            {390.519348f, 26.9009056f, 359, 417, 16434, 2718, 13715, 0},
            {443.382629f, 24.0466194f, 417, 466, 16345, 7875, 8470, 0},
            {487.836517f, 27.2461948f, 466, 521, 15722, 5924, 9798, 0},
            {586.665771f, 35.4231682f, 547, 627, 16170, 1242, 14928, 0},
            {871.757935f, 45.7960243f, 821, 925, 16829, 1608, 15220, 0},
        }},
        {"mixed", 0x42, {
            {19.8553104f, 4.66164923f, 13, 28, 19081, 3984, 15097, 0},
            {79.7060547f, 10.8655643f, 71, 89, 17759, 2571, 15188, 0},
            {117.446983f, 13.3546906f, 106, 128, 16791, 2247, 14544, 0},
            {197.567627f, 19.6371651f, 185, 213, 31407, 13725, 17682, 0},
            {303.838776f, 23.0500278f, 287, 321, 14671, 1529, 13142, 0},
            {390.504395f, 27.4781551f, 370, 410, 14829, 1580, 13248, 0},
            {443.328308f, 24.4018612f, 424, 466, 15461, 7008, 8453, 0},
            {487.477997f, 24.6806412f, 466, 507, 14643, 6582, 8060, 0},
            {586.867126f, 33.6066017f, 563, 611, 14223, 1813, 12410, 1},
            {871.800049f, 43.6363678f, 844, 902, 14228, 1861, 12366, 1},
        }},
        {"known1", 0x02, {
            {19.8585663f, 4.66542435f, 13, 27, 25305, 5159, 20146, 0},
            {220.536789f, 19.5284863f, 199, 241, 23472, 3522, 19949, 0},
            {390.286804f, 26.3896942f, 360, 417, 21958, 4521, 17436, 0},
            {443.340332f, 25.2708473f, 417, 466, 22311, 10395, 11916, 0},
            {488.208405f, 26.9431114f, 466, 523, 21084, 8575, 12509, 0},
            {871.651611f, 45.0748291f, 821, 925, 22240, 2294, 19946, 0},
        }},
        {"known2", 0x02, {
            {19.8650379f, 4.65728092f, 13, 27, 25727, 5381, 20346, 0},
            {220.669952f, 19.3597126f, 200, 242, 23597, 4051, 19545, 0},
            {390.612579f, 26.7281151f, 360, 417, 22149, 4154, 17994, 0},
            {443.12265f, 23.9369354f, 417, 466, 22026, 10705, 11321, 0},
            {488.046417f, 27.3037777f, 466, 522, 21264, 8465, 12799, 0},
            {871.667236f, 44.6965866f, 821, 925, 21924, 2438, 19486, 0},
        }},
        {"known3", 0x02, {
            {19.8897991f, 4.66022587f, 13, 27, 25288, 5454, 19834, 0},
            {220.605804f, 19.4560814f, 200, 242, 23397, 3563, 19833, 0},
            {390.568695f, 26.0093594f, 360, 417, 21982, 4689, 17293, 0},
            {443.251068f, 24.2077217f, 417, 465, 21695, 10536, 11159, 0},
            {487.933533f, 26.3869572f, 465, 522, 21535, 9682, 11852, 0},
            {871.572876f, 44.9256325f, 819, 923, 21944, 2197, 19746, 0},
        }},
        {"doublet200", 0x02, {
            {197.653702f, 30.3075008f, 177, 217, 37302, 0, 41417, 1},
        }},
        {"doublet200", 0x06, {
            {192.998627f, 18.409771f, 174, 211, 34285, 3904, 30381, 0},
            {206.941864f, 18.409771f, 188, 225, 33441, 3580, 29861, 0},
        }},
        {"doublet200", 0x16, {
            {192.998627f, 18.409771f, 174, 211, 34285, 3904, 30381, 0},
            {206.941864f, 18.409771f, 188, 225, 33441, 3580, 29861, 0},
        }},
        {"doublet120", 0x16, {
            {109.460594f, 8.26584053f, 101, 117, 17849, 4691, 13157, 0},
            {133.224777f, 8.26584053f, 124, 141, 13347, 5424, 7922, 0},
            {118.00882f, 20.2875805f, 103, 131, 37715, 2766, 34948, 5},
        }},
        {"doublet500", 0x06, {
            {487.528748f, 32.0641136f, 455, 519, 31887, 1783, 30104, 0},
        }},
        {"residue", 0x08, {
            {53.1037483f, 5.55565834f, 50, 57, 215, 114, 100, 0},
            {220.578369f, 19.5437145f, 199, 241, 30080, 247, 29833, 0},
            {486.709351f, 31.3898449f, 450, 522, 19905, 121, 19783, 0},
        }},
    };
    // Rebuilds a spectrum from its name. The digits after the prefix are a parameter: known2 is
    // the six-line mix with seed 2, doublet120 the pair around channel 120. Any other name, even a
    // misspelt one, falls through to the two-line spectrum at the end.
    auto spectrum = [](const std::string &name) {
        if (name == "mixed") return synth::mixed();
        // rfind with start 0 can match only at the beginning, which makes it a test for a prefix.
        if (name.rfind("known", 0) == 0) {
            synth::Spectrum s = background_with({});
            s.seed = unsigned(std::stoi(name.substr(5)));
            // Must stay the same mix as in RecoversLinesOfKnownMixes, which uses seeds 1 to 3 as
            // well.
            for (double e : {59.6, 662.0, 1173.0, 1332.0, 1460.0, 2615.0}) s.lines.push_back(synth::line_at(e, 20000));
            return s;
        }
        if (name.rfind("doublet", 0) == 0) {
            const double c = std::stoi(name.substr(7));
            return large_doublet(c, synth::nai_fwhm(c, 8));
        }
        return background_with({{662, 30000}, {1460, 20000}});
    };
    for (const Case &c : cases) {
        const auto peaks = search(synth::make(spectrum(c.spectrum)), c.flags);
        // Checked with ASSERT because the loop below indexes c.peaks by the position in the found
        // list.
        ASSERT_EQ(peaks.size(), c.peaks.size()) << c.spectrum << " flags " << c.flags;
        for (size_t i = 0; i < peaks.size(); ++i) {
            const XP_peak &k = peaks[i];
            const Expected &e = c.peaks[i];
            // Adds spectrum, flags and index to each failure below, since the same line serves
            // every case.
            SCOPED_TRACE(std::string(c.spectrum) + " flags " + std::to_string(c.flags) + " peak " + std::to_string(i));
            // The tolerance is relative: about 0.0004 channel for the peak at 19.86 and 0.017 for
            // the one at 871.76.
            EXPECT_NEAR(k.position, e.position, 2e-5 * e.position);
            EXPECT_NEAR(k.fwhm, e.fwhm, 2e-5 * e.fwhm);
            // Boundaries and sums are whole numbers, so a tiny shift of the fit either leaves them
            // alone or moves them by a full step. Exact comparison makes such a step visible.
            EXPECT_EQ(k.left, e.left);
            EXPECT_EQ(k.right, e.right);
            EXPECT_EQ(k.roi, e.roi);
            EXPECT_EQ(k.bg, e.bg);
            EXPECT_NEAR(k.area, e.area, 1);
            EXPECT_EQ(k.doublet, e.doublet);
        }
    }
}
