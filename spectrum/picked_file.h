#ifndef ORVANE_SPECTRUM_PICKED_FILE_H
#define ORVANE_SPECTRUM_PICKED_FILE_H

// Reading a file the operator picked. Any file may be picked (a disk image, a file
// without a line end, a device), so a reader takes it only through these: a file
// larger than its format can be is refused before a byte of it is read, and no
// line grows past a bound, so no file can take the console down or freeze it.

#include <QByteArray>
#include <QString>

class QIODevice;

// The most bytes a line of a spectrum-like file takes: one number, or the trailer's four.
constexpr qint64 kMaxNumberLineBytes = 128;
// The largest parameter file (a few thousand lines of "key=value").
constexpr qint64 kMaxParamsFileBytes = 256 * 1024;

// The largest file of `lines` lines of numbers.
constexpr qint64 numberFileLimit(int lines) { return qint64(lines > 0 ? lines : 0) * kMaxNumberLineBytes; }

enum class PickedRead {
    Read,     // the whole file is in the text
    Unopened, // it could not be opened or read
    TooLarge, // it is larger than its format can be
};

// Reads the file at `path` whole into `text`. Not Read when it cannot be opened or
// read (`error`: the system's reason) or is larger than `maxBytes` (`error`: "This is
// not <what>: the file is larger than <n> kB."), judged from its size before reading
// and, for a file whose size says nothing (a device, a pipe), by reading no more than
// one byte past the bound. `what` names the format with its article ("a parameter file").
PickedRead readPickedFile(const QString &path, qint64 maxBytes, const QString &what, QByteArray *text, QString *error);

// The text readPickedFile tells for a file larger than `maxBytes`.
QString pickedFileTooLarge(const QString &what, qint64 maxBytes);

// One line of `in`, without its "\n" or "\r\n" (UTF-8); false at the end of the
// device. A line longer than `maxLine` bytes is cut there and the rest of it is
// passed over; `overlong` (may be null) says so.
bool readBoundedLine(QIODevice &in, QString &line, qint64 maxLine, bool *overlong = nullptr);

#endif
