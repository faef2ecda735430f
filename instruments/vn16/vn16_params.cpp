#include "instruments/vn16/vn16_params.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "device/p3_protocol.h"
#include "deviceui/params_dialog.h"
#include "instruments/common/params/handheld_params.h"
#include "instruments/common/params/rows.h"
#include "protocols/p15_protocol.h"
#include "protocols/p24_protocol.h"

#include <QDateTime>
#include <QMessageBox>

#include <cstring>
#include <vector>

using params::ParamRows;

namespace {

using params::Field;
namespace conv = params::conv;

// Byte offsets of the parameter record's fields (the same in both models).
namespace at {
enum : int {
    ident_time = 0,
    dose_units = 4,
    model = 12,
    timezone = 16,
    use_nuclib = 20,
    store_1s = 24,
    bg_const = 122,
    bg_acquire = 126,
    bg_floating = 128,
    gamma_hv = 162,
    gamma_gain = 166,
    lld = 186,
    stab_a3 = 190,
    ampl_min = 202,
    ampl_max = 206,
    gamma_control = 210,
    calib_check = 318,
    calib_period = 322,
    nai_dr_calib = 334,
    nai_dr_nominal = 338,
    nai_dr_units = 342,
    active_meas_method = 486,
    cosmic_spect_en = 490,
    gps_time_update_interval = 494,
};
} // namespace at

// The wired service's texts in the network list: offset and width.
struct NetText {
    int offset, width;
};
const NetText kMethod{533, 16}, kAddress{549, 20}, kNetmask{569, 20}, kGateway{589, 20};
const int kNameserver = 1597; // up to its zero byte or the end of the list

const QString kEmptyAddress = QStringLiteral("..."); // what an empty masked field holds
const QString kService = QStringLiteral("Wired");

QString noDots(const QString &text) { return text == kEmptyAddress ? QString() : text; }

// Four decimal numbers of at most 255, separated by dots.
bool dottedQuad(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString &p : parts) {
        bool ok = false;
        if (p.isEmpty() || p.size() > 3 || p.toInt(&ok) > 255 || !ok) return false;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

struct Network {
    QString address, netmask, gateway, nameserver;
    int method = 0; // 0 DHCP, 1 Manual
};

template <class List, class Protocol>
Network readNetwork(const Protocol &protocol)
{
    std::vector<char> buf(sizeof(List), 0);
    if (!protocol.getEthernetList(reinterpret_cast<List *>(buf.data()))) std::fill(buf.begin(), buf.end(), 0);
    const auto text = [&](int offset, int width) { return params::latin1Field(buf.data() + offset, width); };
    Network n;
    const QString method = text(kMethod.offset, kMethod.width);
    n.method = method.compare(QLatin1String("Auto"), Qt::CaseInsensitive) == 0 ||
                       method.compare(QLatin1String("Manual"), Qt::CaseInsensitive) == 0
                   ? 1
                   : 0;
    n.address = text(kAddress.offset, kAddress.width);
    n.netmask = text(kNetmask.offset, kNetmask.width);
    n.gateway = text(kGateway.offset, kGateway.width);
    n.nameserver = text(kNameserver, int(buf.size()) - kNameserver);
    return n;
}

// "None" and the table's names; false when the table cannot be read.
template <class Names, class Protocol>
bool readMethodNames(const Protocol &protocol, QStringList &items)
{
    Names names;
    std::memset(&names, 0, sizeof names);
    int status = 0;
    if (!protocol.getCalibrationMethodNames(names, status) || status != 0) return false;
    items = QStringList{QStringLiteral("None")};
    // A count above the table's 20 places shows the 20 names it holds.
    for (int i = 0; i < P12_method_name_count(names); ++i)
        items << params::latin1Field(names.names[i], int(sizeof names.names[i]));
    return true;
}

QStringList etalonUnitItems()
{
    QStringList items = params::doseRateUnitItems();
    items[9] = QStringLiteral("nrem");
    return items;
}

// The page of both models over their protocol and its records; `vn17` adds its rows.
template <class Params, class EthernetList, class MethodNames, class Protocol>
bool runPage(const std::shared_ptr<P3Protocol> &p3, const Protocol &protocol, const Permissions &perm, bool vn17,
             const QString &dev_class, QString *ip)
{
    params::Outcome outcome;
    // ---- Reading -----------------------------------------------------------------
    Params params;
    std::memset(&params, 0, sizeof params);
    if (!protocol.getParams(params)) {
        outcome.log(QStringLiteral("Params read error!\n"));
        return false;
    }
    const QString serial = p3 ? p3->getSerial() : QString();
    const Network net = readNetwork<EthernetList>(protocol);
    const params::Choices libraries = params::readLibraries(protocol);
    QStringList methods;
    if (!readMethodNames<MethodNames>(protocol, methods)) {
        QMessageBox::critical(nullptr, QStringLiteral("Database error"), QStringLiteral("Could not read from unit!"),
                              QMessageBox::Ok);
        return false;
    }

    // ---- The rows ----------------------------------------------------------------
    const bool master = perm >= Permissions::MASTER;
    const QString none = ParamsDialog::DONT_SAVE;
    const QString section = QStringLiteral("Params");
    const QString ipMask = QStringLiteral("000.000.000.000");
    ParamRows rows(&params, int(sizeof params));

    rows.section("Master", section, true).when(master);
    const int serialRow = rows.line("Serial number", "serial_no", "NNNNN").value(serial.right(5)).id();
    rows.combo("Model", "model", {"NaI (3x3)", "Nai S (2x2)", "BGO S (2x2)", "BGO (3x3)"})
        .field(Field::u32(at::model).bits(0xFF));
    rows.check("Identify modul", none).field(Field::u32(at::model).bits(0x100));
    rows.up();
    const int timeRow = rows.check("Set current time", "Params.set_current_time").value(false).id();
    rows.combo("Timezone", "Params.timezone", params::timeZoneItems()).field(Field::u32(at::timezone));

    rows.section("IP4 address settings", section, false);
    const int addressRow = rows.line("Ip address", none, ipMask).value(net.address).id();
    const int methodRow = rows.combo("Method", none, {"DHCP", "Manual"}).value(net.method).id();
    const int netmaskRow = rows.line("Netmask", none, ipMask).value(net.netmask).id();
    const int gatewayRow = rows.line("Gateway", none, ipMask).value(net.gateway).id();
    const int nameserverRow = rows.line("Nameserver", none, ipMask).value(net.nameserver).id();
    rows.up();

    rows.section("Measurement", section, true);
    rows.check("Cosmic spectrum enabled", "cosmic_spect_en").field(Field::u32(at::cosmic_spect_en)).when(vn17);
    rows.combo("Store 1s spectra", none, {"No", "Automatically - currently off", "Automatically - saving now"})
        .field(Field::u32(at::store_1s));
    rows.spin("GPS time update interval[s]", "gps_time_update_interval", 1, 99999)
        .field(Field::u32(at::gps_time_update_interval))
        .when(vn17);
    rows.combo("Measurement method", "active_meas_method", methods).field(Field::u32(at::active_meas_method));
    rows.combo("User nuclide library", "use_nuclib", libraries.items)
        .field(Field::u32(at::use_nuclib), conv::choices(libraries.values, 0));
    rows.spin("Identify time", "ident_time", 1, 999).field(Field::u32(at::ident_time));
    rows.combo("Dose units", "dose_units", {"Gy", "Sv", "R", "rem"}).field(Field::u16(at::dose_units));
    rows.check("Floating background", "bg_floating").field(Field::u16(at::bg_floating));
    rows.spin("Background constant [min]", "bg_const", 1, 99).field(Field::u32(at::bg_const));
    rows.spin("Background acquire length [s]", "bg_acquire", 1, 99).field(Field::u16(at::bg_acquire));
    rows.check("Calibration date check", "calib_check").field(Field::u32(at::calib_check));
    rows.spin("Calib. date check interval [days]", "calib_period", 0, 2000)
        .field(Field::u32(at::calib_period), conv::scaled(86400, true));
    rows.up();

    rows.section("Calibration", section, true);
    rows.section("Dose rate NaI", "", false);
    const int etalonRow = rows.dspin("NaI etalon value", "nai_dr_nominal", 0, 999, 2).id();
    const int unitRow = rows.combo("NaI etalon units", "nai_dr_units", etalonUnitItems())
                            .field(Field::u16(at::nai_dr_units), params::etalonUnits(Field::f32(at::nai_dr_nominal)))
                            .id();
    rows.row(etalonRow).field(Field::f32(at::nai_dr_nominal), params::etalonValue(unitRow)).follows(unitRow);
    rows.dspin("NaI calib coefficient", "nai_dr_calib", 0, 99999, 2).field(Field::f32(at::nai_dr_calib));
    rows.up();
    rows.up();

    rows.section("Stab", section, false).when(vn17);
    for (int n = 0; n < 3; ++n)
        rows.dspin(QStringLiteral("a3[%1]").arg(n), QStringLiteral("stab_a3[%1]").arg(n), 0, 50, 0)
            .field(Field::f32(at::stab_a3 + 4 * n));
    rows.up();
    rows.section("Pulse grabber", section, false).when(vn17);
    rows.dspin("Ampl Minimum", "pulse_grabber_ampl_min", 1, 1500, 0).field(Field::f32(at::ampl_min));
    rows.dspin("Ampl Maximum", "pulse_grabber_ampl_max", 1, 1500, 0).field(Field::f32(at::ampl_max));
    rows.up();

    rows.section("Gamma", section, false);
    rows.dspin("High voltage [V]", "gamma_hv", vn17 ? 400 : 1, 1200, 2).field(Field::f32(at::gamma_hv));
    rows.dspin("Gain", "gamma_gain", vn17 ? 0.85 : 0, 2, vn17 ? 8 : 6).field(Field::f32(at::gamma_gain));
    rows.spin(vn17 ? "lld long" : "Low level discrim.", vn17 ? "gamma_lld" : "lld", 1000, 100000)
        .field(Field::u32(at::lld));
    rows.spin("Control", "gamma_control", 0, 100).field(Field::u32(at::gamma_control)).when(vn17);
    rows.up();

    // ---- The dialog --------------------------------------------------------------
    const QString fileName = (dev_class + "_" + safeFileNamePart(serial.mid(3, 5)) + "_params.txt").toLower();
    if (!rows.runDialog(dev_class + " params", fileName,
                        master ? ParamsDialog::SAVE_BUTTON | ParamsDialog::LOAD_BUTTON : 0))
        return false;

    // ---- Writing back (the rows are in the record already) ------------------------
    if (master && p3)
        outcome.masterSerial(*p3, serial, vn17 ? QLatin1Char('J') : QLatin1Char('F'),
                             rows.value(serialRow).toString());
    outcome.result(QStringLiteral("Parameters set: "), protocol.setParams(params), QStringLiteral("the parameters"));
    if (rows.value(timeRow).toUInt() != 0)
        outcome.result(QStringLiteral("Set time: "), p3 && p3->setTime(QDateTime::currentDateTime()),
                       QStringLiteral("the time"));

    // The network.
    *ip = QString();
    const int method = rows.value(methodRow).toInt();
    QString address, netmask, gateway;
    if (method == 1) {
        address = rows.value(addressRow).toString();
        netmask = rows.value(netmaskRow).toString();
        gateway = noDots(rows.value(gatewayRow).toString());
    }
    const QString nameserver = noDots(rows.value(nameserverRow).toString());
    if (nameserver != net.nameserver) {
        protocol.setNameServers(kService, nameserver);
        *ip = address;
    }
    bool send = false;
    if (address == net.address && netmask == net.netmask && gateway == net.gateway) {
        if (method != net.method) {
            *ip = QString();
            send = true;
        }
    } else if (method == 0) {
        if (net.method == 1) {
            *ip = QString();
            send = true;
        }
    } else {
        *ip = address != net.address ? address : QString();
        send = true;
    }
    if (send) {
        if (method == 1 && (!dottedQuad(address) || !dottedQuad(netmask))) {
            outcome.log(QStringLiteral("Invalid IPv4 address or netmask, network not set: %1 / %2\n")
                            .arg(Console::escape(address), Console::escape(netmask)));
            *ip = QString();
        } else if (!protocol.setIpv4(kService, method == 1 ? QStringLiteral("manual") : QStringLiteral("dhcp"), address,
                                     netmask, gateway)) {
            *ip = QString();
        }
    }
    if (*ip == kEmptyAddress) *ip = QString();
    return true;
}

} // namespace

VN16Params::VN16Params(std::shared_ptr<P3Protocol> p3_, std::shared_ptr<P15Protocol> p15_, const Permissions &perm_)
    : p3(std::move(p3_)), p15(std::move(p15_)), perm(perm_)
{}

VN16Params::~VN16Params() = default;

bool VN16Params::show(QString dev_class, QString *ip)
{
    QString unused;
    return p15 && runPage<P15_params, P15_ethernet_list, P15_calibration_method_name>(p3, *p15, perm, false, dev_class, ip ? ip : &unused);
}

VN17Params::VN17Params(std::shared_ptr<P3Protocol> p3_, std::shared_ptr<P24Protocol> p24_, const Permissions &perm_)
    : p3(std::move(p3_)), p24(std::move(p24_)), perm(perm_)
{}

VN17Params::~VN17Params() = default;

bool VN17Params::show(QString dev_class, QString *ip)
{
    QString unused;
    return p24 && runPage<P24_params, P24_ethernet_list, P24_calibration_method_name>(p3, *p24, perm, true, dev_class, ip ? ip : &unused);
}
