// Energy linearisation: reference lines of synthetic etalon spectra, the
// correction curve and the look-up tables of both generations.

#include "analysis/lin.h"
#include "analysis/p10_lin.h"
#include "analysis/p4_lin.h"
#include "tests/analysis/synth_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The detector's response: raw channel of energy E (non-linear at low energies).
double raw_channel(double E) { return E / 3 * (1 + 0.06 * std::exp(-E / 250)) + 0.8; }

// Lines as (energy, counts).
std::vector<int32_t> etalon_spectrum(std::initializer_list<std::pair<double, double>> lines, unsigned seed)
{
    // Lines are placed at their raw channel, not at E / 3, which gives the curve something to
    // undo: 662 keV lands near channel 222.4 instead of 220.7.
    synth::Spectrum s;
    s.flat = 8;
    s.slope_amp = 200;
    s.slope_len = 100;
    s.seed = seed;
    for (auto &l : lines) {
        double c = raw_channel(l.first);
        s.lines.push_back({c, synth::nai_fwhm(c, 7.5), l.second});
    }
    return synth::make(s);
}

// The records point into the spectra held beside them, so this object must outlive every use of
// rec. Moving it keeps the vectors' buffers and thus the pointers; a copy would have records that
// still point into the source object.
struct Etalons {
    std::vector<int32_t> spectra[LIN_ETALONS];
    lin_etalon rec[LIN_ETALONS];
    // A zero live time marks an etalon as not measured, so types without a call to measure are
    // left out.
    Etalons() { std::memset(rec, 0, sizeof rec); }
    void measure(int type, std::vector<int32_t> counts)
    {
        // The counts must be moved in first, because the pointer and size below are taken from the
        // stored vector.
        spectra[type] = std::move(counts);
        rec[type].live_time = 1000;
        rec[type].counts = spectra[type].data();
        rec[type].channels = (uint32_t)spectra[type].size();
    }
};

Etalons am_cs_co_and_thorium()
{
    // Type 1 supplies the Am, Cs and Co lines and type 3 the thorium lines. Together they hold the
    // references the curve needs, up to 2615 keV.
    Etalons e;
    e.measure(1, etalon_spectrum({{59.6, 40000}, {31.6, 6000}, {662, 30000}, {1173, 25000}, {1332, 22000}}, 1));
    e.measure(3, etalon_spectrum({{239, 30000}, {338, 15000}, {583, 20000}, {2615, 25000}}, 2));
    return e;
}

// The name field has 4 bytes and need not end in a zero, so the length is bounded.
std::string name_of(const assigned_peak &a) { return std::string(a.name, strnlen(a.name, 4)); }

// Appends without a check for room and counts on the caller having zeroed the list, since count is
// the write position. The nominal channel is computed in float, so it can differ from a double E /
// 3 in the last digits.
void add(assigned_peaks &l, const char *name, double E, double found)
{
    assigned_peak &a = l.entry[l.count++];
    std::memset(&a, 0, sizeof a);
    a.nominal = (float)E / 3.0f;
    a.found = found;
    std::strncpy(a.name, name, 4);
}

} // namespace

TEST(Linearisation, AssignsTheReferenceLinesOfEachEtalon)
{
    Etalons e = am_cs_co_and_thorium();
    assigned_peaks out;
    // The pattern shows that lin_assign_peaks clears the list itself; callers need not prepare it.
    std::memset(&out, 0x5A, sizeof out);
    lin_assign_peaks(e.rec, 7.5, &out, 0);
    // Am, Cs 31.6, Cs 662, Co 1173, Co 1332, Ac 239, Ac 338, Tl 583, Th 2615.
    ASSERT_EQ(out.count, 9);
    for (int i = 1; i < out.count; ++i) EXPECT_LE(out.entry[i - 1].nominal, out.entry[i].nominal);
    for (int i = 0; i < out.count; ++i) {
        const assigned_peak &a = out.entry[i];
        double E = a.nominal * 3;
        // The tolerance is 1 % plus half a channel, about 2.7 channels for the 662 keV line.
        EXPECT_NEAR(a.found, raw_channel(E), 0.01 * raw_channel(E) + 0.5) << name_of(a) << " " << E;
        // The corrected position stays 0 here; it is filled in when a curve is generated from the
        // list.
        EXPECT_EQ(a.corrected, 0);
    }
    EXPECT_EQ(name_of(out.entry[0]), "Cs");   // 31.6 keV first
    EXPECT_EQ(name_of(out.entry[1]), "Am");
    EXPECT_EQ(out.entry[out.count].nominal, 0);   // the rest cleared
}

