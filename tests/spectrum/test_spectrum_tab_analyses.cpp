// The spectrum tab's analyses: peak search, stabilisation, nuclide
// identification with the built-in and a user library, and the preferences.

#include "analysis/nuclib.h"
#include "analysis/stab.h"
#include "spectrum/nuc_anal_dialog.h"
#include "spectrum/spec_graph.h"
#include "spectrum/spectrum_panel.h"
#include "tests/spectrum/qstring_print.h"
#include "tests/spectrum/tab_test_util.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace graphtest;
using namespace tabtest;
using testsupport::whenModal;

namespace {

// Runs the spectrum tab's analyses on made-up spectra whose lines sit at known energies, and
// checks the outcome in the tab's peak list, the graph's marks, the console text and the dialogs.
// Each test opens a tab, sets up the answer to the dialog it expects and then clicks, because the
// click does not return while a dialog is open. The answers come back in shared objects that are
// read after the click. The library settings can change while a tab is open, and the next analysis
// goes by them.
QString q(const std::string &s) { return QString::fromStdString(s); }

// shown tells a box that never appeared from one that appeared with an empty text.
struct Box {
    QString title, text;
    bool shown = false;
};

// The answers are shared with the waiting handler, so that one left waiting
// by a failed test writes nothing that is gone.
std::shared_ptr<Box> answerBox()
{
    auto box = std::make_shared<Box>();
    whenModal<QMessageBox>([box](QMessageBox *b) {
        box->shown = true;
        box->title = b->windowTitle();
        box->text = b->text();
        // Closing the box is what lets the blocked click return to the test.
        b->accept();
    });
    return box;
}

// The rows of the result table, cell texts joined by "|".
std::shared_ptr<QStringList> answerResults()
{
    // The list stays empty when no result dialog appears, so a test that expects results has to
    // check it before taking the first row.
    auto rows = std::make_shared<QStringList>();
    whenModal<NuclideAnalDialog>([rows](NuclideAnalDialog *d) {
        QStandardItemModel *m = d->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c) cells << m->item(r, c)->text();
            *rows << cells.join('|');
        }
        d->accept();
    });
    return rows;
}

class Analyses : public ::testing::Test {
protected:
    void SetUp() override { testsupport::clearSettings(); }
    // A failed ASSERT_TRUE here ends only this helper, not the calling test. Calling it again
    // replaces the tab, as the second half of the stabilisation failure test does.
    void open(const QVector<int> &counts, int neutrons = 0)
    {
        auto s = spectrumOf(counts, "sample");
        s->setProperty("neutrons", neutrons);
        tab = std::make_unique<SpectrumPanel>(0, s);
        tab->resize(1200, 700);
        tab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    }
    void click(const char *name) { tab->findChild<QPushButton *>(name)->click(); }
    // Writes straight to the stored settings, bypassing the preferences dialog. Tests call this
    // after open(), so the tab has to read the values at each analysis.
    void useLibrary(bool use, const QString &path)
    {
        QSettings s;
        s.setValue("Spectrum panel/use_user_nuclide_library", use ? 1 : 0);
        s.setValue("Spectrum panel/user_nuclide_library", path);
    }

    // Declared before the tab and therefore destroyed after it, so output written while the tab
    // closes is still captured.
    ConsoleCapture console;
    std::unique_ptr<SpectrumPanel> tab;
};

TEST_F(Analyses, PeakSearchListsAndMarksThePeaks)
{
    open(linesAt({{662, 30000}, {1460, 20000}}));
    click("peak_search_btn");
    ASSERT_GE(tab->peakCount(), 2);
    // The graph marks at most 50 peaks, while the tab's own list may hold more.
    EXPECT_EQ(tab->spectGraph()->peaks().count, std::min(tab->peakCount(), 50));
    const QStringList lines = console.lines();
    EXPECT_TRUE(lines.contains("Peak analysis results:"));
    int listed = 0;
    bool cs = false;
    for (const QString &l : lines) {
        if (!l.startsWith("peak position = ")) continue;
        ++listed;
        // Takes what follows "energy = " up to the next space, so "energy = 661.8 keV" gives
        // 661.8. A line without that label gives 0 and cannot match.
        const double energy = l.section("energy = ", 1).section(' ', 0, 0).toDouble();
        if (std::fabs(energy - 662) < 10) cs = true;
    }
    EXPECT_EQ(listed, tab->peakCount());
    EXPECT_TRUE(cs);
}

