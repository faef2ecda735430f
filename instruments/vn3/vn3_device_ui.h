#ifndef ORVANE_INSTRUMENTS_VN3_VN3_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_VN3_VN3_DEVICE_UI_H

#include "device/p9_protocol.h"
#include "instruments/common/live/accumulator.h"
#include "instruments/common/live/spectrum_tab.h"

#include <QString>

#include <memory>

// The device tab of the VN-3 gamma instrument (device type 8). The VN-3 sends
// its 512-channel analyser spectrum all the time and has no measurement
// commands, so the tab measures on its own side: "Start measure" opens an
// accumulation window, "Stop measure" closes it, and only the records that
// arrive while it is open are summed, drawn and summarised.
class VN3DeviceUI : public live::LiveSpectrumTab {
    Q_OBJECT
public:
    static const char *const ACC_SPEC_NAME;        // "Accumulated spectrum"
    static const char *const SINGLE_SPEC_NAME;     // "Single spectrum"
    static const char *const COUNT_DISTIB_NAME;    // "Total count distribution"
    static const char *const COUNT_HISTOGRAM_NAME; // "Total count"

    VN3DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P9Protocol> p9);
    ~VN3DeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override;

    const std::shared_ptr<P9Protocol> &p9Protocol() const { return p9; }
    const live::LiveAccumulator &accumulator() const { return m_acc; }
    bool isMeasuring() const { return m_measuring; }

    // A record as the spectrum it is: 512 counts, its times and total.
    static Spectrum toSpectrum(const P9_mca_spect &record);

public slots:
    void parameters();
    void startMeasure();
    void stopMeasure();
    void searchPeaks();
    void spectrumHistogram();
    void preferences();
    // Reached by no button: the instrument's firmware upload.
    void uploadFirmware();
    virtual void refreshSpectrumSummary(std::shared_ptr<P9_mca_spect> spectrum);

protected slots:
    void refreshSummary() override;

private slots:
    void spectrumData(std::shared_ptr<P9_mca_spect> spectrum);

private:
    std::shared_ptr<P9Protocol> p9;
    live::LiveAccumulator m_acc;
    bool m_measuring = false;
};

#endif
