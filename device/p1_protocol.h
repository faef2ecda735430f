#ifndef ORVANE_DEVICE_P1_PROTOCOL_H
#define ORVANE_DEVICE_P1_PROTOCOL_H

#include "device/p1_comm.h"
#include "device/protocol.h"
#include "device/spectrum.h"

#include <QString>

#include <memory>

// The BW-21 generation for the GUI thread. Every command method waits for the reply
// and is true exactly when the command succeeded; outputs are written only then.
// The instrument's 256-channel spectrum events arrive as spectrumData.
class P1Protocol : public Protocol {
    Q_OBJECT
public:
    P1Protocol();
    ~P1Protocol() override;

    int type() const override { return 1; }
    void bind(int connId, QThread *deviceThread) override;

    // At most 8 characters; empty on failure.
    QString getFwVersion() const;
    bool getParams(P1_param &param) const;
    bool setParams(const P1_param &param) const;
    bool startMeas(unsigned short time, bool flag) const;
    bool stopMeas() const;
    bool buzzerTest() const;
    bool setLLDiscr(unsigned short value) const;
    bool setOffsetADC(unsigned short value) const;
    bool setHighVoltage(unsigned short value) const;
    bool getHighVoltage(short &value) const;
    bool backlightTest(signed char value) const;
    // In reply order: "+3 VAM", "-3 VAM", "+4 VM", "External Power" (mV).
    bool get4Voltage(short &v1, short &v2, short &v3, short &v4) const;
    // Degrees.
    bool getTemperature(float &degrees) const;
    bool getVoltage(short &mV) const;
    bool getCurrent(short &mA) const;
    bool getAccumCurrent(short &mAh) const;

    // High-voltage correction for a peak found at `measured` that belongs at `target`:
    // highVoltage * (target / measured)^0.1237, rounded; changed 1 when it moved.
    // Nothing is sent. False (outputs untouched) for a measured position of 0 or a
    // result that is not a finite int.
    static bool energyCalib(float target, float unused1, float measured, float unused2, int unused3,
                            int &highVoltage, int &changed);

    // The spectrum of an event 2020 frame (any thread): 256 channels, counts the
    // payload does not hold are 0; null (and a log line) for a payload shorter than
    // the fields before the counts.
    static std::shared_ptr<Spectrum> decodeSpectrum(int conn, const PXX_frame *frame);

public slots:
    bool receiveData(QVariant &data) override;

signals:
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
};

#endif
