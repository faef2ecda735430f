// The HZ-8's user nuclide library dialog against the simulator: list, upload, download,
// delete, and what bad files, names and records do.

#include "instruments/hz8/user_nuclib_widget.h"

#include "analysis/nuclib.h"
#include "tests/app/log_capture.h"
#include "tests/instruments/hz8_pages_fixture.h"
#include "tests/sim/sim_nuclib.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using orvsim::Bytes;
using namespace hz8pages;
using testsupport::ModalDriver;

// The built-in library in its packed form: what a library file holds.
QByteArray packedLibrary()
{
    std::vector<char> out(64000);
    int length = 0;
    EXPECT_EQ(nuclib_compress(&def_nuclide_lib_u, NUCLIB_FIXED_SIZE, out.data(), int(out.size()), &length), 0);
    return QByteArray(out.data(), length);
}

Bytes fixedOf(const QByteArray &packed)
{
    // The way back from packedLibrary(): the fixed-size form the instrument stores. It is 14420
    // bytes long, as an upload is that plus 24 bytes in front, 14444 in all.
    Bytes fixed(NUCLIB_FIXED_SIZE, 0);
    EXPECT_EQ(nuclib_uncompress(packed.constData(), int(packed.size()), fixed.data(), int(fixed.size())), 0);
    return fixed;
}

// Runs the dialog against a simulated instrument whose store the tests can fill and inspect
// directly. seed() changes only the store, so a test calls refresh() before it expects the list to
// show the library; upload() and download() go through the buttons and return the text of the
// boxes, empty if none came up.
class Hz8UserNuclib : public Hz8PageTest {
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp() would only leave that function; the macro ends
        // this one as well, before hz8 is used.
        ASSERT_NO_FATAL_FAILURE(Hz8PageTest::SetUp());
        QSettings().setValue("LastSaveLoadDir", QString::fromStdString(dir.path()));
        hz8->setParams(paramsRecord(3));
        dialog = std::make_unique<UserNuclibWidget>(hz8->p3, hz8->protocol, Permissions());
    }
    void TearDown() override
    {
        // The dialog was built on hz8's p3 and protocol, so it is destroyed before the base class
        // tears down.
        dialog.reset();
        Hz8PageTest::TearDown();
    }
    QString file(const char *name) const { return QString::fromStdString(dir.file(name)); }
    QString write(const char *name, const QByteArray &bytes) const
    {
        // The file is closed when f goes out of scope, so the bytes are written out by the time
        // the caller gets the path.
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QListWidget *list() const { return dialog->findChild<QListWidget *>("list"); }
    QPushButton *button(const char *name) const { return dialog->findChild<QPushButton *>(name); }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i) out << list()->item(i)->text();
        return out;
    }
    uint32_t seed(const std::string &name, const Bytes &fixed, uint32_t id = 0)
    {
        uint32_t got = 0;
        hz8->edit([&](orvsim::HandheldState &h) { got = orvsim::addUserLibrary(h, name, fixed, id); });
        return got;
    }
    // fillTable is looked up by name at run time, so it must stay a slot or invokable; after a
    // rename this would still compile, but the list would not be filled.
    void refresh() { QMetaObject::invokeMethod(dialog.get(), "fillTable"); }
    // Uploads `path` named `name` (nullopt: the name is cancelled); returns what the
    // boxes said.
    QString upload(const QString &path, const QString &name)
    {
        // The driver answers the file dialog with the path and the question for a name with the
        // name. It must exist before the click, which runs those dialogs.
        ModalDriver a;
        a.files = {path};
        a.inputs = {name};
        click(button("btn_upload"));
        return a.texts().join("\n");
    }
    QString download(int row, const QString &path, QString *offered = nullptr)
    {
        // The button acts on the current row, so that is selected first. The offered argument
        // receives the file name the save dialog proposed, or an empty string if there was none.
        ModalDriver a;
        a.files = {path};
        list()->setCurrentRow(row);
        click(button("btn_download"));
        if (offered) *offered = a.offered.value(0);
        return a.texts().join("\n");
    }
    std::map<uint32_t, Bytes> stored()
    {
        return orvsim::userLibraries(hz8->state());
    }

    testsupport::TempDir dir;
    std::unique_ptr<UserNuclibWidget> dialog;
};

