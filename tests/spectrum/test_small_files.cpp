/*
 * Checks two small binary formats down to single bytes: a stabilization log, made of a 139-byte
 * header and 3856-byte records, and a 116-byte concentration table that carries its own check
 * word. Builders make zeroed structures with known values, which are written, compared byte for
 * byte and read back. Damaged variants are mostly made by cutting or changing good bytes, and must
 * be refused without handing over data. Where a test opens a log stream itself, it sets
 * little-endian order before the first field, for writing and reading alike.
 */
#include "spectrum/concentration_serializer.h"
#include "spectrum/stabilization_log_serializer.h"
#include "tests/spectrum/qstring_print.h"
#include "tests/support/bad_files.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

Tovin_pl2_stab_hdr header(int16_t count)
{
    Tovin_pl2_stab_hdr h;
    // Zeroing first gives unused bytes a known value; the layout test expects zeros there, and
    // memcmp() over the whole structure relies on it.
    memset(&h, 0, sizeof h);
    h.magic = TOVIN_PL2_STAB_MAGIC;
    h.version = 1;
    h.channels = 1024;
    h.record_size = TOVIN_PL2_STAB_RECORD_SIZE;
    h.record_count = count;
    h.tag1[0] = '-';
    memcpy(h.serial, "2345", 4);
    // Five characters fill the five bytes this field has in the file, so no terminating zero
    // follows them.
    memcpy(h.firmware, "1.2.3", 5);
    h.tag2[0] = '-';
    return h;
}

Tovin_pl2_stab_record record(int seed)
{
    Tovin_pl2_stab_record r;
    memset(&r, 0, sizeof r);
    r.year = 2024;
    r.month = 3;
    r.day_of_week = 7;
    r.day = 17;
    r.hour = 23;
    r.minute = 59;
    r.second = 58;
    r.millisecond = 999;
    // The product is cut to one byte, so with seed 3 the pattern wraps at i = 86 (258 becomes 2).
    // Different seeds give different records, which shows a mix-up of their order.
    for (size_t i = 0; i < sizeof r.data; ++i) r.data[i] = static_cast<char>(i * seed);
    return r;
}

QByteArray writeLE(const Tovin_pl2_stab_hdr &h, const QVector<Tovin_pl2_stab_record> &records)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // QDataStream is big-endian by default, so this must come before the first field is written.
    out.setByteOrder(QDataStream::LittleEndian);
    out << h;
    for (const auto &r : records) out << r;
    return bytes;
}

TEST(StabilizationFile, SizesAndLittleEndianFields)
{
    const QByteArray empty = writeLE(header(0), {});
    ASSERT_EQ(empty.size(), 139);
    EXPECT_EQ(empty.left(2), QByteArray("BW"));
    // The explicit length keeps the zero bytes; without it the literal would end at the first
    // zero.
    EXPECT_EQ(empty.mid(2, 2), QByteArray("\x01\x00", 2));
    EXPECT_EQ(empty.mid(4, 2), QByteArray("\x00\x04", 2));
    // 0x0F10 is 3856, the size of one record, low byte first.
    EXPECT_EQ(empty.mid(6, 2), QByteArray("\x10\x0F", 2));
    EXPECT_EQ(empty.mid(10, 5), QByteArray("-\0\0\0\0", 5));
    EXPECT_EQ(empty.mid(15, 6), QByteArray("2345\0\0", 6));
    EXPECT_EQ(empty.mid(21, 5), QByteArray("1.2.3"));
    EXPECT_EQ(empty.mid(26, 5), QByteArray("-\0\0\0\0", 5));
    EXPECT_EQ(empty.mid(31), QByteArray(108, '\0'));

    const QByteArray two = writeLE(header(2), {record(1), record(3)});
    ASSERT_EQ(two.size(), 139 + 2 * 3856);
    EXPECT_EQ(two.size(), 7851);
    EXPECT_EQ(two.mid(139, 2), QByteArray("\xE8\x07", 2)) << "year 2024";
    EXPECT_EQ(two.mid(139 + 14, 2), QByteArray("\xE7\x03", 2)) << "millisecond 999";
    // The sample data starts 16 bytes into the record, after the time fields; its byte 5 is 5 * 1
    // for seed 1.
    EXPECT_EQ(two.at(139 + 16 + 5), static_cast<char>(5 * 1));
}

