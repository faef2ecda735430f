// The linearisation wizard's etalon page: measuring, cancelling,
// completeness, the etalon files and the graph.

#include "spectrum/spec_graph.h"
#include "tests/app/modal_driver.h"
#include "tests/support/temp_dir.h"
#include "tests/wizards/fake_lin_wizard.h"
#include "tests/wizards/wizard_test_util.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using namespace wiztest;
using testsupport::TempDir;

namespace {

// Drives the page as an operator would, through clicks on table cells, and plays the instrument by
// handing spectra to the wizard. Results are read back from the page's spectra, the row colours
// and the fake wizard's call log. A test calls make() before any other helper that touches the
// page.
class EtalonPage : public ::testing::Test {
protected:
    // The page remembers its last folder in the settings, and some tests check where a dialog
    // starts, so nothing may carry over from the test before.
    void SetUp() override { testsupport::clearSettings(); }

    // May be called again within a test: the old wizard is replaced, and the raw pointers below
    // are looked up anew in the new one. The graph comes first because the wizard is constructed
    // with its pointer; without withGraph in the first call that pointer is null.
    void make(bool testMode, bool withGraph = false)
    {
        if (withGraph) graph = std::make_unique<specGraphWidget>(nullptr, 0, 1024, false, false);
        wizard = std::make_unique<FakeLinWizard>(graph.get(), testMode);
        wizard->show();
        settle();
        page = wizard->etalons();
        table = page->findChild<QTableWidget *>("table");
        progress = page->findChild<QProgressBar *>("meas_progress");
        cancel = page->findChild<QPushButton *>("cancel_meas");
    }
    // The default times are 1 s live and 1.01 s clock per spectrum, so a full run of 120 sums to
    // 120000000 and 121200000 microseconds, the figures the save test expects.
    void feed(const QVector<int> &counts, int n, unsigned liveUs = 1000000, unsigned clockUs = 1010000,
              float fwhm = 7.5f)
    {
        for (int i = 0; i < n; ++i) wizard->spectrumData(live(counts, liveUs, clockUs, fwhm));
    }
    // Column 2 holds the "Measure" button. The default of 120 spectra completes the row; a smaller
    // n leaves the measurement running, which the cancel and hide tests rely on.
    void measureRow(int row, const QVector<int> &counts, int n = 120)
    {
        clickCell(table, row, 2);
        feed(counts, n);
    }
    // Null while the row holds no counts, so tests assert on the pointer before they dereference
    // it.
    const QVector<int> *counts(int row) const { return page->spectra()[row].first; }
    const MeasureEtalonPage::SpectrumData &data(int row) const { return page->spectra()[row].second; }
    QString path(const char *name) const { return QString::fromStdString(dir.file(name)); }
    // Loads a file into a row through its "Load" button.
    testsupport::ModalDriver &load(int row, const QString &file)
    {
        // The answer is queued before the click, because the click itself opens the dialog that
        // needs it.
        modal.files.push_back(file);
        clickCell(table, row, 4);
        return modal;
    }

    // Members are destroyed from the bottom up, so the wizard goes before the graph it points to,
    // and before the modal driver and the folder.
    TempDir dir;
    testsupport::ModalDriver modal;
    std::unique_ptr<specGraphWidget> graph;
    std::unique_ptr<FakeLinWizard> wizard;
    MeasureEtalonPage *page = nullptr;
    QTableWidget *table = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *cancel = nullptr;
};

} // namespace

TEST_F(EtalonPage, RowsOfTheEtalonTable)
{
    make(false);
    ASSERT_EQ(table->rowCount(), 6);
    const char *names[] = {"Am + Cs + Co", "Th", "Ba", "Ra", "Eu", "Ag"};
    const char *mandatory[] = {"Yes", "Yes", "No", "No", "No", "No"};
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(cellText(table, r, 0), names[r]);
        EXPECT_EQ(cellText(table, r, 1), mandatory[r]);
        EXPECT_EQ(qobject_cast<QPushButton *>(table->cellWidget(r, 2))->text(), "Measure");
        EXPECT_EQ(qobject_cast<QPushButton *>(table->cellWidget(r, 3))->text(), "Save");
        EXPECT_EQ(qobject_cast<QPushButton *>(table->cellWidget(r, 4))->text(), "Load");
        EXPECT_NE(table->item(r, 3), nullptr);
    }
    EXPECT_FALSE(table->isColumnHidden(1));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(page->title(), "Etalon Measurement");
}

