// The BW-3x tab against a simulated BW-3x: its commands and their grid, the
// device summary over models and revisions, live spectra with their summary
// and dose rows, the spectra file and the dialogs its buttons open.
#include "tests/instruments/bw3x_fixture.h"

#include "analysis/dose.h"
#include "app/session_settings.h"
#include "app/upg_firmware_wizard.h"
#include "deviceui/params_dialog.h"
#include "instruments/bw3x/bw35_data.h"
#include "instruments/bw3x/bw35_display.h"
#include "instruments/bw3x/memory_management_dialog.h"
#include "spectrum/dose_utils.h"
#include "spectrum/specpan.h"
#include "tests/app/box_answerer.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/handheld_tab_fixture.h"
#include "tests/support/bad_files.h"
#include "tests/support/temp_dir.h"
#include "wizards/histogram_dialog.h"

#include <QFile>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QFrame>
#include <QGridLayout>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using orvsim::Bw3xSetup;
using orvsim::Fault;
using orvsim::FaultKind;
using orvsim::Instrument;
using testsupport::TempDir;

namespace {

// Drives the tab by clicking its buttons and by pushing spectra and Geiger-Mueller events from the
// simulated instrument, then reads back what it shows, prints, stores and sends. Every test
// prepares its setup first and then calls open(); several take mark() before an action, so that
// codesSince() returns just the commands that followed. Live data arrives later than the push, so
// the tests wait with waitSamples() or waitConsole() before they read a row. Start measure
// delivers a spectrum of its own, which is why sample counts are taken relative to an earlier
// reading. A ModalLook must exist before the click that opens its dialog.
class Bw3xTab : public bw3xtest::Bw3xTest {
protected:
    // Waits until the tab has summed `n` spectra since its last start.
    bool waitSamples(unsigned long long n) { return QTest::qWaitFor([&] { return tab->accumulator().samples() >= n; }, 3000); }
    QString consoleLines() { return consoleText(); }
};

TEST_F(Bw3xTab, CommandsSitInTheirCellsWithTheTwoPages)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(tab->devClass(), "BW-3x");
    // A cell is row, column, width and text. Two cells of width 1 share a row, a cell of width 2
    // fills it, so a moved, missing or extra button changes the list.
    EXPECT_EQ(handheldtest::commandGrid(tab->form()->commands_box),
              (std::vector<handheldtest::Cell>{{0, 0, 1, "Parameters"}, {0, 1, 1, "Memory management"},
                                               {1, 0, 1, "Upload firmware"}, {1, 1, 1, "Upload nuclib"},
                                               {2, 0, 2, "Restart"}, {3, 0, 2, "line"}, {4, 0, 1, "Start measure"},
                                               {4, 1, 1, "Stop measure"}, {5, 0, 1, "Search peaks"},
                                               {5, 1, 1, "Spectrum histogram"}, {6, 0, 2, "Stabilization"},
                                               {7, 0, 1, "Linearization"}, {7, 1, 1, "Test linearization"},
                                               {8, 0, 2, "Preferences"}}));

    // A page that is not in the widget has index -1, for which Qt returns an empty text, so these
    // checks also prove that both pages were added.
    QTabWidget *pages = tab->form()->tab_widget;
    EXPECT_EQ(pages->tabText(pages->indexOf(tab->dataPage())), "Data");
    EXPECT_EQ(pages->tabText(pages->indexOf(tab->displayPage())), "Display");
    EXPECT_EQ(tab->spectrumPanel()->currentLayerName(), "Accumulated spectrum");
    for (const char *layer : {"Accumulated spectrum", "Single spectrum", "Total count distribution", "Total count"})
        EXPECT_GE(tab->spectrumPanel()->layerId(layer), 0) << layer;
    // The layer numbers matter beyond this test: the live spectra test reads the total count
    // series as spect[3] and the distribution as spect[2].
    EXPECT_EQ(tab->spectrumPanel()->layerId("Total count"), 3);
}

