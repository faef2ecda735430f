// QX-07 records read through the bounded reader: framing of both forms, the
// block walk, the list row, the detail pages' contents, the statistics and the
// firmware-version rules. Records come from the simulator's record builder.
#include "instruments/qx07/qx07_record.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_qx07.h"
#include "tests/support/temp_dir.h"

#include <QByteArray>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using orvsim::Bytes;
using orvsim::qx07::Measurement;
using orvsim::qx07::RecordBuilder;
using qx07::Form;

// The QByteArray constructor with pointer and length copies the data, so the result stays valid
// after a temporary Bytes argument is gone.
QByteArray bytes(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())); }

// A record in the form asked for; the circle buffer's media are dropped.
QByteArray form(const RecordBuilder &r, Form f)
{
    // circle() needs a map to put media in, and this one dies with the call. The builder is taken
    // by const reference, so one builder can be rendered in both forms, one after the other.
    std::map<int32_t, Bytes> media;
    return bytes(f == Form::FatFs ? r.fatfs() : r.circle(media, 7));
}

// Collects blocks until next() reports no more. The tests use a Block's fields as offsets into the
// record, so they can be checked after a temporary record is gone, but reading a payload needs the
// same record again. The loop has no limit of its own and ends only because each step of the walk
// moves forward.
std::vector<qx07::Block> walk(const QByteArray &record, Form f)
{
    std::vector<qx07::Block> out;
    qx07::BlockWalk w(qx07::View(record), f);
    qx07::Block b;
    while (w.next(b)) out.push_back(b);
    return out;
}

// Reduces a walk to its type numbers, so that one comparison checks both which blocks were found
// and their order.
std::vector<int> types(const std::vector<qx07::Block> &blocks)
{
    std::vector<int> t;
    for (const auto &b : blocks) t.push_back(b.type);
    return t;
}

// Sets the values alone. Fields such as count, pin, percent or diamCorr keep their defaults, and
// tests that need them set build a Measurement by hand.
Measurement readings(std::vector<float> v)
{
    Measurement m;
    m.values = std::move(v);
    return m;
}

const Form kForms[] = {Form::FatFs, Form::CircleBuffer};

TEST(Qx07Record, BothFormsFrameTheSameBlocksAtTheirOffsets)
{
    // Month, day, hour, minute and second have one digit each, so the date and time texts below
    // pass only if they are padded with zeros.
    RecordBuilder r(42, {2019, 3, 7, 9, 5, 7});
    r.discrete(0, readings({1})).block(50, Bytes(100, 1)).gps(1, 2, 3);
    const auto fat = walk(form(r, Form::FatFs), Form::FatFs);
    ASSERT_EQ(types(fat), (std::vector<int>{0, 50, 12}));
    // In the FatFs form the record header takes 28 bytes and the first block follows at once. Its
    // own header is 28 bytes too, so the payload starts at 56.
    EXPECT_EQ(fat[0].at, 28);
    EXPECT_EQ(fat[0].payload, 56);
    // A discrete payload is 188 bytes, and with its 28-byte header the block takes 216. The next
    // block therefore starts at 28 + 216 = 244 with no gap.
    EXPECT_EQ(fat[1].at, 28 + 216);
    const auto cb = walk(form(r, Form::CircleBuffer), Form::CircleBuffer);
    ASSERT_EQ(types(cb), (std::vector<int>{0, 50, 12}));
    // The circle buffer's record header is 36 bytes, and 8 more bytes lie before the first block,
    // giving 44. The payload starts 36 bytes after the block's start, at 80.
    EXPECT_EQ(cb[0].at, 44);
    EXPECT_EQ(cb[0].payload, 80);
    // 36 bytes up to the payload, 188 of payload and 8 before the next block make 232, so the
    // second block is at 276.
    EXPECT_EQ(cb[1].at, 44 + 232);
    for (Form f : kForms) {
        const QByteArray rec = form(r, f);
        ASSERT_TRUE(qx07::accepted(qx07::View(rec), f));
        const qx07::Header h = qx07::header(qx07::View(rec), f);
        EXPECT_EQ(h.id, 42u);
        EXPECT_EQ(qx07::dateText(h), "2019/03/07");
        EXPECT_EQ(qx07::timeText(h), "09:05:07");
    }
}

