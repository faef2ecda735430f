// VN-20 assays, surveys, preferences and the simulation from a spectrum file, end
// to end through the tab on a simulated running VN-20: the seconds summed, the
// files and log line written when an assay ends, and the failures told.

#include "device/p8_comm.h"
#include "deviceui/params_dialog.h"
#include "deviceui/params_tree.h"
#include "instruments/vn20/vn20_measure_results.h"
#include "spectrum/specpan.h"
#include "tests/app/log_capture.h"
#include "tests/instruments/vn20_fixture.h"
#include "tests/support/bad_files.h"
#include "tests/support/progress_wait.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSettings>
#include <QTextStream>
#include <QTreeWidgetItem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace vn20test;
using testsupport::ModalDriver;

namespace {

// Runs assays from start to saved files and reads back what was written. Settings give the data
// folder, measure time and file index; a button or startMeasure() begins the assay, and seconds()
// moves the instrument on until enough LIN seconds have come. The end opens the index dialog from
// inside that call, so a ModalDriver with its answers queued must exist beforehand. The LIN and
// RAW sums then go to their own files and a line to meas.log, which the tests compare with the
// accumulators and the console lines. The parser of simulation files is also tested alone, from
// memory buffers.
QStringList linesOf(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty list, the same as an empty file, so a size check
    // fails plainly in either case.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList out;
    // A line end after the last line adds no entry: a file of 515 ended lines gives 515 strings.
    QTextStream in(&f);
    while (!in.atEnd()) out << in.readLine();
    return out;
}

class Vn20Assay : public Vn20Test {
protected:
    void setDataDir(const QString &dir) { QSettings().setValue("Application/DataDir", dir); }
    // The value is taken up when an assay starts, so it may be changed with the tab open, as the
    // second assay of the first test does.
    void setMeasureTime(int s) { QSettings().setValue("VN-20 preferences/Measure time", s); }
    // Fits only tests whose data folder is the "data" subfolder; those that save straight into the
    // temporary folder use dir.file().
    QString data(const QString &name) const { return QString::fromStdString(dir.path()) + "/data/" + name; }

