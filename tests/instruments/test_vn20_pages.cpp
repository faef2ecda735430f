// The VN-20's pages: the assay panel against a reference computed here, the
// stabilisation-log page (insertion, decoding, saving, the background walk and
// its faults) and the parameter page (what an untouched and an edited OK write
// back, the serial number).

#include "deviceui/params_dialog.h"
#include "deviceui/params_tree.h"
#include "instruments/vn20/vn20_data.h"
#include "instruments/vn20/vn20_measure_results.h"
#include "instruments/vn20/vn20_params.h"
#include "spectrum/picked_file.h"
#include "spectrum/spec_graph.h"
#include "tests/app/log_capture.h"
#include "tests/instruments/vn20_fixture.h"
#include "tests/sim/sim_p3.h"
#include "tests/support/bad_files.h"
#include "tests/support/temp_dir.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidgetItem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace vn20test;
using testsupport::ModalDriver;

namespace {

// ---- Assay panel ----------------------------------------------------------------------------

P10_params assayParams()
{
    // Everything not set below stays zero, so the assay in these tests rests on these four tables
    // alone.
    P10_params p;
    std::memset(&p, 0, sizeof p);
    // Three windows as low and high pairs in keV, in the order K, U, Th that rates() and the rows
    // of the matrix follow. A pair out of order would shift every later row of the assay.
    const float rois[6] = {1370, 1570, 1660, 1860, 2410, 2810};
    const float bg[3] = {10, 2, 1};
    // One row per result, one column per window rate. The negative terms take out what the other
    // two nuclides add to a window, which is why a row can come out below zero and is clamped
    // after the sum.
    const float matrix[9] = {1200, -300, -50, -40, 9000, -400, -10, -900, 16000};
    const float dose[3] = {13.078f, 5.675f, 2.494f};
    std::memcpy(p.conc_rois, rois, sizeof rois);
    std::memcpy(p.dev_bg, bg, sizeof bg);
    std::memcpy(p.cal_vect, matrix, sizeof matrix);
    std::memcpy(p.dose_coef, dose, sizeof dose);
    return p;
}

// Window rates as the assay takes them: channel i of width 6 keV from low/6 to high/6.
std::array<double, 3> rates(const QVector<int> &counts, double liveUs, const P10_params &p)
{
    // Counts per minute in each window, less the background. An empty spectrum would divide by
    // zero and one of more than 1024 channels would give a width of 0, so callers pass 512 or
    // 1024.
    std::array<double, 3> r{};
    // Channel width in keV, from an integer division: 512 channels give 3 * 2 = 6, 1024 give 3.
    const float w = 3.0f * float(1024 / counts.size());
    for (int e = 0; e < 3; ++e) {
        double sum = 0;
        // Both ends belong to the window. With 6 keV channels K runs from 228.3 to 261.7, so
        // channels 229 to 261 count, and U ends at exactly 310, which is still in.
        for (int i = 0; i < counts.size(); ++i)
            if (p.conc_rois[2 * e] / w <= float(i) && float(i) <= p.conc_rois[2 * e + 1] / w) sum += counts[i];
        // Live time comes in microseconds and 6e7 of them make a minute. For K in the test
        // spectrum: 32 * 40 + 3 = 1283 counts in 1.98 minutes give 647.98, less 10 is 637.98. A
        // window below its background counts as zero, so it cannot push the other results up
        // through a negative matrix term.
        r[size_t(e)] = std::max(0.0, sum / (liveUs / 6e7) - p.dev_bg[e]);
    }
    return r;
}

Spectrum assaySpectrum(unsigned live, unsigned clock)
{
    // A flat floor of 3 with one raised block per window. The blocks lie just inside the windows,
    // so a window shifted by a few channels changes its sum and shows in the rows.
    QVector<int> c(512, 3);
    for (int i = 230; i < 262; ++i) c[i] = 40; // K
    for (int i = 280; i < 310; ++i) c[i] = 25; // U
    for (int i = 405; i < 468; ++i) c[i] = 12; // Th
    long long total = 0;
    for (int v : c) total += v;
    return Spectrum(c, live, clock, unsigned(total), 0, 0.0f);
}

TEST(Vn20AssayPanel, ComputesTheReferenceAssay)
{
    const P10_params p = assayParams();
    VN20MeasureResults panel(p);
    // 118.8 s live in 120 s of clock time. The two differ so that a panel dividing by clock time
    // would miss the reference.
    const Spectrum s = assaySpectrum(118800000, 120000000);
    panel.refresh(s);
    const auto r = rates(s.data(), 118800000, p);
    // The same sum as the panel's, worked in double. For K: (1200 * 637.98 - 300 * 382.85 - 50 *
    // 386.88) / 100000 = 6.31, so the row must read "6.31%".
    double conc[3];
    for (int e = 0; e < 3; ++e)
        conc[e] = std::max(
            0.0, (p.cal_vect[3 * e] * r[0] + p.cal_vect[3 * e + 1] * r[1] + p.cal_vect[3 * e + 2] * r[2]) / 100000.0);
    const double dose = (p.dose_coef[0] * conc[0] + p.dose_coef[1] * conc[1] + p.dose_coef[2] * conc[2]) * 1.142;
    EXPECT_EQ(panel.rowText(0), QString::number(conc[0], 'f', 2) + "%");
    EXPECT_EQ(panel.rowText(1), QString::number(conc[1], 'f', 2) + " ppm");
    EXPECT_EQ(panel.rowText(2), QString::number(conc[2], 'f', 2) + " ppm");
    EXPECT_EQ(panel.rowText(3), QString::number(dose, 'f', 2) + QString::fromUtf8(" μSv/h"));
    // Guards the comparison itself: if the clamp made both sides zero, the rows would agree
    // without proving anything.
    EXPECT_GT(conc[0], 0.5);
    EXPECT_EQ(panel.assay_results(), QString("K %1 U %2 Th %3 Dose rate %4")
                                         .arg(panel.rowText(0), panel.rowText(1), panel.rowText(2), panel.rowText(3)));

    // A sum whose times pass 32 bits gives the rates of the same spectrum.
    VN20MeasureResults longer(p);
    // The times start at zero because the helper takes them as unsigned. 11880000000 does not fit
    // in 32 bits (the limit is 4294967295), so they go in through the 64-bit setters further down.
    Spectrum big = assaySpectrum(0, 0);
    QVector<int> counts = big.data();
    // Counts and times both grow a hundredfold, so each rate stays as it was. A time cut to 32
    // bits would change the rates many times over.
    for (int &v : counts) v *= 100;
    big.setData(counts);
    big.setLiveTime64(11880000000ull);
    big.setClockTime64(12000000000ull);
    longer.refresh(big);
    for (int row = 0; row < 4; ++row) {
        // The text up to the first character that is neither digit nor point, so "6.31%" gives
        // 6.31 and "32.65 ppm" gives 32.65.
        const double a = longer.rowText(row).section(QRegularExpression("[^0-9.]"), 0, 0).toDouble();
        const double b = panel.rowText(row).section(QRegularExpression("[^0-9.]"), 0, 0).toDouble();
        // Both numbers are already rounded to two decimals, so they may differ by one last digit,
        // 0.01. The relative part leaves room for rounding in the larger sums.
        EXPECT_NEAR(a, b, 1e-3 * b + 0.011) << row;
        EXPECT_EQ(longer.rowText(row).section(' ', 1), panel.rowText(row).section(' ', 1));
    }

    // Another record takes effect at the next refresh.
    P10_params other = p;
    // Only the K row's own term doubles, from 1200 to 2400, so K moves from 6.31 to about 13.97. A
    // panel still using the first record would show the old number.
    other.cal_vect[0] *= 2;
    panel.devParamsChanged(other);
    panel.refresh(s);
    EXPECT_EQ(
        panel.rowText(0),
        QString::number(
            std::max(0.0, (other.cal_vect[0] * r[0] + other.cal_vect[1] * r[1] + other.cal_vect[2] * r[2]) / 100000.0),
            'f', 2) +
            "%");
}

// A spectrum by its times in microseconds and its channel count, and whether the panel must work
// out an assay from it.
struct NaCase {
    const char *name;
    unsigned live, clock;
    int channels;
    bool computed;
};

class AssayPanelNa : public ::testing::TestWithParam<NaCase> {};

TEST_P(AssayPanelNa, RowsSayNAWithoutAnAssayableSpectrum)
{
    const NaCase &c = GetParam();
    // The limits hold in both modes, and each mode gets a new panel so that no rows are left over
    // from the one before.
    for (bool cs : {false, true}) {
        VN20MeasureResults panel(assayParams());
        panel.setCS137Mode(cs);
        // What the panel says before any spectrum has come. Caesium mode renames the third row and
        // leaves the dose rate out of the line.
        EXPECT_EQ(panel.assay_results(), cs ? "K N/A U N/A Cs-137 N/A" : "K N/A U N/A Th N/A Dose rate N/A");
        // A long spectrum first: the short one must bring the rows back to N/A.
        panel.refresh(assaySpectrum(118800000, 120000000));
        QVector<int> counts(c.channels, 5);
        // The total is kept in step with the counts, 5 in each channel, so a case differs from the
        // others only in its times and channel count.
        panel.refresh(Spectrum(counts, c.live, c.clock, unsigned(5 * c.channels), 0, 0.0f));
        for (int row = 0; row < 4; ++row) {
            // Caesium mode has no dose rate: that row is hidden and stays at N/A even for a good
            // spectrum, so it cannot follow the computed flag.
            if (cs && row == 3) continue;
            // Checks both directions: N/A where no assay is due, and something else where one is.
            EXPECT_EQ(panel.rowText(row) == "N/A", !c.computed) << c.name << " row " << row;
        }
        if (c.computed && cs) EXPECT_TRUE(panel.rowText(2).endsWith(" Bq/l"));
    }
}

// GoogleTest finds this by argument lookup, so it must stay in the namespace of NaCase. Without it
// a failure would print the raw bytes of the struct.
void PrintTo(const NaCase &c, std::ostream *os) { *os << c.name; }

// The first two cases differ by one microsecond of clock time at the same live time, so the limit
// is on clock time and 29 s itself is still too short. Without live time there is no rate to
// divide out. For channels, 1024 is the last size accepted.
INSTANTIATE_TEST_SUITE_P(Spectra, AssayPanelNa,
                         ::testing::Values(NaCase{"29 s", 28000000, 29000000, 512, false},
                                           NaCase{"just over 29 s", 28000000, 29000001, 512, true},
                                           NaCase{"no live time", 0, 60000000, 512, false},
                                           NaCase{"no channels", 59000000, 60000000, 0, false},
                                           NaCase{"1025 channels", 59000000, 60000000, 1025, false},
                                           NaCase{"1024 channels", 59000000, 60000000, 1024, true}));

TEST(Vn20AssayPanel, Cs137ModeAndTheStabilisationLabel)
{
    VN20MeasureResults panel(assayParams());
    auto *table = panel.findChild<QTableWidget *>("measure_summary");
    auto *label = panel.findChild<QLabel *>("stab_label");
    ASSERT_NE(table, nullptr);
    ASSERT_NE(label, nullptr);
    // No status has arrived yet, so the label must not claim either state.
    EXPECT_EQ(label->text(), "N/A");
    EXPECT_EQ(table->verticalHeaderItem(2)->text(), "Th");
    panel.setCS137Mode(true);
    // The dose row is hidden rather than removed, so the row numbers stay the same in both modes
    // and rowText(3) still answers.
    EXPECT_TRUE(table->isRowHidden(3));
    EXPECT_EQ(table->verticalHeaderItem(2)->text(), "Cs-137");
    panel.refresh(assaySpectrum(118800000, 120000000));
    EXPECT_TRUE(panel.rowText(0).endsWith(" Bq/l"));
    EXPECT_EQ(panel.rowText(3), "N/A");
    EXPECT_TRUE(panel.assay_results().startsWith("K "));
    EXPECT_TRUE(panel.assay_results().contains(" Cs-137 "));
    EXPECT_FALSE(panel.assay_results().contains("Dose"));
    // Bit 3 alone decides. 9 is that bit with another one set and still counts as stabilised; 7
    // has all the lower bits but not this one and does not.
    const struct {
        uint32_t flags;
        const char *text, *colour;
    } cases[] = {{8, "STABILIZED", "limegreen"},
                 {9, "STABILIZED", "limegreen"},
                 {0, "NOT STABILIZED!", "darkred"},
                 {1, "NOT STABILIZED!", "darkred"},
                 {7, "NOT STABILIZED!", "darkred"}};
    for (const auto &c : cases) {
        P10_status s;
        std::memset(&s, 0, sizeof s);
        s.stab_flags = c.flags;
        panel.statusChanged(s);
        EXPECT_EQ(label->text(), c.text) << c.flags;
        // Qt palettes hold a colour per widget state. If only the active state were set, the label
        // would lose its colour as soon as the window lost the focus or was disabled.
        EXPECT_EQ(label->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(c.colour)) << c.flags;
        EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::Text), QColor(c.colour)) << c.flags;
    }
}

