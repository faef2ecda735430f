// The VN-20's calibration tools on a simulated running VN-20: the stabilisation
// dialog's corrections and guards and a run that converges, the linearisation
// wizard's table upload and files, and the tab's entry points around them.

#include "instruments/vn20/vn20_lin_wizard.h"
#include "instruments/vn20/vn20_measure_results.h"
#include "instruments/vn20/vn20_pad_calib_wizard.h"
#include "instruments/vn20/vn20_stab_dialog.h"
#include "spectrum/specpan.h"
#include "tests/app/log_capture.h"
#include "tests/instruments/vn20_fixture.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDataStream>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vn20test;
using testsupport::ModalDriver;

namespace {

// The protected steps of the dialog, called directly.
class ProbeStab : public VN20StabDialog {
public:
    using VN20StabDialog::calibrateDevice;
    using VN20StabDialog::getDeviceSpectrumParams;
    using VN20StabDialog::VN20StabDialog;
    // The radio button is looked up by its Qt object name. findChild returns null for a name the
    // dialog does not have, so a renamed button makes this call crash rather than fail an
    // expectation.
    void choose(const char *button) { findChild<QRadioButton *>(button)->setChecked(true); }
};

// Adds access to the analyser settings record as a struct. Reading decodes the simulator's
// etc/mca_params and writing encodes a whole new record, so a test changes one field by starting
// from a default Vn20Mca and storing it all.
class Vn20Tools : public Vn20Test {
protected:
    orvsim::Vn20Mca mca() { return orvsim::vn20McaOf(file("etc/mca_params")); }
    void setMca(const orvsim::Vn20Mca &m) { setFile("etc/mca_params", orvsim::vn20McaParams(m)); }
};

// ---- Stabilisation dialog ------------------------------------------------------------------

TEST_F(Vn20Tools, AStabilisationOnTheCheckSourceConvergesAndStoresTheDefaults)
{
    open();
    clearCommits();
    // Taken before the run so that the comparison further down can show which bytes of the record
    // the run left alone.
    const Bytes paramsBefore = file("etc/params");
    ModalDriver modal;
    int result = -1;
    {
        VN20StabDialog dialog(tab, *tab->graph(), tab->p10Protocol(), StabDialog::CS137_AM241, false);
        // exec() blocks, so the run is driven from a zero timer that fires once the dialog's own
        // event loop is turning. The loop hands over at most 200 seconds and stops as soon as the
        // dialog closes itself.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.nextPage();
            for (int i = 0; i < 200 && dialog.isVisible(); ++i) seconds(1);
        });
        result = dialog.exec();
    }
    ASSERT_EQ(result, int(QDialog::Accepted)) << log->all().toStdString();
    EXPECT_EQ(modal.texts(), QStringList{"Device succesfully calibrated."});
    const orvsim::Vn20Mca m = mca();
    // The lines sit where they belong: 662 keV at channel 110.3 of the LIN spectrum.
    double lin662 = 0;
    // The simulator answers in raw channels, 1024 to a spectrum, while the LIN spectrum has 512,
    // hence the division by 2. At 6 keV a channel the 661.7 keV line belongs at 110.3, and 0.6 of
    // a channel either way is accepted.
    sim->withInstrument([&](orvsim::Instrument &in) { lin662 = orvsim::vn20RawChannel(in, 661.7) / 2; });
    EXPECT_NEAR(lin662, 661.7 / 6, 0.6);
    const Bytes params = file("etc/params");
    // Bytes 6 to 11 of the instrument record hold the defaults for high voltage, gain and offset,
    // two bytes each. They must equal the settings the run ended with. The casts to int16_t let a
    // negative offset compare as a negative number.
    EXPECT_EQ(orvsim::le::get16(params, 6), m.hv);
    EXPECT_EQ(int16_t(orvsim::le::get16(params, 8)), m.gain);
    EXPECT_EQ(int16_t(orvsim::le::get16(params, 10)), m.offset);
    // Nothing else of either record moved.
    EXPECT_EQ(Bytes(params.begin() + 12, params.end()), Bytes(paramsBefore.begin() + 12, paramsBefore.end()));
    EXPECT_EQ(m.stab_peak_pos, orvsim::Vn20Mca().stab_peak_pos);
    EXPECT_EQ(m.hv_exp, orvsim::Vn20Mca().hv_exp);
    EXPECT_EQ(m.reserved, orvsim::Vn20Mca().reserved);
    // The run puts the instrument in state 0 and leaves it in 9 when it completes. A dialog that
    // ends without completing sends 1 on its way out instead, as the guard tests below show, so a
    // last state of 9 also proves that destroying the dialog did not overwrite it.
    EXPECT_EQ(stabStates().front(), 0u);
    EXPECT_EQ(stabStates().back(), 9u);
}

// One call of calibrateDevice with its expected outcome. The result is 1 when another iteration is
// needed, 2 when the calibration is done and 3 when it has to be given up. In these cases 1 goes
// with a write of the analyser settings alone, 2 with a write of both records and 3 with no write.
struct CalibCase {
    const char *name;
    int type;             // the type chosen
    float e1, f1, e2, f2; // nominal and found channels of both lines
    int result;
    bool mcaWritten, paramsWritten;
};

class StabCalibration : public Vn20Tools, public ::testing::WithParamInterface<CalibCase> {};

