/*
 * Feeds tar archives held in memory to TARArchive and checks the name, type, size and data of the
 * entries it reports. The walk helper is the common loop: next() steps to an entry, read() drains
 * it, and the result is collected by name. Many tests assemble their archives block by block from
 * header, data and kEnd, while the ToolArchives fixture runs tar and bsdtar on a temporary tree
 * and compares the walk with what was written there. Those programs must therefore be installed.
 * Types appear as plain numbers: 1 for a directory, 2 for a regular file, 0 for an entry that is
 * neither or whose name was refused.
 */
#include "spectrum/tar_archive.h"
#include "tests/spectrum/qstring_print.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Holds copies, so a result stays usable after the reader and its stream are gone. The data stays
// empty for anything but a regular file.
struct Walked {
    int type;
    unsigned long long size;
    std::string data;
};

// Walks an archive the way the consoles do: directories and files by name,
// file data in 128-byte chunks.
std::map<QString, Walked> walk(const QByteArray &archive, int *entries = nullptr)
{
    QDataStream in(archive);
    TARArchive tar(in);
    std::map<QString, Walked> out;
    int n = 0;
    while (tar.next()) {
        ++n;
        TARArchive::Entry &e = tar.entry();
        Walked w{e.type(), e.size(), {}};
        if (e.type() == TARArchive::Entry::File) {
            unsigned char chunk[128];
            unsigned long long total = 0;
            // An empty file never enters this loop. A file of 300 bytes arrives as 128, 128 and
            // 44.
            while (total < e.size()) {
                const int got = e.read(chunk, sizeof chunk);
                // If the stream ends before size() bytes have come, read returns -1; without this
                // exit the loop would spin forever.
                if (got <= 0) break;
                w.data.append(reinterpret_cast<const char *>(chunk), static_cast<size_t>(got));
                total += static_cast<unsigned long long>(got);
            }
        }
        // A repeated name overwrites the earlier entry, and refused names all share the empty key.
        // The separate count in n still includes each of them.
        out[e.name()] = w;
    }
    EXPECT_FALSE(tar.next()) << "the end stays the end";
    if (entries) *entries = n;
    return out;
}

// One 512-byte header in the old layout, with the ustar magic on request.
QByteArray header(const QByteArray &name, unsigned long long size, char flag, bool ustar = true,
                  const QByteArray &prefix = QByteArray())
{
    // Each replace below puts back as many bytes as it takes out. Otherwise the block would no
    // longer be 512 bytes and the later fields would shift. Fields not set here stay zero.
    QByteArray h(512, '\0');
    // A shorter name is ended by the zero fill; one of 100 characters fills the field and has no
    // terminator.
    h.replace(0, std::min(100, name.size()), name.left(100));
    h.replace(100, 8, QByteArray("0000644\0", 8));
    // Eleven octal digits, with the zero byte after them as terminator: 1300 becomes 00000002424.
    const QByteArray sz = QByteArray::number(size, 8).rightJustified(11, '0');
    h.replace(124, 11, sz);
    h[156] = flag;
    if (ustar) {
        // An octal escape takes at most three digits, so the literal is "ustar", a zero byte and
        // the two characters "00", eight bytes in all.
        h.replace(257, 8, QByteArray("ustar\00000", 8));
        h.replace(345, std::min(155, prefix.size()), prefix.left(155));
    }
    // A correct checksum, although the reader does not ask for one.
    h.replace(148, 8, QByteArray(8, ' '));
    // The sum is taken while the checksum field holds eight spaces, as the tar format defines it,
    // so the fill must come first and the digits last.
    unsigned sum = 0;
    // Without the cast, bytes from 0x80 up would count as negative where char is signed.
    for (char c : h) sum += static_cast<unsigned char>(c);
    h.replace(148, 7, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0');
    return h;
}

QByteArray data(const QByteArray &bytes)
{
    QByteArray d = bytes;
    // Ten bytes get 502 bytes of filler. The outer modulo turns a filler of 512 into 0, so empty
    // data or a full block gets none.
    d.append(QByteArray((512 - bytes.size() % 512) % 512, '\0'));
    return d;
}

// Two zero blocks, the regular end of a tar archive.
const QByteArray kEnd(1024, '\0');

TEST(TarArchive, OneSmallFile)
{
    const QByteArray archive = header("a.txt", 10, '0') + data("0123456789") + kEnd;
    QDataStream in(archive);
    TARArchive tar(in);
    EXPECT_FALSE(tar.entry().isValid()) << "nothing read before the first next()";
    ASSERT_TRUE(tar.next());
    EXPECT_EQ(tar.entry().type(), 2);
    EXPECT_EQ(tar.entry().name(), "a.txt");
    EXPECT_EQ(tar.entry().size(), 10u);
    unsigned char buf[128];
    // The buffer has room for 128 bytes, but the filler after the tenth is not handed out.
    EXPECT_EQ(tar.entry().read(buf, sizeof buf), 10);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 10), "0123456789");
    EXPECT_EQ(tar.entry().read(buf, sizeof buf), -1) << "all data read";
    EXPECT_EQ(tar.entry().read(nullptr, 1), -1);
    EXPECT_FALSE(tar.next()) << "the 502 filler bytes are skipped and the zero block ends the walk";
    EXPECT_FALSE(tar.next());
    // entry() may still be called after the walk has ended; it just has nothing left to read.
    EXPECT_EQ(tar.entry().read(buf, 1), -1);
}

