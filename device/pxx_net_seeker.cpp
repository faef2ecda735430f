/*
 * Fetches a host's device list in one exchange: seekForDevices opens the socket, connected sends
 * the request, and readDeviceList collects the answer over as many readyRead signals as it takes,
 * emits the parsed list and drops the connection. m_expected carries the state between those
 * calls, 0 meaning that the length has not been read yet.
 */
#include "device/pxx_net_seeker.h"

#include <QTcpSocket>

#include <cstdio>

PXXNetSeeker::PXXNetSeeker(const QString &host, quint16 port, QObject *parent)
    : QObject(parent), m_socket(new QTcpSocket(this)), m_host(host), m_port(port)
{
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    qRegisterMetaType<VirtualDeviceList>("VirtualDeviceList");
    QObject::connect(m_socket, &QTcpSocket::readyRead, this, &PXXNetSeeker::readDeviceList, Qt::DirectConnection);
    QObject::connect(m_socket, &QTcpSocket::connected, this, &PXXNetSeeker::connected, Qt::DirectConnection);
    QObject::connect(m_socket, &QAbstractSocket::errorOccurred, this, &PXXNetSeeker::connectionError,
                     Qt::DirectConnection);
}

PXXNetSeeker::~PXXNetSeeker() = default;

void PXXNetSeeker::seekForDevices()
{
    // Clearing the length and aborting the socket let a new seek replace an unfinished one: a
    // left-over length would make the new answer's two length bytes count as text.
    m_expected = 0;
    m_socket->abort();
    m_socket->connectToHost(m_host, m_port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void PXXNetSeeker::connected()
{
    static const char request[] = {'l', 'i', 's', 't', 0};
    m_socket->write(request, sizeof request);
}

void PXXNetSeeker::connectionError(QAbstractSocket::SocketError error)
{
    std::printf("Net seeker error %d\n", int(error));
    std::fflush(stdout);
}

void PXXNetSeeker::readDeviceList()
{
    if (m_expected == 0) {
        if (m_socket->bytesAvailable() < 2) return;
        uchar len[2];
        if (m_socket->read(reinterpret_cast<char *>(len), 2) != 2) {
            m_socket->abort();
            return;
        }
        // High byte first: 0x01 0x2C gives 300. The value is kept, so a later call skips the
        // prefix and waits for the rest.
        m_expected = quint16(len[0] << 8 | len[1]);
    }
    if (m_socket->bytesAvailable() < m_expected) return;
    QByteArray answer = m_socket->read(m_expected);
    if (answer.size() < m_expected) {
        m_socket->abort();
        return;
    }
    m_devices = parseDeviceList(answer);
    emit devicesFound(m_host, m_devices);
    m_socket->abort();
}

VirtualDeviceList PXXNetSeeker::parseDeviceList(const QByteArray &answer)
{
    int end = answer.indexOf('\0');
    QString text = QString::fromLatin1(answer.constData(), end < 0 ? answer.size() : end);
    VirtualDeviceList list;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QStringList kv = part.split(QLatin1Char('|'), Qt::KeepEmptyParts);
        if (kv.isEmpty()) continue;
        if (kv.size() == 1) kv.append(QString());
        // The text "a|1|x b" yields a with 1 and b with an empty value; parts after the second are
        // dropped.
        list[kv.at(0)] = kv.at(1);
    }
    return list;
}
