// The PL-2 surveys, alarms, stabilisation log and the system and calibration logs
// on a simulated PL-2, through the tab's own buttons: counts from the instrument
// clamped, the detail views, the exports read back by GDAL's CSV driver and
// Python's csv module, and the stabilisation file byte by byte.
#include "tests/instruments/pl2_records_fixture.h"

#include "spectrum/gps_coords.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "tests/instruments/note_recorder.h"
#include "tests/spectrum/qstring_print.h"

#include <QHeaderView>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using orvsim::Bytes;
using orvsim::pl2::Alarm;
using orvsim::pl2::Survey;
using orvsim::pl2::SurveySample;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

const uint32_t kT0 = 1700000000;  // 11/14/2023 22:13:20 UTC

// Values follow the sample index, so an expected row can be worked out by hand: sample 2 has gamma
// 102, neutrons 0, dose 0.50 and flags 2. The count travels apart from the samples, which lets a
// survey claim more or fewer samples than it carries. Callers with nothing to claim leave it at -1
// and get a survey of the samples given.
Survey walk(uint32_t time, int samples, int64_t count = -1)
{
    Survey s;
    s.time = time;
    s.count = count;
    for (int i = 0; i < samples; ++i) {
        SurveySample p;
        p.gamma = 100 + uint32_t(i);
        p.gm = 3;
        p.neutrons = uint32_t(i % 2);
        p.dose = 0.25f * float(i);
        p.doseRate = 1.5f;
        p.flags = uint32_t(i);
        // The first sample has no satellites and a zero position. The detail view shows dashes for
        // it, while the export still writes zeros.
        p.satellites = i == 0 ? 0 : 7;
        p.latitude = i == 0 ? 0.0f : 51.5f;
        // Negative zero is deliberate input here: the exported field must read 0.000000, so a
        // minus sign carried through the formatting would fail the comparison.
        p.longitude = i == 0 ? -0.0f : -0.125f;
        // The three altitudes have different widths. The table pads to four characters (" 5.3m")
        // and the file to five ("  5.3"), and 1234.5 is longer than both and must come out uncut.
        p.altitude = i == 0 ? 0.0f : i == 1 ? 5.3f : 1234.5f;
        s.samples.push_back(p);
    }
    return s;
}

// The five level series get the same length, one entry a sample, while count may claim another
// number. Gamma starts at 300, so sample 239 holds 539.
Alarm alarm(uint32_t time, uint32_t bits, int samples, int64_t count = -1)
{
    Alarm a;
    a.time = time;
    a.bits = bits;
    a.count = count;
    a.satellites = 6;
    // Latitude is exactly zero although six satellites are reported, so the GPS table has to treat
    // each coordinate by itself: latitude becomes a dash and longitude 2.5 is still shown.
    a.latitude = 0.0f;
    a.longitude = 2.5f;
    a.altitude = 12.5f;
    for (int i = 0; i < samples; ++i) {
        a.gamma.push_back(300 + uint32_t(i));
        a.gm.push_back(4);
        a.neutrons.push_back(uint32_t(i % 3));
        a.dose.push_back(0.5f);
        a.doseRate.push_back(2.25f);
    }
    return a;
}

class Pl2Logs : public pl2test::Pl2Records {
protected:
    // GDAL's CSV driver: the feature count and the fields each feature has set.
    static bool ogrFields(const QString &path, int *features, QList<int> *fields)
    {
        QString out;
        // A tool that fails ends the check here, with the output parameters untouched, so callers
        // assert on the result before they look at the counts.
        if (storedpagetest::runTool("ogrinfo", {"-ro", "-al", "CSV:" + path}, &out) != 0) return false;
        *features = -1;
        // The list is emptied and the count set to -1 first, so a report without a count line
        // cannot pass for a file with zero features.
        fields->clear();
        // An OGRFeature line opens a new counter, and the indented lines with ") = " after it add
        // to that counter. The isEmpty test keeps layer lines that come before the first feature
        // from reaching last() on an empty list.
        for (const QString &line : out.split('\n')) {
            if (line.startsWith("Feature Count: ")) *features = line.mid(15).toInt();
            if (line.startsWith("OGRFeature(")) fields->append(0);
            else if (!fields->isEmpty() && line.startsWith("  ") && line.contains(") = ")) ++fields->last();
        }
        return true;
    }
    // Python's csv module: the number of rows and the fields of each.
    static QString csvRows(const QString &path)
    {
        QString out;
        // Opening with newline='' leaves line breaks to the csv module, which a quoted text with a
        // break inside needs. The script prints the number of rows, the fields of each row and the
        // third field of the last row, such as "4 [3, 3, 3, 3] a;b".
        storedpagetest::runTool("python3",
                             {"-c",
                              "import csv, sys\n"
                              "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), delimiter=';'))\n"
                              "print(len(rows), [len(r) for r in rows], rows[-1][2] if rows else '')\n",
                              path},
                             &out);
        return out.trimmed();
    }
    // Each test gets its own directory, so files exported by one test cannot satisfy the checks of
    // another.
    testsupport::TempDir dir;
};

