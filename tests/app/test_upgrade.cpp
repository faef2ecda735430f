/*
 * Drives the upgrade check from end to end against a local HTTP or HTTPS server and looks at what
 * the user sees, what was requested and what lands on disk. The fixture points the web source
 * setting at that server, a test publishes a version file and perhaps an archive, and run()
 * executes the dialog while its message boxes are answered. The archive's updater is a small shell
 * script that writes down its arguments, so its output file proves whether it was started. Around
 * these stand direct tests of version comparison, digest matching, unpacking, downloading and the
 * about dialog.
 */
#include "app/about_dialog.h"
#include "app/download_manager.h"
#include "app/upgrade_dialog.h"
#include "app/version.h"
#include "tests/app/box_answerer.h"
#include "tests/app/http_server.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <gtest/gtest.h>

using testsupport::BoxAnswerer;
using testsupport::HttpServer;
using testsupport::TempDir;

namespace {

// Server path of the published files. The setting holds the base address plus "/data", so the
// application must add the rest itself for the requests to match.
const QString kDir = QStringLiteral("/data/orvane/update64/");

// One archive entry for makeZip(). A name ending in a slash stands for a directory, and the octal
// mode includes the file type bits.
struct ZipEntry {
    QString name;
    QByteArray data;
    quint32 mode = 0100644;  // unix mode, carried in the external attributes
};

// Builds the archive in a temporary file and returns its bytes, since the server and the tests
// work with byte arrays. An empty result means that a step failed.
QByteArray makeZip(const QList<ZipEntry> &entries)
{
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("a.zip"));
    {
        // The inner scope ends the writing before the same path is opened for reading below.
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdCreate)) return QByteArray();
        for (const ZipEntry &e : entries) {
            QuaZipNewInfo info(e.name);
            // The upper 16 bits of the external attributes hold the unix mode: 0100644 is 0x81A4
            // and becomes 0x81A40000.
            info.externalAttr = e.mode << 16;
            QuaZipFile f(&zip);
            if (!f.open(QIODevice::WriteOnly, info)) return QByteArray();
            f.write(e.data);
            f.close();
        }
        // Closing writes the central directory at the end of the file; without it the bytes read
        // back would not be a complete archive.
        zip.close();
    }
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Adds one to the third part of the running version, so 1.2.3 gives 1.2.4 and the tests need no
// change at a release. The version must have at least three parts separated by dots.
QString newerVersion()
{
    const QStringList p = QString::fromLatin1(orvaneVersion()).split('.');
    return QStringLiteral("%1.%2.%3").arg(p[0].toInt()).arg(p[1].toInt()).arg(p[2].toInt() + 1);
}

// Formats a digest as the sha256sum program prints it: hex digits, two blanks, the file name and a
// newline.
QByteArray sha256Line(const QByteArray &data, const QString &name)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() + "  " + name.toLatin1() + "\n";
}

// A file that cannot be opened reads as empty, so a comparison with expected content fails instead
// of crashing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test its own server, work folder and updater output path. A test publishes its files
// first, then calls run(), then checks the boxes, the requests and the folder of the dialog.
class UpgradeTest : public ::testing::Test {
protected:
    // Plain HTTP unless a test says otherwise; an HTTPS server is trusted.
    virtual HttpServer::Scheme scheme() const { return HttpServer::Http; }
    // The server is made here and not in a constructor because scheme() is virtual: during
    // construction the override of a derived fixture would not be called yet.
    void SetUp() override
    {
        testsupport::clearSettings();
        // Keeps a configured proxy from taking the requests meant for the local server.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        server = std::make_unique<HttpServer>(scheme());
        if (scheme() == HttpServer::Https) {
            // A fatal failure in SetUp makes the test body be skipped, so no HTTPS test goes on
            // without a certificate.
            ASSERT_TRUE(server->hasCertificate()) << "the openssl program made no certificate";
            server->trust();
        }
        // Must follow clearSettings(), which would otherwise wipe the address again.
        QSettings().setValue("Application/WebSource", server->base() + "/data");
        // Lies in the work folder of this one test, so an updater started by an earlier test
        // cannot create it.
        out = QString::fromStdString(work.file("updater-ran.txt"));
    }
    // The upgrade folders lie in the system's temporary folder and not in `work`, so they have to
    // be deleted separately.
    void TearDown() override
    {
        for (const QString &f : leftovers) UpgradeDialog::deleteDir(f);
    }