TEST_F(Analyses, NeutronsAddTheMarkerPeak)
{
    open(linesAt({{662, 30000}}), 5);
    click("peak_search_btn");
    ASSERT_GE(tab->peakCount(), 2);
    // With neutrons present, a peak at the made-up energy 6666 is added at the end of the list.
    EXPECT_FLOAT_EQ(tab->peakList()[tab->peakCount() - 1].energy, 6666.0f);
}

TEST_F(Analyses, AFlatSpectrumHasNoPeaks)
{
    open(QVector<int>(1024, 0));
    // Starts the graph without marks, so the search has none to clear or to leave behind.
    tab->spectGraph()->setPeaks(nullptr, 0);
    click("peak_search_btn");
    EXPECT_EQ(tab->peakCount(), 0);
    EXPECT_TRUE(console.lines().contains("No peaks found:"));
}

TEST_F(Analyses, ASpectrumTooLongToSearchYieldsNoPeakCount)
{
    open(QVector<int>(2048, 7));
    XP_peak marker{};
    // A mark set by hand before the search. It has to survive, which shows that a refused search
    // leaves the graph's marks alone.
    marker.position = 100;
    tab->spectGraph()->setPeaks(&marker, 1);
    click("peak_search_btn");
    EXPECT_EQ(tab->peakCount(), 0);
    EXPECT_EQ(tab->spectGraph()->peaks().count, 1);
    EXPECT_TRUE(console.contains("at most 1024"));

    // With no peaks found, the other two analyses must still answer with a message and not run on
    // old results.
    auto box = answerBox();
    click("stab_anal_btn");
    EXPECT_EQ(box->text, "No pattern identified!");
    auto none = answerBox();
    click("nuclide_anal_btn");
    EXPECT_EQ(none->text, "No nuclides identified!");
}

TEST_F(Analyses, NuclidesAreIdentifiedAndTabled)
{
    open(linesAt({{662, 40000}}, 5));
    auto rows = answerResults();
    click("nuclide_anal_btn");
    ASSERT_EQ(rows->size(), 1) << rows->join('\n').toStdString();
    const QStringList cells = rows->front().split('|');
    // Seven columns: the name, the category and two percentages come first, and the last holds the
    // matched lines with their energies.
    ASSERT_EQ(cells.size(), 7);
    EXPECT_EQ(cells[0], "Cs-137");
    EXPECT_EQ(cells[1], "IND");
    EXPECT_EQ(cells[2], "100%");
    EXPECT_EQ(cells[3], "100%");
    EXPECT_TRUE(cells[6].contains("keV]")) << cells[6].toStdString();
    EXPECT_TRUE(console.contains("Using default nuclide library."));
    EXPECT_TRUE(console.contains("1: Cs-137 IND [100% 100%]"));
}

TEST_F(Analyses, TwoLinesOfOneNuclide)
{
    open(linesAt({{1173, 30000}, {1332, 27000}}, 5));
    auto rows = answerResults();
    click("nuclide_anal_btn");
    ASSERT_FALSE(rows->isEmpty());
    EXPECT_TRUE(rows->front().startsWith("Co-60|")) << rows->join('\n').toStdString();
    // Matched lines are separated by " ; ", so one separator means that both 1173 and 1332 were
    // assigned to Co-60.
    EXPECT_EQ(rows->front().split('|')[6].count(" ; "), 1);
}

