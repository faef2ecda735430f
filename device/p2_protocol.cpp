/*
 * Turns the P2 board's raw registers into physical values and its events into Qt signals. Command
 * methods call the P2_ functions with the wait flag set, and most copy a result out only after
 * success. Events take another path: the hooked callbacks decode a frame into a shared record,
 * post it to the device object, and receiveData later emits the matching signal. The peak
 * calibration is pure arithmetic on its arguments and talks to no board.
 */
#include "device/p2_protocol.h"

#include "device/pxx_device.h"
#include "link/log.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

const int kWait = 1;
// Tag carried by the posted events; it has to equal the value P2Protocol::type() returns.
const int kType = 2;
const float kOffsetStep = 0.00926971435546875f;  // 75.9375 / 8192 mV per offset step

// Carries a decoded record from the callback to the device object, whose own thread then handles
// it. postEvent may be called from any thread and takes ownership of the event, so it must be
// allocated with new and not deleted here.
void post(void *user, const QVariant &data)
{
    if (auto *device = static_cast<PXXDevice *>(user))
        QCoreApplication::postEvent(device, new PXXDeviceEvent(kType, data), Qt::NormalEventPriority);
}

// Guards the casts to int in energyCalib: converting NaN, infinity or an out-of-range double to
// int is undefined behaviour.
bool fitsInt(double v) { return std::isfinite(v) && v >= double(INT_MIN) && v <= double(INT_MAX); }

} // namespace

namespace device_detail {

// A frame that cannot be decoded gives a null pointer and nothing is posted; the callback returns
// 0 either way.
int P2EventSpect(int conn, PXX_context *, const PXX_frame *frame, void *user)
{
    if (auto s = P2Protocol::decodeSpectrum(conn, frame)) post(user, QVariant::fromValue(s));
    return 0;
}

int P2EventGmNeut(int conn, PXX_context *, const PXX_frame *frame, void *user)
{
    if (auto t = P2Protocol::decodeGmNeut(conn, frame)) post(user, QVariant::fromValue(t));
    return 0;
}

} // namespace device_detail

P2Protocol::P2Protocol()
{
    Spectrum::metaTypeId();
    registerRecordType<P2_gm_neut_total>("std::shared_ptr<P2_gm_neut_total>");
    registerRecordType<P2_gm_neut_total>("std::tr1::shared_ptr<P2_gm_neut_total>");
}

P2Protocol::~P2Protocol() = default;

void P2Protocol::bind(int connId, QThread *deviceThread)
{
    Protocol::bind(connId, deviceThread);
    hookEvent(P2_EVENT_SPECTRUM, device_detail::P2EventSpect);
    hookEvent(P2_EVENT_GM_NEUT_TOTAL, device_detail::P2EventGmNeut);
}

QString P2Protocol::getFWVersion() const
{
    char v[P2_FW_VERSION_LEN] = {0};
    if (P2_Get_SW_Version(connId(), v, kWait) != 0) return QString();
    // The field has no terminator when all 8 bytes are used, so the length is limited to the
    // array.
    return QString::fromUtf8(v, int(strnlen(v, sizeof v)));
}

bool P2Protocol::getOffsetADC0(int reference, unsigned short &raw, float &mV) const
{
    uint16_t r = 0;
    if (P2_Get_Offset_ADC0(connId(), &r, kWait) != 0) return false;
    raw = r;
    // The difference is signed: a raw value below the reference gives a positive offset. Reference
    // 4096 and raw 4000 give 96 steps, about 0.89 mV.
    mV = float(double(int32_t(reference - int(r))) * 75.9375 / 8192.0);
    return true;
}

bool P2Protocol::setOffsetADC0(unsigned short value) const { return P2_Set_Offset_ADC0(connId(), value, kWait) == 0; }

bool P2Protocol::getGainADC0(int reference, int &raw, float &factor) const
{
    int32_t r = 0;
    if (P2_Get_Gain_ADC0(connId(), &r, kWait) != 0) return false;
    raw = r;
    // Raw 8192 against a reference of 4096 gives 4096 * 0.03125 / 4096 + 1 = 1.03125.
    factor = float((double(r) - double(reference)) * 0.03125 / 4096.0 + 1.0);
    return true;
}

bool P2Protocol::setGainADC0(int value) const { return P2_Set_Gain_ADC0(connId(), uint16_t(value), kWait) == 0; }

