// The texts the VN-20A stored-data page makes of its records, byte for byte.
#include "instruments/vn20a/vn20a_data.h"
#include "instruments/vn20a/vn20a_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace vn20arecords;

// Comparing UTF-8 bytes rather than QStrings tells the no-break space (c2 a0) and the true minus
// sign (e2 88 92) from the plain space and hyphen they look like.
QByteArray utf8(const QString &s) { return s.toUtf8(); }

TEST(Vn20aRecords, SwedishNumbersUseTheirOwnSeparatorAndMinusSign)
{
    const struct {
        float value;
        int decimals;
        // The literals are split after a hex escape because such an escape takes in each hex digit
        // that follows: "\xa0234" would be read as one oversized escape.
        const char *bytes;
    } cases[] = {
        {1234.5f, 2,
         "1\xc2\xa0"
         "234,50"},
        {0.1f, 2, "0,10"},
        {-0.5f, 2,
         "\xe2\x88\x92"
         "0,50"},
        {1234567.0f, 0,
         "1\xc2\xa0"
         "234\xc2\xa0"
         "567"},
        {0.125f, 5, "0,12500"},
        {0.247567f, 2, "0,25"},
    };
    VN20AData page(nullptr, nullptr);
    for (const auto &c : cases) {
        EXPECT_EQ(utf8(float2Str(c.value, c.decimals)), QByteArray(c.bytes)) << c.value;
        EXPECT_EQ(page.float2Str(c.value, c.decimals), float2Str(c.value, c.decimals));
    }
}

TEST(Vn20aRecords, IndexAndDoseRateOfAnAssay)
{
    EXPECT_EQ(float2Str(aIndex(1, 2, 3), 2), "0,25");
    EXPECT_FLOAT_EQ(aIndex(1, 2, 3), 0.247567f);
    EXPECT_EQ(float2Str(effectiveDoseRate(1, 2, 3), 2), "0,04");
    EXPECT_FLOAT_EQ(effectiveDoseRate(1, 2, 3), 0.0368f);
}

TEST(Vn20aRecords, GeneralFormAndTimes)
{
    // Six significant digits with trailing zeros dropped, as printf's %g gives: 0.5 stays short,
    // and 1e-5 and 1234567 go over to an exponent.
    EXPECT_EQ(gForm(49.1234567f), "49.1235");
    EXPECT_EQ(gForm(0.5f), "0.5");
    EXPECT_EQ(gForm(1e-5f), "1e-05");
    EXPECT_EQ(gForm(1234567.0f), "1.23457e+06");
    EXPECT_EQ(dateTime(0), "01/01/1970 00:00:00");
    EXPECT_EQ(dateTime(86399), "01/01/1970 23:59:59");
    EXPECT_EQ(assayDateTime(1700481900), "2023/11/20 12:05:00");
}

TEST(Vn20aRecords, TextsStayInTheirFieldsAndDepthTextsSpellTheLimit)
{
    P14_pallet_entry p;
    std::memset(&p, 0, sizeof p);
    // All 32 bytes are filled, with no terminating zero, so the text has to end at the field's
    // size and not run on into the next member.
    std::memset(p.location, 'L', sizeof p.location);
    std::memcpy(p.name, "Name;1", 6);
    p.number = -3;
    EXPECT_EQ(palletLocation(p), QString(32, 'L'));
    EXPECT_EQ(palletLine(5, p), "5;01/01/1970 00:00:00;" + QString(32, 'L') + ";\"Name;1\";0;0;0");
    EXPECT_EQ(palletFolder(p), "-3_" + QString(32, 'L') + "_Name;1");

    P14_assay_entry a;
    std::memset(&a, 0, sizeof a);
    a.depth = 0.5f;
    a.k.value = 0.05f;
    a.k.below_limit = 1;
    a.u.value = 1.5f;
    a.u.uncertainty = 0.25f;
    a.th.value = 3;
    a.th.uncertainty = 0.125f;
    EXPECT_EQ(depthText(a), ";depth:0.5m K[%]:< 0,05  U[ppm]:1,50 +/- 0,25000 Th[ppm]:3,00 +/- 0,12500");
    EXPECT_EQ(depthSpectrumFile(a), "assay_spect_depth_0.5m.spc");
    EXPECT_FALSE(isMainAssay(a, 0, 0));
    a.depth = 0;
    EXPECT_TRUE(isMainAssay(a, 0, 0));
    EXPECT_FALSE(isMainAssay(a, 1, 0));

    P14_hole_entry h;
    std::memset(&h, 0, sizeof h);
    // Row and column are shown one higher than stored. The largest 32-bit row gives 4294967296
    // only if the addition is done in 64 bits; in 32 it would wrap to 0.
    h.row = 0xFFFFFFFFu;
    EXPECT_EQ(holeFolder(h), "row-4294967296_col-1");
    EXPECT_EQ(holeCell(h), "=\"4294967296-1\"");
}

TEST(Vn20aRecords, SurveyLinesAreClampedAndCountOn)
{
    P14_survey_entry s;
    std::memset(&s, 0, sizeof s);
    // The count claims more samples than the array holds; 720 lines come out, and the running
    // count moves from 10 to 730.
    s.samples = 100000;
    for (int i = 0; i < P14_SURVEY_SAMPLES; ++i) s.totals[i] = uint32_t(i);
    int count = 10;
    const QStringList l = surveyLines(7, s, 0, &count);
    ASSERT_EQ(l.size(), 720);
    EXPECT_EQ(l[0], "7;11;01/01/1970 00:00:10;0");
    EXPECT_EQ(count, 730);
    s.samples = -5;
    EXPECT_TRUE(surveyLines(7, s, 0, &count).isEmpty());
    EXPECT_EQ(count, 730);
}

TEST(Vn20aRecords, SpectrumFilesAndTheirSum)
{
    P14_hole_spectrum s;
    std::memset(&s, 0, sizeof s);
    s.fwhm = 712;
    s.live_time = -1;
    s.clock_time = 5;
    s.counts[0] = 0xFFFFFFFFu;
    s.counts[1023] = 3;
    s.calibration[1] = 3.0f;
    const QStringList l = spectrumText(s).split('\n');
    // Live time, clock time, 1024 counts and the calibration line make 1027, so counts[i] stands
    // at l[i + 2]; the newline after the last line leaves an empty 1028th piece.
    ASSERT_EQ(l.size(), 1028) << "1027 lines, each ended";
    EXPECT_EQ(l[0], "-1");
    EXPECT_EQ(l[1], "5");
    EXPECT_EQ(l[2], "4294967295");
    EXPECT_EQ(l[1025], "3");
    EXPECT_EQ(l[1026], "7.12 0.000000 3.000000 0.000000");
    EXPECT_EQ(l[1027], "");

    SpectrumSum sum;
    sum.add(s);
    s.fwhm = 500;
    sum.add(s);
    // Packed fields are read into values first.
    const uint32_t first = sum.sum.counts[0], last = sum.sum.counts[1023];
    const int64_t live = sum.sum.live_time, clock = sum.sum.clock_time;
    const int fwhm = sum.sum.fwhm;
    EXPECT_EQ(first, 0xFFFFFFFEu) << "wrapping at 32 bits";
    EXPECT_EQ(last, 6u);
    EXPECT_EQ(live, -2);
    EXPECT_EQ(clock, 10);
    // The width is taken from the latest spectrum, not added: 500, not 1212.
    EXPECT_EQ(fwhm, 500);
}

} // namespace
