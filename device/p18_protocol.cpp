#include "device/p18_protocol.h"

#include "device/pxx_device.h"

#include <QCoreApplication>

namespace {

const int kType = 18;

template <class T>
void post(void *user, const std::shared_ptr<T> &r)
{
    auto *device = static_cast<PXXDevice *>(user);
    if (r && device)
        QCoreApplication::postEvent(device, new PXXDeviceEvent(kType, QVariant::fromValue(r)), Qt::NormalEventPriority);
}

} // namespace

namespace device_detail {

int P18EventStatus(int conn, PXX_context *, const PXX_frame *frame, void *user)
{
    post(user, P18Protocol::decodeStatus(conn, frame));
    return 0;
}

int P18EventFrame(int conn, PXX_context *, const PXX_frame *frame, void *user)
{
    post(user, P18Protocol::decodeFrame(conn, frame));
    return 0;
}

} // namespace device_detail

P18Protocol::P18Protocol()
{
    registerRecordType<P18_status>("std::shared_ptr<P18_status>");
    registerRecordType<P18_status>("std::tr1::shared_ptr<P18_status>");
    registerRecordType<P18_frame>("std::shared_ptr<P18_frame>");
    registerRecordType<P18_frame>("std::tr1::shared_ptr<P18_frame>");
}

P18Protocol::~P18Protocol() = default;

void P18Protocol::bind(int connId, QThread *)
{
    Protocol::bind(connId, nullptr);
    hookEvent(P18_EVENT_STATUS, device_detail::P18EventStatus);
    hookEvent(P18_EVENT_FRAME, device_detail::P18EventFrame);
}

bool P18Protocol::transmitAirframe(int value) const
{
    const uint32_t v = uint32_t(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return P18_transmit_airframe(connId(), b, 4, 1) == 0;
}

std::shared_ptr<P18_status> P18Protocol::decodeStatus(int conn, const PXX_frame *frame)
{
    return recordFromFrame<P18_status>(conn, frame, "P18");
}

std::shared_ptr<P18_frame> P18Protocol::decodeFrame(int conn, const PXX_frame *frame)
{
    return recordFromFrame<P18_frame>(conn, frame, "P18");
}

bool P18Protocol::receiveData(QVariant &data)
{
    if (auto s = recordOf<P18_status>(data)) {
        emit statusData(s);
        return true;
    }
    if (auto f = recordOf<P18_frame>(data)) {
        emit frameData(f);
        return true;
    }
    return false;
}
