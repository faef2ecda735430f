#ifndef ORVANE_INSTRUMENTS_ORV485_ORV485_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_ORV485_ORV485_DEVICE_UI_H

#include "deviceui/p3base_device_ui.h"
#include "device/p19_protocol.h"

#include <QLabel>
#include <QPointer>
#include <QString>

#include <memory>

class QPushButton;

// The device tab of device type 72, the ORV-485 RS485 probe adaptor: its summary
// (model, serial number, firmware version), "Upload firmware" and "Restart", and a
// large notice that follows the probe-connection state the adaptor reports. While
// a probe is connected both buttons are disabled.
class Orv485DeviceUI : public P3BaseDeviceUI {
    Q_OBJECT
public:
    Orv485DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P19Protocol> p19);
    ~Orv485DeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override { return QStringLiteral("ORV-485"); }

    QLabel *notice() const { return m_notice; }

public slots:
    void uploadFirmware();

private slots:
    void probeConnectionChanged(bool connected);
    void refreshSummary() override;

private:
    void showProbeState(bool connected);

    std::shared_ptr<P19Protocol> p19;
    QPointer<QLabel> m_notice;
};

#endif
