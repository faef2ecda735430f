// Nuclide identification against the default and small custom libraries.

#include "analysis/XP_subr.h"
#include "analysis/effi.h"
#include "analysis/ident.h"
#include "analysis/nuclib.h"
#include "tests/analysis/synth_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

struct PeakAt { float energy; int area; };

// Each peak starts from all-zero bytes, so fields not set here, such as amplitude and doublet, are
// 0. The position assumes 3 keV per channel: 661.5 keV becomes channel 220.5.
std::vector<XP_peak> peaks_at(std::initializer_list<PeakAt> list)
{
    std::vector<XP_peak> v;
    for (const PeakAt &p : list) {
        XP_peak k;
        std::memset(&k, 0, sizeof k);
        k.energy = p.energy;
        k.position = p.energy / 3;
        k.area = p.area;
        k.fwhm = 10;
        v.push_back(k);
    }
    return v;
}

// Passes back the result of identify: the number of nuclides, with the remainder counted as one,
// or -1 for refused input. Options and the efficiency function stand in the opposite order to
// identify, so take care when moving arguments between the two.
int run(const std::vector<XP_peak> &p, ident_result *r, float dose = 0, int options = 0,
        ident_efficiency_fn eff = nullptr)
{
    return identify(p.data(), (int)p.size(), &def_nuclide_lib_u, NUCLIB_FIXED_SIZE, dose, r, eff,
                    options);
}

// A set hides repeated codes, so a test that a nuclide is listed once has to count the entries of
// the result itself.
std::set<int> codes(const ident_result &r)
{
    std::set<int> s;
    for (int i = 0; i < r.nnuclides; ++i) s.insert(r.nuclide[i].code);
    return s;
}

// The pointer leads into the caller's result and describes it only until the next run fills the
// same object.
const ident_nuclide *find(const ident_result &r, int code)
{
    for (int i = 0; i < r.nnuclides; ++i)
        if (r.nuclide[i].code == code) return &r.nuclide[i];
    return nullptr;
}

// The low byte is the atomic number, the next nine bits the mass number and the bits from 17 up
// the type: 0x28937 is 55 + (137 << 8) + (1 << 17), that is Cs-137 of type 1.
const int kCs137 = 0x28937, kCo60 = 0x23C1B, kK40 = 0x2813, kAm241 = 0x2F15F, kU235 = 0x6EB5C,
          kPu239 = 0x6EF5E, kBa133 = 0x28538, kTh232 = 0x2E85A, kRa226 = 0x2E258;

// A packed library of single-line entries (required 1), one per energy.
std::vector<uint8_t> single_line_library(const std::vector<float> &energies)
{
    std::vector<uint8_t> v(20);
    // Length and checksum are 0, which switches off their comparison, so only the count has to
    // agree with the entries appended below.
    nuclide_library h = {NUCLIB_MAGIC, NUCLIB_VERSION, 0, 0, (int32_t)energies.size()};
    std::memcpy(v.data(), &h, sizeof h);
    int i = 0;
    for (float e : energies) {
        // The last field is the line count. Each entry takes 24 bytes of head and 8 bytes for its
        // line, so entries follow one another every 32 bytes from offset 20.
        nuclide_entry en = {NUCLIB_ENTRY_TAG, 0x1000 + i++, 1.0f, 1, 1, 1};
        nuclide_line l = {e, 0.5f};
        const uint8_t *a = reinterpret_cast<const uint8_t *>(&en);
        v.insert(v.end(), a, a + sizeof en);
        a = reinterpret_cast<const uint8_t *>(&l);
        v.insert(v.end(), a, a + sizeof l);
    }
    return v;
}

} // namespace