    // The test framework builds a new fixture object for each test, so files and indexes of one
    // test do not meet those of another.
    testsupport::TempDir dir;
};

TEST_F(Vn20Assay, StopsAfterItsLinSecondsAndSavesBothSumsAndTheLogLine)
{
    qputenv("VN20_TEST_ROOT", QByteArray::fromStdString(dir.path()));
    // The variable between percent signs must be expanded by the tab, and the subfolder is not
    // made here, so the files found below show both steps.
    setDataDir("%VN20_TEST_ROOT%/data");
    open();
    ModalDriver modal;
    // One index for each of the two assays in this test.
    modal.inputs = {"5", "6"};
    click(button("Start assay"));
    EXPECT_TRUE(tab->assayRunning());
    // No measure time has been set, so this is the default of 120 seconds.
    EXPECT_EQ(tab->form()->meas_progress->maximum(), 120);
    // Stops one second short of the end to pin the boundary: after 119 the assay still runs and
    // has asked nothing, and the next second ends it.
    seconds(119);
    EXPECT_TRUE(tab->assayRunning());
    EXPECT_TRUE(modal.dialogs.isEmpty());
    seconds(1);
    ASSERT_FALSE(tab->assayRunning());
    EXPECT_EQ(modal.dialogs, QStringList{"File index"});
    // The first 1 comes from opening the tab; the assay adds the 2 at its start and the last 1 at
    // its end.
    EXPECT_EQ(stabStates(), (std::vector<uint32_t>{1, 2, 1}));
    EXPECT_NE(button("Start Assay"), nullptr);
    EXPECT_EQ(tab->form()->meas_progress->format(), "");

    // The LIN sum of 120 seconds; the RAW one of what came before the stop.
    const Spectrum &lin = tab->linAccumulator().accumulated();
    const Spectrum &raw = tab->rawAccumulator().accumulated();
    EXPECT_EQ(tab->linAccumulator().samples(), 120u);
    EXPECT_EQ(lin.liveTime(), 120u * 990000u);
    const QStringList linFile = linesOf(data("lin512_000000005.spc"));
    // Live time, clock time, 512 counts and one trailer line make 515, so channel i stands at
    // index 2 + i.
    ASSERT_EQ(linFile.size(), 515);
    EXPECT_EQ(linFile[0], QString::number(lin.liveTime()));
    EXPECT_EQ(linFile[1], QString::number(lin.clockTime()));
    for (int i = 0; i < 512; ++i) ASSERT_EQ(linFile[2 + i], QString::number(lin.data()[i])) << i;
    EXPECT_EQ(linFile[514], "11.00 0.000000 6.000000 0.000000");
    const QStringList rawFile = linesOf(data("raw1024_000000005.spc"));
    // The same layout with 1024 counts: 2 + 1024 + 1. Index 700 is therefore channel 698.
    ASSERT_EQ(rawFile.size(), 1027);
    EXPECT_EQ(rawFile[0], QString::number(raw.liveTime()));
    EXPECT_EQ(rawFile[700], QString::number(raw.data()[698]));
    EXPECT_EQ(rawFile[1026], "0.00 0.000000 3.000000 0.000000");

    const QStringList measLog = linesOf(data("meas.log"));
    ASSERT_EQ(measLog.size(), 1);
    // The pattern must match the whole line: the index without leading zeros, date, time, then the
    // results, whose text is checked next.
    EXPECT_THAT(measLog[0].toStdString(),
                ::testing::MatchesRegex("5 [0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} K .*"));
    EXPECT_TRUE(measLog[0].endsWith(tab->assayPanel()->assay_results()));
    const QString root = QString::fromStdString(dir.path()) + "/data";
    EXPECT_TRUE(devices().contains(root + "/lin512_000000005.spc saved"));
    EXPECT_TRUE(devices().contains(root + "/raw1024_000000005.spc saved"));
    EXPECT_TRUE(devices().contains(root + "/meas.log saved"));
    // Every second came over the cable; the RAW one of the last second comes after the end.
    EXPECT_EQ(tab->rawAccumulator().samples(), 119u);
    // Joining all matches shows that there is just one such remark: the LIN file holds all 120
    // seconds and gets none.
    EXPECT_EQ(devices().filter("of the assay's").join('\n'),
              root + "/raw1024_000000005.spc holds 119 of the assay's 120 seconds.");
    // The index after the one just used, 5 + 1, is stored for the next assay.
    EXPECT_EQ(QSettings().value("VN-20 preferences/Spectrum index").toInt(), 6);

    // A second assay holds its own seconds only.
    setMeasureTime(2);
    click(button("Start Assay"));
    seconds(2);
    ASSERT_FALSE(tab->assayRunning());
    const QStringList second = linesOf(data("lin512_000000006.spc"));
    ASSERT_EQ(second.size(), 515);
    // Two seconds give 1980000. A sum carried over from the first assay would give 122 * 990000 =
    // 120780000.
    EXPECT_EQ(second[0], QString::number(2 * 990000));
    // The log grows by one line for each saved assay, while the spectra go to new files.
    EXPECT_EQ(linesOf(data("meas.log")).size(), 2);
    EXPECT_TRUE(linesOf(data("meas.log"))[1].startsWith("6 "));
}

TEST_F(Vn20Assay, AnIndexWhoseFilesExistIsAskedAboutAndACancelSavesNothing)
{
    setDataDir(QString::fromStdString(dir.path()));
    // Only the RAW name of index 7 is taken; one of the two files is enough for the question.
    QFile taken(QString::fromStdString(dir.file("raw1024_000000007.spc")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    // Known content, so that an overwrite after the No would show.
    taken.write("keep\n");
    taken.close();
    QSettings().setValue("VN-20 preferences/Spectrum index", 7);
    setMeasureTime(1);
    open();
    ModalDriver modal;
    // 7 is taken: No, back to the index, 8.
    modal.inputs = {"7", "8"};
    modal.answers = {QMessageBox::No};
    tab->startMeasure();
    seconds(1);
    EXPECT_EQ(modal.dialogs, (QStringList{"File index", "File index"}));
    // After the No the dialog proposes 7 again; the index does not move by itself past a taken
    // one.
    EXPECT_EQ(modal.proposed, (QStringList{"7", "7"}));
    EXPECT_EQ(modal.texts(), QStringList{"Spectra of index 7 exist already. Overwrite them?"});
    EXPECT_EQ(linesOf(QString::fromStdString(dir.file("raw1024_000000007.spc"))), QStringList{"keep"});
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.file("lin512_000000008.spc"))));
    // It follows the index accepted, 8, not the one first proposed.
    EXPECT_EQ(tab->fileIndex(), 9);

