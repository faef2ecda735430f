// The VN-8 Mk2 "Stored data" page against a simulated VN-8 Mk2: its form and gates,
// the read procedure, identifications, assays, deletion, voice notes and the
// export root.
#include "app/permissions.h"
#include "app/session_settings.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/vn8mk2/vn8mk2_records.h"
#include "tests/app/log_capture.h"
#include "tests/instruments/vn8mk2_data_fixture.h"
#include "tests/spectrum/n42_check.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using storeddata::StoredDataFrame;

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using vn8test::Bytes;
using vn8test::kT0;
namespace vn8 = orvsim::vn8mk2;

// The low byte holds the atomic number, the mass number starts at bit 8, and bit 17 is set for
// both nuclides, which the view and the export then show as type IND. For Cs-137 that is 55 +
// 35072 + 131072 = 166199.
const uint32_t kCs137 = 55 | (137 << 8) | (1 << 17);
const uint32_t kAm241 = 95 | (241 << 8) | (1 << 17);

using storedpagetest::ramp;

// Each of the three spectrum blocks gets its own calibration, times and FWHM, so a wrong number in
// a view or an export tells which block it was taken from. Changing one of these values means
// changing the expected texts in the view and export tests, which repeat them literally.
vn8::Identify identification(uint32_t time, uint32_t note = 0)
{
    vn8::Identify r;
    r.time = time;
    r.identifyTime = 60;
    r.noteId = note;
    r.flags = 3;
    r.dose = 12.5f;
    r.doseRate = 140.0f;
    r.unit = 1;
    r.geiger = 310;
    r.neutrons = 4;
    // The order is flags, satellites, latitude, longitude, altitude. The longitude is negative so
    // that both forms of west are covered: the letter W in degrees and minutes, and the minus sign
    // in decimal degrees.
    r.position = {0, 9, 48.123456789, -16.5, 190.25};
    // FWHM is stored in hundredths. The same 745 is expected as 7.0 on the identify graph, where
    // whole numbers are used, and as 7.45 in the exported spectrum files.
    r.s1024.fwhm = 745;
    r.s1024.a[1] = 2.5f;
    r.s1024.liveTime = 5000000000ull; // beyond 32 bits
    r.s1024.clockTime = 5000500000ull;
    r.s1024.counts = ramp(1024, 3, 1);
    r.s1024.counts[7] = -1; // an unsigned count of 4294967295
    r.s256.fwhm = 100;
    r.s256.a[1] = 12.0f;
    r.s256.clockTime = 11;
    r.s256.liveTime = 10;
    r.s256.counts = ramp(256, 7, 1);
    r.background.fwhm = 833;
    r.background.a[1] = 3.5f;
    r.background.clockTime = 90000000;
    r.background.liveTime = 89000000;
    r.background.counts = ramp(1024, 1, 5);
    // The order is channel, energy, area, FWHM in percent. The peak table and the exported block
    // both put FWHM before area, so the last two values change places on the way out.
    r.peaks = {{220.4f, 661.7f, 15230.0f, 7.4f}, {19.6f, 59.5f, 2210.0f, 12.05f}};
    r.nuclides = {{kCs137, 0.97f}, {kAm241, 0.613f}};
    return r;
}

// The three components end in 0, 1 and 2 on purpose, because that last number picks how a result
// is written: 0 gives value and deviation, 1 gives an upper limit with "<", and 2 gives the value
// alone.
vn8::Assay assay(uint32_t time, uint32_t note = 0)
{
    vn8::Assay a;
    a.time = time;
    a.assayTime = 120;
    a.noteId = note;
    a.flags = 5;
    a.dose = 0.4f;
    a.doseRate = 95.0f;
    a.method = "KUTh";
    a.components = {{"K", "%", 2.1f, 0.12f, 0}, {"U", "ppm", 3.4f, 0.5f, 1}, {"Th", "ppm", 12.0f, 0.9f, 2}};
    // The first number packs two things: the fix in the low bits and, from bit 6 up, a value in
    // hundredths. Here 1 + 90 * 64 = 5761, which the assay view has to split into "GPS fix(1) -
    // 0.9".
    a.position = {1 | (90 << 6), 7, 51.5, -0.125, 35.0};
    // The calibration of this block is left at the struct's default, while the 256-channel block
    // below sets 12.0. The assay view test relies on that difference when it expects 3.0 on the
    // 256-channel slot.
    a.s1024.fwhm = 745;
    a.s1024.counts = ramp(1024, 1, 0);
    a.s256.a[1] = 12.0f;
    a.s256.counts = ramp(256, 2, 0);
    return a;
}

class Vn8Data : public vn8test::DataPage {};

// ---- The page ----------------------------------------------------------------------

TEST_F(Vn8Data, OpensOnSurveyWithoutTheCalibrationPageAndTheOnTheFlyTab)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(tabTitles(), (QStringList{"Identify", "Assay", "Survey", "Stabilization", "Logs", "Alarms"}));
    EXPECT_EQ(w<QTabWidget>("tab_data")->currentWidget(), w("tab_survey"));
    auto *info = w<QTabWidget>("tab_survey_info");
    ASSERT_EQ(info->count(), 1);
    EXPECT_EQ(info->tabText(0), "Info");
    for (const char *combo :
         {"comboBox_gps_ident", "comboBox_gps_assay", "comboBox_gps_survey", "comboBox_gps_alarms"}) {
        auto *c = w<QComboBox>(combo);
        ASSERT_EQ(c->count(), 2) << combo;
        EXPECT_EQ(c->itemText(0), QString::fromUtf8("GPS format - ddd\u00b0mm'ss.ss''"));
        EXPECT_EQ(c->itemText(1), QString::fromUtf8("GPS  format - ddd.ddddd\u00b0"));
    }
    // The calibration table is checked although no tab carries its title: its widgets still exist,
    // and a later deletion test drives them directly.
    const struct {
        const char *table;
        QStringList headers;
    } tables[] = {{"table_ident_nuclides", {"Nuclide", "Type", "Confidence indicator"}},
                  {"table_info_survey",
                   {"NaI", "GM", "Neutron", "Dose", "Dose rate", "Latitude", "Longitude", "Altitude", "Satellites",
                    "Flags", "Note"}},
                  {"table_alarms_records", {"Id", "Date", "Time", "Note", "Alarm"}},
                  {"table_stab_records",
                   {"Id", "Date", "Time", "Result", "Pattern", "Selected peak", "Found peak", "HV old", "HV new",
                    "Gain old", "Gain new"}},
                  {"table_calib_records", {"Id", "Date", "Time", "Calibration"}}};
    for (const auto &t : tables) EXPECT_EQ(headers(t.table), t.headers) << t.table;
    EXPECT_EQ(pan("layout_ident")->layerId("Background spectrum"), 2);
    EXPECT_EQ(pan("layout_survey")->layerId("Neut counts"), 2);
    EXPECT_EQ(pan("layout_alarms")->layerId("Spectrum"), 0);
    EXPECT_EQ(pan("layout_stab")->layerId("Linear expanded spectrum"), 2);
}