TEST(TarArchive, EmptyFileHasNoDataToRead)
{
    // An empty file has no data block, so the next header follows at once. A reader that skipped a
    // block here would lose "next".
    const QByteArray archive = header("empty", 0, '0') + header("next", 3, '0') + data("abc") + kEnd;
    int n = 0;
    auto w = walk(archive, &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(w["empty"].size, 0u);
    EXPECT_EQ(w["next"].data, "abc");

    QDataStream in(archive);
    TARArchive tar(in);
    ASSERT_TRUE(tar.next());
    unsigned char b;
    EXPECT_EQ(tar.entry().read(&b, 1), -1);
}

TEST(TarArchive, UnreadDataIsSkippedAndPartialReadsResume)
{
    QByteArray big(1300, 'x');
    // The letters repeat every 26 bytes, so a misplaced read shows: byte 699 is 'a' + 23, an 'x'.
    for (int i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    const QByteArray archive = header("big", 1300, '0') + data(big) + header("small", 2, '0') + data("ok") + kEnd;
    QDataStream in(archive);
    TARArchive tar(in);
    ASSERT_TRUE(tar.next());
    unsigned char buf[700];
    ASSERT_EQ(tar.entry().read(buf, 700), 700);
    EXPECT_EQ(buf[699], 'a' + 699 % 26);
    // After 700 of 1300 bytes, next() has to pass over 600 bytes of data and 236 of filler to
    // reach the following header.
    ASSERT_TRUE(tar.next()) << "the rest of the first entry is skipped";
    EXPECT_EQ(tar.entry().name(), "small");
    ASSERT_EQ(tar.entry().read(buf, 700), 2);
    EXPECT_EQ(buf[0], 'o');
}

TEST(TarArchive, HundredCharacterNameWithoutTerminator)
{
    const QByteArray name(100, 'n');
    // The mode field starts right after the hundredth character, so a reader looking for a
    // terminator would run into its digits.
    auto w = walk(header(name, 0, '5') + kEnd);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w.begin()->first, QString(100, 'n')) << "nothing of the mode field is added";
    EXPECT_EQ(w.begin()->second.type, 1);
}

TEST(TarArchive, LongNames)
{
    const QByteArray longDir = QByteArray("dir/") + QByteArray(300, 'd');
    const QByteArray veryLong = QByteArray("f/") + QByteArray(700, 'v');  // two blocks of name
    // An 'L' entry carries the name of the entry after it as data, with a closing zero that its
    // size counts. The name in the following header is then replaced.
    QByteArray archive = header("././@LongLink", longDir.size() + 1, 'L') + data(longDir + '\0') +
                         header("ignored", 0, '5');
    archive += header("././@LongLink", veryLong.size() + 1, 'L') + data(veryLong + '\0') + header("x", 1, '0') +
               data("z");
    // A plain header after two long names also shows that a long name is used for one entry only.
    archive += header("short", 0, '5', true, "pre/fix") + kEnd;
    auto w = walk(archive);
    // Three entries out of five headers: the 'L' headers are consumed and not reported.
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[QString::fromLatin1(longDir)].type, 1);
    EXPECT_EQ(w[QString::fromLatin1(veryLong)].data, "z");
    EXPECT_EQ(w["pre/fix/short"].type, 1) << "the ustar prefix is part of the path";
}

TEST(TarArchive, ExtendedHeadersGiveThePath)
{
    const QByteArray path = QByteArray("pax/") + QByteArray(200, 'p');
    QByteArray record = " path=" + path + "\n";
    // The length at the start of a record counts its own digits. The text here has 211 bytes,
    // three digits make it 214, and "214" is put in front.
    int len = record.size();
    len += QByteArray::number(len).size();
    if (QByteArray::number(len).size() != QByteArray::number(len - 1).size()) ++len;
    record = QByteArray::number(len) + record;
    const QByteArray global = "20 comment=ignored\n";
    const QByteArray archive = header("pax_global_header", global.size(), 'g') + data(global) +
                               header("PaxHeaders/x", record.size(), 'x') + data(record) +
                               header("truncated-name", 4, '0') + data("data") + kEnd;
    auto w = walk(archive);
    // Neither the global nor the extended header is an entry of its own; the file after them is
    // reported once, under the long path.
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w.begin()->first, QString::fromLatin1(path));
    EXPECT_EQ(w.begin()->second.data, "data");
}