// ---- Stabilisation-log page ------------------------------------------------------------------

P10_stab_log_entry entryOf(const orvsim::Vn20LogEntry &e)
{
    // Takes the entry through the simulator's byte layout, so the page gets what the instrument
    // would deliver. Bytes beyond the struct are cut off and missing ones stay zero, which the
    // 65535-channel entries further down depend on.
    const Bytes b = orvsim::vn20LogEntry(e);
    P10_stab_log_entry out;
    std::memset(&out, 0, sizeof out);
    std::memcpy(&out, b.data(), std::min(b.size(), sizeof out));
    return out;
}

orvsim::Vn20LogEntry logEntry(uint32_t id)
{
    // A valid entry with the simulator's default values. Tests change just the fields they look
    // at.
    orvsim::Vn20LogEntry e;
    e.id = id;
    return e;
}

// Gives the log tests a way to fill the simulated ring, to see what was asked of it, and a folder
// of their own to save into.
class Vn20LogPage : public Vn20Test {
protected:
    VN20Data *page() const { return tab->dataPage(); }
    QStringList ids() const
    {
        // Read from the cells, so a comparison with this list checks the order of the rows as well
        // as which entries are there.
        QStringList out;
        for (int r = 0; r < page()->rowCount(); ++r) out << page()->cell(r, VN20Data::Id);
        return out;
    }
    void putRing(const std::vector<orvsim::Vn20LogEntry> &entries, uint32_t head, uint32_t oldest, uint32_t busy = 0)
    {
        // Puts entry i into slot i. The head is the slot of the newest entry, not its Id, while
        // oldest is the Id at which the background walk stops. Both must suit the entries given,
        // since nothing here checks them.
        sim->withInstrument([&](orvsim::Instrument &in) {
            auto &l = orvsim::p10Log(in);
            l.ring.clear();
            for (size_t i = 0; i < entries.size(); ++i) l.ring[uint32_t(i)] = orvsim::vn20LogEntry(entries[i]);
            l.count = uint32_t(entries.size());
            l.head = head;
            l.oldest = oldest;
            l.busy = busy;
            // Forgets the earlier requests, so a test that compares the reads sees only those made
            // after this point.
            l.reads.clear();
        });
    }
    orvsim::P10Log ring()
    {
        // A copy, taken while the instrument is held. The assertions then work on a fixed state
        // even if the simulator goes on answering.
        orvsim::P10Log out;
        sim->withInstrument([&](orvsim::Instrument &in) { out = orvsim::p10Log(in); });
        return out;
    }
    testsupport::TempDir dir;
};