// One revision word and the summary it must give. The texts are compared exactly, so "" means an
// empty row, which is different from "No".
struct SummaryCase {
    const char *name;
    uint32_t revision;  // byte 0 model, byte 1 flags, byte 2 CPU, byte 3 PWS
    bool revisionRefused;
    const char *model, *gm, *neutrons, *hamamatsu;
    bool nuclib;
};

class Bw3xSummary : public Bw3xTab, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(Bw3xSummary, ModelAndDetectorsComeFromTheRevisionWord)
{
    const SummaryCase &c = GetParam();
    Bw3xSetup s;
    s.revision = c.revision;
    // The refusal goes into faultsBefore because the tab asks for the revision while open() runs;
    // a fault added afterwards would come too late.
    if (c.revisionRefused) faultsBefore.push_back(Fault{FaultKind::Refuse, -1, 8008});
    ASSERT_TRUE(open(s));
    EXPECT_EQ(summaryValue("Model"), QString(c.model));
    EXPECT_EQ(summaryValue("Has GM"), QString(c.gm));
    EXPECT_EQ(summaryValue("Has neutrons"), QString(c.neutrons));
    EXPECT_EQ(summaryValue("Has Hamamatsu"), QString(c.hamamatsu));
    // The revision also decides whether a nuclib can be uploaded; with the revision refused the
    // button stays disabled.
    EXPECT_EQ(command("Upload nuclib")->isEnabled(), c.nuclib);
    EXPECT_EQ(tab->spectrumPanel()->label(), QString(c.model));
}

// In the flags byte 1 stands for GM, 2 for neutrons and 4 for Hamamatsu. For example 0x01000306
// has model byte 6, VN-8, and flags 3 = 1 + 2, so GM and neutrons are "Yes" and Hamamatsu is "No".
// An unknown model still has readable flags and shows "No" three times, while a refused revision
// leaves these rows empty.
INSTANTIATE_TEST_SUITE_P(
    Models, Bw3xSummary,
    ::testing::Values(SummaryCase{"Bw35WithGm", 0x00010101, false, "BW-35", "Yes", "No", "No", false},
                      SummaryCase{"Vn8Detectors", 0x01000306, false, "VN-8", "Yes", "Yes", "No", true},
                      SummaryCase{"Bw52Hamamatsu", 0x00000402, false, "BW-52", "No", "No", "Yes", true},
                      SummaryCase{"UnnamedModel", 0x00000005, false, "", "No", "No", "No", false},
                      SummaryCase{"RevisionRefused", 0x00010101, true, "", "", "", "", false}),
    [](const ::testing::TestParamInfo<SummaryCase> &i) { return std::string(i.param.name); });

TEST_F(Bw3xTab, SummaryRowsInOrderWithTheSlavesChecksum)
{
    ASSERT_TRUE(open());
    // Comparing the whole list of labels catches a row that is swapped, missing or added, which
    // lookups by label would not.
    std::vector<QString> labels;
    for (const auto &r : summary()) labels.push_back(r.first);
    EXPECT_EQ(labels, (std::vector<QString>{"Model", "Serial no.", "FW version", "Slave FW version", "Has GM",
                                            "Has neutrons", "Has Hamamatsu", "Checksum LUT", "Time"}));
    EXPECT_EQ(summaryValue("Serial no."), QString::fromStdString(orvsim::configForType(4).serial));
    EXPECT_EQ(summaryValue("FW version"), "3.14");
    EXPECT_EQ(summaryValue("Slave FW version"), "2.10");
    EXPECT_EQ(summaryValue("Checksum LUT"), "0x6001 [Linear]");
    // The expected text is made by the same Qt format, so the check holds for whatever layout Qt
    // gives the date.
    EXPECT_EQ(summaryValue("Time"), QDateTime(QDate(2024, 5, 17), QTime(13, 45, 30)).toString(Qt::TextDate));

    // Refresh reads the actual block again; 0x00ab loses its leading zeros.
    edit([](Instrument &in) { orvsim::put16(in.state<orvsim::P2Records>().replies[1012], 102, 0x00ab); });
    click(tab->form()->refresh_button);
    EXPECT_EQ(summaryValue("Checksum LUT"), "0xab");
    // 1012 is the reply edited above. Its refusal must empty the checksum row instead of leaving
    // the old 0xab there, while the model, which comes from the revision word, stays.
    sim->addFault(Fault{FaultKind::Refuse, -1, 1012});
    click(tab->form()->refresh_button);
    EXPECT_EQ(summaryValue("Checksum LUT"), "");
    EXPECT_EQ(summaryValue("Model"), "BW-35");
}