TEST(StabilizationFile, ReadsBackAndRefusesDamagedFiles)
{
    const QByteArray good = writeLE(header(2), {record(1), record(3)});
    {
        QDataStream in(good);
        in.setByteOrder(QDataStream::LittleEndian);
        Tovin_pl2_stab_hdr h;
        QVector<Tovin_pl2_stab_record> records;
        ASSERT_TRUE(readStabilizationFile(in, &h, &records));
        const Tovin_pl2_stab_hdr expected = header(2);
        EXPECT_EQ(memcmp(&h, &expected, sizeof h), 0);
        ASSERT_EQ(records.size(), 2);
        const Tovin_pl2_stab_record r3 = record(3);
        EXPECT_EQ(memcmp(&records[1], &r3, sizeof r3), 0);
    }
    QByteArray badMagic = good;
    badMagic[0] = 'X';
    QByteArray badSize = good;
    // Clears the low byte of the record size, turning 3856 (0x0F10) into 3840 (0x0F00).
    badSize[6] = 0;
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"truncated record", good.left(good.size() - 1)},
        {"truncated header", good.left(100)},
        {"wrong magic", badMagic},
        {"wrong record size", badSize},
        {"count far beyond the data", writeLE(header(32767), {record(1)})},
        {"negative count", writeLE(header(-1), {})},
    };
    // Refusal covers the whole file: with the last byte cut off, even the intact first record is
    // not handed over. The count of 32767 promises about 126 MB where a single record follows, and
    // must fail as cleanly as a negative one. The header pointer may be null here.
    for (const Case &c : cases) {
        QDataStream in(c.bytes);
        in.setByteOrder(QDataStream::LittleEndian);
        QVector<Tovin_pl2_stab_record> records;
        EXPECT_FALSE(readStabilizationFile(in, nullptr, &records)) << c.name;
        EXPECT_TRUE(records.isEmpty()) << c.name;
    }
}

TEST(StabilizationFile, SaveReportsFailureAndLeavesNoPartialFile)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("stab.dat"));
    ASSERT_TRUE(saveStabilizationFile(path, header(1), {record(2)}));
    EXPECT_EQ(QFile(path).size(), 139 + 3856);
    // The folder does not exist, so the save must return false instead of passing the failure
    // over.
    EXPECT_FALSE(saveStabilizationFile(QString::fromStdString(dir.file("no/such/dir/stab.dat")), header(0), {}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("no/such/dir/stab.dat"))));
}

P6_conc_lut table()
{
    P6_conc_lut lut;
    memset(&lut, 0, sizeof lut);
    memcpy(lut.name, "Sandstone", 9);
    for (size_t i = 0; i < sizeof lut.table; ++i) lut.table[i] = static_cast<uint8_t>(i * 7 + 1);
    // Comes last because the check word depends on the name and the table bytes set above.
    lut.checksum = concLutChecksum(&lut);
    return lut;
}

