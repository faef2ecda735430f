// The exports of the VN-16 and VN-17 "Stored data" pages against golden files, the
// quirks their readers rely on, the outside CSV reader, and every way an export
// can fail or be stopped.
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/vn16_data_fixture.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#ifndef ORVANE_GOLDEN_DIR
#error "ORVANE_GOLDEN_DIR names the golden files"
#endif

namespace {

using namespace vn16test;
using testing::ElementsAre;
using testing::HasSubstr;

// A zone one hour east of UTC for the files written in local time.
class EastZone : public storedpagetest::FixedZone {
public:
    // In a POSIX zone string the sign counts hours from local time back to UTC, so "CET-1" lies
    // east. No summer-time part follows, so the offset is one hour all year: a log record stamped
    // 0 comes out as 01/01/1970 01:00:00.
    EastZone() : FixedZone("CET-1") {}
};

// The macro is joined to "/" at compile time, so it must be a string literal. The name may carry a
// subfolder, as in "survey/survey.dat".
QString golden(const QString &name) { return QStringLiteral(ORVANE_GOLDEN_DIR "/") + name; }

using storedpagetest::filesUnder;
using storedpagetest::lines;

// Each test gets a directory of its own, answers the dialogs through save() and then reads the
// files below root(). What save() saw of boxes and dialogs stays in the members for the checks.
class Vn16Export : public DataPage {
protected:
    void SetUp() override
    {
        DataPage::SetUp();
        dir = std::make_unique<testsupport::TempDir>();
    }
    void TearDown() override
    {
        // The base closes down while the export directory still exists; only then is the directory
        // object destroyed.
        DataPage::TearDown();
        dir.reset();
    }
    QString chosen() const { return QString::fromStdString(dir->path()); }
    // The export makes its own folder, named by prefix(), inside the directory the operator picks.
    // Files are therefore looked for here, while the remembered directory is compared with
    // chosen().
    QString root() const { return chosen() + QLatin1Char('/') + prefix(); }

