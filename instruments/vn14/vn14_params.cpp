/*
 * Carries one parameter dialog from the probe and back: show() reads the record into a local
 * struct, lays rows over that struct, runs the page and sends the struct again. The serial number
 * goes its own way, because its row is bound to no field of the record; it is compared and written
 * through p3 before the record goes out. The address rows use a validator and a conversion that
 * follow the same rule for blanks, so what the first accepts the second can store.
 */
#include "instruments/vn14/vn14_params.h"

#include "app/console.h"
#include "deviceui/device_ui.h"
#include "deviceui/params_dialog.h"
#include "instruments/common/params/page.h"
#include "instruments/common/params/rows.h"

#include <QStringList>
#include <QValidator>

#include <cstring>

using params::ParamRows;

namespace {

using params::Conversion;
using params::Field;

// Four dotted numbers of 0 to 255; a part left blank counts as 0. The blanks
// of the input mask are spaces.
class DottedQuadValidator : public QValidator {
public:
    // The answer is Acceptable or Invalid, with no state between, so a half-typed address passes
    // too. For "192.168. 1.300" the part 300 exceeds 255 and the input is refused; "10..0.1"
    // passes with its second part blank. Each part is a copy, so removing spaces leaves the typed
    // text alone.
    State validate(QString &input, int &) const override
    {
        const QStringList parts = input.split(QLatin1Char('.'));
        if (parts.size() > 4) return Invalid;
        for (QString part : parts) {
            part.remove(QLatin1Char(' '));
            if (part.isEmpty()) continue;
            bool ok = false;
            const uint v = part.toUInt(&ok, 10);
            if (!ok || v > 255) return Invalid;
        }
        return Acceptable;
    }
};

// Four bytes as "%1.%2.%3.%4"; written part by part, a blank part as 0.
Conversion dottedQuad(int offset)
{
    Conversion c;
    // Takes the bytes from the record itself and ignores the value handed in. They are read as
    // unsigned, so a byte of 192 shows as 192 and not as -64.
    c.show = [offset](const QVariant &, const ParamRows &rows) -> QVariant {
        const auto *p = static_cast<const unsigned char *>(rows.record()) + offset;
        return QStringLiteral("%1.%2.%3.%4").arg(uint(p[0])).arg(uint(p[1])).arg(uint(p[2])).arg(uint(p[3]));
    };
    c.store = [](const QVariant &edited, const ParamRows &) -> QVariant {
        const QStringList parts = edited.toString().split(QLatin1Char('.'));
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i) {
            // value(i) yields an empty string for a part that is not there, so a short text still
            // fills four bytes: "10. 0.1" becomes 10, 0, 1, 0.
            QString part = parts.value(i);
            part.remove(QLatin1Char(' '));
            bool ok = false;
            const uint v = part.toUInt(&ok, 10);
            b[i] = char(ok && v <= 255 ? v : 0);
        }
        return b;
    };
    return c;
}

void say(const QString &text) { Console::log(DeviceUI::DEV_LOG, Console::escape(text)); }

} // namespace

VN14Params::VN14Params(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P16Protocol> p16protocol,
                       const Permissions &perm)
    : p3(std::move(p3protocol)), p16(std::move(p16protocol)), m_perm(perm)
{}

VN14Params::~VN14Params() = default;

