// The PL-2 stored-data page's common procedures against a simulated PL-2, through
// a tab description of the tests' own (the record tabs plug in the same way): the
// read loop with its labels and index progress, Cancel, records that did not
// arrive whole, deletion over the eight lists with their clean-ups, the export
// folder, and the voice notes.
#include "tests/instruments/pl2_fixture.h"

#include "app/permissions.h"
#include "app/session_settings.h"
#include "instruments/common/exports/files.h"
#include "instruments/pl2/pl2_data.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/note_recorder.h"
#include "tests/instruments/stored_page_probe.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSettings>
#include <QAbstractItemModel>
#include <QTableView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using storeddata::StoredDataFrame;

using orvsim::Bytes;
using orvsim::Instrument;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testsupport::ModalDriver;

namespace {

// Drives the stored-data page against a simulated instrument and checks what reaches the tables,
// the progress dialog, the message boxes, the log and the files. Tests put lists and records into
// the simulator's store, then call the page's procedures or click its buttons. logTab() supplies
// the description the page works from: record size, labels, and the functions that turn a record's
// bytes into cells, a play button or a line of the export. Dialogs are answered by a ModalDriver
// that must exist before the action that opens them, and requests are checked from a mark taken
// just before.
const int kSize = 280;           // the system log's record
const uint32_t kT0 = 1700000000;  // 11/14/2023 22:13:20 UTC

// A record of the test's tab: the time at 4, the note id at 12, a text from 16.
Bytes logRecord(uint32_t id, uint32_t note = 0, const std::string &text = "entry", size_t size = kSize)
{
    // Starting from zeros gives the text its terminator, which the readers of offset 16 depend on
    // because they take it as a C string.
    Bytes b(size, 0);
    orvsim::putU32(b, 0, id);
    // The time depends on the id, so each record has a second of its own: id 12 gives 22:13:32.
    orvsim::putU32(b, 4, kT0 + id);
    orvsim::putU32(b, 12, note);
    // Stops at the end of the record as well as of the text, so a record made short on purpose is
    // not overrun.
    for (size_t i = 0; i < text.size() && 16 + i < b.size(); ++i) b[16 + i] = uint8_t(text[i]);
    return b;
}

QString q(const std::string &s) { return QString::fromStdString(s); }

using storedpagetest::readAll;

// Opens the instrument's panel at the stored-data page and offers short ways to its widgets. The
// three overrides tell the probe which page, simulator and frame to watch. They look these up at
// each call, because a test may close the panel and open another one.
class Pl2Data : public pl2test::Pl2Test, protected storedpagetest::PageProbe {
protected:
    QWidget *probedPage() const override { return page(); }
    orvsim::Simulator &probedSim() const override { return *sim; }
    StoredDataFrame *probedFrame() const override { return page()->frame(); }

