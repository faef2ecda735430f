// The BW-3x log exports against a simulated BW-3x: the log files and spectra
// as written (golden files), the spectra read back, and the exports that fail
// or are cancelled leaving no log file that looks complete.
#include "tests/instruments/bw3x_fixture.h"

#include "instruments/bw3x/bw35_data.h"
#include "spectrum/simple_spectrum_serializer.h"
#include "tests/app/modal_driver.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTextStream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

using orvsim::Bw3xSetup;
using orvsim::Bytes;
using orvsim::Fault;
using orvsim::FaultKind;
using orvsim::Instrument;
using testsupport::ModalDriver;
using testsupport::TempDir;

namespace {

// Packed nuclide code: 55 in the low byte, 137 in the next one and bit 17 set above them, 166199
// in all.
const int kCs137Ind = 55 | (137 << 8) | (1 << 17);

std::string golden(const std::string &name) { return testsupport::sourceDir() + "/tests/instruments/data/bw3x/" + name; }

// The file as written equals its golden copy (BW3X_WRITE_GOLDEN=1 writes the copies anew).
void expectGolden(const std::string &path, const std::string &name)
{
    // An empty result stops here, before the golden copy can be written, so a regenerating run
    // cannot replace a good copy with nothing. The assertion ends this helper only; the calling
    // test carries on.
    const std::string written = testsupport::readFile(path);
    ASSERT_FALSE(written.empty()) << path;
    // Any value of the variable counts, even "0". The comparison below then reads back what was
    // just written, so such a run says nothing about the contents: look at the changed copies
    // before keeping them.
    if (std::getenv("BW3X_WRITE_GOLDEN")) testsupport::writeFile(golden(name), written);
    EXPECT_EQ(written, testsupport::readFile(golden(name))) << name;
}

orvsim::P4Position here()
{
    orvsim::P4Position p;
    // The satellite count sits from bit 11 up, here 7. North is bit 0x80; west shows as bit 0x100
    // left clear.
    p.flags = 0x80 | (7u << 11);  // north, west
    // The low 17 bits hold degrees and minutes as ddmm, the bits above them ten-thousandths of a
    // minute: 5130 and 2500 make 51°30' and 0.25 * 60 = 15 seconds.
    p.latitude = 5130u | (2500u << 17);
    p.longitude = 13u | (4567u << 17);
    p.altitude = 120;
    return p;
}

// Exports run from the page's own buttons into a temporary folder. The target is a subfolder of
// it, so a file that escaped the target would land where a test can still look for it.
class Bw3xExports : public bw3xtest::Bw3xTest {
protected:
    void SetUp() override
    {
        bw3xtest::Bw3xTest::SetUp();
        QSettings().setValue("LastSaveLoadDir", QString::fromStdString(dir.path()));
        out = QString::fromStdString(dir.file("out"));
        ASSERT_TRUE(QDir().mkpath(out));
    }
    void TearDown() override
    {
        // A successful export stores its folder under this key, and settings outlive the test, so
        // the key is removed lest the next test start from this one's path.
        QSettings().remove("LastSaveLoadDir");
        bw3xtest::Bw3xTest::TearDown();
    }
    void press(const char *button)
    {
        QPushButton *b = tab->dataPage()->findChild<QPushButton *>(button);
        ASSERT_NE(b, nullptr) << button;
        click(b);
    }
    void setLog(const std::string &name, std::vector<Bytes> entries)
    {
        // Replaces the whole log, oldest entry first; the exports walk it from the other end.
        edit([&](Instrument &in) { in.state<orvsim::P4Records>().logs[name].entries = std::move(entries); });
    }
    std::string inOut(const std::string &name) const { return out.toStdString() + "/" + name; }
    // Sorted by name, so the expected lists hold whatever order the files were written in.
    QStringList files(const QString &folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    TempDir dir;
    QString out;
};

// Three entries but only two spectra: 13 carries none, while 14 keeps its spectrum in spite of a
// result other than 0. The negative temperature puts a sign into the written log.
std::vector<Bytes> stabLog()
{
    orvsim::P4StabFields ok, none, hv;
    ok.id = 12;
    ok.pattern = 0x0018 | 0x0080;
    none.id = 13;
    none.result = 252;
    none.has_spectrum = 0;
    hv.id = 14;
    hv.result = 255;
    hv.temperature = -15;
    return {orvsim::p4StabEntry(ok), orvsim::p4StabEntry(none), orvsim::p4StabEntry(hv)};
}

TEST_F(Bw3xExports, StabLogNewestFirstWithTheSpectraThatWereKept)
{
    ASSERT_TRUE(open());
    setLog("stab", stabLog());
    ModalDriver modal;
    // The answer is queued before the click, because the folder dialog opens and must be answered
    // while the click is still being handled.
    modal.files.push_back(out);
    press("stab_save_btn");
    EXPECT_EQ(modal.dialogs, QStringList{"Choose directory to save stab log"});
    const QString folder = out + "/stab_20000004";
    // No 00000013.spc: that entry has no spectrum, yet it still counts as a log entry.
    EXPECT_EQ(files(folder), (QStringList{"00000012.spc", "00000014.spc", "stab.log"}));
    expectGolden(inOut("stab_20000004/stab.log"), "stab.log");
    expectGolden(inOut("stab_20000004/00000012.spc"), "00000012.spc");
    // The folder the user chose is remembered, not the stab_20000004 made inside it; otherwise
    // each export would start one level deeper.
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), out);

