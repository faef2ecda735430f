// The VN-8 Mk2 "Stored data" page's surveys, alarms, stabilisations and both logs
// against a simulated VN-8 Mk2: their tables, views and exports, read back by
// Python's csv, xmllint, ogrinfo and cs2cs.
#include "instruments/common/exports/bng_converter.h"
#include "instruments/vn8mk2/vn8mk2_data.h"
#include "tests/app/log_capture.h"
#include "tests/instruments/vn8mk2_data_fixture.h"
#include "tests/spectrum/n42_check.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using exports::BngConverter;

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using vn8test::Bytes;
using vn8test::kT0;
namespace vn8 = orvsim::vn8mk2;
using n42check::xpath;

// A walk of `n` points one second apart with positions, notes on points 2 and 4.
vn8::Survey walk(uint32_t number, int n, uint32_t noteBase = 0)
{
    vn8::Survey s;
    s.number = number;
    s.time = kT0;
    s.unit = 1;
    // Point p is worth 100 + 10p gamma counts, so the colour bands and the table rows can be
    // checked by hand: point 2 has 120 counts, 5 GM counts, latitude 51.5002, longitude -0.1202
    // and altitude 102.
    for (int p = 0; p < n; ++p) {
        vn8::SurveyPoint q;
        q.nai = 100 + uint32_t(p) * 10;
        q.gm = 3 + uint32_t(p);
        q.neutron = uint32_t(p % 2);
        q.flags = uint32_t(p);
        q.dose = 0.5f;
        q.doseRate = 80.0f;
        // Note ids are the base plus the point's index: base 500 gives 502 and 504. A base of 0
        // gives no notes, since 0 stands for a point without one.
        q.noteId = noteBase && (p == 2 || p == 4) ? noteBase + uint32_t(p) : 0;
        // The first member packs two values: the fix quality in the low six bits and, above them,
        // the HDOP in hundredths. 1 | (123 << 6) reads back as fix 1 and 1.23.
        q.position = {1 | (123 << 6), 7, 51.5 + 0.0001 * p, -0.12 - 0.0001 * p, 100.0 + p};
        s.points.push_back(q);
    }
    return s;
}