    // Passes the text on without adding a newline, because the cases depend on exactly where the
    // fields end.
    void publishVersion(const QByteArray &text) { server->put(kDir + "current", text); }

    // An archive whose updater writes its arguments to `out`.
    QByteArray goodArchive(const QList<ZipEntry> &extra = {})
    {
        QList<ZipEntry> e;
        // The script writes to a ".part" file and renames it, so the output appears under its
        // final name only when complete. The entry has no execute bit, so the updater must start
        // in spite of that. The path stands in single quotes and so must not contain one.
        e << ZipEntry{"updater.exe",
                      "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out.toUtf8() + ".part' && mv '" + out.toUtf8() +
                          ".part' '" + out.toUtf8() + "'\n",
                      0100644};
        e << ZipEntry{"update/", QByteArray(), 040755};
        e << ZipEntry{"update/orvane", "new program", 0100755};
        // Extra entries come last: a bad one is then found after good entries that could already
        // have been unpacked.
        e << extra;
        return makeZip(e);
    }

    // Publishes a version line with six fields, where the second is the version and the sixth the
    // archive name. A null digest leaves the ".sha256" path unpublished, which is different from
    // publishing an empty or wrong digest.
    void publishNewer(const QByteArray &archive, const QByteArray *digest)
    {
        publishVersion("Orvane " + newerVersion().toLatin1() + " x y z orvane-new.zip\n");
        server->put(kDir + "orvane-new.zip", archive);
        if (digest) server->put(kDir + "orvane-new.zip.sha256", *digest);
    }

    // Runs one check to its end, answering boxes as given.
    QList<testsupport::BoxSeen> run(UpgradeDialog &dlg, std::deque<QMessageBox::StandardButton> answers = {})
    {
        // Has to exist before execute(), so that it is in place when the first box opens.
        BoxAnswerer boxes(std::move(answers));
        dlg.execute();
        // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isRunning(); }, 20000));
        // Lets events still queued at the end of the check run, so that a late box is counted too.
        QTest::qWait(20);
        // Noted after every run, as a dialog used for several checks may name another folder next
        // time.
        if (!dlg.lastFolder().isEmpty()) leftovers << dlg.lastFolder();
        return boxes.seen();
    }

    // The updater is a separate process that reports nothing back, so its output file is polled
    // for up to `ms` milliseconds.
    bool updaterRan(int ms) { return QTest::qWaitFor([&] { return QFile::exists(out); }, ms); }

    // A pointer, since the scheme is known only in SetUp.
    std::unique_ptr<HttpServer> server;
    TempDir work;
    QString out;
    // Upgrade folders for TearDown to delete.
    QStringList leftovers;
};

// One version file and the box it must lead to. OWN and NEWER in `file` are placeholders, and
// `box` is compared as the whole text.
struct VersionFileCase {
    const char *name;
    const char *file;
    bool silent;
    const char *box;  // nullptr: no box
};

class VersionFile : public UpgradeTest, public ::testing::WithParamInterface<VersionFileCase> {};

// Whatever the file says here, the check must end after one request: no archive may be fetched for
// an equal, older or malformed version.
TEST_P(VersionFile, EqualOrInvalidEndsWithoutDownload)
{
    const VersionFileCase c = GetParam();
    QByteArray text = c.file;
    // With 1.2.3 as the running version, "a OWN c d e f.zip" is served as "a 1.2.3 c d e f.zip".
    text.replace("OWN", orvaneVersion());
    text.replace("NEWER", newerVersion().toLatin1());
    publishVersion(text);

    UpgradeDialog dlg;
    dlg.setHide(c.silent);
    const auto boxes = run(dlg);
    if (c.box) {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text.toStdString(), c.box);
    } else {
        // value(0) gives a default entry for an empty list, so building the message is harmless
        // when there is no box.
        EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString();
    }
    EXPECT_EQ(server->requests(), QStringList{kDir + "current"});
    EXPECT_FALSE(dlg.isVisible());
}

