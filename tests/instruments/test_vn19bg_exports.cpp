// The exports of the VN-19BG "Stored data" page against golden files with either
// delimiter, read back by GDAL's CSV reader; the .spc spectra, the export folder
// (unsafe and short serial numbers, a folder that cannot be made), the order, the
// change flag, refused records and a cancel.
#include "tests/instruments/vn19bg_fixture.h"

#include "tests/support/temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#ifndef ORVANE_GOLDEN_DIR
#error "ORVANE_GOLDEN_DIR names the golden files"
#endif

using namespace vn19bgtest;
using orvsim::TxFault;
using orvsim::TxStep;
using ::testing::HasSubstr;

namespace {

// The macro must expand to a string literal, because it is joined with "/" at compile time.
QString golden(const QString &name) { return QStringLiteral(ORVANE_GOLDEN_DIR "/") + name; }

using storedpagetest::filesUnder;
using storedpagetest::lines;

class Vn19bgExport : public Vn19bgTest {
protected:
    // The zone is set before the page opens, as the exported times depend on it. The chosen folder
    // is made here because the page is expected to create its own folder below it, not the chosen
    // one itself.
    void SetUp() override
    {
        zone = std::make_unique<storedpagetest::FixedZone>("EST5");
        Vn19bgTest::SetUp();
        dir = std::make_unique<testsupport::TempDir>();
        QDir().mkpath(chosen());
    }
    // The page goes first, while its folder and zone still exist; the temporary folder and the
    // zone follow.
    void TearDown() override
    {
        Vn19bgTest::TearDown();
        dir.reset();
        zone.reset();
    }
    // The chosen folder lies one level below the temporary one, so that a file written outside it
    // would turn up beside it and still be cleaned away.
    QString chosen() const { return QString::fromStdString(dir->path()) + QStringLiteral("/chosen"); }
    // The folder the page makes for the fixture's usual serial number. Tests that open with
    // another serial must not use root() or file().
    QString root() const { return chosen() + QStringLiteral("/vn19bg_4567"); }
    QByteArray file(const QString &name) const { return storedpagetest::readAll(root() + QLatin1Char('/') + name); }

