/*
 * Shows the parameter record as an editable page and sends the result back to the instrument.
 * show() reads the record once, describes each setting as a row bound to a byte offset in it, and
 * runs the dialog modally. After OK the rows write their edits into the same local record, a few
 * fields that no single row covers are adjusted by hand, and the whole record is sent. The serial
 * number and the clock travel separately through the P3 protocol. The order matters: every row
 * must exist before the dialog is built, and every adjustment must precede setParams().
 */
#include "instruments/vn8mk2/vn8mk2_params.h"

#include "app/string_utils.h"
#include "device/p3_protocol.h"
#include "deviceui/params_dialog.h"
#include "instruments/common/params/handheld_params.h"
#include "instruments/common/params/rows.h"
#include "protocols/p22_protocol.h"

#include <QDateTime>

#include <cstring>

using params::ParamRows;

namespace {

using params::Conversion;
using params::Field;
namespace conv = params::conv;

// These are byte offsets into the parameter record, used for fields that the code below touches
// more than once or outside the rows.
const int kOptions = 18;
const int kGpsMode = 290, kExternalGps = 312, kOnflyBuffer = 300, kOnflyInterval = 304, kOnflyMode = 308;
const int kCosmic = 1650;

// The detector combo over the two detector bits: "NaI 2x2" unless bit 1 is set;
// written as exactly one of them.
Conversion detector()
{
    // Stored 0 and 1 both show as item 0, while 2 and 3 both show as item 1. Storing gives 1 for
    // item 0 and 2 for item 1, so an edit leaves neither 0 nor 3 behind.
    Conversion c;
    c.show = [](const QVariant &stored, const ParamRows &) -> QVariant { return (stored.toLongLong() & 2) ? 1 : 0; };
    c.store = [](const QVariant &edited, const ParamRows &) -> QVariant { return edited.toInt() == 1 ? 2 : 1; };
    return c;
}

QStringList doseRateUnits()
{
    // The shared list must have at least ten items. Only the label at position 9 changes; the
    // positions stay, and they are what the alarm unit row stores.
    QStringList items = params::doseRateUnitItems();
    items[9] = QStringLiteral("nrem"); // the instrument's own list says so
    return items;
}

} // namespace

VN8MK2Params::VN8MK2Params(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P22Protocol> p22protocol,
                           const Permissions &mode)
    : p3(std::move(p3protocol)), p22(std::move(p22protocol)), perm(mode)
{}

VN8MK2Params::~VN8MK2Params() = default;

