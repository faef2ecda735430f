#ifndef ORVANE_INSTRUMENTS_BW3X_BW35_LIN_WIZARD_H
#define ORVANE_INSTRUMENTS_BW3X_BW35_LIN_WIZARD_H

#include "device/p3_protocol.h"
#include "device/p4_protocol.h"
#include "instruments/common/calibration/p2_lin_wizard.h"

#include <memory>

// The linearisation of every model the BW-3x tab serves: measured on the slave
// board (scan, then start), the BGO peak-width law for models with a BGO
// detector, and once the table is in the board the master board's energy
// calibration becomes 3 keV per channel (P4 parameters, a3 = 0, 3, 0).
// In test mode it only fills the result table.
class BW35LinWizard : public calibration::P2LinWizard {
    Q_OBJECT
public:
    BW35LinWizard(specGraphWidget *graph, std::shared_ptr<P2Protocol> p2, std::shared_ptr<P3Protocol> p3,
                  std::shared_ptr<P4Protocol> p4, bool testMode, QWidget *parent = nullptr);

protected:
    bool readDetectorFlag() override;
    bool finishUpload() override;

private:
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P4Protocol> p4;
};

#endif
