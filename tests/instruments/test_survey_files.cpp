// The survey exports' shared files: the British National Grid converter against
// cs2cs with the same definitions, and the KML track as xmllint and ogrinfo read it.
#include "instruments/common/exports/bng_converter.h"
#include "instruments/common/exports/kml_track.h"
#include "tests/support/temp_dir.h"

#include <QColor>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using exports::BngConverter;
using exports::KmlTrack;

namespace {

using testing::HasSubstr;

// Runs an external program to its end and returns its exit code. It returns -1, with the output
// left untouched, if the program can't start or takes longer than 30 seconds. Stderr is merged
// into the output, so a failed check can show the tool's own message.
int tool(const QString &program, const QStringList &args, QString *output = nullptr, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!input.isEmpty()) p.write(input);
    // A tool that reads stdin until end of file, as cs2cs does, would wait for more input and run
    // into the timeout if the channel stayed open.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) return -1;
    if (output) *output = QString::fromUtf8(p.readAll());
    return p.exitCode();
}

struct Place {
    const char *name;
    double latitude, longitude;
    int altitude;
};

// cs2cs --3d over the points, each as "easting northing elevation".
QList<QVector<double>> cs2cs(const std::vector<Place> &places)
{
    // cs2cs takes longitude before latitude here, the reverse of the argument order of convert().
    // London becomes the line "-0.120000000 51.500000000 100".
    QByteArray input;
    for (const Place &p : places)
        input += QByteArray::number(p.longitude, 'f', 9) + ' ' + QByteArray::number(p.latitude, 'f', 9) + ' ' +
                 QByteArray::number(p.altitude) + '\n';
    // Four decimals resolve a tenth of a millimetre, finer than the 0.001 tolerance the results
    // are compared with.
    QStringList args{"--3d", "-f", "%.4f"};
    args << QString::fromLatin1(BngConverter::kWgs84).split(' ') << "+type=crs"
         << "+to" << QString::fromLatin1(BngConverter::kBritishNationalGrid).split(' ') << "+type=crs";
    QString out;
    QList<QVector<double>> rows;
    // A failed run gives no rows, which the caller must tell from a result by comparing the row
    // count with the number of places.
    if (tool("cs2cs", args, &out, input) != 0) return rows;
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts)) {
        QVector<double> v;
        // Text that is not a number becomes 0. As stderr is merged in, a warning line would count
        // as a row too and upset the row count.
        for (const QString &f : line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) v << f.toDouble();
        rows << v;
    }
    return rows;
}

TEST(BngConverter, MatchesCs2csWithTheSameDefinitionsWithinAMillimetre)
{
    const std::vector<Place> places = {{"London", 51.5, -0.12, 100},
                                       {"Edinburgh", 55.9533, -3.1883, 47},
                                       {"sea level, Plymouth", 50.3655, -4.1427, 0},
                                       {"below sea level, the Fens", 52.5326, 0.2601, -3},
                                       {"Land's End", 50.066, -5.714, 60},
                                       {"near the grid's edge, Shetland", 60.86, -0.88, 12},
                                       {"near the grid's edge, St Kilda", 57.81, -8.58, 370}};
    const QList<QVector<double>> expected = cs2cs(places);
    // Stops the test here when cs2cs is absent or fails; the loop below would otherwise index rows
    // that don't exist.
    ASSERT_EQ(expected.size(), int(places.size())) << "cs2cs runs";
    BngConverter bng;
    ASSERT_TRUE(bng.isValid()) << bng.error().toStdString();
    for (size_t i = 0; i < places.size(); ++i) {
        double e = 0, n = 0, h = 0;
        ASSERT_TRUE(bng.convert(places[i].latitude, places[i].longitude, places[i].altitude, &e, &n, &h))
            << places[i].name;
        ASSERT_EQ(expected[int(i)].size(), 3) << places[i].name;
        EXPECT_NEAR(e, expected[int(i)][0], 0.001) << places[i].name;
        EXPECT_NEAR(n, expected[int(i)][1], 0.001) << places[i].name;
        EXPECT_NEAR(h, expected[int(i)][2], 0.001) << places[i].name;
    }
    // The height goes through the datum shift.
    double e = 0, n = 0, h = 0;
    ASSERT_TRUE(bng.convert(51.5, -0.12, 100, &e, &n, &h));
    EXPECT_NEAR(e, 530591.1644, 0.0001);
    EXPECT_NEAR(n, 179571.0663, 0.0001);
    // The ellipsoidal height of 100 becomes 53.8973, about 46.1 lower. A conversion that handled
    // only the horizontal position would return 100 here.
    EXPECT_NEAR(h, 53.8973, 0.0001);
}

