#ifndef ORVANE_DEVICE_P19_PROTOCOL_H
#define ORVANE_DEVICE_P19_PROTOCOL_H

#include "device/p8_protocol.h"
#include "link/pdb_comm.h"  // P19_probe, P19_test_probe

#include <QString>

// The ORV-485 bus adaptor (device type 72). It reports through the
// status-information event whether a probe is plugged in; the protocol keeps that
// state and signals its changes. The device-file methods are inherited.
class P19Protocol : public P8Protocol {
    Q_OBJECT
public:
    P19Protocol();
    ~P19Protocol() override;

    int type() const override { return 72; }
    // False until a status-information event says a probe is connected.
    bool probeConnected() const { return m_probe_connected; }
    QString getModelName(int) const { return QStringLiteral("ORV-485"); }

public slots:
    // For a status-information record: takes its state (non-zero: a probe is
    // connected) and signals when it differs from the one held.
    bool receiveData(QVariant &data) override;

signals:
    void probeConnectionChanged(bool connected);

private:
    bool m_probe_connected = false;
};

#endif
