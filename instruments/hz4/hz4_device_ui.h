#ifndef ORVANE_INSTRUMENTS_HZ4_HZ4_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_HZ4_HZ4_DEVICE_UI_H

#include "deviceui/p3base_device_ui.h"
#include "device/p7_protocol.h"
#include "instruments/common/live/accumulator.h"

#include <QString>

#include <cstdint>
#include <memory>

class HZ4Data;
class QComboBox;
class QPushButton;
class SpecPan;
class specGraphWidget;

// The device tab of device type 6, the two-detector HZ-4: the device summary with
// the flash write protection, live spectra in four layers (accumulated, single,
// the distribution and the series of the per-spectrum totals) with running totals
// and a calibrated result, the detector the analyser works on, the parameter page,
// firmware upload, restart (the shared one, which reconnects), and the "Data"
// page with the measure log.
class HZ4DeviceUI : public P3BaseDeviceUI {
    Q_OBJECT
public:
    enum Slot { Accumulated = 0, Single = 1, Distribution = 2, Series = 3 };
    static constexpr int kChannels = P7_SPECTRUM_CHANNELS;

    HZ4DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P7Protocol> p7);
    ~HZ4DeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override { return QStringLiteral("HZ-4"); }

    const std::shared_ptr<P7Protocol> &p7Protocol() const { return p7; }
    SpecPan *spectrumPanel() const { return m_panel; }
    specGraphWidget *graph() const { return m_graph; }
    HZ4Data *dataPage() const { return m_data; }
    QComboBox *detectorCombo() const { return m_detector; }
    const live::LiveAccumulator &live() const { return m_live; }
    uint64_t sum1() const { return m_sum1; }
    uint64_t sum2() const { return m_sum2; }
    uint64_t spectrumCount() const { return m_count; }
    float factorR() const { return m_r; }
    float factorB() const { return m_b; }

    virtual void refreshSpectrumSummary(std::shared_ptr<Spectrum> spectrum);

public slots:
    void parameters();
    void startMeasure();
    void stopMeasure();
    void upgradeFirware();
    void comboboxDetectorChanged(int index);
    void block_unblock_flash();
    bool isFlashProtected();
    void spectrumData(std::shared_ptr<Spectrum> spectrum);

protected slots:
    void refreshSummary() override;

private:
    // The protection word; false (and a line on "DEVICES") when it cannot be read.
    bool readProtection(unsigned int *word);
    // Takes the calibration factors from the parameters; false when they cannot be read.
    bool readFactors();

    std::shared_ptr<P7Protocol> p7;
    specGraphWidget *m_graph = nullptr;
    SpecPan *m_panel = nullptr;
    HZ4Data *m_data = nullptr;
    live::LiveAccumulator m_live;
    uint64_t m_sum1 = 0, m_sum2 = 0, m_count = 0;
    float m_r = 0, m_b = 0;
    QComboBox *m_detector = nullptr;
    QPushButton *m_flash = nullptr;
};

#endif
