#include "deviceui/unknown_device_ui.h"

#include "app/console.h"
#include "app/device_panel.h"
#include "device/p3_protocol.h"
#include "deviceui/summary_refresh.h"
#include "deviceui/unknown_model_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <memory>

UnknownDeviceUI::UnknownDeviceUI(std::shared_ptr<P3Protocol> protocol) : P3BaseDeviceUI(std::move(protocol)) {}

// No splitter state is kept for this tab.
UnknownDeviceUI::~UnknownDeviceUI() = default;

QString UnknownDeviceUI::devClass() const { return QStringLiteral("Unknown"); }

void UnknownDeviceUI::createUI(DevicePanel &panel)
{
    ui->setupUi(this);
    auto *grid = new QGridLayout(ui->commands_box);
    auto *button = new QPushButton(tr("Set model and serial number of Unit"), ui->commands_box);
    grid->addWidget(button, 0, 0, 1, 2);
    connect(button, &QPushButton::clicked, this, &UnknownDeviceUI::setModelAndSerial);
    ui->summary_tab_widget->removeTab(1);
    m_conn_string = panel.connString();
    refreshSummary();
}

void UnknownDeviceUI::refreshSummary()
{
    if (!isFormBuilt() || !p3) return;
    SummaryRefresh refresh(p3.get());
    QString serial;
    const bool haveSerial = refresh.read([&] { return p3->getSerial(serial); });
    SummaryRows rows;
    rows.add(tr("Model"), true, devClass());
    rows.add(tr("Serial number"), haveSerial, serial.mid(4));
    refresh.show(ui->device_summary, rows);
}

QString UnknownDeviceUI::currentSerial() const
{
    // A USB string carries the serial number after "USBF/"; other strings name
    // the way to the instrument, so ask the instrument itself.
    if (m_conn_string.startsWith(QLatin1String("USB"))) return m_conn_string.mid(5, 8);
    return p3->getSerial();
}

void UnknownDeviceUI::setModelAndSerial()
{
    auto dialog = std::make_unique<UnknownModelDialog>(currentSerial(), this);
    // Cancel leaves the instrument as it is: nothing is written, nothing restarted.
    if (dialog->exec() != QDialog::Accepted) return;
    const QString serial = dialog->serialNumber();
    dialog.reset();

    if (!p3->setSerial(serial)) {
        // The instrument keeps its old serial number; a reconnection under the
        // new one could not reach it.
        Console::log(DEV_LOG, QStringLiteral("Failed to set serial number for ") + devClass());
        return;
    }
    Console::log(DEV_LOG, devClass() + QStringLiteral(" set serial to ") + Console::escape(serial));
    restart(serial);
}
