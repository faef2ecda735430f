/*
 * Pins down how a Spectrum adds, caches its sum, clears, copies and registers as a meta type,
 * using channel arrays small enough to check by hand. Most inputs come from ramp(), whose
 * consecutive counts make a misplaced channel visible. The clear and copy tests pass theirs
 * through filled(), which gives the fields that no constructor argument sets values of their own.
 * The tests share no objects, so they do not depend on their order.
 */
#include "device/spectrum.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Gives n consecutive counts from start: ramp(4) is 1, 2, 3, 4 and ramp(3, 100) is 100, 101, 102.
// With the default start the last value equals n, which the resampling test uses as its upper
// bound, and n = 0 gives an empty vector.
QVector<int> ramp(int n, int start = 1)
{
    QVector<int> v(n);
    for (int i = 0; i < n; ++i) v[i] = start + i;
    return v;
}

// Works on a copy, so the channels, times and FWHM of the argument carry over. The values set here
// differ from one another, so two swapped fields cannot compare equal. The clear and copy tests
// repeat these numbers and must change with them.
Spectrum filled(const Spectrum &s)
{
    Spectrum t(s);
    t.setType(7);
    t.setAccTotalCnt(11);
    t.setNeutronsTotal(12);
    t.setGeigerTotal(13);
    t.setDose(1.5f);
    t.setDRSum(2.5f);
    t.setCsCalibStatus(3);
    t.setCsCalibResult(4);
    t.setActSample(5);
    t.setTotalSample(6);
    t.setFinished(1);
    return t;
}

// The length of the data and the nominal channel count are separate values: 256 requested channels
// give size() 256 but channels() 1024. The count is read as a signed 32-bit number, so 0xFFFFFFFF
// gives an empty spectrum and not a huge allocation.
TEST(SpectrumTest, CountConstructorKeepsNominalChannelsAt1024)
{
    struct Case {
        unsigned long long n;
        int size;
    } cases[] = {
        {256, 256}, {1024, 1024}, {4096, 4096}, {0, 0},
        {0xFFFFFFFFull, 0},        // -1 as a 32-bit signed value
        {0x80000000ull, 0},        // negative as well
        {(1ull << 32) + 5, 5},     // only the low 32 bits count
    };
    for (const Case &c : cases) {
        Spectrum s(c.n);
        EXPECT_EQ(s.size(), static_cast<unsigned long long>(c.size)) << c.n;
        EXPECT_EQ(s.channels(), 1024) << c.n;
        EXPECT_EQ(s.liveTime(), 0u);
        EXPECT_EQ(s.clockTime(), 0u);
        EXPECT_EQ(s.totalCount(), 0u);
        EXPECT_EQ(s.sequenceNumber(), 0u);
        EXPECT_EQ(s.type(), 0u);
        EXPECT_EQ(s.sum(), 0);
        for (int v : s.data()) EXPECT_EQ(v, 0);
    }
}

TEST(SpectrumTest, DataConstructorTakesChannelsFromTheData)
{
    Spectrum s(ramp(256), 10, 20, 30, 40, 7.5f);
    EXPECT_EQ(s.channels(), 256);
    EXPECT_EQ(s.size(), 256u);
    EXPECT_EQ(s.liveTime(), 10u);
    EXPECT_EQ(s.clockTime(), 20u);
    EXPECT_EQ(s.totalCount(), 30u);
    EXPECT_EQ(s.sequenceNumber(), 40u);
    EXPECT_FLOAT_EQ(s.fwhmCs137(), 7.5f);
    EXPECT_EQ(s.type(), 0u);
    // The sum comes from the channels, here 32896, and has nothing to do with the total count of
    // 30 passed to the constructor.
    EXPECT_EQ(s.sum(), 256 * 257 / 2);

    // 32-bit arguments are zero-extended, never sign-extended.
    Spectrum big(QVector<int>(), 0xFFFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu, 0);
    EXPECT_EQ(big.liveTime(), 0xFFFFFFFFull);
    EXPECT_EQ(big.clockTime(), 0x80000000ull);
    EXPECT_EQ(big.totalCount(), 0xFFFFFFFEull);
    EXPECT_EQ(big.sequenceNumber(), 0xFFFFFFFFull);
}

TEST(SpectrumTest, WideTimeSettersKeepAll64Bits)
{
    Spectrum s(4);
    s.setLiveTime64(0x123456789ull);
    s.setClockTime64(0xFFFFFFFFFFull);
    EXPECT_EQ(s.liveTime(), 0x123456789ull);
    EXPECT_EQ(s.clockTime(), 0xFFFFFFFFFFull);
    // The narrow setter has to replace the whole 64-bit value. If it wrote only the low half, the
    // old 0x123456789 would leave 0x100000005 behind.
    s.setLiveTime(5);
    EXPECT_EQ(s.liveTime(), 5u);
}