    // Presses a save button with the directory and (when asked) the order answered.
    void save(const char *button, const QString &order = QString(), const QString &where = QString())
    {
        // The dialogs open and are answered inside click(), so the driver has to be alive and
        // fully scripted before the button is pressed.
        testsupport::ModalDriver driver;
        driver.files.push_back(where.isEmpty() ? chosen() : where);
        // Exports that are given no order here, such as identify and calib, must not find an
        // unused answer in the script.
        if (!order.isEmpty()) driver.inputs.push_back(order);
        driver.answers = {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
        click(button);
        // Copied out because the driver ends with this function. Each call replaces the lists, so
        // a test sees the boxes and dialogs of its last save alone.
        boxes = driver.boxes;
        dialogs = driver.dialogs;
    }

    // The records of the golden files.
    void goldenRecords()
    {
        // Most kinds get one ordinary record and one at the edge: no peaks, a time of 0, a text
        // with separators, a pattern with all its bits set, a second without a position. Changing
        // any value here changes the golden files as well as the lines spelled out in the tests.
        handheld([](orvsim::HandheldState &h) {
            vn16::addSurvey(h.store, 42, survey(1600000000, 3, 1));
            vn16::Survey r = survey(1600000100, 2, 2);
            vn16::addSurvey(h.store, 43, r);
            vn16::addIdentify(h.store, 5, identification(kT0));
            vn16::Identify none = identification(kT0 + 60);
            // With both lists empty the export still has to write their two headings, one right
            // under the other.
            none.peaks.clear();
            none.nuclides.clear();
            vn16::addIdentify(h.store, 6, none);
            vn16::Assay a = assay(kT0);
            // Above 2147483647, the largest signed 32-bit value, yet within unsigned range. Read
            // as signed it would print as -1294967296, so the .spc check for "3000000000" catches
            // a wrong type.
            a.s1024.liveTime = 3000000000ull;
            vn16::addAssay(h.store, 3, a);
            vn16::Assay empty = assay(kT0 + 1);
            empty.components = {{"Thorium2", "ppm", 12.25f, 1.5f, 0}};
            vn16::addAssay(h.store, 4, empty);
            vn16::addLog(h.store, 1, {0, "Device started"});
            // The text holds both the separator and quotes, so the field must be quoted and its
            // inner quotes doubled to survive in a semicolon file.
            vn16::addLog(h.store, 2, {kT0, "HV 815; gain \"fine\""});
            vn16::addCalib(h.store, 8, {86400, "Energy calibration: Cs-137 at 661.7 keV"});
            vn16::Expanded e = expanded();
            vn16::addStab(h, 17, stabRun(kT0), &e);
            vn16::Stab other = stabRun(kT0 + 3600);
            // A result of -10 leaves the result cell empty in stab.dat, and the eleven bits of
            // 0x7FF bring out all eleven pattern texts in one row.
            other.result = -10;
            other.pattern = 0x7FF;
            vn16::addStab(h, 18, other);
            // 8530 answers 17 and refuses 18.
            h.indexed[{8530, 18}] = vn16::expandedSpectrum(e);
            // The last argument says whether the second has a position. Record 16 has none and
            // must show dashes; record 17 follows one second later with one.
            vn16::addOneSecond(h.store, 16, oneSecond(kT0 - 1, false));
            vn16::addOneSecond(h.store, 17, oneSecond(kT0, true));
            vn16::addEnergy(h.store, 16, energy(kT0 - 1, false));
            vn16::addEnergy(h.store, 17, energy(kT0, true));
        });
    }
    void saveAll()
    {
        // The fault lets the first 8530 request through and refuses the next. It lands on record
        // 18 only because the stabilization export below runs in ascending order; descending order
        // would refuse 17 and lose the spectrum file that the tests read.
        sim->addFault({orvsim::FaultKind::Refuse, 1, 8530, 0, 1});
        save("btn_save_survey", "Ascending order");
        save("btn_save_ident");
        save("btn_save_assay", "Descending order");
        save("btn_save_logs", "Ascending order");
        save("btn_save_calib");
        save("btn_save_stab", "Ascending order");
        if (vn17()) save("btn_save_1s");
    }

    std::unique_ptr<testsupport::TempDir> dir;
    // Boxes of the latest save() only, in the order they appeared.
    QList<testsupport::BoxSeen> boxes;
    QStringList dialogs;
};

// ---- Golden files ---------------------------------------------------------------------------

TEST_P(Vn16Export, EveryLogMatchesItsGoldenFiles)
{
    // Set before any file is written, so the local times in the logs match the golden files
    // whatever zone the machine runs in.
    EastZone zone;
    goldenRecords();
    ASSERT_TRUE(open());
    saveAll();
    const QStringList files = filesUnder(root());
    // ORVANE_WRITE_GOLDEN=1 writes the VN-17's files as the new golden files.
    if (vn17() && qEnvironmentVariableIsSet("ORVANE_WRITE_GOLDEN")) {
        // The VN-17 can supply the golden files for both models, since its export holds everything
        // the VN-16 writes plus two more folders. The list file closes at the end of this block,
        // before it is read back below.
        QFile list(golden(QStringLiteral("files.txt")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write((files.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        for (const QString &f : files) {
            QDir().mkpath(QFileInfo(golden(f)).path());
            // QFile::copy does not overwrite and makes no folders, so the path is created and the
            // old file removed first.
            QFile::remove(golden(f));
            ASSERT_TRUE(QFile::copy(root() + QLatin1Char('/') + f, golden(f)));
        }
    }
    // After a writing run the comparison is against what was just written. A changed format then
    // shows as a difference in the golden files, not as a failure here.
    QStringList want = lines(readAll(golden(QStringLiteral("files.txt"))));
    // The lookahead keeps names that do not begin with the two VN-17 folders: "survey/survey.dat"
    // stays, "energy/energy_detail.csv" goes. What remains must be the same bytes on both models.
    if (!vn17()) want = want.filter(QRegularExpression(QStringLiteral("^(?!spectra_1s/|energy/)")));
    EXPECT_EQ(files, want);
    // The contents are compared as a plain truth value, so a failure names the file and does not
    // print two whole files.
    for (const QString &f : files)
        EXPECT_TRUE(readAll(root() + QLatin1Char('/') + f) == readAll(golden(f))) << f.toStdString();
}

// The expected text stands in the code here, so a wrong value that found its way into rewritten
// golden files still fails.
TEST_P(Vn16Export, TheExampleLinesOfTheFilesStand)
{
    EastZone zone;
    goldenRecords();
    ASSERT_TRUE(open());
    saveAll();
    const QStringList surveyLines = lines(readAll(root() + "/survey/survey.dat"));
    ASSERT_GE(surveyLines.size(), 4);
    EXPECT_EQ(surveyLines[0], "ID;Time;Flags;Gamma Total;Dose;Dose rate");
    // 1600000000 is 12:26:40 UTC. Survey times stay in UTC despite the zone set above, and each
    // measured second of record 42 has a line of its own.
    EXPECT_TRUE(surveyLines[1].startsWith("42;09/13/2020 12:26:40;"));
    EXPECT_TRUE(surveyLines[2].startsWith("42;09/13/2020 12:26:41;"));
    EXPECT_TRUE(surveyLines[3].startsWith("42;09/13/2020 12:26:42;"));
    // From the fifth cell on a line holds the dose and the dose rate. The three lines of record 42
    // are followed by the first of record 43, so the two lines compared come from different
    // records.
    EXPECT_NE(surveyLines[1].section(';', 4), surveyLines[4].section(';', 4)) << "each record with its own unit";

    const QByteArray ident = readAll(root() + "/identify/identify.dat");
    EXPECT_THAT(ident.toStdString(), HasSubstr("         Channel:512.3 Energy:661.7 Fwhm: 7.50% Area: 1235 \n"));
    EXPECT_THAT(ident.toStdString(), HasSubstr("      Spectrum 255: CT:11 LT:10\n"));
    // This is record 6, whose nuclides and peaks were cleared: the headings stay and the blank
    // line still ends the record.
    EXPECT_THAT(ident.toStdString(), HasSubstr("      Identify nuclides:\n      Found peaks:\n\n"));
    EXPECT_TRUE(ident.startsWith("6 ") && ident.contains("\n5 ")) << "the last id first";

    const QByteArray assays = readAll(root() + "/assay/assay.dat");
    EXPECT_THAT(assays.toStdString(), HasSubstr("      Method name: Soil\n      Assay results:\n"
                                                "              K 1.50000 +/- 0.25000 %\n"
                                                "              U < 2.10000  ppm\n\n"));
    EXPECT_THAT(assays.toStdString(), HasSubstr("         Thorium2 12.25000 +/- 1.50000 ppm\n"));

    // Log times are local: kT0 is 10:26:53 here and 09:26:53 in stab.dat. The second text comes
    // back quoted with its inner quotes doubled.
    EXPECT_EQ(lines(readAll(root() + "/logs.dat")),
              QStringList({"ID;Time;Text", "1;01/01/1970 01:00:00;Device started",
                           "2;03/14/2024 10:26:53;\"HV 815; gain \"\"fine\"\"\""}));
    // 86400 seconds are one day after the epoch, and the zone adds the hour.
    EXPECT_EQ(lines(readAll(root() + "/calib.dat"))[1], "8;01/02/1970 01:00:00;Energy calibration: Cs-137 at 661.7 keV");

    const QStringList stab = lines(readAll(root() + "/stab/stab.dat"));
    ASSERT_EQ(stab.size(), 3);
    EXPECT_EQ(stab[1], "17;03/14/2024 09:26:53;Ok;found U,Th, stab Th;512.3;511.8;812;815;0.9987;1.0012");
    // Cells 2 and 3 are the result and the pattern. The leading semicolon means that the result is
    // empty for -10.
    EXPECT_EQ(stab[2].section(';', 2, 3),
              ";found U,Th, found Th, found U, found CS, found K, stab Th, stab U, stab CS, stab K, found FU, stab FU");

    // .spc files: live time first, in full; counts; the trailer.
    const QStringList spc1500 = lines(readAll(root() + "/stab/spectrum_1500_id_17.spc"));
    // Two lines of times, 1500 counts and the trailer make 1503. The same sum gives 1027 lines for
    // 1024 channels and 259 for 256.
    ASSERT_EQ(spc1500.size(), 1503);
    EXPECT_EQ(spc1500[0], "3000000000");
    EXPECT_EQ(spc1500[1], "3000500000");
    EXPECT_EQ(spc1500[1502], "7.60 0.000000 2.000000 0.000000");
    EXPECT_FALSE(QFileInfo::exists(root() + "/stab/spectrum_1500_id_18.spc")) << "8530 has no answer for 18";
    const QStringList spc1024 = lines(readAll(root() + "/assay/spectrum_1024_id_3.spc"));
    ASSERT_EQ(spc1024.size(), 1027);
    EXPECT_EQ(spc1024[0], "3000000000");
    // The count of channel 0, which follows the two lines of times.
    EXPECT_EQ(spc1024[2], "5");
    EXPECT_EQ(spc1024[1026], "7.12 0.000000 3.000000 0.000000");
    const QByteArray raw = readAll(root() + "/identify/spectrum_1024_id_5.spc");
    // Checked on the raw bytes, because a second line end after the trailer would make endsWith
    // fail.
    EXPECT_TRUE(raw.endsWith("7.51 0.123456 2.987654 0.001234\n")) << "one line end after the trailer";
    EXPECT_EQ(lines(readAll(root() + "/identify/spectrum_256_id_5.spc")).size(), 259);
    EXPECT_EQ(lines(readAll(root() + "/identify/spectrum_256_id_5.spc"))[0], "1500000")
        << "the 256-channel file has the 1024 spectrum's times";

    // The VN-16 has no one-second or energy files, so its checks end here.
    if (!vn17()) return;
    const QStringList list = lines(readAll(root() + "/spectra_1s/1s_spectra.csv"));
    // The commas between longitude and altitude, the spelling of the header and the closing
    // semicolon are all part of the expected text. Rows start with the last id, and a missing
    // position leaves dashes in place of the values.
    EXPECT_EQ(list, QStringList({"ID;Time;Latitude;Longitude,Altitude[m];satelittes;RTC Time;",
                                 "17;03/14/2024 09:26:53;49.19506073;16.60683632,275.3;7;03/14/2024 09:26:54;",
                                 "16;03/14/2024 09:26:52;-;-,-;-;03/14/2024 09:26:53;"}));
    // A second without a fix has the header's cells, so its RTC time stays under "RTC Time".
    for (const QString &row : list) EXPECT_EQ(row.count(';'), list.front().count(';')) << row.toStdString();
    // The time names the file, its colons replaced: a memory stick cannot hold them.
    const QString linear = root() + "/spectra_1s/spectrum1024_17_03. 14.2024 09_26_53.spc";
    // The space after the month belongs to this name; the 256-channel file of the same second is
    // written without it.
    ASSERT_TRUE(QFileInfo::exists(linear));
    const QStringList s1 = lines(readAll(linear));
    EXPECT_EQ(s1.size(), 1003) << "the block's 1000 channels, not the 476 at the record's end";
    EXPECT_EQ(s1.last(), "7.50 0 3 0");
    EXPECT_TRUE(QFileInfo::exists(root() + "/spectra_1s/spectrum256_17_03.14.2024 09_26_53.spc"));
    const QStringList detail = lines(readAll(root() + "/energy/energy_detail.csv"));
    // Two records with two energies each, one line per energy and no header line.
    ASSERT_EQ(detail.size(), 4);
    EXPECT_EQ(detail[0], "2024.03.14 09:26:53;   123; 661.657;0;49.19506073;16.60683632;275.3;7;2024.03.14 09:26:54;");
    EXPECT_EQ(detail[1], "2024.03.14 09:26:53;    -4;  32.500;2;49.19506073;16.60683632;275.3;7;2024.03.14 09:26:54;");
    // Record 16 has no position: four dashes keep the cells filled, so the RTC time stays in the
    // same column as in the lines above.
    EXPECT_EQ(detail[2].section(';', 4, 8), "-;-;-;-;2024.03.14 09:26:53");
    // The last number is the sum of the counts, here 1 to 1000, which gives 500500.
    EXPECT_EQ(lines(readAll(root() + "/spectra_1s/debug_1s_spectra.csv"))[0],
              QStringLiteral("17 %1 %2").arg(kT0).arg(1000 * 1001 / 2));
    // The last number is how many energies the record holds, matching the two lines each has in
    // energy_detail.csv.
    EXPECT_EQ(lines(readAll(root() + "/spectra_1s/debug_energy.csv")),
              QStringList({QStringLiteral("17 %1 2").arg(kT0), QStringLiteral("16 %1 2").arg(kT0 - 1)}));
}

TEST_P(Vn16Export, SemicolonFilesReadBackThroughTheCsvDriver)
{
    EastZone zone;
    goldenRecords();
    ASSERT_TRUE(open());
    saveAll();
    // This GDAL's CSV driver takes the separator from the first line (SEPARATOR is
    // one of its creation options only): a line of semicolons reads as such. The
    // header of 1s_spectra.csv mixes in a comma, so it reads as comma-separated;
    // only its rows are counted.
    struct Case {
        const char *file;
        int features;
        const char *field;  // a field text the reader must see whole
        bool headers;
    };
    // Feature counts leave out the header: survey.dat has 3 + 2 measured seconds, so 5. The two
    // escaped bytes are the micro sign in UTF-8. The log text must come back with single quotes
    // marks and its semicolon, which shows that the reader undoes the quoting.
    std::vector<Case> cases = {{"survey/survey.dat", 5, "Dose rate (String) = 9.10000 \xc2\xb5R/hr", true},
                               {"logs.dat", 2, "Text (String) = HV 815; gain \"fine\"", true},
                               {"calib.dat", 1, "Calibration (String) = Energy calibration: Cs-137 at 661.7 keV", true},
                               {"stab/stab.dat", 2, "Pattern (String) = found U,Th, stab Th", true}};
    if (vn17()) {
        // Without a header GDAL names the columns field_1, field_2 and so on. The two spaces
        // before 661.657 are the one ogrinfo prints and the padding of the value itself.
        cases.push_back({"energy/energy_detail.csv", 4, "field_3 (String) =  661.657", false});
        cases.push_back({"spectra_1s/1s_spectra.csv", 2, "Feature Count: 2", true});
    }
    for (const Case &c : cases) {
        QString out;
        const QString path = root() + QLatin1Char('/') + QLatin1String(c.file);
        // The "CSV:" prefix makes GDAL use its CSV driver even for names ending in .dat, which it
        // would not take for CSV by the extension.
        ASSERT_EQ(runTool("ogrinfo", {"-ro", "-al", "-oo", c.headers ? "HEADERS=YES" : "HEADERS=NO", "CSV:" + path},
                          &out),
                  0)
            << c.file << out.toStdString();
        EXPECT_THAT(out.toStdString(), HasSubstr(QStringLiteral("Feature Count: %1").arg(c.features).toStdString()))
            << c.file;
        EXPECT_THAT(out.toStdString(), HasSubstr(c.field)) << c.file;
    }
}

// ---- The order and the folder ----------------------------------------------------------------

TEST_P(Vn16Export, OrderQuestionDecidesWhereTheListStarts)
{
    handheld([](orvsim::HandheldState &h) {
        for (uint32_t id : {5u, 6u, 7u}) vn16::addLog(h.store, id, {kT0, "line"});
    });
    ASSERT_TRUE(open());
    const struct {
        QString answer;
        QStringList ids;
    } cases[] = {{"Ascending order", {"5", "6", "7"}}, {"Descending order", {"7", "6", "5"}}};
    for (const auto &c : cases) {
        save("btn_save_logs", c.answer);
        QStringList ids;
        // The header line is skipped and the first cell of each row is its id. The second round
        // writes over the file of the first, so its ids also show that old rows do not remain.
        for (const QString &l : lines(readAll(root() + "/logs.dat")).mid(1)) ids << l.section(';', 0, 0);
        EXPECT_EQ(ids, c.ids) << c.answer.toStdString();
        EXPECT_THAT(dialogs, testing::Contains(QString("Export list order")));
    }
    // The remembered path is the directory the operator picked, without the folder the export made
    // inside it.
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), chosen());

    // Cancel ends the export there: nothing read, the earlier file as it was.
    const QByteArray before = readAll(root() + "/logs.dat");
    // Marks the place in the request log, so that prepared() below counts only transfers made
    // after it. Kind 5 is the system log.
    const size_t from = requestCount();
    save("btn_save_logs", testsupport::ModalDriver::kCancel);
    EXPECT_THAT(dialogs, testing::Contains(QString("Export list order")));
    EXPECT_TRUE(prepared(5, from).empty());
    EXPECT_EQ(readAll(root() + "/logs.dat"), before);
}

TEST_P(Vn16Export, NoDirectoryChosenMakesNothing)
{
    handheld([](orvsim::HandheldState &h) { vn16::addLog(h.store, 1, {kT0, "line"}); });
    // A known value is stored first, so the test can tell "left alone" from "overwritten with an
    // empty path".
    QSettings().setValue("LastSaveLoadDir", "/nowhere/else");
    ASSERT_TRUE(open());
    const size_t from = requestCount();
    // save() cannot be used here: it takes an empty path to mean the temporary directory. The
    // empty answer stands for a dialog closed without a choice.
    testsupport::ModalDriver driver;
    driver.files.push_back(QString());
    click("btn_save_logs");
    EXPECT_TRUE(filesUnder(chosen()).isEmpty());
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), "/nowhere/else");
    EXPECT_TRUE(prepared(5, from).empty());
}

TEST_P(Vn16Export, HostileOrShortSerialNumbers)
{
    handheld([](orvsim::HandheldState &h) { vn16::addLog(h.store, 1, {kT0, "line"}); });
    ASSERT_TRUE(open());
    // The two models are given serial numbers with different first letters.
    const QString lead = vn17() ? "J" : "F";
    const struct {
        std::string serial;
        QString folder;  // empty: refused
    } cases[] = {{(lead + "12/../x").toStdString(), QString(vn17() ? "vn17_" : "vn16_") + "_._x"},
                 {(lead + "123..\x01").toStdString(), QString(vn17() ? "vn17_" : "vn16_") + "_._"},
                 {(lead + "123").toStdString(), QString()},
                 {"", QString()}};
    for (const auto &c : cases) {
        serial(c.serial);
        // The empty case also leaves one 8007 request without an answer.
        if (c.serial.empty()) sim->addFault({orvsim::FaultKind::Silence, 1, 8007});
        testsupport::LogCapture log;
        const size_t from = requestCount();
        save("btn_save_logs", "Ascending order");
        if (c.folder.isEmpty()) {
            EXPECT_TRUE(filesUnder(chosen()).isEmpty()) << c.serial;
            EXPECT_TRUE(prepared(5, from).empty()) << "no download before the folder is made";
            ASSERT_EQ(boxes.size(), 1) << c.serial;
            EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr("serial number")) << c.serial;
        } else {
            EXPECT_EQ(filesUnder(chosen()), QStringList({c.folder + "/logs.dat"})) << c.serial;
        }
        // The checks list everything under the chosen directory, so a file from one case would
        // spoil the next. The directory is made again because the following save needs it.
        QDir(chosen()).removeRecursively();
        QDir().mkpath(chosen());
    }
}

TEST_P(Vn16Export, FolderThatCannotBeMadeStopsBeforeAnyDownload)
{
    handheld([](orvsim::HandheldState &h) { vn16::addSurvey(h.store, 1, survey(kT0, 2)); });
    ASSERT_TRUE(open());
    // A file stands where the folder would go.
    QFile blocker(root());
    // Opening for writing creates an empty file, and no directory can be made at a path a file
    // holds. This works whatever rights the test runs with.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    testsupport::LogCapture log;
    const size_t from = requestCount();
    save("btn_save_survey", "Ascending order");
    EXPECT_TRUE(prepared(3, from).empty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Export");
    EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr("Could not create the folder"));
    EXPECT_THAT(log.lines("DEVICES").join("|").toStdString(), HasSubstr("Could not create the folder"));
}

TEST_P(Vn16Export, FileThatCannotBeWrittenEndsTheExportAndIsTold)
{
    handheld([](orvsim::HandheldState &h) {
        vn16::addIdentify(h.store, 1, identification(kT0));
        vn16::addIdentify(h.store, 2, identification(kT0));
    });
    ASSERT_TRUE(open());
    // A folder where the second record's first spectrum file would go.
    ASSERT_TRUE(QDir().mkpath(root() + "/identify/spectrum_1024_id_1.spc"));
    // This export starts with the last id, so record 2 is written first and the blocked name
    // belongs to the second record.
    save("btn_save_ident");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Export");
    EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr("spectrum_1024_id_1.spc"));
    // One record was already exported by then, but a failed write leaves no text file. A cancelled
    // export is different and keeps what it had.
    EXPECT_FALSE(QFileInfo::exists(root() + "/identify/identify.dat")) << "no file posing as a whole export";
}

