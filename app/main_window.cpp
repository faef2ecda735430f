#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/configuration_widget.h"
#include "app/connect_dialog.h"
#include "app/console.h"
#include "app/orv_tab_widget.h"
#include "app/passphrase.h"
#include "app/preferences_dialog.h"
#include "app/upgrade_dialog.h"
#include "app/version.h"
#include "app/window_placement.h"
#include "device/pxx_device.h"
#include "device/spectrum.h"
#include "link/comm.h"
#include "link/pxx_comm.h"
#include "spectrum/program_settings.h"
#include "spectrum/spectrum_panel.h"

#include "ui_main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const char *const kGroup = "MainWindow";
const char *const kLastDevice = "last usb device";
const int kNextReconnectMs = 1700;
const char *const kBtPinKey = "Bluetooth/DefaultPin";
const char *const kDefaultBtPin = "9305";

} // namespace

MainWindow::MainWindow(PXXSeeker::InitFn init)
{
    // Throws when the link library cannot start; nothing else exists yet.
    m_seeker = std::make_shared<PXXSeeker>(init);
    // The pairing PIN is the installation's, not the program's.
    PXX_set_default_bt_pin(ProgramSettings()
                               .value(QLatin1String(kBtPinKey), QLatin1String(kDefaultBtPin))
                               .toString()
                               .toLatin1()
                               .constData());

    // Every window the program opens lies on the screen.
    qApp->installEventFilter(new WindowPlacement(this));

    m_ui = new Ui_MainWindow();
    m_status_label = new QLabel(tr("No device connected"));

    m_connect_dialog = new ConnectDialog(m_seeker, this);
    m_about_dialog = new AboutDialog(this);
    m_preferences_dialog = new PreferencesDialog(this);
    m_upgrade_dialog = new UpgradeDialog(nullptr);

    holdLockFile();
    readPermissions();

    m_ui->setupUi(this);
    m_ui->action_disconnect->setEnabled(false);
    m_start_style_sheet = m_ui->custom_tab->styleSheet();

    setWindowTitle(QStringLiteral("Orvane v") + version());
    statusBar()->addPermanentWidget(m_status_label);

    connect(m_ui->action_spectrum, &QAction::triggered, this, qOverload<>(&MainWindow::panelSpectrum));
    connect(m_ui->action_connect, &QAction::triggered, m_connect_dialog, &QDialog::exec);
    connect(m_ui->action_disconnect, &QAction::triggered, this, &MainWindow::onDisconnectRequest);
    connect(m_ui->action_disconnect_all, &QAction::triggered, this, &MainWindow::onDisconnectAllRequest);
    // Offered while there is a device tab to close.
    m_ui->action_disconnect_all->setEnabled(false);
    connect(m_ui->custom_tab, &OrvTabWidget::pagesChanged, this, [this] {
        OrvTabWidget *tabs = tabWidget();
        bool devices = false;
        for (int i = 0; i < tabs->count() && !devices; ++i) devices = qobject_cast<DevicePanel *>(tabs->widget(i));
        m_ui->action_disconnect_all->setEnabled(devices);
    });
    connect(m_ui->action_quit, &QAction::triggered, this, &QWidget::close);
    connect(m_ui->action_about, &QAction::triggered, m_about_dialog, &QDialog::exec);
    connect(m_ui->action_preferences, &QAction::triggered, m_preferences_dialog, &QDialog::exec);
    m_ui->action_preferences->setEnabled(true);
    connect(m_ui->custom_tab, &QTabWidget::currentChanged, this, &MainWindow::tabSwitch);
    connect(m_ui->custom_tab, &QTabWidget::tabCloseRequested, this, &MainWindow::deviceTabCloseRequest);
    connect(m_connect_dialog, &QDialog::accepted, this, qOverload<>(&MainWindow::onConnectRequest),
            Qt::QueuedConnection);
    connect(this, &MainWindow::setStyleSheet, m_ui->custom_tab, &QWidget::setStyleSheet, Qt::QueuedConnection);
    connect(m_ui->custom_tab, &OrvTabWidget::createSpectrum, this,
            qOverload<int, std::shared_ptr<Spectrum>>(&MainWindow::panelSpectrum));

    ProgramSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    resize(settings.value(QStringLiteral("size"), size()).toSize());
    move(settings.value(QStringLiteral("pos"), pos()).toPoint());
    // A taller window gives its height to the tabs; the console keeps its lines.
    m_ui->splitter->setStretchFactor(m_ui->splitter->indexOf(m_ui->console), 0);
    if (settings.contains(QStringLiteral("splitter")))
        m_ui->splitter->restoreState(settings.value(QStringLiteral("splitter")).toByteArray());
    else
        m_ui->splitter->setSizes({400, 50});
    m_last_device = settings.value(QLatin1String(kLastDevice), QString()).toString();
    settings.endGroup();

    Console::create(m_ui->console);
    Console::addLevel(QStringLiteral("MAIN"), Console::RED, Console::BOLD);
    Console::addLevel(QStringLiteral("DEVICES"), Console::BLUE, Console::PLAIN);
    Console::addLevel(QStringLiteral("LIN"), Console::GREEN, Console::PLAIN);
    Console::log("MAIN", QStringLiteral("--- Maltrove console, version: ") + version() + QStringLiteral(" ---\n"));
    QString scaleNote;
    ConfigurationWidget::startScaleFactor(&scaleNote);
    if (!scaleNote.isEmpty()) Console::log("MAIN", Console::escape(scaleNote));

    // The string comes back only when that instrument connects again.
    if (!m_last_device.isEmpty()) {
        const QString last = connectableConnString(m_last_device);
        m_last_device.clear();
        onConnectRequest(last, 0);
    }

    connect(m_about_dialog, &AboutDialog::restartRequired, this, &MainWindow::restartRequired);
    connect(m_upgrade_dialog, &UpgradeDialog::restartRequired, this, &MainWindow::restartRequired);

    QTimer::singleShot(2000, this, &MainWindow::checkVersion);
}