TEST(SpectrumTest, SumIsCachedAndRecomputedAfterChanges)
{
    Spectrum s(ramp(4), 0, 0, 0, 0, 0);
    // This first call fills the cache. Without it the checks below would pass even if setData()
    // and += forgot to invalidate the stored sum.
    EXPECT_EQ(s.sum(), 10);
    s.setData(ramp(3, 100));
    EXPECT_EQ(s.sum(), 303);
    EXPECT_EQ(s.channels(), 4) << "setData leaves the nominal channel count alone";

    Spectrum other(ramp(3), 0, 0, 0, 0, 0);
    s += other;
    EXPECT_EQ(s.sum(), 303 + 6);

    // Wraps like the instruments' 32-bit sums.
    Spectrum w(QVector<int>{std::numeric_limits<int>::max(), 2}, 0, 0, 0, 0, 0);
    // The largest int plus 2 is 2^31 + 1, which wraps to -2^31 + 1.
    EXPECT_EQ(w.sum(), std::numeric_limits<int>::min() + 1);

    // A sum equal to the "not computed" value is still right on every call.
    Spectrum m(QVector<int>{std::numeric_limits<int>::max() - 1, 1}, 0, 0, 0, 0, 0);
    EXPECT_EQ(m.sum(), std::numeric_limits<int>::max());
    // Asked twice because the cached value now looks like an empty cache, so the second call must
    // arrive at the same result again.
    EXPECT_EQ(m.sum(), std::numeric_limits<int>::max());
}

TEST(SpectrumTest, AddingEqualSizesAddsChannelByChannel)
{
    Spectrum a(ramp(4), 100, 200, 300, 5, 7.0f);
    a.setType(3);
    Spectrum b(QVector<int>{10, 20, 30, 40}, 1, 2, 3, 9, 9.0f);
    a += b;
    EXPECT_EQ(a.data(), (QVector<int>{11, 22, 33, 44}));
    EXPECT_EQ(a.liveTime(), 101u);
    EXPECT_EQ(a.clockTime(), 202u);
    EXPECT_EQ(a.totalCount(), 303u);
    // The result takes neither 5 nor 9 as its sequence number; all 64 bits are set instead, the
    // same mark that clear() leaves.
    EXPECT_EQ(a.sequenceNumber(), ~0ull);
    EXPECT_FLOAT_EQ(a.fwhmCs137(), 7.0f) << "FWHM is left unchanged";
    EXPECT_EQ(a.type(), 3u);
}

// Channel i reads channel 2 * i of the finer spectrum, and the odd channels are skipped, not
// merged. The ramp starts at 0, so each value names the channel it was read from.
TEST(SpectrumTest, AddingAFinerSpectrumSamplesItsEvenChannels)
{
    Spectrum a(1024);
    Spectrum fine(ramp(2048, 0), 0, 0, 0, 0, 0);
    a += fine;
    ASSERT_EQ(a.size(), 1024u);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(a.data()[i], 2 * i) << i;
}

// Channel i reads channel i / 2 of the coarser spectrum, so channels 0 and 1 both get channel 0.
// Counts are repeated, not divided, and the added channel sum is therefore twice that of the
// coarse spectrum.
TEST(SpectrumTest, AddingACoarserSpectrumRepeatsItsChannels)
{
    Spectrum a(1024);
    Spectrum coarse(ramp(512, 0), 0, 0, 0, 0, 0);
    a += coarse;
    ASSERT_EQ(a.size(), 1024u);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(a.data()[i], i / 2) << i;
}

TEST(SpectrumTest, ResamplingNeverReadsPastTheOtherSpectrum)
{
    // Awkward ratios whose single-precision products round upwards.
    const int sizes[][2] = {{3, 7}, {7, 3}, {1000, 1023}, {1023, 1000}, {16001, 16000}, {1, 5}, {5, 1}};
    for (const auto &sz : sizes) {
        Spectrum a(static_cast<unsigned long long>(sz[0]));
        Spectrum b(ramp(sz[1]), 0, 0, 0, 0, 0);
        a += b;
        ASSERT_EQ(a.size(), static_cast<unsigned long long>(sz[0]));
        EXPECT_EQ(a.data().front(), 1);
        // ramp(n) ends in n, so a value above sz[1] could only have come from beyond the other
        // spectrum's data.
        EXPECT_LE(a.data().back(), sz[1]);
    }
}