// With type 4 the run goes on until both lines lie within 0.5 %; a high voltage
// that moved always asks for another iteration; type 1 is done at the first
// correction that keeps the high voltage.
TEST_P(StabCalibration, ResultAndWhatReachesTheInstrument)
{
    const CalibCase &c = GetParam();
    open();
    const Bytes paramsBefore = file("etc/params");
    const Bytes mcaBefore = file("etc/mca_params");
    clearCommits();
    ProbeStab dialog(tab, *tab->graph(), tab->p10Protocol(), StabDialog::ALL_TYPES, false);
    // Types other than 1 and 4 fall through to the cobalt button, which is how the case with type
    // 8 gets there.
    dialog.choose(c.type == 1 ? "cs137_stab" : c.type == 4 ? "cs137_am241_stab" : "co60_stab");
    int channels = 0, flags = -1;
    float width = 0, fwhm = 0;
    // Asked for ahead of the correction, as in the other tests that expect one to be worked out.
    // This call is also what switches the instrument to stabilisation state 0.
    dialog.getDeviceSpectrumParams(channels, width, fwhm, flags);
    // The case is const and shared with the test framework, so the channels go in as local copies
    // that calibrateDevice may change freely.
    float e1 = c.e1, f1 = c.f1, e2 = c.e2, f2 = c.f2, w = 7.1f;
    EXPECT_EQ(dialog.calibrateDevice(e1, f1, e2, f2, w), c.result) << c.name;
    EXPECT_EQ(commits("etc/mca_params").size(), c.mcaWritten ? 1u : 0u) << c.name;
    EXPECT_EQ(commits("etc/params").size(), c.paramsWritten ? 1u : 0u) << c.name;
    // The stabilisation peak position, the gain law and the reserved bytes stay as
    // read; of the instrument record only the three defaults may change.
    const Bytes mcaNow = file("etc/mca_params");
    // From byte 12 on the settings must be byte for byte as read, and so must bytes 2 and 3,
    // checked next. Bytes 0, 6 and 8 start the three values a correction sets: high voltage,
    // offset and gain. Bytes 4, 5, 10 and 11 are not compared.
    EXPECT_EQ(Bytes(mcaNow.begin() + 12, mcaNow.end()), Bytes(mcaBefore.begin() + 12, mcaBefore.end())) << c.name;
    EXPECT_EQ(orvsim::le::get16(mcaNow, 2), orvsim::le::get16(mcaBefore, 2));
    const Bytes paramsNow = file("etc/params");
    EXPECT_EQ(Bytes(paramsNow.begin() + 12, paramsNow.end()), Bytes(paramsBefore.begin() + 12, paramsBefore.end()))
        << c.name;
    EXPECT_EQ(Bytes(paramsNow.begin(), paramsNow.begin() + 6), Bytes(paramsBefore.begin(), paramsBefore.begin() + 6));
    if (c.paramsWritten) {
        // The two records keep gain and offset in opposite order. The instrument record has gain
        // at 8 and offset at 10, the analyser settings have offset at 6 and gain at 8, so the
        // pairs compared here cross over on purpose.
        EXPECT_EQ(orvsim::le::get16(paramsNow, 6), orvsim::le::get16(mcaNow, 0));
        EXPECT_EQ(orvsim::le::get16(paramsNow, 8), orvsim::le::get16(mcaNow, 8));
        EXPECT_EQ(orvsim::le::get16(paramsNow, 10), orvsim::le::get16(mcaNow, 6));
    }
}

// GoogleTest finds this overload by argument-dependent lookup and prints the case name. Without it
// a failing parameter would be shown as a dump of the struct's bytes.
void PrintTo(const CalibCase &c, std::ostream *os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Cases, StabCalibration,
    ::testing::Values(CalibCase{"type 4 in place", 4, 220.6f, 220.0f, 19.8f, 19.75f, 2, true, true},
                      CalibCase{"type 4 offset 0.6 % off", 4, 220.6f, 220.6f, 19.8f, 19.68f, 1, true, false},
                      CalibCase{"type 1 gain 3 % off", 1, 220.6f, 214.0f, 0, 0, 2, true, true},
                      CalibCase{"high voltage moved", 4, 220.6f, 190.0f, 19.8f, 17.0f, 1, true, false},
                      CalibCase{"lines at one channel", 4, 220.6f, 20.0f, 19.8f, 20.0f, 3, false, false},
                      CalibCase{"shift beyond the offset field", 8, 30000.0f, 1.0f, 1000.0f, 0.0f, 3, false, false}));

// The parameter picks the obstacle: 0 stores a zero high voltage exponent, 1 a zero gain, and 2
// leaves a good record but makes the simulator refuse a request.
class StabGuards : public Vn20Tools, public ::testing::WithParamInterface<int> {};

// No usable analyser settings: the run ends at once with 3 and nothing is written.
TEST_P(StabGuards, EndTheRunWithThreeWritingNothing)
{
    open();
    orvsim::Vn20Mca m;
    if (GetParam() == 0) m.hv_exp = 0;
    if (GetParam() == 1) m.gain = 0;
    // Stored before the dialog exists, so whichever moment the dialog reads the settings it meets
    // the bad record. With parameter 2 this stores the defaults.
    setMca(m);
    if (GetParam() == 2) sim->addFault({orvsim::FaultKind::Refuse, 1, 8404});
    clearCommits();
    ModalDriver modal;
    int result = -1;
    {
        ProbeStab dialog(tab, *tab->graph(), tab->p10Protocol(), StabDialog::CS137_GAIN, false);
        // One step forward and no seconds of measuring: the run has to end by itself, otherwise
        // exec() would not return.
        QTimer::singleShot(0, &dialog, [&] { dialog.nextPage(); });
        result = dialog.exec();
        float a = 220, b = 200, c = 0, d = 0, w = 7;
        // Called once more after the run has ended, to show that the correction itself refuses too
        // and does not depend on the dialog having stopped before it.
        EXPECT_EQ(dialog.calibrateDevice(a, b, c, d, w), 3);
    }
    EXPECT_EQ(result, 3);
    EXPECT_EQ(modal.texts(), QStringList{"Failed due to internal device error!"});
    EXPECT_TRUE(commits("etc/mca_params").empty());
    EXPECT_TRUE(commits("etc/params").empty());
    // The 0 comes from starting the run and the 1 from the dialog being destroyed at the end of
    // the block above. Even a run that fails at once therefore gives the instrument its own
    // stabilisation back.
    EXPECT_EQ(stabStates(), (std::vector<uint32_t>{0, 1}));
}

INSTANTIATE_TEST_SUITE_P(Settings, StabGuards, ::testing::Values(0, 1, 2));

