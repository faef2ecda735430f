#include "protocols/hh_protocol.h"

#include "link/log.h"

#include <QVector>

#include <algorithm>
#include <cstring>

namespace hh {

void putText(void *field, int width, const QString &text, int maxBytes)
{
    if (!field || width <= 0) return;
    const QByteArray utf8 = text.toUtf8();
    int n = std::min(width, utf8.size());
    if (maxBytes >= 0) n = std::min(n, maxBytes);
    // A character that does not fit whole is left out, so the field stays valid UTF-8.
    if (n < utf8.size())
        while (n > 0 && (uint8_t(utf8[n]) & 0xC0) == 0x80) --n;
    std::memset(field, 0, size_t(width));
    std::memcpy(field, utf8.constData(), size_t(n));
}

QByteArray textBytes(const void *field, int width)
{
    return QByteArray(static_cast<const char *>(field), HH_text_len(field, width));
}

QString readText(const void *field, int width) { return QString::fromUtf8(textBytes(field, width)); }

const char *moduleOf(int deviceType)
{
    switch (deviceType) {
    case 11: return "P11";
    case 12: return "P12";
    case 14: return "P14";
    case 15: return "P15";
    case 20: return "P25";
    case 21: return "P24";
    case 23: return "P22";
    default: return "HH";
    }
}

} // namespace hh