TEST(Identify, SinglePeaksOfTheDefaultLibrary)
{
    ident_result r;
    ASSERT_EQ(run(peaks_at({{661.5f, 1000}}), &r), 1);
    EXPECT_EQ(r.nuclide[0].code, kCs137);
    EXPECT_EQ(r.nuclide[0].npeaks, 1);
    EXPECT_EQ(r.nuclide[0].peaks[0], 0);
    EXPECT_EQ(r.nuclide[0].peaks[1], IDENT_NO_PEAK);
    EXPECT_FLOAT_EQ(r.nuclide[0].area_sum, 1000);
    // The weighted area is the area over the line intensity: 1000 / 0.85 is about 1176.5.
    EXPECT_FLOAT_EQ(r.nuclide[0].weighted, 1000 / 0.85f);
    EXPECT_EQ(r.npeaks, 1);
    EXPECT_FLOAT_EQ(r.peak[0].energy, 661.5f);

    // The energy window of 662 keV is +-23.99 keV.
    EXPECT_EQ(codes(r), std::set<int>{kCs137});
    // These two peaks lie just inside and just outside the window edge. Other nuclides or the
    // remainder may also turn up, so only the presence of Cs-137 is checked, not the count.
    run(peaks_at({{662 + 23.9f, 1000}}), &r);
    EXPECT_TRUE(codes(r).count(kCs137));
    run(peaks_at({{662 + 24.1f, 1000}}), &r);
    EXPECT_FALSE(codes(r).count(kCs137));

    ASSERT_GE(run(peaks_at({{1173, 800}, {1332, 700}}), &r), 1);
    EXPECT_EQ(r.nuclide[0].code, kCo60);
    EXPECT_FLOAT_EQ(r.nuclide[0].area_sum, 1500);
    // The 1173 keV line alone is not enough for Co-60; it takes both lines.
    run(peaks_at({{1173, 800}}), &r);
    EXPECT_FALSE(codes(r).count(kCo60));

    ASSERT_GE(run(peaks_at({{1460, 500}}), &r), 1);
    EXPECT_EQ(r.nuclide[0].code, kK40);
    ASSERT_GE(run(peaks_at({{59.5f, 500}}), &r), 1);
    EXPECT_EQ(r.nuclide[0].code, kAm241);
}

TEST(Identify, UraniumNeedsItsMandatoryLine)
{
    ident_result r;
    // Three peaks without one at 185 keV do not give U-235, while 185 keV with just one companion
    // does.
    run(peaks_at({{143, 300}, {93, 300}, {766, 100}}), &r);
    EXPECT_FALSE(codes(r).count(kU235));
    run(peaks_at({{185, 600}, {143, 300}}), &r);
    EXPECT_TRUE(codes(r).count(kU235));
    // Both U-235 entries share one code and appear as one nuclide.
    int n = 0;
    for (int i = 0; i < r.nnuclides; ++i) n += r.nuclide[i].code == kU235;
    EXPECT_EQ(n, 1);
}

TEST(Identify, NeutronMarkerMatchesPlutoniumOnlyWithAnotherLine)
{
    ident_result r;
    std::vector<XP_peak> p;
    p.resize(4);
    int count = 0;
    // The marker is a made-up peak at energy 6666. Its roi takes the count and its amplitude the
    // count over the time, here 6666 / 6666 = 1.
    identify_add_neutrons(p.data(), &count, 4, 6666, 6666);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(p[0].energy, 6666);
    EXPECT_EQ(p[0].amplitude, 1);
    EXPECT_EQ(p[0].roi, 6666);
    // Drops the three zeroed spare peaks, so that the marker is the only input.
    p.resize(1);
    EXPECT_EQ(run(p, &r), 0);   // the marker never counts as unknown area

    auto q = peaks_at({{59.5f, 400}});
    q.push_back(p[0]);
    ASSERT_GE(run(q, &r), 1);
    EXPECT_EQ(r.nuclide[0].code, kPu239);
    EXPECT_FALSE(codes(r).count(kAm241));   // the earlier Pu entry took the 59 keV peak

    // A full list stays as it is; a zero time gives a zero amplitude.
    XP_peak full[2];
    int c = 2;
    identify_add_neutrons(full, &c, 2, 6666, 6666);
    EXPECT_EQ(c, 2);
    // With the count back at 0 the first element is free and gets written; before this the list
    // was full and its elements were uninitialised.
    c = 0;
    identify_add_neutrons(full, &c, 2, 100, 0);
    EXPECT_EQ(full[0].amplitude, 0);
}

TEST(Identify, RemainderRules)
{
    ident_result r;
    // 662 keV explained, 3000 keV not: remainder of 300 out of 1300.
    auto p = peaks_at({{661.5f, 1000}, {3000, 300}});
    ASSERT_EQ(run(p, &r), 2);
    // Code 128 is the remainder, which gathers the peaks no nuclide explains. It has no line
    // intensity, so its weighted area equals its plain area.
    const ident_nuclide *u = find(r, 128);
    ASSERT_NE(u, nullptr);
    EXPECT_FLOAT_EQ(u->area_sum, 300);
    EXPECT_FLOAT_EQ(u->weighted, 300);
    EXPECT_EQ(u->npeaks, 1);
    // Indices refer to the peak list of the result, where 1 is the 3000 keV peak.
    EXPECT_EQ(u->peaks[0], 1);
    EXPECT_EQ(r.nuclide[0].code, kCs137);   // sorted by area

    // Suppression: any size at 0 < dose < 150, below 10 % at dose 0.
    EXPECT_EQ(run(p, &r, 100, 1), 1);
    // Option 1 turns suppression on. At dose 0 the remainder is 300 / 1300, about 23 %, and stays;
    // the smaller one below is 100 / 1100, about 9 %, and goes, unless the option is 0.
    EXPECT_EQ(run(p, &r, 0, 1), 2);
    EXPECT_EQ(run(p, &r, 200, 1), 2);
    auto small = peaks_at({{661.5f, 1000}, {3000, 100}});
    EXPECT_EQ(run(small, &r, 0, 1), 1);
    EXPECT_EQ(run(small, &r, 0, 0), 2);
}

