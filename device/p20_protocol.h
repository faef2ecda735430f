#ifndef ORVANE_DEVICE_P20_PROTOCOL_H
#define ORVANE_DEVICE_P20_PROTOCOL_H

#include "device/p20_comm.h"
#include "device/protocol.h"

#include <QMetaType>
#include <QPointer>
#include <QString>

#include <memory>
#include <mutex>

Q_DECLARE_METATYPE(P20_hmi_status)
Q_DECLARE_METATYPE(P20_heater_status)
Q_DECLARE_METATYPE(P20_evap_status)
Q_DECLARE_METATYPE(P20_cond_status)

namespace device_detail {

// Reads node status on the device's idle thread when asked, one request at a time
// under the protocol's mutex; results leave as queued signals.
class P20AsyncHandler : public QObject {
    Q_OBJECT
public:
    P20AsyncHandler(int connId, std::shared_ptr<std::recursive_mutex> mutex);
    ~P20AsyncHandler() override;

public slots:
    // HMI, heater and evaporator status of each selected sub-network: bit 8 selects
    // sub-network 1, bit 9 sub-network 2; sub-network 3 is read with either.
    void getHHEStatus(int subnet);
    void getCondStatus();
    void getHmiStatus(int addr);
    void getHeaterStatus(int addr);
    void getEvapStatus(int addr);

signals:
    void statusCondData(P20_cond_status status);
    void statusHmiData(P20_hmi_status status);
    void statusHeaterData(P20_heater_status status);
    void statusEvapData(P20_evap_status status);

private:
    void readHmi(uint16_t addr);
    void readHeater(uint16_t addr);
    void readEvap(uint16_t addr);

    int m_conn;
    std::shared_ptr<std::recursive_mutex> m_mutex;
};

} // namespace device_detail

// The addressed controller network (identified as device type 22). Synchronous
// methods for any thread; the status reads asked for with readStatus* run on the
// device's idle thread and arrive as the status*Data signals.
class P20Protocol : public Protocol {
    Q_OBJECT
public:
    P20Protocol();
    ~P20Protocol() override;

    int type() const override { return 22; }
    // With a thread, creates the worker there.
    void bind(int connId, QThread *thread) override;
    // Forgets the worker; keeps the connection id.
    void unbind() override;

    bool setParamsHmi(unsigned short addr, P20_hmi_params &params);
    bool getParamsHmi(unsigned short addr, P20_hmi_params &params);
    bool getStatusHmi(unsigned short addr, P20_hmi_status &status);
    bool setParamsHeat(unsigned short addr, P20_heater_params &params);
    bool getParamsHeat(unsigned short addr, P20_heater_params &params);
    bool getStatusHeat(unsigned short addr, P20_heater_status &status);
    bool setParamsEvap(unsigned short addr, P20_evap_params &params);
    bool getParamsEvap(unsigned short addr, P20_evap_params &params);
    bool getStatusEvap(unsigned short addr, P20_evap_status &status);
    bool setParamsCond(P20_cond_params &params);
    bool getParamsCond(P20_cond_params &params);
    bool getStatusCond(P20_cond_status &status);
    // value: the 4 reply bytes as a little-endian word.
    bool eraseExtFlash(int addr, int &value) const;
    bool readExtFlash(int addr, short block, unsigned char *data) const;
    bool writeExtFlash(int addr, short block, const unsigned char *data, unsigned int length) const;
    bool flashFW(int addr, bool flag, unsigned int value) const;
    // At most 8 characters; empty when nothing came back.
    QString getFwVersion(int addr);

    bool setCondModeManual(P20_cond_mode_manual &mode);
    bool setHmiModeManual(unsigned short addr, P20_hmi_mode_manual &mode);
    bool setEvapModeManual(unsigned short addr, P20_evap_mode_manual &mode);
    bool setHeaterModeManual(unsigned short addr, P20_heater_mode_manual &mode);
    bool getErrorLog(unsigned short addr, P20_error_log &log);
    bool resetErrorLog(unsigned short addr);
    bool restart(int addr);

    // Each asks the worker and is true when there is one.
    bool readStatusHHE(int subnet);
    bool readStatusCond();
    bool readStatusHmi(int addr);
    bool readStatusHeater(int addr);
    bool readStatusEvap(int addr);

public slots:
    bool receiveData(QVariant &) override { return true; }

signals:
    void getHHEStatus(int subnet);
    void getCondStatus();
    void getHmiStatus(int addr);
    void getHeaterStatus(int addr);
    void getEvapStatus(int addr);
    void statusCondData(P20_cond_status status);
    void statusHmiData(P20_hmi_status status);
    void statusHeaterData(P20_heater_status status);
    void statusEvapData(P20_evap_status status);

private:
    QPointer<device_detail::P20AsyncHandler> m_worker;
    std::shared_ptr<std::recursive_mutex> m_mutex_owner;
    std::recursive_mutex *m_mutex;
};

#endif
