// The HZ-8's "Stored data" page against a simulated HZ-8: alarms, surveys with
// their grid positions, KML tracks and on-the-fly assays, stabilisations, the
// system and calibration logs; every export read back by an outside reader.
#include "instruments/common/storeddata/cells.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "tests/app/log_capture.h"
#include "tests/instruments/hz8_data_fixture.h"
#include "tests/instruments/note_recorder.h"

#include <QComboBox>
#include <QDir>
#include <QLayout>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

// Readable texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using hz8test::Bytes;
using testing::ElementsAre;
using testing::HasSubstr;
namespace hz8 = orvsim::hz8;

// Every expected date and time in these tests follows from this second by addition: kT0 + 60 reads
// 08:06:09 and kT0 + 3600 reads 09:05:09. Changing it means changing those texts too.
const uint32_t kT0 = 1552550709; // 03/14/2019 08:05:09 UTC

// Builds the ramp offset, offset + step, offset + 2 * step and so on, with the step given before
// the offset: series<int32_t>(5, 10, 100) is 100, 110, 120, 130, 140. A zero or negative n gives
// an empty vector. The same call fills a simulated record and states what the page must show, so a
// channel shifted by one is noticed.
template <class T>
std::vector<T> series(int n, T step, T offset)
{
    std::vector<T> v;
    for (int i = 0; i < n; ++i) v.push_back(offset + step * T(i));
    return v;
}

// Shortcuts shared by all the tests below to reach the page's tables, graphs and export folder by
// object name. Hz8Logs derives from it to add stored logs.
class Hz8Records : public hz8test::ExportPage {
protected:
    // Finds a graph through the layout that holds it: from the named layout to its parent widget,
    // then the first SpecPan below that widget. The result is null when the layout is absent or
    // has no parent, so callers assert it before reading slots.
    SpecPan *pan(const char *layout) const
    {
        auto *l = page->findChild<QLayout *>(QString::fromLatin1(layout));
        return l && l->parentWidget() ? l->parentWidget()->findChild<SpecPan *>() : nullptr;
    }
    // Copies the counts of one graph slot for comparison with a whole vector, so the length is
    // checked together with the values. The channel count is held between 0 and 16001; a wild or
    // negative one then ends as a plain mismatch and not as a reversed or runaway range.
    static std::vector<int32_t> slot(SpecPan *p, int s)
    {
        const TGraphSpectrum &g = p->graph->spect[s];
        return std::vector<int32_t>(g.data, g.data + std::max(0, std::min(g.channels, 16001)));
    }
    QTableView *table(const char *name) const { return w<QTableView>(name); }
    // Gives the button set into a table cell, or null when the cell has none. Tests use both
    // outcomes: a record with a note must have a button, one without must not. The row is the row
    // in the model, where the highest id comes first.
    QPushButton *button(const char *t, int row, int column) const
    {
        return qobject_cast<QPushButton *>(table(t)->indexWidget(model(t)->index(row, column)));
    }
    // An empty sub gives the export root itself, with no slash at its end; sub must not be null,
    // because its first character is read.
    QString folder(const char *sub) const { return out() + "/hz8_5678" + (*sub ? QString("/") + sub : QString()); }
};

// ---- Alarms ------------------------------------------------------------------------

hz8::Alarm alarm(uint32_t type, int samples, uint32_t note = 0)
{
    hz8::Alarm a;
    a.time = kT0;
    a.type = type;
    a.noteId = note;
    // The order is status, satellites, latitude, longitude, altitude. This is the record's own
    // position; addAlarm can be given an extended one beside it, and the tests choose different
    // values for the two so that the source of a shown coordinate can be told.
    a.position = {0, 3, 48.0, 16.0, 35.5};
    a.gamma = series<uint32_t>(std::min(samples, 240), 10, 100);
    a.gm = series<uint32_t>(std::min(samples, 240), 1, 4);
    a.neutron = series<uint32_t>(std::min(samples, 240), 2, 0);
    a.dose = series<float>(std::min(samples, 240), 0.5f, 1.5f);
    a.doseRate = series<float>(std::min(samples, 240), 10.0f, 90.0f);
    a.samples = samples;
    return a;
}

