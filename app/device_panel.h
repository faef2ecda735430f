#ifndef ORVANE_APP_DEVICE_PANEL_H
#define ORVANE_APP_DEVICE_PANEL_H

#include "app/log_dir.h"

#include <QFlags>
#include <QString>
#include <QWidget>

class DeviceUI;
class DevicePanel;
class PXXDevice;
class QGridLayout;
class QGroupBox;
class QAbstractButton;
class QHBoxLayout;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QVBoxLayout;

// The form every device tab is built on: setupUi(tab) builds the tree of
// device_panel.ui on the tab, with `commands_box` in a scroll area of its own
// beside the summary (the summary has the column's whole height, and the buttons
// scroll on a low window). A tab then gives `commands_box` (left without a layout) a
// layout of its command buttons, fills the two summary lists, may
// remove the "Spectrum" summary page and adds its own pages to `tab_widget`
// after "Commands" and its own panes to `splitter` after `commands_panel`.
// The pointers are null until setupUi ran; the widgets belong to the tab.
// The button Escape presses on `box`: a box made by QMessageBox's static functions
// has no escape button of its own, and picking the first of its buttons would answer
// Yes to a question; nullptr when none of its buttons says no.
QAbstractButton *escapeAnswer(QMessageBox *box);

class Ui_DevicePanel {
public:
    // A summary list widens to show its names whole and its values whole up to
    // this many average characters (a longer value scrolls sideways).
    static constexpr int kSummaryWidthChars = 38;

    QVBoxLayout *verticalLayout = nullptr;
    QTabWidget *tab_widget = nullptr;
    QWidget *base_tab = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QSplitter *splitter = nullptr;
    QWidget *commands_panel = nullptr;
    QGridLayout *gridLayout = nullptr;
    QGroupBox *commands_box = nullptr;
    QTabWidget *summary_tab_widget = nullptr;
    QWidget *dev_summary_tab = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QGroupBox *summary_box = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QTreeWidget *device_summary = nullptr;
    QPushButton *refresh_button = nullptr;
    QWidget *spect_summary_tab = nullptr;
    QVBoxLayout *verticalLayout_6 = nullptr;
    QGroupBox *groupBox = nullptr;
    QVBoxLayout *verticalLayout_5 = nullptr;
    QTreeWidget *spectrum_summary = nullptr;
    QProgressBar *meas_progress = nullptr;

    // Also connects the form widget's on_<object>_<signal> slots by name.
    void setupUi(QWidget *form);
    void retranslateUi(QWidget *form);
};

// What device tabs ask of the window that holds their panels. The main window
// implements it; tabs find it by walking up their parent chain.
class DeviceTabHost {
public:
    virtual ~DeviceTabHost() = default;
    // Closes the panel's page and disconnects its instrument.
    virtual void closeDevicePanel(DevicePanel *panel) = 0;
    // The instrument of `panel` was told to restart: after the restart delay
    // that panel (if it still exists) is closed and `conn` connected again.
    virtual void restartDevicePanel(const QString &conn, DevicePanel *panel) = 0;
};

// One page of the main tab widget: owns the PXXDevice of one connection, reports
// how it stands and, once the instrument is identified, hosts the device tab the
// factory builds for its type. It goes when the connection fails, and when a
// connection whose tab it hosts ends.
//
// A panel is never deleted while code of its tab may be on the stack: an end of
// the connection usually arrives inside a window, wizard or read loop the tab
// runs. retire() closes the panel's open modal windows (their operation then sees
// its device calls fail and tells it) and the panel is deleted once control is
// back in the outermost event loop with no window of its own open and no pump
// running (PXXWait::pump). Tab code may therefore use `this` until its slot
// returns, whatever the line does meanwhile.
class DevicePanel : public QWidget, public LogDirOwner {
    Q_OBJECT
public:
    enum Flag {
        BuildDeviceUI = 0x0, // the factory's tab once connected
        NoDeviceUI = 0x1,    // connect only
    };
    Q_DECLARE_FLAGS(Flags, Flag)

    // Connection status.
    enum Status { CONNECTING = 0, CONNECTED = 1, NOT_CONNECTED = 2 };

    DevicePanel();
    ~DevicePanel() override;

    // Starts connecting; false when the link library refuses the string.
    bool init(const QString &conn_str, Flags flags = Flags());
    // Disconnects a connected instrument; does nothing in any other status.
    void disconnectDevice();
    // Closes the panel's modal windows and deletes the panel as soon as that is
    // safe (see above). Idempotent; a retired panel stays until then.
    void retire();
    bool retired() const { return m_retired; }

    // The instrument id of the connection string: "Unknown" before any
    // connection, empty after it ended.
    QString name() const override;
    // The name the panel had while connected, kept after the end (texts about
    // the instrument name it so).
    const QString &connectedName() const { return m_connected_name; }
    const QString &connString() const;
    int status() const { return m_status; }

    PXXDevice *device() const { return m_device; }
    DeviceUI *deviceUI() const { return m_device_ui; }

    // How often the window ownership has looked for the panel of an object (a
    // window shown, a retired panel's windows): never once per event delivered.
    static quint64 ownershipLookups();

signals:
    void statusChanged(int status);

private slots:
    void deviceConnected();
    void deviceConnectionError();
    void deviceDisconnected();

private:
    void setStatus(int status);
    // The DISCONNECTED line.
    void logEnd();

    PXXDevice *m_device = nullptr;
    DeviceUI *m_device_ui = nullptr;
    int m_status = NOT_CONNECTED;
    Flags m_flags;
    // The name while connected: the device clears its string before it reports
    // the end, and the DISCONNECTED line names the same instrument.
    QString m_connected_name;
    // The link library took the string: the connection's end is told.
    bool m_started = false;
    bool m_end_logged = false;
    bool m_retired = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DevicePanel::Flags)

#endif