TEST_F(Pl2Logs, SurveySampleCountsAreClampedAndTheDetailShowsEverySample)
{
    // The five surveys cover the claims that matter: one sample too many, zero in spite of three
    // samples, far too many, a correct one with a note, and a negative one.
    ASSERT_TRUE(openWith(
        [](orvsim::HandheldStore &s) {
            orvsim::pl2::addSurvey(s, 20, walk(kT0, 60, 61));
            orvsim::pl2::addSurvey(s, 21, walk(kT0 + 100, 3, 0));
            orvsim::pl2::addSurvey(s, 22, walk(kT0 + 200, 60, 100000));
            Survey noted = walk(kT0 + 300, 3);
            noted.samples[1].noteId = 5;
            orvsim::pl2::addSurvey(s, 23, noted);
            orvsim::pl2::addSurvey(s, 24, walk(kT0 + 400, 3, -1));
            // A count of -1 given to walk does not reach the instrument's record as -1, so the
            // bytes are built here and the count at offset 8 is overwritten with FF FF FF FF. The
            // replacement comes after addSurvey, which would otherwise put its own record under
            // the same key.
            Bytes negative = orvsim::pl2::surveyRecord(walk(kT0 + 400, 3));
            orvsim::putU32(negative, 8, uint32_t(-1));
            s.records[{P11_KIND_SURVEY, 24}] = negative;
            orvsim::pl2::addNote(s, 5, orvsim::pl2::sampleNote());
        },
        "tab_survey"));
    EXPECT_TRUE(press("btn_read_survey").isEmpty());
    EXPECT_THAT(column("table_survey_records", 0), ElementsAre("24", "23", "22", "21", "20"));
    EXPECT_FALSE(w<QTableView>("table_survey_records")->horizontalHeader()->stretchLastSection());
    // Rows run from the highest id down, so row 4 is survey 20 and row 0 is survey 24. The claims
    // 61 and 100000 both end at 60 samples, and the claims 0 and -1 end at none.
    const struct {
        int row;
        int samples;
    } cases[] = {{4, 60}, {2, 60}, {0, 0}, {3, 0}, {1, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        clickRow("table_survey_records", c.row);
        EXPECT_EQ(rows("table_info_survey"), c.samples);
        const TGraphSpectrum &g = page()->surveyPanel()->graph->spect[0];
        // A survey without samples still leaves a series of 60 channels, so the graph has a width
        // to draw; the table beside it is empty.
        EXPECT_EQ(g.channels, c.samples ? c.samples : 60);
        if (c.samples) {
            // The last point ties the graph to the samples: with 60 of them, index 59 must hold
            // 159. A series shifted by one would fail here even with the right length.
            EXPECT_EQ(g.data[c.samples - 1], int32_t(100 + c.samples - 1));
        }
    }
    EXPECT_EQ(table("table_info_survey")[0],
              (QStringList{"22:18:20", "100", "3", "0", "0.00", "1.50", "-", "-", "-", "-", "0", ""}));
    // Samples are one second apart, so the second row reads 22:18:21 for a survey that starts at
    // 22:18:20.
    EXPECT_EQ(table("table_info_survey")[1],
              (QStringList{"22:18:21", "101", "3", "1", "0.25", "1.50", formatGpsCoords(51.5, 1),
                           formatGpsCoords(-0.125, 0), " 5.3m", "7", "1", ""}));
    EXPECT_EQ(cell("table_info_survey", 2, 8), "1234.5m");
    // Only the sample with a note id gets a button in the last column, and the row before it must
    // have none.
    EXPECT_NE(indexWidget("table_info_survey", 1, 11), nullptr);
    EXPECT_EQ(indexWidget("table_info_survey", 0, 11), nullptr);
    testsupport::NoteRecorder recorder;
    QTest::mouseClick(qobject_cast<QPushButton *>(indexWidget("table_info_survey", 1, 11)), Qt::LeftButton);
    EXPECT_EQ(recorder.played.size(), 1u);
}

TEST_F(Pl2Logs, SurveyExportHasThirteenFieldsALineAndTheNotes)
{
    ASSERT_FALSE(orvsim::pl2::sampleNote().empty()) << "sox and oggenc make the note";
    ASSERT_TRUE(openWith(
        [](orvsim::HandheldStore &s) {
            orvsim::pl2::addSurvey(s, 20, walk(kT0, 3));
            // This survey claims no samples and so adds no line to the file, although it is in the
            // list between the two others.
            orvsim::pl2::addSurvey(s, 21, walk(kT0 + 100, 2, 0));
            orvsim::pl2::addNote(s, 5, orvsim::pl2::sampleNote());
            Survey noted = walk(kT0 + 300, 2);
            noted.samples[1].noteId = 5;
            orvsim::pl2::addSurvey(s, 22, noted);
        },
        "tab_survey"));
    EXPECT_TRUE(press("btn_save_survey", {q(dir.path())}).isEmpty());
    const QString root = q(dir.path()) + "/pl2_2345/survey/";
    const QStringList lines = QString::fromUtf8(bytes(root + "survey.dat")).split('\n');
    // Seven parts are the header, two samples of survey 22, three of survey 20 and the empty piece
    // after the final line break. Surveys are written newest first, but the samples inside one
    // keep their order in time, so lines[5] is the last sample of survey 20.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "ID;Time;Flags;Note id;Gamma Total;GM total;Neutron;Dose;Dose rate;Latitude;Longitude;"
                        "Altitude;Satelittes");
    EXPECT_EQ(lines[1], "22;11/14/2023 22:18:20;0;0;100;3;0;0.00;1.50;0.000000;0.000000;  0.0;0");
    EXPECT_EQ(lines[2], "22;11/14/2023 22:18:21;1;5;101;3;1;0.25;1.50;51.500000;-0.125000;  5.3;7");
    EXPECT_EQ(lines[5], "20;11/14/2023 22:13:22;2;0;102;3;0;0.50;1.50;51.500000;-0.125000;1234.5;7");
    int features = 0;
    QList<int> fields;
    ASSERT_TRUE(ogrFields(root + "survey.dat", &features, &fields));
    EXPECT_EQ(features, 5);
    // Equal field counts show that no value brought a separator of its own and that zero values
    // still fill their columns.
    EXPECT_EQ(fields, QList<int>({13, 13, 13, 13, 13}));
    EXPECT_EQ(bytes(root + "note_5.ogg"), bytes(orvsim::pl2::sampleNote()));
    QString out;
    EXPECT_EQ(storedpagetest::runTool("ogginfo", {root + "note_5.ogg"}, &out), 0) << out.toStdString();

    // An id list that does not arrive is told in the survey's own words, on reading and exporting.
    testsupport::LogCapture log;
    for (const char *button : {"btn_read_survey", "btn_save_survey"}) {
        SCOPED_TRACE(button);
        // The fault has no requests to let pass, so it hits the first 8411 request after the
        // press, which is the id list. The export must fetch the list itself for the message to
        // appear on the second button too.
        sim->addFault({orvsim::FaultKind::Refuse, 1, 8411, 0});
        press(button, {q(dir.path())});
        EXPECT_EQ(log.lines("DEVICES").filter("Download survey indices failed!").size(), 1);
        // Clearing the log makes the second button prove its own message instead of finding the
        // one from the first.
        log.clear();
    }
    EXPECT_EQ(rows("table_survey_records"), 0);
}