TEST_F(Vn20Tools, RefusedWritesEndTheCorrectionWithThree)
{
    open();
    // The two rows pin the order of the writes. Refusing the settings leaves the old gain in
    // place. Refusing the instrument record comes too late for that: the new gain is already
    // stored and is not taken back, although the result is 3 both times.
    const struct {
        const char *file;
        int skip;
        bool mcaKept;
    } cases[] = {{"etc/mca_params", 0, true}, {"etc/params", 0, false}};
    for (const auto &c : cases) {
        // Puts the default gain of 8192 back, because the second case would otherwise start from
        // whatever the first left and the comparison with 8192 would mean nothing.
        setMca(orvsim::Vn20Mca());
        sim->withInstrument([&](orvsim::Instrument &in) {
            auto &fs = orvsim::deviceFiles(in);
            fs.fail_commit_name = c.file;
            // Commits of one file are numbered from 0, so the count of those already recorded is
            // the number of the next one. With two commits of the file on record the value is 2
            // and the third is refused. Counting is needed because the list is not cleared here.
            fs.fail_commit_at =
                int(std::count_if(fs.commits.begin(), fs.commits.end(),
                                  [&](const orvsim::DeviceFiles::Commit &k) { return k.name == c.file; }));
        });
        ProbeStab dialog(tab, *tab->graph(), tab->p10Protocol(), StabDialog::CS137_GAIN, false);
        int channels = 0, flags = 0;
        float width = 0, fwhm = 0;
        dialog.getDeviceSpectrumParams(channels, width, fwhm, flags);
        float a = 220.6f, b = 214, e = 0, f = 0, w = 7;
        EXPECT_EQ(dialog.calibrateDevice(a, b, e, f, w), 3) << c.file;
        EXPECT_EQ(mca().gain == 8192, c.mcaKept) << c.file;
    }
    // A refused read of the instrument record after the correction: 3 as well.
    setMca(orvsim::Vn20Mca());
    ProbeStab dialog(tab, *tab->graph(), tab->p10Protocol(), StabDialog::CS137_GAIN, false);
    int channels = 0, flags = 0;
    float width = 0, fwhm = 0;
    dialog.getDeviceSpectrumParams(channels, width, fwhm, flags);
    // The record disappears only after the spectrum parameters were fetched, so the failing read
    // is the one inside calibrateDevice.
    sim->withInstrument([](orvsim::Instrument &in) { orvsim::deviceFiles(in).files.erase("etc/params"); });
    float a = 220.6f, b = 214, e = 0, f = 0, w = 7;
    EXPECT_EQ(dialog.calibrateDevice(a, b, e, f, w), 3);
}

TEST_F(Vn20Tools, TheDialogDescribesItsSpectrumAndLeavesTheInstrumentsStabilisation)
{
    open();
    // The last constructor argument chooses between the raw spectrum and the linearised one. Half
    // as many channels puts the same peak at half the channel, hence 220 and 110, while the 8 is a
    // percentage and stays the same for both.
    for (bool raw : {true, false}) {
        clearCommits();
        {
            ProbeStab dialog(tab, *tab->graph(), tab->p10Protocol(), StabDialog::ALL_TYPES, raw);
            int channels = 0, flags = -1;
            float width = 0, fwhm = 0;
            dialog.getDeviceSpectrumParams(channels, width, fwhm, flags);
            EXPECT_EQ(channels, raw ? 1024 : 512);
            EXPECT_FLOAT_EQ(width, raw ? 220 : 110);
            EXPECT_FLOAT_EQ(fwhm, 8);
            EXPECT_EQ(flags, 0);
            // While the dialog lives the instrument stays in state 0. The 1 expected after the
            // block comes from the destructor, which is why the dialog has a scope of its own.
            EXPECT_EQ(stabStates(), std::vector<uint32_t>{0});
            EXPECT_EQ(dialog.workingCopy().HV, 700);
        }
        EXPECT_EQ(stabStates(), (std::vector<uint32_t>{0, 1}));
    }
}

// ---- Linearisation wizard ---------------------------------------------------------------------

QByteArray lutFile(int bytes)
{
    QByteArray b(bytes, 0);
    // Entries are 16-bit, low byte first. The condition needs a whole pair, so with an odd size
    // the last byte stays 0 instead of being written past the end.
    for (int i = 0; i + 1 < bytes; i += 2) {
        // Each value covers 128 entries in a row. Entry 1000 gives 7, and entry 40000 gives 312,
        // stored as the bytes 0x38 and 0x01, so swapped bytes or a shifted table show up in a
        // comparison.
        const uint16_t v = uint16_t((i / 2) / 128); // 0 .. 511
        b[i] = char(v & 0xFF);
        b[i + 1] = char(v >> 8);
    }
    return b;
}

TEST_F(Vn20Tools, TheTableGoesUpAs64ErasesAnd512PartsAndIsSavedAndLoadedAsItsFile)
{
    open();
    clearCommits();
    {
        VN20LinWizard wizard(tab->graph(), tab->p10Protocol(), false, tab);
        EXPECT_EQ(stabStates(), std::vector<uint32_t>{0});
        EXPECT_FALSE(wizard.hasTable());
        QByteArray saved;
        {
            QDataStream out(&saved, QIODevice::WriteOnly);
            // A save without a table must fail before anything is put into the stream, so that no
            // empty or partial file content results.
            EXPECT_FALSE(wizard.saveLUTToStream(out)); // no table yet
        }
        EXPECT_TRUE(saved.isEmpty());

        QByteArray in = lutFile(VN20LinWizard::kFileBytes);
        QDataStream stream(in);
        ASSERT_TRUE(wizard.loadLUTFromStream(stream));
        // The file holds 65535 entries and the table 65536. Loading fills the missing last entry
        // with a copy of the one before it, and saving leaves it out again, which is why the saved
        // bytes equal the loaded ones.
        EXPECT_EQ(wizard.table()[65535], wizard.table()[65534]);
        EXPECT_EQ(wizard.table()[65534], 511);
        ASSERT_TRUE(wizard.uploadLUT());
        {
            QDataStream out(&saved, QIODevice::WriteOnly);
            ASSERT_TRUE(wizard.saveLUTToStream(out));
        }
        EXPECT_EQ(saved, in);

        // A file one byte short leaves no table: nothing can be saved after it.
        QByteArray shortFile = lutFile(VN20LinWizard::kFileBytes - 1);
        QDataStream shortStream(shortFile);
        // The good table loaded earlier is dropped as well. A failed load does not fall back to
        // the previous table.
        EXPECT_FALSE(wizard.loadLUTFromStream(shortStream));
        EXPECT_FALSE(wizard.hasTable());
        QByteArray again;
        QDataStream out(&again, QIODevice::WriteOnly);
        EXPECT_FALSE(wizard.saveLUTToStream(out));
        EXPECT_TRUE(again.isEmpty());
    }
    EXPECT_EQ(stabStates(), (std::vector<uint32_t>{0, 1}));
    const auto erases = commits("etc/lut_erase");
    ASSERT_EQ(erases.size(), 64u);
    for (uint32_t i = 0; i < 64; ++i) {
        // Each erase carries its sector number, 0 to 63, as four bytes with the low byte first.
        // Offset and length stay 0 because the number is in the data.
        EXPECT_EQ(erases[i].data, (Bytes{uint8_t(i), 0, 0, 0}));
        EXPECT_EQ(erases[i].a, 0u);
        EXPECT_EQ(erases[i].b, 0u);
    }
    const auto parts = commits("etc/lut");
    ASSERT_EQ(parts.size(), 512u);
    for (uint32_t j = 0; j < 512; ++j) {
        // The parts follow each other without gaps: 512 parts of 256 bytes are 131072 bytes, which
        // is the 65536 two-byte entries of the full table and not the 131070 bytes of the file.
        EXPECT_EQ(parts[j].a, 256 * j);
        EXPECT_EQ(parts[j].b, 256u);
        ASSERT_EQ(parts[j].data.size(), 256u);
    }
    // The whole table arrived, its last entry that of the one before it.
    std::vector<int16_t> lut;
    sim->withInstrument([&](orvsim::Instrument &in) { lut = orvsim::vn20Lut(in); });
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(lut[size_t(i)], std::min(i, 65534) / 128) << i;
    // The erase writes come first.
    const auto all = files().commits;
    // The stabilisation state set by the wizard's constructor is recorded ahead of any table
    // write.
    EXPECT_EQ(all.front().name, "run/stab");
    int firstPart = -1, lastErase = -1;
    for (int i = 0; i < int(all.size()); ++i) {
        if (all[size_t(i)].name == "etc/lut" && firstPart < 0) firstPart = i;
        if (all[size_t(i)].name == "etc/lut_erase") lastErase = i;
    }
    // Comparing the last erase with the first part excludes any interleaving. An erase after a
    // part had gone up could wipe entries already written.
    EXPECT_LT(lastErase, firstPart);
}

