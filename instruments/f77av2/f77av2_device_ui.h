#ifndef ORVANE_INSTRUMENTS_F77AV2_F77AV2_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_F77AV2_F77AV2_DEVICE_UI_H

#include "deviceui/p3base_device_ui.h"
#include "device/p17_protocol.h"
#include "instruments/common/live/count_series.h"
#include "instruments/common/live/accumulator.h"

#include <QString>

#include <memory>

class F77AV2Data;
class QPushButton;
class SpecPan;
class specGraphWidget;

// The device tab of device type 17, the F77-A V2 two-detector dose-rate probe: the
// command column, the device summary (the status rows on Refresh, the live rows
// while a measurement runs), a spectrum panel with the live and accumulated spectra
// of both detectors and the dose-rate trend, and the "Data" page with the log
// exports. A measurement starts as soon as the tab is built.
class F77AV2DeviceUI : public P3BaseDeviceUI {
    Q_OBJECT
public:
    // Graph slots of the five layers.
    enum Slot { SpectrumA = 0, SpectrumB = 1, DoseRate = 2, AccumA = 3, AccumB = 4 };
    // Samples of the dose-rate trend when the tab is built.
    static constexpr int kTrendStart = 1024;

    F77AV2DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P17Protocol> p17);
    ~F77AV2DeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override { return QStringLiteral("F77-A V2"); }

    const std::shared_ptr<P17Protocol> &p17Protocol() const { return p17; }
    SpecPan *spectrumPanel() const { return m_panel; }
    specGraphWidget *graph() const { return m_graph; }
    F77AV2Data *dataPage() const { return m_data; }
    // Detector 0 (A) or 1 (B): the sum of its live spectra since the last start.
    const Spectrum &accumulated(int detector) const { return m_acc[detector & 1].accumulated(); }
    const live::CountSeries<float> &doseTrend() const { return m_trend; }

public slots:
    void startMeas();
    void stopMeas();
    void startLog();
    void stopLog();
    void parameters();
    void uploadFirmware();
    void OnSpectrumData(std::shared_ptr<P17_spect16d> record);
    void createAccumSpect();

protected slots:
    void refreshSummary() override;

private:
    void clearAccumulated();
    void setLoggingButtons(bool logging);
    void showRows(const QVector<QPair<QString, QString>> &rows);
    // A command's outcome on "DEVICES" when the probe refused it.
    static bool logged(const QString &what, bool ok);

    std::shared_ptr<P17Protocol> p17;
    live::LiveAccumulator m_acc[2];
    live::CountSeries<float> m_trend;
    SpecPan *m_panel = nullptr;
    specGraphWidget *m_graph = nullptr;
    F77AV2Data *m_data = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_start_log = nullptr;
    QPushButton *m_stop_log = nullptr;
    QString m_serial;
};

#endif
