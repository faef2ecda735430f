#include "deviceui/p3base_device_ui.h"

#include "app/console.h"
#include "app/device_panel.h"
#include "device/p3_protocol.h"
#include "device/pxx_device.h"
#include "deviceui/summary_refresh.h"
#include "link/pxx_comm.h"
#include "spectrum/program_settings.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

const int kSerialPos = 5; // after "USBF/"
const int kSerialLen = 8;

} // namespace

P3BaseDeviceUI::P3BaseDeviceUI(std::shared_ptr<P3Protocol> protocol)
    : ui(new Ui_DevicePanel()), p3(std::move(protocol))
{
}

P3BaseDeviceUI::~P3BaseDeviceUI()
{
    // The widgets go with the tab; only the holder is ours.
    delete ui;
    ui = nullptr;
}

DevicePanel *P3BaseDeviceUI::panel() const { return qobject_cast<DevicePanel *>(parent()); }

bool P3BaseDeviceUI::isFormBuilt() const { return ui && ui->splitter; }

bool P3BaseDeviceUI::lineLost() const
{
    const DevicePanel *p = panel();
    return p && p->retired();
}

DeviceTabHost *P3BaseDeviceUI::host() const
{
    for (QObject *o = parent(); o; o = o->parent()) {
        if (auto *h = dynamic_cast<DeviceTabHost *>(o)) return h;
    }
    return nullptr;
}

QString P3BaseDeviceUI::reconnectString(const QString &conn, const QString &pendingSerial)
{
    QString s;
    // A serial port keeps its path across a restart; a Bluetooth device its
    // address (the host pairs it again).
    for (const char *prefix : {"USB", "NET", "USRT", "BLTH"}) {
        if (conn.startsWith(QLatin1String(prefix))) s = conn;
    }
    // Only a USB string carries the serial number; a network string names the
    // instrument by its address, which a new serial number does not change.
    if (!pendingSerial.isEmpty() && s.startsWith(QLatin1String("USB")))
        s.replace(kSerialPos, kSerialLen, pendingSerial);
    return s;
}

void P3BaseDeviceUI::restart(QString serial)
{
    m_pending_serial = serial;
    restart();
}

void P3BaseDeviceUI::restart()
{
    DevicePanel *p = panel();
    const QString s = reconnectString(p ? p->connString() : QString(), m_pending_serial);
    m_pending_serial.clear();

    const bool ok = p3 && p3->restart();
    Console::log(DEV_LOG, QStringLiteral("Restart device: ") + (ok ? QStringLiteral("OK") : QStringLiteral("FAILED")));
    if (lineLost()) return;
    if (s.isEmpty())
        Console::log(DEV_LOG, QStringLiteral("Restart device: this connection cannot be reconnected; connect the "
                                             "instrument again from the connection dialog when it is back."));
    else
        Console::log(DEV_LOG, QStringLiteral("Restart device: ") + Console::escape(PXXDevice::maskedConnString(s)));
    if (DeviceTabHost *h = host()) h->restartDevicePanel(s, p);
}

void P3BaseDeviceUI::updateEthernetIp(QString ip)
{
    char conn[COMM_CONN_STRING_SIZE] = {};
    const QByteArray address = ip.toUtf8();
    if (PXX_make_net_conn_string(conn, address.constData(), 4444) != 0) {
        Console::log(DEV_LOG, QStringLiteral("Cannot reconnect to network address '") + Console::escape(ip) +
                                  QStringLiteral("'."));
        return;
    }
    if (DeviceTabHost *h = host()) h->restartDevicePanel(QString::fromUtf8(conn), panel());
}

void P3BaseDeviceUI::disconnectDevice()
{
    DevicePanel *p = panel();
    if (DeviceTabHost *h = host()) h->closeDevicePanel(p);
    else if (p) p->disconnectDevice();
}

void P3BaseDeviceUI::setAllActionsEnabled(bool enabled)
{
    if (!ui || !ui->commands_box) return;
    QLayout *layout = ui->commands_box->layout();
    if (!layout) return;
    for (int i = 0; i < layout->count(); ++i) {
        auto *button = qobject_cast<QPushButton *>(layout->itemAt(i)->widget());
        if (button) button->setEnabled(enabled && !m_not_offered.contains(button));
    }
}