TEST_F(Pl2Logs, AlarmsListTheirLevelsInOrderAndExportARecordLineAndItsSamples)
{
    ASSERT_FALSE(orvsim::pl2::sampleNote().empty()) << "sox and oggenc make the note";
    ASSERT_TRUE(openWith(
        [](orvsim::HandheldStore &s) {
            // The bits F00F set the four gamma levels (bits 0 to 3) and the four dose levels (bits
            // 12 to 15). In 00011101, bit 8 gives the dose rate level, and bit 16 adds no text, as
            // alarm 32 with that bit alone shows.
            Alarm a = alarm(kT0, 0x0000F00Fu, 240, 241);
            a.noteId = 5;
            orvsim::pl2::addAlarm(s, 30, a);
            orvsim::pl2::addAlarm(s, 31, alarm(kT0 + 60, 0x00011101u, 2));
            orvsim::pl2::addAlarm(s, 32, alarm(kT0 + 120, 0x00010000u, 0));
            orvsim::pl2::addNote(s, 5, orvsim::pl2::sampleNote());
        },
        "tab_alarms"));
    EXPECT_TRUE(press("btn_read_alarms").isEmpty());
    // The texts come in the order gamma, dose, dose rate, which is not the bit order: dose rate
    // level 1 is bit 8 and dose level 1 is bit 12.
    EXPECT_EQ(column("table_alarms_records", 4),
              (QStringList{"", "GAMMA LEVEL 1, DOSE LEVEL 1, DOSE RATE LEVEL 1",
                           "GAMMA LEVEL 1, GAMMA LEVEL 2, GAMMA LEVEL 3, GAMMA LEVEL 4, DOSE LEVEL 1, DOSE LEVEL 2, "
                           "DOSE LEVEL 3, DOSE LEVEL 4"}));
    EXPECT_NE(indexWidget("table_alarms_records", 2, 3), nullptr);
    EXPECT_EQ(indexWidget("table_alarms_records", 1, 3), nullptr);

    clickRow("table_alarms_records", 2);
    const TGraphSpectrum &g = page()->alarmPanel()->graph->spect[1];
    EXPECT_EQ(g.channels, 240) << "241 claimed, 240 held";
    // The gamma series must end at 300 + 239 = 539, which shows that the cut dropped the claimed
    // extra sample and not a real one.
    EXPECT_EQ(page()->alarmPanel()->graph->spect[0].data[239], 539);
    EXPECT_EQ(table("table_alarms_gps"), (QList<QStringList>{{"Latitude", "-"},
                                                             {"Longitude", formatGpsCoords(2.5, 0)},
                                                             {"Altitude", "12.5"},
                                                             {"Satellites", "6"}}));
    clickRow("table_alarms_records", 0);
    EXPECT_EQ(page()->alarmPanel()->graph->spect[0].channels, 120) << "no samples: an empty series";

    EXPECT_TRUE(press("btn_save_alarms", {q(dir.path())}).isEmpty());
    const QString root = q(dir.path()) + "/pl2_2345/alarms/";
    const QStringList lines = QString::fromUtf8(bytes(root + "alarms.dat")).split('\n');
    // The sum follows the file: header, record 32 without samples, record 31 with two, record 30
    // with 240, and the empty piece after the last line break, 247 in all.
    ASSERT_EQ(lines.size(), 1 + 1 + 1 + 2 + 1 + 240 + 1);
    EXPECT_EQ(lines[1], "32;11/14/2023 22:15:20;65536;0;-;-;-;-;-;0.000000;2.500000; 12.5;6");
    // Record and sample lines share one header, so each fills the columns it has no value for with
    // dashes. That keeps thirteen fields on both kinds of line.
    EXPECT_EQ(lines[3], "-;-;-;-;300;4;0;0.50;2.25;-;-;-;-");
    EXPECT_EQ(lines[5], "30;11/14/2023 22:13:20;61455;5;-;-;-;-;-;0.000000;2.500000; 12.5;6");
    int features = 0;
    QList<int> fields;
    ASSERT_TRUE(ogrFields(root + "alarms.dat", &features, &fields));
    // Three record lines and 242 sample lines make 245; the reader takes the header as field names
    // and does not count it.
    EXPECT_EQ(features, 245);
    EXPECT_EQ(fields, QVector<int>(245, 13).toList());
    EXPECT_EQ(bytes(root + "note_5.ogg"), bytes(orvsim::pl2::sampleNote()));
}

