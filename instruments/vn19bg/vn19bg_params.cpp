/*
 * Runs one parameter page from reading to writing back. The record is read into a local copy, the
 * tree rows are bound to byte offsets inside that copy, and after OK the whole copy is sent, so
 * bytes without a row return as they were read. The serial number and the clock have no place in
 * the record; their rows are read back by id and sent as separate commands.
 */
#include "instruments/vn19bg/vn19bg_params.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "device/p3_protocol.h"
#include "deviceui/device_ui.h"
#include "deviceui/params_dialog.h"
#include "instruments/common/params/master_serial.h"
#include "instruments/common/params/rows.h"
#include "protocols/p25_protocol.h"

#include <QDateTime>

#include <cstring>

using params::applyMasterSerial;
using params::ParamRows;

namespace {

using params::Field;
namespace conv = params::conv;

// Offsets of the fields of the parameter record the page shows.
namespace at {
// Byte offsets. Each dr_ entry starts a run of five 4-byte floats, one per detector, which is why
// they lie 20 apart: dr_k covers 8 to 27 and dr_a starts at 28.
enum : int {
    recording = 0,
    dose_units = 4,
    dr_k = 8,
    dr_a = 28,
    dr_b = 48,
    dr_c = 68,
    max_cps = 88,
    gps_time_sync = 92,
    timezone = 96,
    ident_time = 100,
};
} // namespace at

// The time zones the page offers: 13 winter, 14 summer time.
const int kFirstZone = 13;

void log(const QString &text) { Console::log(DeviceUI::DEV_LOG, text); }

// The text ends the log line that the caller began.
QString result(bool ok) { return ok ? QStringLiteral("OK\n") : QStringLiteral("FAILED\n"); }

} // namespace

VN19BGParams::VN19BGParams(std::shared_ptr<P3Protocol> p3_, std::shared_ptr<P25Protocol> p25_, const Permissions &perm_)
    : p3(std::move(p3_)), p25(std::move(p25_)), perm(perm_)
{}

VN19BGParams::~VN19BGParams() = default;

bool VN19BGParams::show(QString dev_class)
{
    P25_params params;
    std::memset(&params, 0, sizeof params);
    // Without a record there is nothing to edit or write back, so no page opens; a missing
    // protocol is handled like a failed read.
    if (!p25 || !p25->getParams(params)) {
        log(QStringLiteral("Params read error!\n"));
        return false;
    }
    const QString serial = p3 ? p3->getSerial() : QString();
    const bool master = perm >= Permissions::MASTER;
    const QString section = QStringLiteral("Params");
    ParamRows rows(&params, int(sizeof params));

    // The serial number and the clock are commands of their own: parameter files
    // carry neither.
    rows.section("Master", section, true).when(master);
    // Shows the fourth to eighth characters, so "ABC12345" gives "12345". The id is kept to fetch
    // the entered text after the dialog.
    const int serialRow = rows.line("Serial number", ParamsDialog::DONT_SAVE, "NNNNN").value(serial.mid(3, 5)).id();
    rows.up();
    // Starts unticked, so accepting the page leaves the clock alone unless the operator asks for
    // it.
    const int timeRow = rows.check("Set current time", ParamsDialog::DONT_SAVE).value(false).id();
    rows.spin("Overview max cps", "max_cps", 0, 99999).field(Field::u32(at::max_cps));
    // The offset of -13 turns the stored zone 13 into entry 0 and 14 into entry 1.
    rows.combo("Timezone", "Params.timezone", {tr("Winter daylight time"), tr("Summer daylight time")})
        .field(Field::u32(at::timezone), conv::offset(-kFirstZone));
    rows.combo("Sync time by GPS", "Params.gps_time_sync", {tr("No"), tr("Yes")}).field(Field::s32(at::gps_time_sync));
    rows.section("Measurement", section, true);
    rows.combo("Saving survey records", "recording", {tr("NOT recording"), tr("Saving survey records")})
        .field(Field::s32(at::recording));
    rows.spin("Ident Time", "ident_time", 10, 900).field(Field::u32(at::ident_time));
    rows.combo("Dose units", "dose_units", {"Gy", "Sv"}).field(Field::s32(at::dose_units));
    rows.section("Calibration", section, true);
    // Labels count from 1 but keys and offsets from 0: "DR a" of "Detector 3" has n = 2, the key
    // nai_dr_calib_a2 and the offset 28 + 4 * 2 = 36.
    for (int n = 0; n < 5; ++n) {
        rows.section(QStringLiteral("Detector %1").arg(n + 1), section, true);
        const struct {
            const char *label, *key;
            int field;
        } coefficients[] = {{"DR k", "nai_dr_calib_k%1", at::dr_k},
                            {"DR a", "nai_dr_calib_a%1", at::dr_a},
                            {"DR b", "nai_dr_calib_b%1", at::dr_b},
                            {"DR c", "nai_dr_calib_c%1", at::dr_c}};
        for (const auto &c : coefficients)
            rows.dspin(QLatin1String(c.label), QString::fromLatin1(c.key).arg(n), -99999999, 99999999, 9)
                .field(Field::f32(c.field + 4 * n));
        rows.up();
    }

    const QString fileName = (dev_class + "_" + safeFileNamePart(serial.mid(3, 5)) + "_params.txt").toLower();
    // Nothing has been sent to the instrument up to here, so a cancelled page changes nothing on
    // it.
    if (!rows.runDialog(dev_class + " params", fileName,
                        master ? ParamsDialog::SAVE_BUTTON | ParamsDialog::LOAD_BUTTON : 0))
        return false;

    if (master) applyMasterSerial(p3.get(), serial, rows.value(serialRow).toString());
    log(QStringLiteral("Parameters set: ") + result(p25->setParams(params)));
    // The computer's time is taken only now, after the dialog and the parameter write, so the time
    // spent on them does not make it stale.
    if (rows.value(timeRow).toUInt() != 0)
        log(QStringLiteral("Set time: ") + result(p3->setTime(QDateTime::currentDateTime())));
    return true;
}
