// The F77-A V2 "Data" page on a simulated probe: the measurement-log export against
// its golden file and its spectra read back, the faults on the way, the
// stabilisation-log export and the deletions.
#include "instruments/f77av2/f77av2_data.h"

#include "instruments/f77av2/f77av2_device_ui.h"
#include "spectrum/simple_spectrum_serializer.h"
#include "tests/instruments/probes_fixture.h"
#include "tests/sim/sim_p17.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using orvsim::Bytes;
using orvsim::Instrument;
using orvsim::P17Live;
using orvsim::P17Stab;
using ::testing::Contains;
using ::testing::HasSubstr;

// Reads a file back through the application's own serializer rather than by splitting text. Null
// means that the file could not be opened or that the reader did not accept it, so callers assert
// on the pointer first.
std::shared_ptr<Spectrum> readSpc(const QString &path)
{
    auto s = std::make_shared<Spectrum>();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return nullptr;
    QTextStream in(&f);
    // The reader shares ownership of the Spectrum and fills it in place, so `s` holds the data
    // once the stream has been read.
    SimpleSpectrumSerializer reader(s);
    in >> reader;
    return reader.isOk() ? s : nullptr;
}

QString lastLine(const QString &path)
{
    // Empty lines at the end are dropped, so the result is the same with or without a final line
    // end. For an empty file the index becomes -1 and value() gives an empty string.
    QStringList lines = probetest::readText(path).split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines.value(lines.size() - 1);
}

// The files below `root`, relative to it, sorted.
QStringList filesUnder(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted before it is compared. A root that
    // does not exist gives an empty list.
    out.sort();
    return out;
}

// The three logged measurements of the golden file.
std::vector<P17Live> goldenEntries()
{
    // An ordinary entry and the base of the other two. The detectors differ in counts, times and
    // width, so a swapped or doubled detector shows up in the exported spectra.
    P17Live a;
    a.id = 17;
    a.group_id = 3;
    a.altitude = 312.5f;
    a.dose_rate = 85.12345f;
    a.det[0].counts = {1, 2, 3};
    a.det[1].counts = {10, 20, 30};
    a.det[0].clock = 300;
    a.det[1].clock = 310;
    a.det[0].live = 290;
    a.det[1].live = 280;
    a.fwhm[0] = 7.5f;
    a.fwhm[1] = 8.0f;
    // Same group as the first entry, but with large values: full counts in both detectors, a
    // nine-decimal longitude and a bar altitude in the millions.
    P17Live b = a;
    b.id = 18;
    b.stabilized = 0;
    b.hour = 9;
    b.day = 31;
    b.month = 12;
    b.year = 2017;
    b.latitude = -0.5;
    b.longitude = 123.000000001;
    b.bar_altitude = 1234567.0f;
    b.det[0].counts.assign(1024, 65535);
    b.det[1].counts.assign(1024, 65535);
    b.fwhm[0] = 250.0f;
    b.fwhm[1] = 250.0f;
    // Starts again from the first entry, not from the second, so none of the large values carry
    // over.
    P17Live c = a;
    c.id = 19;
    // A different group, so its spectra must land in a folder of their own, group00004.
    c.group_id = 4;
    c.dose_unit = 1;  // only the first row written names the unit
    c.bar_altitude = 0.00001f;
    return {a, b, c};
}

