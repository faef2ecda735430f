#include "device/p17_protocol.h"

#include "device/p3_comm.h"
#include "device/pxx_device.h"
#include "link/log.h"

#include <QCoreApplication>

namespace {

const int kWait = 1;
const int kType = 17;

template <class T>
bool take(int r, const T &got, T &out)
{
    if (r != 0) return false;
    out = got;
    return true;
}

} // namespace

namespace device_detail {

int P17EventSpect(int conn, PXX_context *, const PXX_frame *frame, void *user)
{
    auto r = P17Protocol::decodeSpectrum(conn, frame);
    auto *device = static_cast<PXXDevice *>(user);
    if (r && device)
        QCoreApplication::postEvent(device, new PXXDeviceEvent(kType, QVariant::fromValue(r)), Qt::NormalEventPriority);
    return 0;
}

} // namespace device_detail

P17Protocol::P17Protocol()
{
    registerRecordType<P17_spect16d>("std::shared_ptr<P17_spect16d>");
    registerRecordType<P17_spect16d>("std::tr1::shared_ptr<P17_spect16d>");
}

P17Protocol::~P17Protocol() = default;

void P17Protocol::bind(int connId, QThread *)
{
    Protocol::bind(connId, nullptr);
    hookEvent(P17_EVENT_SPECTRUM, device_detail::P17EventSpect);
}

bool P17Protocol::getParams(P17_params &params) const
{
    P17_params p;
    return take(P17_get_params(connId(), &p, kWait), p, params);
}

bool P17Protocol::setParams(const P17_params &params) const { return P17_set_params(connId(), &params, kWait) == 0; }

bool P17Protocol::getStatus(P17_status &status) const
{
    P17_status s;
    return take(P17_get_status(connId(), &s, kWait), s, status);
}

bool P17Protocol::startMeasure(int seconds) const { return P17_start_meas(connId(), uint32_t(seconds), kWait) == 0; }
bool P17Protocol::stopMeasure() const { return P17_stop_meas(connId(), kWait) == 0; }
bool P17Protocol::setLogging(int on) const { return P17_logging_enable(connId(), uint32_t(on), kWait) == 0; }
bool P17Protocol::setBgStab(int on) const { return P17_bgstab_enable(connId(), uint32_t(on), kWait) == 0; }

bool P17Protocol::getLogInfo(P17_log_info &info) const
{
    P17_log_info i;
    return take(P17_get_log_info(connId(), &i, kWait), i, info);
}

bool P17Protocol::spectEntry(int index, P17_log_spect_entry &entry, int &length) const
{
    auto e = std::make_unique<P17_log_spect_entry>();
    int got = 0;
    if (P17_get_spect_log_entry(connId(), uint32_t(index), e.get(), &got, kWait) != 0) return false;
    if (got < int(sizeof *e)) {
        log_write("P17", "%d:Spectrum-log entry %d has %d bytes, %zu expected\n", connId(), index, got, sizeof *e);
        return false;
    }
    entry = *e;
    length = got;
    return true;
}

bool P17Protocol::stabEntry(int detector, int index, P17_log_stab_entry &entry) const
{
    auto e = std::make_unique<P17_log_stab_entry>();
    if (P17_get_stab_log_entry(connId(), uint32_t(detector), uint32_t(index), e.get(), kWait) != 0) return false;
    entry = *e;
    return true;
}

bool P17Protocol::resetLog(int log, int mode) const
{
    return P17_reset_log(connId(), uint32_t(log), uint32_t(mode), kWait) == 0;
}

bool P17Protocol::getGroupInfo(int group, P17_log_group_info &info) const
{
    P17_log_group_info g;
    return take(P17_get_log_group_info(connId(), uint32_t(group), &g, kWait), g, info);
}

bool P17Protocol::getModel(int &model) const
{
    uint32_t w = 0;
    if (P3_get_model_rev(connId(), &w, kWait) != 0) return false;
    model = int(w);
    return true;
}

bool P17Protocol::setModel(const int &model) const { return P3_set_model_rev(connId(), uint32_t(model), kWait) == 0; }

std::shared_ptr<P17_spect16d> P17Protocol::decodeSpectrum(int conn, const PXX_frame *frame)
{
    return recordFromFrame<P17_spect16d>(conn, frame, "P17");
}

bool P17Protocol::receiveData(QVariant &data)
{
    if (auto r = recordOf<P17_spect16d>(data)) {
        emit spectrumData(r);
        return true;
    }
    return false;
}
