#ifndef ORVANE_INSTRUMENTS_VN12_VN12_LIN_WIZARD_H
#define ORVANE_INSTRUMENTS_VN12_VN12_LIN_WIZARD_H

#include "device/p3_protocol.h"
#include "instruments/common/calibration/p2_lin_wizard.h"

#include <memory>

// The linearisation of the VN-12 probe: the BW-3x wizard without the scan
// command and without a master board to calibrate, with a tolerance of 5
// channels, the NaI peak-width law, and the table's checksum at the end of
// the result text.
class VN12LinWizard : public calibration::P2LinWizard {
    Q_OBJECT
public:
    VN12LinWizard(specGraphWidget *graph, std::shared_ptr<P2Protocol> p2, std::shared_ptr<P3Protocol> p3, bool testMode,
                  QWidget *parent = nullptr);

    float maxChannelDiff() const override;

protected:
    bool readDetectorFlag() override;
    void curveFailed(int code) override;

private:
    std::shared_ptr<P3Protocol> p3; // held, never called
};

#endif