class Vn8Survey : public vn8test::ExportPage {
protected:
    QString surveyDir() const { return root() + "/survey"; }
    QString kml(uint32_t id) const { return surveyDir() + QStringLiteral("/kml/gps_survey_id_%1.kml").arg(id); }
    // cs2cs --3d of one position with the export's definitions: easting, northing, elevation.
    static QVector<double> cs2cs(double lat, double lon, int alt)
    {
        QProcess p;
        QStringList args{"--3d", "-f", "%.8f"};
        // The tool gets the same two definitions that the exporter uses, so the test compares the
        // results of two programs and not two sets of constants. The definitions are split at
        // spaces because each term has to be an argument of its own.
        args << QString::fromLatin1(BngConverter::kWgs84).split(' ') << "+type=crs"
             << "+to" << QString::fromLatin1(BngConverter::kBritishNationalGrid).split(' ') << "+type=crs";
        p.start("cs2cs", args);
        // The coordinates go in as longitude, latitude, altitude, the reverse of this function's
        // first two parameters.
        p.write(QByteArray::number(lon, 'f', 10) + ' ' + QByteArray::number(lat, 'f', 10) + ' ' +
                QByteArray::number(alt) + '\n');
        // Ends the tool's input. Without it cs2cs would go on waiting for another line, and
        // waitForFinished() would use up its 20 seconds.
        p.closeWriteChannel();
        p.waitForFinished(20000);
        QVector<double> v;
        for (const QString &f :
             QString::fromUtf8(p.readAllStandardOutput()).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            v << f.toDouble();
        // If the tool could not run, the list is empty, so a caller has to check for three values
        // before indexing.
        return v;
    }
};

// ---- Surveys -----------------------------------------------------------------------

TEST_F(Vn8Survey, ViewShowsEveryPointWithItsCountsPositionsAndNotes)
{
    vn8::Survey s = walk(70, 5, 500);
    s.points[1].position = {0, 0, 0, 0, 0};
    vn8::Survey big = walk(71, 60);
    big.pointCount = 1000; // more than the record holds
    // Both components of each assay are there for their last member: 0 prints the value with its
    // error, "1.2 +/- 0.30 %", and 1 prints a limit, "< 0.50 ppm".
    std::vector<vn8::OnflyEntry> onfly(5);
    for (auto &e : onfly) {
        e.method = "KUTh";
        e.components = {{"K", "%", 1.24f, 0.3f, 0}, {"U", "ppm", 0.5f, 0.25f, 1}};
    }
    store([&](orvsim::HandheldStore &st) {
        vn8::addSurvey(st, 60, s, &onfly);
        vn8::addSurvey(st, 61, big);
    });
    ASSERT_TRUE(open());
    click("btn_read_survey");
    // The last id comes first, so row 0 is survey 61 with the overstated count and row 1 is survey
    // 60.
    EXPECT_THAT(column("table_survey_records", 0), ElementsAre("61", "60"));
    EXPECT_EQ(rowCells("table_survey_records", 1), (QStringList{"60", "03/14/2019", "13:50:09"}));
    const size_t from = requestCount();
    clickRow("table_survey_records", 1);
    EXPECT_EQ(prepared(3, from).size(), 1u);
    EXPECT_EQ(rows("table_info_survey"), 5);
    // 51.5 degrees is 51 degrees 30 minutes. 0.12 degrees is 7.2 minutes, shown as 7 minutes 12
    // seconds, and the minus sign turns into W.
    EXPECT_EQ(rowCells("table_info_survey", 0),
              (QStringList{"100", "3", "0", "0.50000 nSv", "80.0000 nSv/hr", QString::fromUtf8("51\u00b030'0.00N"),
                           QString::fromUtf8("0\u00b07'12.00W"), "100.0m", "7", "GPS fix(1) - 1.23", ""}));
    EXPECT_EQ(rowCells("table_info_survey", 1).mid(5, 4), (QStringList{"-", "-", "-", "-"}));
    // Point 2 carries note 502 and gets a play button in the last column; point 3 has no note and
    // gets none.
    EXPECT_TRUE(playButton("table_info_survey", 2, 10));
    EXPECT_FALSE(playButton("table_info_survey", 3, 10));
    SpecPan *p = pan("layout_survey");
    EXPECT_EQ(counts(p, 0), (std::vector<int32_t>{100, 110, 120, 130, 140}));
    EXPECT_EQ(counts(p, 1), (std::vector<int32_t>{3, 4, 5, 6, 7}));
    EXPECT_EQ(counts(p, 2), (std::vector<int32_t>{0, 1, 0, 1, 0}));
    // The on-the-fly assays (a tab the page does not offer) follow the survey shown.
    EXPECT_EQ(headers("table_onfly_survey"), (QStringList{"Method", "K", "U"}));
    EXPECT_EQ(rowCells("table_onfly_survey", 0), (QStringList{"KUTh", "1.2 +/- 0.30 %", "< 0.50 ppm"}));
    // Switching the format redraws the rows already shown as decimal degrees; the survey is not
    // selected again.
    w<QComboBox>("comboBox_gps_survey")->setCurrentIndex(1);
    EXPECT_EQ(cell("table_info_survey", 0, 5), "51.50000000");
    EXPECT_EQ(cell("table_info_survey", 0, 6), "-0.12000000");

    select("table_survey_records", 0);
    EXPECT_EQ(rows("table_info_survey"), 60) << "a count beyond the record's 60 points";
    EXPECT_EQ(slot(p, 0).channels, 60);
    // Survey 61 was stored without assays, and its table still has one row for each of the 60
    // points.
    EXPECT_EQ(rows("table_onfly_survey"), 60);
}

TEST_F(Vn8Survey, ExportWritesTheCsvWithGridPositionsAndTracksReadersTake)
{
    QSettings settings;
    settings.beginGroup("hz8-kml");
    settings.beginWriteArray("colors");
    // Two bands of gamma counts with a colour each: red from 0 to 119 and blue from 120 to 1000.
    // Point 2 of a walk has 120 counts, the first value of the second band, so the test also
    // covers the boundary.
    settings.setArrayIndex(0);
    settings.setValue("color", QColor(255, 0, 0));
    settings.setValue("min", 0);
    settings.setValue("max", 119);
    settings.setArrayIndex(1);
    settings.setValue("color", QColor(0, 0, 255));
    settings.setValue("min", 120);
    settings.setValue("max", 1000);
    settings.endArray();
    settings.endGroup();
    const QByteArray ogg = makeNote(0.2);
    ASSERT_FALSE(ogg.isEmpty());

    vn8::Survey a = walk(70, 6, 500);
    // Five segments are possible between six points. Point 5 without a position removes 4-5, and
    // point 3 without satellites removes 2-3 and 3-4. That leaves 0-1 and 1-2, the two placemarks
    // expected further down.
    a.points[5].position = {0, 0, 0, 0, 0}; // the last point without a position: the track stays
    a.points[3].position.satellites = 0;    // no segment to or from it
    vn8::Survey b = walk(71, 1);            // one point: no track
    vn8::Survey c = walk(72, 0);            // no points: no line, no track
    vn8::Survey d = walk(73, 3);
    // Latitude and longitude are still usable, so survey 63 keeps its track. Only the grid
    // conversion fails, and this is the one point that the message box counts.
    d.points[1].position.altitude = std::numeric_limits<double>::quiet_NaN(); // no grid position
    store([&](orvsim::HandheldStore &s) {
        vn8::addSurvey(s, 60, a);
        vn8::addSurvey(s, 61, b);
        vn8::addSurvey(s, 62, c);
        vn8::addSurvey(s, 63, d);
        orvsim::hz8::addNote(s, 502, bytes(ogg));
        orvsim::hz8::addNote(s, 504, bytes(ogg));
    });
    ASSERT_TRUE(open());
    testsupport::LogCapture log;
    const auto boxes = save("btn_save_survey", {"Ascending order"});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr("1 survey points could not be converted"));
    EXPECT_EQ(log.lines("DEVICES").count("Exporting all data to directory: " + surveyDir() + "/"), 1);