class F77Exports : public probetest::ProbeTest<F77AV2DeviceUI> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProbeTest::SetUp());
        // The simulated probe's logs are set before the page is used: the three golden entries as
        // measurement log, both stabilisation logs empty. Tests that need other contents change
        // them later through edit() or setStab().
        ASSERT_TRUE(open(17, [](Instrument &in) {
            orvsim::P17Records &s = orvsim::p17State(in);
            s.live.clear();
            s.spectra.clear();
            for (const P17Live &l : goldenEntries()) s.spectra.push_back(orvsim::p17LogEntry(l));
            s.stab[0].clear();
            s.stab[1].clear();
        }));
        page = tab->dataPage();
        ASSERT_NE(page, nullptr);
        out = path("out");
        ASSERT_TRUE(QDir().mkpath(out));
    }
    // Looks the button up by its object name on the Data page; a wrong name gives null.
    QPushButton *button(const char *name) const { return page->findChild<QPushButton *>(name); }
    // Presses the button with the export folder answered (an empty one cancels).
    void exportWith(const char *name, const QString &folder)
    {
        // One answer for one folder dialog. If the export stops before asking, the answer is not
        // used up.
        modal.files = {folder};
        click(button(name));
        paneltest::drain();
    }
    // Cancels the export's next progress as it shows, at the first events the run
    // lets through (right after it shows), whatever the machine's pace.
    void cancelAtOnce()
    {
        // The progress dialog does not exist yet when the filter is installed, so the filter has
        // to watch the whole application and pick the dialog out by its type.
        struct CancelOnShow : QObject {
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Show)
                    if (auto *p = qobject_cast<QProgressDialog *>(watched)) {
                        // Queued rather than called directly: the dialog is still in the middle of
                        // being shown, and the cancel should arrive when the export next processes
                        // events.
                        QMetaObject::invokeMethod(p, &QProgressDialog::cancel, Qt::QueuedConnection);
                        // Removed after the first hit, so one call cancels one export and a later
                        // export in the same test runs through.
                        qApp->removeEventFilter(this);
                        // The object is still inside its own eventFilter() here, so it must not be
                        // deleted on the spot.
                        deleteLater();
                    }
                // The event is only observed; returning true would swallow it and the dialog would
                // not get its Show event.
                return false;
            }
        };
        auto *canceller = new CancelOnShow;
        canceller->setParent(page); // gone with the test, whatever shows
        qApp->installEventFilter(canceller);
    }
    QString meas() const { return out + "/f77a_v2_0017/meas"; }
    // Empties the export folder (the folder dialog needs it to exist).
    void clearOut()
    {
        QDir(out).removeRecursively();
        // A failed ASSERT leaves this helper alone and does not stop the test that called it.
        ASSERT_TRUE(QDir().mkpath(out));
    }
    // Replaces the logs of both detectors, so an empty list empties that detector's log instead of
    // leaving it as it was.
    void setStab(const std::vector<P17Stab> &first, const std::vector<P17Stab> &second)
    {
        edit([&](Instrument &in) {
            orvsim::P17Records &s = orvsim::p17State(in);
            s.stab[0].clear();
            s.stab[1].clear();
            for (const auto &e : first) s.stab[0].push_back(orvsim::p17StabEntry(e));
            for (const auto &e : second) s.stab[1].push_back(orvsim::p17StabEntry(e));
        });
    }

    // Owned by the tab and found in SetUp(); null until then.
    F77AV2Data *page = nullptr;
    QString out;
};

TEST_F(F77Exports, TheMeasurementLogMatchesItsGoldenFileAndItsSpectraReadBack)
{
    exportWith("btn_save_meas", out);
    const QString golden = QString::fromStdString(testsupport::sourceDir()) + "/tests/instruments/data/f77av2_meas_log.csv";
    ASSERT_TRUE(QFileInfo::exists(golden));
    // The complete text is compared, so field order, number formats, units and line ends are all
    // fixed by the golden file.
    EXPECT_EQ(probetest::readText(meas() + "/meas_log.csv"), probetest::readText(golden));
    // Each entry gives three spectra: the sum in its group folder and one each under det1 and
    // det2. Three entries make nine files, and the log is the tenth.
    EXPECT_EQ(filesUnder(meas()), (QStringList{"group00003/det1/spect_000017.spc", "group00003/det1/spect_000018.spc",
                                                "group00003/det2/spect_000017.spc", "group00003/det2/spect_000018.spc",
                                                "group00003/spect_000017.spc", "group00003/spect_000018.spc",
                                                "group00004/det1/spect_000019.spc", "group00004/det2/spect_000019.spc",
                                                "group00004/spect_000019.spc", "meas_log.csv"}));
    EXPECT_THAT(lines(), Contains(QString("Exporting all data to directory: ") + meas() + "/"));
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), out);

    // The CSV splits into its ten fields on the delimiter.
    const QStringList rows = probetest::readText(meas() + "/meas_log.csv").split('\n', Qt::SkipEmptyParts);
    // One header row and three entries.
    ASSERT_EQ(rows.size(), 4);
    for (const QString &r : rows) EXPECT_EQ(r.split(';').size(), 10) << r.toStdString();

    auto sum = readSpc(meas() + "/group00003/spect_000017.spc");
    auto det1 = readSpc(meas() + "/group00003/det1/spect_000017.spc");
    auto det2 = readSpc(meas() + "/group00003/det2/spect_000017.spc");
    ASSERT_TRUE(sum && det1 && det2);
    EXPECT_EQ(sum->size(), 1024u);
    // The sum is taken channel by channel: 1 + 10, 2 + 20, 3 + 30, and 0 where neither detector
    // has a count.
    EXPECT_EQ(sum->data().mid(0, 4), (QVector<int>{11, 22, 33, 0}));
    // The times of the two detectors are added as well: 290 + 280 = 570 live and 300 + 310 = 610
    // clock.
    EXPECT_EQ(sum->liveTime(), 570u);
    EXPECT_EQ(sum->clockTime(), 610u);
    EXPECT_FLOAT_EQ(sum->fwhmCs137(), 7.8f);  // 7.75 to one decimal
    EXPECT_EQ(det1->data().mid(0, 3), (QVector<int>{1, 2, 3}));
    EXPECT_EQ(det1->liveTime(), 290u);
    EXPECT_EQ(det2->clockTime(), 310u);
    EXPECT_EQ(lastLine(meas() + "/group00003/det1/spect_000017.spc"), "7.5 0 3 0");
    EXPECT_EQ(lastLine(meas() + "/group00003/det2/spect_000017.spc"), "8.0 0 3 0");
    // In hundredths from 100 on; both detectors at their top count sum to 131070.
    EXPECT_EQ(lastLine(meas() + "/group00003/spect_000018.spc"), "2.5 0 3 0");
    auto full = readSpc(meas() + "/group00003/spect_000018.spc");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->data()[1023], 131070);
    // Every line ends with its line end.
    EXPECT_TRUE(probetest::readText(meas() + "/group00003/spect_000018.spc").endsWith("2.5 0 3 0\n"));
}