TEST_F(Hz8Records, AlarmRowsNameTheLevelsReachedInTheirOrder)
{
    // The text order is not the bit order. Bit 12 is DOSE LEVEL 1 and bit 8 is DOSE RATE LEVEL 1,
    // as the first two cases show together, yet the dose is named before the dose rate. Bit 16
    // lies above the sixteen named levels and gives an empty text.
    const struct {
        uint32_t bits;
        const char *text;
    } cases[] = {{0x1001, "GAMMA LEVEL 1, DOSE LEVEL 1"},
                 {0x1100, "DOSE LEVEL 1, DOSE RATE LEVEL 1"},
                 {0x10000, ""},
                 {0xFFFF, "GAMMA LEVEL 1, GAMMA LEVEL 2, GAMMA LEVEL 3, GAMMA LEVEL 4, NEUTRON LEVEL 1, "
                          "NEUTRON LEVEL 2, NEUTRON LEVEL 3, NEUTRON LEVEL 4, DOSE LEVEL 1, DOSE LEVEL 2, "
                          "DOSE LEVEL 3, DOSE LEVEL 4, DOSE RATE LEVEL 1, DOSE RATE LEVEL 2, DOSE RATE LEVEL 3, "
                          "DOSE RATE LEVEL 4"}};
    store([&](orvsim::HandheldStore &s) {
        // Case i is stored under id i + 1, and the table lists the highest id first, so case i is
        // found again in row 3 - i. Only alarm 2 names a note, which puts its button in row 2.
        for (uint32_t id = 1; id <= 4; ++id) hz8::addAlarm(s, id, alarm(cases[id - 1].bits, 2, id == 2 ? 7 : 0));
    });
    ASSERT_TRUE(open());
    click("btn_read_alarms");
    ASSERT_THAT(column("table_alarms_records", 0), ElementsAre("4", "3", "2", "1"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cell("table_alarms_records", 3 - i, 4), cases[i].text) << i;
    EXPECT_EQ(cell("table_alarms_records", 0, 1), "03/14/2019");
    EXPECT_EQ(cell("table_alarms_records", 0, 2), "08:05:09");
    // No note 7 is stored in this test, so the button depends on the note id in the alarm record
    // alone, not on the audio being there.
    ASSERT_TRUE(button("table_alarms_records", 2, 3));
    EXPECT_EQ(button("table_alarms_records", 2, 3)->text(), "Play");
    EXPECT_FALSE(button("table_alarms_records", 3, 3));
    auto *m = model("table_alarms_records");
    EXPECT_EQ(m->index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_FALSE(m->index(0, 4).data(Qt::TextAlignmentRole).isValid()) << "the alarm text keeps its alignment";
}

// Checks that the view prefers the extended position. Its longitude is -16.5 where the record's
// own is 16.0, so a W in the text can only come from the extended one.
TEST_F(Hz8Records, AlarmViewShowsTheSeriesAndTheExtendedPosition)
{
    hz8::Position ext{0, 9, 48.123456789, -16.5, 190.25};
    // Zero latitude, altitude and satellites: the values that the view shows as a dash.
    hz8::Position flat{0, 0, 0, 12.5, 0};
    store([&](orvsim::HandheldStore &s) {
        hz8::addAlarm(s, 1, alarm(1, 5), &ext);
        hz8::addAlarm(s, 2, alarm(1, 0), &flat);
        hz8::addAlarm(s, 3, alarm(1, 600), &ext); // more samples than the record holds
    });
    ASSERT_TRUE(open());
    click("btn_read_alarms");
    SpecPan *p = pan("layout_alarms");
    ASSERT_TRUE(p);
    select("table_alarms_records", 2);
    EXPECT_EQ(slot(p, 0), series<int32_t>(5, 10, 100));
    EXPECT_EQ(slot(p, 1), series<int32_t>(5, 1, 4));
    EXPECT_EQ(slot(p, 2), series<int32_t>(5, 2, 0)) << "the neutron series in slot 2";
    EXPECT_EQ(p->currentLayerId(), 0);
    // 0.123456789 of a degree is 7.40740734 minutes, and the 0.40740734 left over is 24.44
    // seconds. The sign becomes the letter, so -16.5 reads 16 degrees 30 minutes W.
    EXPECT_EQ(value("table_alarms_gps", "Latitude"), QString::fromUtf8("48\u00b07'24.44N"));
    EXPECT_EQ(value("table_alarms_gps", "Longitude"), QString::fromUtf8("16\u00b030'0.00W"));
    EXPECT_EQ(value("table_alarms_gps", "Altitude"), "190.25");
    EXPECT_EQ(value("table_alarms_gps", "Satellites"), "9");
    EXPECT_EQ(value("table_alarms_gps", "WGS84 latitude"), "48.12345679");
    EXPECT_EQ(value("table_alarms_gps", "WGS84 longitude"), "-16.50000000");
    // Switching the format must redraw the record already selected; no row is selected again
    // before the next check.
    w<QComboBox>("comboBox_gps_alarms")->setCurrentIndex(1);
    EXPECT_EQ(value("table_alarms_gps", "Latitude"), "48.12345679");

    select("table_alarms_records", 1);
    EXPECT_EQ(p->graph->spect[0].channels, 120) << "no samples: an empty slot";
    EXPECT_EQ(slot(p, 0), std::vector<int32_t>(120, 0));
    EXPECT_EQ(value("table_alarms_gps", "Latitude"), "-");
    // The WGS84 rows keep printing the number where the Latitude row turns to a dash. The leading
    // blank fills the text up to eleven characters, the length of 48.12345679.
    EXPECT_EQ(value("table_alarms_gps", "WGS84 latitude"), " 0.00000000");
    EXPECT_EQ(value("table_alarms_gps", "Altitude"), "-");
    EXPECT_EQ(value("table_alarms_gps", "Satellites"), "-");

    select("table_alarms_records", 0);
    EXPECT_EQ(p->graph->spect[0].channels, 240) << "600 samples: the record's 240";
}

// Exports the same three alarms twice, once for each delimiter, and expects the same fields both
// times. The alarms differ in what they hold: a note and an incomplete extended position, no
// samples at all, and more samples claimed than carried.
TEST_F(Hz8Records, AlarmsCsvReadsBackWithEitherDelimiter)
{
    const QByteArray ogg = makeNote(0.2);
    ASSERT_FALSE(ogg.isEmpty());
    // Alarm 1's extended position has no longitude: the export takes the record's
    // own, while the view shows the extended one.
    hz8::Position half{0, 5, 51.25, 0, 80};
    hz8::Position full{0, 8, 52.5, -1.25, 12};
    store([&](orvsim::HandheldStore &s) {
        hz8::addAlarm(s, 1, alarm(0x1001, 3, 7), &half);
        hz8::addAlarm(s, 2, alarm(0x1100, 0), &full);
        hz8::addAlarm(s, 3, alarm(0xFFFF, 600), &full);
        hz8::addNote(s, 7, Bytes(ogg.begin(), ogg.end()));
    });
    for (int delimiter : {0, 2}) {
        // Setting 0 stands for the semicolon and 2 for the comma. It is written before the page is
        // opened, so each round runs under its own delimiter from the start.
        QSettings().setValue("Application/Export/Delimiter", delimiter);
        const QString d = delimiter ? "," : ";";
        ASSERT_TRUE(open());
        click("btn_read_alarms");
        select("table_alarms_records", 2);
        EXPECT_EQ(value("table_alarms_gps", "Latitude"), QString::fromUtf8("51\u00b015'0.00N"));
        EXPECT_EQ(value("table_alarms_gps", "Longitude"), "-");
        EXPECT_TRUE(save("btn_save_alarms", "Ascending order").isEmpty());
        const auto rows = csvRows(folder("alarms") + "/alarms.csv", d);
        ASSERT_EQ(rows.size(), 1 + 4 + 1 + 241) << "header, 1 + 3, 1 + 0, 1 + 240 lines";
        EXPECT_EQ(rows[0], (QStringList{"ID", "Time", "Type", "Note id", "Gamma Total", "GM total", "Neutron", "Dose",
                                        "Dose rate", "Latitude", "Longitude", "Altitude", "Satelittes"}));
        for (const QStringList &r : rows) EXPECT_EQ(r.size(), 13) << r.join('|').toStdString();
        // An alarm takes one line for the record and then one line per sample. The record line has
        // dashes in the five sample columns, and the sample lines have dashes in all the others.
        // The type is written as a decimal number, 0x1001 as 4097.
        EXPECT_EQ(rows[1], (QStringList{"1", "03/14/2019 08:05:09", "4097", "7", "-", "-", "-", "-", "-", "48.00000000",
                                        "16.00000000", " 35.5", "3"}));
        EXPECT_EQ(rows[2], (QStringList{"-", "-", "-", "-", "100", "4", "0", "1.50", "90.00", "-", "-", "-", "-"}));
        // Row 4 is the third sample of alarm 1, whose dose is 1.5 + 2 * 0.5 = 2.5.
        EXPECT_EQ(rows[4][7], "2.50");
        EXPECT_EQ(rows[5], (QStringList{"2", "03/14/2019 08:05:09", "4352", "0", "-", "-", "-", "-", "-", "52.50000000",
                                        "-1.25000000", " 12.0", "8"}));
        EXPECT_EQ(rows[6][0], "3") << "no sample lines for an alarm without samples";
        EXPECT_EQ(rows[6][2], "65535");
        // The last line is sample 239 of alarm 3: 100 + 239 * 10 = 2490. Reading on to the claimed
        // 600 would end on another value.
        EXPECT_EQ(rows.last()[4], "2490");
        EXPECT_TRUE(QFile::exists(folder("alarms") + "/note_7.ogg"));
        EXPECT_EQ(QDir(folder("alarms")).entryList(QDir::Files).size(), 2);
        // Drops the page so that the next round's open() starts with a new one under the other
        // delimiter.
        host.reset();
    }
}

// ---- Surveys -----------------------------------------------------------------------

hz8::SurveyPoint point(double lat, double lon, float alt, uint32_t sats, uint32_t nai = 100)
{
    hz8::SurveyPoint q;
    q.nai = nai;
    q.gm = 3;
    q.dose = 12.5f;
    q.doseRate = 140.0f;
    // The status packs two values: the fix quality in the low six bits and the HDOP in hundredths
    // above them. 1 | (123 << 6) therefore reads as quality 1 and HDOP 1.23.
    q.position = {int32_t(1 | (123 << 6)), sats, lat, lon, alt};
    return q;
}

// The survey's number is separate from the id it is stored under. The id names the files and fills
// Record_ID in the CSV, while the number appears in the KML descriptions. pointCount is left alone
// here; the oversize test sets it by hand.
hz8::Survey survey(std::vector<hz8::SurveyPoint> points, uint32_t number = 70)
{
    hz8::Survey s;
    s.number = number;
    s.time = kT0;
    s.points = std::move(points);
    return s;
}

TEST_F(Hz8Records, SurveyViewShowsItsPointsCurvesOnTheFlyAssaysAndNotes)
{
    // p2 is copied before p1 gets its zero status and its note, so p2 keeps a valid status and has
    // no note. Moving the copy below those lines would put a second Play button in the table.
    hz8::SurveyPoint p0 = point(51.5, -0.125, 35.4f, 7), p1 = point(0, -0.12, 0, 0, 250), p2 = p1;
    p1.position.status = 0;
    p1.noteId = 7;
    p2.gm = 9;
    // The third entry stays without a method, which the table must put into words. The second has
    // a component more than the first; as the columns come from entry 0, its Th value has no
    // column and is not shown.
    std::vector<hz8::OnflyEntry> onfly(3);
    onfly[0].method = "KUTh";
    // Each component is name, unit, value, error and a flag. With the flag at 1 the cell becomes
    // an upper limit, "< 2.5 ppm", and the error is left out.
    onfly[0].components = {{"K", "%", 0.999f, 0.05f, 0}, {"U", "ppm", 2.5f, 0.5f, 1}};
    onfly[1].method = "KUTh";
    onfly[1].components = {{"K", "%", 1.0f, 1.26f, 0}, {"U", "ppm", 0.5f, 0.25f, 0}, {"Th", "ppm", 9, 1, 0}};
    const QByteArray ogg = makeNote(0.2);
    ASSERT_FALSE(ogg.isEmpty());
    store([&](orvsim::HandheldStore &s) {
        hz8::addSurvey(s, 5, survey({p0, p1, p2}), true, &onfly);
        // Survey 6 carries on-the-fly entries but no points, which later shows that the assay rows
        // follow the number of points.
        hz8::addSurvey(s, 6, survey({}), true, &onfly);
        hz8::addNote(s, 7, Bytes(ogg.begin(), ogg.end()));
    });
    ASSERT_TRUE(open());
    click("btn_read_survey");
    ASSERT_THAT(column("table_survey_records", 0), ElementsAre("6", "5"));
    EXPECT_EQ(cell("table_survey_records", 1, 2), "08:05:09");
    select("table_survey_records", 1);
    ASSERT_EQ(model("table_info_survey")->rowCount(), 3);
    EXPECT_EQ(model("table_info_survey")->columnCount(), 10);
    const QStringList first{"100",
                            "3",
                            "12.5000 nSv",
                            "140.0000 nSv/hr",
                            QString::fromUtf8("51\u00b030'0.00N"),
                            QString::fromUtf8("0\u00b07'30.00W"),
                            "35.4m",
                            "7",
                            "GPS fix(1) - 1.23",
                            ""};
    for (int c = 0; c < 10; ++c) EXPECT_EQ(cell("table_info_survey", 0, c), first[c]) << c;
    EXPECT_EQ(cell("table_info_survey", 1, 4), "-");
    EXPECT_EQ(cell("table_info_survey", 1, 6), "-");
    EXPECT_EQ(cell("table_info_survey", 1, 7), "-");
    // A status of 0 still fills the cell, with quality 0 and HDOP 0.00, unlike the position cells
    // beside it, which turn to dashes.
    EXPECT_EQ(cell("table_info_survey", 1, 8), "INVALID(0) - 0.00");
    w<QComboBox>("comboBox_gps_survey")->setCurrentIndex(1);
    EXPECT_EQ(cell("table_info_survey", 0, 4), "51.50000000");
    EXPECT_EQ(cell("table_info_survey", 0, 5), "-0.12500000");

    SpecPan *p = pan("layout_survey");
    ASSERT_TRUE(p);
    // The curves have one channel per point, gamma in slot 0 and GM in slot 1. A point without a
    // position still counts in them.
    EXPECT_EQ(slot(p, 0), (std::vector<int32_t>{100, 250, 250}));
    EXPECT_EQ(slot(p, 1), (std::vector<int32_t>{3, 3, 9}));

    EXPECT_THAT(column("table_onfly_survey", 0), ElementsAre("KUTh", "KUTh", "No assay method selected!"));
    auto *onflyModel = model("table_onfly_survey");
    ASSERT_EQ(onflyModel->columnCount(), 3) << "Method and entry 0's components";
    EXPECT_EQ(onflyModel->headerData(1, Qt::Horizontal).toString(), "K");
    // The size of the error sets the decimals: 0.999 with 0.05 reads 1.00 +/- 0.05, while 1.0 with
    // 1.26 reads 1.0 +/- 1.3.
    EXPECT_EQ(cell("table_onfly_survey", 0, 1), "1.00 +/- 0.05 %");
    EXPECT_EQ(cell("table_onfly_survey", 0, 2), "< 2.5 ppm");
    EXPECT_EQ(cell("table_onfly_survey", 1, 1), "1.0 +/- 1.3 %");
    EXPECT_EQ(cell("table_onfly_survey", 1, 2), "0.50 +/- 0.25 ppm");

    // Viewed three times, one click plays the note once.
    select("table_survey_records", 0);
    select("table_survey_records", 1);
    w<QComboBox>("comboBox_gps_survey")->setCurrentIndex(0);
    EXPECT_FALSE(button("table_info_survey", 0, 9));
    ASSERT_TRUE(button("table_info_survey", 1, 9));
    EXPECT_EQ(button("table_info_survey", 1, 9)->text(), "Play");
    // The recorder has to exist before the click to take in what is played. A count above 1 would
    // mean that earlier views of this survey left their connections behind.
    testsupport::NoteRecorder recorder;
    button("table_info_survey", 1, 9)->click();
    EXPECT_EQ(recorder.played.size(), 1u);

    // A survey without points: an empty table, empty curves, the header alone.
    select("table_survey_records", 0);
    EXPECT_EQ(model("table_info_survey")->rowCount(), 0);
    // The empty curve is 60 zeros long, so nothing of the survey shown before stays visible.
    EXPECT_EQ(slot(p, 0), std::vector<int32_t>(60, 0));
    EXPECT_EQ(model("table_onfly_survey")->rowCount(), 0);
    EXPECT_EQ(model("table_onfly_survey")->columnCount(), 3);
}

// Stores counts larger than the data behind them: 100 points claimed with 60 present, and 50
// components claimed with 20 present. View and export must both stop at what the record can hold
// and not read into what follows.
TEST_F(Hz8Records, OversizeSurveyCountsStayWithinTheRecord)
{
    std::vector<hz8::SurveyPoint> points;
    for (int i = 0; i < 60; ++i) points.push_back(point(51.5 + 0.0001 * i, -0.12, 30, 7, uint32_t(i)));
    hz8::Survey big = survey(points);
    big.pointCount = 100;
    std::vector<hz8::OnflyEntry> onfly(60);
    for (auto &e : onfly) {
        e.method = "Many";
        for (int k = 0; k < 20; ++k) e.components.push_back({"C" + std::to_string(k), "ppm", 1.5f, 0.5f, 0});
        e.componentCount = 50;
    }
    store([&](orvsim::HandheldStore &s) { hz8::addSurvey(s, 5, big, true, &onfly); });
    ASSERT_TRUE(open());
    click("btn_read_survey");
    select("table_survey_records", 0);
    EXPECT_EQ(model("table_info_survey")->rowCount(), 60);
    EXPECT_EQ(model("table_onfly_survey")->rowCount(), 60);
    // One column for the method and one for each of the 20 components.
    EXPECT_EQ(model("table_onfly_survey")->columnCount(), 21);
    EXPECT_EQ(pan("layout_survey")->graph->spect[0].channels, 60);

    EXPECT_TRUE(save("btn_save_survey", "Ascending order").isEmpty());
    EXPECT_EQ(csvRows(folder("survey") + "/survey.csv", ";").size(), 61);
    const QString onflyFile = QString::fromUtf8(readAll(folder("survey") + "/onfly_assay_5.csv"));
    // Each of the 60 entries takes 21 lines, 1260 in all. Lines end in a bare line feed.
    EXPECT_EQ(onflyFile.count('\n'), 60 * 21);
    EXPECT_FALSE(onflyFile.contains('\r'));
}

TEST_F(Hz8Records, ARefusedSurveyIndexIsToldOnTheConsole)
{
    store([&](orvsim::HandheldStore &s) { hz8::addSurvey(s, 5, survey({point(51.5, -0.12, 30, 7)})); });
    ASSERT_TRUE(open());
    testsupport::LogCapture log;
    // The fault is queued only after open(), so that it meets the reading of the survey index and
    // not the opening of the page.
    store([](orvsim::HandheldStore &s) { s.faults.push_back({orvsim::TxStep::Prepare, 0, orvsim::TxFault::Refuse}); });
    click("btn_read_survey");
    EXPECT_EQ(model("table_survey_records")->rowCount(), 0);
    EXPECT_TRUE(log.lines("DEVICES").contains("Could not read the list of surveys from the instrument!"))
        << log.all().toStdString();
    EXPECT_TRUE(log.lines("DEV_LOG").contains("Download survey indices failed!"));
    // After a refusal the button must be usable again, or the list could not be read a second
    // time.
    EXPECT_TRUE(w("btn_read_survey")->isEnabled());
}

// ---- Survey export -----------------------------------------------------------------

TEST_F(Hz8Records, SurveyCsvHasItsHeaderFirstNineteenFieldsAndTheGridPositions)
{
    // Five points for five outcomes: a full position, negative values, no position (latitude 0), a
    // latitude of 95 that the grid conversion refuses, and an altitude that is no number. The
    // message box counts the last two; a point without a position was never converted and is not
    // counted.
    hz8::SurveyPoint located = point(51.5, -0.12, 100.7f, 7), signs = point(1.5, -1.5, -5.3f, 6),
                     none = point(0, -0.12, 12, 5), refused = point(95, -0.12, 10, 8),
                     noHeight = point(52.0, -1.0, NAN, 6);
    located.noteId = 7;
    // With the top bit set, the flags must come out as 2147483649; a signed 32-bit conversion
    // would print a negative number.
    located.flags = 0x80000001u;
    none.position.status = int32_t(2 | (85 << 6));
    store([&](orvsim::HandheldStore &s) {
        hz8::addSurvey(s, 1, survey({}));
        hz8::addSurvey(s, 2, survey({located, signs, none, refused, noHeight}, 71));
        // Filler bytes are enough here, since the test asks only whether the note file is written.
        hz8::addNote(s, 7, Bytes(300, 0x4F));
    });
    ASSERT_TRUE(open());
    const auto boxes = save("btn_save_survey", "Ascending order");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].text.toStdString(),
                HasSubstr("2 survey points could not be converted to the British National Grid"));
    const auto rows = csvRows(folder("survey") + "/survey.csv", ";");
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], (QStringList{"Record_ID", "Time", "Gamma_Total", "GM_Total", "Dose", "Dose_Units", "Dose_Rate",
                                    "Dose_Rate_Units", "Latitude", "Longitude", "Altitude", "Satellites", "BNG_Easting",
                                    "BNG_Northing", "BNG_elevation", "GPS_Quality", "GPS_HDOP", "Flags", "Note_ID"}))
        << "the header first although the first survey has no points";
    for (const QStringList &r : rows) EXPECT_EQ(r.size(), 19);
    // The grid of a point with a position, its altitude cut to 100 m.
    EXPECT_EQ(rows[1].mid(0, 12), (QStringList{"2", "03/14/2019 08:05:09", "100", "3", "12.5000", "nSv", "140.0000",
                                               "nSv", "51.50000000", "-0.12000000", "100.7", "7"}));
    EXPECT_NEAR(rows[1][12].toDouble(), 530591.1644, 0.001);
    EXPECT_NEAR(rows[1][13].toDouble(), 179571.0663, 0.001);
    // The tolerance is wider than for easting and northing because the elevation is written with
    // two decimals: 53.8973 becomes 053.90, which is 0.0027 away.
    EXPECT_NEAR(rows[1][14].toDouble(), 53.8973, 0.005);
    EXPECT_THAT(rows[1][12].toStdString(), testing::MatchesRegex("530591\\.[0-9]{8}"));
    EXPECT_THAT(rows[1][14].toStdString(), testing::MatchesRegex("053\\.[0-9]{2}"));
    EXPECT_EQ(rows[1].mid(15), (QStringList{"1", "1.23", "2147483649", "7"}));
    // Zeros after the sign.
    EXPECT_EQ(rows[2][1], "03/14/2019 08:05:10");
    EXPECT_EQ(rows[2][8], "01.50000000");
    EXPECT_EQ(rows[2][9], "-1.50000000");
    EXPECT_EQ(rows[2][10], "-05.3");
    // No position: zeros; a position the grid refuses: empty grid fields.
    EXPECT_EQ(rows[3].mid(8, 7), (QStringList{"00.00000000", "-0.12000000", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(rows[3].mid(15, 2), (QStringList{"2", "0.85"}));
    // A refused point keeps its own altitude and satellites; only the three grid fields are empty,
    // so it can be told from a point without a position.
    EXPECT_EQ(rows[4].mid(10, 5), (QStringList{"010.0", "8", "", "", ""}));
    EXPECT_EQ(rows[5].mid(12, 3), (QStringList{"", "", ""})) << "no elevation from a height that is no number";
    EXPECT_TRUE(QFile::exists(folder("survey") + "/note_7.ogg"));
    EXPECT_TRUE(QFile::exists(folder("survey") + "/onfly_assay_2.csv"));
    EXPECT_FALSE(QFile::exists(folder("survey") + "/onfly_assay_1.csv")) << "a survey without points has none";

    // The arguments are value, total width and decimals, and the sign counts in the width.
    // 1.50000000 has ten characters and gets one zero to reach 11; -1.50000000 has eleven already
    // and gets none.
    EXPECT_EQ(storeddata::zeroFilled(1.5, 11, 8), "01.50000000");
    EXPECT_EQ(storeddata::zeroFilled(-1.5, 11, 8), "-1.50000000");
    EXPECT_EQ(storeddata::zeroFilled(0, 11, 8), "00.00000000");
    EXPECT_EQ(storeddata::zeroFilled(-5.3, 6, 2), "-05.30");

    double e = 0, n = 0, h = 0;
    // Asks the converter directly with the altitude the export uses after cutting 100.7 to 100,
    // since the CSV's two decimals cannot confirm the height to 0.0001.
    ASSERT_TRUE(page->convertWGS84toBNG(51.5, -0.12, 100, &e, &n, &h));
    EXPECT_NEAR(h, 53.8973, 0.0001);
}

TEST_F(Hz8Records, KmlTracksHoldASegmentPerJoinedPairAndReadBack)
{
    {
        // The inner scope ends this QSettings object, and its open group with it, before the page
        // is opened and the export needs the colours.
        QSettings s;
        s.beginGroup("hz8-kml");
        // 50 percent becomes the byte 80 in hexadecimal. KML writes a colour as alpha, blue,
        // green, red, so (255, 128, 0) is expected as 800080ff and (0, 0, 255) as 80ff0000.
        s.setValue("opacity", 50);
        s.beginWriteArray("colors", 2);
        s.setArrayIndex(0);
        s.setValue("color", QColor(255, 128, 0));
        s.setValue("min", 0);
        s.setValue("max", 100);
        s.setArrayIndex(1);
        s.setValue("color", QColor(0, 0, 255));
        // The two ranges meet at 100. The first point has exactly that gamma count and is expected
        // in the first colour, so the earlier range wins at the border.
        s.setValue("min", 100);
        s.setValue("max", 200);
        s.endArray();
    }
    // Segments are named by their first point, counted from one. This is the fourth point, so
    // segments 3 and 4, which both touch it, are left out. The seventh point at 0, 0 takes segment
    // 6 away, and 1, 2 and 5 remain.
    hz8::SurveyPoint nosat = point(51.5003, -0.12, 30, 0);
    store([&](orvsim::HandheldStore &s) {
        // Segments 1, 2 and 5: point 3 has no satellites; the last point has no position.
        hz8::addSurvey(s, 1,
                       survey({point(51.5, -0.12, 30, 7, 100), point(51.5001, -0.12, 30, 7, 150),
                               point(51.5002, -0.12, 30, 7, 201), nosat, point(51.5004, -0.12, 30, 7, 5),
                               point(51.5005, -0.12, 30, 7, 5), point(0, 0, 0, 7)}));
        hz8::addSurvey(s, 2, survey({point(51.5, -0.12, 30, 7)}));                         // one point
        hz8::addSurvey(s, 3, survey({point(51.5, -0.12, 30, 7), point(0, -0.12, 30, 7)})); // none to 0, 0
    });
    ASSERT_TRUE(open());
    EXPECT_TRUE(save("btn_save_survey", "Descending order").isEmpty());
    const QString kml = folder("survey") + "/kml/gps_survey_id_1.kml";
    EXPECT_FALSE(QFile::exists(folder("survey") + "/kml/gps_survey_id_2.kml"));
    EXPECT_FALSE(QFile::exists(folder("survey") + "/kml/gps_survey_id_3.kml"));
    QString output;
    // The test needs xmllint and ogrinfo on the machine. The first checks that the XML is well
    // formed, the second that a reader other than this program finds the lines in it.
    ASSERT_EQ(run("xmllint", {"--noout", kml}, &output), 0) << output.toStdString();
    ASSERT_EQ(run("ogrinfo", {"-ro", "-al", kml}, &output), 0) << output.toStdString();
    EXPECT_EQ(output.count("LINESTRING"), 3) << output.toStdString();
    const QString text = QString::fromUtf8(readAll(kml));
    EXPECT_THAT(text.toStdString(), HasSubstr("<color>800080ff</color>"));
    EXPECT_THAT(text.toStdString(), HasSubstr("<color>80ff0000</color>"));
    QStringList names, styles;
    auto it = QRegularExpression("<name>(Point \\d+)</name>").globalMatch(text);
    while (it.hasNext()) names << it.next().captured(1);
    auto st = QRegularExpression("<styleUrl>#(\\w+)</styleUrl>").globalMatch(text);
    while (st.hasNext()) styles << st.next().captured(1);
    EXPECT_EQ(names, (QStringList{"Point 1", "Point 2", "Point 5"}));
    EXPECT_EQ(styles, (QStringList{"ColorPoint1", "ColorPoint2", "ColorPoint1"}))
        << "the earlier point's gamma: 100, 150, 5";
    EXPECT_THAT(text.toStdString(), HasSubstr("<description>Survey Id: 70\nGamma total:100</description>"));
}

// Stops an export of four surveys half way and checks what is on disk. A track file that was begun
// must also be closed, and the CSV must hold whole surveys only.
TEST_F(Hz8Records, ACancelledSurveyExportLeavesOnlyWellFormedTracks)
{
    std::vector<hz8::SurveyPoint> track;
    for (int i = 0; i < 20; ++i) track.push_back(point(53.0 + 0.0001 * i, -1.5, 200, 8, uint32_t(50 * i)));
    store([&](orvsim::HandheldStore &s) {
        for (uint32_t id = 1; id <= 4; ++id) hz8::addSurvey(s, id, survey(track, 70 + id));
    });
    ASSERT_TRUE(open());
    testsupport::LogCapture log;
    QProgressDialog *d = page->frame()->progressDialog();
    auto *bar = d->findChild<QProgressBar *>();
    int seen = 0;
    auto cancel = QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
        // Presses the dialog's button from within the progress signal, so the cancel arrives while
        // the export is running. It waits for the second value from 30 upward, by which time
        // writing is under way, and seen == 2 keeps it to one click.
        if (v >= 30 && v < 100 && ++seen == 2) d->findChild<QPushButton *>()->click();
    });
    save("btn_save_survey", "Ascending order");
    // The handler refers to local variables of this test, so it must not outlive them.
    QObject::disconnect(cancel);
    EXPECT_EQ(log.lines("DEVICES").count("Saving survey log canceled by user"), 1);
    const QStringList files = QDir(folder("survey") + "/kml").entryList(QDir::Files);
    EXPECT_EQ(files, (QStringList{"gps_survey_id_1.kml", "gps_survey_id_2.kml"}));
    for (const QString &f : files) {
        QString output;
        EXPECT_EQ(run("xmllint", {"--noout", folder("survey") + "/kml/" + f}, &output), 0) << output.toStdString();
    }
    // The header and two surveys of 20 points each.
    EXPECT_EQ(csvRows(folder("survey") + "/survey.csv", ";").size(), 41) << "the two surveys written";
}

