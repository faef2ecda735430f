// The HZ-8's "Stored data" page against a simulated HZ-8: its tabs, the reads, views,
// deletions and exports of identifications, assays and core logs.
#include "app/permissions.h"
#include "app/session_settings.h"
#include "instruments/common/storeddata/frame.h"
#include "spectrum/specpan.h"
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/hz8_data_fixture.h"
#include "tests/instruments/note_recorder.h"
#include "tests/support/temp_dir.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using storeddata::StoredDataFrame;

namespace {

using hz8test::Bytes;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
namespace hz8 = orvsim::hz8;

const uint32_t kT0 = 1552550709; // 03/14/2019 08:05:09 UTC
// The low byte holds the element number 55, the next byte the mass 137, and bit 17 makes the view
// add "IND". 137 << 8 stays within bits 8 to 15, so the parts do not overlap.
const uint32_t kCs137 = 55 | (137 << 8) | (1 << 17);

using storedpagetest::ramp;

// The base record that the tests vary. Its own position has 8 satellites while the extended
// positions stored beside it mostly have 9, so the number on the page tells which of the two was
// used.
hz8::Identify identification(uint32_t time, uint32_t note = 0)
{
    hz8::Identify r;
    r.time = time;
    r.identifyTime = 60;
    r.noteId = note;
    r.flags = 3;
    r.dose = 12.5f;
    r.doseRate = 140.0f;
    r.unit = 1;
    r.position = {0, 8, 48.5, 16.25, 182.0};
    // Hundredths of a percent: 750 comes out as "7.50" in the exported spectrum.
    r.s1024.fwhm = 750;
    // Above 2147483647, the largest signed 32-bit value, so a time squeezed into an int on its way
    // to the page or a file would show as a wrong number.
    r.s1024.liveTime = 3000000000ull;
    r.s1024.clockTime = 3000500000ull;
    r.s1024.counts = ramp(1024, 3, -5);
    r.s256.fwhm = 100;
    r.s256.a[1] = 12.0f;
    // Far from the 1024 block's times on purpose. The block file must show these as CT:11 LT:10,
    // while the exported 256 spectrum carries the times of the 1024 block.
    r.s256.clockTime = 11;
    r.s256.liveTime = 10;
    r.s256.counts = ramp(256, 7, 1);
    // One width below 10 and one above it, so that the padding shows: " 7.40%" against "12.05%".
    r.peaks = {{220.4f, 661.7f, 15230.0f, 7.4f}, {39.8f, 121.8f, 2210.0f, 12.05f}};
    r.nuclides = {kCs137};
    return r;
}

hz8::Assay assay(uint32_t time, uint32_t note = 0)
{
    hz8::Assay a;
    a.time = time;
    a.assayTime = 120;
    a.noteId = note;
    a.flags = 5;
    a.dose = 0.4f;
    a.doseRate = 95.0f;
    a.unit = 1;
    a.method = "KUTh";
    // The last number picks how a result is written: 0 gives the value with its error, " 2.100 +/-
    // 0.120 %", 1 gives a limit, "<  3.400 ppm", and 2 the bare value, "12.000 ppm".
    a.components = {{"K", "%", 2.1f, 0.12f, 0}, {"U", "ppm", 3.4f, 0.5f, 1}, {"Th", "ppm", 12.0f, 0.9f, 2}};
    // The flags pack two numbers: the low six bits hold the fix, 1, and the bits above hold 123,
    // shown as 1.23. Together they make 1 + 123 * 64 = 7873.
    a.position = {1 | (123 << 6), 7, 51.5, -0.125, 35.0};
    a.s1024.counts = ramp(1024, 1, 0);
    a.s256.counts = ramp(256, 2, 0);
    return a;
}

class Hz8Data : public hz8test::DataPage {};

// ---- The page ----------------------------------------------------------------------

TEST_F(Hz8Data, FirmwareVersionDecidesTheExtendedKinds)
{
    // The parts of a version compare as numbers, not as text: 0.95 is older than 0.110 because 95
    // < 110, though as text it would sort after it. The extended kinds start at 0.110, and "2"
    // without a dot counts as newer. An empty text, an overlong one and a silent instrument all
    // mean no version: the page falls back to the basic kinds and logs it.
    struct Case {
        std::string text;
        bool silent;
        bool extended;
        bool told;
    } cases[] = {{"0.109", false, false, false},
                 {"0.110", false, true, false},
                 {"0.95", false, false, false},
                 {"1.0", false, true, false},
                 {"2", false, true, false},
                 {"", false, false, true},
                 {std::string(415, '7'), false, false, true},
                 {"1.02", true, false, true}};
    hz8::Identify r = identification(kT0);
    // The same record gets a second position with 9 satellites instead of 8, so the satellite
    // count shown further down proves which kind the view read.
    hz8::Position ext{0, 9, 48.25, 16.5, 190.0};
    store([&](orvsim::HandheldStore &s) { hz8::addIdentify(s, 10, r, &ext); });
    for (const Case &c : cases) {
        handheld([&](orvsim::HandheldState &h) { h.records[8001] = hz8test::versions(c.text); });
        // Lost twice: the read is asked again once the line answers.
        if (c.silent) sim->addFault({orvsim::FaultKind::Silence, 2, 8001});
        // Must exist before open(), since the version is read and the failure logged while the
        // page opens.
        testsupport::LogCapture log;
        const size_t from = requestCount();
        ASSERT_TRUE(open());
        // Cutting the text to eight characters keeps the 415-character version out of a failure
        // message.
        EXPECT_EQ(page->downloadNew(), c.extended) << c.text.substr(0, 8);
        EXPECT_EQ(log.lines("DEVICES").contains("Could not get fw version!"), c.told) << c.text.substr(0, 8);
        click("btn_read_ident");
        select("table_ident_records", 0);
        EXPECT_EQ(prepared(23, from).size(), c.extended ? 1u : 0u)
            << "the view asks the extended kind" << c.text.substr(0, 8);
        EXPECT_EQ(value("table_ident_gps", "Satellites"), c.extended ? "9" : "8");
        // Destroys the page, so the next version is met by one that remembers nothing of this
        // turn.
        host.reset();
    }
}

TEST_F(Hz8Data, IdentifyAndCoresTabsFollowTheInstrumentEachTimeTheTabIsEntered)
{
    // These six tabs are there on every instrument. Identify goes in front of them and Cores
    // behind, each only when the parameter record asks for it.
    const QStringList middle = {"Assay", "Survey", "Stabilization", "Calibration", "Logs", "Alarms"};
    struct Case {
        bool identify;
        uint32_t core;
    } cases[] = {{false, 0}, {true, 1}, {true, 0}, {false, 7}};
    for (const Case &c : cases) {
        handheld([&](orvsim::HandheldState &h) { h.records[8201] = hz8test::params(c.identify, c.core); });
        ASSERT_TRUE(open());
        QStringList want = middle;
        if (c.identify) want.prepend("Identify");
        if (c.core) want.append("Cores");
        // The second visit catches tabs that are added again on each entry: the titles must be the
        // same both times, with no second Identify or Cores.
        for (int visit = 0; visit < 2; ++visit) {
            EXPECT_EQ(tabTitles(), want) << c.identify << " " << c.core << " visit " << visit;
            // The save button goes with the Cores tab. The case with 7 shows that any non-zero
            // value counts, not just 1.
            EXPECT_EQ(!w("btn_save_cores")->isHidden(), c.core != 0);
            host->setCurrentIndex(0);
            host->setCurrentIndex(1);
        }
        host.reset();
    }
    // A parameter record that cannot be read leaves the tabs as they are.
    handheld([&](orvsim::HandheldState &h) { h.records[8201] = hz8test::params(false, 0); });
    ASSERT_TRUE(open());
    // The count of -1 keeps the refusal in force for every attempt, so asking again cannot get the
    // record after all.
    sim->addFault({orvsim::FaultKind::Refuse, -1, 8201});
    host->setCurrentIndex(0);
    host->setCurrentIndex(1);
    EXPECT_EQ(tabTitles(), middle);
    EXPECT_EQ(page->getModel(), "hz8");
}

TEST_F(Hz8Data, ExportPrefixFollowsTheBranding)
{
    ASSERT_TRUE(open());
    // Branding 0 gives the plain prefix whatever the detector. With any other branding the
    // detector decides: 0 gives bw73, the others here give bw74. The 5 shows that the branding is
    // only tested for zero.
    struct Case {
        uint32_t branding;
        uint8_t detector;
        const char *prefix;
    } cases[] = {{0, 1, "hz8"}, {1, 0, "bw73"}, {1, 1, "bw74"}, {5, 2, "bw74"}};
    for (const Case &c : cases) {
        // The record changes while the page stays open, so getModel() has to ask the instrument
        // again and not keep a prefix from the opening.
        handheld([&](orvsim::HandheldState &h) { h.records[8201] = hz8test::params(true, 1, c.branding, c.detector); });
        EXPECT_EQ(page->getModel(), c.prefix);
    }
}

TEST_F(Hz8Data, LogsDeleteButtonsFollowTheUserModeWhenTheTabIsEntered)
{
    // Set before open(), because the first two checks look at the buttons before the tab has been
    // left and entered again.
    SessionSettings::setValue(Permissions::SESSION_KEY, int(Permissions::USER));
    ASSERT_TRUE(open());
    EXPECT_TRUE(w("btn_delete_logs")->isHidden());
    EXPECT_TRUE(w("btn_delete_all_logs")->isHidden());
    // Ends on USER again, so the buttons must be seen to disappear after they were shown, not just
    // to start out hidden.
    for (int mode : {int(Permissions::MASTER), int(Permissions::UBERGURU), int(Permissions::USER)}) {
        SessionSettings::setValue(Permissions::SESSION_KEY, mode);
        // The mode is looked at on entering the tab, so a change of mode shows only after leaving
        // it and coming back.
        host->setCurrentIndex(0);
        host->setCurrentIndex(1);
        EXPECT_EQ(w("btn_delete_logs")->isHidden(), mode == Permissions::USER) << mode;
        EXPECT_EQ(w("btn_delete_all_logs")->isHidden(), mode == Permissions::USER) << mode;
    }
    // The setting does not belong to the page and would outlive it, so a later test in the same
    // process would start in this mode.
    SessionSettings::remove(Permissions::SESSION_KEY);
}

// ---- Reading and deleting ----------------------------------------------------------

TEST_F(Hz8Data, ReadsIdentificationsLastFirstWithTheIndexProgress)
{
    // Each record gets a time of its own, and only record 11 refers to a voice note.
    for (uint32_t id : {10u, 11u, 12u})
        store([&](orvsim::HandheldStore &s) { hz8::addIdentify(s, id, identification(kT0 + id, id == 11 ? 7 : 0)); });
    ASSERT_TRUE(open());
    // Watching starts before the click so that the first values are caught. After the index the
    // three records share the remaining 70: 30 + 23.3 gives 53, the next 76, and the last one 100.
    watchProgress();
    click("btn_read_ident");
    EXPECT_THAT(column("table_ident_records", 0), ElementsAre("12", "11", "10"));
    EXPECT_EQ(cell("table_ident_records", 0, 1), "03/14/2019");
    // Row 0 is record 12, so its time is twelve seconds after 08:05:09.
    EXPECT_EQ(cell("table_ident_records", 0, 2), "08:05:21");
    auto *t = w<QTableView>("table_ident_records");
    // Record 12 has no note and so no button in its row; record 11, one row below, has one.
    EXPECT_FALSE(t->indexWidget(model("table_ident_records")->index(0, 3)));
    auto *play = qobject_cast<QPushButton *>(t->indexWidget(model("table_ident_records")->index(1, 3)));
    ASSERT_TRUE(play);
    EXPECT_EQ(play->text(), "Play");
    // The instrument's index events (0, 50 and 100 percent) fill the bar to 30.
    EXPECT_THAT(values, ElementsAre(0, 15, 30, 53, 76, 100));
    EXPECT_EQ(labels[1], "Retrieving indices 50");
    // The count in the label starts from 0, so the third of three records is announced as 2/3.
    EXPECT_EQ(labels.last(), "Retrieving identify log 2/3");
    EXPECT_TRUE(w("btn_read_ident")->isEnabled());
    EXPECT_TRUE(w("tab_data")->isEnabled());
    EXPECT_EQ(model("table_ident_records")->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

TEST_F(Hz8Data, ExportSettingsGiveTheDateFormat)
{
    store([&](orvsim::HandheldStore &s) { hz8::addIdentify(s, 10, identification(kT0)); });
    // Both settings are written before open(), so that the page finds them. The checks show their
    // meaning: entry 5 puts the day before the month, and delimiter entry 2 is the comma.
    QSettings().setValue("Application/Export/Date format", 5);
    QSettings().setValue("Application/Export/Delimiter", 2);
    ASSERT_TRUE(open());
    click("btn_read_ident");
    EXPECT_EQ(cell("table_ident_records", 0, 1), "14/03/2019");
    EXPECT_EQ(page->frame()->delimiter(), ",");
}

TEST_F(Hz8Data, RecordsThatDoNotArriveWholeAreNotShownAndAreCounted)
{
    store([&](orvsim::HandheldStore &s) {
        for (uint32_t id = 1; id <= 4; ++id) hz8::addIdentify(s, id, identification(kT0 + id));
        // Records 2 and 3 are wrong in opposite directions, one too long by a single byte and one
        // too short. Both must be turned down, so the length has to match exactly and a longer
        // answer is not simply trimmed.
        s.records[{2, 2}].push_back(0); // one byte more than the record
        s.records[{2, 3}].resize(9000); // cut
    });
    ASSERT_TRUE(open());
    // The driver has to be there before the click: the box is modal, and with nobody to answer it
    // the click would not return.
    testsupport::ModalDriver driver;
    click("btn_read_ident");
    // Record 1 is read after the two bad ones, so a record that is turned down does not end the
    // read.
    EXPECT_THAT(column("table_ident_records", 0), ElementsAre("4", "1"));
    ASSERT_EQ(driver.boxes.size(), 1);
    // Answered, but not whole: not the line's fault.
    EXPECT_THAT(driver.boxes[0].text.toStdString(),
                AllOf(StartsWith("2 of 4 identify records are not shown: "), Not(HasSubstr("did not answer"))));
}

TEST_F(Hz8Data, DeletesTheSelectedRowOnceAndPurgesAfterTheQuestion)
{
    hz8::Position ext{1, 5, 51.5, -0.125, 35.0};
    for (uint32_t id = 1; id <= 5; ++id)
        store([&](orvsim::HandheldStore &s) { hz8::addAssay(s, id, assay(kT0 + id), &ext); });
    ASSERT_TRUE(open());
    click("btn_read_assay");
    ASSERT_EQ(model("table_assay_records")->rowCount(), 5);
    click("btn_delete_assay");
    EXPECT_TRUE(deletions().empty()) << "no selection, no command";
    // The rows run 5, 4, 3, 2, 1, so row 2 is record 3, the id that the deletion must carry.
    select("table_assay_records", 2);
    // Makes sure that the details are filled before the deletion; otherwise the later check that
    // they stay would prove nothing.
    ASSERT_NE(value("table_assay_info", "Method name"), "<none>");
    {
        testsupport::ModalDriver driver;
        driver.answers = {QMessageBox::Yes};
        click("btn_delete_assay");
        ASSERT_EQ(driver.boxes.size(), 1);
        EXPECT_EQ(driver.boxes[0].text, "Do you really want to delete the selected record?");
    }
    ASSERT_EQ(deletions().size(), 1u);
    EXPECT_EQ(deletions()[0].list, 8u);
    EXPECT_EQ(deletions()[0].id, 3u);
    EXPECT_THAT(column("table_assay_records", 0), ElementsAre("5", "4", "2", "1"));
    EXPECT_NE(value("table_assay_info", "Method name"), "<none>") << "one of several rows leaves the details";

    {
        testsupport::ModalDriver driver;
        driver.answers = {QMessageBox::No};
        click("btn_delete_all_assay");
        EXPECT_EQ(deletions().size(), 1u);
        sim->addFault({orvsim::FaultKind::Refuse, 1, 8312});
        // The first answer is for the question, the second for the error box. With the question
        // refused above that makes three boxes, so the error sits at index 2.
        driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
        click("btn_delete_all_assay");
        EXPECT_EQ(model("table_assay_records")->rowCount(), 4) << "a refused purge keeps the rows";
        ASSERT_EQ(driver.boxes.size(), 3);
        EXPECT_EQ(driver.boxes[2].title, "Database error");
        driver.answers = {QMessageBox::Yes};
        click("btn_delete_all_assay");
    }
    // One single deletion and one purge. Neither the declined purge nor the refused one reached
    // the instrument's list of deletions.
    ASSERT_EQ(deletions().size(), 2u);
    EXPECT_EQ(deletions()[1].all, 1);
    EXPECT_EQ(deletions()[1].id, 0u);
    EXPECT_EQ(model("table_assay_records")->rowCount(), 0);
    EXPECT_EQ(model("table_assay_info")->rowCount(), 0) << "the emptied list clears its panes";
    EXPECT_EQ(model("table_assay_gps")->rowCount(), 0);
    // The page's empty table is not proof enough, so the simulated instrument's own list is looked
    // at as well.
    store([](orvsim::HandheldStore &s) { EXPECT_TRUE(s.lists[8].empty()); });
}

TEST_F(Hz8Data, DeleteButtonsOfEveryTabSendTheirList)
{
    ASSERT_TRUE(open());
    const struct {
        const char *button;
        uint32_t list;
    } cases[] = {{"btn_delete_all_ident", 2}, {"btn_delete_all_assay", 8}, {"btn_delete_all_survey", 1},
                 {"btn_delete_all_stab", 6},  {"btn_delete_all_calib", 7}, {"btn_delete_all_logs", 3},
                 {"btn_delete_all_alarms", 4}};
    testsupport::ModalDriver driver;
    for (const auto &c : cases) {
        // The queue is filled for each button, since every one of them asks its own question.
        driver.answers = {QMessageBox::Yes};
        click(c.button);
        ASSERT_FALSE(deletions().empty()) << c.button;
        EXPECT_EQ(deletions().back().list, c.list) << c.button;
        EXPECT_EQ(deletions().back().all, 1) << c.button;
    }
    // Exactly one deletion per button. Looking only at the last entry in the loop would miss a
    // button that sends two.
    EXPECT_EQ(deletions().size(), 7u);
    // The core buttons ask their own question first.
    driver.answers = {QMessageBox::No};
    click("btn_delete_all_cores");
    EXPECT_EQ(deletions().size(), 7u);
    EXPECT_EQ(driver.boxes.last().text, "Do you really want to delete all core logs?");
    // Two answers, because the question about core logs is followed by a second one. A No to the
    // first, as above, is enough to stop it all.
    driver.answers = {QMessageBox::Yes, QMessageBox::Yes};
    click("btn_delete_all_cores");
    EXPECT_EQ(deletions().back().list, 12u);
}

TEST_F(Hz8Data, CancelAndADroppedLineEndTheReadAndAreTold)
{
    hz8::Position ext{0, 9, 1, 1, 1};
    for (uint32_t id = 1; id <= 5; ++id)
        store([&](orvsim::HandheldStore &s) { hz8::addIdentify(s, id, identification(kT0 + id), &ext); });
    // Records slow enough that events run after each one, as on a slow line.
    store([](orvsim::HandheldStore &s) { s.record_delay_ms = StoredDataFrame::kSliceMs + 20; });
    ASSERT_TRUE(open());
    testsupport::LogCapture log;
    auto *records = model("table_ident_records");
    // Cancels from inside the read: rows count from 0, so first == 1 is the second record going
    // into the table. The read must stop there and keep both rows.
    auto cancelOnSecond =
        QObject::connect(records, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int first, int) {
            if (first == 1) page->frame()->progressDialog()->findChild<QPushButton *>()->click();
        });
    click("btn_read_ident");
    // Without this the next read would also cancel itself at its second row and never get as far
    // as the dropped line.
    QObject::disconnect(cancelOnSecond);
    EXPECT_THAT(column("table_ident_records", 0), ElementsAre("5", "4"));
    EXPECT_EQ(log.lines("DEVICES").count("Retrieving identify log canceled by user"), 1);
    EXPECT_TRUE(w("btn_read_ident")->isEnabled());

    // The line drops at the third record: the read ends there and says so.
    sim->addFault({orvsim::FaultKind::Drop, 1, 8411, 0, 3});
    testsupport::ModalDriver driver;
    click("btn_read_ident");
    // The rows that came in before the drop stay in the table.
    EXPECT_THAT(column("table_ident_records", 0), ElementsAre("5", "4"));
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_THAT(driver.boxes[0].text.toStdString(), HasSubstr("connection to the instrument was lost: 2 of 5"));
}

// ---- Views -------------------------------------------------------------------------

TEST_F(Hz8Data, IdentificationViewShowsTheRecordInBothPositionFormats)
{
    hz8::Identify r = identification(kT0);
    r.peakCount = 1000; // more than the block holds
    r.nuclideCount = 1000;
    // Chosen for the conversion: 0.123456789 degrees is 7.4074 minutes, and 0.4074 minutes is
    // 24.44 seconds. The negative longitude must lose its sign and come out as W.
    hz8::Position ext{0, 9, 48.123456789, -16.5, 190.25};
    store([&](orvsim::HandheldStore &s) { hz8::addIdentify(s, 10, r, &ext); });
    ASSERT_TRUE(open());
    click("btn_read_ident");
    // Counted from after the list was read, so that only the request made by the view is left to
    // check.
    const size_t from = requestCount();
    select("table_ident_records", 0);
    EXPECT_EQ(prepared(2, from).size(), 1u) << "one view per change of row";
    EXPECT_EQ(value("table_ident_info", "Live time"), QString::fromUtf8("3000000000 \u00b5s"));
    EXPECT_EQ(value("table_ident_info", "Clock time"), QString::fromUtf8("3000500000 \u00b5s"));
    EXPECT_EQ(value("table_ident_info", "Dose"), "12.5000 nSv");
    EXPECT_EQ(value("table_ident_info", "Dose rate"), "140.0000 nSv/hr");
    // The count of 1000 is cut to the ten nuclides that the block holds. Only the first was set,
    // but all ten get a row. The peaks behave alike, with 25.
    EXPECT_EQ(model("table_ident_nuclides")->rowCount(), 10);
    EXPECT_EQ(cell("table_ident_nuclides", 0, 0), "Cs-137");
    EXPECT_EQ(cell("table_ident_nuclides", 0, 1), "IND");
    EXPECT_EQ(model("table_ident_peaks")->rowCount(), 25);
    EXPECT_EQ(cell("table_ident_peaks", 0, 0), "220.4");
    EXPECT_EQ(cell("table_ident_peaks", 0, 1), "661.7");
    EXPECT_EQ(cell("table_ident_peaks", 0, 2), " 7.40%");
    EXPECT_EQ(cell("table_ident_peaks", 0, 3), "15230");
    EXPECT_EQ(cell("table_ident_peaks", 1, 2), "12.05%");
    EXPECT_EQ(value("table_ident_gps", "Latitude"), QString::fromUtf8("48\u00b07'24.44N"));
    EXPECT_EQ(value("table_ident_gps", "Longitude"), QString::fromUtf8("16\u00b030'0.00W"));
    EXPECT_EQ(value("table_ident_gps", "Altitude"), "190.25");
    EXPECT_EQ(value("table_ident_gps", "Satellites"), "9");
    // Changing the format must redraw the position already on the page, without a new selection.
    // Decimal degrees keep the sign and are rounded to eight places, so ...456789 ends in
    // ...45679.
    w<QComboBox>("comboBox_gps_ident")->setCurrentIndex(1);
    EXPECT_EQ(value("table_ident_gps", "Latitude"), "48.12345679");
    EXPECT_EQ(value("table_ident_gps", "Longitude"), "-16.50000000");

    // The 256-channel slot: 255 channels on the 256 block's own calibration.
    auto *pan = page->findChildren<SpecPan *>().value(0);
    ASSERT_TRUE(pan);
    EXPECT_EQ(pan->currentLayerId(), 0);
}

TEST_F(Hz8Data, AssayViewShowsResultsFlagsAndStatus)
{
    hz8::Assay a = assay(kT0);
    a.components.push_back({"X", "", 0.0f, 0.0f, 0}); // no unit and 0: no row
    // Comes after the empty component on purpose: a skipped entry must leave no row and must not
    // end the list either.
    a.components.push_back({"Ra", "Bq", 1.5f, 0.25f, 0});
    hz8::Position ext{1 | (123 << 6), 7, 51.5, -0.125, 35.0};
    hz8::Assay big = assay(kT0 + 60);
    big.componentCount = 500; // more than the block holds
    // A latitude but no satellites. The page must then show dashes and not pass the numbers off as
    // a position.
    big.position = {0, 0, 51.5, 0, 0};
    store([&](orvsim::HandheldStore &s) {
        hz8::addAssay(s, 20, a, &ext);
        hz8::Position none{0, 0, 51.5, 0, 0};
        hz8::addAssay(s, 21, big, &none);
    });
    ASSERT_TRUE(open());
    click("btn_read_assay");
    // The last record comes first, so row 1 is record 20 and row 0 is record 21.
    select("table_assay_records", 1);
    EXPECT_EQ(value("table_assay_info", "Method name"), "KUTh");
    EXPECT_EQ(value("table_assay_info", "Dose rate"), "95.0000 nSv/hr");
    EXPECT_THAT(column("table_assay_results", 0), ElementsAre("K", "U", "Th", "Ra"));
    EXPECT_THAT(column("table_assay_results", 1),
                ElementsAre(" 2.100 +/-  0.120 %", "<  3.400 ppm", "12.000 ppm", " 1.500 +/-  0.250 Bq"));
    EXPECT_EQ(value("table_assay_gps", "Flags"), "GPS fix(1) - 1.23");
    EXPECT_EQ(value("table_assay_gps", "Altitude"), "35");
    select("table_assay_records", 0);
    EXPECT_EQ(model("table_assay_results")->rowCount(), 3) << "unset components are zero: no rows";
    EXPECT_EQ(value("table_assay_gps", "Satellites"), "-");
    EXPECT_EQ(value("table_assay_gps", "Flags"), "-");
    EXPECT_EQ(value("table_assay_gps", "Longitude"), "-");
}

// ---- Exports -----------------------------------------------------------------------

class Hz8Export : public hz8test::ExportPage {};

TEST_F(Hz8Export, IdentificationsGoToOneBlockFileTwoSpectraAndTheirNotes)
{
    const QByteArray ogg = makeNote(0.4);
    ASSERT_FALSE(ogg.isEmpty()) << "sox and oggenc make the note";
    // Either side of the limit at 100. From 100 up the value is in hundredths, so 750 becomes 7.50
    // and 100 becomes 1.00. Below it the value is taken as whole percent, so 99 becomes 99.00.
    const uint16_t fwhm[] = {750, 100, 99};
    store([&](orvsim::HandheldStore &s) {
        for (uint32_t i = 0; i < 3; ++i) {
            hz8::Identify r = identification(kT0, i == 1 ? 7 : 0);
            r.s1024.fwhm = fwhm[i];
            hz8::Position ext{0, 9, 48.25, 16.5, 190.0};
            hz8::addIdentify(s, 10 + i, r, &ext);
        }
        hz8::Position ext{0, 9, 1, 1, 1};
        hz8::addIdentify(s, 13, identification(kT0), &ext);
        // Counts among the four records of the message, but must leave neither a block nor a
        // spectrum behind.
        s.records[{2, 13}].resize(100); // does not arrive whole
        hz8::addNote(s, 7, Bytes(ogg.begin(), ogg.end()));
    });
    ASSERT_TRUE(open());
    testsupport::LogCapture log;
    const auto boxes = save("btn_save_ident");
    const QString dir = out() + "/hz8_5678/identify";
    EXPECT_THAT(log.lines("DEVICES").join('\n').toStdString(),
                HasSubstr(("Exporting all data to directory: " + dir + "/").toStdString()));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].text.toStdString(),
                AllOf(StartsWith("1 of 4 identify records were not exported: "), Not(HasSubstr("did not answer"))));

