#include "instruments/pl2/pl2_params.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "device/p3_protocol.h"
#include "deviceui/device_ui.h"
#include "deviceui/params_dialog.h"
#include "instruments/common/params/master_serial.h"
#include "instruments/common/params/rows.h"
#include "protocols/p11_protocol.h"

#include <QDateTime>
#include <QLineEdit>

#include <cmath>
#include <cstring>

using params::applyMasterSerial;
using params::ParamRows;

namespace {

using params::Conversion;
using params::Field;
namespace conv = params::conv;

// Offsets of the fields of the parameter record the page shows.
namespace at {
enum : int {
    ident_time = 0, dose_units = 2, welcome_bmp_custom = 6, autosave_ident = 10, contrast = 134, usb_mode = 136,
    gps_enable = 138, lightint_thr1 = 140, lightint_thr2 = 144, bg_const = 268, bg_acquire = 272,
    bg_floating = 274, survey_gm_filter = 396, survey_neut_filter = 400, gamma_alarm_status = 404,
    gamma_alarm_threshold_l1 = 406, gamma_alarm_threshold_count = 410, gamma_alarm_threshold_l2 = 414,
    gamma_alarm_threshold_l3 = 418, gamma_alarm_threshold_l4 = 422, dose_alarm_status = 542,
    dose_alarm_threshold_l1 = 544, dose_alarm_unit = 548, dose_rate_alarm_status = 552,
    dose_rate_alarm_threshold_l1 = 554, dose_rate_alarm_threshold_count = 558, dose_rate_alarm_unit = 562,
    dose_alarm_threshold_l2 = 566, dose_alarm_threshold_l3 = 570, dose_alarm_threshold_l4 = 574,
    dose_rate_alarm_threshold_l2 = 578, dose_rate_alarm_threshold_l3 = 582, dose_rate_alarm_threshold_l4 = 586,
    neutron_alarm_status = 694, neutron_alarm_threshold_l1 = 696, neutron_alarm_filter_len = 700,
    neutron_alarm_threshold_l2 = 704, neutron_alarm_threshold_l3 = 708, neutron_alarm_threshold_l4 = 712,
    audio_volume = 832, audio_mode = 834, audio_sweep_threshold = 836, calib_check = 950, calib_period = 954,
    nai2gm_dt_switch = 958, gm_dead_time = 962, nai_dr_calib = 966, nai_dr_nominal = 970, nai_dr_units = 974,
    dr_filter_coe = 976, gm_count_pmt_off = 984, gm_dr_calib = 1104, gm_dr_nominal = 1108, gm_dr_units = 1112,
    ident_threshold1 = 1114, ident_threshold2 = 1118, ident_check_dist = 1122, ident_on_fly = 1126,
    automatic_mode = 1244, neutron_pulse = 1280, manual_mode_passphrase = 1364, law_enforcement = 1396,
    law_enforcement_spect_exp = 1400, password_protection = 1404, new_displ_controller = 1406,
};
const int kPassphraseBytes = 32;
} // namespace at

static_assert(at::new_displ_controller + 2 == int(sizeof(P11_params)), "the last field ends the record");

using params::withMicro;

QStringList doseRateUnits()
{
    return withMicro({"nGy/hr", "%1Gy/hr", "mGy/hr", "nSv/hr", "%1Sv/hr", "mSv/hr", "nR/hr", "%1R/hr", "mR/hr", "R/hr"});
}

QStringList doseUnits() { return withMicro({"nGy", "%1Gy", "mGy", "nSv", "%1Sv", "mSv", "nR", "%1R", "mR", "R"}); }

// The etalon units: n, micro and milli of gray, sievert and roentgen per hour
// (unit codes 0 to 2; code 3 is none the instrument knows).
QStringList etalonUnits() { return doseRateUnits().mid(0, 9); }

// An alarm threshold: shown in the unit the record holds, written in the unit
// the unit row chose.
Conversion threshold(int unitField, int unitRow)
{
    Conversion c;
    c.show = [unitField](const QVariant &stored, const ParamRows &rows) -> QVariant {
        return stored.toDouble() / PL2Params::unitFactor(rows.fieldValue(Field::u32(unitField)).toInt());
    };
    c.store = [unitRow](const QVariant &edited, const ParamRows &rows) -> QVariant {
        return edited.toDouble() * PL2Params::unitFactor(rows.value(unitRow).toInt());
    };
    return c;
}

// The scale of an etalon value by its size: 2 from a million on, 1 from a thousand on.
int scaleOf(double v) { return v >= 1e6 ? 2 : v >= 1000 ? 1 : 0; }
double scaleDivisor(int scale) { return scale == 2 ? 1e6 : scale == 1 ? 1000.0 : 1.0; }

Conversion etalonValue(int unitRow)
{
    Conversion c;
    c.show = [](const QVariant &stored, const ParamRows &) -> QVariant {
        const double v = stored.toDouble();
        return v / scaleDivisor(scaleOf(v));
    };
    c.store = [unitRow](const QVariant &edited, const ParamRows &rows) -> QVariant {
        const int i = rows.value(unitRow).toInt();
        return edited.toDouble() * scaleDivisor(i % 3);
    };
    return c;
}

// The etalon unit code shown as code x 3 + the scale of the value.
Conversion etalonUnit(int valueField)
{
    Conversion c;
    c.show = [valueField](const QVariant &stored, const ParamRows &rows) -> QVariant {
        return stored.toLongLong() * 3 + scaleOf(rows.fieldValue(Field::f32(valueField)).toDouble());
    };
    c.store = [](const QVariant &edited, const ParamRows &) -> QVariant { return edited.toInt() / 3; };
    return c;
}

void log(const QString &text) { Console::log(DeviceUI::DEV_LOG, text); }

QString result(bool ok) { return ok ? QStringLiteral("OK\n") : QStringLiteral("FAILED\n"); }

// Overwrites memory that held a secret, in a way the compiler keeps.
void wipe(void *p, size_t n)
{
    volatile unsigned char *b = static_cast<volatile unsigned char *>(p);
    while (n--) *b++ = 0;
}

} // namespace

