#ifndef ORVANE_INSTRUMENTS_VN12_VN12_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_VN12_VN12_DEVICE_UI_H

#include "device/p2_protocol.h"
#include "instruments/common/live/accumulator.h"
#include "instruments/common/live/spectrum_tab.h"

#include <QString>

#include <memory>

// The device tab of the VN-12 gamma probe (device type 2): its readings in the
// summary, every 1024-channel live spectrum in four layers with a spectrum
// summary, measurements, the parameter page, the spectrum histogram,
// stabilisation, the linearisation of the probe's look-up table and its test,
// and the preferences.
class VN12DeviceUI : public live::LiveSpectrumTab {
    Q_OBJECT
public:
    VN12DeviceUI(std::shared_ptr<P2Protocol> p2, std::shared_ptr<P3Protocol> p3);
    ~VN12DeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override;

    const std::shared_ptr<P2Protocol> &p2Protocol() const { return p2; }
    const live::LiveAccumulator &accumulator() const { return m_acc; }
    // The serial part of the connection string (empty but for USB).
    QString serialPart() const { return usbSerialPart(m_conn); }

public slots:
    void parameters();
    void startMeasure();
    void stopMeasure();
    void searchPeaks();
    void spectrumHistogram();
    void linearization();
    void testLinearization();
    void stabilization();
    void preferences();
    virtual void refreshSpectrumSummary(std::shared_ptr<Spectrum> spectrum);

protected slots:
    void refreshSummary() override;

private slots:
    void spectrumData(std::shared_ptr<Spectrum> spectrum);

private:
    std::shared_ptr<P2Protocol> p2;
    live::LiveAccumulator m_acc;
    QString m_conn;
};

#endif
