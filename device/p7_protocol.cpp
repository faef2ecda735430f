/*
 * Commands and events take separate paths here. A command method calls its P7 function with the
 * bound connection id, mostly receives into a local copy and assigns the caller's output after
 * success. A spectrum event is decoded in the callback on the connection thread, posted to the
 * device as a finished Spectrum and emitted by receiveData.
 */
#include "device/p7_protocol.h"

#include "device/pxx_device.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

const int kWait = 1;
const int kType = 6;

} // namespace

namespace device_detail {

int P7EventSpect(int conn, PXX_context *, const PXX_frame *frame, void *user)
{
    // Decoding comes before posting, so the event carries a shared Spectrum, the type receiveData
    // asks for, and not the raw record.
    auto s = P7Protocol::decodeSpectrum(conn, frame);
    auto *device = static_cast<PXXDevice *>(user);
    // A short payload or a null device posts nothing. Once posted, the event belongs to Qt, which
    // deletes it after delivery.
    if (s && device)
        QCoreApplication::postEvent(device, new PXXDeviceEvent(kType, QVariant::fromValue(s)), Qt::NormalEventPriority);
    return 0;
}

} // namespace device_detail

P7Protocol::P7Protocol()
{
    Spectrum::metaTypeId();
    registerRecordType<P7_mca_spect>("std::shared_ptr<P7_mca_spect>");
    // The same type under a second name, so that a lookup by either spelling finds it.
    registerRecordType<P7_mca_spect>("std::tr1::shared_ptr<P7_mca_spect>");
}

P7Protocol::~P7Protocol() = default;

void P7Protocol::bind(int connId, QThread *)
{
    // The thread argument is not used; the base class gets null in its place.
    Protocol::bind(connId, nullptr);
    hookEvent(P7_EVENT_SPECTRUM, device_detail::P7EventSpect);
}

bool P7Protocol::startMeas() const { return P7_set_measure_flags(connId(), 1, kWait) == 0; }
bool P7Protocol::stopMeas() const { return P7_set_measure_flags(connId(), 0, kWait) == 0; }

bool P7Protocol::getStatus(P7_status &status) const
{
    // Starts from the caller's record because P7_get_status does not clear it: bytes missing from
    // a short reply keep their values, and a failure leaves status untouched.
    P7_status s = status;
    if (P7_get_status(connId(), &s, kWait) != 0) return false;
    status = s;
    return true;
}

bool P7Protocol::getParams(P7_params &params) const
{
    // Needs no initial value, as P7_get_params zeroes the record before asking.
    P7_params p;
    if (P7_get_params(connId(), &p, kWait) != 0) return false;
    params = p;
    return true;
}

bool P7Protocol::setParams(const P7_params &params) const { return P7_set_params(connId(), &params, kWait) == 0; }

bool P7Protocol::getParamsMca(P7_params_mca &mca) const
{
    P7_params_mca m = mca;
    if (P7_get_mca_params(connId(), &m, kWait) != 0) return false;
    mca = m;
    return true;
}

bool P7Protocol::setParamsMca(const P7_params_mca &mca) const { return P7_set_mca_params(connId(), &mca, kWait) == 0; }

bool P7Protocol::getMeasLogNumEntries(int &count, int &base) const
{
    // The command zeroes its outputs on failure; the locals keep that from reaching the caller.
    int c = 0, b = 0;
    if (P7_get_meas_log_num_entries(connId(), &c, &b, kWait) != 0) return false;
    count = c;
    base = b;
    return true;
}

bool P7Protocol::getMeasLogEntry(int index, int base, P7_meas_entry &entry) const
{
    P7_meas_entry e = entry;
    if (P7_get_meas_log_entry(connId(), index, base, &e, kWait) != 0) return false;
    // Limits the counts from the instrument to the dimensions of values, so that loops over them
    // stay inside the array: a profile_num of 12 becomes 8.
    e.profile_num = uint8_t(std::min<int>(e.profile_num, P7_PROFILES_MAX));
    e.point_num = uint8_t(std::min<int>(e.point_num, P7_POINTS_MAX));
    entry = e;
    return true;
}

bool P7Protocol::clearLogs(int which) const { return P7_clear_logs(connId(), uint32_t(which), kWait) == 0; }

bool P7Protocol::getWP(unsigned int &word) const
{
    uint32_t w = 0;
    if (P7_get_wp(connId(), &w, kWait) != 0) return false;
    word = w;
    return true;
}

bool P7Protocol::setWP(unsigned int word) const { return P7_set_wp(connId(), word, kWait) == 0; }

std::shared_ptr<Spectrum> P7Protocol::decodeSpectrum(int conn, const PXX_frame *frame)
{
    auto rec = recordFromFrame<P7_mca_spect>(conn, frame, "P7");
    if (!rec) return nullptr;
    // One channel more than the event delivers: the loop fills 0 to 510, and 511 keeps the 0 set
    // here.
    QVector<int> counts(P7_SPECTRUM_CHANNELS, 0);
    for (int i = 0; i < P7_SPECTRUM_COUNTS; ++i) counts[i] = rec->counts[i];
    // The four zeros are live, real, total and sequence, for which the record has no named fields.
    return std::make_shared<P7Spectrum>(counts, 0, 0, 0, 0, rec->total1, rec->total2, rec->adc_num);
}

bool P7Protocol::receiveData(QVariant &data)
{
    if (auto s = recordOf<Spectrum>(data)) {
        emit spectrumData(s);
        return true;
    }
    return false;
}