// ---- Stopping and re-entry ---------------------------------------------------------------------

TEST_P(Vn16Export, CancelAfterTheSecondRecordKeepsTwo)
{
    handheld([](orvsim::HandheldState &h) {
        // One measured second per record, so each record is exactly one line in survey.dat.
        for (uint32_t id = 1; id <= 5; ++id) vn16::addSurvey(h.store, id, survey(kT0 + id, 1));
    });
    ASSERT_TRUE(open());
    showTab("tab_survey");
    testsupport::LogCapture log;
    // Set before the click, because the whole read runs inside it.
    cancelAfterRecord(2);
    click("btn_read_survey");
    // The page reads from the last id down, so the two records kept are 5 and 4. The ascending
    // export further on keeps 1 and 2.
    EXPECT_EQ(column("table_survey_records", 0), QStringList({"5", "4"}));
    EXPECT_EQ(log.lines("DEVICES").count("Retrieving survey log canceled by user"), 1);
    EXPECT_TRUE(w("btn_read_survey")->isEnabled());

    log.clear();
    // The save needs a cancel of its own, and the cleared log makes the count of its message start
    // from zero.
    cancelAfterRecord(2);
    save("btn_save_survey", "Ascending order");
    const QStringList got = lines(readAll(root() + "/survey/survey.dat"));
    ASSERT_EQ(got.size(), 3) << "the header and two records";
    EXPECT_TRUE(got[2].startsWith("2;"));
    EXPECT_EQ(log.lines("DEVICES").count("Saving survey log canceled by user"), 1);
}

