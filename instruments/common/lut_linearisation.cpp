/*
 * Runs the device LUT linearisation as one modal sequence: confirm, erase, stabilise, wizard, then
 * a second stabilisation and a test run if the wizard asked for them. The result tells whether the
 * erase went through, not whether the linearisation was finished: false is returned when the
 * operator declines or the erase fails, true from each exit after that, cancelled wizard included.
 */
#include "instruments/common/lut_linearisation.h"

#include "app/console.h"
#include "device/p2_protocol.h"
#include "deviceui/device_ui.h"
#include "wizards/lin_wizard.h"

#include <QMessageBox>

bool runLutLinearisation(QWidget *tab, P2Protocol *p2, const LutLinearisation &steps)
{
    if (QMessageBox::question(tab, QObject::tr("Device LUT linearization"),
                              QObject::tr("The device LUT will be erased. Do you want to continue?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) != QMessageBox::Yes)
        return false;
    if (!p2 || !p2->linearLUT()) {
        Console::log(DeviceUI::DEV_LOG, QObject::tr("Failed to erase LUT!"));
        return false;
    }
    // Anything but a calibrated instrument asks, a cancelled stabilisation too.
    if (steps.stabilise() != QDialog::Accepted &&
        QMessageBox::warning(tab, QString(), QObject::tr("Stabilization was not succesfull. Continue with linearization?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) != QMessageBox::Yes)
        return true;

    bool stabilise = false, test = false;
    {
        // The wizard's answers are copied into the two flags so that it is destroyed at the end of
        // this block, before the next stabilisation or the test wizard opens.
        std::unique_ptr<LinWizard> wizard = steps.wizard(false);
        if (wizard->exec() != QDialog::Accepted) return true;
        stabilise = wizard->needsStabilization();
        test = wizard->needsTestResults();
    }
    if (stabilise) steps.stabilise();
    if (test) steps.wizard(true)->exec();
    return true;
}