    // Presses a save button with the directory and the order answered.
    void save(const char *button, const QString &order = QStringLiteral("Ascending order"))
    {
        testsupport::ModalDriver driver;
        driver.files.push_back(chosen());
        driver.inputs.push_back(order);
        // Three Ok answers are held ready for message boxes that may follow; most exports here
        // open none.
        driver.answers = {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
        click(button);
        // The texts are kept after the driver is gone. The folder and order dialogs do not appear
        // in them, so an export without a message leaves boxes empty.
        boxes = driver.texts();
    }
    void saveAll()
    {
        showData("tab_logs");
        save("btn_save_logs");
        showData("tab_stab");
        save("btn_save_stab");
        showData("tab_survey");
        save("btn_save_survey");
    }

    // The records of the golden files.
    static void goldenRecords(orvsim::HandheldState &h)
    {
        // Time 0 is the epoch, which in the fixed zone falls on the last evening of 1969.
        vn19bg::addLog(h.store, 1, {0, "Device started"});
        // The text holds a semicolon, a comma and quotes, so it needs quoting under either
        // delimiter.
        vn19bg::addLog(h.store, 2, {kT0, "HV 815; gain \"fine\", ok"});
        vn19bg::addStab(h.store, 31, stabRun(kT0, 0));
        vn19bg::Stab other = stabRun(kT0 + 3600000, 4);
        other.result = 0;
        other.pattern = 0x7FF;
        // This value returns as the 99.50 in the trailer of the record's spectra.
        other.fwhm = 99.5f;
        vn19bg::addStab(h.store, 32, other);
        vn19bg::addSurvey(h.store, 11, survey(kT0));
        vn19bg::addSurvey(h.store, 12, survey(kT0 + 1000)); // the same dose rates: flag 0
        // The third survey has no position and mixes very small with very large numbers, which
        // puts the number formats of the list to the test.
        vn19bg::Survey third = survey(kT0 + 2000, 0.0000125f, false);
        third.beta = 12345678.0f;
        third.detectors[4].unit = 2; // the unit column takes E's
        // Detector C gets a unit other than E's, so a column filled from the wrong detector would
        // differ from the golden file.
        third.detectors[2].unit = 1;
        vn19bg::addSurvey(h.store, 13, third);
    }

    std::unique_ptr<storedpagetest::FixedZone> zone;
    std::unique_ptr<testsupport::TempDir> dir;
    QStringList boxes;
};

// The parameter is the delimiter setting itself: 0 is the semicolon and 1 the comma.
class Vn19bgGolden : public Vn19bgExport, public ::testing::WithParamInterface<int> {};

TEST_P(Vn19bgGolden, TheThreeExportsWriteTheGoldenFiles)
{
    const int delimiter = GetParam();
    QSettings().setValue("Application/Export/Delimiter", delimiter);
    ASSERT_TRUE(open(goldenRecords));
    saveAll();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    const QString set = delimiter == 0 ? QStringLiteral("semicolon") : QStringLiteral("comma");
    const QStringList written = filesUnder(root());
    // ORVANE_WRITE_GOLDEN=1 writes these files as the new golden files.
    if (qEnvironmentVariableIsSet("ORVANE_WRITE_GOLDEN")) {
        // The old set is removed first: QFile::copy does not overwrite a file, and a golden file
        // that is no longer exported would otherwise stay behind. In such a run the comparison
        // below sets the files against their own copies, so it proves nothing until the test runs
        // without the variable.
        QDir(golden(set)).removeRecursively();
        for (const QString &f : written) {
            // QFile::copy does not create folders, so the one for each file is made before it.
            QDir().mkpath(QFileInfo(golden(set + "/" + f)).path());
            ASSERT_TRUE(QFile::copy(root() + "/" + f, golden(set + "/" + f)));
        }
    }
    // The names are compared first, so a missing or an additional file fails even when the
    // contents of the others agree.
    EXPECT_EQ(written, filesUnder(golden(set)));
    for (const QString &f : written)
        EXPECT_TRUE(file(f) == storedpagetest::readAll(golden(set + "/" + f))) << f.toStdString();
    // Three lists, two stabilisation records with two spectra each, and three surveys with five
    // spectra each: 22 files.
    EXPECT_EQ(written.size(), 3 + 4 + 15);
    // Every export keeps the folder chosen.
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), chosen());
    // The lines as the files' layouts have them: the survey header, a first
    // record's line ending in its delimiter, the flags of each record.
    const QString d = delimiter == 0 ? ";" : ",";
    const QStringList survey = lines(file("survey/survey.csv"));
    ASSERT_EQ(survey.size(), 4);
    EXPECT_EQ(survey[0],
              QStringList({"Record_ID", "Time", "Flags", "Beta", "Dose rate A", "Dose rate B", "Dose rate C",
                           "Dose rate D", "Dose rate E", "nGy/hr", "Latitude", "Longitude", "Altitude", "Satellites"})
                  .join(d));
    // A line that ends in its delimiter splits into one more, empty, field at the end; the index 2
    // used below is not affected.
    EXPECT_TRUE(survey[1].endsWith(d));
    EXPECT_EQ(survey[2].split(d).value(2), "0");
    EXPECT_EQ(survey[1].split(d).value(2), "1");
    // The two bytes are the micro sign in UTF-8, so the file must not be written in a one-byte
    // encoding.
    EXPECT_THAT(file("survey/survey.csv").toStdString(), HasSubstr("\xc2\xb5R"));
}

INSTANTIATE_TEST_SUITE_P(Delimiters, Vn19bgGolden, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &i) { return i.param == 0 ? "Semicolon" : "Comma"; });

TEST_F(Vn19bgExport, GdalReadsTheListsWithEitherDelimiter)
{
    ASSERT_TRUE(open(goldenRecords));
    // Both passes export into the same folder with the page left open. The second must replace the
    // files: if it appended to them, the feature counts would not hold.
    for (int delimiter : {0, 1}) {
        SCOPED_TRACE(delimiter);
        QSettings().setValue("Application/Export/Delimiter", delimiter);
        saveAll();
        const struct {
            const char *file;
            int features;
            const char *field;
        } lists[] = {
            {"logs.csv", 2, "Text (String) = HV 815; gain \"fine\", ok"},
            {"stab/stab.csv", 2, "Result (String) = Restored gamma gain from backup"},
            {"survey/survey.csv", 3, "Record_ID (String) = 13"},
        };
        for (const auto &l : lists) {
            SCOPED_TRACE(l.file);
            QString out;
            // This runs GDAL's ogrinfo as a separate program, which therefore has to be installed
            // where the tests run.
            ASSERT_EQ(storedpagetest::runTool("ogrinfo", {"-ro", "-al", root() + "/" + l.file}, &out), 0)
                << out.toStdString();
            EXPECT_THAT(out.toStdString(), HasSubstr("Feature Count: " + std::to_string(l.features)));
            // For the log this also shows that the quoting is undone on reading: the delimiter and
            // the quotes come back as part of one field.
            EXPECT_THAT(out.toStdString(), HasSubstr(l.field));
        }
    }
}