TEST_F(Analyses, ARejectedUserLibraryIsRefusedWithAMessage)
{
    testsupport::TempDir dir;
    const QString bad = q(dir.file("bad.lib"));
    // The right magic and version, but an entry with an unknown tag.
    std::vector<char> image(NUCLIB_FIXED_SIZE);
    // Starts from the built-in library so that the image differs from an accepted one only in the
    // fields changed below.
    std::memcpy(image.data(), &def_nuclide_lib_u, image.size());
    auto *fixed = reinterpret_cast<nuclide_library_fixed *>(image.data());
    fixed->header.length = 0;
    fixed->header.checksum = 0;
    fixed->slot[0].head.tag = 0x1234;
    // Checks the premise: the library code itself must refuse this image, where 1 would mean
    // accepted. Otherwise the loop below would be testing a usable file.
    ASSERT_NE(nuclib_check_library(image.data(), static_cast<int>(image.size())), 1);
    ASSERT_TRUE(testsupport::writeFile(bad.toStdString(), std::string(image.data(), image.size())));

    open(linesAt({{662, 40000}}, 5));
    // A file with bad content and a file that does not exist must end the same way, with the
    // message and then the default library.
    for (const QString &path : {bad, q(dir.file("missing.lib"))}) {
        useLibrary(true, path);
        auto box = answerBox();
        // One click opens the warning box and then the result table, so both answers have to be
        // waiting before it.
        auto rows = answerResults();
        // Cleared so that the second round cannot pass on the text the first one left.
        console.clear();
        click("nuclide_anal_btn");
        EXPECT_TRUE(box->shown) << path.toStdString();
        EXPECT_EQ(box->text, "Can't load user nuclide library. Using default nuclide library");
        EXPECT_TRUE(console.contains("Can't load user nuclide library"));
        ASSERT_FALSE(rows->isEmpty());
        EXPECT_TRUE(rows->front().startsWith("Cs-137|"));
    }
}

TEST_F(Analyses, AValidUserLibraryIsUsedOnlyWhenEnabled)
{
    testsupport::TempDir dir;
    const QString good = q(dir.file("good.lib"));
    // Writes the whole built-in library, not just its fixed part, so the file is a complete valid
    // one and Cs-137 can still be found through it.
    ASSERT_TRUE(testsupport::writeFile(good.toStdString(),
                                       std::string(reinterpret_cast<const char *>(&def_nuclide_lib_u),
                                                   sizeof def_nuclide_lib_u)));
    open(linesAt({{662, 40000}}, 5));
    useLibrary(true, good);
    auto rows = answerResults();
    click("nuclide_anal_btn");
    EXPECT_TRUE(console.contains("Using user nuclide library: " + good));
    EXPECT_FALSE(rows->isEmpty());

    // The path now leads nowhere. If the tab tried it despite the switched-off setting, the
    // warning box would appear and be counted.
    useLibrary(false, q(dir.file("missing.lib")));
    console.clear();
    ModalWatch<QMessageBox> boxes;
    auto again = answerResults();
    click("nuclide_anal_btn");
    EXPECT_EQ(boxes.seen(), 0);
    EXPECT_FALSE(again->isEmpty());
    EXPECT_TRUE(console.contains("Using default nuclide library."));
}

TEST_F(Analyses, NoNuclidesIsSaid)
{
    open(QVector<int>(1024, 0));
    auto box = answerBox();
    click("nuclide_anal_btn");
    EXPECT_EQ(box->title, "Nuclide analysis results");
    EXPECT_EQ(box->text, "No nuclides identified!");
}

TEST_F(Analyses, StabilisationReportsTheGainShift)
{
    // Each line lies 2% above its natural energy, 1460 keV at 1489.2 for instance, as if the gain
    // had drifted upwards.
    open(linesAt({{1460 * 1.02, 60000}, {2615 * 1.02, 25000}, {583 * 1.02, 20000}, {609 * 1.02, 20000},
                  {911 * 1.02, 14000}, {239 * 1.02, 30000}, {352 * 1.02, 20000}, {1120 * 1.02, 9000},
                  {1760 * 1.02, 10000}},
                 10));
    auto box = answerBox();
    click("stab_anal_btn");
    ASSERT_TRUE(box->shown);
    // Whatever the analysis says, the box says the same.
    std::vector<XP_peak> peaks(tab->peakList(), tab->peakList() + tab->peakCount());
    const TGraphSpectrum &t = tab->spectGraph()->spect[0];
    float e, f;
    int pattern;
    // Repeats the analysis on a copy of the tab's peaks with the slot's own calibration, so the
    // box is compared with a result computed here and not with fixed numbers.
    const int r = find_natural_stab(peaks.data(), static_cast<int>(peaks.size()), t.a3, t.fwhm, &e, &f, &pattern, 0);
    ASSERT_EQ(r, STAB_OK) << box->text.toStdString();
    EXPECT_EQ(box->title, "Stabilization results");
    EXPECT_TRUE(box->text.startsWith(QString::asprintf("Stab pattern: 0x%.2x\n", pattern))) << box->text.toStdString();
    const double gain = box->text.section("Gain shifted by: ", 1).section('%', 0, 0).toDouble();
    // The tolerance just covers rounding to one decimal, which can be off by 0.05.
    EXPECT_NEAR(gain, (e / f - 1) * 100, 0.051);
    EXPECT_LT(gain, -1.0);
    EXPECT_TRUE(console.contains("Stabilization analysis: OK"));
}

