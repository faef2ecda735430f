#ifndef ORVANE_INSTRUMENTS_COMMON_CALIBRATION_P2_LIN_WIZARD_H
#define ORVANE_INSTRUMENTS_COMMON_CALIBRATION_P2_LIN_WIZARD_H

// The energy linearisation of a spectrometer board on P2 (the BW-3x slave
// board, the VN-12): live spectra from the board, the four-piece curve of the
// P4 family, its look-up table in a LutBlock (also the raw LUT file) and the
// upload of the packed table in 96 chunks of 512 bytes at 14848 + 512 i, then
// a closing chunk of zeros at address 0.
//
// A failed upload leaves part of a table in the instrument; the console says
// so ("DEVICES") and the page shows FAILURE.

#include "device/p2_protocol.h"
#include "instruments/common/calibration/lut_block.h"
#include "wizards/lin_wizard.h"

#include <memory>

namespace calibration {

class P2LinWizard : public LinWizard {
    Q_OBJECT
public:
    const LutBlock &lut() const { return m_lut; }

    // The result page of a successful curve: the table of the assigned lines
    // (nominal, found, corrected, calculated channel, difference; rows beyond
    // maxChannelDiff() in red) and the text with the average error and the
    // curve's four parts.
    void fillNucTableAndCurve(assigned_peaks &peaks, lin_curve &curve);

protected:
    // scan: a measurement starts with the scan command (1032). checksumLine:
    // the result text ends with the table's checksum.
    P2LinWizard(specGraphWidget *graph, std::shared_ptr<P2Protocol> p2, bool testMode, QWidget *parent, bool scan,
                bool checksumLine);

    bool startMeasure() override;
    void stopMeasure() override;
    // The FWHM of the record's actual block (8 % when it cannot be read) and
    // the detector flag, both read on the first call.
    void loadParams(float *fwhm, bool *flag) override;
    bool linearizeAndGenerateLUT(assigned_peaks &peaks) override;
    bool uploadLUT() override;
    bool loadLUTFromStream(QDataStream &stream) override;
    qint64 lutFileBytes() const override;
    bool saveLUTToStream(QDataStream &stream) override;

    // The detector flag of the peak assignment (the BGO peak-width law).
    virtual bool readDetectorFlag() = 0;
    // Once the table is in the board: what else the instrument needs; false
    // when it refused.
    virtual bool finishUpload() { return true; }
    // The curve could not be built; code is the generator's result.
    virtual void curveFailed(int code);

    std::shared_ptr<P2Protocol> p2;

private:
    bool uploadFailed();

    LutBlock m_lut;
    float m_fwhm;
    bool m_flag = false;
    bool m_scan;
    bool m_checksumLine;
};

} // namespace calibration

#endif