// Follows one measurement through its whole life: 119 spectra move only the progress bar, and the
// 120th stops the instrument, hides the bar and the cancel button and announces completeness once.
TEST_F(EtalonPage, HundredAndTwentySpectraMakeOneSum)
{
    make(false);
    QSignalSpy complete(page, &QWizardPage::completeChanged);
    const QVector<int> c = linesAt({{662, 300}});
    clickCell(table, 0, 2);
    EXPECT_EQ(wizard->calls, QStringList{"startMeasure"});
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(progress->maximum(), 120);
    EXPECT_EQ(rowColour(table, 0, 4), kMeasuring);
    EXPECT_FALSE(page->isComplete());

    // 20 s of live time a spectrum: the sum passes 2^31 microseconds.
    for (int i = 1; i < 120; ++i) {
        wizard->spectrumData(live(c, 20000000, 20100000, 7.0f));
        ASSERT_EQ(progress->value(), i);
    }
    EXPECT_EQ(complete.count(), 0);
    EXPECT_EQ(wizard->calls, QStringList{"startMeasure"});
    wizard->spectrumData(live(c, 20000000, 20100000, 7.25f));
    EXPECT_EQ(wizard->calls, (QStringList{"startMeasure", "stopMeasure"}));
    EXPECT_EQ(complete.count(), 1);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(cancel->isVisible());

    ASSERT_NE(counts(0), nullptr);
    ASSERT_EQ(counts(0)->size(), 1024);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ((*counts(0))[i], 120 * c[i]) << i;
    // 120 × 20000000 is 2400000000, above the signed 32-bit limit of 2147483647, so the times need
    // a wider or unsigned type.
    EXPECT_EQ(data(0).liveTime, 2400000000ULL);
    EXPECT_EQ(data(0).clockTime, 2412000000ULL);
    // The width is that of the last spectrum: the first 119 carried 7.0, and a mean would come out
    // near 7.002.
    EXPECT_FLOAT_EQ(data(0).fwhm, 7.25f);
    EXPECT_EQ(rowColour(table, 0), kHolds);
    for (int r = 1; r < 6; ++r) EXPECT_EQ(rowColour(table, r), kEmpty) << r;

    // The measurement is over: further spectra change nothing.
    wizard->spectrumData(live(c));
    EXPECT_EQ((*counts(0))[300], 120 * c[300]);
}

// Row 1 is measured in full and then started again, so the test shows that cancelling does not
// bring the earlier counts back. Losing a mandatory row also makes the page incomplete and
// disables the Next button.
TEST_F(EtalonPage, CancelLeavesTheRowWithoutCounts)
{
    make(false);
    const QVector<int> c = flat(1024, 3);
    measureRow(0, c);
    measureRow(1, c);
    ASSERT_TRUE(page->isComplete());
    // Clears the two finished measurements from the log, so that it shows just the cancelled one.
    wizard->calls.clear();
    QSignalSpy complete(page, &QWizardPage::completeChanged);

    measureRow(1, c, 60);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(wizard->calls, (QStringList{"startMeasure", "stopMeasure"}));
    EXPECT_EQ(counts(1), nullptr);
    EXPECT_EQ(rowColour(table, 1), kEmpty);
    EXPECT_EQ(rowColour(table, 0), kHolds);
    EXPECT_FALSE(page->isComplete());
    EXPECT_EQ(complete.count(), 1);
    EXPECT_FALSE(wizard->button(QWizard::NextButton)->isEnabled());
}

// In calibration mode both mandatory rows, 0 and 1, must hold counts, and an optional row does not
// stand in for them. In test mode one row of any kind is enough.
TEST_F(EtalonPage, CompletenessInCalibrationAndTestMode)
{
    const QVector<int> c = flat(1024, 1);
    make(false);
    EXPECT_FALSE(page->isComplete());
    measureRow(3, c); // "Ra" is optional
    EXPECT_FALSE(page->isComplete());
    measureRow(0, c);
    EXPECT_FALSE(page->isComplete());
    measureRow(1, c);
    EXPECT_TRUE(page->isComplete());
    clickCell(table, 2, 2);
    EXPECT_FALSE(page->isComplete()); // never while measuring
    // Other rows' buttons are ignored while a row is measured.
    clickCell(table, 4, 2);
    // Row 0 holds counts, so its Save button would open a dialog if the running measurement did
    // not block it.
    clickCell(table, 0, 3);
    EXPECT_TRUE(modal.fileStarts.isEmpty());
    // The four starts are rows 3, 0, 1 and 2; the click on row 4 added none.
    EXPECT_EQ(wizard->calls.count("startMeasure"), 4);

    make(true);
    EXPECT_TRUE(table->isColumnHidden(1));
    EXPECT_FALSE(page->isComplete());
    measureRow(5, c); // any one row
    EXPECT_TRUE(page->isComplete());
}