bool P2Protocol::getHighVoltage(unsigned short &raw, float &volts) const
{
    uint16_t r = 0;
    if (P2_Get_High_Voltage(connId(), &r, kWait) != 0) return false;
    raw = r;
    // Raw 1000 reads as 956.5 + 12.6 + 0.5 = 969.6 V. energyCalib converts without the extra 0.5,
    // so its voltages are not interchangeable with this one.
    volts = float(double(r) * 0.9565 + 12.6 + 0.5);
    return true;
}

bool P2Protocol::setHighVoltage(unsigned short value) const { return P2_Set_High_Voltage(connId(), value, kWait) == 0; }

bool P2Protocol::getParams(P2_param_all &param) const
{
    // P2_Get_Param clears its target before asking, so the local copy is what keeps the caller's
    // record intact on failure.
    P2_param_all p;
    if (P2_Get_Param(connId(), &p, kWait) != 0) return false;
    param = p;
    return true;
}

// Two commands lie behind this call, so false can also mean that the first was accepted and the
// second was not.
bool P2Protocol::setParams(const P2_param_all &param) const { return P2_Set_Param(connId(), &param, kWait) == 0; }

bool P2Protocol::getTemperature(float &degrees) const
{
    uint16_t t = 0;
    if (P2_Get_Temperature(connId(), &t, kWait) != 0) return false;
    degrees = float(t) / 10.0f;
    return true;
}

bool P2Protocol::get3Voltage(float &hv, float &plus3, float &minus3) const
{
    uint16_t raw[3] = {0, 0, 0};
    if (P2_Get_3_Voltage(connId(), raw, kWait) != 0) {
        hv = plus3 = minus3 = 0.0f;
        return false;
    }
    // Raw 512 gives about 1004.1 here; raw 632 gives about 3.0 in the two formulas below.
    hv = float(double(raw[0]) * 2430.0 / 1024.0 / 1.21);
    plus3 = float(double(raw[1]) * 2430.0 / 1024.0 / 1000.0 * 2.0);
    minus3 = float(double(raw[2]) * 2430.0 / 1024.0 / 1000.0 * 2.0);
    return true;
}

bool P2Protocol::startMeas(unsigned short time) const
{
    if (P2_Stop_Meas(connId(), kWait) != 0) return false;
    return P2_Start_Meas(connId(), time, kWait) == 0;
}

bool P2Protocol::stopMeas() const { return P2_Stop_Meas(connId(), kWait) == 0; }
bool P2Protocol::linearLUT() const { return P2_LUT_LIN(connId(), kWait) == 0; }

bool P2Protocol::sendLUT(unsigned short address, const unsigned char *data, unsigned short &reply) const
{
    uint16_t r = 0;
    if (P2_Set_LUT(connId(), address, data, &r, kWait) != 0) return false;
    reply = r;
    return true;
}

bool P2Protocol::scan(unsigned short value) const { return P2_scan(connId(), value, kWait) == 0; }

bool P2Protocol::getOffsetCalibration(unsigned short &value) const
{
    uint16_t v = 0;
    if (P2_Get_Offset_Calibration(connId(), &v, kWait) != 0) return false;
    value = v;
    return true;
}

bool P2Protocol::getGainCalibration(unsigned short &value) const
{
    uint16_t v = 0;
    if (P2_Get_Gain_Calibration(connId(), &v, kWait) != 0) return false;
    value = v;
    return true;
}

