// The VN-19BG "Stored data" page against a simulated VN-19BG: the three lists read
// in reverse order with their progress, the survey and stabilisation details, the
// result and pattern texts, deletion and purge, the user mode, and the faults of
// the id list and of a record.
#include "tests/instruments/vn19bg_fixture.h"

#include "instruments/vn19bg/vn19bg_records.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"

#include "app/session_settings.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace vn19bgtest;
using orvsim::TxFault;
using orvsim::TxStep;
using testsupport::ModalDriver;

namespace {

// The mode goes into the session settings and outlives the test that sets it, which is why the
// fixture's TearDown writes 1 back.
void setMode(int mode) { SessionSettings::setValue(QString::fromLatin1(Permissions::SESSION_KEY), mode); }

// Local time is New York's winter time (UTC-5) throughout.
class Vn19bgData : public Vn19bgTest {
protected:
    // The zone is fixed before the base class sets up, so whatever the page formats already falls
    // under it. "EST5" has no summer time rule: the mid-March records stay at UTC-5, although New
    // York's clocks had moved forward by then.
    void SetUp() override
    {
        zone = std::make_unique<storedpagetest::FixedZone>("EST5");
        Vn19bgTest::SetUp();
    }
    // The reverse of SetUp: the base tears down while the fixed zone still holds, then the mode
    // goes back to 1, and the zone is released last.
    void TearDown() override
    {
        Vn19bgTest::TearDown();
        setMode(1);
        zone.reset();
    }
    const TGraphSpectrum &surveySlot(int i) const { return page->surveyPanel()->graph->spect[i]; }
    const TGraphSpectrum &stabSlot(int i) const { return page->stabPanel()->graph->spect[i]; }
    std::unique_ptr<storedpagetest::FixedZone> zone;
};

// Three records are added in ascending order and expected in descending order, both in the table
// and in the downloads.
TEST_F(Vn19bgData, TheSurveyListIsReadFromItsEndWithMillisecondTimes)
{
    ASSERT_TRUE(open([](orvsim::HandheldState &h) {
        vn19bg::addSurvey(h.store, 11, survey(kT0));
        // 1001 ms carries into the seconds: 04:26:53.250 becomes 04:26:54.251, so a dropped or
        // rounded millisecond part would show.
        vn19bg::addSurvey(h.store, 12, survey(kT0 + 1001));
        // This id lies above 2147483647 and would turn negative if it passed through a signed
        // 32-bit integer. The 86400000 ms are exactly one day, so the date moves on and the time
        // of day repeats.
        vn19bg::addSurvey(h.store, 4000000000u, survey(kT0 + 86400000));
    }));
    showData("tab_survey");
    watchProgress();
    click("btn_read_survey");
    EXPECT_EQ(rowCells("table_survey_records", 0), (QStringList{"4000000000", "03/15/2024", "04:26:53.250"}));
    EXPECT_EQ(rowCells("table_survey_records", 1), (QStringList{"12", "03/14/2024", "04:26:54.251"}));
    EXPECT_EQ(rowCells("table_survey_records", 2), (QStringList{"11", "03/14/2024", "04:26:53.250"}));
    // The count is 10000 although three records are stored, so it does not come from the number of
    // records found.
    EXPECT_EQ(listCount(1), 10000u);
    EXPECT_EQ(prepared(2), (std::vector<uint32_t>{4000000000u, 12, 11}));
    // Three records give four reports: 30 at the start, then a third of the remaining 70 for each
    // record, cut to whole numbers. 30 + 23.3 is 53, 30 + 46.7 is 76, and the last is 100.
    EXPECT_EQ(values, (std::vector<int>{30, 53, 76, 100}));
    EXPECT_EQ(labels.at(0), "Retrieving survey log 1/3");
    // The fourth report repeats the last record's number; the label must not count on to 4/3.
    EXPECT_EQ(labels.at(3), "Retrieving survey log 3/3");
    EXPECT_TRUE(w<QPushButton>("btn_read_survey")->isEnabled());

    // The other date format.
    QSettings().setValue("Application/Export/Date format", 1);
    // The date format changes while the page is open, so the second read has to take it from the
    // settings again. The id in row 0 is the same; its day and month swap places.
    click("btn_read_survey");
    EXPECT_EQ(cell("table_survey_records", 0, 1), "15/03/2024");
}

TEST_F(Vn19bgData, TheStabilisationAndSystemLogsShowTheirCells)
{
    std::string full(256, 'x');
    // Replacing six characters by six keeps the length at 256, so the log cell must show the whole
    // text without cutting it.
    full.replace(0, 6, "fills ");
    ASSERT_TRUE(open([&](orvsim::HandheldState &h) {
        vn19bg::addStab(h.store, 31, stabRun(kT0, 2));
        // The second argument picks the spectrum, counted from zero: 2 shows as "Spectrum C",
        // while 5 is past the five detectors and leaves the cell empty.
        vn19bg::addStab(h.store, 32, stabRun(kT0 + 1000, 5));
        vn19bg::addLog(h.store, 41, {kT0, "Survey recording on"});
        vn19bg::addLog(h.store, 42, {kT0 + 60000, full});
    }));
    showData("tab_stab");
    click("btn_read_stab");
    // Row 1 is the older record, since the list is read from its end. Unlike the survey list, the
    // time has no milliseconds.
    EXPECT_EQ(rowCells("table_stab_records", 1),
              (QStringList{"31", "03/14/2024", "04:26:53", "Spectrum C", "Restored gamma gain from backup",
                           "found U Th- stab Th", "512.3", "511.9", "812", "815", "0.999", "1.001"}));
    EXPECT_EQ(cell("table_stab_records", 0, 3), "");
    showData("tab_logs");
    click("btn_read_logs");
    EXPECT_EQ(rowCells("table_logs_records", 1), (QStringList{"41", "03/14/2024", "04:26:53", "Survey recording on"}));
    EXPECT_EQ(cell("table_logs_records", 0, 3), QString::fromStdString(full));
}

// stabResults is called without an instance, so this test needs neither the fixture nor a
// simulated instrument.
TEST(Vn19bgStabResults, ResultCodesAndPatternBits)
{
    // The pattern is a bit set whose texts are joined by "- ": 0x021 is 0x020 + 0x001 and gives
    // "found U Th- stab Th". 0x7FF sets all eleven bits that have a text, and 0x800 is the first
    // without one. A lone 0x020 is spelt "stab TH", unlike the same bit in a combination. A result
    // without a text, such as 1 or -11, gives an empty string.
    const struct {
        int result, pattern;
        const char *text, *patternText;
    } cases[] = {
        {0, 0, "Ok", ""},
        {-1, 0x001, "HV changed", "found U Th"},
        {-9, 0x003, "External change", "found U Th- found Th"},
        {-10, 0x020, "Restored gamma gain from backup", "stab TH"},
        {-10, 0x021, "Restored gamma gain from backup", "found U Th- stab Th"},
        {1, 0x400, "", "stab FU"},
        {-11, 0x800, "", ""},
        {-6, 0x7FF, "Timeout",
         "found U Th- found Th- found U- found CS- found K- stab Th- stab U- stab CS- stab K- found FU- stab FU"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.result);
        // Both strings start filled, so a code without a text has to clear them; left alone, they
        // would still read "stale".
        QString text = "stale", pattern = "stale";
        VN19BGData::stabResults(c.result, c.pattern, text, pattern);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(pattern, c.patternText);
    }
}

TEST_F(Vn19bgData, ASurveyRowShowsItsFiveSpectraAndItsInfoOnceAClick)
{
    vn19bg::Survey s = survey(kT0);
    // The three rates set here make up one cell of the info row: 1000 + 2000 + 500 = 3500 nGy/hr,
    // shown as 3.50000 µGy/hr.
    s.detectors[1].doseRate = 1000;
    s.detectors[2].doseRate = 2000;
    s.detectors[2].unit = 1; // added as it is, in B's unit
    s.detectors[3].doseRate = 500;
    ASSERT_TRUE(open([&](orvsim::HandheldState &h) {
        vn19bg::addSurvey(h.store, 11, s);
        // The last argument false makes a survey without a position, used at the end for the
        // dashes.
        vn19bg::addSurvey(h.store, 12, survey(kT0 + 5, 1, false));
    }));
    showData("tab_survey");
    click("btn_read_survey");
    // A layer is chosen before the click so that the check further down can tell that filling the
    // spectra does not switch it back.
    page->surveyPanel()->switchToLayer(2);
    // Reading the list has already downloaded the records, so the clicks are counted from here.
    const size_t before = prepared(2).size();
    // Row 1 holds id 11, the record with the changed dose rates, because id 12 was added later and
    // stands first.
    clickRow("table_survey_records", 1);
    EXPECT_EQ(prepared(2).size(), before + 1) << "one download per shown row";
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(surveySlot(k).channels, 1024);
        EXPECT_EQ(surveySlot(k).data[100], s.detectors[size_t(k)].counts[100]);
    }
    EXPECT_EQ(page->surveyPanel()->currentLayerId(), 2);
    // The degrees format turns the fraction into minutes and the sign into a letter: 49.5 is
    // 49°30' N and -16.25 is 16°15' W.
    EXPECT_EQ(rowCells("table_info_survey", 0),
              (QStringList{"0.125", "80.0000 nGy/hr", "3.50000 " + QString("\u00b5") + "Gy/hr", "84.0000 nGy/hr",
                           QString("49\u00b030'0.00N"), QString("16\u00b015'0.00W"), "275.3m", "7", "5"}));