TEST(Identify, ActivityFromTheEfficiency)
{
    // Energies beyond either end of the efficiency curve give 0, not an extrapolated value.
    EXPECT_EQ(effi_nai3x3_steel(50), 0);
    EXPECT_EQ(effi_nai3x3_steel(2700), 0);
    EXPECT_NEAR(effi_nai3x3_steel(662), 0.0503, 1e-4);
    ident_result r;
    ASSERT_EQ(run(peaks_at({{661.5f, 1000}}), &r, 0, 0, effi_nai3x3_steel), 1);
    // The efficiency is taken at 661, the whole part of 661.5. The activity is near 23400, so a
    // tolerance of 0.1 would already show a slightly different energy.
    EXPECT_NEAR(r.nuclide[0].activity, 1000 / effi_nai3x3_steel(661) / 0.85, 1e-1);
    run(peaks_at({{661.5f, 1000}}), &r);
    EXPECT_EQ(r.nuclide[0].activity, 0);
}

TEST(Identify, EachPeakWeightedByTheLineItMatched)
{
    // Ba-133 lines 81/0.36, 302/0.18, -356/0.69: with peaks at 302 and 356
    // only, each area is divided by its own line's intensity.
    ident_result r;
    run(peaks_at({{302, 180}, {356, 690}}), &r);
    const ident_nuclide *ba = find(r, kBa133);
    ASSERT_NE(ba, nullptr);
    // Both terms are 1000, so the sum is 2000. Pairing areas with intensities by list position
    // would give 180 / 0.36 + 690 / 0.18, about 4333.
    EXPECT_NEAR(ba->weighted, 180 / 0.18 + 690 / 0.69, 1e-2);
}

TEST(Identify, LineWithoutIntensityGivesNoInfinity)
{
    // Th-232 (second entry) matched through 2615 keV; its 727 keV line has
    // intensity 0 and claims a peak too.
    ident_result r;
    run(peaks_at({{2615, 640}, {727, 100}}), &r, 0, 0, effi_nai3x3_steel);
    const ident_nuclide *th = find(r, kTh232);
    ASSERT_NE(th, nullptr);
    EXPECT_TRUE(std::isfinite(th->weighted));
    // The 727 keV peak adds nothing to the weighted area, as dividing by its intensity 0 would
    // give infinity, but it still counts in the plain area and the number of peaks.
    EXPECT_FLOAT_EQ(th->weighted, 640 / 0.64f);
    EXPECT_FLOAT_EQ(th->area_sum, 740);
    EXPECT_TRUE(std::isfinite(th->activity));
    EXPECT_EQ(th->npeaks, 2);
}

TEST(Identify, InputChecks)
{
    ident_result r;
    // Filled with a non-zero pattern so that the zero counts checked below must have been written
    // by the refused call.
    std::memset(&r, 0x77, sizeof r);
    auto p = peaks_at({{661.5f, 1000}});
    EXPECT_EQ(identify(p.data(), 0, &def_nuclide_lib_u, NUCLIB_FIXED_SIZE, 0, &r, nullptr, 0), -1);
    EXPECT_EQ(r.nnuclides, 0);
    EXPECT_EQ(r.npeaks, 0);
    EXPECT_EQ(identify(p.data(), 1, &def_nuclide_lib_u, 100, 0, &r, nullptr, 0), -1);
    // Capturing starts here so that the count of 1 belongs to the null table and not to the
    // refusals above.
    synth::LogCapture log;
    EXPECT_EQ(identify(p.data(), 1, nullptr, 0, 0, &r, nullptr, 0), -1);
    EXPECT_EQ(log.count("IDENT1", "Wrong nuclide table!"), 1);
    // More than 128 entries: nothing identified.
    std::vector<float> many(129, 662);
    auto lib = single_line_library(many);
    // A well-formed library that is too large gives 0, unlike a refused one, which gives -1. Not
    // even a remainder is listed.
    EXPECT_EQ(identify(p.data(), 1, lib.data(), (int)lib.size(), 0, &r, nullptr, 0), 0);
    EXPECT_EQ(r.nnuclides, 0);
}

