#ifndef ORVANE_DEVICE_P23_PROTOCOL_H
#define ORVANE_DEVICE_P23_PROTOCOL_H

#include "device/p23_comm.h"
#include "device/protocol.h"

#include <QMetaType>

#include <memory>
#include <mutex>

Q_DECLARE_METATYPE(std::shared_ptr<P23_status_t>)

namespace device_detail {
// Event 9001 (connection thread): posts the status record to the device given as
// user data. A payload shorter than the record is dropped.
int P23EventStatus(int conn, PXX_context *ctx, const PXX_frame *frame, void *user);
} // namespace device_detail

// The motor controller (identified as device type 22). Synchronous methods for any
// thread, each holding the protocol's mutex for its request; the status the
// controller sends by itself arrives as statusChanged.
class P23Protocol : public Protocol {
    Q_OBJECT
public:
    P23Protocol();
    ~P23Protocol() override;

    int type() const override { return 22; }
    // Hooks event 9001.
    void bind(int connId, QThread *thread) override;
    // Keeps the connection id.
    void unbind() override {}

    // Clears the record; value 0 asks for the status and waits for it, any other
    // value is sent with the request without waiting (the status then comes only
    // as the event).
    bool getStatus(P23_status_t &status, unsigned int value);
    bool getParams(P23_params_t &params);
    bool setParams(P23_params_t &params);
    // Makes the parameters permanent.
    bool writeParams();
    bool setExtCtrlMode(int mode);
    bool setVelRegMode(int mode);
    bool setVelocity(float value);
    bool setPress(float value);
    bool startMotor();
    bool stopMotor();
    bool resetFault();
    bool startCapture(int value);
    bool stopCapture();
    // Fetches `length` bytes from `start` into buffer (at least length bytes);
    // without a buffer the request is only sent.
    bool downloadCapture(int start, int length, unsigned char *buffer, int *received);
    // Three-value and two-value forms; the response is copied only on success.
    bool directCtrl(int arg, float v1, float v2, float v3, P23_direct_ctrl_rsp_t *response);
    bool directCtrl(int arg, float v1, float v2, P23_direct_ctrl_rsp_t *response);

public slots:
    bool receiveData(QVariant &data) override;

signals:
    void statusChanged(std::shared_ptr<P23_status_t> status);

private:
    friend int device_detail::P23EventStatus(int, PXX_context *, const PXX_frame *, void *);
    bool sendDirect(const P23_direct_ctrl_req_t &request, P23_direct_ctrl_rsp_t *response);

    std::shared_ptr<std::recursive_mutex> m_mutex_owner;
    std::recursive_mutex *m_mutex;
};

#endif
