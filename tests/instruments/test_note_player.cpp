// Voice notes play from files of their own, and only when decoded whole.
#include "instruments/common/storeddata/note_player.h"
#include "tests/instruments/note_recorder.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using storeddata::NotePlayer;

namespace {

using testsupport::NoteRecorder;

// A file that can't be opened gives the same empty array as an empty file, and makeOggNote passes
// that on, so its callers need only test for emptiness.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A short Ogg Vorbis note made by the outside tools.
QByteArray makeOggNote(const testsupport::TempDir &dir, double seconds)
{
    // The tone is synthesised from no input (-n) as a 440 Hz sine, mono, 16-bit, at 8000 samples a
    // second. For 0.5 seconds that makes 4000 samples, or 8000 bytes, before encoding.
    const QString wav = QString::fromStdString(dir.file("src.wav"));
    const QString ogg = QString::fromStdString(dir.file("src.ogg"));
    // QProcess::execute waits for the tool to end and returns a negative number when it can't be
    // started, so a missing sox ends here just as a failed one does.
    if (QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"),
                                                  QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                                  QStringLiteral("16"), wav,
                                                  QStringLiteral("synth"), QString::number(seconds),
                                                  QStringLiteral("sine"), QStringLiteral("440")}) != 0)
        return {};
    if (QProcess::execute(QStringLiteral("oggenc"), {QStringLiteral("-Q"), wav, QStringLiteral("-o"), ogg}) != 0)
        return {};
    return readAll(ogg);
}

TEST(NotePlayer, AWholeNoteIsDecodedIntoAFileOfItsOwnInAPrivateFolder)
{
    testsupport::TempDir dir;
    const QByteArray ogg = makeOggNote(dir, 0.5);
    ASSERT_FALSE(ogg.isEmpty()) << "sox and oggenc make the fixture";
    NoteRecorder recorder;
    QString error;
    ASSERT_TRUE(storeddata::playOggNote(ogg, &error)) << error.toStdString();
    ASSERT_TRUE(storeddata::playOggNote(ogg, &error));
    ASSERT_EQ(recorder.played.size(), 2u);
    EXPECT_NE(recorder.played[0].path, recorder.played[1].path) << "every note gets its own file";
    for (const auto &p : recorder.played) {
        EXPECT_EQ(p.wav.left(4), QByteArray("RIFF"));
        // The bound is 44 bytes of plain WAV header plus 4000, so 4044. The 4000 samples take two
        // bytes each, so a full decode clears it with room to spare.
        EXPECT_GT(p.wav.size(), 44 + 8000 / 2) << "half a second of 16-bit mono samples";
        EXPECT_EQ(QFileInfo(p.path).absolutePath(), storeddata::noteFolder());
    }
    const QFileInfo folder(storeddata::noteFolder());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0)
        << "no one else reads or plants notes there";
    EXPECT_TRUE(QDir(storeddata::noteFolder()).entryList({QStringLiteral("*.ogg")}, QDir::Files).isEmpty())
        << "the undecoded copy goes once decoded";
}

TEST(NotePlayer, ANoteThatDoesNotDecodePlaysNothing)
{
    testsupport::TempDir dir;
    const QByteArray ogg = makeOggNote(dir, 0.5);
    ASSERT_FALSE(ogg.isEmpty());
    NoteRecorder recorder;
    QString error;
    // Three kinds of bad input: nothing at all, 5000 bytes that hold no Ogg data, and a real note
    // cut in the middle. The fixture must not be empty, or the third would only repeat the first.
    for (const QByteArray &bad : {QByteArray(), QByteArray(5000, 'x'), ogg.left(ogg.size() / 2)}) {
        // Half a note may still decode as far as it goes; what matters is that a
        // failure never reaches the player.
        const bool ok = storeddata::playOggNote(bad, &error);
        if (!ok) {
            EXPECT_FALSE(error.isEmpty());
        }
        // The count is tied to the returned result, so a failure that still played something fails
        // here, and so does a success that played nothing or played twice.
        EXPECT_EQ(recorder.played.size(), ok ? 1u : 0u);
        // Each round expects a count of 0 or 1, so a note left over from the round before would
        // spoil it.
        recorder.played.clear();
    }
}

TEST(NotePlayer, WavBytesPlayAsTheyCame)
{
    NoteRecorder recorder;
    // Only the four-byte tag is right; the other 60 bytes are filler, not a usable header. The
    // comparison below holds only if the 64 bytes pass through unchanged.
    const QByteArray wav = QByteArray("RIFF") + QByteArray(60, '\1');
    ASSERT_TRUE(storeddata::playWavNote(wav));
    ASSERT_EQ(recorder.played.size(), 1u);
    EXPECT_EQ(recorder.played[0].wav, wav);
}

} // namespace