// ---- Stabilisations ----------------------------------------------------------------

TEST_F(Hz8Records, StabResultsAndPatternsGiveTheirTexts)
{
    // The place in the list is the negated result code: -3 is "No pattern identified".
    const char *results[] = {"Ok",
                             "HV changed",
                             "Spurious peak found",
                             "No pattern identified",
                             "No peaks found",
                             "Calib error",
                             "Timeout",
                             "Temperature recovery",
                             "Device started",
                             "External change",
                             "Restored gamma gain from backup"};
    // Both texts start as "old", so a call that leaves one of them unwritten fails the comparison.
    QString result = "old", pattern = "old";
    for (int code = 0; code >= -10; --code) {
        HZ8Data::stabResults(code, 0, result, pattern);
        EXPECT_EQ(result, results[-code]) << code;
        EXPECT_EQ(pattern, "");
    }
    // One code beyond each end of the list: the result must be empty and not read from outside the
    // table.
    for (int code : {1, -11}) {
        HZ8Data::stabResults(code, 0, result, pattern);
        EXPECT_EQ(result, "") << code;
    }
    const struct {
        int bits;
        const char *text;
    } patterns[] = {{0x7FF, "found U Th- found Th- found U- found CS- found K- stab Th- stab U- stab CS- stab K- "
                            "found FU- stab FU"},
                    {0x009, "found U Th- found CS"},
                    {0x020, "stab TH"},
                    {0x800, ""}};
    // Texts for the set bits are joined with "- " from the lowest bit upward. 0x009 has bits 0 and
    // 3, hence "found U Th- found CS"; 0x800 is the first bit without a text.
    for (const auto &p : patterns) {
        HZ8Data::stabResults(0, p.bits, result, pattern);
        EXPECT_EQ(pattern, p.text) << p.bits;
    }
}

