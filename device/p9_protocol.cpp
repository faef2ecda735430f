/*
 * Offers the instrument's parameter, MCA and status buffers as blocking calls that return true or
 * false, and turns spectrum events into a signal. A spectrum frame is decoded in the event
 * handler, posted to the device as a shared record, and emitted once receiveData is given it.
 */
#include "device/p9_protocol.h"

#include "device/pxx_device.h"

#include <QCoreApplication>

namespace {

const int kWait = 1;
const int kType = 8;

// Reads into a copy of the caller's record, which takes it only on success.
template <class T>
bool readInto(T &out, int (*read)(int, T *, int), int conn)
{
    // Starting from the caller's values matters for short replies: if 8 of 1032 bytes arrive, the
    // other 1024 are copied back unchanged. A read that fails halfway spoils only this copy.
    auto tmp = std::make_unique<T>(out);
    if (read(conn, tmp.get(), kWait) != 0) return false;
    out = *tmp;
    return true;
}

} // namespace

namespace device_detail {

int P9EventSpect(int conn, PXX_context *, const PXX_frame *frame, void *user)
{
    auto r = P9Protocol::decodeSpectrum(conn, frame);
    auto *device = static_cast<PXXDevice *>(user);
    // postEvent may be called from any thread and takes ownership of the event. The variant holds
    // the shared pointer, so the spectrum itself is not copied.
    if (r && device)
        QCoreApplication::postEvent(device, new PXXDeviceEvent(kType, QVariant::fromValue(r)), Qt::NormalEventPriority);
    return 0;
}

} // namespace device_detail

P9Protocol::P9Protocol()
{
    // One type is registered under two spellings, so that either name finds it.
    registerRecordType<P9_mca_spect>("std::shared_ptr<P9_mca_spect>");
    registerRecordType<P9_mca_spect>("std::tr1::shared_ptr<P9_mca_spect>");
}

P9Protocol::~P9Protocol() = default;

void P9Protocol::bind(int connId, QThread *)
{
    Protocol::bind(connId, nullptr);
    hookEvent(P9_EVENT_SPECTRUM, device_detail::P9EventSpect);
}

bool P9Protocol::getParams(P9_params &params) const { return readInto(params, P9_read_params, connId()); }
bool P9Protocol::setParams(const P9_params &params) const { return P9_write_params(connId(), &params, kWait) == 0; }
bool P9Protocol::getMCAParams(P9_mca_params &mca) const { return readInto(mca, P9_read_mca_params, connId()); }
bool P9Protocol::setMCAParams(const P9_mca_params &mca) const
{
    return P9_write_mca_params(connId(), &mca, kWait) == 0;
}
bool P9Protocol::readStatus(P9_status &status) const { return readInto(status, P9_read_status, connId()); }

std::shared_ptr<P9_mca_spect> P9Protocol::decodeSpectrum(int conn, const PXX_frame *frame)
{
    return recordFromFrame<P9_mca_spect>(conn, frame, "P9");
}

bool P9Protocol::receiveData(QVariant &data)
{
    // Data of another kind yields no record, and the false below tells the caller that it was not
    // handled here.
    if (auto r = recordOf<P9_mca_spect>(data)) {
        emit spectrumData(r);
        return true;
    }
    return false;
}
