#ifndef ORVANE_DEVICE_P21_PROTOCOL_H
#define ORVANE_DEVICE_P21_PROTOCOL_H

#include "device/p21_comm.h"
#include "device/protocol.h"

#include <QString>

#include <memory>
#include <mutex>

// The addressed climate controller (identified as device type 24). Synchronous
// methods for any thread, the first argument the node's bus address; each holds the
// protocol's mutex for its request (restart excepted). No events.
class P21Protocol : public Protocol {
    Q_OBJECT
public:
    P21Protocol();
    ~P21Protocol() override;

    int type() const override { return 24; }
    void bind(int connId, QThread *thread) override;
    // Keeps the connection id.
    void unbind() override {}

    // At most 8 characters up to the first zero byte; empty on failure.
    QString getFwVersion(int addr);
    QString getSerial(int addr);

    // Each clears the record before the request.
    bool getStatusCtrl(unsigned short addr, P21_ctrl_status_t &status);
    bool getStatusEvapWater(unsigned short addr, P21_ctrl_status_evap_water_t &status);
    bool getStatusEvapAir1(unsigned short addr, P21_ctrl_status_evap_air1_t &status);
    bool getStatusEvapAir2(unsigned short addr, P21_ctrl_status_evap_air2_t &status);
    bool getStatusCond(unsigned short addr, P21_ctrl_status_cond_t &status);
    bool getStatusFVZ(unsigned short addr, P21_ctrl_status_fvz_t &status);
    bool getStatusHMI_AC(unsigned short addr, P21_hmi_ac_status_t &status);
    bool getStatusHMI_AC2(unsigned short addr, P21_hmi_ac_status_t &status);
    bool getStatusHMI_FVZ(unsigned short addr, P21_hmi_fvz_status_t &status);
    bool getStatusHMI_FVZ2(unsigned short addr, P21_hmi_fvz_status_t &status);

    bool getParamsEvapWater(unsigned short addr, P21_ctrl_params_evap_water_t &params);
    bool getParamsEvapAir1(unsigned short addr, P21_ctrl_params_evap_air1_t &params);
    bool getParamsEvapAir2(unsigned short addr, P21_ctrl_params_evap_air2_t &params);
    bool getParamsCond(unsigned short addr, P21_ctrl_params_cond_t &params);
    bool getParamsFVZ(unsigned short addr, P21_ctrl_params_fvz_t &params);
    bool getParamsHMI_AC(unsigned short addr, P21_hmi_ac_params_t &params);
    bool getParamsHMI_FVZ(unsigned short addr, P21_hmi_fvz_params_t &params);
    bool setParamsEvapWater(unsigned short addr, P21_ctrl_params_evap_water_t &params);
    bool setParamsEvapAir1(unsigned short addr, P21_ctrl_params_evap_air1_t &params);
    bool setParamsEvapAir2(unsigned short addr, P21_ctrl_params_evap_air2_t &params);
    bool setParamsCond(unsigned short addr, P21_ctrl_params_cond_t &params);
    bool setParamsFVZ(unsigned short addr, P21_ctrl_params_fvz_t &params);
    bool setParamsHMI_AC(unsigned short addr, P21_hmi_ac_params_t &params);
    bool setParamsHMI_FVZ(unsigned short addr, P21_hmi_fvz_params_t &params);

    bool setOverride(unsigned short addr, P21_ctrl_mode_override_t &mode);
    // True once the request was written; no reply is awaited.
    bool restart(int addr);

private:
    std::shared_ptr<std::recursive_mutex> m_mutex_owner;
    std::recursive_mutex *m_mutex;
};

#endif
