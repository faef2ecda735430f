#include "device/p23_protocol.h"

#include <cstring>

namespace {
const int kWait = 1;
typedef std::lock_guard<std::recursive_mutex> Lock;
}

int device_detail::P23EventStatus(int conn, PXX_context *, const PXX_frame *frame, void *user)
{
    P23Protocol::postRecord(user, 22, P23Protocol::recordFromFrame<P23_status_t>(conn, frame, "P23"));
    return 0;
}

P23Protocol::P23Protocol() : m_mutex_owner(std::make_shared<std::recursive_mutex>()), m_mutex(m_mutex_owner.get())
{
    registerRecordType<P23_status_t>("std::shared_ptr<P23_status_t>");
}

P23Protocol::~P23Protocol() = default;

void P23Protocol::bind(int connId, QThread *)
{
    Protocol::bind(connId, nullptr);
    hookEvent(P23_EVENT_STATUS, device_detail::P23EventStatus);
}

bool P23Protocol::receiveData(QVariant &data)
{
    if (auto r = recordOf<P23_status_t>(data)) {
        emit statusChanged(r);
        return true;
    }
    return false;
}

bool P23Protocol::getStatus(P23_status_t &status, unsigned int value)
{
    std::memset(&status, 0, sizeof status);
    Lock g(*m_mutex);
    if (value == 0) return P23_get_status(connId(), &status, kWait) == 0;
    return P23_get_status_wait(connId(), value, nullptr, 0) == 0;
}

bool P23Protocol::getParams(P23_params_t &p) { Lock g(*m_mutex); return P23_get_params(connId(), &p, kWait) == 0; }
bool P23Protocol::setParams(P23_params_t &p) { Lock g(*m_mutex); return P23_set_params(connId(), &p, kWait) == 0; }
bool P23Protocol::writeParams() { Lock g(*m_mutex); return P23_write_params(connId(), kWait) == 0; }
bool P23Protocol::setExtCtrlMode(int m) { Lock g(*m_mutex); return P23_set_ext_ctrl_mode(connId(), uint32_t(m), kWait) == 0; }
bool P23Protocol::setVelRegMode(int m) { Lock g(*m_mutex); return P23_set_vel_reg_mode(connId(), uint32_t(m), kWait) == 0; }
bool P23Protocol::setVelocity(float v) { Lock g(*m_mutex); return P23_set_velocity(connId(), v, kWait) == 0; }
bool P23Protocol::setPress(float v) { Lock g(*m_mutex); return P23_set_press(connId(), v, kWait) == 0; }
bool P23Protocol::startMotor() { Lock g(*m_mutex); return P23_start_motor(connId(), kWait) == 0; }
bool P23Protocol::stopMotor() { Lock g(*m_mutex); return P23_stop_motor(connId(), kWait) == 0; }
bool P23Protocol::resetFault() { Lock g(*m_mutex); return P23_reset_fault(connId(), kWait) == 0; }
bool P23Protocol::startCapture(int v) { Lock g(*m_mutex); return P23_start_capture(connId(), uint32_t(v), kWait) == 0; }
bool P23Protocol::stopCapture() { Lock g(*m_mutex); return P23_stop_capture(connId(), kWait) == 0; }

bool P23Protocol::downloadCapture(int start, int length, unsigned char *buffer, int *received)
{
    if (length < 0) return false;
    Lock g(*m_mutex);
    return P23_download_capture(connId(), uint32_t(start), uint32_t(length), buffer, received, buffer ? kWait : 0) ==
           0;
}

bool P23Protocol::sendDirect(const P23_direct_ctrl_req_t &request, P23_direct_ctrl_rsp_t *response)
{
    P23_direct_ctrl_rsp_t rsp;
    Lock g(*m_mutex);
    if (P23_direct_ctrl(connId(), &request, &rsp, kWait) != 0) return false;
    if (response) *response = rsp;
    return true;
}

bool P23Protocol::directCtrl(int arg, float v1, float v2, float v3, P23_direct_ctrl_rsp_t *response)
{
    P23_direct_ctrl_req_t r;
    std::memset(&r, 0, sizeof r);
    r.form = P23_DIRECT_THREE;
    r.three[0] = v1;
    r.three[1] = v2;
    r.three[2] = v3;
    r.arg = uint16_t(arg);
    return sendDirect(r, response);
}

bool P23Protocol::directCtrl(int arg, float v1, float v2, P23_direct_ctrl_rsp_t *response)
{
    P23_direct_ctrl_req_t r;
    std::memset(&r, 0, sizeof r);
    r.form = P23_DIRECT_TWO;
    r.two_first = v1;
    r.two_second = v2;
    r.arg = uint16_t(arg);
    return sendDirect(r, response);
}
