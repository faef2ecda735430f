/*
 * Edits the instrument's two parameter buffers on one page and sends them back. Both are read into
 * a single packed record, the table rows are bound to fields of that record, and nothing is
 * written unless the dialog is accepted. The writes then go in a fixed order: serial number, MCA
 * parameters, base parameters. The base parameters also carry the stored defaults, so those are
 * filled in before the last write.
 */
#include "instruments/vn3/vn3_params.h"

#include "app/console.h"
#include "deviceui/device_ui.h"
#include "deviceui/params_dialog.h"
#include "instruments/common/params/page.h"
#include "instruments/common/params/rows.h"

#include <cstring>

using params::ParamRows;

namespace {

// The page's working copy: both buffers in one, so that one row table covers them.
#pragma pack(push, 1)
struct VN3Record {
    P9_params base;
    P9_mca_params mca;
};
#pragma pack(pop)
// The rows get the record as one address and one size, so padding between the two buffers would be
// counted as parameter bytes.
static_assert(sizeof(VN3Record) == sizeof(P9_params) + sizeof(P9_mca_params), "packed");

void say(const QString &text) { Console::log(DeviceUI::DEV_LOG, Console::escape(text)); }

} // namespace

VN3Params::VN3Params(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P9Protocol> p9protocol,
                     const Permissions &perm)
    : p3(std::move(p3protocol)), p9(std::move(p9protocol)), m_perm(perm)
{}

VN3Params::~VN3Params() = default;

bool VN3Params::show(QString dev_class)
{
    const QString serial = p3 ? p3->getSerial() : QString();
    VN3Record rec;
    std::memset(&rec, 0, sizeof rec);
    // The tests stop at the first failure: without a protocol nothing is read, and a failed base
    // read skips the MCA read. No dialog opens on half-read data.
    if (!p9 || !p9->getParams(rec.base) || !p9->getMCAParams(rec.mca)) {
        params::readError();
        return false;
    }
    const bool master = m_perm >= Permissions::MASTER;

    ParamRows rows(&rec, int(sizeof rec));
    // The last four characters of an 8-character serial number.
    const bool serialWritable = serial.size() == 8;
    ParamRows::Row &serialR =
        rows.line(QStringLiteral("Serial number"), QStringLiteral("Serial number"), QStringLiteral("NNNN"))
            .value(serial.right(4))
            .when(master);
    if (!serialWritable) serialR.readOnly();
    const int serialRow = serialR.id();

    rows.section(QStringLiteral("Base params"), QStringLiteral("params"), true);
    rows.spin(QStringLiteral("Use low power"), QStringLiteral("use_lp"), 0, 3).field(PARAM_FIELD(VN3Record, base.use_lp));
    rows.spin(QStringLiteral("Language id"), QStringLiteral("language_id"), 0, 3)
        .field(PARAM_FIELD(VN3Record, base.language_id));
    rows.up();
    rows.section(QStringLiteral("MCA Params"), QStringLiteral("mca_params"), true);
    rows.spin(QStringLiteral("LLD"), QStringLiteral("LLD"), 0, 4095).field(PARAM_FIELD(VN3Record, mca.LLD));
    rows.spin(QStringLiteral("HV"), QStringLiteral("HV"), 0, 4095).field(PARAM_FIELD(VN3Record, mca.HV));
    rows.spin(QStringLiteral("Offset"), QStringLiteral("Offset"), -2048, 2048).field(PARAM_FIELD(VN3Record, mca.Offset));
    // Bound to no field of the record: the box starts unticked and is looked at only after OK.
    const int asDefaults =
        rows.check(QStringLiteral("Save as defaults"), QStringLiteral("Save as defaults")).value(0u).id();
    rows.up();

    if (!params::runPage(rows, dev_class, params::defaultFile(dev_class, serial))) return false;

    // Without p3 the serial is empty and serialWritable is false, so the setSerial() call below is
    // never reached with a null pointer.
    if (master && serialWritable && rows.changed(serialRow)) {
        const QString entered = rows.value(serialRow).toString();
        // A wrong length refuses the serial number alone; the parameters below are still written.
        if (entered.size() != 4) {
            say(QStringLiteral("Invalid serial number!\n"));
        } else {
            // The first four characters are kept: ABCD1234 is shown as 1234, and entering 5678
            // writes ABCD5678.
            const bool ok = p3->setSerial(serial.left(4) + entered);
            say(ok ? dev_class + QStringLiteral(" serial number set correctly.\n")
                   : QStringLiteral("Error in setting serial number for ") + dev_class + QStringLiteral(".\n"));
        }
    }
    // The defaults get the analyser's settings as they are written, edited or not.
    if (rows.value(asDefaults).toUInt()) {
        // Has to come before setParams(), which carries these fields: with LLD set to 40, def_lld
        // goes out as 40.
        rec.base.def_lld = rec.mca.LLD;
        rec.base.def_hv = rec.mca.HV;
        rec.base.def_offset = rec.mca.Offset;
    }
    // A failed MCA write is only logged; the base parameters are sent all the same and show()
    // still returns true.
    say(p9->setMCAParams(rec.mca) ? dev_class + QStringLiteral(" MCA params set correctly.")
                                  : QStringLiteral("Error in setting MCA params for ") + dev_class);
    params::reportWrite(p9->setParams(rec.base), dev_class);
    return true;
}
