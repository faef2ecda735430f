/*
 * Runs one modal round trip over a single parameter record held on the stack: read, edit in a
 * dialog, write back. The record is read first, and the method names fill one of the drop-down
 * lists. The rows are then bound to byte offsets in that same record, so writing the rows back
 * changes the buffer that is sent afterwards. Rows without an offset, the serial number and the
 * clock tick box, are read by their row id and sent through the other protocol object. A failed
 * read or a cancelled dialog ends the run before anything is sent.
 */
#include "instruments/vn20a/vn20a_params.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "device/p3_protocol.h"
#include "deviceui/device_ui.h"
#include "deviceui/params_dialog.h"
#include "instruments/common/params/handheld_params.h"
#include "instruments/common/params/rows.h"
#include "protocols/hh_protocol.h"
#include "protocols/p14_protocol.h"

#include <QDateTime>
#include <QMessageBox>

#include <cstring>

using params::ParamRows;

namespace {

using params::Field;

// Fields of the 708-byte parameter record.
const Field kDoseUnits = Field::u16(12), kTimezone = Field::u32(14), kContrast = Field::u16(138),
            kUsbMode = Field::u16(140), kGps = Field::u16(142), kLight1 = Field::u32(144), kLight2 = Field::u32(148),
            kVolume = Field::u16(408), kCalib = Field::f32(534), kEtalon = Field::f32(538),
            kEtalonFamily = Field::u16(542), kMethod = Field::u32(704);

// Twelve items in four groups of three, in the order Gy, Sv, R, rem that the dose units list also
// uses. withMicro supplies the prefix at each %1.
QStringList etalonUnitItems()
{
    return params::withMicro({"nGy/hr", "%1Gy/hr", "mGy/hr", "nSv/hr", "%1Sv/hr", "mSv/hr", "%1R/hr", "mR/hr", "R/hr",
                              "nrem", "%1rem/hr", "mrem/hr"});
}

// A Master serial number replaces characters 4 to 8 of one that is all letters
// and digits, as the instrument gives it.
bool plainSerial(const QString &serial)
{
    // The length is checked first because show() splits the serial by position: five characters
    // are edited and the first is passed on separately.
    if (serial.size() != 8) return false;
    // isLetterOrNumber() also accepts letters and digits outside ASCII, so the limit of 127 is
    // needed to turn away a character such as "é".
    for (QChar c : serial)
        if (c.unicode() > 127 || !c.isLetterOrNumber()) return false;
    return true;
}

} // namespace

// The permission level is copied, so a later change to the caller's variable does not alter which
// rows this object offers.
VN20AParams::VN20AParams(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P14Protocol> p14, const Permissions &mode)
    : p3(std::move(p3)), p14(std::move(p14)), perm(mode)
{}

VN20AParams::~VN20AParams() = default;