    const QString blocks = QString::fromUtf8(readAll(dir + "/identify.csv"));
    const QString block10 =
        "10 03/14/2019 08:05:09 identify_time:60 flags:3 dose:12.5000 nSv dose_rate:140.0000 nSv/hr "
        "note_id:0 lat:48.25000000 lon:16.50000000 alt:190.0m satelittes:9\n"
        "      Spectrum 1024: CT:3000500000 LT:3000000000 \n"
        "      Spectrum 255: CT:11 LT:10\n"
        "      Identify nuclides:\n"
        "         Cs-137 IND\n"
        "      Found peaks:\n"
        "         Channel:220.4 Energy:661.7 Fwhm: 7.40% Area:15230 \n"
        "         Channel: 39.8 Energy:121.8 Fwhm:12.05% Area: 2210 \n"
        "\n";
    // Record 10 has the lowest id of the three and so makes up the end of the file, including the
    // empty line that closes a block.
    EXPECT_TRUE(blocks.endsWith(block10)) << blocks.right(600).toStdString();
    EXPECT_TRUE(blocks.startsWith("12 ")) << "last id first";
    EXPECT_EQ(blocks.count("identify_time:"), 3);
    EXPECT_THAT(blocks.toStdString(), HasSubstr("note_id:7 "));

