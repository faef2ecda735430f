/*
 * Wraps the blocking file transfers in mutex-guarded calls that return true or false, and forwards
 * status-information events to the device object. Transfers run in the calling thread, while the
 * event handler only posts a copy of the record.
 */
#include "device/p8_protocol.h"

#include <QByteArray>

namespace {
const int kTransferTimeout = 1000;
}

int device_detail::P8EventStatusInfo(int conn, PXX_context *, const PXX_frame *frame, void *user)
{
    std::shared_ptr<P8_status_info> r = P8Protocol::recordFromFrame<P8_status_info>(conn, frame, "P8");
    // The 7 is the same number type() returns.
    if (r) P8Protocol::postToDevice(user, 7, QVariant::fromValue(*r));
    return 0;
}

// m_mutex is taken from m_mutex_owner, which must therefore stay declared first in the class.
P8Protocol::P8Protocol() : m_mutex_owner(std::make_shared<std::recursive_mutex>()), m_mutex(m_mutex_owner.get())
{
    qRegisterMetaType<P8_status_info>("P8_status_info");
}

P8Protocol::~P8Protocol() = default;

void P8Protocol::bind(int connId, QThread *)
{
    Protocol::bind(connId, nullptr);
    hookEvent(P8_EVENT_STATUS_INFO, device_detail::P8EventStatusInfo);
}

bool P8Protocol::fileRead(const QString &name, unsigned char *buffer, unsigned length, unsigned fileArg1,
                          unsigned fileArg2, unsigned, unsigned maxChunk) const
{
    // Held in a variable because constData() must stay valid throughout the transfer. The 21-byte
    // name limit counts these UTF-8 bytes, not characters.
    QByteArray n = name.toUtf8();
    std::lock_guard<std::recursive_mutex> g(mutex());
    // The count is not asked for: a file shorter than length still gives true and leaves the rest
    // of buffer as it was.
    return P8_file_read(connId(), n.constData(), buffer, length, fileArg1, fileArg2, maxChunk, nullptr,
                        kTransferTimeout, 1) == 0;
}

bool P8Protocol::fileWrite(const QString &name, const unsigned char *data, unsigned length, unsigned fileArg1,
                           unsigned fileArg2, unsigned maxChunk) const
{
    QByteArray n = name.toUtf8();
    uint32_t result = 0;
    std::lock_guard<std::recursive_mutex> g(mutex());
    if (P8_file_write(connId(), n.constData(), data, length, fileArg1, fileArg2, maxChunk, &result,
                      kTransferTimeout, 1) != 0)
        return false;
    return result == 0;
}
