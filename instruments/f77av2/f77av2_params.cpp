/*
 * Shows the probe's parameters in a dialog and writes them back when it is accepted. show() reads
 * the whole P17_params block, binds most rows to members of it by offset, runs the dialog, copies
 * the values back into the block and sends it in one command. Serial number, model word and clock
 * are not part of the block: their rows hold plain values, which are compared and sent by commands
 * of their own.
 */
#include "instruments/f77av2/f77av2_params.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "device/p17_protocol.h"
#include "device/p3_protocol.h"
#include "deviceui/device_ui.h"
#include "deviceui/params_dialog.h"
#include "instruments/common/params/rows.h"

#include <QDateTime>

#include <cstddef>
#include <cstring>

using params::ParamRows;

namespace {

namespace conv = params::conv;

#define FIELD(member) PARAM_FIELD(P17_params, member)

void log(const QString &text) { Console::log(DeviceUI::DEV_LOG, text); }
QString outcome(bool ok) { return ok ? QStringLiteral("OK\n") : QStringLiteral("FAILED\n"); }

QStringList timeZoneItems()
{
    QStringList out;
    // 25 items, where the index is the hour plus 12: "UTC -12" is 0, "UTC" is 12 and "UTC 2" is
    // 14. The time zone row undoes this with conv::offset(12), so the two must change together.
    for (int h = -12; h <= 12; ++h) out << (h == 0 ? QStringLiteral("UTC") : QStringLiteral("UTC %1").arg(h));
    return out;
}

// A member of detector block d.
params::Field gppField(int d, params::Field f)
{
    // The field comes with its offset inside P17_gpp. This moves it to block d of P17_params: for
    // d = 1, the start of GPP plus one block size. d must be a valid index of GPP.
    f.offset += int(offsetof(P17_params, GPP) + size_t(d) * sizeof(P17_gpp));
    return f;
}
#define GPP_FIELD(d, member) gppField(d, PARAM_FIELD(P17_gpp, member))

// The six rows of one detector block.
void detectorRows(ParamRows &rows, int d)
{
    // Opens a section that rows.up() closes below; without that, later rows would land inside this
    // detector.
    rows.section(d == 0 ? QStringLiteral("Detector 1") : QStringLiteral("Detector 2"),
                 QStringLiteral("Params.GPP[%1]").arg(d), true);
    rows.dspin("HV", "hv", 300, 1300, 1).field(GPP_FIELD(d, hv));
    rows.dspin("Gain", "gain", 0.5, 2, 4).field(GPP_FIELD(d, gain));
    rows.dspin("Fwhm Cs137", "fwhm_cs137", 5, 20, 2).field(GPP_FIELD(d, fwhm_cs137));
    rows.spin("Low level discr.", "lld", 1000, 20000).field(GPP_FIELD(d, lld));
    rows.spin("chred_m", "chred_m", 1, 1000).field(GPP_FIELD(d, chred_m));
    rows.spin("chred_n", "chred_n", 1, 1000).field(GPP_FIELD(d, chred_n));
    rows.up();
}

} // namespace

F77AV2Params::F77AV2Params(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P17Protocol> p17protocol,
                           const Permissions &perm)
    : p3(std::move(p3protocol)), p17(std::move(p17protocol)), perm(perm)
{
}

F77AV2Params::~F77AV2Params() = default;