TEST_F(Vn20LogPage, EntriesKeepIdOrderOnceEachWithTheirSpectra)
{
    open();
    // Out of order and with repeats: Id 3 comes again after 5 and 4. Each gets 100 + Id channels,
    // so a row's spectrum shows which entry it came from.
    for (uint32_t id : {5u, 3u, 4u, 4u, 3u}) {
        orvsim::Vn20LogEntry e = logEntry(id);
        e.channels = uint16_t(100 + id);
        page()->addStabEntry(entryOf(e));
    }
    EXPECT_EQ(ids(), (QStringList{"3", "4", "5"}));
    ASSERT_NE(page()->spectrum(1), nullptr);
    // Row 1 holds Id 4, hence 104 channels. If only the rows were sorted and not the spectra,
    // another size would turn up here.
    EXPECT_EQ(page()->spectrum(1)->size(), 104u);
    page()->showSpectrum(1);
    EXPECT_EQ(page()->graph()->spect[page()->graph()->currentSpect].channels, 104);
    page()->showSpectrum(7); // no such row: nothing happens
    EXPECT_EQ(page()->graph()->spect[page()->graph()->currentSpect].channels, 104);
    // An entry the protocol calls invalid (all zero but its id) is no row.
    P10_stab_log_entry empty;
    std::memset(&empty, 0, sizeof empty);
    empty.id = 0;
    page()->addStabEntry(empty);
    EXPECT_EQ(page()->rowCount(), 3);
}

// One pattern word and result code, with the three texts they must decode to: the nuclides found,
// the one used for stabilising, and the outcome.
struct DecodeCase {
    quint16 pattern;
    qint16 result;
    const char *found, *nuclide, *text;
};

class LogDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(LogDecoding, PatternAndResultTexts)
{
    const DecodeCase &c = GetParam();
    QString found, nuclide, text;
    VN20Data::stabDecodeDetails(c.pattern, c.result, found, nuclide, text);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(nuclide, c.nuclide);
    EXPECT_EQ(text, c.text);
}

void PrintTo(const DecodeCase &c, std::ostream *os) { *os << c.pattern << "/" << c.result; }

// The word holds two sets of bits. 0x0006 lists U and Th singly, while 0x0007 adds the joint bit
// and gives only "U/Th". Where several bits of the chosen nuclide are set one name comes out:
// 0x0120 gives K although 0x0420 gives Th, and 0x0400 alone gives Fu. Codes outside 0 to -9, such
// as 3 and -10, have no text.
INSTANTIATE_TEST_SUITE_P(Words, LogDecoding,
                         ::testing::Values(DecodeCase{0x0007, 0, "U/Th", "", "OK"},
                                           DecodeCase{0x0006, -1, "U,Th", "", "HV changed"},
                                           DecodeCase{0x0218, -2, "Cs,K,Fu", "", "Spurious peaks found!"},
                                           DecodeCase{0x0120, -3, "", "K", "No pattern identified!"},
                                           DecodeCase{0x00C0, -4, "", "Cs", "No peaks found!"},
                                           DecodeCase{0x0440, -5, "", "U", "Calibration error!"},
                                           DecodeCase{0x0420, -6, "", "Th", "Stab timeout!"},
                                           DecodeCase{0x0400, -7, "", "Fu", "Temp. recovery"},
                                           DecodeCase{0, -8, "", "", "Device started"},
                                           DecodeCase{0, -9, "", "", "External change"}, DecodeCase{0, 3, "", "", ""},
                                           DecodeCase{0, -10, "", "", ""}));

TEST_F(Vn20LogPage, CellsColoursAndTheSavedLogAndSpectra)
{
    open();
    // This entry covers a changed value beside unchanged ones: the voltage moves while gain and
    // offset stay. Its peak positions and temperature have decimals that round differently in the
    // table and in the file.
    orvsim::Vn20LogEntry a = logEntry(7);
    a.hv_before = 812;
    a.hv_after = 815;
    a.gain_before = 8100;
    a.gain_after = 8100;
    a.offset_before = -12;
    a.offset_after = -12;
    a.result = 0;
    a.pattern = 0x0098;
    a.peak_pos = 110.96f;
    a.sel_peak_pos = 110.34f;
    a.temperature = 23.46f;
    a.channels = 4;
    a.counts = {1, 2, 3, 4};
    a.live = 590000000;
    a.real = 600000000;
    a.total = 10;
    a.year = 2024;
    a.month = 5;
    a.day = 7;
    a.hour = 8;
    a.minute = 9;
    a.second = 5;
    orvsim::Vn20LogEntry b = logEntry(12345);
    // An external change. Its record holds a peak position of 55.5, which must not be shown, and
    // its five-digit Id tests the padding of the file names.
    b.result = -9;
    b.gain_before = 8000;
    b.gain_after = 8050;
    b.pattern = 0x0121;
    b.peak_pos = 55.5f;
    b.temperature = -3.0f;
    b.channels = 2;
    b.counts = {9, 8};
    b.total = 17;
    page()->addStabEntry(entryOf(a));
    page()->addStabEntry(entryOf(b));
    ASSERT_EQ(page()->rowCount(), 2);

    // A value that changed shows both numbers and a highlight; one that did not shows a single
    // number and keeps the default background.
    EXPECT_EQ(page()->cell(0, VN20Data::HighVoltage), "812->815");
    EXPECT_EQ(page()->background(0, VN20Data::HighVoltage), highlight_color);
    EXPECT_EQ(page()->cell(0, VN20Data::Gain), "8100");
    EXPECT_FALSE(page()->background(0, VN20Data::Gain).isValid());
    EXPECT_EQ(page()->cell(0, VN20Data::PeakPos), "111.0");
    EXPECT_EQ(page()->cell(0, VN20Data::SelPeakPos), "110.3");
    EXPECT_EQ(page()->cell(0, VN20Data::Temperature), QString("23.5") + QChar(0x00B0) + "C");
    EXPECT_EQ(page()->cell(0, VN20Data::StabPattern), "Cs");
    EXPECT_EQ(page()->cell(0, VN20Data::FoundPattern), "Cs,K");
    EXPECT_EQ(page()->cell(1, VN20Data::Result), "External change");
    EXPECT_EQ(page()->background(1, VN20Data::Id), ext_change_color);
    EXPECT_EQ(page()->background(1, VN20Data::Gain), highlight_color);
    // The cell stays empty although the record has a value. The saved line below has 0 in the same
    // place, so each line keeps its number of columns.
    EXPECT_EQ(page()->cell(1, VN20Data::PeakPos), "");

    const QString folder = QString::fromStdString(dir.path());
    ASSERT_TRUE(page()->saveStabLog(0, 2, folder, true));
    // The exact format of the log, one line per entry. Voltage, gain and offset each appear twice,
    // first as the table shows them and then as the value afterwards, so a reader of the file need
    // not take "812->815" apart. Peak positions are rounded to whole channels here: 110.96 becomes
    // 111 and 110.34 becomes 110.
    const QStringList golden = {
        "7 2024 5 7 8 9 5 812->815 815 8100 8100 -12 -12 \"OK\" \"Cs\" \"Cs,K\" 111 110 23.5",
        "12345 2024 5 17 13 45 30 700 700 8000->8050 8050 0 0 \"External change\" \"K\" \"U/Th\" 0 0 -3",
    };
    QFile logFile(folder + "/stab.log");
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(logFile.readAll()), golden.join('\n') + '\n');
    // The same QFile object opens the log again after the next save, and open() fails on a file
    // that is still open.
    logFile.close();
    // The Id is padded to four digits, so 7 gives 0007; a longer one such as 12345 is kept whole.
    // The file holds live time, real time, one count per line and a closing line.
    QFile spc(folder + "/stab_0007.spc");
    ASSERT_TRUE(spc.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(spc.readAll()),
              "590000000\n600000000\n1\n2\n3\n4\n0.00 0.000000 768.000000 0.000000\n");
    EXPECT_TRUE(QFile::exists(folder + "/stab_12345.spc"));

    // Saving again adds no line for an Id the log holds; a new entry is appended.
    page()->addStabEntry(entryOf(logEntry(9)));
    ASSERT_TRUE(page()->saveStabLog(0, 3, folder, true));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(logFile.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // In the table Id 9 stands between 7 and 12345, but in the file it comes last: the log is only
    // ever added to, so its lines follow the order of saving.
    EXPECT_TRUE(lines[2].startsWith("9 "));
    EXPECT_TRUE(QFile::exists(folder + "/stab_0009.spc"));

    // The Save button tells the outcome; a folder that cannot take the log fails.
    ModalDriver modal;
    modal.files = {folder};
    // Called by name to reach the form without arguments, which asks for the folder itself. The
    // driver answers that question with the folder set above.
    QMetaObject::invokeMethod(page(), "saveStabLog", Qt::DirectConnection);
    EXPECT_TRUE(log->lines("DEVICES").contains("Stabilization log save: SUCCESS"));
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), folder);
    // The parent folder does not exist either, so the log cannot be created and the call must
    // return false.
    EXPECT_FALSE(page()->saveStabLog(0, 3, folder + "/missing/sub", true));
}