// Hiding stops the instrument only if a measurement is running. The 30 spectra summed so far are
// dropped, and a spectrum arriving late must not bring the row back.
TEST_F(EtalonPage, HidingTheWizardEndsTheMeasurement)
{
    make(false);
    wizard->hide();
    EXPECT_TRUE(wizard->calls.isEmpty()); // nothing ran
    wizard->show();
    measureRow(0, flat(1024, 1), 30);
    wizard->hide();
    EXPECT_EQ(wizard->calls, (QStringList{"startMeasure", "stopMeasure"}));
    EXPECT_EQ(counts(0), nullptr);
    wizard->spectrumData(live(flat(1024, 1)));
    EXPECT_EQ(counts(0), nullptr);
}

// The sum keeps 1024 channels whatever length arrives: a 512-channel spectrum leaves the upper
// half untouched, and channels of a 2048-channel one beyond 1023 are dropped. Channel 0 gets 60 ×
// 1 + 60 × 2 = 180, channel 511 gets 60 × 512 + 120 = 30840, and channel 512 gets just the 120.
TEST_F(EtalonPage, ShorterAndLongerLiveSpectraAddTheChannelsBothHave)
{
    make(false);
    QVector<int> half(512);
    for (int i = 0; i < 512; ++i) half[i] = i + 1;
    measureRow(0, half, 60);
    feed(flat(2048, 2), 60);
    ASSERT_NE(counts(0), nullptr);
    ASSERT_EQ(counts(0)->size(), 1024);
    EXPECT_EQ((*counts(0))[0], 60 * 1 + 120);
    EXPECT_EQ((*counts(0))[511], 60 * 512 + 120);
    EXPECT_EQ((*counts(0))[512], 120);
    EXPECT_EQ((*counts(0))[1023], 120);

    // Sums that leave 32 bits wrap as the instruments' own do.
    measureRow(2, flat(1024, INT_MAX), 3);
    // 3 × 2147483647 is 6442450941, which wraps modulo 2^32 to 2147483645. The expected value is
    // computed unsigned because signed overflow is undefined in C++. Three spectra do not finish
    // the row, so this also reads a sum still in progress.
    EXPECT_EQ((*counts(2))[0], static_cast<int>(3u * static_cast<unsigned>(INT_MAX)));
}

// The graph shows the running sum, not the latest spectrum: channel 220, on the 662 line, reads
// c[220] after one spectrum and 120 times that after the full run.
TEST_F(EtalonPage, LiveSpectraAreShownWithTheirPeaks)
{
    make(false, true);
    const QVector<int> c = linesAt({{662, 3000}, {1332, 2000}});
    clickCell(table, 0, 2);
    feed(c, 1);
    EXPECT_GE(wizard->fwhmQueries, 1);
    EXPECT_EQ(graph->spect[graph->currentSpect].data[220], c[220]);
    EXPECT_EQ(graph->spect[graph->currentSpect].liveTime, 1000000);
    EXPECT_FLOAT_EQ(graph->spect[graph->currentSpect].fwhm, 7.5f);
    EXPECT_GE(graph->peaks().count, 2);
    feed(c, 119);
    EXPECT_EQ(graph->spect[graph->currentSpect].data[220], 120 * c[220]);

    // A click on a row shows its spectrum again; an empty row shows nothing.
    graph->clearData(7);
    table->cellClicked(1, 0);
    EXPECT_EQ(graph->spect[graph->currentSpect].data[220], 0);
    table->cellClicked(0, 0);
    EXPECT_EQ(graph->spect[graph->currentSpect].data[220], 120 * c[220]);
    EXPECT_GE(graph->peaks().count, 2);

    // A new measurement starts on a cleared graph.
    clickCell(table, 1, 2);
    EXPECT_EQ(graph->spect[graph->currentSpect].data[220], 0);
    EXPECT_EQ(graph->peaks().count, 0);
}

