// The VN-20A pallet and log exports against a simulated VN-20A: the tree one
// pallet makes and what each file holds (read back by GDAL's CSV driver), names
// that must stay inside "pallets", counts that must be clamped, records that do
// not arrive whole, Cancel, and the questions before an export.
#include "tests/app/modal_driver.h"
#include "tests/instruments/vn20a_fixture.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

namespace {

using orvsim::Vn20aHole;
using orvsim::Vn20aPallet;
using ::testing::HasSubstr;
using testsupport::ModalDriver;
using testsupport::TempDir;

// The true minus sign U+2212, which the export writes before negative numbers in an assay text. An
// ASCII hyphen would not compare equal to it.
const QString kMinus(QChar(0x2212));

QString q(const std::string &s) { return QString::fromStdString(s); }

// Every file below `dir`, relative to it, sorted.
QStringList tree(const QString &dir)
{
    QStringList out;
    // Hidden files are listed too, so a stray dot file would upset an exact comparison. Folders
    // are not listed: an empty result means no files.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    // The iterator promises no order, and the expected lists are compared entry by entry.
    out.sort();
    return out;
}

QStringList lines(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives the one line "<missing>", so a failed comparison says
    // why. An empty file gives no lines.
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<missing>")};
    QStringList l = QString::fromUtf8(f.readAll()).split('\n');
    // The newline that ends the file leaves an empty last part: "a\nb\n" splits into a, b and
    // nothing. One such part is dropped; further empty lines stay and count.
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

int runTool(const QString &program, const QStringList &args, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Also false when the program could not be started. The result is then -1 and output is left
    // as it was, so ogr() returns an empty text and the checks on it fail.
    if (!p.waitForFinished(30000)) return -1;
    if (output) *output = QString::fromUtf8(p.readAll());
    return p.exitCode();
}

// What GDAL's CSV driver reads of a ";" file: "field (String) = value" lines.
QString ogr(const QString &path)
{
    QString out;
    // The separator is named, not left to the driver to detect, since the values hold decimal
    // commas. The exit code is dropped because the callers check the text.
    runTool("ogrinfo", {"-ro", "-al", "-oo", "SEPARATOR=SEMICOLON", path}, &out);
    return out;
}

// A pallet of one row with a hole in each column and no surveys or assays. Hole ids are built from
// the pallet id and keys from its number: pallet 4 with number 40 and three holes gets ids 400 to
// 402 and keys 4000 to 4002. Columns count from 0 here and from 1 in the exported files.
Vn20aPallet bare(uint32_t id, int32_t number, const std::string &location, const std::string &name, int holes)
{
    Vn20aPallet p;
    p.id = id;
    p.number = number;
    p.time = 1700000000;
    p.location = location;
    p.name = name;
    p.rows = 1;
    p.columns = uint32_t(holes);
    for (int i = 0; i < holes; ++i) {
        Vn20aHole h;
        h.id = id * 100 + uint32_t(i);
        h.key = number * 100 + i;
        h.column = uint32_t(i);
        h.time = 1700000000 + uint32_t(i);
        p.holes.push_back(h);
    }
    return p;
}

class Vn20aExports : public vn20atest::Vn20aDataTest {
protected:
    // Presses the button with the folder (empty: the chooser cancelled) and the
    // order answer queued; the boxes it showed.
    QStringList exportWith(const char *buttonName, const QString &folder, const QString &order = QString(),
                           std::deque<QMessageBox::StandardButton> answers = {})
    {
        // Lives for this one press, so the boxes and dialogs of an earlier press do not mix with
        // it.
        ModalDriver driver;
        driver.files = {folder};
        // Left empty when no order is given, as for one pallet, where the question must not come
        // up.
        if (!order.isEmpty()) driver.inputs = {order};
        driver.answers = std::move(answers);
        press(buttonName);
        // Kept in the fixture because the driver ends with this call; each call replaces the
        // titles of the one before.
        dialogs = driver.dialogs;
        return driver.texts();
    }
    // Reads the pallets and exports the one in row `row`.
    QStringList exportPallet(const QString &folder, int r = 0)
    {
        // Read anew each time, since the selection needs rows. Row 0 is the newest pallet.
        press("btn_read_pallets");
        select("table_pallets_records", r);
        return exportWith("btn_download_pallet", folder);
    }
    // The folder is named after the serial number of the simulated instrument, 2345.
    QString pallets(const TempDir &dir) const { return q(dir.path()) + "/vn20a_2345/pallets"; }

    QStringList dialogs;
};

TEST_F(Vn20aExports, OnePalletMakesItsTreeWithEveryFile)
{
    ASSERT_TRUE(openPage([](orvsim::HandheldStore &s) { orvsim::addPallet(s, orvsim::vn20aExamplePallet()); }));
    TempDir dir;
    EXPECT_TRUE(exportPallet(q(dir.path())).isEmpty());
    EXPECT_EQ(dialogs, QStringList{"Select directory for export pallets"}) << "no order question for one pallet";
    const QString p = pallets(dir), pallet = p + "/42_Quarry A_Pallet 1", hole = pallet + "/row-1_col-1",
                  bareHole = pallet + "/row-2_col-1";
    // The whole tree is compared, so an extra file fails as well as a lacking one. Hole 102 at row
    // 1, column 2 has status None and gets no folder, though it has its line in holes.csv.
    EXPECT_EQ(tree(q(dir.path())),
              (QStringList{"vn20a_2345/pallets/42_Quarry A_Pallet 1/assay.csv",
                           "vn20a_2345/pallets/42_Quarry A_Pallet 1/holes.csv",
                           "vn20a_2345/pallets/42_Quarry A_Pallet 1/row-1_col-1/assay.csv",
                           "vn20a_2345/pallets/42_Quarry A_Pallet 1/row-1_col-1/assay_spect_depth_0.5m.spc",
                           "vn20a_2345/pallets/42_Quarry A_Pallet 1/row-1_col-1/assay_spectrum.spc",
                           "vn20a_2345/pallets/42_Quarry A_Pallet 1/row-1_col-1/survey.csv",
                           "vn20a_2345/pallets/42_Quarry A_Pallet 1/row-1_col-1/total_spectrum_index_1.spc",
                           "vn20a_2345/pallets/42_Quarry A_Pallet 1/row-1_col-1/total_spectrum_index_2.spc",
                           "vn20a_2345/pallets/42_Quarry A_Pallet 1/row-2_col-1/assay.csv",
                           "vn20a_2345/pallets/42_Quarry A_Pallet 1/row-2_col-1/survey.csv",
                           "vn20a_2345/pallets/pallets.csv"}));
    // The line begins with the pallet's id 7, while its folder begins with its number 42.
    EXPECT_EQ(lines(p + "/pallets.csv"), QStringList{"7;11/20/2023 11:00:00;Quarry A;Pallet 1;0.75;2;2"});
    EXPECT_EQ(lines(pallet + "/holes.csv"),
              (QStringList{"RecordID;Time;Location name;pallet name;Row;Column;Status;Latitude;Longitude;Altitude;"
                           "Satellites",
                           "101;11/20/2023 11:59:00;Quarry A;Pallet 1;1;1;Measured;49.123455;16.500000;251.25;9",
                           "102;11/20/2023 11:59:30;Quarry A;Pallet 1;1;2;None;0.000000;0.000000;0;0",
                           "103;11/20/2023 12:10:00;Quarry A;Pallet 1;2;1;Measured;0.000000;0.000000;0;0"}));
    // The hole is written so that a reader of CSV gets ="1-1", which a spreadsheet keeps as text
    // instead of making a date of it. The depth has a decimal point and the concentrations a
    // comma. After the twelve named columns come two empty fields and then the text for the depth
    // of 0.5 m.
    const QString assayLine =
        "301;Quarry A;Pallet 1;\"=\"\"1-1\"\"\";2023/11/20 12:05:00;1.5;120;1,00;2,00;3,00;0,25;0,04;;"
        ";depth:0.5m K[%]:< 0,05  U[ppm]:1,50 +/- 0,20000 Th[ppm]:" +
        kMinus + "0,50 +/- 0,12500";
    // The pallet's file opens with a line for the instrument, which the hole's file lacks, and the
    // headers differ in "Assay time" and "Survey time". The last line ";;" is also what the bare
    // hole's own file holds below its header.
    EXPECT_EQ(lines(pallet + "/assay.csv"),
              (QStringList{"VN-20 - S/N:2345",
                           "RecordId;Location name;Pallet name;Hole;Time;Depth[m];Assay time[s];K[%];U[ppm];Th[ppm];"
                           "A-Index;Effective Dose Rate[uSv/h]",
                           assayLine, ";;"}));
    EXPECT_EQ(lines(hole + "/assay.csv"),
              (QStringList{"RecordId;Location name;Pallet name;Hole;Time;Depth[m];Survey time[s];K[%];U[ppm];Th[ppm];"
                           "A-Index;Effective Dose Rate[uSv/h]",
                           assayLine}));
    // The count runs on from one survey to the next: 201 takes 1 to 3 and 202 goes on with 4. Each
    // sample is one second later than the one before.
    EXPECT_EQ(lines(hole + "/survey.csv"),
              (QStringList{"RecordID;Count;Time;Gamma total", "201;1;11/20/2023 12:00:00;1500",
                           "201;2;11/20/2023 12:00:01;1510", "201;3;11/20/2023 12:00:02;1490",
                           "202;4;11/20/2023 12:00:03;1600", "202;5;11/20/2023 12:00:04;1620"}));
    EXPECT_EQ(lines(bareHole + "/survey.csv"), QStringList{"RecordID;Count;Time;Gamma total"});
    EXPECT_EQ(lines(bareHole + "/assay.csv").value(1), ";;");

    // The ";" files as GDAL's CSV driver reads them: the Swedish numbers are texts.
    const QString read = ogr(hole + "/assay.csv");
    EXPECT_THAT(read.toStdString(), HasSubstr("A-Index (String) = 0,25"));
    EXPECT_THAT(read.toStdString(), HasSubstr("Effective Dose Rate[uSv/h] (String) = 0,04"));
    EXPECT_THAT(read.toStdString(), HasSubstr("Hole (String) = =\"1-1\""));
    EXPECT_THAT(ogr(pallet + "/holes.csv").toStdString(), HasSubstr("Status (String) = None"));
    // The driver numbers the features of a CSV file from 1, so number 5 is the last of the five
    // samples and the header was not taken for data.
    EXPECT_THAT(ogr(hole + "/survey.csv").toStdString(), HasSubstr("OGRFeature(survey):5"));

    // The spectra: 1027 lines; the sum adds times and counts, with the last FWHM and calibration.
    const QStringList one = lines(hole + "/total_spectrum_index_1.spc"),
                      two = lines(hole + "/total_spectrum_index_2.spc"), sum = lines(hole + "/assay_spectrum.spc");
    // 1027 lines are two times, 1024 channels and one line with FWHM and calibration. The sizes
    // are asserted because the lines below are taken by index.
    ASSERT_EQ(one.size(), 1027);
    ASSERT_EQ(two.size(), 1027);
    ASSERT_EQ(sum.size(), 1027);
    EXPECT_EQ(one[0], "59000000");
    EXPECT_EQ(one[1], "60000000");
    EXPECT_EQ(one[1026], "7.12 0.500000 2.987500 0.000015");
    // The second spectrum's time differs by one: 59000000 and 59000001 make 118000001. Twice the
    // first spectrum would give 118000000 and fail.
    EXPECT_EQ(sum[0], "118000001");
    EXPECT_EQ(sum[1], "120000001");
    for (int i = 2; i < 1026; ++i) ASSERT_EQ(sum[i].toULongLong(), one[i].toULongLong() + two[i].toULongLong()) << i;
    EXPECT_EQ(sum[1026], two[1026]);
    // A hole without a spectrum has no sum: a spectrum of zeros would read as a hole measured as nothing.
    // The instrument holds none of it, so nothing was lost and nothing is told.
    EXPECT_FALSE(QFileInfo::exists(bareHole + "/assay_spectrum.spc"));
    EXPECT_FALSE(devices().join('\n').contains("no hole spectrum arrived")) << devices().join('\n').toStdString();
    const QStringList depth = lines(hole + "/assay_spect_depth_0.5m.spc");
    ASSERT_EQ(depth.size(), 1027);
    EXPECT_EQ(depth[0], "118000000");
    EXPECT_EQ(depth[1026], "7.05 0.000000 0.000000 0.000000");
    EXPECT_TRUE(devices().contains("Exporting all data to directory: " + p + "/"));
    EXPECT_FALSE(data->frame()->progressDialog()->isVisible());
}

TEST_F(Vn20aExports, NamesFromTheInstrumentStayInsideThePalletsFolder)
{
    ASSERT_TRUE(openPage([](orvsim::HandheldStore &s) {
        // A slash in the location and a path upwards in the name: put into a path as they are,
        // they would open new folders or climb out of this one.
        Vn20aPallet p = orvsim::vn20aExamplePallet();
        p.location = "a/b";
        p.name = "../../x";
        orvsim::addPallet(s, p);
    }));
    TempDir dir;
    exportPallet(q(dir.path()));
    const QStringList files = tree(q(dir.path()));
    ASSERT_FALSE(files.isEmpty());
    QString folder;
    for (const QString &f : files) {
        EXPECT_TRUE(f.startsWith("vn20a_2345/pallets/")) << f.toStdString();
        const QStringList parts = f.split('/');
        // A path splits into serial folder, "pallets", pallet folder and file. The list
        // pallets.csv has just three parts and is passed over; for the rest the third part must be
        // the same folder.
        if (parts.size() > 3) {
            if (folder.isEmpty()) folder = parts[2];
            EXPECT_EQ(parts[2], folder) << "one pallet folder";
        }
    }
    EXPECT_TRUE(folder.startsWith("42_a_b_")) << folder.toStdString();
    EXPECT_FALSE(folder.contains("..")) << folder.toStdString();
    // Only the folder name is changed. Inside the file the names stand as the instrument gave
    // them.
    EXPECT_EQ(lines(pallets(dir) + "/pallets.csv").value(0), "7;11/20/2023 11:00:00;a/b;../../x;0.75;2;2");
}

TEST_F(Vn20aExports, SurveyCountsAreClampedToTheRecord)
{
    ASSERT_TRUE(openPage([](orvsim::HandheldStore &s) {
        Vn20aPallet p = bare(3, 30, "L", "N", 1);
        Vn20aHole &h = p.holes[0];
        // A hole with status None gets no folder, so without this there would be no survey.csv to
        // look at.
        h.status = 1;
        orvsim::Vn20aSurvey many;
        many.id = 91;
        many.start = 1700000000;
        // Far more samples are announced than the 720 totals the record is given, and just those
        // 720 may be written.
        many.samples = 100000;
        many.totals.assign(720, 5);
        orvsim::Vn20aSurvey negative;
        negative.id = 92;
        negative.start = 1700001000;
        // A count below zero must give no lines, although three totals are there.
        negative.samples = -5;
        negative.totals = {1, 2, 3};
        h.surveys = {many, negative};
        orvsim::addPallet(s, p);
    }));
    TempDir dir;
    EXPECT_TRUE(exportPallet(q(dir.path())).isEmpty());
    const QStringList survey = lines(pallets(dir) + "/30_L_N/row-1_col-1/survey.csv");
    // The header and 720 samples make 721 lines, so the survey with the negative count added none.
    ASSERT_EQ(survey.size(), 721);
    // Sample 720 lies 719 seconds after the start: 22:13:20 plus 11 minutes 59 seconds is
    // 22:25:19.
    EXPECT_EQ(survey[720], "91;720;11/14/2023 22:25:19;5");
}

// The store delivers two holes in each case, and announced is the count the instrument gives for
// them. Too few delivered fails the whole list; too many are cut to the count.
struct HoleListCase {
    const char *name;
    int announced;
    int holeLines; // in holes.csv, below the header
    bool told;
};

TEST_F(Vn20aExports, AHoleListIsTakenAsFarAsItArrived)
{
    const HoleListCase cases[] = {
        {"50 announced, 2 delivered: the list failed", 50, 0, true},
        {"1 announced, 2 delivered: the one announced", 1, 1, false},
    };
    for (const HoleListCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openPage([](orvsim::HandheldStore &s) { orvsim::addPallet(s, bare(3, 30, "L", "N", 2)); }));
        press("btn_read_pallets");
        select("table_pallets_records", 0);
        // The second prepare of the export is the hole list's.
        store([&](orvsim::HandheldStore &s) {
            // Set after the pallets are read into the table, because that read has prepares of its
            // own which would use up the fault.
            s.faults.push_back({orvsim::TxStep::Prepare, 0, orvsim::TxFault::ItemCount, c.announced, 1});
        });
        TempDir dir;
        const QStringList boxes = exportWith("btn_download_pallet", q(dir.path()));
        // The header is written even when the list failed, hence the 1.
        EXPECT_EQ(lines(pallets(dir) + "/30_L_N/holes.csv").size(), 1 + c.holeLines);
        EXPECT_EQ(boxes.join("|").contains("Download holes indices failed!"), c.told) << boxes.join("|").toStdString();
        EXPECT_EQ(devices().contains("Download holes indices failed!"), c.told);
        panel.reset();
        paneltest::drain();
        sim.reset();
        // The log is emptied as well, or the message of the first case would still be found in the
        // second, which expects none. The old capture is released first: plain assignment would
        // build the new one while the old one still lives.
        log.reset();
        log = std::make_unique<testsupport::LogCapture>();
    }
}

TEST_F(Vn20aExports, ARecordThatDoesNotArriveWholeIsNotWrittenAndIsTold)
{
    ASSERT_TRUE(openPage([](orvsim::HandheldStore &s) { orvsim::addPallet(s, bare(4, 40, "L", "N", 3)); }));
    press("btn_read_pallets");
    select("table_pallets_records", 0);
    // Prepares: the pallet, the hole list, then the holes: the second hole is refused.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8411, 0, 3});
    TempDir dir;
    const QStringList boxes = exportWith("btn_download_pallet", q(dir.path()));
    // Three prepares go through, the last of them for hole 400; the fourth, for 401, is refused.
    // The export goes on with 402, which keeps its column 3 and does not move up.
    EXPECT_EQ(lines(pallets(dir) + "/40_L_N/holes.csv"),
              (QStringList{"RecordID;Time;Location name;pallet name;Row;Column;Status;Latitude;Longitude;Altitude;"
                           "Satellites",
                           "400;11/14/2023 22:13:20;L;N;1;1;None;0.000000;0.000000;0;0",
                           "402;11/14/2023 22:13:22;L;N;1;3;None;0.000000;0.000000;0;0"}));
    ASSERT_EQ(boxes.size(), 1);
    // The hole is named by its id and the pallet by its number, 40, not by its id 4.
    EXPECT_THAT(boxes[0].toStdString(), HasSubstr("Hole 401 of pallet 40 could not be read whole"));
    EXPECT_THAT(devices().join("|").toStdString(), HasSubstr("Hole 401 of pallet 40 could not be read whole"));
}

TEST_F(Vn20aExports, QuestionsBeforeAnExport)
{
    ASSERT_TRUE(openPage());
    TempDir dir;
    // No selection: the warning alone, no folder asked.
    EXPECT_EQ(exportWith("btn_download_pallet", q(dir.path())), QStringList{"No pallet selected!"});
    // A folder was queued but must not have been asked for. The same holds for the empty list
    // below.
    EXPECT_TRUE(dialogs.isEmpty());
    // No pallets: all pallets ends before any question.
    EXPECT_TRUE(exportWith("btn_download_pallets", q(dir.path())).isEmpty());
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(tree(q(dir.path())).isEmpty());
    // A failed pallet list is told.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8411});
    // An empty list ends in silence, a failed one with a box. The two must stay apart, or a lost
    // connection would look like an instrument without pallets.
    EXPECT_EQ(exportWith("btn_download_pallets", q(dir.path())), QStringList{"Download pallet indices failed!"});
    EXPECT_TRUE(devices().contains("Download pallet indices failed!"));

    // With one pallet in the store the export gets as far as the folder question, which is what
    // the next press cancels.
    store([](orvsim::HandheldStore &s) { orvsim::addPallet(s, bare(1, 10, "L", "N", 0)); });
    // The folder chooser cancelled: nothing written.
    EXPECT_TRUE(exportWith("btn_download_pallets", QString()).isEmpty());
    EXPECT_TRUE(tree(q(dir.path())).isEmpty());
}

TEST_F(Vn20aExports, AllPalletsInTheChosenOrderAndOnePalletReplacesTheList)
{
    ASSERT_TRUE(openPage([](orvsim::HandheldStore &s) {
        orvsim::addPallet(s, bare(1, 10, "L", "A", 1));
        orvsim::addPallet(s, bare(2, 20, "L", "B", 1));
        orvsim::addPallet(s, bare(3, 30, "L", "C", 1));
    }));
    TempDir dir;
    EXPECT_TRUE(exportWith("btn_download_pallets", q(dir.path()), "Descending order").isEmpty());
    EXPECT_EQ(dialogs, (QStringList{"Select directory for export pallets", "Export list order"}));
    QStringList ids;
    // The first field of a line is the pallet's id, so the ids in file order show the order of the
    // export.
    for (const QString &l : lines(pallets(dir) + "/pallets.csv")) ids << l.section(';', 0, 0);
    EXPECT_EQ(ids, (QStringList{"3", "2", "1"}));
    // A cancelled question ends the export: the list stays as it was.
    EXPECT_TRUE(exportWith("btn_download_pallets", q(dir.path()), ModalDriver::kCancel).isEmpty());
    // The cancel comes at the second question, after the folder was chosen, so the old list must
    // not have been opened for writing by then.
    ids.clear();
    for (const QString &l : lines(pallets(dir) + "/pallets.csv")) ids << l.section(';', 0, 0);
    EXPECT_EQ(ids, (QStringList{"3", "2", "1"}));
    // One pallet afterwards: its line alone, the other folders stay.
    exportPallet(q(dir.path()), 1);
    // Row 1 of the table, newest first, is pallet 2. Its export writes pallets.csv anew instead of
    // adding to it.
    EXPECT_EQ(lines(pallets(dir) + "/pallets.csv").size(), 1);
    EXPECT_EQ(lines(pallets(dir) + "/pallets.csv").value(0).section(';', 0, 0), "2");
    // These folders come from the first export; a later one must not clear the directory.
    EXPECT_TRUE(QFile::exists(pallets(dir) + "/10_L_A/holes.csv"));
    EXPECT_TRUE(QFile::exists(pallets(dir) + "/30_L_C/holes.csv"));
}

TEST_F(Vn20aExports, CancelFinishesThePalletInProgressAndNoDeletionRunsMeanwhile)
{
    ASSERT_TRUE(openPage([](orvsim::HandheldStore &s) {
        for (uint32_t id = 1; id <= 4; ++id) orvsim::addPallet(s, bare(id, int32_t(id) * 10, "L", "N", 2));
    }));
    press("btn_read_pallets");
    const size_t from = mark();
    bool tried = false;
    QTimer during;
    // The export holds the test inside exportWith(), so whatever is to happen meanwhile has to
    // come from a timer that fires when the export runs events.
    QObject::connect(&during, &QTimer::timeout, [&] {
        QProgressDialog *d = data->frame()->progressDialog();
        if (tried || !d->isVisible() || !d->labelText().endsWith("1/4")) return;
        // Set first, since the call below could run events and bring the timer back in here.
        tried = true;
        // Every button is off while the export runs; the purge itself refuses too.
        EXPECT_FALSE(button("btn_delete_all_pallets")->isEnabled());
        // Calls the slot by its name and so passes by the disabled button, which a click could not
        // do.
        QMetaObject::invokeMethod(data, "on_btn_delete_all_pallets_clicked");
        d->cancel();
    });
    during.start(1);
    TempDir dir;
    // The Yes is for the purge question, should it come up. With it queued, a purge that did not
    // refuse would send its request, and the check for 8312 would catch it.
    exportWith("btn_download_pallets", q(dir.path()), "Ascending order", {QMessageBox::Yes});
    EXPECT_TRUE(tried);
    EXPECT_TRUE(requestsSince(from, 8312).empty());
    EXPECT_TRUE(devices().contains("Saving pallet log canceled by user"));
    // The first pallet's label is "1/4" before it is written and after: the pallet in progress is complete.
    EXPECT_EQ(lines(pallets(dir) + "/pallets.csv").size(), 1);
    // The header and both holes: the cancel did not cut the first pallet short.
    EXPECT_EQ(lines(pallets(dir) + "/10_L_N/holes.csv").size(), 3);
    // The export stopped before it made anything for the second pallet.
    EXPECT_FALSE(QDir(pallets(dir) + "/20_L_N").exists());
}

TEST_F(Vn20aExports, TheSystemLogGoesToLogsDat)
{
    ASSERT_TRUE(openPage([](orvsim::HandheldStore &s) {
        orvsim::addLog(s, 1, 1700000000, "Unit started");
        // A text is quoted when it holds the separator or a quote, and quotes inside it are
        // doubled; a plain text stays bare.
        orvsim::addLog(s, 2, 1700000060, "a;b");
        orvsim::addLog(s, 3, 1700000120, "said \"hi\"");
    }));
    TempDir dir;
    // The log table has not been read here: the export fetches the entries itself.
    EXPECT_TRUE(exportWith("btn_save_logs", q(dir.path()), "Descending order").isEmpty());
    EXPECT_EQ(dialogs, (QStringList{"Select directory for export", "Export list order"}));
    EXPECT_EQ(tree(q(dir.path())), QStringList{"vn20a_2345/logs.dat"});
    EXPECT_EQ(lines(q(dir.path()) + "/vn20a_2345/logs.dat"),
              (QStringList{"RecordID;Time;Text", "3;11/14/2023 22:15:20;\"said \"\"hi\"\"\"",
                           "2;11/14/2023 22:14:20;\"a;b\"", "1;11/14/2023 22:13:20;Unit started"}));
}

TEST_F(Vn20aExports, ASerialTooShortForTheFolderRefusesTheExport)
{
    // The serial "E012" replaces the fixture's usual one, whose 2345 names the folder in the other
    // tests.
    ASSERT_TRUE(openPage([](orvsim::HandheldStore &s) { orvsim::addLog(s, 1, 0, "x"); }, "E012"));
    TempDir dir;
    // Folder and order are both queued, so the refusal cannot come from an unanswered question.
    const QStringList boxes = exportWith("btn_save_logs", q(dir.path()), "Ascending order");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].toStdString(), HasSubstr("too short"));
    // The refusal must come before anything is written.
    EXPECT_TRUE(tree(q(dir.path())).isEmpty());
}

} // namespace