// "Save stab log" reads the Ids of the chosen folder's stab.log and appends to it:
// whatever stands there under that name is judged before it is opened. A named
// pipe, a disk image, a folder or a log with an overlong line is refused at once
// with its reason, and nothing is written.
struct BadLogCase {
    const char *name;
    std::function<bool(const std::string &)> make;
    const char *says;
    bool pipe = false;
};

class Vn20LogSaveRefused : public Vn20LogPage, public ::testing::WithParamInterface<BadLogCase> {};

TEST_P(Vn20LogSaveRefused, AtOnceWithItsReasonAndNothingWritten)
{
    const BadLogCase &c = GetParam();
    open();
    page()->addStabEntry(entryOf(logEntry(7)));
    const QString folder = QString::fromStdString(dir.path());
    const std::string logPath = dir.file("stab.log");
    ASSERT_TRUE(c.make(logPath));
    const QFileInfo before(QString::fromStdString(logPath));
    ModalDriver modal;
    modal.files = {folder};
    {
        // Opening a named pipe blocks until the other end is opened too, which would freeze the
        // console and this test with it. The guard gets the path only in the pipe case; the other
        // cases have nothing to wait on.
        testsupport::StallGuard guard(c.pipe ? std::vector<std::string>{logPath} : std::vector<std::string>{});
        page()->findChild<QPushButton *>("save_btn")->click();
        EXPECT_FALSE(guard.stalled()) << "the console waited on the stab.log";
    }
    const QStringList lines = log->lines("DEVICES");
    EXPECT_TRUE(lines.contains("Stabilization log save: FAILURE")) << log->all().toStdString();
    // Gives an empty string when no such line was logged, so the checks below fail with a message
    // instead of reading past the end of the list.
    const QString told = lines.filter("Cannot write").value(0);
    EXPECT_TRUE(told.contains(QString::fromStdString(logPath))) << told.toStdString();
    EXPECT_TRUE(told.contains(QLatin1String(c.says))) << told.toStdString();
    // The log is judged before any spectrum is saved. Otherwise a refused save would leave
    // spectrum files with no log line to go with them.
    EXPECT_FALSE(QFile::exists(folder + "/stab_0007.spc")) << "a spectrum was written";
    const QFileInfo after(QString::fromStdString(logPath));
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.isDir(), before.isDir());
}

// The long line has 602 characters before its line break, over the limit of 512, and starts like a
// real entry so that only its length is wrong. The names become part of the test names, so they
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Logs, Vn20LogSaveRefused,
    ::testing::Values(
        BadLogCase{"Fifo", [](const std::string &p) { return testsupport::makeBadFile(testsupport::BadFile::Pipe, p); },
                   "is a named pipe", true},
        BadLogCase{"Sparse1GB",
                   [](const std::string &p) { return testsupport::makeBadFile(testsupport::BadFile::Image, p); },
                   "is larger than"},
        BadLogCase{"Folder",
                   [](const std::string &p) { return testsupport::makeBadFile(testsupport::BadFile::Folder, p); },
                   "is a folder"},
        BadLogCase{"OverlongLine",
                   [](const std::string &p) { return testsupport::writeFile(p, "3 " + std::string(600, '1') + "\n"); },
                   "line 1 is longer than 512 bytes"}),
    [](const ::testing::TestParamInfo<BadLogCase> &i) { return std::string(i.param.name); });

// "Save stab log" into a folder whose stab.log ends inside its last line (an
// earlier save cut short): the Ids of its whole lines are logged ones, the cut
// line stays as it was and the new entries start on a line of their own after
// it, and the console says once that the line was cut short. A loader of the
// program's own text formats still refuses the cut file.
TEST_F(Vn20LogPage, AppendingToALogCutInsideItsLastLineStartsOnALineOfItsOwn)
{
    open();
    for (uint32_t id : {3u, 5u, 9u}) page()->addStabEntry(entryOf(logEntry(id)));
    const QString folder = QString::fromStdString(dir.path());
    const QString logPath = folder + "/stab.log";
    // Built with the page's own formatter, so the line counts as a logged entry exactly as an
    // earlier save would have left it.
    const QByteArray whole = (VN20Data::logLine(entryOf(logEntry(3))) + '\n').toUtf8();
    // Starts with a real Id but has no line break. Taking that 5 as logged would lose entry 5,
    // since its line is not complete.
    const QByteArray cut = "5 2024 5";
    ASSERT_TRUE(testsupport::writeFile(logPath.toStdString(), (whole + cut).toStdString()));
    QByteArray text;
    QString why;
    EXPECT_EQ(readPickedText(logPath, 1 << 20, "a stabilization log", &text, &why), PickedRead::CutShort);
    EXPECT_EQ(why, "The file stab.log ends inside a line: it was cut short; nothing was loaded.");

    ModalDriver modal;
    modal.files = {folder};
    page()->findChild<QPushButton *>("save_btn")->click();
    const QStringList lines = log->lines("DEVICES");
    EXPECT_TRUE(lines.contains("Stabilization log save: SUCCESS")) << log->all().toStdString();
    EXPECT_EQ(lines.filter("cut short").size(), 1) << log->all().toStdString();
    EXPECT_TRUE(
        lines.contains("The last line of " + logPath + " was cut short; the new entries start on a line of their own."))
        << log->all().toStdString();
    // Entry 3 is logged; entry 5, whose line was cut, and entry 9 follow whole.
    QFile after(logPath);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The old bytes come first and unchanged, then one line break that closes the cut line, then
    // entries 5 and 9. Without that break the new line for entry 5 would run on from the old
    // piece.
    EXPECT_EQ(after.readAll(), whole + cut + '\n' + (VN20Data::logLine(entryOf(logEntry(5))) + '\n').toUtf8() +
                                   (VN20Data::logLine(entryOf(logEntry(9))) + '\n').toUtf8());
    // Entry 3 gets its spectrum file too, although its line was already in the log: the check for
    // known Ids holds back log lines, not spectra.
    for (const char *spc : {"/stab_0003.spc", "/stab_0005.spc", "/stab_0009.spc"})
        EXPECT_TRUE(QFile::exists(folder + spc)) << spc;

    // A second save finds every Id and adds nothing, nor says the log was cut.
    const qint64 size = QFileInfo(logPath).size();
    log->clear();
    ASSERT_TRUE(page()->saveStabLog(0, 3, folder, true));
    EXPECT_EQ(QFileInfo(logPath).size(), size);
    EXPECT_TRUE(log->lines("DEVICES").filter("cut short").isEmpty()) << log->all().toStdString();
}

