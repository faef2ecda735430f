#ifndef ORVANE_SPECTRUM_PICKED_FILE_H
#define ORVANE_SPECTRUM_PICKED_FILE_H

// Reading a file the operator picked. Any file may be picked (a disk image, a file
// without a line end, a named pipe, a device), so a reader takes it only through
// these: what is not a regular file is refused before it is opened (a named pipe
// would hold the console until some program writes to it), a file larger than its
// format can be before a byte of it is read, and a line longer than its bound as
// soon as the bound is passed, so no file can take the console down or freeze it.

#include <QByteArray>
#include <QString>

class QFile;
class QIODevice;
class QWidget;

// The most bytes a line of a spectrum-like file takes: one number, or the trailer's four.
constexpr qint64 kMaxNumberLineBytes = 128;
// The largest parameter file (a few thousand lines of "key=value").
constexpr qint64 kMaxParamsFileBytes = 256 * 1024;

// The largest file of `lines` lines of numbers.
constexpr qint64 numberFileLimit(int lines) { return qint64(lines > 0 ? lines : 0) * kMaxNumberLineBytes; }

enum class PickedRead {
    Read,     // the whole file is in the text (openPickedFile: the file is open)
    Unopened, // it could not be opened or read
    NotAFile, // a folder, a named pipe, a socket or a device: never opened
    TooLarge, // it is larger than its format can be
    CutShort, // a file of the program's own text formats whose last line has no end
};

// Opens the file at `path` for reading into `file`, never waiting: Read when it is
// a regular file of at most `maxBytes` bytes (any size when `maxBytes` is below 0).
// Otherwise `file` stays closed and `error` says why: the system's reason
// (Unopened), "This is not <what>: "<name>" is a named pipe." (a folder, a socket,
// a device: NotAFile), or the text of pickedFileTooLarge (TooLarge). `what` names
// the format with its article ("a parameter file").
PickedRead openPickedFile(const QString &path, qint64 maxBytes, const QString &what, QFile &file, QString *error);

// Reads the file at `path` whole into `text`, through openPickedFile; a file that
// grows while it is read is refused once it passes `maxBytes`.
PickedRead readPickedFile(const QString &path, qint64 maxBytes, const QString &what, QByteArray *text, QString *error);

// The program's own text formats end every line they write: a file of them whose
// last line has no end was cut short (an interrupted copy, a full disk), and its
// cut line would read as a value. These read as openPickedFile and
// readPickedFile do and refuse such a file (CutShort, with the text of
// pickedFileCutShort); an empty file is no cut one.
PickedRead openPickedText(const QString &path, qint64 maxBytes, const QString &what, QFile &file, QString *error);
PickedRead readPickedText(const QString &path, qint64 maxBytes, const QString &what, QByteArray *text, QString *error);

// A log the program appends to and reads back before it does (the ids it holds):
// opened for reading as openPickedFile opens a file, and one cut inside its last
// line too, with *cut set, for its reader to take its whole lines only and its
// appender to start on a line of its own. A loader refuses such a file
// (openPickedText, readPickedText).
PickedRead openPickedLog(const QString &path, qint64 maxBytes, const QString &what, QFile &file, bool *cut,
                         QString *error);

// Opens the file at `path` for appending into `file`, never waiting, as
// openPickedFile judges a file for reading: a missing file is created, what is not
// a regular file is refused unopened (NotAFile) and a file larger than `maxBytes`
// (any size when it is below 0) too (TooLarge).
PickedRead openPickedAppend(const QString &path, qint64 maxBytes, const QString &what, QFile &file, QString *error);

// Reads no more than the first `maxBytes` bytes of the file at `path` into `text`,
// whatever its size, for a format that takes only its start (a nuclide library);
// what is not a regular file is refused as by openPickedFile.
PickedRead readPickedHead(const QString &path, qint64 maxBytes, const QString &what, QByteArray *text, QString *error);

// The text the gate tells for a file larger than `maxBytes`:
// "This is not <what>: the file is larger than <n> kB."
QString pickedFileTooLarge(const QString &what, qint64 maxBytes);
// The text for a file cut short:
// "The file <name> ends inside a line: it was cut short; nothing was loaded."
QString pickedFileCutShort(const QString &path);
// The text for a line past its bound:
// "This is not <what>: line <line> is longer than <maxLine> bytes."
QString pickedLineTooLong(const QString &what, int line, qint64 maxLine);

// Tells a file a reader did not take in a box titled `title` with an OK button:
// `text` as the reader words it and, below it when there is one, the gate's
// `reason`. A warning box, or a critical one when `critical` is set.
void tellPickedRefusal(QWidget *parent, const QString &title, const QString &text, const QString &reason,
                       bool critical = true);

enum class LineRead {
    Line,     // `line` holds the next line
    End,      // the device has no more
    Overlong, // the next line is longer than its bound; nothing more of it was read
};

// One line of `in`, without its "\n" or "\r\n" (UTF-8). A line of up to `maxLine`
// bytes (its end aside) reads; a longer one stops the reading at once, with at most
// `maxLine` + 2 bytes of it taken, and `line` is left empty.
LineRead readBoundedLine(QIODevice &in, QString &line, qint64 maxLine);

#endif
