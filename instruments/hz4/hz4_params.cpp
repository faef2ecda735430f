/*
 * Reads the instrument's parameter block and analyser block, offers both for editing in one dialog
 * and writes them back once the operator accepts. A single call of show() makes the whole
 * exchange: the two structures are read into locals, two row sets are bound to them, the dialog
 * runs modally, and the edits go into the structures and out to the instrument after the
 * protection word has been asked for. The serial number travels over p3, the two blocks and the
 * protection word over p7. No values are kept between calls, so a new opening starts from what the
 * instrument holds then.
 */
#include "instruments/hz4/hz4_params.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "device/p3_protocol.h"
#include "device/p7_protocol.h"
#include "deviceui/device_ui.h"
#include "deviceui/params_dialog.h"
#include "instruments/common/params/rows.h"

#include <QMessageBox>

#include <climits>
#include <cstring>

using params::ParamRows;

namespace {

// FIELD belongs with the rows bound to P7_params and MCA with those bound to P7_params_mca. A
// field given through the wrong macro would describe a place in the other structure.
#define FIELD(member) PARAM_FIELD(P7_params, member)
#define MCA(member) PARAM_FIELD(P7_params_mca, member)

void log(const QString &text) { Console::log(DeviceUI::DEV_LOG, text); }

} // namespace

HZ4Params::HZ4Params(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P7Protocol> p7protocol,
                     const Permissions &perm)
    : p3(std::move(p3protocol)), p7(std::move(p7protocol)), perm(perm)
{
}

HZ4Params::~HZ4Params() = default;

