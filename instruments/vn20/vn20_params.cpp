/*
 * Lets a user edit two instrument records in one dialog. show() reads both into a single packed
 * block, ties the record rows to byte offsets in that block and runs the dialog. Once it is
 * accepted, the edits go back into the block first; then the serial number is written if it
 * changed, then the analyser record, then the instrument record. "Save as defaults" depends on
 * this order, as it copies analyser values that the edits must already have reached.
 */
#include "instruments/vn20/vn20_params.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "device/p3_protocol.h"
#include "deviceui/params_dialog.h"
#include "instruments/common/params/rows.h"

#include <cfloat>
#include <cstddef>
#include <cstring>

using params::ParamRows;

namespace {

const char *const kDevices = "DEVICES";

#pragma pack(push, 1)
// Both records under one row table.
struct Records {
    // With the packing no padding can come between the two, so an offset into Records reaches
    // either record, and the total is 192 + 18 = 210 bytes. A change in that total stops the build
    // at the check below.
    P10_params params;
    P10_mca_params mca;
};
#pragma pack(pop)
static_assert(sizeof(Records) == 192 + 18, "the two records side by side");

// Binds labels[i] to the 4-byte float at offset at + 4 * i, so the values must lie next to each
// other in Records. keys needs at least as many entries as labels, since the loop counts labels
// only.
void sectionRows(ParamRows &rows, const QString &label, const QStringList &labels, const QStringList &keys, int at,
                 int decimals)
{
    rows.section(label, QString(), false);
    for (int i = 0; i < labels.size(); ++i)
        rows.dspin(labels[i], keys[i], -FLT_MAX, FLT_MAX, decimals).field(params::Field::f32(at + 4 * i));
    rows.up();
}

// Labels "[0]" ... and keys "<key>[0]" ... of n elements.
QStringList indexed(int n, const QString &key, QStringList *keys)
{
    QStringList labels;
    // The caller reuses one key list for several sections; without clearing, the second section
    // would start with the keys of the first.
    keys->clear();
    for (int i = 0; i < n; ++i) {
        labels << QStringLiteral("[%1]").arg(i);
        *keys << QStringLiteral("%1[%2]").arg(key).arg(i);
    }
    return labels;
}

} // namespace

VN20Params::VN20Params(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P10Protocol> p10protocol,
                       const Permissions &perm)
    : p3(std::move(p3protocol)), p10(std::move(p10protocol)), m_perm(perm)
{}

VN20Params::~VN20Params() = default;