// Pins the file layout: live time, clock time, one line per channel, then a trailer that begins
// with the width. Channel n therefore stands at index n + 2, and the sums are 120 × 7 = 840 and
// 120 × 9 = 1080.
TEST_F(EtalonPage, SavesTheRowAsSpectrumText)
{
    make(true);
    QVector<int> c(1024, 0);
    c[5] = 7;
    c[1023] = 9;
    measureRow(1, c);
    clickCell(table, 0, 3); // a row without counts asks nothing
    EXPECT_TRUE(modal.fileStarts.isEmpty());

    modal.files.push_back(path("th.spc"));
    clickCell(table, 1, 3);
    ASSERT_EQ(modal.fileStarts.size(), 1);
    EXPECT_EQ(modal.dialogs[0], "Choose a filename to save the spectrum");
    EXPECT_EQ(modal.fileStarts[0], QDir::currentPath() + "/test_th_etalon_spect.spc");
    const QStringList lines = fileLines(path("th.spc"));
    // Two time lines, 1024 counts and the trailer make 1027; the last line feed leaves an empty
    // 1028th entry after splitting.
    ASSERT_EQ(lines.size(), 1028); // 1027 lines, each ended by a line feed
    EXPECT_EQ(lines.last(), "");
    EXPECT_EQ(lines[0], "120000000");
    EXPECT_EQ(lines[1], "121200000");
    EXPECT_EQ(lines[2 + 5], "840");
    EXPECT_EQ(lines[2 + 1023], "1080");
    EXPECT_EQ(lines[1026], "7.500000 0.000000 3.000000 0.000000");
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), QString::fromStdString(dir.path()));

    // The next dialog starts in that folder; calibration mode has no prefix.
    make(false);
    measureRow(0, c);
    // An empty path answers the dialog as a cancel; the proposed start path is recorded all the
    // same.
    modal.files.push_back(QString());
    clickCell(table, 0, 3);
    ASSERT_EQ(modal.fileStarts.size(), 2);
    EXPECT_EQ(modal.fileStarts[1], QString::fromStdString(dir.path()) + "/am_cs_co_etalon_spect.spc");
}

TEST_F(EtalonPage, FailedSaveSaysSoAndLeavesNoFile)
{
    make(false);
    measureRow(0, flat(1024, 1));
    // No file can be created by name in /proc, even by root, so the save fails whichever user runs
    // the tests.
    modal.files.push_back("/proc/etalon.spc");
    clickCell(table, 0, 3);
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].title, "Spectrum save error");
    EXPECT_EQ(modal.boxes[0].text, "Failed to save spectrum to \"/proc/etalon.spc\"");
    EXPECT_FALSE(QFile::exists("/proc/etalon.spc"));
    EXPECT_FALSE(QSettings().contains("LastSaveLoadDir"));
}

// One file to load: two time lines, countLines counts and the trailer. When accepted is false the
// width is not compared, so those cases pass 0.
struct LoadCase {
    const char *name;
    int countLines;
    QString trailer;
    bool accepted;
    float fwhm; // when accepted
};

// Inherits the fixture's helpers and adds the parameter; as a suite of its own it keeps the plain
// EtalonPage tests unparameterised.
class EtalonLoad : public EtalonPage, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(EtalonLoad, ReadsOrRefusesTheFile)
{
    const LoadCase c = GetParam();
    make(false);
    // The row holds a spectrum of FWHM 6.5 first.
    ASSERT_TRUE(writeText(path("before.spc"), spcText(5, 6, flat(1024, 4), "6.50 0 3 0")));
    load(0, path("before.spc"));
    ASSERT_NE(counts(0), nullptr);
    ASSERT_FLOAT_EQ(data(0).fwhm, 6.5f);
    wizard->calls.clear();
    modal.boxes.clear();
    QSignalSpy complete(page, &QWizardPage::completeChanged);

