#ifndef ORVANE_PROTOCOLS_P15_FAMILY_H
#define ORVANE_PROTOCOLS_P15_FAMILY_H

// The command methods, events and dispatch of P15Protocol over a generation's records,
// shared by P15 (VN-16) and P24 (VN-17). R adds effi_lookup_table and the event
// records total_data, pulse_data, status, progress_indication, connman_data,
// assay_results, identify_results to the names of hh_record_commands.h.

#include "protocols/hh_gamma_commands.h"

namespace protocols_detail {

template <class R>
class P15Family : public HHGammaCommands<R> {
    typedef HHRecordCommands<R> Base;

public:
    using Base::setPassphrase;

    // 1: the instrument stores the assay by itself when it ends.
    bool startAssay(int autoStore) const
    {
        return this->hhValue(HH_CMD_START_ASSAY_ACC_SPECTRUM, uint32_t(autoStore));
    }
    // The slot at 0, the method's name at 2, the layout at 20 (0 = 1024, 1 = 256 channels).
    bool downloadCalibSpect(const QString &name, int slot, int layout, typename R::calib_spectrum &s,
                            int &status) const
    {
        return this->hhCalibSpect(HH_CMD_DOWNLOAD_CALIBRATION_SPECTRUM, uint16_t(slot), &name, 0,
                                  uint16_t(layout), &s, sizeof s, status);
    }
    bool saveCalibSpect(const QString &name, int slot, int &status) const
    {
        return this->hhCalibSpect(HH_CMD_SAVE_CALIBRATION_SPECT, uint16_t(slot), &name, 0, 0, nullptr, 0, status);
    }
    // `status`, when given, gets the answer's status byte and is left as it was
    // when no answer came.
    bool uploadEffiLookupTable(typename R::effi_lookup_table *t, int *status = nullptr) const
    {
        return t && this->hhPut(HH_CMD_UPLOAD_EFFI_LOOKUP_TABLE, t, sizeof *t, status);
    }
    // 2 starts storing one-second spectra, 1 stops.
    bool store1sSpect(int mode) const
    {
        uint8_t req[66] = {0};
        HH_put_u16(req, uint16_t(mode));
        return this->hhPut(HH_CMD_STORE_1S_SPECT, req, sizeof req);
    }

protected:
    P15Family(const Protocol *owner, const HH_command_set &set) : HHGammaCommands<R>(owner, set) {}
};

// The nine events of P15 and P24, in the order they are hooked.
template <class R, int Type>
const HHEventHook *p15FamilyEvents(int &count)
{
    static const HHEventHook hooks[] = {
        {10002, &HHProtocol::spectrumEvent<Type, HH_SPECTRUM_P15>},
        {10005, &HHProtocol::recordEvent<typename R::total_data, Type>},
        {10006, &HHProtocol::recordEvent<typename R::pulse_data, Type>},
        {10007, &HHProtocol::recordEvent<typename R::status, Type>},
        {10012, &HHProtocol::recordEvent<typename R::progress_indication, Type>},
        {10013, &HHProtocol::recordEvent<typename R::connman_data, Type>},
        {10014, &HHProtocol::recordEvent<typename R::assay_results, Type>},
        {10009, &HHProtocol::recordEvent<typename R::identify_results, Type>},
        {10015, &HHProtocol::intEvent<Type, hh::kCsStabResults>},
    };
    count = int(sizeof hooks / sizeof hooks[0]);
    return hooks;
}

template <class P, class R>
bool p15FamilyReceive(P &p, QVariant &data)
{
    int v = 0;
    if (HHProtocol::isNumberList(data)) {
        if (!HHProtocol::numberOf(data, hh::kCsStabResults, v)) return false;
        emit p.csStabResultsData(v);
    } else if (auto r = HHProtocol::recordIn<typename R::total_data>(data)) {
        emit p.totalData(r);
    } else if (auto s = HHProtocol::spectrumOf(data)) {
        emitSpectrumOfKind(p, s);
    } else if (auto r = HHProtocol::recordIn<typename R::pulse_data>(data)) {
        emit p.pulseData(r);
    } else if (auto r = HHProtocol::recordIn<typename R::status>(data)) {
        emit p.statusData(r);
    } else if (auto r = HHProtocol::recordIn<typename R::progress_indication>(data)) {
        emit p.progressData(r);
    } else if (auto r = HHProtocol::recordIn<typename R::assay_results>(data)) {
        emit p.assayResultsData(r);
    } else if (auto r = HHProtocol::recordIn<typename R::identify_results>(data)) {
        emit p.identifyResultsData(r);
    } else if (auto r = HHProtocol::recordIn<typename R::connman_data>(data)) {
        emit p.connmanData(r);
    } else {
        return false;
    }
    return true;
}

} // namespace protocols_detail

#endif