    const auto rows = csvRows(surveyDir() + "/survey.csv", ";");
    // The header, six points of survey 60, one of 61 and three of 63. Survey 62 has no points and
    // adds no row.
    ASSERT_EQ(rows.size(), 1 + 6 + 1 + 3);
    EXPECT_EQ(rows[0], (QStringList{"Record_ID",      "Time",         "Flags",         "Note id",     "Gamma Total",
                                    "GM total",       "Neutron",      "Dose",          "Dose unit",   "Dose rate ",
                                    "Dose rate unit", "Latitude",     "Longitude",     "Altitude",    "Satellites",
                                    "BNG Easting",    "BNG Northing", "BNG elevation", "GPS Quality", "GPS HDOP"}));
    for (const QStringList &r : rows) EXPECT_EQ(r.size(), 20);
    // Row 0 is the header and row 1 is point 0, so row 3 is point 2, two seconds after the start
    // of the survey.
    const QStringList &p2 = rows[3];
    EXPECT_EQ(p2.mid(0, 11), (QStringList{"60", "03/14/2019 13:50:11", "2", "502", "120", "5", "0", "0.50000", "nSv",
                                          "80.0000", "nSv/hr"}));
    EXPECT_EQ(p2[11], "51.50020000");
    EXPECT_EQ(p2[12], "-0.12020000");
    EXPECT_EQ(p2[13], "102.0");
    EXPECT_EQ(p2[14], "7");
    EXPECT_EQ(p2[18], "1");
    EXPECT_EQ(p2[19], "1.23");
    const QVector<double> grid = cs2cs(51.5002, -0.1202, 102);
    ASSERT_EQ(grid.size(), 3);
    // The reference values come from cs2cs, run on the same position. The elevation is allowed a
    // wider difference than easting and northing.
    EXPECT_NEAR(p2[15].toDouble(), grid[0], 0.001);
    EXPECT_NEAR(p2[16].toDouble(), grid[1], 0.001);
    EXPECT_NEAR(p2[17].toDouble(), grid[2], 0.01);
    // Row 6 is point 5 of survey 60. A point without a position is written with zeros in its
    // position columns, unlike row 9, whose position exists but cannot be converted and which
    // leaves the three grid columns empty.
    EXPECT_EQ(rows[6].mid(11, 9), (QStringList{"00.00000000", "00.00000000", "0", "0", "0", "0", "0", "0", "0"}))
        << "no position";
    EXPECT_EQ(rows[7][0], "61");
    EXPECT_EQ(rows[9][0], "63");
    EXPECT_EQ(rows[9].mid(15, 3), (QStringList{"", "", ""})) << "a point the grid cannot take";
    EXPECT_EQ(QDir(surveyDir()).entryList({"note_*.ogg"}, QDir::Files), (QStringList{"note_502.ogg", "note_504.ogg"}));

