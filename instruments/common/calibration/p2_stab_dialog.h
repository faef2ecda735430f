#ifndef ORVANE_INSTRUMENTS_COMMON_CALIBRATION_P2_STAB_DIALOG_H
#define ORVANE_INSTRUMENTS_COMMON_CALIBRATION_P2_STAB_DIALOG_H

// The stabilisation of a spectrometer board on P2 (the BW-3x slave board, the
// VN-12): it corrects the ADC gain and offset of the record's actual block,
// or the high voltage when the gain would leave 0 .. 8191.
//
// The 128-byte record is read once, at construction; a record that could not
// be read, or whose actual block has no channels, counts as not read and the
// dialog refuses (InstrumentStabDialog). Each correction sends the high
// voltage (1011), offset (1004) and gain (1006); a completed one writes the
// record (1021, 1022), and only a write that succeeded counts as calibrated.

#include "device/p2_protocol.h"
#include "instruments/common/calibration/instrument_stab_dialog.h"

#include <memory>

namespace calibration {

class P2StabDialog : public InstrumentStabDialog {
    Q_OBJECT
public:
    const P2_param_all &params() const { return m_params; }

protected:
    // scan: a measurement starts with the scan command (1032) first.
    P2StabDialog(QWidget *parent, specGraphWidget &graph, std::shared_ptr<P2Protocol> p2, QString deviceClass,
                 int types, bool scan);

    void getDeviceSpectrumParams(int &channels, float &csPosition, float &fwhm, int &searchFlags) override;
    int calibrateDevice(float &x1, float &x2, float &x3, float &x4, float &x5) override;
    void startMeasure() override;
    void stopMeasure() override;

    // Whether a completed stabilisation of this type makes its settings the
    // defaults and stores its FWHM in both blocks.
    virtual bool storesDefaults(int type) const = 0;

    std::shared_ptr<P2Protocol> p2;

private:
    P2_param_all m_params;
    bool m_scan;
};

} // namespace calibration

#endif
