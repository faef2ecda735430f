#ifndef ORVANE_DEVICE_P7_PROTOCOL_H
#define ORVANE_DEVICE_P7_PROTOCOL_H

#include "device/p7_comm.h"
#include "device/p7_spectrum.h"
#include "device/protocol.h"

#include <QString>

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<P7_mca_spect>)

// The HZ-4 for the GUI thread. Every command method waits for the reply and is true
// exactly when the command succeeded; outputs are written only then. The spectrum
// event 8350 arrives as spectrumData carrying a P7Spectrum.
class P7Protocol : public Protocol {
    Q_OBJECT
public:
    P7Protocol();
    ~P7Protocol() override;

    int type() const override { return 6; }
    void bind(int connId, QThread *deviceThread) override;

    static QString getModelName(int) { return QStringLiteral("HZ-4"); }

    bool startMeas() const;
    bool stopMeas() const;
    bool getStatus(P7_status &status) const;    // bytes the reply lacks keep what they held
    bool getParams(P7_params &params) const;    // bytes the reply lacks are 0
    bool setParams(const P7_params &params) const;
    bool getParamsMca(P7_params_mca &mca) const;  // bytes the reply lacks keep what they held
    bool setParamsMca(const P7_params_mca &mca) const;
    bool getMeasLogNumEntries(int &count, int &base) const;
    // profile_num and point_num are clamped to the entry's arrays.
    bool getMeasLogEntry(int index, int base, P7_meas_entry &entry) const;
    bool clearLogs(int which) const;
    bool getWP(unsigned int &word) const;
    bool setWP(unsigned int word) const;

    // The spectrum of an event 8350 frame (any thread): 512 channels, the last 0;
    // null (and a log line) for a payload shorter than the record.
    static std::shared_ptr<Spectrum> decodeSpectrum(int conn, const PXX_frame *frame);

public slots:
    bool receiveData(QVariant &data) override;

signals:
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
};

#endif
