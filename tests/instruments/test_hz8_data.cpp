// The HZ-8's "Stored data" page against a simulated HZ-8: its tabs, the reads, views,
// deletions and exports of identifications, assays and core logs.
#include "app/permissions.h"
#include "app/session_settings.h"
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
#include <QTextStream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using hz8test::Bytes;
using testing::ElementsAre;
using testing::HasSubstr;
namespace hz8 = orvsim::hz8;

const uint32_t kT0 = 1552550709;  // 03/14/2019 08:05:09 UTC
const uint32_t kCs137 = 55 | (137 << 8) | (1 << 17);

QString q(const std::string &s) { return QString::fromStdString(s); }

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<int32_t> ramp(int n, int step, int offset)
{
    std::vector<int32_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = i * step + offset;
    return v;
}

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
    r.s1024.fwhm = 750;
    r.s1024.liveTime = 3000000000ull;
    r.s1024.clockTime = 3000500000ull;
    r.s1024.counts = ramp(1024, 3, -5);
    r.s256.fwhm = 100;
    r.s256.a[1] = 12.0f;
    r.s256.clockTime = 11;
    r.s256.liveTime = 10;
    r.s256.counts = ramp(256, 7, 1);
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
    a.components = {{"K", "%", 2.1f, 0.12f, 0}, {"U", "ppm", 3.4f, 0.5f, 1}, {"Th", "ppm", 12.0f, 0.9f, 2}};
    a.position = {1 | (123 << 6), 7, 51.5, -0.125, 35.0};
    a.s1024.counts = ramp(1024, 1, 0);
    a.s256.counts = ramp(256, 2, 0);
    return a;
}

class Hz8Data : public hz8test::DataPage {};

// ---- The page ----------------------------------------------------------------------

TEST_F(Hz8Data, FirmwareVersionDecidesTheExtendedKinds)
{
    struct Case {
        std::string text;
        bool silent;
        bool extended;
        bool told;
    } cases[] = {{"0.109", false, false, false}, {"0.110", false, true, false}, {"0.95", false, false, false},
                 {"1.0", false, true, false},    {"2", false, true, false},     {"", false, false, true},
                 {std::string(415, '7'), false, false, true},                   {"1.02", true, false, true}};
    hz8::Identify r = identification(kT0);
    hz8::Position ext{0, 9, 48.25, 16.5, 190.0};
    store([&](orvsim::HandheldStore &s) { hz8::addIdentify(s, 10, r, &ext); });
    for (const Case &c : cases) {
        handheld([&](orvsim::HandheldState &h) { h.records[8001] = hz8test::versions(c.text); });
        if (c.silent) sim->addFault({orvsim::FaultKind::Silence, 1, 8001});
        testsupport::LogCapture log;
        const size_t from = requestCount();
        ASSERT_TRUE(open());
        EXPECT_EQ(page->downloadNew(), c.extended) << c.text.substr(0, 8);
        EXPECT_EQ(log.lines("DEVICES").contains("Could not get fw version!"), c.told) << c.text.substr(0, 8);
        click("btn_read_ident");
        select("table_ident_records", 0);
        EXPECT_EQ(prepared(23, from).size(), c.extended ? 1u : 0u) << "the view asks the extended kind" << c.text.substr(0, 8);
        EXPECT_EQ(value("table_ident_gps", "Satellites"), c.extended ? "9" : "8");
        host.reset();
    }
}

TEST_F(Hz8Data, IdentifyAndCoresTabsFollowTheInstrumentEachTimeTheTabIsEntered)
{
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
        for (int visit = 0; visit < 2; ++visit) {
            EXPECT_EQ(tabTitles(), want) << c.identify << " " << c.core << " visit " << visit;
            EXPECT_EQ(!w("btn_save_cores")->isHidden(), c.core != 0);
            host->setCurrentIndex(0);
            host->setCurrentIndex(1);
        }
        host.reset();
    }
    // A parameter record that cannot be read leaves the tabs as they are.
    handheld([&](orvsim::HandheldState &h) { h.records[8201] = hz8test::params(false, 0); });
    ASSERT_TRUE(open());
    sim->addFault({orvsim::FaultKind::Refuse, -1, 8201});
    host->setCurrentIndex(0);
    host->setCurrentIndex(1);
    EXPECT_EQ(tabTitles(), middle);
    EXPECT_EQ(page->getModel(), "hz8");
}