TEST_F(Vn19bgExport, SpectraHaveTheirChannelsAndTrailers)
{
    ASSERT_TRUE(open(goldenRecords));
    saveAll();
    // A file has three lines more than it has channels: two before the counts and the trailer
    // after them. 1024 channels give 1027 lines and 1500 give 1503. The files named 350 hold 375
    // channels, hence 378.
    const struct {
        const char *file;
        int lines;
        const char *last;
    } spectra[] = {
        {"survey/11/spectrumA.spc", 1027, "2.50 0.000000 3.000000 0.000000"},
        {"survey/11/spectrumE.spc", 1027, "11.50 0.000000 3.000000 0.000000"},
        {"stab/spectrum_1500_id_31.spc", 1503, "7.35 0.000000 3.000000 0.000000"},
        {"stab/spectrum_350_id_31.spc", 378, "7.35 0.000000 3.000000 0.000000"},
        {"stab/spectrum_350_id_32.spc", 378, "99.50 0.000000 3.000000 0.000000"},
    };
    for (const auto &s : spectra) {
        SCOPED_TRACE(s.file);
        const QByteArray text = file(s.file);
        // The last line must be closed by a newline as well.
        EXPECT_TRUE(text.endsWith('\n'));
        const QStringList l = lines(text);
        ASSERT_EQ(l.size(), s.lines);
        EXPECT_EQ(l.last(), s.last);
    }
    const QStringList a = lines(file("survey/11/spectrumB.spc"));
    EXPECT_EQ(a.mid(0, 4), (QStringList{"59001", "60001", "10", "12"}));
}

TEST_F(Vn19bgExport, AnUnsafeSerialKeepsEveryFileBelowTheChosenFolder)
{
    // The serial number holds path separators and "..", which would lead out of the chosen folder
    // if they went into the folder name as they are.
    ASSERT_TRUE(open(goldenRecords, "G0/../."));
    saveAll();
    const QString top = QString::fromStdString(dir->path());
    // Nothing but the chosen folder may stand at the level above it.
    EXPECT_EQ(QDir(top).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"chosen"});
    const QStringList all = filesUnder(chosen());
    // The whole export still takes place, with the same 22 files as under an ordinary serial
    // number.
    ASSERT_EQ(all.size(), 22);
    for (const QString &f : all) EXPECT_TRUE(f.startsWith("vn19bg_")) << f.toStdString();
    EXPECT_FALSE(all.first().contains(".."));
}

TEST_F(Vn19bgExport, AShortSerialOrAFolderThatCannotBeMadeExportsNothing)
{
    ASSERT_TRUE(open(goldenRecords, "G123"));
    showData("tab_logs");
    const size_t from = requestCount();
    save("btn_save_logs");
    EXPECT_TRUE(filesUnder(chosen()).isEmpty());
    // filesUnder lists files; this also rules out an empty folder left behind.
    EXPECT_EQ(QDir(chosen()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    // The serial number is judged before any transfer is prepared, so the user is told without
    // waiting for a download.
    EXPECT_TRUE(prepared(1, from).empty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].toStdString(), HasSubstr("too short"));
}

TEST_F(Vn19bgExport, AFolderThatCannotBeMadeIsTold)
{
    ASSERT_TRUE(open(goldenRecords));
    // A plain file that already has the name of the export folder keeps the folder from being
    // made.
    QFile blocker(root());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    showData("tab_stab");
    const size_t from = requestCount();
    save("btn_save_stab");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].toStdString(), HasSubstr("Could not create the folder"));
    EXPECT_TRUE(prepared(1, from).empty());
}

TEST_F(Vn19bgExport, ARefusedRecordIsNotExportedAndIsTold)
{
    ASSERT_TRUE(open(goldenRecords));
    showData("tab_stab");
    // The second record's transfer is refused.
    afterRecord(1, [this] {
        store([](orvsim::HandheldStore &s) { s.faults.push_back({TxStep::Prepare, 0, TxFault::Refuse, 0}); });
    });
    save("btn_save_stab");
    EXPECT_EQ(boxes, QStringList{"1 of 2 stabilization records were not exported: the instrument refused it."});
    // The header and record 31: a refused record leaves no line.
    EXPECT_EQ(lines(file("stab/stab.csv")).size(), 2);
    // Nor does it leave a spectrum file, not even an empty one, for id 32.
    EXPECT_EQ(filesUnder(root() + "/stab"),
              (QStringList{"spectrum_1500_id_31.spc", "spectrum_350_id_31.spc", "stab.csv"}));
}