    // Byte-exact spectra: the whole 64-bit times, no line end after the last line.
    const hz8::Identify r = identification(kT0);
    const QByteArray s1024 = readAll(dir + "/spectrum_1024_id_10.spc");
    EXPECT_EQ(QString::fromLatin1(s1024),
              spc(3000000000ull, 3000500000ull, r.s1024.counts, "7.50 0.000000 3.000000 0.000000"));
    // 1024 channels and three other lines. A line end after the last line would add an empty piece
    // and make it 1028.
    EXPECT_EQ(s1024.split('\n').size(), 1027);
    // This file mixes two blocks: the times and the 7.50 come from the 1024 block, the counts and
    // the slope of 12 from the 256 block.
    const QByteArray s256 = readAll(dir + "/spectrum_256_id_10.spc");
    EXPECT_EQ(QString::fromLatin1(s256),
              spc(3000000000ull, 3000500000ull, r.s256.counts, "7.50 0.000000 12.000000 0.000000"));
    EXPECT_EQ(s256.split('\n').size(), 259);
    EXPECT_TRUE(readAll(dir + "/spectrum_1024_id_11.spc").endsWith("\n1.00 0.000000 3.000000 0.000000"));
    EXPECT_TRUE(readAll(dir + "/spectrum_1024_id_12.spc").endsWith("\n99.00 0.000000 3.000000 0.000000"));
    EXPECT_FALSE(QFile::exists(dir + "/spectrum_1024_id_13.spc")) << "a failed record is not exported";