    // Tracks: survey 60 (its last point has no position) and 63; none for 61 and 62.
    EXPECT_EQ(QDir(surveyDir() + "/kml").entryList(QDir::Files),
              (QStringList{"gps_survey_id_60.kml", "gps_survey_id_63.kml"}));
    QString output;
    ASSERT_EQ(vn8test::runTool("xmllint", {"--noout", kml(60)}, &output), 0) << output.toStdString();
    const QString placemarks = "/*[local-name()='kml']/*[local-name()='Document']/*[local-name()='Placemark']";
    EXPECT_EQ(xpath(kml(60), "count(" + placemarks + ")"), "2") << "points 1 and 2 only";
    EXPECT_EQ(xpath(kml(60), "string(" + placemarks + "[2]/*[local-name()='name'])"), "Point 2");
    // Style names count the colour bands from 0, so the 120 counts of point 2 lead to the second
    // band, ColorPoint1.
    EXPECT_EQ(xpath(kml(60), "string(" + placemarks + "[2]/*[local-name()='styleUrl'])"), "#ColorPoint1");
    // KML writes colours as alpha, blue, green, red. ff0000ff is therefore fully opaque red, the
    // colour stored for the first band.
    EXPECT_EQ(xpath(kml(60), "string(/*[local-name()='kml']/*[local-name()='Document']/*[local-name()='Style'][2]"
                             "/*[local-name()='LineStyle']/*[local-name()='color'])"),
              "ff0000ff")
        << "the stored opacity is 100 % until one is saved";
    ASSERT_EQ(vn8test::runTool("ogrinfo", {"-ro", "-al", kml(60)}, &output), 0) << output.toStdString();
    EXPECT_EQ(output.count("LINESTRING"), 2) << output.toStdString();
    // The file is named after the record id, 60, while the text inside gives the survey's own
    // number, 70.
    EXPECT_THAT(output.toStdString(), HasSubstr("Survey Id: 70"));
}

TEST_F(Vn8Survey, AnEmptyListWritesAnEmptyCsvAndACancelLeavesOnlyWholeTracks)
{
    ASSERT_TRUE(open());
    testsupport::LogCapture log;
    save("btn_save_survey", {"Ascending order"});
    EXPECT_TRUE(QFile::exists(surveyDir() + "/survey.csv"));
    // With no surveys the file is created but stays empty, without even the header row.
    EXPECT_TRUE(vn8test::readAll(surveyDir() + "/survey.csv").isEmpty());
    EXPECT_TRUE(QDir(surveyDir() + "/kml").entryList(QDir::Files).isEmpty());

    for (uint32_t id = 1; id <= 4; ++id) store([&](orvsim::HandheldStore &s) { vn8::addSurvey(s, id, walk(id, 4)); });
    // Cancel as the second survey is written.
    int seen = 0;
    auto cancel = QObject::connect(page->frame()->progressDialog()->findChild<QProgressBar *>(),
                                   &QProgressBar::valueChanged, [&](int v) {
                                       // Counts progress values strictly between 0 and 100 and
                                       // presses the dialog's button at the second one. The count
                                       // goes on past 2, so the button is pressed once.
                                       if (v > 0 && v < 100 && ++seen == 2)
                                           page->frame()->progressDialog()->findChild<QPushButton *>()->click();
                                   });
    save("btn_save_survey", {"Ascending order"});
    // The handler refers to the local `seen`, so it is disconnected as soon as the export has
    // ended.
    QObject::disconnect(cancel);
    EXPECT_EQ(log.lines("DEVICES").count("Saving survey log canceled by user"), 1);
    // Hidden files are listed as well, so a partly written track left under a dotted name would
    // make the comparison fail.
    const QStringList tracks = QDir(surveyDir() + "/kml").entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(tracks, (QStringList{"gps_survey_id_1.kml", "gps_survey_id_2.kml"}));
    for (const QString &t : tracks) {
        QString output;
        EXPECT_EQ(vn8test::runTool("xmllint", {"--noout", surveyDir() + "/kml/" + t}, &output), 0) << t.toStdString();
    }
    const auto rows = csvRows(surveyDir() + "/survey.csv", ";");
    // Two surveys of four points each follow the header: the survey during which the cancel came
    // is written to its end, and surveys 3 and 4 are not begun.
    EXPECT_EQ(rows.size(), 1 + 8) << "the records written before the cancel";
    EXPECT_NE(vn8test::readAll(surveyDir() + "/survey.csv").right(1), "\"");
}

// ---- Alarms ------------------------------------------------------------------------

vn8::Alarm alarm(uint32_t time, uint32_t flags, int history, uint32_t note = 0)
{
    vn8::Alarm a;
    a.time = time;
    a.flags = flags;
    a.noteId = note;
    a.position = {0, 6, 51.5007, -0.1246, 18.5};
    // All five series get the same length, and entry k can be told from its neighbours: k = 1
    // gives 301, 4 + 1, 1, 0.25 and 95.5. A history of 0 leaves them empty.
    for (int k = 0; k < history; ++k) {
        a.gamma.push_back(300 + uint32_t(k));
        a.gm.push_back(4 + uint32_t(k));
        a.neutron.push_back(uint32_t(k % 3));
        a.dose.push_back(0.25f * float(k));
        a.doseRate.push_back(95.5f);
    }
    a.spectrum.channels = 1024;
    a.spectrum.fwhm = 712;
    a.spectrum.a[1] = 2.75f;
    // 4294967296 is 2 to the power of 32. A reader that kept just the low half would show 5 and 9
    // instead of the full times.
    a.spectrum.liveTime = 4294967296ull + 5; // beyond 32 bits
    a.spectrum.clockTime = 4294967296ull + 9;
    a.spectrum.counts.assign(1024, 2);
    return a;
}

