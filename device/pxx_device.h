#ifndef ORVANE_DEVICE_PXX_DEVICE_H
#define ORVANE_DEVICE_PXX_DEVICE_H

#include <QEvent>
#include <QObject>
#include <QString>
#include <QVariant>

#include <deque>
#include <memory>
#include <vector>

class Protocol;
class QThread;

// One record from an instrument's event, posted by a protocol's event handler on
// the connection thread to the PXXDevice, which hands it to its protocols on the
// GUI thread. The variant holds a std::shared_ptr to the record under its
// registered meta type.
class PXXDeviceEvent : public QEvent {
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1001);

    PXXDeviceEvent(int protocolType, const QVariant &data);
    PXXDeviceEvent(const PXXDeviceEvent &other);
    PXXDeviceEvent &operator=(const PXXDeviceEvent &other);
    ~PXXDeviceEvent() override;

    int protocolType() const { return m_protocol_type; }
    QVariant &data() { return m_data; }
    const QVariant &data() const { return m_data; }

private:
    int m_protocol_type;
    QVariant m_data;
};

// The Qt side of one instrument connection. Create it on the GUI thread; it opens
// the connection, learns the device type, keeps the protocols bound to the
// connection and hands them the instrument's events in arrival order.
//
// The link library reports on the connection thread; there the device only posts.
// Everything it does with its fields and protocols, and every signal, happens on
// the GUI thread. A device serves one connection.
class PXXDevice : public QObject {
    Q_OBJECT
public:
    PXXDevice();
    ~PXXDevice() override;

    // Starts connecting; false when the link library refuses the string (or a
    // connection is already held). Identification and the signals follow.
    bool connect(const QString &connString);
    // Closes the connection when one is held; the state is reset when the device
    // reports disconnected().
    void disconnect();

    int type() const { return m_type; }
    int connId() const { return m_conn_id; }
    const QString &connString() const { return m_conn_string; }
    // "Unknown" before any connection string was stored, the instrument id of the
    // string while connected, empty after the connection ended.
    QString name() const;
    // The instrument id of a connection string (what name() gives while it is held).
    static QString nameOf(const QString &connString);
    // The string as logs and the console may show it: a Bluetooth PIN masked.
    static QString maskedConnString(const QString &connString);
    // Why the last connection did not open, as the link library said it; empty
    // when it gave no reason.
    const QString &openError() const { return m_open_error; }

    // Binds the protocol to this connection: false before identification, after
    // the connection ended, or for a protocol already registered.
    bool registerProtocol(std::shared_ptr<Protocol> protocol);
    // The registered protocols, in registration order.
    const std::vector<std::shared_ptr<Protocol>> &protocols() const { return m_protocols; }

    // The idle thread handed to every protocol in bind (workers live there).
    QThread *deviceThread() const { return m_thread; }

    bool event(QEvent *e) override;

signals:
    void connected();
    void connectionError();
    void disconnected();

public slots:
    int onConnected(int type);
    int onConnectionError(const QString &reason = QString());
    int onDisconnected();

private:
    Q_INVOKABLE void deliverQueued();
    void finishDisconnection();
    void stopThread();
    void printState(const char *what) const;

    int m_type = 0;
    int m_conn_id = -1;
    QString m_conn_string;
    QString m_open_error;
    std::vector<std::shared_ptr<Protocol>> m_protocols;
    std::deque<PXXDeviceEvent> m_queue;
    bool m_draining = false;
    bool m_disconnect_pending = false;
    QThread *m_thread = nullptr;
};

#endif