bool VN14Params::show(QString dev_class, QString)
{
    P16_params rec;
    std::memset(&rec, 0, sizeof rec);
    if (!p16 || !p16->getParams(rec)) {
        params::readError();
        return false;
    }
    // Without p3 the serial number stays empty, its length is not 8, and serialWritable turns
    // false. That flag is what keeps the p3 calls after the dialog from running on a null pointer.
    const QString serial = p3 ? p3->getSerial() : QString();
    const bool master = m_perm >= Permissions::MASTER;

    ParamRows rows(&rec, int(sizeof rec));
    rows.section(QStringLiteral("Master"), QStringLiteral("Params"), true).when(master);
    // Characters 3 to 7 of an 8-character serial number.
    const bool serialWritable = serial.size() == 8;
    ParamRows::Row &serialR = rows.line(QStringLiteral("Serial number"), QStringLiteral("serial_no"), QStringLiteral("NNNNN"))
                                  .value(serial.right(5));
    if (!serialWritable) serialR.readOnly();
    // The row is asked for its edit only after the dialog, by this id.
    const int serialRow = serialR.id();
    rows.up();

    rows.section(QStringLiteral("GPP"), QStringLiteral("Params.GPP"), true);
    rows.dspin(QStringLiteral("High voltage"), QStringLiteral("hv"), 300, 1300, 1).field(PARAM_FIELD(P16_params, hv));
    rows.dspin(QStringLiteral("Gain"), QStringLiteral("gain"), 0.5, 2, 4).field(PARAM_FIELD(P16_params, gain));
    rows.dspin(QStringLiteral("FWHM of cs-137"), QStringLiteral("fwhm_cs137"), 0, 99, 2)
        .field(PARAM_FIELD(P16_params, fwhm_cs137));
    rows.dspin(QStringLiteral("HV exp"), QStringLiteral("hv_exp"), 0, 3000, 2).field(PARAM_FIELD(P16_params, hv_exp));
    const struct {
        const char *label, *key;
        int maximum;
        Field field;
    } words[] = {
        {"shrt del", "shrt_del", 99999, PARAM_FIELD(P16_params, shrt_del)},
        {"shrt scale", "shrt_scale", 99999, PARAM_FIELD(P16_params, shrt_scale)},
        {"lld long", "lld_long", 99999, PARAM_FIELD(P16_params, lld_long)},
        {"lld shrt", "lld_shrt", 99999, PARAM_FIELD(P16_params, lld_shrt)},
        {"channel red m", "chred_m", 9999, PARAM_FIELD(P16_params, chred_m)},
        {"chred n", "chred_n", 9999, PARAM_FIELD(P16_params, chred_n)},
        {"Pileup guard", "pileup_guard", 99999, PARAM_FIELD(P16_params, pileup_guard)},
        {"Cosmic guard", "cosmic_guard", 99999, PARAM_FIELD(P16_params, cosmic_guard)},
        {"Control", "control", 99999, PARAM_FIELD(P16_params, control)},
    };
    for (const auto &w : words)
        rows.spin(QString::fromLatin1(w.label), QString::fromLatin1(w.key), 0, w.maximum).field(w.field);
    rows.up();

    // The address rows keep a pointer to this one validator, so it has to live until the page has
    // run.
    DottedQuadValidator quad;
    rows.section(QStringLiteral("Ethernet"), QStringLiteral("Params.Eth"), false);
    rows.spin(QStringLiteral("Type"), QStringLiteral("type"), 0, 255).field(PARAM_FIELD(P16_params, type));
    // Each address has a key of its own, so that a parameter file keeps all three.
    const struct {
        const char *label, *key;
        int offset;
    } addresses[] = {{"Ip address", "ip", int(offsetof(P16_params, ip))},
                     {"Netmask", "netmask", int(offsetof(P16_params, netmask))},
                     {"Gateway", "gateway", int(offsetof(P16_params, gateway))}};
    for (const auto &a : addresses)
        rows.line(QString::fromLatin1(a.label), QString::fromLatin1(a.key), QStringLiteral("000.000.000.000"))
            .field(Field::bytes(a.offset, 4), dottedQuad(a.offset))
            .validator(&quad);
    rows.spin(QStringLiteral("Port"), QStringLiteral("port"), 0, 65535).field(PARAM_FIELD(P16_params, port));
    rows.up();

    rows.section(QStringLiteral("Stab"), QStringLiteral("Params.Stab"), false);
    rows.check(QStringLiteral("Enabled"), QStringLiteral("enabled")).field(PARAM_FIELD(P16_params, enabled));
    rows.up();

    // Leaving here sends nothing: neither the serial number nor the record has been written yet.
    if (!params::runPage(rows, dev_class, params::defaultFile(dev_class, serial))) return false;

    if (master && serialWritable && rows.changed(serialRow)) {
        const QString entered = rows.value(serialRow).toString();
        if (entered.size() != 5) {
            // A wrong length skips only the serial number; the record below is still written.
            say(QStringLiteral("Invalid Master serial number!\n"));
        } else if (p3->getSerial().mid(3, 5) != entered) {
            // Keeps the first character, sets the next two to 0 and appends the five entered:
            // "10012345" with 54321 entered becomes "10054321". The number is read again just
            // before, so one that already ends in the entered characters is not written a second
            // time.
            const QString next = serial.left(1) + QStringLiteral("00") + entered;
            say(QStringLiteral("Master serial number set: ") +
                (p3->setSerial(next) ? QStringLiteral("OK\n") : QStringLiteral("FAILED\n")));
        }
    }
    return params::reportWrite(p16->setParams(rec), dev_class);
}