TEST_F(Hz8UserNuclib, FormAndTexts)
{
    EXPECT_EQ(dialog->windowTitle(), "User defined nuclide library");
    EXPECT_EQ(button("btn_upload")->text(), "Upload library to device");
    EXPECT_EQ(button("btn_delete")->text(), "Delete library from device");
    EXPECT_EQ(button("btn_download")->text(), "Download library from device");
    EXPECT_EQ(button("btn_close")->text(), "Close");
    EXPECT_EQ(dialog->minimumSize(), QSize(435, 276));
    EXPECT_EQ(dialog->maximumSize(), QSize(500, 300));
}

TEST_F(Hz8UserNuclib, ListsTheInstrumentsLibrariesWithTheirIds)
{
    const Bytes fixed = fixedOf(packedLibrary());
    // The ids have gaps, so a row number taken for an id would be noticed.
    seed("Medical", fixed, 4);
    seed("ABCDEFGHIJKLMNOP", fixed, 9);  // 16 bytes, no terminator
    seed("Gr\xfcn", fixed, 12);           // shown one character per byte
    refresh();
    EXPECT_EQ(rows(), (QStringList{"Medical", "ABCDEFGHIJKLMNOP", QString::fromLatin1("Gr\xfcn")}));
    EXPECT_EQ(dialog->libraryIds(), (QList<int>{4, 9, 12}));
}

TEST_F(Hz8UserNuclib, TableClaimingMoreItemsThanArrivedListsThoseThatDid)
{
    // The table is a count followed by items of 24 bytes, with the id at byte 0 of an item and a
    // 16-byte name at byte 8. Item 1 thus has its id at 28 and its name at 36. The count will
    // claim 20000, but the 76 bytes hold three.
    Bytes table(4 + 24 * 3, 0);
    orvsim::putU32(table, 0, 20000);
    for (int i = 0; i < 3; ++i) {
        orvsim::putU32(table, 4 + 24 * size_t(i), uint32_t(100 + i));
        orvsim::putText(table, 12 + 24 * size_t(i), 16, "lib" + std::to_string(i));
    }
    hz8->edit([&](orvsim::HandheldState &h) { h.store.records[{13, 0}] = table; });
    refresh();
    EXPECT_EQ(rows(), (QStringList{"lib0", "lib1", "lib2"}));
    EXPECT_EQ(dialog->libraryIds(), (QList<int>{100, 101, 102}));
}

TEST_F(Hz8UserNuclib, UploadedFileLandsAtItsOffsetsAndDownloadsBackByteIdentical)
{
    const QByteArray packed = packedLibrary();
    const QString path = write("medical.dat", packed);
    // The name takes 23 bytes in UTF-8 for a field of 16, and the cut falls inside the second ü:
    // its first byte, C3, is kept as the sixteenth and the other is lost.
    EXPECT_EQ(upload(path, QString::fromUtf8("Grünes Labor Süd 2024")), "");
    ASSERT_EQ(hz8->count(8481), 1);
    const auto libs = stored();
    ASSERT_EQ(libs.size(), 1u);
    const Bytes &entry = libs.begin()->second;
    const Bytes sent = hz8->last(8481).payload;
    ASSERT_EQ(sent.size(), 14444u);
    EXPECT_EQ(orvsim::getU32(sent, 0), 0u);
    EXPECT_EQ(orvsim::getU32(sent, 4), 0u);
    // The name's UTF-8 bytes cut to 16 (two bytes for each accented letter).
    EXPECT_EQ(std::memcmp(sent.data() + 8, "Gr\xc3\xbcnes Labor S\xc3", 16), 0);
    // The fixed form from byte 24: header words, count, the slots.
    const Bytes fixed = fixedOf(packed);
    EXPECT_EQ(Bytes(sent.begin() + 24, sent.end()), fixed);
    EXPECT_EQ(orvsim::getU32(entry, 24), 0xBDDAu);
    EXPECT_EQ(orvsim::getU32(entry, 28), 0x1001u);
    // The stored entry keeps the 24 bytes in front, so its byte 40 is byte 16 of the fixed form:
    // the entry count, 100.
    EXPECT_EQ(orvsim::getU32(entry, 40), 100u);

    // The list comes back 700 ms later with the new library.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list()->count() == 1; }, 3000));
    // Read one character per byte, the two UTF-8 bytes of the first ü show as two characters and
    // the lone C3 as one.
    EXPECT_EQ(rows(), QStringList{QString::fromLatin1("Gr\xc3\xbcnes Labor S\xc3")});

    QString offered;
    const QString out = file("back.dat");
    EXPECT_EQ(download(0, out, &offered), "");
    EXPECT_EQ(offered, QString::fromLatin1("Gr\xc3\xbcnes Labor S\xc3") + ".dat");
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), packed);
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), QString::fromStdString(dir.path()));
}