// Finds a gain g and an offset d with g * (a + d) = tA and g * (b + d) = tB, where a and b are the
// measured peaks with the present gain and offset taken out. Results are assigned only after the
// last check of their branch, so a false return changes nothing.
bool P2Protocol::energyCalib(float targetA, float targetB, float measuredA, float measuredB, int channels,
                             int offsetReference, int gainReference, int &highVoltage, int &offset, int &gain,
                             int &highVoltageChanged)
{
    // Single precision throughout, except where the board's own formulas use double.
    if (channels == 0) return false;
    const float h = 2430.0f / float(channels);  // mV per channel
    // The present gain as a factor, by the same formula as getGainADC0.
    const float l = float((double(gain) - double(gainReference)) * 0.03125 / 4096.0 + 1.0);
    if (l == 0.0f) return false;
    const float m = float(double(offsetReference) - double(offset)) * kOffsetStep;
    // Dividing by the gain and subtracting the offset gives the peak position before the present
    // settings acted on it.
    const float a = measuredA * h / l - m;
    const float b = measuredB * h / l - m;
    const float tA = targetA * h;
    const float tB = targetB * h;
    if (tA - tB == 0.0f) return false;
    // With a = 10, b = 20, tA = 22 and tB = 42, d is (420 - 440) / -20 = 1 and g below is 22 / 11
    // = 2, which also takes b to 42.
    const float d = (a * tB - b * tA) / (tA - tB);
    if (a + d == 0.0f) return false;
    const float g = tA / (a + d);
    const double G = double(gainReference) + std::trunc(double((g - 1.0f) * 131071.0f));
    if (!fitsInt(G)) return false;
    // The new gain is usable only inside 0..8191; then the offset and gain are replaced and the
    // voltage is left alone.
    if (G >= 0.0 && G <= 8191.0) {
        // The offset register runs against the voltage: a positive d lowers it. A d of 2.6 steps
        // becomes 3.1, is cut to 3, and gives offsetReference - 3.
        const double o = double(offsetReference) - std::trunc(double(d / kOffsetStep + 0.5f));
        if (!fitsInt(o)) return false;
        offset = int(o);
        gain = int(G);
        highVoltageChanged = 0;
        return true;
    }
    // The gain alone cannot reach the targets, so the voltage has to change. When G misses the
    // range by at most 1024 steps, the ratio is pushed another 0.02 in the direction of the miss.
    float base = g;
    if (G >= -1023.0 && G <= -1.0)
        base = g - 0.02f;
    else if (G >= 8192.0 && G <= 9215.0)
        base = g + 0.02f;
    // The register is converted to volts, scaled by base to the power 0.1276 and converted back.
    // Register 1000 is 969.1 V; a base of 1.1 makes that about 981 V, or register 1012.
    const float scaled = float((double(highVoltage) * 0.9565 + 12.6) * std::pow(double(base), double(0.1276f)));
    const double hv = std::trunc((double(scaled) - 12.6) / 0.9565);
    // A negative base makes pow return NaN, which is turned down here.
    if (!fitsInt(hv)) return false;
    highVoltage = int(hv);
    // On this path offset and gain keep their old values; the flag tells the caller which outputs
    // to use.
    highVoltageChanged = 1;
    return true;
}

std::shared_ptr<Spectrum> P2Protocol::decodeSpectrum(int conn, const PXX_frame *frame)
{
    if (!frame) return nullptr;
    const int len = PXX_frame_payload_len(frame);
    const int header = int(sizeof(P2_spectrum_header));
    if (len < header) {
        log_write("P2", "%d:Spectrum event dropped: %d payload bytes, %d expected\n", conn, len, header);
        return nullptr;
    }
    const uint8_t *p = PXX_frame_payload(frame);
    P2_spectrum_header h;
    // Copied rather than cast, because the payload bytes need not be aligned for the header's
    // fields.
    std::memcpy(&h, p, sizeof h);
    const int n = std::max<int>(0, h.channels);
    // Reading is bounded by the payload, not by the announced channel count: 122 bytes with 1024
    // channels give (122 - 22) / 2 = 50 counts, and the other 974 stay 0.
    const int held = std::min(n, (len - header) / 2);
    QVector<int> counts(n, 0);
    // Low byte first and unsigned: 34 12 (hex) is 4660, and a count can reach 65535.
    for (int i = 0; i < held; ++i) counts[i] = p[header + 2 * i] | p[header + 2 * i + 1] << 8;
    const int32_t sequence = h.sequence;  // sign-extended
    return std::make_shared<Spectrum>(counts, h.live_time, h.clock_time, h.total_count, uint32_t(sequence),
                                      float(h.fwhm) / 100.0f);
}

std::shared_ptr<P2_gm_neut_total> P2Protocol::decodeGmNeut(int conn, const PXX_frame *frame)
{
    return recordFromFrame<P2_gm_neut_total>(conn, frame, "P2");
}

// Receives what post sent. The type held in the variant picks the signal; false means it was
// neither of this board's two records.
bool P2Protocol::receiveData(QVariant &data)
{
    if (auto s = recordOf<Spectrum>(data)) {
        emit spectrumData(s);
        return true;
    }
    if (auto t = recordOf<P2_gm_neut_total>(data)) {
        emit gmNeutData(t);
        return true;
    }
    return false;
}
