#ifndef ORVANE_DEVICE_P8_PROTOCOL_H
#define ORVANE_DEVICE_P8_PROTOCOL_H

#include "device/p8_comm.h"
#include "device/protocol.h"

#include <QMetaType>
#include <QString>

#include <memory>
#include <mutex>

Q_DECLARE_METATYPE(P8_status_info)

namespace device_detail {
// Event 9405 (connection thread): posts the status-information record, by value, to
// the device given as user data. A payload shorter than the record is dropped.
int P8EventStatusInfo(int conn, PXX_context *ctx, const PXX_frame *frame, void *user);
} // namespace device_detail

// Whole device-file transfers for the GUI thread, and the instrument's
// status-information event. A base class: the generations that keep their data in
// device files derive from it. Every transfer holds the protocol's recursive mutex,
// which a derived protocol's worker shares, so that the frames of two transfers
// never interleave.
class P8Protocol : public Protocol {
    Q_OBJECT
public:
    P8Protocol();
    ~P8Protocol() override;

    int type() const override { return 7; }
    // Hooks event 9405.
    void bind(int connId, QThread *thread) override;

    // Reads at most `length` bytes of the file; 1000 ms per frame. The sixth argument
    // is not used; maxChunk is the largest chunk asked for.
    bool fileRead(const QString &name, unsigned char *buffer, unsigned length, unsigned fileArg1,
                  unsigned fileArg2, unsigned, unsigned maxChunk) const;
    // Writes the file; 1000 ms per frame. True when every step succeeded and the
    // instrument's commit result is 0. A file larger than the instrument's buffer is
    // not written (false).
    bool fileWrite(const QString &name, const unsigned char *data, unsigned length, unsigned fileArg1,
                   unsigned fileArg2, unsigned maxChunk) const;

protected:
    std::recursive_mutex &mutex() const { return *m_mutex; }
    const std::shared_ptr<std::recursive_mutex> &sharedMutex() const { return m_mutex_owner; }

private:
    friend int device_detail::P8EventStatusInfo(int, PXX_context *, const PXX_frame *, void *);

    std::shared_ptr<std::recursive_mutex> m_mutex_owner;
    std::recursive_mutex *m_mutex;
};

#endif
