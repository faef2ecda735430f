// The peak-search dialog of the device tabs, the live peak display and the
// nuclide result table.

#include "deviceui/params_dialog.h"
#include "spectrum/nuc_anal_dialog.h"
#include "spectrum/search_peaks_dialog.h"
#include "spectrum/show_peaks.h"
#include "spectrum/spec_graph.h"
#include "tests/spectrum/qstring_print.h"
#include "tests/spectrum/tab_test_util.h"
#include "tests/support/qt_test_env.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <memory>

using namespace graphtest;
using namespace tabtest;
using testsupport::whenModal;

namespace {

// Carries a test's wishes into the dialog and what the dialog showed back out. A test sets accept
// and fwhm beforehand; answerSettings fills in the rest.
struct Settings {
    bool accept = true;
    double fwhm = -1;       // -1: keep the preset
    int checks = -1;        // check boxes found
    double preset = 0;
    QString title;
};

// Has to be called before exec(), which blocks until the dialog closes. The handler keeps only the
// pointer, so the Settings object must outlive that exec().
void answerSettings(Settings *s)
{
    whenModal<ParamsDialog>([s](ParamsDialog *d) {
        s->title = d->name();
        s->checks = d->findChildren<QCheckBox *>().size();
        QDoubleSpinBox *spin = d->findChild<QDoubleSpinBox *>();
        // Read before any new value is set, so preset holds what the dialog offered: 9.0 in the
        // accepted case, even though 7.5 is then entered. A dialog without a spin box gives 0.
        s->preset = spin ? spin->value() : 0;
        if (spin && s->fwhm >= 0) spin->setValue(s->fwhm);
        QDialogButtonBox *box = d->findChild<QDialogButtonBox *>();
        box->button(s->accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

class PeakDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        graph = std::make_unique<specGraphWidget>(nullptr, 1, 1024, false, true);
        graph->liveData(1, 1, linesAt({{662, 30000}, {1460, 20000}}), 0);
        // This width is the preset that CancelChangesNothing expects when the dialog is given none
        // of its own.
        graph->spect[0].fwhm = 8;
        graph->spect[0].a3[1] = 3;
    }
    ConsoleCapture console;
    std::unique_ptr<specGraphWidget> graph;
};

TEST_F(PeakDialogs, BadArgumentsAskNothing)
{
    // No answer is prepared here, so a dialog that did open would wait for a click that never
    // comes.
    EXPECT_EQ(SearchPeaksDialog(nullptr, 0, false, nullptr).exec(), -1);
    EXPECT_EQ(SearchPeaksDialog(graph.get(), 10, false, nullptr).exec(), -1);
    EXPECT_EQ(SearchPeaksDialog(graph.get(), -1, true, 8.0f, nullptr).exec(), -1);
}

TEST_F(PeakDialogs, CancelChangesNothing)
{
    Settings s;
    s.accept = false;
    answerSettings(&s);
    // Cancelling returns 1 just as accepting does; only the unusable arguments above give -1. The
    // cancel shows in the empty peak list and the silent console.
    EXPECT_EQ(SearchPeaksDialog(graph.get(), 0, false, nullptr).exec(), 1);
    EXPECT_EQ(s.title, "Search peaks settings");
    EXPECT_DOUBLE_EQ(s.preset, 8.0);
    EXPECT_EQ(s.checks, 1);
    EXPECT_EQ(graph->peaks().count, 0);
    EXPECT_TRUE(console.lines().isEmpty());
}

TEST_F(PeakDialogs, AcceptedSettingsSearchAndList)
{
    Settings s;
    s.fwhm = 7.5;
    answerSettings(&s);
    // The width passed in takes precedence over the slot's own 8 as the preset, and passing true
    // brings a second check box.
    EXPECT_EQ(SearchPeaksDialog(graph.get(), 0, true, 9.0f, nullptr).exec(), 1);
    EXPECT_EQ(s.checks, 2);
    EXPECT_DOUBLE_EQ(s.preset, 9.0);
    ASSERT_GE(graph->peaks().count, 2);
    const QStringList lines = console.lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), QString("Found peaks: %1").arg(graph->peaks().count));
    // One heading plus one line per peak, so two peaks make three lines.
    EXPECT_EQ(lines.size(), graph->peaks().count + 1);
    EXPECT_TRUE(lines[1].startsWith("pp=")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("%% r-l=")) << lines[1].toStdString();
}

TEST_F(PeakDialogs, NothingFoundIsSaid)
{
    // Slot 0 still holds its two lines, so finding nothing also shows that slot 3 was the one
    // searched.
    graph->liveData(1, 1, QVector<int>(512, 0), 3);
    Settings s;
    answerSettings(&s);
    SearchPeaksDialog(graph.get(), 3, false, nullptr).exec();
    EXPECT_EQ(console.lines(), QStringList({"No peaks found!"}));
}

TEST_F(PeakDialogs, ShowPeaksSearchesSlotZero)
{
    // Adds the marker to the list, which raises the expected minimum from the two spectrum lines
    // to three.
    graph->spect[0].neutrons = 1;
    ShowPeaks(graph.get(), 220, 0).peaks();
    ASSERT_GE(graph->peaks().count, 3);
    const QStringList lines = console.lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[1], "Peak analysis results:");
    // The neutron marker is listed last, at channel 0 with the energy a0.
    EXPECT_TRUE(lines.last().startsWith("peak position = 0.0 ")) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().contains("energy = 0.00")) << lines.last().toStdString();

    graph->liveData(1, 1, QVector<int>(1024, 0), 0);
    // Drops the first run's output, so the check below sees the second run alone.
    console.clear();
    ShowPeaks(graph.get(), 220, 0).peaks();
    EXPECT_TRUE(console.lines().contains("No peaks found:"));
}