// Two fields are enough while the version is not newer; a newer one also needs a sixth field that
// is not empty. "a NEWER c d e" followed by a newline has a sixth field, but it is empty, so it is
// invalid too. "9.1" is refused for having two parts, however large it is. In a silent check both
// the invalid and the equal file end without a box.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionFile,
    ::testing::Values(VersionFileCase{"Equal", "a OWN c d e f.zip", false, "No new software version available!"},
                      VersionFileCase{"EqualTwoFields", "a OWN", false, "No new software version available!"},
                      VersionFileCase{"EqualSilent", "a OWN c d e f.zip", true, nullptr},
                      VersionFileCase{"Older", "a 0.0.0 c d e f.zip", false, "No new software version available!"},
                      VersionFileCase{"TwoParts", "a 9.1 c d e f.zip", false, "Invalid information file"},
                      VersionFileCase{"OneField", "OWN", false, "Invalid information file"},
                      // A leading blank makes an empty first field: the version is still the second.
                      VersionFileCase{"LeadingBlank", " OWN", false, "No new software version available!"},
                      VersionFileCase{"VersionFirst", "OWN c", false, "Invalid information file"},
                      VersionFileCase{"NewerFiveFields", "a NEWER c d e", false, "Invalid information file"},
                      VersionFileCase{"NewerEmptySixth", "a NEWER c d e\n", false, "Invalid information file"},
                      VersionFileCase{"InvalidSilent", "a 9.1", true, nullptr}),
    [](const ::testing::TestParamInfo<VersionFileCase> &i) { return std::string(i.param.name); });

// A version is compared as one weighted number and not part by part: 0.0.257 weighs 257 and so
// beats 0.1.0 with 256, although its middle part is smaller.
TEST(UpgradeVersions, WeightsCarryIntoTheNextPart)
{
    EXPECT_TRUE(UpgradeDialog::isNewerVersion("1.2.4", "1.2.3"));
    EXPECT_FALSE(UpgradeDialog::isNewerVersion("1.2.3", "1.2.3"));
    // Compared as text, "1.10.0" would sort before "1.9.0".
    EXPECT_TRUE(UpgradeDialog::isNewerVersion("1.10.0", "1.9.0"));
    EXPECT_FALSE(UpgradeDialog::isNewerVersion("0.0.256", "0.1.0"));  // same weight
    EXPECT_TRUE(UpgradeDialog::isNewerVersion("0.0.257", "0.1.0"));
    EXPECT_FALSE(UpgradeDialog::isNewerVersion("x.1.0", "0.1.0"));    // not a number: 0
    // With 256 steps to a part, 1.255.255 weighs 65536 + 65280 + 255 = 131071, just one below
    // 2.0.0 with 131072.
    EXPECT_TRUE(UpgradeDialog::isNewerVersion("2.0.0", "1.255.255"));
}

