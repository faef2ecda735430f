#ifndef ORVANE_INSTRUMENTS_PL2_PL2_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_PL2_PL2_DEVICE_UI_H

#include "instruments/common/tabs/handheld_tab_frame.h"
#include "protocols/p11_protocol.h"

#include <QString>

#include <memory>

class PL2Data;
class PL2LiveScreen;
class Spectrum;

// The device tab of device type 11, the PL-2 hand-held spectrometer and nuclide
// identifier. Beside the commands and the device summary it shows the live
// spectra, the gamma, GM and neutron count series and the neutron ADC pulses
// (eight layers), the "Stored data" page and the "Live screen" page. The
// instrument streams every event from the start (filter 0xFFFF, kept for the
// tab's life); the accumulated spectrum is started and stopped from the layer
// buttons of layers 0 and 1, its progress shown against the identify time.
class PL2DeviceUI : public tabs::HandheldTabFrame {
    Q_OBJECT
public:
    PL2DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P11Protocol> p11);
    ~PL2DeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override { return QStringLiteral("PL-2"); }

    const std::shared_ptr<P11Protocol> &p11Protocol() const { return p11; }
    PL2Data *storedData() const { return m_data; }
    PL2LiveScreen *liveScreen() const { return m_live_screen; }

    // The firmware version text of the versions record; empty when it cannot be read.
    static QString firmwareVersion(const P11Protocol &p11);

public slots:
    void parameters();
    void purgeRecords();
    void uploadFirmware();
    void preferences();
    void startMeasure();
    void stopMeasure();
    void refreshSpectrumSummary(std::shared_ptr<Spectrum> spectrum);

protected slots:
    void refreshSummary() override;

private slots:
    void accSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void totalData(std::shared_ptr<P11_total_data> total);
    void adcRawData(std::shared_ptr<P11_pulse_data> pulse);
    void total20HzData(int total20Hz);

private:
    // The progress bar at 0 of the identify time (a maximum of 1 when the
    // parameters cannot be read).
    void resetProgress();

    std::shared_ptr<P11Protocol> p11;
    PL2Data *m_data = nullptr;
    PL2LiveScreen *m_live_screen = nullptr;
};

#endif
