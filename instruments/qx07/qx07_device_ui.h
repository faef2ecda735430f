#ifndef ORVANE_INSTRUMENTS_QX07_QX07_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_QX07_QX07_DEVICE_UI_H

#include "deviceui/p3base_device_ui.h"

#include <memory>

class P13Protocol;
class QX07Data;

// The QX-07 susceptibility, conductivity and induced-polarisation meter (device
// type 13): the shared summary with Restart and Disconnect, and the "Data" page
// of its stored records.
class QX07DeviceUI : public P3BaseDeviceUI {
    Q_OBJECT
public:
    QX07DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P13Protocol> p13);
    ~QX07DeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override { return QStringLiteral("QX-07"); }

    const std::shared_ptr<P13Protocol> &p13Protocol() const { return p13; }
    QX07Data *dataPage() const { return m_data; }

protected slots:
    void refreshSummary() override;

private:
    std::shared_ptr<P13Protocol> p13;
    QX07Data *m_data = nullptr;
};

#endif