TEST(Identify, CapacitiesDropTheExtraAndLogIt)
{
    // Twelve single-line nuclides: the ten with the largest areas are kept.
    std::vector<float> energies;
    std::vector<XP_peak> p;
    for (int i = 0; i < 12; ++i) {
        energies.push_back(200.0f + 200 * i);
        auto one = peaks_at({{200.0f + 200 * i, 100 + 10 * i}});
        p.push_back(one[0]);
    }
    auto lib = single_line_library(energies);
    ident_result r;
    synth::LogCapture log;
    ASSERT_EQ(identify(p.data(), (int)p.size(), lib.data(), (int)lib.size(), 0, &r, nullptr, 0), 10);
    EXPECT_EQ(log.count("IDENT1", "2 nuclides dropped!"), 1);
    // Areas grow with the index, so the order is reversed: code 0x100B with area 210 comes first
    // and 0x1002 last. The two dropped have areas 100 and 110.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(r.nuclide[i].code, 0x1000 + 11 - i);

    // 300 unexplained peaks: 255 take part, 25 are copied, the remainder
    // holds 25 indices.
    std::vector<XP_peak> lots;
    for (int i = 0; i < 300; ++i) lots.push_back(peaks_at({{5000.0f + i, 10}})[0]);
    log.clear();
    ASSERT_EQ(run(lots, &r), 1);
    EXPECT_EQ(r.npeaks, IDENT_MAX_PEAKS);
    EXPECT_EQ(r.nuclide[0].code, 128);
    EXPECT_EQ(r.nuclide[0].npeaks, IDENT_MAX_NUCLIDE_PEAKS);
    // The area covers the 255 peaks that take part, 255 * 10, although only 25 of their indices
    // are stored. The log lines follow from 300 - 255 = 45 and 255 - 25 = 230.
    EXPECT_FLOAT_EQ(r.nuclide[0].area_sum, 2550);
    EXPECT_EQ(log.count("IDENT2", "45 peaks dropped!"), 1);
    EXPECT_EQ(log.count("IDENT2", "230 peak indices dropped!"), 1);

    // Many lines of one nuclide merge beyond 25 indices without overflow.
    std::vector<float> same(40, 0);
    std::vector<XP_peak> q;
    for (int i = 0; i < 40; ++i) {
        same[i] = 100.0f + 200 * i;   // windows apart, so each line takes its own peak
        q.push_back(peaks_at({{100.0f + 200 * i, 10}})[0]);
    }
    auto lib2 = single_line_library(same);
    // Gives the 40 entries one common code. The code sits 4 bytes into each 32-byte entry, and the
    // first entry follows the 20-byte header.
    for (size_t off = 20; off < lib2.size(); off += 32) {
        int32_t code = 0x28937;
        std::memcpy(&lib2[off + 4], &code, 4);
    }
    ASSERT_EQ(identify(q.data(), (int)q.size(), lib2.data(), (int)lib2.size(), 0, &r, nullptr, 0), 1);
    EXPECT_EQ(r.nuclide[0].npeaks, IDENT_MAX_NUCLIDE_PEAKS);
    // Areas are summed over all 40 peaks, 40 * 10, also past the last stored index.
    EXPECT_FLOAT_EQ(r.nuclide[0].area_sum, 400);
}

TEST(Identify, SyntheticSpectraThroughTheSearch)
{
    struct Mix {
        const char *what;
        std::vector<std::pair<double, double>> lines;
        std::set<int> expect;
    } mixes[] = {
        {"Cs-137", {{662, 30000}, {32, 5000}}, {kCs137}},
        {"Co-60", {{1173, 20000}, {1332, 18000}}, {kCo60}},
        {"K-40", {{1460, 20000}}, {kK40}},
        {"Am-241", {{59.5, 30000}}, {kAm241}},
        {"natural", {{1460, 20000}, {2615, 15000}, {583, 8000}, {911, 7000}, {239, 12000},
                     {609, 9000}, {1120, 4000}, {1760, 5000}, {352, 8000}},
         {kK40, kTh232, kRa226}},
    };
    // Offset 0 and 3 keV per channel, the scale on which the lines are placed.
    const float cal[3] = {0, 3, 0};
    for (const Mix &m : mixes) {
        synth::Spectrum s;
        s.flat = 15;
        s.slope_amp = 300;
        s.slope_len = 100;
        for (auto &l : m.lines) s.lines.push_back(synth::line_at(l.first, l.second));
        auto counts = synth::make(s);
        XP_peak p[200];
        int n = XP_search_peaks(counts.data(), 1024, 220, 8, p, 200, cal, 0, 0);
        ASSERT_GT(n, 0) << m.what;
        ident_result r;
        ASSERT_GT(identify(p, n, &def_nuclide_lib_u, NUCLIB_FIXED_SIZE, 0, &r, effi_nai3x3_steel, 1), 0)
            << m.what;
        std::set<int> got = codes(r);
        // Option 1 removes only a small remainder at dose 0, so a larger one may be left. It is
        // taken out before the comparison, which fails on a surplus nuclide as well as on a
        // missing one.
        got.erase(128);
        EXPECT_EQ(got, m.expect) << m.what;
    }
}