// ---- Stabilisation log -------------------------------------------------------------------

class Pl2Stab : public Pl2Logs {
protected:
    // 1 Jan 2023, a Sunday, at midnight UTC, then a Monday noon.
    static const uint32_t kSunday = 1672531200, kMonday = 1672574400 + 86400;
    bool openStab()
    {
        return openWith(
            [](orvsim::HandheldStore &s) {
                // Bit 5 goes with ENABLED and bits 9 to 18 with one event text each. 0220 is
                // therefore enabled with the first event, and 7FE20 is enabled with all ten. Entry
                // 42 has both bits of entry 40 but must not show STABLE; its third value is -1
                // where entry 40 has 5.
                orvsim::pl2::addStab(s, 40, {kSunday, 0x0220u, 5});
                orvsim::pl2::addStab(s, 41, {kMonday + 5, 0x0u, 6});
                orvsim::pl2::addStab(s, 42, {kMonday + 61, 0x7FE20u, -1});
            },
            "tab");
    }
    // A copy of the record as the simulator holds it, for comparing the exported data with its
    // source.
    Bytes entry(uint32_t id)
    {
        Bytes b;
        store([&](orvsim::HandheldStore &s) { b = s.records[{P11_KIND_STAB, id}]; });
        return b;
    }
    // Reads a little-endian signed word. The uint8_t casts matter because a plain char may be
    // negative: 2023 is stored as E7 07, and a sign-extended E7 would overwrite the high byte.
    static int16_t word(const QByteArray &f, int at) { return int16_t(uint8_t(f[at]) | uint8_t(f[at + 1]) << 8); }
};

