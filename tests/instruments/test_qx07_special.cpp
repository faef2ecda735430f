// QX-07 boreholes, induced-polarisation and three-frequency measurements as the
// views and the export read them, and the export's names, over payloads the
// simulator's builders lay out.
#include "instruments/common/storeddata/settling.h"
#include "instruments/qx07/qx07_3f.h"
#include "instruments/qx07/qx07_borehole.h"
#include "instruments/qx07/qx07_export.h"
#include "instruments/qx07/qx07_ip.h"
#include "instruments/qx07/qx07_record.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_qx07.h"
#include "tests/support/temp_dir.h"

#include <QByteArray>
#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using orvsim::Bytes;
using orvsim::qx07::RecordBuilder;
using qx07::Form;
using qx07::View;
using ::testing::ElementsAre;

// The size is passed explicitly because payloads hold zero bytes, which would end a plain C string
// early. The bytes are copied, so the result does not depend on the vector it came from.
QByteArray bytes(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())); }

// Only the values are set; the rest of the measurement keeps the builder's defaults, so the cases
// below differ in their readings alone.
orvsim::qx07::Measurement readings(std::vector<float> v)
{
    orvsim::qx07::Measurement m;
    m.values = std::move(v);
    return m;
}

// Texts are compared character by character, spacing included, because the two forms of one name
// do not always space alike.
TEST(Qx07Names, ExportNamesFilePartsAndFrequencies)
{
    // The column first is the name that opens a list and following the one appended to it, which
    // is why it brings its own comma. Type 3 has two spaces before 1kHz when first and one when
    // following; type 24 has its double space before PIN only when following. The last two rows
    // are types without a name: they give empty texts and a frequency of 0.
    const struct {
        int type;
        const char *first, *following, *part;
        int kHz;
    } cases[] = {
        {0, "MEAS SUSC 1kHz", ", MEAS SUSC 1kHz", "meas_susc_1khz", 1},
        {3, "MEAS COND  1kHz", ", MEAS COND 1kHz", "meas_cond_1khz", 1},
        {5, "MEAS COND 100kHz", ", MEAS COND 100kHz", "meas_cond_100khz", 100},
        {7, "SCANNER SUSC 10kHz", ", SCANNER SUSC 10kHz", "scanner_susc_10khz", 10},
        {9, "SCANNER COND  1kHz", ", SCANNER COND 1kHz", "scanner_cond_1khz", 1},
        {21, "MEAS COND  1kHz PIN", ", MEAS COND 1kHz PIN", "meas_cond_1khz_pin", 1},
        {24, "SCANNER SUSC 1kHz PIN", ", SCANNER SUSC 1kHz  PIN", "scanner_susc_1khz_pin", 1},
        {28, "SCANNER COND 10kHz PIN", ", SCANNER COND 10kHz PIN", "scanner_cond_10khz_pin", 10},
        {44, "MEAS COND  1kHz 3F", ", MEAS COND 1kHz 3F", "meas_cond_1khz_3f", 1},
        {43, "MEAS SUSC 100kHz 3F", ", MEAS SUSC 100kHz 3F", "meas_susc_100khz_3f", 100},
        {12, "", "", "", 0},
        {47, "", "", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(qx07::exportName(c.type, true), c.first);
        EXPECT_EQ(qx07::exportName(c.type, false), c.following);
        EXPECT_EQ(qx07::fileNamePart(c.type), c.part);
        EXPECT_EQ(qx07::frequencyOf(c.type), c.kHz);
    }
    // The first argument goes with the drive: 93 gives 0: and 94 gives 2:. The 42 becomes part of
    // the folder name and the next number the file name, with c behind it in the sequence call.
    EXPECT_EQ(qx07::entryFileName(93, 42, 3), "0:/meas/b_42/3");
    EXPECT_EQ(qx07::sequenceFileName(94, 42, 7, true), "2:/meas/f_42/7c");
}

// The numbering lives in one ExportFiles object and depends on the order of the claims: the first
// claim gets its name unchanged, the second gets _2 and the third _3. Asking twice for the same
// path is therefore not a harmless query but takes another name.
TEST(Qx07Names, OneExportNumbersASecondFileOfOneName)
{
    storeddata::RunFiles run;
    qx07::ExportFiles files(run);
    EXPECT_EQ(files.claim("/x/qx07_7_meas_susc_1khz.csv"), "/x/qx07_7_meas_susc_1khz.csv");
    // The doubled slash still names the same file, so this counts as the second claim and comes
    // back with a single slash. Compared as plain text, the two paths would pass as different and
    // one export would write over its own file.
    EXPECT_EQ(files.claim("/x//qx07_7_meas_susc_1khz.csv"), "/x/qx07_7_meas_susc_1khz_2.csv");
    EXPECT_EQ(files.claim("/x/qx07_7_meas_susc_1khz.csv"), "/x/qx07_7_meas_susc_1khz_3.csv");
    // The depth contains a dot too. The number has to go before the last dot, giving 2.00m_2.csv,
    // and not after the 2 of the depth.
    EXPECT_EQ(files.claim("/x/b/qx07_meas_cond_1khz_2.00m.csv"), "/x/b/qx07_meas_cond_1khz_2.00m.csv");
    EXPECT_EQ(files.claim("/x/b/qx07_meas_cond_1khz_2.00m.csv"), "/x/b/qx07_meas_cond_1khz_2.00m_2.csv");
    // A name without an extension gets the number at its very end.
    EXPECT_EQ(files.claim("/x/3freq_9"), "/x/3freq_9");
    EXPECT_EQ(files.claim("/x/3freq_9"), "/x/3freq_9_2");
}

// The check has to tell a record that ends exactly on a block boundary from one that ends inside a
// block, for both storage forms.
TEST(Qx07Walk, ARecordCutShortIsTold)
{
    const Bytes whole = RecordBuilder(1).discrete(0, readings({1})).gps(1, 2, 3).fatfs();
    std::map<int32_t, Bytes> media;
    const Bytes circle = RecordBuilder(1).discrete(0, readings({1})).gps(1, 2, 3).circle(media, 1);
    // The first 28 bytes are the record header alone; a record without blocks is complete, so that
    // case is not cut. One byte missing from the last payload is enough to be cut, and so are 10
    // stray bytes, fewer than the 28 of a block header. A negative length must also end the walk
    // as cut, since following it would lead backwards.
    const struct {
        const char *what;
        QByteArray record;
        Form form;
        bool cut;
    } cases[] = {
        {"whole", bytes(whole), Form::FatFs, false},
        {"whole circle buffer", bytes(circle), Form::CircleBuffer, false},
        {"header only", bytes(whole).left(28), Form::FatFs, false},
        {"last payload cut", bytes(whole).left(int(whole.size()) - 1), Form::FatFs, true},
        {"a partial block header", bytes(whole) + QByteArray(10, 0), Form::FatFs, true},
        {"negative length", bytes(RecordBuilder(1).block(9, Bytes(8), -8).fatfs()), Form::FatFs, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qx07::cutShort(View(c.record), c.form), c.cut);
    }
}

// Channels are laid out by frequency first: type 0, susceptibility at 1 kHz, is column 1, type 3,
// conductivity at 1 kHz, is column 2, and type 1 follows as column 3. Scanner type 9 shares column
// 2 with type 3, as both are conductivity at 1 kHz. A type without a column gives -1, which a
// caller must check before using it as an index.
TEST(Qx07Borehole, ChannelsUnitsAndCells)
{
    EXPECT_EQ(qx07::boreholeColumn(0), 1);
    EXPECT_EQ(qx07::boreholeColumn(3), 2);
    EXPECT_EQ(qx07::boreholeColumn(1), 3);
    EXPECT_EQ(qx07::boreholeColumn(23), 12);
    EXPECT_EQ(qx07::boreholeColumn(9), 2) << "a scanner entry belongs to its channel";
    EXPECT_EQ(qx07::boreholeColumn(41), -1) << "no three-frequency channel in a borehole";
    EXPECT_EQ(qx07::boreholeColumnHeader(1), "Susceptibility 1kHz");
    EXPECT_EQ(qx07::boreholeColumnHeader(10), "Conductivity 10kHz PIN");
    EXPECT_EQ(qx07::boreholeUnit(2, 1), "CGI");
    EXPECT_EQ(qx07::boreholeUnit(22, 1), "Ohm.m");
    EXPECT_EQ(qx07::boreholeScannerText(7), "Susc 10 khz");
    EXPECT_EQ(qx07::boreholeScannerText(29), "Cond 100 khz Pin");
    // The depth is padded on the left to nine characters, while the short form has no padding.
    EXPECT_EQ(qx07::depthCell(1.5f), "     1.50");
    EXPECT_EQ(qx07::shortDepth(12.5f), "12.50");
    // The spread is the sample deviation, dividing by n - 1. For 0.25 and 0.5 the mean is 0.375,
    // the squared distances add up to 0.03125, and the root of that over 1 is 0.1768; dividing by
    // n would give 0.1250.
    EXPECT_EQ(qx07::boreholeDiscreteCell(View(bytes(orvsim::qx07::discretePayload(readings({0.25f, 0.5f})))), 0),
              "0.3750 +/- 0.1768 10-3SI");
    // With a single reading n - 1 is zero, so the deviation is reported as 0 instead of a failed
    // division.
    EXPECT_EQ(qx07::boreholeDiscreteCell(View(bytes(orvsim::qx07::discretePayload(readings({5})))), 3),
              "5.0000 +/- 0.0000 S/m");
    // The sign turns into the letter and the fraction into minutes: -1.5 becomes 1 degree 30
    // minutes south, and -2.25 becomes 2 degrees 15 minutes west.
    EXPECT_EQ(qx07::boreholeGpsCell(View(bytes(orvsim::qx07::gpsPayload(-1.5f, -2.25f, 230.5f)))),
              "LAT:1°30'0.00S LON:2°15'0.00W ALT:230.5m");
}

// Walks the record from its start and stops at the first match. A type the record lacks gives a
// default-constructed block, with no other sign of failure, so callers pass a type they know is
// there. It reads the FatFs form only.
qx07::Block firstBlock(const QByteArray &record, int type)
{
    qx07::BlockWalk w{View(record), Form::FatFs};
    qx07::Block b;
    while (w.next(b))
        if (b.type == type) return b;
    return qx07::Block();
}

TEST(Qx07Borehole, TypeThirtyEntriesAreTheBlocksTheRecordHolds)
{
    // The entries are deliberately not in order of depth: 1.5, 0.75, 2.0. Index 1 must give the
    // entry at 0.75, which shows that entries keep the order of the record.
    orvsim::qx07::Borehole b;
    b.name = "B1";
    b.depthUnit = 1;
    b.entries = {{1.5f, 0, orvsim::qx07::discretePayload(readings({1}))},
                 {0.75f, 15, Bytes(40, 'j')},
                 {2.0f, 16, orvsim::qx07::boreholeTextPayload("deep")}};
    // The offsets checked below follow from this layout: 28 bytes of record header, 28 of block
    // header, then the payload with its position table at 8092, four bytes an entry. Entry 1
    // therefore has its position at 28 + 28 + 8092 + 4 = 8152. The block after the borehole shows
    // that the last entry is read without relying on the end of the record.
    const QByteArray record = bytes(RecordBuilder(3).borehole(b).gps(1, 1, 1).fatfs());
    const qx07::Borehole bh = qx07::Borehole::inRecord(View(record), firstBlock(record, 30));
    EXPECT_EQ(bh.count(), 3);
    EXPECT_EQ(bh.header().name, "B1");
    EXPECT_TRUE(bh.header().feet);
    qx07::BoreholeEntry e;
    ASSERT_TRUE(bh.entry(1, &e, true));
    EXPECT_EQ(e.kind, qx07::EntryKind::Picture);
    EXPECT_EQ(e.depth, 0.75f);
    EXPECT_EQ(e.bytes, QByteArray(40, 'j'));
    // Where the position table says the entry lies.
    EXPECT_EQ(e.at, qint64(orvsim::le::get32(Bytes(record.begin(), record.end()), 28 + 28 + 8092 + 4)));
    ASSERT_TRUE(bh.entry(2, &e, false));
    // The text starts after the first four bytes of the entry's payload.
    EXPECT_EQ(View(e.bytes).text(4, 255), "deep");

    // A count beyond the entries the record holds: those past the end cannot be read.
    b.count = 5000;
    const QByteArray cut = bytes(RecordBuilder(3).borehole(b).fatfs());
    const qx07::Borehole big = qx07::Borehole::inRecord(View(cut), firstBlock(cut, 30));
    // The declared 5000 is limited to 1000, but that is still far more than the three entries
    // present. The count is thus only an upper bound, and a reader must go by the result of
    // entry().
    EXPECT_EQ(big.count(), 1000);
    EXPECT_TRUE(big.entry(2, &e, false));
    // Index 3 is below the count but has no entry behind it, 999 is the last index the count
    // admits, and 1000 lies just outside it. Each must fail without reading past the record.
    EXPECT_FALSE(big.entry(3, &e, false));
    EXPECT_FALSE(big.entry(999, &e, false));
    EXPECT_FALSE(big.entry(1000, &e, false));
}

// The payload holds raw units and the tables choose the unit shown. Seconds become milliseconds or
// microseconds, so 0.0125 reads 12.50 ms and 0.0005 reads 500 us, and a voltage of 12500 reads
// 12.5 V.
TEST(Qx07Ip, TheViewsTablesFollowThePayload)
{
    orvsim::qx07::Ip p;
    p.mx = 12.25f;
    p.mxError = 0.125f;
    // Small enough that general number formatting would print an exponent; the table must show a
    // plain 0.
    p.mxFit = 0.0000001f;
    p.mxFitError = 0.5f;
    p.totalTau = 0.0125f;
    p.resistance = 150.25f;
    p.resistivity = 999.96f;
    p.voltage = 12500;
    p.current = 1000;
    p.deltaT = 0.0005f;
    p.measureTime = 500;
    p.stacks = 4;
    p.sampleDiameter = 4.5f;
    p.sampleLength = 10;
    p.inchUnits = 1;
    p.halfCore = 1;
    p.t0 = 0.0005f;
    p.windowTime = {0.001f, 0.002f};
    p.windowValue = {5, 4.5f};
    p.proMode = 1;
    p.tau[0] = 0.00125f;
    p.exponent[1] = 1.5f;
    p.mUser = 3;
    p.userWindow1 = 10;
    p.userWindow2 = 20;
    const qx07::IpMeasurement ip = qx07::ipMeasurement(View(bytes(orvsim::qx07::ipPayload(p))));
    const QList<QStringList> standard = qx07::ipStandardRows(ip);
    ASSERT_EQ(standard.size(), 13);
    QStringList values;
    // Only the value column is collected; the labels stand in r[0].
    for (const QStringList &r : standard) values << r[1];
    EXPECT_THAT(values, ElementsAre("12.25 +/- 0.125 mV/V", "0 +/- 0.5 mV/V ", "12.50 ms", "150.3 ohm", "999.96 ohm.m",
                                    "12.5 V", "1000 uA", "500 us", "500 ms", "4", "4.5 inch", "10 inch", "Yes"));
    EXPECT_EQ(standard[11][0], "Sample Lenght");
    EXPECT_THAT(qx07::ipWindowRows(ip),
                ElementsAre(QStringList{"Delay time", "0.5 ms", ""}, QStringList{"Window count", "2", ""},
                            QStringList{"Windows 1", "1 ms", "5 mV/V"}, QStringList{"Windows 2", "2 ms", "4.5 mV/V"}));
    const QList<QStringList> pro = qx07::ipProModeRows(ip);
    ASSERT_EQ(pro.size(), 9);
    EXPECT_EQ(pro[0], (QStringList{"Tau 1", "1.2 ms"}));
    EXPECT_EQ(pro[4], (QStringList{"Exponent B", "1.5"}));
    EXPECT_EQ(pro[6], (QStringList{"M user", "3.00 mV/V"}));
    EXPECT_EQ(pro[8], (QStringList{"User Window 2", "20 ms"}));
    // The view still shows 1000 as 1000 uA above and has changed to mA by 1500. The export changes
    // over already at 1000, so the two cannot share one formatting rule.
    p.current = 1500;
    EXPECT_EQ(qx07::ipStandardRows(qx07::ipMeasurement(View(bytes(orvsim::qx07::ipPayload(p)))))[6][1], "1.5 mA");
}

// Fields are addressed by position, so adding or moving one shifts the indexes below and must be
// matched in the titles.
TEST(Qx07Ip, ExportFieldsScaleAndSayNotAvailable)
{
    orvsim::qx07::Ip p;
    qx07::Header h;
    h.id = 8;
    h.year = 2024;
    h.month = 5;
    h.day = 18;
    h.hour = 9;
    h.minute = 5;
    h.second = 7;
    // Captures by reference and lays the payload out anew on each call, so a change to p takes
    // effect with the next fields().
    const auto fields = [&] {
        return qx07::ipExportFields(qx07::ipMeasurement(View(bytes(orvsim::qx07::ipPayload(p)))), h);
    };
    QStringList f = fields();
    ASSERT_EQ(f.size(), 28);
    // Titles and fields must be equal in number, or the columns of the exported table no longer
    // line up.
    ASSERT_EQ(qx07::ipExportTitles().size(), 28);
    EXPECT_EQ(f[1], "18.05.2024");
    EXPECT_EQ(f[2], "09:05:7");
    // Without Pro Mode, a fit or a chargeability the fields say so.
    for (int i : {3, 4, 5, 6, 12, 13, 14, 15, 16, 17}) EXPECT_EQ(f[i], "n/a") << i;
    EXPECT_EQ(f[7], "n/a") << "no resistivity";
    // Zero is not treated alike everywhere: a zero current is a value and prints 0, a zero
    // resistivity prints n/a, and a sample length left unset prints a dash.
    EXPECT_EQ(f[10], "0");
    EXPECT_EQ(f[18], "-");

    // The prefix is chosen from the unrounded value: 999.96 is below 1000, so it stays without a k
    // and only then rounds to 1000.0. The other rows sit on or beside the limits: 999 stays in uA
    // while 1000 is 1 mA, 0.001 s is already 1 ms, and a zero time falls into the microseconds.
    const struct {
        uint32_t current;
        float resistivity, resistance, deltaT;
        const char *currentText, *resistivityText, *resistanceText, *deltaText;
    } cases[] = {
        {1500, 999.96f, 5, 0.0005f, "1.5 mA", "1000.0", "5.0", "500 us"},
        {1000, 1500, 1500, 0.002f, "1 mA", "1.5k", "1.5k", "2 ms"},
        {999, 2500000, 2500000, 0.001f, "999 uA", "2.5M", "2.5M", "1 ms"},
        {1, 5, 0.5f, 0, "1 uA", "5.0", "0.5", "0 us"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.currentText);
        p.current = c.current;
        p.resistivity = c.resistivity;
        p.resistance = c.resistance;
        p.deltaT = c.deltaT;
        f = fields();
        EXPECT_EQ(f[10], c.currentText);
        EXPECT_EQ(f[7], c.resistivityText);
        EXPECT_EQ(f[8], c.resistanceText);
        EXPECT_EQ(f[23], c.deltaText);
    }
    // With Pro Mode set, the fields that said n/a fill up. The time constants go from seconds to
    // milliseconds, 0.1 giving 100, and without inch units the sample length is given in cm.
    p.proMode = 1;
    p.mx = 12.25f;
    p.mxError = 0.125f;
    p.tau[0] = 0.001f;
    p.tau[2] = 0.1f;
    p.exponent[0] = 0.5f;
    p.sampleLength = 10.5f;
    f = fields();
    EXPECT_EQ(f[4], "12.25 +/- 0.125");
    EXPECT_EQ(f[12], " 1");
    EXPECT_EQ(f[14], "100");
    EXPECT_EQ(f[15], "0.5");
    EXPECT_EQ(f[18], "10.5 cm");
    EXPECT_EQ(f[26], "Yes");
}

TEST(Qx07Ip, TheCurveIsTheDecayInPercentOfTheLevelBeforeTheDrop)
{
    // In the first row 990 and 980 average to the level 985, the opening 1000 being left out, and
    // the curve starts at 900. If the drop follows at once, the first sample is the level: 500 of
    // 1000 is 50. A sample above the level gives 0, not a negative or a value over 100. Without a
    // drop the level is the undivided sum after the first sample, 100 + 100 = 200, so each sample
    // gives 50. One sample leaves an empty sum, and a zero level must give 0 rather than a
    // division by zero.
    const struct {
        const char *what;
        std::vector<uint16_t> raw;
        std::vector<float> curve;
    } cases[] = {
        {"the example", {1000, 990, 980, 900, 500}, {100.0f * 900 / 985, 100.0f * 500 / 985}},
        {"no sample before the drop", {1000, 500, 250}, {50, 25}},
        {"a sample above the level", {1000, 1000, 900, 1100}, {90, 0}},
        {"no drop: the level is the sum", {100, 100, 100}, {50, 50, 50}},
        {"a flat zero", {0, 0, 0}, {0, 0, 0}},
        {"one sample", {500}, {0}},
        {"none", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        orvsim::qx07::Ip p;
        p.raw = c.raw;
        const QVector<float> curve = qx07::ipCurve(qx07::ipMeasurement(View(bytes(orvsim::qx07::ipPayload(p)))));
        ASSERT_EQ(curve.size(), int(c.curve.size()));
        for (int i = 0; i < curve.size(); ++i) {
            EXPECT_TRUE(std::isfinite(curve[i]));
            EXPECT_NEAR(curve[i], c.curve[i], 0.001);
        }
    }
}

// The counts in a payload are claims by the instrument. Each is limited twice: by a fixed maximum
// and by the bytes that arrived.
TEST(Qx07Ip, CountsStayInsideThePayload)
{
    orvsim::qx07::Ip p;
    p.raw = {1, 2, 3};
    p.dataLength = 100000;
    p.windowCount = 60000;
    Bytes payload = orvsim::qx07::ipPayload(p);
    qx07::IpMeasurement ip = qx07::ipMeasurement(View(bytes(payload)));
    EXPECT_EQ(ip.raw.size(), 3) << "no more samples than the payload holds";
    EXPECT_EQ(ip.windowTime.size(), 100);
    // A payload of the fixed part's first 700 bytes holds 100 window times but
    // only the first three values.
    payload.resize(700);
    ip = qx07::ipMeasurement(View(bytes(payload)));
    // Times and values are shown in pairs, so the shorter of the two arrays decides. The samples
    // lie beyond the 700 bytes, hence none are left.
    EXPECT_EQ(ip.windowTime.size(), 3);
    EXPECT_TRUE(ip.raw.isEmpty());
    // The work area ends at 16000 samples.
    p.raw.assign(17000, 7);
    // Drops the false count of 100000, so that the payload declares the samples it carries and the
    // fixed maximum is the only limit at work.
    p.dataLength.reset();
    EXPECT_EQ(qx07::ipMeasurement(View(bytes(orvsim::qx07::ipPayload(p)))).raw.size(), 16000);
}

orvsim::qx07::Sequence3f sequence(uint16_t kind, std::vector<float> values, std::vector<uint16_t> states = {})
{
    orvsim::qx07::Sequence3f s;
    s.kind = kind;
    s.values = std::move(values);
    s.states = std::move(states);
    return s;
}

// Kinds are taken in groups of group, each group making one row. With group 2 the five kinds split
// into 33 and 36 for 10 kHz, 50 and 50 for no row, and 37 alone for 100 kHz; an incomplete last
// group still counts. With a count of 4 the 37 falls away, and its row with it.
TEST(Qx07ThreeFrequency, HeaderRowsAndClamps)
{
    orvsim::qx07::ThreeFrequency t;
    t.group = 2;
    t.count = 5;
    t.kinds = {33, 36, 50, 50, 37};
    qx07::ThreeFHeader h = qx07::threeFHeader(View(bytes(orvsim::qx07::threeFrequencyHeader(t))));
    EXPECT_EQ(h.count, 5);
    // Two rows; the group of other kinds gives none, so the next group moves up.
    EXPECT_EQ(qx07::rowLabels(h), (QStringList{"10 kHz", "100 kHz"}));
    t.count = 4;
    EXPECT_EQ(qx07::rowLabels(qx07::threeFHeader(View(bytes(orvsim::qx07::threeFrequencyHeader(t))))),
              (QStringList{"10 kHz"}));
    t.count = 700;
    h = qx07::threeFHeader(View(bytes(orvsim::qx07::threeFrequencyHeader(t))));
    // A declared 700 is limited to 600 kinds.
    EXPECT_EQ(h.count, 600);
    // A header part that arrived short holds the kinds it holds.
    h = qx07::threeFHeader(View(bytes(orvsim::qx07::threeFrequencyHeader(t)).left(68 + 2 * 10 + 1)));
    // The kinds start at byte 68 and take two bytes each. The part holds 68 + 20 + 1 bytes, so ten
    // are whole and the odd byte is dropped.
    EXPECT_EQ(h.count, 10);
    // A group size of zero cannot divide the kinds into rows, so the result is empty instead of a
    // division by zero.
    t.group = 0;
    EXPECT_TRUE(qx07::rowLabels(qx07::threeFHeader(View(bytes(orvsim::qx07::threeFrequencyHeader(t))))).isEmpty());
}

TEST(Qx07ThreeFrequency, SequencesGiveWhatTheyHold)
{
    orvsim::qx07::Sequence3f s = sequence(35, {1, 2, 3, 4, 5}, {0, 0, 3, 3, 0});
    s.diffs = {-1, -2, -3, -4, -5};
    // Needs more than 32 bits: cut down to them, this value would be 0, so a narrower field on the
    // way would show at once.
    s.base = int64_t(1) << 40;
    // Three positions for five samples. A position counts only if it is complete; a zero altitude
    // or a zero latitude turns all three cells into dashes.
    s.gps = {{49.5f, 16.25f, 230}, {49.5f, 16.25f, 0}, {0, 16.25f, 230}};
    Bytes part = orvsim::qx07::sequencePayload(s);
    const Bytes gps = orvsim::qx07::sequenceGpsPayload(s);
    // In a transferred part the positions follow directly behind the sequence, so the order of
    // this append matters.
    part.insert(part.end(), gps.begin(), gps.end());
    qx07::Sequence3f q = qx07::sequenceFromPart(35, View(bytes(part)));
    ASSERT_EQ(q.samples.size(), 5);
    EXPECT_EQ(q.base, int64_t(1) << 40);
    EXPECT_EQ(q.samples[4].diff, -5);
    // The marks stand where the state changes: 3 begins at index 2 and ends at index 4.
    EXPECT_THAT(qx07::stateMarks(q), ElementsAre(2, 4));
    EXPECT_THAT(qx07::gpsCells3f(q.samples[0]), ElementsAre("49°30'0.00N", "16°15'0.00E", " 230m"));
    EXPECT_THAT(qx07::gpsCells3f(q.samples[1]), ElementsAre("-", "-", "-")) << "a zero altitude";
    EXPECT_THAT(qx07::gpsCells3f(q.samples[2]), ElementsAre("-", "-", "-"));
    EXPECT_EQ(qx07::stateText(7, "Zero end"), "Zero end");

    // Cut inside the differences: the samples whose difference arrived; no positions.
    q = qx07::sequenceFromPart(35, View(bytes(part).left(3224 + 8 * 3)));
    // The differences start at byte 3224 with eight bytes each, so 3248 bytes hold three of them.
    // Values and states lie before that and are all there, yet a sample without its difference is
    // not given out.
    EXPECT_EQ(q.samples.size(), 3);
    EXPECT_FALSE(q.samples[0].gps);
    // A count above 510 is 510.
    s.count = 100000;
    q = qx07::sequenceFromPart(32, View(bytes(orvsim::qx07::sequencePayload(s))));
    EXPECT_EQ(q.samples.size(), 510);
    // A sequence starting invalid has no mark at 0.
    EXPECT_TRUE(qx07::stateMarks(qx07::sequenceFromPart(
                                     32, View(bytes(orvsim::qx07::sequencePayload(sequence(32, {1, 2}, {3, 3}))))))
                    .isEmpty());
}

TEST(Qx07ThreeFrequency, FileBlocksAndRowFiles)
{
    orvsim::qx07::Sequence3f s = sequence(32, {0.5f, 0.25f, 0.125f}, {0, 3, 0});
    s.base = 1000;
    s.diffs = {10, 20, 30};
    s.gps = {{49.5f, 16.25f, 230}, {49.5f, 16.25f, 0}};
    orvsim::qx07::Sequence3f c = sequence(35, {1.5f, 2.5f}, {1, 2});
    c.base = 2000;
    c.diffs = {-5, -6};
    // A file of a header the reader does not know, the sequence and its positions.
    Bytes file(28, 0);
    // Only the type is written into these headers and all other bytes stay zero. The reader must
    // therefore know the payload size of types 32 and 38 from the type itself, and must step over
    // type 99 by its 28 header bytes alone.
    orvsim::le::put32(file, 0, 99);
    Bytes header(28, 0);
    orvsim::le::put32(header, 0, 32);
    file.insert(file.end(), header.begin(), header.end());
    Bytes p = orvsim::qx07::sequencePayload(s);
    file.insert(file.end(), p.begin(), p.end());
    orvsim::le::put32(header, 0, 38);
    file.insert(file.end(), header.begin(), header.end());
    p = orvsim::qx07::sequenceGpsPayload(s);
    file.insert(file.end(), p.begin(), p.end());
    const QVector<qx07::FileBlock3f> blocks = qx07::sequenceFileBlocks(View(bytes(file)));
    // The unknown type is passed over, not returned, and does not stop the blocks behind it from
    // being found.
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].type, 32);
    EXPECT_EQ(blocks[1].type, 38);
    const QVector<qx07::Sequence3f> susc = qx07::sequencesOfFile(View(bytes(file)));
    // Two blocks make one sequence: the positions of type 38 are joined to the sequence before
    // them.
    ASSERT_EQ(susc.size(), 1);
    const qx07::Sequence3f cond = qx07::sequenceFromPart(35, View(bytes(orvsim::qx07::sequencePayload(c))));

    // The susceptibility has three samples and the conductivity two, so two lines are written.
    // With both present the trigger comes from the susceptibility states 0 and 3, not from 1 and
    // 2. The base is repeated on each line, and a zero altitude is written as it is, unlike in the
    // view, which shows dashes.
    EXPECT_EQ(qx07::rowFileText(9, 1, "1", &susc[0], &cond, ";").toStdString(),
              "Record_ID;9\nRow;1\nFrequency;1 kHz\n\n"
              "Index;Susc - Freq base;Susc - Freq diff;Cond - Amp base;Cond - Ampl diff;Susc;Cond;Trigger;Latitude;"
              "Longitude;Altitude\n"
              "1;1000;10;2000;-5;0.5;1.500000000;0;49.50000000;16.25000000;230;\n"
              "2;1000;20;2000;-6;0.25;2.500000000;3;49.50000000;16.25000000;0;\n");
    // A row with only a conductivity sequence: its trigger, and no positions it lacks.
    EXPECT_EQ(qx07::rowFileText(9, 2, "1", nullptr, &cond, ",").toStdString(),
              "Record_ID,9\nRow,2\nFrequency,1 kHz\n\n"
              "Index,Susc - Freq base,Susc - Freq diff,Cond - Amp base,Cond - Ampl diff,Susc,Cond,Trigger,Latitude,"
              "Longitude,Altitude\n"
              "1,,,2000,-5,,1.500000000,1,,,,\n2,,,2000,-6,,2.500000000,2,,,,\n");
    // Without either sequence the file still has its head and column titles, but no data lines.
    EXPECT_THAT(qx07::rowFileText(9, 3, "", nullptr, nullptr, ";").toStdString(),
                ::testing::EndsWith("Longitude;Altitude\n"));
}

} // namespace
