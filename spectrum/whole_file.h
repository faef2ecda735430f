#ifndef ORVANE_SPECTRUM_WHOLE_FILE_H
#define ORVANE_SPECTRUM_WHOLE_FILE_H

// The file every multi-file export writes, whole or not at all: its bytes go
// beside the target under a hidden temporary name and are renamed over it at
// commit(), so nothing appears under the name before and an earlier file of that
// name stays until then. Not synced to disk: an export writes thousands of
// files, and a sync each made it some sixty times slower. The file gets the mode
// a new file gets under the user's umask, like any other file the program makes.
//
// A writer that opens the file by name itself (a PDF printer) writes to
// fileName() after open() and close(); commit() then renames what it wrote.

#include <QFile>
#include <QString>

class WholeFile {
public:
    explicit WholeFile(QString path);
    ~WholeFile(); // an uncommitted file is removed
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    bool open(QIODevice::OpenMode mode = QIODevice::WriteOnly);
    QIODevice *device() { return &temp_; }
    qint64 write(const QByteArray &bytes) { return temp_.write(bytes); }
    // The hidden name the bytes go to until commit().
    QString fileName() const { return temp_.fileName(); }
    // Ends writing through device() and leaves the file to a writer of its own.
    void close();
    // Renames the written file over the target; false when any write failed.
    bool commit();
    void cancel();
    // Ends writing and leaves the written file under its hidden name,
    // fileName(), for whoever settles it later (commitHidden, removeHidden):
    // this object then forgets it. False, and nothing left, when a write failed.
    bool release();
    // Renames a released file over `path`; false (the system's reason in
    // *why) when it cannot be, and the hidden file is gone then too.
    static bool commitHidden(const QString &hidden, const QString &path, QString *why);
    static void removeHidden(const QString &hidden);
    QString errorString() const { return error_.isEmpty() ? temp_.errorString() : error_; }

private:
    QString path_;
    QString error_;
    QFile temp_;
    bool opened_ = false;
    bool writeFailed_ = false;
};

// Writes `bytes` to `path` whole; false (and *error) when it cannot be written.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

#endif
