// The spectrum tab's processing operations, checked numerically against the
// analysis routines they are built on.

#include "analysis/XP_subr.h"
#include "spectrum/spec_graph.h"
#include "spectrum/spectrum_panel.h"
#include "tests/spectrum/qstring_print.h"
#include "tests/spectrum/tab_test_util.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QPushButton>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace graphtest;
using namespace tabtest;

namespace {

// Slots are indexed from 0 here but labelled from 1 on screen, so slot(0) is "Slot 1". Every test
// starts with the file's spectrum in slot 0 and that slot selected.
class Ops : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before the panel is built, so the panel cannot start from settings left by an
        // earlier test.
        testsupport::clearSettings();
        // The spectrum comes in as a .spc file, the way an operator opens one.
        counts = linesAt({{186, 8000}, {352, 9000}, {609, 12000}, {1460, 15000}}, 30);
        const QString path = QString::fromStdString(dir.file("natural.spc"));
        ASSERT_TRUE(writeSpc(path, spectrumOf(counts, QString())));
        tab = std::make_unique<SpectrumPanel>(-1, nullptr);
        tab->resize(1200, 700);
        tab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
        // The answer has to be arranged before openFile, which asks for the slot while it runs.
        answerSlotQuestion(0);
        tab->spectGraph()->openFile(path);
        ASSERT_EQ(tab->slotName(0), "natural.spc");
        tab->loadedSpectrum(0, "natural");
    }
    void click(const char *name) { tab->findChild<QPushButton *>(name)->click(); }
    // A reference into the graph's own array, so a read after a click shows the new contents. The
    // index is not checked.
    TGraphSpectrum &slot(int s) { return tab->spectGraph()->spect[s]; }
    // Returns a copy, so a test can filter it as its expected result without touching the slot.
    std::vector<float> floats(int s)
    {
        return std::vector<float>(slot(s).fdata, slot(s).fdata + slot(s).channels);
    }
    // The expected counts: values truncated toward zero.
    static std::vector<int> truncated(const std::vector<float> &v)
    {
        std::vector<int> out;
        // The cast drops the fraction on both sides of zero: 2.7 gives 2 and -2.7 gives -2, where
        // rounding down would give -3.
        for (float f : v) out.push_back(static_cast<int>(f));
        return out;
    }
    std::vector<int> counts_of(int s) { return std::vector<int>(slot(s).data, slot(s).data + slot(s).channels); }

    testsupport::TempDir dir;
    QVector<int> counts;
    // Declared after dir and therefore destroyed first, so the panel is gone before the temporary
    // directory is.
    std::unique_ptr<SpectrumPanel> tab;
};

// The expected function works in place on a copy of slot 0's floats. The name is compared exactly,
// trailing spaces included.
struct FilterCase {
    const char *button;
    std::function<void(float *, int)> expected;
    QString name;
};

TEST_F(Ops, FiltersLandInTheDestinationSlot)
{
    // The order matters: each case goes to the next slot, and the check after the loop relies on
    // the second derivation being fifth.
    const FilterCase cases[] = {
        {"average_btn", [](float *v, int n) { XP_filter_avg(v, n, 220, 8); }, "Slot 1 - Moving average "},
        {"gauss_btn", [](float *v, int n) { XP_filter_gauss(v, n); }, "Slot 1 - Gauss "},
        {"avg_gauss_btn",
         [](float *v, int n) {
             // Both filters run on the same float buffer, so the values are truncated once, after
             // the second filter, and not in between.
             XP_filter_avg(v, n, 220, 8);
             XP_filter_gauss(v, n);
         },
         "Slot 1 - Moving average + Gauss "},
        {"first_derivation_btn", [](float *v, int n) { XP_deriv(v, n); }, "Slot 1 - First Derivation"},
        {"second_derivation_btn",
         [](float *v, int n) {
             XP_deriv(v, n);
             XP_deriv(v, n);
         },
         "Slot 1 - Second Derivation"},
        {"copy_spetrum_btn", [](float *, int) {}, "Copy of Slot 1 - "},
    };
    int destination = 1;
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.button);
        std::vector<float> expected = floats(0);
        c.expected(expected.data(), static_cast<int>(expected.size()));
        QStringList presets;
        // The labels are filled in while the click runs, so presets may be read only after it.
        answerSelect({0, destination}, &presets);
        // The previous pass left its destination selected. Selecting slot 0 again makes the
        // presets start from "Slot 1" each time.
        tab->loadedSpectrum(0, "natural");
        click(c.button);
        // The presets follow the selected slot and not the answer: with destination 4 they are
        // still "Slot 1" and "Slot 2".
        EXPECT_EQ(presets, QStringList({"Slot 1", "Slot 2"}));
        EXPECT_EQ(counts_of(destination), truncated(expected));
        EXPECT_EQ(tab->slotName(destination), c.name);
        EXPECT_EQ(tab->selectedSlot(), destination);
        EXPECT_EQ(tab->spectGraph()->currentSpect, destination);
        EXPECT_EQ(slot(destination).enabled, 1);
        EXPECT_EQ(slot(destination).liveTime, slot(0).liveTime);
        EXPECT_EQ(slot(0).data[100], counts[100]);
        ++destination;
    }
    // The second derivative swings below zero, and its counts keep the sign.
    const std::vector<int> second = counts_of(5);
    // Without a negative value in the data, the comparisons above would not show whether a filter
    // clips at zero.
    EXPECT_LT(*std::min_element(second.begin(), second.end()), 0);
}