    // The settings are emptied before the panel opens, so a folder remembered by an earlier test
    // cannot leak in. The page must really be on screen, since some tests ask whether buttons are
    // visible. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        pl2test::Pl2Test::SetUp();
        QSettings().clear();
        ASSERT_TRUE(openPl2());
        panel->resize(1200, 800);
        panel->show();
        tab->form()->tab_widget->setCurrentIndex(1);
        ASSERT_TRUE(page()->isVisible());
        watchProgress();
    }
    // The user mode lives in the session settings, outside the panel, so one test's master mode
    // would otherwise carry over into the next.
    void TearDown() override
    {
        SessionSettings::remove(Permissions::SESSION_KEY);
        pl2test::Pl2Test::TearDown();
    }
    PL2Data *page() const { return tab->storedData(); }
    // Looks the table up by its object name; a name that does not exist gives null.
    QTableView *tv(const char *name) const { return page()->findChild<QTableView *>(QString::fromLatin1(name)); }
    QPushButton *pb(const char *name) const { return page()->findChild<QPushButton *>(QString::fromLatin1(name)); }
    QTabWidget *dataTabs() const { return page()->findChild<QTabWidget *>("tab_data"); }
    QWidget *logsTab() const { return page()->findChild<QWidget *>("tab_logs"); }
    // Replaces the list and stores a matching record for each id. The order of ids matters,
    // because the page reads a list from its end.
    void logList(const std::vector<uint32_t> &ids, uint32_t note = 0)
    {
        store([&](orvsim::HandheldStore &s) {
            s.lists[P11_LIST_LOG] = ids;
            for (uint32_t id : ids) s.records[{P11_KIND_LOG, id}] = logRecord(id, note);
        });
    }
    // The tests' tab over the system log.
    PL2Data::Tab logTab()
    {
        // Starts from the page's own entry for this list, so the table and buttons are already
        // tied in, and sets only what describes the records.
        PL2Data::Tab t = page()->tabFor(P11_LIST_LOG);
        t.kind = P11_KIND_LOG;
        t.recordSize = kSize;
        t.what = "log records";
        t.readLabel = "Retrieving system log record ";
        t.readCancel = "Retrieving system log records canceled by user";
        t.saveLabel = "Saving system log record ";
        t.saveCancel = "Saving system log records canceled by user";
        t.file = "logs.dat";
        // Called while reading is under way, which makes it the place to note whether the read
        // button is enabled. It returns three cells, as the page fills column 0 with the id.
        t.cells = [this](int, const char *r) {
            buttonsDuring.push_back(pb("btn_read_logs")->isEnabled());
            uint32_t time, note;
            // Copied out byte by byte, because a pointer into the raw record need not be aligned
            // for a 32-bit read.
            std::memcpy(&time, r + 4, 4);
            std::memcpy(&note, r + 12, 4);
            return QStringList{PL2Data::dateCell(time), PL2Data::timeCell(time), QString::fromLatin1(r + 16)};
        };
        // Hands each row's note id to the page. A record whose id is 0 ends up without a button,
        // as the voice note test shows.
        t.decorate = [this](int row, int, const char *r) {
            uint32_t note;
            std::memcpy(&note, r + 12, 4);
            page()->addPlayButton(tv("table_logs_records"), model(tv("table_logs_records")), row, 3, note);
        };
        // Writes one line per record and returns Next to go on. The last two values are filled in
        // by a single arg() call, so a "%1" inside a record's text is not taken for a placeholder.
        t.lines = [](int id, const char *r, exports::ExportFile &file, const QString &) {
            uint32_t time;
            std::memcpy(&time, r + 4, 4);
            file << QStringLiteral("%1;%2;%3\n").arg(id).arg(PL2Data::dateTimeField(time), QString::fromLatin1(r + 16));
            return StoredDataFrame::Next;
        };
        return t;
    }
    static QAbstractItemModel *model(QTableView *t) { return PL2Data::modelOf(t); }
    // Reads the texts of one column from top to bottom, which lets a test compare the rows and
    // their order at once.
    QStringList column(QTableView *t, int c) const
    {
        QStringList out;
        for (int r = 0; r < model(t)->rowCount(); ++r) out << model(t)->index(r, c).data().toString();
        return out;
    }
    // One entry per record read; it keeps adding up over several reads within a test.
    std::vector<bool> buttonsDuring;
};

// The progress starts at 30, and the records share the remaining 70: after one of three it is 30 +
// 70 / 3 = 53, after two 76, at the end 100.
TEST_F(Pl2Data, ReadsFromTheEndOfTheListWithItsLabelSequence)
{
    logList({10, 11, 12});
    ModalDriver driver;
    const auto o = page()->readRecords(logTab());
    EXPECT_EQ(o.count, 3);
    EXPECT_EQ(o.done, 3);
    QTableView *t = tv("table_logs_records");
    EXPECT_THAT(column(t, 0), ElementsAre("12", "11", "10"));
    EXPECT_EQ(column(t, 1).value(0), "11/14/2023");
    EXPECT_EQ(column(t, 2).value(0), "22:13:32");
    EXPECT_EQ(column(t, 3).value(2), "entry");
    // The first three columns are centred. The text column sets no alignment, so its data is
    // invalid and reads as 0.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(model(t)->index(0, c).data(Qt::TextAlignmentRole).toInt(), c < 3 ? int(Qt::AlignCenter) : 0) << c;
    // The label each value met: 1/3 before the first record, then 0/3, 1/3 and 2/3.
    EXPECT_THAT(values, ElementsAre(30, 53, 76, 100));
    // The label runs one step behind the value, so 3/3 never appears and 1/3 appears twice.
    const QString l = "Retrieving system log record %1/3";
    EXPECT_EQ(labels, (QStringList{l.arg(1), l.arg(0), l.arg(1), l.arg(2)}));
    // The button is off for the whole read, so a second read cannot be started in the middle of
    // the first.
    EXPECT_THAT(buttonsDuring, ElementsAre(false, false, false));
    EXPECT_TRUE(pb("btn_read_logs")->isEnabled());
    EXPECT_FALSE(page()->frame()->progressDialog()->isVisible());
    EXPECT_EQ(page()->frame()->progressDialog()->parentWidget(), page());
    EXPECT_TRUE(driver.boxes.isEmpty());
}