TEST_F(Bw3xTab, StartLoadsTheCalibrationsScansAndStarts)
{
    ASSERT_TRUE(open());
    size_t from = mark();
    click(command("Start measure"));
    // The order is part of the check: 8004 loads the calibrations, 1032 scans, 1026 is the same
    // command the Stop button sends below, and 1019 starts. A start therefore stops the instrument
    // first.
    EXPECT_EQ(codesSince(from), (std::vector<int>{8004, 1032, 1026, 1019}));
    const auto scan = requestsSince(from, 1032);
    // Asserted, because scan[0] on an empty list would be out of bounds.
    ASSERT_EQ(scan.size(), 1u);
    EXPECT_EQ(orvsim::get16(scan[0].payload, 0), 4);
    EXPECT_EQ(orvsim::get16(requestsSince(from, 1019)[0].payload, 0), 0) << "no time limit";
    EXPECT_TRUE(waitConsole("Measure started."));

    // With the scan refused the sequence ends there: neither 1026 nor 1019 may follow, so a failed
    // start leaves the measurement state of the instrument untouched.
    sim->addFault(Fault{FaultKind::Refuse, 1, 1032});
    from = mark();
    click(command("Start measure"));
    EXPECT_EQ(codesSince(from), (std::vector<int>{8004, 1032}));
    EXPECT_TRUE(waitConsole("FAILED to start measure."));

    from = mark();
    click(command("Stop measure"));
    EXPECT_EQ(codesSince(from), (std::vector<int>{1026}));
    EXPECT_TRUE(waitConsole("Measure stopped."));
    // The stop is refused this time, and the tab must report the failure instead of repeating its
    // success message.
    sim->addFault(Fault{FaultKind::Refuse, 1, 1026});
    click(command("Stop measure"));
    EXPECT_TRUE(waitConsole("FAILED to stop measure."));
}

TEST_F(Bw3xTab, LiveSpectraFillTheFourLayersAndTheDistributionStopsAtItsLength)
{
    ASSERT_TRUE(open());
    click(command("Start measure"));  // its own spectrum arrives too
    ASSERT_TRUE(waitSamples(1));
    // Read after the wait, so everything below is counted from what the start itself brought in.
    const unsigned long long first = tab->accumulator().samples();
    // From the third argument on these are the total count, the FWHM in hundredths, the sequence
    // number and the base of the channel counts. So 650 must read back as 6.5, and with base 1
    // channel 5 holds 1 + 5 = 6.
    pushSpectrum(1000000, 1100000, 1023, 650, 7, 1);
    pushSpectrum(1000000, 1100000, 1024, 650, 8, 1);
    ASSERT_TRUE(waitSamples(first + 2));
    specGraphWidget *g = tab->graph();
    EXPECT_EQ(g->spect[2].data[1023], 1) << "a total of 1023 is counted";
    // Summing the whole distribution shows that the total of 1024 did not land in some other
    // channel, such as the last one.
    int counted = 0;
    for (int i = 0; i < g->spect[2].channels; ++i) counted += g->spect[2].data[i];
    EXPECT_EQ(counted, 1) << "1024 is not, nor the start's 500000";
    EXPECT_EQ(g->spect[3].data[0], 1024) << "but enters the series, newest first";
    EXPECT_EQ(g->spect[3].data[1], 1023);
    // The series begins with 1024 entries and grows by one with each spectrum: with one spectrum
    // from the start it is 1024 + 1 + 2 = 1027 long.
    EXPECT_EQ(g->spect[3].channels, 1024 + int(first) + 2);
    EXPECT_EQ(g->spect[1].data[5], 6) << "the single spectrum: counts base + i";
    EXPECT_FLOAT_EQ(g->spect[0].fwhm, 6.5f);
    EXPECT_FLOAT_EQ(g->spect[1].fwhm, 6.5f);
    EXPECT_EQ(spectrumValues("Sample count"), QStringList{QString::number(first + 2)});
    // The last spectrum pushed carried number 8; the row shows the newest number, not a count.
    EXPECT_EQ(spectrumValues("Sequence number"), QStringList{"8"});
    EXPECT_EQ(spectrumValues("Number of channels"), QStringList{"1024"});
}

