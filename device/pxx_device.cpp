#include "device/pxx_device.h"

#include "device/protocol.h"
#include "device/pxx_wait.h"
#include "link/comm.h"
#include "link/pdb_comm.h"
#include "link/pxx_comm.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>

PXXDeviceEvent::PXXDeviceEvent(int protocolType, const QVariant &data)
    : QEvent(EventType), m_protocol_type(protocolType), m_data(data)
{
}

PXXDeviceEvent::PXXDeviceEvent(const PXXDeviceEvent &other)
    : QEvent(other), m_protocol_type(other.m_protocol_type), m_data(other.m_data)
{
}

PXXDeviceEvent &PXXDeviceEvent::operator=(const PXXDeviceEvent &other)
{
    QEvent::operator=(other);
    m_protocol_type = other.m_protocol_type;
    m_data = other.m_data;
    return *this;
}

PXXDeviceEvent::~PXXDeviceEvent() = default;

namespace {

// The link library's callbacks run on the connection thread; they only post the
// report to the device, whose slot then runs on the GUI thread in arrival order
// with the instrument's events.
int onLinkConnected(int, PXX_context *, int type, void *user)
{
    if (auto *d = static_cast<PXXDevice *>(user))
        QMetaObject::invokeMethod(d, "onConnected", Qt::QueuedConnection, Q_ARG(int, type));
    return 0;
}

int onLinkConnectionError(int, PXX_context *ctx, void *user)
{
    if (auto *d = static_cast<PXXDevice *>(user))
        QMetaObject::invokeMethod(d, "onConnectionError", Qt::QueuedConnection,
                                  Q_ARG(QString, QString::fromUtf8(PXX_context_open_error(ctx))));
    return 0;
}

int onLinkDisconnected(int, PXX_context *, void *user)
{
    if (auto *d = static_cast<PXXDevice *>(user))
        QMetaObject::invokeMethod(d, "onDisconnected", Qt::QueuedConnection);
    return 0;
}

} // namespace

PXXDevice::PXXDevice()
{
    // The GUI thread's long waits for an answer keep its window alive.
    if (QCoreApplication::instance() && QThread::currentThread() == qApp->thread())
        PXX_set_thread_idle_wait(PXXWait::wait);
    m_thread = new QThread();
    m_thread->start(QThread::InheritPriority);
    m_thread->moveToThread(m_thread);
}

PXXDevice::~PXXDevice()
{
    stopThread();
    delete m_thread;
    m_thread = nullptr;
    if (m_conn_id > 0) {
        // Returns once the connection thread has ended, so nothing posts to this
        // object any more; the reports it posted die with it.
        PXX_disconnect(m_conn_id);
        if (m_type != 0 || !m_protocols.empty()) {
            m_queue.clear();
            m_draining = false;
            finishDisconnection();
        }
    }
}

bool PXXDevice::connect(const QString &connString)
{
    // A second connection would orphan the first one's reports and its close.
    if (m_conn_id > 0) return false;
    QByteArray s = connString.toLocal8Bit();
    int id = -1;
    if (PXX_connect(s.constData(), &id, onLinkConnected, onLinkConnectionError, onLinkDisconnected,
                    PDB_probe, PDB_test_probe, this) != 0)
        return false;
    m_conn_id = id;
    m_conn_string = connString;
    return true;
}

void PXXDevice::disconnect()
{
    if (m_conn_id > 0) PXX_disconnect(m_conn_id);
}

QString PXXDevice::name() const
{
    if (m_conn_string.isNull()) return QStringLiteral("Unknown");
    return nameOf(m_conn_string);
}

QString PXXDevice::nameOf(const QString &connString)
{
    QByteArray utf8 = connString.toUtf8();
    char in[COMM_CONN_STRING_SIZE];
    size_t n = std::min<size_t>(size_t(utf8.size()), sizeof in - 1);
    std::memcpy(in, utf8.constData(), n);
    in[n] = 0;
    char out[COMM_CONN_STRING_SIZE];
    comm_get_devid_string(in, out);
    out[sizeof out - 1] = 0;
    return QString::fromUtf8(out);
}

bool PXXDevice::registerProtocol(std::shared_ptr<Protocol> protocol)
{
    if (!protocol || m_type == 0) return false;
    if (std::find(m_protocols.begin(), m_protocols.end(), protocol) != m_protocols.end()) return false;
    m_protocols.push_back(protocol);
    protocol->bind(m_conn_id, m_thread);
    return true;
}

bool PXXDevice::event(QEvent *e)
{
    if (e->type() != PXXDeviceEvent::EventType) return QObject::event(e);
    m_queue.push_back(*static_cast<PXXDeviceEvent *>(e));
    deliverQueued();
    return true;
}

void PXXDevice::deliverQueued()
{
    if (m_draining) return;  // the running delivery takes it
    if (PXXWait::idleLoopActive()) {
        PXXWait::callWhenDone(this, "deliverQueued");
        return;
    }
    QPointer<PXXDevice> self(this);
    m_draining = true;
    while (!m_queue.empty()) {
        QVariant data = std::move(m_queue.front().data());
        m_queue.pop_front();
        // The list may grow while a receiver runs; a receiver's nested event loop
        // may even end the device.
        for (size_t i = 0; i < m_protocols.size(); ++i) {
            std::shared_ptr<Protocol> p = m_protocols[i];
            p->receiveData(data);
            if (!self) return;
        }
    }
    m_draining = false;
    if (m_disconnect_pending) finishDisconnection();
}

int PXXDevice::onConnected(int type)
{
    // The tab made for it sends commands: not into another command's wait.
    if (PXXWait::idleLoopActive()) {
        PXXWait::callWhenDone(this, "onConnected", [this, type] { onConnected(type); });
        return 0;
    }
    printState("connected");
    m_type = type;
    emit connected();
    return 0;
}

int PXXDevice::onConnectionError(const QString &reason)
{
    printState("connection error");
    m_open_error = reason;
    emit connectionError();
    return 0;
}

int PXXDevice::onDisconnected()
{
    // Events that came before the close still reach the protocols first, and
    // nothing is unbound under a command that waits for its answer.
    if (m_draining || PXXWait::idleLoopActive()) {
        m_disconnect_pending = true;
        if (!m_draining) PXXWait::callWhenDone(this, "deliverQueued");
        return 0;
    }
    finishDisconnection();
    return 0;
}

void PXXDevice::finishDisconnection()
{
    m_disconnect_pending = false;
    printState("disconnected");
    for (const std::shared_ptr<Protocol> &p : m_protocols) p->unbind();
    stopThread();
    m_protocols.clear();
    m_queue.clear();
    m_conn_string = QStringLiteral("");
    m_type = 0;
    m_conn_id = -1;
    emit disconnected();
}

void PXXDevice::stopThread()
{
    if (!m_thread) return;
    m_thread->quit();
    m_thread->wait();
}

QString PXXDevice::maskedConnString(const QString &connString)
{
    const QByteArray in = connString.toUtf8().left(COMM_CONN_STRING_SIZE - 1);
    char masked[COMM_CONN_STRING_SIZE * 2] = {};
    return QString::fromUtf8(comm_mask_conn_string(in.constData(), masked, int(sizeof masked)));
}

void PXXDevice::printState(const char *what) const
{
    // The string may carry a Bluetooth PIN.
    std::printf("%s %s\n", what, maskedConnString(m_conn_string).toLocal8Bit().constData());
    std::fflush(stdout);
}
