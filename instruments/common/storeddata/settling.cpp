#include "instruments/common/storeddata/settling.h"

#include "instruments/common/exports/files.h"
#include "spectrum/whole_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace storeddata {

QString settleEnded(const QString &path, int held, const QString &what, const std::function<QString()> &write,
                    bool *failed)
{
    if (failed) *failed = false;
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo::exists(path))
        return QCoreApplication::translate("StoredDataFrame", "%1 was not written, and an earlier one of its name is "
                                                              "kept.")
            .arg(shown);
    const QString error = write ? write() : QString();
    if (!error.isEmpty()) {
        if (failed) *failed = true;
        return error;
    }
    return QCoreApplication::translate("StoredDataFrame", "%1 holds the %2 %3 that arrived.")
        .arg(shown)
        .arg(held)
        .arg(what);
}

QString settleEnded(exports::ExportFile &file, int held, const QString &what, bool *failed)
{
    const QString text = settleEnded(
        file.path(), held, what, [&file] { return file.commit() ? QString() : file.error(); }, failed);
    // Kept: what was written goes.
    file.discard();
    return text;
}

RunFiles::RunFiles() = default;

RunFiles::~RunFiles() { discard(); }

void RunFiles::add(std::unique_ptr<exports::ExportFile> file, int held, const QString &what)
{
    if (!file) return;
    // Thousands may wait for the run's end: none keeps a descriptor open.
    file->close();
    File f;
    f.path = file->path();
    f.held = held;
    f.what = what;
    f.text = std::move(file);
    files_.push_back(f);
}

void RunFiles::add(std::unique_ptr<WholeFile> file, const QString &path, int held, const QString &what)
{
    if (!file) return;
    file->close();
    File f;
    f.path = path;
    f.held = held;
    f.what = what;
    f.whole = std::move(file);
    files_.push_back(f);
}

QStringList RunFiles::settle(bool ended, bool *failed)
{
    QStringList told;
    bool any = false;
    for (File &f : files_) {
        // The file's own error, or "" once it is written.
        const auto write = [&f]() -> QString {
            if (f.text) return f.text->commit() ? QString() : f.text->error();
            if (f.whole->commit()) return QString();
            return QCoreApplication::translate("StoredData", "Could not write the file %1: %2")
                .arg(QDir::toNativeSeparators(f.path), f.whole->errorString());
        };
        if (ended) {
            bool bad = false;
            told << settleEnded(f.path, f.held, f.what, write, &bad);
            any = any || bad;
        } else if (const QString error = write(); !error.isEmpty()) {
            told << error;
            any = true;
        }
        if (f.text) f.text->discard();
        if (f.whole) f.whole->cancel();
    }
    files_.clear();
    if (failed) *failed = any;
    return told;
}

void RunFiles::discard()
{
    for (File &f : files_) {
        if (f.text) f.text->discard();
        if (f.whole) f.whole->cancel();
    }
    files_.clear();
}

} // namespace storeddata