TEST_F(Analyses, EachStabilisationFailureSaysWhichItIs)
{
    // Lines of no natural pattern.
    open(linesAt({{800, 30000}, {1900, 20000}}, 5));
    auto box = answerBox();
    click("stab_anal_btn");
    std::vector<XP_peak> peaks(tab->peakList(), tab->peakList() + tab->peakCount());
    const TGraphSpectrum &t = tab->spectGraph()->spect[0];
    float e, f;
    int pattern;
    const int r = find_natural_stab(peaks.data(), static_cast<int>(peaks.size()), t.a3, t.fwhm, &e, &f, &pattern, 0);
    ASSERT_NE(r, STAB_OK);
    // Which failure these lines cause is left open. The test asks the analysis for its code and
    // looks up the text the box must show for it.
    const std::map<int, QString> texts = {{STAB_HV_CHANGED, "HV Changed"},   {STAB_SPURIOUS, "Spurious peaks found"},
                                          {STAB_NO_PATTERN, "No pattern identified"},
                                          {STAB_NO_PEAKS, "No peaks found"}, {STAB_CALIB_ERROR, "Calibration error"},
                                          {STAB_TIMEOUT, "Stab timeout"}};
    const QString expected = texts.count(r) ? texts.at(r) : QString("Unknown");
    EXPECT_EQ(box->title, "Results");
    EXPECT_EQ(box->text, expected);
    EXPECT_TRUE(console.contains("Stabilization analysis: " + expected));

    // No peaks at all.
    open(QVector<int>(1024, 0));
    auto none = answerBox();
    click("stab_anal_btn");
    // Without peaks the box has its own title and wording: "result" in the singular and an
    // exclamation mark, unlike the failures reported above.
    EXPECT_EQ(none->title, "Stabilization result");
    EXPECT_EQ(none->text, "No pattern identified!");
}

TEST_F(Analyses, PreferencesAreKeptBetweenRuns)
{
    open(QVector<int>(1024, 1));
    testsupport::TempDir dir;
    // Long on purpose, to show that the path is stored and shown again uncut.
    const QString path = q(dir.file("a_library_in_a_folder_whose_name_runs_well_past_sixty_four_characters.lib"));
    whenModal<QDialog>([&](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Preferences");
        d->findChild<QCheckBox *>()->setChecked(true);
        d->findChild<QLineEdit *>()->setText(path);
        buttonWithText(d, "Ok")->click();
    });
    click("preferences_btn");
    QSettings s;
    EXPECT_EQ(s.value("Spectrum panel/use_user_nuclide_library").toInt(), 1);
    EXPECT_EQ(s.value("Spectrum panel/user_nuclide_library").toString(), path);

    // The second run shows what the first stored; "search" cancelled empties the path.
    bool checked = false;
    QString shown;
    whenModal<QDialog>([&](QDialog *d) {
        checked = d->findChild<QCheckBox *>()->isChecked();
        shown = d->findChild<QLineEdit *>()->text();
        // Set up from inside the outer handler and before "search" is clicked, because that click
        // blocks until the file dialog is closed.
        whenModal<QFileDialog>([](QFileDialog *f) { f->reject(); }, d);
        buttonWithText(d, "search")->click();
        EXPECT_EQ(d->findChild<QLineEdit *>()->text(), QString());
        d->findChild<QLineEdit *>()->setText("other.lib");
        d->findChild<QCheckBox *>()->setChecked(false);
        buttonWithText(d, "Ok")->click();
    });
    click("preferences_btn");
    EXPECT_TRUE(checked);
    EXPECT_EQ(shown, path);
    // The same QSettings object is read again: objects in one process that use the same settings
    // share their values, so the second dialog's changes are visible here.
    EXPECT_EQ(s.value("Spectrum panel/use_user_nuclide_library").toInt(), 0);
    EXPECT_EQ(s.value("Spectrum panel/user_nuclide_library").toString(), "other.lib");

    whenModal<QDialog>([&](QDialog *d) { buttonWithText(d, "Cancel")->click(); });
    click("preferences_btn");
    // Cancel must leave what the second run stored.
    EXPECT_EQ(s.value("Spectrum panel/user_nuclide_library").toString(), "other.lib");
}

} // namespace