bool VN20Params::show(const QString &dev_class)
{
    const QString serial = p3 ? p3->getSerial() : QString();
    Records r;
    std::memset(&r, 0, sizeof r);
    // The null test comes first because the reads go through p10. If either read fails the dialog
    // never opens, so a half-filled block cannot be edited or written.
    if (!p10 || !p10->getParams(r.params) || !p10->getMCAParams(r.mca)) {
        Console::log(kDevices, QStringLiteral("params read error!\n"));
        return false;
    }
    const bool master = m_perm >= Permissions::MASTER;
    // Only a whole serial number keeps its first character through the write.
    const bool serialWritable = serial.size() == 8;

    ParamRows rows(&r, int(sizeof r));
    // Shows the last four characters only. The row has no field in the block, so its id is kept to
    // ask for the edit after the dialog.
    const int serialRow =
        rows.line(QStringLiteral("Serial number"), QStringLiteral("serial_no"), QStringLiteral("NNNN"))
            .value(serial.right(4))
            .when(master)
            .id();
    if (!serialWritable) rows.row(serialRow).readOnly();
    rows.check(QStringLiteral("Has BGO"), QStringLiteral("params.xtal_type"))
        .field(PARAM_FIELD(Records, params.xtal_type))
        .when(master);

    rows.section(QStringLiteral("Base params"), QStringLiteral("Params"), true);
    rows.spin(QStringLiteral("Use low power"), QStringLiteral("use_lp"), 0, 3)
        .field(PARAM_FIELD(Records, params.use_lp));
    rows.spin(QStringLiteral("Stab. period"), QStringLiteral("stab_period"), 1, 36000)
        .field(PARAM_FIELD(Records, params.stab_period));
    // The fields hold 16 bits.
    rows.spin(QStringLiteral("Stab. timeout"), QStringLiteral("stab_timeout"), 1, 65535)
        .field(PARAM_FIELD(Records, params.stab_timeout));
    rows.spin(QStringLiteral("Stab. expire"), QStringLiteral("stab_expire"), 1, 65535)
        .field(PARAM_FIELD(Records, params.stab_expire));
    rows.dspin(QStringLiteral("Stab. temp. expire"), QStringLiteral("stab_temp_expire"), 0, 10000, 2)
        .field(PARAM_FIELD(Records, params.stab_temp_expire));
    rows.dspin(QStringLiteral("Therm A"), QStringLiteral("therm_a"), 0, 10000, 2)
        .field(PARAM_FIELD(Records, params.therm_a));
    rows.dspin(QStringLiteral("Therm B"), QStringLiteral("therm_b"), 0, 10000, 2)
        .field(PARAM_FIELD(Records, params.therm_b));

    QStringList qLabels, qKeys;
    // Row by row, in the order of the floats in the record: element [2][1] is number 2 * 3 + 1 = 7
    // and sits 28 bytes after the start of q_matrix.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) {
            qLabels << QStringLiteral("[%1][%2]").arg(row).arg(col);
            qKeys << QStringLiteral("q_matrix[%1][%2]").arg(row).arg(col);
        }
    sectionRows(rows, QStringLiteral("Q Matrix"), qLabels, qKeys, int(offsetof(Records, params.q_matrix)), 2);
    QStringList keys;
    QStringList labels = indexed(4, QStringLiteral("corr_factor"), &keys);
    sectionRows(rows, QStringLiteral("Correction factor"), labels, keys, int(offsetof(Records, params.corr_factor)), 3);
    labels = indexed(3, QStringLiteral("dev_bg"), &keys);
    sectionRows(rows, QStringLiteral("Device background"), labels, keys, int(offsetof(Records, params.dev_bg)), 2);
    indexed(6, QStringLiteral("conc_rois"), &keys);
    sectionRows(rows, QStringLiteral("Concentration ROI"),
                {QStringLiteral("K from"), QStringLiteral("K to"), QStringLiteral("U from"), QStringLiteral("U to"),
                 QStringLiteral("Th from"), QStringLiteral("Th to")},
                keys, int(offsetof(Records, params.conc_rois)), 2);
    labels = indexed(9, QStringLiteral("cal_vect"), &keys);
    sectionRows(rows, QStringLiteral("Calibration vectors"), labels, keys, int(offsetof(Records, params.cal_vect)), 2);
    rows.up();

    rows.section(QStringLiteral("MCA Params"), QStringLiteral("MCA_params"), true);
    rows.spin(QStringLiteral("HV"), QStringLiteral("HV"), 0, 4095).field(PARAM_FIELD(Records, mca.HV));
    rows.spin(QStringLiteral("LLD"), QStringLiteral("LLD"), 0, 4095).field(PARAM_FIELD(Records, mca.LLD));
    rows.spin(QStringLiteral("PUD"), QStringLiteral("PUD"), 0, 4095).field(PARAM_FIELD(Records, mca.PUD));
    rows.spin(QStringLiteral("Offset"), QStringLiteral("Offset"), -30000, 30000)
        .field(PARAM_FIELD(Records, mca.Offset));
    rows.spin(QStringLiteral("Gain"), QStringLiteral("Gain"), 0, 20000).field(PARAM_FIELD(Records, mca.Gain));
    rows.check(QStringLiteral("PUR Enable"), QStringLiteral("PUR_Enable")).field(PARAM_FIELD(Records, mca.PUR_Enable));
    const int defaults = rows.check(QStringLiteral("Save as defaults"), ParamsDialog::DONT_SAVE).value(0u).id();
    rows.up();

    const QString file =
        (dev_class + QLatin1Char('_') + safeFileNamePart(serial) + QStringLiteral("_params.txt")).toLower();
    const QString title = dev_class + QStringLiteral(" params");
    ParamsDialog dialog(title, file, ParamsDialog::SAVE_BUTTON | ParamsDialog::LOAD_BUTTON);
    dialog.setCaption(title);
    rows.build(dialog);
    // Up to this point nothing has been written to the instrument, so a cancelled dialog returns
    // false and leaves it as it was.
    if (dialog.exec() != QDialog::Accepted) return false;
    // Must run before the lines below: r holds the values as read until the edits are copied into
    // it.
    rows.writeBack();

    if (master && serialWritable && rows.changed(serialRow)) {
        // The new number is the first character, "000" and the four edited ones, 1 + 3 + 4 = 8.
        // "A0001234" is shown as "1234"; an edit to "1250" sends "A0001250".
        const QString next = serial.left(1) + QStringLiteral("000") + rows.value(serialRow).toString();
        Console::log(kDevices, p3 && p3->setSerial(next) ? dev_class + QStringLiteral(" serial number set correctly.\n")
                                                         : QStringLiteral("Error in setting serial number for ") +
                                                               dev_class + QStringLiteral(".\n"));
    }
    // Copied after the edits and before setParams(), so the defaults equal the settings sent now.
    // The PUR flag is reduced to 0 or 1.
    if (rows.value(defaults).toUInt() != 0) {
        r.params.def_lld = r.mca.LLD;
        r.params.def_pud = r.mca.PUD;
        r.params.def_hv = r.mca.HV;
        r.params.def_gain = r.mca.Gain;
        r.params.def_offset = r.mca.Offset;
        r.params.def_pur_enable = r.mca.PUR_Enable ? 1 : 0;
    }
    // A failed write is only logged: the second record is still sent and the result stays true.
    Console::log(kDevices, p10->setMCAParams(r.mca) ? dev_class + QStringLiteral(" MCA params set correctly.\n")
                                                    : QStringLiteral("Error in setting MCA params for ") + dev_class +
                                                          QStringLiteral(".\n"));
    Console::log(kDevices, p10->setParams(r.params)
                               ? dev_class + QStringLiteral(" params set correctly.\n")
                               : QStringLiteral("Error in setting params for ") + dev_class + QStringLiteral(".\n"));
    return true;
}
