/*
 * Keeps the connection id that ties a protocol to its line and passes commands, status queries and
 * event hooks to the link functions under that id, which is -1 while unbound. For events, a
 * handler copies the payload into a new record and posts it to the device, which later offers it
 * to receiveData.
 */
#include "device/protocol.h"

#include "device/pxx_device.h"
#include "link/comm.h"
#include "link/log.h"
#include "link/pxx_comm.h"

#include <QCoreApplication>

Protocol::Protocol() = default;
Protocol::~Protocol() = default;

void Protocol::bind(int connId, QThread *)
{
    m_conn_id.store(connId);
    emit bindStateChanged(true);
}

void Protocol::unbind()
{
    // Cleared before the signal, so a slot run directly by it already sees isBound() false.
    m_conn_id.store(-1);
    emit bindStateChanged(false);
}

bool Protocol::online() const { return isBound() && PXX_get_conn_state_id(connId()) == COMM_STATE_CONNECTED; }

bool Protocol::disconnectDevice()
{
    int id = connId();
    if (id == -1) return false;
    return PXX_disconnect(id) == 0;
}

Protocol::Answers Protocol::answersOn(int connId)
{
    Answers a;
    a.unansweredInRow = PXX_unanswered_in_row(connId, &a.sent);
    a.lastUnanswered = a.unansweredInRow > 0;
    a.requestUnanswered = PXX_last_request_unanswered(connId) == 1;
    a.requestRefused = PXX_last_request_refused(connId) == 1;
    return a;
}

bool Protocol::askLine() const
{
    const int id = connId();
    return id > 0 && PXX_ask_line(id) == 0;
}

bool Protocol::receiveData(QVariant &) { return false; }

bool Protocol::hookEvent(int code, PXX_async_handler handler) const
{
    int id = connId();
    if (id <= 0 || !handler) return false;
    return PXX_hook_async_event(id, code, handler) == 0;
}

void Protocol::postToDevice(void *user, int protocolType, const QVariant &data)
{
    auto *device = static_cast<PXXDevice *>(user);
    if (!device) return;
    // Qt's event queue takes ownership of the event, so it must be on the heap and is not deleted
    // here.
    QCoreApplication::postEvent(device, new PXXDeviceEvent(protocolType, data), Qt::NormalEventPriority);
}

std::shared_ptr<void> Protocol::copyPayload(int conn, const PXX_frame *frame, size_t size, const char *module,
                                            std::shared_ptr<void> (*make)())
{
    if (!frame) return nullptr;
    int have = PXX_frame_payload_len(frame);
    // The negative test comes before the cast, since -1 as size_t would be huge and pass as long
    // enough. A longer payload is accepted and its tail ignored.
    if (have < 0 || size_t(have) < size) {
        log_write(module ? module : "DEVICE", "%d:Event %u dropped: %d payload bytes, %zu expected\n",
                  conn, unsigned(frame->code), have, size);
        return nullptr;
    }
    std::shared_ptr<void> r = make();
    if (r) std::memcpy(r.get(), PXX_frame_payload(frame), size);
    return r;
}