// Checks the two decisions apart from any network: mayRun() looks at the scheme of the address,
// digestMatches() at the archive bytes and the published text.
TEST(UpgradeVerification, OnlyHttpsRunsAndADigestOnlyTellsDamage)
{
    EXPECT_TRUE(UpgradeDialog::mayRun(QUrl("https://example.org/data/orvane/update64/a.zip")));
    // QUrl turns the scheme into lower case, so the spelling in the setting makes no difference.
    EXPECT_TRUE(UpgradeDialog::mayRun(QUrl("HTTPS://example.org/a.zip")));
    EXPECT_FALSE(UpgradeDialog::mayRun(QUrl("http://example.org/data/orvane/update64/a.zip")));
    EXPECT_FALSE(UpgradeDialog::mayRun(QUrl("ftp://example.org/a.zip")));

    const QByteArray archive = "PK archive bytes";
    const QByteArray hex = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex();
    // Accepted forms are the bare digest, upper case, surrounding blanks or a newline, and a
    // following file name with or without the "*" that sha256sum writes for binary mode.
    const QByteArray good[] = {hex, hex + "\n", hex.toUpper(), hex + "  a.zip\n", "  " + hex + " *a.zip"};
    for (const QByteArray &d : good) EXPECT_TRUE(UpgradeDialog::digestMatches(archive, d)) << d.constData();
    QByteArray other = hex;
    // Swaps the first digit for another valid one, so the text is still well formed and only its
    // value is wrong.
    other[0] = other[0] == 'a' ? 'b' : 'a';
    // Refused are an empty text, another digest, 63 digits, 65 digits, 64 characters that are not
    // hex, and a digest that is not the first word. The 65 digits show that a correct beginning is
    // not enough.
    const QByteArray bad[] = {QByteArray(), other, hex.left(63), hex + "0", QByteArray(64, 'g'), "a.zip " + hex};
    for (const QByteArray &d : bad) EXPECT_FALSE(UpgradeDialog::digestMatches(archive, d)) << d.constData();
    EXPECT_FALSE(UpgradeDialog::digestMatches(archive + "x", good[0]));
}

// Same fixture, but SetUp starts an HTTPS server and makes its certificate accepted, which is the
// one setup here in which an archive may be run.
class HttpsUpgradeTest : public UpgradeTest {
protected:
    HttpServer::Scheme scheme() const override { return HttpServer::Https; }
};

// The full successful path: version file, archive, unpacking, start of the updater and the restart
// signal.
TEST_F(HttpsUpgradeTest, NewerVersionOverHttpsStartsTheUpdater)
{
    const QByteArray archive = goodArchive();
    publishNewer(archive, nullptr);

    UpgradeDialog dlg;
    // Attached before the run, as a spy records only signals emitted after it was created.
    QSignalSpy restart(&dlg, &UpgradeDialog::restartRequired);
    const auto boxes = run(dlg);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString();  // no question when visible
    // No digest is requested over HTTPS; the exact list would show an extra request.
    EXPECT_EQ(server->requests(), (QStringList{kDir + "current", kDir + "orvane-new.zip"}));
    EXPECT_EQ(restart.count(), 1);
    EXPECT_FALSE(dlg.isVisible());

    const QString folder = dlg.lastFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(QDir::tempPath() + "/upg_orv-")) << folder.toStdString();
    const QFile::Permissions perms = QFileInfo(folder).permissions();
    // Neither the group nor others may read or write the folder, or another local user could
    // replace the updater before it starts.
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    EXPECT_EQ(readAll(folder + "/update/orvane"), QByteArray("new program"));
    // The downloaded archive stays beside the unpacked files, byte for byte.
    EXPECT_EQ(readAll(folder + "/updater.zip"), archive);

    ASSERT_TRUE(updaterRan(10000));
    // The script prints one argument per line, and skipping empty parts drops the piece after the
    // last newline.
    const QStringList args = QString::fromUtf8(readAll(out)).split('\n', Qt::SkipEmptyParts);
    // Five arguments in a fixed order, each wrapped in "@". The working directory appears twice
    // and is read here after the run, so the test must not change it in between.
    EXPECT_EQ(args, (QStringList{"@Orvane_Mutex@", "@" + folder + "/update@", "@" + QDir::currentPath() + "@",
                                 "@" + QDir::currentPath() + "@", "@orvane.exe@"}));
}

// A hidden dialog asks between the version file and the archive: No ends the check without a
// download, Yes goes on to the updater. The same dialog runs twice, so execute() must also work
// after a refused check.
TEST_F(HttpsUpgradeTest, SilentCheckAsksFirst)
{
    publishNewer(goodArchive(), nullptr);

    UpgradeDialog dlg;
    dlg.setHide(true);
    QSignalSpy restart(&dlg, &UpgradeDialog::restartRequired);
    auto boxes = run(dlg, {QMessageBox::No});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QString("New Orvane!"));
    EXPECT_EQ(boxes[0].text, QString("Do you want to install the new Orvane?"));
    EXPECT_EQ(server->requests(), QStringList{kDir + "current"});
    EXPECT_EQ(restart.count(), 0);

    boxes = run(dlg, {QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 1);
    // The spy counts over both runs, so this one signal comes from the second.
    EXPECT_EQ(restart.count(), 1);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(updaterRan(10000));
}