PL2Params::PL2Params(std::shared_ptr<P3Protocol> p3_, std::shared_ptr<P11Protocol> p11_, const Permissions &perm_)
    : p3(std::move(p3_)), p11(std::move(p11_)), perm(perm_)
{
}

PL2Params::~PL2Params() = default;

double PL2Params::unitFactor(int units)
{
    switch (units) {
    case 1: case 4: case 7: return 1000.0;
    case 2: case 5: case 8: return 1e6;
    case 9: return 1e9;
    default: return 1.0;
    }
}

void PL2Params::convertUnits(int units, float *coe)
{
    if (coe) *coe = float(unitFactor(units));
}

bool PL2Params::show(QString dev_class)
{
    P11_params params;
    std::memset(&params, 0, sizeof params);
    // The record holds the exit passphrase: it leaves memory with the page.
    struct Wipe {
        P11_params &p;
        ~Wipe() { wipe(&p, sizeof p); }
    } wiped{params};
    if (!p11 || !p11->getParams(params)) {
        log(QStringLiteral("Params read error!\n"));
        return false;
    }
    const QString serial = p3 ? p3->getSerial() : QString();
    const bool master = perm >= Permissions::MASTER;
    const QString section = QStringLiteral("Params");
    const QString subsection;
    ParamRows rows(&params, int(sizeof params));

    rows.section("Master", section, true).when(master);
    const int serialRow = rows.line("Serial number", "serial_no", "NNNNN").value(serial.mid(3, 5)).id();
    rows.check("Custom welcome logo", "welcome_bmp_custom").field(Field::u32(at::welcome_bmp_custom));
    rows.check(tr("New display controller"), "new_displ_controller").field(Field::u16(at::new_displ_controller));
    rows.up();
    rows.section("User mode", section, true).when(master);
    rows.check("User mode active", "automatic_mode").field(Field::u32(at::automatic_mode));
    const int passphraseRow = rows.line("Passphrase for exit user mode", "manual_mode_passphrase")
                                  .field(Field::text(at::manual_mode_passphrase, at::kPassphraseBytes),
                                         conv::utf8Secret())
                                  .secret()
                                  .id();
    rows.up();
    const int timeRow = rows.check("Set current date/time", "Params.set_current_time").value(false).id();

    rows.section("Connections", section, true);
    rows.combo("USB mode", "usb_mode", {tr("Direct"), tr("Ethernet"), tr("Serial"), tr("Mass storage")})
        .field(Field::u16(at::usb_mode));
    rows.check("GPS enable", "gps_enable").field(Field::u16(at::gps_enable));
    rows.up();

    rows.section("Measurement", section, true);
    rows.spin("Identify time", "ident_time", 1, 900).field(Field::u16(at::ident_time));
    rows.check("Autosave identify", "autosave_ident").field(Field::u32(at::autosave_ident));
    rows.combo("Dose units", "dose_units", {"Gy", "Sv", "R"}).field(Field::u16(at::dose_units));
    rows.check("Floating background", "bg_floating").field(Field::u16(at::bg_floating));
    rows.spin("Background constant [min]", "bg_const", 1, 30).field(Field::u32(at::bg_const));
    rows.spin("Background acquire length [s]", "bg_acquire", 5, 99).field(Field::u16(at::bg_acquire));
    // With its decimals: a whole-number box would save 2.7 as 2.
    rows.dspin("GM dead time", "gm_dead_time", 0, 99, 2).field(Field::f32(at::gm_dead_time));
    rows.dspin("Nai2Gm dt switch", "nai2gm_dt_switch", 0, 99, 2).field(Field::f32(at::nai2gm_dt_switch));
    rows.spin("GM count for PMT off", "gm_count_pmt_off", 1, 99999).field(Field::u32(at::gm_count_pmt_off));
    rows.dspin("Dose rate filter coefficient", "dr_filter_coe", 0.01, 0.99, 2).field(Field::f32(at::dr_filter_coe));
    rows.spin("Survey GM filter lenght [s]", "survey_gm_filter", 1, 20).field(Field::u32(at::survey_gm_filter));
    rows.spin("Survey neutron filter lenght [s]", "survey_neut_filter", 1, 20)
        .field(Field::u32(at::survey_neut_filter));
    rows.section("Calibration check", subsection, false);
    rows.check("Calibration date check", "calib_check").field(Field::u32(at::calib_check));
    rows.spin("Check interval [days]", "calib_period", 0, 999).field(Field::u32(at::calib_period));
    rows.up();
    rows.section("Identify distance", subsection, false);
    rows.check("Enable check distance", "ident_check_dist").field(Field::u32(at::ident_check_dist));
    rows.spin("Distance threshold1 [cps]", "ident_threshold1", 1, 99999).field(Field::u32(at::ident_threshold1));
    rows.spin("Distance threshold2 [cps]", "ident_threshold2", 1, 99999).field(Field::u32(at::ident_threshold2));
    rows.up();
    rows.section("Identify on fly", subsection, false);
    rows.check("Enable identify on fly", "ident_on_fly").field(Field::u32(at::ident_on_fly));
    rows.up();
    rows.up();

    rows.section("Alarms", section, true);
    rows.section("Gamma", subsection, false);
    rows.check("Gamma alarm", "gamma_alarm_status").field(Field::u16(at::gamma_alarm_status));
    const int gammaLevels[] = {at::gamma_alarm_threshold_l1, at::gamma_alarm_threshold_l2,
                               at::gamma_alarm_threshold_l3, at::gamma_alarm_threshold_l4};
    for (int i = 0; i < 4; ++i)
        rows.spin(QStringLiteral("Gamma threshold level %1").arg(i + 1),
                  QStringLiteral("gamma_alarm_threshold_l%1").arg(i + 1), 0, 100000)
            .field(Field::u32(gammaLevels[i]));
    rows.spin("Gamma samples above threshold", "gamma_alarm_threshold_count", 0, 99)
        .field(Field::u32(at::gamma_alarm_threshold_count));
    rows.up();
    rows.section("Neutron", subsection, false);
    rows.check("Neutron alarm", "neutron_alarm_status").field(Field::u16(at::neutron_alarm_status));
    const int neutronLevels[] = {at::neutron_alarm_threshold_l1, at::neutron_alarm_threshold_l2,
                                 at::neutron_alarm_threshold_l3, at::neutron_alarm_threshold_l4};
    for (int i = 0; i < 4; ++i)
        rows.spin(QStringLiteral("Neutron threshold level %1").arg(i + 1),
                  QStringLiteral("neutron_alarm_threshold_l%1").arg(i + 1), 0, 999)
            .field(Field::u32(neutronLevels[i]));
    rows.spin("Neutron filter lenght", "neutron_alarm_filter_len", 0, 99).field(Field::u32(at::neutron_alarm_filter_len));
    rows.up();

    // A threshold row is rewritten when it or its unit changed, in the unit chosen.
    const auto thresholds = [&rows](const QString &label, const QString &key, const int (&fields)[4], int unitField) {
        int ids[4];
        for (int i = 0; i < 4; ++i)
            ids[i] = rows.dspin(QStringLiteral("%1 threshold level %2").arg(label).arg(i + 1),
                                QStringLiteral("%1_threshold_l%2").arg(key).arg(i + 1), 0, 999, 0)
                         .id();
        return [&rows, ids, fields, unitField](int unitRow) {
            for (int i = 0; i < 4; ++i)
                rows.row(ids[i]).field(Field::f32(fields[i]), threshold(unitField, unitRow)).follows(unitRow);
        };
    };
    rows.section("Dose rate", subsection, false);
    rows.check("Dose rate alarm", "dose_rate_alarm_status").field(Field::u16(at::dose_rate_alarm_status));
    const int rateLevels[4] = {at::dose_rate_alarm_threshold_l1, at::dose_rate_alarm_threshold_l2,
                               at::dose_rate_alarm_threshold_l3, at::dose_rate_alarm_threshold_l4};
    const auto rateFields = thresholds("Dose rate", "dose_rate_alarm", rateLevels, at::dose_rate_alarm_unit);
    const int rateUnitRow = rows.combo("Dose rate alarm unit", "dose_rate_alarm_unit", doseRateUnits())
                                .field(Field::u32(at::dose_rate_alarm_unit))
                                .id();
    rateFields(rateUnitRow);
    rows.spin("Dose rate samples above threshold", "dose_rate_alarm_threshold_count", 0, 99)
        .field(Field::u32(at::dose_rate_alarm_threshold_count));
    rows.up();
    rows.section("Dose", subsection, false);
    rows.check("Dose alarm", "dose_alarm_status").field(Field::u16(at::dose_alarm_status));
    const int doseLevels[4] = {at::dose_alarm_threshold_l1, at::dose_alarm_threshold_l2, at::dose_alarm_threshold_l3,
                               at::dose_alarm_threshold_l4};
    const auto doseFields = thresholds("Dose", "dose_alarm", doseLevels, at::dose_alarm_unit);
    const int doseUnitRow =
        rows.combo("Dose alarm unit", "dose_alarm_unit", doseUnits()).field(Field::u32(at::dose_alarm_unit)).id();
    doseFields(doseUnitRow);
    rows.up();
    rows.up();

    rows.section("Audio", section, true);
    rows.spin("Audio volume", "audio_volume", 0, 100).field(Field::u16(at::audio_volume));
    rows.combo("Audio mode", "audio_mode", {tr("Silent"), tr("Search sweep"), tr("Alarm"), tr("Search+Alarm")})
        .field(Field::u16(at::audio_mode));
    rows.spin("Sweep threshold", "audio_sweep_threshold", 0, 10).field(Field::u16(at::audio_sweep_threshold));
    rows.up();

    rows.section("Display", section, true);
    rows.combo("Contrast", "contrast", {tr("Color"), tr("Monochromatic"), tr("Automatic")})
        .field(Field::u16(at::contrast));
    rows.spin("Light sensor threshold1", "lightint_thr1", 0, 5000).field(Field::u32(at::lightint_thr1));
    rows.spin("Light sensor threshold2", "lightint_thr2", 0, 5000).field(Field::u32(at::lightint_thr2));
    rows.up();

    rows.section("Calibration", section, true);
    const auto etalon = [&rows, &subsection](const QString &title, const QString &name, const QString &prefix,
                                             int valueField, int unitField, int calibField) {
        rows.section(title, subsection, false);
        const int value = rows.dspin(name + " etalon value", prefix + "_dr_nominal", 0, 999, 2).id();
        const int unit = rows.combo(name + " etalon units", prefix + "_dr_units", etalonUnits())
                             .field(Field::u16(unitField), etalonUnit(valueField))
                             .id();
        rows.row(value).field(Field::f32(valueField), etalonValue(unit)).follows(unit);
        rows.dspin(name + " calib koeficient", prefix + "_dr_calib", 0, 99999, 2).field(Field::f32(calibField));
        rows.up();
    };
    etalon("Dose rate NaI", "NaI", "nai", at::nai_dr_nominal, at::nai_dr_units, at::nai_dr_calib);
    etalon("Dose rate GM", "GM", "gm", at::gm_dr_nominal, at::gm_dr_units, at::gm_dr_calib);
    rows.section("Neutron reference pulse", subsection, false);
    static const char *const limits[] = {
        "min_pos_ampl",      "min_neg_ampl",      "min_pos_rise_time", "min_pos_fall_time", "min_neg_rise_time",
        "min_neg_tail1",     "min_neg_tail2",     "min_neg_tail3",     "max_diff",          "max_pos_ampl",
        "max_neg_ampl",      "max_pos_rise_time", "max_pos_fall_time", "max_neg_rise_time", "max_neg_tail1",
        "max_neg_tail2",     "max_neg_tail3"};
    for (int n = 0; n < 17; ++n)
        rows.spin(QString::fromLatin1(limits[n]), QStringLiteral("neut_") + QString::fromLatin1(limits[n]), -9999, 9999)
            .field(Field::s32(at::neutron_pulse + 4 * n));
    rows.up();
    rows.up();

    rows.check("Password protection mode", "Params.password_protection").field(Field::u16(at::password_protection));

    rows.section("First responder", section, false);
    rows.check("Enable first responder mode", "law_enforcement").field(Field::u32(at::law_enforcement));
    rows.spin("Reference spectra expirate time [h]", "law_enforcement_spect_exp", 1, 9)
        .field(Field::u32(at::law_enforcement_spect_exp), conv::scaled(3600, true));
    rows.up();

    const QString fileName = (dev_class + "_" + safeFileNamePart(serial.mid(4, 4)) + "_params.txt").toLower();
    // The passphrase leaves the editor before the dialog goes.
    if (!rows.runDialog(dev_class + " params", fileName,
                        master ? ParamsDialog::SAVE_BUTTON | ParamsDialog::LOAD_BUTTON : 0, [&] {
                            if (auto *edit = qobject_cast<QLineEdit *>(rows.editor(passphraseRow))) edit->clear();
                        }))
        return false;

    if (master) applyMasterSerial(p3.get(), serial, rows.value(serialRow).toString());
    log(QStringLiteral("Parameters set: ") + result(p11->setParams(params)));
    if (rows.value(timeRow).toUInt() != 0)
        log(QStringLiteral("Time: ") + result(p3->setTime(QDateTime::currentDateTime())));
    return true;
}