MainWindow::~MainWindow()
{
    // The pages go with the window's children, after this object is gone.
    OrvTabWidget *tabs = tabWidget();
    for (int i = 0; i < tabs->count(); ++i) tabs->widget(i)->disconnect(this);
    tabs->disconnect(this);
    // The update dialog has no parent.
    delete m_upgrade_dialog;
    m_upgrade_dialog = nullptr;
    delete m_ui;
    m_ui = nullptr;
    // The connection dialog, the first child, holds the last reference to the
    // seeker: the link library ends before the panels go.
    m_seeker.reset();
    releaseLockFile();
}

QString MainWindow::version() { return QString::fromLatin1(orvaneVersion()); }

OrvTabWidget *MainWindow::tabWidget() const { return m_ui ? m_ui->custom_tab : nullptr; }

QString MainWindow::lockFilePath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + QStringLiteral("/Orvane_Mutex");
}

// The external updater waits until nobody holds the lock. Every running copy
// holds it shared; a second copy starts normally.
void MainWindow::holdLockFile()
{
    const QString path = lockFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_lock_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock_fd >= 0 && ::flock(m_lock_fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(m_lock_fd);
        m_lock_fd = -1;
    }
}

void MainWindow::releaseLockFile()
{
    if (m_lock_fd < 0) return;
    // The last copy to leave removes the file, so it exists while one runs.
    if (::flock(m_lock_fd, LOCK_EX | LOCK_NB) == 0) ::unlink(QFile::encodeName(lockFilePath()).constData());
    ::close(m_lock_fd);
    m_lock_fd = -1;
}

QString MainWindow::storableConnString(const QString &conn)
{
    if (!conn.startsWith(QLatin1String("BLTH"))) return conn;
    return PXXDevice::maskedConnString(conn);
}