TEST_F(Bw3xTab, DoseRowsFromTheCalibrationsLoadedAtStart)
{
    Bw3xSetup s;
    s.dose_calib = 2.5f;
    s.gm_dose_calib = 1.5f;
    s.gm_dead_time = 0.0001f;
    ASSERT_TRUE(open(s));
    // Replaces the spectrum that Start measure will bring: live time 0, total 0 and i counts in
    // channel i. It has to be in place before the click, and it still enters the averages further
    // down.
    edit([](Instrument &in) { in.state<orvsim::P2Records>().spectrum = orvsim::p2SpectrumEvent(0, 0, 0, 1024, 712, 1, 0); });
    click(command("Start measure"));
    ASSERT_TRUE(waitSamples(1));
    // The start's spectrum had a live time of 0: no dose rate, and no GM interval yet.
    for (const char *row : {"Dose NaI", "Average Dose NaI", "Average Dose GM"})
        EXPECT_EQ(spectrumValues(row), (QStringList{"", "", ""})) << row;

    std::vector<QString> labels;
    for (const auto &r : spectrumSummary()) labels.push_back(r.first);
    // Each of the four doses takes three rows, one per unit. They fill rows 9 to 20 after the nine
    // rows 0 to 8, and "Sample count" is row 21, which makes 9 + 4 x 3 + 1 = 22.
    ASSERT_EQ(labels.size(), 22u);
    EXPECT_EQ(labels.front(), "Live time");
    EXPECT_EQ(labels[9], "Dose NaI");
    EXPECT_EQ(labels[12], "Dose GM");
    EXPECT_EQ(labels[15], "Average Dose NaI");
    EXPECT_EQ(labels[18], "Average Dose GM");
    EXPECT_EQ(labels.back(), "Sample count");

    // waitSamples() counts spectra only, so the Geiger-Mueller intervals are pushed ahead of the
    // spectrum that is waited for. The last interval gives 20 / 0.998 x 1.5, about 30.06, and both
    // together 15 / 0.9985 x 1.5, about 22.53.
    pushGm(10);
    pushGm(20);
    pushSpectrum(2000000, 2000000, 100);
    ASSERT_TRUE(waitSamples(2));
    // Every dose is a rate per hour, the Geiger-Mueller average too.
    auto expected = [](float nGy) {
        QStringList out;
        // One text for each of the units 0 to 2, built with formatDose(), so that the comparison
        // covers the dose value and not the rounding of its text.
        for (int unit = 0; unit < 3; ++unit) {
            QString number, text;
            formatDose(nGy, unit, &number, &text, 0);
            out << QStringLiteral("%1 [%2/hr]").arg(number, text);
        }
        return out;
    };
    // The last interval: r = 20; r / (1 - 0.0001 r) x 1.5.
    EXPECT_EQ(spectrumValues("Dose GM"), expected(20.0f / (1.0f - 0.0001f * 20.0f) * 1.5f));
    // Both intervals: r = 30 / 2.
    EXPECT_EQ(spectrumValues("Average Dose GM"), expected(15.0f / (1.0f - 0.0001f * 15.0f) * 1.5f));
    // The same channel contents as the spectra: `counts` is the one just pushed, `twice` is the
    // sum of it and the start's.
    QVector<int> counts(1024), twice(1024);
    for (int i = 0; i < 1024; ++i) {
        counts[i] = i;
        twice[i] = 2 * i;
    }
    // The calibration 2.5 enters the calculation as 2500, and the live time in microseconds:
    // 2000000 is the 2000 ms shown below.
    const float nai = dose_calc(counts.constData(), 1024, 2500.0f, 2000000.0f);
    // Keeps the comparisons from passing on two doses of zero.
    ASSERT_GT(nai, 0);
    EXPECT_EQ(spectrumValues("Dose NaI"), expected(nai));
    // The start's spectrum brought counts without live time.
    EXPECT_EQ(spectrumValues("Average Dose NaI"), expected(dose_calc(twice.constData(), 1024, 2500.0f, 2000000.0f)));
    EXPECT_EQ(spectrumValues("Live time"), QStringList{"2000 [ms]"});
    EXPECT_EQ(spectrumValues("Total count"), QStringList{"100"});
    // The start's spectrum counts as a sample with total 0: (0 + 100) / 2 = 50.
    EXPECT_EQ(spectrumValues("Average total count"), QStringList{"50"});
    // Taken from the channels, not from the pushed total of 100. Channels 0 to 1023 add up to
    // 523776 in each spectrum; both together over the 2 s of live time give 2 x 523776 / 2 =
    // 523776.
    EXPECT_EQ(spectrumValues("Counts per second"), QStringList{QString::number(1023 * 1024 / 2)});

    // A steady source: its average GM dose rate is its dose rate, in the same unit.
    pushGm(15);
    // The intervals 10 and 20 already average 15, so four more of 15 keep it there: (10 + 20 + 60)
    // / 6 = 15, equal to the last interval.
    pushGm(15);
    pushGm(15);
    pushGm(15);
    pushSpectrum(2000000, 2000000, 100);
    ASSERT_TRUE(waitSamples(3));
    EXPECT_EQ(spectrumValues("Average Dose GM"), spectrumValues("Dose GM"));
    for (const char *row : {"Dose NaI", "Dose GM", "Average Dose NaI", "Average Dose GM"}) {
        const QStringList values = spectrumValues(row);
        ASSERT_EQ(values.size(), 3) << row;
        // Just the end of each text is compared, which leaves any scale prefix in front of the
        // unit open.
        const char *units[] = {"Gy/hr]", "Sv/hr]", "R/hr]"};
        for (int unit = 0; unit < 3; ++unit)
            EXPECT_TRUE(values[unit].endsWith(QLatin1String(units[unit]))) << row << ": " << values[unit].toStdString();
    }
}