TEST_F(Ops, TheSameSlotAsDestinationIsFilteredInPlace)
{
    // Taken before the click, because the click overwrites the very slot it reads from.
    std::vector<float> expected = floats(0);
    XP_filter_gauss(expected.data(), static_cast<int>(expected.size()));
    answerSelect({0, 0});
    click("gauss_btn");
    EXPECT_EQ(counts_of(0), truncated(expected));
    EXPECT_EQ(tab->slotName(0), "Slot 1 - Gauss ");
}

TEST_F(Ops, SubtractionClipsAtZeroInTheDestinationsOwnLayout)
{
    QVector<int> other(1024);
    // Odd channels exceed the source by 5, so their difference of -5 must clip to 0. Even channels
    // hold half: a count of 9 gives 4 here and a difference of 5.
    for (int i = 0; i < 1024; ++i) other[i] = (i % 2) ? counts[i] + 5 : counts[i] / 2;
    tab->spectGraph()->liveData(1, 1, other, 1);
    tab->loadedSpectrum(1, "other");
    // Slot 3 is empty: 1024 channels and the nominal calibration of its reset.
    tab->loadedSpectrum(0, "natural");
    QStringList presets;
    // The answers are read in the order minuend, subtrahend, destination: slot 0 minus slot 1 goes
    // into slot 2.
    answerSelect({0, 1, 2}, &presets);
    click("substract_btn");
    EXPECT_EQ(presets, QStringList({"Slot 1", "Slot 2", "Slot 3"}));
    for (int i = 0; i < 1024; ++i) {
        const float diff = static_cast<float>(counts[i]) - static_cast<float>(other[i]);
        ASSERT_EQ(slot(2).data[i], diff < 0 ? 0 : static_cast<int>(diff)) << i;
    }
    EXPECT_EQ(slot(2).channels, 1024);
    EXPECT_FLOAT_EQ(slot(2).a3[1], 3.0f);
    // The filters are expected to carry the source's live time along; a subtraction is expected to
    // leave 0.
    EXPECT_EQ(slot(2).liveTime, 0);
    EXPECT_EQ(tab->slotName(2), "Slot 1 and Slot 2 - subtract");
}

TEST_F(Ops, BackgroundAndItsStripping)
{
    // The background as the analysis library makes it from the same peaks.
    const TGraphSpectrum &src = slot(0);
    std::vector<float> bg(src.fdata, src.fdata + 1024);
    XP_peak peaks[200];
    const int n = XP_search_peaks(src.data, 1024, 220, src.fwhm, peaks, 200, src.a3, 0, 0x06);
    ASSERT_GT(n, 0);
    // The peaks were searched in the raw counts above; smoothing comes after that and before the
    // background is drawn under them.
    XP_filter_avg(bg.data(), 1024, 220, 8);
    XP_filter_gauss(bg.data(), 1024);
    XP_bg_spectrum(bg.data(), 1024, peaks, n, 6);

    answerSelect({0, 1});
    click("nonlinear_btn");
    EXPECT_EQ(counts_of(1), truncated(bg));
    EXPECT_EQ(tab->slotName(1), "Slot 1 - Non linear bg ");
    // The peaks found on the way to the background must not show up as results in the tab or the
    // graph.
    EXPECT_EQ(tab->peakCount(), 0);
    EXPECT_EQ(tab->spectGraph()->peaks().count, 0);

    tab->loadedSpectrum(0, "natural");
    answerSelect({0, 2});
    click("strip_non_btn");
    std::vector<int> expected;
    for (int i = 0; i < 1024; ++i) {
        // The background is subtracted as floats and truncated last: 10 - 3.6 gives 6, while
        // subtracting a truncated 3 would give 7.
        const float d = src.fdata[i] - bg[i];
        expected.push_back(d < 0 ? 0 : static_cast<int>(d));
    }
    const std::vector<int> stripped = counts_of(2);
    EXPECT_EQ(stripped, expected);
    EXPECT_GE(*std::min_element(stripped.begin(), stripped.end()), 0);
    EXPECT_EQ(tab->slotName(2), "Slot 1 - Strip non linear");
    // Under the 609 keV line (channel 203) the stripped spectrum keeps the line.
    EXPECT_GT(slot(2).data[203], slot(2).data[260] + 100);
}

TEST_F(Ops, PresetsPastTheTenthSlotStartOnIt)
{
    // Index 9 is the tenth slot, so the preset for the following slot has nowhere further to go
    // and repeats "Slot 10".
    tab->spectGraph()->liveData(1, 1, counts, 9);
    tab->loadedSpectrum(9, "last");
    QStringList presets;
    answerSelect({9, 9}, &presets);
    click("average_btn");
    EXPECT_EQ(presets, QStringList({"Slot 10", "Slot 10"}));
    QStringList three;
    // An empty answer cancels the dialog, but its presets are still recorded. From index 8 they
    // run 8, 9 and then 9 again.
    answerSelect({}, &three);
    tab->loadedSpectrum(8, "ninth");
    click("substract_btn");
    EXPECT_EQ(three, QStringList({"Slot 9", "Slot 10", "Slot 10"}));
}

TEST_F(Ops, CancelChangesNothing)
{
    // Slot 1 was never loaded, so its model item must stay disabled as well as its counts
    // unchanged.
    const std::vector<int> before = counts_of(1);
    answerSelect({});
    click("average_btn");
    EXPECT_EQ(counts_of(1), before);
    EXPECT_FALSE(tab->slotModel()->item(1)->isEnabled());
    EXPECT_EQ(tab->selectedSlot(), 0);
}

} // namespace