void P3BaseDeviceUI::setCommandOffered(QPushButton *button, bool offered)
{
    if (!button) return;
    m_not_offered.removeAll(button);
    if (!offered) m_not_offered.append(button);
    button->setEnabled(offered);
}

void P3BaseDeviceUI::setupSharedForm()
{
    ui->setupUi(this);
    auto *grid = new QGridLayout(ui->commands_box);
    auto *restartButton = new QPushButton(tr("Restart"), ui->commands_box);
    auto *disconnectButton = new QPushButton(tr("Disconnect"), ui->commands_box);
    grid->addWidget(restartButton, 0, 0);
    grid->addWidget(disconnectButton, 0, 1);
    connect(restartButton, &QPushButton::clicked, this, [this] { restart(); });
    connect(disconnectButton, &QPushButton::clicked, this, &P3BaseDeviceUI::disconnectDevice);
    connect(ui->refresh_button, &QPushButton::clicked, this, [this] { refreshSummary(); });
    ui->summary_tab_widget->removeTab(1);
}

void P3BaseDeviceUI::finishForm(bool progressShown)
{
    ui->summary_tab_widget->removeTab(1);
    refreshSummary();
    readSettings();

    ui->meas_progress->setValue(0);
    ui->meas_progress->setMaximum(1);
    ui->meas_progress->setFormat(QStringLiteral("%p%"));
    if (!progressShown) ui->meas_progress->hide();
}

void P3BaseDeviceUI::fillSharedSummary()
{
    if (!isFormBuilt() || !p3) return;
    SummaryRefresh refresh(p3.get());
    QString serial, version;
    QDateTime time;
    const bool haveSerial = refresh.read([&] { return p3->getSerial(serial); });
    const bool haveVersion = refresh.read([&] { return p3->getFWVersion(version); });
    const bool haveTime = refresh.read([&] { return p3->getTime(time); });
    SummaryRows rows;
    rows.add(tr("Model"), true, devClass());
    rows.add(tr("Serial number"), haveSerial, serial);
    rows.add(tr("Firmware version"), haveVersion, version);
    rows.add(tr("Device time"), haveTime, time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    refresh.show(ui->device_summary, rows);
}

void P3BaseDeviceUI::enableAllActions() { setAllActionsEnabled(true); }

void P3BaseDeviceUI::disableAllActions() { setAllActionsEnabled(false); }

QList<int> P3BaseDeviceUI::defaultSplit(int width, int panes)
{
    QList<int> sizes;
    if (panes <= 0) return sizes;
    const double w = width;
    sizes.append(static_cast<int>(w * 0.25));
    for (int i = 1; i < panes; ++i) sizes.append(static_cast<int>(w * (0.75 / (panes - 1))));
    return sizes;
}

void P3BaseDeviceUI::readSettings()
{
    if (!isFormBuilt()) return;
    ProgramSettings settings;
    settings.beginGroup(devClass() + QStringLiteral(" panel"));
    if (settings.contains(QStringLiteral("splitter"))) {
        ui->splitter->restoreState(settings.value(QStringLiteral("splitter")).toByteArray());
    } else {
        const int n = ui->splitter->sizes().size();
        if (n > 0) ui->splitter->setSizes(defaultSplit(ui->splitter->width(), n));
    }
    settings.endGroup();
}

void P3BaseDeviceUI::writeSettings()
{
    // A tab the factory gave up on never had a form.
    if (!isFormBuilt()) return;
    ProgramSettings settings;
    settings.beginGroup(devClass() + QStringLiteral(" panel"));
    settings.setValue(QStringLiteral("splitter"), ui->splitter->saveState());
    settings.endGroup();
}

GenericDeviceUI::GenericDeviceUI(const QString &model, std::shared_ptr<P3Protocol> protocol,
                                 std::vector<std::shared_ptr<Protocol>> protocols)
    : P3BaseDeviceUI(std::move(protocol)), m_model(model), m_protocols(std::move(protocols))
{
}

GenericDeviceUI::~GenericDeviceUI() = default;

void GenericDeviceUI::createUI(DevicePanel &)
{
    setupSharedForm();
    refreshSummary();
}

void GenericDeviceUI::refreshSummary() { fillSharedSummary(); }
