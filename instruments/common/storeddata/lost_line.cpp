/*
 * Words the message for a run that the lost line cut short, and tells it on the console and in a
 * box.
 */
#include "instruments/common/storeddata/lost_line.h"

#include "app/console.h"
#include "deviceui/device_ui.h"

#include <QCoreApplication>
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
    // `what` goes in last, so a percent sign in it is not taken for a placeholder.
    return QCoreApplication::translate("StoredDataFrame", text).arg(done).arg(count).arg(what);
}

void tellLineLost(QWidget *parent, const QString &title, Lost run, int done, int count, const QString &what)
{
    const QString text = lineLostText(run, done, count, what);
    // Logged before the box, which blocks until it is closed; only the console's copy is escaped.
    Console::log(DeviceUI::DEV_LOG, Console::escape(text));
    QMessageBox::warning(parent, title, text);
}

} // namespace storeddata