bool VN8MK2Params::show(QString dev_class)
{
    params::Outcome outcome;
    // ---- Reading -----------------------------------------------------------------
    P22_params params;
    std::memset(&params, 0, sizeof params);
    if (!p22 || !p22->getParams(params)) {
        outcome.log(QStringLiteral("Params read error!\n"));
        return false;
    }
    // Without a P3 protocol the serial number is empty, and so are the parts cut from it below.
    const QString serial = p3 ? p3->getSerial() : QString();
    const bool ident = (P22_options(params) & P22_OPTION_IDENTIFY) != 0;
    // Without the identification option the library list is not requested from the instrument; the
    // single choice "Default" stands for value 0.
    const params::Choices libraries =
        ident ? params::readLibraries(*p22) : params::Choices{{QStringLiteral("Default")}, {0}};
    // Two fields make one choice. A nonzero external flag wins and gives item 2 whatever the mode
    // word holds; with the flag at 0, a mode of 1 gives item 1.
    const int gpsIndex = HH_get_u32(params.data + kExternalGps) != 0 ? 2 : int(HH_get_u16(params.data + kGpsMode));

    // ---- The rows ----------------------------------------------------------------
    const bool master = !(perm < Permissions::MASTER);
    const QString none = ParamsDialog::DONT_SAVE;
    const QString section = QStringLiteral("Params");
    // The rows work on this record in place: edits land in params, which is later sent as a whole,
    // so params must outlive rows.
    ParamRows rows(&params, int(sizeof params));

    rows.section("Master", section, true).when(master);
    // The first three characters are skipped and the next five shown, so "ABC12345" appears as
    // "12345". The row has no field in the record; its value is picked up by its id after the
    // dialog closes.
    const int serialRow = rows.line("Serial number", "serial_no", "NNNNN").value(serial.mid(3, 5)).id();
    // Model codes start at 1 and list positions at 0: a stored 3 shows as position 2, "VN-8". The
    // order must stay that of modelPrefix() in the records code.
    rows.combo("Model", "model", {"VN-5", "VN-6", "VN-8", "HZ-5", "HZ-6"}).field(Field::u32(14), conv::offset(-1));
    // The detector and the four option checks share one 32-bit word. Each row is limited to its
    // own bits, so that editing one leaves the others as they were.
    rows.combo("Detector", "detector", {"NaI 2x2", "BGO 2x2"}).field(Field::u32(kOptions).bits(0x3), detector());
    rows.check("Identify", none).field(Field::u32(kOptions).bits(P22_OPTION_IDENTIFY));
    rows.check("Assay", none).field(Field::u32(kOptions).bits(P22_OPTION_ASSAY));
    rows.check("GM tube", none).field(Field::u32(kOptions).bits(P22_OPTION_GM));
    rows.check("Neutrons", none).field(Field::u32(kOptions).bits(P22_OPTION_NEUTRONS));
    rows.up();
    // This row has no field either; it is a request to set the clock, off by default and acted on
    // after the record has been sent.
    const int timeRow = rows.check("Set current time", "Params.set_current_time").value(false).id();
    rows.combo("Timezone", "Params.timezone", params::timeZoneItems()).field(Field::u32(22));

    rows.section("Connections", section, true);
    rows.combo("USB mode", "usb_mode", {"Direct", "Ethernet", "Serial"}).field(Field::u16(288));
    // No field is bound here because one choice spans two fields; they are written by hand after
    // the dialog.
    const int gpsRow = rows.combo("GPS mode", none, {"Off", "Internal", "External"}).value(gpsIndex).id();
    rows.line("External GPS address", "bt_gps_addr", QString(17, QLatin1Char('x')))
        .field(Field::text(316, 512 - 316), conv::text(17))
        .writable(false);
    rows.up();

    rows.section("Identify", section, true).when(ident);
    rows.spin("Identify time", "ident_time", 1, 9999).field(Field::u16(0));
    // The stored number is the library's value from the list, not its position. Only master users
    // may change it.
    rows.combo("User nuclide library", "use_nuclib", libraries.items)
        .field(Field::u32(P22_PARAMS_USE_NUCLIB), conv::choices(libraries.values, 0))
        .writable(master);
    rows.up();

    rows.section("Measurement", section, true);
    rows.combo("Dose units", "dose_units", {"Gy", "Sv", "R", "rem"}).field(Field::u16(2));
    rows.check("Floating background", "bg_floating").field(Field::u16(518));
    rows.spin("Background constant [min]", "bg_const", 1, 99).field(Field::u32(512));
    rows.spin("Background acquire length [s]", "bg_acquire", 1, 99).field(Field::u16(516));
    rows.check("Calibration date check", "calib_check").field(Field::u32(1338));
    // Stored in seconds and shown in days: 30 days are 30 * 86400 = 2592000. The upper limit of
    // 2000 days is 172800000, which fits the 32-bit field.
    rows.spin("Calib. date check interval [days]", "calib_period", 0, 2000)
        .field(Field::u32(1342), conv::scaled(86400, true));
    rows.check("Show gps info in survey", "show_survey_gps").field(Field::u32(656));
    rows.up();

    rows.section("Dose rate", section, true);
    rows.dspin("NaI to GM dt", "nai2gm_dt_switch", 0, 1, 5).field(Field::f32(1346));
    rows.dspin("NaI overload dt", "nai_overload_dt", 0, 1, 2).field(Field::f32(1646));
    rows.dspin("GM dead time", "gm_dead_time", 0, 1, 6).field(Field::f32(1350));
    rows.dspin("GM count PMT off", "gm_count_pmt_off", 1, 99999, 0).field(Field::f32(1364));
    rows.dspin("Overload dose rate", "overload_dose_rate", 1, 999999999, 2).field(Field::f32(1368));
    rows.up();

    rows.section("Alarms", section, true);
    rows.section("Gamma", "", false);
    rows.check("Gamma alarm", "gamma_alarm_status").field(Field::u16(724));
    // This 32-bit field starts at 726, which is not a multiple of four. Settings are packed, so
    // they are addressed by byte offset and not through aligned pointers.
    rows.spin("Gamma threshold [sigma]", "gamma_alarm_threshold_l1", 0, 99).field(Field::u32(726));
    rows.spin("Gamma samples above threshold", "gamma_alarm_threshold_count", 0, 99).field(Field::u32(730));
    rows.up();
    rows.section("Neutron", "", false);
    rows.check("Neutron alarm", "neutron_alarm_status").field(Field::u16(1050));
    rows.dspin("Neutron threshold level 1", "neutron_alarm_threshold_l1", 0, 99, 2).field(Field::f32(1052));
    rows.up();
    rows.section("Dose rate", "", false);
    rows.check("Dose rate alarm", "dose_rate_alarm_status").field(Field::u16(884));
    rows.dspin("Dose rate threshold", "dose_rate_alarm_threshold_l1", 0, 99, 2).field(Field::f32(886));
    rows.combo("Dose rate alarm unit", "dose_rate_alarm_unit", doseRateUnits()).field(Field::u32(894));
    rows.spin("Dose rate samples above threshold", "dose_rate_alarm_threshold_count", 0, 99).field(Field::u32(890));
    rows.up();
    rows.section("Dose", "", false);
    rows.check("Dose alarm", "dose_alarm_status").field(Field::u16(874));
    // The threshold is shown above its unit but its conversion needs the unit row's id, so it is
    // created bare and bound to its field once the unit row exists.
    const int thresholdRow = rows.spin("Dose threshold", "dose_alarm_threshold_l1", 0, 99).id();
    const int doseUnitRow =
        rows.combo("Dose alarm unit", "dose_alarm_unit", params::doseUnitItems()).field(Field::u32(880)).id();
    rows.row(thresholdRow).field(Field::f32(876), params::doseThreshold(doseUnitRow)).follows(doseUnitRow);
    // The first up() leaves the "Dose" group, the second the "Alarms" section around it. A missing
    // one would nest the following sections too deep.
    rows.up();
    rows.up();

    rows.section("Audio", section, true);
    rows.spin("Audio volume", "audio_volume", 0, 100).field(Field::u16(1200));
    rows.combo("Audio mode", "audio_mode", {"Silent", "Frequency sweep", "Alarm"}).field(Field::u16(1202));
    rows.spin("Sweep threshold", "audio_sweep_threshold", 0, 10).field(Field::u16(1204));
    rows.check("Play sound when lost gps fix", "gps_no_fix_snd").field(Field::u32(1206));
    rows.up();

    // An etalon value in the unit its unit row shows.
    const auto etalon = [&](const char *value, const char *valueKey, int valueAt, const char *unit, const char *unitKey,
                            int unitAt) {
        // As with the dose threshold, the value row comes first on the page and gets its field
        // last, when the id of its unit row is known.
        const int valueRow = rows.dspin(value, valueKey, 0, 999, 2).id();
        // The two rows depend on each other: the unit's conversion is given the field of the
        // value, and the value's conversion the unit row. Both offsets must therefore belong to
        // the same pair, such as 1358 for the value and 1362 for its unit.
        const int unitRow = rows.combo(unit, unitKey, doseRateUnits())
                                .field(Field::u16(unitAt), params::etalonUnits(Field::f32(valueAt)))
                                .id();
        rows.row(valueRow).field(Field::f32(valueAt), params::etalonValue(unitRow)).follows(unitRow);
    };
    rows.section("Calibration", section, true);
    rows.section("Dose rate NaI", "", false);
    etalon("Etalon value", "nai_dr_nominal", 1358, "Etalon units", "nai_dr_units", 1362);
    rows.dspin("Calib k", "nai_dr_calib_k", 0, 99999, 6).field(Field::f32(1354));
    rows.dspin("Calib a", "nai_dr_calib_a", -9999, 99999, 6).field(Field::f32(1634));
    rows.dspin("Calib b", "nai_dr_calib_b", -9999, 99999, 6).field(Field::f32(1638));
    rows.dspin("Calib c", "nai_dr_calib_c", -9999, 99999, 6).field(Field::f32(1642));
    rows.up();
    rows.section("Dose rate GM", "", false);
    etalon("Etalon value gm", "gm_dr_nominal", 1496, "Etalon units gm", "gm_dr_units", 1500);
    rows.dspin("Calib k gm", "gm_dr_calib_k", 0, 99999, 6).field(Field::f32(1492));
    rows.up();
    rows.up();

    rows.section("GM", section, false);
    rows.dspin("GM High voltage [V]", "gamma_gm_hv", 400, 1000, 2).field(Field::f32(1484));
    rows.dspin("GM div to volt", "gamma_gm_hv_div2volt", 0, 100, 6).field(Field::f32(1488));
    rows.up();

    rows.section("Neut", section, false);
    rows.dspin("Neut High voltage [V]", "neut_hv", 500, 1200, 2).field(Field::f32(1774));
    rows.dspin("Neut div to volt", "neut_hv_div2volt", 0, 100, 6).field(Field::f32(1778));
    // The order of this table is the order in the record, since a row's offset comes from its
    // position. Inserting, removing or moving an entry would bind all rows behind it to the wrong
    // fields.
    const struct {
        const char *label, *key;
        int minimum, maximum;
    } limits[] = {
        {"Neut min diff", "neut_min_diff", 0, 10000000},
        {"Neut min pos ampl", "neut_min_pos_ampl", 0, 10000000},
        {"Neut min neg ampl", "neut_min_neg_ampl", -1000000, 1000000},
        {"Neut min pos rise time", "neut_min_pos_rise_time", 0, 10000000},
        {"Neut min pos fall time", "neut_min_pos_fall_time", 0, 10000000},
        {"Neut min neg rise time", "neut_min_neg_rise_time", -1000000, 1000000},
        {"Neut min neg tail1", "neut_min_neg_tail1", -1000000, 1000000},
        {"Neut min neg tail2", "neut_min_neg_tail2", -1000000, 1000000},
        {"Neut min neg tail3", "neut_min_neg_tail3", -1000000, 1000000},
        {"Neut max diff", "neut_max_diff", 0, 10000000},
        {"Neut max pos mpl", "neut_max_pos_ampl", 0, 10000000},
        {"Neut max neg ampl", "neut_max_neg_ampl", -1000000, 1000000},
        {"Neut max pos rise time", "neut_max_pos_rise_time", 0, 10000000},
        {"Neut max pos fall time", "neut_max_pos_fall_time", 0, 10000000},
        {"Neut max neg rise time", "neut_max_neg_rise_time", 0, 10000000},
        {"Neut max neg tail1", "neut_max_neg_tail1", -10000, 10000000},
        {"Neut max neg tail2", "neut_max_neg_tail2", -10000, 10000000},
        {"Neut max neg tail3", "neut_max_neg_tail3", -10000, 10000000},
    };
    // Each limit takes four bytes from 1782 on: entry 0 lies at 1782, entry 9 ("Neut max diff") at
    // 1818 and the last, entry 17, at 1850. The fields are signed because several ranges reach
    // below zero.
    for (int n = 0; n < int(sizeof limits / sizeof limits[0]); ++n)
        rows.spin(limits[n].label, limits[n].key, limits[n].minimum, limits[n].maximum).field(Field::s32(1782 + 4 * n));
    rows.up();

    rows.section("Gamma", section, false);
    rows.dspin("High voltage [V]", "gamma_hv", 400, 1200, 2).field(Field::f32(584));
    rows.dspin("Div to volt", "gamma_hv_div2volt", 0, 100, 6).field(Field::f32(588));
    rows.dspin("Gain", "gamma_gain", 0.85, 2, 8).field(Field::f32(596));
    rows.spin("lld long", "gamma_lld", 1000, 100000).field(Field::s32(616));
    rows.spin("lld short", "gamma_lld_short", 0, 100000).field(Field::s32(636));
    rows.spin("Short delay", "gamma_shrt_delay", 0, 100000).field(Field::s32(644));
    rows.spin("Short scale", "gamma_shrt_scale", 0, 100000).field(Field::s32(648));
    // Rows need not follow the record's order: this field at 640 lies between "lld short" at 636
    // and "Short delay" at 644.
    rows.spin("Control", "gamma_control", 0, 32).field(Field::s32(640));
    rows.section("Backup", section, false);
    rows.dspin("Backup high voltage [V]", "gamma_backup_hv", 1, 1200, 2).field(Field::f32(620));
    rows.dspin("Backup gain", "gamma_backup_gain", 0, 2, 6).field(Field::f32(632));
    rows.up();
    rows.up();

    // These rows are tied to master permission, like the "Master" section at the top.
    rows.section("Stabilization", section, false).when(master);
    rows.spin("Bg stab period", "bg_stab_period", 1, 900).field(Field::u32(1502));
    rows.spin("Bg stab timeout", "bg_stab_timeout", 1, 9000).field(Field::u32(1506));
    rows.spin("Stab expire", "stab_expire", 1, 9000).field(Field::u32(1510));
    rows.spin("CS calib timeout", "cs_calib_timeout", 1, 900).field(Field::u32(1514));
    rows.up();

    // ---- The dialog --------------------------------------------------------------
    const QString fileName = (dev_class + "_" + safeFileNamePart(serial.mid(3, 5)) + "_params.txt").toLower();
    ParamsDialog dialog(dev_class + " params", fileName, ParamsDialog::SAVE_BUTTON | ParamsDialog::LOAD_BUTTON,
                        nullptr);
    // Comes after the last row definition, because the dialog is filled from the rows defined so
    // far.
    rows.build(dialog);
    // Nothing has been sent to the instrument up to here, so cancelling leaves it as it was.
    if (dialog.exec() != QDialog::Accepted) return false;

    // ---- Writing back ------------------------------------------------------------
    const QVector<int> edited = rows.writeBack();
    // The reverse of the reading above: External writes mode 0 and flag 1, Internal mode 1 and
    // flag 0, Off 0 to both. Writing both fields keeps a stale external flag from overriding the
    // new mode. An untouched row leaves the two fields exactly as read.
    if (rows.changed(gpsRow)) {
        const int mode = rows.value(gpsRow).toInt();
        rows.setField(Field::u16(kGpsMode), qlonglong(mode == 2 ? 0 : mode));
        rows.setField(Field::u32(kExternalGps), qlonglong(mode == 2 ? 1 : 0));
    }
    // The fields the page does not show are tidied only along with an edit.
    if (!edited.isEmpty()) {
        // Any nonzero value becomes 1, so a stored 7 is sent as 1 while 0 stays 0.
        for (int at : {kOnflyMode, kCosmic})
            if (rows.fieldValue(Field::u32(at)).toLongLong() != 0) rows.setField(Field::u32(at), qlonglong(1));
        const qlonglong buffer = rows.fieldValue(Field::u32(kOnflyBuffer)).toLongLong();
        // The interval may not exceed the buffer: with a buffer of 60, an interval of 90 is cut to
        // 60 and one of 30 is kept.
        if (rows.fieldValue(Field::u32(kOnflyInterval)).toLongLong() > buffer)
            rows.setField(Field::u32(kOnflyInterval), buffer);
    }
    // Gets both the serial number as read and the edited five-character part. Skipped for users
    // below master and when there is no P3 protocol.
    if (master && p3) outcome.masterSerial(*p3, serial, QLatin1Char('L'), rows.value(serialRow).toString());
    // The whole record is sent even when no row was edited.
    outcome.result(QStringLiteral("Parameters set: "), p22->setParams(params), QStringLiteral("the parameters"));
    // The clock is read at the moment of sending, so time spent in the open dialog does not make
    // it late. Without a P3 protocol the step is reported as failed.
    if (rows.value(timeRow).toUInt() != 0)
        outcome.result(QStringLiteral("Set time: "), p3 && p3->setTime(QDateTime::currentDateTime()),
                       QStringLiteral("the time"));
    outcome.tell(dev_class);
    // True means that the page was accepted, not that each step succeeded; the step results go to
    // the operator through outcome.
    return true;
}