// A progress dialog exists only while its export runs: none is made before the
// folder is chosen, so none pops up over the folder dialog however long the
// operator takes (Qt shows a dialog it made by itself after 4 s), and none is
// left behind.
TEST_F(F77Exports, NoProgressWindowCoversTheFolderDialog)
{
    for (const char *name : {"btn_save_meas", "btn_save_stab"}) {
        SCOPED_TRACE(name);
        clearOut();
        // Doubles as the state of the check: null before the folder dialog appears and again once
        // it has been answered. As a QPointer it also turns null if the dialog is destroyed early.
        QPointer<QFileDialog> folder;
        QElapsedTimer asked;
        bool shown = false, made = false;
        // Returning true leaves the dialog to this test, so it stays open until the timer below
        // answers it.
        modal.takeFileDialog = [&](QFileDialog *fd) {
            folder = fd;
            asked.start();
            return true;
        };
        // click() does not return while the folder dialog is open, so the watching has to be done
        // by a timer that fires inside the dialog's own event loop.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Ticks outside the folder dialog are ignored. During the export itself a progress
            // dialog is expected and must not count.
            if (!folder) return;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog *>(w) && w->isVisible()) shown = true;
            // Looks for the object whether visible or not, which catches a dialog that was made
            // early and has not popped up yet.
            made = made || page->findChild<QProgressDialog *>() != nullptr;
            // The folder dialog is held open for 5 s, past the 4 s after which Qt would show a
            // waiting progress dialog by itself.
            if (asked.elapsed() < 5000) return;
            auto *edit = folder->findChild<QLineEdit *>("fileNameEdit");
            auto *box = folder->findChild<QDialogButtonBox *>("buttonBox");
            ASSERT_TRUE(edit && box);
            edit->setText(out);
            QAbstractButton *choose = box->button(QDialogButtonBox::Open);
            // Cleared before the click, because the export may start from within it and a further
            // tick would then take the proper progress dialog for an early one.
            folder = nullptr;
            if (choose) choose->click();
        });
        watch.start(50);
        click(button(name));
        watch.stop();
        // The handler refers to locals of this loop pass, so it must be gone before they are.
        modal.takeFileDialog = nullptr;
        EXPECT_FALSE(shown) << "a progress window showed over the folder dialog";
        EXPECT_FALSE(made) << "a progress dialog existed before its export ran";
        EXPECT_TRUE(page->findChildren<QProgressDialog *>().isEmpty()) << "the progress dialog outlived its export";
        // Confirms that the export did run; otherwise the absence of progress dialogs would prove
        // nothing.
        EXPECT_TRUE(
            QFileInfo::exists(out + (std::string(name) == "btn_save_meas" ? "/f77a_v2_0017/meas/meas_log.csv"
                                                                          : "/f77a_v2_0017/stab1/stab1_log.csv")));
    }
}

