#ifndef ORVANE_INSTRUMENTS_COMMON_STOREDDATA_SETTLING_H
#define ORVANE_INSTRUMENTS_COMMON_STOREDDATA_SETTLING_H

// How the files of one run are settled at its end, by its outcome, so that a
// folder never holds files of two runs side by side.
//
// A run the line ended (dropped, or silent) replaces no earlier file of a name:
// that one is kept ("<path> was not written, and an earlier one of its name is
// kept."). Where none is, what arrived is written ("<path> holds the <held>
// <what> that arrived."). A run on a live line writes each file with what
// arrived, and counts what failed.
//
// StoredDataFrame::run settles its Run::lists and the files its body handed
// it (StoredDataFrame::settleAtEnd: a pallet's holes, a core's measurements and
// picture) once the run has ended.

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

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

// The files of one run beside its lists, each written whole and closed (its
// bytes wait under a hidden name beside the target), settled together once the
// run has ended.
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
    bool isEmpty() const { return files_.isEmpty(); }
    // The line ended the run (`ended`): each file as settleEnded settles it, the
    // lines to tell. Else each is written: the errors of those that could not
    // be. `failed` is set when any could not be written.
    QStringList settle(bool ended, bool *failed);
    // Nothing is written (a stopped run): every earlier file stays.
    void discard();

private:
    struct File {
        QString path;
        int held = 0;
        QString what;
        std::shared_ptr<exports::ExportFile> text;
        std::shared_ptr<WholeFile> whole;
    };
    QVector<File> files_;
};

} // namespace storeddata

#endif
