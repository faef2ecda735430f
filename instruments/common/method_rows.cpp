/*
 * Fills the method editor's line edits from the texts of a method file, finding each cell by its
 * object name.
 */
#include "instruments/common/method_rows.h"

namespace methodcal {

void editorFromFile(QWidget *form, const MethodFile &file)
{
    // Only the name cell may be absent from a form. The cells below are used without a check, so
    // the form must hold the full set.
    if (QLineEdit *name = rowEdit(form, QStringLiteral("e_method_name"))) name->setText(file.name);
    for (int k = 1; k <= kRowComponents; ++k) {
        // Cell names count from 1 and the file's lists from 0: e_unit1 shows entry 0.
        rowEdit(form, QStringLiteral("e_comp_name%1").arg(k))->setText(file.componentNames.value(k - 1));
        rowEdit(form, QStringLiteral("e_unit%1").arg(k))->setText(file.units.value(k - 1));
        rowEdit(form, QStringLiteral("e_corr_%1").arg(k))->setText(file.correction.value(k - 1));
        rowEdit(form, QStringLiteral("e_det_limit%1").arg(k))->setText(file.detection.value(k - 1));
        rowEdit(form, QStringLiteral("e_alarm_limit%1").arg(k))->setText(file.alarm.value(k - 1));
    }
    for (int r = 0; r < kStandardRows; ++r)
        for (int j = 1; j <= kRowValues; ++j) valueEdit(form, j, r)->setText(file.values.value(r).value(j - 1));
    rowEdit(form, QStringLiteral("e_meas_time"))->setText(QString::number(file.times[0]));
    rowEdit(form, QStringLiteral("e_calib_time"))->setText(QString::number(file.times[1]));
    rowEdit(form, QStringLiteral("e_bg_time"))->setText(QString::number(file.times[2]));
}

} // namespace methodcal