TEST(SpectrumTest, AddingWithAnEmptySideOnlyAddsTimesAndTotals)
{
    Spectrum a(ramp(4), 1, 2, 3, 4, 0);
    Spectrum empty(QVector<int>(), 10, 20, 30, 40, 0);
    a += empty;
    EXPECT_EQ(a.data(), ramp(4));
    EXPECT_EQ(a.liveTime(), 11u);
    EXPECT_EQ(a.clockTime(), 22u);
    EXPECT_EQ(a.totalCount(), 33u);
    // The sequence number is given up even though no channel changed.
    EXPECT_EQ(a.sequenceNumber(), ~0ull);

    Spectrum e2(QVector<int>(), 0, 0, 0, 0, 0);
    // An empty left side stays empty and does not take over the other's channels, while the live
    // time of 11 is still added.
    e2 += a;
    EXPECT_TRUE(e2.data().isEmpty());
    EXPECT_EQ(e2.liveTime(), 11u);
    EXPECT_EQ(e2.sum(), 0);
}

TEST(SpectrumTest, AddingASpectrumToItselfDoublesIt)
{
    Spectrum a(ramp(4), 1, 2, 3, 4, 0);
    // Source and target are the same object here, so += must not read a value again after updating
    // it.
    a += a;
    EXPECT_EQ(a.data(), (QVector<int>{2, 4, 6, 8}));
    EXPECT_EQ(a.liveTime(), 2u);
}

TEST(SpectrumTest, AddingIsVirtual)
{
    struct Counting : Spectrum {
        int calls = 0;
        Spectrum &operator+=(const Spectrum &o) override
        {
            ++calls;
            return Spectrum::operator+=(o);
        }
    } derived;
    Spectrum &base = derived;
    // The call goes through a base reference, so only virtual dispatch can reach the counter.
    base += Spectrum(2);
    EXPECT_EQ(derived.calls, 1);
}

// The dead time is 100 * (1 - live / clock) percent: 90 of 100 gives 10 and 50 of 200 gives 75. A
// clock time of zero must not divide; with both times zero the result is 100.
TEST(SpectrumTest, DeadTime)
{
    EXPECT_FLOAT_EQ(Spectrum(QVector<int>(), 0, 0, 0, 0, 0).deadTime(), 100.0f);
    EXPECT_FLOAT_EQ(Spectrum(QVector<int>(), 90, 100, 0, 0, 0).deadTime(), 10.0f);
    EXPECT_FLOAT_EQ(Spectrum(QVector<int>(), 100, 100, 0, 0, 0).deadTime(), 0.0f);
    EXPECT_TRUE(std::isfinite(Spectrum(QVector<int>(), 5, 0, 0, 0, 0).deadTime()));
    EXPECT_FLOAT_EQ(deadTime(0, 0), 100.0f);
    EXPECT_FLOAT_EQ(deadTime(50, 200), 75.0f);

    // Times past 32 bits (hours in microseconds) keep their ratio.
    Spectrum longRun(4);
    longRun.setLiveTime64(9000000000ull);
    longRun.setClockTime64(10000000000ull);
    // Cut to 32 bits these times would be 410065408 and 1410065408, which gives about 70.9 percent
    // and not 10.
    EXPECT_NEAR(longRun.deadTime(), 10.0f, 1e-3);
}

TEST(SpectrumTest, ClearKeepsLengthAccumulatedTotalAndProgress)
{
    Spectrum s = filled(Spectrum(ramp(8), 1, 2, 3, 4, 7.5f));
    // A nominal count that differs from the 8 stored channels shows that clear() leaves both
    // alone.
    s.setChannels(256);
    s.clear();
    EXPECT_EQ(s.size(), 8u);
    for (int v : s.data()) EXPECT_EQ(v, 0);
    EXPECT_EQ(s.sum(), 0);
    EXPECT_EQ(s.liveTime(), 0u);
    EXPECT_EQ(s.clockTime(), 0u);
    EXPECT_EQ(s.totalCount(), 0u);
    EXPECT_EQ(s.sequenceNumber(), ~0ull);
    EXPECT_EQ(s.type(), 0xFFFFFFFFu);
    EXPECT_EQ(s.fwhmCs137(), 0.0f);
    EXPECT_EQ(s.neutronsTotal(), 0);
    EXPECT_EQ(s.geigerTotal(), 0);
    EXPECT_EQ(s.dose(), 0.0f);
    EXPECT_EQ(s.dr_summ(), 0.0f);
    EXPECT_EQ(s.csCalibStatus(), 0);
    EXPECT_EQ(s.csCalibResult(), 0);
    EXPECT_EQ(s.finished(), 0);
    // These stay.
    EXPECT_EQ(s.accTotalCnt(), 11u);
    EXPECT_EQ(s.channels(), 256);
    EXPECT_EQ(s.actSample(), 5);
    EXPECT_EQ(s.totalSample(), 6);
}