// A read that got no entry (every one refused) is told as a failure, and Save then
// writes no empty stab.log and tells no success.
TEST_F(Vn20LogPage, AReadThatGotNothingSavesNoLog)
{
    open();
    putRing({logEntry(1), logEntry(2)}, 1, 1);
    // Replaces the simulator's reader for the log records with one that refuses each request. The
    // log information still says there are two entries, so the read does start.
    sim->withInstrument([](orvsim::Instrument &in) {
        orvsim::deviceFiles(in).readers["log/stab/rec"] = [](orvsim::Instrument &, uint32_t, uint32_t, Bytes &) {
            return false;
        };
    });
    ModalDriver modal;
    page()->readStabLog();
    // The save below means something only if the table really is empty, so the test stops here if
    // it is not.
    ASSERT_EQ(page()->rowCount(), 0);
    const QString folder = QString::fromStdString(dir.path());
    modal.files = {folder};
    QMetaObject::invokeMethod(page(), "saveStabLog", Qt::DirectConnection);
    EXPECT_TRUE(log->lines("DEVICES").contains("Stabilization log save: FAILURE")) << log->all().toStdString();
    EXPECT_FALSE(log->lines("DEVICES").contains("Stabilization log save: SUCCESS"));
    EXPECT_FALSE(QFile::exists(folder + "/stab.log"));
}

TEST_F(Vn20LogPage, AManualReadWalksTheLogDownAndTellsWhatFailed)
{
    open();
    // An entry the ring does not hold. It must be gone after the read, which shows that a manual
    // read starts from an empty table.
    page()->addStabEntry(entryOf(logEntry(99)));
    putRing({logEntry(1), logEntry(2), logEntry(3)}, 2, 1);
    // The entry at index 1 is refused.
    sim->withInstrument([](orvsim::Instrument &in) {
        // Notes each request before refusing or answering it, since this reader takes the place of
        // the simulator's own and the test compares the whole list of reads.
        orvsim::deviceFiles(in).readers["log/stab/rec"] = [](orvsim::Instrument &inst, uint32_t index, uint32_t base,
                                                             Bytes &out) {
            auto &l = orvsim::p10Log(inst);
            l.reads.push_back({index, base});
            if (index == 1) return false;
            out = l.ring[index];
            return true;
        };
    });
    ModalDriver modal;
    page()->readStabLog();
    EXPECT_EQ(ids(), (QStringList{"1", "3"}));
    // The index runs down from 2 to 0 while the second number stays the same. Index 0 is still
    // asked for after index 1 was refused, so one bad entry costs only its own row.
    std::vector<std::pair<uint32_t, uint32_t>> expected = {{2, 2}, {1, 2}, {0, 2}};
    EXPECT_EQ(ring().reads, expected);
    EXPECT_TRUE(log->lines("DEVICES").contains("Failed to read stabilization log entry 3!"));

    // Busy: the box, and the table as it was.
    putRing({logEntry(7)}, 0, 7, 1);
    page()->readStabLog();
    EXPECT_EQ(modal.texts(),
              QStringList{"The device is processing stablization logs. Please wait and try again later."});
    EXPECT_EQ(ids(), (QStringList{"1", "3"}));
    // Unreadable information.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8402});
    page()->readStabLog();
    EXPECT_TRUE(log->lines("DEVICES").contains("Failed to load stabilization log info!"));
    EXPECT_EQ(ids(), (QStringList{"1", "3"}));
}

TEST_F(Vn20LogPage, TheBackgroundWalkFollowsTheRingToTheStopIdOnce)
{
    open([](orvsim::Instrument &in) {
        auto &l = orvsim::p10Log(in);
        // Four slots (three entries); the newest in slot 1; the walk goes 1, 0, 3 and stops at Id 20.
        for (uint32_t slot : {0u, 1u, 3u}) {
            orvsim::Vn20LogEntry e;
            e.id = slot == 1 ? 22 : slot == 0 ? 21 : 20;
            l.ring[slot] = orvsim::vn20LogEntry(e);
        }
        // The ring has one slot more than it has entries, so 3 here means four slots and the step
        // down from slot 0 leads to slot 3. Slot 2 is left empty, and the walk must not reach it.
        l.count = 3;
        l.head = 1;
        l.oldest = 20;
    });
    // Set up before the time advances, because the walk starts by itself and its signal could
    // otherwise be missed.
    QSignalSpy done(page(), &VN20Data::stabLogsDownloaded);
    EXPECT_FALSE(page()->stabLogsReady());
    seconds(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 5000));
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_TRUE(page()->stabLogsReady());
    EXPECT_EQ(ids(), (QStringList{"20", "21", "22"}));
    // Unlike the manual read, the first number stays 0 and the second one moves through the slots,
    // wrapping from 0 to 3.
    std::vector<std::pair<uint32_t, uint32_t>> walk = {{0, 1}, {0, 0}, {0, 3}};
    EXPECT_EQ(ring().reads, walk);
    // Later statuses start nothing again.
    seconds(2);
    // The walk runs once per connection. Were it started again by later statuses, this count would
    // grow beyond three.
    EXPECT_EQ(ring().reads.size(), 3u);
}

TEST_F(Vn20LogPage, FaultsOfTheLogAndItsEntries)
{
    // A stop Id that never comes: the walk ends after as many requests as the ring has slots.
    open([](orvsim::Instrument &in) {
        auto &l = orvsim::p10Log(in);
        for (uint32_t slot = 0; slot < 3; ++slot) {
            orvsim::Vn20LogEntry e;
            e.id = 30 + slot;
            l.ring[slot] = orvsim::vn20LogEntry(e);
        }
        // Two entries mean three slots, all filled here with Ids 30 to 32. None of them is 99, so
        // only the limit on the number of requests can end the walk.
        l.count = 2;
        l.head = 2;
        l.oldest = 99;
    });
    QSignalSpy done(page(), &VN20Data::stabLogsDownloaded);
    seconds(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 5000));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_EQ(ring().reads.size(), 3u);
    // Ready means that the walk is over, not that it succeeded; the signal's argument tells the
    // two apart. Code waiting for readiness would otherwise wait for good after a failed walk.
    EXPECT_TRUE(page()->stabLogsReady());

    // 65535 channels: the spectrum keeps what the delivered bytes hold.
    orvsim::Vn20LogEntry wide = logEntry(40);
    wide.channels = 65535;
    wide.counts.assign(2000, 7);
    page()->addStabEntry(entryOf(wide));
    orvsim::Vn20LogEntry wide32 = logEntry(41);
    wide32.channels = 65535;
    wide32.width = 4;
    wide32.counts.assign(2000, 7);
    page()->addStabEntry(entryOf(wide32));
    // The claimed 65535 channels are cut to the bytes the record holds for counts: 2052 bytes make
    // 1026 channels of two bytes or 513 of four. Trusting the claim would read far past the end of
    // the record.
    EXPECT_EQ(page()->spectrum(page()->rowCount() - 2)->size(), 1026u);
    EXPECT_EQ(page()->spectrum(page()->rowCount() - 1)->size(), 513u);

    // The clear asks first (No keeps everything); a refused clear keeps the table
    // and says so; an accepted one empties it.
    const int rows = page()->rowCount();
    ModalDriver modal;
    modal.answers = {QMessageBox::No};
    page()->clearStabLog();
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].title, "Clear stab log");
    EXPECT_EQ(modal.boxes[0].text, "Do you really want to erase the whole stabilization log on the instrument?");
    EXPECT_EQ(page()->rowCount(), rows);
    // After No, not even a request may have gone out, so the instrument's own counter is checked
    // as well as the table.
    EXPECT_EQ(ring().clears, 0);
    // The fault is used up by one request. The first clear is refused and the one after it goes
    // through with nothing to reset.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8402});
    modal.answers = {QMessageBox::Yes};
    page()->clearStabLog();
    EXPECT_EQ(page()->rowCount(), rows);
    EXPECT_TRUE(log->lines("DEVICES").contains("FAILED to clear the stabilization log."));
    modal.answers = {QMessageBox::Yes};
    page()->clearStabLog();
    EXPECT_EQ(page()->rowCount(), 0);
    EXPECT_EQ(ring().clears, 1);
}