    // Cancel: no file, no log line, the index and the store as they were.
    modal.inputs = {ModalDriver::kCancel};
    tab->startMeasure();
    seconds(1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("lin512_000000009.spc"))));
    // The one line is from the assay saved as 8; the cancelled one added nothing.
    EXPECT_EQ(linesOf(QString::fromStdString(dir.file("meas.log"))).size(), 1);
    EXPECT_EQ(tab->fileIndex(), 9);
    // The instrument is put back to state 1 although the save was cancelled.
    EXPECT_EQ(stabStates().back(), 1u);

    // An index past 999999 is offered as 1; Yes overwrites.
    QFile again(QString::fromStdString(dir.file("lin512_000000001.spc")));
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.close();
    modal.inputs = {"1"};
    modal.answers = {QMessageBox::Yes};
    // The driver keeps what it saw in the earlier assays, so its records are cleared before the
    // counts below.
    modal.boxes.clear();
    modal.proposed.clear();
    close();
    // Stored between close() and open(), so that the tab meets the value as a saved setting when
    // it starts.
    QSettings().setValue("VN-20 preferences/Spectrum index", 1000000);
    open();
    tab->startMeasure();
    seconds(1);
    EXPECT_EQ(modal.proposed, QStringList{"1"});
    EXPECT_EQ(modal.boxes.size(), 1);
    // The file was made empty above, so 515 lines prove that the Yes replaced it.
    EXPECT_EQ(linesOf(QString::fromStdString(dir.file("lin512_000000001.spc"))).size(), 515);
    EXPECT_EQ(tab->fileIndex(), 2);
}

TEST_F(Vn20Assay, AFolderThatCannotBeMadeIsToldAndNothingIsAsked)
{
    const QString blocker = QString::fromStdString(dir.file("plain-file"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The parent of the folder is a plain file, so making it fails whatever rights the test runs
    // with.
    setDataDir(blocker + "/sub");
    setMeasureTime(1);
    open();
    ModalDriver modal;
    tab->startMeasure();
    seconds(1);
    EXPECT_FALSE(tab->assayRunning());
    // The folder is tried before the index is asked for; no answer is queued, as no dialog may
    // open.
    EXPECT_TRUE(modal.dialogs.isEmpty());
    EXPECT_TRUE(devices().contains("FAILED to save the assay: the data folder " + blocker + "/sub cannot be made."))
        << devices().join("\n").toStdString();
    // No file used the index, so it stays at 1, unlike a save in which just one of the files
    // fails.
    EXPECT_EQ(tab->fileIndex(), 1);
}

// The assay's meas.log is appended in the operator's data folder: whatever stands
// there under its name is judged before it is opened. A named pipe, a disk image or
// a folder is refused at once and told; the spectra are saved, the index moves on.
class Vn20AssayLog : public Vn20Assay, public ::testing::WithParamInterface<testsupport::BadFile> {};

TEST_P(Vn20AssayLog, AMeasLogThatIsNoLogIsRefusedAtOnce)
{
    const testsupport::BadFile bad = GetParam();
    setDataDir(QString::fromStdString(dir.path()));
    const std::string logPath = dir.file("meas.log");
    ASSERT_TRUE(testsupport::makeBadFile(bad, logPath));
    const QFileInfo before(QString::fromStdString(logPath));
    setMeasureTime(2);
    open();
    ModalDriver modal;
    modal.inputs = {"3"};
    {
        // Opening a named pipe to write can wait for a reader for ever, which would hang the
        // console. Only the pipe case hands its path to the guard, and the block confines the
        // guard to the assay.
        testsupport::StallGuard guard(bad == testsupport::BadFile::Pipe ? std::vector<std::string>{logPath}
                                                                        : std::vector<std::string>{});
        tab->startMeasure();
        seconds(2);
        EXPECT_FALSE(guard.stalled()) << "the console waited on the meas.log";
    }
    EXPECT_FALSE(tab->assayRunning());
    const QString says = bad == testsupport::BadFile::Pipe    ? "is a named pipe"
                         : bad == testsupport::BadFile::Image ? "is larger than"
                                                              : "is a folder";
    const QStringList lines = devices();
    // With no matching line value(0) is an empty string, so the check below fails with the console
    // text in place of an index out of range.
    const QString told = lines.filter("FAILED to save " + QString::fromStdString(logPath) + ": ").value(0);
    EXPECT_TRUE(told.contains(says)) << lines.join("\n").toStdString();
    EXPECT_FALSE(lines.contains(QString::fromStdString(logPath) + " saved"));
    EXPECT_TRUE(lines.contains(QString::fromStdString(dir.file("lin512_000000003.spc")) + " saved"));
    EXPECT_TRUE(lines.contains(QString::fromStdString(dir.file("raw1024_000000003.spc")) + " saved"));
    const QFileInfo after(QString::fromStdString(logPath));
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.isDir(), before.isDir());
    // The spectra were saved under index 3, so it is used up even though the log was refused.
    EXPECT_EQ(tab->fileIndex(), 4);
}

INSTANTIATE_TEST_SUITE_P(Files, Vn20AssayLog,
                         ::testing::Values(testsupport::BadFile::Pipe, testsupport::BadFile::Image,
                                           testsupport::BadFile::Folder),
                         [](const ::testing::TestParamInfo<testsupport::BadFile> &i) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ within the suite, hence these short words.
                             return std::string(i.param == testsupport::BadFile::Pipe    ? "Fifo"
                                                : i.param == testsupport::BadFile::Image ? "Sparse1GB"
                                                                                         : "Folder");
                         });

