/*
 * Runs the probe's commands for the GUI thread and turns its spectrum frames into Qt signals.
 * Commands block on the P16_ functions, and the getters read into locals so that outputs change
 * only on success. For events, bind installs two handlers; the spectrum handler decodes one frame
 * into two spectra and posts each to the PXXDevice passed as user. When such a record reaches
 * receiveData, its channel count selects the signal.
 */
#include "device/p16_protocol.h"

#include "device/pxx_device.h"
#include "link/log.h"

#include <QCoreApplication>

#include <cstring>

namespace {

const int kWait = 1;
const int kType = 16;

void post(void *user, const std::shared_ptr<Spectrum> &s)
{
    // The cast is unchecked, so user must be a PXXDevice or null; null drops the spectrum.
    // postEvent may be called from any thread and takes ownership of the event, so it must not be
    // deleted here.
    if (auto *device = static_cast<PXXDevice *>(user))
        QCoreApplication::postEvent(device, new PXXDeviceEvent(kType, QVariant::fromValue(s)), Qt::NormalEventPriority);
}

// One of the event's two spectra, its last channel 0.
std::shared_ptr<Spectrum> spectrum(const P16_spectrum_event &e, bool full)
{
    const int n = full ? 1024 : 256;
    QVector<int> c(n);
    // For 256 channels the loop fills 0 to 254. The event's own last count is dropped, while its
    // total count is passed on unadjusted.
    for (int i = 0; i < n - 1; ++i) c[i] = full ? e.counts1024[i] : e.counts256[i];
    c[n - 1] = 0;
    auto s = std::make_shared<Spectrum>(c, e.live_time, e.clock_time, e.total_count, e.sequence, e.fwhm);
    s->setType(P16_SPECTRUM_KIND);
    return s;
}

} // namespace

namespace device_detail {

int P16EventSpect(int conn, PXX_context *, const PXX_frame *frame, void *user)
{
    std::shared_ptr<Spectrum> s1024, s256;
    if (!P16Protocol::decodeSpectra(conn, frame, s1024, s256)) return 0;
    // Events of equal priority keep their posting order, so the 1024-channel spectrum is delivered
    // first.
    post(user, s1024);
    post(user, s256);
    return 0;
}

// Pulse frames are taken so that no other handler sees them; nothing reads them.
int P16EventPulse(int, PXX_context *, const PXX_frame *, void *) { return 0; }

} // namespace device_detail

P16Protocol::P16Protocol() { Spectrum::metaTypeId(); }
P16Protocol::~P16Protocol() = default;

void P16Protocol::bind(int connId, QThread *)
{
    // hookEvent is given no connection id, so the base class must hold it before the hooks are
    // installed.
    Protocol::bind(connId, nullptr);
    hookEvent(P16_EVENT_SPECTRUM, device_detail::P16EventSpect);
    hookEvent(P16_EVENT_PULSE, device_detail::P16EventPulse);
}

bool P16Protocol::getStatus(P16_status &status) const
{
    P16_status s;
    if (P16_get_status(connId(), &s, kWait) != 0) return false;
    status = s;
    return true;
}

bool P16Protocol::getParams(P16_params &params) const
{
    P16_params p;
    if (P16_get_params(connId(), &p, kWait) != 0) return false;
    params = p;
    return true;
}

bool P16Protocol::setParams(const P16_params &params) const { return P16_set_params(connId(), &params, kWait) == 0; }

bool P16Protocol::getHv(float *hv) const
{
    float v = 0;
    if (!hv || P16_get_hv(connId(), &v, kWait) != 0) return false;
    *hv = v;
    return true;
}

bool P16Protocol::setHv(float hv) const { return P16_set_hv(connId(), hv, kWait) == 0; }

bool P16Protocol::getGain(float *gain) const
{
    float v = 0;
    if (!gain || P16_get_gain(connId(), &v, kWait) != 0) return false;
    *gain = v;
    return true;
}

bool P16Protocol::setGain(float gain) const { return P16_set_gain(connId(), gain, kWait) == 0; }
bool P16Protocol::measStart(int seconds) const { return P16_meas_start(connId(), uint32_t(seconds), kWait) == 0; }
bool P16Protocol::measStop() const { return P16_meas_stop(connId(), kWait) == 0; }

bool P16Protocol::energyCalib(float selected, float found, float exponent, float *hv, float *gain, int *changed)
{
    return P16_energy_calib(selected, found, exponent, hv, gain, changed) == 0;
}

bool P16Protocol::decodeSpectra(int conn, const PXX_frame *frame, std::shared_ptr<Spectrum> &s1024,
                                std::shared_ptr<Spectrum> &s256)
{
    auto e = recordFromFrame<P16_spectrum_event>(conn, frame, "P16");
    // Both outputs are assigned only after this test, so a rejected frame leaves them unchanged.
    if (!e) return false;
    s1024 = spectrum(*e, true);
    s256 = spectrum(*e, false);
    return true;
}

bool P16Protocol::receiveData(QVariant &data)
{
    auto s = recordOf<Spectrum>(data);
    // False means that data holds no Spectrum. A spectrum of another kind or size still returns
    // true, but emits nothing.
    if (!s) return false;
    if (s->type() == P16_SPECTRUM_KIND && s->channels() == 1024) emit spectrumData(s);
    if (s->type() == P16_SPECTRUM_KIND && s->channels() == 256) emit spectrumData256(s);
    return true;
}
