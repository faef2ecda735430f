/*
 * Lets the operator edit six windows on a copy and hands the copy back only after the dialog is
 * accepted. The rows are tied to the copy's floats by byte offset. They must be built before the
 * dialog runs and written back before the bounds are compared.
 */
#include "instruments/common/methods/roi.h"

#include "deviceui/params_dialog.h"
#include "instruments/common/params/rows.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QMessageBox>

#include <cstddef>
#include <utility>

using params::ParamRows;

namespace methods {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("MethodCalibration", text); }

} // namespace

QString roiDialogTitle(const QString &methodName, const QString &component)
{
    return methodName + QStringLiteral(" - ") + component + QStringLiteral(" - ") + tr("ROI");
}

bool editRoiWindows(const QString &methodName, const QString &component, RoiWindows &w, RoiOrder order,
                    QWidget *boxParent)
{
    const QString title = roiDialogTitle(methodName, component);
    QString group = title;
    // A title with "A/B" gives the group "A_B"; the caption keeps the slash.
    group.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));

    RoiWindows edited = w;
    ParamRows rows(&edited, int(sizeof edited));
    int lowRow[kRoiWindows], highRow[kRoiWindows];
    for (int i = 0; i < kRoiWindows; ++i) {
        // With 4-byte floats, low[2] lies at byte 8 and high[2] at 24 + 8 = 32. The row ids are
        // kept for the changed() checks.
        lowRow[i] = rows.dspin(QStringLiteral("Roi%1_low").arg(i + 1), ParamsDialog::DONT_SAVE, 0, 9999, 2)
                        .field(params::Field::f32(int(offsetof(RoiWindows, low) + sizeof(float) * size_t(i))))
                        .id();
        highRow[i] = rows.dspin(QStringLiteral("Roi%1_high").arg(i + 1), ParamsDialog::DONT_SAVE, 0, 9999, 2)
                         .field(params::Field::f32(int(offsetof(RoiWindows, high) + sizeof(float) * size_t(i))))
                         .id();
    }
    ParamsDialog dialog(group, QString(), 0, nullptr);
    dialog.setCaption(title);
    if (auto *frame = dialog.findChild<QGroupBox *>()) {
        frame->setTitle(title);
        dialog.setMinimumWidth(frame->fontMetrics().horizontalAdvance(title) + 80);
    }
    rows.build(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    rows.writeBack();

    if (order == SwapAndWarn) {
        for (int i = 0; i < kRoiWindows; ++i) {
            if (!rows.changed(lowRow[i]) && !rows.changed(highRow[i])) continue;
            // An edited window of 700 to 650 is stored as 650 to 700 with a warning; equal bounds
            // are left alone.
            if (!(edited.low[i] > edited.high[i])) continue;
            std::swap(edited.low[i], edited.high[i]);
            QMessageBox::warning(boxParent, tr("Roi error"), tr("Error in ROI %1!").arg(i + 1));
        }
    }
    w = edited;
    return true;
}

} // namespace methods