// Bit 0 of the feature byte brings the Identify tab and bit 1 the Assay tab. The other bits must
// have no effect, so 0x0C gives neither tab and 0xFF gives the same two as 0x03. The remaining
// four tabs stay in every case.
TEST_F(Vn8Data, IdentifyAndAssayFollowTheFeatureByteEachTimeThePageIsEntered)
{
    const QStringList rest = {"Survey", "Stabilization", "Logs", "Alarms"};
    struct Case {
        uint8_t features;
        QStringList first;
    } cases[] = {{0x03, {"Identify", "Assay"}}, {0x01, {"Identify"}}, {0x02, {"Assay"}}, {0x00, {}}, {0x0C, {}},
                 {0xFF, {"Identify", "Assay"}}};
    ASSERT_TRUE(open());
    for (const Case &c : cases) {
        handheld([&](orvsim::HandheldState &h) { h.records[8201] = vn8::params(c.features, 3); });
        // The second visit with unchanged parameters shows that entering again neither adds a tab
        // twice nor drops one.
        for (int visit = 0; visit < 2; ++visit) {
            reenter();
            EXPECT_EQ(tabTitles(), c.first + rest) << int(c.features) << " visit " << visit;
        }
    }
    // Leaving the page reads nothing; parameters that cannot be read keep the tabs.
    handheld([&](orvsim::HandheldState &h) { h.records[8201] = vn8::params(0x01, 3); });
    reenter();
    // The mark limits the check to requests sent from here on, since the earlier visits have
    // already read the parameters many times.
    const size_t from = requestCount();
    host->setCurrentIndex(0);
    EXPECT_TRUE(requests(8201, from).empty());
    // The fault has to be in place before the page is entered, because entering is what reads the
    // parameters. Afterwards the tabs are still those of the last good read, while the model name
    // is empty.
    sim->addFault({orvsim::FaultKind::Refuse, -1, 8201});
    host->setCurrentIndex(1);
    EXPECT_EQ(tabTitles(), QStringList{"Identify"} + rest);
    EXPECT_EQ(page->getModel(), "");
}

TEST_F(Vn8Data, LogDeleteButtonsFollowTheUserModeEachTimeThePageIsShown)
{
    SessionSettings::setValue(Permissions::SESSION_KEY, int(Permissions::USER));
    ASSERT_TRUE(open());
    EXPECT_TRUE(w("btn_delete_logs")->isHidden());
    EXPECT_TRUE(w("btn_delete_all_logs")->isHidden());
    EXPECT_FALSE(w("btn_delete_stab")->isHidden()) << "no other button follows the mode";
    // The page was opened in USER mode and the list ends on USER, so the buttons are seen going
    // from hidden to shown and back to hidden, not just in one direction.
    for (int mode : {int(Permissions::MASTER), int(Permissions::UBERGURU), int(Permissions::USER)}) {
        SessionSettings::setValue(Permissions::SESSION_KEY, mode);
        reenter();
        EXPECT_EQ(w("btn_delete_logs")->isHidden(), mode == Permissions::USER) << mode;
        EXPECT_EQ(w("btn_delete_all_logs")->isHidden(), mode == Permissions::USER) << mode;
    }
    // The session setting outlives the page, so it is removed here to keep the mode from reaching
    // later tests in the same process.
    SessionSettings::remove(Permissions::SESSION_KEY);
}

// ---- The read procedure ------------------------------------------------------------

TEST_F(Vn8Data, ReadProcedureListsTheLastIdFirstWithItsLabelsAndValues)
{
    // With n records the bar starts at 30 and stands at 30 + 70 * i / n after record i, cut to a
    // whole number: for three records 53.3 gives 53 and 76.7 gives 76. The first label already
    // names record 1, so it appears twice. An empty list goes straight to 100 with the label 1/0.
    // The long case leaves its expectations empty and is checked at selected points further down.
    struct Case {
        int ids;
        std::vector<int> values;
        QStringList labels; // the label as each value is taken
    } cases[] = {
        {0, {100}, {"Retrieving system log record 1/0"}},
        {3,
         {30, 53, 76, 100},
         {"Retrieving system log record 1/3", "Retrieving system log record 1/3", "Retrieving system log record 2/3",
          "Retrieving system log record 3/3"}},
        {25, {}, {}},
    };
    ASSERT_TRUE(open());
    for (const Case &c : cases) {
        store([&](orvsim::HandheldStore &s) {
            // List 3 holds the log ids. Without clearing it, the ids of the previous case would
            // add up with the new ones, which start at 100 again.
            s.lists[3].clear();
            for (int i = 0; i < c.ids; ++i) orvsim::hz8::addLog(s, uint32_t(100 + i), kT0 + uint32_t(i), "line");
        });
        values.clear();
        labels.clear();
        watchProgress(); // each run has a dialog of its own
        click("btn_read_logs");
        EXPECT_EQ(rows("table_logs_records"), c.ids);
        if (c.ids > 0) {
            EXPECT_EQ(cell("table_logs_records", 0, 0), QString::number(100 + c.ids - 1));
            EXPECT_EQ(cell("table_logs_records", c.ids - 1, 0), "100");
        }
        if (!c.values.empty()) {
            EXPECT_EQ(values, c.values) << c.ids;
            EXPECT_EQ(labels, c.labels) << c.ids;
        } else {
            // One value at the start plus one for each of the 25 records makes 26. After record 24
            // the bar is at 30 + 70 * 24 / 25 = 97.2, shown as 97.
            ASSERT_EQ(values.size(), 26u);
            EXPECT_EQ(values.front(), 30);
            EXPECT_EQ(labels.front(), "Retrieving system log record 1/25");
            EXPECT_EQ(values[24], 97);
            EXPECT_EQ(labels[25], "Retrieving system log record 25/25");
            EXPECT_EQ(values.back(), 100);
        }
        EXPECT_FALSE(page->frame()->progressDialog()->isVisible());
        EXPECT_TRUE(w("btn_read_logs")->isEnabled());
        EXPECT_TRUE(w("tab_data")->isEnabled());
    }

    // Cancel at the fourth record keeps four rows and says so.
    testsupport::LogCapture log;
    // The 25 lines of the last case are still in the store, so the cancel falls in the middle of a
    // list. A partial list counts as a usable result, which is why saving stays enabled.
    cancelAfterRecord(4);
    click("btn_read_logs");
    EXPECT_EQ(rows("table_logs_records"), 4);
    EXPECT_EQ(log.lines("DEVICES").count("Retrieving system log records canceled by user"), 1);
    EXPECT_TRUE(w("btn_save_logs")->isEnabled());
}