TEST_F(Pl2Stab, TheLogShowsStatesAndEventsAndRetriesAnEntry)
{
    ASSERT_TRUE(openStab());
    // The last number lets two requests pass, the id list and entry 42, so the refusal lands on
    // entry 41.
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8411, 0, 2});  // entry 41's first try
    const size_t from = mark();
    EXPECT_TRUE(press("btn_read_stab").isEmpty());
    // Entry 41 appears twice because it is asked for again at once, before entry 40, so the retry
    // does not disturb the order of the table.
    EXPECT_THAT(prepared(P11_KIND_STAB, from), ElementsAre(42u, 41u, 41u, 40u));
    EXPECT_EQ(table("table_stab_records"),
              (QList<QStringList>{
                  {"42", "01/02/2023", "12:01:01", "ENABLED", "",
                   " Gain Changed by USER,  Gain Changed by Temp Estimation,  Gain Changed by Natural Background "
                   "Fitting,  Gain Changed due to Cs-137 Source Presence, Stabilization Disabled, Stabilization "
                   "Enabled,  HV changed by Cs Calibration Procedure,  HV Changed by USER,  HV Calibration Started,  "
                   "HV Calibration Stoped by User, "},
                  {"41", "01/02/2023", "12:00:05", "DISABLED", "", ""},
                  {"40", "01/01/2023", "00:00:00", "ENABLED", "STABLE", " Gain Changed by USER, "}}));
    EXPECT_THAT(centred("table_stab_records", 0), ElementsAre(true, true, true, true, true, false));
}