TEST_F(Bw3xTab, SpectraFileOnlyWhenThePreferenceReadsOne)
{
    TempDir dir;
    // Set before open(), so that the tab's log folder lies in the temporary directory.
    QSettings().setValue("Application/DataDir", QString::fromStdString(dir.path()));
    ASSERT_TRUE(open());
    const QString file = tab->spectraFile();
    EXPECT_TRUE(file.startsWith(QString::fromStdString(dir.path()) + "/logs/"));
    EXPECT_TRUE(file.endsWith("/spectra.dat"));
    // Just the stored value 1 switches the file on; other values that might pass for "yes" must
    // leave it off.
    for (const char *value : {"2", "true"}) {
        QSettings().setValue("BW-3x preferences/save_spect1s", value);
        const unsigned long long before = tab->accumulator().samples();
        pushSpectrum(1000, 1000, 5);
        ASSERT_TRUE(waitSamples(before + 1));
        EXPECT_FALSE(QFile::exists(file)) << value;
    }
    // Changed while the tab is open: the preference has to take effect with the next spectrum,
    // without reopening.
    QSettings().setValue("BW-3x preferences/save_spect1s", 1);
    const unsigned long long n = tab->accumulator().samples();
    pushSpectrum(1000, 1000, 5, 712, 1, 3);
    pushSpectrum(1000, 1000, 5, 712, 2, 4);
    ASSERT_TRUE(waitSamples(n + 2));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(f.readAll()).split('\n');
    // Each spectrum writes 1024 counts and one closing line, 1025 in all. Splitting after the
    // final line break adds one empty element, hence the + 1.
    ASSERT_EQ(lines.size(), 2 * 1025 + 1);
    EXPECT_EQ(lines[0], "3");
    EXPECT_EQ(lines[1023], "1026");
    EXPECT_EQ(lines[1024], "Tesk Merko");
    EXPECT_EQ(lines[1025], "4");
    EXPECT_EQ(lines.last(), "");

    // A file that cannot be opened is told once, not once a second.
    f.close();
    QFile::remove(file);
    // A directory under the file's name makes every attempt to open it for writing fail.
    ASSERT_TRUE(QDir().mkpath(file));
    pushSpectrum(1000, 1000, 5);
    pushSpectrum(1000, 1000, 5);
    // n was read before the first two spectra were pushed, so these two bring the count to n + 4.
    ASSERT_TRUE(waitSamples(n + 4));
    EXPECT_EQ(consoleText().count("Could not write the live spectra"), 1);
    // QSettings outlives the tab; left in place, these keys would reach the tests that run later.
    QSettings().remove("BW-3x preferences");
    QSettings().remove("Application/DataDir");
}

