/*
 * Opens and reads files by name while refusing what is no regular file or is too large, and
 * reports the refusal as a code with a text. The openers all end in openJudged, which checks the
 * name, opens it and checks the descriptor before a QFile takes it over. The readers build on the
 * openers and leave their text empty when they fail. The variants for text and logs also look at
 * the last byte, to tell a file that ends inside a line. readBoundedLine works apart from these,
 * on a device that is already open.
 */
#include "spectrum/picked_file.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a file of this mode is, or empty for a regular file.
QString kindOf(mode_t mode)
{
    if (S_ISREG(mode)) return QString();
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
    return QStringLiteral("no regular file");
}

QString notAFile(const QString &what, const QString &path, const QString &kind)
{
    return QStringLiteral("This is not %1: \"%2\" is %3.").arg(what, QFileInfo(path).fileName(), kind);
}

QString systemReason(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

} // namespace

QString pickedFileTooLarge(const QString &what, qint64 maxBytes)
{
    // Rounded up to whole kB, so a bound of 1025 bytes reads as 2 kB and a small one never as 0
    // unless it is 0.
    return QStringLiteral("This is not %1: the file is larger than %2 kB.").arg(what).arg((maxBytes + 1023) / 1024);
}

QString pickedFileCutShort(const QString &path)
{
    return QStringLiteral("The file %1 ends inside a line: it was cut short; nothing was loaded.")
        .arg(QFileInfo(path).fileName());
}

QString pickedLineTooLong(const QString &what, int line, qint64 maxLine)
{
    return QStringLiteral("This is not %1: line %2 is longer than %3 bytes.").arg(what).arg(line).arg(maxLine);
}

namespace {

// Opens `path` with the system's `flags` into `file` as `mode`, never waiting: what
// is not a regular file is refused unopened, and one larger than `maxBytes` (when
// not below 0) too; both judged again on what was opened. A missing file is the
// system's reason, unless `flags` create it.
PickedRead openJudged(const QString &path, int flags, QIODevice::OpenMode mode, qint64 maxBytes, const QString &what,
                      QFile &file, QString *error)
{
    // The caller may pass a QFile still open from an earlier use; it has to be closed before it
    // can take another name and descriptor.
    if (file.isOpen()) file.close();
    const auto fail = [&](PickedRead why, const QString &message) {
        if (error) *error = message;
        return why;
    };
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) return fail(PickedRead::Unopened, systemReason(ENOENT));
    // Judged before the open: opening a named pipe waits for its other end, and
    // opening a device may act on it.
    struct stat before {};
    // stat follows symbolic links, so a link is judged by what it points to.
    if (::stat(name.constData(), &before) == 0) {
        if (const QString kind = kindOf(before.st_mode); !kind.isEmpty())
            return fail(PickedRead::NotAFile, notAFile(what, path, kind));
        if (maxBytes >= 0 && before.st_size > maxBytes)
            return fail(PickedRead::TooLarge, pickedFileTooLarge(what, maxBytes));
    } else if (errno != ENOENT || !(flags & O_CREAT)) {
        // Only a missing file that the flags will create gets past this point. Any other failure,
        // such as a folder that may not be searched, ends here even when appending.
        return fail(PickedRead::Unopened, systemReason(errno));
    }

    // Without waiting, whatever took the name's place meanwhile.
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return fail(PickedRead::Unopened, systemReason(errno));
    // The name may have come to mean another file between stat and open, so the kind and size are
    // taken once more from the descriptor, which can't change its file.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        // Kept before the close, which may overwrite errno.
        const int code = errno;
        ::close(fd);
        return fail(PickedRead::Unopened, systemReason(code));
    }
    if (const QString kind = kindOf(opened.st_mode); !kind.isEmpty()) {
        ::close(fd);
        return fail(PickedRead::NotAFile, notAFile(what, path, kind));
    }
    if (maxBytes >= 0 && opened.st_size > maxBytes) {
        ::close(fd);
        return fail(PickedRead::TooLarge, pickedFileTooLarge(what, maxBytes));
    }
    // Not waiting was meant for the open alone; the flag is taken off so that later reads and
    // writes behave as on an ordinary descriptor.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    file.setFileName(path);
    // Once this succeeds the QFile owns the descriptor and closes it; until then each way out has
    // to close it here.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(PickedRead::Unopened, file.errorString());
    }
    if (error) error->clear();
    return PickedRead::Read;
}

// The one rule of the cut file: its last byte ends no line.
bool endsInsideLine(char last) { return last != '\n'; }

} // namespace

PickedRead openPickedFile(const QString &path, qint64 maxBytes, const QString &what, QFile &file, QString *error)
{
    return openJudged(path, O_RDONLY, QIODevice::ReadOnly, maxBytes, what, file, error);
}

PickedRead openPickedAppend(const QString &path, qint64 maxBytes, const QString &what, QFile &file, QString *error)
{
    // With O_APPEND the system puts each write at the file's current end. The size bound is judged
    // only at the open, so what is appended afterwards may pass it.
    return openJudged(path, O_WRONLY | O_APPEND | O_CREAT, QIODevice::WriteOnly | QIODevice::Append, maxBytes, what,
                      file, error);
}