// The checks run while the read is in progress, from the signal the table model sends for each
// inserted row. Looking only after the click would miss the state in question, because by then the
// page is enabled again.
TEST_F(Vn8Data, TheWholePageTakesNoInputWhileARecordIsRead)
{
    for (uint32_t id = 1; id <= 3; ++id)
        store([&](orvsim::HandheldStore &s) { vn8::addIdentify(s, id, identification(kT0)); });
    // Records slower than the frame's time slice: each one's row goes in alone.
    store([](orvsim::HandheldStore &s) { s.record_delay_ms = StoredDataFrame::kSliceMs + 20; });
    ASSERT_TRUE(open());
    std::vector<bool> pageEnabled, otherButtons;
    // The slow records make each row go in alone, so the signal comes three times and each vector
    // gets three entries. With faster records several rows could share one signal and the counts
    // below would no longer match.
    QObject::connect(model("table_ident_records"), &QAbstractItemModel::rowsInserted, [&] {
        pageEnabled.push_back(w("tab_data")->isEnabled());
        // Another kind's read pressed in the pause between records starts nothing.
        const size_t before = requestCount();
        // In Qt a widget inside a disabled parent is disabled too, and click() on a disabled
        // button does nothing. The button is therefore pressed directly, and the check is that no
        // new transfer was prepared since the mark.
        page->findChild<QPushButton *>("btn_read_stab")->click();
        otherButtons.push_back(prepared(1, before).empty());
    });
    click("btn_read_ident");
    EXPECT_THAT(pageEnabled, ElementsAre(false, false, false));
    EXPECT_THAT(otherButtons, ElementsAre(true, true, true));
    EXPECT_TRUE(w("tab_data")->isEnabled());
}

// Index progress is scaled to the first 30 points of the bar, so 50 percent of the indices gives
// 15 and 100 percent gives 30. The records then share the remaining 70 points, as they do in the
// log read.
TEST_F(Vn8Data, IdentifyIndexEventsFillTheFirstThirtyPercent)
{
    for (uint32_t id : {10u, 11u, 12u})
        store([&](orvsim::HandheldStore &s) { vn8::addIdentify(s, id, identification(kT0 + id, id == 11 ? 7 : 0)); });
    ASSERT_TRUE(open());
    watchProgress();
    click("btn_read_ident");
    EXPECT_THAT(column("table_ident_records", 0), ElementsAre("12", "11", "10"));
    // Local time, five hours and 45 minutes east of UTC.
    EXPECT_EQ(cell("table_ident_records", 0, 1), "03/14/2019");
    // Row 0 is id 12, stored at kT0 + 12 seconds. kT0 is 08:05:09 UTC, so the local time is
    // 13:50:09 and twelve seconds later 13:50:21.
    EXPECT_EQ(cell("table_ident_records", 0, 2), "13:50:21");
    EXPECT_THAT(values, ElementsAre(0, 15, 30, 53, 76, 100));
    EXPECT_EQ(labels[1], "Retrieving indices 50");
    EXPECT_EQ(labels.last(), "Retrieving identify log 3/3");
    // Only id 11 was stored with a note number, so only the middle row gets a Play button. A note
    // number of 0 means the record has no note.
    EXPECT_FALSE(playButton("table_ident_records", 0, 3));
    ASSERT_TRUE(playButton("table_ident_records", 1, 3));
    EXPECT_EQ(playButton("table_ident_records", 1, 3)->text(), "Play");

    // An event of another kind changes nothing; 100 percent of the indices is 30.
    store([](orvsim::HandheldStore &s) {
        // The first event is for another kind. Had it been counted, its 40 percent would have put
        // 12 into the values, but they start at 30.
        s.index_events[2] = {{10012, orvsim::hz8::progressEvent(2, 40, 0)},
                             {10012, orvsim::hz8::progressEvent(1, 100, 0)}};
    });
    values.clear();
    labels.clear();
    watchProgress(); // each run has a dialog of its own
    click("btn_read_ident");
    EXPECT_THAT(values, ElementsAre(30, 53, 76, 100));
    EXPECT_EQ(labels.first(), "Retrieving indices 100");
}

TEST_F(Vn8Data, AListTakesNoMoreIdsThanBothTheAnnouncementAndTheBytesHold)
{
    for (uint32_t id : {1u, 2u, 3u}) store([&](orvsim::HandheldStore &s) { vn8::addAssay(s, id, assay(kT0 + id)); });
    ASSERT_TRUE(open());
    // Two announced, three sent: the first two.
    store([](orvsim::HandheldStore &s) {
        s.faults.push_back({orvsim::TxStep::Prepare, 0, orvsim::TxFault::ItemCount, 2});
    });
    click("btn_read_assay");
    // The ids arrive in ascending order, so the first two are 1 and 2. The table then puts the
    // last id on top.
    EXPECT_THAT(column("table_assay_records", 0), ElementsAre("2", "1"));
    // Twenty announced, three sent: the list did not arrive whole and is told.
    store([](orvsim::HandheldStore &s) {
        s.faults.push_back({orvsim::TxStep::Prepare, 0, orvsim::TxFault::ItemCount, 20});
    });
    testsupport::LogCapture log;
    click("btn_read_assay");
    // The table held two rows from the read before. A list that fails leaves it empty and does not
    // keep the old rows.
    EXPECT_EQ(rows("table_assay_records"), 0);
    EXPECT_THAT(log.lines("DEVICES").join('\n').toStdString(), HasSubstr("Could not read the list of assay records"));
}

TEST_F(Vn8Data, ARecordThatDoesNotArriveWholeIsNeitherARowNorExportedAndIsCounted)
{
    for (uint32_t id = 1; id <= 4; ++id)
        store([&](orvsim::HandheldStore &s) { vn8::addIdentify(s, id, identification(kT0 + id)); });
    ASSERT_TRUE(open());
    // The list takes two chunk requests, a record three: the second chunk of record 3.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8412, 0, 2 + 3 + 1});
    // The key is list number and record id, so this is identification 1. It is a single byte
    // short, the smallest shortfall there is, and must still be rejected.
    store([](orvsim::HandheldStore &s) { s.records[{2, 1}].resize(vn8::kIdentifySize - 1); });
    // The driver must exist before the click: the message box is modal, and without something to
    // answer it the click would not return. It also keeps the text of each box for the checks
    // below.
    testsupport::ModalDriver driver;
    click("btn_read_ident");
    EXPECT_THAT(column("table_ident_records", 0), ElementsAre("4", "2"));
    ASSERT_EQ(driver.boxes.size(), 1);
    // Both answered (one refused, one cut short): neither is the line's fault.
    EXPECT_THAT(driver.boxes[0].text.toStdString(), StartsWith("2 of 4 identify records are not shown: "));
    EXPECT_THAT(driver.boxes[0].text.toStdString(), Not(HasSubstr("did not answer")));

    // A list that fails is told on the console, not only on the hidden channel.
    testsupport::LogCapture log;
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8411});
    click("btn_read_stab");
    EXPECT_THAT(log.lines("DEVICES").join('\n').toStdString(), HasSubstr("Could not read the list of stabilization"));
}