TEST(Linearisation, CurveMapsTheLinesBackToTheirEnergies)
{
    Etalons e = am_cs_co_and_thorium();
    assigned_peaks list;
    lin_assign_peaks(e.rec, 7.5, &list, 0);
    lin_curve c;
    // An X-ray line is not required, and 3.5 channels is the limit for the deviation of a line,
    // the same bound that is used for each line below.
    ASSERT_EQ(p4_lin_generate_curve(&list, &c, 0, 3.5f), LIN_OK);
    EXPECT_EQ(c.gain, 1);
    EXPECT_EQ(c.offset, 0);
    // x1 is the nominal Am channel, about 19.87, not the channel where the line was found.
    EXPECT_NEAR(c.x1, 59.6 / 3, 1e-5);
    for (int i = 0; i < list.count; ++i) {
        const assigned_peak &a = list.entry[i];
        // With gain 1 and offset 0 the correction leaves the found position as it is.
        EXPECT_EQ(a.corrected, a.found);
        EXPECT_NEAR(lin_calc(&c, a.corrected), a.nominal, 3.5) << name_of(a);
    }
    // The pieces meet: continuous at x2 and x3.
    EXPECT_NEAR(lin_calc(&c, c.x2 - 1e-9), lin_calc(&c, c.x2), 1e-6);
    // Evaluated a hair below the break and at it, so the two values come from neighbouring pieces.
    // A jump in the curve would tear a gap into the linearised spectrum.
    EXPECT_NEAR(lin_calc(&c, c.x3 - 1e-9), lin_calc(&c, c.x3), 1e-6);
    // The curve undoes the response between the lines too.
    for (double E : {100.0, 400.0, 900.0, 1500.0, 2200.0})
        EXPECT_NEAR(lin_calc(&c, raw_channel(E)), E / 3, 4) << E;

    lin_curve c10;
    ASSERT_EQ(p10_lin_generate_curve(&list, &c10, 0), LIN_OK);
    // The comparison covers the raw bytes, so both generators must agree to the last bit and not
    // just within a tolerance.
    EXPECT_EQ(std::memcmp(&c, &c10, sizeof c), 0);
}

TEST(Linearisation, CurveResultCodes)
{
    // Each line is a name with its energy in keV and the channel where it was found. The two cases
    // without an X-ray line use the same lines and differ only in need_x_ray.
    struct Case { const char *what; std::vector<std::pair<const char *, std::pair<double, double>>> lines; int need_x_ray; int result; };
    auto L = [](const char *n, double E, double f) { return std::make_pair(n, std::make_pair(E, f)); };
    // The deviation cases move Tl 583, nominally at channel 194.3. A straight line through the Am
    // and Cs points takes 202 to about 198.0, 3.7 too high and just past the limit of 3.5; it
    // takes 188.1 to about 184.4, some 10 too low. In the last case Am and Cs share a channel,
    // which leaves no slope between them, and the result is the code for missing Cs.
    Case cases[] = {
        {"no Am", {L("Cs", 662, 225), L("Co", 1173, 393), L("Th", 2615, 870)}, 0, LIN_NO_AM},
        {"no Cs", {L("Am", 59.6, 21), L("Co", 1173, 393), L("Th", 2615, 870)}, 0, LIN_NO_CS},
        {"no X-ray, required", {L("Am", 59.6, 21), L("Cs", 662, 225), L("Co", 1173, 393), L("Th", 2615, 870)}, 1, LIN_NO_XRAY},
        {"no X-ray, not required", {L("Am", 59.6, 21), L("Cs", 662, 225), L("Co", 1173, 393), L("Th", 2615, 870)}, 0, LIN_OK},
        {"no Co", {L("Am", 59.6, 21), L("Cs", 662, 225), L("Th", 2615, 870)}, 0, LIN_NO_CO},
        {"no Th (type 1 only)", {L("Cs", 31.6, 11), L("Am", 59.6, 21), L("Cs", 662, 225), L("Co", 1173, 393), L("Co", 1332, 446)}, 0, LIN_NO_TH},
        {"line 4 channels above", {L("Am", 59.6, 21), L("Cs", 662, 225), L("Tl", 583, 202), L("Co", 1173, 393), L("Th", 2615, 870)}, 0, LIN_LINE_DIFF},
        {"line 10 channels below, RMS", {L("Am", 59.6, 21), L("Cs", 662, 225), L("Tl", 583, 188.1), L("Co", 1173, 393), L("Th", 2615, 870)}, 0, LIN_RMS_DIFF},
        {"same channel for Am and Cs", {L("Am", 59.6, 200), L("Cs", 662, 200), L("Co", 1173, 393), L("Th", 2615, 870)}, 0, LIN_NO_CS},
    };
    for (const Case &k : cases) {
        assigned_peaks l;
        // Needed before add, which takes the write position from count.
        std::memset(&l, 0, sizeof l);
        for (auto &x : k.lines) add(l, x.first, x.second.first, x.second.second);
        lin_curve c;
        EXPECT_EQ(p4_lin_generate_curve(&l, &c, k.need_x_ray, 3.5f), k.result) << k.what;
    }
}