struct Unverified {
    const char *name;
    const char *digest; // nullptr: none published; "WRONG": the digest of other bytes; "MATCHING": its own
    // Part of the box text that tells the cases apart; a wrong and a malformed digest share the
    // same words.
    const char *says;
};

// Built on the plain HTTP fixture, so mayRun() refuses the archive whatever its digest says.
class UnverifiedArchive : public UpgradeTest, public ::testing::WithParamInterface<Unverified> {};

// The archive is downloaded and kept, and the box names the new version, the saved path and the
// result of the digest comparison. Nothing is unpacked or started, even when the digest matches.
TEST_P(UnverifiedArchive, IsKeptAndNeverRun)
{
    const QByteArray archive = goodArchive();
    // A null pointer gives an empty byte array, so both comparisons below are false and no digest
    // is published.
    const QByteArray kind = GetParam().digest;
    QByteArray digest = kind;
    // A well-formed digest, but of the archive with one byte added.
    if (kind == "WRONG") digest = sha256Line(archive + "x", "orvane-new.zip");
    if (kind == "MATCHING") digest = sha256Line(archive, "orvane-new.zip");
    publishNewer(archive, GetParam().digest ? &digest : nullptr);

    UpgradeDialog dlg;
    QSignalSpy restart(&dlg, &UpgradeDialog::restartRequired);
    const auto boxes = run(dlg);
    ASSERT_EQ(boxes.size(), 1);
    const QString folder = dlg.lastFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString saved = folder + "/updater.zip";
    EXPECT_TRUE(boxes[0].text.contains(newerVersion())) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(saved)) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains("not installed")) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(GetParam().says)) << boxes[0].text.toStdString();
    // The digest is requested after the archive in every case. When none is published, the failed
    // request becomes part of the message and not a download error.
    EXPECT_EQ(server->requests(),
              (QStringList{kDir + "current", kDir + "orvane-new.zip", kDir + "orvane-new.zip.sha256"}));
    EXPECT_EQ(readAll(saved), archive);
    // Only the archive: nothing was unpacked, nothing started.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"updater.zip"});
    EXPECT_EQ(restart.count(), 0);
    // An updater started by mistake needs a moment to write its file; checking at once could miss
    // it.
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnverifiedArchive,
                         ::testing::Values(
                             // A matching digest from the same plain-HTTP server proves nothing about who sent it.
                             Unverified{"MatchingDigest", "MATCHING", "arrived undamaged"},
                             Unverified{"NoDigest", nullptr, "No digest is published"},
                             Unverified{"WrongDigest", "WRONG", "does NOT match"},
                             Unverified{"MalformedDigest", "not a digest", "does NOT match"}),
                         [](const ::testing::TestParamInfo<Unverified> &i) { return std::string(i.param.name); });

// An archive entry that would reach outside the upgrade folder. TAG in `entry` is replaced for
// each run.
struct Escape {
    const char *name;
    // A QString, because the absolute case is put together from the temporary path at run time.
    QString entry;
    quint32 mode;
};

// Uses HTTPS on purpose: over plain HTTP the archive would not be unpacked at all, and the test
// would pass without the name check.
class EscapingArchive : public HttpsUpgradeTest, public ::testing::WithParamInterface<Escape> {};