// ---- Identifications ---------------------------------------------------------------

TEST_F(Vn8Data, IdentificationViewShowsTheRecordAndItsThreeSpectra)
{
    vn8::Identify r = identification(kT0);
    // The record has room for 25 peaks and 10 nuclides. The row counts checked below are those
    // capacities, so the view must limit a stated count to them before it reads the slots.
    r.peakCount = 1000; // more than the record holds
    r.nuclideCount = 1000;
    store([&](orvsim::HandheldStore &s) { vn8::addIdentify(s, 10, r); });
    ASSERT_TRUE(open());
    click("btn_read_ident");
    const size_t from = requestCount();
    clickRow("table_ident_records", 0);
    // Selecting a row fetches the record from the instrument again, and one click must do that
    // once. A second transfer here would mean that the selection is handled twice.
    EXPECT_EQ(prepared(2, from).size(), 1u) << "one transfer per newly selected row";
    EXPECT_EQ(value("table_ident_info", "Live time"), QString::fromUtf8("5000000000 \u00b5s"));
    EXPECT_EQ(value("table_ident_info", "Clock time"), QString::fromUtf8("5000500000 \u00b5s"));
    EXPECT_EQ(value("table_ident_info", "Dose"), "12.5000 nSv");
    EXPECT_EQ(value("table_ident_info", "Dose rate"), "140.0000 nSv/hr");
    EXPECT_EQ(value("table_ident_info", "GM"), "310");
    EXPECT_EQ(value("table_ident_info", "Neutron"), "4");
    EXPECT_EQ(rows("table_ident_nuclides"), 10);
    EXPECT_EQ(rowCells("table_ident_nuclides", 0), (QStringList{"Cs-137", "IND", "0.97"}));
    EXPECT_EQ(rowCells("table_ident_nuclides", 1), (QStringList{"Am-241", "IND", "0.61"}));
    EXPECT_EQ(rows("table_ident_peaks"), 25);
    EXPECT_EQ(rowCells("table_ident_peaks", 1), (QStringList{" 19.6", " 59.5", "12.05%", " 2210"}));
    // 48.123456789 degrees leave 0.123456789 * 60 = 7.407 minutes, and the fraction of that times
    // 60 gives 24.44 seconds. In the decimal format the same value is rounded to eight places.
    EXPECT_EQ(value("table_ident_gps", "Latitude"), QString::fromUtf8("48\u00b07'24.44N"));
    EXPECT_EQ(value("table_ident_gps", "Longitude"), QString::fromUtf8("16\u00b030'0.00W"));
    EXPECT_EQ(value("table_ident_gps", "Altitude"), "190.25");
    EXPECT_EQ(value("table_ident_gps", "Satellites"), "9");
    w<QComboBox>("comboBox_gps_ident")->setCurrentIndex(1);
    EXPECT_EQ(prepared(2, from).size(), 2u) << "the other format shows the row again";
    EXPECT_EQ(value("table_ident_gps", "Latitude"), "48.12345679");
    EXPECT_EQ(value("table_ident_gps", "Longitude"), "-16.50000000");

    SpecPan *p = pan("layout_ident");
    EXPECT_EQ(p->currentLayerId(), 0);
    EXPECT_EQ(slot(p, 0).channels, 1024);
    EXPECT_FLOAT_EQ(slot(p, 0).fwhm, 7.0f) << "745 hundredths in whole numbers";
    EXPECT_EQ(slot(p, 0).liveTime, int64_t(5000000000ll));
    // The 256-channel slot: 255 counts on block A's calibration, times and FWHM.
    EXPECT_EQ(slot(p, 1).channels, 255);
    EXPECT_EQ(counts(p, 1), std::vector<int32_t>(r.s256.counts.begin(), r.s256.counts.begin() + 255));
    // The block itself carries 12.0 and an FWHM of 100, so 2.5 and 7.0 can only have come from the
    // 1024-channel block.
    EXPECT_FLOAT_EQ(slot(p, 1).a3[1], 2.5f);
    EXPECT_FLOAT_EQ(slot(p, 1).fwhm, 7.0f);
    EXPECT_EQ(counts(p, 2), r.background.counts);
    EXPECT_FLOAT_EQ(slot(p, 2).a3[1], 3.5f);
    EXPECT_FLOAT_EQ(slot(p, 2).fwhm, 8.0f);

    // A view whose record does not arrive whole leaves what is shown.
    store([](orvsim::HandheldStore &s) { s.records[{2, 10}].resize(100); });
    w<QComboBox>("comboBox_gps_ident")->setCurrentIndex(0);
    // Changing the format makes the page fetch the record again, and that transfer is now cut
    // short. The pane therefore still shows decimal degrees, although the combo box already stands
    // on degrees and minutes.
    EXPECT_EQ(value("table_ident_gps", "Latitude"), "48.12345679");
}

TEST_F(Vn8Data, ANoPositionAndNoNuclidesShowDashesAndEmptyTables)
{
    vn8::Identify r = identification(kT0);
    // A position of zeros is shown as dashes in the view, whereas the CSV export of such a record
    // writes the zeros out as numbers.
    r.position = {0, 0, 0, 0, 0};
    r.nuclides.clear();
    r.peaks.clear();
    store([&](orvsim::HandheldStore &s) { vn8::addIdentify(s, 10, r); });
    ASSERT_TRUE(open());
    w<QComboBox>("comboBox_gps_ident")->setCurrentIndex(1); // before any row: nothing
    click("btn_read_ident");
    select("table_ident_records", 0);
    for (const char *p : {"Latitude", "Longitude", "Altitude", "Satellites"})
        EXPECT_EQ(value("table_ident_gps", p), "-") << p;
    EXPECT_EQ(rows("table_ident_nuclides"), 0);
    EXPECT_EQ(rows("table_ident_peaks"), 0);
}

// ---- Assays ------------------------------------------------------------------------

