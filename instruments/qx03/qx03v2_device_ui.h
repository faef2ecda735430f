#ifndef ORVANE_INSTRUMENTS_QX03_QX03V2_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_QX03_QX03V2_DEVICE_UI_H

#include "deviceui/p3base_device_ui.h"

#include <memory>

class P6Protocol;

// The QX-03v2 susceptibility and conductivity meter (device types 5 and 10): the
// shared summary with Restart and Disconnect.
class QX03V2DeviceUI : public P3BaseDeviceUI {
    Q_OBJECT
public:
    QX03V2DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P6Protocol> p6);
    ~QX03V2DeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override { return QStringLiteral("QX-03v2"); }

    const std::shared_ptr<P6Protocol> &p6Protocol() const { return p6; }

protected slots:
    void refreshSummary() override;

private:
    std::shared_ptr<P6Protocol> p6;
};

#endif