TEST(Linearisation, XrayPieceUsesTheCsLineBeforeTheBaLine)
{
    assigned_peaks l;
    std::memset(&l, 0, sizeof l);
    // Cs and Ba are almost equal in energy but are found 1.5 channels apart, so the checks below
    // can tell which of them was used.
    add(l, "Cs", 31.6, 11.0);
    add(l, "Ba", 31.7, 12.5);
    add(l, "Am", 59.6, 21);
    add(l, "Cs", 662, 225);
    add(l, "Co", 1173, 393);
    add(l, "Th", 2615, 870);
    lin_curve c;
    // The X-ray line is required here, and the limit is widened to 20 channels so that line
    // deviations do not decide the result.
    ASSERT_EQ(p4_lin_generate_curve(&l, &c, 1, 20), LIN_OK);
    double x1 = 59.6f / 3.0f, nX = 31.6f / 3.0f;
    // For x + a * (x - x1)^2 to pass through the Cs line, a must be (10.533 - 11) / (11 -
    // 19.867)^2, about -0.0059. At 11.0 this gives back 10.533.
    EXPECT_NEAR(c.p1_a, (nX - 11.0) / ((11.0 - x1) * (11.0 - x1)), 1e-9);
    EXPECT_NEAR(lin_calc(&c, 11.0), nX, 1e-9);
    double v, n;
    // The argument is a double while the stored nominal value came from float arithmetic, so the
    // look-up has to match within a tolerance. The second call asks for channel 100, where the
    // list has no line.
    EXPECT_EQ(lin_find_values(&l, 59.6 / 3, &v, &n, 0), 0);
    EXPECT_EQ(v, 21);
    EXPECT_EQ(lin_find_values(&l, 100, &v, &n, 0), -1);
}

TEST(Linearisation, WindowsOfTheReferenceLines)
{
    // Th 1593 keV is searched in 1530-1580 keV: a peak at 1590 keV is not taken.
    XP_peak p[1];
    std::memset(p, 0, sizeof p);
    p[0].position = 1590 / 3.0f;
    p[0].area = 500;
    assigned_peaks out;
    std::memset(&out, 0, sizeof out);
    EXPECT_EQ(add_peak(p, 1, &out, "Th", 1593, 1530, 1580, 0), -1);
    // The window is channels 510 to 526.7. 1575 keV is channel 525 and inside, while 1590 keV is
    // channel 530 and outside, although it is closer to the nominal line.
    p[0].position = 1575 / 3.0f;
    EXPECT_EQ(add_peak(p, 1, &out, "Th", 1593, 1530, 1580, 0), 0);
    EXPECT_EQ(out.count, 1);
    // The nominal entry comes from 1593 keV, channel 531, and not from the position of the peak.
    EXPECT_EQ(out.entry[0].nominal, (double)(1593.0f / 3.0f));
    // Singlets only unless any peak may be taken.
    p[0].doublet = 1;
    EXPECT_EQ(add_peak(p, 1, &out, "Th", 1593, 1530, 1580, 0), -1);
    EXPECT_EQ(add_peak(p, 1, &out, "Th", 1593, 1530, 1580, 1), 0);
    // A full list takes no more.
    out.count = LIN_MAX_ASSIGNED;
    EXPECT_EQ(add_peak(p, 1, &out, "Th", 1593, 1530, 1580, 1), -1);
    EXPECT_EQ(out.count, LIN_MAX_ASSIGNED);
}