TEST_F(Hz8UserNuclib, OversizedFileIsReadOnlyToItsBound)
{
    // The packed library comes first and filler brings the file to 70000 bytes. The part that is
    // read still holds the whole library, so the upload goes through.
    QByteArray bytes = packedLibrary();
    bytes.append(QByteArray(70000 - bytes.size(), '\x5a'));
    EXPECT_EQ(upload(write("big.dat", bytes), "Big"), "");
    EXPECT_EQ(hz8->count(8481), 1);
}

// The contents come from a function, so packedLibrary() and its EXPECT_EQ run inside the test and
// not while the cases are being set up.
struct BadFile {
    const char *name;
    std::function<QByteArray()> bytes;
};

class Hz8UserNuclibBadFile : public Hz8UserNuclib, public ::testing::WithParamInterface<BadFile> {};

TEST_P(Hz8UserNuclibBadFile, IsCorruptAndNothingIsSent)
{
    const QString path = write("bad.dat", GetParam().bytes());
    EXPECT_EQ(upload(path, "Never asked"), "Corrupted user nuclide library!");
    EXPECT_EQ(hz8->count(8481), 0);
}

// googletest allows only letters, digits and underscores in test names, and some of these case
// names contain spaces, so the tests are numbered instead.
INSTANTIATE_TEST_SUITE_P(
    Files, Hz8UserNuclibBadFile,
    ::testing::Values(
        BadFile{"garbage", [] { return QByteArray(3000, '\x17'); }},
        BadFile{"empty", [] { return QByteArray(""); }},
        BadFile{"truncated", [] { return packedLibrary().left(500); }},
        BadFile{"unknown entry tag",
                [] {
                    // In little-endian order the two bytes make the tag 0x1234.
                    QByteArray b = packedLibrary();
                    b[20] = 0x34;  // the first entry's tag
                    b[21] = 0x12;
                    return b;
                }},
        BadFile{"wrong checksum",
                [] {
                    // The entries stay intact and only this byte differs, so it is the checksum
                    // comparison that has to catch it.
                    QByteArray b = packedLibrary();
                    b[12] = 0x55;
                    return b;
                }}),
    [](const ::testing::TestParamInfo<BadFile> &i) { return "Case" + std::to_string(i.index); });

TEST_F(Hz8UserNuclib, EmptyOrCancelledNameSendsNothing)
{
    const QString path = write("ok.dat", packedLibrary());
    EXPECT_EQ(upload(path, QString()), "Invalid nuclide library name!");
    EXPECT_EQ(upload(path, ModalDriver::kCancel), "Invalid nuclide library name!");
    EXPECT_EQ(hz8->count(8481), 0);
}

TEST_F(Hz8UserNuclib, CancelledOpenChangesNothing)
{
    // A marker value in the setting, so that a cancelled dialog which still stored a folder would
    // show.
    QSettings().setValue("LastSaveLoadDir", "/nowhere/else");
    upload(QString(), QString("never asked"));
    EXPECT_EQ(hz8->count(8481), 0);
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), "/nowhere/else");
}

TEST_F(Hz8UserNuclib, RefusedUploadIsToldOnTheConsole)
{
    testsupport::LogCapture log;
    hz8->sim.addFault({orvsim::FaultKind::Refuse, 1, 8481});
    upload(write("ok.dat", packedLibrary()), "Refused");
    // The request did go out, and once: a refusal is not retried.
    EXPECT_EQ(hz8->count(8481), 1);
    EXPECT_TRUE(log.lines("DEVICES").join("\n").contains("was not stored")) << log.all().toStdString();
    EXPECT_TRUE(stored().empty());
}