TEST_F(Vn20Tools, AnUploadThatFailsAtWrite100StopsThereAndSaysTheTableMustGoUpAgain)
{
    open();
    clearCommits();
    // Write 100 of 576 is the 36th table part.
    sim->withInstrument([](orvsim::Instrument &in) {
        auto &fs = orvsim::deviceFiles(in);
        fs.fail_commit_name = "etc/lut";
        // Numbering starts at 0 and the list was just cleared, so 35 is the 36th part. The 64
        // erases before it bring the total to 100.
        fs.fail_commit_at = 35;
    });
    VN20LinWizard wizard(tab->graph(), tab->p10Protocol(), false, tab);
    QByteArray in = lutFile(VN20LinWizard::kFileBytes);
    QDataStream stream(in);
    ASSERT_TRUE(wizard.loadLUTFromStream(stream));
    EXPECT_FALSE(wizard.uploadLUT());
    EXPECT_EQ(commits("etc/lut_erase").size(), 64u);
    const auto parts = commits("etc/lut");
    // The simulator records the refused write too. The 36th entry is therefore the refused one, at
    // offset 35 * 256 = 8960, and the absence of a 37th shows that the upload neither went on nor
    // tried again.
    ASSERT_EQ(parts.size(), 36u);
    EXPECT_TRUE(parts.back().refused);
    EXPECT_EQ(parts.back().a, 35u * 256u);
    EXPECT_THAT(log->lines("DEVICES").join('\n').toStdString(),
                ::testing::HasSubstr("the instrument's look-up table is incomplete and must be uploaded again"));
}

TEST_F(Vn20Tools, TheWizardReadsTheCrystalOnceAndUsesEightPercent)
{
    // The callback changes the instrument's files as part of opening, so the crystal type is
    // already in place when the tab first reads the record.
    open([](orvsim::Instrument &in) {
        orvsim::Vn20Params p;
        p.xtal_type = 3;
        orvsim::deviceFiles(in).files["etc/params"] = orvsim::vn20Params(p);
    });
    VN20LinWizard wizard(tab->graph(), tab->p10Protocol(), true, tab);
    // Counted after the wizard is built, so reads made by the tab or the constructor fall into
    // this baseline and the difference at the end belongs to loadParams alone.
    int reads = 0;
    for (const orvsim::Request &r : sim->requests())
        if (r.code == 8402 && r.payload.size() == 44 && orvsim::le::get32(r.payload, 0) == 3) ++reads;
    float fwhm = 0;
    bool bgo = false;
    wizard.loadParams(&fwhm, &bgo);
    // Either output may be null when the caller wants just the other one. Three calls must still
    // cost one request, because the first one keeps what it read.
    wizard.loadParams(&fwhm, nullptr);
    wizard.loadParams(nullptr, &bgo);
    int after = 0;
    for (const orvsim::Request &r : sim->requests())
        if (r.code == 8402 && r.payload.size() == 44 && orvsim::le::get32(r.payload, 0) == 3) ++after;
    EXPECT_FLOAT_EQ(fwhm, 8.0f);
    EXPECT_TRUE(bgo);
    EXPECT_EQ(after - reads, 1);
}

