#include "spectrum/picked_file.h"

#include <QFile>

QString pickedFileTooLarge(const QString &what, qint64 maxBytes)
{
    return QStringLiteral("This is not %1: the file is larger than %2 kB.").arg(what).arg((maxBytes + 1023) / 1024);
}

PickedRead readPickedFile(const QString &path, qint64 maxBytes, const QString &what, QByteArray *text, QString *error)
{
    text->clear();
    const auto fail = [&](PickedRead why, const QString &message) {
        text->clear();
        if (error) *error = message;
        return why;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(PickedRead::Unopened, file.errorString());
    if (file.size() > maxBytes) return fail(PickedRead::TooLarge, pickedFileTooLarge(what, maxBytes));
    *text = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) return fail(PickedRead::Unopened, file.errorString());
    if (text->size() > maxBytes) return fail(PickedRead::TooLarge, pickedFileTooLarge(what, maxBytes));
    if (error) error->clear();
    return PickedRead::Read;
}

bool readBoundedLine(QIODevice &in, QString &line, qint64 maxLine, bool *overlong)
{
    if (overlong) *overlong = false;
    if (in.atEnd()) return false;
    QByteArray bytes = in.readLine(maxLine + 1);
    if (bytes.isEmpty() && in.atEnd()) return false;
    if (!bytes.endsWith('\n') && !in.atEnd()) {
        if (overlong) *overlong = true;
        while (!in.atEnd()) {
            const QByteArray more = in.readLine(maxLine + 1);
            if (more.isEmpty() || more.endsWith('\n')) break;
        }
    }
    if (bytes.endsWith('\n')) bytes.chop(1);
    if (bytes.endsWith('\r')) bytes.chop(1);
    line = QString::fromUtf8(bytes);
    return true;
}