    const QString source = q(tmp.file("note_source.ogg"));
    QFile src(source);
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write(ogg);
    // Closing flushes the file; cmp is another process and would otherwise see only what had been
    // written so far.
    src.close();
    EXPECT_EQ(run("cmp", {source, dir + "/note_7.ogg"}), 0) << "the note as the instrument sent it";
    QString info;
    EXPECT_EQ(run("ogginfo", {dir + "/note_7.ogg"}, &info), 0);
    EXPECT_THAT(info.toStdString(), testing::Not(HasSubstr("WARNING")));
    EXPECT_THAT(info.toStdString(), testing::Not(HasSubstr("ERROR")));
    // Three whole records with two spectra each make six, and the block file and the one note
    // bring it to eight.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 8) << "identify.csv, six spectra and one note";
}

TEST_F(Hz8Export, AssayCsvRowsHaveTheHeadersWidthForAnOutsideReader)
{
    // Component k has the value k + 0.5, so a field that lands in the wrong column is seen at
    // once. Component 1 is marked as a limit and is written with a "<".
    auto comps = [](int n) {
        std::vector<hz8::Component> c;
        for (int k = 0; k < n; ++k)
            c.push_back({"C" + std::to_string(k), "ppm", float(k) + 0.5f, 0.125f, k == 1 ? 1 : 0});
        return c;
    };
    store([&](orvsim::HandheldStore &s) {
        int id = 1;
        // None, fewer than the seven groups of the header, exactly seven, and more than seven.
        for (int n : {0, 3, 7, 12}) {
            hz8::Assay a = assay(kT0 + uint32_t(id));
            a.components = comps(n);
            if (n == 7) a.components[2] = {"X", "", 0.0f, 0.0f, 0}; // skipped, no columns
            // Holds both the delimiter and quotation marks. Written without quoting, it would
            // break into several fields and shift all that follow.
            a.method = "K;U;Th \"pad\"";
            hz8::Position ext{1 | (123 << 6), 7, 51.5, -0.125, 35.0};
            hz8::addAssay(s, uint32_t(id++), a, &ext);
        }
    });
    ASSERT_TRUE(open());
    const auto boxes = save("btn_save_assay", "Descending order");
    EXPECT_TRUE(boxes.isEmpty());
    const QString dir = out() + "/hz8_5678/assay";
    const auto rows = csvRows(dir + "/assay.csv", ";");
    ASSERT_EQ(rows.size(), 5);
    const int width = rows[0].size();
    // 14 fixed columns, seven components of three columns each, and the empty field after the last
    // delimiter: 36.
    EXPECT_EQ(width, 14 + 21 + 1) << "every name followed by the delimiter";
    EXPECT_EQ(rows[0][14], "Component_1");
    EXPECT_EQ(rows[0][34], "Component_7 SD[+/-]");
    for (int r = 1; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].size(), width) << r;
        EXPECT_EQ(rows[r][13], "K;U;Th \"pad\"") << "the method name comes back whole";
    }
    // With the ids descending, row 1 is the record with 12 components, row 2 the one with 7, and
    // row 4 the one with none.
    EXPECT_THAT((QStringList{rows[1][0], rows[2][0], rows[3][0], rows[4][0]}), ElementsAre("4", "3", "2", "1"));
    EXPECT_EQ(rows[1][1], "03/14/2019 08:05:13");
    EXPECT_EQ(rows[1][4], "51.500000000");
    EXPECT_EQ(rows[1][5], "-0.125000000");
    EXPECT_EQ(rows[1][9] + " " + rows[1][10], "0.40000 nSv");
    EXPECT_EQ(rows[1][12], "nSv/hr");
    // 12 components: the first seven.
    EXPECT_EQ(rows[1][14], "    C0 [ppm]");
    EXPECT_EQ(rows[1][15], "0.50000");
    EXPECT_EQ(rows[1][16], "0.12500");
    EXPECT_EQ(rows[1][17], "    C1 [ppm]");
    EXPECT_EQ(rows[1][18], "< 1.50000");
    // A limit has no error, but its column stays, empty, so that the groups after it keep their
    // places.
    EXPECT_EQ(rows[1][19], "");
    // The seventh group starts at 14 + 6 * 3 = 32. Components 8 to 12 have no column and are left
    // out.
    EXPECT_EQ(rows[1][32], "    C6 [ppm]");
    // 7 components, one skipped: six groups, then three empty fields.
    EXPECT_EQ(rows[2][20], "    C3 [ppm]");
    // The skipped C2 leaves no gap: C3 moves up to column 20, C6 ends in the sixth group at 29,
    // and the seventh group is empty.
    EXPECT_EQ(rows[2][29], "    C6 [ppm]");
    EXPECT_EQ(rows[2][32] + rows[2][33] + rows[2][34], "");
    // None: every group empty.
    for (int f = 14; f < 35; ++f) EXPECT_EQ(rows[4][f], "") << f;
    EXPECT_TRUE(QFile::exists(dir + "/spectrum_1024_id_4.spc"));
    EXPECT_TRUE(QFile::exists(dir + "/spectrum_256_id_1.spc"));
}

