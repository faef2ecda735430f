#ifndef ORVANE_INSTRUMENTS_VN14_VN14_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_VN14_VN14_DEVICE_UI_H

#include "device/p16_protocol.h"
#include "instruments/common/live/accumulator.h"
#include "instruments/common/live/spectrum_tab.h"

#include <QString>

#include <memory>

class QTimer;

// The device tab of the VN-14 gamma probe (device type 16): the probe's status
// in the summary, its live spectra in both resolutions (1024 and 256 channels,
// each as received and summed since the last start) with the total-count
// distribution and series, measurements, the parameter page, firmware,
// stabilisation, and the script mode, which saves a 61-second sum to a
// numbered .spc file every 661 seconds.
class VN14DeviceUI : public live::LiveSpectrumTab {
    Q_OBJECT
public:
    VN14DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P16Protocol> p16);
    ~VN14DeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override;

    const std::shared_ptr<P16Protocol> &p16Protocol() const { return p16; }
    const live::LiveAccumulator &accumulator1024() const { return m_acc1024; }
    const live::LiveAccumulator &accumulator256() const { return m_acc256; }
    // The script mode: its timer (null while off), its seconds and the number of the next file.
    QTimer *scriptTimer() const { return m_script_timer; }
    int scriptTicks() const { return m_ticks; }
    int scriptFileNumber() const { return m_file_number; }
    // Where the script files go: the tab's log folder and "spectra/".
    QString scriptFolder() const;

    static QStringList layerNames();

public slots:
    void parameters();
    void startMeasure();
    void stopMeasure();
    // The probe has no preferences.
    void preferences();
    void uploadFirmware();
    void stabilization();
    void script_ON();
    void script_OFF();
    void show_time();
    virtual void refreshSpectrumSummary(std::shared_ptr<Spectrum> spectrum);

protected slots:
    void refreshSummary() override;

private slots:
    void spectrumData(std::shared_ptr<Spectrum> spectrum);

private:
    // Asks for the measuring time, clears the sums and starts; false when cancelled.
    bool askAndStart();
    void writeScriptFile();

    std::shared_ptr<P16Protocol> p16;
    live::LiveAccumulator m_acc1024;
    live::LiveAccumulator m_acc256;
    QString m_conn;
    QTimer *m_script_timer = nullptr;
    int m_ticks = 0;
    int m_file_number = 0;
};

#endif