// The spectra file lies in the operator's data folder: a named pipe under its name
// is refused before it is opened, and the live spectra go on.
TEST_F(Bw3xTab, ASpectraFileThatIsAPipeIsRefusedWithoutWaiting)
{
    TempDir dir;
    QSettings().setValue("Application/DataDir", QString::fromStdString(dir.path()));
    QSettings().setValue("BW-3x preferences/save_spect1s", 1);
    ASSERT_TRUE(open());
    const QString file = tab->spectraFile();
    // No spectrum has been written yet, so the folder may not exist, and the pipe needs one to lie
    // in.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    ASSERT_TRUE(testsupport::makeBadFile(testsupport::BadFile::Pipe, file.toStdString()));
    const unsigned long long n = tab->accumulator().samples();
    {
        // Opening a named pipe for writing normally blocks until someone reads it, which would
        // freeze the whole tab. The guard covers just this block, in which both spectra arrive.
        testsupport::StallGuard guard({file.toStdString()});
        pushSpectrum(1000, 1000, 5);
        pushSpectrum(1000, 1000, 5);
        // Both spectra must still be summed: a refused file costs the recording, not the
        // measurement.
        ASSERT_TRUE(waitSamples(n + 2));
        EXPECT_FALSE(guard.stalled()) << "the console waited on the spectra file";
    }
    const QString text = consoleText();
    EXPECT_EQ(text.count("Could not write the live spectra"), 1);
    EXPECT_TRUE(text.contains("is a named pipe")) << text.toStdString();
    QSettings().remove("BW-3x preferences");
    QSettings().remove("Application/DataDir");
}

// `bgo` tells whether the dialog must have a BGO entry at all, and `fwhm` is the value it must
// offer for Cs-137.
struct PeaksCase {
    const char *name;
    uint32_t revision;
    bool slaveRefused;
    bool bgo;
    double fwhm;
};

class Bw3xPeaks : public Bw3xTab, public ::testing::WithParamInterface<PeaksCase> {};