QString MainWindow::connectableConnString(const QString &stored)
{
    if (!stored.startsWith(QLatin1String("BLTH"))) return stored;
    // "BLTH", address, channel, PIN, time-out, class, name: rebuilt with the
    // pairing PIN of this installation.
    const QStringList f = stored.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (f.size() < 7) return QString();
    char out[COMM_CONN_STRING_SIZE] = {};
    const QByteArray address = f[1].toUtf8(), name = f.mid(6).join(QLatin1Char('/')).toUtf8();
    if (PXX_make_bt_conn_string(out, address.constData(), name.constData()) != 0) return QString();
    return QString::fromUtf8(out);
}

int MainWindow::restartDelay(const QString &conn)
{
    const QStringList f = conn.split(QLatin1Char('/'));
    if (f.value(0).contains(QLatin1String("NETW"))) return 2000;
    const QString second = f.value(1);
    if (second.contains(QLatin1Char('B')) || second.contains(QLatin1Char('C'))) return 15000;
    return 1700;
}

void MainWindow::readPermissions() { Passphrase::restoreMode(); }

void MainWindow::checkVersion()
{
    if (ProgramSettings().value(QStringLiteral("Application/AutoUpdate"), 0).toInt() == 0) return;
    m_upgrade_dialog->setHide(true);
    m_upgrade_dialog->execute();
}

void MainWindow::restartRequired() { close(); }

void MainWindow::onConnectRequest() { onConnectRequest(m_connect_dialog->connectionString(), 0); }

void MainWindow::onConnectRequest(QString conn_str, int flags)
{
    // Tabs, log folders and restarts know an instrument by its name: a second one
    // of the same name (another port of the same address) is not opened at all,
    // so the first one stays as it is.
    const QString name = PXXDevice::nameOf(conn_str);
    OrvTabWidget *tabs = tabWidget();
    for (int i = 0; i < tabs->count() && !name.isEmpty(); ++i) {
        auto *other = qobject_cast<DevicePanel *>(tabs->widget(i));
        if (other && other->name() == name) {
            Console::log("MAIN", QStringLiteral("Device '") + Console::escape(name) +
                                     QStringLiteral("': a device of that name is already connected; ") +
                                     Console::escape(storableConnString(conn_str)) +
                                     QStringLiteral(" is not connected.\n"));
            return;
        }
    }
    auto *panel = new DevicePanel();
    connect(panel, &DevicePanel::statusChanged, this, &MainWindow::deviceStatusChanged);
    if (!panel->init(conn_str, DevicePanel::Flags(flags))) {
        delete panel;
        return;
    }
    tabs->addTab(panel, panel->name());
}

void MainWindow::deviceStatusChanged(int)
{
    int connected = 0, connecting = 0;
    OrvTabWidget *tabs = tabWidget();
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        auto *panel = qobject_cast<DevicePanel *>(tabs->widget(i));
        if (!panel) continue;
        if (panel->status() == DevicePanel::CONNECTING) ++connecting;
        if (panel->status() == DevicePanel::CONNECTED) {
            ++connected;
            m_last_device = panel->connString();
        }
    }
    if (connected == 0 && connecting == 0) {
        m_status_label->setText(tr("No device connected."));
        return;
    }
    auto part = [](int n, const char *what) {
        return QStringLiteral("<b>%1</b> device%2%3. ").arg(n).arg(n > 1 ? QStringLiteral("s ") : QStringLiteral(" "),
                                                               QLatin1String(what));
    };
    QString text;
    if (connected > 0) text += part(connected, "connected");
    if (connecting > 0) text += part(connecting, "connecting");
    m_status_label->setText(text);
}

void MainWindow::closeTab(int index)
{
    OrvTabWidget *tabs = tabWidget();
    QWidget *page = tabs->widget(index);
    if (!page) return;
    tabs->removeTab(index);
    if (auto *panel = qobject_cast<DevicePanel *>(page)) {
        panel->disconnectDevice();
        deviceStatusChanged();
        // Its tab may be the caller (its Disconnect, a restart) or wait in a window.
        panel->hide();
        panel->retire();
        return;
    }
    page->deleteLater();
}

void MainWindow::onDisconnectRequest() { closeTab(tabWidget()->currentIndex()); }

