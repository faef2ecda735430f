#ifndef ORVANE_DEVICE_P9_PROTOCOL_H
#define ORVANE_DEVICE_P9_PROTOCOL_H

#include "device/p9_comm.h"
#include "device/protocol.h"

#include <QString>

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<P9_mca_spect>)

// The VN-3 for the GUI thread. Every method waits for the replies and is true exactly
// when the whole buffer exchange succeeded; outputs are written only then (bytes the
// instrument's buffer lacks keep what they held). Each new MCA spectrum (event 8601)
// arrives as spectrumData.
class P9Protocol : public Protocol {
    Q_OBJECT
public:
    P9Protocol();
    ~P9Protocol() override;

    int type() const override { return 8; }
    void bind(int connId, QThread *deviceThread) override;

    static QString getModelName(int) { return QStringLiteral("VN-3"); }

    bool getParams(P9_params &params) const;
    bool setParams(const P9_params &params) const;  // the first 8 bytes
    bool getMCAParams(P9_mca_params &mca) const;
    bool setMCAParams(const P9_mca_params &mca) const;  // the first 6 bytes
    bool readStatus(P9_status &status) const;

    // The record of an event 8601 frame (any thread); null (and a log line) for a
    // payload shorter than it.
    static std::shared_ptr<P9_mca_spect> decodeSpectrum(int conn, const PXX_frame *frame);

public slots:
    bool receiveData(QVariant &data) override;

signals:
    void spectrumData(std::shared_ptr<P9_mca_spect> spectrum);
};

#endif
