// The newest-first trend of a tab's totals.
#include "instruments/common/live/count_series.h"

#include <gtest/gtest.h>

using live::CountSeries;

namespace {

// Checks a bounded list in which each new value goes to the front, the oldest falls off the end
// once the capacity is reached, and a read outside the list gives 0.
TEST(CountSeries, KeepsTheNewestFirstAndDropsTheOldestPastItsCapacity)
{
    CountSeries<int> s(4);
    for (int v = 1; v <= 6; ++v) s.pushNewest(v);
    EXPECT_EQ(s.size(), 4);
    EXPECT_EQ(s.toVector(), (QVector<int>{6, 5, 4, 3}));
    EXPECT_EQ(s.newest(), 6);
    EXPECT_EQ(s.at(3), 3);
    EXPECT_EQ(s.at(4), 0) << "past the series";
    EXPECT_EQ(s.at(-1), 0);
    EXPECT_EQ(s.toVector(2), (QVector<int>{6, 5}));
    // The argument is an upper limit: asking for 10 of 4 values adds no padding.
    EXPECT_EQ(s.toVector(10).size(), 4);
}

TEST(CountSeries, ResetStartsFromAnEmptyTrendOfZeros)
{
    // A tab's trend starts as 1024 zeros; the first total goes in front of them.
    CountSeries<float> s;
    s.reset(1024);
    s.pushNewest(2.5f);
    ASSERT_EQ(s.size(), 1025);
    EXPECT_FLOAT_EQ(s.at(0), 2.5f);
    EXPECT_FLOAT_EQ(s.at(1024), 0.f);

    s.reset(20000, 1.f);
    EXPECT_EQ(s.size(), CountSeries<float>::kDefaultCapacity) << "reset is held to the capacity";
    s.clear();
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(s.toVector().isEmpty());
}

TEST(CountSeries, TwentyThousandTotalsKeepTheNewest16001)
{
    CountSeries<int> s;
    for (int v = 0; v < 20000; ++v) s.pushNewest(v);
    const QVector<int> all = s.toVector();
    ASSERT_EQ(all.size(), 16001);
    EXPECT_EQ(all.front(), 19999);
    // Of the values 0 to 19999 the newest 16001 remain, so the oldest kept is 3999.
    EXPECT_EQ(all.back(), 19999 - 16000);
    // Each value is one below its predecessor, so dropping old values left no gap or repeat.
    for (int i = 1; i < all.size(); ++i) ASSERT_EQ(all[i], all[i - 1] - 1) << "at " << i;
}

} // namespace