TEST_F(Hz8Export, AFolderOrFileThatCannotBeWrittenIsToldOnceAndLeavesNoPartialFile)
{
    hz8::Position ext{1, 5, 51.5, -0.125, 35.0};
    store([&](orvsim::HandheldStore &s) {
        for (uint32_t id = 1; id <= 3; ++id) hz8::addAssay(s, id, assay(kT0 + id), &ext);
        hz8::addIdentify(s, 10, identification(kT0), &ext);
    });
    ASSERT_TRUE(open());
    ASSERT_TRUE(QDir().mkpath(out() + "/hz8_5678"));
    // A plain file with the folder's name makes creating the folder fail, whatever rights the user
    // running the test has.
    ASSERT_TRUE(testsupport::writeFile(tmp.path() + "/hz8_5678/identify", "not a folder"));
    auto boxes = save("btn_save_ident");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr("Could not create the folder"));
    const size_t before = requestCount();
    EXPECT_TRUE(prepared(1, before).empty());

    // The second spectrum file cannot be written: the export ends there.
    ASSERT_TRUE(QDir().mkpath(out() + "/hz8_5678/assay/spectrum_1024_id_2.spc"));
    boxes = save("btn_save_assay", "Ascending order");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr("spectrum_1024_id_2.spc"));
    EXPECT_FALSE(QFile::exists(out() + "/hz8_5678/assay/assay.csv")) << "no CSV posing as complete";
    EXPECT_FALSE(QFile::exists(out() + "/hz8_5678/assay/spectrum_1024_id_3.spc"));
    EXPECT_EQ(QDir(out() + "/hz8_5678/assay").entryList({"*.tmp", ".*"}, QDir::Files | QDir::Hidden).size(), 0);
}

