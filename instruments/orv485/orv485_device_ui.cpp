/*
 * Shows the adaptor's summary, its two commands and a large notice of the probe state. The
 * constructor creates the notice and writes the first state before any form exists; createUI later
 * builds the form, moves the notice into the splitter and reads the summary. Probe changes arrive
 * as one P19 signal, which drives the notice and both buttons separately. P3 serves the summary
 * and the firmware wizard.
 */
#include "instruments/orv485/orv485_device_ui.h"

#include "app/console.h"
#include "app/device_panel.h"
#include "app/upg_firmware_wizard.h"
#include "device/p3_protocol.h"
#include "deviceui/item_model_utils.h"
#include "deviceui/summary_refresh.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

Orv485DeviceUI::Orv485DeviceUI(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P19Protocol> p19protocol)
    : P3BaseDeviceUI(std::move(p3protocol)), p19(std::move(p19protocol)), m_notice(new QLabel())
{
    QFont font = m_notice->font();
    font.setPointSize(32);
    m_notice->setFont(font);
    m_notice->setWordWrap(true);
    // A null p19 counts as no probe. showProbeState calls the virtual devClass(), which inside
    // this constructor already resolves to this class's override.
    showProbeState(p19 && p19->probeConnected());
    if (p19) connect(p19.get(), &P19Protocol::probeConnectionChanged, this, &Orv485DeviceUI::probeConnectionChanged);
}

Orv485DeviceUI::~Orv485DeviceUI()
{
    // The signal is cut first, so no probe change reaches a half-destroyed object. The delete is
    // for a label that never got a parent because createUI did not run; if a parent has already
    // deleted it, the QPointer is null and the delete does nothing.
    if (p19) disconnect(p19.get(), nullptr, this, nullptr);
    writeSettings();
    delete m_notice.data();
}

void Orv485DeviceUI::createUI(DevicePanel &)
{
    ui->setupUi(this);
    auto *layout = new QVBoxLayout(ui->commands_box);
    ui->spect_summary_tab->setEnabled(false);
    ui->summary_tab_widget->setTabEnabled(ui->summary_tab_widget->indexOf(ui->spect_summary_tab), false);
    ui->refresh_button->hide();
    ui->meas_progress->hide();

    auto *firmwareButton = new QPushButton(tr("Upload firmware"), ui->commands_box);
    auto *restartButton = new QPushButton(tr("Restart"), ui->commands_box);
    layout->addWidget(firmwareButton);
    layout->addWidget(restartButton);
    connect(firmwareButton, &QPushButton::clicked, this, &Orv485DeviceUI::uploadFirmware);
    connect(restartButton, &QPushButton::clicked, this, [this] { restart(); });
    // The buttons start as the state the adaptor reported last, so that they agree
    // with the notice from the start.
    const bool connected = p19 && p19->probeConnected();
    firmwareButton->setDisabled(connected);
    restartButton->setDisabled(connected);
    if (p19) {
        // The signal's flag is passed on unchanged: connected true greys the button out, false
        // frees it.
        connect(p19.get(), &P19Protocol::probeConnectionChanged, firmwareButton, &QPushButton::setDisabled);
        connect(p19.get(), &P19Protocol::probeConnectionChanged, restartButton, &QPushButton::setDisabled);
    }

    ui->splitter->addWidget(m_notice);
    refreshSummary();
    readSettings();
}

void Orv485DeviceUI::refreshSummary()
{
    // Before createUI there is no table to fill, and without P3 no device to ask.
    if (!isFormBuilt() || !p3) return;
    SummaryRefresh refresh(p3.get());
    QString serial, version;
    const bool haveSerial = refresh.read([&] { return p3->getSerial(serial); });
    const bool haveVersion = refresh.read([&] { return p3->getFWVersion(version); });
    SummaryRows rows;
    // Each row carries the success of its own read; the model comes from devClass() and so counts
    // as read.
    rows.add(QStringLiteral("Model"), true, devClass());
    rows.add(QStringLiteral("Serial no."), haveSerial, serial);
    rows.add(QStringLiteral("FW version"), haveVersion, version);
    refresh.show(ui->device_summary, rows);
}

void Orv485DeviceUI::uploadFirmware()
{
    // exec() returns only when the wizard is closed, so the delete below never takes one still on
    // screen.
    auto *wizard = new UploadFirmwareWizard(this, p3, QStringLiteral("orv485.mfw"), 9, 61440, devClass(), 1, 64);
    wizard->exec();
    delete wizard;
}

void Orv485DeviceUI::probeConnectionChanged(bool connected) { showProbeState(connected); }

void Orv485DeviceUI::showProbeState(bool connected)
{
    const QString model = devClass();
    if (connected) {
        Console::log(DEV_LOG, model + QStringLiteral(": PROBE CONNECTED"));
        if (m_notice)
            m_notice->setText(QStringLiteral(
                "<font color=\"#FF0000\"><b>Probe connected.<br/>Please reconnect the device.</b></font>"));
    } else {
        Console::log(DEV_LOG, model + QStringLiteral(": PROBE DISCONNECTED"));
        if (m_notice) m_notice->setText(QStringLiteral("<font color=\"#FF0000\"><b>Probe disconnected.</b></font>"));
    }
}
