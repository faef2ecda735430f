#ifndef ORVANE_INSTRUMENTS_VN20A_VN20A_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_VN20A_VN20A_DEVICE_UI_H

#include "deviceui/p3base_device_ui.h"
#include "instruments/common/live/count_series.h"
#include "protocols/p14_protocol.h"

#include <QMetaObject>
#include <QVector>

#include <memory>

namespace live {
class LiveLayers;
}
class QPushButton;
class SpecPan;
class VN20AData;
class VN20AMethodCalibrationWidget;
class specGraphWidget;

// The device tab of device type 14, the VN-20A pallet-assay instrument: the
// commands Parameters, Restart, Upgrade firmware and Method calibration, the
// device summary, a spectrum panel with the accumulated and the single spectrum
// and a history of total counts, and the "Stored data" page. Its layer buttons
// start and stop the accumulation and each its own stream of single spectra or
// counts (the streams go on whatever layer or page is shown); it stops the
// instrument's accumulation once when the instrument reports it complete.
class VN20ADeviceUI : public P3BaseDeviceUI {
    Q_OBJECT
public:
    // The graph slots of the three layers.
    enum Layer { Accumulated = 0, Single = 1, Counts = 2 };
    static constexpr int kHistoryStart = 1024;

    VN20ADeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P14Protocol> p14);
    ~VN20ADeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override;

    const std::shared_ptr<P14Protocol> &p14Protocol() const { return p14; }
    SpecPan *spectrumPanel() const { return m_panel; }
    specGraphWidget *graph() const { return m_graph; }
    VN20AData *storedData() const { return m_data; }
    VN20AMethodCalibrationWidget *methodDialog() const { return m_method_dialog; }
    const live::CountSeries<int> &history() const { return m_history; }

public slots:
    void parameters();

private slots:
    void accumulatedSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    void totalData(std::shared_ptr<P14_total_data> total);
    void startMeasure();
    void stopMeasure();
    void refreshSummary() override;
    void uploadFirmware();
    void purgeRecords();
    void preferences();
    void methodCalibrations();
    void method_calib_page(int page);

private:
    // Drops the open method dialog once control is back in the event loop.
    void releaseMethodDialog();
    VN20AMethodCalibrationWidget *newMethodDialog();
    void showSpectrum(int slot, const Spectrum &s);

    std::shared_ptr<P14Protocol> p14;
    SpecPan *m_panel = nullptr;
    specGraphWidget *m_graph = nullptr;
    VN20AData *m_data = nullptr;
    VN20AMethodCalibrationWidget *m_method_dialog = nullptr;
    live::CountSeries<int> m_history;
    live::LiveLayers *m_layers = nullptr;
    bool m_stop_sent = false; // the running accumulation was stopped once
    QVector<QMetaObject::Connection> m_protocol_connections;
};

#endif
