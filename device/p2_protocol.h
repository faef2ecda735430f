#ifndef ORVANE_DEVICE_P2_PROTOCOL_H
#define ORVANE_DEVICE_P2_PROTOCOL_H

#include "device/p2_comm.h"
#include "device/protocol.h"
#include "device/spectrum.h"

#include <QString>

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<P2_gm_neut_total>)

// The VN-12 and BW-3x spectrometer board for the GUI thread. Every command method
// waits for the reply and is true exactly when the command succeeded; outputs are
// written only then (get3Voltage zeroes its outputs on failure). Raw readings are
// converted as the board's pages show them.
class P2Protocol : public Protocol {
    Q_OBJECT
public:
    P2Protocol();
    ~P2Protocol() override;

    int type() const override { return 2; }
    void bind(int connId, QThread *deviceThread) override;

    QString getFWVersion() const;  // at most 8 characters, empty on failure
    // mV = (reference - raw) * 75.9375 / 8192.
    bool getOffsetADC0(int reference, unsigned short &raw, float &mV) const;
    bool setOffsetADC0(unsigned short value) const;
    // factor = (raw - reference) * 0.03125 / 4096 + 1.
    bool getGainADC0(int reference, int &raw, float &factor) const;
    bool setGainADC0(int value) const;  // sends the low 16 bits
    // volts = raw * 0.9565 + 12.6 + 0.5.
    bool getHighVoltage(unsigned short &raw, float &volts) const;
    bool setHighVoltage(unsigned short value) const;
    bool getParams(P2_param_all &param) const;
    bool setParams(const P2_param_all &param) const;
    bool getTemperature(float &degrees) const;
    // hv = raw1 * 2430 / 1024 / 1.21; plus3, minus3 = raw * 2430 / 1024 / 1000 * 2.
    // All three are 0 after a failed command.
    bool get3Voltage(float &hv, float &plus3, float &minus3) const;
    // Stops a running measurement first; false when that fails.
    bool startMeas(unsigned short time) const;
    bool stopMeas() const;
    bool linearLUT() const;
    // One look-up-table block of P2_LUT_BLOCK_LEN bytes (zeros when data is null).
    bool sendLUT(unsigned short address, const unsigned char *data, unsigned short &reply) const;
    bool scan(unsigned short value) const;
    bool getOffsetCalibration(unsigned short &value) const;
    bool getGainCalibration(unsigned short &value) const;

    // Gain and offset registers (or, when the gain would leave 0..8191, the high
    // voltage) that move the peaks found at measuredA/B to targetA/B. Nothing is
    // sent. False, with every output untouched, when a divisor is 0 or a result is
    // not a finite int.
    static bool energyCalib(float targetA, float targetB, float measuredA, float measuredB, int channels,
                            int offsetReference, int gainReference, int &highVoltage, int &offset, int &gain,
                            int &highVoltageChanged);

    // Event decoders (any thread). The spectrum takes its channel count from the
    // event, counts the payload does not hold being 0; null (and a log line) for a
    // payload shorter than the fields they need.
    static std::shared_ptr<Spectrum> decodeSpectrum(int conn, const PXX_frame *frame);
    static std::shared_ptr<P2_gm_neut_total> decodeGmNeut(int conn, const PXX_frame *frame);

public slots:
    bool receiveData(QVariant &data) override;

signals:
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    void gmNeutData(std::shared_ptr<P2_gm_neut_total> totals);
};

#endif
