#include "instruments/common/storeddata/lost_line.h"

#include "app/console.h"
#include "device/protocol.h"
#include "deviceui/device_ui.h"
#include "instruments/common/exports/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace storeddata {

QString lineLostText(Lost run, int done, int count, const QString &what)
{
    const char *text = nullptr;
    switch (run) {
    case Lost::Read: text = "The connection to the instrument was lost: %1 of %2 %3 were read."; break;
    case Lost::Export:
        text = "The connection to the instrument was lost: %1 of %2 %3 were read; the export ended there.";
        break;
    case Lost::Upload: text = "The connection to the instrument was lost: %1 of %2 %3 were uploaded."; break;
    }
    return QCoreApplication::translate("StoredDataFrame", text).arg(done).arg(count).arg(what);
}

void tellLineLost(QWidget *parent, const QString &title, Lost run, int done, int count, const QString &what)
{
    const QString text = lineLostText(run, done, count, what);
    Console::log(DeviceUI::DEV_LOG, Console::escape(text));
    QMessageBox::warning(parent, title, text);
}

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

void Silence::begin(const Protocol *line)
{
    conn_ = line ? line->connId() : -1;
    seen_ = Protocol::answersOn(conn_).sent;
    unanswered_ = 0;
}

void Silence::end()
{
    conn_ = -1;
    seen_ = 0;
    unanswered_ = 0;
}

bool Silence::look()
{
    if (conn_ <= 0) return false;
    const Protocol::Answers a = Protocol::answersOn(conn_);
    if (a.sent == seen_) return false;
    seen_ = a.sent;
    if (!a.lastUnanswered) {
        unanswered_ = 0;
        return false;
    }
    ++unanswered_;
    return true;
}

} // namespace storeddata