    // Another reader takes the spectrum as it was measured.
    QFile f(folder + "/00000012.spc");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    SimpleSpectrumSerializer s(std::make_shared<Spectrum>());
    in >> s;
    ASSERT_TRUE(s.isOk());
    EXPECT_EQ(s.spectrum()->liveTime(), 119u);
    EXPECT_EQ(s.spectrum()->clockTime(), 120u);
    ASSERT_EQ(s.spectrum()->data().size(), 1024);
    // Channel 100 must come back as 100 % 97 = 3, so a shift by one channel on writing or reading
    // would show.
    EXPECT_EQ(s.spectrum()->data()[100], 100 % 97);
    EXPECT_FLOAT_EQ(s.spectrum()->fwhmCs137(), 8.12f);
}

TEST_F(Bw3xExports, AssayLogWithItsSpectra)
{
    ASSERT_TRUE(open());
    orvsim::P4AssayFields a, b;
    a.id = 30;
    a.position = here();
    b.id = 31;
    // The second entry has another dose and dose unit and no position set, so the golden log
    // covers both forms of the line.
    b.dose = 7.25f;
    b.dose_unit = 2;
    setLog("assay", {orvsim::p4AssayEntry(a), orvsim::p4AssayEntry(b)});
    ModalDriver modal;
    modal.files.push_back(out);
    press("assay_ident_save_btn");
    EXPECT_EQ(modal.dialogs, QStringList{"Choose directory to save assay log"});
    EXPECT_EQ(files(out + "/assay_20000004"), (QStringList{"00000030.spc", "00000031.spc", "assay.log"}));
    expectGolden(inOut("assay_20000004/assay.log"), "assay.log");
}

TEST_F(Bw3xExports, IdentLogBlocksFromBothParts)
{
    Bw3xSetup s;
    s.revision = 0x00000006;  // VN-8: the identification log
    ASSERT_TRUE(open(s));
    orvsim::P4IdentFields f, empty;
    f.id = 40;
    f.position = here();
    f.peaks.resize(2);
    f.peaks[1].channel = 400;
    f.peaks[1].energy = 1460.8f;
    f.peaks[1].flags = -3;
    orvsim::P4IdentNuclide n;
    n.code = kCs137Ind;
    n.amount = 4;
    // Peaks are named by index from 0. This entry has two, so 1 is the changed peak and 4 names
    // none; the export has to cope with both.
    n.peaks = {1, 4};
    orvsim::P4IdentNuclide m = n;
    // Amounts are shown relative to the first nuclide's, so the second stands at 1 against 4.
    m.amount = 1;
    f.nuclides = {n, m};
    empty.id = 41;
    setLog("ident", {orvsim::p4IdentEntry(f), orvsim::p4IdentEntry(empty)});
    orvsim::P4SpectFields sp;
    // The two logs run in parallel: entry i here is the spectrum of entry i in "ident", so both
    // need the same number of entries.
    setLog("ident_spect", {orvsim::p4SpectEntry(sp), orvsim::p4SpectEntry(sp)});
    ModalDriver modal;
    modal.files.push_back(out);
    press("assay_ident_save_btn");
    EXPECT_EQ(files(out + "/ident_20000004"), (QStringList{"00000040.spc", "00000041.spc", "ident.log"}));
    expectGolden(inOut("ident_20000004/ident.log"), "ident.log");
    expectGolden(inOut("ident_20000004/00000040.spc"), "00000040.spc");
}

