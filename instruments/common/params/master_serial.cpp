#include "instruments/common/params/master_serial.h"

#include "app/console.h"
#include "device/p3_protocol.h"
#include "deviceui/device_ui.h"

namespace params {

bool isMasterSerial(const QString &serial)
{
    if (serial.size() != 8) return false;
    for (QChar c : serial)
        if (c.unicode() > 0x7F || !c.isLetterOrNumber()) return false;
    return true;
}

void applyMasterSerial(const P3Protocol *p3, const QString &openedSerial, const QString &entered)
{
    if (!p3 || entered.size() != 5 || !isMasterSerial(openedSerial)) {
        Console::log(DeviceUI::DEV_LOG, QStringLiteral("Invalid Master serial number!\n"));
        return;
    }
    if (p3->getSerial().mid(3, 5) == entered) return;
    QString changed = openedSerial;
    changed.replace(3, 5, entered);
    changed.replace(1, 2, QStringLiteral("00"));
    const bool ok = p3->setSerial(changed);
    Console::log(DeviceUI::DEV_LOG, QStringLiteral("Master serial number set: ") +
                                        (ok ? QStringLiteral("OK\n") : QStringLiteral("FAILED\n")));
}

} // namespace params
