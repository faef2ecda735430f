#ifndef ORVANE_INSTRUMENTS_VN12_VN12_STAB_DIALOG_H
#define ORVANE_INSTRUMENTS_VN12_VN12_STAB_DIALOG_H

#include "instruments/common/calibration/p2_stab_dialog.h"

#include <memory>

// The stabilisation of the VN-12 probe: the BW-3x correction without the scan
// command; only a completed Cs-137 + Am-241 stabilisation (type 4) makes the
// new settings the defaults and stores the FWHM. Device class "VN-12".
class VN12StabDialog : public calibration::P2StabDialog {
    Q_OBJECT
public:
    VN12StabDialog(QWidget *parent, specGraphWidget &graph, std::shared_ptr<P2Protocol> p2, int types);

protected:
    bool storesDefaults(int type) const override;
};

#endif