TEST_F(Bw3xExports, ProfileLogToTheChosenFile)
{
    ASSERT_TRUE(open());
    orvsim::P4SurveyFields a, b;
    a.id = 50;
    a.position = here();
    a.temperature = 215;
    b.id = 51;
    b.num_samples = 5;
    // Samples of one to four digits, so the golden file fixes how values of unequal width are
    // written.
    b.samples = {1, 22, 333, 4444, 7};
    setLog("survey", {orvsim::p4SurveyEntry(a), orvsim::p4SurveyEntry(b)});
    // The profile export writes what the page has read, so the log is read first; without that the
    // save button has nothing to offer.
    press("profile_read_btn");
    const QString path = QString::fromStdString(inOut("profile.log"));
    ModalDriver modal;
    modal.files.push_back(path);
    press("profile_save_btn");
    ASSERT_EQ(modal.fileStarts.size(), 1);
    // Only the suggested name carries the serial number; the file goes to the path picked in the
    // dialog, here profile.log.
    EXPECT_TRUE(modal.fileStarts[0].endsWith("/profile_20000004.log")) << modal.fileStarts[0].toStdString();
    EXPECT_EQ(modal.fileFilters, QStringList{"Log files (*.log)"});
    expectGolden(path.toStdString(), "profile.log");
}

TEST_F(Bw3xExports, UnsafeSerialStaysOneFolderInsideTheChosenOne)
{
    ASSERT_TRUE(open());
    // This reply becomes the serial number in the folder name. Joined unchanged it would give
    // "stab_../x", a path of two parts instead of one folder.
    sim->setHandler(8007, [](Instrument &, const orvsim::Request &) { return orvsim::Reply::ok(orvsim::text("../x", 8)); });
    setLog("stab", stabLog());
    ModalDriver modal;
    modal.files.push_back(out);
    press("stab_save_btn");
    const QStringList made = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(made.size(), 1);
    EXPECT_FALSE(made[0].contains('/'));
    EXPECT_FALSE(made[0].contains(".."));
    EXPECT_TRUE(made[0].startsWith("stab_"));
    EXPECT_TRUE(QFile::exists(out + "/" + made[0] + "/stab.log"));
    // This is where "../x" leads when followed from the target folder.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("x"))));
}

TEST_F(Bw3xExports, FolderThatCannotBeMadeIsToldAndNothingWritten)
{
    ASSERT_TRUE(open());
    setLog("stab", stabLog());
    // A plain file already holding the folder's name makes creating the folder fail.
    ASSERT_TRUE(testsupport::writeFile(inOut("stab_20000004"), "a file where the folder would go"));
    ModalDriver modal;
    modal.files.push_back(out);
    press("stab_save_btn");
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_THAT(modal.boxes[0].text.toStdString(), ::testing::HasSubstr("Could not create the folder"));
    EXPECT_TRUE(waitConsole("nothing was exported"));
    EXPECT_EQ(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
}

TEST_F(Bw3xExports, SpectrumFilesThatFailAreCountedAndTheLogStillWritten)
{
    ASSERT_TRUE(open());
    setLog("stab", stabLog());
    // A directory standing at the spectrum's path makes that one file impossible to open for
    // writing. It also creates the export folder beforehand, so the export must accept a folder
    // that exists.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(inOut("stab_20000004/00000012.spc"))));
    ModalDriver modal;
    modal.files.push_back(out);
    press("stab_save_btn");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(inOut("stab_20000004/stab.log"))));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(inOut("stab_20000004/00000014.spc"))));
    ASSERT_EQ(modal.boxes.size(), 1);
    // The total is 2, not 3: entry 13 has no spectrum to write.
    EXPECT_THAT(modal.boxes[0].text.toStdString(), ::testing::HasSubstr("1 of 2 spectrum files could not be written"));
}