TEST_F(Vn20Tools, TheResultTableAndTheCurveReport)
{
    open();
    VN20LinWizard wizard(tab->graph(), tab->p10Protocol(), false, tab);
    // Zeroed first, so fields the test does not set cannot influence the report.
    assigned_peaks peaks{};
    peaks.count = 2;
    std::strcpy(peaks.entry[0].name, "Am");
    peaks.entry[0].nominal = 19.8;
    peaks.entry[0].found = 19.0;
    peaks.entry[0].corrected = 19.0;
    std::strcpy(peaks.entry[1].name, "Nul");
    peaks.entry[1].nominal = 0;
    peaks.entry[1].found = 2;
    peaks.entry[1].corrected = 2;
    lin_curve curve{};
    // The curve is a gain and offset step followed by four parts that meet at x1, x2 and x3.
    // Coefficients not set here stay 0, so only the second and fourth parts have a slope.
    curve.gain = 1;
    curve.x1 = 10;
    curve.x2 = 300;
    curve.x3 = 800;
    curve.p2_k = 1;
    curve.p2_q = -4.8; // the Am line comes out 4 channels low
    curve.p4_k = 1;
    wizard.fillNucTableAndCurve(peaks, curve);
    QTableWidget *t = wizard.findChild<QTableWidget *>("nuc_table");
    ASSERT_NE(t, nullptr);
    ASSERT_GE(t->rowCount(), 2);
    QStringList row;
    for (int c = 0; c < 8; ++c) row << t->item(0, c)->text();
    // Traced for the first row: 19.8 channels at 3 keV each are 59.4 keV. The corrected channel
    // 19.0 lies between 10 and 300, so the second part gives 19.0 - 4.8 = 14.2. That is 5.6 below
    // the nominal 19.8, and 5.6 / 19.8 is 28.3 %.
    EXPECT_EQ(row, (QStringList{"Am", "59.4", "19.0", "19.0", "19.8", "14.2", "-5.6", "28.3"}));
    EXPECT_EQ(t->item(0, 6)->background().color(), QColor(210, 50, 50));
    // A nominal channel of 0 gives a large finite ratio.
    bool ok = false;
    // A plain division by the nominal 0 would print inf or nan. The cell has to hold text that
    // parses as a number, finite yet above 1e10, so that the row still stands out as wrong.
    const double rel = t->item(1, 7)->text().toDouble(&ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(std::isfinite(rel));
    EXPECT_GT(rel, 1e10);
    const QString text = wizard.findChild<QTextEdit *>("result_desc")->toPlainText();
    EXPECT_THAT(text.toStdString(), ::testing::HasSubstr("Gain/offset linear correction: y = 1*x+0.000000"));
    EXPECT_THAT(text.toStdString(), ::testing::HasSubstr("2. part <10-300>: y = 1*x-4.800000"));
    EXPECT_THAT(text.toStdString(), ::testing::HasSubstr("4. part <800-1024>: y = 1*x+0.000000"));
    EXPECT_THAT(text.toStdString(), ::testing::HasSubstr("Average channel difference too big!"));
}

// ---- Entry points ----------------------------------------------------------------------------

class Vn20Entry : public Vn20Tools {
protected:
    // Every push button of the command column and of the spectrum panel, and the layer entries.
    void expectActions(bool enabled)
    {
        // Buttons are found by type and not by name, so one added to the command column later is
        // covered without a change here.
        for (QPushButton *b : tab->form()->commands_box->findChildren<QPushButton *>())
            EXPECT_EQ(b->isEnabled(), enabled) << b->text().toStdString();
        QGridLayout *grid = tab->spectrumPanel()->graphLayout();
        int buttons = 0;
        // Other widgets in the grid give null from the cast and are passed over. The count
        // afterwards keeps the check from passing on a grid in which no button was found.
        for (int i = 0; i < grid->count(); ++i)
            if (auto *b = qobject_cast<QPushButton *>(grid->itemAt(i)->widget())) {
                ++buttons;
                EXPECT_EQ(b->isEnabled(), enabled);
            }
        EXPECT_EQ(buttons, 2); // the layer's two buttons
        for (int slot = 0; slot < 7; ++slot) EXPECT_EQ(tab->spectrumPanel()->layerEnabled(slot), enabled) << slot;
    }
    void closeTool()
    {
        // The tool is deleted by the event loop after it closes, not inside close(). The QPointer
        // turns null at that moment, and waiting for it makes sure that whatever the tool does on
        // destruction has happened.
        QPointer<QWidget> t = tab->tool();
        ASSERT_FALSE(t.isNull());
        t->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.isNull(); }, 3000));
    }
    QString lutPath()
    {
        // The file object goes out of scope on return, which flushes and closes it, so the path
        // handed back names a complete table file.
        const QString path = QString::fromStdString(dir.file("lut.dat"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lutFile(VN20LinWizard::kFileBytes));
        return path;
    }
    testsupport::TempDir dir;
};

TEST_F(Vn20Entry, StabilizationEndsAnAssayFirstAndLocksTheTabUntilItsWindowIsGone)
{
    // Assay files go to the temporary directory, which has to be set before the assay is ended and
    // saved below.
    QSettings().setValue("Application/DataDir", QString::fromStdString(dir.path()));
    open();
    // Any layer but 0 will do. Starting on 3 makes the later check for layer 0 prove that the
    // button switched it.
    tab->spectrumPanel()->switchToLayer(3);
    tab->startMeasure();
    seconds(1);
    ModalDriver modal;
    // Answers the question for the file index. The 4 turns up in the file name padded to nine
    // digits.
    modal.inputs = {"4"};
    click(button("Stabilization"));
    EXPECT_FALSE(tab->assayRunning());
    EXPECT_EQ(modal.dialogs, QStringList{"File index"});
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.file("lin512_000000004.spc"))));
    auto *dialog = qobject_cast<VN20StabDialog *>(tab->tool());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(tab->spectrumPanel()->currentLayerId(), 0);
    expectActions(false);
    // The live seconds go on reaching the tab meanwhile.
    seconds(1);
    closeTool();
    expectActions(true);
    // In order: opening the tab (1), starting the assay (2), ending it (1) and closing the dialog
    // (1). There is no 0 because the dialog was opened but its run was not started.
    EXPECT_EQ(stabStates(), (std::vector<uint32_t>{1, 2, 1, 1}));
}

TEST_F(Vn20Entry, TestLinearizationLeavesAnAssayRunning)
{
    open();
    tab->startMeasure();
    click(button("Test linearization"));
    auto *wizard = qobject_cast<VN20LinWizard *>(tab->tool());
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->windowTitle(), "Test linearization");
    EXPECT_EQ(tab->spectrumPanel()->currentLayerId(), 2);
    expectActions(false);
    seconds(2);
    EXPECT_TRUE(tab->assayRunning());
    // The two seconds fed in while the wizard is open count towards the assay, so the tool does
    // not take the live data away from the tab.
    EXPECT_EQ(tab->form()->meas_progress->value(), 2);
    EXPECT_EQ(stabStates(), (std::vector<uint32_t>{1, 2, 0}));
    closeTool();
    expectActions(true);
    EXPECT_EQ(stabStates().back(), 1u);
    ModalDriver modal;
    // Stopping the assay asks for a file index in a modal dialog. Cancelling it lets the test end
    // without a file being written.
    modal.inputs = {ModalDriver::kCancel};
    tab->stopMeasure();
}