// Clear stab log, Yes: the graph goes with the table's entries and the console says
// so; a read of the emptied log then says that it is empty, so a cleared log is
// told apart from a read that did nothing.
TEST_F(Vn20LogPage, ClearingEmptiesTheGraphTooAndAReadOfAnEmptyLogSaysSo)
{
    open();
    // The page must be the current tab and on screen, since the clicks below are real mouse events
    // and need a laid-out table.
    tab->form()->tab_widget->setCurrentWidget(page());
    panel->show();
    putRing({logEntry(1), logEntry(2)}, 1, 1);
    auto *read = page()->findChild<QPushButton *>(QStringLiteral("read_btn"));
    auto *clear = page()->findChild<QPushButton *>(QStringLiteral("clear_btn"));
    ASSERT_TRUE(read && clear);
    ModalDriver modal;
    click(read);
    ASSERT_EQ(ids(), (QStringList{"1", "2"}));
    specGraphWidget *g = page()->graph();
    // The sum of the counts in the graph's current spectrum. Zero stands for an empty graph,
    // whatever channel count it keeps.
    const auto shown = [g] {
        long long sum = 0;
        const TGraphSpectrum &t = g->spect[g->currentSpect];
        for (int i = 0; i < t.channels; ++i) sum += t.data[i];
        return sum;
    };
    auto *table = page()->findChild<QTableWidget *>(QStringLiteral("table"));
    ASSERT_NE(table, nullptr);
    // Clicks the middle of the second row as a user would, so the graph is filled by the table's
    // own selection and not by a direct call.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(table->item(1, 0)).center());
    ASSERT_GT(shown(), 0);
    // Pictures are saved only when this variable names a folder. No check depends on them.
    const QString grabs = qEnvironmentVariable("ORVANE_GRAB_DIR");
    if (!grabs.isEmpty()) page()->grab().save(grabs + "/vn20_stab_log_read.png");

    // A refused clear keeps both and says nothing of a cleared log.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8402});
    modal.answers = {QMessageBox::Yes};
    click(clear);
    EXPECT_EQ(page()->rowCount(), 2);
    EXPECT_GT(shown(), 0);
    EXPECT_FALSE(log->lines("DEVICES").contains("Stabilization log cleared."));

    modal.answers = {QMessageBox::Yes};
    click(clear);
    EXPECT_EQ(ring().clears, 1);
    EXPECT_EQ(page()->rowCount(), 0);
    EXPECT_EQ(shown(), 0) << "the graph still shows an erased entry";
    EXPECT_EQ(log->lines("DEVICES").count("Stabilization log cleared."), 1);
    if (!grabs.isEmpty()) page()->grab().save(grabs + "/vn20_stab_log_cleared.png");

    // With the console emptied first, the last comparison also proves that the read says nothing
    // besides the one line.
    log->clear();
    click(read);
    EXPECT_EQ(page()->rowCount(), 0);
    EXPECT_EQ(log->lines("DEVICES"), QStringList{"The stabilization log is empty."});
}

TEST_F(Vn20LogPage, TheDeveloperTestIsOfferedToTheUberguruAndSearchesWhatItCan)
{
    open();
    // Asks whether the button would be visible if the page were, because the panel is not shown
    // yet and plain isVisible() would be false in any case.
    EXPECT_FALSE(page()->testButton()->isVisibleTo(page()));
    // The panel is opened again after the mode has changed, so that the page is built for the new
    // mode.
    close();
    setMode(Permissions::UBERGURU);
    open();
    tab->form()->tab_widget->setCurrentWidget(page());
    panel->show();
    QTest::qWait(10);
    EXPECT_TRUE(page()->testButton()->isVisible());

    // A 2048-channel spectrum is more than the search takes: nothing is searched.
    specGraphWidget *g = page()->graph();
    // Twice the 1024 channels of the largest spectrum the assay panel accepts. The search must
    // give up without a console line and leave no peaks behind.
    g->liveData(1, 1, QVector<int>(2048, 3), -1);
    log->clear();
    click(page()->testButton());
    EXPECT_TRUE(log->lines("MAIN").isEmpty());
    EXPECT_EQ(g->peaks().count, 0);

    QVector<int> counts(512, 20);
    // A bell-shaped peak 4000 high on a floor of 20, centred on channel 110 with a sigma of 3. At
    // channel 110 this gives 4020 counts, at 113 about 2446.
    for (int i = 0; i < 512; ++i) counts[i] += int(4000 * std::exp(-0.5 * std::pow((i - 110) / 3.0, 2)));
    g->liveData(590000000, 600000000, counts, -1);
    click(page()->testButton());
    const QStringList main = log->lines("MAIN");
    ASSERT_FALSE(main.isEmpty());
    // Any number of peaks from one up will do. What is fixed is that one of them lies at 110 and a
    // fraction.
    EXPECT_THAT(main.join('\n').toStdString(), ::testing::ContainsRegex("Found [1-9][0-9]* peaks\\."));
    EXPECT_THAT(main.join('\n').toStdString(), ::testing::HasSubstr("pp=110."));
    EXPECT_GT(g->peaks().count, 0);
}

// ---- Parameter page -------------------------------------------------------------------------