TEST_F(F77Exports, TheCommaDelimiterAndAnEmptyLog)
{
    // Value 1 selects the comma, as the rows below show; the other tests leave the setting alone
    // and get semicolons.
    QSettings().setValue("Application/Export/Delimiter", 1);
    exportWith("btn_save_meas", out);
    const QStringList rows = probetest::readText(meas() + "/meas_log.csv").split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].startsWith("ID,GroupID,Date,Time,"));
    EXPECT_TRUE(rows[1].startsWith("17,3,05/07/2016,13:45:02,1,"));

    edit([](Instrument &in) { orvsim::p17State(in).spectra.clear(); });
    clearOut();
    exportWith("btn_save_meas", out);
    EXPECT_EQ(filesUnder(meas()), QStringList{"meas_log.csv"});
    // An empty log still produces its file, but with no header row in it.
    EXPECT_EQ(probetest::readText(meas() + "/meas_log.csv"), "");
}

TEST_F(F77Exports, FaultsLeaveOutWhatDidNotArriveAndAreTold)
{
    // The second number of a fault is how many replies it spoils and the last one the entry it
    // applies to; with no entry given, the first requests are hit. When entries 0 and 1 are lost,
    // the header's unit changes to nSv/hr, because the first row written is then entry 19.
    struct Case {
        const char *name;
        orvsim::Fault fault;
        QStringList ids;     // the rows written
        const char *unit;    // of the header
        const char *cause;   // the end line's; none for a reply that came cut short
    } cases[] = {
        {"entry 1 refused",
         {orvsim::FaultKind::Refuse, 1, 8023, 0, 1},
         {"17", "19"},
         "nGy/hr",
         "the instrument refused it."},
        {"entry 0 refused",
         {orvsim::FaultKind::Refuse, 1, 8023, 0, 0},
         {"18", "19"},
         "nGy/hr",
         "the instrument refused it."},
        {"entry 2 short", {orvsim::FaultKind::Short, 1, 8023, 7000, 2}, {"17", "18"}, "nGy/hr", nullptr},
        {"entries 0 and 1 refused",
         {orvsim::FaultKind::Refuse, 2, 8023},
         {"19"},
         "nSv/hr",
         "the instrument refused them."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearOut();
        sim->addFault(c.fault);
        logs->clear();
        modal.boxes.clear();
        exportWith("btn_save_meas", out);
        const QStringList rows = probetest::readText(meas() + "/meas_log.csv").split('\n', Qt::SkipEmptyParts);
        // The lost entry leaves no blank or partial row: the header and the remaining ids are all
        // there is.
        ASSERT_EQ(rows.size(), c.ids.size() + 1);
        EXPECT_EQ(rows[0].section(';', 8, 8), QString("DoseRate[%1]").arg(c.unit));
        for (int i = 0; i < c.ids.size(); ++i) EXPECT_EQ(rows[i + 1].section(';', 0, 0), c.ids[i]);
        const int failed = 3 - c.ids.size();
        const QString told = QString("%1 of 3 measurement log entries were not exported: ").arg(failed);
        // Every entry answered: none of it is the line's.
        const auto end = ::testing::Truly([&](const QString &t) {
            // With a known cause the line must match completely. For the shortened reply the start
            // is compared, and the line must not claim that the probe gave no answer.
            return c.cause ? t == told + c.cause : t.startsWith(told) && !t.contains("did not answer");
        });
        EXPECT_THAT(lines(), Contains(end)) << told.toStdString();
        EXPECT_THAT(modal.texts(), Contains(end)) << told.toStdString();
        // The log plus three spectra for each id written, so 7 files when one entry fails and 4
        // when two do.
        EXPECT_EQ(filesUnder(meas()).size(), 1 + 3 * c.ids.size());
        // Keeps a fault that was not used up from spoiling the next case.
        sim->clearFaults();
    }
}

TEST_F(F77Exports, UnreadyLogsAndACancelledFolderExportNothing)
{
    edit([](Instrument &in) { orvsim::p17State(in).initialized = 0; });
    exportWith("btn_save_meas", out);
    exportWith("btn_save_stab", out);
    EXPECT_EQ(modal.texts(), (QStringList{"Logs are not initalized.\nPlease wait!", "Logs are not initalized.\nPlease wait!"}));
    EXPECT_TRUE(modal.dialogs.isEmpty());  // no folder was asked

    edit([](Instrument &in) { orvsim::p17State(in).initialized = 1; });
    // The logs are ready again, but the probe now refuses request 8022. The export has to stop
    // there too, with a third message box.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8022});
    exportWith("btn_save_meas", out);
    EXPECT_EQ(modal.texts().size(), 3);

    // An empty folder cancels. This is the first attempt that gets as far as the folder dialog,
    // hence one dialog in total.
    exportWith("btn_save_meas", QString());
    EXPECT_EQ(modal.dialogs.size(), 1);
    EXPECT_TRUE(filesUnder(out).isEmpty());
    // Across all the attempts no log entry was requested, so the checks and the folder question
    // come before any reading.
    EXPECT_TRUE(requestsSince(0, 8023).empty());
}

TEST_F(F77Exports, ACancelledExportLeavesNoLogPosingAsComplete)
{
    // Has to be installed before the export starts, since the export does not return until it has
    // ended.
    cancelAtOnce();
    exportWith("btn_save_meas", out);
    EXPECT_THAT(lines(), Contains(QString("Saving meas log canceled by user")));
    EXPECT_THAT(lines(), Contains(QString("meas_log.csv was not written, as its log was not read to its end.")));
    // The first entry was exported before the cancel took; its spectra stay.
    EXPECT_EQ(filesUnder(meas()), (QStringList{"group00003/det1/spect_000017.spc", "group00003/det2/spect_000017.spc",
                                                "group00003/spect_000017.spc"}));
    // One entry request in total: the cancel is noticed before entry 1 is asked for.
    EXPECT_EQ(requestsSince(0, 8023).size(), 1u);
}

TEST_F(F77Exports, ASerialNumberCannotLeadOutOfTheChosenFolder)
{
    // The probe's serial reply is replaced by one containing a slash and two dots. The export
    // folder's name is built from it, so these characters must not survive as path parts.
    sim->setHandler(8007, [](Instrument &, const orvsim::Request &) {
        return orvsim::Reply::ok(orvsim::text("H123/../", 8));
    });
    exportWith("btn_save_meas", out);
    const QStringList entries = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Exactly one folder directly under the chosen one. Had the dots been followed, "meas" would
    // have appeared beside it or in its place.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].startsWith("f77a_v2_"));
    EXPECT_FALSE(entries[0].contains('/'));
    EXPECT_FALSE(entries[0].contains(".."));
    EXPECT_TRUE(QFileInfo(out + "/" + entries[0] + "/meas/meas_log.csv").exists());
    // Looks one level above the chosen folder as well, where a path that climbed out would have
    // left its "meas".
    EXPECT_TRUE(QDir(QFileInfo(out).path()).entryList({"meas"}, QDir::Dirs).isEmpty());
}

TEST_F(F77Exports, TheStabilisationLogsMatchTheirLinesAndSpectra)
{
    P17Stab golden;
    golden.id = 12345;
    golden.result = -3;
    golden.pattern = 12;
    golden.has_spectrum = 1;
    golden.counts = {5, 6, 7};
    // The same entry without a spectrum: it gets its line in the log but no .spc file, so
    // 000007.spc is absent from the list below.
    P17Stab plain = golden;
    plain.id = 7;
    plain.has_spectrum = 0;
    plain.result = 4;
    plain.pattern = -12;
    plain.sel_pp = 123.7f;
    plain.gain = 0.5f;
    P17Stab wide = golden;
    wide.id = 8;
    // 712 is taken as hundredths, 7.12, and written with one decimal as 7.1.
    wide.fwhm = 712.0f;
    setStab({golden, plain}, {wide});
    exportWith("btn_save_stab", out);
    const QString root = out + "/f77a_v2_0017";
    // Fixes the padding of the log line: -3 becomes -003 and -12 becomes -012, the sign taking one
    // of four places. SelPP is padded to four characters, so 9.5 gets a blank in front while 123.7
    // simply runs wider.
    EXPECT_EQ(probetest::readText(root + "/stab1/stab1_log.csv"),
              "ID:00012345 05/07/2016 13:45:02 Result:-003 Pattern:0012 SelPP: 9.5 FoundPP:10.1 HV:812.4 Gain:1.0234\n"
              "ID:00000007 05/07/2016 13:45:02 Result:0004 Pattern:-012 SelPP:123.7 FoundPP:10.1 HV:812.4 Gain:0.5000\n");
    EXPECT_EQ(probetest::readText(root + "/stab2/stab2_log.csv"),
              "ID:00000008 05/07/2016 13:45:02 Result:-003 Pattern:0012 SelPP: 9.5 FoundPP:10.1 HV:812.4 Gain:1.0234\n");
    // File names pad the id to six digits, whereas the log lines use eight.
    EXPECT_EQ(filesUnder(root), (QStringList{"stab1/012345.spc", "stab1/stab1_log.csv", "stab2/000008.spc",
                                              "stab2/stab2_log.csv"}));
    auto s = readSpc(root + "/stab1/012345.spc");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->data().mid(0, 4), (QVector<int>{5, 6, 7, 0}));
    EXPECT_EQ(s->liveTime(), 590u);
    EXPECT_EQ(s->clockTime(), 600u);
    EXPECT_EQ(lastLine(root + "/stab1/012345.spc"), "7.5 0 3 0");
    EXPECT_EQ(lastLine(root + "/stab2/000008.spc"), "7.1 0 3 0");
    EXPECT_THAT(lines(), Contains(QString("Exporting all data to directory: %1/stab1/ and %1/stab2/").arg(root)));
}