TEST_P(Bw3xPeaks, SearchPeaksOffersBgoAndTheSlavesFwhm)
{
    const PeaksCase &c = GetParam();
    Bw3xSetup s;
    s.revision = c.revision;
    s.actual.words[6] = 750;  // fwhmCs137 of the actual block
    ASSERT_TRUE(open(s));
    // Added after open(), so the tab opens normally and the refusal meets the reading done for
    // this dialog.
    if (c.slaveRefused) sim->addFault(Fault{FaultKind::Refuse, -1, 1012});
    bool bgo = false;
    // A value no case expects, so a dialog that never opened cannot pass for one that offered the
    // right width.
    double fwhm = -1;
    bw3xtest::ModalLook<ParamsDialog> look([&](ParamsDialog *d) {
        EXPECT_EQ(d->name(), "Search peaks settings");
        fwhm = d->value("FWHM Cs-137", "", 0.0).toDouble();
        // value() hands back the given default when there is no such entry, so "none" reveals a
        // missing BGO row.
        bgo = d->value("BGO", "", QString("none")).toString() != "none";
    });
    click(command("Search peaks"));
    // The checks in the callback run only if the dialog opens, so the count has to be checked too.
    EXPECT_EQ(look.seen, 1);
    EXPECT_EQ(bgo, c.bgo);
    EXPECT_NEAR(fwhm, c.fwhm, 1e-6);
}

// The block's 750 is offered as 7.5. When the block is refused the dialog falls back to 8.0, and
// BGO stays on offer because it depends on the model byte, here 3.
INSTANTIATE_TEST_SUITE_P(Cases, Bw3xPeaks,
                         ::testing::Values(PeaksCase{"Bw35", 0x00010101, false, false, 7.5},
                                           PeaksCase{"Bw53HasBgo", 0x00000003, false, true, 7.5},
                                           PeaksCase{"SlaveRefused", 0x00000003, true, true, 8.0}),
                         [](const ::testing::TestParamInfo<PeaksCase> &i) { return std::string(i.param.name); });

TEST_F(Bw3xTab, HistogramListsThePushedSpectra)
{
    ASSERT_TRUE(open());
    int rows = -1;
    QString firstChannel, firstCount;
    bw3xtest::ModalLook<HistogramDialog> look([&](HistogramDialog *d) {
        auto *table = d->findChild<QTableWidget *>("table");
        rows = table->rowCount();
        // Pushed from inside the callback, while the dialog is open: the table has its rows by
        // then but no items, and the wait ends when the first item appears.
        pushSpectrum(1000, 1000, 5, 712, 1, 0);  // counts i: channel 0 is empty
        EXPECT_TRUE(QTest::qWaitFor([&] { return table->item(0, 0) != nullptr; }, 3000));
        if (table->item(0, 0)) firstChannel = table->item(0, 0)->text();
        if (table->item(0, 1)) firstCount = table->item(0, 1)->text();
    });
    click(command("Spectrum histogram"));
    EXPECT_EQ(look.seen, 1);
    EXPECT_EQ(rows, 20);
    // Channel 0 holds no counts and is left out, so the first row is channel 1 with its single
    // count.
    EXPECT_EQ(firstChannel, "1");
    EXPECT_EQ(firstCount, "1");
    // Closed, the dialog no longer listens.
    pushSpectrum(1000, 1000, 5);
    // Lets the spectrum be delivered; a connection left behind would reach the closed dialog at
    // this point.
    paneltest::drain();
}