TEST_F(PeakDialogs, ShowPeaksSearchesTheSlotItIsGiven)
{
    // Slot 0 has peaks, slot 6 an empty spectrum, slot 3 the peaks again.
    graph->liveData(1, 1, QVector<int>(512, 0), 6);
    ShowPeaks(graph.get(), 220, 6).peaks();
    EXPECT_TRUE(console.lines().contains("No peaks found:"));
    EXPECT_EQ(graph->peaks().count, 0);

    graph->spectCopy(0, 3);
    console.clear();
    ShowPeaks(graph.get(), 220, 3).peaks();
    EXPECT_GE(graph->peaks().count, 2);
    // A slot outside the graph searches slot 0.
    console.clear();
    // The same index makes SearchPeaksDialog return -1, whereas here it falls back.
    ShowPeaks(graph.get(), 220, 10).peaks();
    EXPECT_GE(graph->peaks().count, 2);
    EXPECT_FALSE(console.lines().contains("No peaks found:"));
}

TEST(NuclideTable, RowsAreFormatted)
{
    NuclideAnalDialog d(nullptr);
    EXPECT_EQ(d.windowTitle(), "Nuclide Analysis");
    EXPECT_EQ(d.model()->columnCount(), 7);
    EXPECT_EQ(d.model()->rowCount(), 0);
    EXPECT_EQ(d.model()->horizontalHeaderItem(2)->text(), "Part of max");
    d.addLine("Cs-137", "IND", 100, 75, 1234.56f, 12.34f, "220.5ch [661.5keV]");
    // Stops the test if the row is absent, since item() would return null and the checks below
    // dereference it.
    ASSERT_EQ(d.model()->rowCount(), 1);
    EXPECT_EQ(d.model()->item(0, 2)->text(), "100%");
    EXPECT_EQ(d.model()->item(0, 3)->text(), "75%");
    // Both float columns are rounded to one decimal: 1234.56 becomes 1234.6 and 12.34 becomes
    // 12.3.
    EXPECT_EQ(d.model()->item(0, 4)->text(), "1234.6");
    EXPECT_EQ(d.model()->item(0, 5)->text(), "12.3");
    EXPECT_EQ(d.model()->item(0, 0)->textAlignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_NE(d.model()->item(0, 6)->textAlignment(), Qt::AlignHCenter | Qt::AlignVCenter);
}

} // namespace