TEST(BngConverter, RefusesWhatItCannotConvertAndLeavesTheOutputs)
{
    BngConverter bng;
    // A latitude beyond the pole, a NaN and an infinity, so both coordinates are tried with a
    // value that can't be projected.
    const double none[][2] = {{95.0, -0.12}, {NAN, -0.12}, {51.5, INFINITY}};
    for (const auto &p : none) {
        // Three distinct presets, none a plausible result, so an output that was overwritten or
        // swapped on refusal shows up.
        double e = -1, n = -2, h = -3;
        EXPECT_FALSE(bng.convert(p[0], p[1], 0, &e, &n, &h)) << p[0] << " " << p[1];
        EXPECT_EQ(e, -1);
        EXPECT_EQ(n, -2);
        EXPECT_EQ(h, -3);
        EXPECT_FALSE(bng.error().isEmpty());
    }
    double e = 0;
    // The same converter is used again after three refusals. Easting alone is asked for: outputs
    // the caller doesn't need may be null.
    EXPECT_TRUE(bng.convert(51.5, -0.12, 0, &e, nullptr, nullptr)) << "one refusal does not spoil the next";

    BngConverter broken("+proj=nonsense", BngConverter::kBritishNationalGrid);
    EXPECT_FALSE(broken.isValid());
    // The error has to name the definition that failed, so the reader can tell which of the two
    // was wrong.
    EXPECT_THAT(broken.error().toStdString(), HasSubstr("+proj=nonsense"));
    EXPECT_FALSE(broken.convert(51.5, -0.12, 0, &e, nullptr, nullptr));
}

// Style::stored() reads QSettings, which outlive a single test. Clearing them before and after
// keeps one test's classes out of the next, and makes "nothing saved" a state a test can rely on.
class Kml : public testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }
    // Writes the layout that KmlTrack::Style::stored() reads back: an opacity in percent and an
    // array of colour classes, whose order matters because the first matching class wins.
    static void saveClasses(int opacity, const QVector<KmlColorClass> &classes)
    {
        QSettings s;
        s.beginGroup("hz8-kml");
        s.setValue("opacity", opacity);
        s.beginWriteArray("colors", classes.size());
        for (int i = 0; i < classes.size(); ++i) {
            s.setArrayIndex(i);
            s.setValue("color", classes[i].color);
            s.setValue("min", classes[i].min);
            s.setValue("max", classes[i].max);
        }
        s.endArray();
    }
    QString path(const char *name) const { return QString::fromStdString(tmp.file(name)); }
    // An unreadable file gives an empty string, so the substring checks fail instead of the
    // helper.
    QString text(const QString &file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    testsupport::TempDir tmp;
};