// An assay of one second ends on its LIN second, before the RAW one of that
// second comes: the RAW sum holds no second, so its file is not written, and
// the console says so; the LIN file is saved and holds the assay's second.
TEST_F(Vn20Assay, AFileOfNoSecondIsNotWrittenAndSaysSo)
{
    setDataDir(QString::fromStdString(dir.path()));
    setMeasureTime(1);
    open();
    ModalDriver modal;
    modal.inputs = {"4"};
    tab->startMeasure();
    seconds(1);
    ASSERT_FALSE(tab->assayRunning());
    // Secures the case under test: were a RAW second summed here, the file would rightly be
    // written.
    ASSERT_EQ(tab->rawAccumulator().samples(), 0u);
    const QString raw = QString::fromStdString(dir.file("raw1024_000000004.spc"));
    const QString lin = QString::fromStdString(dir.file("lin512_000000004.spc"));
    EXPECT_FALSE(QFileInfo::exists(raw));
    EXPECT_TRUE(devices().contains(raw + " was not written: no second of the assay came for it."))
        << devices().join('\n').toStdString();
    EXPECT_FALSE(devices().contains(raw + " saved"));
    EXPECT_TRUE(devices().contains(lin + " saved"));
    // The remark on missing seconds is for a file that was written with too few; an unwritten one
    // gets its own message, and LIN has 1 of 1.
    EXPECT_TRUE(devices().filter("of the assay's").isEmpty()) << "the LIN file holds the assay's one second";
    EXPECT_EQ(linesOf(lin).value(0), QString::number(990000));
    // One saved file is enough to use up index 4.
    EXPECT_EQ(tab->fileIndex(), 5);
}

TEST_F(Vn20Assay, AFileThatCannotBeWrittenIsToldAndTheIndexMovesOn)
{
    setDataDir(QString::fromStdString(dir.path()));
    // A folder where the LIN file would go.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file("lin512_000000001.spc"))));
    setMeasureTime(2);
    open();
    ModalDriver modal;
    modal.inputs = {"1"};
    // The folder counts as an existing spectrum of index 1, so the overwrite question comes first.
    // Yes leads on to the write, which then fails.
    modal.answers = {QMessageBox::Yes};
    tab->startMeasure();
    seconds(2);
    const QString lin = QString::fromStdString(dir.file("lin512_000000001.spc"));
    EXPECT_FALSE(devices().contains(lin + " saved"));
    const QStringList lines = devices();
    // Only the start of the line is compared, since the reason after the colon is not part of this
    // test.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) {
        return l.startsWith("FAILED to save " + lin + ": ");
    })) << lines.join("\n").toStdString();
    // The failure of the LIN file does not keep the RAW one from being saved.
    EXPECT_TRUE(devices().contains(QString::fromStdString(dir.file("raw1024_000000001.spc")) + " saved"));
    EXPECT_EQ(tab->fileIndex(), 2);
}