TEST(Linearisation, EtalonRecordsAreChecked)
{
    Etalons e;
    std::vector<int32_t> big(2048, 5);
    // This is the only usable record, so the five lines expected below must all come from it.
    e.measure(1, etalon_spectrum({{59.6, 40000}, {31.6, 6000}, {662, 30000}, {1173, 25000}, {1332, 22000}}, 3));
    e.rec[2] = {1000, big.data(), 2048};                       // more channels than analysed: refused
    std::vector<int32_t> none;
    e.rec[3] = {1000, nullptr, 1024};                          // no counts
    e.rec[4] = {1000, big.data(), 0};                          // no channels
    // Counts and channels are acceptable here; only the zero live time marks the record as not
    // measured.
    e.rec[5] = {0, big.data(), 1024};                          // not measured
    assigned_peaks out;
    synth::LogCapture log;
    lin_assign_peaks(e.rec, 7.5, &out, 0);
    EXPECT_EQ(out.count, 5);
    EXPECT_EQ(log.count("LIN", "refused"), 2);

    // A shorter spectrum is zero-padded to 1024 channels: no read past it.
    std::vector<int32_t> half(etalon_spectrum({{59.6, 40000}, {31.6, 6000}, {662, 30000}, {1173, 25000}, {1332, 22000}}, 3));
    half.resize(300);
    // Cuts the allocation down to the 300 values, so that a read past them would leave the buffer
    // and could be noticed by a memory checker.
    half.shrink_to_fit();
    assigned_peaks short_out;
    // lin_analyze adds to the list it is given, so the list has to be zeroed first, unlike for
    // lin_assign_peaks.
    std::memset(&short_out, 0, sizeof short_out);
    EXPECT_EQ(lin_analyze(1, half.data(), 300, 7.5, &short_out, 0), 0);
    EXPECT_EQ(short_out.count, 3);   // Am, Cs 31.6 and Cs 662 lie below channel 300
    // 1025 channels must be refused before any count is read, as the buffer holds only 300.
    EXPECT_EQ(lin_analyze(1, half.data(), 1025, 7.5, &short_out, 0), -1);
}

TEST(LookUpTables, P4TableDecodesToTheCurve)
{
    Etalons e = am_cs_co_and_thorium();
    assigned_peaks list;
    lin_assign_peaks(e.rec, 7.5, &list, 0);
    lin_curve c;
    ASSERT_EQ(p4_lin_generate_curve(&list, &c, 0, 3.5f), LIN_OK);

    const int n = 32768;
    // Two 12-bit codes share three bytes, so 32768 entries need 49152 bytes.
    std::vector<uint8_t> stream(n / 2 * 3);
    std::vector<int32_t> map(n), hist(1024);
    int16_t sum = 0;
    ASSERT_EQ(p4_lin_generate_lut(&c, n, stream.data(), 0, (int)stream.size(), map.data(), hist.data(), &sum), 0);
    ASSERT_EQ(stream.size(), 49152u);
    uint32_t bytes = 0;
    for (uint8_t b : stream) bytes += b;
    // The checksum is the plain byte sum cut to 16 bits.
    EXPECT_EQ((uint16_t)sum, bytes & 0xFFFF);
    std::vector<int32_t> count(1024, 0);
    for (int i = 0; i < n; ++i) {
        const uint8_t *t = &stream[3 * (i / 2)];
        // An even entry has its high eight bits in the first byte and its low four in the upper
        // half of the second; an odd entry has the rest. The code is 2 * channel + 1, so channel
        // 100 is 201 = 0x0C9, and two of them are stored as 0C 90 C9.
        unsigned code = i % 2 == 0 ? (unsigned)(t[0] << 4 | t[1] >> 4) : (unsigned)((t[1] & 0xF) << 8 | t[2]);
        ASSERT_EQ(code % 2, 1u);
        int out = (int)(code - 1) / 2;
        ASSERT_EQ(out, map[i]) << i;
        double want = lin_calc(&c, i / 32.0);
        // The value is cut to float before rounding, as this can tip a value close to a half to
        // the other channel.
        int expect = (int)std::lround((float)want);
        expect = expect < 0 ? 0 : expect > 1023 ? 1023 : expect;
        // Must stay ahead of the counting: a 12-bit code could decode to as much as 2047, past the
        // 1024 bins.
        ASSERT_EQ(out, expect) << i;
        ++count[out];
    }
    EXPECT_EQ(count, hist);

    // A part of the stream is the same slice of it.
    std::vector<uint8_t> part(1000, 0xEE);
    int16_t sum2 = 0;
    ASSERT_EQ(p4_lin_generate_lut(&c, n, part.data(), 3000, 4000, nullptr, nullptr, &sum2), 0);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), stream.begin() + 3000));
    // The sum covers the whole table even when only a slice is written, so each part reports the
    // same value.
    EXPECT_EQ(sum2, sum);
    EXPECT_EQ(p4_lin_generate_lut(&c, n, part.data(), 49000, 49153, nullptr, nullptr, &sum2), -1);
    EXPECT_EQ(p4_lin_generate_lut(&c, 0, part.data(), 0, 0, nullptr, nullptr, &sum2), -1);
}

