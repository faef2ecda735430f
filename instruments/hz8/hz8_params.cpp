/*
 * Runs the parameter page in one pass: read the instrument, describe the rows, show the modal
 * dialog, write back. The firmware version, the identification flag and the operator's permission
 * decide which rows apply. Most rows are bound to a field of one local parameter record, which the
 * write-back changes and then sends whole. The GPS mode, the serial number, the clock and the
 * network texts are not bound that way and are handled by hand after the dialog. The helpers at
 * the top parse versions and addresses and read the network and method lists.
 */
#include "instruments/hz8/hz8_params.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "device/p3_protocol.h"
#include "deviceui/device_ui.h"
#include "deviceui/params_dialog.h"
#include "instruments/common/params/handheld_params.h"
#include "instruments/common/params/rows.h"
#include "protocols/p12_protocol.h"

#include <QDateTime>
#include <QMessageBox>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using params::ParamRows;

namespace {

using params::Conversion;
namespace conv = params::conv;
using params::Choices;
using params::doseRateUnitItems;
using params::doseThreshold;
using params::doseUnitItems;
using params::etalonValue;
using params::latin1Field;
using params::timeZoneItems;

#define FIELD(member) PARAM_FIELD(P12_params, member)

const QString kNoAddress = QStringLiteral("..."); // an empty address editor
const char kService[] = "Wired";

// The firmware version as the page compares it: "1.02" gives 1020, "0.49" gives 49.
bool versionNumber(const QString &text, int &number)
{
    // With a first part of 0 the second part is taken as an integer, so "0.5" gives 5 and counts
    // as older than "0.49". A text without a leading integer fails, and so does "0" alone.
    const QStringList parts = text.split(QLatin1Char('.'));
    bool ok = false;
    const int first = parts.value(0).toInt(&ok);
    if (!ok) return false;
    if (first > 0) {
        // From version 1 on the whole text must read as a decimal, so "1.2.3" fails. The result is
        // at least 1000 and so lies above the page's limit of 49.
        const double whole = text.toDouble(&ok);
        number = qRound(whole * 1000);
        return ok;
    }
    if (parts.size() < 2) return false;
    number = parts[1].toInt(&ok);
    return ok;
}

// The pattern limits each part to three digits and the loop limits its value, so a part of 256
// matches but is refused. Blank parts, as in an empty editor, fail at the pattern.
bool isDottedIpv4(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255) return false;
    return true;
}

// Mapping the bare dots to an empty text lets the gateway and the nameserver stay unset, and makes
// the nameserver comparable with the text read from the instrument.
QString addressText(const QString &editorText) { return editorText == kNoAddress ? QString() : editorText; }

// The network texts of the wired service.
struct Network {
    QString method, address, netmask, gateway, nameserver;
    int methodIndex = 0;
};

Network readNetwork(P12Protocol &p12)
{
    // The buffer is zeroed before the read and again when the read fails, so a partly filled reply
    // never reaches the rows. A failure does not stop the page; it gives blank texts and DHCP.
    std::vector<char> buf(sizeof(P12_ethernet_list), 0);
    auto *list = reinterpret_cast<P12_ethernet_list *>(buf.data());
    if (!p12.getEthernetList(list)) std::fill(buf.begin(), buf.end(), 0);
    Network n;
    n.method = latin1Field(list->method, int(sizeof list->method));
    n.address = latin1Field(list->address, int(sizeof list->address));
    n.netmask = latin1Field(list->netmask, int(sizeof list->netmask));
    n.gateway = latin1Field(list->gateway, int(sizeof list->gateway));
    n.nameserver = latin1Field(list->nameserver, int(sizeof list->nameserver));
    // Both "Auto" and "Manual", in any letter case, select entry 1 of the Method combo; every
    // other text selects entry 0, DHCP.
    n.methodIndex = n.method.compare(QLatin1String("Auto"), Qt::CaseInsensitive) == 0 ||
                            n.method.compare(QLatin1String("Manual"), Qt::CaseInsensitive) == 0
                        ? 1
                        : 0;
    return n;
}