class Vn8Alarms : public vn8test::ExportPage {};

TEST_F(Vn8Alarms, RowsInUtcAndTheViewWithItsSeriesAndPosition)
{
    // Both sizes are overstated on purpose: 600 history entries and 5000 channels, with counts for
    // 1024. The view has to cut them down to 240 and 1024.
    vn8::Alarm big = alarm(kT0 + 60, 0x0011, 600);
    big.spectrum.channels = 5000;
    big.position = {0, 0, 0, 0, 0};
    store([&](orvsim::HandheldStore &s) {
        vn8::addAlarm(s, 80, alarm(kT0, 0x1100, 4, 7));
        vn8::addAlarm(s, 81, big);
        vn8::addAlarm(s, 82, alarm(kT0 + 120, 0, 0));
    });
    ASSERT_TRUE(open());
    click("btn_read_alarms");
    EXPECT_THAT(column("table_alarms_records", 0), ElementsAre("82", "81", "80"));
    // The survey table shows the same kT0 as 13:50:09, its local time, 5 hours 45 minutes ahead of
    // the 08:05:09 shown here. An alarm time converted to local time would therefore be noticed.
    EXPECT_EQ(rowCells("table_alarms_records", 2),
              (QStringList{"80", "03/14/2019", "08:05:09", "", "DOSE LEVEL 1, DOSE RATE LEVEL 1"}));
    EXPECT_EQ(cell("table_alarms_records", 1, 4), "GAMMA LEVEL 1, NEUTRON LEVEL 1");
    EXPECT_EQ(cell("table_alarms_records", 0, 4), "");
    EXPECT_TRUE(playButton("table_alarms_records", 2, 3));
    EXPECT_FALSE(playButton("table_alarms_records", 1, 3));

    size_t from = requestCount();
    clickRow("table_alarms_records", 2);
    EXPECT_EQ(prepared(4, from).size(), 1u) << "one transfer per newly selected row";
    SpecPan *p = pan("layout_alarms");
    EXPECT_EQ(p->currentLayerId(), 0);
    // Slot 0 holds the spectrum, and slots 1 to 3 hold the gamma, GM and neutron histories.
    EXPECT_EQ(slot(p, 0).channels, 1024);
    EXPECT_EQ(counts(p, 1), (std::vector<int32_t>{300, 301, 302, 303}));
    EXPECT_EQ(counts(p, 2), (std::vector<int32_t>{4, 5, 6, 7}));
    EXPECT_EQ(counts(p, 3), (std::vector<int32_t>{0, 1, 2, 0}));
    // 0.5007 degrees is 30.042 minutes, and 0.042 minutes is 2.52 seconds.
    EXPECT_EQ(value("table_alarms_gps", "Latitude"), QString::fromUtf8("51\u00b030'2.52N"));
    EXPECT_EQ(value("table_alarms_gps", "Altitude"), "18.5");
    EXPECT_EQ(value("table_alarms_gps", "Satellites"), "6");
    EXPECT_EQ(value("table_alarms_gps", "WGS84 longitude"), "-0.12460000");
    from = requestCount();
    // Clicking another cell of the selected row must not fetch the alarm again, because the
    // selection has not moved to a new row.
    clickCell("table_alarms_records", 2, 4); // the same row again
    EXPECT_TRUE(prepared(4, from).empty());

    select("table_alarms_records", 1);
    EXPECT_EQ(slot(p, 0).channels, 1024) << "a channel count beyond the block";
    EXPECT_EQ(slot(p, 1).channels, 240) << "a history beyond the record's 240";
    // An alarm without a position shows a dash in the degrees row and a zero in the decimal row.
    EXPECT_EQ(value("table_alarms_gps", "Latitude"), "-");
    EXPECT_EQ(value("table_alarms_gps", "WGS84 latitude"), " 0.00000000");
    select("table_alarms_records", 0);
    EXPECT_EQ(slot(p, 1).channels, 120) << "no history: an empty slot";
}