TEST_F(Vn20Entry, LinearizationSequence)
{
    // One file serves every case, since the cases read the table and do not change it.
    const QString lut = lutPath();
    struct Case {
        const char *name;
        bool stabilised; // the first stabilisation completes
        QMessageBox::StandardButton answer;
        int wizard; // 0 not shown, 1 cancelled, 2 a table loaded and uploaded
        bool test;  // the test box ticked
        QStringList windows;
        std::vector<uint32_t> states;
    } cases[] = {
        {"failed, No", false, QMessageBox::No, 0, false, {"StabDialog", "box"}, {1}},
        {"failed, Yes, cancelled", false, QMessageBox::Yes, 1, false, {"StabDialog", "box", "LinWizard"}, {1, 0, 1}},
        // Run (0) and done (9), the wizard (0, 1), the second dialog closed (1), the test wizard (0).
        {"done, uploaded, tested",
         true,
         QMessageBox::Yes,
         2,
         true,
         {"StabDialog", "LinWizard", "StabDialog"},
         {0, 9, 0, 1, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // Drops the state set by opening, so the expected lists start with the first window of the
        // sequence.
        clearCommits();
        ModalDriver modal;
        modal.answers = {c.answer};
        QStringList windows;
        // Handlers are queued in the order in which the windows are expected, and each notes its
        // window before acting. The list therefore records the sequence as well as driving it.
        modal.handlers.push_back([&](QDialog *d) {
            windows << "StabDialog";
            auto *dialog = qobject_cast<VN20StabDialog *>(d);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(tab->spectrumPanel()->currentLayerId(), 2);
            if (!c.stabilised) {
                dialog->reject();
                return;
            }
            // The handler returns first and the dialog is worked from its own event loop. The
            // pointer is captured by value because the handler's local variable is gone by the
            // time the timer fires.
            QTimer::singleShot(0, dialog, [&, dialog] {
                dialog->nextPage();
                for (int i = 0; i < 200 && dialog->isVisible(); ++i) seconds(1);
            });
        });
        // The second stabilisation is queued for the cancelled case too, although it is not
        // expected there. If the sequence opened it all the same, an extra entry would appear in
        // the list.
        if (c.wizard) {
            modal.handlers.push_back([&](QDialog *d) {
                windows << "LinWizard";
                auto *wizard = qobject_cast<VN20LinWizard *>(d);
                ASSERT_NE(wizard, nullptr);
                EXPECT_EQ(wizard->windowTitle(), "Linearization");
                if (c.wizard == 1) {
                    wizard->reject();
                    return;
                }
                QTimer::singleShot(0, wizard, [&, wizard] {
                    // The path has to be waiting before the click, because the button opens a file
                    // dialog that takes its answer from this list.
                    modal.files.push_back(lut);
                    click(wizard->button(QWizard::CustomButton1));
                    if (auto *box = wizard->findChild<QCheckBox *>("test_results")) box->setChecked(c.test);
                    click(wizard->button(QWizard::FinishButton));
                });
            });
            modal.handlers.push_back([&](QDialog *d) {
                windows << "StabDialog";
                EXPECT_EQ(tab->spectrumPanel()->currentLayerId(), 0);
                d->reject();
            });
        }
        const int boxesBefore = modal.boxes.size();
        click(button("Linearization"));
        // Message boxes do not pass through the handlers, so the question is found by its text and
        // put in at position 1, right after the first dialog. Only boxes raised since the click
        // are looked at.
        for (int i = boxesBefore; i < modal.boxes.size(); ++i)
            if (modal.boxes[i].text == "Stabilization was not succesfull. Continue with linearization?")
                windows.insert(1, "box");
        EXPECT_EQ(windows, c.windows);
        EXPECT_EQ(stabStates(), c.states);
        if (c.test) {
            auto *test = qobject_cast<VN20LinWizard *>(tab->tool());
            ASSERT_NE(test, nullptr);
            EXPECT_EQ(test->windowTitle(), "Test linearization");
            // The test wizard replaces the sequence as the tab's open tool. The 512 parts show
            // that the table went up once, before the test.
            EXPECT_EQ(commits("etc/lut").size(), 512u);
        } else {
            EXPECT_EQ(tab->tool(), nullptr);
        }
        // Closes the tab and its instrument, together with a test wizard still open, so that the
        // next case can open its own.
        close();
    }
}

// The line goes while the linearisation wizard measures an etalon: the panel
// closes the wizard, which is no cancel of the operator's: the sequence says it
// stopped there and opens no second stabilisation.
TEST_F(Vn20Entry, ALineLostWhileTheWizardMeasuresStopsTheLinearization)
{
    open();
    ModalDriver modal;
    modal.answers = {QMessageBox::Yes};
    QStringList windows;
    bool measuring = false;
    modal.handlers.push_back([&](QDialog *d) {
        windows << "StabDialog";
        d->reject();
    });
    modal.handlers.push_back([&](QDialog *d) {
        windows << "LinWizard";
        auto *wizard = qobject_cast<VN20LinWizard *>(d);
        ASSERT_NE(wizard, nullptr);
        // Starts a measurement and drops the line in the middle of it. Whether the progress bar
        // was visible is noted before the drop, since the wizard may be gone afterwards and the
        // remaining checks would also hold if nothing had been measured.
        QTimer::singleShot(0, wizard, [&, wizard] {
            auto *table = wizard->page(0)->findChild<QTableWidget *>("table");
            ASSERT_NE(table, nullptr);
            click(qobject_cast<QAbstractButton *>(table->cellWidget(0, 2)));
            measuring = wizard->page(0)->findChild<QProgressBar *>("meas_progress")->isVisible();
            sim->dropLine();
        });
    });
    // Queued so that a second stabilisation, if one opened, would leave its name in the list
    // instead of blocking the test.
    modal.handlers.push_back([&](QDialog *d) {
        windows << "StabDialog";
        d->reject();
    });
    click(button("Linearization"));
    EXPECT_TRUE(measuring) << "the wizard never measured";
    EXPECT_EQ(windows, (QStringList{"StabDialog", "LinWizard"}));
    EXPECT_EQ(log->lines("DEVICES").filter("stopped"),
              QStringList{"Linearization stopped: the connection to the instrument was lost."});
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 5000));
}

TEST_F(Vn20Entry, SaveLutToFileWritesTheTableWithoutItsLastEntry)
{
    open();
    VN20LinWizard wizard(tab->graph(), tab->p10Protocol(), false, tab);
    QByteArray bytes = lutFile(VN20LinWizard::kFileBytes);
    QDataStream stream(bytes);
    ASSERT_TRUE(wizard.loadLUTFromStream(stream));
    const QString out = QString::fromStdString(dir.file("saved.dat"));
    ModalDriver modal;
    // The path the file dialog will return. The name the wizard proposed is recorded separately
    // and checked further down.
    modal.files = {out};
    wizard.saveLUTToFileRequest();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 65535 entries of two bytes. The full table would be 131072 bytes.
    EXPECT_EQ(f.size(), 131070);
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_TRUE(modal.offered.first().endsWith("lut.dat"));
    EXPECT_TRUE(modal.texts().isEmpty());
}

