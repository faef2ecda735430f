/*
 * Adds a data page to the form set up by setupSharedForm, then reads the settings and fills the
 * summary.
 */
#include "instruments/qx07/qx07_device_ui.h"

#include "app/device_panel.h"
#include "device/p13_protocol.h"
#include "device/p3_protocol.h"
#include "instruments/qx07/qx07_data.h"

#include <QTabWidget>

QX07DeviceUI::QX07DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P13Protocol> p13)
    : P3BaseDeviceUI(std::move(p3)), p13(std::move(p13))
{
}

// The body runs before the base class is destroyed, so writeSettings() still finds its members.
QX07DeviceUI::~QX07DeviceUI() { writeSettings(); }

void QX07DeviceUI::createUI(DevicePanel &)
{
    setupSharedForm();
    m_data = new QX07Data(p3, p13, this, perm());
    ui->tab_widget->addTab(m_data, tr("Data"));
    readSettings();
    refreshSummary();
}

void QX07DeviceUI::refreshSummary() { fillSharedSummary(); }