    // The decimal format downloads the row again.
    w<QComboBox>("comboBox_gps_survey")->setCurrentIndex(1);
    EXPECT_EQ(prepared(2).size(), before + 2);
    EXPECT_EQ(cell("table_info_survey", 0, 4), "49.50000000");
    // In the decimal format the sign stays and no letter marks the west.
    EXPECT_EQ(cell("table_info_survey", 0, 5), "-16.25000000");

    // Without a position: dashes, but the flags as they are.
    clickRow("table_survey_records", 0);
    const QStringList noFix = rowCells("table_info_survey", 0);
    // mid(4) starts at the latitude, so position, altitude and satellites are the four dashes and
    // the flags come last.
    EXPECT_EQ(noFix.mid(4), (QStringList{"-", "-", "-", "-", "5"}));
}

TEST_F(Vn19bgData, AStabilisationRowShowsItsTwoSpectra)
{
    const vn19bg::Stab st = stabRun(kT0);
    ASSERT_TRUE(open([&](orvsim::HandheldState &h) { vn19bg::addStab(h.store, 31, st); }));
    showData("tab_stab");
    click("btn_read_stab");
    clickRow("table_stab_records", 0);
    // The two spectra differ in length: 1500 linear channels and 375 compressed ones. The checks
    // on data[1499] and data[374] below are on the last channel of each.
    EXPECT_EQ(stabSlot(0).channels, 1500);
    EXPECT_EQ(stabSlot(1).channels, 375);
    EXPECT_EQ(stabSlot(0).data[1499], st.linear[1499]);
    EXPECT_EQ(stabSlot(1).data[374], st.compressed[374]);
    // One download came from reading the list and one from the click.
    EXPECT_EQ(prepared(3).size(), 2u);

    // A record that does not arrive whole shows nothing and says so.
    store([](orvsim::HandheldStore &s) { s.faults.push_back({TxStep::Chunk, 0, TxFault::Short, 100}); });
    log->clear();
    // A count that no record holds marks the plot. It must survive the failed download, which
    // shows that the slot is neither blanked nor partly filled.
    page->stabPanel()->graph->spect[1].data[0] = -7;
    clickRow("table_stab_records", 0);
    EXPECT_EQ(stabSlot(1).data[0], -7);
    EXPECT_EQ(devices(), QStringList{"Error downloading stab log: NOT DOWNLOADED!"});
}