// A stabilisation record whose two spectra differ wherever the page could confuse them: start,
// step, length and linear calibration term. The table and file tests share it, so a change here
// moves the expected values in both.
hz8::Stab stab(uint32_t time, uint16_t fwhm = 85)
{
    hz8::Stab st;
    st.time = time;
    st.result = 0;
    st.pattern = 0x009;
    st.selectedPeak = 12.34f;
    st.foundPeak = 7.0f;
    st.hvOld = -5;
    st.hvNew = 700;
    st.gainOld = 1.5f;
    st.gainNew = 1.25f;
    st.s1024.fwhm = fwhm;
    // Above 2147483647, the largest signed 32-bit number, so a time narrowed to an int on its way
    // to the file would not come out as written here.
    st.s1024.liveTime = 3000000000ull;
    st.s1024.clockTime = 3000500000ull;
    st.s1024.counts = series<int32_t>(1024, 1, 5);
    st.s256.channels = 256;
    st.s256.a[1] = 12.0f;
    // More counts are supplied than the 256 channels named above. Only the first 256 may appear,
    // so the last value in the file is 2 * 255 = 510.
    st.s256.counts = series<int32_t>(1024, 2, 0);
    return st;
}

// The 1500-channel spectrum belonging to a stabilisation, with counts 1, 4, 7 and so on. Its times
// are left at the type's defaults, which the file test expects as 300000000 and 302000000.
hz8::Expanded expanded(uint16_t fwhm = 850)
{
    hz8::Expanded x;
    x.fwhm = fwhm;
    x.counts = series<int32_t>(1500, 3, 1);
    return x;
}

