#ifndef ORVANE_INSTRUMENTS_COMMON_METHODS_ROI_H
#define ORVANE_INSTRUMENTS_COMMON_METHODS_ROI_H

// The ROI dialog of the assay-method dialogs: the six windows of one component as
// twelve spin-box rows "Roi1_low", "Roi1_high" ... "Roi6_high" (0 to 9999, two
// decimals, no key) in a parentless parameter dialog titled
// "<method> - <component> - ROI".
//
//     methods::RoiWindows w;
//     std::memcpy(w.low, row.roi_low, sizeof w.low);
//     std::memcpy(w.high, row.roi_high, sizeof w.high);
//     if (!methods::editRoiWindows(name, component, w, methods::SwapAndWarn, this)) return;  // cancelled
//     std::memcpy(row.roi_low, w.low, sizeof w.low);  ... then write the method
//
// Only the rows the operator changed are taken from the dialog; the others keep
// the stored floats bit for bit (a bound of 661.657 or 12000 survives an untouched
// OK). With SwapAndWarn (HZ-8, VN-8MK2) a window whose low bound ends above its
// high bound after an edit is stored swapped, with the warning "Roi error" /
// "Error in ROI <i>!" over `boxParent`, one per window in order; a window nobody
// touched is kept as it is. With AsEntered (VN-16/17, VN-20A) the bounds are
// stored as entered.
//
// The dialog's settings group (its size and place) is its title with "/" and "\"
// replaced, so a method name cannot reach into other groups.

#include <QString>

class QWidget;

namespace methods {

constexpr int kRoiWindows = 6;

struct RoiWindows {
    float low[kRoiWindows] = {};
    float high[kRoiWindows] = {};
};

enum RoiOrder { SwapAndWarn, AsEntered };

QString roiDialogTitle(const QString &methodName, const QString &component);
// False when the dialog was not accepted; `w` is then unchanged.
bool editRoiWindows(const QString &methodName, const QString &component, RoiWindows &w, RoiOrder order,
                    QWidget *boxParent);

} // namespace methods

#endif