TEST(ConcentrationTable, Check)
{
    const P6_conc_lut good = table();
    EXPECT_TRUE(concLutCheck(good));

    // The check word is the XOR of the words after it, little-endian.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&good);
    uint32_t x = 0;
    // The 116 bytes are 29 words; word 0 is the check word itself, so the XOR covers words 1 to
    // 28. The top byte is cast before its shift because a value of 128 or more would otherwise
    // reach the sign bit of an int.
    for (int w = 1; w < 29; ++w) x ^= p[4 * w] | p[4 * w + 1] << 8 | p[4 * w + 2] << 16 | uint32_t(p[4 * w + 3]) << 24;
    EXPECT_EQ(good.checksum, x);

    P6_conc_lut zero;
    memset(&zero, 0, sizeof zero);
    // The XOR of zeros is 0 and matches the zero check word, so the XOR alone would accept this
    // table; it takes a separate test to refuse it.
    EXPECT_FALSE(concLutCheck(zero)) << "an all-zero table is no table";

    P6_conc_lut flipped = good;
    // One flipped bit in the data flips the same bit of the XOR, so it cannot go unnoticed.
    flipped.table[50] ^= 0x10;
    EXPECT_FALSE(concLutCheck(flipped));

    P6_conc_lut badWord = good;
    badWord.checksum ^= 1;
    EXPECT_FALSE(concLutCheck(badWord));

    // Zero data with a zero check word but a name: valid XOR, and not all zero.
    P6_conc_lut named = zero;
    // The four equal letters touch each byte position of a word once, so the check word becomes
    // 0x41414141.
    memcpy(named.name, "AAAA", 4);
    named.checksum = concLutChecksum(&named);
    EXPECT_TRUE(concLutCheck(named));

    // The size must be exactly 116: one byte less or more is refused even though the record itself
    // is good.
    EXPECT_FALSE(concLutCheck(&good, 115));
    EXPECT_FALSE(concLutCheck(&good, 117));
    EXPECT_FALSE(concLutCheck(nullptr, 116));
}

TEST(ConcentrationTable, StreamsAndFiles)
{
    const P6_conc_lut good = table();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << good;
    }
    ASSERT_EQ(bytes.size(), 116);
    EXPECT_EQ(memcmp(bytes.constData(), &good, 116), 0) << "the file is the record, byte for byte";
    P6_conc_lut back;
    // A fill that differs from zero makes a byte the read left out show up in the comparison.
    memset(&back, 0xAA, sizeof back);
    {
        QDataStream in(bytes);
        in >> back;
        EXPECT_EQ(in.status(), QDataStream::Ok);
    }
    EXPECT_EQ(memcmp(&back, &good, 116), 0);
    {
        QDataStream in(bytes.left(100));
        P6_conc_lut partial = good;
        in >> partial;
        EXPECT_NE(in.status(), QDataStream::Ok);
    }

    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("lut1.dat"));
    ASSERT_TRUE(saveConcLutFile(path, good));
    P6_conc_lut loaded;
    ASSERT_TRUE(loadConcLutFile(path, &loaded));
    EXPECT_EQ(memcmp(&loaded, &good, 116), 0);

    // The all-zero row has the right length and fails on its content; the others fail on their
    // length of 115, 117 or 0 bytes.
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"all zero", QByteArray(116, '\0')},
        {"short", bytes.left(115)},
        {"long", bytes + 'x'},
        {"empty", QByteArray()},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(testsupport::writeFile(path.toStdString(), c.bytes.toStdString()));
        // Starts as a good table, so the comparison after the failed load shows that the output
        // was not written to.
        P6_conc_lut untouched = good;
        EXPECT_FALSE(loadConcLutFile(path, &untouched)) << c.name;
        EXPECT_EQ(memcmp(&untouched, &good, 116), 0) << c.name;
    }
    EXPECT_FALSE(loadConcLutFile(QString::fromStdString(dir.file("missing.dat")), &loaded));
    // A picked table goes through the gate: what is no regular file is refused unopened.
    const std::string pipe = dir.file("pipe.dat");
    ASSERT_TRUE(testsupport::makeBadFile(testsupport::BadFile::Pipe, pipe));
    const struct {
        std::string path;
        const char *says;
    } refused[] = {{pipe, "is a named pipe"}, {"/dev/zero", "is a device"}, {dir.path(), "is a folder"}};
    for (const auto &r : refused) {
        // Opening a pipe that has no writer would block, so the load runs under a guard that
        // reports a stall.
        testsupport::StallGuard guard({pipe});
        P6_conc_lut untouched = good;
        QString why;
        EXPECT_FALSE(loadConcLutFile(QString::fromStdString(r.path), &untouched, &why)) << r.path;
        EXPECT_FALSE(guard.stalled()) << r.path;
        EXPECT_TRUE(why.contains(QLatin1String(r.says))) << why.toStdString();
        EXPECT_EQ(memcmp(&untouched, &good, 116), 0) << r.path;
    }
    EXPECT_FALSE(saveConcLutFile(QString::fromStdString(dir.file("no/dir/x.dat")), good));
}

} // namespace
