#ifndef ORVANE_INSTRUMENTS_VN14_VN14_STAB_DIALOG_H
#define ORVANE_INSTRUMENTS_VN14_VN14_STAB_DIALOG_H

#include "device/p16_protocol.h"
#include "instruments/common/calibration/instrument_stab_dialog.h"

#include <memory>

// The stabilisation of the VN-14 probe (P16): a floating-point gain, and the
// high voltage when the gain would leave 0.5 .. 2. The parameters (8201), the
// high voltage (8013) and the gain (8015) are read when measuring starts; a
// failed read, a high-voltage exponent of 0 or less, a refused high voltage or
// gain, or a new high voltage outside 300 .. 1300 V ends the stabilisation
// with 3 and nothing more is sent. A completed one stores the FWHM, the high
// voltage and the gain in the parameters (8202).
//
// Device class "VN-13": no preferences dialog writes that group, so the
// stabilisation runs on the base's durations and search areas.
class VN14StabDialog : public calibration::InstrumentStabDialog {
    Q_OBJECT
public:
    // The bool is not used (the tab passes false).
    VN14StabDialog(QWidget *parent, specGraphWidget &graph, std::shared_ptr<P16Protocol> p16, int types, bool);

    const P16_params &params() const { return m_params; }
    float highVoltage() const { return m_hv; }
    float gain() const { return m_gain; }

    // The range of high voltages the probe is given (volts), that of its parameter page.
    static constexpr float kMinHv = 300.0f;
    static constexpr float kMaxHv = 1300.0f;

protected:
    void getDeviceSpectrumParams(int &channels, float &csPosition, float &fwhm, int &searchFlags) override;
    int calibrateDevice(float &x1, float &x2, float &x3, float &x4, float &x5) override;
    void startMeasure() override;
    void stopMeasure() override;

private:
    std::shared_ptr<P16Protocol> p16;
    P16_params m_params;
    float m_hv = 0;
    float m_gain = 0;
};

#endif