TEST_P(EscapingArchive, StopsTheUpdateBeforeAnythingIsWritten)
{
    // A fresh tag for each run, so a file left by another run cannot be taken for an escaped one.
    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString entry = GetParam().entry;
    entry.replace("TAG", tag);
    // The upgrade folder lies directly in the temporary folder, so "../escaped-TAG" from inside it
    // would end up here.
    const QString outside = QDir::tempPath() + "/escaped-" + tag;
    publishNewer(goodArchive({ZipEntry{entry, "outside", GetParam().mode}}), nullptr);

    UpgradeDialog dlg;
    QSignalSpy restart(&dlg, &UpgradeDialog::restartRequired);
    const auto boxes = run(dlg);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Invalid update archive!")) << boxes[0].text.toStdString();
    EXPECT_EQ(restart.count(), 0);
    // After a refused archive the dialog names no folder.
    EXPECT_TRUE(dlg.lastFolder().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(outside));
    // exists() follows links and is false for a link without a target, so a link is looked for
    // separately.
    EXPECT_FALSE(QFileInfo(outside).isSymLink());
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(out));
    // Removes the file if the checks above failed and it was written after all.
    QFile::remove(outside);
}

// "update/../../escaped-TAG" enters one folder and leaves two, so it ends one level above the
// start. The link entry has a harmless name; its mode 0120777 marks it as a symbolic link, whose
// data would be the target.
INSTANTIATE_TEST_SUITE_P(
    Entries, EscapingArchive,
    ::testing::Values(Escape{"Parent", "../escaped-TAG", 0100644},
                      Escape{"DeepParent", "update/../../escaped-TAG", 0100644},
                      Escape{"Absolute", QDir::tempPath() + "/escaped-TAG", 0100644},
                      Escape{"SymbolicLink", "update/link-TAG", 0120777}),
    [](const ::testing::TestParamInfo<Escape> &i) { return std::string(i.param.name); });

// Calls unpackArchive() directly to tell its three results apart: a name that leaves the folder,
// success, and a file that is no archive.
TEST(UnpackArchive, ChecksEveryNameFirstAndKeepsInnerDotDots)
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.file("u"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString zipPath = QString::fromStdString(dir.file("a.zip"));
    // Replaces the previous archive and reports whether all bytes were accepted. The file is
    // closed on return, before unpackArchive() opens it.
    auto save = [&](const QByteArray &z) {
        QFile f(zipPath);
        return f.open(QIODevice::WriteOnly) && f.write(z) == z.size();
    };

    // The good entry comes first, so its absence afterwards shows that all names are checked
    // before the first write.
    ASSERT_TRUE(save(makeZip({ZipEntry{"first.txt", "1"}, ZipEntry{"../late", "x"}})));
    EXPECT_EQ(app_detail::unpackArchive(zipPath, folder), app_detail::Unpack::Escapes);
    EXPECT_FALSE(QFile::exists(folder + "/first.txt"));

    // "a/../b.txt" resolves to "b.txt" inside the folder and is allowed: the resolved path
    // decides, not the mere presence of "..". The folders c and d have no entries of their own and
    // must be created.
    ASSERT_TRUE(save(makeZip({ZipEntry{"a/../b.txt", "b"}, ZipEntry{"c/d/e.txt", "e"}})));
    EXPECT_EQ(app_detail::unpackArchive(zipPath, folder), app_detail::Unpack::Ok);
    EXPECT_EQ(readAll(folder + "/b.txt"), QByteArray("b"));
    EXPECT_EQ(readAll(folder + "/c/d/e.txt"), QByteArray("e"));

    // Begins with the zip signature but has no directory, so it must count as a failure and not as
    // an escape.
    ASSERT_TRUE(save("PK\x03\x04 not really a zip"));
    EXPECT_EQ(app_detail::unpackArchive(zipPath, folder), app_detail::Unpack::Failed);
}

// Silence hides the "no new version" and "invalid file" boxes, but not a failed download. A 404
// and a refused connection lead to different texts.
TEST_F(UpgradeTest, DownloadErrorsAreShownEvenWhenSilent)
{
    UpgradeDialog dlg;
    dlg.setHide(true);
    auto boxes = run(dlg);  // no version file: 404
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QString("Error"));
    EXPECT_EQ(boxes[0].text,
              QString("Could not download information from server!\n Check 'web source' in Preferences."));

    // Port 0 lets the system choose a free port. The listener is destroyed at the end of the
    // block, so a connection to that port is then refused.
    quint16 closedPort;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        closedPort = s.serverPort();
    }
    QSettings().setValue("Application/WebSource", QStringLiteral("http://127.0.0.1:%1/data").arg(closedPort));
    boxes = run(dlg);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("1 - ")) << boxes[0].text.toStdString();  // connection refused
}

