#ifndef ORVANE_DEVICE_PHA_PROTOCOL_H
#define ORVANE_DEVICE_PHA_PROTOCOL_H

#include "device/pha_comm.h"
#include "device/protocol.h"

#include <QString>

Q_DECLARE_METATYPE(PHA_message)

// Text messages with an instrument: sendMessage sends one, and every message the
// instrument pushes arrives as `message`. No device type builds it; it binds like
// every protocol.
class PHAProtocol : public Protocol {
    Q_OBJECT
public:
    PHAProtocol();
    ~PHAProtocol() override;

    int type() const override { return 254; }
    void bind(int connId, QThread *deviceThread) override;

    // The message of an event frame (any thread): false (and a log line) for a
    // payload without its length field. The text is cut to 4092 bytes and to what
    // the payload holds.
    static bool decodeMessage(int conn, const PXX_frame *frame, PHA_message &msg);

public slots:
    // False for an empty text; otherwise sends its first 4092 UTF-8 bytes and is true
    // when the frame was written (no reply is awaited).
    bool sendMessage(QString msg) const;
    bool receiveData(QVariant &data) override;

signals:
    void message(QString msg);
};

#endif
