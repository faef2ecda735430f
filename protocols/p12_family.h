#ifndef ORVANE_PROTOCOLS_P12_FAMILY_H
#define ORVANE_PROTOCOLS_P12_FAMILY_H

// The command methods of P12Protocol over a generation's records (see
// hh_record_commands.h), so that the generations with P12's command set (P22, and P14
// with its differences) are the same code on their own command tables. A method whose
// record the generation lacks is hidden by the generation's class.

#include "protocols/hh_gamma_commands.h"

namespace protocols_detail {

template <class R>
class P12Family : public HHGammaCommands<R> {
    typedef HHRecordCommands<R> Base;

public:
    using Base::assignNote;
    using Base::btConnect;
    using Base::btInquiryResults;
    using Base::btInquiryStart;
    using Base::btInquiryStop;
    using Base::confirmAlarms;
    using Base::deleteCloudRecords;
    using Base::downloadJoblistFromCloud;
    using Base::emulateKey;
    using Base::getGpsPower;
    using Base::getInhitibion;
    using Base::getLeds;
    using Base::getMotionSensorData;
    using Base::getVirtualComponents;
    using Base::loadGammaBackupParams;
    using Base::playAudio;
    using Base::prepareNoteDB;
    using Base::setAssayCoreDepth;
    using Base::setConnectCode;
    using Base::setCoreInfo;
    using Base::setGpsPower;
    using Base::setGuiSerial;
    using Base::setInhibition;
    using Base::setLeds;
    using Base::setVirtualComponents;
    using Base::setupDisplay;
    using Base::startRecordAudio;
    using Base::stopAudio;
    using Base::stopRecordAudio;
    using Base::updateCloudAssayId;
    using Base::welcome;

    bool startAssay() const { return this->hhNone(HH_CMD_START_ASSAY_ACC_SPECTRUM); }
    // a at 0, the name at 2, b at 18.
    bool saveCalibSpect(const QString &name, int a, int b, int &status) const
    {
        return this->hhCalibSpect(HH_CMD_SAVE_CALIBRATION_SPECT, uint16_t(a), &name, uint16_t(b), 0, nullptr, 0,
                            status);
    }
    // The slot at 0, no name, the method's slot number at 18, the layout at 20
    // (0 = 1024 channels, 1 = 256 channels).
    bool downloadCalibSpect(int methodIndex, int slot, int layout, typename R::calib_spectrum &s, int &status) const
    {
        return this->hhCalibSpect(HH_CMD_DOWNLOAD_CALIBRATION_SPECTRUM, uint16_t(slot), nullptr, uint16_t(methodIndex),
                            uint16_t(layout), &s, sizeof s, status);
    }

protected:
    P12Family(const Protocol *owner, const HH_command_set &set) : HHGammaCommands<R>(owner, set) {}
};

// The sixteen events of P12 and P22, in the order they are hooked. R also names the
// event records: keyboard_data, total_data, pulse_data, progress_indication,
// assay_results, identify_results, message_event.
template <class R, int Type>
const HHEventHook *p12FamilyEvents(int &count)
{
    static const HHEventHook hooks[] = {
        {10002, &HHProtocol::spectrumEvent<Type, HH_SPECTRUM_P12>},
        {10003, &HHProtocol::recordEvent<typename R::keyboard_data, Type>},
        {10005, &HHProtocol::recordEvent<typename R::total_data, Type>},
        {10004, &HHProtocol::intEvent<Type, hh::kGamma20Hz>},
        {10006, &HHProtocol::recordEvent<typename R::pulse_data, Type>},
        {10007, &HHProtocol::recordEvent<typename R::status, Type>},
        {10010, &HHProtocol::intEvent<Type, hh::kLightSensor>},
        {10011, &HHProtocol::intEvent<Type, hh::kAlarms>},
        {10012, &HHProtocol::recordEvent<typename R::progress_indication, Type>},
        {10013, &HHProtocol::intEvent<Type, hh::kConnman>},
        {10014, &HHProtocol::recordEvent<typename R::assay_results, Type>},
        {10017, &HHProtocol::onflyEvent<typename R::assay_results, Type>},
        {10009, &HHProtocol::recordEvent<typename R::identify_results, Type>},
        {10015, &HHProtocol::intEvent<Type, hh::kCsStabResults>},
        {10016, &HHProtocol::recordEvent<typename R::message_event, Type>},
        {10018, &HHProtocol::intEvent<Type, hh::kBtManager>},
    };
    count = int(sizeof hooks / sizeof hooks[0]);
    return hooks;
}

// receiveData of P12 and P22: the signal of the variant's record, key or spectrum.
template <class P, class R>
bool p12FamilyReceive(P &p, QVariant &data)
{
    if (HHProtocol::isNumberList(data)) {
        // Every key is tried; an instrument's list carries one.
        int v = 0;
        bool known = false;
        if (HHProtocol::numberOf(data, hh::kAlarms, v)) { known = true; emit p.alarmData(v); }
        if (HHProtocol::numberOf(data, hh::kGamma20Hz, v)) { known = true; emit p.total20HzData(v); }
        if (HHProtocol::numberOf(data, hh::kLightSensor, v)) { known = true; emit p.lightSensorMonoData(v); }
        if (HHProtocol::numberOf(data, hh::kCsStabResults, v)) { known = true; emit p.csStabResultsData(v); }
        if (HHProtocol::numberOf(data, hh::kBtManager, v)) { known = true; emit p.btManagerData(v); }
        if (HHProtocol::numberOf(data, hh::kConnman, v)) { known = true; emit p.connmanData(v); }
        return known;
    }
    if (auto s = HHProtocol::spectrumOf(data)) {
        emitSpectrumOfKind(p, s);
        return true;
    }
    if (auto r = HHProtocol::recordIn<typename R::assay_results>(data)) {
        if (HHProtocol::takeOnflyMark(r.get()))
            emit p.onflyAssayResultsData(r);
        else
            emit p.assayResultsData(r);
        return true;
    }
    if (auto r = HHProtocol::recordIn<typename R::total_data>(data)) {
        emit p.totalData(r);
    } else if (auto r = HHProtocol::recordIn<typename R::keyboard_data>(data)) {
        emit p.keyboardData(r);
    } else if (auto r = HHProtocol::recordIn<typename R::pulse_data>(data)) {
        emit p.pulseData(r);
    } else if (auto r = HHProtocol::recordIn<typename R::status>(data)) {
        emit p.statusData(r);
    } else if (auto r = HHProtocol::recordIn<typename R::progress_indication>(data)) {
        emit p.progressData(r);
    } else if (auto r = HHProtocol::recordIn<typename R::message_event>(data)) {
        emit p.messageData(r);
    } else if (auto r = HHProtocol::recordIn<typename R::identify_results>(data)) {
        emit p.identifyResultsData(r);
    } else {
        return false;
    }
    return true;
}

} // namespace protocols_detail

#endif