// Tests DownloadManager without the dialog: a 200 body arrives through results(), while a redirect
// or a 404 arrives through error() with a code and a text.
TEST_F(UpgradeTest, DownloadsTakeOnly2xxBodies)
{
    server->put("/ok", "body");
    server->redirect("/moved", "http://elsewhere.example/data/orvane/update64/current");
    // A relative target, which the message must show resolved against the server's address.
    server->redirect("/relative", "/other/place", 301);
    const struct {
        const char *path;
        // For an error this is the code sent with the signal. 203 is Qt's code for content not
        // found, not an HTTP status; the HTTP status 404 appears in the text.
        int code; // 0: results
        QString text;
    } cases[] = {
        {"/ok", 0, "body"},
        {"/moved", DownloadManager::REDIRECTED,
         "The server redirected to http://elsewhere.example/data/orvane/update64/current; check 'web source' in "
         "Preferences."},
        {"/relative", DownloadManager::REDIRECTED,
         "The server redirected to " + server->base() + "/other/place; check 'web source' in Preferences."},
        {"/missing", 203, "The server answered 404 Not Found for " + server->base() + "/missing."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // A new manager and new spies for each case, so the counts start at zero.
        DownloadManager manager;
        QSignalSpy results(&manager, &DownloadManager::results);
        QSignalSpy errors(&manager, &DownloadManager::error);
        manager.download(QUrl(server->base() + c.path));
        // Waits for either signal, so an unexpected outcome fails in the checks below and not by
        // running into the time limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return results.count() + errors.count() > 0; }, 10000));
        if (c.code == 0) {
            ASSERT_EQ(results.count(), 1);
            EXPECT_EQ(results[0][0].toByteArray(), c.text.toLatin1());
        } else {
            ASSERT_EQ(errors.count(), 1);
            EXPECT_EQ(results.count(), 0);
            EXPECT_EQ(errors[0][0].toInt(), c.code);
            EXPECT_EQ(errors[0][1].toString(), c.text);
        }
    }
}

TEST_F(UpgradeTest, RedirectedVersionFileOrArchiveIsAnError)
{
    // A captive portal or a moved server answers with a page of its own.
    server->redirect(kDir + "current", "http://portal.example/login");
    UpgradeDialog dlg;
    auto boxes = run(dlg);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QString("Error"));
    EXPECT_EQ(boxes[0].text,
              QString("The server redirected to http://portal.example/login; check 'web source' in Preferences."));
    EXPECT_EQ(server->requests(), QStringList{kDir + "current"});

    // Takes the redirect away before a real version file is published at the same path, so the
    // second check gets as far as the archive.
    server->remove(kDir + "current");
    publishNewer(goodArchive(), nullptr);
    // Has to follow publishNewer(), which puts an archive at this very path.
    server->redirect(kDir + "orvane-new.zip", "http://portal.example/login");
    QSignalSpy restart(&dlg, &UpgradeDialog::restartRequired);
    boxes = run(dlg);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("The server redirected to")) << boxes[0].text.toStdString();
    EXPECT_TRUE(dlg.lastFolder().isEmpty());
    EXPECT_EQ(restart.count(), 0);
}

