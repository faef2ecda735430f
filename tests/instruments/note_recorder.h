#ifndef ORVANE_TESTS_INSTRUMENTS_NOTE_RECORDER_H
#define ORVANE_TESTS_INSTRUMENTS_NOTE_RECORDER_H

// Stands in for the sound card while it lives: keeps the path and the bytes of
// every WAV file a page plays.

#include "instruments/common/note_player.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

namespace testsupport {

class NoteRecorder : public NotePlayer {
public:
    NoteRecorder() { NotePlayer::setCurrent(this); }
    ~NoteRecorder() override { NotePlayer::setCurrent(nullptr); }
    NoteRecorder(const NoteRecorder &) = delete;
    NoteRecorder &operator=(const NoteRecorder &) = delete;

    void play(const QString &wavPath) override
    {
        QFile f(wavPath);
        played.push_back({wavPath, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray()});
    }

    struct Played {
        QString path;
        QByteArray wav;
    };
    std::vector<Played> played;
};

} // namespace testsupport

#endif