TEST_F(Hz8Data, ExportPrefixFollowsTheBranding)
{
    ASSERT_TRUE(open());
    struct Case {
        uint32_t branding;
        uint8_t detector;
        const char *prefix;
    } cases[] = {{0, 1, "hz8"}, {1, 0, "bw73"}, {1, 1, "bw74"}, {5, 2, "bw74"}};
    for (const Case &c : cases) {
        handheld([&](orvsim::HandheldState &h) { h.records[8201] = hz8test::params(true, 1, c.branding, c.detector); });
        EXPECT_EQ(page->getModel(), c.prefix);
    }
}

TEST_F(Hz8Data, LogsDeleteButtonsFollowTheUserModeWhenTheTabIsEntered)
{
    SessionSettings::setValue(Permissions::SESSION_KEY, int(Permissions::USER));
    ASSERT_TRUE(open());
    EXPECT_TRUE(w("btn_delete_logs")->isHidden());
    EXPECT_TRUE(w("btn_delete_all_logs")->isHidden());
    for (int mode : {int(Permissions::MASTER), int(Permissions::UBERGURU), int(Permissions::USER)}) {
        SessionSettings::setValue(Permissions::SESSION_KEY, mode);
        host->setCurrentIndex(0);
        host->setCurrentIndex(1);
        EXPECT_EQ(w("btn_delete_logs")->isHidden(), mode == Permissions::USER) << mode;
        EXPECT_EQ(w("btn_delete_all_logs")->isHidden(), mode == Permissions::USER) << mode;
    }
    SessionSettings::remove(Permissions::SESSION_KEY);
}

// ---- Reading and deleting ----------------------------------------------------------