TEST(TarArchive, OldStyleEntries)
{
    const QByteArray archive =
        header("old/", 0, '\0', false) + header("old/file", 3, '\0', false) + data("abc") +
        header("link", 0, '2') + header("fifo", 0, '6') + kEnd;
    auto w = walk(archive);
    EXPECT_EQ(w["old"].type, 1) << "old writers mark folders by a trailing slash";
    EXPECT_EQ(w["old/file"].type, 2) << "a zero type flag is a regular file";
    EXPECT_EQ(w["old/file"].data, "abc");
    // Links and fifos are still reported, with type 0, so a caller must look at the type before
    // using an entry.
    EXPECT_EQ(w["link"].type, 0);
    EXPECT_EQ(w["fifo"].type, 0);
}

TEST(TarArchive, LastMemberWithoutEndBlocks)
{
    // The last header ends the stream exactly. A member without data must be reported even though
    // nothing follows it.
    auto w = walk(header("a", 1, '0') + data("1") + header("lastdir", 0, '5'));
    EXPECT_EQ(w.size(), 2u);
    EXPECT_EQ(w["lastdir"].type, 1);
}

TEST(TarArchive, DamagedArchivesEndTheWalk)
{
    // The entries field counts what is reported before the damage. Editing the size field leaves
    // the checksum stale, but as the reader does not check it, the size alone ends the walk.
    // 40000000000 in octal is 4 * 8^10, exactly 4 GiB.
    struct Case {
        const char *name;
        QByteArray archive;
        int entries;
    } cases[] = {
        {"empty stream", QByteArray(), 0},
        {"short header", header("a", 0, '5').left(300), 0},
        {"size not octal", header("a", 0, '0').replace(124, 11, "0000000009x"), 0},
        {"size of 4 GiB", header("a", 0, '0').replace(124, 11, "40000000000"), 0},
        {"long name block missing", header("././@LongLink", 600, 'L') + QByteArray(100, 'n'), 0},
        {"garbage after a member", header("a", 1, '0') + data("1") + QByteArray(512, '\x7f'), 1},
    };
    for (const Case &c : cases) {
        int n = -1;
        walk(c.archive, &n);
        EXPECT_EQ(n, c.entries) << c.name;
    }
}

TEST(TarArchive, DataCutShortStopsReading)
{
    const QByteArray archive = header("cut", 1000, '0') + QByteArray(100, 'c');
    QDataStream in(archive);
    TARArchive tar(in);
    ASSERT_TRUE(tar.next());
    unsigned char buf[4096];
    // A short read returns what is there, 100 of the announced 1000 bytes, and only the next call
    // reports the end.
    EXPECT_EQ(tar.entry().read(buf, sizeof buf), 100);
    EXPECT_EQ(tar.entry().read(buf, sizeof buf), -1) << "a caller reading up to size() is not kept waiting";
    EXPECT_FALSE(tar.next());
}

TEST(TarArchive, NamesAreMadeSafe)
{
    // A ".." part refuses the whole name and is not resolved, and a backslash counts as a
    // separator. Control characters must go before that check: ".\x01." turns into ".." only once
    // they are removed.
    struct Case {
        QByteArray raw;
        QString name;
        int type;
    } cases[] = {
        {"/etc/passwd", "etc/passwd", 2},
        {"./a/./b", "a/b", 2},
        {"a//b/", "a/b", 1},
        {"../evil", "", 0},
        {"a/../../evil", "", 0},
        {"a\\..\\evil", "", 0},
        {"ok\x01\x1b" "name", "okname", 2},
        {".\x01.", "", 0},
        {"./", "", 0},
        {"caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9"), 2},
    };
    for (const Case &c : cases) {
        const char flag = c.raw.endsWith('/') ? '5' : '0';
        QDataStream in(header(c.raw, 0, flag) + kEnd);
        TARArchive tar(in);
        // A refused name does not end the walk: next() still succeeds, and the entry has an empty
        // name and type 0.
        ASSERT_TRUE(tar.next()) << c.raw.constData();
        EXPECT_EQ(tar.entry().name(), c.name) << c.raw.constData();
        EXPECT_EQ(tar.entry().type(), c.type) << c.raw.constData();
    }
    EXPECT_EQ(TARArchive::safeName("x/y/../z"), "");
    // Only a part that is exactly ".." is refused; three dots are an ordinary name.
    EXPECT_EQ(TARArchive::safeName("x/y.z/..."), "x/y.z/...");
}