TEST_F(Vn8Alarms, ExportWritesItsLinesSpectraAndNotesForEveryAlarm)
{
    const QByteArray ogg = makeNote(0.2);
    ASSERT_FALSE(ogg.isEmpty());
    vn8::Alarm bare = alarm(kT0 + 60, 0x0001, 0, 9);
    bare.spectrum.a[1] = 0; // no calibration: 0 3 0
    store([&](orvsim::HandheldStore &s) {
        vn8::addAlarm(s, 80, alarm(kT0, 0x1100, 3, 7));
        vn8::addAlarm(s, 81, bare);
        orvsim::hz8::addNote(s, 7, bytes(ogg));
        orvsim::hz8::addNote(s, 9, bytes(ogg));
    });
    ASSERT_TRUE(open());
    // The export runs twice into the same folder, with a comma and then with a semicolon. The
    // equal row counts prove that the second run replaces the first file instead of adding to it.
    for (int delimiter : {1, 0}) {
        QSettings().setValue("Application/Export/Delimiter", delimiter);
        QSettings().setValue("Application/Export/Date format", 1);
        EXPECT_TRUE(save("btn_save_alarms", {"Descending order"}).isEmpty());
        const auto rows = csvRows(root() + "/alarms/alarms.csv", delimiter ? "," : ";");
        // The header, one line for alarm 81, one for alarm 80 and three for the history of 80. An
        // alarm line carries the type and position with dashes for the counts, and a history line
        // is the other way round.
        ASSERT_EQ(rows.size(), 1 + 1 + 1 + 3);
        EXPECT_EQ(rows[0], (QStringList{"ID", "Time", "Type", "Note id", "Gamma Total", "GM total", "Neutron", "Dose",
                                        "Dose rate", "Latitude", "Longitude", "Altitude", "Satelittes"}));
        EXPECT_EQ(rows[1], (QStringList{"81", "14/03/2019 08:06:09", "1", "9", "-", "-", "-", "-", "-", "51.50070000",
                                        "-0.12460000", " 18.5", "6"}))
            << "UTC, the last id first";
        EXPECT_EQ(rows[2][0], "80");
        // Row 2 is alarm 80 itself and row 3 its first history entry, so row 4 is the entry k = 1.
        EXPECT_EQ(rows[4], (QStringList{"-", "-", "-", "-", "301", "5", "1", "0.25", "95.50", "-", "-", "-", "-"}));
    }
    const QString dir = root() + "/alarms";
    QString spc = QString::fromLatin1(vn8test::readAll(dir + "/spect_80.spc"));
    // The file begins with live time and clock time, then one count per line. 4294967296 + 5 is
    // 4294967301, so the time is written with all its 64 bits.
    EXPECT_TRUE(spc.startsWith("4294967301\n4294967305\n2\n")) << spc.left(40).toStdString();
    EXPECT_TRUE(spc.endsWith("\n2\n7.12 0.000000 2.750000 0.000000\n"));
    // Two time lines, 1024 counts and one calibration line, each ended by a line break, make 1027.
    EXPECT_EQ(spc.count('\n'), 2 + 1024 + 1);
    spc = QString::fromLatin1(vn8test::readAll(dir + "/spect_81.spc"));
    EXPECT_TRUE(spc.endsWith("\n7.12 0.000000 3.000000 0.000000\n")) << "an alarm without history and calibration";
    EXPECT_EQ(vn8test::readAll(dir + "/note_9.ogg"), ogg);
    QString info;
    EXPECT_EQ(vn8test::runTool("ogginfo", {dir + "/note_7.ogg"}, &info), 0) << info.toStdString();
}

// ---- Stabilisations and logs -------------------------------------------------------

orvsim::hz8::Stab stabilisation(uint32_t time, int32_t result, int32_t pattern)
{
    orvsim::hz8::Stab s;
    s.time = time;
    s.result = result;
    s.pattern = pattern;
    s.selectedPeak = 487.2f;
    s.foundPeak = 489.5f;
    s.hvOld = 712;
    s.hvNew = 715;
    s.gainOld = 1.0f;
    s.gainNew = 1.0125f;
    s.s1024.fwhm = 850;
    s.s1024.channels = 1024;
    s.s1024.counts.assign(1024, 3);
    // The count is more than the compressed spectrum can hold, and 1024 values are supplied, so
    // the view has to stop at 256 by itself.
    s.s256.channels = 300; // more than the compressed spectrum's 256
    s.s256.counts.assign(1024, 5);
    return s;
}

class Vn8Stab : public vn8test::ExportPage {};