TEST_F(F77Exports, StabilisationEntriesThatFailAreSkippedAndCounted)
{
    setStab({P17Stab(), P17Stab()}, {});
    // Refuses entry 1 once, so the first of detector 1's two entries is still exported.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8024, 0, 1});
    exportWith("btn_save_stab", out);
    const QString root = out + "/f77a_v2_0017";
    EXPECT_EQ(probetest::readText(root + "/stab1/stab1_log.csv").count('\n'), 1);
    EXPECT_EQ(probetest::readText(root + "/stab2/stab2_log.csv"), "");
    EXPECT_THAT(lines(),
                Contains(QString("1 of 2 stabilization log entries were not exported: the instrument refused it.")));

    // Cancelled within detector 1's log: neither log is left; within detector 2's,
    // the first log is whole and stays.
    clearOut();
    // Detector 1's log still has two entries, so a cancel taking hold after the first one falls
    // inside that log.
    cancelAtOnce();
    exportWith("btn_save_stab", out);
    EXPECT_TRUE(filesUnder(root).isEmpty());
    EXPECT_THAT(lines(), Contains(QString("Saving stab log canceled by user")));

    // Now detector 1 has a single entry, and its log is complete when the cancel takes hold.
    // Detector 2 has two, so its log is the one cut off.
    setStab({P17Stab()}, {P17Stab(), P17Stab()});
    cancelAtOnce();
    exportWith("btn_save_stab", out);
    EXPECT_EQ(filesUnder(root), QStringList{"stab1/stab1_log.csv"});

    setStab({}, {});
    exportWith("btn_save_stab", out);
    // Two empty logs still give two files. Nothing was cleared in between, so the empty
    // stab1_log.csv also shows that an earlier export's content is replaced.
    EXPECT_EQ(filesUnder(root), (QStringList{"stab1/stab1_log.csv", "stab2/stab2_log.csv"}));
    EXPECT_EQ(probetest::readText(root + "/stab1/stab1_log.csv"), "");
}