TEST(TarArchive, CallersMayRenameEntries)
{
    QDataStream in(header("t.win", 0, '0') + kEnd);
    TARArchive tar(in);
    ASSERT_TRUE(tar.next());
    // entry() returns a reference, so the new name is still there at the next call.
    tar.entry().setName("templates/t.win");
    EXPECT_EQ(tar.entry().name(), "templates/t.win");
}

// Archives written by the real tools.
class ToolArchives : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = QString::fromStdString(dir.file("tree"));
        QDir().mkpath(root + "/sub/deep");
        QDir().mkpath(root + "/" + longPath());
        put("a.txt", "helloworld");
        put("sub/empty", "");
        // The sizes cover the block edges: 0 bytes have no data block, 512 fill one without
        // filler, and 1003 need two with 21 bytes of filler.
        put("sub/block.bin", std::string(512, 'b'));
        put("sub/deep/odd.bin", std::string(1000, 'o') + "end");
        put(QString::fromUtf8("sub/na\xc3\xafve name.txt"), "spaces and UTF-8");
        put(longPath() + "/inner.txt", "deep inside");
    }

    static QString longPath()
    {
        // This is 152 characters, too long for the 100-byte name field. Its slashes let ustar
        // split it between prefix and name.
        return QString(60, 'L') + "/" + QString(60, 'M') + "/" + QString(30, 'N');
    }

    void put(const QString &rel, const std::string &bytes)
    {
        ASSERT_TRUE(testsupport::writeFile((root + "/" + rel).toStdString(), bytes));
        // Only files are recorded, under their path relative to root; check looks for the
        // directories by itself.
        expected[rel] = {2, bytes.size(), bytes};
    }

    QByteArray make(const QString &program, const QStringList &options, bool withLong = true)
    {
        const QString out = QString::fromStdString(dir.file("out.tar"));
        // A test calls make several times with the same path, so a failed run must not leave the
        // previous archive to be read.
        QFile::remove(out);
        QStringList args = options;
        // With -C the members are stored relative to root, which makes their names equal to the
        // keys of expected.
        args << "-cf" << out << "-C" << root << "a.txt" << "sub";
        if (withLong) args << QString(60, 'L');
        QProcess p;
        p.start(program, args);
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << p.readAllStandardError().toStdString();
        QFile f(out);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    void check(const QByteArray &archive, bool withLong)
    {
        auto w = walk(archive);
        for (const auto &e : expected) {
            // Among the recorded files, only the one under the long path starts with 'L'.
            if (!withLong && e.first.startsWith('L')) continue;
            auto it = w.find(e.first);
            ASSERT_NE(it, w.end()) << e.first.toStdString();
            EXPECT_EQ(it->second.type, 2) << e.first.toStdString();
            EXPECT_EQ(it->second.size, e.second.size) << e.first.toStdString();
            EXPECT_EQ(it->second.data, e.second.data) << e.first.toStdString();
        }
        // A missing name makes operator[] insert a zeroed entry of type 0, so this fails as it
        // should.
        EXPECT_EQ(w["sub"].type, 1);
        EXPECT_EQ(w["sub/deep"].type, 1);
        if (withLong) {
            EXPECT_EQ(w[longPath()].type, 1);
        }
    }

    testsupport::TempDir dir;
    QString root;
    std::map<QString, Walked> expected;
};

TEST_F(ToolArchives, GnuTarFormats)
{
    for (const char *format : {"gnu", "oldgnu", "ustar", "posix"}) {
        SCOPED_TRACE(format);
        check(make("tar", {QString("--format=") + format}), true);
    }
    SCOPED_TRACE("v7");
    // The v7 header has neither a prefix nor a long-name entry, so the long path is left out of
    // the archive and of the check.
    check(make("tar", {"--format=v7"}, false), false);
}

TEST_F(ToolArchives, BsdtarFormats)
{
    for (const char *format : {"pax", "paxr", "ustar", "gnutar"}) {
        SCOPED_TRACE(format);
        check(make("bsdtar", {"--format", format}), true);
    }
    {
        SCOPED_TRACE("default");
        check(make("bsdtar", {}), true);
    }
    SCOPED_TRACE("v7");
    check(make("bsdtar", {"--format", "v7"}, false), false);
}

TEST_F(ToolArchives, MissingEndBlocksKeepTheLastMember)
{
    // Each header and each data block in this tree holds some nonzero byte, so the chopping stops
    // at the end of the last member.
    QByteArray archive = make("tar", {"--format=ustar"});
    // Cut the closing zero blocks and the record padding.
    while (archive.size() >= 512 && archive.right(512) == QByteArray(512, '\0')) archive.chop(512);
    // The last member is a directory or a file whose data ends the stream.
    auto w = walk(archive);
    check(archive, true);
    EXPECT_FALSE(w.empty());
}

} // namespace
