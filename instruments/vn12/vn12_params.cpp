/*
 * Lets the operator edit the probe's parameter record in one pass: read it, lay rows over its
 * fields, run the dialog, apply the two special rows, write it back. The default and the actual
 * set have the same layout, so one routine adds the rows of both and only the offset differs.
 * Everything works on one local record, and nothing is sent to the probe unless the dialog is
 * accepted.
 */
#include "instruments/vn12/vn12_params.h"

#include "app/console.h"
#include "deviceui/device_ui.h"
#include "deviceui/params_dialog.h"
#include "instruments/common/params/p2_params_view.h"
#include "instruments/common/params/page.h"
#include "instruments/common/params/rows.h"

#include <cstring>

using params::ParamRows;

namespace {

using params::Field;

// A field of a set: its offset inside the set, shifted to set b.
Field setField(const Field &inSet, int b) { return inSet.shifted(params::blockOffset(b)); }
// The member's offset within one set plus the start of set b, so SET(nch, b) addresses the same
// parameter in either set.
#define SET(member, b) setField(PARAM_FIELD(P2_param_block, member), b)

void addSetRows(ParamRows &rows, int b)
{
    // Flags and Oscillator are limited to one byte, 0 to 255; the table below holds 16-bit values,
    // 0 to 65535.
    rows.spin(QStringLiteral("Flags"), QStringLiteral("Flags"), 0, 255).field(SET(Flags, b));
    rows.spin(QStringLiteral("Oscillator"), QStringLiteral("Oscillator"), 0, 255).field(SET(Oscillator, b));
    const struct {
        const char *label, *key;
        Field field;
    } words[] = {
        {"Low level discriminator", "LLDiscr", SET(LLDiscr, b)},
        {"Potentiometer high voltage", "PotHV", SET(PotHV, b)},
        {"Offset ADC0", "OffsetADC0", SET(OffsetADC0, b)},
        {"Gain ADC0", "GainADC0", SET(GainADC0, b)},
        {"Offset ADC1", "OffsetADC1", SET(OffsetADC1, b)},
        {"Gain ADC1", "GainADC1", SET(GainADC1, b)},
        {"Number of channels", "nch", SET(nch, b)},
        {"Peak position of Cs137", "ppCs137", SET(ppCs137, b)},
        {"FWHM of Cs137", "fwhmCs137", SET(fwhmCs137, b)},
        {"Calibration offset ADC0", "calOffsetADC0", SET(calOffsetADC0, b)},
        {"Calibration gain ADC0", "calGainADC0", SET(calGainADC0, b)},
    };
    for (const auto &w : words)
        rows.spin(QString::fromLatin1(w.label), QString::fromLatin1(w.key), 0, 65535).field(w.field);
}

} // namespace

VN12Params::VN12Params(std::shared_ptr<P2Protocol> p2protocol, const Permissions &perm)
    : p2(std::move(p2protocol)), m_perm(perm)
{}

VN12Params::~VN12Params() = default;

bool VN12Params::show(QString dev_class, QString serial)
{
    P2_param_all record;
    std::memset(&record, 0, sizeof record);
    if (!p2 || !p2->getParams(record)) {
        params::readError();
        return false;
    }
    const bool guru = m_perm == Permissions::UBERGURU;

    // The rows are given the record's address, so the record has to stay in place for as long as
    // they are used.
    ParamRows rows(&record, int(sizeof record));
    // The maker's code: only where the defaults text reaches its place.
    const QString codeLabel = QStringLiteral("Maltrove serial number");
    const bool codeWritable = params::canHoldMakerCode(record);
    ParamRows::Row &codeR =
        rows.line(codeLabel, codeLabel, QStringLiteral("HHHH")).value(params::makerCode(record.defaults)).when(guru);
    if (!codeWritable) codeR.readOnly();
    // The id is kept to look the row up again after the dialog has run.
    const int codeRow = codeR.id();
    for (int b : {int(params::Defaults), int(params::Actual)}) {
        rows.section(params::blockName(b), QStringLiteral("Params.") + params::blockName(b), b == params::Actual);
        addSetRows(rows, b);
        // Leaves the set's section, so that what follows is not added inside it.
        rows.up();
    }
    const int asDefaultRow = rows.check(QStringLiteral("Set as default"), ParamsDialog::DONT_SAVE).value(0u).id();

    if (!params::runPage(rows, dev_class, params::defaultFile(dev_class, serial))) return false;

    // The conditions run left to right, so the code is touched only for the maker, in a writable
    // record and after an edit. A rejected code is logged, and the other changes are still
    // written.
    if (guru && codeWritable && rows.changed(codeRow) && !params::setMakerCode(record, rows.value(codeRow).toString()))
        Console::log(DeviceUI::DEV_LOG,
                     QStringLiteral("Maltrove serial number not changed: four hexadecimal digits are needed.\n"));
    // Done after the dialog and the code change, so the defaults receive the actual set as it is
    // about to be written.
    if (rows.value(asDefaultRow).toUInt()) record.defaults = record.actual;
    return params::reportWrite(p2->setParams(record), dev_class);
}
