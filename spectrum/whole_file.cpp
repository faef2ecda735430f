#include "spectrum/whole_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

WholeFile::WholeFile(QString path) : path_(std::move(path)) {}

WholeFile::~WholeFile() { cancel(); }

bool WholeFile::open(QIODevice::OpenMode mode)
{
    static std::atomic<unsigned> counter{0};
    const QFileInfo target(path_);
    for (int tries = 0; tries < 100; ++tries) {
        // Hidden and marked as unfinished, so nobody takes it for the export.
        temp_.setFileName(
            target.absolutePath() +
            QStringLiteral("/.%1.%2.%3.part").arg(target.fileName()).arg(::getpid()).arg(counter.fetch_add(1)));
        if (temp_.open(mode | QIODevice::NewOnly)) {
            opened_ = true;
            return true;
        }
        if (temp_.error() != QFileDevice::OpenError || !QFileInfo::exists(temp_.fileName())) break;
    }
    error_ = temp_.errorString();
    return false;
}

void WholeFile::close()
{
    if (!temp_.isOpen()) return;
    const bool written = temp_.flush() && temp_.error() == QFileDevice::NoError;
    if (!written) error_ = temp_.errorString();
    writeFailed_ = writeFailed_ || !written;
    temp_.close();
}

bool WholeFile::commit()
{
    if (!opened_) return false;
    opened_ = false;
    close();
    if (writeFailed_) {
        QFile::remove(temp_.fileName());
        return false;
    }
    return commitHidden(temp_.fileName(), path_, &error_);
}

bool WholeFile::release()
{
    if (!opened_) return false;
    opened_ = false;
    close();
    if (!writeFailed_) return true;
    QFile::remove(temp_.fileName());
    return false;
}

bool WholeFile::commitHidden(const QString &hidden, const QString &path, QString *why)
{
    if (std::rename(QFile::encodeName(hidden).constData(), QFile::encodeName(path).constData()) == 0) return true;
    if (why) *why = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(hidden);
    return false;
}

void WholeFile::removeHidden(const QString &hidden) { QFile::remove(hidden); }

void WholeFile::cancel()
{
    if (!opened_) return;
    opened_ = false;
    temp_.close();
    QFile::remove(temp_.fileName());
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    WholeFile f(path);
    if (f.open() && f.write(bytes) == bytes.size() && f.commit()) return true;
    if (error)
        *error = QCoreApplication::translate("StoredData", "Could not write the file %1: %2")
                     .arg(QDir::toNativeSeparators(path), f.errorString());
    return false;
}