// "None" and the named methods by number (an entry named "-" is an empty slot).
bool readMethods(P12Protocol &p12, Choices &c)
{
    P12_calibration_method_name names;
    std::memset(&names, 0, sizeof names);
    int status = 0;
    if (!p12.getCalibrationMethodNames(names, status) || status != 0) return false;
    // Items and values run in parallel. The value is the slot number, not the position in the
    // list: slots "A", "-", "B" give the items None, A, B with the values 0, 1, 3.
    c = Choices{{QStringLiteral("None")}, {0}};
    for (int i = 0; i < P12_method_name_count(names); ++i) {
        const QString name = latin1Field(names.names[i], int(sizeof names.names[i]));
        if (name == QLatin1String("-")) continue;
        c.items << name;
        c.values << qlonglong(i + 1);
    }
    return true;
}

QString xMask(int n) { return QString(n, QLatin1Char('x')); }

} // namespace

HZ8Params::HZ8Params(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P12Protocol> p12, const Permissions &perm)
    : p3(std::move(p3)), p12(std::move(p12)), perm(perm)
{}

HZ8Params::~HZ8Params() = default;

// A failed read of the versions, the parameters or the method names returns false before the
// dialog is shown, and so does cancelling the dialog. Once the operator has accepted, the result
// is true even when the instrument refuses the parameters; that is reported through the Outcome
// object.
bool HZ8Params::show(QString dev_class)
{
    // ---- Reading -----------------------------------------------------------------
    P12_versions versions;
    std::memset(&versions, 0, sizeof versions);
    int version = 0;
    if (!p12->getVersions(versions) || !versionNumber(latin1Field(versions.text, int(sizeof versions.text)), version)) {
        params::Outcome().log(QStringLiteral("Could not get fw version!\n"));
        return false;
    }
    P12_params params;
    std::memset(&params, 0, sizeof params);
    if (!p12->getParams(params)) {
        params::Outcome().log(QStringLiteral("Params read error!\n"));
        return false;
    }
    const QString serial = p3->getSerial();
    const Network net = readNetwork(*p12);
    // Two fields make one choice: a set external_gps wins and gives entry 2, otherwise
    // internal_gps itself is the entry, 0 for Off and 1 for Internal.
    const int gpsIndex = params.external_gps != 0 ? 2 : int(params.internal_gps);
    const bool ident = P12_has_identification(params);
    // Libraries are read only from an instrument with identification; others get a one-entry list,
    // so that the library row can still be described.
    const Choices libraries = ident ? params::readLibraries(*p12) : Choices{{QStringLiteral("Default")}, {0}};
    Choices methods;
    if (!readMethods(*p12, methods)) {
        QMessageBox::critical(nullptr, QStringLiteral("Database error"), QStringLiteral("Could not read from unit!"),
                              QMessageBox::Ok);
        return false;
    }

    // ---- The rows ----------------------------------------------------------------
    const bool master = perm >= Permissions::MASTER;
    const bool above049 = version > 49;
    // In a Qt input mask 0 is an optional digit, so the editor accepts blank parts; the check for
    // a complete address comes after the dialog.
    const QString ipMask = QStringLiteral("000.000.000.000");
    const QString none = ParamsDialog::DONT_SAVE;
    const QString section = QStringLiteral("Params");
    // The rows work directly on params, so it must outlive them and must be sent only after
    // writeBack.
    ParamRows rows(&params, int(sizeof params));

    rows.section("Master", section, true).when(master);
    // Five characters are edited, from the fourth on: "ABC01234" shows "01234". The write-back
    // passes the full old serial along with them.
    const int serialRow = rows.line("Serial number", "serial_no", "NNNNN").value(serial.mid(3, 5)).id();
    // This combo and the identification check below share the word model. The check covers bit
    // 0x100 alone, so each row must stay bound to its own part.
    rows.combo("Model", "model", {"NaI (3x3)", "Nai S (2x2)", "BGO S (2x2)"}).field(FIELD(model).narrow(1));
    rows.check("NVI logo", none).field(FIELD(branding));
    rows.check("Identify modul", none).field(FIELD(model).bits(0x100));
    rows.up();
    // Stands outside the Master section, so it does not need that permission. It has no field and
    // starts unticked: the clock is set only on request.
    const int timeRow = rows.check("Set current time", "Params.set_current_time").value(false).id();
    rows.combo("Timezone", "Params.timezone", timeZoneItems()).field(FIELD(timezone));
    rows.check("Sync time by GPS", "Params.gps_time_synchro").field(FIELD(gps_time_synchro));

    rows.section("Connections", section, true);
    rows.combo("USB mode", "usb_mode", {"Direct", "Ethernet", "Serial"}).field(FIELD(usb_mode));
    const int gpsRow = rows.combo("GPS mode", none, {"Off", "Internal", "External"}).value(gpsIndex).id();
    rows.line("External GPS address", "bt_gps_addr", xMask(17))
        .field(FIELD(bt_gps_addr), conv::text(17))
        .writable(false);
    rows.up();

    // Depends on the identification flag as it was read; ticking "Identify modul" does not bring
    // this section up until the page is opened again.
    rows.section("Identify", section, true).when(ident);
    rows.spin("Identify time", "ident_time", 1, 999).field(FIELD(ident_time));
    rows.combo("User nuclide library", "use_nuclib", libraries.items)
        .field(FIELD(use_nuclib), conv::choices(libraries.values, 0))
        .writable(master);
    rows.up();

    rows.section("Measurement", section, true);
    rows.combo("Measurement method", "active_meas_method", methods.items)
        .field(FIELD(active_meas_method), conv::choices(methods.values, 0));
    rows.combo("Dose units", "dose_units", {"Gy", "Sv", "R", "rem"}).field(FIELD(dose_units));
    rows.check("Floating background", "bg_floating").field(FIELD(bg_floating));
    rows.spin("Background constant [min]", "bg_const", 1, 99).field(FIELD(bg_const));
    rows.spin("Background acquire length [s]", "bg_acquire", 1, 99).field(FIELD(bg_acquire));
    rows.check("Calibration date check", "calib_check").field(FIELD(calib_check));
    // The editor counts days and the factor is the seconds in a day, so 30 days stand for 2592000
    // in the record.
    rows.spin("Calib. date check interval [days]", "calib_period", 0, 2000)
        .field(FIELD(calib_period), conv::scaled(86400, true));
    rows.check("Core mode", "core_mode").field(FIELD(core_mode));
    rows.check("Core mode auto increment", "core_mode_auto_inc").field(FIELD(core_mode_auto_inc));
    rows.section("Cloud", section, true);
    rows.check("Cloud mode", "cloud_mode").field(FIELD(cloud_mode));
    rows.line("Cloud server address", "cloud_address", xMask(49)).field(FIELD(cloud_address));
    // Labels and values pair by position: entry 2, "5 minutes", stands for 300000 milliseconds. A
    // new entry must go into both lists at the same place.
    rows.combo("Cloud update time", "cloud_update_time",
               {"Off", "1 minute", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour"})
        .field(FIELD(cloud_update_time), conv::choices({0, 60000, 300000, 600000, 900000, 1800000, 3600000}, 1));
    rows.line("Cloud scale ip", "cloud_scale_ip", xMask(15)).field(FIELD(cloud_scale_ip));
    rows.spin("Cloud scale port", "cloud_scale_port", 1, 99999).field(FIELD(cloud_scale_port));
    rows.check("Cloud auto delete", "cloud_autodelete").field(FIELD(cloud_autodelete));
    rows.section("Cloud IP4", section, false);
    // These five rows show texts that are not part of P12_params, so they take plain values, and
    // their identifiers are kept for the network step after the dialog.
    const int addressRow = rows.line("Ip address", none, ipMask).value(net.address).id();
    const int methodRow = rows.combo("Method", none, {"DHCP", "Manual"}).value(net.methodIndex).id();
    const int netmaskRow = rows.line("Netmask", none, ipMask).value(net.netmask).id();
    const int gatewayRow = rows.line("Gateway", none, ipMask).value(net.gateway).id();
    const int nameserverRow = rows.line("Nameserver", none, ipMask).value(net.nameserver).id();
    rows.up();
    rows.up();
    rows.up();

    rows.section("Onfly", section, true);
    rows.check("Onfly mode", "onfly_mode").field(FIELD(onfly_mode));
    // The identifiers are kept because the interval may not exceed the buffer length. The ranges
    // alone would allow a buffer of 60 with an interval of 300.
    const int bufferRow =
        rows.spin("Onfly assay buffer lenght", "onfly_buff_len", 60, 300).field(FIELD(onfly_buff_len)).id();
    const int intervalRow = rows.spin("Onfly interval", "onfly_interval", 1, 300).field(FIELD(onfly_interval)).id();
    rows.up();
    // Top-level rows carry the section key themselves, so that Load finds what Save wrote.
    rows.check("Cosmic spectrum enabled", "Params.cosmic_spect_en").field(FIELD(cosmic_spect_en));
    rows.check("Show gps info in survey", "Params.show_survey_gps").field(FIELD(show_survey_gps));

    rows.section("First Response", section, false);
    rows.check("First response", "first_response").field(FIELD(first_response));
    rows.line("Database name", "first_response_dbname").field(FIELD(first_response_dbname)).when(master);
    rows.line("Database user", "first_response_dbuser").field(FIELD(first_response_dbuser)).when(master);
    rows.line("Database password", none).field(FIELD(first_response_dbpasswd), conv::secret()).secret().when(master);
    rows.up();

    rows.section("Dose rate", section, true);
    rows.dspin("NaI to GM dt", "nai2gm_dt_switch", 0, 1, 2).field(FIELD(nai2gm_dt_switch));
    rows.dspin("NaI overload dt", "nai_overload_dt", 0, 1, 2).field(FIELD(nai_overload_dt)).when(above049);
    rows.up();

    rows.section("Alarms", section, true);
    rows.section("Gamma", "", false);
    rows.check("Gamma alarm", "gamma_alarm_status").field(FIELD(gamma_alarm_status));
    rows.spin("Gamma threshold [sigma]", "gamma_alarm_threshold_l1", 0, 99).field(FIELD(gamma_alarm_threshold_l1));
    rows.spin("Gamma samples above threshold", "gamma_alarm_threshold_count", 0, 99)
        .field(FIELD(gamma_alarm_threshold_count));
    rows.up();
    rows.section("Dose rate", "", false);
    rows.check("Dose rate alarm", "dose_rate_alarm_status").field(FIELD(dose_rate_alarm_status));
    rows.dspin("Dose rate threshold", "dose_rate_alarm_threshold_l1", 0, 99, 2)
        .field(FIELD(dose_rate_alarm_threshold_l1));
    rows.combo("Dose rate alarm unit", "dose_rate_alarm_unit", doseRateUnitItems()).field(FIELD(dose_rate_alarm_unit));
    rows.spin("Dose rate samples above threshold", "dose_rate_alarm_threshold_count", 0, 99)
        .field(FIELD(dose_rate_alarm_threshold_count));
    rows.up();
    rows.section("Dose", "", false);
    rows.check("Dose alarm", "dose_alarm_status").field(FIELD(dose_alarm_status));
    // The threshold stands above its unit on the page, yet its conversion needs the unit row's
    // identifier. It is therefore created unbound and bound below, once that identifier exists.
    const int thresholdRow = rows.spin("Dose threshold", "dose_alarm_threshold_l1", 0, 99).id();
    const int doseUnitRow =
        rows.combo("Dose alarm unit", "dose_alarm_unit", doseUnitItems()).field(FIELD(dose_alarm_unit)).id();
    rows.row(thresholdRow).field(FIELD(dose_alarm_threshold_l1), doseThreshold(doseUnitRow)).follows(doseUnitRow);
    rows.up();
    rows.up();

    rows.section("Audio", section, true);
    rows.spin("Audio volume", "audio_volume", 0, 100).field(FIELD(audio_volume));
    rows.combo("Audio mode", "audio_mode", {"Silent", "Frequency sweep", "Alarm"}).field(FIELD(audio_mode));
    rows.spin("Sweep threshold", "audio_sweep_threshold", 0, 10).field(FIELD(audio_sweep_threshold));
    const int noFixRow = rows.check("Play sound when lost gps fix", "gps_no_fix_snd").field(FIELD(gps_no_fix_snd)).id();
    rows.section("Gps", section, true);
    const int accuracyRow = rows.check("Enable accuracy alarm", "gps_enable_accu").field(FIELD(gps_enable_accu)).id();
    rows.dspin("Accuracy alarm [m]", "gps_accu_alarm", 0, 100, 2).field(FIELD(gps_accu_alarm));
    // The index is the fix number given in the label, so SBAS uses element 9, and elements 6 to 8
    // have no row.
    rows.dspin("Precision for GPS fix(1) [m]", "gps_acci_fix[1]", 0.01, 100, 2).field(FIELD(gps_acci_fix[1]));
    rows.dspin("Precision for DGPS fix(2) [m]", "gps_acci_fix[2]", 0, 100, 2).field(FIELD(gps_acci_fix[2]));
    rows.dspin("Precision for PPS fix(3) [m]", "gps_acci_fix[3]", 0, 100, 2).field(FIELD(gps_acci_fix[3]));
    rows.dspin("Precision for Real Time Kinetic(4) [m]", "gps_acci_fix[4]", 0, 100, 2).field(FIELD(gps_acci_fix[4]));
    rows.dspin("Precision for float RTK(5) [m]", "gps_acci_fix[5]", 0, 100, 2).field(FIELD(gps_acci_fix[5]));
    rows.dspin("Precision for SBAS(9) [m]", "gps_acci_fix[9]", 0, 100, 2).field(FIELD(gps_acci_fix[9]));
    rows.up();
    rows.up();

    rows.section("Display", section, true);
    rows.combo("Contrast", "contrast", {"Color", "Monochromatic", "Automatic"}).field(FIELD(contrast));
    rows.spin("Light sensor threshold1", "lightint_thr1", 0, 5000).field(FIELD(lightint_thr1));
    rows.spin("Light sensor threshold2", "lightint_thr2", 0, 5000).field(FIELD(lightint_thr2));
    rows.up();

    rows.section("Calibration", section, true);
    rows.section("Dose rate NaI", "", false);
    // Created unbound for the same reason as the dose threshold: its conversion needs the
    // identifier of the unit row that follows.
    const int etalonRow = rows.dspin("Etalon value", "nai_dr_nominal", 0, 999, 2).id();
    const int etalonUnitRow = rows.combo("Etalon units", "nai_dr_units", doseRateUnitItems())
                                  .field(FIELD(nai_dr_units), params::etalonUnits(FIELD(nai_dr_nominal)))
                                  .id();
    rows.row(etalonRow).field(FIELD(nai_dr_nominal), etalonValue(etalonUnitRow)).follows(etalonUnitRow);
    rows.dspin("Calib k", "nai_dr_calib_k", 0, 99999, 6).field(FIELD(nai_dr_calib_k));
    rows.dspin("Calib a", "nai_dr_calib_a", -9999, 99999, 6).field(FIELD(nai_dr_calib_a));
    rows.dspin("Calib b", "nai_dr_calib_b", -9999, 99999, 6).field(FIELD(nai_dr_calib_b));
    rows.dspin("Calib c", "nai_dr_calib_c", -9999, 99999, 6).field(FIELD(nai_dr_calib_c));
    rows.up();
    rows.up();

    rows.section("Gamma", section, false);
    rows.dspin("High voltage [V]", "gamma_hv", 400, 1200, 2).field(FIELD(gamma_hv));
    rows.dspin("Gain", "gamma_gain", 0.85, 2, 8).field(FIELD(gamma_gain));
    rows.spin("lld long", "gamma_lld", 1000, 100000).field(FIELD(gamma_lld));
    rows.spin("lld short", "gamma_lld_short", 0, 100000).field(FIELD(gamma_lld_short));
    rows.spin("Short delay", "gamma_shrt_delay", 0, 100000).field(FIELD(gamma_shrt_delay));
    rows.spin("Short scale", "gamma_shrt_scale", 0, 100000).field(FIELD(gamma_shrt_scale));
    rows.spin("Control", "gamma_control", 0, 32).field(FIELD(gamma_control));
    rows.section("Backup", section, false).when(above049);
    rows.dspin("Backup high voltage [V]", "gamma_backup_hv", 1, 1200, 2).field(FIELD(gamma_backup_hv));
    rows.dspin("Backup gain", "gamma_backup_gain", 0, 2, 6).field(FIELD(gamma_backup_gain));
    rows.up();
    rows.up();

    rows.section("Stabilization", section, false).when(master);
    rows.spin("Bg stab period", "bg_stab_period", 1, 900).field(FIELD(bg_stab_period));
    rows.spin("Bg stab timeout", "bg_stab_timeout", 1, 9000).field(FIELD(bg_stab_timeout));
    rows.spin("Stab expire", "stab_expire", 1, 9000).field(FIELD(stab_expire));
    rows.spin("CS calib timeout", "cs_calib_timeout", 1, 900).field(FIELD(cs_calib_timeout));
    rows.up();

    // ---- The dialog --------------------------------------------------------------
    const QString fileName = (dev_class + "_" + safeFileNamePart(serial.mid(3, 5)) + "_params.txt").toLower();
    // Without master permission the dialog offers neither Save nor Load. The file name is in lower
    // case: "HZ-8" with the serial part "01234" gives "hz-8_01234_params.txt".
    ParamsDialog dialog(dev_class + " params", fileName,
                        master ? ParamsDialog::SAVE_BUTTON | ParamsDialog::LOAD_BUTTON : 0, nullptr);
    rows.build(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;

    // ---- Writing back ------------------------------------------------------------
    rows.writeBack();
    // Must follow writeBack, which fills params from the bound rows; the corrections here have the
    // last word. Mode 2 gives internal 0 and external 1, mode 1 gives internal 1 and external 0,
    // so an edit never leaves both set. An untouched row keeps the stored pair.
    if (rows.changed(gpsRow)) {
        const int mode = rows.value(gpsRow).toInt();
        params.internal_gps = uint16_t(mode == 2 ? 0 : mode);
        params.external_gps = mode == 2 ? 1 : 0;
    }
    // An interval of 200 with a buffer of 60 is stored as 60. When neither row was edited, the
    // pair stays as read.
    if (rows.anyChanged({bufferRow, intervalRow}))
        params.onfly_interval = std::min(params.onfly_interval, params.onfly_buff_len);
    // With the accuracy alarm on, the lost-fix sound is forced on too, even if its own box was
    // just cleared.
    if (rows.anyChanged({accuracyRow, noFixRow}) && rows.value(accuracyRow).toUInt() != 0) params.gps_no_fix_snd = 1;

    params::Outcome outcome;
    if (master) outcome.masterSerial(*p3, serial, QLatin1Char('C'), rows.value(serialRow).toString());

    outcome.result(QStringLiteral("Parameters set: "), p12->setParams(params), QStringLiteral("the parameters"));

    if (rows.value(timeRow).toUInt() != 0)
        outcome.result(QStringLiteral("Set time: "), p3->setTime(QDateTime::currentDateTime()),
                       QStringLiteral("the time"));

    // Tests the value after the write-back, so switching the cloud on in this dialog also applies
    // the network rows; with the cloud off, their edits are not sent.
    if (params.cloud_mode != 0) {
        const int methodIndex = rows.value(methodRow).toInt();
        QString method = QStringLiteral("dhcp"), address, netmask, gateway;
        if (methodIndex == 1) {
            address = rows.value(addressRow).toString();
            netmask = rows.value(netmaskRow).toString();
            gateway = addressText(rows.value(gatewayRow).toString());
            method = QStringLiteral("manual");
        }
        const QString nameserver = addressText(rows.value(nameserverRow).toString());
        // The nameserver is sent under DHCP as well as Manual. The second test compares cleaned
        // texts, so a blank editor does not count as a change from an empty nameserver.
        if (rows.changed(nameserverRow) && nameserver != net.nameserver)
            p12->setNameServers(QString::fromLatin1(kService), nameserver);
        const bool addressEdited = rows.anyChanged({addressRow, netmaskRow, gatewayRow});
        // Address edits count only under Manual, while a change of method is sent either way.
        // Editing the netmask with DHCP left selected sends nothing.
        if ((addressEdited && methodIndex == 1) || rows.changed(methodRow)) {
            // Address and netmask must be complete for Manual; the gateway may be empty. A refused
            // pair is logged and skips the network call, but the parameters have already been sent
            // by then.
            if (methodIndex == 1 && (!isDottedIpv4(address) || !isDottedIpv4(netmask)))
                outcome.log(QStringLiteral("Invalid IPv4 address or netmask, network not set: %1 / %2\n")
                                .arg(Console::escape(address), Console::escape(netmask)));
            else
                p12->setIpv4(QString::fromLatin1(kService), method, address, netmask, gateway);
        }
    }

    outcome.tell(dev_class);
    return true;
}