// The line goes at a transfer's step: the transfer stops there with one line,
// without the step's own failure (which would blame the instrument) and without
// the steps after it (the active library cleared, the file written).
struct LostStep {
    // The name picks the branch in the test and also becomes part of the test's name, so it must
    // not contain spaces. The told text is all that the DEVICES log may hold afterwards.
    const char *name;
    const char *told;
};

class Hz8UserNuclibLost : public Hz8UserNuclib, public ::testing::WithParamInterface<LostStep> {};

TEST_P(Hz8UserNuclibLost, StopsTheTransferThere)
{
    const LostStep &step = GetParam();
    // Library 5 is made the active one, so that a deletion carrying on after the loss would write
    // the parameters (8202) and be noticed.
    seed("One", fixedOf(packedLibrary()), 5);
    Bytes params = paramsRecord(11);
    orvsim::putU32(params, orvsim::p12::kUseNuclib, 5);
    hz8->setParams(params);
    refresh();
    ASSERT_EQ(rows(), QStringList{"One"});
    testsupport::LogCapture log;
    // Added after the refresh, which would otherwise use it up. It names no request code (-1), so
    // the same fault serves all three transfers.
    hz8->sim.addFault({orvsim::FaultKind::Drop, 1, -1, 0});
    QString boxes;
    const std::string name = step.name;
    if (name == "Upload") {
        boxes = upload(write("ok.dat", packedLibrary()), "Lost");
    } else if (name == "Delete") {
        ModalDriver a;
        list()->setCurrentRow(0);
        click(button("btn_delete"));
        boxes = a.texts().join("\n");
    } else if (name == "Download") {
        boxes = download(0, file("lost.dat"));
    } else {
        FAIL() << "no such step: " << name;
    }
    EXPECT_EQ(boxes, QString());
    EXPECT_EQ(log.lines("DEVICES"), QStringList{step.told}) << log.all().toStdString();
    EXPECT_EQ(hz8->count(8202), 0) << "the parameters were written";
    EXPECT_FALSE(QFileInfo::exists(file("lost.dat")));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Hz8UserNuclibLost,
    ::testing::Values(
        LostStep{"Upload", "User nuclide library upload stopped: the connection to the instrument was lost."},
        LostStep{"Delete", "User nuclide library deletion stopped: the connection to the instrument was lost."},
        LostStep{"Download", "User nuclide library download stopped: the connection to the instrument was lost."}),
    [](const ::testing::TestParamInfo<LostStep> &i) { return std::string(i.param.name); });

TEST_F(Hz8UserNuclib, DeletingTheActiveLibraryClearsOnlyThatWord)
{
    const Bytes fixed = fixedOf(packedLibrary());
    seed("One", fixed, 5);
    seed("Two", fixed, 6);
    Bytes params = paramsRecord(11);
    orvsim::putU32(params, orvsim::p12::kUseNuclib, 6);
    hz8->setParams(params);
    refresh();
    ASSERT_EQ(rows(), (QStringList{"One", "Two"}));

    list()->setCurrentRow(0);  // not the active one
    click(button("btn_delete"));
    EXPECT_EQ(hz8->count(8202), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows() == QStringList{"Two"}; }, 3000));

    list()->setCurrentRow(0);  // the rows were rebuilt: this is "Two" now
    click(button("btn_delete"));
    ASSERT_EQ(hz8->count(8202), 1);
    // The expected record is the earlier one with a single word zeroed, so a write that changes
    // anything else in it fails.
    Bytes expected = params;
    orvsim::putU32(expected, orvsim::p12::kUseNuclib, 0);
    EXPECT_EQ(hz8->last(8202).payload, expected);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list()->count() == 0; }, 3000));
    EXPECT_TRUE(stored().empty());
    const auto deletions = hz8->state().store.deletions;
    ASSERT_EQ(deletions.size(), 2u);
    EXPECT_EQ(deletions[0].list, 11u);
    EXPECT_EQ(deletions[0].id, 5u);
    EXPECT_EQ(deletions[1].id, 6u);
}