TEST_F(Hz8Records, StabRowsAndTheirThreeSpectra)
{
    // Channel counts beyond what the spectra hold. Selecting this record must give 1024, 256 and
    // 1500 channels.
    hz8::Stab big = stab(kT0 + 1);
    big.s1024.channels = 5000;
    big.s256.channels = 900;
    hz8::Expanded bigX = expanded();
    bigX.channels = 4000;
    // addStab takes the whole handheld state and not the store alone, so these records are added
    // through handheld() where the others use store().
    handheld([&](orvsim::HandheldState &h) {
        const hz8::Expanded x = expanded();
        hz8::addStab(h, 3, stab(kT0), &x);
        hz8::addStab(h, 7, big, &bigX);
        hz8::addStab(h, 9, stab(kT0 + 2), &x);
    });
    ASSERT_TRUE(open());
    click("btn_read_stab");
    ASSERT_THAT(column("table_stab_records", 0), ElementsAre("9", "7", "3"));
    QStringList row;
    for (int c = 0; c < 11; ++c) row << cell("table_stab_records", 2, c);
    EXPECT_EQ(row, (QStringList{"3", "03/14/2019", "08:05:09", "Ok", "found U Th- found CS", " 12.3", "  7.0", "-5",
                                "700", "1.500", "1.250"}));
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(model("table_stab_records")->index(2, c).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    SpecPan *p = pan("layout_stab");
    ASSERT_TRUE(p);
    select("table_stab_records", 2);
    EXPECT_EQ(slot(p, 0), series<int32_t>(1024, 1, 5));
    // The graph gets the stored FWHM divided by 100: 85 becomes 0.85, and the expanded spectrum's
    // 850 becomes 8.5.
    EXPECT_FLOAT_EQ(p->graph->spect[0].fwhm, 0.85f);
    EXPECT_EQ(slot(p, 1), series<int32_t>(256, 2, 0));
    EXPECT_FLOAT_EQ(p->graph->spect[1].fwhm, 0.85f);
    EXPECT_EQ(slot(p, 2), series<int32_t>(1500, 3, 1));
    EXPECT_FLOAT_EQ(p->graph->spect[2].fwhm, 8.5f);
    EXPECT_EQ(p->currentLayerId(), 0);

    select("table_stab_records", 1); // oversize channel counts
    EXPECT_EQ(p->graph->spect[0].channels, 1024);
    EXPECT_EQ(p->graph->spect[1].channels, 256);
    EXPECT_EQ(p->graph->spect[2].channels, 1500);

    // The expanded spectrum refused: slot 2 empty, the others shown.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8530});
    select("table_stab_records", 0);
    // Slot 2 must be cleared to 1500 zeros; otherwise the expanded spectrum of the record viewed
    // before would stand beside this one's data.
    EXPECT_EQ(slot(p, 2), std::vector<int32_t>(1500, 0));
    EXPECT_EQ(slot(p, 0), series<int32_t>(1024, 1, 5));

    // A record that no longer arrives whole leaves the graph and says so.
    store([](orvsim::HandheldStore &s) { s.records[{9, 3}].resize(100); });
    testsupport::LogCapture log;
    select("table_stab_records", 2);
    EXPECT_TRUE(log.lines("DEVICES").contains("Error downloading stab log: NOT DOWNLOADED!"));
    EXPECT_EQ(slot(p, 0), series<int32_t>(1024, 1, 5));
}

TEST_F(Hz8Records, StabCsvAndSpectrumFilesInBothOrders)
{
    handheld([&](orvsim::HandheldState &h) {
        hz8::Expanded a = expanded(850), b = expanded(85);
        hz8::addStab(h, 3, stab(kT0, 85), &a);
        hz8::addStab(h, 7, stab(kT0 + 1, 850), &b);
        hz8::addStab(h, 9, stab(kT0 + 2), &a);
    });
    ASSERT_TRUE(open());
    for (const char *order : {"Ascending order", "Descending order"}) {
        // The expanded spectrum of the second record asked is refused.
        sim->addFault({orvsim::FaultKind::Refuse, 1, 8530, 0, 1});
        const auto boxes = save("btn_save_stab", order);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_THAT(boxes[0].text.toStdString(),
                    HasSubstr("The expanded spectrum of 1 of 3 stabilization records could not be read"));
        const auto rows = csvRows(folder("stab") + "/stab.csv", ";");
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows[0], (QStringList{"ID", "Time", "Result", "Pattern", "Selected peak", "Found peak", "HV old",
                                        "HV new", "Gain old", "Gain new"}));
        for (const QStringList &r : rows) EXPECT_EQ(r.size(), 10);
        const QStringList ids{rows[1][0], rows[2][0], rows[3][0]};
        // With ids 3, 7 and 9 the second record asked is 7 in either order, so the same fault hits
        // the same record in both rounds.
        EXPECT_EQ(ids, QString(order).startsWith("Asc") ? (QStringList{"3", "7", "9"}) : (QStringList{"9", "7", "3"}));
        EXPECT_EQ(rows[1].mid(2),
                  (QStringList{"Ok", "found U Th- found CS", "12.3", "7.0", "-5", "700", "1.5000", "1.2500"}));
        QFile::remove(folder("stab") + "/spectrum_1500_id_7.spc");
    }
    const QString dir = folder("stab");
    const QByteArray x3 = readAll(dir + "/spectrum_1500_id_3.spc");
    // The file has the live time, the clock time, one count per line and a last line with FWHM and
    // calibration: 2 + 1500 + 1 = 1503. No line feed follows the last line, or the split would
    // give one part more.
    EXPECT_EQ(x3.split('\n').size(), 1503);
    EXPECT_TRUE(x3.startsWith("300000000\n302000000\n1\n4\n"));
    EXPECT_TRUE(x3.endsWith("\n8.50 0.000000 2.048000 0.000000"));
    EXPECT_FALSE(QFile::exists(dir + "/spectrum_1500_id_7.spc")) << "the refused expanded spectrum is not written";
    const QByteArray a3 = readAll(dir + "/spectrum_1024_id_3.spc");
    EXPECT_EQ(a3.split('\n').size(), 1027);
    EXPECT_TRUE(a3.startsWith("3000000000\n3000500000\n5\n6\n")) << "64-bit times";
    EXPECT_TRUE(a3.endsWith("\n1028\n85.00 0.000000 3.000000 0.000000"));
    const QByteArray b3 = readAll(dir + "/spectrum_256_id_3.spc");
    EXPECT_EQ(b3.split('\n').size(), 259);
    EXPECT_TRUE(b3.startsWith("3000000000\n3000500000\n0\n2\n")) << "spectrum A's times";
    EXPECT_TRUE(b3.endsWith("\n510\n85.00 0.000000 12.000000 0.000000")) << "A's FWHM, B's calibration";
    // A stored 850 is written as 8.50, while the 85 of record 3 is expected as 85.00. The records
    // carry both values so that each form is covered.
    EXPECT_TRUE(readAll(dir + "/spectrum_1024_id_7.spc").endsWith("\n8.50 0.000000 3.000000 0.000000"));

    // A failed index: told, the page's own line on "DEV_LOG" too, and the earlier
    // export's list stays as it was.
    testsupport::LogCapture log;
    store([](orvsim::HandheldStore &s) { s.faults.push_back({orvsim::TxStep::Prepare, 0, orvsim::TxFault::Refuse}); });
    save("btn_save_stab", "Ascending order");
    EXPECT_TRUE(log.lines("DEV_LOG").contains("Download stab indices failed!"));
    EXPECT_EQ(csvRows(dir + "/stab.csv", ";").size(), 4);
}

