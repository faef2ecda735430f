#ifndef ORVANE_DEVICE_P16_PROTOCOL_H
#define ORVANE_DEVICE_P16_PROTOCOL_H

#include "device/p16_comm.h"
#include "device/protocol.h"
#include "device/spectrum.h"

#include <memory>

// The VN-14 probe for the GUI thread. Every command method waits for the reply and is
// true exactly when the command succeeded; outputs are written only then. Each
// spectrum event 9000 gives two signals, the 1024-channel spectrum first.
class P16Protocol : public Protocol {
    Q_OBJECT
public:
    P16Protocol();
    ~P16Protocol() override;

    int type() const override { return 16; }
    void bind(int connId, QThread *deviceThread) override;

    bool getStatus(P16_status &status) const;
    bool getParams(P16_params &params) const;
    bool setParams(const P16_params &params) const;
    bool getHv(float *hv) const;
    bool setHv(float hv) const;
    bool getGain(float *gain) const;
    bool setGain(float gain) const;
    bool measStart(int seconds) const;
    bool measStop() const;

    // A stabilisation peak found at `found` that belongs at `selected`: the new gain
    // (selected / found) * gain when it stays within 0.5 .. 2.0, else the high voltage
    // is scaled by (new gain * gain)^(1 / exponent), the gain reset to 1.0 and changed
    // set to 1. No command. False, with hv and gain untouched and changed 0, for a
    // position of 0, an exponent of 0 where it is needed, or a result that is not finite.
    static bool energyCalib(float selected, float found, float exponent, float *hv, float *gain, int *changed);

    // The two spectra of an event 9000 frame (any thread), 1024 channels then 256,
    // each with its last channel 0 and kind 1; false (and a log line) for a payload
    // shorter than the event.
    static bool decodeSpectra(int conn, const PXX_frame *frame, std::shared_ptr<Spectrum> &s1024,
                              std::shared_ptr<Spectrum> &s256);

public slots:
    bool receiveData(QVariant &data) override;

signals:
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    void spectrumData256(std::shared_ptr<Spectrum> spectrum);
};

#endif