TEST_F(Bw3xExports, IdentificationWithARefusedPartIsLeftOutAndCounted)
{
    Bw3xSetup s;
    s.revision = 0x00000006;
    ASSERT_TRUE(open(s));
    orvsim::P4IdentFields a, b;
    a.id = 60;
    b.id = 61;
    setLog("ident", {orvsim::p4IdentEntry(a), orvsim::p4IdentEntry(b)});
    orvsim::P4SpectFields sp;
    setLog("ident_spect", {orvsim::p4SpectEntry(sp), orvsim::p4SpectEntry(sp)});
    // The newest record's spectrum part (the second request) is refused.
    sim->addFault(Fault{FaultKind::Refuse, 1, 8024, 0, 1});
    ModalDriver modal;
    modal.files.push_back(out);
    press("assay_ident_save_btn");
    EXPECT_EQ(files(out + "/ident_20000004"), (QStringList{"00000060.spc", "ident.log"}));
    const std::string log = testsupport::readFile(inOut("ident_20000004/ident.log"));
    EXPECT_THAT(log, ::testing::StartsWith("60 "));
    // Searches the whole log, so a field value ending in 61 before a space would trip it too.
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("61 ")));
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_THAT(modal.boxes[0].text.toStdString(), ::testing::HasSubstr("1 of 2 ident log entries"));
}

TEST_F(Bw3xExports, CancelLeavesNoLogFileButTheSpectraWritten)
{
    ASSERT_TRUE(open());
    std::vector<Bytes> entries;
    for (uint32_t i = 0; i < 6; ++i) {
        orvsim::P4StabFields f;
        f.id = 70 + i;
        entries.push_back(orvsim::p4StabEntry(f));
    }
    setLog("stab", entries);
    // Entries slow enough that events run after each one, as on a slow line.
    slowEntries();
    const size_t from = mark();
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        // Cancels only after two entries were asked for, so something has been written by then.
        // The timer fires while the export handles events inside the click.
        if (requestsSince(from, 8010).size() < 2) return;
        for (auto *d : tab->dataPage()->findChildren<QProgressDialog *>())
            if (d->isVisible()) d->cancel();
    });
    cancel.start(1);
    ModalDriver modal;
    modal.files.push_back(out);
    press("stab_save_btn");
    cancel.stop();
    const QStringList written = files(out + "/stab_20000004");
    EXPECT_FALSE(written.contains("stab.log")) << "no log file posing as complete";
    EXPECT_GE(written.size(), 2);
    // Where the cancel lands depends on timing, so the count is a range; fewer than 6 proves the
    // export stopped early.
    EXPECT_LT(written.size(), 6);
    EXPECT_TRUE(written.contains("00000075.spc")) << "the newest first";
    EXPECT_TRUE(waitConsole("was cancelled by the user; its log file was not written"));
}

TEST_F(Bw3xExports, UnreadableCountOpensNoDialog)
{
    ASSERT_TRUE(open());
    // Used up by one count request, so the second press below gets a true count of 0.
    sim->addFault(Fault{FaultKind::Refuse, 1, 8009});
    ModalDriver modal;
    press("stab_save_btn");
    EXPECT_TRUE(modal.dialogs.isEmpty());
    EXPECT_TRUE(waitConsole("Stab log reading error!"));
    // An empty log: nothing to save.
    setLog("stab", {});
    press("stab_save_btn");
    EXPECT_TRUE(modal.dialogs.isEmpty());
}

} // namespace
