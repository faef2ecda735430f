#include "device/p21_protocol.h"

#include "device/field_text.h"

#include <cstring>

namespace {

const int kWait = 1;
typedef std::lock_guard<std::recursive_mutex> Lock;

template <class T, class F>
bool cleared(int conn, unsigned short addr, T &record, F fn)
{
    std::memset(&record, 0, sizeof record);
    return fn(conn, addr, &record, kWait) == 0;
}

} // namespace

P21Protocol::P21Protocol() : m_mutex_owner(std::make_shared<std::recursive_mutex>()), m_mutex(m_mutex_owner.get())
{
}

P21Protocol::~P21Protocol() = default;

void P21Protocol::bind(int connId, QThread *) { Protocol::bind(connId, nullptr); }

QString P21Protocol::getFwVersion(int addr)
{
    char b[8];
    Lock g(*m_mutex);
    if (P21_get_fw_version(connId(), uint16_t(addr), b, kWait) != 0) return QString();
    return field_text::read(b, sizeof b);
}

QString P21Protocol::getSerial(int addr)
{
    char b[8];
    Lock g(*m_mutex);
    if (P21_get_serial(connId(), uint16_t(addr), b, kWait) != 0) return QString();
    return field_text::read(b, sizeof b);
}

#define P21_STATUS(method, type, fn) \
    bool P21Protocol::method(unsigned short addr, type &s) \
    { \
        Lock g(*m_mutex); \
        return cleared(connId(), addr, s, fn); \
    }
P21_STATUS(getStatusCtrl, P21_ctrl_status_t, P21_ctrl_get_status)
P21_STATUS(getStatusEvapWater, P21_ctrl_status_evap_water_t, P21_ctrl_get_status_evap_water)
P21_STATUS(getStatusEvapAir1, P21_ctrl_status_evap_air1_t, P21_ctrl_get_status_evap_air1)
P21_STATUS(getStatusEvapAir2, P21_ctrl_status_evap_air2_t, P21_ctrl_get_status_evap_air2)
P21_STATUS(getStatusCond, P21_ctrl_status_cond_t, P21_ctrl_get_status_cond)
P21_STATUS(getStatusFVZ, P21_ctrl_status_fvz_t, P21_ctrl_get_status_fvz)
P21_STATUS(getStatusHMI_AC, P21_hmi_ac_status_t, P21_hmi_ac_get_status)
P21_STATUS(getStatusHMI_AC2, P21_hmi_ac_status_t, P21_hmi_ac2_get_status)
P21_STATUS(getStatusHMI_FVZ, P21_hmi_fvz_status_t, P21_hmi_fvz_get_status)
P21_STATUS(getStatusHMI_FVZ2, P21_hmi_fvz_status_t, P21_hmi_fvz2_get_status)
#undef P21_STATUS

#define P21_CALL(method, type, fn) \
    bool P21Protocol::method(unsigned short addr, type &r) \
    { \
        Lock g(*m_mutex); \
        return fn(connId(), addr, &r, kWait) == 0; \
    }
P21_CALL(getParamsEvapWater, P21_ctrl_params_evap_water_t, P21_ctrl_get_params_evap_water)
P21_CALL(getParamsEvapAir1, P21_ctrl_params_evap_air1_t, P21_ctrl_get_params_evap_air1)
P21_CALL(getParamsEvapAir2, P21_ctrl_params_evap_air2_t, P21_ctrl_get_params_evap_air2)
P21_CALL(getParamsCond, P21_ctrl_params_cond_t, P21_ctrl_get_params_cond)
P21_CALL(getParamsFVZ, P21_ctrl_params_fvz_t, P21_ctrl_get_params_fvz)
P21_CALL(getParamsHMI_AC, P21_hmi_ac_params_t, P21_hmi_ac_get_params)
P21_CALL(getParamsHMI_FVZ, P21_hmi_fvz_params_t, P21_hmi_fvz_get_params)
P21_CALL(setParamsEvapWater, P21_ctrl_params_evap_water_t, P21_ctrl_set_params_evap_water)
P21_CALL(setParamsEvapAir1, P21_ctrl_params_evap_air1_t, P21_ctrl_set_params_evap_air1)
P21_CALL(setParamsEvapAir2, P21_ctrl_params_evap_air2_t, P21_ctrl_set_params_evap_air2)
P21_CALL(setParamsCond, P21_ctrl_params_cond_t, P21_ctrl_set_params_cond)
P21_CALL(setParamsFVZ, P21_ctrl_params_fvz_t, P21_ctrl_set_params_fvz)
P21_CALL(setParamsHMI_AC, P21_hmi_ac_params_t, P21_hmi_ac_set_params)
P21_CALL(setParamsHMI_FVZ, P21_hmi_fvz_params_t, P21_hmi_fvz_set_params)
P21_CALL(setOverride, P21_ctrl_mode_override_t, P21_ctrl_set_override_mode)
#undef P21_CALL

bool P21Protocol::restart(int addr) { return P21_restart(connId(), uint16_t(addr)) == 0; }