    QVector<int> values(c.countLines);
    for (int i = 0; i < c.countLines; ++i) values[i] = i % 50;
    ASSERT_TRUE(writeText(path("etalon.spc"), spcText(111, 222, values, c.trailer)));
    load(0, path("etalon.spc"));
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), QString::fromStdString(dir.path()));
    if (!c.accepted) {
        ASSERT_EQ(modal.boxes.size(), 1);
        EXPECT_EQ(modal.boxes[0].title, "Spectrum load error");
        EXPECT_EQ(modal.boxes[0].text, "Bad spectrum file format in \"" + path("etalon.spc") + "\"");
        ASSERT_NE(counts(0), nullptr);
        EXPECT_EQ(counts(0)->size(), 1024);
        EXPECT_EQ((*counts(0))[3], 4);
        EXPECT_EQ(data(0).liveTime, 5u);
        EXPECT_TRUE(wizard->calls.isEmpty());
        EXPECT_EQ(complete.count(), 0);
        return;
    }
    EXPECT_TRUE(modal.boxes.isEmpty());
    ASSERT_NE(counts(0), nullptr);
    EXPECT_EQ(*counts(0), values);
    EXPECT_EQ(data(0).liveTime, 111u);
    EXPECT_EQ(data(0).clockTime, 222u);
    EXPECT_FLOAT_EQ(data(0).fwhm, c.fwhm);
    EXPECT_EQ(rowColour(table, 0), kHolds);
    // A load ends like a measurement, although none ran.
    EXPECT_EQ(wizard->calls, QStringList{"stopMeasure"});
    EXPECT_EQ(complete.count(), 1);
}

// A trailer with fewer than four fields does not refuse the file; the row keeps its earlier width
// of 6.5. On length, 2 + 7 + 1 = 10 lines pass, while a file without counts and one with 1996 of
// them are refused.
INSTANTIATE_TEST_SUITE_P(Files, EtalonLoad,
                         ::testing::Values(LoadCase{"Good", 1024, "7.25 0.000000 3.000000 0.000000", true, 7.25f},
                                           LoadCase{"TwoTrailerFields", 1024, "7.25 0", true, 6.5f},
                                           LoadCase{"ThreeTrailerFields", 1024, "7.25 0 3", true, 6.5f},
                                           LoadCase{"NoTrailer", 1024, "", true, 6.5f},
                                           LoadCase{"TenLines", 7, "7.25 0 3 0", true, 7.25f},
                                           LoadCase{"NoCounts", 0, "7.25 0 3 0", false, 0},
                                           LoadCase{"TooManyCounts", 1996, "7.25 0 3 0", false, 0}),
                         [](const ::testing::TestParamInfo<LoadCase> &i) { return std::string(i.param.name); });

// A wrong file picked (a disk image without a line end) is refused before it is read.
TEST_F(EtalonPage, ADiskImageIsRefusedBeforeItIsRead)
{
    make(false);
    ASSERT_TRUE(testsupport::writeSparseFile(dir.file("disk.spc"), 1LL << 30));
    load(0, path("disk.spc"));
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].title, "Spectrum load error");
    EXPECT_EQ(modal.boxes[0].text, "Bad spectrum file format in \"" + path("disk.spc") + "\"");
    EXPECT_EQ(counts(0), nullptr);
    // An empty log shows that a refused file does not run the end-of-measurement step, which an
    // accepted load does.
    EXPECT_TRUE(wizard->calls.isEmpty());
}

TEST_F(EtalonPage, LoadReadsTextsAsNumbersAndStopsAtAForeignLine)
{
    make(false);
    ASSERT_TRUE(writeText(path("odd.spc"), "abc\n12\n5\nx\n7\n\n9\n1 2 3 4\n"));
    load(2, path("odd.spc"));
    ASSERT_NE(counts(2), nullptr);
    // "abc" becomes a live time of 0 and "12" the clock time; then 5, "x" as 0, and 7 are counts.
    // The empty line ends them, so the 9 behind it is not taken.
    EXPECT_EQ(*counts(2), (QVector<int>{5, 0, 7}));
    EXPECT_EQ(data(2).liveTime, 0u);
    EXPECT_EQ(data(2).clockTime, 12u);

    // A cancelled dialog and a file that does not open change nothing.
    wizard->calls.clear();
    load(2, QString());
    EXPECT_TRUE(wizard->calls.isEmpty());
    EXPECT_EQ(counts(2)->size(), 3);
    EXPECT_EQ(modal.dialogs.last(), "Choose a filename to load the spectrum");
    // The proposed name comes from the row, here "Ba" in lower case, and has no "test_" prefix in
    // calibration mode.
    EXPECT_EQ(modal.fileStarts.last(), QString::fromStdString(dir.path()) + "/ba_etalon_spect.spc");
}