void MainWindow::onDisconnectAllRequest()
{
    // Each device tab closes as its own Disconnect closes it; spectrum tabs stay.
    OrvTabWidget *tabs = tabWidget();
    for (int i = tabs->count() - 1; i >= 0; --i)
        if (qobject_cast<DevicePanel *>(tabs->widget(i))) closeTab(i);
}

void MainWindow::deviceTabCloseRequest(int tab_idx) { closeTab(tab_idx); }

void MainWindow::closeDevicePanel(DevicePanel *panel)
{
    if (!panel) return;
    const int index = tabWidget()->indexOf(panel);
    if (index >= 0) closeTab(index);
    else panel->disconnectDevice();
}

void MainWindow::tabSwitch(int idx)
{
    OrvTabWidget *tabs = tabWidget();
    m_ui->action_disconnect->setEnabled(idx != -1 && qobject_cast<DevicePanel *>(tabs->widget(idx)));
    emit setStyleSheet(tabs->count() > 0 ? QString() : m_start_style_sheet);
}

void MainWindow::onRestartDevice(QString conn)
{
    DevicePanel *own = nullptr;
    OrvTabWidget *tabs = tabWidget();
    for (int i = 0; i < tabs->count() && !own; ++i) {
        auto *panel = qobject_cast<DevicePanel *>(tabs->widget(i));
        if (panel && !conn.isEmpty() && panel->connString() == conn) own = panel;
    }
    restartDevicePanel(conn, own);
}

void MainWindow::restartDevicePanel(const QString &conn, DevicePanel *panel)
{
    // A Bluetooth string pairs again with this installation's PIN.
    const QString again = connectableConnString(conn);
    m_reconnect_queue.append({again, panel});
    QTimer::singleShot(restartDelay(again), this, &MainWindow::reConnect);
}

void MainWindow::reConnect()
{
    if (m_reconnect_queue.isEmpty()) return;
    const Reconnection next = m_reconnect_queue.first();
    // Only the restarted instrument's own tab; if its connection already ended,
    // its panel is gone and nothing is closed.
    if (next.panel) {
        const int index = tabWidget()->indexOf(next.panel);
        if (index >= 0) closeTab(index);
    }
    // An empty string stands for an instrument that cannot be reached again this
    // way; its tab said so.
    if (!next.conn.isEmpty()) onConnectRequest(next.conn, 0);
    m_reconnect_queue.removeFirst();
    if (!m_reconnect_queue.isEmpty()) QTimer::singleShot(kNextReconnectMs, this, &MainWindow::reConnect);
}

void MainWindow::addSpectrumTab(QWidget *page)
{
    ++m_spectrum_count;
    tabWidget()->addTab(page, QStringLiteral("Spectrum_%1").arg(m_spectrum_count));
}

void MainWindow::panelSpectrum() { addSpectrumTab(new SpectrumPanel(-1, nullptr)); }

void MainWindow::panelSpectrum(int index, std::shared_ptr<Spectrum> spectrum)
{
    addSpectrumTab(new SpectrumPanel(index, std::move(spectrum)));
}

void MainWindow::showConsole(bool status) { m_ui->console->setVisible(status); }

void MainWindow::showActions(bool)
{
    m_ui->toolBar->removeAction(m_ui->action_preferences);
    m_ui->toolBar->removeAction(m_ui->action_spectrum);
    m_ui->toolBar->insertAction(m_ui->action_about, m_ui->action_preferences);
    m_ui->toolBar->insertAction(m_ui->action_about, m_ui->action_spectrum);
    m_ui->menuProgram->removeAction(m_ui->action_preferences);
    m_ui->menuProgram->insertAction(m_ui->action_about, m_ui->action_preferences);
    m_ui->menuDevice->addAction(m_ui->action_virtualize);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    ProgramSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    settings.setValue(QStringLiteral("size"), size());
    settings.setValue(QStringLiteral("pos"), pos());
    settings.setValue(QStringLiteral("splitter"), m_ui->splitter->saveState());
    settings.setValue(QLatin1String(kLastDevice), storableConnString(m_last_device));
    settings.endGroup();
    event->accept();
}