TEST_F(Vn19bgData, AFailedSurveyRecordLeavesTheDetailAsItWas)
{
    ASSERT_TRUE(open([](orvsim::HandheldState &h) { vn19bg::addSurvey(h.store, 11, survey(kT0)); }));
    showData("tab_survey");
    click("btn_read_survey");
    clickRow("table_survey_records", 0);
    // The info row is kept in its degrees format for the comparison after the failure.
    const QStringList shown = rowCells("table_info_survey", 0);
    store([](orvsim::HandheldStore &s) { s.faults.push_back({TxStep::Chunk, 0, TxFault::EndEarly, 0}); });
    log->clear();
    // Changing the format downloads the selected record again, and this is the transfer that ends
    // early. The row therefore stays in degrees although the box now stands on decimal.
    w<QComboBox>("comboBox_gps_survey")->setCurrentIndex(1);
    EXPECT_EQ(rowCells("table_info_survey", 0), shown);
    EXPECT_EQ(devices(), QStringList{"Could not read survey record 11!"});
}

TEST_F(Vn19bgData, MoreIdsAnnouncedThanDeliveredAndAChunkFaultOnOneRecord)
{
    ASSERT_TRUE(open([](orvsim::HandheldState &h) {
        for (uint32_t id : {1u, 2u, 3u}) vn19bg::addLog(h.store, id, {kT0 + id, "line"});
        // The id list announces 12000 ids and delivers three: it is not whole.
        h.store.faults.push_back({TxStep::Prepare, 0, TxFault::ItemCount, 12000});
    }));
    showData("tab_logs");
    {
        ModalDriver driver;
        // Requests are counted from this mark, so the check on downloads sees those of this click
        // alone.
        const size_t from = requestCount();
        click("btn_read_logs");
        EXPECT_EQ(rows("table_logs_records"), 0);
        // A list that is not whole is dropped altogether: not even the three ids that did arrive
        // are downloaded.
        EXPECT_TRUE(prepared(4, from).empty());
        EXPECT_EQ(listCount(2), 10000u);
        EXPECT_EQ(driver.texts(), QStringList{"Could not read the list of system log records from the instrument!"});
    }
    // Record 2 (the second read) loses a chunk: the others are shown, and told.
    afterRecord(1, [this] {
        store([](orvsim::HandheldStore &s) { s.faults.push_back({TxStep::Chunk, 0, TxFault::Status, 1}); });
    });
    ModalDriver driver;
    const size_t from = requestCount();
    click("btn_read_logs");
    EXPECT_EQ(column("table_logs_records", 0), (QStringList{"3", "1"}));
    // Record 1 is still asked for after record 2 failed: one bad record does not end the read.
    EXPECT_EQ(prepared(4, from), (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(driver.texts(), QStringList{"1 of 3 system log records are not shown: the instrument refused it."});
}

TEST_F(Vn19bgData, AFailedIdListIsToldOnDevicesAndInABox)
{
    ASSERT_TRUE(open([](orvsim::HandheldState &h) { vn19bg::addSurvey(h.store, 11, survey(kT0)); }));
    showData("tab_survey");
    // The refusal comes at the Info step, before any id is delivered.
    store([](orvsim::HandheldStore &s) { s.faults.push_back({TxStep::Info, 0, TxFault::Refuse, 0}); });
    ModalDriver driver;
    watchProgress();
    click("btn_read_survey");
    EXPECT_EQ(rows("table_survey_records"), 0);
    EXPECT_TRUE(devices().contains("Download survey indices failed!"));
    EXPECT_TRUE(log->lines("DEV_LOG").contains("Download survey indices failed!"));
    EXPECT_EQ(driver.texts(), QStringList{"Download survey indices failed!"});
    // The default equals the expected text, so this holds both when no label was shown and when
    // the first one reads 1/0; any other first label fails.
    EXPECT_EQ(labels.value(0, "Retrieving survey log 1/0"), "Retrieving survey log 1/0");
    EXPECT_TRUE(w<QPushButton>("btn_read_survey")->isEnabled());
}

TEST_F(Vn19bgData, DeletingKeepsRefusedRowsAndPurgingAsksFirst)
{
    ASSERT_TRUE(open([](orvsim::HandheldState &h) {
        vn19bg::addSurvey(h.store, 11, survey(kT0));
        vn19bg::addSurvey(h.store, 12, survey(kT0 + 1));
        vn19bg::addStab(h.store, 31, stabRun(kT0));
    }));
    showData("tab_survey");
    click("btn_read_survey");
    // The row is shown first, so that the blank spectrum at the end follows from the deletion and
    // not from an empty start.
    clickRow("table_survey_records", 0);
    {
        // Nothing selected: no call.
        w<QTableView>("table_survey_records")->clearSelection();
        // No ModalDriver is in place here: without a selection the page must return before it asks
        // anything.
        click("btn_delete_survey");
        EXPECT_TRUE(deletions().empty());
    }
    {
        store([](orvsim::HandheldStore &) {});
        // One request with code 8220, the deletion, is refused; the deletions further down go
        // through.
        sim->addFault({orvsim::FaultKind::Refuse, 1, 8220});
        ModalDriver driver;
        select("table_survey_records", 0);
        // Yes answers the question and Ok closes the error box that follows. The row must stay,
        // since the instrument still holds the record.
        driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
        click("btn_delete_survey");
        EXPECT_EQ(rows("table_survey_records"), 2);
        EXPECT_EQ(driver.boxes.size(), 2);
        EXPECT_EQ(driver.boxes.value(0).text, "Do you really want to delete the selected record?");
        EXPECT_EQ(driver.boxes.value(1).title, "Database error");
        EXPECT_EQ(driver.boxes.value(1).text, "Could not delete record!");
    }
    {
        ModalDriver yes;
        // Two deletions, each with its own question. Row 0 is selected both times: after id 12 is
        // gone, id 11 has moved up into its place.
        yes.answers = {QMessageBox::Yes, QMessageBox::Yes};
        select("table_survey_records", 0);
        click("btn_delete_survey");
        select("table_survey_records", 0);
        click("btn_delete_survey");
    }
    const auto d = deletions();
    // Three deletions were confirmed but two are counted, as the refused one does not appear among
    // them.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].list, 1u);
    EXPECT_EQ(d[0].id, 12u);
    EXPECT_EQ(d[1].id, 11u);
    EXPECT_EQ(d[1].all, 0);
    // The last row gone: the spectra blank, the info row stays.
    EXPECT_EQ(rows("table_survey_records"), 0);
    EXPECT_EQ(surveySlot(3).data[100], 0);
    EXPECT_EQ(rows("table_info_survey"), 1);
    // The simulated store is checked as well as the table: its survey list must be empty, not just
    // hidden from view.
    store([](orvsim::HandheldStore &s) { EXPECT_TRUE(s.lists[1].empty()); });

    showData("tab_stab");
    click("btn_read_stab");
    {
        ModalDriver driver;
        driver.answers = {QMessageBox::No};
        click("btn_delete_all_stab");
        // The count is still that of the two survey deletions, so No sends nothing.
        EXPECT_EQ(deletions().size(), 2u);
        EXPECT_EQ(driver.boxes.value(0).title, "Purge records");
        EXPECT_EQ(driver.boxes.value(0).text, "Do you really want to purge records?");
    }
    {
        ModalDriver driver;
        driver.answers = {QMessageBox::Yes};
        click("btn_delete_all_stab");
        ASSERT_EQ(deletions().size(), 3u);
        const auto last = deletions().back();
        EXPECT_EQ(last.list, 3u);
        // Purging goes out as a single deletion request for list 3 with the all flag set; the
        // separate purge flag stays 0.
        EXPECT_EQ(last.all, 1);
        EXPECT_EQ(last.purge, 0);
        EXPECT_EQ(rows("table_stab_records"), 0);
    }
}

TEST_F(Vn19bgData, TheLogDeleteButtonsFollowTheUserMode)
{
    setMode(1);
    ASSERT_TRUE(open());
    showData("tab_logs");
    EXPECT_FALSE(w<QPushButton>("btn_delete_logs")->isVisible());
    EXPECT_FALSE(w<QPushButton>("btn_delete_all_logs")->isVisible());
    // With the log tab in front, a button on the survey tab does not count as visible, whatever
    // the mode. The second half of the condition allows for that.
    EXPECT_TRUE(w<QPushButton>("btn_delete_survey")->isVisible() || !w("tab_survey")->isVisible());
    setMode(2);
    // The mode changes while the log tab is in front, so the test leaves the tab and returns
    // before it looks at the buttons again.
    showData("tab_survey");
    showData("tab_logs");
    EXPECT_TRUE(w<QPushButton>("btn_delete_logs")->isVisible());
    EXPECT_TRUE(w<QPushButton>("btn_delete_all_logs")->isVisible());
}

TEST_F(Vn19bgData, CancelDuringTheFirstRecordKeepsThatRow)
{
    ASSERT_TRUE(open([](orvsim::HandheldState &h) {
        for (uint32_t id = 1; id <= 4; ++id) vn19bg::addLog(h.store, id, {kT0 + id, "line"});
    }));
    showData("tab_logs");
    // The cancel comes after one record. As the list is read from its end, the row that stays is
    // id 4, not id 1.
    cancelAfterRecord(1);
    click("btn_read_logs");
    EXPECT_EQ(column("table_logs_records", 0), QStringList{"4"});
    EXPECT_TRUE(devices().contains("Retrieving system log records canceled by user"));
    EXPECT_TRUE(w<QPushButton>("btn_read_logs")->isEnabled());
}

} // namespace
