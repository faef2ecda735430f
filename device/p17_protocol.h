#ifndef ORVANE_DEVICE_P17_PROTOCOL_H
#define ORVANE_DEVICE_P17_PROTOCOL_H

#include "device/p17_comm.h"
#include "device/protocol.h"

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<P17_spect16d>)
Q_DECLARE_METATYPE(std::shared_ptr<P17_aircomm_status>)
Q_DECLARE_METATYPE(std::shared_ptr<P17_aircomm_packet>)

// The F77-A V2 probe for the GUI thread. Every command method waits for the reply and
// is true exactly when the command succeeded; outputs are written only then. The live
// record (event 9000) arrives as spectrumData; the two radio signals are never emitted.
class P17Protocol : public Protocol {
    Q_OBJECT
public:
    P17Protocol();
    ~P17Protocol() override;

    int type() const override { return 17; }
    void bind(int connId, QThread *deviceThread) override;

    bool getParams(P17_params &params) const;
    bool setParams(const P17_params &params) const;
    bool getStatus(P17_status &status) const;
    bool startMeasure(int seconds) const;
    bool stopMeasure() const;
    bool setLogging(int on) const;
    bool setBgStab(int on) const;
    bool getLogInfo(P17_log_info &info) const;
    // Entry `index` of the spectrum log; true only for a whole entry, with length the
    // bytes received.
    bool spectEntry(int index, P17_log_spect_entry &entry, int &length) const;
    // Entry `index` of detector 0's or 1's stabilisation log.
    bool stabEntry(int detector, int index, P17_log_stab_entry &entry) const;
    // log P17_LOG_SPECTRA or P17_LOG_STAB; the pages pass mode 1.
    bool resetLog(int log, int mode) const;
    bool getGroupInfo(int group, P17_log_group_info &info) const;
    // The model word of the shared command set: bit 0 the detector, 0 BGO, 1 NaI.
    bool getModel(int &model) const;
    bool setModel(const int &model) const;

    // The record of an event 9000 frame (any thread); null (and a log line) for a
    // payload shorter than it.
    static std::shared_ptr<P17_spect16d> decodeSpectrum(int conn, const PXX_frame *frame);

public slots:
    bool receiveData(QVariant &data) override;

signals:
    void spectrumData(std::shared_ptr<P17_spect16d> spects);
    void aircommStatus(std::shared_ptr<P17_aircomm_status> airStatus);
    void aircommPacket(std::shared_ptr<P17_aircomm_packet> airPacket);
};

#endif