TEST_F(F77Exports, DeletionsAskFirstAndSayWhenTheProbeRefuses)
{
    // `resets` is what the simulated probe must have received: nothing after No, and one reset
    // after Yes whose first number tells the two logs apart.
    struct Case {
        const char *button;
        QMessageBox::StandardButton answer;
        std::vector<std::vector<uint32_t>> resets;
    } cases[] = {
        {"btn_delete_all_meas", QMessageBox::No, {}},
        {"btn_delete_all_meas", QMessageBox::Yes, {{1, 1}}},
        {"btn_delete_all_stab", QMessageBox::No, {}},
        {"btn_delete_all_stab", QMessageBox::Yes, {{2, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + std::to_string(int(c.answer)));
        // Emptied for each case, so a reset from the case before cannot pass for this one's.
        edit([](Instrument &in) { orvsim::p17State(in).resets.clear(); });
        modal.answers = {c.answer};
        click(button(c.button));
        edit([&](Instrument &in) { EXPECT_EQ(orvsim::p17State(in).resets, c.resets); });
    }
    EXPECT_THAT(modal.texts(), Contains(QString("Do you really want to delete all measurements?")));
    EXPECT_THAT(modal.texts(), Contains(QString("Do you really want to delete all stab logs?")));
    // A deletion that succeeds, or that the operator declines, adds no log line; the refused one
    // below does.
    EXPECT_TRUE(lines().isEmpty());

    // The question is answered with Yes, so the failure reported comes from the probe's refusal
    // and not from the operator.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8025});
    modal.answers = {QMessageBox::Yes};
    click(button("btn_delete_all_meas"));
    EXPECT_EQ(lines(), QStringList{"Delete all measurements: FAILED"});
}

} // namespace
