#ifndef ORVANE_INSTRUMENTS_BW21_BW21_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_BW21_BW21_DEVICE_UI_H

#include "device/p1_protocol.h"
#include "instruments/common/live/accumulator.h"
#include "instruments/common/live/spectrum_tab.h"

#include <QString>

#include <memory>

// The device tab of the BW-21 gamma spectrometer (device type 1): its readings
// in the summary, every 256-channel live spectrum in four layers (sum, latest,
// total-count distribution and series) with a spectrum summary, measurements,
// the parameter page, stabilisation, firmware, the backlight and buzzer tests
// and the preferences.
class BW21DeviceUI : public live::LiveSpectrumTab {
    Q_OBJECT
public:
    BW21DeviceUI(std::shared_ptr<P1Protocol> p1, std::shared_ptr<P3Protocol> p3);
    ~BW21DeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override;

    const std::shared_ptr<P1Protocol> &p1Protocol() const { return p1; }
    const live::LiveAccumulator &accumulator() const { return m_acc; }

public slots:
    void backlightTest();
    void buzzerTest();
    void firmwareUpload();
    void parameters();
    void searchPeaks();
    void stabilization();
    void startMeasure();
    void stopMeasure();
    void preferences();
    virtual void refreshSpectrumSummary(std::shared_ptr<Spectrum> spectrum);

protected slots:
    void refreshSummary() override;

private slots:
    void spectrumData(std::shared_ptr<Spectrum> spectrum);

private:
    std::shared_ptr<P1Protocol> p1;
    live::LiveAccumulator m_acc;
    QString m_conn;
};

#endif
