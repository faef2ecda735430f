#ifndef ORVANE_INSTRUMENTS_BW3X_BW35_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_BW3X_BW35_DEVICE_UI_H

#include "device/p2_protocol.h"
#include "device/p4_protocol.h"
#include "instruments/common/live/accumulator.h"
#include "instruments/common/live/spectrum_tab.h"

#include <QString>

#include <memory>

class BW35Data;
class BW35Display;

// The device tab of device type 4, every P4-generation model ("BW-3x"): the
// slave board (P2) measures the spectra, the master board (P4) keeps the
// parameters, logs and screen. Beside its commands and the device summary it
// shows the live spectra in four layers with a dose-rate summary, the stored
// logs ("Data") and the instrument's screen ("Display").
class BW35DeviceUI : public live::LiveSpectrumTab {
    Q_OBJECT
public:
    BW35DeviceUI(std::shared_ptr<P2Protocol> p2, std::shared_ptr<P3Protocol> p3, std::shared_ptr<P4Protocol> p4);
    ~BW35DeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override;

    const std::shared_ptr<P2Protocol> &p2Protocol() const { return p2; }
    const std::shared_ptr<P4Protocol> &p4Protocol() const { return p4; }
    BW35Data *dataPage() const { return m_data; }
    BW35Display *displayPage() const { return m_display; }
    const live::LiveAccumulator &accumulator() const { return m_acc; }
    // Whether the instrument is in standby now (bit 12 of the status word
    // clear); false when the status cannot be read.
    bool readStandby() const;

    // The folder and file the live spectra are appended to ("save_spect1s").
    QString spectraFile() const;

public slots:
    void parameters();
    void startMeasure();
    void stopMeasure();
    void searchPeaks();
    void uploadFirmware();
    void uploadNuclib();
    void spectrumHistogram();
    void linearization();
    void testLinearization();
    void stabilization();
    void memoryManagement();
    void preferences();
    virtual void refreshSpectrumSummary(std::shared_ptr<Spectrum> spectrum);

protected slots:
    void refreshSummary() override;

private slots:
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    void gmNeutData(std::shared_ptr<P2_gm_neut_total> gmNeut);

private:
    void appendSpectrum(const Spectrum &s);

    std::shared_ptr<P2Protocol> p2;
    std::shared_ptr<P4Protocol> p4;
    live::LiveAccumulator m_acc;
    BW35Data *m_data = nullptr;
    BW35Display *m_display = nullptr;
    // Loaded at "Start measure".
    float m_dose_calib = 0;
    float m_gm_dose_calib = 0;
    float m_gm_dead_time = 0;
    // The Geiger-Mueller intervals since "Start measure".
    int m_gm_last = 0;
    long long m_gm_total = 0;
    int m_gm_samples = 0;
    bool m_spectra_file_failed = false;
};

#endif
