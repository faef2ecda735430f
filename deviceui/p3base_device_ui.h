#ifndef ORVANE_DEVICEUI_P3BASE_DEVICE_UI_H
#define ORVANE_DEVICEUI_P3BASE_DEVICE_UI_H

#include "deviceui/device_ui.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class DevicePanel;
class DeviceTabHost;
class P3Protocol;
class Protocol;
class QPushButton;
class Ui_DevicePanel;

// The base of every concrete device tab: the instrument's P3Protocol, the shared
// form (app/device_panel.h) and the operations every family wires to its buttons.
//
// A family's tab:
//   - passes the P3Protocol to this constructor and keeps its own protocol;
//   - overrides devClass() (the model name: names the settings group
//     "<model> panel" and appears in log lines) and refreshSummary();
//   - in createUI(): ui->setupUi(this), a layout of QPushButtons in
//     ui->commands_box, its panes after ui->commands_panel in ui->splitter, its
//     pages after "Commands" in ui->tab_widget, then readSettings() and
//     refreshSummary();
//   - calls writeSettings() in its destructor (it does nothing when createUI
//     never ran);
//   - connects "Restart" to restart(), "Refresh" to refreshSummary(), the end of
//     its wizards and dialogs to enableAllActions();
//   - gates the commands its instrument's model lacks with setCommandOffered().
class P3BaseDeviceUI : public DeviceUI {
    Q_OBJECT
public:
    explicit P3BaseDeviceUI(std::shared_ptr<P3Protocol> p3);
    ~P3BaseDeviceUI() override;

    virtual QString devClass() const = 0;

    // The panel that hosts the tab (its parent), or null before createUI.
    DevicePanel *panel() const;
    const std::shared_ptr<P3Protocol> &p3Protocol() const { return p3; }
    Ui_DevicePanel *form() const { return ui; }
    // Whether createUI has built the shared form on the tab.
    bool isFormBuilt() const;
    // The instrument is lost and the panel retired: the tab tells nothing more
    // about it than the failure of what it was doing.
    bool lineLost() const;

    void readSettings();
    void writeSettings();

    // The string a restart reconnects to: the panel's USB, network, serial-port
    // or Bluetooth string (anything else gives an empty string, as no
    // reconnection can reach it); a pending serial number replaces the serial
    // field of a USB string.
    static QString reconnectString(const QString &conn, const QString &pendingSerial);
    // The split without a stored state: a quarter of the width for the first
    // pane, the rest shared by the others.
    static QList<int> defaultSplit(int width, int panes);

public slots:
    // Restarts the instrument and has it reconnected under `serial`.
    void restart(QString serial);
    void restart();
    // Has the instrument reconnected at a new network address (port 4444).
    void updateEthernetIp(QString ip);
    // Closes this tab's connection; the panel goes with it.
    void disconnectDevice();
    virtual void enableAllActions();
    virtual void disableAllActions();

protected slots:
    virtual void refreshSummary() = 0;

protected:
    DeviceTabHost *host() const;
    void setAllActionsEnabled(bool enabled);
    // A command the instrument's model does not offer is disabled, and stays so
    // when enableAllActions() gives the other commands back.
    void setCommandOffered(QPushButton *button, bool offered);
    // The shared tab's form: Restart and Disconnect, Refresh wired to
    // refreshSummary(), the device summary as the only summary page.
    void setupSharedForm();
    // The shared tab's summary: model, serial number, firmware version and clock.
    void fillSharedSummary();
    // The device summary as the only summary page, the summary read, the split
    // restored, and the measurement progress at 0 of 1 ("%p%"), hidden unless
    // `progressShown`.
    void finishForm(bool progressShown);

    Ui_DevicePanel *ui;
    std::shared_ptr<P3Protocol> p3;

private:
    QString m_pending_serial;
    QList<QPointer<QPushButton>> m_not_offered;
};

// The tab of a device type whose family has no tab of its own yet: the shared
// form with the instrument's serial number, firmware version and clock, and
// Restart and Disconnect. It keeps the generation's protocols alive with it.
class GenericDeviceUI : public P3BaseDeviceUI {
    Q_OBJECT
public:
    GenericDeviceUI(const QString &model, std::shared_ptr<P3Protocol> p3,
                    std::vector<std::shared_ptr<Protocol>> protocols);
    ~GenericDeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override { return m_model; }

    const std::vector<std::shared_ptr<Protocol>> &protocols() const { return m_protocols; }

protected slots:
    void refreshSummary() override;

private:
    QString m_model;
    std::vector<std::shared_ptr<Protocol>> m_protocols;
};

#endif