namespace protocols_detail {

// ---- Events -----------------------------------------------------------------------

void HHProtocol::hookEvents(const HHEventHook *hooks, int count) const
{
    for (int i = 0; i < count; ++i) hookEvent(hooks[i].code, hooks[i].handler);
}

void HHProtocol::postNumber(int conn, const PXX_frame *frame, void *user, int type, const char *key)
{
    if (!frame) return;
    if (PXX_frame_payload_len(frame) < 4) {
        log_write(hh::moduleOf(type), "%d:Event %u dropped: %d payload bytes, 4 expected\n", conn,
                  unsigned(frame->code), PXX_frame_payload_len(frame));
        return;
    }
    uint32_t v = HH_get_u32(PXX_frame_payload(frame));
    postToDevice(user, type, QVariant(QStringList{QString::fromLatin1(key), QString::number(v)}));
}

std::shared_ptr<Spectrum> HHProtocol::spectrumFromPayload(int conn, const uint8_t *payload, int length,
                                                          int layout, int fixedType, const char *module)
{
    HH_spectrum_fields f;
    int r = HH_decode_spectrum(layout, payload, length, &f);
    if (r != 0) {
        log_write(module ? module : "HH", "%d:Spectrum dropped: %s (%d payload bytes)\n", conn,
                  r == -2 ? "more than 1024 channels" : "payload shorter than its channels", length);
        return nullptr;
    }
    QVector<int> counts(int(f.channels));
    for (uint32_t i = 0; i < f.channels; ++i) counts[int(i)] = int(HH_spectrum_count(layout, &f, i));
    auto s = std::make_shared<Spectrum>(counts, f.live_time, f.clock_time, f.total_count, f.sequence,
                                        float(f.fwhm) / 100.0f);
    const bool p11 = layout == HH_SPECTRUM_P11;
    if (p11) {
        s->setType(unsigned(fixedType < 0 ? 1 : fixedType));
        if (fixedType == 2) s->setAccTotalCnt(f.acc_total);
    } else {
        int type = fixedType >= 0 ? fixedType : HH_spectrum_type_of_kind(f.kind);
        if (type != 0) s->setType(unsigned(type));
    }
    s->setDose(f.dose);
    s->setNeutronsTotal(f.neutrons_total);
    s->setGeigerTotal(f.geiger_total);
    s->setDRSum(f.dr_sum);
    s->setCsCalibStatus(f.cs_calib_status);
    s->setCsCalibResult(f.cs_calib_result);
    if (p11) return s;  // P11's block carries no progress
    s->setActSample(f.act_sample);
    s->setTotalSample(f.total_sample);
    s->setFinished(f.finished);
    return s;
}

void HHProtocol::postSpectrum(int conn, const PXX_frame *frame, void *user, int type, int layout, int fixedType)
{
    if (!frame) return;
    std::shared_ptr<Spectrum> s = spectrumFromPayload(conn, PXX_frame_payload(frame), PXX_frame_payload_len(frame),
                                                      layout, fixedType, hh::moduleOf(type));
    if (!s) return;
    Spectrum::metaTypeId();
    postToDevice(user, type, QVariant::fromValue(s));
}

bool HHProtocol::isNumberList(const QVariant &data) { return data.userType() == QMetaType::QStringList; }

bool HHProtocol::numberOf(const QVariant &data, const char *key, int &value)
{
    if (!isNumberList(data)) return false;
    const QStringList l = data.toStringList();
    if (l.size() < 2 || l[0].compare(QLatin1String(key), Qt::CaseInsensitive) != 0) return false;
    bool ok = false;
    uint v = l[1].toUInt(&ok, 10);
    value = ok ? int(v) : 0;
    return true;
}

std::shared_ptr<Spectrum> HHProtocol::spectrumOf(const QVariant &data)
{
    if (data.userType() != Spectrum::metaTypeId()) return nullptr;
    return data.value<std::shared_ptr<Spectrum>>();
}

// ---- Commands ---------------------------------------------------------------------

bool HHCommands::hhRun(int id, const void *request, void *reply, int *status, int *result) const
{
    return HH_send(hhConn(), HH_command(m_set, id), request, reply, status, result, 1) == PXX_RESULT_OK;
}

bool HHCommands::hhValue(int id, uint32_t value) const
{
    const HH_cmd *c = HH_command(m_set, id);
    if (!c) return false;
    QByteArray req(std::max(c->request, 4), '\0');
    HH_put_u32(req.data(), value);
    return hhRun(id, req.constData(), nullptr);
}

bool HHCommands::hhPut(int id, const void *record, size_t size, int *status) const
{
    const HH_cmd *c = HH_command(m_set, id);
    if (!c || !record || size != size_t(c->request)) return false;
    return hhRun(id, record, nullptr, status);
}

bool HHCommands::hhGet(int id, void *record, size_t size, int *status) const
{
    const HH_cmd *c = HH_command(m_set, id);
    if (!c || !record || size != size_t(c->reply)) return false;
    return hhRun(id, nullptr, record, status);
}

bool HHCommands::hhValueGet(int id, uint32_t value, void *record, size_t size) const
{
    const HH_cmd *c = HH_command(m_set, id);
    if (!c || !record || size != size_t(c->reply)) return false;
    QByteArray req(std::max(c->request, 4), '\0');
    HH_put_u32(req.data(), value);
    return hhRun(id, req.constData(), record);
}

bool HHCommands::hhWord(int id, int &out, bool zeroOnFailure) const
{
    const HH_cmd *c = HH_command(m_set, id);
    if (!c || c->reply < 4) {
        if (zeroOnFailure) out = 0;
        return false;
    }
    QByteArray rep(c->reply, '\0');
    bool ok = hhRun(id, nullptr, rep.data());
    if (ok || zeroOnFailure) out = ok ? int(HH_get_u32(rep.constData())) : 0;
    return ok;
}

bool HHCommands::hhText(int id, const QString &text, int *status) const
{
    const HH_cmd *c = HH_command(m_set, id);
    if (!c) return false;
    QByteArray req(c->request, '\0');
    hh::putText(req.data(), c->request, text);
    return hhRun(id, req.constData(), nullptr, status);
}

bool HHCommands::hhTextGet(int id, const QString &text, void *record, size_t size, int *status) const
{
    const HH_cmd *c = HH_command(m_set, id);
    if (!c || !record || size != size_t(c->reply)) return false;
    QByteArray req(c->request, '\0');
    hh::putText(req.data(), c->request, text);
    return hhRun(id, req.constData(), record, status);
}

bool HHCommands::hhCalibSpect(int id, uint16_t first, const QString *name, uint16_t second, uint16_t third,
                              void *reply, size_t replySize, int &status) const
{
    const HH_cmd *c = HH_command(m_set, id);
    if (!c || c->request != int(sizeof(HH_calib_spect_request))) return false;
    if (reply && replySize != size_t(c->reply)) return false;
    HH_calib_spect_request req;
    std::memset(&req, 0, sizeof req);
    req.first = first;
    if (name) hh::putText(req.name, int(sizeof req.name), *name);
    req.second = second;
    req.third = third;
    return hhRun(id, &req, reply, &status);
}

bool HHCommands::hhUploadCalibSpect(const void *spectrumData, size_t spectrumSize, const QString &name, int slot,
                                    int layout, int &status) const
{
    // The spectrum block: channel count at 0, FWHM at 4 (0 where the dialog has
    // none), clock and live time at 106 to 121, counts from 124; in the request the
    // block starts at 50.
    const size_t kBlock = 4220, kAt = 50;
    const HH_cmd *c = HH_command(m_set, HH_CMD_UPLOAD_CALIBRATION_SPECTRUM);
    if (!c || !spectrumData || spectrumSize != kBlock || c->request != int(kAt + kBlock)) return false;
    const uint8_t *s = static_cast<const uint8_t *>(spectrumData);
    uint32_t n = HH_get_u32(s);
    if (n > HH_SPECTRUM_MAX_CHANNELS) {
        log_write(hh::moduleOf(m_set->device_type), "%d:Calibration spectrum of %u channels not sent\n", hhConn(),
                  unsigned(n));
        return false;
    }
    QByteArray req(c->request, '\0');
    uint8_t *r = reinterpret_cast<uint8_t *>(req.data());
    HH_put_u16(r, uint16_t(slot));
    hh::putText(r + 2, 16, name);
    HH_put_u32(r + 18, uint32_t(layout));
    HH_put_u32(r + kAt, n);
    std::memcpy(r + kAt + 4, s + 4, 2);
    std::memcpy(r + kAt + 106, s + 106, 16);
    std::memcpy(r + kAt + 124, s + 124, 4 * size_t(n));
    return hhRun(HH_CMD_UPLOAD_CALIBRATION_SPECTRUM, r, nullptr, &status);
}

bool HHCommands::hhCalibLog(int v, const QString &text) const
{
    const HH_cmd *c = HH_command(m_set, HH_CMD_SAVE_CALIB_LOG);
    if (!c || c->request < 12 + 256) return false;
    QByteArray req(c->request, '\0');
    uint8_t *r = reinterpret_cast<uint8_t *>(req.data());
    HH_put_u32(r + 4, 0xFFFFFFFFu);
    HH_put_u32(r + 8, uint32_t(v));
    hh::putText(r + c->request - 256, 256, text);
    return hhRun(HH_CMD_SAVE_CALIB_LOG, r, nullptr);
}

bool HHCommands::hhIpv4(const QString &service, const QString &method, const QString &address,
                        const QString &netmask, const QString &gateway) const
{
    HH_ipv4_request req;
    std::memset(&req, 0, sizeof req);
    hh::putText(req.service, int(sizeof req.service), service);
    hh::putText(req.method, int(sizeof req.method), method);
    hh::putText(req.address, int(sizeof req.address), address);
    hh::putText(req.netmask, int(sizeof req.netmask), netmask);
    hh::putText(req.gateway, int(sizeof req.gateway), gateway);
    return hhPut(HH_CMD_SET_IPV4, &req, sizeof req);
}

bool HHCommands::hhIpv6(const QString texts[5], const int maxBytes[5]) const
{
    HH_ipv6_request req;
    std::memset(&req, 0, sizeof req);
    char *fields[5] = {req.text1, req.text2, req.text3, req.text4, req.text5};
    const int widths[5] = {64, 16, 64, 8, 64};
    for (int i = 0; i < 5; ++i) hh::putText(fields[i], widths[i], texts[i], maxBytes ? maxBytes[i] : -1);
    return hhPut(HH_CMD_SET_IPV6, &req, sizeof req);
}

bool HHCommands::txBuffDownload(int kind, unsigned option, int id, int count, int aux1, int aux2, int *itemCount,
                                int *counter2, int *counter3, char *buf, int capacity, int *bytes) const
{
    return HH_tx_buff_download(hhConn(), m_set, kind, option, id, count, aux1, aux2, itemCount, counter2, counter3,
                               buf, capacity, bytes) == HH_TX_OK;
}

bool HHCommands::deleteRecord(int list, int id, int all, int purge) const
{
    return HH_delete_record(hhConn(), m_set, list, id, all, purge) == PXX_RESULT_OK;
}

bool HHCommands::deleteRecordChecked(int list, int id, int all, int purge) const
{
    int status = -1;
    return HH_delete_record_status(hhConn(), m_set, list, id, all, purge, &status) == PXX_RESULT_OK && status == 0;
}

bool HHCommands::setLeds(int v) const
{
    uint32_t w = 0x001u | (uint32_t(v & 2) << 5) | (uint32_t(v & 1) << 9);
    return hhValue(HH_CMD_SET_LEDS, w);
}

bool HHCommands::setAdcParameter(int a, int b) const
{
    HH_two_values req{a, b};
    return hhPut(HH_CMD_SET_ADC_PARAM, &req, sizeof req);
}

bool HHCommands::assignNote(int a, int b) const
{
    HH_two_values req{a, b};
    return hhPut(HH_CMD_ASSIGN_NOTE, &req, sizeof req);
}

bool HHCommands::getEventFilter(int &filter) const { return hhWord(HH_CMD_GET_EVENT_FILTER, filter, true); }

bool HHCommands::setInhibition(int a, int b) const
{
    HH_inhibition req{uint16_t(a), uint16_t(b)};
    return hhPut(HH_CMD_SET_INHIBITION, &req, sizeof req);
}

bool HHCommands::getInhitibion(int &a, int &b) const
{
    HH_inhibition rep{0, 0};
    bool ok = hhGet(HH_CMD_GET_INHIBITION, &rep, sizeof rep);
    if (!ok) rep = HH_inhibition{0, 0};
    a = rep.first;
    b = rep.second;
    return ok;
}

bool HHCommands::connectWifi(const QString &service, int v) const
{
    HH_wifi_connect_request req;
    std::memset(&req, 0, sizeof req);
    req.value = uint16_t(v);
    hh::putText(req.service, int(sizeof req.service), service);
    return hhPut(HH_CMD_CONNECT_WIFI, &req, sizeof req);
}

bool HHCommands::setAutoconnect(const QString &service, int v) const
{
    HH_autoconnect_request req;
    std::memset(&req, 0, sizeof req);
    hh::putText(req.service, int(sizeof req.service), service);
    req.value = uint16_t(v);
    return hhPut(HH_CMD_SET_WIFI_AUTOCONNECT, &req, sizeof req);
}

bool HHCommands::setIpv6(const QString &t1, const QString &t2, const QString &t3, const QString &t4,
                         const QString &t5) const
{
    const QString texts[5] = {t1, t2, t3, t4, t5};
    return hhIpv6(texts, nullptr);
}

bool HHCommands::setNameServers(const QString &service, const QString &nameServer) const
{
    HH_nameservers_request req;
    std::memset(&req, 0, sizeof req);
    hh::putText(req.nameserver, int(sizeof req.nameserver), nameServer);
    hh::putText(req.service, int(sizeof req.service), service);
    return hhPut(HH_CMD_SET_NAMESERVERS, &req, sizeof req);
}

bool HHCommands::setAssayCoreDepth(float depth) const
{
    HH_core_depth_request req;
    std::memset(&req, 0, sizeof req);
    req.depth = depth;
    return hhPut(HH_CMD_SET_ASSAY_CORE_DEPTH, &req, sizeof req);
}

bool HHCommands::updateCloudAssayId(int a, int b, int c, int *status) const
{
    HH_cloud_assay_id_request req;
    std::memset(&req, 0, sizeof req);
    req.a = a;
    req.c = c;
    req.b = b;
    return hhPut(HH_CMD_UPDATE_CLOUD_ASSAY_ID, &req, sizeof req, status);
}

bool HHCommands::btConnect(int v, const char *text) const
{
    HH_bt_connect_request req;
    std::memset(&req, 0, sizeof req);
    req.value = v;
    if (text) std::memcpy(req.text, text, strnlen(text, sizeof req.text));
    return hhPut(HH_CMD_BT_CONNECT, &req, sizeof req);
}

bool HHCommands::prepareNoteDB(int v, int &answer) const
{
    uint8_t rep[4] = {0, 0, 0, 0};
    if (!hhValueGet(HH_CMD_PREPARE_NOTE_DB, uint32_t(v), rep, sizeof rep)) return false;
    answer = int(HH_get_u32(rep));
    return true;
}

bool HHCommands::loadGammaBackupParams(int &status) const
{
    return hhRun(HH_CMD_LOAD_GAMMA_BACKUP_PARAMS, nullptr, nullptr, &status);
}

} // namespace protocols_detail