// True means that the dialog was accepted, not that each command succeeded; those outcomes go to
// the log.
bool F77AV2Params::show(QString dev_class)
{
    if (!p3 || !p17) return false;
    const QString serial = p3->getSerial();
    int model = 0;
    const bool haveModel = p17->getModel(model);
    P17_params params;
    std::memset(&params, 0, sizeof params);
    // Without a full read there is no dialog, as the whole block is sent back and unread members
    // would go out as zeros.
    if (!p17->getParams(params)) {
        log(QStringLiteral("Params read error!\n"));
        return false;
    }

    const bool master = perm >= Permissions::MASTER;
    // The rows refer to params by address and offset, so it must live until writeBack() is done.
    ParamRows rows(&params, int(sizeof params));
    rows.section("Master", "Params", true).when(master);
    // Shows the last four characters of an eight-character serial: "ABCD0123" gives "0123".
    const int serialRow = rows.line("Serial number", "serial_no", "NNNN").value(serial.mid(4, 4)).id();
    // Only the lowest bit of the word selects the item: 6 shows BGO, 7 shows NaI.
    auto &modelRow = rows.combo("Model", "model", {"BGO", "NaI"}).value(haveModel ? (model & 1) : 0);
    // A word that could not be read is never written back.
    if (!haveModel) modelRow.readOnly();
    const int modelId = modelRow.id();
    rows.up();
    // Not bound to the block; the tick is read through timeRow at the end.
    const int timeRow = rows.check("Set current time", ParamsDialog::DONT_SAVE).value(false).id();
    rows.combo("Display orientation", "Params.DispOrient", {"Reverse", "Normal"}).field(FIELD(DispOrient));
    rows.combo("Dose rate units", "Params.DRDoseUnits", {"nGy/hr", "nSv/hr"}).field(FIELD(DRDoseUnits));
    rows.spin("Bg stab. expire", "Params.BGStabExpire", 1, 100000).field(FIELD(BGStabExpire));
    rows.spin("Bg stab. period", "Params.BgStabPeriod", 1, 100000).field(FIELD(BgStabPeriod));
    rows.spin("Bt stab. timeout", "Params.BgStabTimeout", 1, 100000).field(FIELD(BgStabTimeout));
    rows.check("GPS synchro time", "Params.GPSTime_SysTimeSync").field(FIELD(GPSTime_SysTimeSync));
    rows.combo("GPS timezone", "Params.GPSTime_TimeZone", timeZoneItems())
        .field(FIELD(GPSTime_TimeZone), conv::offset(12));
    rows.section("DR Calib", "", false);
    rows.dspin("Calib K", "Params.DRCalibK", 0, 999999, 6).field(FIELD(DRCalibK));
    rows.dspin("Calib A", "Params.DRCalibA", -999999, 999999, 9).field(FIELD(DRCalibA));
    rows.dspin("Calib B", "Params.DRCalibB", -999999, 999999, 9).field(FIELD(DRCalibB));
    rows.dspin("Calib C", "Params.DRCalibC", -999999, 999999, 9).field(FIELD(DRCalibC));
    rows.up();
    rows.dspin("Dose rate overload dt", "Params.DROverloadDR", 0, 100, 2).field(FIELD(DROverloadDR));
    detectorRows(rows, 0);
    detectorRows(rows, 1);

    const QString file = (dev_class + QLatin1Char('_') + safeFileNamePart(serial) + QStringLiteral("_params.txt")).toLower();
    // Saving to and loading from a file is offered to masters only.
    ParamsDialog dialog(dev_class + QStringLiteral(" params"), file,
                        master ? ParamsDialog::SAVE_BUTTON | ParamsDialog::LOAD_BUTTON : 0, nullptr);
    rows.build(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Must run before setParams, which would otherwise send the values as they were read.
    rows.writeBack();

    if (master) {
        if (rows.changed(serialRow)) {
            const QString entered = rows.value(serialRow).toString();
            // Both lengths are needed for the replacement to fit: "ABCD0123" with "0456" becomes
            // "ABCD0456". A wrong length skips only the serial number; the other settings are
            // still sent.
            if (entered.size() != 4 || serial.size() != 8) {
                log(QStringLiteral("Invalid Master serial number!\n"));
            } else {
                QString changed = serial;
                changed.replace(4, 4, entered);
                // Asks the probe again and sends nothing if it already has this number.
                if (p3->getSerial() != changed)
                    log(QStringLiteral("Master serial number set: ") + outcome(p3->setSerial(changed)));
            }
        }
        if (haveModel && rows.changed(modelId)) {
            // Keeps the other bits of the word: 6 with NaI chosen becomes 7, and 7 with BGO
            // becomes 6.
            const int word = (model & ~1) | (rows.value(modelId).toInt() == 1 ? 1 : 0);
            p17->setModel(word);
        }
    }

    log(QStringLiteral("Parameters set: ") + outcome(p17->setParams(params)));
    // Comes last and takes the clock at this moment, so the time spent in the dialog does not make
    // it late.
    if (rows.value(timeRow).toUInt() != 0)
        log(QStringLiteral("Time: ") + outcome(p3->setTime(QDateTime::currentDateTime())));
    return true;
}
