#ifndef ORVANE_INSTRUMENTS_COMMON_STOREDDATA_NOTE_PLAYER_H
#define ORVANE_INSTRUMENTS_COMMON_STOREDDATA_NOTE_PLAYER_H

// Voice notes downloaded from an instrument are played from files of their own
// in a private per-user folder, never from fixed names in the shared temporary
// folder, and only once they were downloaded and decoded whole.

#include <QByteArray>
#include <QString>

namespace storeddata {

// Where the sound goes: the sound card in the program, a recorder in tests.
class NotePlayer {
public:
    virtual ~NotePlayer();
    // Plays a whole WAV file. The file stays until the program ends.
    virtual void play(const QString &wavPath) = 0;

    // The player in use; QSound unless a test set another.
    static NotePlayer &current();
    // Null gives the sound card back. The caller keeps ownership.
    static void setCurrent(NotePlayer *player);
};

// A private folder (mode 0700) for this run's note files, made on first use and
// removed when the program ends; empty when it cannot be made.
QString noteFolder();
// A new file name in that folder that no other note uses ("note_<n>.<suffix>");
// empty without a folder.
QString uniqueTempFile(const QString &suffix);

// Writes an Ogg Vorbis note to a file of its own, decodes it to WAV and plays
// it. Nothing plays when a step fails; *error then says which one.
bool playOggNote(const QByteArray &ogg, QString *error = nullptr);
// Plays WAV bytes the same way; *path (may be null) receives the file played.
bool playWavNote(const QByteArray &wav, QString *error = nullptr, QString *path = nullptr);

} // namespace storeddata

#endif
