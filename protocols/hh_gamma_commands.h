#ifndef ORVANE_PROTOCOLS_HH_GAMMA_COMMANDS_H
#define ORVANE_PROTOCOLS_HH_GAMMA_COMMANDS_H

// The command methods that P12's family (P12, P14, P22) and P15's (P15, P24) both
// offer, over a generation's records (see hh_record_commands.h). Each family adds its
// own on top.

#include "protocols/hh_record_commands.h"

namespace protocols_detail {

template <class R>
class HHGammaCommands : protected HHRecordCommands<R> {
    typedef HHRecordCommands<R> Base;

public:
    using Base::assayCalculation;
    using Base::checkCalibDate;
    using Base::clearAccumulatedSpectrum;
    using Base::connectWifi;
    using Base::deleteRecord;
    using Base::deleteRecordChecked;
    using Base::getCalibMethods;
    using Base::getCalibrationMethodNames;
    using Base::getDateTime;
    using Base::getEthernetList;
    using Base::getEventFilter;
    using Base::getExpandedStabSpect;
    using Base::getMemoryUsage;
    using Base::getNuclideLibrary;
    using Base::getParams;
    using Base::getStatus;
    using Base::getUsbGadgetList;
    using Base::getVersions;
    using Base::getWifiIpv4List;
    using Base::getWifiIpv6List;
    using Base::identifyCalculation;
    using Base::initCalibMethods;
    using Base::linearizate;
    using Base::loadDefaultParams;
    using Base::powerOff;
    using Base::reaquireBg;
    using Base::recordSurvey;
    using Base::removeWifi;
    using Base::requestAssayResult;
    using Base::restart;
    using Base::saveCalibLog;
    using Base::saveCalibMethods;
    using Base::sessionToMaintainer;
    using Base::setAdcParameter;
    using Base::setAutoconnect;
    using Base::setBgStab;
    using Base::setDateTime;
    using Base::setDefaultParams;
    using Base::setEventFilter;
    using Base::setHv;
    using Base::setIpv4;
    using Base::setIpv6;
    using Base::setLinearizationSpect;
    using Base::setLookupTable;
    using Base::setNameServers;
    using Base::setNuclideLibrary;
    using Base::setParams;
    using Base::setRemoteControl;
    using Base::setWifi;
    using Base::startAccumulatedSpectrum;
    using Base::startCsStab;
    using Base::startIdent;
    using Base::stopAccumulatedSpectrum;
    using Base::stopAssay;
    using Base::stopCsStab;
    using Base::stopIdent;
    using Base::storeAssay;
    using Base::storeIdent;
    using Base::txBuffDownload;
    using Base::uploadCalibSpect;
    using Base::wifiScan;
    using Base::writeLog;

protected:
    HHGammaCommands(const Protocol *owner, const HH_command_set &set) : Base(owner, set) {}
};

} // namespace protocols_detail

#endif