// Over a radio or routed line of 300, 120 or 60 ms each way a pass of the status
// worker takes several round trips while the instrument goes on second by
// second: each pass reads the assay's LIN second first, in one chunk, and the
// rest only while the line keeps up. The assay ends after its measure time of
// the instrument's seconds. Each file holds the seconds its sum took: one
// holding fewer than the assay's says how many, one holding none is not
// written and says so, and what a file holds is what its sum took.
class Vn20SlowAssay : public Vn20Assay, public ::testing::WithParamInterface<int> {};

TEST_P(Vn20SlowAssay, EndsOnTimeAndEachFileSaysTheSecondsItHolds)
{
    const int delay = GetParam();
    qputenv("VN20_TEST_ROOT", QByteArray::fromStdString(dir.path()));
    setDataDir("%VN20_TEST_ROOT%/data");
    const int measureTime = 20;
    setMeasureTime(measureTime);
    open();
    // Counts the requests so far that open the named file for reading. The payload holds the
    // operation as a 32-bit word and the path from byte 4.
    const auto opens = [&](const char *name) {
        int n = 0;
        for (const orvsim::Request &r : sim->requests())
            if (r.code == P8_CMD_FILE_OP && orvsim::le::get32(r.payload, 0) == P8_OP_OPEN_READ &&
                std::string(reinterpret_cast<const char *>(&r.payload[4])).substr(0, 21) == name)
                ++n;
        return n;
    };
    // Slowed only after open(), so the opening itself runs at full speed.
    sim->setLineDelay(delay);
    ModalDriver modal;
    modal.inputs = {"7"};
    click(button("Start assay"));
    ASSERT_TRUE(tab->assayRunning());
    // Marks where the assay's traffic begins. The counts below serve the same end: reads made
    // before it are subtracted later.
    const size_t from = sim->requests().size();
    const int linBefore = opens("run/spec/sec512"), rawBefore = opens("run/spec/sec1024");

    // The instrument's seconds go on by themselves, twice as fast as the clock's.
    std::atomic<bool> stop{false};
    // Steps the instrument every 500 ms whether or not the tab has kept up, so 20 of its seconds
    // pass in about 10 real ones. The seconds() helper is not used here because the instrument
    // must not wait for the tab.
    std::thread instrument([&] {
        while (!stop) {
            orvsim::stepVn20(*sim);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    QProgressBar *bar = tab->form()->meas_progress;
    const bool ended =
        testsupport::waitWhileMoving([&] { return !tab->assayRunning(); }, [&] { return bar->value(); }, 60000);
    // The thread is stopped and joined before the assertion, which may leave the function:
    // destroying a thread that is still joinable ends the whole program.
    stop = true;
    instrument.join();
    ASSERT_TRUE(ended) << "the assay stood at " << bar->value() << " s";

    const QString all = devices().join('\n');
    const struct {
        const char *name;
        unsigned long long held;
        unsigned long long live;
        int lines;
    } files[] = {{"lin512_000000007.spc", tab->linAccumulator().samples(), tab->linAccumulator().liveTime(), 515},
                 {"raw1024_000000007.spc", tab->rawAccumulator().samples(), tab->rawAccumulator().liveTime(), 1027}};
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const QString path = data(f.name);
        // The number held depends on timing, so it is put in the test report for each run.
        RecordProperty(f.name, int(f.held));
        EXPECT_LE(f.held, unsigned(measureTime));
        const QString fewer = path + QString(" holds %1 of the assay's %2 seconds.").arg(f.held).arg(measureTime);
        const QString none = path + " was not written: no second of the assay came for it.";
        // A sum without seconds must leave no file and no "saved" line; the remaining checks need
        // a file, so the loop goes on.
        if (f.held == 0) {
            EXPECT_TRUE(devices().contains(none)) << all.toStdString();
            EXPECT_FALSE(QFileInfo::exists(path)) << "a file of no second";
            EXPECT_FALSE(devices().contains(path + " saved"));
            continue;
        }
        EXPECT_TRUE(devices().contains(path + " saved")) << all.toStdString();
        EXPECT_FALSE(devices().contains(none));
        // Compares two truths, so the remark must be there when seconds are missing and absent
        // when none are: 17 held of 20 calls for it, 20 of 20 forbids it.
        EXPECT_EQ(devices().contains(fewer), f.held < unsigned(measureTime)) << all.toStdString();
        // What it says it holds is what the file holds.
        const QStringList lines = linesOf(path);
        ASSERT_EQ(lines.size(), f.lines);
        EXPECT_EQ(lines[0], QString::number(f.live));
        EXPECT_GT(f.live, 0u);
    }
    // The two sums can hold different numbers of seconds, so each file must speak for itself.
    EXPECT_TRUE(devices().filter("were taken").isEmpty()) << "no count of one file's seconds for both";
    EXPECT_EQ(QSettings().value("VN-20 preferences/Spectrum index").toInt(), 8);

    // Every spectrum in one chunk; the LIN second of every pass, the others not always.
    int chunks = 0, fileOpens = 0;
    const std::vector<orvsim::Request> requests = sim->requests();
    // Starts at the first request after the assay began, leaving out the reads made while the tab
    // opened.
    for (size_t i = from; i < requests.size(); ++i) {
        if (requests[i].code == P8_CMD_READ_CHUNK) ++chunks;
        if (requests[i].code == P8_CMD_FILE_OP && orvsim::le::get32(requests[i].payload, 0) == P8_OP_OPEN_READ)
            ++fileOpens;
    }
    // With one chunk for each opened file, the chunks cannot outnumber the opens.
    EXPECT_LE(chunks, fileOpens) << "a file read in more than one chunk";
    // Each second in the LIN sum needed its own read; a read that added nothing may make the opens
    // more, so 12 held seconds need at least 12.
    EXPECT_GE(opens("run/spec/sec512") - linBefore, int(files[0].held));
    // At 300 ms each way a round trip takes 600 ms, longer than the 500 ms between the
    // instrument's seconds, so some must be missed. The faster lines may or may not keep up, so
    // nothing is claimed for them.
    if (delay >= 300) {
        // A line this slow leaves the sums short of the assay's seconds.
        EXPECT_GE(files[0].held, 1u);
        EXPECT_LT(files[0].held, unsigned(measureTime));
        // The LIN file is read first in a pass, so it is the RAW reads that are given up.
        EXPECT_LT(opens("run/spec/sec1024") - rawBefore, opens("run/spec/sec512") - linBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, Vn20SlowAssay, ::testing::Values(300, 120, 60),
                         [](const ::testing::TestParamInfo<int> &i) { return std::to_string(i.param) + "msEachWay"; });

TEST_F(Vn20Assay, MeasureTimeZeroRunsUntilStopped)
{
    setDataDir(QString::fromStdString(dir.path()));
    setMeasureTime(0);
    open();
    tab->startMeasure();
    // With minimum and maximum both 0 a Qt progress bar shows a busy state instead of a share
    // done.
    EXPECT_EQ(tab->form()->meas_progress->maximum(), 0);
    seconds(3);
    EXPECT_TRUE(tab->assayRunning());
    ModalDriver modal;
    // Stopping by hand leads to the index dialog as well; the cancel closes it without saving.
    modal.inputs = {ModalDriver::kCancel};
    click(button("Stop Assay"));
    EXPECT_FALSE(tab->assayRunning());
}

// ---- Preferences -------------------------------------------------------------------------

TEST_F(Vn20Assay, PreferencesOfferTheAssayTimeTheAssayUsesAndKeepTheCs137ModeForTheNextTab)
{
    open();
    ModalDriver modal;
    QStringList shown;
    // The dialog blocks inside the click on "Preferences", so the code that works on it has to be
    // queued first and runs while it is open.
    modal.handlers.push_back([&](QDialog *d) {
        auto *pd = qobject_cast<ParamsDialog *>(d);
        ASSERT_NE(pd, nullptr);
        ParamsTree *tree = pd->tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = tree->topLevelItem(i);
            // Only top-level rows with an editor in column 1 are listed, so nested settings such
            // as the stabilization durations do not appear.
            if (QWidget *e = tree->itemWidget(item, 1))
                shown << item->text(0) + "=" + ParamsTree::itemToVariant(e).toString();
            if (item->text(0) == "Cs-137 mode") ParamsTree::setItemData(tree->itemWidget(item, 1), 1u);
            if (item->text(0) == "Measure time") ParamsTree::setItemData(tree->itemWidget(item, 1), 7);
        }
        // The OK button closes the dialog, which lets the outer click return.
        click(pd->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
    });
    click(button("Preferences"));
    EXPECT_EQ(shown, (QStringList{"Show peaks during measurement=0", "Measure time=120", "Cs-137 mode=0"}));
    QSettings s;
    EXPECT_EQ(s.value("VN-20 preferences/Measure time").toInt(), 7);
    EXPECT_EQ(s.value("VN-20 preferences/Cs-137 mode").toInt(), 1);
    EXPECT_EQ(s.value("VN-20 preferences/Spectrum index").toInt(), 1);
    // Not among the rows listed above, yet its value stands in the store too.
    EXPECT_EQ(s.value("VN-20 preferences/Stabilization/Durations [s]/Co-60 gain").toString(), "180");
    EXPECT_TRUE(tab->cs137Mode());
    // The mode is already on, but this tab was opened without it and does not gain the button. It
    // appears after close() and open().
    EXPECT_EQ(button("Simulation"), nullptr);
    tab->startMeasure();
    // The 7 entered in the dialog is used by the next assay without reopening the tab.
    EXPECT_EQ(tab->form()->meas_progress->maximum(), 7);
    ModalDriver stop;
    stop.inputs = {ModalDriver::kCancel};
    tab->stopMeasure();
    close();
    open();
    EXPECT_NE(button("Simulation"), nullptr);
    EXPECT_TRUE(tab->assayPanel()->cs137Mode());
}

// ---- Simulation --------------------------------------------------------------------------

struct SimCase {
    const char *name;
    QStringList lines; // the file, one entry a line
    // What the parser is expected to return. It stays at 512 even for a file with 1024 counts.
    int channels;
    float fwhm;
    // A warning does not mean failure: a spectrum is returned in these cases too.
    bool warned;
    int live;
};

// Builds live time, clock time, then counts that repeat 0 to 96, so channel 5 holds 5 and channel
// 97 holds 0. A null trailer adds no line; an empty but non-null one would add an empty line.
QStringList spcLines(int counts, const QString &trailer)
{
    QStringList l{"59000000", "60000000"};
    for (int i = 0; i < counts; ++i) l << QString::number(i % 97);
    if (!trailer.isNull()) l << trailer;
    return l;
}

class SimulationFile : public ::testing::TestWithParam<SimCase> {};

TEST_P(SimulationFile, IsReadAsItsLinesSay)
{
    const SimCase &c = GetParam();
    QByteArray text = c.lines.join('\n').toUtf8();
    // The last line gets its end too, but an empty list must stay a file of zero bytes; a line end
    // would make it a file of one empty line.
    if (!c.lines.isEmpty()) text += '\n';
    QBuffer buffer(&text);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
    QString problem;
    const std::shared_ptr<Spectrum> s = VN20DeviceUI::readSimulationFile(buffer, &problem);
    // Even the empty file yields an object, with no channels, so callers learn of trouble from the
    // problem text.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(int(s->size()), c.channels);
    EXPECT_FLOAT_EQ(s->fwhmCs137(), c.fwhm);
    EXPECT_EQ(problem, c.warned ? "File must have 515 or 516 lines!" : "");
    EXPECT_EQ(int(s->liveTime()), c.live);
    EXPECT_EQ(s->sequenceNumber(), 0u);
    // Summed apart from the spectrum's own total, to show that totalCount() agrees with the
    // channels read.
    long long total = 0;
    for (int v : s->data()) total += v;
    EXPECT_EQ(long(s->totalCount()), long(total));
}

// The number counts from 1, as in an editor, and must lie within the list. The list is a copy, so
// the caller's lines stay as they were.
QStringList withLine(QStringList l, int number, const QString &text)
{
    l[number - 1] = text;
    return l;
}

// Found by the test framework through the argument's type; a failed case is then printed by its
// name instead of its raw bytes.
void PrintTo(const SimCase &c, std::ostream *os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Files, SimulationFile,
    ::testing::Values(
        SimCase{"assay file", spcLines(512, "7.50 0.000000 6.000000 0.000000"), 512, 7.5f, false, 59000000},
        SimCase{"hundredths", spcLines(512, "750 0 6 0"), 512, 7.5f, false, 59000000},
        SimCase{"second trailer line", spcLines(512, "7.50 0 6 0") << "8.25 0 6 0", 512, 8.25f, false, 59000000},
        SimCase{"raw file", spcLines(1024, "0.00 0.000000 3.000000 0.000000"), 512, 0.0f, true, 59000000},
        SimCase{"two spaces", spcLines(512, "7.50  0 6 0"), 512, 0.0f, false, 59000000},
        SimCase{"no trailer", spcLines(512, QString()), 512, 0.0f, false, 59000000},
        SimCase{"513 lines", spcLines(511, QString()), 512, 0.0f, true, 59000000},
        SimCase{"empty line 100", withLine(spcLines(512, "7 0 6 0"), 100, ""), 98, 0.0f, true, 59000000},
        SimCase{"not numbers", withLine(spcLines(512, "x 0 6 0"), 1, "abc"), 512, 0.0f, false, 0},
        SimCase{"empty file", QStringList(), 0, 0.0f, true, 0}));

TEST_F(Vn20Assay, ASimulationStartsAnAssayWithTheFilesSpectrumAndItsOwnRecordForThatAssayOnly)
{
    // The mode must be stored before open(), or the tab would have no "Simulation" button.
    QSettings().setValue("VN-20 preferences/Cs-137 mode", 1);
    setDataDir(QString::fromStdString(dir.path()));
    setMeasureTime(2);
    const QString spc = QString::fromStdString(dir.file("sample.spc"));
    QFile f(spc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write((spcLines(512, "7.50 0.000000 6.000000 0.000000").join('\n') + '\n').toUtf8());
    f.close();
    open();
    // A copy, not a reference, because the simulation replaces the panel's record and the last
    // check needs the original.
    const P10_params instrument = tab->assayPanel()->params();

    ModalDriver modal;
    // An unreadable file starts nothing: a socket is no file, and says so.
    QLocalServer socket;
    // Listening on a full path puts a socket into the folder under that name.
    ASSERT_TRUE(socket.listen(QString::fromStdString(dir.file("socket.spc"))));
    modal.files = {QString::fromStdString(dir.file("socket.spc"))};
    click(button("Simulation"));
    EXPECT_FALSE(tab->assayRunning());
    EXPECT_EQ(modal.texts(), QStringList{"This is not a spectrum file: \"socket.spc\" is a socket."});
    // Still only the 1 from opening the tab: no assay was begun and ended behind the message.
    EXPECT_TRUE(stabStates() == std::vector<uint32_t>{1});
    // Nor does a disk image without a line end, refused before it is read.
    ASSERT_TRUE(testsupport::writeSparseFile(dir.file("disk.spc"), 1LL << 30));
    modal.files = {QString::fromStdString(dir.file("disk.spc"))};
    click(button("Simulation"));
    EXPECT_FALSE(tab->assayRunning());
    // The driver keeps all messages, so the second refusal is at position 1.
    EXPECT_EQ(modal.texts().value(1), "This is not a spectrum file: the file is larger than 65 kB.");
    EXPECT_TRUE(stabStates() == std::vector<uint32_t>{1});

    modal.files = {spc};
    // Not used by the file dialog; it answers the index question when the assay ends.
    modal.inputs = {"3"};
    click(button("Simulation"));
    ASSERT_TRUE(tab->assayRunning());
    EXPECT_EQ(modal.dialogs.last(), "Choose a spect file to load");
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), QString::fromStdString(dir.path()));
    // These values belong to the simulation's own record, which is in force while its assay runs.
    EXPECT_FLOAT_EQ(tab->assayPanel()->params().cal_vect[1], -210063.0f);
    EXPECT_FLOAT_EQ(tab->assayPanel()->params().conc_rois[4], 618.0f);
    EXPECT_FLOAT_EQ(tab->assayPanel()->params().dose_coef[0], 0.0f);
    // Channel 5 of the file holds 5 % 97 = 5, so the loaded spectrum is on the graph before the
    // instrument has sent a second.
    EXPECT_EQ(tab->graph()->spect[1].data[5], 5);
    EXPECT_EQ(tab->graph()->spect[0].liveTime, 59000000);
    // The file's live time enters the sum but not the progress: the assay still takes its full 2
    // seconds.
    EXPECT_EQ(tab->form()->meas_progress->value(), 0);
    seconds(2);
    ASSERT_FALSE(tab->assayRunning());
    // The LIN file holds the file's spectrum and the two seconds after it.
    const QStringList saved = linesOf(QString::fromStdString(dir.file("lin512_000000003.spc")));
    ASSERT_EQ(saved.size(), 515);
    // 59000000 from the file and 1980000 from the instrument make 60980000.
    EXPECT_EQ(saved[0], QString::number(59000000 + 2 * 990000));
    // The instrument's record is back for the next assay.
    EXPECT_EQ(std::memcmp(&tab->assayPanel()->params(), &instrument, sizeof instrument), 0);
}

} // namespace