TEST_F(Vn8Data, AssayViewShowsResultsFlagsAndTheGraphFwhmInHundredths)
{
    vn8::Assay a = assay(kT0);
    // The slot has a name but no unit and zero values. It sits between filled slots so that the
    // test also shows the components after it are still listed.
    a.components.insert(a.components.begin() + 1, {"X", "", 0.0f, 0.0f, 0}); // an empty slot: no row
    a.components.push_back({"Ra", "Bq", 1.5f, 0.25f, 0});
    vn8::Assay big = assay(kT0 + 60);
    big.componentCount = 500;
    // Flags and satellites are zero while the latitude is not. The cells checked at the end still
    // show dashes, so a lone coordinate is not enough to count as a position.
    big.position = {0, 0, 51.5, 0, 0};
    store([&](orvsim::HandheldStore &s) {
        vn8::addAssay(s, 20, a);
        vn8::addAssay(s, 21, big);
    });
    ASSERT_TRUE(open());
    click("btn_read_assay");
    EXPECT_EQ(cell("table_assay_records", 0, 2), "13:51:09");
    // Row 1 is id 20, because the later id 21 stands on top.
    select("table_assay_records", 1);
    EXPECT_EQ(value("table_assay_info", "Method name"), "KUTh");
    EXPECT_EQ(value("table_assay_info", "Dose rate"), "95.0000 nSv/hr");
    EXPECT_THAT(column("table_assay_results", 0), ElementsAre("K", "U", "Th", "Ra"));
    EXPECT_THAT(column("table_assay_results", 1),
                ElementsAre(" 2.100 +/-  0.120 %", "<  3.400 ppm", "12.000 ppm", " 1.500 +/-  0.250 Bq"));
    EXPECT_EQ(value("table_assay_gps", "Flags"), "GPS fix(1) - 0.9");
    EXPECT_EQ(value("table_assay_gps", "Altitude"), "35");
    SpecPan *p = pan("layout_assay");
    // The assay graph keeps the hundredths, 745 becoming 7.45, unlike the identify graph, which is
    // given 7.0 for the same stored number.
    EXPECT_FLOAT_EQ(slot(p, 0).fwhm, 7.45f);
    EXPECT_EQ(slot(p, 1).channels, 255);
    EXPECT_FLOAT_EQ(slot(p, 1).a3[1], 3.0f) << "block A's calibration";
    select("table_assay_records", 0);
    EXPECT_EQ(rows("table_assay_results"), 3) << "twenty at most, the unset ones empty slots";
    EXPECT_EQ(value("table_assay_gps", "Satellites"), "-");
    EXPECT_EQ(value("table_assay_gps", "Flags"), "-");
}

// ---- Deletion ----------------------------------------------------------------------

