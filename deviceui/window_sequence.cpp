#include "deviceui/window_sequence.h"

#include "app/console.h"
#include "device/protocol.h"
#include "deviceui/device_ui.h"

#include <QCoreApplication>

bool sequenceGoesOn(const Protocol *protocol, const QString &what, const QString &more)
{
    if (protocol && protocol->online()) return true;
    QString line = QCoreApplication::translate("WindowSequence", "%1 stopped: the connection to the instrument was lost.")
                       .arg(what);
    if (!more.isEmpty()) line += QLatin1Char(' ') + more;
    Console::log(DeviceUI::DEV_LOG, Console::escape(line));
    return false;
}
