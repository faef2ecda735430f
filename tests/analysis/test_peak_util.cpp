// Searches over peak lists.

#include "analysis/peak_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Builds a list in the order given, without sorting. Areas climb from 100 in steps of 10, so later
// peaks are larger until a test changes them.
std::vector<XP_peak> list(std::initializer_list<float> positions)
{
    std::vector<XP_peak> v;
    int area = 100;
    for (float p : positions) {
        XP_peak k;
        // Clears the fields that are not set below. In particular doublet becomes 0, which makes
        // each peak a singlet until a test marks it otherwise.
        std::memset(&k, 0, sizeof k);
        k.position = p;
        k.area = area;
        area += 10;
        v.push_back(k);
    }
    return v;
}

} // namespace

TEST(PeakUtil, PeaksEqualBoundsAreInclusive)
{
    float d = 0;
    // The position equals the lower bound itself, 0.97 times the reference, and still matches. The
    // distance comes back in channels: 661 minus 641.17 is 19.83.
    EXPECT_EQ(peaks_equal(0.97f * 661, 661, 0.97f, 1.03f, &d), 1);
    EXPECT_NEAR(d, 0.03f * 661, 0.01);
    // 700 / 661 is about 1.059, above the upper factor. The infinite distance of a mismatch can
    // never win a comparison for the nearest peak.
    EXPECT_EQ(peaks_equal(700, 661, 0.97f, 1.03f, &d), 0);
    EXPECT_TRUE(std::isinf(d));
}

TEST(PeakUtil, SingletCounting)
{
    auto v = list({10, 20, 30, 40});
    v[0].doublet = 1;
    v[2].doublet = 2;
    // Any nonzero doublet value takes a peak out of the count, so the kinds 1 and 2 both drop out
    // and indexes 1 and 3 remain.
    EXPECT_EQ(get_num_singlets(v.data(), 4), 2);
    EXPECT_EQ(find_singlet_index(v.data(), 4, 0), 1);
    EXPECT_EQ(find_singlet_index(v.data(), 4, 1), 3);
    // With two singlets, asking for number 5 gives 2, and with none, asking for number 0 gives 0.
    // Both equal the singlet count, yet index 2 is a doublet here, so the result needs a check
    // against get_num_singlets before it is used.
    EXPECT_EQ(find_singlet_index(v.data(), 4, 5), 2);
    for (auto &k : v) k.doublet = 1;
    EXPECT_EQ(find_singlet_index(v.data(), 4, 0), 0);
    EXPECT_EQ(get_num_singlets(v.data(), -3), 0);
}

TEST(PeakUtil, ClosestRatioWithTheMissingPeakOption)
{
    auto v = list({100, 200, 400});
    float ratio;
    int index;
    // The ratios are 400/100 = 4, 400/200 = 2 and 400/400 = 1. Only 2 lies between 1.5 and 2.5.
    EXPECT_EQ(find_peak_with_closest_ratio(&ratio, &index, 400, v.data(), 3, 1.9f, 1.5f, 2.5f, 0), 1);
    EXPECT_EQ(index, 1);
    EXPECT_FLOAT_EQ(ratio, 2);
    // Every ratio outside the window, but 0 lies inside it: the missing peak.
    EXPECT_EQ(find_peak_with_closest_ratio(&ratio, &index, 400, v.data(), 3, 1.0f, -0.1f, 0.5f, 0), 1);
    EXPECT_EQ(ratio, 0);
    // Index 0 does not point at the peak at 100 here; only the ratio of 0 tells the missing peak
    // from a real match.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(find_peak_with_closest_ratio(&ratio, &index, 400, v.data(), 3, 7, 5, 6, 0), 0);
    EXPECT_EQ(index, -1);
    // The window from -1 to 1 contains 0, but an empty list still gives no missing peak.
    EXPECT_EQ(find_peak_with_closest_ratio(&ratio, &index, 400, v.data(), 0, 1, -1, 1, 0), 0);
    // A peak at channel 0 gives no ratio.
    auto z = list({0});
    EXPECT_EQ(find_peak_with_closest_ratio(&ratio, &index, 400, z.data(), 1, 1, 0.5f, 2, 0), 0);
}

