#include "device/p20_protocol.h"

#include "device/field_text.h"

#include <QThread>

#include <cstring>

namespace {
const int kWait = 1;
typedef std::lock_guard<std::recursive_mutex> Lock;

// One status read under the connection lock; the record starts zeroed.
template <class S, class Read>
bool readLocked(std::recursive_mutex &mutex, S &s, Read read)
{
    std::memset(&s, 0, sizeof s);
    Lock g(mutex);
    return read(&s) == 0;
}
}

namespace device_detail {

P20AsyncHandler::P20AsyncHandler(int connId, std::shared_ptr<std::recursive_mutex> mutex)
    : m_conn(connId), m_mutex(std::move(mutex))
{
}

P20AsyncHandler::~P20AsyncHandler() = default;

void P20AsyncHandler::readHmi(uint16_t addr)
{
    P20_hmi_status s;
    if (readLocked(*m_mutex, s, [&](P20_hmi_status *p) { return P20_hmi_get_status(m_conn, addr, p, kWait); }))
        emit statusHmiData(s);
}

void P20AsyncHandler::readHeater(uint16_t addr)
{
    P20_heater_status s;
    if (readLocked(*m_mutex, s, [&](P20_heater_status *p) { return P20_heater_get_status(m_conn, addr, p, kWait); }))
        emit statusHeaterData(s);
}

void P20AsyncHandler::readEvap(uint16_t addr)
{
    P20_evap_status s;
    if (readLocked(*m_mutex, s, [&](P20_evap_status *p) { return P20_evap_get_status(m_conn, addr, p, kWait); }))
        emit statusEvapData(s);
}

void P20AsyncHandler::getHHEStatus(int subnet)
{
    const bool one = subnet & P20_SUBNET1, two = subnet & P20_SUBNET2;
    const bool selected[3] = {one, two, one || two};
    for (int n = 1; n <= 3; ++n) {
        if (!selected[n - 1]) continue;
        const uint16_t addr = uint16_t(P20_SUBNET_ADDRESS(n));
        Lock g(*m_mutex);
        readHmi(addr);
        readHeater(addr);
        readEvap(addr);
    }
}

void P20AsyncHandler::getCondStatus()
{
    P20_cond_status s;
    if (readLocked(*m_mutex, s, [&](P20_cond_status *p) { return P20_cond_get_status(m_conn, p, kWait); }))
        emit statusCondData(s);
}

void P20AsyncHandler::getHmiStatus(int addr) { readHmi(uint16_t(addr)); }
void P20AsyncHandler::getHeaterStatus(int addr) { readHeater(uint16_t(addr)); }
void P20AsyncHandler::getEvapStatus(int addr) { readEvap(uint16_t(addr)); }

} // namespace device_detail

P20Protocol::P20Protocol() : m_mutex_owner(std::make_shared<std::recursive_mutex>()), m_mutex(m_mutex_owner.get())
{
    qRegisterMetaType<P20_hmi_status>("P20_hmi_status");
    qRegisterMetaType<P20_heater_status>("P20_heater_status");
    qRegisterMetaType<P20_evap_status>("P20_evap_status");
    qRegisterMetaType<P20_cond_status>("P20_cond_status");
}

P20Protocol::~P20Protocol() = default;

void P20Protocol::bind(int connId, QThread *thread)
{
    Protocol::bind(connId, nullptr);
    if (!thread) return;
    auto *worker = new device_detail::P20AsyncHandler(connId, m_mutex_owner);
    worker->moveToThread(thread);
    worker->setParent(thread);
    m_worker = worker;
    using W = device_detail::P20AsyncHandler;
    connect(this, &P20Protocol::getHHEStatus, worker, &W::getHHEStatus, Qt::QueuedConnection);
    connect(this, &P20Protocol::getCondStatus, worker, &W::getCondStatus, Qt::QueuedConnection);
    connect(this, &P20Protocol::getHmiStatus, worker, &W::getHmiStatus, Qt::QueuedConnection);
    connect(this, &P20Protocol::getHeaterStatus, worker, &W::getHeaterStatus, Qt::QueuedConnection);
    connect(this, &P20Protocol::getEvapStatus, worker, &W::getEvapStatus, Qt::QueuedConnection);
    connect(worker, &W::statusCondData, this, &P20Protocol::statusCondData, Qt::QueuedConnection);
    connect(worker, &W::statusHmiData, this, &P20Protocol::statusHmiData, Qt::QueuedConnection);
    connect(worker, &W::statusHeaterData, this, &P20Protocol::statusHeaterData, Qt::QueuedConnection);
    connect(worker, &W::statusEvapData, this, &P20Protocol::statusEvapData, Qt::QueuedConnection);
}

void P20Protocol::unbind() { m_worker = nullptr; }