TEST_F(Pl2Stab, TheFileHoldsTheHeaderAndOneRecordAnEntryByteForByte)
{
    ASSERT_TRUE(openStab());
    edit([](orvsim::Instrument &in) {
        // Seven letters are put where the export takes a five-character field, to show that the
        // text is cut and does not run into the field behind it.
        Bytes v = orvsim::pl2Versions("2.13");
        std::memcpy(v.data() + 128, "ABCDEFG", 7);
        orvsim::handheldState(in).records[8001] = v;
    });
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8411, 0, 2});  // entry 41's first try; the second arrives
    const QString path = q(dir.file("stab.dat"));
    testsupport::ModalDriver driver;
    driver.files = {path};
    w<QPushButton>("btn_save_stab")->click();
    EXPECT_EQ(driver.offered, QStringList{"PL-2_stab.dat"});
    EXPECT_THAT(driver.fileFilters, ElementsAre("stab file (*.dat)"));
    EXPECT_TRUE(driver.boxes.isEmpty());
    const QByteArray f = bytes(path);
    // The header has 139 bytes (8 + 2 + 5 + 6 + 5 + 5 + 108). Each record has 3856: eight words of
    // time, 16 bytes, and 3840 bytes of data.
    ASSERT_EQ(f.size(), 139 + 3 * 3856);
    EXPECT_EQ(f.left(8), QByteArray::fromHex("425701000004100F"));
    EXPECT_EQ(word(f, 8), 3);
    EXPECT_EQ(f.mid(10, 5), QByteArray("-\0\0\0\0", 5));
    EXPECT_EQ(f.mid(15, 6), QByteArray("2345\0\0", 6));
    // The field is filled to its last byte, so it has no terminating zero. The neighbouring fields
    // show the other case, a short text padded with zeros.
    EXPECT_EQ(f.mid(21, 5), QByteArray("ABCDE"));
    EXPECT_EQ(f.mid(26, 5), QByteArray("-\0\0\0\0", 5));
    EXPECT_EQ(f.mid(31, 108), QByteArray(108, '\0'));
    // The words are year, month, day of the week, day, hour, minute, second and a zero. Monday is
    // 1 and Sunday is 7, not 0, which is why one entry lies on a Sunday.
    const struct {
        uint32_t id;
        int16_t words[8];
    } records[] = {{42, {2023, 1, 1, 2, 12, 1, 1, 0}}, {41, {2023, 1, 1, 2, 12, 0, 5, 0}}, {40, {2023, 1, 7, 1, 0, 0, 0, 0}}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(records[r].id);
        const int at = 139 + r * 3856;
        for (int k = 0; k < 8; ++k) EXPECT_EQ(word(f, at + 2 * k), records[r].words[k]) << k;
        const Bytes e = entry(records[r].id);
        // The data is copied unchanged from offset 24 of the instrument's record and follows the
        // 16 bytes of time.
        EXPECT_EQ(f.mid(at + 16, 3840), QByteArray(reinterpret_cast<const char *>(e.data()) + 24, 3840));
    }
}

TEST_F(Pl2Stab, AnEntryAlwaysRefusedIsLeftOutAndTheCountFollows)
{
    ASSERT_TRUE(openStab());
    // Three requests pass, the list and entries 42 and 41, and the next three are refused. That
    // uses up the tries for entry 40, so the export gives it up.
    sim->addFault({orvsim::FaultKind::Refuse, 3, 8411, 0, 3});  // every try of entry 40
    testsupport::LogCapture log;
    const QString path = q(dir.file("PL-2_stab.dat"));
    const QStringList boxes = press("btn_save_stab", {path});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].toStdString(),
                HasSubstr("1 of 3 stabilization log records were not exported: the instrument refused it."));
    EXPECT_TRUE(log.lines("DEVICES").contains("Retrieving stab log error"));
    const QByteArray f = bytes(path);
    ASSERT_EQ(f.size(), 139 + 2 * 3856);
    // The header must count the records written, not the ids listed, or a reader would look for a
    // third record beyond the end of the file.
    EXPECT_EQ(word(f, 8), 2);

    // An empty log: the header alone. A cancelled dialog writes nothing.
    store([](orvsim::HandheldStore &s) { s.lists[P11_LIST_STAB].clear(); });
    // The earlier file is removed first, so the 139 bytes read below can only come from the new
    // export.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(press("btn_save_stab", {path}).isEmpty());
    EXPECT_EQ(bytes(path).size(), 139);
    QFile::remove(path);
    press("btn_save_stab", {QString()});
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(Pl2Stab, ACancelKeepsAWholeFileOfTheEntriesSoFarAndAFailedWriteLeavesNone)
{
    ASSERT_TRUE(openStab());
    const QString path = q(dir.file("PL-2_stab.dat"));
    // The count and the length are compared with each other and not with a fixed number, because
    // the moment the cancel takes effect may vary. With one record written the file has 139 + 3856
    // = 3995 bytes.
    cancelAfterRecord(1);
    press("btn_save_stab", {path});
    const QByteArray f = bytes(path);
    ASSERT_GE(f.size(), 139);
    const int written = word(f, 8);
    EXPECT_LT(written, 3) << "the cancel ended the run";
    EXPECT_EQ(f.size(), 139 + written * 3856) << "the count says what the file holds";
    // The hook is taken out so that the next export fails because of its path and not because of
    // another cancel.
    store([](orvsim::HandheldStore &s) { s.on_record = nullptr; });

    // The directory does not exist, so the file cannot be created there.
    const QString nowhere = q(dir.path()) + "/missing/PL-2_stab.dat";
    const QStringList boxes = press("btn_save_stab", {nowhere});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes[0].toStdString(), HasSubstr("Could not write the file"));
    EXPECT_FALSE(QFile::exists(nowhere));
}

