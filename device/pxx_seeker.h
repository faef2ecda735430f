#ifndef ORVANE_DEVICE_PXX_SEEKER_H
#define ORVANE_DEVICE_PXX_SEEKER_H

#include "link/pxx_comm.h"

#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QTimer;

// (name, address) of each Bluetooth instrument an inquiry found. Registered under
// the name "BTDeviceList", so that it travels through queued connections.
typedef QVector<QPair<QString, QString>> BTDeviceList;

// Owns the link library's lifetime and turns its discovery into signals: the
// attached USB instruments and their changes, Bluetooth inquiries, and network
// discovery answers refreshed every 500 ms. Create one, first of all; destroying it
// closes every connection.
//
// deviceUSBListChanged and discoveredBTDevices are emitted on the link library's
// threads: connect them queued. The network signal comes on the seeker's thread.
class PXXSeeker : public QObject {
    Q_OBJECT
public:
    // How the link library is started (tests put in one that fails).
    typedef int (*InitFn)(PXX_wait_fn wait, comm_usb_change_fn usb_change, void *user);

    // Starts the link library; throws std::runtime_error("PXX initialization
    // failed!") when it cannot start.
    explicit PXXSeeker(InitFn init = PXX_init);
    ~PXXSeeker() override;

    // The connection strings of the attached USB instruments (at most 255); empty
    // when the listing fails.
    void listUSBDevices(QStringList &devices) const;
    bool isBTAvailable() const;
    void emitDeviceUSBListChanged();
    // Why network discovery cannot hear answers, once discoverNet() has started
    // it: empty while it listens (or is not started).
    QString netDiscoveryProblem() const;

signals:
    void discoveredBTDevices(BTDeviceList devices, bool done);
    void discoveredNetDevices(QStringList devices);
    void deviceUSBListChanged();

public slots:
    void discoverBT();
    void cancelDiscoverBT() const;
    // Starts the answer receiver and ties the timer to the list refresh; the timer
    // itself is started by setEnabledNetTimer.
    void discoverNet();
    void cancelDiscoverNet() const;
    void settingsChanged(QStringList what);
    void setEnabledNetTimer(bool status);

private slots:
    void updateNetList();

private:
    std::unique_ptr<QTimer> m_net_timer;
    int m_ticks = 0;
    bool m_timer_connected = false;
};

#endif
