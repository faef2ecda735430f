#ifndef ORVANE_INSTRUMENTS_COMMON_CALIBRATION_LUT_LINEARISATION_H
#define ORVANE_INSTRUMENTS_COMMON_CALIBRATION_LUT_LINEARISATION_H

// "Linearization" on the tabs whose spectrometer board holds a look-up table
// (BW-3x, VN-12): after the operator's yes the board loads the linear table,
// a Cs-137 + Am-241 stabilisation runs (a failed or cancelled one asks whether
// to go on), then the linearisation wizard; when it uploaded a table, a second
// stabilisation, and when the operator asked for it, the wizard's test run.
// All modal, over the tab.

#include <QWidget>

#include <functional>
#include <memory>

class LinWizard;
class P2Protocol;

namespace calibration {

struct LutLinearisation {
    // Runs the family's stabilisation modally, types 4 only; its dialog result.
    std::function<int()> stabilise;
    // The family's wizard, in test mode or not, with the tab as parent.
    std::function<std::unique_ptr<LinWizard>(bool testMode)> wizard;
};

// False when nothing was changed on the board (the operator declined, or the
// linear table could not be loaded: "Failed to erase LUT!" on "DEVICES").
bool runLutLinearisation(QWidget *tab, P2Protocol *p2, const LutLinearisation &steps);

} // namespace calibration

#endif
