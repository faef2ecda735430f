#ifndef ORVANE_INSTRUMENTS_VN20_VN20_STAB_DIALOG_H
#define ORVANE_INSTRUMENTS_VN20_VN20_STAB_DIALOG_H

#include "device/p10_protocol.h"
#include "wizards/stab_dialog.h"

#include <memory>

// The VN-20's stabilisation: brings the reference peaks of its live LIN (or,
// with `raw`, RAW) spectra to their channels by correcting the analyser's HV,
// Gain and Offset, and once they sit there stores those three as the
// instrument's defaults. The instrument's own stabilisation is off (0) while a
// run measures; the dialog leaves it at 9 after a completed run, 1 otherwise.
// Its durations and search areas are the "VN-20 preferences" ones.
class VN20StabDialog : public StabDialog {
    Q_OBJECT
public:
    VN20StabDialog(QWidget *parent, specGraphWidget &graph, std::shared_ptr<P10Protocol> p10, int types, bool raw);
    ~VN20StabDialog() override;

    // The analyser settings the run works on.
    const P10_mca_params &workingCopy() const { return m_mca; }

protected:
    // Stabilisation off, the analyser settings read; channels 0 (the run ends
    // with 3, nothing written) when they cannot be read or hold no gain law.
    void getDeviceSpectrumParams(int &channels, float &searchWidth, float &fwhm, int &searchFlags) override;
    // 1 corrected, measure again; 2 in place and stored; 3 the instrument failed
    // or the correction has no result that fits its field (nothing written then).
    int calibrateDevice(float &expGain, float &foundGain, float &expOffset, float &foundOffset, float &fwhm) override;
    void startMeasure() override;
    void stopMeasure() override;

private:
    std::shared_ptr<P10Protocol> p10;
    P10_mca_params m_mca;
    bool m_raw;
    bool m_read = false;
};

#endif
