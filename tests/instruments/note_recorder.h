#ifndef ORVANE_TESTS_INSTRUMENTS_NOTE_RECORDER_H
#define ORVANE_TESTS_INSTRUMENTS_NOTE_RECORDER_H

// Stands in for the sound card while it lives: keeps the path and the bytes of
// every WAV file a page plays.

#include "instruments/common/storeddata/note_player.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

namespace testsupport {

class NoteRecorder : public storeddata::NotePlayer {
public:
    NoteRecorder() { storeddata::NotePlayer::setCurrent(this); }
    ~NoteRecorder() override { storeddata::NotePlayer::setCurrent(nullptr); }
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

// A voice note as the instruments record it: a sine tone of `seconds`, made by the
// outside tools (sox, oggenc) in `folder`; empty when they fail.
inline QByteArray makeOggNote(const QString &folder, double seconds, int rate = 8000, int channels = 1)
{
    const QString wav = folder + QStringLiteral("/made_note.wav"), ogg = folder + QStringLiteral("/made_note.ogg");
    const auto run = [](const QString &program, const QStringList &args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    if (!run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate),
                                     QStringLiteral("-c"), QString::number(channels), QStringLiteral("-b"),
                                     QStringLiteral("16"), wav, QStringLiteral("synth"), QString::number(seconds),
                                     QStringLiteral("sine"), QStringLiteral("440")}))
        return {};
    if (!run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), wav, QStringLiteral("-o"), ogg})) return {};
    QFile f(ogg);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    f.close();
    QFile::remove(ogg);
    QFile::remove(wav);
    return bytes;
}

} // namespace testsupport

#endif
