#ifndef ORVANE_INSTRUMENTS_COMMON_STOREDDATA_SETTLING_H
#define ORVANE_INSTRUMENTS_COMMON_STOREDDATA_SETTLING_H

// How the files of one run are settled at its end, by its outcome, so that a
// folder never holds files of two runs side by side.
//
// Every file a run writes, per record or per list, is a file of the run: it
// waits under a hidden name beside its target until the run has ended. A run
// the line ended (dropped, or silent) replaces no earlier file of a name: that
// one is kept ("<path> was not written, and an earlier one of its name is
// kept."). Where none is, what arrived is written ("<path> holds the <held>
// <what> that arrived."). A run on a live line writes each file with what
// arrived, and counts what failed. A stopped run (a file that could not be
// written) writes none of them. A file is made only of what arrived: a sum of
// nothing is no file, and is told (RunFiles::unmade).
//
// StoredDataFrame::run settles its Run::lists and the files its body handed
// it (StoredDataFrame::settleAtEnd, writeFile) once the run has ended, and
// tells the end in a few lines (endSummary, showEndBox); each file's own line
// goes to the console and the box's details.

#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QWidget;
class WholeFile;

namespace exports {
class ExportFile;
}

namespace storeddata {

// A file the line ended: the line to tell, or the file's error when it could
// not be written (`failed` set then).
QString settleEnded(exports::ExportFile &file, int held, const QString &what, bool *failed = nullptr);
// The same for a file written at once: `write` writes it and gives its error
// ("" when it was written); it is called only where no file of the name is.
QString settleEnded(const QString &path, int held, const QString &what, const std::function<QString()> &write,
                    bool *failed = nullptr);

// The files of one run beside its lists. Each is written whole under a hidden
// name beside its target as it comes, and only the names are held (a run may
// write thousands), until they are settled together once the run has ended. A
// second file of one name in a run takes the first one's place.
class RunFiles {
public:
    RunFiles();
    ~RunFiles(); // what was not settled is discarded
    RunFiles(const RunFiles &) = delete;
    RunFiles &operator=(const RunFiles &) = delete;

    // A file of the run holding `held` `what` ("core measurements").
    void add(std::unique_ptr<exports::ExportFile> file, int held, const QString &what);
    // A file a writer of its own filled under its hidden name (a PDF).
    void add(std::unique_ptr<WholeFile> file, const QString &path, int held, const QString &what);
    // Writes a file of the run: its error ("Could not write the file ..."), or
    // "" once it waits for the run's end.
    QString write(const QString &path, const QByteArray &bytes, int held, const QString &what);
    QString write(const QString &path, const std::function<bool(QIODevice *)> &fill, int held, const QString &what,
                  QIODevice::OpenMode mode = QIODevice::WriteOnly);
    // A file the run would have made of nothing: it is not written, and `line`
    // says so at the end.
    void unmade(const QString &line);
    // An earlier file of a name this run leaves no file under (a survey's track
    // without a segment), which would pose as this run's: on a live line it
    // goes at the end; a run the line ended keeps it.
    void remove(const QString &path);
    bool isEmpty() const { return files_.isEmpty() && unmade_.isEmpty(); }

    // What settling did.
    struct Settled {
        QStringList lines; // a line each file settled says: kept, holds, not made, its error
        int kept = 0;      // the line ended the run: an earlier file of the name stays
        int held = 0;      // ... and none was: what arrived is written
        int written = 0;   // a live line: written
        int unmade = 0;    // nothing of it arrived
        int failed = 0;    // could not be written
        QString firstError;
    };
    // The line ended the run (`ended`): each file as settleEnded settles it.
    // Else each is written, and only those that could not be are told.
    Settled settle(bool ended);
    // Nothing is written (a stopped run): every earlier file stays.
    void discard();

private:
    struct File {
        QString path;
        QString hidden; // empty: `error` says why nothing waits
        int held = 0;
        QString what;
        QString error;
        bool removes = false; // no file of the name, and no earlier one on a live line
    };
    void hold(File f);
    QVector<File> files_;
    QHash<QString, int> index_; // by path
    QStringList unmade_;
};

// The few lines a run's end box says of its files beside the list files named
// by their own lines: how many were kept and how many hold what arrived (a run
// the line ended), how many could not be written, or were not made; `others`:
// the lists were named before these. A file made of nothing is counted only
// where the line ended the run; on a live line its line is on the console.
QStringList endSummary(const RunFiles::Settled &files, bool ended, bool others);

// The end's box over `parent`: `lines` in its text, `details` (each file's
// line) behind its details button. However many lines come, the box lies
// inside the screen's available area: what does not fit goes to the details,
// and the text says where the rest is.
void showEndBox(QWidget *parent, bool critical, const QString &title, const QStringList &lines,
                const QStringList &details);

} // namespace storeddata

#endif