TEST_F(Kml, StylesComeFromTheSavedOpacityAndClasses)
{
    KmlTrack::Style unset = KmlTrack::Style::stored();
    EXPECT_EQ(unset.alpha, 255) << "100 % until an opacity is saved";
    EXPECT_EQ(unset.styleOf(150), "ColorPoint0");

    saveClasses(50, {{QColor(255, 128, 0), 0, 100}, {QColor(1, 2, 3), 100, 200}});
    const KmlTrack::Style style = KmlTrack::Style::stored();
    // 50 % of 255 is 127.5, rounded up to 128, which is the 80 at the front of each colour below.
    EXPECT_EQ(style.alpha, 128);
    const struct {
        uint32_t gamma;
        // Both bounds are inclusive and the first match wins: 100 lies in 0 to 100 and in 100 to
        // 200, and gets ColorPoint1. Values outside every class get ColorPoint0, and so does
        // 4000000000, which would not fit a signed 32-bit integer.
        const char *style;
    } cases[] = {{100, "ColorPoint1"},
                 {150, "ColorPoint2"},
                 {201, "ColorPoint0"},
                 {0, "ColorPoint1"},
                 {4000000000u, "ColorPoint0"}};
    for (const auto &c : cases) EXPECT_EQ(style.styleOf(c.gamma), c.style) << c.gamma;

    KmlTrack kml;
    ASSERT_TRUE(kml.open(path("a.kml"), "gps_survey_id_7.kml", style));
    kml.addSegment(1, 70, 150, {51.5, -0.12, 7}, {51.5001, -0.1199, 8});
    ASSERT_TRUE(kml.close());
    const QString t = text(path("a.kml"));
    EXPECT_THAT(t.toStdString(), HasSubstr("        <Style id=\"ColorPoint0\">\n            <LineStyle>\n"
                                           "                <color>80000000</color>\n"));
    // KML orders a colour as alpha, blue, green, red. QColor(255, 128, 0) at alpha 128 is
    // therefore 80 00 80 ff, and QColor(1, 2, 3) is 80 03 02 01.
    EXPECT_THAT(t.toStdString(), HasSubstr("<Style id=\"ColorPoint1\">\n            <LineStyle>\n"
                                           "                <color>800080ff</color>\n"));
    EXPECT_THAT(t.toStdString(), HasSubstr("<color>80030201</color>"));
    EXPECT_THAT(t.toStdString(), HasSubstr("        <Placemark>\n            <name>Point 1</name>\n"
                                           "            <description>Survey Id: 70\nGamma total:150</description>\n"
                                           "            <styleUrl>#ColorPoint2</styleUrl>\n"));
    // Longitude comes first, as KML requires, and the altitude is written as 0; the 7 and 8 given
    // with the points do not appear.
    EXPECT_THAT(t.toStdString(), HasSubstr("                   -0.120000000000,51.500000000000,0\n"
                                           "                   -0.119900000000,51.500100000000,0\n"));
    EXPECT_TRUE(t.endsWith("        </Placemark>\n    </Document>\n</kml>\n"));
}

TEST_F(Kml, SegmentsJoinOnlyPointsWithAPositionAndSatellites)
{
    const KmlTrack::Point good{51.5, -0.12, 7}, noSatellites{51.5, -0.12, 0}, noLatitude{0, -0.12, 7},
        noLongitude{51.5, 0, 7}, notANumber{NAN, -0.12, 7};
    EXPECT_TRUE(KmlTrack::joins(good, good));
    // Each unusable point is tried at either end. A latitude or longitude of exactly 0 counts as
    // no position, just like NaN.
    for (const KmlTrack::Point &p : {noSatellites, noLatitude, noLongitude, notANumber}) {
        EXPECT_FALSE(KmlTrack::joins(good, p));
        EXPECT_FALSE(KmlTrack::joins(p, good));
    }
}

TEST_F(Kml, TracksReadBackWithXmllintAndOgrinfoAndAFileNeedsASegment)
{
    KmlTrack kml;
    ASSERT_TRUE(kml.open(path("t.kml"), "gps_survey_id_9.kml", KmlTrack::Style::stored()));
    // Each segment starts where the one before ended: the first runs from 51.5000 to 51.5001, the
    // second on to 51.5002.
    for (int p = 1; p <= 5; ++p)
        kml.addSegment(p, 9, uint32_t(100 * p), {51.5 + 0.0001 * (p - 1), -0.12, 7}, {51.5 + 0.0001 * p, -0.12, 7});
    EXPECT_EQ(kml.segments(), 5);
    EXPECT_FALSE(QFile::exists(path("t.kml"))) << "nothing under its name before it is whole";
    ASSERT_TRUE(kml.close());
    QString out;
    EXPECT_EQ(tool("xmllint", {"--noout", path("t.kml")}, &out), 0) << out.toStdString();
    ASSERT_EQ(tool("ogrinfo", {"-ro", "-al", path("t.kml")}, &out), 0) << out.toStdString();
    EXPECT_EQ(out.count("LINESTRING"), 5) << out.toStdString();
    EXPECT_THAT(out.toStdString(), HasSubstr("Feature Count: 5"));

    // Without a segment no file remains, not even an older one of that name.
    KmlTrack empty;
    // The file finished above is still there, so this also shows that closing an empty track
    // succeeds and removes it.
    ASSERT_TRUE(empty.open(path("t.kml"), "gps_survey_id_9.kml", KmlTrack::Style::stored()));
    ASSERT_TRUE(empty.close());
    EXPECT_FALSE(QFile::exists(path("t.kml")));

    // A track that cannot be written is told.
    KmlTrack nowhere;
    // The directory "missing" is never created, so the failure has to come from open() itself.
    EXPECT_FALSE(nowhere.open(path("missing/t.kml"), "t.kml", KmlTrack::Style::stored()));
    EXPECT_FALSE(nowhere.error().isEmpty());
}

} // namespace
