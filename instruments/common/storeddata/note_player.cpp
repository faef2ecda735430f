/*
 * Plays voice notes by way of files in one temporary folder shared by the whole process. A WAV
 * note is written and played as it is; an Ogg note is written, decoded to a second file and then
 * played. Playback goes through NotePlayer::current(), so setCurrent() can replace the sound card.
 */
#include "instruments/common/storeddata/note_player.h"

#include "analysis/audiocmpr.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSound>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

namespace storeddata {

namespace {

class SoundCardPlayer : public NotePlayer {
public:
    void play(const QString &wavPath) override { QSound::play(wavPath); }
};

// Not owned: whoever sets it keeps it alive while it is current. Null selects the sound card.
NotePlayer *g_player = nullptr;

// QSaveFile puts the bytes under the final name only at commit(), so a short write leaves no
// partial note at `path`.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

void setError(QString *error, const QString &text)
{
    if (error) *error = text;
}

} // namespace

NotePlayer::~NotePlayer() = default;

NotePlayer &NotePlayer::current()
{
    static SoundCardPlayer soundCard;
    return g_player ? *g_player : soundCard;
}

void NotePlayer::setCurrent(NotePlayer *player)
{
    g_player = player;
}

QString noteFolder()
{
    // QTemporaryDir makes its folder with mode 0700 under a unique name.
    static std::unique_ptr<QTemporaryDir> dir;
    // Made on first use and tried again on a later call if that failed. The folder and its files
    // last until the static is destroyed at exit.
    if (!dir || !dir->isValid()) dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvane-notes-XXXXXX"));
    return dir->isValid() ? dir->path() : QString();
}

QString uniqueTempFile(const QString &suffix)
{
    static std::atomic<int> counter{0};
    const QString folder = noteFolder();
    if (folder.isEmpty()) return QString();
    for (;;) {
        // The counter is shared by all suffixes: the first Ogg note takes note_1.ogg and its WAV
        // note_2.wav. Only a name is returned; no file is created.
        const QString path =
            folder + QStringLiteral("/note_%1.%2").arg(counter.fetch_add(1) + 1).arg(suffix);
        if (!QFile::exists(path)) return path;
    }
}

bool playWavNote(const QByteArray &wav, QString *error, QString *played)
{
    const QString path = uniqueTempFile(QStringLiteral("wav"));
    if (path.isEmpty() || !writeWhole(path, wav)) {
        setError(error, QStringLiteral("Can't write the voice note to a temporary file"));
        return false;
    }
    // QSound::play returns before the sound ends, so the file must stay in place after this call.
    NotePlayer::current().play(path);
    if (played) *played = path;
    return true;
}

bool playOggNote(const QByteArray &ogg, QString *error)
{
    const QString oggPath = uniqueTempFile(QStringLiteral("ogg"));
    const QString wavPath = uniqueTempFile(QStringLiteral("wav"));
    if (oggPath.isEmpty() || wavPath.isEmpty() || !writeWhole(oggPath, ogg)) {
        setError(error, QStringLiteral("Can't write the voice note to a temporary file"));
        return false;
    }
    const int rc = audio_decompress(QFile::encodeName(oggPath).constData(), QFile::encodeName(wavPath).constData(), 1);
    // The Ogg file is of no use once decoding has returned, whether it worked or not; the WAV
    // stays for the player.
    QFile::remove(oggPath);
    if (rc != 0) {
        setError(error, QStringLiteral("Can't decode the voice note"));
        return false;
    }
    NotePlayer::current().play(wavPath);
    return true;
}

} // namespace storeddata