TEST_F(Vn8Stab, ResultsAndPatternsGiveTheirTexts)
{
    // A pattern is a set of bits whose names are joined with "- ", from the lowest bit up: 0x21 is
    // bit 0 plus bit 5, and 0x1FF gives all nine names. A single 0x20 has a spelling of its own,
    // "stab TH". Unlisted values such as result 1 or pattern 0x800 give an empty text.
    const struct {
        int result, pattern;
        const char *resultText, *patternText;
    } cases[] = {{0, 0x20, "Ok", "stab TH"},
                 {-1, 0x21, "HV changed", "found U Th- stab Th"},
                 {-10, 0x400, "Restored gamma gain from backup", "stab FU"},
                 {-11, 0x800, "", ""},
                 {1, 0x1FF, "", "found U Th- found Th- found U- found CS- found K- stab Th- stab U- stab CS- stab K"}};
    for (const auto &c : cases) {
        QString result, pattern;
        VN8MK2Data::stabResults(c.result, c.pattern, result, pattern);
        EXPECT_EQ(result, c.resultText) << c.result;
        EXPECT_EQ(pattern, c.patternText) << c.pattern;
    }
}

TEST_F(Vn8Stab, RowsViewAndExportOfTheStabilisationLog)
{
    orvsim::hz8::Expanded x;
    // The record has 1500 counts although it claims 2000 channels, and the view has to show 1500.
    x.channels = 2000; // more than the record holds
    x.fwhm = 425;
    x.counts.assign(1500, 9);
    handheld([&](orvsim::HandheldState &h) {
        orvsim::hz8::addStab(h, 90, stabilisation(kT0, 0, 0x121), &x);
        orvsim::hz8::Expanded other = x;
        other.counts.assign(1500, 7);
        orvsim::hz8::addStab(h, 91, stabilisation(kT0 + 3600, -4, 0), &other);
    });
    ASSERT_TRUE(open());
    click("btn_read_stab");
    // The table rounds the gain to three decimals, so 1.0125 appears as 1.013, while the CSV file
    // keeps four.
    EXPECT_EQ(rowCells("table_stab_records", 1),
              (QStringList{"90", "03/14/2019", "13:50:09", "Ok", "found U Th- stab Th- stab K", "487.2", "489.5", "712",
                           "715", "1.000", "1.013"}));
    EXPECT_EQ(model("table_stab_records")->index(0, 10).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    size_t from = requestCount();
    clickCell("table_stab_records", 1, 5);
    EXPECT_EQ(prepared(9, from).size(), 1u) << "one transfer for the row, not one per cell";
    EXPECT_EQ(requests(8530, from).size(), 1u);
    // The expanded spectrum is asked for by entry id, sent as a 32-bit number with the low byte
    // first.
    EXPECT_EQ(requests(8530, from)[0].payload, (Bytes{90, 0, 0, 0}));
    SpecPan *p = pan("layout_stab");
    EXPECT_EQ(slot(p, 0).channels, 1024);
    EXPECT_FLOAT_EQ(slot(p, 0).fwhm, 8.5f);
    EXPECT_EQ(counts(p, 1), std::vector<int32_t>(256, 5)) << "256 of the compressed spectrum";
    EXPECT_FLOAT_EQ(slot(p, 1).fwhm, 8.5f);
    EXPECT_EQ(counts(p, 2), std::vector<int32_t>(1500, 9));
    EXPECT_FLOAT_EQ(slot(p, 2).fwhm, 4.25f);
    // Entry 91's expanded spectrum is refused: slot 2 shows none, not entry 90's.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8530});
    clickCell("table_stab_records", 0, 5);
    // The slot keeps its 1500 channels with zero counts, so neither the 9s of entry 90 nor the 7s
    // stored for entry 91 are left in it.
    EXPECT_EQ(counts(p, 2), std::vector<int32_t>(1500, 0));
    testsupport::LogCapture log;
    // Cut to 100 bytes, the record is too short to be read, so selecting the entry fails. The full
    // record is put back below, before the export.
    store([](orvsim::HandheldStore &s) { s.records[{9, 90}].resize(100); });
    select("table_stab_records", 1);
    EXPECT_EQ(log.lines("DEVICES").count("Error downloading stab log: NOT DOWNLOADED!"), 1);
    EXPECT_EQ(counts(p, 2), std::vector<int32_t>(1500, 0)) << "the panel as it was";

    store([&](orvsim::HandheldStore &s) {
        s.records[{9, 90}] = orvsim::hz8::stabRecord(stabilisation(kT0, 0, 0x121));
    });
    for (const QString &order : {QString("Ascending order"), QString("Descending order")}) {
        EXPECT_TRUE(save("btn_save_stab", {order}).isEmpty());
        const auto rows = csvRows(root() + "/stab/stab.csv", ";");
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0], (QStringList{"ID", "Time", "Result", "Pattern", "Selected peak", "Found peak", "HV old",
                                        "HV new", "Gain old", "Gain new"}));
        // Entry 90 is the older one, so it comes first in ascending order and last in descending
        // order.
        const QStringList first = order.startsWith("Asc") ? rows[1] : rows[2];
        EXPECT_EQ(first, (QStringList{"90", "03/14/2019 13:50:09", "Ok", "found U Th- stab Th- stab K", "487.2",
                                      "489.5", "712", "715", "1.0000", "1.0125"}));
    }
    // The export writes the table and no spectra, and the second run leaves no extra file behind.
    EXPECT_EQ(QDir(root() + "/stab").entryList(QDir::Files), QStringList{"stab.csv"});
}