TEST_F(Bw3xTab, FirmwareWizardForTheBw3xContainers)
{
    TempDir dir;
    // The permission is present just while the tab opens and is removed directly afterwards, so it
    // does not leak into other tests.
    SessionSettings::setValue(QString::fromLatin1(Permissions::SESSION_KEY), int(Permissions::UBERGURU));
    ASSERT_TRUE(open());
    SessionSettings::remove(QString::fromLatin1(Permissions::SESSION_KEY));
    QSettings().setValue("LastSaveLoadDir", QString::fromStdString(dir.path()));
    // A raw image of the largest size the family takes becomes a container.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file("images"))));
    const QString bin = QString::fromStdString(dir.file("images/image.bin"));
    // 0x40000 is 262144 bytes, exactly at the limit; one that size must still be accepted.
    ASSERT_TRUE(testsupport::writeFile(bin.toStdString(), std::string(0x40000, 'x')));
    int pageSize = 0;
    QString proposed, description, encrypted, suitable;
    bw3xtest::ModalLook<UploadFirmwareWizard> look([&](UploadFirmwareWizard *w) {
        pageSize = w->pageSize();
        // The file page is reached by choosing the file source and then pressing Next; the browse
        // button is used after that.
        QTest::mouseClick(w->findChild<QRadioButton *>("radio_file"), Qt::LeftButton);
        QTest::mouseClick(w->button(QWizard::NextButton), Qt::LeftButton);
        // The file dialog gets the raw image; the settings of the container made of it stay as offered.
        testsupport::ModalDriver modal;
        modal.files.push_back(bin);
        QTest::mouseClick(w->findChild<QPushButton *>("browse_btn"), Qt::LeftButton);
        // value(0) gives an empty text if no file dialog was opened, so the check after the wizard
        // fails cleanly instead of reading past the list.
        proposed = modal.fileStarts.value(0);
        auto *tree = w->findChild<QTreeWidget *>("details_tree");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->text(0) == "Description:") description = tree->topLevelItem(i)->text(1);
            if (tree->topLevelItem(i)->text(0) == "Encrypted:") encrypted = tree->topLevelItem(i)->text(1);
        }
        suitable = w->button(QWizard::NextButton)->isEnabled() ? "yes" : "no";
    });
    // Set up before the click, so that a message box is answered and recorded instead of blocking
    // the test. None is expected.
    testsupport::BoxAnswerer boxes;
    click(command("Upload firmware"));
    EXPECT_EQ(look.seen, 1);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(pageSize, 64);
    EXPECT_TRUE(proposed.endsWith("/bw3x.mfw")) << proposed.toStdString();
    EXPECT_EQ(description, "BW-3x");
    EXPECT_EQ(encrypted, "Yes") << "scrambling offered";
    EXPECT_EQ(suitable, "yes") << "device id 2, at most 0x40000 bytes";
    QSettings().remove("LastSaveLoadDir");
}

TEST_F(Bw3xTab, TheOtherButtonsOpenTheirDialogsOrWaitForTheirCommands)
{
    ASSERT_TRUE(open());
    // Without a callback a ModalLook just counts the dialogs it met.
    bw3xtest::ModalLook<MemoryManagementDialog> memory;
    click(command("Memory management"));
    EXPECT_EQ(memory.seen, 1);

    {
        // The inner block ends this look before the next one for the same dialog class is set up,
        // so the two do not compete for one dialog.
        bw3xtest::ModalLook<ParamsDialog> params([](ParamsDialog *d) { EXPECT_EQ(d->name(), "BW-3x params"); });
        click(command("Parameters"));
        EXPECT_EQ(params.seen, 1);
    }

    // The preferences ask nothing of the instrument; the calibration commands
    // have their own tests (test_bw3x_calibration.cpp).
    const size_t from = mark();
    QString caption;
    bw3xtest::ModalLook<ParamsDialog> prefs([&](ParamsDialog *d) {
        EXPECT_EQ(d->name(), "BW-3x preferences");
        caption = d->windowTitle();
    });
    click(command("Preferences"));
    EXPECT_EQ(prefs.seen, 1);
    EXPECT_EQ(caption, "Preferences");
    // Gives a command sent late the chance to arrive before the list is checked for being empty.
    paneltest::drain();
    EXPECT_TRUE(codesSince(from).empty());

    // Comes last because it restarts the instrument that the steps above rely on.
    EXPECT_TRUE(restartedByButton());
}

} // namespace
