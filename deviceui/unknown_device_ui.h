#ifndef ORVANE_DEVICEUI_UNKNOWN_DEVICE_UI_H
#define ORVANE_DEVICEUI_UNKNOWN_DEVICE_UI_H

#include "deviceui/p3base_device_ui.h"

#include <QString>

#include <memory>

// The tab of an instrument whose serial number names no known model: it shows
// the serial number and offers to give the instrument a model and a serial
// number, after which the instrument restarts and is identified again.
class UnknownDeviceUI : public P3BaseDeviceUI {
    Q_OBJECT
public:
    explicit UnknownDeviceUI(std::shared_ptr<P3Protocol> p3);
    ~UnknownDeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override;

public slots:
    void setModelAndSerial();

protected slots:
    void refreshSummary() override;

private:
    // The serial number the dialog starts from.
    QString currentSerial() const;

    QString m_conn_string;
};

#endif