bool HZ4Params::show(QString dev_class)
{
    if (!p3 || !p7) return false;
    const QString serial = p3->getSerial();
    P7_params params;
    P7_params_mca mca;
    std::memset(&params, 0, sizeof params);
    std::memset(&mca, 0, sizeof mca);
    // Both blocks must arrive before the dialog opens; otherwise the zeros set above would be
    // offered as settings and could be written back.
    if (!p7->getParams(params) || !p7->getParamsMca(mca)) {
        log(QStringLiteral("params read error!"));
        return false;
    }

    const bool master = perm >= Permissions::MASTER;
    const QStringList noYes = {QStringLiteral("No"), QStringLiteral("Yes")};
    // The editors stop where their fields do.
    const int u8 = 255, u16 = 65535, u32 = INT_MAX;
    ParamRows rows(&params, int(sizeof params));
    // This row has no field behind it, so writeBack() does not carry it; the serial number is sent
    // separately further down. From "60001234" the row shows "1234".
    const int serialRow = rows.line("Serial number", "Serial number", "NNNN").value(serial.mid(4, 4)).when(master).id();
    rows.combo("Use low power", "params.use_lp", noYes).field(FIELD(use_lp));
    rows.combo("User login", "params.user_login", noYes).field(FIELD(user_login));
    rows.combo("Battery type", "params.batt_rechargable", {"Non rechargeable", "Rechargeable"})
        .field(FIELD(batt_rechargable));
    rows.spin("Battery capacity", "params.batt_capacity", 0, u16).field(FIELD(batt_capacity));
    // INT_MAX bounds the ranges named u32, so these rows accept at most 2147483647.
    rows.spin("Measure time", "params.meas_time", 0, u32).field(FIELD(meas_time));
    rows.spin("Probe time", "params.probe_time", 0, u32).field(FIELD(probe_time));
    rows.spin("Test time", "params.test_time", 0, u32).field(FIELD(test_time));
    rows.spin("Contrast", "params.contrast", 0, u8).field(FIELD(contrast));
    rows.spin("Number of profiles", "params.profile_num", 0, u8).field(FIELD(profile_num));
    rows.spin("Point numbers", "params.point_num", 0, u8).field(FIELD(point_num));
    rows.dspin("Calibration background", "params.cal_bg", 0, 10000000, 6).field(FIELD(cal_bg));
    rows.dspin("Calibration res", "params.cal_res", -1000000, 10000000, 6).field(FIELD(cal_res));
    rows.spin("Test A min", "params.test_a_min", 0, u32).field(FIELD(test_a_min));
    rows.spin("Test A max", "params.test_a_max", 0, u32).field(FIELD(test_a_max));
    rows.spin("Test B min", "params.test_b_min", 0, u32).field(FIELD(test_b_min));
    rows.spin("Test B max", "params.test_b_max", 0, u32).field(FIELD(test_b_max));
    rows.spin("Language", "params.language_id", 0, u8).field(FIELD(language_id));
    rows.spin("Units", "params.units", 0, u8).field(FIELD(units));

    // A second row set, because a set is tied to one structure and its size; both sets are built
    // into the same dialog.
    ParamRows mcaRows(&mca, int(sizeof mca));
    mcaRows.section("MCA", "params_mca", false);
    mcaRows.spin("adc number", "adc_num", 0, u8).field(MCA(adc_num));
    mcaRows.spin("LLD1", "LLD1", 0, u16).field(MCA(LLD1));
    mcaRows.spin("ULD1", "ULD1", 0, u16).field(MCA(ULD1));
    mcaRows.spin("Gain1", "gain1", 0, u8).field(MCA(gain1));
    mcaRows.spin("LLD2", "LLD2", 0, u16).field(MCA(LLD2));
    mcaRows.spin("ULD2", "ULD2", 0, u16).field(MCA(ULD2));
    mcaRows.spin("Gain2", "gain2", 0, u8).field(MCA(gain2));
    // The box starts unticked whatever the flags read from the instrument hold, so keeping the
    // values as initial has to be chosen anew at each opening.
    const int initialRow = mcaRows.check("Save as initial", "Save as initial").value(false).id();
    mcaRows.up();

    const QString file = (dev_class + QLatin1Char('_') + safeFileNamePart(serial) + QStringLiteral("_params.txt")).toLower();
    ParamsDialog dialog(dev_class + QStringLiteral(" params"), file,
                        ParamsDialog::SAVE_BUTTON | ParamsDialog::LOAD_BUTTON, nullptr);
    rows.build(dialog);
    mcaRows.build(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;

    unsigned int word = 0;
    if (!p7->getWP(word)) {
        log(QStringLiteral("Cannot read flash status!"));
        word = 0;
    }
    // Asked for after the dialog closed, so that the state at the moment of saving counts. A
    // nonzero word ends here, before the edits reach the structures.
    if (word != 0) {
        QMessageBox::warning(nullptr, QStringLiteral("Flash protected"),
                             QStringLiteral("Flash is write-protected.\nParameters will not be saved."),
                             QMessageBox::Ok);
        return false;
    }

    // Has to come before the flags are put together and before the two writes below, which send
    // the structures as they stand.
    rows.writeBack();
    mcaRows.writeBack();
    // Bit 0 asks the instrument to keep these values as its initial ones; the
    // other bits go back as read.
    const bool initial = mcaRows.value(initialRow).toUInt() != 0;
    // With flags 6, a ticked box gives 7; with flags 7, an unticked one gives 6.
    mca.flags = uint8_t((mca.flags & ~1u) | (initial ? 1u : 0u));
    if (initial) log(QStringLiteral("Save as initial\n"));

    // An untouched serial number is not sent again. The entry must have exactly four characters
    // and "6000" is put in front, so "1234" is sent as "60001234". A wrong length is logged as an
    // error, and the parameter writes below still follow.
    if (master && rows.changed(serialRow) && serial.size() == 8) {
        const QString entered = rows.value(serialRow).toString();
        const bool ok = entered.size() == 4 && p3->setSerial(QStringLiteral("6000") + entered);
        log(ok ? dev_class + QStringLiteral(" serial number set correctly.\n")
               : QStringLiteral("Error in setting serial number for ") + dev_class + QStringLiteral(".\n"));
    }
    // The two blocks are written independently: a failure of the first is logged and the second is
    // sent all the same.
    log(p7->setParams(params) ? dev_class + QStringLiteral(" params set correctly.\n")
                              : QStringLiteral("Error in setting params for ") + dev_class + QStringLiteral(".\n"));
    log(p7->setParamsMca(mca) ? dev_class + QStringLiteral(" MCA params set correctly.\n")
                              : QStringLiteral("Error in setting MCA params for ") + dev_class +
                                    QStringLiteral(".\n"));
    return true;
}
