#include "protocols/p11_protocol.h"

#include <cstring>

using namespace protocols_detail;

P11Protocol::P11Protocol() : Base(this, P11_command_set())
{
    registerRecord<P11_spectrum_data>("P11_spectrum_data");
    registerRecord<P11_keyboard_data>("P11_keyboard_data");
    registerRecord<P11_pulse_data>("P11_pulse_data");
    registerRecord<P11_status>("P11_status");
    registerRecord<P11_progress_indication>("P11_progress_indication");
    registerRecord<P11_connman_data>("P11_connman_data");
    registerRecord<P11_cs_calib_data>("P11_cs_calib_data");
    registerRecord<P11_total_data>("P11_total_data");
    registerRecord<QList<QStringList>>("QList<QStringList> ");
}

P11Protocol::~P11Protocol() = default;

void P11Protocol::bind(int conn, QThread *)
{
    Protocol::bind(conn, nullptr);
    static const HHEventHook hooks[] = {
        {10002, &HHProtocol::spectrumEvent<PDB_TYPE_P11, HH_SPECTRUM_P11, 1>},
        {10008, &HHProtocol::spectrumEvent<PDB_TYPE_P11, HH_SPECTRUM_P11, 2>},
        {10003, &HHProtocol::recordEvent<P11_keyboard_data, PDB_TYPE_P11>},
        {10005, &HHProtocol::recordEvent<P11_total_data, PDB_TYPE_P11>},
        {10004, &HHProtocol::intEvent<PDB_TYPE_P11, hh::kGamma20Hz>},
        {10006, &HHProtocol::recordEvent<P11_pulse_data, PDB_TYPE_P11>},
        {10007, &HHProtocol::recordEvent<P11_status, PDB_TYPE_P11>},
        {10010, &HHProtocol::intEvent<PDB_TYPE_P11, hh::kLightSensor>},
        {10011, &HHProtocol::intEvent<PDB_TYPE_P11, hh::kAlarms>},
        {10012, &HHProtocol::recordEvent<P11_progress_indication, PDB_TYPE_P11>},
        {10013, &HHProtocol::recordEvent<P11_connman_data, PDB_TYPE_P11>},
        {10014, &HHProtocol::intEvent<PDB_TYPE_P11, hh::kMessage>},
        {10015, &HHProtocol::recordEvent<P11_cs_calib_data, PDB_TYPE_P11>},
    };
    hookEvents(hooks, int(sizeof hooks / sizeof hooks[0]));
}

bool P11Protocol::receiveData(QVariant &data)
{
    int v = 0;
    if (isNumberList(data)) {
        if (!emitAlarmTotalOrLight(*this, data)) {
            if (!numberOf(data, hh::kMessage, v)) return false;
            emit messageData(v);
        }
    } else if (auto r = recordIn<P11_total_data>(data)) {
        emit totalData(r);
    } else if (auto s = spectrumOf(data)) {
        if (s->type() == 1)
            emit spectrumData(s);
        else if (s->type() == 2)
            emit accSpectrumData(s);
    } else if (auto r = recordIn<P11_keyboard_data>(data)) {
        emit keyboardData(r);
    } else if (auto r = recordIn<P11_pulse_data>(data)) {
        emit pulseData(r);
    } else if (auto r = recordIn<P11_status>(data)) {
        emit statusData(r);
    } else if (auto r = recordIn<P11_progress_indication>(data)) {
        emit progressData(r);
    } else if (auto r = recordIn<QList<QStringList>>(data)) {
        emit identResultsData(r);
    } else if (auto r = recordIn<P11_connman_data>(data)) {
        emit connmanData(r);
    } else if (auto r = recordIn<P11_cs_calib_data>(data)) {
        emit csCalibData(r);
    } else {
        return false;
    }
    return true;
}

bool P11Protocol::startAccumulatedSpectrum(int on, int value) const
{
    uint32_t length = uint32_t(value);
    if (value == -1) {
        P11_params p;
        if (!getParams(p)) return false;
        length = p.ident_time;
    }
    uint8_t req[6];
    HH_put_u32(req, length);
    HH_put_u16(req + 4, uint16_t(on));
    return hhPut(HH_CMD_START_ACCUMULATED_SPECTRUM, req, sizeof req);
}

bool P11Protocol::setIpv6(const QString &t1, const QString &t2, const QString &t3, const QString &t4,
                          const QString &t5) const
{
    const QString texts[5] = {t1, t2, t3, t4, t5};
    const int most[5] = {64, 16, 30, 8, 32};
    return hhIpv6(texts, most);
}

bool P11Protocol::uploadFromFile(int id, const QString &file, int *answer) const
{
    if (!answer) return false;
    uint8_t req[64];
    hh::putText(req, sizeof req, file);
    uint8_t rep[4] = {0, 0, 0, 0};
    if (!hhRun(id, req, rep)) return false;
    *answer = int(HH_get_u32(rep));
    return true;
}

bool P11Protocol::uploadParamsFromFile(const QString &file, int *answer) const
{
    return uploadFromFile(HH_CMD_UPLOAD_PARAMS_FROM_FILE, file, answer);
}

bool P11Protocol::uploadNuclibFromFile(const QString &file, int *answer) const
{
    return uploadFromFile(HH_CMD_UPLOAD_NUCLIB_FROM_FILE, file, answer);
}