class Vn8Logs : public vn8test::ExportPage {};

TEST_F(Vn8Logs, LogTextsStayInTheirFieldsAndComeBackWholeFromTheCsv)
{
    // 256 characters with no zero among them, to prove that a long text comes through the table
    // and the CSV file without being cut.
    const std::string full(256, 'x');
    store([&](orvsim::HandheldStore &s) {
        // The text holds the column separator and quotes, so it survives the CSV file only if the
        // field is quoted and its inner quotes are doubled.
        orvsim::hz8::addLog(s, 200, kT0, "Battery low; 18 %, \"check\"");
        orvsim::hz8::addLog(s, 201, kT0 + 61, full);
        orvsim::hz8::addLog(s, 202, kT0 + 122, "Device started");
        // The text starts at byte 24 of the record. Index 6 of "Device started" is the space, so
        // the zero ends the text at "Device", and the Z after it must not appear.
        s.records[{5, 202}][24 + 6] = 0; // bytes after the zero never show
        s.records[{5, 202}][24 + 7] = 'Z';
        orvsim::hz8::addCalibLog(s, 300, kT0, "Energy calibration: Cs-137 at 661.7 keV");
        orvsim::hz8::addCalibLog(s, 301, kT0 + 900, std::string("Gain \xb5 1.004"));
    });
    ASSERT_TRUE(open());
    click("btn_read_logs");
    EXPECT_THAT(column("table_logs_records", 3),
                ElementsAre("Device", QString::fromStdString(full), "Battery low; 18 %, \"check\""));
    EXPECT_EQ(cell("table_logs_records", 2, 2), "13:50:09");

    struct Case {
        QString answer;
        QStringList ids;
    } cases[] = {{"Descending order", {"202", "201", "200"}}, {"Ascending order", {"200", "201", "202"}}};
    for (const Case &c : cases) {
        EXPECT_TRUE(save("btn_save_logs", {c.answer}).isEmpty());
        const auto rows = csvRows(root() + "/logs.csv", ";");
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows[0], (QStringList{"ID", "Time", "Text"}));
        EXPECT_EQ((QStringList{rows[1][0], rows[2][0], rows[3][0]}), c.ids) << c.answer.toStdString();
    }
    // The ascending run was the last of the two, so this file lists id 200 first.
    const auto rows = csvRows(root() + "/logs.csv", ";");
    EXPECT_EQ(rows[1], (QStringList{"200", "03/14/2019 13:50:09", "Battery low; 18 %, \"check\""}));
    EXPECT_EQ(rows[2][2], QString::fromStdString(full));
    // A cancelled order question ends the export: nothing is written.
    ASSERT_TRUE(QFile::remove(root() + "/logs.csv"));
    EXPECT_TRUE(save("btn_save_logs", {testsupport::ModalDriver::kCancel}).isEmpty());
    EXPECT_FALSE(QFile::exists(root() + "/logs.csv"));

    // The calibration log: its page is not offered, its buttons still work; the last id first.
    click("btn_read_calib");
    EXPECT_THAT(column("table_calib_records", 3),
                ElementsAre(QString::fromLatin1("Gain \xb5 1.004"), "Energy calibration: Cs-137 at 661.7 keV"));
    const size_t from = requestCount();
    testsupport::ModalDriver driver;
    // The driver is given a folder and no answer about the order, since this export does not ask
    // for one.
    driver.files = {out()};
    click("btn_save_calib");
    EXPECT_TRUE(driver.boxes.isEmpty());
    EXPECT_TRUE(requests(8411, from).size() >= 3u);
    const auto calib = csvRows(root() + "/calib.csv", ";");
    ASSERT_EQ(calib.size(), 3);
    EXPECT_EQ(calib[0], (QStringList{"ID", "Time", "Calibration"}));
    // 900 s after 13:50:09 is 14:05:09. The byte 0xb5 is the micro sign in Latin-1, and it has to
    // come back from the CSV file as that same character.
    EXPECT_EQ(calib[1], (QStringList{"301", "03/14/2019 14:05:09", QString::fromLatin1("Gain \xb5 1.004")}));
    EXPECT_EQ(calib[2][0], "300");
}

} // namespace
