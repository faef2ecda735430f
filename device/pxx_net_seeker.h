#ifndef ORVANE_DEVICE_PXX_NET_SEEKER_H
#define ORVANE_DEVICE_PXX_NET_SEEKER_H

#include <QAbstractSocket>
#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>

class QTcpSocket;

// Device key -> address text, as a network host lists the instruments it serves.
// (Qt knows the type already; the constructor registers the name.)
typedef QHash<QString, QString> VirtualDeviceList;

// Asks one network host over TCP for the instruments it serves: sends "list" and a
// zero byte, reads a 16-bit big-endian length and that many bytes of text holding
// space-separated "key|value" entries, and reports them once.
class PXXNetSeeker : public QObject {
    Q_OBJECT
public:
    PXXNetSeeker(const QString &host, quint16 port, QObject *parent = nullptr);
    ~PXXNetSeeker() override;

    // The entries of one answer text (up to its first zero byte); a repeated key
    // keeps its last value, an entry without "|" an empty one.
    static VirtualDeviceList parseDeviceList(const QByteArray &answer);

signals:
    void devicesFound(QString host, VirtualDeviceList dev_addrs);

public slots:
    void seekForDevices();

private slots:
    void connected();
    void connectionError(QAbstractSocket::SocketError error);
    void readDeviceList();

private:
    VirtualDeviceList m_devices;
    QTcpSocket *m_socket;
    QString m_host;
    quint16 m_port;
    quint16 m_expected = 0;
};

#endif
