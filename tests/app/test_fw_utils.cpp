/*
 * Checks the firmware container end to end: createMFW() wraps a binary in a 72-byte header,
 * loadMFW() reads it back, and the tests compare the bytes on disk with fields and sums worked out
 * here independently. The container tests write into a temporary folder and pass the paths to the
 * code under test. Results are judged by the returned bool and by the captured log, where loading
 * reports under MAIN and creating under ERROR. A test that counts the messages of a later call
 * clears the log first or relies on the earlier calls having logged nothing.
 */
#include "app/fw_utils.h"
#include "tests/app/log_capture.h"
#include "tests/support/temp_dir.h"

#include <QByteArray>
#include <QDataStream>
#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

using testsupport::LogCapture;
using testsupport::TempDir;

namespace {

QString q(const std::string &s) { return QString::fromStdString(s); }

// Byte i is (37 * i + 11) mod 256, so an image starts 11, 48, 85. As 37 is odd, 256 bytes pass
// before the sequence repeats, and a payload shifted by a few bytes shows up in a comparison.
QByteArray pattern(int n)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i) b[i] = char((i * 37 + 11) & 0xFF);
    return b;
}

// Empty data counts as written, because 0 bytes are asked for and 0 returned; the empty-image and
// empty-file cases need that. The file closes on return, before the code under test opens it.
bool writeBytes(const std::string &path, const QByteArray &data)
{
    QFile f(q(path));
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// An unreadable file and an empty one both give an empty array, so a caller that needs content has
// to check the size or the step before.
QByteArray readBytes(const std::string &path)
{
    QFile f(q(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The index counts words, not bytes, and 4 * i + 4 must not exceed the size. memcpy() takes the
// word in host byte order and needs no alignment.
uint32_t word(const QByteArray &b, int i)
{
    uint32_t w;
    std::memcpy(&w, b.constData() + 4 * i, 4);
    return w;
}

// One to three trailing bytes are left out: of 10 bytes, two words are summed and bytes 8 and 9 do
// not count. Fewer than four bytes give 0.
uint32_t xorWords(const QByteArray &b)
{
    uint32_t x = 0;
    for (int i = 0; i < b.size() / 4; ++i) x ^= word(b, i);
    return x;
}

// The array must hold at least sizeof(MFWHeader) bytes, since the copy does not look at its size.
MFWHeader headerOf(const QByteArray &file)
{
    MFWHeader h;
    std::memcpy(&h, file.constData(), sizeof h);
    return h;
}

// GoogleTest builds a new fixture for each test, so folder and log start fresh. bin() and mfw()
// only name files; a test has to create them.
class FwUtilsTest : public ::testing::Test {
protected:
    std::string bin() const { return dir.file("image.bin"); }
    std::string mfw() const { return dir.file("image.mfw"); }
    TempDir dir;
    LogCapture log;
};

struct RoundTrip {
    int binary;
    // Negative: the payload keeps the length of the image. Otherwise it has exactly this many
    // bytes, cut or padded.
    int maxLength;
    bool scramble;
};

class FwRoundTrip : public FwUtilsTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(FwRoundTrip, CreateThenLoadGivesTheImageBack)
{
    const RoundTrip c = GetParam();
    const QByteArray image = pattern(c.binary);
    ASSERT_TRUE(writeBytes(bin(), image));
    ASSERT_TRUE(createMFW(q(mfw()), q(bin()), 12, "HZ-8", 1, 5, c.scramble, c.maxLength));

    const int len = c.maxLength < 0 ? c.binary : c.maxLength;
    QByteArray expected = image.left(len);
    // An image of 1000 bytes with a maximum of 4096 gets 3096 bytes of 0xFF. One of 5000 was
    // already cut to 4096 by left(), and nothing is appended.
    expected.append(QByteArray(len - expected.size(), char(0xFF)));

    const QByteArray file = readBytes(mfw());
    ASSERT_EQ(file.size(), 72 + len);
    const MFWHeader h = headerOf(file);
    EXPECT_EQ(0, std::memcmp(h.magic, "MALTROVE FIRMWARE\0\0\0", 20));
    EXPECT_EQ(h.len, uint32_t(len));
    EXPECT_EQ(h.device_id, 12u);
    // The minor number 5 lies in the lowest byte, the major number 1 in the next. The length 4 is
    // given because the literal contains zero bytes, at which a conversion from a C string would
    // stop.
    EXPECT_EQ(QByteArray(file.constData() + 48, 4), QByteArray("\x05\x01\x00\x00", 4));
    EXPECT_EQ(h.flags, c.scramble ? 1u : 0u);
    // The raw sum covers the padding too, not just the bytes that came from the binary.
    EXPECT_EQ(h.raw_checksum, xorWords(expected));

    const QByteArray stored = file.mid(72);
    EXPECT_EQ(h.enc_checksum, xorWords(stored));
    if (c.scramble) {
        // With 3 bytes, len & ~3 is 0 and both sides are empty, hence equal; a difference can be
        // expected from one whole word on.
        if (len >= 4) {
            EXPECT_NE(stored.left(len & ~3), expected.left(len & ~3));
        }
        // Words restore by index; the one to three trailing bytes are never scrambled.
        for (int i = 0; i < len / 4; ++i) ASSERT_EQ(unscrambleMFWWord(word(stored, i), uint32_t(i)), word(expected, i));
        EXPECT_EQ(stored.mid(len & ~3), expected.mid(len & ~3));
    } else {
        EXPECT_EQ(stored, expected);
        EXPECT_EQ(h.enc_checksum, h.raw_checksum);
    }

    const QDate today = QDate::currentDate();
    // The date is packed with the day lowest, then the month, then the year in the upper 16 bits:
    // day 5 of month 3 gives 0x0305 in the lower half.
    EXPECT_EQ(h.date & 0xFF, uint32_t(today.day()));
    EXPECT_EQ((h.date >> 8) & 0xFF, uint32_t(today.month()));
    EXPECT_EQ(h.date >> 16, uint32_t(today.year()));
    EXPECT_LT((h.time >> 16) & 0xFF, 24u);
    EXPECT_EQ(h.time >> 24, 0u);

    MFWHeader back;
    // loadMFW() takes the size of the buffer as the amount to fill and sum, so it is set to the
    // payload length beforehand.
    QByteArray buffer(len, 0);
    EXPECT_TRUE(loadMFW(q(mfw()), back, buffer)) << log.all().toStdString();
    EXPECT_EQ(0, std::memcmp(&back, &h, sizeof h));
    // The buffer receives the payload as stored, still scrambled, although the raw checksum is
    // that of the plain image.
    EXPECT_EQ(buffer, stored);
    EXPECT_TRUE(log.lines("MAIN").isEmpty());
}

// 10 bytes leave two after the last whole word, and 3 bytes have no whole word. 0 bytes with a
// maximum of 64 give padding alone, whose sixteen 0xFFFFFFFF words XOR to 0.
INSTANTIATE_TEST_SUITE_P(Sizes, FwRoundTrip,
                         ::testing::Values(RoundTrip{1000, 4096, false}, RoundTrip{1000, 4096, true},
                                           RoundTrip{5000, 4096, true},   // cut to the maximum
                                           RoundTrip{777, -1, true}, RoundTrip{10, -1, true},
                                           RoundTrip{3, -1, true}, RoundTrip{0, 64, false}));

TEST_F(FwUtilsTest, VersionAndDescriptionKeepTheirFieldWidths)
{
    ASSERT_TRUE(writeBytes(bin(), pattern(16)));
    ASSERT_TRUE(createMFW(q(mfw()), q(bin()), 4, QString::fromUtf8("ÜberTwentyBytes_xyz"), 258, 300, false, -1));
    MFWHeader h = headerOf(readBytes(mfw()));
    EXPECT_EQ(mfwMajor(h), 2u);   // only the low 8 bits of 258
    EXPECT_EQ(mfwMinor(h), 44u);  // 300 & 0xFF
    // The version is 0x022C here; the bits cut from 258 and 300 must not spill into the upper
    // half.
    EXPECT_EQ(h.version >> 16, 0u);
    // 20 UTF-8 bytes exactly: no terminator, shown whole.
    EXPECT_EQ(mfwDescription(h), QString::fromUtf8("ÜberTwentyBytes_xyz"));

    ASSERT_TRUE(createMFW(q(mfw()), q(bin()), 4, "A description that is far too long", 0, 1, false, -1));
    h = headerOf(readBytes(mfw()));
    EXPECT_EQ(mfwDescription(h), QString("A description that i"));
}

TEST_F(FwUtilsTest, ScramblingIsReversibleAndDependsOnTheIndex)
{
    // The index runs up to the largest 32-bit value, so the transformation has to be reversible at
    // any position it can be given, not just within real image sizes.
    for (uint32_t i : {0u, 1u, 2u, 31u, 32u, 1000u, 0xFFFFFFFFu})
        for (uint32_t w : {0u, 1u, 0xFFFFFFFFu, 0x12345678u}) EXPECT_EQ(unscrambleMFWWord(scrambleMFWWord(w, i), i), w);
    EXPECT_NE(scrambleMFWWord(0x12345678u, 0), scrambleMFWWord(0x12345678u, 1));
    // The instruments undo exactly this transformation: it must never change.
    EXPECT_EQ(scrambleMFWWord(0x12345678u, 0), 0xabe8430fu);
    EXPECT_EQ(scrambleMFWWord(0x12345678u, 1), 0x477f7603u);
    EXPECT_EQ(scrambleMFWWord(0x12345678u, 7), 0x85773cc2u);
    EXPECT_EQ(scrambleMFWWord(0u, 1000), 0xa095ca05u);
}

struct Damage {
    // Becomes part of the GoogleTest name, so it has to be unique and made of letters and digits.
    const char *name;
    bool scramble;
    int offset;  // from the start of the file; negative: bytes cut from the end
    const char *message;
};

class FwDamage : public FwUtilsTest, public ::testing::WithParamInterface<Damage> {};

// Flipping a single bit changes exactly one bit of an XOR sum, so the damage cannot cancel out.
TEST_P(FwDamage, DamagedContainerIsRefusedWithItsReason)
{
    const Damage c = GetParam();
    ASSERT_TRUE(writeBytes(bin(), pattern(2000)));
    ASSERT_TRUE(createMFW(q(mfw()), q(bin()), 12, "x", 1, 0, c.scramble, -1));
    QByteArray file = readBytes(mfw());
    if (c.offset >= 0)
        file[c.offset] = char(file[c.offset] ^ 0x10);
    else
        file.chop(-c.offset);
    ASSERT_TRUE(writeBytes(mfw(), file));

    MFWHeader h;
    QByteArray buffer(2000, 0);
    // From here on the log holds just what loadMFW() says, which makes the count of one line below
    // meaningful.
    log.clear();
    EXPECT_FALSE(loadMFW(q(mfw()), h, buffer));
    const QStringList main = log.lines("MAIN");
    ASSERT_EQ(main.size(), 1) << log.all().toStdString();
    EXPECT_TRUE(main[0].startsWith(c.message)) << main[0].toStdString();
    EXPECT_TRUE(main[0].contains(q(mfw()))) << main[0].toStdString();
}

// The file has 2072 bytes. Offset 72 + 1999 - 3 hits the first byte of the last word, and cutting
// 2001 bytes leaves 71, one less than a header. A flipped payload bit upsets both sums, yet the
// raw message is the one expected; the enc message needs a header whose raw sum still holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, FwDamage,
    ::testing::Values(Damage{"PayloadBit", false, 72 + 100, "Incorrect raw checksum while loading "},
                      Damage{"ScrambledPayloadBit", true, 72 + 1999 - 3, "Incorrect raw checksum while loading "},
                      Damage{"EncChecksum", true, 56, "Incorrect enc checksum while loading "},
                      Damage{"RawChecksum", true, 53, "Incorrect raw checksum while loading "},
                      Damage{"PayloadCut", false, -10, "File "},
                      Damage{"ShorterThanHeader", false, -(2000 + 1), "File "}),
    [](const ::testing::TestParamInfo<Damage> &i) { return std::string(i.param.name); });

TEST_F(FwUtilsTest, ShortFileMessageNamesTheHeaderSize)
{
    ASSERT_TRUE(writeBytes(mfw(), QByteArray(71, 'M')));
    MFWHeader h;
    QByteArray buffer(16, 0);
    EXPECT_FALSE(loadMFW(q(mfw()), h, buffer));
    ASSERT_EQ(log.lines("MAIN").size(), 1);
    EXPECT_TRUE(log.lines("MAIN")[0].contains("shorter than a firmware header (72 bytes)")) << log.all().toStdString();

    // An empty file has to be refused with one message as well, just like the file that is one
    // byte short.
    ASSERT_TRUE(writeBytes(mfw(), QByteArray()));
    log.clear();
    EXPECT_FALSE(loadMFW(q(mfw()), h, buffer));
    EXPECT_EQ(log.lines("MAIN").size(), 1);
}

TEST_F(FwUtilsTest, BufferSizeDecidesWhatIsSummed)
{
    ASSERT_TRUE(writeBytes(bin(), pattern(400)));
    ASSERT_TRUE(createMFW(q(mfw()), q(bin()), 1, "", 0, 0, false, -1));
    MFWHeader h;

    // One word less than the 400 bytes stored.
    QByteArray small(396, 0);  // smaller than len: refused without a message
    EXPECT_FALSE(loadMFW(q(mfw()), h, small));
    EXPECT_TRUE(log.lines("MAIN").isEmpty());

    // loadMFW() fills what lies beyond the payload with 0xFF and includes it in the raw sum, so
    // eight extra bytes leave the sum as it was.
    QByteArray evenExtra(408, 0);  // two 0xFFFFFFFF words cancel out
    EXPECT_TRUE(loadMFW(q(mfw()), h, evenExtra));
    EXPECT_EQ(evenExtra.mid(400), QByteArray(8, char(0xFF)));

    // A single extra word of 0xFFFFFFFF inverts each bit of the raw sum, which then cannot match
    // the header.
    QByteArray oddExtra(404, 0);
    EXPECT_FALSE(loadMFW(q(mfw()), h, oddExtra));
    // The log was not cleared in between, so a count of one also shows that the load into
    // evenExtra logged nothing under MAIN.
    ASSERT_EQ(log.lines("MAIN").size(), 1);
    EXPECT_TRUE(log.lines("MAIN")[0].startsWith("Incorrect raw checksum"));

    EXPECT_FALSE(loadMFW(q(dir.file("missing.mfw")), h, evenExtra));
}

// Both sums cover the payload alone, so a changed magic does not upset them, and loadMFW() does
// not refuse it either.
TEST_F(FwUtilsTest, WrongMagicStillLoads)
{
    ASSERT_TRUE(writeBytes(bin(), pattern(64)));
    ASSERT_TRUE(createMFW(q(mfw()), q(bin()), 1, "", 0, 0, true, -1));
    QByteArray file = readBytes(mfw());
    file.replace(0, 8, "NOTMAGIC");
    ASSERT_TRUE(writeBytes(mfw(), file));
    MFWHeader h;
    QByteArray buffer(64, 0);
    EXPECT_TRUE(loadMFW(q(mfw()), h, buffer));
    EXPECT_TRUE(isMFWEncrypted(h));
}

TEST_F(FwUtilsTest, UnreadableBinaryAndUnwritableOutputAreReported)
{
    EXPECT_FALSE(createMFW(q(mfw()), q(dir.file("none.bin")), 1, "", 0, 0, false, -1));
    ASSERT_EQ(log.lines("ERROR").size(), 1);
    EXPECT_EQ(log.lines("ERROR")[0], "Can't open file " + q(dir.file("none.bin")) + "!");

    ASSERT_TRUE(writeBytes(bin(), pattern(64)));
    log.clear();
    // The parent folders do not exist, and createMFW() is expected to fail rather than create
    // them.
    const std::string out = dir.file("no/such/folder/x.mfw");
    EXPECT_FALSE(createMFW(q(out), q(bin()), 1, "", 0, 0, false, -1));
    ASSERT_EQ(log.lines("ERROR").size(), 1);
    EXPECT_EQ(log.lines("ERROR")[0], "Can't open file " + q(out) + "!");
}

// A write that runs out of room is an error, and the earlier container stays.
TEST_F(FwUtilsTest, FailedWriteIsReportedAndKeepsTheOldFile)
{
    ASSERT_TRUE(writeBytes(bin(), pattern(100000)));
    ASSERT_TRUE(writeBytes(mfw(), "earlier"));

    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that createMFW() can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and judged after limit and handler are back, because a failing ASSERT
    // returns at once and would leave both changed for the tests that follow.
    const bool ok = createMFW(q(mfw()), q(bin()), 1, "", 0, 0, false, -1);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    ASSERT_EQ(log.lines("ERROR").size(), 1) << log.all().toStdString();
    EXPECT_EQ(log.lines("ERROR")[0], "Can't write file " + q(mfw()) + "!");
    EXPECT_EQ(readBytes(mfw()), QByteArray("earlier"));
}

TEST_F(FwUtilsTest, HeaderStreamsCarryTheBytesUnchanged)
{
    MFWHeader h;
    // Byte i holds 3 * i, from 0 up to 213 for the last one. No value repeats, so swapped or moved
    // bytes would be noticed.
    for (size_t i = 0; i < sizeof h; ++i) reinterpret_cast<unsigned char *>(&h)[i] = uint8_t(i * 3);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << h;
    }
    // Exactly the header: a length prefix, as QDataStream writes for a QByteArray, would make it
    // 76.
    ASSERT_EQ(bytes.size(), 72);
    EXPECT_EQ(0, std::memcmp(bytes.constData(), &h, 72));
    MFWHeader back;
    QDataStream in(bytes);
    in >> back;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(0, std::memcmp(&back, &h, 72));
    // Ten bytes cannot fill a header, and the stream's status is how the reader learns of it.
    QDataStream shortIn(bytes.left(10));
    shortIn >> back;
    EXPECT_NE(shortIn.status(), QDataStream::Ok);
}

} // namespace