TEST_F(Hz8Data, ReadsIdentificationsLastFirstWithTheIndexProgress)
{
    for (uint32_t id : {10u, 11u, 12u})
        store([&](orvsim::HandheldStore &s) { hz8::addIdentify(s, id, identification(kT0 + id, id == 11 ? 7 : 0)); });
    ASSERT_TRUE(open());
    watchProgress();
    click("btn_read_ident");
    EXPECT_THAT(column("table_ident_records", 0), ElementsAre("12", "11", "10"));
    EXPECT_EQ(cell("table_ident_records", 0, 1), "03/14/2019");
    EXPECT_EQ(cell("table_ident_records", 0, 2), "08:05:21");
    auto *t = w<QTableView>("table_ident_records");
    EXPECT_FALSE(t->indexWidget(model("table_ident_records")->index(0, 3)));
    auto *play = qobject_cast<QPushButton *>(t->indexWidget(model("table_ident_records")->index(1, 3)));
    ASSERT_TRUE(play);
    EXPECT_EQ(play->text(), "Play");
    // The instrument's index events (0, 50 and 100 percent) fill the bar to 30.
    EXPECT_THAT(values, ElementsAre(0, 15, 30, 53, 76, 100));
    EXPECT_EQ(labels[1], "Retrieving indices 50");
    EXPECT_EQ(labels.last(), "Retrieving identify log 2/3");
    EXPECT_TRUE(w("btn_read_ident")->isEnabled());
    EXPECT_TRUE(w("tab_data")->isEnabled());
    EXPECT_EQ(model("table_ident_records")->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

TEST_F(Hz8Data, ExportSettingsGiveTheDateFormat)
{
    store([&](orvsim::HandheldStore &s) { hz8::addIdentify(s, 10, identification(kT0)); });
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
        s.records[{2, 2}].push_back(0);   // one byte more than the record
        s.records[{2, 3}].resize(9000);   // cut
    });
    ASSERT_TRUE(open());
    testsupport::ModalDriver driver;
    click("btn_read_ident");
    EXPECT_THAT(column("table_ident_records", 0), ElementsAre("4", "1"));
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_THAT(driver.boxes[0].text.toStdString(), HasSubstr("2 of 4 identify records could not be read whole"));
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
    select("table_assay_records", 2);
    ASSERT_NE(value("table_assay_info", "Method name"), "<none>");
    click("btn_delete_assay");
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
        driver.answers = {QMessageBox::Yes, QMessageBox::Ok};
        click("btn_delete_all_assay");
        EXPECT_EQ(model("table_assay_records")->rowCount(), 4) << "a refused purge keeps the rows";
        ASSERT_EQ(driver.boxes.size(), 3);
        EXPECT_EQ(driver.boxes[2].title, "Database error");
        driver.answers = {QMessageBox::Yes};
        click("btn_delete_all_assay");
    }
    ASSERT_EQ(deletions().size(), 2u);
    EXPECT_EQ(deletions()[1].all, 1);
    EXPECT_EQ(deletions()[1].id, 0u);
    EXPECT_EQ(model("table_assay_records")->rowCount(), 0);
    EXPECT_EQ(model("table_assay_info")->rowCount(), 0) << "the emptied list clears its panes";
    EXPECT_EQ(model("table_assay_gps")->rowCount(), 0);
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
        driver.answers = {QMessageBox::Yes};
        click(c.button);
        ASSERT_FALSE(deletions().empty()) << c.button;
        EXPECT_EQ(deletions().back().list, c.list) << c.button;
        EXPECT_EQ(deletions().back().all, 1) << c.button;
    }
    EXPECT_EQ(deletions().size(), 7u);
    // The core buttons ask their own question first.
    driver.answers = {QMessageBox::No};
    click("btn_delete_all_cores");
    EXPECT_EQ(deletions().size(), 7u);
    EXPECT_EQ(driver.boxes.last().text, "Do you really want to delete all core logs?");
    driver.answers = {QMessageBox::Yes, QMessageBox::Yes};
    click("btn_delete_all_cores");
    EXPECT_EQ(deletions().back().list, 12u);
}

// ---- Views -------------------------------------------------------------------------

TEST_F(Hz8Data, IdentificationViewShowsTheRecordInBothPositionFormats)
{
    hz8::Identify r = identification(kT0);
    r.peakCount = 1000;     // more than the block holds
    r.nuclideCount = 1000;
    hz8::Position ext{0, 9, 48.123456789, -16.5, 190.25};
    store([&](orvsim::HandheldStore &s) { hz8::addIdentify(s, 10, r, &ext); });
    ASSERT_TRUE(open());
    click("btn_read_ident");
    const size_t from = requestCount();
    select("table_ident_records", 0);
    EXPECT_EQ(prepared(2, from).size(), 1u) << "one view per change of row";
    EXPECT_EQ(value("table_ident_info", "Live time"), QString::fromUtf8("3000000000 \u00b5s"));
    EXPECT_EQ(value("table_ident_info", "Clock time"), QString::fromUtf8("3000500000 \u00b5s"));
    EXPECT_EQ(value("table_ident_info", "Dose"), "12.5000 nSv");
    EXPECT_EQ(value("table_ident_info", "Dose rate"), "140.0000 nSv/hr");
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
    a.components.push_back({"X", "", 0.0f, 0.0f, 0});   // no unit and 0: no row
    a.components.push_back({"Ra", "Bq", 1.5f, 0.25f, 0});
    hz8::Position ext{1 | (123 << 6), 7, 51.5, -0.125, 35.0};
    hz8::Assay big = assay(kT0 + 60);
    big.componentCount = 500;   // more than the block holds
    big.position = {0, 0, 51.5, 0, 0};
    store([&](orvsim::HandheldStore &s) {
        hz8::addAssay(s, 20, a, &ext);
        hz8::Position none{0, 0, 51.5, 0, 0};
        hz8::addAssay(s, 21, big, &none);
    });
    ASSERT_TRUE(open());
    click("btn_read_assay");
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

} // namespace
