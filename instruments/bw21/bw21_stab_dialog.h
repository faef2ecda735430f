#ifndef ORVANE_INSTRUMENTS_BW21_BW21_STAB_DIALOG_H
#define ORVANE_INSTRUMENTS_BW21_BW21_STAB_DIALOG_H

#include "device/p1_protocol.h"
#include "instruments/common/calibration/instrument_stab_dialog.h"

#include <memory>

// The stabilisation of the BW-21: 256-channel spectra, the detector's high
// voltage steers the Cs-137 line onto the instrument's own Cs-137 position
// (only a main line whose nominal channel is 55 is taken). The 44-byte
// parameter block is read once, at construction (1013); without it the dialog
// refuses. A completed stabilisation writes the block (1022) and counts only
// when that write succeeded. Device class "BW-21".
class BW21StabDialog : public calibration::InstrumentStabDialog {
    Q_OBJECT
public:
    BW21StabDialog(QWidget *parent, specGraphWidget &graph, std::shared_ptr<P1Protocol> p1, int types);

    const P1_param &params() const { return m_params; }

protected:
    void getDeviceSpectrumParams(int &channels, float &csPosition, float &fwhm, int &searchFlags) override;
    int calibrateDevice(float &x1, float &x2, float &x3, float &x4, float &x5) override;
    void startMeasure() override;
    void stopMeasure() override;

private:
    std::shared_ptr<P1Protocol> p1;
    P1_param m_params;
};

#endif