TEST_F(Vn19bgExport, EveryExportKeepsTheFolderChosen)
{
    ASSERT_TRUE(open(goldenRecords));
    const std::pair<const char *, const char *> exports[] = {
        {"tab_survey", "btn_save_survey"}, {"tab_stab", "btn_save_stab"}, {"tab_logs", "btn_save_logs"}};
    for (const auto &e : exports) {
        SCOPED_TRACE(e.second);
        // The setting is spoilt before each export, so that each has to store the folder itself
        // and cannot pass on what the one before it wrote.
        QSettings().setValue("LastSaveLoadDir", "/elsewhere");
        showData(e.first);
        save(e.second);
        EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), chosen());
    }
}

// An id list the instrument refuses is told on "DEVICES" and in a box, by every
// read and every export.
TEST_F(Vn19bgExport, AFailedIdListIsToldByEveryReadAndExport)
{
    ASSERT_TRUE(open(goldenRecords));
    const QString logLine = QStringLiteral("Could not read the list of system log records from the instrument!");
    const struct {
        const char *tab, *button;
        bool exporting;
        QString line;
    } cases[] = {
        {"tab_survey", "btn_read_survey", false, "Download survey indices failed!"},
        {"tab_stab", "btn_read_stab", false, "Download stab indices failed!"},
        {"tab_logs", "btn_read_logs", false, logLine},
        {"tab_survey", "btn_save_survey", true, "Download survey indices failed!"},
        {"tab_stab", "btn_save_stab", true, "Download stab indices failed!"},
        {"tab_logs", "btn_save_logs", true, logLine},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        showData(c.tab);
        log->clear();
        store([](orvsim::HandheldStore &s) { s.faults.push_back({TxStep::Info, 0, TxFault::Refuse, 0}); });
        if (c.exporting) {
            // save() brings its own driver and fills boxes. A read has neither a folder nor an
            // order to answer, so the other branch does both by hand.
            save(c.button);
        } else {
            testsupport::ModalDriver driver;
            click(c.button);
            boxes = driver.texts();
        }
        EXPECT_TRUE(devices().contains(c.line)) << devices().join("|").toStdString();
        EXPECT_EQ(boxes, QStringList{c.line});
        // The refusal must have been used up, otherwise it would meet the next case and hide which
        // button failed.
        store([](orvsim::HandheldStore &s) { EXPECT_TRUE(s.faults.empty()); });
    }
}

TEST_F(Vn19bgExport, EmptyListsDescendingOrderAndCancel)
{
    ASSERT_TRUE(open());
    saveAll();
    EXPECT_EQ(file("logs.csv"), "ID;Time;Text\n");
    EXPECT_EQ(file("stab/stab.csv").count('\n'), 1);
    EXPECT_TRUE(QFile::exists(root() + "/survey/survey.csv"));
    // The survey header comes with the first record, so an empty list leaves an empty file, while
    // the other two lists still get their header line.
    EXPECT_EQ(file("survey/survey.csv"), "");
    EXPECT_EQ(filesUnder(root()), (QStringList{"logs.csv", "stab/stab.csv", "survey/survey.csv"}));

    // The records are added while the page is open; the next export has to ask for the id list
    // again to find them.
    store([](orvsim::HandheldStore &s) {
        for (uint32_t id = 1; id <= 4; ++id) vn19bg::addLog(s, id, {kT0 + id, "line"});
    });
    showData("tab_logs");
    save("btn_save_logs", "Descending order");
    QStringList ids;
    // mid(1) skips the header, and section takes the field before the first semicolon, the id.
    for (const QString &l : lines(file("logs.csv")).mid(1)) ids << l.section(';', 0, 0);
    EXPECT_EQ(ids, (QStringList{"4", "3", "2", "1"}));

    log->clear();
    cancelAfterRecord(1);
    save("btn_save_logs");
    // The export before this one left four rows in the same file; now it holds one, so a cancelled
    // export still replaces the old file. The order is ascending again, hence record 1.
    EXPECT_EQ(lines(file("logs.csv")), (QStringList{"ID;Time;Text", "1;03/14/2024 04:26:53;line"}));
    EXPECT_TRUE(devices().contains("Retrieving system log records canceled by user"));
}

} // namespace