TEST_F(Vn20Entry, TheUploadPageCountsUpTheWritesToOneHundred)
{
    open();
    const QString lut = lutPath();
    VN20LinWizard wizard(tab->graph(), tab->p10Protocol(), false, tab);
    wizard.show();
    QList<int> values;
    // The upload page is added during the request itself, so its bar cannot be found beforehand.
    // Connecting when the page is added catches the bar from its first step.
    QObject::connect(&wizard, &QWizard::pageAdded, [&](int id) {
        if (id != 3) return;
        auto *bar = wizard.page(3)->findChild<QProgressBar *>("upload_progress");
        QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { values << v; });
    });
    ModalDriver modal;
    modal.files = {lut};
    wizard.uploadLUTFromFileRequest();
    EXPECT_EQ(wizard.currentId(), 3);
    // 576 writes over 100 steps are almost six writes a step, so each value from 1 to 100 comes
    // up, and valueChanged reports each of them once.
    QList<int> expected;
    for (int v = 1; v <= 99; ++v) expected << v;
    expected << 100;
    EXPECT_EQ(values, expected);
    EXPECT_TRUE(wizard.needsStabilization());
}

// The parameter is the caption of the button that opens the tool.
class LinkDropped : public Vn20Entry, public ::testing::WithParamInterface<const char *> {};

// The tab goes with its connection while a calibration window is open: the window
// goes first, and nothing of the tab is called from it.
TEST_P(LinkDropped, WithAToolOpen)
{
    open();
    click(button(GetParam()));
    QPointer<QWidget> tool = tab->tool();
    ASSERT_FALSE(tool.isNull());
    seconds(1);
    sim->dropLine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 5000));
    // Runs what is still queued, deferred deletions included. A late call from the tool into the
    // destroyed tab would surface here.
    testsupport::drain();
    EXPECT_TRUE(tool.isNull());
}

INSTANTIATE_TEST_SUITE_P(Tools, LinkDropped,
                         ::testing::Values("Stabilization", "Test linearization", "Pad calibration"));

// ---- Pad calibration -----------------------------------------------------------------------

class Vn20Pads : public Vn20Entry {
protected:
    // Measures pad `pad` for `n` seconds on the page's row.
    void measurePad(PadCalibWizard *w, int pad, int n)
    {
        // Tells the simulator which pad sees the source before the measurement starts. The row of
        // the table has the same number: column 2 holds the seconds and column 3 the start button.
        sim->withInstrument([&](orvsim::Instrument &in) { orvsim::vn20State(in).pad = pad; });
        auto *table = w->page(0)->findChild<QTableWidget *>("table");
        ASSERT_NE(table, nullptr);
        qobject_cast<QSpinBox *>(table->cellWidget(pad, 2))->setValue(n);
        click(qobject_cast<QPushButton *>(table->cellWidget(pad, 3)));
        // Feeds exactly the seconds asked for, so the measurement is complete when the helper
        // returns and the next pad can start.
        seconds(n);
    }
    Bytes paramsWithPattern()
    {
        orvsim::Vn20Params p;
        // A pattern other than zero makes bytes that get cleared instead of carried over visible
        // in the comparisons with the record as first read.
        p.fill = 0x5A;
        return orvsim::vn20Params(p);
    }
};

