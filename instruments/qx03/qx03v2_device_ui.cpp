#include "instruments/qx03/qx03v2_device_ui.h"

#include "device/p3_protocol.h"
#include "device/p6_protocol.h"

QX03V2DeviceUI::QX03V2DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P6Protocol> p6)
    : P3BaseDeviceUI(std::move(p3)), p6(std::move(p6))
{
}

QX03V2DeviceUI::~QX03V2DeviceUI() { writeSettings(); }

void QX03V2DeviceUI::createUI(DevicePanel &)
{
    setupSharedForm();
    readSettings();
    refreshSummary();
}

void QX03V2DeviceUI::refreshSummary() { fillSharedSummary(); }
