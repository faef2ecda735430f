/*
 * Carries free text both ways over a bound connection. An incoming frame is decoded in the event
 * handler, posted to the device as a PHA_message held by value, and turned into the message signal
 * once the device offers it to receiveData. Outgoing text is converted to UTF-8, cut to the limit
 * and sent.
 */
#include "device/pha_protocol.h"

#include "device/pxx_device.h"
#include "link/log.h"

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace {

const int kType = 254;

} // namespace

namespace device_detail {

int PHAEventMessage(int conn, PXX_context *, const PXX_frame *frame, void *user)
{
    PHA_message msg;
    if (!PHAProtocol::decodeMessage(conn, frame, msg)) return 0;
    if (auto *device = static_cast<PXXDevice *>(user))
        QCoreApplication::postEvent(device, new PXXDeviceEvent(kType, QVariant::fromValue(msg)),
                                    Qt::NormalEventPriority);
    return 0;
}

} // namespace device_detail

PHAProtocol::PHAProtocol() { qRegisterMetaType<PHA_message>("PHA_message"); }
PHAProtocol::~PHAProtocol() = default;

void PHAProtocol::bind(int connId, QThread *deviceThread)
{
    // The base call must come first: hookEvent reads the id it stores and refuses while that is
    // still -1.
    Protocol::bind(connId, deviceThread);
    hookEvent(PHA_CMD_MESSAGE, device_detail::PHAEventMessage);
}

bool PHAProtocol::decodeMessage(int conn, const PXX_frame *frame, PHA_message &msg)
{
    if (!frame) return false;
    const int len = PXX_frame_payload_len(frame);
    if (len < 4) {
        log_write("PHA", "%d:Message dropped: %d payload bytes, 4 expected\n", conn, len);
        return false;
    }
    const uint8_t *p = PXX_frame_payload(frame);
    uint32_t field = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    std::memset(&msg, 0, sizeof msg);
    // The smallest of three limits wins, so the copy stays inside both the payload and the array:
    // a field of 5000 in a 10-byte payload gives min(5000, 4092, 6) = 6.
    msg.length = std::min<uint32_t>({field, PHA_TEXT_MAX, uint32_t(len - 4)});
    std::memcpy(msg.text, p + 4, msg.length);
    return true;
}

bool PHAProtocol::sendMessage(QString msg) const
{
    if (msg.isEmpty()) return false;
    const QByteArray utf8 = msg.toUtf8();
    PHA_message m;
    std::memset(&m, 0, sizeof m);
    m.length = uint32_t(std::min<int>(utf8.size(), PHA_TEXT_MAX));
    std::memcpy(m.text, utf8.constData(), m.length);
    return PHA_send_msg(connId(), &m) == 0;
}

bool PHAProtocol::receiveData(QVariant &data)
{
    if (data.userType() != qMetaTypeId<PHA_message>()) return false;
    const PHA_message m = data.value<PHA_message>();
    // The length is passed along because a text of 4092 bytes fills the array and leaves no zero
    // to stop at.
    emit message(QString::fromUtf8(m.text, int(std::min<uint32_t>(m.length, PHA_TEXT_MAX))));
    return true;
}