// Every export that asks the list order ends at its Cancel: nothing is read,
// nothing written, nothing told.
TEST_F(Hz8Export, CancellingTheListOrderEndsTheExportBeforeAnythingIsWritten)
{
    hz8::Position ext{1, 5, 51.5, -0.125, 35.0};
    store([&](orvsim::HandheldStore &s) {
        for (uint32_t id = 1; id <= 2; ++id) hz8::addAssay(s, id, assay(kT0 + id), &ext);
    });
    ASSERT_TRUE(open());
    for (const char *button : {"btn_save_assay", "btn_save_survey", "btn_save_alarms", "btn_save_stab"}) {
        SCOPED_TRACE(button);
        const size_t before = requestCount();
        const auto boxes = save(button, testsupport::ModalDriver::kCancel);
        // The order is asked in the second dialog. value() gives an empty string if there was only
        // one, so the check fails cleanly where an index would run past the end.
        EXPECT_EQ(dialogs.value(1), "Export list order");
        EXPECT_TRUE(boxes.isEmpty());
        EXPECT_TRUE(prepared(1, before).empty());
        // Not even the instrument's folder may appear, so nothing can be created before the order
        // is known.
        EXPECT_TRUE(QDir(out()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
}

TEST_F(Hz8Export, PlayPlaysOnlyANoteThatArrivedWhole)
{
    const QByteArray ogg = makeNote(0.3);
    ASSERT_FALSE(ogg.isEmpty());
    hz8::Position ext{0, 9, 1, 1, 1};
    store([&](orvsim::HandheldStore &s) {
        hz8::addIdentify(s, 10, identification(kT0, 7), &ext);
        hz8::addIdentify(s, 11, identification(kT0, 8), &ext);
        hz8::addNote(s, 7, Bytes(ogg.begin(), ogg.end()));
        hz8::addNote(s, 8, Bytes(200000, 0x4F)); // more than a note holds
    });
    ASSERT_TRUE(open());
    click("btn_read_ident");
    click("btn_read_ident"); // a second read: still one play per click
    auto *t = w<QTableView>("table_ident_records");
    // In place before the first click, so that a note wrongly played is caught as well.
    testsupport::NoteRecorder recorder;
    {
        testsupport::ModalDriver driver;
        // Record 11 is on top, and its note 8 is the one that is too long.
        qobject_cast<QPushButton *>(t->indexWidget(model("table_ident_records")->index(0, 3)))->click(); // note 8
        EXPECT_TRUE(recorder.played.empty());
        ASSERT_EQ(driver.boxes.size(), 1);
        EXPECT_THAT(driver.boxes[0].text.toStdString(), HasSubstr("Voice note 8 could not be downloaded whole"));
    }
    qobject_cast<QPushButton *>(t->indexWidget(model("table_ident_records")->index(1, 3)))->click(); // note 7
    // The table was read twice, so a button connected twice would play the note twice.
    ASSERT_EQ(recorder.played.size(), 1u);
    const QString wav = q(tmp.file("played.wav"));
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(recorder.played[0].wav);
    f.close();
    QString info;
    // An outside program reads the sound, so the header has to be right and not just agree with
    // the code that wrote it.
    EXPECT_EQ(run("soxi", {wav}, &info), 0) << info.toStdString();
    EXPECT_THAT(info.toStdString(), HasSubstr("Channels       : 1"));

    // A note that did not arrive whole in an export: told, no file.
    const auto boxes = save("btn_save_ident");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr("Voice note 8"));
    EXPECT_FALSE(QFile::exists(out() + "/hz8_5678/identify/note_8.ogg"));
    // Record 11 with the bad note comes before record 10, so a note that fails must not end the
    // export of the others.
    EXPECT_TRUE(QFile::exists(out() + "/hz8_5678/identify/note_7.ogg"));
}

// ---- Core logs ---------------------------------------------------------------------

class Hz8Cores : public Hz8Export {
protected:
    // One measurement of a core. With the defaults, 1024 channels of 10 counts over 120 seconds
    // give 10240 / 120 = 85.3 counts per second, the rate expected in the tests below.
    static hz8::Assay step(float depth, float k, float u, float th, uint32_t seconds = 120, uint32_t channels = 1024)
    {
        hz8::Assay a;
        a.time = kT0;
        a.assayTime = seconds;
        a.depth = depth;
        a.components = {{"K", "%", k, 0, 0}, {"U", "ppm", u, 0, 0}, {"Th", "ppm", th, 0, 0}};
        // Only the stated number of channels changes; the counts below always fill 1024. A larger
        // number thus claims data that the block does not have.
        a.s1024.channels = channels;
        a.s1024.counts.assign(1024, 10);
        return a;
    }
    void SetUp() override
    {
        // The simulator and the page's fixture are set up here. An override does not call the base
        // on its own, and store() below needs it done.
        Hz8Export::SetUp();
        hz8::CoreInfo c;
        c.time = kT0 + 86400;
        c.company = std::string(64, 'A'); // fills its field: no terminator
        c.well = "NF-7";
        c.core = "1";
        c.date = "03/15/2019";
        c.engineer = std::string(128, 'E');
        c.startDepth = 100.0f;
        c.interval = 0.5f;
        // Lies at 100.5 between two good steps, so its absence shows as a gap in the depths.
        hz8::Assay two = step(100.5f, 1, 2, 3);
        two.components.resize(2); // two components: ignored everywhere
        store([&](orvsim::HandheldStore &s) {
            hz8::addCore(s, 40, c,
                         {{100, step(100.0f, 1.5f, 2.5f, 7.0f)},
                          {101, two},
                          {102, step(101.0f, 1, 1, 1, 0)},           // no assay time: 0 cps
                          {103, step(101.5f, 2, 2, 2, 120, 5000)}}); // channels clamped to 1024
            hz8::CoreInfo cut = c;
            cut.well = "NF-8";
            // A second core with a single step, which gives the list two rows and the export
            // something to lose.
            hz8::addCore(s, 41, cut, {{110, step(50.0f, 1, 1, 1)}});
        });
    }
};

TEST_F(Hz8Cores, ViewShowsEveryMeasurementWithItsRateAndApi)
{
    ASSERT_TRUE(open());
    click("btn_read_cores");
    EXPECT_THAT(column("table_core_records", 0), ElementsAre("41", "40"));
    // The first row is shown as the read ends.
    EXPECT_EQ(model("table_core_info")->rowCount(), 1);
    select("table_core_records", 1);
    EXPECT_EQ(cell("table_core_records", 1, 3), QString(64, 'A')) << "a full text field ends with its field";
    EXPECT_EQ(cell("table_core_records", 1, 5), QString(128, 'E'));
    EXPECT_EQ(cell("table_core_records", 1, 7), "100 m");
    // The bottom is the depth of the fourth step, 100 + 3 * 0.5, even though the second step gets
    // no row.
    EXPECT_EQ(cell("table_core_records", 1, 8), "101.5 m");
    EXPECT_EQ(cell("table_core_records", 1, 9), "0.5 m");
    EXPECT_THAT(column("table_core_info", 0), ElementsAre("100.00 m", "101.00 m", "101.50 m"));
    // 15 * K + 8 * U + 4 * Th: the first step gives 22.5 + 20 + 28 = 70.5, and the others 27 and
    // 54.
    EXPECT_THAT(column("table_core_info", 5), ElementsAre("    70.5", "    27.0", "    54.0"));
    // The step with no assay time must give 0 and not divide by it. The step that claims 5000
    // channels gives the same 85 as the first, since only 1024 are summed.
    EXPECT_THAT(column("table_core_info", 4), ElementsAre("   85", "    0", "   85"));
    EXPECT_EQ(cell("table_core_info", 0, 1), "   1.500");

    // A row whose id is no number.
    model("table_core_records")->setData(model("table_core_records")->index(0, 0), "abc");
    testsupport::ModalDriver driver;
    select("table_core_records", 0);
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_EQ(driver.boxes[0].title, "Error");
    EXPECT_EQ(driver.boxes[0].text, "Could not get a core assay measurement!");
}

TEST_F(Hz8Cores, ExportWritesACsvAndAPdfPerCoreLog)
{
    ASSERT_TRUE(open());
    click("btn_read_cores");
    // Selected so that the end of the test can check that the export puts this core's three rows
    // back on the page.
    select("table_core_records", 1);
    // Cut only after the list was read: core 41 is still in the table, and its failure comes up
    // during the export. Core 40 comes after it and must still be written.
    store([](orvsim::HandheldStore &s) { s.records[{17, 41}].resize(200); }); // a header cut short
    const auto boxes = save("btn_save_cores");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].text.toStdString(),
                AllOf(StartsWith("1 of 2 core logs were not exported: "), Not(HasSubstr("did not answer"))));
    const QString dir = out() + "/hz8_5678/cores";
    EXPECT_FALSE(QFile::exists(dir + "/core_log_id_41.csv"));
    const auto rows = csvRows(dir + "/core_log_id_40.csv", ";");
    // Eight lines of heading, three measurements, an empty line and the formula.
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows[0], (QStringList{"", "Record_id", "40"}));
    EXPECT_EQ(rows[1], (QStringList{"", "Date", "03/15/2019", "", "Bottom depth[m]", "101.5"}));
    EXPECT_EQ(rows[2], (QStringList{"", "Company name", QString(64, 'A'), "", "Top depth[m]", "100"}));
    EXPECT_EQ(rows[3], (QStringList{"", "Well name", "NF-7", "", "Interval[m]", "0.5"}));
    EXPECT_EQ(rows[7], (QStringList{"", "Depth[m]", "K[%]", "U[ppm]", "Th[ppm]", "cps", "API"}));
    // The rate is cut to a whole number before it is written, so 85.33 appears as 85.000 in spite
    // of the three decimals.
    EXPECT_EQ(rows[8], (QStringList{"", "100", "   1.500", "   2.500", "   7.000", "  85.000", "  70.500"}));
    EXPECT_EQ(rows[9][5], "   0.000");
    EXPECT_TRUE(rows[11].isEmpty());
    EXPECT_EQ(rows[12], (QStringList{"", "Formula used for API: (15 * K) + (8 * U) + (4 * Th)"}));

    const QString pdf = dir + "/picture_core_id_40.pdf";
    QString info;
    ASSERT_EQ(run("pdfinfo", {pdf}, &info), 0) << info.toStdString();
    EXPECT_THAT(info.toStdString(), HasSubstr(("Core profile - company name:" + std::string(64, 'A') +
                                               "  well name:NF-7  core number:1  date:03/15/2019")));
    EXPECT_THAT(info.toStdString(), HasSubstr("Maltrove"));
    EXPECT_THAT(info.toStdString(), HasSubstr("1450 x 1050 pts"));
    // At 20 dots per inch the 1450 by 1050 point page becomes about 403 by 292 pixels, small
    // enough to go through one by one.
    ASSERT_EQ(run("pdftoppm", {"-r", "20", "-png", "-singlefile", pdf, q(tmp.file("plot"))}), 0);
    QImage image(q(tmp.file("plot.png")));
    ASSERT_FALSE(image.isNull());
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++inked;
    // Out of roughly 117000 pixels, 200 dark ones are far fewer than a plot has, but more than a
    // blank page gives.
    EXPECT_GT(inked, 200) << "the plot is not blank";
    // The plot gets the mode of the CSV beside it (the umask's), never a
    // temporary file's owner-only one, and leaves no hidden file behind.
    EXPECT_EQ(QFileInfo(pdf).permissions(), QFileInfo(dir + "/core_log_id_40.csv").permissions());
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.")), QStringList());
    EXPECT_EQ(model("table_core_info")->rowCount(), 3) << "the selected core log is shown again";
}

} // namespace
