#ifndef ORVANE_INSTRUMENTS_VN20_VN20_LIN_WIZARD_H
#define ORVANE_INSTRUMENTS_VN20_VN20_LIN_WIZARD_H

#include "device/p10_protocol.h"
#include "wizards/lin_wizard.h"

#include <memory>
#include <vector>

// The VN-20's energy linearisation: etalons measured on the raw 1024-channel
// spectra, the curve and the instrument's look-up table of 65536 entries (one
// 512-channel output channel per 1/64 of a raw channel) computed by the
// analysis library, and the table uploaded as the device files
// "etc/lut_erase" (64 erase writes) and "etc/lut" (512 writes of 256 bytes).
// LUT files are the entries 0 to 65534, 131070 bytes, little-endian.
// The instrument's own stabilisation is off (0) while the wizard lives, on (1) after.
class VN20LinWizard : public LinWizard {
    Q_OBJECT
public:
    static const int kEntries = 65536;
    static const int kFileBytes = 131070;
    static const int kEraseWrites = 64;
    static const int kTableWrites = 512;
    static const int kChunk = 256;

    VN20LinWizard(specGraphWidget *graph, std::shared_ptr<P10Protocol> p10, bool testMode, QWidget *parent = nullptr);
    ~VN20LinWizard() override;

    bool startMeasure() override;
    void stopMeasure() override;
    // The FWHM is 8 % (the instrument keeps none); the BGO flag is its crystal's,
    // read once.
    void loadParams(float *fwhm, bool *bgo) override;
    bool linearizeAndGenerateLUT(assigned_peaks &peaks) override;
    bool uploadLUT() override;
    bool loadLUTFromStream(QDataStream &stream) override;
    qint64 lutFileBytes() const override { return kFileBytes; }
    bool saveLUTToStream(QDataStream &stream) override;

    void fillNucTableAndCurve(assigned_peaks &peaks, lin_curve &curve);

    const std::vector<int16_t> &table() const { return m_table; }
    const std::vector<int32_t> &histogram() const { return m_histogram; }
    bool hasTable() const { return m_have_table; }

private:
    void report(int progress);

    std::shared_ptr<P10Protocol> p10;
    bool m_params_read = false;
    bool m_bgo = false;
    std::vector<int16_t> m_table;
    std::vector<int32_t> m_histogram;
    bool m_have_table = false;
};

#endif
