/*
 * Declares the protocol object of device type 20, which joins the common protocol base with a
 * command template filled in with the P25 record types. The template is a protected base, so
 * callers reach only the commands named in the using lines.
 */
#ifndef ORVANE_PROTOCOLS_P25_PROTOCOL_H
#define ORVANE_PROTOCOLS_P25_PROTOCOL_H

#include "protocols/hh_record_commands.h"
#include "protocols/p25_comm.h"
#include "protocols/p25_records.h"

#include <memory>

// QVariant can carry these pointers only once they are declared as metatypes, which has to happen
// outside any namespace.
Q_DECLARE_METATYPE(std::shared_ptr<P25_status>)
Q_DECLARE_METATYPE(std::shared_ptr<P25_spectra>)
Q_DECLARE_METATYPE(std::shared_ptr<P25_spectrum>)
Q_DECLARE_METATYPE(std::shared_ptr<P25_identify_results>)

namespace protocols_detail {
// Tells the command template which struct each command uses; a name not defined here falls back to
// HHNoRecords.
struct P25Records : HHNoRecords {
    typedef P25_params params;
    typedef P25_status status;
    typedef P25_versions versions;
    typedef P25_memory_usage memory_usage;
};
} // namespace protocols_detail

// The protocol object of device type 20 (VN-19BG). Its spectra arrive as raw records
// (five detectors in spectraData), not as Spectrum objects.
class P25Protocol : public protocols_detail::HHProtocol, protected protocols_detail::HHRecordCommands<protocols_detail::P25Records> {
    Q_OBJECT
    typedef protocols_detail::HHRecordCommands<protocols_detail::P25Records> Base;

public:
    P25Protocol();
    ~P25Protocol() override;

    void bind(int conn, QThread *thread) override;
    int type() const override { return 20; }

    using Base::deleteRecord;
    using Base::getMemoryUsage;
    using Base::getParams;
    using Base::getStatus;
    using Base::getVersions;
    using Base::setParams;
    using Base::txBuffDownload;
    // Code 8230 carries no request or reply bytes, so the bool is all the caller learns.
    bool shutdown() const { return hhNone(HH_CMD_SHUTDOWN); }

public slots:
    // Emits the record's signal; the answer is always false.
    bool receiveData(QVariant &data) override;

signals:
    // Receivers share one record and keep it alive by holding the pointer.
    void statusData(std::shared_ptr<P25_status> status);
    void spectraData(std::shared_ptr<P25_spectra> spectra);
    void spectrumData(std::shared_ptr<P25_spectrum> spectrum);
    void identifyResultsData(std::shared_ptr<P25_identify_results> identify);
};

#endif
