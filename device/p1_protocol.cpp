#include "device/p1_protocol.h"

#include "device/pxx_device.h"
#include "link/log.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

const int kWait = 1;
const int kType = 1;

void post(void *user, const QVariant &data)
{
    if (auto *device = static_cast<PXXDevice *>(user))
        QCoreApplication::postEvent(device, new PXXDeviceEvent(kType, data), Qt::NormalEventPriority);
}

} // namespace

namespace device_detail {

int P1EventSpect(int conn, PXX_context *, const PXX_frame *frame, void *user)
{
    if (auto s = P1Protocol::decodeSpectrum(conn, frame)) post(user, QVariant::fromValue(s));
    return 0;
}

// The total-count and button events carry nothing the console reads.
int P1EventIgnore(int, PXX_context *, const PXX_frame *, void *) { return 0; }

} // namespace device_detail

P1Protocol::P1Protocol() { Spectrum::metaTypeId(); }
P1Protocol::~P1Protocol() = default;

void P1Protocol::bind(int connId, QThread *deviceThread)
{
    Protocol::bind(connId, deviceThread);
    hookEvent(P1_EVENT_SPECTRUM, device_detail::P1EventSpect);
    hookEvent(P1_EVENT_TOTAL_COUNT, device_detail::P1EventIgnore);
    hookEvent(P1_EVENT_BUTTON, device_detail::P1EventIgnore);
}

QString P1Protocol::getFwVersion() const
{
    char v[P1_FW_VERSION_LEN] = {0};
    if (P1_Get_SW_Version(connId(), v, kWait) != 0) return QString();
    return QString::fromUtf8(v, int(strnlen(v, sizeof v)));
}

bool P1Protocol::getParams(P1_param &param) const
{
    P1_param p;
    if (P1_Get_Param(connId(), &p, kWait) != 0) return false;
    param = p;
    return true;
}

bool P1Protocol::setParams(const P1_param &param) const { return P1_Set_Param(connId(), &param, kWait) == 0; }

bool P1Protocol::startMeas(unsigned short time, bool flag) const
{
    return P1_Start_Meas(connId(), time, flag ? 1 : 0, kWait) == 0;
}

bool P1Protocol::stopMeas() const { return P1_Stop_Meas(connId(), kWait) == 0; }
bool P1Protocol::buzzerTest() const { return P1_Buzzer_Test(connId(), kWait) == 0; }
bool P1Protocol::setLLDiscr(unsigned short value) const { return P1_Set_LLDiscr(connId(), value, kWait) == 0; }
bool P1Protocol::setOffsetADC(unsigned short value) const { return P1_Set_OffsetADC(connId(), value, kWait) == 0; }
bool P1Protocol::setHighVoltage(unsigned short value) const
{
    return P1_Set_High_Voltage(connId(), value, kWait) == 0;
}

bool P1Protocol::getHighVoltage(short &value) const
{
    int16_t v = 0;
    if (P1_Get_High_Voltage(connId(), &v, kWait) != 0) return false;
    value = v;
    return true;
}

bool P1Protocol::backlightTest(signed char value) const { return P1_Set_Backlight(connId(), value, kWait) == 0; }

bool P1Protocol::get4Voltage(short &v1, short &v2, short &v3, short &v4) const
{
    int16_t v[4] = {0};
    if (P1_Get_4_Voltage(connId(), v, kWait) != 0) return false;
    v1 = v[0];
    v2 = v[1];
    v3 = v[2];
    v4 = v[3];
    return true;
}

bool P1Protocol::getTemperature(float &degrees) const
{
    uint16_t t = 0;
    if (P1_Get_Temperature(connId(), &t, kWait) != 0) return false;
    degrees = float(t) / 10.0f;
    return true;
}

bool P1Protocol::getVoltage(short &mV) const
{
    int16_t v = 0;
    if (P1_Get_Voltage(connId(), &v, kWait) != 0) return false;
    mV = v;
    return true;
}

bool P1Protocol::getCurrent(short &mA) const
{
    int16_t v = 0;
    if (P1_Get_Current(connId(), &v, kWait) != 0) return false;
    mA = v;
    return true;
}

bool P1Protocol::getAccumCurrent(short &mAh) const
{
    int16_t v = 0;
    if (P1_Get_Accum_Current(connId(), &v, kWait) != 0) return false;
    mAh = v;
    return true;
}

bool P1Protocol::energyCalib(float target, float, float measured, float, int, int &highVoltage, int &changed)
{
    if (measured == 0.0f) return false;
    const float ratio = target / measured;
    const double v = std::trunc(double(highVoltage) * std::pow(double(ratio), 0.1237) + 0.5);
    if (!std::isfinite(v) || v < double(INT_MIN) || v > double(INT_MAX)) return false;
    const int hv = int(v);
    changed = hv != highVoltage ? 1 : 0;
    highVoltage = hv;
    return true;
}

std::shared_ptr<Spectrum> P1Protocol::decodeSpectrum(int conn, const PXX_frame *frame)
{
    if (!frame) return nullptr;
    const int len = PXX_frame_payload_len(frame);
    if (len < P1_SPECTRUM_HEADER_LEN) {
        log_write("P1", "%d:Spectrum event dropped: %d payload bytes, %d expected\n", conn, len,
                  P1_SPECTRUM_HEADER_LEN);
        return nullptr;
    }
    P1_spectrum_event e;
    std::memset(&e, 0, sizeof e);
    std::memcpy(&e, PXX_frame_payload(frame), std::min<size_t>(size_t(len), sizeof e));
    QVector<int> counts(P1_SPECTRUM_CHANNELS);
    for (int i = 0; i < P1_SPECTRUM_CHANNELS; ++i) counts[i] = e.counts[i];
    return std::make_shared<Spectrum>(counts, e.live_time, e.clock_time, e.total_count, e.sequence, 0.0f);
}

bool P1Protocol::receiveData(QVariant &data)
{
    if (auto s = recordOf<Spectrum>(data)) {
        emit spectrumData(s);
        return true;
    }
    return false;
}