// ---- System and calibration logs ---------------------------------------------------

class Hz8Logs : public Hz8Records {
protected:
    void SetUp() override
    {
        // The base class sets up first; the logs are then added to the simulator's store before a
        // test opens the page.
        Hz8Records::SetUp();
        store([](orvsim::HandheldStore &s) {
            hz8::addLog(s, 3, kT0, "Device started");
            // The text fills its 256 characters with no zero byte to end it, and more follows. A
            // reader that looks only for the zero would take "beyond" along.
            hz8::addLog(s, 7, kT0 + 60, std::string(256, 'x') + "beyond");
            // The delimiter, quotes and a line feed in one text: each would split or break a CSV
            // field that is not quoted properly.
            hz8::addLog(s, 9, kT0 + 120, "a;b, \"quoted\"\nsecond line");
            hz8::addCalibLog(s, 3, kT0 + 3600, "Cs-137 at 220.4");
            hz8::addCalibLog(s, 7, kT0 + 3660, "");
            hz8::addCalibLog(s, 9, kT0 + 3720, "gain;1.004");
        });
    }
};

TEST_F(Hz8Logs, RowsReadTimesAndTextsAtTheirOffsets)
{
    ASSERT_TRUE(open());
    click("btn_read_logs");
    EXPECT_THAT(column("table_logs_records", 0), ElementsAre("9", "7", "3"));
    EXPECT_THAT(column("table_logs_records", 2), ElementsAre("08:07:09", "08:06:09", "08:05:09"));
    EXPECT_EQ(cell("table_logs_records", 1, 3), QString(256, 'x')) << "a text without a zero byte ends at its field";
    EXPECT_EQ(cell("table_logs_records", 0, 3), "a;b, \"quoted\"\nsecond line");
    click("btn_read_calib");
    EXPECT_THAT(column("table_calib_records", 0), ElementsAre("9", "7", "3"));
    EXPECT_THAT(column("table_calib_records", 2), ElementsAre("09:07:09", "09:06:09", "09:05:09"));
    EXPECT_THAT(column("table_calib_records", 3), ElementsAre("gain;1.004", "", "Cs-137 at 220.4"));
    auto *m = model("table_calib_records");
    EXPECT_EQ(m->index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_FALSE(m->index(0, 3).data(Qt::TextAlignmentRole).isValid());
}

TEST_F(Hz8Logs, ExportsKeepEachTextOneFieldInTheExportRoot)
{
    ASSERT_TRUE(open());
    for (const char *order : {"Ascending order", "Descending order"}) {
        EXPECT_TRUE(save("btn_save_logs", order).isEmpty());
        EXPECT_TRUE(dialogs.contains("Export list order"));
        // The empty argument gives the export root; logs have no folder of their own, unlike
        // alarms, surveys and stabilisations.
        const auto rows = csvRows(folder("") + "/logs.csv", ";");
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows[0], (QStringList{"ID", "Time", "Text"}));
        for (const QStringList &r : rows) EXPECT_EQ(r.size(), 3);
        const QStringList ids{rows[1][0], rows[2][0], rows[3][0]};
        const bool up = QString(order).startsWith("Asc");
        EXPECT_EQ(ids, up ? (QStringList{"3", "7", "9"}) : (QStringList{"9", "7", "3"}));
        // Record 9, the one with the awkward text, is the last line when ascending and the first
        // when descending.
        EXPECT_EQ(rows[up ? 3 : 1][2], "a;b, \"quoted\"\nsecond line");
        EXPECT_EQ(rows[up ? 3 : 1][1], "03/14/2019 08:07:09");
    }
    EXPECT_TRUE(save("btn_save_calib").isEmpty());
    // This can hold only if save() starts a new list of dialogs each time, since the log export
    // just above did ask for the order.
    EXPECT_FALSE(dialogs.contains("Export list order")) << "the calibration log asks no order";
    const auto rows = csvRows(folder("") + "/calib.csv", ";");
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QStringList{"ID", "Time", "Calibration"}));
    // Without a question the calibration log is written from the highest id down, in the order of
    // its table.
    EXPECT_EQ(rows[1], (QStringList{"9", "03/14/2019 09:07:09", "gain;1.004"}));
    EXPECT_EQ(rows[2], (QStringList{"7", "03/14/2019 09:06:09", ""}));
    EXPECT_EQ(rows[3][0], "3");
    EXPECT_EQ(QDir(folder("")).entryList(QDir::Files), (QStringList{"calib.csv", "logs.csv"}));
}