PickedRead openPickedText(const QString &path, qint64 maxBytes, const QString &what, QFile &file, QString *error)
{
    const PickedRead opened = openPickedFile(path, maxBytes, what, file, error);
    // An empty file has no last byte to look at and stays open as Read.
    if (opened != PickedRead::Read || file.size() == 0) return opened;
    char last = 0;
    // Looks at the last byte, then goes back to the start, where the caller expects to begin
    // reading.
    const bool read = file.seek(file.size() - 1) && file.getChar(&last) && file.seek(0);
    if (read && !endsInsideLine(last)) return PickedRead::Read;
    // The reason is taken before the close, which resets the file's error text.
    const QString why = read ? pickedFileCutShort(path) : file.errorString();
    file.close();
    if (error) *error = why;
    return read ? PickedRead::CutShort : PickedRead::Unopened;
}

PickedRead openPickedLog(const QString &path, qint64 maxBytes, const QString &what, QFile &file, bool *cut,
                         QString *error)
{
    if (cut) *cut = false;
    const PickedRead opened = openPickedFile(path, maxBytes, what, file, error);
    if (opened != PickedRead::Read || file.size() == 0) return opened;
    char last = 0;
    if (!file.seek(file.size() - 1) || !file.getChar(&last) || !file.seek(0)) {
        if (error) *error = file.errorString();
        file.close();
        return PickedRead::Unopened;
    }
    // Unlike openPickedText, a missing line end is only reported here and the file stays open at
    // its start.
    if (cut) *cut = endsInsideLine(last);
    return PickedRead::Read;
}

PickedRead readPickedFile(const QString &path, qint64 maxBytes, const QString &what, QByteArray *text, QString *error)
{
    text->clear();
    // Below 0 would mean no bound to openPickedFile, so a negative bound becomes 0 and admits only
    // an empty file.
    if (maxBytes < 0) maxBytes = 0;
    QFile file;
    const PickedRead opened = openPickedFile(path, maxBytes, what, file, error);
    if (opened != PickedRead::Read) return opened;
    const auto fail = [&](PickedRead why, const QString &message) {
        text->clear();
        if (error) *error = message;
        return why;
    };
    *text = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) return fail(PickedRead::Unopened, file.errorString());
    // The read asked for one byte above the bound, so growth after the size check shows: with a
    // bound of 10, 10 bytes pass and 11 are refused.
    if (text->size() > maxBytes) return fail(PickedRead::TooLarge, pickedFileTooLarge(what, maxBytes));
    return PickedRead::Read;
}

PickedRead readPickedHead(const QString &path, qint64 maxBytes, const QString &what, QByteArray *text, QString *error)
{
    text->clear();
    QFile file;
    // The -1 turns off the size check, since only the start is read.
    const PickedRead opened = openPickedFile(path, -1, what, file, error);
    if (opened != PickedRead::Read) return opened;
    *text = file.read(std::max<qint64>(maxBytes, 0));
    if (file.error() == QFileDevice::NoError) return PickedRead::Read;
    text->clear();
    if (error) *error = file.errorString();
    return PickedRead::Unopened;
}

PickedRead readPickedText(const QString &path, qint64 maxBytes, const QString &what, QByteArray *text, QString *error)
{
    const PickedRead read = readPickedFile(path, maxBytes, what, text, error);
    // The test for empty must come before back(), which needs at least one byte.
    if (read != PickedRead::Read || text->isEmpty() || !endsInsideLine(text->back())) return read;
    text->clear();
    if (error) *error = pickedFileCutShort(path);
    return PickedRead::CutShort;
}

void tellPickedRefusal(QWidget *parent, const QString &title, const QString &text, const QString &reason, bool critical)
{
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    if (!reason.isEmpty()) box.setInformativeText(reason);
    box.exec();
}

LineRead readBoundedLine(QIODevice &in, QString &line, qint64 maxLine)
{
    line.clear();
    // A negative bound counts as 0, which lets only empty lines through.
    if (maxLine < 0) maxLine = 0;
    if (in.atEnd()) return LineRead::End;
    // Room for the line, its "\r\n" and the terminating zero readLine counts.
    QByteArray bytes = in.readLine(maxLine + 3);
    if (bytes.isEmpty()) return LineRead::End; // nothing more could be read
    // The "\n" goes first, so that a "\r" before it is then last. With maxLine 4, "abcd\r\n" is
    // stripped to 4 bytes and fits, while "abcde\n" leaves 5 and is overlong.
    if (bytes.endsWith('\n')) bytes.chop(1);
    if (bytes.endsWith('\r')) bytes.chop(1);
    // Whether or not its end was reached, more than the bound is overlong.
    if (bytes.size() > maxLine) return LineRead::Overlong;
    // Decoded only after the length check, so the bound counts bytes, not characters, and a
    // character split by the read limit is never decoded.
    line = QString::fromUtf8(bytes);
    return LineRead::Line;
}