// Index progress is scaled by 30 / 100 and cut to a whole number, so 50 becomes 15 and 99 becomes
// 29. Events of kind 2 leave the dialog alone.
TEST_F(Pl2Data, TheInstrumentsIndexProgressFillsTheFirstThirty)
{
    const struct {
        const char *name;
        Bytes event;
        int value;  // -1: none
        QString label;
    } cases[] = {
        {"kind 1 at 50", orvsim::pl2ProgressEvent(1, 50, 0), 15, "Retrieving indices 50"},
        {"kind 1 at 100", orvsim::pl2ProgressEvent(1, 100, 0), 30, "Retrieving indices 100"},
        {"kind 1 at 99", orvsim::pl2ProgressEvent(1, 99, 1), 29, "Retrieving indices 99"},
        {"kind 2", orvsim::pl2ProgressEvent(2, 80, 0), -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // With an empty list no record moves the bar, so the only values are the one from the
        // event and the closing 100.
        logList({});
        store([&](orvsim::HandheldStore &s) { s.index_events[P11_LIST_LOG] = {{10012, c.event}}; });
        values.clear();
        labels.clear();
        page()->readRecords(logTab());
        if (c.value < 0) {
            EXPECT_THAT(values, ElementsAre(100));
        } else {
            EXPECT_THAT(values, ElementsAre(c.value, 100));
            EXPECT_EQ(labels.value(0), c.label);
        }
        watchProgress(); // each run has a dialog of its own
    }
}

// The click comes while the second record is being turned into cells. That record has already
// arrived, so its row is still added, and the read stops before the third.
TEST_F(Pl2Data, CancelAfterTheSecondRecordKeepsTheRowsRead)
{
    logList({1, 2, 3, 4, 5});
    testsupport::LogCapture log;
    PL2Data::Tab t = logTab();
    // The original function is copied before it is replaced; calling t.cells from inside the
    // replacement would call itself.
    const auto cells = t.cells;
    int rows = 0;
    t.cells = [&](int id, const char *r) {
        // The progress dialog has to be fetched at this moment, since it belongs to the run in
        // progress.
        if (++rows == 2) QTest::mouseClick(page()->frame()->progressDialog()->findChild<QPushButton *>(), Qt::LeftButton);
        return cells(id, r);
    };
    const auto o = page()->readRecords(t);
    EXPECT_TRUE(o.cancelled);
    EXPECT_THAT(column(tv("table_logs_records"), 0), ElementsAre("5", "4"));
    EXPECT_TRUE(log.lines("DEVICES").contains("Retrieving system log records canceled by user"));
    EXPECT_TRUE(pb("btn_read_logs")->isEnabled());
}

// Covers the two ways a record can fail: one comes back a byte short, the other is refused.
// Neither gets a row and neither stops the read.
TEST_F(Pl2Data, ARecordThatIsNotWholeIsToldAndNotShown)
{
    logList({1, 2, 3});
    // The record is 279 bytes long where the tab expects 280, so the size alone has to give it
    // away.
    store([](orvsim::HandheldStore &s) { s.records[{P11_KIND_LOG, 2}] = logRecord(2, 0, "short", kSize - 1); });
    // The final 3 lets that many transfers pass before the refusal. Reading starts at the end of
    // the list, so record 1 comes last.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8411, 0, 3});  // the fourth transfer: record 1
    testsupport::LogCapture log;
    ModalDriver driver;
    const auto o = page()->readRecords(logTab());
    // The count covers both kinds of failure; the summary line in the log tells them apart.
    EXPECT_EQ(o.failed, 2);
    EXPECT_THAT(column(tv("table_logs_records"), 0), ElementsAre("3"));
    const QString lines = log.lines("DEVICES").join("\n");
    // Each told once, by what the instrument did.
    EXPECT_THAT(lines.toStdString(), HasSubstr("The instrument did not send record 2 of the log records whole."));
    EXPECT_THAT(lines.toStdString(), HasSubstr("The instrument refused record 1 of the log records."));
    EXPECT_EQ(lines.count(QStringLiteral("record 2 of the log records")), 1);
    // Both answered: neither is the line's fault.
    EXPECT_THAT(lines.toStdString(),
                HasSubstr("2 of 3 log records are not shown: the instrument refused 1 and did not send 1 whole."));
    EXPECT_THAT(lines.toStdString(), Not(HasSubstr("did not answer")));
    // Two failed records lead to one message box, so a long list with many failures does not ask
    // for a click each.
    EXPECT_EQ(driver.boxes.size(), 1);
}

// Ties a list number, which is the first value of the delete request, to its table and its two
// buttons.
struct DeleteCase {
    int list;
    const char *table, *one, *all;
};

TEST_F(Pl2Data, DeleteButtonsDeleteFromTheirListAndARefusalKeepsTheRow)
{
    // The delete buttons of the system log are hidden in the default mode, so master mode lets one
    // loop cover all eight lists.
    SessionSettings::setValue(Permissions::SESSION_KEY, int(Permissions::MASTER));
    const DeleteCase cases[] = {
        {2, "table_identify_records", "btn_delete_identify", "btn_delete_all_identify"},
        {1, "table_survey_records", "btn_delete_survey", "btn_delete_all_survey"},
        {4, "table_alarms_records", "btn_delete_alarms", "btn_delete_all_alarms"},
        {3, "table_logs_records", "btn_delete_logs", "btn_delete_all_logs"},
        {6, "table_stab_records", "btn_delete_stab", "btn_delete_all_stab"},
        {7, "table_calib_records", "btn_delete_calib", "btn_delete_all_calib"},
        {10, "table_users", "btn_delete_user", "btn_delete_all_users"},
        {8, "table_ident_spect_records", "btn_delete_ident_spect", "btn_delete_all_ident_spect"},
    };
    for (const DeleteCase &c : cases) {
        SCOPED_TRACE(c.table);
        auto *table = page()->findChild<QTableView *>(c.table);
        ASSERT_NE(table, nullptr);
        QAbstractItemModel *m = model(table);
        // Rows go straight into the table without a read. Deletion takes the id from column 0 of
        // the selected row, so that column is all it needs.
        for (int id : {30, 20, 10}) storeddata::insertRow(m, m->rowCount(), {QString::number(id)});
        auto *one = page()->findChild<QPushButton *>(c.one);
        auto *all = page()->findChild<QPushButton *>(c.all);
        ASSERT_TRUE(one && all);
        ModalDriver driver;
        // Nothing selected: nothing sent.
        size_t from = mark();
        one->click();
        EXPECT_TRUE(requestsSince(from, 8312).empty());

        // Asked first, naming what goes; No sends nothing.
        table->selectRow(1);
        const char *question = c.list == 10 ? "Do you really want to delete the selected user?"
                                            : "Do you really want to delete the selected record?";
        // The driver hands out its answers in the order the boxes open. Each step sets them anew
        // and clears the boxes seen so far.
        driver.answers = {QMessageBox::No};
        from = mark();
        one->click();
        EXPECT_TRUE(requestsSince(from, 8312).empty());
        ASSERT_EQ(driver.boxes.size(), 1);
        EXPECT_EQ(driver.boxes[0].text, question);
        driver.boxes.clear();
        driver.answers = {QMessageBox::Yes};
        from = mark();
        one->click();
        auto sent = requestsSince(from, 8312);
        ASSERT_EQ(sent.size(), 1u);
        // The request is three 32-bit numbers with the low byte first: the list, the record id and
        // a flag for the whole list. Row 1 held the id 20.
        EXPECT_EQ(sent[0].payload, (Bytes{uint8_t(c.list), 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(column(table, 0), (QStringList{"30", "10"}));

        // A refusal keeps the row and says so.
        table->selectRow(0);
        // Refuses a single delete request, so the purge further down goes through again.
        sim->addFault({orvsim::FaultKind::Refuse, 1, 8312, 0});
        driver.boxes.clear();
        // Two boxes are expected: the question, then the report that the delete failed.
        driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
        one->click();
        EXPECT_EQ(column(table, 0), (QStringList{"30", "10"}));
        ASSERT_EQ(driver.boxes.size(), 2);
        EXPECT_EQ(driver.boxes[1].title, "Database error");
        EXPECT_EQ(driver.boxes[1].text, "Could not delete record!");

        // Delete all: No sends nothing, Yes the whole list.
        driver.boxes.clear();
        // Answers for two clicks: the first is declined and sends nothing, the second is
        // confirmed.
        driver.answers = {QMessageBox::No, QMessageBox::Yes};
        from = mark();
        all->click();
        EXPECT_TRUE(requestsSince(from, 8312).empty());
        all->click();
        sent = requestsSince(from, 8312);
        ASSERT_EQ(sent.size(), 1u);
        // Here the id is 0 and the flag 1, which is how a purge differs from deleting one record.
        EXPECT_EQ(sent[0].payload, (Bytes{uint8_t(c.list), 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
        EXPECT_EQ(m->rowCount(), 0);
        EXPECT_EQ(driver.boxes[1].title, "Purge records");
        EXPECT_EQ(driver.boxes[1].text,
                  c.list == 10 ? "Do you really want to delete all users?" : "Do you really want to purge records?");
    }
}

// Rows may go from the table only after the instrument has agreed. Otherwise the page would show
// an empty list while the records are still stored.
TEST_F(Pl2Data, ARefusedPurgeOfAListKeepsItsRows)
{
    QAbstractItemModel *m = model(tv("table_stab_records"));
    storeddata::insertRow(m, 0, {"4"});
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8312, 0});
    ModalDriver driver;
    driver.answers = {QMessageBox::Yes};
    pb("btn_delete_all_stab")->click();
    EXPECT_EQ(m->rowCount(), 1);
    ASSERT_EQ(driver.boxes.size(), 2);
    EXPECT_EQ(driver.boxes[1].text, "Could not delete record!");
}

// Reaches an empty list in both ways, by deleting the last row and by purging. Each time the
// spectra, the GPS table and the other details on show have to go with it.
TEST_F(Pl2Data, AListThatBecameEmptyClearsItsDetailView)
{
    SpecPan *ident = page()->identifyPanel(), *alarms = page()->alarmPanel();
    // A value other than zero in each channel, so that a cleared spectrum can be told from one
    // that was never touched.
    const QVector<int> counts(1024, 9);
    for (int s = 0; s < 2; ++s) ident->graph->liveData(1, 1, counts, s);
    for (int s = 0; s < 3; ++s) alarms->graph->liveData(1, 1, counts, s);
    for (QTableView *t : {tv("table_identify_info"), tv("table_identify_nuclides"), tv("table_identify_gps"),
                          tv("table_alarms_gps")})
        storeddata::insertRow(model(t), 0, {"x", "y"});
    storeddata::insertRow(model(tv("table_identify_records")), 0, {"5"});
    tv("table_identify_records")->selectRow(0);
    {
        // The inner block ends this driver before the next one is created, so the two never answer
        // the same box.
        ModalDriver yes;
        yes.answers = {QMessageBox::Yes};
        pb("btn_delete_identify")->click();
    }
    for (QTableView *t : {tv("table_identify_info"), tv("table_identify_nuclides"), tv("table_identify_gps")})
        EXPECT_EQ(model(t)->rowCount(), 0);
    EXPECT_EQ(ident->graph->spect[0].channels, 1024);
    EXPECT_EQ(ident->graph->spect[0].data[0], 0);
    // Clearing also resets the size: the second spectrum was filled with 1024 channels and returns
    // with 256.
    EXPECT_EQ(ident->graph->spect[1].channels, 256);
    EXPECT_EQ(ident->currentLayerId(), 0);

    ModalDriver driver;
    driver.answers = {QMessageBox::Yes};
    // The alarm table holds no records at this point, and the clean-up has to run all the same.
    pb("btn_delete_all_alarms")->click();
    EXPECT_EQ(model(tv("table_alarms_gps"))->rowCount(), 0);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(alarms->graph->spect[s].channels, 120) << s;
        EXPECT_EQ(alarms->graph->spect[s].data[0], 0) << s;
    }
}

// Tries both ways of coming back to the log tab after a change of mode: leaving the whole page,
// and switching between the data tabs within it.
TEST_F(Pl2Data, TheSystemLogDeleteButtonsFollowTheUserMode)
{
    QTabWidget *pages = tab->form()->tab_widget;
    dataTabs()->setCurrentWidget(logsTab());
    EXPECT_FALSE(pb("btn_delete_logs")->isVisible());
    EXPECT_FALSE(pb("btn_delete_all_logs")->isVisible());
    SessionSettings::setValue(Permissions::SESSION_KEY, int(Permissions::MASTER));
    // Leaving the page and returning makes it look at the mode again, now with master mode set.
    pages->setCurrentIndex(0);
    pages->setCurrentIndex(1);
    EXPECT_TRUE(pb("btn_delete_logs")->isVisible());
    EXPECT_TRUE(pb("btn_delete_all_logs")->isVisible());
    SessionSettings::setValue(Permissions::SESSION_KEY, int(Permissions::USER));
    dataTabs()->setCurrentIndex(0);
    dataTabs()->setCurrentWidget(logsTab());
    EXPECT_FALSE(pb("btn_delete_logs")->isVisible());
}

// The folder name is "pl2_" with the tail of the serial, and serialFrom sets where that tail
// begins: 4 gives "2345", 3 gives "12345". A subfolder goes below it.
TEST_F(Pl2Data, TheExportFolderIsNamedAfterTheSerialAndTheFileWrittenWhole)
{
    logList({1, 2});
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    PL2Data::Tab t = logTab();
    const struct {
        int from;
        const char *subfolder;
        const char *folder;
    } cases[] = {{4, "", "pl2_2345"}, {3, "ident", "pl2_12345/ident"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        t.serialFrom = c.from;
        t.subfolder = c.subfolder;
        ModalDriver driver;
        driver.files = {q(dir.path())};
        const auto o = page()->exportRecords(t);
        EXPECT_EQ(o.done, 2);
        const QString file = q(dir.path()) + "/" + c.folder + "/logs.dat";
        // The lines come in reading order, from the end of the list, so record 2 stands before
        // record 1.
        EXPECT_EQ(QString::fromUtf8(readAll(file)), "2;11/14/2023 22:13:22;entry\n1;11/14/2023 22:13:21;entry\n");
        // The folder the user picked is remembered, not the one created inside it; otherwise the
        // next export would nest one in the other.
        EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), q(dir.path()));
        EXPECT_TRUE(log.lines("DEVICES").contains("Exporting all data to directory: " + q(dir.path()) + "/" + c.folder + "/"));
    }
    // A cancelled folder dialog writes nothing.
    ModalDriver cancel;
    // An empty name is what a folder dialog returns when it is cancelled.
    cancel.files = {QString()};
    EXPECT_TRUE(page()->exportRecords(t).refused);
}

TEST_F(Pl2Data, ASerialTooShortForItsFolderRefusesTheExport)
{
    // SetUp has already opened a panel. It has to be gone, with its pending events handled, before
    // another one is opened with a different serial.
    panel.reset();
    paneltest::drain();
    ASSERT_TRUE(open({}, pl2test::pl2Config("B001")));
    testsupport::TempDir dir;
    ModalDriver driver;
    driver.files = {q(dir.path())};
    PL2Data::Tab t = tab->storedData()->tabFor(P11_LIST_LOG);
    t.kind = P11_KIND_LOG;
    t.recordSize = kSize;
    t.file = "logs.dat";
    // The refusal comes before a folder is created or a file opened, which the empty directory
    // below confirms.
    EXPECT_TRUE(tab->storedData()->exportRecords(t).refused);
    EXPECT_TRUE(QDir(q(dir.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_THAT(driver.boxes[0].text.toStdString(), HasSubstr("too short"));
}

// ---- Voice notes -------------------------------------------------------------------

class Pl2Notes : public Pl2Data {
protected:
    // Asks the soxi tool about a sound file. If the tool is missing or takes longer than 30
    // seconds, the result is empty and the caller's comparison fails.
    static QString soxi(const QString &option, const QString &path)
    {
        QProcess p;
        p.start("soxi", {option, path});
        if (!p.waitForFinished(30000)) return {};
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // Stores the bytes as they are under the note's id, so a test can also plant something that is
    // not a sound file. No list mentions notes; a record refers to them by id.
    void addNote(uint32_t id, const QByteArray &ogg)
    {
        store([&](orvsim::HandheldStore &s) { s.records[{P11_KIND_NOTE, id}] = Bytes(ogg.begin(), ogg.end()); });
    }
    // Gives null when the cell holds no widget, which is how a test sees that a record has no
    // note.
    QPushButton *playButton(int row) const
    {
        QTableView *t = tv("table_logs_records");
        return qobject_cast<QPushButton *>(t->indexWidget(model(t)->index(row, 3)));
    }
    testsupport::TempDir tmp;
};

TEST_F(Pl2Notes, APlayButtonPlaysItsNoteOnceAsWritten)
{
    const QByteArray stereo = testsupport::makeOggNote(q(tmp.path()), 0.8, 22050, 2);
    // A quarter of the first note's length, so leftovers of the longer one would show in size and
    // in duration.
    const QByteArray shorter = testsupport::makeOggNote(q(tmp.path()), 0.2, 22050, 2);
    ASSERT_FALSE(stereo.isEmpty() || shorter.isEmpty()) << "sox and oggenc make the notes";
    addNote(7, stereo);
    addNote(8, shorter);
    // The rows appear in reverse order of the list: row 0 is record 3 without a note, row 1 has
    // note 8 and row 2 has note 7.
    store([](orvsim::HandheldStore &s) {
        s.lists[P11_LIST_LOG] = {1, 2, 3};
        s.records[{P11_KIND_LOG, 1}] = logRecord(1, 7);
        s.records[{P11_KIND_LOG, 2}] = logRecord(2, 8);
        s.records[{P11_KIND_LOG, 3}] = logRecord(3, 0);
    });
    // A link planted at the old fixed names stays as it is. They are planted in a
    // temporary folder of this test's own, which a suite running beside it never sees.
    testsupport::TempDir ownTmp;
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(ownTmp.path()));
    // The pointer is empty, but its deleter still runs when it goes out of scope. TMPDIR is
    // therefore put back even if an assertion leaves the test early. It is declared after the
    // values it uses, so they still exist then.
    const std::shared_ptr<void> restoreTmp(nullptr, [&](void *) {
        if (hadTmp)
            qputenv("TMPDIR", tmpBefore);
        else
            qunsetenv("TMPDIR");
    });
    const QString fixedOgg = QDir::tempPath() + "/orvane_note.ogg", fixedWav = QDir::tempPath() + "/orvane_note.wav";
    // Stops the test if the new TMPDIR did not take effect, before the lines below remove and
    // create files there.
    ASSERT_EQ(QDir::tempPath(), QString::fromStdString(ownTmp.path()));
    const QString target = q(tmp.file("target.txt"));
    ASSERT_TRUE(testsupport::writeFile(tmp.file("target.txt"), "untouched"));
    QFile::remove(fixedOgg);
    QFile::remove(fixedWav);
    // Writing through this link would change the target file, which is compared at the end of the
    // test.
    ASSERT_TRUE(QFile::link(target, fixedOgg));

    // Read twice: each button still plays once.
    page()->readRecords(logTab());
    page()->readRecords(logTab());
    EXPECT_EQ(playButton(0), nullptr);  // record 3 has no note
    ASSERT_NE(playButton(1), nullptr);
    ASSERT_NE(playButton(2), nullptr);
    testsupport::NoteRecorder recorder;
    // Row 2 plays the longer note first, so anything left over from it could turn up in the
    // shorter one.
    QTest::mouseClick(playButton(2), Qt::LeftButton);
    ASSERT_EQ(recorder.played.size(), 1u);
    const QString first = recorder.played[0].path;
    // The channel count and the sample rate must come out as they went in, 2 and 22050, with no
    // conversion on the way to playback.
    EXPECT_EQ(soxi("-c", first), "2");
    EXPECT_EQ(soxi("-r", first), "22050");
    QTest::mouseClick(playButton(1), Qt::LeftButton);
    ASSERT_EQ(recorder.played.size(), 2u);
    const QString second = recorder.played[1].path;
    EXPECT_NE(second, first);
    // The shorter note is all its file holds: no tail of the first.
    EXPECT_LT(recorder.played[1].wav.size(), recorder.played[0].wav.size() / 2);
    // The note lasts 0.2 seconds; the bound leaves a little room for coding and stays far below
    // the 0.8 of the other.
    EXPECT_LT(soxi("-D", second).toDouble(), 0.3);
    for (const auto &p : recorder.played) {
        EXPECT_FALSE(p.path.startsWith(QDir::tempPath() + "/orvane_note"));
        // Looks at the folder that holds the note, where other users may neither list nor create
        // files.
        EXPECT_EQ(QFileInfo(QFileInfo(p.path).absolutePath()).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
    }
    EXPECT_TRUE(QFileInfo(fixedOgg).isSymLink());
    EXPECT_EQ(readAll(target), "untouched");
    EXPECT_FALSE(QFile::exists(fixedWav));
    QFile::remove(fixedOgg);
}

// The two notes fail at different stages: note 7 is refused during the download, note 9 arrives
// and then cannot be decoded. The log has to tell the two apart, and the player must not be
// started for either.
TEST_F(Pl2Notes, ANoteThatDidNotArriveOrDoesNotDecodePlaysNothingAndIsTold)
{
    addNote(9, QByteArray(3000, 'x'));  // no Ogg
    testsupport::NoteRecorder recorder;
    testsupport::LogCapture log;
    ModalDriver driver;
    // Hits the next transfer only, so note 7 has to be asked for first and note 9 gets through.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8411, 0});
    page()->playButtonClicked(7);
    page()->playButtonClicked(9);
    EXPECT_TRUE(recorder.played.empty());
    const std::string lines = log.lines("DEVICES").join("\n").toStdString();
    EXPECT_THAT(lines, HasSubstr("Voice note 7 could not be downloaded whole"));
    EXPECT_THAT(lines, HasSubstr("Can't decode the voice note"));
    EXPECT_EQ(driver.boxes.size(), 2);
}

TEST_F(Pl2Notes, ANoteIsSavedWholeOnlyWhenItArrived)
{
    const QByteArray ogg = testsupport::makeOggNote(q(tmp.path()), 0.3);
    ASSERT_FALSE(ogg.isEmpty());
    addNote(7, ogg);
    const QString path = q(tmp.file("note_7.ogg"));
    // Far larger than a note of 0.3 seconds, so writing over it without cutting the file would
    // leave old bytes at the end.
    ASSERT_TRUE(testsupport::writeFile(tmp.file("note_7.ogg"), std::string(200000, 'o')));
    EXPECT_TRUE(page()->downloadNote(7, path));
    EXPECT_EQ(readAll(path), ogg) << "an older, longer file leaves no tail";
    testsupport::LogCapture log;
    QString error;
    // No note 8 was stored, so the download fails. It must report that and leave no empty or
    // partial file behind.
    EXPECT_FALSE(page()->downloadNote(8, q(tmp.file("note_8.ogg")), &error));
    EXPECT_FALSE(QFile::exists(q(tmp.file("note_8.ogg"))));
    EXPECT_THAT(log.lines("DEVICES").join("\n").toStdString(), HasSubstr("Voice note 8"));
}

} // namespace