// ---- System and calibration logs ---------------------------------------------------------

TEST_F(Pl2Logs, LogTextsStayOneFieldInBothLogs)
{
    // The mode is stored before the page is opened, so the page starts out with the Master's
    // rights.
    SessionSettings::setValue(Permissions::SESSION_KEY, int(Permissions::MASTER));
    // The text field holds 256 characters. The entry built from this is six longer, and "beyond"
    // must be missing from the table.
    const std::string full(256, 'z');
    ASSERT_TRUE(openWith(
        [&](orvsim::HandheldStore &s) {
            // The texts hold what could split a record: the separator, a line break and, in the
            // calibration log, quotes together with a separator.
            orvsim::pl2::addLog(s, 50, kT0, "a;b");
            orvsim::pl2::addLog(s, 51, kT0 + 1, "x\ny");
            orvsim::pl2::addLog(s, 52, kT0 + 2, full + "beyond");
            orvsim::pl2::addCalibLog(s, 60, kT0 + 3, "say \"cal\"; done");
            orvsim::pl2::addCalibLog(s, 61, kT0 + 4, "Cs-137 at 220.4");
        },
        "tab_logs"));
    EXPECT_TRUE(press("btn_read_logs").isEmpty());
    EXPECT_EQ(table("table_logs_records"), (QList<QStringList>{{"52", "11/14/2023", "22:13:22", QString::fromStdString(full)},
                                                               {"51", "11/14/2023", "22:13:21", "x\ny"},
                                                               {"50", "11/14/2023", "22:13:20", "a;b"}}));
    EXPECT_TRUE(press("btn_save_logs", {q(dir.path())}).isEmpty());
    // One header and three records give four rows of three fields, although the file has more line
    // breaks than that. The last row is the oldest entry, and its semicolon is still inside the
    // text.
    EXPECT_EQ(csvRows(q(dir.path()) + "/pl2_2345/logs.dat"), "4 [3, 3, 3, 3] a;b");
    EXPECT_EQ(QString::fromUtf8(bytes(q(dir.path()) + "/pl2_2345/logs.dat")).section('\n', 0, 0), "ID;Time;Text");

    showTab("tab_4");
    EXPECT_TRUE(press("btn_read_calib").isEmpty());
    EXPECT_EQ(table("table_calib_records"), (QList<QStringList>{{"61", "11/14/2023", "22:13:24", "Cs-137 at 220.4"},
                                                                {"60", "11/14/2023", "22:13:23", "say \"cal\"; done"}}));
    EXPECT_TRUE(press("btn_save_calib", {q(dir.path())}).isEmpty());
    // Only the text that needs it is quoted, with its inner quotes doubled; the plain one is
    // written bare.
    EXPECT_EQ(QString::fromUtf8(bytes(q(dir.path()) + "/pl2_2345/calib.dat")),
              "ID;Time;Calibration\n61;11/14/2023 22:13:24;Cs-137 at 220.4\n"
              "60;11/14/2023 22:13:23;\"say \"\"cal\"\"; done\"\n");
}

} // namespace
