#ifndef ORVANE_APP_MAIN_WINDOW_H
#define ORVANE_APP_MAIN_WINDOW_H

#include "app/device_panel.h"
#include "device/pxx_seeker.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>

class AboutDialog;
class ConnectDialog;
class OrvTabWidget;
class PreferencesDialog;
class QLabel;
class Spectrum;
class Ui_MainWindow;
class UpgradeDialog;

// The one window of the program: the instrument seeker (and with it the link
// library), the connection, about, preferences and update dialogs, the tab
// widget with one DevicePanel per connection and any number of spectrum tabs,
// and the console. It remembers the last connected instrument and reconnects it
// at the next start, and reconnects an instrument after its tab restarted it.
//
// The constructor throws std::runtime_error("PXX initialization failed!") when
// the link library cannot start.
class MainWindow : public QMainWindow, public DeviceTabHost {
    Q_OBJECT
public:
    explicit MainWindow(PXXSeeker::InitFn init = PXX_init);
    ~MainWindow() override;

    // Queues a reconnection to `conn` after an instrument restart; the panel
    // whose connection string it is (if any) is the one closed then.
    void onRestartDevice(QString conn);

    void closeDevicePanel(DevicePanel *panel) override;
    void restartDevicePanel(const QString &conn, DevicePanel *panel) override;

    OrvTabWidget *tabWidget() const;
    ConnectDialog *connectDialog() const { return m_connect_dialog; }
    PreferencesDialog *preferencesDialog() const { return m_preferences_dialog; }
    AboutDialog *aboutDialog() const { return m_about_dialog; }
    QLabel *statusLabel() const { return m_status_label; }
    // The connection string that "last usb device" receives at the close.
    const QString &lastDevice() const { return m_last_device; }

    // The version constant, three decimal parts.
    static QString version();
    // The path of the lock file that exists, locked, while the program runs.
    static QString lockFilePath();
    // A connection string as it may be stored: a Bluetooth PIN is left out.
    static QString storableConnString(const QString &conn);
    // A stored connection string made ready to connect again (a Bluetooth
    // string gets the current pairing PIN).
    static QString connectableConnString(const QString &stored);
    // The reconnection delay after a restart, in ms.
    static int restartDelay(const QString &conn);

signals:
    void setStyleSheet(QString style);

public slots:
    void onDisconnectRequest();
    // "Disconnect all": every device tab closes (spectrum tabs stay).
    void onDisconnectAllRequest();

private slots:
    void restartRequired();
    void onConnectRequest();
    void onConnectRequest(QString conn_str, int flags);
    void deviceStatusChanged(int status = 0);
    void deviceTabCloseRequest(int tab_idx);
    void tabSwitch(int idx);
    void panelSpectrum(int index, std::shared_ptr<Spectrum> spectrum);
    void panelSpectrum();
    void reConnect();
    void showConsole(bool status);
    void showActions(bool status);
    void readPermissions();
    void checkVersion();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Reconnection {
        QString conn;
        QPointer<DevicePanel> panel;
    };

    void closeTab(int index);
    void holdLockFile();
    void releaseLockFile();
    void addSpectrumTab(QWidget *page);

    std::shared_ptr<PXXSeeker> m_seeker;
    Ui_MainWindow *m_ui = nullptr;
    QLabel *m_status_label = nullptr;
    QString m_last_device;
    ConnectDialog *m_connect_dialog = nullptr;
    AboutDialog *m_about_dialog = nullptr;
    PreferencesDialog *m_preferences_dialog = nullptr;
    UpgradeDialog *m_upgrade_dialog = nullptr;
    QString m_start_style_sheet;
    qint32 m_spectrum_count = 0;
    QList<Reconnection> m_reconnect_queue;
    int m_lock_fd = -1;
};

#endif