bool P20Protocol::setParamsHmi(unsigned short a, P20_hmi_params &p) { Lock g(*m_mutex); return P20_hmi_set_params(connId(), a, &p, kWait) == 0; }
bool P20Protocol::getParamsHmi(unsigned short a, P20_hmi_params &p) { Lock g(*m_mutex); return P20_hmi_get_params(connId(), a, &p, kWait) == 0; }
bool P20Protocol::getStatusHmi(unsigned short a, P20_hmi_status &s) { Lock g(*m_mutex); return P20_hmi_get_status(connId(), a, &s, kWait) == 0; }
bool P20Protocol::setParamsHeat(unsigned short a, P20_heater_params &p) { Lock g(*m_mutex); return P20_heater_set_params(connId(), a, &p, kWait) == 0; }
bool P20Protocol::getParamsHeat(unsigned short a, P20_heater_params &p) { Lock g(*m_mutex); return P20_heater_get_params(connId(), a, &p, kWait) == 0; }
bool P20Protocol::getStatusHeat(unsigned short a, P20_heater_status &s) { Lock g(*m_mutex); return P20_heater_get_status(connId(), a, &s, kWait) == 0; }
bool P20Protocol::setParamsEvap(unsigned short a, P20_evap_params &p) { Lock g(*m_mutex); return P20_evap_set_params(connId(), a, &p, kWait) == 0; }
bool P20Protocol::getParamsEvap(unsigned short a, P20_evap_params &p) { Lock g(*m_mutex); return P20_evap_get_params(connId(), a, &p, kWait) == 0; }
bool P20Protocol::getStatusEvap(unsigned short a, P20_evap_status &s) { Lock g(*m_mutex); return P20_evap_get_status(connId(), a, &s, kWait) == 0; }
bool P20Protocol::setParamsCond(P20_cond_params &p) { Lock g(*m_mutex); return P20_cond_set_params(connId(), &p, kWait) == 0; }
bool P20Protocol::getParamsCond(P20_cond_params &p) { Lock g(*m_mutex); return P20_cond_get_params(connId(), &p, kWait) == 0; }
bool P20Protocol::getStatusCond(P20_cond_status &s) { Lock g(*m_mutex); return P20_cond_get_status(connId(), &s, kWait) == 0; }

bool P20Protocol::eraseExtFlash(int addr, int &value) const
{
    uint8_t b[4] = {0};
    Lock g(*m_mutex);
    if (P20_erase_ext_flash(connId(), uint16_t(addr), b, kWait) != 0) return false;
    value = int(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

bool P20Protocol::readExtFlash(int addr, short block, unsigned char *data) const
{
    Lock g(*m_mutex);
    return P20_read_ext_flash(connId(), uint16_t(addr), uint16_t(block), data, kWait) == 0;
}

bool P20Protocol::writeExtFlash(int addr, short block, const unsigned char *data, unsigned int length) const
{
    Lock g(*m_mutex);
    return P20_write_ext_flash(connId(), uint16_t(addr), uint16_t(block), data, length, kWait) == 0;
}

bool P20Protocol::flashFW(int addr, bool flag, unsigned int value) const
{
    Lock g(*m_mutex);
    return P20_flash_FW(connId(), uint16_t(addr), flag ? 1 : 0, value, kWait) == 0;
}

QString P20Protocol::getFwVersion(int addr)
{
    char v[8] = {0};
    Lock g(*m_mutex);
    if (P20_get_fw_version(connId(), uint16_t(addr), v, kWait) != 0) return QString();
    return field_text::read(v, sizeof v);
}

bool P20Protocol::setCondModeManual(P20_cond_mode_manual &m) { return P20_cond_set_manual_mode(connId(), &m, kWait) == 0; }
bool P20Protocol::setHmiModeManual(unsigned short a, P20_hmi_mode_manual &m) { return P20_hmi_set_manual_mode(connId(), a, &m, kWait) == 0; }
bool P20Protocol::setEvapModeManual(unsigned short a, P20_evap_mode_manual &m) { return P20_evap_set_manual_mode(connId(), a, &m, kWait) == 0; }
bool P20Protocol::setHeaterModeManual(unsigned short a, P20_heater_mode_manual &m) { return P20_heater_set_manual_mode(connId(), a, &m, kWait) == 0; }
bool P20Protocol::getErrorLog(unsigned short a, P20_error_log &log) { return P20_get_error_log(connId(), a, &log, kWait) == 0; }
bool P20Protocol::resetErrorLog(unsigned short a) { return P20_reset_error_log(connId(), a, kWait) == 0; }
bool P20Protocol::restart(int addr) { return P20_restart(connId(), uint16_t(addr), kWait) == 0; }

bool P20Protocol::readStatusHHE(int subnet)
{
    if (!m_worker) return false;
    emit getHHEStatus(subnet);
    return true;
}

bool P20Protocol::readStatusCond()
{
    if (!m_worker) return false;
    emit getCondStatus();
    return true;
}

bool P20Protocol::readStatusHmi(int addr)
{
    if (!m_worker) return false;
    emit getHmiStatus(addr);
    return true;
}

bool P20Protocol::readStatusHeater(int addr)
{
    if (!m_worker) return false;
    emit getHeaterStatus(addr);
    return true;
}

bool P20Protocol::readStatusEvap(int addr)
{
    if (!m_worker) return false;
    emit getEvapStatus(addr);
    return true;
}