TEST_P(Vn16Export, SecondSaveDuringAnExportIsIgnored)
{
    handheld([](orvsim::HandheldState &h) {
        for (uint32_t id = 1; id <= 4; ++id) vn16::addSurvey(h.store, id, survey(kT0 + id, 2));
    });
    ASSERT_TRUE(open());
    save("btn_save_survey", "Ascending order");
    // An undisturbed export serves as the reference for the one that is interrupted below.
    const QByteArray once = readAll(root() + "/survey/survey.dat");
    // A QPointer turns null if the page is destroyed, so the callback can check it before touching
    // any button.
    QPointer<QWidget> p = page;
    // Stays at -1 if the callback does not run at all, which fails the test too; 0 means that
    // another dialog was on top.
    int dialogsDuring = -1;
    afterRecord(2, [this, p, &dialogsDuring] {
        if (!p) return;
        // The button as the operator would press it, and the slot itself.
        w<QPushButton>("btn_save_survey")->click();
        // click() does nothing on a disabled button, so the slot is also called by name to show
        // that it refuses re-entry by itself.
        QMetaObject::invokeMethod(p, "on_btn_save_survey_clicked");
        dialogsDuring = QApplication::activeModalWidget() == frame->progressDialog() ? 1 : 0;
    });
    const size_t from = requestCount();
    save("btn_save_survey", "Ascending order");
    EXPECT_EQ(dialogsDuring, 1) << "no second export asked for its folder";
    EXPECT_EQ(readAll(root() + "/survey/survey.dat"), once);
    // Four records, four transfers: the extra presses fetched nothing, and the outer export did
    // not start over.
    EXPECT_EQ(prepared(3, from).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Models, Vn16Export, kModels, modelName);

} // namespace