TEST_F(Hz8UserNuclib, RefusedDeletionIsToldAndKeepsTheActiveLibrary)
{
    testsupport::LogCapture log;
    seed("One", fixedOf(packedLibrary()), 5);
    Bytes params = paramsRecord(11);
    orvsim::putU32(params, orvsim::p12::kUseNuclib, 5);
    hz8->setParams(params);
    refresh();
    hz8->sim.addFault({orvsim::FaultKind::Refuse, 1, 8312});
    list()->setCurrentRow(0);
    click(button("btn_delete"));
    // The library is still on the instrument, so the parameters must go on naming it as the active
    // one.
    EXPECT_EQ(hz8->count(8202), 0);
    EXPECT_TRUE(log.lines("DEVICES").join("\n").contains("was not deleted"));
    QTest::qWait(200);
    EXPECT_EQ(rows(), QStringList{"One"});
}

TEST_F(Hz8UserNuclib, NothingSelectedDoesNothing)
{
    refresh();
    click(button("btn_delete"));
    click(button("btn_download"));
    QTest::qWait(20);
    EXPECT_EQ(hz8->count(8312), 0);
    // 8411 prepares a transfer: the one counted is the refresh's own, and a download would have
    // added another.
    EXPECT_EQ(hz8->count(8411), 1);  // only the list
}

TEST_F(Hz8UserNuclib, LibraryNameBecomesASafeFileName)
{
    seed("../x", fixedOf(packedLibrary()), 3);
    refresh();
    QString offered;
    // The chosen folder lies inside the temporary one. A name used as it stands, ../x.dat, would
    // land one level up, in the folder that the checks below expect to hold no files.
    const QString folder = QString::fromStdString(dir.file("chosen"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QSettings().setValue("LastSaveLoadDir", folder);
    // Accepting what the dialog offers writes into the chosen folder.
    download(0, ModalDriver::kAsOffered, &offered);
    EXPECT_FALSE(offered.contains('/'));
    EXPECT_FALSE(offered.contains(".."));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{offered});
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files), QStringList());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.path()) + "/x.dat"));
}

TEST_F(Hz8UserNuclib, StoredLibrariesThatCannotBePackedWriteNoFile)
{
    const Bytes good = fixedOf(packedLibrary());
    // Both libraries can be listed and fetched but not packed. Byte 16 holds the entry count, 101
    // for 100 slots; the entries start at byte 20, with the first one's line count 20 bytes in.
    Bytes tooMany = good;
    orvsim::putU32(tooMany, 16, 101);  // more entries than slots
    Bytes manyLines = good;
    orvsim::putU32(manyLines, 20 + 20, 40);  // the first entry's line count
    seed("Too many", tooMany, 1);
    seed("Lines", manyLines, 2);
    refresh();
    for (int row = 0; row < 2; ++row) {
        const QString out = file("never.dat");
        EXPECT_EQ(download(row, out), "Corrupted user nuclide library!") << row;
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(Hz8UserNuclib, FailedDownloadWritesNoFile)
{
    seed("One", fixedOf(packedLibrary()), 1);
    refresh();
    // A transfer whose step went unanswered starts again once: lost in both.
    hz8->edit([](orvsim::HandheldState &h) {
        // A single lost chunk would be made good by the second attempt, so there is one fault for
        // each of the two.
        for (int transfer = 0; transfer < 2; ++transfer)
            h.store.faults.push_back({orvsim::TxStep::Chunk, 1, orvsim::TxFault::Silence, 0});
    });
    const QString out = file("never.dat");
    EXPECT_EQ(download(0, out), "Could not download the user nuclide library!");
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(Hz8UserNuclib, ExecuteFillsTheListAndCloseEndsIt)
{
    seed("One", fixedOf(packedLibrary()), 1);
    ModalDriver a;
    // refresh() is not called here: the handler finding one row shows that execute() fills the
    // list itself.
    a.handlers = {[](QDialog *d) {
        EXPECT_EQ(d->findChild<QListWidget *>("list")->count(), 1);
        click(d->findChild<QPushButton *>("btn_close"));
    }};
    EXPECT_EQ(dialog->execute(), 0);
    EXPECT_TRUE(dialog->isModal());
}

} // namespace