TEST(SpectrumTest, CopyCarriesEveryFieldAndDynamicProperty)
{
    QObject parent;
    auto *orig = new Spectrum(ramp(16), 1, 2, 3, 4, 6.5f);
    orig->setParent(&parent);
    Spectrum src = filled(*orig);
    // QObject cannot be copied and keeps dynamic properties by name outside the members, so the
    // copy constructor of Spectrum has to carry them over itself.
    src.setProperty("neutrons", 42);
    src.setProperty("label", QStringLiteral("Pad K"));
    src.setProperty("negative_values", 1);

    Spectrum copy(src);
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.data(), src.data());
    EXPECT_EQ(copy.liveTime(), 1u);
    EXPECT_EQ(copy.clockTime(), 2u);
    EXPECT_EQ(copy.totalCount(), 3u);
    EXPECT_EQ(copy.sequenceNumber(), 4u);
    EXPECT_FLOAT_EQ(copy.fwhmCs137(), 6.5f);
    EXPECT_EQ(copy.type(), 7u);
    EXPECT_EQ(copy.accTotalCnt(), 11u);
    EXPECT_EQ(copy.neutronsTotal(), 12);
    EXPECT_EQ(copy.geigerTotal(), 13);
    EXPECT_FLOAT_EQ(copy.dose(), 1.5f);
    EXPECT_FLOAT_EQ(copy.dr_summ(), 2.5f);
    EXPECT_EQ(copy.channels(), 16);
    EXPECT_EQ(copy.csCalibStatus(), 3);
    EXPECT_EQ(copy.csCalibResult(), 4);
    EXPECT_EQ(copy.actSample(), 5);
    EXPECT_EQ(copy.totalSample(), 6);
    EXPECT_EQ(copy.finished(), 1);
    EXPECT_EQ(copy.property("neutrons").toInt(), 42);
    EXPECT_EQ(copy.property("label").toString(), QStringLiteral("Pad K"));
    EXPECT_EQ(copy.property("negative_values").toInt(), 1);
    EXPECT_EQ(copy.sum(), 16 * 17 / 2);

    // The copy is independent of its source.
    copy.setProperty("label", QStringLiteral("other"));
    EXPECT_EQ(src.property("label").toString(), QStringLiteral("Pad K"));
}

TEST(SpectrumTest, AssignmentReplacesPropertiesAndSelfAssignmentChangesNothing)
{
    Spectrum a(ramp(4), 1, 1, 1, 1, 1);
    a.setProperty("label", QStringLiteral("a"));
    // Only the target has this property. Assignment must remove it, since merging the two sets
    // would leave a value that belongs to the old spectrum.
    a.setProperty("stale", 5);
    Spectrum b(ramp(2, 50), 9, 9, 9, 9, 9);
    b.setProperty("label", QStringLiteral("b"));
    b.setProperty("neutrons", 3);

    a = b;
    EXPECT_EQ(a.data(), b.data());
    EXPECT_EQ(a.liveTime(), 9u);
    EXPECT_EQ(a.property("label").toString(), QStringLiteral("b"));
    EXPECT_EQ(a.property("neutrons").toInt(), 3);
    EXPECT_FALSE(a.property("stale").isValid());
    EXPECT_EQ(a.sum(), 101);

    Spectrum &same = a;
    // Dropping the old properties before copying the new ones would lose them all when both sides
    // are the same object.
    a = same;
    EXPECT_EQ(a.data(), b.data());
    EXPECT_EQ(a.property("label").toString(), QStringLiteral("b"));
}

// A property that was never set reads as an invalid QVariant, which converts to 0, a null string
// or false, so a reader can convert without testing first.
TEST(SpectrumTest, MissingPropertiesReadAsInvalid)
{
    Spectrum s(4);
    EXPECT_FALSE(s.property("neutrons").isValid());
    EXPECT_EQ(s.property("neutrons").toInt(), 0);
    EXPECT_TRUE(s.property("label").toString().isNull());
    EXPECT_FALSE(s.property("negative_values").toBool());
}

TEST(SpectrumTest, SharedPointerIsARegisteredMetaType)
{
    const int id = Spectrum::metaTypeId();
    EXPECT_EQ(id, qMetaTypeId<std::shared_ptr<Spectrum>>());
    EXPECT_EQ(QMetaType::type("std::shared_ptr<Spectrum>"), id);
    // Both spellings must resolve to one id, so that a lookup by either name finds the same type.
    EXPECT_EQ(QMetaType::type("std::tr1::shared_ptr<Spectrum>"), id);

    auto sp = std::make_shared<Spectrum>(ramp(3), 1, 2, 3, 4, 5);
    QVariant v = QVariant::fromValue(sp);
    ASSERT_TRUE(v.canConvert<std::shared_ptr<Spectrum>>());
    // The variant holds a shared pointer to the same spectrum, not a copy of its data.
    EXPECT_EQ(v.value<std::shared_ptr<Spectrum>>().get(), sp.get());
}

} // namespace