TEST(PeakUtil, RangeSearches)
{
    auto v = list({100, 150, 150.5f, 300});
    v[2].area = 120;   // equal to v[1]'s area plus 10 -> largest in range
    v[1].area = 120;
    int idx, cnt, found;
    // Both ends are inclusive: the peaks at 100 and 150.5 lie exactly on the limits and are
    // counted.
    EXPECT_EQ(find_peaks_in_range(&cnt, v.data(), 4, 100, 150.5f, 0), 3);
    EXPECT_EQ(cnt, 3);
    EXPECT_EQ(find_max_peak_in_range(&idx, &cnt, v.data(), 4, 140, 160, 0), 1);
    EXPECT_EQ(idx, 1);   // first of equal areas
    EXPECT_EQ(cnt, 2);
    v[1].doublet = 1;
    // The last argument set to 1 skips doublets, so the tie now goes to the peak at 150.5.
    EXPECT_EQ(find_max_peak_in_range(&idx, &cnt, v.data(), 4, 140, 160, 1), 1);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(find_max_peak_in_range(&idx, &cnt, v.data(), 4, 400, 500, 0), 0);
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(cnt, 0);
    // 300 is 40 channels from 260, while 150.5 is 109.5 away.
    EXPECT_EQ(find_closest_peak_in_range(&idx, &found, v.data(), 4, 260, 0), 1);
    EXPECT_EQ(idx, 3);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(find_closest_peak_in_range(&idx, &found, v.data(), 0, 260, 0), 0);
    EXPECT_EQ(idx, -1);
}

TEST(PeakUtil, RatioPairsAndTriples)
{
    auto v = list({444, 391, 220.67f, 100});
    int a, b, c;
    // Co-60 pair: 1332/1173.
    EXPECT_EQ(find_peaks_with_ratio2(v.data(), 4, 1.13555f, 120, 667, 0.99f, 1.01f, 0, &a, &b), 1);
    // The first index belongs to the numerator: 444 / 391 is 1.13555. The range 120 to 667 leaves
    // out the peak at 100.
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // Ratio 1: every peak in range pairs with itself.
    EXPECT_EQ(find_peaks_with_ratio2(v.data(), 4, 1, 0, 1000, 0.999f, 1.001f, 0, &a, &b), 4);
    // A wanted ratio of 0 gives no pairs, although the channel range admits all four peaks.
    EXPECT_EQ(find_peaks_with_ratio2(v.data(), 4, 0, 0, 1000, 0.9f, 1.1f, 0, &a, &b), 0);
    // Both ratios share the first peak as numerator, 444/391 and 444/220.67, so a is the highest
    // line and b and c are its partners.
    EXPECT_EQ(find_peaks_with_ratio3(v.data(), 4, 444 / 391.0f, 444 / 220.67f, 0, 1000, 0.99f, 1.01f,
                                     0, &a, &b, &c),
              1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(find_peaks_with_ratio3(v.data(), 4, 3, 5, 0, 1000, 0.99f, 1.01f, 0, &a, &b, &c), 0);
}

TEST(PeakUtil, PatternMatchOfFalloutLines)
{
    const float nominal[6] = {796, 662, 605, 364, 230, 80};
    // Each row has one flag per nominal line. Row 0 marks 796 and 662, row 1 marks 796 and 605.
    const int rows[3][6] = {{1, 1, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0}};
    const float cal[3] = {0, 3, 0};
    int lines[8], peaks[8], row;
    // Cs-134 796 and 605 with Cs-137 662, gain 2 % high, in list order low to high.
    auto v = list({605 / 3.06f, 662 / 3.06f, 796 / 3.06f});
    // At 3 keV per channel the peak made from 605 / 3.06 reads about 593 keV, 2 % off and inside
    // the 0.97 to 1.03 window. The result counts matched lines, including 605, which row 0 does
    // not mark. Lines of rows 0 and 1 are all present, and the lower row is reported.
    int n = match_peak_pattern(nominal, &rows[0][0], 6, 3, v.data(), 3, 3, 0.97f, 1.03f, lines,
                               peaks, cal, &row);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(row, 0);
    // The two output arrays run in parallel: lines holds indexes into nominal, peaks holds indexes
    // into the peak list.
    EXPECT_EQ(lines[0], 0);
    EXPECT_EQ(peaks[0], 2);   // 796 keV is the highest peak
    EXPECT_EQ(lines[1], 1);
    EXPECT_EQ(peaks[1], 1);
    EXPECT_EQ(lines[2], 2);
    EXPECT_EQ(peaks[2], 0);
    // Fewer peaks than min_lines: nothing, row stays -1.
    EXPECT_EQ(match_peak_pattern(nominal, &rows[0][0], 6, 3, v.data(), 2, 3, 0.97f, 1.03f, lines,
                                 peaks, cal, &row),
              0);
    EXPECT_EQ(row, -1);
    // Peaks at channel 0 never divide by zero.
    auto z = list({0, 0, 0});
    EXPECT_EQ(match_peak_pattern(nominal, &rows[0][0], 6, 3, z.data(), 3, 3, 0.97f, 1.03f, lines,
                                 peaks, cal, &row),
              0);
    // A table with a single nominal line gives 0, even though min_lines is 1 and the list holds a
    // peak for 796.
    EXPECT_EQ(match_peak_pattern(nominal, &rows[0][0], 1, 3, v.data(), 3, 1, 0.97f, 1.03f, lines,
                                 peaks, cal, &row),
              0);
}