// Deletes one survey, one alarm and one system log through the page and then looks into the
// simulator's store. A survey or an alarm is spread over several kinds under one id, and all of
// them have to go.
TEST_F(Hz8Logs, DeletingTakesEveryKindOfTheRecordFromTheSimulator)
{
    handheld([](orvsim::HandheldState &h) {
        hz8::addSurvey(h.store, 5, survey({point(51.5, -0.12, 30, 7)}));
        const hz8::Position p{0, 1, 1, 1, 1};
        hz8::addAlarm(h.store, 6, alarm(1, 2), &p);
    });
    ASSERT_TRUE(open());
    testsupport::ModalDriver driver;
    // One Yes for each of the three deletions below. Another question on the way would use up an
    // answer and leave the last deletion without one.
    driver.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
    click("btn_read_survey");
    select("table_survey_records", 0);
    click("btn_delete_survey");
    click("btn_read_alarms");
    select("table_alarms_records", 0);
    click("btn_delete_alarms");
    click("btn_read_logs");
    select("table_logs_records", 0);
    click("btn_delete_logs");
    store([](orvsim::HandheldStore &s) {
        // The survey was stored under id 5; kinds 3, 24 and 19 are the entries that may not remain
        // for it.
        for (int kind : {3, 24, 19}) EXPECT_FALSE(s.records.count({kind, 5})) << kind;
        for (int kind : {4, 25}) EXPECT_FALSE(s.records.count({kind, 6})) << kind;
        EXPECT_FALSE(s.records.count({5, 9}));
        // The calibration log has a record 9 too, so deleting by id without regard to the kind
        // would be caught here.
        EXPECT_TRUE(s.records.count({10, 9})) << "the calibration log is another list";
    });
    EXPECT_EQ(model("table_survey_records")->rowCount(), 0);
    EXPECT_EQ(model("table_info_survey")->rowCount(), 0) << "the emptied list clears its points";
}

} // namespace