class Vn20ParamsPage : public Vn20Test {
protected:
    // Values the editors cannot show as stored, and reserved bytes that are not zero.
    static Bytes oddParams()
    {
        // An editor that wrote back what it displays would round the long fractions, or limit the
        // large numbers and the flag of 7. The fill byte shows whether reserved bytes survive the
        // way through the dialog.
        orvsim::Vn20Params p;
        p.fill = 0xA7;
        p.use_lp = 7;
        p.therm_a = -5.123456f;
        p.stab_temp_expire = 1.23456789f;
        p.xtal_type = 2;
        p.stab_timeout = 65535;
        p.q_matrix[3] = 1.0e30f;
        p.corr_factor[1] = 0.12345f;
        return orvsim::vn20Params(p);
    }
    static Bytes oddMca()
    {
        // Numbers near the ends of their fields and a flag that is neither 0 nor 1, for the same
        // purpose as in oddParams().
        orvsim::Vn20Mca m;
        m.hv = 5000;
        m.offset = -31000;
        m.gain = 25000;
        m.pur_enable = 2;
        m.reserved = 0xBEEF;
        return orvsim::vn20McaParams(m);
    }
    // Runs the page; `edit` sees the dialog before OK (or Cancel).
    bool run(Permissions::Mode mode, const std::function<void(ParamsDialog *)> &edit = {}, bool accept = true)
    {
        // A page of its own over the tab's protocols, so a test can choose the mode without
        // opening the panel again.
        VN20Params page(tab->p3Protocol(), tab->p10Protocol(), Permissions(mode));
        ModalDriver modal;
        // Cleared before each run, so that false afterwards means that this run brought up no
        // dialog.
        opened = false;
        // Must be in place before show(), which does not return until the dialog is closed. The
        // handler works inside that call: it notes the title and the rows, lets the test edit and
        // then presses a button.
        modal.handlers.push_back([&](QDialog *d) {
            auto *pd = qobject_cast<ParamsDialog *>(d);
            ASSERT_NE(pd, nullptr);
            opened = true;
            title = pd->windowTitle();
            paths.clear();
            // Collects the label of each row with those of its parents, as in "Base params/Q
            // Matrix/[3][2]". It is a std::function because a plain lambda cannot call itself by
            // name.
            std::function<void(QTreeWidgetItem *, const QString &)> walk = [&](QTreeWidgetItem *at,
                                                                               const QString &pre) {
                for (int i = 0; i < at->childCount(); ++i) {
                    paths << pre + at->child(i)->text(0);
                    walk(at->child(i), pre + at->child(i)->text(0) + "/");
                }
            };
            walk(pd->tree()->invisibleRootItem(), QString());
            if (edit) edit(pd);
            click(
                pd->findChild<QDialogButtonBox *>()->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel));
        });
        // Forgets earlier writes, so written() and commits() afterwards tell only of this run.
        clearCommits();
        return page.show("VN-20");
    }
    static void set(ParamsDialog *d, const QString &label, const QVariant &v, const QString &section = QString())
    {
        QVariant unused;
        ParamsTree *t = d->tree();
        // Searches depth first and takes the first row with this label that has an editor. Labels
        // such as "[1]" can stand in more than one group, so a section name limits the search to
        // that row and what lies below it. Once inside, the whole subtree counts.
        std::function<QWidget *(QTreeWidgetItem *, bool)> find = [&](QTreeWidgetItem *at, bool inside) -> QWidget * {
            for (int i = 0; i < at->childCount(); ++i) {
                QTreeWidgetItem *c = at->child(i);
                const bool in = inside || section.isEmpty() || c->text(0) == section;
                if (in && c->text(0) == label && t->itemWidget(c, 1)) return t->itemWidget(c, 1);
                if (QWidget *w = find(c, in)) return w;
            }
            return nullptr;
        };
        QWidget *e = find(t->invisibleRootItem(), false);
        // Ends only this helper, not the test that called it, but the failure is still recorded
        // and the missing editor is not touched.
        ASSERT_NE(e, nullptr) << label.toStdString();
        ParamsTree::setItemData(e, v);
    }
    Bytes written(const std::string &name)
    {
        // The last write counts. If there was none the result is empty, so a comparison with the
        // expected record fails rather than passes.
        const auto c = commits(name);
        return c.empty() ? Bytes() : c.back().data;
    }
    int serialWrites()
    {
        // Counts since the simulator started, not since the last run, so tests take the number
        // before and after and compare the two.
        int n = 0;
        for (const orvsim::Request &r : sim->requests())
            if (r.code == 8104) ++n;
        return n;
    }

    bool opened = false;
    QString title;
    QStringList paths;
};

class UntouchedOk : public Vn20ParamsPage, public ::testing::WithParamInterface<Permissions::Mode> {};

TEST_P(UntouchedOk, WritesBackExactlyTheBytesRead)
{
    // The records are put in place before the connection is made, and the same copies serve as the
    // expected bytes at the end.
    const Bytes params = oddParams(), mca = oddMca();
    open([&](orvsim::Instrument &in) {
        orvsim::deviceFiles(in).files["etc/params"] = params;
        orvsim::deviceFiles(in).files["etc/mca_params"] = mca;
    });
    const int serialsBefore = serialWrites();
    ASSERT_TRUE(run(GetParam()));
    EXPECT_EQ(title, "VN-20 params");
    // Compared byte for byte: rounding in any editor, or a zeroed reserved byte, would show here.
    EXPECT_EQ(written("etc/params"), params);
    EXPECT_EQ(written("etc/mca_params"), mca);
    EXPECT_EQ(serialWrites(), serialsBefore);
    // The analyser record is written first and the parameters second. The serial number has no
    // line because nothing was sent for it.
    EXPECT_EQ(log->lines("DEVICES"), (QStringList{"VN-20 MCA params set correctly.", "VN-20 params set correctly."}));
    // The two rows exist from MASTER upwards. In USER mode they are missing, yet the record must
    // still come back whole, including the fields that have no row.
    EXPECT_EQ(paths.contains("Serial number"), GetParam() >= Permissions::MASTER);
    EXPECT_EQ(paths.contains("Has BGO"), GetParam() >= Permissions::MASTER);
    EXPECT_TRUE(paths.contains("Base params/Q Matrix/[3][2]"));
    EXPECT_TRUE(paths.contains("Base params/Concentration ROI/Th to"));
    EXPECT_TRUE(paths.contains("MCA Params/Save as defaults"));
}

INSTANTIATE_TEST_SUITE_P(Modes, UntouchedOk, ::testing::Values(Permissions::USER, Permissions::MASTER));

TEST_F(Vn20ParamsPage, EditsReachTheirFieldsAndSaveAsDefaultsCopiesTheAnalyserRows)
{
    const Bytes params = oddParams(), mca = oddMca();
    open([&](orvsim::Instrument &in) {
        orvsim::deviceFiles(in).files["etc/params"] = params;
        orvsim::deviceFiles(in).files["etc/mca_params"] = mca;
    });
    ASSERT_TRUE(run(Permissions::MASTER, [](ParamsDialog *d) {
        set(d, "[1]", 0.5, "Correction factor");
        set(d, "Stab. expire", 70000); // stops at 65535
        set(d, "LLD", 44);
        set(d, "Has BGO", 0u);
        set(d, "Save as defaults", 1u);
    }));
    const Bytes p = written("etc/params"), m = written("etc/mca_params");
    // Checked before the fixed offsets below are read, so a short or missing record ends the test
    // here.
    ASSERT_EQ(p.size(), 192u);
    ASSERT_EQ(m.size(), 18u);
    // The second float of the array that starts at byte 104. The section name given above picked
    // this "[1]" out from others with the same label.
    EXPECT_FLOAT_EQ(orvsim::le::getF32(p, 104 + 4), 0.5f);
    EXPECT_EQ(orvsim::le::get16(p, 172), 65535);
    EXPECT_EQ(orvsim::le::get16(p, 180), 0);
    EXPECT_EQ(orvsim::le::get16(m, 2), 44);
    // The defaults from the analyser record as it goes back, its untouched values unclamped.
    EXPECT_EQ(orvsim::le::get16(p, 2), 44);
    EXPECT_EQ(orvsim::le::get16(p, 6), 5000);
    EXPECT_EQ(int16_t(orvsim::le::get16(p, 8)), 25000);
    EXPECT_EQ(int16_t(orvsim::le::get16(p, 10)), -31000);
    EXPECT_EQ(orvsim::le::get16(p, 12), 1);
    EXPECT_EQ(orvsim::le::get16(p, 14), orvsim::le::get16(params, 14)); // the stab peak default stays
    // Everything else as read.
    for (size_t i = 16; i < 192; ++i)
        if (i != 108 && i != 109 && i != 110 && i != 111 && i != 172 && i != 173 && i != 180 && i != 181)
            EXPECT_EQ(p[i], params[i]) << "byte " << i;
    EXPECT_EQ(Bytes(m.begin() + 4, m.end()), Bytes(mca.begin() + 4, mca.end()));
}

