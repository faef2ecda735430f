#include "instruments/common/params/page.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "deviceui/device_ui.h"
#include "deviceui/params_dialog.h"
#include "instruments/common/params/rows.h"

namespace params {

QString pageTitle(const QString &devClass) { return devClass + QStringLiteral(" params"); }

QString defaultFile(const QString &devClass, const QString &serial, bool withSerial)
{
    const QString name = withSerial ? devClass + QLatin1Char('_') + safeFileNamePart(serial) : devClass;
    return (name + QStringLiteral("_params.txt")).toLower();
}

void readError() { Console::log(DeviceUI::DEV_LOG, QStringLiteral("params read error!")); }

bool reportWrite(bool ok, const QString &devClass)
{
    Console::log(DeviceUI::DEV_LOG, Console::escape(ok ? devClass + QStringLiteral(" params set correctly.\n")
                                                       : QStringLiteral("Error in setting params for ") + devClass +
                                                             QStringLiteral(".\n")));
    return ok;
}

bool runPage(ParamRows &rows, const QString &devClass, const QString &file)
{
    return rows.runDialog(pageTitle(devClass), file, ParamsDialog::SAVE_BUTTON | ParamsDialog::LOAD_BUTTON, {},
                          pageTitle(devClass));
}

} // namespace params
