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
    return QStringLiteral("This is not %1: the file is larger than %2 kB.").arg(what).arg((maxBytes + 1023) / 1024);
}

QString pickedLineTooLong(const QString &what, int line, qint64 maxLine)
{
    return QStringLiteral("This is not %1: line %2 is longer than %3 bytes.").arg(what).arg(line).arg(maxLine);
}

PickedRead openPickedFile(const QString &path, qint64 maxBytes, const QString &what, QFile &file, QString *error)
{
    if (file.isOpen()) file.close();
    const auto fail = [&](PickedRead why, const QString &message) {
        if (error) *error = message;
        return why;
    };
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) return fail(PickedRead::Unopened, systemReason(ENOENT));
    // Judged before the open: opening a named pipe waits for its writer, and opening
    // a device may act on it.
    struct stat before {};
    if (::stat(name.constData(), &before) != 0) return fail(PickedRead::Unopened, systemReason(errno));
    if (const QString kind = kindOf(before.st_mode); !kind.isEmpty())
        return fail(PickedRead::NotAFile, notAFile(what, path, kind));
    if (maxBytes >= 0 && before.st_size > maxBytes)
        return fail(PickedRead::TooLarge, pickedFileTooLarge(what, maxBytes));

    // Without waiting, whatever took the name's place meanwhile; judged again on
    // what was opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(PickedRead::Unopened, systemReason(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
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
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(PickedRead::Unopened, file.errorString());
    }
    if (error) error->clear();
    return PickedRead::Read;
}

PickedRead readPickedFile(const QString &path, qint64 maxBytes, const QString &what, QByteArray *text, QString *error)
{
    text->clear();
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
    if (text->size() > maxBytes) return fail(PickedRead::TooLarge, pickedFileTooLarge(what, maxBytes));
    return PickedRead::Read;
}

PickedRead readPickedHead(const QString &path, qint64 maxBytes, const QString &what, QByteArray *text, QString *error)
{
    text->clear();
    QFile file;
    const PickedRead opened = openPickedFile(path, -1, what, file, error);
    if (opened != PickedRead::Read) return opened;
    *text = file.read(std::max<qint64>(maxBytes, 0));
    if (file.error() == QFileDevice::NoError) return PickedRead::Read;
    text->clear();
    if (error) *error = file.errorString();
    return PickedRead::Unopened;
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
    if (maxLine < 0) maxLine = 0;
    if (in.atEnd()) return LineRead::End;
    // Room for the line, its "\r\n" and the terminating zero readLine counts.
    QByteArray bytes = in.readLine(maxLine + 3);
    if (bytes.isEmpty()) return LineRead::End; // nothing more could be read
    if (bytes.endsWith('\n')) bytes.chop(1);
    if (bytes.endsWith('\r')) bytes.chop(1);
    // Whether or not its end was reached, more than the bound is overlong.
    if (bytes.size() > maxLine) return LineRead::Overlong;
    line = QString::fromUtf8(bytes);
    return LineRead::Line;
}