TEST_F(Vn8Data, DeletionsSendTheirRequestsByteForByteAndARefusedOneKeepsItsRow)
{
    for (uint32_t id = 1; id <= 3; ++id)
        store([&](orvsim::HandheldStore &s) { vn8::addAssay(s, id, assay(kT0 + id)); });
    ASSERT_TRUE(open());
    click("btn_read_assay");
    size_t from = requestCount();
    click("btn_delete_assay");
    EXPECT_TRUE(requests(8312, from).empty()) << "no selection, no command";
    select("table_assay_records", 1);
    {
        testsupport::ModalDriver yes;
        yes.answers = {QMessageBox::Yes};
        click("btn_delete_assay");
    }
    auto sent = requests(8312, from);
    ASSERT_EQ(sent.size(), 1u);
    // The payload is three little-endian 32-bit numbers: the list (8 for assays), the record id
    // (2, the middle row) and a flag that is 0 for a single record. The purge further down sends
    // id 0 and flag 1.
    EXPECT_EQ(sent[0].payload, (Bytes{8, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_THAT(column("table_assay_records", 0), ElementsAre("3", "1"));

    {
        testsupport::ModalDriver driver;
        sim->addFault({orvsim::FaultKind::Refuse, 1, 8312});
        select("table_assay_records", 0);
        // Two boxes follow one another: the question and then the error about the refused command.
        // Both answers must be queued before the click, since neither box can be answered from the
        // test while it is open.
        driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
        click("btn_delete_assay");
        EXPECT_THAT(column("table_assay_records", 0), ElementsAre("3", "1")) << "a refused deletion keeps its row";
        ASSERT_EQ(driver.boxes.size(), 2);
        driver.boxes.removeFirst(); // the question
        EXPECT_EQ(driver.boxes[0].title, "Database error");
        driver.answers = {QMessageBox::No};
        // The mark is taken before the answer No and not moved afterwards, so the single request
        // found later covers both attempts: none for No and one for Yes.
        from = requestCount();
        click("btn_delete_all_assay");
        EXPECT_TRUE(requests(8312, from).empty());
        EXPECT_EQ(driver.boxes.last().text, "Do you really want to purge records?");
        driver.answers = {QMessageBox::Yes};
        click("btn_delete_all_assay");
    }
    sent = requests(8312, from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, (Bytes{8, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(rows("table_assay_records"), 0);
    EXPECT_EQ(rows("table_assay_info"), 0) << "the emptied list clears its panes";

    // Each page's buttons send its own list.
    const struct {
        // None of these lists has been read in this test, so a purge must send its command even
        // when the table on the page is empty.
        const char *button;
        uint8_t list;
    } cases[] = {{"btn_delete_all_ident", 2}, {"btn_delete_all_survey", 1}, {"btn_delete_all_stab", 6},
                 {"btn_delete_all_calib", 7}, {"btn_delete_all_logs", 3},   {"btn_delete_all_alarms", 4}};
    testsupport::ModalDriver driver;
    for (const auto &c : cases) {
        driver.answers = {QMessageBox::Yes};
        from = requestCount();
        click(c.button);
        sent = requests(8312, from);
        ASSERT_EQ(sent.size(), 1u) << c.button;
        EXPECT_EQ(sent[0].payload, (Bytes{c.list, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0})) << c.button;
    }
}

TEST_F(Vn8Data, DeletingTheLastCalibrationRowRunsNoCleanUpWhileTheLastAlarmClearsItsPane)
{
    store([&](orvsim::HandheldStore &s) {
        orvsim::hz8::addCalibLog(s, 5, kT0, "Energy calibration");
        vn8::Alarm a;
        a.position = {0, 6, 51.5, -0.12, 18.0};
        a.gamma = {1, 2, 3};
        vn8::addAlarm(s, 80, a);
    });
    ASSERT_TRUE(open());
    page->findChild<QPushButton *>("btn_read_calib")->click();
    ASSERT_EQ(rows("table_calib_records"), 1);
    select("table_calib_records", 0);
    testsupport::ModalDriver yes;
    // Each answer serves one deletion: the first the calibration record, the second the alarm
    // further down.
    yes.answers = {QMessageBox::Yes, QMessageBox::Yes};
    page->findChild<QPushButton *>("btn_delete_calib")->click();
    EXPECT_EQ(rows("table_calib_records"), 0);
    EXPECT_EQ(deletions().back().list, 7u);
    EXPECT_EQ(deletions().back().id, 5u);

    click("btn_read_alarms");
    select("table_alarms_records", 0);
    ASSERT_EQ(rows("table_alarms_gps"), 6);
    click("btn_delete_alarms");
    EXPECT_EQ(rows("table_alarms_gps"), 0);
    // The graph slot is not taken down by the clean-up: it still has 120 channels after the alarm
    // is gone.
    EXPECT_EQ(slot(pan("layout_alarms"), 0).channels, 120);
}

// ---- Voice notes -------------------------------------------------------------------

class Vn8Notes : public vn8test::ExportPage {};

TEST_F(Vn8Notes, PlayPlaysOnceOnlyANoteThatArrivedWhole)
{
    const QByteArray ogg = makeNote(0.3);
    // The note is made by external tools, so on a machine without them the test stops here with a
    // clear reason, before any playing is tried.
    ASSERT_FALSE(ogg.isEmpty()) << "sox and oggenc make the note";
    store([&](orvsim::HandheldStore &s) {
        vn8::addIdentify(s, 10, identification(kT0, 7));
        vn8::addIdentify(s, 11, identification(kT0, 8));
        orvsim::hz8::addNote(s, 7, bytes(ogg));
        orvsim::hz8::addNote(s, 8, Bytes(125001, 0x4F)); // one byte over the note buffer
    });
    ASSERT_TRUE(open());
    click("btn_read_ident");
    click("btn_read_ident"); // a second read: still one play per click
    testsupport::NoteRecorder recorder;
    {
        testsupport::ModalDriver driver;
        // Row 0 is id 11 with the oversized note. It must produce one message and no sound, and
        // not play the part that did arrive.
        playButton("table_ident_records", 0, 3)->click(); // note 8
        EXPECT_TRUE(recorder.played.empty());
        ASSERT_EQ(driver.boxes.size(), 1);
        EXPECT_THAT(driver.boxes[0].text.toStdString(), HasSubstr("Voice note 8 could not be downloaded whole"));
    }
    playButton("table_ident_records", 1, 3)->click(); // note 7
    ASSERT_EQ(recorder.played.size(), 1u);
    const QString wav = q(tmp.file("played.wav"));
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(recorder.played[0].wav);
    // The file is closed so that its data is written out before the external program opens it.
    f.close();
    QString info;
    EXPECT_EQ(vn8test::runTool("soxi", {wav}, &info), 0) << info.toStdString();
    EXPECT_THAT(info.toStdString(), HasSubstr("Channels       : 1"));
    EXPECT_FALSE(recorder.played[0].path.startsWith(QDir::tempPath() + "/orvane_note")) << "no shared fixed name";
}

// ---- Exports: the root and the identification files --------------------------------

class Vn8Export : public vn8test::ExportPage {};

TEST_F(Vn8Export, ExportRootIsTheModelAndSerialCharactersFiveToEight)
{
    store([&](orvsim::HandheldStore &s) { orvsim::hz8::addLog(s, 1, kT0, "line"); });
    ASSERT_TRUE(open());
    // The last case is a model number without a name: the prefix is then empty, and the folder
    // name starts with the underscore.
    const struct {
        uint32_t model;
        const char *root;
    } cases[] = {{1, "VN-5_5678"}, {2, "VN-6_5678"}, {3, "VN-8_5678"},
                 {4, "HZ-5_5678"}, {5, "HZ-6_5678"}, {9, "_5678"}};
    for (const auto &c : cases) {
        handheld([&](orvsim::HandheldState &h) { h.records[8201] = vn8::params(0x03, c.model); });
        // The capture is created anew for each case, so the expected count of one refers to this
        // export alone.
        testsupport::LogCapture log;
        save("btn_save_logs", {"Ascending order"});
        EXPECT_TRUE(QFile::exists(out() + "/" + c.root + "/logs.csv")) << c.root;
        EXPECT_EQ(log.lines("DEVICES").count("Exporting all data to directory: " + out() + "/" + c.root + "/"), 1);
    }
    EXPECT_EQ(vn8mk2records::modelPrefix(3), "VN-8");
    EXPECT_EQ(vn8mk2records::modelPrefix(0), "");

    // A serial number without its eight characters exports nothing.
    QDir(out()).removeRecursively();
    QDir().mkpath(out());
    sim->addFault({orvsim::FaultKind::Short, 1, 8007, 6});
    const auto boxes = save("btn_save_logs", {"Ascending order"});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr("serial number"));
    EXPECT_TRUE(QDir(out()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// A spectrum file is live time, clock time, one count per line and then a line with FWHM and the
// three calibration coefficients. Each line ends with a newline, including the last, and the times
// are written as stored.
TEST_F(Vn8Export, SpcFilesEndEveryLineAndKeepTheirTimesWhole)
{
    // The writer with four channels.
    const int32_t four[] = {1, 2, 3, 4};
    exports::SpcSpectrum s;
    s.liveTime = 100;
    s.clockTime = 120;
    s.counts = four;
    s.channels = 4;
    s.fwhm = 650;
    s.a[1] = 3;
    EXPECT_EQ(exports::spcText(s, vn8mk2records::spcStyle()),
              "100\n120\n1\n2\n3\n4\n6.50 0.000000 3.000000 0.000000\n");
    s.channels = 0;
    // The same style writes 650 as 6.50 and 7.5 as 7.50, so stored hundredths are scaled while a
    // small value is written unchanged. With no channels the last line follows the times directly.
    s.fwhm = 7.5;
    EXPECT_EQ(exports::spcText(s, vn8mk2records::spcStyle()), "100\n120\n7.50 0.000000 3.000000 0.000000\n");
}

// Three records cover the three outcomes: id 10 is complete and has a note, id 11 has neither
// nuclides nor a position, and id 12 is cut short. The failed one is reported and left out, and
// the export carries on with the others.
TEST_F(Vn8Export, IdentificationsGoToBlocksSpectraAndNotes)
{
    const QByteArray ogg = makeNote(0.4);
    ASSERT_FALSE(ogg.isEmpty());
    store([&](orvsim::HandheldStore &s) {
        vn8::addIdentify(s, 10, identification(kT0, 7));
        vn8::Identify none = identification(kT0 + 1);
        none.nuclides.clear();
        none.position = {0, 0, 0, 0, 0};
        vn8::addIdentify(s, 11, none);
        vn8::addIdentify(s, 12, identification(kT0 + 2));
        s.records[{2, 12}].resize(100); // does not arrive whole
        orvsim::hz8::addNote(s, 7, bytes(ogg));
    });
    ASSERT_TRUE(open());
    const auto boxes = save("btn_save_ident", {"Spectrum file"});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].text.toStdString(), StartsWith("1 of 3 identify records were not exported: "));
    EXPECT_THAT(boxes[0].text.toStdString(), Not(HasSubstr("did not answer")));
    const QString dir = root() + "/identify";
    const QString blocks = QString::fromUtf8(vn8test::readAll(dir + "/identify.csv"));
    // In UTC, the last id first; the 256 block labelled as 255 channels.
    const QString block10 =
        "10 03/14/2019 08:05:09 identify_time:60 flags:3 dose:12.5000 nSv dose_rate:140.0000 nSv/hr "
        "note_id:7 lat:48.12345679 lon:-16.50000000 alt:190.3m satelittes:9\n"
        "      Spectrum 1024: CT:5000500000 LT:5000000000 \n"
        "      Spectrum 255: CT:11 LT:10\n"
        "      Identify nuclides:\n"
        "         Cs-137 IND confidence indicator:0.97 \n"
        "         Am-241 IND confidence indicator:0.61 \n"
        "      Found peaks:\n"
        "         Channel:220.4 Energy:661.7 Fwhm: 7.40% Area:15230 \n"
        "         Channel: 19.6 Energy: 59.5 Fwhm:12.05% Area: 2210 \n"
        "\n";
    // The last id comes first, but id 12 failed, so the file starts with id 11 and ends with id
    // 10.
    EXPECT_TRUE(blocks.startsWith("11 03/14/2019 08:05:10 ")) << blocks.left(200).toStdString();
    EXPECT_TRUE(blocks.endsWith(block10)) << blocks.right(700).toStdString();
    EXPECT_THAT(blocks.toStdString(), HasSubstr("lat: 0.00000000 lon: 0.00000000 alt:  0.0m satelittes:0\n"));
    // Both headings are written even without nuclides, so a reader of the file finds the same
    // structure in each block.
    EXPECT_THAT(blocks.toStdString(), HasSubstr("      Identify nuclides:\n      Found peaks:\n"));

    const vn8::Identify r = identification(kT0);
    // Counts go through uint32_t because the export treats them as unsigned: the stored -1 in
    // channel 7 must appear as 4294967295.
    auto spc = [](uint64_t live, uint64_t clock, const std::vector<int32_t> &c, size_t n, const QString &last) {
        QString s = QString::number(live) + "\n" + QString::number(clock) + "\n";
        for (size_t i = 0; i < n; ++i) s += QString::number(uint32_t(c[i])) + "\n";
        return s + last + "\n";
    };
    EXPECT_EQ(QString::fromLatin1(vn8test::readAll(dir + "/spectrum_1024_id_10.spc")),
              spc(5000000000ull, 5000500000ull, r.s1024.counts, 1024, "7.45 0.000000 2.500000 0.000000"));
    // The file has all 256 counts and the block's own calibration of 12.0, but the times and FWHM
    // of the 1024-channel block. The graph differs in two points: it takes 255 counts and the
    // other block's calibration as well.
    EXPECT_EQ(QString::fromLatin1(vn8test::readAll(dir + "/spectrum_256_id_10.spc")),
              spc(5000000000ull, 5000500000ull, r.s256.counts, 256, "7.45 0.000000 12.000000 0.000000"));
    // The background was measured separately, so its file uses its own times, its own FWHM of 8.33
    // and its own calibration.
    EXPECT_EQ(QString::fromLatin1(vn8test::readAll(dir + "/spectrum_bg_id_10.spc")),
              spc(89000000, 90000000, r.background.counts, 1024, "8.33 0.000000 3.500000 0.000000"));
    EXPECT_THAT(vn8test::readAll(dir + "/spectrum_1024_id_10.spc").toStdString(), HasSubstr("\n4294967295\n"));
    EXPECT_FALSE(QFile::exists(dir + "/spectrum_1024_id_12.spc")) << "a failed record is not exported";
    QString info;
    EXPECT_EQ(vn8test::runTool("ogginfo", {dir + "/note_7.ogg"}, &info), 0) << info.toStdString();
    EXPECT_EQ(vn8test::readAll(dir + "/note_7.ogg"), ogg) << "the note as the instrument sent it";
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 8) << "identify.csv, six spectra and one note";
}

TEST_F(Vn8Export, IdentificationsAsN42DocumentsReadBackWithXPath)
{
    store([&](orvsim::HandheldStore &s) {
        vn8::addIdentify(s, 10, identification(kT0));
        vn8::addIdentify(s, 11, identification(kT0 + 1));
    });
    ASSERT_TRUE(open());
    EXPECT_TRUE(save("btn_save_ident", {"XML file (Ansi N42)"}).isEmpty());
    const QString dir = root() + "/identify";
    // The two file types exclude each other: choosing the XML documents writes no spectrum files.
    EXPECT_EQ(QDir(dir).entryList({"*.spc"}, QDir::Files).size(), 0);
    using n42check::n42;
    using n42check::xpath;
    for (const QString id : {"10", "11"}) {
        const QString file = dir + "/spectrum_id_" + id + ".N42";
        QString error;
        ASSERT_TRUE(n42check::wellFormed(file, &error)) << error.toStdString();
        // The document carries five characters of the serial number, one more than the folder
        // name, which ends in 5678.
        EXPECT_EQ(xpath(file, "string(" + n42("Measurement/InstrumentInformation/InstrumentID") + ")"), "45678");
        EXPECT_EQ(xpath(file, "string(" + n42("Measurement/InstrumentInformation/InstrumentModel") + ")"), "VN-8 Mk2");
        EXPECT_EQ(xpath(file, "count(" + n42("Measurement/AnalysisResults/NuclideAnalysis/Nuclide") + ")"), "2");
        EXPECT_EQ(xpath(file, "string(" + n42("Measurement/AnalysisResults/NuclideAnalysis/Nuclide") +
                                  "[1]/*[local-name()='NuclideName'])"),
                  "Cs-137");
    }
    // A document that cannot be written ends the export and is told.
    ASSERT_TRUE(QFile::remove(dir + "/spectrum_id_11.N42"));
    // A folder now stands where the document should be written, so opening it for writing fails.
    // The folder inside keeps it from being empty, so it cannot simply be removed as an empty
    // folder either.
    ASSERT_TRUE(QDir().mkpath(dir + "/spectrum_id_11.N42/x"));
    const auto boxes = save("btn_save_ident", {"XML file (Ansi N42)"});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr("spectrum_id_11.N42"));
}

// The two questions treat a cancel differently. Without a file type the export goes on with
// spectrum files, while without a folder it ends before any list is requested.
TEST_F(Vn8Export, CancellingTheTypeQuestionWritesSpectraAndCancellingTheFolderNothing)
{
    store([&](orvsim::HandheldStore &s) { vn8::addIdentify(s, 10, identification(kT0)); });
    ASSERT_TRUE(open());
    save("btn_save_ident", {testsupport::ModalDriver::kCancel});
    EXPECT_TRUE(QFile::exists(root() + "/identify/spectrum_bg_id_10.spc"));
    // The first export has created this folder. It has to be gone for the later check that it does
    // not exist to mean anything.
    QDir(root()).removeRecursively();
    testsupport::ModalDriver driver;
    driver.inputs = {"XML file (Ansi N42)"};
    // An empty name is what Qt's file dialog returns when the user cancels it.
    driver.files = {QString()};
    const size_t from = requestCount();
    click("btn_save_ident");
    EXPECT_FALSE(QDir(root()).exists());
    EXPECT_TRUE(prepared(1, from).empty());
}

// ---- Exports: assays ---------------------------------------------------------------

TEST_F(Vn8Export, AssayRowsAreAsWideAsTheHeaderForEitherDelimiter)
{
    // Component 1 is made an upper limit, which in the CSV puts "< " before the value and leaves
    // the deviation field empty. The others have a value and a deviation.
    auto comps = [](int n) {
        std::vector<vn8::Component> c;
        for (int k = 0; k < n; ++k)
            c.push_back({"C" + std::to_string(k), "ppm", float(k) + 0.5f, 0.125f, k == 1 ? 1 : 0});
        return c;
    };
    store([&](orvsim::HandheldStore &s) {
        uint32_t id = 1;
        // The ids run from 1 to 4 in this order, and the export is descending, so row 1 has twelve
        // components, row 2 seven, row 3 three and row 4 none.
        for (int n : {0, 3, 7, 12}) {
            vn8::Assay a = assay(kT0 + id, id == 2 ? 9 : 0);
            a.components = comps(n);
            // Six components remain, and they close up: C6 moves from the seventh place to the
            // sixth, at field 14 + 5 * 3 = 29, and the seventh place stays empty.
            if (n == 7) a.components[2] = {"X", "", 0.0f, 0.0f, 0}; // skipped, no fields
            // The name contains both delimiters and quotation marks, so it comes back unchanged
            // only if the field is quoted and its inner quotes are escaped, whichever delimiter is
            // set.
            a.method = "K;U,Th \"pad\"";
            vn8::addAssay(s, id++, a);
        }
        orvsim::hz8::addNote(s, 9, Bytes(500, 0x4F));
    });
    ASSERT_TRUE(open());
    for (int delimiter : {0, 1}) {
        QSettings().setValue("Application/Export/Delimiter", delimiter);
        // Removing the folder makes sure that the rows read below were written with the current
        // delimiter.
        QDir(root()).removeRecursively();
        EXPECT_TRUE(save("btn_save_assay", {"Descending order"}).isEmpty());
        const QString d = delimiter ? "," : ";";
        const auto rows = csvRows(root() + "/assay/assay.csv", d);
        ASSERT_EQ(rows.size(), 5) << d.toStdString();
        const int width = rows[0].size();
        // There are 14 fixed fields, then seven component places of three fields each (name with
        // unit, value, deviation), and one empty field after the closing delimiter. The last
        // component field is therefore number 34.
        EXPECT_EQ(width, 14 + 21 + 1) << "every name followed by the delimiter";
        EXPECT_EQ(rows[0][34], "Component_7 SD[+/-]");
        for (int r = 1; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r].size(), width) << r;
            EXPECT_EQ(rows[r][13], "K;U,Th \"pad\"") << "the method name comes back whole";
        }
        EXPECT_THAT((QStringList{rows[1][0], rows[2][0], rows[3][0], rows[4][0]}), ElementsAre("4", "3", "2", "1"));
        EXPECT_EQ(rows[1][1], "03/14/2019 13:50:13") << "local time";
        EXPECT_EQ(rows[1][4], "51.500000000");
        EXPECT_EQ(rows[1][5], "-0.125000000");
        EXPECT_EQ(rows[1][6], " 35.0");
        EXPECT_EQ(rows[1][9] + " " + rows[1][10], "0.40000 nSv");
        EXPECT_EQ(rows[1][12], "nSv/hr");
        EXPECT_EQ(rows[1][14], "    C0 [ppm]");
        EXPECT_EQ(rows[1][18], "< 1.50000");
        EXPECT_EQ(rows[1][19], "");
        // Only seven components have a place, so of the twelve the last one written is C6, at
        // field 14 + 6 * 3 = 32.
        EXPECT_EQ(rows[1][32], "    C6 [ppm]") << "seven of twelve";
        EXPECT_EQ(rows[2][29], "    C6 [ppm]") << "the components after an empty slot take the next fields";
        EXPECT_EQ(rows[2][32] + rows[2][33] + rows[2][34], "");
        EXPECT_EQ(rows[3][23], "") << "three components, then three empty fields per place";
        for (int f = 14; f < 35; ++f) EXPECT_EQ(rows[4][f], "") << f;
    }
    EXPECT_TRUE(QFile::exists(root() + "/assay/spectrum_256_id_1.spc"));
    EXPECT_EQ(vn8test::readAll(root() + "/assay/note_9.ogg").size(), 500);
    // As with identifications, the 256-channel file of an assay combines the FWHM of the
    // 1024-channel block with its own calibration.
    EXPECT_TRUE(
        vn8test::readAll(root() + "/assay/spectrum_256_id_1.spc").endsWith("7.45 0.000000 12.000000 0.000000\n"));
}

// The whole output folder is searched after each kind has been exported, hidden entries included,
// so a file placed next to the export root is found whatever its name.
TEST_F(Vn8Export, NothingLandsOutsideTheExportRoot)
{
    // Every kind with records, notes and positions.
    handheld([](orvsim::HandheldState &h) { vn8::addSamples(h); });
    ASSERT_TRUE(open());
    const struct {
        const char *button;
        QStringList items;
    } exports[] = {{"btn_save_ident", {"Spectrum file"}},    {"btn_save_assay", {"Ascending order"}},
                   {"btn_save_survey", {"Ascending order"}}, {"btn_save_stab", {"Ascending order"}},
                   {"btn_save_logs", {"Ascending order"}},   {"btn_save_alarms", {"Descending order"}}};
    for (const auto &e : exports) EXPECT_TRUE(save(e.button, e.items).isEmpty()) << e.button;
    QStringList outside;
    for (QDirIterator it(out(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        // The root folder is itself one of the entries found, and it passes because a path also
        // starts with itself.
        if (!path.startsWith(root())) outside << path;
    }
    EXPECT_TRUE(outside.isEmpty()) << outside.join(' ').toStdString();
    // Logs have no folder of their own: their single file lies directly in the root and is checked
    // separately below.
    for (const char *sub : {"identify", "assay", "survey", "survey/kml", "stab", "alarms"})
        EXPECT_TRUE(QDir(root() + "/" + sub).exists()) << sub;
    EXPECT_TRUE(QFile::exists(root() + "/logs.csv"));
}

} // namespace