bool VN20AParams::show(QString dev_class)
{
    // ---- Reading -------------------------------------------------------------------
    P14_params params;
    std::memset(&params, 0, sizeof params);
    if (!p14 || !p14->getParams(params)) {
        Console::log(DeviceUI::DEV_LOG, QStringLiteral("Params read error!\n"));
        return false;
    }
    const QString serial = p3 ? p3->getSerial() : QString();
    P14_calibration_method_name names;
    std::memset(&names, 0, sizeof names);
    int status = -1;
    // The status starts at -1, so a call that returns true without setting it still counts as a
    // failure.
    if (!p14->getCalibrationMethodNames(names, status) || status != 0) {
        QMessageBox::critical(nullptr, QStringLiteral("Database error"), QStringLiteral("Could not read from unit!"),
                              QMessageBox::Ok);
        return false;
    }
    // "None" takes item 0, which moves each instrument method up by one: names.names[0] is item 1
    // of the list.
    QStringList methods = {QStringLiteral("None")};
    for (int i = 0; i < P12_method_name_count(names); ++i)
        methods << hh::readText(names.names[i], int(sizeof names.names[i]));

    // ---- The rows --------------------------------------------------------------------
    const bool master = perm >= Permissions::MASTER;
    const QString section = QStringLiteral("Params");
    // The rows work on params through a pointer, so the record has to outlive them and must not be
    // replaced while the dialog is open.
    ParamRows rows(&params, int(sizeof params));
    rows.section("Master", section, true).when(master);
    // There is no field behind this row, so its id is kept to fetch the entry after the dialog.
    // For a serial "ABC12345" it shows "12345".
    const int serialRow = rows.line("Serial number", "serial_no", "NNNNN").value(serial.right(5)).id();
    rows.up();
    // It starts unticked, so the instrument's clock is left alone unless the operator asks for the
    // change.
    const int timeRow = rows.check("Set current time", "Params.set_current_time").value(false).id();
    rows.combo("Timezone", "Params.timezone", params::timeZoneItems()).field(kTimezone);
    rows.section("Connections", section, true);
    rows.combo("USB mode", "usb_mode", {"Direct", "Ethernet", "Serial"}).field(kUsbMode);
    rows.check("GPS enable", "gps_enable").field(kGps);
    rows.up();
    rows.section("Measurement", section, true);
    rows.combo("Measurement method", "active_meas_method", methods).field(kMethod);
    rows.combo("Dose units", "dose_units", {"Gy", "Sv", "R", "rem"}).field(kDoseUnits);
    rows.up();
    rows.section("Audio", section, true);
    rows.spin("Audio volume", "audio_volume", 0, 100).field(kVolume);
    rows.up();
    rows.section("Display", section, true);
    rows.combo("Contrast", "contrast", {"Color", "Monochromatic", "Automatic"}).field(kContrast);
    rows.spin("Light sensor threshold1", "lightint_thr1", 0, 5000).field(kLight1);
    rows.spin("Light sensor threshold2", "lightint_thr2", 0, 5000).field(kLight2);
    rows.up();
    rows.section("Calibration", section, true);
    rows.section("Dose rate NaI", "", false);
    // The value and unit rows refer to each other, so the value row is created first to fix its
    // place and gets its field only once the unit row's id exists.
    const int etalonRow = rows.dspin("NaI etalon value", "nai_dr_nominal", 0, 999, 2).id();
    const int unitRow = rows.combo("NaI etalon units", "nai_dr_units", etalonUnitItems())
                            .field(kEtalonFamily, params::etalonUnits(kEtalon))
                            .id();
    rows.row(etalonRow).field(kEtalon, params::etalonValue(unitRow)).follows(unitRow);
    rows.dspin("NaI calib coefficient", "nai_dr_calib", 0, 99999, 2).field(kCalib);
    rows.up();
    rows.up();

    // ---- The dialog ------------------------------------------------------------------
    const QString fileName = (dev_class + "_" + safeFileNamePart(serial.mid(3, 5)) + "_params.txt").toLower();
    ParamsDialog dialog(dev_class + " params", fileName,
                        master ? ParamsDialog::SAVE_BUTTON | ParamsDialog::LOAD_BUTTON : 0, nullptr);
    rows.build(dialog);
    // Leaving here on cancel comes before writeBack(), so neither the record nor the instrument is
    // touched.
    if (dialog.exec() != QDialog::Accepted) return false;

    // ---- Writing back ----------------------------------------------------------------
    rows.writeBack();
    params::Outcome outcome;
    // Only a serial that was all letters and digits takes the five characters entered.
    if (master && p3)
        outcome.masterSerial(*p3, plainSerial(serial) ? serial : QString(), serial.isEmpty() ? QChar() : serial.at(0),
                             rows.value(serialRow).toString());
    // The record is sent whatever came of the serial number; each result is gathered in outcome
    // and reported together at the end.
    outcome.result(QStringLiteral("Parameters set: "), p14->setParams(params), QStringLiteral("the parameters"));
    if (rows.value(timeRow).toUInt() != 0)
        outcome.result(QStringLiteral("Set time: "), p3->setTime(QDateTime::currentDateTime()),
                       QStringLiteral("the time"));
    outcome.tell(dev_class);
    return true;
}