TEST(Qx07Record, AcceptanceDiffersByFormOnlyInTheHeaderLength)
{
    // The magic is checked in both forms, but a stored header length of 0 or 27 is refused only in
    // the FatFs form. The circle form accepts the same values, so a shared check would break it.
    struct Case {
        const char *what;
        RecordBuilder record;
        bool fat, cb;
    } cases[] = {
        {"well formed", RecordBuilder(1), true, true},
        {"header length 0", RecordBuilder(1).headerLength(0), false, true},
        {"header length 27", RecordBuilder(1).headerLength(27), false, true},
        {"wrong magic", RecordBuilder(1).magic("QX08"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qx07::accepted(qx07::View(form(c.record, Form::FatFs)), Form::FatFs), c.fat);
        EXPECT_EQ(qx07::accepted(qx07::View(form(c.record, Form::CircleBuffer)), Form::CircleBuffer), c.cb);
    }
    // A header alone has no blocks; a header cut short is not a record.
    for (Form f : kForms) {
        // The bare record is the smallest one accepted, 28 or 36 bytes, and yields no blocks.
        // Taking off its last byte is enough for it to be refused.
        const QByteArray rec = form(RecordBuilder(1), f);
        EXPECT_EQ(rec.size(), f == Form::FatFs ? 28 : 36);
        EXPECT_TRUE(walk(rec, f).empty());
        EXPECT_FALSE(qx07::accepted(qx07::View(rec.left(rec.size() - 1)), f));
    }
}

TEST(Qx07Record, TheWalkStopsAtBrokenBlocksAndAlwaysAdvances)
{
    // The third argument of block() replaces the stored length, so the header can claim -5 or 5000
    // bytes whatever the payload holds. Such a block is not returned and hides what follows it:
    // the GPS block after the negative length is missing from the expected types. Length 0 is
    // valid and unknown types are returned like others, so neither ends the walk.
    struct Case {
        const char *what;
        RecordBuilder record;
        std::vector<int> seen;
    } cases[] = {
        {"negative length", RecordBuilder(1).discrete(0, readings({1})).block(9, Bytes(8), -5).gps(1, 2, 3), {0}},
        {"payload past the end", RecordBuilder(1).gps(1, 2, 3).block(16, Bytes(4), 5000), {12}},
        {"length 0 steps over the header", RecordBuilder(1).block(17, {}).block(33, {}).gps(0, 0, 0), {17, 33, 12}},
        {"unused types", RecordBuilder(1).block(17, Bytes(3)).block(35, Bytes(9)).block(200, Bytes(1)).density(2),
         {17, 35, 200, 14}},
        // A wrong-length measurement is passed whole, not by its header alone.
        {"wrong-length discrete", RecordBuilder(1).block(0, Bytes(187)).discrete(1, readings({2})), {0, 1}},
    };
    for (const Case &c : cases) {
        for (Form f : kForms) {
            SCOPED_TRACE(std::string(c.what) + (f == Form::FatFs ? " fatfs" : " circle"));
            const QByteArray rec = form(c.record, f);
            const auto blocks = walk(rec, f);
            EXPECT_EQ(types(blocks), c.seen);
            for (const auto &b : blocks) {
                // Strict growth is what lets the loop in walk() end. If next could equal at, as it
                // might for a block of length 0, that loop would run forever.
                EXPECT_GT(b.next, b.at);
                // Later readers take payload and length as given, so a returned block has to lie
                // wholly inside the record.
                EXPECT_TRUE(qx07::View(rec).holds(b.payload, b.length));
            }
        }
    }
    // A header cut anywhere never reads past what is there.
    const QByteArray rec = form(RecordBuilder(1).discrete(0, readings({1, 2})).gps(1, 2, 3), Form::FatFs);
    // Runs from the empty record to the complete one, both included, so each possible cut is
    // tried: in the record header, in a block header and in a payload.
    for (int n = 0; n <= rec.size(); ++n) {
        const QByteArray cut = rec.left(n);
        for (const auto &b : walk(cut, Form::FatFs)) EXPECT_LE(b.payload + b.length, n);
    }
}

// A block header and its payload, as borehole entries are stored.
Bytes entry(int32_t type, const Bytes &payload)
{
    // The header is 28 bytes with the type at byte 0 and the payload size at byte 4, and the rest
    // stays zero. This is the FatFs block layout, and borehole entries use it in both forms.
    Bytes b(28, 0);
    orvsim::le::put32(b, 0, uint32_t(type));
    orvsim::le::put32(b, 4, uint32_t(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// The two arguments must be different vectors, since inserting a vector's own range into itself is
// undefined.
void append(Bytes &to, const Bytes &b) { to.insert(to.end(), b.begin(), b.end()); }

TEST(Qx07Record, ABoreholeBlockSkipsItsEntries)
{
    // The entry count sits in the first four bytes of the 12092-byte payload. The entries
    // themselves lie behind the payload, so the block's length does not cover them and the walk
    // has to step over them one by one.
    Bytes borehole(12092, 0);
    orvsim::le::put32(borehole, 0, 2);
    for (Form f : kForms) {
        SCOPED_TRACE(f == Form::FatFs ? "fatfs" : "circle");
        std::map<int32_t, Bytes> media;
        RecordBuilder r(3);
        r.block(30, borehole);
        // The builder writes the record up to the end of the borehole block. Entries and the block
        // after them are added by hand, because their spacing differs between the forms.
        Bytes raw = f == Form::FatFs ? r.fatfs() : r.circle(media, 1);
        // The entries follow the payload directly, the next block after them.
        append(raw, entry(0, orvsim::qx07::discretePayload(readings({1}))));
        append(raw, entry(12, orvsim::qx07::gpsPayload(1, 1, 1)));
        // Entries follow each other without a gap in both forms, but the circle form has 8 bytes
        // before the next block. Filling them with 0xEE instead of zero makes a walk that forgets
        // the gap read a wrong type.
        if (f == Form::CircleBuffer) append(raw, Bytes(8, 0xEE));
        Bytes text = entry(16, orvsim::qx07::textPayload("after"));
        // The circle form also keeps 8 bytes between a block's header and its payload, which
        // entry() does not write. They go in at byte 28, right after the header.
        if (f == Form::CircleBuffer) text.insert(text.begin() + 28, 8, 0xEE);
        append(raw, text);
        const auto blocks = walk(bytes(raw), f);
        ASSERT_EQ(types(blocks), (std::vector<int>{30, 16}));
        // Only types 30 and 16 come out of the walk. The two entries are counted on the borehole
        // block and not returned as blocks, though they have types 0 and 12 in their headers.
        EXPECT_EQ(blocks[0].entries, 2);
        EXPECT_EQ(blocks[0].entriesAt, blocks[0].payload + 12092);
    }
    // A count larger than the entries that are there ends the walk after the borehole.
    Bytes many = borehole;
    // The largest 32-bit count must not be trusted as a loop bound or multiplied into an offset;
    // what is really there decides.
    orvsim::le::put32(many, 0, 0xFFFFFFFF);
    Bytes raw = RecordBuilder(3).block(30, many).fatfs();
    append(raw, entry(12, orvsim::qx07::gpsPayload(1, 1, 1)));
    append(raw, entry(12, orvsim::qx07::gpsPayload(1, 1, 1)));
    // Cutting 4 bytes leaves the second GPS entry incomplete, so only the first is counted.
    raw.resize(raw.size() - 4);
    const auto blocks = walk(bytes(raw), Form::FatFs);
    ASSERT_EQ(types(blocks), std::vector<int>{30});
    EXPECT_EQ(blocks[0].entries, 1);
}

TEST(Qx07Record, RowsNameTheBlocksAsTheListDoes)
{
    // Some names depend on their place in the row. A conductivity name has two blanks when it
    // comes first and one later, and the first scanner is spelled "Scaner" while later ones are
    // "Scanner". These texts are expected exactly, so tidying them fails the test. A block of the
    // wrong length adds no name and no comma: type 8 is given 3947 bytes where a scanner has 3948.
    struct Case {
        const char *what;
        RecordBuilder record;
        const char *information;
    } cases[] = {
        {"ip then discrete", RecordBuilder(1).block(31, Bytes(2000)).discrete(0, readings({1})),
         "IP, Meas Susc 1kHz"},
        {"conductivity first keeps two blanks", RecordBuilder(1).discrete(3, {}).discrete(3, {}),
         "Meas Cond  1kHz, Meas Cond 1kHz"},
        {"scanner spellings", RecordBuilder(1).scanner(7, {}).scanner(25, {}).scanner(9, {}),
         "Scaner Susc 10kHz, Scanner Susc 10kHz PIN, Scanner Cond 1kHz"},
        {"pin and 3F names", RecordBuilder(1).discrete(21, {}).discrete(41, {}).discrete(44, {}),
         "Meas Cond  1kHz Pin, Meas Susc 1kHz 3F, Meas Cond 1kHz 3F"},
        {"first pin scanner", RecordBuilder(1).scanner(25, {}), "Scaner Susc 10kHz PIN"},
        {"wrong length adds nothing", RecordBuilder(1).block(2, Bytes(100)).block(8, Bytes(3947)), ""},
        {"borehole names", RecordBuilder(1).discrete(1, {}).block(40, [] {
             // The name starts at byte 8. Only its two letters are copied, and the zeros of the
             // buffer end it.
             Bytes b(8092, 0);
             const char name[] = "B1";
             std::copy(name, name + 2, b.begin() + 8);
             return b;
         }()),
         "Meas Susc 10kHz, Borehole - B1"},
    };
    for (const Case &c : cases) {
        for (Form f : kForms) {
            SCOPED_TRACE(std::string(c.what) + (f == Form::FatFs ? " fatfs" : " circle"));
            qx07::Row row;
            ASSERT_TRUE(qx07::buildRow(qx07::View(form(c.record, f)), f, &row));
            EXPECT_EQ(row.information, QString::fromUtf8(c.information));
        }
    }
    // A three-frequency scanner replaces the names, in the block of its own form only.
    qx07::Row row;
    // The discrete block would give "Meas Susc 1kHz" on its own, and the type 39 block after it
    // drops that name instead of adding to it.
    ASSERT_TRUE(qx07::buildRow(qx07::View(form(RecordBuilder(1).discrete(0, {}).block(39, Bytes(1268)), Form::FatFs)),
                               Form::FatFs, &row));
    EXPECT_EQ(row.information, "3F Scanner");
    // The row still holds "3F Scanner" from the call before, so the empty text expected here also
    // shows that buildRow clears what an earlier record left.
    ASSERT_TRUE(qx07::buildRow(qx07::View(form(RecordBuilder(1).block(47, Bytes(72)), Form::FatFs)), Form::FatFs, &row));
    EXPECT_EQ(row.information, "");
    ASSERT_TRUE(qx07::buildRow(qx07::View(form(RecordBuilder(1).block(39, Bytes(1268)), Form::CircleBuffer)),
                               Form::CircleBuffer, &row));
    EXPECT_EQ(row.information, "");
    ASSERT_TRUE(qx07::buildRow(qx07::View(form(RecordBuilder(1).block(47, Bytes(72)), Form::CircleBuffer)),
                               Form::CircleBuffer, &row));
    EXPECT_EQ(row.information, "3F Scanner");
}

TEST(Qx07Record, RowCellsOfPositionDensityNoteAndText)
{
    RecordBuilder r(77, {2024, 12, 1, 23, 59, 0});
    // With two GPS blocks the later one fills the cells. Its values are exact in binary, so 49.5
    // degrees gives 30 minutes and 0.00 seconds without rounding noise, and the negative longitude
    // turns into 16 degrees 15 minutes with W.
    r.gps(20, 30, 1).gps(49.5f, -16.25f, 231.5f).density(2.6f).text("Outcrop \xc3\xa9").voiceNote(Bytes(10, 1));
    for (Form f : kForms) {
        SCOPED_TRACE(f == Form::FatFs ? "fatfs" : "circle");
        qx07::Row row;
        ASSERT_TRUE(qx07::buildRow(qx07::View(form(r, f)), f, &row));
        EXPECT_EQ(row.id, 77u);
        EXPECT_EQ(row.date, "2024/12/01");
        EXPECT_EQ(row.time, "23:59:00");
        // The literal is split after \xb0 because a hex escape takes in all hex digits that
        // follow, and would swallow the 30.
        EXPECT_EQ(row.latitude, QString::fromUtf8("49\xc2\xb0" "30'0.00N"));
        EXPECT_EQ(row.longitude, QString::fromUtf8("16\xc2\xb0" "15'0.00W"));
        EXPECT_EQ(row.altitude, "231.5m");
        EXPECT_EQ(row.density, "2.60 g/cm3");
        EXPECT_EQ(row.description, QString::fromUtf8("Outcrop \xc3\xa9"));
        EXPECT_TRUE(row.voiceNote);
    }
    // A GPS block of 20 bytes, a density block too short for its value and a
    // text without terminator leave their cells empty or bounded.
    RecordBuilder bad(5);
    // A full GPS payload is 24 bytes. The text block has 300 letters and no zero byte, and the
    // description stops at 255.
    bad.block(12, Bytes(20, 1)).block(14, Bytes(16, 1)).block(16, Bytes(300, 'a'));
    // A fresh row, so that empty cells cannot be confused with leftovers from the records above.
    qx07::Row row;
    ASSERT_TRUE(qx07::buildRow(qx07::View(form(bad, Form::FatFs)), Form::FatFs, &row));
    EXPECT_TRUE(row.latitude.isEmpty());
    EXPECT_TRUE(row.altitude.isEmpty());
    EXPECT_TRUE(row.density.isEmpty());
    EXPECT_EQ(row.description, QString(255, 'a'));
    EXPECT_FALSE(row.voiceNote);
}

TEST(Qx07Record, MeanAndDeviationInDoubleWithRealValuesForNegativeReadings)
{
    // The deviation divides by n - 1. For 1, 2, 4 the mean is 7/3 and the squared differences add
    // up to 14/3, so the variance is 7/3. One value gives 0 instead of 0/0, and an empty list
    // gives 0 for both. The three equal values of 1e7 must give 0 as well, though their squares of
    // 1e14 are beyond what a float holds exactly.
    struct Case {
        std::vector<float> values;
        double mean, deviation;
    } cases[] = {
        {{}, 0, 0},
        {{0.5f}, 0.5, 0},
        {{1, 2, 4}, 7.0 / 3, std::sqrt(7.0 / 3)},
        {{1, 3}, 2, std::sqrt(2.0)},
        {{-1, -2}, -1.5, std::sqrt(0.5)},
        {{1e7f, 1e7f, 1e7f}, 1e7, 0},
    };
    for (const Case &c : cases) {
        const qx07::MeanDeviation md = qx07::meanDeviation(QVector<float>(c.values.begin(), c.values.end()));
        EXPECT_NEAR(md.mean, c.mean, 1e-9);
        EXPECT_NEAR(md.deviation, c.deviation, 1e-9);
        EXPECT_FALSE(std::isnan(md.deviation));
    }
}

TEST(Qx07Record, DiscretePagesShowReadingsAndTheirAverage)
{
    // Readings are printed in short form, while mean and deviation have four decimals. The
    // diameter text is the size, a blank, and then "Split" or nothing, which is why "None " ends
    // in a blank.
    struct Case {
        const char *what;
        int type;
        Measurement m;
        QStringList values;
        const char *average;
        const char *diameter;
        const char *title;
    } cases[] = {
        {"three readings", 0, readings({1, 2, 4}), {"1 10-3SI", "2 10-3SI", "4 10-3SI"}, "2.3333 +/- 1.5275 10-3SI",
         "None ", "Susc 1kHz"},
        {"one reading", 4, readings({0.5f}), {"0.5 S/m"}, "0.5000 +/- 0.0000 S/m", "None ", "Cond 10kHz"},
        {"negative readings", 20, readings({-1, -2}), {"-1 10-3SI", "-2 10-3SI"}, "-1.5000 +/- 0.7071 10-3SI",
         "None ", "Susc 100kHz PIN"},
        {"no readings", 45, readings({}), {}, "0.0000 +/- 0.0000 S/m", "None ", "Cond 10kHz 3F"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (Form f : kForms) {
            const QByteArray rec = form(RecordBuilder(1).discrete(c.type, c.m), f);
            const auto blocks = walk(rec, f);
            // Fatal, because blocks[0] is read next and must exist. A fatal check leaves the whole
            // test, so the cases after it do not run either.
            ASSERT_EQ(blocks.size(), 1u);
            qx07::Measurement m;
            ASSERT_TRUE(qx07::measurement(blocks[0], qx07::View(rec), f, &m));
            EXPECT_EQ(m.values, c.values);
            EXPECT_EQ(m.average, c.average);
            EXPECT_EQ(m.diameter, c.diameter);
            EXPECT_EQ(m.title, c.title);
        }
    }
}

TEST(Qx07Record, InfoRowsUnitsAndClampedCounts)
{
    // In diamCorr the top bit adds "Split" and the lower bits pick the size: 0x82 gives "2.54
    // Split", and 0x9F has no size in the table but keeps "Split". The percent flag changes the
    // displayed unit only, while the physical unit still follows type and unitFlag. Discrete
    // counts are limited to 0..20, so -3 gives none and 1000 gives 20. A scanner count of 2^32-1
    // is taken as large, not as -1, and gives 480. Discrete types print the pin as a number,
    // scanners as Yes or No.
    struct Case {
        const char *what;
        int type;
        Measurement m;
        const char *unit, *physical, *diameter, *pin;
        int values;
    } cases[] = {
        {"split 2.54", 0, [] { Measurement m; m.diamCorr = 0x82; m.pin = 7; return m; }(), "10-3SI", "10-3SI",
         "2.54 Split", "7", 0},
        {"4.2", 3, [] { Measurement m; m.diamCorr = 0x15; m.unitFlag = 1; return m; }(), "Ohm.m", "Ohm.m", "4.2 ",
         "0", 0},
        {"beyond the table", 1, [] { Measurement m; m.diamCorr = 0x9F; return m; }(), "10-3SI", "10-3SI", " Split",
         "0", 0},
        {"percent", 2, [] { Measurement m; m.percent = 1; m.unitFlag = 1; return m; }(), "%", "CGS", "None ", "0", 0},
        {"count -3", 0, [] { Measurement m; m.count = -3; m.values = {1, 2}; return m; }(), "10-3SI", "10-3SI",
         "None ", "0", 0},
        {"count 20", 0, [] { Measurement m; m.values = std::vector<float>(20, 1); return m; }(), "10-3SI", "10-3SI",
         "None ", "0", 20},
        {"count 1000", 0, [] { Measurement m; m.count = 1000; m.values = std::vector<float>(20, 1); return m; }(),
         "10-3SI", "10-3SI", "None ", "0", 20},
        {"scanner percent", 6, [] { Measurement m; m.percent = 1; m.pin = 1; m.values = {1, 2, 3}; return m; }(), "%",
         "10-3SI", "None ", "Yes", 3},
        {"scanner count 2^32-1", 28,
         [] { Measurement m; m.count = 0xFFFFFFFF; m.diamCorr = 0x81; return m; }(), "S/m", "S/m", "1 Split", "No",
         480},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordBuilder r(1);
        // Scanner and discrete payloads differ in length and layout, so the type has to choose the
        // builder call; measurement() then tells them apart by the block.
        if (qx07::isScanner(c.type))
            r.scanner(c.type, c.m);
        else
            r.discrete(c.type, c.m);
        const QByteArray rec = form(r, Form::FatFs);
        const auto blocks = walk(rec, Form::FatFs);
        ASSERT_EQ(blocks.size(), 1u);
        qx07::Measurement m;
        ASSERT_TRUE(qx07::measurement(blocks[0], qx07::View(rec), Form::FatFs, &m));
        EXPECT_EQ(m.unit, c.unit);
        EXPECT_EQ(m.physicalUnit, c.physical);
        EXPECT_EQ(m.diameter, c.diameter);
        EXPECT_EQ(m.pin, c.pin);
        EXPECT_EQ(m.values.size(), c.values);
        // A scanner has a curve with one point for each listed value and no average line, where a
        // discrete measurement gets an average even without readings.
        if (qx07::isScanner(c.type)) {
            EXPECT_EQ(m.curve.size(), c.values);
            EXPECT_TRUE(m.average.isEmpty());
        }
        // The values use the displayed unit, so with percent set they end in "%" and not in the
        // physical unit.
        for (const QString &v : m.values) EXPECT_TRUE(v.endsWith(QLatin1Char(' ') + c.unit)) << v.toStdString();
    }
}

TEST(Qx07Record, PagesByTypeAndForm)
{
    // A page needs the right type, the right length and the right form together. Type 0 gets one
    // at 188 bytes and none at 100, and types 39 and 47 each have theirs in one form only.
    struct Case {
        int type;
        int length;
        qx07::Page fat, cb;
    } cases[] = {
        {0, 188, qx07::Page::Discrete, qx07::Page::Discrete},
        {0, 100, qx07::Page::None, qx07::Page::None},
        {6, 3948, qx07::Page::Scanner, qx07::Page::Scanner},
        {15, 24, qx07::Page::Picture, qx07::Page::Picture},
        {30, 12092, qx07::Page::Borehole, qx07::Page::None},
        {40, 64, qx07::Page::Borehole, qx07::Page::Borehole},
        {31, 33648, qx07::Page::InducedPolarisation, qx07::Page::InducedPolarisation},
        {39, 1268, qx07::Page::ThreeFrequency, qx07::Page::None},
        {47, 72, qx07::Page::None, qx07::Page::ThreeFrequency},
        {12, 24, qx07::Page::None, qx07::Page::None},
        {50, 100, qx07::Page::None, qx07::Page::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // Only type and length are filled in, with no record behind them, so pageOf has to decide
        // without reading a payload.
        qx07::Block b;
        b.type = c.type;
        b.length = c.length;
        EXPECT_EQ(qx07::pageOf(b, Form::FatFs), c.fat);
        EXPECT_EQ(qx07::pageOf(b, Form::CircleBuffer), c.cb);
    }
}

TEST(Qx07Record, FirmwareVersionChoosesSchemeAndDrive)
{
    // The change to the circle buffer lies between 1.14 and 1.15, and the change from drive 0: to
    // 2: between 0.93 and 0.94. Results do not simply rise with the decimal value: 0.114 gives the
    // circle buffer although 0.93 and 0.94 give FatFs. The text "nan" has to be refused, although
    // common number parsers accept it.
    struct Case {
        const char *text;
        bool number;
        Form scheme;
        const char *drive;
    } cases[] = {
        {"1.14", true, Form::FatFs, "2:"},       {"1.15", true, Form::CircleBuffer, "2:"},
        {"0.93", true, Form::FatFs, "0:"},       {"0.94", true, Form::FatFs, "2:"},
        {"1.13", true, Form::FatFs, "2:"},       {"0.114", true, Form::CircleBuffer, "2:"},
        {"1.20", true, Form::CircleBuffer, "2:"}, {"3.14", true, Form::CircleBuffer, "2:"},
        {"", false, Form::FatFs, ""},            {"abc", false, Form::FatFs, ""},
        {"nan", false, Form::FatFs, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        double v = -1;
        ASSERT_EQ(qx07::firmwareNumber(QString::fromLatin1(c.text), &v), c.number);
        // For refused texts the scheme and drive in the table are only fillers and are not
        // compared.
        if (!c.number) continue;
        EXPECT_EQ(qx07::schemeFor(v), c.scheme);
        EXPECT_STREQ(qx07::driveFor(v), c.drive);
    }
    double v = 0;
    ASSERT_TRUE(qx07::firmwareNumber("1.14", &v));
    // An exact comparison on purpose: in double, 1.14 * 100.0 is 113.99999999999999, just under
    // 114. Rounding the product would change the value on which the choice of scheme rests.
    EXPECT_EQ(v, 1.14 * 100.0);
    EXPECT_LT(v, 114.0);
    ASSERT_TRUE(qx07::firmwareNumber("0.94", &v));
    EXPECT_EQ(v, 94.0);
    // The number is padded to at least four digits, and the drive comes from the version, 93 or 94
    // here.
    EXPECT_EQ(qx07::recordFileName(93, 7), "0:/meas/meas0007.dat");
    EXPECT_EQ(qx07::recordFileName(94, 42), "2:/meas/meas0042.dat");
    // Five digits make 0:/meas/meas99999.dat, 21 characters, which fits. A sixth digit makes 22,
    // which does not.
    EXPECT_TRUE(qx07::nameFits(qx07::recordFileName(93, 99999)));
    EXPECT_FALSE(qx07::nameFits(qx07::recordFileName(93, 100000)));
    EXPECT_EQ(qx07::partName("record", 3), "record 3");
    // The lowest 32-bit number has 11 characters with its sign, so "multimedia", a blank and the
    // number come to 22 again.
    EXPECT_FALSE(qx07::nameFits(qx07::partName("multimedia", -2147483648LL)));
}

TEST(Qx07Record, MediaReferencesAreReadWithinTheirPayload)
{
    qx07::MediaRef ref;
    // The offset has a bit set above the low 32, so reading it at full width would give
    // 0x100000020 instead of 0x20.
    const Bytes p = orvsim::qx07::mediaRefPayload(1000, 9, 0x100000020ULL);
    ASSERT_TRUE(qx07::mediaRef(qx07::View(bytes(p)), &ref));
    EXPECT_EQ(ref.size, 1000u);
    EXPECT_EQ(ref.part, 9);
    EXPECT_EQ(ref.offset, 0x20u) << "the low 32 bits of the offset count";
    // The payload is 24 bytes, and with one missing the reference is refused as a whole.
    EXPECT_FALSE(qx07::mediaRef(qx07::View(bytes(p).left(23)), &ref));
}

// The fuzz target's corpus: records of both forms as the builder makes them (a
// form byte, then the record). ORVANE_WRITE_CORPUS=1 writes them afresh.
TEST(Qx07Corpus, MatchesTheRecordBuilder)
{
    // The count is 1 but no entry is stored here. In the FatFs seed "special", the discrete block
    // that follows is laid out like an entry and is taken as that one.
    Bytes borehole(12092, 0);
    orvsim::le::put32(borehole, 0, 1);
    Measurement scan;
    // Quarter steps from 0 to 9.75 are exact in a float, so the seed's bytes do not depend on
    // rounding.
    for (int i = 0; i < 40; ++i) scan.values.push_back(float(i) / 4);
    // Each name becomes part of two file names, so renaming a seed leaves its old files behind and
    // needs new ones written.
    const struct {
        const char *name;
        RecordBuilder record;
    } seeds[] = {
        {"measurements", RecordBuilder(1)
                             .discrete(0, readings({1, 2, 4}))
                             .scanner(9, scan)
                             .gps(49.5f, 16.25f, 230)
                             .density(2.6f)
                             .text("note")
                             .voiceNote(Bytes(64, 1))
                             .picture(orvsim::qx07::demoJpeg())},
        {"lengths", RecordBuilder(2).block(0, Bytes(100)).block(50, Bytes(10)).block(9, Bytes(4), -8).gps(1, 1, 1)},
        {"special", RecordBuilder(3)
                        .block(31, Bytes(1648))
                        .block(39, Bytes(1268))
                        .block(47, Bytes(72))
                        .block(40, Bytes(64))
                        .block(30, borehole)
                        .discrete(41, readings({1}))},
        {"header", RecordBuilder(4).headerLength(0).discrete(3, readings({-1}))},
        {"views",
         [] {
             orvsim::qx07::Borehole b;
             b.name = "B";
             // The middle value is the entry's type and has to match the payload built beside it:
             // 0 for discrete, 12 for GPS, 16 for text.
             b.entries = {{1.5f, 0, orvsim::qx07::discretePayload(readings({1, 2}))},
                          {1.5f, 12, orvsim::qx07::gpsPayload(1, 2, 3)},
                          {2.5f, 16, orvsim::qx07::boreholeTextPayload("t")}};
             orvsim::qx07::ThreeFrequency t;
             orvsim::qx07::Sequence3f s;
             s.values = {1, 2};
             s.states = {0, 3};
             t.sequences = {s, s};
             orvsim::qx07::Ip ip;
             ip.proMode = 1;
             ip.windowTime = {0.001f};
             ip.windowValue = {5};
             ip.raw = {1000, 990, 900, 500};
             return RecordBuilder(5).borehole(b).threeFrequency(t, 1).ip(ip);
         }()},
    };
    const std::string dir = testsupport::sourceDir() + "/tests/fuzz/corpus/fuzz_qx07_records/";
    // Only the presence of the variable counts, so setting it to 0 also writes.
    const bool write = std::getenv("ORVANE_WRITE_CORPUS") != nullptr;
    for (const auto &seed : seeds) {
        for (Form f : kForms) {
            const QByteArray rec = form(seed.record, f);
            // The form byte is built with a count of 1, since a "\0" literal would give an empty
            // string. toStdString keeps zero bytes inside the record.
            const std::string data = std::string(1, f == Form::FatFs ? '\0' : '\1') + rec.toStdString();
            const std::string path = dir + seed.name + (f == Form::FatFs ? "_fatfs" : "_circle");
            SCOPED_TRACE(path);
            if (write) {
                ASSERT_TRUE(testsupport::writeFile(path, data));
            }
            // Also runs after writing, which proves that the file reads back unchanged. Any change
            // to the bytes the builder makes fails here until the corpus is written again. The
            // comparison sits inside EXPECT_TRUE, so a mismatch does not print two binary strings.
            EXPECT_TRUE(testsupport::readFile(path) == data) << "ORVANE_WRITE_CORPUS=1 writes it afresh";
        }
    }
}

} // namespace
