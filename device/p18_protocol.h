#ifndef ORVANE_DEVICE_P18_PROTOCOL_H
#define ORVANE_DEVICE_P18_PROTOCOL_H

#include "device/p18_comm.h"
#include "device/protocol.h"

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<P18_status>)
Q_DECLARE_METATYPE(std::shared_ptr<P18_frame>)

// The air-frame module for the GUI thread. No device type builds it; it is complete
// and binds like every protocol. Its status events arrive as statusData, the frames
// it receives as frameData, in arrival order.
class P18Protocol : public Protocol {
    Q_OBJECT
public:
    P18Protocol();
    ~P18Protocol() override;

    int type() const override { return 18; }
    void bind(int connId, QThread *deviceThread) override;

    // Sends the value as a 4-byte little-endian payload and waits for the reply.
    bool transmitAirframe(int value) const;

    // The records of event 9001 and 9002 frames (any thread); null (and a log line)
    // for a payload shorter than the record.
    static std::shared_ptr<P18_status> decodeStatus(int conn, const PXX_frame *frame);
    static std::shared_ptr<P18_frame> decodeFrame(int conn, const PXX_frame *frame);

public slots:
    bool receiveData(QVariant &data) override;

signals:
    void statusData(std::shared_ptr<P18_status> status);
    void frameData(std::shared_ptr<P18_frame> frame);
};

#endif