TEST(LookUpTables, P4CodesAtTheClampedEnds)
{
    // An identity shifted below 0 and above 1023: codes 1 and 2047.
    lin_curve c;
    std::memset(&c, 0, sizeof c);
    c.p2_k = c.p4_k = 2;
    c.p2_q = c.p4_q = -100;
    // The far breaks keep the input range on one straight piece, 2 * x - 100. It gives -100 at
    // channel 0 and about 1948 near channel 1024, so both ends are clamped.
    c.x2 = c.x3 = 1e9;
    std::vector<uint8_t> s(3 * 1024);
    ASSERT_EQ(p4_lin_generate_lut(&c, 2048, s.data(), 0, (int)s.size(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(s[0], 0);   // codes 1 and 1: 0x001, 0x001
    EXPECT_EQ(s[1], 0x10);
    EXPECT_EQ(s[2], 0x01);
    EXPECT_EQ(s[3 * 1023], 0x7F);   // 2047 = 0x7FF twice
    EXPECT_EQ(s[3 * 1023 + 1], 0xF7);
    EXPECT_EQ(s[3 * 1023 + 2], 0xFF);
}

TEST(LookUpTables, P10TableDecodesToTheCurve)
{
    Etalons e = am_cs_co_and_thorium();
    assigned_peaks list;
    lin_assign_peaks(e.rec, 7.5, &list, 0);
    lin_curve c;
    ASSERT_EQ(p10_lin_generate_curve(&list, &c, 0), LIN_OK);
    const int n = 65536;
    std::vector<int16_t> lut(n);
    // Filled with 7 to show that the histogram is overwritten and not added to.
    std::vector<int32_t> hist(1024, 7);
    ASSERT_EQ(p10_lin_generate_lut(&c, n, lut.data(), hist.data()), 0);
    std::vector<int32_t> count(1024, 0);
    for (int j = 0; j < n; ++j) {
        // The table has 64 entries per raw channel and its output is half a channel number, 0 to
        // 511. Nominal channel 220.7 therefore becomes 110.
        int expect = (int)std::lround((float)(lin_calc(&c, j / 64.0) * 0.5));
        expect = expect < 0 ? 0 : expect > 511 ? 511 : expect;
        ASSERT_EQ(lut[j], expect) << j;
        ++count[lut[j]];
    }
    // The top bin, which also receives what is clamped from above, is left at 0 in the histogram,
    // so the own count is cleared to match. The P4 histogram keeps its top bin.
    count[511] = 0;
    EXPECT_EQ(count, hist);
    EXPECT_EQ(hist[511], 0);
    // Lines of the etalons land on half their nominal channel.
    for (int i = 0; i < list.count; ++i) {
        int j = (int)std::lround(list.entry[i].found * 64);
        EXPECT_NEAR(lut[j], list.entry[i].nominal / 2, 2) << i;
    }
    EXPECT_EQ(p10_lin_generate_lut(&c, 1000, lut.data(), nullptr), -1);
    // The table pointer may be null when only the histogram is wanted.
    EXPECT_EQ(p10_lin_generate_lut(&c, n, nullptr, hist.data()), 0);
}