struct SerialCase {
    const char *name;
    Permissions::Mode mode;
    // Answers shorter than eight characters are padded with zero bytes by the handler in the test.
    const char *read;    // what the instrument answers
    const char *entered; // null: untouched
    const char *sent;    // null: nothing sent
};

// Checks the serial number alone: who may edit it, what is sent and when nothing is.
class SerialRow : public Vn20ParamsPage, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(SerialRow, IsWrittenOnlyWhenEditedAndWhole)
{
    const SerialCase &c = GetParam();
    open();
    const std::string read = c.read;
    // Takes over the request that reads the serial number, so each case decides what the page
    // believes the instrument to have.
    sim->setHandler(8007, [read](orvsim::Instrument &, const orvsim::Request &) {
        Bytes out(8, 0);
        std::memcpy(out.data(), read.data(), std::min<size_t>(8, read.size()));
        return orvsim::Reply::ok(out);
    });
    // Taken after opening, so a write made while connecting would not be counted against the
    // dialog.
    const int before = serialWrites();
    bool readOnly = false;
    ASSERT_TRUE(run(c.mode, [&](ParamsDialog *d) {
        // The serial row is the only line edit that is not a spin box's.
        for (QLineEdit *edit : d->findChildren<QLineEdit *>())
            if (!qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
                readOnly = edit->isReadOnly() || !edit->isEnabled();
        if (c.entered && !readOnly) set(d, "Serial number", QString(c.entered));
    }));
    const int after = serialWrites();
    if (!c.sent) {
        EXPECT_EQ(after, before);
    } else {
        ASSERT_EQ(after, before + 1);
        const auto rq = sim->requests();
        // Searched from the end, so the request found is the one the dialog has just sent.
        for (auto it = rq.rbegin(); it != rq.rend(); ++it)
            if (it->code == 8104) {
                EXPECT_EQ(std::string(it->payload.begin(), it->payload.begin() + 8), c.sent);
                break;
            }
        EXPECT_TRUE(log->lines("DEVICES").contains("VN-20 serial number set correctly."));
    }
    // A serial that is not eight characters long cannot be put together again from an edited part,
    // so its row must not accept input.
    if (c.mode >= Permissions::MASTER && std::string(c.read).size() != 8) EXPECT_TRUE(readOnly);
}

void PrintTo(const SerialCase &c, std::ostream *os) { *os << c.name; }

// Only the last four characters are entered. "80001234" with "AB12" becomes "8000AB12", and
// entering "1234" changes nothing and sends nothing. From "9ABC0007" only the first character is
// kept and the next three become zeros, so "0042" gives "90000042".
INSTANTIATE_TEST_SUITE_P(Cases, SerialRow,
                         ::testing::Values(SerialCase{"edited", Permissions::MASTER, "80001234", "AB12", "8000AB12"},
                                           SerialCase{"untouched", Permissions::MASTER, "80001234", nullptr, nullptr},
                                           SerialCase{"same text", Permissions::MASTER, "80001234", "1234", nullptr},
                                           SerialCase{"first character kept", Permissions::MASTER, "9ABC0007", "0042",
                                                      "90000042"},
                                           SerialCase{"short serial", Permissions::MASTER, "8001", nullptr, nullptr},
                                           SerialCase{"user", Permissions::USER, "80001234", nullptr, nullptr}));

TEST_F(Vn20ParamsPage, CancelWritesNothingAndAFailedReadOpensNoDialog)
{
    open();
    EXPECT_FALSE(run(
        Permissions::MASTER, [](ParamsDialog *d) { set(d, "LLD", 99); }, false));
    // Tells a cancelled dialog from one that never came up, since show() returns false for both.
    EXPECT_TRUE(opened);
    EXPECT_TRUE(commits("etc/params").empty());
    EXPECT_TRUE(commits("etc/mca_params").empty());

    for (const char *missing : {"etc/params", "etc/mca_params"}) {
        // Kept to be put back at the end of the round, so that in each round just one of the two
        // files is missing.
        const Bytes keep = file(missing);
        sim->withInstrument([&](orvsim::Instrument &in) { orvsim::deviceFiles(in).files.erase(missing); });
        log->clear();
        EXPECT_FALSE(run(Permissions::MASTER));
        EXPECT_FALSE(opened) << missing;
        // One line and no more: a failed read must not be followed by talk of writing.
        EXPECT_EQ(log->lines("DEVICES"), QStringList{"params read error!"});
        EXPECT_TRUE(commits("etc/params").empty());
        setFile(missing, keep);
    }
}

TEST_F(Vn20ParamsPage, AFailedAnalyserWriteIsFollowedByTheInstrumentRecord)
{
    open();
    // Only the commit of the analyser record fails, so the parameter record that follows can still
    // succeed.
    sim->withInstrument([](orvsim::Instrument &in) {
        auto &fs = orvsim::deviceFiles(in);
        fs.fail_commit_name = "etc/mca_params";
        fs.fail_commit_at = 0;
    });
    // The result says that OK was pressed, not that each write went through; the failure is told
    // in the console alone.
    ASSERT_TRUE(run(Permissions::USER));
    EXPECT_EQ(log->lines("DEVICES"),
              (QStringList{"Error in setting MCA params for VN-20.", "VN-20 params set correctly."}));
}

TEST_F(Vn20ParamsPage, TheDefaultFileTakesTheSerialMadeSafeInLowerCase)
{
    open();
    // A serial with a slash and two dots would lead out of the chosen folder if it went into a
    // file name unchanged.
    sim->setHandler(8007, [](orvsim::Instrument &, const orvsim::Request &) {
        return orvsim::Reply::ok(Bytes{'A', 'B', '/', '.', '.', 'X', 'Y', 'Z'});
    });
    QString offered;
    // Not done through run(), which would press OK; this test needs the Save button and then a way
    // out of the dialog.
    VN20Params page(tab->p3Protocol(), tab->p10Protocol(), Permissions(Permissions::USER));
    ModalDriver modal;
    modal.handlers.push_back([&](QDialog *d) {
        auto *pd = qobject_cast<ParamsDialog *>(d);
        ASSERT_NE(pd, nullptr);
        // Runs once the handler has returned, so the file box that Save brings up is answered from
        // outside it. The dialog is the timer's context, which drops the call if the dialog is
        // gone. The captured references stay valid because show() returns only after the dialog
        // has closed.
        QTimer::singleShot(0, pd, [&, pd] {
            for (QAbstractButton *b : pd->findChild<QDialogButtonBox *>()->buttons())
                if (b->text() == "Save") click(b);
            // Closes the dialog after the save; without this show() would never return.
            pd->reject();
        });
    });
    page.show("VN-20");
    // Stops the test if no file name was offered, since first() must not be called on an empty
    // list.
    ASSERT_FALSE(modal.offered.isEmpty());
    offered = modal.offered.first();
    EXPECT_TRUE(offered.startsWith("vn-20_")) << offered.toStdString();
    EXPECT_TRUE(offered.endsWith("_params.txt")) << offered.toStdString();
    // Which characters take the place of the unsafe ones is left open. What counts is that neither
    // a slash nor a double dot is left.
    EXPECT_FALSE(offered.contains('/'));
    EXPECT_FALSE(offered.contains(".."));
    EXPECT_EQ(offered, offered.toLower());
}

} // namespace
