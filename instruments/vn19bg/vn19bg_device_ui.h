#ifndef ORVANE_INSTRUMENTS_VN19BG_VN19BG_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_VN19BG_VN19BG_DEVICE_UI_H

#include "deviceui/p3base_device_ui.h"
#include "protocols/p25_protocol.h"

#include <QString>

#include <memory>

class SpecPan;
class specGraphWidget;
class VN19BGData;

// The device tab of device type 20, the VN-19BG gamma survey instrument with five
// detectors A to E: three commands (Parameters, Restart, Delete database), a
// summary with the record counts of its three logs, the five live spectra in the
// layers of a spectrum panel, and the "Stored data" page. The summary is read when
// the tab is built, on "Refresh" and one second after an accepted parameter page.
class VN19BGDeviceUI : public P3BaseDeviceUI {
    Q_OBJECT
public:
    // Sends nothing and builds no widgets: createUI does.
    VN19BGDeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P25Protocol> p25);
    ~VN19BGDeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override { return QStringLiteral("VN-19BG"); }

    const std::shared_ptr<P25Protocol> &p25Protocol() const { return p25; }
    SpecPan *spectrumPanel() const { return m_panel; }
    specGraphWidget *graph() const { return m_graph; }
    VN19BGData *storedData() const { return m_data; }

public slots:
    void parameters();
    void spectraData(std::shared_ptr<P25_spectra> spectra);
    void refreshSummary() override;
    void uploadFirmware();
    void deleteDatabase();
    void preferences();
    void specPanButtons(int layer, int button);
    void currentLayerChanged(int currLayer);
    void tabSwitched(int index);

private:
    SpecPan *m_panel = nullptr;
    specGraphWidget *m_graph = nullptr;
    std::shared_ptr<P25Protocol> p25;
    QString m_conn_string;
    VN19BGData *m_data = nullptr;
};

#endif