// Sets up a second HTTPS server without calling trust() on it, so the check must already fail in
// the handshake.
TEST_F(UpgradeTest, ServerWhoseCertificateIsNotTrustedRunsNothing)
{
    HttpServer untrusted(HttpServer::Https);
    ASSERT_TRUE(untrusted.hasCertificate());
    // Replaces the address of the fixture's server, which takes no part in this test.
    QSettings().setValue("Application/WebSource", untrusted.base() + "/data");
    // Published by hand, since publishNewer() writes to the fixture's server.
    untrusted.put(kDir + "current", "Orvane " + newerVersion().toLatin1() + " x y z orvane-new.zip\n");
    untrusted.put(kDir + "orvane-new.zip", goodArchive());
    UpgradeDialog dlg;
    QSignalSpy restart(&dlg, &UpgradeDialog::restartRequired);
    const auto boxes = run(dlg);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QString("Error"));
    EXPECT_TRUE(boxes[0].text.startsWith("6 - ")) << boxes[0].text.toStdString(); // SSL handshake failed
    // The handshake comes before any HTTP request, so the server must not have seen even the one
    // for the version file.
    EXPECT_TRUE(untrusted.requests().isEmpty());
    EXPECT_EQ(restart.count(), 0);
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(UpgradeTest, CancelStopsTheCheck)
{
    publishVersion("a " + newerVersion().toLatin1() + " c d e orvane-new.zip");
    // Leaves the archive request unanswered, so the check is surely still running when Cancel is
    // clicked.
    server->hold(kDir + "orvane-new.zip");
    UpgradeDialog dlg;
    BoxAnswerer boxes;
    // Not through run(), which would wait for an end that does not come before the click.
    dlg.execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->count(kDir + "orvane-new.zip") == 1; }, 10000));
    EXPECT_TRUE(dlg.isVisible());
    auto *cancel = dlg.findChild<QPushButton *>("btn_cancel");
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Checked without waiting: the click itself must end the check.
    EXPECT_FALSE(dlg.isRunning());
    EXPECT_FALSE(dlg.isVisible());
    // Gives the aborted download time to report; a cancelled check must not show an error box.
    QTest::qWait(100);
    EXPECT_TRUE(boxes.seen().isEmpty());
}

TEST_F(UpgradeTest, DefaultWebSourceIsHttps)
{
    // SetUp has stored the address of the local server, which must go before the default can be
    // seen.
    testsupport::clearSettings();
    EXPECT_TRUE(webSource().startsWith("https://"));
    EXPECT_TRUE(webSource().endsWith("/data"));
}

TEST_F(UpgradeTest, AboutShowsVersionAndRunsAVisibleCheck)
{
    // The running version, so the check ends with a box and without a download.
    publishVersion(QByteArray("a ") + orvaneVersion() + " c d e f.zip");
    AboutDialog about;
    about.show();
    auto *version = about.findChild<QLineEdit *>("version_text");
    auto *date = about.findChild<QLineEdit *>("date_text");
    ASSERT_TRUE(version && date);
    EXPECT_EQ(version->text(), QString::fromLatin1(orvaneVersion()) + " 64-bit");
    // The cursor at the start keeps the beginning of the text in view.
    EXPECT_EQ(version->cursorPosition(), 0);
    EXPECT_TRUE(QDateTime::fromString(date->text()).isValid()) << date->text().toStdString();

    // Must exist before the click, as that starts the check and its box.
    BoxAnswerer boxes;
    QTest::mouseClick(about.findChild<QPushButton *>("btn_upgrade"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.seen().isEmpty(); }, 10000));
    // The box is seen while the check is still open, so its end is awaited separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !about.upgradeDialog()->isRunning(); }, 10000));
    EXPECT_EQ(boxes.seen()[0].title, QString("No new software"));
    EXPECT_TRUE(about.isVisible());

    QSignalSpy restart(&about, &AboutDialog::restartRequired);
    // Emits the signal by hand to test that the about dialog passes it on, without a real upgrade.
    emit about.upgradeDialog()->restartRequired();
    EXPECT_EQ(restart.count(), 1);
}

// The inputs have the form of __DATE__ and __TIME__, where a day below ten is padded with a second
// blank.
TEST(AboutStamp, DaysBelowTenParse)
{
    EXPECT_EQ(AboutDialog::buildStamp("Dec  1 2025", "09:05:07"), QDateTime(QDate(2025, 12, 1), QTime(9, 5, 7)));
    EXPECT_EQ(AboutDialog::buildStamp("Mar 21 2024", "23:59:00"), QDateTime(QDate(2024, 3, 21), QTime(23, 59)));
}

} // namespace