TEST_F(Vn20Pads, FourPadsGiveTheMatrixWrittenWithItsInputsAndNothingElse)
{
    open([&](orvsim::Instrument &in) { orvsim::deviceFiles(in).files["etc/params"] = paramsWithPattern(); });
    const Bytes before = file("etc/params");
    click(button("Pad calibration"));
    auto *w = qobject_cast<VN20PadCalibWizard *>(tab->tool());
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->peakFwhm(), 8.0f);
    clearCommits();
    // A failed ASSERT inside the helper leaves only the helper. The wrapper ends the test as well,
    // so later steps do not run on a missing table.
    ASSERT_NO_FATAL_FAILURE(measurePad(w, 0, 3));
    // The pad spectrum is shown with its peaks.
    EXPECT_GT(tab->graph()->peaks().count, 0);
    for (int pad = 1; pad < 4; ++pad) ASSERT_NO_FATAL_FAILURE(measurePad(w, pad, 3));
    // Each pad is measured in state 2 and followed by 1, so four pads give four pairs.
    EXPECT_EQ(stabStates(), (std::vector<uint32_t>{2, 1, 2, 1, 2, 1, 2, 1}));
    click(w->button(QWizard::NextButton));
    ASSERT_EQ(w->currentId(), 1);
    EXPECT_EQ(w->page(1)->subTitle(), "Press \"Finish\" to upload results to the device.");

    // A refused write keeps the wizard and its pads; the next Finish writes.
    sim->withInstrument([](orvsim::Instrument &in) {
        auto &fs = orvsim::deviceFiles(in);
        fs.fail_commit_name = "etc/params";
        // No commit of the record has been made since the list was cleared, so number 0 is the
        // first Finish. The second Finish is number 1 and goes through.
        fs.fail_commit_at = 0;
    });
    ModalDriver modal;
    click(w->button(QWizard::FinishButton));
    EXPECT_EQ(modal.boxes.size(), 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(log->lines("MAIN").contains("VN20 Pad calibration FAILED!"));
    QPointer<QWidget> alive = w;
    click(w->button(QWizard::FinishButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 3000));
    EXPECT_TRUE(log->lines("MAIN").contains("VN20 Pad calibration SUCCESSFUL."));
    expectActions(true);

    // Only the windows, the device background, the pads, the corrections and the
    // matrix changed; the reserved bytes and the dose coefficients came back as read.
    const Bytes after = file("etc/params");
    ASSERT_EQ(after.size(), 192u);
    for (size_t i = 0; i < 192; ++i) {
        // Bytes 20 to 155 belong to the calibration and may differ. The 56 bytes outside that
        // range must match the record as read. The matrix occupies the last 36 bytes of the range
        // and is required to have changed.
        const bool written = i >= 20 && i < 156;
        if (!written) EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
    EXPECT_NE(Bytes(after.begin() + 120, after.begin() + 156), Bytes(before.begin() + 120, before.begin() + 156));
    // The assay panel computes with the new record.
    EXPECT_EQ(std::memcmp(&tab->assayPanel()->params(), after.data(), 192), 0);
}

TEST_F(Vn20Pads, SaveParametersWritesThePageAndFinishWithoutVectorsWritesNothing)
{
    open([&](orvsim::Instrument &in) { orvsim::deviceFiles(in).files["etc/params"] = paramsWithPattern(); });
    const Bytes before = file("etc/params");
    click(button("Pad calibration"));
    auto *w = qobject_cast<VN20PadCalibWizard *>(tab->tool());
    ASSERT_NE(w, nullptr);
    // The first table on this page is the one with the pads and the last one holds the parameters,
    // which is why the search by type takes the last.
    auto *table = w->page(0)->findChildren<QTableWidget *>().last();
    auto *edit = qobject_cast<QLineEdit *>(table->cellWidget(0, 0));
    ASSERT_NE(edit, nullptr);
    edit->setText("7.25");
    clearCommits();
    click(w->button(QWizard::CustomButton2));
    EXPECT_TRUE(log->lines("MAIN").contains("VN20 calibration parameters SAVED."));
    const Bytes saved = file("etc/params");
    // The first cell of the table is the 32-bit float at byte 56. The loop below allows bytes 56
    // to 59 to change and no others.
    EXPECT_FLOAT_EQ(orvsim::le::getF32(saved, 56), 7.25f);
    for (size_t i = 0; i < 192; ++i)
        if (i < 56 || i >= 60) EXPECT_EQ(saved[i], before[i]) << "byte " << i;
    // No pad measured: Finish writes and logs nothing.
    clearCommits();
    log->clear();
    // accept() is the slot QWizard runs on Finish. With no pad measured there is no matrix to
    // compute, so it closes without a write or a success message.
    w->accept();
    EXPECT_TRUE(commits("etc/params").empty());
    EXPECT_TRUE(log->lines("MAIN").isEmpty());
}

// A step of the wizard taken once its instrument is gone says so in one line and
// closes the wizard, without a failure of its own on the console.
TEST_F(Vn20Pads, AStepTakenOnceTheInstrumentIsGoneClosesTheWizard)
{
    open();
    // The tab is destroyed with its connection. This shared pointer keeps the protocol object
    // alive, offline, so wizards can still be built on it.
    const std::shared_ptr<P10Protocol> p10 = tab->p10Protocol();
    sim->dropLine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 5000));
    ASSERT_FALSE(p10->online());
    struct Step {
        const char *name;
        std::function<void(VN20PadCalibWizard &)> take;
    };
    const Step steps[] = {
        {"Stabilization", [](VN20PadCalibWizard &w) { click(w.button(QWizard::CustomButton1)); }},
        {"Save parameters", [](VN20PadCalibWizard &w) { click(w.button(QWizard::CustomButton2)); }},
        {"Measure",
         [](VN20PadCalibWizard &w) {
             auto *table = w.page(0)->findChild<QTableWidget *>("table");
             ASSERT_NE(table, nullptr);
             click(qobject_cast<QPushButton *>(table->cellWidget(0, 3)));
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        log->clear();
        // Graph and parent are null because the tab that owned them is gone. Each step gets a
        // fresh wizard, since the step before closed its own.
        VN20PadCalibWizard w(p10, nullptr, nullptr);
        w.show();
        // The wizard must really be on screen first, otherwise the later wait for it to be hidden
        // would succeed without the step having closed anything.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        step.take(w);
        EXPECT_EQ(log->lines("DEVICES"),
                  QStringList{"Pad calibration stopped: the connection to the instrument was lost."});
        EXPECT_TRUE(log->lines("MAIN").isEmpty()) << log->all().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 2000));
    }
}

// The line goes while a pad is measured: the panel closes the wizard, and the
// calibration says in its one line that it stopped there.
TEST_F(Vn20Pads, ALineLostWhileAPadIsMeasuredSaysTheCalibrationStopped)
{
    open();
    click(button("Pad calibration"));
    QPointer<QWidget> tool = tab->tool();
    auto *w = qobject_cast<VN20PadCalibWizard *>(tool.data());
    ASSERT_NE(w, nullptr);
    auto *table = w->page(0)->findChild<QTableWidget *>("table");
    ASSERT_NE(table, nullptr);
    // Thirty seconds are asked for and one is fed in, so the pad is still being measured when the
    // line drops.
    qobject_cast<QSpinBox *>(table->cellWidget(0, 2))->setValue(30);
    click(qobject_cast<QPushButton *>(table->cellWidget(0, 3)));
    seconds(1);
    log->clear();
    sim->dropLine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 5000));
    testsupport::drain();
    EXPECT_TRUE(tool.isNull());
    // Filtering leaves room for other lines about the lost connection, while the calibration's own
    // line must appear exactly once.
    EXPECT_EQ(log->lines("DEVICES").filter("Pad calibration"),
              QStringList{"Pad calibration stopped: the connection to the instrument was lost."});
}

TEST_F(Vn20Pads, ShownSpectraAreSearchedOnlyWhenThePeakSearchCanTakeThem)
{
    open();
    VN20PadCalibWizard w(tab->p10Protocol(), tab->graph(), tab);
    auto *page = qobject_cast<tst::MeasureEtalonPage *>(w.page(0));
    ASSERT_NE(page, nullptr);
    QVector<int> lines(512, 2);
    // A triangle on a flat background of 2: 100 at channel 100, 400 at 110 and 130 at 119, clear
    // enough for the peak search to find.
    for (int i = 100; i < 120; ++i) lines[i] = 400 - 30 * std::abs(i - 110);
    emit page->showSpectrum(std::make_shared<Spectrum>(lines, 1000, 1000, 0, 0, 0.0f));
    EXPECT_GT(tab->graph()->peaks().count, 0);
    EXPECT_FLOAT_EQ(tab->graph()->spect[tab->graph()->currentSpect].fwhm, 8.0f);
    // An empty spectrum must also clear the peaks of the one before it, or they would stay drawn
    // over nothing.
    emit page->showSpectrum(std::make_shared<Spectrum>(QVector<int>(), 0, 0, 0, 0, 0.0f));
    EXPECT_EQ(tab->graph()->peaks().count, 0);
    emit page->showSpectrum(std::make_shared<Spectrum>(QVector<int>(2048, 5), 1, 1, 0, 0, 0.0f));
    EXPECT_EQ(tab->graph()->peaks().count, 0);
    // The 2048 channels are still shown. Only the peak search is left out, so the list is empty
    // while the graph holds the full spectrum.
    EXPECT_EQ(tab->graph()->spect[tab->graph()->currentSpect].channels, 2048);
}

} // namespace
