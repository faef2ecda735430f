#include "instruments/common/calibration/lut_linearisation.h"

#include "app/console.h"
#include "device/p2_protocol.h"
#include "deviceui/device_ui.h"
#include "deviceui/window_sequence.h"
#include "instruments/common/tabs/destructive_question.h"
#include "wizards/lin_wizard.h"

#include <QMessageBox>

using tabs::askDestructive;

namespace calibration {

bool runLutLinearisation(QWidget *tab, P2Protocol *p2, const LutLinearisation &steps)
{
    if (!askDestructive(tab, QMessageBox::Question, QObject::tr("Device LUT linearization"),
                        QObject::tr("The device LUT will be erased. Do you want to continue?")))
        return false;
    if (!p2 || !p2->linearLUT()) {
        Console::log(DeviceUI::DEV_LOG, QObject::tr("Failed to erase LUT!"));
        return false;
    }
    // Each step asks the instrument again: once it is gone the sequence ends there,
    // also where the panel closed the step's window as the line went (no cancel).
    // Until the wizard uploads a table the board holds the linear one.
    const QString what = QObject::tr("Device LUT linearization");
    const QString erased = QObject::tr("The instrument's LUT was erased: the linearization must be run again.");
    // Anything but a calibrated instrument asks, a cancelled stabilisation too.
    // Going on writes a new table over the erased one: Enter alone does not.
    const int stabilised = steps.stabilise();
    if (!sequenceGoesOn(p2, what, erased)) return true;
    if (stabilised != QDialog::Accepted &&
        !askDestructive(tab, QMessageBox::Warning, QString(),
                        QObject::tr("Stabilization was not succesfull. Continue with linearization?")))
        return true;
    if (!sequenceGoesOn(p2, what, erased)) return true;

    bool stabilise = false, test = false;
    {
        std::unique_ptr<LinWizard> wizard = steps.wizard(false);
        const int result = wizard->exec();
        stabilise = wizard->needsStabilization();
        test = wizard->needsTestResults();
        if (!sequenceGoesOn(p2, what, stabilise ? QString() : erased)) return true;
        if (result != QDialog::Accepted) return true;
    }
    if (stabilise) {
        steps.stabilise();
        if (!sequenceGoesOn(p2, what)) return true;
    }
    if (!test) return true;
    steps.wizard(true)->exec();
    sequenceGoesOn(p2, what);
    return true;
}

} // namespace calibration
