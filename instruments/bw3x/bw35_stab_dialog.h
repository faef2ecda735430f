#ifndef ORVANE_INSTRUMENTS_BW3X_BW35_STAB_DIALOG_H
#define ORVANE_INSTRUMENTS_BW3X_BW35_STAB_DIALOG_H

#include "device/p4_protocol.h"
#include "instruments/common/calibration/p2_stab_dialog.h"

#include <memory>

// The stabilisation of every model the BW-3x tab serves, on its slave board:
// a measurement starts with the scan command, and a completed Cs-137
// stabilisation (types 1, 2 and 4) makes the new settings the board's
// defaults and stores the measured FWHM. Device class "BW-3x".
class BW35StabDialog : public calibration::P2StabDialog {
    Q_OBJECT
public:
    BW35StabDialog(QWidget *parent, specGraphWidget &graph, std::shared_ptr<P2Protocol> p2,
                   std::shared_ptr<P4Protocol> p4, int types);

protected:
    bool storesDefaults(int type) const override;

private:
    std::shared_ptr<P4Protocol> p4; // held for the tab's lifetime, never called
};

#endif
